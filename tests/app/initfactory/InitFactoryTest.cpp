/*
 * Checks a registry that maps module names to creator functions and runs a creator when a module's
 * platform mask allows it. The first tests put recorders in place of the creators; each appends
 * its name to one shared list, which a test clears before a call and compares after it. The last
 * test runs the real creators and follows the objects into the singleton locator. The fixture
 * makes a new registry for each test and destroys it afterwards, so replaced creators and changed
 * platform settings do not carry over.
 */
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "engine/file/FileManager.h"
#include "engine/singleton/Singletons.h"
#include "initfactory/InitFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace QAN;

// The console's creators, replaced in the tests by recorders so that every
// module can be observed whether or not its class exists yet.
const char* const kCreatorNames[] = {
    "QAN_ThreadManager",
    "GFXAdapter_WII",
    "FileManager_QAN_WII",
    "SystemAdapter_WII",
    "Adapter_Savegame_WII",
    "SoundAdapter_WII",
    "MicAdapter_WII",
    "TRCManagerAdapter_WII",
    "VideoFeedAdapter_fake",
    "GestureAdapter_Kinetra",
    "UserGeneratedContent_fake",
    "KinectAdapter_fake",
    "InstallManager",
    "SmartGlassAdapter_fake",
    "HTTPFileServiceProvider_Wii",
    "TrackingAdapter_Wii",
    "UnlockAdapter_Wii",
    "ProfanityAdapter_Wii",
};
constexpr u32 kCreatorCount = sizeof(kCreatorNames) / sizeof(kCreatorNames[0]);

// Shared by all recorders in call order. It must be cleared before each registration whose outcome
// is checked, or earlier names would count too.
std::vector<std::string> s_created;

// A creator is registered as a plain function pointer and cannot carry its name, so each index
// gets a function of its own.
template <u32 I>
void record()
{
    s_created.push_back(kCreatorNames[I]);
}

// Expands to one registerFunction call per index. Registering a known name replaces its creator,
// so no real module is made while the recorders are in place.
template <u32... I>
void installRecorders(std::integer_sequence<u32, I...>)
{
    (InitFactory::getInstance()->registerFunction(String8(kCreatorNames[I]), &record<I>), ...);
}

void recordA() { s_created.push_back("A"); }
void recordB() { s_created.push_back("B"); }

class InitFactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_created.clear();
        InitFactory::create();
        ASSERT_NE(InitFactory::getInstance(), nullptr);
    }
    // Expects a registry to exist; a test that destroys it early creates another before it ends.
    void TearDown() override { InitFactory::destroy(); }

    InitFactory& factory() { return *InitFactory::getInstance(); }
};

// One start-up registration: the name and mask it must carry, and what running it on this console
// creates.
struct StartupRow
{
    const char* name;
    // One bit per platform, with 0x20 for the console. 0x7F7 contains that bit, 0x747 does not.
    // The bit alone is not enough: TCPAdapter_QAN has it in 0x7E7 but creates nothing, as no
    // creator answers to its name.
    u32 mask;
    // The creator that runs on the console, null when the row creates nothing.
    const char* creates;
};

