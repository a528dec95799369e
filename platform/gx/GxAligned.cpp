// Upright textured quads without perspective (a video frame is drawn so):
// where each texture coordinate's s follows the column alone and its t the
// row alone, a sample's texel places and weights along a row are the same
// on every row, and those down a column the same along the row. They are
// worked out once a draw for the columns and once a row for the row, and a
// texel row blended across the columns is kept for the next rows that read
// it. Every pixel gets the bytes the run of the general path gives it.

#include "platform/gx/GxInternal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace gx
{

namespace
{
std::atomic<bool> g_alignedQuads{true};
std::atomic<u64> g_alignedDraws{0};

// The widest texture the path's tables hold.
constexpr u32 kAlignedSide = 1024;
// Entries a row's last vector may read past a table's end.
constexpr u32 kAlignedPad = 64;
constexpr u32 kAlignedColumns = EFB_WIDTH + kAlignedPad;

// Columns of a table blended together by the vector form: eight, whose
// texels lie within three neighbouring blocks of a texel row.
constexpr u32 kAlignedGroup = 8;
constexpr u32 kAlignedGroups = kAlignedColumns / kAlignedGroup;
constexpr u16 kAlignedNoWindow = 0xFFFF;
constexpr u32 kAlignedWide = 4 * kAlignedGroup;
static_assert(kAlignedColumns % kAlignedWide == 0);
static_assert((kAlignedWide & (kAlignedWide - 1)) == 0 && (kAlignedGroup & (kAlignedGroup - 1)) == 0);

// The texel places of one texture's samples on columns [from, to), from
// entry 0: each column's two texels and the second's weight; per group of
// columns, the first of the three blocks that hold its texels weighed more
// than zero (kAlignedNoWindow where none do) and the bytes that pick each
// column's two from the 24 texels of those blocks' row: from the first 16
// (`near`, 0x80 where the texel is not there or weighed zero) and from the
// last 8 (`far`).
struct AlignedColumns
{
    // What the table follows from: the s plane, the texture's width and wrap.
    AlignedPlane plane;
    u32 w;
    WrapMode wrap;
    u64 used;  // when a draw last took it (0: never made)
    s32 from, to;
    alignas(64) u16 first[kAlignedColumns];
    alignas(64) u16 second[kAlignedColumns];
    alignas(64) u16 weight[kAlignedColumns];
    alignas(64) u8 nearPick[2 * kAlignedColumns];
    alignas(64) u8 farPick[2 * kAlignedColumns];
    u32 groups;
    u16 block[kAlignedGroups];
    // Per pair of groups (at the even one) where each group's texels lie
    // within its first two blocks, both of them on the row, and no column
    // is weighed a half: the byte offsets of the two groups' first blocks
    // in a texel row, whose sixteen texels the near bytes pick from;
    // kAlignedNoWindow at the even entry elsewhere. bx: the row's blocks.
    u32 bx;
    u16 nearAt[kAlignedGroups];
    // The same for the AVX-512 form's groups of 32 columns (kAlignedWide),
    // whose texels lie within eight blocks: the first block and the bytes
    // that pick each column's two from those blocks' 64 texels.
    u16 wideBlock[kAlignedGroups / 4];
    alignas(64) u8 widePick[2 * kAlignedColumns];
    // Both vector forms pick a column's two texels a and b into the low and
    // the high byte of its 16-bit lane and blend them as a 256 + k (b - a),
    // k and -k in signed bytes (`pairWeight`): (a, b, k) is (first, second,
    // w) for w below 128 and (second, first, 256 - w) above. A group of 32
    // with a weight of 128 (no signed byte) picks (first, second) and
    // weighs them with the weights (`wideHalf`).
    bool wideHalf[kAlignedGroups / 4];
    alignas(64) s8 pairWeight[2 * kAlignedColumns];
};

// A texel row blended across the columns of a table, for columns [from, to)
// of it (entries from the table's first column): first (256 - w) + second w,
// at most 255 x 256.
struct AlignedBlend
{
    s32 row;  // -1: none
    s32 from, to;
    alignas(64) u16 h[kAlignedColumns];
};

// One stage's texture.
struct AlignedTexture
{
    const u8* base;
    u32 bx, w, h;
    WrapMode wrapS, wrapT;
    u32 coord;
};

// The blends a row needs at once are two of a texture; a third slot keeps
// one of the row before for the other triangle.
constexpr u32 kAlignedBlends = 3;

// Tables the thread keeps from draw to draw (a draw takes up to one a
// triangle for each of its stages).
constexpr u32 kAlignedTables = ALIGNED_MOST * FUSED_STAGES;

// The texel places of one texture's samples on rows [from, to): each row's
// two texel rows and the second's weight. Kept from draw to draw like the
// columns' tables, so that a quad drawn again (a video's, every frame)
// finds them.
struct AlignedRows
{
    // What the table follows from: the t plane, the texture's height and wrap.
    AlignedPlane plane;
    u32 h;
    WrapMode wrap;
    u64 used;  // when a draw last took it (0: never made)
    s32 from, to;
    u16 first[EFB_HEIGHT];
    u16 second[EFB_HEIGHT];
    u8 weight[EFB_HEIGHT];
};

// Row tables the thread keeps: a draw takes up to one a triangle and stage,
// and a video frame's draws about twenty.
constexpr u32 kAlignedRowTables = 32;
static_assert(kAlignedRowTables >= ALIGNED_MOST * FUSED_STAGES);

struct AlignedScratch
{
    AlignedTexture tex[FUSED_STAGES];
    AlignedColumns tables[kAlignedTables];
    AlignedRows rowTables[kAlignedRowTables];
    u64 clock;
    AlignedBlend blends[ALIGNED_MOST][FUSED_STAGES][kAlignedBlends];
    alignas(64) s32 texRows[FUSED_STAGES][RUN_PIXELS];
    alignas(64) s32 out[4][RUN_PIXELS];
};

// A sampler the path reads as the general one does: level 0 of I8 texels,
// bilinear at every sample (no LOD), wrapped any way.
bool alignedSampler(const Sampler& smp)
{
    f32 bias = smp.lodBias;
    if (!(bias == bias))
        bias = 0.0f;
    const TexFilter f = bias <= 0.0f ? smp.magFilter : smp.minFilter;
    return smp.valid && !smp.needsLod && smp.format == TexFmt_I8 && (f == Filter_Linear || f == Filter_LinMipNear || f == Filter_LinMipLin) &&
           smp.levelWidth[0] <= kAlignedSide;
}

// s on a column (t on a row): the plane at the pixel's centre as a run's
// rows work it out, (c + dx x) + dy y. With dy zero, dy y is that zero for
// every row's y (above zero), and so for y = 0.5; the same for dx x.
f32 alignedAlongRow(const AlignedPlane& pl, f32 x) { return pl.c + pl.dx * x + pl.dy * 0.5f; }
f32 alignedDownColumn(const AlignedPlane& pl, f32 y) { return pl.c + pl.dx * 0.5f + pl.dy * y; }

// The table of a texture's columns [from, to) for the s plane sp.
void alignedColumnsOf(const AlignedTexture& tex, const AlignedPlane& sp, s32 from, s32 to, AlignedColumns& c)
{
    c.from = from;
    c.to = to;
    const u32 n = u32(std::max(to - from, 0));
    for (u32 i = 0; i < n; ++i)
    {
        u32 a, b;
        s32 w;
        texLinearPlace(alignedAlongRow(sp, f32(from + s32(i)) + 0.5f), tex.w, tex.wrapS, a, b, w);
        c.first[i] = u16(a);
        c.second[i] = u16(b);
        c.weight[i] = u16(w);
    }
    // The last groups' entries past the columns repeat the last column (up
    // to a whole group of 32, so that every group of either form holds
    // columns of the table).
    const u32 groups = (n + kAlignedWide - 1) / kAlignedWide * (kAlignedWide / kAlignedGroup);
    c.groups = groups;
    for (u32 i = n; i < groups * kAlignedGroup; ++i)
    {
        c.first[i] = c.first[n - 1];
        c.second[i] = c.second[n - 1];
        c.weight[i] = 0;
    }
    // Column i's texel a (low) or b.
    auto pairTexel = [&c](u32 i, bool low) -> u32 {
        const bool swap = !c.wideHalf[i / kAlignedWide] && c.weight[i] > 128;
        return low != swap ? c.first[i] : c.second[i];
    };
    u32 start = 0;
    for (u32 g = 0; g < groups / 4; ++g)
    {
        const u32 at = g * kAlignedWide;
        u32 lo = c.first[at], hi = c.first[at];
        for (u32 i = at; i < at + kAlignedWide; ++i)
        {
            lo = std::min(lo, std::min<u32>(c.first[i], c.second[i]));
            hi = std::max(hi, std::max<u32>(c.first[i], c.second[i]));
        }
        // A group whose texels lie within the blocks of the group before
        // takes them from there: a texture at half the columns' size or
        // less then loads its blocks once for two or three groups.
        if (!(g > 0 && c.wideBlock[g - 1] != kAlignedNoWindow && lo >= 8u * c.wideBlock[g - 1] && hi - 8u * c.wideBlock[g - 1] < 64))
            start = lo & ~7u;
        c.wideBlock[g] = hi - start < 64 ? u16(start / 8) : kAlignedNoWindow;
        bool half = false;
        for (u32 i = at; i < at + kAlignedWide; ++i)
            half = half || c.weight[i] == 128;
        c.wideHalf[g] = half;
        for (u32 i = at; i < at + kAlignedWide; ++i)
        {
            const s32 k = half ? 0 : (c.weight[i] < 128 ? c.weight[i] : 256 - c.weight[i]);
            c.pairWeight[2 * i] = s8(-k);
            c.pairWeight[2 * i + 1] = s8(k);
            c.widePick[2 * i] = u8((pairTexel(i, true) - start) & 63);
            c.widePick[2 * i + 1] = u8((pairTexel(i, false) - start) & 63);
        }
    }
    // Whether the vector forms weigh column i's texel a (low) or b by more
    // than zero, as far as a group's blocks go: b with k zero needs no place
    // in them (picked as zero, it adds nothing), which keeps a group of a
    // texel to a column placed off the texel grain within two blocks.
    // Groups weighed with the weights keep both.
    auto pairWeighed = [&c](u32 i, bool low) {
        const u32 w = c.weight[i];
        return low || c.wideHalf[i / kAlignedWide] || (w != 0 && w != 256);
    };
    for (u32 g = 0; g < groups; ++g)
    {
        const u32 at = g * kAlignedGroup;
        u32 lo = ~0u, hi = 0;
        for (u32 j = 2 * at; j < 2 * (at + kAlignedGroup); ++j)
            if (pairWeighed(j / 2, j % 2 == 0))
            {
                lo = std::min(lo, pairTexel(j / 2, j % 2 == 0));
                hi = std::max(hi, pairTexel(j / 2, j % 2 == 0));
            }
        const u32 start = lo & ~7u;
        c.block[g] = hi - start < 24 ? u16(start / 8) : kAlignedNoWindow;
        c.nearAt[g] = hi - start < 16 && start / 8 + 1 < tex.bx ? u16(4 * start) : kAlignedNoWindow;
        for (u32 j = 2 * at; j < 2 * (at + kAlignedGroup); ++j)
        {
            const u32 place = pairWeighed(j / 2, j % 2 == 0) ? pairTexel(j / 2, j % 2 == 0) - start : 24;
            c.nearPick[j] = place < 16 ? u8(place) : 0x80;
            c.farPick[j] = place >= 16 && place < 24 ? u8(place - 16) : 0x80;
        }
    }
    c.bx = tex.bx;
    for (u32 g = 0; g < groups; g += 2)
        if (c.nearAt[g + 1] == kAlignedNoWindow || c.wideHalf[g / 4])
            c.nearAt[g] = kAlignedNoWindow;
}

// Texel row y of the texture: its texel x at (x / 8) * 32 + x % 8.
const u8* alignedRow(const AlignedTexture& tex, u32 y) { return tex.base + size_t(y / 4) * tex.bx * 32 + (y % 4) * 8; }

// Entries [a, b) of a texel row's blend across a table, one by one.
void alignedBlendColumns(const u8* row, const AlignedColumns& c, u16* h, u32 a, u32 b)
{
    auto texel = [row](u32 x) { return row[(x / 8) * 32 + x % 8]; };
    for (u32 i = a; i < b; ++i)
        h[i] = u16(texel(c.first[i]) * (256 - c.weight[i]) + texel(c.second[i]) * c.weight[i]);
}

#if defined(__x86_64__) || defined(__i386__)
#define ALIGNED_AVX2 __attribute__((target("avx2")))

// Block k of a texel row of bx blocks, or (past the row's end, where the
// group reads none of it) its last.
ALIGNED_AVX2 inline __m128i alignedBlock(const u8* row, u32 bx, u32 k)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 32 * size_t(k < bx ? k : bx - 1)));
}
ALIGNED_AVX2 inline __m256i alignedLoad(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }

