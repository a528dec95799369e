/*
 * Drives the gameplay states and the song modules around them by hand, with a real module manager,
 * game manager and conductor but no loaded map. One part sends rated moves through a state's event
 * dispatch and checks the points and the broadcast score. Another builds modules, inspects their
 * flow nodes and runs frames until the flow switches to the recap or the main menu. The rest
 * covers the alternating-block state: queued block values, progress, brick announcements, the
 * bricks it lays on the score and the release of scene batches. The fixtures build on each other,
 * so the module manager has to outlive whatever a fixture puts on it.
 */
#include "QK/gameplay/Events/QK_EventMoveScore.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GSS_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GS_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GameModule_Gameplay_Classic.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Ghost/QK_GameModule_Gameplay_Ghost.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Gameplay_Ghost.h"
#include "QK/gameplay/Conductor/Common/QK_VideoFadeBrick.h"
#include "QK/gameplay/Conductor/Common/QK_VideoModifierBrick.h"
#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Gameplay_Base_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GS_Gameplay_Base_Harlequin.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "engine/musicband/Block.h"
#include "engine/musicband/MusicScore.h"
#include "engine/musicband/VexoBrick.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_HarlequinBrick.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_OSC/QK_GS_OSC_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GameModule_Gameplay_Shuffle.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "core/object/ClassCRC.h"
#include "QK/gameplay/GameModes/GameMode_OSC/QK_GameModule_Gameplay_OSC.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Generic.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "online/tracking/QK_TrackingTagsCollection.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_TransitionScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/musicband/Brick.h"

#include "engine/musicband/MusicbandTestSupport.h"
#include "ScoreLayoutSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// Collects the move scores the module manager broadcasts.
class ScoreListener : public IEventListener
{
public:
    // Other events are passed over, so the length of m_scores is the number of scores broadcast
    // since it was last cleared.
    void onEvent(Event* event) override
    {
        if (const auto* score = DynamicCast<QK_EventMoveScore>(event))
            m_scores.push_back(score->m_moveScore);
    }
    String8 getListenerName() const override { return String8("ScoreListener"); }
    std::vector<f32> m_scores;
};

// A game manager with PLAYER_0 and the classic running state on a gameplay
// screen, each coach's move worth 0.1; a conductor whose gameplay score the
// test makes ready and plays.
class GameplayState : public QANTest::ConductorFixture
{
protected:
    // The module manager comes first, as the listener registers on it and the state broadcasts
    // through it. The 0.1 put in every coach's move value makes a full rating of a normal move
    // worth 0.1 points.
    GameplayState()
    {
        QK_GameModulesManager::create();
        m_game = std::make_unique<QK_GameManager>();
        m_game->connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
        modules().registerEvent(QK_EventMoveScore::GetClassCRCStatic(), &m_listener);
        m_state.m_gameScreen = &m_screen;
        for (f32& value : m_state.m_coachMoveValues)
            value = 0.1f;
    }
    // Undone in reverse order: the listener leaves while the module manager still exists, and the
    // game manager goes before it as well.
    ~GameplayState() override
    {
        modules().unregisterEvent(QK_EventMoveScore::GetClassCRCStatic(), &m_listener);
        m_game.reset();
        QK_GameModulesManager::destroy();
    }
    static QK_GameModulesManager& modules() { return *QK_GameModulesManager::getptr(); }

    // One rating of `coach`'s move, through the state's event dispatch.
    void rate(s32 coach, f32 rating, bool gold, bool withClip = true)
    {
        MoveClip clip;
        clip.m_coachId = QK_CoachId(coach);
        clip.m_goldMove = gold ? 1 : 0;
        QK_MoveFeedback feedback;
        feedback.m_moveClip = withClip ? &clip : nullptr;
        feedback.m_playerId = PLAYER_0;
        feedback.m_feedback = rating;
        QK_EventMoveFeedback event(&feedback);
        m_state.processEvent(&event);
    }

    std::unique_ptr<QK_GameManager> m_game;
    QK_GS_Gameplay_Classic m_screen;
    QK_GSS_Gameplay_Classic m_state;
    ScoreListener m_listener;
};

// The value of one move is 1 divided by the sum of the weights. A normal move weighs 1 and a gold
// one 5, and from the sixth move on the weight is multiplied by the on-fire factor, so a faultless
// dance adds up to 1.
TEST(GameplayMoveValues, OneRatedDanceOnFireFromTheSixthMoveTotalsOne)
{
    struct Case
    {
        // Despite its name, normal is the number of moves in total, the gold one included: {3, 1}
        // makes three clips of which the second is gold.
        u32 normal, goldAt; // goldAt: index of the one gold move, or past the end for none
        f32 onFire, expected;
    };
    // Row five: five normal moves weigh 5, the sixth is gold and on fire and weighs 5 x 1.5 = 7.5,
    // so a move is worth 1 / 12.5 = 0.08. The last row has an empty list and must give 0 instead
    // of dividing by zero.
    const Case cases[] = {
        {3, 99, 1.5f, 1.0f / 3.0f},                // three normal moves
        {7, 99, 1.5f, 1.0f / 8.0f},                // 5 + 2 x 1.5
        {7, 99, 2.0f, 1.0f / 9.0f},                // 5 + 2 x 2
        {3, 1, 1.5f, 1.0f / 7.0f},                 // 1 + 5 + 1
        {6, 5, 1.5f, 1.0f / (5.0f + 5.0f * 1.5f)}, // the sixth is gold and on fire
        {0, 99, 1.5f, 0.0f},                       // a coach without moves
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.normal << " moves, gold at " << c.goldAt);
        // Sized once and not grown afterwards, so the addresses put in the list stay valid.
        std::vector<MoveClip> clips(c.normal);
        vector<MoveClip*> list;
        for (u32 i = 0; i < c.normal; ++i)
        {
            clips[i].m_goldMove = i == c.goldAt ? 1 : 0;
            list.push_back(&clips[i]);
        }
        // Filled in by the call: the number of moves and how many of them are gold.
        u32 count = 0, gold = 0;
        EXPECT_FLOAT_EQ(QK_GSS_Gameplay_Base::computeMoveValue(list, c.onFire, count, gold), c.expected);
        EXPECT_EQ(count, c.normal);
        EXPECT_EQ(gold, c.goldAt < c.normal ? 1u : 0u);
    }
}

