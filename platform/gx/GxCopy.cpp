// Copies out of the EFB: the display copy into a YUV 4:2:2 external frame
// buffer and the texture copy into the tiled texture layouts.

#include "platform/gx/GxInternal.h"
#include "platform/gx/GxTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{

void fifoWriteDispCopy(const DispCopySetup& setup, u8* dest, bool clear);
void fifoWriteTexCopy(const TexCopySetup& setup, u8* dest, bool clear);

namespace
{
// Taps that pass the current line through (the filter switched off).
constexpr u8 kCopyPassTaps[7] = {0, 0, 21, 22, 21, 0, 0};

// On lines of its own: the caller sets it for every copy, and the drawing
// threads read the flags that may lie beside it all the time.
struct alignas(64) CopyRegisters
{
    DispCopySetup disp{{0, 0, EFB_WIDTH, EFB_HEIGHT}, EFB_WIDTH, EFB_HEIGHT, 256, false, false, {0, 0, 21, 22, 21, 0, 0},
                       Gamma_1_0, 0x000000FF, DEPTH_MAX};
    TexCopySetup tex{{0, 0, 64, 64}, 64, 64, CopyFmt_RGBA8, false, 0x000000FF, DEPTH_MAX};
    bool fieldRendering = false;
    bool halfAspect = false;
};
CopyRegisters g_copy;

// Stores a source rectangle that lies inside the EFB; misuse otherwise.
void copySetRect(u32 rect[4], u32 x, u32 y, u32 w, u32 h, const char* what)
{
    if (w == 0 || h == 0 || x >= EFB_WIDTH || y >= EFB_HEIGHT || w > EFB_WIDTH - x || h > EFB_HEIGHT - y)
    {
        reportMisuse(Misuse_BadArgument, what);
        return;
    }
    rect[0] = x;
    rect[1] = y;
    rect[2] = w;
    rect[3] = h;
}

u32 copyLinesFor(u32 srcHeight, u32 yScale) { return srcHeight == 0 ? 0 : ((srcHeight - 1) * 256) / yScale + 1; }

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// One row of a clear, eight pixels at a time (when the host has AVX2);
// returns the pixels done. Without Depth, its colour alone.
template <bool Depth = true>
__attribute__((target("avx2"))) u32 copyClearRowAvx2(u8* colorRow, u32* depthRow, u32 width, u32 pixel, u32 depth)
{
    const __m256i colors = _mm256_set1_epi32(s32(pixel)), depths = _mm256_set1_epi32(s32(depth));
    u32 x = 0;
    for (; x + 8 <= width; x += 8)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(colorRow + x * 4), colors);
        if constexpr (Depth)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(depthRow + x), depths);
    }
    return x;
}

// The same sixteen pixels at a time (when the host has AVX-512), the depth
// row's stores each a whole line: its first pixels up to a line's start in
// one masked store. A line written by one store needs half the store
// buffer's room of two, and the depth lines are rarely in the cache.
// Without Depth, the colour row's stores are the whole lines.
template <bool Depth = true>
__attribute__((target("avx512f"))) u32 copyClearRowAvx512(u8* colorRow, u32* depthRow, u32 width, u32 pixel, u32 depth)
{
    if (width < 16)
        return 0;
    const __m512i colors = _mm512_set1_epi32(s32(pixel)), depths = _mm512_set1_epi32(s32(depth));
    const uintptr_t lineAt = Depth ? reinterpret_cast<uintptr_t>(depthRow) : reinterpret_cast<uintptr_t>(colorRow);
    u32 x = u32((64 - (lineAt & 63)) & 63) / 4;
    if (x > 0)
    {
        const __mmask16 head = __mmask16((1u << x) - 1);
        _mm512_mask_storeu_epi32(colorRow, head, colors);
        if constexpr (Depth)
            _mm512_mask_storeu_epi32(depthRow, head, depths);
    }
    for (; x + 16 <= width; x += 16)
    {
        _mm512_storeu_si512(colorRow + x * 4, colors);
        if constexpr (Depth)
            _mm512_storeu_si512(depthRow + x, depths);
    }
    return x;
}
#endif

// The clear's colour bytes (as one word) and depth in the EFB's pixel format.
void copyClearValues(u32 rgba, u32 depth, u32& pixel, u32& clearDepth)
{
    u8 c[4] = {u8(rgba >> 24), u8(rgba >> 16), u8(rgba >> 8), u8(rgba)};
    if (context().state.pixelFormat == PixelFormat_RGB565_Z16)
    {
        c[0] = u8((c[0] & 0xF8) | (c[0] >> 5));
        c[1] = u8((c[1] & 0xFC) | (c[1] >> 6));
        c[2] = u8((c[2] & 0xF8) | (c[2] >> 5));
        depth &= 0xFFFF00u;
    }
    clearDepth = depth > DEPTH_MAX ? DEPTH_MAX : depth;
    std::memcpy(&pixel, c, 4);
}

// The rectangle's rows within [rowFrom, rowTo). Without Depth, their colour
// alone (the depth rows hold the clear's value already). With `stored`,
// `rgba` and `depth` are the values as the EFB stores them already.
template <bool Depth = true>
void copyClearRect(const u32 rect[4], u32 rgba, u32 depth, s32 rowFrom = 0, s32 rowTo = s32(EFB_HEIGHT), bool stored = false)
{
    Context& ctx = context();
    u32 pixel = rgba, d = depth;
    if (!stored)
        copyClearValues(rgba, depth, pixel, d);
    const u32 width = rect[2];
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    const bool avx2 = hostHasAvx2(), avx512 = hostHasAvx512();
#endif
    // Straight stores of the colour and the depth along each row.
    const u32 from = std::max(rect[1], u32(std::max(rowFrom, 0))), to = std::min(rect[1] + rect[3], u32(std::max(rowTo, 0)));
    for (u32 y = from; y < to; ++y)
    {
        u8* colorRow = &ctx.efbColor[(size_t(y) * EFB_WIDTH + rect[0]) * 4];
        u32* depthRow = &ctx.efbDepth[size_t(y) * EFB_WIDTH + rect[0]];
        u32 x = 0;
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
        if (avx512)
            x = copyClearRowAvx512<Depth>(colorRow, depthRow, width, pixel, d);
        if (avx2)
            x += copyClearRowAvx2<Depth>(colorRow + x * 4, depthRow + x, width - x, pixel, d);
#endif
#if defined(__SSE2__)
        const __m128i colors = _mm_set1_epi32(s32(pixel)), depths = _mm_set1_epi32(s32(d));
        for (; x + 4 <= width; x += 4)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(colorRow + x * 4), colors);
            if constexpr (Depth)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(depthRow + x), depths);
        }
#endif
        for (; x < width; ++x)
        {
            std::memcpy(colorRow + x * 4, &pixel, 4);
            if constexpr (Depth)
                depthRow[x] = d;
        }
    }
}

// A clear of `rect` to `depth` (as the clear stores it) about to be made:
// true where every one of its rows holds that depth already. After it, its
// rows as wide as the EFB hold the depth; a narrower one keeps what it held
// only where that was the same depth.
bool depthRowsClear(Context& ctx, const u32 rect[4], u32 depth)
{
    bool held = ctx.depthHeldAny;
    for (u32 y = rect[1]; y < rect[1] + rect[3] && held; ++y)
        held = ctx.depthHeld[y] == depth + 1;
    if (held)
        return true;
    const bool whole = rect[0] == 0 && rect[2] == EFB_WIDTH;
    for (u32 y = rect[1]; y < rect[1] + rect[3]; ++y)
        ctx.depthHeld[y] = whole || ctx.depthHeld[y] == depth + 1 ? depth + 1 : 0;
    ctx.depthHeldAny = ctx.depthHeldAny || whole;
    return false;
}

// A copy's clear of `rect` to `depth` noted when the copy is made, recorded
// or written to the FIFO; true where its depth rows need no clear. Those
// are all made in the order the calls came: the FIFO's copies after the
// draws before them (drawn before a command is written), and before the
// draws after them (which wait for the FIFO's worker).
bool depthRowsCleared(const u32 rect[4], u32 rgba, u32 depth)
{
    u32 pixel, d;
    copyClearValues(rgba, depth, pixel, d);
    return depthRowsClear(context(), rect, d);
}

u8 copyClamp8(s32 v) { return u8(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Limited-range BT.601 in 16-bit fixed point (coefficients x 65536 / 255),
// so that an encode and decode round trip stays within 2 of the colour.
s32 copyLuma(s32 r, s32 g, s32 b) { return ((16 << 16) + 16829 * r + 33039 * g + 6416 * b + 32768) >> 16; }
// Chroma of two pixels' summed R, G, B: the pair's average, rounded.
s32 copyChromaU(s32 sr, s32 sg, s32 sb) { return ((128 << 17) - 9714 * sr - 19070 * sg + 28784 * sb + 65536) >> 17; }
s32 copyChromaV(s32 sr, s32 sg, s32 sb) { return ((128 << 17) + 28784 * sr - 24103 * sg - 4681 * sb + 65536) >> 17; }

void copyTexBlock(CopyFormat format, u32& bw, u32& bh, TexFormat& tf)
{
    switch (format)
    {
    case CopyFmt_RGBA8: bw = 4; bh = 4; tf = TexFmt_RGBA8; break;
    case CopyFmt_RGB565: bw = 4; bh = 4; tf = TexFmt_RGB565; break;
    case CopyFmt_G8: bw = 8; bh = 4; tf = TexFmt_I8; break;
    default: bw = 4; bh = 4; tf = TexFmt_IA8; break;
    }
}
} // namespace

// ---------------------------------------------------------------- display copy
void setDispCopySrc(u32 x, u32 y, u32 width, u32 height)
{
    copySetRect(g_copy.disp.src, x, y, width, height, "display copy source");
}

void setDispCopyDst(u32 stride, u32 lines)
{
    if (stride == 0 || stride > 1024 || lines == 0 || lines > 1024)
    {
        reportMisuse(Misuse_BadArgument, "display copy destination");
        return;
    }
    g_copy.disp.stride = stride;
    g_copy.disp.lines = lines;
}

f32 getYScaleFactor(u32 efbHeight, u32 xfbHeight)
{
    if (efbHeight == 0 || xfbHeight <= efbHeight)
        return 1.0f;
    // The largest step (fewest source lines a line skipped) giving exactly
    // xfbHeight lines, else the nearest below.
    u32 best = 256;
    for (u32 s = 256; s >= 1; --s)
    {
        const u32 lines = copyLinesFor(efbHeight, s);
        if (lines <= xfbHeight)
            best = s;
        if (lines >= xfbHeight)
            break;
    }
    return 256.0f / f32(best);
}

u32 setDispCopyYScale(f32 scale)
{
    if (!(scale >= 1.0f) || scale > 256.0f)
    {
        reportMisuse(Misuse_BadArgument, "display copy y scale");
        return copyLinesFor(g_copy.disp.src[3], g_copy.disp.yScale);
    }
    u32 step = u32(256.0f / scale + 0.5f);
    g_copy.disp.yScale = step < 1 ? 1 : step;
    return copyLinesFor(g_copy.disp.src[3], g_copy.disp.yScale);
}

void setCopyFilter(bool antiAlias, const u8[12][2], bool verticalFilter, const u8 taps[7])
{
    g_copy.disp.antiAlias = antiAlias;
    g_copy.disp.verticalFilter = verticalFilter && taps != nullptr;
    std::memcpy(g_copy.disp.taps, g_copy.disp.verticalFilter ? taps : kCopyPassTaps, 7);
}

void setDispCopyGamma(Gamma gamma)
{
    if (gamma > Gamma_2_2)
    {
        reportMisuse(Misuse_BadArgument, "display copy gamma");
        return;
    }
    g_copy.disp.gamma = gamma;
}

void setCopyClear(u32 rgba, u32 depth)
{
    g_copy.disp.clearColor = g_copy.tex.clearColor = rgba;
    g_copy.disp.clearDepth = g_copy.tex.clearDepth = depth > DEPTH_MAX ? DEPTH_MAX : depth;
}

void setFieldMode(bool fieldRendering, bool halfAspect)
{
    g_copy.fieldRendering = fieldRendering;
    g_copy.halfAspect = halfAspect;
}

u32 getDispCopySize() { return g_copy.disp.stride * g_copy.disp.lines * 2; }

namespace
{
bool hostAvx2Detected()
{
#if defined(__x86_64__) || defined(__i386__)
    // Asked during static initialisation too, before the run-time's own.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}
} // namespace

namespace
{
bool hostAvx512Detected()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        return hostAvx2Detected() && __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vbmi") != 0 && __builtin_cpu_supports("avx512vnni") != 0;
    }();
    return has;
#else
    return false;
#endif
}
} // namespace

namespace
{
bool hostAvxVnniDetected()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        return hostAvx2Detected() && __builtin_cpu_supports("avxvnni") != 0;
    }();
    return has;
#else
    return false;
#endif
}
} // namespace

std::atomic<bool> g_hostAvx2{hostAvx2Detected()};
std::atomic<bool> g_hostAvx512{hostAvx512Detected()};
std::atomic<bool> g_hostAvxVnni{hostAvxVnniDetected()};

void allowAvx2(bool allowed)
{
    g_hostAvx2.store(allowed && hostAvx2Detected(), std::memory_order_relaxed);
    g_hostAvx512.store(allowed && hostAvx512Detected(), std::memory_order_relaxed);
    g_hostAvxVnni.store(allowed && hostAvxVnniDetected(), std::memory_order_relaxed);
}

void allowAvx512(bool allowed) { g_hostAvx512.store(allowed && hostHasAvx2() && hostAvx512Detected(), std::memory_order_relaxed); }

void allowAvxVnni(bool allowed) { g_hostAvxVnni.store(allowed && hostHasAvx2() && hostAvxVnniDetected(), std::memory_order_relaxed); }

void copyDisp(void* dest, u32 size, bool clear)
{
    const DispCopySetup& d = g_copy.disp;
    const u32 lines = copyLinesFor(d.src[3], d.yScale);
    if (dest == nullptr || d.stride < d.src[2] || u64(d.stride) * lines * 2 > size)
    {
        reportMisuse(Misuse_BadArgument, "display copy does not fit its destination");
        return;
    }
    if (clear)
        depthRowsCleared(d.src, d.clearColor, d.clearDepth);
    fifoWriteDispCopy(d, static_cast<u8*>(dest), clear);
}

