#include "platform/gx/GxInternal.h"

#include <array>
#include <atomic>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{

namespace
{
TevInput tevColorInput(TevColorArg arg)
{
    switch (arg)
    {
    case CC_CPrev: return {Slot_Prev, {0, 1, 2}};
    case CC_APrev: return {Slot_Prev, {3, 3, 3}};
    case CC_C0: return {Slot_Reg0, {0, 1, 2}};
    case CC_A0: return {Slot_Reg0, {3, 3, 3}};
    case CC_C1: return {Slot_Reg1, {0, 1, 2}};
    case CC_A1: return {Slot_Reg1, {3, 3, 3}};
    case CC_C2: return {Slot_Reg2, {0, 1, 2}};
    case CC_A2: return {Slot_Reg2, {3, 3, 3}};
    case CC_TexC: return {Slot_Tex, {0, 1, 2}};
    case CC_TexA: return {Slot_Tex, {3, 3, 3}};
    case CC_RasC: return {Slot_Ras, {0, 1, 2}};
    case CC_RasA: return {Slot_Ras, {3, 3, 3}};
    case CC_One: return {Slot_Const, {0, 0, 0}};
    case CC_Half: return {Slot_Const, {1, 1, 1}};
    case CC_Konst: return {Slot_Konst, {0, 1, 2}};
    default: return {Slot_Const, {2, 2, 2}};
    }
}

TevInput tevAlphaInput(TevAlphaArg arg)
{
    switch (arg)
    {
    case CA_APrev: return {Slot_Prev, {3, 3, 3}};
    case CA_A0: return {Slot_Reg0, {3, 3, 3}};
    case CA_A1: return {Slot_Reg1, {3, 3, 3}};
    case CA_A2: return {Slot_Reg2, {3, 3, 3}};
    case CA_TexA: return {Slot_Tex, {3, 3, 3}};
    case CA_RasA: return {Slot_Ras, {3, 3, 3}};
    case CA_Konst: return {Slot_Konst, {3, 3, 3}};
    default: return {Slot_Const, {2, 2, 2}};
    }
}

// Value of a konst selection in one lane (0..3 = r, g, b, a of the whole colour).
s16 tevKonstValue(const u32 konst[4], KonstSel sel, u32 lane)
{
    static const s16 kFractions[8] = {255, 223, 191, 159, 128, 96, 64, 32};
    if (sel <= KSel_1_8)
        return kFractions[sel];
    u32 k = 0;
    u32 channel = lane;
    if (sel <= KSel_K3)
        k = sel - KSel_K0;
    else
    {
        const u32 rel = sel - KSel_K0_R;
        k = rel % 4;
        channel = rel / 4;
    }
    return s16((konst[k] >> (24 - 8 * channel)) & 0xFF);
}

s16 tevBias(TevBias bias) { return bias == Bias_AddHalf ? 128 : (bias == Bias_SubHalf ? -128 : 0); }

#if defined(__SSE2__)
// The low bytes of eight (or, with `eight` false, four) inputs on 16-bit lanes.
inline __m128i tevBytes16(const s32* p, bool eight)
{
    const __m128i mask = _mm_set1_epi32(0xFF);
    const __m128i lo = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
    const __m128i hi = eight ? _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), mask) : _mm_setzero_si128();
    return _mm_packs_epi32(lo, hi);
}

// x / 255 floored on unsigned 16-bit lanes of x up to 65152 (a lerp, at
// most 255 x 255, plus its rounding): the high half of (x + 1) 257 is it
// exactly over that range.
inline __m128i tevDiv255(__m128i x) { return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_set1_epi16(257)); }

// (a (255 - c) + b c + 127) / 255 floored, on 16-bit lanes of bytes: the
// lerp is at most 255 x 255, so every product and the sum fit unsigned
// 16-bit lanes.
inline __m128i tevLerpQuotient16(__m128i va, __m128i vb, __m128i vc)
{
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(va, _mm_sub_epi16(_mm_set1_epi16(255), vc)), _mm_mullo_epi16(vb, vc));
    return tevDiv255(_mm_add_epi16(v, _mm_set1_epi16(127)));
}

// tevCombine at scale 1, 2 or 4 (1 << Shift) for eight (or four) pixels:
// with the lerp L and k = d + bias, the dividend 2^Shift 2 (255 k +/- L) + 255
// over 510 splits into the whole 2^Shift k and the rounding of +/-2^Shift L
// alone, which is +/-floor((2^Shift L + 127) / 255) either way (never a
// half). With L = 255 q + r that is 2^Shift q plus the number of steps
// r passes: r >= 128 at scale 1; 64 and 192 at scale 2; 32, 96, 160 and 224
// at scale 4. Held to its range after, as the combine's clamped dividend
// gives it. k goes to 16 bits with saturation, harmless as the result is
// held to at most +/-1024 anyway.
template <u32 Shift, bool Subtract, bool Clamp>
inline void tevCombineShifted(const s32* a, const s32* b, const s32* c, const s32* d, s32 bias, bool eight, s32* out)
{
    const __m128i va = tevBytes16(a, eight), vb = tevBytes16(b, eight), vc = tevBytes16(c, eight);
    __m128i rounded;
    if constexpr (Shift == 0)
        rounded = tevLerpQuotient16(va, vb, vc);
    else
    {
        const __m128i lerp = _mm_add_epi16(_mm_mullo_epi16(va, _mm_sub_epi16(_mm_set1_epi16(255), vc)), _mm_mullo_epi16(vb, vc));
        const __m128i q = tevDiv255(lerp);
        const __m128i r = _mm_sub_epi16(lerp, _mm_sub_epi16(_mm_slli_epi16(q, 8), q));
        // Each threshold passed is a compare's -1 taken away.
        rounded = _mm_slli_epi16(q, Shift);
        for (s16 step = s16(128 >> Shift); step < 255; step = s16(step + (256 >> Shift)))
            rounded = _mm_sub_epi16(rounded, _mm_cmpgt_epi16(r, _mm_set1_epi16(s16(step - 1))));
    }
    const __m128i offset = _mm_set1_epi32(bias);
    const __m128i dLo = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)), offset);
    const __m128i dHi = eight ? _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4)), offset) : _mm_setzero_si128();
    __m128i base = _mm_packs_epi32(dLo, dHi);
    for (u32 k = 0; k < Shift; ++k)
        base = _mm_adds_epi16(base, base);
    __m128i v = Subtract ? _mm_subs_epi16(base, rounded) : _mm_adds_epi16(base, rounded);
    v = _mm_min_epi16(_mm_max_epi16(v, _mm_set1_epi16(Clamp ? 0 : -1024)), _mm_set1_epi16(Clamp ? 255 : 1023));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
    if (eight)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
}
#endif

// How an operation's rounded lerp is found: read (as b), or worked out from
// b c, or from a (255 - c) + b c.
enum TevFusedLerp : u32
{
    FusedLerp_Given,
    FusedLerp_AZero,
    FusedLerp_Full,
    FusedLerp_Count,
};

// Where an operation's result goes: its slot, its slot and its low bytes
// (into the next slot), or straight into the shaded colour's row of its
// lane, widened to 32 bits (it lies within 0..255, and nothing else reads it).
enum TevFusedOut : u32
{
    FusedOut_Slot,
    FusedOut_Bytes,
    FusedOut_Row,
    FusedOut_Count,
};

// The kinds of operation: the lanes by the terms their d carries, shift
// (scale 1, 2, 4), subtract, clamp, lerp and output, then the rounded lerps
// by shift and a zero.
constexpr u32 kFusedLaneForms = 3 * 2 * 2 * FusedLerp_Count * FusedOut_Count;
constexpr u32 kFusedLaneKinds = kFusedLaneForms * (FUSED_TERMS + 1);
constexpr u32 kFusedKinds = kFusedLaneKinds + 3 * 2;
constexpr u32 tevFusedLaneKind(u32 terms, u32 shift, bool subtract, bool clamp, u32 lerp, u32 out)
{
    return ((((terms * 3 + shift) * 2 + subtract) * 2 + clamp) * FusedLerp_Count + lerp) * FusedOut_Count + out;
}
constexpr u32 tevFusedRoundKind(u32 shift, bool aZero) { return kFusedLaneKinds + shift * 2 + aZero; }

// What a kind of operation does (see tevFusedLaneKind), or, with round,
// the rounded lerp alone.
struct TevFusedForm
{
    bool round;
    u32 shift;
    bool subtract, clamp;
    u32 lerp, out, terms;
};
constexpr TevFusedForm tevFusedFormOf(u32 kind)
{
    if (kind >= kFusedLaneKinds)
        return {true, (kind - kFusedLaneKinds) / 2, false, false, (kind - kFusedLaneKinds) % 2 != 0 ? FusedLerp_AZero : FusedLerp_Full,
                FusedOut_Slot, 0};
    constexpr u32 out = FusedOut_Count, lerp = FusedLerp_Count;
    return {false, (kind / (2 * 2 * lerp * out)) % 3, (kind / (2 * lerp * out)) % 2 != 0, (kind / (lerp * out)) % 2 != 0, (kind / out) % lerp,
            kind % out, kind / kFusedLaneForms};
}

// A fused program's structure with its values (constants, biases) left
// out: each operation's kind, what it reads, its terms' signs and its
// bounds, and what is shaded. Values are named by kind, then order: the
// rows read, as rowList lists them, from 0; the constants, in the order
// they are first read, from kShapeFirstConstant; operation o's result at
// kShapeFirstResult + o and its low bytes at kShapeFirstBytes + o. A
// program of a shape compiled in (kTevShapes) runs in one pass over the
// run's blocks with its values in registers, where one pass per operation
// would keep them in the thread's slots.
constexpr u32 kShapeOps = FUSED_SHAPE_OPS, kShapeRows = 8, kShapeConstants = FUSED_SHAPE_CONSTANTS;
constexpr u32 kShapeFirstConstant = kShapeRows, kShapeFirstResult = kShapeFirstConstant + kShapeConstants;
constexpr u32 kShapeFirstBytes = kShapeFirstResult + kShapeOps, kShapeValues = kShapeFirstBytes + kShapeOps;
struct TevShapeOp
{
    u16 kind;
    u8 at[4];
    u8 term[FUSED_TERMS][2];
    u8 termSubtracted;  // bit per term taken away
    s16 lowest, highest;
    constexpr bool operator==(const TevShapeOp&) const = default;
};
struct TevShape
{
    u8 rowCount, constCount, opCount;
    TevShapeOp ops[kShapeOps];
    u8 result[4];
    bool resultClamp[4];
    constexpr bool operator==(const TevShape&) const = default;
};

// The video's conversion (three intensity planes weighed by konsts, the
// luma doubled, alpha into green): its chroma stages fold into the luma
// stage, whose three lanes share the luma's rounding.
constexpr TevShape tevVideoShape()
{
    // The rows: Cb, Cr, Y; the constants: Y's weight, a zero d, red's Cr
    // weight, alpha's Cb and Cr weights, the shaded alpha.
    constexpr u8 cb = 0, cr = 1, y = 2, yWeight = kShapeFirstConstant, zero = yWeight + 1, crRed = zero + 1, cbAlpha = crRed + 1,
                 crAlpha = cbAlpha + 1, alpha = crAlpha + 1, luma = kShapeFirstResult;
    const auto lane = [](u32 terms) { return u16(tevFusedLaneKind(terms, 1, false, true, FusedLerp_Given, FusedOut_Row)); };
    return {3,
            6,
            4,
            {{u16(tevFusedRoundKind(1, true)), {y, y, yWeight, yWeight}, {}, 0, 0, 0},
             {lane(1), {luma, luma, luma, zero}, {{cr, crRed}, {}}, 0, 0, 255},
             {lane(0), {luma, luma, luma, cb}, {}, 0, 0, 255},
             {lane(2), {luma, luma, luma, zero}, {{cb, cbAlpha}, {cr, crAlpha}}, 3, 0, 255}},
            {luma + 1, luma + 3, luma + 2, alpha},
            {}};
}
constexpr TevShape kTevShapes[] = {tevVideoShape()};

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// The 16-bit forms above sixteen pixels at a time where the host has AVX2:
// the same integer steps on twice the lanes. Packing 32-bit lanes into
// 16-bit ones interleaves the two halves of the register, and unpacking
// undoes it, so every pixel's lanes meet the same pixel's lanes.
#define TEV_AVX2 __attribute__((target("avx2")))

