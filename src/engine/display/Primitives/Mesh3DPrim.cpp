#include "engine/display/Primitives/Mesh3DPrim.h"

#include "engine/AdaptersInterfaces/GFXAdapter.h"

namespace QAN
{

void Mesh3DPrim::directDraw(const RenderPassContext& context, GFXAdapter* adapter)
{
    adapter->m_light3DManager.computeBVVisibility(m_bvMin, m_bvMax);
    if (!m_gizmos.empty())
        adapter->setShaderBonesMatrices(m_gizmos);
    // Skinned meshes are modelled with the other winding: cull front faces
    // while this one draws, then back to no culling.
    adapter->setCullMode(static_cast<GFX_CULLMODE>(2));
    m_mesh.directDrawRegular(context, adapter);
    adapter->setCullMode(static_cast<GFX_CULLMODE>(0));
    adapter->m_light3DManager.m_objectLight3D.clear();
}

} // namespace QAN
