/*
 * Tests the service locator's start-up and teardown, and the defaults and secret wiping of its
 * configuration object. A step observer notes, before each step runs, which services exist at that
 * moment; the tests then compare these notes with the locator's own step lists and with a
 * hand-written release order. The locator's record and the list of notes are static and shared
 * between tests, so the fixture empties the notes before a test and tears the services down after
 * it. The observer has to be installed before the call under test, and the notes cleared before a
 * second call is judged. The XMLConfig tests build their own objects and need none of this.
 */
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadSettings.h"
#include "engine/file/BundleManager.h"
#include "engine/display/View.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/file/FileManager.h"
#include "engine/resources/DlcManager.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/singleton/OLM_PeltaInterface.h"
#include "engine/singleton/PhysWorld.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/TapeFileWatcher.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/sound/SoundManager.h"
#include "initfactory/InitFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The services this build really creates, by step name, and whether each
// currently exists.
struct RealService
{
    // Must be spelled exactly as the locator reports the step: bitOf() finds the row by this text.
    // With a misspelt name the service's bit shows up in later notes but is missing from the
    // expected mask, so the comparison fails there.
    const char* step;
    // Evaluated at the time of the call, so the same row answers differently before and after its
    // service's step. The lambdas capture nothing, which is what lets them convert to a plain
    // function pointer.
    bool (*exists)();
};
// Dereferenced without a null check and used before init() and after destroy(), so it relies on
// the record itself outliving the services it points to. The reference is not const because one
// test writes m_bInit through it.
Singletons& L() { return *Singletons::get(); }
// A row's position only decides its bit; the order of creation and release is checked elsewhere.
// The scheduler is asked through its class because the other rows look at slots of the record and
// destroy() does not release it.
const RealService kReal[] = {
    {"Scheduler", [] { return Scheduler::getptr() != nullptr; }},
    {"QAN_ThreadManager", [] { return L().m_ThreadManager != nullptr; }},
    {"IdServer", [] { return L().m_idServer != nullptr; }},
    {"PhysWorld", [] { return L().m_PhysWorld != nullptr; }},
    {"XMLConfig", [] { return L().m_Config != nullptr; }},
    {"FileServer", [] { return L().m_FileServer != nullptr; }},
    {"TapeFileWatcher", [] { return L().m_TapeFileWatcher != nullptr; }},
    {"BundleManager", [] { return L().m_BundleManager != nullptr; }},
    {"OLM_PeltaInterface", [] { return L().m_OLM_PeltaInterface != nullptr; }},
    {"FileManager", [] { return L().m_FileManager != nullptr; }},
    {"DlcManager", [] { return L().m_DlcManager != nullptr; }},
    {"AnimManager", [] { return L().m_AnimManager != nullptr; }},
    {"SoundManager", [] { return L().m_SoundManager != nullptr; }},
    {"WaypointsManager", [] { return L().m_WaypointsManager != nullptr; }},
    {"RegionsManager", [] { return L().m_RegionsManager != nullptr; }},
    {"ActorsManager", [] { return L().m_ActorsManager != nullptr; }},
    {"StimsManager", [] { return L().m_StimsManager != nullptr; }},
    {"TemplateDatabase", [] { return L().m_TemplateDatabase != nullptr; }},
    {"UITextManager", [] { return L().m_UITextManager != nullptr; }},
    {"ContextIconsManager", [] { return L().m_ContextIconsManager != nullptr; }},
    {"WorldManager", [] { return L().m_WorldManager != nullptr; }},
    {"AliasManager", [] { return L().m_AliasManager != nullptr; }},
    {"UVAtlasManager", [] { return L().m_AtlasManager != nullptr; }},
    {"LocalisationManager", [] { return L().m_LocalisationManager != nullptr; }},
    {"ZInputManager", [] { return L().m_ZInputManager != nullptr; }},
};
// Must stay at 32 or below, since each row takes one bit of a u32. The present 25 rows use bits 0
// to 24.
constexpr u32 kRealCount = sizeof(kReal) / sizeof(kReal[0]);