namespace
{
// The lines go in blocks, each copied by one thread: at most this many of
// them, of BAND_ROWS lines where that is enough (always when each line has a
// row of its own) and longer otherwise.
constexpr u32 kDispCopyBlocks = 128;

struct DispCopyJob
{
    const DispCopySetup* setup;
    u8* dest;
    bool clear;  // each line's row is cleared once no line reads it (one line per source row)
    u32 clearPixel, clearDepth;  // in the EFB's pixel format
    const u8* gammaTable;  // each byte's value after the gamma
    u32 lines, blockLines, blocks;
    std::atomic<u8> taken[kDispCopyBlocks];
    // Of the two blocks reading the rows either side of the edge between
    // block b - 1 and block b (with the filter on), those done.
    std::atomic<u8> edgeReaders[kDispCopyBlocks];
};

// The bytes after each gamma, worked out once (std::pow is slow enough to
// show in a copy).
const u8* dispCopyGammaTable(Gamma gamma)
{
    struct Tables
    {
        u8 table[Gamma_2_2 + 1][256];
        Tables()
        {
            for (u32 g = 0; g <= Gamma_2_2; ++g)
            {
                const f64 exponent = g == Gamma_1_0 ? 1.0 : 1.0 / (g == Gamma_1_7 ? 1.7 : 2.2);
                for (u32 i = 0; i < 256; ++i)
                    table[g][i] = g == Gamma_1_0 ? u8(i) : u8(std::lround(255.0 * std::pow(i / 255.0, exponent)));
            }
        }
    };
    static const Tables tables;
    return tables.table[gamma];
}

// The source row (counted from the source's first) output line j reads.
u32 dispCopySourceRow(const DispCopySetup& d, u32 j) { return std::min((j * d.yScale) >> 8, d.src[3] - 1); }

// Row `row` of the source cleared from its pixel `from` on.
void dispCopyClearRow(const DispCopySetup& d, u32 row, u32 from = 0)
{
    if (from >= d.src[2])
        return;
    const u32 rect[4] = {d.src[0] + from, d.src[1] + row, d.src[2] - from, 1};
    copyClearRect(rect, d.clearColor, d.clearDepth);
}

// A source row cleared in the pass that reads it last, sixteen pixels at a
// time: its colour bytes and depth from the copy's left edge on.
struct DispCopyClear
{
    u8* color;
    u32* depth;
    u32 pixel, depthValue;
};

bool dispCopyPassesThrough(const DispCopySetup& d) { return d.taps[0] + d.taps[1] == 0 && d.taps[2] + d.taps[3] + d.taps[4] == 64 && d.taps[5] + d.taps[6] == 0; }

#if defined(__SSE2__)
// A pair of 16-bit factors as one 32-bit lane, low first.
constexpr s32 dispCopyPair(s32 low, s32 high) { return s32(u32(u16(low)) | (u32(u16(high)) << 16)); }

// The display copy's conversion on vector lanes, every value worked out as
// the formulas say on 32-bit lanes, the products as 16-bit multiply-adds of
// a pixel's (red, blue) and (green, alpha) halves. G's luma weight of 33039
// does not fit a signed 16-bit factor: it is taken as 33039 - 65536 plus G
// shifted up by 16. The chroma sums of a pair come from adding each pixel's
// halves to its neighbour's (each at most 510, so no lane spills), and one
// multiply-add gives U in the pair's first lane and V in its second, the
// order the bytes are stored in. The shifts are arithmetic and the clamp to
// 0..255 is the saturating packs'.
// Four pixels of px: luma, and the chroma of the two pairs (U, V, U, V)
// before their shift.
inline void dispCopyFourSse2(__m128i px, __m128i& y, __m128i& uv)
{
    const __m128i rb = _mm_and_si128(px, _mm_set1_epi32(0x00FF00FF));
    const __m128i ga = _mm_srli_epi16(px, 8);
    y = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(rb, _mm_set1_epi32(dispCopyPair(16829, 6416))),
                                                   _mm_madd_epi16(ga, _mm_set1_epi32(dispCopyPair(-32497, 0)))),
                                     _mm_add_epi32(_mm_slli_epi32(ga, 16), _mm_set1_epi32((16 << 16) + 32768))),
                       16);
    const __m128i pairRb = _mm_add_epi32(rb, _mm_shuffle_epi32(rb, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i pairGa = _mm_add_epi32(ga, _mm_shuffle_epi32(ga, _MM_SHUFFLE(2, 3, 0, 1)));
    const s32 uRb = dispCopyPair(-9714, 28784), vRb = dispCopyPair(28784, -4681);
    const s32 uGa = dispCopyPair(-19070, 0), vGa = dispCopyPair(-24103, 0);
    uv = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(pairRb, _mm_setr_epi32(uRb, vRb, uRb, vRb)),
                                                    _mm_madd_epi16(pairGa, _mm_setr_epi32(uGa, vGa, uGa, vGa))),
                                      _mm_set1_epi32((128 << 17) + 65536)),
                        17);
}

// Eight pixels at a time; returns the pixels done.
u32 dispCopyConvertSse2(const u8* rgba, u32 width, u8* out)
{
    u32 x = 0;
    for (; x + 8 <= width; x += 8)
    {
        __m128i ya, yb, uva, uvb;
        dispCopyFourSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + x * 4)), ya, uva);
        dispCopyFourSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + x * 4 + 16)), yb, uvb);
        const __m128i y = _mm_packs_epi32(ya, yb);
        const __m128i chroma = _mm_packs_epi32(uva, uvb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 2),
                         _mm_packus_epi16(_mm_unpacklo_epi16(y, chroma), _mm_unpackhi_epi16(y, chroma)));
    }
    return x;
}

#if defined(__x86_64__) || defined(__i386__)
// The factor pairs of the (R, B) and (G, G + 1024) lanes, of luma, U and V.
enum DispCopyFactor { DispRbY, DispGY, DispRbU, DispGU, DispRbV, DispGV, DispFactors };
constexpr s32 kDispCopyFactors[DispFactors] = {dispCopyPair(16829, 6416),  dispCopyPair(31983, 1056),
                                               dispCopyPair(-9714, 28784), dispCopyPair(-19070 - 8224, 8224),
                                               dispCopyPair(28784, -4681), dispCopyPair(-24103 - 8224, 8224)};

// The same conversion sixteen pixels at a time (when the host has AVX2),
// with fewer steps per pixel:
// - The pixels are split into even and odd ones, so that a pair's chroma
//   sums are one addition of the two halves (each sum at most 510).
// - G's luma weight is split over two 16-bit lanes that both hold G, and
//   the second lane holds G + 1024: 31983 G + 1056 (G + 1024) is 33039 G
//   plus the luma's whole rounding constant (16 << 16) + 32768. The pair's
//   sum of those lanes is sG + 2048, and 8224 x 2048 is the chroma's
//   constant (128 << 17) + 65536, so no constant is added after the
//   multiply-adds.
// - Every sum is non-negative and below 2^25, its value therefore the
//   sum's bits 16..23 (luma) or 17..24 (chroma) with nothing above, within
//   0..255 without a clamp: the bytes are blended into place.
// - Where the host has the 16-bit dot products (AVX-VNNI), the second
//   multiply-add of each sum and the addition after it are one step.
struct DispCopyAvx2
{
    __m256i rbMask, gLanes, gBias, yRb, yG, uRb, uG, vRb, vG, chromaBytes;
};

__attribute__((target("avx2"))) inline void dispCopyAvx2Init(DispCopyAvx2& k)
{
    const s8 z = -128;
    k.rbMask = _mm256_set1_epi32(0x00FF00FF);
    k.gLanes = _mm256_setr_epi8(1, z, 1, z, 5, z, 5, z, 9, z, 9, z, 13, z, 13, z, 1, z, 1, z, 5, z, 5, z, 9, z, 9, z, 13, z, 13, z);
    k.gBias = _mm256_set1_epi32(1024 << 16);
    k.yRb = _mm256_set1_epi32(kDispCopyFactors[DispRbY]);
    k.yG = _mm256_set1_epi32(kDispCopyFactors[DispGY]);
    k.uRb = _mm256_set1_epi32(kDispCopyFactors[DispRbU]);
    k.uG = _mm256_set1_epi32(kDispCopyFactors[DispGU]);
    k.vRb = _mm256_set1_epi32(kDispCopyFactors[DispRbV]);
    k.vG = _mm256_set1_epi32(kDispCopyFactors[DispGV]);
    k.chromaBytes = _mm256_set1_epi32(s32(0xFF00FF00u));
}

// acc plus the dot products of a's and b's 16-bit lane pairs, in one step
// with the AVX-VNNI form (the AVX2 encoding, spelled out for the assembler
// because the function's own target has no such instruction: its callers
// only take the Vnni form where the host runs it).
template <bool Vnni>
__attribute__((target("avx2"), always_inline)) inline __m256i dispCopyDotAvx2(__m256i acc, __m256i a, __m256i b)
{
    if constexpr (Vnni)
    {
        asm("%{vex%} vpdpwssd %2, %1, %0" : "+x"(acc) : "x"(a), "x"(b));
        return acc;
    }
    else
        return _mm256_add_epi32(acc, _mm256_madd_epi16(a, b));
}

// Sixteen pixels from `px` as two vectors, a holding pixels 0-3 and 8-11
// and b 4-7 and 12-15, so that the work within each 128-bit lane gives
// pixels 0-7 (low lane) and 8-15 (high lane) in order, with no permute
// across the lanes at the end. Each quarter is a broadcast load, and a
// blend takes a lane from each: loads and a cheap blend instead of a
// permute on the pipes the shuffles and shifts share.
__attribute__((target("avx2"), always_inline)) inline void dispCopyLoadSixteenAvx2(const u8* px, __m256i& a, __m256i& b)
{
    const __m128i* q = reinterpret_cast<const __m128i*>(px);
    a = _mm256_blend_epi32(_mm256_broadcastsi128_si256(_mm_loadu_si128(q)), _mm256_broadcastsi128_si256(_mm_loadu_si128(q + 2)), 0xF0);
    b = _mm256_blend_epi32(_mm256_broadcastsi128_si256(_mm_loadu_si128(q + 1)), _mm256_broadcastsi128_si256(_mm_loadu_si128(q + 3)), 0xF0);
}

// The 32 bytes of sixteen pixels from their halves: the (R, B) and (G, G +
// 1024) lanes of the even pixels and of the odd ones, each 128-bit lane's
// pairs those of pixels 0-7 (low lane) and 8-15 (high lane).
template <bool Vnni>
__attribute__((target("avx2"), always_inline)) inline __m256i dispCopyHalvesAvx2(const DispCopyAvx2& k, __m256i rbEven, __m256i gEven,
                                                                                __m256i rbOdd, __m256i gOdd)
{
    const __m256i yEven = dispCopyDotAvx2<Vnni>(_mm256_madd_epi16(rbEven, k.yRb), gEven, k.yG);
    const __m256i yOdd = dispCopyDotAvx2<Vnni>(_mm256_madd_epi16(rbOdd, k.yRb), gOdd, k.yG);
    const __m256i rb = _mm256_add_epi32(rbEven, rbOdd), g = _mm256_add_epi32(gEven, gOdd);
    const __m256i u = dispCopyDotAvx2<Vnni>(_mm256_madd_epi16(rb, k.uRb), g, k.uG);
    const __m256i v = dispCopyDotAvx2<Vnni>(_mm256_madd_epi16(rb, k.vRb), g, k.vG);
    // Each pair's four bytes: even luma, U, odd luma, V. The lumas are the
    // low bytes of the pair's two words and U and V their high ones, each
    // pair of them put in its words by a word blend, so that one byte blend
    // (one mask) takes the chroma's.
    const __m256i luma = _mm256_blend_epi16(_mm256_srli_epi32(yEven, 16), yOdd, 0xAA);
    const __m256i chroma = _mm256_blend_epi16(_mm256_srli_epi32(u, 9), _mm256_slli_epi32(v, 7), 0xAA);
    return _mm256_blendv_epi8(luma, chroma, k.chromaBytes);
}

// Sixteen pixels' even and odd ones, each 128-bit lane of a and b (as
// dispCopyLoadSixteenAvx2 gives them) giving its two even and two odd pixels.
__attribute__((target("avx2"), always_inline)) inline void dispCopySplitAvx2(__m256i a, __m256i b, __m256i& even, __m256i& odd)
{
    even = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    odd = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// The 32 bytes of sixteen pixels, a and b as dispCopyLoadSixteenAvx2 gives them.
template <bool Vnni>
__attribute__((target("avx2"), always_inline)) inline __m256i dispCopySixteenAvx2(const DispCopyAvx2& k, __m256i a, __m256i b)
{
    __m256i even, odd;
    dispCopySplitAvx2(a, b, even, odd);
    const __m256i rbEven = _mm256_and_si256(even, k.rbMask), rbOdd = _mm256_and_si256(odd, k.rbMask);
    const __m256i gEven = _mm256_add_epi32(_mm256_shuffle_epi8(even, k.gLanes), k.gBias);
    const __m256i gOdd = _mm256_add_epi32(_mm256_shuffle_epi8(odd, k.gLanes), k.gBias);
    return dispCopyHalvesAvx2<Vnni>(k, rbEven, gEven, rbOdd, gOdd);
}

// Sixteen pixels of a row to be cleared, from pixel x on: the stores go
// among the conversion's arithmetic, while the row is in the cache.
__attribute__((target("avx2"), always_inline)) inline void dispCopyClearSixteenAvx2(const DispCopyClear& c, u32 x, __m256i colors,
                                                                                   __m256i depths)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.color + size_t(x) * 4), colors);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.color + size_t(x) * 4 + 32), colors);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.depth + x), depths);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.depth + x + 8), depths);
}

// The same conversion 32 pixels at a time (when the host has the AVX-512
// forms), on the same lanes and sums with fewer steps:
// - Each of the even and odd pixels' (R, B) and (G, G + 1024) lanes is one
//   byte permute of the two source vectors; the bytes it does not pick are
//   zero, or taken from its index vector, which holds G + 1024's high byte
//   (4) there.
// - A multiply-add and the addition after it are one 16-bit dot product.
// - The pairs are whole 32-bit lanes in order, so a pair's four bytes are
//   picked straight out of the sums: bits 16..23 of the luma, 17..24 of the
//   chroma, by bit-field selects within each 64-bit lane.
//
// The filtered pixels may come in the order of the filter's halves (see
// dispCopyNarrowAvx512): a source vector's pixel q, byte c then lies in its
// 64-bit lane 2 (q / 4) + q % 2, at byte c, or 4 + c for q % 4 >= 2.
constexpr u32 dispCopyNarrowedByte(u32 at)
{
    const u32 q = (at % 64) / 4, c = at % 4;
    return 64 * (at / 64) + 8 * (2 * (q / 4) + q % 2) + (q % 4 >= 2 ? 4 : 0) + c;
}