// Texels [8 k, 8 k + 16) of a texel row, the two blocks from byte `at`.
ALIGNED_AVX2 inline __m128i alignedTwoBlocks(const u8* row, u32 at)
{
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(first), reinterpret_cast<const double*>(row + at + 32)));
}

// The pair of groups from the even group g, as alignedBlendAvx2 says, each
// group's 24 texels from its three blocks, or one by one.
__attribute__((target("avx2"), noinline)) void alignedBlendPairAvx2(const u8* row, const u8* ahead, u32 bx, const AlignedColumns& c, u16* h, u32 g)
{
    const __m256i whole = _mm256_set1_epi16(256), lowByte = _mm256_set1_epi16(0xFF);
    const u16 b0 = c.block[g], b1 = c.block[g + 1];
    if (b0 == kAlignedNoWindow || b1 == kAlignedNoWindow)
    {
        alignedBlendColumns(row, c, h, g * kAlignedGroup, (g + 2) * kAlignedGroup);
        return;
    }
    const u32 at = g * kAlignedGroup;
    if (ahead != nullptr)
        _mm_prefetch(reinterpret_cast<const char*>(ahead + 32 * size_t(b0)), _MM_HINT_T1);
    const __m256i nearBlocks =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(alignedBlock(row, bx, b0), alignedBlock(row, bx, b0 + 1u))),
                                _mm_unpacklo_epi64(alignedBlock(row, bx, b1), alignedBlock(row, bx, b1 + 1u)), 1);
    const __m256i farBlocks = _mm256_inserti128_si256(_mm256_castsi128_si256(alignedBlock(row, bx, b0 + 2u)), alignedBlock(row, bx, b1 + 2u), 1);
    const __m256i pair = _mm256_or_si256(_mm256_shuffle_epi8(nearBlocks, alignedLoad(c.nearPick + 2 * at)),
                                         _mm256_shuffle_epi8(farBlocks, alignedLoad(c.farPick + 2 * at)));
    __m256i blend;
    if (!c.wideHalf[g / 4])
        blend = _mm256_add_epi16(_mm256_slli_epi16(pair, 8), _mm256_maddubs_epi16(pair, alignedLoad(c.pairWeight + 2 * at)));
    else
    {
        const __m256i weight = alignedLoad(c.weight + at);
        blend = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(pair, lowByte), _mm256_sub_epi16(whole, weight)),
                                 _mm256_mullo_epi16(_mm256_srli_epi16(pair, 8), weight));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + at), blend);
}

