#include "platform/gx/GxInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{

namespace
{
struct BlockShape
{
    u32 width, height, bytes;
};

bool texBlockShape(TexFormat format, BlockShape& shape)
{
    switch (format)
    {
    case TexFmt_I8: shape = {8, 4, 32}; return true;
    case TexFmt_IA8:
    case TexFmt_RGB565: shape = {4, 4, 32}; return true;
    case TexFmt_RGBA8: shape = {4, 4, 64}; return true;
    case TexFmt_CMPR: shape = {8, 8, 32}; return true;
    }
    return false;
}

// Bytes of one level: whole blocks, a partial block costs a whole one.
u64 texLevelSize(u32 width, u32 height, const BlockShape& shape)
{
    const u64 bx = (u64(width) + shape.width - 1) / shape.width;
    const u64 by = (u64(height) + shape.height - 1) / shape.height;
    return bx * by * shape.bytes;
}

u32 texLevelSide(u32 side, u32 level)
{
    const u32 v = level >= 32 ? 0 : side >> level;
    return v == 0 ? 1 : v;
}

s32 texExpand5(u32 v) { return s32((v << 3) | (v >> 2)); }
s32 texExpand6(u32 v) { return s32((v << 2) | (v >> 4)); }

// A float coordinate as an integer, safe for NaN and huge values.
s32 texFloor(f32 v)
{
    if (!(v == v))
        return 0;
    if (v > 16777216.0f)
        return 16777216;
    if (v < -16777216.0f)
        return -16777216;
    return s32(std::floor(v));
}

#if defined(__SSE2__)
inline __m128 zeroPs() { return _mm_setzero_ps(); }
#endif

inline u32 texWrap(s32 i, u32 n, WrapMode mode)
{
    const s32 sn = s32(n);
    switch (mode)
    {
    case Wrap_Repeat:
    {
        if ((n & (n - 1)) == 0)
            return u32(i) & (n - 1);
        const s32 r = i % sn;
        return u32(r < 0 ? r + sn : r);
    }
    case Wrap_Mirror:
    {
        const s32 p = 2 * sn;
        s32 r = i % p;
        if (r < 0)
            r += p;
        return u32(r < sn ? r : p - 1 - r);
    }
    default:
        return u32(i < 0 ? 0 : (i >= sn ? sn - 1 : i));
    }
}

// Where a bilinear sample at the normalised coordinate v reads along a side
// of n texels (fn its float): the two texels, wrapped, and the second's
// weight in 1/256 steps.
inline void texLinearPlaceOf(f32 v, f32 fn, u32 n, WrapMode mode, u32& first, u32& second, s32& weight)
{
    const f32 f = v * fn - 0.5f;
    const s32 i0 = texFloor(f);
    const f32 r = f - std::floor(f);
    weight = (r == r) ? s32(r * 256.0f) : 0;
    first = texWrap(i0, n, mode);
    second = texWrap(i0 + 1, n, mode);
}

// CMPR: 8 x 8 tiles of four 4 x 4 sub-blocks of 8 bytes: two RGB565
// colours (big-endian) and 2-bit indices, a row per byte, leftmost texel
// in the top bits.
inline const u8* texCmprSubBlock(const u8* base, u32 bx, u32 x, u32 y)
{
    return base + ((y / 8) * bx + x / 8) * 32 + (((y % 8) / 4) * 2 + (x % 8) / 4) * 8;
}

inline u32 texCmprIndex(const u8* p, u32 x, u32 y) { return (p[4 + (y % 4)] >> (6 - 2 * (x % 4))) & 3; }

// The four colours a sub-block's indices select.
inline void texCmprPalette(const u8* p, s32 palette[4][4])
{
    const u32 c0 = (u32(p[0]) << 8) | p[1];
    const u32 c1 = (u32(p[2]) << 8) | p[3];
    const s32 r0 = texExpand5(c0 >> 11), g0 = texExpand6((c0 >> 5) & 0x3F), b0 = texExpand5(c0 & 0x1F);
    const s32 r1 = texExpand5(c1 >> 11), g1 = texExpand6((c1 >> 5) & 0x3F), b1 = texExpand5(c1 & 0x1F);
    // Written in place: a table built first and copied across would have
    // its vector loads wait on the scalar stores that just wrote it.
    const auto put = [](s32* to, s32 r, s32 g, s32 b, s32 a) {
        to[0] = r;
        to[1] = g;
        to[2] = b;
        to[3] = a;
    };
    put(palette[0], r0, g0, b0, 255);
    put(palette[1], r1, g1, b1, 255);
    if (c0 > c1)
    {
        put(palette[2], (2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3, 255);
        put(palette[3], (r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3, 255);
    }
    else
    {
        // Without the fourth colour: three colours and a transparent black.
        put(palette[2], (r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2, 255);
        put(palette[3], 0, 0, 0, 0);
    }
}

// One texel of a level whose texels start at base and whose rows hold bx
// blocks, for one format known at compile time (the sampler picks the
// instance once per sample, not per texel).
template <TexFormat F>
inline void texFetchT(const u8* base, u32 bx, u32 x, u32 y, s32 out[4])
{
    if constexpr (F == TexFmt_I8)
    {
        const u8 v = base[((y / 4) * bx + x / 8) * 32 + (y % 4) * 8 + (x % 8)];
        out[0] = out[1] = out[2] = out[3] = v;
    }
    else if constexpr (F == TexFmt_IA8)
    {
        const u8* p = base + ((y / 4) * bx + x / 4) * 32 + ((y % 4) * 4 + (x % 4)) * 2;
        out[0] = out[1] = out[2] = p[1];
        out[3] = p[0];
    }
    else if constexpr (F == TexFmt_RGB565)
    {
        const u8* p = base + ((y / 4) * bx + x / 4) * 32 + ((y % 4) * 4 + (x % 4)) * 2;
        const u32 v = (u32(p[0]) << 8) | p[1];
        out[0] = texExpand5(v >> 11);
        out[1] = texExpand6((v >> 5) & 0x3F);
        out[2] = texExpand5(v & 0x1F);
        out[3] = 255;
    }
    else if constexpr (F == TexFmt_RGBA8)
    {
        const u8* p = base + ((y / 4) * bx + x / 4) * 64 + ((y % 4) * 4 + (x % 4)) * 2;
        out[3] = p[0];
        out[0] = p[1];
        out[1] = p[32];
        out[2] = p[33];
    }
    else
    {
        const u8* p = texCmprSubBlock(base, bx, x, y);
        s32 palette[4][4];
        texCmprPalette(p, palette);
        const s32* c = palette[texCmprIndex(p, x, y)];
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        out[3] = c[3];
    }
}

// The CMPR sub-blocks a run of samples decoded last: bilinear samples read
// the same few again and again, so their colours are worked out once.
struct CmprCache
{
    const u8* block[4] = {nullptr, nullptr, nullptr, nullptr};
    s32 palette[4][4][4];
    u32 next = 0;
};

inline void texFetchCmpr(CmprCache& cache, const u8* base, u32 bx, u32 x, u32 y, s32 out[4])
{
    const u8* p = texCmprSubBlock(base, bx, x, y);
    u32 e = 0;
    while (e < 4 && cache.block[e] != p)
        ++e;
    if (e == 4)
    {
        e = cache.next;
        cache.next = (cache.next + 1) & 3;
        cache.block[e] = p;
        texCmprPalette(p, cache.palette[e]);
    }
    const s32* c = cache.palette[e][texCmprIndex(p, x, y)];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = c[3];
}

// Where a run's samples go: four lanes per sample (texels), or a row per
// lane (rows[lane][sample]) as the stages read them.
struct TexOut
{
    s32 (*texels)[4];
    s32* rows[4];
    void put(u32 i, const s32 v[4]) const
    {
        if (texels != nullptr)
        {
            for (u32 l = 0; l < 4; ++l)
                texels[i][l] = v[l];
            return;
        }
        for (u32 l = 0; l < 4; ++l)
            rows[l][i] = v[l];
    }
    // The same places from sample i on.
    TexOut at(u32 i) const
    {
        if (texels != nullptr)
            return {texels + i, {}};
        return {nullptr, {rows[0] + i, rows[1] + i, rows[2] + i, rows[3] + i}};
    }
};

// Whether a later lane of a run goes to the same row as lane l (formats
// whose lanes repeat one value may be given one row for them): the store of
// lane l, which the later one overwrites, is left out.
inline bool texLaneOverwritten(s32* const rows[4], u32 l)
{
    bool later = false;
#pragma GCC unroll 3
    for (u32 m = l + 1; m < 4; ++m)
        later = later || rows[m] == rows[l];
    return later;
}

// Blocks in one row of a level w texels wide.
u32 texBlocksX(TexFormat format, u32 w) { return format == TexFmt_I8 || format == TexFmt_CMPR ? (w + 7) / 8 : (w + 3) / 4; }

inline void texFetch(const u8* base, u32 w, TexFormat format, u32 x, u32 y, s32 out[4])
{
    const u32 bx = texBlocksX(format, w);
    switch (format)
    {
    case TexFmt_I8: texFetchT<TexFmt_I8>(base, bx, x, y, out); return;
    case TexFmt_IA8: texFetchT<TexFmt_IA8>(base, bx, x, y, out); return;
    case TexFmt_RGB565: texFetchT<TexFmt_RGB565>(base, bx, x, y, out); return;
    case TexFmt_RGBA8: texFetchT<TexFmt_RGBA8>(base, bx, x, y, out); return;
    case TexFmt_CMPR: texFetchT<TexFmt_CMPR>(base, bx, x, y, out); return;
    }
    out[0] = out[1] = out[2] = out[3] = 0;
}

// The four texels of a bilinear sample, weighted in 1/256 steps. Intensity
// formats weigh their one intensity once: every lane would give the same.
template <TexFormat F>
inline void texBilinear(const u8* base, u32 bx, u32 xa, u32 xb, u32 ya, u32 yb, s32 wx, s32 wy, s32 out[4], CmprCache& cache)
{
    auto weigh = [wx, wy](s32 c00, s32 c10, s32 c01, s32 c11) {
        const s32 top = c00 * (256 - wx) + c10 * wx;
        const s32 bottom = c01 * (256 - wx) + c11 * wx;
        return (top * (256 - wy) + bottom * wy + 32768) >> 16;
    };
    if constexpr (F == TexFmt_I8)
    {
        const u8* rowA = base + (ya / 4) * bx * 32 + (ya % 4) * 8;
        const u8* rowB = base + (yb / 4) * bx * 32 + (yb % 4) * 8;
        const u32 colA = (xa / 8) * 32 + xa % 8, colB = (xb / 8) * 32 + xb % 8;
        out[0] = out[1] = out[2] = out[3] = weigh(rowA[colA], rowA[colB], rowB[colA], rowB[colB]);
    }
    else if constexpr (F == TexFmt_IA8)
    {
        const u8* rowA = base + (ya / 4) * bx * 32 + (ya % 4) * 8;
        const u8* rowB = base + (yb / 4) * bx * 32 + (yb % 4) * 8;
        const u32 colA = (xa / 4) * 32 + (xa % 4) * 2, colB = (xb / 4) * 32 + (xb % 4) * 2;
        out[0] = out[1] = out[2] = weigh(rowA[colA + 1], rowA[colB + 1], rowB[colA + 1], rowB[colB + 1]);
        out[3] = weigh(rowA[colA], rowA[colB], rowB[colA], rowB[colB]);
    }
    else
    {
        s32 c00[4], c10[4], c01[4], c11[4];
        if constexpr (F == TexFmt_CMPR)
        {
            texFetchCmpr(cache, base, bx, xa, ya, c00);
            texFetchCmpr(cache, base, bx, xb, ya, c10);
            texFetchCmpr(cache, base, bx, xa, yb, c01);
            texFetchCmpr(cache, base, bx, xb, yb, c11);
        }
        else
        {
            texFetchT<F>(base, bx, xa, ya, c00);
            texFetchT<F>(base, bx, xb, ya, c10);
            texFetchT<F>(base, bx, xa, yb, c01);
            texFetchT<F>(base, bx, xb, yb, c11);
        }
#if defined(__SSE2__)
        // The four lanes at once, step for step as weigh: the horizontal
        // blends as 16-bit multiply-adds (texels 0..255, weights 1..256),
        // the vertical one in single precision, exact because every product
        // and sum stays below 2^24 (at most 255 x 256 x 256 + 32768).
        // Texels just fetched go in from the integer registers (read back
        // from memory as vectors, they would wait on the store forwarding).
        auto lanes = [](const s32* c) { return _mm_set_epi32(c[3], c[2], c[1], c[0]); };
        const __m128i left = _mm_packs_epi32(lanes(c00), lanes(c01));
        const __m128i right = _mm_packs_epi32(lanes(c10), lanes(c11));
        const __m128i weights = _mm_set1_epi32(s32(u32(256 - wx) | (u32(wx) << 16)));
        const __m128 upper = _mm_cvtepi32_ps(_mm_madd_epi16(_mm_unpacklo_epi16(left, right), weights));
        const __m128 lower = _mm_cvtepi32_ps(_mm_madd_epi16(_mm_unpackhi_epi16(left, right), weights));
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(upper, _mm_set1_ps(f32(256 - wy))), _mm_mul_ps(lower, _mm_set1_ps(f32(wy)))),
                                      _mm_set1_ps(32768.0f));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_srai_epi32(_mm_cvttps_epi32(sum), 16));
#else
        for (u32 i = 0; i < 4; ++i)
            out[i] = weigh(c00[i], c10[i], c01[i], c11[i]);
#endif
    }
}

// How the vector paths wrap a texel place: a clamp to the side, a repeat of a
// power-of-two side (a mask), or a repeat of any other side for places at
// most one side away from it (-w <= x <= 2w - 1): one side added below it,
// taken away past it, which is what the remainder gives there. Samples with
// places farther away are left to the loop of single samples.
enum TexVecWrap : u32
{
    TexVec_Clamp,
    TexVec_Mask,
    TexVec_OnePeriod,
};

// The vector form of a wrap mode other than mirror, for a side.
inline TexVecWrap texVecWrapOf(WrapMode mode, u32 side)
{
    if (mode == Wrap_Clamp)
        return TexVec_Clamp;
    return (side & (side - 1)) == 0 ? TexVec_Mask : TexVec_OnePeriod;
}

#if defined(__SSE2__)
// texBilinear of four samples of an I8, IA8 or RGBA8 level: texel places and the
// horizontal blends on 32-bit lanes (block rows by 16-bit multiply-adds, as
// every factor is below 2^15), the vertical blend in single precision, exact
// because every product and sum stays below 2^24.
template <TexFormat F>
inline void texBilinearFour(const u8* base, u32 bx, __m128i xa, __m128i xb, __m128i ya, __m128i yb, __m128i wx, __m128i wy,
                            const TexOut& out, u32 first)
{
    // The four samples' lanes as rows: straight into the caller's rows, or
    // turned into four lanes per sample.
    auto put = [&](__m128i r, __m128i g, __m128i b, __m128i a) {
        if (out.texels == nullptr)
        {
            const __m128i v[4] = {r, g, b, a};
            for (u32 l = 0; l < 4; ++l)
                if (!texLaneOverwritten(out.rows, l))
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.rows[l] + first), v[l]);
            return;
        }
        const __m128i rg01 = _mm_unpacklo_epi32(r, g), rg23 = _mm_unpackhi_epi32(r, g);
        const __m128i ba01 = _mm_unpacklo_epi32(b, a), ba23 = _mm_unpackhi_epi32(b, a);
        s32(*texels)[4] = out.texels + first;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels[0]), _mm_unpacklo_epi64(rg01, ba01));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels[1]), _mm_unpackhi_epi64(rg01, ba01));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels[2]), _mm_unpacklo_epi64(rg23, ba23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels[3]), _mm_unpackhi_epi64(rg23, ba23));
    };
    // RGBA8 blocks hold 64 bytes: alpha and red, then green and blue.
    constexpr u32 blockShift = F == TexFmt_RGBA8 ? 6 : 5;
    const __m128i rowStep = _mm_set1_epi32(s32(bx << blockShift));
    const __m128i three = _mm_set1_epi32(3);
    auto rowOf = [&](__m128i y) {
        return _mm_add_epi32(_mm_madd_epi16(_mm_srli_epi32(y, 2), rowStep), _mm_slli_epi32(_mm_and_si128(y, three), 3));
    };
    auto columnOf = [&](__m128i x) {
        if constexpr (F == TexFmt_I8)
            return _mm_add_epi32(_mm_slli_epi32(_mm_srli_epi32(x, 3), 5), _mm_and_si128(x, _mm_set1_epi32(7)));
        else
            return _mm_add_epi32(_mm_slli_epi32(_mm_srli_epi32(x, 2), blockShift), _mm_slli_epi32(_mm_and_si128(x, three), 1));
    };
    alignas(16) s32 ra[4], rb[4], ca[4], cb[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ra), rowOf(ya));
    _mm_store_si128(reinterpret_cast<__m128i*>(rb), rowOf(yb));
    const __m128i columnA = columnOf(xa), columnB = columnOf(xb);
    _mm_store_si128(reinterpret_cast<__m128i*>(ca), columnA);
    _mm_store_si128(reinterpret_cast<__m128i*>(cb), columnB);
    // Mostly the right texel of each sample follows the left one in memory
    // (both in one block row): then each row's pair of texels is one load.
    constexpr s32 texelBytes = F == TexFmt_I8 ? 1 : 2;
    const bool followed =
        _mm_movemask_epi8(_mm_cmpeq_epi32(columnB, _mm_add_epi32(columnA, _mm_set1_epi32(texelBytes)))) == 0xFFFF;
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "texel bytes are read as little-endian words");
    const __m128i c256 = _mm_set1_epi32(256);
    const __m128i weights = _mm_or_si128(_mm_sub_epi32(c256, wx), _mm_slli_epi32(wx, 16));
    const __m128 upperWeight = _mm_cvtepi32_ps(_mm_sub_epi32(c256, wy)), lowerWeight = _mm_cvtepi32_ps(wy);
    // (left | right << 16) per sample of a texel row, weighed across.
    auto blend = [&](__m128i upperPairs, __m128i lowerPairs) {
        const __m128 upper = _mm_cvtepi32_ps(_mm_madd_epi16(upperPairs, weights));
        const __m128 lower = _mm_cvtepi32_ps(_mm_madd_epi16(lowerPairs, weights));
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(upper, upperWeight), _mm_mul_ps(lower, lowerWeight)), _mm_set1_ps(32768.0f));
        return _mm_srai_epi32(_mm_cvttps_epi32(sum), 16);
    };
    if constexpr (F == TexFmt_I8)
    {
        auto followingPairs = [&](const s32* r) {
            // Left texel in the low byte, right one in the next: left | right << 16.
            auto word = [&](u32 k) {
                u16 v;
                std::memcpy(&v, base + r[k] + ca[k], 2);
                return s32(v);
            };
            const __m128i words = _mm_set_epi32(word(3), word(2), word(1), word(0));
            return _mm_or_si128(_mm_and_si128(words, _mm_set1_epi32(0xFF)), _mm_slli_epi32(_mm_and_si128(words, _mm_set1_epi32(0xFF00)), 8));
        };
        auto pairs = [&](const s32* r) {
            if (followed)
                return followingPairs(r);
            return _mm_set_epi32(s32(base[r[3] + ca[3]] | (u32(base[r[3] + cb[3]]) << 16)), s32(base[r[2] + ca[2]] | (u32(base[r[2] + cb[2]]) << 16)),
                                 s32(base[r[1] + ca[1]] | (u32(base[r[1] + cb[1]]) << 16)), s32(base[r[0] + ca[0]] | (u32(base[r[0] + cb[0]]) << 16)));
        };
        const __m128i v = blend(pairs(ra), pairs(rb));
        put(v, v, v, v);
    }
    else
    {
        // Two bytes per texel (alpha then intensity, or alpha then red, and
        // for RGBA8 green then blue 32 bytes on): each channel's pairs from
        // the two texels of a row.
        // The two bytes of the left texel and of the right one as one word
        // (each half of an RGBA8 texel apart): its even bytes are the first
        // channel's pair, its odd bytes the second's.
        constexpr u32 channels = F == TexFmt_RGBA8 ? 4 : 2;
        constexpr u32 halves = channels / 2;
        // A texel's two bytes read as one little-endian 16-bit load.
        auto bytePair = [](const u8* q) {
            u16 v;
            std::memcpy(&v, q, 2);
            return u32(v);
        };
        // One half's words of the four samples in a texel row, put into a
        // register from the integer registers: written to memory and read
        // back as one vector, they would stall on the store forwarding.
        auto wordsOf = [&](const s32* r, u32 h) {
            auto word = [&](u32 k) {
                if (followed)
                {
                    // The left texel's bytes then the right one's: the word itself.
                    u32 v;
                    std::memcpy(&v, base + r[k] + ca[k] + 32 * h, 4);
                    return s32(v);
                }
                return s32(bytePair(base + r[k] + ca[k] + 32 * h) | (bytePair(base + r[k] + cb[k] + 32 * h) << 16));
            };
            return _mm_set_epi32(word(3), word(2), word(1), word(0));
        };
        const __m128i evenBytes = _mm_set1_epi32(0x00FF00FF);
        __m128i v[channels];
        for (u32 h = 0; h < halves; ++h)
        {
            const __m128i upper = wordsOf(ra, h), lower = wordsOf(rb, h);
            v[2 * h] = blend(_mm_and_si128(upper, evenBytes), _mm_and_si128(lower, evenBytes));
            v[2 * h + 1] = blend(_mm_and_si128(_mm_srli_epi32(upper, 8), evenBytes), _mm_and_si128(_mm_srli_epi32(lower, 8), evenBytes));
        }
        // Alpha comes first in a texel's bytes, then intensity (or red, green, blue).
        if constexpr (F == TexFmt_RGBA8)
            put(v[1], v[2], v[3], v[0]);
        else
            put(v[1], v[1], v[1], v[0]);
    }
}
#endif

