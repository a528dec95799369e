#include "engine/musicband/MusicbandTestSupport.h"

#include "QK/gameplay/Managers/UI/QK_UIMusicFlow.h"
#include "engine/musicband/Block.h"
#include "engine/musicband/Brick.h"
#include "engine/musicband/MusicScore.h"

using namespace QAN;

namespace
{

const ObjectRef kSongA(11);
const ObjectRef kSongB(12);

struct Queued
{
    u32 absoluteStart, absoluteEnd;
    s32 localStart, duration;
    bool operator==(const Queued&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Queued& q)
{
    return os << "{" << q.absoluteStart << ".." << q.absoluteEnd << " local " << q.localStart << " for " << q.duration
              << "}";
}

class MenuMusicFlow : public QANTest::ConductorFixture
{
protected:
    MenuMusicFlow() { m_clock = addClock(MusicScoreType_Menu, 0, 0); }

    // The menu score stands at `beat` (absolute and local alike).
    void at(f32 beat)
    {
        m_tracks->m_metronome[MusicScoreType_Menu].m_userData = m_clock;
        setBeat(MusicScoreType_Menu, beat);
        m_conductor.update();
    }

    void play(ObjectRef scene, int start, u32 duration, int window = 4, bool match = false, int override = -1,
              bool setDefault = false)
    {
        m_flow.switchSong(scene, start, duration, 0.5f, false, setDefault, match, window, override, false, String8());
    }

    // The tracked blocks with their music brick's range, in list order.
    std::vector<Queued> queued() const
    {
        std::vector<Queued> out;
        for (const QK_UIMusicFlow::ActiveBlock& a : m_flow.m_activeBlocks)
        {
            const Block* block = m_conductor.getScore(MusicScoreType_Menu)->findBlockById(a.m_blockId);
            const BrickDescriptor d = block && !block->getBricks().empty() ? block->getBricks()[0]->getDescriptor()
                                                                          : BrickDescriptor();
            EXPECT_EQ(s32(a.m_absoluteStart), d.m_absoluteStartBeat);
            out.push_back({a.m_absoluteStart, a.m_absoluteEnd, d.m_localStartBeat, d.m_duration});
        }
        return out;
    }

    Brick* m_clock = nullptr;
    QK_UIMusicFlow m_flow{MusicScoreType_Menu};
};

} // namespace

TEST_F(MenuMusicFlow, SwitchesStartAtTheTransitionBeatButNeverAfterTheQueuedEnd)
{
    // Nothing played yet: beat 0 starts at once, whatever the window.
    play(kSongA, 0, 16, 8);
    EXPECT_EQ(queued(), (std::vector<Queued>{{0, 16, 0, 16}}));
    EXPECT_EQ(m_flow.computeNextTransitionBeat(8), 0);
    // At beat 10 a window of 32 would be beat 42; the queued song ends at 16.
    at(10.0f);
    EXPECT_EQ(m_flow.computeNextTransitionBeat(32), 42);
    play(kSongB, 0, 64, 32);
    EXPECT_EQ(queued(), (std::vector<Queued>{{0, 16, 0, 16}, {16, 80, 0, 64}}));
    EXPECT_EQ(m_flow.m_lastBrickAbsoluteStart, 16u);
    EXPECT_EQ(m_flow.m_lastBrickAbsoluteEnd, 80u);
}

TEST_F(MenuMusicFlow, TheSongPlayingAtTheTransitionGoesOnUnlessTheOverrideForcesARestart)
{
    play(kSongA, 0, 64);
    at(10.0f);
    play(kSongA, 0, 64, 4, false, -1, true);
    EXPECT_EQ(queued(), (std::vector<Queued>{{0, 64, 0, 64}}));
    // The default song was set all the same.
    EXPECT_EQ(m_flow.m_defaultScene, kSongA);
    // Override equal to the start: cut at 14 and start again from the top.
    play(kSongA, 0, 64, 4, false, 0);
    EXPECT_EQ(queued(), (std::vector<Queued>{{0, 14, 0, 64}, {14, 78, 0, 64}}));
    // An override inside the range starts there and ends where the range ends.
    at(20.0f);
    play(kSongB, 32, 32, 4, false, 40);
    EXPECT_EQ(queued().back(), (Queued{24, 48, 40, 24}));
}

TEST_F(MenuMusicFlow, MatchingTheCurrentBeatContinuesAtTheSamePlaceOnlyInsideTheRange)
{
    struct Case
    {
        f32 beat;
        s32 localStart, duration;
    };
    const Case cases[] = {{10.0f, 14, 50}, {58.0f, 0, 64}, {10.9f, 14, 50}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.beat);
        m_flow.reset();
        at(0.0f);
        play(kSongB, 0, 200);
        at(c.beat);
        play(kSongA, 0, 64, 4, true);
        ASSERT_EQ(queued().size(), 2u);
        EXPECT_EQ(queued()[1].localStart, c.localStart);
        EXPECT_EQ(queued()[1].duration, c.duration);
    }
}

TEST_F(MenuMusicFlow, SilenceCutsTheMusicAtTheTransitionBeatAndQueuesNothing)
{
    play(kSongA, 0, 64, 4, false, -1, true);
    at(10.0f);
    m_flow.switchSong(ObjectRef(), 16, 16, 1.0f, true, true, false, 4, -1, false, String8());
    EXPECT_EQ(m_tracks->count("cut 0 14 1.000000"), 1u);
    EXPECT_EQ(m_flow.m_lastBrickAbsoluteEnd, 14u);
    EXPECT_EQ(queued(), (std::vector<Queued>{{0, 14, 0, 64}}));
    // The silent default appends nothing; the cut block goes once passed.
    m_tracks->m_discarded = true;
    at(15.0f);
    m_flow.update();
    EXPECT_TRUE(queued().empty());
    for (int i = 0; i < 4; ++i)
        at(15.0f);
    EXPECT_EQ(m_conductor.getScore(MusicScoreType_Menu)->getBlocks().size(), 1u) << "the clock's block only";
}

TEST_F(MenuMusicFlow, TheDefaultSongIsQueuedFourBeatsBeforeTheMusicRunsOut)
{
    play(kSongB, 0, 100);
    m_flow.setDefaultSong(kSongA, 8, 32, String8("MUSIC_PREVIEW"));
    struct Step
    {
        f32 beat;
        size_t blocks;
        u32 lastEnd;
    };
    // Appended at 100 once past 96, again at 132 once past 128; the first
    // song goes once its end is passed.
    const Step steps[] = {{96.0f, 1, 100}, {97.0f, 2, 132}, {128.0f, 1, 132}, {129.0f, 2, 164}, {133.0f, 1, 164}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.beat);
        at(s.beat);
        m_flow.update();
        EXPECT_EQ(queued().size(), s.blocks);
        EXPECT_EQ(m_flow.m_lastBrickAbsoluteEnd, s.lastEnd);
    }
    EXPECT_EQ(queued()[0], (Queued{132, 164, 8, 32}));
    // A reset forgets every block; right after it nothing is queued (the end
    // is back to 0).
    m_flow.reset();
    at(0.0f);
    m_flow.update();
    EXPECT_TRUE(queued().empty());
}
