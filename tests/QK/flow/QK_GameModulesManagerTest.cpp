/*
 * Boots a set of game modules held in slots, switches between them and checks which is current,
 * what status each ends in and who receives the input. A switch request either activates a target
 * that is already prepared or starts preparing it, and later updates finish the activation while
 * the module left behind goes idle. The manager is a singleton made anew for each case, and a case
 * has to run the boot steps before it can switch. Other cases reach a module through a node in
 * another module's graph, start a requested song through the main menu, or choose the first module
 * from the boot settings.
 */
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/zinput/ZInputManager.h"
#include "engine/zinput/ZInputManager_Template.h"

#include "FlowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

using namespace QAN;
using QKFlowTest::FlowScreen;
using QKFlowTest::Log;
using QKFlowTest::TwoScreenModule;

// A screen "s" whose connection "toB" leads into another module through a
// module node.
class ModuleWithExit : public QK_GameModule
{
public:
    // Keeps a reference to the log, not a copy, so the log has to outlive the module.
    ModuleWithExit(Log& log, EGameModule target) : m_log(log), m_target(target) {}
    void setupNodesFlow() override
    {
        initFlowNodes(2);
        m_screen = new (MemoryId::mId_GameplayMisc) FlowScreen("s", m_log);
        setFlowNode(0, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("S", this, m_screen));
        setFlowNode(1, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeModule("N", this, m_target, 0, 1));
        // The connection has to exist on the node before it can be pointed at a target, so it is
        // added first. The link is one way: the module node gets no way back.
        getFlowNode(0)->addConnection(StringID("toB"));
        connectFlowNodes(0, 1, EGMFlowConnection_OneWay, "toB", "");
        getStartupConfig(0).addActiveNodeAtstart(0);
    }
    Log& m_log;
    EGameModule m_target;
    // Null until setupNodesFlow has run. Kept next to the node so that a test can read the
    // screen's status without going through the graph.
    FlowScreen* m_screen = nullptr;
};

// Compares addresses, so it finds this very listener in the one category given; being registered
// in another category does not count.
bool listens(const ZInputManager& input, ZInputManager::Category category, const IInputListener* listener)
{
    const vector<IInputListener*>& listeners = input.getListeners(category);
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

class QK_GameModulesManagerTest : public testing::Test
{
public:
    void SetUp() override
    {
        // The input manager applies listener changes only with a map loaded.
        ZInputManager_Template menu;
        menu.m_name = StringID("MENU");
        menu.m_category = ZInputManager::Cat_Menu;
        m_input.addActionMap(menu);
        QK_GameModulesManager::create();
        m_modules = QK_GameModulesManager::getptr();
        // No module is placed in the Start slot, so after the boot steps the main menu's module is
        // the first to run. The second one waits in InitReady as the target of the switches.
        m_a = place<TwoScreenModule>(EGameModule_MainMenu);
        m_b = place<TwoScreenModule>(EGameModule_GP_Classic);
    }
    void TearDown() override { QK_GameModulesManager::destroy(); }

    // Hands the shared log to the constructor first and any further arguments after it, so a type
    // placed here must take the log as its first parameter. Placing into a slot that is taken
    // makes the new module the one the manager uses.
    template <typename T, typename... Args>
    T* place(EGameModule slot, Args&&... args)
    {
        T* module = new (MemoryId::mId_GameplayMisc) T(m_log, std::forward<Args>(args)...);
        m_modules->setGameModule(slot, module);
        return module;
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The modules run before the input manager, so listener changes made during their
            // update are applied within the same frame.
            m_modules->update(0.1f);
            m_input.update(++m_frame);
        }
    }
    // Initialised by the boot steps, then `m_a` is current and Active.
    void bootIntoA()
    {
        // The order of a real start: init, then the main step, then the secondary one. Direct
        // launches and system messages are tested against this point, so the helper goes through
        // both steps.
        m_modules->init();
        m_modules->initSecondary(EBootSequence_Main);
        m_modules->initSecondary(EBootSequence_Secondary);
        // The first module starts itself.
        frames(4);
        // A failed assertion in a helper ends the helper, not the test that called it.
        ASSERT_EQ(m_modules->getCurrentGameModule(), EGameModule_MainMenu);
        ASSERT_EQ(m_a->getStatus(), EGMStatus_Active);
    }

    Log m_log;
    ZInputManager m_input;
    u32 m_frame = 0;
    QK_GameModulesManager* m_modules = nullptr;
    TwoScreenModule* m_a = nullptr;
    TwoScreenModule* m_b = nullptr;
};

