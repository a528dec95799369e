/*
 * Builds Wii texture files from RGBA pictures or from DXT1 DDS data. cookTexture checks the size,
 * halves the picture into its levels, encodes them one after another into a single texel buffer
 * and lets writeFile put the headers in front. cookTextureFromDds skips the encoder: it reorders
 * blocks that are already compressed and then shares the header writer. CMPR and CMPA go through
 * the block encoder and the other formats through the tiling adapter, while cookTexels gives the
 * texels of one level without headers.
 */
#include "TexCook.h"

#include "adapters/GFXAdapter_WII/TextureCooked_WII.h"
#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "engine/imageprocessing/ImageProcessing.h"
#include "platform/gx/gx.h"
#include "tools/common/ToolFiles.h"

#include <cstring>

namespace QANTools
{

namespace
{
using Layout = QAN::CookedTextureLayout_WII;

// Overwrites four bytes in place and does not grow the buffer, so out must already reach at + 4.
void putBE32(std::vector<u8>& out, size_t at, u32 v)
{
    out[at] = u8(v >> 24);
    out[at + 1] = u8(v >> 16);
    out[at + 2] = u8(v >> 8);
    out[at + 3] = u8(v);
}

void putBE16(std::vector<u8>& out, size_t at, u32 v)
{
    out[at] = u8(v >> 8);
    out[at + 1] = u8(v);
}

// Sides shrink separately and stop at 1: a 16 x 4 picture is 2 x 1 at level 3, where 4 >> 3 would
// be 0.
u32 levelSide(u32 side, u32 level)
{
    const u32 v = side >> level;
    return v ? v : 1;
}

// The next level: 2 x 2 boxes averaged (a side of 1 stays 1).
TexCookPicture halve(const TexCookPicture& in)
{
    TexCookPicture out;
    out.width = levelSide(in.width, 1);
    out.height = levelSide(in.height, 1);
    out.rgba.resize(size_t(out.width) * out.height * 4);
    for (u32 y = 0; y < out.height; ++y)
        for (u32 x = 0; x < out.width; ++x)
            for (u32 c = 0; c < 4; ++c)
            {
                u32 sum = 0;
                for (u32 dy = 0; dy < 2; ++dy)
                    for (u32 dx = 0; dx < 2; ++dx)
                    {
                        // The second sample is held inside the picture. With a width of 1 both
                        // samples read column 0, so that pixel counts twice and the divisor can
                        // stay 4.
                        const u32 sx = x * 2 + dx < in.width ? x * 2 + dx : in.width - 1;
                        const u32 sy = y * 2 + dy < in.height ? y * 2 + dy : in.height - 1;
                        sum += in.rgba[(size_t(sy) * in.width + sx) * 4 + c];
                    }
                // Adding 2 rounds to the nearest value: 10, 11, 11 and 11 sum to 43, and 45 / 4
                // gives 11.
                out.rgba[(size_t(y) * out.width + x) * 4 + c] = u8((sum + 2) / 4);
            }
    return out;
}

// The weights add up to 1000 and the 500 rounds, so white gives 255500 / 1000 = 255 and the result
// fits a byte.
u8 luminance(const u8* p) { return u8((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u); }

// One DXT1 block as the engine's encoder writes it (end colours big-endian,
// the index word as two big-endian halves, pixel i at kIndexShift[i]) into
// the graphics library's CMPR sub-block: one byte a row, the first pixel in
// the top two bits.
void encoderBlockToCmpr(const u8* block, u8* out)
{
    static constexpr u32 kIndexShift[16] = {16, 18, 20, 22, 24, 26, 28, 30, 0, 2, 4, 6, 8, 10, 12, 14};
    // The end colours are big-endian on both sides, so they are copied as they are.
    std::memcpy(out, block, 4);
    const u32 indices = (u32(block[4]) << 24) | (u32(block[5]) << 16) | (u32(block[6]) << 8) | block[7];
    for (u32 row = 0; row < 4; ++row)
    {
        u8 bits = 0;
        // Pixel x moves to bits 6 - 2x, which reverses the order within a row: indices 0, 1, 2, 3
        // from left to right give 0x1B.
        for (u32 x = 0; x < 4; ++x)
            bits = u8(bits | (((indices >> kIndexShift[row * 4 + x]) & 3u) << (6 - 2 * x)));
        out[4 + row] = bits;
    }
}

// A standard DXT1 block (little-endian colours and indices, pixel i at bits
// 2i) into a CMPR sub-block.
void ddsBlockToCmpr(const u8* block, u8* out)
{
    // Each 16-bit colour has its bytes swapped, but the two colours keep their order, as DXT1
    // picks its block mode by comparing them.
    out[0] = block[1];
    out[1] = block[0];
    out[2] = block[3];
    out[3] = block[2];
    for (u32 row = 0; row < 4; ++row)
    {
        const u8 in = block[4 + row];
        u8 bits = 0;
        // The rows are already one byte each and only the pixels in them are reversed, so 0xE4
        // becomes 0x1B.
        for (u32 x = 0; x < 4; ++x)
            bits = u8(bits | (((in >> (2 * x)) & 3u) << (6 - 2 * x)));
        out[4 + row] = bits;
    }
}

// CMPR tiles (8 x 8 texels, four sub-blocks in row order) of one level. The
// channels of `rgb` (3 bytes a pixel) are encoded; edges are padded by
// repeating the last row and column.
void appendCmprLevel(const u8* rgb, u32 width, u32 height, std::vector<u8>& out)
{
    // Rounds up to whole tiles: a width of 10 becomes 16, and even a 1 x 1 level takes a full tile
    // of 32 bytes.
    const u32 pw = (width + 7) & ~7u;
    const u32 ph = (height + 7) & ~7u;
    std::vector<u8> padded(size_t(pw) * ph * 3);
    for (u32 y = 0; y < ph; ++y)
        for (u32 x = 0; x < pw; ++x)
        {
            const u32 sx = x < width ? x : width - 1;
            const u32 sy = y < height ? y : height - 1;
            std::memcpy(&padded[(size_t(y) * pw + x) * 3], rgb + (size_t(sy) * width + sx) * 3, 3);
        }
    u8 block[8];
    for (u32 ty = 0; ty < ph / 8; ++ty)
        for (u32 tx = 0; tx < pw / 8; ++tx)
            for (u32 sub = 0; sub < 4; ++sub)
            {
                // Sub-blocks run left to right and then down within the tile, so sub-block 3 of
                // the tile at tx 1, ty 0 starts at pixel (12, 4).
                const u32 x = tx * 8 + (sub % 2) * 4;
                const u32 y = ty * 8 + (sub / 2) * 4;
                // The encoder reads its 4 x 4 pixels from the padded picture by row stride, so no
                // block has to be cut out first.
                QAN::ImageProcessing::CompressDXTBlock(&padded[(size_t(y) * pw + x) * 3], pw * 3, block);
                const size_t at = out.size();
                out.resize(at + 8);
                encoderBlockToCmpr(block, &out[at]);
            }
}

// Drops alpha for the encoder, or puts alpha into all three channels so that it can be compressed
// as a grey picture, as CMPA needs.
std::vector<u8> channels(const TexCookPicture& p, bool alphaAsGrey)
{
    std::vector<u8> rgb(size_t(p.width) * p.height * 3);
    for (size_t i = 0; i < size_t(p.width) * p.height; ++i)
        for (u32 c = 0; c < 3; ++c)
            rgb[i * 3 + c] = alphaAsGrey ? p.rgba[i * 4 + 3] : p.rgba[i * 4 + c];
    return rgb;
}

// Converts one level to the linear texels of the format and appends them tiled. It handles only
// the formats listed; the block-compressed ones give false before out is touched.
bool appendTiledLevel(const TexCookPicture& p, TexCookFormat format, std::vector<u8>& out)
{
    const size_t pixels = size_t(p.width) * p.height;
    std::vector<u8> source;
    u32 bits = 32;
    switch (format)
    {
    case TexCookFormat::RGBA8: source = p.rgba; break;
    case TexCookFormat::I8:
        bits = 8;
        source.resize(pixels);
        for (size_t i = 0; i < pixels; ++i)
            source[i] = luminance(&p.rgba[i * 4]);
        break;
    case TexCookFormat::IA8:
        bits = 16;
        source.resize(pixels * 2);
        for (size_t i = 0; i < pixels; ++i)
        {
            // Alpha goes in the high byte and luminance in the low one: alpha 0x80 with luminance
            // 0x40 gives 0x8040. The copy keeps the host's byte order.
            const u16 v = u16((u32(p.rgba[i * 4 + 3]) << 8) | luminance(&p.rgba[i * 4]));
            std::memcpy(&source[i * 2], &v, 2);
        }
        break;
    default: return false;
    }
    const u32 size = QAN::GDK_buffer_TiledSize(p.width, p.height, bits);
    const size_t at = out.size();
    out.resize(at + size);
    // The tiler has to report exactly the size that was reserved, otherwise the level counts as
    // failed.
    return QAN::GDK_buffer_TileForWii(&out[at], size, source.data(), u32(source.size()), p.width, p.height, bits,
                                      true) == size;
}

// A result of 0 means the format has no code, and writeFile then describes the pixels by channel
// masks.
u32 fourCCOf(TexCookFormat format)
{
    switch (format)
    {
    case TexCookFormat::CMPR: return Layout::FourCC_DXT1;
    case TexCookFormat::CMPA: return Layout::FourCC_CMPA;
    case TexCookFormat::I8: return Layout::FourCC_L8;
    case TexCookFormat::IA8: return Layout::FourCC_LA8;
    default: return 0;
    }
}

// Bits per texel of a single image. A CMPR tile holds 64 texels in 32 bytes, hence 4; CMPA gives
// the same figure although its texels hold two such images.
u32 bitsOf(TexCookFormat format)
{
    switch (format)
    {
    case TexCookFormat::CMPR:
    case TexCookFormat::CMPA: return 4;
    case TexCookFormat::I8: return 8;
    case TexCookFormat::IA8: return 16;
    default: return 32;
    }
}

// Both headers in front of the texels.
void writeFile(const TexCookPicture& top, const TexCookOptions& options, const std::vector<u8>& texels,
               std::vector<u8>& out)
{
    // Zero-fills the whole header area, so fields not set below read as 0, and the texels inserted
    // at the end start exactly at TexelOffset.
    out.assign(Layout::TexelOffset, 0);
    putBE32(out, 0, 1);
    std::memcpy(&out[4], "TEX\0", 4);
    putBE32(out, 8, Layout::TexelOffset);
    putBE32(out, 12, u32(texels.size()));
    putBE16(out, 16, top.width);
    putBE16(out, 18, top.height);
    putBE16(out, 20, 1);
    out[22] = u8(bitsOf(options.format));
    putBE32(out, 24, u32(texels.size()));
    putBE32(out, 28, top.width * top.height * 4);
    u32 opaque = 0, holes = 0;
    // Starts at 3 to visit the alpha bytes only. Pixels with partial alpha are in neither count.
    for (size_t i = 3; i < top.rgba.size(); i += 4)
    {
        opaque += top.rgba[i] == 255;
        holes += top.rgba[i] == 0;
    }
    putBE32(out, 32, opaque);
    putBE32(out, 36, holes);
    out[40] = options.wrapModeX;
    out[41] = options.wrapModeY;

    const size_t d = Layout::HeaderSize;
    // The words of this DDS header are big-endian too, so the bytes run 20 53 44 44, the reverse
    // of an ordinary DDS file.
    putBE32(out, d + 0, 0x20534444);  // "DDS "
    putBE32(out, d + 4, 124);
    putBE32(out, d + 8, 0x1007 | (options.mipLevels ? 0x20000u : 0u));
    putBE32(out, d + 12, top.height);
    putBE32(out, d + 16, top.width);
    putBE32(out, d + 20, u32(texels.size()));
    putBE32(out, d + 28, options.mipLevels);
    u32 bias;
    // The float's bits are copied unchanged into an integer so that they can be stored big-endian
    // like the other words.
    std::memcpy(&bias, &options.lodBias, 4);
    // Offsets 32 to 75 are reserved words in a DDS header; the cooking options are kept there.
    putBE32(out, d + 32, bias);
    putBE32(out, d + 36, options.alphaFromSecondLevel ? 1 : 0);
    putBE32(out, d + 40, options.oneColor ? 1 : 0);
    putBE32(out, d + 44, options.anisotropy);
    putBE32(out, d + 48, options.format == TexCookFormat::IA8 ? 1 : 0);
    putBE32(out, d + 76, 32);
    const u32 fourCC = fourCCOf(options.format);
    // The pixel format is given either by its code or, when there is none, by the bit count and
    // the four channel masks below.
    putBE32(out, d + 80, fourCC ? 0x4u : 0x41u);
    putBE32(out, d + 84, fourCC);
    if (!fourCC)
    {
        putBE32(out, d + 88, 32);
        putBE32(out, d + 92, 0x00FF0000);
        putBE32(out, d + 96, 0x0000FF00);
        putBE32(out, d + 100, 0x000000FF);
        putBE32(out, d + 104, 0xFF000000);
    }
    putBE32(out, d + 108, 0x1000 | (options.mipLevels ? 0x400008u : 0u));
    out.insert(out.end(), texels.begin(), texels.end());
}

// mipLevels counts the levels below the top one. A largest side of 1024 allows 10, as 1024 >> 10
// is 1, while 8 with 4 levels is refused because 8 >> 4 is 0. Testing for more than 10 first keeps
// the shift count below the width of u32.
bool checkSize(u32 width, u32 height, u32 mipLevels, std::string& error)
{
    if (width == 0 || height == 0 || width > Layout::MaxSide || height > Layout::MaxSide)
    {
        error = "a side is 0 or above 1024";
        return false;
    }
    const u32 largest = width > height ? width : height;
    if (mipLevels > 10 || (largest >> mipLevels) == 0)
    {
        error = "more levels than the picture has";
        return false;
    }
    return true;
}

// Each byte is widened before its shift, so a top byte of 128 or more does not overflow a signed
// int. It works the same on hosts of either byte order.
u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
} // namespace

bool cookTexels(const TexCookPicture& picture, TexCookFormat format, std::vector<u8>& out)
{
    std::string error;
    // Emptied before the checks, so a refused size does not leave old texels behind.
    out.clear();
    if (!checkSize(picture.width, picture.height, 0, error) ||
        picture.rgba.size() != size_t(picture.width) * picture.height * 4)
        return false;
    if (format == TexCookFormat::CMPR)
    {
        // The temporary returned by channels() lives until the call ends, so passing its data()
        // pointer is enough.
        appendCmprLevel(channels(picture, false).data(), picture.width, picture.height, out);
        return true;
    }
    // CMPA is refused here, as its second image is only laid out by cookTexture.
    return format != TexCookFormat::CMPA && appendTiledLevel(picture, format, out);
}

bool cookTexture(const TexCookPicture& picture, const TexCookOptions& options, std::vector<u8>& out,
                 std::string& error)
{
    if (!checkSize(picture.width, picture.height, options.mipLevels, error))
        return false;
    if (picture.rgba.size() != size_t(picture.width) * picture.height * 4)
    {
        error = "pixel buffer does not match the size";
        return false;
    }
    std::vector<TexCookPicture> levels{picture};
    // Each level is made from the one before it, not from the top. An 8 x 8 picture with mipLevels
    // 3 gives sides 8, 4, 2 and 1.
    for (u32 l = 0; l < options.mipLevels; ++l)
        levels.push_back(halve(levels.back()));

    std::vector<u8> texels;
    if (options.format == TexCookFormat::CMPR || options.format == TexCookFormat::CMPA)
    {
        for (const TexCookPicture& level : levels)
            appendCmprLevel(channels(level, false).data(), level.width, level.height, texels);
        // The alpha images follow after all colour levels instead of alternating with them. For
        // that 8 x 8 picture the colour part takes 4 x 32 = 128 bytes and the alpha part another
        // 128.
        if (options.format == TexCookFormat::CMPA)
            for (const TexCookPicture& level : levels)
                appendCmprLevel(channels(level, true).data(), level.width, level.height, texels);
    }
    else
        for (const TexCookPicture& level : levels)
            if (!appendTiledLevel(level, options.format, texels))
            {
                error = "tiling failed";
                return false;
            }
    writeFile(picture, options, texels, out);
    return true;
}

bool cookTextureFromDds(const std::vector<u8>& dds, const TexCookOptions& options, std::vector<u8>& out,
                        std::string& error)
{
    // A DDS file starts with 4 bytes of magic and a 124-byte header, so after this test the reads
    // below 128 stay inside the buffer.
    if (dds.size() < 128 || std::memcmp(dds.data(), "DDS ", 4) != 0 || std::memcmp(&dds[84], "DXT1", 4) != 0)
    {
        error = "not a DXT1 DDS file";
        return false;
    }
    TexCookPicture top;
    top.height = le32(&dds[12]);
    top.width = le32(&dds[16]);
    // The level count in the file includes the top level, and 0 is taken as 1.
    const u32 stored = le32(&dds[28]) ? le32(&dds[28]) : 1;
    TexCookOptions cooked = options;
    cooked.format = TexCookFormat::CMPR;
    // Asks for no more levels than the file holds: with 4 stored and 6 wanted, mipLevels becomes
    // 3.
    if (cooked.mipLevels + 1 > stored)
        cooked.mipLevels = stored - 1;
    if (!checkSize(top.width, top.height, cooked.mipLevels, error))
        return false;

    std::vector<u8> texels;
    size_t offset = 128;
    for (u32 l = 0; l <= cooked.mipLevels; ++l)
    {
        const u32 w = levelSide(top.width, l), h = levelSide(top.height, l);
        const u32 bw = (w + 3) / 4, bh = (h + 3) / 4;
        // Each 4 x 4 block takes 8 bytes, and the level must lie wholly inside the file before its
        // blocks are read.
        if (offset + size_t(bw) * bh * 8 > dds.size())
        {
            error = "DDS file shorter than its levels";
            return false;
        }
        const u8* blocks = &dds[offset];
        // Sub-blocks beyond a small level repeat its last block row and column.
        const u32 tiles = (w + 7) / 8, tileRows = (h + 7) / 8;
        for (u32 ty = 0; ty < tileRows; ++ty)
            for (u32 tx = 0; tx < tiles; ++tx)
                for (u32 sub = 0; sub < 4; ++sub)
                {
                    u32 bx = tx * 2 + sub % 2, by = ty * 2 + sub / 2;
                    // A width of 12 has 3 blocks but needs 2 tiles, which ask for 4; block column
                    // 3 then reads column 2 again.
                    bx = bx < bw ? bx : bw - 1;
                    by = by < bh ? by : bh - 1;
                    const size_t at = texels.size();
                    texels.resize(at + 8);
                    ddsBlockToCmpr(blocks + (size_t(by) * bw + bx) * 8, &texels[at]);
                }
        // Steps over the blocks as stored, without the repeated ones, to reach the next level.
        offset += size_t(bw) * bh * 8;
    }
    // The header's pixel counts: a DXT1 picture without alpha is opaque.
    top.rgba.assign(size_t(top.width) * top.height * 4, 255);
    writeFile(top, cooked, texels, out);
    return true;
}

bool readPngPicture(const char* path, TexCookPicture& picture)
{
    std::string bytes;
    if (!readWholeFile(path, bytes))
        return false;
    // Null means the bytes could not be decoded; picture has not been changed at that point.
    QAN::ImageProcessing::ImageInfo* info = QAN::ImageProcessing::PNGtoRGBAExpanded(bytes.data(), u32(bytes.size()));
    if (!info)
        return false;
    picture.width = info->width;
    picture.height = info->height;
    // The pixels are copied out first because freeImageInfo releases the decoder's result.
    picture.rgba.assign(info->buffer, info->buffer + size_t(info->width) * info->height * 4);
    QAN::ImageProcessing::freeImageInfo(info);
    return true;
}

} // namespace QANTools
