#include "engine/resources/PreloadManager.h"

#include "adapters/FileManager_QAN/FileManager_QAN_Cache.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/File.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/misc/Platform.h"
#include "engine/actors/Actor_Template.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "engine/file/BundleManager.h"
#include "engine/file/PackedBundles.h"
#include "engine/resources/MetaPreres.h"
#include "engine/resources/PreLoadManagerThread.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceTestSupport.h"
#include "engine/resources/TemplateDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;
using namespace QANTest;

namespace
{

std::string cookDir() { return FileServer::buildCookPath(Platform::current()).toString8().cStr(); }

std::vector<u8> bytesOf(const ArchiveMemory& archive)
{
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// A preload list as the data tools write it: a count, then each path in
// its archive form.
std::vector<u8> preloadList(const std::vector<const char*>& paths, u32 count)
{
    ArchiveMemory archive(false);
    archive.serialize(count);
    for (const char* text : paths)
    {
        Path path(text);
        path.serialize(archive);
    }
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

template <typename T>
std::vector<u8> cookedDefault()
{
    T t;
    vector<u8> bytes;
    EXPECT_TRUE(TemplateDatabase::writeTemplate(t, false, bytes));
    return std::vector<u8>(bytes.begin(), bytes.end());
}

// A data root on the host read through the file manager, with bundles the
// packing tool makes from cooked files.
class PreloadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.setDataRoot(String8((m_data.path() + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
        m_templates.enableModeBinary();
    }

    // Packs cooked files (data path -> bytes) into <name>_wii.ipk.
    void packCooked(const std::string& name, const std::vector<std::pair<std::string, std::vector<u8>>>& files)
    {
        TempDirectory work;
        for (const auto& file : files)
            work.write("in/" + cookDir() + file.first + ".ckd", file.second);
        std::string prefix = cookDir();
        prefix.pop_back();
        ASSERT_EQ(runBundlePack({"pack", work.path() + "/in/" + prefix, m_data.path() + "/" + name + "_wii.ipk",
                                 "--prefix=" + prefix}),
                  0);
    }

    TempDirectory m_data;
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    TemplateDatabase m_templates;
};

class PreloadManagerTest : public PreloadFixture
{
protected:
    void SetUp() override
    {
        PreloadFixture::SetUp();
        m_dancer = {0xDA, 0x4C, 0xE4, 0x00, 0x01};
        // The map's templates and archived actor lie only in its boot bundle.
        packCooked("club.isc_boot", {{"actors/coach.tpl", cookedDefault<Actor_Template>()},
                                     {"world/floor.msh", cookedDefault<GFXMaterialShader_Template>()},
                                     {"actors/dancer.act", m_dancer}});
        m_data.write("club.isc.preload",
                     preloadList({"actors/coach.tpl", "actors/dancer.act", "actors/missing.act", "world/floor.msh",
                                  "world/edge.fcg", "world/notes.xyz"},
                                 6));
        // Claims far more entries than its bytes hold.
        m_data.write("bad.isc.preload", preloadList({"actors/coach.tpl"}, 1000));
    }

    void TearDown() override { PreloadManager::destroy(); }

    // Waits until the thread has finished the lock.
    static bool waitLoaded(PreloadManager& manager, const PreloadManager::LockLogicData* lock)
    {
        for (int i = 0; i < 1000 && manager.isLogicDataLoading(lock); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !manager.isLogicDataLoading(lock);
    }

    std::vector<u8> m_dancer;
};

TEST_F(PreloadManagerTest, LoadsTheTemplatesAndActorsOfAMapsPreloadList)
{
    PreloadManager::create();
    PreloadManager* manager = PreloadManager::getInstance();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->isThreadRunning());

    PreloadManager::LockLogicData* club = manager->lockLogicData(Path("world/maps/club.isc"));
    EXPECT_TRUE(manager->isLogicDataLoading(club) || manager->getThread()->getPassCount() > 0);
    ASSERT_TRUE(waitLoaded(*manager, club));
    EXPECT_FALSE(m_files.isBundleRegistered(Path("club.isc_boot")));
    ASSERT_EQ(club->m_data.size(), 6u);
    EXPECT_FALSE(club->m_loading);
    const char* expectedPaths[] = {"actors/coach.tpl", "actors/dancer.act", "actors/missing.act",
                                   "world/floor.msh",  "world/edge.fcg",    "world/notes.xyz"};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(club->m_data[i].m_path, Path(expectedPaths[i])) << i;
    // Templates come from the boot bundle, shared through the database.
    EXPECT_NE(club->m_data[0].m_template, nullptr);
    EXPECT_EQ(club->m_data[0].m_template, m_templates.findTemplate(Path("actors/coach.tpl")));
    EXPECT_NE(club->m_data[3].m_template, nullptr);
    for (u32 i : {1u, 2u, 4u, 5u})
        EXPECT_EQ(club->m_data[i].m_template, nullptr) << i;
    // Spawning finds the archived actor, and nothing for a missing one.
    const ArchiveMemory* dancer = manager->getActorInstanceArchive(Path("actors/dancer.act"));
    ASSERT_NE(dancer, nullptr);
    EXPECT_EQ(bytesOf(*dancer), m_dancer);
    EXPECT_TRUE(dancer->isReading());
    EXPECT_EQ(dancer->getSeekPos(), 0u);
    EXPECT_EQ(manager->getActorInstanceArchive(Path("actors/missing.act")), nullptr);
    EXPECT_EQ(manager->getActorInstanceArchive(Path("actors/other.act")), nullptr);

    // A map without a list and a damaged list both finish, empty.
    PreloadManager::LockLogicData* none = manager->lockLogicData(Path("world/maps/none.isc"));
    PreloadManager::LockLogicData* bad;
    {
        LogSilencer silencer;
        bad = manager->lockLogicData(Path("world/maps/bad.isc"));
        ASSERT_TRUE(waitLoaded(*manager, none));
        ASSERT_TRUE(waitLoaded(*manager, bad));
    }
    EXPECT_TRUE(none->m_data.empty());
    EXPECT_TRUE(bad->m_data.empty());
    EXPECT_EQ(manager->getLockedLogicDataCount(), 3u);

    // Released: exactly the two templates it obtained are given back.
    EXPECT_EQ(m_templates.getUnusedCount(), 0u);
    manager->releaseLogicData(club);
    manager->releaseLogicData(none);
    manager->releaseLogicData(bad);
    EXPECT_EQ(manager->getLockedLogicDataCount(), 0u);
    EXPECT_EQ(m_templates.getUnusedCount(), 2u);
    EXPECT_EQ(manager->getActorInstanceArchive(Path("actors/dancer.act")), nullptr);
}

TEST_F(PreloadManagerTest, StoppingAnIdleThreadRunsOneEmptyPass)
{
    PreloadManager::create();
    PreloadManager* manager = PreloadManager::getInstance();
    ASSERT_TRUE(manager->isThreadRunning());
    EXPECT_EQ(manager->getThread()->getPassCount(), 0u);
    PreloadManager::stopThread();
    EXPECT_FALSE(manager->isThreadRunning());
    EXPECT_EQ(manager->getThread()->getPassCount(), 1u);
    // Without a thread a lock finishes at once, as one without a list.
    PreloadManager::LockLogicData* lock = manager->lockLogicData(Path("world/maps/club.isc"));
    EXPECT_FALSE(manager->isLogicDataLoading(lock));
    EXPECT_TRUE(lock->m_data.empty());
    manager->releaseLogicData(lock);
}

TEST_F(PreloadManagerTest, PersistentLocksGoFirstAndContainersAreUnregistered)
{
    LoggedResourceTypes types;
    ResourceManager resources;
    const ResourceID kept = resources.newResourceFromFile(ResourceType_Sound, Path("res/kept.snd"));
    const ResourceID persistent = resources.newResourceFromFile(ResourceType_Sound, Path("res/persistent.snd"));
    const ResourceID contained = resources.newResourceFromFile(ResourceType_Sound, Path("res/contained.snd"));
    auto clients = [](ResourceID id) {
        return std::make_pair(id.getResource()->getLogicClients(), id.getResource()->getPhysicClients());
    };
    using Clients = std::pair<u32, u32>;

    PreloadManager::create();
    PreloadManager* manager = PreloadManager::getInstance();
    vector<ResourceID> ids;
    ids.push_back(kept);
    ids.push_back(ResourceID::Invalid);
    manager->lockPickableResources(Path("world/kept.act"), BaseObject::eActor, ids, false);
    ids.clear();
    ids.push_back(persistent);
    manager->lockPickableResources(Path("world/persistent.act"), BaseObject::eActor, ids, true);
    EXPECT_EQ(clients(kept), Clients(2, 1));
    EXPECT_EQ(clients(persistent), Clients(2, 1));

    ResourceContainer* container = manager->lockResourceContainer(Path("world/sounds.list"));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(resources.getResourceContainer(container->getId()), container);
    container->addResourceFromResId(contained);
    container->loadResources();
    EXPECT_EQ(clients(contained), Clients(2, 1));
    const u32 containerId = container->getId();

    manager->cleanPersistentResources();
    EXPECT_EQ(clients(persistent), Clients(1, 0));
    EXPECT_EQ(clients(kept), Clients(2, 1));
    EXPECT_EQ(manager->getLockedPickableCount(), 1u);

    // Teardown: containers released and unregistered; a non-persistent lock
    // belongs to its owner and is dropped without unlocking.
    PreloadManager::destroy();
    EXPECT_EQ(clients(contained), Clients(1, 0));
    EXPECT_EQ(resources.getResourceContainer(containerId), nullptr);
    EXPECT_EQ(clients(kept), Clients(2, 1));
}

// ------------------------------------------------------------ next maps

class NextMapPreloadTest : public PreloadFixture
{
protected:
    void SetUp() override
    {
        PreloadFixture::SetUp();
        for (const char* name : {"a", "b", "c", "d", "e"})
        {
            std::vector<u8> bytes(300 + 100 * (name[0] - 'a'), u8(name[0]));
            m_bytes[name] = bytes;
        }
        // The tool lays the files out in name order: a, b, c, d, e.
        std::vector<std::pair<std::string, std::vector<u8>>> files;
        for (const auto& file : m_bytes)
            files.emplace_back("res/" + file.first + ".snd", file.second);
        packCooked("preres", files);
        ASSERT_TRUE(m_files.registerBundle(Path("preres"), FileManager::Volatile, FileManager::Normal, nullptr));

        // Table order differs from disc order. m1 and m2 share d and a; m1
        // alone uses b (and a file no bundle holds), m2 alone c, m3 e.
        MetaPreres table;
        for (const char* path : {"res/d.snd", "res/c.snd", "res/a.snd", "res/b.snd", "res/e.snd", "res/missing.snd"})
        {
            MetaPreres::ResourceInfo resource;
            resource.path = Path(path);
            resource.restype = ResourceType_Sound;
            table.resourceList.push_back(resource);
        }
        auto addMap = [&](const char* name, std::vector<u32> indices) {
            MetaPreres::MapInfo map;
            map.mapName = String8(name);
            map.mapNameID = StringID(name);
            for (u32 i : indices)
                map.resourceIndices.push_back(i);
            table.mapList.push_back(map);
        };
        addMap("m1", {0, 2, 3, 5});
        addMap("m2", {0, 1, 2});
        addMap("m3", {4});
        ArchiveMemory archive(false);
        table.serialize(archive);
        // Data paths are kept in lower case; the disc stand-in finds them so.
        m_data.write("maplist.metapreres", std::vector<u8>(archive.getData(), archive.getData() + archive.getSize()));
    }

    // One pass over the candidates.
    std::vector<std::string> pass(std::vector<const char*> maps)
    {
        vector<StringID> ids;
        for (const char* map : maps)
            ids.push_back(StringID(map));
        m_thread.setPotentialNextMaps(ids);
        m_thread.run_resPreload();
        std::vector<std::string> reads;
        for (const Path& path : m_thread.getLastPassReads())
            reads.push_back(path.getBasename());
        return reads;
    }
    FileManager_QAN::Cache& cache() { return m_files.getCache(FileManager_QAN::CacheID_Preload); }
    u64 size(const char* name) { return m_bytes[name].size(); }
    using Reads = std::vector<std::string>;

    std::map<std::string, std::vector<u8>> m_bytes;
    PreloadManager m_owner;
    PreLoadManagerThread m_thread{m_owner};
};

TEST_F(NextMapPreloadTest, ReadsTheMostSharedFilesFirstInDiscOrderWithinTheLimit)
{
    // Room for three of the four files m1 and m2 use.
    cache().init(size("a") + size("d") + size("b"));
    EXPECT_EQ(pass({"m1", "m2"}), (Reads{"a.snd.ckd", "d.snd.ckd", "b.snd.ckd"}));
    EXPECT_TRUE(m_thread.hasMetaPreres());
    EXPECT_EQ(cache().getFileCount(), 3u);
    EXPECT_EQ(cache().getUsedSize(), size("a") + size("d") + size("b"));

    // With room, only the file still missing is read.
    cache().init(FileManager_QAN::PreloadCacheLimit);
    EXPECT_EQ(pass({"m1", "m2"}), (Reads{"c.snd.ckd"}));
    EXPECT_EQ(cache().getFileCount(), 4u);

    // The loader's open finds a read-ahead file in memory and takes it.
    File* a = m_bundles.fileOpen(m_server.getCookedName(Path("res/a.snd"), 1), eFile_standard);
    ASSERT_NE(a, nullptr);
    std::vector<u8> bytes;
    EXPECT_TRUE(readAll(*a, bytes));
    EXPECT_EQ(bytes, m_bytes["a"]);
    m_files.closeFile(a);
    EXPECT_EQ(cache().getFileCount(), 3u);

    // New candidates: what they do not want is closed, their file read.
    EXPECT_EQ(pass({"m3"}), (Reads{"e.snd.ckd"}));
    EXPECT_EQ(cache().getFileCount(), 1u);
    EXPECT_EQ(cache().getUsedSize(), size("e"));
    EXPECT_EQ(m_thread.getPreloadedIds().size(), 1u);

    // Candidates the table does not know: nothing read, everything closed.
    EXPECT_EQ(pass({"elsewhere"}), Reads{});
    EXPECT_EQ(cache().getFileCount(), 0u);
    EXPECT_TRUE(m_thread.getPreloadedIds().empty());

    // No candidates: the table goes, and comes back with the next ones.
    EXPECT_EQ(pass({}), Reads{});
    EXPECT_FALSE(m_thread.hasMetaPreres());
    EXPECT_EQ(pass({"m2"}), (Reads{"a.snd.ckd", "c.snd.ckd", "d.snd.ckd"}));
}

TEST_F(NextMapPreloadTest, SkipsResourcesLoadedForUseAndWaitsForItsTable)
{
    LoggedResourceTypes types;
    ResourceManager resources;
    const ResourceID a = resources.newResourceFromFile(ResourceType_Sound, Path("res/a.snd"));
    const ResourceID c = resources.newResourceFromFile(ResourceType_Sound, Path("res/c.snd"));
    resources.loadResource(a);
    // c is only requested: its data is not loaded, so it is read ahead.
    EXPECT_EQ(pass({"m1", "m2"}), (Reads{"d.snd.ckd", "b.snd.ckd", "c.snd.ckd"}));
    resources.unloadResource(a);
    resources.releaseResource(a);
    resources.releaseResource(c);

    // Without its table a pass reads nothing, and tries again next time.
    std::filesystem::remove(m_data.path() + "/maplist.metapreres");
    EXPECT_EQ(pass({}), Reads{});
    EXPECT_EQ(pass({"m1"}), Reads{});
    EXPECT_FALSE(m_thread.hasMetaPreres());
}

} // namespace
