// The pause screen and its choice state on a module whose pause node leads
// through "next" to a node the test makes ready or not, with the module
// manager's transition screen, main menu and fitness module.

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Pause.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSStateChain.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Pause.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_TransitionScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIPage_Pause.h"
#include "QK/gameplay/components/UI/QK_UIPage_Transition.h"
#include "app/CookedActorTemplate.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"
#include "online/tracking/QK_TrackingManager.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

// The node "next" leads to: ready when the test says so.
class NextNode : public QK_GM_FlowNode
{
public:
    // A bare flow node without a screen; the tests need just its name and its readiness.
    NextNode(QK_GameModule* owner) : QK_GM_FlowNode("Next", owner) {}
    // Replaces the node's own readiness with a flag, so a test can hold a restart or quit back for
    // as long as it likes.
    bool isReady() const override { return m_ready; }
    bool m_ready = true;
};

class PauseScreen : public testing::Test
{
protected:
    // The order matters: managers first, then the modules and the transition screen registered
    // with them, then the flow nodes, then the screen's chains and its attachment to the pause
    // node. openPause comes last because the state's init works on all of these.
    PauseScreen()
    {
        QK_SweatManager::create();
        QK_GameModulesManager::create();
        m_modules = QK_GameModulesManager::getptr();
        m_transition = new (MemoryId::mId_Serialization) QK_GS_TransitionScreen();
        // The status is set by hand instead of being reached by preparing and activating the
        // transition screen.
        m_transition->m_status = EGSStatus_Specific;
        m_modules->m_permanentGameScreens[QK_GameModulesManager::EPermanentGameScreen_Transition] = m_transition;
        // The main menu and fitness modules are plain modules. The tests read their startup fields
        // to see where a restart or quit has been sent.
        m_mainMenu = new (MemoryId::mId_GameplayMisc) QK_GameModule();
        m_fitness = new (MemoryId::mId_GameplayMisc) QK_GameModule();
        m_modules->setGameModule(EGameModule_MainMenu, m_mainMenu);
        m_modules->setGameModule(EGameModule_GP_Sweat, m_fitness);
        // Classic is the usual starting point; the workout test changes it row by row.
        m_modules->m_currentGameModule = EGameModule_GP_Classic;

        m_screen.m_persistent = 1;
        m_module.initFlowNodes(2);
        m_pauseNode = new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("Pause", &m_module, &m_screen);
        m_next = new (MemoryId::mId_GameplayMisc) NextNode(&m_module);
        m_module.setFlowNode(0, m_pauseNode);
        m_module.setFlowNode(1, m_next);
        // Both nodes must be in their slots before this call, as it names them by index: slot 0
        // reaches slot 1 under "next".
        m_module.connectFlowNodes(0, 1, QK_GameModule::EGMFlowConnection_OneWay, "next", "previous");
        m_screen.createSceneBatches();
        m_screen.setupStateChains();
        // Attached by hand, since most tests never call prepare on the screen; this ties it to the
        // module and to the node that has the "next" connection.
        m_screen.m_currentGMAttach.m_gameModule = &m_module;
        m_screen.m_currentGMAttach.m_flowNode = m_pauseNode;
        m_state.m_gameScreen = &m_screen;
        openPause();
    }
    // The nodes go first because the pause node was built with a pointer to m_screen. The managers
    // go last. The modules and the transition screen were handed to the module manager and are not
    // deleted here.
    ~PauseScreen() override
    {
        m_module.clearFlowNodes();
        m_screen.destroy();
        QK_GameModulesManager::destroy();
        QK_SweatManager::destroy();
    }

