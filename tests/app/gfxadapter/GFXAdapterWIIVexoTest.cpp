// Video frames converted to RGB textures by the console back end's texture
// stages, read back from the output texture's tiled texels and checked
// against ffmpeg's own conversion of the same frame.

#include "GFXAdapterWIITestSupport.h"

#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "core/Log.h"
#include "engine/display/Texture.h"
#include "platform/gx/GxTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace QAN;

namespace
{

// The conversion the stages are meant to carry out, worked out in doubles
// from the stored 8-bit constants.
void stagesClosedForm(u8 y, u8 cb, u8 cr, double out[3])
{
    const double Y = y / 255.0, Cb = cb / 255.0, Cr = cr / 255.0;
    const double v[3] = {2 * (149 * Y + 204 * Cr - 111) / 255, 2 * (149 * Y - 50 * Cb - 104 * Cr + 68) / 255,
                         2 * (149 * Y + 255 * Cb - 137) / 255};
    for (u32 c = 0; c < 3; ++c)
        out[c] = std::clamp(v[c], 0.0, 1.0) * 255.0;
}

class WiiVexoTest : public QANTest::GFXAdapterWIIFixture
{
protected:
    void SetUp() override
    {
        GFXAdapterWIIFixture::SetUp();
        apply(QANTest::ConsoleSettings{});
        m_adapter = std::make_unique<GFXAdapter_WII>();
        m_adapter->setResolution(640, 456);
        ASSERT_TRUE(m_adapter->init());
    }
    void TearDown() override
    {
        for (auto& texture : m_textures)
            m_adapter->cleanupTexture(texture.get());
        m_textures.clear();
        m_adapter.reset();
        GFXAdapterWIIFixture::TearDown();
    }

    Texture* newTexture(u32 w, u32 h, TexturePixFormat format)
    {
        m_textures.push_back(std::make_unique<Texture>(URI(Path("vexo_test"), 1)));
        Texture* texture = m_textures.back().get();
        m_adapter->createDynamicTexture(texture, w, h, format);
        EXPECT_NE(texture->m_adapterimplementationData, nullptr);
        return texture;
    }
    // An 8-bit plane texture holding `samples` (w x h rows), sampled nearest
    // so that a half-size chroma plane repeats each sample over 2 x 2 pixels.
    Texture* plane(const std::vector<u8>& samples, u32 w, u32 h)
    {
        Texture* texture = newTexture(w, h, TexturePixFormat::PF_L8);
        std::vector<u8> rgba(size_t(w) * h * 4);
        for (size_t i = 0; i < samples.size(); ++i)
            rgba[i * 4] = rgba[i * 4 + 3] = samples[i];
        const std::vector<u8> tiled = gxtest::tileI8(rgba, w, h);
        EXPECT_LE(tiled.size(), texture->m_TexObj.dataSize);
        std::copy(tiled.begin(), tiled.end(), static_cast<u8*>(texture->m_adapterimplementationData));
        gx::initTexObjectFilter(texture->m_TexObj, gx::Filter_Near, gx::Filter_Near);
        return texture;
    }
    // Converts the planes into a new output texture and reads it back.
    std::vector<u8> convert(Texture* y, Texture* cr, Texture* cb, u32 w, u32 h)
    {
        Texture* out = newTexture(w, h, TexturePixFormat::PF_RGBA);
        Texture* textures[4] = {y, cr, cb, out};
        m_adapter->drawVexo(textures, 4);
        gx::drawDone();
        std::vector<u8> rgba(size_t(w) * h * 4);
        EXPECT_TRUE(GDK_buffer_UntileRGBA8ForWii(rgba.data(), u32(rgba.size()),
                                                 static_cast<const u8*>(out->m_adapterimplementationData),
                                                 GDK_buffer_TiledSize(w, h, 32), w, h));
        return rgba;
    }

