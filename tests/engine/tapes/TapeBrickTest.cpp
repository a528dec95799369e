// The tape brick: ticks from the local beat once the score has played, seeks
// at whole ticks, scene and single-player modes, its diagnostics text and its
// leaving of the metronome.

#include "TapeOwnersTestSupport.h"
#include "TapePlayTestSupport.h"

#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tapes/TapeBrick.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QAN;
using namespace TapePlayTest;
using namespace TapeOwnersTest;

namespace
{

// Fixture for bricks that drive tapes in one scene. The scene reference is both the key players
// register under and what a scene-mode brick is initialised with, so the two must match.
class TapeBrickTest : public TapeOwnersFixture
{
protected:
    void SetUp() override
    {
        TapeOwnersFixture::SetUp();
        World* world = makeWorld("maps/main.isc");
        // Scene names are kept lower-case.
        world->getRootScene()->setUniqueName(String8("Main"));
        m_scene = world->getRootScene()->getRef();
    }
    // Builds a player whose tape has a single clip, "a", starting at tick 0. The default of 240
    // ticks is ten beats. The name is set after construction because only the diagnostics test
    // reads it.
    std::unique_ptr<PlayedTape> tape(const char* name, TapeClock clock, s32 duration = 240)
    {
        auto played = std::make_unique<PlayedTape>(m_journal, std::vector<ClipRow>{{"a", 0, duration}}, clock);
        played->tape.m_name = name;
        return played;
    }
    // Copies the brick's player list into a std::vector, keeping its order, so a test can compare
    // it with a literal list.
    static std::vector<TapePlayer*> driven(const TapeBrick& brick)
    {
        const vector<TapePlayer*>& players = brick.m_coordinator.getUpdatingPlayers();
        return std::vector<TapePlayer*>(players.begin(), players.end());
    }

    Journal m_journal;
    // Taken anew in each SetUp, since a test that rebuilds the fixture gets another scene.
    ObjectRef m_scene;
};

} // namespace

// The score given to prepareBrick decides whose playback is waited for. Until that score has been
// seen playing, updates leave the elapsed time alone; afterwards pausing it no longer matters.
TEST_F(TapeBrickTest, TicksFollowTheLocalBeatOnlyOnceTheScoreHasPlayed)
{
    // A beat is 24 ticks, so 2.5 beats are 60 ticks; the expected times below rest on this.
    EXPECT_DOUBLE_EQ(convertBeatTimeToTapeTime(2.5), 60.0);
    auto played = tape("world/intro.tape", TapeClock_ConductorGameplay);
    TapeBrick brick;
    brick.init(played->player);
    brick.prepareBrick(BrickDescriptor(), MusicScoreType_Gameplay, nullptr);
    brick.startBrick();
    ASSERT_TRUE(played->player->isPlaying());
    const f64 before = played->player->getElapsedTime();

    // A new score is paused: the brick runs but its tape stands.
    brick.updateBrick(2.5f);
    EXPECT_EQ(played->player->getElapsedTime(), before);
    // The menu score playing does not move a tape on the gameplay score.
    m_conductor.resume(MusicScoreType_Menu);
    brick.updateBrick(2.5f);
    EXPECT_EQ(played->player->getElapsedTime(), before);

    m_conductor.resume(MusicScoreType_Gameplay);
    brick.updateBrick(2.5f);
    // The tape goes straight to 2.5 * 24 = 60 ticks; the earlier held updates leave no offset
    // behind.
    EXPECT_DOUBLE_EQ(played->player->getElapsedTime(), 60.0);
    // Once seen playing, the ticks keep following the local beat.
    m_conductor.pause(MusicScoreType_Gameplay);
    brick.updateBrick(3.0f);
    EXPECT_DOUBLE_EQ(played->player->getElapsedTime(), 72.0);
}

// Seeking needs neither a prepared nor a started brick here: 2.51 beats are 60.24 ticks, and the
// fraction is dropped before the clips are evaluated.
TEST_F(TapeBrickTest, SeekEvaluatesClipsAtTheTruncatedTick)
{
    auto played = tape("world/intro.tape", TapeClock_ConductorGameplay);
    TapeBrick brick;
    brick.init(played->player);
    brick.seekBrick(2.51f);
    // The clip reaches the seek point exactly: it is brought there, not entered.
    EXPECT_EQ(m_journal.log, "a@60");
    EXPECT_DOUBLE_EQ(played->player->getElapsedTime(), 60.0);
}

