#pragma once

#include "core/Types.h"

namespace QAN
{

// Pixel formats of textures. Declared on its own so the graphics adapter's
// interface can name it without the texture resource; Texture takes the
// enumerators in as Texture::PF_... .
enum class TexturePixFormat : u32
{
    PF_RGB = 0,
    PF_RGBA = 1,
    PF_DXT1 = 2,
    PF_DXT3 = 3,
    PF_DXT5 = 4,
    PF_RGB_NATIVE_CTR = 5,
    PF_RGBA_NATIVE_CTR = 6,
    PF_ETC1_CTR = 7,
    PF_ETC1_A4_CTR = 8,
    PF_CMPA = 9,
    PF_L8 = 10,
    PF_LA8 = 11,
    PF_A8 = 12,
    PF_D16 = 13,
    PF_R32F = 14,
    PF_UYVY = 15,
    PF_RGBA_NOTILING = 16,
    PF_RGBA8_UNORM = 17,
};

// A size in texels or pixels.
struct Size
{
    u32 d_width = 0;
    u32 d_height = 0;
};

} // namespace QAN