    std::unique_ptr<GFXAdapter_WII> m_adapter;
    std::vector<std::unique_ptr<Texture>> m_textures;
};

std::vector<u8> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(WiiVexoTest, TestPatternMatchesFfmpegConversion)
{
    constexpr u32 W = 320, H = 240;
    const std::string dir = gxtest::tempDir();
    const std::string yuv = dir + "/testsrc.yuv", rgb = dir + "/testsrc.rgb";
    if (gxtest::run("ffmpeg -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is missing (scripts/deps installs it)";
    ASSERT_EQ(gxtest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240 -frames:v 1 -pix_fmt yuv420p "
                          "-f rawvideo " + yuv),
              0);
    // ffmpeg's BT.601 limited-range conversion with each chroma sample
    // covering its 2 x 2 pixels, as the nearest-sampled chroma planes do.
    ASSERT_EQ(gxtest::run("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -i " + yuv +
                          " -sws_flags neighbor+bitexact+accurate_rnd+full_chroma_int+full_chroma_inp"
                          " -pix_fmt rgb24 -f rawvideo " + rgb),
              0);
    const std::vector<u8> planes = readFile(yuv), expected = readFile(rgb);
    ASSERT_EQ(planes.size(), size_t(W * H * 3 / 2));
    ASSERT_EQ(expected.size(), size_t(W * H * 3));
    const std::vector<u8> lumaSamples(planes.begin(), planes.begin() + W * H);
    const std::vector<u8> cbSamples(planes.begin() + W * H, planes.begin() + W * H * 5 / 4);
    const std::vector<u8> crSamples(planes.begin() + W * H * 5 / 4, planes.end());

    const u32 misuse = gx::getMisuseCount();
    const std::vector<u8> got = convert(plane(lumaSamples, W, H), plane(crSamples, W / 2, H / 2),
                                        plane(cbSamples, W / 2, H / 2), W, H);
    EXPECT_EQ(gx::getMisuseCount(), misuse);

    // Against ffmpeg: the stored 8-bit constants approximate the BT.601
    // factors (2 x 255 / 255 = 2.0 for 2.018 on blue, 2 x 149 / 255 for
    // 1.164 on luma), which moves some colours by 3 or 4 steps (about one
    // pixel in seven of this pattern has a channel 3 or 4 away).
    // Against the closed form of those constants, only the stages' rounding
    // (one step per stage, doubled by the last scale) is left.
    u32 worstFfmpeg = 0, worstClosed = 0, within2 = 0;
    for (u32 y = 0; y < H; ++y)
        for (u32 x = 0; x < W; ++x)
        {
            const size_t c2 = size_t(y / 2) * (W / 2) + x / 2;
            double closed[3];
            stagesClosedForm(lumaSamples[size_t(y) * W + x], cbSamples[c2], crSamples[c2], closed);
            bool near = true;
            for (u32 c = 0; c < 3; ++c)
            {
                const int v = got[(size_t(y) * W + x) * 4 + c];
                const u32 dFfmpeg = u32(std::abs(v - int(expected[(size_t(y) * W + x) * 3 + c])));
                const u32 dClosed = u32(std::lround(std::fabs(v - closed[c])));
                worstFfmpeg = std::max(worstFfmpeg, dFfmpeg);
                worstClosed = std::max(worstClosed, dClosed);
                near = near && dFfmpeg <= 2;
            }
            within2 += near ? 1 : 0;
        }
    EXPECT_LE(worstClosed, 2u);
    EXPECT_LE(worstFfmpeg, 4u);
    EXPECT_GE(within2, W * H * 80 / 100) << "pixels within 2 of ffmpeg in every channel";
    std::printf("video frame vs ffmpeg: worst %u, %.1f%% of pixels within 2\n", worstFfmpeg,
                100.0 * within2 / (W * H));
}

TEST_F(WiiVexoTest, UniformFramesGiveTheirColours)
{
    struct Case
    {
        u8 y, cb, cr;
        u8 r, g, b;  // BT.601, limited range
    };
    // Video black and white, and one colour per chroma plane so that a swap
    // of the planes or of their maps shows.
    const Case cases[] = {
        {16, 128, 128, 0, 0, 0},
        {235, 128, 128, 255, 255, 255},
        {126, 128, 128, 128, 128, 128},
        {41, 240, 110, 0, 0, 255},   // blue
        {81, 90, 240, 255, 0, 0},    // red
        {145, 54, 34, 0, 255, 0},    // green
    };
    for (const Case& c : cases)
    {
        const std::vector<u8> luma(16 * 8, c.y), cb(8 * 4, c.cb), cr(8 * 4, c.cr);
        const std::vector<u8> got = convert(plane(luma, 16, 8), plane(cr, 8, 4), plane(cb, 8, 4), 16, 8);
        const u8 want[3] = {c.r, c.g, c.b};
        for (u32 i = 0; i < 16 * 8; ++i)
            for (u32 ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(got[i * 4 + ch], want[ch], 4) << "Y " << int(c.y) << " Cb " << int(c.cb) << " Cr "
                                                          << int(c.cr) << " channel " << ch << " texel " << i;
        // Video black and white within the stages' rounding.
        if (c.y == 16 || c.y == 235)
        {
            for (u32 ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(got[ch], want[ch], 2) << int(c.y);
        }
        EXPECT_EQ(got[3], 128) << "alpha is one half";
    }
}

TEST_F(WiiVexoTest, LargeFramesAreCopiedInRegionsToTheirOwnTexels)
{
    // Taller than the frame buffer (two bands, the second landing 456 rows
    // in), wider than it (two columns, copied four rows at a time), and
    // both. Every texel has its own luma level along a diagonal ramp, so a
    // row or column copied to the wrong place shows.
    struct Case
    {
        u32 w, h;
    };
    const Case cases[] = {{64, 600}, {854, 480}, {648, 40}};
    for (const Case& c : cases)
    {
        std::vector<u8> luma(size_t(c.w) * c.h);
        for (u32 y = 0; y < c.h; ++y)
            for (u32 x = 0; x < c.w; ++x)
                luma[size_t(y) * c.w + x] = u8(16 + (x * 3 + y * 7) % 220);
        const std::vector<u8> chroma(size_t(c.w / 2) * (c.h / 2), 128);
        const u32 misuse = gx::getMisuseCount();
        const std::vector<u8> got = convert(plane(luma, c.w, c.h), plane(chroma, c.w / 2, c.h / 2),
                                            plane(chroma, c.w / 2, c.h / 2), c.w, c.h);
        EXPECT_EQ(gx::getMisuseCount(), misuse);
        for (u32 y = 0; y < c.h; ++y)
            for (u32 x = 0; x < c.w; ++x)
            {
                double closed[3];
                stagesClosedForm(luma[size_t(y) * c.w + x], 128, 128, closed);
                for (u32 ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(got[(size_t(y) * c.w + x) * 4 + ch], closed[ch], 2.5)
                        << c.w << " x " << c.h << ": row " << y << " column " << x;
            }
        // Each region's copy clears its rows behind it, so no depth any
        // region drew is left in the frame buffer.
        const u32 depth = gx::peekDepth(gx::EFB_WIDTH - 1, gx::EFB_HEIGHT - 1);
        for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
            for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
                ASSERT_EQ(gx::peekDepth(x, y), depth) << c.w << " x " << c.h << ": row " << y << " column " << x;
    }
}

TEST_F(WiiVexoTest, BandsAndRefusedSizes)
{
    struct Case
    {
        u32 w, h;
        bool drawn;
        u32 width, main, lower, columns, rows;
    };
    const Case cases[] = {
        {320, 240, true, 320, 240, 0, 1, 1},     {640, 456, true, 640, 456, 0, 1, 1},
        {64, 600, true, 64, 456, 144, 1, 2},     {640, 912, true, 640, 456, 456, 1, 2},
        {640, 913, true, 640, 456, 457, 1, 3},   {854, 480, true, 640, 456, 24, 2, 2},
        {1024, 1024, true, 640, 456, 568, 2, 3}, {1025, 10, false, 0, 0, 0, 0, 0},
        {1280, 1000, false, 0, 0, 0, 0, 0},      {0, 10, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        GFXAdapter_WII::VexoBands bands;
        EXPECT_EQ(m_adapter->vexoBands(c.w, c.h, bands), c.drawn) << c.w << " x " << c.h;
        const u32 got[5] = {bands.width, bands.main, bands.lower, bands.columns, bands.rows};
        const u32 want[5] = {c.width, c.main, c.lower, c.columns, c.rows};
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(got[i], want[i]) << c.w << " x " << c.h << " field " << i;
    }

    // A 1280 x 1000 output is refused with a log: its texels and the frame
    // buffer stay as they were.
    const std::vector<u8> samples(16, 100);
    Texture* planes[3] = {plane(samples, 4, 4), plane(samples, 4, 4), plane(samples, 4, 4)};
    std::vector<u8> texels(size_t(1280) * 1000 * 4, 0xAB);
    Texture big(URI(Path("vexo_big"), 1));
    big.m_adapterimplementationData = texels.data();
    big.m_TexObj.data = texels.data();
    big.m_TexObj.dataSize = u32(texels.size());
    big.m_sizeX = 1280;
    big.m_sizeY = 1000;
    gx::clearEfb(0x123456FF, gx::DEPTH_MAX);
    Texture* textures[4] = {planes[0], planes[1], planes[2], &big};
    {
        LogSilencer silencer;
        m_adapter->drawVexo(textures, 4);
        gx::drawDone();
        EXPECT_EQ(silencer.count(), 1u);
    }
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](u8 v) { return v == 0xAB; }));
    EXPECT_EQ(gx::peekColor(0, 0), 0x123456FFu);
    EXPECT_EQ(gx::peekColor(639, 455), 0x123456FFu);

    // No output, or one without texels: nothing at all.
    Texture empty(URI(Path("vexo_empty"), 1));
    empty.m_sizeX = 16;
    empty.m_sizeY = 16;
    for (Texture* out : {static_cast<Texture*>(nullptr), &empty})
    {
        textures[3] = out;
        LogSilencer silencer;
        m_adapter->drawVexo(textures, 4);
        gx::drawDone();
        EXPECT_EQ(silencer.count(), 0u);
        EXPECT_EQ(gx::peekColor(320, 200), 0x123456FFu);
    }
}

TEST_F(WiiVexoTest, StateIsPutBackAfterTheFrame)
{
    m_adapter->clear(9, 0.2f, 0.4f, 0.6f, 1.0f);
    const std::vector<u8> luma(64, 120), chroma(16, 128);
    const std::vector<u8> got = convert(plane(luma, 8, 8), plane(chroma, 4, 4), plane(chroma, 4, 4), 8, 8);
    ASSERT_FALSE(got.empty());

    // The saved clear colour is the copy-clear colour and the cached one
    // again, and the frame buffer is painted with it (the restoring clear
    // paints, as every clear without the value 8 does).
    EXPECT_EQ(gx::peekColor(0, 0) & 0xFFFFFF00u, 0x33669900u);
    const gx::State& s = gx::getState();
    EXPECT_EQ(s.indStageCount, 0u);
    for (u32 k = 0; k < 4; ++k)
        EXPECT_EQ(s.konst[k], 0u) << k;
    for (u32 reg = 1; reg < 4; ++reg)
        for (u32 lane = 0; lane < 4; ++lane)
            EXPECT_EQ(s.tevRegs[reg][lane], 0) << reg;
    // Depth back to the default context; the viewport stays the frame's.
    EXPECT_FALSE(s.zCompare);
    EXPECT_FALSE(s.zUpdate);
    EXPECT_EQ(s.viewport[2], 8.0f);
}

TEST_F(WiiVexoTest, TheNeutralStateUndoesTheConversionStages)
{
    const std::vector<u8> luma(64, 120), chroma(16, 128);
    Texture* textures[3] = {plane(luma, 8, 8), plane(chroma, 4, 4), plane(chroma, 4, 4)};
    m_adapter->LockRendering();
    m_adapter->SetupYCbCrShader(textures, 3);
    const gx::State& s = gx::getState();
    ASSERT_EQ(s.tevStageCount, 4u);
    m_adapter->ResetYCbCrShader();
    m_adapter->UnlockRendering();

    EXPECT_EQ(s.tevStageCount, 1u);
    EXPECT_EQ(s.texGenCount, 1u);
    EXPECT_EQ(s.channelCount, 1u);
    EXPECT_EQ(s.indStageCount, 0u);
    for (u32 stage = 0; stage < 4; ++stage)
    {
        EXPECT_EQ(s.stages[stage].map, gx::TEX_MAP_NONE) << stage;
        EXPECT_EQ(s.stages[stage].colorIn[3], gx::CC_Zero) << stage;
        EXPECT_FALSE(s.stages[stage].colorClamp) << stage;
        EXPECT_EQ(s.stages[stage].alphaBias, gx::Bias_Zero) << stage;
    }
    for (u32 coord = 0; coord < 5; ++coord)
        EXPECT_EQ(s.texGens[coord].source, gx::TexGenSource(gx::TexGenSrc_Tex0 + coord)) << coord;
    for (u32 k = 0; k < 4; ++k)
        EXPECT_EQ(s.konst[k], 0u) << k;
    for (u32 reg = 1; reg < 4; ++reg)
        for (u32 lane = 0; lane < 4; ++lane)
            EXPECT_EQ(s.tevRegs[reg][lane], 0) << reg;
}

} // namespace
