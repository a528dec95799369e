/*
 * Collects quads as plain vertices in m_vertex and turns them into one mesh primitive per draw.
 * initialize sets the quad limit, material and index buffer; addQuad then looks up UVs through the
 * first element's texture, and draw copies the vertices to the vertex buffer and queues the mesh.
 * Once draw returns the list is empty, so quads have to be added again for each draw.
 */
#include "engine/display/AtlasDynamicObject.h"

#include "core/math/vec2d.h"
#include "core/object/ObjectRef.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"

#include <cstring>

namespace QAN
{

AtlasDynamicObject::~AtlasDynamicObject()
{
    clear();
}

void AtlasDynamicObject::createVertexBuffer()
{
    m_mesh.createVertexBuffer(m_maxQuad * 4, VertexFormat_PCT, sizeof(VertexPCT), vbLockType_dynDiscard, VB_T_MESH);
}

void AtlasDynamicObject::initialize(const GFX_MATERIAL& material, u32 maxQuad)
{
    m_maxQuad = maxQuad;
    // A repeated initialize keeps the buffer it already has, even when maxQuad has grown.
    if (!m_mesh.m_vtxBuffer)
        createVertexBuffer();
    m_mesh.addElementAndMaterial(material);
    // Each quad is drawn as two triangles, hence six indices for its four vertices.
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        m_mesh.getMeshElement(0).m_indexBuffer = adapter->needSpriteIndexBuffer(maxQuad * 6);
}

void AtlasDynamicObject::clear()
{
    m_mesh.removeVertexBuffer(1);
    m_mesh.clearMeshElementList();
    m_mesh.clearMaterialList();
    m_mesh.cleanPassFilterFlag();
}

const Texture* AtlasDynamicObject::firstTexture() const
{
    // Element 0 and its material are read below, so both lists must hold something.
    if (m_mesh.getNbMaterial() == 0 || m_mesh.getNbMeshElement() == 0)
        return nullptr;
    return m_mesh.getMeshElementMaterial(0).getTexture(TEXSET_ID_DIFFUSE);
}

bool AtlasDynamicObject::isValid() const
{
    const Texture* texture = firstTexture();
    return texture && texture->isPhysicallyLoaded();
}

int AtlasDynamicObject::getNumIndices() const
{
    if (!isValid())
        return -1;
    const UVAtlas* atlas = firstTexture()->getUVAtlas();
    return atlas ? int(atlas->getNumberUV()) : 1;
}

bool AtlasDynamicObject::getUVAt(u32 index, Vec2d* uv) const
{
    if (!isValid())
        return false;
    const Texture* texture = firstTexture();
    if (const UVAtlas* atlas = texture->getUVAtlas())
    {
        // An entry the atlas does not hold has no UVs to give.
        if (!atlas->isIndexValid(int(index)))
            return false;
        atlas->get4UVAt(int(index), uv);
        return true;
    }
    // A 256-texel width gives about 0.00195, so u runs from 0.00195 to 0.99805. A size of 0 gives
    // no inset instead of a division by zero.
    const f32 hx = texture->m_sizeX ? 0.5f / f32(texture->m_sizeX) : 0.0f;
    const f32 hy = texture->m_sizeY ? 0.5f / f32(texture->m_sizeY) : 0.0f;
    uv[0] = Vec2d(hx, hy);
    uv[1] = Vec2d(hx, 1.0f - hy);
    uv[2] = Vec2d(1.0f - hx, 1.0f - hy);
    uv[3] = Vec2d(1.0f - hx, hy);
    return true;
}

void AtlasDynamicObject::addQuad(int index, const Vec2d& p0, const Vec2d& p1, const Vec2d& p2, const Vec2d& p3, f32 z,
                                 u32 color)
{
    if (getQuadCount() >= m_maxQuad)
        return;
    Vec2d uv[4];
    if (!getUVAt(u32(index), uv))
        return;
    // Growing by doubling keeps reallocations rare: starting empty, the requests are for 4, 12,
    // then 28 vertices.
    if (m_vertex.size() + 4 > m_vertex.capacity())
        m_vertex.reserve(m_vertex.size() * 2 + 4);
    // The corners go in as p0, p3, p2, p1, which reverses the winding. uvIndex follows the same
    // order, so each corner keeps the UV of its own number; change both together.
    const Vec2d* corners[4] = {&p0, &p3, &p2, &p1};
    const u32 uvIndex[4] = {0, 3, 2, 1};
    for (u32 i = 0; i < 4; ++i)
    {
        VertexPCT v;
        v.m_pos = Vec3d(corners[i]->m_x, corners[i]->m_y, z);
        v.m_color = color;
        v.m_uv = uv[uvIndex[i]];
        m_vertex.push_back(v);
    }
}

void AtlasDynamicObject::draw(const vector<View*>& views, f32 depth, const ObjectRef& owner)
{
    if (m_vertex.empty())
        return;
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter || adapter->isDrawingSuspended())
    {
        // Quads that cannot be drawn are dropped, or they would pile up and appear in a later
        // draw.
        m_vertex.clear();
        return;
    }
    if (!m_mesh.m_vtxBuffer)
        createVertexBuffer();
    m_mesh.setCommonParam(m_primitiveParam);
    if (m_mesh.m_vtxBufferBuffered[0])
    {
        // Switches between buffers 0 and 1, so this copy does not go to the buffer filled by the
        // previous draw.
        m_mesh.m_userBuffer ^= 1u;
        m_mesh.m_vtxBuffer = m_mesh.m_vtxBufferBuffered[m_mesh.m_userBuffer];
    }
    void* data = nullptr;
    if (m_mesh.m_vtxBuffer)
        adapter->m_VertexBufferManager.LockVertexBuffer(m_mesh.m_vtxBuffer, &data);
    if (data && m_mesh.getNbMeshElement() > 0)
    {
        // A later initialize may have raised the quad limit above what the
        // buffer made first holds: never copy past it.
        u32 count = m_vertex.size();
        if (count > m_mesh.m_vtxBuffer->m_nVertex)
            count = m_mesh.m_vtxBuffer->m_nVertex & ~3u;
        std::memcpy(data, m_vertex.data(), size_t(count) * sizeof(VertexPCT));
        adapter->m_VertexBufferManager.UnlockVertexBuffer(m_mesh.m_vtxBuffer);
        // Counted from the vertices really copied: 40 vertices are 10 quads, so 60 indices.
        m_mesh.getMeshElement(0).m_count = (count / 4) * 6;
        SIMDSoftware::simd::Float4 t = m_mesh.m_Matrix.T();
        // Only the z of the translation changes; the x and y of the mesh matrix are kept.
        t.m_z = depth;
        m_mesh.m_Matrix.setT(t);
        AddPrimitiveInZList<0>(views, &m_mesh, depth, owner);
    }
    else if (data)
        adapter->m_VertexBufferManager.UnlockVertexBuffer(m_mesh.m_vtxBuffer);
    m_vertex.clear();
}

} // namespace QAN
