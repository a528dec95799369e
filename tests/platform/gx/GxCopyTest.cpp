// Copies out of the EFB: the 4:2:2 display copy and the tiled texture copies.

#include "platform/gx/GxInternal.h"
#include "platform/gx/GxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The display copy's bytes as its formulas give them: a pixel's luma, and
// the chroma (U for the pair's first pixel, V for its second) of a pair's
// summed R, G and B.
s32 clampByte(s64 v) { return s32(v < 0 ? 0 : (v > 255 ? 255 : v)); }
s32 wantLuma(s64 r, s64 g, s64 b) { return clampByte(((16 << 16) + 16829 * r + 33039 * g + 6416 * b + 32768) >> 16); }
s32 wantChroma(bool u, s64 sr, s64 sg, s64 sb)
{
    return u ? clampByte(((128 << 17) - 9714 * sr - 19070 * sg + 28784 * sb + 65536) >> 17)
             : clampByte(((128 << 17) + 28784 * sr - 24103 * sg - 4681 * sb + 65536) >> 17);
}

void filterOff()
{
    u8 pattern[12][2] = {};
    const u8 taps[7] = {0, 0, 21, 22, 21, 0, 0};
    gx::setCopyFilter(false, pattern, false, taps);
}

// A fresh EFB of random colours: every lane over its whole range.
void pokeRandomEfb(u32 seed)
{
    setup2D();
    gx::pokeBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
    for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
        for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            gx::pokeColor(x, y, seed);
        }
}

