#include "platform/gx/GxInternal.h"

#include <atomic>
#include <cmath>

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

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// The 16-bit forms above sixteen pixels at a time where the host has AVX2:
// the same integer steps on twice the lanes. Packing 32-bit lanes into
// 16-bit ones interleaves the two halves of the register, and unpacking
// undoes it, so every pixel's lanes meet the same pixel's lanes.
#define TEV_AVX2 __attribute__((target("avx2")))

TEV_AVX2 inline __m256i tevBytes16Avx2(const s32* p)
{
    const __m256i mask = _mm256_set1_epi32(0xFF);
    return _mm256_packs_epi32(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), mask),
                              _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)), mask));
}

// a (255 - c) + b c on 16-bit lanes; with AZero (a zero on every pixel) b c alone.
template <bool AZero>
TEV_AVX2 inline __m256i tevLerp16Avx2(const s32* a, __m256i vb, __m256i vc)
{
    if constexpr (AZero)
        return _mm256_mullo_epi16(vb, vc);
    return _mm256_add_epi16(_mm256_mullo_epi16(tevBytes16Avx2(a), _mm256_sub_epi16(_mm256_set1_epi16(255), vc)), _mm256_mullo_epi16(vb, vc));
}

// tevDiv255 on sixteen lanes.
TEV_AVX2 inline __m256i tevDiv255Avx2(__m256i x)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_set1_epi16(257));
}

// (lerp + 127) / 255 floored, as tevLerpQuotient16 gives it: the one added
// to x in tevDiv255 folded into the 127.
TEV_AVX2 inline __m256i tevLerpQuotient16Avx2(__m256i lerp)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(lerp, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Sixteen signed 16-bit results back to 32-bit lanes, in pixel order.
TEV_AVX2 inline void tevStore16Avx2(__m256i v, s32* out)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_srai_epi32(_mm256_unpacklo_epi16(v, v), 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_srai_epi32(_mm256_unpackhi_epi16(v, v), 16));
}