// Start-up's registrations with the console's outcome.
const StartupRow kStartup[] = {
    {"TCPAdapter_QAN", 0x7E7, nullptr},
    {"NetworkServices", 0x747, nullptr},
    {"FileManager_QAN", 0x7F7, "FileManager_QAN_WII"},
    {"HTTPFileServiceProvider_Calder", 0x347, nullptr},
    {"HTTPFileServiceProvider_Wii", 0x20, "HTTPFileServiceProvider_Wii"},
    {"TrackingAdapter_Calder", 0x247, nullptr},
    {"TrackingAdapter_Wii", 0x20, "TrackingAdapter_Wii"},
    {"UnlockAdapter_Calder", 0x247, nullptr},
    {"UnlockAdapter_Wii", 0x20, "UnlockAdapter_Wii"},
    {"ProfanityAdapter_Calder", 0x247, nullptr},
    {"ProfanityAdapter_Wii", 0x20, "ProfanityAdapter_Wii"},
    {"InstallManager", 0x7F7, "InstallManager"},
    {"RewardAdapter_win32", 0x1, nullptr},
    {"RewardAdapter_x360", 0x2, nullptr},
    {"RewardAdapter_PS3", 0x4, nullptr},
    {"RewardAdapter_Orbis", 0x400, nullptr},
    {"KinectAdapter_fake", 0x2F5, "KinectAdapter_fake"},
    {"KinectAdapter_x360", 0x2, nullptr},
    {"KinectAdapter_Durango", 0x100, nullptr},
    {"KinectAdapter_Orbis", 0x400, nullptr},
    {"VideoFeedAdapter_fake", 0x2F5, "VideoFeedAdapter_fake"},
    {"VideoFeedAdapter_x360", 0x2, nullptr},
    {"VideoFeedAdapter_Durango", 0x100, nullptr},
    {"VideoFeedAdapter_Orbis", 0x400, nullptr},
    {"GestureAdapter_Kinetra", 0x665, "GestureAdapter_Kinetra"},
    {"GestureAdapter_fake", 0x90, nullptr},
    {"GestureAdapter_KinectGesture", 0x102, nullptr},
    {"UserGeneratedContent_fake", 0x91, nullptr},
    {"UserGeneratedContent_Cafe", 0x40, nullptr},
    {"UserGeneratedContent_durango", 0x100, nullptr},
    {"UserGeneratedContent_Orbis", 0x400, nullptr},
    {"UserGeneratedContent_PS3", 0x4, nullptr},
    {"UserGeneratedContent_x360", 0x2, nullptr},
    {"SmartGlassAdapter_fake", 0x6F5, "SmartGlassAdapter_fake"},
    {"SmartGlassAdapter_x360", 0x2, nullptr},
    {"SmartGlassAdapter_Durango", 0x100, nullptr},
    {"GFXAdapter_WII", 0x20, "GFXAdapter_WII"},
    {"SystemAdapter_WII", 0x20, "SystemAdapter_WII"},
    {"Adapter_Savegame", 0x7F7, "Adapter_Savegame_WII"},
    {"SoundAdapter_XAudio", 0x303, nullptr},
    {"SoundAdapter_PS3", 0x4, nullptr},
    {"SoundAdapter_Orbis", 0x400, nullptr},
    {"SoundAdapter_CTR", 0x10, nullptr},
    {"SoundAdapter_Cafe", 0x40, nullptr},
    {"SoundAdapter_VITA", 0x80, nullptr},
    {"SoundAdapter_WII", 0x20, "SoundAdapter_WII"},
    {"MicAdapter", 0x291, nullptr},
    {"MicAdapter_WII", 0x20, "MicAdapter_WII"},
    {"MicAdapter_x360", 0x2, nullptr},
    {"MicAdapter_Cafe", 0x40, nullptr},
    {"MicAdapter_PS3", 0x4, nullptr},
    {"MicAdapter_Durango", 0x100, nullptr},
    {"MicAdapter_Orbis", 0x400, nullptr},
    {"CamAdapter_Win32", 0x1, nullptr},
    {"CamAdapter_Cafe", 0x40, nullptr},
};
constexpr u32 kStartupCount = sizeof(kStartup) / sizeof(kStartup[0]);

TEST_F(InitFactoryTest, StartupCreatesExactlyTheConsoleModules)
{
    installRecorders(std::make_integer_sequence<u32, kCreatorCount>());

    // Stops the test if the tables differ in length, since the loop pairs them by index.
    ASSERT_EQ(InitFactory::getStartupModuleCount(), kStartupCount);
    for (u32 i = 0; i < kStartupCount; ++i)
    {
        const InitFactory::StartupModule* module = InitFactory::getStartupModule(i);
        ASSERT_NE(module, nullptr);
        EXPECT_STREQ(module->name, kStartup[i].name) << i;
        EXPECT_EQ(module->mask, kStartup[i].mask) << kStartup[i].name;

        s_created.clear();
        // The recorded name can differ from the registered one: Adapter_Savegame has no creator of
        // its own and is found as Adapter_Savegame_WII. MicAdapter would reach MicAdapter_WII the
        // same way, but its mask 0x291 lacks the console's bit.
        factory().Register(String8(kStartup[i].name), kStartup[i].mask);
        if (kStartup[i].creates)
        {
            ASSERT_EQ(s_created.size(), 1u) << kStartup[i].name;
            EXPECT_EQ(s_created[0], kStartup[i].creates);
        }
        else
        {
            // The message after << is evaluated only when the check fails, so s_created[0] is read
            // only when the list holds something.
            EXPECT_TRUE(s_created.empty()) << kStartup[i].name << " created " << s_created[0];
        }
    }

    // The phases together run the rows in table order, each exactly once.
    s_created.clear();
    factory().registerStartupModules(InitFactory::StartupPhase_Services);
    const size_t servicesCreated = s_created.size();
    factory().registerStartupModules(InitFactory::StartupPhase_SystemAndGraphics);
    // The two are the graphics and the system adapter.
    EXPECT_EQ(s_created.size(), servicesCreated + 2);
    factory().registerStartupModules(InitFactory::StartupPhase_Devices);
    std::vector<std::string> expected;
    for (const StartupRow& row : kStartup)
        if (row.creates)
            expected.push_back(row.creates);
    // Comparing whole lists checks order as well as content: a row that ran twice, in the wrong
    // phase or not at all would show.
    EXPECT_EQ(s_created, expected);
    // Ten rows create something before the graphics row, from FileManager_QAN to
    // SmartGlassAdapter_fake.
    EXPECT_EQ(servicesCreated, 10u);
    // The index just past the last row gives null, not a read beyond the table.
    EXPECT_EQ(InitFactory::getStartupModule(kStartupCount), nullptr);
}

