#include "platform/gx/GxInternal.h"
#include "platform/gx/GxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <thread>

using namespace gxtest;

namespace
{
u32 countPixels(u32 rgba)
{
    u32 n = 0;
    for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
        for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
            n += gx::peekColor(x, y) == rgba ? 1u : 0u;
    return n;
}

// The EFB's colour bytes once every draw is drawn.
std::vector<u8> drawnColorBytes()
{
    gx::drawDone();
    const u8* efb = gx::efbColorBytes();
    return std::vector<u8>(efb, efb + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
}

// A perspective projection in the library's form: depth -1..0 from near to far.
void setPerspective(f32 nearZ, f32 farZ)
{
    const f32 a = f32(gx::EFB_WIDTH) / f32(gx::EFB_HEIGHT);
    const f32 proj[4][4] = {
        {1.0f / a, 0.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, -nearZ / (farZ - nearZ), -farZ * nearZ / (farZ - nearZ)},
        {0.0f, 0.0f, -1.0f, 0.0f},
    };
    gx::setProjection(proj, gx::Projection_Perspective);
}
// Two 16 x 16 RGBA8 textures of unlike texels, which they keep.
struct TwoTextures
{
    std::vector<u8> tiled[2];
    gx::TexObject tex[2];
    TwoTextures()
    {
        for (u32 k = 0; k < 2; ++k)
        {
            std::vector<u8> rgba(16 * 16 * 4);
            for (size_t i = 0; i < rgba.size(); ++i)
                rgba[i] = u8(i * (k == 0 ? 37 : 11) + (i >> 4) * (k + 3));
            tiled[k] = tileRGBA8(rgba, 16, 16);
            gx::initTexObject(tex[k], tiled[k].data(), u32(tiled[k].size()), 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
        }
    }
};
} // namespace

TEST(GxDraw, PackedColourIsTheValueNotTheBytes)
{
    setup2D();
    quadColored(0, 0, 8, 8, 0.5f, 0x11223344);
    EXPECT_EQ(gx::peekColor(4, 4), 0x11223344u);

    // The same word read from an indexed colour array.
    const u32 colors[1] = {0xA1B2C3D4};
    const f32 positions[4][3] = {{10, 0, 0.5f}, {18, 0, 0.5f}, {18, 8, 0.5f}, {10, 8, 0.5f}};
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Index8);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Index8);
    gx::setArray(gx::Attribute_Position, positions, 12, sizeof(positions));
    gx::setArray(gx::Attribute_Color0, colors, 4, sizeof(colors));
    gx::begin(gx::Primitive_Quads, 4);
    for (u8 i = 0; i < 4; ++i)
    {
        gx::vertexIndex8(i);
        gx::vertexIndex8(0);
    }
    EXPECT_EQ(gx::peekColor(14, 4), 0xA1B2C3D4u);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST(GxDraw, IndexedPositionsFixedPointAndMatrixIndex)
{
    setup2D();
    // s16 positions with 4 fraction bits: 16 means 1.0.
    const s16 positions[4][2] = {{0, 0}, {16 * 8, 0}, {16 * 8, 16 * 8}, {0, 16 * 8}};
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_MatrixIndex, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Index16);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 2, gx::Component_S16, 4);
    gx::setArray(gx::Attribute_Position, positions, 4, sizeof(positions));
    const f32 moved[3][4] = {{1, 0, 0, 100}, {0, 1, 0, 50}, {0, 0, 1, 0.5f}};
    gx::loadPositionMatrix(moved, gx::positionMatrixId(2));
    gx::begin(gx::Primitive_Quads, 4);
    for (u16 i = 0; i < 4; ++i)
    {
        gx::vertexMatrixIndex(u8(gx::positionMatrixId(2)));
        gx::vertexIndex16(i);
        gx::vertexColor(0xFF0000FF);
    }
    EXPECT_EQ(gx::peekColor(104, 54), 0xFF0000FFu);
    EXPECT_EQ(gx::peekColor(4, 4), 0x000000FFu);
    EXPECT_EQ(gx::peekColor(108, 54), 0x000000FFu);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST(GxDraw, DepthComparisons)
{
    struct Case
    {
        gx::Compare func;
        bool less, equal, greater;  // drawn when the new depth is below, at, above the stored one
    };
    const Case cases[] = {
        {gx::Compare_Never, false, false, false},       {gx::Compare_Less, true, false, false},
        {gx::Compare_Equal, false, true, false},        {gx::Compare_LessEqual, true, true, false},
        {gx::Compare_Greater, false, false, true},      {gx::Compare_NotEqual, true, false, true},
        {gx::Compare_GreaterEqual, false, true, true},  {gx::Compare_Always, true, true, true},
    };
    for (const Case& c : cases)
    {
        setup2D();
        gx::setZMode(true, gx::Compare_Always, true);
        quadColored(0, 0, 30, 10, 0.5f, 0x808080FF);
        const u32 stored = gx::peekDepth(5, 5);
        gx::setZMode(true, c.func, false);
        quadColored(0, 0, 10, 10, 0.25f, 0xFF0000FF);
        quadColored(10, 0, 20, 10, 0.5f, 0x00FF00FF);
        quadColored(20, 0, 30, 10, 0.75f, 0x0000FFFF);
        EXPECT_EQ(gx::peekColor(5, 5) == 0xFF0000FFu, c.less) << c.func;
        EXPECT_EQ(gx::peekColor(15, 5) == 0x00FF00FFu, c.equal) << c.func;
        EXPECT_EQ(gx::peekColor(25, 5) == 0x0000FFFFu, c.greater) << c.func;
        EXPECT_EQ(gx::peekDepth(5, 5), stored) << "no update requested";
    }
}

TEST(GxDraw, DepthUpdateBeforeOrAfterTexturing)
{
    // A fragment rejected by the alpha compare still writes depth when depth
    // is compared before texturing, and does not when compared after.
    for (const bool before : {true, false})
    {
        setup2D();
        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
        gx::setZMode(true, gx::Compare_LessEqual, true);
        gx::setZCompareBeforeTexture(before);
        gx::setAlphaCompare(gx::Compare_Greater, 0, gx::AlphaOp_And, gx::Compare_Always, 0);
        quadColored(0, 0, 10, 10, 0.25f, 0xFFFFFF00);
        EXPECT_EQ(gx::peekColor(5, 5), 0x000000FFu);
        EXPECT_EQ(gx::peekDepth(5, 5) != gx::DEPTH_MAX, before);
    }
    // Depth is not written where it is not compared.
    setup2D();
    gx::setZMode(false, gx::Compare_Always, true);
    quadColored(0, 0, 10, 10, 0.25f, 0xFFFFFFFF);
    EXPECT_EQ(gx::peekDepth(5, 5), gx::DEPTH_MAX);
}

TEST(GxDraw, AlphaCompareOps)
{
    struct Case
    {
        gx::Compare c0;
        u8 r0;
        gx::AlphaOp op;
        gx::Compare c1;
        u8 r1;
        u8 alpha;
        bool drawn;
    };
    const Case cases[] = {
        {gx::Compare_Greater, 100, gx::AlphaOp_And, gx::Compare_Less, 200, 150, true},
        {gx::Compare_Greater, 100, gx::AlphaOp_And, gx::Compare_Less, 200, 250, false},
        {gx::Compare_Greater, 100, gx::AlphaOp_Or, gx::Compare_Never, 0, 50, false},
        {gx::Compare_Equal, 50, gx::AlphaOp_Or, gx::Compare_Never, 0, 50, true},
        {gx::Compare_Always, 0, gx::AlphaOp_Xor, gx::Compare_Always, 0, 10, false},
        {gx::Compare_Always, 0, gx::AlphaOp_Xnor, gx::Compare_Always, 0, 10, true},
        {gx::Compare_GreaterEqual, 10, gx::AlphaOp_Xor, gx::Compare_LessEqual, 9, 10, true},
    };
    for (const Case& c : cases)
    {
        setup2D();
        gx::setAlphaCompare(c.c0, c.r0, c.op, c.c1, c.r1);
        quadColored(0, 0, 4, 4, 0.5f, 0xFFFFFF00u | c.alpha);
        EXPECT_EQ(gx::peekColor(1, 1) != 0x000000FFu, c.drawn) << int(c.alpha);
    }
}

TEST(GxDraw, BlendFactorsAndSubtract)
{
    // Source (200, 100, 50, a=64) over destination (40, 80, 160, a=128).
    const f32 s[4] = {200, 100, 50, 64};
    const f32 d[4] = {40, 80, 160, 128};
    auto factor = [&](gx::BlendFactor f, u32 l) -> f32 {
        switch (f)
        {
        case gx::Factor_Zero: return 0;
        case gx::Factor_One: return 1;
        case gx::Factor_SrcColor: return s[l] / 255;
        case gx::Factor_InvSrcColor: return 1 - s[l] / 255;
        case gx::Factor_DstColor: return d[l] / 255;
        case gx::Factor_InvDstColor: return 1 - d[l] / 255;
        case gx::Factor_SrcAlpha: return s[3] / 255;
        case gx::Factor_InvSrcAlpha: return 1 - s[3] / 255;
        case gx::Factor_DstAlpha: return d[3] / 255;
        default: return 1 - d[3] / 255;
        }
    };
    // Every pair the console back end asks for.
    const gx::BlendFactor pairs[][2] = {
        {gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha}, {gx::Factor_One, gx::Factor_InvSrcAlpha},
        {gx::Factor_DstAlpha, gx::Factor_InvDstAlpha}, {gx::Factor_DstAlpha, gx::Factor_One},
        {gx::Factor_One, gx::Factor_One},              {gx::Factor_SrcAlpha, gx::Factor_One},
        {gx::Factor_Zero, gx::Factor_InvSrcColor},     {gx::Factor_Zero, gx::Factor_SrcColor},
        {gx::Factor_Zero, gx::Factor_SrcAlpha},        {gx::Factor_Zero, gx::Factor_InvSrcAlpha},
        {gx::Factor_InvSrcAlpha, gx::Factor_SrcAlpha}, {gx::Factor_One, gx::Factor_SrcAlpha},
        {gx::Factor_InvDstAlpha, gx::Factor_DstAlpha}, {gx::Factor_InvDstAlpha, gx::Factor_One},
        {gx::Factor_DstColor, gx::Factor_SrcColor},    {gx::Factor_DstAlpha, gx::Factor_Zero},
        {gx::Factor_InvDstAlpha, gx::Factor_Zero},     {gx::Factor_One, gx::Factor_Zero},
    };
    for (const auto& p : pairs)
    {
        setup2D();
        gx::clearEfb(0x2850A080, gx::DEPTH_MAX);
        gx::setBlendMode(gx::Blend_Blend, p[0], p[1], gx::Logic_Copy);
        quadColored(0, 0, 4, 4, 0.5f, 0xC8643240);
        const u32 got = gx::peekColor(1, 1);
        for (u32 l = 0; l < 4; ++l)
        {
            const f32 want = std::fmin(255.0f, s[l] * factor(p[0], l) + d[l] * factor(p[1], l));
            const f32 have = f32((got >> (24 - 8 * l)) & 0xFF);
            EXPECT_NEAR(have, want, 1.0f) << "pair " << p[0] << "," << p[1] << " lane " << l;
        }
    }
    setup2D();
    gx::clearEfb(0x2850A080, gx::DEPTH_MAX);
    gx::setBlendMode(gx::Blend_Subtract, gx::Factor_One, gx::Factor_One, gx::Logic_Copy);
    quadColored(0, 0, 4, 4, 0.5f, 0x10FF2040);
    EXPECT_EQ(gx::peekColor(1, 1), 0x18008040u);
}

TEST(GxDraw, ColourAndAlphaUpdateAndRgb565)
{
    setup2D();
    gx::clearEfb(0x10203040, gx::DEPTH_MAX);
    gx::setAlphaUpdate(false);
    quadColored(0, 0, 4, 4, 0.5f, 0xFFEEDDCC);
    EXPECT_EQ(gx::peekColor(1, 1), 0xFFEEDD40u);
    gx::setAlphaUpdate(true);
    gx::setColorUpdate(false);
    quadColored(0, 0, 4, 4, 0.5f, 0x000000AA);
    EXPECT_EQ(gx::peekColor(1, 1), 0xFFEEDDAAu);

    setup2D();
    gx::setPixelFormat(gx::PixelFormat_RGB565_Z16);
    gx::setZMode(true, gx::Compare_Always, true);
    quadColored(0, 0, 4, 4, 0.3f, 0x8F4F2FFF);
    // 5, 6, 5 bits widened back by repeating their top bits.
    EXPECT_EQ(gx::peekColor(1, 1), 0x8C4D29FFu);
    EXPECT_EQ(gx::peekDepth(1, 1) & 0xFF, 0u);
}

TEST(GxDraw, PokeBlendStateIsSeparateFromDraws)
{
    setup2D();
    gx::clearEfb(0x102030FF, gx::DEPTH_MAX);
    gx::pokeBlendMode(gx::Blend_Blend, gx::Factor_Zero, gx::Factor_One, gx::Logic_Copy);
    gx::pokeColor(1, 1, 0xFFFFFFFF);
    EXPECT_EQ(gx::peekColor(1, 1), 0x102030FFu);
    // The reset the back end makes: no blending, source written as it is.
    gx::pokeBlendMode(gx::Blend_None, gx::Factor_Zero, gx::Factor_One, gx::Logic_Set);
    gx::pokeColor(1, 1, 0xAABBCCDD);
    EXPECT_EQ(gx::peekColor(1, 1), 0xAABBCCDDu);
    EXPECT_EQ(gx::getState().blendMode, gx::Blend_None);
    gx::pokeColor(gx::EFB_WIDTH, 0, 0);  // outside: ignored
}

