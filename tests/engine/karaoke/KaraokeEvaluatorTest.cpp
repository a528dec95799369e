/*
 * Drives the karaoke evaluator with generated sound and checks each stage of its scoring. Update()
 * collects samples, cuts them into overlapping or adjoining windows and makes one data point per
 * window with loudness and pitch; points are then matched to a note, scored and counted as votes
 * that give grade and mojo. Some tests run this whole path block by block, others call one stage
 * directly with hand-made points or votes. Settings and notes are given before the first samples,
 * since scoring depends on both. Further tests cover resets, refused settings and buffer limits.
 */
#include "KaraokeTestSupport.h"

#include "core/Log.h"
#include "core/container/vector.h"
#include "engine/karaoke/KaraokeEvaluator.h"
#include "engine/karaoke/SignalAnalysis.h"
#include "engine/karaoke/SignalAnnotation.h"
#include "engine/karaoke/SmoothSignalSynthesizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace KaraokeScoring;
using KaraokeTest::Rate;

// The note's own times lie inside a wider tolerance window, within which points may still be
// matched to it. The optional arguments are the accepted pitch range in Hz and the distance in
// semitones at which the pitch score reaches 0.
SignalAnnotation makeNote(f32 pitch, f32 start, f32 end, f32 tolStart, f32 tolEnd, f32 low = 50.0f,
                          f32 high = 2000.0f, f32 semitones = 2.0f)
{
    SignalAnnotation n;
    n.m_pitch = pitch;
    n.m_startTime = start;
    n.m_endTime = end;
    n.m_tolerance.m_startTime = tolStart;
    n.m_tolerance.m_endTime = tolEnd;
    n.m_tolerance.m_pitchLow = low;
    n.m_tolerance.m_pitchHigh = high;
    n.m_tolerance.m_semitoneTolerance = semitones;
    return n;
}

// Feeds `samples` in frame-sized blocks; the song time of a sample is its
// index over the whole stream (from `first`) divided by the rate.
void feed(KaraokeEvaluator& e, std::vector<f32> samples, s64& first, s32 block = 267)
{
    // The default block of 267 is no multiple of the 256-sample window, so windows straddle the
    // block borders. The last block is simply shorter: 9600 samples make 35 full blocks and one of
    // 255.
    for (size_t at = 0; at < samples.size(); at += static_cast<size_t>(block))
    {
        const s32 n = static_cast<s32>(std::min(samples.size() - at, static_cast<size_t>(block)));
        SamplesSet set;
        set.m_samples = samples.data() + at;
        set.m_numberOfSamples = n;
        set.m_samplingRate = Rate;
        // Advanced before the call because Update() expects the time of the block's end. The
        // caller keeps the counter, so consecutive feeds form one continuous stream.
        first += n;
        e.Update(set, static_cast<f32>(first) / Rate);
    }
}

// Grades run from 3 (mojo 100) down to 0 (mojo 0), and -1 means too few votes. They are tried from
// the best down: 1, 1, 1, 1 has enough votes, fails the ratios for Perfect and Good with 1.0, and
// lands on OK, for which a tie with X is enough.
TEST(KaraokeEvaluator, GradeAndMojoFromVotes)
{
    struct Case
    {
        s32 p, g, o, x;
        s32 grade;
        f32 mojo;
    };
    const Case cases[] = {
        {1, 1, 1, 0, -1, 0.0f},  // three votes
        {0, 0, 0, 3, -1, 0.0f},  // three votes
        {4, 0, 0, 0, 3, 100.0f}, // four Perfect
        {4, 0, 0, 3, 3, 100.0f}, // P / X = 1.33 > 1.3
        {4, 0, 0, 4, 0, 0.0f},   // ratio 1.0 fails, G and O below P
        {0, 5, 0, 4, 2, 75.0f},  // G / X = 1.25 > 1.2
        {0, 4, 0, 4, 0, 0.0f},   // G / X = 1.0
        {0, 0, 4, 4, 1, 50.0f},  // OK ties X
        {1, 1, 1, 1, 1, 50.0f},  // all tied: only the OK test passes
        {0, 0, 0, 4, 0, 0.0f},
    };
    KaraokeEvaluator e;
    for (const Case& c : cases)
    {
        // setVotes takes the counts from worst to best, the reverse of the order in the table.
        e.setVotes(c.x, c.o, c.g, c.p);
        EXPECT_EQ(e.GetCurrentGrade(), c.grade) << c.p << c.g << c.o << c.x;
        EXPECT_EQ(e.GetCurrentMojo(), c.mojo) << c.p << c.g << c.o << c.x;
    }
}

