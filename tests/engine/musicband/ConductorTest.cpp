/*
 * Walks the conductor through the life of its scores, blocks and bricks. A clock brick is tied to
 * a fake metronome; a test sets the metronome's beat, updates the conductor and then looks at the
 * brick states and the logged calls. Bricks advance during updates, so the number of updates
 * between two checks matters as much as the beat. Flags on the logging brick hold it in a state
 * for as long as a test needs. The later tests cover seeking, the beat arithmetic, pausing,
 * resetting, scene data and unknown ids.
 */
#include "MusicbandTestSupport.h"

#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/vexo/VexoPlayerParam.h"

using namespace QAN;
using QANTest::ConductorFixture;
using QANTest::LoggingBrick;

namespace
{

constexpr MusicScoreType GP = MusicScoreType_Gameplay;

// The arguments are the start on the score, the start in the brick's own beats, the length and the
// margin for preparing. For window(100, 0, 16, 8) the brick may prepare from 100 - 8 = 92, runs
// from 100 to 116 and is discarded after 116 + 8 = 124.
BrickDescriptor window(s32 absoluteStart, s32 localStart, s32 duration, s32 prefetch)
{
    BrickDescriptor d;
    d.m_absoluteStartBeat = absoluteStart;
    d.m_localStartBeat = localStart;
    d.m_duration = duration;
    d.m_prefetchDuration = prefetch;
    return d;
}

// The user data is null until the brick has been prepared, so this returns null before then. The
// pointer is good only while the conductor still holds the brick.
const Brick* brickOf(const LoggingBrick* implementation)
{
    return static_cast<const Brick*>(implementation->m_userData);
}

} // namespace

class ConductorBrickWalk : public ConductorFixture
{
protected:
    struct Step
    {
        f32 beat;
        BrickState state;
        const char* call; // the call this update made, or null
    };

    // Sets the beat, updates the conductor, checks the brick's state and the
    // one call (at most) that the update made.
    void walk(LoggingBrick* brick, const std::vector<Step>& steps)
    {
        for (const Step& step : steps)
        {
            // Drops what earlier updates logged, so that the comparison below sees the calls of
            // this step alone.
            m_calls.clear();
            setBeat(GP, step.beat);
            m_conductor.update();
            SCOPED_TRACE(testing::Message() << "beat " << step.beat);
            // A fatal assertion leaves walk() but not the test that called it, so the lines after
            // the walk still run.
            ASSERT_NE(brickOf(brick), nullptr);
            EXPECT_EQ(brickOf(brick)->getState(), step.state);
            // The prefix is the name the brick logs under, so walk() suits bricks whose m_name has
            // been left as it is.
            if (step.call)
                EXPECT_EQ(m_calls, std::vector<std::string>{std::string("brick ") + step.call});
            else
                EXPECT_TRUE(m_calls.empty()) << m_calls.front();
        }
    }

    // The score's beat from a clock brick placed at beat 0.
    void clockAt(f32 beat)
    {
        addClock(GP, 0, 0);
        setBeat(GP, beat);
        // The score takes over the metronome's beat in an update. Without this one, bricks added
        // next would still see the old beat.
        m_conductor.update();
    }

    LoggingBrick* addLogged(u32 block, const BrickDescriptor& d)
    {
        LoggingBrick* brick = m_conductor.addBrick<LoggingBrick>(GP, block, d);
        // Must be set before the next update, or the prepare call would not reach the shared log.
        brick->m_calls = &m_calls;
        return brick;
    }

    // One log for the logged bricks of a test, so it also shows the order of calls between
    // different bricks.
    std::vector<std::string> m_calls;
};