// A decoded copy of a level of two-byte-texel formats (IA8, RGBA8) for the
// eight-sample rows: for each row r of texel row pairs, channel, and entry k
// of texel pairs side by side, one 32-bit word holding a sample's four
// texels of the channel less 128, as signed bytes: upper left, lower left,
// upper right, lower right. A byte multiply-add by (256 - wy, wy) then gives
// each texel column's vertical blend less 32768 exactly (it lies in
// -32768..32512), the centred pair texBlendAvx2 weighs across. Entries are
// placed so that one index finds all four texels whatever the wrap: clamped,
// entry k holds texels k - 1 and k held to the side, found at k = x0 + 1 held
// to 0..w; repeated, entry k holds texels k and k + 1 wrapped, found at the
// wrapped x0. Rows likewise by y0.
struct TexDecoded
{
    const u32* planes;
    u32 w, h;
    u32 stride;    // words in one row of one channel: w + 1
    u32 rowWords;  // words in one row of every channel
    TexVecWrap wrapS, wrapT;
};

// The channels of a decoded two-byte-texel format: red, green, blue and
// alpha, or intensity and alpha.
template <TexFormat F>
inline constexpr u32 texDecodedChannels = F == TexFmt_RGBA8 ? 4 : 2;

// The texel pair of entry (or row) k of a side of n texels (see TexDecoded).
inline void texDecodedPair(bool clamp, u32 k, u32 n, u32& first, u32& second)
{
    if (clamp)
    {
        first = k == 0 ? 0 : std::min(k - 1, n - 1);
        second = std::min(k, n - 1);
        return;
    }
    first = k % n;
    second = (k + 1) % n;
}

// The decoded copy (see TexDecoded) of a level's texels, clamped or
// repeated on each side.
template <TexFormat F>
void texDecodeLevel(const u8* base, u32 bx, u32 w, u32 h, bool clampS, bool clampT, std::vector<u32>& planes)
{
    constexpr u32 channels = texDecodedChannels<F>;
    // The level's texels less 128 as bytes, channel by channel, row by row.
    std::vector<u8> texels(size_t(channels) * w * h);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
        {
            s32 v[4];
            texFetchT<F>(base, bx, x, y, v);
            for (u32 c = 0; c < channels; ++c)
                texels[(size_t(c) * h + y) * w + x] = u8(v[channels == 4 ? c : 3 * c] ^ 0x80);
        }
    std::vector<u32> left(w + 1), right(w + 1);
    for (u32 k = 0; k <= w; ++k)
        texDecodedPair(clampS, k, w, left[k], right[k]);
    const u32 stride = w + 1, rowWords = channels * stride;
    // Eight-sample reads run up to 16 words past an entry.
    planes.assign(size_t(h + 1) * rowWords + 16, 0);
    for (u32 r = 0; r <= h; ++r)
    {
        u32 top, bottom;
        texDecodedPair(clampT, r, h, top, bottom);
        for (u32 c = 0; c < channels; ++c)
        {
            const u8* up = &texels[(size_t(c) * h + top) * w];
            const u8* down = &texels[(size_t(c) * h + bottom) * w];
            u32* to = &planes[size_t(r) * rowWords + c * stride];
            for (u32 k = 0; k <= w; ++k)
                to[k] = u32(up[left[k]]) | (u32(down[left[k]]) << 8) | (u32(up[right[k]]) << 16) | (u32(down[right[k]]) << 24);
        }
    }
}

// The decoded copies kept by one thread, and the stretches of sampling in
// which texel memory stays as it is (TexDrawScope): a copy is used in a
// stretch only once its texels were compared with the level's in that
// stretch and found the same, and made only for texels found the same after
// runs of at least twice as many samples as they hold were taken from them (a
// texture rewritten for every draw, or drawn a few times, is never decoded).
struct TexDecodedEntry
{
    const u8* base = nullptr;
    u32 bytes = 0, w = 0, h = 0;
    TexFormat format = TexFmt_I8;
    WrapMode wrapS = Wrap_Clamp, wrapT = Wrap_Clamp;
    std::vector<u8> texels;  // as last compared
    u64 sampled = 0;         // samples of the runs since they were taken
    std::vector<u32> planes;
    bool ready = false;  // planes decoded from texels
    u64 compared = 0;    // the stretch texels were last compared in
    u64 used = 0;
};

struct TexDecodedCache
{
    TexDecodedEntry entries[4];
    TexDecodedEntry* last = nullptr;  // the one the last run looked up
    u64 uses = 0;
};

thread_local TexDecodedCache t_texDecoded;
// The stretches open on this thread, the last one opened, and the blocks of
// eight samples read from copies: plain values, read without the copies'
// set-up on every run.
thread_local u32 t_texStretchesOpen = 0;
thread_local u64 t_texStretch = 0;
thread_local u64 t_texDecodedBlocks = 0;

// Only levels this small are decoded (a 64 x 64 RGBA8 sheet), and only runs
// this long start the comparison of a stretch (one a draw of a few pixels
// would not pay back).
constexpr u32 kDecodedMaxBytes = 16384;
constexpr u32 kDecodedMinRun = 32;

// The entry of a thread's few kept copies used longest ago, taken for another.
template <typename Entry, size_t N>
Entry* texLeastUsed(Entry (&entries)[N])
{
    Entry* least = &entries[0];
    for (Entry& e : entries)
        if (e.used < least->used)
            least = &e;
    return least;
}

// The entry of the decoded copies that holds a level (or the least recently
// used one, taken for it) for a run of n samples inside a stretch, compared
// in that stretch; null where it is not worth comparing for so short a run.
template <TexFormat F>
__attribute__((noinline)) TexDecodedEntry* texDecodedEntryFor(const u8* base, u32 bx, u32 w, u32 h, u64 bytes, WrapMode wrapS, WrapMode wrapT,
                                                              u32 n)
{
    TexDecodedCache& cache = t_texDecoded;
    const u64 stretch = t_texStretch;
    auto holds = [&](const TexDecodedEntry& e) {
        return e.base == base && e.bytes == bytes && e.w == w && e.h == h && e.format == F && e.wrapS == wrapS && e.wrapT == wrapT;
    };
    TexDecodedEntry* entry = nullptr;
    for (u32 k = 0; k < 4 && entry == nullptr; ++k)
        if (holds(cache.entries[k]))
            entry = &cache.entries[k];
    if (entry == nullptr || entry->compared != stretch)
    {
        if (n < kDecodedMinRun)
            return nullptr;
        if (entry == nullptr)
        {
            entry = texLeastUsed(cache.entries);
            entry->base = base;
            entry->bytes = u32(bytes);
            entry->w = w;
            entry->h = h;
            entry->format = F;
            entry->wrapS = wrapS;
            entry->wrapT = wrapT;
            entry->texels.assign(base, base + bytes);
            entry->sampled = 0;
            entry->ready = false;
        }
        else if (std::memcmp(entry->texels.data(), base, bytes) != 0)
        {
            entry->texels.assign(base, base + bytes);
            entry->sampled = 0;
            entry->ready = false;
        }
        else if (!entry->ready && entry->sampled >= 2 * u64(w) * h)
        {
            texDecodeLevel<F>(entry->texels.data(), bx, w, h, wrapS == Wrap_Clamp, wrapT == Wrap_Clamp, entry->planes);
            entry->ready = true;
        }
        entry->compared = stretch;
    }
    return entry;
}

// The decoded copy of a level for a run of n samples inside a stretch, where
// one may be used.
template <TexFormat F>
inline bool texDecodedFor(const u8* base, u32 bx, u32 w, u32 h, WrapMode wrapS, WrapMode wrapT, TexVecWrap vecS, TexVecWrap vecT, u32 n,
                          TexDecoded& decoded)
{
    // Whole blocks of 4 x 4 texels, 32 or 64 bytes each.
    const u64 bytes = u64((w + 3) / 4) * ((h + 3) / 4) * (F == TexFmt_RGBA8 ? 64 : 32);
    if (bytes > kDecodedMaxBytes)
        return false;
    TexDecodedCache& cache = t_texDecoded;
    // Mostly the runs of a draw after its first: the last entry looked up,
    // compared in this stretch already. Its bytes follow from its sides and format.
    TexDecodedEntry* entry = cache.last;
    if (!(entry != nullptr && entry->compared == t_texStretch && entry->base == base && entry->w == w && entry->h == h && entry->format == F &&
          entry->wrapS == wrapS && entry->wrapT == wrapT))
    {
        entry = texDecodedEntryFor<F>(base, bx, w, h, bytes, wrapS, wrapT, n);
        if (entry == nullptr)
            return false;
    }
    entry->used = ++cache.uses;
    entry->sampled += n;
    cache.last = entry;
    if (!entry->ready)
        return false;
    decoded = {entry->planes.data(), w, h, w + 1, texDecodedChannels<F> * (w + 1), vecS, vecT};
    return true;
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
void texLinearRowsForget(const u8* level);
#endif

// Drops the decoded copy (and the linear rows) this thread keeps of the
// texels at base, whatever it was compared in: memory that is about to hold
// other texels than those compared in this stretch (a CMPR level's RGBA8
// copy written anew) must not pass for them.
void texDecodedForget(const u8* base)
{
    TexDecodedCache& cache = t_texDecoded;
    for (TexDecodedEntry& e : cache.entries)
        if (e.base == base)
        {
            e.base = nullptr;
            e.ready = false;
            e.compared = 0;
        }
    if (cache.last != nullptr && cache.last->base == nullptr)
        cache.last = nullptr;
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    texLinearRowsForget(base);
#endif
}

// A CMPR level's texels written out as RGBA8 blocks. Each CMPR texel is the
// four byte values of its palette colour, which RGBA8 holds as they are,
// and every sampler weighs the texels it fetches alike whatever their
// format: the copy sampled as RGBA8 gives what the level gives, by the RGBA8
// loops (vectors, decoded copies) rather than the scalar CMPR one, which
// works a palette out per sub-block it meets. Kept by each thread as the
// decoded copies are: used in a stretch only once the level's bytes were
// compared with those it was written from in that stretch and found the
// same, and written only once the runs since those bytes were taken hold a
// share of the level's texels (kCmprCopyShare), in that stretch or later.
struct TexCmprEntry
{
    const u8* base = nullptr;
    u32 w = 0, h = 0;
    std::vector<u8> source;  // the level's bytes as last compared
    std::vector<u8> rgba;    // the RGBA8 blocks; empty until written
    u64 sampled = 0;         // samples of the runs since source was taken
    u64 compared = 0;        // the stretch source was last compared in
    u64 used = 0;
};

struct TexCmprCache
{
    TexCmprEntry entries[2];
    u64 uses = 0;
};

thread_local TexCmprCache t_texCmpr;
// A level's copy is written once the runs since its bytes were taken hold
// this share of its texels. A sample of the CMPR loop costs some ten times
// a texel of the copy written, so the loop has by then spent a good part of
// what the copy costs: a texture rewritten for every draw pays at most some
// two and a half times what its draws would, and a picture drawn once and
// whole (a loading screen) reads its copy from early in its first draw.
constexpr u32 kCmprCopyShare = 16;
std::atomic<bool> g_texCmprCopies{true};
thread_local u64 t_texCmprCopied = 0;

void texCmprWriteRgba8(const u8* base, u32 bx, u32 w, u32 h, std::vector<u8>& rgba)
{
    const u32 rbx = (w + 3) / 4;
    // Whole blocks, and a block's room past the last for loads that read a
    // little beyond the texels they use.
    rgba.assign(size_t(rbx) * ((h + 3) / 4) * 64 + 64, 0);
    for (u32 y0 = 0; y0 < h; y0 += 4)
        for (u32 x0 = 0; x0 < w; x0 += 4)
        {
            const u8* p = texCmprSubBlock(base, bx, x0, y0);
            s32 palette[4][4];
            texCmprPalette(p, palette);
            if (x0 + 4 <= w && y0 + 4 <= h)
            {
                // A whole sub-block is a whole RGBA8 block: each row of its
                // indices gives four (alpha, red) pairs and four (green,
                // blue) pairs, its leftmost texel in the top bits and first
                // in memory.
                u64 ar[4], gb[4];
                for (u32 i = 0; i < 4; ++i)
                {
                    ar[i] = u64(u8(palette[i][3])) | (u64(u8(palette[i][0])) << 8);
                    gb[i] = u64(u8(palette[i][1])) | (u64(u8(palette[i][2])) << 8);
                }
                u8* block = &rgba[((y0 / 4) * rbx + x0 / 4) * 64];
                for (u32 y = 0; y < 4; ++y)
                {
                    const u32 b = p[4 + y];
                    const u64 a = ar[b >> 6] | (ar[(b >> 4) & 3] << 16) | (ar[(b >> 2) & 3] << 32) | (ar[b & 3] << 48);
                    const u64 g = gb[b >> 6] | (gb[(b >> 4) & 3] << 16) | (gb[(b >> 2) & 3] << 32) | (gb[b & 3] << 48);
                    std::memcpy(block + y * 8, &a, 8);
                    std::memcpy(block + 32 + y * 8, &g, 8);
                }
                continue;
            }
            for (u32 y = y0; y < std::min(y0 + 4, h); ++y)
                for (u32 x = x0; x < std::min(x0 + 4, w); ++x)
                {
                    const s32* c = palette[texCmprIndex(p, x, y)];
                    u8* to = &rgba[((y / 4) * rbx + x / 4) * 64 + ((y % 4) * 4 + (x % 4)) * 2];
                    to[0] = u8(c[3]);
                    to[1] = u8(c[0]);
                    to[32] = u8(c[1]);
                    to[33] = u8(c[2]);
                }
        }
}

// The RGBA8 copy of a CMPR level for a run of n samples inside a stretch,
// or null where there is none to use yet.
const u8* texCmprAsRgba8(const u8* base, u32 bx, u32 w, u32 h, u32 n)
{
    TexCmprCache& cache = t_texCmpr;
    TexCmprEntry* entry = nullptr;
    for (TexCmprEntry& e : cache.entries)
        if (e.base == base && e.w == w && e.h == h)
            entry = &e;
    if (entry == nullptr || entry->compared != t_texStretch)
    {
        if (n < kDecodedMinRun)
            return nullptr;
        const size_t bytes = size_t(bx) * ((h + 7) / 8) * 32;
        auto take = [&] {
            if (!entry->rgba.empty())
                texDecodedForget(entry->rgba.data());
            entry->source.assign(base, base + bytes);
            entry->rgba.clear();
            entry->sampled = 0;
        };
        if (entry == nullptr)
        {
            entry = texLeastUsed(cache.entries);
            entry->base = base;
            entry->w = w;
            entry->h = h;
            take();
        }
        else if (entry->source.size() != bytes || std::memcmp(entry->source.data(), base, bytes) != 0)
            take();
        entry->compared = t_texStretch;
    }
    entry->used = ++cache.uses;
    entry->sampled += n;
    if (entry->rgba.empty() && entry->sampled >= u64(w) * h / kCmprCopyShare)
    {
        texCmprWriteRgba8(entry->source.data(), bx, w, h, entry->rgba);
        // Its memory may have held other texels a decoded copy was
        // compared with in this stretch.
        texDecodedForget(entry->rgba.data());
    }
    return entry->rgba.empty() ? nullptr : entry->rgba.data();
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// The four-sample bilinear path eight samples at a time where the host has
// AVX2: the same float and integer steps on twice the lanes, so the same
// texels, weights and results. Its own functions (a lambda would not be
// compiled for AVX2), and texels read by gathers of the 32-bit word of the
// block row that holds them, which never leaves the row.
#define TEX_AVX2 __attribute__((target("avx2")))

TEX_AVX2 inline __m256i texFloorAvx2(__m256 v)
{
    const __m256i truncated = _mm256_cvttps_epi32(v);
    // Truncation rounds negative values up: one less where it did.
    return _mm256_add_epi32(truncated, _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_cvtepi32_ps(truncated), _CMP_LT_OS)));
}

// A place wrapped to 0..last (see TexVecWrap).
TEX_AVX2 inline __m256i texWrapAvx2(__m256i v, TexVecWrap mode, __m256i last)
{
    if (mode == TexVec_Mask)
        return _mm256_and_si256(v, last);
    if (mode == TexVec_OnePeriod)
    {
        const __m256i side = _mm256_add_epi32(last, _mm256_set1_epi32(1));
        v = _mm256_add_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), v), side));
        return _mm256_sub_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(v, last), side));
    }
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), last);
}

// The lanes whose left place x0 (and x0 + 1) the wrap takes: all but, with
// one period, those below -w or past 2w - 2.
TEX_AVX2 inline int texWrapsAvx2(__m256i x0, TexVecWrap mode, __m256i last)
{
    if (mode != TexVec_OnePeriod)
        return 0xFF;
    const __m256i below = _mm256_cmpgt_epi32(_mm256_sub_epi32(_mm256_set1_epi32(-1), last), x0);
    const __m256i past = _mm256_cmpgt_epi32(x0, _mm256_add_epi32(last, last));
    return ~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(below, past))) & 0xFF;
}

// (left | right << 16) per sample of a texel row, weighed across, then the
// two rows weighed down by (256 - wy) | wy << 16: what texBilinearFour's blend
// gives, in integers. Each row's blend lies in 0..65280, so less 32768 it
// fits a signed 16-bit lane (its bit 15 flipped), and one 16-bit multiply-add
// of the two gives top (256 - wy) + bottom wy - 32768 * 256 exactly (every
// product and sum below 2^24, as in the float form).
TEX_AVX2 inline __m256i texBlendAvx2(__m256i upperPairs, __m256i lowerPairs, __m256i weights, __m256i verticalWeights)
{
    const __m256i upper = _mm256_madd_epi16(upperPairs, weights);
    const __m256i lower = _mm256_madd_epi16(lowerPairs, weights);
    const __m256i centred = _mm256_xor_si256(_mm256_or_si256(upper, _mm256_slli_epi32(lower, 16)), _mm256_set1_epi32(s32(0x80008000u)));
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(centred, verticalWeights), _mm256_set1_epi32(32768 * 256 + 32768));
    return _mm256_srai_epi32(sum, 16);
}

// The word at base + at, shifted right by `shift` bits per lane.
TEX_AVX2 inline __m256i texGatherAvx2(const u8* base, __m256i at, __m256i shift)
{
    return _mm256_srlv_epi32(_mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at, 1), shift);
}

// The pairs of one byte of the left and right texels' words: byte 0 or 1.
TEX_AVX2 inline __m256i texPairsAvx2(__m256i left, __m256i right, int byte)
{
    const __m256i mask = _mm256_set1_epi32(0xFF);
    if (byte != 0)
    {
        left = _mm256_srli_epi32(left, 8);
        right = _mm256_srli_epi32(right, 8);
    }
    return _mm256_or_si256(_mm256_and_si256(left, mask), _mm256_slli_epi32(_mm256_and_si256(right, mask), 16));
}

TEX_AVX2 inline void texStoreRowAvx2(s32* row, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), v); }

// Where eight samples' texels lie in one stretch of neighbouring blocks (I8:
// one or two): each stretch one pair of texel rows, every texel in the 16
// (I8: 32) from the start of its first sample's left block on (four blocks),
// as along a span drawn at up to two texels a pixel, or (the second stretch)
// where a run of a narrow quad or a region goes on from one row to the next.
struct TexNeighboursAvx2
{
    // Each stretch's block rows (byte offsets) and first block.
    s32 upper0, lower0, upper1, lower1;
    u32 first0, first1;
    bool two;        // the second stretch holds any sample
    bool wide;       // I8: a place lies past the first two blocks
    __m256i second;  // its samples' lanes (all ones)
    __m256i ia, ib;  // each sample's left and right texel places from its stretch's first texel
};

// The lanes of eight samples that lie in the stretch of rows ra0, rb0 from
// block `first` on (all of them where the samples share one t), and their
// places in it.
template <u32 BlockShift>
TEX_AVX2 inline __m256i texStretchLanesAvx2(__m256i xa, __m256i xb, __m256i ra, __m256i rb, s32 ra0, s32 rb0, u32 first, bool oneRow,
                                            __m256i& ia, __m256i& ib)
{
    const __m256i start = _mm256_set1_epi32(s32(first << BlockShift));
    ia = _mm256_sub_epi32(xa, start);
    ib = _mm256_sub_epi32(xb, start);
    constexpr s32 window = 4 << BlockShift;
    __m256i in = _mm256_cmpeq_epi32(_mm256_andnot_si256(_mm256_set1_epi32(window - 1), _mm256_or_si256(ia, ib)), _mm256_setzero_si256());
    // Samples known to share their texel rows need not be compared.
    if (!oneRow)
        in = _mm256_and_si256(in, _mm256_and_si256(_mm256_cmpeq_epi32(ra, _mm256_set1_epi32(ra0)), _mm256_cmpeq_epi32(rb, _mm256_set1_epi32(rb0))));
    return in;
}

