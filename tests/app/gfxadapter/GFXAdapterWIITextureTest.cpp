// The console back end's textures: cooked files, run-time textures, tiling,
// stage binding and render targets, checked through the graphics stand-in.

#include "WiiTextureSupport.h"

#include "core/Log.h"
#include "engine/AdaptersInterfaces/RenderTarget.h"
#include "adapters/GFXAdapter_WII/TextureCooked_WII.h"
#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "engine/display/material/MaterialLayer.h"
#include "platform/gx/GxState.h"
#include "platform/gx/GxTestSupport.h"
#include "platform/gx/GxTiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace QAN;
using namespace WiiTextureTest;
using QANTools::TexCookFormat;
using QANTools::TexCookOptions;

namespace
{
// Overwrites four bytes in big-endian order, the order of the cooked header. The caller keeps at +
// 3 inside the file, since the index is not checked.
void setBE32(std::vector<u8>& file, size_t at, u32 v)
{
    file[at] = u8(v >> 24);
    file[at + 1] = u8(v >> 16);
    file[at + 2] = u8(v >> 8);
    file[at + 3] = u8(v);
}

// Draws a texture object at 1:1 with nearest sampling: its colour, or its
// alpha as grey.
void drawObject(const gx::TexObject& object, bool alphaAsGrey)
{
    gxtest::setup2D();
    gxtest::describeTextured();
    // The filter is changed on a copy, so the texture under test keeps the sampler settings other
    // checks look at.
    gx::TexObject nearest = object;
    gx::initTexObjectFilter(nearest, gx::Filter_Near, gx::Filter_Near);
    gx::loadTexObject(nearest, 0);
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setTevOrder(0, 0, 0, gx::Channel_None);
    // With a, b and c at zero the stage passes d through unchanged, so the pixel is the texel
    // itself. Choosing the texture's alpha for d shows it as grey in the colour channels, where a
    // crop or a peek can read it.
    gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, alphaAsGrey ? gx::CC_TexA : gx::CC_TexC);
    gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_TexA);
    gxtest::quadTextured(0, 0, f32(object.width), f32(object.height), 0.5f, 0xFFFFFFFF);
}

// The top-left w x h of the EFB, opaque, as a PNG.
void writeEfbCrop(const std::string& path, u32 w, u32 h)
{
    const u8* efb = gx::efbColorBytes();
    std::vector<u8> rgba(size_t(w) * h * 4);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
        {
            // Source rows are EFB_WIDTH pixels apart, destination rows w. Three bytes are copied
            // and alpha is set to 255, so alpha left in the frame buffer cannot affect a picture
            // comparison.
            std::memcpy(&rgba[(size_t(y) * w + x) * 4], efb + (size_t(y) * gx::EFB_WIDTH + x) * 4, 3);
            rgba[(size_t(y) * w + x) * 4 + 3] = 255;
        }
    // A failed ASSERT leaves just this helper. The calling test is marked as failed but carries on
    // with the next statement.
    ASSERT_TRUE(gx::writeRgbaPng(path.c_str(), rgba.data(), w, h));
}

// Normalised RMSE between two pictures by ImageMagick's compare; 2 when it
// cannot tell.
double rmse(const std::string& a, const std::string& b)
{
    // The tool prints its metric on the error stream, hence the redirection; null: drops the
    // difference picture. The text has the form 1234.5 (0.0188), and the part in brackets is the
    // value scaled to 0..1.
    const std::string command = "compare-im6.q16 -metric RMSE " + a + " " + b + " null: 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // A normalised error cannot exceed 1, so 2 is over every tolerance used here and a comparison
    // that did not run counts as a failure.
    if (!pipe)
        return 2.0;
    char text[256] = {};
    // One byte is held back for the terminator written below, which strchr and atof rely on.
    const size_t n = fread(text, 1, sizeof(text) - 1, pipe);
    pclose(pipe);
    text[n] = 0;
    const char* open = std::strchr(text, '(');
    return open ? std::atof(open + 1) : 2.0;
}

