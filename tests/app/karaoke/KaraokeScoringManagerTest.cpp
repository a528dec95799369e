// The karaoke scorer driven by the game manager on a gameplay score, with a
// microphone whose samples the test gives and region events sent by hand;
// sentence grades come from votes set on the evaluator just before the
// region ends.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "engine/AdaptersInterfaces/MicAdapter.h"
#include "engine/singleton/Singletons.h"

#include "KaraokeScoringTestSupport.h"
#include "engine/musicband/MusicbandTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using KaraokeScoring::EKaraokeScore;

constexpr MusicScoreType GP = MusicScoreType_Gameplay;

// Hands over the samples the test queued, as the adapter does at 16 kHz, and
// logs what the scorer asks of the microphones.
class FakeMic : public MicAdapter
{
public:
    void init() override
    {
        ++inits;
        MicAdapter::init();
    }
    void mute(s32 mic) override { calls.push_back("mute " + std::to_string(mic)); }
    void unmute(s32 mic) override { calls.push_back("unmute " + std::to_string(mic)); }
    void setVolume(f32 level, s32 mic) override
    {
        calls.push_back("volume " + std::to_string(level) + " " + std::to_string(mic));
    }
    u32 getKaraokeBufferSize() const override { return u32(pending.size() * 3); }
    s16* getKaraokeBuffer(s32& count) override
    {
        handed.swap(pending);
        pending.clear();
        count = s32(handed.size());
        return handed.empty() ? nullptr : handed.data();
    }

    u32 inits = 0;
    std::vector<std::string> calls;
    std::vector<s16> pending;
    std::vector<s16> handed;
};

// A loaded song timeline with `notes` reference notes.
struct Song
{
    Song(const char* name, u32 notes)
    {
        data.m_song = String8(name);
        for (u32 i = 0; i < notes; ++i)
        {
            KaraokeScoring::SignalAnnotation& n = data.m_karaokeScoringData.m_vect.emplace_back();
            n.m_pitch = 220.0f * f32(i + 1);
            n.m_startTime = f32(i);
            n.m_endTime = f32(i) + 0.5f;
        }
        component.setTemplate(&data);
        QK_TimelineManager::get()->registerTimeline(&component);
    }
    QK_Timeline_Template data;
    QK_Timeline_Component component;
};

// Votes that give each grade (and fewer than four votes: none).
struct Votes
{
    s32 x, ok, good, perfect;
};
constexpr Votes PERFECT{0, 0, 0, 4};
constexpr Votes GOOD{4, 0, 5, 0};
constexpr Votes OK{4, 4, 0, 0};
constexpr Votes BAD{4, 0, 0, 0};
constexpr Votes NONE{3, 0, 0, 0};

class KaraokeScoringManagerTest : public QANTest::ConductorFixture
{
protected:
    void SetUp() override
    {
        QK_TimelineManager::create();
        addClock(GP, 0, 0);
        QANTest::halfSecondBeats(m_track, 400);
        m_tracks->m_metronome[GP].m_trackData = &m_track;
        m_previousMic = Singletons::get()->m_MicAdapter;
        m_previousEvents = Singletons::get()->m_EventManager;
        Singletons::get()->m_EventManager = &m_events;
        m_log.listenOn(m_events);
    }
    void TearDown() override
    {
        m_game.reset();
        EXPECT_EQ(QK_KaraokeScoringManager::get(), nullptr);
        m_events.unregisterListener(&m_log);
        Singletons::get()->m_EventManager = m_previousEvents;
        Singletons::get()->m_MicAdapter = m_previousMic;
        m_songs.clear();
        QK_TimelineManager::destroy();
    }

    // The game, started with or without a microphone adapter.
    void start(bool withMic = true)
    {
        Singletons::get()->m_MicAdapter = withMic ? &m_mic : nullptr;
        m_game = std::make_unique<QK_GameManager>();
        m_game->init();
        ASSERT_NE(QK_KaraokeScoringManager::get(), nullptr);
    }
    Song& song(const char* name, u32 notes)
    {
        m_songs.push_back(std::make_unique<Song>(name, notes));
        return *m_songs.back();
    }
    static QK_KaraokeScoringManager& karaoke() { return *QK_KaraokeScoringManager::get(); }

