// A page screen's states, driven by hand on a screen whose flow node leads
// to nodes that record their activation.

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_PopupPageHandler.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

// A node that is always ready and knows whether it was switched on.
class SwitchNode : public QK_GM_FlowNode
{
public:
    explicit SwitchNode(const char* name) : QK_GM_FlowNode(name, nullptr) {}
    bool activate(int on, QK_GM_FlowNode* from) override
    {
        // Recorded before the base class runs, so isActive already gives the new value if the base
        // asks for it.
        m_on = on != 0;
        // Counts calls, whether they switch on or off; m_on tells which the last one was.
        ++m_activations;
        return QK_GM_FlowNode::activate(on, from);
    }
    bool isActive() const override { return m_on; }
    bool m_on = false;
    int m_activations = 0;
};

// The back action, given by its id and not by a name as the other actions are.
const StringID kBack(0x93ACE78Cu);

// Wires a screen to one flow node with three ways out, each leading to a SwitchNode, so a test
// reads where the screen went from the counts. The page exists from the start but belongs to the
// screen only after withPage.
class QK_GS_PageTest : public testing::Test
{
public:
    void SetUp() override
    {
        QK_GameModulesManager::create();
        // The ways out are named first and then tied to their nodes, since connect refers to them
        // by name.
        for (const char* name : {"next", "previous", "popup"})
            m_node.addConnection(StringID(name));
        m_node.connect(StringID("next"), &m_next);
        m_node.connect(StringID("previous"), &m_previous);
        m_node.connect(StringID("popup"), &m_popup);
        m_screen.m_currentGMAttach.m_flowNode = &m_node;
        m_actor = new (MemoryId::mId_Gameplay) Actor();
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage();
        m_actor->AddComponent(m_page, 0);
    }
    void TearDown() override
    {
        // Only the actor is deleted: the page was handed to it as a component. This happens while
        // the module manager still exists.
        deleteCategory(m_actor);
        QK_GameModulesManager::destroy();
    }
    void withPage() { m_screen.m_relatedPages.insert(StringID("page"), m_actor); }
    // The notice the page sends when its transition ends.
    QK_UIEventBase stopped(QK_UIPage::ETransition transition)
    {
        QK_UIEventBase event(QK_UIEventBase::s_AnimationPageStopped, ObjectRef());
        // The player identifies the transition. The event type is the same for enter and exit, so
        // a state can only recognise its own end by this.
        event.m_TapePlayer = m_page->getTransitionPlayer(transition);
        return event;
    }

    QK_GM_FlowNode m_node{"node", nullptr};
    SwitchNode m_next{"next"};
    SwitchNode m_previous{"previous"};
    SwitchNode m_popup{"popup"};
    QK_GS_Page m_screen;
    Actor* m_actor = nullptr;
    QK_UIPage* m_page = nullptr;
};

TEST_F(QK_GS_PageTest, WithoutAPageEnterAndExitPass)
{
    EXPECT_TRUE(m_screen.canReceiveInput());
    EXPECT_EQ(m_screen.getRelatedPage(), nullptr);
    EXPECT_EQ(m_screen.m_activateScenesWithScreen, 0);
    QK_GSS_EnterPage enter(0);
    enter.m_gameScreen = &m_screen;
    EXPECT_EQ(enter.init(), EGSState_ReturnSuccess);
    EXPECT_EQ(enter.process(0.0f), EGSState_ReturnSuccess);
    // A page missing from the data does not hold the screen in its leave.
    QK_GSS_ExitPage exit(0.5f);
    exit.m_gameScreen = &m_screen;
    EXPECT_EQ(exit.init(), EGSState_ReturnSuccess);
    // Without a page no stop notice can come, so time alone ends the exit: 0.3 s still runs, 0.6 s
    // is enough.
    EXPECT_EQ(exit.process(0.3f), EGSState_ReturnRunning);
    EXPECT_EQ(exit.process(0.3f), EGSState_ReturnSuccess);
    EXPECT_EQ(exit.terminate(), EGSState_ReturnSuccess);
    // Not on a page screen at all: nothing to leave through.
    QK_GSS_ExitPage stray(0.5f);
    // This state was never given a screen, which is a failure and not the quiet pass of a missing
    // page.
    EXPECT_EQ(stray.init(), EGSState_ReturnFailure);
}