// The stretches of eight samples, false where their texels do not lie in two
// such stretches. The first stretch is lane 0's, the second that of the first
// lane outside it.
template <u32 BlockShift>
TEX_AVX2 inline bool texNeighbourPlacesAvx2(__m256i xa, __m256i xb, __m256i ra, __m256i rb, bool oneRow, TexNeighboursAvx2& nb)
{
    nb.upper0 = _mm256_cvtsi256_si32(ra);
    nb.lower0 = _mm256_cvtsi256_si32(rb);
    nb.first0 = u32(_mm256_cvtsi256_si32(xa)) >> BlockShift;
    nb.two = false;
    nb.second = _mm256_setzero_si256();
    nb.upper1 = nb.lower1 = 0;
    nb.first1 = 0;
    const __m256i in0 = texStretchLanesAvx2<BlockShift>(xa, xb, ra, rb, nb.upper0, nb.lower0, nb.first0, oneRow, nb.ia, nb.ib);
    const u32 lanes0 = u32(_mm256_movemask_ps(_mm256_castsi256_ps(in0)));
    if (lanes0 != 0xFF)
    {
        // Eight IA8 or RGBA8 samples over two stretches are read faster by the
        // gathers than by twice the loads and shuffles.
        if constexpr (BlockShift != 3)
            return false;
        const __m256i lane = _mm256_set1_epi32(__builtin_ctz(~lanes0));
        nb.upper1 = _mm256_cvtsi256_si32(_mm256_permutevar8x32_epi32(ra, lane));
        nb.lower1 = _mm256_cvtsi256_si32(_mm256_permutevar8x32_epi32(rb, lane));
        nb.first1 = u32(_mm256_cvtsi256_si32(_mm256_permutevar8x32_epi32(xa, lane))) >> BlockShift;
        __m256i ia1, ib1;
        const __m256i in1 = texStretchLanesAvx2<BlockShift>(xa, xb, ra, rb, nb.upper1, nb.lower1, nb.first1, false, ia1, ib1);
        if ((lanes0 | u32(_mm256_movemask_ps(_mm256_castsi256_ps(in1)))) != 0xFF)
            return false;
        nb.two = true;
        nb.second = _mm256_andnot_si256(in0, _mm256_set1_epi32(-1));
        nb.ia = _mm256_blendv_epi8(nb.ia, ia1, nb.second);
        nb.ib = _mm256_blendv_epi8(nb.ib, ib1, nb.second);
    }
    // Two blocks' row of I8 texels fills one 16-byte register.
    const __m256i past = _mm256_and_si256(_mm256_or_si256(nb.ia, nb.ib), _mm256_set1_epi32(16));
    nb.wide = BlockShift == 3 && _mm256_testz_si256(past, past) == 0;
    return true;
}

// Sixteen bytes of a texel row: its 8-byte rows in blocks `first` and
// `first + 1` (blockBytes apart). A block past the row's last is read as
// the first: no place then lies in it.
TEX_AVX2 inline __m256i texTwoBlockRowsAvx2(const u8* row, u32 first, u32 bx, u32 blockBytes)
{
    const u32 second = first + 1 < bx ? first + 1 : first;
    const __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first * blockBytes)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + second * blockBytes)));
    return _mm256_broadcastsi128_si256(bytes);
}

// The (left | right << 16) pairs of eight I8 samples from their texel row,
// picked by a byte shuffle: per sample its left texel's byte, zero, its
// right texel's byte, zero.
TEX_AVX2 inline __m256i texI8PairsAvx2(const u8* row, u32 firstBlock, u32 bx, __m256i ia, __m256i ib)
{
    const __m256i picks = _mm256_or_si256(_mm256_or_si256(ia, _mm256_slli_epi32(ib, 16)), _mm256_set1_epi32(s32(0x80008000u)));
    return _mm256_shuffle_epi8(texTwoBlockRowsAvx2(row, firstBlock, bx, 32), picks);
}

// The left and right texels' two bytes of eight samples of a two-byte format
// (left | right << 16) from one half of their texel row: four blocks' rows,
// the first two in one register and the last two in another, each place
// picked from the register that holds it (a shuffle gives zero for a pick
// with its top bit set).
TEX_AVX2 inline __m256i texWordsAvx2(const u8* row, u32 firstBlock, u32 bx, u32 blockBytes, __m256i picksLow, __m256i picksHigh)
{
    const u32 third = firstBlock + 2 < bx ? firstBlock + 2 : firstBlock;
    return _mm256_or_si256(_mm256_shuffle_epi8(texTwoBlockRowsAvx2(row, firstBlock, bx, blockBytes), picksLow),
                           _mm256_shuffle_epi8(texTwoBlockRowsAvx2(row, third, bx, blockBytes), picksHigh));
}

// The byte picks of places 0..31 in a 32-byte texel row split in two
// registers: those of the first sixteen bytes, and those of the last (a
// shuffle gives zero for a pick with its top bit set).
TEX_AVX2 inline void texSplitPicksAvx2(__m256i picks, __m256i& picksLow, __m256i& picksHigh)
{
    const __m256i sixteen = _mm256_and_si256(picks, _mm256_set1_epi32(0x10101010));
    picksLow = _mm256_or_si256(picks, _mm256_slli_epi32(sixteen, 3));
    picksHigh = _mm256_or_si256(picks, _mm256_slli_epi32(_mm256_xor_si256(sixteen, _mm256_set1_epi32(0x10101010)), 3));
}

// texI8PairsAvx2 of a texel row; with Wide from four blocks' rows, by picks
// split in two (texSplitPicksAvx2).
template <bool Wide>
TEX_AVX2 inline __m256i texI8RowPairsAvx2(const u8* row, u32 first, u32 bx, const TexNeighboursAvx2& nb, __m256i picksLow, __m256i picksHigh)
{
    if constexpr (Wide)
        return texWordsAvx2(row, first, bx, 32, picksLow, picksHigh);
    else
        return texI8PairsAvx2(row, first, bx, nb.ia, nb.ib);
}

// texI8RowPairsAvx2 of one texel row of each stretch (row0 of the first,
// row1 of the second), each sample's from its own.
template <bool Two, bool Wide>
TEX_AVX2 inline __m256i texI8StretchPairsAvx2(const u8* row0, const u8* row1, const TexNeighboursAvx2& nb, u32 bx, __m256i picksLow,
                                              __m256i picksHigh)
{
    const __m256i v = texI8RowPairsAvx2<Wide>(row0, nb.first0, bx, nb, picksLow, picksHigh);
    if constexpr (!Two)
        return v;
    else
        return _mm256_blendv_epi8(v, texI8RowPairsAvx2<Wide>(row1, nb.first1, bx, nb, picksLow, picksHigh), nb.second);
}

// texWordsAvx2 likewise.
template <bool Two>
TEX_AVX2 inline __m256i texStretchWordsAvx2(const u8* row0, const u8* row1, const TexNeighboursAvx2& nb, u32 bx, u32 blockBytes, __m256i picksLow,
                                            __m256i picksHigh)
{
    const __m256i v = texWordsAvx2(row0, nb.first0, bx, blockBytes, picksLow, picksHigh);
    if constexpr (!Two)
        return v;
    else
        return _mm256_blendv_epi8(v, texWordsAvx2(row1, nb.first1, bx, blockBytes, picksLow, picksHigh), nb.second);
}

// The rows a run's four lanes go to, and which stores a later lane's overwrites.
struct TexLaneRows
{
    s32* row[4];
    bool overwritten[4];
    explicit TexLaneRows(s32* const rows[4])
    {
        // Unrolled: built for every run, its loops would cost more than the
        // compares.
#pragma GCC unroll 4
        for (u32 l = 0; l < 4; ++l)
        {
            row[l] = rows[l];
            overwritten[l] = texLaneOverwritten(rows, l);
        }
    }
};

TEX_AVX2 inline void texStoreLanesAvx2(const TexLaneRows& out, u32 i, __m256i r, __m256i g, __m256i b, __m256i a)
{
    if (!out.overwritten[0])
        texStoreRowAvx2(out.row[0] + i, r);
    if (!out.overwritten[1])
        texStoreRowAvx2(out.row[1] + i, g);
    if (!out.overwritten[2])
        texStoreRowAvx2(out.row[2] + i, b);
    texStoreRowAvx2(out.row[3] + i, a);
}

// Whether every lane of a run goes to one row (as I8's lanes do in a run's
// shading): samplers of one value for every lane then store it once.
inline bool texOneRow(s32* const rows[4]) { return rows[0] == rows[3] && rows[1] == rows[3] && rows[2] == rows[3]; }

// One value for every lane (I8), stored once where with OneRow every lane
// goes to one row.
template <bool OneRow>
TEX_AVX2 inline void texStoreSameAvx2(const TexLaneRows& out, u32 i, __m256i v)
{
    if constexpr (OneRow)
        texStoreRowAvx2(out.row[3] + i, v);
    else
        texStoreLanesAvx2(out, i, v, v, v, v);
}

// The two channels of a two-byte texel half from the words of the upper and
// lower texel rows (left texel's two bytes, then the right one's): its even
// bytes are the first channel's pair, its odd bytes the second's.
TEX_AVX2 inline void texTwoChannelsAvx2(__m256i upper, __m256i lower, __m256i weights, __m256i verticalWeights, __m256i& even, __m256i& odd)
{
    const __m256i evenBytes = _mm256_set1_epi32(0x00FF00FF);
    even = texBlendAvx2(_mm256_and_si256(upper, evenBytes), _mm256_and_si256(lower, evenBytes), weights, verticalWeights);
    odd = texBlendAvx2(_mm256_and_si256(_mm256_srli_epi32(upper, 8), evenBytes), _mm256_and_si256(_mm256_srli_epi32(lower, 8), evenBytes), weights,
                       verticalWeights);
}

// Eight samples whose texels lie in one stretch of neighbouring blocks (or
// two, with Two), blended and stored from sample i on (see
// texBilinearRowsAvx2).
template <TexFormat F, bool Pair, bool Two, bool Wide, bool OneRow>
TEX_AVX2 __attribute__((always_inline)) inline void texNeighbourBlockAvx2(const u8* base, const u8* base2, u32 bx, const TexNeighboursAvx2& nb, __m256i weights,
                                           __m256i verticalWeights, const TexLaneRows& out, const TexLaneRows& out2, u32 i)
{
    if constexpr (F == TexFmt_I8)
    {
        // Per sample its left texel's byte, zero, its right texel's byte, zero.
        __m256i picksLow = _mm256_setzero_si256(), picksHigh = _mm256_setzero_si256();
        if constexpr (Wide)
            texSplitPicksAvx2(_mm256_or_si256(_mm256_or_si256(nb.ia, _mm256_slli_epi32(nb.ib, 16)), _mm256_set1_epi32(s32(0x80008000u))), picksLow,
                              picksHigh);
        const __m256i v = texBlendAvx2(texI8StretchPairsAvx2<Two, Wide>(base + nb.upper0, base + nb.upper1, nb, bx, picksLow, picksHigh),
                                       texI8StretchPairsAvx2<Two, Wide>(base + nb.lower0, base + nb.lower1, nb, bx, picksLow, picksHigh), weights,
                                       verticalWeights);
        texStoreSameAvx2<OneRow>(out, i, v);
        if constexpr (Pair)
        {
            const __m256i v2 =
                texBlendAvx2(texI8StretchPairsAvx2<Two, Wide>(base2 + nb.upper0, base2 + nb.upper1, nb, bx, picksLow, picksHigh),
                             texI8StretchPairsAvx2<Two, Wide>(base2 + nb.lower0, base2 + nb.lower1, nb, bx, picksLow, picksHigh), weights,
                             verticalWeights);
            texStoreSameAvx2<OneRow>(out2, i, v2);
        }
    }
    else
    {
        // Places as byte picks 0..31 (two bytes a texel: 2x, 2x + 1 for the
        // left texel x, then the right one's), split in two. Places are below
        // 16, so each doubled one fills a byte of its own.
        const __m256i doubled = _mm256_slli_epi32(_mm256_or_si256(nb.ia, _mm256_slli_epi32(nb.ib, 16)), 1);
        __m256i picksLow, picksHigh;
        texSplitPicksAvx2(_mm256_or_si256(_mm256_or_si256(doubled, _mm256_slli_epi32(doubled, 8)), _mm256_set1_epi32(0x01000100)), picksLow,
                          picksHigh);
        // RGBA8 blocks hold 64 bytes: alpha and red, then 32 bytes on green and blue.
        constexpr u32 blockBytes = F == TexFmt_RGBA8 ? 64 : 32;
        // Alpha comes first in a texel's bytes, then intensity (or red).
        __m256i alpha, first;
        texTwoChannelsAvx2(texStretchWordsAvx2<Two>(base + nb.upper0, base + nb.upper1, nb, bx, blockBytes, picksLow, picksHigh),
                           texStretchWordsAvx2<Two>(base + nb.lower0, base + nb.lower1, nb, bx, blockBytes, picksLow, picksHigh), weights,
                           verticalWeights, alpha, first);
        if constexpr (F == TexFmt_RGBA8)
        {
            __m256i green, blue;
            texTwoChannelsAvx2(texStretchWordsAvx2<Two>(base + nb.upper0 + 32, base + nb.upper1 + 32, nb, bx, blockBytes, picksLow, picksHigh),
                               texStretchWordsAvx2<Two>(base + nb.lower0 + 32, base + nb.lower1 + 32, nb, bx, blockBytes, picksLow, picksHigh),
                               weights, verticalWeights, green, blue);
            texStoreLanesAvx2(out, i, first, green, blue, alpha);
        }
        else
            texStoreLanesAvx2(out, i, first, first, first, alpha);
    }
}

// The vertical byte weights of eight samples (see TexDecoded): per lane
// (256 - wy, wy) in both 16-bit halves of its word, and shift 0. 256 is no
// byte: with wy 0 (or 256, where the fraction rounded up to 1) the lane holds
// (128, 0) (or (0, 128)) and shift 1, by which its weights across are
// doubled. Each is spread to the lanes texBytesTwoChannelsAvx2 weighs:
// samples 0, 1, 4, 5 twice each (low) and 2, 3, 6, 7 (high).
struct TexDownBytesAvx2
{
    __m256i low, high, shift;
};

TEX_AVX2 inline void texDownBytesOfAvx2(__m256i verticalWeights, TexDownBytesAvx2& down)
{
    const __m256i wy = _mm256_srli_epi32(verticalWeights, 16);
    down.shift = _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi32(wy, _mm256_setzero_si256()), _mm256_cmpeq_epi32(wy, _mm256_set1_epi32(256))),
                                  _mm256_set1_epi32(1));
    // (256 - wy) + 256 wy, halved at wy 0 and 256: 128 and 128 << 8.
    const __m256i word =
        _mm256_srlv_epi32(_mm256_add_epi32(_mm256_and_si256(verticalWeights, _mm256_set1_epi32(0xFFFF)), _mm256_slli_epi32(wy, 8)), down.shift);
    const __m256i both = _mm256_or_si256(word, _mm256_slli_epi32(word, 16));
    down.low = _mm256_unpacklo_epi32(both, both);
    down.high = _mm256_unpackhi_epi32(both, both);
}

// Two channels of eight samples from their upper and lower texel rows' bytes,
// per sample the first channel's left and right texels, then the second's.
// Interleaved, each sample's channel holds its four texels as a decoded copy
// does (see TexDecoded); weighed down by byte multiply-adds and across as
// texBlendAvx2 does, the same sums. weights are the samples' (256 - wx) |
// wx << 16, shifted by down.shift. With Centred the bytes are given less
// 128 already.
template <bool Centred = false>
TEX_AVX2 inline void texBytesTwoChannelsAvx2(__m256i upper, __m256i lower, const TexDownBytesAvx2& down, __m256i weights, __m256i& c0, __m256i& c1)
{
    if constexpr (!Centred)
    {
        const __m256i flip = _mm256_set1_epi8(s8(0x80));
        upper = _mm256_xor_si256(upper, flip);
        lower = _mm256_xor_si256(lower, flip);
    }
    const __m256i round = _mm256_set1_epi32(32768 * 256 + 32768);
    // Samples 0, 1, 4, 5 (low) and 2, 3, 6, 7 (high), each its two channels.
    const __m256i low = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(down.low, _mm256_unpacklo_epi8(upper, lower)), _mm256_unpacklo_epi32(weights, weights)),
                         round),
        16);
    const __m256i high = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(down.high, _mm256_unpackhi_epi8(upper, lower)), _mm256_unpackhi_epi32(weights, weights)),
                         round),
        16);
    c0 = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), _MM_SHUFFLE(2, 0, 2, 0)));
    c1 = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), _MM_SHUFFLE(3, 1, 3, 1)));
}

// The byte picks of eight RGBA8 samples' texels in their stretch of
// neighbouring blocks, split in two (texSplitPicksAvx2): places 0..31, two
// bytes a texel (2x, 2x + 1 for texel x), per sample the left and right
// texels' first bytes, then their second bytes. Places are below 16, so each
// doubled one fills a byte of its own.
TEX_AVX2 inline void texBytesPicksAvx2(const TexNeighboursAvx2& nb, __m256i& picksLow, __m256i& picksHigh)
{
    const __m256i doubled = _mm256_slli_epi32(_mm256_or_si256(nb.ia, _mm256_slli_epi32(nb.ib, 8)), 1);
    texSplitPicksAvx2(_mm256_or_si256(_mm256_or_si256(doubled, _mm256_slli_epi32(doubled, 16)), _mm256_set1_epi32(0x01010000)), picksLow, picksHigh);
}

// The channels of eight RGBA8 samples whose texels lie in the stretch of
// neighbouring blocks from block `first` on of the block rows at upper and
// lower, picked by texBytesPicksAvx2's picks (see texBilinearRowsAvx2):
// alpha, red, green and blue.
TEX_AVX2 __attribute__((always_inline)) inline void texBytesNeighbourChannelsAvx2(const u8* upper, const u8* lower, u32 first, u32 bx,
                                                                               __m256i picksLow, __m256i picksHigh, __m256i weights,
                                                                               const TexDownBytesAvx2& down, __m256i (&c)[4])
{
    weights = _mm256_sllv_epi32(weights, down.shift);
    // Blocks hold 64 bytes: alpha and red, then 32 bytes on green and blue.
    texBytesTwoChannelsAvx2(texWordsAvx2(upper, first, bx, 64, picksLow, picksHigh), texWordsAvx2(lower, first, bx, 64, picksLow, picksHigh), down,
                            weights, c[0], c[1]);
    texBytesTwoChannelsAvx2(texWordsAvx2(upper + 32, first, bx, 64, picksLow, picksHigh), texWordsAvx2(lower + 32, first, bx, 64, picksLow, picksHigh),
                            down, weights, c[2], c[3]);
}

// A texel row of an RGBA8 level read in place by the one-t loop
// (texOneTRunAvx2), laid out for it: its blocks' 8-byte rows of alpha and
// red side by side in one linear row, those of green and blue in another,
// each byte less 128, copied as the eights of the stretches that read the
// row reach them. An eight's stretch of four neighbouring blocks from block
// `first` on is then the 32 bytes from byte 8 first on of each: two loads
// where the blocks' rows take four, each byte flipped once for all the
// eights that read it. Blocks past the level's last hold zeros, never
// picked (no place lies in them), as a block read in their place is not.
// Each thread keeps a few, so that a stretch's lower row is mostly found
// again as the next one's upper row: they hold the texels of one stretch in
// which texel memory stays as it is (TexDrawScope), or, outside any, of one
// run.
struct TexLinearRowAvx2
{
    static constexpr u32 maxBlocks = 256;  // 1,024 texels
    const u8* level = nullptr;             // the level's texels (none: null)
    const u8* row = nullptr;               // the texel row's 8-byte row in its first block
    u64 key = 0;                           // the stretch or run copied in
    u32 bx = 0;
    u32 lo = 0, hi = 0;  // blocks [lo, hi) copied
    u32 reach = 0;       // an eight from block `first` on finds its four copied where first + 4 <= reach
    alignas(32) u8 ar[(maxBlocks + 4) * 8];
    alignas(32) u8 gb[(maxBlocks + 4) * 8];
};

struct TexLinearRowsAvx2
{
    TexLinearRowAvx2 rows[4];
    u32 next = 0;  // the one taken for the next row not found
};

thread_local TexLinearRowsAvx2 t_texLinearRows;
// Runs outside any stretch, each its own key for the rows it copies.
thread_local u64 t_texLinearRuns = 0;

// The linear row of a texel row (at `row`, of a level at `level` with bx
// blocks a row) for the key of a stretch or run: the one kept, or one taken
// for it other than `keep`, none of it copied yet.
inline TexLinearRowAvx2* texLinearRowFor(const u8* level, const u8* row, u32 bx, u64 key, const TexLinearRowAvx2* keep)
{
    TexLinearRowsAvx2& kept = t_texLinearRows;
    for (TexLinearRowAvx2& r : kept.rows)
        if (r.row == row && r.key == key && r.bx == bx && r.level == level)
            return &r;
    TexLinearRowAvx2* r = &kept.rows[kept.next];
    if (r == keep)
    {
        kept.next = (kept.next + 1) % 4;
        r = &kept.rows[kept.next];
    }
    kept.next = (kept.next + 1) % 4;
    r->level = level;
    r->row = row;
    r->key = key;
    r->bx = bx;
    r->lo = ~0u;
    r->hi = r->reach = 0;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r->ar + size_t(bx) * 8), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r->ar + size_t(bx) * 8 + 16), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r->gb + size_t(bx) * 8), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r->gb + size_t(bx) * 8 + 16), _mm_setzero_si128());
    return r;
}