// The permutes' indices (for the pixels in order, or in the order of the
// filter's halves) and the selects' bit offsets, byte by byte.
struct DispCopyAvx512Indices
{
    alignas(64) u8 rbEven[64], rbOdd[64], gEven[64], gOdd[64], fields[64];
    constexpr explicit DispCopyAvx512Indices(bool narrowed) : rbEven{}, rbOdd{}, gEven{}, gOdd{}, fields{}
    {
        const auto source = [narrowed](u32 at) { return u8(narrowed ? dispCopyNarrowedByte(at) : at); };
        for (u32 i = 0; i < 64; ++i)
        {
            // Pair p's lane takes pixel 2p's bytes (source byte 8p on) and
            // pixel 2p + 1's (8p + 4 on).
            const u32 p = i / 4, at = i % 4;
            rbEven[i] = at % 2 == 0 ? source(8 * p + at) : 0;
            rbOdd[i] = at % 2 == 0 ? source(8 * p + 4 + at) : 0;
            gEven[i] = at % 2 == 0 ? source(8 * p + 1) : u8(at == 3 ? 4 : 0);
            gOdd[i] = at % 2 == 0 ? source(8 * p + 5) : u8(at == 3 ? 4 : 0);
            // Even luma, U, (odd luma in place), V of the lane (i / 4) % 2.
            fields[i] = u8(32 * ((i / 4) % 2) + (at == 0 ? 16 : (at == 2 ? 0 : 17)));
        }
    }
};
constexpr DispCopyAvx512Indices kDispCopyAvx512Indices{false}, kDispCopyAvx512NarrowedIndices{true};

#define QK_GX_AVX512 "avx2,avx512f,avx512bw,avx512vbmi,avx512vnni"

// A line's pixels as they are in a row.
struct DispCopyRowAvx512
{
    static constexpr const DispCopyAvx512Indices& indices = kDispCopyAvx512Indices;
    const u8* rgba;
    __attribute__((target(QK_GX_AVX512), always_inline)) inline void operator()(u32 x, __m512i& a, __m512i& b) const
    {
        a = _mm512_loadu_si512(rgba + size_t(x) * 4);
        b = _mm512_loadu_si512(rgba + size_t(x) * 4 + 64);
    }
};

// The vertical filter on 64 bytes of three rows (the byte form's weights,
// as the AVX2 form's below): the line above and the line below interleaved
// byte by byte, the line with a byte of 1, one multiply-add of unsigned
// bytes by signed ones each.
struct DispCopyFilterAvx512
{
    __m512i outer, inner, ones;
};

__attribute__((target(QK_GX_AVX512), always_inline)) inline DispCopyFilterAvx512 dispCopyFilterAvx512(s32 wPrev, s32 wCur, s32 wNext)
{
    return {_mm512_set1_epi16(s16(u16(u8(wPrev)) | u16(u8(wNext)) << 8)), _mm512_set1_epi16(s16(u16(u8(wCur)) | u16(32) << 8)),
            _mm512_set1_epi8(1)};
}

// The filter's halves as unrounded sums s + 32, 16 bits each: the bytes of
// pixels 0-1 of each 128-bit lane (lo) and of pixels 2-3 (hi).
__attribute__((target(QK_GX_AVX512), always_inline)) inline void dispCopyFilterHalvesAvx512(const DispCopyFilterAvx512& f, const u8* rowP,
                                                                                          const u8* rowC, const u8* rowN, __m512i& lo,
                                                                                          __m512i& hi)
{
    const __m512i p = _mm512_loadu_si512(rowP), c = _mm512_loadu_si512(rowC), nx = _mm512_loadu_si512(rowN);
    lo = _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_unpacklo_epi8(p, nx), f.outer), _mm512_maddubs_epi16(_mm512_unpacklo_epi8(c, f.ones), f.inner));
    hi = _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_unpackhi_epi8(p, nx), f.outer), _mm512_maddubs_epi16(_mm512_unpackhi_epi8(c, f.ones), f.inner));
}

__attribute__((target(QK_GX_AVX512), always_inline)) inline __m512i dispCopyFilter64Avx512(const DispCopyFilterAvx512& f, const u8* rowP,
                                                                                         const u8* rowC, const u8* rowN)
{
    __m512i lo, hi;
    dispCopyFilterHalvesAvx512(f, rowP, rowC, rowN, lo, hi);
    return _mm512_packus_epi16(_mm512_srli_epi16(lo, 6), _mm512_srli_epi16(hi, 6));
}

// The same 64 bytes rounded where no sum passes 255 x 64 (taps summing to
// at most 64): each byte is bits 6..13 of its sum, picked by a bit-field
// select, the halves' 64-bit lanes side by side (lo's in the low four
// bytes) -- one step fewer than the shifts and the saturating pack.
__attribute__((target(QK_GX_AVX512), always_inline)) inline __m512i dispCopyNarrowAvx512(const DispCopyFilterAvx512& f, __m512i bits,
                                                                                       const u8* rowP, const u8* rowC, const u8* rowN)
{
    __m512i lo, hi;
    dispCopyFilterHalvesAvx512(f, rowP, rowC, rowN, lo, hi);
    return _mm512_mask_multishift_epi64_epi8(_mm512_maskz_multishift_epi64_epi8(0x0F0F0F0F0F0F0F0Full, bits, lo), 0xF0F0F0F0F0F0F0F0ull, bits,
                                             hi);
}

// A line's pixels filtered from the rows above, at and below it; with
// `Narrowed` (taps summing to at most 64) in the order of the filter's halves.
template <bool Narrowed>
struct DispCopyFilteredRowAvx512
{
    static constexpr const DispCopyAvx512Indices& indices = Narrowed ? kDispCopyAvx512NarrowedIndices : kDispCopyAvx512Indices;
    const u8 *rowP, *rowC, *rowN;
    DispCopyFilterAvx512 f;
    __m512i bits;  // 6, 22, 38, 54: each byte's sum within its 64-bit lane
    __attribute__((target(QK_GX_AVX512), always_inline)) inline void operator()(u32 x, __m512i& a, __m512i& b) const
    {
        const size_t at = size_t(x) * 4;
        if constexpr (Narrowed)
        {
            a = dispCopyNarrowAvx512(f, bits, rowP + at, rowC + at, rowN + at);
            b = dispCopyNarrowAvx512(f, bits, rowP + at + 64, rowC + at + 64, rowN + at + 64);
        }
        else
        {
            a = dispCopyFilter64Avx512(f, rowP + at, rowC + at, rowN + at);
            b = dispCopyFilter64Avx512(f, rowP + at + 64, rowC + at + 64, rowN + at + 64);
        }
    }
};

// The conversion of a line's pixels as `Pixels` gives them, 32 at a time;
// with `Clear`, a row none of whose pixels are read again is cleared along
// the same pixels once they are (the row itself when the line is its
// pixels, the row above a filtered line). Returns the pixels done.
template <bool Clear, typename Pixels>
__attribute__((target(QK_GX_AVX512), noinline)) u32 dispCopyConvertRowAvx512(Pixels pixels, u32 width, u8* out,
                                                                             const DispCopyClear* clear)
{
    const DispCopyAvx512Indices& ix = Pixels::indices;
    const __m512i rbEvenAt = _mm512_load_si512(ix.rbEven), rbOddAt = _mm512_load_si512(ix.rbOdd);
    const __m512i gEvenAt = _mm512_load_si512(ix.gEven), gOddAt = _mm512_load_si512(ix.gOdd);
    const __m512i fields = _mm512_load_si512(ix.fields);
    __m512i f[DispFactors];
    for (u32 i = 0; i < DispFactors; ++i)
        f[i] = _mm512_set1_epi32(kDispCopyFactors[i]);
    // Bytes 0 and 2 of each 32-bit lane; byte 0, 1, 3 alone.
    const __mmask64 halves = 0x5555555555555555ull, byte0 = 0x1111111111111111ull;
    const __mmask64 byte1 = 0x2222222222222222ull, byte3 = 0x8888888888888888ull;
    // The clear's places and values held here: the stores may write
    // anywhere as far as the compiler knows, *clear too.
    const DispCopyClear c = Clear ? *clear : DispCopyClear{};
    const __m512i colors = _mm512_set1_epi32(s32(c.pixel)), depths = _mm512_set1_epi32(s32(c.depthValue));
    u32 x = 0;
    for (; x + 32 <= width; x += 32)
    {
        __m512i a, b;
        pixels(x, a, b);
        if constexpr (Clear)
        {
            _mm512_storeu_si512(c.color + size_t(x) * 4, colors);
            _mm512_storeu_si512(c.color + size_t(x) * 4 + 64, colors);
            _mm512_storeu_si512(c.depth + x, depths);
            _mm512_storeu_si512(c.depth + x + 16, depths);
        }
        const __m512i rbEven = _mm512_maskz_permutex2var_epi8(halves, a, rbEvenAt, b);
        const __m512i rbOdd = _mm512_maskz_permutex2var_epi8(halves, a, rbOddAt, b);
        const __m512i gEven = _mm512_mask2_permutex2var_epi8(a, gEvenAt, halves, b);
        const __m512i gOdd = _mm512_mask2_permutex2var_epi8(a, gOddAt, halves, b);
        const __m512i yEven = _mm512_dpwssd_epi32(_mm512_madd_epi16(rbEven, f[DispRbY]), gEven, f[DispGY]);
        const __m512i yOdd = _mm512_dpwssd_epi32(_mm512_madd_epi16(rbOdd, f[DispRbY]), gOdd, f[DispGY]);
        const __m512i rb = _mm512_add_epi32(rbEven, rbOdd), g = _mm512_add_epi32(gEven, gOdd);
        const __m512i u = _mm512_dpwssd_epi32(_mm512_madd_epi16(rb, f[DispRbU]), g, f[DispGU]);
        const __m512i v = _mm512_dpwssd_epi32(_mm512_madd_epi16(rb, f[DispRbV]), g, f[DispGV]);
        __m512i pairs = _mm512_mask_multishift_epi64_epi8(yOdd, byte3, fields, v);
        pairs = _mm512_mask_multishift_epi64_epi8(pairs, byte1, fields, u);
        pairs = _mm512_mask_multishift_epi64_epi8(pairs, byte0, fields, yEven);
        _mm512_storeu_si512(out + size_t(x) * 2, pairs);
    }
    return x;
}

template <bool Vnni, bool Clear>
__attribute__((target("avx2"), noinline)) u32 dispCopyConvertRowAvx2(const u8* rgba, u32 width, u8* out, const DispCopyClear* clear)
{
    u32 x = 0;
    if (hostHasAvx512())
        x = dispCopyConvertRowAvx512<Clear>(DispCopyRowAvx512{rgba}, width, out, clear);
    if (x + 16 > width)
        return x;
    DispCopyAvx2 k;
    dispCopyAvx2Init(k);
    // Held here as in the AVX-512 loop.
    const DispCopyClear c = Clear ? *clear : DispCopyClear{};
    const __m256i colors = _mm256_set1_epi32(s32(c.pixel)), depths = _mm256_set1_epi32(s32(c.depthValue));
    for (; x + 16 <= width; x += 16)
    {
        __m256i a, b;
        dispCopyLoadSixteenAvx2(rgba + size_t(x) * 4, a, b);
        if constexpr (Clear)
            dispCopyClearSixteenAvx2(c, x, colors, depths);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 2), dispCopySixteenAvx2<Vnni>(k, a, b));
    }
    return x;
}

// Returns the pixels done; with `clear`, the row it reads (the same pixels)
// is cleared as it goes.
__attribute__((target("avx2"))) u32 dispCopyConvertAvx2(const u8* rgba, u32 width, u8* out, const DispCopyClear* clear = nullptr)
{
    if (hostHasAvxVnni())
        return clear != nullptr ? dispCopyConvertRowAvx2<true, true>(rgba, width, out, clear)
                                : dispCopyConvertRowAvx2<true, false>(rgba, width, out, nullptr);
    return clear != nullptr ? dispCopyConvertRowAvx2<false, true>(rgba, width, out, clear)
                            : dispCopyConvertRowAvx2<false, false>(rgba, width, out, nullptr);
}
#endif
#endif

// One line of pixels (R, G, B, A bytes) to Y U Y V pairs: luma per pixel,
// chroma of each pair's summed R, G and B. An odd last pixel pairs with
// itself and has no V sample.
void dispCopyConvertLine(const u8* rgba, u32 width, u8* out)
{
    u32 x = 0;
#if defined(__SSE2__)
#if defined(__x86_64__) || defined(__i386__)
    if (hostHasAvx2())
        x = dispCopyConvertAvx2(rgba, width, out);
#endif
    x += dispCopyConvertSse2(rgba + x * 4, width - x, out + x * 2);
#endif
    for (; x < width; x += 2)
    {
        const u8* p = rgba + x * 4;
        const bool pair = x + 1 < width;
        const u8* q = pair ? p + 4 : p;
        const s32 sr = p[0] + q[0], sg = p[1] + q[1], sb = p[2] + q[2];
        u8* o = out + x * 2;
        o[0] = copyClamp8(copyLuma(p[0], p[1], p[2]));
        o[1] = copyClamp8(copyChromaU(sr, sg, sb));
        if (!pair)
            break;
        o[2] = copyClamp8(copyLuma(q[0], q[1], q[2]));
        o[3] = copyClamp8(copyChromaV(sr, sg, sb));
    }
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// Weights the byte form of the vertical filter below takes.
bool dispCopyFilterFitsBytes(s32 wPrev, s32 wCur, s32 wNext) { return wPrev <= 127 && wNext <= 127 && wCur <= 127 && wPrev + wNext <= 128; }

// Taps whose sums never pass 255 x 64 (a real filter's sum to 64), so that
// no filtered value needs the clamp.
bool dispCopyFusedTaps(s32 wPrev, s32 wCur, s32 wNext) { return wPrev + wCur + wNext <= 64; }

// The vertical filter on 32 bytes at a time (when the host has AVX2) for
// weights that each fit a signed byte with wPrev + wNext at most 128: the
// line above and the line below interleaved byte by byte, the line with a
// byte of 1, and one multiply-add of unsigned bytes by signed ones each
// gives wPrev p + wNext n and wCur c + 32 with no lane saturating. Their sum
// is at most 256 x 255 + 32, a whole unsigned 16-bit lane.
struct DispCopyFilterAvx2
{
    __m256i outer, inner, ones;
};

__attribute__((target("avx2"))) inline void dispCopyFilterAvx2Init(DispCopyFilterAvx2& f, s32 wPrev, s32 wCur, s32 wNext)
{
    f.outer = _mm256_set1_epi16(s16(u16(u8(wPrev)) | u16(u8(wNext)) << 8));
    f.inner = _mm256_set1_epi16(s16(u16(u8(wCur)) | u16(32) << 8));
    f.ones = _mm256_set1_epi8(1);
}

__attribute__((target("avx2"), always_inline)) inline __m256i dispCopyFilter32Avx2(const DispCopyFilterAvx2& f, const u8* rowP,
                                                                                  const u8* rowC, const u8* rowN)
{
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowP));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowC));
    const __m256i nx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowN));
    const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(p, nx), f.outer),
                                        _mm256_maddubs_epi16(_mm256_unpacklo_epi8(c, f.ones), f.inner));
    const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(p, nx), f.outer),
                                        _mm256_maddubs_epi16(_mm256_unpackhi_epi8(c, f.ones), f.inner));
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 6), _mm256_srli_epi16(hi, 6));
}

