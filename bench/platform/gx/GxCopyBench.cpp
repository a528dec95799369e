// Speed of the display copy: the EFB to a 640 x 456 YUV 4:2:2 frame buffer
// (filter, conversion and chroma averaging) as a multiple of memcpy of the
// same 583,680 destination bytes, alone and with the clear behind it as a
// frame ends; in the host's widest vector form and with the AVX2 form forced
// (what a host without the AVX-512 forms runs), by the caller alone and
// shared with the helpers a frame's draws leave up. And of the texture copy
// as a video frame uses it: the EFB in rows of tiles, each copy clearing its
// rows behind it, as a multiple of memcpy of the texture's bytes.

#include "platform/gx/GxInternal.h"
#include "platform/gx/gx.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace
{
// The median of nine rounds of ten copies: one round alone swings by half
// and more on a shared host.
f64 benchMemcpySeconds(std::vector<u8>& dst, const std::vector<u8>& src)
{
    f64 rounds[9];
    for (f64& round : rounds)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i)
        {
            std::memcpy(dst.data(), src.data(), dst.size());
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
        round = std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count() / 10.0;
    }
    std::nth_element(rounds, rounds + 4, rounds + 9);
    return rounds[4];
}

// Leaves the drawing pool's helpers up, as they are when a frame's draws
// end: a job whose every band waits until each thread has taken one, so
// that every helper has woken, and spins a while for the next job.
void benchWakeHelpers()
{
    struct Gathering
    {
        std::atomic<u32> arrived{0};
    } gathering;
    gx::runBandJob(
        [](void* argument, u32, u32 bands) {
            std::atomic<u32>& arrived = static_cast<Gathering*>(argument)->arrived;
            arrived.fetch_add(1, std::memory_order_acq_rel);
            while (arrived.load(std::memory_order_acquire) < bands)
            {
            }
        },
        &gathering);
}

// The vector forms the copy may use: the host's widest, or AVX2 at most.
void benchVectorForm(s64 widest)
{
    gx::allowAvx2(true);
    if (widest == 0)
        gx::allowAvx512(false);
}

void BM_GxDisplayCopy(benchmark::State& state)
{
    gx::init();
    const u32 threads = u32(state.range(1));
    gx::setDrawThreads(threads);
    benchVectorForm(state.range(2));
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
        if (threads > 1)
        {
            state.PauseTiming();
            benchWakeHelpers();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        gx::copyDisp(xfb.data(), u32(xfb.size()), false);
        benchmark::DoNotOptimize(xfb.data());
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
    }
    const f64 copy = seconds / f64(state.iterations());
    state.counters["x_memcpy"] = copy / benchMemcpySeconds(xfb, source);
    state.SetBytesProcessed(state.iterations() * s64(xfb.size()));
    gx::setDrawThreads(1);
    benchVectorForm(1);
}

// The display copy as a frame ends: the EFB cleared behind it. The colours
// are put back (outside the timing) so that every copy converts the same
// picture; threads and vector forms as above. With four threads the bands'
// rows move between the cores' caches: a band is drawn by whichever thread
// is free, and the pokes are the caller's.
void BM_GxDisplayCopyAndClear(benchmark::State& state)
{
    gx::init();
    const u32 threads = u32(state.range(1));
    gx::setDrawThreads(threads);
    benchVectorForm(state.range(2));
    const u8 pattern[12][2] = {};
    const u8 taps[7] = {6, 6, 12, 16, 12, 6, 6};
    gx::setCopyFilter(false, pattern, state.range(0) != 0, taps);
    gx::setDispCopySrc(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
    gx::setDispCopyDst(gx::EFB_WIDTH, gx::setDispCopyYScale(1.0f));
    gx::setCopyClear(0x102030FF, gx::DEPTH_MAX);
    std::vector<u8> xfb(gx::getDispCopySize());
    f64 seconds = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (u32 y = 0; y < gx::EFB_HEIGHT; y += 8)
            for (u32 x = 0; x < gx::EFB_WIDTH; x += 8)
                gx::pokeColor(x, y, (x << 24) | (y << 14) | 0x80FF);
        if (threads > 1)
            benchWakeHelpers();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        gx::copyDisp(xfb.data(), u32(xfb.size()), true);
        benchmark::DoNotOptimize(xfb.data());
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
    }
    std::vector<u8> source(xfb.size(), 0x80);
    state.counters["x_memcpy"] = seconds / f64(state.iterations()) / benchMemcpySeconds(xfb, source);
    state.SetBytesProcessed(state.iterations() * s64(xfb.size()));
    gx::setDrawThreads(1);
    benchVectorForm(1);
}

void BM_GxTexCopyRows(benchmark::State& state)
{
    gx::init();
    for (u32 y = 0; y < gx::EFB_HEIGHT; y += 8)
        for (u32 x = 0; x < gx::EFB_WIDTH; x += 8)
            gx::pokeColor(x, y, (x << 24) | (y << 14) | 0x80FF);
    const gx::CopyFormat format = gx::CopyFormat(state.range(0));
    const u32 rows = u32(state.range(1));
    gx::setTexCopySrc(0, 0, gx::EFB_WIDTH, rows);
    gx::setTexCopyDst(gx::EFB_WIDTH, rows, format, false);
    const u32 strip = gx::getTexCopySize();
    const u32 strips = gx::EFB_HEIGHT / rows;
    std::vector<u8> texels(size_t(strip) * strips);
    std::vector<u8> source(texels.size(), 0x80);
    f64 seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (u32 i = 0; i < strips; ++i)
        {
            gx::setTexCopySrc(0, i * rows, gx::EFB_WIDTH, rows);
            gx::copyTex(texels.data() + size_t(i) * strip, strip, true);
        }
        benchmark::DoNotOptimize(texels.data());
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["x_memcpy"] = seconds / f64(state.iterations()) / benchMemcpySeconds(texels, source);
    state.SetBytesProcessed(state.iterations() * s64(texels.size()));
}
} // namespace

// Without and with the vertical filter; the caller alone, and with three
// helper threads up as a frame's draws leave them (a copy does not wake
// sleeping ones); the host's widest vector form (avx512:1, AVX2 where it has
// no AVX-512 forms) and AVX2.
BENCHMARK(BM_GxDisplayCopy)
    ->ArgsProduct({{0, 1}, {1, 4}, {1, 0}})
    ->ArgNames({"filter", "threads", "avx512"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GxDisplayCopyAndClear)
    ->ArgsProduct({{0, 1}, {1, 4}, {1, 0}})
    ->ArgNames({"filter", "threads", "avx512"})
    ->Unit(benchmark::kMicrosecond);
// RGBA8 and G8 texels; a row of tiles per copy (as the video frame's copies),
// and the whole EFB at once.
BENCHMARK(BM_GxTexCopyRows)
    ->ArgsProduct({{gx::CopyFmt_RGBA8, gx::CopyFmt_G8}, {4, 456}})
    ->ArgNames({"format", "rows"})
    ->Unit(benchmark::kMicrosecond);