TEST_F(GameplayState, RatingsBecomePointsForTheHud)
{
    struct Case
    {
        s32 coach;
        f32 rating;
        bool gold, onFire;
        f32 points;
    };
    // Points are rating x 0.1, times 5 for gold from a rating of 0.5 and times 1.5 on fire. The
    // gold move on fire gives 0.6 x 0.1 x 5 x 1.5 = 0.45.
    const Case cases[] = {
        {0, 0.8f, false, false, 0.08f},
        {2, 1.0f, false, false, 0.1f},
        {0, 0.49f, true, false, 0.0f},     // a gold move below half earns nothing
        {0, 0.5f, true, false, 0.25f},     // from half, five times
        {1, 0.6f, false, true, 0.09f},     // on fire: 1.5 x rating x value
        {1, 0.6f, true, true, 0.45f},      // on fire and gold
        {6, 1.0f, false, false, 0.0f},     // no seventh coach
        {-1, 1.0f, false, false, 0.0f},    // no coach at all
    };
    // Keeps the reports off the output and counts them for the check after the loop.
    LogSilencer silence;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "coach " << c.coach << " rating " << c.rating << " gold " << c.gold);
        // A bar of 20 puts the player on fire and 0 does not. It is set on each pass so that no
        // row inherits the state of the one before.
        m_game->getPlayerById(PLAYER_0)->m_onFireBar = c.onFire ? 20 : 0;
        m_listener.m_scores.clear();
        rate(c.coach, c.rating, c.gold);
        EXPECT_NEAR(m_state.m_scoreValue, c.points, 1e-6f);
        // This includes the rows worth 0 points, such as the gold move rated 0.49.
        ASSERT_EQ(m_listener.m_scores.size(), 1u) << "every rated move is broadcast";
        EXPECT_NEAR(m_listener.m_scores[0], c.points, 1e-6f);
    }
    // Two rows, coaches 6 and -1, are out of range, yet the log holds a single line.
    EXPECT_EQ(silence.count(), 1u) << "the coaches outside 0 to 5 are reported once";

    // A feedback without its move clip is neither scored nor broadcast.
    m_listener.m_scores.clear();
    // Anything but 0, so the check below can tell a score that was reset from one that was left
    // alone.
    m_state.m_scoreValue = 0.5f;
    rate(0, 1.0f, false, false);
    EXPECT_EQ(m_state.m_scoreValue, 0.0f);
    EXPECT_TRUE(m_listener.m_scores.empty());
    // Here the event has no feedback at all, one step further than a feedback without a clip.
    QK_EventMoveFeedback empty;
    m_state.processEvent(&empty);
    EXPECT_TRUE(m_listener.m_scores.empty());
    // A move score is no move feedback to score again.
    QK_EventMoveScore score;
    m_state.processEvent(&score);
    EXPECT_TRUE(m_listener.m_scores.empty());
}

// A transition is tracked by a token: over at first, not over while the screen works, over again
// once transitionOver is called. The m_transitionSend flag keeps a second end event from starting
// another.
TEST_F(GameplayState, TheEndEventStartsOneTransition)
{
    auto* transition = new (MemoryId::mId_GameplayMisc) QK_GS_TransitionScreen();
    // The state finds its transition screen through this slot, so it has to be filled before the
    // end event is sent.
    modules().m_permanentGameScreens[QK_GameModulesManager::EPermanentGameScreen_Transition] = transition;
    EXPECT_TRUE(m_state.isTransitionOver());
    QK_UIEventBase end;
    end.m_Tag = QK_UIEventBase::s_TranstionEndMap;
    m_state.processEvent(&end);
    EXPECT_EQ(m_state.m_transitionSend, 1);
    EXPECT_EQ(transition->m_transitionWanted, 1);
    EXPECT_FALSE(m_state.isTransitionOver());
    modules().transitionOver();
    EXPECT_TRUE(m_state.isTransitionOver());
    // A second transition would take the token back to "not over".
    m_state.processEvent(&end);
    EXPECT_TRUE(m_state.m_transitionOver.isOver()) << "a second end event starts nothing";
}

TEST_F(GameplayState, TheClassicSongWaitsForItsScoreAndPausesOnlyOnceItPlays)
{
    // The score is not ready: the state keeps running, the music stopped,
    // and Start from the first player opens nothing.
    Brick* clock = addClock(MusicScoreType_Gameplay, 0, 0);
    auto* brick = static_cast<QANTest::LoggingBrick*>(clock->getImplementation());
    // Holds the score back: while the brick is not ready, the conductor does not report the score
    // as ready either.
    brick->m_ready = false;
    m_conductor.update();
    ASSERT_FALSE(m_conductor.isReady(MusicScoreType_Gameplay));
    EXPECT_EQ(m_state.init(), EGSState_ReturnSuccess);
    // A score that is not ready is no error and no end. The state stays running and looks again on
    // the next call.
    EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_EQ(m_state.m_musicIsStarted, 0);
    EXPECT_FALSE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    // The argument 0 means resume and 1 means pause. Before the state has started the music, a
    // resume must not start it.
    m_state.onPauseSwitch(0);
    EXPECT_FALSE(m_conductor.isPlaying(MusicScoreType_Gameplay)) << "no resume before the music started";

    // Ready: the state resumes it; pausing and resuming follow the screen,
    // and a resume while it plays changes nothing.
    brick->m_ready = true;
    // Becoming ready may take more than one update. The limit of three keeps a score that never
    // gets there from looping forever; the assertion below then fails.
    for (int i = 0; i < 3 && !m_conductor.isReady(MusicScoreType_Gameplay); ++i)
        m_conductor.update();
    ASSERT_TRUE(m_conductor.isReady(MusicScoreType_Gameplay));
    // The first process call after the score is ready both resumes it and sets m_musicIsStarted.
    EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_EQ(m_state.m_musicIsStarted, 1);
    EXPECT_TRUE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    m_state.onPauseSwitch(0);
    EXPECT_TRUE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    // Between this pause and the resume after it process is not called, as it is what decides
    // whether the song is over.
    m_state.onPauseSwitch(1);
    EXPECT_FALSE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    m_state.onPauseSwitch(0);
    EXPECT_TRUE(m_conductor.isPlaying(MusicScoreType_Gameplay));

    // A forced result ends the state at the next frame, whatever the music.
    m_state.m_inputReturnValue = EGSState_ReturnSuccess;
    EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnSuccess);
    // Put back to "no forced result", so that the next success can only come from the score having
    // stopped.
    m_state.m_inputReturnValue = EGSState_ReturnNA;

    // The score played out: the song is over.
    m_conductor.pause(MusicScoreType_Gameplay);
    EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnSuccess);
    EXPECT_EQ(m_state.terminate(), EGSState_ReturnSuccess);
    EXPECT_EQ(m_state.m_isFinished, 1);
}

} // namespace

namespace
{

// The classic module built on a module manager whose common pause and HUD
// screens are plain screens the test moves by hand.
class ClassicMode : public GameplayState
{
protected:
    // The shared screens must be in the manager's slots before setupNodesFlow runs, because the
    // module takes its pause and HUD nodes' screens from there. With no shared HUD, that node's
    // slot stays empty, as the ghost module's test shows.
    ClassicMode()
    {
        m_pause = new (MemoryId::mId_GameplayMisc) QK_GS_Generic();
        m_hud = new (MemoryId::mId_GameplayMisc) QK_GS_Generic();
        // Shared, as the module manager's start-up makes them.
        m_pause->m_persistent = 1;
        m_hud->m_persistent = 1;
        modules().m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_Pause] = m_pause;
        modules().m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_HUD] = m_hud;
        m_module = std::make_unique<QK_GameModule_Gameplay_Classic>();
        m_module->setupNodesFlow();
    }
    // The module goes first, while the base fixture still has the module manager its destructor
    // may need.
    ~ClassicMode() override { m_module.reset(); }

    QK_GM_FlowNode* node(u32 slot) const { return m_module->getFlowNode(slot); }
    QK_GameScreen* gameplayScreen() const
    {
        // The cast is not checked: the slot must be that of a screen node, as the gameplay slot is
        // in this module.
        return static_cast<QK_GM_FlowNodeScreen*>(node(QK_GameModule_Gameplay_Classic::ENode_Gameplay))->m_screen;
    }

    QK_GS_Generic* m_pause = nullptr;
    QK_GS_Generic* m_hud = nullptr;
    std::unique_ptr<QK_GameModule_Gameplay_Classic> m_module;
    QK_TrackingTagsCollection m_tags;
};