TEST_F(InitFactoryTest, MasksNamesAndReplacement)
{
    // One creator under a full name and one that can be found from "Generic" only through the
    // suffix, so A and B tell the two lookups apart.
    factory().registerFunction(String8("Module_WII"), &recordA);
    factory().registerFunction(String8("GENERIC_WII"), &recordB);

    struct Case
    {
        const char* name;
        u32 mask;
        const char* creates;
    };
    // The mask is checked as well as the name: Module_WII has a creator, yet 0x747 and 0x1 create
    // nothing because both lack 0x20.
    const Case cases[] = {
        {"module_wii", 0x0, "A"},       // a zero mask applies everywhere
        {"MODULE_WII", 0x7F7, "A"},     // any case finds the creator
        {"Module_WII", 0x2F5, "A"},
        {"Module_WII", 0x747, nullptr}, // the console's bit is missing
        {"Module_WII", 0x1, nullptr},
        {"Generic", 0x7F7, "B"},        // resolved with the platform suffix
        {"generic", 0x20, "B"},
        {"Absent", 0x7F7, nullptr},     // no creator under either name
    };
    for (const Case& c : cases)
    {
        s_created.clear();
        factory().Register(String8(c.name), c.mask);
        if (c.creates)
        {
            ASSERT_EQ(s_created.size(), 1u) << c.name << " " << c.mask;
            EXPECT_EQ(s_created[0], c.creates) << c.name;
        }
        else
        {
            EXPECT_TRUE(s_created.empty()) << c.name << " " << c.mask;
        }
    }

    // A later registration replaces the creator; a null one is refused.
    InitFactory::registerFunctionExternal(String8("MODULE_wii"), &recordB);
    // The new creator was registered with different capitals and is looked up with others again,
    // so all spellings share one entry.
    EXPECT_EQ(factory().getInitFunction(String8("module_WII")), &recordB);
    {
        // Lives only in this block, so its count covers the refused registration alone.
        LogSilencer silencer;
        factory().registerFunction(String8("module_wii"), nullptr);
        EXPECT_EQ(silencer.count(), 1u);
    }
    // The refusal leaves the earlier creator in place; it does not clear the entry.
    EXPECT_EQ(factory().getInitFunction(String8("Module_WII")), &recordB);
    // An unknown name gives null, so a caller has to test the result before calling it.
    EXPECT_EQ(factory().getInitFunction(String8("nothing")), nullptr);
}