TEST(KaraokeEvaluator, AccumulatorKeepsTheNewestTenThousandSamples)
{
    // Samples numbered by their index in the stream; windows of 256, hop 256.
    struct Case
    {
        std::vector<s32> blocks;
        f32 oldest;
        s32 count, position, points;
    };
    // In the third case 1000 samples give windows at 0, 256 and 512 and leave the position at 768.
    // The next 9500 make 10500, so 500 are dropped and the position moves to 268. From there 38
    // windows fit below 10000, ending at 268 + 38 * 256 = 9996 with 3 + 38 = 41 points. In the
    // fourth case 768 - 800 would be negative, so it starts at 0 and adds 39 windows.
    const Case cases[] = {
        {{1000}, 0.0f, 1000, 768, 3},
        {{1000, 0}, 0.0f, 1000, 768, 3},            // an empty block changes nothing
        {{1000, 9500}, 500.0f, 10000, 9996, 41},    // 500 dropped, window moved with them
        {{1000, 9800}, 800.0f, 10000, 9984, 42},    // window position held at 0
        {{12000}, 2000.0f, 10000, 9984, 39},        // only the last 10000, from position 0
    };
    for (const Case& c : cases)
    {
        KaraokeEvaluator e;
        s32 next = 0;
        f32 endTime = 0.0f;
        for (s32 n : c.blocks)
        {
            // At least one element, so that an empty block still passes a usable pointer together
            // with its count of 0.
            std::vector<f32> block(static_cast<size_t>(std::max(n, 1)));
            for (s32 i = 0; i < n; ++i)
                block[static_cast<size_t>(i)] = static_cast<f32>(next + i);
            next += n;
            SamplesSet set{block.data(), n, Rate};
            // The time of 99 given with an empty block must not show up as the end time checked
            // below.
            e.Update(set, n > 0 ? static_cast<f32>(next) / Rate : 99.0f);
            if (n > 0)
                endTime = static_cast<f32>(next) / Rate;
        }
        const std::string what = "blocks " + std::to_string(c.blocks.size()) + ", first " +
                                 std::to_string(c.blocks[0]);
        EXPECT_EQ(e.getAccumulatedSamples()[0], c.oldest) << what;
        // The first and last kept samples carry their stream index as value, so together with the
        // count they show that the oldest samples were dropped and the newest kept.
        EXPECT_EQ(e.getAccumulatedSamples()[c.count - 1], static_cast<f32>(next - 1)) << what;
        EXPECT_EQ(e.getAccumulatedSamplesCount(), c.count) << what;
        EXPECT_EQ(e.getAnalyzeWindowPosition(), c.position) << what;
        EXPECT_EQ(e.getDataPointsCount(), c.points) << what;
        EXPECT_EQ(e.getAccumulatedSamplesEndTime(), endTime) << what;
    }

    // The start time of a window is the end time less the samples from the
    // window's start to the end of the buffer.
    KaraokeEvaluator e;
    // 12000 samples at once leave the last 10000 in the buffer. Window 0 thus starts 10000 samples
    // before the end time of 10 s and window 1 starts 256 later, 9744 before it; the reference
    // offset of 2 s is added to both.
    std::vector<f32> block(12000, 0.0f);
    SamplesSet set{block.data(), 12000, Rate};
    e.setReferenceTimeOffset(2.0f);
    e.Update(set, 10.0f);
    EXPECT_FLOAT_EQ(e.getDataPoint(0).m_startTime, 2.0f + 10.0f - 10000.0f / Rate);
    EXPECT_FLOAT_EQ(e.getDataPoint(1).m_startTime, 2.0f + 10.0f - 9744.0f / Rate);
}

