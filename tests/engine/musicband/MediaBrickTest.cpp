/*
 * Checks the two bricks that play media: one plays a segment of a music track through a fake track
 * manager, the other a clip of a video through its own player. Both look up the data registered
 * for their scene when they are prepared, so a test sets the scene first and updates or prepares
 * afterwards. The beat markers of the track turn beats into seconds, which gives the video its
 * clip and its clock. The tests also follow what happens on missing data, on errors and on
 * deletion.
 */
#include "MusicbandTestSupport.h"

#include "engine/musicband/MusicTrackBrick.h"
#include "engine/musicband/VexoBrick.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/vexo/VexoClockMetronome.h"

using namespace QAN;
using QANTest::ConductorFixture;

namespace
{

constexpr MusicScoreType GP = MusicScoreType_Gameplay;

// The prefetch keeps its default. The local start is a beat of the music itself, the absolute
// start the place of that beat on the score.
BrickDescriptor window(s32 absoluteStart, s32 localStart, s32 duration)
{
    BrickDescriptor d;
    d.m_absoluteStartBeat = absoluteStart;
    d.m_localStartBeat = localStart;
    d.m_duration = duration;
    return d;
}

// A beat every half second (120 per minute) from sample 0, the video
// starting one second into the music.
void fillTrack(MusicTrackData& data)
{
    // The markers are sample positions, 48000 to the second: beat 4 is at 96000, or 2 s into the
    // music.
    for (u32 beat = 0; beat < 64; ++beat)
        data.m_structure.m_markers.push_back(beat * 24000u);
    data.m_structure.m_videoStartTime = 1.0f;
    data.m_path = Path("world/songs/tune.wav");
}

} // namespace

TEST_F(ConductorFixture, MusicTrackBrickPreparesItsSegmentWithItsBrickAsUserData)
{
    const ObjectRef scene(0x50u);
    MusicTrackData data;
    fillTrack(data);
    m_conductor.registerSceneData(scene, &data);
    const u32 block = m_conductor.addBlock(GP, BlockDescriptor());
    // Plays the music's beats 12 to 12 + 20 = 32, placed at beat 4 of the score.
    MusicTrackBrick* brick = m_conductor.addBrick<MusicTrackBrick>(GP, block, window(4, 12, 20));
    brick->setSceneUID(scene);
    brick->setBusOverride(String8("PreviewBus"));
    brick->setCrossFade(1.5f, true);
    brick->setBasicFade(0.25f, 0.75f);
    EXPECT_EQ(brick->getBrickInfos(), String8("tune.wav"));
    m_conductor.update();

    ASSERT_EQ(m_tracks->m_prepared.size(), 1u);
    const QANTest::FakeMusicTrackManager::Prepared& p = m_tracks->m_prepared[0];
    EXPECT_EQ(p.track, 1u);
    EXPECT_EQ(p.data, &data);
    EXPECT_EQ(p.absoluteStartBeat, 4u);
    EXPECT_EQ(p.startBeat, 12.0f);
    EXPECT_EQ(p.endBeat, 32.0f);
    EXPECT_EQ(p.fade, 1.5f);
    EXPECT_TRUE(p.fadeNow);
    EXPECT_EQ(p.bus, "PreviewBus");
    const Brick* wrapper = m_conductor.getScore(GP)->findBlockById(block)->getBricks()[0];
    EXPECT_EQ(p.userData, wrapper);
    // The basic fade right after the cross-fade, on the same instance.
    ASSERT_GE(m_tracks->m_log.size(), 2u);
    EXPECT_EQ(m_tracks->m_log[0], "prepare 257");
    EXPECT_EQ(m_tracks->m_log[1], "basicFade 257 0.250000 0.750000");
    EXPECT_FALSE(brick->isBrickDiscarded());

    // The score now takes its beat from the track this brick placed.
    setBeat(GP, 14.0f);
    // The segment shifts the music's beats by 4 - 12 = -8, so beat 14 of the track is beat 6 of
    // the score.
    m_conductor.update();
    EXPECT_EQ(m_conductor.getCurrentAbsoluteIBeat(GP), 6);
}