// tevCombineShifted's steps from the lerp and k = d + bias (held to 16
// bits) on, sixteen pixels at a time, the result held to lowest..highest.
template <u32 Shift, bool Subtract>
TEV_AVX2 inline __m256i tevShifted16Avx2(__m256i lerp, __m256i base, __m256i lowest, __m256i highest)
{
    __m256i rounded;
    if constexpr (Shift == 0)
        rounded = tevLerpQuotient16Avx2(lerp);
    else
    {
        const __m256i q = tevDiv255Avx2(lerp);
        const __m256i r = _mm256_sub_epi16(lerp, _mm256_sub_epi16(_mm256_slli_epi16(q, 8), q));
        rounded = _mm256_slli_epi16(q, Shift);
        for (s16 step = s16(128 >> Shift); step < 255; step = s16(step + (256 >> Shift)))
            rounded = _mm256_sub_epi16(rounded, _mm256_cmpgt_epi16(r, _mm256_set1_epi16(s16(step - 1))));
    }
    for (u32 k = 0; k < Shift; ++k)
        base = _mm256_adds_epi16(base, base);
    const __m256i v = Subtract ? _mm256_subs_epi16(base, rounded) : _mm256_adds_epi16(base, rounded);
    return _mm256_min_epi16(_mm256_max_epi16(v, lowest), highest);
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

// tevLerpRun's loop sixteen pixels at a time from i on; returns where it
// stopped. With AZero, a reads zero on every pixel: its product is left out.
template <bool AZero>
TEV_AVX2 u32 tevLerpRunAvx2(const s32* a, const s32* b, const s32* c, u32 i, u32 n, s32* out)
{
    for (; i + 16 <= n; i += 16)
        tevStore16Avx2(tevLerpQuotient16Avx2(tevLerp16Avx2<AZero>(a + i, tevBytes16Avx2(b + i), tevBytes16Avx2(c + i))), out + i);
    return i;
}

// The inputs and result of one fused step over the blocks of sixteen pixels
// of a run: each input steps to the next block's value, or (a constant)
// stays put.
struct TevFusedLane
{
    const __m256i *a, *b, *c, *d;
    u32 stepA, stepB, stepC, stepD;
    s16 bias;
    __m256i* whole;
    __m256i* bytes;  // used only where a later step reads the result's low bytes
};

// tevCombineShiftedAvx2's arithmetic on values already on 16-bit lanes (a,
// b, c their low bytes, d held to 16 bits, which moves no result: every
// result is held to at most +/-1024 after).
// With Bytes, the result's low bytes are kept too.
template <u32 Shift, bool Subtract, bool Clamp, bool AZero, bool Bytes>
TEV_AVX2 void tevFusedLaneAvx2(const TevFusedLane& o, u32 blocks)
{
    const __m256i bias = _mm256_set1_epi16(o.bias);
    const __m256i lowest = _mm256_set1_epi16(Clamp ? 0 : -1024), highest = _mm256_set1_epi16(Clamp ? 255 : 1023);
    // Held in locals: the stores below could otherwise alias o.
    const __m256i *a = o.a, *b = o.b, *c = o.c, *d = o.d;
    const u32 stepA = o.stepA, stepB = o.stepB, stepC = o.stepC, stepD = o.stepD;
    __m256i* const whole = o.whole;
    __m256i* const bytes = o.bytes;
    for (u32 i = 0; i < blocks; ++i, a += stepA, b += stepB, c += stepC, d += stepD)
    {
        // The constants live in the program, which may not be aligned to 32 bytes.
        const __m256i vc = _mm256_loadu_si256(c);
        __m256i lerp = _mm256_mullo_epi16(_mm256_loadu_si256(b), vc);
        if constexpr (!AZero)
            lerp = _mm256_add_epi16(lerp, _mm256_mullo_epi16(_mm256_loadu_si256(a), _mm256_sub_epi16(_mm256_set1_epi16(255), vc)));
        const __m256i held =
            tevShifted16Avx2<Shift, Subtract>(lerp, _mm256_adds_epi16(_mm256_loadu_si256(d), bias), lowest, highest);
        whole[i] = held;
        if constexpr (Bytes)
            bytes[i] = _mm256_and_si256(held, _mm256_set1_epi16(0xFF));
    }
}

using TevFusedLaneRun = void (*)(const TevFusedLane&, u32);
// Kinds of step: three shifts by eight flags (see TevFusedStep::kind).
constexpr u32 kFusedKinds = 24;
template <u32 Shift, u32 Flags, bool Bytes>
constexpr TevFusedLaneRun tevFusedLaneOf()
{
    return tevFusedLaneAvx2<Shift, (Flags & 4) != 0, (Flags & 2) != 0, (Flags & 1) != 0, Bytes>;
}
template <u32 Shift, bool Bytes>
constexpr void tevFusedLanesOf(TevFusedLaneRun* to)
{
    to[0] = tevFusedLaneOf<Shift, 0, Bytes>(), to[1] = tevFusedLaneOf<Shift, 1, Bytes>(), to[2] = tevFusedLaneOf<Shift, 2, Bytes>();
    to[3] = tevFusedLaneOf<Shift, 3, Bytes>(), to[4] = tevFusedLaneOf<Shift, 4, Bytes>(), to[5] = tevFusedLaneOf<Shift, 5, Bytes>();
    to[6] = tevFusedLaneOf<Shift, 6, Bytes>(), to[7] = tevFusedLaneOf<Shift, 7, Bytes>();
}
// Every operation of a step, by whether its low bytes are kept, then its kind.
struct TevFusedLanes
{
    TevFusedLaneRun run[2][kFusedKinds];
    constexpr TevFusedLanes() : run{}
    {
        tevFusedLanesOf<0, false>(run[0]), tevFusedLanesOf<1, false>(run[0] + 8), tevFusedLanesOf<2, false>(run[0] + 16);
        tevFusedLanesOf<0, true>(run[1]), tevFusedLanesOf<1, true>(run[1] + 8), tevFusedLanesOf<2, true>(run[1] + 16);
    }
};
constexpr TevFusedLanes kTevFusedLanes;

// A run's row of 32-bit values on 16-bit lanes, block by block: its low
// bytes, and it whole (held to 16 bits).
template <bool Bytes, bool Whole>
TEV_AVX2 inline void tevFusedLoadRowAvx2(const s32* row, u32 blocks, __m256i* bytes, __m256i* whole)
{
    const __m256i mask = _mm256_set1_epi32(0xFF);
    for (u32 i = 0; i < blocks; ++i)
    {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 16 * i));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 16 * i + 8));
        if constexpr (Bytes)
            bytes[i] = _mm256_packs_epi32(_mm256_and_si256(lo, mask), _mm256_and_si256(hi, mask));
        if constexpr (Whole)
            whole[i] = _mm256_packs_epi32(lo, hi);
    }
}