TEST_F(ConductorBrickWalk, BrickRunsItsWindowOnTheMetronomesBeat)
{
    clockAt(91.0f);
    const u32 block = m_conductor.addBlock(GP, BlockDescriptor());
    LoggingBrick* brick = addLogged(block, window(100, 0, 16, 8));
    // Holds the brick in Discarding until the test lets it go, which makes that state visible over
    // several updates.
    brick->m_discarded = false;
    // The first update of a new brick at beat 91 (local -9) creates nothing.
    m_calls.clear();
    m_conductor.update();
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(brick->m_userData, nullptr);
    brick->m_userData = nullptr;

    // 92 is the first beat of the prefetch, 100 - 8, and it belongs to the window.
    setBeat(GP, 92.0f);
    m_conductor.update();
    ASSERT_NE(brick->m_userData, nullptr);
    EXPECT_EQ(brickOf(brick)->getState(), BrickState_Preparing);
    // Both ends of the window are inclusive: at 116.0 the brick still runs and at 116.01 it stops.
    // The prefetch margin applies behind the end as well, so at 124.0 it is still held and at
    // 124.01 it is discarded.
    walk(brick, {
                    {93.0f, BrickState_Ready, nullptr},
                    {99.9f, BrickState_Ready, nullptr},
                    {100.0f, BrickState_Started, "start"},
                    {116.0f, BrickState_Started, nullptr},
                    {116.01f, BrickState_Ready, "stop"},
                    {124.0f, BrickState_Ready, nullptr},
                    {124.01f, BrickState_Discarding, "discard"},
                    {125.0f, BrickState_Discarding, nullptr},
                });
    brick->m_discarded = true;
    // The second step shows that a brick past its window stays in NotCreated and is not prepared
    // again.
    walk(brick, {{126.0f, BrickState_NotCreated, nullptr}, {127.0f, BrickState_NotCreated, nullptr}});
    EXPECT_EQ(brickOf(brick)->getPreparedCount(), 1u);
    // Local time: the brick's own beats, score beat 100 being its local 0.
    EXPECT_FLOAT_EQ(brickOf(brick)->computeLocalTime(MusicScoreTime{0, 110.5f}), 10.5f);
}

TEST_F(ConductorBrickWalk, LateBehindDisabledAndEmptyBlocks)
{
    clockAt(105.0f);

    // Added after its start: prepared, ready and started on the next updates.
    LoggingBrick* late = addLogged(m_conductor.addBlock(GP, BlockDescriptor()), window(100, 0, 16, 8));
    // Beat 105 lies between 100 and 116, yet the brick is not started at once: it still passes
    // through Preparing and Ready, one update each.
    m_conductor.update();
    EXPECT_EQ(m_calls, std::vector<std::string>{"brick prepare"});
    walk(late, {{105.5f, BrickState_Ready, nullptr}, {106.0f, BrickState_Started, "start"}});

    // A window wholly behind the beat: never prepared, its auto-remove block
    // never done.
    BlockDescriptor autoRemove;
    autoRemove.m_autoRemove = true;
    const u32 behindBlock = m_conductor.addBlock(GP, autoRemove);
    LoggingBrick* behind = m_conductor.addBrick<LoggingBrick>(GP, behindBlock, window(10, 0, 16, 8));
    // A brick inside its window reaches Started in three updates, so five are enough to show that
    // this one does not move. Its window, margin included, ended at 10 + 16 + 8 = 34.
    for (int i = 0; i < 5; ++i)
        m_conductor.update();
    EXPECT_EQ(behind->m_userData, nullptr);
    const Block* kept = m_conductor.getScore(GP)->findBlockById(behindBlock);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isDisabled());

    // Removing the block of a started brick stops it in the same frame, then
    // discards it; the block goes once the brick is back in NotCreated.
    const u32 lateBlock = m_conductor.getScore(GP)->getBlocks()[0]->getId() == m_clockBlock
                              ? m_conductor.getScore(GP)->getBlocks()[1]->getId()
                              : m_conductor.getScore(GP)->getBlocks()[0]->getId();
    late->m_discarded = false;
    m_calls.clear();
    // The stop is made inside this call, before the next update, so the log is checked right away.
    m_conductor.removeBlock(GP, lateBlock);
    EXPECT_EQ(m_calls, std::vector<std::string>{"brick stop"});
    EXPECT_EQ(brickOf(late)->getState(), BrickState_Ready);
    // The beat stays at 106, inside the window. The brick is discarded because its block was
    // removed, not because time has passed.
    walk(late, {{106.0f, BrickState_Discarding, "discard"}, {106.0f, BrickState_Discarding, nullptr}});
    ASSERT_NE(m_conductor.getScore(GP)->findBlockById(lateBlock), nullptr);
    late->m_discarded = true;
    m_conductor.update();
    EXPECT_EQ(m_conductor.getScore(GP)->findBlockById(lateBlock), nullptr);

    // An empty auto-remove block is done by its first update.
    const u32 empty = m_conductor.addBlock(GP, autoRemove);
    m_conductor.update();
    EXPECT_EQ(m_conductor.getScore(GP)->findBlockById(empty), nullptr);
}