TEST_F(ConductorFixture, MusicTrackBrickSeeksUntilReadyAndReleasesWhileDiscarding)
{
    // Holds the brick in Preparing, because its readiness is taken from the manager.
    m_tracks->m_ready = false;
    const u32 block = m_conductor.addBlock(GP, BlockDescriptor());
    MusicTrackBrick* brick = m_conductor.addBrick<MusicTrackBrick>(GP, block, window(0, 0, 64));
    EXPECT_EQ(brick->getBrickInfos(), String8("No Wave"));
    m_conductor.update();
    // Ties the metronome to this brick, through the pointer that was given to the manager at
    // preparation. The score then takes its beat from it.
    m_tracks->m_metronome[GP].m_userData = m_tracks->m_prepared[0].userData;
    const Brick* wrapper = static_cast<const Brick*>(m_tracks->m_prepared[0].userData);
    m_conductor.update();
    EXPECT_EQ(wrapper->getState(), BrickState_Preparing) << "waits for the manager";
    m_tracks->m_ready = true;
    m_conductor.update();
    m_conductor.update();
    ASSERT_EQ(wrapper->getState(), BrickState_Started);
    EXPECT_EQ(m_tracks->m_prepared[0].data, nullptr) << "no track registered: prepared without data";

    MusicScore& score = *m_conductor.getScore(GP);
    // Set before the seek, so the brick must wait in Seeking until the manager answers ready
    // again. The score itself can still seek, since its brick is already started.
    m_tracks->m_ready = false;
    score.requestSeek(MusicScoreTime{0, 10.0f});
    m_conductor.update();
    EXPECT_EQ(m_tracks->count("seek 257 10.000000"), 1u);
    for (int i = 0; i < 3; ++i)
    {
        m_conductor.update();
        EXPECT_EQ(wrapper->getState(), BrickState_Seeking) << "until the manager is ready again";
    }
    m_tracks->m_ready = true;
    m_conductor.update();
    EXPECT_EQ(wrapper->getState(), BrickState_Started);

    // Removing the block: stop, discard, then the instance is released in the
    // update that sees it discarded, while the brick is Discarding.
    m_conductor.removeBlock(GP, block);
    m_conductor.update();
    EXPECT_EQ(wrapper->getState(), BrickState_Discarding);
    EXPECT_EQ(m_tracks->count("discard 257"), 1u);
    // The manager has been asked to discard the instance but has not confirmed it, so the brick
    // still holds it.
    EXPECT_FALSE(brick->isBrickDiscarded());
    m_tracks->m_discarded = true;
    // The instance is released in this update, but the wrapper sees the brick as discarded only in
    // the next one.
    m_conductor.update();
    EXPECT_EQ(m_tracks->count("release 257"), 1u);
    EXPECT_EQ(wrapper->getState(), BrickState_Discarding);
    EXPECT_TRUE(brick->isBrickDiscarded());
    m_conductor.update();
    EXPECT_EQ(score.findBlockById(block), nullptr);
    EXPECT_EQ(m_tracks->count("release 257"), 1u) << "released once";
}

TEST_F(ConductorFixture, MusicTrackBrickDeletedWithAnInstanceGivesItBack)
{
    // A conductor that goes while its track instance is held: the metronome
    // must not keep naming the deleted brick.
    Conductor* other = new (MemoryId::mId_MusicBand) Conductor();
    const u32 block = other->addBlock(GP, BlockDescriptor());
    other->addBrick<MusicTrackBrick>(GP, block, window(0, 0, 64));
    other->update();
    ASSERT_EQ(m_tracks->count("prepare 257"), 1u);
    // No update runs between this and the checks, so the deletion itself must discard and release
    // the instance.
    deleteCategory(other);
    // Makes the fixture's conductor the singleton again after another one has been created and
    // deleted.
    m_conductor.become_singleton();
    EXPECT_EQ(m_tracks->count("discard 257"), 1u);
    EXPECT_EQ(m_tracks->count("release 257"), 1u);
}