// The outcome depends on the target's status at the moment of the request. A target that is still
// preparing or already active refuses the switch and the current module stays; one in InitReady or
// PrepareReady becomes current at once.
TEST_F(QK_GameModulesManagerTest, SwitchOutcomesByTargetStatus)
{
    struct Row
    {
        const char* name;
        // Brings m_b to the status under test.
        void (*setup)(QK_GameModulesManagerTest&);
        bool switches;
        EGMStatus targetAfter;
    };
    // The setups use one frame where the target must reach PrepareReady and none where it must
    // still be busy. The last row prepares config 1, the same one the switch asks for, so that
    // preparation can be used as it is.
    const Row rows[] = {
        {"preparing", [](QK_GameModulesManagerTest& t) { t.m_b->prepare(0); }, false, EGMStatus_Prepare},
        {"active",
         [](QK_GameModulesManagerTest& t) {
             t.m_b->prepare(0);
             t.frames(1);
             t.m_b->activate(1);
         },
         false, EGMStatus_Active},
        {"InitReady: prepared now", [](QK_GameModulesManagerTest&) {}, true, EGMStatus_Prepare},
        {"PrepareReady: activated now",
         [](QK_GameModulesManagerTest& t) {
             t.m_b->prepare(1);
             t.frames(1);
         },
         true, EGMStatus_Active},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The framework has already run SetUp once before the test body, so each row first takes
        // that state down and then builds a new one. The last row's state is left for the
        // framework's own TearDown.
        TearDown();
        SetUp();
        bootIntoA();
        row.setup(*this);
        m_modules->gotoGameModule(EGameModule_GP_Classic, 1);
        EXPECT_EQ(m_b->getStatus(), row.targetAfter);
        EXPECT_EQ(m_modules->getCurrentGameModule(), row.switches ? EGameModule_GP_Classic : EGameModule_MainMenu);
        // Updates the input alone. Running a whole frame would also move the modules on, and the
        // statuses just compared would no longer be those the request left.
        m_input.update(++m_frame);
        // Refused or not, the current module takes the gameplay input.
        QK_GameModule* current = m_modules->getGameModule(m_modules->getCurrentGameModule());
        EXPECT_TRUE(listens(m_input, ZInputManager::Cat_GamePlay, current));
        EXPECT_FALSE(listens(m_input, ZInputManager::Cat_Menu, m_a));
        if (!row.switches)
            continue;
        frames(3);
        // A switch prepared now is activated by update; both end Active on
        // the new configuration, the module left behind gone idle.
        EXPECT_EQ(m_b->getStatus(), EGMStatus_Active);
        // Config 1 starts on the second screen, so the running config and that screen's status
        // together show that the requested config was used and not the default one.
        EXPECT_EQ(m_b->m_currentStartupConfig, 1);
        EXPECT_EQ(m_b->m_b->getStatus(), EGSStatus_Active);
        EXPECT_EQ(m_a->getStatus(), EGMStatus_InitReady);
    }
}

TEST_F(QK_GameModulesManagerTest, TheCurrentModuleRestartsWithTheNewConfig)
{
    bootIntoA();
    // The target is the module already running, on config 0. It stays current, but its screen has
    // to leave before the module can be prepared again for config 1.
    m_modules->gotoGameModule(EGameModule_MainMenu, 1);
    EXPECT_EQ(m_modules->getCurrentGameModule(), EGameModule_MainMenu);
    EXPECT_EQ(m_a->m_a->getStatus(), EGSStatus_Leave);
    // More frames than a plain switch needs, because the same module has to leave, prepare and
    // enter one after another.
    frames(6);
    EXPECT_EQ(m_a->getStatus(), EGMStatus_Active);
    EXPECT_EQ(m_a->m_currentStartupConfig, 1);
    EXPECT_EQ(m_a->m_b->getStatus(), EGSStatus_Active);
    EXPECT_NE(m_a->m_a->getStatus(), EGSStatus_Active);
}

