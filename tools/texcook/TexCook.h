#pragma once

// Cooked console textures from pictures: the 44-byte texture header, the
// 128-byte DDS-layout header and the texels in the graphics library's tiled
// layouts, every header word big-endian.

#include "core/Types.h"

#include <string>
#include <vector>

namespace QANTools
{

enum class TexCookFormat
{
    RGBA8,
    CMPR,  // DXT1 colour, no alpha
    I8,    // grey from the picture's luminance
    IA8,   // grey and alpha
    CMPA,  // CMPR colour and a CMPR grey image of the alpha
};

struct TexCookOptions
{
    TexCookFormat format = TexCookFormat::RGBA8;
    // Levels stored below the top one (box-filtered halvings).
    u32 mipLevels = 0;
    f32 lodBias = 0.0f;
    u32 anisotropy = 0;
    // CMPA: the colour image is used from its smallest level only; the alpha
    // image from its second level.
    bool oneColor = false;
    bool alphaFromSecondLevel = false;
    u8 wrapModeX = 0;
    u8 wrapModeY = 0;
};

// Width x height pixels of R, G, B, A bytes.
struct TexCookPicture
{
    u32 width = 0;
    u32 height = 0;
    std::vector<u8> rgba;
};

// The picture cooked with the options; false with a reason when a side is
// 0 or above 1024 or the levels go past 1 x 1. CMPR and CMPA colour come from
// the engine's DXT1 encoder.
bool cookTexture(const TexCookPicture& picture, const TexCookOptions& options, std::vector<u8>& out,
                 std::string& error);

// A CMPR texture from the DXT1 blocks of a DDS file (such as one written by
// ImageMagick), with the levels the file holds (at most options.mipLevels
// below the top); false when the file is not a DXT1 DDS or is short.
bool cookTextureFromDds(const std::vector<u8>& dds, const TexCookOptions& options, std::vector<u8>& out,
                        std::string& error);

// The top level of the picture alone in the graphics library's tiled layout
// of the format (RGBA8, CMPR, I8 or IA8); false for another format or a side
// of 0 or above 1024.
bool cookTexels(const TexCookPicture& picture, TexCookFormat format, std::vector<u8>& out);

// Reads a PNG file into R, G, B, A pixels; false when it cannot.
bool readPngPicture(const char* path, TexCookPicture& picture);

} // namespace QANTools
