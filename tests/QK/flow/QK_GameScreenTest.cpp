/*
 * Drives a game screen's status machine and checks what its state chains do at each change. The
 * recording states append entries such as "Enter:init" to one shared log, and a test compares the
 * entries added by a step with the expected ones. The fixture begins in Init with an emptied log;
 * tests that need a clean start call terminate(), which stops running chains and returns to
 * InitReady, then jump to a status with changeStatus(). The last tests work without the fixture:
 * on a bare screen whose status is written directly, and on the cursor and invitation screens,
 * whose main loops are run by hand.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSStateChain.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Cursor.h"
#include "engine/scene/World.h"
#include "gameplay/Managers/GameManager.h"

#include "FlowTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

using namespace QAN;
using QKFlowTest::Log;
using QKFlowTest::RecordingState;
using QKFlowTest::recordingState;
using QKFlowTest::tail;

// A screen whose six chains each hold one state that keeps running, named
// after its chain, so the log shows which chains start, run and stop.
class RecordingScreen : public QK_GameScreen
{
public:
    explicit RecordingScreen(Log& log) : m_log(log) {}

    // The base call comes first because it creates the six chains; the loop then finds them by
    // name and adds one state to each.
    void setupStateChains() override
    {
        QK_GameScreen::setupStateChains();
        for (const char* name : {"Init", "Prepare", "Enter", "ActiveMainLoop", "Leave", "Unprepare"})
            addRunningState(name);
    }
    void addRunningState(const char* chain)
    {
        RecordingState* state = recordingState(chain, m_log);
        // Returning Running keeps the chain alive across updates, so a stop in the log comes from
        // a status change or terminate(), not from the state finishing.
        state->m_processResult = EGSState_ReturnRunning;
        addStateToChain(chain, state);
    }

    // Held by reference: the log belongs to the fixture and must outlive this screen.
    Log& m_log;
};

class QK_GameScreenTest : public testing::Test
{
public:
    // init() leaves the Init chain running, and its entries are cleared so that tests see just
    // their own. A fatal failure here makes gtest skip the test body.
    void SetUp() override
    {
        m_screen.init();
        ASSERT_EQ(m_screen.getStatus(), EGSStatus_Init);
        m_log.clear();
    }
    // The log of what `step` did.
    Log during(const std::function<void()>& step)
    {
        // The log is not emptied between steps. The size before the step marks where its entries
        // begin, so with 3 entries already present the result starts at index 3.
        const size_t mark = m_log.size();
        step();
        return tail(m_log, mark);
    }

    // Declared before the screen because members are built in this order and destroyed in reverse:
    // the log exists for as long as the screen can write to it.
    Log m_log;
    RecordingScreen m_screen{m_log};
    QK_GameModule m_module;
};

TEST_F(QK_GameScreenTest, SixChainsAreBoundToTheirStatuses)
{
    struct Binding
    {
        const char* name;
        EGSStatus status;
        // 1 when the chain must stop as soon as the screen leaves the chain's status, 0 when it
        // may run on.
        int exclusive;
    };
    const Binding bindings[] = {{"Init", EGSStatus_Init, 0},           {"Prepare", EGSStatus_Prepare, 0},
                                {"Enter", EGSStatus_Enter, 1},         {"ActiveMainLoop", EGSStatus_Active, 1},
                                {"Leave", EGSStatus_Leave, 1},         {"Unprepare", EGSStatus_Unprepare, 0}};
    // Fatal on mismatch, since the loop below dereferences the chains at indexes 0 to 5.
    ASSERT_EQ(m_screen.getStatesChainCount(), 6u);
    for (u32 i = 0; i < 6; ++i)
    {
        const QK_GSStateChain* chain = m_screen.getStatesChainAt(i);
        EXPECT_EQ(chain->m_name, String8(bindings[i].name));
        EXPECT_EQ(chain->m_startingGSStatus, bindings[i].status);
        EXPECT_EQ(chain->m_statusExclusive, bindings[i].exclusive);
    }
    // A non-exclusive chain keeps running past its status; an exclusive one stops.
    EXPECT_TRUE(m_screen.getStatesChain(String8("Init"))->isRunning());
    // The jump from Init skips Prepare, whose chain therefore never starts. Init, being
    // non-exclusive, logs no cancel.
    EXPECT_EQ(during([&] { m_screen.changeStatus(EGSStatus_Enter); }), (Log{"Enter:init"}));
    // Enter is exclusive, so it is cancelled and terminated before the new status's chain is
    // initialised.
    EXPECT_EQ(during([&] { m_screen.changeStatus(EGSStatus_Active); }),
              (Log{"Enter:cancel", "Enter:terminate", "ActiveMainLoop:init"}));
    EXPECT_TRUE(m_screen.getStatesChain(String8("Init"))->isRunning());
    EXPECT_EQ(during([&] { m_screen.changeStatus(EGSStatus_Active); }), Log{}) << "same status: nothing";
}

TEST_F(QK_GameScreenTest, ScriptedStatusChanges)
{
    struct Case
    {
        const char* name;
        EGSStatus from;
        // Takes the fixture as a parameter, so the table's lambdas need no capture.
        std::function<void(QK_GameScreenTest&)> step;
        EGSStatus expectedStatus;
        Log expectedLog;
    };
    // A chain starts on its exact status. Leaving from Active therefore logs the main loop's
    // cancel and terminate before "Leave:init", while leaving from CustomActive_Start logs
    // "Leave:init" alone, as no main loop had started. The unprepare rows that start at
    // PrepareReady got there without prepare(), so no module is attached: a null module matches
    // and m_module is refused.
    const Case cases[] = {
        {"activate(0) on PrepareReady goes to Unprepare without a Leave phase", EGSStatus_PrepareReady,
         [](QK_GameScreenTest& t) { t.m_screen.activate(0); }, EGSStatus_Unprepare, {"Unprepare:init"}},
        {"activate(1) on PrepareReady enters", EGSStatus_PrepareReady,
         [](QK_GameScreenTest& t) { t.m_screen.activate(1); }, EGSStatus_Enter, {"Enter:init"}},
        {"activate(1) while entering changes nothing", EGSStatus_Enter,
         [](QK_GameScreenTest& t) { t.m_screen.activate(1); }, EGSStatus_Enter, {}},
        {"activate(0) while leaving changes nothing", EGSStatus_Leave,
         [](QK_GameScreenTest& t) { t.m_screen.activate(0); }, EGSStatus_Leave, {}},
        {"activate(0) while active leaves", EGSStatus_Active, [](QK_GameScreenTest& t) { t.m_screen.activate(0); },
         EGSStatus_Leave, {"ActiveMainLoop:cancel", "ActiveMainLoop:terminate", "Leave:init"}},
        {"prepare on InitReady prepares", EGSStatus_InitReady,
         [](QK_GameScreenTest& t) { EXPECT_TRUE(t.m_screen.prepare(&t.m_module, nullptr)); }, EGSStatus_Prepare,
         {"Prepare:init"}},
        {"unprepare below Prepare is refused", EGSStatus_Init,
         [](QK_GameScreenTest& t) { EXPECT_FALSE(t.m_screen.unprepare(nullptr, nullptr)); }, EGSStatus_Init, {}},
        {"unprepare on InitReady has nothing to do", EGSStatus_InitReady,
         [](QK_GameScreenTest& t) { EXPECT_TRUE(t.m_screen.unprepare(&t.m_module, nullptr)); }, EGSStatus_InitReady,
         {}},
        {"unprepare for another module is refused", EGSStatus_PrepareReady,
         [](QK_GameScreenTest& t) { EXPECT_FALSE(t.m_screen.unprepare(&t.m_module, nullptr)); },
         EGSStatus_PrepareReady, {}},
        {"unprepare of an active screen makes it leave", EGSStatus_CustomActive_Start,
         [](QK_GameScreenTest& t) { EXPECT_TRUE(t.m_screen.unprepare(nullptr, nullptr)); }, EGSStatus_Leave,
         {"Leave:init"}},
        {"unprepare of a prepared screen unprepares it", EGSStatus_PrepareReady,
         [](QK_GameScreenTest& t) { EXPECT_TRUE(t.m_screen.unprepare(nullptr, nullptr)); }, EGSStatus_Unprepare,
         {"Unprepare:init"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one screen. terminate() stops what the previous row left running and
        // drops its module attachment; without that, the prepare row's m_module would still be
        // attached in the later row that expects a refusal. Both calls stay outside during(), so
        // the way to the starting status is not in the compared log.
        m_screen.terminate();
        m_screen.changeStatus(c.from);
        EXPECT_EQ(during([&] { c.step(*this); }), c.expectedLog);
        EXPECT_EQ(m_screen.getStatus(), c.expectedStatus);
    }
}

TEST_F(QK_GameScreenTest, APrepareWhileBusyIsReplayedAtInitReadyByAnUpdateThatDoesNothingElse)
{
    m_screen.changeStatus(EGSStatus_Active);
    // The refused request is kept as pending and does not become the current attachment.
    EXPECT_FALSE(m_screen.prepare(&m_module, nullptr));
    EXPECT_TRUE(m_screen.getCurrentGMAttach().isCleared());
    // Init still runs beside the main loop because it is non-exclusive. The pending prepare stays
    // untouched while the screen is active.
    EXPECT_EQ(during([&] { m_screen.update(0.1f); }), (Log{"Init:process", "ActiveMainLoop:process"}));

    // terminate() ends the chains but keeps the pending request, which can be replayed now that
    // the status is InitReady.
    m_screen.terminate();
    EXPECT_EQ(m_screen.getStatus(), EGSStatus_InitReady);
    // InitReady by itself needs no update, so the pending request has to count, or the replay
    // would never get its turn.
    EXPECT_TRUE(m_screen.needUpdate()) << "the pending prepare needs an update";
    // This update is spent on the replay: the Prepare chain is initialised, and its first process
    // waits for the next update.
    EXPECT_EQ(during([&] { m_screen.update(0.1f); }), (Log{"Prepare:init"}));
    EXPECT_EQ(m_screen.getStatus(), EGSStatus_Prepare);
    EXPECT_EQ(m_screen.getCurrentGMAttach().m_gameModule, &m_module);
    // Cleared once replayed, so the following update processes the chain and does not prepare
    // again.
    EXPECT_TRUE(m_screen.m_pendingGMAttach.isCleared());
    EXPECT_EQ(during([&] { m_screen.update(0.1f); }), (Log{"Prepare:process"}));
}

TEST_F(QK_GameScreenTest, TwoChainsOnOneStatusStartInPriorityOrderAfterAReorder)
{
    // Stops the Init chain, which would otherwise run on through the updates below.
    m_screen.terminate();
    m_screen.addStateChain("Extra");
    m_screen.setChainStartingStatus("Extra", EGSStatus_Active, 1);
    m_screen.addRunningState("Extra");
    // The last argument asks for a reorder, which is left for a later update, so the chain is
    // still at index 6 on the next check.
    m_screen.setChainPriority("Extra", EGSStateChain_Prio_Highest, 1);
    // Before the reorder, the order of creation holds.
    EXPECT_EQ(m_screen.getStatesChainAt(6)->m_name, String8("Extra"));
    // Prepare gives the screen a status that needs updating; InitReady with nothing pending does
    // not.
    m_screen.changeStatus(EGSStatus_Prepare);
    m_screen.update(0.1f);
    EXPECT_EQ(m_screen.m_reorderChains, 0);
    // Extra moves from index 6 to 0 and the other six shift up by one, Init from 0 to 1, without
    // changing places among themselves.
    const char* const order[] = {"Extra", "Init", "Prepare", "Enter", "ActiveMainLoop", "Leave", "Unprepare"};
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(m_screen.getStatesChainAt(i)->m_name, String8(order[i])) << "equal priorities keep their order";
    // One status change starts both chains bound to Active, in the sorted order.
    EXPECT_EQ(during([&] { m_screen.changeStatus(EGSStatus_Active); }), (Log{"Extra:init", "ActiveMainLoop:init"}));
    // A priority on a missing chain does not touch the flag.
    m_screen.setChainPriority("Missing", EGSStateChain_Prio_Lowest, 1);
    EXPECT_EQ(m_screen.m_reorderChains, 0);
}

TEST_F(QK_GameScreenTest, APausedActiveScreenHearsItsLoadsButItsChainsStand)
{
    // The screen is never handed this manager, yet it reacts to the pause made on it below.
    GameManager game;
    World world;
    auto* batch = new (MemoryId::mId_GameplayMisc) QK_ScenesBatch(View::MASKID_MAIN, 0, &world);
    m_screen.m_sceneBatches.push_back(batch);
    EXPECT_FALSE(batch->load()) << "no scenes: Loaded at once";
    // The "loaded" entries expected below depend on the batch having reached this status.
    ASSERT_EQ(batch->getStatus(), EGSLoadingStatus_Loaded);

    // Ends the Init chain, so the entries compared below come from the status under test.
    m_screen.terminate();
    m_screen.changeStatus(EGSStatus_Active);
    ASSERT_EQ(game.pause(GamePauseLevel_MENU, 0, GameManager::AnyOwner), 1);
    // The first paused update tells the chain about the pause and does not process it.
    EXPECT_EQ(during([&] { m_screen.update(0.1f); }), (Log{"ActiveMainLoop:loaded", "ActiveMainLoop:pause"}));
    EXPECT_TRUE(m_screen.isPaused());
    // The pause is told once, on the change, while the loaded notice comes again with this update.
    EXPECT_EQ(during([&] { m_screen.update(0.1f); }), (Log{"ActiveMainLoop:loaded"}));

    // A screen that is entering runs even while paused.
    m_screen.changeStatus(EGSStatus_Enter);
    EXPECT_EQ(during([&] { m_screen.update(0.1f); }), (Log{"Enter:loaded", "Enter:process"}));

    // Running at the pause level again resumes it.
    m_screen.m_updateGamePauseLevel = GamePauseLevel_MENU;
    // The paused mark set earlier outlasted the time in Enter, so the restarted main loop gets a
    // resume before its first process. A screen whose level equals the current pause level runs.
    m_screen.changeStatus(EGSStatus_Active);
    EXPECT_EQ(during([&] { m_screen.update(0.1f); }),
              (Log{"ActiveMainLoop:loaded", "ActiveMainLoop:resume", "ActiveMainLoop:process"}));
    EXPECT_FALSE(m_screen.isPaused());
    // The batch goes before the world it was given.
    m_screen.destroy();
    EXPECT_EQ(m_screen.getSceneBatchCount(), 0u);
}

TEST_F(QK_GameScreenTest, AFrameWithoutTimeFreezesAnActiveScreenNotAPreparingOne)
{
    m_screen.terminate();
    m_screen.changeStatus(EGSStatus_Active);
    // Zero and negative times are treated alike: the active chain is not processed at all, rather
    // than processed with no time.
    EXPECT_EQ(during([&] { m_screen.update(0.0f); }), Log{});
    EXPECT_EQ(during([&] { m_screen.update(-0.1f); }), Log{});
    m_screen.terminate();
    m_screen.changeStatus(EGSStatus_Prepare);
    // Preparation does not depend on elapsed time, so it goes on in a frozen frame.
    EXPECT_EQ(during([&] { m_screen.update(0.0f); }), (Log{"Prepare:process"}));
}

TEST(QK_GameScreen, Predicates)
{
    struct Row
    {
        EGSStatus status;
        bool readyForPrepare, ready, active, transiting, needUpdate;
    };
    // The rows include the end of the custom enter, active and leave ranges, so a custom status
    // must answer like the range it lies in. Ready holds from PrepareReady to the end of the
    // active range and is lost on Leave. Among these rows, None and the two resting statuses,
    // InitReady and PrepareReady, need no update.
    const Row rows[] = {
        {EGSStatus_None, false, false, false, false, false},
        {EGSStatus_Init, false, false, false, false, true},
        {EGSStatus_InitReady, true, false, false, false, false},
        {EGSStatus_Prepare, false, false, false, false, true},
        {EGSStatus_PrepareReady, false, true, false, false, false},
        {EGSStatus_Enter, false, true, false, true, true},
        {EGSStatus_CustomEnter_End, false, true, false, true, true},
        {EGSStatus_Active, false, true, true, false, true},
        {EGSStatus_CustomActive_End, false, true, true, false, true},
        {EGSStatus_Leave, false, false, false, true, true},
        {EGSStatus_CustomLeave_End, false, false, false, true, true},
        {EGSStatus_Unprepare, false, false, false, false, true},
        {EGSStatus_Specific, false, false, false, false, true},
    };
    // Nothing is pending on this fresh screen, so needUpdate() depends on the status alone.
    QK_GameScreen screen;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(u32(row.status));
        // Written directly, bypassing changeStatus(), so no chain starts and the predicates are
        // tested on the value alone.
        screen.m_status = row.status;
        EXPECT_EQ(screen.isReadyForPrepare() != 0, row.readyForPrepare);
        EXPECT_EQ(screen.isReady() != 0, row.ready);
        EXPECT_EQ(screen.isActive() != 0, row.active);
        EXPECT_EQ(screen.isTransiting() != 0, row.transiting);
        EXPECT_EQ(screen.needUpdate(), row.needUpdate);
    }
    // An all-ones enumerator needs 32 bits, which keeps the enum from being stored in a smaller
    // type.
    EXPECT_EQ(u32(EGSStatus_Max), 0xFFFFFFFFu);
    EXPECT_EQ(sizeof(EGSStatus), 4u);
    EXPECT_EQ(screen.canDisplayTRCMessages(), 1);
}

TEST(QK_GameScreen, ConnectionsAnswerFalseWhenUnattached)
{
    // Belongs to no module or flow, so each call below must find nothing to ask and still return
    // an answer.
    QK_GameScreen screen;
    EXPECT_FALSE(screen.connectionExists("next"));
    EXPECT_FALSE(screen.prepareConnection("next"));
    EXPECT_FALSE(screen.unprepareConnection("next"));
    // The status query has its own "not available" value where the others answer false.
    EXPECT_EQ(screen.getConnectionStatus("next"), EFlowNodeStatus_NA);
    EXPECT_FALSE(screen.activateConnection("next", 1, nullptr));
    EXPECT_FALSE(screen.isConnectionReadyForPrepare("next"));
    EXPECT_FALSE(screen.isConnectionReady("next", 1));
    EXPECT_FALSE(screen.isConnectionActive("next"));
    EXPECT_FALSE(screen.checkFlowConnections(nullptr));
}

} // namespace

// The cursor and invitation screens: kept running at the menu pause level,
// each chain holding its states in order, their main loops running for as
// long as their screen is active; the invitation state starts with its
// flags clear.
TEST(QK_GameScreen, CursorAndInvitationScreensHoldTheirMainLoopsWhileActive)
{
    struct Row
    {
        QK_GameScreen* screen;
        // Chain names, each with the names of its states in the order they must run.
        std::vector<std::pair<const char*, std::vector<const char*>>> chains;
    };
    QK_GS_Cursor cursor;
    QK_GS_Invitation invitation;
    // Apart from the main loop, the two screens differ in Init: the cursor screen loads scenes
    // there, while the invitation screen goes straight on to the next status.
    const Row rows[] = {
        {&cursor,
         {{"Init", {"QK_GSS_LoadScenes"}},
          {"Prepare", {"QK_GSS_GotoNextScreenStatus"}},
          {"Enter", {"QK_GSS_GotoNextScreenStatus"}},
          {"ActiveMainLoop", {"QK_GSS_Cursor"}},
          {"Leave", {"QK_GSS_ScreenAction"}},
          {"Unprepare", {"QK_GSS_GotoNextScreenStatus"}}}},
        {&invitation,
         {{"Init", {"QK_GSS_GotoNextScreenStatus"}},
          {"Prepare", {"QK_GSS_GotoNextScreenStatus"}},
          {"Enter", {"QK_GSS_GotoNextScreenStatus"}},
          {"ActiveMainLoop", {"QK_GSS_Invitation"}},
          {"Leave", {"QK_GSS_ScreenAction"}},
          {"Unprepare", {"QK_GSS_GotoNextScreenStatus"}}}},
    };
    for (const Row& row : rows)
    {
        // Built step by step without init(), so no chain is running and the main loop can be
        // driven alone.
        row.screen->createSceneBatches();
        row.screen->setupStateChains();
        EXPECT_EQ(row.screen->m_updateGamePauseLevel, GamePauseLevel_MENU);
        for (const auto& [name, states] : row.chains)
        {
            const QK_GSStateChain* chain = row.screen->getStatesChain(String8(name));
            // Fatal, as are the size checks, because the code after them dereferences the chain
            // and indexes its states. A failure ends the whole test, not just this row.
            ASSERT_NE(chain, nullptr) << name;
            ASSERT_EQ(chain->size(), states.size()) << name;
            for (u32 i = 0; i < states.size(); ++i)
                EXPECT_EQ((*chain)[i]->getName(), String8(states[i])) << name << " " << i;
        }
        QK_GSState* loop = (*row.screen->getStatesChain(String8("ActiveMainLoop")))[0];
        // The loop's answers below follow its screen's status, so it must be linked to the screen
        // before it is used.
        loop->m_gameScreen = row.screen;
        // Null for the cursor's state, which skips the flag checks in that row.
        auto* waiting = dynamic_cast<QK_GSS_Invitation*>(loop);
        if (waiting)
        {
            // The flags are raised first so that the check after init() proves they were cleared,
            // not merely false from the start.
            waiting->m_hasInvitation = waiting->m_hadInvitation = waiting->m_decliningInvitation = true;
            waiting->m_preparingGameModule = waiting->m_showNotification = true;
        }
        EXPECT_EQ(loop->init(), EGSState_ReturnSuccess);
        if (waiting)
        {
            EXPECT_FALSE(waiting->m_hasInvitation || waiting->m_hadInvitation || waiting->m_decliningInvitation ||
                         waiting->m_preparingGameModule || waiting->m_showNotification);
        }
        // The status is set by hand: Active keeps the loop Running, and Leave makes the same state
        // finish with Success.
        row.screen->m_status = EGSStatus_Active;
        EXPECT_EQ(loop->process(1.0f / 60), EGSState_ReturnRunning);
        row.screen->m_status = EGSStatus_Leave;
        EXPECT_EQ(loop->process(1.0f / 60), EGSState_ReturnSuccess);
        row.screen->destroy();
    }
}