TEST_F(QK_GameModulesManagerTest, AModuleNodeSwitchPreparesThenHandsOver)
{
    // A is the first module, in the main menu's slot.
    ModuleWithExit* a = place<ModuleWithExit>(EGameModule_MainMenu, EGameModule_GP_Classic);
    // Another module now holds the main menu's slot, so the pointer taken in SetUp is cleared to
    // keep the rest of the test from using it.
    m_a = nullptr;
    m_modules->init();
    m_modules->initSecondary(EBootSequence_Main);
    m_modules->initSecondary(EBootSequence_Secondary);
    frames(4);
    ASSERT_EQ(a->getStatus(), EGMStatus_Active);
    ASSERT_EQ(a->m_screen->getStatus(), EGSStatus_Active);

    // 1. Entering the screen prepared its neighbour: the module node asked for B.
    EXPECT_NE(m_b->getStatus(), EGMStatus_InitReady);
    // Lets B finish preparing in the background while A stays active. The node can't be ready
    // before that, since its own status follows B's.
    frames(2);
    ASSERT_EQ(m_b->getStatus(), EGMStatus_PrepareReady);
    // 2. The node is ready once B is and only A is active.
    EXPECT_EQ(a->getFlowNode(1)->getStatus(), EFlowNodeStatus_PrepareReady);
    // 3. Activating it makes B current and active; A's screen leaves.
    ASSERT_TRUE(a->m_screen->activateConnection("toB", 1, nullptr));
    EXPECT_EQ(m_modules->getCurrentGameModule(), EGameModule_GP_Classic);
    EXPECT_EQ(m_b->getStatus(), EGMStatus_Active);
    EXPECT_EQ(a->m_screen->getStatus(), EGSStatus_Leave);
    m_input.update(++m_frame);
    // The hand-over through a node registers B for the menu input, where a switch by
    // gotoGameModule registers its target for the gameplay input. The update above is needed
    // first, because listener changes wait for it.
    EXPECT_TRUE(listens(m_input, ZInputManager::Cat_Menu, m_b));
    EXPECT_FALSE(listens(m_input, ZInputManager::Cat_Menu, a));
    // 4. A falls back to InitReady on its own; its screen stays prepared.
    frames(3);
    EXPECT_EQ(a->getStatus(), EGMStatus_InitReady);
    EXPECT_EQ(a->m_screen->getStatus(), EGSStatus_PrepareReady);
    // A has gone idle and B runs, so one module is counted. A screen that is merely prepared does
    // not keep its module active.
    EXPECT_EQ(m_modules->getNbActiveModules(), 1u);
}

TEST_F(QK_GameModulesManagerTest, SystemMessagesWaitForBothBootStepsThenEveryActiveModuleMayShowThem)
{
    for (EGameModule slot : {EGameModule_GP_Gavelox, EGameModule_GP_OSC, EGameModule_GP_Ghost, EGameModule_GP_AttractMode})
    {
        SCOPED_TRACE(QK_GameModulesManager::getModuleName(slot));
        TearDown();
        SetUp();
        // Placed before init, like the others, so the boot steps initialise it too and it can be
        // switched to later.
        TwoScreenModule* module = place<TwoScreenModule>(slot);
        m_modules->init();
        m_modules->initSecondary(EBootSequence_Main);
        frames(4);
        ASSERT_EQ(m_a->getStatus(), EGMStatus_Active);
        // The first module is already Active after the main step, so what holds the messages back
        // here is the secondary step alone. The next check passes with no frame in between.
        EXPECT_FALSE(m_modules->canDisplayTRCMessages()) << "before the secondary step";
        m_modules->initSecondary(EBootSequence_Secondary);
        EXPECT_TRUE(m_modules->canDisplayTRCMessages());
        frames(1);
        m_modules->gotoGameModule(slot, 0);
        frames(3);
        ASSERT_EQ(module->getStatus(), EGMStatus_Active);
        EXPECT_TRUE(m_modules->canDisplayTRCMessages());
    }
}

TEST_F(QK_GameModulesManagerTest, AnEmptySlotIsNeverSwitchedToPreparedOrAsked)
{
    bootIntoA();
    // SetUp fills the main menu and classic slots and nothing else, so these four hold no module.
    // Each call has to return without touching one, the status reads as NA, and the current module
    // stays as it was.
    for (EGameModule empty : {EGameModule_QKTV, EGameModule_VortaSignIn, EGameModule_GP_PartyMaster, EGameModule_GP_End})
    {
        m_modules->gotoGameModule(empty, 0);
        m_modules->activateGameModule(empty, 0);
        m_modules->prepareGameModule(empty, 0);
        m_modules->unprepareGameModule(empty, 1);
        EXPECT_EQ(m_modules->getGameModuleStatus(empty), EGMStatus_NA);
        EXPECT_EQ(m_modules->getCurrentGameModule(), EGameModule_MainMenu);
    }
    frames(2);
    EXPECT_EQ(m_a->getStatus(), EGMStatus_Active);
    EXPECT_TRUE(m_modules->canDisplayTRCMessages());
}