// The 16-bit lane steps of the chain on sixteen lanes (AVX2) or thirty-two
// (AVX-512, where the host has it): each gives its result through its first
// argument, so that the forms written once for both widths below pass no
// vector by value; they are compiled for a width once inlined into a
// function of that width.
#define TEV_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#define TEV_LANE_STEP(name, step)                                                                                   \
    TEV_AVX2 inline void name(__m256i& o, const __m256i& x, const __m256i& y) { o = _mm256_##step(x, y); }          \
    TEV_AVX512 inline void name(__m512i& o, const __m512i& x, const __m512i& y) { o = _mm512_##step(x, y); }
TEV_LANE_STEP(tevAdd, add_epi16)
TEV_LANE_STEP(tevSub, sub_epi16)
TEV_LANE_STEP(tevMul, mullo_epi16)
TEV_LANE_STEP(tevMulHigh, mulhi_epu16)
TEV_LANE_STEP(tevAddHeld, adds_epi16)
TEV_LANE_STEP(tevSubHeld, subs_epi16)
TEV_LANE_STEP(tevMin, min_epi16)
TEV_LANE_STEP(tevMax, max_epi16)
#undef TEV_LANE_STEP
TEV_AVX2 inline void tevAnd(__m256i& o, const __m256i& x, const __m256i& y) { o = _mm256_and_si256(x, y); }
TEV_AVX512 inline void tevAnd(__m512i& o, const __m512i& x, const __m512i& y) { o = _mm512_and_si512(x, y); }
TEV_AVX2 inline void tevSet(__m256i& o, s16 k) { o = _mm256_set1_epi16(k); }
TEV_AVX512 inline void tevSet(__m512i& o, s16 k) { o = _mm512_set1_epi16(k); }
template <u32 N>
TEV_AVX2 inline void tevShiftLeft(__m256i& o, const __m256i& x)
{
    o = _mm256_slli_epi16(x, N);
}
template <u32 N>
TEV_AVX512 inline void tevShiftLeft(__m512i& o, const __m512i& x)
{
    o = _mm512_slli_epi16(x, N);
}
template <u32 N>
TEV_AVX2 inline void tevShiftRight(__m256i& o, const __m256i& x)
{
    o = _mm256_srli_epi16(x, N);
}
// One more on each lane where x > y.
TEV_AVX2 inline void tevCountAbove(__m256i& o, const __m256i& x, const __m256i& y) { o = _mm256_sub_epi16(o, _mm256_cmpgt_epi16(x, y)); }
TEV_AVX512 inline void tevCountAbove(__m512i& o, const __m512i& x, const __m512i& y)
{
    o = _mm512_mask_add_epi16(o, _mm512_cmpgt_epi16_mask(x, y), o, _mm512_set1_epi16(1));
}
// A block of 32-bit lanes within 16 bits (with Bytes, their low bytes)
// onto 16-bit lanes: packing interleaves the 128-bit lanes of its two
// halves, as unpacking in tevStoreBytes undoes.
template <bool Bytes = false>
TEV_AVX2 inline void tevLoadRow(__m256i& o, const s32* p)
{
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8));
    if constexpr (Bytes)
    {
        lo = _mm256_and_si256(lo, _mm256_set1_epi32(0xFF));
        hi = _mm256_and_si256(hi, _mm256_set1_epi32(0xFF));
    }
    o = _mm256_packs_epi32(lo, hi);
}
template <bool Bytes = false>
TEV_AVX512 inline void tevLoadRow(__m512i& o, const s32* p)
{
    __m512i lo = _mm512_loadu_si512(p), hi = _mm512_loadu_si512(p + 16);
    if constexpr (Bytes)
    {
        lo = _mm512_and_si512(lo, _mm512_set1_epi32(0xFF));
        hi = _mm512_and_si512(hi, _mm512_set1_epi32(0xFF));
    }
    o = _mm512_packs_epi32(lo, hi);
}
// A block of values within 0..255 into 32-bit lanes, in pixel order.
TEV_AVX2 inline void tevStoreBytes(const __m256i& x, s32* to)
{
    const __m256i zero = _mm256_setzero_si256();
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_unpacklo_epi16(x, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 8), _mm256_unpackhi_epi16(x, zero));
}
TEV_AVX512 inline void tevStoreBytes(const __m512i& x, s32* to)
{
    const __m512i zero = _mm512_setzero_si512();
    _mm512_storeu_si512(to, _mm512_unpacklo_epi16(x, zero));
    _mm512_storeu_si512(to + 16, _mm512_unpackhi_epi16(x, zero));
}
#define TEV_LANES __attribute__((always_inline)) inline

// The low bytes of sixteen inputs on 16-bit lanes.
TEV_AVX2 inline __m256i tevBytes16Avx2(const s32* p)
{
    __m256i o;
    tevLoadRow<true>(o, p);
    return o;
}

// a (255 - c) + b c on 16-bit lanes; with AZero (a zero on every pixel) b c alone.
template <bool AZero>
TEV_AVX2 inline __m256i tevLerp16Avx2(const s32* a, __m256i vb, __m256i vc)
{
    if constexpr (AZero)
        return _mm256_mullo_epi16(vb, vc);
    return _mm256_add_epi16(_mm256_mullo_epi16(tevBytes16Avx2(a), _mm256_sub_epi16(_mm256_set1_epi16(255), vc)), _mm256_mullo_epi16(vb, vc));
}


// The high half of (x + Add) 257 on a block: tevDiv255 with Add one, and
// with Add 128 (lerp + 127) / 255 floored, as tevLerpQuotient16 gives it
// (the one added in tevDiv255 folded into the 127).
template <s16 Add, typename V>
TEV_LANES void tevHigh257Of(V& o, const V& x)
{
    V add, k;
    tevSet(add, Add);
    tevSet(k, 257);
    tevAdd(o, x, add);
    tevMulHigh(o, o, k);
}
template <typename V>
TEV_LANES void tevQuotientOf(V& o, const V& lerp)
{
    tevHigh257Of<128>(o, lerp);
}

// floor((2^Shift lerp + 127) / 255) on a block of lerps (see
// tevCombineShifted): the rounded lerp a lane adds to or takes from its
// whole part.
//
// On AVX2 the scaled forms take (x + floor(257 x / 65536)) >> (8 - Shift)
// with x = lerp + (128 >> Shift), four steps for the remainder's counted
// thresholds: that is about 2^Shift x 65793 / 2^24, and 255 x 65793 is
// 2^24 - 1, so it is 2^Shift x / 255 a hair low, floored: floor((2^Shift x
// - 1) / 255), and 2^Shift x - 1 is 2^Shift lerp + 127 (checked on every
// lerp up to 255 x 255; the sum stays below 2^16).
//
// tevRoundedAddOf is that form (at scale 1 the quotient alone) with the
// first constant given: 128 >> Shift (128 at scale 1) added to the lerp,
// which may take some more that the lerp's factors leave out (see
// tevShapeRowFolded); on 16 bits every sum is the same modulo 2^16.
template <u32 Shift, typename V>
TEV_LANES void tevRoundedAddOf(V& o, const V& lerp, const V& add)
{
    V x, k;
    tevAdd(x, lerp, add);
    tevSet(k, 257);
    tevMulHigh(k, x, k);
    if constexpr (Shift == 0)
        o = k;
    else
    {
        tevAdd(o, x, k);
        tevShiftRight<8 - Shift>(o, o);
    }
}
template <u32 Shift, typename V>
TEV_LANES void tevRoundedOf(V& o, const V& lerp)
{
    if constexpr (Shift == 0)
        tevQuotientOf(o, lerp);
    else if constexpr (sizeof(V) == sizeof(__m256i))
    {
        V k;
        tevSet(k, s16(128 >> Shift));
        tevRoundedAddOf<Shift>(o, lerp, k);
    }
    else
    {
        V q, r, t;
        tevHigh257Of<1>(q, lerp);
        tevShiftLeft<8>(t, q);
        tevSub(t, t, q);
        tevSub(r, lerp, t);
        tevShiftLeft<Shift>(o, q);
        for (s16 step = s16(128 >> Shift); step < 255; step = s16(step + (256 >> Shift)))
        {
            tevSet(t, s16(step - 1));
            tevCountAbove(o, r, t);
        }
    }
}

// tevCombineShifted's steps from the rounded lerp and k = d + bias (held to
// 16 bits) on, the result held to lowest..highest with Clamp.
// o held to lowest..highest with Clamp.
template <bool Clamp, typename V>
TEV_LANES void tevHeldOf(V& o, const V& lowest, const V& highest)
{
    if constexpr (Clamp)
    {
        tevMax(o, o, lowest);
        tevMin(o, o, highest);
    }
}

template <u32 Shift, bool Subtract, bool Clamp, typename V>
TEV_LANES void tevWholeOf(V& o, const V& rounded, const V& base, const V& lowest, const V& highest)
{
    o = base;
    for (u32 k = 0; k < Shift; ++k)
        tevAddHeld(o, o, o);
    if constexpr (Subtract)
        tevSubHeld(o, o, rounded);
    else
        tevAddHeld(o, o, rounded);
    tevHeldOf<Clamp>(o, lowest, highest);
}

TEV_AVX2 inline __m256i tevLerpQuotient16Avx2(__m256i lerp)
{
    __m256i o;
    tevQuotientOf(o, lerp);
    return o;
}

template <u32 Shift>
TEV_AVX2 inline __m256i tevRounded16Avx2(__m256i lerp)
{
    __m256i o;
    tevRoundedOf<Shift>(o, lerp);
    return o;
}

template <u32 Shift, bool Subtract, bool Clamp = true>
TEV_AVX2 inline __m256i tevWhole16Avx2(__m256i rounded, __m256i base, __m256i lowest, __m256i highest)
{
    __m256i o;
    tevWholeOf<Shift, Subtract, Clamp>(o, rounded, base, lowest, highest);
    return o;
}

// Sixteen signed 16-bit results back to 32-bit lanes, in pixel order.
TEV_AVX2 inline void tevStore16Avx2(__m256i v, s32* out)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_srai_epi32(_mm256_unpacklo_epi16(v, v), 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_srai_epi32(_mm256_unpackhi_epi16(v, v), 16));
}

// Both of the above from the lerp.
template <u32 Shift, bool Subtract>
TEV_AVX2 inline __m256i tevShifted16Avx2(__m256i lerp, __m256i base, __m256i lowest, __m256i highest)
{
    return tevWhole16Avx2<Shift, Subtract>(tevRounded16Avx2<Shift>(lerp), base, lowest, highest);
}

// tevCombineShifted over sixteen pixels at a time from i on; returns where
// it stopped. With AZero, a reads zero on every pixel: its product is left out.
template <u32 Shift, bool Subtract, bool Clamp, bool AZero>
TEV_AVX2 u32 tevCombineShiftedAvx2(const s32* a, const s32* b, const s32* c, const s32* d, s32 bias, u32 i, u32 n, s32* out)
{
    const __m256i offset = _mm256_set1_epi32(bias);
    const __m256i lowest = _mm256_set1_epi16(Clamp ? 0 : -1024), highest = _mm256_set1_epi16(Clamp ? 255 : 1023);
    for (; i + 16 <= n; i += 16)
    {
        const __m256i lerp = tevLerp16Avx2<AZero>(a + i, tevBytes16Avx2(b + i), tevBytes16Avx2(c + i));
        const __m256i base = _mm256_packs_epi32(_mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i)), offset),
                                                _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 8)), offset));
        tevStore16Avx2(tevShifted16Avx2<Shift, Subtract>(lerp, base, lowest, highest), out + i);
    }
    return i;
}

// The fused chain's values on 16-bit lanes, block by block of sixteen
// pixels of a run.
constexpr u32 kFusedBlocks = RUN_PIXELS / 16;
using TevFusedSlots = __m256i[FUSED_SLOTS][kFusedBlocks];

// A thread's slots, kept from run to run: the constants' blocks are filled
// again only when a program with other constants runs.
struct alignas(32) TevFusedHeld
{
    TevFusedSlots slots;
    s16 constants[FUSED_CONSTANTS];  // the values the constants' blocks hold
    u32 filled;                      // constants whose blocks hold them
    s32 (*out)[RUN_PIXELS];          // the run's shaded colour
};

// a (255 - c) + b c on a block of bytes; b c alone where a is zero.
template <u32 Lerp, typename V>
TEV_LANES void tevFusedLerpOf(V& o, const V& a, const V& b, const V& c)
{
    tevMul(o, b, c);
    if constexpr (Lerp != FusedLerp_AZero)
    {
        V w;
        tevSet(w, 255);
        tevSub(w, w, c);
        tevMul(w, a, w);
        tevAdd(o, o, w);
    }
}

