// Copies out of the EFB: the 4:2:2 display copy and the tiled texture copies.

#include "platform/gx/GxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using namespace gxtest;

namespace
{
u32 lane(u32 rgba, u32 l) { return (rgba >> (24 - 8 * l)) & 0xFF; }

// A colour field whose chroma changes only from row to row: along a row the
// same amount is added to R, G and B, which moves luma alone. So 4:2:2 chroma
// (and a decoder's chroma interpolation) loses nothing and the round trip
// shows the conversion's own precision.
u32 fieldColor(u32 x, u32 y)
{
    const u32 k = (x * 5) % 51;
    const u32 r = 20 + (y * 3) % 150 + k, g = 20 + (y * 7) % 150 + k, b = 20 + (y * 11) % 150 + k;
    return (r << 24) | (g << 16) | (b << 8) | 0xFF;
}

void pokeField()
{
    gx::pokeBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
    for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
        for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
            gx::pokeColor(x, y, fieldColor(x, y));
}

void filterOff()
{
    u8 pattern[12][2] = {};
    const u8 taps[7] = {0, 0, 21, 22, 21, 0, 0};
    gx::setCopyFilter(false, pattern, false, taps);
}

// Limited-range BT.601 luma of an RGB colour, from its definition.
f64 lumaOf(f64 r, f64 g, f64 b) { return 16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0; }
} // namespace

TEST(GxCopy, DisplayCopyDecodesWithFfmpegToTheEfb)
{
    setup2D();
    pokeField();
    filterOff();
    gx::setDispCopySrc(0, 0, 640, 456);
    gx::setDispCopyDst(640, gx::setDispCopyYScale(1.0f));
    ASSERT_EQ(gx::getDispCopySize(), 640u * 456 * 2);
    std::vector<u8> xfb(gx::getDispCopySize());
    gx::copyDisp(xfb.data(), u32(xfb.size()), false);

    const std::string dir = tempDir();
    {
        std::ofstream out(dir + "/frame.yuv", std::ios::binary);
        out.write(reinterpret_cast<const char*>(xfb.data()), std::streamsize(xfb.size()));
    }
    // Accurate rounding: ffmpeg's fast converter alone is off by up to 4.
    ASSERT_EQ(run("ffmpeg -v error -y -f rawvideo -pix_fmt yuyv422 -s 640x456 -i " + dir +
                  "/frame.yuv -sws_flags accurate_rnd+full_chroma_int -f rawvideo -pix_fmt rgba " + dir + "/frame.rgba"),
              0)
        << "ffmpeg is installed by scripts/deps";
    std::ifstream in(dir + "/frame.rgba", std::ios::binary);
    const std::vector<u8> decoded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(decoded.size(), 640u * 456 * 4);
    std::vector<u8> ours(640 * 456 * 4);
    gx::decodeXfb(xfb.data(), 640, 640, 456, ours.data());
    int worst = 0, worstOurs = 0;
    for (u32 y = 0; y < 456; ++y)
        for (u32 x = 0; x < 640; ++x)
            for (u32 c = 0; c < 3; ++c)
            {
                const int want = int(lane(fieldColor(x, y), c));
                worst = std::max(worst, std::abs(int(decoded[(y * 640 + x) * 4 + c]) - want));
                worstOurs = std::max(worstOurs, std::abs(int(ours[(y * 640 + x) * 4 + c]) - want));
            }
    EXPECT_LE(worst, 2);
    EXPECT_LE(worstOurs, 2);
    std::system(("rm -rf " + dir).c_str());
}

