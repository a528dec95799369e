#pragma once

#include "core/Types.h"

namespace QAN
{

// Turns pictures that do not come from cooked data (downloads, thumbnails)
// into pixel buffers: JPEG to 24-bit RGB, PNG to 32-bit RGBA, and RGB to the
// console's DXT1 blocks. Every input is treated as hostile: sizes are checked
// before anything is allocated and a damaged picture gives null, never a
// partial image.
class ImageProcessing
{
public:
    // Record and pixels are allocated under mId_Temporary and go back
    // together through freeImageInfo.
    struct ImageInfo
    {
        u32 width;
        u32 height;
        u8* buffer;
        u32 length;
    };

    // Largest width or height a decoder accepts.
    static constexpr u32 MaxDimension = 4096;

    // Width and height from the picture's header alone, so a caller can
    // refuse a size before anything of that size is allocated; false when
    // the header cannot be read.
    static bool JPEGSize(const void* data, u32 size, u32& width, u32& height);
    static bool PNGSize(const void* data, u32 size, u32& width, u32& height);

    // Null when the picture cannot be decoded completely, or a side is
    // larger than MaxDimension.
    static ImageInfo* JPEGtoRGB(const void* data, u32 size);
    // 8- or 16-bit RGB or RGBA only (16 bits scaled to 8, RGB given alpha
    // 255); null for every other PNG or a damaged one.
    static ImageInfo* PNGtoRGBA(const void* data, u32 size);
    // Any PNG a paint program writes (palette, grey, grey with alpha,
    // transparency chunks, 1 to 16 bits a channel) as 8-bit RGBA; for the
    // cooking tools, which take their pictures from such programs.
    static ImageInfo* PNGtoRGBAExpanded(const void* data, u32 size);
    // DXT1 blocks of a width * height RGB24 image; null unless the width is a
    // multiple of 4 (a height that is not loses its last rows).
    static ImageInfo* RGBtoDXT(const void* rgb, u32 width, u32 height);
    // Answers the bytes written, (width / 4) * (height / 4) * 8, or 0 when
    // outSize is smaller.
    static u32 CompressToDXT(const u8* rgb, u32 width, u32 height, u8* out, u32 outSize);
    // One 4 x 4 block at rgb (rows stride bytes apart) into 8 bytes at out:
    // two RGB565 end colours and the index word, each unit big-endian.
    static void CompressDXTBlock(const u8* rgb, u32 stride, u8* out);
    // Null is allowed.
    static void freeImageInfo(ImageInfo* info);
};

} // namespace QAN
