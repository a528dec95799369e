// Reading a cooked scene: a scene of 10,000 actors, written once by the
// serializer, is read into a new scene with the engine's base object factory
// (the friendly-name index is left out: no world manager runs) and compared
// with a memcpy of the same bytes. Both throughputs and their ratio print.

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Builds a scene of actors in memory, serializes it once and keeps the bytes for both benchmarks.
// The first copies those bytes with memcpy and stores its mean time in s_memcpySeconds; the second
// deserializes them into a fresh Scene and reports its time as a multiple of that mean. The first
// call of cookedScene also sets up the services, so a benchmark has to call it before it touches a
// Scene.
constexpr u32 kActors = 10000;

// The services the read reaches, for the whole run.
struct SceneBenchServices
{
    SceneBenchServices()
    {
        ThreadInfo::registerThreadEngineIndex(0);
        // The first entry gets 40,000, four per actor; the remaining entries are zero through the
        // array initializer.
        u32 table[IdServer::ThreadsWithTable] = {4 * kActors};
        ids = std::make_unique<IdServer>(table);
        factory = createBaseObjectFactory();
    }
    std::unique_ptr<IdServer> ids;
    BaseObjectFactory* factory = nullptr;
};

SceneBenchServices& services()
{
    static SceneBenchServices s;
    return s;
}

const std::vector<u8>& cookedScene()
{
    // The lambda runs once, on the first call. Later calls return the same bytes, so both
    // benchmarks work on identical data.
    static const std::vector<u8> bytes = [] {
        services();
        Scene scene;
        for (u32 i = 0; i < kActors; ++i)
        {
            auto* actor = new (MemoryId::mId_Scene) Actor();
            const std::string name = "actor@" + std::to_string(i);
            actor->setUserFriendly(String8(name.c_str()));
            actor->setTemplatePath(Path("world/props/crate.tpl"));
            // Lays the actors out on a grid of 100 by 100: actor 1234 stands at (34, 12, 0).
            actor->setLocalInitialPos(Vec3d(f32(i % 100), f32(i / 100), 0.f));
            scene.m_ActorsList.push_back(actor);
        }
        ArchiveMemory archive;
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        scene.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        // Copied out because the archive and its memory end with the lambda.
        return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
    }();
    return bytes;
}

double s_memcpySeconds = 0.0;

void reportThroughput(benchmark::State& state, double seconds)
{
    const double bytes = double(cookedScene().size());
    // Decimal megabytes from the time measured by hand: 2,000,000 bytes in 1 ms give 2000 MB/s.
    // SetBytesProcessed below goes by the library's own clock, which also counts the work outside
    // the measured span.
    state.counters["MB/s"] = bytes / seconds / 1e6;
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
}

void BM_MemcpySceneFile(benchmark::State& state)
{
    const std::vector<u8>& bytes = cookedScene();
    std::vector<u8> copy(bytes.size());
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // These two calls make the compiler treat the copy as used; otherwise it could drop the
        // memcpy.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    s_memcpySeconds = total / double(state.iterations());
    reportThroughput(state, s_memcpySeconds);
    std::printf("memcpy of a %zu-byte scene file: %.1f MB/s\n", bytes.size(),
                double(bytes.size()) / s_memcpySeconds / 1e6);
}
BENCHMARK(BM_MemcpySceneFile);

void BM_ReadScene10000Actors(benchmark::State& state)
{
    const std::vector<u8>& bytes = cookedScene();
    double total = 0.0;
    for (auto _ : state)
    {
        // Created before the clock starts and destroyed after it stops, so building and freeing
        // the Scene object stay out of the figure, while creating its actors during the read is
        // included.
        auto scene = std::make_unique<Scene>();
        const auto start = std::chrono::steady_clock::now();
        // Reader and writer get the same Init call; the difference is the archive, built over
        // existing bytes here and empty when writing.
        ArchiveMemory archive(bytes.data(), u32(bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        scene->Serialize(&reader, CSerializerObject::Flags_Template);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A read that fails or loses actors ends the benchmark before any throughput is reported.
        if (reader.hasError() || scene->m_ActorsList.size() != kActors)
        {
            state.SkipWithError("the scene did not read back");
            return;
        }
    }
    const double seconds = total / double(state.iterations());
    reportThroughput(state, seconds);
    std::printf("scene read of %u actors: %.1f MB/s", kActors, double(bytes.size()) / seconds / 1e6);
    if (s_memcpySeconds > 0.0)
    {
        // A ratio of times, so larger is slower: 4 ms against 0.5 ms gives 8.
        state.counters["ratio_to_memcpy"] = seconds / s_memcpySeconds;
        std::printf(", %.1f times the memcpy time", seconds / s_memcpySeconds);
    }
    std::printf("\n");
}
BENCHMARK(BM_ReadScene10000Actors)->Unit(benchmark::kMillisecond);

} // namespace
