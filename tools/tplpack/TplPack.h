#pragma once

// Texture palette files from pictures: the 12-byte file header, a table of
// 8-byte descriptors, 36-byte texture headers, 12-byte colour-table headers
// and the texels in the graphics library's tiled layouts, every word
// big-endian and every pointer a byte offset from the file's start.

#include "TexCook.h"

#include <string>
#include <vector>

namespace QANTools
{

enum class TplFormat
{
    RGBA8,
    CMPR,
    I8,
    RGB5A3,  // 16 bits: opaque texels 5:5:5, the others 3:4:4:4 (save banners)
};

struct TplTexture
{
    TexCookPicture picture;
    TplFormat format = TplFormat::RGBA8;
    // A descriptor that points at the texture header of an earlier one
    // (its own picture is not used); -1 for a header of its own.
    int sameHeaderAs = -1;
    // A colour table of these entries after a colour-table header; none when empty.
    std::vector<u16> clut;
    u32 clutFormat = 0;
    u32 wrapS = 0;
    u32 wrapT = 0;
    u32 minFilter = 1;
    u32 magFilter = 1;
};

// The graphics library's number of a format.
u32 tplFormatNumber(TplFormat format);

// The palette holding the textures in order; false with a reason when there
// is none, a picture cannot be encoded or a shared header is not an earlier
// one's.
bool writeTpl(const std::vector<TplTexture>& textures, std::vector<u8>& out, std::string& error);

} // namespace QANTools