TEST_F(InitFactoryTest, PlatformSuffixes)
{
    // Each single platform bit adds its own suffix, and Win64 uses x64. 0x8 and the combined
    // eRegisterAll name no single platform, so they leave the output as it was.
    const struct
    {
        u32 platform;
        const char* expected;
    } cases[] = {
        {eRegisterWin32, "mod_win32"}, {eRegisterX360, "mod_x360"},       {eRegisterPS3, "mod_ps3"},
        {eRegisterCTR, "mod_ctr"},     {eRegisterWII, "mod_wii"},         {eRegisterCafe, "mod_cafe"},
        {eRegisterVITA, "mod_vita"},   {eRegisterDurango, "mod_durango"}, {eRegisterWin64, "mod_x64"},
        {eRegisterOrbis, "mod_orbis"}, {0x8, "kept"},                     {eRegisterAll, "kept"},
    };
    for (const auto& c : cases)
    {
        // Set directly, so one build can go through every platform's suffix. The registry is
        // destroyed after the test, and the changed value goes with it.
        factory().m_currentPlatformUsage = static_cast<eRegisterUsage>(c.platform);
        // Filled beforehand so that an untouched output can be told from a written one. Results
        // come out in lower case: "Mod" on the console gives "mod_wii", and "KEPT" reads back as
        // "kept".
        String8 out("KEPT");
        factory().convertModuleToPlatform(String8("Mod"), out);
        EXPECT_STREQ(out.cStr(), c.expected) << c.platform;
    }
    // One entry for each of the ten single platforms above. The size is checked before the
    // lookups, because indexing a map can add a key.
    EXPECT_EQ(factory().m_UsageMap.size(), 10u);
    EXPECT_EQ(factory().m_UsageMap[String8("WII")], static_cast<u32>(eRegisterWII));
    EXPECT_EQ(factory().m_UsageMap[String8("x64")], static_cast<u32>(eRegisterWin64));
}

TEST_F(InitFactoryTest, CreatorsFillTheLocatorOnceAndOutliveTheRegistry)
{
    Singletons& locator = *Singletons::get();
    // The locator is shared by the whole process. The test needs empty slots, since a creator
    // keeps an object it finds there and the checks below would then prove nothing.
    ASSERT_EQ(locator.m_ThreadManager, nullptr);
    ASSERT_EQ(locator.m_FileManager, nullptr);

    // No recorders are installed here, so the real creator runs, found through the platform
    // suffix.
    factory().Register(String8("FileManager_QAN"), 0x7F7);
    FileManager* fileManager = locator.m_FileManager;
    EXPECT_NE(fileManager, nullptr);

    // A zero mask applies on every platform.
    factory().Register(String8("QAN_ThreadManager"), 0);
    QAN_ThreadManager* threadManager = locator.m_ThreadManager;
    ASSERT_NE(threadManager, nullptr);
    // The manager is also reachable through its own static accessor, which must agree with the
    // locator's slot.
    EXPECT_EQ(ThreadManager::getptr(), threadManager);
    // A second run keeps the object in its slot rather than leaking it.
    factory().Register(String8("QAN_ThreadManager"), 0);
    // The full name reaches the same creator that FileManager_QAN found by suffix, so this is a
    // second run for that slot too.
    factory().Register(String8("FileManager_QAN_WII"), 0x20);
    EXPECT_EQ(locator.m_ThreadManager, threadManager);
    EXPECT_EQ(locator.m_FileManager, fileManager);

    // The registry makes the console's graphics adapter itself; the system
    // adapter is the framework's to make, so the registry leaves its slot.
    ASSERT_EQ(locator.m_GFXAdapter, nullptr);
    factory().registerStartupModules(InitFactory::StartupPhase_SystemAndGraphics);
    GFXAdapter* graphics = locator.m_GFXAdapter;
    EXPECT_NE(dynamic_cast<GFXAdapter_WII*>(graphics), nullptr);
    EXPECT_EQ(locator.m_SystemAdapter, nullptr);
    factory().registerStartupModules(InitFactory::StartupPhase_SystemAndGraphics);
    // Running the phase again must keep the first adapter, as it does for the two managers.
    EXPECT_EQ(locator.m_GFXAdapter, graphics);

    InitFactory::destroy();
    EXPECT_EQ(InitFactory::getInstance(), nullptr);
    // The registry does not own what its creators made: the manager is still in its slot after the
    // registry is gone.
    EXPECT_EQ(locator.m_ThreadManager, threadManager);
    // Gives TearDown a registry to destroy.
    InitFactory::create();

    // Nothing else frees these objects here, so the test deletes them and empties each slot. A
    // pointer left behind would be kept by a later creator as if the object still lived.
    deleteCategory(locator.m_FileManager);
    locator.m_FileManager = nullptr;
    deleteCategory(locator.m_GFXAdapter);
    locator.m_GFXAdapter = nullptr;
    deleteCategory(locator.m_ThreadManager);
    locator.m_ThreadManager = nullptr;
}

} // namespace