    // Begins a new pause; tests call it again to start over. It is a separate void function
    // because a fatal assertion cannot stand in a constructor. The page is assigned after init so
    // that the tests can watch m_flowConfig on a page of their own.
    void openPause()
    {
        ASSERT_EQ(m_state.init(), EGSState_ReturnSuccess);
        m_state.m_pageComponent = &m_page;
    }
    // Runs the state for one frame, a sixtieth of a second unless told otherwise.
    EGSState_ReturnValue frame(f32 dt = 1.0f / 60) { return m_state.process(dt); }
    // Sends a page choice as an event that lives on the stack for the length of the call. The tag
    // tells the choices apart; the object reference is left empty.
    void choose(const StringID& tag)
    {
        QK_UIEventBase event(tag, ObjectRef());
        m_state.processEvent(&event);
    }
    void plus(QK_PlayerId player = PLAYER_0) { m_state.receiveInput(player, Pad_WiiSideWay, 1.0f, StringID("MENU_START")); }
    // Reads the status a chain starts from, which is how the tests see the way out that was
    // picked. The chain must exist, as the pointer is not checked.
    EGSStatus startOf(const char* chain) const { return m_screen.getStatesChain(String8(chain))->m_startingGSStatus; }
    // Exactly one of the two chains may start from Leave. Checking the other for None catches a
    // switch that arms one chain and forgets to disarm the other.
    bool leavesToGame() const { return startOf("ToGame") == EGSStatus_Leave && startOf("Leave") == EGSStatus_None; }
    bool leavesThroughNext() const
    {
        return startOf("ToGame") == EGSStatus_None && startOf("Leave") == EGSStatus_Leave;
    }

    // The game and tracking managers are the first members, so they exist before the screen and
    // the state and are destroyed after them.
    QK_GameManager m_game;
    QK_TrackingManager m_tracking;
    QK_GameModulesManager* m_modules = nullptr;
    QK_GS_TransitionScreen* m_transition = nullptr;
    QK_GameModule* m_mainMenu = nullptr;
    QK_GameModule* m_fitness = nullptr;
    QK_GameModule m_module;
    QK_GS_Pause m_screen;
    QK_GM_FlowNodeScreen* m_pauseNode = nullptr;
    NextNode* m_next = nullptr;
    QK_GSS_Pause m_state;
    QK_UIPage m_page;
};

} // namespace

TEST_F(PauseScreen, PlusResumesAndTheChoicesOfThePage)
{
    // The constructor has already opened the pause, so the way out through "next" and the paused
    // level are the starting state.
    EXPECT_TRUE(leavesThroughNext());
    EXPECT_TRUE(m_tracking.isLevelPaused());
    EXPECT_EQ(frame(), EGSState_ReturnRunning);
    // Only the first player's start button.
    plus(PLAYER_1);
    // Neither the second player's start button nor another button of the first player may end the
    // pause, so the next frame is still running.
    m_state.receiveInput(PLAYER_0, Pad_WiiSideWay, 1.0f, StringID("MENU_BACK"));
    EXPECT_EQ(frame(), EGSState_ReturnRunning);
    plus();
    EXPECT_EQ(frame(), EGSState_ReturnSuccess);
    EXPECT_TRUE(leavesToGame());
    EXPECT_EQ(m_page.m_flowConfig, QK_UIPage::FlowConfig_Backward);
    EXPECT_FALSE(m_tracking.isLevelPaused());
    // Resuming sends nothing to the main menu and asks for no transition: the configuration keeps
    // its initial -1.
    EXPECT_EQ(m_mainMenu->m_currentStartupConfig, -1);
    EXPECT_FALSE(m_transition->m_transitionWanted);

    // Opening again goes back to the way out through "next".
    openPause();
    EXPECT_TRUE(leavesThroughNext());
    struct Row
    {
        StringID tag;
        QK_GSS_Pause::PauseStatus status;
    };
    // The go back tag is not a choice of this state, so its row expects the status to stay at
    // Wait.
    const Row rows[] = {
        {QK_UIEventBase::s_StartSongID, QK_GSS_Pause::PauseStatus_Resume},
        {QK_UIEventBase::s_RetrySongID, QK_GSS_Pause::PauseStatus_Restart},
        {QK_UIEventBase::s_NextPageID, QK_GSS_Pause::PauseStatus_Quit},
        {QK_UIEventBase::s_GoBackID, QK_GSS_Pause::PauseStatus_Wait},
    };
    for (const Row& row : rows)
    {
        openPause();
        choose(row.tag);
        // Read without running a frame: the event itself sets the status.
        EXPECT_EQ(m_state.m_pauseStatus, row.status);
        // A later choice is ignored; the start button still resumes.
        choose(QK_UIEventBase::s_RetrySongID);
        // In the go back row the state is still waiting, so this second choice is taken and gives
        // Restart. In the other rows the first choice stands; after the next page tag, for
        // example, the status remains Quit.
        EXPECT_EQ(m_state.m_pauseStatus, row.tag == QK_UIEventBase::s_GoBackID ? QK_GSS_Pause::PauseStatus_Restart
                                                                               : row.status);
        plus();
        EXPECT_EQ(m_state.m_pauseStatus, QK_GSS_Pause::PauseStatus_Resume);
    }
}

