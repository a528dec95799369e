#pragma once

// Bodies of the console family's common drawing layer. Included only by the
// source file of each back end that instantiates the layer.

#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/display/Frieze/FluidToDraw.h"
#include "engine/display/GFXAdapter_Common.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/display/VertexFormats.h"

namespace QAN
{

// The console family reports its viewport as x, y, right and bottom edges
// without a depth range; the projection helpers want a width, a height and
// the range depths are given in (0 to 1), or they would divide by zero.
template <typename Backend>
GFX_Viewport GFXAdapter_Common<Backend>::conversionViewport()
{
    GFX_Viewport viewport;
    getViewport(viewport);
    viewport.m_width -= viewport.m_x;
    viewport.m_height -= viewport.m_y;
    viewport.m_minZ = 0.0f;
    viewport.m_maxZ = 1.0f;
    return viewport;
}

template <typename Backend>
void GFXAdapter_Common<Backend>::coord2DTo3D(const Vec2d& screen, f32 z, Vec2d& out, bool noTranslation)
{
    const GFX_Viewport viewport = conversionViewport();
    const Vec3d in(screen.m_x, screen.m_y, z);
    Vec3d world;
    vec3dUnProject(&world, &in, &viewport,
                   noTranslation ? &m_worldViewProj.getViewNoTProjInv() : &m_worldViewProj.getViewProjInv());
    out = Vec2d(world.m_x, world.m_y);
}

template <typename Backend>
void GFXAdapter_Common<Backend>::compute3DTo2D(const Vec3d& world, Vec3d& screen)
{
    const GFX_Viewport viewport = conversionViewport();
    vec3dProject(&screen, &world, &viewport, &m_worldViewProj.getViewProj());
}

template <typename Backend>
void GFXAdapter_Common<Backend>::compute2DTo3D(const Vec3d& screen, Vec3d& world)
{
    const GFX_Viewport viewport = conversionViewport();
    vec3dUnProject(&world, &screen, &viewport, &m_worldViewProj.getViewProjInv());
}

template <typename Backend>
void GFXAdapter_Common<Backend>::init2DRender()
{
    m_worldViewProj.push();
    setOrthoView(0.0f, f32(m_screenWidth), 0.0f, f32(m_screenHeight));
}

template <typename Backend>
void GFXAdapter_Common<Backend>::end2DRender()
{
    m_worldViewProj.pop();
}

template <typename Backend>
void GFXAdapter_Common<Backend>::drawAutodance(const Texture** textures, int* flags, int count, VertexPT* vertices,
                                              int vertexCount, u8 group, u8 vsEntry, u8 psEntry)
{
    for (int i = 0; i < count; ++i)
        SetTexture(u32(i), textures[i], flags[i]);
    setShaderGroup(group, vsEntry, psEntry, 0, 0);
    // The position-texture vertex format.
    setVertexFormat(5);
    DrawPrimitive(GFX_TRIANGLE_STRIP, vertices, u32(vertexCount));
    for (int i = 0; i < count; ++i)
        backend().SetTextureBind(u32(i), nullptr, 1);
}

template <typename Backend>
void GFXAdapter_Common<Backend>::drawFluid(const vector<FluidToDraw>& fluids, u32 mode)
{
    renderContext_Set();
    setShaderGroup(m_defaultShaderGroup, mode != 0 ? mc_entry_main_VS_Fluid2 : mc_entry_main_VS_Fluid,
                   mc_entry_main_PS_Default, 0, mc_define_Color | mc_define_Texture);
    backend().setUVMatrix(0, Matrix44::identity());
    setGlobalColor(m_globalColor);
    beginDrawCall();
    for (const FluidToDraw& fluid : fluids)
        backend().setObjectMatrix(fluid.m_matrix);
}

template <typename Backend>
bool GFXAdapter_Common<Backend>::isCurrentPassMaterial(const GFX_MATERIAL& material) const
{
    if (material.m_materialType == GFX_MAT_MULTI_TEXTURE)
    {
        bool anyLayer = false;
        for (int i = 0; i < 4; ++i)
            anyLayer = anyLayer || material.getLayer(i).m_enabled;
        if (!anyLayer)
            return false;
    }
    const bool regular = material.getRegularRender() != 0;
    switch (m_curPassType)
    {
    case GFX_ZLIST_PASS_ZPREPASS:
    {
        const GFX_BLENDMODE blend = material.m_blendMode;
        return !material.getRefractionRender() && regular &&
               (blend == GFX_BLEND_COPY || blend == GFX_BLEND_ALPHA || blend == GFX_BLEND_ALPHAPREMULT ||
                blend == GFX_BLEND_IALPHAMUL);
    }
    case GFX_ZLIST_PASS_3D:
    case GFX_ZLIST_PASS_REGULAR:
    case GFX_ZLIST_PASS_2D: return regular;
    case GFX_ZLIST_PASS_FRONT_LIGHT: return material.getFrontLightRender() != 0;
    case GFX_ZLIST_PASS_BACK_LIGHT: return material.getBackLightRender() != 0;
    case GFX_ZLIST_PASS_REFRACTION: return material.getRefractionRender();
    case GFX_ZLIST_PASS_REFLECTION_PREPASS: return m_useReflection && material.getReflectionRender();
    case GFX_ZLIST_PASS_REFLECTION:
    {
        const GFXPrimitiveParam& param = m_currentPrimitiveParam ? *m_currentPrimitiveParam : m_defaultPrimitiveParam;
        return m_useReflection && param.m_renderInReflection && !material.getReflectionRender() && regular;
    }
    case GFX_ZLIST_PASS_FLUID: return material.getFluidParticuleRender();
    default: return false;
    }
}

template <typename Backend>
void GFXAdapter_Common<Backend>::setShaderGroup(u8 group, u8 vsEntry, u8 psEntry, u64 vsDefines, u64 psDefines)
{
    m_drawCallStates.shaderGroup = group;
    m_drawCallStates.vsEntryVariant = vsEntry;
    m_drawCallStates.psEntryVariant = psEntry;
    m_drawCallStates.vsDefineVariant = vsDefines;
    m_drawCallStates.psDefineVariant = psDefines;
}

template <typename Backend>
void GFXAdapter_Common<Backend>::setVertexShaderVariants(u8 entry, u64 defines)
{
    m_drawCallStates.vsEntryVariant = entry;
    m_drawCallStates.vsDefineVariant = defines;
}

template <typename Backend>
void GFXAdapter_Common<Backend>::setPixelShaderVariants(u8 entry, u64 defines)
{
    m_drawCallStates.psEntryVariant = entry;
    m_drawCallStates.psDefineVariant = defines;
}

template <typename Backend>
void GFXAdapter_Common<Backend>::getVertexFormatDefaultShaderDefines(int format, u8& vsEntry, u64& vsDefines,
                                                                     u8& psEntry, u64& psDefines) const
{
    // Every format draws through the default pixel entry; only the define
    // masks and the vertex entry follow what the vertex carries.
    psEntry = mc_entry_main_PS_Default;
    vsEntry = mc_entry_main_VS_Default;
    psDefines = mc_define_Color | mc_define_Texture;
    switch (format)
    {
    case 3:
        vsDefines = mc_define_Color;
        psDefines = mc_define_Color;
        break;
    case VertexFormat_PT_Grid:
        vsDefines = mc_define_Texture;
        psDefines = mc_define_Texture;
        break;
    case VertexFormat_PT:
        vsEntry = mc_entry_main_VS_PTAmb;
        vsDefines = 0;
        psDefines = mc_define_Texture;
        break;
    case 0x8007:
        vsDefines = mc_define_Color | mc_define_Texture | mc_define_UV1 | mc_define_UV2 | mc_define_TextureUv2;
        break;
    case 0x8187:
        vsEntry = mc_entry_main_VS_PNC3T;
        vsDefines = 0;
        break;
    case 0x30007:
        vsDefines = mc_define_Color | mc_define_Texture | mc_define_UV1 | mc_define_Skin;
        break;
    case 0xC8002:
        vsEntry = mc_entry_main_VS_QuadInstancing;
        vsDefines = 0;
        break;
    default:
        vsDefines = mc_define_Color | mc_define_Texture | mc_define_UV1;
        break;
    }
}

template <typename Backend>
bool GFXAdapter_Common<Backend>::setShadersForDrawCall(u8 group, u8 vsEntry, u64 vsDefines, u8 psEntry,
                                                       u64 psDefines)
{
    if (group >= m_ShaderManager.getShaderGroupCount())
        return false;
    QAN_shader* shader = m_ShaderManager.getShaderGroup(group);
    // Nothing on this console binds the variants: the lookups keep the
    // shader's caches as the shader path leaves them.
    shader->getVertexShaderBinary(vsEntry, vsDefines);
    shader->getPixelShaderBinary(psEntry, psDefines);
    return true;
}

} // namespace QAN