// The display copy's vector forms: those of useVectorForm, then the AVX2
// form without the AVX-VNNI dot products (form 1 takes them where the host
// has them). Returns the form's name.
constexpr u32 kDispCopyForms = kVectorForms + 1;
const char* useDispCopyForm(u32 form)
{
    if (form < kVectorForms)
        return useVectorForm(form);
    useVectorForm(1);
    gx::allowAvxVnni(false);
    return "avx2 without avx-vnni";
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

// Every byte of the display copy against its integer formulas worked out
// here pixel by pixel: source rectangles whose rows end on every phase of the
// copy's inner steps (odd widths, fewer pixels than a step, offsets), the
// vertical filter off and on (and taps past the usual sum), gamma and a
// vertical stretch; without the clear and with it.
TEST(GxCopy, DisplayCopyBytesFollowTheFormulasForEveryShape)
{
    struct Case
    {
        u32 x, y, w, h;
        bool filter;
        u8 taps[7];
        gx::Gamma gamma;
        f32 yScale;
    };
    const Case cases[] = {
        {0, 0, 640, 456, false, {}, gx::Gamma_1_0, 1.0f},
        {0, 0, 640, 456, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_1_0, 1.0f},
        // Whole 32-pixel steps, an odd count of them and a single one.
        {8, 2, 96, 7, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_1_0, 1.0f},
        {0, 10, 32, 4, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_2_2, 1.0f},
        {3, 5, 637, 40, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_2_2, 1.0f},
        {1, 0, 15, 9, false, {}, gx::Gamma_1_7, 1.0f},
        {7, 11, 7, 6, true, {0, 40, 21, 22, 21, 60, 0}, gx::Gamma_1_0, 1.0f},
        {100, 200, 1, 3, false, {}, gx::Gamma_1_0, 1.0f},
        {0, 1, 24, 455, true, {200, 200, 12, 16, 12, 200, 200}, gx::Gamma_1_0, 1.0f},
        {2, 0, 638, 100, false, {}, gx::Gamma_1_0, 1.3f},
        // Rows ending on each step of the sixteen- and eight-pixel loops.
        {5, 9, 40, 8, false, {}, gx::Gamma_1_0, 1.0f},
        {0, 3, 33, 5, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_1_0, 1.0f},
        {11, 0, 17, 4, false, {}, gx::Gamma_2_2, 1.0f},
        {600, 450, 31, 6, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_1_7, 1.0f},
        // And of the 32-pixel loop, with each shorter loop's pixels after it.
        {1, 2, 31, 3, false, {}, gx::Gamma_1_0, 1.0f},
        {3, 4, 32, 3, false, {}, gx::Gamma_1_0, 1.0f},
        {0, 6, 63, 4, false, {}, gx::Gamma_1_0, 1.0f},
        {9, 1, 89, 3, false, {}, gx::Gamma_1_0, 1.0f},
        {6, 0, 97, 4, false, {}, gx::Gamma_2_2, 1.0f},
        // Taps on both sides of the limits of the byte-weight filter loop.
        {4, 20, 203, 7, true, {60, 10, 20, 20, 20, 50, 20}, gx::Gamma_1_0, 1.0f},
        {4, 20, 203, 7, true, {0, 0, 50, 50, 50, 0, 0}, gx::Gamma_1_0, 1.0f},
        {9, 30, 77, 5, true, {64, 63, 0, 127, 0, 1, 0}, gx::Gamma_1_0, 1.0f},
        // The filter and the conversion in one pass (byte taps, no gamma):
        // one and several sixteen-pixel steps, with and without pixels left
        // after them, over the rows of extreme colours; beside it the taps
        // just past the byte limits and gamma, which filter the line first.
        {1, 0, 16, 3, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_1_0, 1.0f},
        {0, 0, 48, 4, true, {0, 0, 21, 22, 21, 0, 1}, gx::Gamma_1_0, 1.0f},
        {3, 1, 31, 6, true, {64, 63, 0, 127, 0, 1, 0}, gx::Gamma_1_0, 1.0f},
        {6, 0, 65, 5, true, {1, 0, 0, 127, 0, 0, 127}, gx::Gamma_1_0, 1.3f},
        {5, 2, 47, 5, true, {64, 64, 0, 127, 0, 1, 0}, gx::Gamma_1_0, 1.0f},
        {2, 1, 33, 4, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_1_7, 1.0f},
        {8, 0, 17, 3, false, {}, gx::Gamma_1_0, 1.0f},
        // The one-pass form's taps at its limit (a sum of 64, all on one
        // row), over a stretch that repeats rows and a band of lines.
        {2, 0, 64, 6, true, {64, 0, 0, 0, 0, 0, 0}, gx::Gamma_1_0, 1.0f},
        {0, 1, 49, 5, true, {0, 0, 0, 0, 0, 32, 32}, gx::Gamma_1_0, 1.0f},
        {1, 0, 35, 7, true, {0, 0, 30, 4, 30, 0, 0}, gx::Gamma_1_0, 1.0f},
        {3, 2, 50, 9, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_1_0, 1.3f},
        {0, 0, 640, 456, true, {7, 7, 12, 12, 12, 7, 7}, gx::Gamma_1_0, 2.0f},
        // The one-pass forms' taps off the usual shape: the row below not
        // weighed at all, a sum under 64; and a line too short for a step.
        {0, 0, 96, 6, true, {32, 0, 32, 0, 0, 0, 0}, gx::Gamma_1_0, 1.0f},
        {7, 1, 161, 8, true, {1, 0, 1, 0, 1, 0, 1}, gx::Gamma_1_0, 1.0f},
        {4, 3, 31, 4, true, {0, 0, 30, 4, 30, 0, 0}, gx::Gamma_1_0, 1.0f},
        // Whole steps a line over one, two and three rows: the lines taken
        // in one call end before the last row, the first starting the pairs.
        {16, 7, 32, 1, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_1_0, 1.0f},
        {0, 8, 64, 2, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_1_0, 1.0f},
        {32, 453, 80, 3, true, {0, 0, 21, 22, 21, 0, 1}, gx::Gamma_1_0, 1.0f},
        // Lines taken two at a time, down to the source's last row and with
        // none left over (four and six lines in one call), over the rows of
        // extreme colours and below them.
        {16, 0, 48, 5, true, {6, 6, 12, 16, 12, 6, 6}, gx::Gamma_1_0, 1.0f},
        {0, 1, 32, 7, true, {1, 0, 20, 0, 20, 5, 18}, gx::Gamma_1_0, 1.0f},
        // The program's other filters: progressive and 50 Hz interlaced.
        {0, 0, 640, 456, true, {4, 4, 14, 20, 14, 4, 4}, gx::Gamma_1_0, 1.0f},
        {5, 3, 619, 21, true, {8, 8, 10, 12, 10, 8, 8}, gx::Gamma_1_0, 1.0f},
    };
    pokeRandomEfb(12345);
    // The EFB's first rows also hold the colours at the ends of each lane
    // (filtered with each other they stay at the ends).
    const u32 ends[] = {0x000000FF, 0xFFFFFFFF, 0xFF00FF00, 0x00FF00FF, 0xFFFF0000, 0x0000FFFF, 0x01FE7F80, 0x80807F7F};
    for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
            gx::pokeColor(x, y, ends[(x * 5 + x / 8 + y * 3) % 8]);
    // Every form of the vector loops the host has, the AVX2 form with and
    // without the dot products.
    for (u32 form = 0; form < kDispCopyForms; ++form)
    for (const Case& c : cases)
    {
        const char* formName = useDispCopyForm(form);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " filter " << c.filter
                                        << " gamma " << c.gamma << " " << formName);
        u8 pattern[12][2] = {};
        const u8 pass[7] = {0, 0, 21, 22, 21, 0, 0};
        gx::setCopyFilter(false, pattern, c.filter, c.filter ? c.taps : pass);
        gx::setDispCopyGamma(c.gamma);
        gx::setDispCopySrc(c.x, c.y, c.w, c.h);
        const u32 lines = gx::setDispCopyYScale(c.yScale);
        const u32 stride = (c.w + 15) & ~15u;
        gx::setDispCopyDst(stride, lines);
        std::vector<u8> xfb(size_t(stride) * lines * 2, 0xA5);
        gx::copyDisp(xfb.data(), u32(xfb.size()), false);

        const u8* taps = c.filter ? c.taps : pass;
        const s32 wp = taps[0] + taps[1], wc = taps[2] + taps[3] + taps[4], wn = taps[5] + taps[6];
        const f64 exponent = c.gamma == gx::Gamma_1_0 ? 1.0 : 1.0 / (c.gamma == gx::Gamma_1_7 ? 1.7 : 2.2);
        const u32 step = u32(256.0f / c.yScale + 0.5f);
        u32 mismatches = 0;
        for (u32 j = 0; j < lines; ++j)
        {
            const u32 sy = std::min((j * step) >> 8, c.h - 1);
            const u32 yc = c.y + sy, yp = sy == 0 ? yc : yc - 1, yn = sy + 1 >= c.h ? yc : yc + 1;
            std::vector<s32> rgb(size_t(c.w + 1) * 3);
            for (u32 x = 0; x < c.w; ++x)
                for (u32 l = 0; l < 3; ++l)
                {
                    const s32 v = clampByte((wp * s32(lane(gx::peekColor(c.x + x, yp), l)) + wc * s32(lane(gx::peekColor(c.x + x, yc), l)) +
                                             wn * s32(lane(gx::peekColor(c.x + x, yn), l)) + 32) >>
                                            6);
                    rgb[x * 3 + l] = c.gamma == gx::Gamma_1_0 ? v : s32(std::lround(255.0 * std::pow(v / 255.0, exponent)));
                }
            for (u32 l = 0; l < 3; ++l)
                rgb[c.w * 3 + l] = rgb[(c.w - 1) * 3 + l];
            for (u32 x = 0; x < c.w; ++x)
            {
                const s32* p = &rgb[x * 3];
                const s32* pair = &rgb[(x & ~1u) * 3];
                const s64 sr = pair[0] + pair[3], sg = pair[1] + pair[4], sb = pair[2] + pair[5];
                const s32 luma = wantLuma(p[0], p[1], p[2]);
                const s32 chroma = wantChroma(x % 2 == 0, sr, sg, sb);
                const u8* got = &xfb[(size_t(j) * stride + x) * 2];
                if (got[0] != luma || got[1] != chroma)
                    ++mismatches;
            }
            // Past the line's pixels nothing is written.
            for (u32 x = c.w; x < stride; ++x)
                if (xfb[(size_t(j) * stride + x) * 2] != 0xA5)
                    ++mismatches;
        }
        EXPECT_EQ(mismatches, 0u);

        // The same copy with the clear behind it, which the passes make along
        // the rows as they read them last: the same bytes, and the source
        // rectangle's colour and depth cleared, nothing else. The EFB is then
        // put back for the next case.
        gx::Context& ctx = gx::context();
        const gx::EfbColorBuffer color = ctx.efbColor;
        const gx::EfbDepthBuffer depth = ctx.efbDepth;
        const u8 clearBytes[4] = {0x9C, 0x3F, 0x61, 0xA7};
        const u32 clearDepth = 0x00ABCDEF;
        gx::setCopyClear(0x9C3F61A7, clearDepth);
        std::vector<u8> xfbCleared(xfb.size(), 0xA5);
        gx::copyDisp(xfbCleared.data(), u32(xfbCleared.size()), true);
        EXPECT_TRUE(xfbCleared == xfb);
        u32 wrongCleared = 0;
        for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
            for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
            {
                const size_t at = size_t(y) * gx::EFB_WIDTH + x;
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                for (u32 l = 0; l < 4; ++l)
                    wrongCleared += ctx.efbColor[at * 4 + l] != (inside ? clearBytes[l] : color[at * 4 + l]);
                wrongCleared += ctx.efbDepth[at] != (inside ? clearDepth : depth[at]);
            }
        EXPECT_EQ(wrongCleared, 0u);
        ctx.efbColor = color;
        ctx.efbDepth = depth;
    }
    gx::allowAvx2(true);
    gx::setDispCopyGamma(gx::Gamma_1_0);
    gx::setCopyClear(0x000000FF, gx::DEPTH_MAX);
}

