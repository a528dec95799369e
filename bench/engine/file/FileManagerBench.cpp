// Reading every file of a large bundle through the file manager, against the
// least a reader could do: one pread per file plus zlib's uncompress for the
// compressed ones. The ratio (file manager time / raw time) is printed.

#include "adapters/FileManager_QAN/FileManager_QAN.h"
#include "core/file/File.h"
#include "core/file/FileServer.h"
#include "core/file/HostFile.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileHeaderRuntimeLight.h"
#include "engine/file/SharableBundleHeader.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Passed to posix_spawn so the packer inherits this process's environment. It is declared outside
// the namespaces so that it names the C library's variable.
extern char** environ;

using namespace QAN;
namespace fs = std::filesystem;

namespace
{

// With 64 KiB a file, one pass delivers 16 MiB of content.
constexpr int FileCount = 256;
constexpr size_t FileSize = 64 * 1024;

// Where one packed file lies, for reading without the file manager. position counts from the start
// of the bundle, and stored is the compressed size, with zero meaning the bytes are kept
// uncompressed and length of them are to be read.
struct Member
{
    std::string path;
    u64 position;
    u32 stored;
    u32 length;
};

// The packed bundle, made once for the whole run.
class LargeBundle
{
public:
    // The static is built on the first call, so packing happens once, outside any timed section,
    // and its destructor removes the directory at exit.
    static LargeBundle& get()
    {
        static LargeBundle bundle;
        return bundle;
    }
    // The error_code form is used so that a failed removal does not throw out of a destructor.
    ~LargeBundle()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // Set as the constructor's last step, so any early return leaves it false. Both benchmarks
    // check it first, since members may be empty or partly filled otherwise.
    bool ok = false;
    std::string m_root;
    std::vector<Member> members;
    u64 bytes = 0;

private:
    LargeBundle()
    {
        // The process id in the name keeps two runs at the same time from sharing a directory.
        m_root = (fs::temp_directory_path() / fs::path(std::string("qk_fmbench_").append(std::to_string(::getpid()))))
                     .string();
        const std::string source = m_root + "/source";
        fs::create_directories(source);
        // The first entry is the program to start as well as its argv[0]. The prefix puts the
        // packed names under data/, which is why they are looked up below as data/f0.bin and so
        // on.
        std::vector<std::string> args = {QK_BUNDLEPACK_PATH, "pack", source, m_root + "/data/big_wii.ipk",
                                         "--prefix=data"};
        fs::create_directories(m_root + "/data");
        std::vector<char> content(FileSize);
        for (int i = 0; i < FileCount; ++i)
        {
            // Half the files compress (repetitive text), half are stored.
            const std::string name = std::string("f").append(std::to_string(i)).append(".bin");
            // Odd files get bytes from a multiplicative hash, which look random. Even ones repeat
            // each letter seven times: file 0 begins with seven a's, then seven b's, and starts
            // over after 182 bytes.
            for (size_t j = 0; j < FileSize; ++j)
                content[j] = (i % 2) ? char((j * 2654435761u + i) >> 13) : char('a' + (j / 7 + i) % 26);
            std::ofstream(source + "/" + name, std::ios::binary).write(content.data(), content.size());
            if (i % 2 == 0)
                args.push_back(std::string("--compress=").append(name));
        }
        if (run(args) != 0)
            return;

        HostFile file(String8((m_root + "/").c_str()));
        SharableBundleHeader table;
        if (!file.open(Path("data/big_wii.ipk"), FILE_ACCESS_READ, 0) || !table.readFromBundle(file))
            return;
        for (int i = 0; i < FileCount; ++i)
        {
            const std::string path = std::string("data/f").append(std::to_string(i)).append(".bin");
            const FileHeaderRuntimeLight* entry = table.getHeaderRuntime(Path(path.c_str()));
            if (!entry)
                return;
            // Entry positions are relative to the start of the file area, so m_FilesStart is added
            // to get an offset that pread can use directly.
            members.push_back({path, table.m_FilesStart + entry->getPosition(0), entry->m_CompressedSize,
                               entry->m_OriginalSize});
            bytes += entry->m_OriginalSize;
        }
        ok = true;
    }