// tevLerpRun's loop a block of sizeof(V) / 2 pixels at a time from i on;
// returns where it stopped. With AZero, a reads zero on every pixel: its
// product is left out. Its quotients lie within 0..255.
template <bool AZero, typename V>
TEV_LANES u32 tevLerpRunOf(const s32* a, const s32* b, const s32* c, u32 i, u32 n, s32* out)
{
    constexpr u32 lanes = sizeof(V) / 2;
    for (; i + lanes <= n; i += lanes)
    {
        V vb, vc, q;
        tevLoadRow<true>(vb, b + i);
        tevLoadRow<true>(vc, c + i);
        V va = vb;
        if constexpr (!AZero)
            tevLoadRow<true>(va, a + i);
        tevFusedLerpOf<AZero ? FusedLerp_AZero : FusedLerp_Full>(q, va, vb, vc);
        tevQuotientOf(q, q);
        tevStoreBytes(q, out + i);
    }
    return i;
}
// The same where c reads one byte on every pixel (sameC), and with SameB b
// too (sameB): 255 - c, and b c with the quotient's 128, worked out once
// instead of loaded and multiplied on every block.
template <bool AZero, bool SameB>
TEV_AVX2 u32 tevLerpSameCRunAvx2(const s32* a, const s32* b, s32 sameB, s32 sameC, u32 i, u32 n, s32* out)
{
    const __m256i vc = _mm256_set1_epi16(s16(sameC)), inverse = _mm256_set1_epi16(s16(255 - sameC));
    const __m256i by257 = _mm256_set1_epi16(257), half = _mm256_set1_epi16(128);
    // Below 2^16 with a's product: 255 (255 - c) + 255 c + 128.
    const __m256i product = _mm256_set1_epi16(s16(u16(sameB * sameC + 128)));
    // A 64-bit index, which the loads and stores take as it is.
    const size_t end = i + (n - i) / 16 * 16;
    for (size_t k = i; k < end; k += 16)
    {
        __m256i q;
        if constexpr (SameB)
            q = product;
        else
        {
            tevLoadRow<true>(q, b + k);
            q = _mm256_add_epi16(_mm256_mullo_epi16(q, vc), half);
        }
        if constexpr (!AZero)
        {
            __m256i va;
            tevLoadRow<true>(va, a + k);
            q = _mm256_add_epi16(q, _mm256_mullo_epi16(va, inverse));
        }
        tevStoreBytes(_mm256_mulhi_epu16(q, by257), out + k);
    }
    return u32(end);
}
template <bool AZero>
TEV_AVX2 u32 tevLerpRunAvx2(const s32* a, const s32* b, const s32* c, u32 i, u32 n, s32* out)
{
    return tevLerpRunOf<AZero, __m256i>(a, b, c, i, n, out);
}
template <bool AZero>
TEV_AVX512 u32 tevLerpRunAvx512(const s32* a, const s32* b, const s32* c, u32 i, u32 n, s32* out)
{
    return tevLerpRunOf<AZero, __m512i>(a, b, c, i, n, out);
}

// A term's sign given on each of its lanes as 1 or -1 (see tevFusedStepOf).
struct TevTermSigns
{
    const __m256i* sign;
    TEV_AVX2 void operator()(u32 t, __m256i& d, const __m256i& q) const { d = _mm256_add_epi16(d, _mm256_sign_epi16(q, sign[t])); }
};

// One block of one lane of one stage (see TevFusedOp), as
// tevCombineShiftedAvx2 computes it from values already on 16-bit lanes (a,
// b, c bytes, d held to 16 bits, which moves no result: every result is
// held to at most +/-1024 after). Without Clamp the inputs' ranges keep the
// result within the op's bounds. With Terms, d carries the rounded lerps b c
// (at scale 1) of that many terms, each added or taken away as `sign`
// does it: what d would have been, had the lanes they come from stored it
// (their sum lies within +/-1024, so the wrapping 16-bit sums give it
// exactly). Given, b is the rounded lerp.
template <u32 Shift, bool Subtract, bool Clamp, u32 Lerp, u32 Terms, typename V, typename Signed>
TEV_LANES void tevFusedStepOf(V& o, const V& a, const V& b, const V& c, const V& d, const V* termB, const V* termC, const Signed& sign,
                              const V& bias, const V& lowest, const V& highest)
{
    V rounded, whole = d;
    if constexpr (Lerp == FusedLerp_Given)
        rounded = b;
    else
    {
        tevFusedLerpOf<Lerp>(rounded, a, b, c);
        tevRoundedOf<Shift>(rounded, rounded);
    }
    for (u32 t = 0; t < Terms; ++t)
    {
        V q;
        tevMul(q, termB[t], termC[t]);
        tevQuotientOf(q, q);
        sign(t, whole, q);
    }
    tevAddHeld(whole, whole, bias);
    tevWholeOf<Shift, Subtract, Clamp>(o, rounded, whole, lowest, highest);
}

// One lane of one stage over the blocks of a run.
template <u32 Shift, bool Subtract, bool Clamp, u32 Lerp, u32 Out, u32 Terms>
TEV_AVX2 void tevFusedLaneAvx2(TevFusedHeld& held, const TevFusedOp& op, u32 blocks)
{
    TevFusedSlots& v = held.slots;
    const __m256i *a = v[op.at[0]], *b = v[op.at[1]], *c = v[op.at[2]], *d = v[op.at[3]];
    __m256i* const whole = v[Out == FusedOut_Row ? 0 : op.out];
    __m256i* const bytes = v[Out == FusedOut_Bytes ? op.out + 1 : 0];
    s32* row = held.out[Out == FusedOut_Row ? op.out : 0];
    const __m256i bias = _mm256_set1_epi16(op.bias);
    const __m256i lowest = _mm256_set1_epi16(op.lowest), highest = _mm256_set1_epi16(op.highest);
    const __m256i *termB[FUSED_TERMS], *termC[FUSED_TERMS];
    __m256i termSign[FUSED_TERMS];
    for (u32 t = 0; t < Terms; ++t)
    {
        termB[t] = v[op.term[t][0]];
        termC[t] = v[op.term[t][1]];
        termSign[t] = _mm256_set1_epi16(op.termSign[t]);
    }
    const TevTermSigns sign{termSign};
#pragma GCC unroll 4
    for (u32 i = 0; i < blocks; ++i)
    {
        __m256i tb[FUSED_TERMS], tc[FUSED_TERMS];
        for (u32 t = 0; t < Terms; ++t)
            tb[t] = termB[t][i], tc[t] = termC[t][i];
        __m256i result;
        tevFusedStepOf<Shift, Subtract, Clamp, Lerp, Terms>(result, a[i], b[i], c[i], d[i], tb, tc, sign, bias, lowest, highest);
        if constexpr (Out == FusedOut_Row)
        {
            tevStoreBytes(result, row);
            row += 16;
        }
        else
            whole[i] = result;
        if constexpr (Out == FusedOut_Bytes)
            bytes[i] = _mm256_and_si256(result, _mm256_set1_epi16(0xFF));
    }
}

// The rounded lerp alone, for the lanes that share it.
template <u32 Shift, bool AZero>
TEV_AVX2 void tevFusedRoundAvx2(TevFusedHeld& held, const TevFusedOp& op, u32 blocks)
{
    TevFusedSlots& v = held.slots;
    const __m256i *a = v[op.at[0]], *b = v[op.at[1]], *c = v[op.at[2]];
    __m256i* const out = v[op.out];
#pragma GCC unroll 4
    for (u32 i = 0; i < blocks; ++i)
    {
        tevFusedLerpOf<AZero ? FusedLerp_AZero : FusedLerp_Full>(out[i], a[i], b[i], c[i]);
        tevRoundedOf<Shift>(out[i], out[i]);
    }
}

using TevFusedKernel = void (*)(TevFusedHeld&, const TevFusedOp&, u32);

template <u32 Kind>
constexpr TevFusedKernel tevFusedKernelOf()
{
    constexpr TevFusedForm form = tevFusedFormOf(Kind);
    if constexpr (form.round)
        return tevFusedRoundAvx2<form.shift, form.lerp == FusedLerp_AZero>;
    else
        return tevFusedLaneAvx2<form.shift, form.subtract, form.clamp, form.lerp, form.out, form.terms>;
}
struct TevFusedKernels
{
    TevFusedKernel run[kFusedKinds];
};
template <size_t... Kinds>
constexpr TevFusedKernels tevFusedKernels(std::index_sequence<Kinds...>)
{
    return {{tevFusedKernelOf<Kinds>()...}};
}
constexpr TevFusedKernels kTevFusedKernels = tevFusedKernels(std::make_index_sequence<kFusedKinds>());

// A term added or taken away as its shape has it.
template <u32 Subtracted>
struct TevTermSubtracted
{
    template <typename V>
    TEV_LANES void operator()(u32 t, V& d, const V& q) const
    {
        if (((Subtracted >> t) & 1) != 0)
            tevSub(d, d, q);
        else
            tevAdd(d, d, q);
    }
};

// The sum of the quotients q of the terms in Kind (bit per term), with d
// first where WithD; Kind is not empty where WithD is false.
template <u32 Kind, bool WithD, u32 Terms, typename V>
TEV_LANES void tevTermSumOf(V& sum, const V& d, const V* q)
{
    bool first = !WithD;
    if constexpr (WithD)
        sum = d;
    for (u32 t = 0; t < Terms; ++t)
        if ((Kind >> t) & 1)
        {
            if (first)
                sum = q[t];
            else
                tevAdd(sum, sum, q[t]);
            first = false;
        }
}

// tevFusedStepOf where no sum can leave 16 bits (tevShapeOf makes sure of
// it for the shapes): d's added part less its taken-away part at the
// scale, the rounded lerp added or taken away, and k added: 2^Shift (bias
// + d) for a constant d (DConst: d is left out of the parts), 2^Shift bias
// for any other. The same values in another order, in fewer steps. The
// lerp's and each term's product take lerpAdd and termAdd before their
// quotients (see tevRoundedAddOf).
template <u32 Shift, bool Subtract, bool Clamp, u32 Lerp, u32 Terms, u32 Subtracted, bool DConst, typename V>
TEV_LANES void tevFusedLinearStepOf(V& o, const V& a, const V& b, const V& c, const V& d, const V* termB, const V* termC, const V& k,
                                    const V& lerpAdd, const V* termAdd, const V& lowest, const V& highest)
{
    V rounded;
    if constexpr (Lerp == FusedLerp_Given)
        rounded = b;
    else
    {
        tevFusedLerpOf<Lerp>(rounded, a, b, c);
        tevRoundedAddOf<Shift>(rounded, rounded, lerpAdd);
    }
    constexpr u32 terms = (1u << Terms) - 1, taken = Subtracted & terms, added = terms & ~taken;
    V q[FUSED_TERMS];
    for (u32 t = 0; t < Terms; ++t)
    {
        tevMul(q[t], termB[t], termC[t]);
        tevRoundedAddOf<0>(q[t], q[t], termAdd[t]);
    }
    V plus, minus;
    if constexpr (taken != 0)
    {
        tevTermSumOf<taken, false, Terms>(minus, d, q);
        if constexpr (Shift != 0)
            tevShiftLeft<Shift>(minus, minus);
    }
    if constexpr (!DConst || added != 0)
    {
        tevTermSumOf<added, !DConst, Terms>(plus, d, q);
        if constexpr (Shift != 0)
            tevShiftLeft<Shift>(plus, plus);
        if constexpr (taken != 0)
            tevSub(plus, plus, minus);
        if constexpr (Subtract)
            tevSub(o, plus, rounded);
        else
            tevAdd(o, plus, rounded);
        tevAdd(o, o, k);
    }
    else if constexpr (taken != 0 && Subtract)
    {
        tevAdd(o, minus, rounded);
        tevSub(o, k, o);
    }
    else if constexpr (taken != 0)
    {
        tevSub(o, rounded, minus);
        tevAdd(o, o, k);
    }
    else if constexpr (Subtract)
        tevSub(o, k, rounded);
    else
        tevAdd(o, rounded, k);
    tevHeldOf<Clamp>(o, lowest, highest);
}

// Whether no operation of shape S after O reads O's result: at most the
// shaded colour does.
constexpr bool tevShapeOnlyShaded(const TevShape& s, u32 o)
{
    for (u32 p = o + 1; p < s.opCount; ++p)
        for (u32 k = 0; k < 4; ++k)
            if (s.ops[p].at[k] == kShapeFirstResult + o || (k < 2 && (s.ops[p].term[k][0] == kShapeFirstResult + o ||
                                                                       s.ops[p].term[k][1] == kShapeFirstResult + o)))
                return false;
    return true;
}

// Whether an operation's d is a constant.
constexpr bool tevShapeConstantD(const TevShapeOp& op) { return op.at[3] >= kShapeFirstConstant && op.at[3] < kShapeFirstResult; }

constexpr bool tevShapeConstant(u8 value) { return value >= kShapeFirstConstant && value < kShapeFirstResult; }

