// Speed of the graphics stand-in's rasteriser. The frame benchmark draws what
// a busy game frame asks for: 2,000 textured, alpha-blended quads of 24 x 24
// pixels through two stages. Its counters give the frame time as a share of
// the 16.67 ms a frame may take and as a multiple of clearing the EFB's
// colour and depth with memset.

#include "platform/gx/gx.h"
#include "common/BenchGxSetup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
constexpr f64 kFrameSeconds = 1.0 / 60.0;

std::vector<u8> benchTexture()
{
    // 32 x 32 RGBA8 in 4 x 4 blocks: (alpha, red) pairs then (green, blue) pairs.
    std::vector<u8> t(32 * 32 * 4);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = u8(i * 7 + (i >> 6));
    return t;
}

void benchSetup(const gx::TexObject& tex, bool textured)
{
    gxbench::screenColourVertices();
    gx::setZMode(true, gx::Compare_LessEqual, false);
    gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
    if (!textured)
    {
        gx::setTevStageCount(1);
        gx::setTexGenCount(0);
        gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
        gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_RasC);
        gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_RasA);
        return;
    }
    gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_F32, 0);
    gx::loadTexObject(tex, 0);
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setTevStageCount(2);
    gx::setTevOrder(0, 0, 0, gx::Channel_Color0);
    gx::setTevColorIn(0, gx::CC_Zero, gx::CC_TexC, gx::CC_RasC, gx::CC_Zero);
    gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_TexA, gx::CA_RasA, gx::CA_Zero);
    gx::setTevColor(gx::Reg_0, 0x40608080);
    gx::setTevOrder(1, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
    gx::setTevColorIn(1, gx::CC_CPrev, gx::CC_C0, gx::CC_A0, gx::CC_Zero);
    gx::setTevAlphaIn(1, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_APrev);
}

void benchQuad(f32 x, f32 y, f32 side, bool textured)
{
    const f32 c[4][2] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    const f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    gx::begin(gx::Primitive_Quads, 4);
    for (u32 i = 0; i < 4; ++i)
    {
        gx::vertexPosition(c[i][0], c[i][1], 0.5f);
        gx::vertexColor(0xFFE0C0B0);
        if (textured)
            gx::vertexTexCoord(uv[i][0], uv[i][1]);
    }
}

// The whole 640 x 456 frame, the texture over it once, drawn to the end.
void benchWholeFrameQuad()
{
    const f32 c[4][4] = {{0, 0, 0, 0}, {640, 0, 1, 0}, {640, 456, 1, 1}, {0, 456, 0, 1}};
    gx::begin(gx::Primitive_Quads, 4);
    for (u32 i = 0; i < 4; ++i)
    {
        gx::vertexPosition(c[i][0], c[i][1], 0.5f);
        gx::vertexColor(0xFFE0C0B0);
        gx::vertexTexCoord(c[i][2], c[i][3]);
    }
    gx::drawDone();
}

f64 benchMemsetSeconds()
{
    std::vector<u8> color(640 * 456 * 4);
    std::vector<u32> depth(640 * 456);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i)
    {
        std::memset(color.data(), i, color.size());
        std::memset(depth.data(), i, depth.size() * 4);
        benchmark::DoNotOptimize(color.data());
        benchmark::DoNotOptimize(depth.data());
    }
    return std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count() / 50.0;
}

// The mean time of the state's frames of `count` quads of `side` pixels
// spread over the screen, each frame done when every draw is: draws may
// wait to be drawn together.
f64 benchFramesOfQuads(benchmark::State& state, u32 count, f32 side)
{
    const u32 spreadX = 640 - u32(side), spreadY = 456 - u32(side);
    f64 seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (u32 i = 0; i < count; ++i)
            benchQuad(f32((i * 97) % spreadX), f32((i * 61) % spreadY), side, true);
        gx::drawDone();
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds / f64(state.iterations());
}

