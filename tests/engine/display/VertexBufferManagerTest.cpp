/*
 * Checks how vertex and index buffer memory is handed out and given back, using an adapter that
 * logs syncs and counts creations and releases. Dynamic buffers take aligned ranges from one
 * shared ring: a lock moves the write offset on, an unlock may return the unused tail, and ending
 * a frame and draw sets a guard that a later range cannot reach without a GPU sync. Static buffers
 * are queued for deletion, then released by end-of-frame clean-ups or the manager's destructor.
 */
#include "core/Log.h"
#include "engine/AdaptersInterfaces/GFXAdapter_VertexBufferManager.h"
#include "tests/engine/display/RecordingGFXAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace QAN;
using DisplayTest::RecordingGFXAdapter;

constexpr u32 kRing = 1024;

class VertexBufferManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { mgr.createDynamicRingVB(kRing, 32); }
    // A dynamic buffer of the given byte size, locked and unlocked.
    u32 take(u32 bytes)
    {
        // With a stride of 1 the element count is the byte count; the 1 after it makes the buffer
        // dynamic, so its range comes from the ring.
        QAN_VertexBuffer* vb = mgr.createVertexBuffer(bytes, 0, 1, 1, VB_T_PARTICLE);
        void* data = nullptr;
        mgr.LockVertexBuffer(vb, &data);
        const u32 offset = vb->m_offset;
        mgr.UnlockVertexBuffer(vb);
        mgr.removeVertexBuffer(vb);
        return offset;
    }
    // Counts from the last time the log was cleared.
    u32 syncs() const { return u32(std::count(gfx.m_log.begin(), gfx.m_log.end(), "syncGPU")); }

    RecordingGFXAdapter gfx;
    GFXAdapter_VertexBufferManager& mgr = gfx.m_VertexBufferManager;
};

TEST_F(VertexBufferManagerTest, RingAllocation)
{
    // After a reset there is no guard: nothing waits, and a request that does
    // not fit before the end starts again at 0.
    EXPECT_EQ(take(10), 0u);
    EXPECT_EQ(mgr.getCpuOffset(), 32u);
    // 900 rounds up to 928 and ends at 960. The next 200 round up to 224, more than the 64 bytes
    // left, so they wrap.
    EXPECT_EQ(take(900), 32u);
    EXPECT_EQ(take(200), 0u);
    EXPECT_EQ(syncs(), 0u);

    // The device is behind at 224 - 1: a wrapped request waits only when it
    // reaches the guard.
    mgr.DynamicRingVBendFrame();
    mgr.DynamicRingVBendDraw();
    EXPECT_EQ(mgr.getGpuOffset(), 223u);
    // 700 rounds up to 704 and ends at 928. The next 100 need 128 bytes with only 96 left, so they
    // wrap and end at 128, short of the guard.
    EXPECT_EQ(take(700), 224u);
    EXPECT_EQ(take(100), 0u);
    EXPECT_EQ(syncs(), 0u);
    // Below the guard: a range that would reach it waits for the device.
    EXPECT_EQ(take(64), 128u);
    EXPECT_EQ(syncs(), 0u);
    // The range 192 to 224 covers byte 223, so it syncs, and the finished sync drops the guard.
    EXPECT_EQ(take(32), 192u);
    EXPECT_EQ(syncs(), 1u);
    EXPECT_EQ(mgr.getGpuOffset(), GFXAdapter_VertexBufferManager::NoGuard);
    mgr.DynamicRingVBendFrame();
    mgr.DynamicRingVBendDraw();
    // 224 + 800 is exactly 1024, which still fits. The next request wraps, and its 224 bytes reach
    // the new guard at 223.
    EXPECT_EQ(take(800), 224u);
    EXPECT_EQ(take(224), 0u);
    EXPECT_EQ(syncs(), 2u);

    mgr.DynamicRingVBendFrame();
    gfx.m_log.clear();
    mgr.DynamicRingVBresetOffsets();
    EXPECT_EQ(take(32), 0u);
    EXPECT_EQ(syncs(), 0u);
}

TEST_F(VertexBufferManagerTest, TimedOutSyncKeepsTheGuard)
{
    take(10);
    mgr.DynamicRingVBendFrame();
    mgr.DynamicRingVBendDraw();
    // The guard is at 31 and this range ends at 992, so the next 64 bytes wrap into the guard.
    EXPECT_EQ(take(960), 32u);
    gfx.m_syncFinishes = false;
    LogSilencer quiet;
    // When the sync does not finish, the range is still handed out but the guard stays.
    EXPECT_EQ(take(64), 0u);
    EXPECT_EQ(syncs(), 1u);
    EXPECT_EQ(mgr.getGpuOffset(), 31u);
    gfx.m_syncFinishes = true;
}

