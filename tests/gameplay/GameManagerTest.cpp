// The generic game manager: the pause stack, the Start button, players and
// their iterator, checkpoints and the pending operation.

#include "GameplayTestSupport.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/MetronomeManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/zinput/ZInputManager.h"
#include "gameplay/Components/Common/CheckpointComponent.h"
#include "gameplay/Components/Misc/SaveNotificationComponent.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Events/PlayerEvents.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameScreens/GameScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace QAN;

namespace
{

// Used in two ways below: passed to resume() it lifts a pause whoever holds it, and
// getIndexPauseOwner() returns it when the pause stack is empty.
constexpr u32 kAny = GameManager::AnyOwner;

// Copies the engine's vector into a std::vector, so that EXPECT_EQ can compare it with a braced
// std::vector list and print both sides on a mismatch.
std::vector<u32> toStd(const vector<u32>& v)
{
    return std::vector<u32>(v.begin(), v.end());
}

// Each call makes a fresh template, so the spawn offsets one checkpoint adds to its own do not
// show up in another.
CheckpointComponent_Template* newCheckpointTemplate()
{
    return new (MemoryId::mId_Serialization) CheckpointComponent_Template();
}

// Four pads; a pad's Start button reads JustReleased when armed.
class ScriptedPads : public InputAdapter
{
public:
    u32 getMaxPadCount() override { return 4; }
    // The first parameter is ignored, so the answer depends on the pad alone. The flag is not
    // consumed by reading: a pad stays armed for each later poll until the test clears it.
    void getGamePadButtons(u32, u32 pad, PressStatus* out, u32 count) override
    {
        // Every requested button is written first, so the caller's buffer keeps no old state.
        // Start is then overwritten only if count is large enough to contain its slot.
        for (u32 i = 0; i < count; ++i)
            out[i] = Released;
        if (pad < 4 && m_startReleased[pad] && count > GameManager::StartButton)
            out[GameManager::StartButton] = JustReleased;
    }
    bool isPadConnected(u32 pad) const override { return pad < 4 && m_connected[pad]; }

    bool m_startReleased[4] = {};
    // All four pads start connected, so a test only has to switch off the ones it wants missing.
    bool m_connected[4] = {true, true, true, true};
};

class ErrorTRC : public TRCManagerAdapter
{
public:
    bool isDisplayingError() const override { return m_error; }
    bool m_error = false;
};

// A screen that lets the game pause and counts its pause menus.
class PausableScreen : public GameScreen
{
public:
    int canPause() override { return 1; }
    // Keeps the argument of each call in order: 1 for a menu opened, 0 for one closed. The history
    // shows surplus calls as well as missing ones.
    void displayPauseMenu(int show) override { m_menu.push_back(show); }
    std::vector<int> m_menu;
};

// Logs the m_startDead value of each activation change in the order the events arrive. Events of
// another type fail the cast and leave the log as it was.
class ActivationRecorder : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (auto* changed = DynamicCast<EventPlayerActivationChanged>(event))
            m_startDead.push_back(changed->m_startDead);
    }
    String8 getListenerName() const override { return String8("ActivationRecorder"); }
    std::vector<s32> m_startDead;
};

// Runs a real GameManager against scripted pads and its own sound, input, metronome and event
// managers. m_game is declared last because members are destroyed in reverse order: it goes first,
// while the managers it works with still exist.
class GameManagerTest : public QANTest::GameplayActorFixture
{
protected:
    void SetUp() override
    {
        GameplayActorFixture::SetUp();
        // The current managers are remembered before they are replaced, since TearDown() has to
        // put these same pointers back.
        m_previousEvents = Singletons::get()->m_EventManager;
        m_previousMetronomes = Singletons::get()->m_MetronomeManager;
        Singletons::get()->m_EventManager = &m_events;
        Singletons::setMetronomeManager(&m_metronomes);
        // The default metronome is set running up front, because the pause test reads its paused
        // flag after every step and expects false whenever no level that stops the beat is on top.
        m_metronomes.resume(METRONOME_TYPE_DEFAULT);
        m_events.registerEvent(EventPlayerActivationChanged::GetClassCRCStatic(), &m_activations);
        // Comes last, so that the manager initialises with this fixture's event and metronome
        // managers already in the singletons.
        m_game.init();
    }