// Both modules are compared with one table, as their flows differ in names and in the class of the
// song's screen but not in shape. Slots 0 to 4 are the song, the pause, the HUD, the way to the
// recap and the way to the main menu.
TEST_F(ClassicMode, BothOneSongModesHaveFiveNodesFourConnectionsAndTheEndGoesToTheRecap)
{
    struct Case
    {
        std::unique_ptr<QK_GameModule> module;
        const char* names[5];
        u32 screenClass;
    };
    Case cases[2] = {
        {std::make_unique<QK_GameModule_Gameplay_Classic>(),
         {"Classic_Gameplay", "Classic_Pause", "Classic_HUD", "Classic_Quit", "Classic_Restart"},
         QK_GS_Gameplay_Classic::GetClassCRCStatic()},
        {std::make_unique<QK_GameModule_Gameplay_OSC>(),
         {"OSC_Gameplay", "OSC_Pause", "OSC_HUD", "OSC_Quit", "OSC_PauseQuit"},
         QK_GS_OSC_Gameplay::GetClassCRCStatic()},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.names[0]);
        QK_GameModule& module = *c.module;
        module.setupNodesFlow();
        // Hides the fixture's node method on purpose: the lookups must go to the module of the
        // current row, not to the fixture's own.
        auto node = [&](u32 slot) { return module.getFlowNode(slot); };
        ASSERT_EQ(module.getFlowNodeCount(), 5u);
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(node(i)->getName(), String8(c.names[i])) << i;
        const QK_GameScreen* screen = static_cast<QK_GM_FlowNodeScreen*>(node(0))->m_screen;
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->IsClassCRC(c.screenClass));
        // This connection exists on the song's node but is not among the links followed to a
        // target below.
        EXPECT_NE(static_cast<QK_GM_FlowNodeScreen*>(node(0))->findConnection(StringID("liveControl")), nullptr);
        EXPECT_EQ(node(2)->m_autoPrepare, 0);
        // Configuration 0 starts the song with its HUD, at once.
        EXPECT_EQ(module.m_currentStartupConfig, 0);
        // The song and the HUD start active; the pause and the two ways out wait for a connection
        // to be followed.
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(node(i)->m_activeAtStart, i == 0 || i == 2 ? 1 : 0) << i;
        struct Link
        {
            u32 from;
            const char* name;
            u32 to;
        };
        // Three connections leave the song: "next" to slot 3, "hud" to 2 and "pause" to 1. The
        // fourth leads from the pause to slot 4, so a quit from the menu does not pass through the
        // recap.
        for (const Link& link : {Link{0, "next", 3}, Link{0, "hud", 2}, Link{0, "pause", 1}, Link{1, "next", 4}})
        {
            bool found = false;
            for (u32 i = 0; i < node(link.from)->getConnectionCount(); ++i)
                if (node(link.from)->getConnectionAt(i).m_name == StringID(link.name))
                    found = node(link.from)->getConnectionAt(i).m_node == node(link.to);
            EXPECT_TRUE(found) << link.from << " " << link.name;
        }
        // The end goes to the recap with its configuration 0, applied on
        // arrival; the pause menu's way out to the main menu with
        // configuration 3.
        const auto* quit = DynamicCast<QK_GM_FlowNodeModule>(node(3));
        // Called Classic_Restart in one module and OSC_PauseQuit in the other, but both lead to
        // the main menu with configuration 3.
        const auto* restart = DynamicCast<QK_GM_FlowNodeModule>(node(4));
        // The dynamic casts give null for another kind of node, so this stops the test before the
        // pointers are used.
        ASSERT_TRUE(quit && restart);
        EXPECT_EQ(quit->m_module, EGameModule_Recap);
        EXPECT_EQ(quit->m_startupConfig, 0);
        EXPECT_EQ(quit->m_applyConfigOnActivation, 1);
        EXPECT_EQ(restart->m_module, EGameModule_MainMenu);
        EXPECT_EQ(restart->m_startupConfig, 3);
        EXPECT_EQ(restart->m_applyConfigOnActivation, 0);
    }
}

TEST_F(ClassicMode, StartOpensThePauseOnlyOnceTheMusicPlays)
{
    QK_GameScreen* screen = gameplayScreen();
    // Set by hand, since no frames run here: only a prepared pause screen can be seen going from
    // PrepareReady to Enter.
    m_pause->m_status = EGSStatus_PrepareReady;
    screen->m_status = EGSStatus_InitReady;
    // Ties the screen to its module and node, which is how the state's Start finds its way to the
    // "pause" connection.
    screen->prepare(m_module.get(), node(0));
    // The fixture's bare screen belongs to no flow, so the module's own screen takes its place for
    // this test.
    m_state.m_gameScreen = screen;
    const StringID start(QK_GSS_Gameplay_Base::MENU_START_ACTION);
    const StringID validate("MENU_VALID");

    // The score never becomes ready: the state runs, Start does nothing.
    Brick* clock = addClock(MusicScoreType_Gameplay, 0, 0);
    static_cast<QANTest::LoggingBrick*>(clock->getImplementation())->m_ready = false;
    m_conductor.update();
    m_state.init();
    EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnRunning);
    // The right player and the right action, but m_musicIsStarted is still 0, so the pause screen
    // does not move.
    m_state.receiveInput(PLAYER_0, Pad_WiiSideWay, 1.0f, start);
    EXPECT_EQ(m_pause->getStatus(), EGSStatus_PrepareReady);

    static_cast<QANTest::LoggingBrick*>(clock->getImplementation())->m_ready = true;
    for (int i = 0; i < 3 && !m_conductor.isReady(MusicScoreType_Gameplay); ++i)
        m_conductor.update();
    EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnRunning);
    ASSERT_EQ(m_state.m_musicIsStarted, 1);
    // Another player's Start, another action, or pausing switched off: nothing.
    m_state.receiveInput(PLAYER_1, Pad_WiiSideWay, 1.0f, start);
    m_state.receiveInput(PLAYER_0, Pad_WiiSideWay, 1.0f, validate);
    m_game->setPauseEnable(0);
    m_state.receiveInput(PLAYER_0, Pad_WiiSideWay, 1.0f, start);
    m_game->setPauseEnable(1);
    EXPECT_EQ(m_pause->getStatus(), EGSStatus_PrepareReady);
    m_state.receiveInput(PLAYER_0, Pad_WiiSideWay, 1.0f, start);
    EXPECT_EQ(m_pause->getStatus(), EGSStatus_Enter) << "the pause screen is on its way in";
}