TEST(KaraokeEvaluator, LoudnessRisesAndFallsByItsWeightsAndGatesThePitch)
{
    KaraokeEvaluator e;
    std::vector<f32> samples = KaraokeTest::sine(400.0, 256, 1000.0);
    std::vector<f32> silence(256, 0.0f);
    std::vector<f32> loud = KaraokeTest::sine(400.0, 256, 3000.0);
    // Takes its block by value because the Hann window is applied in place. The evaluator measures
    // loudness after windowing, so the expected value has to be computed the same way.
    auto windowRms = [](std::vector<f32> w) {
        SignalAnalysis::HannWindowApply(w.data(), 256);
        return SignalAnalysis::RMS(w.data(), 256);
    };
    // Each block is exactly one window long and yields one data point. The order loud, silent,
    // louder exercises first the falling and then the rising weight.
    for (const std::vector<f32>* block : {&samples, &silence, &loud})
    {
        SamplesSet set{const_cast<f32*>(block->data()), 256, Rate};
        e.Update(set, 1.0f);
    }
    ASSERT_EQ(e.getDataPointsCount(), 3);
    const f32 r0 = windowRms(samples);
    // The first point has no predecessor to blend with and takes the measured value as it is.
    EXPECT_FLOAT_EQ(e.getDataPoint(0).m_rms, r0);
    // Falling: weight 0.9 for the new value.
    EXPECT_FLOAT_EQ(e.getDataPoint(1).m_rms, 0.1f * r0);
    // Rising: weight 0.7.
    EXPECT_FLOAT_EQ(e.getDataPoint(2).m_rms, 0.3f * (0.1f * r0) + 0.7f * windowRms(loud));
    // Pitch only above the RMS threshold of 100.
    EXPECT_NEAR(KaraokeTest::semitonesBetween(e.getDataPoint(0).m_rawPitch, 400.0), 0.0, 0.2);
    // Confirms that the decayed loudness, a tenth of the first value, really lies under the gate;
    // otherwise the zero pitch checked next would have another cause.
    EXPECT_LT(e.getDataPoint(1).m_rms, 100.0f);
    EXPECT_EQ(e.getDataPoint(1).m_rawPitch, 0.0f);
    EXPECT_GT(e.getDataPoint(2).m_rawPitch, 0.0f);
    EXPECT_GT(e.GetVolume(), 0.1f);
}

// The smoothed pitch is centred on a window, so a point can be scored only when enough later
// points exist. The note spans -100 to 100 s so that every point lies inside it and only this
// delay decides what is scored.
TEST(KaraokeEvaluator, ScoringWaitsForTheSmoothedPitch)
{
    QAN::vector<SignalAnnotation> notes;
    notes.push_back(makeNote(440.0f, -100.0f, 100.0f, -100.0f, 100.0f));
    std::vector<f32> window(256, 0.0f);
    SamplesSet set{window.data(), 256, Rate};

    KaraokeEvaluator e;
    e.SetAnalyzerParameteres(LiveSignalAnalyzerParameters());
    e.SetReferenceAnnotations(&notes, 1);
    for (s32 count = 1; count <= 12; ++count)
    {
        e.Update(set, static_cast<f32>(count) * 256.0f / Rate);
        ASSERT_EQ(e.getDataPointsCount(), count);
        // Nothing before the count exceeds W = 7; then the eighth from the end.
        EXPECT_EQ(e.getLastScoredDataPointIndex(), count <= 7 ? -1 : count - 8) << count;
    }
    // After a soft reset the smoother is warm and writes the newest point:
    // every point is scored at once.
    e.ResetScore(1);
    e.Update(set, 1.0f);
    EXPECT_EQ(e.getLastScoredDataPointIndex(), 0);

    // Without a smoother (no settings given) every point is scored at once.
    KaraokeEvaluator plain;
    plain.SetReferenceAnnotations(&notes, 1);
    plain.Update(set, 1.0f);
    EXPECT_EQ(plain.getLastScoredDataPointIndex(), 0);
}