    // Undoes SetUp() in reverse. The game lets go of its resources while the fixture's managers
    // are still installed, the listener leaves m_events, and only then do the old pointers return.
    // The singletons must not keep pointing at m_events or m_metronomes, which die with the
    // fixture.
    void TearDown() override
    {
        m_game.unloadGameResources();
        m_game.destroyInternal();
        m_events.unregisterListener(&m_activations);
        Singletons::get()->m_EventManager = m_previousEvents;
        Singletons::setMetronomeManager(m_previousMetronomes);
        GameplayActorFixture::TearDown();
    }

    // Layers 0 .. n-1 switched off and the rest on.
    bool frozenBelow(u32 n) const
    {
        const WorldUpdate& update = WorldManager::getptr()->getWorldUpdate();
        // A layer passes when being inactive agrees with lying below n, so a layer wrongly frozen
        // fails just like one wrongly running. With n = 0 every layer has to be active.
        for (u32 layer = 0; layer < WorldUpdateLayer_Count; ++layer)
            if ((update.getLayer(layer).m_active == 0) != (layer < n))
                return false;
        return true;
    }

    ScriptedPads m_pads;
    SoundManager m_sound;
    ZInputManager m_input;
    MetronomeManager m_metronomes;
    EventManager m_events;
    ActivationRecorder m_activations;
    EventManager* m_previousEvents = nullptr;
    MetronomeManager* m_previousMetronomes = nullptr;
    GameManager m_game;
};

TEST_F(GameManagerTest, PauseStackPushesAboveTheTopAndResumesOnlyTheTop)
{
    enum Op
    {
        Pause,
        Resume
    };
    // One call and the full state expected after it. The steps share one manager, so each starts
    // from the stack the previous one left, and moving or removing a row changes what the later
    // rows should expect.
    struct Step
    {
        Op op;
        GamePauseLevel level;
        u32 owner;
        int result;
        GamePauseLevel top;
        // The value follows the levels on the stack: MENU alone gives 2 and TRC above it 6, while
        // CUTSCENE alone gives 1 and MENU above that 3. Popping the top brings back the value of
        // the level beneath, as in 3 back to 1.
        u32 soundState;
        bool metronomePaused;
    };
    const Step steps[] = {
        {Pause, GamePauseLevel_MENU, 1, 1, GamePauseLevel_MENU, 2, true},
        {Pause, GamePauseLevel_MENU, 1, 0, GamePauseLevel_MENU, 2, true},        // same level: refused
        {Pause, GamePauseLevel_TRC, kAny, 1, GamePauseLevel_TRC, 6, true},
        {Pause, GamePauseLevel_MENU, kAny, 0, GamePauseLevel_TRC, 6, true},      // under the top: refused
        {Resume, GamePauseLevel_MENU, kAny, 0, GamePauseLevel_TRC, 6, true},     // not the top
        {Resume, GamePauseLevel_TRC, kAny, 1, GamePauseLevel_MENU, 2, true},     // MENU's mask paused again
        {Resume, GamePauseLevel_MENU, 2, 0, GamePauseLevel_MENU, 2, true},       // owner 1 holds it
        {Resume, GamePauseLevel_MENU, kAny, 1, GamePauseLevel_NONE, 0, false},
        {Pause, GamePauseLevel_CUTSCENE, 0, 1, GamePauseLevel_CUTSCENE, 1, false}, // the beat goes on
        {Pause, GamePauseLevel_MENU, 0, 1, GamePauseLevel_MENU, 3, true},
        {Resume, GamePauseLevel_MENU, 0, 1, GamePauseLevel_CUTSCENE, 1, false},  // down to CUTSCENE: beat back
        {Resume, GamePauseLevel_CUTSCENE, 0, 1, GamePauseLevel_NONE, 0, false},
        {Pause, GamePauseLevel_NONE, 0, 0, GamePauseLevel_NONE, 0, false},
        {Resume, GamePauseLevel_MENU, kAny, 0, GamePauseLevel_NONE, 0, false},   // empty stack
    };
    // Taken before the first step because the counter is checked relative to its starting value:
    // one less while anything is paused, and back to this value when the stack is empty.
    const s32 gameplayInput = m_input.getInputModeCounter(ZInputManager::Cat_GamePlay);
    u32 index = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(index++);
        const int result = s.op == Pause ? m_game.pause(s.level, 0, s.owner) : m_game.resume(s.level, 0, s.owner);
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(m_game.getCurrentPauseLevel(), s.top);
        EXPECT_EQ(m_sound.getPauseState(), s.soundState);
        // The pause level doubles as the number of frozen layers, so its numeric value goes
        // straight into the check. Level NONE must leave all layers running.
        EXPECT_TRUE(frozenBelow(u32(s.top)));
        EXPECT_EQ(m_metronomes.isPaused(METRONOME_TYPE_DEFAULT), s.metronomePaused);
        EXPECT_EQ(m_game.m_isInPause, s.top != GamePauseLevel_NONE ? 1 : 0);
        // Gameplay input is switched off once while paused, whatever the depth.
        EXPECT_EQ(m_input.getInputModeCounter(ZInputManager::Cat_GamePlay),
                  gameplayInput - (s.top != GamePauseLevel_NONE ? 1 : 0));
    }
}