    void region(f32 start, f32 end)
    {
        auto block = std::make_unique<TimelineBlock>();
        block->setStartPosition(start);
        block->setEndPosition(end);
        QK_EventKaraokeScoring_Region event;
        event.m_timelineBlock = block.get();
        m_blocks.push_back(std::move(block));
        QK_TimelineManager::get()->broadcastEvent(&event);
    }
    // Region i spans beats 2i + 1 to 2i + 2.
    void regions(u32 count)
    {
        for (u32 i = 0; i < count; ++i)
            region(f32(2 * i + 1), f32(2 * i + 2));
    }
    void frame(f32 beat)
    {
        setBeat(GP, beat);
        m_game->update(1.0f / 60.0f);
    }
    // Sings region i with the given votes: a frame inside it (its start opens
    // the sentence), then the frame its end is passed.
    void sing(u32 i, const Votes& v)
    {
        frame(f32(2 * i) + 1.5f);
        karaoke().getEvaluator().setVotes(v.x, v.ok, v.good, v.perfect);
        frame(f32(2 * i) + 2.0f);
    }

    QANTest::KaraokeEventLog m_log;
    FakeMic m_mic;
    EventManager m_events;
    MicAdapter* m_previousMic = nullptr;
    EventManager* m_previousEvents = nullptr;
    MusicTrackData m_track;
    std::unique_ptr<QK_GameManager> m_game;
    std::vector<std::unique_ptr<Song>> m_songs;
    std::vector<std::unique_ptr<TimelineBlock>> m_blocks;
};

TEST_F(KaraokeScoringManagerTest, SentenceValueFollowsTheRegionsAndTheListsStaySorted)
{
    song("Song", 4);
    start();
    struct Case
    {
        std::vector<f32> starts; // each region ends a beat after its start
        f32 value;
    };
    const Case cases[] = {
        {{3}, 13333.0f}, // a lone sentence is worth the whole song
        {{5, 1}, 26666.0f},
        {{5, 1, 3}, 6666.5f},
        {{9, 1, 3, 3, 7, 5, 11, 13, 15, 0}, 1066.64f},
    };
    for (const Case& c : cases)
    {
        karaoke().reset();
        for (f32 s : c.starts)
            region(s, s + 1.0f);
        ASSERT_EQ(karaoke().getRegionCount(), c.starts.size());
        EXPECT_NEAR(karaoke().getSentenceValue(), c.value, 0.01f) << c.starts.size();
        for (u32 i = 1; i < karaoke().getRegionCount(); ++i)
        {
            EXPECT_LE(karaoke().getRegionStart(i - 1), karaoke().getRegionStart(i));
            EXPECT_LE(karaoke().getRegionEnd(i - 1), karaoke().getRegionEnd(i));
        }
    }
}

TEST_F(KaraokeScoringManagerTest, FirstRegionOpensTheMicrophonesAndLoadsTheSongsNotes)
{
    song("Other", 1);
    // Its own analyser settings are not taken: the grading was tuned with the defaults.
    song("Sung", 3).data.m_karaokeScoringData.m_params.m_windowSize = 1024;
    start();
    EXPECT_GE(m_mic.inits, 1u);
    EXPECT_TRUE(karaoke().isKaraokeEnabled());

    // No song chosen: the first timeline stands for it.
    region(1, 2);
    EXPECT_EQ(karaoke().getAnnotationCount(), 1);
    EXPECT_EQ(m_mic.calls, (std::vector<std::string>{"unmute -1", "volume 1.000000 -1"}));
    EXPECT_FALSE(karaoke().isMicrophoneMuted());
    region(3, 4);
    EXPECT_EQ(m_mic.calls.size(), 2u) << "only the first region opens the microphones";

    // Leaving the song mutes every microphone and forgets its regions.
    karaoke().reset();
    EXPECT_EQ(m_mic.calls.back(), "mute -1");
    EXPECT_TRUE(karaoke().isMicrophoneMuted());
    EXPECT_EQ(karaoke().getAnnotationCount(), 0);
    EXPECT_EQ(karaoke().getRegionCount(), 0u);

    // The chosen song's timeline, found whatever the case of its name.
    m_game->setCurrentSongMapName(String8("sung"));
    region(1, 2);
    EXPECT_EQ(karaoke().getAnnotationCount(), 3);
    EXPECT_EQ(karaoke().getEvaluator().GetAnalyzerParameters().m_windowSize,
              KaraokeScoring::LiveSignalAnalyzerParameters().m_windowSize);

    // A song without a timeline: its regions are ignored and nothing is scored.
    karaoke().reset();
    m_game->setCurrentSongMapName(String8("Missing"));
    region(1, 2);
    EXPECT_EQ(karaoke().getRegionCount(), 0u);
    frame(1.5f);
    EXPECT_TRUE(m_log.volumes.empty());

    // Disabled (the battle modes): regions are not even heard.
    m_game->setCurrentSongMapName(String8());
    karaoke().enableKaraoke(0);
    region(1, 2);
    EXPECT_EQ(karaoke().getAnnotationCount(), 0);
    EXPECT_EQ(karaoke().getRegionCount(), 0u);
}