TEST_F(ConductorFixture, VexoBrickChannelRangeAndClockPerPreparation)
{
    const ObjectRef scene(0x60u);
    MusicTrackData data;
    fillTrack(data);
    VexoPlayerParam param;
    param.m_videoPath = Path("world/songs/dancers.webm");
    param.m_channelID = String8("MainChannel");
    m_conductor.registerSceneData(scene, &param);

    struct Case
    {
        const char* channel;
        const char* expected;
    };
    // A channel set on the brick wins over the one in the scene's parameters. Without one of its
    // own, the brick takes theirs.
    for (const Case& c : {Case{"PreviewChannel2", "PreviewChannel2"}, Case{"", "MainChannel"}})
    {
        VexoBrick brick;
        brick.setSceneUID(scene);
        brick.setChannelID(String8(c.channel));
        // Prepared directly, without a conductor update, so no state machine stands between the
        // call and the checks.
        brick.prepareBrick(window(0, 4, 8), GP, nullptr);
        EXPECT_EQ(brick.getPlayer().getParam().m_channelID, String8(c.expected));
        // Without a music track every beat is video time 0.
        EXPECT_EQ(brick.getPlayer().getClipStart(), 0.0);
        EXPECT_EQ(brick.getPlayer().getClipDuration(), 0.0);
    }

    m_conductor.registerSceneData(scene, &data);
    VexoBrick brick;
    brick.setSceneUID(scene);
    brick.prepareBrick(window(0, 4, 8), GP, nullptr);
    // Beats 4 and 12 are 2 s and 6 s into the music, the video starting at 1 s.
    EXPECT_DOUBLE_EQ(brick.getPlayer().getClipStart(), 1.0);
    // The length is the distance between the two beats in seconds, 6 - 2 = 4. The video's offset
    // shifts both ends and cancels out.
    EXPECT_DOUBLE_EQ(brick.getPlayer().getClipDuration(), 4.0);
    EXPECT_EQ(brick.getBrickInfos(), String8("dancers.wii.webm")) << "clips are read under the platform's name";
    const VexoClockMetronome* firstClock = brick.getClock();
    ASSERT_NE(firstClock, nullptr);
    EXPECT_EQ(brick.getPlayer().getClock(), firstClock);
    // Beat 6 is 3 s into the music and so 3 - 1 = 2 s into the video. The argument is a beat of
    // the music, not a distance from the clip's start.
    brick.updateBrick(6.0f);
    EXPECT_DOUBLE_EQ(firstClock->getTime(), 2.0) << "the clock follows the beat in video time";

    brick.discardBrick();
    // The discard is completed by an update, so the brick must get one more before it may be
    // prepared again.
    brick.updateBrick(6.0f);
    ASSERT_TRUE(brick.isBrickDiscarded());
    brick.prepareBrick(window(0, 4, 8), GP, nullptr);
    EXPECT_NE(brick.getClock(), nullptr);
    // The player must be given the new clock with each preparation, or it would keep pointing at
    // the one from before the discard.
    EXPECT_EQ(brick.getPlayer().getClock(), brick.getClock()) << "the player runs on the new clock";
    EXPECT_EQ(brick.getClock()->getTime(), 0.0) << "a new clock starts at 0";
}

TEST_F(ConductorFixture, VexoBrickInErrorIsReadyButNeverStartedStoppedOrSought)
{
    const ObjectRef scene(0x70u);
    // Nothing registered for the scene: default parameters name no video.
    const u32 block = m_conductor.addBlock(GP, BlockDescriptor());
    VexoBrick* brick = m_conductor.addBrick<VexoBrick>(GP, block, window(0, 0, 16));
    brick->setSceneUID(scene);
    m_conductor.update();
    ASSERT_TRUE(brick->getPlayer().hasError());
    EXPECT_EQ(brick->getPlayer().getParam().m_channelID, String8("MainChannel"));
    // A brick in error has to answer ready, otherwise one missing video would keep the whole score
    // from starting or seeking.
    EXPECT_TRUE(brick->isBrickReady());
    // Two more updates bring the wrapper from Preparing through Ready to Started, while its player
    // stays where it was.
    m_conductor.update();
    m_conductor.update();
    const Brick* wrapper = m_conductor.getScore(GP)->findBlockById(block)->getBricks()[0];
    EXPECT_EQ(wrapper->getState(), BrickState_Started);
    EXPECT_EQ(brick->getPlayer().getState(), VexoPlayer::State_Preparing) << "the player itself was not started";
    // Called directly: the brick swallows the seek, so the player's seek time stays 0 and the
    // brick still answers ready.
    brick->seekBrick(3.0f);
    EXPECT_TRUE(brick->isBrickReady());
    EXPECT_EQ(brick->getPlayer().getSeekTime(), 0.0);

    // A seek of the whole score: the brick passes through Seeking and lets
    // the score through within the frame, as a player that works would.
    MusicScore& score = *m_conductor.getScore(GP);
    score.requestSeek(MusicScoreTime{0, 4.0f});
    m_conductor.update();
    EXPECT_FALSE(score.isSeekPending());
    EXPECT_EQ(wrapper->getState(), BrickState_Started);
    EXPECT_TRUE(m_conductor.isReady(GP));
    // The beat has to reach the target of the seek before the next update is asked to end the
    // seeking phase.
    setBeat(GP, 4.0f);
    m_conductor.update();
    EXPECT_FALSE(score.isSeeking()) << "the seeking phase is over";
    EXPECT_EQ(brick->getPlayer().getSeekTime(), 0.0) << "the player in error was not sought";

    m_conductor.removeBlock(GP, block);
    // Removing the block stops a started brick at once, but the stop is not passed on to a player
    // in error.
    EXPECT_EQ(brick->getPlayer().getState(), VexoPlayer::State_Preparing);
    m_conductor.update();
    // Unlike start, stop and seek, the discard does reach the player and returns it to Idle.
    EXPECT_EQ(brick->getPlayer().getState(), VexoPlayer::State_Idle) << "still discarded";
    m_conductor.update();
    EXPECT_EQ(m_conductor.getScore(GP)->findBlockById(block), nullptr);
}