std::vector<u8> readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F(WiiFixture, CookedHeaderSettingsTable)
{
    struct Case
    {
        const char* name;
        TexCookFormat format;
        u32 mips;
        f32 bias;
        u32 anisotropy;
        TexturePixFormat pixFormat;
        gx::TexFormat texFormat;
        f32 wantBias;
        gx::Anisotropy wantAniso;
    };
    // The expected bias is the cooked one minus 0.7: 3.5 gives 2.8 and -1.0 gives -1.7.
    // Out-of-range values such as 4.0 and -4.5 count as 0 and give -0.7, as does 3.5 on a texture
    // without lower levels. Anisotropy 0, 1 and 2 stand for 4, 2 and 1, and 7 falls back to 4.
    const Case cases[] = {
        {"a.tga", TexCookFormat::RGBA8, 2, 4.0f, 0, TexturePixFormat::PF_RGBA, gx::TexFmt_RGBA8, -0.7f, gx::Aniso_4},
        {"b.tga", TexCookFormat::CMPR, 2, 3.5f, 1, TexturePixFormat::PF_DXT1, gx::TexFmt_CMPR, 2.8f, gx::Aniso_2},
        {"c.tga", TexCookFormat::I8, 0, 3.5f, 2, TexturePixFormat::PF_L8, gx::TexFmt_I8, -0.7f, gx::Aniso_1},
        {"d.tga", TexCookFormat::IA8, 1, -1.0f, 7, TexturePixFormat::PF_LA8, gx::TexFmt_IA8, -1.7f, gx::Aniso_4},
        {"e.tga", TexCookFormat::CMPA, 3, -4.5f, 1, TexturePixFormat::PF_CMPA, gx::TexFmt_CMPR, -0.7f, gx::Aniso_2},
    };
    for (const Case& c : cases)
    {
        TexCookOptions options;
        options.format = c.format;
        options.mipLevels = c.mips;
        options.lodBias = c.bias;
        options.anisotropy = c.anisotropy;
        options.wrapModeX = 1;
        Texture* t = load(c.name, cooked(rampPicture(64, 32), options));
        // ASSERT here, because the checks below describe an object that exists only after a
        // successful load.
        ASSERT_NE(t->m_adapterimplementationData, nullptr) << c.name;
        EXPECT_EQ(t->m_pixFormat, c.pixFormat) << c.name;
        EXPECT_EQ(t->m_mipMapLevels, c.mips) << c.name;
        EXPECT_EQ(t->getSizeX(), 64u);
        EXPECT_EQ(t->m_datasizeY, 32u);
        EXPECT_FLOAT_EQ(t->m_texelScaling.m_x, 1.0f / 64.0f);
        EXPECT_EQ(t->m_wrapModeX, 1u) << c.name;
        const gx::TexObject& o = t->m_TexObj;
        EXPECT_TRUE(o.valid) << c.name;
        EXPECT_EQ(o.format, c.texFormat) << c.name;
        // The mip flag and the largest level both follow the cooked count: 0 levels below the
        // first means no mipmapping and a maximum of 0.
        EXPECT_EQ(o.mipmap, c.mips != 0) << c.name;
        EXPECT_FLOAT_EQ(o.maxLod, f32(c.mips)) << c.name;
        EXPECT_NEAR(o.lodBias, c.wantBias, 1e-5) << c.name;
        EXPECT_EQ(o.maxAniso, c.wantAniso) << c.name;
        EXPECT_EQ(o.minFilter, gx::Filter_LinMipLin) << c.name;
        EXPECT_TRUE(o.edgeLod) << c.name;
        EXPECT_EQ(o.wrapS, gx::Wrap_Repeat) << c.name;
        // PF_CMPA is the one format in the table with a second image, so for the other rows the
        // alpha object has to stay invalid.
        EXPECT_EQ(t->m_TexObjA.valid, c.pixFormat == TexturePixFormat::PF_CMPA) << c.name;
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(WiiFixture, CmpaHalvesOneColourAndAlphaFromTheSecondLevel)
{
    // 64 x 64 with two levels below: each half holds 2048 + 512 + 128 bytes.
    const u32 half = 2048 + 512 + 128;
    struct Case
    {
        bool oneColor, alphaSecond;
        u32 colourW, colourSkip, alphaW, alphaSkip;
        f32 colourMaxLod, alphaMaxLod;
    };
    // One colour keeps just the last level of the colour half, 16 x 16 texels after 2048 + 512
    // bytes. Alpha from the second level skips the first 2048 bytes, starts at 32 x 32 and leaves
    // one level below. The two options are independent, so all four combinations are tried.
    const Case cases[] = {
        {false, false, 64, 0, 64, 0, 2.0f, 2.0f},
        {true, false, 16, 2048 + 512, 64, 0, 0.0f, 2.0f},
        {false, true, 64, 0, 32, 2048, 2.0f, 1.0f},
        {true, true, 16, 2048 + 512, 32, 2048, 0.0f, 1.0f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        TexCookOptions options;
        options.format = TexCookFormat::CMPA;
        options.mipLevels = 2;
        options.oneColor = c.oneColor;
        options.alphaFromSecondLevel = c.alphaSecond;
        const std::vector<u8> file = cooked(rampPicture(64, 64), options);
        // CMPR takes half a byte per texel, so a half is 2688 bytes and the file 172 + 5376 =
        // 5548. The options do not shrink the file; the skipped levels are dropped when it is
        // loaded.
        ASSERT_EQ(file.size(), 172u + 2 * half);
        // A name of its own for each case, so no case can meet the file of an earlier one.
        const std::string name = "cmpa" + std::to_string(n++) + ".tga";
        Texture* t = load(name.c_str(), file);
        const gx::TexObject& colour = t->m_TexObj;
        const gx::TexObject& alpha = t->m_TexObjA;
        ASSERT_TRUE(colour.valid && alpha.valid);
        EXPECT_EQ(colour.width, c.colourW);
        EXPECT_EQ(colour.height, c.colourW);
        EXPECT_EQ(colour.mipmap, !c.oneColor);
        EXPECT_FLOAT_EQ(colour.maxLod, c.colourMaxLod);
        EXPECT_EQ(alpha.width, c.alphaW);
        EXPECT_FLOAT_EQ(alpha.maxLod, c.alphaMaxLod);
        EXPECT_EQ(alpha.format, gx::TexFmt_CMPR);
        // The first byte of the allocation is the first level kept, also when larger levels were
        // skipped.
        EXPECT_EQ(colour.data, t->m_adapterimplementationData);
        // The library needs texture data on 32-byte boundaries, so the alpha image must begin a
        // multiple of 32 bytes after the colour.
        EXPECT_EQ(u64(alpha.data - colour.data) % 32, 0u);
        // Compares from the first kept level to the end of the half. With one colour that is the
        // 128 bytes from offset 172 + 2560; the alpha comparison below starts one whole half
        // later.
        EXPECT_EQ(std::memcmp(colour.data, &file[172 + c.colourSkip], half - c.colourSkip), 0);
        EXPECT_EQ(std::memcmp(alpha.data, &file[172 + half + c.alphaSkip], half - c.alphaSkip), 0);
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(WiiFixture, BadCookedFilesFailCleanly)
{
    TexCookOptions cmpa;
    cmpa.format = TexCookFormat::CMPA;
    cmpa.mipLevels = 2;
    const std::vector<u8> good = cooked(rampPicture(64, 64), cmpa);
    struct Case
    {
        const char* name;
        std::vector<u8> bytes;
        bool write;
    };
    std::vector<Case> cases;
    cases.push_back({"missing.tga", {}, false});
    // One byte less than the 172-byte header.
    cases.push_back({"short.tga", std::vector<u8>(good.begin(), good.begin() + 171), true});
    std::vector<u8> signature = good;
    signature[7] = 1;
    cases.push_back({"signature.tga", signature, true});
    std::vector<u8> levels = good;
    // A level count far beyond what a 64 x 64 picture can have, in a file that is otherwise
    // intact.
    setBE32(levels, 44 + 28, 30);
    cases.push_back({"levels.tga", levels, true});
    // A header claiming 65535 x 65535 texels with 64 bytes behind it: the size has to be judged
    // against the bytes present before anything is allocated or copied from it.
    std::vector<u8> huge(good.begin(), good.begin() + 172 + 64);
    setBE32(huge, 44 + 12, 65535);
    setBE32(huge, 44 + 16, 65535);
    cases.push_back({"huge.tga", huge, true});
    // The alpha half loses its last level: it no longer fits its half.
    cases.push_back({"halves.tga", std::vector<u8>(good.begin(), good.end() - 64), true});
    // With one colour the level used begins at 2560 of its half and needs 128 bytes, but each half
    // is cut to 2600 and has 40 left. The offset of the chosen level has to be counted in the
    // check, not just that level's size.
    std::vector<u8> oneColour = good;
    setBE32(oneColour, 44 + 40, 1);
    oneColour.resize(172 + 2 * 2600);
    cases.push_back({"onecolour.tga", oneColour, true});

    // The loads below are expected to fail, so their log output is kept out of the test's.
    LogSilencer quiet;
    for (const Case& c : cases)
    {
        if (c.write)
            writeCooked(c.name, c.bytes);
        Texture* t = newTexture(c.name);
        // A failed load returns 0 and must leave the texture as if nothing had been tried: no
        // allocation and no valid object.
        EXPECT_EQ(m_adapter->loadTexture(t, t->getPath()), 0) << c.name;
        EXPECT_EQ(t->m_adapterimplementationData, nullptr) << c.name;
        EXPECT_FALSE(t->m_TexObj.valid) << c.name;
        // Nothing bound from a failed load.
        m_adapter->SetTexture(0, t, 1);
        EXPECT_EQ(m_adapter->getStageTexture(0), nullptr) << c.name;
    }
    // The same checks without the file system, byte by byte.
    CookedTextureLayout_WII layout;
    // Steps of 97 put cuts both inside the header and in the texels. The last one, 5529, is 19
    // bytes short of the full 5548.
    for (size_t cut = 0; cut < good.size(); cut += 97)
        EXPECT_NE(readCookedTexture_WII(good.data(), u32(cut), layout), CookedTexture_Ok) << cut;
    EXPECT_EQ(readCookedTexture_WII(good.data(), u32(good.size()), layout), CookedTexture_Ok);
}

TEST_F(WiiFixture, CookedTexturesDrawLikeTheirSource)
{
    const std::string dir = gxtest::tempDir();
    const std::string src = dir + "/src.png";
    // Four coloured corners with a disc give smooth ramps and an edge, while alpha rises from left
    // to right. Colour and alpha therefore differ, and a swapped, flipped or shifted image stands
    // out.
    ASSERT_EQ(gxtest::run("convert-im6.q16 -size 64x64 xc: -sparse-color Bilinear '0,0 red 63,0 yellow 0,63 blue "
                          "63,63 lime' -fill '#208040' -draw 'circle 32,32 32,20' -alpha set -channel A -fx "
                          "'0.2+0.8*i/w' +channel -depth 8 -define png:color-type=6 " + src),
              0);
    QANTools::TexCookPicture picture;
    ASSERT_TRUE(QANTools::readPngPicture(src.c_str(), picture));
    const std::string colour = dir + "/colour.png", grey = dir + "/grey.png", alpha = dir + "/alpha.png";
    ASSERT_EQ(gxtest::run("convert-im6.q16 " + src + " -alpha off " + colour), 0);
    ASSERT_EQ(gxtest::run("convert-im6.q16 " + src + " -alpha off -grayscale Rec601Luma " + grey), 0);
    ASSERT_EQ(gxtest::run("convert-im6.q16 " + src + " -alpha extract " + alpha), 0);
    // References for the reduced case: one colour draws the 16 x 16 level, a quarter of 64, and
    // alpha from the second level draws 32 x 32.
    const std::string colour16 = dir + "/colour16.png", alpha32 = dir + "/alpha32.png";
    ASSERT_EQ(gxtest::run("convert-im6.q16 " + colour + " -scale 25% " + colour16), 0);
    ASSERT_EQ(gxtest::run("convert-im6.q16 " + alpha + " -scale 50% " + alpha32), 0);
    // The DDS is unpacked again by ImageMagick to serve as reference, so the loss of its
    // compression is in both pictures and the cooked copy has to match without tolerance.
    const std::string dds = dir + "/in.dds", ddsBack = dir + "/dds.png";
    ASSERT_EQ(gxtest::run("convert-im6.q16 " + src + " -define dds:compression=dxt1 -define dds:mipmaps=0 " + dds), 0);
    ASSERT_EQ(gxtest::run("convert-im6.q16 " + dds + " -alpha off " + ddsBack), 0);

    struct Case
    {
        const char* name;
        TexCookFormat format;
        bool fromDds, oneColor, alphaSecond;
        // What is drawn: the colour image, its alpha, the alpha image.
        const std::string* colourRef;
        const std::string* alphaRef;
        bool alphaImage;
        // 0 for formats that keep the texels exact, a little for rounding to grey, more for block
        // compression.
        double tolerance;
    };
    const Case cases[] = {
        {"rgba8.tga", TexCookFormat::RGBA8, false, false, false, &colour, &alpha, false, 0.0},
        {"cmpr.tga", TexCookFormat::CMPR, false, false, false, &colour, nullptr, false, 0.04},
        {"dds.tga", TexCookFormat::CMPR, true, false, false, &ddsBack, nullptr, false, 0.0},
        {"i8.tga", TexCookFormat::I8, false, false, false, &grey, nullptr, false, 0.005},
        {"ia8.tga", TexCookFormat::IA8, false, false, false, &grey, &alpha, false, 0.005},
        {"cmpa.tga", TexCookFormat::CMPA, false, false, false, &colour, &alpha, true, 0.04},
        // The 16 x 16 level has four times the ramp per block: the encoder's
        // error grows; a level read from the wrong place is far beyond it.
        {"cmpa1.tga", TexCookFormat::CMPA, false, true, true, &colour16, &alpha32, true, 0.08},
    };
    for (const Case& c : cases)
    {
        const std::string drawn = dir + "/" + c.name + ".png";
        TexCookOptions options;
        options.format = c.format;
        options.mipLevels = 2;
        options.oneColor = c.oneColor;
        options.alphaFromSecondLevel = c.alphaSecond;
        std::vector<u8> file;
        std::string error;
        if (c.fromDds)
            ASSERT_TRUE(QANTools::cookTextureFromDds(readFile(dds), options, file, error)) << error;
        else
            file = cooked(picture, options);
        Texture* t = load(c.name, file);
        ASSERT_TRUE(t->m_TexObj.valid) << c.name;
        drawObject(t->m_TexObj, false);
        // The crop takes the size of the object, not of the source, since the reduced case draws a
        // smaller level.
        writeEfbCrop(drawn, t->m_TexObj.width, t->m_TexObj.height);
        EXPECT_LE(rmse(drawn, *c.colourRef), c.tolerance + 1e-4) << c.name << " colour";
        if (c.alphaRef)
        {
            // A PF_CMPA texture carries alpha as the colour of its second image, so that image is
            // drawn as it is. The other formats have alpha in the same texels and need it turned
            // into grey.
            const gx::TexObject& object = c.alphaImage ? t->m_TexObjA : t->m_TexObj;
            drawObject(object, !c.alphaImage);
            const std::string drawnAlpha = dir + "/alpha_" + c.name + ".png";
            writeEfbCrop(drawnAlpha, object.width, object.height);
            EXPECT_LE(rmse(drawnAlpha, *c.alphaRef), c.tolerance + 1e-4) << c.name << " alpha";
        }
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    // The pictures are removed only after a full pass; on a failure they are what shows the
    // difference.
    if (!HasFailure())
        gxtest::run("rm -rf " + dir);
    else
        std::printf("pictures kept in %s\n", dir.c_str());
}

TEST(TileForWii, PartialBlocksStayInsideSourceAndTexture)
{
    struct Case
    {
        u32 w, h, bits;
    };
    // 13 x 7 leaves partial blocks at the right and bottom edges, 16 x 8 has whole ones only, and
    // the smallest sizes fill a fraction of a single block.
    const Case cases[] = {{13, 7, 32}, {13, 7, 24}, {13, 7, 16}, {13, 7, 8}, {16, 8, 32}, {3, 2, 8}, {1, 1, 24}};
    for (const Case& c : cases)
    {
        const u32 bytes = c.bits / 8;
        // Exact sizes: the sanitizer sees any step outside.
        std::vector<u8> src(size_t(c.w) * c.h * bytes);
        // The step of 7 makes neighbouring bytes differ, so a texel or channel taken from the
        // wrong place changes the result.
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = u8(i * 7 + 3);
        std::vector<u8> rgba(size_t(c.w) * c.h * 4);
        for (size_t i = 0; i < size_t(c.w) * c.h; ++i)
        {
            const u8* p = &src[i * bytes];
            u8* q = &rgba[i * 4];
            if (c.bits == 32)
                std::memcpy(q, p, 4);
            else if (c.bits == 24)
                q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = 255;
            else if (c.bits == 16)
            {
                // The low byte of a 16-bit texel is intensity and the high byte alpha. Copying
                // into v avoids an unaligned read.
                u16 v;
                std::memcpy(&v, p, 2);
                q[0] = u8(v), q[3] = u8(v >> 8);
            }
            else
                q[0] = p[0];
        }
        // The stand-in's tests tile independently of the back end.
        const std::vector<u8> want = c.bits == 8    ? gxtest::tileI8(rgba, c.w, c.h)
                                     : c.bits == 16 ? gxtest::tileIA8(rgba, c.w, c.h)
                                                    : gxtest::tileRGBA8(rgba, c.w, c.h);
        // Sizes are rounded up to whole blocks: 13 x 7 at 8 bits needs 2 x 2 blocks of 32 bytes,
        // 128 in all, and at 32 bits 4 x 2 blocks of 64 bytes, 512 in all.
        const u32 size = GDK_buffer_TiledSize(c.w, c.h, c.bits);
        ASSERT_EQ(size, want.size()) << c.w << "x" << c.h << "@" << c.bits;
        // Filled with 0xEE so that padding which is skipped instead of written differs from the
        // expected zeros.
        std::vector<u8> dst(size, 0xEE);
        EXPECT_EQ(GDK_buffer_TileForWii(dst.data(), size, src.data(), u32(src.size()), c.w, c.h, c.bits, true), size);
        // 24-bit padding texels keep alpha 0 like every other padding.
        EXPECT_EQ(dst, want) << c.w << "x" << c.h << "@" << c.bits;
        if (c.bits == 32)
        {
            // Read back, the tiles give the rows they were made from.
            std::vector<u8> back(rgba.size(), 0xEE);
            EXPECT_TRUE(GDK_buffer_UntileRGBA8ForWii(back.data(), u32(back.size()), dst.data(), size, c.w, c.h));
            EXPECT_EQ(back, rgba) << c.w << "x" << c.h;
            // Both refusals, a tiled source one byte short and a destination one byte short, have
            // to come before the first write, so one buffer serves for the two and must still hold
            // its filling.
            std::vector<u8> untouched(rgba.size(), 0xEE);
            EXPECT_FALSE(
                GDK_buffer_UntileRGBA8ForWii(untouched.data(), u32(untouched.size()), dst.data(), size - 1, c.w, c.h));
            EXPECT_FALSE(
                GDK_buffer_UntileRGBA8ForWii(untouched.data(), u32(untouched.size()) - 1, dst.data(), size, c.w, c.h));
            EXPECT_EQ(untouched, std::vector<u8>(rgba.size(), 0xEE));
        }

        // The return value is the number of bytes written, so 0 means refusal. A destination one
        // byte short has to stay untouched, with no partial tiling up to the end.
        std::vector<u8> small(size - 1, 0xEE);
        EXPECT_EQ(GDK_buffer_TileForWii(small.data(), size - 1, src.data(), u32(src.size()), c.w, c.h, c.bits, true),
                  0u);
        EXPECT_EQ(small, std::vector<u8>(size - 1, 0xEE));
        EXPECT_EQ(GDK_buffer_TileForWii(dst.data(), size, src.data(), u32(src.size()) - 1, c.w, c.h, c.bits, true),
                  0u);
    }
    // 12 bits a texel is not a supported depth and is refused although the buffers are large
    // enough.
    u8 any[64];
    EXPECT_EQ(GDK_buffer_TileForWii(any, 64, any, 64, 2, 2, 12, true), 0u);
    // Swapped source orders: A, R, G, B and B, G, R.
    const u8 argb[4] = {1, 2, 3, 4}, bgr[3] = {7, 8, 9};
    u8 out[64];
    // With the last argument false, 32-bit texels are read with alpha first: 1 and 2 open the tile
    // as alpha and red, 3 and 4 follow in its second half as green and blue.
    ASSERT_EQ(GDK_buffer_TileForWii(out, 64, argb, 4, 1, 1, 32, false), 64u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[32], 3);
    EXPECT_EQ(out[33], 4);
    // A 24-bit source has no alpha, so 255 is put in. Red comes from the third byte, 9, and blue
    // from the first, 7.
    ASSERT_EQ(GDK_buffer_TileForWii(out, 64, bgr, 3, 1, 1, 24, false), 64u);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(out[32], 8);
    EXPECT_EQ(out[33], 7);
}

TEST(TileForWii, PlaneRegionRefusesShortBuffersAndWritesNothing)
{
    // A 16 x 8 texture (two tiles across, two down) and a 12 x 6 region of
    // rows 20 bytes apart.
    const u32 size = GDK_buffer_TiledSize(16, 8, 8);
    ASSERT_EQ(size, 4u * 32u);
    // The last row needs its 12 texels but no gap after them, so five strides and 12 bytes, 112 in
    // all, are exactly enough. The gaps hold 0x42 too; copying them by mistake would raise the
    // count below.
    std::vector<u8> src(20 * 5 + 12, 0x42);
    struct Case
    {
        const char* what;
        u32 dstSize, srcSize, stride;
        bool ok;
    };
    // Each refused row is wrong by a single unit: one byte of texture, one byte of source, or a
    // stride of 11 for 12 texels.
    const Case cases[] = {
        {"exact buffers", size, u32(src.size()), 20, true},
        {"texture one byte short", size - 1, u32(src.size()), 20, false},
        {"source one byte short", size, u32(src.size()) - 1, 20, false},
        {"stride under the width", size, u32(src.size()), 11, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The buffer always has its full size and only the size passed in is shortened, so any
        // write made despite a refusal is seen in the count.
        std::vector<u8> dst(size, 0xEE);
        EXPECT_EQ(GDK_buffer_TilePlaneI8ForWii(dst.data(), c.dstSize, 16, 8, src.data(), c.srcSize, c.stride, 12, 6),
                  c.ok);
        u32 written = 0;
        for (u8 texel : dst)
            written += texel == 0x42 ? 1 : 0;
        EXPECT_EQ(written, c.ok ? 12u * 6u : 0u);
    }
}

// Every texel of a plane region tiled into I8 blocks against the layout
// worked out texel by texel here: regions in whole and partial blocks and
// pairs of blocks, regions clipped to the texture, rows with a border, and
// every texel outside the region left as it was; by the caller alone and
// shared with three drawing threads (large regions, their rows of blocks
// cut unevenly, the last one partial); both vector forms where the host has
// AVX2 (rows of blocks in odd and even counts of pairs, pairs after the last
// four blocks).
TEST(TileForWii, PlaneRegionTexelsLandInTheirBlocks)
{
    struct Case
    {
        u32 dstW, dstH, w, h, stride;
    };
    // 24 x 4 receives a 40 x 9 region, so clipping happens on both axes; 520 x 130 receives one
    // that is just one texel too wide. The other regions fit, some ending inside a block.
    const Case cases[] = {
        {854, 480, 854, 480, 918}, {427, 240, 427, 240, 491}, {16, 8, 12, 6, 20}, {16, 8, 16, 8, 16},
        {17, 9, 17, 9, 17},        {40, 12, 33, 11, 40},      {24, 4, 40, 9, 41}, {8, 4, 7, 3, 7},
        {1, 1, 1, 1, 1},           {64, 16, 48, 13, 64},      {300, 230, 297, 229, 301},
        {520, 130, 521, 127, 530},
    };
    // Each size runs four times, with and without AVX2 and with one and four drawing threads. The
    // expected bytes do not depend on either setting.
    for (const bool avx2 : {true, false})
    for (const u32 threads : {1u, 4u})
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " into " << c.dstW << "x" << c.dstH << ", " << threads
                                        << " threads" << (avx2 ? "" : ", sse2"));
        gx::allowAvx2(avx2);
        gx::setDrawThreads(threads);
        // The source ends with the last texel of the last row, without the rest of its stride, so
        // a read past the region leaves the allocation.
        std::vector<u8> src(size_t(c.h - 1) * c.stride + c.w);
        // A step of 37 alone repeats every 256 bytes. Adding i / 251 shifts the pattern slowly, so
        // rows a multiple of 256 apart do not look the same.
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = u8(i * 37 + i / 251);
        const u32 size = GDK_buffer_TiledSize(c.dstW, c.dstH, 8);
        std::vector<u8> want(size, 0xEE), got(size, 0xEE);
        const u32 blocksX = (c.dstW + 7) / 8;
        for (u32 y = 0; y < std::min(c.h, c.dstH); ++y)
            for (u32 x = 0; x < std::min(c.w, c.dstW); ++x)
                want[(size_t(y / 4) * blocksX + x / 8) * 32 + (y % 4) * 8 + x % 8] = src[size_t(y) * c.stride + x];
        EXPECT_TRUE(GDK_buffer_TilePlaneI8ForWii(got.data(), size, c.dstW, c.dstH, src.data(), u32(src.size()),
                                                 c.stride, c.w, c.h));
        EXPECT_EQ(got, want);
    }
    // Both settings are global to the library and would otherwise carry over into the tests that
    // follow.
    gx::allowAvx2(true);
    gx::setDrawThreads(1);
}

TEST_F(WiiFixture, RunTimeTexturesHoldWhatWasWritten)
{
    // 13 x 7 is no multiple of the 4 x 4 block, so the right and bottom blocks hold padding.
    const u32 w = 13, h = 7;
    const QANTools::TexCookPicture picture = rampPicture(w, h);
    std::vector<u8> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        std::memcpy(&rgb[i * 3], &picture.rgba[i * 4], 3);
    struct Case
    {
        TexturePixFormat format;
        const u8* pixels;
    };
    // The RGB pixels are the RGBA ones without alpha, so both cases must draw the same colours.
    const Case cases[] = {{TexturePixFormat::PF_RGBA, picture.rgba.data()}, {TexturePixFormat::PF_RGB, rgb.data()}};
    for (const Case& c : cases)
    {
        Texture* t = newTexture("");
        m_adapter->loadFromMemory(c.pixels, Size{w, h}, t, c.format, 0, 0, 0);
        ASSERT_TRUE(t->m_TexObj.valid);
        EXPECT_EQ(t->m_TexObj.format, gx::TexFmt_RGBA8);
        EXPECT_EQ(t->m_TexObj.wrapS, gx::Wrap_Clamp);
        EXPECT_EQ(t->m_mipMapLevels, 0u);
        LOCKED_TEXTURE locked;
        m_adapter->lockTexture(t, &locked, 0);
        // The pitch is given in texels, 13, not in bytes. The pointer leads to the tiled memory
        // itself, so a caller that writes through it has to write tiles, not rows.
        EXPECT_EQ(locked.m_pitch, w);
        EXPECT_EQ(locked.mp_Bits, t->m_adapterimplementationData);
        drawObject(t->m_TexObj, false);
        u32 wrong = 0;
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
            {
                const u8* p = &picture.rgba[(y * w + x) * 4];
                // Alpha is masked out on both sides, because the RGB case has none to compare.
                const u32 want = (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8);
                wrong += (gx::peekColor(x, y) & 0xFFFFFF00u) != want;
            }
        EXPECT_EQ(wrong, 0u) << u32(c.format);
    }

    // Other formats are made but left zero; PF_CMPA keeps an I8 alpha image
    // after its 16-bit colour.
    Texture* t = newTexture("");
    m_adapter->loadFromMemory(picture.rgba.data(), Size{w, h}, t, TexturePixFormat::PF_CMPA, 0, 0, 0);
    ASSERT_TRUE(t->m_TexObj.valid && t->m_TexObjA.valid);
    EXPECT_EQ(t->m_TexObj.format, gx::TexFmt_RGB565);
    EXPECT_EQ(t->m_TexObjA.format, gx::TexFmt_I8);
    // The alpha image starts right behind the colour image. RGB565 blocks are 4 x 4 texels in 32
    // bytes, so 13 x 7 takes 4 x 2 blocks and the alpha begins at byte 256.
    EXPECT_EQ(t->m_TexObjA.data, t->m_TexObj.data + gx::getTexBufferSize(w, h, gx::TexFmt_RGB565, false, 0));
    for (u32 i = 0; i < t->m_TexObj.dataSize + t->m_TexObjA.dataSize; ++i)
        ASSERT_EQ(static_cast<const u8*>(t->m_adapterimplementationData)[i], 0) << i;

    // A size the library cannot describe makes nothing.
    LogSilencer quiet;
    Texture* wide = newTexture("");
    // The library's limit is 1024 texels a side. The misuse count at the end shows that the size
    // is refused before it reaches the library.
    m_adapter->createTexture(wide, 2048, 4, 1, TexturePixFormat::PF_RGBA, 0, 0);
    EXPECT_EQ(wide->m_adapterimplementationData, nullptr);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(WiiFixture, StageBindingAndSamplerState)
{
    Texture* plain = newTexture("");
    m_adapter->createTexture(plain, 8, 8, 1, TexturePixFormat::PF_RGBA, 0, 0);
    Texture* split = newTexture("");
    m_adapter->createTexture(split, 8, 8, 1, TexturePixFormat::PF_CMPA, 0, 0);
    // Created without texels, so binding it has to count as binding nothing.
    Texture* empty = newTexture("");
    const gx::State& gs = gx::getState();

    // Wrap modes by sampler type, for every later bind.
    struct WrapCase
    {
        int type, mode;
        gx::WrapMode s, t;
    };
    // Type 1 changes T, type 2 changes S, and type 0 sets both. The rows build on each other: the
    // border row still expects the mirrored T of the row before it, so their order matters.
    const WrapCase wraps[] = {{0, GFX_TEXADRESSMODE_WRAP, gx::Wrap_Repeat, gx::Wrap_Repeat},
                              {1, GFX_TEXADRESSMODE_MIRROR, gx::Wrap_Repeat, gx::Wrap_Mirror},
                              {2, GFX_TEXADRESSMODE_BORDER, gx::Wrap_Clamp, gx::Wrap_Mirror},
                              {1, GFX_TEXADRESSMODE_CLAMP, gx::Wrap_Clamp, gx::Wrap_Clamp}};
    for (const WrapCase& w : wraps)
    {
        // The modes are set for stage 5 but looked up on stage 0: they apply to whichever stage is
        // bound next, not to the stage named here.
        m_adapter->setSamplerState(5, GFX_SAMPLERSTATETYPE(w.type), w.mode);
        m_adapter->SetTexture(0, plain, 1);
        EXPECT_EQ(gs.maps[0].wrapS, w.s);
        EXPECT_EQ(gs.maps[0].wrapT, w.t);
    }

    // Filtering 0 leaves nearest sampling on the texture for good.
    m_adapter->SetTexture(2, plain, 0);
    EXPECT_EQ(gs.maps[2].minFilter, gx::Filter_Near);
    m_adapter->SetTexture(3, plain, 1);
    EXPECT_EQ(gs.maps[3].magFilter, gx::Filter_Near);
    EXPECT_EQ(m_adapter->getStageTexture(3), plain);
    // A plain texture leaves the next map alone; PF_CMPA puts its alpha there.
    EXPECT_EQ(m_adapter->getStageTexture(4), nullptr);
    // A PF_CMPA texture takes two maps, 5 for colour and 6 for alpha, so whatever was bound to the
    // next stage is replaced.
    m_adapter->SetTexture(5, split, 1);
    EXPECT_EQ(gs.maps[5].data, split->m_TexObj.data);
    EXPECT_EQ(gs.maps[6].data, split->m_TexObjA.data);
    EXPECT_EQ(m_adapter->getStageTexture(6), split);
    m_adapter->setSeparateAlphaTexture(7, plain, 0);
    EXPECT_EQ(gs.maps[7].data, plain->m_TexObj.data);
    // Tried with both values of the flag, since the stage has to end up with this texture either
    // way.
    m_adapter->setSeparateAlphaTexture(7, plain, 1);
    EXPECT_EQ(m_adapter->getStageTexture(7), plain);
    // The last stage has no next map to spill into.
    m_adapter->SetTexture(7, split, 1);
    EXPECT_EQ(m_adapter->getStageTexture(7), split);
    // Nothing to bind clears the entry.
    m_adapter->SetTexture(3, empty, 1);
    EXPECT_EQ(m_adapter->getStageTexture(3), nullptr);
    m_adapter->SetTexture(5, nullptr, 1);
    EXPECT_EQ(m_adapter->getStageTexture(5), nullptr);
    // Freed texels leave no stage pointing at them.
    m_adapter->cleanupTexture(split);
    EXPECT_EQ(split->m_adapterimplementationData, nullptr);
    EXPECT_EQ(m_adapter->getStageTexture(6), nullptr);
    EXPECT_EQ(m_adapter->getStageTexture(7), nullptr);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(WiiFixture, RenderTargetsCopyTheFrameBuffer)
{
    struct Case
    {
        int width;
        TexturePixFormat format;
    };
    // The format follows from the target's width: 320 texels give PF_CMPA, 640 give PF_RGBA.
    const Case cases[] = {{320, TexturePixFormat::PF_CMPA}, {640, TexturePixFormat::PF_RGBA}};
    // The background colour start-up gives is what a copy clears to.
    m_adapter->setBackgroundColor(1.0f, 0.0f, 1.0f);
    for (const Case& c : cases)
    {
        renderTarget target;
        target.m_Texture = newTexture("");
        target.m_area[2] = c.width;
        target.m_area[3] = 16;
        m_adapter->initialiseRenderTarget(&target);
        ASSERT_NE(target.m_Texture->m_adapterimplementationData, nullptr);
        EXPECT_EQ(target.m_Texture->m_pixFormat, c.format) << c.width;
        // A second set-up keeps the texels it has.
        void* texels = target.m_Texture->m_adapterimplementationData;
        m_adapter->initialiseRenderTarget(&target);
        EXPECT_EQ(target.m_Texture->m_adapterimplementationData, texels);

        // Disabling copies the frame buffer's rectangle into the colour image.
        m_adapter->enableRenderTarget(&target);
        gx::clearEfb(0x336699FF, gx::DEPTH_MAX);
        m_adapter->disableRenderTarget(&target);
        // Magenta with alpha 0, in red, green, blue, alpha order: FF 00 FF 00.
        EXPECT_EQ(m_adapter->getCurrentClearColor(), 0xFF00FF00u) << "the background colour, alpha 0";
        drawObject(target.m_Texture->m_TexObj, false);
        const u32 got = gx::peekColor(5, 5) & 0xFFFFFF00u;
        // PF_CMPA targets keep 16-bit colour, with 5 bits for red and blue and 6 for green. 0x99
        // is 153 and comes back as about 156, so a difference of up to 4 is allowed.
        EXPECT_NEAR(f64(got >> 24), 0x33, 4) << c.width;
        EXPECT_NEAR(f64((got >> 16) & 0xFF), 0x66, 4) << c.width;
        EXPECT_NEAR(f64((got >> 8) & 0xFF), 0x99, 4) << c.width;

        // In the alpha pass a PF_CMPA target's alpha image takes the green.
        if (c.format == TexturePixFormat::PF_CMPA)
        {
            // The clear flag fills the target's area with its background.
            target.m_BackGroundColor = 0x40C080FF;
            m_adapter->setGlobalColor(Color::white());
            // Starting an impostor pushes one matrix and stopping it pops that matrix, so each
            // start needs its stop. The alpha pass in between uses the same entry.
            const u32 depth = m_adapter->m_worldViewProj.getStackDepth();
            m_adapter->startImpostorRendering(&target, 0, 0, f32(c.width), 16, 1);
            EXPECT_EQ(m_adapter->m_worldViewProj.getStackDepth(), depth + 1);
            // Row 8 lies inside the 16 rows of the target and row 17 below them, so the pair shows
            // that the fill stops at the edge.
            EXPECT_EQ(gx::peekColor(100, 8), 0x40C080FFu);
            EXPECT_NE(gx::peekColor(100, 17), 0x40C080FFu) << "outside the target's area";
            m_adapter->startImpostorAlphaRendering(&target);
            EXPECT_EQ(m_adapter->getCurrentRTPass(), GFXAdapter_WII::RT_PASS_ALPHA);
            // The three channels differ, so the result tells which one was copied: C0 is the
            // green. An I8 texel returns its value in all four channels, hence 0xC0C0C0C0.
            gx::clearEfb(0x20C040FF, gx::DEPTH_MAX);
            m_adapter->stopImpostorRendering(&target);
            EXPECT_EQ(m_adapter->getCurrentRTPass(), GFXAdapter_WII::RT_PASS_COLOR);
            EXPECT_EQ(m_adapter->m_worldViewProj.getStackDepth(), depth);
            drawObject(target.m_Texture->m_TexObjA, false);
            EXPECT_EQ(gx::peekColor(5, 5), 0xC0C0C0C0u);
        }
        // After a resize the target is PF_CMPA in both cases, also the one that started as PF_RGBA
        // at width 640.
        m_adapter->resizeRenderTarget(&target, Size{64, 8});
        EXPECT_EQ(target.m_Texture->m_TexObj.width, 64u);
        EXPECT_EQ(target.m_Texture->m_pixFormat, TexturePixFormat::PF_CMPA);
        // The texels are released but the Texture stays with the target, so its pointer can still
        // be checked.
        m_adapter->cleanupRenderTarget(&target);
        EXPECT_EQ(target.m_Texture->m_adapterimplementationData, nullptr);
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(WiiFixture, FreeingATargetTextureReleasesItsAfterEffectSlot)
{
    renderTarget full, part;
    full.m_Texture = newTexture("");
    part.m_Texture = newTexture("");
    m_adapter->createTexture(full.m_Texture, 32, 32, 1, TexturePixFormat::PF_RGBA, 0, 0);
    // A partial target borrows the full one's texels.
    part.m_Texture->m_adapterimplementationData = full.m_Texture->m_adapterimplementationData;
    m_adapter->setAFXRenderTarget(GFXAdapter_WII::AFX_FB, &full);
    m_adapter->setAFXRenderTarget(GFXAdapter_WII::AFX_PART_RT_1, &part);
    // The borrower goes first. Its slot and pointer are cleared, while the full target keeps its
    // texels and its own slot until its turn comes.
    m_adapter->cleanupBaseTexture(part.m_Texture);
    EXPECT_EQ(m_adapter->getAFXRenderTarget(GFXAdapter_WII::AFX_PART_RT_1), nullptr);
    EXPECT_EQ(part.m_Texture->m_adapterimplementationData, nullptr);
    ASSERT_NE(full.m_Texture->m_adapterimplementationData, nullptr);
    EXPECT_EQ(m_adapter->getAFXRenderTarget(GFXAdapter_WII::AFX_FB), &full);
    m_adapter->cleanupBaseTexture(full.m_Texture);
    EXPECT_EQ(m_adapter->getAFXRenderTarget(GFXAdapter_WII::AFX_FB), nullptr);
    EXPECT_EQ(full.m_Texture->m_adapterimplementationData, nullptr);
    // A null texture is accepted and ignored.
    m_adapter->cleanupBaseTexture(nullptr);
}

// Pictures as ImageMagick writes them when left to choose (a palette for few
// colours, grey for grey) or when told to (grey with alpha, 16 bits, a
// transparency chunk) are read and cooked to the texels of their 8-bit RGBA
// twin.
TEST(TexCookPng, EveryKindOfPngCooksLikeItsRgba8Twin)
{
    const std::string dir = gxtest::tempDir();
    const std::string im = "convert-im6.q16 ";
    const std::string rgba = dir + "/rgba.png";
    // Colour changes in both directions and alpha from top to bottom, starting at 0.3, so each
    // reduced kind has something to keep or lose.
    ASSERT_EQ(gxtest::run(im + "-size 24x20 xc: -sparse-color Bilinear '0,0 red 23,0 yellow 0,19 blue 23,19 lime' "
                               "-alpha set -channel A -fx '0.3+0.7*j/h' +channel -depth 8 -define png:color-type=6 " +
                          rgba),
              0);
    const struct
    {
        const char* name;
        std::string make; // ImageMagick arguments after the input and before the output
        std::string input;
        u8 colourType; // what the PNG header must say, so the case is what it claims
        u8 bitDepth;
        bool transparencyChunk;
        const char* format = ""; // ImageMagick's output format prefix
    } cases[] = {
        {"one colour", "", "-size 8x8 xc:'rgb(200,40,90)'", 3, 1, false},
        {"palette", "-alpha off -colors 16 -define png:color-type=3", rgba, 3, 4, false},
        // Alpha 0 or 1 only: a palette with a transparency chunk.
        {"palette with transparency", "-alpha off -colors 16 -alpha set -channel A -fx 'i<8?0:1' +channel", rgba, 3, 8,
         true, "png8:"},
        {"grey", "-alpha off -colorspace Gray -define png:color-type=0 -depth 8", rgba, 0, 8, false},
        {"grey, 1 bit",
         "-alpha off -colorspace Gray -threshold 50% -define png:bit-depth=1 -define png:color-type=0", rgba, 0, 1,
         false},
        {"grey with alpha", "-colorspace Gray -define png:color-type=4 -depth 8", rgba, 4, 8, false},
        // 16-bit samples that are 8-bit ones widened (v * 257), so the twin's
        // narrowing by ImageMagick and libpng's scaling agree.
        {"16 bits a channel", "-define png:bit-depth=16 -define png:color-type=6", rgba, 6, 16, false},
        {"16-bit grey", "-alpha off -colorspace Gray -depth 8 -define png:bit-depth=16 -define png:color-type=0", rgba,
         0, 16, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string png = dir + "/kind.png", twin = dir + "/twin.png";
        ASSERT_EQ(gxtest::run(im + c.input + " " + c.make + " " + c.format + png), 0);
        const std::vector<u8> file = readFile(png);
        // The PNG header puts width and height at bytes 16 to 23, bit depth at 24 and colour type
        // at 25, so more than 26 bytes covers both reads.
        ASSERT_GT(file.size(), 26u);
        EXPECT_EQ(file[25], c.colourType);
        EXPECT_EQ(file[24], c.bitDepth);
        const std::string chunks(file.begin(), file.end());
        EXPECT_EQ(chunks.find("tRNS") != std::string::npos, c.transparencyChunk);
        // The twin is made from the PNG under test, not from the original picture. Losses from the
        // palette or from the threshold are then in both, and what is left to compare is the
        // reading.
        ASSERT_EQ(gxtest::run(im + png + " -depth 8 -define png:color-type=6 " + twin), 0);

        QANTools::TexCookPicture picture, reference;
        ASSERT_TRUE(QANTools::readPngPicture(png.c_str(), picture));
        ASSERT_TRUE(QANTools::readPngPicture(twin.c_str(), reference));
        EXPECT_EQ(picture.width, reference.width);
        EXPECT_EQ(picture.height, reference.height);
        EXPECT_TRUE(picture.rgba == reference.rgba);
        // One exact format and one compressed: the same pixels must give the same file from either
        // encoder path.
        for (TexCookFormat format : {TexCookFormat::RGBA8, TexCookFormat::CMPR})
        {
            TexCookOptions options;
            options.format = format;
            std::vector<u8> cookedKind, cookedTwin;
            std::string error;
            ASSERT_TRUE(QANTools::cookTexture(picture, options, cookedKind, error)) << error;
            ASSERT_TRUE(QANTools::cookTexture(reference, options, cookedTwin, error)) << error;
            EXPECT_TRUE(cookedKind == cookedTwin) << int(format);
        }
    }
}

// Drawing into a texture: the picture lands upright with its channels in
// order, a texture larger than the frame buffer holds it at the frame
// buffer's size, the rest of the frame and its set-up are left as they were,
// and what cannot be drawn into gives no handle.
TEST_F(WiiFixture, RenderToTextureKeepsColoursPlacesAndTheFrame)
{
    // Quadrants of an 8 x 8 picture: red, blue over green, white.
    const u32 quadrantColours[4] = {0xFF0000FFu, 0x0000FFFFu, 0x00FF00FFu, 0xFFFFFFFFu};
    std::vector<u8> picture(8 * 8 * 4);
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x)
        {
            // The lower half adds 2 and the right half adds 1: x 2, y 5 is quadrant 2, green.
            const u32 c = quadrantColours[(y < 4 ? 0 : 2) + (x < 4 ? 0 : 1)];
            for (u32 k = 0; k < 4; ++k)
                picture[(y * 8 + x) * 4 + k] = u8(c >> (24 - 8 * k));
        }
    Texture* source = newTexture("");
    m_adapter->loadFromMemory(picture.data(), Size{8, 8}, source, TexturePixFormat::PF_RGBA, 0, 0, 0);
    ASSERT_NE(source->m_adapterimplementationData, nullptr);

    struct Case
    {
        u32 width, height;
        u32 heldWidth, heldHeight;
    };
    // 1024 x 1024 does not fit the frame buffer in which the picture is drawn, so that texture is
    // left describing an image of the frame buffer's size.
    const Case cases[] = {{32, 16, 32, 16}, {1024, 1024, gx::EFB_WIDTH, gx::EFB_HEIGHT}};
    const gx::State& gs = gx::getState();
    // As every frame sets it: the quad's colour is not darkened.
    m_adapter->setGlobalColor(Color::white());
    for (const Case& c : cases)
    {
        Texture* target = newTexture("");
        m_adapter->createTexture(target, c.width, c.height, 1, TexturePixFormat::PF_RGBA, 0, 0);
        ASSERT_NE(target->m_adapterimplementationData, nullptr);

        // The frame as some view left it.
        gx::clearEfb(0x336699FFu, gx::DEPTH_MAX);
        // Viewport, scissor, projection and matrix all get unusual values. A back end that resets
        // them to defaults instead of putting them back is then caught.
        gx::setViewport(10.0f, 20.0f, 300.0f, 200.0f, 0.0f, 1.0f);
        gx::setScissor(10, 20, 300, 200);
        const f32 projection[4][4] = {{1.5f, 0, 0, 0}, {0, 2.5f, 0, 0}, {0, 0, -1, -0.5f}, {0, 0, -1, 0}};
        gx::setProjection(projection, gx::Projection_Perspective);
        const f32 object[3][4] = {{1, 0, 0, 7}, {0, 1, 0, 8}, {0, 0, 1, 9}};
        gx::loadPositionMatrix(object, gx::positionMatrixId(0));
        // Copied by value, because gs follows every later change.
        const gx::State before = gs;
        const u32 depth = m_adapter->m_worldViewProj.getStackDepth();

        void* handle = m_adapter->beginRenderToTexture(target);
        ASSERT_NE(handle, nullptr) << c.width;
        const Vec2d uv0(0.0f, 0.0f), uv1(1.0f, 1.0f);
        // The quad is given in the texture's own size, 1024 for the large case, and must still
        // fill the whole image at the size it is held in.
        m_adapter->drawQuad2D(0.0f, 0.0f, f32(c.width), f32(c.height), 0.0f, 0.0f, Vec2d(0.0f, 0.0f), 0xFFFFFFFFu,
                              source, &uv0, &uv1);
        // The handle from begin goes back to end, which restores the frame and the matrix stack.
        m_adapter->endRenderToTexture(target, handle);

        EXPECT_EQ(std::memcmp(gs.viewport, before.viewport, sizeof(gs.viewport)), 0) << c.width;
        EXPECT_EQ(std::memcmp(gs.scissor, before.scissor, sizeof(gs.scissor)), 0) << c.width;
        EXPECT_EQ(std::memcmp(gs.projection, before.projection, sizeof(gs.projection)), 0) << c.width;
        EXPECT_EQ(gs.projectionType, gx::Projection_Perspective);
        EXPECT_EQ(std::memcmp(gs.positionMatrices[0], object, sizeof(object)), 0) << c.width;
        EXPECT_EQ(m_adapter->m_worldViewProj.getStackDepth(), depth);
        // The large case covers the entire frame buffer, so only the small one has a far corner
        // that must keep the frame's colour.
        if (c.heldWidth < gx::EFB_WIDTH)
        {
            EXPECT_EQ(gx::peekColor(gx::EFB_WIDTH - 1, gx::EFB_HEIGHT - 1), 0x336699FFu) << "outside the corner";
        }
        EXPECT_EQ(target->m_TexObj.width, c.heldWidth);
        EXPECT_EQ(target->m_TexObj.height, c.heldHeight);

        // Each quadrant's middle, drawn back at 1:1.
        drawObject(target->m_TexObj, false);
        for (u32 q = 0; q < 4; ++q)
        {
            // Middles are at one and three quarters of the held size: for 32 x 16, quadrant 1 is
            // read at (24, 4).
            const u32 x = (q % 2 == 0 ? 1 : 3) * c.heldWidth / 4;
            const u32 y = (q < 2 ? 1 : 3) * c.heldHeight / 4;
            EXPECT_EQ(gx::peekColor(x, y) & 0xFFFFFF00u, quadrantColours[q] & 0xFFFFFF00u)
                << c.width << " quadrant " << q;
        }
    }

    // Neither an empty texture nor one of another format is drawn into; an
    // end without a handle changes nothing.
    LogSilencer quiet;
    Texture* split = newTexture("");
    m_adapter->createTexture(split, 16, 16, 1, TexturePixFormat::PF_CMPA, 0, 0);
    EXPECT_EQ(m_adapter->beginRenderToTexture(split), nullptr);
    EXPECT_EQ(m_adapter->beginRenderToTexture(newTexture("")), nullptr);
    EXPECT_EQ(m_adapter->beginRenderToTexture(nullptr), nullptr);
    const u32 depth = m_adapter->m_worldViewProj.getStackDepth();
    // The null handle is what a refused begin returns, so callers may pass it on unchecked; the
    // stack depth shows that nothing is popped for it.
    m_adapter->endRenderToTexture(split, nullptr);
    EXPECT_EQ(m_adapter->m_worldViewProj.getStackDepth(), depth);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}