TEST_F(ConductorBrickWalk, PendingSeekWaitsForReadinessThenSeeksStartedBricks)
{
    clockAt(100.0f);
    const u32 block = m_conductor.addBlock(GP, BlockDescriptor());
    LoggingBrick* started = addLogged(block, window(90, 0, 40, 8));
    started->m_name = "started";
    // Three updates take the brick through Preparing and Ready to Started.
    for (int i = 0; i < 3; ++i)
        m_conductor.update();
    ASSERT_EQ(brickOf(started)->getState(), BrickState_Started);
    LoggingBrick* slow = addLogged(block, window(100, 0, 40, 8));
    slow->m_name = "slow";
    // Keeps the brick in Preparing, and with it the score from becoming ready.
    slow->m_ready = false;

    MusicScore& score = *m_conductor.getScore(GP);
    // Only records the target. The bricks are sought in a later update, once the score is ready at
    // that target.
    score.requestSeek(MusicScoreTime{0, 120.0f});
    EXPECT_EQ(m_conductor.getCurrentBeat(GP).m_referenceLocalBeat, 120.0f) << "the target while pending";
    m_conductor.update();
    m_conductor.update();
    EXPECT_TRUE(score.isSeekPending()) << "a preparing brick keeps the score from seeking";

    slow->m_ready = true;
    // Keeps this brick in Seeking after the call, so the state can be checked below.
    started->m_seekFinished = false;
    m_calls.clear();
    m_conductor.update(); // slow: Ready
    m_conductor.update(); // slow: Started; the score is ready and seeks
    EXPECT_FALSE(score.isSeekPending());
    EXPECT_TRUE(score.isSeeking());
    // The slow brick starts before the seek is handed out. Each brick gets the target in its own
    // beats: 120 - 90 = 30 and 120 - 100 = 20.
    EXPECT_EQ(m_calls, (std::vector<std::string>{"slow start", "started seek 30.000000", "slow seek 20.000000"}));
    EXPECT_EQ(brickOf(started)->getState(), BrickState_Seeking);
    EXPECT_FALSE(m_conductor.isReady(GP));

    started->m_seekFinished = true;
    slow->m_seekFinished = true;
    // The test has to move the metronome to the target itself. From here on the score takes its
    // beat from the metronome again.
    setBeat(GP, 120.0f);
    m_conductor.update();
    EXPECT_EQ(brickOf(started)->getState(), BrickState_Started);
    EXPECT_FALSE(score.isSeeking()) << "the seeking phase ends once ready";
}

TEST(ConductorBrick, SeekDiscardsAReadyBrickInsideItsWindowAndPreparesItAgain)
{
    // Declared before the brick, so the log outlives the implementation that writes to it.
    std::vector<std::string> calls;
    LoggingBrick* implementation = new (MemoryId::mId_MusicBand) LoggingBrick();
    implementation->m_calls = &calls;
    Brick brick(window(100, 0, 16, 8), GP, implementation);
    // Beat 95 lies in the prefetch, 92 to 100. The first update prepares the brick and the second
    // finds it ready, but it does not start before 100.
    brick.update(MusicScoreTime{0, 95.0f});
    brick.update(MusicScoreTime{0, 95.0f});
    ASSERT_EQ(brick.getState(), BrickState_Ready);
    brick.seek(MusicScoreTime{0, 96.0f});
    EXPECT_EQ(brick.getState(), BrickState_NotCreated) << "discarded at once by the seek's own update";
    // The seek has left the brick in NotCreated with the beat still in the prefetch, so an
    // ordinary update prepares it once more.
    brick.update(MusicScoreTime{0, 96.0f});
    EXPECT_EQ(calls, (std::vector<std::string>{"brick prepare", "brick discard", "brick prepare"}));
    EXPECT_EQ(brick.getPreparedCount(), 2u);
    // A brick outside its window is ready whatever its state; inside it only
    // when Started (started window) or Ready (prefetch).
    EXPECT_TRUE(brick.isReady(MusicScoreTime{0, 50.0f}));
    EXPECT_FALSE(brick.isReady(MusicScoreTime{0, 96.0f}));
    EXPECT_FALSE(brick.isReady(MusicScoreTime{0, 101.0f}));
}

