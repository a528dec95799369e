/*
 * Builds a texture palette file in memory in three passes. The first encodes the texels of every
 * texture that has its own header, the second walks the same textures to fix the offset of every
 * block, and the third writes into a zero-filled buffer of the final size. Descriptors come before
 * the blocks they point at, so the offsets must be settled before any byte is written. Textures
 * that share a header bring no texels, but may still bring their own colour table.
 */
#include "TplPack.h"

#include "adapters/SystemAdapter_WII/SystemAdapter_TPL.h"

namespace QANTools
{

namespace
{

void tplPut32(std::vector<u8>& out, size_t at, u32 v)
{
    out[at] = u8(v >> 24);
    out[at + 1] = u8(v >> 16);
    out[at + 2] = u8(v >> 8);
    out[at + 3] = u8(v);
}

void tplPut16(std::vector<u8>& out, size_t at, u32 v)
{
    out[at] = u8(v >> 8);
    out[at + 1] = u8(v);
}

// Rounds up to a multiple of 32: 33 becomes 64, while 32 stays 32.
size_t tplAlign32(size_t v) { return (v + 31) & ~size_t(31); }

// The top bit tells the two layouts apart. Opaque red sets it and gives 0xFC00; red with alpha 128
// leaves it clear, keeps 3 bits of alpha and gives 0x4F00.
u16 rgb5a3(const u8* p)
{
    if (p[3] == 255)
        return u16(0x8000u | (u32(p[0] >> 3) << 10) | (u32(p[1] >> 3) << 5) | u32(p[2] >> 3));
    return u16((u32(p[3] >> 5) << 12) | (u32(p[0] >> 4) << 8) | (u32(p[1] >> 4) << 4) | u32(p[2] >> 4));
}

// 4 x 4 tiles of big-endian 16-bit texels; texels past the picture are 0.
void tplRgb5a3Texels(const TexCookPicture& p, std::vector<u8>& out)
{
    const u32 tilesX = (p.width + 3) / 4, tilesY = (p.height + 3) / 4;
    // A tile is 16 texels of 2 bytes, so 32 bytes. A 5 x 3 picture takes 2 x 1 tiles and 64 bytes;
    // the write position also moves over texels outside the picture, which keeps the later ones in
    // place.
    out.assign(size_t(tilesX) * tilesY * 32, 0);
    size_t at = 0;
    for (u32 ty = 0; ty < tilesY; ++ty)
        for (u32 tx = 0; tx < tilesX; ++tx)
            for (u32 y = ty * 4; y < ty * 4 + 4; ++y)
                for (u32 x = tx * 4; x < tx * 4 + 4; ++x, at += 2)
                    if (x < p.width && y < p.height)
                        tplPut16(out, at, rgb5a3(&p.rgba[(size_t(y) * p.width + x) * 4]));
}

bool tplTexels(const TplTexture& t, std::vector<u8>& out)
{
    switch (t.format)
    {
    case TplFormat::RGBA8: return cookTexels(t.picture, TexCookFormat::RGBA8, out);
    case TplFormat::CMPR: return cookTexels(t.picture, TexCookFormat::CMPR, out);
    case TplFormat::I8: return cookTexels(t.picture, TexCookFormat::I8, out);
    case TplFormat::RGB5A3:
        // The tiling code indexes the pixels without checks, so the size limits and the exact
        // count of 4 bytes a pixel must hold before it runs.
        if (t.picture.width == 0 || t.picture.height == 0 || t.picture.width > 1024 || t.picture.height > 1024 ||
            t.picture.rgba.size() != size_t(t.picture.width) * t.picture.height * 4)
            return false;
        tplRgb5a3Texels(t.picture, out);
        return true;
    }
    return false;
}

} // namespace

u32 tplFormatNumber(TplFormat format)
{
    using namespace QAN::SystemAdapter_TPL;
    switch (format)
    {
    case TplFormat::RGBA8: return Format_RGBA8;
    case TplFormat::CMPR: return Format_CMPR;
    case TplFormat::I8: return Format_I8;
    case TplFormat::RGB5A3: return Format_RGB5A3;
    }
    return Format_RGBA8;
}

bool writeTpl(const std::vector<TplTexture>& textures, std::vector<u8>& out, std::string& error)
{
    using namespace QAN::SystemAdapter_TPL;
    // Cleared before the checks, so a failed call leaves no bytes from an earlier one.
    out.clear();
    if (textures.empty())
    {
        error = "no texture";
        return false;
    }
    const size_t count = textures.size();
    std::vector<std::vector<u8>> texels(count);
    for (size_t i = 0; i < count; ++i)
    {
        const int shared = textures[i].sameHeaderAs;
        if (shared >= 0)
        {
            // Sharing goes one step only: the target must come earlier and have its own header,
            // because the descriptor pass looks up the owner once and follows no chain.
            if (size_t(shared) >= i || textures[size_t(shared)].sameHeaderAs >= 0)
            {
                error = "a shared header must be an earlier texture's own";
                return false;
            }
            continue;
        }
        if (!tplTexels(textures[i], texels[i]))
        {
            error = "texture " + std::to_string(i) + " cannot be encoded (size or format)";
            return false;
        }
    }
    // Header, descriptors, texture headers, colour-table headers, then the
    // texel images and colour tables, each on a 32-byte boundary.
    const size_t descriptors = PALETTE_HEADER_SIZE;
    // One 4 x 4 RGB5A3 texture without a colour table puts its header at 12 + 8 = 20. That ends at
    // 56, the texels start at 64 and the file is 96 bytes long.
    size_t at = descriptors + count * DESCRIPTOR_SIZE;
    std::vector<size_t> header(count, 0), clutHeader(count, 0), data(count, 0), clutData(count, 0);
    for (size_t i = 0; i < count; ++i)
        if (textures[i].sameHeaderAs < 0)
        {
            header[i] = at;
            at += TEXTURE_HEADER_SIZE;
        }
    for (size_t i = 0; i < count; ++i)
        if (!textures[i].clut.empty())
        {
            clutHeader[i] = at;
            at += CLUT_HEADER_SIZE;
        }
    // The order must match the sizes taken here: at only grows, so the blocks cannot overlap, and
    // its last value is the file size.
    for (size_t i = 0; i < count; ++i)
    {
        if (textures[i].sameHeaderAs < 0)
        {
            at = tplAlign32(at);
            data[i] = at;
            at += texels[i].size();
        }
        if (!textures[i].clut.empty())
        {
            at = tplAlign32(at);
            clutData[i] = at;
            at += textures[i].clut.size() * 2;
        }
    }
    out.assign(at, 0);
    tplPut32(out, 0, VERSION);
    tplPut32(out, 4, u32(count));
    tplPut32(out, 8, u32(descriptors));
    for (size_t i = 0; i < count; ++i)
    {
        const TplTexture& t = textures[i];
        // The header comes from the owner, but the colour table stays this texture's own. Without
        // one, clutHeader is 0 and the descriptor holds a zero offset.
        const size_t own = t.sameHeaderAs < 0 ? i : size_t(t.sameHeaderAs);
        tplPut32(out, descriptors + i * DESCRIPTOR_SIZE, u32(header[own]));
        tplPut32(out, descriptors + i * DESCRIPTOR_SIZE + 4, u32(clutHeader[i]));
        if (t.sameHeaderAs < 0)
        {
            const size_t h = header[i];
            // Height goes before width in this header.
            tplPut16(out, h, t.picture.height);
            tplPut16(out, h + 2, t.picture.width);
            tplPut32(out, h + 4, tplFormatNumber(t.format));
            tplPut32(out, h + 8, u32(data[i]));
            tplPut32(out, h + 12, t.wrapS);
            tplPut32(out, h + 16, t.wrapT);
            tplPut32(out, h + 20, t.minFilter);
            tplPut32(out, h + 24, t.magFilter);
            // LOD bias 0.0, edge LOD off, LOD 0..0, not unpacked: all zero.
            std::copy(texels[i].begin(), texels[i].end(), out.begin() + long(data[i]));
        }
        if (!t.clut.empty())
        {
            const size_t c = clutHeader[i];
            tplPut16(out, c, u32(t.clut.size()));
            tplPut32(out, c + 4, t.clutFormat);
            tplPut32(out, c + 8, u32(clutData[i]));
            for (size_t e = 0; e < t.clut.size(); ++e)
                tplPut16(out, clutData[i] + e * 2, t.clut[e]);
        }
    }
    return true;
}

} // namespace QANTools
