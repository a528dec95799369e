// Results of a move: distance, ratio score, energies, direction and shake
// checks, on synthetic motions whose values can be worked out by hand.

#include "KntTestSupport.h"

#include "platform/remote/RemoteRecording.h"
#include "platform/remote/RemoteScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

using namespace knttest;
using kntclassifier::ClassifierDescription;

namespace
{

constexpr double kPi = std::numbers::pi;

const MotionFunction kStill = [](double) { return Accel{0.0f, 0.0f, 1.5f}; };

f32 shake(KNT_LIB::ScoreManager& manager, f32 ratio = 0.7f, f32 maxNorm = -1.0f)
{
    return manager.fGetAutoCorrelationValidationTime(0.02f, 0.5f, ratio, maxNorm);
}

// Deterministic values in [-1, 1).
struct Sequence
{
    u32 state;
    f32 next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<f32>(state >> 8) / static_cast<f32>(1u << 23) - 1.0f;
    }
};

} // namespace

TEST(KntMoveResults, ConstantAccelerationAndTheLastPartKeptOutOfTheEnergies)
{
    // Norm 1.5 until progress 0.9, inside the last part, then 3.
    const MotionFunction motion = [](double s) { return Accel{0.0f, 0.0f, s < 1.8 ? 1.5f : 3.0f}; };
    ClassifierDescription d = description({50, 51, 52, 56, 61});
    d.energies = {1.5f, 2.0f};
    KNT_LIB::ScoreManager manager;
    runMove(manager, classifierBytes(d), motion);

    for (u8 part = 1; part <= 9; ++part)
    {
        SCOPED_TRACE(int(part));
        EXPECT_EQ(resultValue(manager, 56, part), 1.5f);
        EXPECT_EQ(resultValue(manager, 50, part), 0.0f);
        EXPECT_EQ(resultValue(manager, 51, part), 0.0f);
        EXPECT_EQ(resultValue(manager, 52, part), 0.0f);
        EXPECT_EQ(resultValue(manager, 61, part), 0.0f);
    }
    EXPECT_GT(resultValue(manager, 56, 10), 1.5f);
    EXPECT_GT(resultValue(manager, 61, 10), 0.0f);
    ASSERT_EQ(manager.GetMoveEnergies(), (std::vector<f32>{1.5f, 0.0f}));

    // (1 - w) x max(norm - 1, 0) + w x jerk, the weight held to 0 ... 1.
    const struct
    {
        f32 weight, amount;
    } amounts[] = {{0.1f, 0.45f}, {0.0f, 0.5f}, {1.0f, 0.0f}, {-3.0f, 0.5f}, {7.0f, 0.0f}};
    for (const auto& a : amounts)
        EXPECT_FLOAT_EQ(manager.fGetLastMoveEnergyAmount(a.weight), a.amount) << a.weight;
    // (1 - w) x 1.5 / 1.5 + w x 0 / 2.
    EXPECT_NEAR(manager.fGetLastMoveEnergyFactor(0.667f), 0.333f, 1e-6);
}