// The same filter on 64 bytes at a time (when the host has the AVX-512
// forms); returns the bytes done.
__attribute__((target(QK_GX_AVX512), noinline)) u32 dispCopyFilterLineAvx512(const u8* rowP, const u8* rowC, const u8* rowN, u32 n,
                                                                             s32 wPrev, s32 wCur, s32 wNext, u8* out)
{
    const DispCopyFilterAvx512 f = dispCopyFilterAvx512(wPrev, wCur, wNext);
    u32 i = 0;
    for (; i + 64 <= n; i += 64)
        _mm512_storeu_si512(out + i, dispCopyFilter64Avx512(f, rowP + i, rowC + i, rowN + i));
    return i;
}

// A filtered line converted from registers (when the host has the AVX-512
// forms and the weights fit the byte filter), 32 pixels at a time; with
// `clear`, the row above cleared along them. Returns the pixels done.
__attribute__((target(QK_GX_AVX512))) u32 dispCopyFilteredLineAvx512(const u8* rowP, const u8* rowC, const u8* rowN, u32 width, s32 wPrev,
                                                                     s32 wCur, s32 wNext, u8* out, const DispCopyClear* clear)
{
    const DispCopyFilterAvx512 f = dispCopyFilterAvx512(wPrev, wCur, wNext);
    if (dispCopyFusedTaps(wPrev, wCur, wNext))
    {
        const DispCopyFilteredRowAvx512<true> pixels{rowP, rowC, rowN, f, _mm512_set1_epi64(0x3626160636261606ll)};
        return clear != nullptr ? dispCopyConvertRowAvx512<true>(pixels, width, out, clear)
                                : dispCopyConvertRowAvx512<false>(pixels, width, out, nullptr);
    }
    const DispCopyFilteredRowAvx512<false> pixels{rowP, rowC, rowN, f, _mm512_setzero_si512()};
    return clear != nullptr ? dispCopyConvertRowAvx512<true>(pixels, width, out, clear)
                            : dispCopyConvertRowAvx512<false>(pixels, width, out, nullptr);
}

// The filter over n bytes of a line; returns the bytes done.
__attribute__((target("avx2"))) u32 dispCopyFilterLineAvx2(const u8* rowP, const u8* rowC, const u8* rowN, u32 n,
                                                           s32 wPrev, s32 wCur, s32 wNext, u8* out)
{
    DispCopyFilterAvx2 f;
    dispCopyFilterAvx2Init(f, wPrev, wCur, wNext);
    u32 i = 0;
    if (hostHasAvx512())
        i = dispCopyFilterLineAvx512(rowP, rowC, rowN, n, wPrev, wCur, wNext, out);
    for (; i + 32 <= n; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), dispCopyFilter32Avx2(f, rowP + i, rowC + i, rowN + i));
    return i;
}

// The clear of the row j rows below the first's (from the copy's left edge).
template <bool Clear>
inline DispCopyClear dispCopyClearBelow(DispCopyClear first, u32 j)
{
    if constexpr (Clear)
    {
        first.color += size_t(j) * EFB_WIDTH * 4;
        first.depth += size_t(j) * EFB_WIDTH;
    }
    return first;
}

// The filter and the conversion in one pass for taps summing to at most 64
// (a real filter's sum to 64), sixteen pixels at a time (when the host has
// AVX2), the filtered lanes going from registers into the conversion's
// multiply-adds:
// - Each source row is split once: the (R, B) bytes of its even pixels and
//   of its odd ones in the conversion's pixel order, and each pixel's G byte
//   once. The line's row and the row below are interleaved byte by byte
//   once, and the next line reads that pair again as its upper one.
// - Multiply-adds of unsigned bytes by signed ones weigh the pairs, two a
//   line: with the sum at most 64 no lane saturates, and no filtered value
//   passes 255 (the byte filter's clamp never acts). Lines j and j + 1 over
//   rows a, b, c, d (pairs (a, b), (b, c), (c, d)) share the middle pair's
//   wPrev b + wNext c: line j adds wPrev a + (wCur - wPrev) b from the upper
//   pair, line j + 1 (wCur - wNext) c + wNext d from the lower one, three
//   multiply-adds for two lines.
// - The rounding (s + 32) >> 6 is one rounding high multiply by 512, exact
//   for every s below 2^15.
// - G is filtered once a pixel, its words in the order even pixels then odd
//   ones of each 128-bit lane, so that interleaving them with G + 1024 gives
//   the conversion's (G, G + 1024) lanes of the even and of the odd pixels.
// Each sixteen pixels' split and pair lie side by side in a slot's step, so
// that one pointer walks each slot.
struct DispCopyFusedRows
{
    static constexpr u32 kSplit = 0, kPairs = 64, kStep = 160;  // a step's split (rb, g), then its pair (rb even, rb odd, g)
    alignas(64) u8 slots[2][EFB_WIDTH / 16 * kStep];               // the line's row, the row below
    s32 wPrev, wCur, wNext;
    u32 upper = 0, lower = 1;            // which slot holds which
    u32 upperTop = ~0u, upperRow = ~0u;  // the rows of the upper pair
    bool wide = false;                   // the slots hold the 32-pixel form's steps
    // The byte weights of the upper, middle and lower pairs as 16-bit lanes
    // (the upper row's weight in the low byte).
    static s16 weightPair(s32 above, s32 below) { return s16(u16(u8(above)) | u16(u8(below)) << 8); }
    s16 upperWeights() const { return weightPair(wPrev, wCur - wPrev); }
    s16 middleWeights() const { return weightPair(wPrev, wNext); }
    s16 lowerWeights() const { return weightPair(wCur - wNext, wNext); }
    // After `lines` lines from the one over rows yc and yn: the last lower
    // pair is the upper one of a next line a row further down. The lines
    // taken two at a time leave it in the upper slot, a last one alone in
    // the lower.
    void linesDone(u32 yc, u32 yn, u32 lines)
    {
        upperTop = yc + lines - 1;
        upperRow = yn + lines - 1;
        if (lines % 2 != 0)
            std::swap(upper, lower);
    }
};

struct DispCopyFusedAvx2
{
    __m256i lanes, upperWeights, middleWeights, lowerWeights, round, gBias;
};

__attribute__((target("avx2"))) inline void dispCopyFusedAvx2Init(DispCopyFusedAvx2& w, const DispCopyFusedRows& f)
{
    // A 128-bit lane's four pixels: the (R, B) bytes of pixels 0 and 2, of 1
    // and 3, then G of pixels 0, 2, 1, 3 (words of the even and odd G).
    const s8 z = -128;
    w.lanes = _mm256_setr_epi8(0, 2, 8, 10, 4, 6, 12, 14, 1, 9, 5, 13, z, z, z, z, 0, 2, 8, 10, 4, 6, 12, 14, 1, 9, 5, 13, z, z, z, z);
    w.upperWeights = _mm256_set1_epi16(f.upperWeights());
    w.middleWeights = _mm256_set1_epi16(f.middleWeights());
    w.lowerWeights = _mm256_set1_epi16(f.lowerWeights());
    w.round = _mm256_set1_epi16(512);
    w.gBias = _mm256_set1_epi16(1024);
}

// Sixteen pixels of a row split: each 128-bit lane of rb the (R, B) bytes of
// the even pixels 0-7 (low lane) or 8-15 (high lane), then of the odd ones;
// and g their G bytes, even ones first.
__attribute__((target("avx2"), always_inline)) inline void dispCopyFusedSplitAvx2(const DispCopyFusedAvx2& w, const u8* px, __m256i& rb,
                                                                                 __m256i& g)
{
    __m256i a, b;
    dispCopyLoadSixteenAvx2(px, a, b);
    a = _mm256_shuffle_epi8(a, w.lanes);
    b = _mm256_shuffle_epi8(b, w.lanes);
    rb = _mm256_unpacklo_epi32(a, b);
    g = _mm256_unpackhi_epi16(a, b);
}

// A row's split lanes interleaved byte by byte with the row below's.
struct DispCopyPairAvx2
{
    __m256i rbEven, rbOdd, g;
};

__attribute__((target("avx2"), always_inline)) inline DispCopyPairAvx2 dispCopyFusedPairAvx2(__m256i rb, __m256i rbBelow, __m256i g, __m256i gBelow)
{
    return {_mm256_unpacklo_epi8(rb, rbBelow), _mm256_unpackhi_epi8(rb, rbBelow), _mm256_unpacklo_epi8(g, gBelow)};
}

// A step's split and pair kept in its slot for the next line, and read back.
__attribute__((target("avx2"), always_inline)) inline void dispCopyFusedKeepAvx2(u8* step, __m256i rb, __m256i g, const DispCopyPairAvx2& p)
{
    __m256i* at = reinterpret_cast<__m256i*>(step);
    _mm256_store_si256(at + DispCopyFusedRows::kSplit / 32, rb);
    _mm256_store_si256(at + DispCopyFusedRows::kSplit / 32 + 1, g);
    _mm256_store_si256(at + DispCopyFusedRows::kPairs / 32, p.rbEven);
    _mm256_store_si256(at + DispCopyFusedRows::kPairs / 32 + 1, p.rbOdd);
    _mm256_store_si256(at + DispCopyFusedRows::kPairs / 32 + 2, p.g);
}

__attribute__((target("avx2"), always_inline)) inline DispCopyPairAvx2 dispCopyFusedKeptPairAvx2(const u8* step)
{
    const __m256i* at = reinterpret_cast<const __m256i*>(step) + DispCopyFusedRows::kPairs / 32;
    return {_mm256_load_si256(at), _mm256_load_si256(at + 1), _mm256_load_si256(at + 2)};
}

// The rounded filtered lanes from two weighed parts of their sums (each part
// may be negative, the sum never is): (s + 32) >> 6.
__attribute__((target("avx2"), always_inline)) inline __m256i dispCopyFusedRoundAvx2(const DispCopyFusedAvx2& w, __m256i part, __m256i rest)
{
    return _mm256_mulhrs_epi16(_mm256_add_epi16(part, rest), w.round);
}

// A line's filtered lanes from one vector of its upper pair and the same of
// its lower one (the one line a pass takes alone).
__attribute__((target("avx2"), always_inline)) inline __m256i dispCopyFusedWeighAvx2(const DispCopyFusedAvx2& w, __m256i upper, __m256i lower)
{
    return dispCopyFusedRoundAvx2(w, _mm256_maddubs_epi16(upper, w.upperWeights), _mm256_maddubs_epi16(lower, w.middleWeights));
}

// A line's filtered lanes (R, B of its even and odd pixels, G) from its upper
// pair and its lower one.
__attribute__((target("avx2"), always_inline)) inline DispCopyPairAvx2 dispCopyFusedWeighAvx2(const DispCopyFusedAvx2& w, const DispCopyPairAvx2& upper,
                                                                                             const DispCopyPairAvx2& lower)
{
    return {dispCopyFusedWeighAvx2(w, upper.rbEven, lower.rbEven), dispCopyFusedWeighAvx2(w, upper.rbOdd, lower.rbOdd),
            dispCopyFusedWeighAvx2(w, upper.g, lower.g)};
}

// Two lines' filtered lanes from one vector of each of the pairs of rows a,
// b, c, d (upper, middle, lower), the middle pair's part weighed once for both.
__attribute__((target("avx2"), always_inline)) inline void dispCopyFusedWeighTwoAvx2(const DispCopyFusedAvx2& w, __m256i upper, __m256i middle,
                                                                                    __m256i lower, __m256i& first, __m256i& second)
{
    const __m256i shared = _mm256_maddubs_epi16(middle, w.middleWeights);
    first = dispCopyFusedRoundAvx2(w, _mm256_maddubs_epi16(upper, w.upperWeights), shared);
    second = dispCopyFusedRoundAvx2(w, shared, _mm256_maddubs_epi16(lower, w.lowerWeights));
}

__attribute__((target("avx2"), always_inline)) inline void dispCopyFusedWeighTwoAvx2(const DispCopyFusedAvx2& w, const DispCopyPairAvx2& upper,
                                                                                    const DispCopyPairAvx2& middle, const DispCopyPairAvx2& lower,
                                                                                    DispCopyPairAvx2& first, DispCopyPairAvx2& second)
{
    dispCopyFusedWeighTwoAvx2(w, upper.rbEven, middle.rbEven, lower.rbEven, first.rbEven, second.rbEven);
    dispCopyFusedWeighTwoAvx2(w, upper.rbOdd, middle.rbOdd, lower.rbOdd, first.rbOdd, second.rbOdd);
    dispCopyFusedWeighTwoAvx2(w, upper.g, middle.g, lower.g, first.g, second.g);
}

// The 32 bytes of a line's sixteen pixels from its filtered lanes.
template <bool Vnni>
__attribute__((target("avx2"), always_inline)) inline __m256i dispCopyFusedConvertAvx2(const DispCopyAvx2& k, const DispCopyFusedAvx2& w,
                                                                                       const DispCopyPairAvx2& filtered)
{
    const __m256i gBiased = _mm256_add_epi16(filtered.g, w.gBias);
    const __m256i gEven = _mm256_unpacklo_epi16(filtered.g, gBiased), gOdd = _mm256_unpackhi_epi16(filtered.g, gBiased);
    return dispCopyHalvesAvx2<Vnni>(k, filtered.rbEven, gEven, filtered.rbOdd, gOdd);
}

// The upper pair and the row's split, when the line before did not leave them.
__attribute__((target("avx2"), noinline)) void dispCopyFusedStartAvx2(DispCopyFusedRows& f, const u8* rowP, const u8* rowC, u32 steps)
{
    DispCopyFusedAvx2 w;
    dispCopyFusedAvx2Init(w, f);
    u8* slot = f.slots[f.upper];
    for (u32 i = 0; i < steps; ++i, slot += DispCopyFusedRows::kStep)
    {
        __m256i pRb, pG, cRb, cG;
        dispCopyFusedSplitAvx2(w, rowP + size_t(i) * 64, pRb, pG);
        dispCopyFusedSplitAvx2(w, rowC + size_t(i) * 64, cRb, cG);
        dispCopyFusedKeepAvx2(slot, cRb, cG, dispCopyFusedPairAvx2(pRb, cRb, pG, cG));
    }
}