// What each step saw before it ran: its name, whether it is available, and
// which real services existed at that moment (bit i for kReal[i]).
struct Seen
{
    // Holds a copy of the text, so a note does not depend on how long the observer's argument
    // stays valid.
    std::string step;
    bool available;
    // With just the scheduler (row 0) and the thread manager (row 1) alive this is 1 | 2 = 3.
    u32 existing;
};
// Global because the observer is a plain function pointer and has no other way to reach the
// running test.
std::vector<Seen> s_seen;

// Looks at the whole table rather than just the named step's service, so a service that appears or
// vanishes during another service's step is noticed as well.
void observe(const char* step, bool available)
{
    u32 existing = 0;
    for (u32 i = 0; i < kRealCount; ++i)
        if (kReal[i].exists())
            existing |= 1u << i;
    s_seen.push_back({step, available, existing});
}

// Gives the mask bit of a step, or 0 when the table has no such row. Zero is harmless to the
// callers: OR-ing it in adds nothing, and masking with its complement removes nothing. PhysWorld,
// for example, is row 3 and gives 8.
u32 bitOf(const char* step)
{
    for (u32 i = 0; i < kRealCount; ++i)
        if (std::strcmp(kReal[i].step, step) == 0)
            return 1u << i;
    return 0;
}

// Every slot that the real steps fill or clear.
void expectRealSlotsEmpty()
{
    // Uses EXPECT throughout, so one run reports each slot that was left filled instead of
    // stopping at the first. The scheduler is not looked at, because destroy() leaves it alive.
    EXPECT_EQ(L().m_ThreadManager, nullptr);
    EXPECT_EQ(L().m_idServer, nullptr);
    EXPECT_EQ(L().m_PhysWorld, nullptr);
    EXPECT_EQ(L().m_Config, nullptr);
    EXPECT_EQ(L().m_FileServer, nullptr);
    EXPECT_EQ(L().m_TapeFileWatcher, nullptr);
    EXPECT_EQ(L().m_BundleManager, nullptr);
    EXPECT_EQ(L().m_OLM_PeltaInterface, nullptr);
    EXPECT_EQ(L().m_FileManager, nullptr);
    EXPECT_EQ(L().m_DlcManager, nullptr);
    EXPECT_EQ(L().m_AnimManager, nullptr);
    EXPECT_EQ(L().m_SoundManager, nullptr);
    EXPECT_EQ(L().m_WaypointsManager, nullptr);
    EXPECT_EQ(L().m_RegionsManager, nullptr);
    EXPECT_EQ(L().m_ActorsManager, nullptr);
    EXPECT_EQ(L().m_StimsManager, nullptr);
    EXPECT_EQ(L().m_TemplateDatabase, nullptr);
    EXPECT_EQ(L().m_UITextManager, nullptr);
    EXPECT_EQ(L().m_ContextIconsManager, nullptr);
    EXPECT_EQ(L().m_WorldManager, nullptr);
    EXPECT_EQ(L().m_AliasManager, nullptr);
    EXPECT_EQ(L().m_AtlasManager, nullptr);
    EXPECT_EQ(L().m_LocalisationManager, nullptr);
    EXPECT_EQ(L().m_ZInputManager, nullptr);
    // The main view is a static of View, not a slot of the record, and has no bit in the table, so
    // this is where its release is checked.
    EXPECT_EQ(View::m_mainView, nullptr);
}

// Gives each test a stopped locator and empty notes, and undoes what the test started even when a
// failed ASSERT made it return early.
class SingletonsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The thread ids are static and outlive the services, so they are saved here and put back
        // in TearDown(); a value written during one test then does not reach the next.
        for (s32 i = 0; i < eThreadId_count; ++i)
            m_ids[i] = ThreadSettings::m_settings[i].m_threadID.load();
        s_seen.clear();
    }
    void TearDown() override
    {
        // Removed first, so that the clean-up below no longer adds notes.
        Singletons::setStepObserver(nullptr);
        // Does nothing if the test has already torn the locator down, so it can be called
        // unconditionally.
        Singletons::destroy();
        // Has to be a separate call, as destroy() keeps the scheduler. A scheduler left over from
        // here would already show in the first note of the next test that watches init(), which
        // expects an empty mask.
        Scheduler::destroySingleton();
        for (s32 i = 0; i < eThreadId_count; ++i)
            ThreadSettings::m_settings[i].m_threadID = m_ids[i];
    }

    u32 m_ids[eThreadId_count] = {};
};

