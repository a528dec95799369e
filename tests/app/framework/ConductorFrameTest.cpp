// The conductor in the running program: made by the game interface at
// start-up and updated by the game's manager every frame, on the frame time
// the music-track manager gets from the sound manager.

#include "FrameworkTestSupport.h"

#include "engine/musicband/Conductor.h"
#include "engine/musicband/MusicTrackBrick.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/SoundManager.h"

#include <gtest/gtest.h>

using namespace QAN;
using QANTest::FrameworkHarness;

TEST(ConductorInTheFrame, ScoresFollowTheirTracksOnTheConsoleFrameTime)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    Conductor* conductor = Conductor::getptr();
    ASSERT_NE(conductor, nullptr) << "made at start-up";
    ASSERT_NE(SoundManager::getptr(), nullptr);
    ASSERT_NE(SoundManager::getptr()->getMusicTrackManager(), nullptr);
    harness.m_system->m_frameTime = 0.25; // half a beat at the default 120 per minute

    // A track brick whose window lies ahead of the score's beat 0.
    BlockDescriptor song;
    song.m_autoRemove = true;
    const u32 block = conductor->addBlock(MusicScoreType_Gameplay, song);
    BrickDescriptor d;
    d.m_absoluteStartBeat = 48;
    d.m_localStartBeat = 16;
    d.m_duration = 64;
    ASSERT_NE(conductor->addBrick<MusicTrackBrick>(MusicScoreType_Gameplay, block, d), nullptr);
    // The score stands at beat 0, before the brick's window: it reads ready
    // but has no beat to follow until the track plays.
    EXPECT_TRUE(conductor->isReady(MusicScoreType_Gameplay));
    harness.m_framework.runPass();
    conductor->resume(MusicScoreType_Gameplay);
    harness.m_framework.runPass();
    EXPECT_FALSE(conductor->isPlaying(MusicScoreType_Gameplay)) << "nothing prepared: the track does not play";
    EXPECT_EQ(conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay), 0.0f);
    conductor->removeBlock(MusicScoreType_Gameplay, block);
    for (int i = 0; i < 3; ++i)
        harness.m_framework.runPass();
    ASSERT_EQ(conductor->getScore(MusicScoreType_Gameplay)->findBlockById(block), nullptr);

    // Beats 16..80 of the track placed at score beat 0: inside its window at
    // once, the score is ready when the track is, and its beat is the
    // track's beat less 16.
    d.m_absoluteStartBeat = 0;
    const u32 playing = conductor->addBlock(MusicScoreType_Gameplay, song);
    ASSERT_NE(conductor->addBrick<MusicTrackBrick>(MusicScoreType_Gameplay, playing, d), nullptr);

    u32 frames = 0;
    while ((frames == 0 || !conductor->isReady(MusicScoreType_Gameplay)) && frames < 10)
    {
        harness.m_framework.runPass();
        ++frames;
    }
    ASSERT_TRUE(conductor->isReady(MusicScoreType_Gameplay));
    conductor->resume(MusicScoreType_Gameplay);
    const f32 before = conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay);
    EXPECT_NEAR(before, 0.2f, 1e-3f) << "0.1 s ahead of the track's beat 16";
    for (int i = 0; i < 8; ++i)
        harness.m_framework.runPass();
    EXPECT_TRUE(conductor->isPlaying(MusicScoreType_Gameplay));
    // Eight frames of a quarter second: four beats (the sound manager moves
    // the track before the game's manager updates the conductor).
    EXPECT_NEAR(conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay) - before, 4.0f, 1e-3f);
    EXPECT_EQ(conductor->getCurrentBeat(MusicScoreType_Menu).m_referenceLocalBeat, 0.0f) << "the menu score has no track";
}