// The groups holding entries [a, b), two at a time from an even one (the
// two then lie in one group of 32 and are weighed alike): each group's
// texels from its blocks, its columns' two picked into the bytes of their
// 16-bit lanes and weighed as AlignedColumns says (every product and the sum
// below 2^16). A pair whose groups' texels lie within their first two
// blocks (as they do where a column is a texel wide or more) takes those
// sixteen texels alone; other pairs go to alignedBlendPairAvx2.
ALIGNED_AVX2 void alignedBlendAvx2(const u8* row, const u8* ahead, u32 bx, const AlignedColumns& c, u16* h, u32 a, u32 b)
{
    // Lines of the row itself are asked for where there is no next row.
    const u8* const next = ahead != nullptr ? ahead : row;
    const u32 end = (b + kAlignedGroup - 1) / kAlignedGroup;
    for (u32 g = a / kAlignedGroup & ~1u; g < end; g += 2)
    {
        const u32 near0 = c.nearAt[g];
        if (near0 == kAlignedNoWindow)
        {
            alignedBlendPairAvx2(row, ahead, bx, c, h, g);
            continue;
        }
        const u32 at = g * kAlignedGroup;
        _mm_prefetch(reinterpret_cast<const char*>(next + near0), _MM_HINT_T1);
        const __m256i nearBlocks = _mm256_inserti128_si256(_mm256_castsi128_si256(alignedTwoBlocks(row, near0)), alignedTwoBlocks(row, c.nearAt[g + 1]), 1);
        const __m256i pair = _mm256_shuffle_epi8(nearBlocks, alignedLoad(c.nearPick + 2 * at));
        const __m256i blend = _mm256_add_epi16(_mm256_slli_epi16(pair, 8), _mm256_maddubs_epi16(pair, alignedLoad(c.pairWeight + 2 * at)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + at), blend);
    }
}