TEST_F(ConductorFixture, BeatComesFromTheMetronomesEnabledBrickInIntegerAndFloatParts)
{
    struct Case
    {
        s32 absoluteStart, localStart;
        f32 metronomeBeat;
        s32 iBeat;
        f32 fBeat;
    };
    // The score beat is the metronome's beat plus absolute start minus local start. In the last
    // case that is 1000 - 200 = 800, and 800 + 250.75 = 1050.75.
    const Case cases[] = {
        {0, 4, 2.5f, 0, 0.0f},     // reference -4: -1.5 truncates to -1, -4 + -1 clamps to 0
        {10, 0, -0.3f, 10, 9.7f},  // the float part truncates on its own, toward zero
        {0, 8, 3.0f, 0, 0.0f},     // never negative
        {1000, 200, 250.75f, 1050, 1050.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "reference " << c.absoluteStart - c.localStart << " local " << c.metronomeBeat);
        Brick* clock = addClock(GP, c.absoluteStart, c.localStart);
        setBeat(GP, c.metronomeBeat);
        m_conductor.update();
        EXPECT_EQ(m_conductor.getCurrentBeat(GP).m_referenceAbsoluteStartBeat, c.absoluteStart - c.localStart);
        EXPECT_EQ(m_conductor.getCurrentAbsoluteIBeat(GP), c.iBeat);
        EXPECT_NEAR(m_conductor.getCurrentAbsoluteFBeat(GP), c.fBeat, 1e-4f);
        ASSERT_NE(clock, nullptr);
        // Each case places its own clock block, so this one is removed before the next is added.
        m_conductor.removeBlock(GP, m_clockBlock);
    }
}

TEST_F(ConductorFixture, ScoreStandsStillWithoutAnEnabledBrickOnItsMetronome)
{
    // The metronome has a beat but no brick as its user data yet, so the score must ignore the 50.
    setBeat(GP, 50.0f);
    m_conductor.update();
    EXPECT_EQ(m_conductor.getCurrentBeat(GP).m_referenceLocalBeat, 0.0f) << "no user data";
    EXPECT_TRUE(m_conductor.isReady(GP)) << "an empty score is ready";

    Brick* clock = addClock(GP, 0, 0);
    setBeat(GP, 12.0f);
    m_conductor.update();
    EXPECT_EQ(m_conductor.getCurrentBeat(GP).m_referenceLocalBeat, 12.0f);
    EXPECT_EQ(m_conductor.getCurrentBeat(MusicScoreType_Menu).m_referenceLocalBeat, 0.0f) << "each score has its own track";
    clock->disable();
    setBeat(GP, 13.0f);
    m_conductor.update();
    EXPECT_EQ(m_conductor.getCurrentBeat(GP).m_referenceLocalBeat, 12.0f) << "a disabled brick moves nothing";
}

TEST_F(ConductorFixture, BlockDeletedMidWalkLeavesEverySurvivorUpdatedOnce)
{
    BlockDescriptor autoRemove;
    autoRemove.m_autoRemove = true;
    // Added first, so it sits in slot 0 and is deleted while the walk still has the other three
    // blocks ahead of it.
    const u32 doomed = m_conductor.addBlock(GP, autoRemove);
    LoggingBrick* bricks[3] = {};
    for (LoggingBrick*& brick : bricks)
        brick = m_conductor.addBrick<LoggingBrick>(GP, m_conductor.addBlock(GP, BlockDescriptor()), window(0, 0, 16, 8));
    m_conductor.update();
    EXPECT_EQ(m_conductor.getScore(GP)->findBlockById(doomed), nullptr);
    ASSERT_EQ(m_conductor.getScore(GP)->getBlocks().size(), 3u);
    // A count of 0 would mean that a brick was skipped when the last block moved into the free
    // slot, a count of 2 that it was visited twice.
    for (const LoggingBrick* brick : bricks)
        EXPECT_EQ(brick->m_updates, 1u);
    // Ids are handed out one after another, so doomed + 3 is the last block added.
    EXPECT_EQ(m_conductor.getScore(GP)->getBlocks()[0], m_conductor.getScore(GP)->findBlockById(doomed + 3)) << "the last block took the slot";
}

TEST_F(ConductorFixture, PauseTellsTheManagerOnlyOnChangesAndAStoppedTrackPausesTheScore)
{
    MusicScore& score = *m_conductor.getScore(GP);
    EXPECT_FALSE(m_conductor.isPlaying(GP)) << "a new score is paused";
    m_conductor.pause(GP);
    EXPECT_EQ(m_tracks->count("pause 1"), 0u) << "no change";
    // The fake track has to report that it plays, otherwise the next update would pause the score
    // again, as it does further down.
    m_tracks->m_playing[GP] = true;
    m_conductor.resume(GP);
    m_conductor.resume(GP);
    EXPECT_EQ(m_tracks->count("resume 1"), 1u);
    m_conductor.update();
    EXPECT_TRUE(m_conductor.isPlaying(GP));

    // The track stops by itself: the score pauses without telling the manager.
    m_tracks->m_playing[GP] = false;
    m_conductor.update();
    EXPECT_FALSE(m_conductor.isPlaying(GP));
    EXPECT_EQ(m_tracks->count("pause 1"), 0u);
    // The score had paused itself, so this counts as a change and the manager is told to resume a
    // second time.
    m_conductor.resume(GP);
    EXPECT_EQ(m_tracks->count("resume 1"), 2u);

    // The flags are stored even when the running state does not change.
    score.updatePause(true, true, false);
    EXPECT_EQ(m_tracks->count("pause 1"), 1u);
    // The gameplay flag goes but the internal one stays, and one of them is enough to keep the
    // track paused. The manager therefore hears nothing.
    score.updatePause(false, true, true);
    EXPECT_EQ(m_tracks->count("pause 1"), 1u);
    EXPECT_TRUE(score.isInternalPaused());
    EXPECT_TRUE(score.isPlaying()) << "only the gameplay flag counts";
    // With both flags clear the track runs again, which is the third resume.
    score.updatePause(false, false, false);
    EXPECT_EQ(m_tracks->count("resume 1"), 3u);
    EXPECT_EQ(m_tracks->count("resume 0") + m_tracks->count("pause 0"), 0u) << "the menu track is untouched";
}