TEST_F(QK_GS_PageTest, EnterWaitsJustOverHalfASecondWithoutTransitionOrForItsEnd)
{
    withPage();
    struct Row
    {
        const char* name;
        f32 transition;
        // The number of Running answers expected; the process call after them must end the state.
        int framesRunning;
    };
    // Frames of 0.25 s: without transition 0.25 and 0.5 run, 0.75 ends; with
    // one, the state runs until the page's stop notice.
    const Row rows[] = {{"no transition", -1.0f, 2}, {"a 1 s transition", 1.0f, 4}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_page->setTransition(QK_UIPage::Transition_Enter, row.transition);
        QK_GSS_EnterPage enter(0);
        enter.m_gameScreen = &m_screen;
        ASSERT_EQ(enter.init(), EGSState_ReturnSuccess);
        EXPECT_TRUE(m_page->isReady());
        int frames = 0;
        // The cap stops a state that never ends from hanging the run: it would leave 10 frames and
        // fail the comparison.
        while (frames < 10 && enter.process(0.25f) == EGSState_ReturnRunning)
        {
            ++frames;
            if (frames == row.framesRunning)
            {
                // Both notices arrive between two frames, first the exit's and then the enter's.
                // For the 1 s transition this is after the fourth frame, so the fifth ends the
                // state.
                QK_UIEventBase other = stopped(QK_UIPage::Transition_Exit);
                enter.processEvent(&other);
                QK_UIEventBase mine = stopped(QK_UIPage::Transition_Enter);
                enter.processEvent(&mine);
            }
        }
        EXPECT_EQ(frames, row.framesRunning);
        enter.terminate();
    }
}