// A row's samples from the blends of its two texel rows: (top (256 - wy) +
// bottom wy + 32768) >> 16, as texBilinear weighs them, eight at a time
// on 32-bit lanes; with wy zero, (top + 128) >> 8. n rounded up to eight
// (the rows hold RUN_PIXELS).
ALIGNED_AVX2 void alignedDownAvx2(const u16* top, const u16* bottom, s32 wy, u32 n, s32* out)
{
    const __m256i half = _mm256_set1_epi32(32768), k0 = _mm256_set1_epi32(256 - wy), k1 = _mm256_set1_epi32(wy);
    for (u32 i = 0; i < n; i += 8)
    {
        const __m256i t = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)));
        __m256i v;
        if (wy == 0)
            v = _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_set1_epi32(128)), 8);
        else
        {
            const __m256i u = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)));
            v = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(t, k0), _mm256_mullo_epi32(u, k1)), half), 16);
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
}

// Shaded pixels (lanes 0..255) replaced in a row, eight at a time; the
// last few one by one.
ALIGNED_AVX2 void alignedWriteAvx2(const s32 (*shaded)[RUN_PIXELS], u32 n, u8* to)
{
    u32 i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i r = _mm256_load_si256(reinterpret_cast<const __m256i*>(shaded[0] + i));
        const __m256i g = _mm256_load_si256(reinterpret_cast<const __m256i*>(shaded[1] + i));
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(shaded[2] + i));
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(shaded[3] + i));
        const __m256i v = _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)), _mm256_or_si256(_mm256_slli_epi32(b, 16), _mm256_slli_epi32(a, 24)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i), v);
    }
    for (; i < n; ++i)
    {
        to[4 * i] = u8(shaded[0][i]);
        to[4 * i + 1] = u8(shaded[1][i]);
        to[4 * i + 2] = u8(shaded[2][i]);
        to[4 * i + 3] = u8(shaded[3][i]);
    }
}

