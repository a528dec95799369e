// Speed of the display copy: the EFB to a 640 x 456 YUV 4:2:2 frame buffer
// (filter, conversion and chroma averaging) as a multiple of memcpy of the
// same 583,680 destination bytes, alone and with the clear behind it as a
// frame ends. And of the texture copy as a video frame
// uses it: the EFB in rows of tiles, each copy clearing its rows behind it,
// as a multiple of memcpy of the texture's bytes.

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

// The display copy as a frame ends: the EFB cleared behind it. The colours
// are put back (outside the timing) so that every copy converts the same
// picture.
void BM_GxDisplayCopyAndClear(benchmark::State& state)
{
    gx::init();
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
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        gx::copyDisp(xfb.data(), u32(xfb.size()), true);
        benchmark::DoNotOptimize(xfb.data());
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
    }
    std::vector<u8> source(xfb.size(), 0x80);
    state.counters["x_memcpy"] = seconds / f64(state.iterations()) / benchMemcpySeconds(xfb, source);
    state.SetBytesProcessed(state.iterations() * s64(xfb.size()));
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

// Without and with the vertical filter; the caller alone, and with three helper threads.
BENCHMARK(BM_GxDisplayCopy)->ArgsProduct({{0, 1}, {1, 4}})->ArgNames({"filter", "threads"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GxDisplayCopyAndClear)->ArgName("filter")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// RGBA8 and G8 texels; a row of tiles per copy (as the video frame's copies),
// and the whole EFB at once.
BENCHMARK(BM_GxTexCopyRows)
    ->ArgsProduct({{gx::CopyFmt_RGBA8, gx::CopyFmt_G8}, {4, 456}})
    ->ArgNames({"format", "rows"})
    ->Unit(benchmark::kMicrosecond);