// A song asked for from outside the menus starts once through the main
// menu's configuration 2 (here: its second screen), and only when the
// catalogue is ready and the current module is up.
TEST_F(QK_GameModulesManagerTest, ADirectLaunchGoesThroughTheMainMenuOnce)
{
    // Adds the configuration a direct launch asks for. It starts on the same screen as config 1,
    // so the config's index, not the screen, is what tells a launch from an ordinary restart.
    class LaunchModule : public TwoScreenModule
    {
    public:
        using TwoScreenModule::TwoScreenModule;
        void setupNodesFlow() override
        {
            TwoScreenModule::setupNodesFlow();
            getStartupConfig(2).addActiveNodeAtstart(1);
        }
    };
    // None creates no database at all, NotReady creates one without a scene config, and Ready
    // gives it one. The first two must both hold the request back.
    enum Catalogue
    {
        None,
        NotReady,
        Ready
    };
    struct Row
    {
        const char* name;
        bool request;
        Catalogue catalogue;
        bool fromGameplay; // else from the main menu itself
        bool launches;
    };
    const Row rows[] = {
        {"no request", false, Ready, false, false},
        {"no catalogue", true, None, false, false},
        {"catalogue not ready", true, NotReady, false, false},
        {"from the main menu: it restarts", true, Ready, false, true},
        {"from a song: the main menu is prepared", true, Ready, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        LaunchModule* menu = place<LaunchModule>(EGameModule_MainMenu);
        m_a = nullptr;
        // Made inside the loop, so a song requested in one row is gone before the next row starts.
        QK_GameManager game;
        QK_SongDatabaseTemplate patterns;
        QK_SongDatabaseComponent holder;
        holder.setTemplate(&patterns);
        QK_SongDatabaseSceneConfig catalogue;
        // Points at a local of this iteration, as the database then does at the scene config. That
        // is why the database is destroyed at the end of the row, before these objects go out of
        // scope.
        catalogue.m_songDatabaseComp = &holder;
        if (row.catalogue != None)
        {
            QK_SongDatabase::create();
            if (row.catalogue == Ready)
                QK_SongDatabase::getptr()->setSceneConfig(&catalogue);
            // Runs for NotReady as well, so the scene config is the sole difference between that
            // row and the ready ones.
            QK_SongDatabase::getptr()->update(0.f);
        }
        m_modules->init();
        m_modules->initSecondary(EBootSequence_Main);
        m_modules->initSecondary(EBootSequence_Secondary);
        frames(4);
        ASSERT_EQ(menu->getStatus(), EGMStatus_Active);
        if (row.fromGameplay)
        {
            // Moves to the song module first, which leaves the menu idle in InitReady. The launch
            // then has to prepare the menu instead of restarting it.
            m_modules->gotoGameModule(EGameModule_GP_Classic, 0);
            frames(4);
            ASSERT_EQ(m_b->getStatus(), EGMStatus_Active);
            ASSERT_EQ(menu->getStatus(), EGMStatus_InitReady);
        }
        // Set after the boot and any switch have settled, so what the next frames do is caused by
        // the request.
        if (row.request)
        {
            QK_DirectLaunchSong request;
            request.m_songName = String8("Korvel");
            game.setDirectLaunch(request);
        }
        frames(6);
        // Becomes 1 when the launch is carried out and stays 0 while a condition is missing; in
        // those rows the menu also keeps its config 0.
        EXPECT_EQ(m_modules->m_directLaunchDone, row.launches ? 1 : 0);
        if (!row.launches)
            EXPECT_EQ(menu->m_currentStartupConfig, 0);
        else if (row.fromGameplay)
        {
            // From a song the manager prepares the menu on config 2 and stops there: the song
            // module remains current, and changing over is left to it.
            EXPECT_EQ(m_modules->getCurrentGameModule(), EGameModule_GP_Classic);
            EXPECT_EQ(menu->getStatus(), EGMStatus_PrepareReady);
            EXPECT_EQ(menu->m_currentStartupConfig, 2);
        }
        else
        {
            EXPECT_EQ(menu->getStatus(), EGMStatus_Active);
            EXPECT_EQ(menu->m_currentStartupConfig, 2);
            EXPECT_EQ(menu->m_b->getStatus(), EGSStatus_Active);
            // Once: the menu is not restarted again, so its screen never leaves.
            m_log.clear();
            frames(6);
            // Finding the text at position 0 makes this a prefix test, so it counts every stage of
            // the leave chain, such as its init or process, and not one exact entry.
            EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(),
                                    [](const std::string& entry) { return entry.rfind("b.Leave", 0) == 0; }),
                      0);
        }
        // A row without a catalogue created no database, so there is none to destroy.
        if (row.catalogue != None)
            QK_SongDatabase::destroy();
    }
}

