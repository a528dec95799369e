// A decoded 854 x 480 video frame turned into an RGB texture by the console
// back end's texture stages (draw and copies through the graphics stand-in)
// against a plain scalar BT.601 loop over the same planes on the processor.
// The ratio prints. And a whole shown frame: the decoder's planes tiled into
// their plane textures (the consumer's copy) plus the stages, against a
// memcpy of the same planes.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "core/file/URI.h"
#include "engine/display/Texture.h"
#include "platform/gx/gx.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
using namespace QAN;

constexpr u32 VexoW = 854, VexoH = 480;
double s_scalarSeconds = 0.0;

struct VexoPlanes
{
    std::vector<u8> y, cb, cr;
    VexoPlanes() : y(size_t(VexoW) * VexoH), cb(size_t(VexoW / 2) * (VexoH / 2)), cr(cb.size())
    {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = u8(16 + (i * 7) % 220);
        for (size_t i = 0; i < cb.size(); ++i)
        {
            cb[i] = u8(16 + (i * 3) % 225);
            cr[i] = u8(240 - (i * 5) % 225);
        }
    }
};

void BM_ScalarBt601_854x480(benchmark::State& state)
{
    const VexoPlanes planes;
    std::vector<u8> rgba(size_t(VexoW) * VexoH * 4);
    auto clamp8 = [](s32 v) { return u8(std::clamp(v, 0, 255)); };
    s_scalarSeconds = qkbench::timed(state, [&] {
        for (u32 y = 0; y < VexoH; ++y)
            for (u32 x = 0; x < VexoW; ++x)
            {
                const size_t c = size_t(y / 2) * (VexoW / 2) + x / 2;
                const s32 l = 298 * (s32(planes.y[size_t(y) * VexoW + x]) - 16);
                const s32 u = s32(planes.cb[c]) - 128, v = s32(planes.cr[c]) - 128;
                u8* px = &rgba[(size_t(y) * VexoW + x) * 4];
                px[0] = clamp8((l + 409 * v + 128) >> 8);
                px[1] = clamp8((l - 100 * u - 208 * v + 128) >> 8);
                px[2] = clamp8((l + 516 * u + 128) >> 8);
                px[3] = 255;
            }
        benchmark::DoNotOptimize(rgba.data());
    });
}
BENCHMARK(BM_ScalarBt601_854x480);

void BM_DrawVexo_854x480(benchmark::State& state)
{
    const VexoPlanes planes;
    gx::init();
    GFXAdapter_WII adapter;
    Texture y(URI(Path("vexo_y"), 1)), cb(URI(Path("vexo_cb"), 1)), cr(URI(Path("vexo_cr"), 1)),
        out(URI(Path("vexo_out"), 1));
    adapter.createDynamicTexture(&y, VexoW, VexoH, TexturePixFormat::PF_L8);
    adapter.createDynamicTexture(&cb, VexoW / 2, VexoH / 2, TexturePixFormat::PF_L8);
    adapter.createDynamicTexture(&cr, VexoW / 2, VexoH / 2, TexturePixFormat::PF_L8);
    adapter.createDynamicTexture(&out, VexoW, VexoH, TexturePixFormat::PF_RGBA);
    // The planes' bytes as they are: the cost does not depend on the layout.
    auto fill = [](Texture& t, const std::vector<u8>& samples) {
        std::copy_n(samples.begin(), std::min<size_t>(samples.size(), t.m_TexObj.dataSize),
                    static_cast<u8*>(t.m_adapterimplementationData));
    };
    fill(y, planes.y);
    fill(cb, planes.cb);
    fill(cr, planes.cr);
    Texture* textures[4] = {&y, &cr, &cb, &out};
    const double seconds = qkbench::timed(state, [&] {
        adapter.drawVexo(textures, 4);
        gx::drawDone();
    });
    for (Texture* t : {&y, &cb, &cr, &out})
        adapter.cleanupTexture(t);
    if (s_scalarSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / s_scalarSeconds;
        std::printf("854 x 480 video frame through the texture stages / scalar BT.601 loop: %.2f\n",
                    seconds / s_scalarSeconds);
    }
}
BENCHMARK(BM_DrawVexo_854x480);
// The decoder's rows carry a border past the picture.
constexpr u32 ShownBorder = 64;
double s_shownMemcpySeconds = 0.0;

struct ShownPlane
{
    u32 width, height, stride;
    std::vector<u8> bytes;
    ShownPlane(u32 w, u32 h, u8 seed)
        : width(w), height(h), stride(w + ShownBorder), bytes(size_t(stride) * h)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = u8(16 + (i * seed) % 220);
    }
};