TEST_F(PauseScreen, RestartAndQuitCoverTheScreenThenChooseTheMainMenuConfiguration)
{
    struct Row
    {
        StringID choice;
        s32 config;
    };
    // A restart gives the main menu configuration 2, a quit configuration 1.
    const Row rows[] = {{QK_UIEventBase::s_RetrySongID, 2}, {QK_UIEventBase::s_NextPageID, 1}};
    for (const Row& row : rows)
    {
        openPause();
        // The first row leaves 2 here, so the field is set back for the later check that nothing
        // has been chosen yet.
        m_mainMenu->m_currentStartupConfig = -1;
        m_next->m_ready = false;
        choose(row.choice);
        // Nothing starts while "next" is not ready; a long wait is told once.
        {
            // Scoped to the waiting loop, so the count covers the messages of these frames alone.
            LogSilencer silence;
            // 60 * 11 is 660 frames of a sixtieth of a second, or eleven seconds of waiting. The
            // message must come within that time and must not be repeated on later frames.
            for (int frame60 = 0; frame60 < 60 * 11; ++frame60)
                ASSERT_EQ(frame(), EGSState_ReturnRunning);
            EXPECT_EQ(silence.count(), 1u);
        }
        EXPECT_FALSE(m_transition->m_transitionWanted);
        m_next->m_ready = true;
        // The first frame after "next" becomes ready asks for the transition but does not finish
        // the state.
        EXPECT_EQ(frame(), EGSState_ReturnRunning);
        EXPECT_TRUE(m_transition->m_transitionWanted);
        EXPECT_EQ(frame(), EGSState_ReturnRunning);
        // Two frames into the transition the main menu is still untouched: the configuration waits
        // until the screen is covered.
        EXPECT_EQ(m_mainMenu->m_currentStartupConfig, -1);
        // Set to the opposite value on purpose, so that Forward below proves that the last frame
        // wrote it.
        m_page.m_flowConfig = QK_UIPage::FlowConfig_Backward;
        // Reports the screen as covered. Until this call the state goes on returning Running.
        m_modules->transitionOver();
        // Counted beforehand because the tracking manager lives through both rows; just the
        // increase by one matters.
        const u32 ends = m_tracking.getLevelQuitOrRestartCount();
        EXPECT_EQ(frame(), EGSState_ReturnSuccess);
        EXPECT_EQ(m_mainMenu->m_currentStartupConfig, row.config);
        EXPECT_EQ(m_page.m_flowConfig, QK_UIPage::FlowConfig_Forward);
        EXPECT_EQ(m_tracking.getLevelQuitOrRestartCount(), ends + 1);
        EXPECT_TRUE(leavesThroughNext());
        // Back at 0 once the state has finished, so the flag of this transition is not carried
        // into the next pause.
        EXPECT_EQ(m_state.m_transitionSend, 0);
        // Cleared by hand, as the next row expects no transition to be wanted while "next" is not
        // ready.
        m_transition->m_transitionWanted = 0;
    }
}

TEST_F(PauseScreen, PlusDuringTheRestartTransitionResumes)
{
    // "next" is ready by default, so the very first frame already asks for the transition.
    choose(QK_UIEventBase::s_RetrySongID);
    EXPECT_EQ(frame(), EGSState_ReturnRunning);
    EXPECT_TRUE(m_transition->m_transitionWanted);
    plus();
    // Resuming does not wait for the cover: the state ends although transitionOver has not been
    // called.
    EXPECT_EQ(frame(), EGSState_ReturnSuccess);
    EXPECT_TRUE(leavesToGame());
    EXPECT_EQ(m_mainMenu->m_currentStartupConfig, -1);
    // The transition already started ends on its own.
    m_modules->transitionOver();
    // The end of the transition is still recorded although the pause has already been left.
    EXPECT_TRUE(m_state.m_transitionOver.isOver());
}