TEST(KaraokeEvaluator, NoteSearchFollowsTheCursor)
{
    QAN::vector<SignalAnnotation> notes;
    notes.push_back(makeNote(440.0f, 0.2f, 0.8f, 0.0f, 1.0f));
    notes.push_back(makeNote(440.0f, 2.2f, 2.8f, 2.0f, 3.0f));
    notes.push_back(makeNote(440.0f, 4.2f, 4.8f, 4.0f, 5.0f));
    KaraokeEvaluator e;
    e.SetReferenceAnnotations(&notes, 3);
    // A point matches by the tolerance window, not by the note's own times: 1.0 and 2.9 lie after
    // the end of their notes but still match. The ends are inclusive.
    struct Step
    {
        f32 t;
        s32 note, cursor;
    };
    // The cursor moves only on a hit. 1.5 falls into the gap between two windows and leaves it at
    // 1; 0.2 then searches backwards to note 0. Times after the last note or before the first one
    // leave it at 2, and 2.9 still finds note 1 from there.
    const Step steps[] = {
        {0.5f, 0, 0}, {1.0f, 0, 0},  {2.5f, 1, 1},  {1.5f, -1, 1}, {0.2f, 0, 0},
        {4.5f, 2, 2}, {10.0f, -1, 2}, {-1.0f, -1, 2}, {2.9f, 1, 1},
    };
    for (const Step& s : steps)
    {
        LiveSignalDataPoint p;
        p.m_startTime = s.t;
        EXPECT_EQ(e.FindAnnotationCorrespondingToDataPoint(p), s.note) << s.t;
        EXPECT_EQ(e.getLastUsedAnnotation(), s.cursor) << s.t;
    }
    KaraokeEvaluator none;
    LiveSignalDataPoint p;
    EXPECT_EQ(none.FindAnnotationCorrespondingToDataPoint(p), -1);
}

TEST(KaraokeEvaluator, PitchLoudnessAndPointScores)
{
    KaraokeEvaluator e;
    // Tolerance window 1 to 3 s, note 1.5 to 2.5 s, pitches 200 to 1000 Hz,
    // score 0 at two semitones.
    const SignalAnnotation note = makeNote(440.0f, 1.5f, 2.5f, 1.0f, 3.0f, 200.0f, 1000.0f, 2.0f);
    struct PitchCase
    {
        f32 t, pitch;
        s32 checkStart, checkEnd;
        f32 score;
    };
    // 466.16 Hz is one semitone above 440 and scores 1 - 1/2 = 0.5; 554.37 Hz is four above and
    // scores -1. Times outside the window and pitches outside the band give 0. With a check flag
    // set, points within 0.35 s of that end of the tolerance window are not judged and give -1:
    // 1.2 is 0.2 s after the start, while 1.4 is 0.4 s after it and scores.
    const PitchCase pitchCases[] = {
        {2.0f, 440.0f, 0, 0, 1.0f},     {2.0f, 466.16f, 0, 0, 0.5f},  {2.0f, 554.37f, 0, 0, -1.0f},
        {0.9f, 440.0f, 0, 0, 0.0f},     {3.1f, 440.0f, 0, 0, 0.0f},   {2.0f, 150.0f, 0, 0, 0.0f},
        {2.0f, 1100.0f, 0, 0, 0.0f},    {1.2f, 440.0f, 1, 0, -1.0f},  {1.4f, 440.0f, 1, 0, 1.0f},
        {2.8f, 440.0f, 0, 1, -1.0f},    {2.6f, 440.0f, 0, 1, 1.0f},   {1.2f, 440.0f, 0, 1, 1.0f},
    };
    for (const PitchCase& c : pitchCases)
        EXPECT_NEAR(e.ScorePitchAgainstAnnotation(c.t, c.pitch, note, c.checkStart, c.checkEnd), c.score, 1e-3f)
            << c.t << " s, " << c.pitch << " Hz";

    struct PowerCase
    {
        f32 t, rms, score;
    };
    // Lead-in m = 0.5 s: half way through it the credit is cos-tapered to 0.5.
    const PowerCase powerCases[] = {{2.0f, 150.0f, 1.0f}, {2.0f, 50.0f, 0.0f}, {0.5f, 150.0f, 0.0f},
                                    {1.25f, 150.0f, 0.5f}, {2.75f, 150.0f, 0.5f}, {1.5f, 150.0f, 1.0f},
                                    {1.0f, 150.0f, 0.0f}};
    for (const PowerCase& c : powerCases)
        EXPECT_NEAR(e.ScorePowerAgainstAnnotation(c.t, c.rms, note), c.score, 1e-3f) << c.t << " s, rms " << c.rms;

    // Ten candidates: a point one or two octaves off (either pitch) is in tune.
    struct PointCase
    {
        f32 pitch, rawPitch, score;
    };
    // The candidates are both pitches, each shifted by -2 to 2 octaves, and the best one counts.
    // 1760 Hz lies outside the note's band but reaches 440 when moved down two octaves. Without
    // any pitch the score is 0.
    const PointCase pointCases[] = {{880.0f, 0.0f, 1.0f}, {0.0f, 220.0f, 1.0f}, {1760.0f, 0.0f, 1.0f},
                                    {110.0f, 0.0f, 1.0f}, {466.16f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f}};
    for (const PointCase& c : pointCases)
    {
        LiveSignalDataPoint p;
        p.m_startTime = 2.0f;
        p.m_pitch = c.pitch;
        p.m_rawPitch = c.rawPitch;
        // Too quiet to earn loudness credit, which shows that the loudness has no part in the
        // score while pitch scoring is on.
        p.m_rms = 50.0f;
        EXPECT_NEAR(e.ScoreDataPointAgainsAnnotation(p, note, 0, 0), c.score, 1e-3f) << c.pitch << "/" << c.rawPitch;
    }
    // Loudness mode scores the RMS only.
    LiveSignalAnalyzerParameters loudness;
    loudness.m_noPitchScoring = 1;
    e.SetAnalyzerParameteres(loudness);
    LiveSignalDataPoint p;
    p.m_startTime = 2.0f;
    // A perfect pitch, so the score of 0 at rms 50 can come only from the loudness.
    p.m_pitch = 440.0f;
    p.m_rms = 50.0f;
    EXPECT_EQ(e.ScoreDataPointAgainsAnnotation(p, note, 0, 0), 0.0f);
    p.m_rms = 500.0f;
    EXPECT_EQ(e.ScoreDataPointAgainsAnnotation(p, note, 0, 0), 1.0f);
}