// The record as static initialisation left it: every pointer slot empty
// and the timing at its start values. Bytes of the pointer slots are read
// raw: the record is the slots followed by the timing fields.
bool isPristine()
{
    const Singletons& record = L();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    // The distance from the start of the record to its first timing field, that is, the size of
    // the slot area. This holds only while the slots are declared ahead of m_elapsedTime.
    const size_t pointerBytes = reinterpret_cast<const unsigned char*>(&record.m_elapsedTime) - bytes;
    // Scanning bytes covers a newly added slot without naming it here. A field with a non-zero
    // start value placed among the slots would make the check fail.
    for (size_t i = 0; i < pointerBytes; ++i)
        if (bytes[i] != 0)
            return false;
    // Exact float comparison is intended: these are stored constants, not results of accumulated
    // arithmetic. 0.016666668f is 1/60 rounded to a float.
    return Singletons::get() == &record && record.m_bInit == 0 && record.m_elapsedTime == 0.0f &&
           record.m_loopFPS == 30.0f && record.m_loopDT == 1.0f / 30.0f && record.m_logicFPS == 60.0f &&
           record.m_logicDT == 0.016666668f && record.m_currentFrame == 0 && record.m_currentTimeInFrame == 0.0;
}

TEST(SingletonsRecord, PristineBeforeInit)
{
    // Other suites of this program start and stop the locator, so the check
    // runs in a fresh process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expression runs in the child process, where a failed expectation would not reach this
    // one, so the result travels back as the exit status: 0 for pristine, 1 otherwise.
    EXPECT_EXIT(std::exit(isPristine() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The rate can be set without init(). Rate and frame time have to change together: 50 frames a
// second gives 1 / 50 = 0.02 s.
TEST_F(SingletonsTest, LoopRate)
{
    Singletons::setAppLoopFPS(50.0f);
    EXPECT_EQ(L().m_loopFPS, 50.0f);
    EXPECT_FLOAT_EQ(L().m_loopDT, 0.02f);
    {
        LogSilencer silencer;
        // Zero and negative rates are refused, as they would give an infinite or negative frame
        // time. Both fields keep the values of the last accepted rate, 50 and 0.02.
        Singletons::setAppLoopFPS(0.0f);
        Singletons::setAppLoopFPS(-60.0f);
    }
    EXPECT_EQ(L().m_loopFPS, 50.0f);
    EXPECT_FLOAT_EQ(L().m_loopDT, 0.02f);
    // Also puts the shared record back to its start rate, so later tests in this process do not
    // inherit 50.
    Singletons::setAppLoopFPS(30.0f);
    EXPECT_EQ(L().m_loopDT, 1.0f / 30.0f);
}

TEST_F(SingletonsTest, InitCreatesInOrderAndOnce)
{
    Singletons::setStepObserver(&observe);
    Singletons::init();
    ASSERT_EQ(L().m_bInit, 1);

    // An ASSERT, because the indexed reads further down rely on the notes being there. Equal sizes
    // also mean that unavailable steps are reported too, not skipped.
    ASSERT_EQ(s_seen.size(), Singletons::getInitStepCount());
    // Starts empty, scheduler included, which holds only because the previous clean-up destroyed
    // the scheduler as well.
    u32 before = 0;
    for (u32 i = 0; i < s_seen.size(); ++i)
    {
        const Seen& seen = s_seen[i];
        EXPECT_EQ(seen.step, Singletons::getInitStepName(i));
        EXPECT_EQ(seen.available, Singletons::isInitStepAvailable(i));
        // Each real service appears at its own step, after those before it.
        EXPECT_EQ(seen.existing, before) << seen.step;
        // Added after the comparison, since a note shows the state before its step. The expected
        // mask is 0 at the scheduler's step, 1 at the thread manager's and 3 at the one after; a
        // step without a table row leaves it unchanged.
        before |= bitOf(seen.step.c_str());
    }
    // The loop compares the notes with the locator's own list, so a reordered list would still
    // pass it. These literal names pin the two ends.
    EXPECT_EQ(s_seen.front().step, "Scheduler");
    EXPECT_EQ(s_seen[1].step, "QAN_ThreadManager");
    EXPECT_EQ(s_seen.back().step, "ZInputManager");

    // Each service is its class's instance.
    EXPECT_EQ(ThreadManager::getptr(), L().m_ThreadManager);
    EXPECT_EQ(IdServer::getptr(), L().m_idServer);
    EXPECT_EQ(PhysWorld::getptr(), L().m_PhysWorld);
    EXPECT_EQ(FileServer::getptr(), L().m_FileServer);
    EXPECT_EQ(BundleManager::getptr(), L().m_BundleManager);
    EXPECT_EQ(L().m_OLM_PeltaInterface->m_state, 0);
    EXPECT_EQ(L().m_OLM_PeltaInterface->m_workingSession, 0xFFFFFFFFFFFFFFFEull);
    EXPECT_TRUE(L().m_TapeFileWatcher->m_szFilters.empty());
    // These two slots stay empty after init(); neither has a row in the table.
    EXPECT_EQ(L().m_FileWatcher, nullptr);
    EXPECT_EQ(L().m_CheatManager, nullptr);

    // The main view is made between the physics world and the object
    // factory, and is the current view.
    ASSERT_NE(View::m_mainView, nullptr);
    EXPECT_EQ(View::m_currentView, View::m_mainView);
    EXPECT_NE(L().m_WorldManager, nullptr);
    EXPECT_NE(L().m_TemplateDatabase, nullptr);

    // The engine-wide broadcaster is a plain, non-actor broadcaster.
    ASSERT_NE(L().m_EventManager, nullptr);
    EXPECT_FALSE(L().m_EventManager->isActor());
    EXPECT_EQ(L().m_EventManager->getListenerName(), "EventManager_Listener");

    // Remembered so that the second init() can be shown to keep the same objects. The notes are
    // cleared first, as they still hold the first run, and must then stay empty.
    XMLConfig* config = L().m_Config;
    QAN_ThreadManager* threads = L().m_ThreadManager;
    s_seen.clear();
    Singletons::init();
    EXPECT_TRUE(s_seen.empty());
    EXPECT_EQ(L().m_Config, config);
    EXPECT_EQ(L().m_ThreadManager, threads);
}

TEST_F(SingletonsTest, DestroyReleasesInOrderAndOnce)
{
    Singletons::init();
    // The registry's file manager is owned by the locator too.
    InitFactory::create();
    InitFactory::getInstance()->Register(String8("FileManager_QAN"), eRegisterAll);
    InitFactory::destroy();
    // The expected mask below counts the file manager from the start, so an empty slot here would
    // fail the comparison at each step up to its own release.
    ASSERT_NE(L().m_FileManager, nullptr);

    // Installed only after init(), so the notes hold teardown steps alone.
    Singletons::setStepObserver(&observe);
    Singletons::destroy();
    EXPECT_EQ(L().m_bInit, 0);
    ASSERT_EQ(s_seen.size(), Singletons::getDestroyStepCount());

    // Written out by hand because it is not the reverse of creation: the world goes first, and the
    // file server and the configuration come last. It names each table row except the scheduler,
    // 24 in total.
    const char* const order[] = {"WorldManager",     "ActorsManager",       "TapeFileWatcher", "SoundManager",
                                 "RegionsManager",   "WaypointsManager",    "StimsManager",    "AnimManager",
                                 "UITextManager",    "ContextIconsManager", "PhysWorld",      "FileManager",
                                 "DlcManager",       "IdServer",            "BundleManager",  "OLM_PeltaInterface",
                                 "QAN_ThreadManager", "AliasManager",       "UVAtlasManager", "LocalisationManager",
                                 "ZInputManager",    "TemplateDatabase",    "FileServer",     "XMLConfig"};
    // Begins with the bits of the whole list, 0x1FFFFFE: bits 1 to 24, with the scheduler's bit 0
    // left out.
    u32 remaining = 0;
    for (const char* step : order)
        remaining |= bitOf(step);
    // Position in the expected order. Steps that are not listed pass by without moving it, while a
    // listed step arriving too early does not match, so the position gets stuck and ends below 24.
    u32 next = 0;
    for (u32 i = 0; i < s_seen.size(); ++i)
    {
        const Seen& seen = s_seen[i];
        EXPECT_EQ(seen.step, Singletons::getDestroyStepName(i));
        EXPECT_EQ(seen.available, Singletons::isDestroyStepAvailable(i));
        // The scheduler is not the locator's to release.
        EXPECT_EQ(seen.existing & ~bitOf("Scheduler"), remaining) << seen.step;
        // The bound is tested first, because steps still follow after the last listed one and
        // order[next] would then lie past the array. The bit is cleared after the comparison, as
        // the note was taken before the release.
        if (next < sizeof(order) / sizeof(order[0]) && seen.step == order[next])
            remaining &= ~bitOf(order[next++]);
    }
    // Without this, a listed step that never came would go unnoticed whenever its service also
    // stayed alive.
    EXPECT_EQ(next, sizeof(order) / sizeof(order[0]));
    EXPECT_EQ(s_seen.back().step, "String8ThreadsData");

    // Notes describe the state before a step, so what the final steps leave behind has to be
    // looked at directly.
    expectRealSlotsEmpty();
    EXPECT_EQ(ThreadManager::getptr(), nullptr);
    EXPECT_EQ(IdServer::getptr(), nullptr);
    EXPECT_EQ(PhysWorld::getptr(), nullptr);
    EXPECT_EQ(FileServer::getptr(), nullptr);
    EXPECT_EQ(BundleManager::getptr(), nullptr);
    EXPECT_EQ(FileManager::getptr(), nullptr);
    EXPECT_NE(Scheduler::getptr(), nullptr);

    // The observer is still installed, so an empty list shows that neither form of teardown runs a
    // single step once the locator is down.
    s_seen.clear();
    Singletons::destroy();
    Singletons::fastDestroy();
    EXPECT_TRUE(s_seen.empty());
}

TEST_F(SingletonsTest, SlotOfAMissingClassIsLeftAlone)
{
    Singletons::init();
    // Stands for an object of a class this build cannot delete.
    alignas(16) static unsigned char foreign[64];
    // The pointer is only ever compared, never followed. It refers to static storage, so deleting
    // it would be an error, and the teardown must leave both the bytes and the slot as they are.
    Singletons::setCheatManager(reinterpret_cast<CheatManager*>(foreign));
    {
        LogSilencer silencer;
        Singletons::destroy();
        EXPECT_GE(silencer.count(), 1u);
    }
    EXPECT_EQ(L().m_CheatManager, reinterpret_cast<CheatManager*>(foreign));
    // Cleared by hand because destroy() has just been shown not to do it. The record is shared,
    // and the init test expects this slot to be empty.
    Singletons::setCheatManager(nullptr);
    expectRealSlotsEmpty();
}

TEST_F(SingletonsTest, FastDestroyDropsOnlyTheSessionRecord)
{
    Singletons::init();
    XMLConfig* config = L().m_Config;
    // Started here so that the later check can tell a stopped sound manager from one that never
    // ran.
    L().m_SoundManager->init(1);
    ASSERT_TRUE(L().m_SoundManager->isInitialised());
    Singletons::setStepObserver(&observe);
    Singletons::fastDestroy();
    EXPECT_EQ(L().m_bInit, 0);
    // What would keep running is stopped, but stays in its slot.
    ASSERT_NE(L().m_SoundManager, nullptr);
    EXPECT_FALSE(L().m_SoundManager->isInitialised());
    ASSERT_NE(L().m_DlcManager, nullptr);
    EXPECT_TRUE(L().m_DlcManager->isStopped());
    EXPECT_EQ(L().m_OLM_PeltaInterface, nullptr);
    // Same address as before: the fast path leaves the configuration in place instead of releasing
    // it.
    EXPECT_EQ(L().m_Config, config);
    EXPECT_NE(L().m_ThreadManager, nullptr);
    // Five steps are reported, far fewer than the orderly teardown's 24 listed releases alone.
    EXPECT_EQ(s_seen.size(), 5u);

    // Already torn down: the orderly teardown does nothing.
    Singletons::destroy();
    EXPECT_EQ(L().m_Config, config);

    // The process would end here; the test releases the rest itself.
    L().m_bInit = 1;
    // With m_bInit raised again, destroy() does its work once more and has to cope with the
    // session slot that is already empty. If the flag stayed at 0, the fixture's own destroy()
    // would return without releasing anything and the services would leak into the next test.
    Singletons::setStepObserver(nullptr);
    Singletons::destroy();
    expectRealSlotsEmpty();
}

TEST(XMLConfig, Defaults)
{
    XMLConfig c;
    // Fields of different types are widened to double so that one table and one loop can serve
    // them. A double holds any 32-bit integer exactly, 4294967295 included, so nothing is lost.
    const struct
    {
        const char* field;
        double value;
        // For a float field this has to be the widened float: double(0.1f) differs from 0.1, and
        // the plain literal would fail the exact comparison.
        double expected;
    } numbers[] = {
        {"m_screenWidth", double(c.m_screenWidth), 1072},
        {"m_screenHeight", double(c.m_screenHeight), 603},
        {"m_fullScreen", double(c.m_fullScreen), 0},
        {"m_X", double(c.m_X), 0},
        {"m_Y", double(c.m_Y), 0},
        {"m_BGColor[0]", double(c.m_BGColor[0]), double(0.1f)},
        {"m_BGColor[1]", double(c.m_BGColor[1]), double(0.2f)},
        {"m_BGColor[2]", double(c.m_BGColor[2]), double(0.4f)},
        {"m_showMouseCursor", double(c.m_showMouseCursor), 0},
        {"m_editorZoomFactor", double(c.m_editorZoomFactor), 0},
        {"m_editorMoveDepthFactor", double(c.m_editorMoveDepthFactor), 0},
        {"m_editorIconMinSize", double(c.m_editorIconMinSize), 10},
        {"m_editorUseBigFont", double(c.m_editorUseBigFont), 1},
        {"m_allowDebug", double(c.m_allowDebug), 0},
        {"m_startWithCheatsOn", double(c.m_startWithCheatsOn), 0},
        {"m_pressStartToJoin", double(c.m_pressStartToJoin), 1},
        {"m_minimalEngineVersion", double(c.m_minimalEngineVersion), 0},
        {"m_noWarnings", double(c.m_noWarnings), 0},
        {"m_debugVideoCapture", double(c.m_debugVideoCapture), 0},
        {"m_audioVideoCapture", double(c.m_audioVideoCapture), 0},
        {"m_waitVBL", double(c.m_waitVBL), 1},
        {"m_disableRendering", double(c.m_disableRendering), 0},
        {"m_enableTRC", double(c.m_enableTRC), 1},
        {"m_skipSignin", double(c.m_skipSignin), 0},
        {"m_fakeSpaceEnable", double(c.m_fakeSpaceEnable), 0},
        {"m_enableSave", double(c.m_enableSave), 1},
        {"m_enableRewards", double(c.m_enableRewards), 1},
        {"m_enableBootLogos", double(c.m_enableBootLogos), 1},
        {"m_noSafeFrame", double(c.m_noSafeFrame), 0},
        {"m_noCrashReporter", double(c.m_noCrashReporter), 0},
        {"m_loadGame", double(c.m_loadGame), 1},
        {"m_assertFlag", double(c.m_assertFlag), 4294967295.0},
        {"m_hasGraphicAdapter", double(c.m_hasGraphicAdapter), 0},
        {"m_overrideEnable", double(c.m_overrideEnable), 0},
        {"m_isRemoteMode", double(c.m_isRemoteMode), 0},
        {"m_lipEnable", double(c.m_lipEnable), 0},
        {"m_isSilent", double(c.m_isSilent), 0},
        {"m_language", double(c.m_language), -1},
        {"m_simulateCrash", double(c.m_simulateCrash), 0},
        {"m_defaultPort", double(c.m_defaultPort), 1001},
        {"m_disableUndo", double(c.m_disableUndo), 0},
        {"m_disableAutofocus", double(c.m_disableAutofocus), 0},
        {"m_disableScheduler", double(c.m_disableScheduler), 0},
        {"m_disableStats", double(c.m_disableStats), 0},
        {"m_FPS", double(c.m_FPS), 0},
        {"m_schedulerOff", double(c.m_schedulerOff), 0},
        {"m_noSound", double(c.m_noSound), 0},
        {"m_hasCameraMaxDezoom", double(c.m_hasCameraMaxDezoom), 0},
        {"m_playerNoDamage", double(c.m_playerNoDamage), 0},
        {"m_enableEpilepsyScreen", double(c.m_enableEpilepsyScreen), 1},
        {"m_enableonlineTracking", double(c.m_enableonlineTracking), 1},
        {"m_hiddenAtBoot", double(c.m_hiddenAtBoot), 0},
        {"m_doFreesounds", double(c.m_doFreesounds), 1},
        {"m_enableInputFocus", double(c.m_enableInputFocus), 0},
        {"m_conferenceMode", double(c.m_conferenceMode), 0},
        {"m_presentationMode", double(c.m_presentationMode), 0},
        {"m_onlineCreateAccount", double(c.m_onlineCreateAccount), 0},
        {"m_onlineMode", double(c.m_onlineMode), 0},
        {"m_onlineDebug", double(c.m_onlineDebug), 0},
        {"m_onlineNo", double(c.m_onlineNo), 0},
        {"m_onlineStats", double(c.m_onlineStats), 0},
        {"m_waitingTimeBeforeConnection", double(c.m_waitingTimeBeforeConnection), 0},
        {"m_calderDisplayLogAsWarnings", double(c.m_calderDisplayLogAsWarnings), 0},
    };
    // The field's name is printed on failure, since the line number would be the same for each
    // row.
    for (const auto& n : numbers)
        EXPECT_EQ(n.value, n.expected) << n.field;

    const String8* const strings[] = {&c.m_FriezeConfigLib, &c.m_projectID,       &c.m_appTitle,      &c.m_root,
                                      &c.m_mapName,         &c.m_shadersFolder,   &c.m_onlineLogin,   &c.m_onlinePassword,
                                      &c.m_onlineKey,       &c.m_onlineSessionName, &c.m_playerAlias, &c.m_sandboxType,
                                      &c.m_calderLogin,     &c.m_calderPassword};
    for (const String8* s : strings)
        EXPECT_TRUE(s->isEmpty()) << s->cStr();
    EXPECT_TRUE(c.m_officialToolsConfigFileDataPath.isEmpty());
    EXPECT_TRUE(c.m_HResDirectory.isEmpty());
    EXPECT_TRUE(c.m_actorLoadPaths.empty());
    EXPECT_TRUE(c.m_actorAliases.empty());
}

TEST(XMLConfig, SecretsAreOverwrittenNotJustDropped)
{
    // Allocated from a memory category, so it has to be released with deleteCategory() and not
    // with a plain delete.
    XMLConfig* c = new (MemoryId::mId_Singleton) XMLConfig();
    // The five entries match the size of the buffer array and the bound of both loops; another
    // secret means changing those too.
    String8* secrets[] = {&c->m_onlineLogin, &c->m_onlinePassword, &c->m_onlineKey, &c->m_calderLogin,
                          &c->m_calderPassword};
    const char* buffers[5];
    for (u32 i = 0; i < 5; ++i)
    {
        secrets[i]->setText("s3cret-value");
        // Taken after setText(), because setting the text may give the string a different buffer.
        buffers[i] = secrets[i]->cStr();
    }
    // A control value: wiping must not touch a field that is not among the secrets.
    c->m_playerAlias.setText("kept");
    c->wipeSecrets();
    for (u32 i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(secrets[i]->isEmpty());
        // An emptied string keeps its buffer, so the old bytes can be read.
        EXPECT_EQ(secrets[i]->cStr(), buffers[i]);
        // The test text has 12 characters, so indices 0 to 11 cover it. An emptied string that
        // only put a terminator at the front would pass isEmpty() but fail here from index 1 on.
        for (u32 b = 0; b < 12; ++b)
            EXPECT_EQ(buffers[i][b], 0) << i << " " << b;
    }
    EXPECT_STREQ(c->m_playerAlias.cStr(), "kept");
    // Comes last, because the buffers read above belong to the strings inside this object.
    deleteCategory(c);
}

} // namespace
