// A whole frame compared exactly with a reference picture: a textured,
// vertex-coloured quad through two stages with a CMPR texture, two
// depth-tested triangles that cut through each other, an alpha-blended sprite
// and a scissored rectangle. The reference was made by this renderer, checked
// by eye and by the spot checks below; set QK_GX_UPDATE_GOLDEN=1 to write it
// again after an intended change.

#include "platform/gx/GxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace gxtest;

namespace
{
u16 rgb565(u32 r, u32 g, u32 b) { return u16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// 16 x 16 CMPR: four tiles, each sub-block its own pair of end colours with
// the four indices left to right; the last sub-block uses the three-colour
// form, so its rightmost column is transparent.
std::vector<u8> goldenCmpr()
{
    std::vector<u8> out;
    for (u32 k = 0; k < 16; ++k)
    {
        u16 c0 = rgb565(255 - k * 12, 40 + k * 13, 30 + (k % 4) * 60);
        u16 c1 = rgb565(k * 15, 200 - k * 10, 240 - (k % 3) * 70);
        if (c0 <= c1)
            std::swap(c0, c1);
        if (k == 15)
            std::swap(c0, c1);
        const u8 block[8] = {u8(c0 >> 8), u8(c0), u8(c1 >> 8), u8(c1), 0x1B, 0x1B, 0xE4, 0xE4};
        out.insert(out.end(), block, block + 8);
    }
    return out;
}

// 32 x 32 RGBA8 disc: white with alpha falling off towards the rim.
std::vector<u8> goldenSprite()
{
    std::vector<u8> rgba(32 * 32 * 4);
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x)
        {
            const f32 dx = f32(x) - 15.5f, dy = f32(y) - 15.5f;
            const f32 r = std::sqrt(dx * dx + dy * dy) / 16.0f;
            u8* p = &rgba[(y * 32 + x) * 4];
            p[0] = 255;
            p[1] = u8(200 + x);
            p[2] = u8(120 + y * 4);
            p[3] = r >= 1.0f ? 0 : u8(255.0f * (1.0f - r));
        }
    return tileRGBA8(rgba, 32, 32);
}

void drawGoldenScene(const std::vector<u8>& cmpr, const std::vector<u8>& sprite)
{
    setup2D();
    gx::clearEfb(0x202040FF, gx::DEPTH_MAX);

    // A: texture x vertex colour, then a konst tint added in a second stage.
    describeTextured();
    gx::TexObject tex;
    gx::initTexObject(tex, cmpr.data(), u32(cmpr.size()), 16, 16, gx::TexFmt_CMPR, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    gx::initTexObjectLod(tex, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
    gx::loadTexObject(tex, 0);
    modulateStage();
    gx::setTevStageCount(2);
    gx::setTevKonstColor(0, 0x30000000);
    gx::setTevKonstColorSel(1, gx::KSel_K0);
    gx::setTevOrder(1, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
    gx::setTevColorIn(1, gx::CC_Zero, gx::CC_Konst, gx::CC_One, gx::CC_CPrev);
    gx::setTevAlphaIn(1, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_APrev);
    gx::begin(gx::Primitive_Quads, 4);
    const f32 corners[4][2] = {{20, 20}, {220, 20}, {220, 220}, {20, 220}};
    const u32 colors[4] = {0xFFFFFFFF, 0xFF8080FF, 0x80FF80FF, 0x8080FFFF};
    const f32 uv[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (u32 i = 0; i < 4; ++i)
    {
        gx::vertexPosition(corners[i][0], corners[i][1], 0.5f);
        gx::vertexColor(colors[i]);
        gx::vertexTexCoord(uv[i][0], uv[i][1]);
    }

    // B: two triangles through each other, depth tested and written.
    state2D();
    gx::setZMode(true, gx::Compare_LessEqual, true);
    gx::begin(gx::Primitive_Triangles, 6);
    gx::vertexPosition(260.0f, 30.0f, 0.3f);
    gx::vertexColor(0xE03020FF);
    gx::vertexPosition(460.0f, 120.0f, 0.3f);
    gx::vertexColor(0xE03020FF);
    gx::vertexPosition(260.0f, 210.0f, 0.3f);
    gx::vertexColor(0xE03020FF);
    gx::vertexPosition(460.0f, 30.0f, 0.1f);
    gx::vertexColor(0x20C040FF);
    gx::vertexPosition(460.0f, 210.0f, 0.1f);
    gx::vertexColor(0x20C040FF);
    gx::vertexPosition(260.0f, 120.0f, 0.5f);
    gx::vertexColor(0x20C040FF);

    // C: a sprite blended by its texture's alpha over A and B.
    state2D();
    describeTextured();
    gx::TexObject spr;
    gx::initTexObject(spr, sprite.data(), u32(sprite.size()), 32, 32, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    gx::loadTexObject(spr, 0);
    modulateStage();
    gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
    quadTextured(160, 140, 320, 300, 0.5f, 0xFFFFFFFF);

    // D: a rectangle far larger than its scissor.
    state2D();
    gx::setScissor(480, 40, 100, 300);
    quadColored(400, 0, 640, 456, 0.5f, 0xF0D020FF);
}
} // namespace

TEST(GxGolden, SceneMatchesReference)
{
    const std::vector<u8> cmpr = goldenCmpr();
    const std::vector<u8> sprite = goldenSprite();
    drawGoldenScene(cmpr, sprite);
    EXPECT_EQ(gx::getMisuseCount(), 0u);

    // Spot checks that do not depend on the reference.
    EXPECT_EQ(gx::peekColor(480, 40), 0xF0D020FFu);
    EXPECT_EQ(gx::peekColor(579, 339), 0xF0D020FFu);
    EXPECT_EQ(gx::peekColor(479, 40), 0x202040FFu);
    EXPECT_EQ(gx::peekColor(580, 339), 0x202040FFu);
    EXPECT_EQ(gx::peekColor(480, 340), 0x202040FFu);
    EXPECT_EQ(gx::peekColor(440, 120), 0x20C040FFu) << "green in front near its far edge";
    EXPECT_EQ(gx::peekColor(275, 120), 0xE03020FFu) << "red in front where green recedes";
    EXPECT_EQ(gx::peekColor(450, 40), 0x20C040FFu) << "green alone";
    EXPECT_EQ(gx::peekColor(10, 10), 0x202040FFu);

    const std::string out = tempDir() + "/scene.png";
    ASSERT_TRUE(gx::writeEfbPng(out.c_str()));
    std::vector<u8> written;
    u32 w = 0, h = 0;
    ASSERT_TRUE(readPng(out, written, w, h));
    ASSERT_EQ(w, gx::EFB_WIDTH);
    ASSERT_EQ(h, gx::EFB_HEIGHT);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), gx::efbColorBytes())) << "the PNG holds the EFB as it is";

    const std::string reference = std::string(QK_GX_GOLDEN_DIR) + "/scene.png";
    if (std::getenv("QK_GX_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(gx::writeEfbPng(reference.c_str()));
    }
    std::vector<u8> want;
    ASSERT_TRUE(readPng(reference, want, w, h)) << reference;
    ASSERT_EQ(want.size(), written.size());
    u32 wrong = 0;
    for (size_t i = 0; i < want.size(); i += 4)
    {
        if (!std::equal(want.begin() + i, want.begin() + i + 4, written.begin() + i) && wrong++ < 5)
        {
            ADD_FAILURE() << "pixel " << (i / 4) % w << "," << (i / 4) / w;
        }
    }
    EXPECT_EQ(wrong, 0u);
    std::remove(out.c_str());
}

// The golden scene, a filtered display copy and a halving texture copy of it
// give the same bytes whatever the number of drawing threads: the pool cuts
// the EFB into bands of rows and each band sees every primitive in order.
TEST(GxGolden, EveryThreadCountDrawsTheSameBytes)
{
    const std::vector<u8> cmpr = goldenCmpr();
    const std::vector<u8> sprite = goldenSprite();
    struct Drawn
    {
        std::vector<u8> color;
        std::vector<u32> depth;
        std::vector<u8> xfb;
        std::vector<u8> texture;
    };
    auto drawWith = [&](u32 threads) {
        gx::setDrawThreads(threads);
        EXPECT_EQ(gx::getDrawThreads(), threads);
        drawGoldenScene(cmpr, sprite);
        Drawn d;
        d.color.assign(gx::efbColorBytes(), gx::efbColorBytes() + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
        for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
            for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
                d.depth.push_back(gx::peekDepth(x, y));
        const u8 pattern[12][2] = {};
        const u8 taps[7] = {6, 6, 12, 16, 12, 6, 6};
        gx::setCopyFilter(false, pattern, true, taps);
        gx::setDispCopySrc(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
        gx::setDispCopyDst(gx::EFB_WIDTH, gx::setDispCopyYScale(1.0f));
        d.xfb.assign(gx::getDispCopySize(), 0);
        gx::copyDisp(d.xfb.data(), u32(d.xfb.size()), false);
        gx::setTexCopySrc(0, 0, 640, 456);
        gx::setTexCopyDst(320, 228, gx::CopyFmt_RGBA8, true);
        d.texture.assign(gx::getTexCopySize(), 0);
        gx::copyTex(d.texture.data(), u32(d.texture.size()), false);
        EXPECT_EQ(gx::getMisuseCount(), 0u);
        return d;
    };
    const Drawn alone = drawWith(1);
    for (u32 threads : {2u, 3u, 4u, 7u})
    {
        const Drawn shared = drawWith(threads);
        EXPECT_TRUE(shared.color == alone.color) << threads << " threads: colour";
        EXPECT_TRUE(shared.depth == alone.depth) << threads << " threads: depth";
        EXPECT_TRUE(shared.xfb == alone.xfb) << threads << " threads: display copy";
        EXPECT_TRUE(shared.texture == alone.texture) << threads << " threads: texture copy";
    }
    // Counts outside 1..MAX_DRAW_THREADS are refused and change nothing.
    gx::init();
    gx::setDrawThreads(0);
    gx::setDrawThreads(gx::MAX_DRAW_THREADS + 1);
    EXPECT_EQ(gx::getMisuseCount(), 2u);
    EXPECT_EQ(gx::getDrawThreads(), 7u);
    gx::setDrawThreads(1);
}
