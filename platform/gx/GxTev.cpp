#include "platform/gx/GxInternal.h"

#include <cmath>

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
        c.coord = hasCoord ? s8(s.coord) : s8(-1);
        c.map = hasMap ? s8(s.map) : s8(-1);
        if (hasCoord && hasMap)
            prog.coordsUsed |= 1u << s.coord;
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
