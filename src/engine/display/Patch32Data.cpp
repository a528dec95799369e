/*
 * Manages the host vertex list and the locking of the bound mesh's buffer. The constructor
 * allocates the list once, and init binds a mesh and starts an empty batch. Vertices are then
 * written between LockVBuff and UnlockVBuff, and vertexCount must be up to date before the unlock,
 * which reports it as the used size.
 */
#include "engine/display/Patch32Data.h"

#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/VertexFormats.h"

#include <new>
#include <type_traits>

namespace QAN
{

namespace Patch32DataAlloc
{
template <typename V>
V* allocVertices(u32 count)
{
    if (count == 0)
        return nullptr;
    // Widened to size_t first, so the product is not computed in 32 bits on a 64-bit platform.
    void* block = Memory::mallocCategory(size_t(count) * sizeof(V), MemoryId::mId_Vertex);
    if (!block)
        return nullptr;
    V* vertices = static_cast<V*>(block);
    // The block is raw memory, so each vertex is constructed in place before anyone uses it.
    for (u32 i = 0; i < count; ++i)
        new (vertices + i) V();
    return vertices;
}
} // namespace Patch32DataAlloc

Patch32Data::Patch32Data(int format, u32 maxVertices)
{
    // The destructor frees the block without destroying the vertices one by one, which is only
    // valid for these trivial types.
    static_assert(std::is_trivially_destructible_v<VertexPCT> && std::is_trivially_destructible_v<VertexPT>);
    if (format == VertexFormat_PCT)
    {
        vertexListPCT = Patch32DataAlloc::allocVertices<VertexPCT>(maxVertices);
        vertexFormat = VertexFormat_PCT;
    }
    else
    {
        vertexListPT = Patch32DataAlloc::allocVertices<VertexPT>(maxVertices);
        vertexFormat = VertexFormat_PT;
    }
    // The union shows whichever typed pointer was just stored; a failed allocation leaves a size
    // of 0.
    maxVertexListSize = vertexList ? maxVertices : 0;
}

Patch32Data::~Patch32Data()
{
    // The mesh is borrowed and is not released here.
    Memory::free(vertexList);
}

void Patch32Data::init(QAN_Mesh* boundMesh, int format)
{
    mesh = boundMesh;
    // Changes the label alone: the host list keeps the layout and size it was constructed with.
    vertexFormat = format;
    vertexCount = 0;
    paused = 0;
    if (mesh && mesh->getNbMeshElement() > 0)
    {
        QAN_MeshElement& element = mesh->getMeshElement(0);
        element.m_startVertex = 0;
        element.m_count = 0;
    }
}

void* Patch32Data::LockVBuff()
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter || !mesh || !mesh->m_vtxBuffer)
        return nullptr;
    // Starts null so that a lock which stores nothing is seen as a failure.
    void* data = nullptr;
    adapter->m_VertexBufferManager.LockVertexBuffer(mesh->m_vtxBuffer, &data);
    return data;
}

void Patch32Data::UnlockVBuff()
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter || !mesh || !mesh->m_vtxBuffer)
        return;
    QAN_VertexBuffer* vb = mesh->m_vtxBuffer;
    // The size is in bytes: 64 vertices of 20 bytes declare 1280.
    adapter->m_VertexBufferManager.UnlockVertexBufferUsage(vb, vertexCount * vb->m_structVertexSize);
}

} // namespace QAN
