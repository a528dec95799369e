/*
 * Turns the draw-call record and the adapter's current state into a pair of shader variants and
 * the constants they read. beginDrawCall is the entry: it sends the matrices and the light
 * settings, then either resolves the record's own variant or lets commitDefaultShaderVariant build
 * one. Define masks travel as local values that the adjust methods change by reference, and the
 * lookup comes last because it needs the finished masks. The record is read but not written, so
 * nothing added for one draw leaks into the next. The pass, lighting and fog state must therefore
 * be set before beginDrawCall.
 */
#pragma once

// Bodies of the common layer's shader-path draw set-up: how a draw's shader
// variant follows from its vertex format, material, lighting and fog, and
// the constants that go with it. Included only by the source file of each
// back end that instantiates the layer.

#include "engine/display/GFXAdapter_Common.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"

#include <algorithm>
#include <cstring>

namespace QAN
{

namespace gfxcommon_shader
{

// The lighting model's bits.
constexpr u32 LightLayered = 1u << 0;
// Works by absence: a layered model without this bit gets mc_define_UseBackLight.
constexpr u32 LightDefaultBack = 1u << 1;
// Replaces the front light with constant grey, even over a clear colour.
constexpr u32 LightDefaultFront = 1u << 2;
// Keeps the tangent defines; a lit draw whose model lacks the bit loses them on both sides.
constexpr u32 LightTangent = 1u << 3;

// The vertex values of each kept fog box, in the order the shader reads them.
constexpr u32 FogBoxVSVectors = 3;
constexpr u32 FogBoxPSVectors = 2;
constexpr u32 Light3DVectors = 3;

// Largest float below 1: a depth of exactly 1 would land on the far plane
// and be clipped away.
constexpr f32 ZInjectMax = 1.0f - 1.0f / 8388608.0f;
// Smallest camera distance used for depth injection, which keeps the divisor away from 0 for
// objects at the camera.
constexpr f32 ZInjectMinDistance = 0.00001f;

inline void vec4(f32 (&out)[4], f32 x, f32 y, f32 z, f32 w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// The bare pointer lets the fog code fill successive vectors of one flat array; the caller must
// leave room for four floats.
inline void vec4(f32* out, const GFX_Vector4& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

} // namespace gfxcommon_shader

template <typename Backend>
void GFXAdapter_Common<Backend>::setShaderMatrix()
{
    // This matrix alone is transposed; the texture and world matrices go out as they are stored.
    Matrix44 transposed;
    transposed.transpose(m_worldViewProj.getWorldViewProj());
    setVertexShaderConstantF(SHCONST_WORLDVIEWPROJ, &transposed.m_lines[0].m_F[0], 4);
    setVertexShaderConstantF(SHCONST_UVMATRIX0, &m_UVmat[0].m_lines[0].m_F[0], 4);
    // Both -1 (unset) and 0 mean no second UV set. The same test adds mc_define_UV2 in
    // adjustLightingDefaultShaderVariant, so change the two together.
    if (m_drawCallStates.useUV2 > 0)
        setVertexShaderConstantF(SHCONST_UVMATRIX1, &m_UVmat[1].m_lines[0].m_F[0], 4);
    // 3D lights and fog boxes are placed in the world: their shaders need
    // the vertex's world position.
    if (m_light3DManager.m_useLight3D || (m_fogManager.m_useFog && m_fogManager.isUseFogBox()))
        setVertexShaderConstantF(SHCONST_WORLD, &m_worldViewProj.getWorld().m_lines[0].m_F[0], 4);
}

template <typename Backend>
void GFXAdapter_Common<Backend>::beginDrawCall()
{
    setShaderMatrix();
    f32 light[4];
    gfxcommon_shader::vec4(light, getFrontLightBrightness(), getFrontLightContrast(), getBackLightBrightness(),
                           getBackLightContrast());
    setPixelShaderConstantF(SHCONST_LIGHT, light, 1);

    DrawCallState& record = m_drawCallStates;
    // 255 is the record's unset value and counts as the default group.
    if (record.shaderGroup == m_defaultShaderGroup || record.shaderGroup == 255)
    {
        commitDefaultShaderVariant();
        return;
    }
    // Working on a copy keeps the depth-injection define out of the record, where it would stay
    // for later draws.
    u64 vsDefines = record.vsDefineVariant;
    if (record.shaderGroup == mc_shader_Font)
        adjustZInjectShaderVariant(vsDefines, mc_define_font_ZInject);
    setShadersForDrawCall(record.shaderGroup, record.vsEntryVariant, vsDefines, record.psEntryVariant,
                          record.psDefineVariant);
}

// Builds the variant in layers: vertex format first, then the record, then material type, and for
// ordinary materials lighting and fog. Later layers override or extend earlier ones, so their
// order decides who wins.
template <typename Backend>
void GFXAdapter_Common<Backend>::commitDefaultShaderVariant()
{
    const DrawCallState& record = m_drawCallStates;
    const GFX_MATERIAL_TYPE type = record.renderingMaterialType;
    u8 vsEntry = 255;
    u8 psEntry = 255;
    u64 vs = 0;
    u64 ps = 0;
    // Must come first, since it overwrites both entries and both masks.
    getVertexFormatDefaultShaderDefines(record.vertexFormat, vsEntry, vs, psEntry, ps);
    if (type == GFX_MAT_FRIEZEOVERLAY)
    {
        vsEntry = mc_entry_main_VS_Overlay;
        vs = 0;
    }
    // A caller that names an entry chooses the whole side; otherwise its
    // defines only add to the format's.
    if (record.vsEntryVariant != 255)
    {
        // With vertex format 3 the mask starts as mc_define_Color. A record with entry 255 and
        // mc_define_UV2 ends with both bits; one that names an entry ends with mc_define_UV2
        // alone.
        vsEntry = record.vsEntryVariant;
        vs = record.vsDefineVariant;
    }
    else
        vs |= record.vsDefineVariant;
    if (record.psEntryVariant != 255)
    {
        psEntry = record.psEntryVariant;
        ps = record.psDefineVariant;
    }
    else
        ps |= record.psDefineVariant;

    // Added after the record's choice, so that a named pixel entry, which replaces the mask, still
    // receives these bits.
    if (m_useReflection && type == GFX_MAT_REFLECTION)
        ps |= mc_define_Reflection;
    if (m_fluidSimuInfo.m_useGlow && type == GFX_MAT_FLUID)
        ps |= mc_define_fluidGlow;

    // A draw that names no group is ordinary drawing: looked up in group 255
    // its variant would never be found.
    u8 group = record.shaderGroup == 255 ? m_defaultShaderGroup : record.shaderGroup;
    switch (type)
    {
    case GFX_MAT_MULTI_TEXTURE:
    {
        // Drops the format's defines but keeps the vertex entry chosen above.
        vs = record.vsDefineVariant;
        psEntry = mc_entry_main_PS_MultiTexture;
        ps = record.psDefineVariant;
        const e_DebugDisplayMode debug = getDebugDisplayMode();
        if (int(debug) >= 2 && int(debug) <= 4)
            ps |= mc_define_MultiTexture_Debug;
        group = mc_shader_MultiTexture;
        break;
    }
    case GFX_MAT_MUMO:
    case GFX_MAT_MUMO_BARS:
        vsEntry = mc_entry_main_VS_MumoMat;
        psEntry = mc_entry_main_PS_MumoMat;
        vs = record.vsDefineVariant;
        ps = record.psDefineVariant;
        if (type == GFX_MAT_MUMO_BARS)
            ps |= mc_define_MumoMat_Equaliser;
        group = mc_shader_MumoMat;
        break;
    case GFX_MAT_CAM_FEED:
        group = mc_shader_ConversionsUtils;
        vsEntry = mc_entry_main_VS_Conversion_QuadUV;
        psEntry = mc_entry_main_PS_Conversion_Icon;
        vs = 0;
        ps = 0;
        break;
    default:
        // The cases above skip this call, so those materials get no injected depth, lighting or
        // fog.
        adjustLightingDefaultShaderVariant(vs, ps);
        if (type == GFX_MAT_REFRACTION)
        {
            // Refraction shows the scene behind it, already fogged.
            vs &= ~(mc_define_FogBox1 | mc_define_FogBox2);
            // Fog constants may already have been sent; clearing the bits here is what removes fog
            // from the variant.
            ps &= ~(mc_define_StaticFog | mc_define_FullFogBox | mc_define_FogBox1 | mc_define_FogBox2);
            psEntry = mc_entry_main_PS_Refraction;
        }
        else if (type == GFX_MAT_FLUID && m_curPassType != GFX_ZLIST_PASS_FLUID)
        {
            // Applies outside the fluid pass, and replaces even a pixel entry named by the record.
            ps |= mc_define_Reflection;
            psEntry = mc_entry_main_PS_Fluid;
        }
        break;
    }
    setShadersForDrawCall(group, vsEntry, vs, psEntry, ps);
}

// Adds and removes bits in the caller's masks and sends the constants that go with them.
template <typename Backend>
void GFXAdapter_Common<Backend>::adjustLightingDefaultShaderVariant(u64& vs, u64& ps)
{
    using namespace gfxcommon_shader;
    const DrawCallState& record = m_drawCallStates;
    // Precedes the pre-pass return below, because the Z pre-pass also needs the injected depth.
    adjustZInjectShaderVariant(vs, mc_define_ZInject);
    if (record.useUV2 > 0)
    {
        ps |= mc_define_SeparateAlpha;
        vs |= mc_define_Texture | mc_define_UV2;
    }
    if (record.useTextureBlend > 0)
        ps |= mc_define_BlendTexture;

    // The Z pre-pass writes depth only: no light, no fog, no tangent frame.
    if (m_curPassType == GFX_ZLIST_PASS_ZPREPASS)
    {
        vs &= ~mc_define_Tangent;
        ps &= ~mc_define_Tangent;
        return;
    }

    if (isLightingEnable())
    {
        // A record without a material carries no lighting model; read as
        // bits, its invalid value would ask for every model at once.
        const u32 model = record.lightingShader == GFX_MAT_SHADER_INVALID ? 0u : u32(record.lightingShader);
        if (model & LightLayered)
        {
            ps |= mc_define_Light;
            if (record.useSelfIllum > 0)
                ps |= mc_define_SelfIllum;
            f32 colour[4];
            if (m_frontLightUseClearConstant)
            {
                ps |= mc_define_FrontLightConstant;
                vec4(colour, m_frontLightClearColor.m_r, m_frontLightClearColor.m_g, m_frontLightClearColor.m_b,
                     m_frontLightClearColor.m_a);
                setPixelShaderConstantF(SHCONST_FRONTLIGHT, colour, 1);
            }
            if (m_backLightUseClearConstant)
            {
                ps |= mc_define_BackLightConstant;
                vec4(colour, m_backLightClearColor.m_r, m_backLightClearColor.m_g, m_backLightClearColor.m_b,
                     m_backLightClearColor.m_a);
                setPixelShaderConstantF(SHCONST_BACKLIGHT, colour, 1);
            }
            // Follows the clear-colour test on purpose: both write the same slot, and the last
            // value sent stands.
            if (model & LightDefaultFront)
            {
                ps |= mc_define_FrontLightConstant;
                vec4(colour, 0.5f, 0.5f, 0.5f, 1.0f);
                setPixelShaderConstantF(SHCONST_FRONTLIGHT, colour, 1);
            }
            if (!(model & LightDefaultBack))
                ps |= mc_define_UseBackLight;
        }
        // Outside the layered test, so a record without a material (model 0) loses its tangent
        // defines too.
        if (!(model & LightTangent))
        {
            vs &= ~mc_define_Tangent;
            ps &= ~mc_define_Tangent;
        }
    }

    // Static fog takes precedence: fog boxes are considered only when this branch is not taken.
    if (m_useFog && m_useStaticFog)
    {
        ps |= mc_define_StaticFog;
        f32 colour[4];
        vec4(colour, m_colorFog.m_r, m_colorFog.m_g, m_colorFog.m_b, m_colorFog.m_a);
        setPixelShaderConstantF(SHCONST_STATICFOG, colour, 1);
    }
    else if (m_fogManager.m_useFog && !m_useStaticFog && m_fogManager.isUseFogBox())
    {
        const GFXPrimitiveParam& param = m_currentPrimitiveParam ? *m_currentPrimitiveParam : m_defaultPrimitiveParam;
        m_fogManager.computeShaderFogConstant(m_fogBindedVS, m_fogBindedPS, m_fullFog, param.m_fogFactor,
                                              m_currentDrawZWorld, m_currentDrawZCamAbs);
        // Entry i of the three lists describes the same box. The arrays below hold two boxes, so
        // this count must not exceed 2.
        const u32 used = m_fullFog.size();
        if (used > 0)
        {
            vs |= mc_define_FogBox1;
            ps |= mc_define_FogBox1;
        }
        if (used > 1)
        {
            vs |= mc_define_FogBox2;
            ps |= mc_define_FogBox2;
        }
        // One box that does not fully overlap is enough to lose the define, and no boxes at all
        // never sets it.
        bool full = used > 0;
        for (u32 i = 0; i < used; ++i)
            full = full && m_fogManager.isFullOverlapFogBox(m_fullFog[i]) != 0;
        if (full)
            ps |= mc_define_FullFogBox;
        f32 vsValues[2 * FogBoxVSVectors * 4];
        f32 psValues[2 * FogBoxPSVectors * 4];
        for (u32 i = 0; i < used; ++i)
        {
            // The second box (i = 1) starts at float (1 * 3 + 0) * 4 = 12, right after the first
            // box's three vectors.
            vec4(&vsValues[(i * FogBoxVSVectors + 0) * 4], m_fogBindedVS[i].f4_BoxCenter);
            vec4(&vsValues[(i * FogBoxVSVectors + 1) * 4], m_fogBindedVS[i].f4_CamFarNearDist);
            vec4(&vsValues[(i * FogBoxVSVectors + 2) * 4], m_fogBindedVS[i].f4_AlphaAtt);
            vec4(&psValues[(i * FogBoxPSVectors + 0) * 4], m_fogBindedPS[i].f4_BoxSizeAtt);
            vec4(&psValues[(i * FogBoxPSVectors + 1) * 4], m_fogBindedPS[i].f4_Color);
        }
        if (used > 0)
        {
            // Counts are in vectors, not floats: two boxes send 6 to the vertex side and 4 to the
            // pixel side.
            setVertexShaderConstantF(SHCONST_FOGBOX, vsValues, used * FogBoxVSVectors);
            setPixelShaderConstantF(SHCONST_FOGBOX, psValues, used * FogBoxPSVectors);
        }
    }

    if (m_curPassType == GFX_ZLIST_PASS_3D && m_light3DManager.m_useLight3D && isLightingEnable())
    {
        SafeArray<ShaderLight3DParamPS> lights;
        m_light3DManager.computeShaderLight3DConstant(lights);
        // Caps the count at the size of the array below; further lights are left out.
        const u32 count = std::min(lights.size(), Light3DManager::MaxShaderLights);
        if (count > 0)
        {
            f32 values[Light3DManager::MaxShaderLights * Light3DVectors * 4];
            for (u32 i = 0; i < count; ++i)
            {
                std::memcpy(&values[(i * Light3DVectors + 0) * 4], lights[i].position.m_F, sizeof(f32) * 4);
                std::memcpy(&values[(i * Light3DVectors + 1) * 4], lights[i].radius.m_F, sizeof(f32) * 4);
                std::memcpy(&values[(i * Light3DVectors + 2) * 4], lights[i].color.m_F, sizeof(f32) * 4);
            }
            setPixelShaderConstantF(SHCONST_LIGHT3D, values, count * Light3DVectors);
            vs |= mc_define_Light3D;
            // Turns on light and back light whatever the lighting model asked for, so a model with
            // LightDefaultBack gets the back light here.
            ps |= mc_define_Light3D | mc_define_Light | mc_define_UseBackLight;
        }
    }
}

// Sends the depth constant and its define together, or neither in the 3D and 2D passes.
template <typename Backend>
void GFXAdapter_Common<Backend>::adjustZInjectShaderVariant(u64& vs, u64 define)
{
    using namespace gfxcommon_shader;
    if (m_curPassType == GFX_ZLIST_PASS_3D || m_curPassType == GFX_ZLIST_PASS_2D)
        return;
    // The absolute distance decides whether the minimum applies, but the signed one is used, so d
    // can be negative.
    const f32 d = m_currentDrawZCamAbs - ZInjectMinDistance >= 0.0f ? m_currentDrawZCam : ZInjectMinDistance;
    // A product of 4 gives 1 - 1/4 = 0.75. A product of 0.5 gives -1, clamped to 0, and -4 gives
    // 1.25, clamped to ZInjectMax.
    const f32 denominator = d * m_worldViewProj.getProj().m_lines[3].m_F[2];
    // A projection without a depth term (or a draw at distance 0) gives no
    // depth to inject: the nearest one is used rather than a division by 0.
    const f32 v = denominator != 0.0f ? std::clamp(1.0f - 1.0f / denominator, 0.0f, ZInjectMax) : 0.0f;
    f32 constant[4];
    vec4(constant, v, v, v, 1.0f);
    setVertexShaderConstantF(SHCONST_ZINJECT, constant, 1);
    vs |= define;
}

} // namespace QAN
