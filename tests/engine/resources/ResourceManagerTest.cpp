// The resource manager on a bundle packed by the bundle tool: loads on the
// loader thread in disc order, hand-over at synchronize, the unload grace in
// frame time, compressed files through the decompression worker.

#include "engine/resources/ResourceTestSupport.h"

#include "adapters/FileManager_QAN/FileManager_QAN_Cache.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"
#include "engine/file/BundleManager.h"
#include "core/system/ThreadSettings.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/WorkerThread.h"
#include "engine/resources/unCompressManager.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace QAN;
using QANTest::LoadLog;
using QANTest::LoggedResource;
using QANTest::ResourceBundles;

namespace
{

using ResourceManagerTest = QANTest::ResourceLoaderFixture;
constexpr f32 Frame = QANTest::ResourceLoaderFixture::Frame;

class ResourceManagerWithoutBundleTest : public QANTest::ResourceLoaderFixture
{
protected:
    bool withBundle() const override { return false; }
};

} // namespace

TEST_F(ResourceManagerTest, LoadsInDiscOrderOnTheLoaderAndHandsOverAtSynchronize)
{
    // Asked in an order that is neither by name nor by place; a.snd lies
    // last on the disc.
    const char* asked[] = {"e.snd", "a.snd", "c.snd", "f.snd", "b.snd", "d.snd"};
    std::vector<ResourceID> ids;
    for (const char* name : asked)
    {
        ids.push_back(request(name));
        m_manager.loadResource(ids.back());
    }
    // Handed to the loader at this synchronize, loaded before the next.
    frame();
    EXPECT_EQ(LoadLog::loads(), (std::vector<std::string>{"b.snd", "c.snd", "d.snd", "e.snd", "f.snd", "a.snd"}));
    for (const auto& entry : LoadLog::entries())
        EXPECT_NE(entry.thread, os::getCurrentThreadId()) << "loads run on the loader thread";
    for (const ResourceID& id : ids)
    {
        EXPECT_FALSE(id.getResource()->isPhysicallyLoaded()) << "owners see nothing before the next synchronize";
        EXPECT_EQ(id.getResource()->getState(), Resource::State_Loading);
    }

    EXPECT_EQ(frame(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_TRUE(ids[i].getResource()->isPhysicallyLoaded()) << asked[i];
        EXPECT_EQ(ids[i].getResource()->getState(), Resource::State_Idle);
        EXPECT_EQ(logged(ids[i]).m_bytes, ResourceBundles::get().bytes(asked[i])) << asked[i];
    }
    EXPECT_EQ(m_manager.getPendingListCount(), 0u) << "wanted and loaded: nothing left to do";
    EXPECT_EQ(m_inflater.getInflatedCount(), 0u) << "plain files never reach the worker";
}

TEST_F(ResourceManagerTest, DownloadsLoadAfterTheFileManagerIsFreeAgain)
{
    // A picture waiting on the network must not hold world loading and
    // preloading: its load runs once the batch gave the exclusive access
    // back (and takes it itself from another thread to show it).
    const ResourceID remote = request("b.snd");
    logged(remote).m_outsideExclusiveAccess = true;
    const ResourceID disc = request("c.snd");
    m_manager.loadResource(remote);
    m_manager.loadResource(disc);
    frame();
    EXPECT_EQ(LoadLog::loads(), (std::vector<std::string>{"c.snd", "b.snd"}));
    EXPECT_EQ(frame(), 2u);
    EXPECT_EQ(logged(remote).m_bytes, ResourceBundles::get().bytes("b.snd"));
}

TEST_F(ResourceManagerTest, UnloadsAfterOneSecondOfFrameTimeUnwanted)
{
    struct Case
    {
        const char* what;
        u32 framesUnwantedFirst; // then wanted again for a frame; 0: no break
        u32 framesUntilUnload;   // after the (last) release
    };
    // Frames of 0.1 s: ten of them make the second.
    const Case cases[] = {
        {"released once", 0, 10},
        {"0.4 s unwanted, wanted again, then 0.6 s more", 4, 6},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        LoadLog::clear();
        const ResourceID id = request("b.snd");
        m_manager.loadResource(id);
        frame();
        frame();
        ASSERT_TRUE(id.getResource()->isPhysicallyLoaded());

        m_manager.unloadResource(id);
        if (test.framesUnwantedFirst)
        {
            for (u32 i = 0; i < test.framesUnwantedFirst; ++i)
                frame();
            m_manager.loadResource(id);
            frame();
            m_manager.unloadResource(id);
        }
        for (u32 i = 1; i < test.framesUntilUnload; ++i)
        {
            frame();
            ASSERT_TRUE(id.getResource()->isPhysicallyLoaded()) << "frame " << i;
        }
        frame();
        EXPECT_FALSE(id.getResource()->isPhysicallyLoaded());
        EXPECT_EQ(id.getResource()->getState(), Resource::State_Unloading);
        frame();
        EXPECT_EQ(id.getResource()->getState(), Resource::State_Idle);
        EXPECT_TRUE(logged(id).m_bytes.empty()) << "the loader flushed the data";
        const auto log = LoadLog::entries();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_FALSE(log[1].load);

        // The last logic client gone, the next synchronize deletes it.
        m_manager.releaseResource(id);
        frame();
        EXPECT_FALSE(m_manager.findResource(URI(Path("res/b.snd")), ResourceType_Sound).isValid());
    }
}

TEST_F(ResourceManagerTest, ShortLivedAndDroppedRequestsNeverLoad)
{
    // Requested, wanted, dropped and released within one frame.
    const ResourceID quick = request("c.snd");
    m_manager.loadResource(quick);
    m_manager.unloadResource(quick);
    m_manager.releaseResource(quick);
    frame();
    EXPECT_FALSE(m_manager.findResource(URI(Path("res/c.snd")), ResourceType_Sound).isValid());

    // Dropped while it waits for a paused loader: set idle without a load.
    const ResourceID waiting = request("d.snd");
    m_manager.loadResource(waiting);
    m_manager.pauseResourceLoading(1);
    m_manager.synchronize(Frame);
    EXPECT_EQ(m_manager.getPendingWorkCount(), 1u);
    EXPECT_FALSE(m_manager.waitUntilIdle(50)) << "a paused loader does not take the batch";
    m_manager.unloadResource(waiting);
    m_manager.pauseResourceLoading(0);
    ASSERT_TRUE(m_manager.waitUntilIdle(ResourceManagerTest::IdleWaitMs));
    frame();
    EXPECT_EQ(waiting.getResource()->getState(), Resource::State_Idle);
    EXPECT_FALSE(waiting.getResource()->isPhysicallyLoaded());
    EXPECT_FALSE(m_manager.isInPendingList(waiting.getResource()));
    EXPECT_TRUE(LoadLog::entries().empty());
    m_manager.releaseResource(waiting);
    frame();
    EXPECT_EQ(m_manager.getResourceCount(ResourceType_Sound), 0u);
}

TEST_F(ResourceManagerTest, CompressedFileLoadsThroughTheWorker)
{
    const ResourceID id = request("big.snd");
    m_manager.loadResource(id);
    frame();
    frame();
    ASSERT_TRUE(id.getResource()->isPhysicallyLoaded());
    EXPECT_EQ(logged(id).m_bytes, ResourceBundles::get().bytes("big.snd"));
    EXPECT_EQ(m_inflater.getInflatedCount(), 1u);
    EXPECT_EQ(uncompressCache().getFileCount(), 0u) << "the load took the inflated copy";

    // The same file as another type: a second resource of its own.
    const ResourceID texture = request("big.snd", ResourceType_Texture);
    EXPECT_NE(texture, id);
    m_manager.loadResource(texture);
    frame();
    frame();
    EXPECT_EQ(logged(texture).m_bytes, ResourceBundles::get().bytes("big.snd"));
}

TEST_F(ResourceManagerTest, DamagedCompressedFilesEndInTheErrorState)
{
    LogSilencer silencer;
    const char* damaged[] = {"damaged.snd", "huge.snd", "short.snd"};
    std::vector<ResourceID> ids;
    for (const char* name : damaged)
    {
        ids.push_back(request(name));
        m_manager.loadResource(ids.back());
    }
    frame();
    frame();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Resource& resource = *ids[i].getResource();
        EXPECT_TRUE(resource.hasError()) << damaged[i];
        EXPECT_FALSE(resource.isPhysicallyLoaded()) << damaged[i];
        EXPECT_TRUE(m_manager.isInPendingList(&resource)) << "kept until its error is cleared";
    }
    EXPECT_TRUE(LoadLog::entries().empty()) << "nothing that failed to inflate reaches the resource";
    EXPECT_EQ(uncompressCache().getFileCount(), 0u) << "bad bytes are never cached";
    EXPECT_GE(silencer.count(), 3u);

    // An error stays until cleared; then the load is tried again.
    frame();
    EXPECT_TRUE(ids[0].getResource()->hasError());
    const u32 refusalsBefore = silencer.count();
    ids[0].getResource()->clearError();
    m_manager.synchronize(Frame);
    // Sent to the loader again: still loading, or the loader thread has
    // already refused it again.
    const Resource::State retried = ids[0].getResource()->getState();
    EXPECT_TRUE(retried == Resource::State_Loading || retried == Resource::State_Error) << int(retried);
    ASSERT_TRUE(m_manager.waitUntilIdle(ResourceManagerTest::IdleWaitMs));
    frame();
    EXPECT_TRUE(ids[0].getResource()->hasError());
    EXPECT_GT(silencer.count(), refusalsBefore) << "the retry was refused again, with its own log";
}

