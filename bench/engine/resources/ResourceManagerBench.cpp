// Loads through the resource manager (loader thread, disc order, hand-over
// at synchronize, decompression worker) against reading the same files
// directly through the file manager on one thread; and the cost of one
// synchronize over 10,000 pending resources against a 60 Hz frame.

#include "adapters/FileManager_QAN/FileManager_QAN.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/File.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/unCompressManager.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Packs a set of small files into a bundle with an external tool, then times loading them through
// ResourceManager against opening and reading them one by one. A second benchmark fills a manager
// with 10,000 empty resources and times a single synchronize. Both follow the same order: register
// a creator for the resource type, launch the loader, request the resources, then synchronize,
// wait until idle and synchronize again before relying on the result. At the end the loader is
// stopped and the creator is unregistered.
extern char** environ;

using namespace QAN;
namespace fs = std::filesystem;

namespace
{

constexpr int SmallFileCount = 256;
constexpr size_t SmallFileSize = 2048;
constexpr f32 FrameSeconds = 1.0f / 60.0f;

// Reads its file whole, like a real resource's first step.
class BenchFileResource : public Resource
{
public:
    explicit BenchFileResource(const URI& uri) : Resource(uri) {}
    ResourceType getType() const override { return ResourceType_Sound; }
    // The result of the read is the result of the load, so a file that cannot be read does not
    // count as loaded.
    bool tryLoadFile() override { return readCookedFile(m_bytes); }
    void flushPhysicalData() override { m_bytes.clear(); }
    QAN::vector<u8> m_bytes;
};

// Holds nothing: only the manager's own work is measured.
class BenchEmptyResource : public Resource
{
public:
    explicit BenchEmptyResource(const URI& uri) : Resource(uri) {}
    ResourceType getType() const override { return ResourceType_Texture; }
    bool tryLoadFile() override { return true; }
    void flushPhysicalData() override {}
};

// Small files packed once for the run; a quarter stored compressed.
class SmallFilesBundle
{
public:
    static SmallFilesBundle& get()
    {
        // Built on the first call and kept until the program exits, so the files are packed once
        // however often the benchmark function is entered. The destructor then removes the
        // temporary folder.
        static SmallFilesBundle bundle;
        return bundle;
    }
    ~SmallFilesBundle()
    {
        // With an error code, a folder that cannot be removed is reported here and ignored instead
        // of throwing out of a destructor.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // Stays false until the packer has exited with code 0; check it before using the paths.
    bool ok = false;
    std::string m_root;
    // Names as the manager is asked for them, such as "snd/s0.wav". On disc the files carry an
    // extra ".ckd".
    std::vector<std::string> paths;

private:
    SmallFilesBundle()
    {
        // The process id in the folder name keeps two runs at the same time out of each other's
        // files.
        m_root = (fs::temp_directory_path() / fs::path(std::string("qk_resbench_").append(std::to_string(::getpid()))))
                     .string();
        const std::string source = m_root + "/source";
        fs::create_directories(source);
        fs::create_directories(m_root + "/data");
        // Packed under the cook folder: resources read their cooked names.
        const std::string cooked = std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr());
        std::vector<std::string> args = {QK_BUNDLEPACK_PATH, "pack", source, m_root + "/data/small_wii.ipk",
                                         "--prefix=" + cooked + "snd"};
        std::vector<char> content(SmallFileSize);
        for (int i = 0; i < SmallFileCount; ++i)
        {
            const std::string name = std::string("s").append(std::to_string(i)).append(".wav");
            // Every fourth file holds runs of five equal letters, which compress well: file 0
            // starts "aaaaabbbbb", file 4 starts "eeeee". The others take scrambled bits of a
            // multiplied index, which leave a compressor little to gain.
            for (size_t j = 0; j < SmallFileSize; ++j)
                content[j] = (i % 4) ? char((j * 2654435761u + i) >> 13) : char('a' + (j / 5 + i) % 26);
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before the packer reads the file.
            std::ofstream(source + "/" + name + ".ckd", std::ios::binary).write(content.data(), content.size());
            if (i % 4 == 0)
                args.push_back(std::string("--compress=").append(name).append(".ckd"));
            paths.push_back("snd/" + name);
        }
        // argv points into the strings of args, so it is filled after the last push_back; a later
        // one could move the strings and leave the pointers dangling. posix_spawn needs the
        // closing null pointer.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        // The order of the tests matters: pid is waited for after a successful spawn, and the exit
        // code is read after a normal exit.
        ok = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
             waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

Resource* createBenchFileResource(const URI& uri)
{
    return new (MemoryId::mId_Resource) BenchFileResource(uri);
}

Resource* createBenchEmptyResource(const URI& uri)
{
    return new (MemoryId::mId_Resource) BenchEmptyResource(uri);
}

// Uses the steady clock, so a change of the system time cannot distort a measurement.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoadSmallResourcesAgainstDirectReads(benchmark::State& state)
{
    SmallFilesBundle& bundle = SmallFilesBundle::get();
    if (!bundle.ok)
    {
        state.SkipWithError("bundle not packed");
        return;
    }
    // Locals are destroyed in reverse order, so the resource manager goes first and the thread
    // manager last. Keep that in mind when moving a declaration.
    QAN_ThreadManager threads;
    FileServer server;
    server.setDataRoot(String8((bundle.m_root + "/").c_str()));
    server.rebuildCookDepot(Platform::current());
    BundleManager bundles;
    FileManager_QAN files;
    if (!files.registerBundle(Path("data/small"), FileManager::Volatile, FileManager::Normal, nullptr))
    {
        state.SkipWithError("bundle not registered");
        return;
    }
    // Has to come before the first newResourceFromFile, which is asked for this type by number and
    // not by class.
    ResourceLoader::registerCreator(ResourceType_Sound, &createBenchFileResource);
    unCompressManager inflater;
    inflater.init();
    ResourceManager manager;
    manager.launchAsyncLoad();

    std::vector<Path> paths;
    std::vector<Path> cookedPaths;
    for (const std::string& path : bundle.paths)
    {
        paths.emplace_back(path.c_str());
        // Cooked names are worked out ahead of the loop, so the direct side is timed for opening,
        // reading and closing alone.
        cookedPaths.push_back(server.getCookedName(paths.back()));
    }
    // One buffer serves all direct reads, since each source file is exactly SmallFileSize bytes
    // long.
    std::vector<u8> out(SmallFileSize);
    std::vector<ResourceID> ids(paths.size());
    double direct = 0;
    double managed = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (const Path& path : cookedPaths)
        {
            File* file = files.openFile(path, FILE_ACCESS_READ);
            if (!file || !file->read(out.data(), u32(file->getLength())))
                state.SkipWithError("direct read failed");
            benchmark::DoNotOptimize(out.data());
            files.closeFile(file);
        }
        direct += secondsSince(start);

        start = std::chrono::steady_clock::now();
        // All 256 requests are queued before the first synchronize, so the loader sees the whole
        // batch and can order its reads.
        for (size_t i = 0; i < paths.size(); ++i)
        {
            ids[i] = manager.newResourceFromFile(ResourceType_Sound, paths[i]);
            manager.loadResource(ids[i]);
        }
        // The first synchronize passes the requests on, the wait lets the loader and the
        // decompression finish, and the second synchronize takes over the results. All three
        // belong to the measured time, and the check below relies on the last one.
        manager.synchronize(FrameSeconds);
        manager.waitUntilIdle(60000);
        manager.synchronize(FrameSeconds);
        managed += secondsSince(start);
        for (const ResourceID& id : ids)
            if (!id.isValid() || !id.getResource()->isPhysicallyLoaded())
                state.SkipWithError("resource not loaded");

        // Unloaded and deleted again, outside the measure.
        for (const ResourceID& id : ids)
        {
            manager.unloadResource(id);
            manager.releaseResource(id);
        }
        // A step of two seconds runs down the grace of the unloaded resources, which a frame time
        // of 0 would leave as it is. The next iteration then has loading to do again.
        manager.synchronize(2.0f);
        manager.waitUntilIdle(60000);
        manager.synchronize(2.0f);
    }
    // Loading stops before the decompression it hands work to is destroyed.
    manager.stopAsyncLoad(0);
    inflater.destroy(0);
    ResourceLoader::registerCreator(ResourceType_Sound, nullptr);
    const double iterations = double(state.iterations());
    state.counters["direct_ms"] = direct * 1000.0 / iterations;
    state.counters["manager_ms"] = managed * 1000.0 / iterations;
    state.counters["ratio"] = direct > 0 ? managed / direct : 0.0;
    std::printf("resource manager / direct reads for %d files of %zu bytes: %.2f\n", SmallFileCount, SmallFileSize,
                direct > 0 ? managed / direct : 0.0);
}
// The fixed count, 20 rounds of 256 files, spares the library its trial runs with a growing number
// of iterations, each of which would repeat the setup.
BENCHMARK(BM_LoadSmallResourcesAgainstDirectReads)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SynchronizeWithTenThousandPending(benchmark::State& state)
{
    constexpr u32 Count = 10000;
    QAN_ThreadManager threads;
    ResourceLoader::registerCreator(ResourceType_Texture, &createBenchEmptyResource);
    ResourceManager manager;
    manager.launchAsyncLoad();
    std::vector<ResourceID> ids;
    ids.reserve(Count);
    char name[64];
    for (u32 i = 0; i < Count; ++i)
    {
        // The index makes each name different, from t00000 to t09999, so the manager holds 10,000
        // separate resources and not one requested many times.
        std::snprintf(name, sizeof(name), "ui/tex/t%05u.png", i);
        ids.push_back(manager.newResourceFromFile(ResourceType_Texture, Path(name)));
        manager.loadResource(ids.back());
    }
    manager.synchronize(FrameSeconds);
    manager.waitUntilIdle(60000);
    manager.synchronize(FrameSeconds);
    // All loaded and none wanted any more: every synchronize walks the
    // 10,000 of them counting down their grace (a frame time of 0 keeps it).
    for (const ResourceID& id : ids)
        manager.unloadResource(id);
    // Guards the measurement: with fewer resources pending, synchronize would have less to walk
    // and the figure would look too good.
    if (manager.getPendingListCount() != Count)
        state.SkipWithError("resources not pending");
    double total = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        manager.synchronize(0.0f);
        total += secondsSince(start);
    }
    const double perFrame = total / double(state.iterations());
    // The counter is a fraction and the printed value a percentage: 1 ms gives 0.06 here and 6.0%
    // below.
    state.counters["frame_fraction"] = perFrame / (1.0 / 60.0);
    std::printf("synchronize with %u pending resources: %.3f ms, %.1f%% of a 16.67 ms frame\n", Count,
                perFrame * 1000.0, perFrame * 60.0 * 100.0);
    manager.stopAsyncLoad(0);
    ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
}
BENCHMARK(BM_SynchronizeWithTenThousandPending)->Unit(benchmark::kMicrosecond);

} // namespace
