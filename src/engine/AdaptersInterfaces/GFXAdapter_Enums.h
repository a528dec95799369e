#pragma once

#include "core/Types.h"
#include "core/object/ObjectRef.h"
#include "core/serializer/SerializerMacros.h"

// The small enumerations and records that the renderer, the primitives and
// the back ends share. Kept apart from GFXAdapter.h so that primitives and
// components can name a pass or a blend mode without the whole adapter.

namespace QAN
{

// Render passes. A primitive's pass filter and a z-list's pass flags hold
// bit (1 << pass) for every pass concerned.
enum GFX_ZLIST_PASS_TYPE : s32
{
    GFX_ZLIST_PASS_ZPREPASS = 0,
    GFX_ZLIST_PASS_3D = 1,
    GFX_ZLIST_PASS_REGULAR = 2,
    GFX_ZLIST_PASS_FRONT_LIGHT = 3,
    GFX_ZLIST_PASS_BACK_LIGHT = 4,
    GFX_ZLIST_PASS_2D = 5,
    GFX_ZLIST_PASS_REFRACTION = 6,
    GFX_ZLIST_PASS_REFLECTION_PREPASS = 7,
    GFX_ZLIST_PASS_REFLECTION = 8,
    GFX_ZLIST_PASS_FLUID = 9,
    GFX_ZLIST_PASS_COUNT = 10,
};

enum eFreezeDrawPassState : s32
{
    DPFreeze_NONE = 0,
    DPFreeze_COPY_BACKBUFFER = 1,
    DPFreeze_DRAW_IMPOSTOR = 2,
    DPFreeze_COUNT = 3,
};

enum eLightTexBuffer : s32
{
    LIGHT_BFR_FULL = 0,
    LIGHT_BFR_QRT_MOD_0 = 1,
    LIGHT_BFR_QRT_MOD_1 = 2,
};

enum WireFrameMode : s32
{
    WIRE_FRAME_NONE = 0,
    WIRE_FRAME_ONLY = 1,
    WIRE_FRAME_FILL = 2,
    WIRE_FRAME_FILL_SUB = 3,
    WIRE_FRAME_LAST = 4,
};

enum e_DebugDisplayMode : s32
{
    e_DebugDisplay_None = 0,
    e_DebugDisplay_Overdraw = 1,
    e_DebugDisplay_Mipmap = 2,
    e_DebugDisplay_MipmapTextureless = 3,
    e_DebugDisplay_LowAlpha = 4,
    e_DebugDisplay_AfterFxSaturation = 5,
    e_DebugDisplay_AfterFxEdgeDetection = 6,
    e_DebugDisplay_Count = 7,
};

enum PRIMITIVETYPE : s32
{
    GFX_POINTS = 0,
    GFX_LINES = 1,
    GFX_LINE_LOOP = 2,
    GFX_LINE_STRIP = 3,
    GFX_TRIANGLES = 4,
    GFX_TRIANGLE_STRIP = 5,
    GFX_TRIANGLE_FAN = 6,
    GFX_QUADS = 7,
    GFX_QUAD_STRIP = 8,
    GFX_POLYGON = 9,
};

enum GFX_BLENDMODE : s32
{
    GFX_BLEND_UNKNOWN = 0,
    GFX_BLEND_COPY = 1,
    GFX_BLEND_ALPHA = 2,
    GFX_BLEND_ALPHAPREMULT = 3,
    GFX_BLEND_ALPHADEST = 4,
    GFX_BLEND_ALPHADESTPREMULT = 5,
    GFX_BLEND_ADD = 6,
    GFX_BLEND_ADDALPHA = 7,
    GFX_BLEND_SUBALPHA = 8,
    GFX_BLEND_SUB = 9,
    GFX_BLEND_MUL = 10,
    GFX_BLEND_ALPHAMUL = 11,
    GFX_BLEND_IALPHAMUL = 12,
    GFX_BLEND_IALPHA = 13,
    GFX_BLEND_IALPHAPREMULT = 14,
    GFX_BLEND_IALPHADEST = 15,
    GFX_BLEND_IALPHADESTPREMULT = 16,
    GFX_BLEND_MUL2X = 17,
    GFX_BLEND_ALPHATOCOLOR = 18,
    GFX_BLEND_IALPHATOCOLOR = 19,
    GFX_BLEND_SETTOCOLOR = 20,
    GFX_BLEND_SCREEN = 21,
    GFX_BLEND_NUMBER = 22,
};

// Device state selectors whose values belong to the device's render state
// and samplers; declared here so the adapter's interface can name them.
enum GFX_CULLMODE : s32;
enum MATRIXMODE : s32;
enum GFX_SAMPLERSTATETYPE : s32;

// Four floats handed to a shader as one constant; also the extra UV sets of
// the widest vertex record, where it is serialised as x, y, z, w.
struct GFX_Vector4
{
    static constexpr u32 s_cookedSize = 16;

    QAN_DECLARE_SERIALIZE()

    f32 x = 0.0f;
    f32 y = 0.0f;
    f32 z = 0.0f;
    f32 w = 0.0f;
};

// Viewport in pixels with its depth range.
struct GFX_Viewport
{
    f32 m_x = 0.0f;
    f32 m_y = 0.0f;
    f32 m_width = 0.0f;
    f32 m_height = 0.0f;
    f32 m_minZ = 0.0f;
    f32 m_maxZ = 0.0f;
};

struct DebugDisplay
{
    e_DebugDisplayMode m_mode = e_DebugDisplay_None;
    int m_overdrawNumLayersThreshold = 0;
    int m_mipmapLayer = 0;
};

struct FluidSimu_Info
{
    int m_useGlow = 0;
    f32 m_glowSize = 16.0f;
};

struct OccluderStat
{
    ObjectRef objRef;
    f32 screenRatio = 0.0f;
};

} // namespace QAN