TEST(GxDraw, ScissorViewportAndFieldJitter)
{
    setup2D();
    gx::setScissor(10, 20, 30, 40);
    quadColored(0, 0, 640, 456, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(countPixels(0xFFFFFFFF), 30u * 40u);
    EXPECT_EQ(gx::peekColor(10, 20), 0xFFFFFFFFu);
    EXPECT_EQ(gx::peekColor(39, 59), 0xFFFFFFFFu);
    EXPECT_EQ(gx::peekColor(40, 59), 0x000000FFu);

    // A scissor reaching past the EFB is cut at its edge.
    setup2D();
    gx::setScissor(600, 400, 0xFFFFFFF0u, 0xFFFFFFF0u);
    quadColored(0, 0, 640, 456, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(countPixels(0xFFFFFFFF), 40u * 56u);

    // The viewport cuts geometry at its edges (clipping, not only scissor).
    setup2D();
    gx::setViewport(100, 100, 64, 64, 0.0f, 1.0f);
    quadColored(-1000, -1000, 2000, 2000, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(countPixels(0xFFFFFFFF), 64u * 64u);

    // Field jitter on field 0 moves the picture up half a line: an edge just
    // below a pixel centre moves above it.
    for (const u32 field : {0u, 1u})
    {
        setup2D();
        gx::setViewportJitter(0, 0, 640, 456, 0.0f, 1.0f, field);
        quadColored(0, 10.8f, 4, 20, 0.5f, 0xFFFFFFFF);
        EXPECT_EQ(gx::peekColor(1, 10) == 0xFFFFFFFFu, field == 0) << field;
        EXPECT_EQ(gx::peekColor(1, 11), 0xFFFFFFFFu) << field;
    }
}

TEST(GxDraw, CullingAndSharedEdges)
{
    struct Case
    {
        gx::CullMode mode;
        bool clockwise, counter;
    };
    const Case cases[] = {{gx::Cull_None, true, true}, {gx::Cull_Back, true, false}, {gx::Cull_Front, false, true}, {gx::Cull_All, false, false}};
    for (const Case& c : cases)
    {
        setup2D();
        gx::setCullMode(c.mode);
        gx::begin(gx::Primitive_Triangles, 6);
        // Clockwise on screen (y down), then counter-clockwise.
        gx::vertexPosition(0.0f, 0.0f, 0.5f);
        gx::vertexColor(0xFFFFFFFF);
        gx::vertexPosition(10.0f, 0.0f, 0.5f);
        gx::vertexColor(0xFFFFFFFF);
        gx::vertexPosition(0.0f, 10.0f, 0.5f);
        gx::vertexColor(0xFFFFFFFF);
        gx::vertexPosition(20.0f, 0.0f, 0.5f);
        gx::vertexColor(0xFFFFFFFF);
        gx::vertexPosition(20.0f, 10.0f, 0.5f);
        gx::vertexColor(0xFFFFFFFF);
        gx::vertexPosition(30.0f, 0.0f, 0.5f);
        gx::vertexColor(0xFFFFFFFF);
        EXPECT_EQ(gx::peekColor(2, 2) == 0xFFFFFFFFu, c.clockwise) << c.mode;
        EXPECT_EQ(gx::peekColor(22, 2) == 0xFFFFFFFFu, c.counter) << c.mode;
    }

    // A fan of slivers around a centre, added up: every covered pixel is drawn
    // exactly once.
    setup2D();
    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    gx::setBlendMode(gx::Blend_Blend, gx::Factor_One, gx::Factor_One, gx::Logic_Copy);
    const u32 spokes = 37;
    gx::begin(gx::Primitive_TriangleFan, spokes + 2);
    gx::vertexPosition(100.3f, 100.7f, 0.5f);
    gx::vertexColor(0x40404040);
    for (u32 i = 0; i <= spokes; ++i)
    {
        const f32 a = f32(i) * 6.2831853f / f32(spokes);
        gx::vertexPosition(100.3f + 60.0f * std::cos(a), 100.7f + 60.0f * std::sin(a), 0.5f);
        gx::vertexColor(0x40404040);
    }
    u32 once = 0, twice = 0;
    for (u32 y = 30; y < 170; ++y)
        for (u32 x = 30; x < 170; ++x)
        {
            const u32 c = gx::peekColor(x, y) >> 8;
            once += c == 0x404040 ? 1u : 0u;
            twice += (c != 0x404040 && c != 0) ? 1u : 0u;
        }
    EXPECT_GT(once, 10000u);
    EXPECT_EQ(twice, 0u);
    // The hole in the middle of the fan would show as black pixels inside.
    EXPECT_EQ(gx::peekColor(100, 100) >> 8, 0x404040u);
}

// A triangle's bounds and edges, as the rows read them, are those of the
// scalar steps: corners on whole pixels (nothing to round up), just off
// them, past the frame's and the scissor's sides, edges along rows and
// columns of each direction (their tie flags), either winding, slivers,
// and triangles the scissor leaves nothing of.
TEST(GxDraw, TriangleSetUpIsTheScalarSetUp)
{
    struct Case
    {
        f32 xy[3][2];
        s32 scissor[4];
    };
    const s32 whole[4] = {0, 0, s32(gx::EFB_WIDTH), s32(gx::EFB_HEIGHT)};
    const s32 inner[4] = {10, 20, 110, 90};
    const Case cases[] = {
        {{{10, 10}, {40, 10}, {10, 30}}, {0, 0, 640, 456}},
        {{{10, 10}, {10, 30}, {40, 10}}, {0, 0, 640, 456}},
        {{{10.25f, 10.75f}, {40.5f, 10.75f}, {40.5f, 30.0f}}, {0, 0, 640, 456}},
        {{{40.5f, 30.0f}, {40.5f, 10.75f}, {10.25f, 10.75f}}, {0, 0, 640, 456}},
        {{{-30.5f, -12.25f}, {700.0f, 20.0f}, {5.0f, 500.0f}}, {0, 0, 640, 456}},
        {{{0.0f, 0.0f}, {640.0f, 0.0f}, {640.0f, 456.0f}}, {0, 0, 640, 456}},
        {{{639.999f, 455.001f}, {0.001f, 455.999f}, {320.0f, 0.0001f}}, {0, 0, 640, 456}},
        {{{12.0f, 25.0f}, {200.0f, 40.0f}, {50.0f, 300.0f}}, {10, 20, 110, 90}},
        {{{-5.0f, -5.0f}, {500.0f, 1.0f}, {3.0f, 400.0f}}, {10, 20, 110, 90}},
        {{{5.0f, 5.0f}, {9.5f, 5.0f}, {5.0f, 19.5f}}, {10, 20, 110, 90}},
        {{{100.0f, 100.0f}, {100.0f, 101.0f}, {400.0f, 100.5f}}, {0, 0, 640, 456}},
        {{{300.3f, 200.7f}, {300.3f, 260.1f}, {299.9f, 230.0f}}, {0, 0, 640, 456}},
        {{{50.0f, 60.0f}, {50.0f, 60.0f}, {80.0f, 90.0f}}, {0, 0, 640, 456}},
        {{{1e7f, -3e6f}, {-2e7f, 5e6f}, {3e5f, 4e7f}}, {0, 0, 640, 456}},
    };
    u32 drawn = 0;
    for (u32 k = 0; k < sizeof(cases) / sizeof(cases[0]); ++k)
    {
        const Case& c = cases[k];
        for (const s32* scissor : {c.scissor, whole, inner})
        {
            // The scalar steps: the corners in positive order, bounds within
            // the scissor truncated and rounded up, the edges from corner
            // i + 1 to corner i + 2.
            f64 x[3], y[3];
            for (u32 v = 0; v < 3; ++v)
            {
                x[v] = c.xy[v][0];
                y[v] = c.xy[v][1];
            }
            const f64 area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
            bool draws = area != 0.0 && std::isfinite(area);
            if (area < 0.0)
            {
                std::swap(x[1], x[2]);
                std::swap(y[1], y[2]);
            }
            const f64 minX = std::max(std::min(x[0], std::min(x[1], x[2])), f64(scissor[0]));
            const f64 maxX = std::min(std::max(x[0], std::max(x[1], x[2])), f64(scissor[2]));
            const f64 minY = std::max(std::min(y[0], std::min(y[1], y[2])), f64(scissor[1]));
            const f64 maxY = std::min(std::max(y[0], std::max(y[1], y[2])), f64(scissor[3]));
            draws = draws && minX < maxX && minY < maxY;
            const s32 want[4] = {s32(minX), s32(std::ceil(maxX)), s32(minY), s32(std::ceil(maxY))};
            draws = draws && std::max(want[2], scissor[1]) < std::min(want[3], scissor[3]);
            s32 bounds[4] = {};
            f64 ea[3], eb[3], ec[3];
            bool tie[3];
            ASSERT_EQ(gx::rasterSetupEdges(c.xy, scissor, bounds, ea, eb, ec, tie), draws) << "case " << k;
            if (!draws)
                continue;
            ++drawn;
            for (u32 i = 0; i < 4; ++i)
                EXPECT_EQ(bounds[i], want[i]) << "case " << k << " bound " << i;
            for (u32 i = 0; i < 3; ++i)
            {
                const u32 from = (i + 1) % 3, to = (i + 2) % 3;
                const f64 a = -(y[to] - y[from]), b = x[to] - x[from];
                EXPECT_EQ(std::memcmp(&ea[i], &a, sizeof a), 0) << "case " << k << " edge " << i;
                EXPECT_EQ(std::memcmp(&eb[i], &b, sizeof b), 0) << "case " << k << " edge " << i;
                const f64 cc = -(a * x[from] + b * y[from]);
                EXPECT_EQ(std::memcmp(&ec[i], &cc, sizeof cc), 0) << "case " << k << " edge " << i;
                EXPECT_EQ(tie[i], a > 0.0 || (a == 0.0 && b > 0.0)) << "case " << k << " edge " << i;
            }
        }
    }
    EXPECT_GT(drawn, 25u);
}

// The check that lets a triangle's rows take their covered ranges from its
// edges alone answers as the scalar check on every vector form: each of the
// three edges alone failing it (the vector forms put edge 2 on a lane of its
// own), by a coefficient off the finest grain, by a size at the limit or
// just under it, by infinities and NaN, and zeros of either sign passing.
TEST(GxDraw, ExactEdgeCheckIsTheScalarCheck)
{
    const f64 w = f64(gx::EFB_WIDTH + 1), h = f64(gx::EFB_HEIGHT + 1), limit = 1073741824.0, fine = std::ldexp(1.0, -20);
    const f64 inf = std::numeric_limits<f64>::infinity(), nan = std::numeric_limits<f64>::quiet_NaN();
    // One edge's (a, b, c); the others take a passing edge.
    const f64 edges[][3] = {
        {-24.0, 0.0, 2400.0},
        {0.0, 24.0, -1200.0},
        {-0.0, -0.0, 0.0},
        {3.0 * fine, -5.0 * fine, 7.0 * fine},
        {fine / 2.0, 1.0, 1.0},
        {1.0, fine * 1.5, 1.0},
        {1.0, 1.0, 1.0 + fine / 4.0},
        {0.0, 0.0, limit - 1.0},
        {0.0, 0.0, limit},
        {1.0, 0.0, limit - w - 1.0},
        {1.0, 0.0, limit - w},
        {0.0, -1.0, -(limit - h) + fine},
        {0.0, -1.0, -(limit - h)},
        {inf, 0.0, 0.0},
        {0.0, -inf, 0.0},
        {0.0, 0.0, nan},
        {nan, 1.0, 1.0},
        {-16384.0, 16384.0, 1048576.0},
    };
    auto onGrain = [](f64 v) { return (v + 6442450944.0) - 6442450944.0 == v; };
    auto scalar = [&](const f64* e) {
        return std::fabs(e[0]) * w + std::fabs(e[1]) * h + std::fabs(e[2]) < limit && onGrain(e[0]) && onGrain(e[1]) && onGrain(e[2]);
    };
    u32 passed = 0, failed = 0;
    for (u32 form = 0; form < kVectorForms; ++form)
    {
        const char* name = useVectorForm(form);
        for (const auto& edge : edges)
            for (u32 at = 0; at < 3; ++at)
            {
                f64 ea[3] = {2.0, 0.0, -2.0}, eb[3] = {0.0, 3.0, -3.0}, ec[3] = {-5.0, 8.0, 1000.5};
                ea[at] = edge[0];
                eb[at] = edge[1];
                ec[at] = edge[2];
                const bool want = scalar(edge);
                EXPECT_EQ(gx::rasterEdgesExactFor(ea, eb, ec), want) << name << ", edge " << (&edge - edges) << " as edge " << at;
                (want ? passed : failed) += 1;
            }
    }
    useVectorForm(0);
    EXPECT_GT(passed, 20u);
    EXPECT_GT(failed, 20u);
}

// A quad's halves set up both at once are each half set up alone, bit for
// bit: an upright square, one that is not a parallelogram, both windings, a
// bow tie (its halves of opposite windings), a half of no area, corners
// that are not finite, corners on pixel centres and off them, quads partly
// and wholly out of the scissor and the band, under every cull mode, the
// halves cullable or not, with every count of attributes the plane rows
// take in fours, pairs and alone.
TEST(GxDraw, PairedQuadSetUpIsEachHalfAlone)
{
    const f32 inf = std::numeric_limits<f32>::infinity();
    const f32 quads[][4][2] = {
        {{10, 20}, {34, 20}, {34, 44}, {10, 44}},
        {{10, 44}, {34, 44}, {34, 20}, {10, 20}},
        {{100.25f, 150.5f}, {180.75f, 155.0f}, {170.5f, 195.5f}, {110.0f, 190.25f}},
        {{40.5f, 40.5f}, {90.5f, 40.5f}, {40.5f, 90.5f}, {90.5f, 90.5f}},
        {{60, 60}, {80, 80}, {100, 100}, {70, 90}},
        {{60, 60}, {70, 90}, {100, 100}, {80, 80}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{5, 5}, {inf, 5}, {40, 40}, {5, 40}},
        {{5, 5}, {40, 5}, {40, 40}, {std::numeric_limits<f32>::quiet_NaN(), 40}},
        {{-30.5f, -12.25f}, {20.5f, -12.25f}, {20.5f, 30.75f}, {-30.5f, 30.75f}},
        {{600.5f, 400.5f}, {700.5f, 400.5f}, {700.5f, 500.5f}, {600.5f, 500.5f}},
        {{200, 300}, {260, 300}, {260, 301}, {200, 301}},
        {{300.1f, 100.3f}, {330.9f, 110.6f}, {320.2f, 140.4f}, {290.8f, 130.7f}},
        {{-5000, 10}, {5000, 10}, {5000, 11.5f}, {-5000, 11.5f}},
    };
    const s32 scissors[][4] = {{0, 0, 640, 456}, {35, 25, 190, 170}};
    const s32 bands[][2] = {{0, 456}, {0, 32}, {32, 160}, {170, 456}};
    const gx::CullMode culls[] = {gx::Cull_None, gx::Cull_Front, gx::Cull_Back, gx::Cull_All};
    u32 halvesDrawn = 0, halvesNot = 0;
    for (u32 form = 0; form < kVectorForms; ++form)
    {
        const char* name = useVectorForm(form);
        for (u32 n : {4u, 7u, 10u, 13u, u32(gx::MAX_ATTRS)})
            for (u32 k = 0; k < sizeof(quads) / sizeof(quads[0]); ++k)
            {
                // Depth, 1 / w and the attributes one after the other from
                // each corner's depth on, alike on no two corners.
                gx::ScreenVertex q[4] = {};
                u32 seed = 17 + k * 101 + n;
                for (gx::ScreenVertex& corner : q)
                {
                    const size_t at = size_t(&corner - q);
                    corner.x = quads[k][at][0];
                    corner.y = quads[k][at][1];
                    f32* const values = &corner.z;
                    for (u32 a = 0; a < n + 2; ++a)
                    {
                        seed = seed * 1664525u + 1013904223u;
                        values[a] = a == 1 ? 1.0f / (1.0f + f32(seed >> 28)) : f32(s32(seed >> 12) - (1 << 19)) * (a % 3 == 0 ? 1e-6f : 0.03f);
                    }
                }
                for (const auto& scissor : scissors)
                    for (const auto& band : bands)
                        for (gx::CullMode cull : culls)
                            for (u32 cullable = 0; cullable < 2; ++cullable)
                            {
                                gx::TriangleSetUp paired[2], alone[2];
                                std::memset(paired, 0, sizeof paired);
                                std::memset(alone, 0, sizeof alone);
                                gx::allowPairedSetups(true);
                                gx::rasterSetupQuadHalves(q, n, scissor, band[0], band[1], cull, cullable != 0, paired);
                                gx::allowPairedSetups(false);
                                gx::rasterSetupQuadHalves(q, n, scissor, band[0], band[1], cull, cullable != 0, alone);
                                gx::allowPairedSetups(true);
                                for (u32 h = 0; h < 2; ++h)
                                {
                                    const std::string what = std::string(name) + ", quad " + std::to_string(k) + ", " + std::to_string(n) +
                                                             " attributes, rows " + std::to_string(band[0]) + ", cull " + std::to_string(cull) +
                                                             (cullable != 0 ? " cullable" : "") + ", half " + std::to_string(h);
                                    ASSERT_EQ(paired[h].drawn, alone[h].drawn) << what;
                                    if (!alone[h].drawn)
                                    {
                                        ++halvesNot;
                                        continue;
                                    }
                                    ++halvesDrawn;
                                    EXPECT_EQ(std::memcmp(paired[h].bounds, alone[h].bounds, sizeof alone[h].bounds), 0) << what;
                                    EXPECT_EQ(std::memcmp(paired[h].ea, alone[h].ea, sizeof alone[h].ea), 0) << what;
                                    EXPECT_EQ(std::memcmp(paired[h].eb, alone[h].eb, sizeof alone[h].eb), 0) << what;
                                    EXPECT_EQ(std::memcmp(paired[h].ec, alone[h].ec, sizeof alone[h].ec), 0) << what;
                                    EXPECT_EQ(std::memcmp(paired[h].tie, alone[h].tie, sizeof alone[h].tie), 0) << what;
                                    EXPECT_EQ(std::memcmp(paired[h].planes, alone[h].planes, sizeof(f32) * 3 * (n + 2)), 0) << what;
                                }
                            }
            }
    }
    useVectorForm(0);
    EXPECT_GT(halvesDrawn, 1000u);
    EXPECT_GT(halvesNot, 1000u);
}

// A triangle's planes, depth, 1 / w and every attribute, are those of the
// scalar steps on SSE2 and AVX2 alike: every count of attributes a draw may
// carry (the vector steps' last values alone, in pairs and in fours), values
// large, small, negative and alike at every corner, either winding.
TEST(GxDraw, TrianglePlanesAreTheScalarPlanes)
{
    const f32 corners[][3][2] = {
        {{10.25f, 12.5f}, {300.75f, 40.0f}, {60.0f, 410.5f}},
        {{60.0f, 410.5f}, {300.75f, 40.0f}, {10.25f, 12.5f}},
        {{-1e5f, 3e4f}, {2e5f, -7e4f}, {5e4f, 9e5f}},
        {{100.0f, 100.0f}, {100.5f, 100.0f}, {100.0f, 100.25f}},
    };
    u32 compared = 0;
    for (u32 form = 0; form < kVectorForms; ++form)
    {
        const char* name = useVectorForm(form);
        for (u32 n : {4u, 5u, 6u, 7u, 10u, 13u, 16u, 19u, u32(gx::MAX_ATTRS)})
            for (u32 k = 0; k < sizeof(corners) / sizeof(corners[0]); ++k)
            {
                gx::ScreenVertex v[3] = {};
                for (u32 c = 0; c < 3; ++c)
                {
                    v[c].x = corners[k][c][0];
                    v[c].y = corners[k][c][1];
                    v[c].z = 0.25f + 0.3f * f32(c);
                    v[c].invW = 1.0f / (1.0f + f32(c * k));
                    for (u32 a = 0; a < n; ++a)
                        v[c].attr[a] = a % 5 == 4 ? 7.5f : f32(std::pow(-1.7, f64(a))) * f32(c + 1) * (a % 3 == 0 ? 1e-3f : 41.0f);
                }
                f32 planes[gx::MAX_ATTRS + 2][3];
                std::memset(planes, 0xEE, sizeof planes);
                gx::rasterSetupPlanes(v, n, planes);
                // The scalar steps, the corners in the order of positive area.
                u32 order[3] = {0, 1, 2};
                f64 x[3], y[3];
                for (u32 c = 0; c < 3; ++c)
                {
                    x[c] = v[c].x;
                    y[c] = v[c].y;
                }
                const f64 area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
                if (area < 0.0)
                    std::swap(order[1], order[2]);
                const f64 inv = 1.0 / std::fabs(area);
                const f64 e1x = x[order[1]] - x[0], e1y = y[order[1]] - y[0], e2x = x[order[2]] - x[0], e2y = y[order[2]] - y[0];
                for (u32 a = 0; a < n + 2; ++a)
                {
                    auto value = [&](u32 c) { return f64(a == 0 ? v[c].z : (a == 1 ? v[c].invW : v[c].attr[a - 2])); };
                    const f64 a0 = value(0), d1 = value(order[1]) - a0, d2 = value(order[2]) - a0;
                    const f64 dx = (d1 * e2y - d2 * e1y) * inv, dy = (d2 * e1x - d1 * e2x) * inv;
                    const f64 c = (a0 - dx * x[0]) - dy * y[0];
                    const f32 want[3] = {f32(dx), f32(dy), f32(c)};
                    EXPECT_EQ(std::memcmp(planes[a], want, sizeof want), 0) << name << ", " << n << " attributes, case " << k << ", value " << a;
                    ++compared;
                }
            }
    }
    useVectorForm(0);
    EXPECT_GT(compared, 1000u);
}

TEST(GxDraw, PrimitiveTypes)
{
    struct Case
    {
        gx::Primitive type;
        u32 count;
        f32 xy[6][2];
        u32 pixels;
    };
    const Case cases[] = {
        {gx::Primitive_Points, 2, {{10, 10}, {40, 40}}, 2 * 16},
        {gx::Primitive_Lines, 2, {{10, 10}, {30, 10}}, 20 * 2},
        {gx::Primitive_LineStrip, 3, {{10, 10}, {30, 10}, {30, 40}}, 20 * 2 + 30 * 2},
        {gx::Primitive_Triangles, 3, {{0, 0}, {10, 0}, {10, 10}}, 55},
        {gx::Primitive_TriangleStrip, 4, {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, 100},
        {gx::Primitive_TriangleFan, 4, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100},
        {gx::Primitive_Quads, 4, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100},
    };
    for (const Case& c : cases)
    {
        setup2D();
        gx::setPointSize(4.0f);
        gx::setLineWidth(2.0f);
        gx::setCullMode(gx::Cull_Back);  // strips keep one facing throughout
        gx::begin(c.type, c.count);
        for (u32 i = 0; i < c.count; ++i)
        {
            gx::vertexPosition(c.xy[i][0], c.xy[i][1], 0.5f);
            gx::vertexColor(0xFFFFFFFF);
        }
        const u32 n = countPixels(0xFFFFFFFF);
        if (c.type == gx::Primitive_LineStrip)
            EXPECT_NEAR(f64(n), f64(c.pixels), 4.0) << c.type;  // the joint is shared
        else
            EXPECT_EQ(n, c.pixels) << c.type;
    }
}

TEST(GxDraw, MisuseDrawsNothing)
{
    struct Case
    {
        const char* name;
        void (*draw)();
    };
    const Case cases[] = {
        {"vertex outside a primitive", [] { gx::vertexPosition(1.0f, 1.0f, 0.5f); }},
        {"value of the wrong attribute",
         [] {
             gx::begin(gx::Primitive_Quads, 4);
             for (int i = 0; i < 4; ++i)
             {
                 gx::vertexColor(0xFFFFFFFF);
                 gx::vertexPosition(f32(i % 2) * 10, f32(i / 2) * 10, 0.5f);
             }
         }},
        {"closed before its vertices",
         [] {
             gx::begin(gx::Primitive_Triangles, 3);
             gx::vertexPosition(0.0f, 0.0f, 0.5f);
             gx::vertexColor(0xFFFFFFFF);
             gx::end();
         }},
        {"index on a direct attribute",
         [] {
             gx::begin(gx::Primitive_Points, 1);
             gx::vertexIndex8(0);
             gx::vertexColor(0xFFFFFFFF);
         }},
        {"direct colour after its descriptor turned indexed within the primitive",
         [] {
             gx::begin(gx::Primitive_Quads, 4);
             gx::vertexPosition(0.0f, 0.0f, 0.5f);
             gx::vertexColor(0xFFFFFFFF);
             gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Index8);
             for (int i = 1; i < 4; ++i)
             {
                 gx::vertexPosition(f32(i % 2) * 10, f32(i / 2) * 10, 0.5f);
                 gx::vertexColor(0xFFFFFFFF);
             }
             describeColored();
         }},
        {"direct colour after its descriptor turned indexed between primitives",
         [] {
             quadColored(20, 20, 30, 30, 0.5f, 0x102030FF);
             gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Index8);
             gx::begin(gx::Primitive_Quads, 4);
             for (int i = 0; i < 4; ++i)
             {
                 gx::vertexPosition(f32(i % 2) * 10, f32(i / 2) * 10, 0.5f);
                 gx::vertexColor(0xFFFFFFFF);
             }
             describeColored();
         }},
        {"coordinates where the colour is described",
         [] {
             gx::begin(gx::Primitive_Quads, 4);
             for (int i = 0; i < 4; ++i)
             {
                 gx::vertexPosition(f32(i % 2) * 10, f32(i / 2) * 10, 0.5f);
                 gx::vertexTexCoord(0.0f, 1.0f);
             }
         }},
        {"unknown enumeration", [] { gx::begin(static_cast<gx::Primitive>(99), 3); }},
        {"draw from another thread",
         [] {
             std::thread other([] { quadColored(0, 0, 10, 10, 0.5f, 0xFFFFFFFF); });
             other.join();
         }},
    };
    for (const Case& c : cases)
    {
        setup2D();
        c.draw();
        quadColored(100, 100, 101, 101, 0.5f, 0x00FF00FF);  // a later draw still works
        EXPECT_EQ(countPixels(0xFFFFFFFF), 0u) << c.name;
        EXPECT_EQ(gx::peekColor(100, 100), 0x00FF00FFu) << c.name;
        EXPECT_GE(gx::getMisuseCount(), 1u) << c.name;
    }
    // After handing drawing to another thread, that thread draws.
    setup2D();
    std::thread other([] {
        gx::setCurrentThread();
        quadColored(0, 0, 10, 10, 0.5f, 0xFFFFFFFF);
    });
    other.join();
    EXPECT_EQ(countPixels(0xFFFFFFFF), 100u);
}

TEST(GxDraw, HostileGeometry)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    struct Case
    {
        const char* name;
        bool perspective;
        f32 xyz[3][3];
        u32 minPixels, maxPixels;
    };
    const Case cases[] = {
        // Perspective: x and y in front of a camera looking down -z; one vertex behind it.
        {"near plane crossing", true, {{-1, -1, -2}, {1, -1, -2}, {0, 1, 5}}, 1000, 640 * 456},
        {"wholly behind the camera", true, {{-1, -1, 2}, {1, -1, 2}, {0, 1, 2}}, 0, 0},
        {"huge", false, {{-1e9f, -1e9f, 0.5f}, {1e9f, -1e9f, 0.5f}, {0, 1e9f, 0.5f}}, 640 * 456, 640 * 456},
        // Beyond what the clipper can place to a pixel: nothing rather than a wrong part.
        {"astronomic", false, {{-1e30f, -1e30f, 0.5f}, {1e30f, -1e30f, 0.5f}, {0, 1e30f, 0.5f}}, 0, 0},
        {"degenerate line", false, {{0, 0, 0.5f}, {100, 100, 0.5f}, {200, 200, 0.5f}}, 0, 0},
        {"degenerate point", false, {{50, 50, 0.5f}, {50, 50, 0.5f}, {50, 50, 0.5f}}, 0, 0},
        {"NaN position", false, {{0, 0, 0.5f}, {nan, 100, 0.5f}, {0, 100, 0.5f}}, 0, 0},
        {"infinite position", false, {{0, 0, 0.5f}, {inf, 100, 0.5f}, {0, 100, 0.5f}}, 0, 0},
        {"tiny", false, {{10, 10, 0.5f}, {10.001f, 10, 0.5f}, {10, 10.001f, 0.5f}}, 0, 1},
    };
    for (const Case& c : cases)
    {
        setup2D();
        if (c.perspective)
            setPerspective(0.5f, 100.0f);
        gx::begin(gx::Primitive_Triangles, 3);
        for (const auto& v : c.xyz)
        {
            gx::vertexPosition(v[0], v[1], v[2]);
            gx::vertexColor(0xFFFFFFFF);
        }
        const u32 n = countPixels(0xFFFFFFFF);
        EXPECT_GE(n, c.minPixels) << c.name;
        EXPECT_LE(n, c.maxPixels) << c.name;
        EXPECT_EQ(gx::getMisuseCount(), 0u) << c.name;
    }

    // The near-plane crossing keeps the part in front: from the base below
    // the centre down to where it meets the near plane past the bottom edge.
    setup2D();
    setPerspective(0.5f, 100.0f);
    gx::begin(gx::Primitive_Triangles, 3);
    for (const auto& v : cases[0].xyz)
    {
        gx::vertexPosition(v[0], v[1], v[2]);
        gx::vertexColor(0xFFFFFFFF);
    }
    EXPECT_EQ(gx::peekColor(320, 400), 0xFFFFFFFFu);
    EXPECT_EQ(gx::peekColor(320, 300), 0x000000FFu);
    EXPECT_EQ(gx::peekColor(5, 5), 0x000000FFu);

    // An index past its array, and an array that was never set.
    setup2D();
    const f32 positions[3][3] = {{0, 0, 0.5f}, {50, 0, 0.5f}, {0, 50, 0.5f}};
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Index16);
    gx::setArray(gx::Attribute_Position, positions, 12, sizeof(positions));
    gx::begin(gx::Primitive_Triangles, 3);
    for (u16 i : {u16(0), u16(1), u16(3)})
    {
        gx::vertexIndex16(i);
        gx::vertexColor(0xFFFFFFFF);
    }
    EXPECT_EQ(countPixels(0xFFFFFFFF), 0u);
    EXPECT_EQ(gx::getMisuseCount(), 1u);
    gx::setArray(gx::Attribute_Position, nullptr, 12, 1000);
    gx::begin(gx::Primitive_Triangles, 3);
    for (u16 i = 0; i < 3; ++i)
    {
        gx::vertexIndex16(i);
        gx::vertexColor(0xFFFFFFFF);
    }
    EXPECT_EQ(countPixels(0xFFFFFFFF), 0u);
    EXPECT_EQ(gx::getMisuseCount(), 4u);  // each of the three indices refused

    // A null texture: refused, and draws sampling its map draw nothing, as
    // do draws sampling a map that was never loaded; untextured draws go on.
    setup2D();
    describeTextured();
    modulateStage();
    gx::TexObject tex;
    gx::initTexObject(tex, nullptr, 64, 4, 4, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    gx::loadTexObject(tex, 0);
    quadTextured(0, 0, 10, 10, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(gx::peekColor(5, 5), 0x000000FFu);
    EXPECT_EQ(gx::getMisuseCount(), 3u);  // the object, its loading, the draw
    gx::setTevOrder(0, 0, 5, gx::Channel_Color0);
    quadTextured(0, 0, 10, 10, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(gx::peekColor(5, 5), 0x000000FFu);
    EXPECT_EQ(gx::getMisuseCount(), 4u);
    gx::setTevOp(0, gx::Tev_PassColor);
    gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
    quadTextured(0, 0, 10, 10, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(gx::peekColor(5, 5), 0xFFFFFFFFu);
}

TEST(GxDraw, PerspectiveCorrectCoordinates)
{
    // A wall receding to the right: x = -1 + 2u, z = -1 - 2u, s = u. Along the
    // middle row each pixel must sample the texel of its own u, which a plain
    // screen-space interpolation would miss by several texels.
    std::vector<u8> rgba(16 * 4 * 4, 255);
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 16; ++x)
            rgba[(y * 16 + x) * 4] = u8(x * 16);
    const std::vector<u8> tiled = tileRGBA8(rgba, 16, 4);
    setup2D();
    setPerspective(0.5f, 100.0f);
    describeTextured();
    modulateStage();
    gx::TexObject tex;
    gx::initTexObject(tex, tiled.data(), u32(tiled.size()), 16, 4, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    gx::initTexObjectLod(tex, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
    gx::loadTexObject(tex, 0);
    gx::begin(gx::Primitive_Quads, 4);
    const f32 v[4][5] = {{-1, 0.5f, -1, 0, 0}, {1, 0.5f, -3, 1, 0}, {1, -0.5f, -3, 1, 1}, {-1, -0.5f, -1, 0, 1}};
    for (const auto& p : v)
    {
        gx::vertexPosition(p[0], p[1], p[2]);
        gx::vertexColor(0xFFFFFFFF);
        gx::vertexTexCoord(p[3], p[4]);
    }
    const f64 a = f64(gx::EFB_WIDTH) / gx::EFB_HEIGHT;
    u32 checked = 0;
    for (u32 x = 130; x < 400; x += 9)
    {
        const f64 ndc = (x + 0.5 - 320.0) / 320.0;
        const f64 u = (1 + ndc * a) / (2 * (1 - ndc * a));
        const f64 texel = u * 16.0;
        if (u <= 0.0 || u >= 1.0 || std::fabs(texel - std::round(texel)) < 0.05)
            continue;
        EXPECT_EQ((gx::peekColor(x, 228) >> 24), u32(texel) * 16u) << "x " << x;
        ++checked;
    }
    EXPECT_GT(checked, 10u);
}

// The run loops under the perspective divide, the colours' scale by w and
// their rounding to bytes give each pixel what the one-pixel formula gives,
// bit for bit, in the AVX2 and the SSE2 forms and in every tail length:
// quotients of zero, negative zero, infinities, not-a-number, the smallest
// and largest magnitudes; colours halfway, past either end and not finite.
TEST(GxDraw, RunLoopsGiveEachPixelItsOwnArithmetic)
{
    const f32 inf = std::numeric_limits<f32>::infinity(), nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 denorm = std::numeric_limits<f32>::denorm_min(), tiny = std::numeric_limits<f32>::min();
    const f32 big = std::numeric_limits<f32>::max();
    const f32 values[] = {1.0f, 2.0f, 3.0f, -0.5f, 0.0f, -0.0f, nan, inf, -inf, denorm, -denorm, tiny, big, -big, 7.0f, 0.1f, 1e-20f,
                          1e20f, -3.3f, 255.4f, 255.5f, 254.5f, -0.6f, 0.49f, 0.5f, 1e10f, -1e10f, 2147483520.0f, 2147483648.0f, 100.25f};
    constexpr u32 kCount = u32(std::size(values));
    // The same bits, or not-a-number both (its payload is not kept apart).
    auto same = [](f32 a, f32 b) {
        if (std::isnan(a) || std::isnan(b))
            return std::isnan(a) && std::isnan(b);
        u32 x, y;
        std::memcpy(&x, &a, 4);
        std::memcpy(&y, &b, 4);
        return x == y;
    };
    u32 compared = 0;
    for (u32 avx2 = 0; avx2 < 2; ++avx2)
    {
        gx::allowAvx2(avx2 != 0);
        for (u32 n = 0; n <= 37; ++n)
            for (u32 shift = 0; shift < kCount; shift += 7)
            {
                SCOPED_TRACE(testing::Message() << "avx2 " << avx2 << " run of " << n << " from " << shift);
                f32 s[40], t[40], q[40], v[40], w[40], cs[40], ct[40];
                s32 bytes[40];
                for (u32 i = 0; i < n; ++i)
                {
                    s[i] = values[(i + shift) % kCount];
                    t[i] = values[(3 * i + shift + 1) % kCount];
                    q[i] = values[(5 * i + shift + 2) % kCount];
                    v[i] = values[(7 * i + shift + 3) % kCount];
                    w[i] = values[(11 * i + shift + 4) % kCount];
                }
                gx::rasterProjectRow(s, t, q, n, cs, ct);
                gx::rasterColorRow(v, n, bytes);
                f32 scaled[40];
                std::memcpy(scaled, v, sizeof(v));
                gx::rasterScaleRow(scaled, w, n);
                for (u32 i = 0; i < n; ++i)
                {
                    const f32 iq = q[i] != 0.0f ? 1.0f / q[i] : 0.0f;
                    ASSERT_TRUE(same(cs[i], s[i] * iq)) << "s " << s[i] << " q " << q[i] << ": " << cs[i];
                    ASSERT_TRUE(same(ct[i], t[i] * iq)) << "t " << t[i] << " q " << q[i] << ": " << ct[i];
                    ASSERT_TRUE(same(scaled[i], v[i] * w[i])) << v[i] << " x " << w[i] << ": " << scaled[i];
                    // Out of range and not-a-number give the host's INT_MIN, so 0.
                    const f32 sum = v[i] + 0.5f;
                    const s32 whole = std::isfinite(sum) && std::fabs(sum) < 2147483648.0f ? s32(sum) : std::numeric_limits<s32>::min();
                    ASSERT_EQ(bytes[i], std::clamp(whole, 0, 255)) << v[i];
                    ++compared;
                }
            }
    }
    gx::allowAvx2(true);
    EXPECT_EQ(compared, 2u * 5 * (37 * 38 / 2));
}

TEST(GxDraw, StateRecordedAndBadArgumentsRefused)
{
    setup2D();
    gx::setTevStageCount(3);
    gx::setCurrentMatrix(gx::positionMatrixId(4));
    gx::setTevColorS10(gx::Reg_2, -2000, 2000, -1024, 1023);
    const gx::State& st = gx::getState();
    EXPECT_EQ(st.tevStageCount, 3u);
    EXPECT_EQ(st.currentMatrix, 12u);
    EXPECT_EQ(st.tevRegs[gx::Reg_2][0], -1024);  // kept in the signed 10-bit range
    EXPECT_EQ(st.tevRegs[gx::Reg_2][1], 1023);

    struct Case
    {
        const char* name;
        void (*call)();
    };
    const Case refused[] = {
        {"no stages", [] { gx::setTevStageCount(0); }},
        {"17 stages", [] { gx::setTevStageCount(17); }},
        {"matrix id not a multiple of 3", [] { gx::setCurrentMatrix(4); }},
        {"matrix id past the last", [] { gx::setCurrentMatrix(30); }},
        {"stage past the last", [] { gx::setTevOrder(16, 0, 0, gx::Channel_Color0); }},
        {"coordinate past the last", [] { gx::setTevOrder(0, 8, 0, gx::Channel_Color0); }},
        {"unknown depth function", [] { gx::setZMode(true, static_cast<gx::Compare>(8), true); }},
        {"unknown blend factor", [] { gx::setBlendMode(gx::Blend_Blend, static_cast<gx::BlendFactor>(10), gx::Factor_One, gx::Logic_Copy); }},
        {"whole konst colour for alpha", [] { gx::setTevKonstAlphaSel(0, gx::KSel_K1); }},
        {"position with one component", [] { gx::setVertexFormat(gx::Attribute_Position, 1, gx::Component_F32, 0); }},
        {"indexed matrix index", [] { gx::setVertexDescriptor(gx::Attribute_MatrixIndex, gx::Input_Index8); }},
        {"two indirect stages", [] { gx::setIndStageCount(2); }},
    };
    for (const Case& c : refused)
    {
        // The bytes of the live state, padding included, must not change.
        std::vector<u8> before(sizeof(gx::State));
        std::memcpy(before.data(), &gx::getState(), sizeof(gx::State));
        const u32 misuse = gx::getMisuseCount();
        c.call();
        EXPECT_EQ(gx::getMisuseCount(), misuse + 1) << c.name;
        EXPECT_EQ(std::memcmp(before.data(), &gx::getState(), sizeof(gx::State)), 0) << c.name << " changed the state";
    }
}

// Draws keep what they can of the last draw's set-up: each state change made
// between draws must still reach the next draw. A run of quads, each after
// one more change (stages added, changed while unused and used again, konst
// colours, vertex descriptions without and with colour, blending, another
// texture), is held to the same quads each drawn from its state set anew
// (after a draw of another set-up, so nothing is kept).
TEST(GxDraw, StateSetBetweenDrawsReachesTheNextDraw)
{
    const TwoTextures textures;
    const gx::TexObject(&tex)[2] = textures.tex;
    bool coloured = true;
    auto describe = [&] {
        gx::clearVertexDescriptors();
        gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
        if (coloured)
            gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
        gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    };
    auto secondStage = [] {
        gx::setTevOrder(1, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
        gx::setTevColorIn(1, gx::CC_Zero, gx::CC_CPrev, gx::CC_Konst, gx::CC_Zero);
        gx::setTevAlphaIn(1, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_APrev);
        gx::setTevColorOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::Reg_Prev);
        gx::setTevAlphaOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::Reg_Prev);
        gx::setTevKonstColorSel(1, gx::KSel_K0);
        gx::setTevStageCount(2);
    };
    const std::function<void()> changes[] = {
        [] {},
        [] { gx::setTevKonstColor(0, 0xFF8040FFu); },
        secondStage,
        [] { gx::setTevKonstColor(0, 0x40C0FFFFu); },
        [] { gx::setTevStageCount(1); },
        [] { gx::setTevColorIn(1, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_Konst); },
        [] { gx::setTevStageCount(2); },
        [&] {
            coloured = false;
            gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_None);
        },
        [] { gx::setTevStageCount(1); },
        [&] {
            coloured = true;
            gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
        },
        [&] {
            coloured = false;
            describe();
        },
        [] { gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy); },
        [&] { gx::loadTexObject(tex[1], 0); },
        [] { gx::setTevSwapTable(1, gx::Ch_Blue, gx::Ch_Green, gx::Ch_Red, gx::Ch_Alpha); },
        [] { gx::setTevSwapMode(0, 0, 1); },
        [] {
            gx::setTevColorIn(1, gx::CC_Zero, gx::CC_CPrev, gx::CC_C0, gx::CC_Zero);
            gx::setTevStageCount(2);
        },
        [] { gx::setTevColor(gx::Reg_0, 0x80FF40FFu); },
        [] { gx::setTevColorOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_2, true, gx::Reg_Prev); },
        [] { gx::setAlphaCompare(gx::Compare_Greater, 0x60, gx::AlphaOp_And, gx::Compare_Always, 0); },
        [] { gx::setColorUpdate(false); },
        [] {
            gx::setColorUpdate(true);
            gx::setScissor(0, 0, 330, gx::EFB_HEIGHT);
        },
        [] { gx::setTevOrder(0, 0, 0, gx::Channel_None); },
    };
    const u32 count = u32(sizeof(changes) / sizeof(changes[0]));
    auto vertex = [&](f32 x, f32 y, u32 colour, f32 s, f32 t) {
        gx::vertexPosition(x, y, 0.5f);
        if (coloured)
            gx::vertexColor(colour);
        gx::vertexTexCoord(s, t);
    };
    auto quad = [&](u32 k) {
        const f32 x = f32(10 + (k % 8) * 60), y = f32(10 + (k / 8) * 60);
        gx::begin(gx::Primitive_Quads, 4);
        vertex(x, y, 0xFF0000C0u, 0.0f, 0.0f);
        vertex(x + 40.5f, y, 0x00FF0080u, 1.25f, 0.0f);
        vertex(x + 40.5f, y + 36.0f, 0x0000FFFFu, 1.25f, 1.0f);
        vertex(x, y + 36.0f, 0xFFFFFF40u, 0.0f, 1.0f);
        gx::end();
    };
    auto start = [&] {
        state2D();
        coloured = true;
        describe();
        modulateStage();
        gx::loadTexObject(tex[0], 0);
    };
    setup2D();
    start();
    for (u32 k = 0; k < count; ++k)
    {
        changes[k]();
        quad(k);
    }
    const u8* efb = gx::efbColorBytes();
    const std::vector<u8> kept(efb, efb + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);

    setup2D();
    for (u32 k = 0; k < count; ++k)
    {
        gx::resetState();
        start();
        for (u32 c = 0; c <= k; ++c)
            changes[c]();
        // A draw of nothing with another set-up first.
        gx::setAlphaUpdate(false);
        gx::begin(gx::Primitive_Triangles, 3);
        for (u32 v = 0; v < 3; ++v)
            vertex(5.0f, 5.0f, 0xFFFFFFFFu, 0.0f, 0.0f);
        gx::end();
        gx::setAlphaUpdate(true);
        quad(k);
    }
    efb = gx::efbColorBytes();
    EXPECT_TRUE(std::vector<u8>(efb, efb + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4) == kept);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// The caller keeps a draw's transform and screen mapping set-up while no
// call changes the state: the same bytes as each draw working its own out,
// whatever changes between draws (the viewport, the projection, position
// and texture matrices, the current matrix or one named per vertex, the
// coordinate generators and their count, the texture, the vertex format,
// the channel, culling, point size and line width), over quads, strips,
// fans, triangles cut by the near plane and culled, points and lines. The
// bounds the pool is handed draws by, gathered from the quads where their
// vertices are mapped, are those worked out from every vertex.
TEST(GxDraw, KeptRecordSetupsDrawWhatFreshOnesDraw)
{
    const TwoTextures textures;
    const gx::TexObject(&tex)[2] = textures.tex;
    const f32 ortho[4][4] = {{2.0f / gx::EFB_WIDTH, 0, 0, -1}, {0, -2.0f / gx::EFB_HEIGHT, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    const f32 moved[3][4] = {{1.0f, 0.02f, 0, 3.5f}, {-0.01f, 0.98f, 0, -2.25f}, {0, 0, 1, 0}};
    const f32 other[3][4] = {{0.97f, 0, 0, -4}, {0.01f, 1.04f, 0, 5}, {0, 0, 1, 0}};
    const f32 texTurn[3][4] = {{0.5f, 1.5f, 0, 0.25f}, {-1.0f, 0.75f, 0, 0.5f}, {0, 0, 1, 0}};
    const f32 texOfPlace[3][4] = {{1.0f / 32, 0, 0, 0.1f}, {0, 1.0f / 24, 0, 0}, {0.01f, 0.004f, 1, 0.5f}};
    bool textured = true, perspective = false, named = false;
    auto describe = [&] {
        gx::clearVertexDescriptors();
        if (named)
            gx::setVertexDescriptor(gx::Attribute_MatrixIndex, gx::Input_Direct);
        gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
        gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
        if (textured)
            gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    };
    auto texturedStage = [&] {
        textured = true;
        describe();
        gx::setTexGenCount(1);
        gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
        modulateStage();
    };
    const std::function<void()> changes[] = {
        [] {},
        [] { gx::setViewport(3.0f, 2.0f, f32(gx::EFB_WIDTH), f32(gx::EFB_HEIGHT), 0.0f, 1.0f); },
        [&] { gx::loadPositionMatrix(moved, 0); },
        [&] {
            gx::loadPositionMatrix(other, 3);
            gx::setCurrentMatrix(3);
        },
        [] { gx::setCurrentMatrix(0); },
        [&] {
            gx::loadTextureMatrix(texTurn, 2);
            gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, 2);
        },
        [&] { gx::loadTextureMatrix(texOfPlace, 2); },
        [] { gx::setTexCoordGen(0, gx::TexGen_Mtx3x4, gx::TexGenSrc_Position, 2); },
        [] { gx::setTexCoordGen(0, gx::TexGen_Mtx3x4, gx::TexGenSrc_Position, gx::TEX_MATRIX_IDENTITY); },
        [] { gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Position, gx::TEX_MATRIX_IDENTITY); },
        [&] {
            gx::loadTexObject(tex[1], 0);
            gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
        },
        [] {
            gx::setTexGenCount(2);
            gx::setTexCoordGen(1, gx::TexGen_Mtx3x4, gx::TexGenSrc_Tex0, 2);
            gx::setTevOrder(0, 1, 0, gx::Channel_Color0);
        },
        [&] {
            textured = false;
            describe();
            gx::setTexGenCount(0);
            gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
            gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_RasC);
            gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_RasA);
        },
        [] {
            gx::setChannelControl(true, gx::Source_Register, gx::Source_Vertex);
            gx::setChannelAmbient(0xC0804020u);
        },
        [] { gx::setChannelControl(false, gx::Source_Vertex, gx::Source_Register); },
        [&] {
            gx::setChannelControl(false, gx::Source_Register, gx::Source_Vertex);
            texturedStage();
        },
        [] { gx::setCullMode(gx::Cull_Back); },
        [] { gx::setCullMode(gx::Cull_Front); },
        [&] {
            gx::setCullMode(gx::Cull_None);
            perspective = true;
            setPerspective(0.5f, 100.0f);
        },
        [] { gx::setViewport(40.0f, 30.0f, 300.0f, 200.0f, 0.0f, 1.0f); },
        [&] { gx::loadPositionMatrix(moved, 0); },
        [] { gx::setCullMode(gx::Cull_Back); },
        [&] {
            gx::setCullMode(gx::Cull_None);
            perspective = false;
            gx::setProjection(ortho, gx::Projection_Orthographic);
            gx::setViewport(0.0f, 0.0f, f32(gx::EFB_WIDTH), f32(gx::EFB_HEIGHT), 0.0f, 1.0f);
            gx::loadPositionMatrix(moved, 0);
        },
        [] {
            gx::setPointSize(5.0f);
            gx::setLineWidth(3.0f);
        },
        [&] {
            named = true;
            describe();
        },
        [&] { gx::loadPositionMatrix(moved, 3); },
        [] { gx::setPointSize(2.0f); },
    };
    const u32 count = u32(sizeof(changes) / sizeof(changes[0]));
    u32 vertexIndex = 0;
    auto vertex = [&](f32 x, f32 y, f32 z, u32 colour) {
        if (named)
            gx::vertexMatrixIndex(u8(vertexIndex % 2 == 0 ? 0 : 3));
        ++vertexIndex;
        gx::vertexPosition(x, y, z);
        gx::vertexColor(colour);
        if (textured)
            gx::vertexTexCoord(x / 20.0f, y / 18.0f);
    };
    const u32 colours[4] = {0xFF2010C0u, 0x20FF40FFu, 0x3040FF80u, 0xE0E0E0FFu};
    // Each draw's own bounds: their sum is set to none before it (a draw
    // handed on for its bounds leaves none, and the draws hold too few
    // vertices to be handed on for them, whenever the pool is done).
    std::vector<f64> areas;
    auto primitive = [&](gx::Primitive kind, const f32 (*at)[3], u32 n) {
        gx::context().recordedArea = 0.0;
        gx::begin(kind, n);
        for (u32 v = 0; v < n; ++v)
            vertex(at[v][0], at[v][1], at[v][2], colours[v % 4]);
        gx::end();
        areas.push_back(gx::context().recordedArea);
    };
    // Each change's shapes in a cell of their own: in pixels, or in view
    // space under the perspective, a quad there crossing the near plane.
    auto shapes = [&](u32 k) {
        const f32 x = f32(4 + (k % 8) * 78), y = f32(4 + (k / 8) * 110);
        if (perspective)
        {
            const f32 s = f32(k % 8) * 0.5f - 2.0f, t = f32(k / 8) * 0.8f - 1.2f;
            const f32 near[4][3] = {{s, t, -1.0f}, {s + 0.9f, t, -0.2f}, {s + 0.9f, t + 0.7f, -0.2f}, {s, t + 0.7f, -1.0f}};
            const f32 strip[4][3] = {{s, t - 0.9f, -2}, {s + 0.6f, t - 0.9f, -3}, {s, t - 0.3f, -2}, {s + 0.6f, t - 0.2f, -2.5f}};
            const f32 fan[5][3] = {{s + 0.3f, t + 1.2f, -2}, {s, t + 0.9f, -2}, {s + 0.7f, t + 0.9f, -2}, {s + 0.8f, t + 1.5f, -3}, {s, t + 1.6f, -2}};
            primitive(gx::Primitive_Quads, near, 4);
            primitive(gx::Primitive_TriangleStrip, strip, 4);
            primitive(gx::Primitive_TriangleFan, fan, 5);
            return;
        }
        const f32 quads[6][3] = {{x, y, 0.5f}, {x + 30.5f, y, 0.5f}, {x + 30.5f, y + 26, 0.5f}, {x, y + 26, 0.5f}, {x + 70, y + 100, 0.5f}, {x + 2, y + 90, 0.5f}};
        const f32 strip[5][3] = {{x + 36, y, 0.4f}, {x + 70, y + 4, 0.4f}, {x + 38, y + 30, 0.4f}, {x + 72, y + 36, 0.4f}, {x + 40, y + 50, 0.4f}};
        const f32 fan[5][3] = {{x + 16, y + 64, 0.3f}, {x, y + 40, 0.3f}, {x + 32, y + 42, 0.3f}, {x + 34, y + 80, 0.3f}, {x + 2, y + 86, 0.3f}};
        // A clockwise triangle, then its turn the other way.
        const f32 tris[6][3] = {{x + 40, y + 60, 0.2f}, {x + 74, y + 62, 0.2f}, {x + 50, y + 90, 0.2f},
                                {x + 44, y + 96, 0.2f}, {x + 70, y + 104, 0.2f}, {x + 72, y + 70, 0.2f}};
        const f32 points[2][3] = {{x + 8, y + 100, 0.5f}, {x + 20, y + 102, 0.5f}};
        primitive(gx::Primitive_Quads, quads, 4);
        // Two vertices past the last whole quad: drawn nowhere, but within
        // the draw's bounds.
        primitive(gx::Primitive_Quads, quads, 6);
        primitive(gx::Primitive_TriangleStrip, strip, 5);
        primitive(gx::Primitive_TriangleFan, fan, 5);
        primitive(gx::Primitive_Triangles, tris, 6);
        primitive(gx::Primitive_Points, points, 2);
        primitive(gx::Primitive_Lines, points, 2);
    };
    auto drawAll = [&](u32 threads) {
        setup2D();
        gx::setDrawThreads(threads);
        gx::clearEfb(0x203040FFu, gx::DEPTH_MAX);
        gx::loadTexObject(tex[0], 0);
        textured = true;
        perspective = named = false;
        texturedStage();
        areas.clear();
        for (u32 k = 0; k < count; ++k)
        {
            changes[k]();
            shapes(k);
        }
        return drawnColorBytes();
    };
    for (u32 threads : {1u, 4u})
    {
        gx::allowKeptRecordSetups(false);
        const std::vector<u8> fresh = drawAll(threads);
        const std::vector<f64> freshAreas = areas;
        gx::allowKeptRecordSetups(true);
        EXPECT_TRUE(drawAll(threads) == fresh) << threads << " threads: kept record set-ups differ from fresh ones";
        EXPECT_TRUE(areas == freshAreas) << threads << " threads: the quads' bounds differ from their vertices'";
        // The first quad of every change drawn in pixels, with one matrix near
        // the identity, reached its cell (in perspective or with a matrix
        // named per vertex it lies elsewhere, and culling may drop it).
        for (u32 k = 0; k < count; ++k)
        {
            const bool elsewhere = k == 16 || k == 17 || (k >= 18 && k <= 21) || k >= 24;
            EXPECT_TRUE(elsewhere || gx::peekColor(4 + (k % 8) * 78 + 12, 4 + (k / 8) * 110 + 12) != 0x203040FFu)
                << threads << " threads, change " << k;
        }
        // Most draws were bounded for the pool (not those handed on at once).
        if (threads > 1)
        {
            EXPECT_GT(size_t(std::count_if(areas.begin(), areas.end(), [](f64 a) { return a > 0.0; })), areas.size() / 2);
        }
    }
    gx::setDrawThreads(1);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Quads mapped straight from their vertices to the screen (the colour
// alone, or with one coordinate set as it is) draw what the same quads draw
// through their clip-space vertices, and bound the draw alike: quads inside,
// across, on and beyond each plane the clipper cuts at, with a vertex at w
// near zero or behind the eye, too far off or NaN, in both windings under
// each cull mode, and draws of several quads with vertices past the last.
// The viewport lies within a larger scissor, so that what the clipper cuts
// at its edges shows.
TEST(GxDraw, QuadsMappedStraightDrawWhatClippedQuadsDraw)
{
    const TwoTextures textures;
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct QuadCase
    {
        const char* name;
        f32 nearZ;
        u32 count;
        f32 v[10][3];
    };
    // x and y in clip space are the view's, w is -z: a vertex at x = -z lies
    // on the right plane exactly.
    const QuadCase cases[] = {
        {"inside", 0.5f, 4, {{-0.6f, -0.5f, -2}, {0.7f, -0.5f, -2}, {0.7f, 0.6f, -2.5f}, {-0.6f, 0.6f, -2.5f}}},
        {"across the left", 0.5f, 4, {{-2.6f, -0.5f, -2}, {-1, -0.5f, -2}, {-1, 0.5f, -2}, {-2.6f, 0.5f, -2}}},
        {"across the right", 0.5f, 4, {{1, -0.5f, -2}, {2.7f, -0.4f, -2}, {2.7f, 0.5f, -2}, {1, 0.5f, -2}}},
        {"across the top", 0.5f, 4, {{-0.5f, 1, -2}, {0.5f, 1, -2}, {0.6f, 2.5f, -2}, {-0.5f, 2.5f, -2}}},
        {"across the bottom", 0.5f, 4, {{-0.5f, -2.4f, -2}, {0.5f, -2.4f, -2}, {0.5f, -1, -2}, {-0.5f, -1, -2}}},
        {"on the right", 0.5f, 4, {{1, -0.5f, -2}, {2, -0.5f, -2}, {2, 0.5f, -2}, {1, 0.5f, -2}}},
        {"on the top and left", 0.5f, 4, {{-2, 1, -2}, {0.5f, 1, -2}, {0.5f, 2, -2}, {-2, 2, -2}}},
        {"across the near plane", 0.5f, 4, {{-0.5f, -0.3f, -3}, {0.5f, -0.3f, -3}, {0.1f, 0.1f, -0.2f}, {-0.1f, 0.1f, -0.2f}}},
        {"by the near plane", 0.5f, 4, {{-0.2f, -0.2f, -0.501f}, {0.2f, -0.2f, -0.501f}, {0.2f, 0.2f, -0.499f}, {-0.2f, 0.2f, -0.499f}}},
        {"w under the least", 1e-7f, 4, {{-1, -1, -2}, {1, -1, -2}, {0, 0, -5e-7f}, {-1, 1, -2}}},
        {"w over the least", 1e-7f, 4, {{-1, -1, -2}, {1, -1, -2}, {0, 0, -2e-6f}, {-1, 1, -2}}},
        {"behind the eye", 0.5f, 4, {{-1, -1, -2}, {1, -1, -2}, {0.5f, 0.5f, 1}, {-1, 1, -2}}},
        {"too far off", 0.5f, 4, {{-1, -1, -2}, {1e14f, -1, -2}, {1, 1, -2}, {-1, 1, -2}}},
        {"NaN", 0.5f, 4, {{-1, -1, -2}, {1, -1, -2}, {1, nan, -2}, {-1, 1, -2}}},
        {"wholly outside", 0.5f, 4, {{-5, -1, -2}, {-3, -1, -2}, {-3, 1, -2}, {-5, 1, -2}}},
        {"beside one clipped, past the last one behind", 0.5f, 10,
         {{-1, -1, -2}, {-0.2f, -1, -2}, {-0.2f, 0, -2}, {-1, 0, -2}, {0, 0, -2}, {3, 0, -2}, {3, 1, -2}, {0, 1, -2}, {0.5f, 0.5f, -2}, {0, 0, 1}}},
        {"two inside, past the last one inside", 0.5f, 9,
         {{-1, -1, -2}, {-0.2f, -1, -2}, {-0.2f, 0, -2}, {-1, 0, -2}, {0, 0, -3}, {1.5f, 0, -3}, {1.5f, 1, -3}, {0, 1, -3}, {1.9f, -1.9f, -2}}},
    };
    const u32 colours[4] = {0xFF2010C0u, 0x20FF40FFu, 0x3040FF80u, 0xE0E0E0FFu};
    const f32 texTurn[3][4] = {{0.5f, 1.5f, 0, 0.25f}, {-1.0f, 0.75f, 0, 0.5f}, {0, 0, 1, 0}};
    // The vertex formats: the colour alone, with one coordinate set as it
    // is (lit, too), and a coordinate set through a matrix, which goes
    // through clip space either way.
    enum Format { Colour, Textured, Lit, TurnedSet, FormatCount };
    bool textured = false;
    auto format = [&](u32 f) {
        setup2D();
        gx::setViewport(120.0f, 100.0f, 200.0f, 160.0f, 0.0f, 1.0f);
        gx::setScissor(100, 80, 240, 200);
        textured = f != Colour;
        if (textured)
        {
            describeTextured();
            gx::loadTexObject(textures.tex[0], 0);
            modulateStage();
        }
        if (f == Lit)
        {
            gx::setChannelControl(true, gx::Source_Register, gx::Source_Vertex);
            gx::setChannelAmbient(0xC0804020u);
        }
        if (f == TurnedSet)
        {
            gx::loadTextureMatrix(texTurn, 2);
            gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, 2);
        }
    };
    auto draw = [&](const QuadCase& c, bool turned, f64& area) {
        const f32 n = c.nearZ, f = 100.0f;
        const f32 proj[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -n / (f - n), -f * n / (f - n)}, {0, 0, -1, 0}};
        gx::setProjection(proj, gx::Projection_Perspective);
        gx::clearEfb(0x203040FFu, gx::DEPTH_MAX);
        gx::context().recordedArea = 0.0;
        gx::begin(gx::Primitive_Quads, c.count);
        for (u32 k = 0; k < c.count; ++k)
        {
            // Turned, each quad's vertices come the other way round.
            const u32 i = turned && k < c.count / 4 * 4 ? k / 4 * 4 + 3 - k % 4 : k;
            gx::vertexPosition(c.v[i][0], c.v[i][1], c.v[i][2]);
            gx::vertexColor(colours[i % 4]);
            if (textured)
                gx::vertexTexCoord(c.v[i][0] * 0.5f, c.v[i][1] * 0.5f);
        }
        gx::end();
        area = gx::context().recordedArea;
        // The scissor's pixels, where anything is drawn.
        gx::drawDone();
        const u8* efb = gx::efbColorBytes();
        std::vector<u8> drawn;
        for (u32 y = 80; y < 280; ++y)
            drawn.insert(drawn.end(), efb + (y * gx::EFB_WIDTH + 100) * 4, efb + (y * gx::EFB_WIDTH + 340) * 4);
        return drawn;
    };
    const u32 caseCount = u32(sizeof(cases) / sizeof(cases[0]));
    std::vector<u32> drew(caseCount, 0);
    u32 bounded = 0, runs = 0;
    for (u32 f = 0; f < FormatCount; ++f)
        for (u32 threads : {1u, 4u})
        {
            format(f);
            gx::setDrawThreads(threads);
            for (gx::CullMode cull : {gx::Cull_None, gx::Cull_Back})
                for (u32 ci = 0; ci < caseCount; ++ci)
                    for (bool turned : {false, true})
                    {
                        const QuadCase& c = cases[ci];
                        gx::setCullMode(cull);
                        f64 freshArea = 0.0, area = 0.0;
                        gx::allowKeptRecordSetups(false);
                        const std::vector<u8> fresh = draw(c, turned, freshArea);
                        gx::allowKeptRecordSetups(true);
                        const std::vector<u8> straight = draw(c, turned, area);
                        EXPECT_TRUE(straight == fresh) << c.name << ", format " << f << ", cull " << cull << (turned ? ", turned" : "") << ", "
                                                       << threads << " threads";
                        EXPECT_EQ(area, freshArea) << c.name << ", format " << f << (turned ? ", turned" : "") << ", " << threads << " threads";
                        bool changed = false;
                        for (size_t i = 0; i < straight.size() && !changed; i += 4)
                            changed = straight[i] != 0x20 || straight[i + 1] != 0x30 || straight[i + 2] != 0x40 || straight[i + 3] != 0xFF;
                        drew[ci] += changed ? 1u : 0u;
                        bounded += area > 0.0 ? 1u : 0u;
                        ++runs;
                    }
        }
    gx::setDrawThreads(1);
    gx::setCullMode(gx::Cull_None);
    // Every case but the one wholly outside drew, and the pool's draws were
    // bounded.
    for (u32 ci = 0; ci < caseCount; ++ci)
        EXPECT_EQ(drew[ci] > 0, std::strcmp(cases[ci].name, "wholly outside") != 0) << cases[ci].name;
    EXPECT_GT(bounded, runs / 4);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// A draw whose program and one-valued colour lanes are those of the draw
// before it on its thread keeps that draw's shading set-up: the same bytes as
// each draw working its own out. One program over flat colours whose lanes
// are 0, 255 and between (a lerp by them picks a, picks b or blends), lanes
// that change across the quad, the konst colour and a register changed and
// changed back between draws, and a second stage that reads them.
TEST(GxDraw, KeptShadeSetupsDrawWhatFreshOnesDraw)
{
    std::vector<u8> rgba(16 * 16 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = u8(i * 29 + (i >> 5) * 7);
    const std::vector<u8> tiled = tileRGBA8(rgba, 16, 16);
    gx::TexObject tex;
    gx::initTexObject(tex, tiled.data(), u32(tiled.size()), 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    struct Draw
    {
        u32 colors[4];  // the corners'
        u32 konst;
        u32 reg0;
        bool second;  // a second stage adding register 0
    };
    const Draw draws[] = {
        {{0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u}, 0x80402010u, 0x10203040u, false},
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0x80402010u, 0x10203040u, false},
        {{0x00FF80FFu, 0x00FF80FFu, 0x00FF80FFu, 0x00FF80FFu}, 0x80402010u, 0x10203040u, false},
        {{0x00FF80FFu, 0x00FF80FFu, 0x00FF80FFu, 0x00FF80FFu}, 0x80402010u, 0x10203040u, false},
        {{0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u}, 0x80402010u, 0x10203040u, false},
        {{0xFF0000FFu, 0x00FF0080u, 0x0000FF00u, 0xFFFFFF40u}, 0x80402010u, 0x10203040u, false},
        {{0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u}, 0x80402010u, 0x10203040u, false},
        {{0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u}, 0xF0E0D0C0u, 0x10203040u, false},
        {{0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u}, 0x80402010u, 0x10203040u, false},
        {{0x40FF0080u, 0x40FF0080u, 0x40FF0080u, 0x40FF0080u}, 0x80402010u, 0x10203040u, true},
        {{0x40FF0080u, 0x40FF0080u, 0x40FF0080u, 0x40FF0080u}, 0x80402010u, 0x70605040u, true},
        {{0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}, 0x80402010u, 0x70605040u, true},
        {{0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}, 0x80402010u, 0x10203040u, true},
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0x80402010u, 0x10203040u, false},
    };
    const u32 count = u32(sizeof(draws) / sizeof(draws[0]));
    auto drawAll = [&] {
        setup2D();
        describeTextured();
        gx::setTexGenCount(1);
        gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
        gx::loadTexObject(tex, 0);
        // The texture where the rasterised colour is 0, konst where 255.
        gx::setTevOrder(0, 0, 0, gx::Channel_Color0);
        gx::setTevColorIn(0, gx::CC_TexC, gx::CC_Konst, gx::CC_RasC, gx::CC_Zero);
        gx::setTevAlphaIn(0, gx::CA_TexA, gx::CA_Konst, gx::CA_RasA, gx::CA_Zero);
        gx::setTevKonstColorSel(0, gx::KSel_K0);
        gx::setTevKonstAlphaSel(0, gx::KSel_K0_A);
        gx::setTevOrder(1, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
        gx::setTevColorIn(1, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_CPrev);
        gx::setTevAlphaIn(1, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_APrev);
        gx::setTevColorOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::Reg_Prev);
        gx::setTevAlphaOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::Reg_Prev);
        for (u32 k = 0; k < count; ++k)
        {
            const Draw& d = draws[k];
            gx::setTevKonstColor(0, d.konst);
            gx::setTevColor(gx::Reg_0, d.reg0);
            gx::setTevColorIn(1, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_CPrev);
            if (d.second)
                gx::setTevColorIn(1, gx::CC_CPrev, gx::CC_Zero, gx::CC_Zero, gx::CC_C0);
            gx::setTevStageCount(2);
            const f32 x = f32(8 + (k % 7) * 48), y = f32(8 + (k / 7) * 48);
            const f32 c[4][4] = {{x, y, 0.0f, 0.0f}, {x + 40.0f, y, 1.5f, 0.0f}, {x + 40.0f, y + 36.0f, 1.5f, 1.25f}, {x, y + 36.0f, 0.0f, 1.25f}};
            gx::begin(gx::Primitive_Quads, 4);
            for (u32 v = 0; v < 4; ++v)
            {
                gx::vertexPosition(c[v][0], c[v][1], 0.5f);
                gx::vertexColor(d.colors[v]);
                gx::vertexTexCoord(c[v][2], c[v][3]);
            }
            gx::end();
        }
        return drawnColorBytes();
    };
    for (u32 form = 0; form < kVectorForms; ++form)
    {
        const char* name = useVectorForm(form);
        gx::allowKeptShadeSetups(false);
        const std::vector<u8> fresh = drawAll();
        gx::allowKeptShadeSetups(true);
        EXPECT_TRUE(drawAll() == fresh) << name << ": kept shading set-ups differ from fresh ones";
        // The texture, konst and their blend show: the quads differ.
        EXPECT_NE(gx::peekColor(20, 20), gx::peekColor(68, 20)) << name;
        EXPECT_NE(gx::peekColor(68, 20), gx::peekColor(116, 20)) << name;
    }
    useVectorForm(0);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// A run replays the steps its thread worked out for the first run of the
// same shading set-up and kind of run: the same bytes as each run working
// its own out. Programs of every kind of step (a sampled lerp, lerps left to
// the write, two textures sampled together, a level of detail, an indirect
// offset, a combine held to bytes, the fused chain), one after another in a
// frame (recorded draws still reading the one before on four threads), each
// over quads of one colour, of shaded colours, one whose second half lies in
// its first (its runs leave no lerp to the write) and one in perspective
// (its coordinates' q not 1), row picks turned off for one of its draws.
TEST(GxDraw, KeptStagePlansDrawWhatFreshOnesDraw)
{
    std::vector<u8> rgba(16 * 16 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = u8(i * 37 + (i >> 4) * 11);
    const std::vector<u8> tiled = tileRGBA8(rgba, 16, 16);
    std::vector<u8> mips(gx::getTexBufferSize(16, 16, gx::TexFmt_RGBA8, true, 4));
    for (size_t i = 0; i < mips.size(); ++i)
        mips[i] = u8(i * 13 + (i >> 6));
    gx::TexObject tex, other, mipped;
    gx::initTexObject(tex, tiled.data(), u32(tiled.size()), 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    std::vector<u8> otherTexels(tiled.rbegin(), tiled.rend());
    gx::initTexObject(other, otherTexels.data(), u32(otherTexels.size()), 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    gx::initTexObject(mipped, mips.data(), u32(mips.size()), 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, true);
    gx::initTexObjectLod(mipped, gx::Filter_LinMipLin, gx::Filter_Linear, 0.0f, 4.0f, 0.0f);
    auto twoStages = [] {
        gx::setTevStageCount(2);
        gx::setTevOrder(1, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
    };
    const std::function<void()> programs[] = {
        // The texture times the colour.
        [] { modulateStage(); },
        // Then a lerp to register 0 by its alpha, left to the write.
        [&] {
            modulateStage();
            twoStages();
            gx::setTevColor(gx::Reg_0, 0x40608080);
            gx::setTevColorIn(1, gx::CC_CPrev, gx::CC_C0, gx::CC_A0, gx::CC_Zero);
            gx::setTevAlphaIn(1, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_APrev);
        },
        // Two textures at the same coordinates, the second subtracted at
        // scale 2 into register 1, unclamped, then passed on.
        [&] {
            modulateStage();
            gx::loadTexObject(other, 1);
            gx::setTevStageCount(3);
            gx::setTevOrder(1, 0, 1, gx::Channel_Color0);
            gx::setTevColorIn(1, gx::CC_CPrev, gx::CC_Zero, gx::CC_Zero, gx::CC_TexC);
            gx::setTevAlphaIn(1, gx::CA_APrev, gx::CA_Zero, gx::CA_Zero, gx::CA_TexA);
            gx::setTevColorOp(1, gx::TevOp_Sub, gx::Bias_Zero, gx::Scale_2, false, gx::Reg_1);
            gx::setTevAlphaOp(1, gx::TevOp_Add, gx::Bias_SubHalf, gx::Scale_1, false, gx::Reg_1);
            gx::setTevOrder(2, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
            gx::setTevColorIn(2, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_C1);
            gx::setTevAlphaIn(2, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_A1);
            gx::setTevColorOp(2, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, false, gx::Reg_Prev);
            gx::setTevAlphaOp(2, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, false, gx::Reg_Prev);
        },
        // A mipmapped texture filtered between two levels, lerped with the
        // konst colour by the rasterised colour.
        [&] {
            gx::loadTexObject(mipped, 0);
            gx::setTevOrder(0, 0, 0, gx::Channel_Color0);
            gx::setTevKonstColor(0, 0x20C0608Fu);
            gx::setTevKonstColorSel(0, gx::KSel_K0);
            gx::setTevKonstAlphaSel(0, gx::KSel_K0_A);
            gx::setTevColorIn(0, gx::CC_TexC, gx::CC_Konst, gx::CC_RasC, gx::CC_Zero);
            gx::setTevAlphaIn(0, gx::CA_TexA, gx::CA_Konst, gx::CA_RasA, gx::CA_Zero);
        },
        // The texture offset by an indirect one (the second texture).
        [&] {
            gx::loadTexObject(other, 1);
            gx::setIndStageCount(1);
            gx::setIndTexOrder(0, 1);
            const f32 im[2][3] = {{0.05f, 0, 0}, {0, 0.03f, 0.02f}};
            gx::setIndTexMatrix(im, 0);
            gx::setTevIndirect(0, true);
            gx::setTevOrder(0, 0, 0, gx::Channel_Color0);
            gx::setTevColorIn(0, gx::CC_Zero, gx::CC_TexC, gx::CC_RasC, gx::CC_Zero);
            gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_TexA, gx::CA_RasA, gx::CA_Zero);
        },
        // The video frame's conversion: the fused chain where the host has AVX2.
        [] {
            const s16 base[4] = {-180, 136, -227, 0};
            const u32 konst[3] = {0xFFFFFFFFu, 0x0058B5FFu, 0xB3004CFFu};
            const s16 swizzle[4] = {255, 255, 255, 255};
            videoConversionStages(base, konst, swizzle);
        },
    };
    auto program = [&](u32 k) {
        state2D();
        describeTextured();
        gx::setTexGenCount(2);
        gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
        gx::setTexCoordGen(1, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
        gx::setIndStageCount(0);
        gx::setTevIndirect(0, false);
        gx::setTevColorOp(0, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::Reg_Prev);
        gx::setTevAlphaOp(0, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::Reg_Prev);
        gx::loadTexObject(tex, 0);
        gx::loadTexObject(tex, 2);
        gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
        programs[k]();
    };
    // Coordinates that follow the places, so that the halves of any quad
    // share their planes and are drawn together.
    auto quad = [](const f32 (&c)[4][2], const u32 (&colors)[4], f32 z) {
        gx::begin(gx::Primitive_Quads, 4);
        for (u32 v = 0; v < 4; ++v)
        {
            gx::vertexPosition(c[v][0], c[v][1], z);
            gx::vertexColor(colors[v]);
            gx::vertexTexCoord(c[v][0] / 32.0f, c[v][1] / 32.0f);
        }
        gx::end();
    };
    const u32 programCount = u32(sizeof(programs) / sizeof(programs[0]));
    auto drawAll = [&](u32 threads) {
        setup2D();
        gx::setDrawThreads(threads);
        gx::clearEfb(0x305070FFu, gx::DEPTH_MAX);
        for (u32 k = 0; k < programCount; ++k)
        {
            program(k);
            const f32 x = f32(8 + k * 100), y = 8.0f;
            const u32 one[4] = {0xC0A08070u, 0xC0A08070u, 0xC0A08070u, 0xC0A08070u};
            const u32 shaded[4] = {0xFF0000FFu, 0x00FF0080u, 0x0000FF00u, 0xFFFFFF40u};
            quad({{x, y}, {x + 40, y}, {x + 40, y + 36}, {x, y + 36}}, one, 0.5f);
            // Its second half lies in its first: its pixels are visited
            // twice, in runs of the set-up the quad before left.
            quad({{x, y + 60}, {x + 80, y + 60}, {x + 80, y + 140}, {x + 64, y + 76}}, one, 0.5f);
            quad({{x + 44, y}, {x + 90, y + 4}, {x + 86, y + 50}, {x + 40, y + 44}}, shaded, 0.5f);
            gx::allowRowPicks(false);
            quad({{x, y + 150}, {x + 48, y + 150}, {x + 48, y + 190}, {x, y + 190}}, one, 0.5f);
            gx::allowRowPicks(true);
            // The same program and colour under perspective.
            setPerspective(0.5f, 100.0f);
            gx::setViewport(f32(k * 100), 240.0f, 100.0f, 200.0f, 0.0f, 1.0f);
            quad({{-1.2f, 0.8f}, {0.9f, 0.7f}, {0.8f, -0.6f}, {-1.1f, -0.9f}}, one, -2.0f);
            gx::begin(gx::Primitive_Quads, 4);
            const f32 v[4][4] = {{-1.2f, 0.8f, -1, 0}, {0.9f, 0.7f, -3, 1}, {0.8f, -0.6f, -2.5f, 1}, {-1.1f, -0.9f, -1.2f, 0}};
            for (const auto& p : v)
            {
                gx::vertexPosition(p[0], p[1], p[2]);
                gx::vertexColor(one[0]);
                gx::vertexTexCoord(p[3], p[2]);
            }
            gx::end();
        }
        return drawnColorBytes();
    };
    for (u32 form = 0; form < kVectorForms; ++form)
    {
        const char* name = useVectorForm(form);
        for (u32 threads : {1u, 4u})
        {
            gx::allowKeptStagePlans(false);
            const std::vector<u8> fresh = drawAll(threads);
            gx::allowKeptStagePlans(true);
            EXPECT_TRUE(drawAll(threads) == fresh) << name << ", " << threads << " threads: kept stage plans differ from fresh ones";
            // Every program drew its quads: no two programs' first quads alike.
            for (u32 k = 1; k < programCount; ++k)
                EXPECT_NE(gx::peekColor(20 + (k - 1) * 100, 20), gx::peekColor(20 + k * 100, 20)) << name << ", program " << k;
        }
    }
    gx::setDrawThreads(1);
    useVectorForm(0);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST(GxDraw, TheRemoteTargetKeepsItsOwnPictureBesideTheMainOne)
{
    setup2D();
    EXPECT_EQ(gx::currentTarget(), gx::Target_Main);
    EXPECT_EQ(gx::targetColorBytes(gx::Target_Remote0), nullptr);
    quadColored(0, 0, 8, 8, 0.5f, 0x102030FF);

    // Drawing on the remote's target leaves the main one as it was; the
    // remote's starts black at maximum depth.
    gx::selectTarget(gx::Target_Remote0);
    EXPECT_EQ(gx::currentTarget(), gx::Target_Remote0);
    EXPECT_EQ(gx::peekColor(4, 4), 0x000000FFu);
    EXPECT_EQ(gx::peekDepth(4, 4), gx::DEPTH_MAX);
    quadColored(4, 4, 16, 16, 0.5f, 0xC0FFEEFF);
    gx::selectTarget(gx::Target_Main);
    EXPECT_EQ(gx::peekColor(4, 4), 0x102030FFu);
    EXPECT_EQ(gx::peekColor(12, 12), 0x000000FFu);

    // Each target is read back whichever is current.
    const u8* remote = gx::targetColorBytes(gx::Target_Remote0);
    ASSERT_NE(remote, nullptr);
    const u8* pixel = remote + (12 * gx::EFB_WIDTH + 12) * 4;
    EXPECT_EQ((u32(pixel[0]) << 24) | (u32(pixel[1]) << 16) | (u32(pixel[2]) << 8) | pixel[3], 0xC0FFEEFFu);
    EXPECT_EQ(gx::targetColorBytes(gx::Target_Main), gx::efbColorBytes());
    gx::selectTarget(gx::Target_Remote0);
    EXPECT_EQ(gx::peekColor(12, 12), 0xC0FFEEFFu);

    // A target out of range is misuse and changes nothing; init forgets the remote's picture.
    gx::selectTarget(gx::Target_Count);
    EXPECT_EQ(gx::currentTarget(), gx::Target_Remote0);
    EXPECT_EQ(gx::getMisuseCount(), 1u);
    gx::init();
    EXPECT_EQ(gx::currentTarget(), gx::Target_Main);
    EXPECT_EQ(gx::targetColorBytes(gx::Target_Remote0), nullptr);
}

// A quad's two triangles may be drawn together, row by row; every pixel and
// depth must come out as when the same triangles are sent one by one.
TEST(GxDraw, QuadsDrawAsTheirTwoTriangles)
{
    std::vector<u8> rgba(8 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = u8(i * 37 + (i >> 3));
    const std::vector<u8> tiled = tileRGBA8(rgba, 8, 8);
    struct Corner
    {
        f32 x, y, z, s, t;
    };
    struct Quad
    {
        Corner c[4];
        u32 rgba;
    };
    std::vector<Quad> quads;
    for (u32 i = 0; i < 40; ++i)
    {
        // Axis-aligned, at fractional places, overlapping each other.
        const f32 x = 3.3f + f32((i * 37) % 150), y = 2.7f + f32((i * 53) % 140), w = 7.0f + f32(i % 23), h = 5.0f + f32(i % 17);
        const f32 z = 0.2f + 0.015f * f32(i % 40);
        quads.push_back({{{x, y, z, 0, 0}, {x + w, y, z, 1.5f, 0}, {x + w, y + h, z, 1.5f, 1}, {x, y + h, z, 0, 1}},
                         0x80C0E000u | (40 + i * 5)});
    }
    // Squares whose diagonal runs through pixel centres, a rotated
    // parallelogram with a slanted depth, and a trapezoid (its halves differ).
    quads.push_back({{{10, 160, 0.3f, 0, 0}, {30, 160, 0.3f, 1, 0}, {30, 180, 0.3f, 1, 1}, {10, 180, 0.3f, 0, 1}}, 0xFFFFFF90u});
    quads.push_back({{{40.25f, 150.5f, 0.1f, 0, 0}, {70.75f, 160.25f, 0.4f, 2, 0}, {60.5f, 190.5f, 0.6f, 2, 2}, {30, 180.75f, 0.3f, 0, 2}},
                     0xFF8040C0u});
    quads.push_back({{{100, 150, 0.5f, 0, 0}, {180, 155, 0.5f, 1, 0}, {170, 195, 0.5f, 1, 1}, {110, 190, 0.5f, 0, 1}}, 0x40FF80A0u});
    // Quads that clipping cuts (behind the near plane on one side; far over
    // the left edge; far over the top), one with a corner exactly on the near
    // plane, and one collapsed to a line.
    quads.push_back({{{150, 20, -0.4f, 0, 0}, {190, 20, 0.6f, 1, 0}, {190, 60, 0.6f, 1, 1}, {150, 60, -0.4f, 0, 1}}, 0xC0FFC0B0u});
    quads.push_back({{{-3000, 5, 0.2f, 0, 0}, {20.5f, 5, 0.5f, 9, 0}, {20.5f, 25.5f, 0.7f, 9, 1}, {-3000, 25.5f, 0.7f, 0, 1}}, 0xFFC080E0u});
    quads.push_back({{{30, -2500, 0.2f, 0, 0}, {50.5f, -2500, 0.5f, 1, 0}, {50.5f, 15.5f, 0.7f, 1, 7}, {30, 15.5f, 0.7f, 0, 7}}, 0xFFC080E0u});
    quads.push_back({{{120, 70, 0.0f, 0, 0}, {160, 70, 0.4f, 1, 0}, {160, 100, 0.4f, 1, 1}, {120, 100, 0.4f, 0, 1}}, 0x8080FFD0u});
    quads.push_back({{{60, 60, 0.5f, 0, 0}, {80, 80, 0.5f, 1, 0}, {100, 100, 0.5f, 1, 1}, {70, 70, 0.5f, 0, 1}}, 0xFFFFFFFFu});

    enum Mode { AlphaBlend, Additive, EarlyDepth, LateDepthAlphaTest };
    struct Case
    {
        Mode mode;
        u32 threads;
    };
    const Case cases[] = {{AlphaBlend, 1}, {Additive, 1}, {EarlyDepth, 1}, {LateDepthAlphaTest, 1}, {AlphaBlend, 4}, {EarlyDepth, 4}};
    for (const Case& c : cases)
    {
        std::vector<u32> pictures[2];
        for (u32 asTriangles = 0; asTriangles < 2; ++asTriangles)
        {
            setup2D();
            gx::setDrawThreads(c.threads);
            gx::clearEfb(0x204060FF, gx::DEPTH_MAX);
            describeTextured();
            modulateStage();
            gx::TexObject tex;
            gx::initTexObject(tex, tiled.data(), u32(tiled.size()), 8, 8, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
            gx::loadTexObject(tex, 0);
            switch (c.mode)
            {
            case AlphaBlend: gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy); break;
            case Additive: gx::setBlendMode(gx::Blend_Blend, gx::Factor_One, gx::Factor_One, gx::Logic_Copy); break;
            case EarlyDepth: gx::setZMode(true, gx::Compare_LessEqual, true); break;
            case LateDepthAlphaTest:
                gx::setZMode(true, gx::Compare_Less, true);
                gx::setZCompareBeforeTexture(false);
                gx::setAlphaCompare(gx::Compare_Greater, 60, gx::AlphaOp_And, gx::Compare_Always, 0);
                break;
            }
            for (const Quad& q : quads)
            {
                static const u32 kQuad[4] = {0, 1, 2, 3}, kTriangles[6] = {0, 1, 2, 0, 2, 3};
                const u32* order = asTriangles != 0 ? kTriangles : kQuad;
                const u32 count = asTriangles != 0 ? 6 : 4;
                gx::begin(asTriangles != 0 ? gx::Primitive_Triangles : gx::Primitive_Quads, count);
                for (u32 i = 0; i < count; ++i)
                {
                    const Corner& v = q.c[order[i]];
                    gx::vertexPosition(v.x, v.y, v.z);
                    gx::vertexColor(q.rgba);
                    gx::vertexTexCoord(v.s, v.t);
                }
                gx::end();
            }
            for (u32 y = 0; y < 200; ++y)
                for (u32 x = 0; x < 200; ++x)
                {
                    pictures[asTriangles].push_back(gx::peekColor(x, y));
                    pictures[asTriangles].push_back(gx::peekDepth(x, y));
                }
        }
        gx::setDrawThreads(1);
        EXPECT_TRUE(pictures[0] == pictures[1]) << "mode " << c.mode << ", " << c.threads << " threads";
        // The quads cover a good part of the picture.
        u32 drawn = 0;
        for (size_t i = 0; i < pictures[0].size(); i += 2)
            drawn += pictures[0][i] != 0x204060FFu ? 1u : 0u;
        EXPECT_GT(drawn, 5000u) << "mode " << c.mode;
    }
}

// The row walk as the rasteriser makes it: every sum one after the other.
static void walkedRowCover(const f64 e[3], const f64 a[3], const bool tie[3], s32 n, std::vector<bool>& covered)
{
    f64 v[3] = {e[0], e[1], e[2]};
    covered.assign(size_t(n), false);
    for (s32 i = 0; i < n; ++i, v[0] += a[0], v[1] += a[1], v[2] += a[2])
        covered[size_t(i)] = (v[0] > 0.0 || (v[0] == 0.0 && tie[0])) && (v[1] > 0.0 || (v[1] == 0.0 && tie[1])) &&
                             (v[2] > 0.0 || (v[2] == 0.0 && tie[2]));
}

// Rows whose edge values step exactly have their covered pixels worked out
// at once; those must be the very pixels the step-by-step walk covers: edges
// that rise, fall or stay level, crossings on a pixel (zero, with and
// without the tie), just before and after one, values on coarse and fine
// grains up to the size limit, and rows from 1 to 900 pixels. Values off the
// grain or too large are left to the walk.
TEST(GxDraw, ExactRowCoverIsThePixelWalksCoverage)
{
    u32 seed = 777;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Grains from whole pixels to 2^-20, the finest exact one.
    const s32 grains[] = {0, 1, 2, 4, 8, 12, 20};
    u32 decided = 0;
    std::vector<bool> covered;
    for (u32 c = 0; c < 60000; ++c)
    {
        const s32 n = s32(1 + next() % (c % 10 == 0 ? 900 : 60));
        f64 e[3], a[3];
        bool tie[3];
        for (u32 j = 0; j < 3; ++j)
        {
            const f64 grain = std::ldexp(1.0, -grains[next() % 7]);
            const s32 kind = s32(next() % 4);
            a[j] = kind == 0 ? 0.0 : grain * f64(s32(next() % 2001) - 1000);
            // Mostly crossing zero within the row, on a pixel now and then.
            const f64 cross = f64(s32(next() % u32(n + 4)) - 2);
            e[j] = kind == 0 ? grain * f64(s32(next() % 5) - 2) : -a[j] * cross + (next() % 3 == 0 ? 0.0 : grain * f64(s32(next() % 9) - 4));
            tie[j] = next() % 2 == 0;
        }
        s32 lo = -1, hi = -1;
        ASSERT_TRUE(gx::rasterExactCover(e, a, tie, n, lo, hi)) << "case " << c;
        // Guessed crossings, near and far, change nothing.
        const f64 guesses[3] = {f64(s32(next() % u32(n + 8)) - 4) + 0.25, -e[1] / (a[1] != 0.0 ? a[1] : 1.0) + 0.5, f64(next() % 2000) - 1000.0};
        s32 guessedLo = -1, guessedHi = -1;
        ASSERT_TRUE(gx::rasterExactCover(e, a, tie, n, guessedLo, guessedHi, guesses)) << "case " << c;
        ASSERT_EQ(guessedLo, lo) << "case " << c;
        ASSERT_EQ(guessedHi, hi) << "case " << c;
        walkedRowCover(e, a, tie, n, covered);
        for (s32 i = 0; i < n; ++i)
            ASSERT_EQ(covered[size_t(i)], i >= lo && i < hi)
                << "case " << c << " pixel " << i << " of " << n << ": [" << lo << ", " << hi << ") e " << e[0] << " " << e[1] << " "
                << e[2] << " a " << a[0] << " " << a[1] << " " << a[2];
        ++decided;
    }
    EXPECT_EQ(decided, 60000u);

    // Near the size limit: still exact, and the walk agrees.
    const f64 big[3] = {-536870912.0, 1.0, 1.0}, bigStep[3] = {2097152.0, 0.0, 0.0};
    const bool ties[3] = {true, true, true};
    s32 lo = -1, hi = -1;
    ASSERT_TRUE(gx::rasterExactCover(big, bigStep, ties, 500, lo, hi));
    walkedRowCover(big, bigStep, ties, 500, covered);
    for (s32 i = 0; i < 500; ++i)
        ASSERT_EQ(covered[size_t(i)], i >= lo && i < hi) << "pixel " << i;
    EXPECT_EQ(lo, 256);

    // Left to the walk: a value off the grain, a step off it, values too
    // large, not a number.
    struct Refused
    {
        f64 e0, a0;
        s32 n;
    };
    const Refused refused[] = {{0.1, 1.0, 10},
                               {1.0, std::ldexp(1.0, -21), 10},
                               {2147483648.0, 0.0, 1},
                               {1.0, 4194304.0, 600},
                               {std::numeric_limits<f64>::quiet_NaN(), 1.0, 4},
                               {1.0, std::numeric_limits<f64>::infinity(), 4}};
    for (const Refused& r : refused)
    {
        const f64 ev[3] = {r.e0, 1.0, 1.0}, av[3] = {r.a0, 0.0, 0.0};
        EXPECT_FALSE(gx::rasterExactCover(ev, av, ties, r.n, lo, hi)) << r.e0 << " " << r.a0 << " over " << r.n;
    }
}

// Rows off the exact grain have their covered pixels worked out from where
// the serial steps change; those must be the pixels the walk covers: edges
// of triangles with corners anywhere (off every grain, near the origin and
// far from it, slivers), their values at the rows' first pixels as the
// rasteriser works them out, steps of every direction and none, values
// exactly zero with and without the tie. Values not finite, or too fine
// for their size, are left to the walk.
TEST(GxDraw, SteppedRowCoverIsThePixelWalksCoverage)
{
    u32 seed = 4242;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    auto coord = [&](f32 range) {
        const u32 kind = next() % 4;
        const f32 v = f32(next() % 1000000u) / 1000000.0f * range;
        return kind == 0 ? std::floor(v) : (kind == 1 ? std::floor(v) + 0.5f : (kind == 2 ? v / 1000.0f : v));
    };
    u32 decided = 0, rows = 0, coveredSome = 0;
    std::vector<bool> covered;
    for (u32 c = 0; c < 20000; ++c)
    {
        // A triangle's edges as set up for drawing, on one of its rows.
        f64 vx[3], vy[3];
        for (u32 j = 0; j < 3; ++j)
        {
            vx[j] = coord(c % 3 == 0 ? 900.0f : 300.0f);
            vy[j] = coord(c % 3 == 0 ? 500.0f : 300.0f);
        }
        if (c % 5 == 0)
        {
            // A sliver: two corners close together.
            vx[1] = f64(f32(vx[0] + f64(next() % 100) / 64.0));
            vy[1] = f64(f32(vy[0] + 200.0));
        }
        f64 ea[3], eb[3], ec[3];
        bool tie[3];
        for (u32 i = 0; i < 3; ++i)
        {
            const u32 p0 = (i + 1) % 3, p1 = (i + 2) % 3;
            ea[i] = -(vy[p1] - vy[p0]);
            eb[i] = vx[p1] - vx[p0];
            ec[i] = -(ea[i] * vx[p0] + eb[i] * vy[p0]);
            tie[i] = ea[i] > 0.0 || (ea[i] == 0.0 && eb[i] > 0.0);
        }
        // A row through it, from a pixel or two before its left end to
        // its right end or short of it.
        const f64 top = std::fmin(vy[0], std::fmin(vy[1], vy[2])), bottom = std::fmax(vy[0], std::fmax(vy[1], vy[2]));
        const f64 left = std::fmin(vx[0], std::fmin(vx[1], vx[2])), right = std::fmax(vx[0], std::fmax(vx[1], vx[2]));
        const f64 py = std::floor(top + (bottom - top) * f64(next() % 1000) / 1000.0) + 0.5;
        const s32 x0 = s32(std::floor(left)) - s32(next() % 3);
        const s32 n = std::max(1, s32(std::ceil(right)) - x0 + 2 - s32(next() % 2 == 0 ? 0 : next() % 40));
        // The steps' forms worked out once, as a draw keeps them for all of
        // its triangle's rows: this row and others through the triangle (or
        // past it) decide the same as with the forms worked out anew.
        gx::SteppedForms forms;
        gx::rasterSteppedForms(ea, forms);
        const f64 rowsY[] = {py, py + 1.0, std::floor(top) + 0.5, py + f64(c % 40) - 20.0};
        for (u32 r = 0; r < 4; ++r)
        {
            f64 e[3];
            for (u32 i = 0; i < 3; ++i)
                e[i] = ea[i] * (x0 + 0.5) + eb[i] * rowsY[r] + ec[i];
            s32 keptLo = -1, keptHi = -1;
            const bool keptDecided = gx::rasterSteppedCover(e, ea, forms, tie, n, keptLo, keptHi);
            if (r == 0)
            {
                ++rows;
                s32 lo = -1, hi = -1;
                ASSERT_EQ(gx::rasterSteppedCover(e, ea, tie, n, lo, hi), keptDecided) << "case " << c;
                if (!keptDecided)
                    continue;
                ASSERT_EQ(lo, keptLo) << "case " << c;
                ASSERT_EQ(hi, keptHi) << "case " << c;
                ++decided;
                coveredSome += lo < hi ? 1u : 0u;
            }
            if (!keptDecided)
                continue;
            walkedRowCover(e, ea, tie, n, covered);
            for (s32 i = 0; i < n; ++i)
                ASSERT_EQ(covered[size_t(i)], i >= keptLo && i < keptHi)
                    << "case " << c << " row " << rowsY[r] << " pixel " << i << " of " << n << ": [" << keptLo << ", " << keptHi << ")";
        }
    }
    // Nearly every such row is decided, and many cover pixels.
    EXPECT_GT(decided, rows * 9 / 10);
    EXPECT_GT(coveredSome, rows / 3);

    // Crossings on a pixel, with and without the tie, rising and falling,
    // off every grain of 2^-k; a level edge; a step far finer than its value.
    // Steps of the largest and the smallest exponents (crossings exact on a
    // pixel, values too fine beside them), rows whose value is zero, level
    // edges at zero on either tie side.
    struct Row
    {
        f64 e0, a0;
        bool tie;
        bool decided;
    };
    const f64 third = f64(1.0f / 3.0f);
    const Row edges[] = {{-5.0 * third, third, true, true},   {-5.0 * third, third, false, true}, {5.0 * third, -third, true, true},
                         {5.0 * third, -third, false, true},  {0.0, third, false, true},         {0.0, -third, true, true},
                         {-0.0, -third, false, true},         {-1e-9, 0.0, true, true},          {1.0, std::ldexp(1.0, -60), false, true},
                         {-1.0, std::ldexp(1.0, -60), false, false},
                         {-std::ldexp(1.0, 1023), std::ldexp(1.0, 1022), true, true},
                         {-std::ldexp(1.0, 1023), std::ldexp(1.0, 1022), false, true},
                         {std::ldexp(3.0, 900), -std::ldexp(1.0, 899), true, true},
                         {std::ldexp(3.0, 900), -std::ldexp(1.0, 899), false, true},
                         {std::ldexp(5.0, -1060), -std::ldexp(1.0, -1060), true, true},
                         {-std::ldexp(5.0, -1060), std::ldexp(1.0, -1060), false, true},
                         {3.0 * std::numeric_limits<f64>::denorm_min(), -std::numeric_limits<f64>::denorm_min(), true, true},
                         {-3.0 * std::numeric_limits<f64>::denorm_min(), std::numeric_limits<f64>::denorm_min(), true, true},
                         {0.0, std::ldexp(1.0, 1000), false, true},
                         {-0.0, -std::ldexp(1.0, -1070), true, true},
                         {0.0, 0.0, true, true},
                         {0.0, 0.0, false, true},
                         {1.0 + std::ldexp(1.0, -52), -1024.0, true, false},
                         {std::ldexp(1.0, -1000), -std::ldexp(1.0, 1000), true, false},
                         {-std::ldexp(1.0, -1000), std::ldexp(1.0, 1000), true, false},
                         {std::numeric_limits<f64>::max(), -std::numeric_limits<f64>::max(), true, false},
                         {std::numeric_limits<f64>::quiet_NaN(), 1.0, true, false},
                         {1.0, std::numeric_limits<f64>::infinity(), true, false},
                         {-std::numeric_limits<f64>::infinity(), 1.0, true, false}};
    for (size_t k = 0; k < std::size(edges); ++k)
    {
        // The edge in each place in turn, the others level and passing.
        const Row& r = edges[k];
        const u32 j = u32(k % 3);
        f64 ev[3] = {0.5, 0.5, 0.5}, av[3] = {0.0, 0.0, 0.0};
        bool ties[3] = {true, true, true};
        ev[j] = r.e0;
        av[j] = r.a0;
        ties[j] = r.tie;
        s32 lo = -1, hi = -1;
        ASSERT_EQ(gx::rasterSteppedCover(ev, av, ties, 12, lo, hi), r.decided) << r.e0 << " " << r.a0;
        gx::SteppedForms forms;
        gx::rasterSteppedForms(av, forms);
        s32 keptLo = -1, keptHi = -1;
        ASSERT_EQ(gx::rasterSteppedCover(ev, av, forms, ties, 12, keptLo, keptHi), r.decided) << r.e0 << " " << r.a0;
        if (!r.decided)
            continue;
        ASSERT_EQ(keptLo, lo) << r.e0 << " " << r.a0;
        ASSERT_EQ(keptHi, hi) << r.e0 << " " << r.a0;
        walkedRowCover(ev, av, ties, 12, covered);
        for (s32 i = 0; i < 12; ++i)
            ASSERT_EQ(covered[size_t(i)], i >= lo && i < hi) << r.e0 << " " << r.a0 << " pixel " << i;
    }
}

// Triangles whose edges are not exact have the parts of their rows' cover
// that stay from row to row worked out once; every row must come out as the
// walk of that row alone finds it (its first and last column, covered or
// not): the halves of clipped quads as a video's regions bring them, edges
// along a column (b of either zero's sign), along a row, steep and shallow
// diagonals, slivers, corners on and off every grain, rows above the
// frame's top and past the triangle's, both tie sides (the edges of either
// winding).
TEST(GxDraw, SteppedRowCoversAreTheRowWalksCovers)
{
    struct Edges
    {
        f64 a[3], b[3], c[3];
        bool tie[3];
        s32 bounds[4];
    };
    // Halves of clipped quads, corners a hair inside the frame's edges.
    std::vector<Edges> cases = {
        {{-0x1.c8p-19, -0x1.c7ffffc7p+8, 0x1.c8p+8}, {0.0, -0x1.4p+9, 0x1.4p+9}, {0x1.1dp-9, 0x1.1dp+18, -0x1.1dp+18}, {false, false, true}, {0, 640, 0, 456}},
        {{-0x1.c7ffffc7p+8, -0.0, 0x1.c7ffffc7p+8}, {0.0, -0x1.4p+9, 0x1.4p+9}, {0x1.1cffffdc6p+18, 0x1.1dp+18, -0x1.1dp+18}, {false, false, true}, {0, 640, 0, 456}},
        {{-0x1.7ffffcp+4, -0.0, 0x1.7ffffcp+4}, {0.0, -0x1.4p+9, 0x1.4p+9}, {0x1.dffffbp+13, 0x1.dffffbp+13, -0x1.dffffbp+13}, {false, false, true}, {0, 640, 0, 24}},
        {{-0.0, -0x1.7ffffcp+4, 0x1.7ffffcp+4}, {0x1.abfffcp+7, -0x1.abfffcp+7, 0.0}, {-0.0, 0x1.40fff9a80008p+12, -0.0}, {true, false, true}, {0, 214, 0, 24}},
    };
    u32 seed = 2718;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    auto coord = [&](f32 range) {
        const u32 kind = next() % 4;
        const f32 v = f32(next() % 1000000u) / 1000000.0f * range;
        // Whole, half, or off every grain (as clipping leaves corners) by
        // much or by a hair.
        const f64 off = f64(next() % 1000000u);
        return kind == 0 ? f64(std::floor(v)) : (kind == 1 ? std::floor(v) + 0.5 : (kind == 2 ? f64(v) + off * 1e-9 : std::floor(v) + off * 1e-12));
    };
    for (u32 c = 0; c < 3000; ++c)
    {
        f64 vx[3], vy[3];
        for (u32 j = 0; j < 3; ++j)
        {
            vx[j] = coord(c % 3 == 0 ? 700.0f : 200.0f);
            vy[j] = coord(c % 3 == 0 ? 480.0f : 200.0f) - (c % 7 == 0 ? 4.0 : 0.0);
        }
        // Shallow and steep slivers, and edges along a column or a row.
        if (c % 5 == 0)
        {
            vx[1] = vx[0] + f64(next() % 100) / 64.0;
            vy[1] = vy[0] + (c % 10 == 0 ? 200.0 : 1.0 / 16.0);
        }
        if (c % 4 == 1)
            vx[2] = vx[1];
        if (c % 6 == 2)
            vy[0] = vy[2];
        Edges t{};
        const bool flip = c % 2 == 0;
        for (u32 i = 0; i < 3; ++i)
        {
            const u32 p0 = (i + 1) % 3, p1 = (i + 2) % 3;
            t.a[i] = -(vy[p1] - vy[p0]);
            t.b[i] = vx[p1] - vx[p0];
            t.c[i] = -(t.a[i] * vx[p0] + t.b[i] * vy[p0]);
            if (flip)
            {
                t.a[i] = -t.a[i];
                t.b[i] = -t.b[i];
                t.c[i] = -t.c[i];
            }
            t.tie[i] = t.a[i] > 0.0 || (t.a[i] == 0.0 && t.b[i] > 0.0);
        }
        t.bounds[0] = s32(std::floor(std::fmin(vx[0], std::fmin(vx[1], vx[2])))) - 1;
        t.bounds[1] = s32(std::ceil(std::fmax(vx[0], std::fmax(vx[1], vx[2])))) + 1;
        t.bounds[2] = s32(std::floor(std::fmin(vy[0], std::fmin(vy[1], vy[2])))) - 1;
        t.bounds[3] = s32(std::ceil(std::fmax(vy[0], std::fmax(vy[1], vy[2])))) + 1;
        cases.push_back(t);
    }
    u32 steppedTriangles = 0, coveredRows = 0, rows = 0;
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const Edges& t = cases[k];
        // Columns within a scissor that cuts some of them.
        const s32 xs = k % 3 == 0 ? std::max(t.bounds[0], 3) : t.bounds[0], xe = k % 5 == 0 ? std::min(t.bounds[1], 600) : t.bounds[1];
        const s32 rowFrom = t.bounds[2] - 2, rowTo = t.bounds[3] + 2;
        std::vector<s32> stepped(size_t(2 * (rowTo - rowFrom)), -7), walked(stepped.size(), -9);
        steppedTriangles += gx::rasterWalkedRows(t.a, t.b, t.c, t.tie, t.bounds, xs, xe, rowFrom, rowTo, stepped.data(), walked.data()) ? 1u : 0u;
        for (s32 r = 0; r < rowTo - rowFrom; ++r)
        {
            ASSERT_EQ(stepped[size_t(2 * r)], walked[size_t(2 * r)]) << "triangle " << k << " row " << rowFrom + r;
            ASSERT_EQ(stepped[size_t(2 * r + 1)], walked[size_t(2 * r + 1)]) << "triangle " << k << " row " << rowFrom + r;
            coveredRows += walked[size_t(2 * r)] < walked[size_t(2 * r + 1)] ? 1u : 0u;
            ++rows;
        }
    }
    // Most triangles take the steps, and their rows cover pixels.
    EXPECT_GT(steppedTriangles, u32(cases.size()) / 2) << steppedTriangles << " " << coveredRows << " " << rows;
    EXPECT_GT(coveredRows, rows / 3) << steppedTriangles << " " << coveredRows << " " << rows;
}

// Quads whose rows are off the exact grain, drawn by the span path, against
// a reference of their own: a pixel well inside either half (its centre
// more than a hundredth of a pixel from every edge) is drawn, one well
// outside both, or outside the scissor, is not; pixels nearer an edge are
// left to the walk's own test above. Off-grid diagonals, slivers, rows one
// pixel wide, halves that overlap, rows the scissor cuts; shaded (taken
// into runs) and flat (written at once), with and without the early depth
// test, in the SSE2 and the AVX2 forms.
TEST(GxDraw, OffGridQuadsCoverWhatTheirEdgesCover)
{
    struct Quad
    {
        f32 x[4], y[4];
        u32 scissor[4];  // x, y, width, height
    };
    const Quad quads[] = {
        {{10.3f, 300.7f, 290.1f, 20.9f}, {12.2f, 15.9f, 200.3f, 190.6f}, {0, 0, 640, 480}},
        {{0.137f, 639.9f, 639.3f, 0.71f}, {0.29f, 0.11f, 479.8f, 479.37f}, {0, 0, 640, 480}},
        {{100.1f, 103.3f, 103.7f, 100.6f}, {50.2f, 50.7f, 250.9f, 250.1f}, {0, 0, 640, 480}},
        {{200.45f, 201.55f, 201.45f, 200.55f}, {20.3f, 20.3f, 120.7f, 120.7f}, {0, 0, 640, 480}},
        {{300.1f, 500.3f, 300.2f, 100.4f}, {300.3f, 300.6f, 301.9f, 301.1f}, {0, 0, 640, 480}},
        {{400.3f, 600.7f, 610.1f, 420.9f}, {200.2f, 230.9f, 400.3f, 390.6f}, {450, 250, 111, 93}},
        {{50.3f, 250.7f, 250.1f, 240.9f}, {300.2f, 300.9f, 470.3f, 320.6f}, {0, 0, 640, 480}},
    };
    auto inside = [](f64 x0, f64 y0, f64 x1, f64 y1, f64 x2, f64 y2, f64 px, f64 py) {
        const f64 area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
        const f64 xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
        s32 sign = 1;
        for (u32 i = 0; i < 3; ++i)
        {
            const f64 ax = xs[(i + 1) % 3], ay = ys[(i + 1) % 3], bx = xs[(i + 2) % 3], by = ys[(i + 2) % 3];
            const f64 d = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) * (area < 0.0 ? -1.0 : 1.0) / std::hypot(bx - ax, by - ay);
            if (d < -0.01)
                return -1;
            if (d < 0.01)
                sign = 0;
        }
        return sign;
    };
    for (u32 avx2 = 0; avx2 < 2; ++avx2)
        for (u32 mode = 0; mode < 4; ++mode)
            for (const Quad& q : quads)
            {
                const bool shaded = (mode & 1) != 0, depth = (mode & 2) != 0;
                gx::allowAvx2(avx2 != 0);
                setup2D();
                describeColored();
                gx::clearEfb(0x00000000u, gx::DEPTH_MAX);
                gx::setScissor(q.scissor[0], q.scissor[1], q.scissor[2], q.scissor[3]);
                if (depth)
                    gx::setZMode(true, gx::Compare_Always, true);
                gx::begin(gx::Primitive_Quads, 4);
                for (u32 i = 0; i < 4; ++i)
                {
                    gx::vertexPosition(q.x[i], q.y[i], 0.2f + 0.2f * f32(i));
                    gx::vertexColor(shaded ? 0x40506070u + i * 0x30201000u : 0x8090A0B0u);
                }
                gx::end();
                // Around the quad, two pixels wider each way.
                const f32 left = std::fmin(std::fmin(q.x[0], q.x[1]), std::fmin(q.x[2], q.x[3]));
                const f32 right = std::fmax(std::fmax(q.x[0], q.x[1]), std::fmax(q.x[2], q.x[3]));
                const f32 top = std::fmin(std::fmin(q.y[0], q.y[1]), std::fmin(q.y[2], q.y[3]));
                const f32 bottom = std::fmax(std::fmax(q.y[0], q.y[1]), std::fmax(q.y[2], q.y[3]));
                const u32 x0 = u32(std::fmax(left - 2.0f, 0.0f)), x1 = u32(std::fmin(right + 3.0f, f32(gx::EFB_WIDTH)));
                const u32 y0 = u32(std::fmax(top - 2.0f, 0.0f)), y1 = u32(std::fmin(bottom + 3.0f, f32(gx::EFB_HEIGHT)));
                u32 drawn = 0;
                for (u32 y = y0; y < y1; ++y)
                    for (u32 x = x0; x < x1; ++x)
                    {
                        const f64 px = x + 0.5, py = y + 0.5;
                        const s32 first = inside(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], px, py);
                        const s32 second = inside(q.x[0], q.y[0], q.x[2], q.y[2], q.x[3], q.y[3], px, py);
                        const bool cut = x < q.scissor[0] || y < q.scissor[1] || x >= q.scissor[0] + q.scissor[2] ||
                                         y >= q.scissor[1] + q.scissor[3];
                        const bool in = gx::peekColor(x, y) != 0u;
                        drawn += in ? 1u : 0u;
                        const bool outside = cut || (first < 0 && second < 0), within = !cut && (first > 0 || second > 0);
                        if (outside || within)
                        {
                            ASSERT_EQ(in, within) << "quad " << (&q - quads) << " mode " << mode << " avx2 " << avx2 << " at " << x << ", " << y;
                        }
                    }
                EXPECT_GT(drawn, 50u) << "quad " << (&q - quads);
            }
    gx::allowAvx2(true);
}

// Rows whose covered ranges are known are taken four pixels at a time, and a
// flat draw writes its ranges without a run; both must leave every colour
// and depth byte the pixel-by-pixel walk leaves. The scene reaches their
// edges: ranges of 1 to 9 pixels and of hundreds, some at either end of the
// frame buffer's rows, edges on and off the exact grain, the halves of quads
// meeting on their diagonal, a quad whose halves overlap (pixels visited
// twice), level and slanted depth, flat and shaded colour (alpha 0 and 255
// among them), textures, a scissor cut, perspective; under every depth
// set-up, alpha compare, blend, update mask and pixel format.
TEST(GxDraw, WholeSpansDrawWhatThePixelWalkDraws)
{
    std::vector<u8> rgba(8 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = u8(i * 53 + (i >> 2));
    const std::vector<u8> tiled = tileRGBA8(rgba, 8, 8);
    struct V
    {
        f32 x, y, z;
        u32 rgba;
    };
    auto quad = [](const V (&v)[4], bool textured) {
        static const f32 st[4][2] = {{0, 0}, {1.5f, 0}, {1.5f, 1}, {0, 1}};
        gx::begin(gx::Primitive_Quads, 4);
        for (u32 i = 0; i < 4; ++i)
        {
            gx::vertexPosition(v[i].x, v[i].y, v[i].z);
            gx::vertexColor(v[i].rgba);
            if (textured)
                gx::vertexTexCoord(st[i][0], st[i][1]);
        }
        gx::end();
    };
    auto scene = [&](bool textured) {
        // Under the rest, the whole view and past its bottom: clipped there
        // and (by rounding) at its right side into a fan.
        quad({{0, 0, 0.55f, 0xD0A06040u}, {640, 0, 0.55f, 0xD0A06040u}, {640, 640, 0.55f, 0xD0A06040u}, {0, 640, 0.55f, 0xD0A06040u}},
             textured);
        // Clipped at the left and the top; at the right and the bottom; a
        // diamond round the view, clipped at every side; one whose halves
        // are clipped into polygons of six corners, one with five; corners far out; edges through pixel centres
        // that the clipped fans' shared edges meet at the view's left side.
        quad({{-40.3f, -25.7f, 0.35f, 0x80C04060u}, {70.6f, -20.1f, 0.35f, 0x80C04060u}, {65.2f, 45.2f, 0.35f, 0x80C04060u},
              {-35.9f, 50.8f, 0.35f, 0x80C04060u}},
             textured);
        quad({{590.3f, 430.6f, 0.45f, 0x6080A0F0u}, {700.2f, 425.1f, 0.45f, 0x6080A0F0u}, {710.9f, 520.4f, 0.45f, 0x6080A0F0u},
              {580.7f, 515.3f, 0.45f, 0x6080A0F0u}},
             textured);
        quad({{320, -300, 0.5f, 0x40E0C0A0u}, {1000, 228, 0.5f, 0x40E0C0A0u}, {320, 760, 0.5f, 0x40E0C0A0u}, {-360, 228, 0.5f, 0x40E0C0A0u}},
             textured);
        quad({{-50, 100, 0.4f, 0x50A0E0C0u}, {500, -60, 0.4f, 0x50A0E0C0u}, {690, 420, 0.4f, 0x50A0E0C0u}, {100, 520, 0.4f, 0x50A0E0C0u}},
             textured);
        quad({{500, 300, 0.35f, 0x70C0A0E0u}, {700, 350, 0.35f, 0x70C0A0E0u}, {560, 520, 0.35f, 0x70C0A0E0u}, {440, 480, 0.35f, 0x70C0A0E0u}},
             textured);
        quad({{-1e6f, -3e5f, 0.6f, 0x30609030u}, {2e6f, -1e6f, 0.2f, 0x30609030u}, {1.5e6f, 2e6f, 0.4f, 0x30609030u},
              {-2e6f, 1.2e6f, 0.8f, 0x30609030u}},
             textured);
        quad({{-20.5f, 200.5f, 0.3f, 0xB0D0F010u}, {60.5f, 200.5f, 0.3f, 0xB0D0F010u}, {60.5f, 238.5f, 0.3f, 0xB0D0F010u},
              {-20.5f, 238.5f, 0.3f, 0xB0D0F010u}},
             textured);
        quad({{-30.5f, 450.5f, 0.3f, 0xB0D0F010u}, {-30.5f, 470.5f, 0.3f, 0xB0D0F010u}, {30.5f, 470.5f, 0.3f, 0xB0D0F010u},
              {30.5f, 450.5f, 0.3f, 0xB0D0F010u}},
             textured);
        // Rows longer than many vectors, level depth, one colour.
        quad({{10, 10, 0.5f, 0xC08040A0u}, {290, 10, 0.5f, 0xC08040A0u}, {290, 210, 0.5f, 0xC08040A0u}, {10, 210, 0.5f, 0xC08040A0u}},
             textured);
        // On a sixteenth-pixel grain, slanted depth.
        quad({{20.3125f, 30.75f, 0.2f, 0x60FF2080u}, {250.5625f, 30.75f, 0.7f, 0x60FF2080u}, {250.5625f, 180.25f, 0.4f, 0x60FF2080u},
              {20.3125f, 180.25f, 0.9f, 0x60FF2080u}},
             textured);
        // Off every grain, shaded.
        quad({{40.3f, 150.7f, 0.45f, 0xFF0000FFu}, {130.9f, 140.1f, 0.55f, 0x00FF00C0u}, {120.2f, 230.6f, 0.35f, 0x0000FF80u},
              {30.1f, 220.4f, 0.5f, 0xFFFFFF40u}},
             textured);
        // Narrow quads: ranges shorter than, as long as and just longer than a vector.
        for (u32 w = 1; w < 10; ++w)
        {
            const f32 x = 150.0f + f32(w * w) * 1.5f, z = (w % 2) != 0 ? 0.3f : 0.6f;
            const u32 c = 0x20406080u + w * 0x10101010u;
            quad({{x, 60, z, c}, {x + f32(w), 60, z, c}, {x + f32(w), 60 + f32(3 * w), z, c}, {x, 60 + f32(3 * w), z, c}}, textured);
        }
        // Ranges of 1 to 17 pixels and a long one at both ends of the frame
        // buffer's rows, and ending one short of the right end: the last
        // pixels of a range are written as part of a vector reaching back,
        // or on, or alone where neither fits in the row. Tall enough that
        // most of their pixels come after the first run, and that runs end
        // within their rows.
        for (u32 w = 1; w < 18; ++w)
        {
            const f32 y = 96.0f + f32(w * 2), z = (w % 2) != 0 ? 0.3f : 0.6f;
            const u32 c = 0x30507090u + w * 0x0F0E0D0Cu;
            const f32 starts[3] = {0.0f, f32(640 - w), f32(639 - w)};
            for (f32 x : starts)
                quad({{x, y, z, c}, {x + f32(w), y, z, c}, {x + f32(w), y + 144, z, c}, {x, y + 144, z, c}}, textured);
            // Down to the buffer's last row: nothing may be read or written past its end.
            const f32 x = f32(640 - w);
            quad({{x, 300, z, c}, {640, 300, z, c}, {640, 456, z, c}, {x, 456, z, c}}, textured);
        }
        quad({{333.3f, 150.5f, 0.25f, 0x90A0B0C0u}, {640, 150.5f, 0.65f, 0x90A0B0C0u}, {640, 170, 0.45f, 0x90A0B0C0u},
              {333.3f, 170, 0.25f, 0x90A0B0C0u}},
             textured);
        // Flat colours opaque, fully transparent and one short of either, over the others.
        for (u32 a : {0xFFu, 0xFEu, 0x00u, 0x01u})
        {
            const u32 c = 0x4080C000u | a;
            const f32 x = f32(15 + a % 128), y = a > 0x80 ? 40.0f : 70.0f;
            quad({{x, y, 0.1f, c}, {x + 140.7f, y, 0.9f, c}, {x + 140.7f, y + 50, 0.6f, c}, {x, y + 50, 0.1f, c}}, textured);
        }
        // Its second half lies inside its first: the pixels of both are visited twice.
        quad({{200, 100, 0.5f, 0x9050D070u}, {300, 100, 0.5f, 0x9050D070u}, {300, 200, 0.5f, 0x9050D070u}, {280, 120, 0.5f, 0x9050D070u}},
             textured);
        // An arrow head: below its notch, rows where the halves lie apart.
        quad({{100, 100, 0.4f, 0x70A0E090u}, {200, 150, 0.4f, 0x70A0E090u}, {100, 120, 0.4f, 0x70A0E090u}, {0, 150, 0.4f, 0x70A0E090u}},
             textured);
        // Every edge through pixel centres: the column, the row and the shared
        // diagonal leave their pixels to the tie rule.
        quad({{50.5f, 20.5f, 0.3f, 0xA0C0E0F0u}, {90.5f, 20.5f, 0.3f, 0xA0C0E0F0u}, {90.5f, 60.5f, 0.3f, 0xA0C0E0F0u},
              {50.5f, 60.5f, 0.3f, 0xA0C0E0F0u}},
             textured);
        // The same quad wound the other way, and with its diagonal from the
        // other pair of corners; a trapezoid whose rows both halves reach on
        // either side of the diagonal; quads one and two rows tall with rows
        // through pixel centres; a bow tie, whose halves wind opposite ways.
        const u32 k = 0x90B0D0E0u;
        quad({{100.5f, 20.5f, 0.3f, k}, {100.5f, 60.5f, 0.3f, k}, {140.5f, 60.5f, 0.3f, k}, {140.5f, 20.5f, 0.3f, k}}, textured);
        quad({{190.5f, 20.5f, 0.3f, k}, {190.5f, 60.5f, 0.3f, k}, {150.5f, 60.5f, 0.3f, k}, {150.5f, 20.5f, 0.3f, k}}, textured);
        quad({{60, 160.5f, 0.6f, k}, {110.25f, 160.5f, 0.6f, k}, {131, 201, 0.6f, k}, {40.5f, 201, 0.6f, k}}, textured);
        quad({{210, 70.5f, 0.4f, k}, {250, 70.5f, 0.4f, k}, {250, 71.5f, 0.4f, k}, {210, 71.5f, 0.4f, k}}, textured);
        quad({{260.5f, 70, 0.4f, k}, {262.5f, 70.5f, 0.4f, k}, {262.5f, 72.5f, 0.4f, k}, {260.5f, 72, 0.4f, k}}, textured);
        quad({{20, 224, 0.5f, k}, {60, 224, 0.5f, k}, {20, 236.5f, 0.5f, k}, {60, 236.5f, 0.5f, k}}, textured);
        // Corners 2^-20 off their rows: edges whose steps are on the finest
        // grain and whose values at pixel centres lie halfway between its steps.
        const f32 fine = 1.0f / 1048576.0f;
        quad({{160, 8, 0.6f, 0x50E0A0B0u}, {300, 12 + fine, 0.2f, 0x50E0A0B0u}, {290, 15 - fine, 0.4f, 0x50E0A0B0u},
              {150, 14, 0.8f, 0x50E0A0B0u}},
             textured);
        // Triangles with slanted edges of every direction.
        gx::begin(gx::Primitive_Triangles, 6);
        const V tri[6] = {{5, 5, 0.1f, 0x80808080u},    {315, 40, 0.9f, 0x80808080u},  {60, 235, 0.5f, 0x80808080u},
                          {300, 230, 0.5f, 0x4080C0FFu}, {180, 110, 0.5f, 0x4080C0FFu}, {310, 150, 0.5f, 0x4080C0FFu}};
        for (const V& v : tri)
        {
            gx::vertexPosition(v.x, v.y, v.z);
            gx::vertexColor(v.rgba);
            if (textured)
                gx::vertexTexCoord(v.x / 64.0f, v.y / 64.0f);
        }
        gx::end();
    };
    enum Depth { NoDepth, Early, Late };
    struct Case
    {
        Depth depth;
        gx::Compare func;
        bool update;
        gx::BlendMode blend;
        gx::BlendFactor src, dst;
        gx::Compare alpha;  // against 100, Always for none
        bool textured, rgb565, colorUpdate, alphaUpdate, scissor, perspective;
        u32 threads;
        // The alpha compare's second half (against 200) and how the halves join.
        gx::AlphaOp op = gx::AlphaOp_And;
        gx::Compare alpha2 = gx::Compare_Always;
    };
    using C = gx::Compare;
    const gx::BlendMode none = gx::Blend_None, mix = gx::Blend_Blend;
    const gx::BlendFactor sa = gx::Factor_SrcAlpha, isa = gx::Factor_InvSrcAlpha, one = gx::Factor_One;
    std::vector<Case> cases = {
        {NoDepth, C::Compare_Always, false, none, one, one, C::Compare_Always, false, false, true, true, false, false, 1},
        {NoDepth, C::Compare_Always, false, mix, sa, isa, C::Compare_Always, false, false, true, true, false, false, 1},
        {Early, C::Compare_LessEqual, false, mix, sa, isa, C::Compare_Always, false, false, true, true, false, false, 1},
        {Early, C::Compare_LessEqual, false, mix, sa, isa, C::Compare_Always, false, false, true, true, false, false, 4},
        {Early, C::Compare_Less, true, mix, sa, isa, C::Compare_Always, false, false, true, true, true, false, 1},
        {Late, C::Compare_Less, true, mix, sa, isa, C::Compare_Greater, false, false, true, true, false, false, 1},
        {Late, C::Compare_GreaterEqual, true, none, one, one, C::Compare_Always, false, false, true, true, false, false, 1},
        {Early, C::Compare_Less, true, none, one, one, C::Compare_Greater, false, false, true, true, false, false, 1},
        {Early, C::Compare_LessEqual, true, mix, one, one, C::Compare_Always, false, false, true, true, false, false, 1},
        {Early, C::Compare_Less, true, gx::Blend_Subtract, one, one, C::Compare_Always, false, false, true, true, false, false, 1},
        {Early, C::Compare_Less, true, gx::Blend_Logic, one, one, C::Compare_Always, false, false, true, true, false, false, 1},
        {Early, C::Compare_LessEqual, true, none, one, one, C::Compare_Always, false, false, false, true, false, false, 1},
        {Early, C::Compare_LessEqual, true, mix, sa, isa, C::Compare_Always, false, false, true, false, false, false, 1},
        {Early, C::Compare_Less, true, mix, sa, isa, C::Compare_Always, false, true, true, true, false, false, 1},
        {Late, C::Compare_LessEqual, true, none, one, one, C::Compare_Always, false, true, true, true, true, false, 1},
        {Early, C::Compare_LessEqual, false, mix, sa, isa, C::Compare_Always, true, false, true, true, false, false, 1},
        {Early, C::Compare_Less, true, mix, sa, isa, C::Compare_Always, true, false, true, true, true, false, 4},
        {Late, C::Compare_Less, true, mix, sa, isa, C::Compare_Greater, true, false, true, true, false, false, 1},
        {Early, C::Compare_Less, true, mix, sa, isa, C::Compare_Always, true, false, true, true, false, true, 1},
        {Early, C::Compare_Less, true, none, one, one, C::Compare_Always, false, false, true, true, false, true, 1},
        // Depth tests that always pass: the depth is neither needed nor written, written only, or kept for the late test.
        {Early, C::Compare_Always, false, mix, sa, isa, C::Compare_Always, true, false, true, true, false, false, 1},
        {Early, C::Compare_Always, false, none, one, one, C::Compare_Greater, false, false, true, true, false, false, 1},
        {Late, C::Compare_Always, true, mix, sa, isa, C::Compare_Always, true, false, true, true, true, false, 1},
        // The same early tests, whose runs are held as stretches of rows: on
        // four threads, clipped by the scissor, under perspective.
        {Early, C::Compare_Always, false, none, one, one, C::Compare_Always, true, false, true, true, true, false, 4},
        {Early, C::Compare_Always, true, none, one, one, C::Compare_Always, true, false, true, true, false, false, 4},
        {Early, C::Compare_Always, true, mix, sa, isa, C::Compare_Always, true, false, true, true, true, false, 1},
        {NoDepth, C::Compare_Always, false, none, one, one, C::Compare_Always, true, false, true, true, false, true, 1},
        {Early, C::Compare_Always, false, mix, sa, isa, C::Compare_Always, true, false, true, true, false, true, 1},
        // Textured alpha that the alpha compare passes on some pixels and not
        // on others, with nothing else left to reject them: blended, replaced,
        // under an early depth test, clipped by the scissor, on four threads.
        {NoDepth, C::Compare_Always, false, mix, sa, isa, C::Compare_Greater, true, false, true, true, false, false, 1},
        {NoDepth, C::Compare_Always, false, none, one, one, C::Compare_LessEqual, true, false, true, true, true, false, 1},
        {Early, C::Compare_LessEqual, true, mix, sa, isa, C::Compare_Greater, true, false, true, true, false, false, 4},
        {Early, C::Compare_Less, false, none, one, one, C::Compare_NotEqual, true, false, true, true, false, true, 1},
    };
    // Every early depth function, the depth written.
    for (C f : {C::Compare_Never, C::Compare_Equal, C::Compare_Greater, C::Compare_NotEqual, C::Compare_GreaterEqual, C::Compare_Always})
        cases.push_back({Early, f, true, none, one, one, C::Compare_Always, false, false, true, true, false, false, 1});
    // Every depth function under the source-alpha blend: early and only
    // compared, late and written.
    for (C f : {C::Compare_Never, C::Compare_Less, C::Compare_Equal, C::Compare_LessEqual, C::Compare_Greater, C::Compare_NotEqual,
                C::Compare_GreaterEqual, C::Compare_Always})
    {
        cases.push_back({Early, f, false, mix, sa, isa, C::Compare_Always, false, false, true, true, false, false, 1});
        cases.push_back({Late, f, true, mix, sa, isa, C::Compare_Always, false, false, true, true, false, false, 1});
    }
    // The alpha compare failing for some flat colours before a written depth, blended.
    cases.push_back({Early, C::Compare_LessEqual, true, mix, sa, isa, C::Compare_Greater, false, false, true, true, false, false, 1});
    // Every alpha compare function and every way of joining the halves, on
    // textured alpha: alone, and before a late depth test written or only
    // compared, on one and four threads.
    for (C f : {C::Compare_Never, C::Compare_Less, C::Compare_Equal, C::Compare_LessEqual, C::Compare_Greater, C::Compare_NotEqual,
                C::Compare_GreaterEqual})
        cases.push_back({Late, C::Compare_LessEqual, true, mix, sa, isa, f, true, false, true, true, false, false, 1});
    for (gx::AlphaOp op : {gx::AlphaOp_And, gx::AlphaOp_Or, gx::AlphaOp_Xor, gx::AlphaOp_Xnor})
    {
        cases.push_back({NoDepth, C::Compare_Always, false, mix, sa, isa, C::Compare_GreaterEqual, true, false, true, true, false, false, 1, op,
                         C::Compare_Less});
        cases.push_back({Late, C::Compare_Less, true, none, one, one, C::Compare_Greater, true, false, true, true, true, false, 4, op,
                         C::Compare_LessEqual});
        cases.push_back({Late, C::Compare_LessEqual, false, mix, sa, isa, C::Compare_Less, true, false, true, true, false, true, 1, op,
                         C::Compare_NotEqual});
    }
    for (size_t n = 0; n < cases.size(); ++n)
    {
        const Case& c = cases[n];
        // Walked with a clipped polygon's triangles one by one, every pixel
        // written alone through the general blend; in whole spans on SSE2,
        // with the host's widest vectors and with AVX2 where the host has
        // AVX-512 too; walked, with those triangles two at a time, on SSE2
        // and with the host's widest vectors; and in whole spans with the
        // host's widest vectors, no run held as stretches of rows.
        constexpr u32 kForms = 7;
        std::vector<u32> pictures[kForms];
        for (u32 form = 0; form < kForms; ++form)
        {
            gx::allowRasterSpans(form == 1 || form == 2 || form == 5 || form == 6);
            gx::allowStretchRuns(form != 6);
            gx::allowClippedPairs(form != 0);
            gx::allowRunWrites(form != 0);
            gx::allowAvx2(form == 2 || form == 4 || form == 5 || form == 6);
            if (form == 5)
                gx::allowAvx512(false);
            setup2D();
            gx::setDrawThreads(c.threads);
            gx::setPixelFormat(c.rgb565 ? gx::PixelFormat_RGB565_Z16 : gx::PixelFormat_RGB8_Z24);
            gx::clearEfb(0x305070FF, c.perspective ? gx::DEPTH_MAX : 0x800000u);
            if (c.perspective)
                setPerspective(0.5f, 100.0f);
            if (c.textured)
            {
                describeTextured();
                modulateStage();
            }
            gx::TexObject tex;
            gx::initTexObject(tex, tiled.data(), u32(tiled.size()), 8, 8, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
            gx::loadTexObject(tex, 0);
            gx::setZMode(c.depth != NoDepth, c.func, c.update);
            gx::setZCompareBeforeTexture(c.depth != Late);
            gx::setBlendMode(c.blend, c.src, c.dst, gx::Logic_Xor);
            gx::setAlphaCompare(c.alpha, 100, c.op, c.alpha2, 200);
            gx::setColorUpdate(c.colorUpdate);
            gx::setAlphaUpdate(c.alphaUpdate);
            if (c.scissor)
                gx::setScissor(37, 23, 201, 150);
            if (c.perspective)
            {
                // The scene's places seen from the eye: x and y over the view,
                // z from -1 to -3; the last quad through the near plane.
                gx::begin(gx::Primitive_Quads, 12);
                const f32 v[12][4] = {{-1.2f, 0.8f, -1, 0},    {0.9f, 0.7f, -3, 1},    {0.8f, -0.6f, -2.5f, 1}, {-1.1f, -0.9f, -1.2f, 0},
                                      {-0.5f, 0.5f, -2, 0},    {0.5f, 0.5f, -2, 1},    {0.5f, -0.5f, -1.5f, 1}, {-0.5f, -0.5f, -1.5f, 0},
                                      {-0.3f, 0.2f, -0.2f, 0}, {0.3f, 0.2f, -0.2f, 1}, {0.6f, -0.4f, -2, 1},    {-0.6f, -0.4f, -2, 0}};
                for (const auto& p : v)
                {
                    gx::vertexPosition(p[0], p[1], p[2]);
                    gx::vertexColor(p[3] != 0.0f ? 0xFF8040C0u : 0x4080FF80u);
                    if (c.textured)
                        gx::vertexTexCoord(p[3], p[2]);
                }
                gx::end();
            }
            else
                scene(c.textured);
            // The scene's part of the frame buffer, its rows' right ends and its last rows.
            for (u32 y = 0; y < 456; y = y + 1 == 240 ? 448 : y + 1)
                for (u32 x = 0; x < 640; x = x + 1 == 320 ? 600 : x + 1)
                {
                    pictures[form].push_back(gx::peekColor(x, y));
                    pictures[form].push_back(gx::peekDepth(x, y));
                }
        }
        gx::allowRasterSpans(true);
        gx::allowClippedPairs(true);
        gx::allowRunWrites(true);
        gx::allowStretchRuns(true);
        gx::allowAvx2(true);
        gx::setDrawThreads(1);
        for (u32 form = 1; form < kForms; ++form)
        {
            size_t differ = 0;
            for (size_t i = 0; i < pictures[0].size(); ++i)
                differ += pictures[0][i] != pictures[form][i] ? 1u : 0u;
            EXPECT_EQ(differ, 0u) << "case " << n << ", form " << form;
        }
        if ((c.depth != NoDepth && c.func == C::Compare_Never) || c.alpha == C::Compare_Never)
            continue;
        // Something was drawn: the picture is not the cleared one.
        u32 drawn = 0;
        for (size_t i = 0; i < pictures[1].size(); i += 2)
            drawn += pictures[1][i] != pictures[1][0] || pictures[1][i + 1] != pictures[1][1] ? 1u : 0u;
        EXPECT_GT(drawn, 1000u) << "case " << n;
    }
}

namespace
{
// A cleared 2D frame for one of the forms a test holds to each other: the
// pixel walk (0), the spans in SSE2 (1) and in AVX2 (2); the source added
// at factor one onto the destination at dst.
void beginSpanForm(u32 form, gx::BlendMode mode, gx::BlendFactor dst)
{
    gx::allowRasterSpans(form != 0);
    gx::allowAvx2(form == 2);
    setup2D();
    gx::setCullMode(gx::Cull_None);
    gx::setBlendMode(mode, gx::Factor_One, dst, gx::Logic_Copy);
    gx::clearEfb(0x00000000u, gx::DEPTH_MAX);
}
} // namespace

// Upright quads, whose halves cover the same columns on most rows before
// their shared diagonal splits them, drawn with every corner first and both
// windings (both diagonals, either half first), added onto black: every
// pixel whose centre lies inside is added once, no other pixel at all, in
// the pixel walk, the SSE2 spans and the AVX2 spans alike; corners on
// pixel centres are left to the tie rule and the three forms must agree.
// Sizes from one pixel to the whole row, at the frame buffer's corners,
// tall and narrow (rows where the diagonal leaves one half empty), flat and
// shaded, all in one frame (runs hold rows of several), all with one corner
// order and then each with its own.
TEST(GxDraw, UprightQuadHalvesAddEachPixelOnce)
{
    struct Rect
    {
        f32 x0, y0, x1, y1;
    };
    const Rect rects[] = {
        {10, 10, 34, 34},
        {100, 50, 101, 53},
        {200, 50, 202, 90},
        {300, 20, 309, 21},
        {20.25f, 200.75f, 60.25f, 210.75f},
        {400.3f, 300.7f, 433.9f, 377.1f},
        {500, 10, 503, 200},
        {10, 400, 600, 403},
        {50.5f, 300.5f, 90.5f, 340.5f},
        {0, 0, 17, 9},
        {631, 447, 640, 456},
        {0, 420, 640, 440},
        {250, 250, 251, 251},
        {120.9f, 130.1f, 121.8f, 170.6f},
    };
    for (u32 shaded = 0; shaded < 2; ++shaded)
        for (u32 order = 0; order < 9; ++order)
        {
            // Order 8 gives each rectangle its own corner order.
            std::vector<u32> frames[3];
            for (u32 form = 0; form < 3; ++form)
            {
                beginSpanForm(form, gx::Blend_Blend, gx::Factor_One);
                for (u32 r = 0; r < std::size(rects); ++r)
                {
                    const Rect& q = rects[r];
                    const f32 cx[4] = {q.x0, q.x1, q.x1, q.x0}, cy[4] = {q.y0, q.y0, q.y1, q.y1};
                    const u32 o = order < 8 ? order : r % 8;
                    gx::begin(gx::Primitive_Quads, 4);
                    for (u32 i = 0; i < 4; ++i)
                    {
                        // From corner o % 4, clockwise or anticlockwise.
                        const u32 c = o < 4 ? (o + i) % 4 : (o + 4 - i) % 4;
                        gx::vertexPosition(cx[c], cy[c], 0.5f);
                        // Shaded: red across, green down, so both halves share one plane each.
                        const u32 across = c == 1 || c == 2 ? 0x02000000u : 0u, down = c >= 2 ? 0x00020000u : 0u;
                        gx::vertexColor(0x10203040u + (shaded != 0 ? across + down : 0u));
                    }
                    gx::end();
                }
                gx::drawDone();
                for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
                    for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
                        frames[form].push_back(gx::peekColor(x, y));
            }
            gx::allowRasterSpans(true);
            gx::allowAvx2(true);
            EXPECT_TRUE(frames[0] == frames[1]) << "shaded " << shaded << " order " << order << ": SSE2 spans";
            EXPECT_TRUE(frames[0] == frames[2]) << "shaded " << shaded << " order " << order << ": AVX2 spans";
            // Against the rectangles themselves, where no edge passes through a
            // pixel centre (the quads do not overlap).
            size_t wrong = 0, covered = 0;
            for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
                for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
                {
                    const f32 px = f32(x) + 0.5f, py = f32(y) + 0.5f;
                    bool in = false, decided = true;
                    for (const Rect& q : rects)
                    {
                        if (px == q.x0 || px == q.x1 || py == q.y0 || py == q.y1)
                            decided = decided && !(px >= q.x0 && px <= q.x1 && py >= q.y0 && py <= q.y1);
                        in = in || (px > q.x0 && px < q.x1 && py > q.y0 && py < q.y1);
                    }
                    const u32 c = frames[1][size_t(y) * gx::EFB_WIDTH + x];
                    covered += c != 0u ? 1u : 0u;
                    if (!decided)
                        continue;
                    // Once: red no more than one vertex colour's worth.
                    const bool once = shaded != 0 ? (c >> 24) >= 0x10u && (c >> 24) <= 0x12u : c == 0x10203040u;
                    wrong += in ? (once ? 0u : 1u) : (c != 0u ? 1u : 0u);
                }
            EXPECT_EQ(wrong, 0u) << "shaded " << shaded << " order " << order;
            EXPECT_GT(covered, 15000u) << "shaded " << shaded << " order " << order;
        }
}

// Shaded upright quads whose middle rows are taken several at a time into a
// run: widths below, at and past four, eight and a run's length, so runs fill
// with whole rows, split a row or take one row over several, under every
// depth set-up (none, early and late, passing, failing on a slope, with and
// without its write) over a sloped depth already drawn. The spans in SSE2 and
// AVX2 give the pixel walk's colour and depth bytes.
TEST(GxDraw, UprightQuadRowsTakenTogetherMatchThePixelWalk)
{
    using C = gx::Compare;
    const f32 widths[] = {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 33, 41, 48, 49, 64, 127, 128, 129, f32(gx::RUN_PIXELS - 1), f32(gx::RUN_PIXELS),
                          f32(gx::RUN_PIXELS + 1), 300};
    struct DepthCase
    {
        bool test, early, update;
        C func;
    };
    const DepthCase depths[] = {
        {false, true, false, C::Compare_Always}, {true, true, true, C::Compare_Less},    {true, true, false, C::Compare_LessEqual},
        {true, true, true, C::Compare_Always},   {true, true, false, C::Compare_Always}, {true, false, true, C::Compare_Greater},
        {true, false, false, C::Compare_NotEqual}, {true, true, true, C::Compare_Never},
    };
    // Each depth case with w = 1, and with w = 2 on every vertex (the 2D
    // projection doubled: the same places on the screen, but every attribute
    // divided by w and multiplied back on each pixel).
    for (u32 d = 0; d < 2 * std::size(depths); ++d)
    {
        const DepthCase& dc = depths[d % std::size(depths)];
        // The pixel walk, spans on SSE2, on AVX2, and on AVX2 with every
        // plane worked out from each pixel's own centre.
        std::vector<u32> frames[4];
        for (u32 form = 0; form < 4; ++form)
        {
            beginSpanForm(form == 3 ? 2 : form, gx::Blend_None, gx::Factor_Zero);
            gx::allowBlockRuns(form != 3);
            if (d >= std::size(depths))
            {
                const f32 proj[4][4] = {
                    {4.0f / gx::EFB_WIDTH, 0.0f, 0.0f, -2.0f},
                    {0.0f, -4.0f / gx::EFB_HEIGHT, 0.0f, 2.0f},
                    {0.0f, 0.0f, 2.0f, -2.0f},
                    {0.0f, 0.0f, 0.0f, 2.0f},
                };
                gx::setProjection(proj, gx::Projection_Orthographic);
            }
            // A depth sloping across the screen, for the tests to pass and fail on.
            gx::setZMode(true, C::Compare_Always, true);
            gx::begin(gx::Primitive_Quads, 4);
            const f32 under[4][3] = {{0, 0, 0.2f}, {640, 0, 0.8f}, {640, 456, 0.7f}, {0, 456, 0.3f}};
            for (const auto& v : under)
            {
                gx::vertexPosition(v[0], v[1], v[2]);
                gx::vertexColor(0x20202020u);
            }
            gx::end();
            gx::setZMode(dc.test, dc.func, dc.update);
            gx::setZCompareBeforeTexture(dc.early);
            f32 y = 1;
            for (u32 w = 0; w < std::size(widths); ++w)
            {
                // Heights from two rows to enough for several runs.
                const f32 x0 = f32(w * 37 % 300), h = 2.0f + f32(w * 5 % 23);
                const f32 cx[4] = {x0, x0 + widths[w], x0 + widths[w], x0}, cy[4] = {y, y, y + h, y + h};
                gx::begin(gx::Primitive_Quads, 4);
                for (u32 c = 0; c < 4; ++c)
                {
                    gx::vertexPosition(cx[c], cy[c], c == 1 || c == 2 ? 0.9f : 0.1f);
                    gx::vertexColor(c == 1 || c == 2 ? 0xF08020FFu : 0x1040C0FFu);
                }
                gx::end();
                y += h + 1;
            }
            // Narrow quads tall enough that a run's last rows end within a
            // vector of its end: one, two and three vectors to a row.
            const f32 tall[3][3] = {{560, 17, 61}, {582, 20, 52}, {606, 5, 210}};
            for (const auto& q : tall)
            {
                const f32 cx[4] = {q[0], q[0] + q[1], q[0] + q[1], q[0]}, cy[4] = {200, 200, 200 + q[2], 200 + q[2]};
                gx::begin(gx::Primitive_Quads, 4);
                for (u32 c = 0; c < 4; ++c)
                {
                    gx::vertexPosition(cx[c], cy[c], c < 2 ? 0.3f : 0.6f);
                    gx::vertexColor(c < 2 ? 0x30C060FFu : 0xE02090FFu);
                }
                gx::end();
            }
            gx::drawDone();
            for (u32 py = 0; py < gx::EFB_HEIGHT; ++py)
                for (u32 px = 0; px < gx::EFB_WIDTH; ++px)
                {
                    frames[form].push_back(gx::peekColor(px, py));
                    frames[form].push_back(gx::peekDepth(px, py));
                }
        }
        gx::allowRasterSpans(true);
        gx::allowAvx2(true);
        gx::allowBlockRuns(true);
        EXPECT_TRUE(frames[0] == frames[1]) << "depth case " << d << ": SSE2 spans";
        EXPECT_TRUE(frames[0] == frames[2]) << "depth case " << d << ": AVX2 spans";
        EXPECT_TRUE(frames[0] == frames[3]) << "depth case " << d << ": AVX2 spans, no blocks";
        // The quads were drawn, or where their test never passes, not.
        u32 shaded = 0;
        for (size_t i = 0; i < frames[0].size(); i += 2)
            shaded += frames[0][i] != 0x20202020u && frames[0][i] != 0u ? 1u : 0u;
        if (dc.test && dc.func == C::Compare_Never)
            EXPECT_EQ(shaded, 0u) << "depth case " << d;
        else
            EXPECT_GT(shaded, 2000u) << "depth case " << d;
    }
}

TEST(GxDraw, UprightTexturedQuadsDrawWhatTheGeneralPathDraws)
{
    using namespace gx;
    // A picture's corners: place (x, y, z) and texture coordinate (s, t).
    struct Corner
    {
        f32 x, y, z, s, t;
    };
    struct Quad
    {
        Corner c[4];
    };
    // An upright quad from (x0, y0) to (x1, y1) showing [s0, s1] x [t0, t1].
    auto upright = [](f32 x0, f32 y0, f32 x1, f32 y1, f32 s0, f32 t0, f32 s1, f32 t1) {
        return Quad{{{x0, y0, 0.5f, s0, t0}, {x1, y0, 0.5f, s1, t0}, {x1, y1, 0.5f, s1, t1}, {x0, y1, 0.5f, s0, t1}}};
    };
    enum View { Pixels, VideoView, Perspective };
    // VideoPassedOn: the video's first three stages and a fourth passing
    // their colour on, a chain of no shape compiled in, whose rows the path
    // steps into memory for the chain's general form. VideoWeighedOtherwise:
    // the video's stages with the extremes of their weights and biases.
    enum Stages { VideoStages, VideoBlended, OneStage, VideoPassedOn, VideoWeighedOtherwise };
    struct Case
    {
        const char* what;
        u32 w, h;  // the luma plane's texels; the two others have half as many each way, rounded up
        WrapMode wrapS, wrapT;
        View view;
        Stages stages;
        s32 scissor[4];  // x, y, width, height
        Quad quads[2];
        u32 quadCount;
        bool aligned;  // the aligned path takes every triangle
        bool oneDraw = false;  // the quads in one draw, else a draw each
    };
    // The video's regions as its adapter draws them: a view with y up over
    // the region's rows, texels one a pixel across and down.
    const f32 lower = f32(EFB_HEIGHT) - 24.0f;
    const Case cases[] = {
        {"a region 640 wide", 854, 480, Wrap_Clamp, Wrap_Clamp, VideoView, VideoStages, {0, 0, 640, 456},
         {upright(0, 0, 640, 456, 0, 456.0f / 480, 640.0f / 854, 0)}, 1, true},
        {"a region 214 wide", 854, 480, Wrap_Clamp, Wrap_Clamp, VideoView, VideoStages, {0, 0, 640, 456},
         {upright(0, 0, 214, 456, 640.0f / 854, 456.0f / 480, 1, 0)}, 1, true},
        {"the rows below them", 854, 480, Wrap_Clamp, Wrap_Clamp, VideoView, VideoStages, {0, 0, 640, 456},
         {upright(0, lower, 640, 456, 0, 1, 640.0f / 854, 456.0f / 480)}, 1, true},
        {"scaled up, off the pixel grain", 37, 23, Wrap_Clamp, Wrap_Clamp, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(3.25f, 5.5f, 300.75f, 201.3f, 0, 0, 1, 1), upright(311.6f, 210.1f, 318.2f, 455.9f, 0.9f, 0.1f, 0.2f, 0.8f)}, 2, true},
        {"scaled down, a group's texels within its blocks or beyond", 1000, 64, Wrap_Clamp, Wrap_Repeat, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(7, 9, 207, 49, 0, 0, 1, 1), upright(220, 9, 630, 300, 0.05f, -0.5f, 0.6f, 2.5f)}, 2, true},
        {"scaled down, a group's texels filling its blocks", 500, 64, Wrap_Clamp, Wrap_Clamp, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(3, 9, 203, 109, 0, 0, 1, 1), upright(250, 120, 450, 400, 0, 0, 0.9f, 1)}, 2, true},
        {"repeated and mirrored past the plane", 20, 12, Wrap_Repeat, Wrap_Mirror, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(10, 20, 330, 260, -1.3f, -0.7f, 2.7f, 2.2f), upright(340.5f, 20.5f, 631.5f, 440.5f, 3.1f, 1.9f, -2.2f, -1.4f)}, 2, true},
        {"repeated, a power of two", 64, 32, Wrap_Repeat, Wrap_Repeat, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(0, 0, 640, 456, -0.5f, 3.25f, 3.25f, -0.5f)}, 1, true},
        {"a partial scissor", 96, 40, Wrap_Clamp, Wrap_Clamp, Pixels, VideoStages, {17, 9, 301, 203},
         {upright(0, 0, 400, 300, 0, 0, 1, 1), upright(300, 200, 640, 456, 0.2f, 0.3f, 0.7f, 0.9f)}, 2, true},
        {"diagonals through pixel centres", 16, 16, Wrap_Clamp, Wrap_Clamp, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(0, 0, 64, 64, 0, 0, 1, 1), upright(100.5f, 100.5f, 356.5f, 356.5f, 1, 1, 0, 0)}, 2, true},
        {"rotated", 64, 32, Wrap_Clamp, Wrap_Clamp, Pixels, VideoStages, {0, 0, 640, 456},
         {Quad{{{320, 10, 0.5f, 0, 0}, {600, 200, 0.5f, 1, 0}, {330, 440, 0.5f, 1, 1}, {40, 230, 0.5f, 0, 1}}}}, 1, false},
        {"s changing down the rows", 64, 32, Wrap_Clamp, Wrap_Clamp, Pixels, VideoStages, {0, 0, 640, 456},
         {Quad{{{10, 10, 0.5f, 0, 0}, {600, 10, 0.5f, 1, 0}, {600, 440, 0.5f, 1.25f, 1}, {10, 440, 0.5f, 0.25f, 1}}}}, 1, false},
        {"in perspective", 64, 32, Wrap_Clamp, Wrap_Clamp, Perspective, VideoStages, {0, 0, 640, 456},
         {Quad{{{-1.2f, 0.8f, -1, 0, 0}, {0.9f, 0.8f, -3, 1, 0}, {0.9f, -0.6f, -3, 1, 1}, {-1.2f, -0.6f, -1, 0, 1}}}}, 1, false},
        {"blended", 64, 32, Wrap_Clamp, Wrap_Clamp, Pixels, VideoBlended, {0, 0, 640, 456}, {upright(5, 5, 600, 400, 0, 0, 1, 1)}, 1, false},
        {"one stage", 64, 32, Wrap_Clamp, Wrap_Clamp, Pixels, OneStage, {0, 0, 640, 456}, {upright(5, 5, 600, 400, 0, 0, 1, 1)}, 1, false},
        {"clipped at the frame's edges, the halves split among both paths", 64, 32, Wrap_Repeat, Wrap_Repeat, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(-310.3f, 17.7f, 417.9f, 470.2f, 1000.37f, 2000.11f, 1003.91f, 2002.83f),
          upright(300.6f, -123.4f, 700.2f, 300.9f, -7.3f, 5.1f, 3.7f, -6.2f)}, 2, true},
        {"a texel a pixel, half a texel off, repeated past the plane", 100, 40, Wrap_Repeat, Wrap_Repeat, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(0.5f, 0.5f, 300.5f, 120.5f, 0.3f, 0, 3.3f, 3), upright(310, 130, 630, 450, 0.97f, 0.02f, 4.17f, 8.02f)}, 2, true},
        {"a texel a pixel, off the grain, mirrored", 100, 40, Wrap_Mirror, Wrap_Clamp, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(0, 0, 400, 100, 0.30371f, 0, 4.30371f, 1), upright(401.25f, 110, 635.25f, 300, 1.0005f, 0, 3.3405f, 1)}, 2, true},
        {"another chain of stages", 37, 23, Wrap_Clamp, Wrap_Mirror, Pixels, VideoPassedOn, {0, 0, 640, 456},
         {upright(3.25f, 5.5f, 600.75f, 201.3f, 0, 0, 1, 1), upright(11.6f, 210.1f, 226.2f, 455.9f, 0.9f, -0.1f, 0.2f, 1.8f)}, 2, true},
        // The clipper cuts each half of a quad past an edge into an item of
        // its own, which the path takes with the other half's.
        {"halves clipped at the left and the top, edges on pixel centres", 64, 32, Wrap_Repeat, Wrap_Clamp, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(-100.5f, 20.5f, 300.5f, 200.5f, -0.25f, 0, 1.5f, 1), upright(40.5f, -60.5f, 250.5f, 300.5f, 0, -0.5f, 1, 1.5f)}, 2, true},
        {"halves clipped at the right and the bottom, off the grain", 37, 23, Wrap_Clamp, Wrap_Mirror, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(400.3f, 30.7f, 700.9f, 301.2f, 0.1f, 0, 1.7f, 1), upright(120.6f, 310.2f, 380.4f, 600.8f, 0, 0.2f, 1, 2.1f)}, 2, true},
        {"halves clipped at every side", 100, 40, Wrap_Repeat, Wrap_Repeat, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(-30.25f, -20.75f, 700.5f, 560.5f, -0.3f, -0.2f, 7.1f, 13.3f)}, 1, true},
        // Quads of one draw taken together: alike where they share their
        // planes (each row's spans of the two one where they meet), else
        // each pixel from the last to cover it.
        {"overlapping quads of one draw, alike", 64, 32, Wrap_Repeat, Wrap_Repeat, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(10, 10, 300, 200, 10.0f / 512, 10.0f / 256, 300.0f / 512, 200.0f / 256),
          upright(150, 60, 700, 250, 150.0f / 512, 60.0f / 256, 700.0f / 512, 250.0f / 256)}, 2, true, true},
        {"overlapping quads of one draw, unalike", 48, 40, Wrap_Clamp, Wrap_Repeat, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(20.5f, 15.5f, 330.5f, 210.5f, 0, 0, 1, 1), upright(100.3f, 80.7f, 620.1f, 300.2f, 0.9f, 1.2f, 0.1f, -0.4f)}, 2, true, true},
        {"quads of one draw half a pixel apart, within the same pixels", 40, 40, Wrap_Clamp, Wrap_Repeat, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(10.25f, 10.25f, 200.25f, 100.25f, 0, 0, 1, 1), upright(10.75f, 10.75f, 200.75f, 100.75f, 0.5f, 0.5f, 1.5f, 1.5f)}, 2, true, true},
        {"side by side quads of one draw, one's rows within the other's", 40, 40, Wrap_Clamp, Wrap_Clamp, Pixels, VideoStages, {0, 0, 640, 456},
         {upright(0, 0, 320, 456, 0, 0, 320.0f / 640, 1), upright(320, 100, 640, 300, 320.0f / 640, 100.0f / 456, 1, 300.0f / 456)}, 2, true, true},
        {"the video's stages weighed otherwise", 101, 37, Wrap_Clamp, Wrap_Mirror, Pixels, VideoWeighedOtherwise, {0, 0, 640, 456},
         {upright(3.25f, 5.5f, 600.75f, 201.3f, 0, 0, 1, 1), upright(11.6f, 210.1f, 226.2f, 455.9f, 0.9f, -0.1f, 0.2f, 1.8f)}, 2, true},
    };
    // Each plane's bytes: patches of 0 and 255 among others anywhere between.
    auto plane = [](u32 w, u32 h, u32 seed) {
        std::vector<u8> rgba(size_t(w) * h * 4);
        for (u32 i = 0; i < w * h; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            const u32 patch = ((i % w) / 3 + 5 * (i / w / 4) + seed % 2) % 7;
            rgba[4 * i] = u8(patch == 0 ? 0 : (patch == 1 ? 255 : seed >> 16));
        }
        return tileI8(rgba, w, h);
    };
    auto draw = [&](const Case& c, const std::vector<u8> (&planes)[3], u32 threads) {
        setup2D();
        setDrawThreads(threads);
        clearEfb(0x20406080u, 0x123456u);
        if (c.view == VideoView)
        {
            // x over the region's 640 columns, y up over its 456 rows.
            const f32 proj[4][4] = {
                {2.0f / 640.0f, 0.0f, 0.0f, -1.0f},
                {0.0f, 2.0f / 456.0f, 0.0f, -1.0f},
                {0.0f, 0.0f, 1.0f, -1.0f},
                {0.0f, 0.0f, 0.0f, 1.0f},
            };
            setProjection(proj, Projection_Orthographic);
            setViewport(0.0f, 0.0f, 640.0f, 456.0f, -1.0f, 1.0f);
        }
        else if (c.view == Perspective)
            setPerspective(0.5f, 100.0f);
        setScissor(u32(c.scissor[0]), u32(c.scissor[1]), u32(c.scissor[2]), u32(c.scissor[3]));
        describeTextured();
        TexObject objs[3];
        for (u32 m = 0; m < 3; ++m)
        {
            const u32 w = m == 0 ? c.w : (c.w + 1) / 2, h = m == 0 ? c.h : (c.h + 1) / 2;
            initTexObject(objs[m], planes[m].data(), u32(planes[m].size()), w, h, TexFmt_I8, c.wrapS, c.wrapT, false);
            loadTexObject(objs[m], m);
        }
        if (c.stages == OneStage)
        {
            setChannelCount(0);
            setTexGenCount(1);
            setTexCoordGen(0, TexGen_Mtx2x4, TexGenSrc_Tex0, TEX_MATRIX_IDENTITY);
            setTevOrder(0, 0, 0, Channel_None);
            setTevColorIn(0, CC_Zero, CC_Zero, CC_Zero, CC_TexC);
            setTevAlphaIn(0, CA_Zero, CA_Zero, CA_Zero, CA_TexA);
            setTevColorOp(0, TevOp_Add, Bias_Zero, Scale_1, true, Reg_Prev);
            setTevAlphaOp(0, TevOp_Add, Bias_Zero, Scale_1, true, Reg_Prev);
            setTevStageCount(1);
        }
        else
        {
            const bool other = c.stages == VideoWeighedOtherwise;
            const s16 base[4] = {s16(other ? -250 : -111), 0, s16(other ? -60 : -137), s16(other ? 120 : 68)}, swizzle[4] = {0, 255, 0, -8};
            const u32 konst[3] = {other ? 0x0000FF5Au : 0x0000FF32u, other ? 0xE00000A0u : 0xCC000068u, other ? 0xFD00FDFDu : 0x95009595u};
            videoConversionStages(base, konst, swizzle);
            if (c.stages == VideoPassedOn)
            {
                setTevColorIn(3, CC_Zero, CC_Zero, CC_Zero, CC_CPrev);
                setTevAlphaIn(3, CA_Zero, CA_Zero, CA_Zero, CA_APrev);
            }
        }
        // Opaque, no depth written, as the video draws.
        setZMode(true, Compare_Always, false);
        if (c.stages == VideoBlended)
            setBlendMode(Blend_Blend, Factor_SrcAlpha, Factor_InvSrcAlpha, Logic_Copy);
        for (u32 q = 0; q < c.quadCount; ++q)
        {
            if (q == 0 || !c.oneDraw)
                begin(Primitive_Quads, 4 * (c.oneDraw ? c.quadCount : 1));
            for (const Corner& v : c.quads[q].c)
            {
                vertexPosition(v.x, v.y, v.z);
                vertexColor(0xFFFFFFFFu);
                vertexTexCoord(v.s, v.t);
            }
            if (q + 1 == c.quadCount || !c.oneDraw)
                end();
        }
        const u8* bytes = efbColorBytes();
        std::vector<u8> out(bytes, bytes + EFB_WIDTH * EFB_HEIGHT * 4);
        EXPECT_EQ(getMisuseCount(), 0u) << c.what;
        return out;
    };
    for (const Case& c : cases)
    {
        const std::vector<u8> planes[3] = {plane(c.w, c.h, 3), plane((c.w + 1) / 2, (c.h + 1) / 2, 5), plane((c.w + 1) / 2, (c.h + 1) / 2, 7)};
        allowAlignedQuads(false);
        useVectorForm(0);
        const std::vector<u8> general = draw(c, planes, 1);
        for (u32 threads : {1u, 4u})
            for (u32 form = 0; form < kVectorForms; ++form)
            {
                const std::string what = std::string(c.what) + ", " + std::to_string(threads) + " threads, " + useVectorForm(form);
                allowAlignedQuads(true);
                const u64 before = alignedDraws();
                const std::vector<u8> drawn = draw(c, planes, threads);
                const u64 taken = alignedDraws() - before;
                allowAlignedQuads(false);
                EXPECT_TRUE(drawn == general) << what << ": the aligned path and the general one differ";
                // The path runs where the fused stage chain does (AVX2 and up).
                if (c.aligned && form < 2)
                    EXPECT_GE(taken, c.quadCount) << what << ": not drawn by the aligned path";
                else
                    EXPECT_EQ(taken, 0u) << what << ": drawn by the aligned path";
                EXPECT_TRUE(draw(c, planes, threads) == general) << what << ": the general path differs with the vector form or threads";
                useVectorForm(0);
            }
        allowAlignedQuads(true);
        setDrawThreads(1);
    }
}