// Every colour as the first pixel of a pair and as the second, each pair
// with another partner (the second pixel's colour an odd multiple of the
// first's), through every vector form the host has: each byte as the
// formulas give it, whatever the alpha.
TEST(GxCopy, DisplayCopyOfEveryColourFollowsTheFormulas)
{
    setup2D();
    filterOff();
    gx::setDispCopyGamma(gx::Gamma_1_0);
    gx::setDispCopySrc(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
    gx::setDispCopyDst(gx::EFB_WIDTH, gx::setDispCopyYScale(1.0f));
    gx::Context& ctx = gx::context();
    const u32 pairs = gx::EFB_WIDTH * gx::EFB_HEIGHT / 2;
    std::vector<u8> want(gx::getDispCopySize()), got(want.size());
    u32 mismatches[kDispCopyForms] = {};
    for (u32 first = 0; first < (1u << 24); first += pairs)
    {
        for (u32 i = 0; i < pairs; ++i)
        {
            const u32 even = (first + i) & 0xFFFFFF, odd = (even * 0x2F0A3Bu + 0x71C5E9u) & 0xFFFFFF;
            u8* px = &ctx.efbColor[size_t(i) * 8];
            const u8 bytes[8] = {u8(even >> 16), u8(even >> 8), u8(even), u8(even * 7), u8(odd >> 16), u8(odd >> 8), u8(odd), u8(odd >> 5)};
            std::copy(bytes, bytes + 8, px);
            const s32 sr = px[0] + px[4], sg = px[1] + px[5], sb = px[2] + px[6];
            const u8 out[4] = {u8(wantLuma(px[0], px[1], px[2])), u8(wantChroma(true, sr, sg, sb)), u8(wantLuma(px[4], px[5], px[6])),
                               u8(wantChroma(false, sr, sg, sb))};
            std::copy(out, out + 4, &want[size_t(i) * 4]);
        }
        for (u32 form = 0; form < kDispCopyForms; ++form)
        {
            useDispCopyForm(form);
            std::fill(got.begin(), got.end(), u8(0xA5));
            gx::copyDisp(got.data(), u32(got.size()), false);
            for (size_t i = 0; i < got.size(); ++i)
                mismatches[form] += got[i] != want[i];
        }
    }
    for (u32 form = 0; form < kDispCopyForms; ++form)
        EXPECT_EQ(mismatches[form], 0u) << useDispCopyForm(form);
    useVectorForm(0);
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
        textureOnlyStage();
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

// Every byte of texture copies against the test's own tilers: each format,
// halved or not, sources that leave partial tiles (their texels repeat the
// source's last row and column) and a destination larger than the source.
TEST(GxCopy, TextureCopyBytesEqualTheTiledSource)
{
    struct Case
    {
        gx::CopyFormat format;
        bool halve;
        u32 x, y, w, h, tw, th;
    };
    const Case cases[] = {
        {gx::CopyFmt_RGBA8, false, 8, 12, 36, 20, 36, 20},   {gx::CopyFmt_RGB565, false, 3, 1, 37, 9, 37, 9},
        {gx::CopyFmt_G8, false, 0, 0, 21, 6, 21, 6},         {gx::CopyFmt_RG8, false, 5, 7, 13, 13, 13, 13},
        {gx::CopyFmt_RGBA8, true, 8, 12, 36, 20, 18, 10},    {gx::CopyFmt_G8, true, 1, 2, 35, 17, 17, 8},
        {gx::CopyFmt_RG8, true, 0, 0, 640, 456, 320, 228},   {gx::CopyFmt_RGB565, true, 6, 4, 30, 30, 15, 15},
        {gx::CopyFmt_RGBA8, false, 600, 440, 40, 16, 48, 20},
        // Whole tiles in odd and even counts, with partial ones after them,
        // rows repeated below the source, fewer pixels than one tile.
        {gx::CopyFmt_RGBA8, false, 3, 5, 37, 7, 37, 7},      {gx::CopyFmt_RGBA8, false, 0, 0, 640, 456, 640, 456},
        {gx::CopyFmt_RGBA8, false, 1, 3, 30, 9, 44, 12},     {gx::CopyFmt_RGBA8, false, 5, 0, 2, 3, 2, 3},
        {gx::CopyFmt_RGBA8, false, 9, 2, 8, 4, 8, 4},
        {gx::CopyFmt_G8, false, 0, 0, 640, 456, 640, 456},  {gx::CopyFmt_G8, false, 3, 0, 77, 13, 80, 16},
        {gx::CopyFmt_RG8, false, 2, 1, 638, 9, 638, 9},     {gx::CopyFmt_RG8, false, 0, 0, 64, 8, 64, 8},
        {gx::CopyFmt_RGB565, false, 1, 1, 639, 455, 639, 455},
        // Whole tiles in a row of tiles wider than the source, the last
        // source column repeated into the tiles after them.
        {gx::CopyFmt_RGBA8, false, 8, 4, 16, 8, 24, 8},      {gx::CopyFmt_RGBA8, false, 0, 8, 640, 4, 644, 4},
        {gx::CopyFmt_G8, false, 4, 4, 16, 5, 24, 5},
    };
    // Without and with the clear behind the copy (the texels are the same:
    // each source pixel is read before it is cleared), the depth rows holding
    // the clear's depth already (when the clear leaves them) or another one.
    // Both forms of the vector loops where the host has AVX2.
    const u32 clearColor = 0x9C3F61A7, heldDepth = 0x00ABCDEF, otherDepth = 0x00123456;
    gx::clearEfb(0x000000FF, heldDepth);
    pokeRandomEfb(777);
    for (u32 clear = 0; clear < 3; ++clear)
    for (u32 pass = 0; pass < 2; ++pass)
    for (const Case& c : cases)
    {
        gx::allowAvx2(pass == 0);
        SCOPED_TRACE(testing::Message() << "format " << c.format << " halve " << c.halve << " " << c.w << "x" << c.h
                                        << (pass == 0 ? " avx2" : " sse2")
                                        << (clear == 0 ? "" : clear == 1 ? " clear, depth held" : " clear"));
        const u32 clearDepth = clear == 2 ? otherDepth : heldDepth;
        gx::setCopyClear(clearColor, clearDepth);
        const u32 bw = c.format == gx::CopyFmt_G8 ? 8 : 4;
        const u32 pw = (c.tw + bw - 1) / bw * bw, ph = (c.th + 3) / 4 * 4;
        // The source as the copy reads it, padded to whole tiles.
        const u32 step = c.halve ? 2 : 1;
        auto source = [&](u32 sx, u32 sy) {
            return gx::peekColor(c.x + std::min(sx, c.w - 1), c.y + std::min(sy, c.h - 1));
        };
        std::vector<u8> linear(size_t(pw) * ph * 4);
        for (u32 y = 0; y < ph; ++y)
            for (u32 x = 0; x < pw; ++x)
                for (u32 l = 0; l < 4; ++l)
                {
                    u32 v = lane(source(x * step, y * step), l);
                    if (c.halve)
                        v = (v + lane(source(2 * x + 1, 2 * y), l) + lane(source(2 * x, 2 * y + 1), l) +
                             lane(source(2 * x + 1, 2 * y + 1), l) + 2) / 4;
                    linear[(size_t(y) * pw + x) * 4 + l] = u8(v);
                }
        std::vector<u8> want;
        switch (c.format)
        {
        case gx::CopyFmt_RGBA8: want = tileRGBA8(linear, pw, ph); break;
        case gx::CopyFmt_RGB565: want = tileRGB565(linear, pw, ph); break;
        case gx::CopyFmt_G8:
            for (size_t i = 0; i < linear.size(); i += 4)
                linear[i] = linear[i + 1];
            want = tileI8(linear, pw, ph);
            break;
        default:
            // Red in the first byte of a texel, green in the second: the
            // tiler puts alpha first and red second.
            for (size_t i = 0; i < linear.size(); i += 4)
            {
                linear[i + 3] = linear[i];
                linear[i] = linear[i + 1];
            }
            want = tileIA8(linear, pw, ph);
            break;
        }
        gx::setTexCopySrc(c.x, c.y, c.w, c.h);
        gx::setTexCopyDst(c.tw, c.th, c.format, c.halve);
        ASSERT_EQ(gx::getTexCopySize(), want.size());
        std::vector<u8> got(want.size() + 16, 0x5A);
        // The source and a ring of pixels around it, to put back after a clear.
        const u32 x0 = c.x > 0 ? c.x - 1 : 0, y0 = c.y > 0 ? c.y - 1 : 0;
        const u32 x1 = std::min(c.x + c.w + 1, gx::EFB_WIDTH), y1 = std::min(c.y + c.h + 1, gx::EFB_HEIGHT);
        std::vector<u32> before;
        for (u32 y = y0; y < y1; ++y)
            for (u32 x = x0; x < x1; ++x)
                before.push_back(gx::peekColor(x, y));
        gx::copyTex(got.data(), u32(want.size()), clear != 0);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
        EXPECT_TRUE(std::all_of(got.begin() + std::ptrdiff_t(want.size()), got.end(), [](u8 b) { return b == 0x5A; }));
        u32 wrongColor = 0, wrongDepth = 0;
        for (u32 y = y0, i = 0; y < y1; ++y)
            for (u32 x = x0; x < x1; ++x, ++i)
            {
                const bool inside = clear != 0 && x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                wrongColor += gx::peekColor(x, y) != (inside ? clearColor : before[i]) ? 1 : 0;
                wrongDepth += inside && gx::peekDepth(x, y) != clearDepth ? 1 : 0;
                gx::pokeColor(x, y, before[i]);
            }
        EXPECT_EQ(wrongColor, 0u);
        EXPECT_EQ(wrongDepth, 0u);
    }
    gx::allowAvx2(true);
    gx::setCopyClear(0x000000FF, gx::DEPTH_MAX);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// The clear behind a copy against the EFB worked out here: every pixel of
// the source rectangle takes the clear colour and depth (in the 5-6-5 format
// the colour's top bits repeated below them and the depth's low byte
// dropped), every other pixel keeps its colour and depth. Rows ending on
// every step of the eight- and four-pixel stores, texture and display
// copies, both vector forms.
// A copy clear's colour bytes and depth as the EFB stores them in `format`.
void storedClear(u32 rgba, u32 depth, gx::PixelFormat format, u8 colour[4], u32& stored)
{
    for (u32 l = 0; l < 4; ++l)
        colour[l] = u8(rgba >> (24 - 8 * l));
    stored = depth > gx::DEPTH_MAX ? gx::DEPTH_MAX : depth;
    if (format != gx::PixelFormat_RGB565_Z16)
        return;
    const u32 bits[3] = {5, 6, 5};
    for (u32 l = 0; l < 3; ++l)
    {
        const u32 top = colour[l] >> (8 - bits[l]);
        colour[l] = u8((top << (8 - bits[l])) | (top >> (2 * bits[l] - 8)));
    }
    stored &= 0xFFFF00u;
}

TEST(GxCopy, ClearBehindACopyCoversItsRectangleOnly)
{
    struct Case
    {
        bool display;
        gx::PixelFormat format;
        u32 x, y, w, h;
    };
    const gx::PixelFormat rgb8 = gx::PixelFormat_RGB8_Z24, rgb565 = gx::PixelFormat_RGB565_Z16;
    const Case cases[] = {
        {false, rgb8, 0, 0, 1, 1},      {false, rgb8, 3, 2, 7, 3},       {false, rgb8, 5, 1, 8, 2},
        {false, rgb8, 9, 4, 9, 4},      {false, rgb8, 1, 0, 15, 5},      {false, rgb8, 2, 3, 16, 4},
        {false, rgb8, 6, 7, 17, 3},     {false, rgb8, 630, 450, 10, 6},  {false, rgb8, 0, 100, 640, 4},
        {false, rgb565, 4, 4, 13, 4},   {false, rgb565, 0, 0, 640, 8},   {true, rgb8, 3, 5, 21, 9},
        {true, rgb565, 7, 2, 33, 10},   {true, rgb8, 11, 20, 12, 17},
        {true, rgb8, 2, 40, 71, 6},
        // Rows long enough for the widest stores, starting at every fourth
        // place within a line.
        {false, rgb8, 4, 9, 31, 2},     {false, rgb8, 8, 11, 18, 1},     {false, rgb8, 12, 30, 47, 3},
        {true, rgb8, 13, 60, 64, 4},
    };
    const u32 clearColor = 0x9C3F61A7, clearDepth = 0x00ABCDEF;
    u8 pattern[12][2] = {};
    const u8 pass[7] = {0, 0, 21, 22, 21, 0, 0};
    // The depth rows hold another depth, or (`held`) the clear's own: then a
    // texture copy's clear leaves them and clears the colour alone.
    for (bool held : {false, true})
        for (u32 form = 0; form < kVectorForms; ++form)
            for (const Case& c : cases)
            {
                const char* formName = useVectorForm(form);
                SCOPED_TRACE(testing::Message() << (c.display ? "display " : "texture ") << c.x << "," << c.y << " " << c.w << "x"
                                                << c.h << " format " << c.format << " " << formName << (held ? " depth held" : ""));
                // The clear's colour bytes and depth in this pixel format.
                u8 want[4];
                u32 wantDepth;
                storedClear(clearColor, clearDepth, c.format, want, wantDepth);
                const u32 oldDepth = held ? wantDepth : 0x123456;
                gx::setPixelFormat(gx::PixelFormat_RGB8_Z24);
                setup2D();
                gx::clearEfb(0x000000FF, oldDepth);
                gx::pokeBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
                u32 seed = c.x * 31 + c.w;
                for (u32 y = 0; y < gx::EFB_HEIGHT; y += 1 + (y > 24 && y < 440) * 7)
                    for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
                    {
                        seed = seed * 1664525u + 1013904223u;
                        gx::pokeColor(x, y, seed);
                    }
                gx::setPixelFormat(c.format);
                const std::vector<u8> before(gx::efbColorBytes(), gx::efbColorBytes() + size_t(gx::EFB_WIDTH) * gx::EFB_HEIGHT * 4);
                gx::setCopyClear(clearColor, clearDepth);
                const u64 heldBefore = gx::depthHeldClears();
                if (c.display)
                {
                    gx::setCopyFilter(false, pattern, false, pass);
                    gx::setDispCopySrc(c.x, c.y, c.w, c.h);
                    gx::setDispCopyDst((c.w + 15) & ~15u, gx::setDispCopyYScale(1.0f));
                    std::vector<u8> xfb(gx::getDispCopySize());
                    gx::copyDisp(xfb.data(), u32(xfb.size()), true);
                }
                else
                {
                    gx::setTexCopySrc(c.x, c.y, c.w, c.h);
                    gx::setTexCopyDst(c.w, c.h, gx::CopyFmt_RGBA8, false);
                    std::vector<u8> texels(gx::getTexCopySize());
                    gx::copyTex(texels.data(), u32(texels.size()), true);
                }
                EXPECT_EQ(gx::depthHeldClears() - heldBefore, held && !c.display ? 1u : 0u);
                const u8* after = gx::efbColorBytes();
                u32 wrongColor = 0, wrongDepth = 0;
                for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
                    for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
                    {
                        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                        const size_t at = (size_t(y) * gx::EFB_WIDTH + x) * 4;
                        if (!std::equal(after + at, after + at + 4, inside ? want : &before[at]))
                            ++wrongColor;
                        // Depth around the rectangle (and all of it inside).
                        if (x + 2 >= c.x && x <= c.x + c.w + 1 && y + 2 >= c.y && y <= c.y + c.h + 1 &&
                            gx::peekDepth(x, y) != (inside ? wantDepth : oldDepth))
                            ++wrongDepth;
                    }
                EXPECT_EQ(wrongColor, 0u);
                EXPECT_EQ(wrongDepth, 0u);
            }
    gx::allowAvx2(true);
    gx::setPixelFormat(gx::PixelFormat_RGB8_Z24);
    gx::setCopyClear(0x000000FF, gx::DEPTH_MAX);
}

// A texture copy leaves its depth rows alone only where every one of them
// holds the clear's depth: after each copy here the rectangle holds the
// clear's colour and depth, whatever came between, and the copies that may
// leave the depth are the ones expected. Draws that update depth (recorded
// and not drawn yet when the copy after them is recorded, with helpers),
// draws that only compare or only update (which write none), clears of part
// of a row to another depth, the display copy's clear, a switch of render
// target, the 16-bit depth format, and all of it on the FIFO.
TEST(GxCopy, ACopyLeavesItsDepthRowsOnlyWhereTheyHoldItsClearAlready)
{
    enum Op
    {
        Op_Copy,
        Op_DispCopy,
        Op_Draw,  // rows [y, y + h) at depth `depth` / DEPTH_MAX, compare and update as given
        Op_ClearEfb,
        Op_OtherTarget,  // to the other render target and back
        Op_Format,       // x: 16-bit colour and depth when 1
        Op_Fifo,         // x: attached when 1
    };
    struct Step
    {
        Op op;
        u32 x, y, w, h, depth;
        bool held = false;  // a copy's depth rows hold its clear
        bool compare = false, update = false;
    };
    const u32 d0 = 0x00ABCDEF, d1 = 0x00123456, dz = gx::DEPTH_MAX / 4;
    const Step steps[] = {
        // Every row holds the frame buffer's clear, then a draw writes rows 4 to 12.
        {Op_ClearEfb, 0, 0, 0, 0, d0},
        {Op_Copy, 0, 0, 640, 8, d0, true},
        {Op_Draw, 0, 4, 640, 9, dz, false, true, true},
        {Op_Copy, 0, 0, 640, 8, d0},
        {Op_Copy, 0, 0, 640, 8, d0, true},
        {Op_Copy, 0, 8, 640, 8, d0},
        // Part of rows 4 to 7 to another depth: those rows then hold two.
        {Op_Copy, 0, 4, 100, 4, d1},
        {Op_Copy, 0, 4, 100, 4, d1},
        {Op_Copy, 0, 0, 100, 4, d0, true},
        // Draws that compare without updating, or update without comparing.
        {Op_Draw, 0, 0, 640, 9, dz, false, true, false},
        {Op_Draw, 0, 0, 640, 9, dz, false, false, true},
        {Op_Copy, 0, 0, 640, 4, d0, true},
        {Op_Copy, 24, 8, 300, 8, d0, true},
        // A small draw elsewhere: nothing is known of any row after it.
        {Op_Draw, 30, 2, 8, 3, dz, false, true, true},
        {Op_Copy, 24, 0, 300, 4, d0},
        // The display copy's clear, then part of its rows to another depth.
        {Op_DispCopy, 0, 16, 640, 8, d1},
        {Op_Copy, 0, 16, 640, 8, d1, true},
        {Op_Copy, 16, 20, 32, 4, d0},
        {Op_Copy, 0, 20, 640, 4, d1},
        {Op_Copy, 0, 0, 640, 24, d1},
        {Op_Copy, 0, 0, 640, 24, d1, true},
        // The other target cleared to the same depth, then this one again.
        {Op_OtherTarget, 0, 0, 0, 0, 0},
        {Op_Copy, 0, 0, 640, 4, d1},
        // The 16-bit format keeps the depth's top 16 bits.
        {Op_Format, 1, 0, 0, 0, 0},
        {Op_Copy, 0, 0, 640, 4, d1},
        {Op_Copy, 0, 0, 640, 4, d1, true},
        {Op_Format, 0, 0, 0, 0, 0},
        {Op_Copy, 0, 0, 640, 4, d1},
        {Op_Copy, 0, 0, 640, 4, d1, true},
        // Copies made on the FIFO's worker, a draw and a display copy
        // between them, then without it again.
        {Op_Fifo, 1, 0, 0, 0, 0},
        {Op_Copy, 0, 0, 640, 4, d1, true},
        {Op_Draw, 0, 0, 640, 9, dz, false, true, true},
        {Op_Copy, 0, 0, 640, 4, d1},
        {Op_Copy, 0, 0, 640, 4, d1, true},
        {Op_DispCopy, 0, 8, 640, 8, d0},
        {Op_Copy, 0, 8, 640, 8, d0, true},
        {Op_Copy, 0, 8, 640, 8, d1},
        {Op_Fifo, 0, 0, 0, 0, 0},
        {Op_Copy, 0, 8, 640, 8, d1, true},
        // The last rows, before and after a draw over the whole buffer.
        {Op_ClearEfb, 0, 0, 0, 0, d0},
        {Op_Copy, 0, 376, 640, 80, d0, true},
        {Op_Draw, 0, 0, 640, 456, dz, false, true, true},
        {Op_Copy, 0, 376, 640, 80, d0},
    };
    const u32 clearColor = 0x9C3F61A7;
    u8 pattern[12][2] = {};
    const u8 pass[7] = {0, 0, 21, 22, 21, 0, 0};
    struct alignas(32) FifoMemory
    {
        u8 bytes[64 * 1024];
    };
    static FifoMemory fifo;
    std::vector<u8> texels(gx::getTexBufferSize(gx::EFB_WIDTH, gx::EFB_HEIGHT, gx::TexFmt_RGBA8, false, 0));
    std::vector<u8> xfb(size_t(gx::EFB_WIDTH) * gx::EFB_HEIGHT * 2);
    for (u32 threads : {1u, 4u})
    {
        gx::setDrawThreads(threads);
        setup2D();
        describeColored();
        gx::PixelFormat format = gx::PixelFormat_RGB8_Z24;
        for (u32 i = 0; i < std::size(steps); ++i)
        {
            const Step& st = steps[i];
            SCOPED_TRACE(testing::Message() << threads << " threads, step " << i);
            const u64 heldBefore = gx::depthHeldClears();
            gx::setCopyClear(clearColor, st.depth);
            switch (st.op)
            {
            case Op_Copy:
                gx::setTexCopySrc(st.x, st.y, st.w, st.h);
                gx::setTexCopyDst(st.w, st.h, gx::CopyFmt_RGBA8, false);
                gx::copyTex(texels.data(), u32(texels.size()), true);
                break;
            case Op_DispCopy:
                gx::setCopyFilter(false, pattern, false, pass);
                gx::setDispCopySrc(st.x, st.y, st.w, st.h);
                gx::setDispCopyDst(st.w, gx::setDispCopyYScale(1.0f));
                gx::copyDisp(xfb.data(), u32(xfb.size()), true);
                break;
            case Op_Draw:
                gx::setZMode(st.compare, gx::Compare_Always, st.update);
                quadColored(f32(st.x), f32(st.y), f32(st.x + st.w), f32(st.y + st.h), f32(st.depth) / f32(gx::DEPTH_MAX),
                            0x10203040u + i);
                break;
            case Op_ClearEfb: gx::clearEfb(0x000000FF, st.depth); break;
            case Op_OtherTarget:
                gx::selectTarget(gx::Target_Remote0);
                gx::clearEfb(0x000000FF, d1);
                gx::selectTarget(gx::Target_Main);
                break;
            case Op_Format:
                format = st.x == 1 ? gx::PixelFormat_RGB565_Z16 : gx::PixelFormat_RGB8_Z24;
                gx::setPixelFormat(format);
                break;
            case Op_Fifo:
                if (st.x == 1)
                    ASSERT_TRUE(gx::initFifo(fifo.bytes, sizeof(fifo.bytes)));
                else
                {
                    gx::drawDone();
                    gx::shutdownFifo();
                }
                break;
            }
            if (st.op != Op_Copy && st.op != Op_DispCopy)
                continue;
            EXPECT_EQ(gx::depthHeldClears() - heldBefore, st.op == Op_Copy && st.held ? 1u : 0u);
            u8 want[4];
            u32 wantDepth;
            storedClear(clearColor, st.depth, format, want, wantDepth);
            const u8* color = gx::efbColorBytes();
            u32 wrongColor = 0, wrongDepth = 0;
            for (u32 y = st.y; y < st.y + st.h; ++y)
                for (u32 x = st.x; x < st.x + st.w; ++x)
                {
                    const u8* at = color + (size_t(y) * gx::EFB_WIDTH + x) * 4;
                    wrongColor += !std::equal(want, want + 4, at);
                    wrongDepth += gx::peekDepth(x, y) != wantDepth;
                }
            EXPECT_EQ(wrongColor, 0u);
            EXPECT_EQ(wrongDepth, 0u);
        }
        EXPECT_EQ(gx::getMisuseCount(), 0u);
    }
    gx::setDrawThreads(1);
    gx::setPixelFormat(gx::PixelFormat_RGB8_Z24);
    gx::setZMode(false, gx::Compare_Always, false);
    gx::setCopyClear(0x000000FF, gx::DEPTH_MAX);
}

// With helpers, copies are made with the draws around them, band by band of
// rows. Their texels and the frame buffer they read and clear must be those of
// the copies made one at a time in their order, on one thread: every
// format, odd sizes and places, rows cleared by one copy and read by the
// next, two copies into the same texels (the later wins), the video's
// pattern (a region copied four rows at a time into one texture, a draw
// over it, then its left part into the texture's next tiles), a draw that
// samples what the copies wrote, a copy into the texels a draw before it
// samples, a draw whose colour array a copy wrote, and copies that are not
// recorded (halved, a source not starting on a multiple of four rows, a
// destination taller or shorter than its source) among them.
TEST(GxCopy, CopiesMadeWithTheDrawsGiveTheBytesOfCopiesMadeOneByOne)
{
    struct Copy
    {
        gx::CopyFormat format;
        bool halve;
        u32 x, y, w, h, tw, th;
        bool clear;
        u32 slot;
        u32 offset = 0;  // bytes into the slot
    };
    const Copy copies[] = {
        {gx::CopyFmt_RGBA8, false, 0, 0, 640, 456, 640, 456, false, 0},
        {gx::CopyFmt_RG8, false, 5, 8, 37, 13, 37, 13, true, 1},
        {gx::CopyFmt_G8, false, 3, 20, 77, 16, 77, 16, true, 2},
        {gx::CopyFmt_RGB565, false, 1, 100, 639, 33, 639, 33, true, 3},
        {gx::CopyFmt_RGBA8, false, 0, 200, 100, 8, 100, 8, true, 4},
        {gx::CopyFmt_RGBA8, false, 50, 200, 100, 12, 100, 12, true, 5},
        {gx::CopyFmt_RGBA8, false, 300, 300, 64, 64, 64, 64, false, 6, 1024},
        {gx::CopyFmt_RGBA8, false, 320, 40, 64, 64, 64, 64, true, 6},
        {gx::CopyFmt_RGBA8, true, 8, 12, 36, 20, 18, 10, true, 7},
        {gx::CopyFmt_RGBA8, false, 0, 8, 40, 8, 40, 8, true, 11},
        {gx::CopyFmt_RGBA8, false, 10, 7, 20, 9, 20, 9, true, 8},
        {gx::CopyFmt_RGBA8, false, 10, 40, 20, 9, 20, 16, true, 9},
        {gx::CopyFmt_RGB565, false, 10, 60, 20, 16, 20, 8, true, 10},
    };
    constexpr u32 kSlots = 12;
    // The video's texture: 264 texels wide, 200 columns then 64 from the
    // frame buffer's rows, as 66 tiles a row.
    constexpr u32 kVideoW = 264, kRegionW = 200, kTilesX = kVideoW / 4;
    const u32 videoBytes = gx::getTexBufferSize(kVideoW, gx::EFB_HEIGHT, gx::TexFmt_RGBA8, false, 0);
    struct Drawn
    {
        std::vector<std::vector<u8>> slots;
        std::vector<u8> video, colors, color;
        std::vector<u32> depth;
    };
    auto drawWith = [&](u32 threads) {
        gx::setDrawThreads(threads);
        setup2D();
        describeColored();
        gx::setZMode(true, gx::Compare_Always, true);
        quadColored(0, 0, f32(gx::EFB_WIDTH), f32(gx::EFB_HEIGHT), 0.375f, 0x10203040u);
        gx::pokeBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
        u32 seed = 4242;
        for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
            for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                gx::pokeColor(x, y, seed);
            }
        gx::setCopyClear(0x44556677u, 0x00300000u);
        Drawn d;
        d.slots.assign(kSlots, std::vector<u8>(gx::getTexBufferSize(640, 456, gx::TexFmt_RGBA8, false, 0), 0x5A));
        for (const Copy& c : copies)
        {
            gx::setTexCopySrc(c.x, c.y, c.w, c.h);
            gx::setTexCopyDst(c.tw, c.th, c.format, c.halve);
            gx::copyTex(d.slots[c.slot].data() + c.offset, u32(d.slots[c.slot].size()) - c.offset, c.clear);
        }
        d.video.assign(videoBytes, 0x5A);
        auto copyRows = [&](u32 x0, u32 w) {
            for (u32 y = 0; y < gx::EFB_HEIGHT; y += 4)
            {
                const u32 offset = (y / 4 * kTilesX + x0 / 4) * 64;
                gx::setTexCopySrc(0, y, w, 4);
                gx::setTexCopyDst(w, 4, gx::CopyFmt_RGBA8, false);
                gx::copyTex(d.video.data() + offset, videoBytes - offset, true);
            }
        };
        copyRows(0, kRegionW);
        quadColored(0, 0, 64, f32(gx::EFB_HEIGHT), 0.625f, 0x80604020u);
        copyRows(kRegionW, kVideoW - kRegionW);
        // Over texels the second part copied from rows far below (the last
        // row of tiles, then a middle one): made after them.
        for (u32 row : {gx::EFB_HEIGHT / 4 - 1, 100u})
        {
            const u32 over = (row * kTilesX + kRegionW / 4) * 64;
            gx::setTexCopySrc(0, row % 8 * 4, 64, 4);
            gx::setTexCopyDst(64, 4, gx::CopyFmt_RGBA8, false);
            gx::copyTex(d.video.data() + over, videoBytes - over, false);
        }
        // What the copies wrote, drawn 1:1 at nearest filtering.
        gx::TexObject obj;
        gx::initTexObject(obj, d.video.data(), videoBytes, kVideoW, gx::EFB_HEIGHT, gx::TexFmt_RGBA8, gx::Wrap_Clamp,
                          gx::Wrap_Clamp, false);
        gx::initTexObjectLod(obj, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
        gx::loadTexObject(obj, 0);
        textureOnlyStage();
        // Upside down: the rows at the top sample what the bottom rows gave.
        // Small enough to wait for the next draws, with the next copy.
        quadTextured(300, 0, 300 + f32(kVideoW), 200, 0.5f, 0xFFFFFFFF, 0.0f, 1.0f, 1.0f, 0.0f);
        // A copy into the texels that draw samples (made after it), then one
        // into an array of colours that a draw reads as its vertices come.
        gx::setTexCopySrc(0, 0, kVideoW, 452);
        gx::setTexCopyDst(kVideoW, 452, gx::CopyFmt_RGBA8, false);
        gx::copyTex(d.video.data(), videoBytes, true);
        state2D();
        d.colors.assign(64, 0x5A);
        gx::setTexCopySrc(296, 40, 4, 4);
        gx::setTexCopyDst(4, 4, gx::CopyFmt_RGBA8, false);
        gx::copyTex(d.colors.data(), u32(d.colors.size()), false);
        gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Index8);
        gx::setArray(gx::Attribute_Color0, d.colors.data(), 4, u32(d.colors.size()));
        const f32 corners[4][2] = {{20, 300}, {260, 310}, {250, 450}, {30, 440}};
        gx::begin(gx::Primitive_Quads, 4);
        for (u32 k = 0; k < 4; ++k)
        {
            gx::vertexPosition(corners[k][0], corners[k][1], 0.25f);
            gx::vertexIndex8(u8(k * 5));
        }
        gx::end();
        gx::setArray(gx::Attribute_Color0, nullptr, 4, 0);
        // A last copy, made by the read of the frame buffer.
        gx::setTexCopySrc(296, 0, 272, 456);
        gx::setTexCopyDst(272, 456, gx::CopyFmt_RGBA8, false);
        gx::copyTex(d.slots[0].data(), u32(d.slots[0].size()), true);
        d.color.assign(gx::efbColorBytes(), gx::efbColorBytes() + size_t(gx::EFB_WIDTH) * gx::EFB_HEIGHT * 4);
        for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
            for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
                d.depth.push_back(gx::peekDepth(x, y));
        EXPECT_EQ(gx::getMisuseCount(), 0u);
        return d;
    };
    const Drawn alone = drawWith(1);
    for (u32 form : {0u, 2u})
        for (u32 threads : {2u, 4u, 7u})
        {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << useVectorForm(form));
            const Drawn shared = drawWith(threads);
            for (u32 s = 0; s < kSlots; ++s)
                EXPECT_TRUE(shared.slots[s] == alone.slots[s]) << "copy into slot " << s;
            EXPECT_TRUE(shared.video == alone.video) << "the video's copies";
            EXPECT_TRUE(shared.colors == alone.colors) << "the colour array";
            EXPECT_TRUE(shared.color == alone.color) << "colour";
            EXPECT_TRUE(shared.depth == alone.depth) << "depth";
        }
    useVectorForm(0);
    gx::setDrawThreads(1);
    gx::setCopyClear(0x000000FF, gx::DEPTH_MAX);
}
