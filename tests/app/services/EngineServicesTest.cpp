// The minimal engine services the frame loop drives: what each keeps between
// frames and how it hands work across threads.

#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/resources/PrefetchFactory.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/TemplateManager/TemplatePickable.h"
#include "appFramework/ApplicationFramework.h"
#include "core/file/Path.h"
#include "engine/scene/BootLoader.h"
#include "engine/sound/SoundManager.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace QAN;

namespace
{
// Kept at file level because a plain function passed as the boot procedure has nowhere else to
// store its calls. Tests that use it clear it first.
std::vector<unsigned> s_calls;
unsigned s_stopAt = 0;

int recordingProcedure(unsigned step)
{
    s_calls.push_back(step);
    // Nonzero lets the loader go on to the next step; zero at s_stopAt ends the update and keeps
    // that step current.
    return step != s_stopAt;
}
} // namespace

TEST(BootLoader, RunsStepsUntilOneAnswersFalseThenRepeatsIt)
{
    s_calls.clear();
    s_stopAt = 2;
    BootLoader::init(&recordingProcedure);
    BootLoader::update();
    EXPECT_EQ(s_calls, (std::vector<unsigned>{0, 1, 2}));
    BootLoader::update();
    EXPECT_EQ(s_calls, (std::vector<unsigned>{0, 1, 2, 2}));
    // Step 2 is asked once more, now answers true, and the same update carries on through 3 to the
    // new stop at 4.
    s_stopAt = 4;
    BootLoader::update();
    EXPECT_EQ(s_calls, (std::vector<unsigned>{0, 1, 2, 2, 2, 3, 4}));
    EXPECT_EQ(BootLoader::getStep(), 4u);
    // The loader's state is static, so the procedure is removed here to keep it from running in a
    // later test.
    BootLoader::reset();
}

TEST(BootLoader, ProcedureThatNeverStopsIsCutPerUpdate)
{
    LogSilencer silencer;
    BootLoader::init([](unsigned) { return 1; });
    BootLoader::update();
    // No step ever answers false, so the cap is what ends the loop. Counting from step 0, the
    // current step then equals the number of steps run.
    EXPECT_EQ(BootLoader::getStep(), BootLoader::MAX_STEPS_PER_UPDATE);
    BootLoader::reset();
}

TEST(ResourceManager, LoadsRunOnTheLoaderAndReturnAtSynchronize)
{
    // A resource without a file: its load only notes the thread it ran on.
    struct ThreadNotingResource : Resource
    {
        explicit ThreadNotingResource(const URI& uri) : Resource(uri) {}
        ResourceType getType() const override { return ResourceType_Sound; }
        bool tryLoadFile() override
        {
            loadedOn = os::getCurrentThreadId();
            return true;
        }
        void flushPhysicalData() override {}
        // Written on the loader thread and read on the test's thread, hence atomic. Zero means the
        // load never ran.
        std::atomic<u32> loadedOn{0};
    };
    ResourceLoader::registerCreator(ResourceType_Sound, [](const URI& uri) -> Resource* {
        return new (MemoryId::mId_Resource) ThreadNotingResource(uri);
    });
    // Declared outside the block so that it outlives the resource manager and can be asked at the
    // end whether a thread was left behind.
    QAN_ThreadManager threads;
    {
        ResourceManager manager;
        manager.launchAsyncLoad();
        ASSERT_TRUE(manager.isAsyncLoadRunning());
        const ResourceID id = manager.newResourceFromFile(ResourceType_Sound, Path("sounds/none.wav"));
        ASSERT_TRUE(id.isValid());
        manager.loadResource(id);

        // The owner hears of the load only in a synchronize after it ran.
        EXPECT_EQ(manager.synchronize(0.0f), 0u);
        // Idle means the loader has finished, not that the owner has been told. The resource still
        // reads as not loaded until the next synchronize(), which returns 1 and flips the state;
        // the call after that returns 0, so a load is reported once.
        ASSERT_TRUE(manager.waitUntilIdle(5000));
        EXPECT_FALSE(id.getResource()->isPhysicallyLoaded());
        EXPECT_EQ(manager.synchronize(0.0f), 1u);
        EXPECT_TRUE(id.getResource()->isPhysicallyLoaded());
        const u32 loadedOn = static_cast<ThreadNotingResource*>(id.getResource())->loadedOn.load();
        EXPECT_NE(loadedOn, 0u);
        EXPECT_NE(loadedOn, os::getCurrentThreadId());
        EXPECT_EQ(manager.synchronize(0.0f), 0u);

        manager.stopAsyncLoad(0);
        EXPECT_FALSE(manager.isAsyncLoadRunning());
    }
    // The creator table outlasts this test, so the entry that builds the local resource type is
    // taken out again.
    ResourceLoader::registerCreator(ResourceType_Sound, nullptr);
    EXPECT_TRUE(threads.getThreads().empty());
}

