#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/system/OSMutex.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"

#include <atomic>

namespace QAN
{

class GFXAdapter;

// Owns the buffer descriptors, frees them now or after a number of
// end-of-frame clean-ups (the device may still read them), and runs the ring
// from which dynamic buffers take their per-frame ranges without allocating.
class GFXAdapter_VertexBufferManager
{
public:
    static constexpr u32 NoGuard = 0xFFFFFFFFu;

    struct RequestDelay
    {
        s32 m_delay = 0;
        union
        {
            QAN_VertexBuffer* m_VB = nullptr;
            QAN_IndexBuffer* m_IB;
        };
    };

    explicit GFXAdapter_VertexBufferManager(GFXAdapter& adapter);
    // Releases the buffers still queued, then the ring.
    ~GFXAdapter_VertexBufferManager();
    GFXAdapter_VertexBufferManager(const GFXAdapter_VertexBufferManager&) = delete;
    GFXAdapter_VertexBufferManager& operator=(const GFXAdapter_VertexBufferManager&) = delete;

    QAN_VertexBuffer* createVertexBuffer(u32 vertexCount, int vertexFormat, u32 stride, int dynamic,
                                         dbEnumType debugType);
    void removeVertexBuffer(QAN_VertexBuffer* buffer);
    QAN_IndexBuffer* createIndexBuffer(u32 indexCount, int dynamic);
    void removeIndexBuffer(QAN_IndexBuffer* buffer);
    // Queued; released by the (delay + 1)-th cleanEndOfFrame. Any thread.
    void removeVertexBufferDelay(QAN_VertexBuffer* buffer, u32 delay);
    void removeIndexBufferDelay(QAN_IndexBuffer* buffer, u32 delay);
    // Counts down the queued deletions and releases those that are due.
    void cleanEndOfFrame();

    void LockVertexBuffer(QAN_VertexBuffer* buffer, void** data);
    void UnlockVertexBuffer(QAN_VertexBuffer* buffer);
    // Unlock after filling only usedBytes; a dynamic buffer gives the unused
    // tail of its range back to the ring.
    void UnlockVertexBufferUsage(QAN_VertexBuffer* buffer, u32 usedBytes);

    void createDynamicRingVB(u32 size, u32 lockAlign);
    void deleteDynamicRingVB();
    int LockDynamicRingVB(u32 size, QAN_VertexBuffer* buffer, void** data);
    void UnlockDynamicRingVB(QAN_VertexBuffer* buffer);
    void DynamicRingVBresetOffsets();
    // Waits for the device; the guard is dropped only when it finished.
    void DynamicRingVBsyncGPU();
    // End of the CPU's frame: the guard to take when the device ends it.
    void DynamicRingVBendFrame();
    // The device finished a frame (clean-up thread).
    void DynamicRingVBendDraw();

    QAN_VertexBuffer* getDynamicRingVB() const { return mp_DynamicRingVB; }
    u32 getCpuOffset() const { return m_DynamicRingVBcpuOffset.load(std::memory_order_acquire); }
    u32 getGpuOffset() const { return m_DynamicRingVBgpuOffset.load(std::memory_order_acquire); }
    u32 getGpuNextOffset() const { return m_DynamicRingVBgpuNextOffset.load(std::memory_order_acquire); }
    u32 getDelayedVertexCount();
    u32 getDelayedIndexCount();

private:
    void releaseVertexBufferNow(QAN_VertexBuffer* buffer);
    void releaseIndexBufferNow(QAN_IndexBuffer* buffer);
    void unlockStatic(QAN_VertexBuffer* buffer);
    u32 alignUp(u32 bytes) const { return (bytes + m_DynamicRingLockAlign - 1) & ~(m_DynamicRingLockAlign - 1); }

    GFXAdapter& m_adapter;
    OSMutex m_csDelayedVertexBufferList;
    OSMutex m_csDelayedIndexBufferList;
    vector<RequestDelay> mp_RequestDelayVertexFreeList;
    vector<RequestDelay> mp_RequestDelayIndexFreeList;
    QAN_VertexBuffer* mp_DynamicRingVB = nullptr;
    u32 m_DynamicRingLockAlign = 32;
    // Shared with the thread that learns when the device ends a frame.
    std::atomic<u32> m_DynamicRingVBcpuOffset{0};
    std::atomic<u32> m_DynamicRingVBgpuOffset{NoGuard};
    std::atomic<u32> m_DynamicRingVBgpuNextOffset{NoGuard};
};

} // namespace QAN