// A song counts if it has a classic mode whose sub-flags include bit 0: flags 1 and 3 do, 0 and 2
// do not. Difficulty 4 then adds to m_NUEXT and difficulty 2 to m_NUALT.
TEST_F(ClassicMode, OnlyClassicSongsWithTheSubFlagCount)
{
    struct Case
    {
        bool classic;
        u32 subFlags;
        int difficulty;
        // Expected values of m_NUEXT and m_NUALT, in that order.
        s32 hardest, others;
    };
    const Case cases[] = {
        {true, 1, 4, 1, 0},
        {true, 3, 2, 0, 1},
        {true, 0, 4, 0, 0},
        {true, 2, 4, 0, 0},
        {false, 1, 4, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "classic " << c.classic << " flags " << c.subFlags);
        QK_SongDescTemplate tpl;
        tpl.m_mapName = "ClassicSong";
        tpl.m_difficulty = c.difficulty;
        QK_SongDescTemplate::GameModeDesc desc;
        desc.m_mode = c.classic ? SongGameMode_Classic : SongGameMode_Sweat;
        desc.m_subFlags = c.subFlags;
        tpl.m_gameModes.push_back(desc);
        // Called once the name, difficulty and modes are filled in, and before the component gets
        // the template.
        tpl.onTemplateLoaded(0);
        QK_SongDescComponent component;
        component.setTemplate(&tpl);
        QK_SongDatabaseEntry entry;
        entry.m_songDesc = &component;
        m_game->setCurrentSongEntry(&entry, 0);
        // The counters outlive a row, so they start from 0 each time.
        m_tags.tagPlayerRecap.m_NUEXT->setValue(0);
        m_tags.tagPlayerRecap.m_NUALT->setValue(0);
        // One activation and its end make up one play; the counters are read after both.
        m_module->activate(1);
        m_module->activate(0);
        EXPECT_EQ(m_tags.tagPlayerRecap.m_NUEXT->getValue(), c.hardest);
        EXPECT_EQ(m_tags.tagPlayerRecap.m_NUALT->getValue(), c.others);
        // The entry, component and template are locals of this pass, so the game manager must let
        // go of the entry, and the entry of the component, before they are destroyed.
        m_game->setCurrentSongEntry(nullptr, 0);
        entry.m_songDesc = nullptr;
    }
}

} // namespace

namespace
{

// The on-stage module in its slot of the module manager, its song's screen
// brought to PrepareReady by hand (no map is loaded), with plain recap and
// main-menu modules the flow can switch to and plain shared pause and HUD
// screens, all owned by the module manager. Frames run the module and the
// conductor together.
class OnStageMode : public GameplayState
{
protected:
    // Slots are filled before the song module's init, so its flow finds the shared screens and the
    // modules it switches to. The recap and main menu are plain modules set to InitReady by hand,
    // which is enough for a switch to land on them.
    OnStageMode()
    {
        m_pause = new (MemoryId::mId_GameplayMisc) QK_GS_Generic();
        m_hud = new (MemoryId::mId_GameplayMisc) QK_GS_Generic();
        for (QK_GS_Generic* shared : {m_pause, m_hud})
        {
            shared->m_persistent = 1;
            shared->init();
        }
        modules().m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_Pause] = m_pause;
        modules().m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_HUD] = m_hud;
        for (EGameModule slot : {EGameModule_Recap, EGameModule_MainMenu})
        {
            auto* plain = new (MemoryId::mId_GameplayMisc) QK_GameModule();
            // The result is dropped: the call is made for configuration 3, the one the pause
            // menu's way out asks the main menu for.
            plain->getStartupConfig(3);
            plain->m_status = EGMStatus_InitReady;
            modules().setGameModule(slot, plain);
        }
        m_module = new (MemoryId::mId_GameplayMisc) QK_GameModule_Gameplay_OSC();
        modules().setGameModule(EGameModule_GP_OSC, m_module);
        m_module->init();
        // Initialising takes several updates. After these frames the song's screen is expected to
        // be in InitReady, which the first test asserts.
        for (int i = 0; i < 4; ++i)
            frame();
    }
    QK_GM_FlowNode* node(u32 slot) const { return m_module->getFlowNode(slot); }
    QK_GameScreen* gameplayScreen() const
    {
        return static_cast<QK_GM_FlowNodeScreen*>(node(QK_GameModule_Gameplay_OSC::ENode_Gameplay))->m_screen;
    }
    // The conductor is updated first, so the states run by the module manager see this frame's
    // score and not the previous one's.
    void frame()
    {
        m_conductor.update();
        modules().update(1.0f / 60);
    }
    // The module becomes current and active with its song's screen ready,
    // and the song's score ready to play.
    QANTest::LoggingBrick* startSong()
    {
        Brick* clock = addClock(MusicScoreType_Gameplay, 0, 0);
        // The song's music plays until the test stops the score.
        m_tracks->m_playing[MusicScoreType_Gameplay] = true;
        m_module->m_status = EGMStatus_PrepareReady;
        gameplayScreen()->prepare(m_module, node(QK_GameModule_Gameplay_OSC::ENode_Gameplay));
        gameplayScreen()->changeStatus(EGSStatus_PrepareReady);
        modules().m_currentGameModule = EGameModule_GP_OSC;
        m_module->activate(1);
        return static_cast<QANTest::LoggingBrick*>(clock->getImplementation());
    }

    QK_GS_Generic* m_pause = nullptr;
    QK_GS_Generic* m_hud = nullptr;
    QK_GameModule_Gameplay_OSC* m_module = nullptr;
    QK_TrackingTagsCollection m_tags;
};

TEST_F(OnStageMode, TheChoreographyModeIsOnExactlyWhileTheSongPlaysAndTheEndGoesToTheRecap)
{
    ASSERT_EQ(gameplayScreen()->getStatus(), EGSStatus_InitReady);
    // Off beforehand, so the mode seen during the song was switched on by the song.
    m_game->setChoreoMode(0);
    startSong();
    // Counts the frames in which the score really played. Without the check that more than 20 of
    // 30 did, the loop would also pass if the song never started.
    int playedFrames = 0;
    for (int i = 0; i < 30; ++i)
    {
        frame();
        if (m_conductor.isPlaying(MusicScoreType_Gameplay))
        {
            ++playedFrames;
            ASSERT_EQ(m_game->getChoreoMode(), 1) << "frame " << i;
        }
    }
    ASSERT_GT(playedFrames, 20);
    EXPECT_EQ(m_hud->getStatus(), EGSStatus_Active) << "the HUD came up after the switch";

    // The score plays out: the running state ends on the next frame, the
    // mode is off on the one after and stays off; the HUD goes down and
    // "next" leads to the recap.
    m_conductor.pause(MusicScoreType_Gameplay);
    m_tracks->m_playing[MusicScoreType_Gameplay] = false;
    // This frame ends the running state; the mode is checked from the frame after it, when the
    // steps that follow have run.
    frame();
    for (int i = 0; i < 6; ++i)
    {
        frame();
        EXPECT_EQ(m_game->getChoreoMode(), 0) << "frame " << i;
    }
    EXPECT_NE(m_hud->getStatus(), EGSStatus_Active);
    EXPECT_EQ(modules().getCurrentGameModule(), EGameModule_Recap);
    // The configuration carried by the quit node, already applied to the recap on arrival.
    EXPECT_EQ(modules().getGameModule(EGameModule_Recap)->m_currentStartupConfig, 0);
}

