/*
 * Puts the graphics layer into a known 2D state, draws quads, encodes RGBA images as tiled
 * textures and compares drawn PNG files with golden ones. A test normally calls setup2D first,
 * then a stage helper that replaces part of that state, then a quad function. The state lives in
 * the gx layer, so a later helper overrides an earlier one, and the vertex writes of a quad must
 * match the descriptors in force. The tile encoders share one block walker and pad with zeros
 * where a block reaches past the image.
 */
#include "platform/gx/GxTestSupport.h"

#include "platform/gx/GxInternal.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace gxtest
{

void setup2D()
{
    gx::init();
    state2D();
}

// Sets the drawing state without gx::init, so it can also return to plain 2D drawing in the middle
// of a test.
void state2D()
{
    // Maps pixel coordinates with the origin at the top left to clip space: x = 0 gives -1 and x =
    // EFB_WIDTH gives 1, while the negative y scale sends y = 0 to 1 and y = EFB_HEIGHT to -1.
    const f32 proj[4][4] = {
        {2.0f / gx::EFB_WIDTH, 0.0f, 0.0f, -1.0f},
        {0.0f, -2.0f / gx::EFB_HEIGHT, 0.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, -1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    };
    gx::setProjection(proj, gx::Projection_Orthographic);
    gx::setViewport(0.0f, 0.0f, f32(gx::EFB_WIDTH), f32(gx::EFB_HEIGHT), 0.0f, 1.0f);
    // Without depth test or depth writes, later quads cover earlier ones whatever their z.
    gx::setZMode(false, gx::Compare_Always, false);
    gx::setBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
    gx::setChannelCount(1);
    gx::setChannelControl(false, gx::Source_Register, gx::Source_Vertex);
    gx::setScissor(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
    gx::setTexGenCount(0);
    gx::setTevStageCount(1);
    gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
    // A TEV stage computes d + (1 - c) * a + c * b. With a, b and c zero the vertex colour in d
    // passes through unchanged.
    gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_RasC);
    gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_RasA);
    describeColored();
}

// Clears first, because a texture coordinate left enabled by an earlier helper would make the
// vertices of quadColored too short.
void describeColored()
{
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
}

// Adds to describeColored, so a vertex is position, colour, texture coordinate: the order
// quadTextured writes.
void describeTextured()
{
    describeColored();
    gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_F32, 0);
}

// With a and d zero, b the texture and c the vertex colour, the stage yields their product. It
// leaves the descriptors alone, so the caller needs describeTextured as well.
void modulateStage()
{
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setTevOrder(0, 0, 0, gx::Channel_Color0);
    gx::setTevColorIn(0, gx::CC_Zero, gx::CC_TexC, gx::CC_RasC, gx::CC_Zero);
    gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_TexA, gx::CA_RasA, gx::CA_Zero);
}

// Passes the texture through in d. The vertices still carry a colour, which the stage ignores, so
// quadTextured works here too.
void textureOnlyStage()
{
    describeTextured();
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setTevOrder(0, 0, 0, gx::Channel_None);
    gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_TexC);
    gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_TexA);
}

// The corners go round the edge; writing them row by row would give a crossed quad.
void quadColored(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, u32 rgba)
{
    gx::begin(gx::Primitive_Quads, 4);
    gx::vertexPosition(x0, y0, z);
    gx::vertexColor(rgba);
    gx::vertexPosition(x1, y0, z);
    gx::vertexColor(rgba);
    gx::vertexPosition(x1, y1, z);
    gx::vertexColor(rgba);
    gx::vertexPosition(x0, y1, z);
    gx::vertexColor(rgba);
    gx::end();
}

