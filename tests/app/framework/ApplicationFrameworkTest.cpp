// Start-up, the main loop's pass in its running and blocked forms, display
// passes, teardown and the power/reset exit values of the framework.

#include "FrameworkTestSupport.h"

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/TemplateManager/PrefetchTemplate.h"
#include "engine/resources/ResourceLoader.h"
#include "core/object/ObjectRef.h"
#include "engine/display/Camera.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Primitives/GFXPrimitive.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/View.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/BootLoader.h"
#include "engine/scene/WorldManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/sound/MetronomeManager.h"
#include "engine/sound/SoundManager.h"
#include "gameplay/Managers/CheatManager.h"
#include "gameplay/Managers/GameManager.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace QAN;
using QANTest::FrameworkHarness;

namespace
{

// Each test starts the framework through a harness, runs passes by update() or runPass(), then
// checks m_steps, the names the framework records as it works, and the state left in the
// singletons. This list is what one unblocked pass records. It is compared whole, so a step added,
// dropped or moved in the loop must be changed here too. The exit test is left out because
// update() records it after the pass. The Remote entry reads "clear" because no ViewportUI view is
// active by default.
const std::vector<std::string> s_runningPass = {
    "BootLoader::update",
    "CheckActiveThreads",
    "SystemAdapter::update",
    "applyPostedGamePause",
    "gameUpdateAllowed",
    "frameTime",
    "SoundManager::staticUpdate",
    "GameManager::update",
    "ZInputManager::update",
    "InstallManager::update",
    "QK_DLCManager::update",
    "update_startFrame",
    "update_network",
    "optionalAdapters::update",
    "ContextIconsManager::update",
    "CheatManager::update",
    "WorldManager::update",
    "GameInterface::postWorldUpdate",
    "updatePlatform",
    "MetronomeManager::update",
    "AnimManager::synchronize",
    "display",
    "WorldManager::draw",
    "displayViews(Camera)",
    "displayViews(ViewportUI)",
    "displayViews(Remote, clear)",
    "present",
    "WorldManager::endFrame",
    "ResourceManager::synchronize",
    "TemplateDatabase::cleanUnusedTemplates",
    "TRCManagerAdapter::update",
    "VexoAdapter::update",
    "Adapter_Savegame::update",
    "GFXAdapter::endOfLoop",
    "dispatchEventsToListeners",
};

// The first five steps match a running pass. Here the exit test comes before the network update
// and the sleep, so a blocked loop can leave without sleeping again. Its place as sixth entry
// matters: the test of blocked passes cuts the list there.
const std::vector<std::string> s_blockedPass = {
    "BootLoader::update",
    "CheckActiveThreads",
    "SystemAdapter::update",
    "applyPostedGamePause",
    "gameUpdateAllowed",
    "isLoopExitRequested",
    "update_network",
    "AnimManager::synchronize",
    "sleep",
};

// Joins the lists in argument order, so an expected recording of several passes can be written
// pass by pass.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

// The world's frame count is checked as an absolute 3, so start-up must not run world frames of
// its own. The frame counter and elapsed time are compared with the values read before the loop.
TEST(ApplicationFrameworkLoop, RunningPassesFollowTheFrameOrderAndAdvanceTheFrame)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    Singletons& s = *Singletons::get();
    const u32 frameBefore = s.m_currentFrame;
    const f32 elapsedBefore = s.m_elapsedTime;

    // Start-up has already filled the step list, so it is emptied before the passes whose steps
    // are compared.
    harness.m_framework.clearSteps();
    harness.m_framework.m_passLimit = 3;
    harness.m_framework.update();

