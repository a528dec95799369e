// Handing a generator's particles to the renderer: one mesh per generator in
// the views' depth-sorted lists (2D or 3D), or captured into an impostor
// render target first.
#include "engine/display/particle/ParticuleGenerator.h"

#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/RenderTarget.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/FontTextArea.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Texture.h"
#include "engine/display/VertexFormats.h"

namespace QAN
{

// The result is 1 on both paths, even when drawParticles drew nothing, so it doesn't tell a caller
// whether the generator was visible.
int QAN_ParticleGenerator::render(const GraphicComponent* gc, const vector<View*>& views)
{
    if (m_params.m_useImpostor)
        impostorRender(gc, views);
    else
        drawParticles(gc, views, 0);
    return 1;
}

// With inTarget non-zero the mesh is drawn at once into the impostor target; with 0 it is queued
// in the views' lists at a depth. Returns 0 when it stops early and 1 once the mesh is drawn or
// queued.
int QAN_ParticleGenerator::drawParticles(const GraphicComponent* gc, const vector<View*>& views, int inTarget)
{
    // 1/255 is one step of an 8-bit alpha channel, so a fainter generator is skipped before any
    // buffer is touched.
    if (!m_isRender || m_alpha < 1.0f / 255.0f || m_activeParticlesCount == 0)
        return 0;
    const Texture* texture = m_params.m_material.getTexture(TEXSET_ID_DIFFUSE);
    if (!texture || !texture->isPhysicallyLoaded())
        return 0;
    // Baked-mesh particles belong to the animation manager, which offers no
    // meshes yet: computeAMVInfos has said so once, nothing is drawn.
    if (m_template && !m_template->m_amvPath.isEmpty())
        return 0;
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter || !m_mesh.m_vtxBuffer || m_mesh.getNbMeshElement() == 0)
        return 0;

    // A particle is a quad of four vertices and two triangles, so 10 particles give 40 vertices
    // here and 60 indices in m_count below. The vertex count is stored before the zero test, so an
    // empty generator doesn't keep the previous figure.
    const u32 count = std::min(m_maxParticlesNeed, m_particlesCountVtxToDisplay);
    m_mesh.m_vtxBuffer->m_nVertex = 4 * count;
    if (count == 0)
        return 0;
    if (m_mesh.m_vtxBufferBuffered[0] && m_mesh.m_vtxBufferBuffered[1])
    {
        // Toggles between 0 and 1, so the vertices go into the buffer not used last time, which
        // the GPU may still be reading. The vertex count is set again because it belongs to the
        // buffer, not to the mesh.
        m_mesh.m_userBuffer ^= 1u;
        m_mesh.m_vtxBuffer = m_mesh.m_vtxBufferBuffered[m_mesh.m_userBuffer];
        m_mesh.m_vtxBuffer->m_nVertex = 4 * count;
    }
    void* data = nullptr;
    adapter->m_VertexBufferManager.LockVertexBuffer(m_mesh.m_vtxBuffer, &data);
    if (!data)
        return 0;
    // MANUAL owners write the vertices themselves.
    if (m_params.m_genMode != PARGEN_MODE_MANUAL)
        fillParticuleArray(static_cast<VertexPCT*>(data));
    if (m_particlesCountVtxToDisplay == 0)
    {
        adapter->m_VertexBufferManager.UnlockVertexBuffer(m_mesh.m_vtxBuffer);
        return 0;
    }
    adapter->m_VertexBufferManager.UnlockVertexBuffer(m_mesh.m_vtxBuffer);
    m_mesh.getMeshElement(0).m_count = 6 * count;

    // Work on a copy: phaseColor multiplies new particle colours by
    // m_primitiveParam.m_colorFactor, so storing the draw colour there would tint them twice.
    GFXPrimitiveParam param = m_primitiveParam;
    param.m_colorFactor = computeDrawColor();
    param.m_BV = m_params.m_bounding;
    m_mesh.setCommonParam(param);
    m_mesh.cleanPassFilterFlag();
    m_mesh.addPassFilterFlag(m_mesh.getMeshElementMaterial(0), param.m_gfxOccludeInfo);