TEST_F(KaraokeScoringManagerTest, SentenceGradesMoveTheFireCounterAndThePoints)
{
    song("Song", 10);
    start();
    struct Sentence
    {
        Votes votes;
        f32 fireAfter;
        s32 points;
        s32 gradeEvent; // -1: none
    };
    // Ten regions: a perfect sentence is worth 1066.64, half as much again
    // once the counter stood at 5 before the sentence.
    const std::vector<std::vector<Sentence>> songs = {
        {{PERFECT, 1, 1066, 3}, {PERFECT, 2, 1066, 3}, {PERFECT, 3, 1066, 3}, {PERFECT, 4, 1066, 3},
         {PERFECT, 5, 1066, 3}, {PERFECT, 6, 1599, 3}, {PERFECT, 7, 1599, 3}, {PERFECT, 8, 1599, 3},
         {PERFECT, 9, 1599, 3}, {PERFECT, 10, 1599, 3}},
        // Bad costs a step and its points; Ok costs a step and drops below
        // the fire before its own points; no grade changes nothing.
        {{PERFECT, 1, 1066, 3}, {PERFECT, 2, 1066, 3}, {PERFECT, 3, 1066, 3}, {PERFECT, 4, 1066, 3},
         {PERFECT, 5, 1066, 3}, {PERFECT, 6, 1599, 3}, {BAD, 5, 0, 0}, {OK, 4, 533, 1}, {NONE, 4, 0, -1},
         {PERFECT, 5, 1066, 3}},
        // Good at 4.5 reaches the fire, which pays from the next sentence.
        {{PERFECT, 1, 1066, 3}, {PERFECT, 2, 1066, 3}, {PERFECT, 3, 1066, 3}, {PERFECT, 4, 1066, 3},
         {GOOD, 4.5f, 799, 2}, {GOOD, 5, 799, 2}, {GOOD, 5.5f, 1199, 2}, {BAD, 4.5f, 0, 0}, {BAD, 3.5f, 0, 0},
         {BAD, 2.5f, 0, 0}},
        // The counter stays within 0 and 10.
        {{BAD, 0, 0, 0}, {OK, 0, 533, 1}, {NONE, 0, 0, -1}, {PERFECT, 1, 1066, 3}, {BAD, 0, 0, 0},
         {BAD, 0, 0, 0}, {GOOD, 0.5f, 799, 2}, {OK, 0, 533, 1}, {PERFECT, 1, 1066, 3}, {PERFECT, 2, 1066, 3}},
    };
    for (u32 s = 0; s < songs.size(); ++s)
    {
        karaoke().reset();
        karaoke().resetScore();
        m_log.grades.clear();
        regions(10);
        ASSERT_EQ(karaoke().getRegionCount(), 10u);
        s32 total = 0;
        for (u32 i = 0; i < songs[s].size(); ++i)
        {
            const Sentence& sentence = songs[s][i];
            const size_t gradesBefore = m_log.grades.size();
            sing(i, sentence.votes);
            total += sentence.points;
            EXPECT_EQ(karaoke().getRegionsEnded(), s32(i + 1));
            EXPECT_FLOAT_EQ(karaoke().getOnFireCounter(), sentence.fireAfter) << "song " << s << " sentence " << i;
            EXPECT_EQ(karaoke().getSongPoints(), total) << "song " << s << " sentence " << i;
            if (sentence.gradeEvent < 0)
                EXPECT_EQ(m_log.grades.size(), gradesBefore) << "song " << s << " sentence " << i;
            else
            {
                ASSERT_EQ(m_log.grades.size(), gradesBefore + 1) << "song " << s << " sentence " << i;
                EXPECT_EQ(m_log.grades.back(), sentence.gradeEvent);
            }
        }
        EXPECT_FLOAT_EQ(karaoke().getKaraokeSongScore(), f32(total) / 13333.0f);
    }
}