    std::vector<std::string> exitTest = {"isLoopExitRequested"};
    EXPECT_EQ(harness.m_framework.m_steps, concat({s_runningPass, exitTest, s_runningPass, exitTest, s_runningPass, exitTest}));
    EXPECT_EQ(s.m_currentFrame, frameBefore + 3);
    EXPECT_EQ(harness.m_system->m_presents, 3u);
    EXPECT_EQ(s.m_WorldManager->getFrameCount(), 3u);
    EXPECT_FALSE(s.m_WorldManager->isInFrame());
    // Three frame times of 1/60 s are summed in floating point, so a small tolerance is allowed.
    EXPECT_NEAR(s.m_elapsedTime - elapsedBefore, 3.0f / 60.0f, 1e-6f);
    EXPECT_EQ(harness.m_framework.getBlockedPassCount(), 0u);
    // The loop leaves with the console's choice of teardown.
    EXPECT_EQ(harness.m_framework.m_bFastExit, 1);
    // update() left the flag at 1. With it set, destroy() records a single "fastExit" step and
    // leaves services in place, so it is put back for the full teardown.
    harness.m_framework.m_bFastExit = 0;
}

// A blocked pass must leave the frame counter, the elapsed time and the number of presented frames
// as they were, and must give up the processor for a while each time.
TEST(ApplicationFrameworkLoop, BlockedPassesSleepAndKeepTheFrame)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    Singletons& s = *Singletons::get();
    // One allowed pass gets the boot work out of the way and gives the counters a value that the
    // blocked passes must keep.
    harness.m_framework.runPass();
    const u32 frame = s.m_currentFrame;
    const f32 elapsed = s.m_elapsedTime;
    const u32 presents = harness.m_system->m_presents;

    harness.m_system->m_allowed = false;
    harness.m_framework.clearSteps();
    harness.m_framework.m_passLimit = 4;
    const os::Tick start = os::getTime();
    harness.m_framework.update();
    const os::Tick took = os::getTime() - start;

    // The last pass ends at the exit test, before its sleep.
    std::vector<std::string> expected = concat({s_blockedPass, s_blockedPass, s_blockedPass});
    // With a limit of 4, three passes record all 9 steps and the fourth records the first 6, up to
    // and including the exit test: 3 x 9 + 6 = 33 steps in all.
    expected.insert(expected.end(), s_blockedPass.begin(), s_blockedPass.begin() + 6);
    EXPECT_EQ(harness.m_framework.m_steps, expected);
    EXPECT_EQ(s.m_currentFrame, frame);
    EXPECT_EQ(s.m_elapsedTime, elapsed);
    EXPECT_EQ(harness.m_system->m_presents, presents);
    // The pass that leaves at the exit test is not counted, hence 3 and not 4.
    EXPECT_EQ(harness.m_framework.getBlockedPassCount(), 3u);
    // Only a lower bound is tested, since a sleep may last longer than asked but the three
    // together must not be shorter.
    EXPECT_GE(os::ticksToMilliseconds(took), 3 * s64(ApplicationFramework::BLOCKED_SLEEP_MS));
    harness.m_framework.m_bFastExit = 0;
}

// The boot steps advance from within the pass, and one pass is enough to reach step 5. The two
// later passes check that a finished boot neither moves on nor loads the menus a second time.
TEST(ApplicationFrameworkLoop, BootProcedureLoadsTheMenusOnceInTheFirstPass)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    ASSERT_NE(GameManager::s_instance, nullptr);
    harness.m_system->m_allowed = false;  // the boot runs in blocked passes too
    harness.m_framework.runPass();
    EXPECT_EQ(BootLoader::getStep(), 5u);
    EXPECT_EQ(GameManager::s_instance->getMenuLoadCount(), 1u);
    harness.m_framework.runPass();
    harness.m_framework.runPass();
    EXPECT_EQ(BootLoader::getStep(), 5u);
    EXPECT_EQ(GameManager::s_instance->getMenuLoadCount(), 1u);
}