TEST_F(GameManagerTest, PauseOwnerAndTheMainPlayerTakingIt)
{
    // Chosen to differ from both the owner that pauses (1) and the argument of
    // setIndexMainPauseOwner() (0), so the 3 read back later can only come from this field.
    m_game.m_mainIndexPlayerControllerId = 3;
    EXPECT_EQ(m_game.getIndexPauseOwner(), kAny);
    m_game.setIndexMainPauseOwner(0); // empty stack: nothing to hand over
    EXPECT_EQ(m_game.getIndexPauseOwner(), kAny);
    ASSERT_EQ(m_game.pause(GamePauseLevel_MENU, 0, 1), 1);
    // Rewrites the owner of the pause already on the stack without popping it. The former owner 1
    // is then refused by resume() and controller 3 is accepted.
    m_game.setIndexMainPauseOwner(0);
    EXPECT_EQ(m_game.getIndexPauseOwner(), 3u);
    EXPECT_EQ(m_game.resume(GamePauseLevel_MENU, 0, 1), 0);
    EXPECT_EQ(m_game.resume(GamePauseLevel_MENU, 0, 3), 1);
}

TEST_F(GameManagerTest, StartButtonPausesAndResumesOnlyWhenAllowed)
{
    PausableScreen screen;
    SystemAdapter system;
    ErrorTRC trc;
    m_game.setGameScreen(&screen);
    // Player 0 takes controller 0 and player 1 controller 1. Pads 2 and 3 stay without a player,
    // which the case for pad 2 relies on.
    m_game.changePlayerConnection(1, 0, 0, 0);
    m_game.changePlayerConnection(1, 1, 1, 0);
    // Player 1 is connected like player 0 and differs in this flag, so a refused Start on pad 1
    // comes from the permission and not from a missing player.
    m_game.getPlayer(1)->m_canPause = 0;

    struct Case
    {
        const char* what;
        u32 pad;
        bool osUI;
        bool trcError;
        GamePauseLevel expected;
    };
    const Case cases[] = {
        {"start of a persistent player", 0, false, false, GamePauseLevel_MENU},
        {"second start resumes", 0, false, false, GamePauseLevel_NONE},
        {"player who may not pause", 1, false, false, GamePauseLevel_NONE},
        {"pad of no player", 2, false, false, GamePauseLevel_NONE},
        {"system interface shown", 0, true, false, GamePauseLevel_NONE},
        {"platform error shown", 0, false, true, GamePauseLevel_NONE},
    };
    // The cases run in order on one manager. The first opens the menu and the second closes it, so
    // each of the remaining four starts unpaused and must stay that way.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Armed for a single updatePauseMode() and cleared right after it. Left armed, the pad
        // would press Start again in the next case and toggle the pause.
        m_pads.m_startReleased[c.pad] = true;
        system.m_isOSUIActive = c.osUI;
        trc.m_error = c.trcError;
        m_game.updatePauseMode();
        m_pads.m_startReleased[c.pad] = false;
        EXPECT_EQ(m_game.getCurrentPauseLevel(), c.expected);
    }
    // One opening and one closing, from the first two cases. The four refused presses must not
    // have touched the menu at all.
    EXPECT_EQ(screen.m_menu, (std::vector<int>{1, 0}));
    // The last case leaves the platform error raised, which would block the system pause tested
    // next.
    trc.m_error = false;
    system.m_isOSUIActive = 0;

    // The HOME menu pauses through the system flags, which the manager clears.
    system.m_isInSystemPause = 1;
    m_game.updatePauseMode();
    EXPECT_EQ(m_game.getCurrentPauseLevel(), GamePauseLevel_MENU);
    EXPECT_EQ(system.m_isInSystemPause.load(), 0);
    // Leaving the system pause has a flag of its own: clearing m_isInSystemPause does not resume
    // the game, as the MENU level checked above shows.
    system.m_isInSystemUnPause = 1;
    m_game.updatePauseMode();
    EXPECT_EQ(m_game.getCurrentPauseLevel(), GamePauseLevel_NONE);
    EXPECT_EQ(system.m_isInSystemUnPause, 0);

    // Without a screen that allows it the base manager never pauses.
    m_game.setGameScreen(nullptr);
    // The same pad and player that opened the menu in the first case, so the missing screen is
    // what makes the difference.
    m_pads.m_startReleased[0] = true;
    m_game.updatePauseMode();
    EXPECT_EQ(m_game.getCurrentPauseLevel(), GamePauseLevel_NONE);
}

