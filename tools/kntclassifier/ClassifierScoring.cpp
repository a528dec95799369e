/*
 * Feeds accelerometer readings through the KNT_LIB score manager, either to score them against a
 * classifier or to measure the values of a new one. Readings are first cut out of a recording and
 * given a progress from 0 to 1. Scoring and training then share one init, start, update and stop
 * sequence, and ask for results only after it has succeeded. Training writes the description to
 * bytes for that run and copies what the library measured into a new description. Scoring collects
 * the results in a report that can be printed as text.
 */
#include "tools/kntclassifier/ClassifierScoring.h"

#include "extern/KNT_LIB/ScoreManager.h"
#include "platform/remote/RemoteRecording.h"

#include <cstdio>
#include <sstream>

namespace kntclassifier
{

namespace
{
// Values the game gives the library's results.
constexpr f32 kEnergyAmountWeight = 0.1f;
constexpr f32 kEnergyFactorWeight = 0.667f;
constexpr f32 kShakeStep = 0.02f;
constexpr f32 kShakeMaxLag = 0.5f;
constexpr f32 kSamplesPerSecond = 60.0f;

// The order of calls matters: bInit, then bStartMoveAnalysis on the same bytes, then the readings
// in their given order, then the stop. The manager belongs to the caller, who reads the results
// from it afterwards.
bool runMove(KNT_LIB::ScoreManager& manager, const std::vector<u8>& classifier, f32 defaultLow, f32 defaultHigh,
             const std::vector<MoveReading>& readings, std::string& error)
{
    const u32 size = static_cast<u32>(classifier.size());
    if (!manager.bInit(classifier.data(), size, defaultLow, defaultHigh, kSamplesPerSecond))
        return error = "classifier refused (format, header size or empty mask)", false;
    if (!manager.bStartMoveAnalysis(classifier.data(), size))
        return error = "classifier refused (size, counts, or values that are not finite)", false;
    for (const MoveReading& reading : readings)
        manager.bUpdateFromProgressRatioAndAccels(reading.progress, reading.x, reading.y, reading.z);
    manager.StopMoveAnalysis();
    return true;
}
} // namespace

// Keeps the samples whose time lies within the move, both ends included. With start 2.0 and
// duration 4.0, a sample at 3000000 microseconds gets (3 - 2) / 4 = 0.25, and one at 7000000 gets
// 1.25 and is dropped.
bool readingsFromRecording(const remote::Recording& recording, u32 remoteIndex, double startSeconds, f32 duration,
                           std::vector<MoveReading>& out, std::string& error)
{
    out.clear();
    // Checked before the loop because the index goes straight into each frame's remotes.
    if (remoteIndex >= remote::RECORDING_REMOTES)
        return error = "remote index 0 to 3", false;
    // Written as a negated comparison so that a NaN duration is refused along with zero and
    // negative ones, before it is used as a divisor.
    if (!(duration > 0.0f))
        return error = "the move needs a positive duration", false;
    for (const remote::RecordedFrame& frame : recording.frames)
    {
        for (const remote::AccelSample& sample : frame.remotes[remoteIndex].samples)
        {
            // Computed in double, so that microsecond time stamps late in a recording keep their
            // precision; only the finished ratio is narrowed.
            const double progress = (static_cast<double>(sample.timeMicroseconds) / 1e6 - startSeconds) / duration;
            if (progress < 0.0 || progress > 1.0)
                continue;
            out.push_back(MoveReading{static_cast<f32>(progress), sample.x, sample.y, sample.z});
        }
    }
    if (out.empty())
        return error = "the remote has no readings during the move", false;
    return true;
}

// The report is reset first, so a refused classifier leaves it at its defaults.
bool scoreReadings(const std::vector<u8>& classifier, const std::vector<MoveReading>& readings,
                   const ScoreOptions& options, ScoreReport& report, std::string& error)
{
    report = ScoreReport{};
    KNT_LIB::ScoreManager manager;
    if (!runMove(manager, classifier, options.defaultLow, options.defaultHigh, readings, error))
        return false;
    report.distance = manager.fGetLastMoveStatisticalDistance(false, false);
    report.score = manager.fGetLastMoveRatioScore(false, false);
    report.low = manager.fGetLowDistanceThreshold();
    report.high = manager.fGetHighDistanceThreshold();
    report.energyAmount = manager.fGetLastMoveEnergyAmount(kEnergyAmountWeight);
    report.energyFactor = manager.fGetLastMoveEnergyFactor(kEnergyFactorWeight);
    report.shakeTime = manager.fGetAutoCorrelationValidationTime(kShakeStep, kShakeMaxLag, options.shakeRatio, -1.0f);
    // Without this ability the two counts stay at -1, which keeps "not available" apart from a
    // real count of 0.
    if (manager.bCanComputeDirectionStatDistsByPart())
    {
        report.sureRight = manager.ucGetSureRightDirectionPartsCount(options.directionTolerance);
        report.sureWrong = manager.ucGetSureWrongDirectionPartsCount(options.directionTolerance);
    }
    report.results = manager.GetResultsAtMoveEnd();
    report.energies = manager.GetMoveEnergies();
    return true;
}

bool trainClassifier(const ClassifierDescription& description, const std::vector<MoveReading>& readings,
                     ClassifierDescription& trained, std::string& error)
{
    ClassifierDescription placeholder = description;
    // Means given in the description are dropped, so the writer fills in zeros and a list of the
    // wrong length cannot stop the training run. Weights from the description stay in force.
    placeholder.means.reset();
    // The run gets two reference energies of 1.0, which the measured ones replace further down.
    if (description.measuredEnergies)
        placeholder.energies = {1.0f, 1.0f};
    std::vector<u8> bytes;
    if (!writeClassifier(placeholder, bytes, error))
        return false;
    KNT_LIB::ScoreManager manager;
    if (!runMove(manager, bytes, -1.0f, -1.0f, readings, error))
        return false;
    trained = placeholder;
    // The trained description carries real numbers, so the request to measure must not travel on
    // with it.
    trained.measuredEnergies = false;
    std::vector<f32> means;
    // The means are stored in the order the library reports its results. Their number is not
    // compared with n here; writeClassifier does that when the description is written.
    for (const KNT_LIB::stMeasuresResultAtMoveEnd& result : manager.GetResultsAtMoveEnd())
        means.push_back(result.fValue);
    trained.means = means;
    if (description.measuredEnergies)
    {
        // By now the output is already partly filled, so a caller must not use it after false.
        if (manager.GetMoveEnergies().size() < 2)
            return error = "the move gave fewer than two energies", false;
        trained.energies = manager.GetMoveEnergies();
    }
    return true;
}

// One line buffer is reused for each entry and copied into the stream at once. Six significant
// digits are meant for reading, unlike the nine in describe, and whole counts such as -1 print
// without a decimal point.
std::string formatReport(const ScoreReport& report)
{
    std::ostringstream text;
    char line[160];
    auto put = [&](const char* name, double value) {
        std::snprintf(line, sizeof(line), "%s %.6g\n", name, value);
        text << line;
    };
    put("distance", report.distance);
    put("score", report.score);
    put("low", report.low);
    put("high", report.high);
    put("energy_amount", report.energyAmount);
    put("energy_factor", report.energyFactor);
    put("shake_time", report.shakeTime);
    put("sure_right_parts", report.sureRight);
    put("sure_wrong_parts", report.sureWrong);
    for (const KNT_LIB::stMeasuresResultAtMoveEnd& result : report.results)
    {
        std::snprintf(line, sizeof(line), "measure %u part %u %.6g\n", result.ucId, result.ucPart,
                      static_cast<double>(result.fValue));
        text << line;
    }
    for (size_t i = 0; i < report.energies.size(); ++i)
    {
        std::snprintf(line, sizeof(line), "move_energy %zu %.6g\n", i, static_cast<double>(report.energies[i]));
        text << line;
    }
    return text.str();
}

} // namespace kntclassifier