TEST_F(ResourceManagerWithoutBundleTest, WithoutBundlesTheDispatchOrderIsKept)
{
    const char* asked[] = {"loose2.snd", "loose1.snd"};
    std::vector<ResourceID> ids;
    for (const char* name : asked)
    {
        ids.push_back(request(name));
        m_manager.loadResource(ids.back());
    }
    frame();
    frame();
    EXPECT_EQ(LoadLog::loads(), (std::vector<std::string>{"loose2.snd", "loose1.snd"}));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(logged(ids[i]).m_bytes, ResourceBundles::get().bytes(asked[i]));
    EXPECT_EQ(m_inflater.getInflatedCount(), 0u);
}

TEST_F(ResourceManagerTest, ResourcesAndPlaceholdersAreSharedByPathAndType)
{
    const ResourceID sound = request("a.snd");
    EXPECT_EQ(request("a.snd"), sound);
    EXPECT_EQ(sound.getResource()->getLogicClients(), 2u);
    const ResourceID texture = request("a.snd", ResourceType_Texture);
    EXPECT_NE(texture, sound);
    EXPECT_EQ(m_manager.findResourceSlow(URI(Path("res/a.snd"))), texture) << "types are searched in order";
    {
        LogSilencer silencer;
        EXPECT_FALSE(m_manager.newResourceFromFile(ResourceType_Video, Path("res/a.snd")).isValid())
            << "no class is installed for videos";
    }

    // Twice wanted, once dropped: still wanted and loaded.
    m_manager.loadResource(sound);
    m_manager.loadResource(sound);
    m_manager.unloadResource(sound);
    frame();
    frame();
    EXPECT_EQ(sound.getResource()->getPhysicClients(), 1u);
    EXPECT_TRUE(sound.getResource()->isPhysicallyLoaded());

    Resource* first = m_manager.newEmptyResource(ResourceType_Texture, URI(Path("ui/missing.tex")));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isPhysicallyLoaded());
    EXPECT_EQ(m_manager.newEmptyResource(ResourceType_Texture, URI(Path("ui/missing.tex"))), first);
    EXPECT_EQ(m_manager.findEmptyResource(URI(Path("ui/missing.tex")), ResourceType_Texture).getResource(), first);
    Resource* unnamed = m_manager.newEmptyResource(ResourceType_Texture, URI(Path()));
    Resource* unnamedToo = m_manager.newEmptyResource(ResourceType_Texture, URI(Path()));
    EXPECT_NE(unnamed, unnamedToo) << "an empty path is never shared";
    m_manager.releaseEmptyResource(unnamed);
    m_manager.releaseEmptyResource(unnamedToo);
    m_manager.releaseEmptyResource(first);
    EXPECT_TRUE(m_manager.findEmptyResource(URI(Path("ui/missing.tex")), ResourceType_Texture).isValid());
    m_manager.releaseEmptyResource(first);
    EXPECT_FALSE(m_manager.findEmptyResource(URI(Path("ui/missing.tex")), ResourceType_Texture).isValid());
    EXPECT_TRUE(LoadLog::loads() == std::vector<std::string>{"a.snd"}) << "placeholders never go to the loader";
}

