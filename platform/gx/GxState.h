/*
 * Plain records whose default initialisers form the starting setup. compileTev reads the TEV
 * stages, registers, konsts, swap tables and indirect fields and resolves them into a
 * PixelProgram's stages. Counts decide how much of an array matters: stages from tevStageCount on
 * are not compiled, and a coordinate at or past texGenCount reads as absent.
 */
#pragma once

// The state held by the graphics stand-in: everything the gx.h calls record,
// readable by tests and by the layers built on top (command streams, copies).
// The rasteriser reads it once per draw and turns it into a pixel program.

#include "platform/gx/gx.h"

namespace gx
{

struct AttributeState
{
    InputType input = Input_None;
    u32 components = 0;
    ComponentType type = Component_F32;
    u32 fractionBits = 0;
    const u8* base = nullptr;
    u32 stride = 0;
    u32 size = 0;
};

// Two generators with the same type, source and matrix yield the same values, so compileTev points
// a stage at the first of them.
struct TexGenState
{
    TexGenType type = TexGen_Mtx2x4;
    TexGenSource source = TexGenSrc_Tex0;
    u32 matrix = TEX_MATRIX_IDENTITY;
};

struct TevStageState
{
    u32 coord = TEX_COORD_NONE;
    u32 map = TEX_MAP_NONE;
    RasterChannel channel = Channel_None;
    // In order a, b, c, d: d plus bias, with the lerp from a to b by c added or subtracted, then
    // scaled. Zero a, b and c pass d on.
    TevColorArg colorIn[4] = {CC_Zero, CC_Zero, CC_Zero, CC_RasC};
    TevAlphaArg alphaIn[4] = {CA_Zero, CA_Zero, CA_Zero, CA_RasA};
    TevOp colorOp = TevOp_Add;
    TevBias colorBias = Bias_Zero;
    TevScale colorScale = Scale_1;
    // Clamped results are held to 0..255, others to -1024..1023; a later stage reads only the low
    // byte through a, b or c, but the whole value through d.
    bool colorClamp = true;
    TevReg colorOut = Reg_Prev;
    TevOp alphaOp = TevOp_Add;
    TevBias alphaBias = Bias_Zero;
    TevScale alphaScale = Scale_1;
    bool alphaClamp = true;
    TevReg alphaOut = Reg_Prev;
    KonstSel konstColor = KSel_1;
    KonstSel konstAlpha = KSel_1;
    u32 rasSwap = 0;
    u32 texSwap = 0;
    // Ignored unless the stage has both a coordinate and a map, indStageCount is above zero and
    // indCoord is below texGenCount.
    bool indirect = false;
};

struct State
{
    PixelFormat pixelFormat = PixelFormat_RGB8_Z24;

    f32 viewport[6] = {0.0f, 0.0f, f32(EFB_WIDTH), f32(EFB_HEIGHT), 0.0f, 1.0f};  // x, y, w, h, near, far
    u32 scissor[4] = {0, 0, EFB_WIDTH, EFB_HEIGHT};
    CullMode cull = Cull_None;
    f32 projection[4][4] = {};
    ProjectionType projectionType = Projection_Orthographic;
    f32 positionMatrices[POSITION_MATRIX_COUNT][3][4] = {};
    u32 currentMatrix = 0;
    f32 texMatrices[TEX_MATRIX_COUNT][3][4] = {};
    f32 pointSize = 1.0f;
    f32 lineWidth = 1.0f;

    AttributeState attributes[Attribute_Count];

    // At zero, even stages naming Channel_Color0 read a rasterised colour of zero.
    u32 channelCount = 0;
    bool lighting = false;
    ColorSource ambientSource = Source_Register;
    ColorSource materialSource = Source_Vertex;
    u32 ambient = 0x000000FF;
    u32 material = 0xFFFFFFFF;

    u32 texGenCount = 0;
    TexGenState texGens[MAX_TEX_COORDS];

    u32 tevStageCount = 1;
    TevStageState stages[MAX_TEV_STAGES];
    s16 tevRegs[4][4] = {};  // prev, 0, 1, 2; r, g, b, a
    // Red is the top byte and alpha the lowest: 0x11223344 gives green 0x22.
    u32 konst[4] = {};
    // A stage's rasSwap or texSwap picks the row; entry l names the channel that lane l reads.
    u8 swapTables[4][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}};
    u32 indStageCount = 0;
    u32 indCoord = 0;
    u32 indMap = 0;
    f32 indMatrix[2][3] = {};
    // Power of two applied to indMatrix: an entry of 0.5 with exponent 3 becomes 4.
    s32 indScaleExp = 0;

    bool zCompare = true;
    Compare zFunc = Compare_LessEqual;
    bool zUpdate = true;
    bool zBeforeTexture = true;
    Compare alphaComp[2] = {Compare_Always, Compare_Always};
    u8 alphaRef[2] = {0, 0};
    AlphaOp alphaOp = AlphaOp_And;
    BlendMode blendMode = Blend_None;
    BlendFactor blendSrc = Factor_One;
    BlendFactor blendDst = Factor_Zero;
    LogicOp logicOp = Logic_Copy;
    bool colorUpdate = true;
    bool alphaUpdate = true;

    BlendMode pokeMode = Blend_None;
    BlendFactor pokeSrc = Factor_One;
    BlendFactor pokeDst = Factor_Zero;
    LogicOp pokeLogic = Logic_Copy;

    TexObject maps[MAX_TEX_MAPS];
};

// The state as recorded so far.
const State& getState();

} // namespace gx