// Drops the linear rows of a level's texels, as texDecodedForget drops its copy.
void texLinearRowsForget(const u8* level)
{
    for (TexLinearRowAvx2& r : t_texLinearRows.rows)
        if (r.level == level)
            r.level = r.row = nullptr;
}

// Blocks [from, to) of one texel row (its 8-byte rows at row + 64 b, and 32
// bytes on) into its linear rows ar and gb, less 128.
TEX_AVX2 inline void texLinearBlocksAvx2(const u8* row, u32 from, u32 to, u8* ar, u8* gb)
{
    const __m256i flip = _mm256_set1_epi8(s8(0x80));
    auto four = [&](const u8* p) TEX_AVX2 {
        const __m128i low = _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))), reinterpret_cast<const double*>(p + 64)));
        const __m128i high = _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 128))), reinterpret_cast<const double*>(p + 192)));
        return _mm256_xor_si256(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), flip);
    };
    u32 b = from;
    for (; b + 4 <= to; b += 4)
    {
        const u8* const p = row + size_t(b) * 64;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ar + size_t(b) * 8), four(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(gb + size_t(b) * 8), four(p + 32));
    }
    for (; b < to; ++b)
    {
        const u8* const p = row + size_t(b) * 64;
        const __m128i flip64 = _mm256_castsi256_si128(flip);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ar + size_t(b) * 8), _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), flip64));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(gb + size_t(b) * 8),
                         _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 32)), flip64));
    }
}

// A linear row copied far enough for an eight whose texels lie among the
// four blocks from block `first` on: mostly the blocks on from those copied
// (the eights go right), else from the eight's first on, 64 at a time.
TEX_AVX2 __attribute__((noinline)) void texLinearReachAvx2(TexLinearRowAvx2& r, u32 first)
{
    if (first >= r.lo && first + 4 <= r.reach)
        return;
    u32 from = first;
    if (first >= r.lo && first <= r.hi)
        from = r.hi;
    else
        r.lo = first;
    const u32 to = std::min(std::max(first + 4, from + 64), r.bx);
    texLinearBlocksAvx2(r.row, from, to, r.ar, r.gb);
    r.hi = to;
    // Past the last block the zeros are read.
    r.reach = to == r.bx ? r.bx + 3 : to;
}

// The channels of eight RGBA8 samples whose texels lie among the four blocks
// from block `first` on of their upper and lower texel rows' linear rows
// (see TexLinearRowAvx2), as texBytesNeighbourChannelsAvx2 gives those of
// the rows' blocks: the same bytes by the same picks, so the same sums.
TEX_AVX2 __attribute__((always_inline)) inline void texLinearChannelsAvx2(const TexLinearRowAvx2& upper, const TexLinearRowAvx2& lower, u32 first,
                                                                       __m256i picksLow, __m256i picksHigh, __m256i weights,
                                                                       const TexDownBytesAvx2& down, __m256i (&c)[4])
{
    weights = _mm256_sllv_epi32(weights, down.shift);
    auto words = [&](const u8* row) TEX_AVX2 {
        const u8* const p = row + size_t(first) * 8;
        return _mm256_or_si256(_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), picksLow),
                               _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))), picksHigh));
    };
    texBytesTwoChannelsAvx2<true>(words(upper.ar), words(lower.ar), down, weights, c[0], c[1]);
    texBytesTwoChannelsAvx2<true>(words(upper.gb), words(lower.gb), down, weights, c[2], c[3]);
}

// Eight RGBA8 samples whose texels lie in one stretch of neighbouring blocks,
// blended and stored from sample i on (see texBilinearRowsAvx2).
TEX_AVX2 __attribute__((always_inline)) inline void texBytesNeighbourBlockAvx2(const u8* base, u32 bx, const TexNeighboursAvx2& nb, __m256i weights,
                                                                            const TexDownBytesAvx2& down, const TexLaneRows& out, u32 i)
{
    __m256i picksLow, picksHigh, c[4];
    texBytesPicksAvx2(nb, picksLow, picksHigh);
    texBytesNeighbourChannelsAvx2(base + nb.upper0, base + nb.lower0, nb.first0, bx, picksLow, picksHigh, weights, down, c);
    texStoreLanesAvx2(out, i, c[1], c[2], c[3], c[0]);
}

// What eight samples' t gives them: the block rows of their two texel rows,
// the vertical weights, and which lanes lie inside the range the integer
// steps hold. A run along one row has the same t on every sample: this is
// worked out once for it.
struct TexRowPartAvx2
{
    __m256i ra, rb;
    __m256i verticalWeights;  // (256 - wy) | wy << 16
    __m256i y0;               // the upper texel row before its wrap
    int inside;
};

TEX_AVX2 inline void texRowPartOfAvx2(__m256 tv, __m256 vh, TexVecWrap wrapT, __m256i lastT, __m256i rowStep, TexRowPartAvx2& part)
{
    const __m256 ft = _mm256_sub_ps(_mm256_mul_ps(tv, vh), _mm256_set1_ps(0.5f));
    // NaN fails both compares.
    part.inside = _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(ft, _mm256_set1_ps(8388608.0f / 4.0f), _CMP_LT_OS),
                                                   _mm256_cmp_ps(ft, _mm256_set1_ps(-8388608.0f / 4.0f), _CMP_GT_OS)));
    const __m256i y0 = texFloorAvx2(ft);
    part.y0 = y0;
    part.inside &= texWrapsAvx2(y0, wrapT, lastT);
    const __m256i wy = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(ft, _mm256_cvtepi32_ps(y0)), _mm256_set1_ps(256.0f)));
    const __m256i ya = texWrapAvx2(y0, wrapT, lastT), yb = texWrapAvx2(_mm256_add_epi32(y0, _mm256_set1_epi32(1)), wrapT, lastT);
    const __m256i three = _mm256_set1_epi32(3);
    part.ra = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(ya, 2), rowStep), _mm256_slli_epi32(_mm256_and_si256(ya, three), 3));
    part.rb = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(yb, 2), rowStep), _mm256_slli_epi32(_mm256_and_si256(yb, three), 3));
    const __m256i c256 = _mm256_set1_epi32(256);
    part.verticalWeights = _mm256_or_si256(_mm256_sub_epi32(c256, wy), _mm256_slli_epi32(wy, 16));
}

// What one t gives every sample of a stretch that shares it, worked out on
// that one value: the float and integer steps texRowPartOfAvx2 takes on each
// lane, so the same rows and weight, without eight lanes of them. False
// where the t lies outside the range the integer steps hold (or outside the
// one-period wrap).
struct TexRowOfT
{
    s32 y0;  // the upper texel row before its wrap
    s32 wy;
};

inline bool texRowOfT(f32 t, f32 fh, TexVecWrap wrapT, s32 h, TexRowOfT& row)
{
    const f32 ft = t * fh - 0.5f;
    // NaN fails both compares.
    if (!(ft < 8388608.0f / 4.0f && ft > -8388608.0f / 4.0f))
        return false;
    const s32 truncated = s32(ft);
    // Truncation rounds negative values up: one less where it did.
    const s32 y0 = truncated - (ft < f32(truncated) ? 1 : 0);
    if (wrapT == TexVec_OnePeriod && (y0 < -h || y0 > 2 * h - 2))
        return false;
    row.y0 = y0;
    row.wy = s32((ft - f32(y0)) * 256.0f);
    return true;
}

// A row wrapped to 0..h - 1 as texWrapAvx2 wraps each lane's.
inline s32 texWrapRow(s32 y, TexVecWrap mode, s32 h)
{
    if (mode == TexVec_Mask)
        return y & (h - 1);
    if (mode == TexVec_OnePeriod)
    {
        y += y < 0 ? h : 0;
        return y - (y > h - 1 ? h : 0);
    }
    return y < 0 ? 0 : (y > h - 1 ? h - 1 : y);
}

// The picks of eight places 0..15 in a decoded plane's row of sixteen
// words: each place with its bit 3 also in bit 31, since a permute of eight
// words reads only bits 0..2 of its index and a blend only bit 31 of its
// mask, so that one vector serves both.
TEX_AVX2 inline __m256i texDecodedPicksAvx2(__m256i places) { return _mm256_or_si256(places, _mm256_slli_epi32(places, 28)); }

// The words of a decoded plane's row for eight places 0..15 from p on, by
// their picks (texDecodedPicksAvx2).
TEX_AVX2 inline __m256i texDecodedWordsAvx2(const u32* p, __m256i picks)
{
    const __m256i lower = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), picks);
    const __m256i upper = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)), picks);
    // Written out: the compiler would first turn the picks into a mask of
    // whole lanes by a compare, which the blend does not need.
    __m256i words;
    asm("vblendvps %3, %2, %1, %0" : "=x"(words) : "x"(lower), "x"(upper), "x"(picks));
    return words;
}

// The steps of a run's coordinates every one-t loop takes: the level's sides
// as floats and as last places, and the range the integer steps hold.
struct TexRunStepsAvx2
{
    __m256 vw, vh, half, steps, limit, negLimit;
    __m256i lastS, lastT;
    TEX_AVX2 TexRunStepsAvx2(u32 w, u32 h)
        : vw(_mm256_set1_ps(f32(w))), vh(_mm256_set1_ps(f32(h))), half(_mm256_set1_ps(0.5f)), steps(_mm256_set1_ps(256.0f)),
          limit(_mm256_set1_ps(8388608.0f / 4.0f)), negLimit(_mm256_set1_ps(-8388608.0f / 4.0f)), lastS(_mm256_set1_epi32(s32(w - 1))),
          lastT(_mm256_set1_epi32(s32(h - 1)))
    {
    }
};

// What eight samples' s gives the one-t loop (texOneTRunAvx2) across: their
// weights and where their texels lie. It is the same on every row of an
// upright quad (each row's s are the last row's) and on every quad drawn
// with the same size and coordinates, so it is kept, by the coordinates'
// bits, for the rows and quads after, which then skip the float and integer
// steps that give it. An entry is a pure function of the bits and its key
// (the level's width, the wrap across and the loop's form), made only where
// those steps took the eight (every coordinate inside the range the integer
// steps hold, every place in the window), so what it gives is what the
// steps give.
template <bool Decoded>
struct alignas(32) TexAcrossAvx2
{
    __m256i bits;     // the eight s
    __m256i weights;  // (256 - wx) | wx << 16
    // Decoded: the picks of the entries' places from the first
    // (texDecodedPicksAvx2, picks[0]); else the
    // byte picks of the texels, split in two (texBytesPicksAvx2).
    __m256i picks[Decoded ? 1 : 2];
    u32 key;    // (none made: 0)
    u32 first;  // decoded: the first entry; else the first block
};

// Entries direct-mapped by a hash of their lane 0 coordinate. A quad's rows
// hold a few eights, and the decoded copies' levels are small: 128 entries.
// A row as wide as the picture (texels read in place) holds 80: among 128
// nearly half of them found theirs taken by another eight of the row, so a
// thousand, too many for a thread's static storage. Each form's are made on
// its thread's first run that looks one up.
template <bool Decoded>
struct TexAcrossCacheAvx2
{
    static constexpr u32 bits = Decoded ? 7 : 10;
    TexAcrossAvx2<Decoded> entries[1u << bits];
};

// Each form's entries, and what owns them (and frees them with the thread):
// the runs read the plain pointers, which need no check that the thread's
// owners were made.
thread_local TexAcrossAvx2<true>* t_texAcrossDecoded = nullptr;
thread_local TexAcrossAvx2<false>* t_texAcrossTexels = nullptr;
thread_local std::unique_ptr<TexAcrossCacheAvx2<true>> t_texAcrossDecodedHeld;
thread_local std::unique_ptr<TexAcrossCacheAvx2<false>> t_texAcrossTexelsHeld;

// This thread's entries of one form, none made at first (key 0).
template <bool Decoded>
__attribute__((noinline)) TexAcrossAvx2<Decoded>* texAcrossMade()
{
    if constexpr (Decoded)
    {
        t_texAcrossDecodedHeld = std::make_unique<TexAcrossCacheAvx2<true>>();
        return t_texAcrossDecoded = t_texAcrossDecodedHeld->entries;
    }
    else
    {
        t_texAcrossTexelsHeld = std::make_unique<TexAcrossCacheAvx2<false>>();
        return t_texAcrossTexels = t_texAcrossTexelsHeld->entries;
    }
}

template <bool Decoded>
inline TexAcrossAvx2<Decoded>* texAcrossEntries()
{
    TexAcrossAvx2<Decoded>* const entries = Decoded ? reinterpret_cast<TexAcrossAvx2<Decoded>*>(t_texAcrossDecoded)
                                                    : reinterpret_cast<TexAcrossAvx2<Decoded>*>(t_texAcrossTexels);
    return entries != nullptr ? entries : texAcrossMade<Decoded>();
}

// Blocks of eight samples of an IA8 or RGBA8 level from sample i on that
// each share one t, stored; what a t gives (the rows, the weights down) is
// worked out once for the blocks that share it, and what an eight's s gives
// is taken from TexAcrossAvx2 where its s were seen. With Decoded they are
// read from the level's decoded copy d (see TexDecoded), else (RGBA8) from its
// texels, picked from a stretch of neighbouring blocks and weighed down by
// byte multiply-adds as texBytesNeighbourBlockAvx2 does. Samples past the
// last eight that share its t go on as the eight up to the end, those before
// them sampled again (each sample is what its own coordinates give), as the
// rows of a quad end. Stops at the first block whose samples do not share
// their t, with a coordinate outside the range the integer steps hold, or
// whose entries (texels) do not all lie among the sixteen from lane 0's on;
// returns where it stopped, and counts the blocks read from the copy in
// `blocks`. Each block gets the steps
// texBilinearRowsAvx2 gives it, so the same texels and weights. Its own
// function with the wrap across fixed (held to the side with ClampS), so
// that its loop keeps its values in registers.
template <TexFormat F, bool ClampS, bool Decoded>
TEX_AVX2 __attribute__((noinline)) u32 texOneTRunAvx2(const u8* base, u32 bx, u32 w, u32 h, TexVecWrap wrapS, TexVecWrap wrapT,
                                                    const TexDecoded* d, const f32* s, const f32* t, u32 i, u32 n, s32* const rows[4],
                                                    u64& blocks)
{
    static_assert(Decoded || F == TexFmt_RGBA8, "texels are read so for RGBA8");
    const u32 stride = Decoded ? d->stride : 0;
    s32* const row0 = rows[0];
    s32* const row1 = rows[1];
    s32* const row2 = rows[2];
    s32* const row3 = rows[3];
    const TexRunStepsAvx2 run(w, h);
    const __m256i side = _mm256_set1_epi32(s32(w)), one = _mm256_set1_epi32(1);
    const __m256i c256 = _mm256_set1_epi32(256);
    // RGBA8 blocks hold 64 bytes, IA8 blocks 32.
    const u32 rowBytes = bx << (F == TexFmt_RGBA8 ? 6 : 5);
    const f32 fh = f32(h);
    const TexVecWrap across = ClampS ? TexVec_Clamp : wrapS;
    using Across = TexAcrossAvx2<Decoded>;
    using AcrossCache = TexAcrossCacheAvx2<Decoded>;
    Across* const memo = texAcrossEntries<Decoded>();
    // Widths lie below 2^16; the form's bits above them.
    const u32 key = w | u32(across) << 16 | u32(ClampS) << 20 | u32(F) << 24;
    // What the t of the last row worked out gives (NaN, equal to nothing,
    // before the first).
    __m256 rowT = _mm256_set1_ps(std::numeric_limits<f32>::quiet_NaN());
    const u32* at = nullptr;
    __m256i down = _mm256_setzero_si256();
    // Decoded: what the sums across are rounded by and shifted down by.
    __m256i round = _mm256_setzero_si256();
    __m128i shift = _mm_setzero_si128();
    s32 upper = 0, lower = 0;
    TexDownBytesAvx2 downBytes{};
    // RGBA8 texels: the stretch's texel rows' linear rows, the key of what
    // they hold, and the blocks [lo, reach) both hold for the eights.
    [[maybe_unused]] TexLinearRowAvx2 *upperRow = nullptr, *lowerRow = nullptr;
    [[maybe_unused]] u64 linearKey = 0;
    [[maybe_unused]] u32 linearLo = ~0u, linearReach = 0;
    if constexpr (!Decoded)
    {
        if (bx > TexLinearRowAvx2::maxBlocks)
            return i;
        linearKey = t_texStretchesOpen != 0 ? t_texStretch : u64(1) << 63 | ++t_texLinearRuns;
    }
    const u32 start = i;
    // Where the stretch of rowT began, and the samples read again by the
    // eights up to a stretch's end.
    u32 stretch = i;
    u32 again = 0;
    for (;; i += 8)
    {
        if (i + 8 > n)
        {
            if (i >= n || i == start || _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(t + n - 8), rowT, _CMP_EQ_OQ)) != 0xFF)
                break;
            again += i - (n - 8);
            i = n - 8;
        }
        const __m256 tv = _mm256_loadu_ps(t + i);
        const u32 same = u32(_mm256_movemask_ps(_mm256_cmp_ps(tv, rowT, _CMP_EQ_OQ)));
        if (same != 0xFF)
        {
            const __m256 first0 = _mm256_permutevar8x32_ps(tv, _mm256_setzero_si256());
            if (_mm256_movemask_ps(_mm256_cmp_ps(tv, first0, _CMP_EQ_OQ)) != 0xFF)
            {
                // The stretch ends inside the eight (a quad's row before the
                // next one): its last eight is the one up to its end, those
                // before it sampled again (each sample is what its own
                // coordinates give), and the next row starts an eight of its
                // own. Its eights then lie where the last row's did, so the
                // next row mostly finds what its s give among them.
                const u32 k = u32(__builtin_ctz(~same));
                if (k == 0 || i + k < stretch + 8)
                    break;
                i = i + k - 8;
                again += 8 - k;
            }
            else
            {
                // Every lane holds lane 0's t: worked out on it alone.
                TexRowOfT row;
                const s32 sh = s32(h);
                if (!texRowOfT(_mm256_cvtss_f32(first0), fh, wrapT, sh, row))
                    break;
                const s32 y0 = row.y0, wy = row.wy;
                if constexpr (Decoded)
                {
                    // The row of every lane, from its y0 (inside the range the wrap takes).
                    s32 r;
                    if (wrapT == TexVec_Clamp)
                        r = y0 < -1 ? 0 : (y0 >= sh ? sh : y0 + 1);
                    else if (wrapT == TexVec_Mask)
                        r = y0 & (sh - 1);
                    else
                        r = y0 < 0 ? y0 + sh : (y0 >= sh ? y0 - sh : y0);
                    at = d->planes + size_t(r) * d->rowWords;
                    // The byte weights down, (256 - wy, wy). 256 is no byte: with wy 0
                    // (or 256, where the fraction rounded up to 1) the texels are
                    // weighed by (128, 0) (or (0, 128)), half the sums across, which
                    // are then shifted one bit less after half the rounding: (2m + R)
                    // >> 16 is (m + R / 2) >> 15 for an even R.
                    constexpr s32 rounding = 32768 * 256 + 32768;
                    down = _mm256_set1_epi16(s16((256 - wy) | (wy << 8)));
                    round = _mm256_set1_epi32(rounding);
                    shift = _mm_cvtsi32_si128(16);
                    if (wy == 0 || wy == 256)
                    {
                        down = _mm256_set1_epi16(s16(wy == 0 ? 128 : 128 << 8));
                        round = _mm256_set1_epi32(rounding / 2);
                        shift = _mm_cvtsi32_si128(15);
                    }
                }
                else
                {
                    // Block rows of 4 texel rows, 8 bytes each.
                    auto blockRow = [&](s32 y) { return (y >> 2) * s32(rowBytes) + (y & 3) * 8; };
                    upper = blockRow(texWrapRow(y0, wrapT, sh));
                    lower = blockRow(texWrapRow(y0 + 1, wrapT, sh));
                    texDownBytesOfAvx2(_mm256_set1_epi32((256 - wy) | wy << 16), downBytes);
                    upperRow = texLinearRowFor(base, base + upper, bx, linearKey, nullptr);
                    lowerRow = texLinearRowFor(base, base + lower, bx, linearKey, upperRow);
                    linearLo = std::max(upperRow->lo, lowerRow->lo);
                    linearReach = std::min(upperRow->reach, lowerRow->reach);
                }
                rowT = first0;
                stretch = i;
            }
        }
        const __m256i bits = _mm256_castps_si256(_mm256_loadu_ps(s + i));
        Across& seen = memo[(u32(_mm256_cvtsi256_si32(bits)) * 0x9E3779B1u) >> (32 - AcrossCache::bits)];
        if (seen.key != key || _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(bits, seen.bits))) != 0xFF)
        {
            const __m256 fs = _mm256_sub_ps(_mm256_mul_ps(_mm256_castsi256_ps(bits), run.vw), run.half);
            // NaN fails both compares.
            if (_mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(fs, run.limit, _CMP_LT_OS), _mm256_cmp_ps(fs, run.negLimit, _CMP_GT_OS))) != 0xFF)
                break;
            const __m256i x0 = texFloorAvx2(fs);
            if (!ClampS && texWrapsAvx2(x0, across, run.lastS) != 0xFF)
                break;
            const __m256i wx = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fs, _mm256_cvtepi32_ps(x0)), run.steps));
            const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(c256, wx), _mm256_slli_epi32(wx, 16));
            if constexpr (Decoded)
            {
                // Clamped, entry x0 + 1 held to 0..w; repeated, the wrapped x0.
                const __m256i entries = ClampS ? _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(x0, one), _mm256_setzero_si256()), side)
                                               : texWrapAvx2(x0, across, run.lastS);
                const s32 first = _mm256_cvtsi256_si32(entries);
                const __m256i places = _mm256_sub_epi32(entries, _mm256_set1_epi32(first));
                const __m256i outside = _mm256_andnot_si256(_mm256_set1_epi32(15), places);
                if (_mm256_testz_si256(outside, outside) == 0)
                    break;
                seen.picks[0] = texDecodedPicksAvx2(places);
                seen.first = u32(first);
            }
            else
            {
                TexNeighboursAvx2 nb{};
                const __m256i xa = texWrapAvx2(x0, across, run.lastS), xb = texWrapAvx2(_mm256_add_epi32(x0, one), across, run.lastS);
                nb.first0 = u32(_mm256_cvtsi256_si32(xa)) >> 2;
                const __m256i first = _mm256_set1_epi32(s32(nb.first0 << 2));
                nb.ia = _mm256_sub_epi32(xa, first);
                nb.ib = _mm256_sub_epi32(xb, first);
                const __m256i outside = _mm256_andnot_si256(_mm256_set1_epi32(15), _mm256_or_si256(nb.ia, nb.ib));
                if (_mm256_testz_si256(outside, outside) == 0)
                    break;
                texBytesPicksAvx2(nb, seen.picks[0], seen.picks[Decoded ? 0 : 1]);
                seen.first = nb.first0;
            }
            seen.bits = bits;
            seen.weights = weights;
            seen.key = key;
        }
        // Alpha, then intensity or red, green and blue.
        __m256i c[4];
        if constexpr (Decoded)
        {
            const __m256i picks = seen.picks[0];
            const u32* const p = at + seen.first;
            auto channel = [&](u32 k) TEX_AVX2 {
                const __m256i centred = _mm256_maddubs_epi16(down, texDecodedWordsAvx2(p + k * stride, picks));
                return _mm256_sra_epi32(_mm256_add_epi32(_mm256_madd_epi16(centred, seen.weights), round), shift);
            };
            // The copy holds red, green, blue and alpha (intensity and alpha).
            if constexpr (F == TexFmt_RGBA8)
            {
                c[1] = channel(0);
                c[2] = channel(1);
                c[3] = channel(2);
                c[0] = channel(3);
            }
            else
            {
                c[1] = channel(0);
                c[0] = channel(1);
            }
        }
        else
        {
            const u32 first = seen.first;
            if (first < linearLo || first + 4 > linearReach) [[unlikely]]
            {
                texLinearReachAvx2(*upperRow, first);
                texLinearReachAvx2(*lowerRow, first);
                linearLo = std::max(upperRow->lo, lowerRow->lo);
                linearReach = std::min(upperRow->reach, lowerRow->reach);
            }
            texLinearChannelsAvx2(*upperRow, *lowerRow, first, seen.picks[0], seen.picks[Decoded ? 0 : 1], seen.weights, downBytes, c);
        }
        // Every lane stored, in order: where a later lane's row is an
        // earlier one's, it overwrites it, as texStoreLanesAvx2 leaves it.
        if constexpr (F == TexFmt_RGBA8)
        {
            texStoreRowAvx2(row0 + i, c[1]);
            texStoreRowAvx2(row1 + i, c[2]);
            texStoreRowAvx2(row2 + i, c[3]);
        }
        else
        {
            texStoreRowAvx2(row0 + i, c[1]);
            texStoreRowAvx2(row1 + i, c[1]);
            texStoreRowAvx2(row2 + i, c[1]);
        }
        texStoreRowAvx2(row3 + i, c[0]);
    }
    if constexpr (Decoded)
        blocks += (i - start + again) / 8;
    return i;
}