// The counterpart of the test above. At a natural end the steps after the running state switch the
// mode off; leaving through the menu cuts the chain short, so they never run.
TEST_F(OnStageMode, APauseMenuQuitLeavesTheModeOnAndReachesTheMainMenu)
{
    startSong();
    for (int i = 0; i < 10; ++i)
        frame();
    ASSERT_TRUE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    ASSERT_EQ(m_game->getChoreoMode(), 1);
    // What the pause screen does once its quit is chosen: it leaves
    // through its "next".
    QK_GM_FlowNode* pause = node(QK_GameModule_Gameplay_OSC::ENode_Pause);
    // The pause node is passed as the sender of its own connection. The current module has changed
    // by the time the call returns, with no frame in between.
    ASSERT_TRUE(pause->activateConnection(StringID("next"), 1, pause));
    EXPECT_EQ(modules().getCurrentGameModule(), EGameModule_MainMenu);
    // Gives the song's screen time to leave, so that a late switch back of the mode would also be
    // seen.
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_NE(gameplayScreen()->getStatus(), EGSStatus_Active) << "the song's screen has left";
    EXPECT_EQ(m_game->getChoreoMode(), 1) << "the running chain was stopped before the switch back";
}

TEST_F(OnStageMode, EachActivationCountsOnceForTracking)
{
    m_tags.tagPlayerRecap.m_NUOSC->setValue(0);
    // The counter is not reset between the two rounds, so it must read 1 and then 2: one for each
    // activation, and none for the end of it.
    for (int round = 1; round <= 2; ++round)
    {
        m_module->activate(1);
        m_module->activate(0);
        EXPECT_EQ(m_tags.tagPlayerRecap.m_NUOSC->getValue(), round);
    }
}

} // namespace

namespace
{

// Every song-playing module listens to the same four events from init on;
// the one-song modules let go of them at terminate, the shuffle and ghost
// modules only when destroyed.
TEST_F(GameplayState, SongModulesHoldTheirFourEventsForTheirLifeSpan)
{
    // One of the four events is registered here and not on the module manager, so the move
    // interface must exist before the first init and until the last module is gone.
    QK_MoveInterface::create();
    struct Case
    {
        std::function<QK_GameModule*()> make;
        // The name the module reports as a listener. The shuffle module reports the plain
        // "QK_GameModule".
        const char* listener;
        bool keptAfterTerminate;
    };
    const Case cases[] = {
        {[] { return new QK_GameModule_Gameplay_Classic(); }, "QK_GameModule_Gameplay_Classic", false},
        {[] { return new QK_GameModule_Gameplay_OSC(); }, "QK_GameModule_Gameplay_OSC", false},
        {[] { return new QK_GameModule_Gameplay_Shuffle(); }, "QK_GameModule", true},
        {[] { return new QK_GameModule_Gameplay_Ghost(); }, "QK_GameModule_Gameplay_Ghost", true},
    };
    // The three events taken from the module manager. The last is given by its name, from which
    // classCRC computes the same kind of identifier.
    const u32 managerEvents[] = {QK_UIEventBase::GetClassCRCStatic(), QK_UIEventWidgetValidated::GetClassCRCStatic(),
                                 classCRC("QK_UIEventThumbnailSelected")};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.listener);
        std::unique_ptr<QK_GameModule> module(c.make());
        EXPECT_EQ(module->getListenerName(), String8(c.listener));
        // Adds up one for each registration found, three on the module manager and one on the move
        // interface, so 4 means the full set and 0 means none is left.
        auto registered = [&](const QK_GameModule* listener) {
            u32 count = 0;
            for (u32 crc : managerEvents)
                count += modules().isEventRegistered(crc, listener) ? 1 : 0;
            count += QK_MoveInterface::get()->isEventRegistered(QK_EventMoveFeedback::GetClassCRCStatic(), listener);
            return count;
        };
        EXPECT_EQ(registered(module.get()), 0u);
        module->init();
        EXPECT_EQ(registered(module.get()), 4u);
        module->terminate();
        EXPECT_EQ(registered(module.get()), c.keptAfterTerminate ? 4u : 0u);
        // After the reset this address is used only to ask whether it is still registered; the
        // object behind it no longer exists. A listener left behind here would be called after its
        // destruction.
        const QK_GameModule* gone = module.get();
        module.reset();
        EXPECT_EQ(registered(gone), 0u);
    }
    QK_MoveInterface::destroy();
}

// Runs without the module manager fixture, so the module stands alone and no shared screens exist.
TEST(GhostModule, TheGhostScreenThenTheRecapWithTheHud)
{
    QK_GameModule_Gameplay_Ghost module;
    // Initialised, it gets ready as every module does at boot.
    module.init();
    // Readiness is reached in steps, one update at a time. Four updates are the limit, and the
    // status is checked afterwards.
    for (int i = 0; i < 4 && module.getStatus() != EGMStatus_InitReady; ++i)
        module.update(1.0f / 60);
    EXPECT_EQ(module.getStatus(), EGMStatus_InitReady);
    // Without the module manager's shared HUD its slot stays empty.
    ASSERT_EQ(module.getFlowNodeCount(), 3u);
    EXPECT_EQ(module.getFlowNode(0)->getName(), String8("Ghost_Gameplay"));
    EXPECT_EQ(module.getFlowNode(1), nullptr);
    EXPECT_EQ(module.getFlowNode(2)->getName(), String8("Ghost_Quit"));
    EXPECT_EQ(module.m_currentStartupConfig, 0);
    EXPECT_EQ(module.getFlowNode(0)->m_activeAtStart, 1);
    EXPECT_EQ(module.getFlowNode(2)->m_activeAtStart, 0);
    const auto* gameplay = static_cast<QK_GM_FlowNodeScreen*>(module.getFlowNode(0));
    EXPECT_NE(DynamicCast<QK_GS_GVX_Gameplay_Ghost>(gameplay->m_screen), nullptr);
    const QK_GM_FlowConnection* next = gameplay->findConnection(StringID("next"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_node, module.getFlowNode(2));
    // The connection is made even though its target slot is empty, so code that follows "hud" has
    // to cope with a null node.
    EXPECT_NE(gameplay->findConnection(StringID("hud")), nullptr);
    const auto* quit = DynamicCast<QK_GM_FlowNodeModule>(module.getFlowNode(2));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->m_module, EGameModule_Recap);
    EXPECT_EQ(quit->m_startupConfig, 0);
    EXPECT_EQ(quit->m_applyConfigOnActivation, 1);
}

} // namespace