// tevFusedRun: the rows a step reads on 16-bit lanes first, then each step
// over every block of sixteen pixels of the run, then the results back to
// 32-bit rows. Blocks past n hold what the rows hold there and are not used.
constexpr u32 kFusedBlocks = RUN_PIXELS / 16;
TEV_AVX2 void tevFusedRunAvx2(const TevFused& f, const s32* const rows[FUSED_ROWS], u32 sameRows, u32 n, s32 (*out)[RUN_PIXELS])
{
    // The held values' low bytes, then the values whole, block by block.
    __m256i held[2][FUSED_HELD][kFusedBlocks];
    __m256i(&bytes)[FUSED_HELD][kFusedBlocks] = held[0];
    __m256i(&whole)[FUSED_HELD][kFusedBlocks] = held[1];
    const __m256i* const bases[2] = {held[0][0], reinterpret_cast<const __m256i*>(f.constVec[0][0])};
    const u32 blocks = (n + 15) / 16;
    for (u32 k = 0; k < f.rowCount; ++k)
    {
        const u32 r = f.rowList[k];
        const bool wantBytes = (f.rowBytes >> r) & 1, wantWhole = (f.rowWhole >> r) & 1;
        const s32* const row = rows[r];
        if ((sameRows >> r) & 1)
        {
            // One value on every pixel: its first block stands for all.
            bytes[16 + r][0] = _mm256_set1_epi16(s16(row[0] & 0xFF));
            whole[16 + r][0] = _mm256_set1_epi16(s16(row[0] < -32768 ? -32768 : (row[0] > 32767 ? 32767 : row[0])));
            continue;
        }
        if (wantBytes && wantWhole)
            tevFusedLoadRowAvx2<true, true>(row, blocks, bytes[16 + r], whole[16 + r]);
        else if (wantBytes)
            tevFusedLoadRowAvx2<true, false>(row, blocks, bytes[16 + r], whole[16 + r]);
        else
            tevFusedLoadRowAvx2<false, true>(row, blocks, bytes[16 + r], whole[16 + r]);
    }
    for (u32 s = 0; s < f.stepCount; ++s)
    {
        const TevFusedStep& st = f.steps[s];
        TevFusedLane lane;
        lane.a = bases[st.from[0]] + st.at[0];
        lane.b = bases[st.from[1]] + st.at[1];
        lane.c = bases[st.from[2]] + st.at[2];
        lane.d = bases[st.from[3]] + st.at[3];
        // Held values step from block to block, but for rows of one value.
        lane.stepA = 1 - st.from[0];
        lane.stepB = 1 - st.from[1];
        lane.stepC = 1 - st.from[2];
        lane.stepD = 1 - st.from[3];
        if (sameRows != 0)
        {
            // Only held values (below FUSED_HELD) are shifted by.
            const u64 held = ~(u64(sameRows) << 16);
            lane.stepA = lane.stepA != 0 ? u32(held >> st.a) & 1 : 0;
            lane.stepB = lane.stepB != 0 ? u32(held >> st.b) & 1 : 0;
            lane.stepC = lane.stepC != 0 ? u32(held >> st.c) & 1 : 0;
            lane.stepD = lane.stepD != 0 ? u32(held >> st.d) & 1 : 0;
        }
        lane.bias = st.bias;
        lane.whole = whole[st.out];
        lane.bytes = bytes[st.out];
        kTevFusedLanes.run[st.outBytes ? 1 : 0][st.kind](lane, blocks);
    }
    for (u32 l = 0; l < 4; ++l)
    {
        const u32 v = f.result[l];
        if (v >= FUSED_HELD)
        {
            // A constant (within the signed 10-bit range, as every result).
            const s32 k = f.constVec[1][v - FUSED_HELD][0];
            const __m256i c = _mm256_set1_epi32(f.resultInRange ? k : (k < 0 ? 0 : (k > 255 ? 255 : k)));
            for (u32 i = 0; i < blocks; ++i)
            {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[l] + 16 * i), c);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[l] + 16 * i + 8), c);
            }
            continue;
        }
        const __m256i* const from = (f.resultBytes[l] ? bytes : whole)[v];
        // A row of one value has only its first block.
        const u32 step = v >= 16 && ((sameRows >> (v - 16)) & 1) != 0 ? 0 : 1;
        if (f.resultInRange)
            for (u32 i = 0; i < blocks; ++i)
                tevStore16Avx2(from[i * step], out[l] + 16 * i);
        else
            for (u32 i = 0; i < blocks; ++i)
                tevStore16Avx2(_mm256_min_epi16(_mm256_max_epi16(from[i * step], _mm256_setzero_si256()), _mm256_set1_epi16(255)),
                               out[l] + 16 * i);
    }
}
#undef TEV_AVX2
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