TEST(KaraokeEvaluator, SoxToneScoredAgainstNotes)
{
    // The tone comes from an external program; when it gives no samples the test is skipped with
    // the reason instead of failing.
    std::string error;
    const std::vector<f32> tone = KaraokeTest::soxSine(440.0, 0.6, error);
    if (tone.empty())
        GTEST_SKIP() << error;
    // Sung: 440 Hz from 0 to 0.6 s, silence to 1.2 s, 440 Hz to 2.2 s.
    // Note A is an octave below what is sung (forgiven), note B follows it
    // after a rest of 0.6 s, so B's first 0.35 s and A's last 0.35 s are not
    // judged.
    QAN::vector<SignalAnnotation> notes;
    notes.push_back(makeNote(220.0f, 0.0f, 0.6f, 0.0f, 0.6f));
    notes.push_back(makeNote(440.0f, 1.2f, 2.0f, 1.2f, 2.0f));
    KaraokeEvaluator e;
    e.SetAnalyzerParameteres(LiveSignalAnalyzerParameters());
    e.SetReferenceAnnotations(&notes, 2);
    s64 fed = 0;
    // One counter runs through all four calls, which places the silence and the later tones right
    // behind each other in song time.
    feed(e, tone, fed);
    feed(e, std::vector<f32>(9600, 0.0f), fed);
    feed(e, tone, fed);
    feed(e, tone, fed);

    s32 perfect = 0;
    // Stops at the last scored point, because the newest points still wait for their smoothed
    // pitch and have no result to compare.
    for (s32 i = 0; i <= e.getLastScoredDataPointIndex(); ++i)
    {
        const LiveSignalDataPoint& p = e.getDataPoint(i);
        const f32 t = p.m_startTime;
        if (t > 0.6f && t < 1.2f)
        {
            EXPECT_EQ(p.m_score, -1.0f) << "no note at " << t;
            // Narrower than the rest itself: smoothing carries some loudness past the end of the
            // tone, and a window that starts just before 1.2 s already reaches into the next one.
            if (t > 0.7f && t < 1.18f)
            {
                EXPECT_EQ(p.m_rawPitch, 0.0f) << "silence at " << t;
            }
        }
        else if ((t > 0.25f && t <= 0.6f) || (t >= 1.2f && t < 1.55f) || t > 2.0f)
        {
            EXPECT_EQ(p.m_score, -1.0f) << "not judged at " << t;
        }
        else
        {
            EXPECT_GE(p.m_score, 0.9f) << "in tune at " << t;
            ++perfect;
        }
    }
    EXPECT_GT(perfect, 20);
    // Each judged point gives one vote and a point scored -1 gives none, so the votes must equal
    // the number counted in the loop.
    EXPECT_EQ(e.getVotesForPerfect(), perfect);
    EXPECT_EQ(e.getVotesForX() + e.getVotesForOK() + e.getVotesForGood(), 0);
    EXPECT_EQ(e.GetCurrentGrade(), EKaraokeScore_Perfect);
    EXPECT_EQ(e.GetCurrentMojo(), 100.0f);
    EXPECT_GT(e.getScore(), 0.9f);
}