// Whether shape S reads row R only as a factor of a product whose other
// factor is a constant (a lerp's b, or its a with a constant c, a term's
// b or c) or as an added d. Read so, the row's values less 128 give the
// same sums once the constant those reads add takes 128 times the other
// factor (or 2^shift 128, for d) more: the packed form's stepped rows then
// leave their last 128 out.
constexpr bool tevShapeRowFolded(const TevShape& s, u32 r)
{
    for (u32 l = 0; l < 4; ++l)
        if (s.result[l] == r)
            return false;
    for (u32 o = 0; o < s.opCount; ++o)
    {
        const TevShapeOp& op = s.ops[o];
        const TevFusedForm form = tevFusedFormOf(op.kind);
        if (form.round || form.lerp != FusedLerp_Given)
        {
            const bool aRead = form.lerp == FusedLerp_Full;
            if (op.at[2] == r || ((op.at[1] == r || (aRead && op.at[0] == r)) && !tevShapeConstant(op.at[2])))
                return false;
        }
        else if (op.at[1] == r)
            return false;
        for (u32 t = 0; t < form.terms; ++t)
            if ((op.term[t][0] == r && !tevShapeConstant(op.term[t][1])) || (op.term[t][1] == r && !tevShapeConstant(op.term[t][0])))
                return false;
    }
    return true;
}

// A bit per row of S that tevShapeRowFolded finds folded.
constexpr u32 tevShapeFoldedRows(const TevShape& s)
{
    u32 rows = 0;
    for (u32 r = 0; r < s.rowCount; ++r)
        rows |= tevShapeRowFolded(s, r) ? 1u << r : 0u;
    return rows;
}

// What the packed form's operations add before their quotients (see
// tevFusedLinearStepOf): each lerp's and each term's.
template <typename V>
struct TevShapeAdds
{
    V lerp[kShapeOps];
    V term[kShapeOps][FUSED_TERMS];
};

// Operation O's adds, and its k where it reads a folded row as d, from
// the shape's values.
template <TevShape S, u8 Value>
constexpr bool tevShapeFolded()
{
    constexpr u32 rows = tevShapeFoldedRows(S);
    return Value < kShapeRows && ((rows >> Value) & 1) != 0;
}
// 128 times constant C of a shape's values, or zero where Value is not a
// folded row.
template <TevShape S, u8 Value, u8 C>
inline s32 tevShapeFoldOf(const TevFused& f)
{
    if constexpr (tevShapeFolded<S, Value>() && tevShapeConstant(C))
        return s32(f.shapeValues[C - kShapeFirstConstant]) * 128;
    else
        return 0;
}
template <TevShape S, u32 O, u32 T, typename V>
TEV_LANES void tevShapeTermAddOf(const TevFused& f, TevShapeAdds<V>& adds)
{
    constexpr TevShapeOp op = S.ops[O];
    const s32 add = 128 + tevShapeFoldOf<S, op.term[T][0], op.term[T][1]>(f) + tevShapeFoldOf<S, op.term[T][1], op.term[T][0]>(f);
    tevSet(adds.term[O][T], s16(u16(u32(add))));
}
template <TevShape S, u32 O, typename V>
TEV_LANES void tevShapeAddsOf(const TevFused& f, TevShapeAdds<V>& adds, V (&bias)[kShapeOps])
{
    constexpr TevShapeOp op = S.ops[O];
    constexpr TevFusedForm form = tevFusedFormOf(op.kind);
    s32 lerp = form.shift == 0 ? 128 : 128 >> form.shift;
    if constexpr (form.round || form.lerp != FusedLerp_Given)
    {
        lerp += tevShapeFoldOf<S, op.at[1], op.at[2]>(f);
        if constexpr (form.lerp == FusedLerp_Full && tevShapeFolded<S, op.at[0]>())
            lerp += 255 * 128 - tevShapeFoldOf<S, op.at[0], op.at[2]>(f);
    }
    tevSet(adds.lerp[O], s16(u16(u32(lerp))));
    if constexpr (form.terms > 0)
        tevShapeTermAddOf<S, O, 0>(f, adds);
    if constexpr (form.terms > 1)
        tevShapeTermAddOf<S, O, 1>(f, adds);
    if constexpr (!form.round && tevShapeFolded<S, op.at[3]>())
        tevSet(bias[O], s16(u16(u32(s32(f.shapeBiases[O]) + (128 << form.shift)))));
}

// Operation O of shape S on one block of values. With Packed, its lanes
// go the way of tevFusedLinearStepOf (bias holding each one's k), and the
// pixels' store holds the shaded lanes to 0..255 itself (it packs them
// with unsigned saturation): a lane held to just that range which nothing
// else reads is left unheld.
template <TevShape S, u32 O, bool Packed, typename V>
TEV_LANES void tevShapeOpOf(V (&v)[kShapeValues], const V* bias, const TevShapeAdds<V>* adds)
{
    constexpr TevShapeOp op = S.ops[O];
    constexpr TevFusedForm form = tevFusedFormOf(op.kind);
    constexpr bool heldByStore = Packed && op.lowest == 0 && op.highest == 255 && form.out != FusedOut_Bytes && tevShapeOnlyShaded(S, O);
    V& r = v[kShapeFirstResult + O];
    if constexpr (form.round)
    {
        tevFusedLerpOf<form.lerp>(r, v[op.at[0]], v[op.at[1]], v[op.at[2]]);
        if constexpr (Packed)
            tevRoundedAddOf<form.shift>(r, r, adds->lerp[O]);
        else
            tevRoundedOf<form.shift>(r, r);
    }
    else
    {
        const V termB[FUSED_TERMS] = {v[op.term[0][0]], v[op.term[1][0]]};
        const V termC[FUSED_TERMS] = {v[op.term[0][1]], v[op.term[1][1]]};
        V lowest, highest;
        tevSet(lowest, op.lowest);
        tevSet(highest, op.highest);
        if constexpr (Packed)
            tevFusedLinearStepOf<form.shift, form.subtract, form.clamp && !heldByStore, form.lerp, form.terms, op.termSubtracted,
                                 tevShapeConstantD(op)>(r, v[op.at[0]], v[op.at[1]], v[op.at[2]], v[op.at[3]], termB, termC, bias[O],
                                                        adds->lerp[O], adds->term[O], lowest, highest);
        else
            tevFusedStepOf<form.shift, form.subtract, form.clamp, form.lerp, form.terms>(
                r, v[op.at[0]], v[op.at[1]], v[op.at[2]], v[op.at[3]], termB, termC, TevTermSubtracted<op.termSubtracted>{}, bias[O], lowest,
                highest);
        if constexpr (form.out == FusedOut_Bytes)
        {
            V low;
            tevSet(low, 0xFF);
            tevAnd(v[kShapeFirstBytes + O], r, low);
        }
    }
}

// Shaded lane L of shape S on one block of values, within 0..255 (with
// Packed, as the pixels' store holds it).
template <TevShape S, u32 L, bool Packed, typename V>
TEV_LANES void tevShapeLaneOf(V& x, const V (&v)[kShapeValues])
{
    x = v[S.result[L]];
    if constexpr (S.resultClamp[L] && !Packed)
    {
        V bound;
        tevSet(bound, 0);
        tevMax(x, x, bound);
        tevSet(bound, 255);
        tevMin(x, x, bound);
    }
}

template <TevShape S, bool Packed = false, typename V>
TEV_LANES void tevShapeLanesOf(V (&x)[4], const V (&v)[kShapeValues])
{
    tevShapeLaneOf<S, 0, Packed>(x[0], v);
    tevShapeLaneOf<S, 1, Packed>(x[1], v);
    tevShapeLaneOf<S, 2, Packed>(x[2], v);
    tevShapeLaneOf<S, 3, Packed>(x[3], v);
}

// Operations of shape S over one block of values whose rows are loaded.
template <TevShape S, bool Packed = false, typename V, size_t... Ops, size_t... Constants>
TEV_LANES void tevShapeBlockOf(V (&v)[kShapeValues], const V (&k)[kShapeConstants], const V (&bias)[kShapeOps], std::index_sequence<Ops...>,
                               std::index_sequence<Constants...>, const TevShapeAdds<V>* adds = nullptr)
{
    ((v[kShapeFirstConstant + Constants] = k[Constants]), ...);
    (tevShapeOpOf<S, Ops, Packed>(v, bias, adds), ...);
}

// A shape's constants and biases on every lane (with Packed each
// operation's k, see tevFusedLinearStepOf, as compileTevFused keeps them).
template <TevShape S, bool Packed = false, typename V, size_t... Ops, size_t... Constants>
TEV_LANES void tevShapeValuesOf(const TevFused& f, V (&k)[kShapeConstants], V (&bias)[kShapeOps], std::index_sequence<Ops...>,
                                std::index_sequence<Constants...>)
{
    if constexpr (Packed)
    {
        (tevSet(k[Constants], f.shapeValues[Constants]), ...);
        (tevSet(bias[Ops], f.shapeBiases[Ops]), ...);
    }
    else
    {
        (tevSet(k[Constants], f.constants[f.shapeConstants[Constants]]), ...);
        (tevSet(bias[Ops], f.ops[Ops].bias), ...);
    }
}

// tevFusedRun for a program of shape S, a block of sizeof(V) / 2 pixels at
// a time: every operation on the block before the next block (each pixel's
// lanes depend on that pixel's values alone, so the order gives the same
// results).
template <TevShape S, typename V, size_t... Ops, size_t... Rows, size_t... Constants>
TEV_LANES void tevFusedShapeOf(const TevFused& f, const s32* const rows[FUSED_ROWS], u32 n, s32 (*out)[RUN_PIXELS], std::index_sequence<Ops...>,
                               std::index_sequence<Rows...>, std::index_sequence<Constants...>)
{
    constexpr u32 lanes = sizeof(V) / 2;
    const s32* const from[kShapeRows] = {rows[f.rowList[Rows]]...};
    V k[kShapeConstants], bias[kShapeOps];
    tevShapeValuesOf<S>(f, k, bias, std::index_sequence<Ops...>(), std::index_sequence<Constants...>());
    const u32 blocks = (n + lanes - 1) / lanes;
    for (u32 b = 0; b < blocks; ++b)
    {
        V v[kShapeValues];
        (tevLoadRow(v[Rows], from[Rows] + lanes * b), ...);
        tevShapeBlockOf<S>(v, k, bias, std::index_sequence<Ops...>(), std::index_sequence<Constants...>());
        V x[4];
        tevShapeLanesOf<S>(x, v);
        for (u32 l = 0; l < 4; ++l)
            tevStoreBytes(x[l], out[l] + lanes * b);
    }
}

// The compiler's AVX-512 shifts start from an undefined register it then
// takes as maybe uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// A stepped row's values on a block of 16-bit lanes in pixel order, from
// its two blends' (each at most 255 x 256) at those pixels: (top (256 - w)
// + bottom w + 32768) >> 16. The blends, less 32768, fit the signed
// multiply-add, whose pairs weigh them at once; the 32768 x 256 this takes
// off comes back in the added constant, exactly, as every sum is whole.
// `weights` holds 256 - w and w on each 32-bit lane's halves.
TEV_AVX512 inline void tevStepRow(__m512i& o, const u16* top, const u16* bottom, const __m512i& weights)
{
    const __m512i flip = _mm512_set1_epi16(s16(0x8000)), add = _mm512_set1_epi32(32768 * 256 + 32768);
    const __m512i t = _mm512_xor_si512(_mm512_loadu_si512(top), flip);
    const __m512i u = _mm512_xor_si512(_mm512_loadu_si512(bottom), flip);
    const __m512i lo = _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(t, u), weights), add), 16);
    const __m512i hi = _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(t, u), weights), add), 16);
    o = _mm512_packs_epi32(lo, hi);
}
// tevStepRow on AVX2 with the pixels' order zipped within each 128-bit
// lane (0, 4, 1, 5, 2, 6, 3, 7: the two multiply-adds' results side by
// side, as a blend takes them), which tevStorePackedPixels undoes. Each
// blend less 32640 fits the signed multiply-add (one wrapping add of
// 0x8080 takes it there); as the weights sum to 256 that takes 32640 x 256
// = 2^23 - 32768 off the weighted sum, so the rounding's 32768 is in it
// and its high half is the row's value less 128. Folded (see
// tevShapeRowFolded), the row is left so. Flat (a weight of zero), the
// value is (top + 128) >> 8, and less 128 it is (top - 32640) >> 8 with
// the shift's sign: top less 32640 is the same wrapping sum of 0x8080 and
// lies within +/-32640; a byte shuffle puts it in the zipped order.
template <bool Folded, bool Flat>
TEV_AVX2 inline void tevStepRowZipped(__m256i& o, const u16* top, const u16* bottom, const __m256i& weights)
{
    const __m256i offset = _mm256_set1_epi16(s16(0x8080));
    const __m256i t = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top)), offset);
    if constexpr (Flat)
    {
        const __m256i zipped = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7,
                                                14, 15);
        (void)bottom, (void)weights;
        o = _mm256_shuffle_epi8(_mm256_srai_epi16(t, 8), zipped);
    }
    else
    {
        const __m256i u = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom)), offset);
        const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(t, u), weights);
        const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(t, u), weights);
        o = _mm256_blend_epi16(_mm256_srli_epi32(lo, 16), hi, 0xAA);
    }
    if constexpr (!Folded)
        o = _mm256_add_epi16(o, _mm256_set1_epi16(128));
}
TEV_AVX2 inline void tevStepWeights(__m256i& o, s32 w) { o = _mm256_set1_epi32(s32((u32(w) << 16) | u32(256 - w))); }
TEV_AVX512 inline void tevStepWeights(__m512i& o, s32 w) { o = _mm512_set1_epi32(s32((u32(w) << 16) | u32(256 - w))); }

