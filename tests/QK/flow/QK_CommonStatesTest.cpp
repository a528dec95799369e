// The screen states every screen builds its chains from, each driven by hand
// on a screen attached to a flow node.

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_WaitConnectionStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_WaitTime.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

// A console clock the test moves by hand.
class ManualClock : public SystemAdapter
{
public:
    f64 getTime() override { return m_now; }
    // Never goes back: the rows add up to 5 seconds, from 100 to 105. Each wait is measured from
    // its own init, so the starting value does not matter.
    f64 m_now = 100.0;
};

// Four remotes; pad 1 reports button 5 just pressed when asked to.
class PressingPads : public InputAdapter
{
public:
    PressingPads()
    {
        initialize();
        for (u32 pad = 0; pad < 4; ++pad)
            setPadConnected(pad, true);
    }
    u32 getMaxPadCount() override { return 4; }
    void getGamePadButtons(u32, u32 pad, PressStatus* out, u32 count) override
    {
        // Fills every entry asked for, so the caller reads no leftover values. The press comes
        // from pad 1, which shows that a press is not only taken from the first pad.
        for (u32 b = 0; b < count; ++b)
            out[b] = (m_pressed && pad == 1 && b == 5) ? JustPressed : Released;
    }
    bool m_pressed = false;
};

TEST(QK_CommonStates, WaitTimeEndsOnItsTimeOrOnAPressOnceSkippable)
{
    struct Row
    {
        const char* name;
        int skipable;
        f32 timeToSkip;
        f64 elapsed;
        bool pressed;
        EGSState_ReturnValue expected;
    };
    // With a wait of 3 seconds and a skip time of 1, a press at 0.5 is ignored, and at 1.5 the
    // wait goes on because nothing is pressed. At exactly 3.0 it ends even when it cannot be
    // skipped, so the limit itself counts as reached.
    const Row rows[] = {
        {"skippable from the first frame", 1, 0.0f, 0.0, true, EGSState_ReturnSuccess},
        {"not skippable", 0, 0.0f, 0.0, true, EGSState_ReturnRunning},
        {"before the skip time", 1, 1.0f, 0.5, true, EGSState_ReturnRunning},
        {"after the skip time, no press", 1, 1.0f, 1.5, false, EGSState_ReturnRunning},
        {"its time is up", 0, 0.0f, 3.0, false, EGSState_ReturnSuccess},
    };
    ManualClock clock;
    PressingPads pads;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        QK_GSS_WaitTime wait(3.0f);
        wait.m_skipable = row.skipable;
        wait.m_timeToSkip = row.timeToSkip;
        pads.m_pressed = row.pressed;
        // The clock moves only after init, which marks the start of the wait. process then gets a
        // frame time of zero, so the elapsed time can come from the clock alone.
        wait.init();
        clock.m_now += row.elapsed;
        EXPECT_EQ(wait.process(0.0f), row.expected);
    }
}

// A screen on a node with a connection "bare" (no target) and one "ready"
// to a node that is always ready; "unknown" does not exist.
class ConnectedScreen : public testing::Test
{
public:
    void SetUp() override
    {
        m_node.addConnection(StringID("bare"));
        m_node.addConnection(StringID("ready"));
        // The name is added first, then given its target; "bare" skips this second step.
        m_node.connect(StringID("ready"), &m_target);
        m_screen.m_currentGMAttach.m_flowNode = &m_node;
    }
    // Both nodes are declared before the screen, which holds a raw pointer to m_node, so they
    // outlive it.
    QK_GM_FlowNode m_node{"node", nullptr};
    QK_GM_FlowNode m_target{"target", nullptr};
    QK_GameScreen m_screen;
};