TEST(GxCopy, VerticalScaleGivesTheLineCountsOfTheVideoModes)
{
    struct Case
    {
        u32 srcHeight, efbHeight, xfbHeight, lines;
    };
    const Case cases[] = {
        {456, 456, 542, 542},  // 50 Hz: 456 lines stretched over 542
        {342, 456, 456, 342},  // a 16:9 band of a 4:3 screen at scale 1
        {456, 456, 456, 456},
        {456, 456, 574, 574},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xfbHeight);
        setup2D();
        // Rows in bands of one grey per source line.
        gx::pokeBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
        for (u32 y = 0; y < c.srcHeight; ++y)
            for (u32 x = 0; x < 640; ++x)
            {
                const u32 v = (y * 37) & 0xFF;
                gx::pokeColor(x, y, (v << 24) | (v << 16) | (v << 8) | 0xFF);
            }
        filterOff();
        gx::setDispCopySrc(0, 0, 640, c.srcHeight);
        const u32 lines = gx::setDispCopyYScale(gx::getYScaleFactor(c.efbHeight, c.xfbHeight));
        ASSERT_EQ(lines, c.lines);
        gx::setDispCopyDst(640, lines);
        std::vector<u8> xfb(640 * 2 * (lines + 1), 0x5A);
        gx::copyDisp(xfb.data(), 640 * 2 * lines, false);
        // Every line written, nothing after them; lines walk the source in order
        // from its first to its last row.
        EXPECT_NE(xfb[640 * 2 * (lines - 1)], 0x5A);
        for (u32 i = 640 * 2 * lines; i < xfb.size(); ++i)
            ASSERT_EQ(xfb[i], 0x5A);
        std::vector<u8> rgba(640 * lines * 4);
        gx::decodeXfb(xfb.data(), 640, 640, lines, rgba.data());
        u32 row = 0;
        for (u32 j = 0; j < lines; ++j)
        {
            while (row < c.srcHeight && std::abs(int(rgba[j * 640 * 4]) - int((row * 37) & 0xFF)) > 2)
                ++row;
            ASSERT_LT(row, c.srcHeight) << "line " << j << " is no later source row";
        }
        // A stretch steps by whole 1/256 lines: its last line may fall just
        // short of the last source row.
        EXPECT_GE(row + 2, c.srcHeight);
    }
}

TEST(GxCopy, VerticalFilterWeighsNeighbouringLinesAndClearOnCopy)
{
    setup2D();
    gx::clearEfb(0x000000FF, 0x123456);
    describeColored();
    quadColored(0, 100, 640, 101, 0, 0xFFFFFFFF);  // one white line
    u8 pattern[12][2] = {};
    const u8 taps[7] = {6, 6, 12, 16, 12, 6, 6};
    gx::setCopyFilter(false, pattern, true, taps);
    gx::setDispCopySrc(0, 0, 640, 200);
    gx::setDispCopyDst(640, gx::setDispCopyYScale(1.0f));
    gx::setCopyClear(0x204060FF, 0x00ABCD);
    std::vector<u8> xfb(640 * 200 * 2);
    gx::copyDisp(xfb.data(), u32(xfb.size()), true);
    const struct
    {
        u32 line;
        f64 weight;
    } expect[] = {{98, 0}, {99, 12.0 / 64}, {100, 40.0 / 64}, {101, 12.0 / 64}, {102, 0}};
    for (const auto& e : expect)
    {
        const f64 v = std::round(255.0 * e.weight);
        EXPECT_NEAR(xfb[e.line * 640 * 2], lumaOf(v, v, v), 1.0) << e.line;
    }
    // The source rectangle was cleared, the rest kept.
    EXPECT_EQ(gx::peekColor(10, 100), 0x204060FFu);
    EXPECT_EQ(gx::peekDepth(10, 199), 0x00ABCDu);
    EXPECT_EQ(gx::peekDepth(10, 200), 0x123456u);

    // A destination too small is refused and left alone.
    std::vector<u8> small(640 * 2 * 10, 0x11);
    const u32 before = gx::getMisuseCount();
    gx::copyDisp(small.data(), u32(small.size()), false);
    EXPECT_EQ(gx::getMisuseCount(), before + 1);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](u8 b) { return b == 0x11; }));
}