// The sixteen-pixel steps of `lines` lines one source row apart, with Clear
// the row each line's next no longer reads (the one above it) cleared along
// them. The lines share the constants and the loop's set-up: a line's own
// work is only its pointers. They go two at a time, down rows j - 1 to j + 2
// for lines j and j + 1: the pair of rows j and j + 1 and the split of row
// j + 1 stay in registers, and only the last row's split and pair go to the
// slot, in the place of those the pass read from it. A last line alone reads
// the upper slot and leaves its split and pair in the lower one, the slots
// trading places after it.
template <bool Vnni, bool Clear>
__attribute__((target("avx2"), noinline)) void dispCopyFusedStepsAvx2(DispCopyFusedRows& f, const u8* rowN, u32 steps, u32 lines, u8* out,
                                                                     size_t outStride, const DispCopyClear* clear)
{
    DispCopyFusedAvx2 w;
    dispCopyFusedAvx2Init(w, f);
    DispCopyAvx2 k;
    dispCopyAvx2Init(k);
    DispCopyClear lineClear{};
    if constexpr (Clear)
        lineClear = *clear;
    const __m256i colors = _mm256_set1_epi32(s32(lineClear.pixel)), depths = _mm256_set1_epi32(s32(lineClear.depthValue));
    constexpr size_t kRow = EFB_WIDTH * 4;
    u32 j = 0;
    for (; j + 2 <= lines; j += 2)
    {
        u8* step = f.slots[f.upper];
        const u8* below = rowN + size_t(j) * kRow;
        u8* o = out + size_t(j) * outStride;
        const DispCopyClear c = dispCopyClearBelow<Clear>(lineClear, j);
        for (u32 x = 0; x < steps * 16; x += 16, step += DispCopyFusedRows::kStep, below += 64, o += 32)
        {
            // Each line's clear among its own work.
            if constexpr (Clear)
                dispCopyClearSixteenAvx2(c, x, colors, depths);
            __m256i nRb, nG, mRb, mG;
            dispCopyFusedSplitAvx2(w, below, nRb, nG);
            const __m256i cRb = _mm256_load_si256(reinterpret_cast<const __m256i*>(step + DispCopyFusedRows::kSplit));
            const __m256i cG = _mm256_load_si256(reinterpret_cast<const __m256i*>(step + DispCopyFusedRows::kSplit + 32));
            const DispCopyPairAvx2 middle = dispCopyFusedPairAvx2(cRb, nRb, cG, nG);
            const DispCopyPairAvx2 upper = dispCopyFusedKeptPairAvx2(step);
            dispCopyFusedSplitAvx2(w, below + kRow, mRb, mG);
            const DispCopyPairAvx2 lower = dispCopyFusedPairAvx2(nRb, mRb, nG, mG);
            dispCopyFusedKeepAvx2(step, mRb, mG, lower);
            DispCopyPairAvx2 first, second;
            dispCopyFusedWeighTwoAvx2(w, upper, middle, lower, first, second);
            if constexpr (Clear)
                dispCopyClearSixteenAvx2(c, x + EFB_WIDTH, colors, depths);
            // Both lines weighed before either converts: fewer lanes live across the conversions.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), dispCopyFusedConvertAvx2<Vnni>(k, w, first));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + outStride), dispCopyFusedConvertAvx2<Vnni>(k, w, second));
        }
    }
    if (j < lines)
    {
        const u8* upper = f.slots[f.upper];
        u8* lower = f.slots[f.lower];
        const u8* below = rowN + size_t(j) * kRow;
        u8* o = out + size_t(j) * outStride;
        const DispCopyClear c = dispCopyClearBelow<Clear>(lineClear, j);
        for (u32 x = 0; x < steps * 16; x += 16, upper += DispCopyFusedRows::kStep, lower += DispCopyFusedRows::kStep, below += 64, o += 32)
        {
            if constexpr (Clear)
                dispCopyClearSixteenAvx2(c, x, colors, depths);
            __m256i nRb, nG;
            dispCopyFusedSplitAvx2(w, below, nRb, nG);
            const __m256i cRb = _mm256_load_si256(reinterpret_cast<const __m256i*>(upper + DispCopyFusedRows::kSplit));
            const __m256i cG = _mm256_load_si256(reinterpret_cast<const __m256i*>(upper + DispCopyFusedRows::kSplit + 32));
            const DispCopyPairAvx2 pair = dispCopyFusedPairAvx2(cRb, nRb, cG, nG);
            dispCopyFusedKeepAvx2(lower, nRb, nG, pair);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), dispCopyFusedConvertAvx2<Vnni>(k, w, dispCopyFusedWeighAvx2(w, dispCopyFusedKeptPairAvx2(upper), pair)));
        }
    }
}

// `lines` lines (one, or more each a source row below the last, none at the
// source's bottom edge) from the first's rows above, at and below (source
// rows yp, yc, yn); returns the pixels done a line. With `clear`, the row
// above each line's row is cleared along the same pixels as it goes (none of
// the reads are from that row once the pairs are ready).
template <bool Vnni>
u32 dispCopyFusedLineAvx2(DispCopyFusedRows& f, const u8* rowP, const u8* rowC, const u8* rowN, u32 yp, u32 yc, u32 yn, u32 width, u32 lines,
                          u8* out, size_t outStride, const DispCopyClear* clear)
{
    const u32 steps = width / 16;
    if (f.wide || f.upperTop != yp || f.upperRow != yc)
        dispCopyFusedStartAvx2(f, rowP, rowC, steps);
    f.wide = false;
    if (clear != nullptr)
        dispCopyFusedStepsAvx2<Vnni, true>(f, rowN, steps, lines, out, outStride, clear);
    else
        dispCopyFusedStepsAvx2<Vnni, false>(f, rowN, steps, lines, out, outStride, nullptr);
    f.linesDone(yc, yn, lines);
    return steps * 16;
}

// The same pass 32 pixels a step (when the host has the AVX-512 forms), on
// the same pairs and sums, the lanes laid out so that the conversion needs
// no permutes:
// - A row's split is two byte permutes of its 32 pixels: in each 128-bit
//   lane L, the (R, B) bytes of pixels 8L, 8L + 2, 8L + 4, 8L + 6 and then
//   of 8L + 1, ..., 8L + 7; and the G bytes of 8L, 8L + 2, ..., 8L + 7 in
//   the lane's low half (its high half is never read).
// - Interleaving a row's split with the row below's byte by byte, the low
//   halves of each lane give the words of the even pixels' (R, B), the high
//   halves the odd ones', and G's words come in the order that interleaving
//   them with G + 1024 gives the even and the odd pixels' (G, G + 1024)
//   lanes: each pair p of the line is 32-bit lane p of every sum, as the
//   conversion's selects take them.
// A step's split and pair take twice the bytes of the sixteen-pixel form's,
// the slots holding half as many steps.
namespace fused512
{
constexpr u32 kStep = 2 * DispCopyFusedRows::kStep, kRb = 0, kG = 64, kPairs = 128;

struct Indices
{
    alignas(64) u8 rb[64], g[64];
    constexpr Indices() : rb{}, g{}
    {
        for (u32 i = 0; i < 64; ++i)
        {
            const u32 lane = i / 16, at = i % 16;
            // (R, B) bytes: pixel 8 lane + 2 m (+ 1 in the high half), byte 0 or 2.
            const u32 m = (at % 8) / 2, pixel = 8 * lane + 2 * m + (at >= 8 ? 1 : 0);
            rb[i] = u8(4 * pixel + (at % 2 == 0 ? 0 : 2));
            constexpr u32 order[8] = {0, 2, 4, 6, 1, 3, 5, 7};
            g[i] = u8(at < 8 ? 4 * (8 * lane + order[at]) + 1 : 0);
        }
    }
};
constexpr Indices kIndices{};

struct Weights
{
    __m512i rbAt, gAt, upper, middle, lower, round, gBias, fields;
    __m512i f[DispFactors];
};

__attribute__((target(QK_GX_AVX512), always_inline)) inline Weights weights(const DispCopyFusedRows& r)
{
    Weights w;
    w.rbAt = _mm512_load_si512(kIndices.rb);
    w.gAt = _mm512_load_si512(kIndices.g);
    w.upper = _mm512_set1_epi16(r.upperWeights());
    w.middle = _mm512_set1_epi16(r.middleWeights());
    w.lower = _mm512_set1_epi16(r.lowerWeights());
    w.round = _mm512_set1_epi16(512);
    w.gBias = _mm512_set1_epi16(1024);
    w.fields = _mm512_load_si512(kDispCopyAvx512Indices.fields);
    for (u32 i = 0; i < DispFactors; ++i)
        w.f[i] = _mm512_set1_epi32(kDispCopyFactors[i]);
    return w;
}

// 32 pixels of a row split.
__attribute__((target(QK_GX_AVX512), always_inline)) inline void split(const Weights& w, const u8* px, __m512i& rb, __m512i& g)
{
    const __m512i a = _mm512_loadu_si512(px), b = _mm512_loadu_si512(px + 64);
    rb = _mm512_permutex2var_epi8(a, w.rbAt, b);
    g = _mm512_permutex2var_epi8(a, w.gAt, b);
}

struct Pair
{
    __m512i rbEven, rbOdd, g;
};

__attribute__((target(QK_GX_AVX512), always_inline)) inline Pair pair(__m512i rb, __m512i rbBelow, __m512i g, __m512i gBelow)
{
    return {_mm512_unpacklo_epi8(rb, rbBelow), _mm512_unpackhi_epi8(rb, rbBelow), _mm512_unpacklo_epi8(g, gBelow)};
}

__attribute__((target(QK_GX_AVX512), always_inline)) inline void keep(u8* step, __m512i rb, __m512i g, const Pair& p)
{
    _mm512_store_si512(step + kRb, rb);
    _mm512_store_si512(step + kG, g);
    _mm512_store_si512(step + kPairs, p.rbEven);
    _mm512_store_si512(step + kPairs + 64, p.rbOdd);
    _mm512_store_si512(step + kPairs + 128, p.g);
}

__attribute__((target(QK_GX_AVX512), always_inline)) inline Pair keptPair(const u8* step)
{
    return {_mm512_load_si512(step + kPairs), _mm512_load_si512(step + kPairs + 64), _mm512_load_si512(step + kPairs + 128)};
}

__attribute__((target(QK_GX_AVX512), always_inline)) inline __m512i round(const Weights& w, __m512i part, __m512i rest)
{
    return _mm512_mulhrs_epi16(_mm512_add_epi16(part, rest), w.round);
}

// Line j's lanes from the pairs (a, b), (b, c) and line j + 1's from (b, c),
// (c, d), the middle pair weighed once for both.
__attribute__((target(QK_GX_AVX512), always_inline)) inline void weighTwo(const Weights& w, __m512i upper, __m512i middle, __m512i lower,
                                                                         __m512i& first, __m512i& second)
{
    const __m512i shared = _mm512_maddubs_epi16(middle, w.middle);
    first = round(w, _mm512_maddubs_epi16(upper, w.upper), shared);
    second = round(w, shared, _mm512_maddubs_epi16(lower, w.lower));
}

// The 64 bytes of a line's 32 pixels from its filtered lanes.
__attribute__((target(QK_GX_AVX512), always_inline)) inline __m512i convert(const Weights& w, const Pair& p)
{
    const __m512i gBiased = _mm512_add_epi16(p.g, w.gBias);
    const __m512i gEven = _mm512_unpacklo_epi16(p.g, gBiased), gOdd = _mm512_unpackhi_epi16(p.g, gBiased);
    const __m512i yEven = _mm512_dpwssd_epi32(_mm512_madd_epi16(p.rbEven, w.f[DispRbY]), gEven, w.f[DispGY]);
    const __m512i yOdd = _mm512_dpwssd_epi32(_mm512_madd_epi16(p.rbOdd, w.f[DispRbY]), gOdd, w.f[DispGY]);
    const __m512i rb = _mm512_add_epi32(p.rbEven, p.rbOdd), g = _mm512_add_epi32(gEven, gOdd);
    const __m512i u = _mm512_dpwssd_epi32(_mm512_madd_epi16(rb, w.f[DispRbU]), g, w.f[DispGU]);
    const __m512i v = _mm512_dpwssd_epi32(_mm512_madd_epi16(rb, w.f[DispRbV]), g, w.f[DispGV]);
    __m512i pairs = _mm512_mask_multishift_epi64_epi8(yOdd, 0x8888888888888888ull, w.fields, v);
    pairs = _mm512_mask_multishift_epi64_epi8(pairs, 0x2222222222222222ull, w.fields, u);
    return _mm512_mask_multishift_epi64_epi8(pairs, 0x1111111111111111ull, w.fields, yEven);
}

// A step's two lines: the rows below the slot's split into pairs, the slot
// given the last row's split and pair, and both lines weighed.
__attribute__((target(QK_GX_AVX512), always_inline)) inline void weighStep(const Weights& w, u8* step, const u8* below, Pair& first,
                                                                          Pair& second)
{
    constexpr size_t kRow = EFB_WIDTH * 4;
    __m512i nRb, nG, mRb, mG;
    split(w, below, nRb, nG);
    const Pair middle = pair(_mm512_load_si512(step + kRb), nRb, _mm512_load_si512(step + kG), nG);
    const Pair upper = keptPair(step);
    split(w, below + kRow, mRb, mG);
    const Pair lower = pair(nRb, mRb, nG, mG);
    keep(step, mRb, mG, lower);
    weighTwo(w, upper.rbEven, middle.rbEven, lower.rbEven, first.rbEven, second.rbEven);
    weighTwo(w, upper.rbOdd, middle.rbOdd, lower.rbOdd, first.rbOdd, second.rbOdd);
    weighTwo(w, upper.g, middle.g, lower.g, first.g, second.g);
}

// 32 pixels of a row to be cleared, from pixel x on.
__attribute__((target(QK_GX_AVX512), always_inline)) inline void clearStep(const DispCopyClear& c, u32 x, __m512i colors, __m512i depths)
{
    _mm512_storeu_si512(c.color + size_t(x) * 4, colors);
    _mm512_storeu_si512(c.color + size_t(x) * 4 + 64, colors);
    _mm512_storeu_si512(c.depth + x, depths);
    _mm512_storeu_si512(c.depth + x + 16, depths);
}

__attribute__((target(QK_GX_AVX512), noinline)) void start(DispCopyFusedRows& f, const u8* rowP, const u8* rowC, u32 steps)
{
    const Weights w = weights(f);
    u8* slot = f.slots[f.upper];
    for (u32 i = 0; i < steps; ++i, slot += kStep)
    {
        __m512i pRb, pG, cRb, cG;
        split(w, rowP + size_t(i) * 128, pRb, pG);
        split(w, rowC + size_t(i) * 128, cRb, cG);
        keep(slot, cRb, cG, pair(pRb, cRb, pG, cG));
    }
}

// Step x / 32 of a pass's two lines: the rows above them cleared along it
// (with Clear) and its sums.
template <bool Clear>
__attribute__((target(QK_GX_AVX512), always_inline)) inline void weighAt(const Weights& w, const DispCopyClear& c, __m512i colors, __m512i depths,
                                                                        u8* slot, const u8* below, u32 x, Pair& first, Pair& second)
{
    if constexpr (Clear)
        clearStep(c, x, colors, depths);
    weighStep(w, slot + size_t(x / 32) * kStep, below + size_t(x) * 4, first, second);
    if constexpr (Clear)
        clearStep(c, x + EFB_WIDTH, colors, depths);
}

// The two lines' 32 pixels from x on.
__attribute__((target(QK_GX_AVX512), always_inline)) inline void convertAt(const Weights& w, u8* o, size_t outStride, u32 x, const Pair& first,
                                                                          const Pair& second)
{
    _mm512_storeu_si512(o + size_t(x) * 2, convert(w, first));
    _mm512_storeu_si512(o + size_t(x) * 2 + outStride, convert(w, second));
}

// As dispCopyFusedStepsAvx2, 32 pixels a step.
template <bool Clear>
__attribute__((target(QK_GX_AVX512), noinline)) void steps(DispCopyFusedRows& f, const u8* rowN, u32 steps, u32 lines, u8* out, size_t outStride,
                                                          const DispCopyClear* clear)
{
    if (steps == 0)
        return;
    const Weights w = weights(f);
    DispCopyClear lineClear{};
    if constexpr (Clear)
        lineClear = *clear;
    const __m512i colors = _mm512_set1_epi32(s32(lineClear.pixel)), depths = _mm512_set1_epi32(s32(lineClear.depthValue));
    constexpr size_t kRow = EFB_WIDTH * 4;
    u32 j = 0;
    for (; j + 2 <= lines; j += 2)
    {
        u8* step = f.slots[f.upper];
        const u8* below = rowN + size_t(j) * kRow;
        u8* o = out + size_t(j) * outStride;
        const DispCopyClear c = dispCopyClearBelow<Clear>(lineClear, j);
        const u32 end = steps * 32;
        if constexpr (Clear)
        {
            // With the clear its stores bound the pass, and converting a step
            // late (below) was measured no faster: each step converts at once.
            for (u32 x = 0; x < end; x += 32)
            {
                Pair first, second;
                weighAt<true>(w, c, colors, depths, step, below, x, first, second);
                convertAt(w, o, outStride, x, first, second);
            }
            continue;
        }
        // Each step's lanes are converted in the step after, among that
        // step's splits and sums: the conversion's long chains then overlap
        // independent work instead of holding up the vector schedulers. The
        // loop goes two steps a pass so that the lanes carried over trade
        // places rather than being copied.
        Pair aFirst, aSecond, bFirst, bSecond;
        weighAt<false>(w, c, colors, depths, step, below, 0, aFirst, aSecond);
        u32 x = 32;
        for (; x + 32 < end; x += 64)
        {
            weighAt<false>(w, c, colors, depths, step, below, x, bFirst, bSecond);
            convertAt(w, o, outStride, x - 32, aFirst, aSecond);
            weighAt<false>(w, c, colors, depths, step, below, x + 32, aFirst, aSecond);
            convertAt(w, o, outStride, x, bFirst, bSecond);
        }
        if (x < end)
        {
            weighAt<false>(w, c, colors, depths, step, below, x, bFirst, bSecond);
            convertAt(w, o, outStride, x - 32, aFirst, aSecond);
            convertAt(w, o, outStride, x, bFirst, bSecond);
        }
        else
            convertAt(w, o, outStride, x - 32, aFirst, aSecond);
    }
    if (j < lines)
    {
        const u8* upper = f.slots[f.upper];
        u8* lower = f.slots[f.lower];
        const u8* below = rowN + size_t(j) * kRow;
        u8* o = out + size_t(j) * outStride;
        const DispCopyClear c = dispCopyClearBelow<Clear>(lineClear, j);
        for (u32 x = 0; x < steps * 32; x += 32, upper += kStep, lower += kStep, below += 128, o += 64)
        {
            if constexpr (Clear)
                clearStep(c, x, colors, depths);
            __m512i nRb, nG;
            split(w, below, nRb, nG);
            const Pair p = pair(_mm512_load_si512(upper + kRb), nRb, _mm512_load_si512(upper + kG), nG);
            keep(lower, nRb, nG, p);
            const Pair u = keptPair(upper);
            const Pair line{round(w, _mm512_maddubs_epi16(u.rbEven, w.upper), _mm512_maddubs_epi16(p.rbEven, w.middle)),
                            round(w, _mm512_maddubs_epi16(u.rbOdd, w.upper), _mm512_maddubs_epi16(p.rbOdd, w.middle)),
                            round(w, _mm512_maddubs_epi16(u.g, w.upper), _mm512_maddubs_epi16(p.g, w.middle))};
            _mm512_storeu_si512(o, convert(w, line));
        }
    }
}
} // namespace fused512