    // Starts the program, waits for it and returns its exit code. A failed start, a failed wait or
    // an end by signal all give -1, so zero means the packer finished and reported success.
    static int run(std::vector<std::string>& args)
    {
        // The pointers refer to the strings inside args, which must not change until the process
        // has been started. The list has to end in a null pointer.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns an error number instead of -1, so anything but zero is a failure. It
        // does not search PATH, so argv[0] must be a usable path.
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

double s_rawSeconds = 0;

void BM_RawPreadAndUncompress(benchmark::State& state)
{
    LargeBundle& bundle = LargeBundle::get();
    if (!bundle.ok)
    {
        state.SkipWithError("bundle not packed");
        return;
    }
    const int fd = ::open((bundle.m_root + "/data/big_wii.ipk").c_str(), O_RDONLY);
    // The compressed buffer is twice the file size, leaving room in case compression makes a file
    // larger.
    std::vector<u8> stored(FileSize * 2), out(FileSize);
    double total = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const Member& member : bundle.members)
        {
            const u32 size = member.stored ? member.stored : member.length;
            // Uncompressed files are read straight into out and skip the second buffer, so the
            // baseline pays for no copy it could avoid.
            if (::pread(fd, member.stored ? stored.data() : out.data(), size, off_t(member.position)) != ssize_t(size))
                state.SkipWithError("short read");
            if (member.stored)
            {
                // Holds the room available on the way in, and uncompress replaces it with the
                // number of bytes written, so it is set anew for each file.
                uLongf produced = member.length;
                if (::uncompress(out.data(), &produced, stored.data(), member.stored) != Z_OK)
                    state.SkipWithError("inflate failed");
            }
            benchmark::DoNotOptimize(out.data());
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(fd);
    // Seconds for one pass over all files, kept for BM_ReadThroughFileManager, which is registered
    // after this one and gives no ratio while the value is zero.
    s_rawSeconds = total / double(state.iterations());
    state.SetBytesProcessed(s64(state.iterations()) * s64(bundle.bytes));
}
BENCHMARK(BM_RawPreadAndUncompress)->Unit(benchmark::kMillisecond);

void BM_ReadThroughFileManager(benchmark::State& state)
{
    LargeBundle& bundle = LargeBundle::get();
    if (!bundle.ok)
    {
        state.SkipWithError("bundle not packed");
        return;
    }
    // server and bundles are declared ahead of files, and locals are destroyed in reverse order,
    // so both outlive the file manager.
    FileServer server;
    server.setDataRoot(String8((bundle.m_root + "/").c_str()));
    BundleManager bundles;
    FileManager_QAN files;
    // The bundle is registered as data/big, while the packed file is data/big_wii.ipk.
    if (!files.registerBundle(Path("data/big"), FileManager::Volatile, FileManager::Normal, nullptr))
    {
        state.SkipWithError("bundle not registered");
        return;
    }
    // Path objects are made before timing, so the measure covers opening, reading and closing but
    // not building paths from strings.
    std::vector<Path> paths;
    for (const Member& member : bundle.members)
        paths.emplace_back(member.path.c_str());
    std::vector<u8> out(FileSize);
    double total = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const Path& path : paths)
        {
            File* file = files.openFile(path, FILE_ACCESS_READ);
            if (!file || !file->read(out.data(), u32(file->getLength())))
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(out.data());
            files.closeFile(file);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(s64(state.iterations()) * s64(bundle.bytes));
    const double managerSeconds = total / double(state.iterations());
    if (s_rawSeconds > 0)
    {
        state.counters["ratio"] = managerSeconds / s_rawSeconds;
        std::printf("file manager / raw pread+uncompress: %.3f\n", managerSeconds / s_rawSeconds);
    }
}
BENCHMARK(BM_ReadThroughFileManager)->Unit(benchmark::kMillisecond);

} // namespace