// Each of the first three stages adds texture times constant to a running sum that starts at base.
// The fourth adds the alpha result to the colour channels, weighted per channel by swizzle,
// because alpha serves as a fourth sum until then.
void videoConversionStages(const s16 base[4], const u32 konst[3], const s16 swizzle[4])
{
    using namespace gx;
    setTexGenCount(2);
    setTexCoordGen(0, TexGen_Mtx2x4, TexGenSrc_Tex0, TEX_MATRIX_IDENTITY);
    setTexCoordGen(1, TexGen_Mtx2x4, TexGenSrc_Tex0, TEX_MATRIX_IDENTITY);
    setChannelCount(0);
    setTevColorS10(Reg_0, base[0], base[1], base[2], base[3]);
    setTevColorS10(Reg_1, swizzle[0], swizzle[1], swizzle[2], swizzle[3]);
    // Stages 0 and 1 read maps 1 and 2 through coordinate 1, and stage 2 reads map 0 through
    // coordinate 0.
    const u32 coords[3] = {1, 1, 0}, maps[3] = {1, 2, 0};
    for (u32 s = 0; s < 3; ++s)
    {
        setTevKonstColor(s, konst[s]);
        setTevKonstColorSel(s, KonstSel(KSel_K0 + s));
        setTevKonstAlphaSel(s, KonstSel(KSel_K0_A + s));
        setTevOrder(s, coords[s], maps[s], Channel_None);
        setTevColorIn(s, CC_Zero, CC_TexC, CC_Konst, s == 0 ? CC_C0 : CC_CPrev);
        setTevAlphaIn(s, CA_Zero, CA_TexA, CA_Konst, s == 0 ? CA_A0 : CA_APrev);
        // Clamping waits until stage 2, so the sums of stages 0 and 1 may leave the 0 to 1 range,
        // below zero included. Stage 2 also doubles the result, so base and the constants must be
        // given at half size.
        setTevColorOp(s, TevOp_Add, Bias_Zero, s == 2 ? Scale_2 : Scale_1, s == 2, Reg_Prev);
        // Stages 0 and 1 subtract their product from the alpha sum; stage 2 adds.
        setTevAlphaOp(s, s == 2 ? TevOp_Add : TevOp_Sub, Bias_Zero, s == 2 ? Scale_2 : Scale_1, s == 2, Reg_Prev);
        setTevSwapMode(s, 0, 0);
    }
    setTevOrder(3, TEX_COORD_NONE, TEX_MAP_NONE, Channel_None);
    setTevColorIn(3, CC_Zero, CC_APrev, CC_C1, CC_CPrev);
    setTevAlphaIn(3, CA_Zero, CA_Zero, CA_Zero, CA_Zero);
    setTevColorOp(3, TevOp_Add, Bias_Zero, Scale_1, true, Reg_Prev);
    // The inputs are all zero, so the half bias alone sets the final alpha to about one half.
    setTevAlphaOp(3, TevOp_Add, Bias_AddHalf, Scale_1, true, Reg_Prev);
    setTevSwapMode(3, 0, 0);
    setTevStageCount(4);
}

void quadTextured(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, u32 rgba, f32 s0, f32 t0, f32 s1, f32 t1)
{
    gx::begin(gx::Primitive_Quads, 4);
    gx::vertexPosition(x0, y0, z);
    gx::vertexColor(rgba);
    gx::vertexTexCoord(s0, t0);
    gx::vertexPosition(x1, y0, z);
    gx::vertexColor(rgba);
    gx::vertexTexCoord(s1, t0);
    gx::vertexPosition(x1, y1, z);
    gx::vertexColor(rgba);
    gx::vertexTexCoord(s1, t1);
    gx::vertexPosition(x0, y1, z);
    gx::vertexColor(rgba);
    gx::vertexTexCoord(s0, t1);
    gx::end();
}

namespace
{
// Walks the blocks of a tiled image in order, texels of a block in row order.
template <typename F>
void forEachBlockTexel(u32 w, u32 h, u32 bw, u32 bh, F f)
{
    // The block counts round up: a width of 5 with 4-texel blocks gives 2 blocks, and f then sees
    // x up to 7. Callers must handle coordinates past the image, which texelAt does.
    for (u32 by = 0; by < (h + bh - 1) / bh; ++by)
        for (u32 bx = 0; bx < (w + bw - 1) / bw; ++bx)
            for (u32 y = 0; y < bh; ++y)
                for (u32 x = 0; x < bw; ++x)
                    f(bx * bw + x, by * bh + y, x, y);
}

// Returns a pointer into rgba, valid until that vector changes, or to four zero bytes for a
// position outside the image.
const u8* texelAt(const std::vector<u8>& rgba, u32 w, u32 h, u32 x, u32 y)
{
    static const u8 zero[4] = {0, 0, 0, 0};
    return x < w && y < h ? &rgba[(y * w + x) * 4] : zero;
}
} // namespace

// Each 4x4 block takes 64 bytes: 32 of alpha and red pairs, then 32 of green and blue pairs.
std::vector<u8> tileRGBA8(const std::vector<u8>& rgba, u32 w, u32 h)
{
    std::vector<u8> out;
    std::vector<u8> ar, gb;
    forEachBlockTexel(w, h, 4, 4, [&](u32 x, u32 y, u32 ix, u32 iy) {
        const u8* p = texelAt(rgba, w, h, x, y);
        ar.push_back(p[3]);
        ar.push_back(p[0]);
        gb.push_back(p[1]);
        gb.push_back(p[2]);
        // The last texel of a block ends both halves, so they are written out and emptied for the
        // next block.
        if (ix == 3 && iy == 3)
        {
            out.insert(out.end(), ar.begin(), ar.end());
            out.insert(out.end(), gb.begin(), gb.end());
            ar.clear();
            gb.clear();
        }
    });
    return out;
}