// As dispCopyFusedLineAvx2, 32 pixels a step: the whole line where its width
// is a multiple of 32.
u32 dispCopyFusedLineAvx512(DispCopyFusedRows& f, const u8* rowP, const u8* rowC, const u8* rowN, u32 yp, u32 yc, u32 yn, u32 width, u32 lines,
                            u8* out, size_t outStride, const DispCopyClear* clear)
{
    const u32 steps = width / 32;
    if (!f.wide || f.upperTop != yp || f.upperRow != yc)
        fused512::start(f, rowP, rowC, steps);
    f.wide = true;
    if (clear != nullptr)
        fused512::steps<true>(f, rowN, steps, lines, out, outStride, clear);
    else
        fused512::steps<false>(f, rowN, steps, lines, out, outStride, nullptr);
    f.linesDone(yc, yn, lines);
    return steps * 32;
}
#else
struct DispCopyFusedRows
{
};
#endif

// The vertical filter over one line: each lane weighs the line above, the
// line and the line below, rounded and clamped.
void dispCopyFilterLine(const u8* rowP, const u8* rowC, const u8* rowN, u32 width, s32 wPrev, s32 wCur, s32 wNext, u8* out)
{
    u32 i = 0;
    const u32 n = width * 4;
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    if (dispCopyFilterFitsBytes(wPrev, wCur, wNext) && hostHasAvx2())
        i = dispCopyFilterLineAvx2(rowP, rowC, rowN, n, wPrev, wCur, wNext, out);
#endif
#if defined(__SSE2__)
    // On 16-bit lanes while no weighed sum can pass 65535: the taps of a
    // real filter sum to 64.
    if (wPrev + wCur + wNext <= 256)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i kp = _mm_set1_epi16(s16(wPrev)), kc = _mm_set1_epi16(s16(wCur)), kn = _mm_set1_epi16(s16(wNext));
        const __m128i round = _mm_set1_epi16(32);
        auto weigh = [&](__m128i p, __m128i c, __m128i nx) {
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p, kp), _mm_mullo_epi16(c, kc)),
                                              _mm_add_epi16(_mm_mullo_epi16(nx, kn), round));
            return _mm_srli_epi16(sum, 6);
        };
        for (; i + 16 <= n; i += 16)
        {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowP + i));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowC + i));
            const __m128i nx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowN + i));
            const __m128i lo = weigh(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(nx, zero));
            const __m128i hi = weigh(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(nx, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = copyClamp8((wPrev * rowP[i] + wCur * rowC[i] + wNext * rowN[i] + 32) >> 6);
}

// The output lines [from, to), in order. With the clear, line j clears the
// row it is the last to read once every line reading that row lies in the
// stretch (with the filter off, the row's own line; with it, the lines
// either side too), along the pixels it converts; the last row, once the
// last line has read it. The rows either side of the stretch's edges are
// left to the caller.
void dispCopyLines(DispCopyJob& job, u32 from, u32 to, DispCopyFusedRows& rows)
{
    const DispCopySetup& d = *job.setup;
    const u8* const gammaTable = job.gammaTable;
    u8* const dest = job.dest;
    Context& ctx = context();
    const s32 wPrev = d.taps[0] + d.taps[1];
    const s32 wCur = d.taps[2] + d.taps[3] + d.taps[4];
    const s32 wNext = d.taps[5] + d.taps[6];
    // With the filter off a line passes through unchanged: (64 c + 32) >> 6 is c.
    const bool passThrough = dispCopyPassesThrough(d);
    const bool gammaOne = d.gamma == Gamma_1_0;
    const u32 lines = job.lines;
    const u32 width = d.src[2];
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    rows.wPrev = wPrev;
    rows.wCur = wCur;
    rows.wNext = wNext;
    const bool avx2 = gammaOne && hostHasAvx2();
    // With the AVX-512 forms, the filter's bytes go from registers into the
    // 32-pixel conversion, in fewer steps than the AVX2 pass that does both.
    // Where the taps sum to at most 64 and the line is whole 32-pixel steps,
    // the one pass that shares the rows' pairs between lines does both.
    const bool fused512 = !passThrough && avx2 && hostHasAvx512() && dispCopyFusedTaps(wPrev, wCur, wNext) && width % 32 == 0;
    const bool filtered512 = !passThrough && avx2 && !fused512 && hostHasAvx512() && dispCopyFilterFitsBytes(wPrev, wCur, wNext);
    const bool fused = !passThrough && avx2 && !fused512 && !filtered512 && dispCopyFusedTaps(wPrev, wCur, wNext);
#endif
    // The filtered, gamma-corrected line when it differs from the EFB's.
    alignas(16) u8 line[EFB_WIDTH * 4];
    // The lines from j on done by one call (where it takes more than one).
    u32 run = 1;
    for (u32 j = from; j < to; j += run)
    {
        const u32 sy = dispCopySourceRow(d, j);
        const u32 yc = d.src[1] + sy;
        const u32 yp = sy == 0 ? yc : yc - 1;
        const u32 yn = sy + 1 >= d.src[3] ? yc : yc + 1;
        const u8* rowP = &ctx.efbColor[(yp * EFB_WIDTH + d.src[0]) * 4];
        const u8* rowC = &ctx.efbColor[(yc * EFB_WIDTH + d.src[0]) * 4];
        const u8* rowN = &ctx.efbColor[(yn * EFB_WIDTH + d.src[0]) * 4];
        u8* const out = dest + size_t(j) * d.stride * 2;
        // Row j - 1 is read by lines j - 2 (or 0) to j with the filter.
        const bool clears = job.clear && (passThrough || (j > 0 && (j < 2 ? from == 0 : j - 2 >= from)));
        const u32 cleared = passThrough ? j : j - 1;
        // The pixels filtered and converted in one pass, the row it clears
        // cleared along them; the rest (all of them where that pass does not
        // apply) through the line below.
        u32 done = 0;
        run = 1;
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
        // With one line per source row, whole-width steps and the same
        // clearing, the fused pass takes the lines down to the source's last
        // row (whose row below is itself) in one call.
        if ((fused || fused512) && d.yScale == 256 && width % 16 == 0 && clears == job.clear && j + 1 < d.src[3])
            run = std::min(to, d.src[3] - 1) - j;
        DispCopyClear clear{};
        if (clears)
            clear = {&ctx.efbColor[(size_t(d.src[1] + cleared) * EFB_WIDTH + d.src[0]) * 4],
                     &ctx.efbDepth[size_t(d.src[1] + cleared) * EFB_WIDTH + d.src[0]], job.clearPixel, job.clearDepth};
        if (fused512)
            done = dispCopyFusedLineAvx512(rows, rowP, rowC, rowN, yp, yc, yn, width, run, out, size_t(d.stride) * 2, clears ? &clear : nullptr);
        else if (filtered512)
            done = dispCopyFilteredLineAvx512(rowP, rowC, rowN, width, wPrev, wCur, wNext, out, clears ? &clear : nullptr);
        else if (fused && hostHasAvxVnni())
            done = dispCopyFusedLineAvx2<true>(rows, rowP, rowC, rowN, yp, yc, yn, width, run, out, size_t(d.stride) * 2,
                                                   clears ? &clear : nullptr);
        else if (fused)
            done = dispCopyFusedLineAvx2<false>(rows, rowP, rowC, rowN, yp, yc, yn, width, run, out, size_t(d.stride) * 2,
                                                   clears ? &clear : nullptr);
        else if (passThrough && avx2)
            done = dispCopyConvertAvx2(rowC, width, out, clears ? &clear : nullptr);
#endif
        const u32 rest = width - done;
        const u8* pixels = rowC + size_t(done) * 4;
        if (rest > 0 && !passThrough)
        {
            dispCopyFilterLine(rowP + size_t(done) * 4, pixels, rowN + size_t(done) * 4, rest, wPrev, wCur, wNext, line);
            pixels = line;
        }
        if (rest > 0 && !gammaOne)
        {
            for (u32 i = 0; i < rest * 4; ++i)
                line[i] = gammaTable[pixels[i]];
            pixels = line;
        }
        if (rest > 0)
            dispCopyConvertLine(pixels, rest, out + size_t(done) * 2);
        if (clears)
            dispCopyClearRow(d, cleared, done);
    }
    // Row lines - 1 is read by lines lines - 2 (or 0) and lines - 1.
    if (job.clear && !passThrough && to == lines && (lines < 2 || lines - 2 >= from))
        dispCopyClearRow(d, lines - 1);
}

// Block b's lines, and with the filter and the clear the rows either side
// of its edges once the blocks on both sides are done (they read both).
void dispCopyBlock(DispCopyJob& job, u32 b, DispCopyFusedRows& rows)
{
    const DispCopySetup& d = *job.setup;
    const u32 from = b * job.blockLines, to = std::min(job.lines, from + job.blockLines);
    dispCopyLines(job, from, to, rows);
    // The rows read lie in this thread's cache now.
    noteRowsDrawn(d.src[1] + dispCopySourceRow(d, from), d.src[1] + dispCopySourceRow(d, to - 1) + 1);
    if (!job.clear || dispCopyPassesThrough(d))
        return;
    for (const u32 edge : {b, b + 1})
        if (edge > 0 && edge < job.blocks && job.edgeReaders[edge].fetch_add(1, std::memory_order_acq_rel) == 1)
        {
            dispCopyClearRow(d, edge * job.blockLines - 1);
            dispCopyClearRow(d, edge * job.blockLines);
        }
}

// One thread's part of the copy: the blocks whose rows it drew last, then
// any no other thread has taken, from the far end (where the others take
// theirs last). Alone, the copy is one block.
void dispCopyBand(void* argument, u32, u32 bands)
{
    DispCopyJob& job = *static_cast<DispCopyJob*>(argument);
    // The split rows and pairs of rows a line leaves for the next.
    DispCopyFusedRows rows;
    const DispCopySetup& d = *job.setup;
    if (bands == 1)
    {
        dispCopyLines(job, 0, job.lines, rows);
        noteRowsDrawn(d.src[1], d.src[1] + d.src[3]);
        return;
    }
    const u32 self = poolThreadNumber();
    for (u32 b = 0; b < job.blocks; ++b)
    {
        if (rowsDrawnBy(d.src[1] + dispCopySourceRow(d, b * job.blockLines)) == self && job.taken[b].exchange(1, std::memory_order_relaxed) == 0)
            dispCopyBlock(job, b, rows);
    }
    for (u32 b = job.blocks; b-- > 0;)
        if (job.taken[b].load(std::memory_order_relaxed) == 0 && job.taken[b].exchange(1, std::memory_order_relaxed) == 0)
            dispCopyBlock(job, b, rows);
}
} // namespace