// A block's shaded lanes (in pixel order, each within 0..255) as RGBA8
// pixels, the first `left` of them where fewer than the block's are left.
// Within each 128-bit lane the pixels' halves interleave four pixels at a
// time, which the lanes' order then puts back in place. On AVX2 the lanes
// come in tevStepRowZipped's order and are held to 0..255 here: packing
// with unsigned saturation holds them, and a byte shuffle puts each
// pixel's red and green (blue and alpha) side by side in pixel order.
TEV_AVX2 inline void tevStorePackedPixels(const __m256i& r, const __m256i& g, const __m256i& b, const __m256i& a, u8* to, u32 left)
{
    const __m256i order = _mm256_setr_epi8(0, 8, 2, 10, 4, 12, 6, 14, 1, 9, 3, 11, 5, 13, 7, 15, 0, 8, 2, 10, 4, 12, 6, 14, 1, 9, 3, 11, 5, 13, 7, 15);
    const __m256i rg = _mm256_shuffle_epi8(_mm256_packus_epi16(r, g), order), ba = _mm256_shuffle_epi8(_mm256_packus_epi16(b, a), order);
    const __m256i lo = _mm256_unpacklo_epi16(rg, ba), hi = _mm256_unpackhi_epi16(rg, ba);
    const __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20), second = _mm256_permute2x128_si256(lo, hi, 0x31);
    __m256i* const at = reinterpret_cast<__m256i*>(to);
    if (left >= 16)
    {
        _mm256_storeu_si256(at, first);
        _mm256_storeu_si256(at + 1, second);
        return;
    }
    const __m256i count = _mm256_set1_epi32(s32(left)), places = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(at), _mm256_cmpgt_epi32(count, places), first);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(at + 1), _mm256_cmpgt_epi32(count, _mm256_add_epi32(places, _mm256_set1_epi32(8))), second);
}
TEV_AVX512 inline void tevStorePixels(const __m512i& r, const __m512i& g, const __m512i& b, const __m512i& a, u8* to, u32 left)
{
    const __m512i rg = _mm512_or_si512(r, _mm512_slli_epi16(g, 8)), ba = _mm512_or_si512(b, _mm512_slli_epi16(a, 8));
    const __m512i lo = _mm512_unpacklo_epi16(rg, ba), hi = _mm512_unpackhi_epi16(rg, ba);
    const __m512i first = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), hi);
    const __m512i second = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), hi);
    if (left >= 32)
    {
        _mm512_storeu_si512(to, first);
        _mm512_storeu_si512(to + 64, second);
        return;
    }
    const u32 mask = (1u << left) - 1;
    _mm512_mask_storeu_epi32(to, __mmask16(mask), first);
    _mm512_mask_storeu_epi32(to + 64, __mmask16(mask >> 16), second);
}

// tevFusedShapeOf over stepped rows, its shaded pixels written as RGBA8:
// every value of a block stays in registers from the texel rows' blends
// to the pixels. With Packed (AVX2) in the order tevStepRowZipped gives,
// the store holding the lanes to 0..255, and the rows S reads only as
// tevShapeRowFolded has it left 128 short, and those of the first three
// with a bit in Flat stepped as their weight of zero lets them. Whole
// blocks first, then the last part of one, so that the loop over the
// blocks asks nothing of what is left.
template <TevShape S, bool Packed, u32 Flat, typename V, size_t... Ops, size_t... Rows, size_t... Constants>
TEV_LANES void tevFusedStepShapeOf(const TevFused& f, const TevSteppedRow* rows, u32 n, u8* to, std::index_sequence<Ops...>,
                                   std::index_sequence<Rows...>, std::index_sequence<Constants...>)
{
    constexpr size_t lanes = sizeof(V) / 2;
    // Held apart from the rows' struct: the pixels' stores, as bytes,
    // could otherwise be its bytes for all the compiler knows.
    const u16* const top[kShapeRows] = {rows[f.rowList[Rows]].top...};
    const u16* const bottom[kShapeRows] = {rows[f.rowList[Rows]].bottom...};
    V weights[kShapeRows];
    (tevStepWeights(weights[Rows], rows[f.rowList[Rows]].weight), ...);
    V k[kShapeConstants], bias[kShapeOps];
    tevShapeValuesOf<S, Packed>(f, k, bias, std::index_sequence<Ops...>(), std::index_sequence<Constants...>());
    TevShapeAdds<V> adds;
    if constexpr (Packed)
        (tevShapeAddsOf<S, Ops>(f, adds, bias), ...);
    const auto block = [&](size_t i, u32 left) __attribute__((always_inline)) {
        V v[kShapeValues];
        if constexpr (Packed)
            (tevStepRowZipped<tevShapeFolded<S, Rows>(), ((Flat >> Rows) & 1) != 0>(v[Rows], top[Rows] + i, bottom[Rows] + i, weights[Rows]), ...);
        else
            (tevStepRow(v[Rows], top[Rows] + i, bottom[Rows] + i, weights[Rows]), ...);
        tevShapeBlockOf<S, Packed>(v, k, bias, std::index_sequence<Ops...>(), std::index_sequence<Constants...>(), &adds);
        V x[4];
        tevShapeLanesOf<S, Packed>(x, v);
        if constexpr (Packed)
            tevStorePackedPixels(x[0], x[1], x[2], x[3], to + 4 * i, left);
        else
            tevStorePixels(x[0], x[1], x[2], x[3], to + 4 * i, left);
    };
    const size_t whole = n & ~u32(lanes - 1);
    for (size_t i = 0; i < whole; i += lanes)
        block(i, u32(lanes));
    if (whole < n)
        block(whole, u32(n - whole));
}

template <TevShape S>
TEV_AVX2 void tevFusedShapeAvx2(const TevFused& f, const s32* const rows[FUSED_ROWS], u32 n, s32 (*out)[RUN_PIXELS])
{
    tevFusedShapeOf<S, __m256i>(f, rows, n, out, std::make_index_sequence<S.opCount>(), std::make_index_sequence<S.rowCount>(),
                                std::make_index_sequence<S.constCount>());
}

template <TevShape S>
TEV_AVX512 void tevFusedShapeAvx512(const TevFused& f, const s32* const rows[FUSED_ROWS], u32 n, s32 (*out)[RUN_PIXELS])
{
    tevFusedShapeOf<S, __m512i>(f, rows, n, out, std::make_index_sequence<S.opCount>(), std::make_index_sequence<S.rowCount>(),
                                std::make_index_sequence<S.constCount>());
}

template <TevShape S, u32 Flat>
TEV_AVX2 void tevFusedStepShapeAvx2(const TevFused& f, const TevSteppedRow* rows, u32 n, u8* to)
{
    tevFusedStepShapeOf<S, true, Flat, __m256i>(f, rows, n, to, std::make_index_sequence<S.opCount>(), std::make_index_sequence<S.rowCount>(),
                                    std::make_index_sequence<S.constCount>());
}

template <TevShape S>
TEV_AVX512 void tevFusedStepShapeAvx512(const TevFused& f, const TevSteppedRow* rows, u32 n, u8* to)
{
    tevFusedStepShapeOf<S, false, 0, __m512i>(f, rows, n, to, std::make_index_sequence<S.opCount>(), std::make_index_sequence<S.rowCount>(),
                                    std::make_index_sequence<S.constCount>());
}

#pragma GCC diagnostic pop

using TevFusedShapeKernel = void (*)(const TevFused&, const s32* const[FUSED_ROWS], u32, s32 (*)[RUN_PIXELS]);
using TevFusedStepShapeKernel = void (*)(const TevFused&, const TevSteppedRow*, u32, u8*);
// Each shape's kernel on AVX2, then on AVX-512.
template <size_t... Shapes>
constexpr std::array<TevFusedShapeKernel, 2 * sizeof...(Shapes)> tevFusedShapeKernels(std::index_sequence<Shapes...>)
{
    return {tevFusedShapeAvx2<kTevShapes[Shapes]>..., tevFusedShapeAvx512<kTevShapes[Shapes]>...};
}
constexpr auto kTevFusedShapeKernels = tevFusedShapeKernels(std::make_index_sequence<std::size(kTevShapes)>());
// On AVX2 each shape's kernels by which of its first three rows are flat
// (kStepFlatRows: a bit each, as tevFusedSteppedRun finds them).
constexpr u32 kStepFlatRows = 3, kStepFlatForms = 1u << kStepFlatRows;
template <TevShape S, size_t... Flat>
constexpr std::array<TevFusedStepShapeKernel, kStepFlatForms> tevFusedStepFlatKernels(std::index_sequence<Flat...>)
{
    // Bits for rows the shape has not stay clear.
    return {tevFusedStepShapeAvx2<S, u32(Flat) & ((1u << S.rowCount) - 1)>...};
}
template <size_t... Shapes>
constexpr std::array<std::array<TevFusedStepShapeKernel, kStepFlatForms>, sizeof...(Shapes)> tevFusedStepShapeKernels(std::index_sequence<Shapes...>)
{
    return {tevFusedStepFlatKernels<kTevShapes[Shapes]>(std::make_index_sequence<kStepFlatForms>())...};
}
constexpr auto kTevFusedStepShapeKernels = tevFusedStepShapeKernels(std::make_index_sequence<std::size(kTevShapes)>());
template <size_t... Shapes>
constexpr std::array<TevFusedStepShapeKernel, sizeof...(Shapes)> tevFusedStepShapeAvx512Kernels(std::index_sequence<Shapes...>)
{
    return {tevFusedStepShapeAvx512<kTevShapes[Shapes]>...};
}
constexpr auto kTevFusedStepShapeAvx512Kernels = tevFusedStepShapeAvx512Kernels(std::make_index_sequence<std::size(kTevShapes)>());

// tevFusedRun: the rows read on 16-bit lanes first, then each operation
// over every block of sixteen pixels of the run, then the results back to
// 32-bit rows. Blocks past n hold what the rows hold there and are not used.
TEV_AVX2 void tevFusedRunAvx2(const TevFused& f, const s32* const rows[FUSED_ROWS], u32 sameRows, u32 n, s32 (*out)[RUN_PIXELS])
{
    if (f.shape != 0 && (sameRows & f.rowMask) == 0)
    {
        kTevFusedShapeKernels[f.shape - 1 + (hostHasAvx512() ? std::size(kTevShapes) : 0)](f, rows, n, out);
        return;
    }
    // On the heap: in the thread's static storage it would take its size
    // from the stack of every thread the program starts.
    thread_local std::unique_ptr<TevFusedHeld> kept;
    if (!kept)
        kept = std::make_unique<TevFusedHeld>();
    TevFusedHeld& held = *kept;
    TevFusedSlots& v = held.slots;
    // The constants as the thread's slots hold them, sixteen compared at a time.
    static_assert(FUSED_CONSTANTS % 16 == 0);
    bool same = held.filled >= f.constCount;
    for (u32 j = 0; same && j < f.constCount; j += 16)
    {
        const __m256i want = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.constants + j));
        const __m256i have = _mm256_load_si256(reinterpret_cast<const __m256i*>(held.constants + j));
        const u32 equal = u32(_mm256_movemask_epi8(_mm256_cmpeq_epi16(want, have)));
        const u32 left = f.constCount - j;
        same = (left >= 16 ? ~equal : ~equal & ((1u << (2 * left)) - 1)) == 0;
    }
    if (!same)
    {
        for (u32 j = 0; j < f.constCount; ++j)
        {
            const __m256i k = _mm256_set1_epi16(f.constants[j]);
            for (u32 i = 0; i < kFusedBlocks; ++i)
                v[FUSED_FIRST_CONSTANT + j][i] = k;
            held.constants[j] = f.constants[j];
        }
        held.filled = held.filled > f.constCount ? held.filled : f.constCount;
    }
    const u32 blocks = (n + 15) / 16;
    for (u32 k = 0; k < f.rowCount; ++k)
    {
        const u32 r = f.rowList[k];
        const s32* const row = rows[r];
        __m256i* const to = v[r];
        if ((sameRows >> r) & 1)
        {
            // One value on every pixel.
            const __m256i one = _mm256_set1_epi16(s16(row[0]));
            for (u32 i = 0; i < blocks; ++i)
                to[i] = one;
            continue;
        }
        // Bytes already: packed as they are.
#pragma GCC unroll 4
        for (u32 i = 0; i < blocks; ++i)
            tevLoadRow(to[i], row + 16 * i);
    }
    held.out = out;
    for (u32 o = 0; o < f.opCount; ++o)
    {
        const TevFusedOp& op = f.ops[o];
        kTevFusedKernels.run[op.kind](held, op, blocks);
    }
    const __m256i zero = _mm256_setzero_si256(), highest = _mm256_set1_epi16(255);
    for (u32 l = 0; l < 4; ++l)
    {
        if (f.resultStored[l])
            continue;
        const __m256i* const from = v[f.result[l]];
        s32* const to = out[l];
        if (f.result[l] >= FUSED_FIRST_CONSTANT)
        {
            // A constant (within 0..255): its 32-bit lanes stored as they are.
            const __m256i k = _mm256_set1_epi32(f.constants[f.result[l] - FUSED_FIRST_CONSTANT]);
            for (u32 i = 0; i < blocks; ++i)
            {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 16 * i), k);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 16 * i + 8), k);
            }
        }
        else if (f.resultClamp[l])
            for (u32 i = 0; i < blocks; ++i)
                tevStoreBytes(_mm256_min_epi16(_mm256_max_epi16(from[i], zero), highest), to + 16 * i);
        else
            for (u32 i = 0; i < blocks; ++i)
                tevStoreBytes(from[i], to + 16 * i);
    }
}
#undef TEV_AVX2
#undef TEV_AVX512
#undef TEV_LANES
#endif