TEST(KntMoveResults, EnergyCodes)
{
    struct Case
    {
        const char* name;
        std::initializer_list<u32> mask;
        std::vector<f32> energies;
        f32 amount, factor;
    };
    const Case cases[] = {
        {"no energy measures", {56}, {}, -1.0f, -1.0f},
        {"one reference energy", {56}, {2.0f}, 0.45f, -1.0f},
        {"reference energy 0", {56, 61}, {0.0f, 2.0f}, 0.45f, -1.0f},
        {"second reference energy 0", {56}, {1.5f, 0.0f}, 0.45f, -1.0f},
        {"both references", {61}, {3.0f, 2.0f}, 0.45f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClassifierDescription d = description(c.mask);
        d.energies = c.energies;
        KNT_LIB::ScoreManager manager;
        runMove(manager, classifierBytes(d), kStill);
        EXPECT_FLOAT_EQ(manager.fGetLastMoveEnergyAmount(0.1f), c.amount);
        EXPECT_FLOAT_EQ(manager.fGetLastMoveEnergyFactor(0.0f), c.factor);
    }
}

TEST(KntMoveResults, DistanceAndRatioScore)
{
    // Measure 56 alone, diagonal weights 1, means 1.5 + delta: the distance
    // of a still remote is |delta|.
    struct Case
    {
        const char* name;
        f32 low, high, defaultLow, defaultHigh, delta;
        f32 distance, score;
    };
    const Case cases[] = {
        {"at the low threshold", 0.5f, 1.0f, -1.0f, -1.0f, 0.5f, 0.5f, 1.0f},
        {"at the high threshold", 0.25f, 0.5f, -1.0f, -1.0f, 0.5f, 0.5f, 0.0f},
        {"between", 0.0f, 1.0f, -1.0f, -1.0f, 0.5f, 0.5f, 0.5f},
        {"below the low threshold", 0.75f, 1.0f, -1.0f, -1.0f, -0.5f, 0.5f, 1.0f},
        {"above the high threshold", 0.0f, 0.25f, -1.0f, -1.0f, 0.5f, 0.5f, 0.0f},
        {"file and defaults -1", -1.0f, -1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f},
        {"defaults stand for -1", -1.0f, -1.0f, 0.25f, 1.0f, 0.5f, 0.5f, 2.0f / 3.0f},
        {"equal thresholds", 0.5f, 0.5f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f},
        {"exact match", 0.1f, 0.2f, -1.0f, -1.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClassifierDescription d = description({56});
        d.low = c.low;
        d.high = c.high;
        d.means = std::vector<f32>(10, 1.5f + c.delta);
        KNT_LIB::ScoreManager manager;
        runMove(manager, classifierBytes(d), kStill, 200.0f, c.defaultLow, c.defaultHigh);
        // The score computes the distance when none is cached yet.
        EXPECT_FLOAT_EQ(manager.fGetLastMoveRatioScore(false, false), c.score);
        EXPECT_FLOAT_EQ(manager.fGetLastMoveStatisticalDistance(false, false), c.distance);
        EXPECT_FLOAT_EQ(manager.fGetLastMoveStatisticalDistance(true, true), c.distance);
    }
}

TEST(KntMoveResults, NothingIncludedIsNoDistanceAndScoresZero)
{
    // Diagonal classifiers never compare direction measures.
    ClassifierDescription d = description({50, 51, 52});
    d.low = 0.5f;
    d.high = 1.0f;
    KNT_LIB::ScoreManager manager;
    runMove(manager, classifierBytes(d), kStill);
    for (s8 offset : {s8(-1), s8(0), s8(1)})
        EXPECT_EQ(manager.fGetLastMoveStatisticalDistanceOnOffsetedPart(false, offset), -1.0f);
    EXPECT_EQ(manager.fGetLastMoveStatisticalDistance(false, true), -1.0f);
    EXPECT_EQ(manager.fGetLastMoveRatioScore(false, true), 0.0f);

    // A weight matrix that is not positive gives no distance either.
    d.packed = true;
    d.weights = std::vector<f32>(30 * 31 / 2, 0.0f);
    (*d.weights)[0] = -1.0f;
    KNT_LIB::ScoreManager packed;
    runMove(packed, classifierBytes(d), [](double s) { return Accel{static_cast<f32>(s), 0.0f, 1.0f}; });
    EXPECT_EQ(packed.fGetLastMoveStatisticalDistance(false, false), -1.0f);
    EXPECT_EQ(packed.fGetLastMoveRatioScore(false, false), 0.0f);
}

TEST(KntMoveResults, PackedMatrixDistanceIsTheQuadraticForm)
{
    // A move with every measure, against means and a symmetric, diagonally
    // dominant weight matrix; the library's single-precision packed walk must
    // agree with a plain double-precision form over the full matrix, for each
    // part offset, with and without trimming.
    const MotionFunction motion = [](double s) {
        return Accel{static_cast<f32>(std::sin(3.0 * s)), static_cast<f32>(0.5 * std::cos(2.0 * s)),
                     static_cast<f32>(1.0 + 0.3 * std::sin(5.0 * s))};
    };
    constexpr int n = 50;
    Sequence random{42};
    std::vector<std::vector<double>> matrix(n, std::vector<double>(n, 0.0));
    std::vector<f32> packed;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j)
        {
            const f32 w = i == j ? 2.0f + random.next() : 0.04f * random.next();
            packed.push_back(w);
            matrix[i][j] = matrix[j][i] = w;
        }
    std::vector<f32> means;
    for (int i = 0; i < n; ++i)
        means.push_back(random.next());
    ClassifierDescription d = description({50, 51, 52, 56, 61});
    d.packed = true;
    d.means = means;
    d.weights = packed;
    KNT_LIB::ScoreManager manager;
    runMove(manager, classifierBytes(d), motion);
    const auto& results = manager.GetResultsAtMoveEnd();
    ASSERT_EQ(results.size(), size_t(n));

    f32 smallest = -1.0f;
    for (bool trim : {false, true})
        for (int offset : {-1, 0, 1})
        {
            SCOPED_TRACE(testing::Message() << "trim " << trim << " offset " << offset);
            std::vector<int> included;
            for (int i = 0; i < n; ++i)
            {
                const int part = results[i].ucPart + offset;
                if (part >= (trim ? 2 : 1) && part <= (trim ? 9 : 10))
                    included.push_back(i);
            }
            double sum = 0.0;
            for (int i : included)
                for (int j : included)
                    sum += matrix[i + offset][j + offset] * (results[i].fValue - double(means[i + offset])) *
                           (results[j].fValue - double(means[j + offset]));
            const double expected = std::sqrt(sum / double(included.size()));
            const f32 distance = manager.fGetLastMoveStatisticalDistanceOnOffsetedPart(trim, s8(offset));
            EXPECT_NEAR(distance, expected, 1e-5 * expected);
            if (!trim && (smallest < 0.0f || distance < smallest))
                smallest = distance;
        }
    EXPECT_EQ(manager.fGetLastMoveStatisticalDistance(false, true), smallest);
}

TEST(KntMoveResults, TrainedClassifierScoresItsOwnRecordingPerfectly)
{
    // Recordings made from remote scripts, read by the tool as the game would
    // see them: a circle in x and y, and the same circle mirrored.
    auto script = [](double sign) {
        std::ostringstream text;
        text << "rate 200 60\nframe 0: remote 1 connect\n";
        for (int frame = 0; frame < 130; ++frame)
        {
            const double t = frame / 60.0;
            text << "frame " << frame << ": remote 1 accel " << sign * std::sin(2 * kPi * t) << " "
                 << sign * std::cos(2 * kPi * t) << " " << 1.0 + 0.5 * std::sin(4 * kPi * t) << "\n";
        }
        return text.str();
    };
    auto readings = [&](double sign) {
        remote::Recording recording;
        std::string error;
        EXPECT_TRUE(remote::parseRemoteScript(script(sign), recording, error)) << error;
        std::vector<kntclassifier::MoveReading> out;
        EXPECT_TRUE(kntclassifier::readingsFromRecording(recording, 1, 0.05, 2.0f, out, error)) << error;
        return out;
    };
    ClassifierDescription d = description({50, 51, 52, 56, 61});
    d.packed = true;
    d.bigEndian = true;
    d.low = 0.05f;
    d.high = 2.0f;
    d.measuredEnergies = true;
    ClassifierDescription trained;
    std::string error;
    ASSERT_TRUE(kntclassifier::trainClassifier(d, readings(1.0), trained, error)) << error;
    const std::vector<u8> bytes = classifierBytes(trained);

    kntclassifier::ScoreReport own, mirrored;
    ASSERT_TRUE(kntclassifier::scoreReadings(bytes, readings(1.0), {}, own, error)) << error;
    EXPECT_EQ(own.distance, 0.0f);
    EXPECT_EQ(own.score, 1.0f);
    EXPECT_FLOAT_EQ(own.energyFactor, 1.0f);
    ASSERT_TRUE(kntclassifier::scoreReadings(bytes, readings(-1.0), {}, mirrored, error)) << error;
    EXPECT_GT(mirrored.distance, 0.05f);
    EXPECT_LT(mirrored.score, 1.0f);
    EXPECT_FLOAT_EQ(mirrored.energyFactor, 1.0f); // same energy, other direction
}

TEST(KntMoveResults, DirectionCountsOfAMotionAndOfItsMirror)
{
    // Acceleration x = 2p - 1, y = p / 2: derivatives (2, 0.5, 0) in every
    // part. Read 240 times per second, four readings centred on each slice. Trained on it, a mirrored motion is wrong in every part, a still
    // one is sure of nothing.
    const MotionFunction forward = [](double s) {
        const double p = s / 2.0;
        return Accel{static_cast<f32>(2 * p - 1), static_cast<f32>(0.5 * p), 1.0f};
    };
    const MotionFunction mirrored = [](double s) {
        const double p = s / 2.0;
        return Accel{static_cast<f32>(1 - 2 * p), static_cast<f32>(-0.5 * p), 1.0f};
    };
    ClassifierDescription d = description({50, 51, 52});
    ClassifierDescription trained;
    std::string error;
    ASSERT_TRUE(kntclassifier::trainClassifier(d, readingsOf(2.0f, 240.0f, forward), trained, error)) << error;
    EXPECT_NEAR((*trained.means)[0], 2.0f, 1e-3);
    EXPECT_NEAR((*trained.means)[10], 0.5f, 1e-3);
    const std::vector<u8> bytes = classifierBytes(trained);

    const struct
    {
        const char* name;
        const MotionFunction& motion;
        int right, wrong;
    } cases[] = {{"forward", forward, 10, 0}, {"mirrored", mirrored, 0, 10}, {"still", kStill, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KNT_LIB::ScoreManager manager;
        runMove(manager, bytes, c.motion, 240.0f);
        ASSERT_TRUE(manager.bCanComputeDirectionStatDistsByPart());
        EXPECT_EQ(manager.ucGetSureRightDirectionPartsCount(0.5f), c.right);
        EXPECT_EQ(manager.ucGetSureWrongDirectionPartsCount(0.5f), c.wrong);
    }

    // Disabled by flag bit 0, and impossible without all three components.
    trained.flags = 1;
    KNT_LIB::ScoreManager disabled;
    runMove(disabled, classifierBytes(trained), forward);
    EXPECT_FALSE(disabled.bCanComputeDirectionStatDistsByPart());
    EXPECT_EQ(disabled.ucGetSureWrongDirectionPartsCount(0.5f), 0);
    KNT_LIB::ScoreManager partial;
    runMove(partial, classifierBytes(description({50, 51, 56})), forward);
    EXPECT_FALSE(partial.bCanComputeDirectionStatDistsByPart());
}

TEST(KntMoveResults, ShakeCheck)
{
    // A norm of 2 + sin(2 pi t / 0.2): sampled at 60 per second, the
    // autocorrelation of the centred samples dips to -R0 half a period on
    // and first exceeds 0.7 R0 again at a shift of 11 samples (0.917 of a
    // period, cos = 0.87; 10 samples give 0.5). The first lag step whose
    // shift is 11 samples is 0.18 s: 0.175 s (sample 10) <= 0.18 < 0.192 s.
    const MotionFunction shaking = [](double s) {
        return Accel{0.0f, 0.0f, static_cast<f32>(2.0 + std::sin(2 * kPi * s / 0.2))};
    };
    const std::vector<u8> bytes = classifierBytes(description({56}));
    {
        KNT_LIB::ScoreManager manager;
        runMove(manager, bytes, shaking, 240.0f);
        EXPECT_FLOAT_EQ(shake(manager), 9 * 0.02f);
    }
    {
        // Amplitude above maxNorm: minus the largest norm.
        KNT_LIB::ScoreManager manager;
        runMove(manager, bytes, shaking, 240.0f);
        f32 largest = 0.0f;
        for (const auto& sample : manager.GetAutoCorrelationSamples())
            largest = std::max(largest, sample.fNorm);
        EXPECT_EQ(shake(manager, 0.7f, 2.5f), -largest);
    }
    {
        // Flag bit 1: -1, the samples left as they were.
        ClassifierDescription d = description({56});
        d.flags = 2;
        KNT_LIB::ScoreManager manager;
        runMove(manager, classifierBytes(d), shaking, 240.0f);
        const std::vector<KNT_LIB::stShakeSample> before = manager.GetAutoCorrelationSamples();
        EXPECT_EQ(shake(manager), -1.0f);
        ASSERT_EQ(manager.GetAutoCorrelationSamples().size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(manager.GetAutoCorrelationSamples()[i].fNorm, before[i].fNorm);
    }
    {
        KNT_LIB::ScoreManager manager; // still: no repetition
        runMove(manager, bytes, kStill);
        EXPECT_EQ(shake(manager), -3.0f);
    }
    {
        // A 0.2 s move whose norm only grows: the lags outrun the data.
        ClassifierDescription d = description({56});
        d.duration = 0.2f;
        KNT_LIB::ScoreManager manager;
        runMove(manager, classifierBytes(d), [](double s) { return Accel{0.0f, 0.0f, static_cast<f32>(1 + s)}; });
        EXPECT_EQ(shake(manager), -2.0f);
    }
    {
        // No sample at all, and a step that would never reach maxLag.
        KNT_LIB::ScoreManager manager;
        ASSERT_TRUE(manager.bInit(bytes.data(), u32(bytes.size()), -1, -1, 60));
        ASSERT_TRUE(manager.bStartMoveAnalysis(bytes.data(), u32(bytes.size())));
        manager.StopMoveAnalysis();
        EXPECT_EQ(shake(manager), -2.0f);
        EXPECT_EQ(manager.fGetAutoCorrelationValidationTime(0.0f, 0.5f, 0.7f, -1.0f), -3.0f);
    }
}
