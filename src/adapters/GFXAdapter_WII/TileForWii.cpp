#include "adapters/GFXAdapter_WII/TileForWii.h"

#include "platform/gx/GxTiles.h"
#include "platform/gx/gx.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace QAN
{

namespace tilewii
{
struct Block
{
    u32 width, height, bytes;
};

bool blockOf(u32 bitsPerPixel, Block& block)
{
    switch (bitsPerPixel)
    {
    case 32:
    case 24: block = {4, 4, 64}; return true;
    case 16: block = {4, 4, 32}; return true;
    case 8: block = {8, 4, 32}; return true;
    default: return false;
    }
}

u64 tiledBytes(u32 width, u32 height, const Block& block)
{
    return ((u64(width) + block.width - 1) / block.width) * ((u64(height) + block.height - 1) / block.height) *
           block.bytes;
}
} // namespace tilewii

u32 GDK_buffer_TiledSize(u32 width, u32 height, u32 bitsPerPixel)
{
    tilewii::Block block;
    if (!tilewii::blockOf(bitsPerPixel, block))
        return 0;
    const u64 bytes = tilewii::tiledBytes(width, height, block);
    return bytes > 0xFFFFFFFFull ? 0 : u32(bytes);
}

u32 GDK_buffer_TileForWii(u8* dst, u32 dstSize, const u8* src, u32 srcSize, u32 width, u32 height, u32 bitsPerPixel,
                          bool rgbaOrder)
{
    tilewii::Block block;
    if (!dst || !src || width == 0 || height == 0 || !tilewii::blockOf(bitsPerPixel, block))
        return 0;
    const u32 bytesPerPixel = bitsPerPixel / 8;
    const u64 tiled = tilewii::tiledBytes(width, height, block);
    if (u64(width) * height * bytesPerPixel > srcSize || tiled > dstSize)
        return 0;

    const u32 blocksX = (width + block.width - 1) / block.width;
    const u32 blocksY = (height + block.height - 1) / block.height;
    u8* out = dst;
    for (u32 by = 0; by < blocksY; ++by)
    {
        for (u32 bx = 0; bx < blocksX; ++bx, out += block.bytes)
        {
            std::memset(out, 0, block.bytes);
            for (u32 ty = 0; ty < block.height; ++ty)
            {
                const u32 y = by * block.height + ty;
                if (y >= height)
                    break;
                for (u32 tx = 0; tx < block.width; ++tx)
                {
                    const u32 x = bx * block.width + tx;
                    if (x >= width)
                        break;
                    const u8* p = src + (size_t(y) * width + x) * bytesPerPixel;
                    const u32 texel = ty * block.width + tx;
                    switch (bitsPerPixel)
                    {
                    case 32:
                    {
                        const u8 r = rgbaOrder ? p[0] : p[1];
                        const u8 g = rgbaOrder ? p[1] : p[2];
                        const u8 b = rgbaOrder ? p[2] : p[3];
                        const u8 a = rgbaOrder ? p[3] : p[0];
                        out[texel * 2] = a;
                        out[texel * 2 + 1] = r;
                        out[32 + texel * 2] = g;
                        out[32 + texel * 2 + 1] = b;
                        break;
                    }
                    case 24:
                        out[texel * 2] = 255;
                        out[texel * 2 + 1] = rgbaOrder ? p[0] : p[2];
                        out[32 + texel * 2] = p[1];
                        out[32 + texel * 2 + 1] = rgbaOrder ? p[2] : p[0];
                        break;
                    case 16:
                    {
                        u16 v;
                        std::memcpy(&v, p, 2);
                        out[texel * 2] = u8(v >> 8);
                        out[texel * 2 + 1] = u8(v);
                        break;
                    }
                    default: out[texel] = p[0]; break;
                    }
                }
            }
        }
    }
    return u32(tiled);
}

namespace tilewii
{
// A plane region on its way into I8 tiles, checked to fit both buffers.
struct PlaneI8
{
    u8* dst;
    u32 blocksX;
    const u8* src;
    u32 srcStride, width, height;
};

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// Four blocks at a time along a row of blocks (when the host has AVX2):
// thirty-two texels of each of the four rows, each block's rows one quarter
// of them. Returns the pairs of blocks done (an even count).
__attribute__((target("avx2"))) u32 tilePairsI8Avx2(const u8* const rows[4], u32 pairs, u8* blocks)
{
    const u8 *const row0 = rows[0], *const row1 = rows[1], *const row2 = rows[2], *const row3 = rows[3];
    const size_t quads = pairs / 2;
    for (size_t i = 0; i < quads; ++i)
    {
        const size_t at = i * 32;
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + at));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + at));
        const __m256i p2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row2 + at));
        const __m256i p3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row3 + at));
        gx::storeQuartersAcrossRowsAvx2(p0, p1, p2, p3, blocks + i * 128);
    }
    return u32(quads) * 2;
}
#endif