// One lane of one stage over a run; the operation is fixed at compile time
// (AZero: a reads zero on every pixel).
template <u32 Scale, bool Subtract, bool Clamp, bool AZero>
void tevCombineRun(const s32* a, const s32* b, const s32* c, const s32* d, s32 bias, u32 n, s32* out)
{
    u32 i = 0;
#if defined(__SSE2__)
    if constexpr (Scale != Scale_Half)
    {
        constexpr u32 shift = Scale == Scale_1 ? 0 : (Scale == Scale_2 ? 1 : 2);
#if defined(__x86_64__) || defined(__i386__)
        if (n >= 16 && hostHasAvx2())
            i = tevCombineShiftedAvx2<shift, Subtract, Clamp, AZero>(a, b, c, d, bias, i, n, out);
#endif
        for (; i + 8 <= n; i += 8)
            tevCombineShifted<shift, Subtract, Clamp>(a + i, b + i, c + i, d + i, bias, true, out + i);
        if (i + 4 <= n)
        {
            tevCombineShifted<shift, Subtract, Clamp>(a + i, b + i, c + i, d + i, bias, false, out + i);
            i += 4;
        }
    }
    // Halved (the other scales leave fewer than four pixels here), four
    // pixels at a time through the steps of tevCombine: the lerp as 16-bit
    // multiply-adds (every factor is 0..255), the dividend built the same
    // way, and its floor division in integers (div is 2 or 4 times 255: a
    // shift, then an exact division by 255).
    constexpr s32 kOffset = 8192;
    constexpr s32 shift = Scale == Scale_2 ? 2 : (Scale == Scale_4 ? 3 : 1);
    constexpr s32 add = Scale == Scale_Half ? 510 : 255;
    constexpr s32 div = Scale == Scale_Half ? 1020 : 510;
    const __m128i mask = _mm_set1_epi32(0xFF);
    const __m128i c255 = _mm_set1_epi32(255);
    const __m128i constant = _mm_set1_epi32(bias * 255 * (1 << shift) + add + kOffset * div);
    const __m128i offset = _mm_set1_epi32(kOffset);
    const __m128i lowest = _mm_set1_epi16(-1024);
    const __m128i highest = _mm_set1_epi16(1023);
    const __m128i reciprocal = _mm_set1_epi32(s32(0x80808081u));
    constexpr s32 divShift = Scale == Scale_Half ? 2 : 1;
    for (; i + 4 <= n; i += 4)
    {
        const __m128i va = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), mask);
        const __m128i vb = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), mask);
        const __m128i vc = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i)), mask);
        const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i ab = _mm_or_si128(va, _mm_slli_epi32(vb, 16));
        const __m128i weights = _mm_or_si128(_mm_sub_epi32(c255, vc), _mm_slli_epi32(vc, 16));
        const __m128i lerp = _mm_madd_epi16(ab, weights);
        const __m128i d255 = _mm_sub_epi32(_mm_slli_epi32(vd, 8), vd);
        const __m128i v = Subtract ? _mm_sub_epi32(d255, lerp) : _mm_add_epi32(d255, lerp);
        if constexpr (Clamp)
        {
            // Clamped, the dividend without the offset is first held to the
            // range whose quotients are 0..255: not negative then, its floor
            // division by 510 (or 1020) is a shift by 1 (or 2) and a division
            // by 255 of a number below 2^16, which (x + 1 + (x >> 8)) >> 8 is
            // exactly.
            const __m128i highestDividend = _mm_set1_epi32(256 * div - 1);
            __m128i held = _mm_add_epi32(_mm_slli_epi32(v, shift), _mm_set1_epi32(bias * 255 * (1 << shift) + add));
            held = _mm_andnot_si128(_mm_srai_epi32(held, 31), held);
            const __m128i over = _mm_cmpgt_epi32(held, highestDividend);
            held = _mm_or_si128(_mm_andnot_si128(over, held), _mm_and_si128(over, highestDividend));
            const __m128i x = _mm_srli_epi32(held, divShift);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_set1_epi32(1)), _mm_srli_epi32(x, 8)), 8));
            continue;
        }
        // Unclamped, the offset keeps the dividend positive and below 2^24,
        // so x below is under 2^23, where x / 255 floors to x * 0x80808081
        // >> 39 exactly (the 64-bit products two lanes at a time).
        const __m128i x = _mm_srli_epi32(_mm_add_epi32(_mm_slli_epi32(v, shift), constant), divShift);
        const __m128i even = _mm_srli_epi64(_mm_mul_epu32(x, reciprocal), 39);
        const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), reciprocal), 39);
        const __m128i q = _mm_sub_epi32(_mm_or_si128(even, _mm_slli_epi64(odd, 32)), offset);
        // The quotient fits 16 bits, so the signed 10-bit range can use the
        // 16-bit min and max.
        __m128i q16 = _mm_packs_epi32(q, q);
        q16 = _mm_min_epi16(_mm_max_epi16(q16, lowest), highest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_srai_epi32(_mm_unpacklo_epi16(q16, q16), 16));
    }
#endif
    for (; i < n; ++i)
        out[i] = tevCombine(a[i] & 0xFF, b[i] & 0xFF, c[i] & 0xFF, d[i], Subtract, bias, Scale, Clamp);
}

template <u32 Scale, bool AZero>
TevCombineRun tevCombineRunOf(bool subtract, bool clamp)
{
    if (subtract)
        return clamp ? tevCombineRun<Scale, true, true, AZero> : tevCombineRun<Scale, true, false, AZero>;
    return clamp ? tevCombineRun<Scale, false, true, AZero> : tevCombineRun<Scale, false, false, AZero>;
}

template <u32 Scale>
TevCombineRun tevCombineRunOf(bool subtract, bool clamp, bool aZero)
{
    return aZero ? tevCombineRunOf<Scale, true>(subtract, clamp) : tevCombineRunOf<Scale, false>(subtract, clamp);
}
} // namespace

void tevLerpRun(const s32* a, const s32* b, const s32* c, u32 n, s32* out, bool aZero, s32 sameB, s32 sameC)
{
    u32 i = 0;
#if defined(__SSE2__)
    // With d and the bias zero, tevCombine's dividend is 2 lerp + 255 over
    // 510: (lerp + 127) / 255 floored, as lerp / 255 is never a half.
    const __m128i zero = _mm_setzero_si128();
#if defined(__x86_64__) || defined(__i386__)
    if (n >= 16 && hostHasAvx2())
    {
        if (n >= 32 && hostHasAvx512())
            i = aZero ? tevLerpRunAvx512<true>(a, b, c, i, n, out) : tevLerpRunAvx512<false>(a, b, c, i, n, out);
        if (sameC >= 0 && sameB >= 0)
            i = aZero ? tevLerpSameCRunAvx2<true, true>(a, b, sameB, sameC, i, n, out)
                      : tevLerpSameCRunAvx2<false, true>(a, b, sameB, sameC, i, n, out);
        else if (sameC >= 0)
            i = aZero ? tevLerpSameCRunAvx2<true, false>(a, b, 0, sameC, i, n, out)
                      : tevLerpSameCRunAvx2<false, false>(a, b, 0, sameC, i, n, out);
        else
            i = aZero ? tevLerpRunAvx2<true>(a, b, c, i, n, out) : tevLerpRunAvx2<false>(a, b, c, i, n, out);
    }
#endif
    for (; i + 8 <= n; i += 8)
    {
        const __m128i q = tevLerpQuotient16(tevBytes16(a + i, true), tevBytes16(b + i, true), tevBytes16(c + i, true));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(q, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(q, zero));
    }
    if (i + 4 <= n)
    {
        const __m128i q = tevLerpQuotient16(tevBytes16(a + i, false), tevBytes16(b + i, false), tevBytes16(c + i, false));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(q, zero));
        i += 4;
    }
#else
    (void)aZero;  // only the wider loops leave a's product out or take b and c as one byte
    (void)sameB;
    (void)sameC;
#endif
    for (; i < n; ++i)
        out[i] = tevCombine(a[i] & 0xFF, b[i] & 0xFF, c[i] & 0xFF, 0, false, 0, Scale_1, true);
}

namespace
{
std::atomic<bool> tevFusedAllowed{true};
}

void allowTevFused(bool allowed) { tevFusedAllowed.store(allowed, std::memory_order_relaxed); }

bool tevFusedApplies(const TevFused& fused)
{
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    return fused.usable && tevFusedAllowed.load(std::memory_order_relaxed) && hostHasAvx2();
#else
    (void)fused;
    return false;
#endif
}

void tevFusedRun(const TevFused& fused, const s32* const rows[FUSED_ROWS], u32 sameRows, u32 n, s32 (*out)[RUN_PIXELS])
{
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    tevFusedRunAvx2(fused, rows, sameRows, n, out);
#else
    (void)fused, (void)rows, (void)sameRows, (void)n, (void)out;
#endif
}

bool tevFusedSteppedApplies(const TevFused& fused)
{
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    return tevFusedApplies(fused) && fused.shape != 0;
#else
    (void)fused;
    return false;
#endif
}

void tevFusedSteppedRun(const TevFused& fused, const TevSteppedRow rows[FUSED_ROWS], u32 n, u8* to)
{
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    if (hostHasAvx512())
    {
        kTevFusedStepShapeAvx512Kernels[fused.shape - 1](fused, rows, n, to);
        return;
    }
    // Past the rows read the list names any row (all of them readable):
    // the kernels leave the bits of rows the shape has not alone.
    static_assert(kStepFlatRows == 3);
    const u32 flat = u32(rows[fused.rowList[0]].weight == 0) | u32(rows[fused.rowList[1]].weight == 0) << 1 |
                     u32(rows[fused.rowList[2]].weight == 0) << 2;
    kTevFusedStepShapeKernels[fused.shape - 1][flat](fused, rows, n, to);
#else
    (void)fused, (void)rows, (void)n, (void)to;
#endif
}

