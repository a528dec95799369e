/*
 * Lays static vertices and indices, turns the collected lists into drawable meshes and releases
 * those meshes. Writers append vertices to one shared list and indices to a list per texture. The
 * build step drops lists too short for a triangle, checks indices and texture numbers, and then
 * fills GPU buffers, with one mesh element per remaining list. The animated build shares the list
 * checks, the element setup and the release code. A second path draws collision lines as thin
 * bands in a mesh of their own.
 */
#include "engine/display/Frieze/Frieze.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace QAN
{

namespace FriezeMeshStaticImpl
{
// 16-bit indices reach this many vertices.
constexpr u32 kMaxVertices = 65536;
// Buffers may still be read by the frames in flight.
constexpr u32 kReleaseDelay = 3;

ColorInteger withAlpha(ColorInteger c, u8 alpha)
{
    c.setAlpha(alpha);
    return c;
}
} // namespace FriezeMeshStaticImpl

// The down side keeps the texture's own alpha and the up side takes m_alphaUp, so a strip can fade
// across its width.
void Frise::setVtxColor(const FriseTextureConfig& tex, ColorInteger& colorUp, ColorInteger& colorDown) const
{
    colorDown = tex.m_color;
    colorUp = FriezeMeshStaticImpl::withAlpha(tex.m_color, tex.m_alphaUp);
}

// Adds colours for a strip whose ends fade. A loop has no ends, so unless force is set its end
// colours equal the normal ones.
void Frise::setVtxColorWithExtrem(const FriseTextureConfig& tex, ColorInteger& colorUp, ColorInteger& colorDown,
                                  ColorInteger& colorUpExtremity, ColorInteger& colorDownExtremity, int force) const
{
    setVtxColor(tex, colorUp, colorDown);
    if (m_pointsList.isLooping() && !force)
    {
        colorUpExtremity = colorUp;
        colorDownExtremity = colorDown;
        return;
    }
    const u8 alpha = tex.m_color.getAlpha();
    colorDownExtremity = FriezeMeshStaticImpl::withAlpha(tex.m_color, tex.m_alphaBorder);
    u8 a;
    // The up corner at an end belongs to both fades. If one of them leaves the base alpha as it
    // is, the other decides; if neither does, their mean is used: up 100 and border 50 under a
    // base of 255 give 75.
    if (tex.m_alphaUp == alpha)
        a = tex.m_alphaBorder;
    else if (tex.m_alphaBorder == alpha)
        a = tex.m_alphaUp;
    else
        a = u8((u32(tex.m_alphaUp) + u32(tex.m_alphaBorder)) / 2u);
    colorUpExtremity = FriezeMeshStaticImpl::withAlpha(tex.m_color, a);
}

void Frise::setFlipQuadWithAlphaBorder(bool& flip, const ColorInteger& colorA, const ColorInteger& colorB)
{
    if (colorA.getAlpha() != colorB.getAlpha())
        flip = colorA.getAlpha() < colorB.getAlpha();
}

// Asked before a group of vertices is written, so a quad or fan is laid whole or not at all. With
// 65533 vertices present, 4 more would make 65537 and are refused.
bool Frise::hasStaticRoom(u32 count) const
{
    if (m_meshBuildData.m_staticVertexList.size() + u64(count) <= FriezeMeshStaticImpl::kMaxVertices)
        return true;
    QAN_LOG_ERROR_ONCE("Frieze '%s': static strips pass %u vertices; the rest is not built", getUserFriendly().cStr(),
                       FriezeMeshStaticImpl::kMaxVertices);
    return false;
}

bool Frise::addStaticVertex(const Vec3d& pos, const ColorInteger& color, const Vec2d& uv)
{
    vector<VertexPCT>& v = m_meshBuildData.m_staticVertexList;
    if (v.size() >= FriezeMeshStaticImpl::kMaxVertices)
    {
        QAN_LOG_ERROR_ONCE("Frieze '%s': static strips pass %u vertices; the rest is not built", getUserFriendly().cStr(),
                           FriezeMeshStaticImpl::kMaxVertices);
        return false;
    }
    VertexPCT vertex;
    vertex.m_pos = pos;
    vertex.m_color = color.getAsU32();
    vertex.m_uv = uv;
    v.push_back(vertex);
    return true;
}

// Joins the pair idxDown and idxUp to the two newest vertices, which must have been written down
// first, then up. The new pair is handed back through the references, so the next call can
// continue the strip.
bool Frise::addIndex_Static_Quad(IndexList& list, u16& idxDown, u16& idxUp, bool flip)
{
    const vector<VertexPCT>& v = m_meshBuildData.m_staticVertexList;
    if (v.size() < 2 || idxDown >= v.size() || idxUp >= v.size())
        return false;
    const u16 d0 = idxDown, u0 = idxUp;
    const u16 d1 = u16(v.size() - 2), u1 = u16(v.size() - 1);
    list.m_list.push_back(d0);
    list.m_list.push_back(u0);
    // The two layouts differ in the diagonal: flipped it runs from u0 to d1, otherwise from d0 to
    // u1. Where the down alphas differ, it meets the down vertex with the higher alpha, so 0 at d0
    // and 255 at d1 flips the quad. Equal alphas keep the caller's choice.
    setFlipQuadWithAlphaBorder(flip, ColorInteger(v[d0].m_color), ColorInteger(v[d1].m_color));
    if (flip)
    {
        const u16 tail[4] = {d1, u0, u1, d1};
        for (u16 i : tail)
            list.m_list.push_back(i);
    }
    else
    {
        const u16 tail[4] = {u1, d0, u1, d1};
        for (u16 i : tail)
            list.m_list.push_back(i);
    }
    idxDown = d1;
    idxUp = u1;
    return true;
}

// Lays a quad of its own: even entries are down vertices and odd ones up, start pair before stop
// pair. The up side is noted as swaying, at the angle of the down edge from pos[0] to pos[2]. The
// optional z values add to the depth of the side.
bool Frise::buildVB_Static_Quad(IndexList& list, const Vec2d pos[4], const Vec2d uv[4], const ColorInteger colors[4],
                                bool flip, const f32* z)
{
    if (!hasStaticRoom(4))
        return false;
    const f32 down = m_pRecomputeData ? m_pRecomputeData->m_zVtxDown : 0.f;
    const f32 up = m_pRecomputeData ? m_pRecomputeData->m_zVtxUp : 0.f;
    const u16 first = u16(m_meshBuildData.m_staticVertexList.size());
    const Vec2d d = pos[2] - pos[0];
    const f32 angle = std::atan2(d.m_y, d.m_x);
    for (u32 i = 0; i < 4; ++i)
    {
        f32 vz = (i & 1) ? up : down;
        if (z)
            vz += z[i];
        addStaticVertex(Vec3d(pos[i].m_x, pos[i].m_y, vz), colors[i], uv[i]);
        markAnimVertex((i & 1) ? AnimMark_Sway : AnimMark_Still, angle);
    }
    u16 d0 = first, u0 = u16(first + 1);
    return addIndex_Static_Quad(list, d0, u0, flip);
}

// Up to here a list's place is its texture number, so the number is stored before removals close
// the gaps. Lengths 6, 0 and 12 leave two lists, numbered 0 and 2. A second run would number the
// latter 1, so this belongs once in a build.
void Frise::cleanIndexListArray(vector<IndexList>& lists)
{
    for (u32 i = lists.size(); i-- > 0;)
    {
        if (lists[i].m_list.size() <= 2)
            lists.removeAt(i);
        else
            lists[i].m_idTexConfig = i;
    }
}

// Adds a depth ramp along the straight line between the end points of an open frieze. It adds to
// the depth the vertices have, so a second call would raise them again, and it has to run before
// the meshes copy the vertices.
void Frise::setExtrudeExtremityZ(const FriseConfig* config)
{
    if (!config || (config->m_zVtxExtrudeStart == 0.f && config->m_zVtxExtrudeStop == 0.f))
        return;
    if (m_pointsList.isLooping() || m_pointsList.getPosCount() < 2)
        return;
    if (m_pRecomputeData && m_pRecomputeData->m_useAtlasPolygone)
        return;
    const Vec2d a = m_pointsList.getPosAt(0);
    const Vec2d b = m_pointsList.getPosAt(m_pointsList.getPosCount() - 1);
    const Vec2d d = b - a;
    const f32 sq = d.m_x * d.m_x + d.m_y * d.m_y;
    const f32 length = std::sqrt(sq);
    if (length < 1e-5f)
        return;
    const Vec2d dir = sq <= 1e-10f ? Vec2d(0.f, 0.f) : Vec2d(d.m_x / length, d.m_y / length);
    const f32 start = config->m_zVtxExtrudeStart, stop = config->m_zVtxExtrudeStop;
    auto ramp = [&](Vec3d& p) {
        // t is the vertex's projection on that line, clamped for vertices beyond the ends. On a
        // line of length 10, a vertex projecting to 2.5 has t 0.25; with start 1 and stop 3 it
        // gains 1.5.
        const f32 t = std::clamp(((p.m_x - a.m_x) * dir.m_x + (p.m_y - a.m_y) * dir.m_y) / length, 0.f, 1.f);
        p.m_z += start + t * (stop - start);
    };
    for (VertexPCT& v : m_meshBuildData.m_staticVertexList)
        ramp(v.m_pos);
    for (VertexPNC3T& v : m_meshBuildData.m_animVertexList)
        ramp(v.m_pos);
}

// With fewer than three vertices or no list left, the build stops before the present mesh data is
// touched. If the final step fails, the new data is released and the pointer is null again.
void Frise::buildMesh_Static()
{
    MeshBuildData& b = m_meshBuildData;
    if (b.m_staticVertexList.size() < 3)
    {
        b.m_staticVertexList.clear();
        for (IndexList& list : b.m_staticIndexList)
            list.m_list.clear();
        b.m_staticIndexList.clear();
        return;
    }
    cleanIndexListArray(b.m_staticIndexList);
    if (b.m_staticIndexList.empty())
    {
        b.m_staticVertexList.clear();
        return;
    }
    clearMeshStaticData();
    m_pMeshStaticData = new (MemoryId::mId_Frieze) MeshStaticData();
    if (!buildMesh_StaticFinal())
    {
        clearMeshStaticData();
        return;
    }
    AABB box(b.m_staticVertexList[0].m_pos);
    for (const VertexPCT& v : b.m_staticVertexList)
        box.grow(v.m_pos);
    m_pMeshStaticData->m_aabbLocal = box;
}

bool Frise::buildMesh_StaticFinal()
{
    if (!m_pMeshStaticData)
        return false;
    const MeshBuildData& b = m_meshBuildData;
    const u32 vertexCount = b.m_staticVertexList.size();
    if (!indexListsFit("static", b.m_staticIndexList.data(), b.m_staticIndexList.size(), vertexCount))
        return false;
    QAN_Mesh& mesh = m_pMeshStaticData->m_mesh;
    mesh.createVertexBuffer(vertexCount, VertexFormat_PCT, VertexPCT::s_cookedSize, vbLockType_static,
                            VB_T_FRIEZESTATIC);
    void* data = nullptr;
    mesh.LockVertexBuffer(&data);
    if (data)
    {
        std::memcpy(data, b.m_staticVertexList.data(), size_t(vertexCount) * sizeof(VertexPCT));
        mesh.UnlockVertexBuffer();
    }
    for (const IndexList& list : b.m_staticIndexList)
        addMeshElementWithIndices(mesh, list);
    return true;
}

// Without a configuration the texture count is 0, so a list is refused whatever its number.
// addMeshElementWithIndices relies on this when it uses getConfig() and the texture number
// unchecked.
bool Frise::indexListsFit(const char* what, const IndexList* lists, u32 listCount, u32 vertexCount) const
{
    const FriseConfig* config = getConfig();
    const u32 texCount = config ? config->m_textureConfigs.size() : 0;
    if (vertexCount == 0 || vertexCount > FriezeMeshStaticImpl::kMaxVertices)
    {
        QAN_LOG_ERROR("Frieze '%s': %u %s vertices cannot be drawn", getUserFriendly().cStr(), vertexCount, what);
        return false;
    }
    for (u32 l = 0; l < listCount; ++l)
    {
        if (lists[l].m_idTexConfig >= texCount)
        {
            QAN_LOG_ERROR("Frieze '%s': %s list names texture %u of %u", getUserFriendly().cStr(), what,
                          lists[l].m_idTexConfig, texCount);
            return false;
        }
        for (u16 index : lists[l].m_list)
            if (index >= vertexCount)
            {
                QAN_LOG_ERROR("Frieze '%s': %s index %u past %u vertices", getUserFriendly().cStr(), what, u32(index),
                              vertexCount);
                return false;
            }
    }
    return true;
}

// addMeshElement appends, so the new element is the last one. With no adapter or no index buffer
// the copy is skipped, and the element stays in the mesh with its index count.
QAN_MeshElement& Frise::addMeshElementWithIndices(QAN_Mesh& mesh, const IndexList& list)
{
    const u32 count = list.m_list.size();
    addMeshElement(mesh, getConfig()->m_textureConfigs[list.m_idTexConfig], count);
    QAN_MeshElement& element = mesh.getMeshElement(mesh.getNbMeshElement() - 1);
    GFXAdapter* adapter = GFXAdapter::getptr();
    void* indices = nullptr;
    if (adapter && element.m_indexBuffer)
        adapter->LockIndexBuffer(element.m_indexBuffer, &indices);
    if (indices)
    {
        std::memcpy(indices, list.m_list.data(), size_t(count) * sizeof(u16));
        adapter->UnlockIndexBuffer(element.m_indexBuffer);
    }
    return element;
}

void Frise::addMeshElement(QAN_Mesh& mesh, const FriseTextureConfig& tex, u32 indexCount)
{
    const u32 e = mesh.addElementAndMaterial(tex.m_gfxMaterial);
    QAN_MeshElement& element = mesh.getMeshElement(e);
    GFX_MATERIAL& material = mesh.getMaterial(element.m_materialIdx);
    // The copy holds its own reference on the replacing shader.
    if (m_matShaderOverride)
        material.setShaderTemplate(m_matShaderOverride);
    GFXAdapter* adapter = GFXAdapter::getptr();
    element.m_indexBuffer = adapter ? adapter->createIndexBuffer(indexCount, 0) : nullptr;
    element.m_startVertex = 0;
    element.m_count = indexCount;
    GFX_UVANIM& uv0 = material.getUVAnim(0);
    if (tex.m_scrollingSpeedTrans.m_x != 0.f || tex.m_scrollingSpeedTrans.m_y != 0.f)
    {
        uv0.m_uvFlagAnim |= GFX_UVANIM::UVANIM_F_TRANS;
        uv0.m_speedTrans = tex.m_scrollingSpeedTrans;
    }
    if (tex.m_scrollingSpeedRotate != 0.f)
    {
        uv0.m_uvFlagAnim |= GFX_UVANIM::UVANIM_F_ROTATE;
        uv0.m_speedRotate = tex.m_scrollingSpeedRotate;
    }
    // The second UV set is animated only on request; its scale is then set even when both its
    // speeds are zero.
    if (tex.m_scrollingUseUV2)
    {
        GFX_UVANIM& uv1 = material.getUVAnim(1);
        uv1.m_uvFlagAnim |= 4u;
        uv1.m_scale = tex.m_scrollingUV2Scale;
        if (tex.m_scrollingSpeedTransUV2.m_x != 0.f || tex.m_scrollingSpeedTransUV2.m_y != 0.f)
        {
            uv1.m_uvFlagAnim |= GFX_UVANIM::UVANIM_F_TRANS;
            uv1.m_speedTrans = tex.m_scrollingSpeedTransUV2;
        }
        if (tex.m_scrollingSpeedRotateUV2 != 0.f)
        {
            uv1.m_uvFlagAnim |= GFX_UVANIM::UVANIM_F_ROTATE;
            uv1.m_speedRotate = tex.m_scrollingSpeedRotateUV2;
        }
    }
}

namespace FriezeMeshStaticImpl
{
// Frees the mesh and sets the caller's pointer to null, so a second call does nothing. Index
// buffers are reached through the elements, so they have to be released before the element list is
// cleared.
template <typename Data>
void releaseMesh(Data*& data)
{
    if (!data)
        return;
    QAN_Mesh& mesh = data->m_mesh;
    mesh.removeVertexBuffer(kReleaseDelay);
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        for (u32 i = 0; i < mesh.getNbMeshElement(); ++i)
            if (QAN_IndexBuffer* ib = mesh.getMeshElement(i).m_indexBuffer)
                adapter->removeIndexBufferDelay(ib, kReleaseDelay);
    mesh.clearMaterialList();
    mesh.clearMeshElementList();
    deleteCategory(data);
    data = nullptr;
}

// Position and colour: the untextured vertex layout (format 3).
struct VertexPC
{
    Vec3d m_pos;
    u32 m_color;
};
constexpr int kVertexFormatPC = 3;
// Half the width of a shown collision band, in world units, and its colour.
constexpr f32 kShownHalfWidth = 0.025f;
constexpr u32 kShownColor = 0xFF2020FFu;

// One switch shared by the friezes. Setting it rebuilds nothing by itself, and being atomic it may
// be set and read from different threads.
std::atomic<bool> s_showCollision{false};
} // namespace FriezeMeshStaticImpl

void Frise::setShowCollision(bool show)
{
    FriezeMeshStaticImpl::s_showCollision = show;
}

bool Frise::isCollisionShown()
{
    return FriezeMeshStaticImpl::s_showCollision;
}

// The old mesh goes first, so without collision data, usable segments or an adapter none is left.
void Frise::buildCollisionShown()
{
    using namespace FriezeMeshStaticImpl;
    clearCollisionShown();
    if (!m_pCollisionData)
        return;
    std::vector<VertexPC> vertices;
    std::vector<u16> indices;
    for (const PolyLine* line : m_pCollisionData->m_worldCollisionList)
    {
        if (!line)
            continue;
        const u32 n = line->getPosCount();
        // A loop has one more segment, from its last point back to the first: 4 points give 4
        // segments looping and 3 open. The modulo below closes it.
        const u32 segments = n < 2 ? 0 : (line->m_edgeData.isLooping() ? n : n - 1);
        for (u32 k = 0; k < segments; ++k)
        {
            // 16-bit indices: what does not fit is not shown.
            if (vertices.size() + 4 > kMaxVertices)
                break;
            const Vec2d a = line->m_edgeData.getPosAt(k);
            const Vec2d b = line->m_edgeData.getPosAt((k + 1) % n);
            const Vec2d d = b - a;
            const f32 length = std::sqrt(d.sqrnorm());
            // Written as a negated test so that a NaN length is skipped along with a zero one,
            // before the divisions below.
            if (!(length > 0.f) || !std::isfinite(length))
                continue;
            // The band overhangs its segment by kShownHalfWidth at both ends, so neighbours
            // overlap at corners. A segment from (0, 0) to (1, 0) is drawn from x -0.025 to 1.025.
            const Vec2d side = d.getPerpendicular() * (kShownHalfWidth / length);
            const Vec2d along = d * (kShownHalfWidth / length);
            const u16 base = u16(vertices.size());
            for (const Vec2d& p : {a - along - side, a - along + side, b + along - side, b + along + side})
                vertices.push_back({Vec3d(p.m_x, p.m_y, 0.f), kShownColor});
            for (u16 i : {0, 1, 3, 0, 3, 2})
                indices.push_back(u16(base + i));
        }
    }
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (indices.empty() || !adapter)
        return;
    QAN_LOG_VERBOSE("Frieze '%s': collision shown as %u bands", getUserFriendly().cStr(), u32(indices.size() / 6));
    m_pCollisionShown = new (MemoryId::mId_Frieze) CollisionShownData();
    QAN_Mesh& mesh = m_pCollisionShown->m_mesh;
    mesh.createVertexBuffer(vertices.size(), kVertexFormatPC, sizeof(VertexPC), vbLockType_static, VB_T_FRIEZESTATIC);
    void* data = nullptr;
    mesh.LockVertexBuffer(&data);
    if (data)
    {
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(VertexPC));
        mesh.UnlockVertexBuffer();
    }
    // A plain material puts the mesh in the regular pass.
    const u32 e = mesh.addElementAndMaterial(GFX_MATERIAL());
    QAN_MeshElement& element = mesh.getMeshElement(e);
    element.m_indexBuffer = adapter->createIndexBuffer(indices.size(), 0);
    element.m_startVertex = 0;
    element.m_count = indices.size();
    void* to = nullptr;
    if (element.m_indexBuffer)
        adapter->LockIndexBuffer(element.m_indexBuffer, &to);
    if (to)
    {
        std::memcpy(to, indices.data(), indices.size() * sizeof(u16));
        adapter->UnlockIndexBuffer(element.m_indexBuffer);
    }
}

void Frise::clearCollisionShown()
{
    FriezeMeshStaticImpl::releaseMesh(m_pCollisionShown);
}

void Frise::clearMeshStaticData()
{
    FriezeMeshStaticImpl::releaseMesh(m_pMeshStaticData);
}

void Frise::clearMeshAnimData()
{
    FriezeMeshStaticImpl::releaseMesh(m_pMeshAnimData);
}

// The matrix overlay is aligned memory that releaseMesh does not free, so it has to go before the
// data that points to it is deleted.
void Frise::clearMeshOverlayData()
{
    if (m_pMeshOverlayData && m_pMeshOverlayData->m_mesh.m_pMatrixOverlay)
    {
        Memory::alignedFree(m_pMeshOverlayData->m_mesh.m_pMatrixOverlay);
        m_pMeshOverlayData->m_mesh.m_pMatrixOverlay = nullptr;
    }
    FriezeMeshStaticImpl::releaseMesh(m_pMeshOverlayData);
}

} // namespace QAN