TEST_F(GameManagerTest, IteratorsWalkTheirOwnRangeAndWrapInsideIt)
{
    // No configuration: 5 local slots of 10.
    ASSERT_EQ(m_game.getMaxLocalPlayers(), 5u);
    // Ten players with five local ones give the ranges used below: local 0 to 4, online 5 to 9.
    ASSERT_EQ(m_game.getMaxPlayers(), 10u);
    // Players 1 and 3 are active in the local range and 8 in the online one, so both the activated
    // and the disabled filter have something to keep and something to skip.
    m_game.getPlayer(1)->m_active = 1;
    m_game.getPlayer(3)->m_active = 1;
    m_game.getPlayer(8)->m_active = 1;
    struct Case
    {
        u32 type;
        u32 start;
        std::vector<u32> expected;
    };
    // A start outside the range begins at its first index: online from 0 gives 5. Filters apply
    // while walking: local and activated from 2 passes 2, 3, 4, 0, 1 and keeps 3 and 1, while
    // online and disabled from 8 skips the active 8 and yields 9, 5, 6, 7.
    const Case cases[] = {
        {PlayerIterator_Online, 0, {5, 6, 7, 8, 9}},
        {PlayerIterator_Local, 0, {0, 1, 2, 3, 4}},
        {PlayerIterator_Local, 3, {3, 4, 0, 1, 2}},
        {PlayerIterator_Online, 7, {7, 8, 9, 5, 6}},
        {PlayerIterator_NoFilter, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {PlayerIterator_Local | PlayerIterator_Activated, 2, {3, 1}},
        {PlayerIterator_Online | PlayerIterator_Disabled, 8, {9, 5, 6, 7}},
        {PlayerIterator_Local | PlayerIterator_PlayerType_Ghost, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " from " << c.start);
        std::vector<u32> seen;
        PlayerIterator it(c.type);
        // end() is tested before the first visit, so a filter that matches nobody, such as the
        // ghost case, never enters the body.
        for (it.start(c.start); !it.end(); ++it)
        {
            seen.push_back(it.getIdx());
            // Dereferencing and getIdx() must name the same player, after a wrap as well.
            EXPECT_EQ((*it)->m_index, it.getIdx());
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(GameManagerTest, ConnectionsMoveControllersAndTellWhetherThePlayerStartsDead)
{
    EXPECT_EQ(toStd(m_game.getAvailablePlayerControllers()), (std::vector<u32>{0, 1, 2, 3}));
    m_game.changePlayerConnection(1, 1, 2, 0);
    // find() returns -1 for a missing value: controller 2 left the free list when player 1 took
    // it.
    EXPECT_EQ(m_game.getAvailablePlayerControllers().find(2), -1);
    EXPECT_EQ(m_game.getLocalPlayerFromControllerId(2), m_game.getPlayer(1));
    EXPECT_TRUE(m_game.getPlayer(1)->m_active);
    m_game.changePlayerConnection(0, 1, 2, 0);
    const vector<u32>& free = m_game.getAvailablePlayerControllers();
    ASSERT_EQ(free.size(), 4u);
    // The controller given back joins the end of the list and does not return to its old place, so
    // the order becomes 0, 1, 3, 2.
    EXPECT_EQ(free.back(), 2u);
    EXPECT_FALSE(m_game.getPlayer(1)->m_active);
    EXPECT_EQ(m_game.getPlayer(1)->m_controllerId, Player::NoController);
    m_game.changePlayerConnection(1, 1, 2, 0);
    // First connection alive, the disconnection and a second connection dead.
    EXPECT_EQ(m_activations.m_startDead, (std::vector<s32>{0, 1, 1}));
    // An index without a player is ignored.
    m_game.changePlayerConnection(1, 99, 0, 0);
    // Index 99 lies beyond the ten players. Neither call may send an activation event, so the log
    // still holds three entries.
    m_game.changePlayerConnection(0, 99, 0, 0);
    EXPECT_EQ(m_activations.m_startDead.size(), 3u);
}

TEST_F(GameManagerTest, NextAvailablePlayerNeedsAnActiveLocalPlayer)
{
    m_game.setMainIndexPlayer(2, 0);
    EXPECT_FALSE(m_game.getPlayer(2)->m_isAvailable);
    EXPECT_EQ(m_game.getNextAvailablePlayerIndex(0), 2u); // nobody active: the main player
    // With player 0 active the fallback to the main player no longer applies, and the search looks
    // for a free local slot from index 0.
    m_game.changePlayerConnection(1, 0, 0, 0);
    EXPECT_EQ(m_game.getNextAvailablePlayerIndex(0), 1u); // 0 is persistent, 2 is the main one
    // Pad 0 is still plugged in but belongs to player 0, so no controller is left for a newcomer.
    m_pads.m_connected[1] = m_pads.m_connected[2] = m_pads.m_connected[3] = false;
    EXPECT_EQ(m_game.getNextAvailablePlayerIndex(1), GameManager::NoIndex); // no free connected pad
    // Clearing the main player makes its slot available again, undoing what setMainIndexPlayer(2,
    // 0) did.
    m_game.setMainIndexPlayer(GameManager::NoIndex, GameManager::NoIndex);
    EXPECT_TRUE(m_game.getPlayer(2)->m_isAvailable);
}

TEST_F(GameManagerTest, RegisteredActorWithAMainModeIsCurrentOnlyInIt)
{
    const StringID screen("screen");
    Actor* actor = addActor("dancer");
    Player* player = m_game.getPlayer(0);
    // The second argument is the mode being registered and the last one the main mode. Registering
    // the same actor again for mode 3 extends its existing entry, which is why one entry with
    // modes 1 and 3 is expected.
    player->registerActor(actor->getRef(), 1, screen, 0, 1, 0, 3);
    player->registerActor(actor->getRef(), 3, screen, 0, 1, 0, 3);
    ASSERT_EQ(player->m_registeredActors.size(), 1u);
    EXPECT_EQ(toStd(player->m_registeredActors[0].m_gameModes), (std::vector<u32>{1, 3}));
    // Three different situations: mode 1 is registered but is not the main one, mode 3 is both,
    // and mode 2 was never registered. Only mode 3 may yield an actor.
    for (u32 mode : {1u, 3u, 2u})
    {
        player->changeGameMode(mode, screen);
        EXPECT_EQ(player->getCurrentActor().isValid(), mode == 3) << "mode " << mode;
        EXPECT_EQ(player->getActorForMode(mode, screen, 1).isValid(), mode == 3) << "mode " << mode;
    }
    // The player is now in mode 2 and has no current actor, yet the registration still holds and
    // the actor still leads back to its player.
    EXPECT_TRUE(player->isRegisteredActor(actor->getRef()));
    EXPECT_EQ(m_game.getPlayerFromActor(actor->getRef()), player);
}

// Adds helpers that set up checkpoints in one world and players whose actors are current, the
// state that the checkpoint searches and teleports start from.
class CheckpointTest : public GameManagerTest
{
protected:
    Actor* addCheckpoint(const char* name, u32 index, CheckpointComponent_Template* t)
    {
        Actor* actor = addActor(name, {t});
        auto* component = actor->GetComponent<CheckpointComponent>();
        // A gtest ASSERT returns without a value and so cannot be used in a function that returns
        // an Actor*. Hence the EXPECT and the separate null check before the index is written.
        EXPECT_NE(component, nullptr);
        if (component)
            component->m_index = index;
        m_game.registerCheckpoint(kWorld, actor->getRef());
        return actor;
    }

    // A connected player whose current actor is `actor`.
    void addActivePlayer(u32 index, Actor* actor)
    {
        const StringID screen("screen");
        // The actor is registered for this same screen and for mode 0. Both have to match the
        // current ones for it to become the player's current actor.
        m_game.setCurrentGameScreenID(screen);
        Player* player = m_game.getPlayer(index);
        player->registerActor(actor->getRef(), 0, screen, 0, 1, 0, Player::NoMode);
        // The mode is written directly, so resetCurrentRegisteredActors() must follow to work out
        // the current actor for it.
        player->m_currentMode = 0;
        player->resetCurrentRegisteredActors(screen, 0);
        // The player index also serves as the controller id, so indices used with this helper have
        // to stay within the four pads.
        m_game.changePlayerConnection(1, index, index, 0);
        ASSERT_EQ(m_game.getActivePlayer(index), actor);
    }

    // Checkpoints are registered and looked up per world, so a test must use this reference for
    // both. A search in world 0x52 finds nothing.
    static constexpr ObjectRef kWorld{0x51};
};

TEST_F(CheckpointTest, IndexSearchWrapsRoundInBothDirections)
{
    Actor* one = addCheckpoint("one", 1, newCheckpointTemplate());
    Actor* three = addCheckpoint("three", 3, newCheckpointTemplate());
    Actor* seven = addCheckpoint("seven", 7, newCheckpointTemplate());
    struct Case
    {
        u32 index;
        int forward;
        Actor* expected;
    };
    // Indices 1, 3 and 7 exist. From 4 upwards the next is 7; from 8 nothing follows, so the
    // search wraps to 1. From 2 downwards it finds 1, and from 0 it wraps to 7. An exact hit, such
    // as 3, is returned in either direction.
    const Case cases[] = {
        {4, 1, seven}, {8, 1, one}, {2, 0, one}, {0, 0, seven}, {3, 1, three}, {3, 0, three}, {0, 1, one},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_game.getCheckpointFromIndex(kWorld, c.index, c.forward), c.expected)
            << "from " << c.index << (c.forward ? " up" : " down");
    EXPECT_EQ(m_game.getCheckpointFromIndex(ObjectRef(0x52), 0, 1), nullptr);
    EXPECT_EQ(m_game.getFirstCheckpoint(kWorld), one);
}

TEST_F(CheckpointTest, TeleportPlacesEveryPlayerAndMovesTheCameraWithTheFirstOnly)
{
    auto* t = newCheckpointTemplate();
    // The offsets differ in both x and y, so the camera position checked at the end tells which
    // one was used.
    t->m_spawnOffsets.push_back(Vec2d(10.f, 0.f));
    t->m_spawnOffsets.push_back(Vec2d(20.f, 5.f));
    Actor* checkpoint = addCheckpoint("checkpoint", 4, t);
    Actor* a = addActor("a");
    Actor* b = addActor("b");
    addActivePlayer(0, a);
    addActivePlayer(2, b);
    // Set before the camera manager is created, so that it exists with the fixture's event manager
    // from the start.
    CameraControllerManager::setEventManager(&m_events);
    CameraControllerManager* camera = CameraControllerManager::create<CameraControllerManager>(1);
    ASSERT_NE(camera, nullptr);
    // Drops the events recorded during setup, so the counts below cover the teleport alone.
    recorder("a").m_classes.clear();
    recorder("b").m_classes.clear();

    m_game.teleportToCheckpoint(checkpoint);
    for (const char* name : {"a", "b"})
    {
        const std::vector<u32>& seen = recorder(name).m_classes;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), EventTeleport::GetClassCRCStatic()), 1) << name;
    }
    const Vec3d cam = camera->getCameraData().m_pos;
    // The camera lands at the checkpoint plus (10, 0), the first offset. Had the second player
    // moved it too, it would stand at plus (20, 5).
    EXPECT_FLOAT_EQ(cam.m_x, checkpoint->get2DPos().m_x + 10.f);
    EXPECT_FLOAT_EQ(cam.m_y, checkpoint->get2DPos().m_y);
    EXPECT_EQ(m_game.getCurrentCheckpoint(), checkpoint);
    // Destroyed inside the test, before the fixture's event manager it was given goes away.
    CameraControllerManager::destroy();
}

TEST_F(CheckpointTest, PendingOperationRunsOnceAtTheNextUpdate)
{
    // Save, then reset twice within one frame: only the last request runs.
    m_game.teleportToFirstCheckpoint(kWorld, 1); // no checkpoint: nothing asked
    EXPECT_EQ(m_game.getNextOperation(), GAMEOPERATION_NONE);
    addCheckpoint("first", 0, newCheckpointTemplate());
    // Only records the request; the save itself happens in the next update(), which also clears
    // the pending operation.
    m_game.teleportToFirstCheckpoint(kWorld, 1);
    EXPECT_EQ(m_game.getNextOperation(), GAMEOPERATION_SAVECHECKPOINT);
    m_game.update(0.f);
    EXPECT_EQ(m_game.getNextOperation(), GAMEOPERATION_NONE);
    ASSERT_NE(m_game.getCheckpointData(), nullptr);
    // Kept to compare after the load: an archive that was written to instead of read would have
    // changed its size.
    const u32 saved = m_game.getCheckpointData()->getSize();
    EXPECT_GT(saved, 0u);
    m_game.resetToLastCheckpoint(0);
    m_game.resetToLastCheckpoint(1);
    EXPECT_EQ(m_game.getNextOperation(), GAMEOPERATION_LOADCHECKPOINT);
    // Both resets asked for the same operation, so one update() has to leave nothing pending.
    m_game.update(0.f);
    EXPECT_EQ(m_game.getNextOperation(), GAMEOPERATION_NONE);
    // The load read the archive back without writing into it.
    EXPECT_EQ(m_game.getCheckpointData()->getSize(), saved);
}

TEST_F(CheckpointTest, ReachingTheCurrentCheckpointIsNewsOnlyWhenForced)
{
    Actor* checkpoint = addCheckpoint("checkpoint", 1, newCheckpointTemplate());
    struct Counter : IEventListener
    {
        void onEvent(Event* e) override { senders.push_back(e->getSender()); }
        String8 getListenerName() const override { return String8("Counter"); }
        std::vector<ObjectRef> senders;
    } counter;
    m_events.registerEvent(EventCheckpointReached::GetClassCRCStatic(), &counter);
    // The checkpoint is not the current one yet, so this call sends an event even without force.
    // Once it is current, the unforced call stays silent and the forced one sends the second
    // event.
    m_game.onReachedCheckpoint(checkpoint->getRef(), 0);
    m_game.setCurrentCheckpoint(checkpoint);
    m_game.onReachedCheckpoint(checkpoint->getRef(), 0);
    m_game.onReachedCheckpoint(checkpoint->getRef(), 1);
    // The counter is a local, so it has to leave the event manager before the test returns.
    m_events.unregisterListener(&counter);
    EXPECT_EQ(counter.senders, (std::vector<ObjectRef>{checkpoint->getRef(), checkpoint->getRef()}));
}

} // namespace

