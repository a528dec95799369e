// A decoded 854 x 480 video frame turned into an RGB texture by the console
// back end's texture stages (draw and copies through the graphics stand-in)
// against a plain scalar BT.601 loop over the same planes on the processor.
// The ratio prints. And a whole shown frame: the decoder's planes tiled into
// their plane textures (the consumer's copy) plus the stages, against a
// memcpy of the same planes; and the tiled copy alone against it.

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

// Both sides are even, so the chroma planes halve exactly to 427 x 240.
constexpr u32 VexoW = 854, VexoH = 480;
// Seconds for one frame of the scalar loop, left for BM_DrawVexo_854x480. It stays zero when the
// loop has not run, and no ratio is given then.
double s_scalarSeconds = 0.0;

struct VexoPlanes
{
    std::vector<u8> y, cb, cr;
    // cr takes its size from cb, which works because members are initialised in declaration order:
    // y, cb, cr. Moving cr ahead of cb would read a vector that does not exist yet.
    VexoPlanes() : y(size_t(VexoW) * VexoH), cb(size_t(VexoW / 2) * (VexoH / 2)), cr(cb.size())
    {
        // The remainders keep samples in the video ranges: luma runs from 16 to 16 + 219 = 235,
        // and both chroma planes from 16 to 240, with cr counting down from the top.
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
                // One chroma sample serves a 2 x 2 block of pixels. Pixel x = 3, y = 5 uses row 2,
                // column 1, so the index is 2 * 427 + 1 = 855.
                const size_t c = size_t(y / 2) * (VexoW / 2) + x / 2;
                // Fixed point with 8 fraction bits: 298 / 256 is about 1.164, which stretches luma
                // 16..235 to 0..255. For luma 235 and neutral chroma, 219 * 298 + 128 = 65390, and
                // shifting by 8 gives 255.
                const s32 l = 298 * (s32(planes.y[size_t(y) * VexoW + x]) - 16);
                const s32 u = s32(planes.cb[c]) - 128, v = s32(planes.cr[c]) - 128;
                u8* px = &rgba[(size_t(y) * VexoW + x) * 4];
                // Adding 128 before the shift rounds to nearest. Sums can leave the byte range, so
                // they are clamped: luma 16 with cr 16 gives (409 * -112 + 128) >> 8 = -179, which
                // becomes 0.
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
        // Copies no more than the smaller of the plane and the texture memory, because the tiled
        // buffer's size need not equal the plane's 854 x 480 or 427 x 240 bytes.
        std::copy_n(samples.begin(), std::min<size_t>(samples.size(), t.m_TexObj.dataSize),
                    static_cast<u8*>(t.m_adapterimplementationData));
    };
    fill(y, planes.y);
    fill(cb, planes.cb);
    fill(cr, planes.cr);
    // The stages take the planes as Y, Cr, Cb and then the output, not in the Y, Cb, Cr order used
    // when creating them. Swapping the two chroma planes would exchange the red and blue
    // differences without any error.
    Texture* textures[4] = {&y, &cr, &cb, &out};
    const double seconds = qkbench::timed(state, [&] {
        adapter.drawVexo(textures, 4);
        // Kept inside the timed body so that the measure includes waiting for the drawing to
        // finish, not just handing it over.
        gx::drawDone();
    });
    // The texture memory was made by the adapter, so it is given back through the adapter while
    // both are still alive.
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
// The memcpy baseline for both shown-frame benchmarks below; each leaves its ratio out while this
// is zero.
double s_shownMemcpySeconds = 0.0;

// A decoder plane whose rows are stride bytes apart, with only the first width bytes of a row
// belonging to the picture. For width 854 the stride is 918. stride must stay declared before
// bytes, whose size is computed from it.
struct ShownPlane
{
    u32 width, height, stride;
    std::vector<u8> bytes;
    ShownPlane(u32 w, u32 h, u8 seed)
        : width(w), height(h), stride(w + ShownBorder), bytes(size_t(stride) * h)
    {
        // The border bytes are filled along with the picture, and values stay within 16..235.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = u8(16 + (i * seed) % 220);
    }
};

// Copies the planes with their borders: 918 * 480 + 2 * 491 * 240 = 676,320 bytes, against 614,880
// bytes of picture. The ratios built on it are therefore against slightly more bytes than the
// tiling has to keep.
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

// The consumer's copy alone: the three planes tiled into their I8 textures.
void BM_ShownFrame_TiledPlaneCopy_854x480(benchmark::State& state)
{
    const ShownPlane planes[3] = {{VexoW, VexoH, 7}, {VexoW / 2, VexoH / 2, 3}, {VexoW / 2, VexoH / 2, 5}};
    std::vector<u8> tiled[3];
    // Sized for the picture at 8 bits a texel, without the border, since the border does not reach
    // the texture.
    for (u32 p = 0; p < 3; ++p)
        tiled[p].resize(GDK_buffer_TiledSize(planes[p].width, planes[p].height, 8));
    const double seconds = qkbench::timed(state, [&] {
        for (u32 p = 0; p < 3; ++p)
        {
            const ShownPlane& plane = planes[p];
            // The stride is passed apart from the width so that each source row starts in the
            // right place. Passing the width as stride would shear the picture, by 64 more bytes
            // on each row.
            GDK_buffer_TilePlaneI8ForWii(tiled[p].data(), u32(tiled[p].size()), plane.width, plane.height,
                                         plane.bytes.data(), u32(plane.bytes.size()), plane.stride, plane.width,
                                         plane.height);
        }
        benchmark::DoNotOptimize(tiled[2].data());
    });
    if (s_shownMemcpySeconds > 0.0)
        state.counters["x_memcpy"] = seconds / s_shownMemcpySeconds;
}
BENCHMARK(BM_ShownFrame_TiledPlaneCopy_854x480);

void BM_ShownFrame_TiledCopyAndStages_854x480(benchmark::State& state)
{
    const ShownPlane planes[3] = {{VexoW, VexoH, 7}, {VexoW / 2, VexoH / 2, 3}, {VexoW / 2, VexoH / 2, 5}};
    gx::init();
    // The thread count comes from the benchmark's argument. It is set on gx and not on the
    // adapter, so it outlasts this function and is put back to 1 at the end.
    gx::setDrawThreads(u32(state.range(0)));
    GFXAdapter_WII adapter;
    Texture y(URI(Path("shown_y"), 1)), cb(URI(Path("shown_cb"), 1)), cr(URI(Path("shown_cr"), 1)),
        out(URI(Path("shown_out"), 1));
    Texture* planeTextures[3] = {&y, &cb, &cr};
    for (u32 p = 0; p < 3; ++p)
        adapter.createDynamicTexture(planeTextures[p], planes[p].width, planes[p].height, TexturePixFormat::PF_L8);
    adapter.createDynamicTexture(&out, VexoW, VexoH, TexturePixFormat::PF_RGBA);
    // Y, Cr, Cb, output, as drawVexo expects, whereas planeTextures follows the order of planes.
    // The two arrays must not be merged.
    Texture* textures[4] = {&y, &cr, &cb, &out};
    const double seconds = qkbench::timed(state, [&] {
        for (u32 p = 0; p < 3; ++p)
        {
            const ShownPlane& plane = planes[p];
            // Tiles straight into the memory createDynamicTexture attached to the texture, so the
            // textures must exist before the first round. The tiling has to come before drawVexo,
            // which reads these planes.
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
    // Leaves the benchmarks that run afterwards with a single drawing thread, whatever the
    // argument was.
    gx::setDrawThreads(1);
}
// Drawing threads: the caller alone, and the caller with three helpers.
BENCHMARK(BM_ShownFrame_TiledCopyAndStages_854x480)->Arg(1)->Arg(4)->ArgName("threads");
} // namespace
