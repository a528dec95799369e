/*
 * Decodes a cooked texture file held in memory into a layout record and copies no texels. The
 * fixed header fields are read first, then size and level count are checked, because the level
 * arithmetic after them relies on both. Level sizes are summed in 64 bits and compared with the
 * bytes the file holds before any offset is narrowed to 32 bits. A PF_CMPA file is described as
 * two CMPR images, one in each half of the texel bytes; other formats give a single colour image.
 */
#include "adapters/GFXAdapter_WII/TextureCooked_WII.h"

#include <cstring>

namespace QAN
{

namespace texcooked_wii
{
u32 be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }
u16 be16(const u8* p) { return u16(u32(p[0]) << 8 | p[1]); }

// Side of a mip level, never below 1: 16 at level 5 shifts to 0 and becomes 1. The test for 32 is
// needed because shifting a u32 by its full width is undefined in C++.
u32 side(u32 value, u32 level)
{
    const u32 v = level >= 32 ? 0 : value >> level;
    return v ? v : 1;
}

// Bytes of levels first..last (inclusive) of an image, whole tiles each.
u64 levelBytes(u32 width, u32 height, gx::TexFormat format, u32 first, u32 last)
{
    u64 total = 0;
    for (u32 l = first; l <= last; ++l)
        total += gx::getTexBufferSize(side(width, l), side(height, l), format, false, 0);
    return total;
}
} // namespace texcooked_wii

gx::TexFormat texFormatForPixFormat_WII(TexturePixFormat format)
{
    switch (format)
    {
    case TexturePixFormat::PF_CMPA: return gx::TexFmt_RGB565;
    case TexturePixFormat::PF_L8: return gx::TexFmt_I8;
    case TexturePixFormat::PF_LA8: return gx::TexFmt_IA8;
    case TexturePixFormat::PF_DXT1: return gx::TexFmt_CMPR;
    default: return gx::TexFmt_RGBA8;
    }
}