// Scene mode takes gameplay and custom clock players but leaves the engine clock one alone,
// although it is registered for the same scene. The loop runs once per value of the brick's
// auto-start argument.
TEST_F(TapeBrickTest, SceneModeTakesTheScenesPlayersNowAndLater)
{
    for (int autostart : {1, 0})
    {
        SCOPED_TRACE(autostart);
        auto early = tape("world/early.tape", TapeClock_ConductorGameplay);
        auto engine = tape("world/engine.tape", TapeClock_Engine);
        auto late = tape("world/late.tape", TapeClock_Custom);
        auto gone = tape("world/gone.tape", TapeClock_ConductorMenu);
        // With the flag set on every player, a difference in who plays can only come from the
        // brick's argument.
        for (TapePlayer* p : {early->player, engine->player, late->player, gone->player})
            p->m_autoStart = 1;
        registerForScene(TapeClock_ConductorGameplay, m_scene, early->player);
        registerForScene(TapeClock_Engine, m_scene, engine->player);

        TapeBrick brick;
        brick.init(m_scene, autostart);
        EXPECT_EQ(driven(brick), std::vector<TapePlayer*>({early->player}));
        // Registered after init, so this player reaches the brick through its observation of the
        // metronome. The one registered next is withdrawn again and must not remain in the list.
        registerForScene(TapeClock_Custom, m_scene, late->player);
        registerForScene(TapeClock_ConductorMenu, m_scene, gone->player);
        TapeMetronome::get().unregisterPlayer(TapeClock_ConductorMenu, m_scene, gone->player);
        EXPECT_EQ(driven(brick), std::vector<TapePlayer*>({early->player, late->player}));

        brick.startBrick();
        EXPECT_EQ(early->player->isPlaying(), autostart != 0);
        EXPECT_EQ(late->player->isPlaying(), autostart != 0);
        EXPECT_FALSE(engine->player->isPlaying());
        // Without auto-start the players still follow the beat once someone
        // plays them.
        if (!autostart)
        {
            early->player->play();
            m_conductor.resume(MusicScoreType_Gameplay);
            brick.updateBrick(1.0f);
            // The first update, at beat 1, is tick 24 and becomes the start; beat 2 is tick 48, so
            // 48 - 24 = 24 ticks have elapsed.
            brick.updateBrick(2.0f);
            EXPECT_DOUBLE_EQ(early->player->getElapsedTime(), 24.0);
        }
        brick.stopBrick();
        EXPECT_FALSE(early->player->isPlaying());
        brick.discardBrick();
        // Rebuilds the world and the scene for the next pass. The framework's own SetUp and
        // TearDown surround the test, so the calls stay paired.
        TearDown();
        SetUp();
    }
}

// In single-player mode init raises the player's own auto-start flag, so starting the brick plays
// a tape that did not ask for it.
TEST_F(TapeBrickTest, SinglePlayerModeStartsThePlayerWhateverItsFlag)
{
    auto played = tape("world/intro.tape", TapeClock_ConductorMenu);
    ASSERT_EQ(played->player->m_autoStart, 0u);
    TapeBrick brick;
    brick.init(played->player);
    EXPECT_EQ(brick.m_mode, TapeBrickMode_SinglePlayer);
    EXPECT_EQ(played->player->m_autoStart, 1u);
    brick.startBrick();
    EXPECT_TRUE(played->player->isPlaying());
}

// Names are shown without directory and extension, split into playing and stopped, each group in
// registration order. The order a, intro, b therefore gives "a;b" as the stopped list.
TEST_F(TapeBrickTest, InfosNameThePlayingAndStoppedTapes)
{
    TapeBrick idle;
    EXPECT_STREQ(idle.getBrickInfos().cStr(), "Warning: Uninitialized!");
    EXPECT_STREQ(idle.getBrickName().cStr(), "Tape");

    auto intro = tape("world/intro.tape", TapeClock_ConductorGameplay);
    auto a = tape("world/songs/a.tape", TapeClock_ConductorGameplay);
    auto b = tape("b.tape", TapeClock_ConductorGameplay);
    registerForScene(TapeClock_ConductorGameplay, m_scene, a->player);
    registerForScene(TapeClock_ConductorGameplay, m_scene, intro->player);
    registerForScene(TapeClock_ConductorGameplay, m_scene, b->player);
    intro->player->play();
    TapeBrick brick;
    brick.init(m_scene, 1);
    EXPECT_STREQ(brick.getBrickInfos().cStr(), "[main] Playing: intro | Stopped: a;b ");

    TapeBrick single;
    single.init(intro->player);
    // Without a scene the brackets stay empty, and with nothing stopped only the blanks remain
    // after the label.
    EXPECT_STREQ(single.getBrickInfos().cStr(), "[] Playing: intro | Stopped:  ");
    brick.discardBrick();
}

// A scene-mode brick observes the metronome from init on, and both ways of ending it must remove
// that observer.
TEST_F(TapeBrickTest, LeavesTheMetronomeOnDiscardOrWhenDeleted)
{
    auto first = tape("world/first.tape", TapeClock_ConductorGameplay);
    auto second = tape("world/second.tape", TapeClock_ConductorGameplay);
    TapeBrick discarded;
    discarded.init(m_scene, 1);
    discarded.discardBrick();
    EXPECT_TRUE(discarded.isBrickDiscarded());
    registerForScene(TapeClock_ConductorGameplay, m_scene, first->player);
    EXPECT_TRUE(driven(discarded).empty());

    // A brick deleted without being discarded is no longer told (a stale
    // observer would be called in freed memory here).
    auto brick = std::make_unique<TapeBrick>();
    brick->init(m_scene, 1);
    // The first player was registered before this brick existed, so init has to collect it from
    // the metronome.
    EXPECT_EQ(driven(*brick), std::vector<TapePlayer*>({first->player}));
    brick.reset();
    registerForScene(TapeClock_ConductorGameplay, m_scene, second->player);
    const auto& observers = TapeMetronome::get().m_observersPerScene;
    // The entry must exist before the next line, because at() throws on an absent key.
    ASSERT_TRUE(observers.count(m_scene.getValue())) << "registering a player keeps the scene's list";
    EXPECT_TRUE(observers.at(m_scene.getValue()).empty()) << "with no brick left in it";
}