    if (inTarget)
    {
        // Drawn now rather than queued, because impostorRender closes the target as soon as this
        // method returns. For an impostor the same mesh is drawn again for the alpha pass.
        adapter->drawMesh(m_mesh);
        if (m_params.m_useImpostor)
        {
            adapter->startImpostorAlphaRendering(m_renderTargetImpostor);
            adapter->drawMesh(m_mesh);
        }
        return 1;
    }

    if (useLocalFrame() || m_params.m_useActorTranslation)
        m_mesh.setMatrix(m_transformMatrix44);
    else
        m_mesh.m_Matrix.setIdentity();
    f32 z = m_params.m_useZAsDepth ? m_params.m_pos.m_z : m_params.m_depth;
    z += m_params.m_renderPrio;

    const Actor* owner = gc ? gc->GetActor() : nullptr;
    const ObjectRef ref = owner ? owner->getRef() : ObjectRef();
    if (m_params.m_is2d)
    {
        const bool local = useLocalFrame();
        m_mesh.set2DRotation(local ? m_LocalRotationZ : 0.0f);
        m_mesh.set2DPosAndScale(Vec2d(m_params.m_pos.m_x, m_params.m_pos.m_y),
                                local ? m_LocalScale : Vec2d(1.0f, 1.0f));
        // An owning actor supplies the 2D depth, and z with its m_renderPrio is then unused.
        // Without an owner, m_depth 5 and m_renderPrio 0.5 sort at 5.5.
        AddPrimitiveInZList<4>(views, &m_mesh, owner ? FontTextArea::computeDrawDepth(owner) : z, ref);
    }
    else
        AddPrimitiveInZList<0>(views, &m_mesh, z, ref);
    return 1;
}

void QAN_ParticleGenerator::impostorRender(const GraphicComponent* gc, const vector<View*>& views)
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter)
        return;
    // The target is created on first use and kept, so the texture size is read once: later changes
    // to m_impostorTextureSizeX or m_impostorTextureSizeY don't resize it.
    if (!m_renderTargetImpostor)
    {
        m_renderTargetImpostor = adapter->getNewRenderTarget();
        if (!m_renderTargetImpostor)
            return;
        m_renderTargetImpostor->create(f32(m_params.m_impostorTextureSizeX), f32(m_params.m_impostorTextureSizeY));
        m_renderTargetImpostor->m_BackGroundColor = 0;
        m_impostorMaterial.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(m_renderTargetImpostor->m_Texture));
    }
    AABB area = m_params.m_bounding;
    if (!m_computeAABB)
        area.Translate(Vec2d(m_params.m_pos.m_x, m_params.m_pos.m_y));
    const Vec2d lo = area.getMin();
    const Vec2d hi = area.getMax();
    adapter->startImpostorRendering(m_renderTargetImpostor, lo.m_x, lo.m_y, hi.m_x, hi.m_y, 1);
    // The result isn't tested, because stopImpostorRendering must follow startImpostorRendering
    // even when drawParticles returns early.
    drawParticles(gc, views, 1);
    adapter->stopImpostorRendering(m_renderTargetImpostor);
    if (!m_params.m_showImpostorRender)
        return;
    const f32 width = hi.m_x - lo.m_x;
    m_3dQuad.m_pos = Vec3d(m_params.m_pos.m_x + 0.5f * width, m_params.m_pos.m_y, m_params.m_pos.m_z);
    m_3dQuad.m_size = Vec2d(width, hi.m_y - lo.m_y);
    m_3dQuad.m_color = 0xFFFFFFFFu;
    m_3dQuad.m_gfxMaterial = &m_impostorMaterial;
    m_3dQuad.cleanPassFilterFlag();
    m_3dQuad.addPassFilterFlag(m_impostorMaterial, m_3dQuad.getCommonParam().m_gfxOccludeInfo);
    AddPrimitiveInZList<0>(views, &m_3dQuad, m_params.m_pos.m_z + m_params.m_renderPrio, ObjectRef());
}

} // namespace QAN
