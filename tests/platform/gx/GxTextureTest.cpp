#include "platform/gx/GxInternal.h"
#include "platform/gx/GxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

using namespace gxtest;

namespace
{
u32 lane(u32 rgba, u32 l) { return (rgba >> (24 - 8 * l)) & 0xFF; }

std::vector<u8> pattern(u32 w, u32 h)
{
    std::vector<u8> rgba(w * h * 4);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
        {
            u8* p = &rgba[(y * w + x) * 4];
            p[0] = u8(x * 37 + y * 11);
            p[1] = u8(x * 5 + y * 71);
            p[2] = u8(255 - x * 13);
            p[3] = u8(y * 29 + x);
        }
    return rgba;
}

u8 widen5(u8 v) { return u8((v & 0xF8) | (v >> 5)); }
u8 widen6(u8 v) { return u8((v & 0xFC) | (v >> 6)); }
} // namespace

TEST(GxTexture, TiledFormatsSampleEqualTheirSource)
{
    struct Case
    {
        gx::TexFormat format;
        u32 w, h;
    };
    const Case cases[] = {
        {gx::TexFmt_RGBA8, 16, 8}, {gx::TexFmt_RGB565, 16, 8}, {gx::TexFmt_IA8, 16, 8}, {gx::TexFmt_I8, 16, 8},
        {gx::TexFmt_RGBA8, 13, 7}, {gx::TexFmt_RGB565, 6, 5},  {gx::TexFmt_IA8, 3, 9},  {gx::TexFmt_I8, 11, 6},
    };
    for (const Case& c : cases)
    {
        const std::vector<u8> src = pattern(c.w, c.h);
        std::vector<u8> tiled;
        switch (c.format)
        {
        case gx::TexFmt_RGBA8: tiled = tileRGBA8(src, c.w, c.h); break;
        case gx::TexFmt_RGB565: tiled = tileRGB565(src, c.w, c.h); break;
        case gx::TexFmt_IA8: tiled = tileIA8(src, c.w, c.h); break;
        default: tiled = tileI8(src, c.w, c.h); break;
        }
        ASSERT_EQ(tiled.size(), gx::getTexBufferSize(c.w, c.h, c.format, false, 0));
        setup2D();
        textureOnlyStage();
        gx::TexObject tex;
        gx::initTexObject(tex, tiled.data(), u32(tiled.size()), c.w, c.h, c.format, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
        gx::initTexObjectLod(tex, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
        gx::loadTexObject(tex, 0);
        quadTextured(0, 0, f32(c.w), f32(c.h), 0.5f, 0xFFFFFFFF);
        u32 wrong = 0;
        for (u32 y = 0; y < c.h; ++y)
            for (u32 x = 0; x < c.w; ++x)
            {
                const u8* p = &src[(y * c.w + x) * 4];
                u8 want[4] = {p[0], p[1], p[2], p[3]};
                if (c.format == gx::TexFmt_RGB565)
                {
                    want[0] = widen5(p[0]);
                    want[1] = widen6(p[1]);
                    want[2] = widen5(p[2]);
                    want[3] = 255;
                }
                else if (c.format == gx::TexFmt_IA8)
                    want[1] = want[2] = p[0];
                else if (c.format == gx::TexFmt_I8)
                    want[1] = want[2] = want[3] = p[0];  // intensity in all four channels
                const u32 got = gx::peekColor(x, y);
                for (u32 l = 0; l < 4; ++l)
                    wrong += lane(got, l) != want[l] ? 1u : 0u;
            }
        EXPECT_EQ(wrong, 0u) << "format " << c.format << " " << c.w << "x" << c.h;
    }
}

TEST(GxTexture, WrapModes)
{
    // One row of four texels with red 0, 1, 2, 3 (x 60), sampled from s = -1 to 2.
    std::vector<u8> src(4 * 4 * 4, 255);
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 4; ++x)
            src[(y * 4 + x) * 4] = u8(x * 60);
    const std::vector<u8> tiled = tileRGBA8(src, 4, 4);
    struct Case
    {
        gx::WrapMode mode;
        u8 want[12];
    };
    const Case cases[] = {
        {gx::Wrap_Clamp, {0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
        {gx::Wrap_Repeat, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
        {gx::Wrap_Mirror, {3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        setup2D();
        textureOnlyStage();
        gx::TexObject tex;
        gx::initTexObject(tex, tiled.data(), u32(tiled.size()), 4, 4, gx::TexFmt_RGBA8, c.mode, c.mode, false);
        gx::initTexObjectLod(tex, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
        gx::loadTexObject(tex, 0);
        quadTextured(0, 0, 12, 4, 0.5f, 0xFFFFFFFF, -1.0f, 0.0f, 2.0f, 1.0f);
        for (u32 x = 0; x < 12; ++x)
            EXPECT_EQ(lane(gx::peekColor(x, 1), 0), c.want[x] * 60u) << "mode " << c.mode << " x " << x;
    }
}

TEST(GxTexture, FilteringMipLevelsAndLodLimits)
{
    // 16 x 16 with every level in one colour: red, green, blue, white, grey.
    const u32 colors[5] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF, 0x808080FF};
    std::vector<u8> levels;
    for (u32 l = 0, side = 16; l < 5; ++l, side /= 2)
    {
        std::vector<u8> img(side * side * 4);
        for (u32 i = 0; i < side * side; ++i)
            for (u32 k = 0; k < 4; ++k)
                img[i * 4 + k] = u8(colors[l] >> (24 - 8 * k));
        const std::vector<u8> t = tileRGBA8(img, side, side);
        levels.insert(levels.end(), t.begin(), t.end());
    }
    ASSERT_EQ(levels.size(), gx::getTexBufferSize(16, 16, gx::TexFmt_RGBA8, true, 4));
    struct Case
    {
        const char* name;
        f32 quadSide;  // pixels the whole texture covers
        gx::TexFilter minFilter;
        f32 maxLod, bias;
        u32 bufferBytes;
        u32 want;
    };
    const Case cases[] = {
        {"magnified", 32, gx::Filter_NearMipNear, 4, 0, u32(levels.size()), colors[0]},
        {"quarter size", 4, gx::Filter_NearMipNear, 4, 0, u32(levels.size()), colors[2]},
        {"half size", 8, gx::Filter_LinMipNear, 4, 0, u32(levels.size()), colors[1]},
        {"bias up one", 4, gx::Filter_NearMipNear, 4, 1, u32(levels.size()), colors[3]},
        {"limited by max LOD", 4, gx::Filter_NearMipNear, 1, 0, u32(levels.size()), colors[1]},
        {"no mip filter", 4, gx::Filter_Near, 4, 0, u32(levels.size()), colors[0]},
        {"levels cut by the buffer", 2, gx::Filter_NearMipNear, 4, 0, 1024 + 256, colors[1]},
    };
    for (const Case& c : cases)
    {
        setup2D();
        textureOnlyStage();
        gx::TexObject tex;
        gx::initTexObject(tex, levels.data(), c.bufferBytes, 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, true);
        gx::initTexObjectLod(tex, c.minFilter, gx::Filter_Near, 0, c.maxLod, c.bias);
        gx::loadTexObject(tex, 0);
        quadTextured(0, 0, c.quadSide, c.quadSide, 0.5f, 0xFFFFFFFF);
        EXPECT_EQ(gx::peekColor(1, 1), c.want) << c.name;
    }

    // Between two mip levels, the trilinear filter mixes them.
    setup2D();
    textureOnlyStage();
    gx::TexObject tex;
    gx::initTexObject(tex, levels.data(), u32(levels.size()), 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, true);
    gx::initTexObjectLod(tex, gx::Filter_LinMipLin, gx::Filter_Linear, 0, 4, 0.5f);
    gx::loadTexObject(tex, 0);
    quadTextured(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    const u32 mixed = gx::peekColor(3, 3);
    EXPECT_NEAR(f64(lane(mixed, 1)), 128.0, 2.0);
    EXPECT_NEAR(f64(lane(mixed, 2)), 128.0, 2.0);

    // Linear magnification of a black-to-white edge.
    std::vector<u8> edge(4 * 4 * 4, 0);
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 2; x < 4; ++x)
            edge[(y * 4 + x) * 4] = 255;
    const std::vector<u8> edgeTiled = tileRGBA8(edge, 4, 4);
    setup2D();
    textureOnlyStage();
    gx::initTexObject(tex, edgeTiled.data(), u32(edgeTiled.size()), 4, 4, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    gx::loadTexObject(tex, 0);
    quadTextured(0, 0, 8, 4, 0.5f, 0xFFFFFFFF);
    // Pixel centres at texel 1.25, 1.75, 2.25: weights 1/4 and 3/4 of the edge.
    EXPECT_EQ(lane(gx::peekColor(2, 1), 0), 0u);
    EXPECT_NEAR(f64(lane(gx::peekColor(3, 1), 0)), 64.0, 1.0);
    EXPECT_NEAR(f64(lane(gx::peekColor(4, 1), 0)), 191.0, 1.0);
    EXPECT_EQ(lane(gx::peekColor(5, 1), 0), 255u);
}

TEST(GxTexture, BufferSizes)
{
    struct Case
    {
        u32 w, h;
        gx::TexFormat format;
        bool mip;
        u32 maxLod;
        u32 want;
    };
    const Case cases[] = {
        {640, 456, gx::TexFmt_RGBA8, false, 0, 640 * 456 * 4},
        {640, 456, gx::TexFmt_RGB565, false, 0, 640 * 456 * 2},
        {64, 64, gx::TexFmt_CMPR, false, 0, 2048},
        {4, 4, gx::TexFmt_CMPR, false, 0, 32},        // a whole 8 x 8 tile
        {10, 3, gx::TexFmt_I8, false, 0, 64},         // two 8 x 4 blocks
        {16, 16, gx::TexFmt_RGBA8, true, 4, 1024 + 256 + 64 + 64 + 64},
        {64, 64, gx::TexFmt_CMPR, true, 6, 2048 + 512 + 128 + 32 * 4},
        {64, 64, gx::TexFmt_CMPR, true, 20, 2048 + 512 + 128 + 32 * 4},  // stops at 1 x 1
        {0, 4, gx::TexFmt_I8, false, 0, 0},
        {4, 4, static_cast<gx::TexFormat>(77), false, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gx::getTexBufferSize(c.w, c.h, c.format, c.mip, c.maxLod), c.want) << c.w << "x" << c.h << " format " << c.format;
}

TEST(GxTexture, RefusedObjectsSampleNothing)
{
    const std::vector<u8> texels(64, 0xFF);
    struct Case
    {
        const char* name;
        const void* data;
        u32 size, w, h;
        gx::TexFormat format;
    };
    const Case cases[] = {
        {"null buffer", nullptr, 64, 4, 4, gx::TexFmt_RGBA8},
        {"buffer shorter than the image", texels.data(), 63, 4, 4, gx::TexFmt_RGBA8},
        {"zero width", texels.data(), 64, 0, 4, gx::TexFmt_RGBA8},
        {"too wide", texels.data(), 64, 4096, 1, gx::TexFmt_I8},
        {"unknown format", texels.data(), 64, 4, 4, static_cast<gx::TexFormat>(9)},
    };
    for (const Case& c : cases)
    {
        setup2D();
        textureOnlyStage();
        gx::TexObject tex;
        gx::initTexObject(tex, c.data, c.size, c.w, c.h, c.format, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
        EXPECT_FALSE(tex.valid) << c.name;
        gx::loadTexObject(tex, 0);
        quadTextured(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
        EXPECT_EQ(gx::peekColor(1, 1), 0x000000FFu) << c.name << ": nothing drawn";
        EXPECT_GE(gx::getMisuseCount(), 1u) << c.name;
    }
}

TEST(GxTexture, CmprDecodesLikeImageMagick)
{
    const std::string dir = tempDir();
    const std::string png = dir + "/in.png", dds = dir + "/out.dds", back = dir + "/back.png";
    // A smooth four-corner blend with a hard-edged disc: blocks of both kinds.
    ASSERT_EQ(run("convert-im6.q16 -size 40x24 xc: -sparse-color Bilinear '0,0 red 39,0 yellow 0,23 blue 39,23 lime' "
                  "-fill '#208040' -draw 'circle 20,12 20,4' " + png),
              0);
    ASSERT_EQ(run("convert-im6.q16 " + png + " -define dds:compression=dxt1 -define dds:mipmaps=0 " + dds), 0);
    ASSERT_EQ(run("convert-im6.q16 " + dds + " -define png:color-type=6 " + back), 0);

    std::ifstream in(dds, std::ios::binary);
    const std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 128u);
    ASSERT_EQ(std::string(file.begin(), file.begin() + 4), "DDS ");
    const u32 w = 40, h = 24;
    const u32 blocks = (w / 4) * (h / 4);
    ASSERT_GE(file.size(), 128u + blocks * 8);
    const std::vector<u8> cmpr = dxt1ToCmpr(file.data() + 128, w, h);
    ASSERT_EQ(cmpr.size(), gx::getTexBufferSize(w, h, gx::TexFmt_CMPR, false, 0));

    std::vector<u8> ref;
    u32 rw = 0, rh = 0;
    ASSERT_TRUE(readPng(back, ref, rw, rh));
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);

    setup2D();
    textureOnlyStage();
    gx::TexObject tex;
    gx::initTexObject(tex, cmpr.data(), u32(cmpr.size()), w, h, gx::TexFmt_CMPR, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    gx::initTexObjectLod(tex, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
    gx::loadTexObject(tex, 0);
    quadTextured(0, 0, f32(w), f32(h), 0.5f, 0xFFFFFFFF);
    u32 wrong = 0;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
        {
            const u8* p = &ref[(y * w + x) * 4];
            const u32 want = (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3];
            if (gx::peekColor(x, y) != want && wrong++ < 5)
                ADD_FAILURE() << x << "," << y << " got " << std::hex << gx::peekColor(x, y) << " want " << want;
        }
    EXPECT_EQ(wrong, 0u);
    std::remove(png.c_str());
    std::remove(dds.c_str());
    std::remove(back.c_str());
    std::remove(dir.c_str());
}

namespace
{
const gx::TexFormat kSampledFormats[] = {gx::TexFmt_I8, gx::TexFmt_IA8, gx::TexFmt_RGB565, gx::TexFmt_RGBA8, gx::TexFmt_CMPR};
const gx::WrapMode kWraps[] = {gx::Wrap_Clamp, gx::Wrap_Repeat, gx::Wrap_Mirror};

// A pseudo-random sequence the sampling tests draw texels and coordinates from.
struct Random
{
    u32 seed;
    u32 operator()() { return seed = seed * 1664525u + 1013904223u; }
};

// Calls check(sampler) for a texture of random texels of every format and
// side given, under every pair of wrap modes, with a trace naming the set-up.
template <typename Check>
void forEachSampler(const u32 (*sides)[2], u32 sideCount, Random& next, Check check)
{
    for (gx::TexFormat format : kSampledFormats)
        for (u32 k = 0; k < sideCount; ++k)
        {
            const u32* side = sides[k];
            std::vector<u8> texels(gx::getTexBufferSize(side[0], side[1], format, false, 0));
            for (u8& b : texels)
                b = u8(next() >> 24);
            for (gx::WrapMode ws : kWraps)
                for (gx::WrapMode wt : kWraps)
                {
                    SCOPED_TRACE(testing::Message() << "format " << format << " " << side[0] << "x" << side[1] << " wrap " << ws
                                                    << "," << wt);
                    gx::TexObject obj;
                    gx::initTexObject(obj, texels.data(), u32(texels.size()), side[0], side[1], format, ws, wt, false);
                    gx::Sampler smp;
                    gx::prepareSampler(obj, smp);
                    ASSERT_TRUE(smp.valid);
                    check(smp);
                }
        }
}

// A run of n samples (n at most 128; a null lod reads as 0), as four lanes
// per sample and as a row per lane, in every vector form, gives exactly what
// each sample gives alone. Returns the samples compared.
u32 expectRunEqualsSamples(const gx::Sampler& smp, const f32* s, const f32* t, const f32* lod, u32 n)
{
    s32 run[kVectorForms][128][4], rows[kVectorForms][4][128];
    const char* forms[kVectorForms];
    for (u32 pass = 0; pass < kVectorForms; ++pass)
    {
        forms[pass] = useVectorForm(pass);
        gx::sampleTextureRun(smp, s, t, lod, n, run[pass]);
        s32* const lanes[4] = {rows[pass][0], rows[pass][1], rows[pass][2], rows[pass][3]};
        gx::sampleTextureRows(smp, s, t, lod, n, lanes);
    }
    useVectorForm(0);
    for (u32 i = 0; i < n; ++i)
    {
        s32 one[4];
        gx::sampleTexture(smp, s[i], t[i], lod != nullptr ? lod[i] : 0.0f, one);
        for (u32 pass = 0; pass < kVectorForms; ++pass)
            for (u32 l = 0; l < 4; ++l)
            {
                const char* const how = forms[pass];
                const f32 at = lod != nullptr ? lod[i] : 0.0f;
                EXPECT_EQ(run[pass][i][l], one[l]) << how << ", sample " << i << " at " << s[i] << ", " << t[i] << " lod " << at << " lane " << l;
                EXPECT_EQ(rows[pass][l][i], one[l]) << how << ", row of sample " << i << " at " << s[i] << ", " << t[i] << " lod " << at
                                                    << " lane " << l;
                if (run[pass][i][l] != one[l] || rows[pass][l][i] != one[l])
                    return i;
            }
    }
    return n;
}
// The samples of a run taken into rows (lanes may share one) with each
// vector form, each checked against the sample taken alone; returns how
// many were compared and found equal.
u32 expectRowsEqualSamples(const gx::Sampler& smp, const f32* s, const f32* t, const f32* lod, u32 n, s32* const lanes[4])
{
    u32 compared = 0;
    for (u32 pass = 0; pass < kVectorForms; ++pass)
    {
        const char* const how = useVectorForm(pass);
        gx::sampleTextureRows(smp, s, t, lod, n, lanes);
        for (u32 i = 0; i < n; ++i)
        {
            s32 one[4];
            gx::sampleTexture(smp, s[i], t[i], lod[i], one);
            bool all = true;
            for (u32 l = 0; l < 4; ++l)
                all = all && lanes[l][i] == one[l];
            EXPECT_TRUE(all) << how << ", sample " << i << " of " << n << " at " << s[i] << ", " << t[i] << " lod " << lod[i];
            if (!all)
                break;
            ++compared;
        }
    }
    useVectorForm(0);
    return compared;
}
// A sampler of a texture of the same shape, format and wrap as smp, of
// random texels (held in texels).
gx::Sampler samplerLike(const gx::Sampler& smp, std::vector<u8>& texels, Random& next)
{
    texels.resize(gx::getTexBufferSize(smp.width, smp.height, smp.format, false, 0));
    for (u8& byte : texels)
        byte = u8(next() >> 24);
    gx::TexObject obj;
    gx::initTexObject(obj, texels.data(), u32(texels.size()), smp.width, smp.height, smp.format, smp.wrapS, smp.wrapT, false);
    gx::Sampler other;
    gx::prepareSampler(obj, other);
    return other;
}

// Two textures sampled together (n samples, at most 128), in every vector
// form, each lane in a row of its own or (oneRow) all four in one row: every
// sample is what each texture gives alone. Returns the samples compared
// (n for each form that gave them all).
u32 expectPairEqualsSamples(const gx::Sampler& a, const gx::Sampler& b, const f32* s, const f32* t, u32 n, bool oneRow)
{
    u32 compared = 0;
    for (u32 form = 0; form < kVectorForms; ++form)
    {
        const char* const formName = useVectorForm(form);
        s32 together[2][4][128];
        s32* const ta[4] = {together[0][0], together[0][oneRow ? 0 : 1], together[0][oneRow ? 0 : 2], together[0][oneRow ? 0 : 3]};
        s32* const tb[4] = {together[1][0], together[1][oneRow ? 0 : 1], together[1][oneRow ? 0 : 2], together[1][oneRow ? 0 : 3]};
        gx::sampleTextureRowsPair(a, b, s, t, n, ta, tb);
        u32 wrong = 0;
        for (u32 i = 0; i < n; ++i)
        {
            s32 one[2][4];
            gx::sampleTexture(a, s[i], t[i], 0.0f, one[0]);
            gx::sampleTexture(b, s[i], t[i], 0.0f, one[1]);
            for (u32 k = 0; k < 2; ++k)
                for (u32 l = 0; l < 4; ++l)
                    if ((k == 0 ? ta : tb)[l][i] != one[k][l] && wrong++ < 3)
                        ADD_FAILURE() << "together, " << formName << ", texture " << k << " lane " << l << " sample " << i << " at " << s[i]
                                      << ", " << t[i];
        }
        compared += wrong == 0 ? n : 0;
    }
    useVectorForm(0);
    return compared;
}

// The t a little below `from` whose fraction of a texel row rounds up to a
// whole one (the vertical weight 256) on a level of fh rows, if one lies
// within 64 steps of it.
bool tBelowRoundingUp(f32 from, f32 fh, f32& below)
{
    below = from;
    for (u32 tries = 0; tries < 64; ++tries)
    {
        below = std::nextafter(below, -1.0f);
        const f32 ft = below * fh - 0.5f;
        if (s32((ft - std::floor(ft)) * 256.0f) == 256)
            return true;
    }
    return false;
}
} // namespace

// Runs of samples (several at once where the sampler can), as four lanes per
// sample or as a row per lane, give exactly what each sample gives alone, for
// every format, wrap mode, power-of-two and other sizes, and coordinates from
// ordinary through far outside the texture to infinite and NaN; with mip
// levels, for LODs that magnify, pick levels and mix them.
TEST(GxTexture, RunsOfBilinearSamplesEqualSamplesOneByOne)
{
    const u32 sides[][2] = {{32, 16}, {24, 40}, {1, 8}, {64, 64}};
    const f32 inf = std::numeric_limits<f32>::infinity(), nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 odd[] = {0.0f, 1.0f, -1.0f, 0.5f, -0.0001f, 1.9999f, 2097151.0f, -2097153.0f, 3.0e9f, -3.0e9f, inf, -inf, nan};
    Random next{99};
    u32 compared = 0;
    forEachSampler(sides, 4, next, [&](const gx::Sampler& smp) {
        // Mostly ordinary coordinates, an odd one now and then.
        constexpr u32 n = 67;
        f32 s[n], t[n];
        for (u32 i = 0; i < n; ++i)
        {
            s[i] = f32(s32(next() % 8000) - 4000) / 1000.0f;
            t[i] = f32(s32(next() % 8000) - 4000) / 1000.0f;
            if (next() % 9 == 0)
                s[i] = odd[next() % (sizeof(odd) / sizeof(odd[0]))];
            if (next() % 9 == 0)
                t[i] = odd[next() % (sizeof(odd) / sizeof(odd[0]))];
        }
        compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
    });
    EXPECT_EQ(compared, 5u * 4 * 9 * 67);

    // Mip-mapped: each pixel's LOD picks magnification, a level or two
    // levels mixed; runs give what single samples give there too.
    struct Filters
    {
        gx::TexFilter minFilter, magFilter;
        f32 bias;
    };
    const Filters filters[] = {{gx::Filter_LinMipLin, gx::Filter_Linear, 0.0f},
                               {gx::Filter_NearMipNear, gx::Filter_Near, -0.5f},
                               {gx::Filter_LinMipNear, gx::Filter_Near, 1.0f},
                               {gx::Filter_Linear, gx::Filter_Linear, 0.25f}};
    u32 mipCompared = 0;
    for (gx::TexFormat format : kSampledFormats)
        for (const Filters& f : filters)
        {
            SCOPED_TRACE(testing::Message() << "mip-mapped format " << format << " min filter " << f.minFilter);
            std::vector<u8> texels(gx::getTexBufferSize(32, 32, format, true, 5));
            for (u8& b : texels)
                b = u8(next() >> 24);
            gx::TexObject obj;
            gx::initTexObject(obj, texels.data(), u32(texels.size()), 32, 32, format, gx::Wrap_Repeat, gx::Wrap_Clamp, true);
            gx::initTexObjectLod(obj, f.minFilter, f.magFilter, 0.0f, 5.0f, f.bias);
            gx::Sampler smp;
            gx::prepareSampler(obj, smp);
            ASSERT_TRUE(smp.valid && smp.needsLod);
            // Stretches of magnified pixels between minified ones: long
            // ones read from level 0 at an offset into the run.
            constexpr u32 n = 128;
            f32 s[n], t[n], lod[n];
            const u32 stretch = f.minFilter == gx::Filter_LinMipLin ? 19 : 5;
            for (u32 i = 0; i < n; ++i)
            {
                s[i] = f32(s32(next() % 6000) - 3000) / 1000.0f;
                t[i] = f32(s32(next() % 6000) - 3000) / 1000.0f;
                lod[i] = (i / stretch) % 2 == 0 ? -f32(next() % 300) / 100.0f : f32(next() % 500) / 100.0f;
                if (next() % 11 == 0)
                    lod[i] = odd[next() % (sizeof(odd) / sizeof(odd[0]))];
            }
            mipCompared += expectRunEqualsSamples(smp, s, t, lod, n);
        }
    EXPECT_EQ(mipCompared, 5u * 4 * 128);
}

// Minified pixels of one LOD (a draw without perspective gives every pixel
// the same one) are sampled level by level for the whole stretch: every
// format and min filter, LODs between, on and past the levels, clamped by
// the LOD limits and shifted by the bias, stretches of every length between
// magnified ones (a LOD that is not a number magnifies), and runs without
// LODs minified by the bias alone, give what each sample gives alone.
TEST(GxTexture, MinifiedStretchesOfOneLodEqualSamplesOneByOne)
{
    const gx::TexFilter minFilters[] = {gx::Filter_Near,        gx::Filter_Linear,       gx::Filter_NearMipNear,
                                        gx::Filter_LinMipNear,  gx::Filter_NearMipLin,   gx::Filter_LinMipLin};
    struct Limits
    {
        f32 minLod, maxLod, bias;
        u32 levelsKept;  // levels the buffer holds (of 6)
    };
    const Limits limits[] = {{0.0f, 5.0f, 0.0f, 6}, {1.25f, 3.5f, 0.0f, 6}, {0.0f, 5.0f, 0.75f, 6}, {0.0f, 5.0f, -1.5f, 6},
                             {0.0f, 5.0f, 0.0f, 3}};
    const f32 lods[] = {-1.0f, 0.0f, 0.001f, 0.3f, 0.5f, 1.0f, 1.5f, 2.999f, 3.0f, 4.2f, 9.0f, 1.0e30f, -0.0f, std::numeric_limits<f32>::quiet_NaN()};
    Random next{777};
    u32 compared = 0;
    for (gx::TexFormat format : kSampledFormats)
        for (const Limits& lim : limits)
        {
            std::vector<u8> texels(gx::getTexBufferSize(32, 32, format, true, 5));
            for (u8& b : texels)
                b = u8(next() >> 24);
            const u32 bytes = gx::getTexBufferSize(32, 32, format, lim.levelsKept > 1, lim.levelsKept - 1);
            for (gx::TexFilter minFilter : minFilters)
            {
                SCOPED_TRACE(testing::Message() << "format " << format << " min filter " << minFilter << " lod limits " << lim.minLod
                                                << ".." << lim.maxLod << " bias " << lim.bias << " levels " << lim.levelsKept);
                gx::TexObject obj;
                gx::initTexObject(obj, texels.data(), bytes, 32, 32, format, gx::Wrap_Repeat, gx::Wrap_Mirror, true);
                gx::initTexObjectLod(obj, minFilter, gx::Filter_Linear, lim.minLod, lim.maxLod, lim.bias);
                gx::Sampler smp;
                gx::prepareSampler(obj, smp);
                ASSERT_TRUE(smp.valid);
                constexpr u32 n = 128;
                f32 s[n], t[n], lod[n];
                for (u32 i = 0; i < n;)
                {
                    const u32 stretch = std::min(n - i, 1 + next() % 40);
                    const f32 l = lods[next() % (sizeof(lods) / sizeof(lods[0]))];
                    for (u32 k = 0; k < stretch; ++k, ++i)
                    {
                        s[i] = f32(s32(next() % 6000) - 3000) / 1000.0f;
                        t[i] = f32(s32(next() % 6000) - 3000) / 1000.0f;
                        lod[i] = l;
                    }
                }
                compared += expectRunEqualsSamples(smp, s, t, lod, n);
                compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
                // Lanes that repeat one value given one row, as the stages
                // give them: the last lane written holds each sample's.
                s32 rows[4][n];
                s32* lanes[4];
                for (u32 l = 0; l < 4; ++l)
                    lanes[l] = rows[gx::texLaneRow(format, l)];
                compared += expectRowsEqualSamples(smp, s, t, lod, n, lanes);
            }
        }
    EXPECT_EQ(compared, 5u * 5 * 6 * (2 + kVectorForms) * 128);
}

// Stretches of one LOD of every length up to past two 32s of samples, between
// LODs that read other levels at other weights: each run stops where its
// stretch does, wherever that falls in an eight, sixteen or 32 of samples.
TEST(GxTexture, MinifiedStretchesEndingAnywhereEqualSamplesOneByOne)
{
    const f32 pairs[][2] = {{1.3f, 2.6f}, {0.6f, 0.7f}, {1.25f, -0.5f}};
    Random next{4242};
    u32 compared = 0;
    for (gx::TexFormat format : {gx::TexFmt_RGBA8, gx::TexFmt_I8, gx::TexFmt_IA8})
    {
        std::vector<u8> texels(gx::getTexBufferSize(64, 64, format, true, 6));
        for (u8& b : texels)
            b = u8(next() >> 24);
        gx::TexObject obj;
        gx::initTexObject(obj, texels.data(), u32(texels.size()), 64, 64, format, gx::Wrap_Clamp, gx::Wrap_Repeat, true);
        gx::initTexObjectLod(obj, gx::Filter_LinMipLin, gx::Filter_Linear, 0.0f, 6.0f, 0.0f);
        gx::Sampler smp;
        gx::prepareSampler(obj, smp);
        ASSERT_TRUE(smp.valid);
        for (const auto& lods : pairs)
            for (u32 length = 1; length <= 67; ++length)
            {
                SCOPED_TRACE(testing::Message() << "format " << format << " stretches of " << length << " at " << lods[0] << ", " << lods[1]);
                constexpr u32 n = 128;
                f32 s[n], t[n], lod[n];
                for (u32 i = 0; i < n; ++i)
                {
                    s[i] = f32(s32(next() % 3000) - 1000) / 1000.0f;
                    t[i] = f32(s32(next() % 3000) - 1000) / 1000.0f;
                    lod[i] = lods[(i / length) % 2];
                }
                compared += expectRunEqualsSamples(smp, s, t, lod, n);
            }
        // A whole run of stretches longer than the sampler takes at once.
        constexpr u32 n = 1024;
        std::vector<f32> s(n), t(n), lod(n);
        std::vector<s32> rows(4 * n);
        s32* const lanes[4] = {&rows[0], &rows[n], &rows[2 * n], &rows[3 * n]};
        for (u32 i = 0; i < n; ++i)
        {
            s[i] = f32(s32(next() % 3000) - 1000) / 1000.0f;
            t[i] = f32(s32(next() % 3000) - 1000) / 1000.0f;
            lod[i] = i < 700 ? 1.3f : 2.6f;
        }
        compared += expectRowsEqualSamples(smp, s.data(), t.data(), lod.data(), n, lanes);
    }
    EXPECT_EQ(compared, 3u * 3 * 67 * 128 + 3u * kVectorForms * 1024);
}

// Long runs of ordinary coordinates, where the sampler takes its widest
// path (eight samples at a time where the host has AVX2, else four), give
// what each sample gives alone, with the AVX2 forms allowed and turned off:
// every format, clamp, repeat and mirror, power-of-two, odd and one-texel
// sides, coordinates around the edges and block boundaries, and run lengths
// that leave tails of every size.
TEST(GxTexture, WideSampleRunsEqualSamplesOneByOneWithAndWithoutAvx2)
{
    const u32 sides[][2] = {{64, 32}, {8, 8}, {1, 1}, {1, 16}, {16, 1}, {20, 12}, {854, 8}, {4, 1024}};
    const u32 lengths[] = {1, 7, 8, 9, 15, 16, 17, 23, 31, 64, 127, 128};
    Random next{4321};
    u32 compared = 0;
    forEachSampler(sides, 8, next, [&](const gx::Sampler& smp) {
        for (u32 n : lengths)
        {
            SCOPED_TRACE(testing::Message() << "run of " << n);
            // Steps along a row as a span gives them (sometimes across the
            // edge), or scattered within -2..3.
            f32 s[128], t[128];
            const bool scattered = next() % 3 == 0;
            const f32 s0 = f32(s32(next() % 4000) - 1000) / 1000.0f, t0 = f32(s32(next() % 4000) - 1000) / 1000.0f;
            const f32 ds = f32(s32(next() % 200) - 100) / f32(smp.width * 40), dt = f32(s32(next() % 20) - 10) / f32(smp.height * 400);
            for (u32 i = 0; i < n; ++i)
            {
                s[i] = scattered ? f32(s32(next() % 5000) - 2000) / 1000.0f : s0 + ds * f32(i);
                t[i] = scattered ? f32(s32(next() % 5000) - 2000) / 1000.0f : t0 + dt * f32(i);
            }
            compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
        }
    });
    EXPECT_EQ(compared, 5u * 8 * 9 * 446);
}

// Runs whose samples share one t over stretches (one row of a span, or
// several rows of a short quad one after another), with t changing within a
// group of eight, one lane off the rest, -0 beside +0, or NaN: every sample
// as it is alone, and the intensity formats' lanes given one shared row
// (I8 all four, IA8 its three colour lanes) hold the same values.
TEST(GxTexture, RunsAlongRowsEqualSamplesOneByOne)
{
    const u32 sides[][2] = {{64, 32}, {854, 12}, {20, 1}, {8, 1024}};
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    Random next{2024};
    u32 compared = 0;
    forEachSampler(sides, 4, next, [&](const gx::Sampler& smp) {
        constexpr u32 n = 128;
        const u32 stretches[] = {n, 8, 5, 19, 40};
        for (u32 stretch : stretches)
            for (u32 odd = 0; odd < 4; ++odd)
            {
                SCOPED_TRACE(testing::Message() << "t the same over " << stretch << " samples, odd case " << odd);
                f32 s[n], t[n];
                const f32 ds = f32(s32(next() % 300) - 100) / f32(smp.width * 100);
                f32 row = 0.0f;
                for (u32 i = 0; i < n; ++i)
                {
                    if (i % stretch == 0)
                        row = f32(s32(next() % 3000) - 1000) / 1000.0f;
                    s[i] = f32(s32(next() % 200)) / 1000.0f + ds * f32(i % stretch);
                    t[i] = row;
                }
                const u32 at = next() % n;
                if (odd == 1)
                    t[at] = t[at] + 1.0f / f32(smp.height * 4);  // one lane off its row
                else if (odd == 2)
                    for (u32 i = 0; i < n; ++i)
                        t[i] = (i / 3) % 2 == 0 ? 0.0f : -0.0f;
                else if (odd == 3)
                    t[at] = nan;
                compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
                if (smp.format != gx::TexFmt_I8 && smp.format != gx::TexFmt_IA8)
                    continue;
                for (u32 form = 0; form < kVectorForms; ++form)
                {
                    const char* const formName = useVectorForm(form);
                    s32 rows[4][n];
                    s32* const shared[4] = {rows[0], rows[0], rows[0], smp.format == gx::TexFmt_I8 ? rows[0] : rows[3]};
                    gx::sampleTextureRows(smp, s, t, nullptr, n, shared);
                    u32 wrong = 0;
                    for (u32 i = 0; i < n; ++i)
                    {
                        s32 one[4];
                        gx::sampleTexture(smp, s[i], t[i], 0.0f, one);
                        for (u32 l = 0; l < 4; ++l)
                            if (shared[l][i] != one[l] && wrong++ < 3)
                                ADD_FAILURE() << "shared rows, " << formName << ", sample " << i << " lane " << l;
                    }
                }
                useVectorForm(0);
            }
    });
    EXPECT_EQ(compared, 5u * 4 * 9 * 5 * 4 * 128);
}

// Calls check(sampler, texels, width, height) for an RGBA8 level of every
// side given under every pair of the wraps, with a trace naming the set-up;
// check fills (and may rewrite) the texels the sampler reads.
template <size_t Sides, typename Check>
void forEachRgbaLevel(const u32 (&sides)[Sides][2], const gx::WrapMode (&wraps)[2], Check check)
{
    for (const auto& side : sides)
        for (gx::WrapMode ws : wraps)
            for (gx::WrapMode wt : wraps)
            {
                SCOPED_TRACE(testing::Message() << side[0] << "x" << side[1] << " wrap " << ws << "," << wt);
                std::vector<u8> texels(gx::getTexBufferSize(side[0], side[1], gx::TexFmt_RGBA8, false, 0));
                gx::TexObject obj;
                gx::initTexObject(obj, texels.data(), u32(texels.size()), side[0], side[1], gx::TexFmt_RGBA8, ws, wt, false);
                gx::Sampler smp;
                gx::prepareSampler(obj, smp);
                ASSERT_TRUE(smp.valid);
                check(smp, texels, f32(side[0]), f32(side[1]));
            }
}

// RGBA8 runs along texel rows, as a large quad's rows read them: stretches
// of one t that reach across the texture's sides (clamped, repeated by a
// mask or by one period) and its last partial block, columns far from the
// texture, steps from a fraction of a texel to past what an eight's window
// or a whole run's stretch holds, backwards, texel rows in one block row and
// in two, rows a period above and two below the texture (clamped or
// repeated down the texture too), t changing inside an eight (a quad's
// diagonal) and between eights: every form gives what each sample gives alone.
TEST(GxTexture, RgbaRunsAcrossStretchesOfOneTEqualSamplesOneByOne)
{
    const u32 sides[][2] = {{854, 12}, {37, 9}, {64, 8}};
    const gx::WrapMode wraps[] = {gx::Wrap_Clamp, gx::Wrap_Repeat};
    const f32 steps[] = {0.3f, 1.334f, 2.0f, 2.2f, 3.9f, 4.3f, -1.0f};
    Random next{512};
    u32 compared = 0;
    // The upper texel row: within a block row, its last, then past a block
    // row; and periods of the texture away from it.
    struct Row
    {
        u32 k;
        f32 periods;
    };
    const Row rowsAt[] = {{0, 0.0f}, {3, 0.0f}, {5, 0.0f}, {1, 1.0f}, {2, -2.0f}};
    forEachRgbaLevel(sides, wraps, [&](const gx::Sampler& smp, std::vector<u8>& texels, f32 fw, f32 fh) {
        for (u8& b : texels)
            b = u8(next() >> 24);
        for (f32 step : steps)
            for (const Row& rowAt : rowsAt)
                for (u32 change : {128u, 40u, 61u})  // where t moves: nowhere, between eights, inside one
                {
                    const u32 k = rowAt.k;
                    SCOPED_TRACE(testing::Message() << "step " << step << " row " << k << " " << rowAt.periods << " periods away, t moves at "
                                                    << change);
                    constexpr u32 n = 128;
                    f32 s[n], t[n];
                    // From a texel or two left of the texture, or past its right side.
                    const f32 x0 = step > 0.0f ? -2.7f + f32(next() % 5) : fw + 3.2f;
                    const f32 row = (f32(k) + 0.5f + f32(next() % 256) / 256.0f) / fh + rowAt.periods;
                    for (u32 i = 0; i < n; ++i)
                    {
                        s[i] = (x0 + step * f32(i) + 0.5f) / fw;
                        t[i] = i < change ? row : std::nextafter(row, 2.0f);
                    }
                    compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
                }
    });
    EXPECT_EQ(compared, 3u * 2 * 2 * 7 * 5 * 3 * 128);
}

// RGBA8 runs read in place one after another inside one stretch of sampling,
// each finding the texel rows the runs before it laid out: along the same
// rows further right (within the blocks laid out and past them), beyond a
// gap, back left of them, backwards from past the right side; from the next
// row down (the last run's lower row its upper) and the row above; across
// the last partial block and at the widest level; two rows in one run. Then
// the texels are rewritten and the runs taken again in a new stretch, and
// outside any: every sample is what it gives alone, from the texels as they
// are.
TEST(GxTexture, RgbaRowsKeptAcrossRunsOfAStretchEqualSamplesOneByOne)
{
    const u32 sides[][2] = {{854, 12}, {1024, 6}, {1001, 5}};
    const gx::WrapMode wraps[] = {gx::Wrap_Clamp, gx::Wrap_Repeat};
    // x0 in texels from the left side (negative: from the right side), the
    // step in texels, the upper texel row and its fraction, and where in the
    // run t moves one row down (none: 128).
    struct Run
    {
        f32 x0, step, row;
        u32 change;
    };
    const Run runs[] = {
        {2.3f, 1.334f, 3.2f, 128},   {244.3f, 1.9f, 3.2f, 128},  {240.0f, 1.334f, 3.2f, 128}, {200.0f, 2.2f, 3.2f, 128},
        {700.0f, 0.3f, 3.2f, 128},   {560.0f, 1.0f, 3.2f, 128},  {40.0f, 1.0f, 3.2f, 128},    {290.0f, 1.9f, 3.2f, 128},
        {-5.5f, -1.0f, 3.2f, 128},   {-3.0f, 1.334f, 4.6f, 128}, {100.0f, 1.9f, 2.1f, 128},   {-40.0f, 1.334f, 4.7f, 61},
        {-300.0f, 1.334f, 0.3f, 80}, {5.0f, 0.9f, -0.4f, 128},   {-1.5f, 2.0f, 3.99f, 128},   {0.0f, 1.334f, 3.2f, 128},
    };
    Random next{46};
    u32 compared = 0;
    forEachRgbaLevel(sides, wraps, [&](const gx::Sampler& smp, std::vector<u8>& texels, f32 fw, f32 fh) {
        for (u32 pass = 0; pass < 3; ++pass)
        {
            for (u8& b : texels)
                b = u8(next() >> 24);
            // A new stretch each pass but the last, which samples outside any.
            std::optional<gx::TexDrawScope> stretch;
            if (pass < 2)
                stretch.emplace();
            for (const Run& run : runs)
            {
                SCOPED_TRACE(testing::Message() << "pass " << pass << " from " << run.x0 << " step " << run.step << " row " << run.row);
                constexpr u32 n = 128;
                f32 s[n], t[n];
                const f32 x0 = run.x0 < 0.0f ? fw + run.x0 : run.x0;
                for (u32 i = 0; i < n; ++i)
                {
                    s[i] = (x0 + run.step * f32(i) + 0.5f) / fw;
                    t[i] = (run.row + (i < run.change ? 0.5f : 1.5f)) / fh;
                }
                compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
            }
        }
    });
    EXPECT_EQ(compared, 3u * 2 * 2 * 3 * 16 * 128);
}

// Two textures sampled together at the same coordinates give what each gives
// sampled alone, in every vector form: of one shape and wrap (where the I8
// pairs share their texels' places), and of another size or format, for
// runs of any length and coordinates that leave the vector range part way.
TEST(GxTexture, TexturesSampledTogetherEqualEachAlone)
{
    const u32 sides[][2] = {{64, 32}, {20, 12}, {8, 1}, {427, 240}};
    const u32 lengths[] = {1, 8, 13, 64, 127, 128};
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    Random next{777};
    u32 compared = 0;
    forEachSampler(sides, 4, next, [&](const gx::Sampler& a) {
        // The other plane: the same shape, format and wrap with texels of its
        // own; or one texel taller; or another format.
        for (u32 other = 0; other < 3; ++other)
        {
            const u32 h = a.height + (other == 1 ? 1 : 0);
            const gx::TexFormat format = other == 2 ? (a.format == gx::TexFmt_I8 ? gx::TexFmt_IA8 : gx::TexFmt_I8) : a.format;
            std::vector<u8> texels(gx::getTexBufferSize(a.width, h, format, false, 0));
            for (u8& byte : texels)
                byte = u8(next() >> 24);
            gx::TexObject obj;
            gx::initTexObject(obj, texels.data(), u32(texels.size()), a.width, h, format, a.wrapS, a.wrapT, false);
            gx::Sampler b;
            gx::prepareSampler(obj, b);
            for (u32 n : lengths)
            {
                SCOPED_TRACE(testing::Message() << "other " << other << ", run of " << n);
                f32 s[128], t[128];
                const f32 s0 = f32(s32(next() % 3000) - 1000) / 1000.0f, t0 = f32(s32(next() % 3000) - 1000) / 1000.0f;
                for (u32 i = 0; i < n; ++i)
                {
                    s[i] = s0 + f32(i) / f32(a.width * 3);
                    t[i] = i < 40 ? t0 : t0 + f32(i / 9) / f32(a.height * 5);
                }
                if (n > 100)
                {
                    s[90] = 5.0e7f;  // out of the integer steps' range
                    t[101] = nan;
                }
                for (u32 form = 0; form < kVectorForms; ++form)
                {
                    const char* const formName = useVectorForm(form);
                    s32 together[2][4][128], alone[2][4][128];
                    s32* const ta[4] = {together[0][0], together[0][1], together[0][2], together[0][3]};
                    s32* const tb[4] = {together[1][0], together[1][1], together[1][2], together[1][3]};
                    s32* const aa[4] = {alone[0][0], alone[0][1], alone[0][2], alone[0][3]};
                    s32* const ab[4] = {alone[1][0], alone[1][1], alone[1][2], alone[1][3]};
                    gx::sampleTextureRowsPair(a, b, s, t, n, ta, tb);
                    gx::sampleTextureRows(a, s, t, nullptr, n, aa);
                    gx::sampleTextureRows(b, s, t, nullptr, n, ab);
                    u32 wrong = 0;
                    for (u32 k = 0; k < 2; ++k)
                        for (u32 l = 0; l < 4; ++l)
                            for (u32 i = 0; i < n; ++i)
                                if (together[k][l][i] != alone[k][l][i] && wrong++ < 3)
                                    ADD_FAILURE() << formName << ", texture " << k << " lane " << l << " sample " << i << " at " << s[i]
                                                  << ", " << t[i];
                    // The lanes of both textures, or of the first alone, each in
                    // one row (as a run's shading gives I8 lanes).
                    for (const bool bothShared : {true, false})
                    {
                        if (a.format != gx::TexFmt_I8 || b.format != gx::TexFmt_I8)
                            break;
                        s32 shared[2][4][128];
                        s32* const sa[4] = {shared[0][0], shared[0][0], shared[0][0], shared[0][0]};
                        s32* const sb[4] = {shared[1][0], shared[1][bothShared ? 0 : 1], shared[1][bothShared ? 0 : 2], shared[1][bothShared ? 0 : 3]};
                        gx::sampleTextureRowsPair(a, b, s, t, n, sa, sb);
                        for (u32 l = 0; l < 4; ++l)
                            for (u32 i = 0; i < n; ++i)
                                if ((sa[l][i] != alone[0][l][i] || sb[l][i] != alone[1][l][i]) && wrong++ < 3)
                                    ADD_FAILURE() << formName << ", lanes in one row (both " << bothShared << "), lane " << l << " sample " << i;
                    }
                    compared += wrong == 0 ? n : 0;
                }
                useVectorForm(0);
            }
        }
    });
    EXPECT_EQ(compared, 5u * 4 * 9 * 3 * kVectorForms * (1 + 8 + 13 + 64 + 127 + 128));
}

// Runs that go on from one row of a narrow quad to the next (glyphs, sprites,
// a video region whose rows do not fill whole runs): groups of eight samples
// whose texels lie in two stretches of neighbouring blocks, on two pairs of
// texel rows, give what each sample gives alone, alone and sampled together
// with a second texture, in every vector form. Rows of 3 to 214 samples (a
// group then spans up to four rows), one to over two texels a sample, rows a
// fraction of a texel or several texels apart (across block rows, past the
// edges under every wrap), s rising or falling, every format and odd sides.
TEST(GxTexture, RunsOverRowsOfNarrowQuadsEqualSamplesOneByOne)
{
    const u32 sides[][2] = {{256, 256}, {64, 64}, {20, 12}, {427, 240}};
    struct Quad
    {
        u32 width;         // samples in a row of the quad
        f32 texelsAcross;  // texels a sample steps along a row
        f32 texelsDown;    // texels from one row to the next
    };
    const Quad quads[] = {{10, 1.6f, 1.333f}, {10, -1.6f, 1.0f}, {12, 1.0f, 1.0f}, {9, 2.0f, 0.5f}, {5, 1.25f, 4.0f},
                          {3, 1.0f, 1.0f},   {7, 0.5f, 0.25f}, {13, 2.2f, 2.0f}, {214, 1.0f, 1.0f}, {40, 1.6f, -1.6f}};
    Random next{4242};
    u32 compared = 0;
    forEachSampler(sides, 4, next, [&](const gx::Sampler& smp) {
        // A second texture of the same shape, format and wrap for the pairs.
        std::vector<u8> texels;
        const gx::Sampler other = samplerLike(smp, texels, next);
        for (const Quad& q : quads)
            for (u32 start = 0; start < 2; ++start)
            {
                SCOPED_TRACE(testing::Message() << "rows of " << q.width << ", " << q.texelsAcross << " x " << q.texelsDown << ", start "
                                                << start);
                // Mostly inside the texture; the second start from just off
                // its top left corner, so that rows wrap or clamp.
                const f32 s0 = start == 0 ? f32(next() % 1000) / 1000.0f * 0.5f : -2.5f / f32(smp.width);
                const f32 t0 = start == 0 ? f32(next() % 1000) / 1000.0f * 0.5f : -1.5f / f32(smp.height);
                const f32 ds = q.texelsAcross / f32(smp.width), dt = q.texelsDown / f32(smp.height);
                constexpr u32 n = 128;
                f32 s[n], t[n];
                const u32 first = next() % q.width;  // the run starts part way through a row
                for (u32 i = 0; i < n; ++i)
                {
                    const u32 at = first + i;
                    const f32 col = f32(at % q.width) + 0.5f, row = f32(at / q.width) + 0.5f;
                    s[i] = s0 + ds * col;
                    t[i] = t0 + dt * row;
                }
                compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
                compared += expectPairEqualsSamples(smp, other, s, t, n, false);
            }
    });
    EXPECT_EQ(compared, 5u * 4 * 9 * 10 * 2 * (1 + kVectorForms) * 128);
}

// The blends' extremes: texels of 0 and 255 only (all 0, all 255, and every
// other texel or row of each), sampled on texel centres, just past them and
// just before the next (weights 0, 1 and 255 of 256 both ways), give what
// each sample gives alone, in every vector form, for every format.
TEST(GxTexture, BlendsOfExtremeTexelsEqualSamplesOneByOne)
{
    constexpr u32 side = 32;
    const f32 offsets[] = {0.5f, 0.5f + 1.0f / 256.0f, 1.5f - 1.0f / 256.0f, 0.5f + 1.0f / 512.0f, 1.0f};
    u32 compared = 0;
    for (gx::TexFormat format : kSampledFormats)
        for (u32 fill = 0; fill < 4; ++fill)
        {
            SCOPED_TRACE(testing::Message() << "format " << format << " fill " << fill);
            // The bytes of each texel in turn: 0 or 255 by their place in the
            // buffer, so that neighbouring texels and rows differ.
            std::vector<u8> texels(gx::getTexBufferSize(side, side, format, false, 0));
            for (size_t i = 0; i < texels.size(); ++i)
                texels[i] = fill == 0 ? 0 : fill == 1 ? 255 : fill == 2 ? u8((i / 2) % 2 == 0 ? 255 : 0) : u8((i / 8) % 2 == 0 ? 0 : 255);
            gx::TexObject obj;
            gx::initTexObject(obj, texels.data(), u32(texels.size()), side, side, format, gx::Wrap_Clamp, gx::Wrap_Repeat, false);
            gx::Sampler smp;
            gx::prepareSampler(obj, smp);
            for (f32 dx : offsets)
                for (f32 dy : offsets)
                {
                    constexpr u32 n = 64;
                    f32 s[n], t[n];
                    for (u32 i = 0; i < n; ++i)
                    {
                        s[i] = (f32(i % 24) + dx) / f32(side);
                        t[i] = (f32(i / 24 * 5) + dy) / f32(side);
                    }
                    compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
                }
        }
    EXPECT_EQ(compared, 5u * 4 * 5 * 5 * 64);
}

// Groups of eight samples on one pair of texel rows whose vertical weights
// differ lane by lane, or are one weight for the group or for a stretch of
// groups (sampled a texel column at a time), among on-centre rows
// (the weight 0), the t just below the next centre whose fraction rounds up
// to a whole texel (256), 1 and 255 of 256 and others, along spans of one or
// more texels a sample (within one stretch of neighbouring blocks or not),
// across the edges under every wrap, give what each sample gives alone, in every
// vector form, for every format.
TEST(GxTexture, GroupsMixingVerticalWeightsEqualSamplesOneByOne)
{
    const u32 sides[][2] = {{64, 32}, {20, 12}, {427, 240}};
    const f32 across[] = {1.0f, 0.6f, 1.9f, -1.0f};
    Random next{256};
    u32 compared = 0;
    forEachSampler(sides, 3, next, [&](const gx::Sampler& smp) {
        const f32 fh = f32(smp.height);
        u32 turn = 0;  // which weight the stretches start from
        for (s32 k : {-1, 0, 3, s32(smp.height) - 1})
            for (f32 step : across)
                for (const u32 stretch : {0u, 8u, 40u})  // 0: a weight per lane
                {
                    SCOPED_TRACE(testing::Message() << "texel row " << k << ", step " << step << ", one weight over " << stretch);
                    // The t of texel rows k, k + 1 by their weight: 0, 1, 255 of
                    // 256, a half, random, and 256 where some t gives it.
                    std::vector<f32> ts;
                    for (f32 f : {0.0f, 1.0f / 256.0f, 255.0f / 256.0f, 0.5f, f32(next() % 256) / 256.0f})
                        ts.push_back((f32(k) + 0.5f + f) / fh);
                    f32 below;
                    if (tBelowRoundingUp((f32(k) + 1.5f) / fh, fh, below))
                        ts.push_back(below);
                    constexpr u32 n = 64;
                    f32 s[n], t[n];
                    const f32 s0 = f32(s32(next() % 1400) - 200) / 1000.0f;
                    for (u32 i = 0; i < n; ++i)
                    {
                        s[i] = s0 + f32(i) * step / f32(smp.width);
                        t[i] = ts[(stretch == 0 ? i + next() % 3 : i / stretch + turn) % ts.size()];
                    }
                    compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
                    ++turn;
                }
    });
    EXPECT_EQ(compared, 5u * 3 * 9 * 4 * 4 * 3 * 64);
}

// Stretches of one t (a row of a span each) whose columns a group of
// samples spans up to its window's reach and just past it: steps of half a
// texel to just over two a sample, backwards, stretches of 16 to 128 samples
// that end inside a group or on its edge, and rows from just off the
// texture's corner (wrapped or clamped). Alone and sampled together with a
// second texture of the same shape, every sample is what it is alone, in
// every vector form.
TEST(GxTexture, StretchesOfOneRowAtEveryColumnSpanEqualSamplesOneByOne)
{
    const u32 sides[][2] = {{854, 8}, {427, 240}, {64, 32}, {20, 12}};
    const f32 steps[] = {1.0f, 0.5f, 1.9375f, 2.0f, 2.0625f, 15.0f / 16.0f, -1.0f};
    const u32 stretches[] = {16, 17, 24, 31, 32, 33, 47, 128};
    Random next{1616};
    u32 compared = 0;
    forEachSampler(sides, 4, next, [&](const gx::Sampler& smp) {
        if (smp.format != gx::TexFmt_I8)
            return;
        std::vector<u8> texels;
        const gx::Sampler other = samplerLike(smp, texels, next);
        for (f32 step : steps)
            for (u32 stretch : stretches)
            {
                SCOPED_TRACE(testing::Message() << "step " << step << ", stretches of " << stretch);
                constexpr u32 n = 128;
                f32 s[n], t[n];
                f32 s0 = 0.0f, row = 0.0f;
                for (u32 i = 0; i < n; ++i)
                {
                    if (i % stretch == 0)
                    {
                        // From inside, or from a few texels off the left side.
                        s0 = (next() % 4 == 0 ? -f32(next() % 6) - 0.25f : f32(next() % smp.width)) / f32(smp.width);
                        row = (f32(s32(next() % (smp.height + 4)) - 2) + 0.5f + f32(next() % 256) / 256.0f) / f32(smp.height);
                    }
                    s[i] = s0 + step * (f32(i % stretch) + f32(next() % 16) / 64.0f) / f32(smp.width);
                    t[i] = row;
                }
                compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
                compared += expectPairEqualsSamples(smp, other, s, t, n, true);
            }
    });
    EXPECT_EQ(compared, 4u * 9 * 7 * 8 * (1 + kVectorForms) * 128);
}

// Runs across two rows of a quad, as a run is gathered (the end of one row,
// then the start of the next) or a triangle's part of a row ends: the
// samples of one t, then those of another from another column, split at
// every place, so that either part is shorter than a group or longer; the
// second row on the next texel row or rows away, or on the same t (one
// stretch whose columns jump back). Every vector form and the pairs give
// each sample as it is alone.
TEST(GxTexture, RunsAcrossTwoRowsSplitAnywhereEqualSamplesOneByOne)
{
    const u32 sides[][2] = {{854, 8}, {427, 240}, {20, 12}};
    const f32 steps[] = {1.0f, 0.5f};
    Random next{4747};
    u32 compared = 0, cases = 0;
    forEachSampler(sides, 3, next, [&](const gx::Sampler& smp) {
        if (smp.format != gx::TexFmt_I8)
            return;
        std::vector<u8> texels;
        const gx::Sampler other = samplerLike(smp, texels, next);
        constexpr u32 n = 128;
        for (f32 step : steps)
            for (u32 split = 1; split < n; ++split)
            {
                SCOPED_TRACE(testing::Message() << "step " << step << ", second row from sample " << split);
                const f32 fh = f32(smp.height), fw = f32(smp.width);
                const f32 row0 = (f32(next() % smp.height) + f32(next() % 256) / 256.0f) / fh;
                const u32 apart = split % 3;
                const f32 row1 = apart == 2 ? row0 : row0 + (apart == 0 ? 1.0f : 3.0f) / fh;
                // The first row from a few texels off the left side or inside,
                // the second from column 0 (a whole row's start) or beyond.
                const f32 s0 = (next() % 4 == 0 ? -2.25f : f32(next() % smp.width)) / fw, s1 = f32(next() % 8) / fw;
                f32 s[n], t[n];
                for (u32 i = 0; i < n; ++i)
                {
                    const bool second = i >= split;
                    s[i] = (second ? s1 : s0) + step * (f32(second ? i - split : i) + 0.5f) / fw;
                    t[i] = second ? row1 : row0;
                }
                compared += expectRunEqualsSamples(smp, s, t, nullptr, n);
                compared += expectPairEqualsSamples(smp, other, s, t, n, true);
                ++cases;
            }
    });
    EXPECT_EQ(compared, cases * (1 + kVectorForms) * 128);
    EXPECT_EQ(cases, 3u * 9 * 2 * 127);
}

// Small IA8 and RGBA8 textures sampled inside a draw's stretch of sampling
// are read from a decoded copy once their texels were seen unchanged: runs
// along rows then give exactly what each sample gives alone, for clamp and
// repeat on either side, power-of-two and other sides up to the largest
// level decoded, rows on texel centres (the vertical weight 0), just off
// them (256, where the fraction rounds up to 1), below, above and periods
// away from the texture, steps that keep eight samples within the copy's
// reach of lane 0 and beyond it, backwards, t changing inside a run,
// inside eight samples or between them, and rows of quads that repeat their
// s. Larger levels are never read from a copy.
TEST(GxTexture, DecodedCopiesOfSmallTexturesSampleAsTheirTexels)
{
    struct Texture
    {
        gx::TexFormat format;
        u32 w, h;
        bool decoded;
    };
    const Texture textures[] = {
        {gx::TexFmt_RGBA8, 32, 32, true}, {gx::TexFmt_RGBA8, 8, 8, true},    {gx::TexFmt_RGBA8, 12, 10, true},
        {gx::TexFmt_RGBA8, 1, 4, true},   {gx::TexFmt_RGBA8, 64, 64, true},  {gx::TexFmt_RGBA8, 64, 65, false},
        {gx::TexFmt_IA8, 24, 40, true},   {gx::TexFmt_IA8, 5, 3, true},      {gx::TexFmt_IA8, 128, 64, true},
        {gx::TexFmt_IA8, 128, 68, false},
    };
    const gx::WrapMode wraps[] = {gx::Wrap_Clamp, gx::Wrap_Repeat};
    const f32 steps[] = {0.3f, 1.0f, 1.6f, 1.9f, 2.2f, -1.0f};
    Random next{73};
    for (const Texture& tex : textures)
        for (gx::WrapMode ws : wraps)
            for (gx::WrapMode wt : wraps)
            {
                SCOPED_TRACE(testing::Message() << "format " << tex.format << " " << tex.w << "x" << tex.h << " wrap " << ws << "," << wt);
                std::vector<u8> texels(gx::getTexBufferSize(tex.w, tex.h, tex.format, false, 0));
                for (u8& b : texels)
                    b = u8(next() >> 24);
                // The extremes blend the farthest from the middle.
                texels[0] = 0;
                texels[texels.size() - 1] = 255;
                gx::TexObject obj;
                gx::initTexObject(obj, texels.data(), u32(texels.size()), tex.w, tex.h, tex.format, ws, wt, false);
                gx::Sampler smp;
                gx::prepareSampler(obj, smp);
                ASSERT_TRUE(smp.valid);
                // Rows as t: on a texel centre, the t below it whose fraction
                // rounds up to a whole texel, random, below, above, periods away.
                const f32 fh = f32(tex.h);
                std::vector<f32> rowsAt;
                for (u32 k : {0u, 1u, tex.h / 2, tex.h - 1})
                {
                    const f32 centre = (f32(k) + 0.5f) / fh;
                    rowsAt.push_back(centre);
                    f32 below;
                    if (tBelowRoundingUp(centre, fh, below))
                        rowsAt.push_back(below);
                }
                for (f32 t : {-0.7f / fh, 1.0f + 0.6f / fh, 3.3f, -2.45f})
                    rowsAt.push_back(t);
                for (u32 k = 0; k < 4; ++k)
                    rowsAt.push_back(f32(next() % 1000) / 1000.0f);
                const u64 blocksBefore = gx::texDecodedBlocks();
                // A copy is made once runs of twice as many samples as the
                // level holds were taken from unchanged texels.
                for (u32 warm = 0; warm <= 2 * tex.w * tex.h / 128 + 1; ++warm)
                {
                    f32 s[128], t[128];
                    s32 rows[4][128];
                    s32* const lanes[4] = {rows[0], rows[1], rows[2], rows[3]};
                    for (u32 i = 0; i < 128; ++i)
                    {
                        s[i] = f32(i) / 128.0f;
                        t[i] = 0.5f;
                    }
                    const gx::TexDrawScope draw;
                    gx::sampleTextureRows(smp, s, t, nullptr, 128, lanes);
                }
                u32 compared = 0;
                for (f32 t0 : rowsAt)
                    for (f32 step : steps)
                        for (u32 n : {32u, 45u, 128u})
                        {
                            f32 s[128], t[128];
                            const f32 s0 = f32(s32(next() % 2400) - 700) / 1000.0f;
                            // t changes inside the run: none, or rows of so
                            // many samples, inside eight or on their bounds;
                            // or a quad's rows, each with the last one's s
                            // (the same s for every texture and wrap, so that
                            // what they gave one is found again by the next).
                            struct Rows
                            {
                                u32 length;
                                bool quad;
                            };
                            const Rows rowsOf[] = {{0, false}, {13, false}, {16, false}, {40, false}, {13, true}, {24, true}, {40, true}};
                            const Rows layout = rowsOf[next() % 7];
                            for (u32 i = 0; i < n; ++i)
                            {
                                s[i] = layout.quad ? -0.1f + f32(i % layout.length) * step / 64.0f : s0 + f32(i) * step / f32(tex.w);
                                t[i] = layout.length != 0 ? t0 + f32(i / layout.length) * 0.37f / fh : t0;
                            }
                            s32 rows[4][128];
                            s32* lanes[4];
                            for (u32 l = 0; l < 4; ++l)
                                lanes[l] = rows[gx::texLaneRow(tex.format, l)];
                            {
                                const gx::TexDrawScope draw;
                                gx::sampleTextureRows(smp, s, t, nullptr, n, lanes);
                            }
                            for (u32 i = 0; i < n; ++i)
                            {
                                s32 one[4];
                                gx::sampleTexture(smp, s[i], t[i], 0.0f, one);
                                bool same = true;
                                for (u32 l = 0; l < 4; ++l)
                                    same = same && lanes[l][i] == one[l];
                                EXPECT_TRUE(same) << "sample " << i << " of " << n << " at " << s[i] << ", " << t[i] << ": " << lanes[0][i] << " "
                                                  << lanes[1][i] << " " << lanes[2][i] << " " << lanes[3][i] << " for " << one[0] << " "
                                                  << one[1] << " " << one[2] << " " << one[3];
                                if (!same)
                                    return;
                                ++compared;
                            }
                        }
                EXPECT_GT(compared, 0u);
                const u64 blocks = gx::texDecodedBlocks() - blocksBefore;
                if (tex.decoded && gx::hostHasAvx2())
                {
                    EXPECT_GT(blocks, 0u);
                }
                else
                {
                    EXPECT_EQ(blocks, 0u);
                }
            }
}

namespace
{
// A frame drawn by that many drawing threads, with or without the AVX2
// forms, through one stage that shows texture 0.
void startTexturedFrame(bool avx2, u32 threads)
{
    gx::allowAvx2(avx2);
    setup2D();
    gx::setDrawThreads(threads);
    textureOnlyStage();
}

// A CMPR texture drawn by square quads of a side, through its wrap and
// filter, with the coordinates from (s0, t0) to (s1, t1).
struct CmprCase
{
    const char* name;
    u32 w, h;
    gx::WrapMode wrapS, wrapT;
    gx::TexFilter filter;
    f32 side, s0, t0, s1, t1;
};

// Bytes that are any CMPR blocks: colour words in either order (four
// colours, or three and a transparent black) and indices.
std::vector<u8> cmprTexels(const CmprCase& c)
{
    std::vector<u8> t(gx::getTexBufferSize(c.w, c.h, gx::TexFmt_CMPR, false, 0));
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = u8(i * 97 + (i >> 3) * 31 + 5);
    return t;
}

// The EFB's bytes once draws(), with the texels bound as texture 0 through
// the case's wrap and filter, are drawn in a frame of that many threads,
// with or without the AVX2 forms and the RGBA8 copies of CMPR levels; and
// the samples this thread took from copies meanwhile.
std::vector<u8> drawnCmpr(const CmprCase& c, const std::vector<u8>& texels, bool copies, bool avx2, u32 threads,
                          const std::function<void()>& draws, u64& copied)
{
    gx::allowCmprCopies(copies);
    startTexturedFrame(avx2, threads);
    gx::TexObject obj;
    gx::initTexObject(obj, texels.data(), u32(texels.size()), c.w, c.h, gx::TexFmt_CMPR, c.wrapS, c.wrapT, false);
    gx::initTexObjectLod(obj, c.filter, c.filter, 0, 0, 0);
    gx::loadTexObject(obj, 0);
    const u64 copiedBefore = gx::texCmprCopiedSamples();
    draws();
    gx::drawDone();
    const u8* efb = gx::efbColorBytes();
    std::vector<u8> drawn(efb, efb + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
    copied = gx::texCmprCopiedSamples() - copiedBefore;
    gx::setDrawThreads(1);
    gx::allowAvx2(true);
    gx::allowCmprCopies(true);
    return drawn;
}
} // namespace

// Draws of a small texture that the CPU rewrites between them (each set of
// draws enough to have the texture decoded), with no sync on one drawing
// thread and after a sync with four, show the texels as they are at each draw: a byte changed at the start, the middle or the end of
// the level, changed back, every byte rewritten, and the first pattern
// again. The bytes are those drawn with the AVX2 forms off, which read the
// texels themselves. Small quads leave a set of draws to the caller alone;
// large ones hand it to the pool, cut into bands, each band drawing several
// of the set's draws.
TEST(GxTexture, TexelsRewrittenBetweenDrawsReachTheLaterDraws)
{
    struct Texture
    {
        gx::TexFormat format;
        u32 w, h;
        gx::WrapMode wrap;
    };
    const Texture textures[] = {{gx::TexFmt_RGBA8, 32, 32, gx::Wrap_Repeat}, {gx::TexFmt_IA8, 32, 16, gx::Wrap_Clamp}};
    // Side and pitch of the quads, and their first s: the small quads' rows
    // start inside the texture, so that the decoded copy's one-t loop reads
    // them from their first eight on (a quad in one run whose every row
    // starts by wrapping is read from the texels themselves); the large
    // ones' rows start wrapped.
    const f32 layouts[][3] = {{24.0f, 30.0f, 0.01f}, {56.0f, 64.0f, -0.02f}};
    for (const Texture& tex : textures)
        for (const auto& layout : layouts)
        {
            SCOPED_TRACE(testing::Message() << "format " << tex.format << ", quads of " << layout[0]);
            const std::vector<u8> first = tex.format == gx::TexFmt_RGBA8 ? tileRGBA8(pattern(tex.w, tex.h), tex.w, tex.h)
                                                                         : tileIA8(pattern(tex.w, tex.h), tex.w, tex.h);
            const size_t size = first.size();
            auto flip = [](std::vector<u8>& t, size_t at) { t[at] = u8(t[at] ^ 0x5A); };
            const std::function<void(std::vector<u8>&)> rewrites[] = {
                [&](std::vector<u8>& t) { flip(t, 1); },
                [&](std::vector<u8>& t) { flip(t, 1); },
                [&](std::vector<u8>& t) { flip(t, size - 1); },
                [&](std::vector<u8>& t) { flip(t, size / 2 + 1); },
                [&](std::vector<u8>& t) {
                    for (size_t i = 0; i < t.size(); ++i)
                        t[i] = u8(t[i] * 7 + 3);
                },
                [&](std::vector<u8>& t) { t = first; },
            };
            u64 blocks = 0;
            auto drawWith = [&](bool avx2, u32 threads) {
                startTexturedFrame(avx2, threads);
                std::vector<u8> texels = first;
                gx::TexObject obj;
                gx::initTexObject(obj, texels.data(), u32(texels.size()), tex.w, tex.h, tex.format, tex.wrap, tex.wrap, false);
                gx::loadTexObject(obj, 0);
                const u64 blocksBefore = gx::texDecodedBlocks();
                for (u32 step = 0; step <= 6; ++step)
                {
                    // Eight quads a step, each in a place of its own.
                    for (u32 k = 0; k < 8; ++k)
                    {
                        const f32 x = f32(k) * layout[1] + 4.0f, y = f32(step) * layout[1] + 4.0f;
                        quadTextured(x, y, x + layout[0], y + layout[0], 0.5f, 0xFFFFFFFFu, layout[2], 0.01f, 1.0f, 1.03f);
                    }
                    if (step == 6)
                        break;
                    if (threads > 1)
                        gx::drawDone();
                    rewrites[step](texels);
                }
                const u8* efb = gx::efbColorBytes();
                std::vector<u8> drawn(efb, efb + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
                blocks = gx::texDecodedBlocks() - blocksBefore;
                gx::setDrawThreads(1);
                gx::allowAvx2(true);
                return drawn;
            };
            const std::vector<u8> reference = drawWith(false, 1);
            EXPECT_TRUE(drawWith(true, 1) == reference) << "one thread, no sync";
            if (gx::hostHasAvx2())
            {
                EXPECT_GT(blocks, 0u);
            }
            EXPECT_TRUE(drawWith(true, 4) == reference) << "four threads, a sync before each rewrite";
        }
}

// CMPR levels sampled by many more pixels than they hold are read from their
// thread's RGBA8 copy: with every wrap and filter, magnified and shrunk,
// sides that are not whole tiles, on one and four drawing threads and with
// and without the AVX2 forms, the draws give the bytes the levels' own
// blocks give, and texels the CPU rewrites between draws (a colour word, an
// index byte, every byte) reach the later draws.
TEST(GxTexture, CmprLevelsReadFromTheirRgbaCopiesDrawWhatTheirBlocksGive)
{
    const CmprCase cases[] = {
        {"magnified, repeated", 32, 32, gx::Wrap_Repeat, gx::Wrap_Repeat, gx::Filter_Linear, 120.0f, -0.3f, -0.2f, 1.7f, 2.1f},
        {"shrunk, clamped, sides of part tiles", 44, 20, gx::Wrap_Clamp, gx::Wrap_Clamp, gx::Filter_Linear, 30.0f, -0.1f, -0.15f, 1.2f, 1.1f},
        {"mirrored across, repeated down", 24, 40, gx::Wrap_Mirror, gx::Wrap_Repeat, gx::Filter_Linear, 90.0f, -0.6f, 0.05f, 1.4f, 1.3f},
        {"nearest", 64, 16, gx::Wrap_Repeat, gx::Wrap_Clamp, gx::Filter_Near, 100.0f, 0.02f, -0.1f, 2.3f, 1.2f},
        {"a texture of one sub-block", 4, 4, gx::Wrap_Repeat, gx::Wrap_Repeat, gx::Filter_Linear, 64.0f, 0.1f, 0.1f, 3.1f, 2.6f},
    };
    for (const CmprCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<u8> first = cmprTexels(c);
        const size_t size = first.size();
        const std::function<void(std::vector<u8>&)> rewrites[] = {
            [](std::vector<u8>& t) { t[0] = u8(t[0] ^ 0xA5); },
            [&](std::vector<u8>& t) { t[size - 1] = u8(~t[size - 1]); },
            [](std::vector<u8>& t) {
                for (u8& b : t)
                    b = u8(b * 5 + 1);
            },
            [&](std::vector<u8>& t) { t = first; },
        };
        u64 copied = 0;
        auto drawWith = [&](bool copies, bool avx2, u32 threads) {
            std::vector<u8> texels = first;
            return drawnCmpr(
                c, texels, copies, avx2, threads,
                [&] {
                    for (u32 step = 0; step <= 4; ++step)
                    {
                        // Three quads a step, each in a place of its own.
                        for (u32 k = 0; k < 3; ++k)
                        {
                            const f32 x = 4.0f + f32(k) * (c.side + 6.0f) + f32(step) * 7.0f, y = 4.0f + f32(step % 3) * (c.side + 6.0f);
                            quadTextured(x, y, x + c.side, y + c.side, 0.5f, 0xFFFFFFFFu, c.s0, c.t0, c.s1, c.t1);
                        }
                        if (step == 4)
                            break;
                        if (threads > 1)
                            gx::drawDone();
                        rewrites[step](texels);
                    }
                },
                copied);
        };
        const std::vector<u8> reference = drawWith(false, false, 1);
        EXPECT_EQ(copied, 0u);
        EXPECT_TRUE(drawWith(true, true, 1) == reference) << "copies, one thread";
        EXPECT_GT(copied, 0u) << "no run read a copy";
        EXPECT_TRUE(drawWith(true, false, 1) == reference) << "copies without the AVX2 forms";
        EXPECT_TRUE(drawWith(true, true, 4) == reference) << "copies, four threads";
    }
}

// A CMPR picture's first draw, which samples many more pixels than a share
// of its texels, reads its RGBA8 copy from partway through that one draw
// (its first runs from the blocks, the rest from the copy written then;
// pictures of more texels than a run's samples):
// with whole and part sub-blocks at its sides, every wrap and filter, the
// draw gives the bytes the blocks alone give, on one and four drawing
// threads and with and without the AVX2 forms.
TEST(GxTexture, CmprPictureReadsItsCopyWithinItsFirstDraw)
{
    const CmprCase cases[] = {
        {"a picture drawn whole", 160, 112, gx::Wrap_Clamp, gx::Wrap_Clamp, gx::Filter_Linear, 300.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {"sides of part sub-blocks, repeated", 150, 122, gx::Wrap_Repeat, gx::Wrap_Repeat, gx::Filter_Linear, 240.0f, -0.4f, -0.3f, 2.2f, 1.9f},
        {"mirrored, nearest", 138, 134, gx::Wrap_Mirror, gx::Wrap_Mirror, gx::Filter_Near, 280.0f, -0.7f, 0.1f, 1.6f, 2.4f},
    };
    for (const CmprCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<u8> texels = cmprTexels(c);
        const u8 first = texels[0];
        u64 copied = 0;
        // Each drawing with copies of its own first byte: none of its
        // threads saw those texels before (drawings without copies keep none).
        auto drawWith = [&](bool copies, bool avx2, u32 threads, u32 salt) {
            texels[0] = u8(first + salt);
            return drawnCmpr(
                c, texels, copies, avx2, threads,
                [&] { quadTextured(4.0f, 4.0f, 4.0f + c.side, 4.0f + c.side, 0.5f, 0xFFFFFFFFu, c.s0, c.t0, c.s1, c.t1); }, copied);
        };
        const f64 pixels = f64(c.side) * f64(c.side);
        u32 salt = 0;
        for (bool avx2 : {false, true})
            for (u32 threads : {1u, 4u})
            {
                SCOPED_TRACE(testing::Message() << (avx2 ? "AVX2, " : "without the AVX2 forms, ") << threads << " thread(s)");
                ++salt;
                const std::vector<u8> reference = drawWith(false, avx2, 1, salt);
                EXPECT_EQ(copied, 0u);
                EXPECT_TRUE(drawWith(true, avx2, threads, salt) == reference);
                if (threads == 1)
                {
                    EXPECT_GT(copied, 0u) << "no run of the draw read the copy";
                    EXPECT_LT(f64(copied), pixels) << "the draw read the copy from its first run";
                }
            }
    }
}