void BM_ShownFrame_MemcpyPlanes_854x480(benchmark::State& state)
{
    const ShownPlane planes[3] = {{VexoW, VexoH, 7}, {VexoW / 2, VexoH / 2, 3}, {VexoW / 2, VexoH / 2, 5}};
    std::vector<u8> out[3];
    for (u32 p = 0; p < 3; ++p)
        out[p].resize(planes[p].bytes.size());
    s_shownMemcpySeconds = qkbench::timed(state, [&] {
        for (u32 p = 0; p < 3; ++p)
            std::memcpy(out[p].data(), planes[p].bytes.data(), planes[p].bytes.size());
        benchmark::DoNotOptimize(out[2].data());
    });
}
BENCHMARK(BM_ShownFrame_MemcpyPlanes_854x480);

void BM_ShownFrame_TiledCopyAndStages_854x480(benchmark::State& state)
{
    const ShownPlane planes[3] = {{VexoW, VexoH, 7}, {VexoW / 2, VexoH / 2, 3}, {VexoW / 2, VexoH / 2, 5}};
    gx::init();
    gx::setDrawThreads(u32(state.range(0)));
    GFXAdapter_WII adapter;
    Texture y(URI(Path("shown_y"), 1)), cb(URI(Path("shown_cb"), 1)), cr(URI(Path("shown_cr"), 1)),
        out(URI(Path("shown_out"), 1));
    Texture* planeTextures[3] = {&y, &cb, &cr};
    for (u32 p = 0; p < 3; ++p)
        adapter.createDynamicTexture(planeTextures[p], planes[p].width, planes[p].height, TexturePixFormat::PF_L8);
    adapter.createDynamicTexture(&out, VexoW, VexoH, TexturePixFormat::PF_RGBA);
    Texture* textures[4] = {&y, &cr, &cb, &out};
    const double seconds = qkbench::timed(state, [&] {
        for (u32 p = 0; p < 3; ++p)
        {
            const ShownPlane& plane = planes[p];
            GDK_buffer_TilePlaneI8ForWii(static_cast<u8*>(planeTextures[p]->m_adapterimplementationData),
                                         planeTextures[p]->m_TexObj.dataSize, plane.width, plane.height,
                                         plane.bytes.data(), u32(plane.bytes.size()), plane.stride, plane.width,
                                         plane.height);
        }
        adapter.drawVexo(textures, 4);
        gx::drawDone();
    });
    for (Texture* t : {&y, &cb, &cr, &out})
        adapter.cleanupTexture(t);
    if (s_shownMemcpySeconds > 0.0)
    {
        state.counters["ratio"] = seconds / s_shownMemcpySeconds;
        std::printf("854 x 480 shown frame (tiled plane copy + texture stages) / memcpy of the planes: %.1f\n",
                    seconds / s_shownMemcpySeconds);
    }
    gx::setDrawThreads(1);
}
// Drawing threads: the caller alone, and the caller with three helpers.
BENCHMARK(BM_ShownFrame_TiledCopyAndStages_854x480)->Arg(1)->Arg(4)->ArgName("threads");
} // namespace