TEST(KaraokeEvaluator, NothingVotesWithoutNotesOrVoice)
{
    std::string error;
    const std::vector<f32> tone = KaraokeTest::soxSine(330.0, 1.0, error);
    if (tone.empty())
        GTEST_SKIP() << error;
    // Singing without notes: every point -1, no votes.
    KaraokeEvaluator e;
    e.SetAnalyzerParameteres(LiveSignalAnalyzerParameters());
    s64 fed = 0;
    feed(e, tone, fed);
    // Makes sure that the following loop has points to look at; an empty range would pass without
    // testing anything.
    ASSERT_GT(e.getLastScoredDataPointIndex(), 40);
    for (s32 i = 0; i <= e.getLastScoredDataPointIndex(); ++i)
        EXPECT_EQ(e.getDataPoint(i).m_score, -1.0f);
    EXPECT_EQ(e.GetCurrentGrade(), -1);
    EXPECT_EQ(e.GetCurrentMojo(), 0.0f);
    EXPECT_EQ(e.getScore(), -1.0f);

    // Silence inside a note whose band reaches down to 0 Hz: no pitch on any
    // point, and nothing votes.
    QAN::vector<SignalAnnotation> notes;
    // With a lower limit of 0 Hz a missing pitch, stored as 0, would lie inside the accepted band.
    // Silence must therefore be kept from voting by something other than the band.
    notes.push_back(makeNote(440.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 2000.0f));
    KaraokeEvaluator quiet;
    quiet.SetAnalyzerParameteres(LiveSignalAnalyzerParameters());
    quiet.SetReferenceAnnotations(&notes, 1);
    fed = 0;
    feed(quiet, std::vector<f32>(16000, 0.0f), fed);
    for (s32 i = 0; i < quiet.getDataPointsCount(); ++i)
    {
        EXPECT_EQ(quiet.getDataPoint(i).m_rawPitch, 0.0f);
        EXPECT_EQ(quiet.getDataPoint(i).m_pitch, 0.0f);
    }
    EXPECT_EQ(quiet.getVotesForX() + quiet.getVotesForOK() + quiet.getVotesForGood() + quiet.getVotesForPerfect(), 0);
    // Silence that has been analysed reports a floor of 0.1, while an evaluator that has received
    // no samples reports 0.
    EXPECT_NEAR(quiet.GetVolume(), 0.1f, 1e-6f);
    KaraokeEvaluator empty;
    EXPECT_EQ(empty.GetVolume(), 0.0f);
}

TEST(KaraokeEvaluator, PointArrayRestartsAfterFourThousand)
{
    // With window and hop of 4, each block of 4000 samples gives 1000 points, so four blocks fill
    // the array exactly without reaching the restart. Scoring runs seven points behind the newest,
    // hence 3992.
    LiveSignalAnalyzerParameters p;
    p.m_windowSize = 4;
    p.m_windowHop = 4;
    KaraokeEvaluator e;
    e.SetAnalyzerParameteres(p);
    std::vector<f32> block(4000, 0.0f);
    SamplesSet set{block.data(), 4000, Rate};
    for (s32 i = 0; i < 4; ++i)
        e.Update(set, 1.0f);
    EXPECT_EQ(e.getDataPointsCount(), 4000);
    EXPECT_EQ(e.getLastScoredDataPointIndex(), 3992);
    SamplesSet four{block.data(), 4, Rate};
    // The next point does not fit any more: the array starts again with it at index 0, and the
    // scored index returns to -1.
    e.Update(four, 1.0f);
    EXPECT_EQ(e.getDataPointsCount(), 1);
    EXPECT_EQ(e.getLastScoredDataPointIndex(), -1);
}