void runDispCopy(const DispCopySetup& d, u8* dest, bool clear)
{
    Context& ctx = context();
    if (ctx.efbColor.empty())
        return;
    // With one line per source row the blocks clear the rows as they go.
    DispCopyJob job{&d, dest, clear && d.yScale == 256, 0, 0, dispCopyGammaTable(d.gamma), 0, 0, 0, {}, {}};
    copyClearValues(d.clearColor, d.clearDepth, job.clearPixel, job.clearDepth);
    job.lines = copyLinesFor(d.src[3], d.yScale);
    job.blockLines = std::max(BAND_ROWS, (job.lines + kDispCopyBlocks - 1) / kDispCopyBlocks);
    job.blocks = (job.lines + job.blockLines - 1) / job.blockLines;
    checkCallerRange(dest, size_t(d.stride) * job.lines * 2, true);
    // Shared with the drawing threads that are up (as they are after the
    // draws of a frame). Waking sleeping ones costs more than the vector
    // conversion saves; the per-byte gamma table makes a copy long enough.
    // With none up the caller copies alone as the job's one band.
    runBandJob(dispCopyBand, &job, 0, d.gamma != Gamma_1_0);
    if (clear && !job.clear)
        copyClearRect(d.src, d.clearColor, d.clearDepth);
}

void decodeXfb(const u8* xfb, u32 stride, u32 width, u32 lines, u8* rgba)
{
    if (lines != 0 && width != 0)
    {
        checkCallerRange(xfb, size_t(stride) * 2 * (lines - 1) + size_t((width + 1) & ~1u) * 2, false);
        checkCallerRange(rgba, size_t(width) * lines * 4, true);
    }
    for (u32 j = 0; j < lines; ++j)
    {
        const u8* row = xfb + size_t(j) * stride * 2;
        for (u32 x = 0; x < width; ++x)
        {
            const u8* pair = row + (x & ~1u) * 2;
            const s64 c = 76309ll * (s32(row[x * 2]) - 16);
            const s64 u = s32(pair[1]) - 128;
            const s64 v = s32(pair[3]) - 128;
            u8* o = rgba + (size_t(j) * width + x) * 4;
            o[0] = copyClamp8(s32((c + 104597 * v + 32768) >> 16));
            o[1] = copyClamp8(s32((c - 25675 * u - 53279 * v + 32768) >> 16));
            o[2] = copyClamp8(s32((c + 132201 * u + 32768) >> 16));
            o[3] = 255;
        }
    }
}

// ---------------------------------------------------------------- texture copy
void setTexCopySrc(u32 x, u32 y, u32 width, u32 height)
{
    copySetRect(g_copy.tex.src, x, y, width, height, "texture copy source");
}

void setTexCopyDst(u32 width, u32 height, CopyFormat format, bool halve)
{
    if (width == 0 || height == 0 || width > 1024 || height > 1024 || format > CopyFmt_RG8)
    {
        reportMisuse(Misuse_BadArgument, "texture copy destination");
        return;
    }
    g_copy.tex.width = width;
    g_copy.tex.height = height;
    g_copy.tex.format = format;
    g_copy.tex.halve = halve;
}

namespace
{
// Bytes a texture copy of that set-up writes.
u32 texCopyBytes(const TexCopySetup& t)
{
    u32 bw, bh;
    TexFormat tf;
    copyTexBlock(t.format, bw, bh, tf);
    return getTexBufferSize(t.width, t.height, tf, false, 0);
}
} // namespace

u32 getTexCopySize() { return texCopyBytes(g_copy.tex); }

void copyTex(void* dest, u32 size, bool clear)
{
    if (dest == nullptr || getTexCopySize() > size)
    {
        reportMisuse(Misuse_BadArgument, "texture copy does not fit its destination");
        return;
    }
    TexCopySetup& t = g_copy.tex;
    t.depthHeld = clear && depthRowsCleared(t.src, t.clearColor, t.clearDepth);
    context().depthHeldClears += t.depthHeld;
    fifoWriteTexCopy(t, static_cast<u8*>(dest), clear);
}

void depthRowsForget(Context& ctx)
{
    if (!ctx.depthHeldAny)
        return;
    std::fill(std::begin(ctx.depthHeld), std::end(ctx.depthHeld), 0u);
    ctx.depthHeldAny = false;
}

void depthRowsHold(Context& ctx, u32 depth)
{
    std::fill(std::begin(ctx.depthHeld), std::end(ctx.depthHeld), depth + 1);
    ctx.depthHeldAny = true;
}

u64 depthHeldClears() { return context().depthHeldClears; }

namespace
{
struct TexCopyJob
{
    const TexCopySetup* setup;
    u8* dest;
};

// Copies under this many texels are not worth waking the pool for.
constexpr u64 kTexCopyPoolTexels = 16384;
// Copies recorded with the draws before they are all made anyway.
constexpr u32 kRecordedCopies = 512;
// The bytes each recorded copy writes (ctx.recordedCopies), in the order of
// their addresses (none overlaps another); stale once the copies are made.
// On a line of its own: the caller changes it with every copy, and the
// drawing threads read the flags beside it all the time.
struct CopiedRange
{
    const u8* from;
    const u8* to;
};
alignas(64) std::vector<CopiedRange> g_copiedRanges;

// True where each source row is read by the one row of tiles it lies in,
// and every row of tiles starts in the source: a copy of four rows a row of
// tiles (no halving) from a source starting on a multiple of four rows,
// with as many rows of tiles as its source fills. Such a copy may be cut
// into bands of whole rows of tiles by their source rows, each band reading
// and clearing only its own rows.
bool texCopyRowLocal(const TexCopySetup& t)
{
    return !t.halve && t.src[1] % 4 == 0 && (t.height + 3) / 4 == (t.src[3] + 3) / 4;
}

// One texel of a tile in the copy's format, at place i of a tile of `bw`
// texels per row.
template <CopyFormat Format>
inline void texCopyStore(u8* tile, u32 i, const u8* rgba)
{
    if constexpr (Format == CopyFmt_RGBA8)
    {
        tile[i * 2] = rgba[3];
        tile[i * 2 + 1] = rgba[0];
        tile[32 + i * 2] = rgba[1];
        tile[32 + i * 2 + 1] = rgba[2];
    }
    else if constexpr (Format == CopyFmt_RGB565)
    {
        const u16 v = u16(((rgba[0] >> 3) << 11) | ((rgba[1] >> 2) << 5) | (rgba[2] >> 3));
        tile[i * 2] = u8(v >> 8);
        tile[i * 2 + 1] = u8(v);
    }
    else if constexpr (Format == CopyFmt_G8)
        tile[i] = rgba[1];
    else
    {
        tile[i * 2] = rgba[0];
        tile[i * 2 + 1] = rgba[1];
    }
}

#if defined(__SSE2__)
// Four pixels of a source row: R G B A turned to A R G B puts the (alpha,
// red) pair in the low half of each pixel and (green, blue) in the high one;
// then the four pixels' halves side by side.
inline __m128i texCopyRgba8RowSse2(const u8* px)
{
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    __m128i q = _mm_or_si128(_mm_slli_epi32(p, 8), _mm_srli_epi32(p, 24));
    q = _mm_shufflehi_epi16(_mm_shufflelo_epi16(q, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_shuffle_epi32(q, _MM_SHUFFLE(3, 1, 2, 0));
}

// Whole RGBA8 tiles along one row of tiles: `count` tiles whose four source
// rows start at rows[0..3] (four pixels a tile), written one after another
// from `out`. Each tile is its sixteen (alpha, red) pairs, then its sixteen
// (green, blue) pairs, in rows of four.
void texCopyRgba8TilesSse2(const u8* const rows[4], u32 count, u8* out)
{
    for (u32 tx = 0; tx < count; ++tx)
    {
        const size_t at = size_t(tx) * 16;
        const __m128i p0 = texCopyRgba8RowSse2(rows[0] + at), p1 = texCopyRgba8RowSse2(rows[1] + at);
        const __m128i p2 = texCopyRgba8RowSse2(rows[2] + at), p3 = texCopyRgba8RowSse2(rows[3] + at);
        u8* const tile = out + size_t(tx) * 64;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tile), _mm_unpacklo_epi64(p0, p1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + 16), _mm_unpacklo_epi64(p2, p3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + 32), _mm_unpackhi_epi64(p0, p1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + 48), _mm_unpackhi_epi64(p2, p3));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels of a source row, their bytes shuffled within each 128-bit lane.
__attribute__((target("avx2"))) inline __m256i texCopyShuffleAvx2(const u8* px, __m256i order)
{
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px)), order);
}

// With Clear, 32 bytes of each of the four source rows, read already, take
// the clear's pixel.
template <bool Clear>
__attribute__((target("avx2"))) inline void texCopyClearReadAvx2(u8* row0, u8* row1, u8* row2, u8* row3, u32 pixel)
{
    if constexpr (Clear)
    {
        const __m256i clear = _mm256_set1_epi32(s32(pixel));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row0), clear);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row1), clear);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row2), clear);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row3), clear);
    }
}

// The same two tiles at a time (when the host has AVX2): a byte shuffle
// per source row gives both tiles' pairs, one tile in each 128-bit lane.
// Returns the tiles done (an even count). With Clear, each source pixel
// read takes `pixel` in the same pass, while its line is at hand (rows that
// repeat one row are read before any of them is written).
template <bool Clear>
__attribute__((target("avx2"))) u32 texCopyRgba8TilesAvx2(u8* const rows[4], u32 count, u8* out, u32 pixel)
{
    const __m256i order = _mm256_setr_epi8(3, 0, 7, 4, 11, 8, 15, 12, 1, 2, 5, 6, 9, 10, 13, 14, 3, 0, 7, 4, 11, 8, 15,
                                           12, 1, 2, 5, 6, 9, 10, 13, 14);
    // The rows in locals: the stores could otherwise reach the array.
    u8 *const row0 = rows[0], *const row1 = rows[1], *const row2 = rows[2], *const row3 = rows[3];
    const size_t pairs = count / 2;
    for (size_t pair = 0; pair < pairs; ++pair)
    {
        const size_t at = pair * 32;
        const __m256i p0 = texCopyShuffleAvx2(row0 + at, order), p1 = texCopyShuffleAvx2(row1 + at, order);
        const __m256i p2 = texCopyShuffleAvx2(row2 + at, order), p3 = texCopyShuffleAvx2(row3 + at, order);
        texCopyClearReadAvx2<Clear>(row0 + at, row1 + at, row2 + at, row3 + at, pixel);
        storeQuartersAcrossRowsAvx2(p0, p1, p2, p3, out + pair * 128);
    }
    return u32(pairs) * 2;
}
#endif

// Whole G8, RG8 and RGB565 tiles along one row of tiles, as the RGBA8 ones
// above: G8 tiles are eight green bytes a row, RG8 ones (red, green) pairs,
// RGB565 ones the 16-bit texel high byte first.
template <CopyFormat Format>
void texCopyTilesSse2(const u8* const rows[4], u32 count, u8* out)
{
    // The 32-bit lanes' low 16 bits, kept whole by the signed pack.
    auto low16 = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
    // A tile row of four pixels (eight for G8) as 16-bit lanes.
    auto texels = [&](const u8* px) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        if constexpr (Format == CopyFmt_G8)
        {
            const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16));
            return _mm_packs_epi32(_mm_srli_epi32(_mm_slli_epi32(p, 16), 24), _mm_srli_epi32(_mm_slli_epi32(q, 16), 24));
        }
        else if constexpr (Format == CopyFmt_RG8)
            return low16(p);
        else
        {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, _mm_set1_epi32(0xF8)), 8),
                                                        _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x7E0))),
                                           _mm_and_si128(_mm_srli_epi32(p, 19), _mm_set1_epi32(0x1F)));
            return low16(_mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xFF)), 8)));
        }
    };
    constexpr u32 pixels = Format == CopyFmt_G8 ? 8 : 4;
    for (u32 tx = 0; tx < count; ++tx)
    {
        const size_t at = size_t(tx) * pixels * 4;
        const __m128i t0 = texels(rows[0] + at), t1 = texels(rows[1] + at);
        const __m128i t2 = texels(rows[2] + at), t3 = texels(rows[3] + at);
        u8* const tile = out + size_t(tx) * 32;
        if constexpr (Format == CopyFmt_G8)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tile), _mm_packus_epi16(t0, t1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + 16), _mm_packus_epi16(t2, t3));
        }
        else
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tile), _mm_packs_epi32(t0, t1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + 16), _mm_packs_epi32(t2, t3));
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
// G8 tiles one at a time (when the host has AVX2): each row's byte shuffle
// puts the green bytes of its two halves at the row's place in each 128-bit
// lane, and one permute puts the halves of each row together. With Clear,
// as the RGBA8 tiles above.
template <bool Clear>
__attribute__((target("avx2"))) u32 texCopyG8TilesAvx2(u8* const rows[4], u32 count, u8* out, u32 pixel)
{
    u8 *const row0 = rows[0], *const row1 = rows[1], *const row2 = rows[2], *const row3 = rows[3];
    const s8 z = -128;
    const __m256i at0 = _mm256_setr_epi8(1, 5, 9, 13, z, z, z, z, z, z, z, z, z, z, z, z, 1, 5, 9, 13, z, z, z, z, z, z, z, z, z, z, z, z);
    const __m256i at1 = _mm256_setr_epi8(z, z, z, z, 1, 5, 9, 13, z, z, z, z, z, z, z, z, z, z, z, z, 1, 5, 9, 13, z, z, z, z, z, z, z, z);
    const __m256i at2 = _mm256_setr_epi8(z, z, z, z, z, z, z, z, 1, 5, 9, 13, z, z, z, z, z, z, z, z, z, z, z, z, 1, 5, 9, 13, z, z, z, z);
    const __m256i at3 = _mm256_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, 1, 5, 9, 13, z, z, z, z, z, z, z, z, z, z, z, z, 1, 5, 9, 13);
    const __m256i halves = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (u32 tx = 0; tx < count; ++tx)
    {
        const size_t at = size_t(tx) * 32;
        const __m256i g = _mm256_or_si256(
            _mm256_or_si256(texCopyShuffleAvx2(row0 + at, at0), texCopyShuffleAvx2(row1 + at, at1)),
            _mm256_or_si256(texCopyShuffleAvx2(row2 + at, at2), texCopyShuffleAvx2(row3 + at, at3)));
        texCopyClearReadAvx2<Clear>(row0 + at, row1 + at, row2 + at, row3 + at, pixel);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(tx) * 32), _mm256_permutevar8x32_epi32(g, halves));
    }
    return count;
}

