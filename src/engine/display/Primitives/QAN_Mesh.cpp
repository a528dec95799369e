/*
 * Builds and draws indexed meshes: a list of elements and a list of materials over one vertex
 * buffer, or over a pair of buffers for vbLockType_dynKeep. Setup creates the buffer, appends
 * elements that refer to materials by index, and fills vertices between a lock and an unlock.
 * Drawing goes through directDraw, which for the 2D pass first rebuilds the matrix from position,
 * scale, rotation and pivot, then sets the primitive parameters and gives the mesh to the adapter.
 * The clipping mesh wraps that same path in a scissor rectangle.
 */
#include "engine/display/Primitives/QAN_Mesh.h"

#include "core/math/vec3d.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/VertexFormats.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace QAN
{

using SIMDSoftware::simd::loadXYZW;

u64 QAN_MeshElement::nextSerial()
{
    // Meshes are built on the loader thread as well as the main thread.
    static std::atomic<u64> s_next{1};
    // Relaxed order is enough because only the uniqueness of the number matters and no other data
    // is published with it. Counting starts at 1, so 0 can serve as no serial.
    return s_next.fetch_add(1, std::memory_order_relaxed);
}

QAN_Mesh::QAN_Mesh() : GFXPrimitive(TYPE_REGULAR)
{
    cleanPassFilterFlag();
    m_Matrix.setIdentity();
    // Position 0, 0 in the first two lanes and scale 1, 1 in the last two, the layout
    // compute2DMatrix reads back.
    m_posAndScale2D = loadXYZW(0.0f, 0.0f, 1.0f, 1.0f);
}

QAN_Mesh::~QAN_Mesh() = default;

u32 QAN_Mesh::addElementAndMaterial()
{
    m_materialList.push_back(GFX_MATERIAL());
    return addElement(m_materialList.size() - 1);
}

u32 QAN_Mesh::addElementAndMaterial(const GFX_MATERIAL& material)
{
    // The filter is worked out from the occlusion info as it stands now, so set m_gfxParam before
    // adding materials. Clearing the material list later does not take these bits out again.
    addPassFilterFlag(material, m_gfxParam.m_gfxOccludeInfo);
    m_materialList.push_back(material);
    return addElement(m_materialList.size() - 1);
}

u32 QAN_Mesh::addElement(u32 materialIdx)
{
    // The new element has no index buffer and a count of 0, so it draws nothing until the caller
    // fills it in. The returned index stays valid until the element list is cleared.
    QAN_MeshElement element;
    element.m_materialIdx = materialIdx;
    m_ElementList.push_back(element);
    return m_ElementList.size() - 1;
}

void QAN_Mesh::createVertexBuffer(u32 vertexCount, int vertexFormat, u32 stride, VBLockType lockType,
                                  dbEnumType debugType)
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter)
        return;
    // dynKeep counts as not dynamic here: it gets its per-frame freedom from two ordinary buffers
    // instead of the ring.
    const int dynamic = (lockType == vbLockType_dynDiscard || lockType == vbLockType_dynOnce) ? 1 : 0;
    m_vtxBuffer = adapter->createVertexBuffer(vertexCount, vertexFormat, stride, dynamic, debugType);
    if (lockType == vbLockType_dynKeep)
    {
        // Slot 0 and m_vtxBuffer are the same buffer, so code that releases or copies the pair
        // must not treat m_vtxBuffer as a third one.
        m_vtxBufferBuffered[0] = m_vtxBuffer;
        m_vtxBufferBuffered[1] = adapter->createVertexBuffer(vertexCount, vertexFormat, stride, dynamic, debugType);
    }
}

// Releases either the pair or the single buffer, then clears the pointers so that a second call
// returns at once. A delay of 1 becomes 2 for a pair and stays 1 for a single buffer. Meshes that
// share the buffers through a copy keep their pointers, so only one of them may call this.
void QAN_Mesh::removeVertexBuffer(u32 frameDelay)
{
    if (!m_vtxBuffer)
        return;
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (m_vtxBufferBuffered[0])
    {
        // The other buffer was drawn one frame earlier than the current one.
        const u32 delay = frameDelay + 1;
        for (QAN_VertexBuffer*& slot : m_vtxBufferBuffered)
        {
            if (adapter)
            {
                if (delay == 0)
                    adapter->removeVertexBuffer(slot);
                else
                    adapter->removeVertexBufferDelay(slot, delay);
            }
            slot = nullptr;
        }
    }
    else if (adapter)
    {
        if (frameDelay)
            adapter->removeVertexBufferDelay(m_vtxBuffer, frameDelay);
        else
            adapter->removeVertexBuffer(m_vtxBuffer);
    }
    m_vtxBuffer = nullptr;
}

