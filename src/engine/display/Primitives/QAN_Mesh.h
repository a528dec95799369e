#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec2d.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "engine/display/Primitives/GFXPrimitive.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

// How a mesh's vertex buffer is filled: never after creation, every frame
// into two alternating buffers, every frame into a fresh ring range, or once.
enum VBLockType : s32
{
    vbLockType_static = 0,
    vbLockType_dynKeep = 1,
    vbLockType_dynDiscard = 2,
    vbLockType_dynOnce = 3,
};

// One draw range of a mesh. An element whose count is 0 is skipped.
struct QAN_MeshElement
{
    QAN_MeshElement() : m_serial(nextSerial()) {}
    // A copy is another element (of another mesh, at another address) and
    // gets its own serial; so does an element given new contents.
    QAN_MeshElement(const QAN_MeshElement& other)
        : m_indexBuffer(other.m_indexBuffer), m_materialIdx(other.m_materialIdx),
          m_startVertex(other.m_startVertex), m_count(other.m_count), m_serial(nextSerial())
    {
    }
    QAN_MeshElement& operator=(const QAN_MeshElement& other)
    {
        m_indexBuffer = other.m_indexBuffer;
        m_materialIdx = other.m_materialIdx;
        m_startVertex = other.m_startVertex;
        m_count = other.m_count;
        m_serial = nextSerial();
        return *this;
    }

    QAN_IndexBuffer* m_indexBuffer = nullptr;
    u32 m_materialIdx = 0;
    u32 m_startVertex = 0;
    u32 m_count = 0;
    // Never given to two elements: what the device caches for an element
    // cannot be found again by a later element at a reused address.
    u64 m_serial;

    static u64 nextSerial();
};

// The generic indexed mesh: elements drawing index ranges of one vertex
// buffer, each with a material of the mesh's own list. The mesh never frees
// its vertex buffers by itself: the owner calls removeVertexBuffer first.
class QAN_Mesh : public GFXPrimitive
{
public:
    using Matrix44 = SIMDSoftware::simd::Matrix44;
    using Float4 = SIMDSoftware::simd::Float4;

    // A regular primitive in no pass until materials are added.
    QAN_Mesh();
    QAN_Mesh(const QAN_Mesh&) = default;
    QAN_Mesh& operator=(const QAN_Mesh&) = default;
    virtual ~QAN_Mesh();

    void directDraw(const RenderPassContext& context, GFXAdapter* adapter) override;
    void directDrawRegular(const RenderPassContext& context, GFXAdapter* adapter);
    void directDraw2D(const RenderPassContext& context, GFXAdapter* adapter);

    // A default material and an element using it; the pass filter stays.
    u32 addElementAndMaterial();
    // The material's passes join the filter, then a copy of it and an
    // element using it are appended.
    u32 addElementAndMaterial(const GFX_MATERIAL& material);
    u32 addElement(u32 materialIdx);
    void clearMeshElementList() { m_ElementList.clear(); }
    void clearMaterialList() { m_materialList.clear(); }

    // Dynamic (ring) for dynDiscard and dynOnce; dynKeep gets a second buffer.
    void createVertexBuffer(u32 vertexCount, int vertexFormat, u32 stride, VBLockType lockType, dbEnumType debugType);
    // At once when frameDelay is 0 (double buffers: one frame later than
    // asked, so the one drawn last frame is still safe).
    void removeVertexBuffer(u32 frameDelay);
    void emptyIndexedMesh() { removeVertexBuffer(1); }
    // Shares the other mesh's buffers.
    void copyVBFromMesh(const QAN_Mesh& other);
    // Copies the current buffer into the other double-buffer slot(s).
    void CloneSwapBuffers();
    // 0 vertices means 1500; any format but VertexPCT and VertexPC2T becomes
    // VertexPT.
    void initStaticIndexMesh(int vertexFormat, QAN_IndexBuffer* indexBuffer, u32 vertexCount, VBLockType lockType);

    void LockVertexBuffer(void** data);
    void UnlockVertexBuffer();

    void setMatrix(const Matrix44& matrix) { m_Matrix = matrix; }
    void set2DPosAndScale(const Vec2d& pos, const Vec2d& scale);
    void set2DRotation(f32 angle) { m_rotation2D = angle; }
    // The placement of a 2D mesh in a render target `targetHeight` high:
    // pivot, scale (y flipped), rotation, then the position from the top.
    void compute2DMatrix(f32 targetHeight);

    u32 getNbMeshElement() const { return m_ElementList.size(); }
    QAN_MeshElement& getMeshElement(u32 i) { return m_ElementList[i]; }
    const QAN_MeshElement& getMeshElement(u32 i) const { return m_ElementList[i]; }
    const GFX_MATERIAL& getMeshElementMaterial(u32 i) const { return m_materialList[m_ElementList[i].m_materialIdx]; }
    u32 getNbMaterial() const { return m_materialList.size(); }
    GFX_MATERIAL& getMaterial(u32 i) { return m_materialList[i]; }
    const GFX_MATERIAL& getMaterial(u32 i) const { return m_materialList[i]; }
    bool hasMatrixOverlay() const { return m_pMatrixOverlay != nullptr; }

    vector<QAN_MeshElement> m_ElementList;
    vector<GFX_MATERIAL> m_materialList;
    VBLockType m_vbLockType = vbLockType_static;
    QAN_VertexBuffer* m_vtxBuffer = nullptr;
    QAN_VertexBuffer* m_vtxBufferBuffered[2] = {nullptr, nullptr};
    u32 m_userBuffer = 0;
    Matrix44* m_pMatrixOverlay = nullptr;
    Matrix44 m_Matrix;
    Float4 m_posAndScale2D;
    f32 m_rotation2D = 0.0f;
    Vec2d m_pivot = Vec2d(0.0f, 0.0f);
};

// A mesh drawn only inside the screen rectangle of a world box.
class QAN_ClippingMesh : public QAN_Mesh
{
public:
    QAN_ClippingMesh() = default;
    ~QAN_ClippingMesh() override = default;

    // A box with min beyond max on either axis clips nothing and leaves the
    // scissor alone.
    void directDraw(const RenderPassContext& context, GFXAdapter* adapter) override;
    // The scissor around the box's four corners at depth z projected to the
    // screen (y mirrored for the 2D pass), moved by offset, held to the
    // viewport. Text runs clip the same way.
    static void setClipScissor(GFXAdapter* adapter, const AABB& box, f32 z, bool flipY, const Vec2d& offset);

    AABB m_clippingAABB;
    f32 m_clippingZ = 0.0f;
};

} // namespace QAN