TEST_F(PauseScreen, QuittingAWorkout)
{
    QK_SweatManager& sweat = *QK_SweatManager::getptr();
    // The row names the current module, the kind of workout and the readiness of "next", then what
    // must come out: the main menu configuration (-1 for untouched), whether the fitness module
    // restarts and whether the workout is stopped.
    struct Row
    {
        EGameModule current;
        bool freeMode;
        bool nextReady;
        s32 mainMenuConfig;
        bool restarted;
        bool stopped;
    };
    const Row rows[] = {
        // The fitness module restarts itself, without waiting for "next".
        {EGameModule_GP_Sweat, false, false, -1, true, true},
        {EGameModule_GP_Sweat, true, false, -1, true, true},
        // Elsewhere a programme is stopped, a free workout goes on.
        {EGameModule_GP_Classic, false, true, 1, false, true},
        {EGameModule_GP_Classic, true, true, 1, false, false},
    };
    for (const Row& row : rows)
    {
        m_modules->m_currentGameModule = row.current;
        // A restart leaves 1 and 0 in these two fields, so they are set back for every row;
        // otherwise the Classic rows would see the restart of the row before.
        m_fitness->m_startingModule = 0;
        m_fitness->m_pendingStartupConfig = -1;
        m_mainMenu->m_currentStartupConfig = -1;
        sweat.setActive(true);
        sweat.setFreeMode(row.freeMode);
        // The timer is started so that its stopping, or its going on in a free workout outside the
        // fitness module, can be seen.
        sweat.setTimerActive(true);
        m_next->m_ready = row.nextReady;
        const u32 stops = m_tracking.getSweatStopCount();
        openPause();
        choose(QK_UIEventBase::s_NextPageID);
        EXPECT_EQ(frame(), EGSState_ReturnRunning);
        m_modules->transitionOver();
        // In the fitness rows "next" is never ready, so success here shows that they do not depend
        // on it.
        EXPECT_EQ(frame(), EGSState_ReturnSuccess);
        EXPECT_EQ(m_mainMenu->m_currentStartupConfig, row.mainMenuConfig);
        EXPECT_EQ(m_fitness->m_startingModule, row.restarted ? 1 : 0);
        // 0 is the configuration asked of the fitness module on a restart; -1 means that nothing
        // was asked.
        EXPECT_EQ(m_fitness->m_pendingStartupConfig, row.restarted ? 0 : -1);
        EXPECT_EQ(sweat.isActive(), !row.stopped);
        EXPECT_EQ(sweat.isTimerActive(), !row.stopped);
        EXPECT_EQ(m_tracking.getSweatStopCount(), stops + (row.stopped ? 1 : 0));
        m_transition->m_transitionWanted = 0;
    }
}

TEST_F(PauseScreen, CancellingLowersTheMenuPauseLevel)
{
    // The pause is raised first, since without it the final check for no pause would hold whatever
    // cancel did.
    ASSERT_TRUE(m_game.pause(GamePauseLevel_MENU, 0, 0xFFFFFFFFu));
    EXPECT_EQ(m_state.cancel(), EGSState_ReturnSuccess);
    EXPECT_EQ(m_game.getCurrentPauseLevel(), GamePauseLevel_NONE);
}

TEST_F(PauseScreen, PreparedAheadWithoutPausingAndAliveInItsOwnPause)
{
    // Prepared as the gameplay screen's neighbour: ready, and the song is
    // not paused by it.
    m_screen.m_status = EGSStatus_InitReady;
    ASSERT_TRUE(m_screen.prepare(&m_module, m_pauseNode));
    // Gives the screen several updates to work through its preparation; the status is checked
    // after the last.
    for (int i = 0; i < 3; ++i)
        m_screen.update(1.0f / 60);
    EXPECT_EQ(m_screen.getStatus(), EGSStatus_PrepareReady);
    EXPECT_EQ(m_game.getCurrentPauseLevel(), GamePauseLevel_NONE);
    // Opening it pauses the game at the menu level, which it keeps running in.
    m_screen.activate(1);
    for (int i = 0; i < 3; ++i)
        m_screen.update(1.0f / 60);
    EXPECT_EQ(m_game.getCurrentPauseLevel(), GamePauseLevel_MENU);
    // The game is at the menu pause level, yet the screen itself must not count as paused or its
    // own state would stand still.
    EXPECT_FALSE(m_screen.isPaused());
    EXPECT_EQ(m_screen.getRelatedPageFriendlyName(), String8("UI_PagePause"));
    // Lowers the menu level again before the fixture is taken down.
    m_game.resume(GamePauseLevel_MENU, 0, 0xFFFFFFFFu);
}