TEST_F(QK_GS_PageTest, BackIsTakenFromTheFirstPlayerOnlyAfterASecond)
{
    withPage();
    // Coming from m_previous is what gives the node a way back. Without one a back would have
    // nowhere to lead, hence the assertion.
    m_node.activate(1, &m_previous);
    ASSERT_TRUE(m_node.hasBackConnection());
    struct Row
    {
        const char* name;
        f32 after;
        QK_PlayerId player;
        StringID action;
        bool taken;
    };
    // Each refused row differs from the last one in a single point: the time, the player or the
    // action. A second counts from exactly 1.0.
    const Row rows[] = {
        {"too early", 0.75f, PLAYER_0, kBack, false},
        {"another player", 1.0f, PLAYER_1, kBack, false},
        {"not the back action", 1.0f, PLAYER_0, StringID("MENU_VALID"), false},
        {"back", 1.0f, PLAYER_0, kBack, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The rows share one screen and one page, so a back taken in one row must not be left for
        // the next.
        m_screen.resetConnectionToProcess();
        m_page->m_flowConfig = QK_UIPage::FlowConfig_Forward;
        QK_GSS_UpdatePage update;
        update.m_gameScreen = &m_screen;
        update.init();
        update.process(row.after);
        update.receiveInput(row.player, Pad_WiiSideWay, 1.0f, row.action);
        // A step of zero adds no time, so the answer depends on the input alone.
        EXPECT_EQ(update.process(0.0f), row.taken ? EGSState_ReturnSuccess : EGSState_ReturnRunning);
        EXPECT_EQ(m_screen.m_isBackToProcess, row.taken ? 1 : 0);
        EXPECT_EQ(m_page->m_flowConfig, row.taken ? QK_UIPage::FlowConfig_Backward : QK_UIPage::FlowConfig_Forward);
    }
    // The exit then follows the way back.
    QK_GSS_ExitPage exit(-1.0f);
    exit.m_gameScreen = &m_screen;
    ASSERT_EQ(exit.init(), EGSState_ReturnSuccess);
    exit.terminate();
    // Entering the node from m_previous did not activate it, so this one call comes from the exit.
    EXPECT_EQ(m_previous.m_activations, 1);
    EXPECT_EQ(m_page->m_blockInputs, 1);
}

TEST_F(QK_GS_PageTest, ACrossFadeStartsTheNextScreenPartWayThroughTheExit)
{
    withPage();
    struct Row
    {
        f32 ratio;
        // Frame of 0.25 s at which "next" is activated; 0: only at the end.
        int activatedAt;
    };
    // Half of a 1 s exit is 0.5 s, reached at frame 2, but the next screen starts at frame 3, at
    // 0.75 s, the first frame past that point. A negative ratio means no early start.
    const Row rows[] = {{0.5f, 3}, {-1.0f, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.ratio);
        m_next.m_on = false;
        m_next.m_activations = 0;
        // Cleared for each row, so that the block checked at the end is this exit's own work.
        m_page->m_blockInputs = 0;
        m_page->setTransition(QK_UIPage::Transition_Exit, 1.0f);
        // Set again for each row, because a finished exit empties it.
        m_screen.setConnectionToProcess(String8("next"));
        QK_GSS_ExitPage exit(row.ratio);
        exit.m_gameScreen = &m_screen;
        ASSERT_EQ(exit.init(), EGSState_ReturnSuccess);
        int activatedAt = 0;
        for (int frame = 1; frame <= 4; ++frame)
        {
            // The page moves first, so the exit sees this frame's progress of the transition.
            m_page->Update(0.25f);
            // Running even at frame 4, when the full second has passed: the exit waits for the
            // stop notice, also when the next screen has already started.
            EXPECT_EQ(exit.process(0.25f), EGSState_ReturnRunning);
            if (!activatedAt && m_next.m_activations)
                activatedAt = frame;
        }
        EXPECT_EQ(activatedAt, row.activatedAt);
        QK_UIEventBase end = stopped(QK_UIPage::Transition_Exit);
        exit.processEvent(&end);
        EXPECT_EQ(exit.process(0.25f), EGSState_ReturnSuccess);
        exit.terminate();
        // With 0.5 the end must not activate it again; with -1 the end is what activates it.
        EXPECT_EQ(m_next.m_activations, 1) << "once, whenever it was";
        EXPECT_EQ(m_page->m_blockInputs, 1);
        EXPECT_TRUE(m_screen.getConnectionToProcess().isEmpty());
    }
}

TEST_F(QK_GS_PageTest, BackWhileAPopupOpensIsSwallowedAndClosesItOnceUp)
{
    withPage();
    m_node.activate(1, &m_previous);
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // Puts the page among the active ones, which makes it visible below when the handler takes it
    // out and brings it back.
    modules->registerPage(m_actor);
    QK_GSS_PopupPageHandler handler("popup");
    handler.m_gameScreen = &m_screen;
    handler.init();
    handler.process(1.0f);

    QK_UIEventBase show(QK_UIEventBase::s_ShowPopup, ObjectRef());
    handler.processEvent(&show);
    ASSERT_EQ(handler.getPopupState(), QK_GSS_PopupPageHandler::State_PreparePopup);
    // One process call leads to each of these states in turn, so opening takes five frames from
    // PreparePopup.
    const QK_GSS_PopupPageHandler::PopupPageState opening[] = {
        QK_GSS_PopupPageHandler::State_PreparingPopup, QK_GSS_PopupPageHandler::State_ActivatePopup,
        QK_GSS_PopupPageHandler::State_ActivatingPopup, QK_GSS_PopupPageHandler::State_DisableInput,
        QK_GSS_PopupPageHandler::State_PopupReady};
    for (QK_GSS_PopupPageHandler::PopupPageState next : opening)
    {
        // Sent before each step, so that a back is tried in every state on the way up. None may
        // skip a state, undo the opening or end the handler.
        handler.receiveInput(PLAYER_0, Pad_WiiSideWay, 1.0f, kBack);
        EXPECT_EQ(handler.process(0.1f), EGSState_ReturnRunning) << "back swallowed";
        EXPECT_EQ(handler.getPopupState(), next);
    }
    EXPECT_TRUE(m_popup.m_on);
    EXPECT_TRUE(modules->getActivePages().empty()) << "the page underneath lets the popup have the input";
    EXPECT_TRUE(handler.isInputDisabled());

    handler.receiveInput(PLAYER_0, Pad_WiiSideWay, 1.0f, kBack);
    // Once the popup is ready a back acts at once, before the next process; two more frames then
    // lead to Idle.
    EXPECT_EQ(handler.getPopupState(), QK_GSS_PopupPageHandler::State_DeactivatePopup);
    handler.process(0.1f);
    handler.process(0.1f);
    EXPECT_EQ(handler.getPopupState(), QK_GSS_PopupPageHandler::State_Idle);
    EXPECT_FALSE(m_popup.m_on);
    EXPECT_EQ(modules->getActivePages().size(), 1u);
    EXPECT_EQ(m_previous.m_activations, 0) << "the page itself never left";
    // The backs swallowed during the opening are dropped and not saved: with the popup gone the
    // handler simply keeps running.
    EXPECT_EQ(handler.process(0.1f), EGSState_ReturnRunning);
    // Must happen before TearDown deletes the actor, which the manager would otherwise still list.
    modules->unregisterPage(m_actor);
}

} // namespace
