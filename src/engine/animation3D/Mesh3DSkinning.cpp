/*
 * Turns the per-bone weight lists of a mesh into per-vertex lists, builds the graphics buffers,
 * and moves the vertices by the bone matrices. MeshComputeSkinning has to run before a posed
 * MeshUpdate, because it fills the two lists read there: one for vertices with a single bone, one
 * for blended vertices. m_CurListVertex selects the positions that writeVertices copies out, and
 * m_DynamicVB decides whether it may write at all.
 */
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "engine/animation3D/Mesh3D.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/VertexFormats.h"

namespace QAN
{

namespace
{
// Weights at or below it are dropped after the three-bone limit.
constexpr f32 WeakWeight = 0.01f;
constexpr u32 WhiteColor = 0xFFFFFFFFu;

// p × m for a row point with w = 1.
inline Vec3d transformPoint(const Vec3d& p, const SIMDSoftware::simd::Matrix44& m)
{
    return Vec3d(p.m_x * m.I().m_x + p.m_y * m.J().m_x + p.m_z * m.K().m_x + m.T().m_x,
                 p.m_x * m.I().m_y + p.m_y * m.J().m_y + p.m_z * m.K().m_y + m.T().m_y,
                 p.m_x * m.I().m_z + p.m_y * m.J().m_z + p.m_z * m.K().m_z + m.T().m_z);
}

// Removes influence `at` by moving the last one into its place.
void removeInfluence(vector<Mesh3D::IndexWeight>& list, u32 at)
{
    // The list must not be empty, and its order is not kept: removing entry 1 of {a, b, c, d}
    // leaves {a, d, c}.
    list[at] = list[list.size() - 1];
    list.resize(list.size() - 1);
}
} // namespace

void Mesh3D::MeshComputeSkinning()
{
    m_SkinMaxMatrixIndex = 0;
    m_SkinToGizmo.resize(m_SkinElements.size());
    for (u32 e = 0; e < m_SkinElements.size(); ++e)
    {
        const u32 index = m_SkinElements[e].m_MatrixIndex;
        m_SkinToGizmo[e] = index;
        // The field ends up one past the highest matrix index: indices 2, 7 and 3 give 8, and no
        // skin elements give 0.
        if (index + 1 > m_SkinMaxMatrixIndex)
            m_SkinMaxMatrixIndex = index + 1;
    }
    vector<SkinVertex> list;
    // The order matters: weights are normalised only after the last removal, so those stored sum
    // to 1. Weights 0.5, 0.3, 0.1 and 0.1 lose one 0.1, and the rest are divided by 0.9, giving
    // about 0.56, 0.33 and 0.11.
    MeshComputeSkinning_PerElementToPerVertex(list);
    MeshComputeSkinning_3BonesMax(list);
    MeshComputeSkinning_DropWeak(list);
    MeshComputeSkinning_Normalize(list);
    MeshComputeSkinning_Store(list);
    // A vertex left without influences keeps its bind-pose position.
    m_ListVertexSkinned = m_ListVertex;
}

void Mesh3D::MeshComputeSkinning_PerElementToPerVertex(vector<SkinVertex>& list) const
{
    list.clear();
    list.resize(m_ListVertex.size());
    for (u32 v = 0; v < list.size(); ++v)
        list[v].Index = v;
    for (u32 e = 0; e < m_SkinElements.size(); ++e)
    {
        for (const IndexWeight& point : m_SkinElements[e].m_Point)
        {
            if (point.m_Index >= list.size())
                continue;
            IndexWeight influence;
            influence.m_Weight = point.m_Weight;
            // m_Index changes meaning here: in the bone's list it is a vertex, in the vertex's
            // list a skin element, which is also the slot in m_skinMatrices.
            influence.m_Index = e;
            list[point.m_Index].m_SkinElements.push_back(influence);
        }
    }
}

void Mesh3D::MeshComputeSkinning_3BonesMax(vector<SkinVertex>& list)
{
    for (SkinVertex& vertex : list)
    {
        vector<IndexWeight>& influences = vertex.m_SkinElements;
        while (influences.size() >= 4)
        {
            u32 smallest = 0;
            // The strict comparison picks the earliest of equal weights. One influence goes per
            // pass, so five influences take two passes.
            for (u32 k = 1; k < influences.size(); ++k)
                if (influences[k].m_Weight < influences[smallest].m_Weight)
                    smallest = k;
            removeInfluence(influences, smallest);
        }
    }
}

void Mesh3D::MeshComputeSkinning_DropWeak(vector<SkinVertex>& list)
{
    for (SkinVertex& vertex : list)
    {
        vector<IndexWeight>& influences = vertex.m_SkinElements;
        // k stays put after a removal, because the influence moved into its place has not been
        // tested yet.
        u32 k = 0;
        while (k < influences.size())
        {
            // Not `> WeakWeight`, so a NaN weight is dropped too.
            if (!(influences[k].m_Weight > WeakWeight))
                removeInfluence(influences, k);
            else
                ++k;
        }
    }
}

void Mesh3D::MeshComputeSkinning_Normalize(vector<SkinVertex>& list)
{
    for (SkinVertex& vertex : list)
    {
        vector<IndexWeight>& influences = vertex.m_SkinElements;
        if (influences.empty())
            continue;
        // MeshComputeSkinning_DropWeak has left only weights above 0.01, so a vertex that still
        // has influences cannot have a zero sum.
        f32 sum = 0.0f;
        for (const IndexWeight& influence : influences)
            sum += influence.m_Weight;
        for (IndexWeight& influence : influences)
            influence.m_Weight /= sum;
    }
}

void Mesh3D::MeshComputeSkinning_Store(const vector<SkinVertex>& list)
{
    m_SkinVertexOneMatrix.clear();
    m_SkinVertex.clear();
    for (const SkinVertex& vertex : list)
    {
        const vector<IndexWeight>& influences = vertex.m_SkinElements;
        if (influences.empty())
            continue;
        if (influences.size() == 1)
        {
            // A lone influence has weight 1 after normalising, so only its skin element is kept
            // and MeshUpdate skips the blend.
            SkinVertexOneMatrix one;
            one.Index = vertex.Index;
            one.IndexMatrix = influences[0].m_Index;
            m_SkinVertexOneMatrix.push_back(one);
            continue;
        }
        SkinVertexFourMatrices many;
        many.Index = vertex.Index;
        many.Number = influences.size() < 4 ? influences.size() : 4;
        for (u32 k = 0; k < many.Number; ++k)
            many.Skin[k] = influences[k];
        m_SkinVertex.push_back(many);
    }
}

void Mesh3D::MeshUpdate(QAN_Mesh& mesh, f32, const vector<Matrix44>* matrices)
{
    if (!m_DynamicVB)
        return;
    m_CurListVertex = &m_ListVertex;
    if (matrices && !m_SkinElements.empty())
    {
        if (m_ListVertexSkinned.size() != m_ListVertex.size())
            m_ListVertexSkinned = m_ListVertex;
        m_skinMatrices.resize(m_SkinElements.size());
        for (u32 e = 0; e < m_SkinElements.size(); ++e)
        {
            const SkinElement& skin = m_SkinElements[e];
            // With row vectors the inverse bind matrix acts first, taking the vertex into the
            // bone's space, and the global matrix then places it. An index beyond the given list
            // leaves the inverse bind matrix alone, as if the global one were identity.
            if (skin.m_MatrixIndex < matrices->size())
                m_skinMatrices[e].mul44(skin.m_MatrixFlashInvert, (*matrices)[skin.m_MatrixIndex]);
            else
                m_skinMatrices[e] = skin.m_MatrixFlashInvert;
        }
        // Positions are computed from the bind pose on each update, not from the previous result,
        // so rounding errors do not build up.
        for (const SkinVertexOneMatrix& one : m_SkinVertexOneMatrix)
            m_ListVertexSkinned[one.Index] = transformPoint(m_ListVertex[one.Index], m_skinMatrices[one.IndexMatrix]);
        for (const SkinVertexFourMatrices& many : m_SkinVertex)
        {
            const Vec3d& p = m_ListVertex[many.Index];
            Vec3d sum(0.0f, 0.0f, 0.0f);
            // Two bones with weights 0.75 and 0.25 that move the vertex to x = 4 and x = 8 give 3
            // + 2 = 5.
            for (u32 k = 0; k < many.Number; ++k)
                sum += transformPoint(p, m_skinMatrices[many.Skin[k].m_Index]) * many.Skin[k].m_Weight;
            m_ListVertexSkinned[many.Index] = sum;
        }
        m_CurListVertex = &m_ListVertexSkinned;
    }
    if (mesh.m_vtxBufferBuffered[0])
    {
        // The index alternates between 0 and 1, and the flip comes before the fill so that the
        // positions go into the buffer the previous update did not write.
        mesh.m_userBuffer ^= 1u;
        mesh.m_vtxBuffer = mesh.m_vtxBufferBuffered[mesh.m_userBuffer];
    }
    MeshFillVertexBufferPos(mesh);
}

void Mesh3D::MeshDestroyContent(QAN_Mesh& mesh) const
{
    mesh.emptyIndexedMesh();
    GFXAdapter* adapter = GFXAdapter::getptr();
    for (u32 i = 0; i < mesh.getNbMeshElement(); ++i)
    {
        QAN_MeshElement& element = mesh.getMeshElement(i);
        if (adapter)
            adapter->removeIndexBuffer(element.m_indexBuffer);
        element.m_indexBuffer = nullptr;
    }
    mesh.clearMeshElementList();
}

void Mesh3D::MeshComputeVertexBuffer(QAN_Mesh& mesh) const
{
    MeshDestroyContent(mesh);
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (m_ListVertex.empty() || m_ListElement.empty() || !adapter)
        return;
    mesh.setMatrix(Matrix44::identity());
    while (mesh.getNbMeshElement() < m_ListElement.size())
        mesh.addElement(0);
    for (u32 i = 0; i < m_ListElement.size(); ++i)
    {
        const vector<Triangle>& triangles = m_ListElement[i].m_ListTriangles;
        const u32 count = triangles.size() * 3;
        QAN_MeshElement& element = mesh.getMeshElement(i);
        element.m_indexBuffer = count ? adapter->createIndexBuffer(count, 0) : nullptr;
        element.m_count = 0;
        if (!element.m_indexBuffer)
            continue;
        void* data = nullptr;
        element.m_indexBuffer->Lock(&data);
        if (u16* out = static_cast<u16*>(data))
        {
            // Indices fit: the reader refuses more than 65536 unique vertices.
            for (const Triangle& t : triangles)
                for (u32 k = 0; k < 3; ++k)
                    *out++ = u16(t.m_VBIndex[k]);
        }
        element.m_indexBuffer->Unlock();
        element.m_count = count;
    }
    // One vertex per position and UV pair, so a position used with two UVs takes two vertices. The
    // triangle indices above refer to these pairs, not to m_ListVertex.
    mesh.createVertexBuffer(m_listUniqueVertex.size(), VertexFormat_PCT, VertexStride, vbLockType_dynKeep, VB_T_MESH3D);
}

void Mesh3D::MeshGenerate(QAN_Mesh& mesh, int soft)
{
    m_SkinningSoft = soft != 0;
    m_DynamicVB = !m_SkinElements.empty();
    MeshComputeVertexBuffer(mesh);
    // Even a static mesh is filled once.
    const bool dynamic = m_DynamicVB;
    // writeVertices dereferences m_CurListVertex and refuses to write while m_DynamicVB is false,
    // so both are set for the first fill. Restoring the flag afterwards is what makes MeshUpdate
    // return at once for a static mesh.
    m_CurListVertex = &m_ListVertex;
    m_DynamicVB = true;
    MeshFillVertexBuffer(mesh);
    m_DynamicVB = dynamic;
}

namespace
{
// Writes the vertex buffer's vertices from the current positions: all of
// each vertex, or only its 12 position bytes. False when there is nothing
// to write into.
bool writeVertices(const Mesh3D& source, QAN_Mesh& mesh, bool positionsOnly)
{
    if (!source.m_DynamicVB || !mesh.m_vtxBuffer || mesh.m_vtxBuffer->m_nVertex == 0)
        return false;
    void* data = nullptr;
    mesh.LockVertexBuffer(&data);
    if (VertexPCT* out = static_cast<VertexPCT*>(data))
    {
        const vector<Vec3d>& positions = *source.m_CurListVertex;
        const vector<Mesh3D::UniqueVertex>& unique = source.m_listUniqueVertex;
        const u32 count = mesh.m_vtxBuffer->m_nVertex < unique.size() ? mesh.m_vtxBuffer->m_nVertex : unique.size();
        for (u32 i = 0; i < count; ++i)
        {
            out[i].m_pos = positions[unique[i].m_Vertex];
            if (positionsOnly)
                continue;
            out[i].m_color = WhiteColor;
            out[i].m_uv = source.m_ListUV1[unique[i].m_UV];
        }
    }
    // True even when the lock gave no memory: the lock call was made, and callers unlock only on
    // true.
    return true;
}
} // namespace

void Mesh3D::MeshFillVertexBuffer(QAN_Mesh& mesh) const
{
    if (!writeVertices(*this, mesh, false))
        return;
    // MeshUpdate later rewrites only positions, in alternating buffers, so both need their colours
    // and UVs from this one fill.
    mesh.CloneSwapBuffers();
    mesh.UnlockVertexBuffer();
}

void Mesh3D::MeshFillVertexBufferPos(QAN_Mesh& mesh) const
{
    // Colours and texture coordinates written by the full fill stay.
    if (writeVertices(*this, mesh, true))
        mesh.UnlockVertexBuffer();
}

} // namespace QAN