namespace
{

// The platform's say on the save notice.
class NoticeTRC : public TRCManagerAdapter
{
public:
    int canDisplaySaveNotification() const override { return m_allowed; }
    int m_allowed = 1;
};

TEST_F(GameManagerTest, SaveNoticeShowsOnceHidesOnlyWhenForcedAndObeysThePlatform)
{
    auto* t = new (MemoryId::mId_Serialization) SaveNotificationComponent_Template();
    Actor* actor = addActor("notice", {t});
    auto* notice = actor->GetComponent<SaveNotificationComponent>();
    ASSERT_NE(notice, nullptr);
    NoticeTRC trc;
    // Counts the EventShow events the notice actor has received. Hiding sends one too, so the
    // number grows with each real change of visibility.
    const auto showCount = [&] {
        return std::count(recorder("notice").m_classes.begin(), recorder("notice").m_classes.end(),
                          EventShow::GetClassCRCStatic());
    };

    m_game.displaySaveNotification(1, 0); // no notice actor set
    EXPECT_EQ(showCount(), 0);
    m_game.setSaveNotificationActor(actor->getRef());

    struct Case
    {
        const char* what;
        int allowed;
        int visible;
        int force;
        bool shownAfter;
        // A running total since the start of the test, not the events of one case: showing brings
        // it to 1 and the forced hide to 2, while calls that change nothing leave it alone.
        long events;
    };
    const Case cases[] = {
        {"platform refuses", 0, 1, 1, false, 0},
        {"shown", 1, 1, 0, true, 1},
        {"already shown, not forced", 1, 1, 0, true, 1},
        {"already shown, forced: no second fade", 1, 1, 1, true, 1},
        {"hide without force while shown", 1, 0, 0, true, 1},
        {"hide forced", 1, 0, 1, false, 2},
        {"hide when hidden", 1, 0, 1, false, 2},
    };
    for (const Case& c : cases)
    {
        trc.m_allowed = c.allowed;
        m_game.displaySaveNotification(c.visible, c.force);
        // canShowNotification() is true while the notice is hidden, hence the negation.
        EXPECT_EQ(!notice->canShowNotification(), c.shownAfter) << c.what;
        EXPECT_EQ(showCount(), c.events) << c.what;
    }
}

// A notice that finishes loading is hidden (its actor told so) and becomes the game
// manager's save notice; a second one never takes its place. Once a save is
// over the notice goes only after it has been on screen for the minimum
// time, and going again does nothing.
TEST_F(GameManagerTest, SaveNoticeRegistersHiddenAndEndsAfterItsMinimumTime)
{
    QANTest::SetClock clock;
    NoticeTRC trc;
    // Each actor gets a template of its own, so the two notices share no component data.
    const auto make = [this](const char* name) {
        return addActor(name, {new (MemoryId::mId_Serialization) SaveNotificationComponent_Template()});
    };
    Actor* actor = make("notice");
    Actor* second = make("second");
    // Adding the actor does not register its notice; that happens in onFinalizeLoad().
    EXPECT_EQ(m_game.getSaveNotificationActor(), ObjectRef()); // loaded, not finished
    // Finished loading as a scene finishes it: hidden (one fade), the first
    // one registered.
    actor->onFinalizeLoad(0);
    // Finalised after the first actor, whose registration therefore has to survive.
    second->onFinalizeLoad(0);
    EXPECT_EQ(m_game.getSaveNotificationActor(), actor->getRef());
    const auto* notice = actor->GetComponent<SaveNotificationComponent>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->canShowNotification());
    EXPECT_NE(second->GetComponent<SaveNotificationComponent>(), nullptr);
    const auto fades = [&] {
        return std::count(recorder("notice").m_classes.begin(), recorder("notice").m_classes.end(),
                          EventShow::GetClassCRCStatic());
    };

