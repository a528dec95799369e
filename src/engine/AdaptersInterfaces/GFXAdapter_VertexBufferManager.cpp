/*
 * Creates and frees vertex and index buffers through the adapter and feeds dynamic vertex buffers
 * from one shared ring. A static buffer gets its own memory at creation, while a dynamic one is
 * pointed at a range of the ring each time it is locked. Freeing is immediate or queued, and
 * cleanEndOfFrame works the queues off. In the ring, the CPU offset is where the next range starts
 * and the GPU guard is how far the device has finished, so a lock that would reach the guard syncs
 * first. DynamicRingVBendFrame records the next guard and DynamicRingVBendDraw puts it in force.
 */
#include "engine/AdaptersInterfaces/GFXAdapter_VertexBufferManager.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "platform/gx/gx.h"

namespace QAN
{

GFXAdapter_VertexBufferManager::GFXAdapter_VertexBufferManager(GFXAdapter& adapter) : m_adapter(adapter) {}

GFXAdapter_VertexBufferManager::~GFXAdapter_VertexBufferManager()
{
    // Nothing draws any more: whatever is still queued would only leak.
    for (RequestDelay& request : mp_RequestDelayVertexFreeList)
        releaseVertexBufferNow(request.m_VB);
    mp_RequestDelayVertexFreeList.clear();
    for (RequestDelay& request : mp_RequestDelayIndexFreeList)
        releaseIndexBufferNow(request.m_IB);
    mp_RequestDelayIndexFreeList.clear();
    // The ring goes last: releaseVertexBufferNow compares against it to tell borrowed memory from
    // a buffer's own.
    deleteDynamicRingVB();
}

QAN_VertexBuffer* GFXAdapter_VertexBufferManager::createVertexBuffer(u32 vertexCount, int vertexFormat, u32 stride,
                                                                     int dynamic, dbEnumType debugType)
{
    m_adapter.lockBufferManager();
    QAN_VertexBuffer* buffer = new (MemoryId::mId_VertexBuffer) QAN_VertexBuffer;
    if (buffer)
    {
        buffer->m_debugType = debugType;
        buffer->m_nVertex = vertexCount;
        buffer->m_structVertexSize = stride;
        buffer->m_size = vertexCount * stride;
        buffer->m_vertexFormat = vertexFormat;
        buffer->mb_dynamic = dynamic;
        // A dynamic buffer has no memory until LockDynamicRingVB points it at the ring; a static
        // one of size zero gets none either.
        if (!dynamic)
        {
            buffer->m_nbInstance = 0;
            if (buffer->m_size)
                m_adapter.createVertexBuffer(buffer);
        }
    }
    m_adapter.unlockBufferManager();
    return buffer;
}

// Takes no lock itself: removeVertexBuffer and cleanList hold the adapter's buffer lock around the
// call.
void GFXAdapter_VertexBufferManager::releaseVertexBufferNow(QAN_VertexBuffer* buffer)
{
    if (!buffer)
        return;
    // A dynamic buffer only borrows the ring's memory.
    if (mp_DynamicRingVB && buffer->mp_VertexBuffer == mp_DynamicRingVB->mp_VertexBuffer)
        buffer->mp_VertexBuffer = nullptr;
    if (buffer->mp_VertexBuffer)
        m_adapter.releaseVertexBuffer(buffer);
    buffer->mp_VertexBuffer = nullptr;
    deleteCategory(buffer);
}

void GFXAdapter_VertexBufferManager::releaseIndexBufferNow(QAN_IndexBuffer* buffer)
{
    if (!buffer)
        return;
    m_adapter.releaseIndexBuffer(buffer);
    deleteCategory(buffer);
}

void GFXAdapter_VertexBufferManager::removeVertexBuffer(QAN_VertexBuffer* buffer)
{
    if (!buffer)
        return;
    m_adapter.lockBufferManager();
    releaseVertexBufferNow(buffer);
    m_adapter.unlockBufferManager();
}

QAN_IndexBuffer* GFXAdapter_VertexBufferManager::createIndexBuffer(u32 indexCount, int dynamic)
{
    m_adapter.lockBufferManager();
    QAN_IndexBuffer* buffer = new (MemoryId::mId_VertexBuffer) QAN_IndexBuffer;
    if (buffer)
    {
        buffer->m_nIndices = indexCount;
        buffer->mb_dynamic = dynamic;
        // Storage is requested even for a dynamic index buffer, because the ring serves vertex
        // buffers only.
        m_adapter.createIndexBuffer(buffer);
    }
    m_adapter.unlockBufferManager();
    return buffer;
}

void GFXAdapter_VertexBufferManager::removeIndexBuffer(QAN_IndexBuffer* buffer)
{
    if (!buffer)
        return;
    m_adapter.lockBufferManager();
    releaseIndexBufferNow(buffer);
    m_adapter.unlockBufferManager();
}

// Null may be queued, since the later release skips it.
void GFXAdapter_VertexBufferManager::removeVertexBufferDelay(QAN_VertexBuffer* buffer, u32 delay)
{
    RequestDelay request;
    request.m_delay = s32(delay);
    request.m_VB = buffer;
    csAutoLock lock(m_csDelayedVertexBufferList);
    mp_RequestDelayVertexFreeList.push_back(request);
}

void GFXAdapter_VertexBufferManager::removeIndexBufferDelay(QAN_IndexBuffer* buffer, u32 delay)
{
    RequestDelay request;
    request.m_delay = s32(delay);
    request.m_IB = buffer;
    csAutoLock lock(m_csDelayedIndexBufferList);
    mp_RequestDelayIndexFreeList.push_back(request);
}

namespace VBManagerClean
{
// Counts one clean-up down on every entry; a due entry is released and the
// last entry takes its slot, which is then looked at again.
template <class Release>
void cleanList(vector<GFXAdapter_VertexBufferManager::RequestDelay>& list, GFXAdapter& adapter, Release release)
{
    u32 i = 0;
    while (i < list.size())
    {
        GFXAdapter_VertexBufferManager::RequestDelay& request = list[i];
        // A delay of 2 drops to 1, then to 0, and the entry is released on the third pass.
        if (request.m_delay > 0)
        {
            --request.m_delay;
            ++i;
            continue;
        }
        adapter.lockBufferManager();
        release(request);
        adapter.unlockBufferManager();
        list.removeAtUnordered(i);
    }
}
} // namespace VBManagerClean

// The list mutex is taken first and the adapter's buffer lock inside it. Queueing a delayed
// removal while holding the buffer lock would reverse that order and could deadlock.
void GFXAdapter_VertexBufferManager::cleanEndOfFrame()
{
    {
        csAutoLock lock(m_csDelayedVertexBufferList);
        VBManagerClean::cleanList(mp_RequestDelayVertexFreeList, m_adapter,
                                  [this](RequestDelay& r) { releaseVertexBufferNow(r.m_VB); });
    }
    {
        csAutoLock lock(m_csDelayedIndexBufferList);
        VBManagerClean::cleanList(mp_RequestDelayIndexFreeList, m_adapter,
                                  [this](RequestDelay& r) { releaseIndexBufferNow(r.m_IB); });
    }
}

u32 GFXAdapter_VertexBufferManager::getDelayedVertexCount()
{
    csAutoLock lock(m_csDelayedVertexBufferList);
    return mp_RequestDelayVertexFreeList.size();
}

u32 GFXAdapter_VertexBufferManager::getDelayedIndexCount()
{
    csAutoLock lock(m_csDelayedIndexBufferList);
    return mp_RequestDelayIndexFreeList.size();
}

// Locks the whole buffer. The adapter's buffer lock covers this call only and is not held until
// the unlock. A dynamic buffer gets a null pointer when there is no ring, so check *data before
// writing.
void GFXAdapter_VertexBufferManager::LockVertexBuffer(QAN_VertexBuffer* buffer, void** data)
{
    m_adapter.lockBufferManager();
    const u32 bytes = buffer->m_nVertex * buffer->m_structVertexSize;
    if (buffer->mb_dynamic)
        LockDynamicRingVB(bytes, buffer, data);
    else
    {
        m_adapter.LockVertexBuffer(buffer, data, 0, bytes, 0);
        buffer->m_pLockedData = static_cast<u8*>(*data);
    }
    m_adapter.unlockBufferManager();
}

void GFXAdapter_VertexBufferManager::UnlockVertexBuffer(QAN_VertexBuffer* buffer)
{
    m_adapter.lockBufferManager();
    if (buffer->mb_dynamic)
        UnlockDynamicRingVB(buffer);
    else
        unlockStatic(buffer);
    m_adapter.unlockBufferManager();
}

void GFXAdapter_VertexBufferManager::unlockStatic(QAN_VertexBuffer* buffer)
{
    m_adapter.UnlockVertexBuffer(buffer);
    buffer->m_wgpWrite = 0;
    buffer->m_pLockedData = nullptr;
}

void GFXAdapter_VertexBufferManager::UnlockVertexBufferUsage(QAN_VertexBuffer* buffer, u32 usedBytes)
{
    if (!buffer->mb_dynamic)
    {
        unlockStatic(buffer);
        return;
    }
    // With 32-byte alignment, a 256-byte range and 100 bytes used, 128 bytes are kept and 128 go
    // back. With nothing used the whole range goes back and the flush is skipped.
    u32 giveBack = buffer->m_lockedsize;
    if (usedBytes == 0)
        buffer->m_bnoflush = 1;
    else if (alignUp(usedBytes) < buffer->m_lockedsize)
        giveBack = buffer->m_lockedsize - alignUp(usedBytes);
    else
        giveBack = 0;
    // This moves the shared offset back, so the range must be the newest one; after a later lock
    // the subtraction would hand out bytes belonging to that lock.
    m_DynamicRingVBcpuOffset.fetch_sub(giveBack, std::memory_order_acq_rel);
    UnlockDynamicRingVB(buffer);
}

void GFXAdapter_VertexBufferManager::createDynamicRingVB(u32 size, u32 lockAlign)
{
    deleteDynamicRingVB();
    QAN_VertexBuffer* ring = new (MemoryId::mId_VertexBuffer) QAN_VertexBuffer;
    if (!ring)
        return;
    ring->mb_dynamic = 1;
    ring->m_vertexFormat = 0;
    ring->m_size = size;
    // Calls the adapter directly, because createVertexBuffer allocates nothing for a dynamic
    // descriptor.
    m_adapter.createVertexBuffer(ring);
    mp_DynamicRingVB = ring;
    // Must be a power of two, since alignUp rounds with a bit mask.
    m_DynamicRingLockAlign = lockAlign;
    DynamicRingVBresetOffsets();
}

void GFXAdapter_VertexBufferManager::deleteDynamicRingVB()
{
    if (!mp_DynamicRingVB)
        return;
    if (mp_DynamicRingVB->mp_VertexBuffer)
        m_adapter.releaseVertexBuffer(mp_DynamicRingVB);
    mp_DynamicRingVB->mp_VertexBuffer = nullptr;
    deleteCategory(mp_DynamicRingVB);
    mp_DynamicRingVB = nullptr;
}

// Reads the offset, picks a range and stores the new offset as separate steps, so two locks must
// not overlap; LockVertexBuffer ensures this with the adapter's buffer lock. The aligned size must
// fit in the ring.
int GFXAdapter_VertexBufferManager::LockDynamicRingVB(u32 size, QAN_VertexBuffer* buffer, void** data)
{
    QAN_VertexBuffer* ring = mp_DynamicRingVB;
    // Dynamic geometry before the back end made its ring: nothing to hand out.
    if (!ring)
    {
        *data = nullptr;
        QAN_LOG_ERROR_ONCE("GFXAdapter_VertexBufferManager: dynamic lock without a ring buffer");
        return 0;
    }
    const u32 need = alignUp(size);
    const u32 ringSize = ring->m_size;
    u32 cpu = m_DynamicRingVBcpuOffset.load(std::memory_order_acquire);
    const u32 gpu = m_DynamicRingVBgpuOffset.load(std::memory_order_acquire);
    if (cpu < gpu)
    {
        // Equality syncs too: an offset that landed exactly on the guard would take the other
        // branch next time, as if it had already passed it.
        if (gpu - cpu <= need)
            DynamicRingVBsyncGPU();
        // Matters when no guard is set or a sync just ran; otherwise the range already ends below
        // the guard. In a 1024-byte ring, 128 bytes at offset 960 would end at 1088, so the range
        // starts at 0.
        if (cpu + need > ringSize)
            cpu = 0;
    }
    else if (cpu + need > ringSize)
    {
        cpu = 0;
        // After wrapping, the range covers 0 to need and must stay below the guard. With the guard
        // at 4095, 4064 bytes fit but 4096 need a sync.
        if (need >= gpu)
            DynamicRingVBsyncGPU();
    }
    m_adapter.LockVertexBuffer(ring, data, cpu, need, 2);
    ring->m_pLockedData = static_cast<u8*>(*data);
    buffer->m_pLockedData = static_cast<u8*>(*data);
    // Sharing the ring's handle is what later lets releaseVertexBufferNow recognise the memory as
    // borrowed.
    buffer->mp_VertexBuffer = ring->mp_VertexBuffer;
    buffer->m_offset = cpu;
    buffer->m_lockedsize = need;
    m_DynamicRingVBcpuOffset.store(cpu + need, std::memory_order_release);
    // The writer may fill the range through the pointer or the pipe.
    if (*data)
        gx::redirectWriteGatherPipe(*data, need);
    return 1;
}

void GFXAdapter_VertexBufferManager::UnlockDynamicRingVB(QAN_VertexBuffer* buffer)
{
    QAN_VertexBuffer* ring = mp_DynamicRingVB;
    if (!ring)
        return;
    ring->m_bnoflush = buffer->m_bnoflush;
    if (buffer->m_wgpWrite)
    {
        // The data went through the write-gather pipe, not the cache: pad
        // the pipe to its 32-byte burst so the last vertices leave it.
        ring->m_bnoflush = 1;
        // For 100 bytes written, padded is 128 and the loop sends seven zero words.
        const u32 padded = (buffer->m_wgpWrite + 31) & ~31u;
        for (u32 n = buffer->m_wgpWrite; n + 4 <= padded; n += 4)
            gx::pipeWriteU32(0);
        // Piped data bypassed the cache, so the adapter is given a length of zero below.
        buffer->m_lockedsize = 0;
    }
    // Restored only after the padding, which must still land in the redirected range.
    gx::restoreWriteGatherPipe();
    buffer->m_wgpWrite = 0;
    buffer->m_pLockedData = nullptr;
    m_adapter.UnlockVertexBuffer(ring, buffer->m_offset, buffer->m_lockedsize);
    ring->m_wgpWrite = 0;
    ring->m_pLockedData = nullptr;
    buffer->m_lockedsize = 0;
}

void GFXAdapter_VertexBufferManager::DynamicRingVBresetOffsets()
{
    m_DynamicRingVBcpuOffset.store(0, std::memory_order_release);
    m_DynamicRingVBgpuOffset.store(NoGuard, std::memory_order_release);
    m_DynamicRingVBgpuNextOffset.store(NoGuard, std::memory_order_release);
}

void GFXAdapter_VertexBufferManager::DynamicRingVBsyncGPU()
{
    if (!m_adapter.syncGPU())
    {
        // The device may still read behind the guard: keep it.
        QAN_LOG_WARNING("GFXAdapter_VertexBufferManager: GPU sync timed out, ring guard kept");
        return;
    }
    // The device has caught up, so both guards go; a pending one left behind would be put back in
    // force by the next DynamicRingVBendDraw.
    m_DynamicRingVBgpuOffset.store(NoGuard, std::memory_order_release);
    m_DynamicRingVBgpuNextOffset.store(NoGuard, std::memory_order_release);
}

void GFXAdapter_VertexBufferManager::DynamicRingVBendFrame()
{
    // One less than the offset keeps the offset above the guard, so the rest of the ring counts as
    // free: offset 4096 gives guard 4095. Offset 0 wraps around to NoGuard.
    m_DynamicRingVBgpuNextOffset.store(m_DynamicRingVBcpuOffset.load(std::memory_order_acquire) - 1,
                                       std::memory_order_release);
}

void GFXAdapter_VertexBufferManager::DynamicRingVBendDraw()
{
    // Call after DynamicRingVBendFrame for the same frame, once the device is done with it;
    // earlier, the guard would release ranges still being read.
    m_DynamicRingVBgpuOffset.store(m_DynamicRingVBgpuNextOffset.load(std::memory_order_acquire),
                                   std::memory_order_release);
}

} // namespace QAN