TEST_F(VertexBufferManagerTest, UnusedTailGoesBack)
{
    // Each lock takes 40 x 4 = 160 bytes. The used bytes are rounded up to 32, so 100 keeps 128;
    // using 0 keeps nothing and marks the buffer as not needing a flush.
    const struct
    {
        u32 used;
        u32 kept;
        int noflush;
    } table[] = {{0, 0, 1}, {10, 32, 0}, {64, 64, 0}, {100, 128, 0}};
    for (const auto& row : table)
    {
        // Starting each row at 0 makes the write offset equal the kept size.
        mgr.DynamicRingVBresetOffsets();
        QAN_VertexBuffer* vb = mgr.createVertexBuffer(40, 0, 4, 1, VB_T_FONT);
        void* data = nullptr;
        mgr.LockVertexBuffer(vb, &data);
        EXPECT_EQ(vb->m_lockedsize, 160u);
        mgr.UnlockVertexBufferUsage(vb, row.used);
        EXPECT_EQ(mgr.getCpuOffset(), row.kept) << "used " << row.used;
        EXPECT_EQ(vb->m_bnoflush, row.noflush);
        EXPECT_EQ(vb->m_pLockedData, nullptr);
        mgr.removeVertexBuffer(vb);
    }
    // The ring's memory is never released by a dynamic buffer.
    EXPECT_EQ(gfx.m_vbReleased, 0u);
}

TEST_F(VertexBufferManagerTest, DelayedDeletionCountsCleanUps)
{
    for (u32 delay : {0u, 2u})
    {
        QAN_VertexBuffer* vb = mgr.createVertexBuffer(4, 0, 16, 0, VB_T_MESH);
        QAN_IndexBuffer* ib = mgr.createIndexBuffer(6, 0);
        const u32 vbBefore = gfx.m_vbReleased;
        const u32 ibBefore = gfx.m_ibReleased;
        mgr.removeVertexBufferDelay(vb, delay);
        mgr.removeIndexBufferDelay(ib, delay);
        // A delay of n is released by clean-up n + 1: delay 2 by the third.
        for (u32 clean = 1; clean <= delay + 1; ++clean)
        {
            gfx.cleanBufferEndOfFrame();
            const u32 freed = clean == delay + 1 ? 1u : 0u;
            EXPECT_EQ(gfx.m_vbReleased - vbBefore, freed) << "delay " << delay << " clean-up " << clean;
            EXPECT_EQ(gfx.m_ibReleased - ibBefore, freed) << "delay " << delay << " clean-up " << clean;
        }
        EXPECT_EQ(mgr.getDelayedVertexCount(), 0u);
        EXPECT_EQ(mgr.getDelayedIndexCount(), 0u);
    }
    // Removal moves the last entry into the gap: the due one in the middle
    // goes, the others still count down.
    QAN_VertexBuffer* a = mgr.createVertexBuffer(1, 0, 4, 0, VB_T_MESH);
    QAN_VertexBuffer* b = mgr.createVertexBuffer(1, 0, 4, 0, VB_T_MESH);
    QAN_VertexBuffer* c = mgr.createVertexBuffer(1, 0, 4, 0, VB_T_MESH);
    mgr.removeVertexBufferDelay(a, 1);
    mgr.removeVertexBufferDelay(b, 0);
    mgr.removeVertexBufferDelay(c, 1);
    // Null queues nothing, so two entries remain once b is released.
    mgr.removeVertexBufferDelay(nullptr, 0);
    const u32 before = gfx.m_vbReleased;
    gfx.cleanBufferEndOfFrame();
    EXPECT_EQ(gfx.m_vbReleased - before, 1u);
    EXPECT_EQ(mgr.getDelayedVertexCount(), 2u);
    gfx.cleanBufferEndOfFrame();
    EXPECT_EQ(gfx.m_vbReleased - before, 3u);
}

TEST(VertexBufferManager, DynamicLockWithoutARingHandsOutNothing)
{
    RecordingGFXAdapter gfx;
    GFXAdapter_VertexBufferManager& mgr = gfx.m_VertexBufferManager;
    QAN_VertexBuffer* vb = mgr.createVertexBuffer(4, 0, 8, 1, VB_T_PARTICLE);
    // Starts non-null to prove that the failed lock writes null.
    void* data = &gfx;
    LogSilencer quiet;
    EXPECT_EQ(mgr.LockDynamicRingVB(32, vb, &data), 0);
    EXPECT_EQ(data, nullptr);
    mgr.UnlockVertexBuffer(vb);
    mgr.removeVertexBuffer(vb);
    EXPECT_EQ(gfx.m_vbReleased, 0u);
}

TEST(VertexBufferManager, QueuedDeletionsAreReleasedAtDestruction)
{
    RecordingGFXAdapter gfx;
    {
        // The scope runs this manager's destructor while gfx and its counters still exist. No
        // clean-up happens, so the delay of 5 cannot run out first.
        GFXAdapter_VertexBufferManager mgr(gfx);
        mgr.createDynamicRingVB(256, 32);
        mgr.removeVertexBufferDelay(mgr.createVertexBuffer(2, 0, 8, 0, VB_T_MESH), 5);
        mgr.removeIndexBufferDelay(mgr.createIndexBuffer(3, 0), 5);
        EXPECT_EQ(gfx.m_vbCreated, 2u);
    }
    // The buffer and the ring.
    EXPECT_EQ(gfx.m_vbReleased, 2u);
    EXPECT_EQ(gfx.m_ibReleased, 1u);
}

} // namespace
