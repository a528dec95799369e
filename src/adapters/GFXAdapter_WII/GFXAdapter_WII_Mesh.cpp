// Mesh drawing: each static mesh element's index stream is recorded once
// into a display list and replayed every frame; vertex-buffer ranges stream
// their indices directly, and immediate primitives write their vertex values
// into the command stream.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII_VertexLayout.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "engine/display/Primitives/QAN_Mesh.h"

#include <cmath>
#include <cstring>

namespace QAN
{

namespace gfxwii_mesh
{
constexpr u32 ListAlignment = 32;
// Display-list memory comes from the second heap first.
constexpr u32 HeapSecondFirst = 2;
constexpr u32 OverlayPairCount = 8;
// The largest vertex count one primitive of the command stream can carry.
constexpr u32 MaxPrimitiveVertices = 0xFFFF;
constexpr u32 FriezeStride = 64;
constexpr u32 RingPositionBytes = 12;

// The fields of a frieze vertex record read here, as plain floats.
struct FriezeVertex
{
    f32 pos[3];
    u32 color;
    f32 uv[2];
    f32 uv2[4];
    f32 uv3[4];
    f32 uv4[2];
};
static_assert(sizeof(FriezeVertex) == FriezeStride);

// Which cache a vertex format's elements go to; false for a format without one.
bool familyOf(int format, GFXAdapter_WII::DisplayListFamily& family, u32& indicesPerVertex)
{
    switch (format)
    {
    case 3: family = GFXAdapter_WII::DisplayListMap_PC; indicesPerVertex = 2; return true;
    case 5:
    case 0x4005: family = GFXAdapter_WII::DisplayListMap_PT; indicesPerVertex = 2; return true;
    case 7: family = GFXAdapter_WII::DisplayListMap_PCT; indicesPerVertex = 3; return true;
    // Lists hold only indices, so the two-set format shares the family: its
    // count of indices per vertex is part of each list's key.
    case 0x8007: family = GFXAdapter_WII::DisplayListMap_PCT; indicesPerVertex = 4; return true;
    case 0x17: family = GFXAdapter_WII::DisplayListMap_PCBT; indicesPerVertex = 4; return true;
    case 0x8187: family = GFXAdapter_WII::DisplayListMap_PNC3T; indicesPerVertex = 3; return true;
    default: return false;
    }
}

// One index stream: vertex numbers from an index buffer or a range, each
// sent once per indexed attribute.
struct IndexStream
{
    const gfxwii_buffers::IndexedLayout* layout = nullptr;
    bool index16 = true;
    // Indexed attributes of a vertex (the matrix-index byte is direct).
    u32 indexedAttributes = 0;
    const u16* indices = nullptr;
    u32 first = 0;
    u32 count = 0;
    // The vertex records the matrix-index bytes are read from.
    const u8* vertices = nullptr;
    u32 vertexBytes = 0;
    // The position array holds the draw's own positions in draw order.
    bool positionsInDrawOrder = false;
};

u8 matrixIdOf(const IndexStream& s, u32 vertex)
{
    const size_t at = size_t(vertex) * s.layout->stride;
    if (!s.vertices || at + s.layout->stride > s.vertexBytes)
        return 0;
    u32 blend = 0;
    std::memcpy(&blend, s.vertices + at + gfxwii_buffers::BlendIndexOffset, sizeof(blend));
    return u8(blend * 3);
}

void sendIndex(bool index16, u32 index)
{
    if (index16)
        gx::vertexIndex16(u16(index));
    else
        gx::vertexIndex8(u8(index));
}

void emitIndexStream(const IndexStream& s)
{
    for (u32 i = 0; i < s.count; ++i)
    {
        const u32 vertex = s.indices ? u32(s.indices[i]) : s.first + i;
        if (s.layout->matrixIndex)
            gx::vertexMatrixIndex(matrixIdOf(s, vertex));
        sendIndex(s.index16, s.positionsInDrawOrder ? i : vertex);
        for (u32 a = 1; a < s.indexedAttributes; ++a)
            sendIndex(s.index16, vertex);
    }
}

using gfxwii_buffers::arrayStart;

IndexStream streamFor(const QAN_VertexBuffer* buffer, bool duplicateUV)
{
    IndexStream s;
    s.layout = gfxwii_buffers::findLayout(u32(buffer->m_vertexFormat));
    if (!s.layout)
        return s;
    // A format with two coordinate sets sends both and duplicates neither.
    const u32 sets = s.layout->texture2Offset ? 2 : (duplicateUV ? 2 : 1);
    s.indexedAttributes = 1 + (s.layout->color ? 1 : 0) + (s.layout->texture ? sets : 0);
    s.vertices = arrayStart(buffer, s.vertexBytes);
    return s;
}

// The indices of an element, or null when it has none; false when its index
// buffer cannot hold the element's count.
bool elementIndices(const QAN_MeshElement& element, const u16*& indices)
{
    indices = nullptr;
    const QAN_IndexBuffer* ib = element.m_indexBuffer;
    if (!ib)
        return true;
    if (!ib->mp_IndexBuffer || element.m_count > ib->m_nIndices)
    {
        QAN_LOG_ERROR_ONCE("GFXAdapter_WII: a mesh element counts more indices than its index buffer holds");
        return false;
    }
    indices = static_cast<const u16*>(ib->mp_IndexBuffer);
    return true;
}

bool needsIndex16(const QAN_MeshElement& element, const u16* indices, bool friezeFormat)
{
    if (!indices)
        return u64(element.m_startVertex) + element.m_count > GFXAdapter_WII::INDEX8_MAX;
    // The frieze format addresses its positions by running number, and its
    // colours and coordinates by the entries themselves: both must fit.
    if (friezeFormat && element.m_count > GFXAdapter_WII::INDEX8_MAX)
        return true;
    for (u32 i = 0; i < element.m_count; ++i)
        if (indices[i] > GFXAdapter_WII::INDEX8_MAX)
            return true;
    return false;
}

// z = (x + i y)(u + i v)
inline void complexMul(f32 x, f32 y, f32 u, f32 v, f32& outX, f32& outY)
{
    outX = x * u - y * v;
    outY = y * u + x * v;
}
} // namespace gfxwii_mesh

bool GFXAdapter_WII::MeshElementDisplayListRef::operator<(const MeshElementDisplayListRef& o) const
{
    if (m_indexBuffer != o.m_indexBuffer)
        return m_indexBuffer < o.m_indexBuffer;
    if (m_count != o.m_count)
        return m_count < o.m_count;
    if (m_startVertex != o.m_startVertex)
        return m_startVertex < o.m_startVertex;
    if (m_vtxAttrNb != o.m_vtxAttrNb)
        return m_vtxAttrNb < o.m_vtxAttrNb;
    if (m_meshElement != o.m_meshElement)
        return m_meshElement < o.m_meshElement;
    return m_meshElementSerial < o.m_meshElementSerial;
}

void GFXAdapter_WII::drawMesh(QAN_Mesh& mesh) { drawMeshWith(mesh, false); }

void GFXAdapter_WII::drawMeshPT(const QAN_Mesh& mesh) { drawMeshWith(mesh, true); }

void GFXAdapter_WII::drawMeshWith(const QAN_Mesh& mesh, bool copyMaterial)
{
    QAN_VertexBuffer* vb = mesh.m_vtxBuffer;
    if (!vb || !vb->mp_VertexBuffer)
        return;
    setTev(MeshType_TO_TevType(u32(vb->m_vertexFormat)));
    setObjectMatrix(mesh.m_Matrix);
    m_meshHasSecondUV = vb->m_vertexFormat == 0x8007;
    const bool textured = (vb->m_vertexFormat & 4) != 0;
    for (u32 i = 0; i < mesh.getNbMeshElement(); ++i)
    {
        const QAN_MeshElement& element = mesh.getMeshElement(i);
        if (element.m_count == 0)
            continue;
        const GFX_MATERIAL& material = mesh.getMeshElementMaterial(i);
        if (textured && !matHasValidTexture(material))
            continue;
        if (copyMaterial)
        {
            const GFX_MATERIAL copy = material;
            if (setGfxMaterial(copy))
            {
                drawMeshElement(mesh, vb, element);
                unsetGfxMaterial(copy);
            }
        }
        else if (setGfxMaterial(material))
        {
            drawMeshElement(mesh, vb, element);
            unsetGfxMaterial(material);
        }
    }
    m_meshHasSecondUV = false;
}

void GFXAdapter_WII::drawMeshElement(const QAN_Mesh& mesh, QAN_VertexBuffer* vb, const QAN_MeshElement& element)
{
    using namespace gfxwii_mesh;
    finalizeTevSetting();
    if (!vb || !gfxwii_buffers::findLayout(u32(vb->m_vertexFormat)))
        return;
    const u16* indices = nullptr;
    if (!elementIndices(element, indices))
        return;
    if (GFXDisplayList* list = FindOrCreateMeshElementDisplayList(vb, element))
    {
        setVertexDesc(vb, list->m_bUseInd16, NeedDupUV());
        computeMeshElement(vb, mesh, element);
        gx::callDisplayList(list->m_ptr, list->m_size);
        list->m_usage = os::getTime();
        return;
    }
    // No list (no memory for one, or too many vertices for one primitive):
    // the same stream straight into the command stream.
    setVertexBuffer(vb);
    computeMeshElement(vb, mesh, element);
    IndexStream s = streamFor(vb, NeedDupUV());
    s.indices = indices;
    s.first = element.m_startVertex;
    s.count = element.m_count;
    s.positionsInDrawOrder = vb->m_vertexFormat == 0x8187;
    DrawBegin(GFX_TRIANGLES, element.m_count);
    emitIndexStream(s);
}

GFXAdapter_WII::GFXDisplayList* GFXAdapter_WII::FindOrCreateMeshElementDisplayList(QAN_VertexBuffer* vb,
                                                                                   const QAN_MeshElement& element)
{
    using namespace gfxwii_mesh;
    DisplayListFamily family = DisplayListMap_PC;
    u32 attributes = 0;
    if (!vb || !familyOf(vb->m_vertexFormat, family, attributes))
        return nullptr;
    const bool duplicateUV = NeedDupUV() && vb->m_vertexFormat != 3 && vb->m_vertexFormat != 0x8007;
    if (duplicateUV)
        ++attributes;

    MeshElementDisplayListRef key;
    key.m_indexBuffer = reinterpret_cast<uintptr_t>(element.m_indexBuffer);
    key.m_startVertex = element.m_startVertex;
    key.m_count = element.m_count;
    key.m_vtxAttrNb = u8(attributes);
    if (vb->m_vertexFormat == 0x17)
    {
        key.m_meshElement = reinterpret_cast<uintptr_t>(&element);
        key.m_meshElementSerial = element.m_serial;
    }
    DisplayListMap& cache = m_DisplayLists[family];
    DisplayListMap::iterator found = cache.find(key);
    if (found != cache.end())
        return &found->second;

    const u16* indices = nullptr;
    if (element.m_count == 0 || element.m_count > MaxPrimitiveVertices || !elementIndices(element, indices))
        return nullptr;
    const bool index16 = needsIndex16(element, indices, vb->m_vertexFormat == 0x8187);
    const u32 size = (attributes * element.m_count * (index16 ? 2u : 1u) + 127u) & ~31u;
    void* memory = Memory::alignedMallocCategory(size, ListAlignment, MemoryId::mId_IndexBuffer, HeapSecondFirst);
    if (!memory)
    {
        QAN_LOG_ERROR_ONCE("GFXAdapter_WII: no memory for a mesh display list");
        return nullptr;
    }
    os::invalidateDataCache(memory, size);

    IndexStream s = streamFor(vb, duplicateUV);
    s.index16 = index16;
    s.indices = indices;
    s.first = element.m_startVertex;
    s.count = element.m_count;
    s.positionsInDrawOrder = vb->m_vertexFormat == 0x8187;
    gx::beginDisplayList(memory, size);
    gx::begin(gx::Primitive_Triangles, element.m_count);
    emitIndexStream(s);
    const u32 recorded = gx::endDisplayList();
    if (recorded == 0)
    {
        QAN_LOG_ERROR_ONCE("GFXAdapter_WII: a mesh display list did not fit its buffer");
        Memory::alignedFree(memory);
        return nullptr;
    }
    os::flushDataCache(memory, recorded);

    GFXDisplayList list;
    list.m_ptr = memory;
    list.m_size = recorded;
    list.m_bUseInd16 = index16;
    list.m_usage = os::getTime();
    return &cache.insert(key, list).first->second;
}

void GFXAdapter_WII::CheckDeprecatedDL()
{
    const os::Tick now = os::getTime();
    for (DisplayListMap& cache : m_DisplayLists)
        for (DisplayListMap::iterator it = cache.begin(); it != cache.end(); ++it)
            if (os::ticksToMilliseconds(now - it->second.m_usage) > DISPLAY_LIST_MAX_AGE_MS)
            {
                Memory::alignedFree(it->second.m_ptr);
                cache.erase(it);
                break;
            }
}

void GFXAdapter_WII::dropDisplayLists(const QAN_IndexBuffer* indexBuffer)
{
    MeshElementDisplayListRef first;
    first.m_indexBuffer = reinterpret_cast<uintptr_t>(indexBuffer);
    // Keys order by index buffer first: its lists lie together.
    for (DisplayListMap& cache : m_DisplayLists)
    {
        DisplayListMap::iterator it = cache.lowerbound(first);
        while (it != cache.end() && it->first.m_indexBuffer == first.m_indexBuffer)
        {
            Memory::alignedFree(it->second.m_ptr);
            it = cache.erase(it);
        }
    }
}

void GFXAdapter_WII::releaseDisplayLists()
{
    for (DisplayListMap& cache : m_DisplayLists)
    {
        for (DisplayListMap::iterator it = cache.begin(); it != cache.end(); ++it)
            Memory::alignedFree(it->second.m_ptr);
        cache.clear();
    }
}

void GFXAdapter_WII::computeMeshElement(QAN_VertexBuffer* vb, const QAN_Mesh& mesh, const QAN_MeshElement& element)
{
    using namespace gfxwii_mesh;
    if (!vb)
        return;
    if (vb->m_vertexFormat == 0x17 && mesh.m_pMatrixOverlay)
    {
        // Vertex blend index i (1 to 8) selects position matrix 3 i: the
        // mesh's own placement moved by the overlay's pair i - 1.
        mg_ObjMatrix = mesh.m_Matrix;
        const Matrix44& overlay = *mesh.m_pMatrixOverlay;
        for (u32 k = 0; k < OverlayPairCount; ++k)
        {
            const SIMDSoftware::simd::Float4& line = overlay.m_lines[k / 2];
            const f32 dx = (k % 2 == 0) ? line.m_x : line.m_z;
            const f32 dy = (k % 2 == 0) ? line.m_y : line.m_w;
            Matrix44 shifted = mg_ObjMatrix;
            SIMDSoftware::simd::Float4 t = shifted.T();
            t.m_x += dx;
            t.m_y += dy;
            shifted.setT(t);
            setObjectMatrix(shifted, gx::positionMatrixId(k + 1));
        }
        return;
    }
    if (vb->m_vertexFormat != 0x8187 || element.m_count == 0)
        return;

    const u16* indices = nullptr;
    if (!elementIndices(element, indices))
        return;
    u32 bytes = 0;
    const u8* vertices = arrayStart(vb, bytes);
    const u32 vertexCount = bytes / FriezeStride;
    if (vertexCount == 0)
        return;
    FriezeVertex v0;
    std::memcpy(&v0, vertices, sizeof(v0));
    // Vertices from this index on follow the animation; the threshold is
    // carried as a 16-bit number in the first vertex (a value no integer
    // holds counts as 0).
    const f32 carried = v0.uv2[0];
    const bool representable = std::isfinite(carried) && carried > -2147483648.0f && carried < 2147483648.0f;
    const u32 threshold = u16(representable ? s32(carried) : 0);
    const GFX_Vector4& o = m_VecOverlay;

    const u32 ringBytes = element.m_count * RingPositionBytes;
    QAN_VertexBuffer ringRange;
    void* data = nullptr;
    m_VertexBufferManager.LockDynamicRingVB(ringBytes, &ringRange, &data);
    if (!data)
    {
        QAN_LOG_ERROR_ONCE("GFXAdapter_WII: no ring memory for animated frieze positions");
        return;
    }
    for (u32 i = 0; i < element.m_count; ++i)
    {
        const u32 index = indices ? u32(indices[i]) : element.m_startVertex + i;
        // An index past the buffer gets a zero position (its colour and
        // coordinates are refused by the stream's own array check).
        FriezeVertex v{};
        if (index < vertexCount)
            std::memcpy(&v, vertices + size_t(index) * FriezeStride, sizeof(v));
        f32 x = v.pos[0];
        f32 y = v.pos[1];
        if (index >= threshold)
        {
            f32 ax, ay, bx, by, dx, dy;
            complexMul(o.x, o.y, v.uv3[2], v.uv3[3], ax, ay);
            complexMul(o.z, o.w, v.uv4[0], v.uv4[1], bx, by);
            const f32 tx = (ax * v.uv2[0] + v.uv2[2]) * v.uv3[0];
            const f32 ty = (ay * v.uv2[1] + v.uv2[3]) * v.uv3[1];
            complexMul(bx, by, tx, ty, dx, dy);
            x += dx;
            y += dy;
        }
        gx::pipeWriteF32(x);
        gx::pipeWriteF32(y);
        gx::pipeWriteF32(v.pos[2]);
        ringRange.m_wgpWrite += RingPositionBytes;
    }
    m_VertexBufferManager.UnlockDynamicRingVB(&ringRange);
    // The range borrowed the ring's memory: it must not free it.
    ringRange.mp_VertexBuffer = nullptr;
    gx::setArray(gx::Attribute_Position, data, RingPositionBytes, ringBytes);
}

void GFXAdapter_WII::DrawBegin(PRIMITIVETYPE type, u32 count)
{
    gx::Primitive primitive = gx::Primitive_Triangles;
    switch (type)
    {
    case GFX_POINTS: primitive = gx::Primitive_Points; break;
    case GFX_LINES: primitive = gx::Primitive_Lines; break;
    case GFX_LINE_STRIP: primitive = gx::Primitive_LineStrip; break;
    case GFX_TRIANGLE_STRIP: primitive = gx::Primitive_TriangleStrip; break;
    case GFX_TRIANGLE_FAN: primitive = gx::Primitive_TriangleFan; break;
    case GFX_QUADS: primitive = gx::Primitive_Quads; break;
    // Line loops, quad strips and polygons have no primitive of their own.
    default: primitive = gx::Primitive_Triangles; break;
    }
    gx::begin(primitive, count);
}

void GFXAdapter_WII::DrawVertexBuffer(PRIMITIVETYPE type, u32 first, u32 count)
{
    using namespace gfxwii_mesh;
    finalizeTevSetting();
    if (!m_crtVertexBuffer)
        return;
    IndexStream s = streamFor(m_crtVertexBuffer, NeedDupUV());
    if (!s.layout)
        return;
    s.first = first;
    s.count = count;
    DrawBegin(type, count);
    emitIndexStream(s);
}

void GFXAdapter_WII::drawIndexedVertexBuffer_internal(PRIMITIVETYPE type, QAN_VertexBuffer* vb,
                                                      QAN_IndexBuffer* ib, u32 count)
{
    using namespace gfxwii_mesh;
    if (!vb || !ib || !ib->mp_IndexBuffer)
        return;
    if (count > ib->m_nIndices)
    {
        QAN_LOG_ERROR_ONCE("GFXAdapter_WII: an indexed draw counts more indices than its index buffer holds");
        return;
    }
    IndexStream s = streamFor(vb, NeedDupUV());
    if (!s.layout)
        return;
    s.indices = static_cast<const u16*>(ib->mp_IndexBuffer);
    s.count = count;
    DrawBegin(type, count);
    emitIndexStream(s);
}

void GFXAdapter_WII::DrawPrimitive(PRIMITIVETYPE type, const void* vertices, u32 count)
{
    const gfxwii_buffers::IndexedLayout* layout = gfxwii_buffers::findLayout(u32(m_currentVertexFormat));
    if (!layout || (!vertices && count != 0))
        return;
    finalizeTevSetting();
    DrawBegin(type, count);
    const u8* v = static_cast<const u8*>(vertices);
    for (u32 i = 0; i < count; ++i, v += layout->stride)
    {
        // The immediate description is flat: x and y, no z.
        if (layout->matrixIndex)
        {
            u32 blend = 0;
            std::memcpy(&blend, v + gfxwii_buffers::BlendIndexOffset, sizeof(blend));
            gx::vertexMatrixIndex(u8(blend * 3));
        }
        f32 xy[2];
        std::memcpy(xy, v, sizeof(xy));
        gx::vertexPosition(xy[0], xy[1]);
        if (layout->color)
        {
            u32 color = 0;
            std::memcpy(&color, v + layout->colorOffset, sizeof(color));
            gx::vertexColor(color);
        }
        if (layout->texture)
        {
            f32 uv[2];
            std::memcpy(uv, v + layout->textureOffset, sizeof(uv));
            gx::vertexTexCoord(uv[0], uv[1]);
            if (layout->texture2Offset)
            {
                std::memcpy(uv, v + layout->texture2Offset, sizeof(uv));
                gx::vertexTexCoord(uv[0], uv[1]);
            }
        }
    }
}

} // namespace QAN
