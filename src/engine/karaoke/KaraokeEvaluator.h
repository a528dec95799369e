#pragma once

#include "core/Types.h"
#include "engine/karaoke/LiveSignalAnalyzerParameters.h"
#include "engine/karaoke/LiveSignalDataPoint.h"
#include "engine/karaoke/SamplesSet.h"

namespace QAN
{
template <typename T>
class vector;
} // namespace QAN

namespace KaraokeScoring
{

class SignalAnnotation;
class SmoothSignalSynthesizer;

// Grades of a sung sentence; -1 means no grade yet.
enum EKaraokeScore : s32
{
    EKaraokeScore_Bad = 0,
    EKaraokeScore_Ok = 1,
    EKaraokeScore_Good = 2,
    EKaraokeScore_Perfect = 3,
};

// Judges singing against a song's reference notes. Each frame its owner hands
// it the new microphone samples and the song time of the last one; the
// evaluator cuts them into windows, measures each window's loudness and
// pitch into a data point, smooths the pitch, matches the point with the note
// whose tolerance window holds it, scores it and counts the score as a vote
// (X, OK, Good, Perfect). Grade, mojo and a running score follow from the
// votes; the newest point gives a volume for the display.
//
// Every buffer is allocated once; per frame only new windows are analysed
// and only new points scored. Main thread only (the pitch detector's work
// arrays are shared).
class KaraokeEvaluator
{
public:
    static constexpr s32 MaxDataPoints = 4000;
    static constexpr s32 MaxAccumulatedSamples = 10000;

    KaraokeEvaluator();
    ~KaraokeEvaluator();
    KaraokeEvaluator(const KaraokeEvaluator&) = delete;
    KaraokeEvaluator& operator=(const KaraokeEvaluator&) = delete;

    // The song's notes (not owned; they must outlive their use here). The
    // count is always the vector's own size: `count` is accepted for the
    // callers that pass it and not trusted. Restarts the note search.
    void SetReferenceAnnotations(const QAN::vector<SignalAnnotation>* notes, s32 count);
    void ResetReferenceAnnotations();
    // Takes the settings and a fresh pitch smoother. Settings the analysis
    // cannot run on are refused with an error and the current ones kept.
    void SetAnalyzerParameteres(const LiveSignalAnalyzerParameters& parameters);
    const LiveSignalAnalyzerParameters& GetAnalyzerParameters() const { return m_analyzerParameters; }
    void SetScoreThresholds(f32 ok, f32 good, f32 perfect);

    // Takes the samples whose last one sounds at song time endTime, analyses
    // the complete windows and scores the points whose pitch is final.
    void Update(const SamplesSet& samples, f32 endTime);
    // Clears score, votes, samples and points. A soft reset (between sung
    // sentences) keeps the pitch smoother, the note cursor and the time
    // offset; a hard one starts afresh.
    void ResetScore(s32 soft);

    // EKaraokeScore from the votes; -1 below four votes.
    s32 GetCurrentGrade() const;
    // 100, 75, 50 or 0 by the grade's tests.
    f32 GetCurrentMojo() const;
    // Display volume of the newest point; 0 without points.
    f32 GetVolume() const;

    // Index of the note whose tolerance window holds the point's start time,
    // searched from the last note used; -1 when none.
    s32 FindAnnotationCorrespondingToDataPoint(const LiveSignalDataPoint& point);
    f32 ScorePitchAgainstAnnotation(f32 time, f32 pitch, const SignalAnnotation& note, s32 checkStart,
                                    s32 checkEnd) const;
    f32 ScorePowerAgainstAnnotation(f32 time, f32 rms, const SignalAnnotation& note) const;
    f32 ScoreDataPointAgainsAnnotation(const LiveSignalDataPoint& point, const SignalAnnotation& note,
                                       s32 checkStart, s32 checkEnd) const;

    // Read access for the owner's display and for tests.
    s32 getDataPointsCount() const { return m_dataPointsCount; }
    const LiveSignalDataPoint& getDataPoint(s32 i) const { return m_dataPoints[i]; }
    s32 getAccumulatedSamplesCount() const { return m_accumulatedSamplesCount; }
    const f32* getAccumulatedSamples() const { return m_accumulatedSamplesBuffer; }
    s32 getAnalyzeWindowPosition() const { return m_analyzeWindowPosition; }
    f32 getAccumulatedSamplesEndTime() const { return m_accumulatedSamplesEndTime; }
    s32 getLastScoredDataPointIndex() const { return m_lastScoredDataPointIndex; }
    s32 getLastUsedAnnotation() const { return m_lastUsedAnnotation; }
    f32 getScore() const { return m_score; }
    s32 getVotesForX() const { return m_accumulatedVotesForX; }
    s32 getVotesForOK() const { return m_accumulatedVotesForOK; }
    s32 getVotesForGood() const { return m_accumulatedVotesForGood; }
    s32 getVotesForPerfect() const { return m_accumulatedVotesForPerfect; }
    const SmoothSignalSynthesizer* getSmoothSignalSynthesizer() const { return m_smoothSignalSynthesizer; }
    void setReferenceTimeOffset(f32 offset) { m_referenceTimeOffset = offset; }
    // Sets the vote counts directly (the grade tables of tests and tools).
    void setVotes(s32 x, s32 ok, s32 good, s32 perfect);

private:
    void AccumulateSamples(const SamplesSet& samples, f32 endTime);
    void AnalyzeAccumulatedSamples();
    void UpdateScore();
    s32 annotationCount() const;
    const SignalAnnotation& annotation(s32 i) const;
    // Which of the grade's tests the votes pass: 3, 2, 1, 0, or -1 below
    // four votes.
    s32 gradeFromVotes() const;
    f32 foldIntoPitchBounds(f32 pitch) const;

    const QAN::vector<SignalAnnotation>* m_referenceAnnotations = nullptr;
    s32 m_referenceAnnotationsCount = 0;
    LiveSignalAnalyzerParameters m_analyzerParameters;
    LiveSignalDataPoint* m_dataPoints = nullptr;
    s32 m_dataPointsCount = 0;
    SmoothSignalSynthesizer* m_smoothSignalSynthesizer = nullptr;
    f32 m_referenceTimeOffset = 0.0f;
    f32 m_score = 0.0f;
    f32 m_accumulatedScore = 0.0f;
    f32 m_scoredDataPoints = 0.0f;
    f32 m_thresholdOK = 0.2f;
    f32 m_thresholdGood = 0.7f;
    f32 m_thresholdPerfect = 0.9f;
    s32 m_accumulatedVotesForX = 0;
    s32 m_accumulatedVotesForOK = 0;
    s32 m_accumulatedVotesForGood = 0;
    s32 m_accumulatedVotesForPerfect = 0;
    f32* m_accumulatedSamplesBuffer = nullptr;
    s32 m_accumulatedSamplesCount = 0;
    f32 m_accumulatedSamplesEndTime = 0.0f;
    f32 m_accumulatedSamplesSamplingRate = 0.0f;
    s32 m_analyzeWindowPosition = 0;
    s32 m_lastScoredDataPointIndex = -1;
    s32 m_lastUsedAnnotation = 0;
    s32 m_softReset = 0;
    f32* m_windowSamples = nullptr;
    u32 m_windowSamplesSize = 0;
    f32* m_pitchHistory = nullptr;
    u32 m_pitchHistorySize = 0;
};

} // namespace KaraokeScoring