namespace
{
// f's shape, and the constants it reads in the shape's order; false where
// f does not fit a shape (more rows, constants or operations).
bool tevShapeOf(const TevFused& f, TevShape& shape, u8 (&constants)[FUSED_SHAPE_CONSTANTS])
{
    shape = TevShape{};
    if (f.opCount > kShapeOps || f.rowCount > kShapeRows)
        return false;
    shape.rowCount = u8(f.rowCount);
    shape.opCount = u8(f.opCount);
    bool fits = true;
    auto name = [&](u16 slot) -> u8 {
        if (slot < FUSED_ROWS)
        {
            for (u32 r = 0; r < f.rowCount; ++r)
                if (f.rowList[r] == slot)
                    return u8(r);
        }
        else if (slot >= FUSED_FIRST_CONSTANT)
        {
            const u8 j = u8(slot - FUSED_FIRST_CONSTANT);
            for (u32 c = 0; c < shape.constCount; ++c)
                if (constants[c] == j)
                    return u8(kShapeFirstConstant + c);
            if (shape.constCount < kShapeConstants)
            {
                constants[shape.constCount] = j;
                return u8(kShapeFirstConstant + shape.constCount++);
            }
        }
        else
            for (u32 o = 0; o < f.opCount; ++o)
            {
                const u32 out = tevFusedFormOf(f.ops[o].kind).out;
                if (out != FusedOut_Row && f.ops[o].out == slot)
                    return u8(kShapeFirstResult + o);
                if (out == FusedOut_Bytes && f.ops[o].out + 1 == slot)
                    return u8(kShapeFirstBytes + o);
            }
        fits = false;
        return 0;
    };
    for (u32 o = 0; o < f.opCount; ++o)
    {
        const TevFusedOp& op = f.ops[o];
        TevShapeOp& to = shape.ops[o];
        to.kind = op.kind;
        for (u32 k = 0; k < 4; ++k)
            to.at[k] = name(op.at[k]);
        const TevFusedForm form = tevFusedFormOf(op.kind);
        for (u32 t = 0; t < form.terms; ++t)
        {
            to.term[t][0] = name(op.term[t][0]);
            to.term[t][1] = name(op.term[t][1]);
            to.termSubtracted = u8(to.termSubtracted | (op.termSign[t] < 0 ? 1u << t : 0u));
        }
        to.lowest = op.lowest;
        to.highest = op.highest;
    }
    // Within these, no lane's sums leave 16 bits at any step (d within
    // +/-1024 and two terms of at most 255, plus the bias, at scale 4, and
    // the rounded lerp): the kernels may add them in any order.
    for (u32 o = 0; o < f.opCount; ++o)
        fits = fits && f.ops[o].bias >= -4096 && f.ops[o].bias <= 4096;
    for (u32 c = 0; c < shape.constCount; ++c)
        fits = fits && f.constants[constants[c]] >= -1024 && f.constants[constants[c]] <= 1024;
    for (u32 l = 0; l < 4; ++l)
    {
        shape.resultClamp[l] = f.resultClamp[l];
        if (!f.resultStored[l])
        {
            shape.result[l] = name(f.result[l]);
            continue;
        }
        for (u32 o = 0; o < f.opCount; ++o)
            if (tevFusedFormOf(f.ops[o].kind).out == FusedOut_Row && f.ops[o].out == l)
                shape.result[l] = u8(kShapeFirstResult + o);
    }
    return fits;
}
} // namespace

void compileTevFused(PixelProgram& p)
{
    TevFused& f = p.fused;
    f.usable = false;
    f.stepCount = 0;
    f.opCount = 0;
    f.constCount = 0;
    f.rowCount = 0;
    f.rowMask = 0;
    f.shape = 0;
    for (s16& k : f.constants)
        k = 0;
    // With fewer than three stages the rows the chain loads and stores on
    // 16-bit lanes cost about what the registers passed on between stages
    // save (measured on the blended quads' two stages): stage by stage there.
    if (p.stageCount < 3 || p.stageCount > FUSED_STAGES)
        return;
    // A value as the chain is followed through: a constant, or the slot
    // holding it, and the range it lies in.
    struct Value
    {
        bool constant;
        s32 k;
        u16 slot;
        s32 lo, hi;
    };
    auto constantValue = [](s32 k) { return Value{true, k, 0, k, k}; };
    // Loaded rows hold bytes (texels and the rasterised colour).
    auto rowValue = [](u32 row) { return Value{false, 0, u16(row), 0, 255}; };
    // A lane that runs, as it is followed through: its inputs, operation and
    // the slot of its result, and how its rounded lerp is found (given:
    // read as `rounded`). d is read as base + k + the terms (each the
    // rounded lerp b c at scale 1, added or taken away): base alone until
    // the lane it comes from is folded in.
    struct Lane
    {
        Value a, b, c, d, rounded;
        u32 lerp;
        u32 shift;
        bool subtract, clamp, bytes;
        s16 bias, lowest, highest;
        u16 out;
        Value base;
        s32 k;
        u32 termCount;
        Value termB[FUSED_TERMS], termC[FUSED_TERMS];
        bool termSub[FUSED_TERMS];
    };
    Lane lanes[4 * FUSED_STAGES];
    u32 laneCount = 0;
    // Each lane's result takes two slots: it whole and its low bytes.
    u32 nextSlot = FUSED_FIRST_RESULT;
    u8 laneOfSlot[FUSED_SLOTS] = {};
    // A value read through its low bytes: a value within 0..255 is its own
    // low bytes; any other held value is a lane's result, whose low bytes
    // that lane keeps.
    auto lowBytes = [&](Value v) {
        if (v.constant)
            return constantValue(v.k & 0xFF);
        if (v.lo >= 0 && v.hi <= 255)
            return v;
        lanes[laneOfSlot[v.slot]].bytes = true;
        return Value{false, 0, u16(v.slot + 1), 0, 255};
    };
    // The registers as the stage being compiled reads them; before any stage
    // writes them, the values every pixel starts with.
    Value regs[16];
    for (u32 place = 0; place < 16; ++place)
        regs[place] = constantValue(p.regFile[place]);
    for (u32 s = 0; s < p.stageCount; ++s)
    {
        const CompiledStage& cs = p.stages[s];
        if (cs.colorScale == Scale_Half || cs.alphaScale == Scale_Half)
            return;
        const bool textured = cs.map >= 0 && cs.coord >= 0;
        const TexFormat format = textured ? p.samplers[cs.map].format : TexFmt_RGBA8;
        // The value at a place of the register file as this stage reads it.
        auto at = [&](u32 place) -> Value {
            const u32 slot = place / 4, lane = place % 4;
            if (slot < Slot_Tex)
                return regs[place];
            if (slot == Slot_Tex)
                // The rows rasterShadeSpan samples the texture into:
                // intensity formats share rows between lanes.
                return textured ? rowValue(4 + 4 * s + texLaneRow(format, cs.texSwap[lane])) : constantValue(0);
            if (slot == Slot_Ras)
                return cs.rasUsed ? rowValue(cs.rasSwap[lane]) : constantValue(0);
            if (slot == Slot_Konst)
                return constantValue(lane < 3 ? cs.konstColor[lane] : cs.konstAlpha);
            return constantValue(lane == 0 ? 255 : (lane == 1 ? 128 : 0));
        };
        // Every lane of a stage reads the registers as they were before it.
        Value results[4];
        for (u32 l = 0; l < 4; ++l)
        {
            const bool alpha = l == 3;
            Value a = lowBytes(at(alpha ? cs.alphaAt[0] : cs.colorAt[0][l]));
            Value b = lowBytes(at(alpha ? cs.alphaAt[1] : cs.colorAt[1][l]));
            Value c = lowBytes(at(alpha ? cs.alphaAt[2] : cs.colorAt[2][l]));
            const Value d = at(alpha ? cs.alphaAt[3] : cs.colorAt[3][l]);
            const u32 scale = alpha ? cs.alphaScale : cs.colorScale;
            const u32 shift = scale == Scale_2 ? 1 : (scale == Scale_4 ? 2 : 0);
            const bool subtract = alpha ? cs.alphaSub : cs.colorSub;
            const bool clamp = alpha ? cs.alphaClamp : cs.colorClamp;
            const s16 bias = alpha ? cs.alphaBias : cs.colorBias;
            const s32 lowest = clamp ? 0 : -1024, highest = clamp ? 255 : 1023;
            // a weighs 255 - c and b weighs c: an input of no weight reads as zero.
            if (c.constant && c.k == 255)
                a = constantValue(0);
            if (c.constant && c.k == 0)
                b = constantValue(0);
            if (a.constant && a.k == 0 && b.constant && b.k == 0)
                c = constantValue(0);
            Value& result = results[l];
            if (a.constant && b.constant && c.constant && d.constant)
            {
                // The same on every pixel: worked out once, here.
                result = constantValue(tevCombine(a.k, b.k, c.k, d.k, subtract, bias, scale, clamp));
                continue;
            }
            const bool plain = shift == 0 && bias == 0;
            const bool lerpZero = c.constant && c.k == 0 && a.constant && a.k == 0;
            if (plain && lerpZero && d.lo >= lowest && d.hi <= highest)
            {
                // Nothing blended in at scale 1: d, already within the range.
                result = d;
                continue;
            }
            if (plain && !subtract && c.constant && c.k == 255 && d.constant && d.k == 0)
            {
                // b whole (a low byte, within either range): 255 b over 255.
                result = b;
                continue;
            }
            Lane& ln = lanes[laneCount];
            ln.a = a, ln.b = b, ln.c = c, ln.d = d;
            ln.base = d;
            ln.k = 0;
            ln.termCount = 0;
            ln.shift = shift;
            ln.subtract = subtract;
            ln.clamp = false;
            ln.bytes = false;
            ln.bias = bias;
            ln.lowest = s16(lowest);
            ln.highest = s16(highest);
            // The lerp a (255 - c) + b c lies between 255 min(a, b) and 255
            // max(a, b), tighter where c is known; its rounding
            // floor((2^shift lerp + 127) / 255) only rises with it.
            s32 lerpLo = 255 * (a.lo < b.lo ? a.lo : b.lo), lerpHi = 255 * (a.hi > b.hi ? a.hi : b.hi);
            if (c.constant)
            {
                lerpLo = a.lo * (255 - c.k) + b.lo * c.k;
                lerpHi = a.hi * (255 - c.k) + b.hi * c.k;
            }
            auto rounding = [shift](s32 lerp) { return ((lerp << shift) + 127) / 255; };
            if (a.constant && b.constant && c.constant)
            {
                // Worked out here.
                ln.lerp = FusedLerp_Given;
                ln.rounded = constantValue(rounding(a.k * (255 - c.k) + b.k * c.k));
            }
            else if (shift == 0 && c.constant && c.k == 255)
            {
                // b itself: 255 b over 255.
                ln.lerp = FusedLerp_Given;
                ln.rounded = b;
            }
            else
            {
                ln.lerp = a.constant && a.k == 0 ? FusedLerp_AZero : FusedLerp_Full;
                ln.rounded = Value{false, 0, 0, rounding(lerpLo), rounding(lerpHi)};
            }
            // d + bias at the scale, the rounded lerp added or taken away:
            // held to the range only where it could leave it.
            const s32 baseLo = (d.lo + bias) * (1 << shift), baseHi = (d.hi + bias) * (1 << shift);
            const s32 lo = subtract ? baseLo - ln.rounded.hi : baseLo + ln.rounded.lo;
            const s32 hi = subtract ? baseHi - ln.rounded.lo : baseHi + ln.rounded.hi;
            ln.clamp = lo < lowest || hi > highest;
            auto held = [&](s32 x) { return x < lowest ? lowest : (x > highest ? highest : x); };
            if (nextSlot + 2 > FUSED_FIRST_CONSTANT)
                return;
            ln.out = u16(nextSlot);
            laneOfSlot[nextSlot] = u8(laneCount);
            nextSlot += 2;
            result = Value{false, 0, ln.out, held(lo), held(hi)};
            ++laneCount;
        }
        for (u32 l = 0; l < 3; ++l)
            regs[cs.colorOut * 4 + l] = results[l];
        regs[cs.alphaOut * 4 + 3] = results[3];
    }
    const CompiledStage& last = p.stages[p.stageCount - 1];
    Value shaded[4] = {regs[last.colorOut * 4], regs[last.colorOut * 4 + 1], regs[last.colorOut * 4 + 2], regs[last.alphaOut * 4 + 3]};
    // A lane runs only where the shaded colour or a lane that runs reads
    // its result (whole or its low bytes).
    bool live[FUSED_SLOTS] = {};
    auto reads = [&](const Value& v) {
        if (!v.constant)
            live[v.slot] = true;
    };
    for (const Value& v : shaded)
        reads(v);
    // The values a lane reads: its lerp's inputs (or the lerp given) and d.
    auto eachRead = [](const Lane& ln, auto&& read) {
        if (ln.lerp == FusedLerp_Full)
            read(ln.a);
        read(ln.lerp == FusedLerp_Given ? ln.rounded : ln.b);
        if (ln.lerp != FusedLerp_Given)
            read(ln.c);
        read(ln.d);
    };
    bool runs[4 * FUSED_STAGES];
    for (u32 i = laneCount; i-- > 0;)
    {
        runs[i] = live[lanes[i].out] || live[lanes[i].out + 1];
        if (runs[i])
            eachRead(lanes[i], reads);
    }
    // An unclamped lane at scale 1 whose result only one lane reads, as its
    // d, is folded into that lane: its d + bias, plus or minus its rounded
    // lerp, is exactly the value it would have stored, so the reader works
    // it out in place as the sum of those terms. Read as anything else, read
    // twice, held to its range or scaled, a lane runs on its own.
    u32 uses[FUSED_SLOTS] = {};
    auto used = [&](const Value& v) {
        if (!v.constant)
            ++uses[v.slot];
    };
    for (const Value& v : shaded)
        used(v);
    for (u32 i = 0; i < laneCount; ++i)
        if (runs[i])
            eachRead(lanes[i], used);
    for (u32 i = 0; i < laneCount; ++i)
    {
        Lane& ln = lanes[i];
        if (!runs[i] || ln.d.constant || ln.d.slot < FUSED_FIRST_RESULT || uses[ln.d.slot] != 1 || live[ln.d.slot + 1])
            continue;
        const u32 from = laneOfSlot[ln.d.slot];
        const Lane& p = lanes[from];
        if (p.out != ln.d.slot || !runs[from] || p.clamp || p.shift != 0 || p.lerp == FusedLerp_Full)
            continue;
        Lane folded = ln;
        folded.base = p.base;
        folded.k = p.k + p.bias;
        folded.termCount = p.termCount;
        for (u32 t = 0; t < p.termCount; ++t)
            folded.termB[t] = p.termB[t], folded.termC[t] = p.termC[t], folded.termSub[t] = p.termSub[t];
        const Value& r = p.rounded;
        if (p.lerp == FusedLerp_Given && r.constant)
            folded.k += p.subtract ? -r.k : r.k;
        else if (p.lerp == FusedLerp_Given && p.base.constant && !p.subtract)
        {
            // The value given (b whole) as the base, the constant base into k.
            folded.k += p.base.k;
            folded.base = r;
        }
        else
        {
            if (folded.termCount == FUSED_TERMS)
                continue;
            // b c rounded; b whole is b 255 rounded.
            const bool whole = p.lerp == FusedLerp_Given;
            folded.termB[folded.termCount] = whole ? r : p.b;
            folded.termC[folded.termCount] = whole ? constantValue(255) : p.c;
            folded.termSub[folded.termCount] = p.subtract;
            ++folded.termCount;
        }
        ln = folded;
        runs[from] = false;
    }
    // Constants get slots of their own; rows read are loaded.
    bool full = false;
    u32 rowsRead = 0;
    auto name = [&](const Value& v) -> u16 {
        if (!v.constant)
        {
            rowsRead |= v.slot < FUSED_ROWS ? 1u << v.slot : 0;
            return v.slot;
        }
        const s16 k = s16(v.k < -32768 ? -32768 : (v.k > 32767 ? 32767 : v.k));
        for (u32 j = 0; j < f.constCount; ++j)
            if (f.constants[j] == k)
                return u16(FUSED_FIRST_CONSTANT + j);
        if (f.constCount == FUSED_CONSTANTS)
        {
            full = true;
            return u16(FUSED_FIRST_CONSTANT);
        }
        f.constants[f.constCount] = k;
        return u16(FUSED_FIRST_CONSTANT + f.constCount++);
    };
    // Lanes that round the same lerp (the same a, b and c at the same
    // scale) share it, worked out once before the first of them.
    u32 form[4 * FUSED_STAGES];
    u16 roundedSlot[4 * FUSED_STAGES] = {};
    for (u32 i = 0; i < laneCount; ++i)
        form[i] = runs[i] ? lanes[i].lerp : FusedLerp_Given;
    auto sameLerp = [&](u32 x, u32 y) {
        auto same = [](const Value& u, const Value& w) { return u.constant == w.constant && (u.constant ? u.k == w.k : u.slot == w.slot); };
        const Lane &lx = lanes[x], &ly = lanes[y];
        return form[x] != FusedLerp_Given && form[x] == form[y] && lx.shift == ly.shift && same(lx.b, ly.b) && same(lx.c, ly.c) &&
               (form[x] == FusedLerp_AZero || same(lx.a, ly.a));
    };
    for (u32 i = 0; i < laneCount; ++i)
    {
        if (!runs[i])
            continue;
        Lane& ln = lanes[i];
        for (u32 j = 0; j < i && ln.lerp != FusedLerp_Given; ++j)
            if (roundedSlot[j] != 0 && sameLerp(j, i))
            {
                // Shared with an earlier lane, which has it worked out.
                ln.lerp = FusedLerp_Given;
                ln.rounded.slot = roundedSlot[j];
            }
        bool shared = false;
        for (u32 j = i + 1; j < laneCount && !shared && ln.lerp != FusedLerp_Given; ++j)
            shared = sameLerp(i, j);
        if (shared)
        {
            if (nextSlot == FUSED_FIRST_CONSTANT)
                return;
            TevFusedOp& op = f.ops[f.opCount++];
            op = TevFusedOp{};
            op.at[1] = name(ln.b);
            op.at[0] = ln.lerp == FusedLerp_Full ? name(ln.a) : op.at[1];
            op.at[2] = name(ln.c);
            op.at[3] = op.at[2];
            op.out = u16(nextSlot++);
            op.kind = u16(tevFusedRoundKind(ln.shift, ln.lerp == FusedLerp_AZero));
            roundedSlot[i] = op.out;
            ln.lerp = FusedLerp_Given;
            ln.rounded.slot = op.out;
        }
        TevFusedOp& op = f.ops[f.opCount++];
        op = TevFusedOp{};
        op.at[1] = name(ln.lerp == FusedLerp_Given ? ln.rounded : ln.b);
        op.at[0] = ln.lerp == FusedLerp_Full ? name(ln.a) : op.at[1];
        op.at[2] = ln.lerp != FusedLerp_Given ? name(ln.c) : op.at[1];
        // A constant base goes into the bias, with k.
        op.at[3] = name(ln.base.constant ? constantValue(0) : ln.base);
        op.out = ln.out;
        op.kind = u16(tevFusedLaneKind(ln.termCount, ln.shift, ln.subtract, ln.clamp, ln.lerp, ln.bytes ? FusedOut_Bytes : FusedOut_Slot));
        op.bias = s16(ln.bias + ln.k + (ln.base.constant ? ln.base.k : 0));
        for (u32 t = 0; t < ln.termCount; ++t)
        {
            op.term[t][0] = name(ln.termB[t]);
            op.term[t][1] = name(ln.termC[t]);
            op.termSign[t] = s16(ln.termSub[t] ? -1 : 1);
        }
        op.lowest = ln.lowest;
        op.highest = ln.highest;
        ++f.stepCount;
    }
    for (u32 l = 0; l < 4; ++l)
    {
        // A constant is held to 0..255 here.
        const Value& v = shaded[l];
        f.result[l] = name(v.constant ? constantValue(v.k < 0 ? 0 : (v.k > 255 ? 255 : v.k)) : v);
        f.resultClamp[l] = !v.constant && (v.lo < 0 || v.hi > 255);
        f.resultStored[l] = false;
    }
    if (full)
        return;
    // A lane's result that is only shaded, as one lane within 0..255, is
    // stored into that lane's row by the lane itself.
    u32 readBy[FUSED_SLOTS] = {};
    for (u32 i = 0; i < f.opCount; ++i)
    {
        const TevFusedOp& op = f.ops[i];
        for (const u16 at : op.at)
            ++readBy[at];
        for (u32 t = 0; op.kind < kFusedLaneKinds && t < op.kind / kFusedLaneForms; ++t)
            ++readBy[op.term[t][0]], ++readBy[op.term[t][1]];
    }
    for (u32 l = 0; l < 4; ++l)
        ++readBy[f.result[l]];
    for (u32 i = 0; i < f.opCount; ++i)
    {
        TevFusedOp& op = f.ops[i];
        if (op.kind >= kFusedLaneKinds || op.kind % FusedOut_Count != FusedOut_Slot || readBy[op.out] != 1)
            continue;
        for (u32 l = 0; l < 4; ++l)
            if (f.result[l] == op.out && !f.resultClamp[l])
            {
                op.kind = u16(op.kind - FusedOut_Slot + FusedOut_Row);
                op.out = u16(l);
                f.resultStored[l] = true;
                break;
            }
    }
    for (u32 r = 0; r < FUSED_ROWS; ++r)
        if ((rowsRead >> r) & 1)
            f.rowList[f.rowCount++] = u8(r);
    f.rowMask = rowsRead;
    f.usable = true;
    TevShape shape;
    if (!tevShapeOf(f, shape, f.shapeConstants))
        return;
    for (u32 k = 0; k < std::size(kTevShapes); ++k)
        if (kTevShapes[k] == shape)
            f.shape = u8(k + 1);
    for (u32 c = 0; c < FUSED_SHAPE_CONSTANTS; ++c)
        f.shapeValues[c] = c < shape.constCount ? f.constants[f.shapeConstants[c]] : 0;
    for (u32 o = 0; o < FUSED_SHAPE_OPS; ++o)
    {
        f.shapeBiases[o] = 0;
        const TevFusedOp& op = f.ops[o];
        const TevFusedForm form = tevFusedFormOf(o < f.opCount ? op.kind : kFusedLaneKinds);
        if (form.round)
            continue;
        const s32 d = op.at[3] >= FUSED_FIRST_CONSTANT ? f.constants[op.at[3] - FUSED_FIRST_CONSTANT] : 0;
        f.shapeBiases[o] = s16((op.bias + d) * (1 << form.shift));
    }
}