CookedTextureError_WII readCookedTexture_WII(const u8* data, u32 size, CookedTextureLayout_WII& out)
{
    using namespace texcooked_wii;
    using L = CookedTextureLayout_WII;
    // Clears what an earlier call left. After an error the record may still be partly filled, so
    // callers must go by the returned code.
    out = L{};
    // This one check covers every fixed-offset read below; the farthest, the four-character code,
    // ends at byte 132 of the 172.
    if (!data || size < L::TexelOffset)
        return CookedTexture_TooShort;
    if (std::memcmp(data + 4, "TEX\0", 4) != 0)
        return CookedTexture_BadSignature;

    out.header.width = be16(data + 16);
    out.header.height = be16(data + 18);
    out.header.depth = be16(data + 20);
    out.header.nbOpaquePixels = be32(data + 32);
    out.header.nbHolePixels = be32(data + 36);
    out.header.wrapModeX = data[40];
    out.header.wrapModeY = data[41];

    const u8* dds = data + L::HeaderSize;
    out.height = be32(dds + 12);
    out.width = be32(dds + 16);
    out.mipMapCount = be32(dds + 28);
    const u32 biasBits = be32(dds + 32);
    const u32 alphaBias = be32(dds + 36);
    const u32 hasOneColor = be32(dds + 40);
    const u32 anisotropy = be32(dds + 44);
    const u32 fourCC = be32(dds + 84);

    if (out.width == 0 || out.height == 0 || out.width > L::MaxSide || out.height > L::MaxSide)
        return CookedTexture_BadSize;
    // A level chain never goes on past 1 x 1.
    const u32 largest = out.width > out.height ? out.width : out.height;
    // The count excludes level 0, so a 64-wide image may have 6 (64 >> 6 is 1) but not 7. Testing
    // against 10 first also keeps the shift below 32.
    if (out.mipMapCount > 10 || (largest >> out.mipMapCount) == 0)
        return CookedTexture_BadMipCount;

    const bool mipmapped = out.mipMapCount != 0;
    f32 bias = 0.0f;
    if (mipmapped)
    {
        f32 stored;
        std::memcpy(&stored, &biasBits, 4);
        // Outside the range (NaN included) the bias is dropped.
        if (stored >= -4.0f && stored <= 3.99f)
            bias = stored;
    }
    // The offset applies to files without mipmaps too, which therefore end up with -0.7.
    out.lodBias = bias - 0.7f;
    out.anisotropy = anisotropy == 1 ? gx::Aniso_2 : anisotropy == 2 ? gx::Aniso_1 : gx::Aniso_4;

    switch (fourCC)
    {
    case L::FourCC_DXT1: out.pixFormat = TexturePixFormat::PF_DXT1; break;
    case L::FourCC_CMPA: out.pixFormat = TexturePixFormat::PF_CMPA; break;
    case L::FourCC_L8: out.pixFormat = TexturePixFormat::PF_L8; break;
    case L::FourCC_LA8: out.pixFormat = TexturePixFormat::PF_LA8; break;
    // An unknown code is not an error: the texels are taken as RGBA8, and the level check below
    // uses that size.
    default: out.pixFormat = TexturePixFormat::PF_RGBA; break;
    }

    const u32 texels = size - L::TexelOffset;
    const u32 top = out.mipMapCount;
    if (out.pixFormat != TexturePixFormat::PF_CMPA)
    {
        const gx::TexFormat format = texFormatForPixFormat_WII(out.pixFormat);
        if (levelBytes(out.width, out.height, format, 0, top) > texels)
            return CookedTexture_LevelsPastEnd;
        out.colour = {L::TexelOffset, texels, out.width, out.height, format, mipmapped, f32(top)};
        return CookedTexture_Ok;
    }

    // Two halves of CMPR images: colour, then alpha stored as grey.
    out.hasAlpha = true;
    // Requiring mipmaps here keeps top at 1 or more, so top - 1 below cannot wrap around.
    out.oneColor = mipmapped && hasOneColor != 0;
    out.alphaFromSecondLevel = mipmapped && alphaBias != 0;
    // An odd last byte belongs to neither half.
    const u32 half = texels / 2;
    const gx::TexFormat cmpr = gx::TexFmt_CMPR;

    L::Image& colour = out.colour;
    u64 colourSkip = 0;
    u64 colourNeeded;
    if (out.oneColor)
    {
        // Skips every level but the last. For 32 x 32 with a count of 2, the CMPR levels take 512,
        // 128 and 32 bytes, so the skip is 640 and the image starts at 172 + 640 = 812.
        colourSkip = levelBytes(out.width, out.height, cmpr, 0, top - 1);
        colourNeeded = levelBytes(out.width, out.height, cmpr, top, top);
        colour.width = side(out.width, top);
        colour.height = side(out.height, top);
        colour.mipmap = false;
        colour.maxLod = 0.0f;
    }
    else
    {
        colourNeeded = levelBytes(out.width, out.height, cmpr, 0, top);
        colour.width = out.width;
        colour.height = out.height;
        colour.mipmap = mipmapped;
        colour.maxLod = f32(top);
    }
    // Passing this also guarantees that the skip fits in u32 and that half minus the skip does not
    // go negative.
    if (colourSkip + colourNeeded > half)
        return CookedTexture_LevelsPastEnd;
    colour.format = cmpr;
    colour.fileOffset = L::TexelOffset + u32(colourSkip);
    colour.size = half - u32(colourSkip);

    L::Image& alpha = out.alpha;
    u64 alphaSkip = 0;
    u64 alphaNeeded;
    if (out.alphaFromSecondLevel)
    {
        alphaSkip = levelBytes(out.width, out.height, cmpr, 0, 0);
        alphaNeeded = levelBytes(out.width, out.height, cmpr, 1, top);
        alpha.width = side(out.width, 1);
        alpha.height = side(out.height, 1);
        // Level 1 of the file is level 0 of this image, so its last level number is one lower.
        alpha.maxLod = f32(top - 1);
    }
    else
    {
        alphaNeeded = levelBytes(out.width, out.height, cmpr, 0, top);
        alpha.width = out.width;
        alpha.height = out.height;
        alpha.maxLod = f32(top);
    }
    if (alphaSkip + alphaNeeded > half)
        return CookedTexture_LevelsPastEnd;
    alpha.format = cmpr;
    alpha.mipmap = mipmapped;
    alpha.fileOffset = L::TexelOffset + half + u32(alphaSkip);
    alpha.size = half - u32(alphaSkip);
    return CookedTexture_Ok;
}

} // namespace QAN