TEST(KaraokeEvaluator, SoftResetKeepsSmootherAndCursor)
{
    // The offset of 0.5 s moves the three seconds of sound to 0.5 to 3.5 s. The singing thus
    // reaches the second note, and the cursor stands at 1 before the reset.
    QAN::vector<SignalAnnotation> notes;
    notes.push_back(makeNote(440.0f, 0.0f, 1.0f, 0.0f, 1.0f));
    notes.push_back(makeNote(440.0f, 2.0f, 30.0f, 2.0f, 30.0f));
    const std::vector<f32> tone = KaraokeTest::sine(440.0, 16000 * 3);
    for (s32 soft : {1, 0})
    {
        KaraokeEvaluator e;
        e.SetAnalyzerParameteres(LiveSignalAnalyzerParameters());
        e.SetReferenceAnnotations(&notes, 2);
        e.setReferenceTimeOffset(0.5f);
        s64 fed = 0;
        feed(e, tone, fed);
        // This pointer is used again after the reset, so the test relies on ResetScore clearing
        // the synthesizer in place and not replacing it.
        const SmoothSignalSynthesizer* s = e.getSmoothSignalSynthesizer();
        ASSERT_NE(s, nullptr);
        const s32 inputs = s->m_inputsProcessed;
        ASSERT_GT(inputs, 100);
        EXPECT_EQ(e.getLastUsedAnnotation(), 1);
        EXPECT_GT(e.getVotesForPerfect(), 0);

        // Points, samples, votes and score are cleared in both modes. A hard reset (0) also clears
        // the smoother's input count, the note cursor and the time offset.
        e.ResetScore(soft);
        EXPECT_EQ(e.getDataPointsCount(), 0);
        EXPECT_EQ(e.getAccumulatedSamplesCount(), 0);
        EXPECT_EQ(e.getVotesForPerfect(), 0);
        EXPECT_EQ(e.getScore(), 0.0f);
        EXPECT_EQ(e.getLastScoredDataPointIndex(), -1);
        EXPECT_EQ(s->m_inputsProcessed, soft ? inputs : 0) << soft;
        EXPECT_EQ(e.getLastUsedAnnotation(), soft ? 1 : 0) << soft;
        // The time offset shows in the next point's start time.
        std::vector<f32> window(256, 0.0f);
        SamplesSet set{window.data(), 256, Rate};
        e.Update(set, 5.0f);
        // The buffer holds just this one window, so the point starts 256 samples before the end
        // time of 5 s, plus the offset if it was kept.
        EXPECT_FLOAT_EQ(e.getDataPoint(0).m_startTime, (soft ? 0.5f : 0.0f) + 5.0f - 256.0f / Rate) << soft;
    }
}

