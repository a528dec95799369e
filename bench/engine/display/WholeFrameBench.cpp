// One whole frame of what the game draws while a song plays: the coach
// video's decoded planes tiled and turned into RGB by the texture stages,
// that picture on a full-screen quad, 500 textured quads with alpha
// (pictos, gauges, particles) and 2,000 glyph-sized quads of text, then the
// display copy. The counter gives the frame as a share of the 16.67 ms a
// frame may take.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "core/file/URI.h"
#include "engine/display/Texture.h"
#include "platform/gx/gx.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace QAN;

// The time budget of one frame at 60 frames a second, used to turn the measured seconds into a
// share.
constexpr double kWholeFrameSeconds = 1.0 / 60.0;
constexpr u32 kVideoW = 854, kVideoH = 480;

// Unlike a decoder plane with a border, rows here are packed, so the width also serves as the
// stride when the plane is tiled.
struct WholeFramePlane
{
    u32 width, height;
    std::vector<u8> bytes;
    WholeFramePlane(u32 w, u32 h, u32 seed) : width(w), height(h), bytes(size_t(w) * h)
    {
        // i / w is the row number, which shifts the pattern by one more step on each row, and the
        // remainder keeps values in 16..235. With w = 854 and seed 7, row 0 starts at 16 and row 1
        // at 16 + 5979 % 220 = 55.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = u8(16 + (i * seed + i / w) % 220);
    }
};

// A tiled texture of any format filled with a pattern that varies per texel.
std::vector<u8> wholeFrameTexels(u32 width, u32 height, gx::TexFormat format)
{
    std::vector<u8> t(gx::getTexBufferSize(width, height, format, false, 0));
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = u8(i * 13 + (i >> 5));
    return t;
}