// ---------------------------------------------------------------- boot

TEST(QK_GameModulesManagerBoot, WithoutBootLogosOrABootModuleTheMainMenuStartsAndEachStepRunsOnce)
{
    // Both values are read right after the game manager's init. A step of NA means the boot module
    // is first and the steps are left to its flow; Max means they have already run because the
    // main menu starts directly.
    struct Row
    {
        const char* name;
        s32 bootLogos;
        bool bootModule;
        EGameModule first;
        EBootSequenceStep stepAfterInit;
    };
    // The boot module needs both conditions: the setting switched on and a module in the Start
    // slot. The second and third rows each take one away and must end in the same place.
    const Row rows[] = {
        {"logos and a boot module", 1, true, EGameModule_Start, EBootSequence_NA},
        {"logos off", 0, true, EGameModule_MainMenu, EBootSequence_Max},
        {"no boot module", 1, false, EGameModule_MainMenu, EBootSequence_Max},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        XMLConfig config;
        config.m_enableBootLogos = row.bootLogos;
        // The global config is about to point at a local of this loop, so the old pointer is kept
        // and put back before that local is gone.
        XMLConfig* previous = Singletons::get()->m_Config;
        Singletons::get()->m_Config = &config;
        Log log;
        {
            // The inner block ends the game manager while the row's config is still installed, and
            // the log declared outside it outlives the modules that write to it.
            QK_GameManager game;
            QK_GameModulesManager::create();
            QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
            // Becomes a dangling pointer in the row without logos, where init deletes the boot
            // module. It may be read later just in the row where that module is first.
            TwoScreenModule* boot = nullptr;
            if (row.bootModule)
            {
                boot = new (MemoryId::mId_GameplayMisc) TwoScreenModule(log);
                modules->setGameModule(EGameModule_Start, boot);
            }
            auto* menu = new (MemoryId::mId_GameplayMisc) TwoScreenModule(log);
            auto* classic = new (MemoryId::mId_GameplayMisc) TwoScreenModule(log);
            modules->setGameModule(EGameModule_MainMenu, menu);
            modules->setGameModule(EGameModule_GP_Classic, classic);

            // Starts the module manager's boot as well, which is why the modules have to be in
            // their slots before this call.
            game.init();
            EXPECT_EQ(modules->getCurrentGameModule(), row.first);
            EXPECT_EQ(game.getBootSequenceStep(), row.stepAfterInit);
            EXPECT_EQ(modules->getGameModule(EGameModule_Start) != nullptr, row.first == EGameModule_Start);
            // Asking again, as the boot flow's states do, runs nothing twice.
            game.bootSequenceInit(EBootSequence_Main);
            // In the first row these requests come while the step is still NA; in the others the
            // steps were done during init. The count of 1 for each module has to hold in both
            // situations.
            game.bootSequenceInit(EBootSequence_Secondary);
            EXPECT_EQ(menu->m_inits, 1);
            EXPECT_EQ(classic->m_inits, 1);
            EXPECT_TRUE(modules->isBootComplete());
            // Without logos the boot module was deleted unused.
            if (row.first == EGameModule_Start)
            {
                EXPECT_EQ(boot->m_inits, 1);
            }
            // Nothing asks for a switch: these updates alone must prepare and activate the first
            // module, whichever it is.
            for (int frame = 0; frame < 6; ++frame)
                modules->update(0.1f);
            EXPECT_EQ(modules->getGameModuleStatus(row.first), EGMStatus_Active) << "the first module starts itself";
            // Destroyed by hand inside the block, while the game manager and the row's config
            // still exist.
            QK_GameModulesManager::destroy();
        }
        Singletons::get()->m_Config = previous;
    }
}

} // namespace