void tevLerpRun(const s32* a, const s32* b, const s32* c, u32 n, s32* out, bool aZero)
{
    u32 i = 0;
#if defined(__SSE2__)
    // With d and the bias zero, tevCombine's dividend is 2 lerp + 255 over
    // 510: (lerp + 127) / 255 floored, as lerp / 255 is never a half.
    const __m128i zero = _mm_setzero_si128();
#if defined(__x86_64__) || defined(__i386__)
    if (n >= 16 && hostHasAvx2())
        i = aZero ? tevLerpRunAvx2<true>(a, b, c, i, n, out) : tevLerpRunAvx2<false>(a, b, c, i, n, out);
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

void compileTevFused(PixelProgram& p)
{
    TevFused& f = p.fused;
    f.usable = false;
    f.stepCount = 0;
    f.constCount = 0;
    f.rowBytes = 0;
    f.rowWhole = 0;
    // With fewer than three stages the rows the chain loads and stores on
    // 16-bit lanes cost about what the registers passed on between stages
    // save (measured on the blended quads' two stages): stage by stage there.
    if (p.stageCount < 3 || p.stageCount > FUSED_STAGES)
        return;
    // A value as the chain is followed through: a constant, or a held value
    // (whole, or its low bytes) and the range it lies in.
    struct Value
    {
        bool constant;
        s32 k;
        u8 id;
        bool bytes;
        s32 lo, hi;
    };
    auto constantValue = [](s32 k) { return Value{true, k, 0, false, k, k}; };
    // Rows loaded for the chain: nothing known of their range.
    auto rowValue = [](u32 row) { return Value{false, 0, u8(16 + row), false, -32768, 32767}; };
    // A value read through its low bytes: a held value within 0..255 is its
    // own low bytes.
    auto lowBytes = [](Value v) {
        if (v.constant)
            return Value{true, v.k & 0xFF, 0, false, v.k & 0xFF, v.k & 0xFF};
        if (v.bytes || (v.lo >= 0 && v.hi <= 255))
            return v;
        return Value{false, 0, v.id, true, 0, 255};
    };
    // The registers as the stage being compiled reads them; before any stage
    // writes them, the values every pixel starts with.
    Value regs[16];
    for (u32 place = 0; place < 16; ++place)
        regs[place] = constantValue(p.regFile[place]);
    s32 constants[FUSED_CONSTANTS];
    bool full = false;
    auto constant = [&](s32 v) -> u32 {
        for (u32 j = 0; j < f.constCount; ++j)
            if (constants[j] == v)
                return FUSED_HELD + j;
        if (f.constCount == FUSED_CONSTANTS)
        {
            full = true;
            return FUSED_HELD;
        }
        constants[f.constCount] = v;
        return FUSED_HELD + f.constCount++;
    };
    auto name = [&](const Value& v) -> u8 { return u8(v.constant ? constant(v.k) : v.id); };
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
            if (plain && lerpZero && d.lo >= (clamp ? 0 : -1024) && d.hi <= (clamp ? 255 : 1023))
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
            TevFusedStep& st = f.steps[f.stepCount];
            st.a = name(a);
            st.b = name(b);
            st.c = name(c);
            st.d = name(d);
            st.bytesRead = u8((a.bytes ? 1 : 0) | (b.bytes ? 2 : 0) | (c.bytes ? 4 : 0) | (d.bytes ? 8 : 0));
            // A constant a whose low byte is zero adds nothing to the lerp.
            const bool aZero = a.constant && a.k == 0;
            st.kind = u8(shift * 8 + subtract * 4 + clamp * 2 + aZero);
            st.bias = bias;
            st.out = u8(f.stepCount);
            st.outBytes = false;
            result = Value{false, 0, st.out, false, clamp ? 0 : -1024, clamp ? 255 : 1023};
            ++f.stepCount;
        }
        if (full)
            return;
        for (u32 l = 0; l < 3; ++l)
            regs[cs.colorOut * 4 + l] = results[l];
        regs[cs.alphaOut * 4 + 3] = results[3];
    }
    const CompiledStage& last = p.stages[p.stageCount - 1];
    const Value* shaded[4] = {&regs[last.colorOut * 4], &regs[last.colorOut * 4 + 1], &regs[last.colorOut * 4 + 2],
                              &regs[last.alphaOut * 4 + 3]};
    for (u32 l = 0; l < 4; ++l)
    {
        f.result[l] = name(*shaded[l]);
        f.resultBytes[l] = shaded[l]->bytes;
    }
    if (full)
        return;
    f.resultInRange = p.shadedInRange;
    // Low bytes are kept of the results some later step (or the shaded
    // colour) reads them of, and loaded of the rows read so; rows read
    // whole are loaded whole.
    auto mark = [&](u32 v, bool bytes) {
        if (v >= FUSED_HELD)
            return;
        if (v < 16)
            f.steps[v].outBytes = f.steps[v].outBytes || bytes;
        else if (bytes)
            f.rowBytes |= 1u << (v - 16);
        else
            f.rowWhole |= 1u << (v - 16);
    };
    for (u32 i = 0; i < f.stepCount; ++i)
    {
        TevFusedStep& st = f.steps[i];
        const u8 values[4] = {st.a, st.b, st.c, st.d};
        for (u32 k = (st.kind & 1) != 0 ? 1 : 0; k < 4; ++k)
            mark(values[k], (st.bytesRead >> k) & 1);
    }
    for (u32 l = 0; l < 4; ++l)
        mark(f.result[l], f.resultBytes[l]);
    for (u32 j = 0; j < f.constCount; ++j)
    {
        const s32 v = constants[j];
        for (u32 i = 0; i < 16; ++i)
        {
            f.constVec[0][j][i] = s16(v & 0xFF);
            f.constVec[1][j][i] = s16(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
        }
    }
    // Where each input is found, in vectors of sixteen lanes from the held
    // values' low bytes (each value's blocks in a row, then the values
    // whole), or from the constants' low bytes (then the constants whole).
    // Constants read through their low bytes are low bytes already.
    for (u32 i = 0; i < f.stepCount; ++i)
    {
        TevFusedStep& st = f.steps[i];
        const u8 values[4] = {st.a, st.b, st.c, st.d};
        for (u32 k = 0; k < 4; ++k)
        {
            const u32 v = values[k];
            const u32 whole = v >= FUSED_HELD ? k == 3 : ((st.bytesRead >> k) & 1) == 0;
            st.from[k] = v >= FUSED_HELD;
            st.at[k] = u16(v >= FUSED_HELD ? whole * FUSED_CONSTANTS + (v - FUSED_HELD) : (whole * FUSED_HELD + v) * (RUN_PIXELS / 16));
        }
    }
    f.rowCount = 0;
    for (u32 r = 0; r < FUSED_ROWS; ++r)
        if (((f.rowBytes | f.rowWhole) >> r) & 1)
            f.rowList[f.rowCount++] = u8(r);
    f.usable = true;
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