// The AVX-512 form of the one-t loop for RGBA8 texels (byte permutes over
// 128 bytes: F, BW and VBMI; chosen where hostHasAvx512()). For each stretch
// of eights that share one t, the two texel rows' bytes over the columns the
// stretch reaches are first laid out side by side, each column already
// wrapped as texWrapAvx2 wraps it: alpha and red, then green and blue, of the
// upper and of the lower row (TexLinearRowsAvx512). Each eight's samples then
// lie in one window of 32 columns from lane 0's left column, and one permute
// per half picks every sample's four texels of two channels, in the order of
// a decoded copy's words (see TexDecoded), weighed as texOneTRunAvx2 weighs
// those: the same texels, weights and sums, so the same bytes.
#define TEX_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

// Columns one stretch may reach (two a sample of a whole run, and a little).
constexpr u32 kTexLinearColumns = 2 * RUN_PIXELS + 8;

struct TexLinearRowsAvx512
{
    // Column c's two bytes at 2 (c - lo + 4): four columns before lo (a
    // block copied whole may start there), and a window's 32 past the last.
    static constexpr u32 bytes = 2 * (kTexLinearColumns + 4 + 32 + 4);
    // Alpha and red of the upper row, of the lower one, then green and blue.
    alignas(64) u8 row[4][bytes];
};

// The columns lo up to lo + count of the texel rows at block row offsets ra
// (upper) and rb (lower), wrapped (see texWrapAvx2) by mode.
inline void texLinearRowsOf(const u8* base, u32 w, TexVecWrap mode, s32 ra, s32 rb, s32 lo, u32 count, size_t nextRow, TexLinearRowsAvx512& out)
{
    const s32 sw = s32(w);
    const s32 from = lo > 0 ? lo : 0, to = lo + s32(count) < sw ? lo + s32(count) : sw;
    // Whole blocks' rows of four texels where the columns lie in the level
    // (the columns of a last block past its side are written over below).
    for (s32 b = from >> 2; b < ((to + 3) >> 2) && from < to; ++b)
    {
        const u8* const upper = base + ra + 64 * b;
        const u8* const lower = base + rb + 64 * b;
        // The same blocks of the next block row are mostly read a few rows
        // of the picture later: asked for ahead (a large texture's blocks come
        // from far caches). Prefetches never fault, past the level either.
        _mm_prefetch(reinterpret_cast<const char*>(lower + nextRow), _MM_HINT_T0);
        const u32 at = u32(2 * (4 * b - lo + 4));
        std::memcpy(out.row[0] + at, upper, 8);
        std::memcpy(out.row[1] + at, lower, 8);
        std::memcpy(out.row[2] + at, upper + 32, 8);
        std::memcpy(out.row[3] + at, lower + 32, 8);
    }
    // Columns outside the level one by one, before it and past it (those
    // the vector wrap takes are the remainder's).
    const WrapMode wrap = mode == TexVec_Clamp ? Wrap_Clamp : Wrap_Repeat;
    auto outside = [&](s32 c) {
        const u32 x = texWrap(c, w, wrap);
        const u32 texel = (x >> 2) * 64 + (x & 3) * 2;
        const u32 at = u32(2 * (c - lo + 4));
        std::memcpy(out.row[0] + at, base + ra + texel, 2);
        std::memcpy(out.row[1] + at, base + rb + texel, 2);
        std::memcpy(out.row[2] + at, base + ra + texel + 32, 2);
        std::memcpy(out.row[3] + at, base + rb + texel + 32, 2);
    };
    const s32 end = lo + s32(count);
    for (s32 c = lo; c < end && c < 0; ++c)
        outside(c);
    for (s32 c = lo > sw ? lo : sw; c < end; ++c)
        outside(c);
}

// Blocks of eight RGBA8 samples from sample i on, each sharing one t, read
// from the level's texels and stored; stops at the first block whose samples
// do not share their t, with a coordinate outside the range the integer
// steps hold (or outside the one-period wrap), whose places lie beyond 31
// columns from lane 0's, or in a stretch reaching more columns than laid
// out. Returns where it stopped.
TEX_AVX512 __attribute__((noinline)) u32 texOneTRunAvx512(const u8* base, u32 bx, u32 w, u32 h, TexVecWrap wrapS, TexVecWrap wrapT, const f32* s,
                                                        const f32* t, u32 i, u32 n, s32* const rows[4])
{
    s32* const row0 = rows[0];
    s32* const row1 = rows[1];
    s32* const row2 = rows[2];
    s32* const row3 = rows[3];
    const TexRunStepsAvx2 run(w, h);
    const __m256i c256 = _mm256_set1_epi32(256), thirty = _mm256_set1_epi32(30);
    const __m256i rowStep = _mm256_set1_epi32(s32(bx << 6));
    const __m512i round = _mm512_set1_epi32(32768 * 256 + 32768), flip = _mm512_set1_epi8(s8(0x80));
    // Per sample its left column's doubled place in all four bytes, then
    // the picks of its four texels of the first channel of a half: upper
    // left, lower left (64 on: the lower row), upper right, lower right.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    const __m256i picks = _mm256_set1_epi32(0x42024000);
    // The second channel's picks, a byte on, in the upper half.
    const __m512i second = _mm512_maskz_set1_epi32(0xFF00, 0x01010101);
    TexLinearRowsAvx512 lines;
    while (i + 8 <= n)
    {
        // The stretch of eights of t[i] from i on, and the columns it reaches.
        const __m256 t0 = _mm256_set1_ps(t[i]);
        TexRowPartAvx2 part;
        texRowPartOfAvx2(t0, run.vh, wrapT, run.lastT, rowStep, part);
        if (part.inside != 0xFF)
            break;
        __m256i lowest = _mm256_set1_epi32(std::numeric_limits<s32>::max()), highest = _mm256_set1_epi32(std::numeric_limits<s32>::min());
        u32 end = i;
        for (; end + 8 <= n; end += 8)
        {
            if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(t + end), t0, _CMP_EQ_OQ)) != 0xFF)
                break;
            const __m256 fs = _mm256_sub_ps(_mm256_mul_ps(_mm256_loadu_ps(s + end), run.vw), run.half);
            // NaN fails both compares.
            if (_mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(fs, run.limit, _CMP_LT_OS), _mm256_cmp_ps(fs, run.negLimit, _CMP_GT_OS))) != 0xFF)
                break;
            const __m256i x0 = texFloorAvx2(fs);
            if (texWrapsAvx2(x0, wrapS, run.lastS) != 0xFF)
                break;
            // Every left column within 30 of lane 0's: both of its columns in the window.
            const __m256i from0 = _mm256_sub_epi32(x0, _mm256_permutevar8x32_epi32(x0, _mm256_setzero_si256()));
            if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_min_epu32(from0, thirty), from0))) != 0xFF)
                break;
            lowest = _mm256_min_epi32(lowest, x0);
            highest = _mm256_max_epi32(highest, x0);
        }
        if (end == i)
            break;
        __m128i low4 = _mm_min_epi32(_mm256_castsi256_si128(lowest), _mm256_extracti128_si256(lowest, 1));
        __m128i high4 = _mm_max_epi32(_mm256_castsi256_si128(highest), _mm256_extracti128_si256(highest, 1));
        low4 = _mm_min_epi32(low4, _mm_shuffle_epi32(low4, _MM_SHUFFLE(1, 0, 3, 2)));
        high4 = _mm_max_epi32(high4, _mm_shuffle_epi32(high4, _MM_SHUFFLE(1, 0, 3, 2)));
        const s32 lo = _mm_cvtsi128_si32(_mm_min_epi32(low4, _mm_shuffle_epi32(low4, _MM_SHUFFLE(2, 3, 0, 1))));
        const s32 hi = _mm_cvtsi128_si32(_mm_max_epi32(high4, _mm_shuffle_epi32(high4, _MM_SHUFFLE(2, 3, 0, 1))));
        // Places lie well inside the range the steps hold: no overflow here.
        const s64 count = s64(hi) - lo + 2;
        if (count > s64(kTexLinearColumns))
            break;
        texLinearRowsOf(base, w, wrapS, _mm256_cvtsi256_si32(part.ra), _mm256_cvtsi256_si32(part.rb), lo, u32(count), size_t(bx) * 64, lines);
        // The byte weights down, (256 - wy, wy). 256 is no byte: with wy 0 (or
        // 256, where the fraction rounded up to 1) the texels are weighed by
        // (128, 0) (or (0, 128)) and across by twice the weights.
        const s32 wy = _mm256_cvtsi256_si32(part.verticalWeights) >> 16;
        __m512i down = _mm512_set1_epi16(s16((256 - wy) | (wy << 8)));
        __m128i doubling = _mm_setzero_si128();
        if (wy == 0 || wy == 256)
        {
            down = _mm512_set1_epi16(s16(wy == 0 ? 128 : 128 << 8));
            doubling = _mm_cvtsi32_si128(1);
        }
        const __m256i lo8 = _mm256_set1_epi32(lo);
        for (; i < end; i += 8)
        {
            const __m256 fs = _mm256_sub_ps(_mm256_mul_ps(_mm256_loadu_ps(s + i), run.vw), run.half);
            const __m256i x0 = texFloorAvx2(fs);
            const __m256i wx = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fs, _mm256_cvtepi32_ps(x0)), run.steps));
            const __m256i weights = _mm256_sll_epi16(_mm256_or_si256(_mm256_sub_epi32(c256, wx), _mm256_slli_epi32(wx, 16)), doubling);
            const __m256i k = _mm256_sub_epi32(x0, lo8);
            const u32 first = u32(_mm256_cvtsi256_si32(k));
            const __m256i places = _mm256_sub_epi32(k, _mm256_set1_epi32(s32(first)));
            const __m256i firstPicks = _mm256_add_epi32(_mm256_shuffle_epi8(_mm256_add_epi32(places, places), spread), picks);
            const __m512i at = _mm512_add_epi32(_mm512_maskz_broadcast_i64x4(0xFF, firstPicks), second);
            const u32 from = 2 * (first + 4);
            const __m512i across = _mm512_maskz_broadcast_i64x4(0xFF, weights);
            auto channels = [&](u32 upper) TEX_AVX512 {
                const __m512i texels = _mm512_xor_si512(
                    _mm512_permutex2var_epi8(_mm512_loadu_si512(lines.row[upper] + from), at, _mm512_loadu_si512(lines.row[upper + 1] + from)), flip);
                return _mm512_maskz_srai_epi32(0xFFFF, _mm512_add_epi32(_mm512_madd_epi16(_mm512_maddubs_epi16(down, texels), across), round), 16);
            };
            // Alpha then red, green then blue; every lane stored in order, as
            // texOneTRunAvx2 stores them.
            const __m512i ar = channels(0), gb = channels(2);
            texStoreRowAvx2(row0 + i, _mm512_maskz_extracti64x4_epi64(0xF, ar, 1));
            texStoreRowAvx2(row1 + i, _mm512_maskz_extracti64x4_epi64(0xF, gb, 0));
            texStoreRowAvx2(row2 + i, _mm512_maskz_extracti64x4_epi64(0xF, gb, 1));
            texStoreRowAvx2(row3 + i, _mm512_maskz_extracti64x4_epi64(0xF, ar, 0));
        }
    }
    return i;
}
#undef TEX_AVX512

// The vertical blends of an I8 level's texel columns on one pair of texel
// rows, for a stretch of samples that share their t: for column x from lo
// on, T[ya][x] (256 - wy) + T[yb][x] wy less 32768 (in -32768..32512, a
// signed 16-bit entry), x wrapped as the samples' places are, so that a
// sample's two texel columns x0 and x0 + 1 are neighbouring entries whatever
// the wrap. The horizontal blend of the two, plus 32768, shifted down by 16,
// is texBlendAvx2's sum: the same four products, added in another order,
// before the one shift. Worked out once per column, where the samples beside
// it read it again (two at a texel a sample, about four at half a texel).
// A stretch is the samples of one t from any sample on, not whole groups of
// eight: its last group is the eight up to its end.
template <bool Pair>
struct TexI8ColumnsAvx2
{
    // Columns of a stretch: up to two a sample of a run, and a window past the last.
    static constexpr u32 capacity = 2 * RUN_PIXELS + 8;
    // Column lo + k at entry k + 8: blocks are written whole from the one
    // holding column lo on.
    // The 16 past the last window's end: the reach of a 32-entry window
    // (texI8ColumnsRunAvx512) from the last entry a window starts at.
    alignas(32) s16 entries[Pair ? 2 : 1][capacity + 32];
    s32 lo;
    u32 last;   // the last column (less lo) a window of eight entries starts at
    f32 t;      // the stretch's
    u32 start;  // its first sample
    u32 end;    // the samples the entries serve (or, not ready, none serve): up to here
    bool ready;
};

// Which texel rows a stretch's entries weigh, by its vertical weight and its
// rows' places: the upper one alone (wy 0), the lower one alone (wy 256; 256
// is no byte, so each entry is then its texel less 128, times 256), or both,
// the lower one 8 bytes on (the next row of the same blocks) or elsewhere.
enum TexI8Rows : u32
{
    TexI8Rows_Upper,
    TexI8Rows_Lower,
    TexI8Rows_Next,
    TexI8Rows_Apart,
};

// The entries of blocks b up to bEnd of each plane (Planes levels of one
// shape), from at[p] on: each level's upper (or only) texel row's bytes of
// block b at row[p], the lower one's `apart` bytes on.
template <TexI8Rows Rows, u32 Planes>
TEX_AVX2 __attribute__((always_inline)) inline void texI8ColumnBlocksAvx2(const u8* const row[], s32 apart, __m256i down, s32 b, s32 bEnd,
                                                                          s16* const at[])
{
    const __m256i flip = _mm256_set1_epi8(s8(0x80));
    // A block row's two texel rows' bytes in turn: upper, lower.
    const __m256i interleave = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7,
                                                15);
    auto rowBytes = [](const u8* p) TEX_AVX2 { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    // The entries of the block at p (low half) and of the one at q (high half).
    auto two = [&](const u8* p, const u8* q) TEX_AVX2 {
        if constexpr (Rows == TexI8Rows_Upper || Rows == TexI8Rows_Lower)
        {
            const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(rowBytes(p)), rowBytes(q), 1);
            return _mm256_unpacklo_epi8(_mm256_setzero_si256(), _mm256_xor_si256(bytes, flip));
        }
        else
        {
            __m256i bytes;
            if constexpr (Rows == TexI8Rows_Next)
                bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(q), reinterpret_cast<const __m128i*>(p));
            else
                bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(rowBytes(p), rowBytes(p + apart))),
                                                _mm_unpacklo_epi64(rowBytes(q), rowBytes(q + apart)), 1);
            return _mm256_maddubs_epi16(down, _mm256_xor_si256(_mm256_shuffle_epi8(bytes, interleave), flip));
        }
    };
    const s32 first = b;
    for (; b + 2 <= bEnd; b += 2)
        for (u32 p = 0; p < Planes; ++p)
        {
            const u8* const r = row[p] + 32 * (b - first);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at[p] + 8 * (b - first)), two(r, r + 32));
        }
    // The last block alone (twice: a block past the level's last is not read).
    if (b < bEnd)
        for (u32 p = 0; p < Planes; ++p)
        {
            const u8* const r = row[p] + 32 * (b - first);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at[p] + 8 * (b - first)), _mm256_castsi256_si128(two(r, r)));
        }
}

// TexI8ColumnsAvx2's entries of Planes levels of one shape (base[p] into
// entries[p]) from block row offsets ra and rb: unwrapped columns lo + k, k
// below count.
template <u32 Planes>
TEX_AVX2 __attribute__((always_inline)) inline void texI8ColumnEntriesAvx2(const u8* const base[], u32 w, TexVecWrap wrapS, s32 ra, s32 rb, s32 wy,
                                                                           s32 lo, u32 count, s16* const entries[])
{
    // The columns inside the levels, by whole blocks (the entries of a last
    // block's columns past the side are written over below).
    const s32 sw = s32(w);
    const s32 from = lo > 0 ? lo : 0, to = lo + s32(count) < sw ? lo + s32(count) : sw;
    if (from < to)
    {
        const s32 b = from >> 3, bEnd = (to + 7) >> 3;
        const u8* row[Planes];
        s16* at[Planes];
        for (u32 p = 0; p < Planes; ++p)
        {
            row[p] = base[p] + (wy == 256 ? rb : ra) + 32 * b;
            at[p] = entries[p] + (8 * b - lo + 8);
        }
        const __m256i down = _mm256_set1_epi16(s16((256 - wy) | (wy << 8)));
        if (wy == 0)
            texI8ColumnBlocksAvx2<TexI8Rows_Upper, Planes>(row, 0, down, b, bEnd, at);
        else if (wy == 256)
            texI8ColumnBlocksAvx2<TexI8Rows_Lower, Planes>(row, 0, down, b, bEnd, at);
        else if (rb == ra + 8)
            texI8ColumnBlocksAvx2<TexI8Rows_Next, Planes>(row, 8, down, b, bEnd, at);
        else
            texI8ColumnBlocksAvx2<TexI8Rows_Apart, Planes>(row, rb - ra, down, b, bEnd, at);
    }
    // Columns outside the levels (none where the blocks above took them
    // all), wrapped one by one as single samples wrap them (a repeat by the
    // remainder, however far).
    for (u32 k = from == lo && to == lo + s32(count) ? count : 0; k < count; ++k)
    {
        s32 x = lo + s32(k);
        if (x >= 0 && x < sw)
        {
            k = u32(sw - lo) - 1;
            continue;
        }
        if (wrapS == TexVec_Clamp)
            x = x < 0 ? 0 : sw - 1;
        else
            x = (x % sw + sw) % sw;
        const u32 at = u32(x >> 3) * 32 + u32(x & 7);
        for (u32 p = 0; p < Planes; ++p)
            entries[p][k + 8] = s16((s32(base[p][u32(ra) + at]) - 128) * (256 - wy) + (s32(base[p][u32(rb) + at]) - 128) * wy);
    }
}