// Stands without the PauseScreen fixture, as it needs just a game manager. getEnterAnimation is
// static, so its answer follows the current gameplay module and not the page object.
TEST(PausePage, TakesThePauseInputLevelAndEntersByModule)
{
    QK_GameManager game;
    QK_UIPage_Pause page;
    EXPECT_EQ(page.getInputLevel(), PageInputLevel_Pause);
    game.setCurrentGameplayModule(EGameModule_GP_Sweat);
    EXPECT_EQ(QK_UIPage_Pause::getEnterAnimation(), String8("ENTER_FORWARD_PRIME"));
    game.setCurrentGameplayModule(EGameModule_GP_Classic);
    EXPECT_EQ(QK_UIPage_Pause::getEnterAnimation(), String8("ENTER_FORWARD"));
}

TEST_F(PauseScreen, TheTransitionPageCoversTheScreenOnceItsEnterHasPlayed)
{
    // A restart waits for the transition page: only the end of its enter
    // transition lets the pause go on.
    choose(QK_UIEventBase::s_RetrySongID);
    EXPECT_EQ(frame(), EGSState_ReturnRunning);
    ASSERT_TRUE(m_transition->m_transitionWanted);
    QK_UIPage_Transition page;
    // Required first: without an enter transition the page would have nothing whose end could let
    // the pause go on.
    ASSERT_TRUE(page.hasTransition(QK_UIPage::Transition_Enter));
    // Another transition of the page stopping ends nothing.
    page.onStop(page.getTransitionPlayer(QK_UIPage::Transition_Exit));
    page.onStop(nullptr);
    page.Update(1.0f / 60); // nothing plays yet
    EXPECT_EQ(frame(), EGSState_ReturnRunning);
    EXPECT_FALSE(m_state.m_transitionOver.isOver());
    // From here one update is enough to finish the enter transition. The test never calls
    // transitionOver itself, so the page's own end has to reach the waiting state.
    page.onEnterBegin();
    page.Update(1.0f / 60);
    EXPECT_TRUE(m_state.m_transitionOver.isOver());
    // "next" was ready from the start, so the covered screen was the last thing missing, and the
    // restart configuration 2 follows in the same frame.
    EXPECT_EQ(frame(), EGSState_ReturnSuccess);
    EXPECT_EQ(m_mainMenu->m_currentStartupConfig, 2);
}

// The data cooker writes the pause and transition pages without the game's
// classes; the game's factory must make its own pages of them.
TEST(PausePage, CookedPagesReadBackAsTheGamesPages)
{
    // A local factory that knows two templates, so the pages read back must come from these
    // registrations.
    ObjectFactory templates("PageTemplates");
    templates.RegisterObject<QK_UIPage_Pause_Template>();
    templates.RegisterObject<QK_UIPage_Transition_Template>();
    std::string error;
    Actor_Template* actor = QANTest::cookAndReadActor(
            "class Actor_Template\ncomponent QK_UIPage_Pause_Template\ncomponent QK_UIPage_Transition_Template\n",
            QANTools::TemplateForm::LoadInPlace, templates, error);
    ASSERT_NE(actor, nullptr) << error;
    // Fatal, because the components are fetched by index next, in the order the description lists
    // them: pause, then transition.
    ASSERT_EQ(actor->m_components.size(), 2u);
    const auto* pause = DynamicCast<QK_UIPage_Pause_Template>(actor->m_components[0]);
    const auto* transition = DynamicCast<QK_UIPage_Transition_Template>(actor->m_components[1]);
    ASSERT_NE(pause, nullptr);
    ASSERT_NE(transition, nullptr);
    // The components made here belong to the test, which deletes them below before it destroys the
    // actor template they came from.
    ActorComponent* pausePage = pause->createComponent();
    ActorComponent* transitionPage = transition->createComponent();
    EXPECT_NE(DynamicCast<QK_UIPage_Pause>(pausePage), nullptr);
    EXPECT_NE(DynamicCast<QK_UIPage_Transition>(transitionPage), nullptr);
    deleteCategory(pausePage);
    deleteCategory(transitionPage);
    TemplateDatabase::destroyTemplate(actor);
}