// 2,000 blended quads of 24 x 24 pixels over a 32 x 32 RGBA8 texture, its
// depth tested before shading; with alphaTested, the alpha compare on
// (texels of alpha 64 or less left out) and the depth tested and written
// after shading, as the song's sprites with cut-out edges are drawn.
void benchFrameOfBlendedQuads(benchmark::State& state, bool alphaTested)
{
    gx::init();
    gx::setDrawThreads(u32(state.range(0)));
    const std::vector<u8> texels = benchTexture();
    gx::TexObject tex;
    gx::initTexObject(tex, texels.data(), u32(texels.size()), 32, 32, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    benchSetup(tex, true);
    if (alphaTested)
    {
        gx::setZMode(true, gx::Compare_LessEqual, true);
        gx::setZCompareBeforeTexture(false);
        gx::setAlphaCompare(gx::Compare_Greater, 64, gx::AlphaOp_And, gx::Compare_Always, 0);
    }
    const f64 frame = benchFramesOfQuads(state, 2000, 24.0f);
    state.counters["frame_ms"] = frame * 1000.0;
    state.counters["x_frame_budget"] = frame / kFrameSeconds;
    if (!alphaTested)
        state.counters["x_memset_efb"] = frame / benchMemsetSeconds();
    gx::setDrawThreads(1);
}

void BM_GxFrameOfBlendedQuads(benchmark::State& state) { benchFrameOfBlendedQuads(state, false); }
// Drawing threads: the caller alone, and the caller with three helpers.
BENCHMARK(BM_GxFrameOfBlendedQuads)->Arg(1)->Arg(2)->Arg(4)->ArgName("threads")->Unit(benchmark::kMillisecond);

void BM_GxFrameOfAlphaTestedQuads(benchmark::State& state) { benchFrameOfBlendedQuads(state, true); }
BENCHMARK(BM_GxFrameOfAlphaTestedQuads)->Arg(1)->Arg(4)->ArgName("threads")->Unit(benchmark::kMillisecond);

// The frame's stages and blend over sprites drawn smaller than their
// texture, as menus and the song's pictos are: 1,000 quads of 40 x 40 pixels
// from a 128 x 128 RGBA8 sheet with its mip levels, filtered between two.
void BM_GxFrameOfMinifiedQuads(benchmark::State& state)
{
    gx::init();
    gx::setDrawThreads(u32(state.range(0)));
    std::vector<u8> texels(gx::getTexBufferSize(128, 128, gx::TexFmt_RGBA8, true, 7));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = u8(i * 11 + (i >> 7));
    gx::TexObject tex;
    gx::initTexObject(tex, texels.data(), u32(texels.size()), 128, 128, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, true);
    gx::initTexObjectLod(tex, gx::Filter_LinMipLin, gx::Filter_Linear, 0.0f, 7.0f, 0.0f);
    benchSetup(tex, true);
    state.counters["x_frame_budget"] = benchFramesOfQuads(state, 1000, 40.0f) / kFrameSeconds;
    gx::setDrawThreads(1);
}
BENCHMARK(BM_GxFrameOfMinifiedQuads)->Arg(1)->Arg(4)->ArgName("threads")->Unit(benchmark::kMillisecond);

// A video frame as a game shows it: an 854 x 480 RGBA8 texture bound with
// its repeat wrap (sides that are not powers of two) stretched over the
// whole 640 x 456 frame, modulated and blended as the frame benchmark's quads.
void BM_GxVideoQuadRepeatWrap(benchmark::State& state)
{
    gx::init();
    std::vector<u8> texels(gx::getTexBufferSize(854, 480, gx::TexFmt_RGBA8, false, 0));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = u8(i * 13 + (i >> 5));
    gx::TexObject tex;
    gx::initTexObject(tex, texels.data(), u32(texels.size()), 854, 480, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    benchSetup(tex, true);
    for (auto _ : state)
    {
        benchWholeFrameQuad();
    }
}
BENCHMARK(BM_GxVideoQuadRepeatWrap)->Unit(benchmark::kMillisecond);

// A new picture shown whole, as a loading screen is: a 640 x 456 CMPR
// texture over the whole frame, one byte of it rewritten before each draw so
// that every draw is the first of texels the stand-in has not seen.
void BM_GxNewCmprPicture(benchmark::State& state)
{
    gx::init();
    std::vector<u8> texels(gx::getTexBufferSize(640, 456, gx::TexFmt_CMPR, false, 0));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = u8(i * 97 + (i >> 3) * 31 + 5);
    gx::TexObject tex;
    gx::initTexObject(tex, texels.data(), u32(texels.size()), 640, 456, gx::TexFmt_CMPR, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    benchSetup(tex, true);
    u32 frame = 0;
    f64 seconds = 0.0;
    for (auto _ : state)
    {
        texels[(frame++ * 4099) % texels.size()] ^= 0x5A;
        const auto start = std::chrono::steady_clock::now();
        benchWholeFrameQuad();
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["x_frame_budget"] = seconds / f64(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_GxNewCmprPicture)->Unit(benchmark::kMillisecond);

// Fill rate: full-screen untextured quads, and their time as a multiple of
// memset of the same pixels.
void BM_GxFillRate(benchmark::State& state)
{
    gx::init();
    gx::setDrawThreads(u32(state.range(0)));
    gx::TexObject none;
    benchSetup(none, false);
    f64 seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchQuad(0, 0, 640, false);
        // A large draw may be handed to the drawing threads: the fill is done when they are.
        gx::drawDone();
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["pixels_per_s"] = benchmark::Counter(f64(state.iterations()) * 640 * 456, benchmark::Counter::kIsRate);
    // Against memset of the same pixels' colour bytes.
    std::vector<u8> color(640 * 456 * 4);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i)
    {
        std::memset(color.data(), i, color.size());
        benchmark::DoNotOptimize(color.data());
        benchmark::ClobberMemory();
    }
    const f64 memsetSeconds = std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count() / 50.0;
    state.counters["x_memset"] = seconds / f64(state.iterations()) / memsetSeconds;
    gx::setDrawThreads(1);
}
BENCHMARK(BM_GxFillRate)->Arg(1)->Arg(4)->ArgName("threads")->Unit(benchmark::kMillisecond);

// Triangle throughput: small textured triangles, the set-up cost dominates.
void BM_GxSmallTriangles(benchmark::State& state)
{
    gx::init();
    const std::vector<u8> texels = benchTexture();
    gx::TexObject tex;
    gx::initTexObject(tex, texels.data(), u32(texels.size()), 32, 32, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    benchSetup(tex, true);
    u32 i = 0;
    for (auto _ : state)
    {
        benchQuad(f32((i * 97) % 630), f32((i * 61) % 446), 4.0f, true);
        ++i;
    }
    state.counters["triangles_per_s"] = benchmark::Counter(f64(state.iterations()) * 2, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GxSmallTriangles);
} // namespace