TEST(TemplateDatabase, UnusedTemplatesWaitTheDelayUnlessForced)
{
    // Load in place without binary data: default templates, no files.
    TemplateDatabase database;
    database.enableModeLIP();
    const Path first("a/one.tpl");
    const Path second("a/two.tpl");
    ASSERT_NE(database.requestTemplate<TemplatePickable>(first), nullptr);
    ASSERT_NE(database.requestTemplate<TemplatePickable>(second), nullptr);
    database.releaseTemplate(first);
    database.releaseTemplate(second);
    // Each clean call counts as one frame. The first CLEAN_DELAY_FRAMES calls remove nothing, and
    // the next one removes both templates together.
    for (u32 frame = 1; frame <= TemplateDatabase::CLEAN_DELAY_FRAMES; ++frame)
        EXPECT_EQ(database.cleanUnusedTemplates(0), 0u) << frame;
    EXPECT_EQ(database.cleanUnusedTemplates(0), 2u);
    ASSERT_NE(database.requestTemplate<TemplatePickable>(first), nullptr);
    database.releaseTemplate(first);
    // A nonzero argument skips the delay: the template released just above goes on the first call.
    EXPECT_EQ(database.cleanUnusedTemplates(1), 1u);
    EXPECT_EQ(database.getUnusedCount(), 0u);
    EXPECT_EQ(database.getTemplateCount(), 0u);
}

TEST(BootLoader, StartUpProcedureRunsItsStepsInTheFirstFrameAndStopsAtTheEnd)
{
    s_calls.clear();
    // The lambda captures nothing, since s_calls is at file level, so it still converts to a plain
    // function pointer.
    BootLoader::init([](unsigned step) {
        s_calls.push_back(step);
        return ApplicationFramework::ToMapBootProcess(step);
    });
    BootLoader::update();
    // Steps 0 to 4 answer true within one update and step 5 answers false. Later updates repeat
    // only step 5, so two more bring the record to eight calls.
    EXPECT_EQ(s_calls, (std::vector<unsigned>{0, 1, 2, 3, 4, 5}));
    BootLoader::update();
    BootLoader::update();
    EXPECT_EQ(s_calls, (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 5, 5}));
    EXPECT_EQ(BootLoader::getStep(), 5u);
    BootLoader::reset();
    // Nothing runs without a procedure.
    BootLoader::update();
    EXPECT_EQ(s_calls.size(), 8u);
}

TEST(PrefetchFactory, FirstRegistrationOfAnExtensionWins)
{
    // The registry is static; clearing it before and after keeps registrations from elsewhere out
    // of this test and this one's out of others.
    PrefetchFactory::clear();
    auto yes = [](const Path&, PrefetchFactory::Params&) { return true; };
    auto no = [](const Path&, PrefetchFactory::Params&) { return false; };
    EXPECT_TRUE(PrefetchFactory::registerCallback(String8("tpl"), yes));
    // Extensions compare without regard to case, so "TPL" counts as a second registration of "tpl"
    // and is refused. A lookup of "Tpl" still finds the first callback.
    EXPECT_FALSE(PrefetchFactory::registerCallback(String8("TPL"), no));
    EXPECT_EQ(PrefetchFactory::getCallback(String8("Tpl")), PrefetchFactory::Callback(yes));
    EXPECT_EQ(PrefetchFactory::getCallback(String8("png")), nullptr);
    PrefetchFactory::clear();
}

// An adapter without a platform part: no audio engine is set up, so its
// init fails and the sound manager runs silent.
struct SilentSoundAdapter : SoundAdapter
{
    bool isSoundReady() const override { return true; }
    void destroy() override {}
    f32 getSoundDuration(const Sound*) override { return 0.0f; }
};

TEST(SoundManager, StaticUpdateNeedsBothManagerAndAdapter)
{
    SoundManager::staticUpdate(1.0f);  // neither exists: nothing
    SoundManager manager;
    manager.init(0);
    SoundManager::staticUpdate(1.0f);
    EXPECT_EQ(manager.getUpdatedTime(), 0.0) << "no adapter: no update";
    // From here the static update finds an adapter, even though its init returns false. Time
    // passed earlier is not made up: the total becomes 0.5, not 1.5.
    SilentSoundAdapter adapter;
    EXPECT_FALSE(adapter.init(0));
    SoundManager::staticUpdate(0.5f);
    EXPECT_EQ(manager.getUpdatedTime(), 0.5);

    // One value is far below and one above the allowed range; 6 dB cannot be kept, as the upper
    // limit is 0.
    for (f32 volume : {-250.0f, 6.0f})
    {
        manager.setMasterVolumeDecibel(volume);
        EXPECT_GE(manager.getMasterVolumeDecibel(), SoundManager::MIN_VOLUME_DB);
        EXPECT_LE(manager.getMasterVolumeDecibel(), 0.0f);
    }
}