TEST_F(ConductorFixture, ResetDisablesOnlyAutoRemoveBlocksAndReturnsToBeatZero)
{
    addClock(GP, 0, 0);
    setBeat(GP, 40.0f);
    m_conductor.update();
    BlockDescriptor autoRemove;
    autoRemove.m_autoRemove = true;
    const u32 transient = m_conductor.addBlock(GP, autoRemove);
    m_conductor.addBrick<LoggingBrick>(GP, transient, window(0, 0, 100, 8));
    m_conductor.update();
    // No update follows, so the disabled block can still be found and checked. Its removal is left
    // to the next update.
    m_conductor.reset(GP);
    EXPECT_EQ(m_conductor.getCurrentAbsoluteFBeat(GP), 0.0f);
    EXPECT_TRUE(m_conductor.getScore(GP)->findBlockById(transient)->isDisabled());
    EXPECT_FALSE(m_conductor.getScore(GP)->findBlockById(m_clockBlock)->isDisabled());
    EXPECT_FALSE(m_conductor.isPlaying(GP)) << "pause flags are kept";
}

TEST_F(ConductorFixture, SceneDataKeepsTheFirstRegistrationPerSceneAndClass)
{
    const ObjectRef scene(0x100u), other(0x200u);
    MusicTrackData first, second;
    VexoPlayerParam video;
    m_conductor.registerSceneData(scene, &first);
    // The scene already has data of this class, so this registration is ignored and the first
    // pointer stays.
    m_conductor.registerSceneData(scene, &second);
    m_conductor.registerSceneData(scene, &video);
    EXPECT_EQ(m_conductor.getSceneData<MusicTrackData>(scene), &first);
    EXPECT_EQ(m_conductor.getSceneData<VexoPlayerParam>(scene), &video) << "another class is another key";
    EXPECT_EQ(m_conductor.getSceneData<MusicTrackData>(other), nullptr);
    // Frees the key, so that a later registration for the same scene and class is accepted again.
    m_conductor.unregisterSceneData<MusicTrackData>(scene);
    EXPECT_EQ(m_conductor.getSceneData<MusicTrackData>(scene), nullptr);
    m_conductor.registerSceneData(scene, &second);
    EXPECT_EQ(m_conductor.getSceneData<MusicTrackData>(scene), &second);
    EXPECT_EQ(m_conductor.getSceneData<VexoPlayerParam>(scene), &video);
}

TEST_F(ConductorFixture, UnknownIdsAndScoresDoNothing)
{
    EXPECT_EQ(m_conductor.addBrick<LoggingBrick>(GP, 42u, BrickDescriptor()), nullptr);
    m_conductor.removeBlock(GP, 42u);
    // A score that does not exist gives the id 0xFFFFFFFF, which callers must treat as no block.
    EXPECT_EQ(m_conductor.addBlock(MusicScoreType_Count, BlockDescriptor()), 0xFFFFFFFFu);
    EXPECT_EQ(m_conductor.getScore(MusicScoreType_Count), nullptr);
    EXPECT_EQ(m_conductor.getCurrentAbsoluteIBeat(MusicScoreType_Count), 0);
    const u32 a = m_conductor.addBlock(GP, BlockDescriptor());
    m_conductor.removeBlock(GP, a);
    // Removal alone only disables the block. This update deletes it, so the next id is compared
    // with that of a block that is really gone.
    m_conductor.update();
    EXPECT_EQ(m_conductor.addBlock(GP, BlockDescriptor()), a + 1) << "ids are never reused";
}
