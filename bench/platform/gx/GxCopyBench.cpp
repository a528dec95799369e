// Speed of the display copy: the EFB to a 640 x 456 YUV 4:2:2 frame buffer
// (filter, conversion and chroma averaging) as a multiple of memcpy of the
// same 583,680 destination bytes, alone and with the clear behind it as a
// frame ends; in the host's widest vector form and with the AVX2 form forced
// (what a host without the AVX-512 forms runs, with and without the AVX-VNNI
// dot products), by the caller alone and
// shared with the helpers a frame's draws leave up. And of the texture copy
// as a video frame uses it: the EFB in rows of tiles, each copy clearing its
// rows behind it, as a multiple of memcpy of the texture's bytes.

#include "platform/gx/GxInternal.h"
#include "platform/gx/gx.h"
#include "common/BenchGxSetup.h"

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

// The vector forms the copy may use: the host's widest (1); AVX2 at most
// (0), with the AVX-VNNI dot products where the host has them, as a host
// without the AVX-512 forms may; or AVX2 alone (-1).
void benchVectorForm(s64 widest)
{
    gx::allowAvx2(true);
    if (widest <= 0)
        gx::allowAvx512(false);
    if (widest < 0)
        gx::allowAvxVnni(false);
}

// The whole EFB to a frame buffer of its size, one line per row, with the
// game's interlaced filter or none, and the clear a frame ends with; returns
// the frame buffer.
std::vector<u8> benchDispCopySetup(bool filter)
{
    const u8 pattern[12][2] = {};
    const u8 taps[7] = {6, 6, 12, 16, 12, 6, 6};
    gx::setCopyFilter(false, pattern, filter, taps);
    gx::setDispCopySrc(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
    gx::setDispCopyDst(gx::EFB_WIDTH, gx::setDispCopyYScale(1.0f));
    gx::setCopyClear(0x102030FF, gx::DEPTH_MAX);
    return std::vector<u8>(gx::getDispCopySize());
}

// Times one display copy into xfb an iteration, `prepare` (when given) run
// before each outside the timing, and gives its time as a multiple of
// memcpy of the frame buffer's bytes (from a source made before the copies,
// which push it out of the caches as they would any other buffer).
template <typename Prepare>
void benchTimeDispCopies(benchmark::State& state, std::vector<u8>& xfb, bool clear, Prepare* prepare)
{
    std::vector<u8> source(xfb.size(), 0x80);
    f64 seconds = 0;
    for (auto _ : state)
    {
        if (prepare != nullptr)
        {
            state.PauseTiming();
            (*prepare)();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        gx::copyDisp(xfb.data(), u32(xfb.size()), clear);
        benchmark::DoNotOptimize(xfb.data());
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["x_memcpy"] = seconds / f64(state.iterations()) / benchMemcpySeconds(xfb, source);
    state.SetBytesProcessed(state.iterations() * s64(xfb.size()));
}

// A picture of every eighth pixel of every eighth row, put in by the caller.
void benchPokePicture()
{
    for (u32 y = 0; y < gx::EFB_HEIGHT; y += 8)
        for (u32 x = 0; x < gx::EFB_WIDTH; x += 8)
            gx::pokeColor(x, y, (x << 24) | (y << 14) | 0x80FF);
}

void BM_GxDisplayCopy(benchmark::State& state)
{
    gx::init();
    const u32 threads = u32(state.range(1));
    gx::setDrawThreads(threads);
    benchVectorForm(state.range(2));
    benchPokePicture();
    std::vector<u8> xfb = benchDispCopySetup(state.range(0) != 0);
    auto wake = [] { benchWakeHelpers(); };
    benchTimeDispCopies(state, xfb, false, threads > 1 ? &wake : nullptr);
    gx::setDrawThreads(1);
    benchVectorForm(1);
}

// The display copy as a frame ends: the EFB cleared behind it. The colours
// are put back (outside the timing) so that every copy converts the same
// picture; threads and vector forms as above. The pokes are the caller's,
// and each block of lines is copied and cleared by the thread that cleared
// it last.
void BM_GxDisplayCopyAndClear(benchmark::State& state)
{
    gx::init();
    const u32 threads = u32(state.range(1));
    gx::setDrawThreads(threads);
    benchVectorForm(state.range(2));
    std::vector<u8> xfb = benchDispCopySetup(state.range(0) != 0);
    auto poke = [threads] {
        benchPokePicture();
        if (threads > 1)
            benchWakeHelpers();
    };
    benchTimeDispCopies(state, xfb, true, &poke);
    gx::setDrawThreads(1);
    benchVectorForm(1);
}

// A frame's draws as the pool leaves them: the whole EFB covered twice by
// untextured, blended quads that test and write depth, drawn in the pool's
// bands by whichever thread takes each, so that the rows' colour and depth
// lie in the caches of the threads that drew them.
void benchDrawFrame(u32 layer)
{
    gxbench::screenColourVertices();
    gx::setTexGenCount(0);
    gx::setTevStageCount(1);
    gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
    gx::setTevOp(0, gx::Tev_PassColor);
    gx::setZMode(true, gx::Compare_LessEqual, true);
    gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
    for (u32 pass = 0; pass < 2; ++pass)
        for (u32 y = 0; y < gx::EFB_HEIGHT; y += 38)
            for (u32 x = 0; x < gx::EFB_WIDTH; x += 64)
            {
                const f32 x0 = f32(x), y0 = f32(y), x1 = f32(x + 64), y1 = f32(y + 38);
                const f32 c[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
                gx::begin(gx::Primitive_Quads, 4);
                for (u32 i = 0; i < 4; ++i)
                {
                    gx::vertexPosition(c[i][0], c[i][1], 0.5f - 0.1f * f32(pass));
                    gx::vertexColor(0x80402000u + ((x * 3 + y * 5 + layer) << 8) + 0xC0 - pass * 0x40);
                }
            }
    gx::drawDone();
}

// The display copy and its clear after a frame drawn by the pool (outside
// the timing), as the game ends a frame: the threads that drew the rows
// hold them in their caches.
void BM_GxDisplayCopyAfterDraws(benchmark::State& state)
{
    gx::init();
    const u32 threads = u32(state.range(1));
    gx::setDrawThreads(threads);
    std::vector<u8> xfb = benchDispCopySetup(state.range(0) != 0);
    u32 layer = 0;
    auto draw = [&layer] { benchDrawFrame(layer++); };
    benchTimeDispCopies(state, xfb, true, &draw);
    gx::setDrawThreads(1);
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
// no AVX-512 forms), AVX2 with the host's dot products (avx512:0) and AVX2
// alone (avx512:-1).
BENCHMARK(BM_GxDisplayCopy)
    ->ArgsProduct({{0, 1}, {1, 4}, {1, 0, -1}})
    ->ArgNames({"filter", "threads", "avx512"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GxDisplayCopyAndClear)
    ->ArgsProduct({{0, 1}, {1, 4}, {1, 0, -1}})
    ->ArgNames({"filter", "threads", "avx512"})
    ->Unit(benchmark::kMicrosecond);
// Without and with the filter; the frame drawn and copied by the caller
// alone, and by the caller with three helpers.
BENCHMARK(BM_GxDisplayCopyAfterDraws)
    ->ArgsProduct({{0, 1}, {1, 4}})
    ->ArgNames({"filter", "threads"})
    ->Unit(benchmark::kMicrosecond);
// RGBA8 and G8 texels; a row of tiles per copy (as the video frame's copies),
// and the whole EFB at once.
BENCHMARK(BM_GxTexCopyRows)
    ->ArgsProduct({{gx::CopyFmt_RGBA8, gx::CopyFmt_G8}, {4, 456}})
    ->ArgNames({"format", "rows"})
    ->Unit(benchmark::kMicrosecond);