#define ALIGNED_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))
// The compiler's AVX-512 forms start from an undefined register it then
// takes as maybe uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// alignedBlendAvx2 32 columns at a time: the eight blocks of a group's row
// taken into 64 texels in order, each column's two permuted into the bytes
// of its 16-bit lane and weighed as its table says. A group without its
// blocks goes to the AVX2 form. row is texel row
// `line` (0..3) of its row of blocks.
ALIGNED_AVX512 void alignedBlendAvx512(const u8* row, u32 line, const u8* ahead, u32 bx, const AlignedColumns& c, u16* h, u32 a, u32 b)
{
    const __m512i whole = _mm512_set1_epi16(256), lowByte = _mm512_set1_epi16(0xFF);
    // A group's blocks lie one after another from the first's start, two to
    // a 64-byte line, the row's texels at qwords line and line + 4 of each:
    // loads and a qword permute of each pair of lines put them in order,
    // which this host does much faster than a gather.
    const u8* const blocks = row - 8 * line;
    const __m512i inOrder = _mm512_add_epi64(_mm512_setr_epi64(0, 4, 8, 12, 0, 4, 8, 12), _mm512_set1_epi64(s64(line)));
    // The 64 texels of the blocks from `taken` on.
    u32 taken = kAlignedNoWindow;
    __m512i texels = _mm512_setzero_si512();
    const u32 end = (b + kAlignedWide - 1) / kAlignedWide;
    for (u32 g = a / kAlignedWide; g < end; ++g)
    {
        const u32 at = g * kAlignedWide;
        const u16 first = c.wideBlock[g];
        if (first == kAlignedNoWindow)
        {
            alignedBlendAvx2(row, ahead, bx, c, h, at, at + kAlignedWide);
            continue;
        }
        if (first != taken)
        {
            taken = first;
            // The blocks' lines in the next row of blocks, to be read a few
            // texel rows on.
            if (ahead != nullptr)
                for (u32 k = 0; k < 4; ++k)
                    _mm_prefetch(reinterpret_cast<const char*>(ahead + 32 * size_t(first) + 64 * k), _MM_HINT_T1);
            const u8* const from = blocks + 32 * size_t(first);
            if (u32(first) + 8 <= bx)
                texels = _mm512_mask_blend_epi64(0xF0, _mm512_permutex2var_epi64(_mm512_loadu_si512(from), inOrder, _mm512_loadu_si512(from + 64)),
                                                 _mm512_permutex2var_epi64(_mm512_loadu_si512(from + 128), inOrder, _mm512_loadu_si512(from + 192)));
            else
            {
                // Of the blocks past the row's end (read by no column)
                // nothing is read.
                const __mmask32 qwords = (1u << (4 * (bx - first))) - 1;
                auto lines = [&](u32 k) ALIGNED_AVX512 {
                    return _mm512_permutex2var_epi64(_mm512_maskz_loadu_epi64(__mmask8(qwords >> (16 * k)), from + 128 * k), inOrder,
                                                     _mm512_maskz_loadu_epi64(__mmask8(qwords >> (16 * k + 8)), from + 128 * k + 64));
                };
                texels = _mm512_mask_blend_epi64(0xF0, lines(0), lines(1));
            }
        }
        const __m512i pair = _mm512_permutexvar_epi8(_mm512_load_si512(c.widePick + 2 * at), texels);
        __m512i blend;
        if (!c.wideHalf[g])
            blend = _mm512_add_epi16(_mm512_slli_epi16(pair, 8), _mm512_maddubs_epi16(pair, _mm512_load_si512(c.pairWeight + 2 * at)));
        else
        {
            const __m512i weight = _mm512_load_si512(c.weight + at);
            blend = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(pair, lowByte), _mm512_sub_epi16(whole, weight)),
                                     _mm512_mullo_epi16(_mm512_srli_epi16(pair, 8), weight));
        }
        _mm512_storeu_si512(h + at, blend);
    }
}

// alignedDownAvx2 sixteen at a time; n rounded up to sixteen.
ALIGNED_AVX512 void alignedDownAvx512(const u16* top, const u16* bottom, s32 wy, u32 n, s32* out)
{
    const __m512i half = _mm512_set1_epi32(32768), k0 = _mm512_set1_epi32(256 - wy), k1 = _mm512_set1_epi32(wy);
    for (u32 i = 0; i < n; i += 16)
    {
        const __m512i t = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i)));
        __m512i v;
        if (wy == 0)
            v = _mm512_srli_epi32(_mm512_add_epi32(t, _mm512_set1_epi32(128)), 8);
        else
        {
            const __m512i u = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i)));
            v = _mm512_srli_epi32(_mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(t, k0), _mm512_mullo_epi32(u, k1)), half), 16);
        }
        _mm512_store_si512(out + i, v);
    }
}
#pragma GCC diagnostic pop