namespace
{

// The alternating-block state's hooks, noted in the order they are reached.
class NotingHarlequinState : public QK_GSS_Gameplay_Base_Harlequin
{
public:
    void onHarlequinBrickFinish(QK_HarlequinBrick* brick) override { note("end", brick); }
    void onHarlequinBrickScenebatchRequest(QK_HarlequinBrick* brick) override { note("request", brick); }
    void onHarlequinBrickReady(QK_HarlequinBrick* brick) override { note("ready", brick); }
    void onHarlequinBrickAddCoach(QK_HarlequinBrick* brick) override { note("coach", brick); }
    void onBlockStart(u32 block) override
    {
        QK_GSS_Gameplay_Base_Harlequin::onBlockStart(block);
        m_notes.push_back("block " + std::to_string(block));
    }
    void onBlockEnd(u32 block) override { m_notes.push_back("block-end " + std::to_string(block)); }
    void onSequenceStart(u32 sequence, u32 blocks) override
    {
        QK_GSS_Gameplay_Base_Harlequin::onSequenceStart(sequence, blocks);
        m_notes.push_back("sequence " + std::to_string(sequence) + "/" + std::to_string(blocks));
    }
    void onSequenceEnd(u32 sequence) override { m_notes.push_back("sequence-end " + std::to_string(sequence)); }
    // The bricks go in a list of their own, as the block and sequence notes have none to add.
    void note(const char* what, const QK_HarlequinBrick* brick)
    {
        m_notes.push_back(what);
        m_bricks.push_back(brick);
    }
    std::vector<std::string> m_notes;
    std::vector<const QK_HarlequinBrick*> m_bricks;
};

// The alternating-block state on the game manager of the gameplay fixture,
// its blocks' values queued by hand as the modes queue them.
class HarlequinValues : public GameplayState
{
protected:
    // The state needs its screen before init. A second player is connected because the first
    // player's moves are counted differently from another's.
    HarlequinValues()
    {
        m_game->connectPlayer(QK_Player(PLAYER_1, COACH_NONE, 1, false));
        m_harlequin.m_gameScreen = &m_screen;
        EXPECT_EQ(m_harlequin.init(), EGSState_ReturnSuccess);
    }
    // One rating of a move of `coach` by `player`; true when it was scored.
    bool rate(QK_PlayerId player, s32 coach, f32 rating, bool gold)
    {
        MoveClip clip;
        clip.m_coachId = QK_CoachId(coach);
        clip.m_goldMove = gold ? 1 : 0;
        QK_MoveFeedback feedback;
        feedback.m_moveClip = &clip;
        feedback.m_playerId = player;
        feedback.m_feedback = rating;
        QK_EventMoveFeedback event(&feedback);
        // No score can be negative, so a value still at -1 afterwards means the move was not
        // scored, which differs from a move scored with 0 points.
        m_harlequin.m_scoreValue = -1.0f;
        m_harlequin.processEvent(&event);
        return m_harlequin.m_scoreValue != -1.0f;
    }

    NotingHarlequinState m_harlequin;
};

// A block's points are shared out by weight, 1 for a normal move and 5 for a gold one. Six moves
// with two gold make 4 + 2 x 5 = 14 parts, so a normal move is worth 100 / 14, about 7.14.
TEST_F(HarlequinValues, EachBlockIsWorthItsPointsAndThePerfectGoldMovesFiveTimesANormalOne)
{
    m_harlequin.m_blockMaxScore = 100.0f;
    m_harlequin.queueBlockValues(6, 2);
    // A block without moves would divide by zero, so its value is 0.
    m_harlequin.queueBlockValues(0, 0);
    EXPECT_FLOAT_EQ(m_harlequin.m_nextMoveValue[0], 100.0f / 14.0f);
    EXPECT_EQ(m_harlequin.m_nextMoveValue[1], 0.0f) << "a block without moves";

    struct Case
    {
        QK_PlayerId player;
        s32 coach;
        f32 rating;
        bool gold;
        f32 points;
    };
    const f32 value = 100.0f / 14.0f;
    const Case cases[] = {
        {PLAYER_0, 0, 1.0f, false, value},      {PLAYER_0, 2, 1.0f, true, 5.0f * value},
        {PLAYER_0, 0, 0.5f, true, 2.5f * value}, {PLAYER_1, 0, 0.49f, true, 0.0f},
        {PLAYER_0, -1, 1.0f, false, 0.0f},      {PLAYER_0, 6, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "coach " << c.coach << " rated " << c.rating << (c.gold ? " gold" : ""));
        ASSERT_TRUE(rate(c.player, c.coach, c.rating, c.gold));
        EXPECT_FLOAT_EQ(m_harlequin.m_scoreValue, c.points);
        // The size of the loaded block, which stays 6 while m_currentNbMovesCount goes down.
        EXPECT_EQ(m_harlequin.m_currentNumberOfMoves, 6u);
    }
    EXPECT_EQ(m_harlequin.m_currentNumberOfGoldMoves, 2u);
    // Six moves less the five rows of PLAYER_0 leaves 1. The rows with coach -1 and 6 earn nothing
    // but are counted as well.
    EXPECT_EQ(m_harlequin.m_currentNbMovesCount, 1) << "five of the first player's moves counted, not the other's";
    // Loading a block also hands its totals to the game manager.
    EXPECT_EQ(m_game->getCoachMaxMoves(COACH_0), 6u);
    EXPECT_EQ(m_game->getCoachMaxGoldMoves(COACH_0), 2u);
}

TEST_F(HarlequinValues, TheFirstPlayersMoveCountMovesScoringToTheNextBlock)
{
    m_harlequin.m_blockMaxScore = 10.0f;
    // With 10 points a block, the single move here is worth 10 and each of the two in the next
    // block 5.
    m_harlequin.queueBlockValues(1, 0);
    m_harlequin.queueBlockValues(2, 0);
    // The first block loads with the first player's first move.
    ASSERT_TRUE(rate(PLAYER_0, 0, 1.0f, false));
    EXPECT_FLOAT_EQ(m_harlequin.m_scoreValue, 10.0f);
    EXPECT_EQ(m_harlequin.m_currentNbMovesCount, 0);
    // Spent: another player's move is not scored and loads nothing.
    EXPECT_FALSE(rate(PLAYER_1, 0, 1.0f, false));
    EXPECT_EQ(m_harlequin.m_nextNumberOfMoves.size(), 1u);
    // The first player's next move loads the next block and is scored with it.
    ASSERT_TRUE(rate(PLAYER_0, 0, 1.0f, false));
    EXPECT_FLOAT_EQ(m_harlequin.m_scoreValue, 5.0f);
    // Scored because a block is loaded, yet not counted: the next line still finds one move left
    // of two.
    EXPECT_TRUE(rate(PLAYER_1, 0, 1.0f, false));
    EXPECT_EQ(m_harlequin.m_currentNbMovesCount, 1);
    // Takes the count from 1 to 0, so the move after it needs another block.
    ASSERT_TRUE(rate(PLAYER_0, 0, 0.5f, false));
    // The queues are empty: nothing is scored and every value is zero.
    EXPECT_FALSE(rate(PLAYER_0, 0, 1.0f, false));
    EXPECT_EQ(m_harlequin.m_currentNumberOfMoves, 0u);
    EXPECT_EQ(m_harlequin.m_currentMoveValue, 0.0f);
    for (f32 value : m_harlequin.m_coachMoveValues)
        EXPECT_EQ(value, 0.0f);
}

// The ratio is (sequence + block / blocks) / sequences: (1 + 3 / 4) / 2 = 0.875 and (0 + 1 / 2) /
// 1 = 0.5. With no blocks or no sequences there is nothing to divide by, and the ratio stays as it
// was.
TEST_F(HarlequinValues, ProgressFollowsSequencesAndBlocks)
{
    struct Case
    {
        u32 maxSequence, sequence, block, maxBlock;
        f32 ratio;
    };
    const Case cases[] = {
        {2, 1, 3, 4, 0.875f}, {1, 0, 1, 2, 0.5f}, {2, 1, 3, 0, 0.25f}, {0, 1, 3, 4, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sequence << "/" << c.maxSequence << ", " << c.block << "/" << c.maxBlock);
        // A known earlier value; the last two rows expect to find it unchanged.
        m_game->setGameplayProgressRatio(0.25f);
        m_harlequin.m_maxSequence = c.maxSequence;
        m_harlequin.onSequenceStart(c.sequence, c.maxBlock);
        m_harlequin.onBlockStart(c.block);
        m_harlequin.computeGameplayProgressRatio();
        EXPECT_FLOAT_EQ(m_game->getGameplayProgressRatio(), c.ratio);
    }
}

TEST_F(HarlequinValues, TheBricksAnnouncementsReachTheirHooks)
{
    QK_HarlequinBrick herald;
    QK_HarlequinBrick* brick = &herald;
    QK_GameModuleEvent_Harlequin_SceneBatchRequest request;
    QK_GameModuleEvent_Harlequin_BrickReady ready;
    QK_GameModuleEvent_Harlequin_AddVideoBrick video;
    QK_GameModuleEvent_Harlequin_BrickEnd end;
    // No brick announcement, so five events must give four notes. It sits in the middle of the
    // list to show that the events after it still arrive.
    QK_GameModuleEvent other;
    // One brick in each of the four events, so the hooks can be checked to pass on the very
    // pointer they were given.
    request.m_harlequinBrick = ready.m_harlequinBrick = video.m_harlequinBrick = end.m_harlequinBrick = brick;
    for (Event* event : std::initializer_list<Event*>{&request, &ready, &other, &video, &end})
        m_harlequin.processEvent(event);
    EXPECT_EQ(m_harlequin.m_notes, (std::vector<std::string>{"request", "ready", "coach", "end"}));
    for (const QK_HarlequinBrick* named : m_harlequin.m_bricks)
        EXPECT_EQ(named, brick);

    // The block and sequence marks reach theirs with their numbers; the
    // starts are kept for the progress ratio.
    m_harlequin.m_notes.clear();
    QK_GameModuleEvent_PartyMaster_BeginSequence sequence;
    sequence.m_sequenceNumber = 2;
    sequence.m_blockMaxNumber = 5;
    QK_GameModuleEvent_PartyMaster_BeginBlock block;
    block.m_blockNumber = 3;
    QK_GameModuleEvent_PartyMaster_EndBlock blockEnd;
    blockEnd.m_blockNumber = 3;
    QK_GameModuleEvent_PartyMaster_EndSequence sequenceEnd;
    sequenceEnd.m_sequenceNumber = 2;
    // The marks come in the order of a song: a sequence opens, a block runs inside it, then the
    // sequence closes.
    for (Event* event : std::initializer_list<Event*>{&sequence, &block, &blockEnd, &sequenceEnd})
        m_harlequin.processEvent(event);
    EXPECT_EQ(m_harlequin.m_notes,
              (std::vector<std::string>{"sequence 2/5", "block 3", "block-end 3", "sequence-end 2"}));
    // The end marks have been sent by now, so these also show that an end does not clear the
    // numbers kept from the start.
    EXPECT_EQ(m_harlequin.m_curSequence, 2u);
    EXPECT_EQ(m_harlequin.m_maxBlock, 5u);
    EXPECT_EQ(m_harlequin.m_curBlock, 3u);
}

} // namespace

