#pragma once

#include "core/Types.h"
#include "engine/display/Texture.h"
#include "engine/display/TexturePixFormat.h"
#include "platform/gx/gx.h"

namespace QAN
{

// The console's cooked texture file: a 44-byte texture header ("TEX" and a
// zero byte at offset 4), a 128-byte DDS-layout header, then the texels from
// offset 172 in the graphics library's tiled layouts, largest level first.
// Every header word is big-endian.
//
// readCookedTexture_WII checks the whole file before anything is copied:
// sizes the graphics library can describe, a level chain that ends at or
// before 1 x 1, and every level (of both halves of a PF_CMPA file) inside
// the bytes the file holds. What it answers is where each image lies in the
// file and how its texture object is to be set up.
struct CookedTextureLayout_WII
{
    static constexpr u32 HeaderSize = 44;
    static constexpr u32 DDSHeaderSize = 128;
    static constexpr u32 TexelOffset = HeaderSize + DDSHeaderSize;
    static constexpr u32 MaxSide = 1024;
    static constexpr u32 FourCC_DXT1 = 0x31545844;
    static constexpr u32 FourCC_CMPA = 0x41504D43;
    static constexpr u32 FourCC_L8 = 0x3030384C;
    static constexpr u32 FourCC_LA8 = 0x3841384C;

    // One image of the file: where its bytes lie, how many are copied and
    // how its texture object reads them.
    struct Image
    {
        u32 fileOffset = 0;
        u32 size = 0;
        u32 width = 0;
        u32 height = 0;
        gx::TexFormat format = gx::TexFmt_RGBA8;
        bool mipmap = false;
        f32 maxLod = 0.0f;
    };

    TextureCookedHeader header;
    u32 width = 0;
    u32 height = 0;
    u32 mipMapCount = 0;
    TexturePixFormat pixFormat = TexturePixFormat::PF_RGBA;
    // Sampling of both images.
    f32 lodBias = 0.0f;
    gx::Anisotropy anisotropy = gx::Aniso_4;
    // PF_CMPA only: the colour image is its smallest level alone; the alpha
    // image starts at its second level.
    bool oneColor = false;
    bool alphaFromSecondLevel = false;
    Image colour;
    // PF_CMPA only.
    Image alpha;
    bool hasAlpha = false;
};

enum CookedTextureError_WII : u32
{
    CookedTexture_Ok,
    CookedTexture_TooShort,
    CookedTexture_BadSignature,
    CookedTexture_BadSize,
    CookedTexture_BadMipCount,
    CookedTexture_LevelsPastEnd,
};

// Reads and checks a whole cooked file of `size` bytes.
CookedTextureError_WII readCookedTexture_WII(const u8* data, u32 size, CookedTextureLayout_WII& out);

// Texture format of the graphics library for a pixel format.
gx::TexFormat texFormatForPixFormat_WII(TexturePixFormat format);

} // namespace QAN