// The time multiplier changes the world's step but not the metronome's, while the debug pause
// stops both. The raw elapsed time follows neither of them.
TEST(ApplicationFrameworkLoop, DebugPauseAndTimeScaleReachTheWorldButNotTheMetronome)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    Singletons& s = *Singletons::get();
    CheatManager& cheats = *s.m_CheatManager;
    MetronomeManager& metronome = *s.m_MetronomeManager;
    // Metronomes start paused; at 120 bpm in 4/4 a bar lasts 2 s.
    metronome.resume(METRONOME_TYPE_DEFAULT);
    const auto barPosition = [&] { return metronome.getBarPercentage(0.0f, 1.0f, 0, METRONOME_TYPE_DEFAULT); };
    harness.m_system->m_frameTime = 0.25;  // exact in binary, so sums compare exactly
    const f32 elapsedBefore = s.m_elapsedTime;

    // The world advances by 0.25 x 2 = 0.5 s. The metronome gets the unscaled 0.25 s, which is
    // 0.25 / 2 = 0.125 of a bar.
    cheats.setTimeStepMult(2.0f);
    harness.m_framework.runPass();
    EXPECT_EQ(s.m_WorldManager->getTotalUpdateTime(), 0.5);
    EXPECT_EQ(barPosition(), 0.125f);

    cheats.setPause(true);
    harness.m_framework.runPass();
    EXPECT_EQ(s.m_WorldManager->getTotalUpdateTime(), 0.5) << "paused: dt is 0";
    EXPECT_EQ(barPosition(), 0.125f) << "paused: the metronome stands";
    EXPECT_EQ(s.m_elapsedTime - elapsedBefore, 0.5f) << "the raw time still adds up";

    // A single step runs one frame, the paused metronome included, and is used up.
    metronome.pause(METRONOME_TYPE_DEFAULT);
    // The multiplier is still 2, so the step takes the world from 0.5 to 1.0 s and the metronome
    // from 0.125 to 0.25 of a bar. The metronome's own pause must still be in force afterwards.
    cheats.requestPauseStep();
    harness.m_framework.runPass();
    EXPECT_EQ(s.m_WorldManager->getTotalUpdateTime(), 1.0);
    EXPECT_EQ(barPosition(), 0.25f);
    EXPECT_TRUE(metronome.isPaused(METRONOME_TYPE_DEFAULT));
    EXPECT_EQ(cheats.m_pauseStep, 0);
    // The debug pause is still on, so a pass without a new request adds nothing. A step left
    // pending would show here as 1.5.
    harness.m_framework.runPass();
    EXPECT_EQ(s.m_WorldManager->getTotalUpdateTime(), 1.0);
}

// The pass writes m_needColorClear on each view it draws, so the flag tells afterwards what was
// decided. Remote views are drawn after ViewportUI ones and clear only when no active ViewportUI
// view came before them.
TEST(ApplicationFrameworkDisplay, RemoteViewsClearOnlyWithoutAViewportUIView)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    View* remote = View::createView("remote", 1, 0);
    ASSERT_NE(remote, nullptr);
    remote->createCamera();
    remote->m_type = viewType_Remote;
    remote->m_isActive = 1;

    harness.m_framework.clearSteps();
    harness.m_framework.runPass();
    EXPECT_EQ(remote->m_needColorClear, 1);

    View* ui = View::createView("ui", 1, 0);
    ASSERT_NE(ui, nullptr);
    ui->createCamera();
    ui->m_type = viewType_ViewportUI;
    ui->m_isActive = 1;
    harness.m_framework.clearSteps();
    harness.m_framework.runPass();
    EXPECT_EQ(remote->m_needColorClear, 0);
    EXPECT_EQ(ui->m_needColorClear, 1);
    std::string why;
    EXPECT_TRUE(QANTest::containsInOrder(harness.m_framework.m_steps,
                                         {"displayViews(Camera)", "displayViews(ViewportUI)", "displayViews(Remote, noClear)"}, why))
        << why;
    // An inactive view is not drawn at all.
    ui->m_isActive = 0;
    // Drawing writes 0 or 1 here, so a 7 that survives the pass shows that the inactive view was
    // not touched. The Remote view takes the clear back in the same pass.
    ui->m_needColorClear = 7;
    harness.m_framework.runPass();
    EXPECT_EQ(ui->m_needColorClear, 7);
    EXPECT_EQ(remote->m_needColorClear, 1);
}