TEST(KaraokeEvaluator, BadSettingsAreRefusedAndTheOldOnesKept)
{
    struct Case
    {
        const char* what;
        void (*change)(LiveSignalAnalyzerParameters&);
    };
    // Each case spoils one field of otherwise good settings, so that field alone must cause the
    // refusal. 384 is a multiple of 4 but no power of two, and 4096 is a power of two above the
    // largest accepted window, 2048.
    const Case cases[] = {
        {"window 0", [](LiveSignalAnalyzerParameters& p) { p.m_windowSize = 0; }},
        {"window 3", [](LiveSignalAnalyzerParameters& p) { p.m_windowSize = 3; }},
        {"window 384", [](LiveSignalAnalyzerParameters& p) { p.m_windowSize = 384; }},
        {"window 4096", [](LiveSignalAnalyzerParameters& p) { p.m_windowSize = 4096; }},
        {"hop 0", [](LiveSignalAnalyzerParameters& p) { p.m_windowHop = 0; }},
        {"hop beyond the buffer", [](LiveSignalAnalyzerParameters& p) { p.m_windowHop = 0x7FFFFFFF; }},
        {"smoothing window 0", [](LiveSignalAnalyzerParameters& p) { p.m_slidingMeanWindowSize = 0; }},
        {"smoothing window -1", [](LiveSignalAnalyzerParameters& p) { p.m_slidingMeanWindowSize = -1; }},
        {"span 0", [](LiveSignalAnalyzerParameters& p) { p.m_historySpan = 0; }},
        {"span beyond the points", [](LiveSignalAnalyzerParameters& p) { p.m_historySpan = 1 << 30; }},
        {"upper bound 0", [](LiveSignalAnalyzerParameters& p) { p.m_pitchUpperBound = 0.0f; }},
        {"lower bound NaN", [](LiveSignalAnalyzerParameters& p) { p.m_pitchLowerBound = NAN; }},
    };
    const std::vector<f32> tone = KaraokeTest::sine(440.0, 4000);
    // Window and hop differ from the 256 used by default, so a fallback to the defaults could not
    // pass for keeping the old settings.
    LiveSignalAnalyzerParameters good;
    good.m_windowSize = 512;
    good.m_windowHop = 100;
    for (const Case& c : cases)
    {
        KaraokeEvaluator e;
        e.SetAnalyzerParameteres(good);
        LiveSignalAnalyzerParameters bad = good;
        c.change(bad);
        // Created after the good settings were applied, so the count of one message belongs to the
        // refused call.
        QAN::LogSilencer quiet;
        e.SetAnalyzerParameteres(bad);
        EXPECT_EQ(quiet.count(), 1u) << c.what;
        EXPECT_EQ(e.GetAnalyzerParameters().m_windowSize, 512) << c.what;
        EXPECT_EQ(e.GetAnalyzerParameters().m_windowHop, 100) << c.what;
        EXPECT_EQ(e.GetAnalyzerParameters().m_slidingMeanWindowSize, 7) << c.what;
        s64 fed = 0;
        feed(e, tone, fed);
        // The analysis itself must still use the old values, not just report them: (4000 - 512) /
        // 100 + 1 = 35 points.
        EXPECT_EQ(e.getDataPointsCount(), (4000 - 512) / 100 + 1) << c.what;
    }

    // The smallest settings that are accepted run without reading outside
    // any buffer: window 4, span 1 (no earlier pitch), smoothing window 1;
    // and the largest window, 2048.
    LiveSignalAnalyzerParameters small;
    // These values give (4000 - 4) / 1 + 1 = 3997 points, just under the 4000 at which the array
    // starts again.
    small.m_windowSize = 4;
    small.m_windowHop = 1;
    small.m_historySpan = 1;
    small.m_slidingMeanWindowSize = 1;
    LiveSignalAnalyzerParameters large;
    large.m_windowSize = 2048;
    large.m_historySpan = 2;
    for (const LiveSignalAnalyzerParameters& p : {small, large})
    {
        KaraokeEvaluator e;
        QAN::LogSilencer quiet;
        e.SetAnalyzerParameteres(p);
        EXPECT_EQ(quiet.count(), 0u);
        EXPECT_EQ(e.GetAnalyzerParameters().m_windowSize, p.m_windowSize);
        s64 fed = 0;
        feed(e, tone, fed);
        EXPECT_GT(e.getDataPointsCount(), 0);
    }
}

TEST(KaraokeEvaluator, NoteCountComesFromTheVector)
{
    // Two notes announced as 99: the search must stay inside the two.
    QAN::vector<SignalAnnotation> notes;
    notes.push_back(makeNote(440.0f, 0.0f, 0.1f, 0.0f, 0.1f));
    notes.push_back(makeNote(440.0f, 0.2f, 0.3f, 0.2f, 0.3f));
    KaraokeEvaluator e;
    QAN::LogSilencer quiet;
    e.SetReferenceAnnotations(&notes, 99);
    EXPECT_EQ(quiet.count(), 1u);
    // 5 s lies after both notes, so the search runs to the end of the list; trusting the announced
    // 99 would take it past the second element.
    LiveSignalDataPoint p;
    p.m_startTime = 5.0f;
    EXPECT_EQ(e.FindAnnotationCorrespondingToDataPoint(p), -1);
    p.m_startTime = 0.25f;
    EXPECT_EQ(e.FindAnnotationCorrespondingToDataPoint(p), 1);
    // A shorter list put in place of the old one behind the evaluator's back.
    notes.resize(1);
    p.m_startTime = 0.05f;
    EXPECT_EQ(e.FindAnnotationCorrespondingToDataPoint(p), 0);
}

} // namespace
