#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimationSerialize.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

class AABB3d;
class QAN_Mesh;
struct GFXMaterialSerializable;

// The geometry of one skinned 3D character or accessory: indexed triangles
// in material groups, the vertex-and-UV pairs of the graphics vertex buffer,
// and per skinning bone its bind matrix and the weighted vertices it moves.
// Skinning is done on the processor: at load the per-bone lists become
// per-vertex lists of at most three bones; each draw moves the positions by
// the bones' global matrices into a double-buffered vertex buffer.
//
// Cooked file (big-endian): u32 version (5), u32 link id, vertices, normals,
// UVs, elements (material id, triangles of 12 u32), unique vertices (vertex,
// UV), skin elements (matrix index, name, bind matrix, points of vertex
// index then weight). Every stored index is checked against its array and
// the vertex buffer is limited to 65536 vertices (16-bit indices).
class Mesh3D : public AnimationSerialize
{
public:
    using Matrix44 = SIMDSoftware::simd::Matrix44;
    static constexpr u32 Version = 5;
    static constexpr u32 MaxUniqueVertices = 65536;
    static constexpr u32 VertexStride = 24;

    struct Triangle
    {
        u32 m_Vertex[3] = {0, 0, 0};
        u32 m_Normal[3] = {0, 0, 0};
        u32 m_UV1[3] = {0, 0, 0};
        u32 m_VBIndex[3] = {0, 0, 0};
    };
    struct Element
    {
        s32 m_MaterialID = 0;
        GFX_MATERIAL m_Material;
        vector<Triangle> m_ListTriangles;
    };
    struct UniqueVertex
    {
        u32 m_Vertex = 0;
        u32 m_UV = 0;
    };
    struct IndexWeight
    {
        f32 m_Weight = 0.0f;
        u32 m_Index = 0;
    };
    struct SkinElementNeighbor
    {
        u32 m_index = 0;
        u32 m_numPoint = 0;
    };
    struct SkinElement
    {
        StringID m_MatrixName;
        u32 m_MatrixIndex = 0;
        Matrix44 m_MatrixFlash = Matrix44::identity();
        Matrix44 m_MatrixFlashInvert = Matrix44::identity();
        vector<IndexWeight> m_Point;
        vector<SkinElementNeighbor> m_Neighbor;
        u32 m_Flags = 0;
    };
    // Working list of the skinning setup.
    struct SkinVertex
    {
        u32 Index = 0;
        vector<IndexWeight> m_SkinElements; // weight and skin-element index
    };
    struct SkinVertexOneMatrix
    {
        u32 Index = 0;
        u32 IndexMatrix = 0;
    };
    struct SkinVertexFourMatrices
    {
        u32 Index = 0;
        u32 Number = 0;
        IndexWeight Skin[4];
    };

    Mesh3D();
    ~Mesh3D() override = default;

    bool serialize(ArchiveMemory& archive, int platformFlag) override;
    void clear() override;
    // Skinned when it has skin elements; the bind-pose box.
    void postProcess(const Path&, const Platform&, int) override;

    // The bind-pose box, once; an empty mesh keeps the inverted infinite box.
    void BVCompute();
    const Vec3d& getBVMin() const { return m_BVMin; }
    const Vec3d& getBVMax() const { return m_BVMax; }
    // The box around the eight corners of the bind-pose box moved by m.
    void BVtoAABB3d(AABB3d& out, const Matrix44& m) const;

    // Per-vertex influence lists from the per-bone ones: three bones at
    // most, weights of 0.01 or less dropped, the rest normalised.
    void MeshComputeSkinning();
    void MeshComputeSkinning_PerElementToPerVertex(vector<SkinVertex>& list) const;
    static void MeshComputeSkinning_3BonesMax(vector<SkinVertex>& list);
    static void MeshComputeSkinning_DropWeak(vector<SkinVertex>& list);
    static void MeshComputeSkinning_Normalize(vector<SkinVertex>& list);
    void MeshComputeSkinning_Store(const vector<SkinVertex>& list);

    // Builds the graphics mesh (one element per material group, 16-bit index
    // buffers, a double vertex buffer of format 7) and fills it once.
    void MeshGenerate(QAN_Mesh& mesh, int soft);
    // Skins by the global matrices (null: the bind pose), flips the double
    // buffer and rewrites the positions. Nothing for a static mesh.
    void MeshUpdate(QAN_Mesh& mesh, f32 unused, const vector<Matrix44>* matrices);
    void MeshDestroyContent(QAN_Mesh& mesh) const;
    void MeshComputeVertexBuffer(QAN_Mesh& mesh) const;
    void MeshFillVertexBuffer(QAN_Mesh& mesh) const;
    void MeshFillVertexBufferPos(QAN_Mesh& mesh) const;

    // Materials of the graphics mesh's elements: each element's own entry
    // of `materials` by its material id, the same entry of `fallbacks` when
    // that is missing or untextured; one default material when none applies.
    void SetMaterial(QAN_Mesh& mesh, const vector<GFXMaterialSerializable>& materials,
                     const vector<GFXMaterialSerializable>& fallbacks) const;
    // Every element draws with one default material.
    static void DetachMaterial(QAN_Mesh& mesh);

    vector<Vec3d> m_ListVertex;
    vector<Vec3d> m_ListNormal;
    vector<Vec2d> m_ListUV1;
    vector<Element> m_ListElement;
    vector<UniqueVertex> m_listUniqueVertex;
    vector<SkinElement> m_SkinElements;
    vector<SkinVertexFourMatrices> m_SkinVertex;
    vector<SkinVertexOneMatrix> m_SkinVertexOneMatrix;
    vector<u32> m_SkinToGizmo;
    u32 m_SkinMaxMatrixIndex = 0;
    vector<Vec3d> m_ListVertexSkinned;
    const vector<Vec3d>* m_CurListVertex = nullptr;
    bool m_DynamicVB = false;
    bool m_SkinningSoft = false;
    bool m_BVComputed = false;
    Vec3d m_BVMin;
    Vec3d m_BVMax;

private:
    bool serializeBody(ArchiveMemory& archive);
    // Stored indices against their arrays.
    bool indicesValid() const;
    // Scratch skin matrices, one per skin element.
    vector<Matrix44> m_skinMatrices;
};

} // namespace QAN
