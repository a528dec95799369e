// Spawning N copies of an actor: from a spawn pool's archive (the pool read
// the instance file once) against reading the instance file for each copy.
// The ratio benchmark reports how many times slower the file is. The world
// manager runs without its loader thread, so each frame does the loads.

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "engine/singleton/Singletons.h"

#include "DataCook.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Compares two ways of making many copies of one actor: by its instance file, and through a spawn
// pool loaded beforehand. The world object cooks a template and an instance into a temporary data
// root, starts the engine services on it, and removes it all at the end. Both spawn functions take
// the same path: request n actors, run frames until they settle, stop the clock, then delete them.
// Pool runs need loadBenchPool first, so that the pool's own load stays out of the measurement.
const char* const kBenchLamp = "bench/lamp.tpl";
const char* const kBenchChair = "bench/chair.act";

// Creates the missing folders first, since an output stream does not make them.
void writeBenchFile(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A data root with the lamp template and a chair instance of it, and the
// engine services a spawn needs.
class SpawnBenchWorld
{
public:
    SpawnBenchWorld()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        m_root = std::filesystem::temp_directory_path() / ("qk_spawn_bench_" + std::to_string(::getpid()));
        // Files go under the current platform's cook path with .ckd added to their name, while the
        // spawns ask for the plain path.
        const std::string cooked = FileServer::buildCookPath(Platform::current()).toString8().cStr();
        std::vector<u8> lamp;
        std::string error;
        QANTools::cookTemplate("class Actor_Template\n", QANTools::TemplateForm::Binary, lamp, error);
        writeBenchFile(m_root / (cooked + kBenchLamp + ".ckd"), lamp);
        // This actor lives on the stack and serves only to be serialised: its template path and
        // name become the bytes of the instance file.
        Actor chair;
        chair.setTemplatePath(Path(kBenchLamp));
        chair.setUserFriendly(String8("chair"));
        ArchiveMemory archive;
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        chair.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        writeBenchFile(m_root / (cooked + kBenchChair + ".ckd"),
                       std::vector<u8>(archive.getData(), archive.getData() + archive.getSize()));

        // The files are on disk by now, before the server is pointed at the root and its cook
        // depot is rebuilt.
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {};
        table[0] = 65536;
        table[8] = 4096;
        m_ids = std::make_unique<IdServer>(table);
        // The slash is added by hand because the path's string does not end in one.
        m_server.setDataRoot(String8((m_root.string() + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
        m_templates.enableModeBinary();
        m_factory = createBaseObjectFactory();
        m_manager = std::make_unique<WorldManager>();
        m_actors = std::make_unique<ActorsManager>();
        // The singleton holds a raw pointer to a manager owned here, so the destructor must clear
        // it before the manager is freed.
        Singletons::get()->m_ActorsManager = m_actors.get();
    }
    ~SpawnBenchWorld()
    {
        // Shutdown is prepared while the actors manager is still registered. The managers then go
        // before the object factory and the id server, which were made ahead of them.
        m_manager->prepareShutDown();
        Singletons::get()->m_ActorsManager = nullptr;
        m_actors.reset();
        m_manager.reset();
        destroyBaseObjectFactory(m_factory);
        m_ids.reset();
        // With an error code the removal reports failure without throwing, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    void frame()
    {
        m_manager->update(0.016f);
        m_manager->endFrame();
    }
    // Frames until every spawn has been built and finalised.
    void settle()
    {
        // Waits at most eight frames, then runs one more whatever the count says. With nothing
        // spawning that is a single frame; at the limit it is nine, and the function returns even
        // if spawns remain.
        for (int i = 0; i < 8 && m_manager->getSpawningCount() != 0; ++i)
            frame();
        frame();
    }
    void deleteAll(std::vector<Actor*>& actors)
    {
        for (Actor* actor : actors)
            ActorSpawnPoolManager::deleteActor(actor);
        actors.clear();
        // A frame runs after the deletions, so their follow-up work falls here and not in the next
        // timed spawn.
        frame();
    }

    ActorSpawnPoolManager& pools() { return m_actors->m_spawnPoolManager; }
    WorldManager& worlds() { return *m_manager; }

private:
    std::filesystem::path m_root;
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    TemplateDatabase m_templates;
    BaseObjectFactory* m_factory = nullptr;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_manager;
    std::unique_ptr<ActorsManager> m_actors;
};

using SpawnClock = std::chrono::steady_clock;

// The returned time covers the requests and the frames that settle them, but not the deletion.
SpawnClock::duration spawnFromFile(SpawnBenchWorld& world, int n)
{
    std::vector<Actor*> actors;
    const auto start = SpawnClock::now();
    for (int i = 0; i < n; ++i)
    {
        SpawnActorInfo info;
        info.m_luaPath = Path(kBenchChair);
        actors.push_back(world.worlds().spawnActor(info));
    }
    world.settle();
    const auto spent = SpawnClock::now() - start;
    world.deleteAll(actors);
    return spent;
}

// Same steps and same clock limits as spawnFromFile, so that the two times differ by the way of
// spawning.
SpawnClock::duration spawnFromPool(SpawnBenchWorld& world, int n)
{
    std::vector<Actor*> actors;
    const auto start = SpawnClock::now();
    for (int i = 0; i < n; ++i)
        actors.push_back(world.pools().requestSpawn(Path(kBenchChair)));
    world.settle();
    const auto spent = SpawnClock::now() - start;
    world.deleteAll(actors);
    return spent;
}

// A loaded pool without stock: every request spawns from its archive.
void loadBenchPool(SpawnBenchWorld& world)
{
    world.pools().registerForRequest(ObjectRef(1), nullptr, Path(kBenchChair), 0, 0);
    // Eight frames give the pool time to load before the first request.
    for (int i = 0; i < 8; ++i)
        world.frame();
}

void BM_SpawnFromFile(benchmark::State& state)
{
    SpawnBenchWorld world;
    // The library's own clock runs over the whole call, so the reported time includes deleting the
    // actors, unlike the returned duration. Building the world stays outside the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(spawnFromFile(world, int(state.range(0))));
    // Counts actors, not calls: 10 iterations of 16 make 160 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpawnFromFile)->Arg(16)->Arg(64);

void BM_SpawnFromPoolArchive(benchmark::State& state)
{
    SpawnBenchWorld world;
    // Must come before the loop, or the first requests would meet a pool that has not loaded.
    loadBenchPool(world);
    for (auto _ : state)
        benchmark::DoNotOptimize(spawnFromPool(world, int(state.range(0))));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpawnFromPoolArchive)->Arg(16)->Arg(64);

void BM_SpawnFileOverPoolRatio(benchmark::State& state)
{
    SpawnBenchWorld world;
    loadBenchPool(world);
    SpawnClock::duration fromFile{};
    SpawnClock::duration fromPool{};
    for (auto _ : state)
    {
        // The two ways alternate in one world, so a slow spell of the machine tends to touch both
        // sums.
        fromFile += spawnFromFile(world, int(state.range(0)));
        fromPool += spawnFromPool(world, int(state.range(0)));
    }
    // A ratio of sums, not a mean of ratios: 30 ms from the file against 10 ms from the pool gives
    // 3. An empty pool time gives 0 instead of a division by zero.
    const double ratio = fromPool.count() > 0 ? double(fromFile.count()) / double(fromPool.count()) : 0.0;
    state.counters["file_over_pool"] = ratio;
    std::printf("spawning %lld actors: from the file %.2f times the time from the pool's archive\n",
                static_cast<long long>(state.range(0)), ratio);
}
// The fixed count spares the library its trial runs to choose one, which would print the line
// below more than once.
BENCHMARK(BM_SpawnFileOverPoolRatio)->Arg(64)->Iterations(20);

} // namespace
