// The bilinear sampler alone, on runs shaped as the game's draws give them:
// screen-aligned quads whose rows follow each other in a run of 128 samples.
// Isolates the sampler from the rest of the frame, whose time varies more.

#include "platform/gx/GxInternal.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
struct SamplerCase
{
    const char* name;
    gx::TexFormat format;
    u32 width, height;   // the texture
    u32 quadW, quadH;    // the quad's pixels
    f32 u0, v0, u1, v1;  // its texture coordinates
    gx::WrapMode wrap = gx::Wrap_Clamp;
};

// Pictos on a 64 x 64 RGBA8 sheet (40 x 40 pixels); glyphs of a 256 x 256
// IA8 atlas (10 x 12); a video plane at one texel a pixel (the 640 x 456
// region of an 854 x 480 I8 plane, and the 214 x 456 one beside it).
const SamplerCase kSamplerCases[] = {
    {"rgba8_sheet_40x40", gx::TexFmt_RGBA8, 64, 64, 40, 40, 0.0f, 0.0f, 1.0f, 1.0f},
    {"ia8_glyph_10x12", gx::TexFmt_IA8, 256, 256, 10, 12, 0.25f, 0.5f, 0.25f + 1.0f / 16.0f, 0.5f + 1.0f / 16.0f},
    {"i8_video_214x456", gx::TexFmt_I8, 854, 480, 214, 456, 640.0f / 854.0f, 0.0f, 1.0f, 456.0f / 480.0f},
    {"i8_video_640x456", gx::TexFmt_I8, 854, 480, 640, 456, 0.0f, 0.0f, 640.0f / 854.0f, 456.0f / 480.0f},
};

// Samples the case's quad run by run; inside a draw's stretch of sampling
// (`inDraw`, the texels unchanged) where asked, as the rasteriser samples.
void sampleRuns(benchmark::State& state, const SamplerCase& c, bool inDraw)
{
    state.SetLabel(c.name);
    std::vector<u8> texels(gx::getTexBufferSize(c.width, c.height, c.format, false, 0));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = u8(i * 13 + (i >> 5));
    gx::TexObject obj;
    gx::initTexObject(obj, texels.data(), u32(texels.size()), c.width, c.height, c.format, c.wrap, c.wrap, false);
    gx::Sampler smp;
    gx::prepareSampler(obj, smp);
    // The quad's pixel centres, row after row, as the runs hold them.
    const u32 pixels = c.quadW * c.quadH;
    std::vector<f32> s(pixels), t(pixels);
    const f32 ds = (c.u1 - c.u0) / f32(c.quadW), dt = (c.v1 - c.v0) / f32(c.quadH);
    for (u32 i = 0; i < pixels; ++i)
    {
        s[i] = c.u0 + ds * (f32(i % c.quadW) + 0.5f);
        t[i] = c.v0 + dt * (f32(i / c.quadW) + 0.5f);
    }
    static s32 rows[4][gx::RUN_PIXELS];
    s32* const lanes[4] = {rows[0], rows[1], rows[2], rows[3]};
    auto quad = [&] {
        for (u32 i = 0; i < pixels; i += gx::RUN_PIXELS)
        {
            const u32 n = pixels - i < gx::RUN_PIXELS ? pixels - i : gx::RUN_PIXELS;
            gx::sampleTextureRows(smp, s.data() + i, t.data() + i, nullptr, n, lanes);
        }
    };
    for (auto _ : state)
    {
        if (inDraw)
        {
            const gx::TexDrawScope draw;
            quad();
        }
        else
            quad();
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(s64(state.iterations()) * pixels);
}

void BM_GxSampleRuns(benchmark::State& state) { sampleRuns(state, kSamplerCases[state.range(0)], false); }
BENCHMARK(BM_GxSampleRuns)->DenseRange(0, 3)->ArgName("shape");

// Small textures sampled by draws, one quad a draw: the RGBA8 sheet's pictos,
// the frame benchmark's 24 x 24 quads of a 32 x 32 RGBA8 texture, glyphs of a
// small IA8 font.
const SamplerCase kDrawCases[] = {
    kSamplerCases[0],
    {"rgba8_32x32_24x24", gx::TexFmt_RGBA8, 32, 32, 24, 24, 0.0f, 0.0f, 1.0f, 1.0f, gx::Wrap_Repeat},
    {"ia8_font_64x64_24x24", gx::TexFmt_IA8, 64, 64, 24, 24, 0.0f, 0.0f, 0.5f, 0.5f},
};

void BM_GxSampleRunsInDraws(benchmark::State& state) { sampleRuns(state, kDrawCases[state.range(0)], true); }
BENCHMARK(BM_GxSampleRunsInDraws)->DenseRange(0, 2)->ArgName("shape");
} // namespace