// The blend of texel row y over entries [a, b) of the table, from the slot
// that holds it or one whose row is not `keep`.
__attribute__((noinline)) const u16* alignedBlendMade(const AlignedTexture& tex, const AlignedColumns& c, AlignedBlend (&slots)[kAlignedBlends], u32 y,
                                                      s32 keep, u32 a, u32 b, bool wide)
{
    AlignedBlend* slot = nullptr;
    for (AlignedBlend& s : slots)
        if (s.row == s32(y))
            slot = &s;
    // The same texel row of the next row of blocks, whose lines are asked
    // for as this one is read: the rows go down the texture.
    const u8* const row = alignedRow(tex, y);
    const u8* const ahead = (y / 4 + 1) * 4 < tex.h ? row + size_t(tex.bx) * 32 : nullptr;
    auto blend = [&](u32 from, u32 to) {
        if (wide)
            alignedBlendAvx512(row, y % 4, ahead, tex.bx, c, slot->h, from, to);
        else
            alignedBlendAvx2(row, ahead, tex.bx, c, slot->h, from, to);
    };
    // The forms blend whole groups (of 32 or of two of 8): the entries they
    // reach, as far as the table's columns go, are held too.
    const u32 unit = wide ? kAlignedWide : 2 * kAlignedGroup;
    const u32 columns = u32(c.to - c.from);
    auto reach = [&](u32 from, u32 to, s32& held, s32& heldTo) {
        blend(from, to);
        held = s32(from & ~(unit - 1));
        heldTo = s32(std::min((to + unit - 1) & ~(unit - 1), columns));
    };
    if (slot != nullptr)
    {
        if (u32(slot->from) <= a && b <= u32(slot->to))
            return slot->h;
        s32 from = slot->from, to = slot->to, unused;
        if (a < u32(slot->from))
            reach(a, u32(slot->from), from, unused);
        if (b > u32(slot->to))
            reach(u32(slot->to), b, unused, to);
        slot->from = from;
        slot->to = to;
        return slot->h;
    }
    for (AlignedBlend& s : slots)
        if (slot == nullptr || (s.row != keep && (slot->row == keep || s.row < 0)))
            slot = &s;
    reach(a, b, slot->from, slot->to);
    slot->row = s32(y);
    return slot->h;
}

// alignedBlendMade, which most rows find made in full: a slot's row is in
// no other slot.
inline const u16* alignedBlendOf(const AlignedTexture& tex, const AlignedColumns& c, AlignedBlend (&slots)[kAlignedBlends], u32 y, s32 keep, u32 a,
                                 u32 b, bool wide)
{
    for (const AlignedBlend& s : slots)
        if (s.row == s32(y) && u32(s.from) <= a && b <= u32(s.to))
            return s.h;
    return alignedBlendMade(tex, c, slots, y, keep, a, b, wide);
}
#endif

bool alignedSamePlane(const AlignedPlane& a, const AlignedPlane& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One of the thread's kept tables that `holds` is true of, taken for this
// draw, or else the one taken longest ago, made anew by `make` (never one
// taken for this draw: a draw takes no more than there are).
template <typename Table, size_t N, typename Holds, typename Make>
Table& alignedKept(Table (&kept)[N], u64& clock, Holds holds, Make make)
{
    Table* oldest = &kept[0];
    for (Table& t : kept)
    {
        if (t.used != 0 && holds(t))
        {
            t.used = ++clock;
            return t;
        }
        oldest = t.used < oldest->used ? &t : oldest;
    }
    make(*oldest);
    oldest->used = ++clock;
    return *oldest;
}

// A table of the texture's columns [from, to) for the s plane sp.
const AlignedColumns& alignedTableFor(AlignedScratch& sc, const AlignedTexture& tex, const AlignedPlane& sp, s32 from, s32 to)
{
    return alignedKept(
        sc.tables, sc.clock,
        [&](const AlignedColumns& c) {
            return alignedSamePlane(c.plane, sp) && c.w == tex.w && c.bx == tex.bx && c.wrap == tex.wrapS && c.from <= from && to <= c.to;
        },
        [&](AlignedColumns& c) {
            alignedColumnsOf(tex, sp, from, to, c);
            c.plane = sp;
            c.w = tex.w;
            c.wrap = tex.wrapS;
        });
}

// A table of the texture's rows [from, to) for the t plane tp, each row's
// places as texLinearPlace puts them.
const AlignedRows& alignedRowsFor(AlignedScratch& sc, const AlignedTexture& tex, const AlignedPlane& tp, s32 from, s32 to)
{
    return alignedKept(
        sc.rowTables, sc.clock,
        [&](const AlignedRows& r) { return alignedSamePlane(r.plane, tp) && r.h == tex.h && r.wrap == tex.wrapT && r.from <= from && to <= r.to; },
        [&](AlignedRows& r) {
            r.plane = tp;
            r.h = tex.h;
            r.wrap = tex.wrapT;
            r.from = from;
            r.to = std::max(from, to);
            for (s32 row = from; row < to; ++row)
            {
                u32 a, b;
                s32 w;
                texLinearPlace(alignedDownColumn(tp, f32(row + 0.5)), tex.h, tex.wrapT, a, b, w);
                r.first[row - from] = u16(a);
                r.second[row - from] = u16(b);
                r.weight[row - from] = u8(w);
            }
        });
}

// The textured stages of a program, a bit each.
u32 alignedTextured(const PixelProgram& p)
{
    u32 textured = 0;
    for (u32 s = 0; s < p.stageCount; ++s)
        if (p.stages[s].map >= 0 && p.stages[s].coord >= 0)
            textured |= 1u << s;
    return textured;
}
} // namespace