// The far distance and aspect ratio are first set to values the pass has to replace, while the
// position is one it has to keep and copy to the ray origin.
TEST(ApplicationFrameworkDisplay, MainCameraIsRefreshedEveryFrame)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    ASSERT_NE(View::m_mainView, nullptr);
    Camera* camera = View::m_mainView->getCamera();
    ASSERT_NE(camera, nullptr);
    camera->setPosition(Vec3d(4.0f, 5.0f, 12.0f));
    camera->m_far = 20.0f;
    camera->m_screen_ratio = 1.0f;
    // What the console's system adapter does when it opens the graphics.
    Singletons::get()->m_GFXAdapter->setResolution(810, 456);
    harness.m_framework.runPass();
    // The world's frame start latched the position; the game's view update
    // reset the far distance and took the window's aspect ratio.
    EXPECT_EQ(camera->m_rayOrigin, Vec3d(4.0f, 5.0f, 12.0f));
    EXPECT_EQ(camera->m_far, 1000.0f);
    // The ratio comes from the window size, 810 / 456 or about 1.78, and no longer from the 1.0
    // set above.
    EXPECT_FLOAT_EQ(camera->m_screen_ratio, 810.0f / 456.0f);
}

// Counts the passes it is drawn in.
class CountingPrimitive : public GFXPrimitive
{
public:
    // Counts by pass index, so a draw in the wrong pass shows up as well as a missing or repeated
    // one.
    void directDraw(const RenderPassContext& ctx, GFXAdapter*) override { ++m_draws[ctx.m_pass]; }
    int m_draws[GFX_ZLIST_PASS_COUNT] = {};
};

// Listing a primitive holds for one frame only: whatever should stay on screen has to be listed
// again before each pass.
TEST(ApplicationFrameworkDisplay, PrimitivesListedForAFrameAreDrawnOnceThenDropped)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    View* main = View::m_mainView;
    ASSERT_NE(main, nullptr);
    GFXAdapter* gfx = Singletons::get()->m_GFXAdapter;
    gfx->setResolution(810, 456);
    // The list is given the address of this local object, which is destroyed before the harness.
    // The pass below empties the list, so no entry outlives the object.
    CountingPrimitive prim;
    AddPrimitiveInZList<0>(*main, &prim, 1.0f, ObjectRef());
    harness.m_framework.runPass();
    EXPECT_EQ(prim.m_draws[GFX_ZLIST_PASS_REGULAR], 1);
    EXPECT_EQ(prim.m_draws[GFX_ZLIST_PASS_3D], 0);
    ZListViewNode* node = gfx->m_ZlistManager.getNodeAt(main->m_ZlistID);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_renderZlist.getNumberEntry(), 0u);
    // Nothing was listed again, so the count must stay at 1. A list that kept its entries would
    // bring it to 2.
    harness.m_framework.runPass();
    EXPECT_EQ(prim.m_draws[GFX_ZLIST_PASS_REGULAR], 1);
}

// Power and reset each record an exit value, and the first one stays whatever is pressed later.
// Power then reset gives a shutdown, reset then power a restart.
TEST(ApplicationFrameworkExit, FirstRecordedExitWins)
{
    struct Case
    {
        std::vector<char> presses;  // 'p' power, 'r' reset
        ExitValue expected;
    };
    const Case cases[] = {
        {{}, Exit_None},
        {{'p'}, Exit_Shutdown},
        {{'r'}, Exit_Restart},
        {{'p', 'r'}, Exit_Shutdown},
        {{'r', 'p'}, Exit_Restart},
        {{'p', 'p', 'r'}, Exit_Shutdown},
    };
    for (const Case& c : cases)
    {
        // The recorded exit is shared by the whole process, so each case has to start from none or
        // it would see the value of the case before.
        TRCManagerAdapter_WII::resetExit();
        for (char press : c.presses)
            press == 'p' ? ApplicationFramework::PowerCallback() : ApplicationFramework::ResetCallback();
        EXPECT_EQ(TRCManagerAdapter_WII::getRecordedExit(), c.expected) << c.presses.size() << " presses";
        // A later request of any other kind changes nothing once one is recorded.
        const bool recorded = TRCManagerAdapter_WII::RequestExit(Exit_BackToMenu);
        // The request succeeds only in the case without presses, where it records Exit_BackToMenu
        // itself.
        EXPECT_EQ(recorded, c.expected == Exit_None);
    }
    // Leaves no exit recorded for the tests that follow in this process. The start-up test, for
    // one, expects Exit_None.
    TRCManagerAdapter_WII::resetExit();
}