TevCombineRun tevCombineRunFor(u32 scale, bool subtract, bool clamp, bool aZero)
{
    switch (scale)
    {
    case Scale_2: return tevCombineRunOf<Scale_2>(subtract, clamp, aZero);
    case Scale_4: return tevCombineRunOf<Scale_4>(subtract, clamp, aZero);
    case Scale_Half: return tevCombineRunOf<Scale_Half>(subtract, clamp, aZero);
    default: return tevCombineRunOf<Scale_1>(subtract, clamp, aZero);
    }
}

namespace
{
// The first texture coordinate generated the way `coord` is: the same
// type, source and matrix give every vertex, so every pixel, the same
// values, and a stage reading any of them reads that one (worked out once
// per pixel).
u32 tevFirstAlike(const State& st, u32 coord)
{
    const TexGenState& g = st.texGens[coord];
    for (u32 k = 0; k < coord; ++k)
    {
        const TexGenState& other = st.texGens[k];
        if (other.type == g.type && other.source == g.source && other.matrix == g.matrix)
            return k;
    }
    return coord;
}
} // namespace

void compileTev(const State& st, PixelProgram& prog)
{
    prog.stageCount = st.tevStageCount;
    prog.coordsUsed = 0;
    prog.indirect = false;
    for (u32 r = 0; r < 4; ++r)
        for (u32 l = 0; l < 4; ++l)
            prog.regInit[r][l] = st.tevRegs[r][l];
    for (u32 i = 0; i < st.tevStageCount; ++i)
    {
        const TevStageState& s = st.stages[i];
        CompiledStage& c = prog.stages[i];
        for (u32 k = 0; k < 4; ++k)
        {
            c.colorIn[k] = tevColorInput(s.colorIn[k]);
            c.alphaIn[k] = tevAlphaInput(s.alphaIn[k]);
            for (u32 l = 0; l < 3; ++l)
                c.colorAt[k][l] = u8(c.colorIn[k].slot * 4 + c.colorIn[k].lane[l]);
            c.alphaAt[k] = u8(c.alphaIn[k].slot * 4 + c.alphaIn[k].lane[0]);
        }
        for (u32 l = 0; l < 3; ++l)
            c.konstColor[l] = tevKonstValue(st.konst, s.konstColor, l);
        c.konstAlpha = tevKonstValue(st.konst, s.konstAlpha, 3);
        c.colorSub = s.colorOp == TevOp_Sub;
        c.alphaSub = s.alphaOp == TevOp_Sub;
        c.colorBias = tevBias(s.colorBias);
        c.alphaBias = tevBias(s.alphaBias);
        c.colorScale = u8(s.colorScale);
        c.alphaScale = u8(s.alphaScale);
        c.colorClamp = s.colorClamp;
        c.alphaClamp = s.alphaClamp;
        c.colorOut = u8(s.colorOut);
        c.alphaOut = u8(s.alphaOut);
        // A coordinate beyond the generated ones reads as absent.
        const bool hasCoord = s.coord != TEX_COORD_NONE && s.coord < st.texGenCount;
        const bool hasMap = s.map != TEX_MAP_NONE;
        c.coord = hasCoord ? s8(tevFirstAlike(st, s.coord)) : s8(-1);
        c.map = hasMap ? s8(s.map) : s8(-1);
        if (hasCoord && hasMap)
            prog.coordsUsed |= 1u << c.coord;
        c.rasUsed = s.channel == Channel_Color0 && st.channelCount > 0;
        c.rasZero = !c.rasUsed;
        for (u32 l = 0; l < 4; ++l)
        {
            c.rasSwap[l] = st.swapTables[s.rasSwap][l];
            c.texSwap[l] = st.swapTables[s.texSwap][l];
        }
        c.indirect = s.indirect && st.indStageCount > 0 && hasCoord && hasMap;
        prog.indirect = prog.indirect || c.indirect;
    }
    prog.indCoord = st.indStageCount > 0 && st.indCoord < st.texGenCount ? s8(st.indCoord) : s8(-1);
    prog.indMap = s8(st.indMap);
    if (prog.indCoord < 0)
    {
        for (u32 i = 0; i < prog.stageCount; ++i)
            prog.stages[i].indirect = false;
        prog.indirect = false;
    }
    if (prog.indirect)
        prog.coordsUsed |= 1u << prog.indCoord;
    for (u32 r = 0; r < 2; ++r)
        for (u32 c = 0; c < 3; ++c)
            prog.indMatrix[r][c] = std::ldexp(st.indMatrix[r][c], st.indScaleExp);
}

} // namespace gx
