// CRC::compute32 (table-driven, a byte a step) against zlib's crc32 over a
// 60 KiB save-sized buffer: both in bytes per second, and their ratio.

#include "common/BenchTiming.h"
#include "core/misc/CRC.h"

#include <zlib.h>

#include <vector>

namespace
{

std::vector<unsigned char> crcBenchBytes()
{
    std::vector<unsigned char> bytes(60 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 131 + 7);
    return bytes;
}

void CRC_Compute32AgainstZlib(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = crcBenchBytes();
    double zlibSeconds = qkbench::secondsOf([&] {
        for (int i = 0; i < 200; ++i)
            benchmark::DoNotOptimize(crc32(0L, bytes.data(), uInt(bytes.size())));
    }) / 200.0;
    const double ours = qkbench::timed(state, [&] {
        benchmark::DoNotOptimize(QAN::CRC::compute32(bytes.data(), int(bytes.size())));
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["zlib_ns"] = zlibSeconds * 1e9;
    if (zlibSeconds > 0.0)
        state.counters["ratio_to_zlib"] = ours / zlibSeconds;
}
BENCHMARK(CRC_Compute32AgainstZlib);

} // namespace
