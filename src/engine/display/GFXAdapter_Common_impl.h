#pragma once

// Bodies of the console family's common drawing layer. Included only by the
// source file of each back end that instantiates the layer.

#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "engine/display/Frieze/FluidToDraw.h"
#include "engine/display/GFXAdapter_Common.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/display/VertexFormats.h"

#include <vector>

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
    u32 columns = FluidGridColumns, rows = FluidGridRows;
    const QAN_IndexBuffer* grid = getPatchGridIndexBuffer(columns, rows);
    const bool canDraw = grid && grid->mp_IndexBuffer && columns == FluidGridColumns && rows == FluidGridRows;
    for (const FluidToDraw& fluid : fluids)
    {
        backend().setObjectMatrix(fluid.m_matrix);
        if (canDraw)
            drawFluidGrid(fluid, static_cast<const u16*>(grid->mp_IndexBuffer), grid->m_nIndices);
    }
}

// The console's fluid vertex program, run here on the CPU. The 4 x 64
// patch grid comes in instances (vertex z = instance); vertex (column c of
// 0..4, row r of 0..64) of instance i stands for surface row R = 64 i + r:
// - sample k = R (128 segments take two instances); its packed pair gives
//   the colour layer L and the surface height h, in thicknesses above the
//   quad's top line;
// - across, the vertex stands at a = (1 + h) x (1 - c / 4) thicknesses
//   above the base: column 0 on the surface, column 4 on the base line.
//   The placement matrix puts object x 0 on the top line and x 1 on the
//   base, so x = 1 - a;
// - along, y = R / 64; the first and last rows lean with the quad's sides:
//   y += delta x steps x (1 - c / 4), delta1 on row 0, delta2 on the last
//   (the slants are given for the full height 1 + h of the surface);
// - colour: layer L's four corner colours (base start, top start, base end,
//   top end) mixed along by t = R / steps and across by 1 - c / 4;
// - texture: the same mix of the corners' UVs (m_uv1 the start corners,
//   m_uv2 the end ones), so the texture runs from the base to the surface.
// The first (samples - 1) x 24 indices of the grid (4 cells a row) are
// drawn as a triangle list, each index expanded to its vertex.
template <typename Backend>
void GFXAdapter_Common<Backend>::drawFluidGrid(const FluidToDraw& fluid, const u16* indices, u32 indexCount)
{
    constexpr u32 width = FluidGridColumns + 1;
    constexpr u32 perInstance = width * (FluidGridRows + 1);
    constexpr u32 maxSamples = FluidToDraw::BufferVectorCount * 2;
    const u32 samples = fluid.m_heightTabSize;
    if (samples < 2 || samples > maxSamples || fluid.m_hdivCount * 2 < samples ||
        fluid.m_hdivCount > FluidToDraw::BufferVectorCount)
        return;
    const u32 count = (samples - 1) * 6 * FluidGridColumns;
    if (count > indexCount)
        return;
    const f32 steps = fluid.m_stepCount > 0.0f ? fluid.m_stepCount : f32(samples - 1);
    auto vertexAt = [&](u32 index, VertexPCT& out) {
        const u32 c = index % width;
        const u32 row = index % perInstance / width + index / perInstance * FluidGridRows;
        if (row >= samples)
            return false;
        const GFX_Vector4& pair = fluid.m_bufferVect[row / 2];
        const f32 layerValue = (row & 1) ? pair.z : pair.x;
        const f32 h = (row & 1) ? pair.w : pair.y;
        const u32 layer = layerValue >= 0.0f && layerValue < 3.0f ? u32(layerValue) : 0u;
        const f32 t = f32(row) / steps;
        const f32 slant = row == 0 ? fluid.m_delta1 : (row == samples - 1 ? fluid.m_delta2 : 0.0f);
        const f32 up = 1.0f - f32(c) / f32(FluidGridColumns);
        auto mix = [&](f32 baseStart, f32 topStart, f32 baseEnd, f32 topEnd) {
            const f32 base = baseStart + (baseEnd - baseStart) * t;
            const f32 top = topStart + (topEnd - topStart) * t;
            return base + (top - base) * up;
        };
        const GFX_Vector4* k = &fluid.m_colorVect[4 * layer];
        const SIMDSoftware::simd::Float4 colour = SIMDSoftware::simd::loadXYZW(
            mix(k[0].x, k[1].x, k[2].x, k[3].x), mix(k[0].y, k[1].y, k[2].y, k[3].y),
            mix(k[0].z, k[1].z, k[2].z, k[3].z), mix(k[0].w, k[1].w, k[2].w, k[3].w));
        const Vec2d uv(mix(fluid.m_uv1.x, fluid.m_uv1.z, fluid.m_uv2.x, fluid.m_uv2.z),
                       mix(fluid.m_uv1.y, fluid.m_uv1.w, fluid.m_uv2.y, fluid.m_uv2.w));
        const Vec3d pos(1.0f - (1.0f + h) * up, f32(row) / f32(FluidGridRows) + slant * steps * up, 0.0f);
        out.setData(pos, uv, colour);
        return true;
    };
    std::vector<VertexPCT> expanded(count);
    for (u32 i = 0; i < count; ++i)
        if (!vertexAt(indices[i], expanded[i]))
            return;
    setVertexFormat(VertexFormat_PCT);
    DrawPrimitive(GFX_TRIANGLES, expanded.data(), count);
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