TEST_F(ConnectedScreen, AConnectionStateWaitsOnAnUnknownNameAndPassesOneWithoutTarget)
{
    struct Row
    {
        EGSS_PC_Mode mode;
        const char* connection;
        EGSState_ReturnValue expected;
    };
    // An unknown name keeps all three modes running, while a known one without a target lets them
    // succeed at once. Mode 7 is none of the three and fails even on "bare".
    const Row rows[] = {
        {EGSS_PC_Mode_Prepare, "unknown", EGSState_ReturnRunning},
        {EGSS_PC_Mode_Activate, "unknown", EGSState_ReturnRunning},
        {EGSS_PC_Mode_Deactivate, "unknown", EGSState_ReturnRunning},
        {EGSS_PC_Mode_Prepare, "bare", EGSState_ReturnSuccess},
        {EGSS_PC_Mode_Activate, "bare", EGSState_ReturnSuccess},
        {EGSS_PC_Mode_Deactivate, "bare", EGSState_ReturnSuccess},
        {EGSS_PC_Mode(7), "bare", EGSState_ReturnFailure},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.connection) + " mode " + std::to_string(row.mode));
        QK_GSS_ProcessConnection state(row.mode, row.connection, 1);
        state.m_gameScreen = &m_screen;
        EXPECT_EQ(state.process(0.1f), row.expected);
        // A second call on the same state shows that the answer does not change once given.
        EXPECT_EQ(state.process(0.1f), row.expected) << "the same on the next frame";
    }
    // A ready target is activated.
    m_target.m_activeAtStart = 1;
    QK_GSS_ProcessConnection activate(EGSS_PC_Mode_Activate, "ready", 1);
    activate.m_gameScreen = &m_screen;
    EXPECT_EQ(activate.process(0.1f), EGSState_ReturnSuccess);
    // The flag was set to 1 by hand above, so finding 0 shows that the activation reached the
    // target node.
    EXPECT_EQ(m_target.m_activeAtStart, 0);

    // Unlike the connection state, this one does not hang on an unknown name when NA is the status
    // asked for, since the two match.
    QK_GSS_WaitConnectionStatus waitUnknown(EFlowNodeStatus_NA, "unknown");
    waitUnknown.m_gameScreen = &m_screen;
    EXPECT_EQ(waitUnknown.process(0.1f), EGSState_ReturnSuccess) << "an unknown connection reads as NA";
    // A connection without a target does not read as active, so this wait goes on.
    QK_GSS_WaitConnectionStatus waitActive(EFlowNodeStatus_Active, "bare");
    waitActive.m_gameScreen = &m_screen;
    EXPECT_EQ(waitActive.process(0.1f), EGSState_ReturnRunning);
}

TEST(QK_CommonStates, GotoNextScreenStatusFoldsCustomStatusesAndLeavesActiveAlone)
{
    struct Row
    {
        EGSStatus from;
        EGSStatus to;
    };
    // Numbered statuses without a name here follow the same folding: 21 ends in PrepareReady as
    // Leave does, while 7 and 12 end in Active. Active and PrepareReady lead back to themselves.
    const Row rows[] = {
        {EGSStatus_Init, EGSStatus_InitReady},       {EGSStatus_Unprepare, EGSStatus_InitReady},
        {EGSStatus_Prepare, EGSStatus_PrepareReady}, {EGSStatus_Leave, EGSStatus_PrepareReady},
        {EGSStatus(21), EGSStatus_PrepareReady},     {EGSStatus_Enter, EGSStatus_Active},
        {EGSStatus(7), EGSStatus_Active},            {EGSStatus_Active, EGSStatus_Active},
        {EGSStatus(12), EGSStatus_Active},           {EGSStatus_PrepareReady, EGSStatus_PrepareReady},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.from);
        QK_GameScreen screen;
        // Puts the screen into the row's status before the state sees it, so init can work from
        // that status.
        screen.changeStatus(row.from);
        QK_GSS_GotoNextScreenStatus state;
        state.m_gameScreen = &screen;
        state.init();
        EXPECT_EQ(state.process(0.1f), EGSState_ReturnSuccess);
        EXPECT_EQ(screen.getStatus(), row.from) << "nothing changes before terminate";
        // The new status is applied here and not in process, which has already reported success
        // with the screen unchanged.
        state.terminate();
        EXPECT_EQ(screen.getStatus(), row.to);
    }
}

} // namespace