void allowAlignedQuads(bool allowed) { g_alignedQuads.store(allowed, std::memory_order_relaxed); }
bool alignedQuadsAllowed() { return g_alignedQuads.load(std::memory_order_relaxed); }
u64 alignedDraws() { return g_alignedDraws.load(std::memory_order_relaxed); }

bool alignedProgramApplies(const PixelProgram& p)
{
#if defined(__x86_64__) || defined(__i386__)
    if (!alignedQuadsAllowed() || !tevFusedApplies(p.fused) || p.indirect || p.missingTexture || p.rasUsed)
        return false;
    if (!p.colorUpdate || !p.alphaUpdate || p.rgb565 || p.blendMode != Blend_None)
        return false;
    if (p.zCompare && !(p.zFunc == Compare_Always && !p.zUpdate))
        return false;
    if (!(p.alphaComp[0] == Compare_Always && p.alphaComp[1] == Compare_Always &&
          (p.alphaOp == AlphaOp_And || p.alphaOp == AlphaOp_Or || p.alphaOp == AlphaOp_Xnor)))
        return false;
    if (p.stageCount > FUSED_STAGES)
        return false;
    // The fused chain may read the texture rows of textured stages alone
    // (an I8 texture's lanes share its first row).
    u32 rows = 0;
    for (u32 s = 0; s < p.stageCount; ++s)
    {
        const CompiledStage& st = p.stages[s];
        if (!(st.map >= 0 && st.coord >= 0))
            continue;
        if (st.indirect || ATTR_TEX + 3 * u32(st.coord) + 2 >= p.attrCount || !alignedSampler(p.samplers[st.map]))
            return false;
        rows |= 1u << (4 + 4 * s);
    }
    return rows != 0 && (p.fused.rowMask & ~rows) == 0;
#else
    (void)p;
    return false;
#endif
}

bool alignedPlanesApply(const PixelProgram& p, const AlignedTriangle& tri)
{
    for (u32 m = alignedTextured(p); m != 0; m &= m - 1)
    {
        const AlignedPlane* const pl = tri.coord[p.stages[__builtin_ctz(m)].coord];
        if (pl[0].dy != 0.0f || pl[1].dx != 0.0f || !(pl[2].dx == 0.0f && pl[2].dy == 0.0f && pl[2].c == 1.0f))
            return false;
    }
    return true;
}