    struct Step
    {
        const char* what;
        bool saving;
        f64 now;
        bool shownAfter;
        // A running total that starts at 1, because onFinalizeLoad() already sent one event when
        // it hid the notice.
        long fadesAfter;
    };
    // With a minimum of 2.0 and the notice shown at 2.0, it stays at 3.99 (1.99 elapsed) and goes
    // at 4.0, so the limit itself counts as reached. The second showing is timed from 10.0 and not
    // from the first one; at 12.5 it has lasted 2.5.
    const Step steps[] = {
        {"nothing to end while hidden", false, 1.0, false, 1},
        {"the save shows it", true, 2.0, true, 2},
        {"the save is over, too soon to go", false, 3.0, true, 2},
        {"just under the minimum", false, 3.99, true, 2},
        {"the minimum reached: it goes", false, 4.0, false, 3},
        {"gone: nothing more", false, 9.0, false, 3},
        {"a later save shows it again", true, 10.0, true, 4},
        {"and it goes after its own minimum", false, 12.5, false, 5},
    };
    for (const Step& s : steps)
    {
        // Set before the call, because both showing and ending the notice depend on the current
        // time.
        clock.m_now = s.now;
        if (s.saving)
            m_game.displaySaveNotification(1, 0);
        else
            m_game.endSaveNotification(2.0);
        EXPECT_EQ(!notice->canShowNotification(), s.shownAfter) << s.what;
        EXPECT_EQ(fades(), s.fadesAfter) << s.what;
    }
}

