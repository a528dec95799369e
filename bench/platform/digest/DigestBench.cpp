// Cost of folding the shown frame into a run's digest, which `qk
// --digest-every` does at the end of every frame: a 640 x 456 display
// buffer (two bytes a pixel), byte by byte and as a block, each as a
// multiple of memcpy of the same bytes and as a share of the 16.67 ms frame.

#include "common/BenchTiming.h"
#include "platform/digest/StateDigest.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr size_t FRAME_BYTES = 640 * 456 * 2;
constexpr double FRAME_SECONDS = 1.0 / 60.0;

std::vector<unsigned char> frameBytes()
{
    std::vector<unsigned char> bytes(FRAME_BYTES);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<unsigned char>(k * 131 + (k >> 9));
    return bytes;
}

template <typename Fold>
void foldBench(benchmark::State& state, Fold fold)
{
    const std::vector<unsigned char> bytes = frameBytes();
    digest::Hasher h;
    const double seconds = qkbench::timed(state, [&] {
        fold(h, bytes);
        benchmark::DoNotOptimize(h.value());
    });
    const double memcpySeconds = qkbench::memcpyNanoseconds(bytes) * 1e-9;
    state.counters["x_memcpy"] = memcpySeconds > 0 ? seconds / memcpySeconds : 0.0;
    state.counters["of_frame"] = seconds / FRAME_SECONDS;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FRAME_BYTES));
}

void BM_DigestShownFrameByteByByte(benchmark::State& state)
{
    foldBench(state, [](digest::Hasher& h, const std::vector<unsigned char>& b) { h.bytes(b.data(), b.size()); });
}

void BM_DigestShownFrameAsBlock(benchmark::State& state)
{
    foldBench(state, [](digest::Hasher& h, const std::vector<unsigned char>& b) { h.block(b.data(), b.size()); });
}

} // namespace

BENCHMARK(BM_DigestShownFrameByteByByte)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DigestShownFrameAsBlock)->Unit(benchmark::kMicrosecond);