// The entries for the stretch of samples of t[i] from i on (up to a run's
// worth), where they pay: for at least two groups of eight, t inside the
// range the integer steps hold, s rising, at most about two columns a
// sample. Else none, and the samples up to the stretch's end take the other
// paths. Every place x0 from lo to the last window's end lies well inside
// that range too. Where the last sample has t[i] the stretch is taken to end
// there (texI8ColumnsRunAvx2 stops it at any other t before).
template <bool Pair>
TEX_AVX2 __attribute__((always_inline)) inline void texI8ColumnsOfAvx2Of(const u8* base, const u8* base2, u32 w, TexVecWrap wrapS,
                                                                       TexVecWrap wrapT, __m256 vh, __m256i lastT, __m256i rowStep, const f32* s,
                                                                       const f32* t, u32 i, u32 n, TexI8ColumnsAvx2<Pair>& c)
{
    // The stretch: equal values give equal row parts (-0 and +0 alike).
    const __m256 t0 = _mm256_set1_ps(t[i]);
    const u32 most = n - i > RUN_PIXELS ? i + RUN_PIXELS : n;
    u32 end = t[most - 1] == t[i] ? most : i;
    while (end < most)
    {
        if (end + 8 > most)
        {
            while (end < most && t[end] == t[i])
                ++end;
            break;
        }
        const u32 same = u32(_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(t + end), t0, _CMP_EQ_OQ)));
        if (same != 0xFF)
        {
            end += u32(__builtin_ctz(~same));
            break;
        }
        end += 8;
    }
    c.ready = false;
    c.t = t[i];
    c.start = i;
    c.end = end > i ? end : i + 1;
    if (end - i < 16)
        return;
    TexRowPartAvx2 row;
    texRowPartOfAvx2(t0, vh, wrapT, lastT, rowStep, row);
    if (row.inside != 0xFF)
        return;
    // The left columns of the first and last samples; every group is
    // checked against them.
    const f32 fw = f32(w), limit = 8388608.0f / 4.0f;
    const f32 f0 = s[i] * fw - 0.5f, f1 = s[end - 1] * fw - 0.5f;
    if (!(f0 > 1.0f - limit && f1 < limit - 16.0f && f1 >= f0))
        return;
    const s32 lo = s32(std::floor(f0)), hi = s32(std::floor(f1));
    const u32 count = u32(hi - lo) + 8;
    if (count > TexI8ColumnsAvx2<Pair>::capacity || count > 2 * (end - i) + 8)
        return;
    const s32 wy = _mm256_cvtsi256_si32(row.verticalWeights) >> 16;
    const s32 ra = _mm256_cvtsi256_si32(row.ra), rb = _mm256_cvtsi256_si32(row.rb);
    const u8* const bases[2] = {base, base2};
    s16* entries[2] = {c.entries[0], nullptr};
    if constexpr (Pair)
        entries[1] = c.entries[1];
    texI8ColumnEntriesAvx2<Pair ? 2 : 1>(bases, w, wrapS, ra, rb, wy, lo, count, entries);
    c.lo = lo;
    c.last = u32(hi - lo);
    c.end = end;
    c.ready = true;
}

template <bool Pair>
TEX_AVX2 __attribute__((noinline)) void texI8ColumnsOfAvx2(const u8* base, const u8* base2, u32 w, TexVecWrap wrapS, TexVecWrap wrapT, __m256 vh,
                                                          __m256i lastT, __m256i rowStep, const f32* s, const f32* t, u32 i, u32 n,
                                                          TexI8ColumnsAvx2<Pair>& c)
{
    texI8ColumnsOfAvx2Of<Pair>(base, base2, w, wrapS, wrapT, vh, lastT, rowStep, s, t, i, n, c);
}

// Samples of the stretch the entries serve from i on, eight at a time (the
// last eight those up to its end, again for those before them; the end
// moved to the first sample of another t), each group's two halves reading a
// window of eight entries from their first sample's left column: until a
// group's columns leave the windows or the entries. Returns where it
// stopped. The places of a group taken lie from lo
// to the last entry, inside the range the integer steps hold
// (texI8ColumnsOfAvx2), so none of its coordinates is NaN, infinite or too
// far for the steps (their floors would lie far outside).
template <bool Pair, bool OneRow>
TEX_AVX2 u32 texI8ColumnsRunAvx2(TexI8ColumnsAvx2<Pair>& c, const f32* s, const f32* t, u32 i, __m256 vw, const TexLaneRows& out,
                                 const TexLaneRows& out2)
{
    const __m256 t0 = _mm256_set1_ps(c.t);
    const __m256 half = _mm256_set1_ps(0.5f), steps = _mm256_set1_ps(256.0f);
    const __m256i c256 = _mm256_set1_epi32(256), round = _mm256_set1_epi32(32768 * 256 + 32768);
    const __m256i lo = _mm256_set1_epi32(c.lo), last = _mm256_set1_epi32(s32(c.last));
    const __m256i halves = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4), six = _mm256_set1_epi32(6);
    // Each place's doubled byte spread to the four bytes of its lane, then the
    // picks of its two entries' bytes.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    const __m256i bytes = _mm256_set1_epi32(0x03020100);
    // In locals: the stores below could alias the stretch's and the rows' fields.
    const TexLaneRows rows = out, rows2 = out2;
    const s16* const entries0 = c.entries[0];
    const s16* const entries1 = c.entries[Pair ? 1 : 0];
    u32 end = c.end;
    while (i < end)
    {
        // The eight from i, or the last eight: those up to the end.
        u32 j = i + 8 <= end ? i : end - 8;
        const u32 same = u32(_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(t + j), t0, _CMP_EQ_OQ)));
        if (same != 0xFF)
        {
            end = c.end = j + u32(__builtin_ctz(~same));
            if (end < c.start + 8 || end <= i)
                return i;
            j = end - 8;
        }
        const __m256 fs = _mm256_sub_ps(_mm256_mul_ps(_mm256_loadu_ps(s + j), vw), half);
        // The floor as a float is exact, and so is its conversion where the
        // group is taken (texFloorAvx2's place there); NaN and places too far
        // for a 32-bit integer give one far outside the entries.
        const __m256 floors = _mm256_floor_ps(fs);
        // Columns from lo, each lane's no farther than the last window's
        // start, and from its half's first: 0..6, so that both its entries
        // lie in that half's window.
        const __m256i k = _mm256_sub_epi32(_mm256_cvttps_epi32(floors), lo);
        const __m256i places = _mm256_sub_epi32(k, _mm256_permutevar8x32_epi32(k, halves));
        const __m256i in = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(k, last), k), _mm256_cmpeq_epi32(_mm256_min_epu32(places, six), places));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(in)) != 0xFF)
            return i;
        const u32 k0 = u32(_mm256_cvtsi256_si32(k)), k4 = u32(_mm_cvtsi128_si32(_mm256_extracti128_si256(k, 1)));
        const __m256i wx = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fs, floors), steps));
        const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(c256, wx), _mm256_slli_epi32(wx, 16));
        const __m256i picks = _mm256_add_epi32(_mm256_shuffle_epi8(_mm256_add_epi32(places, places), spread), bytes);
        auto blend = [&](const s16* entries) TEX_AVX2 {
            const __m256i window =
                _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(entries + k4 + 8), reinterpret_cast<const __m128i*>(entries + k0 + 8));
            return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(window, picks), weights), round), 16);
        };
        texStoreSameAvx2<OneRow>(rows, j, blend(entries0));
        if constexpr (Pair)
            texStoreSameAvx2<OneRow>(rows2, j, blend(entries1));
        i = j + 8;
    }
    return i;
}

#define TEX_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
// The compiler's AVX-512 forms start from an undefined register it then
// takes as maybe uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// One value for every lane of sixteen samples (texStoreSameAvx2's order).
template <bool OneRow>
TEX_AVX512 inline void texStoreSameAvx512(const TexLaneRows& out, u32 i, __m512i v)
{
    if constexpr (!OneRow)
        for (u32 l = 0; l < 3; ++l)
            if (!out.overwritten[l])
                _mm512_storeu_si512(out.row[l] + i, v);
    _mm512_storeu_si512(out.row[3] + i, v);
}

// texI8ColumnsRunAvx2 sixteen samples at a time where the host has AVX-512:
// a group's places lie within 31 columns from its first sample's left
// column, so one window of 32 entries from there holds both entries of
// every sample, picked as word pairs by one permute. The same float and
// integer steps as the eight-sample form (the products and differences in
// their rounding forms, which no multiply-add contracts), so the same
// results. Returns where it stopped, leaving the rest to that form: at a
// group of another t, whose columns leave the window or the entries.
template <bool Pair, bool OneRow>
TEX_AVX512 __attribute__((always_inline)) inline u32 texI8ColumnsRunAvx512Of(const TexI8ColumnsAvx2<Pair>& c, const f32* s, const f32* t, u32 i,
                                                                            f32 w, const TexLaneRows& out, const TexLaneRows& out2)
{
    constexpr int current = _MM_FROUND_CUR_DIRECTION;
    const __m512 t0 = _mm512_set1_ps(c.t), vw = _mm512_set1_ps(w);
    const __m512 half = _mm512_set1_ps(0.5f), steps = _mm512_set1_ps(256.0f);
    const __m512i c256 = _mm512_set1_epi32(256), round = _mm512_set1_epi32(32768 * 256 + 32768);
    const __m512i lo = _mm512_set1_epi32(c.lo), last = _mm512_set1_epi32(s32(c.last)), reach = _mm512_set1_epi32(30);
    const __m512i nextWord = _mm512_set1_epi32(1 << 16);
    // In locals: the stores below could alias the stretch's and the rows' fields.
    const TexLaneRows rows = out, rows2 = out2;
    const s16* const entries0 = c.entries[0] + 8;
    const s16* const entries1 = c.entries[Pair ? 1 : 0] + 8;
    const u32 end = c.end;
    while (i < end)
    {
        // The sixteen from i, or the last sixteen: those up to the end.
        const u32 j = i + 16 <= end ? i : end - 16;
        if (_mm512_cmp_ps_mask(_mm512_loadu_ps(t + j), t0, _CMP_EQ_OQ) != 0xFFFF)
            return i;
        const __m512 fs = _mm512_sub_round_ps(_mm512_mul_round_ps(_mm512_loadu_ps(s + j), vw, current), half, current);
        const __m512 floors = _mm512_roundscale_ps(fs, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512i k = _mm512_sub_epi32(_mm512_cvttps_epi32(floors), lo);
        const s32 k0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(k));
        const __m512i places = _mm512_sub_epi32(k, _mm512_set1_epi32(k0));
        if ((_mm512_cmple_epu32_mask(k, last) & _mm512_cmple_epu32_mask(places, reach)) != 0xFFFF)
            return i;
        const __m512i wx = _mm512_cvttps_epi32(_mm512_mul_round_ps(_mm512_sub_round_ps(fs, floors, current), steps, current));
        const __m512i weights = _mm512_or_si512(_mm512_sub_epi32(c256, wx), _mm512_slli_epi32(wx, 16));
        // Words place and place + 1 of the window, in each sample's lane.
        const __m512i picks = _mm512_add_epi32(_mm512_add_epi32(places, _mm512_slli_epi32(places, 16)), nextWord);
        auto blend = [&](const s16* entries) TEX_AVX512 {
            const __m512i window = _mm512_loadu_si512(entries + k0);
            return _mm512_srai_epi32(_mm512_add_epi32(_mm512_madd_epi16(_mm512_permutexvar_epi16(picks, window), weights), round), 16);
        };
        texStoreSameAvx512<OneRow>(rows, j, blend(entries0));
        if constexpr (Pair)
            texStoreSameAvx512<OneRow>(rows2, j, blend(entries1));
        i = j + 16;
    }
    return i;
}

template <bool Pair, bool OneRow>
TEX_AVX512 __attribute__((noinline)) u32 texI8ColumnsRunAvx512(const TexI8ColumnsAvx2<Pair>& c, const f32* s, const f32* t, u32 i, f32 w,
                                                              const TexLaneRows& out, const TexLaneRows& out2)
{
    return texI8ColumnsRunAvx512Of<Pair, OneRow>(c, s, t, i, w, out, out2);
}

// Stretches from i on, one after another, each given its entries
// (texI8ColumnsOfAvx2) and sampled sixteen at a time (texI8ColumnsRunAvx512)
// in one loop, whose set-up they share: until one the entries do not serve,
// or whose samples stop before its end. Returns where it stopped; the
// stretch there (ready or not) is the one the entries were last made for.
template <bool Pair, bool OneRow>
TEX_AVX512 __attribute__((noinline)) u32 texI8StretchesAvx512(const u8* base, const u8* base2, u32 bx, u32 w, u32 h, TexVecWrap wrapS,
                                                             TexVecWrap wrapT, const f32* s, const f32* t, u32 i, u32 n, TexI8ColumnsAvx2<Pair>& c,
                                                             s32* const rows[4], s32* const rows2[4])
{
    const __m256 vh = _mm256_set1_ps(f32(h));
    const __m256i lastT = _mm256_set1_epi32(s32(h - 1)), rowStep = _mm256_set1_epi32(s32(bx << 5));
    const TexLaneRows out(rows), out2(Pair ? rows2 : rows);
    while (i < n)
    {
        texI8ColumnsOfAvx2Of<Pair>(base, base2, w, wrapS, wrapT, vh, lastT, rowStep, s, t, i, n, c);
        if (!c.ready)
            return i;
        const u32 to = texI8ColumnsRunAvx512Of<Pair, OneRow>(c, s, t, i, f32(w), out, out2);
        if (to < c.end)
            return to;
        i = to;
    }
    return i;
}
#pragma GCC diagnostic pop

// Bilinear samples of an I8, IA8 or RGBA8 level (clamped or repeated with a
// power-of-two side) from sample `first` on, eight at a time, into rows;
// stops at the first eight with a coordinate outside the range the integer
// steps hold. Returns where it stopped. With Pair, a second I8 level of the
// same shape (base2) is sampled at the same places into rows2: its texels'
// places and weights are the first's. With OneRow (I8), every lane of the
// rows shares one row. With Decoded, eight samples of an IA8 or RGBA8 level
// that share their t are read from its decoded copy (dec) where they can
// be, counted in decodedBlocks.
template <TexFormat F, bool Pair = false, bool OneRow = false, bool Decoded = false>
TEX_AVX2 u32 texBilinearRowsAvx2(const u8* base, u32 bx, u32 w, u32 h, TexVecWrap wrapS, TexVecWrap wrapT, const f32* s, const f32* t, u32 first,
                                 u32 n, s32* const rows[4], const u8* base2 = nullptr, s32* const* rows2 = nullptr,
                                 const TexDecoded* dec = nullptr, u64* decodedBlocks = nullptr)
{
    static_assert(!Pair || F == TexFmt_I8, "pairs are of I8 levels");
    static_assert(!OneRow || F == TexFmt_I8, "one row holds every lane of I8 levels");
    static_assert(!Decoded || F != TexFmt_I8, "decoded copies are of IA8 and RGBA8 levels");
    if (first + 8 > n)
        return first;
    // I8: the vertical blends of the texel columns a stretch of samples
    // sharing one t reads, where they pay.
    [[maybe_unused]] std::conditional_t<F == TexFmt_I8, TexI8ColumnsAvx2<Pair>, char> columns;
    [[maybe_unused]] bool sixteens = false;  // their samples sixteen at a time
    u32 i = first;
    if constexpr (F == TexFmt_I8)
    {
        columns.end = i;
        sixteens = hostHasAvx512();
        // Runs mostly start on a stretch, often followed by another (a run
        // across two rows): those the entries serve are taken first, without
        // the set-up of the loop below, which goes on from where they stop.
        if (sixteens)
        {
            i = texI8StretchesAvx512<Pair, OneRow>(base, base2, bx, w, h, wrapS, wrapT, s, t, i, n, columns, rows, rows2);
            if (i == n)
                return n;
        }
    }
    const __m256 limit = _mm256_set1_ps(8388608.0f / 4.0f), negLimit = _mm256_set1_ps(-8388608.0f / 4.0f);
    const __m256 half = _mm256_set1_ps(0.5f), steps = _mm256_set1_ps(256.0f);
    const __m256 vw = _mm256_set1_ps(f32(w)), vh = _mm256_set1_ps(f32(h));
    const __m256i one = _mm256_set1_epi32(1), three = _mm256_set1_epi32(3), c256 = _mm256_set1_epi32(256);
    const __m256i lastS = _mm256_set1_epi32(s32(w - 1)), lastT = _mm256_set1_epi32(s32(h - 1));
    // RGBA8 blocks hold 64 bytes: alpha and red, then green and blue.
    constexpr int blockShift = F == TexFmt_RGBA8 ? 6 : 5;
    const __m256i rowStep = _mm256_set1_epi32(s32(bx << blockShift));
    const TexLaneRows out(rows);
    const TexLaneRows out2(Pair ? rows2 : rows);
    // The t the row part below was last worked out for on all eight lanes
    // (NaN, equal to nothing, before the first).
    __m256 rowT = _mm256_set1_ps(std::numeric_limits<f32>::quiet_NaN());
    bool oneRow = false;  // the eight samples share one t
    // The loop works it out for the first eight (rowT equals nothing) before
    // anything reads it, so it is only set field by field here: zeroing the
    // whole took a string store on every run, and working it out here as
    // many steps as the loop then takes again. (Left zero, its lanes lie
    // outside, which stops the loop rather than read wrong texels.)
    TexRowPartAvx2 row;
    row.ra = row.rb = row.verticalWeights = row.y0 = _mm256_setzero_si256();
    row.inside = 0;
    // RGBA8: the row part's vertical byte weights, worked out when first
    // needed (many row parts are read by the gathers or a decoded copy alone).
    TexDownBytesAvx2 down{};
    bool downDue = true;
    bool oneTDue = true;
    [[maybe_unused]] bool tail = false;
    for (;; i += 8)
    {
        if (i + 8 > n)
        {
            // I8: the samples past the last eight go on as the eight up to
            // the end, those before them sampled again (each sample is what
            // its own coordinates give), rather than one by one.
            if (F != TexFmt_I8 || tail || i >= n)
                break;
            tail = true;
            i = n - 8;
        }
        if constexpr (F == TexFmt_I8)
        {
            if (i >= columns.end)
                texI8ColumnsOfAvx2<Pair>(base, base2, w, wrapS, wrapT, vh, lastT, rowStep, s, t, i, n, columns);
            if (columns.ready && i < columns.end)
            {
                const u32 from = sixteens ? texI8ColumnsRunAvx512<Pair, OneRow>(columns, s, t, i, f32(w), out, out2) : i;
                const u32 to = texI8ColumnsRunAvx2<Pair, OneRow>(columns, s, t, from, vw, out, out2);
                if (to != i)
                {
                    i = to - 8;
                    continue;
                }
            }
        }
        // Equal values give equal row parts (-0 and +0 alike: both give -0.5 below).
        const __m256 tv = _mm256_loadu_ps(t + i);
        if (_mm256_movemask_ps(_mm256_cmp_ps(tv, rowT, _CMP_EQ_OQ)) != 0xFF)
        {
            texRowPartOfAvx2(tv, vh, wrapT, lastT, rowStep, row);
            downDue = true;
            oneTDue = true;
            const __m256 first0 = _mm256_permutevar8x32_ps(tv, _mm256_setzero_si256());
            oneRow = _mm256_movemask_ps(_mm256_cmp_ps(tv, first0, _CMP_EQ_OQ)) == 0xFF;
            rowT = oneRow ? first0 : _mm256_set1_ps(std::numeric_limits<f32>::quiet_NaN());
        }
        // Blocks of samples that each share one t go on in a loop of their
        // own, tried again on a row of another t where it took none: those
        // read from a decoded copy, and RGBA8 ones (IA8 glyphs' rows are
        // mostly too short to pay for the loop, even with their last
        // samples taken as an eight).
        if constexpr (Decoded || F == TexFmt_RGBA8)
            if (oneRow && oneTDue)
            {
                u64 texelBlocks = 0;
                u64& blocks = Decoded ? *decodedBlocks : texelBlocks;
                const u32 next = wrapS == TexVec_Clamp
                                     ? texOneTRunAvx2<F, true, Decoded>(base, bx, w, h, wrapS, wrapT, dec, s, t, i, n, rows, blocks)
                                     : texOneTRunAvx2<F, false, Decoded>(base, bx, w, h, wrapS, wrapT, dec, s, t, i, n, rows, blocks);
                if (next != i)
                {
                    i = next - 8;
                    continue;
                }
                oneTDue = false;
            }
        const __m256 fs = _mm256_sub_ps(_mm256_mul_ps(_mm256_loadu_ps(s + i), vw), half);
        // NaN fails both compares.
        const int insideS = _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(fs, limit, _CMP_LT_OS), _mm256_cmp_ps(fs, negLimit, _CMP_GT_OS)));
        if ((insideS & row.inside) != 0xFF)
            break;
        const __m256i x0 = texFloorAvx2(fs);
        if (texWrapsAvx2(x0, wrapS, lastS) != 0xFF)
            break;
        const __m256i wx = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fs, _mm256_cvtepi32_ps(x0)), steps));
        const __m256i xa = texWrapAvx2(x0, wrapS, lastS), xb = texWrapAvx2(_mm256_add_epi32(x0, one), wrapS, lastS);
        // The block rows of the two texel rows.
        const __m256i ra = row.ra, rb = row.rb;
        const __m256i verticalWeights = row.verticalWeights;
        const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(c256, wx), _mm256_slli_epi32(wx, 16));
        // Texels of neighbouring blocks read without gathers. Eight IA8
        // samples of more than one t (where glyph quads' rows meet) seldom
        // share their texel rows, and the gathers read them in about as many
        // steps where they do: they are not tried.
        TexNeighboursAvx2 nb;
        if ((F != TexFmt_IA8 || oneRow) && texNeighbourPlacesAvx2<F == TexFmt_I8 ? 3 : 2>(xa, xb, ra, rb, oneRow, nb))
        {
            // Where eight RGBA8 samples share one t its byte weights serve
            // every eight along the row; else (and for IA8's two channels,
            // whose rows are mostly short) working them out costs what they save.
            if constexpr (F == TexFmt_RGBA8)
            {
                if (oneRow)
                {
                    if (downDue)
                    {
                        texDownBytesOfAvx2(verticalWeights, down);
                        downDue = false;
                    }
                    texBytesNeighbourBlockAvx2(base, bx, nb, weights, down, out, i);
                    continue;
                }
            }
            // Only I8 samples lie in two stretches, or reach past two blocks'
            // rows of one register.
            constexpr bool i8 = F == TexFmt_I8;
            if (i8 && nb.two)
            {
                if (nb.wide)
                    texNeighbourBlockAvx2<F, Pair, i8, i8, OneRow>(base, base2, bx, nb, weights, verticalWeights, out, out2, i);
                else
                    texNeighbourBlockAvx2<F, Pair, i8, false, OneRow>(base, base2, bx, nb, weights, verticalWeights, out, out2, i);
            }
            else if (i8 && nb.wide)
                texNeighbourBlockAvx2<F, Pair, false, i8, OneRow>(base, base2, bx, nb, weights, verticalWeights, out, out2, i);
            else
                texNeighbourBlockAvx2<F, Pair, false, false, OneRow>(base, base2, bx, nb, weights, verticalWeights, out, out2, i);
            continue;
        }
        // Each texel's word in its block row, and its place in that word.
        __m256i colA, colB, shiftA, shiftB;
        if constexpr (F == TexFmt_I8)
        {
            const __m256i four = _mm256_set1_epi32(4);
            colA = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(xa, 3), 5), _mm256_and_si256(xa, four));
            colB = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(xb, 3), 5), _mm256_and_si256(xb, four));
            shiftA = _mm256_slli_epi32(_mm256_and_si256(xa, three), 3);
            shiftB = _mm256_slli_epi32(_mm256_and_si256(xb, three), 3);
        }
        else
        {
            const __m256i two = _mm256_set1_epi32(2);
            colA = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(xa, 2), blockShift), _mm256_slli_epi32(_mm256_and_si256(xa, two), 1));
            colB = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(xb, 2), blockShift), _mm256_slli_epi32(_mm256_and_si256(xb, two), 1));
            shiftA = _mm256_slli_epi32(_mm256_and_si256(xa, one), 4);
            shiftB = _mm256_slli_epi32(_mm256_and_si256(xb, one), 4);
        }
        const __m256i upperLeft = texGatherAvx2(base, _mm256_add_epi32(ra, colA), shiftA);
        const __m256i upperRight = texGatherAvx2(base, _mm256_add_epi32(ra, colB), shiftB);
        const __m256i lowerLeft = texGatherAvx2(base, _mm256_add_epi32(rb, colA), shiftA);
        const __m256i lowerRight = texGatherAvx2(base, _mm256_add_epi32(rb, colB), shiftB);
        // Alpha comes first in a texel's bytes, then intensity (or red, then
        // 32 bytes on green and blue).
        const __m256i first0 = texBlendAvx2(texPairsAvx2(upperLeft, upperRight, 0), texPairsAvx2(lowerLeft, lowerRight, 0), weights,
                                            verticalWeights);
        if constexpr (F == TexFmt_I8)
        {
            texStoreSameAvx2<OneRow>(out, i, first0);
            if constexpr (Pair)
            {
                const __m256i v2 = texBlendAvx2(texPairsAvx2(texGatherAvx2(base2, _mm256_add_epi32(ra, colA), shiftA),
                                                             texGatherAvx2(base2, _mm256_add_epi32(ra, colB), shiftB), 0),
                                                texPairsAvx2(texGatherAvx2(base2, _mm256_add_epi32(rb, colA), shiftA),
                                                             texGatherAvx2(base2, _mm256_add_epi32(rb, colB), shiftB), 0),
                                                weights, verticalWeights);
                texStoreSameAvx2<OneRow>(out2, i, v2);
            }
            continue;
        }
        const __m256i first1 = texBlendAvx2(texPairsAvx2(upperLeft, upperRight, 1), texPairsAvx2(lowerLeft, lowerRight, 1), weights,
                                            verticalWeights);
        if constexpr (F == TexFmt_IA8)
        {
            texStoreLanesAvx2(out, i, first1, first1, first1, first0);
            continue;
        }
        const __m256i halfRow = _mm256_set1_epi32(32);
        const __m256i upperLeft2 = texGatherAvx2(base, _mm256_add_epi32(_mm256_add_epi32(ra, colA), halfRow), shiftA);
        const __m256i upperRight2 = texGatherAvx2(base, _mm256_add_epi32(_mm256_add_epi32(ra, colB), halfRow), shiftB);
        const __m256i lowerLeft2 = texGatherAvx2(base, _mm256_add_epi32(_mm256_add_epi32(rb, colA), halfRow), shiftA);
        const __m256i lowerRight2 = texGatherAvx2(base, _mm256_add_epi32(_mm256_add_epi32(rb, colB), halfRow), shiftB);
        texStoreLanesAvx2(out, i, first1,
                          texBlendAvx2(texPairsAvx2(upperLeft2, upperRight2, 0), texPairsAvx2(lowerLeft2, lowerRight2, 0), weights,
                                       verticalWeights),
                          texBlendAvx2(texPairsAvx2(upperLeft2, upperRight2, 1), texPairsAvx2(lowerLeft2, lowerRight2, 1), weights,
                                       verticalWeights),
                          first0);
    }
    return i;
}
// RGBA8 samples from sample i on where the host has AVX-512: the AVX-512
// loop takes stretches of one t, and an eight it stops at (mostly one where
// t changes, as on a quad's diagonal) goes through the rows loop alone.
// Returns where neither takes an eight.
TEX_AVX2 __attribute__((noinline)) u32 texRgbaRunAvx512(const u8* base, u32 bx, u32 w, u32 h, TexVecWrap wrapS, TexVecWrap wrapT, const f32* s,
                                                      const f32* t, u32 i, u32 n, s32* const rows[4])
{
    while (i + 8 <= n)
    {
        i = texOneTRunAvx512(base, bx, w, h, wrapS, wrapT, s, t, i, n, rows);
        const u32 next = i + 8 <= n ? texBilinearRowsAvx2<TexFmt_RGBA8>(base, bx, w, h, wrapS, wrapT, s, t, i, i + 8, rows) : i;
        if (next == i)
            break;
        i = next;
    }
    return i;
}
#undef TEX_AVX512