// RG8 tiles two at a time (when the host has AVX2): the shuffles put each
// pixel's (red, green) pair of rows 0 and 2 in the low half of a lane, of
// rows 1 and 3 in the high half, one tile in each lane. With Clear, as the
// RGBA8 tiles above.
template <bool Clear>
__attribute__((target("avx2"))) u32 texCopyRg8TilesAvx2(u8* const rows[4], u32 count, u8* out, u32 pixel)
{
    u8 *const row0 = rows[0], *const row1 = rows[1], *const row2 = rows[2], *const row3 = rows[3];
    const s8 z = -128;
    const __m256i low = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, z, z, z, z, z, z, z, z, 0, 1, 4, 5, 8, 9, 12, 13, z, z, z, z, z, z, z, z);
    const __m256i high = _mm256_setr_epi8(z, z, z, z, z, z, z, z, 0, 1, 4, 5, 8, 9, 12, 13, z, z, z, z, z, z, z, z, 0, 1, 4, 5, 8, 9, 12, 13);
    const size_t pairs = count / 2;
    for (size_t pair = 0; pair < pairs; ++pair)
    {
        const size_t at = pair * 32;
        const __m256i r01 = _mm256_or_si256(texCopyShuffleAvx2(row0 + at, low), texCopyShuffleAvx2(row1 + at, high));
        const __m256i r23 = _mm256_or_si256(texCopyShuffleAvx2(row2 + at, low), texCopyShuffleAvx2(row3 + at, high));
        texCopyClearReadAvx2<Clear>(row0 + at, row1 + at, row2 + at, row3 + at, pixel);
        u8* const tile = out + pair * 64;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(tile), _mm256_permute2x128_si256(r01, r23, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(tile + 32), _mm256_permute2x128_si256(r01, r23, 0x31));
    }
    return u32(pairs) * 2;
}
#endif

// The whole tiles of one row of tiles in the copy's format, the AVX2 form
// first where there is one and the host has it. With `clear`, the source
// pixels of the tiles it answers (from the first) take *clear as they are
// read: a clear folded into the copy's pass.
template <CopyFormat Format>
u32 texCopyWholeTiles(u8* const rows[4], u32 count, u8* out, const u32* clear)
{
    constexpr u32 pixels = Format == CopyFmt_G8 ? 8 : 4;
    constexpr u32 tileBytes = Format == CopyFmt_RGBA8 ? 64 : 32;
    u32 done = 0, cleared = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hostHasAvx2())
    {
        // The format's AVX2 form without or with the clear.
        auto form = [&](auto without, auto with) {
            done = clear != nullptr ? with(rows, count, out, *clear) : without(rows, count, out, 0u);
            cleared = clear != nullptr ? done : 0;
        };
        if constexpr (Format == CopyFmt_RGBA8)
            form(texCopyRgba8TilesAvx2<false>, texCopyRgba8TilesAvx2<true>);
        else if constexpr (Format == CopyFmt_G8)
            form(texCopyG8TilesAvx2<false>, texCopyG8TilesAvx2<true>);
        else if constexpr (Format == CopyFmt_RG8)
            form(texCopyRg8TilesAvx2<false>, texCopyRg8TilesAvx2<true>);
    }
#endif
    if (done == count)
        return cleared;
    const u8* const rest[4] = {rows[0] + size_t(done) * pixels * 4, rows[1] + size_t(done) * pixels * 4,
                               rows[2] + size_t(done) * pixels * 4, rows[3] + size_t(done) * pixels * 4};
    if constexpr (Format == CopyFmt_RGBA8)
        texCopyRgba8TilesSse2(rest, count - done, out + size_t(done) * tileBytes);
    else
        texCopyTilesSse2<Format>(rest, count - done, out + size_t(done) * tileBytes);
    return cleared;
}
#endif

// The rows of tiles of one band (a band's rows counted in tile rows), the
// format and the halving fixed for the whole copy.
// With `rows`, the band is the rows of tiles whose first source row lies in
// [rows[0], rows[1]) instead (a row-local copy). With `clear` too (a
// row-local copy that clears behind it), each row of tiles clears its source
// rows once it is copied, while they are in the cache: no later row of tiles
// reads them.
template <CopyFormat Format, bool Halve>
void texCopyTiles(const TexCopySetup& t, u8* dest, u32 band, u32 bands, const s32* rows, bool clear)
{
    constexpr u32 bw = Format == CopyFmt_G8 ? 8 : 4, bh = 4;
    constexpr u32 tileBytes = Format == CopyFmt_RGBA8 ? 64 : 32;
    constexpr u32 step = Halve ? 2 : 1;
    u8* efb = context().efbColor.data();
    const u32 tilesX = (t.width + bw - 1) / bw;
    const u32 tilesY = (t.height + bh - 1) / bh;
    // The tiles whose every texel column lies inside the source go whole
    // where a fast form exists; the rest texel by texel.
    u32 wholeTiles = 0;
#if defined(__SSE2__)
    if constexpr (!Halve)
        wholeTiles = t.src[2] / bw < tilesX ? t.src[2] / bw : tilesX;
#endif
    // The whole tiles may clear their pixels as they read them where the
    // depth needs no clear and no texel after them repeats a column of them.
    u32 pixel = 0, depth = 0;
    copyClearValues(t.clearColor, t.clearDepth, pixel, depth);
    const bool clearInTiles = clear && t.depthHeld && (wholeTiles == tilesX || t.src[2] > wholeTiles * bw);
    // Texels outside the source (partial tiles, a destination larger than
    // the source) repeat its last row or column: each texel column's source
    // byte offsets, worked out once.
    u32 columns[2 * 1024 + 16];
    const u32 sourceColumns = tilesX * bw * step;
    for (u32 sx = wholeTiles * bw * step; sx < sourceColumns; ++sx)
        columns[sx] = (t.src[0] + (sx < t.src[2] ? sx : t.src[2] - 1)) * 4;
    auto sourceRow = [&](u32 sy) { return efb + size_t(t.src[1] + (sy < t.src[3] ? sy : t.src[3] - 1)) * EFB_WIDTH * 4; };
    for (u32 ty = 0; ty < tilesY; ++ty)
    {
        if (rows != nullptr ? !(s32(t.src[1] + ty * bh) >= rows[0] && s32(t.src[1] + ty * bh) < rows[1])
                            : bands > 1 && !inBand(ty, band, bands))
            continue;
        u8* tile = dest + size_t(ty) * tilesX * tileBytes;
        u32 clearedTiles = 0;
#if defined(__SSE2__)
        if (wholeTiles > 0)
        {
            u8* rows[bh];
            for (u32 row = 0; row < bh; ++row)
                rows[row] = sourceRow(ty * bh + row) + size_t(t.src[0]) * 4;
            clearedTiles = texCopyWholeTiles<Format>(rows, wholeTiles, tile, clearInTiles ? &pixel : nullptr);
        }
#endif
        for (u32 row = 0; row < bh; ++row)
        {
            const u32 y = ty * bh + row;
            const u8* row0 = sourceRow(y * step);
            const u8* row1 = sourceRow(y * step + step - 1);
            for (u32 tx = wholeTiles; tx < tilesX; ++tx)
            {
                for (u32 col = 0; col < bw; ++col)
                {
                    const u32 x = tx * bw + col;
                    u8* const out = tile + size_t(tx) * tileBytes;
                    if constexpr (!Halve)
                        texCopyStore<Format>(out, row * bw + col, row0 + columns[x]);
                    else
                    {
                        // A box of four, rounded to the nearest.
                        const u8* p[4] = {row0 + columns[2 * x], row0 + columns[2 * x + 1], row1 + columns[2 * x],
                                          row1 + columns[2 * x + 1]};
                        u8 v[4];
                        for (u32 c = 0; c < 4; ++c)
                            v[c] = u8((u32(p[0][c]) + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
                        texCopyStore<Format>(out, row * bw + col, v);
                    }
                }
            }
        }
        if (clear)
        {
            // The rest of the tiles' source rows (all of them when the tiles
            // cleared none).
            const u32 from = clearedTiles * bw;
            const u32 rest[4] = {t.src[0] + from, t.src[1], t.src[2] - from, t.src[3]};
            const s32 top = s32(t.src[1] + ty * bh);
            if (rest[2] > 0 && t.depthHeld)
                copyClearRect<false>(rest, pixel, depth, top, top + s32(bh), true);
            else if (rest[2] > 0)
                copyClearRect(rest, pixel, depth, top, top + s32(bh), true);
        }
    }
}

template <CopyFormat Format>
void texCopyTilesFor(const TexCopySetup& t, u8* dest, u32 band, u32 bands, const s32* rows, bool clear)
{
    if (t.halve)
        texCopyTiles<Format, true>(t, dest, band, bands, rows, clear);
    else
        texCopyTiles<Format, false>(t, dest, band, bands, rows, clear);
}

void texCopyBandOf(const TexCopySetup& t, u8* dest, u32 band, u32 bands, const s32* rows, bool clear = false)
{
    switch (t.format)
    {
    case CopyFmt_RGBA8: texCopyTilesFor<CopyFmt_RGBA8>(t, dest, band, bands, rows, clear); return;
    case CopyFmt_RGB565: texCopyTilesFor<CopyFmt_RGB565>(t, dest, band, bands, rows, clear); return;
    case CopyFmt_G8: texCopyTilesFor<CopyFmt_G8>(t, dest, band, bands, rows, clear); return;
    default: texCopyTilesFor<CopyFmt_RG8>(t, dest, band, bands, rows, clear); return;
    }
}

// The clear behind a texture copy, its rows within [rowFrom, rowTo).
void texCopyClear(const TexCopySetup& t, s32 rowFrom = 0, s32 rowTo = s32(EFB_HEIGHT))
{
    if (t.depthHeld)
        copyClearRect<false>(t.src, t.clearColor, t.clearDepth, rowFrom, rowTo);
    else
        copyClearRect(t.src, t.clearColor, t.clearDepth, rowFrom, rowTo);
}

void texCopyBand(void* argument, u32 band, u32 bands)
{
    const TexCopyJob& job = *static_cast<const TexCopyJob*>(argument);
    texCopyBandOf(*job.setup, job.dest, band, bands, nullptr);
}

// A row-local copy cut into bands of whole rows of tiles: band `band` of
// `bands` takes its share of the rows, each share a multiple of four rows.
void texCopyRowLocalBand(void* argument, u32 band, u32 bands)
{
    const s32 tileRows = s32(EFB_HEIGHT / 4);
    texCopyRows(static_cast<const RecordedCopy*>(argument), 1, tileRows * s32(band) / s32(bands) * 4,
                tileRows * s32(band + 1) / s32(bands) * 4);
}
} // namespace

void runTexCopy(const TexCopySetup& t, u8* dest, bool clear)
{
    Context& ctx = context();
    if (ctx.efbColor.empty())
        return;
    checkCallerRange(dest, texCopyBytes(t), true);
    const bool pooled = u64(t.width) * t.height >= kTexCopyPoolTexels;
    // A row-local copy clears its rows in the bands that read them. Two
    // bands a thread, taken by whichever thread is free: a helper that comes
    // late leaves its second one to the others.
    if (texCopyRowLocal(t))
    {
        RecordedCopy one{t, dest, 0, clear};
        if (pooled)
            runBandJob(texCopyRowLocalBand, &one, getDrawThreads() * 2);
        else
            texCopyRows(&one, 1, 0, s32(EFB_HEIGHT));
        return;
    }
    TexCopyJob job{&t, dest};
    if (pooled)
        runBandJob(texCopyBand, &job);
    else
        texCopyBand(&job, 0, 1);
    if (clear)
        texCopyClear(t);
}

void texCopyRows(const RecordedCopy* copies, u32 count, s32 rowFrom, s32 rowTo)
{
    const s32 rows[2] = {rowFrom, rowTo};
    for (u32 i = 0; i < count; ++i)
    {
        const RecordedCopy& c = copies[i];
        if (s32(c.setup.src[1]) >= rowTo || s32(c.setup.src[1] + c.setup.src[3]) <= rowFrom)
            continue;  // none of its rows here
        // A row-local copy's rows of tiles each lie in the rows or out of
        // them where these start and end on its rows of tiles: each clears
        // its own rows as it goes.
        const s32 top = s32(c.setup.src[1]), bottom = s32(c.setup.src[1] + c.setup.src[3]);
        const bool aligned = (rowFrom <= top || (rowFrom - top) % 4 == 0) && (rowTo >= bottom || (rowTo - top) % 4 == 0);
        texCopyBandOf(c.setup, c.dest, 0, 1, rows, c.clear && aligned);
        if (c.clear && !aligned)
            texCopyClear(c.setup, rowFrom, rowTo);
    }
}

bool texCopyRecord(const TexCopySetup& t, u8* dest, bool clear)
{
    Context& ctx = context();
    if (getDrawThreads() <= 1 || ctx.inPrimitive || ctx.efbColor.empty() || !texCopyRowLocal(t) ||
        ctx.currentThread.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return false;
    const u32 bytes = texCopyBytes(t);
    // Texels the recorded draws sample, or recorded copies write, are
    // written by this copy once those are done.
    if (ctx.recordedCopies.empty())
        g_copiedRanges.clear();
    const u8* const end = dest + bytes;
    auto after = std::upper_bound(g_copiedRanges.begin(), g_copiedRanges.end(), dest,
                                  [](const u8* at, const CopiedRange& r) { return at < r.from; });
    const bool meets = (after != g_copiedRanges.end() && after->from < end) ||
                       (after != g_copiedRanges.begin() && std::prev(after)->to > dest);
    if (meets || ctx.recordedCopies.size() >= kRecordedCopies || texSpanMeets(ctx.sampledSpan, dest, end))
    {
        drawRecorded(ctx);
        g_copiedRanges.clear();
        after = g_copiedRanges.end();
    }
    g_copiedRanges.insert(after, CopiedRange{dest, end});
    texSpanTakeIn(ctx.copiedSpan, dest, end, ctx.recordedCopies.empty());
    RecordedCopy& c = ctx.recordedCopies.emplace_back();
    c.setup = t;
    c.dest = dest;
    c.bytes = bytes;
    c.clear = clear;
    // Its share of the job's work, as drawn pixels: what the pool is for.
    ctx.recordedArea += f64(t.src[2]) * f64(t.src[3]) / COPIED_PIXELS_PER_DRAWN;
    return true;
}

void texCopyBeforeRead(Context& ctx, const u8* from, const u8* to)
{
    if ((!ctx.recordedCopies.empty() && texSpanMeets(ctx.copiedSpan, from, to)) ||
        (ctx.drawing != 0 && !ctx.drawingCopies.empty() && texSpanMeets(ctx.drawingCopiedSpan, from, to)))
        drawRecorded(ctx);
}

} // namespace gx
