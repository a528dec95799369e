/*
 * Turns microphone samples into votes and a grade in three steps that Update runs in order:
 * samples join a fixed buffer, complete windows become data points, and points whose pitch is
 * settled are scored against the notes. The steps share positions: m_analyzeWindowPosition marks
 * the next window, m_dataPointsCount the next free point and m_lastScoredDataPointIndex the last
 * point judged, so a call takes up where the previous one stopped. Without notes a point scores -1
 * and casts no vote. ResetScore rewinds the positions, and the grade is worked out from the vote
 * counts on demand.
 */
#include "engine/karaoke/KaraokeEvaluator.h"

#include "core/Log.h"
#include "core/container/vector.h"
#include "core/memory/Memory.h"
#include "engine/karaoke/SignalAnalysis.h"
#include "engine/karaoke/SignalAnnotation.h"
#include "engine/karaoke/SmoothSignalSynthesizer.h"

#include <cmath>
#include <cstring>
#include <new>

namespace KaraokeScoring
{

namespace
{

// A window longer than the buffer could never become complete, so the loop in
// AnalyzeAccumulatedSamples would produce no points at all.
static_assert(LiveSignalAnalyzerParameters::MaxWindowSize <= KaraokeEvaluator::MaxAccumulatedSamples &&
                  LiveSignalAnalyzerParameters::MaxWindowHop <= KaraokeEvaluator::MaxAccumulatedSamples,
              "a window and a hop must fit the sample buffer");

// A point this close after the start of a note's window (or before its end)
// cannot be judged fairly when the singer had a long rest before (or after)
// the note: such points count as -1 and do not vote.
constexpr f32 EvaluatorEdgeGuard = 0.35f;
// A rest between two notes' windows longer than this arms the guard above.
constexpr f32 EvaluatorLongRest = 0.5f;

// The floats start at zero; callers have to test for null before use.
f32* evaluatorAllocFloats(u32 count)
{
    return static_cast<f32*>(QAN::Memory::callocCategory(count, sizeof(f32), QAN::MemoryId::mId_Microphone));
}

void evaluatorDestroySynthesizer(SmoothSignalSynthesizer*& synthesizer)
{
    QAN::deleteCategory(synthesizer);
    synthesizer = nullptr;
}

} // namespace

// A failed allocation is not reported here: the pointer stays null and Update then does nothing.
KaraokeEvaluator::KaraokeEvaluator()
{
    m_dataPoints = static_cast<LiveSignalDataPoint*>(
        QAN::Memory::callocCategory(MaxDataPoints, sizeof(LiveSignalDataPoint), QAN::MemoryId::mId_Microphone));
    if (m_dataPoints)
    {
        // callocCategory gives raw zeroed memory, so each point is constructed in place to get its
        // default values.
        for (s32 i = 0; i < MaxDataPoints; ++i)
            ::new (&m_dataPoints[i]) LiveSignalDataPoint();
    }
    m_accumulatedSamplesBuffer = evaluatorAllocFloats(MaxAccumulatedSamples);
}

KaraokeEvaluator::~KaraokeEvaluator()
{
    // The points were placed in raw memory, so the block goes back as a whole without destructor
    // calls.
    QAN::Memory::free(m_dataPoints);
    QAN::Memory::free(m_accumulatedSamplesBuffer);
    evaluatorDestroySynthesizer(m_smoothSignalSynthesizer);
    QAN::Memory::free(m_windowSamples);
    QAN::Memory::free(m_pitchHistory);
}

void KaraokeEvaluator::SetReferenceAnnotations(const QAN::vector<SignalAnnotation>* notes, s32 count)
{
    m_referenceAnnotations = notes;
    m_referenceAnnotationsCount = notes ? static_cast<s32>(notes->size()) : 0;
    if (count != m_referenceAnnotationsCount)
        QAN_LOG_WARNING("karaoke: %d reference notes announced, %d given; using %d", count,
                        m_referenceAnnotationsCount, m_referenceAnnotationsCount);
    // The cursor is an index into the previous list and means nothing in the new one. The time
    // offset goes back to 0 too, so setReferenceTimeOffset has to be called after this method, not
    // before.
    ResetReferenceAnnotations();
}

void KaraokeEvaluator::ResetReferenceAnnotations()
{
    m_lastUsedAnnotation = 0;
    m_referenceTimeOffset = 0.0f;
}

void KaraokeEvaluator::SetAnalyzerParameteres(const LiveSignalAnalyzerParameters& parameters)
{
    const char* why = nullptr;
    if (!parameters.isValid(&why))
    {
        // Windows of 0 would never advance, a smoothing window of 0 divides
        // by zero and windows beyond the sine table read past it.
        QAN_LOG_ERROR("karaoke: analyser settings refused (%s); keeping the current ones", why);
        return;
    }
    // The new smoother is built before anything is replaced, so a failure leaves the old settings
    // and the old smoother together. They must change as a pair: UpdateScore takes the smoother's
    // lag from m_slidingMeanWindowSize.
    SmoothSignalSynthesizer* synthesizer = new (QAN::MemoryId::mId_Microphone)
        SmoothSignalSynthesizer(parameters.m_slidingMeanWindowSize, parameters.m_slidingMeanVariationThreshold);
    // An allocated size of 0 means the smoother exists but has no storage for its values, which
    // counts as a failure as well.
    if (!synthesizer || synthesizer->m_containedValues.m_allocatedSize == 0)
    {
        QAN::deleteCategory(synthesizer);
        QAN_LOG_ERROR("karaoke: no memory for the pitch smoother; keeping the current settings");
        return;
    }
    m_analyzerParameters = parameters;
    evaluatorDestroySynthesizer(m_smoothSignalSynthesizer);
    m_smoothSignalSynthesizer = synthesizer;
}

void KaraokeEvaluator::SetScoreThresholds(f32 ok, f32 good, f32 perfect)
{
    m_thresholdOK = ok;
    m_thresholdGood = good;
    m_thresholdPerfect = perfect;
}

void KaraokeEvaluator::setVotes(s32 x, s32 ok, s32 good, s32 perfect)
{
    m_accumulatedVotesForX = x;
    m_accumulatedVotesForOK = ok;
    m_accumulatedVotesForGood = good;
    m_accumulatedVotesForPerfect = perfect;
}

// The order matters: windows are cut from the samples just added, and scoring reads the pitches
// that the analysis has just settled.
void KaraokeEvaluator::Update(const SamplesSet& samples, f32 endTime)
{
    if (!m_dataPoints || !m_accumulatedSamplesBuffer)
        return;
    AccumulateSamples(samples, endTime);
    AnalyzeAccumulatedSamples();
    UpdateScore();
}

void KaraokeEvaluator::AccumulateSamples(const SamplesSet& samples, f32 endTime)
{
    // An empty set leaves the end time alone too, since that time belongs to the last sample in
    // the buffer.
    const s32 n = samples.m_numberOfSamples;
    if (n <= 0 || !samples.m_samples)
        return;
    // One rate serves the whole buffer, including samples that were already waiting.
    m_accumulatedSamplesSamplingRate = samples.m_samplingRate;
    // Number of samples that do not fit. With 9000 held and 1500 new it is 500, so 8500 are kept
    // and a window position of 8192 becomes 7692.
    const s32 overflow = m_accumulatedSamplesCount + n - MaxAccumulatedSamples;
    f32* buffer = m_accumulatedSamplesBuffer;
    if (overflow <= 0)
    {
        std::memcpy(buffer + m_accumulatedSamplesCount, samples.m_samples, sizeof(f32) * static_cast<size_t>(n));
        m_accumulatedSamplesCount += n;
    }
    else if (n > MaxAccumulatedSamples)
    {
        // More than the buffer holds: only the newest samples can be used,
        // and none of the old windows remain.
        std::memcpy(buffer, samples.m_samples + (n - MaxAccumulatedSamples),
                    sizeof(f32) * static_cast<size_t>(MaxAccumulatedSamples));
        m_accumulatedSamplesCount = MaxAccumulatedSamples;
        m_analyzeWindowPosition = 0;
    }
    else
    {
        // The oldest samples make room; the window position moves with them.
        const s32 kept = m_accumulatedSamplesCount - overflow;
        // Source and target overlap here, which memmove allows and memcpy does not.
        std::memmove(buffer, buffer + overflow, sizeof(f32) * static_cast<size_t>(kept));
        std::memcpy(buffer + kept, samples.m_samples, sizeof(f32) * static_cast<size_t>(n));
        m_accumulatedSamplesCount = MaxAccumulatedSamples;
        m_analyzeWindowPosition -= overflow;
        // A negative position means that samples not yet analysed were pushed out; analysis goes
        // on with the oldest one left.
        if (m_analyzeWindowPosition < 0)
            m_analyzeWindowPosition = 0;
    }
    m_accumulatedSamplesEndTime = endTime;
}

void KaraokeEvaluator::AnalyzeAccumulatedSamples()
{
    const LiveSignalAnalyzerParameters& p = m_analyzerParameters;
    const s32 windowSize = p.m_windowSize;
    const s32 span = p.m_historySpan;
    const s32 meanWindow = p.m_slidingMeanWindowSize;

    // The work arrays only grow, so after the first call they are allocated again only when new
    // settings need a longer window or history. If one is missing, the samples stay in the buffer
    // and the next Update tries again.
    if (!m_windowSamples || m_windowSamplesSize < static_cast<u32>(windowSize))
    {
        QAN::Memory::free(m_windowSamples);
        m_windowSamples = evaluatorAllocFloats(static_cast<u32>(windowSize));
        m_windowSamplesSize = m_windowSamples ? static_cast<u32>(windowSize) : 0;
    }
    if (!m_pitchHistory || m_pitchHistorySize < static_cast<u32>(span))
    {
        QAN::Memory::free(m_pitchHistory);
        m_pitchHistory = evaluatorAllocFloats(static_cast<u32>(span));
        m_pitchHistorySize = m_pitchHistory ? static_cast<u32>(span) : 0;
    }
    if (!m_windowSamples || !m_pitchHistory)
        return;

    // Runs once for each complete window. With 2048 samples, a window of 1024 and a hop of 512,
    // windows start at 0, 512 and 1024; the position then rests at 1536 until more samples come.
    while (m_analyzeWindowPosition + windowSize <= m_accumulatedSamplesCount)
    {
        // A full array starts again at index 0, and the scoring index goes back with it so that
        // the new points are scored. Votes and running score stay.
        if (m_dataPointsCount >= MaxDataPoints)
        {
            m_dataPointsCount = 0;
            m_lastScoredDataPointIndex = -1;
        }
        // The window is analysed in a copy because the Hann taper changes it in place, and
        // overlapping windows need the original samples again.
        std::memcpy(m_windowSamples, m_accumulatedSamplesBuffer + m_analyzeWindowPosition,
                    sizeof(f32) * static_cast<size_t>(windowSize));
        // Song time of the window's first sample, counted back from the end of the buffer. With
        // 3000 samples held, position 1000, a rate of 10000 and an end time of 5.0, it is 5.0 -
        // 0.2 = 4.8, plus the offset.
        const f32 startTime =
            m_referenceTimeOffset + m_accumulatedSamplesEndTime -
            static_cast<f32>(m_accumulatedSamplesCount - m_analyzeWindowPosition) / m_accumulatedSamplesSamplingRate;

        SignalAnalysis::HannWindowApply(m_windowSamples, windowSize);
        f32 rms = SignalAnalysis::RMS(m_windowSamples, windowSize);
        if (m_dataPointsCount > 0)
        {
            // Loudness rises and falls at different speeds.
            const f32 r0 = m_dataPoints[m_dataPointsCount - 1].m_rms;
            // k is the weight of the new value: with 0.2 before, 0.4 now and k = 0.5 the point
            // gets 0.3. The result is stored in the point, so it is also the base for the next
            // window.
            const f32 k = (rms > r0) ? p.m_RMSTendencyToIncrease : p.m_RMSTendencyToDecrease;
            rms = (1.0f - k) * r0 + k * rms;
        }
        // A pitch of 0 stands for no pitch. Windows below the loudness threshold keep it and skip
        // the detector.
        f32 pitch = 0.0f;
        if (!(rms < p.m_RMSThreshold))
            pitch = SignalAnalysis::PitchDetect_YIN(m_windowSamples, windowSize, m_accumulatedSamplesSamplingRate,
                                                    p.m_YINpitchThreshold, p.m_pitchLowerBound,
                                                    p.m_pitchUpperBound);

        LiveSignalDataPoint& point = m_dataPoints[m_dataPointsCount];
        // Slots are used again after a reset or a full array, so old values such as the graphics
        // pitch must be cleared first.
        point = LiveSignalDataPoint();
        point.m_rawPitch = pitch;
        point.m_pitch = pitch;
        point.m_startTime = startTime;
        point.m_rms = rms;
        point.m_score = 0.0f;
        ++m_dataPointsCount;
        m_analyzeWindowPosition += p.m_windowHop;

        const s32 count = m_dataPointsCount;
        // Correction needs a full history of span points. Older entries were already corrected in
        // their turn, so the newest raw pitch is judged against a cleaned trajectory; index span -
        // 1 is that newest point.
        if (count >= span)
        {
            for (s32 j = 0; j < span; ++j)
                m_pitchHistory[j] = m_dataPoints[count - span + j].m_rawPitch;
            const f32 previousRms = (count >= 2) ? m_dataPoints[count - 2].m_rms : 0.0f;
            m_dataPoints[count - 1].m_rawPitch = SignalAnalysis::CorrectPitchTrajectory(
                m_pitchHistory, span - 1, span, rms, previousRms, p.m_RMSThreshold);
        }

        if (m_smoothSignalSynthesizer)
        {
            // The smoother sees the detector's own pitch; its output lags W
            // points behind, so it lands on the point it describes.
            const f32 smoothed = m_smoothSignalSynthesizer->process(pitch);
            // After a soft reset the value goes to the newest point. Otherwise, with W = 5 and 6
            // points, it goes to point 0, which is the last one UpdateScore may then score. The
            // two index formulas have to stay equal.
            if (m_softReset)
                m_dataPoints[count - 1].m_pitch = smoothed;
            else if (count > meanWindow && m_smoothSignalSynthesizer->m_smoothZonesEncountered >= 1)
                m_dataPoints[count - meanWindow - 1].m_pitch = smoothed;
        }
    }
}

s32 KaraokeEvaluator::annotationCount() const
{
    return m_referenceAnnotations ? static_cast<s32>(m_referenceAnnotations->size()) : 0;
}

const SignalAnnotation& KaraokeEvaluator::annotation(s32 i) const
{
    return (*m_referenceAnnotations)[static_cast<u32>(i)];
}

// Expects the notes in order of time, since both searches stop at the first window that lies
// wholly beyond the point. Song time mostly moves forward in small steps, so starting at the
// cursor keeps the search short. When no note is found the cursor stays where it was.
s32 KaraokeEvaluator::FindAnnotationCorrespondingToDataPoint(const LiveSignalDataPoint& point)
{
    const s32 count = annotationCount();
    if (count == 0)
        return -1;
    // The notes may have been replaced by a shorter list since the cursor
    // was last moved.
    if (m_lastUsedAnnotation < 0 || m_lastUsedAnnotation >= count)
        m_lastUsedAnnotation = 0;
    const s32 i = m_lastUsedAnnotation;
    const f32 t = point.m_startTime;
    const TolerancePitchTime& window = annotation(i).m_tolerance;
    if (window.m_startTime <= t && t <= window.m_endTime)
        return i;
    if (t > window.m_startTime)
    {
        for (s32 j = i + 1; j < count && annotation(j).m_tolerance.m_startTime < t; ++j)
        {
            if (annotation(j).m_tolerance.m_endTime >= t)
            {
                m_lastUsedAnnotation = j;
                return j;
            }
        }
    }
    if (t < window.m_endTime)
    {
        for (s32 j = i - 1; j >= 0 && annotation(j).m_tolerance.m_endTime > t; --j)
        {
            if (annotation(j).m_tolerance.m_startTime <= t)
            {
                m_lastUsedAnnotation = j;
                return j;
            }
        }
    }
    return -1;
}

// Gives 1 for the exact pitch and falls in a straight line to 0 at m_semitoneTolerance: one
// semitone off with a tolerance of 2 gives 0.5. A time outside the window or a pitch outside the
// note's range gives 0.
f32 KaraokeEvaluator::ScorePitchAgainstAnnotation(f32 time, f32 pitch, const SignalAnnotation& note, s32 checkStart,
                                                  s32 checkEnd) const
{
    const TolerancePitchTime& tol = note.m_tolerance;
    if (time < tol.m_startTime || time > tol.m_endTime)
        return 0.0f;
    f32 s = 0.0f;
    if (!(pitch < tol.m_pitchLow || pitch > tol.m_pitchHigh))
    {
        const f32 distance = std::fabs(SignalAnalysis::PitchToSemitoneContinuousIndex(pitch) -
                                       SignalAnalysis::PitchToSemitoneContinuousIndex(note.m_pitch));
        s = 1.0f - distance / tol.m_semitoneTolerance;
    }
    // The guards come last so that they replace even a good score. With a window starting at 10.0,
    // a point at 10.2 gives -1 and one at 10.4 keeps its score.
    if (checkStart == 1 && time < tol.m_startTime + EvaluatorEdgeGuard)
        s = -1.0f;
    if (checkEnd == 1 && time > tol.m_endTime - EvaluatorEdgeGuard)
        s = -1.0f;
    return s;
}

f32 KaraokeEvaluator::ScorePowerAgainstAnnotation(f32 time, f32 rms, const SignalAnnotation& note) const
{
    const TolerancePitchTime& tol = note.m_tolerance;
    if (time < tol.m_startTime || time > tol.m_endTime)
        return 0.0f;
    // Without pitch the credit is all or nothing: loud enough gives 1, anything quieter 0.
    f32 s = (rms >= m_analyzerParameters.m_RMSThreshold) ? 1.0f : 0.0f;
    if (time < note.m_startTime || time > note.m_endTime)
    {
        // Outside the note but inside its tolerance: the credit fades with a
        // half cosine over the lead-in.
        const f32 d = (time < note.m_startTime) ? note.m_startTime - time : time - note.m_endTime;
        const f32 m = note.m_startTime - tol.m_startTime;
        // At the note's start d is 0 and the factor 1; halfway through the lead-in it is 0.5, and
        // at the edge of the window it reaches about 0.
        s *= 0.5f + 0.5f * std::cos(3.141592f * d / m);
    }
    return s;
}

f32 KaraokeEvaluator::ScoreDataPointAgainsAnnotation(const LiveSignalDataPoint& point, const SignalAnnotation& note,
                                                     s32 checkStart, s32 checkEnd) const
{
    // Loudness scoring does not use the edge flags, so it never answers -1 and points near a
    // window's edge still vote.
    if (m_analyzerParameters.m_noPitchScoring)
        return ScorePowerAgainstAnnotation(point.m_startTime, point.m_rms, note);
    // Octave errors of the singer or of the detector are forgiven.
    const f32 factors[5] = {1.0f, 0.5f, 2.0f, 0.25f, 4.0f};
    f32 best = 0.0f;
    // The first candidate sets the best score whatever its value. Starting from 0 instead would
    // hide the -1 of a guarded point and turn it into a vote for X.
    bool first = true;
    for (f32 factor : factors)
    {
        // Both the smoothed and the raw pitch are tried, so a point is not marked down when only
        // one of them is right.
        const f32 candidates[2] = {point.m_pitch * factor, point.m_rawPitch * factor};
        for (f32 candidate : candidates)
        {
            const f32 s = ScorePitchAgainstAnnotation(point.m_startTime, candidate, note, checkStart, checkEnd);
            if (first || s > best)
                best = s;
            first = false;
        }
    }
    return best;
}

f32 KaraokeEvaluator::foldIntoPitchBounds(f32 pitch) const
{
    // The bounds were checked positive and finite when set, and a detected
    // pitch is finite, so both loops end.
    const f32 upper = m_analyzerParameters.m_pitchUpperBound;
    const f32 lower = m_analyzerParameters.m_pitchLowerBound;
    while (pitch > upper)
        pitch = SignalAnalysis::SlidePitch(pitch, -12.0f);
    // Zero means no pitch and is left alone; sliding it by octaves would never lift it to the
    // lower bound.
    while (pitch > 0.0f && pitch < lower)
        pitch = SignalAnalysis::SlidePitch(pitch, 12.0f);
    return pitch;
}

void KaraokeEvaluator::UpdateScore()
{
    const s32 count = m_dataPointsCount;
    if (count == 0)
        return;
    // With a smoother in normal operation, last is negative until W + 1 points exist, and the loop
    // below does not run.
    s32 last = count - 1;
    // Only points whose smoothed pitch is final are scored: the smoother
    // writes W + 1 points behind the newest unless it was kept by a soft
    // reset, when it writes the newest itself.
    if (m_smoothSignalSynthesizer && !m_softReset)
        last = count - m_analyzerParameters.m_slidingMeanWindowSize - 1;

    const s32 notes = annotationCount();
    const bool pitchMode = m_analyzerParameters.m_noPitchScoring == 0;
    for (s32 i = m_lastScoredDataPointIndex + 1; i <= last; ++i)
    {
        LiveSignalDataPoint& point = m_dataPoints[i];
        const s32 k = FindAnnotationCorrespondingToDataPoint(point);
        if (k >= 0)
        {
            const TolerancePitchTime& window = annotation(k).m_tolerance;
            // The guards depend on the gap between tolerance windows, not between the notes
            // themselves. The first note has no start guard and the last one no end guard.
            const s32 checkStart =
                (k > 0 && window.m_startTime - annotation(k - 1).m_tolerance.m_endTime > EvaluatorLongRest) ? 1 : 0;
            const s32 checkEnd =
                (k + 1 < notes && annotation(k + 1).m_tolerance.m_startTime - window.m_endTime > EvaluatorLongRest)
                    ? 1
                    : 0;
            f32 s = ScoreDataPointAgainsAnnotation(point, annotation(k), checkStart, checkEnd);
            // A point between two notes takes the better of them.
            if (s > -1.0f && k > 0)
            {
                // The rest before this note is also the rest after the previous one, so checkStart
                // is passed as that note's end guard. A guarded point, at -1, skips both
                // neighbours.
                const f32 before = ScoreDataPointAgainsAnnotation(point, annotation(k - 1), 0, checkStart);
                if (before > s)
                    s = before;
            }
            if (s > -1.0f && k + 1 < notes)
            {
                const f32 after = ScoreDataPointAgainsAnnotation(point, annotation(k + 1), checkEnd, 0);
                if (after > s)
                    s = after;
            }
            point.m_score = s;
            // Folding comes after scoring, which needs the pitch as detected; from here on the
            // value serves the display.
            point.m_rawPitch = foldIntoPitchBounds(point.m_rawPitch);
            point.m_graphicsPitch = point.m_rawPitch;
        }
        else
        {
            // No note is due at this time, so the point casts no vote. In pitch mode a loud enough
            // voice is still shown at its raw pitch.
            point.m_score = -1.0f;
            if (pitchMode && i > 0)
                point.m_graphicsPitch = (point.m_rms > m_analyzerParameters.m_RMSThreshold) ? point.m_rawPitch : 0.0f;
        }

        // With the default thresholds 0.2, 0.7 and 0.9, a score of 0.75 is a vote for Good. A
        // score equal to a threshold takes the higher class.
        if (point.m_score >= 0.0f)
        {
            if (point.m_score < m_thresholdOK)
                ++m_accumulatedVotesForX;
            else if (point.m_score < m_thresholdGood)
                ++m_accumulatedVotesForOK;
            else if (point.m_score < m_thresholdPerfect)
                ++m_accumulatedVotesForGood;
            else
                ++m_accumulatedVotesForPerfect;
            m_scoredDataPoints += 1.0f;
            // Each new score weighs one half and older ones fade by half each time: from 0, two
            // scores of 1 give 0.5 and then 0.75.
            m_accumulatedScore = 0.5f * m_accumulatedScore + 0.5f * point.m_score;
        }
        m_lastScoredDataPointIndex = i;
    }
    m_score = (m_scoredDataPoints > 0.0f) ? m_accumulatedScore : -1.0f;
}

// Tests run from the best grade down, so a tie goes to the higher one. Perfect and Good must also
// clearly outnumber X: 4 Perfect against 3 X is 1.33 and passes, while 5 against 4 is 1.25 and,
// with no other votes, ends as Bad.
s32 KaraokeEvaluator::gradeFromVotes() const
{
    const s32 p = m_accumulatedVotesForPerfect;
    const s32 g = m_accumulatedVotesForGood;
    const s32 o = m_accumulatedVotesForOK;
    const s32 x = m_accumulatedVotesForX;
    if (p + g + o + x < 4)
        return -1;
    if (p >= g && p >= o && p >= x && (x == 0 || static_cast<f32>(p) / static_cast<f32>(x) > 1.3f))
        return EKaraokeScore_Perfect;
    if (g >= x && g >= o && g >= p && (x == 0 || static_cast<f32>(g) / static_cast<f32>(x) > 1.2f))
        return EKaraokeScore_Good;
    if (o >= x && o >= g && o >= p)
        return EKaraokeScore_Ok;
    return EKaraokeScore_Bad;
}

s32 KaraokeEvaluator::GetCurrentGrade() const
{
    return gradeFromVotes();
}

// Too few votes and a Bad grade both give 0, so callers that must tell them apart need
// GetCurrentGrade.
f32 KaraokeEvaluator::GetCurrentMojo() const
{
    switch (gradeFromVotes())
    {
    case EKaraokeScore_Perfect:
        return 100.0f;
    case EKaraokeScore_Good:
        return 75.0f;
    case EKaraokeScore_Ok:
        return 50.0f;
    default:
        return 0.0f;
    }
}

f32 KaraokeEvaluator::GetVolume() const
{
    if (m_dataPointsCount == 0)
        return 0.0f;
    return m_dataPoints[m_dataPointsCount - 1].GetVolume();
}

// Buffers, settings, notes and thresholds are kept. The soft flag stays in force until the next
// call and decides which point receives the smoothed pitch and how far UpdateScore may go.
void KaraokeEvaluator::ResetScore(s32 soft)
{
    m_score = 0.0f;
    m_accumulatedScore = 0.0f;
    m_scoredDataPoints = 0.0f;
    m_lastScoredDataPointIndex = -1;
    // The grade comes from these counts alone, so it is -1 again until four new votes are in.
    setVotes(0, 0, 0, 0);
    m_analyzeWindowPosition = 0;
    m_accumulatedSamplesCount = 0;
    m_accumulatedSamplesEndTime = 0.0f;
    m_dataPointsCount = 0;
    m_softReset = soft;
    if (!soft)
    {
        m_lastUsedAnnotation = 0;
        m_referenceTimeOffset = 0.0f;
        // Values from before the reset would otherwise flow into the first smoothed pitches of the
        // new run.
        if (m_smoothSignalSynthesizer)
            m_smoothSignalSynthesizer->reset();
    }
}

} // namespace KaraokeScoring
