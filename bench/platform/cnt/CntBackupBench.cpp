// Speed of a card backup: a 16 MiB song copied from internal memory to the
// card through the storage layer's 166,400-byte backup buffer, read back,
// compared and summed for its manifest, then renamed into place, as a
// multiple of memcpy of the same bytes.

#include "common/BenchTiming.h"
#include "platform/cnt/cntsd.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr u64 TITLE = 0x0001000548454c4full;
constexpr size_t SONG_BYTES = 16u << 20;

void BM_CntBackup16MiB(benchmark::State& state)
{
    char pattern[] = "/tmp/qk_cnt_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
    {
        state.SkipWithError("no temporary directory");
        return;
    }
    const fs::path root = made;
    const fs::path content = root / "nand/title/00010005/48454c4f/content/00000001";
    fs::create_directories(content);
    fs::create_directories(root / "sd");
    std::vector<unsigned char> bytes(SONG_BYTES);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<unsigned char>(k * 131 + (k >> 12));
    std::ofstream(content / "song.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    cnt::sd::init(root.c_str());
    cnt::sd::Progress progress;
    std::vector<char> buffer(166400);
    bool failed = false;
    const double seconds = qkbench::timed(state, [&] {
        failed |= cnt::sd::startBackup(TITLE, 1, buffer.data(), static_cast<u32>(buffer.size()), &progress) !=
                  cnt::sd::Sd_Ok;
        failed |= cnt::sd::finishTransfer() != cnt::sd::Sd_Ok;
        state.PauseTiming();
        cnt::sd::deleteBackup(TITLE, 1);
        state.ResumeTiming();
    });
    if (failed)
        state.SkipWithError("a backup failed");
    const double memcpySeconds = qkbench::memcpyNanoseconds(bytes, 20) * 1e-9;
    state.counters["x_memcpy"] = memcpySeconds > 0 ? seconds / memcpySeconds : 0.0;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(SONG_BYTES));
    cnt::sd::forgetRoot();
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace

BENCHMARK(BM_CntBackup16MiB)->Unit(benchmark::kMillisecond)->Iterations(5);