std::vector<u8> tileRGB565(const std::vector<u8>& rgba, u32 w, u32 h)
{
    std::vector<u8> out;
    forEachBlockTexel(w, h, 4, 4, [&](u32 x, u32 y, u32, u32) {
        const u8* p = texelAt(rgba, w, h, x, y);
        // Drops the low bits of each channel and stores the high byte first: (255, 128, 0) becomes
        // 0xF800 | 0x0400 = 0xFC00, written as FC 00.
        const u16 v = u16(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        out.push_back(u8(v >> 8));
        out.push_back(u8(v));
    });
    return out;
}

// Alpha comes first, then red as the intensity; green and blue are ignored, so the source should
// be grey.
std::vector<u8> tileIA8(const std::vector<u8>& rgba, u32 w, u32 h)
{
    std::vector<u8> out;
    forEachBlockTexel(w, h, 4, 4, [&](u32 x, u32 y, u32, u32) {
        const u8* p = texelAt(rgba, w, h, x, y);
        out.push_back(p[3]);
        out.push_back(p[0]);
    });
    return out;
}

// One byte per texel, taken from red, in blocks 8 wide and 4 high.
std::vector<u8> tileI8(const std::vector<u8>& rgba, u32 w, u32 h)
{
    std::vector<u8> out;
    forEachBlockTexel(w, h, 8, 4, [&](u32 x, u32 y, u32, u32) { out.push_back(texelAt(rgba, w, h, x, y)[0]); });
    return out;
}

// DXT1 stores its 4x4 blocks row by row over the whole image. The output groups them in 8x8 tiles
// of four: top left, top right, bottom left, bottom right.
std::vector<u8> dxt1ToCmpr(const u8* blocks, u32 w, u32 h)
{
    const u32 bw = (w + 3) / 4;
    const u32 bh = (h + 3) / 4;
    std::vector<u8> out;
    for (u32 ty = 0; ty < (h + 7) / 8; ++ty)
        for (u32 tx = 0; tx < (w + 7) / 8; ++tx)
            for (u32 sub = 0; sub < 4; ++sub)
            {
                // Sub-block 3 of tile (1, 0) is source block (3, 1).
                const u32 bx = tx * 2 + sub % 2;
                const u32 by = ty * 2 + sub / 2;
                u8 block[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                // A sub-block past the source stays zero but is still written, so tiles keep 32
                // bytes. A 12x4 image has 3 source blocks and gives 2 tiles, 64 bytes.
                if (bx < bw && by < bh)
                {
                    const u8* d = blocks + (by * bw + bx) * 8;
                    // Colours become big-endian; indices run leftmost texel first
                    // from the top bits instead of from the bottom bits.
                    block[0] = d[1];
                    block[1] = d[0];
                    block[2] = d[3];
                    block[3] = d[2];
                    for (u32 r = 0; r < 4; ++r)
                    {
                        const u8 b = d[4 + r];
                        // Reverses the four 2-bit indices of a row: 0xE4 holds 0, 1, 2, 3 from the
                        // bottom bits up and becomes 0x1B.
                        block[4 + r] = u8(((b & 3) << 6) | (((b >> 2) & 3) << 4) | (((b >> 4) & 3) << 2) | (b >> 6));
                    }
                }
                out.insert(out.end(), block, block + 8);
            }
    return out;
}

// Sets w and h only on success; after a failed read the contents of rgba are not meaningful.
bool readPng(const std::string& path, std::vector<u8>& rgba, u32& w, u32& h)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Must come before PNG_IMAGE_SIZE, which works out the buffer size from the format. It also
    // makes libpng convert other pixel layouts to RGBA.
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return false;
    w = image.width;
    h = image.height;
    return true;
}

const char* useVectorForm(u32 form)
{
    gx::allowAvx2(form < 2);
    if (form == 1)
        gx::allowAvx512(false);
    return form == 0 ? (gx::hostHasAvx512() ? "avx512" : "host") : (form == 1 ? "avx2" : "sse2");
}

// Returns the raw status of std::system. On POSIX that is a wait status, so exit code 1 shows as
// 256; compare it with 0 only.
int run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return status;
}

std::string tempDir()
{
    // A writable array, because mkdtemp replaces the X characters in place. The directory is left
    // for the caller to remove.
    char pattern[] = "/tmp/qk_gx_test_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? std::string(dir) : std::string("/tmp");
}

std::vector<u8> expectPngMatchesGolden(const std::string& golden, const std::string& drawn)
{
    // The presence of the variable is enough, whatever its value. The golden file is replaced
    // before the comparison, which then reads the new one.
    if (std::getenv("QK_WII_UPDATE_GOLDEN"))
    {
        std::error_code error;
        std::filesystem::copy_file(drawn, golden, std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << "cannot write " << golden << ": " << error.message();
    }
    std::vector<u8> want, got;
    u32 ww = 0, wh = 0, gw = 0, gh = 0;
    EXPECT_TRUE(readPng(golden, want, ww, wh)) << golden;
    EXPECT_TRUE(readPng(drawn, got, gw, gh)) << drawn;
    EXPECT_EQ(ww, gw) << golden;
    EXPECT_EQ(wh, gh) << golden;
    // A size mismatch counts as one error, since the loop stops at the shorter image and could
    // find its bytes all equal.
    size_t wrong = want.size() != got.size() ? 1 : 0;
    for (size_t i = 0; i < want.size() && i < got.size(); ++i)
        wrong += want[i] != got[i];
    if (wrong != 0)
    {
        // Each failure gets a fresh directory, so drawings with the same file name do not
        // overwrite each other.
        const std::string kept = tempDir() + "/" + std::filesystem::path(drawn).filename().string();
        std::filesystem::copy_file(drawn, kept, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << wrong << " bytes differ from " << golden << "; drawn kept as " << kept;
    }
    return got;
}

} // namespace gxtest