// The state after an exit differs from a blocked pass: nothing is presented, but the frame counter
// still goes up with each pass.
TEST(ApplicationFrameworkExit, AfterAnExitNothingIsDrawnButServicesRun)
{
    // Without system messages no reset thread runs, so the recorded exit
    // does not end the test process.
    FrameworkHarness harness("notrc=1");
    ASSERT_TRUE(harness.m_initialised);
    Singletons& s = *Singletons::get();
    harness.m_framework.runPass();
    const u32 presents = harness.m_system->m_presents;
    const u32 frame = s.m_currentFrame;

    ApplicationFramework::PowerCallback();
    // What the reset thread records first when it wakes: from then on the
    // loop draws nothing.
    ASSERT_NE(s.m_TRCManagerAdapter, nullptr);
    s.m_TRCManagerAdapter->setCurrentExitValue(Exit_Restart);
    harness.m_framework.runPass();
    harness.m_framework.runPass();
    EXPECT_EQ(harness.m_system->m_presents, presents);
    EXPECT_EQ(s.m_currentFrame, frame + 2);
}

// The list is compared whole and in order, so a new start-up step belongs here at the place where
// it runs.
TEST(ApplicationFrameworkStartup, StepsRunInStartupOrder)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    const std::vector<std::string> order = {
        "Singletons::init", "readArgs", "preInit", "initInternal", "InitFactory::create", "initTRCModule",
        "initSystemAndGraphics", "SoundAdapter::init", "setDataRoot", "initGraphicsAndTRC", "SystemAdapter::initialize",
        "SystemAdapter::openGraphics", "TRCManagerAdapter::init", "mountBundles", "ResourceManager", "MetronomeManager",
        "InstallManager::initialise", "PreloadManager::create", "startMap", "AliasManager::loadDefault", "FeedbackFXManager",
        "initLanguage", "registerPrefetch", "UVAtlasManager::loadDefault", "initPlatformOptions", "GameInterface",
        "setAppLoopFPS", "views", "KinectAdapter::init", "GameInterface::init", "BootLoader::init", "WorldManager::init",
        "SoundManager::init", "MicAdapter::init", "FeedbackFXManager::init", "CheatManager::init", "Adapter_Savegame::init",
        "SystemAdapter::timerStart", "ResourceManager::launchAsyncLoad", "UITextManager::init", "postInit",
        "Animation3DPlayer::edgeInit", "unCompressManager::init", "optionalAdapters::init"};
    EXPECT_EQ(harness.m_framework.m_steps, order);

    Singletons& s = *Singletons::get();
    // What start-up leaves behind.
    EXPECT_TRUE(s.m_ResourceManager->isAsyncLoadRunning());
    EXPECT_TRUE(s.m_WorldManager->isLoaderRunning());
    EXPECT_EQ(s.m_loopFPS, 60.0f) << "loop rate from the monitor";
    EXPECT_NE(View::m_mainView, nullptr);
    EXPECT_EQ(View::m_mainView->getViewport().m_width, f32(s.m_GFXAdapter->getWindowWidth()));
    EXPECT_EQ(s.m_Adapter_Savegame->m_saveCanBeDuplicated, 0);
    EXPECT_EQ(ResourceManager::getLocalThreadId(), 0);
    EXPECT_TRUE(TRCManagerAdapter_WII::getRecordedExit() == Exit_None);
    // The configuration's background colour reached the graphics back end.
    const GFXAdapter_WII* gfx = dynamic_cast<const GFXAdapter_WII*>(s.m_GFXAdapter);
    // The cast gives null for any other back end, so the test stops here before the colour is read
    // through the pointer.
    ASSERT_NE(gfx, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gfx->getBackgroundColor()[i], s.m_Config->m_BGColor[i]) << i;
    // Actor files prefetch their templates; move classifiers and video
    // resources can be made.
    EXPECT_EQ(PrefetchFactory::getCallbackCount(), 16u);
    EXPECT_EQ(PrefetchFactory::getCallback(String8("tpl")), PrefetchFactory::Callback(&PrefetchAct));
    EXPECT_NE(ResourceLoader::getCreator(ResourceType_MoveGesture), nullptr);
    EXPECT_NE(ResourceLoader::getCreator(ResourceType_Video), nullptr);
}