void QAN_Mesh::copyVBFromMesh(const QAN_Mesh& other)
{
    // Only pointers are copied: whatever this mesh held before is not released, and both meshes
    // now refer to the same vertices.
    m_vtxBuffer = other.m_vtxBuffer;
    m_vtxBufferBuffered[0] = other.m_vtxBufferBuffered[0];
    m_vtxBufferBuffered[1] = other.m_vtxBufferBuffered[1];
}

void QAN_Mesh::CloneSwapBuffers()
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter || !m_vtxBuffer || !m_vtxBufferBuffered[0])
        return;
    GFXAdapter_VertexBufferManager& manager = adapter->m_VertexBufferManager;
    // A caller may be in the middle of filling the buffer. Its lock is then reused and left in
    // place, and only a lock taken here is undone at the end.
    const bool wasLocked = m_vtxBuffer->m_pLockedData != nullptr;
    void* source = m_vtxBuffer->m_pLockedData;
    if (!wasLocked)
        manager.LockVertexBuffer(m_vtxBuffer, &source);
    const u32 bytes = m_vtxBuffer->m_nVertex * m_vtxBuffer->m_structVertexSize;
    if (source)
    {
        for (QAN_VertexBuffer* target : m_vtxBufferBuffered)
        {
            if (!target || target == m_vtxBuffer)
                continue;
            void* dest = nullptr;
            manager.LockVertexBuffer(target, &dest);
            const u32 room = target->m_nVertex * target->m_structVertexSize;
            // The smaller of the two sizes is copied, so a target with fewer vertices is not
            // written past its end.
            if (dest)
                std::memcpy(dest, source, bytes < room ? bytes : room);
            manager.UnlockVertexBuffer(target);
        }
    }
    if (!wasLocked)
        manager.UnlockVertexBuffer(m_vtxBuffer);
}

void QAN_Mesh::initStaticIndexMesh(int vertexFormat, QAN_IndexBuffer* indexBuffer, u32 vertexCount,
                                   VBLockType lockType)
{
    if (vertexCount == 0)
        vertexCount = 1500;
    // Format and stride have to change together, since the stride given to the adapter must be the
    // size of the vertex type the format names.
    int format = VertexFormat_PT;
    u32 stride = sizeof(VertexPT);
    if (vertexFormat == VertexFormat_PCT)
    {
        format = VertexFormat_PCT;
        stride = sizeof(VertexPCT);
    }
    else if (vertexFormat == VertexFormat_PC2T)
    {
        format = VertexFormat_PC2T;
        stride = sizeof(VertexPC2T);
    }
    createVertexBuffer(vertexCount, format, stride, lockType, VB_T_MESH);
    addElementAndMaterial();
    // Only the index buffer is set. The count of an element added here is still 0, so the caller
    // must set it before anything is drawn.
    m_ElementList[0].m_indexBuffer = indexBuffer;
}

// The output is cleared first, so a mesh without a buffer, or a call without an adapter, yields
// null and callers must test for it.
void QAN_Mesh::LockVertexBuffer(void** data)
{
    *data = nullptr;
    if (GFXAdapter* adapter = GFXAdapter::getptr(); adapter && m_vtxBuffer)
        adapter->m_VertexBufferManager.LockVertexBuffer(m_vtxBuffer, data);
}

void QAN_Mesh::UnlockVertexBuffer()
{
    if (GFXAdapter* adapter = GFXAdapter::getptr(); adapter && m_vtxBuffer)
        adapter->m_VertexBufferManager.UnlockVertexBuffer(m_vtxBuffer);
}

void QAN_Mesh::set2DPosAndScale(const Vec2d& pos, const Vec2d& scale)
{
    m_posAndScale2D = loadXYZW(pos.m_x, pos.m_y, scale.m_x, scale.m_y);
}