// Rows [from, to) of the region (from on a row of blocks) into their tiles.
// Every texel is written once whatever the rows, so any cut on rows of
// blocks gives the same bytes.
void tilePlaneRowsI8(const PlaneI8& p, u32 from, u32 to)
{
    const Block block = {8, 4, 32};
    u32 y = from;
#if defined(__SSE2__)
    // Whole rows of blocks: sixteen texels of each of the four rows give two
    // blocks, each its four rows of eight side by side, stored whole.
    const u32 pairs = p.width / (2 * block.width);
#if defined(__x86_64__) || defined(__i386__)
    const bool avx2 = gx::hostHasAvx2();
#endif
    for (; y + block.height <= to; y += block.height)
    {
        const u8* rows[4];
        for (u32 r = 0; r < 4; ++r)
            rows[r] = p.src + size_t(y + r) * p.srcStride;
        u8* blocks = p.dst + size_t(y / block.height) * p.blocksX * block.bytes;
        u32 i = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (avx2)
            i = tilePairsI8Avx2(rows, pairs, blocks);
#endif
        for (; i < pairs; ++i)
        {
            const size_t at = size_t(i) * 16;
            const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + at));
            const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[1] + at));
            const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2] + at));
            const __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[3] + at));
            u8* const out = blocks + size_t(i) * 2 * block.bytes;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(p0, p1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpacklo_epi64(p2, p3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpackhi_epi64(p0, p1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi64(p2, p3));
        }
        // The texels after the last pair, row by row as below.
        for (u32 r = 0; r < 4; ++r)
            for (u32 x = pairs * 2 * block.width; x < p.width; x += block.width)
            {
                const u32 count = p.width - x < block.width ? p.width - x : block.width;
                std::memcpy(blocks + size_t(x / block.width) * block.bytes + r * block.width, rows[r] + x, count);
            }
    }
#endif
    for (; y < to; ++y)
    {
        const u8* row = p.src + size_t(y) * p.srcStride;
        u8* tileRow = p.dst + size_t(y / block.height) * p.blocksX * block.bytes + (y % block.height) * block.width;
        // Eight texels of a row are one contiguous piece of their tile.
        for (u32 x = 0; x < p.width; x += block.width)
        {
            const u32 count = p.width - x < block.width ? p.width - x : block.width;
            std::memcpy(tileRow + size_t(x / block.width) * block.bytes, row + x, count);
        }
    }
}

// Part `part` of `parts` of the region: its share of the rows of blocks.
void tilePlanePartI8(void* argument, u32 part, u32 parts)
{
    const PlaneI8& p = *static_cast<const PlaneI8*>(argument);
    const u64 blockRows = (u64(p.height) + 3) / 4;
    const u32 from = u32(blockRows * part / parts * 4), to = u32(blockRows * (part + 1) / parts * 4);
    tilePlaneRowsI8(p, from, to < p.height ? to : p.height);
}

// Regions of fewer texels are tiled faster than the drawing threads are
// handed them.
constexpr u64 kSharedPlaneTexels = 65536;
} // namespace tilewii

bool GDK_buffer_TilePlaneI8ForWii(u8* dst, u32 dstSize, u32 dstWidth, u32 dstHeight, const u8* src, u32 srcSize,
                                  u32 srcStride, u32 width, u32 height)
{
    const tilewii::Block block = {8, 4, 32};
    if (!dst || !src || dstWidth == 0 || dstHeight == 0)
        return false;
    width = width < dstWidth ? width : dstWidth;
    height = height < dstHeight ? height : dstHeight;
    if (width == 0 || height == 0)
        return true;
    if (tilewii::tiledBytes(dstWidth, dstHeight, block) > dstSize || srcStride < width ||
        u64(height - 1) * srcStride + width > srcSize)
        return false;
    tilewii::PlaneI8 plane{dst, (dstWidth + block.width - 1) / block.width, src, srcStride, width, height};
    // A video plane is a memory-bound copy: with drawing threads idle, each
    // takes some rows of blocks.
    const u32 threads = u64(width) * height >= tilewii::kSharedPlaneTexels ? gx::getDrawThreads() : 1;
    if (threads > 1)
        gx::shareWithDrawThreads(tilewii::tilePlanePartI8, &plane, threads * 2);
    else
        tilewii::tilePlaneRowsI8(plane, 0, height);
    return true;
}

bool GDK_buffer_UntileRGBA8ForWii(u8* dst, u32 dstSize, const u8* src, u32 srcSize, u32 width, u32 height)
{
    const tilewii::Block block = {4, 4, 64};
    if (!dst || !src || tilewii::tiledBytes(width, height, block) > srcSize || u64(width) * height * 4 > dstSize)
        return false;
    const u32 blocksX = (width + block.width - 1) / block.width;
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
        {
            // Each block holds 16 (alpha, red) pairs, then 16 (green, blue) pairs.
            const u8* tile = src + (size_t(y / block.height) * blocksX + x / block.width) * block.bytes;
            const u32 i = (y % block.height) * block.width + x % block.width;
            u8* px = dst + (size_t(y) * width + x) * 4;
            px[0] = tile[2 * i + 1];
            px[1] = tile[32 + 2 * i];
            px[2] = tile[32 + 2 * i + 1];
            px[3] = tile[2 * i];
        }
    return true;
}

} // namespace QAN