TEST_F(ResourceManagerTest, NetworkAddressesNeverReachLocalData)
{
    URI remote;
    ASSERT_TRUE(URI::fromNetwork(String8("http://127.0.0.1:9/res/b.snd"), remote));
    EXPECT_FALSE(remote.isLocal());
    const ResourceID id = m_manager.newResourceFromURI(ResourceType_Sound, remote);
    ASSERT_TRUE(id.isValid());
    EXPECT_EQ(id.getResource()->getCookedPath(), remote.m_value) << "no cooked name for an address";
    m_manager.loadResource(id);
    frame();
    frame();
    EXPECT_TRUE(id.getResource()->hasError()) << "an address is never read as a data file";
    EXPECT_TRUE(logged(id).m_bytes.empty());

    // The same text named as local data does not get the remote resource.
    LogSilencer silencer;
    EXPECT_FALSE(m_manager.newResourceFromURI(ResourceType_Sound, URI(remote.m_value, 1)).isValid());
}

TEST_F(ResourceManagerTest, TheTableRefusesNewResourcesPastItsCap)
{
    // Downloaded data may name resources without end: the table stops at its
    // cap with an error, and names it holds are still served.
    std::vector<ResourceID> held;
    held.reserve(ResourceManager::MaxResourceCount);
    for (u32 i = 0; i < ResourceManager::MaxResourceCount; ++i)
    {
        const std::string name = "flood/" + std::to_string(i) + ".snd";
        held.push_back(m_manager.newResourceFromFile(ResourceType_Sound, Path(name.c_str())));
    }
    EXPECT_TRUE(held.back().isValid());
    {
        LogSilencer silencer;
        EXPECT_FALSE(m_manager.newResourceFromFile(ResourceType_Texture, Path("flood/one-more.tex")).isValid());
        EXPECT_EQ(silencer.count(), 1u);
    }
    const ResourceID again = m_manager.newResourceFromFile(ResourceType_Sound, Path("flood/7.snd"));
    EXPECT_EQ(again, held[7]);
    m_manager.releaseResource(again);
    for (const ResourceID& id : held)
        m_manager.releaseResource(id);
}