TEST(GxCopy, TextureCopiesSampleBackToTheEfb)
{
    struct Case
    {
        const char* name;
        gx::CopyFormat copy;
        gx::TexFormat sample;
        bool halve;
        int tolerance;
    };
    const Case cases[] = {
        {"RGBA8", gx::CopyFmt_RGBA8, gx::TexFmt_RGBA8, false, 0},
        {"RGB565", gx::CopyFmt_RGB565, gx::TexFmt_RGB565, false, 7},
        {"G8", gx::CopyFmt_G8, gx::TexFmt_I8, false, 0},
        {"RG8", gx::CopyFmt_RG8, gx::TexFmt_IA8, false, 0},
        {"RGBA8 halved", gx::CopyFmt_RGBA8, gx::TexFmt_RGBA8, true, 1},
    };
    // Source 36 x 20 at (8, 12): partial tiles in both directions.
    const u32 sx = 8, sy = 12, sw = 36, sh = 20;
    auto source = [](u32 x, u32 y) {
        return ((x * 7 + 20) << 24) | ((y * 11 + 5) << 16) | (((x + y) * 3) << 8) | u32(255 - x - y);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setup2D();
        gx::pokeBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
        for (u32 y = 0; y < sh; ++y)
            for (u32 x = 0; x < sw; ++x)
                gx::pokeColor(sx + x, sy + y, source(x, y));
        const u32 tw = c.halve ? sw / 2 : sw, th = c.halve ? sh / 2 : sh;
        gx::setTexCopySrc(sx, sy, sw, sh);
        gx::setTexCopyDst(tw, th, c.copy, c.halve);
        ASSERT_EQ(gx::getTexCopySize(), gx::getTexBufferSize(tw, th, c.sample, false, 0));
        std::vector<u8> texels(gx::getTexCopySize());
        gx::copyTex(texels.data(), u32(texels.size()), false);

        // Draw the texture 1:1 at nearest filtering elsewhere and read it back.
        gx::TexObject obj;
        gx::initTexObject(obj, texels.data(), u32(texels.size()), tw, th, c.sample, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
        gx::initTexObjectLod(obj, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
        gx::loadTexObject(obj, 0);
        describeTextured();
        gx::setTexGenCount(1);
        gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
        gx::setTevOrder(0, 0, 0, gx::Channel_None);
        gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_TexC);
        gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_TexA);
        quadTextured(200, 200, f32(200 + tw), f32(200 + th), 0, 0xFFFFFFFF);
        int worst = 0;
        for (u32 y = 0; y < th; ++y)
            for (u32 x = 0; x < tw; ++x)
            {
                u32 want[4];
                if (c.halve)
                {
                    for (u32 l = 0; l < 4; ++l)
                        want[l] = (lane(source(2 * x, 2 * y), l) + lane(source(2 * x + 1, 2 * y), l) +
                                   lane(source(2 * x, 2 * y + 1), l) + lane(source(2 * x + 1, 2 * y + 1), l) + 2) / 4;
                }
                else
                    for (u32 l = 0; l < 4; ++l)
                        want[l] = lane(source(x, y), l);
                const u32 r = want[0], g = want[1], b = want[2], a = want[3];
                u32 expected[4] = {r, g, b, a};
                if (c.copy == gx::CopyFmt_G8)
                    expected[0] = expected[1] = expected[2] = expected[3] = g;
                else if (c.copy == gx::CopyFmt_RG8)
                    expected[0] = expected[1] = expected[2] = g, expected[3] = r;
                else if (c.copy == gx::CopyFmt_RGB565)
                    expected[3] = 255;
                const u32 got = gx::peekColor(200 + x, 200 + y);
                for (u32 l = 0; l < 4; ++l)
                    worst = std::max(worst, std::abs(int(lane(got, l)) - int(expected[l])));
            }
        EXPECT_LE(worst, c.tolerance);
        EXPECT_EQ(gx::getMisuseCount(), 0u);
    }
}