namespace
{
// What a song's frame asks of the graphics stand-in: the coach video's
// decoded planes tiled and turned into its RGB texture, that texture over the
// whole screen, 500 alpha-blended textured quads (pictos, gauges, particles:
// 40 x 40 from a 32 x 32 RGBA8 picture), 2,000 glyph-sized quads (12 x 16
// from an IA8 font page) and the display copy. Its time prints as a fraction
// of the 16.67 ms a frame may take.
constexpr f64 WholeFrameBudget = 1.0 / 60.0;

void wholeFrameState(const gx::TexObject& tex, bool blend, bool modulate)
{
    const f32 proj[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 456, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    const f32 identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    gx::setProjection(proj, gx::Projection_Orthographic);
    gx::loadPositionMatrix(identity, 0);
    gx::setCurrentMatrix(0);
    gx::setViewport(0.0f, 0.0f, 640.0f, 456.0f, 0.0f, 1.0f);
    gx::setScissor(0, 0, 640, 456);
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
    gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_F32, 0);
    gx::setChannelCount(1);
    gx::setChannelControl(false, gx::Source_Register, gx::Source_Vertex);
    gx::setZMode(false, gx::Compare_Always, false);
    if (blend)
        gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
    else
        gx::setBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
    gx::loadTexObject(tex, 0);
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setTevStageCount(1);
    gx::setTevOrder(0, 0, 0, gx::Channel_Color0);
    gx::setTevOp(0, modulate ? gx::Tev_Modulate : gx::Tev_Replace);
}

void wholeFrameQuad(f32 x, f32 y, f32 w, f32 h, u32 color, f32 u0, f32 v0, f32 u1, f32 v1)
{
    const f32 c[4][4] = {{x, y, u0, v0}, {x + w, y, u1, v0}, {x + w, y + h, u1, v1}, {x, y + h, u0, v1}};
    gx::begin(gx::Primitive_Quads, 4);
    for (const auto& v : c)
    {
        gx::vertexPosition(v[0], v[1], 0.5f);
        gx::vertexColor(color);
        gx::vertexTexCoord(v[2], v[3]);
    }
}

void BM_WholeSongFrame(benchmark::State& state)
{
    const ShownPlane planes[3] = {{VexoW, VexoH, 7}, {VexoW / 2, VexoH / 2, 3}, {VexoW / 2, VexoH / 2, 5}};
    gx::init();
    gx::setDrawThreads(u32(state.range(0)));
    GFXAdapter_WII adapter;
    Texture y(URI(Path("frame_y"), 1)), cb(URI(Path("frame_cb"), 1)), cr(URI(Path("frame_cr"), 1)),
        out(URI(Path("frame_out"), 1));
    Texture* planeTextures[3] = {&y, &cb, &cr};
    for (u32 p = 0; p < 3; ++p)
        adapter.createDynamicTexture(planeTextures[p], planes[p].width, planes[p].height, TexturePixFormat::PF_L8);
    adapter.createDynamicTexture(&out, VexoW, VexoH, TexturePixFormat::PF_RGBA);
    Texture* textures[4] = {&y, &cr, &cb, &out};
    // The pictures: 32 x 32 RGBA8 with varied alpha, a 256 x 256 IA8 font page.
    std::vector<u8> picture(32 * 32 * 4), font(256 * 256 * 2);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = u8(i * 7 + (i >> 6));
    for (size_t i = 0; i < font.size(); ++i)
        font[i] = u8((i * 13) ^ (i >> 9));
    gx::TexObject video, pictureTex, fontTex;
    gx::initTexObject(video, out.m_TexObj.data, out.m_TexObj.dataSize, VexoW, VexoH, gx::TexFmt_RGBA8, gx::Wrap_Clamp,
                      gx::Wrap_Clamp, false);
    gx::initTexObject(pictureTex, picture.data(), u32(picture.size()), 32, 32, gx::TexFmt_RGBA8, gx::Wrap_Clamp,
                      gx::Wrap_Clamp, false);
    gx::initTexObject(fontTex, font.data(), u32(font.size()), 256, 256, gx::TexFmt_IA8, gx::Wrap_Clamp, gx::Wrap_Clamp,
                      false);
    const u8 pattern[12][2] = {};
    const u8 taps[7] = {0, 0, 21, 22, 21, 0, 0};
    std::vector<u8> xfb;
    const double seconds = qkbench::timed(state, [&] {
        for (u32 p = 0; p < 3; ++p)
        {
            const ShownPlane& plane = planes[p];
            GDK_buffer_TilePlaneI8ForWii(static_cast<u8*>(planeTextures[p]->m_adapterimplementationData),
                                         planeTextures[p]->m_TexObj.dataSize, plane.width, plane.height,
                                         plane.bytes.data(), u32(plane.bytes.size()), plane.stride, plane.width,
                                         plane.height);
        }
        adapter.drawVexo(textures, 4);
        wholeFrameState(video, false, false);
        wholeFrameQuad(0, 0, 640, 456, 0xFFFFFFFF, 0, 0, 1, 1);
        wholeFrameState(pictureTex, true, true);
        for (u32 i = 0; i < 500; ++i)
            wholeFrameQuad(f32((i * 97) % 600), f32((i * 61) % 416), 40, 40, 0xFFE0C0B0, 0, 0, 1, 1);
        wholeFrameState(fontTex, true, true);
        for (u32 i = 0; i < 2000; ++i)
        {
            const f32 u = f32(i % 21) * 12.0f / 256.0f, v = f32((i / 21) % 16) * 16.0f / 256.0f;
            wholeFrameQuad(f32(20 + (i % 50) * 12), f32(40 + (i / 50) * 10), 12, 16, 0xFFFFFFFF, u, v,
                           u + 12.0f / 256.0f, v + 16.0f / 256.0f);
        }
        gx::setCopyFilter(false, pattern, false, taps);
        gx::setDispCopySrc(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
        gx::setDispCopyDst(gx::EFB_WIDTH, gx::setDispCopyYScale(1.0f));
        xfb.resize(gx::getDispCopySize());
        gx::copyDisp(xfb.data(), u32(xfb.size()), true);
        gx::drawDone();
        benchmark::DoNotOptimize(xfb.data());
    });
    for (Texture* t : {&y, &cb, &cr, &out})
        adapter.cleanupTexture(t);
    state.counters["frame_ms"] = seconds * 1000.0;
    state.counters["x_frame_budget"] = seconds / WholeFrameBudget;
    std::printf("whole song frame (video, 500 quads, 2,000 glyphs, display copy) with %d drawing thread(s) / frame budget: %.2f\n",
                int(state.range(0)), seconds / WholeFrameBudget);
    gx::setDrawThreads(1);
}
// The caller alone, and the caller with three helpers.
BENCHMARK(BM_WholeSongFrame)->Arg(1)->Arg(4)->ArgName("threads")->Unit(benchmark::kMillisecond);
} // namespace