void alignedDraw(u8* colorBase, const PixelProgram& p, const AlignedTriangle* tris, u32 count, s32 rowFrom, s32 rowTo, AlignedCover cover,
                 const void* argument)
{
#if defined(__x86_64__) || defined(__i386__)
    g_alignedDraws.fetch_add(count, std::memory_order_relaxed);
    const bool wide = hostHasAvx512();
    const u32 textured = alignedTextured(p);
    thread_local std::unique_ptr<AlignedScratch> t_scratch;
    if (!t_scratch)
        t_scratch = std::make_unique<AlignedScratch>();
    AlignedScratch& sc = *t_scratch;
    // Each triangle's table of each stage's columns, and which triangle's
    // blends it reads: those of the first whose s plane is its own, whose
    // table then spans every triangle with that plane.
    const AlignedColumns* tables[ALIGNED_MOST][FUSED_STAGES] = {};
    const AlignedRows* rowTables[ALIGNED_MOST][FUSED_STAGES] = {};
    u32 blendsOf[ALIGNED_MOST][FUSED_STAGES] = {};
    for (u32 m = textured; m != 0; m &= m - 1)
    {
        const u32 s = u32(__builtin_ctz(m));
        const CompiledStage& st = p.stages[s];
        const Sampler& smp = p.samplers[st.map];
        AlignedTexture& tex = sc.tex[s];
        tex.base = smp.data + smp.levelOffset[0];
        tex.bx = smp.levelBlocksX[0];
        tex.w = smp.levelWidth[0];
        tex.h = smp.levelHeight[0];
        tex.wrapS = smp.wrapS;
        tex.wrapT = smp.wrapT;
        tex.coord = u32(st.coord);
        s32 from[ALIGNED_MOST], to[ALIGNED_MOST];
        for (u32 k = 0; k < count; ++k)
        {
            rowTables[k][s] = &alignedRowsFor(sc, tex, tris[k].coord[tex.coord][1], rowFrom, rowTo);
            for (AlignedBlend& b : sc.blends[k][s])
                b.row = -1;
            u32 owner = 0;
            while (owner < k && !alignedSamePlane(tris[owner].coord[tex.coord][0], tris[k].coord[tex.coord][0]))
                ++owner;
            blendsOf[k][s] = owner;
            from[k] = tris[k].lo;
            to[k] = tris[k].hi;
            from[owner] = std::min(from[owner], tris[k].lo);
            to[owner] = std::max(to[owner], tris[k].hi);
        }
        for (u32 k = 0; k < count; ++k)
            if (blendsOf[k][s] == k)
                tables[k][s] = &alignedTableFor(sc, tex, tris[k].coord[tex.coord][0], from[k], to[k]);
        for (u32 k = 0; k < count; ++k)
            tables[k][s] = tables[blendsOf[k][s]][s];
    }

    // Where every coordinate a stage reads has the same planes on two
    // triangles, a pixel both cover gets the same bytes from either (they
    // follow from those planes and the pixel's place alone), so a row's
    // spans of the two, one after the other among its spans and without a
    // gap between them, are one span, drawn once with the first's tables
    // (which span both).
    bool alike[ALIGNED_MOST][ALIGNED_MOST] = {};
    for (u32 k = 0; k < count; ++k)
        for (u32 j = k + 1; j < count; ++j)
        {
            bool same = true;
            for (u32 m = textured; m != 0 && same; m &= m - 1)
            {
                const u32 coord = sc.tex[__builtin_ctz(m)].coord;
                same = std::memcmp(tris[k].coord[coord], tris[j].coord[coord], sizeof tris[k].coord[coord]) == 0;
            }
            alike[k][j] = same;
        }

    const bool stepped = tevFusedSteppedApplies(p.fused);
    TevSteppedRow steps[FUSED_ROWS] = {};
    const s32* rows[FUSED_ROWS];
    for (u32 r = 0; r < FUSED_ROWS; ++r)
        rows[r] = sc.texRows[0];
    for (u32 m = textured; m != 0; m &= m - 1)
        rows[4 + 4 * __builtin_ctz(m)] = sc.texRows[__builtin_ctz(m)];

    for (s32 row = rowFrom; row < rowTo; ++row)
    {
        s32 lo[ALIGNED_MOST] = {}, hi[ALIGNED_MOST] = {};
        cover(argument, row, lo, hi);
        // The row's spans in the triangles' order, each drawn by the first
        // triangle of its span.
        u32 spans = 0, by[ALIGNED_MOST];
        for (u32 k = 0; k < count; ++k)
        {
            if (!(lo[k] < hi[k]))
                continue;
            if (spans != 0)
            {
                const u32 j = by[spans - 1];
                if (alike[j][k] && lo[k] <= hi[j] && lo[j] <= hi[k])
                {
                    lo[j] = std::min(lo[j], lo[k]);
                    hi[j] = std::max(hi[j], hi[k]);
                    continue;
                }
            }
            by[spans++] = k;
        }
        for (u32 n = 0; n < spans; ++n)
        {
            const u32 k = by[n];
            // Each texture's two texel rows and the second's weight.
            const u16* top[FUSED_STAGES] = {};
            const u16* bottom[FUSED_STAGES] = {};
            s32 down[FUSED_STAGES] = {};
            for (u32 m = textured; m != 0; m &= m - 1)
            {
                const u32 s = u32(__builtin_ctz(m));
                AlignedTexture& tex = sc.tex[s];
                const u32 t = blendsOf[k][s];
                const AlignedColumns& c = *tables[k][s];
                const AlignedRows& r = *rowTables[k][s];
                const u32 ya = r.first[row - r.from], yb = r.second[row - r.from];
                down[s] = r.weight[row - r.from];
                const u32 a = u32(lo[k] - c.from), b = u32(hi[k] - c.from);
                top[s] = alignedBlendOf(tex, c, sc.blends[t][s], ya, down[s] != 0 ? s32(yb) : -1, a, b, wide) + a;
                bottom[s] = down[s] != 0 ? alignedBlendOf(tex, c, sc.blends[t][s], yb, s32(ya), a, b, wide) + a : top[s];
            }
            u8* const line = colorBase + (size_t(u32(row)) * EFB_WIDTH + u32(lo[k])) * 4;
            if (stepped)
            {
                // The step, the stages and the write in one pass.
                for (u32 m = textured; m != 0; m &= m - 1)
                {
                    const u32 s = u32(__builtin_ctz(m));
                    steps[4 + 4 * s] = TevSteppedRow{top[s], bottom[s], down[s]};
                }
                tevFusedSteppedRun(p.fused, steps, u32(hi[k] - lo[k]), line);
                continue;
            }
            for (u32 i = 0, n = u32(hi[k] - lo[k]); i < n; i += RUN_PIXELS)
            {
                const u32 run = std::min(RUN_PIXELS, n - i);
                for (u32 m = textured; m != 0; m &= m - 1)
                {
                    const u32 s = u32(__builtin_ctz(m));
                    if (wide)
                        alignedDownAvx512(top[s] + i, bottom[s] + i, down[s], run, sc.texRows[s]);
                    else
                        alignedDownAvx2(top[s] + i, bottom[s] + i, down[s], run, sc.texRows[s]);
                }
                tevFusedRun(p.fused, rows, 0, run, sc.out);
                alignedWriteAvx2(sc.out, run, line + 4 * i);
            }
        }
    }
#else
    (void)colorBase, (void)p, (void)tris, (void)count, (void)rowFrom, (void)rowTo, (void)cover, (void)argument;
#endif
}

} // namespace gx
