#include "platform/gx/GxInternal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace gx
{

// An edge value as the row walk steps it: e + i a after i steps.
static bool rasterEdgePasses(f64 e, f64 a, bool tie, s32 i)
{
    const f64 v = e + f64(i) * a;
    return v > 0.0 || (v == 0.0 && tie);
}

// For |v| below 2^31: true when v is a whole multiple of 2^-20. Added to
// such a value, 1.5 x 2^32 leaves it in [2^32, 2^33), where doubles are
// spaced 2^-20 apart: the value comes back unchanged exactly then.
static bool rasterOnGrain(f64 v)
{
    constexpr f64 kGrainShift = 6442450944.0;
    return (v + kGrainShift) - kGrainShift == v;
}

bool rasterExactCover(const f64 e[3], const f64 a[3], const bool tie[3], s32 n, s32& lo, s32& hi, const f64* crossing)
{
    for (u32 j = 0; j < 3; ++j)
    {
        if (!(std::fabs(e[j]) + f64(n) * std::fabs(a[j]) < 2147483648.0) || !rasterOnGrain(e[j]) || !rasterOnGrain(a[j]))
            return false;
    }
    lo = 0;
    hi = n;
    for (u32 j = 0; j < 3 && lo < hi; ++j)
    {
        if (a[j] == 0.0)
        {
            if (!rasterEdgePasses(e[j], 0.0, tie[j], 0))
                hi = lo;
            continue;
        }
        const f64 guess = crossing != nullptr ? crossing[j] : -e[j] / a[j];
        s32 g = guess < 0.0 ? 0 : (guess > f64(n) ? n : s32(guess));
        if (a[j] > 0.0)
        {
            // Passes from the first pixel that passes on.
            while (g > 0 && rasterEdgePasses(e[j], a[j], tie[j], g - 1))
                --g;
            while (g < n && !rasterEdgePasses(e[j], a[j], tie[j], g))
                ++g;
            lo = std::max(lo, g);
        }
        else
        {
            // Passes up to the first pixel that fails.
            while (g > 0 && !rasterEdgePasses(e[j], a[j], tie[j], g - 1))
                --g;
            while (g < n && rasterEdgePasses(e[j], a[j], tie[j], g))
                ++g;
            hi = std::min(hi, g);
        }
    }
    if (hi < lo)
        hi = lo;
    return true;
}

// A finite, non-zero value as an odd whole number times 2^low, and the
// exponent of its highest set bit.
static s64 rasterOdd(f64 v, s32& low, s32& high)
{
    u64 bits;
    std::memcpy(&bits, &v, sizeof(bits));
    const s32 biased = s32((bits >> 52) & 0x7FF);
    u64 mantissa = bits & ((u64(1) << 52) - 1);
    s32 scale = -1074;
    if (biased != 0)
    {
        mantissa |= u64(1) << 52;
        scale = biased - 1075;
    }
    const s32 zeros = s32(__builtin_ctzll(mantissa));
    low = scale + zeros;
    high = scale + 63 - s32(__builtin_clzll(mantissa));
    const s64 odd = s64(mantissa >> zeros);
    return (bits >> 63) != 0 ? -odd : odd;
}

// Narrows [lo, hi) of a row of n pixels by an edge whose values, E + i A
// at step i in whole numbers, change from failing to passing (A above zero,
// -E >= 0) or back (A below zero, E >= 0): from the first step at which
// they pass (above zero, or zero with the tie), or up to the first at which
// they fail.
inline __attribute__((always_inline)) void rasterNarrowStepped(s64 E, s64 A, bool tie, s32 n, s32& lo, s32& hi)
{
    s64 i;
    if (A > 0)
        i = tie ? (-E + A - 1) / A : -E / A + 1;
    else
        i = tie ? E / -A + 1 : (E + -A - 1) / -A;
    const s32 at = i < s64(n) ? s32(i) : n;
    if (A > 0)
        lo = std::max(lo, at);
    else
        hi = std::min(hi, at);
}

void rasterSteppedForms(const f64 a[3], SteppedForms& f)
{
    f.finite = std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
    for (u32 j = 0; j < 3; ++j)
    {
        f.odd[j] = 0;
        f.low[j] = f.high[j] = 0;
        if (f.finite && a[j] != 0.0)
            f.odd[j] = rasterOdd(a[j], f.low[j], f.high[j]);
    }
}

// One row's cover from its edges' values at its first pixel and the steps'
// forms: each edge in turn, every edge's values checked (a value not finite,
// or one too fine for its size, decides nothing) even once the row is empty,
// and only a row not yet empty narrowed.
inline __attribute__((always_inline)) bool rasterSteppedCoverKept(const f64 e[3], const f64 a[3], const SteppedForms& f, const bool tie[3],
                                                                  s32 n, s32& lo, s32& hi)
{
    if (!f.finite)
        return false;
    s32 l = 0, h = n;
    for (u32 j = 0; j < 3; ++j)
    {
        if (!std::isfinite(e[j]))
            return false;
        const bool passes = e[j] > 0.0 || (e[j] == 0.0 && tie[j]);
        // Only an edge that changes from failing to passing (or back) along
        // the row needs its sums exact.
        if (a[j] == 0.0 || passes != (a[j] < 0.0))
        {
            // Level, or rising from a pass: passes all or nothing; falling
            // from a fail: fails on.
            if (l < h && (a[j] < 0.0 || !passes))
                h = l;
            continue;
        }
        s32 eLow = f.low[j], eHigh = f.high[j];
        const s64 eOdd = e[j] != 0.0 ? rasterOdd(e[j], eLow, eHigh) : 0;
        const s32 low = std::min(f.low[j], eLow), high = std::max(f.high[j], eHigh);
        // Below 2^(high + 1) in size, whole multiples of 2^low.
        if (high + 1 - low > 52)
            return false;
        if (l < h)
            rasterNarrowStepped(eOdd * (s64(1) << (eLow - low)), f.odd[j] * (s64(1) << (f.low[j] - low)), tie[j], n, l, h);
    }
    if (h < l)
        h = l;
    lo = l;
    hi = h;
    return true;
}

bool rasterSteppedCover(const f64 e[3], const f64 a[3], const SteppedForms& f, const bool tie[3], s32 n, s32& lo, s32& hi)
{
    return rasterSteppedCoverKept(e, a, f, tie, n, lo, hi);
}

bool rasterSteppedCover(const f64 e[3], const f64 a[3], const bool tie[3], s32 n, s32& lo, s32& hi)
{
    SteppedForms f;
    rasterSteppedForms(a, f);
    return rasterSteppedCoverKept(e, a, f, tie, n, lo, hi);
}

namespace
{
std::atomic<bool> g_rasterSpans{true};
std::atomic<bool> g_rasterClippedPairs{true};
std::atomic<bool> g_rasterRunWrites{true};
std::atomic<bool> g_rasterRowPicks{true};
std::atomic<bool> g_rasterWriteLerps{true};
std::atomic<bool> g_rasterStretches{true};
std::atomic<bool> g_rasterKeptShadeSetups{true};
std::atomic<bool> g_rasterBlocks{true};
std::atomic<bool> g_rasterStagePlans{true};
std::atomic<bool> g_rasterPairedSetups{true};
std::atomic<bool> g_rasterKeptRecordSetups{true};
std::atomic<bool> g_rasterSplitAvoidingCuts{true};
std::atomic<bool> g_rasterJoinedDraws{true};
// The last number given to a compiled program.
std::atomic<u64> g_rasterProgramGeneration{0};
} // namespace

void allowRasterSpans(bool allowed) { g_rasterSpans.store(allowed, std::memory_order_relaxed); }

void allowClippedPairs(bool allowed) { g_rasterClippedPairs.store(allowed, std::memory_order_relaxed); }

void allowRunWrites(bool allowed) { g_rasterRunWrites.store(allowed, std::memory_order_relaxed); }

void allowRowPicks(bool allowed) { g_rasterRowPicks.store(allowed, std::memory_order_relaxed); }

void allowWriteLerps(bool allowed) { g_rasterWriteLerps.store(allowed, std::memory_order_relaxed); }

void allowStretchRuns(bool allowed) { g_rasterStretches.store(allowed, std::memory_order_relaxed); }

void allowKeptShadeSetups(bool allowed) { g_rasterKeptShadeSetups.store(allowed, std::memory_order_relaxed); }

void allowBlockRuns(bool allowed) { g_rasterBlocks.store(allowed, std::memory_order_relaxed); }

void allowKeptStagePlans(bool allowed) { g_rasterStagePlans.store(allowed, std::memory_order_relaxed); }

void allowPairedSetups(bool allowed) { g_rasterPairedSetups.store(allowed, std::memory_order_relaxed); }

void allowKeptRecordSetups(bool allowed) { g_rasterKeptRecordSetups.store(allowed, std::memory_order_relaxed); }

void allowSplitAvoidingCuts(bool allowed) { g_rasterSplitAvoidingCuts.store(allowed, std::memory_order_relaxed); }

void allowJoinedDraws(bool allowed) { g_rasterJoinedDraws.store(allowed, std::memory_order_relaxed); }

namespace
{
// The two writes most draws make, done in place by rasterRows; every other
// set-up goes through blendPixel.
enum WriteKind : u8 { Write_Any, Write_Replace, Write_AlphaBlend };

// ---------------------------------------------------------------- program set-up
// The program reads the pixel format, the scissor and the state from the
// channel count on (stages, registers, konst, swaps, indirect set-up, depth,
// alpha, blend and update modes, texture maps), of the stages only those
// below the stage count. Bytes that differ in that part make a new program,
// even where the program would not change (padding, the lights, the
// coordinate generators, the poke modes).
static_assert(offsetof(State, channelCount) < offsetof(State, tevStageCount) && offsetof(State, tevStageCount) < offsetof(State, stages) &&
                  offsetof(State, stages) + sizeof(State::stages) <= offsetof(State, tevRegs) &&
                  offsetof(State, tevRegs) <= offsetof(State, konst) && offsetof(State, tevRegs) <= offsetof(State, swapTables) &&
                  offsetof(State, tevRegs) <= offsetof(State, indStageCount) && offsetof(State, tevRegs) <= offsetof(State, zCompare) &&
                  offsetof(State, tevRegs) <= offsetof(State, alphaComp) && offsetof(State, tevRegs) <= offsetof(State, blendMode) &&
                  offsetof(State, tevRegs) <= offsetof(State, colorUpdate) && offsetof(State, tevRegs) <= offsetof(State, maps),
              "the state a program reads lies from the channel count on, the stages between the stage count and the registers, "
              "beside the pixel format and the scissor");
bool rasterSameProgramState(const State& a, const State& b)
{
    constexpr size_t from = offsetof(State, channelCount), stages = offsetof(State, stages), after = offsetof(State, tevRegs);
    const u8* const pa = reinterpret_cast<const u8*>(&a);
    const u8* const pb = reinterpret_cast<const u8*>(&b);
    if (a.pixelFormat != b.pixelFormat || std::memcmp(a.scissor, b.scissor, sizeof(a.scissor)) != 0 ||
        std::memcmp(pa + from, pb + from, stages - from) != 0)
        return false;
    // The same stage count (it lies in the bytes above) in both.
    const u32 count = a.tevStageCount < MAX_TEV_STAGES ? a.tevStageCount : MAX_TEV_STAGES;
    return std::memcmp(a.stages, b.stages, sizeof(TevStageState) * count) == 0 &&
           std::memcmp(pa + after, pb + after, sizeof(State) - after) == 0;
}

void rasterCompile(Context& ctx)
{
    const State& st = ctx.state;
    PixelProgram& p = ctx.program;
    // The program is worked out from the state alone: the same state, the same program.
    if (ctx.programValid && rasterSameProgramState(ctx.programState, st))
        return;
    std::memcpy(static_cast<void*>(&ctx.programState), &st, sizeof(State));
    ctx.programValid = true;
    compileTev(st, p);
    p.attrCount = ATTR_TEX + 3 * st.texGenCount;
    for (u32 i = 0; i < p.stageCount; ++i)
    {
        CompiledStage& cs = p.stages[i];
        cs.konstRead = false;
        bool rasRead = false;
        for (u32 k = 0; k < 4; ++k)
        {
            cs.konstRead = cs.konstRead || cs.alphaAt[k] / 4 == Slot_Konst;
            rasRead = rasRead || cs.alphaAt[k] / 4 == Slot_Ras;
            for (u32 l = 0; l < 3; ++l)
            {
                cs.konstRead = cs.konstRead || cs.colorAt[k][l] / 4 == Slot_Konst;
                rasRead = rasRead || cs.colorAt[k][l] / 4 == Slot_Ras;
            }
        }
        // A stage given the rasterised colour that none of its inputs reads
        // (a texture replacing the colour) needs no colour worked out.
        cs.rasUsed = cs.rasUsed && rasRead;
        // Places that read zero on every pixel: the zero constants, and the
        // texture and rasterised colour where the stage has none.
        const bool noTexture = !(cs.map >= 0 && cs.coord >= 0);
        auto zero = [&](u32 at) {
            return at == Slot_Const * 4 + 2 || at == Slot_Const * 4 + 3 || (noTexture && at / 4 == Slot_Tex) ||
                   (!cs.rasUsed && at / 4 == Slot_Ras);
        };
        cs.colorPass = cs.colorScale == Scale_1;
        for (u32 l = 0; l < 3; ++l)
            cs.colorPass = cs.colorPass && zero(cs.colorAt[0][l]) && (zero(cs.colorAt[1][l]) || zero(cs.colorAt[2][l]));
        cs.alphaPass = cs.alphaScale == Scale_1 && zero(cs.alphaAt[0]) && (zero(cs.alphaAt[1]) || zero(cs.alphaAt[2]));
        cs.colorLerp = cs.colorScale == Scale_1 && cs.colorBias == 0 && !cs.colorSub;
        for (u32 l = 0; l < 3; ++l)
            cs.colorLerp = cs.colorLerp && zero(cs.colorAt[3][l]);
        cs.alphaLerp = cs.alphaScale == Scale_1 && cs.alphaBias == 0 && !cs.alphaSub && zero(cs.alphaAt[3]);
        // Each colour lane's result goes straight into its register unless a
        // later lane, or the alpha, still has to read that register lane as it was.
        cs.colorInPlace = true;
        for (u32 l = 0; l < 3; ++l)
        {
            const u32 target = cs.colorOut * 4u + l;
            for (u32 k = 0; k < 4; ++k)
            {
                cs.colorInPlace = cs.colorInPlace && cs.alphaAt[k] != target;
                for (u32 later = l + 1; later < 3; ++later)
                    cs.colorInPlace = cs.colorInPlace && cs.colorAt[k][later] != target;
            }
        }
    }
    for (u32 m = 0; m < MAX_TEX_MAPS; ++m)
        p.samplers[m].valid = false;
    for (u32 i = 0; i < p.stageCount; ++i)
        if (p.stages[i].map >= 0 && !p.samplers[p.stages[i].map].valid)
            prepareSampler(st.maps[p.stages[i].map], p.samplers[p.stages[i].map]);
    if (p.indirect && !p.samplers[p.indMap].valid)
        prepareSampler(st.maps[p.indMap], p.samplers[p.indMap]);
    p.missingTexture = p.indirect && !p.samplers[p.indMap].valid;
    for (u32 i = 0; i < p.stageCount; ++i)
        if (p.stages[i].map >= 0 && p.stages[i].coord >= 0 && !p.samplers[p.stages[i].map].valid)
            p.missingTexture = true;
    p.sampledSpan[0] = p.sampledSpan[1] = nullptr;
    for (const Sampler& smp : p.samplers)
        if (smp.valid)
            texSpanTakeIn(p.sampledSpan, smp.data, smp.data + smp.size, p.sampledSpan[0] == nullptr);
    for (u32 i = 0; i < Slot_Count * 4; ++i)
        p.regFile[i] = 0;
    for (u32 r = 0; r < 4; ++r)
        for (u32 l = 0; l < 4; ++l)
            p.regFile[r * 4 + l] = p.regInit[r][l];
    p.regFile[Slot_Const * 4 + 0] = 255;
    p.regFile[Slot_Const * 4 + 1] = 128;
    p.rasUsed = false;
    for (u32 i = 0; i < p.stageCount; ++i)
        p.rasUsed = p.rasUsed || p.stages[i].rasUsed;
    // Clamped results and lerps are 0..255 already: the final clamp has nothing to do.
    if (p.stageCount > 0)
    {
        const CompiledStage& last = p.stages[p.stageCount - 1];
        p.shadedInRange = (last.colorClamp || last.colorLerp) && (last.alphaClamp || last.alphaLerp);
    }
    else
        p.shadedInRange = false;
    // Register lanes a pixel must start from: those read before written.
    u32 written = 0;
    p.regsReadFirst = 0;
    auto read = [&](u32 at) {
        if (at < Slot_Tex * 4 && (written & (1u << at)) == 0)
            p.regsReadFirst |= 1u << at;
    };
    u32 colorOut = Slot_Prev, alphaOut = Slot_Prev;
    for (u32 i = 0; i < p.stageCount; ++i)
    {
        const CompiledStage& cs = p.stages[i];
        for (u32 k = 0; k < 4; ++k)
        {
            for (u32 l = 0; l < 3; ++l)
                read(cs.colorAt[k][l]);
            read(cs.alphaAt[k]);
        }
        colorOut = cs.colorOut;
        alphaOut = cs.alphaOut;
        written |= 7u << (colorOut * 4);
        written |= 1u << (alphaOut * 4 + 3);
    }
    for (u32 l = 0; l < 3; ++l)
        read(colorOut * 4 + l);
    read(alphaOut * 4 + 3);
    // What each register lane can hold when a stage reads it: every result
    // is held to 0..255 or to the signed 10-bit range, and a lerp is within
    // 0..255 whichever; a lane not written yet holds its starting value.
    enum LaneRange : u8 { Range_Byte, Range_Signed, Range_Any };
    LaneRange range[Slot_Tex * 4];
    for (u32 r = 0; r < Slot_Tex * 4; ++r)
    {
        const s32 v = p.regFile[r];
        range[r] = v >= 0 && v <= 255 ? Range_Byte : (v >= -1024 && v <= 1023 ? Range_Signed : Range_Any);
    }
    auto within = [&](u32 at, bool clamp) { return range[at] == Range_Byte || (range[at] == Range_Signed && !clamp); };
    for (u32 i = 0; i < p.stageCount; ++i)
    {
        CompiledStage& cs = p.stages[i];
        cs.colorKeeps = cs.colorPass && cs.colorBias == 0;
        for (u32 l = 0; l < 3; ++l)
            cs.colorKeeps = cs.colorKeeps && cs.colorAt[3][l] == cs.colorOut * 4 + l && within(cs.colorAt[3][l], cs.colorClamp);
        cs.alphaKeeps = cs.alphaPass && cs.alphaBias == 0 && cs.alphaAt[3] == cs.alphaOut * 4 + 3 && within(cs.alphaAt[3], cs.alphaClamp);
        if (!cs.colorKeeps)
            for (u32 l = 0; l < 3; ++l)
                range[cs.colorOut * 4 + l] = cs.colorClamp || cs.colorLerp ? Range_Byte : Range_Signed;
        if (!cs.alphaKeeps)
            range[cs.alphaOut * 4 + 3] = cs.alphaClamp || cs.alphaLerp ? Range_Byte : Range_Signed;
    }
    p.zCompare = st.zCompare;
    p.zUpdate = st.zUpdate;
    p.zEarly = st.zBeforeTexture;
    p.zFunc = st.zFunc;
    p.alphaComp[0] = st.alphaComp[0];
    p.alphaComp[1] = st.alphaComp[1];
    p.alphaRef[0] = st.alphaRef[0];
    p.alphaRef[1] = st.alphaRef[1];
    p.alphaOp = st.alphaOp;
    p.blendMode = st.blendMode;
    p.blendSrc = st.blendSrc;
    p.blendDst = st.blendDst;
    p.logicOp = st.logicOp;
    p.colorUpdate = st.colorUpdate;
    p.alphaUpdate = st.alphaUpdate;
    p.rgb565 = st.pixelFormat == PixelFormat_RGB565_Z16;
    p.depthMask = p.rgb565 ? 0xFFFF00u : 0xFFFFFFu;
    const u64 x0 = st.scissor[0], y0 = st.scissor[1];
    const u64 x1 = x0 + st.scissor[2], y1 = y0 + st.scissor[3];
    p.scissor[0] = s32(x0 < EFB_WIDTH ? x0 : EFB_WIDTH);
    p.scissor[1] = s32(y0 < EFB_HEIGHT ? y0 : EFB_HEIGHT);
    p.scissor[2] = s32(x1 < EFB_WIDTH ? x1 : EFB_WIDTH);
    p.scissor[3] = s32(y1 < EFB_HEIGHT ? y1 : EFB_HEIGHT);
    compileTevFused(p);

    p.generation = g_rasterProgramGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
    // The planes a draw reads whatever its triangle's (rasterRows adds each
    // read coordinate's s, t and, where it is not 1, q).
    const u32 n = p.attrCount;
    static_assert(MAX_ATTRS <= 32, "a bit per plane");
    p.fixedPlanesRead = p.rasUsed ? (1u << ATTR_TEX) - 1u : 0u;
    p.coordsRead = 0;
    for (u32 c = 0; ATTR_TEX + 3 * c + 2 < n; ++c)
        p.coordsRead |= p.coordsUsed & (1u << c);
    p.samples = false;
    p.lodsRead = false;
    for (u32 s = 0; s < p.stageCount; ++s)
    {
        const CompiledStage& cs = p.stages[s];
        p.samples = p.samples || (cs.map >= 0 && cs.coord >= 0);
        p.lodsRead = p.lodsRead || (cs.map >= 0 && cs.coord >= 0 && p.samplers[cs.map].needsLod);
        if (cs.map >= 0 && cs.coord >= 0 && ATTR_TEX + 3 * u32(cs.coord) + 2 < n && p.samplers[cs.map].needsLod)
            p.fixedPlanesRead |= 4u << (ATTR_TEX + 3 * u32(cs.coord));
    }
    p.fixedPlanesRead &= n < 32 ? (1u << n) - 1u : ~0u;
    // Both alpha compares that always pass (the default) need no test.
    p.alphaAlwaysPasses = p.alphaComp[0] == Compare_Always && p.alphaComp[1] == Compare_Always &&
                          (p.alphaOp == AlphaOp_And || p.alphaOp == AlphaOp_Or || p.alphaOp == AlphaOp_Xnor);
    p.inPlaceWrite = Write_Any;
    if (p.colorUpdate && p.alphaUpdate && !p.rgb565)
    {
        if (p.blendMode == Blend_None)
            p.inPlaceWrite = Write_Replace;
        else if (p.blendMode == Blend_Blend && p.blendSrc == Factor_SrcAlpha && p.blendDst == Factor_InvSrcAlpha)
            p.inPlaceWrite = Write_AlphaBlend;
    }
}

// ---------------------------------------------------------------- vertex transform
// How one generated coordinate comes from a vertex: its source's values as
// they are (a coordinate set's s, t and 1; the position's x, y, then z under
// 3x4, else 1) or through a texture matrix.
struct RasterTexGen
{
    bool fromPosition;
    bool third;  // as they are: the third value is the position's z, not 1
    u8 set;      // the coordinate set read, where not the position
    const f32 (*matrix)[4];  // null: as they are
    bool twoRows;            // through a matrix: the third value is 1
};

// What a draw's vertices are transformed by: the projection's columns as
// doubles, the columns of the position matrix the last vertex named (kept
// while the next ones name it too), and each generated coordinate's plan.
struct RasterTransform
{
#if defined(__SSE2__)
    __m128d projection[4][2];  // column j: rows 0 and 1, then rows 2 and 3
    u32 matrixId;
    __m128 matrix[4];  // column j of its rows 0 to 2, then zero
#endif
    u32 texGenCount;
    RasterTexGen texGens[MAX_TEX_COORDS];
    // The one generated coordinate is a coordinate set's s and t as they are.
    bool oneSetAsItIs;
    // A vertex's colour is none (no channel), its own bytes (the material
    // the vertex's, unlit) or worked out from the channel's sources.
    enum ColorPlan : u8 { Color_None, Color_Vertex, Color_Channel } colorPlan;
};

void rasterTransformSetup(const State& st, RasterTransform& x)
{
#if defined(__SSE2__)
    for (u32 j = 0; j < 4; ++j)
    {
        x.projection[j][0] = _mm_setr_pd(st.projection[0][j], st.projection[1][j]);
        x.projection[j][1] = _mm_setr_pd(st.projection[2][j], st.projection[3][j]);
    }
    // No vertex names this id: the first fills the columns.
    x.matrixId = ~0u;
    for (__m128& column : x.matrix)
        column = _mm_setzero_ps();
#endif
    x.texGenCount = st.texGenCount;
    for (u32 i = 0; i < st.texGenCount; ++i)
    {
        const TexGenState& g = st.texGens[i];
        RasterTexGen& t = x.texGens[i];
        t.fromPosition = g.source == TexGenSrc_Position;
        t.set = t.fromPosition ? 0 : u8(g.source - TexGenSrc_Tex0);
        t.third = t.fromPosition && g.type == TexGen_Mtx3x4;
        t.matrix = g.matrix == TEX_MATRIX_IDENTITY ? nullptr : st.texMatrices[g.matrix];
        t.twoRows = g.type == TexGen_Mtx2x4;
    }
    x.oneSetAsItIs = st.texGenCount == 1 && !x.texGens[0].fromPosition && x.texGens[0].matrix == nullptr;
    x.colorPlan = st.channelCount == 0                                             ? RasterTransform::Color_None
                  : st.materialSource == Source_Vertex && !st.lighting ? RasterTransform::Color_Vertex
                                                                               : RasterTransform::Color_Channel;
}

#if defined(__SSE2__)
// A vertex's place in clip space, x and y then z and w, in double precision.
struct RasterClip
{
    __m128d xy, zw;
};

// The vertex's place in clip space. The vector form adds a row's products in
// the same order as the scalar one, column after column, each row on a lane
// of its own.
inline RasterClip rasterClipOf(const State& st, RasterTransform& x, const RawVertex& in)
{
    if (in.matrixId != x.matrixId)
    {
        const f32(*m)[4] = st.positionMatrices[in.matrixId / 3];
        __m128 r0 = _mm_loadu_ps(m[0]), r1 = _mm_loadu_ps(m[1]), r2 = _mm_loadu_ps(m[2]), r3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        x.matrix[0] = r0;
        x.matrix[1] = r1;
        x.matrix[2] = r2;
        x.matrix[3] = r3;
        x.matrixId = in.matrixId;
    }
    const __m128 v = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x.matrix[0], _mm_set1_ps(in.pos[0])), _mm_mul_ps(x.matrix[1], _mm_set1_ps(in.pos[1]))),
                                           _mm_mul_ps(x.matrix[2], _mm_set1_ps(in.pos[2]))),
                                x.matrix[3]);
    const __m128d v01 = _mm_cvtps_pd(v), v2 = _mm_cvtps_pd(_mm_movehl_ps(v, v));
    const __m128d each[3] = {_mm_unpacklo_pd(v01, v01), _mm_unpackhi_pd(v01, v01), _mm_unpacklo_pd(v2, v2)};
    __m128d sums[2];
    for (u32 h = 0; h < 2; ++h)
    {
        const __m128d(&pj)[4][2] = x.projection;
        sums[h] = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(pj[0][h], each[0]), _mm_mul_pd(pj[1][h], each[1])), _mm_mul_pd(pj[2][h], each[2])),
                             pj[3][h]);
    }
    return RasterClip{sums[0], sums[1]};
}

// The vertex's colour, r first, as floats on four lanes: zero without a
// channel.
inline __m128 rasterVertexColor(const State& st, const RasterTransform& x, const RawVertex& in)
{
    auto bytes = [](u32 rgba) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i b = _mm_cvtsi32_si128(s32(__builtin_bswap32(rgba)));
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, zero), zero));
    };
    if (x.colorPlan != RasterTransform::Color_Channel)
        return x.colorPlan == RasterTransform::Color_Vertex ? bytes(in.color) : _mm_setzero_ps();
    const u32 material = st.materialSource == Source_Vertex ? in.color : st.material;
    const u32 ambient = st.ambientSource == Source_Vertex ? in.color : st.ambient;
    const __m128 mat = bytes(material);
    // Lit with no lights: the material scaled by the ambient light.
    return st.lighting ? _mm_div_ps(_mm_mul_ps(mat, bytes(ambient)), _mm_set1_ps(255.0f)) : mat;
}
#endif

// The vertex in clip space with its colour and generated coordinates.
void rasterTransform(const State& st, RasterTransform& x, const RawVertex& in, ClipVertex& out)
{
#if defined(__SSE2__)
    const RasterClip c = rasterClipOf(st, x, in);
    _mm_storeu_pd(out.clip, c.xy);
    _mm_storeu_pd(out.clip + 2, c.zw);
    _mm_storeu_ps(out.attr + ATTR_COLOR, rasterVertexColor(st, x, in));
#else
    const f32(*m)[4] = st.positionMatrices[in.matrixId / 3];
    f32 v[3];
    for (u32 r = 0; r < 3; ++r)
        v[r] = m[r][0] * in.pos[0] + m[r][1] * in.pos[1] + m[r][2] * in.pos[2] + m[r][3];
    for (u32 r = 0; r < 4; ++r)
        out.clip[r] = f64(st.projection[r][0]) * v[0] + f64(st.projection[r][1]) * v[1] + f64(st.projection[r][2]) * v[2] +
                      f64(st.projection[r][3]);
    if (st.channelCount == 0)
        std::memset(out.attr, 0, sizeof(f32) * 4);
    else
    {
        const u32 material = st.materialSource == Source_Vertex ? in.color : st.material;
        const u32 ambient = st.ambientSource == Source_Vertex ? in.color : st.ambient;
        auto byte = [](u32 rgba, u32 lane) { return f32((rgba >> (24 - 8 * lane)) & 0xFF); };
        for (u32 l = 0; l < 4; ++l)
        {
            const f32 mat = byte(material, l);
            // Lit with no lights: the material scaled by the ambient light.
            out.attr[ATTR_COLOR + l] = st.lighting ? mat * byte(ambient, l) / 255.0f : mat;
        }
    }
#endif

    if (x.oneSetAsItIs)
    {
        const f32* src = in.tex[x.texGens[0].set];
        out.attr[ATTR_TEX] = src[0];
        out.attr[ATTR_TEX + 1] = src[1];
        out.attr[ATTR_TEX + 2] = 1.0f;
        return;
    }
    for (u32 i = 0; i < x.texGenCount; ++i)
    {
        const RasterTexGen& g = x.texGens[i];
        const f32* src = g.fromPosition ? in.pos : in.tex[g.set];
        f32* o = &out.attr[ATTR_TEX + 3 * i];
        if (g.matrix == nullptr)
        {
            o[0] = src[0];
            o[1] = src[1];
            o[2] = g.third ? src[2] : 1.0f;
        }
        else
        {
            const f32 s[4] = {src[0], src[1], g.fromPosition ? src[2] : 1.0f, 1.0f};
            for (u32 r = 0; r < 3; ++r)
                o[r] = g.matrix[r][0] * s[0] + g.matrix[r][1] * s[1] + g.matrix[r][2] * s[2] + g.matrix[r][3] * s[3];
            if (g.twoRows)
                o[2] = 1.0f;
        }
    }
}

// Coordinates beyond this cannot be clipped to the right pixel even in
// double precision; such geometry is dropped rather than drawn wrongly.
constexpr f64 kRasterClipLimit = 1e13;

#if defined(__SSE2__)
inline bool rasterFinite(const RasterClip& c)
{
    // |c| at most the limit, which neither a NaN nor an infinity is.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll)), limit = _mm_set1_pd(kRasterClipLimit);
    const __m128d xy = _mm_and_pd(c.xy, magnitude), zw = _mm_and_pd(c.zw, magnitude);
    return _mm_movemask_pd(_mm_and_pd(_mm_cmple_pd(xy, limit), _mm_cmple_pd(zw, limit))) == 3;
}

inline RasterClip rasterClipOf(const ClipVertex& v) { return RasterClip{_mm_loadu_pd(v.clip), _mm_loadu_pd(v.clip + 2)}; }
#endif

inline bool rasterFinite(const ClipVertex& v)
{
#if defined(__SSE2__)
    return rasterFinite(rasterClipOf(v));
#else
    for (u32 i = 0; i < 4; ++i)
        if (!std::isfinite(v.clip[i]) || std::fabs(v.clip[i]) > kRasterClipLimit)
            return false;
    return true;
#endif
}

// ---------------------------------------------------------------- screen mapping
// The viewport's terms of the screen mapping, worked out once a draw: the
// same values the mapping's expressions give on every vertex.
struct RasterViewport
{
    const f32* vp;
    f64 zFar, zRange;  // vp[5], vp[5] - vp[4]
#if defined(__SSE2__)
    __m128d centre, size;  // x and y: vp[0 | 1] + vp[2 | 3] * 0.5; vp[2], -vp[3]
#endif
};

RasterViewport rasterViewport(const State& st)
{
    RasterViewport v;
    v.vp = st.viewport;
    const f32* vp = st.viewport;
    v.zFar = vp[5];
    v.zRange = f64(vp[5]) - vp[4];
#if defined(__SSE2__)
    v.centre = _mm_add_pd(_mm_setr_pd(vp[0], vp[1]), _mm_mul_pd(_mm_setr_pd(vp[2], vp[3]), _mm_set1_pd(0.5)));
    v.size = _mm_setr_pd(vp[2], -f64(vp[3]));
#endif
    return v;
}

// What a draw's transform and screen mapping read of the state, worked out
// at the first draw after a change to it and kept while no call changes it:
// the count of changes it was made at (Context::stateChanges).
struct RasterRecordSetup
{
    u64 changes = ~u64(0);
    RasterTransform transform;
    RasterViewport view;
    f64 grow;  // a draw's bounds grow by the point size or line width, and two
};
RasterRecordSetup g_rasterRecordSetup;

RasterRecordSetup& rasterRecordSetup(const Context& ctx)
{
    RasterRecordSetup& r = g_rasterRecordSetup;
    const bool kept = g_rasterKeptRecordSetups.load(std::memory_order_relaxed);
    if (r.changes != ctx.stateChanges || !kept)
    {
        rasterTransformSetup(ctx.state, r.transform);
        // Fresh set-ups take every coordinate through the plans' loop.
        r.transform.oneSetAsItIs = r.transform.oneSetAsItIs && kept;
        r.view = rasterViewport(ctx.state);
        r.grow = std::fmax(std::fabs(f64(ctx.state.pointSize)), std::fabs(f64(ctx.state.lineWidth))) + 2.0;
        r.changes = ctx.stateChanges;
    }
    return r;
}

#if defined(__SSE2__)
// x and y on the screen in double precision, on two lanes: y's term is
// subtracted, which is adding it with the viewport height's sign turned (the
// product's sign turns with it, its magnitude is the same).
inline __m128d rasterScreenXY(const RasterViewport& view, __m128d clipXY, __m128d invW)
{
    return _mm_add_pd(view.centre, _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(clipXY, invW), view.size), _mm_set1_pd(0.5)));
}

inline __m128d rasterScreenXY(const RasterViewport& view, const ClipVertex& c, __m128d invW) { return rasterScreenXY(view, _mm_loadu_pd(c.clip), invW); }
#endif

// A screen depth held to 0..1 (a NaN left as it is).
inline f32 rasterScreenDepth(f64 z)
{
#if defined(__SSE2__)
    // maxsd and minsd give their second operand where the first is not the
    // greater (the lesser): 0 for z below it, z for -0 and NaN, as the
    // compares of the scalar form leave them.
    return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_min_sd(_mm_set_sd(1.0), _mm_max_sd(_mm_setzero_pd(), _mm_set_sd(z)))));
#else
    return z < 0.0 ? 0.0f : (z > 1.0 ? 1.0f : f32(z));
#endif
}

// The vertex on the screen, given 1 / w.
inline void rasterToScreen(const RasterViewport& view, const ClipVertex& c, f64 invW, u32 attrCount, ScreenVertex& s)
{
    s.z = rasterScreenDepth(view.zFar + c.clip[2] * invW * view.zRange);
    s.invW = f32(invW);
    u32 i = 0;
#if defined(__SSE2__)
    const __m128d w = _mm_set1_pd(invW);
    const __m128 fxy = _mm_cvtpd_ps(rasterScreenXY(view, c, w));
    s.x = _mm_cvtss_f32(fxy);
    s.y = _mm_cvtss_f32(_mm_shuffle_ps(fxy, fxy, 1));
    for (; i + 4 <= attrCount; i += 4)
    {
        const __m128 a = _mm_loadu_ps(c.attr + i);
        const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(a), w)), high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(a, a)), w));
        _mm_storeu_ps(s.attr + i, _mm_movelh_ps(low, high));
    }
    for (; i + 2 <= attrCount; i += 2)
    {
        const __m128d a = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c.attr + i))));
        _mm_storel_pi(reinterpret_cast<__m64*>(s.attr + i), _mm_cvtpd_ps(_mm_mul_pd(a, w)));
    }
#else
    const f32* vp = view.vp;
    s.x = f32(vp[0] + vp[2] * 0.5 + c.clip[0] * invW * vp[2] * 0.5);
    s.y = f32(vp[1] + vp[3] * 0.5 - c.clip[1] * invW * vp[3] * 0.5);
#endif
    for (; i < attrCount; ++i)
        s.attr[i] = c.attr[i] * invW;
}

inline void rasterToScreen(const RasterViewport& view, const ClipVertex& c, u32 attrCount, ScreenVertex& s)
{
    rasterToScreen(view, c, 1.0 / c.clip[3], attrCount, s);
}

// ---------------------------------------------------------------- per-pixel work
inline bool rasterCompare(Compare f, u32 a, u32 b)
{
    switch (f)
    {
    case Compare_Never: return false;
    case Compare_Less: return a < b;
    case Compare_Equal: return a == b;
    case Compare_LessEqual: return a <= b;
    case Compare_Greater: return a > b;
    case Compare_NotEqual: return a != b;
    case Compare_GreaterEqual: return a >= b;
    default: return true;
    }
}

bool rasterAlphaPasses(const PixelProgram& p, s32 alpha)
{
    const bool a = rasterCompare(p.alphaComp[0], u32(alpha), p.alphaRef[0]);
    const bool b = rasterCompare(p.alphaComp[1], u32(alpha), p.alphaRef[1]);
    switch (p.alphaOp)
    {
    case AlphaOp_And: return a && b;
    case AlphaOp_Or: return a || b;
    case AlphaOp_Xor: return a != b;
    default: return a == b;
    }
}

// Pixels are shaded a run at a time (up to kSpan covered pixels of one
// draw's triangle or quad, over as many rows as it takes): every stage's work
// is done for the whole run before the next stage, with its inputs, operation
// and texture chosen once per run instead of once per pixel. Each pixel's
// arithmetic is exactly what it would be alone. The run's rows and the
// largest of the shading's are the drawing thread's (ThreadRows), on the
// heap: on the stack they would take most of a pool thread's.
constexpr u32 kSpan = RUN_PIXELS;

struct SpanInputs
{
    u32 count;
    f32 x[kSpan];   // the pixel's centre: column and row
    f32 y[kSpan];
    u32 at[kSpan];  // the pixel's place in the EFB (row * width + x)
    u32 depth[kSpan];
    f32 attr[MAX_ATTRS][kSpan];
    const f32* dx;  // attribute steps per pixel, for texture LOD
    const f32* dy;
    u32 qIsOne;  // bit per texture coordinate whose q is exactly 1 on every pixel
    // Bit per colour lane that is the same on every pixel, its rounded value
    // (-1 for the other lanes), and a run's row of it.
    u32 colorConst;
    s32 colorValue[4];
    const s32* colorRows[4];
    // A run held as stretches of rows (stretchCount of them, none where x,
    // y and at hold it): stretch k is the run's pixels from its `first` to
    // the next one's (or the run's end), one after the other along its row
    // from column x; x, y and at are not filled for them, as every pixel's
    // follow from its index.
    struct Stretch
    {
        u32 first;
        s32 x;
        u32 rowAt;  // the place of the row's column 0
        f32 y;
    };
    static constexpr u32 kStretches = 8;
    u32 stretchCount;
    Stretch stretches[kStretches];
    // Pixels in stretch k of a run of n.
    u32 stretchLength(u32 k, u32 n) const { return (k + 1 < stretchCount ? stretches[k + 1].first : n) - stretches[k].first; }
    // Parts of a run (blockCount of them, in the run's order, in a run not
    // held as stretches) taken as whole rows of the same columns: block k
    // is the run's pixels from its `first` on, `rows` rows from row `row`,
    // each the columns [x, x + width). Their places (and depths) are in the
    // rows, not their x and y: a plane's values there are its column terms,
    // worked out once for the block, plus each row's term.
    struct Block
    {
        u32 first;
        s32 x;
        u32 width;
        s32 row;
        u32 rows;
    };
    static constexpr u32 kBlocks = 4;
    u32 blockCount;
    Block blocks[kBlocks];
    // The same for every run of the draw (rasterShadeSetup): the rows of
    // the register lanes read before a stage writes them, and the value
    // each stage's b and c inputs of a lerp lane (colour lanes, then alpha)
    // read on every pixel, or -1.
    const s32* startRows[Slot_Tex * 4];
    s32 sameB[MAX_TEV_STAGES][4];
    s32 sameC[MAX_TEV_STAGES][4];
    // The rows of each stage's konst lanes, for the stages that read them.
    const s32* konstRows[MAX_TEV_STAGES][4];
    // What the set-up above was worked out for: the program's number (0:
    // none) and the colour lanes of one value with their values.
    u64 setupGeneration;
    u32 setupColorConst;
    s32 setupColorValue[4];
};

// The lanes of a run's shaded colour whose last lerp by a c of one value,
// with an a or b of one value or zero, is left to the write (rasterShadeSpan):
// such a lerp is ((x & 0xFF) m + k) 257 >> 16 on 16-bit lanes, from the row x
// of its other input and two constants, as tevLerpRun works it out (x the
// a with m = 255 - c and k = b c + 128, or the b with m = c and k = 128), so
// the write takes it while it packs the pixels, and the stage stores no
// rows. The lanes left as they are read as (255 x + 128) 257 >> 16, which
// is x for every x within 0..255.
struct ShadedLerps
{
    u32 left = 0;  // a bit per lane worked out by the write
    u16 m[4] = {255, 255, 255, 255}, k[4] = {128, 128, 128, 128};
    bool rg() const { return (left & 3) != 0; }
    bool ba() const { return (left & 12) != 0; }
    // Lane l of a pixel whose row holds x.
    s32 of(u32 l, s32 x) const { return s32((u32(u16(u32(x & 0xFF) * m[l] + k[l])) * 257u) >> 16); }
};

// Rows of each colour lane's constant value, kept by each drawing thread
// from draw to draw and filled anew only when the value changes: draws after
// one another mostly share their vertex colour, and a small draw would
// otherwise fill 2 KB of rows for a few hundred pixels.
struct ConstColorRows
{
    // The value each lane's row holds; -1 (no rounded lane takes it) before
    // the row is first filled.
    s32 value[4] = {-1, -1, -1, -1};
    s32 rows[4][kSpan];
};

// Rows of the register lanes' starting values, kept the same way: a lane's
// row is filled again only when its value changes.
struct StartRows
{
    s32 value[Slot_Tex * 4];
    u32 filled;  // bit per lane whose row holds value
    s32 rows[Slot_Tex * 4][kSpan];
};

// Rows of each stage's konst lanes, kept the same way, per stage and lane.
struct KonstRows
{
    s32 value[MAX_TEV_STAGES][4];
    u64 filled;  // bit per stage lane (stage * 4 + lane) whose row holds value
    s32 rows[MAX_TEV_STAGES][4][kSpan];
};
static_assert(MAX_TEV_STAGES * 4 <= 64, "a bit per stage lane");

// One step of a run's stages (rasterPlanStages): a kernel and the rows it
// reads and writes.
struct StageStep
{
    enum Kind : u8 { Step_Copy, Step_Pass, Step_Lerp, Step_Combine, Step_Offset, Step_Lod, Step_Sample, Step_SamplePair, Step_Fused };
    Kind kind;
    bool clamp;  // Step_Pass
    u8 map, map2;  // the samplers sampled, offset or given a LOD
    u32 attr;      // Step_Lod: the coordinate's first attribute
    s32 bias, sameB, sameC;  // Step_Fused: the lanes of one value in bias
    TevCombineRun combine;
    const s32* a;  // Step_Copy: the row copied to out
    const s32* b;
    const s32* c;
    const s32* d;
    s32* out;
    const f32* u;  // the coordinates sampled or offset
    const f32* v;
    const f32* lod;
    s32* lanes[4];
    s32* lanes2[4];  // Step_SamplePair: the second sampler's rows
};

// A thread's steps for the runs of its shading set-up, with what else they
// were worked out for; valid false once the set-up changes.
struct StagePlan
{
    bool valid = false;
    bool withLerps = false, picks = false, fused = false;
    u32 qIsOne = 0;
    const void* regs = nullptr;
    const void* out = nullptr;
    std::vector<StageStep> steps;
    ShadedLerps leaves;  // the lerps left to the write, with lerps
    const s32* fusedRows[FUSED_ROWS] = {};
    const s32* shaded[4] = {};
};

// The rows a drawing thread keeps from run to run, and those of the run it
// draws, on the heap: held in the thread's own static storage, they would
// take their size from the stack of every thread the program starts,
// drawing or not. One draw at a time uses them (a draw never starts
// another on its thread).
struct ThreadRows
{
    ConstColorRows constColor;
    StartRows start;
    KonstRows konst;
    s32 ras[4][kSpan];                 // rasterised colour lanes of a run
    s32 tex[FUSED_STAGES][4][kSpan];   // the stages' texture rows of a run
    SpanInputs run;
    s32 regs[Slot_Tex * 4][kSpan];     // the stages' registers
    s32 clamped[4][kSpan];             // the shaded colour's clamped rows
    f32 cs[MAX_TEX_COORDS][kSpan], ct[MAX_TEX_COORDS][kSpan];  // s / q and t / q
    s32 ind[kSpan][4];                 // the indirect texture's samples
    s32 color[3][kSpan];               // a stage's colour lanes not written in place
    f32 su[kSpan], sv[kSpan];          // offset coordinates
    f32 lod[kSpan];                    // a stage's levels of detail
    StagePlan plan;
};

ThreadRows& rasterThreadRows()
{
    thread_local std::unique_ptr<ThreadRows> rows;
    if (!rows)
    {
        rows = std::make_unique<ThreadRows>();
        // A colour lane of one value is read from its row among the
        // thread's rows, always the same row for the lane.
        for (u32 l = 0; l < 4; ++l)
            rows->run.colorRows[l] = rows->constColor.rows[l];
    }
    return *rows;
}

// The colour lanes of one value on every pixel of a draw (a bit per lane)
// and those values, v (-1 in the other lanes): each such lane's row among
// the thread's rows filled with its value where it does not hold it yet.
void rasterConstColorRows(ConstColorRows& kept, u32 lanes, const s32 v[4])
{
    for (u32 m = lanes; m != 0; m &= m - 1)
    {
        const u32 l = u32(__builtin_ctz(m));
        if (kept.value[l] == v[l])
            continue;
        for (u32 i = 0; i < kSpan; ++i)
            kept.rows[l][i] = v[l];
        kept.value[l] = v[l];
    }
}

f32 rasterLod(const Sampler& smp, const f32* dx, const f32* dy, u32 k, f32 S, f32 T, f32 Q)
{
    if (Q == 0.0f)
        return 0.0f;
    const f32 q2 = Q * Q;
    const f32 dsdx = (dx[k] * Q - S * dx[k + 2]) / q2 * f32(smp.width);
    const f32 dtdx = (dx[k + 1] * Q - T * dx[k + 2]) / q2 * f32(smp.height);
    const f32 dsdy = (dy[k] * Q - S * dy[k + 2]) / q2 * f32(smp.width);
    const f32 dtdy = (dy[k + 1] * Q - T * dy[k + 2]) / q2 * f32(smp.height);
    const f32 rho2 = std::fmax(dsdx * dsdx + dtdx * dtdx, dsdy * dsdy + dtdy * dtdy);
    if (!(rho2 > 0.0f) || !std::isfinite(rho2))
        return 0.0f;
    return 0.5f * std::log2(rho2);
}

// The constant lanes ONE, HALF and ZERO, as whole rows.
struct ConstRows
{
    s32 rows[4][kSpan];
    constexpr ConstRows() : rows{}
    {
        const s32 values[4] = {255, 128, 0, 0};
        for (u32 l = 0; l < 4; ++l)
            for (u32 i = 0; i < kSpan; ++i)
                rows[l][i] = values[l];
    }
};
constexpr ConstRows kConstRowsTable;
const s32 (&kConstRows)[4][kSpan] = kConstRowsTable.rows;

} // namespace

namespace
{
#if defined(__x86_64__) || defined(__i386__)
// rasterColorRow eight pixels at a time: the same sum, truncation and
// limits. Returns the first pixel left.
__attribute__((target("avx2"))) u32 rasterColorRowAvx2(const f32* src, u32 n, s32* dst)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i zero = _mm256_setzero_si256(), highest = _mm256_set1_epi32(255);
    u32 i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i v = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_loadu_ps(src + i), half));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_min_epi32(_mm256_max_epi32(v, zero), highest));
    }
    return i;
}

// rasterProjectRow eight pixels at a time: the same quotient and products,
// each rounded as one pixel's is (a lane whose q is zero takes zero, one
// whose q is not a number keeps it). Returns the first pixel left.
__attribute__((target("avx2"))) u32 rasterProjectRowAvx2(const f32* s, const f32* t, const f32* q, u32 n, f32* cs, f32* ct)
{
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    u32 i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 qv = _mm256_loadu_ps(q + i);
        const __m256 iq = _mm256_and_ps(_mm256_cmp_ps(qv, zero, _CMP_NEQ_UQ), _mm256_div_ps(one, qv));
        _mm256_storeu_ps(cs + i, _mm256_mul_ps(_mm256_loadu_ps(s + i), iq));
        _mm256_storeu_ps(ct + i, _mm256_mul_ps(_mm256_loadu_ps(t + i), iq));
    }
    return i;
}

// rasterScaleRow eight pixels at a time. Returns the first pixel left.
__attribute__((target("avx2"))) u32 rasterScaleRowAvx2(f32* v, const f32* w, u32 n)
{
    u32 i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(v + i, _mm256_mul_ps(_mm256_loadu_ps(v + i), _mm256_loadu_ps(w + i)));
    return i;
}
#endif
} // namespace

// A run's texture coordinates s / q and t / q, each pixel's quotient 1 / q
// (zero where q is zero) times its s and its t.
void rasterProjectRow(const f32* s, const f32* t, const f32* q, u32 n, f32* cs, f32* ct)
{
    u32 i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hostHasAvx2())
        i = rasterProjectRowAvx2(s, t, q, n, cs, ct);
#endif
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4)
    {
        const __m128 qv = _mm_loadu_ps(q + i);
        const __m128 iq = _mm_and_ps(_mm_cmpneq_ps(qv, zero), _mm_div_ps(one, qv));
        _mm_storeu_ps(cs + i, _mm_mul_ps(_mm_loadu_ps(s + i), iq));
        _mm_storeu_ps(ct + i, _mm_mul_ps(_mm_loadu_ps(t + i), iq));
    }
#endif
    for (; i < n; ++i)
    {
        const f32 iq = q[i] != 0.0f ? 1.0f / q[i] : 0.0f;
        cs[i] = s[i] * iq;
        ct[i] = t[i] * iq;
    }
}

// Each of a run's values v times its pixel's w.
void rasterScaleRow(f32* v, const f32* w, u32 n)
{
    u32 i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hostHasAvx2())
        i = rasterScaleRowAvx2(v, w, n);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(v + i, _mm_mul_ps(_mm_loadu_ps(v + i), _mm_loadu_ps(w + i)));
#endif
    for (; i < n; ++i)
        v[i] *= w[i];
}

// The rasterised colour of a run rounded as s32(v + 0.5f) does it
// (truncation, out-of-range values to INT_MIN, as the host's conversion gives
// them) and held to 0..255.
void rasterColorRow(const f32* src, u32 n, s32* dst)
{
    u32 i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hostHasAvx2())
        i = rasterColorRowAvx2(src, n, dst);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), highest = _mm_set1_epi32(255);
    for (; i + 4 <= n; i += 4)
    {
        __m128i v = _mm_cvttps_epi32(_mm_add_ps(_mm_loadu_ps(src + i), _mm_set1_ps(0.5f)));
        v = _mm_andnot_si128(_mm_cmpgt_epi32(zero, v), v);
        const __m128i over = _mm_cmpgt_epi32(v, highest);
        v = _mm_or_si128(_mm_and_si128(over, highest), _mm_andnot_si128(over, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
#endif
    for (; i < n; ++i)
    {
        // The vector conversion's answer for a sum past the 32-bit range or
        // not a number, which a plain conversion leaves undefined.
        const f32 sum = src[i] + 0.5f;
        const s32 v = sum >= -2147483648.0f && sum < 2147483648.0f ? s32(sum) : std::numeric_limits<s32>::min();
        dst[i] = v < 0 ? 0 : (v > 255 ? 255 : v);
    }
}

namespace
{
// A stage lane that blends nothing in, at scale 1: tevCombine gives d + bias
// exactly there (its half step of rounding never carries), held to 0..255 or
// to the signed 10-bit range.
__attribute__((always_inline)) inline void rasterPassRow(const s32* d, s32 bias, bool clamp, u32 n, s32* out)
{
    const s32 lo = clamp ? 0 : -1024, hi = clamp ? 255 : 1023;
    u32 i = 0;
#if defined(__SSE2__)
    const __m128i offset = _mm_set1_epi32(bias), lowest = _mm_set1_epi32(lo), highest = _mm_set1_epi32(hi);
    for (; i + 4 <= n; i += 4)
    {
        __m128i v = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), offset);
        const __m128i under = _mm_cmpgt_epi32(lowest, v);
        v = _mm_or_si128(_mm_and_si128(under, lowest), _mm_andnot_si128(under, v));
        const __m128i over = _mm_cmpgt_epi32(v, highest);
        v = _mm_or_si128(_mm_and_si128(over, highest), _mm_andnot_si128(over, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
#endif
    for (; i < n; ++i)
    {
        const s32 v = d[i] + bias;
        out[i] = v < lo ? lo : (v > hi ? hi : v);
    }
}

// The value a stage input reads on every pixel of the run, where it is the
// same on each (a constant lane, a konst lane, a rasterised colour lane of
// one value, a register lane no earlier stage writes (`written`, a bit per
// lane), through its low byte as the lerp reads it); -1 where it may differ.
inline s32 rasterSameOnEveryPixel(const PixelProgram& p, const CompiledStage& st, const SpanInputs& in, u32 place, u32 written)
{
    const u32 slot = place / 4, lane = place % 4;
    if (slot < Slot_Tex)
        return (written & (1u << place)) == 0 ? p.regFile[place] & 0xFF : -1;
    if (slot == Slot_Const)
        return lane == 0 ? 255 : (lane == 1 ? 128 : 0);
    if (slot == Slot_Konst)
        return lane < 3 ? st.konstColor[lane] : st.konstAlpha;
    if (slot == Slot_Ras)
    {
        if (!st.rasUsed)
            return 0;
        const u32 l = st.rasSwap[lane];
        return (in.colorConst & (1u << l)) != 0 ? in.colorValue[l] : -1;
    }
    return -1;
}

// A lane that only lerps (tevLerpRun's lanes) between a and b by a c that is
// 0 or 255 on every pixel: (255 x + 127) / 255 is x, so the lane is a or b
// through its low byte, as the combine reads it.
// Where a is the zero row, its product is left out; b and c the same on
// every pixel are taken as their values.
__attribute__((always_inline)) inline void rasterLerpRow(const s32* a, const s32* b, const s32* c, s32 sameB, s32 sameC, u32 n, s32* out)
{
    if (sameC != 0 && sameC != 255)
    {
        tevLerpRun(a, b, c, n, out, a == kConstRows[2], sameB, sameC);
        return;
    }
    const s32* const from = sameC == 0 ? a : b;
    for (u32 i = 0; i < n; ++i)
        out[i] = from[i] & 0xFF;
}

// The input a lerp lane comes out as, where its c is 0 or 255 on every pixel
// and the input it picks is not a register (a texture, rasterised colour,
// konst or constant row, all already in 0..255, so its low byte is itself):
// the lane can read that row where it is. -1 otherwise.
inline s32 rasterLerpPicksRow(u32 aAt, u32 bAt, s32 sameC)
{
    if (sameC != 0 && sameC != 255)
        return -1;
    const u32 at = sameC == 0 ? aAt : bAt;
    return at / 4 >= Slot_Tex ? s32(at) : -1;
}

// The same for a lane that passes d on with no bias: d + 0 is d, within
// either clamp's range.
inline s32 rasterPassPicksRow(u32 dAt, s32 bias) { return bias == 0 && dAt / 4 >= Slot_Tex ? s32(dAt) : -1; }

// Lane l of the last stage, a lerp between the rows at aAt and bAt by c
// (sameC, sameB: their values on every pixel, or -1) left to the write
// where it takes the form ShadedLerps works out: the place of its x, or -1.
// Not an x that the stage's alpha, written after, may write over.
inline s32 rasterLerpLeft(const s32* const* rows, u32 aAt, u32 bAt, s32 sameB, s32 sameC, u32 l, u32 alphaAt, ShadedLerps& lerps)
{
    if (sameC <= 0 || sameC >= 255)
        return -1;
    u32 at = aAt;
    if (sameB >= 0)
    {
        lerps.m[l] = u16(255 - sameC);
        lerps.k[l] = u16(sameB * sameC + 128);
    }
    else if (rows[aAt] == kConstRows[2])
    {
        at = bAt;
        lerps.m[l] = u16(sameC);
        lerps.k[l] = 128;
    }
    else
        return -1;
    if (l < 3 && at == alphaAt)
    {
        lerps.m[l] = 255;
        lerps.k[l] = 128;
        return -1;
    }
    lerps.left |= 1u << l;
    return s32(at);
}

// What every run of a draw shades alike, worked out once for the draw
// into in, its constant colour lanes known. Register lanes read before a
// stage writes them are read from rows of their starting values, kept by
// the thread from draw to draw and filled again only when a value changes.
void rasterShadeSetup(const PixelProgram& p, SpanInputs& in)
{
    // The thread's last set-up was this program's with these colours: its
    // rows and inputs are still in place (only this writes them), and they
    // follow from the program and those colours alone.
    // (A lane not of one value holds -1.)
    const bool sameColors = in.setupColorConst == in.colorConst && std::memcmp(in.setupColorValue, in.colorValue, sizeof(in.colorValue)) == 0;
    if (sameColors && in.setupGeneration == p.generation && p.generation != 0 && g_rasterKeptShadeSetups.load(std::memory_order_relaxed))
        return;
    ThreadRows& kept = rasterThreadRows();
    kept.plan.valid = false;
    in.setupGeneration = p.generation;
    in.setupColorConst = in.colorConst;
    for (u32 l = 0; l < 4; ++l)
        in.setupColorValue[l] = in.colorValue[l];
    StartRows& start = kept.start;
    for (u32 r = 0; r < Slot_Tex * 4; ++r)
        in.startRows[r] = nullptr;
    for (u32 m = p.regsReadFirst; m != 0; m &= m - 1)
    {
        const u32 r = u32(__builtin_ctz(m));
        const s32 v = p.regFile[r];
        if ((start.filled & (1u << r)) == 0 || start.value[r] != v)
        {
            for (u32 i = 0; i < kSpan; ++i)
                start.rows[r][i] = v;
            start.value[r] = v;
            start.filled |= 1u << r;
        }
        in.startRows[r] = start.rows[r];
    }
    KonstRows& konst = kept.konst;
    u32 written = 0;  // register lanes the stages before s write
    for (u32 s = 0; s < p.stageCount; ++s)
    {
        const CompiledStage& st = p.stages[s];
        // b only where the lerp is worked out (c neither 0 nor 255), the one
        // place it is read.
        auto same = [&](bool lerp, u32 bAt, u32 cAt, u32 l) {
            const s32 c = lerp ? rasterSameOnEveryPixel(p, st, in, cAt, written) : -1;
            in.sameC[s][l] = c;
            in.sameB[s][l] = c > 0 && c < 255 ? rasterSameOnEveryPixel(p, st, in, bAt, written) : -1;
        };
        for (u32 l = 0; l < 3; ++l)
            same(st.colorLerp, st.colorAt[1][l], st.colorAt[2][l], l);
        same(st.alphaLerp, st.alphaAt[1], st.alphaAt[2], 3);
        written |= 7u << (st.colorOut * 4);
        written |= 1u << (st.alphaOut * 4 + 3);
        if (!st.konstRead)
            continue;
        for (u32 l = 0; l < 4; ++l)
        {
            const s32 v = l < 3 ? st.konstColor[l] : st.konstAlpha;
            const u64 bit = u64(1) << (s * 4 + l);
            if ((konst.filled & bit) == 0 || konst.value[s][l] != v)
            {
                for (u32 i = 0; i < kSpan; ++i)
                    konst.rows[s][l][i] = v;
                konst.value[s][l] = v;
                konst.filled |= bit;
            }
            in.konstRows[s][l] = konst.rows[s][l];
        }
    }
}

// The stages of a run as rasterPlanStages works them out: what each stage
// reads, where it writes and which kernel does it follow from the program,
// its shading set-up and the run's kind alone, never from a pixel's value,
// so that the runs after the first replay these steps and nothing else.
void rasterPlanStages(const PixelProgram& p, const SpanInputs& in, s32 (*regs)[kSpan], s32 out[4][kSpan], const s32* const ras[4],
                      const f32* const coordS[MAX_TEX_COORDS], const f32* const coordT[MAX_TEX_COORDS], bool withLerps, bool fused,
                      ThreadRows& kept, StagePlan& plan)
{
    plan.steps.clear();
    plan.leaves = ShadedLerps{};
    ShadedLerps* const lerps = withLerps ? &plan.leaves : nullptr;
    auto step = [&](StageStep::Kind kind) -> StageStep& {
        plan.steps.emplace_back();
        StageStep& st = plan.steps.back();
        st.kind = kind;
        return st;
    };
    // A step over rows: copied whole (a to out), passed on with a bias and
    // clamp (d), lerped (a, b, c) or combined (all four).
    auto rowStep = [&](StageStep::Kind kind, const s32* a, const s32* b, const s32* c, const s32* d, s32* to) -> StageStep& {
        StageStep& st = step(kind);
        st.a = a;
        st.b = b;
        st.c = c;
        st.d = d;
        st.out = to;
        return st;
    };
    auto copyRow = [&](const s32* from, s32* to) { rowStep(StageStep::Step_Copy, from, nullptr, nullptr, nullptr, to); };
    auto passRow = [&](const s32* d, s32 bias, bool clamp, s32* to) {
        StageStep& st = rowStep(StageStep::Step_Pass, nullptr, nullptr, nullptr, d, to);
        st.bias = bias;
        st.clamp = clamp;
    };
    auto lerpRow = [&](const s32* a, const s32* b, const s32* c, s32 sameB, s32 sameC, s32* to) {
        StageStep& st = rowStep(StageStep::Step_Lerp, a, b, c, nullptr, to);
        st.sameB = sameB;
        st.sameC = sameC;
    };
    auto combineRow = [&](TevCombineRun run, const s32* a, const s32* b, const s32* c, const s32* d, s32 bias, s32* to) {
        StageStep& st = rowStep(StageStep::Step_Combine, a, b, c, d, to);
        st.combine = run;
        st.bias = bias;
    };

    // Every input a stage reads is a row of the pixels' values, found at a
    // place fixed when the draw was compiled. The registers live in `regs`;
    // the texture, rasterised colour, konst and constant inputs are rows of
    // their own that the places point at (swaps only change which row), so
    // nothing is copied to be read.
    // A register lane reads the row of its starting value (the draw's) until
    // a stage writes it, and its own row in `regs` from that stage on.
    const s32* const zeroRow = kConstRows[2];
    // A register lane's row is set by the first stage that writes it, or
    // here where it is read before that (its final colour lanes included):
    // no lane is read through `rows` otherwise.
    const s32* rows[Slot_Count * 4];
    std::copy(in.startRows, in.startRows + Slot_Tex * 4, rows);
    for (u32 l = 0; l < 4; ++l)
        rows[Slot_Const * 4 + l] = kConstRows[l];

    u32 colorOut = Slot_Prev, alphaOut = Slot_Prev;
    s32 (&color)[3][kSpan] = kept.color;
    const bool picksAllowed = plan.picks;
    // The rows of each stage's texture (a fused chain reads all of them at
    // once; stage by stage, a stage's rows are read before the rows of the
    // stage FUSED_STAGES on are written). A texture sampled with the stage
    // before's, at the same coordinates (two planes of one shape share their
    // texels' places and weights), is there already where sampledBefore.
    s32 (&texRows)[FUSED_STAGES][4][kSpan] = kept.tex;
    bool sampledBefore = false;
    // (The fused chain reads only the rows it was compiled to read, every
    // one of which is set below.)
    const s32** const fusedRows = plan.fusedRows;
    if (fused && p.rasUsed)
        for (u32 l = 0; l < 4; ++l)
            fusedRows[l] = ras[l];
    // The rows a sampler's lanes go to: intensity formats give every colour
    // lane (I8: every lane) the same value, so those lanes share one row,
    // written once.
    auto lanesOf = [](const Sampler& smp, s32 (&to)[4][kSpan], s32* (&lanes)[4]) {
        const TexFormat format = smp.format;
        for (u32 l = 0; l < 4; ++l)
            lanes[l] = to[texLaneRow(format, l)];
    };
    // Register lanes that read a texture row where it is (a lerp that picks
    // it whole), 16 bits per set of texture rows: copied into their
    // registers before a later stage samples into those rows again.
    static_assert(Slot_Tex * 4 == 16 && FUSED_STAGES * 16 == 64);
    u64 texAliases = 0;
    auto keepAliasesOf = [&](u32 set) {
        const u32 lanes = u32(texAliases >> (16 * set)) & 0xFFFF;
        for (u32 m = lanes; m != 0; m &= m - 1)
        {
            const u32 r = u32(__builtin_ctz(m));
            copyRow(rows[r], regs[r]);
            rows[r] = regs[r];
        }
        texAliases &= ~(u64(0xFFFF) << (16 * set));
    };
    // Lane r reads row `at` of this stage s where it is, or (at < 0) its register.
    auto laneReads = [&](u32 r, s32 at, u32 s) {
        texAliases &= ~(0x0001000100010001ull << r);
        if (at < 0)
        {
            rows[r] = regs[r];
            return;
        }
        const s32* const from = rows[at];
        rows[r] = from;
        if (u32(at) / 4 == Slot_Tex && from != zeroRow)
            texAliases |= u64(1) << (16 * (s % FUSED_STAGES) + r);
    };
    for (u32 s = 0; s < p.stageCount; ++s)
    {
        const CompiledStage& st = p.stages[s];
        s32 (&stageRows)[4][kSpan] = texRows[s % FUSED_STAGES];
        if (st.map >= 0 && st.coord >= 0 && sampledBefore)
        {
            s32* lanes[4];
            lanesOf(p.samplers[st.map], stageRows, lanes);
            for (u32 l = 0; l < 4; ++l)
                rows[Slot_Tex * 4 + l] = lanes[st.texSwap[l]];
            sampledBefore = false;
        }
        else if (st.map >= 0 && st.coord >= 0)
        {
            if (texAliases != 0)
                keepAliasesOf(s % FUSED_STAGES);
            const Sampler& smp = p.samplers[st.map];
            const bool offset = st.indirect && smp.valid;
            const f32* u = coordS[st.coord];
            const f32* v = coordT[st.coord];
            if (offset)
            {
                StageStep& o = step(StageStep::Step_Offset);
                o.map = u8(st.map);
                o.u = u;
                o.v = v;
                u = kept.su;
                v = kept.sv;
            }
            if (smp.needsLod)
            {
                StageStep& o = step(StageStep::Step_Lod);
                o.map = u8(st.map);
                o.attr = ATTR_TEX + 3 * u32(st.coord);
            }
            s32* lanes[4];
            lanesOf(smp, stageRows, lanes);
            // The next stage samples another texture at these coordinates
            // (unshifted, no LOD on either): both are sampled together.
            const CompiledStage* const next = s + 1 < p.stageCount ? &p.stages[s + 1] : nullptr;
            StageStep* sample = nullptr;
            if (next != nullptr && next->map >= 0 && next->coord == st.coord && !offset && !smp.needsLod &&
                !(next->indirect && p.samplers[next->map].valid) && !p.samplers[next->map].needsLod)
            {
                if (texAliases != 0)
                    keepAliasesOf((s + 1) % FUSED_STAGES);
                sample = &step(StageStep::Step_SamplePair);
                sample->map2 = u8(next->map);
                lanesOf(p.samplers[next->map], texRows[(s + 1) % FUSED_STAGES], sample->lanes2);
                sampledBefore = true;
            }
            else
                sample = &step(StageStep::Step_Sample);
            sample->map = u8(st.map);
            sample->u = u;
            sample->v = v;
            sample->lod = smp.needsLod ? kept.lod : nullptr;
            for (u32 l = 0; l < 4; ++l)
            {
                sample->lanes[l] = lanes[l];
                rows[Slot_Tex * 4 + l] = lanes[st.texSwap[l]];
            }
        }
        else
        {
            for (u32 l = 0; l < 4; ++l)
                rows[Slot_Tex * 4 + l] = zeroRow;
        }
        if (fused)
        {
            for (u32 l = 0; l < 4; ++l)
                fusedRows[4 + 4 * s + l] = stageRows[l];
            continue;
        }
        for (u32 l = 0; l < 4; ++l)
            rows[Slot_Ras * 4 + l] = st.rasUsed ? ras[st.rasSwap[l]] : zeroRow;
        // The konst rows, the thread's (rasterShadeSetup).
        if (st.konstRead)
            for (u32 l = 0; l < 4; ++l)
                rows[Slot_Konst * 4 + l] = in.konstRows[s][l];

        colorOut = st.colorOut;
        alphaOut = st.alphaOut;
        const bool inPlace = st.colorInPlace;
        // The last stage's lerps the write works out.
        ShadedLerps* const leaves = s + 1 == p.stageCount ? lerps : nullptr;
        // Lanes that pass themselves on unchanged are left where they are
        // (their rows included: a lane that picked a row still reads it).
        const bool keepColor = st.colorKeeps && picksAllowed, keepAlpha = st.alphaKeeps && picksAllowed;
        s32 colorPicks[3] = {-1, -1, -1};
        for (u32 l = 0; l < 3 && !keepColor; ++l)
        {
            s32* const result = inPlace ? regs[colorOut * 4 + l] : color[l];
            if (st.colorPass)
            {
                colorPicks[l] = picksAllowed ? rasterPassPicksRow(st.colorAt[3][l], st.colorBias) : -1;
                if (colorPicks[l] < 0)
                    passRow(rows[st.colorAt[3][l]], st.colorBias, st.colorClamp, result);
            }
            else if (st.colorLerp)
            {
                const s32 sameC = in.sameC[s][l];
                colorPicks[l] = picksAllowed ? rasterLerpPicksRow(st.colorAt[0][l], st.colorAt[1][l], sameC) : -1;
                if (colorPicks[l] < 0 && leaves != nullptr)
                    colorPicks[l] = rasterLerpLeft(rows, st.colorAt[0][l], st.colorAt[1][l], in.sameB[s][l], sameC, l, alphaOut * 4 + 3, *leaves);
                if (colorPicks[l] < 0)
                    lerpRow(rows[st.colorAt[0][l]], rows[st.colorAt[1][l]], rows[st.colorAt[2][l]], in.sameB[s][l], sameC, result);
            }
            else
                // The combine leaves out a's product where a reads the zero row.
                combineRow(tevCombineRunFor(st.colorScale, st.colorSub, st.colorClamp, rows[st.colorAt[0][l]] == zeroRow), rows[st.colorAt[0][l]],
                           rows[st.colorAt[1][l]], rows[st.colorAt[2][l]], rows[st.colorAt[3][l]], st.colorBias, result);
        }
        // Nothing reads a lane after the alpha: it is always written in place.
        s32 alphaPick = -1;
        if (!keepAlpha)
        {
            s32* const result = regs[alphaOut * 4 + 3];
            if (st.alphaPass)
            {
                alphaPick = picksAllowed ? rasterPassPicksRow(st.alphaAt[3], st.alphaBias) : -1;
                if (alphaPick < 0)
                    passRow(rows[st.alphaAt[3]], st.alphaBias, st.alphaClamp, result);
            }
            else if (st.alphaLerp)
            {
                const s32 sameC = in.sameC[s][3];
                alphaPick = picksAllowed ? rasterLerpPicksRow(st.alphaAt[0], st.alphaAt[1], sameC) : -1;
                if (alphaPick < 0 && leaves != nullptr)
                    alphaPick = rasterLerpLeft(rows, st.alphaAt[0], st.alphaAt[1], in.sameB[s][3], sameC, 3, alphaOut * 4 + 3, *leaves);
                if (alphaPick < 0)
                    lerpRow(rows[st.alphaAt[0]], rows[st.alphaAt[1]], rows[st.alphaAt[2]], in.sameB[s][3], sameC, result);
            }
            else
                combineRow(tevCombineRunFor(st.alphaScale, st.alphaSub, st.alphaClamp, rows[st.alphaAt[0]] == zeroRow), rows[st.alphaAt[0]],
                           rows[st.alphaAt[1]], rows[st.alphaAt[2]], rows[st.alphaAt[3]], st.alphaBias, result);
        }
        if (!inPlace && !keepColor)
            for (u32 l = 0; l < 3; ++l)
                if (colorPicks[l] < 0)
                    copyRow(color[l], regs[colorOut * 4 + l]);
        if ((colorPicks[0] & colorPicks[1] & colorPicks[2] & alphaPick) < 0)
        {
            // No lane picked a row: each written reads its register again.
            u32 written = 0;
            if (!keepColor)
            {
                for (u32 l = 0; l < 3; ++l)
                    rows[colorOut * 4 + l] = regs[colorOut * 4 + l];
                written |= 7u << (colorOut * 4);
            }
            if (!keepAlpha)
            {
                rows[alphaOut * 4 + 3] = regs[alphaOut * 4 + 3];
                written |= 8u << (alphaOut * 4);
            }
            if (texAliases != 0)
                texAliases &= ~(u64(written) * 0x0001000100010001ull);
        }
        else
        {
            for (u32 l = 0; l < 3 && !keepColor; ++l)
                laneReads(colorOut * 4 + l, colorPicks[l], s);
            if (!keepAlpha)
                laneReads(alphaOut * 4 + 3, alphaPick, s);
        }
    }
    if (fused)
    {
        StageStep& st = step(StageStep::Step_Fused);
        st.bias = s32(p.rasUsed ? in.colorConst & 0xF : 0);
        for (u32 l = 0; l < 4; ++l)
            plan.shaded[l] = out[l];
        return;
    }
    for (u32 l = 0; l < 4; ++l)
    {
        const s32* const result = rows[(l < 3 ? colorOut : alphaOut) * 4 + l];
        // A lane left to the write: its lerp is within 0..255.
        if (p.shadedInRange || (lerps != nullptr && (lerps->left & (1u << l)) != 0))
        {
            plan.shaded[l] = result;
            continue;
        }
        passRow(result, 0, true, out[l]);
        plan.shaded[l] = out[l];
    }
}

// A level of detail for each pixel of a run, from its coordinate's s, t
// and q at attribute k.
void rasterLodRow(const Sampler& smp, const SpanInputs& in, u32 k, f32* lod)
{
    const u32 n = in.count;
    // With a level q the LOD depends on s and t only through their products
    // with q's zero steps, zero wherever they are finite: pixels of one q
    // with finite s and t share it.
    const f32* const ss = in.attr[k];
    const f32* const ts = in.attr[k + 1];
    const f32* const qs = in.attr[k + 2];
    const bool levelQ = in.dx[k + 2] == 0.0f && in.dy[k + 2] == 0.0f;
    for (u32 i = 0; i < n;)
    {
        const f32 value = rasterLod(smp, in.dx, in.dy, k, ss[i], ts[i], qs[i]);
        lod[i] = value;
        u32 j = i + 1;
        if (levelQ && std::isfinite(ss[i]) && std::isfinite(ts[i]))
        {
#if defined(__SSE2__)
            // Four at a time: the same q, and s and t below infinity in size.
            const __m128 q = _mm_set1_ps(qs[i]), inf = _mm_set1_ps(std::numeric_limits<f32>::infinity());
            const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
            for (; j + 4 <= n; j += 4)
            {
                const __m128 finiteS = _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(ss + j), magnitude), inf);
                const __m128 finiteT = _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(ts + j), magnitude), inf);
                const __m128 sameQ = _mm_cmpeq_ps(_mm_loadu_ps(qs + j), q);
                if (_mm_movemask_ps(_mm_and_ps(_mm_and_ps(finiteS, finiteT), sameQ)) != 0xF)
                    break;
                _mm_storeu_ps(lod + j, _mm_set1_ps(value));
            }
#endif
            for (; j < n && qs[j] == qs[i] && std::isfinite(ss[j]) && std::isfinite(ts[j]); ++j)
                lod[j] = value;
        }
        i = j;
    }
}

// Runs the stages for a run of pixels in the caller's registers; shaded
// gets the rows of each pixel's colour (0..255), good until the thread's
// next run: the last stage's registers themselves (or the texture or colour
// rows they picked whole) where they are in range, else their clamped
// copies in out.
// With lerps, the last stage's lerps that ShadedLerps can take are left to
// the write, their lanes of shaded the rows of their x.
void rasterShadeSpan(const PixelProgram& p, const SpanInputs& in, s32 (*regs)[kSpan], s32 out[4][kSpan], const s32* shaded[4], ShadedLerps* lerps)
{
    const u32 n = in.count;
    // Lanes of one value on every pixel read the draw's rows of that value.
    // (This and the texture rows below are the thread's, kept until its next
    // run: a register that picked one of them whole is its row of the
    // shaded colour.)
    ThreadRows& kept = rasterThreadRows();
    s32 (&rasRows)[4][kSpan] = kept.ras;
    const s32* ras[4] = {};
    if (p.rasUsed)
        for (u32 l = 0; l < 4; ++l)
        {
            if ((in.colorConst & (1u << l)) != 0)
            {
                ras[l] = in.colorRows[l];
                continue;
            }
            rasterColorRow(in.attr[ATTR_COLOR + l], n, rasRows[l]);
            ras[l] = rasRows[l];
        }

    // Coordinates of the pixels, each computed once. Where q is 1 on every
    // pixel, s / 1 is s itself.
    f32 (&cs)[MAX_TEX_COORDS][kSpan] = kept.cs;
    f32 (&ct)[MAX_TEX_COORDS][kSpan] = kept.ct;
    const f32* coordS[MAX_TEX_COORDS] = {};
    const f32* coordT[MAX_TEX_COORDS] = {};
    for (u32 m = p.coordsUsed; m != 0; m &= m - 1)
    {
        const u32 c = u32(__builtin_ctz(m));
        const u32 k = ATTR_TEX + 3 * c;
        if ((in.qIsOne & (1u << c)) != 0)
        {
            coordS[c] = in.attr[k];
            coordT[c] = in.attr[k + 1];
            continue;
        }
        rasterProjectRow(in.attr[k], in.attr[k + 1], in.attr[k + 2], n, cs[c], ct[c]);
        coordS[c] = cs[c];
        coordT[c] = ct[c];
    }
    s32 (&ind)[kSpan][4] = kept.ind;
    if (p.indirect)
    {
        const Sampler& smp = p.samplers[p.indMap];
        for (u32 i = 0; i < n; ++i)
            sampleTexture(smp, coordS[p.indCoord][i], coordT[p.indCoord][i], 0.0f, ind[i]);
    }

    // The steps, worked out at the first run of the shading set-up (which
    // drops them when it changes) of each kind: with or without lerps left
    // to the write, rows picked or not, the fused chain or not, and the
    // coordinates whose q is 1 read where they are.
    StagePlan& plan = kept.plan;
    const bool withLerps = lerps != nullptr;
    const bool picks = g_rasterRowPicks.load(std::memory_order_relaxed);
    const bool fused = p.fused.usable && tevFusedApplies(p.fused);
    const u32 qIsOne = in.qIsOne & p.coordsUsed;
    if (!plan.valid || plan.withLerps != withLerps || plan.picks != picks || plan.fused != fused || plan.qIsOne != qIsOne || plan.regs != regs ||
        plan.out != out || !g_rasterStagePlans.load(std::memory_order_relaxed))
    {
        plan.withLerps = withLerps;
        plan.picks = picks;
        plan.fused = fused;
        plan.qIsOne = qIsOne;
        plan.regs = regs;
        plan.out = out;
        rasterPlanStages(p, in, regs, out, ras, coordS, coordT, withLerps, fused, kept, plan);
        plan.valid = true;
    }
    for (const StageStep& st : plan.steps)
    {
        switch (st.kind)
        {
        case StageStep::Step_Copy:
            for (u32 i = 0; i < n; ++i)
                st.out[i] = st.a[i];
            break;
        case StageStep::Step_Pass: rasterPassRow(st.d, st.bias, st.clamp, n, st.out); break;
        case StageStep::Step_Lerp: rasterLerpRow(st.a, st.b, st.c, st.sameB, st.sameC, n, st.out); break;
        case StageStep::Step_Combine: st.combine(st.a, st.b, st.c, st.d, st.bias, n, st.out); break;
        case StageStep::Step_Offset:
        {
            const Sampler& smp = p.samplers[st.map];
            for (u32 i = 0; i < n; ++i)
            {
                kept.su[i] = st.u[i];
                kept.sv[i] = st.v[i];
                // Offsets in texels of the stage's map: alpha, blue, green biased by -128.
                const f32 o[3] = {f32(ind[i][3] - 128), f32(ind[i][2] - 128), f32(ind[i][1] - 128)};
                for (u32 r = 0; r < 2; ++r)
                {
                    const f32 off = p.indMatrix[r][0] * o[0] + p.indMatrix[r][1] * o[1] + p.indMatrix[r][2] * o[2];
                    if (r == 0)
                        kept.su[i] += off / f32(smp.width);
                    else
                        kept.sv[i] += off / f32(smp.height);
                }
            }
            break;
        }
        case StageStep::Step_Lod: rasterLodRow(p.samplers[st.map], in, st.attr, kept.lod); break;
        case StageStep::Step_Sample: sampleTextureRows(p.samplers[st.map], st.u, st.v, st.lod, n, st.lanes); break;
        case StageStep::Step_SamplePair: sampleTextureRowsPair(p.samplers[st.map], p.samplers[st.map2], st.u, st.v, n, st.lanes, st.lanes2); break;
        case StageStep::Step_Fused: tevFusedRun(p.fused, plan.fusedRows, u32(st.bias), n, out); break;
        }
    }
    if (lerps != nullptr)
        *lerps = plan.leaves;
    for (u32 l = 0; l < 4; ++l)
        shaded[l] = plan.shaded[l];
}

// ---------------------------------------------------------------- triangle set-up
// The rows one thread draws, [rowFrom, rowTo).
struct Band
{
    s32 rowFrom, rowTo;
};

struct Plane
{
    f32 dx, dy, c;  // value = c + dx * x + dy * y
};

// std::ceil of a value above zero and below 2^31, as a whole number: one
// more than its truncation where that is below it.
inline s32 rasterCeilOfPositive(f64 v) { return s32(v) + (f64(s32(v)) < v ? 1 : 0); }

#if !defined(__SSE2__)
// The plane of one value of the corners: the steps the vector form of
// rasterTrianglePlanes takes on each lane.
Plane rasterPlane(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, f32 a0, f32 a1, f32 a2, f64 invArea)
{
    const f64 x0 = v0.x, y0 = v0.y;
    const f64 e1x = f64(v1.x) - x0, e1y = f64(v1.y) - y0;
    const f64 e2x = f64(v2.x) - x0, e2y = f64(v2.y) - y0;
    const f64 d1 = f64(a1) - a0, d2 = f64(a2) - a0;
    const f64 dx = (d1 * e2y - d2 * e1y) * invArea;
    const f64 dy = (d2 * e1x - d1 * e2x) * invArea;
    return {f32(dx), f32(dy), f32(f64(a0) - dx * x0 - dy * y0)};
}
#endif

#if defined(__SSE2__)
// A flat draw's fill: one colour, the depth plane (or its one value where it
// is level), the depth test and the replace or source-alpha blend, the same
// on every row. Worked out once, when the draw's colour is known.
struct FlatFill
{
    u32 color;       // r g b a from the lowest byte
    u64 srcTerm;     // the blend's c a + 127, and the division's 1, for r, g, b, a: four 16-bit lanes
    u32 dstFactor;   // 255 - a
    f32 zc, zdx, zdy;
    u32 depthMask, levelDepth;
    bool level, zUpdate, colour;
};

// Pixels [px, to) of a row of a flat draw; returns where it stopped.
using FlatFillRow = s32 (*)(const FlatFill& f, u32* depthRow, u8* colorRow, f32 fy, s32 px, s32 to);

// The operations of the flat fill and of the run's take and write at one
// vector width (four pixels with SSE2, eight with AVX2), so that one body
// serves both. Results go out through references: a value return would carry a wide
// vector across a call of a body compiled for the baseline (the AVX2 form
// inlines the body whole).
struct FlatSse2
{
    using I = __m128i;
    using F = __m128;
    static constexpr s32 N = 4;
    // No byte shuffle: four pixels' planes are not turned into pixels in one step.
    static constexpr bool kTranspose = false;
    static void set1(I& r, u32 v) { r = _mm_set1_epi32(s32(v)); }
    static void set1x2(I& r, u64 v) { r = _mm_set1_epi64x(s64(v)); }
    static void set2x64(I& r, u64 lo, u64 hi) { r = _mm_set_epi64x(s64(hi), s64(lo)); }
    static void high64(I& r, const I& a) { r = _mm_unpackhi_epi64(a, a); }
    static void setf(F& r, f32 v) { r = _mm_set1_ps(v); }
    static void lanes(I& r) { r = _mm_setr_epi32(0, 1, 2, 3); }
    static void load(I& r, const void* p) { r = _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void store(void* p, const I& v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static void add32(I& r, const I& a, const I& b) { r = _mm_add_epi32(a, b); }
    static void xorv(I& r, const I& a, const I& b) { r = _mm_xor_si128(a, b); }
    static void andv(I& r, const I& a, const I& b) { r = _mm_and_si128(a, b); }
    static void orv(I& r, const I& a, const I& b) { r = _mm_or_si128(a, b); }
    static void cmpgt32(I& r, const I& a, const I& b) { r = _mm_cmpgt_epi32(a, b); }
    static void cmpeq32(I& r, const I& a, const I& b) { r = _mm_cmpeq_epi32(a, b); }
    // m ? a : b, where each of m's lanes is all ones or all zeros.
    static void select(I& r, const I& m, const I& a, const I& b) { r = _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
    static void unpack8(I& lo, I& hi, const I& v)
    {
        lo = _mm_unpacklo_epi8(v, _mm_setzero_si128());
        hi = _mm_unpackhi_epi8(v, _mm_setzero_si128());
    }
    static void pack16(I& r, const I& lo, const I& hi) { r = _mm_packus_epi16(lo, hi); }
    static void packs32(I& r, const I& lo, const I& hi) { r = _mm_packs_epi32(lo, hi); }
    static void unpack16(I& lo, I& hi, const I& a, const I& b)
    {
        lo = _mm_unpacklo_epi16(a, b);
        hi = _mm_unpackhi_epi16(a, b);
    }
    // Each group of four 16-bit lanes given its last lane's value.
    static void spreadFourth16(I& r, const I& a) { r = _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3)); }
    static void add16(I& r, const I& a, const I& b) { r = _mm_add_epi16(a, b); }
    static void sub16(I& r, const I& a, const I& b) { r = _mm_sub_epi16(a, b); }
    static void mullo16(I& r, const I& a, const I& b) { r = _mm_mullo_epi16(a, b); }
    static void mulhi16(I& r, const I& a, const I& b) { r = _mm_mulhi_epu16(a, b); }
    static void srli16(I& r, const I& a, int n) { r = _mm_srli_epi16(a, n); }
    static void storef(void* p, const F& v) { _mm_storeu_ps(static_cast<f32*>(p), v); }
    // A bit for each lane whose highest bit is set.
    static int signs32(const I& a) { return _mm_movemask_ps(_mm_castsi128_ps(a)); }
    static void cvt(F& r, const I& a) { r = _mm_cvtepi32_ps(a); }
    static void cvtt(I& r, const F& a) { r = _mm_cvttps_epi32(a); }
    static void addf(F& r, const F& a, const F& b) { r = _mm_add_ps(a, b); }
    static void mulf(F& r, const F& a, const F& b) { r = _mm_mul_ps(a, b); }
    // A bit for each lane that is not a number.
    static int unordered(const F& a) { return _mm_movemask_ps(_mm_cmpunord_ps(a, a)); }
    // Held to 0..1 as the one-pixel form does: below zero is zero, above one is one.
    static void clamp01(F& r, const F& a)
    {
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 v = _mm_andnot_ps(_mm_cmplt_ps(a, _mm_setzero_ps()), a);
        const __m128 above = _mm_cmpgt_ps(v, one);
        r = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, v));
    }
};

#if defined(__x86_64__) || defined(__i386__)
#define GX_AVX2 __attribute__((target("avx2")))
// The same operations on eight pixels (AVX2 alone: no fused multiply-add).
// Unpacking and packing work within each 128-bit half, so the pixels keep
// their places.
struct FlatAvx2
{
    using I = __m256i;
    using F = __m256;
    static constexpr s32 N = 8;
    static constexpr bool kTranspose = true;
    // In each 128 bits, four pixels' bytes r0 r1 r2 r3 g0 .. a3 to r0 g0 b0
    // a0 r1 .. a3 (bytes 0 4 8 12, 1 5 9 13, ...), and back: its own inverse.
    GX_AVX2 static void transpose4(I& r, const I& a)
    {
        r = _mm256_shuffle_epi8(a, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10,
                                                    14, 3, 7, 11, 15));
    }
    GX_AVX2 static void set1(I& r, u32 v) { r = _mm256_set1_epi32(s32(v)); }
    GX_AVX2 static void set1x2(I& r, u64 v) { r = _mm256_set1_epi64x(s64(v)); }
    GX_AVX2 static void set2x64(I& r, u64 lo, u64 hi) { r = _mm256_set_epi64x(s64(hi), s64(lo), s64(hi), s64(lo)); }
    GX_AVX2 static void high64(I& r, const I& a) { r = _mm256_unpackhi_epi64(a, a); }
    GX_AVX2 static void setf(F& r, f32 v) { r = _mm256_set1_ps(v); }
    GX_AVX2 static void lanes(I& r) { r = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    GX_AVX2 static void load(I& r, const void* p) { r = _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    GX_AVX2 static void store(void* p, const I& v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    GX_AVX2 static void add32(I& r, const I& a, const I& b) { r = _mm256_add_epi32(a, b); }
    GX_AVX2 static void xorv(I& r, const I& a, const I& b) { r = _mm256_xor_si256(a, b); }
    GX_AVX2 static void andv(I& r, const I& a, const I& b) { r = _mm256_and_si256(a, b); }
    GX_AVX2 static void orv(I& r, const I& a, const I& b) { r = _mm256_or_si256(a, b); }
    GX_AVX2 static void cmpgt32(I& r, const I& a, const I& b) { r = _mm256_cmpgt_epi32(a, b); }
    GX_AVX2 static void cmpeq32(I& r, const I& a, const I& b) { r = _mm256_cmpeq_epi32(a, b); }
    GX_AVX2 static void select(I& r, const I& m, const I& a, const I& b) { r = _mm256_blendv_epi8(b, a, m); }
    GX_AVX2 static void unpack8(I& lo, I& hi, const I& v)
    {
        lo = _mm256_unpacklo_epi8(v, _mm256_setzero_si256());
        hi = _mm256_unpackhi_epi8(v, _mm256_setzero_si256());
    }
    GX_AVX2 static void pack16(I& r, const I& lo, const I& hi) { r = _mm256_packus_epi16(lo, hi); }
    GX_AVX2 static void packs32(I& r, const I& lo, const I& hi) { r = _mm256_packs_epi32(lo, hi); }
    GX_AVX2 static void unpack16(I& lo, I& hi, const I& a, const I& b)
    {
        lo = _mm256_unpacklo_epi16(a, b);
        hi = _mm256_unpackhi_epi16(a, b);
    }
    GX_AVX2 static void add16(I& r, const I& a, const I& b) { r = _mm256_add_epi16(a, b); }
    GX_AVX2 static void sub16(I& r, const I& a, const I& b) { r = _mm256_sub_epi16(a, b); }
    GX_AVX2 static void mullo16(I& r, const I& a, const I& b) { r = _mm256_mullo_epi16(a, b); }
    GX_AVX2 static void mulhi16(I& r, const I& a, const I& b) { r = _mm256_mulhi_epu16(a, b); }
    GX_AVX2 static void srli16(I& r, const I& a, int n) { r = _mm256_srli_epi16(a, n); }
    GX_AVX2 static void storef(void* p, const F& v) { _mm256_storeu_ps(static_cast<f32*>(p), v); }
    GX_AVX2 static int signs32(const I& a) { return _mm256_movemask_ps(_mm256_castsi256_ps(a)); }
    GX_AVX2 static void cvt(F& r, const I& a) { r = _mm256_cvtepi32_ps(a); }
    GX_AVX2 static void cvtt(I& r, const F& a) { r = _mm256_cvttps_epi32(a); }
    GX_AVX2 static void addf(F& r, const F& a, const F& b) { r = _mm256_add_ps(a, b); }
    GX_AVX2 static void mulf(F& r, const F& a, const F& b) { r = _mm256_mul_ps(a, b); }
    GX_AVX2 static int unordered(const F& a) { return _mm256_movemask_ps(_mm256_cmp_ps(a, a, _CMP_UNORD_Q)); }
    GX_AVX2 static void clamp01(F& r, const F& a)
    {
        const __m256 one = _mm256_set1_ps(1.0f);
        const __m256 v = _mm256_andnot_ps(_mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_LT_OQ), a);
        const __m256 above = _mm256_cmp_ps(v, one, _CMP_GT_OQ);
        r = _mm256_or_ps(_mm256_and_ps(above, one), _mm256_andnot_ps(above, v));
    }
};
#endif

// The blend's sum d f + term on 16-bit lanes (below 2^16 - 1: the source's
// term c a + 128 holds the division's 1), divided by 255 as its product with
// 257, high half.
template <class W>
void rasterBlendDivide(typename W::I& r, const typename W::I& d, const typename W::I& f, const typename W::I& term, const typename W::I& by257)
{
    typename W::I v;
    W::mullo16(v, d, f);
    W::add16(v, v, term);
    W::mulhi16(r, v, by257);
}

// N pixels' depth plane at their centres fx: c + dx x + dy y, in that order.
template <class W>
void rasterDepthPlane(typename W::F& v, const typename W::F& fx, const typename W::F& c, const typename W::F& dx, const typename W::F& dyfy)
{
    W::mulf(v, dx, fx);
    W::addf(v, c, v);
    W::addf(v, v, dyfy);
}

// N pixels' depth from their plane's values, as the one-pixel form works it
// out: held to 0..1, scaled, rounded and masked.
template <class W>
void rasterDepthRound(typename W::I& depth, typename W::F v, const typename W::F& scale, const typename W::F& half, const typename W::I& mask)
{
    W::clamp01(v, v);
    W::mulf(v, v, scale);
    W::addf(v, v, half);
    W::cvtt(depth, v);
    W::andv(depth, depth, mask);
}

// The depth compares whose cheaper form finds the pixels that fail.
template <Compare ZFunc>
constexpr bool kDepthKeeps = ZFunc == Compare_LessEqual || ZFunc == Compare_NotEqual || ZFunc == Compare_GreaterEqual;

// rasterCompare of N new depths with the old ones, unsigned (through their
// values with the highest bit flipped, `biased`): all ones in the lanes that
// pass, or where kDepthKeeps in the lanes that fail.
template <class W, Compare ZFunc>
void rasterDepthTest(typename W::I& mask, const typename W::I& depth, const typename W::I& biased, const typename W::I& old,
                     const typename W::I& bias)
{
    typename W::I sb;
    W::xorv(sb, old, bias);
    if constexpr (ZFunc == Compare_Never)
        W::set1(mask, 0u);
    else if constexpr (ZFunc == Compare_Always)
        W::set1(mask, ~0u);
    else if constexpr (ZFunc == Compare_Less || ZFunc == Compare_GreaterEqual)
        W::cmpgt32(mask, sb, biased);
    else if constexpr (ZFunc == Compare_Greater || ZFunc == Compare_LessEqual)
        W::cmpgt32(mask, biased, sb);
    else
        W::cmpeq32(mask, depth, old);
}

// N depths written where their mask (of rasterDepthTest, with Keeps of the
// lanes that fail) lets them, the old ones written back elsewhere.
template <class W, bool Keeps>
void rasterDepthWrite(u32* to, const typename W::I& mask, const typename W::I& depth, const typename W::I& old)
{
    typename W::I written;
    if constexpr (Keeps)
        W::select(written, mask, old, depth);
    else
        W::select(written, mask, depth, old);
    W::store(to, written);
}

// Pixels [px, to) of a row of a flat draw, N at a time from where the
// colour's vectors are aligned; fewer than N, at the range's ends, are taken
// as the N pixels of the row that hold them, the others written back as
// they were (a row is drawn by one thread alone). The depth as the one-pixel
// form works it out (the plane at the pixel centres, held to 0..1, scaled,
// rounded) and compared as rasterCompare does; the blend is
// (c a + 127 + d (255 - a)) / 255 on 16-bit lanes, where x / 255 is
// ((x + 1) * 257) >> 16 for every x below 2^16 - 1. Returns `to`, or the
// first pixel of a vector where a depth is not a number (left to the
// one-pixel form).
template <class W, bool ZCompare, Compare ZFunc, bool Blend>
s32 rasterFlatFillRow(const FlatFill& f, u32* depthRow, u8* colorRow, f32 fy, s32 px, s32 to)
{
    using I = typename W::I;
    using F = typename W::F;
    constexpr s32 N = W::N;
    // A test that never passes leaves everything as it was.
    if constexpr (ZCompare && ZFunc == Compare_Never)
        return to;
    constexpr bool tested = ZCompare && ZFunc != Compare_Always;
    // The compares whose cheaper form finds the pixels that fail: their mask
    // is of the pixels kept as they were, the others' of those written.
    constexpr bool keeps = tested && kDepthKeeps<ZFunc>;
    // Held in locals: the frame buffer's stores may alias anything behind a pointer.
    const bool zUpdate = ZCompare && f.zUpdate, colour = f.colour;
    I lanes, bias, all, src, srcTerm, dstFactor, divisor, depthMask, levelDepth, levelBiased;
    F zc, zdx, zdyfy, half, scale;
    W::lanes(lanes);
    W::set1(bias, 0x80000000u);
    W::set1(all, ~0u);
    W::set1(src, f.color);
    W::set1x2(srcTerm, f.srcTerm);
    W::set1(dstFactor, f.dstFactor * 0x10001u);
    W::set1(divisor, 257u * 0x10001u);
    W::set1(depthMask, f.depthMask);
    W::set1(levelDepth, f.levelDepth);
    W::xorv(levelBiased, levelDepth, bias);
    W::setf(zc, f.zc);
    W::setf(zdx, f.zdx);
    W::setf(zdyfy, f.zdy * fy);
    W::setf(half, 0.5f);
    W::setf(scale, f32(DEPTH_MAX));
    // The N pixels from `base`, those of [from, stop) written (all of them
    // unless Part). False where a depth there is not a number.
    auto step = [&]<bool Level, bool Part>(s32 base, s32 from, s32 stop) {
        I at;
        W::set1(at, u32(base));
        W::add32(at, at, lanes);
        I depth = levelDepth, old, mask = all;
        if constexpr (ZCompare)
        {
            if constexpr (!Level)
            {
                F fx, v;
                W::cvt(fx, at);
                W::addf(fx, fx, half);
                rasterDepthPlane<W>(v, fx, zc, zdx, zdyfy);
                const int outside = Part ? (1 << N) - (1 << (stop - base)) + (1 << (from - base)) - 1 : 0;
                if ((W::unordered(v) & ~outside) != 0)
                    return false;
                rasterDepthRound<W>(depth, v, scale, half, depthMask);
            }
            W::load(old, depthRow + base);
        }
        if constexpr (tested)
        {
            I biased = levelBiased;
            if constexpr (!Level)
                W::xorv(biased, depth, bias);
            rasterDepthTest<W, ZFunc>(mask, depth, biased, old, bias);
        }
        if constexpr (Part)
        {
            // Only the pixels after from - 1 and before stop.
            I first, end, after, before, in;
            W::set1(first, u32(from - 1));
            W::set1(end, u32(stop));
            W::cmpgt32(after, at, first);
            W::cmpgt32(before, end, at);
            W::andv(in, after, before);
            if constexpr (keeps)
            {
                W::xorv(in, in, all);
                W::orv(mask, mask, in);
            }
            else
                W::andv(mask, mask, in);
        }
        if (zUpdate)
            rasterDepthWrite<W, keeps>(depthRow + base, mask, depth, old);
        if (colour)
        {
            u8* const out = colorRow + size_t(base) * 4;
            I dst, color = src;
            W::load(dst, out);
            if constexpr (Blend)
            {
                I lo, hi;
                W::unpack8(lo, hi, dst);
                rasterBlendDivide<W>(lo, lo, dstFactor, srcTerm, divisor);
                rasterBlendDivide<W>(hi, hi, dstFactor, srcTerm, divisor);
                W::pack16(color, lo, hi);
            }
            if constexpr (keeps)
                W::select(color, mask, dst, color);
            else if constexpr (tested || Part)
                W::select(color, mask, color, dst);
            W::store(out, color);
        }
        return true;
    };
    // Fewer than N pixels [from, stop): the N from `from`, or those ending
    // at `stop` where the row ends first.
    auto part = [&]<bool Level>(s32 from, s32 stop) {
        return step.template operator()<Level, true>(from + N <= s32(EFB_WIDTH) ? from : stop - N, from, stop);
    };
    auto row = [&]<bool Level>() {
        const s32 head = s32(((0u - uintptr_t(colorRow + size_t(px) * 4)) / 4) % N);
        if (head != 0)
        {
            const s32 stop = std::min(to, px + head);
            if (!part.template operator()<Level>(px, stop))
                return px;
            px = stop;
        }
        for (; px + N <= to; px += N)
            if (!step.template operator()<Level, false>(px, px, px + N))
                return px;
        if (px < to && !part.template operator()<Level>(px, to))
            return px;
        return to;
    };
    return f.level ? row.template operator()<true>() : row.template operator()<false>();
}

template <bool ZCompare, Compare ZFunc, bool Blend>
__attribute__((flatten)) s32 rasterFlatFillSse2(const FlatFill& f, u32* depthRow, u8* colorRow, f32 fy, s32 px, s32 to)
{
    return rasterFlatFillRow<FlatSse2, ZCompare, ZFunc, Blend>(f, depthRow, colorRow, fy, px, to);
}

#if defined(__x86_64__) || defined(__i386__)
template <bool ZCompare, Compare ZFunc, bool Blend>
GX_AVX2 __attribute__((flatten)) s32 rasterFlatFillAvx2(const FlatFill& f, u32* depthRow, u8* colorRow, f32 fy, s32 px, s32 to)
{
    return rasterFlatFillRow<FlatAvx2, ZCompare, ZFunc, Blend>(f, depthRow, colorRow, fy, px, to);
}

// The 512-bit forms use F and BW alone; they run where hostHasAvx512.
#define GX_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

// The unsigned compare of rasterCompare's depth function, new against old.
template <Compare ZFunc>
constexpr int kDepthCmpInt = ZFunc == Compare_Less      ? _MM_CMPINT_LT
                             : ZFunc == Compare_Equal    ? _MM_CMPINT_EQ
                             : ZFunc == Compare_LessEqual ? _MM_CMPINT_LE
                             : ZFunc == Compare_Greater  ? _MM_CMPINT_NLE
                             : ZFunc == Compare_NotEqual ? _MM_CMPINT_NE
                                                         : _MM_CMPINT_NLT;

// rasterFlatFillRow sixteen pixels at a time, the same operations on each
// pixel in the same order (no fused multiply-add). The depth test's result
// is a lane mask that the depth and colour stores take, so a range's ends
// need no pixels written back and reach nothing outside the range.
template <bool ZCompare, Compare ZFunc, bool Blend>
GX_AVX512 __attribute__((flatten)) s32 rasterFlatFillAvx512(const FlatFill& f, u32* depthRow, u8* colorRow, f32 fy, s32 px, s32 to)
{
    constexpr s32 N = 16;
    if constexpr (ZCompare && ZFunc == Compare_Never)
        return to;
    constexpr bool tested = ZCompare && ZFunc != Compare_Always;
    const bool zUpdate = ZCompare && f.zUpdate, colour = f.colour;
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i src = _mm512_set1_epi32(s32(f.color)), srcTerm = _mm512_set1_epi64(s64(f.srcTerm));
    const __m512i dstFactor = _mm512_set1_epi32(s32(f.dstFactor * 0x10001u)), divisor = _mm512_set1_epi16(257);
    const __m512i depthMask = _mm512_set1_epi32(s32(f.depthMask)), levelDepth = _mm512_set1_epi32(s32(f.levelDepth));
    const __m512 zc = _mm512_set1_ps(f.zc), zdx = _mm512_set1_ps(f.zdx), zdyfy = _mm512_set1_ps(f.zdy * fy);
    const __m512 half = _mm512_set1_ps(0.5f), scale = _mm512_set1_ps(f32(DEPTH_MAX));
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
    // The pixels of `in` from `base`; false where a depth there is not a number.
    auto step = [&]<bool Level>(s32 base, __mmask16 in) GX_AVX512 {
        __m512i depth = levelDepth, old = _mm512_setzero_si512();
        __mmask16 pass = in;
        if constexpr (ZCompare)
        {
            if constexpr (!Level)
            {
                // Lanes outside `in` are zero throughout. The masked forms
                // are never contracted into a fused multiply-add, which the
                // target has and plain vector products and sums would become.
                const __m512 fx = _mm512_maskz_add_ps(in, _mm512_maskz_cvtepi32_ps(in, _mm512_add_epi32(_mm512_set1_epi32(base), lanes)), half);
                __m512 v = _mm512_maskz_add_ps(in, _mm512_maskz_add_ps(in, zc, _mm512_maskz_mul_ps(in, zdx, fx)), zdyfy);
                if (_mm512_mask_cmp_ps_mask(in, v, v, _CMP_UNORD_Q) != 0)
                    return false;
                // Held to 0..1: a zero of either sign rounds to the same depth.
                v = _mm512_maskz_min_ps(in, _mm512_maskz_max_ps(in, v, zero), one);
                v = _mm512_maskz_add_ps(in, _mm512_maskz_mul_ps(in, v, scale), half);
                depth = _mm512_and_si512(_mm512_maskz_cvttps_epi32(in, v), depthMask);
            }
            old = _mm512_maskz_loadu_epi32(in, depthRow + base);
        }
        if constexpr (tested)
            pass = _mm512_mask_cmp_epu32_mask(in, depth, old, kDepthCmpInt<ZFunc>);
        if (zUpdate)
            _mm512_mask_storeu_epi32(depthRow + base, pass, depth);
        if (colour)
        {
            u8* const out = colorRow + size_t(base) * 4;
            __m512i color = src;
            if constexpr (Blend)
            {
                const __m512i dst = _mm512_maskz_loadu_epi32(pass, out);
                __m512i lo = _mm512_unpacklo_epi8(dst, _mm512_setzero_si512()), hi = _mm512_unpackhi_epi8(dst, _mm512_setzero_si512());
                lo = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(lo, dstFactor), srcTerm), divisor);
                hi = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(hi, dstFactor), srcTerm), divisor);
                color = _mm512_packus_epi16(lo, hi);
            }
            _mm512_mask_storeu_epi32(out, pass, color);
        }
        return true;
    };
    auto row = [&]<bool Level>() GX_AVX512 {
        const s32 head = s32(((0u - uintptr_t(colorRow + size_t(px) * 4)) / 4) % N);
        if (head != 0)
        {
            const s32 stop = std::min(to, px + head);
            if (!step.template operator()<Level>(px, __mmask16((1u << (stop - px)) - 1)))
                return px;
            px = stop;
        }
        for (; px + N <= to; px += N)
            if (!step.template operator()<Level>(px, __mmask16(0xFFFF)))
                return px;
        if (px < to && !step.template operator()<Level>(px, __mmask16((1u << (to - px)) - 1)))
            return px;
        return to;
    };
    return f.level ? row.template operator()<true>() : row.template operator()<false>();
}
#endif

template <bool ZCompare, Compare ZFunc, bool Blend>
FlatFillRow rasterFlatFillOf(bool avx2)
{
#if defined(__x86_64__) || defined(__i386__)
    if (avx2 && hostHasAvx512())
        return &rasterFlatFillAvx512<ZCompare, ZFunc, Blend>;
    if (avx2)
        return &rasterFlatFillAvx2<ZCompare, ZFunc, Blend>;
#endif
    (void)avx2;
    return &rasterFlatFillSse2<ZCompare, ZFunc, Blend>;
}

// The flat fill for a draw's depth test and blend, sixteen pixels at a time
// where the host has AVX-512, eight where it has AVX2, else four.
template <bool Blend>
FlatFillRow rasterFlatFillFor(bool avx2, bool zCompare, Compare zFunc)
{
    if (!zCompare)
        return rasterFlatFillOf<false, Compare_Always, Blend>(avx2);
    switch (zFunc)
    {
    case Compare_Never: return rasterFlatFillOf<true, Compare_Never, Blend>(avx2);
    case Compare_Less: return rasterFlatFillOf<true, Compare_Less, Blend>(avx2);
    case Compare_Equal: return rasterFlatFillOf<true, Compare_Equal, Blend>(avx2);
    case Compare_LessEqual: return rasterFlatFillOf<true, Compare_LessEqual, Blend>(avx2);
    case Compare_Greater: return rasterFlatFillOf<true, Compare_Greater, Blend>(avx2);
    case Compare_NotEqual: return rasterFlatFillOf<true, Compare_NotEqual, Blend>(avx2);
    case Compare_GreaterEqual: return rasterFlatFillOf<true, Compare_GreaterEqual, Blend>(avx2);
    default: return rasterFlatFillOf<true, Compare_Always, Blend>(avx2);
    }
}

#endif

// Writes one shaded pixel (lanes 0..255): replaced, or blended by its alpha
// with every lane written, as blendPixel works it out.
inline void rasterWriteOne(u8* out, const s32 color[4], bool blend)
{
    if (!blend)
    {
        out[0] = u8(color[0]);
        out[1] = u8(color[1]);
        out[2] = u8(color[2]);
        out[3] = u8(color[3]);
        return;
    }
    const s32 fs = color[3], fd = 255 - color[3];
    for (u32 l = 0; l < 4; ++l)
    {
        const u32 v = u32(color[l] * fs + out[l] * fd + 127) / 255u;
        out[l] = u8(v > 255 ? 255 : v);
    }
}

// The places of a stretch of a row: first and on.
struct StretchPlaces
{
    u32 first;
    u32 operator[](u32 i) const { return first + i; }
};

// The i-th pixel of a run written alone.
template <class At>
inline void rasterWriteAt(u8* colorBase, const At& at, const s32* const* shaded, const ShadedLerps& lerps, u32 i, bool blend)
{
    s32 color[4] = {shaded[0][i], shaded[1][i], shaded[2][i], shaded[3][i]};
    if (lerps.left != 0)
        for (u32 l = 0; l < 4; ++l)
            color[l] = lerps.of(l, color[l]);
    rasterWriteOne(colorBase + size_t(at[i]) * 4, color, blend);
}

#if defined(__SSE2__)
// Eight lanes of zeros, eight of ones and eight of zeros: N lanes from
// 8 - k have ones from lane k on, from 16 - k ones before lane k (N up to 8).
constexpr s32 kPartLanes[24] = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// The N places from `place` of a run's write, lane k from the run's entry
// first + k; where Part, only lanes [from, to). Its rows and constants are
// its own copies, which the write's loop keeps in registers. With LerpRG
// (LerpBA), the red and green (blue and alpha) lanes are worked out from
// their rows by the lerps' multiply and add (ShadedLerps) as they are packed:
// the rows are within 16 bits (every result is held to 10 bits, the
// registers start from 16-bit values, the other rows are bytes), so the
// packing keeps their low bytes.
template <class W, bool Blend, bool LerpRG = false, bool LerpBA = false>
struct RasterWriteGroup
{
    using I = typename W::I;
    static constexpr u32 N = W::N;
    u8* colorBase;
    const s32 *r, *g, *b, *a;
    I lanes, c255, c128, c257, lowBytes, mRG, kRG, mBA, kBA;
    RasterWriteGroup(u8* base, const s32* const* shaded, const ShadedLerps& lerps)
        : colorBase(base), r(shaded[0]), g(shaded[1]), b(shaded[2]), a(shaded[3])
    {
        W::lanes(lanes);
        W::set1(c255, 255u * 0x10001u);
        W::set1(c128, 128u * 0x10001u);
        W::set1(c257, 257u * 0x10001u);
        W::set1(lowBytes, 0xFFu * 0x10001u);
        // Each half of 64 bits holds four pixels of one lane.
        auto four = [](u16 v) { return u64(v) * 0x0001000100010001ull; };
        W::set2x64(mRG, four(lerps.m[0]), four(lerps.m[1]));
        W::set2x64(kRG, four(lerps.k[0]), four(lerps.k[1]));
        W::set2x64(mBA, four(lerps.m[2]), four(lerps.m[3]));
        W::set2x64(kBA, four(lerps.k[2]), four(lerps.k[3]));
    }
    __attribute__((always_inline)) void lerp(I& v, const I& m, const I& k) const
    {
        W::andv(v, v, lowBytes);
        W::mullo16(v, v, m);
        W::add16(v, v, k);
        W::mulhi16(v, v, c257);
    }
    // How many places of a run from i (fewer than N, and i + N - 1 past the
    // run's last or not neighbours) follow one another: the run's N entries
    // from i compared at once where they lie within its rows (`room`
    // entries), else one by one. A stretch's places all do.
    __attribute__((always_inline)) u32 neighbours(const u32* at, u32 i, u32 count, u32 room) const
    {
        if (i + N <= room)
        {
            I places, want, same;
            W::load(places, at + i);
            W::set1(want, at[i]);
            W::add32(want, want, lanes);
            W::cmpeq32(same, places, want);
            const u32 j = u32(__builtin_ctz(~u32(W::signs32(same))));
            return std::min(j, count - i);
        }
        u32 j = 1;
        while (i + j < count && j < N && at[i + j] - at[i] == j)
            ++j;
        return j;
    }
    __attribute__((always_inline)) u32 neighbours(const StretchPlaces&, u32 i, u32 count, u32) const { return std::min(N, count - i); }
    template <bool Part>
    __attribute__((always_inline)) void operator()(size_t first, u32 place, u32 from, u32 to) const
    {
        I in = lanes;
        if constexpr (Part)
        {
            // Lane k from `from` on of a window of ones, and before `to` of
            // another: within both.
            I after, before;
            W::load(after, kPartLanes + 8 - from);
            W::load(before, kPartLanes + 16 - to);
            W::andv(in, after, before);
        }
        write<Part>(first, place, in);
    }
    // The N pixels of the run from `first` written to their places from
    // `place` on; with Part only in the lanes of `in` (each lane all ones or
    // none), the others written back as they were.
    template <bool Part>
    __attribute__((always_inline)) void write(size_t first, u32 place, const I& in) const
    {
        I vr, vg, vb, va, rg, ba, color, dst;
        W::load(vr, r + first);
        W::load(vg, g + first);
        W::load(vb, b + first);
        W::load(va, a + first);
        // r0..r3 g0..g3 and b0..b3 a0..a3 in each 128 bits.
        W::packs32(rg, vr, vg);
        W::packs32(ba, vb, va);
        if constexpr (LerpRG)
            lerp(rg, mRG, kRG);
        if constexpr (LerpBA)
            lerp(ba, mBA, kBA);
        u8* const out = colorBase + size_t(place) * 4;
        if constexpr (Blend || Part)
            W::load(dst, out);
        if constexpr (W::kTranspose)
        {
            // Blended in those planes, where the alpha lines up with every
            // channel; the frame buffer's pixels turned into planes and the
            // result back by one byte shuffle each.
            if constexpr (Blend)
            {
                I alpha, inverse, planes, dlo, dhi, term;
                if constexpr (LerpBA)
                    W::high64(alpha, ba);
                else
                    W::packs32(alpha, va, va);
                W::sub16(inverse, c255, alpha);
                W::transpose4(planes, dst);
                W::unpack8(dlo, dhi, planes);
                W::mullo16(term, rg, alpha);
                W::add16(term, term, c128);
                rasterBlendDivide<W>(rg, dlo, inverse, term, c257);
                W::mullo16(term, ba, alpha);
                W::add16(term, term, c128);
                rasterBlendDivide<W>(ba, dhi, inverse, term, c257);
            }
            W::pack16(color, rg, ba);
            W::transpose4(color, color);
        }
        else
        {
            // Into r g b a per pixel, two pixels per 128 bits.
            I rb, ga, lo, hi;
            W::unpack16(rb, ga, rg, ba);
            W::unpack16(lo, hi, rb, ga);
            if constexpr (Blend)
            {
                // Two pixels' r g b a (16-bit lanes) in each 128-bit half
                // blended over the frame buffer's.
                auto blend = [&](I& src, const I& d) {
                    I alpha, inverse, term;
                    W::spreadFourth16(alpha, src);
                    W::sub16(inverse, c255, alpha);
                    W::mullo16(term, src, alpha);
                    W::add16(term, term, c128);
                    rasterBlendDivide<W>(src, d, inverse, term, c257);
                };
                I dlo, dhi;
                W::unpack8(dlo, dhi, dst);
                blend(lo, dlo);
                blend(hi, dhi);
            }
            W::pack16(color, lo, hi);
        }
        if constexpr (Part)
            W::select(color, in, color, dst);
        else
            (void)in;
        W::store(out, color);
    }
};

// Writes a run's shaded pixels (none rejected, each place once), N
// neighbours at a time: their r, g, b and a rows packed into bytes,
// replaced, or blended by their alpha as blendPixel does it on 16-bit lanes,
// where every term is below 2^16 and x / 255 is ((x + 1) * 257) >> 16 for
// every x the blend can take (up to 255 * 255 + 127). Fewer than N
// neighbours (a row's last pixels in the run, a row narrower than N) are
// written as N places of their row that hold them, the other places written
// back as they were: a row is drawn by one thread alone, and a pixel of the
// run among those places is written before or after, from what is there
// then. The run's entries read for those places lie within its rows (room
// entries from where shaded points); where no such places fit, the pixels go
// one by one. The places only grow within a run, so a last place N - 1 past
// the first makes N neighbours.
template <class W, bool Blend, bool LerpRG, bool LerpBA, class At>
void rasterWriteRunOf(u8* colorBase, const At& at, const s32* const* shaded, const ShadedLerps& lerps, u32 count, u32 room)
{
    constexpr u32 N = W::N;
    const RasterWriteGroup<W, Blend, LerpRG, LerpBA> group(colorBase, shaded, lerps);
    u32 i = 0;
    while (i < count)
    {
        // A 64-bit index and end, which the loads take as they are.
        size_t k = i;
        for (const size_t end = count; k + N <= end && at[k + N - 1] - at[k] == N - 1; k += N)
            group.template operator()<false>(k, at[k], 0, N);
        i = u32(k);
        if (i == count)
            break;
        // The j < N neighbours from i, at lane o: as few lanes before them as
        // keep the entries read within the run's rows and the places within
        // the row of at[i].
        const u32 j = group.neighbours(at, i, count, room);
        const u32 place = at[i], column = place % EFB_WIDTH;
        u32 o = i + N > room ? i + N - room : 0;
        if (column + N > EFB_WIDTH)
            o = std::max(o, column + N - EFB_WIDTH);
        if (o + j <= N && o <= i && o <= column)
            group.template operator()<true>(i - o, place - o, o, o + j);
        else
            for (u32 k = 0; k < j; ++k)
                rasterWriteAt(colorBase, at, shaded, lerps, i + k, Blend);
        i += j;
    }
}

// The same with the lanes the last stage's lerps leave to the write.
template <class W, bool Blend, class At>
void rasterWriteRunLerped(u8* colorBase, const At& at, const s32* const* shaded, const ShadedLerps& lerps, u32 count, u32 room)
{
    if (lerps.rg() && lerps.ba())
        rasterWriteRunOf<W, Blend, true, true>(colorBase, at, shaded, lerps, count, room);
    else if (lerps.rg())
        rasterWriteRunOf<W, Blend, true, false>(colorBase, at, shaded, lerps, count, room);
    else if (lerps.ba())
        rasterWriteRunOf<W, Blend, false, true>(colorBase, at, shaded, lerps, count, room);
    else
        rasterWriteRunOf<W, Blend, false, false>(colorBase, at, shaded, lerps, count, room);
}

template <class W>
void rasterWriteRunFor(u8* colorBase, const u32* at, const s32* const* shaded, const ShadedLerps& lerps, u32 count, bool blend)
{
    if (blend)
        rasterWriteRunLerped<W, true>(colorBase, at, shaded, lerps, count, kSpan);
    else
        rasterWriteRunLerped<W, false>(colorBase, at, shaded, lerps, count, kSpan);
}

__attribute__((flatten)) void rasterWriteRunSse2(u8* colorBase, const u32* at, const s32* const* shaded, const ShadedLerps& lerps, u32 count, bool blend)
{
    rasterWriteRunFor<FlatSse2>(colorBase, at, shaded, lerps, count, blend);
}

#if defined(__x86_64__) || defined(__i386__)
GX_AVX2 __attribute__((flatten)) void rasterWriteRunAvx2(u8* colorBase, const u32* at, const s32* const* shaded, const ShadedLerps& lerps, u32 count,
                                                         bool blend)
{
    rasterWriteRunFor<FlatAvx2>(colorBase, at, shaded, lerps, count, blend);
}

// For each mask of eight lanes, the lanes it keeps packed to the front, a
// nibble each (the first kept lane in the lowest).
constexpr auto kRasterPackLanes = [] {
    std::array<u32, 256> lanes{};
    for (u32 m = 0; m < 256; ++m)
        for (u32 l = 0, n = 0; l < 8; ++l)
            if ((m >> l) & 1u)
                lanes[m] |= l << (4 * n++);
    return lanes;
}();

// The lanes where compare f passes for a and b, both biased by 2^31 so that
// the signed compares order them as unsigned values.
GX_AVX2 inline __m256i rasterCompareAvx2(Compare f, __m256i a, __m256i b)
{
    const __m256i ones = _mm256_set1_epi32(-1);
    switch (f)
    {
    case Compare_Never: return _mm256_setzero_si256();
    case Compare_Less: return _mm256_cmpgt_epi32(b, a);
    case Compare_Equal: return _mm256_cmpeq_epi32(a, b);
    case Compare_LessEqual: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, b), ones);
    case Compare_Greater: return _mm256_cmpgt_epi32(a, b);
    case Compare_NotEqual: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, b), ones);
    case Compare_GreaterEqual: return _mm256_xor_si256(_mm256_cmpgt_epi32(b, a), ones);
    default: return ones;
    }
}

// The tests a run's shaded pixels take before a gathered write (the alpha
// compare unless it always passes, then with lateDepth the depth test, the
// depth written where it passes and the program updates it) and the write
// of those that pass, eight pixels at a time. A run's pixels lie on places
// of their own, so no pixel's test reads another's depth write, and the
// eight are tested at once. Eight neighbours of a row are written as one
// group, the places of the pixels that failed written back as they were (a
// row is drawn by one thread alone); of other eights, the places and
// colours of those that pass go on packed from passedAt[kept] and
// passed[l][kept] on, for the caller to write with the run's last pixels.
// Returns the pixels done, a multiple of eight: the caller takes the rest.
template <bool Blend>
GX_AVX2 __attribute__((flatten)) u32 rasterTestAndWriteRunOfAvx2(const PixelProgram& p, bool alwaysPasses, bool lateDepth, u32* depthBase,
                                                                 u8* colorBase, const SpanInputs& in, const s32* const* shaded, u32 count,
                                                                 u32* passedAt, s32 (*passed)[kSpan], u32& kept)
{
    const RasterWriteGroup<FlatAvx2, Blend, false, false> group(colorBase, shaded, ShadedLerps{});
    const __m256i bias = _mm256_set1_epi32(std::numeric_limits<s32>::min());
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i ref0 = _mm256_xor_si256(_mm256_set1_epi32(s32(p.alphaRef[0])), bias);
    const __m256i ref1 = _mm256_xor_si256(_mm256_set1_epi32(s32(p.alphaRef[1])), bias);
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i nibbles = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    const __m256i nibble = _mm256_set1_epi32(15);
    u32 k = 0, n = kept;
    for (; k + 8 <= count; k += 8)
    {
        __m256i pass = ones;
        if (!alwaysPasses)
        {
            const __m256i alpha = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(shaded[3] + k)), bias);
            const __m256i a = rasterCompareAvx2(p.alphaComp[0], alpha, ref0);
            const __m256i b = rasterCompareAvx2(p.alphaComp[1], alpha, ref1);
            switch (p.alphaOp)
            {
            case AlphaOp_And: pass = _mm256_and_si256(a, b); break;
            case AlphaOp_Or: pass = _mm256_or_si256(a, b); break;
            case AlphaOp_Xor: pass = _mm256_xor_si256(a, b); break;
            default: pass = _mm256_xor_si256(_mm256_xor_si256(a, b), ones); break;
            }
        }
        const u32 first = in.at[k];
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.at + k));
        const bool inRow = _mm256_movemask_epi8(_mm256_cmpeq_epi32(at, _mm256_add_epi32(_mm256_set1_epi32(s32(first)), iota))) == -1;
        if (lateDepth)
        {
            // Elsewhere than in a row, only the places the alpha compare passed are read.
            const __m256i depth = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.depth + k));
            u32* const row = depthBase + first;
            const __m256i old = inRow ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row))
                                      : _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(depthBase), at, pass, 4);
            pass = _mm256_and_si256(pass, rasterCompareAvx2(p.zFunc, _mm256_xor_si256(depth, bias), _mm256_xor_si256(old, bias)));
            if (p.zUpdate)
            {
                if (inRow)
                    _mm256_maskstore_epi32(reinterpret_cast<int*>(row), pass, depth);
                else
                    for (u32 m = u32(_mm256_movemask_ps(_mm256_castsi256_ps(pass))); m != 0; m &= m - 1)
                    {
                        const u32 l = u32(__builtin_ctz(m));
                        depthBase[in.at[k + l]] = in.depth[k + l];
                    }
            }
        }
        const u32 mask = u32(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
        if (mask == 0)
            continue;
        if (inRow && mask == 0xFF)
            group.template write<false>(k, first, pass);
        else if (inRow)
            group.template write<true>(k, first, pass);
        else
        {
            const __m256i lanes = _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(s32(kRasterPackLanes[mask])), nibbles), nibble);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(passedAt + n), _mm256_permutevar8x32_epi32(at, lanes));
            for (u32 l = 0; l < 4; ++l)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(passed[l] + n),
                                    _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(shaded[l] + k)), lanes));
            n += u32(__builtin_popcount(mask));
        }
    }
    kept = n;
    return k;
}

GX_AVX2 u32 rasterTestAndWriteRunAvx2(const PixelProgram& p, bool alwaysPasses, bool lateDepth, u32* depthBase, u8* colorBase,
                                      const SpanInputs& in, const s32* const* shaded, u32 count, bool blend, u32* passedAt,
                                      s32 (*passed)[kSpan], u32& kept)
{
    return blend ? rasterTestAndWriteRunOfAvx2<true>(p, alwaysPasses, lateDepth, depthBase, colorBase, in, shaded, count, passedAt, passed, kept)
                 : rasterTestAndWriteRunOfAvx2<false>(p, alwaysPasses, lateDepth, depthBase, colorBase, in, shaded, count, passedAt, passed, kept);
}
#endif

// A run's shaded pixels written, eight at a time where the host has AVX2, else four.
void rasterWriteRun(u8* colorBase, const u32* at, const s32* const* shaded, const ShadedLerps& lerps, u32 count, bool blend, bool avx2)
{
#if defined(__x86_64__) || defined(__i386__)
    if (avx2)
    {
        rasterWriteRunAvx2(colorBase, at, shaded, lerps, count, blend);
        return;
    }
#else
    (void)avx2;
#endif
    rasterWriteRunSse2(colorBase, at, shaded, lerps, count, blend);
}

// The same for a run held as stretches, stretch by stretch.
template <class W>
void rasterWriteStretchesOf(u8* colorBase, const SpanInputs& in, const s32* const* shaded, const ShadedLerps& lerps, u32 count, bool blend)
{
    for (u32 k = 0; k < in.stretchCount; ++k)
    {
        const SpanInputs::Stretch& st = in.stretches[k];
        const s32* const rows[4] = {shaded[0] + st.first, shaded[1] + st.first, shaded[2] + st.first, shaded[3] + st.first};
        const StretchPlaces at{st.rowAt + u32(st.x)};
        if (blend)
            rasterWriteRunLerped<W, true>(colorBase, at, rows, lerps, in.stretchLength(k, count), kSpan - st.first);
        else
            rasterWriteRunLerped<W, false>(colorBase, at, rows, lerps, in.stretchLength(k, count), kSpan - st.first);
    }
}

#if defined(__x86_64__) || defined(__i386__)
GX_AVX2 __attribute__((flatten)) void rasterWriteStretchesAvx2(u8* colorBase, const SpanInputs& in, const s32* const* shaded, const ShadedLerps& lerps,
                                                               u32 count, bool blend)
{
    rasterWriteStretchesOf<FlatAvx2>(colorBase, in, shaded, lerps, count, blend);
}
#endif

void rasterWriteStretches(u8* colorBase, const SpanInputs& in, const s32* const* shaded, const ShadedLerps& lerps, u32 count, bool blend, bool avx2)
{
#if defined(__x86_64__) || defined(__i386__)
    if (avx2)
        return rasterWriteStretchesAvx2(colorBase, in, shaded, lerps, count, blend);
#else
    (void)avx2;
#endif
    rasterWriteStretchesOf<FlatSse2>(colorBase, in, shaded, lerps, count, blend);
}
#endif

// The pixel centres of a run, from its rows.
struct RunCentres
{
    const f32* xs;
    const f32* ys;
    f32 x(u32 i) const { return xs[i]; }
    f32 y(u32 i) const { return ys[i]; }
#if defined(__x86_64__) || defined(__i386__)
    __attribute__((target("avx2"))) __m256 x8(u32 i) const { return _mm256_loadu_ps(xs + i); }
    __attribute__((target("avx2"))) __m256 dyY8(__m256 dy, u32 i) const { return _mm256_mul_ps(dy, _mm256_loadu_ps(ys + i)); }
#endif
};

// The centre of every column of the frame buffer, and of the few past its
// right end that a stretch's last vector may reach: f32(x) + 0.5f, as the
// take works it out.
struct ColumnCentres
{
    f32 x[EFB_WIDTH + 8];
    constexpr ColumnCentres() : x{}
    {
        for (u32 i = 0; i < EFB_WIDTH + 8; ++i)
            x[i] = f32(s32(i)) + 0.5f;
    }
};
constexpr ColumnCentres kColumnCentresTable;

// The pixel centres of a stretch of one row from column x0 (within the frame
// buffer): x from the table, the row's y on each.
struct StretchCentres
{
    const f32* xs;  // the table from column x0
    f32 fy;
    f32 x(u32 i) const { return xs[i]; }
    f32 y(u32) const { return fy; }
#if defined(__x86_64__) || defined(__i386__)
    __attribute__((target("avx2"))) __m256 x8(u32 i) const { return _mm256_loadu_ps(xs + i); }
    // dy y is the same product on every pixel.
    __attribute__((target("avx2"))) __m256 dyY8(__m256 dy, u32) const { return _mm256_mul_ps(dy, _mm256_set1_ps(fy)); }
#endif
};

#if defined(__x86_64__) || defined(__i386__)
// rasterPlaneRow eight pixels at a time, the same operations in the same
// order (no fused multiply-add: the target adds AVX2 alone; a quotient is
// rounded as one pixel's is, and not-a-number is not zero and stays).
// Returns the first pixel left: fewer than eight remain.
template <bool Inverse, class Xy>
__attribute__((target("avx2"))) u32 rasterPlaneRowAvx2(const Plane& pl, const Xy& centres, u32 count, f32* out)
{
    // In locals, which the stores to out cannot alias.
    const Xy xy = centres;
    const __m256 c = _mm256_set1_ps(pl.c), dx = _mm256_set1_ps(pl.dx), dy = _mm256_set1_ps(pl.dy);
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    u32 i = 0;
    for (; i + 8 <= count; i += 8)
    {
        __m256 v = _mm256_add_ps(_mm256_add_ps(c, _mm256_mul_ps(dx, xy.x8(i))), xy.dyY8(dy, i));
        if constexpr (Inverse)
            v = _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_NEQ_UQ), _mm256_div_ps(one, v));
        _mm256_storeu_ps(out + i, v);
    }
    return i;
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// rasterPlaneRowAvx2 over a run held as stretches, each in whole vectors: a
// vector past a stretch's end reaches into the next one's entries, worked
// out after it, or past the run's end; at the rows' end, the last vector of
// a stretch at least that long is the one ending with it.
template <bool Inverse>
__attribute__((target("avx2"))) void rasterPlaneStretchesAvx2(const Plane& pl, const SpanInputs& in, u32 count, f32* out)
{
    for (u32 k = 0; k < in.stretchCount; ++k)
    {
        const SpanInputs::Stretch& st = in.stretches[k];
        const u32 n = in.stretchLength(k, count);
        const StretchCentres xy{kColumnCentresTable.x + st.x, st.y};
        f32* const to = out + st.first;
        u32 i = rasterPlaneRowAvx2<Inverse>(pl, xy, n, to);
        if (i == n)
            continue;
        if (st.first + i + 8 <= kSpan)
            i = rasterPlaneRowAvx2<Inverse>(pl, StretchCentres{xy.xs + i, st.y}, 8, to + i) + i;
        else if (n >= 8)
            i = rasterPlaneRowAvx2<Inverse>(pl, StretchCentres{xy.xs + n - 8, st.y}, 8, to + n - 8) + n - 8;
        for (; i < n; ++i)
        {
            const f32 v = pl.c + pl.dx * xy.x(i) + pl.dy * st.y;
            if constexpr (Inverse)
                to[i] = v != 0.0f ? 1.0f / v : 0.0f;
            else
                to[i] = v;
        }
    }
}
#endif

// A plane's values at the run's pixel centres, eight at a time with AVX2;
// with Inverse, their inverses (w from 1 / w), zero where the plane is zero.
// The centres are the run's rows (RunCentres) or those of a stretch of one
// row (StretchCentres), the same values either way.
template <bool Inverse, class Xy>
void rasterPlaneRow(const Plane& pl, const Xy& xy, u32 count, f32* out, bool avx2)
{
    u32 i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (avx2)
        i = rasterPlaneRowAvx2<Inverse>(pl, xy, count, out);
#else
    (void)avx2;
#endif
    for (; i < count; ++i)
    {
        const f32 v = pl.c + pl.dx * xy.x(i) + pl.dy * xy.y(i);
        if constexpr (Inverse)
            out[i] = v != 0.0f ? 1.0f / v : 0.0f;
        else
            out[i] = v;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// A plane's eight values as rasterPlaneRowAvx2 stores them: with Inverse,
// their inverses, zero where a value is zero.
template <bool Inverse>
__attribute__((target("avx2"))) inline __m256 rasterPlaneValue8(__m256 v)
{
    if constexpr (Inverse)
        v = _mm256_and_ps(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_NEQ_UQ), _mm256_div_ps(_mm256_set1_ps(1.0f), v));
    return v;
}

// Rows of a block V vectors wide (its last reaching past the row's end, into
// the next row's entries, written after it) for P planes at once, each
// plane's column terms held in registers (up to 6 vectors for 2 planes),
// while the run has room for the last vector. Returns the first row left.
template <bool Inverse, u32 V, u32 P>
__attribute__((target("avx2"))) u32 rasterPlaneBlockRowsAvx2(const f32 (*columns)[EFB_WIDTH + 8], const f32* dy, const SpanInputs::Block& b,
                                                             f32* const* out)
{
    __m256 terms[P][V];
    f32 dys[P];
    f32* to[P];
#pragma GCC unroll 2
    for (u32 q = 0; q < P; ++q)
    {
        dys[q] = dy[q];
        to[q] = out[q];
#pragma GCC unroll 6
        for (u32 v = 0; v < V; ++v)
            terms[q][v] = _mm256_load_ps(columns[q] + 8 * v);
    }
    const u32 first = b.first, width = b.width, rows = b.rows;
    u32 r = 0;
    s32 row = b.row;
    for (u32 at = first; r < rows && at + 8 * V <= kSpan; ++r, ++row, at += width)
    {
        const f32 fy = f32(row) + 0.5f;
#pragma GCC unroll 2
        for (u32 q = 0; q < P; ++q)
        {
            // dy y on one lane is the product on each.
            const __m256 dyY = _mm256_set1_ps(dys[q] * fy);
#pragma GCC unroll 6
            for (u32 v = 0; v < V; ++v)
                _mm256_storeu_ps(to[q] + at + 8 * v, rasterPlaneValue8<Inverse>(_mm256_add_ps(terms[q][v], dyY)));
        }
    }
    return r;
}

// rasterPlaneRow over a run whose blocks (SpanInputs::Block) are kept apart,
// for P planes at once: the pixels between them from their centres; each
// block's c + dx x once for its columns, to which every row adds its dy y,
// the same sums in the same order as each pixel's own. A vector past a
// row's end reaches into the entries after it, worked out after it, or past
// the run's end.
template <bool Inverse, u32 P>
__attribute__((target("avx2"))) void rasterPlaneBlocksAvx2(const Plane* const* pls, const SpanInputs& in, u32 count, f32* const* out)
{
    Plane planes[P];
    f32 dys[P];
    for (u32 q = 0; q < P; ++q)
    {
        planes[q] = *pls[q];
        dys[q] = planes[q].dy;
    }
    u32 done = 0;
    auto centres = [&](u32 until) {
        if (until > done)
            for (u32 q = 0; q < P; ++q)
                rasterPlaneRow<Inverse>(planes[q], RunCentres{in.x + done, in.y + done}, until - done, out[q] + done, true);
        done = until;
    };
    alignas(32) f32 columns[P][EFB_WIDTH + 8];
    const u32 blockCount = in.blockCount;
    for (u32 k = 0; k < blockCount; ++k)
    {
        const SpanInputs::Block b = in.blocks[k];
        centres(b.first);
        // The column centres the take stores, f32(x) + 0.5f, from the table.
        const f32* const xs = kColumnCentresTable.x + b.x;
        const u32 vectors = (b.width + 7) / 8;
        for (u32 q = 0; q < P; ++q)
        {
            const __m256 c = _mm256_set1_ps(planes[q].c), dx = _mm256_set1_ps(planes[q].dx);
            for (u32 j = 0; j < 8 * vectors; j += 8)
                _mm256_store_ps(columns[q] + j, _mm256_add_ps(c, _mm256_mul_ps(dx, _mm256_loadu_ps(xs + j))));
        }
        u32 r = 0;
        switch (vectors)
        {
        case 1: r = rasterPlaneBlockRowsAvx2<Inverse, 1, P>(columns, dys, b, out); break;
        case 2: r = rasterPlaneBlockRowsAvx2<Inverse, 2, P>(columns, dys, b, out); break;
        case 3: r = rasterPlaneBlockRowsAvx2<Inverse, 3, P>(columns, dys, b, out); break;
        case 4: r = rasterPlaneBlockRowsAvx2<Inverse, 4, P>(columns, dys, b, out); break;
        case 5: r = rasterPlaneBlockRowsAvx2<Inverse, 5, P>(columns, dys, b, out); break;
        case 6: r = rasterPlaneBlockRowsAvx2<Inverse, 6, P>(columns, dys, b, out); break;
        default: break;
        }
        for (; r < b.rows; ++r)
        {
            const u32 at = b.first + r * b.width;
            // The row's centre, f32(y) + 0.5f, as the take works it out.
            const f32 fy = f32(b.row + s32(r)) + 0.5f;
            // Whole vectors, the last past the row's end where the run has room.
            const u32 whole = at + 8 * vectors <= kSpan ? 8 * vectors : b.width & ~7u;
            for (u32 q = 0; q < P; ++q)
            {
                const Plane& pl = planes[q];
                const __m256 dyY = _mm256_set1_ps(pl.dy * fy);
                f32* const to = out[q] + at;
                const f32* const terms = columns[q];
                for (u32 j = 0; j < whole; j += 8)
                    _mm256_storeu_ps(to + j, rasterPlaneValue8<Inverse>(_mm256_add_ps(_mm256_load_ps(terms + j), dyY)));
                for (u32 j = whole; j < b.width; ++j)
                {
                    const f32 v = pl.c + pl.dx * xs[j] + pl.dy * fy;
                    if constexpr (Inverse)
                        to[j] = v != 0.0f ? 1.0f / v : 0.0f;
                    else
                        to[j] = v;
                }
            }
        }
        done = b.first + b.rows * b.width;
    }
    centres(count);
}
#endif

// A pixel's depth from the depth plane at its centre: held to 0..1,
// scaled and rounded.
inline u32 rasterDepthAt(const Plane& z, f32 fx, f32 fy, u32 mask)
{
    f32 v = z.c + z.dx * fx + z.dy * fy;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return u32(v * f32(DEPTH_MAX) + 0.5f) & mask;
}

// What taking pixels of one row into a run needs, copied into the taking
// loop's locals: reached through references, every value would be loaded
// again after each of the run's stores, which may alias them.
struct RunRow
{
    f32* x;  // the run's rows
    f32* y;
    u32* at;
    u32* depth;
    u32* depthRow;  // the frame buffer's depth row
    u32 rowAt, depthMask;
    f32 fy;
    Plane z;
    bool zUpdate;
};

// A covered pixel through the early depth test, for the depth set-up of the
// draw, into the run at count. Depth is only computed and written where it
// is compared; compared before texturing, it is written before the alpha
// compare can reject. An early test that always passes leaves a trace only
// where it writes; the run keeps the depth only for a late test. Without
// Keep (for such a test alone), only that trace: the pixel is in the run
// already.
template <bool ZCompare, bool ZEarly, Compare ZFunc, bool Keep = true>
inline void rasterTake(const RunRow& r, s32 px, u32& count)
{
    static_assert(Keep || (ZCompare && ZEarly && ZFunc == Compare_Always));
    const f32 fx = f32(px) + 0.5f;
    if constexpr (ZCompare && ZEarly && ZFunc == Compare_Always)
    {
        if (r.zUpdate)
            r.depthRow[px] = rasterDepthAt(r.z, fx, r.fy, r.depthMask);
        if constexpr (!Keep)
            return;
    }
    else if constexpr (ZCompare)
    {
        const u32 depth = rasterDepthAt(r.z, fx, r.fy, r.depthMask);
        if constexpr (ZEarly)
        {
            u32* const dst = r.depthRow + px;
            if (!rasterCompare(ZFunc, depth, *dst))
                return;
            if (r.zUpdate)
                *dst = depth;
        }
        else
            r.depth[count] = depth;
    }
    r.x[count] = fx;
    r.y[count] = r.fy;
    r.at[count] = r.rowAt + u32(px);
    ++count;
}

// Of `lanes` neighbours from px whose early depth test is done, those that
// passed (a bit each in `passed`) into the run.
inline void rasterTakePassed(const RunRow& r, s32 px, s32 lanes, s32 passed, u32& count)
{
    for (s32 j = 0; j < lanes; ++j)
    {
        if ((passed & (1 << j)) == 0)
            continue;
        r.x[count] = f32(px + j) + 0.5f;
        r.y[count] = r.fy;
        r.at[count] = r.rowAt + u32(px + j);
        ++count;
    }
}

#if defined(__SSE2__)
// Covered pixels [px, stop) of one row into the run at count, N neighbours
// at a time while N remain: x, y, place and depth as vectors, the early
// depth test with the one-pixel form's operations in the same order (no
// fused multiply-add); N whose depth is not a number go pixel by pixel.
// A level depth plane (no step along x or y, a number) gives every pixel
// c + 0 x + 0 y, which is c, or zero of either sign where c is, and both
// zeros round to depth 0: its depth is worked out once for the row.
// Returns where it stopped: at stop, or fewer than N before it.
template <class W, bool ZCompare, bool ZEarly, Compare ZFunc, bool Keep = true>
s32 rasterTakeGroups(const RunRow& row, s32 px, s32 stop, u32& runCount)
{
    using I = typename W::I;
    using F = typename W::F;
    constexpr s32 N = W::N;
    // In locals, which the run's stores cannot alias.
    const RunRow r = row;
    u32 count = runCount;
    const bool zUpdate = r.zUpdate;
    // Worked out where it is tested, written or kept for a late test.
    const bool depthUsed = ZCompare && !(ZEarly && ZFunc == Compare_Always && !zUpdate);
    I lanes, rowAt, depthMask, bias;
    F fys, half, zc, zdx, zdyfy, scale;
    W::lanes(lanes);
    W::set1(rowAt, r.rowAt);
    W::set1(depthMask, r.depthMask);
    W::set1(bias, 0x80000000u);
    W::setf(fys, r.fy);
    W::setf(half, 0.5f);
    W::setf(zc, r.z.c);
    W::setf(zdx, r.z.dx);
    W::setf(zdyfy, r.z.dy * r.fy);
    W::setf(scale, f32(DEPTH_MAX));
    u32* const dRow = r.depthRow;
    // The N columns from px and their centres.
    auto columns = [&](I& pxs, F& fx) {
        W::set1(pxs, u32(px));
        W::add32(pxs, pxs, lanes);
        W::cvt(fx, pxs);
        W::addf(fx, fx, half);
    };
    // Their x, y and place into the run at count.
    auto keep = [&](const I& pxs, const F& fx) {
        I at;
        W::add32(at, rowAt, pxs);
        W::storef(r.x + count, fx);
        W::storef(r.y + count, fys);
        W::store(r.at + count, at);
    };
    const bool level = depthUsed && r.z.dx == 0.0f && r.z.dy == 0.0f && r.z.c == r.z.c;
    I levelDepth;
    W::set1(levelDepth, 0u);
    if (level)
    {
        F v;
        W::setf(v, r.z.c);
        rasterDepthRound<W>(levelDepth, v, scale, half, depthMask);
    }
    for (; px + N <= stop; px += N)
    {
        I pxs, depth;
        F fx;
        columns(pxs, fx);
        depth = levelDepth;
        if (depthUsed)
        {
            if (!level)
            {
                F v;
                rasterDepthPlane<W>(v, fx, zc, zdx, zdyfy);
                if (W::unordered(v) != 0)
                {
                    for (s32 j = 0; j < N; ++j)
                        rasterTake<ZCompare, ZEarly, ZFunc, Keep>(r, px + j, count);
                    continue;
                }
                rasterDepthRound<W>(depth, v, scale, half, depthMask);
            }
            if constexpr (ZEarly)
            {
                I old, biased, mask;
                W::load(old, dRow + px);
                W::xorv(biased, depth, bias);
                rasterDepthTest<W, ZFunc>(mask, depth, biased, old, bias);
                constexpr bool keeps = kDepthKeeps<ZFunc>;
                if (zUpdate)
                    rasterDepthWrite<W, keeps>(dRow + px, mask, depth, old);
                const s32 passed = keeps ? ~W::signs32(mask) & ((1 << N) - 1) : W::signs32(mask);
                if (passed != (1 << N) - 1)
                {
                    rasterTakePassed(r, px, N, passed, count);
                    continue;
                }
            }
        }
        if constexpr (!Keep)
            continue;
        keep(pxs, fx);
        if constexpr (ZCompare && !ZEarly)
            W::store(r.depth + count, depth);
        count += N;
    }
    // Fewer than N left where no depth is worked out: N stored where the
    // run has room for them, only those pixels counted.
    if (Keep && !depthUsed && px < stop && count + N <= kSpan)
    {
        I pxs;
        F fx;
        columns(pxs, fx);
        keep(pxs, fx);
        count += u32(stop - px);
        px = stop;
    }
    runCount = count;
    return px;
}

// The columns [px, to) of a row left after its groups of N: four at a
// time, then one.
template <bool ZCompare, bool ZEarly, Compare ZFunc>
inline __attribute__((always_inline)) void rasterTakeRowEnd(const RunRow& r, s32 px, s32 to, u32& count)
{
    if (px < to)
        px = rasterTakeGroups<FlatSse2, ZCompare, ZEarly, ZFunc>(r, px, to, count);
    for (; px < to; ++px)
        rasterTake<ZCompare, ZEarly, ZFunc>(r, px, count);
}

// rasterTakeRowsOf where no depth is worked out, or its plane is level (see
// rasterTakeGroups): the one depth, its biased form and the first columns'
// centres and places set once for the rows, each next N columns' by adding
// N, each next row's centre and places by adding 1 and the row's width
// (exact: centres are halves below 2^23, so f32(y + 0.5) is f32(y) + 0.5),
// the loop set up apart for a depth that is written and one that is not.
// Without a depth, fewer than N columns at a row's end are stored as N
// where the run has room for them, only those pixels counted. Without XY,
// whole groups store only their places (and depths): x and y are left to
// the caller, which keeps the rows as a block or fills them from the places.
template <class W, bool ZCompare, bool ZEarly, Compare ZFunc, bool XY = true>
s32 rasterTakeLevelRows(const RunRow& row, s32 from, s32 to, s32 y, s32 yEnd, u32* depthBase, u32& runCount)
{
    using I = typename W::I;
    using F = typename W::F;
    constexpr s32 N = W::N;
    RunRow r = row;
    u32 count = runCount;
    const u32 width = u32(to - from);
    I first, step, depth, biased, bias, rowStep;
    F firstX, half, stepX, one;
    W::lanes(first);
    W::set1(step, u32(from));
    W::add32(first, first, step);
    W::set1(step, u32(N));
    W::set1(rowStep, EFB_WIDTH);
    W::setf(half, 0.5f);
    W::setf(stepX, f32(N));
    W::setf(one, 1.0f);
    W::cvt(firstX, first);
    W::addf(firstX, firstX, half);
    W::set1(bias, 0x80000000u);
    W::set1(depth, 0u);
    if constexpr (ZCompare)
    {
        F v, scale;
        I mask;
        W::setf(v, r.z.c);
        W::setf(scale, f32(DEPTH_MAX));
        W::set1(mask, r.depthMask);
        rasterDepthRound<W>(depth, v, scale, half, mask);
    }
    W::xorv(biased, depth, bias);
    // Within 2^23 the row's centre and both of the forms above are exact.
    auto rows = [&]<bool ZUpdate>() {
        I atRow;
        F fys;
        W::set1(atRow, u32(y) * EFB_WIDTH);
        W::add32(atRow, atRow, first);
        W::setf(fys, f32(y) + 0.5f);
        u32* dRow = depthBase + size_t(u32(y) * EFB_WIDTH);
        for (; y < yEnd && count + width <= kSpan; ++y, W::add32(atRow, atRow, rowStep), W::addf(fys, fys, one), dRow += EFB_WIDTH)
        {
            F fx = firstX;
            I at = atRow;
            s32 px = from;
            for (; px + N <= to; px += N, W::addf(fx, fx, stepX), W::add32(at, at, step))
            {
                if constexpr (ZCompare && ZEarly)
                {
                    I old, mask;
                    W::load(old, dRow + px);
                    rasterDepthTest<W, ZFunc>(mask, depth, biased, old, bias);
                    constexpr bool keeps = kDepthKeeps<ZFunc>;
                    if constexpr (ZUpdate)
                        rasterDepthWrite<W, keeps>(dRow + px, mask, depth, old);
                    const s32 passed = keeps ? ~W::signs32(mask) & ((1 << N) - 1) : W::signs32(mask);
                    if (passed != (1 << N) - 1)
                    {
                        r.fy = f32(y) + 0.5f;
                        r.rowAt = u32(y) * EFB_WIDTH;
                        rasterTakePassed(r, px, N, passed, count);
                        continue;
                    }
                }
                if constexpr (XY)
                {
                    W::storef(r.x + count, fx);
                    W::storef(r.y + count, fys);
                }
                W::store(r.at + count, at);
                if constexpr (ZCompare && !ZEarly)
                    W::store(r.depth + count, depth);
                count += N;
            }
            if (px == to)
                continue;
            if (!ZCompare && count + N <= kSpan)
            {
                if constexpr (XY)
                {
                    W::storef(r.x + count, fx);
                    W::storef(r.y + count, fys);
                }
                W::store(r.at + count, at);
                count += u32(to - px);
                continue;
            }
            r.fy = f32(y) + 0.5f;
            r.rowAt = u32(y) * EFB_WIDTH;
            r.depthRow = dRow;
            rasterTakeRowEnd<ZCompare, ZEarly, ZFunc>(r, px, to, count);
        }
    };
    if (ZCompare && ZEarly && r.zUpdate)
        rows.template operator()<true>();
    else
        rows.template operator()<false>();
    runCount = count;
    return y;
}

// Columns [from, to) of rows y, y + 1, ... before yEnd into the run at
// count, each row whole while it fits: N at a time, then four, then one, as
// rasterTakeRange takes a row, with the constants set once for all of them.
// Returns the first row not taken.
template <class W, bool ZCompare, bool ZEarly, Compare ZFunc, bool XY = true>
inline __attribute__((always_inline)) s32 rasterTakeRowsOf(const RunRow& row, s32 from, s32 to, s32 y, s32 yEnd, u32* depthBase,
                                                           u32& runCount)
{
    if (!ZCompare || (row.z.dx == 0.0f && row.z.dy == 0.0f && row.z.c == row.z.c))
        return rasterTakeLevelRows<W, ZCompare, ZEarly, ZFunc, XY>(row, from, to, y, yEnd, depthBase, runCount);
    RunRow r = row;
    u32 count = runCount;
    const u32 width = u32(to - from);
    for (; y < yEnd && count + width <= kSpan; ++y)
    {
        r.fy = f32(y + 0.5);
        r.rowAt = u32(y) * EFB_WIDTH;
        r.depthRow = depthBase + r.rowAt;
        s32 px = from;
        if (W::N > 4 && to - px >= W::N)
            px = rasterTakeGroups<W, ZCompare, ZEarly, ZFunc>(r, px, to, count);
        rasterTakeRowEnd<ZCompare, ZEarly, ZFunc>(r, px, to, count);
    }
    runCount = count;
    return y;
}

template <bool ZCompare, bool ZEarly, Compare ZFunc>
s32 rasterTakeRowsSse2(const RunRow& row, s32 from, s32 to, s32 y, s32 yEnd, u32* depthBase, u32& runCount)
{
    return rasterTakeRowsOf<FlatSse2, ZCompare, ZEarly, ZFunc>(row, from, to, y, yEnd, depthBase, runCount);
}

#if defined(__x86_64__) || defined(__i386__)
template <bool ZCompare, bool ZEarly, Compare ZFunc, bool Keep = true>
GX_AVX2 __attribute__((flatten)) s32 rasterTakeEightsAvx2(const RunRow& row, s32 px, s32 stop, u32& runCount)
{
    return rasterTakeGroups<FlatAvx2, ZCompare, ZEarly, ZFunc, Keep>(row, px, stop, runCount);
}

template <bool ZCompare, bool ZEarly, Compare ZFunc, bool XY = true>
GX_AVX2 __attribute__((flatten)) s32 rasterTakeRowsAvx2(const RunRow& row, s32 from, s32 to, s32 y, s32 yEnd, u32* depthBase,
                                                        u32& runCount)
{
    return rasterTakeRowsOf<FlatAvx2, ZCompare, ZEarly, ZFunc, XY>(row, from, to, y, yEnd, depthBase, runCount);
}
#undef GX_AVX2
#endif
#endif

// Covered pixels [px, stop) of one row into the run at count: eight at a
// time where the host has AVX2 (and eight remain), then four, then one.
// Without Keep, only the depths an early test that always passes writes.
template <bool ZCompare, bool ZEarly, Compare ZFunc, bool Keep = true>
inline void rasterTakeRange(const RunRow& row, s32 px, s32 stop, u32& runCount, bool avx2 = false)
{
#if defined(__x86_64__) || defined(__i386__)
    if (avx2 && stop - px >= 8)
    {
        px = rasterTakeEightsAvx2<ZCompare, ZEarly, ZFunc, Keep>(row, px, stop, runCount);
        if (px == stop)
            return;
    }
#else
    (void)avx2;
#endif
#if defined(__SSE2__)
    px = rasterTakeGroups<FlatSse2, ZCompare, ZEarly, ZFunc, Keep>(row, px, stop, runCount);
#endif
    const RunRow r = row;
    u32 count = runCount;
    for (; px < stop; ++px)
        rasterTake<ZCompare, ZEarly, ZFunc, Keep>(r, px, count);
    runCount = count;
}

// A triangle set up for drawing: its edges, its bounds (before the
// scissor) and the planes its attributes, depth and 1 / w follow on screen.
struct RasterTri
{
    f64 ea[3], eb[3], ec[3];
    bool tieIn[3];
    s32 x0, x1, y0, y1;
    // Depth, 1 / w and the attributes one after the other, as a screen
    // vertex holds their values: rasterTrianglePlanes works them out as one
    // row of planes.
    Plane zPlane, wPlane;
    Plane planes[MAX_ATTRS];
};
static_assert(offsetof(ScreenVertex, invW) == offsetof(ScreenVertex, z) + sizeof(f32) &&
              offsetof(ScreenVertex, attr) == offsetof(ScreenVertex, z) + 2 * sizeof(f32));
static_assert(offsetof(RasterTri, wPlane) == offsetof(RasterTri, zPlane) + sizeof(Plane) &&
              offsetof(RasterTri, planes) == offsetof(RasterTri, zPlane) + 2 * sizeof(Plane));

// Every plane of a triangle (its n attributes, depth and 1 / w): for corner
// values a0, a1, a2, in doubles, with e1 and e2 the second and third corners
// less the first, d1 = a1 - a0 and d2 = a2 - a0, dx = (d1 e2y - d2 e1y) /
// area, dy = (d2 e1x - d1 e2x) / area, c = (a0 - dx x0) - dy y0, each
// rounded to a float. Each value's plane is its own: the values, read in a
// row from each corner's depth on, go two at a time on the lanes of a vector
// where the host has SSE2 and four at a time with AVX2, the same steps in the
// same order on each lane, into the row of planes from the depth's on.
#if defined(__SSE2__)
// Values [k, m) of the row, two at a time and the last alone.
inline __attribute__((always_inline)) void rasterPlanesSse2(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, u32 k, u32 m,
                                                            f64 invArea, Plane* out)
{
    const f64 x0 = v0.x, y0 = v0.y;
    const __m128d vx0 = _mm_set1_pd(x0), vy0 = _mm_set1_pd(y0), inv = _mm_set1_pd(invArea);
    const __m128d e1x = _mm_set1_pd(f64(v1.x) - x0), e1y = _mm_set1_pd(f64(v1.y) - y0);
    const __m128d e2x = _mm_set1_pd(f64(v2.x) - x0), e2y = _mm_set1_pd(f64(v2.y) - y0);
    // The planes of the two values on the lanes of p0, p1 and p2 (the
    // corners' values), as floats: dx, dy and c each on the two lanes.
    struct Two
    {
        __m128 dx, dy, c;
    };
    auto planes = [&](__m128d p0, __m128d p1, __m128d p2) {
        const __m128d d1 = _mm_sub_pd(p1, p0), d2 = _mm_sub_pd(p2, p0);
        const __m128d dx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, e2y), _mm_mul_pd(d2, e1y)), inv);
        const __m128d dy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, e1x), _mm_mul_pd(d1, e2x)), inv);
        const __m128d c = _mm_sub_pd(_mm_sub_pd(p0, _mm_mul_pd(dx, vx0)), _mm_mul_pd(dy, vy0));
        return Two{_mm_cvtpd_ps(dx), _mm_cvtpd_ps(dy), _mm_cvtpd_ps(c)};
    };
    auto values = [](const ScreenVertex& v, u32 k) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.z + k))));
    };
    for (; k + 2 <= m; k += 2)
    {
        const Two two = planes(values(v0, k), values(v1, k), values(v2, k));
        // (dx, dy, c) of the first value, then of the second.
        f32* const to = &out[k].dx;
        _mm_storeu_ps(to, _mm_shuffle_ps(_mm_unpacklo_ps(two.dx, two.dy), _mm_unpacklo_ps(two.c, two.dx), _MM_SHUFFLE(3, 0, 1, 0)));
        _mm_storeh_pi(reinterpret_cast<__m64*>(to + 4), _mm_unpacklo_ps(two.dy, two.c));
    }
    if (k < m)
    {
        const Two two = planes(_mm_set1_pd((&v0.z)[k]), _mm_set1_pd((&v1.z)[k]), _mm_set1_pd((&v2.z)[k]));
        out[k] = Plane{_mm_cvtss_f32(two.dx), _mm_cvtss_f32(two.dy), _mm_cvtss_f32(two.c)};
    }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void rasterTrianglePlanesAvx2(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, u32 m, f64 invArea, Plane* out)
{
    const f64 x0 = v0.x, y0 = v0.y;
    const __m256d vx0 = _mm256_set1_pd(x0), vy0 = _mm256_set1_pd(y0), inv = _mm256_set1_pd(invArea);
    const __m256d e1x = _mm256_set1_pd(f64(v1.x) - x0), e1y = _mm256_set1_pd(f64(v1.y) - y0);
    const __m256d e2x = _mm256_set1_pd(f64(v2.x) - x0), e2y = _mm256_set1_pd(f64(v2.y) - y0);
    u32 k = 0;
    for (; k + 4 <= m; k += 4)
    {
        const __m256d p0 = _mm256_cvtps_pd(_mm_loadu_ps(&v0.z + k));
        const __m256d d1 = _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(&v1.z + k)), p0);
        const __m256d d2 = _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(&v2.z + k)), p0);
        const __m256d dx = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d1, e2y), _mm256_mul_pd(d2, e1y)), inv);
        const __m256d dy = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d2, e1x), _mm256_mul_pd(d1, e2x)), inv);
        const __m256d c = _mm256_sub_pd(_mm256_sub_pd(p0, _mm256_mul_pd(dx, vx0)), _mm256_mul_pd(dy, vy0));
        const __m128 fx = _mm256_cvtpd_ps(dx), fy = _mm256_cvtpd_ps(dy), fc = _mm256_cvtpd_ps(c);
        // The four planes' (dx, dy, c) one after the other: dx0 dy0 c0 dx1,
        // dy1 c1 dx2 dy2, c2 dx3 dy3 c3.
        f32* const to = &out[k].dx;
        const __m128 xy01 = _mm_unpacklo_ps(fx, fy), xy23 = _mm_unpackhi_ps(fx, fy);
        _mm_storeu_ps(to, _mm_shuffle_ps(xy01, _mm_unpacklo_ps(fc, fx), _MM_SHUFFLE(3, 0, 1, 0)));
        _mm_storeu_ps(to + 4, _mm_shuffle_ps(_mm_unpacklo_ps(fy, fc), xy23, _MM_SHUFFLE(1, 0, 3, 2)));
        _mm_storeu_ps(to + 8, _mm_shuffle_ps(_mm_unpackhi_ps(fc, fx), _mm_unpackhi_ps(fy, fc), _MM_SHUFFLE(3, 2, 3, 0)));
    }
    rasterPlanesSse2(v0, v1, v2, k, m, invArea, out);
}
#endif

void rasterTrianglePlanes(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, u32 n, f64 invArea, RasterTri& t)
{
    Plane* const out = &t.zPlane;
    const u32 m = n + 2;
#if defined(__x86_64__) || defined(__i386__)
    if (hostHasAvx2())
    {
        rasterTrianglePlanesAvx2(v0, v1, v2, m, invArea, out);
        return;
    }
#endif
#if defined(__SSE2__)
    rasterPlanesSse2(v0, v1, v2, 0, m, invArea, out);
#else
    for (u32 k = 0; k < m; ++k)
        out[k] = rasterPlane(v0, v1, v2, (&v0.z)[k], (&v1.z)[k], (&v2.z)[k], invArea);
#endif
}

// False when the triangle draws nothing in this band: no area, culled, or
// none of its rows within the scissor and the band.
bool rasterSetup(const PixelProgram& p, CullMode cull, const Band& band, const ScreenVertex* a, const ScreenVertex* b,
                 const ScreenVertex* c, bool cullable, RasterTri& t)
{
    const f64 area = (f64(b->x) - a->x) * (f64(c->y) - a->y) - (f64(c->x) - a->x) * (f64(b->y) - a->y);
    if (!(area != 0.0) || !std::isfinite(area))
        return false;
    if (cullable)
    {
        // Clockwise on screen (positive area with y down) faces the viewer.
        if (cull == Cull_All || (cull == Cull_Back && area < 0.0) || (cull == Cull_Front && area > 0.0))
            return false;
    }
    if (area < 0.0)
    {
        const ScreenVertex* t = b;
        b = c;
        c = t;
    }
    const f64 invArea = 1.0 / std::fabs(area);

    // A finite area means finite corners (a NaN or an infinity among them
    // makes the area one), so the bounds need no care for NaN; a zero's sign
    // changes neither the comparisons nor the rounding to whole pixels below.
    // Within the scissor the bounds are at or above zero, where truncation
    // floors.
#if defined(__SSE2__)
    // x and y on the two lanes of a vector: minpd and maxpd pick as the
    // compares below do (u < v ? u : v, u > v ? u : v).
    const __m128d pa = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&a->x))));
    const __m128d pb = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&b->x))));
    const __m128d pc = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&c->x))));
    const __m128i scissor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.scissor));
    const __m128d lower = _mm_max_pd(_mm_min_pd(pa, _mm_min_pd(pb, pc)), _mm_cvtepi32_pd(scissor));
    const __m128d upper = _mm_min_pd(_mm_max_pd(pa, _mm_max_pd(pb, pc)), _mm_cvtepi32_pd(_mm_unpackhi_epi64(scissor, scissor)));
    if (_mm_movemask_pd(_mm_cmpge_pd(lower, upper)) != 0)
        return false;
    // Truncated, and the upper bound one more where that took something off.
    const __m128i low = _mm_cvttpd_epi32(lower), cut = _mm_cvttpd_epi32(upper);
    const __m128i high = _mm_sub_epi32(cut, _mm_castps_si128(_mm_shuffle_ps(
                                                 _mm_castpd_ps(_mm_cmplt_pd(_mm_cvtepi32_pd(cut), upper)), _mm_setzero_ps(), _MM_SHUFFLE(3, 2, 2, 0))));
    const s32 x0 = _mm_cvtsi128_si32(low), y0 = _mm_cvtsi128_si32(_mm_srli_si128(low, 4));
    const s32 x1 = _mm_cvtsi128_si32(high), y1 = _mm_cvtsi128_si32(_mm_srli_si128(high, 4));
#else
    auto lesser = [](f64 u, f64 v) { return u < v ? u : v; };
    auto greater = [](f64 u, f64 v) { return u > v ? u : v; };
    f64 minX = lesser(a->x, lesser(b->x, c->x)), maxX = greater(a->x, greater(b->x, c->x));
    f64 minY = lesser(a->y, lesser(b->y, c->y)), maxY = greater(a->y, greater(b->y, c->y));
    minX = greater(minX, f64(p.scissor[0]));
    minY = greater(minY, f64(p.scissor[1]));
    maxX = lesser(maxX, f64(p.scissor[2]));
    maxY = lesser(maxY, f64(p.scissor[3]));
    if (minX >= maxX || minY >= maxY)
        return false;
    const s32 x0 = s32(minX), x1 = rasterCeilOfPositive(maxX);
    const s32 y0 = s32(minY), y1 = rasterCeilOfPositive(maxY);
#endif
    // Nothing to set up when none of the rows belongs to this band.
    if (std::max(y0, std::max(p.scissor[1], band.rowFrom)) >= std::min(y1, std::min(p.scissor[3], band.rowTo)))
        return false;
    t.x0 = x0;
    t.x1 = x1;
    t.y0 = y0;
    t.y1 = y1;

    // Edge functions: inside when all are positive, ties decided so that a
    // pixel on an edge shared by two triangles is drawn by exactly one.
    // Edge i runs from corner i + 1 to corner i + 2.
    auto edge = [&t](u32 i, f64 x0, f64 y0, f64 x1, f64 y1) {
        const f64 ea = -(y1 - y0), eb = x1 - x0;
        t.ea[i] = ea;
        t.eb[i] = eb;
        t.ec[i] = -(ea * x0 + eb * y0);
        t.tieIn[i] = ea > 0.0 || (ea == 0.0 && eb > 0.0);
    };
    const f64 ax = a->x, ay = a->y, bx = b->x, by = b->y;
#if defined(__SSE2__)
    // Edges 0 and 1 on the two lanes of a vector, the same steps: from
    // (x0, y0) = (b, c) to (x1, y1) = (c, a). Negating flips the sign bit,
    // as the unary minus does.
    {
        const __m128d sign = _mm_set1_pd(-0.0), zero = _mm_setzero_pd();
        const __m128d x0 = _mm_unpacklo_pd(pb, pc), y0 = _mm_unpackhi_pd(pb, pc);
        const __m128d x1 = _mm_unpacklo_pd(pc, pa), y1 = _mm_unpackhi_pd(pc, pa);
        const __m128d ea = _mm_xor_pd(_mm_sub_pd(y1, y0), sign), eb = _mm_sub_pd(x1, x0);
        _mm_storeu_pd(t.ea, ea);
        _mm_storeu_pd(t.eb, eb);
        _mm_storeu_pd(t.ec, _mm_xor_pd(_mm_add_pd(_mm_mul_pd(ea, x0), _mm_mul_pd(eb, y0)), sign));
        const s32 ties = _mm_movemask_pd(_mm_or_pd(_mm_cmpgt_pd(ea, zero), _mm_and_pd(_mm_cmpeq_pd(ea, zero), _mm_cmpgt_pd(eb, zero))));
        t.tieIn[0] = (ties & 1) != 0;
        t.tieIn[1] = (ties & 2) != 0;
    }
#else
    const f64 cx = c->x, cy = c->y;
    edge(0, bx, by, cx, cy);
    edge(1, cx, cy, ax, ay);
#endif
    edge(2, ax, ay, bx, by);

    rasterTrianglePlanes(*a, *b, *c, p.attrCount, invArea, t);
    return true;
}

#if defined(__x86_64__) || defined(__i386__)
// The places of corners u and v as doubles: u's x and y, then v's.
__attribute__((target("avx2"))) inline __m256d rasterTwoCornersAvx2(const ScreenVertex& u, const ScreenVertex& v)
{
    return _mm256_cvtps_pd(_mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(reinterpret_cast<const f64*>(&u.x)), reinterpret_cast<const f64*>(&v.x))));
}

// A quad's halves (q0, q1, q2) and (q0, q2, q3) set up as rasterSetup sets
// up each, both at once: each half's corners on a half of a vector of four
// doubles (x, y, x, y), the same steps in the same order on its lanes. The
// areas, bounds and edges 0 and 1 take one pass for both halves, and each
// half's edge 2 a lane of another; whether a half is culled or has rows in
// the scissor and the band is its own choice, as when set up alone.
__attribute__((target("avx2"))) void rasterSetupPairAvx2(const PixelProgram& p, CullMode cull, const Band& band, const ScreenVertex* q,
                                                         bool cullable, RasterTri (&t)[2], bool (&drawn)[2])
{
    // Masks of the vector's lanes: half k's bits are 2 k and 2 k + 1.
    const __m256d a = rasterTwoCornersAvx2(q[0], q[0]), b = rasterTwoCornersAvx2(q[1], q[2]), c = rasterTwoCornersAvx2(q[2], q[3]);
    // (bx - ax) (cy - ay) - (cx - ax) (by - ay) for each half: the two
    // products on a half's two lanes, their difference on both.
    const __m256d db = _mm256_sub_pd(b, a), dc = _mm256_sub_pd(c, a);
    const __m256d products = _mm256_mul_pd(db, _mm256_permute_pd(dc, 0x5));
    const __m256d area = _mm256_hsub_pd(products, products);
    // An area not zero and finite, and not culled.
    const __m256d zero = _mm256_setzero_pd(), sign = _mm256_set1_pd(-0.0);
    const __m256d negative = _mm256_cmp_pd(area, zero, _CMP_LT_OQ);
    s32 draws = _mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(area, zero, _CMP_NEQ_OQ), _mm256_cmp_pd(_mm256_andnot_pd(sign, area), _mm256_set1_pd(HUGE_VAL), _CMP_LT_OQ)));
    if (cullable)
    {
        // Clockwise on screen (positive area with y down) faces the viewer.
        if (cull == Cull_All)
            draws = 0;
        else if (cull == Cull_Back)
            draws &= ~_mm256_movemask_pd(negative);
        else if (cull == Cull_Front)
            draws &= ~_mm256_movemask_pd(_mm256_cmp_pd(area, zero, _CMP_GT_OQ));
    }
    drawn[0] = drawn[1] = false;
    if (draws == 0)
        return;
    // Corners b and c of a half of negative area trade places.
    const __m256d pb = _mm256_blendv_pd(b, c, negative), pc = _mm256_blendv_pd(c, b, negative);
    // The bounds as rasterSetup rounds them, x and y of each half: truncated,
    // and the upper one more where that took something off.
    const __m128i scissor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.scissor));
    const __m128d lowest = _mm_cvtepi32_pd(scissor), highest = _mm_cvtepi32_pd(_mm_unpackhi_epi64(scissor, scissor));
    const __m256d lower = _mm256_max_pd(_mm256_min_pd(a, _mm256_min_pd(pb, pc)), _mm256_set_m128d(lowest, lowest));
    const __m256d upper = _mm256_min_pd(_mm256_max_pd(a, _mm256_max_pd(pb, pc)), _mm256_set_m128d(highest, highest));
    const s32 empty = _mm256_movemask_pd(_mm256_cmp_pd(lower, upper, _CMP_GE_OQ));
    const __m128i low = _mm256_cvttpd_epi32(lower), cut = _mm256_cvttpd_epi32(upper);
    const __m256i under = _mm256_castpd_si256(_mm256_cmp_pd(_mm256_cvtepi32_pd(cut), upper, _CMP_LT_OQ));
    const __m128i high = _mm_sub_epi32(cut, _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(under, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6))));
    // Some of the rows within the scissor and the band: from the greatest
    // of y0 and their first rows to the least of y1 and their ends, on the
    // y lanes (1 and 3) of the bounds.
    const __m128i from = _mm_max_epi32(low, _mm_set1_epi32(std::max(p.scissor[1], band.rowFrom)));
    const __m128i to = _mm_min_epi32(high, _mm_set1_epi32(std::min(p.scissor[3], band.rowTo)));
    const s32 rows = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(to, from)));
    // Bit 0 for the first half, bit 2 for the second.
    const s32 kept = draws & ~(empty | (empty >> 1)) & (rows >> 1) & 0x5;
    drawn[0] = (kept & 1) != 0;
    drawn[1] = (kept & 4) != 0;
    if (kept == 0)
        return;
    // (x0, x1, y0, y1) of each half.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&t[0].x0), _mm_unpacklo_epi32(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&t[1].x0), _mm_unpackhi_epi32(low, high));
    // Edges 0 (b to c) and 1 (c to a) of each half on its two lanes, and
    // edge 2 (a to b) on its x lane: ea = -(y1 - y0), eb = x1 - x0 and
    // ec = -(ea x0 + eb y0), negating flipping the sign bit as the unary
    // minus does; a tie passes where ea > 0, or ea = 0 and eb > 0.
    const __m256d x0 = _mm256_unpacklo_pd(pb, pc), y0 = _mm256_unpackhi_pd(pb, pc);
    const __m256d x1 = _mm256_unpacklo_pd(pc, a), y1 = _mm256_unpackhi_pd(pc, a);
    const __m256d ea = _mm256_xor_pd(_mm256_sub_pd(y1, y0), sign), eb = _mm256_sub_pd(x1, x0);
    const __m256d ec = _mm256_xor_pd(_mm256_add_pd(_mm256_mul_pd(ea, x0), _mm256_mul_pd(eb, y0)), sign);
    const __m256d eb2 = _mm256_sub_pd(pb, a);
    const __m256d ea2 = _mm256_xor_pd(_mm256_permute_pd(eb2, 0x5), sign);
    const __m256d ec2 = _mm256_xor_pd(_mm256_add_pd(_mm256_mul_pd(ea2, a), _mm256_mul_pd(eb2, _mm256_permute_pd(a, 0x5))), sign);
    const s32 ties = _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(ea, zero, _CMP_GT_OQ),
                                                     _mm256_and_pd(_mm256_cmp_pd(ea, zero, _CMP_EQ_OQ), _mm256_cmp_pd(eb, zero, _CMP_GT_OQ))));
    const s32 ties2 = _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(ea2, zero, _CMP_GT_OQ),
                                                      _mm256_and_pd(_mm256_cmp_pd(ea2, zero, _CMP_EQ_OQ), _mm256_cmp_pd(eb2, zero, _CMP_GT_OQ))));
    const s32 swaps = _mm256_movemask_pd(negative);
    // Half k's edges from its half of the vectors; its tie flags from bits
    // 2 k and 2 k + 1 of ties and 2 k of ties2, each bit to its byte.
    auto half = [&](u32 k, RasterTri& tri, __m128d a01, __m128d b01, __m128d c01, __m128d a2, __m128d b2, __m128d c2, __m128d twice)
                    __attribute__((always_inline)) {
        _mm_storeu_pd(tri.ea, a01);
        _mm_storeu_pd(tri.eb, b01);
        _mm_storeu_pd(tri.ec, c01);
        _mm_store_sd(tri.ea + 2, a2);
        _mm_store_sd(tri.eb + 2, b2);
        _mm_store_sd(tri.ec + 2, c2);
        const u32 flags = (u32(ties >> (2 * k)) & 3u) | (u32(ties2 >> (2 * k)) & 1u) << 2;
        const u32 bytes = (flags * 0x4081u) & 0x010101u;
        std::memcpy(tri.tieIn, &bytes, sizeof tri.tieIn);
        const bool swap = ((swaps >> (2 * k)) & 1) != 0;
        const ScreenVertex& second = k == 0 ? (swap ? q[2] : q[1]) : (swap ? q[3] : q[2]);
        const ScreenVertex& third = k == 0 ? (swap ? q[1] : q[2]) : (swap ? q[2] : q[3]);
        rasterTrianglePlanesAvx2(q[0], second, third, p.attrCount + 2, 1.0 / std::fabs(_mm_cvtsd_f64(twice)), &tri.zPlane);
    };
    if ((kept & 1) != 0)
        half(0, t[0], _mm256_castpd256_pd128(ea), _mm256_castpd256_pd128(eb), _mm256_castpd256_pd128(ec), _mm256_castpd256_pd128(ea2),
             _mm256_castpd256_pd128(eb2), _mm256_castpd256_pd128(ec2), _mm256_castpd256_pd128(area));
    if ((kept & 4) != 0)
        half(1, t[1], _mm256_extractf128_pd(ea, 1), _mm256_extractf128_pd(eb, 1), _mm256_extractf128_pd(ec, 1), _mm256_extractf128_pd(ea2, 1),
             _mm256_extractf128_pd(eb2, 1), _mm256_extractf128_pd(ec2, 1), _mm256_extractf128_pd(area, 1));
}
#endif

// Rows of a triangle shorter than this are walked pixel by pixel; where
// covered ranges are taken whole, the shorter kRasterSpanRow.
constexpr s32 kRasterExactRow = 24;
constexpr s32 kRasterSpanRow = 1;

// Two triangles whose every plane is the same, bit for bit, shade every
// pixel alike whichever of them covers it.
bool rasterSamePlanes(const RasterTri& s, const RasterTri& t, u32 attrCount)
{
    return std::memcmp(&s.zPlane, &t.zPlane, sizeof(Plane) * (attrCount + 2)) == 0;
}

// Narrows [lo, hi) (not empty) to the pixels x of a row where an edge whose
// every value is exact passes: a (x + 0.5) + r above zero, or zero with its
// tie flag. Such an edge passes the pixels on one side of where it crosses
// zero; `inv` (1 / a) only guesses that place, the exact values decide it.
inline __attribute__((always_inline)) void rasterNarrowExact(f64 a, f64 r, bool tie, f64 inv, s32& lo, s32& hi)
{
    auto passes = [&](s32 x) {
        const f64 v = a * (f64(x) + 0.5) + r;
        return v > 0.0 || (v == 0.0 && tie);
    };
    if (a == 0.0)
    {
        if (!passes(lo))
            hi = lo;
        return;
    }
    const f64 guess = -r * inv - 0.5;
    s32 g = guess < f64(lo) ? lo : (guess > f64(hi) ? hi : s32(guess));
    if (a > 0.0)
    {
        while (g > lo && passes(g - 1))
            --g;
        while (g < hi && !passes(g))
            ++g;
        lo = g;
    }
    else
    {
        while (g > lo && !passes(g - 1))
            --g;
        while (g < hi && passes(g))
            ++g;
        hi = g;
    }
}

// Narrows row py of a triangle, columns [xs, xe), to the span between its
// edges, one pixel of slack each side (the cover tests decide the boundary
// pixels): [xa, xb), with each edge's value at xa's centre in e and where
// it crosses zero, from xa, in crossing. False where no pixel is left.
inline __attribute__((always_inline)) bool rasterNarrowRow(const RasterTri& t, f64 py, s32 xs, s32 xe, s32& xa, s32& xb, f64 e[3],
                                                           f64 crossing[3])
{
    f64 lo = xs, hi = xe;
    for (u32 i = 0; i < 3; ++i)
    {
        crossing[i] = 0.0;
        const f64 er = t.ea[i] * 0.5 + t.eb[i] * py + t.ec[i];  // at x = 0
        // fmax and fmin as lo and hi are never NaN: a NaN bound leaves them.
        if (t.ea[i] > 0.0)
        {
            crossing[i] = -er / t.ea[i];
            const f64 v = std::floor(crossing[i]) - 1.0;
            lo = v > lo ? v : lo;
        }
        else if (t.ea[i] < 0.0)
        {
            crossing[i] = -er / t.ea[i];
            const f64 v = std::ceil(crossing[i]) + 2.0;
            hi = v < hi ? v : hi;
        }
    }
    if (!(lo < hi))
        return false;
    xa = s32(lo);
    xb = s32(hi);
    for (u32 i = 0; i < 3; ++i)
    {
        e[i] = t.ea[i] * (xa + 0.5) + t.eb[i] * py + t.ec[i];
        crossing[i] -= f64(xa);
    }
    return true;
}

// A triangle whose edge values are exact wherever its rows can reach: every
// coefficient a whole multiple of 2^-20, and |a| x + |b| y + |c| below 2^30
// over the frame buffer. Each value at a pixel centre there is then a whole
// multiple of 2^-21 below 2^30 in size, so every product, sum and step the
// row walk makes is exact: whichever pixel a walk starts from, it finds the
// pixels where each edge's exact value passes, and the row narrowing never
// leaves one of them out (its slack is wider than the quotient's error).
// Such a row's covered range is found straight from the edges then; an edge
// along a column (b = 0) narrows every row alike, once for the triangle, and
// one along a row (a = 0) passes or fails whole rows: its value on row y,
// b (y + 0.5) + c, is the one the row's narrowing would test, so it narrows
// the triangle's rows once instead, the same way.
// A triangle's exact edges as its rows are narrowed by them: the columns
// and rows within the scissor its column and row edges pass, and the edges
// that change along the row (each with 1 / a).
struct ExactRowEdges
{
    s32 lo, hi, rowLo, rowHi;
    u32 count;
    f64 a[3], b[3], c[3], inv[3];
    bool tie[3];
};

struct ExactEdges : ExactRowEdges
{
    bool valid;  // false: no rows (rowLo and rowHi 0) and no edges
    u32 edge[3];  // which of the triangle's edges each row edge is
};

// Adds row edge j of ee to those rasterExactRowRange narrows o's rows by.
inline void rasterAddRowEdge(ExactRowEdges& o, const ExactEdges& ee, u32 j)
{
    o.a[o.count] = ee.a[j];
    o.b[o.count] = ee.b[j];
    o.c[o.count] = ee.c[j];
    o.tie[o.count] = ee.tie[j];
    o.inv[o.count++] = ee.inv[j];
}

// Row edge j taken out of those o's rows are narrowed by, the others kept
// in their order.
inline void rasterDropRowEdge(ExactRowEdges& o, u32 j)
{
    for (u32 k = j + 1; k < o.count; ++k)
    {
        o.a[k - 1] = o.a[k];
        o.b[k - 1] = o.b[k];
        o.c[k - 1] = o.c[k];
        o.tie[k - 1] = o.tie[k];
        o.inv[k - 1] = o.inv[k];
    }
    --o.count;
}

// Row `row` (centre rowY) of a triangle by its exact edges: its covered
// columns [lo, hi), left as they are on rows outside the triangle's.
inline __attribute__((always_inline)) void rasterExactRowRange(const ExactRowEdges& o, s32 row, f64 rowY, s32& lo, s32& hi)
{
    if (row < o.rowLo || row >= o.rowHi)
        return;
    s32 l = o.lo, h = o.hi;
    for (u32 j = 0; j < o.count && l < h; ++j)
        rasterNarrowExact(o.a[j], o.b[j] * rowY + o.c[j], o.tie[j], o.inv[j], l, h);
    lo = l;
    hi = h;
}

// Whether every edge is exact as rasterExactEdges asks.
bool rasterEdgesExact(const RasterTri& t)
{
#if defined(__SSE2__)
    // Edges 0 and 1 on two lanes, edge 2 on one (zero on the other, which
    // passes): rasterOnGrain and the size, the same sums.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll)), shift = _mm_set1_pd(6442450944.0);
    const __m128d width = _mm_set1_pd(f64(EFB_WIDTH + 1)), height = _mm_set1_pd(f64(EFB_HEIGHT + 1)), limit = _mm_set1_pd(1073741824.0);
    auto passes = [&](__m128d a, __m128d b, __m128d c) {
        auto onGrain = [&](__m128d v) { return _mm_cmpeq_pd(_mm_sub_pd(_mm_add_pd(v, shift), shift), v); };
        const __m128d size = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_and_pd(a, magnitude), width), _mm_mul_pd(_mm_and_pd(b, magnitude), height)),
                                        _mm_and_pd(c, magnitude));
        return _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(size, limit), onGrain(a)), _mm_and_pd(onGrain(b), onGrain(c)));
    };
    const __m128d first = passes(_mm_loadu_pd(t.ea), _mm_loadu_pd(t.eb), _mm_loadu_pd(t.ec));
    const __m128d last = passes(_mm_load_sd(t.ea + 2), _mm_load_sd(t.eb + 2), _mm_load_sd(t.ec + 2));
    return _mm_movemask_pd(_mm_and_pd(first, last)) == 3;
#else
    for (u32 i = 0; i < 3; ++i)
    {
        const f64 size = std::fabs(t.ea[i]) * f64(EFB_WIDTH + 1) + std::fabs(t.eb[i]) * f64(EFB_HEIGHT + 1) + std::fabs(t.ec[i]);
        if (!(size < 1073741824.0) || !rasterOnGrain(t.ea[i]) || !rasterOnGrain(t.eb[i]) || !rasterOnGrain(t.ec[i]))
            return false;
    }
    return true;
#endif
}

#if defined(__x86_64__) || defined(__i386__)
// The same with the three edges on three lanes of a vector (the fourth
// zero, which passes).
__attribute__((target("avx2"))) bool rasterEdgesExactAvx2(const RasterTri& t)
{
    const __m256i three = _mm256_setr_epi64x(-1, -1, -1, 0);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll)), shift = _mm256_set1_pd(6442450944.0);
    const __m256d a = _mm256_maskload_pd(t.ea, three), b = _mm256_maskload_pd(t.eb, three), c = _mm256_maskload_pd(t.ec, three);
    // On the grain: v + 1.5 2^32 - 1.5 2^32 is v (a lambda here would not
    // take the function's target).
    const __m256d aOn = _mm256_cmp_pd(_mm256_sub_pd(_mm256_add_pd(a, shift), shift), a, _CMP_EQ_OQ);
    const __m256d bOn = _mm256_cmp_pd(_mm256_sub_pd(_mm256_add_pd(b, shift), shift), b, _CMP_EQ_OQ);
    const __m256d cOn = _mm256_cmp_pd(_mm256_sub_pd(_mm256_add_pd(c, shift), shift), c, _CMP_EQ_OQ);
    const __m256d size = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_and_pd(a, magnitude), _mm256_set1_pd(f64(EFB_WIDTH + 1))),
                                                     _mm256_mul_pd(_mm256_and_pd(b, magnitude), _mm256_set1_pd(f64(EFB_HEIGHT + 1)))),
                                       _mm256_and_pd(c, magnitude));
    const __m256d passes = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(size, _mm256_set1_pd(1073741824.0), _CMP_LT_OQ), aOn), _mm256_and_pd(bOn, cOn));
    return _mm256_movemask_pd(passes) == 15;
}
#endif

// Whether every edge is exact, with the host's widest vectors.
inline bool rasterEdgesAreExact(const RasterTri& t)
{
#if defined(__x86_64__) || defined(__i386__)
    if (hostHasAvx2())
        return rasterEdgesExactAvx2(t);
#endif
    return rasterEdgesExact(t);
}

// No exact edges, and no rows by them: only these fields set (zeroing the
// whole costs more than a small triangle's rows).
inline void rasterNoExactEdges(ExactEdges& x)
{
    x.valid = false;
    x.count = 0;
    x.rowLo = x.rowHi = 0;
}

// Written into x, whose other fields are left as they are where it is not
// valid.
void rasterExactEdges(const RasterTri& t, const PixelProgram& p, ExactEdges& x)
{
    rasterNoExactEdges(x);
    if (!rasterEdgesAreExact(t))
        return;
    x.valid = true;
    x.lo = std::max(t.x0, p.scissor[0]);
    x.hi = std::min(t.x1, p.scissor[2]);
    x.rowLo = std::max(t.y0, p.scissor[1]);
    x.rowHi = std::min(t.y1, p.scissor[3]);
    for (u32 i = 0; i < 3; ++i)
    {
        if (t.eb[i] == 0.0)
        {
            if (x.lo < x.hi)
                rasterNarrowExact(t.ea[i], t.ec[i], t.tieIn[i], 1.0 / t.ea[i], x.lo, x.hi);
        }
        else if (t.ea[i] == 0.0)
        {
            if (x.rowLo < x.rowHi)
                rasterNarrowExact(t.eb[i], t.ec[i], t.tieIn[i], 1.0 / t.eb[i], x.rowLo, x.rowHi);
        }
        else
        {
            const u32 j = x.count++;
            x.edge[j] = i;
            x.a[j] = t.ea[i];
            x.b[j] = t.eb[i];
            x.c[j] = t.ec[i];
            x.tie[j] = t.tieIn[i];
            x.inv[j] = 1.0 / t.ea[i];
        }
    }
}

// The edge of the second triangle that is the first's row edge j turned
// round (the diagonal two halves of a quad share), when both are exact: its
// value is then the first's negated on every pixel, with the other tie flag,
// so it passes exactly where the first's fails, and one search of a row
// finds where both change. -1 when there is none.
s32 rasterSharedEdge(const ExactEdges& x0, const ExactEdges& x1, u32& j0)
{
    if (!x0.valid || !x1.valid)
        return -1;
    for (j0 = 0; j0 < x0.count; ++j0)
        for (u32 j1 = 0; j1 < x1.count; ++j1)
            if (x1.a[j1] == -x0.a[j0] && x1.b[j1] == -x0.b[j0] && x1.c[j1] == -x0.c[j0] && x1.tie[j1] != x0.tie[j0])
                return s32(j1);
    return -1;
}

// The centres of a run's pixels [from, to) from their places, as the take
// works them out: f32(x) + 0.5f and f32(y) + 0.5f.
void rasterCentresFromPlaces(SpanInputs& in, u32 from, u32 to)
{
    for (u32 i = from; i < to; ++i)
    {
        const u32 row = in.at[i] / EFB_WIDTH;
        in.x[i] = f32(s32(in.at[i] - row * EFB_WIDTH)) + 0.5f;
        in.y[i] = f32(s32(row)) + 0.5f;
    }
}

// One rasterRows draw: its set-up and the row being drawn, kept together so
// that the helpers of the draw that are not inlined reach all of it through
// one pointer (each would otherwise hold the place of every local it reads,
// stored anew for each draw).
struct RowsDraw
{
    RowsDraw(Context& c, const PixelProgram& program, const Band& b, const RasterTri* t, u32 count)
        : ctx(c), p(program), band(b), tris(t), triCount(count), n(program.attrCount), planes(t[0].planes), zPlane(t[0].zPlane),
          wPlane(t[0].wPlane), kept(rasterThreadRows()), in(kept.run)
    {
    }
    void draw();

    Context& ctx;
    const PixelProgram& p;
    const Band& band;
    const RasterTri* tris;
    u32 triCount;
    u32 n;
    const Plane* planes;
    const Plane& zPlane;
    const Plane& wPlane;
    ThreadRows& kept;
    SpanInputs& in;
    f32 dxs[MAX_ATTRS], dys[MAX_ATTRS];
    bool wIsOne;
    u32 planesRead;
    bool flat, flatShaded;
    s32 flatColor[4];
#if defined(__SSE2__)
    // The flat fill, chosen and set up at its first range.
    FlatFill fill;
    FlatFillRow fillRow;
    s32 fillGroup;
    bool fillBuilt;
#endif
    u8* colorBase;
    u32* depthBase;
    bool alwaysPasses;
    u32 coverKind;
    bool passesAll;
    WriteKind writeKind;
    bool runWrites, writeLerps, gatheredWrites, spansAllowed, flatDirect;
    ExactEdges exactEdges[2];
    // For a triangle without exact edges, the same on each of its rows:
    // whether every step is on the exact grain (else no row's cover is
    // exact), and the steps' forms the stepped cover takes.
    bool gridSteps[2];
    SteppedForms forms[2];
    u32 sharedFirst;
    s32 sharedSecond;
    s32 ys, ye;
    bool stretchesAllowed, blocksAllowed;
    bool twice;
    // The row being drawn.
    s32 y;
    f64 py;
    f32 fy;
    s32 xa[2], xb[2];
    f64 e[2][3];
    bool active[2];
    // Where each triangle's steps along the row are exact: the pixels it
    // covers, [coverFrom, coverTo).
    bool exact[2];
    // Covered ranges found from where the serial steps change: the walk's
    // exact form would not leave their edge values where it leaves them,
    // so they are used only where the whole row is taken by ranges.
    bool stepped[2];
    s32 coverFrom[2], coverTo[2];
    s32 rowStart, rowEnd;
    bool both;
    u32 only;
    u32* depthRow;
    u32 rowAt;
    s32 x;
    u32 sharedEdge;
    f64 sharedInv;
};

void RowsDraw::draw()
{
    const TexDrawScope texelsFixed;
    // The steps only a level of detail reads.
    for (u32 k = 0; k < n && p.lodsRead; ++k)
    {
        dxs[k] = planes[k].dx;
        dys[k] = planes[k].dy;
    }

    in.dx = dxs;
    in.dy = dys;
    // A plane that is 1 everywhere (no perspective: 1 / w and every q) gives
    // exactly 1 on each pixel, so dividing by it changes nothing.
    auto isOne = [](const Plane& pl) { return pl.dx == 0.0f && pl.dy == 0.0f && pl.c == 1.0f; };
    in.qIsOne = 0;
    for (u32 c = 0; ATTR_TEX + 3 * c + 2 < n; ++c)
        if (isOne(planes[ATTR_TEX + 3 * c + 2]))
            in.qIsOne |= 1u << c;
    wIsOne = isOne(wPlane);
    // The planes the stages read: the colour where one reads the rasterised
    // colour, s and t of each coordinate sampled, its q where that is not 1
    // or a LOD is worked out from it. The others are never evaluated.
    planesRead = p.fixedPlanesRead;
    for (u32 m = p.coordsRead; m != 0; m &= m - 1)
    {
        const u32 c = u32(__builtin_ctz(m));
        planesRead |= ((in.qIsOne & (1u << c)) != 0 ? 3u : 7u) << (ATTR_TEX + 3 * c);
    }
    // A colour lane whose plane does not change across the screen (one
    // vertex colour), without perspective: c + 0 x + 0 y is c on every
    // pixel, so its rounded value is worked out once for the draw.
    // (The other lanes hold -1, a value no rounded lane takes, so that the
    // shading set-up tells lanes and values apart from the four alone.)
    in.colorConst = 0;
    for (u32 l = 0; l < 4; ++l)
        in.colorValue[l] = -1;
    if (p.rasUsed && wIsOne)
    {
#if defined(__SSE2__)
        // The four colour planes' (dx, dy, c) are twelve floats in a row:
        // each of the three on the lanes of its own vector, and the lanes'
        // values rounded together, as a run's pixels are (each on its own).
        const f32* const row = &planes[ATTR_COLOR].dx;
        const __m128 p0 = _mm_loadu_ps(row), p1 = _mm_loadu_ps(row + 4), p2 = _mm_loadu_ps(row + 8);
        // p0 = dx0 dy0 c0 dx1, p1 = dy1 c1 dx2 dy2, p2 = c2 dx3 dy3 c3.
        const __m128 dx = _mm_shuffle_ps(p0, _mm_shuffle_ps(p1, p2, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
        const __m128 dy = _mm_shuffle_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(p1, p2, _MM_SHUFFLE(2, 2, 3, 3)),
                                         _MM_SHUFFLE(2, 0, 2, 0));
        alignas(16) f32 c[4];
        _mm_store_ps(c, _mm_shuffle_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(1, 1, 2, 2)), p2, _MM_SHUFFLE(3, 0, 2, 0)));
        const __m128 level = _mm_and_ps(_mm_cmpeq_ps(dx, _mm_setzero_ps()), _mm_cmpeq_ps(dy, _mm_setzero_ps()));
        alignas(16) s32 v[4];
        rasterColorRow(c, 4, v);
        const __m128i value = _mm_or_si128(_mm_and_si128(_mm_castps_si128(level), _mm_load_si128(reinterpret_cast<const __m128i*>(v))),
                                           _mm_andnot_si128(_mm_castps_si128(level), _mm_set1_epi32(-1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in.colorValue), value);
        in.colorConst = u32(_mm_movemask_ps(level));
#else
        const f32 c[4] = {planes[ATTR_COLOR].c, planes[ATTR_COLOR + 1].c, planes[ATTR_COLOR + 2].c, planes[ATTR_COLOR + 3].c};
        s32 v[4];
        rasterColorRow(c, 4, v);
        for (u32 l = 0; l < 4; ++l)
        {
            const Plane& pl = planes[ATTR_COLOR + l];
            if (pl.dx != 0.0f || pl.dy != 0.0f)
                continue;
            in.colorValue[l] = v[l];
            in.colorConst |= 1u << l;
        }
#endif
        rasterConstColorRows(kept.constColor, in.colorConst, in.colorValue);
        planesRead &= ~(in.colorConst << ATTR_COLOR);
    }
    rasterShadeSetup(p, in);
    // Without textures and with every attribute the same on each pixel
    // (flat colour, no perspective change), every pixel is shaded from the
    // same inputs to the same colour: shade the first run, then repeat it.
    flat = !p.indirect && !p.samples && wPlane.dx == 0.0f && wPlane.dy == 0.0f;
    for (u32 k = 0; k < n && flat; ++k)
        flat = planes[k].dx == 0.0f && planes[k].dy == 0.0f;
    flatShaded = false;
    for (u32 l = 0; l < 4; ++l)
        flatColor[l] = 0;
#if defined(__SSE2__)
    fill = {};
    fillRow = nullptr;
    fillGroup = 0;
    fillBuilt = false;
#endif
    colorBase = ctx.efbColor.data();
    depthBase = ctx.efbDepth.data();
    alwaysPasses = p.alphaAlwaysPasses;
    coverKind = !p.zCompare ? 0 : (!p.zEarly ? 1 : 2);
    passesAll = alwaysPasses && !(p.zCompare && !p.zEarly);
    writeKind = g_rasterRunWrites.load(std::memory_order_relaxed) ? WriteKind(p.inPlaceWrite) : Write_Any;
    runWrites = passesAll && writeKind != Write_Any;
#if defined(__SSE2__)
    writeLerps = g_rasterWriteLerps.load(std::memory_order_relaxed);
#else
    // Every pixel is written from its rows alone.
    writeLerps = false;
#endif
    // Where the alpha compare or a depth test after shading may reject a
    // shaded pixel, each pixel is tested (and its depth written) as
    // writePixel does it, and those that pass are written: with AVX2 eight
    // at a time, eight neighbours of a row tested and written together, the
    // others gathered into a run of their own as every pixel is without it.
    // A run's pixels lie on places of their own, so the colours may follow
    // the tests.
    gatheredWrites = !passesAll && writeKind != Write_Any;
    spansAllowed = g_rasterSpans.load(std::memory_order_relaxed);
    // A flat draw, once its colour is known, writes whole ranges without a run.
    flatDirect = spansAllowed && flat;

    // Triangles whose rows' covered ranges follow from the edges alone.
    for (ExactEdges& ee : exactEdges)
        rasterNoExactEdges(ee);
    for (u32 k = 0; k < triCount && spansAllowed; ++k)
        rasterExactEdges(tris[k], p, exactEdges[k]);
    for (u32 k = 0; k < triCount; ++k)
    {
        if (exactEdges[k].valid)
            continue;
        const f64* const a = tris[k].ea;
        gridSteps[k] = rasterOnGrain(a[0]) && rasterOnGrain(a[1]) && rasterOnGrain(a[2]);
        if (spansAllowed)
            rasterSteppedForms(a, forms[k]);
    }
    sharedFirst = 0;
    sharedSecond = triCount == 2 ? rasterSharedEdge(exactEdges[0], exactEdges[1], sharedFirst) : -1;

    // From the first row any of the triangles has within the scissor and the
    // band to the last.
    ys = p.scissor[3];
    ye = p.scissor[1];
    for (u32 k = 0; k < triCount; ++k)
    {
        ys = std::min(ys, std::max(tris[k].y0, p.scissor[1]));
        ye = std::max(ye, std::min(tris[k].y1, p.scissor[3]));
    }
    ys = std::max(ys, band.rowFrom);
    ye = std::min(ye, band.rowTo);
    // A run gathers covered pixels row after row until it is full: short
    // rows (glyphs, small sprites) share the shading of one run. Pixels are
    // independent, so each still gets its own operations in the same order.
    in.count = 0;
    // A run whose ranges the take keeps whole is held as stretches of rows
    // (up to kStretches of them): their x, y and places are not stored, as
    // they follow from the index. Taken any other way, with more stretches,
    // or written pixel by pixel, its rows are filled first, with what the
    // take would have stored.
    in.stretchCount = 0;
    stretchesAllowed = g_rasterStretches.load(std::memory_order_relaxed);
    // Rows [rowFrom, rowTo) of the columns [from, to) just taken into the
    // run from its pixel `first` on, rows that may make a block: a block of
    // it where the take kept every one of their pixels (joined to the last
    // block where they follow it).
    // Not for fewer pixels than kBlockLeast, whose set-up would cost more
    // than their centres, nor for rows wider than kBlockWidest, whose column
    // terms the planes' rows cannot hold in registers.
    constexpr u32 kBlockLeast = 128, kBlockWidest = 48;
    in.blockCount = 0;
    blocksAllowed = g_rasterBlocks.load(std::memory_order_relaxed);
    auto keepBlock = [&](u32 first, s32 from, s32 to, s32 rowFrom, s32 rowTo, u32 count) {
        const u32 width = u32(to - from), rows = u32(rowTo - rowFrom);
        if (count - first != rows * width)
            return false;
        if (in.blockCount != 0)
        {
            SpanInputs::Block& last = in.blocks[in.blockCount - 1];
            if (last.x == from && last.width == width && last.row + s32(last.rows) == rowFrom && last.first + last.rows * width == first)
            {
                last.rows += rows;
                return true;
            }
        }
        if (in.blockCount == SpanInputs::kBlocks)
            return false;
        in.blocks[in.blockCount++] = SpanInputs::Block{first, from, width, rowFrom, rows};
        return true;
    };
    auto leaveStretches = [&](u32 count) __attribute__((always_inline)) {
        if (in.stretchCount == 0)
            return;
        const bool avx2 = hostHasAvx2();
        u32 filled = 0;
        for (u32 k = 0; k < in.stretchCount; ++k)
        {
            const SpanInputs::Stretch& st = in.stretches[k];
            const RunRow r{in.x, in.y, in.at, in.depth, nullptr, st.rowAt, 0, st.y, zPlane, false};
            rasterTakeRange<false, false, Compare_Always>(r, st.x, st.x + s32(in.stretchLength(k, count)), filled, avx2);
        }
        in.stretchCount = 0;
    };
    // Pixels [px, stop) of the row at rowStartAt (its y fyOf) into the run
    // at count as a stretch, where the take keeps every one (no depth test,
    // or an early one that always passes, its depths written here if it
    // writes them) and the run is empty or held as stretches. False where
    // they must be taken into the rows.
    auto takeStretch = [&]<bool ZCompare, bool ZEarly, Compare ZFunc>(u32 rowStartAt, f32 fyOf, s32 px, s32 stop, u32& count)
                           __attribute__((always_inline)) {
        if constexpr (ZCompare && !(ZEarly && ZFunc == Compare_Always))
            return false;
        else
        {
            if (!stretchesAllowed || (count != 0 && in.stretchCount == 0))
                return false;
            const u32 k = in.stretchCount;
            const bool extends = k > 0 && in.stretches[k - 1].rowAt == rowStartAt &&
                                 in.stretches[k - 1].x + s32(count - in.stretches[k - 1].first) == px;
            if (!extends && k == SpanInputs::kStretches)
            {
                leaveStretches(count);
                return false;
            }
            if (ZCompare && p.zUpdate)
            {
                const RunRow r{in.x, in.y, in.at, in.depth, depthBase + rowStartAt, rowStartAt, p.depthMask, fyOf, zPlane, true};
                u32 none = 0;
                rasterTakeRange<true, true, Compare_Always, false>(r, px, stop, none, hostHasAvx2());
            }
            if (!extends)
            {
                in.stretches[k] = SpanInputs::Stretch{count, px, rowStartAt, fyOf};
                in.stretchCount = k + 1;
            }
            count += u32(stop - px);
            return true;
        }
    };
    // A pixel both triangles cover (on their shared edge, as rounding may
    // fall) stands twice in the run, the first triangle's first.
    twice = false;
    // A shaded pixel's alpha compare, late depth test and write, in order.
    // The tests a shaded pixel still takes before its colour is written:
    // the alpha compare, then a depth test after shading, its depth written
    // where it passes.
    auto passesAfterShading = [&](s32 alpha, u32 at, u32 depth) {
        if (!alwaysPasses && !rasterAlphaPasses(p, alpha))
            return false;
        if (!p.zEarly && p.zCompare)
        {
            u32* const dst = depthBase + at;
            if (!rasterCompare(p.zFunc, depth, *dst))
                return false;
            if (p.zUpdate)
                *dst = depth;
        }
        return true;
    };
    auto writePixel = [&](const s32 color[4], u32 at, u32 depth) {
        if (!passesAfterShading(color[3], at, depth))
            return;
        u8* const out = colorBase + size_t(at) * 4;
        if (writeKind != Write_Any)
        {
            rasterWriteOne(out, color, writeKind == Write_AlphaBlend);
            return;
        }
        blendPixel(out, color, p.blendMode, p.blendSrc, p.blendDst, p.logicOp, p.colorUpdate, p.alphaUpdate, p.rgb565);
    };
    auto flush = [&] {
        const u32 count = in.count;
        if (count == 0)
            return;
        const bool avx2 = hostHasAvx2();
        // Written other than as a run, the pixels are read from the run's rows.
        if (!(runWrites && !twice))
            leaveStretches(count);
        // The shaded colour's rows: the stages' registers where their results
        // need no clamp, else clamped copies.
        s32 (&regs)[Slot_Tex * 4][kSpan] = kept.regs;
        s32 (&clamped)[4][kSpan] = kept.clamped;
        const s32* shaded[4];
        // The last stage's lerps the run's write can work out, where it is
        // written whole (a flat draw's first run gives its colour as rows).
        ShadedLerps lerps;
        if (flatShaded)
        {
            for (u32 l = 0; l < 4; ++l)
            {
                for (u32 i = 0; i < count; ++i)
                    clamped[l][i] = flatColor[l];
                shaded[l] = clamped[l];
            }
        }
        else
        {
            // Attributes: stored as value / w, colours multiplied back by w.
            auto planeRow = [&]<bool Inverse>(const Plane& pl, f32* out) {
                if (in.stretchCount == 0)
                {
#if defined(__x86_64__) || defined(__i386__)
                    if (avx2 && in.blockCount != 0)
                    {
                        const Plane* const one[1] = {&pl};
                        f32* const to[1] = {out};
                        rasterPlaneBlocksAvx2<Inverse, 1>(one, in, count, to);
                        return;
                    }
#endif
                    rasterPlaneRow<Inverse>(pl, RunCentres{in.x, in.y}, count, out, avx2);
                    return;
                }
#if defined(__x86_64__) || defined(__i386__)
                if (avx2)
                {
                    rasterPlaneStretchesAvx2<Inverse>(pl, in, count, out);
                    return;
                }
#endif
                for (u32 k = 0; k < in.stretchCount; ++k)
                {
                    const SpanInputs::Stretch& st = in.stretches[k];
                    rasterPlaneRow<Inverse>(pl, StretchCentres{kColumnCentresTable.x + st.x, st.y}, in.stretchLength(k, count), out + st.first, false);
                }
            };
            u32 left = planesRead;
#if defined(__x86_64__) || defined(__i386__)
            // Over blocks, two planes at a time: the rows' steps and centres
            // read once for both.
            if (avx2 && in.stretchCount == 0 && in.blockCount != 0)
                for (; (left & (left - 1)) != 0; left &= left - 1, left &= left - 1)
                {
                    const u32 k0 = u32(__builtin_ctz(left)), k1 = u32(__builtin_ctz(left & (left - 1)));
                    const Plane* const two[2] = {&planes[k0], &planes[k1]};
                    f32* const to[2] = {in.attr[k0], in.attr[k1]};
                    rasterPlaneBlocksAvx2<false, 2>(two, in, count, to);
                }
#endif
            for (u32 m = left; m != 0; m &= m - 1)
            {
                const u32 k = u32(__builtin_ctz(m));
                planeRow.template operator()<false>(planes[k], in.attr[k]);
            }
            if (!wIsOne)
            {
                f32 w[kSpan];
                planeRow.template operator()<true>(wPlane, w);
                for (u32 k = 0; k < ATTR_TEX && p.rasUsed; ++k)
                    rasterScaleRow(in.attr[k], w, count);
            }
            rasterShadeSpan(p, in, regs, clamped, shaded, runWrites && !twice && !flat && writeLerps ? &lerps : nullptr);
            if (flat)
            {
                for (u32 l = 0; l < 4; ++l)
                    flatColor[l] = shaded[l][0];
                flatShaded = true;
            }
        }
        // The run holds depths only for a late test.
        const bool lateDepth = p.zCompare && !p.zEarly;
        u32 i = 0;
#if defined(__SSE2__)
        if (runWrites && !twice)
        {
            // Whole vectors of neighbours where nothing can reject them any more.
            if (in.stretchCount != 0)
                rasterWriteStretches(colorBase, in, shaded, lerps, count, writeKind == Write_AlphaBlend, avx2);
            else
                rasterWriteRun(colorBase, in.at, shaded, lerps, count, writeKind == Write_AlphaBlend, avx2);
            i = count;
        }
        else if (gatheredWrites && !twice)
        {
            u32 passedAt[kSpan];
            s32 passed[4][kSpan];
            u32 kept = 0;
            u32 k = 0;
#if defined(__x86_64__) || defined(__i386__)
            if (avx2)
                k = rasterTestAndWriteRunAvx2(p, alwaysPasses, lateDepth, depthBase, colorBase, in, shaded, count, writeKind == Write_AlphaBlend,
                                              passedAt, passed, kept);
#endif
            for (; k < count; ++k)
            {
                const bool passes = passesAfterShading(shaded[3][k], in.at[k], lateDepth ? in.depth[k] : 0u);
                passedAt[kept] = in.at[k];
                for (u32 l = 0; l < 4; ++l)
                    passed[l][kept] = shaded[l][k];
                kept += passes ? 1u : 0u;
            }
            const s32* const passedRows[4] = {passed[0], passed[1], passed[2], passed[3]};
            rasterWriteRun(colorBase, passedAt, passedRows, ShadedLerps{}, kept, writeKind == Write_AlphaBlend, avx2);
            i = count;
        }
#endif
        for (; i < count; ++i)
        {
            const s32 color[4] = {shaded[0][i], shaded[1][i], shaded[2][i], shaded[3][i]};
            writePixel(color, in.at[i], lateDepth ? in.depth[i] : 0u);
        }
        in.count = 0;
        in.stretchCount = 0;
        in.blockCount = 0;
        twice = false;
    };
    // The row being drawn, set for each row before the lambdas below read
    // it: each triangle's part of the row, its edge values at its first pixel.
    y = ys;
    py = 0.0;
    fy = 0.0f;
    for (u32 k = 0; k < 2; ++k)
    {
        xa[k] = xb[k] = coverFrom[k] = coverTo[k] = 0;
        e[k][0] = e[k][1] = e[k][2] = 0.0;
        active[k] = exact[k] = stepped[k] = false;
    }
    rowStart = p.scissor[2];
    rowEnd = p.scissor[0];
    // A row only one triangle reaches is walked as that triangle's alone.
    both = false;
    only = 0;
    depthRow = depthBase;
    rowAt = 0;
    x = rowStart;
    // What a take reads of the row, built from the row's locals where it is
    // read: kept in a structure whose fields enterRow stored one by one, its
    // wide copy would wait for each of those stores to leave.
    auto runRowNow = [&] { return RunRow{in.x, in.y, in.at, in.depth, depthRow, rowAt, p.depthMask, fy, zPlane, p.zUpdate}; };
    auto depthAt = [&](f32 fx) { return rasterDepthAt(zPlane, fx, fy, p.depthMask); };
#if defined(__SSE2__)
    // The flat fill's constants, once the draw's colour is known. With
    // the alpha compare failing, only an early depth test leaves a trace.
    auto buildFill = [&] {
        fillBuilt = true;
        const bool alphaPasses = alwaysPasses || rasterAlphaPasses(p, flatColor[3]);
        if (!alphaPasses && !(p.zCompare && p.zEarly))
            return;
        const u32 a = u32(flatColor[3]);
        fill.color = u32(flatColor[0]) | u32(flatColor[1]) << 8 | u32(flatColor[2]) << 16 | a << 24;
        fill.srcTerm = 0;
        for (u32 l = 0; l < 4; ++l)
            fill.srcTerm |= u64(u32(flatColor[l]) * a + 128) << (16 * l);
        fill.dstFactor = 255 - a;
        fill.zc = zPlane.c;
        fill.zdx = zPlane.dx;
        fill.zdy = zPlane.dy;
        fill.depthMask = p.depthMask;
        // A level depth plane: c + 0 x + 0 y is c, or a zero of either
        // sign where c is one, on every pixel, the same depth.
        fill.level = zPlane.dx == 0.0f && zPlane.dy == 0.0f;
        fill.levelDepth = depthAt(0.5f);
        fill.zUpdate = p.zUpdate;
        // Blended at alpha 255, (255 c + 127) / 255 is c: replaced; at
        // alpha 0, (255 d + 127) / 255 is d: left as it is.
        const bool blend = writeKind == Write_AlphaBlend && a != 255;
        fill.colour = alphaPasses && !(writeKind == Write_AlphaBlend && a == 0);
        if (!fill.colour && !(p.zCompare && p.zUpdate))
            return;
        const bool avx2 = hostHasAvx2();
        fillGroup = avx2 ? 8 : 4;
        fillRow = blend ? rasterFlatFillFor<true>(avx2, p.zCompare, p.zFunc) : rasterFlatFillFor<false>(avx2, p.zCompare, p.zFunc);
    };
#endif
    // A pixel of a flat draw, whose shaded colour is known, written at
    // once: the early depth test, then what the run's write does.
    auto direct = [&]<bool ZCompare, bool ZEarly, Compare ZFunc>(s32 px) {
        u32 depth = 0;
        if constexpr (ZCompare)
        {
            depth = depthAt(f32(px) + 0.5f);
            if constexpr (ZEarly)
            {
                u32* const dst = depthRow + px;
                if (!rasterCompare(ZFunc, depth, *dst))
                    return;
                if (p.zUpdate)
                    *dst = depth;
            }
        }
        writePixel(flatColor, rowAt + u32(px), depth);
    };
    // Pixels [from, to) of a flat draw written at once, a vector at a
    // time where the write is one of the two done in place.
    auto directRange = [&]<bool ZCompare, bool ZEarly, Compare ZFunc>(s32 from, s32 to) {
        s32 px = from;
#if defined(__SSE2__)
        if (writeKind != Write_Any)
        {
            if (!fillBuilt)
                buildFill();
            if (fillRow == nullptr)
                return;
            u8* const colorRow = colorBase + size_t(rowAt) * 4;
            while (px < to)
            {
                px = fillRow(fill, depthRow, colorRow, fy, px, to);
                // A depth that is not a number: those pixels one by one.
                for (const s32 stop = std::min(to, px + fillGroup); px < stop; ++px)
                    direct.template operator()<ZCompare, ZEarly, ZFunc>(px);
            }
            return;
        }
#endif
        for (; px < to; ++px)
            direct.template operator()<ZCompare, ZEarly, ZFunc>(px);
    };
    // Covered pixels [from, to) into the run, flushed whenever it fills:
    // x, y, place and depth of four neighbours at a time.
    auto takeRange = [&]<bool ZCompare, bool ZEarly, Compare ZFunc>(s32 from, s32 to) __attribute__((always_inline)) {
        if (flatDirect && flatShaded)
        {
            directRange.template operator()<ZCompare, ZEarly, ZFunc>(from, to);
            return;
        }
        const RunRow r = runRowNow();
        const bool avx2 = hostHasAvx2();
        s32 px = from;
        while (px < to)
        {
            u32 count = in.count;
            const s32 stop = std::min(to, px + s32(kSpan - count));
            if (!takeStretch.template operator()<ZCompare, ZEarly, ZFunc>(rowAt, fy, px, stop, count))
                rasterTakeRange<ZCompare, ZEarly, ZFunc>(r, px, stop, count, avx2);
            px = stop;
            in.count = count;
            if (count != kSpan)
                continue;
            flush();
            // The run that shaded a flat draw's colour: the rest at once.
            if (flatDirect && flatShaded)
            {
                directRange.template operator()<ZCompare, ZEarly, ZFunc>(px, to);
                return;
            }
        }
    };
    // A covered pixel into the run (count is the run's length, kept by
    // the caller in a register).
    auto take = [&]<bool ZCompare, bool ZEarly, Compare ZFunc>(s32 px, u32& count) {
        leaveStretches(count);
        const RunRow r = runRowNow();
        rasterTake<ZCompare, ZEarly, ZFunc>(r, px, count);
    };
    // A pixel both triangles cover, the first triangle's visit first.
    auto takeTwice = [&]<bool ZCompare, bool ZEarly, Compare ZFunc>(s32 px) {
        if (flatDirect && flatShaded)
        {
            direct.template operator()<ZCompare, ZEarly, ZFunc>(px);
            direct.template operator()<ZCompare, ZEarly, ZFunc>(px);
            return;
        }
        if (in.count + 2 > kSpan)
            flush();
        u32 count = in.count;
        take.template operator()<ZCompare, ZEarly, ZFunc>(px, count);
        take.template operator()<ZCompare, ZEarly, ZFunc>(px, count);
        twice = twice || count == in.count + 2;
        in.count = count;
    };
    // A row whose every covered range is known: the ranges in order,
    // a pixel in both triangles' visited twice.
    auto spanRow = [&]<bool ZCompare, bool ZEarly, Compare ZFunc>() {
        if (!both)
        {
            takeRange.template operator()<ZCompare, ZEarly, ZFunc>(coverFrom[only], coverTo[only]);
            return;
        }
        const s32 lo0 = coverFrom[0], hi0 = coverTo[0], lo1 = coverFrom[1], hi1 = coverTo[1];
        if (hi0 <= lo1 || hi1 <= lo0 || lo0 == hi0 || lo1 == hi1)
        {
            // Apart (the halves of a quad meet on their shared edge): taken
            // as one range where they touch, else one after the other.
            if (lo0 == hi0 || lo1 == hi1 || hi0 == lo1 || hi1 == lo0)
            {
                const s32 from = lo0 == hi0 ? lo1 : (lo1 == hi1 ? lo0 : std::min(lo0, lo1));
                const s32 to = lo0 == hi0 ? hi1 : (lo1 == hi1 ? hi0 : std::max(hi0, hi1));
                takeRange.template operator()<ZCompare, ZEarly, ZFunc>(from, to);
                return;
            }
            const u32 k = lo0 < lo1 ? 0 : 1;
            takeRange.template operator()<ZCompare, ZEarly, ZFunc>(coverFrom[k], coverTo[k]);
            takeRange.template operator()<ZCompare, ZEarly, ZFunc>(coverFrom[1 - k], coverTo[1 - k]);
            return;
        }
        s32 b[4] = {lo0, hi0, lo1, hi1};
        std::sort(b, b + 4);
        for (u32 j = 0; j < 3; ++j)
        {
            const s32 from = b[j], to = b[j + 1];
            if (from >= to)
                continue;
            const bool in0 = from >= lo0 && from < hi0, in1 = from >= lo1 && from < hi1;
            if (in0 && in1)
                for (s32 px = from; px < to; ++px)
                    takeTwice.template operator()<ZCompare, ZEarly, ZFunc>(px);
            else if (in0 || in1)
                takeRange.template operator()<ZCompare, ZEarly, ZFunc>(from, to);
        }
    };
    // Every set-up of the depth test, each its own loop.
    auto byDepth = [&](auto&& body) {
        switch (coverKind)
        {
        case 0: body.template operator()<false, false, Compare_Always>(); break;
        case 1: body.template operator()<true, false, Compare_Always>(); break;
        default:
            switch (p.zFunc)
            {
            case Compare_Never: body.template operator()<true, true, Compare_Never>(); break;
            case Compare_Less: body.template operator()<true, true, Compare_Less>(); break;
            case Compare_Equal: body.template operator()<true, true, Compare_Equal>(); break;
            case Compare_LessEqual: body.template operator()<true, true, Compare_LessEqual>(); break;
            case Compare_Greater: body.template operator()<true, true, Compare_Greater>(); break;
            case Compare_NotEqual: body.template operator()<true, true, Compare_NotEqual>(); break;
            case Compare_GreaterEqual: body.template operator()<true, true, Compare_GreaterEqual>(); break;
            default: body.template operator()<true, true, Compare_Always>(); break;
            }
            break;
        }
    };
    // The exact triangles' edges that narrow their rows one by one, held
    // apart from the edge they share (searched once for both).
    sharedEdge = 0;
    sharedInv = 0.0;
    if (sharedSecond >= 0)
    {
        sharedEdge = exactEdges[0].edge[sharedFirst];
        sharedInv = exactEdges[0].inv[sharedFirst];
        rasterDropRowEdge(exactEdges[0], sharedFirst);
        rasterDropRowEdge(exactEdges[1], u32(sharedSecond));
    }
    // The exact triangles' covered ranges on row y, each range held to its
    // side of the shared edge.
    auto exactRanges = [&](s32 row, f64 rowY, s32 (&exLo)[2], s32 (&exHi)[2]) __attribute__((always_inline)) {
        for (u32 k = 0; k < triCount; ++k)
        {
            rasterExactRowRange(exactEdges[k], row, rowY, exLo[k], exHi[k]);
        }
        if (sharedSecond < 0)
            return;
        const bool on0 = exLo[0] < exHi[0], on1 = exLo[1] < exHi[1];
        if (on0 && on1 && exLo[0] == exLo[1] && exHi[0] == exHi[1])
        {
            // Both over the same pixels, the first on one side of the shared
            // edge and the second on the other: wherever the edge changes,
            // the two parts meet and make up those pixels, which the row
            // takes as one range. Given to the first whole, they are taken
            // the same way without the search.
            exLo[1] = exHi[1] = 0;
            return;
        }
        if (on0 || on1)
        {
            // Where the first's edge changes, within both ranges.
            const RasterTri& t = tris[0];
            const u32 i = sharedEdge;
            s32 lo = on0 ? (on1 ? std::min(exLo[0], exLo[1]) : exLo[0]) : exLo[1];
            s32 hi = on0 ? (on1 ? std::max(exHi[0], exHi[1]) : exHi[0]) : exHi[1];
            rasterNarrowExact(t.ea[i], t.eb[i] * rowY + t.ec[i], t.tieIn[i], sharedInv, lo, hi);
            const s32 change = t.ea[i] > 0.0 ? lo : hi;
            // The first passes on one side of it, the second on the other.
            const bool firstAfter = t.ea[i] > 0.0;
            for (u32 k = 0; k < 2; ++k)
            {
                if (!(exLo[k] < exHi[k]))
                    continue;
                const s32 at = std::clamp(change, exLo[k], exHi[k]);
                if ((k == 0) == firstAfter)
                    exLo[k] = at;
                else
                    exHi[k] = at;
            }
        }
    };
    // Row y, once its triangles' parts are known: where its pixels go, and
    // the frame-buffer lines of the rows a few ahead asked for while this one
    // is covered and shaded (a short row takes less time than the lines take
    // to arrive), over this row's extent. Long rows are left to the
    // processor, which follows them by itself.
    auto prefetchAhead = [depthBase = depthBase, colorBase = colorBase, ys = ys, ye = ye](s32 row, s32 from, s32 to) {
        constexpr s32 kAhead = 4, kPrefetchedRow = 128;
        for (s32 r = row == ys ? row + 1 : row + kAhead; r <= row + kAhead && r < ye && to - from <= kPrefetchedRow; ++r)
        {
            const size_t next = size_t(u32(r) * EFB_WIDTH);
            for (s32 px = from; px < to; px += 16)
            {
                __builtin_prefetch(depthBase + next + px);
                __builtin_prefetch(colorBase + (next + px) * 4);
                __builtin_prefetch(colorBase + (next + px) * 4 + 32);
            }
        }
    };
    auto enterRow = [&] {
        both = active[0] && active[1];
        only = active[0] ? 0 : 1;
        fy = f32(py);
        depthRow = depthBase + u32(y) * EFB_WIDTH;
        rowAt = u32(y) * EFB_WIDTH;
        prefetchAhead(y, rowStart, rowEnd);
        x = rowStart;
    };
    bool allExact = spansAllowed;
    for (u32 k = 0; k < triCount; ++k)
        allExact = allExact && exactEdges[k].valid;
    if (allExact)
    {
        // Every row's covered ranges follow from the edges alone, so every
        // row goes whole to the span path (the edge values, which only the
        // walk reads, are not worked out), the depth set-up chosen once.
        // The rows on which both halves of a quad have no edge of their own
        // to narrow them by and cover the same columns (an upright quad's
        // middle rows): each is those columns whole (see exactRanges), taken
        // row after row with the run's rows held in locals. Not for a flat
        // draw, whose rows are written at once.
        s32 blockFrom = 0, blockTo = 0;
        if (sharedSecond >= 0 && !flatDirect && exactEdges[0].count == 0 && exactEdges[1].count == 0 && exactEdges[0].lo == exactEdges[1].lo && exactEdges[0].hi == exactEdges[1].hi &&
            exactEdges[0].lo < exactEdges[0].hi)
        {
            blockFrom = std::max(std::max(exactEdges[0].rowLo, exactEdges[1].rowLo), ys);
            blockTo = std::min(std::min(exactEdges[0].rowHi, exactEdges[1].rowHi), ye);
        }
        byDepth([&]<bool ZCompare, bool ZEarly, Compare ZFunc>() {
            for (s32 row = ys; row < ye; ++row)
            {
                if (row == blockFrom && row < blockTo)
                {
                    const s32 from = exactEdges[0].lo, to = exactEdges[0].hi;
                    RunRow r = runRowNow();
                    const bool avx2 = hostHasAvx2();
                    u32 count = in.count;
                    for (; row < blockTo; ++row)
                    {
#if defined(__SSE2__)
                        // The rows that fit in the run whole, in one call.
                        const s32 fit = std::min(blockTo - row, s32(kSpan - count) / (to - from));
                        if (fit >= 2)
                        {
                            leaveStretches(count);
                            for (s32 k = 0; k < fit; ++k)
                                prefetchAhead(row + k, from, to);
                            const u32 first = count;
                            const s32 firstRow = row;
                            // Rows that may make a block: their x and y
                            // are stored only where they do not.
                            const bool blockable =
                                blocksAllowed && avx2 && u32(fit) * u32(to - from) >= kBlockLeast && u32(to - from) <= kBlockWidest;
#if defined(__x86_64__) || defined(__i386__)
                            if (blockable)
                                row = rasterTakeRowsAvx2<ZCompare, ZEarly, ZFunc, false>(r, from, to, row, row + fit, depthBase, count);
                            else if (avx2)
                                row = rasterTakeRowsAvx2<ZCompare, ZEarly, ZFunc>(r, from, to, row, row + fit, depthBase, count);
                            else
#endif
                                row = rasterTakeRowsSse2<ZCompare, ZEarly, ZFunc>(r, from, to, row, row + fit, depthBase, count);
                            if (blockable && !keepBlock(first, from, to, firstRow, row, count))
                                rasterCentresFromPlaces(in, first, count);
                            --row;
                            continue;
                        }
#endif
                        r.fy = f32(row + 0.5);
                        r.rowAt = u32(row) * EFB_WIDTH;
                        r.depthRow = depthBase + r.rowAt;
                        prefetchAhead(row, from, to);
                        for (s32 px = from; px < to;)
                        {
                            const s32 stop = std::min(to, px + s32(kSpan - count));
                            if (!takeStretch.template operator()<ZCompare, ZEarly, ZFunc>(r.rowAt, r.fy, px, stop, count))
                                rasterTakeRange<ZCompare, ZEarly, ZFunc>(r, px, stop, count, avx2);
                            px = stop;
                            if (count == kSpan)
                            {
                                in.count = count;
                                flush();
                                count = in.count;
                            }
                        }
                    }
                    in.count = count;
                    if (row >= ye)
                        break;
                }
                const f64 rowY = row + 0.5;
                s32 lo[2] = {}, hi[2] = {};
                exactRanges(row, rowY, lo, hi);
                const bool on0 = lo[0] < hi[0], on1 = lo[1] < hi[1];
                if (!on0 && !on1)
                    continue;
                y = row;
                py = rowY;
                rowStart = on0 ? (on1 ? std::min(lo[0], lo[1]) : lo[0]) : lo[1];
                rowEnd = on0 ? (on1 ? std::max(hi[0], hi[1]) : hi[0]) : hi[1];
                active[0] = on0;
                active[1] = on1;
                enterRow();
                // One triangle's range, or two that meet: one range, as the
                // span path takes them.
                if (!on0 || !on1 || hi[0] == lo[1] || hi[1] == lo[0])
                {
                    takeRange.template operator()<ZCompare, ZEarly, ZFunc>(rowStart, rowEnd);
                    continue;
                }
                for (u32 k = 0; k < 2; ++k)
                {
                    coverFrom[k] = lo[k];
                    coverTo[k] = hi[k];
                }
                spanRow.template operator()<ZCompare, ZEarly, ZFunc>();
            }
        });
        flush();
        return;
    }
    // The walk of rows whose covered pixels are not all known from the edges.
    // Pixels x up to `stop` of triangle k, as long as the run has room:
    // its edge values, x and what a pixel's take reads stepped and held
    // in locals (held in memory, each step would wait for the last one's
    // store).
    auto walk = [&]<bool ZCompare, bool ZEarly, Compare ZFunc>(u32 k, s32 stop) {
        const RasterTri& t = tris[k];
        leaveStretches(in.count);
        const RunRow r = runRowNow();
        f64 e0 = e[k][0], e1 = e[k][1], e2 = e[k][2];
        const f64 a0 = t.ea[0], a1 = t.ea[1], a2 = t.ea[2];
        const bool tie0 = t.tieIn[0], tie1 = t.tieIn[1], tie2 = t.tieIn[2];
        u32 count = in.count;
        s32 px = x;
        // Where every step is exact, the covered pixels are found at once
        // and only they are visited, leaving x and the edge values where
        // the walk below would leave them.
        if (exact[k])
        {
            if (px >= stop || count >= kSpan)
                return;
            const s32 from = px;
            px = std::max(px, coverFrom[k]);
            const s32 to = std::min(stop, coverTo[k]);
            // At most as many pixels at a time as the run has room for
            // (the early depth test may reject some).
            while (px < to && count < kSpan)
            {
                const s32 until = std::min(to, px + s32(kSpan - count));
                rasterTakeRange<ZCompare, ZEarly, ZFunc>(r, px, until, count);
                px = until;
            }
            x = count < kSpan ? stop : px;
            const f64 steps = f64(x - from);
            in.count = count;
            e[k][0] = e0 + steps * a0;
            e[k][1] = e1 + steps * a1;
            e[k][2] = e2 + steps * a2;
            return;
        }
        // The edges stepped pixel by pixel alone; each stretch of covered
        // pixels (no longer than the run has room for) is then taken at
        // once, in the same order.
        auto covered = [&] {
            return (e0 > 0.0 || (e0 == 0.0 && tie0)) && (e1 > 0.0 || (e1 == 0.0 && tie1)) && (e2 > 0.0 || (e2 == 0.0 && tie2));
        };
        while (px < stop && count < kSpan)
        {
            if (!covered())
            {
                ++px;
                e0 += a0;
                e1 += a1;
                e2 += a2;
                continue;
            }
            const s32 from = px, until = std::min(stop, px + s32(kSpan - count));
            do
            {
                ++px;
                e0 += a0;
                e1 += a1;
                e2 += a2;
            } while (px < until && covered());
            rasterTakeRange<ZCompare, ZEarly, ZFunc>(r, from, px, count);
        }
        x = px;
        in.count = count;
        e[k][0] = e0;
        e[k][1] = e1;
        e[k][2] = e2;
    };
    auto inside = [](const f64* ev, const bool* tieIn) {
        return (ev[0] > 0.0 || (ev[0] == 0.0 && tieIn[0])) && (ev[1] > 0.0 || (ev[1] == 0.0 && tieIn[1])) &&
               (ev[2] > 0.0 || (ev[2] == 0.0 && tieIn[2]));
    };
    // Coverage, pixel by pixel in order, of one triangle or of both.
    auto cover = [&]<bool ZCompare, bool ZEarly, Compare ZFunc>() {
        if (!both)
        {
            walk.template operator()<ZCompare, ZEarly, ZFunc>(only, rowEnd);
            return;
        }
        while (x < rowEnd && in.count + 1 < kSpan)
        {
            const bool inFirst = x >= xa[0] && x < xb[0], inSecond = x >= xa[1] && x < xb[1];
            if (inFirst != inSecond)
            {
                // Pixels only one triangle reaches, up to where the other's begin.
                const u32 k = inFirst ? 0 : 1;
                const s32 other = xa[1 - k];
                walk.template operator()<ZCompare, ZEarly, ZFunc>(k, other > x && other < xb[k] ? other : xb[k]);
                continue;
            }
            const u32 before = in.count;
            u32 count = in.count;
            for (u32 k = 0; k < 2 && inFirst; ++k)
            {
                f64* const ev = e[k];
                const RasterTri& t = tris[k];
                const bool covered = inside(ev, t.tieIn);
                ev[0] += t.ea[0];
                ev[1] += t.ea[1];
                ev[2] += t.ea[2];
                if (covered)
                    take.template operator()<ZCompare, ZEarly, ZFunc>(x, count);
            }
            in.count = count;
            twice = twice || in.count == before + 2;
            ++x;
        }
    };
    for (y = ys; y < ye; ++y)
    {
        py = y + 0.5;
        for (u32 k = 0; k < 2; ++k)
        {
            xa[k] = xb[k] = coverFrom[k] = coverTo[k] = 0;
            active[k] = exact[k] = stepped[k] = false;
        }
        rowStart = p.scissor[2];
        rowEnd = p.scissor[0];
        s32 exLo[2] = {}, exHi[2] = {};
        exactRanges(y, py, exLo, exHi);
        for (u32 k = 0; k < triCount; ++k)
        {
            const RasterTri& t = tris[k];
            if (y < t.y0 || y >= t.y1)
                continue;
            if (exactEdges[k].valid)
            {
                const s32 lo = exLo[k], hi = exHi[k];
                if (!(lo < hi))
                    continue;
                // The edge values at the range's first pixel, for a walk of the
                // other triangle's row that visits this one's too.
                for (u32 i = 0; i < 3; ++i)
                    e[k][i] = t.ea[i] * (lo + 0.5) + t.eb[i] * py + t.ec[i];
                xa[k] = coverFrom[k] = lo;
                xb[k] = coverTo[k] = hi;
                exact[k] = true;
                active[k] = true;
                rowStart = std::min(rowStart, lo);
                rowEnd = std::max(rowEnd, hi);
                continue;
            }
            const s32 xs = t.x0 < p.scissor[0] ? p.scissor[0] : t.x0;
            const s32 xe = t.x1 < p.scissor[2] ? t.x1 : p.scissor[2];
            f64 crossing[3];
            if (!rasterNarrowRow(t, py, xs, xe, xa[k], xb[k], e[k], crossing))
                continue;
            // Worked out for rows long enough to repay it, from where the edges cross.
            // (Which takes values on the exact grain only: the triangle's
            // steps, and the row's values asked first.)
            exact[k] = gridSteps[k] && xb[k] - xa[k] >= (spansAllowed ? kRasterSpanRow : kRasterExactRow) && rasterOnGrain(e[k][0]) &&
                       rasterOnGrain(e[k][1]) && rasterOnGrain(e[k][2]) &&
                       rasterExactCover(e[k], t.ea, t.tieIn, xb[k] - xa[k], coverFrom[k], coverTo[k], crossing);
            // Else, for the span path, the pixels the serial steps cover.
            if (!exact[k] && spansAllowed && rasterSteppedCoverKept(e[k], t.ea, forms[k], t.tieIn, xb[k] - xa[k], coverFrom[k], coverTo[k]))
                exact[k] = stepped[k] = true;
            coverFrom[k] += xa[k];
            coverTo[k] += xa[k];
            active[k] = true;
            rowStart = std::min(rowStart, xa[k]);
            rowEnd = std::max(rowEnd, xb[k]);
        }
        if (!active[0] && !active[1])
            continue;
        if ((active[0] && !exact[0]) || (active[1] && !exact[1]))
            for (u32 k = 0; k < 2; ++k)
                exact[k] = exact[k] && !stepped[k];
        enterRow();
        if ((!active[0] || exact[0]) && (!active[1] || exact[1]) && spansAllowed)
        {
            byDepth(spanRow);
            continue;
        }
        while (x < rowEnd)
        {
            byDepth(cover);
            // Stopped inside the row: the run is full.
            if (x < rowEnd)
                flush();
        }
    }
    flush();
}

// Draws the rows of one triangle, or of two with the same planes (the two
// halves of a quad) row by row together, so that each run of a row holds
// the pixels of both. Every pixel gets the same operations in the same order
// as when the first triangle is drawn whole before the second: pixels are
// independent of each other, and a pixel both cover is visited by the first
// triangle, then by the second.
void rasterRows(Context& ctx, const PixelProgram& p, const Band& band, const RasterTri* tris, u32 triCount)
{
    RowsDraw d(ctx, p, band, tris, triCount);
    d.draw();
}

// A triangle of an upright quad as the aligned path covers its rows: by its
// exact edges as rasterRows narrows them, or else by what rasterRows walks
// on each row.
// The parts of a triangle's walked cover that do not change from row to
// row, worked out once: each edge's step as an odd whole number times a
// power of two, and for an edge along a column (b zero) its row narrowing
// bound, which every row from y = 0 down works out alike. `steps` false:
// every row is walked as rasterWalkedCover walks it.
struct WalkedSteps
{
    bool steps;
    bool column[3];
    f64 bound[3];
    SteppedForms forms;
};

struct AlignedEdges : ExactRowEdges
{
    const RasterTri* tri;  // null: nothing in the band
    bool exact;
    // Whether every edge steps along the row by a whole multiple of 2^-20:
    // else no row's edge values are exact, and the walk need not ask.
    bool gridSteps;
    s32 xs, xe;  // the columns within the scissor, for the walk
    WalkedSteps walk;
};

// Row y's covered columns of a triangle drawn alone whose edges are not all
// exact, as rasterRows takes them for the span path: from the first pixel
// its row narrowing leaves, the pixels whose edge values, stepped by serial
// additions from there, pass. Each edge's values only rise, only fall or
// stay along the row, so the pixels are one range. Without gridSteps the
// exact cover, which needs every step on the grain, is not tried.
void rasterWalkedCover(const RasterTri& t, bool gridSteps, s32 xs, s32 xe, s32 y, s32& from, s32& to)
{
    from = to = 0;
    if (y < t.y0 || y >= t.y1)
        return;
    const f64 py = y + 0.5;
    s32 xa, xb;
    f64 e[3], crossing[3];
    if (!rasterNarrowRow(t, py, xs, xe, xa, xb, e, crossing))
        return;
    s32 l = 0, h = 0;
    if ((gridSteps && rasterExactCover(e, t.ea, t.tieIn, xb - xa, l, h, crossing)) || rasterSteppedCover(e, t.ea, t.tieIn, xb - xa, l, h))
    {
        from = l + xa;
        to = h + xa;
        return;
    }
    auto covered = [&] {
        return (e[0] > 0.0 || (e[0] == 0.0 && t.tieIn[0])) && (e[1] > 0.0 || (e[1] == 0.0 && t.tieIn[1])) &&
               (e[2] > 0.0 || (e[2] == 0.0 && t.tieIn[2]));
    };
    auto step = [&] {
        e[0] += t.ea[0];
        e[1] += t.ea[1];
        e[2] += t.ea[2];
    };
    s32 px = xa;
    for (; px < xb && !covered(); ++px)
        step();
    from = px;
    for (; px < xb && covered(); ++px)
        step();
    to = px;
}

// A triangle's walked steps, where its rows need no exact cover (an edge
// steps off the grain) and its coefficients are finite.
WalkedSteps rasterWalkedSteps(const RasterTri& t, bool gridSteps)
{
    WalkedSteps w{};
    for (u32 i = 0; i < 3; ++i)
        if (!std::isfinite(t.ea[i]) || !std::isfinite(t.eb[i]) || !std::isfinite(t.ec[i]))
            return w;
    if (gridSteps)
        return w;
    w.steps = true;
    rasterSteppedForms(t.ea, w.forms);
    for (u32 i = 0; i < 3; ++i)
    {
        // For py above zero b py is b itself, a zero of b's sign, so the
        // value at x = 0 is the same on every such row.
        w.column[i] = t.eb[i] == 0.0 && t.ea[i] != 0.0;
        if (!w.column[i])
            continue;
        const f64 er = t.ea[i] * 0.5 + t.eb[i] * 0.5 + t.ec[i];
        const f64 crossing = -er / t.ea[i];
        w.bound[i] = t.ea[i] > 0.0 ? std::floor(crossing) - 1.0 : std::ceil(crossing) + 2.0;
    }
    return w;
}

// Row y's covered columns as rasterWalkedCover finds them without gridSteps,
// from the triangle's walked steps: the same narrowing (each column edge's
// bound as worked out once), the same edge values at the row's first pixel,
// and the same whole-number crossings rasterSteppedCover takes, in the same
// order; where rasterSteppedCover would decide nothing, the row is walked
// the general way.
void rasterSteppedRowCover(const RasterTri& t, const WalkedSteps& w, s32 xs, s32 xe, s32 y, s32& from, s32& to)
{
    from = to = 0;
    if (y < t.y0 || y >= t.y1)
        return;
    const f64 py = y + 0.5;
    if (!(py > 0.0))
    {
        rasterWalkedCover(t, false, xs, xe, y, from, to);
        return;
    }
    f64 lo = xs, hi = xe;
    for (u32 i = 0; i < 3; ++i)
    {
        if (t.ea[i] == 0.0)
            continue;
        const f64 v = w.column[i] ? w.bound[i]
                                  : (t.ea[i] > 0.0 ? std::floor(-(t.ea[i] * 0.5 + t.eb[i] * py + t.ec[i]) / t.ea[i]) - 1.0
                                                   : std::ceil(-(t.ea[i] * 0.5 + t.eb[i] * py + t.ec[i]) / t.ea[i]) + 2.0);
        if (t.ea[i] > 0.0)
            lo = v > lo ? v : lo;
        else
            hi = v < hi ? v : hi;
    }
    if (!(lo < hi))
        return;
    const s32 xa = s32(lo), n = s32(hi) - xa;
    f64 e[3];
    for (u32 j = 0; j < 3; ++j)
        e[j] = t.ea[j] * (xa + 0.5) + t.eb[j] * py + t.ec[j];
    s32 l, h;
    if (!rasterSteppedCoverKept(e, t.ea, w.forms, t.tieIn, n, l, h))
    {
        rasterWalkedCover(t, false, xs, xe, y, from, to);
        return;
    }
    from = l + xa;
    to = h + xa;
}

void rasterAlignedCover(const void* argument, s32 row, s32 lo[ALIGNED_MOST], s32 hi[ALIGNED_MOST])
{
    const AlignedEdges* const own = static_cast<const AlignedEdges*>(argument);
    const f64 rowY = row + 0.5;
    for (u32 k = 0; k < ALIGNED_MOST; ++k)
    {
        const AlignedEdges& o = own[k];
        if (o.tri == nullptr)
            continue;
        if (!o.exact)
        {
            if (o.walk.steps)
                rasterSteppedRowCover(*o.tri, o.walk, o.xs, o.xe, row, lo[k], hi[k]);
            else
                rasterWalkedCover(*o.tri, o.gridSteps, o.xs, o.xe, row, lo[k], hi[k]);
            continue;
        }
        rasterExactRowRange(o, row, rowY, lo[k], hi[k]);
    }
}

// Whether the aligned path may take triangles of the program at all.
bool rasterAlignedApplies(const PixelProgram& p)
{
    return g_rasterSpans.load(std::memory_order_relaxed) && g_rasterRunWrites.load(std::memory_order_relaxed) && alignedProgramApplies(p);
}

// The triangle's coordinate planes as the aligned path reads them; true where
// it takes the triangle.
bool rasterAlignedTakes(const PixelProgram& p, const RasterTri& t, AlignedTriangle& aligned)
{
    for (u32 c = 0; c < MAX_TEX_COORDS && ATTR_TEX + 3 * c + 2 < p.attrCount; ++c)
        for (u32 j = 0; j < 3; ++j)
        {
            const Plane& pl = t.planes[ATTR_TEX + 3 * c + j];
            aligned.coord[c][j] = AlignedPlane{pl.dx, pl.dy, pl.c};
        }
    return alignedPlanesApply(p, aligned);
}

// A triangle's covered columns on rows [rowFrom, rowTo) as rasterAlignedCover
// finds them, kept by each drawing thread for the next draw of the same
// triangle within the same scissor (a video's, every frame): they follow
// from its edges, tie flags and bounds and the scissor alone.
struct KeptCovers
{
    u64 used;  // when a draw last took it (0: never made)
    f64 ea[3], eb[3], ec[3];
    bool tieIn[3];
    s32 x0, x1, y0, y1;
    s32 scissor[4];
    s32 rowFrom, rowTo;
    s32 lo[EFB_HEIGHT], hi[EFB_HEIGHT];
};

// Covers a thread keeps: a draw takes one a triangle.
constexpr u32 kKeptCovers = 4 * ALIGNED_MOST;

struct KeptCoverSet
{
    u64 clock;
    KeptCovers kept[kKeptCovers];
};

bool rasterSameCoverOf(const KeptCovers& c, const RasterTri& t, const PixelProgram& p)
{
    return std::memcmp(c.ea, t.ea, sizeof c.ea) == 0 && std::memcmp(c.eb, t.eb, sizeof c.eb) == 0 && std::memcmp(c.ec, t.ec, sizeof c.ec) == 0 &&
           std::memcmp(c.tieIn, t.tieIn, sizeof c.tieIn) == 0 && c.x0 == t.x0 && c.x1 == t.x1 && c.y0 == t.y0 && c.y1 == t.y1 &&
           std::memcmp(c.scissor, p.scissor, sizeof c.scissor) == 0;
}

// The triangle's kept covers holding rows [rowFrom, rowTo), or else the
// ones taken longest ago made anew from its edges `own` (never ones taken
// for this draw: a draw takes no more than a quarter of them).
const KeptCovers& rasterKeptCovers(const RasterTri& t, const PixelProgram& p, const AlignedEdges& own, s32 rowFrom, s32 rowTo)
{
    thread_local std::unique_ptr<KeptCoverSet> t_covers;
    if (!t_covers)
        t_covers = std::make_unique<KeptCoverSet>();
    KeptCoverSet& set = *t_covers;
    KeptCovers* oldest = &set.kept[0];
    for (KeptCovers& c : set.kept)
    {
        if (c.used != 0 && c.rowFrom <= rowFrom && rowTo <= c.rowTo && rasterSameCoverOf(c, t, p))
        {
            c.used = ++set.clock;
            return c;
        }
        oldest = c.used < oldest->used ? &c : oldest;
    }
    KeptCovers& c = *oldest;
    std::memcpy(c.ea, t.ea, sizeof c.ea);
    std::memcpy(c.eb, t.eb, sizeof c.eb);
    std::memcpy(c.ec, t.ec, sizeof c.ec);
    std::memcpy(c.tieIn, t.tieIn, sizeof c.tieIn);
    c.x0 = t.x0;
    c.x1 = t.x1;
    c.y0 = t.y0;
    c.y1 = t.y1;
    std::memcpy(c.scissor, p.scissor, sizeof c.scissor);
    c.rowFrom = rowFrom;
    c.rowTo = std::max(rowFrom, rowTo);
    const AlignedEdges alone[ALIGNED_MOST] = {own};
    for (s32 row = rowFrom; row < rowTo; ++row)
    {
        s32 lo[ALIGNED_MOST] = {}, hi[ALIGNED_MOST] = {};
        rasterAlignedCover(alone, row, lo, hi);
        c.lo[row] = lo[0];
        c.hi[row] = hi[0];
    }
    c.used = ++set.clock;
    return c;
}

// The rows' covers from the triangles' kept covers (null past the last).
void rasterKeptCover(const void* argument, s32 row, s32 lo[ALIGNED_MOST], s32 hi[ALIGNED_MOST])
{
    const KeptCovers* const* covers = static_cast<const KeptCovers* const*>(argument);
    for (u32 k = 0; k < ALIGNED_MOST && covers[k] != nullptr; ++k)
    {
        lo[k] = covers[k]->lo[row];
        hi[k] = covers[k]->hi[row];
    }
}

// Triangles the aligned path takes (rasterAlignedTakes), drawn as one in
// their order: each row's pixels of the first, then of the second, and so
// on. Drawn one after the other they leave each pixel with the bytes of the
// last to cover it, and so do these rows, as the path's writes replace whole
// pixels and its shading reads nothing drawn.
void rasterAlignedDrawn(Context& ctx, const PixelProgram& p, const Band& band, const RasterTri* const* tris, AlignedTriangle* aligned, u32 count)
{
    AlignedEdges own[ALIGNED_MOST] = {};
    s32 rowFrom = band.rowTo, rowTo = band.rowFrom;
    for (u32 k = 0; k < count; ++k)
    {
        const RasterTri& t = *tris[k];
        AlignedEdges& o = own[k];
        o.tri = &t;
        o.xs = std::max(t.x0, p.scissor[0]);
        o.xe = std::min(t.x1, p.scissor[2]);
        ExactEdges ee;
        rasterExactEdges(t, p, ee);
        o.exact = ee.valid;
        o.gridSteps = rasterOnGrain(t.ea[0]) && rasterOnGrain(t.ea[1]) && rasterOnGrain(t.ea[2]);
        if (!ee.valid)
            o.walk = rasterWalkedSteps(t, o.gridSteps);
        o.lo = ee.valid ? ee.lo : o.xs;
        o.hi = ee.valid ? ee.hi : o.xe;
        o.rowLo = ee.valid ? ee.rowLo : std::max(t.y0, p.scissor[1]);
        o.rowHi = ee.valid ? ee.rowHi : std::min(t.y1, p.scissor[3]);
        for (u32 j = 0; j < ee.count && ee.valid; ++j)
            rasterAddRowEdge(o, ee, j);
        aligned[k].lo = o.lo;
        aligned[k].hi = o.hi;
        if (o.lo < o.hi)
        {
            rowFrom = std::min(rowFrom, std::max(o.rowLo, band.rowFrom));
            rowTo = std::max(rowTo, std::min(o.rowHi, band.rowTo));
        }
    }
    const KeptCovers* covers[ALIGNED_MOST] = {};
    for (u32 k = 0; k < count; ++k)
        covers[k] = &rasterKeptCovers(*tris[k], p, own[k], rowFrom, rowTo);
    alignedDraw(ctx.efbColor.data(), p, aligned, count, rowFrom, rowTo, rasterKeptCover, covers);
}

// Up to ALIGNED_MOST triangles of one draw in their order (as the clipper
// cuts an upright quad's halves into an item each), drawn as one by the
// aligned path where it takes every one of them; false, drawing nothing,
// where it does not.
bool rasterAlignedRun(Context& ctx, const PixelProgram& p, const Band& band, const RasterTri* const* tris, u32 count)
{
    AlignedTriangle aligned[ALIGNED_MOST];
    for (u32 k = 0; k < count; ++k)
        if (!rasterAlignedTakes(p, *tris[k], aligned[k]))
            return false;
    rasterAlignedDrawn(ctx, p, band, tris, aligned, count);
    return true;
}

// A triangle, or a quad's two (either may have nothing in the band), drawn
// by the aligned path where it takes them (`applies`: rasterAlignedApplies).
// rasterDrawItem draws the first whole before the second, or both together
// visiting a pixel both cover for the first, then the second; the path's
// rows draw the first's pixels of a row before the second's. A triangle the
// path does not take is drawn by rasterRows in its turn. False where it
// takes neither.
bool rasterAlignedPair(Context& ctx, const PixelProgram& p, bool applies, const Band& band, const RasterTri* first, const RasterTri* second)
{
    if (!applies)
        return false;
    const RasterTri* const tris[2] = {first != nullptr ? first : second, first != nullptr ? second : nullptr};
    AlignedTriangle aligned[2];
    bool takes[2] = {false, false};
    for (u32 k = 0; k < 2 && tris[k] != nullptr; ++k)
        takes[k] = rasterAlignedTakes(p, *tris[k], aligned[k]);
    if (!takes[0] && !takes[1])
        return false;
    if (takes[0] && (takes[1] || tris[1] == nullptr))
    {
        rasterAlignedDrawn(ctx, p, band, tris, aligned, tris[1] != nullptr ? 2 : 1);
        return true;
    }
    for (u32 k = 0; k < 2 && tris[k] != nullptr; ++k)
    {
        if (!takes[k])
            rasterRows(ctx, p, band, tris[k], 1);
        else
            rasterAlignedDrawn(ctx, p, band, &tris[k], &aligned[k], 1);
    }
    return true;
}

// An item's triangles set up for the band: a triangle, or a pair's two,
// `drawn` false where one draws nothing in it.
void rasterSetupItem(const PixelProgram& p, CullMode cull, const Band& band, const ScreenVertex* v, const ScreenItem& it, RasterTri (&t)[2],
                     bool (&drawn)[2])
{
    if (!it.pair)
    {
        drawn[0] = rasterSetup(p, cull, band, &v[it.v[0]], &v[it.v[1]], &v[it.v[2]], it.cullable, t[0]);
        drawn[1] = false;
        return;
    }
    const ScreenVertex* q = &v[it.v[0]];
#if defined(__x86_64__) || defined(__i386__)
    if (hostHasAvx2() && g_rasterPairedSetups.load(std::memory_order_relaxed))
    {
        rasterSetupPairAvx2(p, cull, band, q, it.cullable, t, drawn);
        return;
    }
#endif
    drawn[0] = rasterSetup(p, cull, band, &q[0], &q[1], &q[2], it.cullable, t[0]);
    drawn[1] = rasterSetup(p, cull, band, &q[0], &q[2], &q[3], it.cullable, t[1]);
}

// An item's set-up triangles drawn one after the other: a pair together
// where their planes are the same (as for the halves of a flat quad), else
// each whole in turn.
void rasterDrawItem(Context& ctx, const PixelProgram& p, bool applies, const Band& band, const RasterTri (&t)[2], const bool (&drawn)[2])
{
    const bool drawFirst = drawn[0], drawSecond = drawn[1];
    if ((drawFirst || drawSecond) && rasterAlignedPair(ctx, p, applies, band, drawFirst ? &t[0] : nullptr, drawSecond ? &t[1] : nullptr))
        return;
    if (drawFirst && drawSecond && rasterSamePlanes(t[0], t[1], p.attrCount))
    {
        rasterRows(ctx, p, band, t, 2);
        return;
    }
    if (drawFirst)
        rasterRows(ctx, p, band, &t[0], 1);
    if (drawSecond)
        rasterRows(ctx, p, band, &t[1], 1);
}

// ---------------------------------------------------------------- recording
// The screen vertices and items of the draw being recorded go to the end of
// the context's lists: first the vertices, then the items reading them.
u32 rasterKeepVertices(Context& ctx, u32 count)
{
    const u32 base = u32(ctx.screenVertices.size());
    ctx.screenVertices.grow(count);
    return base;
}

void rasterKeepTriangle(Context& ctx, u32 a, u32 b, u32 c, bool cullable)
{
    ctx.screenItems.push_back(ScreenItem{{a, b, c}, false, cullable});
}

// The quad (q[0], q[1], q[2], q[3]) as its two triangles (0, 1, 2) and (0, 2, 3).
void rasterKeepPair(Context& ctx, const ScreenVertex q[4], bool cullable)
{
    const u32 base = rasterKeepVertices(ctx, 4);
    std::memcpy(static_cast<void*>(&ctx.screenVertices[base]), q, 4 * sizeof(ScreenVertex));
    ctx.screenItems.push_back(ScreenItem{{base, 0, 0}, true, cullable});
}

// ---------------------------------------------------------------- clipping
// Signed distance of a clip-space vertex to one of the planes we clip at: the
// near plane (z >= -w) and the four viewport edges, plus w > 0.
f64 rasterPlaneDistance(const ClipVertex& v, u32 plane)
{
    switch (plane)
    {
    case 0: return v.clip[2] + v.clip[3];
    case 1: return v.clip[0] + v.clip[3];
    case 2: return v.clip[3] - v.clip[0];
    case 3: return v.clip[1] + v.clip[3];
    case 4: return v.clip[3] - v.clip[1];
    default: return v.clip[3] - 1e-6;
    }
}

void rasterLerp(const ClipVertex& a, const ClipVertex& b, f64 t, u32 attrCount, ClipVertex& out)
{
    for (u32 i = 0; i < 4; ++i)
        out.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
    for (u32 i = 0; i < attrCount; ++i)
        out.attr[i] = f32(a.attr[i] + (b.attr[i] - a.attr[i]) * t);
}

void rasterClippedTriangle(Context& ctx, const RasterViewport& view, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    if (!rasterFinite(a) || !rasterFinite(b) || !rasterFinite(c))
        return;
    const u32 n = ctx.program.attrCount;
    ClipVertex bufA[12], bufB[12];
    ClipVertex* in = bufA;
    ClipVertex* out = bufB;
    u32 count = 3;
    in[0] = a;
    in[1] = b;
    in[2] = c;
    for (u32 plane = 0; plane < 6 && count >= 3; ++plane)
    {
        bool allIn = true;
        for (u32 i = 0; i < count; ++i)
            allIn = allIn && rasterPlaneDistance(in[i], plane) >= 0.0;
        if (allIn)
            continue;
        u32 outCount = 0;
        for (u32 i = 0; i < count; ++i)
        {
            const ClipVertex& p0 = in[i];
            const ClipVertex& p1 = in[(i + 1) % count];
            const f64 d0 = rasterPlaneDistance(p0, plane);
            const f64 d1 = rasterPlaneDistance(p1, plane);
            if (d0 >= 0.0 && outCount < 12)
                out[outCount++] = p0;
            if ((d0 >= 0.0) != (d1 >= 0.0) && outCount < 12)
                rasterLerp(p0, p1, d0 / (d0 - d1), n, out[outCount++]);
        }
        ClipVertex* t = in;
        in = out;
        out = t;
        count = outCount;
    }
    if (count < 3)
        return;
    if (count == 3 || !g_rasterClippedPairs.load(std::memory_order_relaxed))
    {
        const u32 base = rasterKeepVertices(ctx, count);
        for (u32 i = 0; i < count; ++i)
            rasterToScreen(view, in[i], n, ctx.screenVertices[base + i]);
        for (u32 i = 1; i + 1 < count; ++i)
            rasterKeepTriangle(ctx, base, base + i, base + i + 1, true);
        return;
    }
    // The fan's triangles (0, i, i + 1) in their order, two at a time as a
    // pair (0, i, i + 1), (0, i + 1, i + 2): a pair is drawn in one pass
    // where its planes are the same, else as its triangles one after the
    // other, and either way each pixel sees the two in the fan's order.
    ScreenVertex sv[12];
    for (u32 i = 0; i < count; ++i)
        rasterToScreen(view, in[i], n, sv[i]);
    u32 i = 1;
    for (; i + 2 < count; i += 2)
    {
        const ScreenVertex q[4] = {sv[0], sv[i], sv[i + 1], sv[i + 2]};
        rasterKeepPair(ctx, q, true);
    }
    if (i + 1 < count)
    {
        const u32 base = rasterKeepVertices(ctx, 3);
        ctx.screenVertices[base] = sv[0];
        ctx.screenVertices[base + 1] = sv[i];
        ctx.screenVertices[base + 2] = sv[i + 1];
        rasterKeepTriangle(ctx, base, base + 1, base + 2, true);
    }
}

// True when a vertex lies within every plane clipping tests: a triangle of
// such vertices is drawn as it is.
#if defined(__SSE2__)
inline bool rasterUnclipped(const RasterClip& c)
{
    if (!rasterFinite(c))
        return false;
    // The distances of rasterPlaneDistance, the same sums: x + w, y + w;
    // w - x, w - y; z + w, w - 1e-6.
    const __m128d w = _mm_unpackhi_pd(c.zw, c.zw), zero = _mm_setzero_pd();
    const __m128d zw = _mm_move_sd(_mm_sub_pd(w, _mm_set1_pd(1e-6)), _mm_add_pd(c.zw, w));
    const __m128d inside =
        _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(_mm_add_pd(c.xy, w), zero), _mm_cmpge_pd(_mm_sub_pd(w, c.xy), zero)), _mm_cmpge_pd(zw, zero));
    return _mm_movemask_pd(inside) == 3;
}
#endif

inline bool rasterUnclipped(const ClipVertex& v)
{
#if defined(__SSE2__)
    return rasterUnclipped(rasterClipOf(v));
#else
    if (!rasterFinite(v))
        return false;
    for (u32 plane = 0; plane < 6; ++plane)
        if (!(rasterPlaneDistance(v, plane) >= 0.0))
            return false;
    return true;
#endif
}

// std::fmin and std::fmax where the kept value is never NaN (a start of
// 1e30, a scissor edge, or what these returned): a NaN value leaves it, as
// with the library's, and the plain compares cost no call. Only which zero
// comes back from a tie of +0 and -0 may differ, and no caller tells them
// apart (they floor, subtract and compare the bounds).
inline f64 rasterLowerOf(f64 kept, f64 value) { return value < kept ? value : kept; }
inline f64 rasterHigherOf(f64 kept, f64 value) { return value > kept ? value : kept; }

// The screen rectangle of a draw's vertices, x and y, gathered as
// rasterDrawArea takes it: `behind` once one of them lies at or behind the
// eye or too far off (the draw may then reach the whole scissor).
struct RasterDrawBounds
{
#if defined(__SSE2__)
    __m128d low = _mm_set1_pd(1e30), high = _mm_set1_pd(-1e30);
#else
    f64 low[2] = {1e30, 1e30}, high[2] = {-1e30, -1e30};
#endif
    bool behind = false;
};

#if defined(__SSE2__)
// The lower and higher of the kept values and a vertex's, as rasterLowerOf
// and rasterHigherOf take them (minpd and maxpd keep their second operand
// where the first is NaN).
inline void rasterBoundXY(RasterDrawBounds& b, __m128d xy)
{
    b.low = _mm_min_pd(xy, b.low);
    b.high = _mm_max_pd(xy, b.high);
}
#endif

// A clip-space vertex taken into the bounds.
inline void rasterBoundVertex(RasterDrawBounds& b, const RasterViewport& view, const ClipVertex& c)
{
    if (!(c.clip[3] > 1e-6) || !rasterFinite(c))
    {
        b.behind = true;
        return;
    }
    const f64 invW = 1.0 / c.clip[3];
#if defined(__SSE2__)
    rasterBoundXY(b, rasterScreenXY(view, c, _mm_set1_pd(invW)));
#else
    const f32* vp = view.vp;
    const f64 x = vp[0] + vp[2] * 0.5 + c.clip[0] * invW * vp[2] * 0.5;
    const f64 y = vp[1] + vp[3] * 0.5 - c.clip[1] * invW * vp[3] * 0.5;
    b.low[0] = rasterLowerOf(b.low[0], x);
    b.high[0] = rasterHigherOf(b.high[0], x);
    b.low[1] = rasterLowerOf(b.low[1], y);
    b.high[1] = rasterHigherOf(b.high[1], y);
#endif
}

// A quad's two triangles (a, b, c) and (a, c, d); unclipped, drawn as a pair.
// Its vertices go into `bounds` where given.
void rasterQuad(Context& ctx, const RasterViewport& view, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& d,
                RasterDrawBounds* bounds)
{
    if (!rasterUnclipped(a) || !rasterUnclipped(b) || !rasterUnclipped(c) || !rasterUnclipped(d))
    {
        if (bounds != nullptr)
            for (const ClipVertex* q : {&a, &b, &c, &d})
                rasterBoundVertex(*bounds, view, *q);
        rasterClippedTriangle(ctx, view, a, b, c);
        rasterClippedTriangle(ctx, view, a, c, d);
        return;
    }
    const u32 n = ctx.program.attrCount;
    const u32 base = rasterKeepVertices(ctx, 4);
    ScreenVertex* sv = &ctx.screenVertices[base];
#if defined(__SSE2__)
    // The four 1 / w two at a time (each lane's quotient is the scalar one).
    alignas(16) f64 invW[4];
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d wab = _mm_setr_pd(a.clip[3], b.clip[3]), wcd = _mm_setr_pd(c.clip[3], d.clip[3]);
    _mm_store_pd(invW, _mm_div_pd(one, wab));
    _mm_store_pd(invW + 2, _mm_div_pd(one, wcd));
#else
    const f64 invW[4] = {1.0 / a.clip[3], 1.0 / b.clip[3], 1.0 / c.clip[3], 1.0 / d.clip[3]};
#endif
    if (bounds != nullptr)
    {
#if defined(__SSE2__)
        // Unclipped, they are finite: their 1 / w serves.
        const ClipVertex* const q[4] = {&a, &b, &c, &d};
        for (u32 k = 0; k < 4; ++k)
            rasterBoundXY(*bounds, rasterScreenXY(view, *q[k], _mm_set1_pd(invW[k])));
        const __m128d least = _mm_set1_pd(1e-6);
        bounds->behind = bounds->behind || _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(wab, least), _mm_cmpgt_pd(wcd, least))) != 3;
#else
        for (const ClipVertex* q : {&a, &b, &c, &d})
            rasterBoundVertex(*bounds, view, *q);
#endif
    }
    rasterToScreen(view, a, invW[0], n, sv[0]);
    rasterToScreen(view, b, invW[1], n, sv[1]);
    rasterToScreen(view, c, invW[2], n, sv[2]);
    rasterToScreen(view, d, invW[3], n, sv[3]);
    ctx.screenItems.push_back(ScreenItem{{base, 0, 0}, true, true});
}

#if defined(__SSE2__)
// A quad of received vertices mapped straight to the screen where all four
// are unclipped, with no clip-space vertex kept between: the values
// rasterTransform and then rasterQuad give them. kAttrs: the colour alone, or
// the colour and one coordinate set as it is. False, with nothing kept, where
// a vertex is clipped.
template <u32 kAttrs>
bool rasterStraightQuad(Context& ctx, RasterRecordSetup& setup, const RawVertex* in, RasterDrawBounds* bounds)
{
    static_assert(kAttrs == ATTR_TEX || kAttrs == ATTR_TEX + 3, "the colour, and at most one coordinate set");
    const State& st = ctx.state;
    RasterClip c[4];
    for (u32 k = 0; k < 4; ++k)
    {
        c[k] = rasterClipOf(st, setup.transform, in[k]);
        if (!rasterUnclipped(c[k]))
            return false;
    }
    const RasterViewport& view = setup.view;
    const u32 base = u32(ctx.screenVertices.size());
    ScreenVertex* const sv = ctx.screenVertices.grow(4);
    const __m128d one = _mm_set1_pd(1.0), least = _mm_set1_pd(1e-6);
    for (u32 k = 0; k < 4; ++k)
    {
        ScreenVertex& s = sv[k];
        // 1 / w on both lanes, the quotient of the scalar division.
        const __m128d w = _mm_unpackhi_pd(c[k].zw, c[k].zw), invW = _mm_div_pd(one, w);
        const f64 inv = _mm_cvtsd_f64(invW);
        s.z = rasterScreenDepth(view.zFar + _mm_cvtsd_f64(c[k].zw) * inv * view.zRange);
        s.invW = f32(inv);
        const __m128d xy = rasterScreenXY(view, c[k].xy, invW);
        const __m128 fxy = _mm_cvtpd_ps(xy);
        s.x = _mm_cvtss_f32(fxy);
        s.y = _mm_cvtss_f32(_mm_shuffle_ps(fxy, fxy, 1));
        const __m128 colour = rasterVertexColor(st, setup.transform, in[k]);
        const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(colour), invW));
        const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(colour, colour)), invW));
        _mm_storeu_ps(s.attr + ATTR_COLOR, _mm_movelh_ps(low, high));
        if constexpr (kAttrs == ATTR_TEX + 3)
        {
            const f32* set = in[k].tex[setup.transform.texGens[0].set];
            const __m128d coords = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(set))));
            _mm_storel_pi(reinterpret_cast<__m64*>(s.attr + ATTR_TEX), _mm_cvtpd_ps(_mm_mul_pd(coords, invW)));
            // q is 1: 1 / w itself.
            s.attr[ATTR_TEX + 2] = s.invW;
        }
        if (bounds != nullptr)
        {
            rasterBoundXY(*bounds, xy);
            bounds->behind = bounds->behind || !(_mm_movemask_pd(_mm_cmpgt_pd(w, least)) & 1);
        }
    }
    ctx.screenItems.push_back(ScreenItem{{base, 0, 0}, true, true});
    return true;
}
#endif

// A draw of quads, each transformed as it is reached: mapped straight to the
// screen where kStraight (its attribute count) allows, else through its
// clip-space vertices. Vertices past the last whole quad are drawn nowhere,
// but bound the draw.
template <u32 kStraight>
void rasterKeepQuadsOf(Context& ctx, RasterRecordSetup& setup, RasterDrawBounds* bounds)
{
    const State& st = ctx.state;
    const u32 count = u32(ctx.vertices.size());
    const RawVertex* in = ctx.vertices.data();
    u32 i = 0;
    for (; i + 3 < count; i += 4)
    {
#if defined(__SSE2__)
        if constexpr (kStraight != 0)
            if (rasterStraightQuad<kStraight>(ctx, setup, in + i, bounds))
                continue;
#endif
        ClipVertex q[4];
        for (u32 k = 0; k < 4; ++k)
            rasterTransform(st, setup.transform, in[i + k], q[k]);
        rasterQuad(ctx, setup.view, q[0], q[1], q[2], q[3], bounds);
    }
    if (bounds != nullptr)
        for (; i < count; ++i)
        {
            ClipVertex c;
            rasterTransform(st, setup.transform, in[i], c);
            rasterBoundVertex(*bounds, setup.view, c);
        }
}

// A draw of quads on a kept set-up, its bounds gathered where given: quads
// of the colour alone, or of it and one coordinate set as it is (what
// sprites, text and pictures draw), are mapped straight to the screen.
void rasterKeepQuads(Context& ctx, RasterRecordSetup& setup, RasterDrawBounds* bounds)
{
    const RasterTransform& x = setup.transform;
    const u32 n = ctx.program.attrCount;
    if (x.texGenCount == 0 && n == ATTR_TEX)
        rasterKeepQuadsOf<ATTR_TEX>(ctx, setup, bounds);
    else if (x.oneSetAsItIs && n == ATTR_TEX + 3)
        rasterKeepQuadsOf<ATTR_TEX + 3>(ctx, setup, bounds);
    else
        rasterKeepQuadsOf<0>(ctx, setup, bounds);
}

bool rasterVisiblePoint(const ClipVertex& v)
{
    return rasterFinite(v) && v.clip[3] > 1e-6 && v.clip[2] + v.clip[3] >= 0.0;
}

// Points and lines become screen-aligned quads, never culled; the whole
// thing is dropped when a vertex lies behind the near plane.
void rasterPoint(Context& ctx, const RasterViewport& view, const ClipVertex& v)
{
    if (!rasterVisiblePoint(v))
        return;
    ScreenVertex s;
    rasterToScreen(view, v, ctx.program.attrCount, s);
    const f32 h = ctx.state.pointSize * 0.5f;
    ScreenVertex q[4] = {s, s, s, s};
    q[0].x -= h; q[0].y -= h;
    q[1].x += h; q[1].y -= h;
    q[2].x += h; q[2].y += h;
    q[3].x -= h; q[3].y += h;
    rasterKeepPair(ctx, q, false);
}

void rasterLine(Context& ctx, const RasterViewport& view, const ClipVertex& a, const ClipVertex& b)
{
    if (!rasterVisiblePoint(a) || !rasterVisiblePoint(b))
        return;
    ScreenVertex s0, s1;
    rasterToScreen(view, a, ctx.program.attrCount, s0);
    rasterToScreen(view, b, ctx.program.attrCount, s1);
    const f32 h = ctx.state.lineWidth * 0.5f;
    const bool wide = std::fabs(s1.x - s0.x) >= std::fabs(s1.y - s0.y);
    ScreenVertex q[4] = {s0, s1, s1, s0};
    if (wide)
    {
        q[0].y -= h; q[1].y -= h; q[2].y += h; q[3].y += h;
    }
    else
    {
        q[0].x -= h; q[1].x -= h; q[2].x += h; q[3].x += h;
    }
    rasterKeepPair(ctx, q, false);
}

inline s32 rasterBlendFactor(BlendFactor f, const s32 src[4], const u8 dst[4], u32 lane)
{
    switch (f)
    {
    case Factor_Zero: return 0;
    case Factor_One: return 255;
    case Factor_SrcColor: return src[lane];
    case Factor_InvSrcColor: return 255 - src[lane];
    case Factor_DstColor: return dst[lane];
    case Factor_InvDstColor: return 255 - dst[lane];
    case Factor_SrcAlpha: return src[3];
    case Factor_InvSrcAlpha: return 255 - src[3];
    case Factor_DstAlpha: return dst[3];
    default: return 255 - dst[3];
    }
}

u8 rasterLogic(LogicOp op, u8 s, u8 d)
{
    switch (op)
    {
    case Logic_Clear: return 0;
    case Logic_Copy: return s;
    case Logic_NoOp: return d;
    case Logic_Set: return 255;
    case Logic_Invert: return u8(~d);
    case Logic_And: return u8(s & d);
    case Logic_Or: return u8(s | d);
    default: return u8(s ^ d);
    }
}
} // namespace

void blendPixel(u8* dst, const s32 src[4], BlendMode mode, BlendFactor sf, BlendFactor df, LogicOp op, bool colorUpdate,
                bool alphaUpdate, bool rgb565)
{
    s32 r[4];
    if (mode == Blend_Blend)
    {
        s32 fs[4], fd[4];
        for (u32 l = 0; l < 4; ++l)
        {
            fs[l] = rasterBlendFactor(sf, src, dst, l);
            fd[l] = rasterBlendFactor(df, src, dst, l);
        }
        for (u32 l = 0; l < 4; ++l)
        {
            const u32 v = u32(src[l] * fs[l] + dst[l] * fd[l] + 127) / 255u;
            r[l] = v > 255 ? 255 : s32(v);
        }
    }
    else if (mode == Blend_Subtract)
    {
        for (u32 l = 0; l < 4; ++l)
        {
            const s32 v = s32(dst[l]) - src[l];
            r[l] = v < 0 ? 0 : v;
        }
    }
    else if (mode == Blend_Logic)
    {
        for (u32 l = 0; l < 4; ++l)
            r[l] = rasterLogic(op, u8(src[l]), dst[l]);
    }
    else
    {
        for (u32 l = 0; l < 4; ++l)
            r[l] = src[l];
    }
    if (colorUpdate)
    {
        if (rgb565)
        {
            dst[0] = u8((r[0] & 0xF8) | (r[0] >> 5));
            dst[1] = u8((r[1] & 0xFC) | (r[1] >> 6));
            dst[2] = u8((r[2] & 0xF8) | (r[2] >> 5));
        }
        else
        {
            dst[0] = u8(r[0]);
            dst[1] = u8(r[1]);
            dst[2] = u8(r[2]);
        }
    }
    if (alphaUpdate)
        dst[3] = u8(r[3]);
}

namespace
{
// Every primitive of the draw, in order, as screen items.
void rasterKeepPrimitives(Context& ctx, const RasterViewport& view)
{
    const u32 count = u32(ctx.transformed.size());
    const ClipVertex* v = ctx.transformed.data();
    switch (ctx.primitive)
    {
    case Primitive_Points:
        for (u32 i = 0; i < count; ++i)
            rasterPoint(ctx, view, v[i]);
        break;
    case Primitive_Lines:
        for (u32 i = 0; i + 1 < count; i += 2)
            rasterLine(ctx, view, v[i], v[i + 1]);
        break;
    case Primitive_LineStrip:
        for (u32 i = 0; i + 1 < count; ++i)
            rasterLine(ctx, view, v[i], v[i + 1]);
        break;
    case Primitive_Triangles:
        for (u32 i = 0; i + 2 < count; i += 3)
            rasterClippedTriangle(ctx, view, v[i], v[i + 1], v[i + 2]);
        break;
    case Primitive_TriangleStrip:
        // Every other triangle is flipped so that the strip keeps one winding.
        for (u32 i = 0; i + 2 < count; ++i)
        {
            if (i % 2 == 0)
                rasterClippedTriangle(ctx, view, v[i], v[i + 1], v[i + 2]);
            else
                rasterClippedTriangle(ctx, view, v[i + 1], v[i], v[i + 2]);
        }
        break;
    case Primitive_TriangleFan:
        for (u32 i = 1; i + 1 < count; ++i)
            rasterClippedTriangle(ctx, view, v[0], v[i], v[i + 1]);
        break;
    case Primitive_Quads:
        for (u32 i = 0; i + 3 < count; i += 4)
            rasterQuad(ctx, view, v[i], v[i + 1], v[i + 2], v[i + 3], nullptr);
        break;
    }
}

// Draws covering fewer pixels than this (by their screen bounds) are not
// worth waking the pool for.
constexpr f64 kRasterPoolArea = 8192.0;

// A bound of the pixels the draw may touch: its vertices' screen rectangle
// (`gathered` where its vertices were mapped, else found from them), grown
// by `grow`, within the scissor. A vertex at or behind the eye may throw its
// triangles anywhere: the whole scissor then.
f64 rasterDrawArea(const Context& ctx, const RasterViewport& view, const RasterDrawBounds* gathered, f64 grow)
{
    const PixelProgram& p = ctx.program;
    RasterDrawBounds found;
    if (gathered == nullptr)
        for (const ClipVertex& c : ctx.transformed)
        {
            rasterBoundVertex(found, view, c);
            if (found.behind)
                break;
        }
    const RasterDrawBounds& bounds = gathered != nullptr ? *gathered : found;
    if (bounds.behind)
        return f64(p.scissor[2] - p.scissor[0]) * f64(p.scissor[3] - p.scissor[1]);
#if defined(__SSE2__)
    f64 minX = _mm_cvtsd_f64(bounds.low), minY = _mm_cvtsd_f64(_mm_unpackhi_pd(bounds.low, bounds.low));
    f64 maxX = _mm_cvtsd_f64(bounds.high), maxY = _mm_cvtsd_f64(_mm_unpackhi_pd(bounds.high, bounds.high));
#else
    f64 minX = bounds.low[0], minY = bounds.low[1], maxX = bounds.high[0], maxY = bounds.high[1];
#endif
    minX = rasterHigherOf(f64(p.scissor[0]), minX - grow);
    minY = rasterHigherOf(f64(p.scissor[1]), minY - grow);
    maxX = rasterLowerOf(f64(p.scissor[2]), maxX + grow);
    maxY = rasterLowerOf(f64(p.scissor[3]), maxY + grow);
    if (!(minX < maxX) || !(minY < maxY))
        return 0.0;
    return (maxX - minX) * (maxY - minY);
}

// Each new item's rows: those of its vertices' bounds within the scissor,
// rounded outwards as a triangle's set-up rounds them, so that no row a
// triangle of the item may draw is left out. Returns the rows from the
// first any of them reaches to the last (none: an empty run).
Band rasterKeepRows(Context& ctx, u32 firstItem)
{
    Band reached{0, 0};
    const ScreenVertex* v = ctx.screenVertices.data();
    const s32* scissor = ctx.program.scissor;
    for (u32 i = firstItem; i < u32(ctx.screenItems.size()); ++i)
    {
        ScreenItem& it = ctx.screenItems[i];
        f64 minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
#if defined(__SSE2__)
        if (it.pair)
        {
            // The same lower and higher of each vertex in turn, x and y on a
            // lane each (minpd and maxpd keep their second operand where the
            // first is NaN, as rasterLowerOf and rasterHigherOf keep theirs).
            __m128d low = _mm_set1_pd(1e30), high = _mm_set1_pd(-1e30);
            for (u32 k = 0; k < 4; ++k)
            {
                const __m128d xy = _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v[it.v[0] + k].x)));
                low = _mm_min_pd(xy, low);
                high = _mm_max_pd(xy, high);
            }
            minX = _mm_cvtsd_f64(low);
            minY = _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
            maxX = _mm_cvtsd_f64(high);
            maxY = _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
        }
        else
#endif
            for (u32 k = 0; k < (it.pair ? 4u : 3u); ++k)
            {
                const ScreenVertex& sv = v[it.pair ? it.v[0] + k : it.v[k]];
                minX = rasterLowerOf(minX, f64(sv.x));
                maxX = rasterHigherOf(maxX, f64(sv.x));
                minY = rasterLowerOf(minY, f64(sv.y));
                maxY = rasterHigherOf(maxY, f64(sv.y));
            }
        minY = rasterHigherOf(f64(scissor[1]), minY);
        maxY = rasterLowerOf(f64(scissor[3]), maxY);
        if (!(minY < maxY))
            continue;  // no rows: drawn nowhere
        // At or above zero within the scissor: truncation floors.
        const s32 y0 = s32(minY), y1 = rasterCeilOfPositive(maxY);
        it.rowStart = y0 < scissor[1] ? scissor[1] : y0;
        it.rowEnd = y1 < scissor[3] ? y1 : scissor[3];
        minX = rasterHigherOf(f64(scissor[0]), minX);
        maxX = rasterLowerOf(f64(scissor[2]), maxX);
        it.rowWidth = minX < maxX ? rasterCeilOfPositive(maxX - minX) : 0;
        if (it.rowStart < it.rowEnd)
            reached = reached.rowFrom < reached.rowTo ? Band{std::min(reached.rowFrom, it.rowStart), std::max(reached.rowTo, it.rowEnd)}
                                                      : Band{it.rowStart, it.rowEnd};
    }
    return reached;
}

// True when one of the rows [start, end) belongs to the band.
bool rasterRowsMeetBand(s32 start, s32 end, const Band& band) { return std::max(start, band.rowFrom) < std::min(end, band.rowTo); }

// Every item of one recorded draw over the rows of one band.
void rasterRecordedDraw(Context& ctx, const ScreenVertex* v, const ScreenItem* items, u32 last, const RecordedDraw& d, const Band& band)
{
    const u32 end = d.firstItem + d.itemCount;
    const PixelProgram& p = *d.program;
    auto meets = [&](u32 i) { return rasterRowsMeetBand(items[i].rowStart, items[i].rowEnd, band); };
    // The band's next item (of this draw or a later one), whose vertices are
    // asked for while this one is drawn: the recording thread wrote them,
    // often on another core, and the set-up would wait for them.
    u32 next = d.firstItem;
    while (next < end && !meets(next))
        ++next;
    // The band's item after `next` (of this draw or a later one), whose
    // vertices are asked for as `next` is taken.
    auto take = [&] {
        for (++next; next < last && !meets(next); ++next)
        {
        }
        if (next < last)
        {
            const ScreenItem& ahead = items[next];
            for (u32 k = 0; k < (ahead.pair ? 4u : 3u); ++k)
            {
                const char* at = reinterpret_cast<const char*>(&v[ahead.pair ? ahead.v[0] + k : ahead.v[k]]);
                __builtin_prefetch(at);
                __builtin_prefetch(at + 64);
            }
        }
    };
    // Where the aligned path may take the draw's triangles, an item and the
    // next of the band whose rows meet its rows (the halves of a quad the
    // clipper cut) are drawn as one where it takes them all; else the next
    // keeps its set-up for its turn.
    const bool runs = rasterAlignedApplies(p);
    RasterTri sets[2][2];
    bool drawnOf[2][2];
    u32 cur = 0;
    bool held = false;
    while (next < end)
    {
        const ScreenItem& it = items[next];
        take();
        if (!held)
            rasterSetupItem(p, d.cull, band, v, it, sets[cur], drawnOf[cur]);
        held = false;
        const ScreenItem* const after = next < end ? &items[next] : nullptr;
        if (runs && after != nullptr && std::max(it.rowStart, after->rowStart) < std::min(it.rowEnd, after->rowEnd))
        {
            rasterSetupItem(p, d.cull, band, v, *after, sets[cur ^ 1], drawnOf[cur ^ 1]);
            const RasterTri* run[ALIGNED_MOST];
            u32 count = 0;
            for (u32 s = 0; s < 2; ++s)
                for (u32 k = 0; k < 2; ++k)
                    if (drawnOf[cur ^ s][k])
                        run[count++] = &sets[cur ^ s][k];
            if (count != 0 && rasterAlignedRun(ctx, p, band, run, count))
            {
                take();
                continue;
            }
            held = true;
        }
        rasterDrawItem(ctx, p, runs, band, sets[cur], drawnOf[cur]);
        cur ^= held ? 1u : 0u;
    }
}

// A job's bands come in tiers of one band a drawing thread, each tier's cut
// to twice the work of the next one's (rasterCutRows), and a thread takes
// the bands of a tier before those of the next (rasterTakeBand): one that
// gets less time (or lighter rows) takes fewer, and the threads end close
// together on the small ones. Draws handed on are followed by the bands of
// the next: two tiers. A sync waits for its last band: its small ones are
// smaller yet.
constexpr u32 kRasterHandOnTiers = 2;
constexpr u32 kRasterSyncTiers = 3;
constexpr u32 kRasterMaxBands = MAX_DRAW_THREADS * kRasterSyncTiers;

// Recorded draws with their items and vertices, cut into bands of whole
// rows, band b drawing rows [rowCut[b], rowCut[b + 1]).
struct RecordedJob
{
    Context* ctx;
    const RecordedDraw* draws;
    u32 drawCount;
    const ScreenItem* items;
    u32 itemCount;
    const ScreenVertex* vertices;
    const RecordedCopy* copies;
    u32 copyCount;
    s32 rowCut[kRasterMaxBands + 1];
    u32 tiers;      // of bandCount / tiers bands each
    Band itemRows;  // the rows from the first any item reaches to the last
    // Per band: the thread that last drew its middle row, and whether a
    // call of the job has taken it (rasterTakeBand).
    u8 home[kRasterMaxBands];
    std::atomic<u8> taken[kRasterMaxBands];
    // The job still drawn when this one started (runBandJobAfter, or a hand
    // on at the cap), or null: a band of this one draws only once that job's
    // bands over its rows are drawn, as each sets its flag when its rows are
    // done.
    const RecordedJob* after;
    u32 bandCount;
    std::atomic<u8> drawn[kRasterMaxBands];
};

// True once the bands of the job before this one over these rows are drawn.
// Acquire, against the release of each flag: their pixels are then this
// thread's to blend over.
bool rasterRowsDrawnBefore(const RecordedJob& job, const Band& rows)
{
    const RecordedJob& before = *job.after;
    for (u32 b = 0; b < before.bandCount; ++b)
    {
        const Band theirs = before.bandCount > 1 ? Band{before.rowCut[b], before.rowCut[b + 1]} : Band{0, s32(EFB_HEIGHT)};
        if (rasterRowsMeetBand(theirs.rowFrom, theirs.rowTo, rows) && before.drawn[b].load(std::memory_order_acquire) == 0)
            return false;
    }
    return true;
}

// Waits for the bands of the job before over these rows. Each is taken by a
// thread drawing it, or is still to be taken by one of the pool's threads,
// which take what is left of the older jobs before any band of this one; and
// they wait in turn only for the bands of the jobs before theirs, the oldest
// job still drawn for none, so this ends. On a host that gives those threads
// no core it lets them have this one.
void rasterWaitRowsBefore(const RecordedJob& job, const Band& rows)
{
    struct Wait
    {
        const RecordedJob& job;
        const Band& rows;
    } wait{job, rows};
    waitAsThePool([](const void* w) { return rasterRowsDrawnBefore(static_cast<const Wait*>(w)->job, static_cast<const Wait*>(w)->rows); },
                  &wait);
}

// The work of band b (of `bands` in `tiers`) and of the bands before it, in
// shares of the least (rasterCutRows): each tier's bands twice the next one's.
inline s64 rasterBandShare(u32 b, u32 bands, u32 tiers) { return s64(1) << (tiers - 1 - b / (bands / tiers)); }
inline s64 rasterSharesBefore(u32 b, u32 bands, u32 tiers)
{
    const u32 per = bands / tiers, tier = b / per;
    // Whole tiers of per << (tiers - 1 - t) shares each, then b's own.
    return s64(per) * ((s64(1) << tiers) - (s64(1) << (tiers - tier))) + s64(b - tier * per) * rasterBandShare(b, bands, tiers);
}

// The band a call of the job draws, whatever band the pool gave it: of the
// bands no other call took, the first whose rows this thread drew last (its
// cache holds them; from band to band and job to job each thread keeps to
// the same rows), else the first; a tier's bands before the next tier's, so
// that the threads still end close together. After a job still drawn, those
// whose rows it has drawn come first, in the same order, so that no thread
// waits while another band could be drawn, and none takes a large band
// last only because its rows were done last. The pool makes as many calls
// as there are bands, and each call takes one flag by its exchange, so every
// band is drawn once: a call that found every flag taken would mean `bands`
// flags taken by the other `bands - 1` calls. Relaxed order is enough: a
// flag only says who draws the band; its inputs (the job's fields, homes
// and cleared flags) reach the thread through the pool's start of the job,
// and its pixels reach the caller through the pool's count of bands drawn.
u32 rasterTakeBand(RecordedJob& job, u32 bands)
{
    const u32 self = poolThreadNumber();
    auto take = [&](u32 b) { return job.taken[b].load(std::memory_order_relaxed) == 0 && job.taken[b].exchange(1, std::memory_order_relaxed) == 0; };
    const u32 per = bands / job.tiers;
    for (bool drawnBefore : {job.after != nullptr, false})
        for (u32 from = 0; from < bands; from += per)
        {
            const u32 to = from + per;
            for (bool home : {true, false})
                for (u32 b = from; b < to; ++b)
                    if ((!home || job.home[b] == self) && (!drawnBefore || rasterRowsDrawnBefore(job, Band{job.rowCut[b], job.rowCut[b + 1]})) &&
                        take(b))
                        return b;
        }
    return bands;  // never: see above
}

// The jobs the pool draws while later draws are recorded, taken in turn: a
// job's fields are read by its own bands and by those of the job after it
// (rasterRowsDrawnBefore), so that the one a new job takes, three before it,
// is free once the job before the new one's last is drawn (rasterHandOn).
RecordedJob g_drawingJobs[3];
u32 g_nextDrawingJob = 0;
// The job of the draws handed on last (Context::drawing).
RecordedJob* g_drawingJob = &g_drawingJobs[0];

// Every recorded draw in its order over the rows of one band: each pixel
// sees the draws' operations in the order they were made. Texel memory
// stays as it is over the whole job: the draws of one are recorded between
// syncs, and texels rewritten on the CPU reach a draw only through a sync
// (which draws what was recorded before it), or, on one thread, only
// between draws, each of which is then a job of its own. The texture copies
// of a job write only texels none of its draws sample. So each decoded
// copy is compared with its texels once a job, not once a triangle.
void rasterRecordedJob(void* argument, u32 band, u32 bands)
{
    const TexDrawScope texelsFixed;
    RecordedJob& job = *static_cast<RecordedJob*>(argument);
    if (bands > 1)
        band = rasterTakeBand(job, bands);
    const Band rows = bands > 1 ? Band{job.rowCut[band], job.rowCut[band + 1]} : Band{0, s32(EFB_HEIGHT)};
    if (job.after != nullptr)
        rasterWaitRowsBefore(job, rows);
    // The copies recorded among the draws, each in its place, over the same
    // rows (cut on multiples of four when there are copies).
    u32 copied = 0;
    for (u32 i = 0; i < job.drawCount; ++i)
    {
        if (job.draws[i].copiesBefore > copied)
        {
            texCopyRows(job.copies + copied, job.draws[i].copiesBefore - copied, rows.rowFrom, rows.rowTo);
            copied = job.draws[i].copiesBefore;
        }
        if (rasterRowsMeetBand(job.draws[i].rowStart, job.draws[i].rowEnd, rows))
            rasterRecordedDraw(*job.ctx, job.vertices, job.items, job.itemCount, job.draws[i], rows);
    }
    if (job.copyCount > copied)
        texCopyRows(job.copies + copied, job.copyCount - copied, rows.rowFrom, rows.rowTo);
    // The band's rows that the items and copies reach now lie in this
    // thread's cache.
    const s32 from = std::max(job.itemRows.rowFrom, rows.rowFrom), to = std::min(job.itemRows.rowTo, rows.rowTo);
    if (from < to)
        noteRowsDrawn(u32(from), u32(to));
    // Release: a band of a later job over these rows reads them after this.
    job.drawn[band].store(1, std::memory_order_release);
}

// Cuts the rows into `bands` runs of rows by their work (each row weighed by
// the widths of the items reaching it, plus a little for the row itself), so
// that a small item's rows mostly fall to one band. The bands are taken by
// whichever thread is free, tier by tier (rasterTakeBand), each tier's bands
// with twice the work of the next one's, so that the threads end close
// together on the small ones.
// An item a cut splits is set up and started in both bands: each cut goes to
// the row near its share's end (by no more than half the smaller band's work
// either way) where the items split and the work moved cost the least, so
// that lines of text and rows of sprites are mostly cut between them.
// With copies, their rows weigh too (a copied pixel costs a fraction of a
// drawn one), and the cuts fall on multiples of four rows, so that each of a
// copy's rows of tiles lies in one band.
void rasterCutRows(const ScreenItem* items, u32 itemCount, const RecordedCopy* copies, u32 copyCount, u32 bands, u32 tiers, s32* rowCut)
{
    constexpr s64 kRowCost = 8;
    // An item set up and started in a second band: about what drawing this
    // many pixels of a small sprite's costs.
    constexpr s64 kSplitCost = 96;
    // change[y]: the change of a row's work from row y - 1 to row y; split[y]:
    // that of the count of items a cut at row y splits (those with rows
    // before y and from y on).
    s64 change[EFB_HEIGHT + 1] = {};
    s32 split[EFB_HEIGHT + 1] = {};
    for (u32 i = 0; i < itemCount; ++i)
    {
        const ScreenItem& it = items[i];
        if (it.rowStart >= it.rowEnd)
            continue;
        change[it.rowStart] += it.rowWidth + kRowCost;
        change[it.rowEnd] -= it.rowWidth + kRowCost;
        ++split[it.rowStart + 1];
        --split[it.rowEnd];
    }
    for (u32 i = 0; i < copyCount; ++i)
    {
        const u32* src = copies[i].setup.src;
        change[src[1]] += s64(src[2]) / COPIED_PIXELS_PER_DRAWN + kRowCost;
        change[src[1] + src[3]] -= s64(src[2]) / COPIED_PIXELS_PER_DRAWN + kRowCost;
    }
    const s32 grain = copyCount > 0 ? 4 : 1;
    // before[y]: the work of rows [0, y); splits[y]: the items a cut at y splits.
    s64 before[EFB_HEIGHT + 1];
    s32 splits[EFB_HEIGHT + 1];
    s64 weight = 0;
    s32 open = 0;
    before[0] = 0;
    splits[0] = 0;
    for (u32 y = 0; y < EFB_HEIGHT; ++y)
    {
        weight += change[y];
        before[y + 1] = before[y] + weight;
        open += split[y + 1];
        splits[y + 1] = open;
    }
    const s64 total = before[EFB_HEIGHT];
    // Band b ends where the shares of bands 0..b-1 end: `shares(b)` of `whole`.
    const s64 whole = rasterSharesBefore(bands - 1, bands, tiers) + rasterBandShare(bands - 1, bands, tiers);
    auto shares = [&](u32 k) { return rasterSharesBefore(k, bands, tiers); };
    const bool avoid = g_rasterSplitAvoidingCuts.load(std::memory_order_relaxed);
    rowCut[0] = 0;
    s32 end = 1;  // the first row whose work reaches the share being cut
    for (u32 b = 1; b < bands; ++b)
    {
        // Rows [0, end) hold band b - 1's share: as rows are added one by
        // one, the first end on the grain (or the last row) where they do.
        while (end < s32(EFB_HEIGHT) && before[end] * whole < total * shares(b))
            ++end;
        const s32 target = std::min((end + grain - 1) / grain * grain, s32(EFB_HEIGHT));
        // A row's cost: the items it splits, each as kSplitCost of work,
        // and the work it moves from one band to the other, counted at a
        // quarter (the threads' later bands take up most of it), all as a
        // multiple of `whole`. A cut strays no further than half the smaller
        // band's share of the total; the rows nearest the share's end are
        // asked first, those above before those below, and no further than
        // the work moved alone costs more than the best row found.
        const s64 slack = total * std::min(rasterBandShare(b - 1, bands, tiers), rasterBandShare(b, bands, tiers)) / 2;
        const s64 aim = before[target] * whole;
        auto cost = [&](s32 y) {
            const s64 moved = before[y] * whole - aim;
            return s64(splits[y]) * kSplitCost * 4 * whole + (moved < 0 ? -moved : moved);
        };
        s32 best = target;
        s64 least = cost(target);
        bool seekAbove = avoid, seekBelow = avoid;
        for (s32 d = grain; (seekAbove || seekBelow) && least > 0; d += grain)
        {
            const s32 above = target - d, below = target + d;
            seekAbove = seekAbove && above > rowCut[b - 1] && aim - before[above] * whole <= std::min(slack, least);
            seekBelow = seekBelow && below < s32(EFB_HEIGHT) && before[below] * whole - aim <= std::min(slack, least);
            if (seekAbove && cost(above) < least)
            {
                best = above;
                least = cost(above);
            }
            if (seekBelow && cost(below) < least)
            {
                best = below;
                least = cost(below);
            }
        }
        rowCut[b] = std::max(best, rowCut[b - 1]);
    }
    rowCut[bands] = s32(EFB_HEIGHT);
}

// The program is about to be compiled anew while recorded draws read it:
// they get a copy of it.
void rasterKeepProgram(Context& ctx)
{
    if (ctx.keptCount == KEPT_PROGRAMS)
    {
        drawRecorded(ctx);
        return;
    }
    if (ctx.keptCount == ctx.keptPrograms.size())
        ctx.keptPrograms.push_back(std::make_unique<PixelProgram>());
    PixelProgram& kept = *ctx.keptPrograms[ctx.keptCount++];
    const PixelProgram& p = ctx.program;
    std::memcpy(static_cast<void*>(&kept), &p, sizeof(PixelProgram));
    for (size_t i = ctx.recorded.size(); i > 0 && ctx.recorded[i - 1].program == &p; --i)
        ctx.recorded[i - 1].program = &kept;
}

// A job over the given lists: with more than one band (`tiers` of them a
// thread), their rows cut and each band's home found.
void rasterFillJob(Context& ctx, const std::vector<RecordedDraw>& draws, const RecordList<ScreenItem>& items, const ScreenVertex* vertices,
                   const std::vector<RecordedCopy>& copies, u32 bands, u32 tiers, RecordedJob& job)
{
    // The texels every draw samples and the texels every copy writes are
    // the caller's until the job is drawn.
    if constexpr (kChecksCallerRanges)
    {
        const PixelProgram* checked = nullptr;
        for (const RecordedDraw& d : draws)
            if (d.program != checked)
            {
                checked = d.program;
                for (const Sampler& smp : checked->samplers)
                    if (smp.valid)
                        checkCallerRange(smp.data, smp.size, false);
            }
        for (const RecordedCopy& c : copies)
            checkCallerRange(c.dest, c.bytes, true);
    }
    job.ctx = &ctx;
    job.draws = draws.data();
    job.drawCount = u32(draws.size());
    job.items = items.data();
    job.itemCount = u32(items.size());
    job.vertices = vertices;
    job.copies = copies.data();
    job.copyCount = u32(copies.size());
    job.after = nullptr;
    job.bandCount = bands;
    job.tiers = tiers;
    for (u32 b = 0; b < bands; ++b)
        job.drawn[b].store(0, std::memory_order_relaxed);
    // Noted only while the pool has helpers (noteRowsDrawn).
    job.itemRows = {s32(EFB_HEIGHT), 0};
    if (getDrawThreads() > 1)
    {
        for (const ScreenItem& it : items)
            if (it.rowStart < it.rowEnd)
                job.itemRows = {std::min(job.itemRows.rowFrom, it.rowStart), std::max(job.itemRows.rowTo, it.rowEnd)};
        for (const RecordedCopy& c : copies)
            if (c.setup.src[3] > 0)
                job.itemRows = {std::min(job.itemRows.rowFrom, s32(c.setup.src[1])),
                                std::max(job.itemRows.rowTo, s32(c.setup.src[1] + c.setup.src[3]))};
    }
    if (bands > 1)
    {
        rasterCutRows(job.items, job.itemCount, job.copies, job.copyCount, bands, tiers, job.rowCut);
        for (u32 b = 0; b < bands; ++b)
        {
            job.home[b] = u8(rowsDrawnBy(u32(job.rowCut[b] + job.rowCut[b + 1]) / 2));
            job.taken[b].store(0, std::memory_order_relaxed);
        }
    }
}

// The draws handed on before the last are drawn when this returns.
void rasterFinishDrawnBefore(Context& ctx)
{
    if (ctx.drawnBefore == 0)
        return;
    finishBandJob(ctx.drawnBefore);
    ctx.drawnBefore = 0;
}

// The draws handed to the pool are drawn when this returns.
void rasterFinishDrawing(Context& ctx)
{
    rasterFinishDrawnBefore(ctx);
    if (ctx.drawing == 0)
        return;
    finishBandJob(ctx.drawing);
    ctx.drawing = 0;
}

// The recorded draws go to the pool, to be drawn there while the next are
// recorded, once they hold this many vertices or pixels (by their bounds)
// and the pool is done with the last ones; while it is not, more are
// recorded, up to their cap. A sync draws them whatever they hold.
constexpr u32 kRasterHandOnVertices = RECORDED_VERTICES / 2;
constexpr f64 kRasterHandOnArea = 65536.0;

// True while the pool is still drawing the draws handed to it.
bool rasterStillDrawing(Context& ctx)
{
    if (ctx.drawing != 0 && bandJobDone(ctx.drawing))
        ctx.drawing = 0;
    return ctx.drawing != 0;
}

// The recording lists start empty (their draws drawn, handed on or dropped).
void rasterForgetRecorded(Context& ctx)
{
    ctx.recorded.clear();
    ctx.screenItems.clear();
    ctx.screenVertices.clear();
    ctx.keptCount = 0;
    ctx.recordedArea = 0.0;
    ctx.recordedCopies.clear();
    ctx.sampledSpan[0] = ctx.sampledSpan[1] = nullptr;
}

// Hands the recorded draws to the pool, to be drawn there while the caller
// records more (in their order after the draws the pool was drawing). While
// the pool still draws the draws handed on last, and neither those nor these
// hold a copy (a copy writes texels the other's draws may sample, whatever
// their rows), these start on the rows it is done with, after what is left
// of the last, and the caller goes back to recording at once: the lists of
// the last become the ones drawn before, and the recording takes those of
// the draws drawn before them, which are drawn by then.
// Draws not worth the pool are drawn at once by the caller alone.
void rasterHandOn(Context& ctx)
{
    rasterFinishDrawnBefore(ctx);
    const bool after = ctx.recordedCopies.empty() && g_drawingJob->copyCount == 0 && rasterStillDrawing(ctx);
    if (!after)
        rasterFinishDrawing(ctx);
    if (ctx.recordedArea < kRasterPoolArea)
    {
        drawRecorded(ctx);
        return;
    }
    // The next draw may compile the context's program anew while the pool
    // reads it: the draws reading it get a copy.
    if (ctx.recorded.back().program == &ctx.program)
    {
        if (ctx.keptCount == KEPT_PROGRAMS)
        {
            drawRecorded(ctx);
            return;
        }
        rasterKeepProgram(ctx);
    }
    RecordedJob* const before = g_drawingJob;
    if (after)
    {
        // The lists of the draws drawn before are free (and without copies
        // the copy lists hold none).
        std::swap(ctx.drawingDraws, ctx.drawnBeforeDraws);
        std::swap(ctx.drawingItems, ctx.drawnBeforeItems);
        std::swap(ctx.drawingVertices, ctx.drawnBeforeVertices);
        std::swap(ctx.drawingPrograms, ctx.drawnBeforePrograms);
        ctx.drawnBefore = ctx.drawing;
    }
    std::swap(ctx.recorded, ctx.drawingDraws);
    std::swap(ctx.screenItems, ctx.drawingItems);
    std::swap(ctx.screenVertices, ctx.drawingVertices);
    std::swap(ctx.keptPrograms, ctx.drawingPrograms);
    std::swap(ctx.recordedCopies, ctx.drawingCopies);
    std::swap(ctx.copiedSpan, ctx.drawingCopiedSpan);
    rasterForgetRecorded(ctx);
    const u32 bands = getDrawThreads() * kRasterHandOnTiers;
    g_nextDrawingJob = (g_nextDrawingJob + 1) % 3;
    g_drawingJob = &g_drawingJobs[g_nextDrawingJob];
    rasterFillJob(ctx, ctx.drawingDraws, ctx.drawingItems, ctx.drawingVertices.data(), ctx.drawingCopies, bands, kRasterHandOnTiers, *g_drawingJob);
    g_drawingJob->after = after ? before : nullptr;
    ctx.drawing = startBandJobAfter(after ? ctx.drawnBefore : 0, rasterRecordedJob, g_drawingJob, bands);
}

// Asks for the cache lines the next writes of [from, from + bytes) go to
// as the writer's own (at most a few lines).
inline void rasterAskToWrite(const void* from, size_t bytes)
{
    constexpr size_t kLines = 12;
    const uintptr_t first = reinterpret_cast<uintptr_t>(from) & ~uintptr_t(63);
    const uintptr_t end = std::min(reinterpret_cast<uintptr_t>(from) + bytes, first + kLines * 64);
    for (uintptr_t at = first; at < end; at += 64)
        asm volatile("prefetchw %0" : : "m"(*reinterpret_cast<const char*>(at)));
}

template <typename List>
void rasterAskListRoom(const List& list, size_t count)
{
    const size_t room = std::min(count, list.capacity() - list.size());
    if (room > 0)
        rasterAskToWrite(list.data() + list.size(), room * sizeof(list[0]));
}

// The recording lists' room for a draw of the same size as the last: the
// drawing threads read these lines when they last held draws, and a write
// to a line other cores hold waits for their copies to go. Asked for while
// the next draw's vertices come in, the lines are the caller's by the time
// it records them.
void rasterAskRoom(Context& ctx, u32 items, u32 vertices)
{
    rasterAskListRoom(ctx.recorded, 1);
    rasterAskListRoom(ctx.screenItems, items);
    rasterAskListRoom(ctx.screenVertices, vertices);
}
} // namespace

void drawRecorded(Context& ctx)
{
    // Only the thread the context is current on records draws, and only it
    // may draw them: a sync from another thread (a callback on the command
    // stream's worker) leaves them to it. It still waits for the draws the
    // owner handed to the pool, which may be writing the frame buffer it is
    // about to read (a display copy done by the caller alone joins no job).
    // The thread is asked first: only the owner may even look at the list.
    if (ctx.currentThread.load(std::memory_order_relaxed) != std::this_thread::get_id())
    {
        waitBandJobs();
        return;
    }
    if (ctx.recorded.empty() && ctx.recordedCopies.empty() && ctx.drawing == 0 && ctx.drawnBefore == 0)
        return;
    RecordedJob job;
    const u32 threads = getDrawThreads();
    const u32 bands = ctx.recordedArea >= kRasterPoolArea && threads > 1 ? threads * kRasterSyncTiers : 1;
    // Draws after those the pool still draws start on the rows the pool is
    // done with, but only without copies: a copy of either job writes texels
    // the other's draws may sample, whatever their rows.
    const bool after = bands > 1 && !ctx.recorded.empty() && ctx.recordedCopies.empty() && g_drawingJob->copyCount == 0 && rasterStillDrawing(ctx);
    if (!after)
    {
        rasterFinishDrawing(ctx);
        if (ctx.recorded.empty() && ctx.recordedCopies.empty())
            return;
    }
    rasterFillJob(ctx, ctx.recorded, ctx.screenItems, ctx.screenVertices.data(), ctx.recordedCopies, bands, kRasterSyncTiers, job);
    if (after)
    {
        job.after = g_drawingJob;
        runBandJobAfter(ctx.drawing, rasterRecordedJob, &job, bands);
        ctx.drawing = 0;
    }
    else if (bands > 1)
        runBandJob(rasterRecordedJob, &job, bands);
    else
        rasterRecordedJob(&job, 0, 1);
    dropRecorded(ctx);
}

void dropRecorded(Context& ctx)
{
    rasterFinishDrawing(ctx);
    rasterForgetRecorded(ctx);
}

void drawPrimitive(Context& ctx)
{
    // The state is compared with the program's once, and not at all where
    // nothing changed it since it last matched: keeping the program for the
    // recorded draws changes neither.
    if (!(ctx.programValid && (ctx.programChanges == ctx.stateChanges || rasterSameProgramState(ctx.programState, ctx.state))))
    {
        if (!ctx.recorded.empty() && ctx.recorded.back().program == &ctx.program)
            rasterKeepProgram(ctx);
        rasterCompile(ctx);
    }
    ctx.programChanges = ctx.stateChanges;
    if (ctx.program.missingTexture)
    {
        reportMisuse(Misuse_BadTexture, "draw samples a map without a usable texture");
        return;
    }
    if (ctx.program.zCompare && ctx.program.zUpdate)
        depthRowsForget(ctx);
    // Texels a recorded copy writes are sampled once it is made.
    if (!ctx.recordedCopies.empty())
        for (const Sampler& smp : ctx.program.samplers)
            if (smp.valid && texSpanMeets(ctx.copiedSpan, smp.data, smp.data + smp.size))
            {
                drawRecorded(ctx);
                break;
            }
    const State& st = ctx.state;
    RasterRecordSetup& setup = rasterRecordSetup(ctx);
    const u32 firstItem = u32(ctx.screenItems.size());
    const u32 firstVertex = u32(ctx.screenVertices.size());
    const RasterViewport& view = setup.view;
    // One thread draws each draw at once (what it covers only matters to
    // the pool).
    const bool pooled = getDrawThreads() > 1;
    // On a kept set-up a draw of quads maps each quad as it is reached,
    // gathering its bounds on the way; any other draw is transformed whole
    // first, and bounded from its clip-space vertices.
    const bool quads = ctx.primitive == Primitive_Quads && g_rasterKeptRecordSetups.load(std::memory_order_relaxed);
    RasterDrawBounds bounds;
    if (quads)
        rasterKeepQuads(ctx, setup, pooled ? &bounds : nullptr);
    else
    {
        const u32 count = u32(ctx.vertices.size());
        ctx.transformed.resize(count);
        for (u32 i = 0; i < count; ++i)
            rasterTransform(st, setup.transform, ctx.vertices[i], ctx.transformed[i]);
        rasterKeepPrimitives(ctx, view);
    }
    const u32 itemCount = u32(ctx.screenItems.size()) - firstItem;
    if (itemCount == 0)
        return;
    const Band reached = rasterKeepRows(ctx, firstItem);
    const u32 vertexCount = u32(ctx.screenVertices.size()) - firstVertex;
    // A draw on the program and culling of the draw recorded just before it,
    // with no copy between them, goes on as more items of that draw: each
    // pixel still sees the items in their order, and a band walks the items
    // of one draw instead of setting up a draw of its own for every one of
    // them (sprites drawn one quad a draw). The program is the same one
    // unchanged: a compile in between gives the draws before it a copy.
    RecordedDraw* const joined = ctx.recorded.empty() ? nullptr : &ctx.recorded.back();
    if (joined != nullptr && joined->program == &ctx.program && joined->cull == st.cull && joined->copiesBefore == ctx.recordedCopies.size() &&
        joined->firstItem + joined->itemCount == firstItem && g_rasterJoinedDraws.load(std::memory_order_relaxed))
    {
        joined->itemCount += itemCount;
        if (reached.rowFrom < reached.rowTo)
        {
            const bool any = joined->rowStart < joined->rowEnd;
            joined->rowStart = any ? std::min(joined->rowStart, reached.rowFrom) : reached.rowFrom;
            joined->rowEnd = any ? std::max(joined->rowEnd, reached.rowTo) : reached.rowTo;
        }
    }
    else
        ctx.recorded.push_back(
            RecordedDraw{&ctx.program, st.cull, firstItem, itemCount, u32(ctx.recordedCopies.size()), reached.rowFrom, reached.rowTo});
    // With helpers, the draws go to the pool once there is enough of them
    // and the pool is free, at their cap in any case.
    if (!pooled)
    {
        drawRecorded(ctx);
        return;
    }
    ctx.recordedArea += rasterDrawArea(ctx, view, quads ? &bounds : nullptr, setup.grow);
    // What the recorded draws sample: a copy into it waits for them.
    if (ctx.program.sampledSpan[0] != nullptr)
        texSpanTakeIn(ctx.sampledSpan, ctx.program.sampledSpan[0], ctx.program.sampledSpan[1], ctx.sampledSpan[0] == nullptr);
    if (ctx.screenVertices.size() >= RECORDED_VERTICES ||
        ((ctx.recordedArea >= kRasterHandOnArea || ctx.screenVertices.size() >= kRasterHandOnVertices) && !rasterStillDrawing(ctx)))
        rasterHandOn(ctx);
    rasterAskRoom(ctx, itemCount, vertexCount);
}

void rasterSetupPlanes(const ScreenVertex v[3], u32 attrCount, f32 (*planes)[3])
{
    PixelProgram p{};
    for (u32 i = 0; i < 2; ++i)
    {
        p.scissor[i] = -(1 << 20);
        p.scissor[i + 2] = 1 << 20;
    }
    p.attrCount = attrCount;
    RasterTri t;
    if (!rasterSetup(p, Cull_None, Band{-(1 << 20), 1 << 20}, &v[0], &v[1], &v[2], false, t))
        return;
    const Plane* const all = &t.zPlane;
    for (u32 k = 0; k < attrCount + 2; ++k)
    {
        planes[k][0] = all[k].dx;
        planes[k][1] = all[k].dy;
        planes[k][2] = all[k].c;
    }
}

bool rasterSetupEdges(const f32 xy[3][2], const s32 scissor[4], s32 bounds[4], f64 ea[3], f64 eb[3], f64 ec[3], bool tie[3])
{
    PixelProgram p{};
    for (u32 i = 0; i < 4; ++i)
        p.scissor[i] = scissor[i];
    ScreenVertex v[3] = {};
    for (u32 k = 0; k < 3; ++k)
    {
        v[k].x = xy[k][0];
        v[k].y = xy[k][1];
        v[k].invW = 1.0f;
    }
    RasterTri t;
    if (!rasterSetup(p, Cull_None, Band{0, s32(EFB_HEIGHT)}, &v[0], &v[1], &v[2], false, t))
        return false;
    bounds[0] = t.x0;
    bounds[1] = t.x1;
    bounds[2] = t.y0;
    bounds[3] = t.y1;
    for (u32 i = 0; i < 3; ++i)
    {
        ea[i] = t.ea[i];
        eb[i] = t.eb[i];
        ec[i] = t.ec[i];
        tie[i] = t.tieIn[i];
    }
    return true;
}

void rasterSetupQuadHalves(const ScreenVertex q[4], u32 attrCount, const s32 scissor[4], s32 rowFrom, s32 rowTo, CullMode cull, bool cullable,
                           TriangleSetUp halves[2])
{
    PixelProgram p{};
    for (u32 i = 0; i < 4; ++i)
        p.scissor[i] = scissor[i];
    p.attrCount = attrCount;
    const ScreenItem item{{0, 0, 0}, true, cullable};
    RasterTri t[2];
    bool drawn[2];
    rasterSetupItem(p, cull, Band{rowFrom, rowTo}, q, item, t, drawn);
    for (u32 k = 0; k < 2; ++k)
    {
        TriangleSetUp& h = halves[k];
        h.drawn = drawn[k];
        if (!drawn[k])
            continue;
        const s32 bounds[4] = {t[k].x0, t[k].x1, t[k].y0, t[k].y1};
        std::memcpy(h.bounds, bounds, sizeof bounds);
        std::memcpy(h.ea, t[k].ea, sizeof h.ea);
        std::memcpy(h.eb, t[k].eb, sizeof h.eb);
        std::memcpy(h.ec, t[k].ec, sizeof h.ec);
        std::memcpy(h.tie, t[k].tieIn, sizeof h.tie);
        const Plane* const all = &t[k].zPlane;
        for (u32 j = 0; j < attrCount + 2; ++j)
        {
            h.planes[j][0] = all[j].dx;
            h.planes[j][1] = all[j].dy;
            h.planes[j][2] = all[j].c;
        }
    }
}

void rasterBandCuts(const ScreenItem* items, u32 itemCount, const RecordedCopy* copies, u32 copyCount, u32 bands, u32 tiers, s32* rowCut)
{
    rasterCutRows(items, itemCount, copies, copyCount, bands, tiers, rowCut);
}

bool rasterEdgesExactFor(const f64 ea[3], const f64 eb[3], const f64 ec[3])
{
    RasterTri t{};
    for (u32 i = 0; i < 3; ++i)
    {
        t.ea[i] = ea[i];
        t.eb[i] = eb[i];
        t.ec[i] = ec[i];
    }
    return rasterEdgesAreExact(t);
}

bool rasterWalkedRows(const f64 ea[3], const f64 eb[3], const f64 ec[3], const bool tie[3], const s32 bounds[4], s32 xs, s32 xe, s32 rowFrom,
                      s32 rowTo, s32* stepped, s32* walked)
{
    RasterTri t{};
    for (u32 i = 0; i < 3; ++i)
    {
        t.ea[i] = ea[i];
        t.eb[i] = eb[i];
        t.ec[i] = ec[i];
        t.tieIn[i] = tie[i];
    }
    t.x0 = bounds[0];
    t.x1 = bounds[1];
    t.y0 = bounds[2];
    t.y1 = bounds[3];
    const bool gridSteps = rasterOnGrain(ea[0]) && rasterOnGrain(ea[1]) && rasterOnGrain(ea[2]);
    const WalkedSteps w = rasterWalkedSteps(t, gridSteps);
    for (s32 y = rowFrom; y < rowTo; ++y, stepped += 2, walked += 2)
    {
        rasterWalkedCover(t, gridSteps, xs, xe, y, walked[0], walked[1]);
        if (w.steps)
            rasterSteppedRowCover(t, w, xs, xe, y, stepped[0], stepped[1]);
        else
            rasterWalkedCover(t, gridSteps, xs, xe, y, stepped[0], stepped[1]);
    }
    return w.steps;
}

} // namespace gx