TEST(ApplicationFrameworkStartup, OptionsAreParsedOnceAndReachTheGraphicsOpening)
{
    FrameworkHarness harness("nologos=1;waitvbl=0;shadersFolder=fx;hiddenatboot=1;world/menu.isc");
    ASSERT_TRUE(harness.m_initialised);
    // The last entry has no "=" but is counted as well, which makes five.
    EXPECT_EQ(harness.m_framework.m_optionPairs, 5u);
    const QANTest::FakeSystemAdapter::GraphicsArguments& g = harness.m_system->m_graphicsArguments;
    const XMLConfig& c = *Singletons::get()->m_Config;
    EXPECT_EQ(g.width, int(c.m_screenWidth));
    EXPECT_EQ(g.height, int(c.m_screenHeight));
    EXPECT_EQ(g.depth, 16);
    EXPECT_EQ(g.reserved1, 0);
    EXPECT_EQ(g.reserved2, 0);
    EXPECT_FALSE(g.fullscreen);
    EXPECT_FALSE(g.showMouseCursor);
    EXPECT_EQ(g.title, c.m_appTitle.cStr());
    EXPECT_FALSE(g.waitVBL);
    EXPECT_EQ(g.shadersFolder, "fx");
    // This option is inverted on its way: hiddenatboot=1 arrives as visible = false.
    EXPECT_FALSE(g.visible);
}

// The locator and the system adapter are set up by hand here, because init() has to fail and the
// test then has to call destroy() itself, twice.
TEST(ApplicationFrameworkStartup, FailedGraphicsStopsStartupAndTeardownStillRuns)
{
    QAN::LogSilencer silencer;
    Singletons::init();
    QANTest::FakeSystemAdapter* system = new (MemoryId::mId_Singleton) QANTest::FakeSystemAdapter();
    system->m_openGraphics = false;
    Singletons::get()->m_SystemAdapter = system;
    {
        QANTest::TestFramework framework;
        EXPECT_FALSE(framework.init(String8("WII"), String8(""), Path()));
        // The step is recorded even though it fails. Being the last one, it shows that start-up
        // went no further.
        EXPECT_EQ(framework.m_steps.back(), "SystemAdapter::openGraphics");
        framework.clearSteps();
        framework.destroy();
        EXPECT_FALSE(framework.m_steps.empty());
        EXPECT_EQ(Singletons::get()->m_bInit, 0);
        // Teardown on an uninitialised locator does nothing.
        framework.clearSteps();
        framework.destroy();
        EXPECT_TRUE(framework.m_steps.empty());
    }
    // The locator's pointer is cleared before the adapter is deleted, so that it never refers to
    // freed memory. The framework is already gone by then, as its scope closed above.
    Singletons::get()->m_SystemAdapter = nullptr;
    deleteCategory(system);
    // The silencer also counts what it holds back, which proves that the failure was logged.
    EXPECT_GT(silencer.count(), 0u);
}

// Without sound the manager still counts as initialised, so "initialised" and "available" have to
// be asked separately.
TEST(ApplicationFrameworkStartup, NoSoundRunsSilentAtTheLowestVolume)
{
    FrameworkHarness harness("nosound=1");
    ASSERT_TRUE(harness.m_initialised);
    SoundManager& sound = *Singletons::get()->m_SoundManager;
    EXPECT_TRUE(sound.isInitialised());
    EXPECT_FALSE(sound.isSoundAvailable());
    EXPECT_EQ(sound.getMasterVolumeDecibel(), -100.0f);
}