TEST_F(ResourceManagerTest, OwnersOnOtherThreadsWhileFramesRun)
{
    // Loading threads take and drop resources while the main thread runs
    // its frames and the loader works: every count ends balanced and every
    // resource goes once nobody holds it.
    const char* names[] = {"a.snd", "b.snd", "big.snd", "c.snd", "damaged.snd"};
    std::atomic<int> running{2};
    auto owner = [&](u32 seed) {
        for (u32 i = 0; i < 300; ++i)
        {
            const char* name = names[(i * 7 + seed) % 5];
            const ResourceID id =
                m_manager.newResourceFromFile(ResourceType_Sound, Path((std::string("res/") + name).c_str()));
            m_manager.loadResource(id);
            if ((i + seed) % 3 == 0)
                std::this_thread::yield();
            m_manager.unloadResource(id);
            m_manager.releaseResource(id);
        }
        --running;
    };
    LogSilencer silencer;
    std::thread first(owner, 1), second(owner, 2);
    while (running.load() > 0)
        m_manager.synchronize(Frame);
    first.join();
    second.join();
    // A batch the loader finished in the last frame is handed over in the
    // next one: run frames until both the resources and the work are gone.
    for (int i = 0; i < 40 && (m_manager.getResourceCount(ResourceType_Sound) > 0 || m_manager.getPendingWorkCount() > 0);
         ++i)
        frame(0.5f);
    // A damaged file in error is kept until its error is cleared.
    const ResourceID damaged = m_manager.findResource(URI(Path("res/damaged.snd")), ResourceType_Sound);
    if (damaged.isValid())
    {
        EXPECT_TRUE(damaged.getResource()->hasError());
        damaged.getResource()->clearError();
        frame();
    }
    EXPECT_EQ(m_manager.getResourceCount(ResourceType_Sound), 0u);
    EXPECT_EQ(m_manager.getPendingListCount(), 0u);
    EXPECT_EQ(m_manager.getPendingWorkCount(), 0u);
}

TEST(ResourceManagerThread, StopRightAfterLaunchEnds)
{
    QAN_ThreadManager threads;
    for (int i = 0; i < 20; ++i)
    {
        ResourceManager manager;
        manager.launchAsyncLoad();
        manager.stopAsyncLoad(i % 2);
        EXPECT_FALSE(manager.isAsyncLoadRunning());
    }
    EXPECT_TRUE(threads.getThreads().empty());
}

// A worker that ends on its own, while its owner still holds it, must not be
// freed by the frame's thread check: the owner's stop comes later.
TEST(ResourceManagerThread, FinishedWorkerIsLeftToItsOwner)
{
    QAN_ThreadManager threads;
    struct Quick
    {
        static u32 run(void*) { return 0; }
    };
    Thread* worker = WorkerThread::start(eThreadId_ResourceManager, &Quick::run, nullptr, nullptr);
    ASSERT_NE(worker, nullptr);
    for (int i = 0; i < 200 && worker->m_Active.load(); ++i)
        os::sleepMilliseconds(5);
    ASSERT_EQ(worker->m_Active.load(), 0u);
    threads.CheckActiveThreads();
    EXPECT_TRUE(threads.getThreads().empty());
    EXPECT_TRUE(WorkerThread::stop(worker)) << "still the owner's to stop and free";
}