namespace
{

TEST_F(HarlequinValues, CoachPreviewAndFadeBlocksLayTheirBricksOnTheScore)
{
    const ObjectRef scene(0x01000020u);
    // The layout text shows a timeline's item type as a number, so the expected lines are built
    // from the enum values.
    const std::string move = std::to_string(u32(TimelineItemType_Move));
    const std::string picto = std::to_string(u32(TimelineItemType_Picto));
    const std::string gold = std::to_string(u32(TimelineItemType_EventGoldmove));
    // Pictos ahead by the game manager's picto offset (8).
    ASSERT_EQ(m_game->getPictoTrackOffset(), 8);
    struct Case
    {
        const char* name;
        std::function<void()> build;
        std::vector<std::string> bricks;
    };
    const std::string video16x9 = "VideoModifier MainChannel " + std::to_string(16.0f / 9.0f);
    // The four numbers after @ are start, local start, length and prefetch. Pictos start 8 beats
    // early. On its own, the block at 32 puts them at 24, still from local beat 4, for 15 beats
    // instead of 16. Chained, the block at 48 puts them at 48 - 8 - 1 = 39 from local beat 19,
    // with the full 8 beats. The fade-out lies on beat 63 and the fade-in on 64, each one beat
    // long.
    const Case cases[] = {
        {"a coach block on its own: pictos a beat shorter",
         [&] { m_harlequin.addBlockCoach(32, 4, 16, scene, Vec2d(0.0f, 0.0f), 1.0f, 0); },
         {"Vexo  @32,4,16,8", "Legacy @32,4,16,8", "QK_Timeline " + move + " @32,4,16,8",
          "QK_Timeline " + picto + " @24,4,15,8", "QK_Timeline " + gold + " @24,4,15,8", video16x9 + " @32,0,16,8"}},
        {"a chained coach block: pictos a beat earlier",
         [&] { m_harlequin.addBlockCoach(48, 20, 8, scene, Vec2d(0.0f, 0.0f), 1.0f, 1); },
         {"Vexo  @48,20,8,8", "Legacy @48,20,8,8", "QK_Timeline " + move + " @48,20,8,8",
          "QK_Timeline " + picto + " @39,19,8,8", "QK_Timeline " + gold + " @39,19,8,8", video16x9 + " @48,0,8,8"}},
        {"a preview of a scene without music: local start 0, prefetch 12",
         [&] { m_harlequin.addPreviewBlockCoach(1, 40, 8, scene, Vec2d(0.5f, 0.5f), 0.25f); },
         {"Vexo Preview1 @40,0,8,12", "VideoModifier Preview1 " + std::to_string(1.0f) + " @40,0,8,8"}},
        {"fades around beat 64",
         [&] { m_harlequin.addFadeBricks(64, 99, 0.5f, 0.25f); },
         {"VideoFade MainChannel " + std::to_string(0.0f) + ">" + std::to_string(1.0f) + " @64,0,1,8",
          "VideoFade MainChannel " + std::to_string(1.0f) + ">" + std::to_string(0.0f) + " @63,0,1,8"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one conductor and their bricks add up, so the lines that were there
        // before the build are cut off the front.
        const size_t before = QANTest::scoreLayout(m_conductor).size();
        c.build();
        std::vector<std::string> added = QANTest::scoreLayout(m_conductor);
        added.erase(added.begin(), added.begin() + std::ptrdiff_t(before));
        EXPECT_EQ(added, c.bricks);
    }
}

TEST_F(HarlequinValues, ChainingKeepsThePreviousBlocksOpenMovesRunning)
{
    const ObjectRef scene(0x01000020u);
    m_harlequin.addBlockCoach(32, 0, 16, scene, Vec2d(0.0f, 0.0f), 1.0f, 0);
    // Remembered now, because the next block replaces m_lastTimeLineBrick with its own.
    QK_TimelineBrick* first = m_harlequin.m_lastTimeLineBrick;
    ASSERT_NE(first, nullptr);
    // The last argument says whether the block is chained. What it changes is the flag on the
    // previous block's timeline brick, so each flag is read after the following block has been
    // added.
    m_harlequin.addBlockCoach(48, 16, 16, scene, Vec2d(0.0f, 0.0f), 1.0f, 0);
    EXPECT_TRUE(first->getAllowSendRemainingMoveEvents()) << "an unchained block closes the previous one's moves";
    QK_TimelineBrick* second = m_harlequin.m_lastTimeLineBrick;
    ASSERT_NE(second, first);
    m_harlequin.addBlockCoach(64, 32, 16, scene, Vec2d(0.0f, 0.0f), 1.0f, 1);
    // Chained, so the second block must not send the end of its open moves; they carry on into the
    // third.
    EXPECT_FALSE(second->getAllowSendRemainingMoveEvents());
}

} // namespace

namespace
{

// The stage parts come and go through the registration components: only
// the two tags count, and a next-move actor without the parts clears both.
TEST(HarlequinScreen, StagePartsFollowTheirRegistrations)
{
    QK_GS_Gameplay_Base_Harlequin screen;
    Actor stage;
    auto* tapes = new (MemoryId::mId_GameplayMisc) TapeCase_Component();
    stage.AddComponent(tapes, 0);
    Actor bare;
    // Sends a registration reply or, when gone is set, an unregistration. The two classes are not
    // related, so each is filled in separately.
    auto reply = [&](const char* tag, Actor* actor, bool gone) {
        if (gone)
        {
            QK_EventUnregistration event;
            event.m_tag = StringID(tag);
            event.m_actor = actor;
            screen.processEvent(&event);
            return;
        }
        QK_EventRegistrationReply event;
        event.m_tag = StringID(tag);
        event.m_actor = actor;
        screen.processEvent(&event);
    };
    // The actor would do, but the tag is not one of the two, so it is ignored.
    reply("SomethingElse", &stage, false);
    EXPECT_FALSE(screen.isNeededElementReady());
    reply("GenericStageTCC", &bare, false);
    EXPECT_FALSE(screen.isNeededElementReady()) << "an actor without a tape case";
    reply("GenericStageTCC", &stage, false);
    EXPECT_EQ(screen.m_genericStageTCC, tapes);
    // The generic stage alone makes the screen ready; no next-move part has been registered yet.
    EXPECT_TRUE(screen.isNeededElementReady());
    // The stage actor has a tape case but no next-move widget, so one part is found and the other
    // stays null.
    reply("WdgNextMove", &stage, false);
    EXPECT_EQ(screen.m_pmTCCNextMove, tapes);
    EXPECT_EQ(screen.m_pmWdgNextMove, nullptr);
    reply("WdgNextMove", &bare, false);
    EXPECT_EQ(screen.m_pmTCCNextMove, nullptr);
    // A departure counts only if the actor brings a tape case, so the stage registered before is
    // kept. The same tag with the stage actor clears it.
    reply("GenericStageTCC", &bare, true);
    EXPECT_EQ(screen.m_genericStageTCC, tapes) << "going without a tape case clears nothing";
    reply("GenericStageTCC", &stage, true);
    EXPECT_EQ(screen.m_genericStageTCC, nullptr);
    // The actor lives on the stack while its component was allocated with new, so the components
    // are cleared before the actor goes.
    stage.ClearComponents(1, 0);
}

// A handed-back batch waits while the conductor still reads its song.
TEST_F(HarlequinValues, AHandedBackBatchIsReleasedOnceTheConductorLetsGo)
{
    const s32 previousIndex = ThreadInfo::getThreadEngineIndex();
    // The id server keeps a table for each thread, so this thread needs an index before the scene
    // is registered. The old index is put back at the end for the tests that follow.
    ThreadInfo::registerThreadEngineIndex(0);
    {
        // Room for 256 ids in the first thread's table and none in the others, matching index 0.
        u32 table[IdServer::ThreadsWithTable] = {256};
        IdServer ids(table);
        World world;
        auto* root = new (MemoryId::mId_Scene) Scene();
        // Gives the scene the id that the brick below refers to.
        root->registerInIdServer();
        world.addScene(root);
        QK_ScenesBatch_Gameplay held(View::MASKID_ALL, 1, &world);
        held.m_name = "held";
        // This batch has no world and no brick reads its scenes, so it can be released on the
        // first call.
        QK_ScenesBatch_Gameplay free(View::MASKID_ALL, 1);
        free.m_name = "free";
        free.addScene(Path("songs/a.isc"));
        Brick* clock = addClock(MusicScoreType_Gameplay, 0, 0);
        auto* reader = static_cast<QANTest::LoggingBrick*>(clock->getImplementation());
        // This is what makes the held batch count as used: a brick on the score names a scene of
        // its world.
        reader->m_scene = root->getUID();
        ASSERT_TRUE(held.isUsedByConductor());
        // The queue holds plain pointers to two locals, so it has to be empty again before this
        // block ends; the state itself lives longer.
        m_harlequin.m_scenesBatchWaitingCondutor.push_back(&held);
        m_harlequin.m_scenesBatchWaitingCondutor.push_back(&free);
        m_harlequin.deleteScenebatchWaitingConductor();
        ASSERT_EQ(m_harlequin.m_scenesBatchWaitingCondutor.size(), 1u);
        EXPECT_EQ(m_harlequin.m_scenesBatchWaitingCondutor[0], &held);
        // A released batch is recognised by the "[D] " put in front of its name.
        EXPECT_EQ(free.m_name, String8("[D] free"));
        EXPECT_EQ(free.getSpawnCount(), 0u) << "released with its scene list";
        // With the brick's reference gone, the same call that kept the batch before now releases
        // it.
        reader->m_scene = ObjectRef();
        m_harlequin.deleteScenebatchWaitingConductor();
        EXPECT_TRUE(m_harlequin.m_scenesBatchWaitingCondutor.empty());
        EXPECT_EQ(held.m_name, String8("[D] held"));
    }
    // A negative index means the thread had none at the start, so it is unregistered instead of
    // being given one.
    if (previousIndex >= 0)
        ThreadInfo::registerThreadEngineIndex(previousIndex);
    else
        ThreadInfo::unregisterThreadEngineIndex();
}

} // namespace
