/*
 * Reads and writes a 3D mesh, bounds it and gives its elements their materials on a display mesh.
 * One serializeBody serves both directions; reading adds a clear beforehand, then an index check,
 * and skinning when there is skin data. The bounding box is computed once from the unskinned
 * vertices and kept until clear, so BVCompute has to run before BVtoAABB3d. Materials are handled
 * separately: SetMaterial fills the display mesh's list from the element ids, and DetachMaterial
 * reduces it to one default.
 */
#include "engine/animation3D/Mesh3D.h"

#include "core/archive/ArchiveMemory.h"
#include "core/archive/Versioning.h"
#include "core/boundingvolume/AABB3d.h"
#include "engine/display/Primitives/QAN_Mesh.h"

#include <cfloat>

namespace QAN
{

namespace
{
// Byte sizes of list entries, handed to serializeAnimList with each list. A triangle is four index
// triples of 4-byte words, 4 * 3 * 4 = 48. Sizes of entries holding a nested list do not include
// that list's own entries, so a change to the fields serialized below needs its constant changed
// too.
constexpr u32 VecBytes = 12;
constexpr u32 UVBytes = 8;
constexpr u32 ElementBytes = 8;
constexpr u32 TriangleBytes = 48;
constexpr u32 UniqueBytes = 8;
constexpr u32 SkinElementBytes = 8 + 64 + 4;
constexpr u32 PointBytes = 8;

void serializeVec3(ArchiveMemory& archive, Vec3d& v)
{
    archive.serialize(v.m_x);
    archive.serialize(v.m_y);
    archive.serialize(v.m_z);
}

void serializeIndex3(ArchiveMemory& archive, u32 (&index)[3])
{
    for (u32& i : index)
        archive.serialize(i);
}

// A material counts as textured when one of its slots holds a texture
// resource; an untextured entry gives way to the fallback list's.
bool isTextured(const GFX_MATERIAL& material)
{
    for (const ResourceID& id : material.m_texSet.m_textureResID)
        if (id.isValid())
            return true;
    return false;
}

void widen(Vec3d& min, Vec3d& max, const Vec3d& p)
{
    min = Vec3d(p.m_x < min.m_x ? p.m_x : min.m_x, p.m_y < min.m_y ? p.m_y : min.m_y, p.m_z < min.m_z ? p.m_z : min.m_z);
    max = Vec3d(p.m_x > max.m_x ? p.m_x : max.m_x, p.m_y > max.m_y ? p.m_y : max.m_y, p.m_z > max.m_z ? p.m_z : max.m_z);
}
} // namespace

// The box starts inverted, minimum above maximum, so the first point widened into it sets both
// corners.
Mesh3D::Mesh3D() : m_CurListVertex(&m_ListVertex), m_BVMin(Vec3d::Infinity), m_BVMax(-Vec3d::Infinity) {}

void Mesh3D::clear()
{
    m_ListVertex.clear();
    m_ListNormal.clear();
    m_ListUV1.clear();
    m_ListElement.clear();
    m_listUniqueVertex.clear();
    m_SkinElements.clear();
    m_SkinVertex.clear();
    m_SkinVertexOneMatrix.clear();
    m_SkinToGizmo.clear();
    m_SkinMaxMatrixIndex = 0;
    m_ListVertexSkinned.clear();
    m_CurListVertex = &m_ListVertex;
    m_DynamicVB = false;
    m_BVComputed = false;
    m_BVMin = Vec3d::Infinity;
    m_BVMax = -Vec3d::Infinity;
}

bool Mesh3D::serialize(ArchiveMemory& archive, int)
{
    if (!archive.isReading())
        return serializeBody(archive);
    clear();
    // The index check runs only after a complete read, since it compares against the final list
    // sizes. If either step fails, the mesh is emptied rather than left half read.
    if (serializeBody(archive) && indicesValid())
    {
        // Skinning follows the check because the skin points index the vertex list.
        if (!m_SkinElements.empty() && !m_ListVertex.empty())
            MeshComputeSkinning();
        return true;
    }
    clear();
    return false;
}

bool Mesh3D::serializeBody(ArchiveMemory& archive)
{
    // The version word is taken and not compared: older files share the layout.
    Versioning::serializeVersion(archive, Version);
    archive.serializeLink(this);
    // The callback's result tells whether the entry was handled; plain values return true and
    // leave read errors to the hasError test at the end.
    auto vec3 = [&](Vec3d& v) {
        serializeVec3(archive, v);
        return true;
    };
    if (!serializeAnimList(archive, m_ListVertex, VecBytes, vec3))
        return false;
    // Skinned positions belong to the previous vertex list, so they are dropped and the current
    // list is again the unskinned one. This happens when writing as well.
    m_ListVertexSkinned.clear();
    m_CurListVertex = &m_ListVertex;
    if (!serializeAnimList(archive, m_ListNormal, VecBytes, vec3))
        return false;
    if (!serializeAnimList(archive, m_ListUV1, UVBytes, [&](Vec2d& uv) {
            archive.serialize(uv.m_x);
            archive.serialize(uv.m_y);
            return true;
        }))
        return false;
    if (!serializeAnimList(archive, m_ListElement, ElementBytes, [&](Element& element) {
            archive.serialize(element.m_MaterialID);
            return serializeAnimList(archive, element.m_ListTriangles, TriangleBytes, [&](Triangle& t) {
                serializeIndex3(archive, t.m_Vertex);
                serializeIndex3(archive, t.m_Normal);
                serializeIndex3(archive, t.m_UV1);
                serializeIndex3(archive, t.m_VBIndex);
                return true;
            });
        }))
        return false;
    if (!serializeAnimList(archive, m_listUniqueVertex, UniqueBytes, [&](UniqueVertex& u) {
            archive.serialize(u.m_Vertex);
            archive.serialize(u.m_UV);
            return true;
        }))
        return false;
    return serializeAnimList(archive, m_SkinElements, SkinElementBytes, [&](SkinElement& skin) {
        // Stored index before name, and per point vertex index before weight.
        archive.serialize(skin.m_MatrixIndex);
        // The id passes through a local so the same lines work both ways: writing stores it and
        // rebuilds an equal name, reading replaces it with the stored value.
        u32 id = skin.m_MatrixName.getId();
        archive.serialize(id);
        skin.m_MatrixName = StringID(id);
        skin.m_MatrixFlash.serialize(archive);
        // The inverse is not part of the stream, so reading derives it from the matrix just
        // loaded.
        if (archive.isReading())
            skin.m_MatrixFlashInvert.inverse44(skin.m_MatrixFlash);
        return serializeAnimList(archive, skin.m_Point, PointBytes, [&](IndexWeight& point) {
            archive.serialize(point.m_Index);
            archive.serialize(point.m_Weight);
            return true;
        });
    }) && !archive.hasError();
}

// Tests indices against list sizes, so that later code can index without checking. Bounds are
// exclusive: four vertices allow 0 to 3. An empty normal or UV list therefore refuses a mesh with
// even one triangle.
bool Mesh3D::indicesValid() const
{
    const u32 vertices = m_ListVertex.size();
    const u32 normals = m_ListNormal.size();
    const u32 uvs = m_ListUV1.size();
    const u32 unique = m_listUniqueVertex.size();
    if (unique > MaxUniqueVertices)
        return false;
    for (const Element& element : m_ListElement)
    {
        for (const Triangle& t : element.m_ListTriangles)
        {
            for (u32 k = 0; k < 3; ++k)
            {
                if (t.m_Vertex[k] >= vertices || t.m_Normal[k] >= normals || t.m_UV1[k] >= uvs ||
                    t.m_VBIndex[k] >= unique)
                    return false;
            }
        }
    }
    for (const UniqueVertex& u : m_listUniqueVertex)
        if (u.m_Vertex >= vertices || u.m_UV >= uvs)
            return false;
    for (const SkinElement& skin : m_SkinElements)
        for (const IndexWeight& point : skin.m_Point)
            if (point.m_Index >= vertices)
                return false;
    return true;
}

void Mesh3D::postProcess(const Path&, const Platform&, int)
{
    m_DynamicVB = !m_SkinElements.empty();
    BVCompute();
}

void Mesh3D::BVCompute()
{
    // The result is kept until clear resets the flag; changing m_ListVertex by other means leaves
    // the old box in place.
    if (m_BVComputed)
        return;
    m_BVComputed = true;
    m_BVMin = Vec3d::Infinity;
    m_BVMax = -Vec3d::Infinity;
    for (const Vec3d& p : m_ListVertex)
        widen(m_BVMin, m_BVMax, p);
}

void Mesh3D::BVtoAABB3d(AABB3d& out, const Matrix44& m) const
{
    Vec3d min(FLT_MAX, FLT_MAX, FLT_MAX);
    Vec3d max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // The bits of k pick the corner: k = 5 takes maximum x, minimum y and maximum z. All eight are
    // needed because a rotation can make any of them the new extreme.
    for (u32 k = 0; k < 8; ++k)
    {
        const f32 x = (k & 1) ? m_BVMax.m_x : m_BVMin.m_x;
        const f32 y = (k & 2) ? m_BVMax.m_y : m_BVMin.m_y;
        const f32 z = (k & 4) ? m_BVMax.m_z : m_BVMin.m_z;
        // The corner is transformed as x * I + y * J + z * K + T, the matrix's axes and
        // translation.
        const Vec3d p(x * m.I().m_x + y * m.J().m_x + z * m.K().m_x + m.T().m_x,
                      x * m.I().m_y + y * m.J().m_y + z * m.K().m_y + m.T().m_y,
                      x * m.I().m_z + y * m.J().m_z + z * m.K().m_z + m.T().m_z);
        widen(min, max, p);
    }
    out.setMin(min);
    out.setMax(max);
}

void Mesh3D::SetMaterial(QAN_Mesh& mesh, const vector<GFXMaterialSerializable>& materials,
                         const vector<GFXMaterialSerializable>& fallbacks) const
{
    mesh.clearMaterialList();
    mesh.cleanPassFilterFlag();
    const GFXOccludeInfo occlude = mesh.getCommonParam().m_gfxOccludeInfo;
    // The two element counts may differ, so the smaller one bounds the access to both lists.
    const u32 count = mesh.getNbMeshElement() < m_ListElement.size() ? mesh.getNbMeshElement() : m_ListElement.size();
    for (u32 i = 0; i < count; ++i)
    {
        const s32 id = m_ListElement[i].m_MaterialID;
        const GFX_MATERIAL* candidate = nullptr;
        if (id >= 0 && u32(id) < materials.size())
            candidate = &materials[u32(id)];
        // The fallback also replaces a material that exists but is untextured. If the fallback
        // list has no entry for the id, the untextured one is kept.
        if ((!candidate || !isTextured(*candidate)) && id >= 0 && u32(id) < fallbacks.size())
            candidate = &fallbacks[u32(id)];
        if (!candidate)
            continue;
        mesh.m_materialList.push_back(GFX_MATERIAL(*candidate));
        mesh.addPassFilterFlag(*candidate, occlude);
        // The index is the position just pushed, not the material id or the element number: if
        // element 0 finds no material and element 1 does, element 1 gets index 0.
        mesh.getMeshElement(i).m_materialIdx = mesh.getNbMaterial() - 1;
    }
    // The list never stays empty, so material index 0 can be used even when no element found a
    // material.
    if (mesh.getNbMaterial() == 0)
    {
        mesh.m_materialList.push_back(GFX_MATERIAL());
        mesh.addPassFilterFlag(mesh.getMaterial(0), occlude);
    }
}

void Mesh3D::DetachMaterial(QAN_Mesh& mesh)
{
    // Indices go back to 0 because the list is cut down to the single default material pushed
    // below.
    for (u32 i = 0; i < mesh.getNbMeshElement(); ++i)
        mesh.getMeshElement(i).m_materialIdx = 0;
    mesh.clearMaterialList();
    mesh.cleanPassFilterFlag();
    mesh.m_materialList.push_back(GFX_MATERIAL());
    mesh.addPassFilterFlag(mesh.getMaterial(0), mesh.getCommonParam().m_gfxOccludeInfo);
}

} // namespace QAN