// Negating the y scale and subtracting y from the target height turns top-down positions into a
// bottom-up space. With height 720, position (10, 20), scale 1, no rotation and pivot (2, 3), px
// is 2 and py is -3, so the translation is (12, 697).
void QAN_Mesh::compute2DMatrix(f32 targetHeight)
{
    const f32 c = std::cos(m_rotation2D);
    const f32 s = std::sin(m_rotation2D);
    const f32 sx = m_posAndScale2D.m_z;
    const f32 sy = -m_posAndScale2D.m_w;
    // pivot x scale x rotation x position, multiplied out: rows of the
    // scaled rotation, then the pivot carried through it plus the position.
    const f32 px = m_pivot.m_x * sx;
    const f32 py = m_pivot.m_y * sy;
    m_Matrix.setI(loadXYZW(sx * c, sx * s, 0.0f, 0.0f));
    m_Matrix.setJ(loadXYZW(-sy * s, sy * c, 0.0f, 0.0f));
    m_Matrix.setK(loadXYZW(0.0f, 0.0f, 1.0f, 0.0f));
    m_Matrix.setT(loadXYZW(px * c - py * s + m_posAndScale2D.m_x, px * s + py * c + targetHeight - m_posAndScale2D.m_y,
                           0.0f, 1.0f));
}

void QAN_Mesh::directDraw(const RenderPassContext& context, GFXAdapter* adapter)
{
    if (context.m_pass == GFX_ZLIST_PASS_2D)
        directDraw2D(context, adapter);
    else
        directDrawRegular(context, adapter);
}

void QAN_Mesh::directDrawRegular(const RenderPassContext& context, GFXAdapter* adapter)
{
    adapter->setGFXPrimitiveParameters(&m_gfxParam, context);
    adapter->drawMesh(*this);
}

void QAN_Mesh::directDraw2D(const RenderPassContext& context, GFXAdapter* adapter)
{
    // Rebuilt at each 2D draw because the target height belongs to the pass. This overwrites
    // m_Matrix, so a matrix given to setMatrix does not survive a 2D draw.
    compute2DMatrix(context.m_passRenderTargetSize.m_y);
    directDrawRegular(context, adapter);
}

// ---------------------------------------------------------------- clipping

void QAN_ClippingMesh::setClipScissor(GFXAdapter* adapter, const AABB& box, f32 z, bool flipY, const Vec2d& offset)
{
    GFX_Viewport viewport;
    adapter->getViewport(viewport);
    const Vec2d& lo = box.m_Min;
    const Vec2d& hi = box.m_Max;
    // All four corners are projected because a rotated view can make any of them the extreme one
    // on screen.
    const Vec3d corners[4] = {Vec3d(lo.m_x, lo.m_y, z), Vec3d(hi.m_x, hi.m_y, z), Vec3d(lo.m_x, hi.m_y, z),
                              Vec3d(hi.m_x, lo.m_y, z)};
    int left = 0, right = 0, top = 0, bottom = 0;
    for (u32 i = 0; i < 4; ++i)
    {
        Vec3d screen(0.0f, 0.0f, 0.0f);
        adapter->compute3DTo2D(corners[i], screen);
        const int x = int(screen.m_x + offset.m_x);
        // Mirroring uses the viewport height: at height 720 a projected y of 100 becomes 620. The
        // offset is added after the mirroring, so it is in final screen direction.
        const int y = int((flipY ? viewport.m_height - screen.m_y : screen.m_y) + offset.m_y);
        if (i == 0 || x < left)
            left = x;
        if (i == 0 || x > right)
            right = x;
        if (i == 0 || y < top)
            top = y;
        if (i == 0 || y > bottom)
            bottom = y;
    }
    const int vx0 = int(viewport.m_x);
    const int vx1 = int(viewport.m_x + viewport.m_width);
    const int vy0 = int(viewport.m_y);
    const int vy1 = int(viewport.m_y + viewport.m_height);
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    GFX_RECT rect;
    // Clamping both edges keeps left <= right even for a box wholly outside. With a viewport from
    // 0 to 1280, edges 1300 and 1400 both become 1280, a rectangle of zero width.
    rect.left = clamp(left, vx0, vx1);
    rect.right = clamp(right, vx0, vx1);
    rect.top = clamp(top, vy0, vy1);
    rect.bottom = clamp(bottom, vy0, vy1);
    adapter->setScissorRect(&rect);
}

void QAN_ClippingMesh::directDraw(const RenderPassContext& context, GFXAdapter* adapter)
{
    const bool clips =
        m_clippingAABB.m_Min.m_x <= m_clippingAABB.m_Max.m_x && m_clippingAABB.m_Min.m_y <= m_clippingAABB.m_Max.m_y;
    if (clips)
        setClipScissor(adapter, m_clippingAABB, m_clippingZ, context.m_pass == GFX_ZLIST_PASS_2D, Vec2d(0.0f, 0.0f));
    QAN_Mesh::directDraw(context, adapter);
    // The scissor is adapter state, so it is reset here to keep it from cutting whatever is drawn
    // next.
    if (clips)
        adapter->setScissorRect(nullptr);
}

} // namespace QAN