// Screen-space quads: position, colour and one texture coordinate set,
// blended by their alpha over what is there.
void wholeFrameQuadState(const gx::TexObject& tex, bool modulate)
{
    // Maps pixels to clip space with y pointing down: x 0..640 becomes -1..1 and y 0..456 becomes
    // 1..-1, so (320, 228) lands at the centre. The 640 x 456 size must agree with the viewport
    // and the quads' coordinates.
    const f32 proj[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 456, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    const f32 identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    gx::setViewport(0.0f, 0.0f, 640.0f, 456.0f, 0.0f, 1.0f);
    gx::setScissor(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
    gx::setProjection(proj, gx::Projection_Orthographic);
    gx::loadPositionMatrix(identity, 0);
    gx::setCurrentMatrix(0);
    // Descriptors are cleared before the three used here are set, so an attribute left on by
    // earlier drawing is not expected in the vertex stream. What is enabled must match what
    // wholeFrameQuad sends for each vertex.
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
    gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_F32, 0);
    gx::setChannelCount(1);
    // Lighting is off and the material colour comes from the vertex, so the colour given to
    // wholeFrameQuad reaches the texture stage unchanged.
    gx::setChannelControl(false, gx::Source_Register, gx::Source_Vertex);
    // With the depth test and depth writes off, quads cover each other purely in drawing order:
    // video first, then pictos, then text.
    gx::setZMode(false, gx::Compare_LessEqual, false);
    gx::setAlphaCompare(gx::Compare_Always, 0, gx::AlphaOp_And, gx::Compare_Always, 0);
    gx::setColorUpdate(true);
    gx::setAlphaUpdate(true);
    gx::loadTexObject(tex, 0);
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setIndStageCount(0);
    gx::setTevStageCount(1);
    gx::setTevIndirect(0, false);
    gx::setTevOrder(0, 0, 0, gx::Channel_Color0);
    // Modulate multiplies the texel by the vertex colour, which lets the vertex alpha fade a quad.
    // Replace takes the texel alone, as the opaque video needs, and goes with blending switched
    // off below.
    gx::setTevOp(0, modulate ? gx::Tev_Modulate : gx::Tev_Replace);
    if (modulate)
        gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
    else
        gx::setBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
}

// Draws one rectangle from its top-left corner and size, going round the corners so the quad does
// not cross itself. The colour carries its alpha in the lowest byte. State must have been set by
// wholeFrameQuadState first, and each quad has its own begin and end, so that cost is counted per
// quad.
void wholeFrameQuad(f32 x, f32 y, f32 w, f32 h, u32 color, f32 u0, f32 v0, f32 u1, f32 v1)
{
    const f32 c[4][4] = {{x, y, u0, v0}, {x + w, y, u1, v0}, {x + w, y + h, u1, v1}, {x, y + h, u0, v1}};
    gx::begin(gx::Primitive_Quads, 4);
    for (u32 i = 0; i < 4; ++i)
    {
        gx::vertexPosition(c[i][0], c[i][1], 0.5f);
        gx::vertexColor(color);
        gx::vertexTexCoord(c[i][2], c[i][3]);
    }
    gx::end();
}

void BM_WholeFrame_VideoQuadsAndText(benchmark::State& state)
{
    const WholeFramePlane planes[3] = {{kVideoW, kVideoH, 7}, {kVideoW / 2, kVideoH / 2, 3}, {kVideoW / 2, kVideoH / 2, 5}};
    gx::init();
    gx::setDrawThreads(u32(state.range(0)));
    GFXAdapter_WII adapter;
    Texture y(URI(Path("frame_y"), 1)), cb(URI(Path("frame_cb"), 1)), cr(URI(Path("frame_cr"), 1)),
        video(URI(Path("frame_video"), 1));
    Texture* planeTextures[3] = {&y, &cb, &cr};
    for (u32 p = 0; p < 3; ++p)
        adapter.createDynamicTexture(planeTextures[p], planes[p].width, planes[p].height, TexturePixFormat::PF_L8);
    adapter.createDynamicTexture(&video, kVideoW, kVideoH, TexturePixFormat::PF_RGBA);
    // Y, Cr, Cb, output: the chroma order differs from planeTextures, which is matched to planes.
    Texture* videoTextures[4] = {&y, &cr, &cb, &video};

    // Pictos and gauges: a 64 x 64 RGBA8 sheet; text: a 256 x 256 IA8 glyph atlas.
    const std::vector<u8> sheet = wholeFrameTexels(64, 64, gx::TexFmt_RGBA8);
    const std::vector<u8> atlas = wholeFrameTexels(256, 256, gx::TexFmt_IA8);
    gx::TexObject sheetTex, atlasTex;
    // The texture object is given a pointer into sheet, as atlasTex is into atlas, so both vectors
    // must stay alive and unresized until drawing is done.
    gx::initTexObject(sheetTex, sheet.data(), u32(sheet.size()), 64, 64, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp,
                      false);
    gx::initTexObject(atlasTex, atlas.data(), u32(atlas.size()), 256, 256, gx::TexFmt_IA8, gx::Wrap_Clamp, gx::Wrap_Clamp,
                      false);
    // The display copy writes 2 bytes a pixel, so the buffer holds a full frame buffer of that
    // format.
    std::vector<u8> xfb(size_t(gx::EFB_WIDTH) * gx::EFB_HEIGHT * 2);

    const double seconds = qkbench::timed(state, [&] {
        for (u32 p = 0; p < 3; ++p)
        {
            const WholeFramePlane& plane = planes[p];
            GDK_buffer_TilePlaneI8ForWii(static_cast<u8*>(planeTextures[p]->m_adapterimplementationData),
                                         planeTextures[p]->m_TexObj.dataSize, plane.width, plane.height, plane.bytes.data(),
                                         u32(plane.bytes.size()), plane.width, plane.width, plane.height);
        }
        adapter.drawVexo(videoTextures, 4);

        // Set after drawVexo, because the texture stages need state of their own and the quad
        // draws the picture they have just produced.
        wholeFrameQuadState(video.m_TexObj, false);
        wholeFrameQuad(0.0f, 0.0f, 640.0f, 456.0f, 0xFFFFFFFF, 0.0f, 0.0f, 1.0f, 1.0f);

        wholeFrameQuadState(sheetTex, true);
        // The factors scatter the quads while keeping them on screen: x is at most 599 + 40 = 639
        // and y at most 415 + 40 = 455. Alpha runs from 64 to 255 and starts again at i = 192, so
        // blending is exercised at many strengths.
        for (u32 i = 0; i < 500; ++i)
            wholeFrameQuad(f32((i * 97) % 600), f32((i * 61) % 416), 40.0f, 40.0f, 0xFFFFFF00u | (64 + i % 192), 0.0f, 0.0f,
                           1.0f, 1.0f);

        wholeFrameQuadState(atlasTex, true);
        for (u32 i = 0; i < 2000; ++i)
        {
            // The atlas is treated as 16 x 16 cells of 16 texels each. Glyph 17 takes column 1,
            // row 1, so both u and v start at 1/16; after 256 glyphs the cells repeat.
            const f32 u = f32(i % 16) / 16.0f, v = f32((i / 16) % 16) / 16.0f;
            // Sixty glyphs to a line, 10 pixels apart. The 2,000 glyphs fill 33 lines and 20
            // places of another, whose top is 40 + 33 * 12 = 436 and whose bottom is 448, still on
            // the 456-line screen.
            wholeFrameQuad(f32(8 + (i % 60) * 10), f32(40 + (i / 60) * 12), 10.0f, 12.0f, 0xFFFFFFFF, u, v,
                           u + 1.0f / 16.0f, v + 1.0f / 16.0f);
        }

        gx::setDispCopySrc(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
        // The vertical scale call returns the number of lines to be copied, which depends on the
        // source height, so setDispCopySrc has to come first.
        gx::setDispCopyDst(gx::EFB_WIDTH, gx::setDispCopyYScale(1.0f));
        // The last argument asks for the frame buffer to be cleared after the copy, so a round
        // does not start on the previous round's picture.
        gx::copyDisp(xfb.data(), u32(xfb.size()), true);
        gx::drawDone();
        benchmark::DoNotOptimize(xfb.data());
    });
    for (Texture* t : {&y, &cb, &cr, &video})
        adapter.cleanupTexture(t);
    state.counters["frame_ms"] = seconds * 1000.0;
    // 1.0 means the frame uses its whole budget; a frame of 8.33 ms gives about 0.5.
    state.counters["x_frame_budget"] = seconds / kWholeFrameSeconds;
    // The thread count outlasts this function, so it is put back for whatever runs next.
    gx::setDrawThreads(1);
}
// Drawing threads: the caller alone, and the caller with three helpers.
BENCHMARK(BM_WholeFrame_VideoQuadsAndText)->Arg(1)->Arg(4)->ArgName("threads")->Unit(benchmark::kMillisecond);
} // namespace