TEST_F(GameManagerTest, EmptyingTheLevelStateDropsEveryCheckpointArchiveOnly)
{
    ActorsManager actors;
    ActorsManager* previous = Singletons::get()->m_ActorsManager;
    // The game manager reaches the actors manager through the singletons, so the local one has to
    // be installed before any level state is emptied.
    Singletons::get()->m_ActorsManager = &actors;
    Actor* a = addActor("a");
    Actor* b = addActor("b");
    Actor* quiet = addActor("quiet");
    // Switched off before registration, which must then refuse this actor while accepting the
    // other two.
    quiet->setSerializable(0);
    for (Actor* actor : {a, b, quiet})
        actors.registerSerializeDataActor(actor);
    EXPECT_FALSE(actors.isActorRegistered(quiet));
    for (Actor* actor : {a, b})
    {
        ActorsManager::ActorDataContainer* data = actors.getSerializeDataActor(actor);
        ASSERT_NE(data, nullptr);
        // Both archives are filled in for each actor, so the test can tell that emptying the level
        // state clears m_checkpoint and leaves m_instance in place.
        data->m_checkpoint = new (MemoryId::mId_Gameplay) ArchiveMemory();
        data->m_instance = new (MemoryId::mId_Gameplay) ArchiveMemory();
    }
    // A second registration keeps the entry and its archives.
    ArchiveMemory* kept = actors.getSerializeDataActor(a)->m_instance;
    // Replacing the entry here would lose the archives already stored in it, so the pointer must
    // be the same afterwards.
    actors.registerSerializeDataActor(a);
    EXPECT_EQ(actors.getSerializeDataActor(a)->m_instance, kept);

    m_game.emptyCurrentLevelGameState();
    for (Actor* actor : {a, b})
    {
        EXPECT_EQ(actors.getSerializeDataActor(actor)->m_checkpoint, nullptr);
        EXPECT_NE(actors.getSerializeDataActor(actor)->m_instance, nullptr);
    }
    actors.unregisterSerializeDataActor(b);
    EXPECT_FALSE(actors.isActorRegistered(b));
    // Put back before the local manager is destroyed at the end of the test, so that TearDown()
    // finds the earlier one.
    Singletons::get()->m_ActorsManager = previous;
}

} // namespace