// The blend of two levels' lanes (texSampleMinified) sixteen, then eight,
// samples at a time, the SSE2 steps on every sample: each value held to 16
// bits as it is packed, each pair (a, b) weighed by (256 - wl, wl) in one
// 16-bit multiply-add, rounded and shifted. Packing a's sixteen (and b's)
// into one register puts samples 0..3 and 8..11 in its lower half, 4..7
// and 12..15 in its upper one, so that the pairs' low and high words give
// samples 0..7 and 8..15 in order. Returns the samples it took, a multiple
// of eight.
TEX_AVX2 __attribute__((noinline)) u32 texMipBlendAvx2(const s32* a, const s32* b, u32 n, s32 wl, s32* to)
{
    const __m256i weights = _mm256_set1_epi32(s32(u32(256 - wl) | (u32(wl) << 16))), round = _mm256_set1_epi32(128);
    auto load = [&](const s32* p) TEX_AVX2 { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
    auto put = [&](s32* p, __m256i pairs) TEX_AVX2 {
        texStoreRowAvx2(p, _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), round), 8));
    };
    u32 i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m256i as = _mm256_packs_epi32(load(a + i), load(a + i + 8)), bs = _mm256_packs_epi32(load(b + i), load(b + i + 8));
        put(to + i, _mm256_unpacklo_epi16(as, bs));
        put(to + i + 8, _mm256_unpackhi_epi16(as, bs));
    }
    if (i + 8 <= n)
    {
        const __m256i ab = _mm256_packs_epi32(load(a + i), load(b + i));
        put(to + i, _mm256_unpacklo_epi16(ab, _mm256_srli_si256(ab, 8)));
        i += 8;
    }
    return i;
}

// Where the values from `from` on first differ in their bits from v, 32,
// then eight, at a time: past the last eight before `limit` that all hold
// v, or from.
TEX_AVX2 __attribute__((noinline)) u32 texSameBitsAvx2(const f32* values, u32 from, u32 limit, f32 v)
{
    const __m256i bits = _mm256_castps_si256(_mm256_set1_ps(v));
    auto same = [&](u32 i) TEX_AVX2 { return _mm256_cmpeq_epi32(_mm256_castps_si256(_mm256_loadu_ps(values + i)), bits); };
    while (from + 32 <= limit &&
           _mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(same(from), same(from + 8)), _mm256_and_si256(same(from + 16), same(from + 24)))) ==
               -1)
        from += 32;
    while (from + 8 <= limit && _mm256_movemask_epi8(same(from)) == -1)
        from += 8;
    return from;
}

// texMagnifiedEnd eight samples at a time: a sum is not above zero where it
// is at or below it or not a number. Returns where it stopped (fewer than
// eight left, or at the first sample that minifies).
TEX_AVX2 u32 texMagnifiedEndAvx2(const f32* lod, f32 bias, u32 i, u32 n)
{
    const __m256 b = _mm256_set1_ps(bias), zero = _mm256_setzero_ps();
    for (; i + 8 <= n; i += 8)
    {
        const u32 magnify = u32(_mm256_movemask_ps(_mm256_cmp_ps(_mm256_add_ps(_mm256_loadu_ps(lod + i), b), zero, _CMP_NGT_UQ)));
        if (magnify != 0xFF)
            return i + u32(__builtin_ctz(~magnify));
    }
    return i;
}
#undef TEX_AVX2
#endif

// The end of the stretch of samples from i on that magnify: their LOD (0
// without one) plus the bias at or below 0, or not a number (taken as 0).
u32 texMagnifiedEnd(const f32* lod, f32 bias, u32 i, u32 n)
{
    auto magnifies = [&](u32 k) {
        f32 l = (lod != nullptr ? lod[k] : 0.0f) + bias;
        if (!(l == l))
            l = 0.0f;
        return l <= 0.0f;
    };
    if (lod == nullptr)
        return i < n && magnifies(i) ? n : i;
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    if (hostHasAvx2())
    {
        i = texMagnifiedEndAvx2(lod, bias, i, n);
        if (i + 8 <= n)
            return i;
    }
#endif
#if defined(__SSE2__)
    const __m128 b = _mm_set1_ps(bias), zero = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4)
    {
        const u32 magnify = u32(_mm_movemask_ps(_mm_cmpngt_ps(_mm_add_ps(_mm_loadu_ps(lod + i), b), zero)));
        if (magnify != 0xF)
            return i + u32(__builtin_ctz(~magnify));
    }
#endif
    while (i < n && magnifies(i))
        ++i;
    return i;
}

// Samples of one level over a run of coordinates, format and filter fixed.
template <TexFormat F, bool Linear>
void texSampleLevelRun(const Sampler& smp, u32 level, const f32* s, const f32* t, u32 n, const TexOut& out, CmprCache& cache)
{
    const u32 w = smp.levelWidth[level];
    const u32 h = smp.levelHeight[level];
    const u32 bx = smp.levelBlocksX[level];
    const u8* base = smp.data + smp.levelOffset[level];
    const f32 fw = f32(w), fh = f32(h);
    u32 i = 0;
#if defined(__SSE2__)
    if constexpr (Linear)
    {
        // The coordinates of four samples at once where the wrap is a clamp or
        // a repeat and every coordinate lies well inside the range the
        // integer steps hold (and, repeating a side that is not a power of
        // two, within a side of the texture); the same float operations as
        // below, so the same texels and weights. Anything else takes the
        // loop below.
        const TexVecWrap wrapS = texVecWrapOf(smp.wrapS, w), wrapT = texVecWrapOf(smp.wrapT, h);
        if (smp.wrapS != Wrap_Mirror && smp.wrapT != Wrap_Mirror)
        {
#if defined(__x86_64__) || defined(__i386__)
            if constexpr (F == TexFmt_I8 || F == TexFmt_IA8 || F == TexFmt_RGBA8)
                if (out.texels == nullptr && n >= 8 && hostHasAvx2())
                {
                    bool decodedRead = false;
                    if constexpr (F != TexFmt_I8)
                    {
                        TexDecoded decoded;
                        decodedRead = t_texStretchesOpen != 0 && texDecodedFor<F>(base, bx, w, h, smp.wrapS, smp.wrapT, wrapS, wrapT, n, decoded);
                        // Runs along a row mostly start on eights of one t: the
                        // one-t loop takes them first, without the set-up of
                        // the rows loop, which goes on from where it stops.
                        if (decodedRead)
                        {
                            u64& blocks = t_texDecodedBlocks;
                            i = wrapS == TexVec_Clamp ? texOneTRunAvx2<F, true, true>(base, bx, w, h, wrapS, wrapT, &decoded, s, t, i, n, out.rows, blocks)
                                                      : texOneTRunAvx2<F, false, true>(base, bx, w, h, wrapS, wrapT, &decoded, s, t, i, n, out.rows, blocks);
                            if (i + 8 <= n)
                                i = texBilinearRowsAvx2<F, false, false, true>(base, bx, w, h, wrapS, wrapT, s, t, i, n, out.rows, nullptr, nullptr,
                                                                               &decoded, &t_texDecodedBlocks);
                        }
                        else if constexpr (F == TexFmt_RGBA8)
                        {
                            if (hostHasAvx512())
                                i = texRgbaRunAvx512(base, bx, w, h, wrapS, wrapT, s, t, i, n, out.rows);
                            u64 blocks = 0;
                            if (i + 8 <= n)
                                i = wrapS == TexVec_Clamp
                                        ? texOneTRunAvx2<F, true, false>(base, bx, w, h, wrapS, wrapT, nullptr, s, t, i, n, out.rows, blocks)
                                        : texOneTRunAvx2<F, false, false>(base, bx, w, h, wrapS, wrapT, nullptr, s, t, i, n, out.rows, blocks);
                        }
                    }
                    // I8's lanes hold one value: one store for them where they share a row.
                    if (!decodedRead && i + 8 <= n)
                    {
                        if (F == TexFmt_I8 && texOneRow(out.rows))
                            i = texBilinearRowsAvx2<F, false, F == TexFmt_I8>(base, bx, w, h, wrapS, wrapT, s, t, i, n, out.rows);
                        else
                            i = texBilinearRowsAvx2<F>(base, bx, w, h, wrapS, wrapT, s, t, i, n, out.rows);
                    }
                }
#endif
            // The rest four at a time, set up only for what the AVX2 loops left.
            if (i == n)
                return;
            const __m128 limit = _mm_set1_ps(8388608.0f / 4.0f);
            const __m128 half = _mm_set1_ps(0.5f), steps = _mm_set1_ps(256.0f);
            const __m128 vw = _mm_set1_ps(fw), vh = _mm_set1_ps(fh);
            const __m128i one = _mm_set1_epi32(1), zero = _mm_setzero_si128();
            const __m128i lastS = _mm_set1_epi32(s32(w - 1)), lastT = _mm_set1_epi32(s32(h - 1));
            auto floorOf = [](__m128 v) {
                const __m128i truncated = _mm_cvttps_epi32(v);
                // Truncation rounds negative values up: one less where it did.
                return _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(truncated))));
            };
            auto wrap = [&](__m128i v, TexVecWrap mode, __m128i last) {
                if (mode == TexVec_Mask)
                    return _mm_and_si128(v, last);
                if (mode == TexVec_OnePeriod)
                {
                    const __m128i side = _mm_add_epi32(last, one);
                    v = _mm_add_epi32(v, _mm_and_si128(_mm_cmpgt_epi32(zero, v), side));
                    return _mm_sub_epi32(v, _mm_and_si128(_mm_cmpgt_epi32(v, last), side));
                }
                v = _mm_andnot_si128(_mm_cmpgt_epi32(zero, v), v);
                const __m128i over = _mm_cmpgt_epi32(v, last);
                return _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, v));
            };
            // Every lane's left place x0 (and x0 + 1) one the wrap takes.
            auto wraps = [&](__m128i x0, TexVecWrap mode, __m128i last) {
                if (mode != TexVec_OnePeriod)
                    return true;
                const __m128i below = _mm_cmpgt_epi32(_mm_sub_epi32(_mm_set1_epi32(-1), last), x0);
                const __m128i past = _mm_cmpgt_epi32(x0, _mm_add_epi32(last, last));
                return _mm_movemask_epi8(_mm_or_si128(below, past)) == 0;
            };
            for (; i + 4 <= n; i += 4)
            {
                const __m128 fs = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(s + i), vw), half);
                const __m128 ft = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(t + i), vh), half);
                // NaN fails both compares.
                const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(fs, limit), _mm_cmpgt_ps(fs, _mm_sub_ps(zeroPs(), limit))),
                                                 _mm_and_ps(_mm_cmplt_ps(ft, limit), _mm_cmpgt_ps(ft, _mm_sub_ps(zeroPs(), limit))));
                if (_mm_movemask_ps(inside) != 0xF)
                    break;
                const __m128i x0 = floorOf(fs), y0 = floorOf(ft);
                if (!wraps(x0, wrapS, lastS) || !wraps(y0, wrapT, lastT))
                    break;
                const __m128i wx = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fs, _mm_cvtepi32_ps(x0)), steps));
                const __m128i wy = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(ft, _mm_cvtepi32_ps(y0)), steps));
                if constexpr (F == TexFmt_I8 || F == TexFmt_IA8 || F == TexFmt_RGBA8)
                {
                    // Texels of whole bytes weighed four samples at a time,
                    // step for step as texBilinear does it.
                    texBilinearFour<F>(base, bx, wrap(x0, wrapS, lastS), wrap(_mm_add_epi32(x0, one), wrapS, lastS),
                                       wrap(y0, wrapT, lastT), wrap(_mm_add_epi32(y0, one), wrapT, lastT), wx, wy, out, i);
                    continue;
                }
                alignas(16) s32 xa[4], xb[4], ya[4], yb[4], wxs[4], wys[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(xa), wrap(x0, wrapS, lastS));
                _mm_store_si128(reinterpret_cast<__m128i*>(xb), wrap(_mm_add_epi32(x0, one), wrapS, lastS));
                _mm_store_si128(reinterpret_cast<__m128i*>(ya), wrap(y0, wrapT, lastT));
                _mm_store_si128(reinterpret_cast<__m128i*>(yb), wrap(_mm_add_epi32(y0, one), wrapT, lastT));
                _mm_store_si128(reinterpret_cast<__m128i*>(wxs), wx);
                _mm_store_si128(reinterpret_cast<__m128i*>(wys), wy);
                for (u32 k = 0; k < 4; ++k)
                {
                    s32 texel[4];
                    texBilinear<F>(base, bx, u32(xa[k]), u32(xb[k]), u32(ya[k]), u32(yb[k]), wxs[k], wys[k], texel, cache);
                    out.put(i + k, texel);
                }
            }
        }
    }
#endif
    for (; i < n; ++i)
    {
        s32 texel[4];
        if constexpr (!Linear)
        {
            const u32 x = texWrap(texFloor(s[i] * fw), w, smp.wrapS);
            const u32 y = texWrap(texFloor(t[i] * fh), h, smp.wrapT);
            if constexpr (F == TexFmt_CMPR)
                texFetchCmpr(cache, base, bx, x, y, texel);
            else
                texFetchT<F>(base, bx, x, y, texel);
        }
        else
        {
            u32 xa, xb, ya, yb;
            s32 wx, wy;
            texLinearPlaceOf(s[i], fw, w, smp.wrapS, xa, xb, wx);
            texLinearPlaceOf(t[i], fh, h, smp.wrapT, ya, yb, wy);
            texBilinear<F>(base, bx, xa, xb, ya, yb, wx, wy, texel, cache);
        }
        out.put(i, texel);
    }
}

template <bool Linear>
void texSampleLevelRunFor(const Sampler& smp, u32 level, const f32* s, const f32* t, u32 n, const TexOut& out, CmprCache& cache)
{
    switch (smp.format)
    {
    case TexFmt_I8: texSampleLevelRun<TexFmt_I8, Linear>(smp, level, s, t, n, out, cache); return;
    case TexFmt_IA8: texSampleLevelRun<TexFmt_IA8, Linear>(smp, level, s, t, n, out, cache); return;
    case TexFmt_RGB565: texSampleLevelRun<TexFmt_RGB565, Linear>(smp, level, s, t, n, out, cache); return;
    case TexFmt_RGBA8: texSampleLevelRun<TexFmt_RGBA8, Linear>(smp, level, s, t, n, out, cache); return;
    case TexFmt_CMPR:
        if (t_texStretchesOpen != 0 && g_texCmprCopies.load(std::memory_order_relaxed))
            if (const u8* rgba = texCmprAsRgba8(smp.data + smp.levelOffset[level], smp.levelBlocksX[level], smp.levelWidth[level],
                                                smp.levelHeight[level], n))
            {
                Sampler copy = smp;
                copy.format = TexFmt_RGBA8;
                copy.data = rgba;
                copy.levelOffset[level] = 0;
                copy.levelBlocksX[level] = (smp.levelWidth[level] + 3) / 4;
                t_texCmprCopied += n;
                texSampleLevelRun<TexFmt_RGBA8, Linear>(copy, level, s, t, n, out, cache);
                return;
            }
        texSampleLevelRun<TexFmt_CMPR, Linear>(smp, level, s, t, n, out, cache);
        return;
    }
    const s32 none[4] = {};
    for (u32 i = 0; i < n; ++i)
        out.put(i, none);
}