// One pass runs first, so that teardown is tested on a framework that has been in use. The locator
// object can still be read afterwards, but the service pointers checked here must be null.
TEST(ApplicationFrameworkTeardown, StepsRunInTeardownOrderAndReleaseTheServices)
{
    FrameworkHarness harness;
    ASSERT_TRUE(harness.m_initialised);
    harness.m_framework.runPass();
    harness.m_framework.clearSteps();
    harness.m_framework.destroy();
    const std::vector<std::string> order = {
        "destroy::requestExit", "destroy::stopAsyncLoad", "destroy::unloadGameResources", "destroy::Scheduler",
        "destroy::unCompressManager", "destroy::VexoAdapter", "destroy::adapterTerms", "destroy::unregisterBundles",
        "destroy::PreloadManager", "destroy::GameInterface::end", "destroy::Singletons::destroy"};
    EXPECT_EQ(harness.m_framework.m_steps, order);
    Singletons& s = *Singletons::get();
    EXPECT_EQ(s.m_bInit, 0);
    EXPECT_EQ(s.m_WorldManager, nullptr);
    EXPECT_EQ(s.m_ResourceManager, nullptr);
    EXPECT_EQ(WorldManager::getptr(), nullptr);
    EXPECT_TRUE(View::m_views.empty());
    EXPECT_EQ(GameManager::s_instance, nullptr);
}

TEST(ApplicationFrameworkTeardown, FastExitTakesThePowerOffPath)
{
    FrameworkHarness harness("fastexit=1");
    ASSERT_TRUE(harness.m_initialised);
    harness.m_framework.m_passLimit = 1;
    harness.m_framework.update();
    // destroy() chooses its path by this flag. Were it 0, the full teardown would run and the
    // checks below would mean nothing, so the test stops here.
    ASSERT_EQ(harness.m_framework.m_bFastExit, 1);
    harness.m_framework.clearSteps();
    harness.m_framework.destroy();
    EXPECT_EQ(harness.m_framework.m_steps, std::vector<std::string>{"fastExit"});
    EXPECT_EQ(Singletons::get()->m_bInit, 0);
    // The fast path stops the loader thread but does not delete the manager, which is why it can
    // still be asked.
    EXPECT_FALSE(Singletons::get()->m_ResourceManager->isAsyncLoadRunning());
    // The harness releases the rest as a process end would.
    harness.m_framework.m_bFastExit = 0;
    // destroy() does nothing while the locator counts as uninitialised. Setting the flag back lets
    // the harness run the full teardown.
    Singletons::get()->m_bInit = 1;
}

// Each child process must end with code 0. If update() ever returned, the child would reach
// exit(3) and fail the test; the huge pass limit keeps the limit itself from ending the loop.
TEST(ApplicationFrameworkExitDeathTest, PowerAndResetLeaveThroughTheResetThreadWithZero)
{
    // This style runs the test binary afresh for each child instead of continuing from a plain
    // fork, which matters in a process that may have several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The frame budget presses power from the loop; reset is pressed from
    // another thread, as a button would be. Either way the loop itself never
    // ends: the reset thread ends the process.
    EXPECT_EXIT(
        {
            FrameworkHarness harness;
            harness.m_framework.setFrameBudget(30);
            harness.m_framework.m_passLimit = 0xFFFFFFFFu;
            harness.m_framework.update();
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
    // The pressing thread is detached because the process ends without coming back to join it. A
    // thread object still joinable when destroyed would terminate the program.
    EXPECT_EXIT(
        {
            FrameworkHarness harness;
            harness.m_framework.m_passLimit = 0xFFFFFFFFu;
            std::thread presser([] {
                // The short wait gives the main thread time to enter the loop before reset is
                // pressed.
                os::sleepMilliseconds(20);
                ApplicationFramework::ResetCallback();
            });
            presser.detach();
            harness.m_framework.update();
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
}
