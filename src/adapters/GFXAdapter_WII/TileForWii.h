#pragma once

#include "core/Types.h"

namespace QAN
{

// Bytes the tiled form of a width x height picture takes at `bitsPerPixel`
// (32 and 24 give RGBA8 tiles, 16 tiles of 16-bit texels, 8 I8 tiles); 0 for
// any other bit count.
u32 GDK_buffer_TiledSize(u32 width, u32 height, u32 bitsPerPixel);

// Converts `width` x `height` linear pixels (rows of `width` pixels) into the
// graphics library's tiled layout, blocks in row order:
//   32 bits: 4 x 4 blocks of 64 bytes, 16 (alpha, red) pairs then 16 (green,
//            blue) pairs; the source is R, G, B, A with rgbaOrder, else A, R, G, B.
//   24 bits: as 32 bits with alpha 255; the source is R, G, B with rgbaOrder,
//            else B, G, R.
//   16 bits: 4 x 4 blocks of 32 bytes, native 16-bit source texels stored
//            high byte first.
//    8 bits: 8 x 4 blocks of 32 bytes.
// A picture whose sides are not whole blocks gets partial blocks at its right
// and bottom edges, their texels outside the picture zero; nothing outside
// `src` (srcSize bytes) or `dst` (dstSize bytes) is read or written. Answers
// the bytes written: 0 when the bit count is unknown, the source is short or
// the destination cannot hold the tiled picture (then nothing is written).
u32 GDK_buffer_TileForWii(u8* dst, u32 dstSize, const u8* src, u32 srcSize, u32 width, u32 height, u32 bitsPerPixel,
                          bool rgbaOrder);

// Writes the top-left `width` x `height` texels of an 8-bit plane whose rows
// lie `srcStride` bytes apart into the 8 x 4 tiles of a `dstWidth` x
// `dstHeight` 8-bit texture (the I8 layout above), clipped to the texture;
// texels outside the region keep their value. Nothing outside `src`
// (srcSize bytes) or `dst` (dstSize bytes) is touched: answers false, writing
// nothing, when either is too short for its picture. A large region is shared
// with the graphics library's drawing threads when they are idle (the same
// bytes either way).
bool GDK_buffer_TilePlaneI8ForWii(u8* dst, u32 dstSize, u32 dstWidth, u32 dstHeight, const u8* src, u32 srcSize,
                                  u32 srcStride, u32 width, u32 height);

// Reads a `width` x `height` texture in RGBA8 tiles (the 32-bit layout above)
// back into rows of R, G, B, A: how tools and checks look at what the
// graphics processor wrote. Answers false, writing nothing, when `src`
// (srcSize bytes) is short for the texture or `dst` (dstSize bytes) for the
// rows.
bool GDK_buffer_UntileRGBA8ForWii(u8* dst, u32 dstSize, const u8* src, u32 srcSize, u32 width, u32 height);

} // namespace QAN