void texSampleLevel(const Sampler& smp, u32 level, f32 s, f32 t, bool linear, s32 out[4], CmprCache& cache)
{
    s32 one[1][4];
    const TexOut to{one, {}};
    if (linear)
        texSampleLevelRunFor<true>(smp, level, &s, &t, 1, to, cache);
    else
        texSampleLevelRunFor<false>(smp, level, &s, &t, 1, to, cache);
    for (u32 i = 0; i < 4; ++i)
        out[i] = one[0][i];
}
} // namespace

u32 getTexBufferSize(u32 width, u32 height, TexFormat format, bool mipmap, u32 maxLod)
{
    BlockShape shape;
    if (!texBlockShape(format, shape) || width == 0 || height == 0 || width > 1024 || height > 1024)
        return 0;
    const u32 levels = mipmap ? (maxLod > 10 ? 11 : maxLod + 1) : 1;
    u64 total = 0;
    for (u32 l = 0; l < levels; ++l)
    {
        total += texLevelSize(texLevelSide(width, l), texLevelSide(height, l), shape);
        if (texLevelSide(width, l) == 1 && texLevelSide(height, l) == 1)
            break;
    }
    return u32(total);
}

void initTexObject(TexObject& obj, const void* data, u32 size, u32 width, u32 height, TexFormat format, WrapMode wrapS,
                   WrapMode wrapT, bool mipmap)
{
    obj = TexObject{};
    BlockShape shape;
    if (data == nullptr || !texBlockShape(format, shape) || width == 0 || height == 0 || width > 1024 || height > 1024 ||
        wrapS > Wrap_Mirror || wrapT > Wrap_Mirror)
    {
        reportMisuse(Misuse_BadTexture, "texture object");
        return;
    }
    if (texLevelSize(width, height, shape) > size)
    {
        reportMisuse(Misuse_BadTexture, "texture buffer smaller than its image");
        return;
    }
    obj.data = static_cast<const u8*>(data);
    obj.dataSize = size;
    obj.width = u16(width);
    obj.height = u16(height);
    obj.format = format;
    obj.wrapS = wrapS;
    obj.wrapT = wrapT;
    obj.mipmap = mipmap;
    obj.minFilter = mipmap ? Filter_LinMipLin : Filter_Linear;
    obj.magFilter = Filter_Linear;
    obj.minLod = 0.0f;
    obj.maxLod = mipmap ? 10.0f : 0.0f;
    obj.lodBias = 0.0f;
    obj.valid = true;
}

void initTexObjectLod(TexObject& obj, TexFilter minFilter, TexFilter magFilter, f32 minLod, f32 maxLod, f32 lodBias)
{
    if (minFilter > Filter_LinMipLin || magFilter > Filter_Linear || !std::isfinite(minLod) || !std::isfinite(maxLod) ||
        !std::isfinite(lodBias))
    {
        reportMisuse(Misuse_BadArgument, "texture LOD settings");
        return;
    }
    obj.minFilter = minFilter;
    obj.magFilter = magFilter;
    obj.minLod = minLod < 0.0f ? 0.0f : (minLod > 10.0f ? 10.0f : minLod);
    obj.maxLod = maxLod < obj.minLod ? obj.minLod : (maxLod > 10.0f ? 10.0f : maxLod);
    obj.lodBias = lodBias < -4.0f ? -4.0f : (lodBias > 3.99f ? 3.99f : lodBias);
}

void initTexObjectLod(TexObject& obj, TexFilter minFilter, TexFilter magFilter, f32 minLod, f32 maxLod, f32 lodBias,
                      bool biasClamp, bool edgeLod, Anisotropy maxAniso)
{
    if (maxAniso > Aniso_4)
    {
        reportMisuse(Misuse_BadArgument, "texture anisotropy");
        return;
    }
    initTexObjectLod(obj, minFilter, magFilter, minLod, maxLod, lodBias);
    obj.biasClamp = biasClamp;
    obj.edgeLod = edgeLod;
    obj.maxAniso = maxAniso;
}

void initTexObjectWrapMode(TexObject& obj, WrapMode wrapS, WrapMode wrapT)
{
    if (wrapS > Wrap_Mirror || wrapT > Wrap_Mirror)
    {
        reportMisuse(Misuse_BadArgument, "texture wrap mode");
        return;
    }
    obj.wrapS = wrapS;
    obj.wrapT = wrapT;
}

void initTexObjectFilter(TexObject& obj, TexFilter minFilter, TexFilter magFilter)
{
    if (minFilter > Filter_LinMipLin || magFilter > Filter_Linear)
    {
        reportMisuse(Misuse_BadArgument, "texture filter");
        return;
    }
    obj.minFilter = minFilter;
    obj.magFilter = magFilter;
}

void loadTexObject(const TexObject& obj, u32 map)
{
    if (map >= MAX_TEX_MAPS)
    {
        reportMisuse(Misuse_BadArgument, "texture map");
        return;
    }
    if (!obj.valid)
        reportMisuse(Misuse_BadTexture, "loading an invalid texture object");
    changedState().maps[map] = obj;
}

void prepareSampler(const TexObject& obj, Sampler& smp)
{
    smp = Sampler{};
    BlockShape shape;
    if (!obj.valid || obj.data == nullptr || !texBlockShape(obj.format, shape))
        return;
    smp.data = obj.data;
    smp.size = obj.dataSize;
    smp.width = obj.width;
    smp.height = obj.height;
    smp.format = obj.format;
    smp.wrapS = obj.wrapS;
    smp.wrapT = obj.wrapT;
    smp.minFilter = obj.minFilter;
    smp.magFilter = obj.magFilter;
    smp.minLod = obj.minLod;
    smp.maxLod = obj.maxLod;
    smp.lodBias = obj.lodBias;
    // Only levels that lie wholly inside the caller's buffer are sampled.
    u64 offset = 0;
    smp.levels = 0;
    const u32 wanted = obj.mipmap ? u32(obj.maxLod) + 1 : 1;
    for (u32 l = 0; l < wanted && l < 11; ++l)
    {
        const u64 bytes = texLevelSize(texLevelSide(obj.width, l), texLevelSide(obj.height, l), shape);
        if (offset + bytes > obj.dataSize)
            break;
        smp.levelOffset[l] = u32(offset);
        smp.levelWidth[l] = texLevelSide(obj.width, l);
        smp.levelHeight[l] = texLevelSide(obj.height, l);
        smp.levelBlocksX[l] = texBlocksX(obj.format, smp.levelWidth[l]);
        offset += bytes;
        ++smp.levels;
        if (texLevelSide(obj.width, l) == 1 && texLevelSide(obj.height, l) == 1)
            break;
    }
    if (smp.levels == 0)
        return;
    if (smp.maxLod > f32(smp.levels - 1))
        smp.maxLod = f32(smp.levels - 1);
    if (smp.minLod > smp.maxLod)
        smp.minLod = smp.maxLod;
    smp.needsLod = smp.minFilter != smp.magFilter || smp.levels > 1;
    smp.valid = true;
}

TexDrawScope::TexDrawScope()
{
    if (t_texStretchesOpen++ == 0)
        ++t_texStretch;
}

TexDrawScope::~TexDrawScope() { --t_texStretchesOpen; }

u64 texDecodedBlocks() { return t_texDecodedBlocks; }

void allowCmprCopies(bool allowed) { g_texCmprCopies.store(allowed, std::memory_order_relaxed); }

u64 texCmprCopiedSamples() { return t_texCmprCopied; }

void texLinearPlace(f32 v, u32 n, WrapMode mode, u32& first, u32& second, s32& weight)
{
    texLinearPlaceOf(v, f32(n), n, mode, first, second, weight);
}

void fetchTexel(const Sampler& smp, u32 level, u32 x, u32 y, s32 out[4])
{
    texFetch(smp.data + smp.levelOffset[level], texLevelSide(smp.width, level), smp.format, x, y, out);
}

namespace
{
// The levels a minifying LOD (the bias added, above 0) reads through the
// min filter, and where it falls between two of them the second's weight.
struct TexLevels
{
    u32 first, second;
    s32 weight;
    bool linear, mixed;
};
TexLevels texLevelsOf(const Sampler& smp, f32 lod)
{
    if (lod < smp.minLod)
        lod = smp.minLod;
    if (lod > smp.maxLod)
        lod = smp.maxLod;
    const TexFilter f = smp.minFilter;
    TexLevels levels{0, 0, 0, f == Filter_Linear || f == Filter_LinMipNear || f == Filter_LinMipLin, false};
    if (f == Filter_Near || f == Filter_Linear)
        return levels;
    if (f == Filter_NearMipNear || f == Filter_LinMipNear)
    {
        levels.first = u32(lod + 0.5f);
        if (levels.first >= smp.levels)
            levels.first = smp.levels - 1;
        levels.second = levels.first;
        return levels;
    }
    levels.first = u32(lod);
    levels.second = levels.first + 1 < smp.levels ? levels.first + 1 : levels.first;
    levels.weight = s32((lod - f32(levels.first)) * 256.0f);
    levels.mixed = true;
    return levels;
}

// sampleTexture with the CMPR colours of the caller's run of samples.
void texSample(const Sampler& smp, f32 s, f32 t, f32 lod, s32 out[4], CmprCache& cache)
{
    if (!smp.valid)
    {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    lod += smp.lodBias;
    if (!(lod == lod))
        lod = 0.0f;
    if (lod <= 0.0f || !smp.needsLod)
    {
        const bool magnify = lod <= 0.0f;
        const TexFilter f = magnify ? smp.magFilter : smp.minFilter;
        texSampleLevel(smp, 0, s, t, f == Filter_Linear || f == Filter_LinMipNear || f == Filter_LinMipLin, out, cache);
        return;
    }
    const TexLevels levels = texLevelsOf(smp, lod);
    if (!levels.mixed)
    {
        texSampleLevel(smp, levels.first, s, t, levels.linear, out, cache);
        return;
    }
    s32 a[4], b[4];
    texSampleLevel(smp, levels.first, s, t, levels.linear, a, cache);
    texSampleLevel(smp, levels.second, s, t, levels.linear, b, cache);
    for (u32 i = 0; i < 4; ++i)
        out[i] = (a[i] * (256 - levels.weight) + b[i] * levels.weight + 128) >> 8;
}
} // namespace

void sampleTexture(const Sampler& smp, f32 s, f32 t, f32 lod, s32 out[4])
{
    CmprCache cache;
    texSample(smp, s, t, lod, out, cache);
}

namespace
{
// The most minified samples of one LOD worked out together.
constexpr u32 TexMinifyRun = 512;

// n samples that minify (their LOD plus the bias above 0) at the one LOD
// `lod`, each as texSample works it out alone: the levels and their weight
// are chosen once, and each level read is one run.
void texSampleMinified(const Sampler& smp, f32 lod, const f32* s, const f32* t, u32 n, const TexOut& out, CmprCache& cache)
{
    lod += smp.lodBias;
    if (!(lod == lod))
        lod = 0.0f;
    const TexLevels levels = texLevelsOf(smp, lod);
    auto levelRun = [&](u32 level, const TexOut& to) {
        if (levels.linear)
            texSampleLevelRunFor<true>(smp, level, s, t, n, to, cache);
        else
            texSampleLevelRunFor<false>(smp, level, s, t, n, to, cache);
    };
    if (!levels.mixed)
    {
        levelRun(levels.first, out);
        return;
    }
    const u32 l0 = levels.first, l1 = levels.second;
    const s32 wl = levels.weight;
    // Each level into rows of its own, the form the widest level reads write.
    alignas(32) s32 a[4][TexMinifyRun], b[4][TexMinifyRun];
    levelRun(l0, TexOut{nullptr, {a[0], a[1], a[2], a[3]}});
    // The same level twice gives the same texels.
    if (l1 != l0)
        levelRun(l1, TexOut{nullptr, {b[0], b[1], b[2], b[3]}});
    const s32 (*const second)[TexMinifyRun] = l1 != l0 ? b : a;
    // Into the caller's rows, lane by lane: where it gives lanes one row,
    // the last lane written stays, as it does sample by sample.
    const bool intoRows = out.texels == nullptr;
    for (u32 l = 0; l < 4; ++l)
    {
        s32* const to = intoRows ? out.rows[l] : a[l];
        u32 i = 0;
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
        if (hostHasAvx2())
            i = texMipBlendAvx2(a[l], second[l], n, wl, to);
#endif
#if defined(__SSE2__)
        // Texel lanes are bytes: each pair (a, b) weighed in one 16-bit
        // multiply-add, exactly the 32-bit sum.
        const __m128i weights = _mm_set1_epi32(s32(u32(256 - wl) | (u32(wl) << 16))), round = _mm_set1_epi32(128);
        for (; i + 4 <= n; i += 4)
        {
            const __m128i ab = _mm_packs_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(a[l] + i)),
                                               _mm_load_si128(reinterpret_cast<const __m128i*>(second[l] + i)));
            const __m128i pairs = _mm_unpacklo_epi16(ab, _mm_srli_si128(ab, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), round), 8));
        }
#endif
        for (; i < n; ++i)
            to[i] = (a[l][i] * (256 - wl) + second[l][i] * wl + 128) >> 8;
    }
    if (!intoRows)
        for (u32 i = 0; i < n; ++i)
            for (u32 l = 0; l < 4; ++l)
                out.texels[i][l] = a[l][i];
}

void texSampleRun(const Sampler& smp, const f32* s, const f32* t, const f32* lod, u32 n, const TexOut& out)
{
    CmprCache cache;
    if (smp.needsLod && smp.valid)
    {
        // Pixels that magnify (LOD at or below 0 with the bias) all read
        // level 0 through the magnification filter, as texSample decides
        // it: runs of them are sampled together, the rest one by one.
        const TexFilter mag = smp.magFilter;
        const bool magLinear = mag == Filter_Linear || mag == Filter_LinMipNear || mag == Filter_LinMipLin;
        for (u32 i = 0; i < n;)
        {
            u32 end = texMagnifiedEnd(lod, smp.lodBias, i, n);
            if (end > i)
            {
                if (magLinear)
                    texSampleLevelRunFor<true>(smp, 0, s + i, t + i, end - i, out.at(i), cache);
                else
                    texSampleLevelRunFor<false>(smp, 0, s + i, t + i, end - i, out.at(i), cache);
                i = end;
                continue;
            }
            // Pixels that minify with one LOD (every pixel of a draw whose
            // coordinates have no perspective) read the same levels at the
            // same weight: each level is sampled for all of them at once.
            const f32 l = lod != nullptr ? lod[i] : 0.0f;
            end = i + 1;
            if (lod != nullptr)
            {
                const u32 limit = std::min(n, i + TexMinifyRun);
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
                if (hostHasAvx2())
                    end = texSameBitsAvx2(lod, end, limit, l);
#endif
#if defined(__SSE2__)
                const __m128i bits = _mm_castps_si128(_mm_set1_ps(l));
                while (end + 4 <= limit &&
                       _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(_mm_loadu_ps(lod + end)), bits)) == 0xFFFF)
                    end += 4;
#endif
                while (end < limit && std::memcmp(&lod[end], &l, sizeof l) == 0)
                    ++end;
            }
            else
                end = std::min(n, i + TexMinifyRun);
            if (end - i == 1)
            {
                s32 texel[4];
                texSample(smp, s[i], t[i], l, texel, cache);
                out.put(i, texel);
            }
            else
                texSampleMinified(smp, l, s + i, t + i, end - i, out.at(i), cache);
            i = end;
        }
        return;
    }
    if (!smp.valid)
    {
        const s32 none[4] = {};
        for (u32 i = 0; i < n; ++i)
            out.put(i, none);
        return;
    }
    // Without levels to choose from, every pixel takes level 0 through the
    // filter its LOD bias picks, as sampleTexture decides it.
    f32 bias = smp.lodBias;
    if (!(bias == bias))
        bias = 0.0f;
    const TexFilter f = bias <= 0.0f ? smp.magFilter : smp.minFilter;
    if (f == Filter_Linear || f == Filter_LinMipNear || f == Filter_LinMipLin)
        texSampleLevelRunFor<true>(smp, 0, s, t, n, out, cache);
    else
        texSampleLevelRunFor<false>(smp, 0, s, t, n, out, cache);
}

} // namespace

void sampleTextureRun(const Sampler& smp, const f32* s, const f32* t, const f32* lod, u32 n, s32 (*out)[4])
{
    texSampleRun(smp, s, t, lod, n, TexOut{out, {}});
}

// Whether a sampler reads its level 0 of I8 texels bilinearly at every
// sample (no LOD), clamped or repeated: what texBilinearRowsAvx2 samples
// from sampleTextureRows and sampleTextureRowsPair at once, without the
// general run's set-up.
inline bool texBilinearI8AtLevel0(const Sampler& smp)
{
    f32 bias = smp.lodBias;
    if (!(bias == bias))
        bias = 0.0f;
    const TexFilter f = bias <= 0.0f ? smp.magFilter : smp.minFilter;
    return smp.valid && !smp.needsLod && smp.format == TexFmt_I8 && (f == Filter_Linear || f == Filter_LinMipNear || f == Filter_LinMipLin) &&
           smp.wrapS != Wrap_Mirror && smp.wrapT != Wrap_Mirror;
}

void sampleTextureRows(const Sampler& smp, const f32* s, const f32* t, const f32* lod, u32 n, s32* const rows[4])
{
    u32 i = 0;
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    // What texSampleRun does for it, from its widest loop on: every sample
    // depends on its coordinates alone, so where the run splits changes
    // nothing.
    if (n >= 8 && texBilinearI8AtLevel0(smp) && hostHasAvx2())
    {
        const u32 w = smp.levelWidth[0], h = smp.levelHeight[0];
        const u8* const base = smp.data + smp.levelOffset[0];
        const TexVecWrap wrapS = texVecWrapOf(smp.wrapS, w), wrapT = texVecWrapOf(smp.wrapT, h);
        if (texOneRow(rows))
            i = texBilinearRowsAvx2<TexFmt_I8, false, true>(base, smp.levelBlocksX[0], w, h, wrapS, wrapT, s, t, 0, n, rows);
        else
            i = texBilinearRowsAvx2<TexFmt_I8>(base, smp.levelBlocksX[0], w, h, wrapS, wrapT, s, t, 0, n, rows);
        if (i == n)
            return;
    }
#endif
    const TexOut out{nullptr, {rows[0], rows[1], rows[2], rows[3]}};
    texSampleRun(smp, s + i, t + i, lod != nullptr ? lod + i : nullptr, n - i, out.at(i));
}

void sampleTextureRowsPair(const Sampler& a, const Sampler& b, const f32* s, const f32* t, u32 n, s32* const rowsA[4], s32* const rowsB[4])
{
    u32 i = 0;
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    // Two bilinear I8 levels 0 of one shape and wrap, at no LOD: the
    // samples' texel places and weights are worked out once for both. What
    // the paired loop leaves (its last few samples, or from coordinates it
    // does not take) goes to each sampler's own run; every sample depends on
    // its coordinates alone, so where the run splits changes nothing.
    if (n >= 8 && texBilinearI8AtLevel0(a) && texBilinearI8AtLevel0(b) && a.levelWidth[0] == b.levelWidth[0] &&
        a.levelHeight[0] == b.levelHeight[0] && a.levelBlocksX[0] == b.levelBlocksX[0] && a.wrapS == b.wrapS && a.wrapT == b.wrapT && hostHasAvx2())
    {
        const u32 w = a.levelWidth[0], h = a.levelHeight[0];
        const u8* const baseA = a.data + a.levelOffset[0];
        const TexVecWrap wrapS = texVecWrapOf(a.wrapS, w), wrapT = texVecWrapOf(a.wrapT, h);
        if (texOneRow(rowsA) && texOneRow(rowsB))
            i = texBilinearRowsAvx2<TexFmt_I8, true, true>(baseA, a.levelBlocksX[0], w, h, wrapS, wrapT, s, t, 0, n, rowsA, b.data + b.levelOffset[0], rowsB);
        else
            i = texBilinearRowsAvx2<TexFmt_I8, true>(baseA, a.levelBlocksX[0], w, h, wrapS, wrapT, s, t, 0, n, rowsA, b.data + b.levelOffset[0], rowsB);
    }
#endif
    const TexOut outA{nullptr, {rowsA[0], rowsA[1], rowsA[2], rowsA[3]}}, outB{nullptr, {rowsB[0], rowsB[1], rowsB[2], rowsB[3]}};
    if (i < n)
    {
        texSampleRun(a, s + i, t + i, nullptr, n - i, outA.at(i));
        texSampleRun(b, s + i, t + i, nullptr, n - i, outB.at(i));
    }
}

} // namespace gx
