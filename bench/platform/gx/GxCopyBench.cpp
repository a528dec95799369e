// Speed of the display copy: the EFB to a 640 x 456 YUV 4:2:2 frame buffer
// (filter, conversion and chroma averaging) as a multiple of memcpy of the
// same 583,680 destination bytes.

#include "platform/gx/gx.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
f64 benchMemcpySeconds(std::vector<u8>& dst, const std::vector<u8>& src)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i)
    {
        std::memcpy(dst.data(), src.data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count() / 50.0;
}

void BM_GxDisplayCopy(benchmark::State& state)
{
    gx::init();
    gx::setDrawThreads(u32(state.range(1)));
    for (u32 y = 0; y < gx::EFB_HEIGHT; y += 8)
        for (u32 x = 0; x < gx::EFB_WIDTH; x += 8)
            gx::pokeColor(x, y, (x << 24) | (y << 14) | 0x80FF);
    const u8 pattern[12][2] = {};
    const u8 taps[7] = {6, 6, 12, 16, 12, 6, 6};
    gx::setCopyFilter(false, pattern, state.range(0) != 0, taps);
    gx::setDispCopySrc(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
    gx::setDispCopyDst(gx::EFB_WIDTH, gx::setDispCopyYScale(1.0f));
    std::vector<u8> xfb(gx::getDispCopySize());
    std::vector<u8> source(xfb.size(), 0x80);
    f64 seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        gx::copyDisp(xfb.data(), u32(xfb.size()), false);
        benchmark::DoNotOptimize(xfb.data());
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
    }
    const f64 copy = seconds / f64(state.iterations());
    state.counters["x_memcpy"] = copy / benchMemcpySeconds(xfb, source);
    state.SetBytesProcessed(state.iterations() * s64(xfb.size()));
    gx::setDrawThreads(1);
}
} // namespace

// Without and with the vertical filter; the caller alone, and with three helper threads.
BENCHMARK(BM_GxDisplayCopy)->ArgsProduct({{0, 1}, {1, 4}})->ArgNames({"filter", "threads"})->Unit(benchmark::kMicrosecond);