TEST_F(KaraokeScoringManagerTest, ShortSongsNeverLosePointsAndFullPointsReadOne)
{
    song("Song", 2);
    start();
    struct Case
    {
        u32 regions;
        std::vector<Votes> sung;
        s32 points;
        f32 score;
    };
    const Case cases[] = {
        {1, {PERFECT}, 13333, 1.0f},
        {1, {OK}, 6666, 6666.0f / 13333.0f},
        {1, {BAD}, 0, 0.0f},
        {2, {PERFECT, PERFECT}, 53332, 1.0f},
        {2, {GOOD, NONE}, 19999, 1.0f},
    };
    for (const Case& c : cases)
    {
        karaoke().reset();
        karaoke().resetScore();
        regions(c.regions);
        for (u32 i = 0; i < c.sung.size(); ++i)
            sing(i, c.sung[i]);
        EXPECT_EQ(karaoke().getSongPoints(), c.points) << c.regions;
        EXPECT_FLOAT_EQ(karaoke().getKaraokeSongScore(), c.score) << c.regions;
    }
    // A new song starts from nothing.
    karaoke().resetScore();
    EXPECT_EQ(karaoke().getSongPoints(), 0);
    EXPECT_EQ(karaoke().getKaraokeSongScore(), 0.0f);
}

TEST_F(KaraokeScoringManagerTest, SamplesReachTheEvaluatorUnscaledAtTheSongTime)
{
    song("Song", 2);
    start();
    // A sentence far ahead: nothing resets the evaluator meanwhile.
    region(100, 101);
    m_mic.pending = {1000, -2000, 3, 32767, -32768};
    frame(4.0f);
    const KaraokeScoring::KaraokeEvaluator& e = karaoke().getEvaluator();
    ASSERT_EQ(e.getAccumulatedSamplesCount(), 5);
    const std::vector<f32> got(e.getAccumulatedSamples(), e.getAccumulatedSamples() + 5);
    EXPECT_EQ(got, (std::vector<f32>{1000.0f, -2000.0f, 3.0f, 32767.0f, -32768.0f}));
    // Beat 4 sounds at 2 s; the newest sample is taken as sung 0.1 s earlier.
    EXPECT_FLOAT_EQ(karaoke().getSongTime(), 1.9f);
    EXPECT_FLOAT_EQ(e.getAccumulatedSamplesEndTime(), 1.9f);
    // More samples than before: the float copy grows.
    m_mic.pending.assign(3000, 7);
    frame(4.1f);
    EXPECT_EQ(e.getAccumulatedSamplesCount(), 3005);
    EXPECT_EQ(e.getAccumulatedSamples()[3004], 7.0f);
}

TEST_F(KaraokeScoringManagerTest, VolumeIsSentEveryScoredFrameOnly)
{
    song("Song", 2);
    start();
    regions(2);
    struct Step
    {
        f32 beat;
        bool trackData;
        bool sent;
    };
    const Step steps[] = {
        {0.0f, true, false},   // the music has not started
        {0.2f, true, false},   // song time 0.1 - 0.1 is not yet past 0
        {0.5f, false, false},  // no beat map to time the samples
        {0.5f, true, true},    // before the first sentence
        {1.5f, true, true},    // in a sentence
        {2.5f, true, true},    // between sentences
        {10.0f, true, true},   // past the last one
    };
    for (const Step& s : steps)
    {
        m_tracks->m_metronome[GP].m_trackData = s.trackData ? &m_track : nullptr;
        const size_t before = m_log.volumes.size();
        frame(s.beat);
        EXPECT_EQ(m_log.volumes.size(), before + (s.sent ? 1u : 0u)) << s.beat << " " << s.trackData;
    }
    // No sample came: the evaluator has no point, so the volume reads 0.
    for (f32 v : m_log.volumes)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(karaoke().getRegionsEnded(), 2);
    karaoke().enableKaraoke(0);
    const size_t before = m_log.volumes.size();
    frame(11.0f);
    EXPECT_EQ(m_log.volumes.size(), before);
}

TEST_F(KaraokeScoringManagerTest, WithoutAMicrophoneNothingIsScored)
{
    song("Song", 2);
    start(false);
    regions(2);
    EXPECT_EQ(karaoke().getAnnotationCount(), 2);
    for (u32 i = 0; i < 2; ++i)
        sing(i, PERFECT);
    EXPECT_TRUE(m_log.volumes.empty());
    EXPECT_TRUE(m_log.grades.empty());
    EXPECT_EQ(karaoke().getRegionsEnded(), 0);
    EXPECT_EQ(karaoke().getKaraokeSongScore(), 0.0f);
}

} // namespace
