/*
 * Checks how MEM_Manager spreads requests over its two heaps, heap 0 on the first arena and heap 1
 * on the second. The choice depends on the size and on flag bits, which come from the caller, from
 * a category or from a stack that belongs to the calling thread. The tests read the heap back from
 * the address of the result. Allocation takes its flags as an argument, while realloc looks at the
 * thread's stack, so tests of realloc push a flag first and pop it afterwards. The fixture checks
 * both heaps once more after every test.
 */
#include "MemoryTestArena.h"

#include "core/Log.h"
#include "core/memory/HostAllocator.h"
#include "core/memory/WII/MEM_HeapChecker.h"
#include "core/memory/WII/MEM_Manager.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{

using QAN::LogSilencer;
using QAN::MEM_FlagStack;
using QAN::MEM_Heap;
using QAN::MEM_HeapChecker;
using QAN::MEM_Manager;
namespace MemoryId = QAN::MemoryId;

class ManagerTest : public ::testing::Test
{
protected:
    static constexpr size_t MEM1_SIZE = 256u << 10;
    static constexpr size_t MEM2_SIZE = 512u << 10;

    // Both arenas are declared before the manager, so they outlive it: members are destroyed in
    // reverse order.
    void SetUp() override { ASSERT_TRUE(manager->CreateOnMemory(mem1.data(), mem1.size(), mem2.data(), mem2.size())); }

    // Checks consistency and not emptiness, so tests may leave blocks allocated.
    void TearDown() override
    {
        for (u32 h = 0; h < MEM_Manager::HEAP_NB; ++h)
            EXPECT_EQ(MEM_HeapChecker::Check(manager->GetHeap(h)), "") << "heap " << h;
    }

    s32 heapOf(const void* p) const { return manager->uGetHeapFromAddress(p); }
    bool inPools(const void* p)
    {
        // A negative heap number means the address belongs to neither heap, and GetHeap must not
        // be called with it.
        const s32 h = heapOf(p);
        return h >= 0 && static_cast<const u8*>(p) >= manager->GetHeap(h).mpu8_PoolMemory;
    }
    // Allocates `size` bytes with `flags` until refused; all land in `heap`.
    u32 fill(u32 heap, size_t size, u32 flags)
    {
        u32 count = 0;
        while (void* p = manager->p_AllocAlignExt(size, 0, flags))
        {
            EXPECT_EQ(heapOf(p), static_cast<s32>(heap));
            ++count;
        }
        return count;
    }

    memtest::Arena mem1{MEM1_SIZE};
    memtest::Arena mem2{MEM2_SIZE};
    std::unique_ptr<MEM_Manager> manager = std::make_unique<MEM_Manager>();
};

TEST_F(ManagerTest, FlagsAndSizeChooseTheFirstHeap)
{
    struct Row
    {
        size_t size;
        u32 flags;
        s32 heap;
    };
    // With no flag, up to 128 bytes go to heap 0 and more to heap 1. Bit 1 asks for heap 0 and bit
    // 2 for heap 1, whatever the size; with both set, as in 3, bit 1 wins. Bits 4 and 8 don't
    // affect this choice: 5 acts like 1, 10 like 2, and 8 alone leaves it to the size.
    const Row rows[] = {
        {1, 0, 0},   {128, 0, 0}, {129, 0, 1}, {4000, 0, 1}, {128, 2, 1}, {129, 1, 0}, {64, 5, 0},
        {300, 6, 1}, {64, 3, 0},  {300, 3, 0}, {64, 8, 0},   {200, 8, 1}, {200, 9, 0}, {64, 10, 1},
    };
    for (const Row& r : rows)
    {
        void* p = manager->p_AllocAlignExt(r.size, 0, r.flags);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heapOf(p), r.heap) << r.size << " flags " << r.flags;
        manager->Free(p);
    }
}

TEST_F(ManagerTest, SmallRequestsComeFromAPoolOfHeap0LargerOnesFromBlocksOfHeap1)
{
    void* small = manager->p_AllocAlignExt(128, 0, 0);
    EXPECT_EQ(heapOf(small), 0);
    EXPECT_TRUE(inPools(small));
    EXPECT_EQ(manager->GetHeap(0).uGetUserSizeFromUserAddress(small), 128u);

    void* large = manager->p_AllocAlignExt(129, 0, 0);
    EXPECT_EQ(heapOf(large), 1);
    EXPECT_FALSE(inPools(large));
    const MEM_Heap& heap1 = manager->GetHeap(1);
    EXPECT_EQ(heap1.uBlockSize(static_cast<u32>(static_cast<u8*>(large) - heap1.mpu8_BegMemory) - 4), 144u);
}

// The hooks ask for 16-byte alignment; blocks have it by construction, so
// nothing is left free in front of them.
TEST_F(ManagerTest, SixteenByteAlignedBlocksLeaveNoFreeSliver)
{
    std::vector<void*> blocks;
    for (u32 i = 0; i < 1000; ++i)
    {
        void* p = manager->p_AllocAlignExt(200, QAN::MEM_HOST_ALIGNMENT, 0);
        ASSERT_NE(p, nullptr) << i;
        ASSERT_EQ(reinterpret_cast<uPtr>(p) % 16, 0u) << i;
        blocks.push_back(p);
    }
    for (u32 h = 0; h < MEM_Manager::HEAP_NB; ++h)
    {
        MEM_HeapChecker::Stats s;
        ASSERT_EQ(MEM_HeapChecker::Check(manager->GetHeap(h), &s), "");
        EXPECT_EQ(s.sliverBlocks, 0u) << "heap " << h;
        if (h == 1) // 200 bytes and the header in 13 granules, nothing more
        {
            // 200 + 4 rounds up to 208 bytes, so the 1000 blocks take 208000, and the 4 bytes are
            // the pseudo block's header. Any lead left in front of a block would make the numbers
            // differ.
            EXPECT_EQ(s.freeBytes, manager->GetHeap(1).uGetSize() - 4 - 1000 * 208u);
        }
    }
    for (void* p : blocks)
        manager->Free(p);
}

TEST_F(ManagerTest, CategoryRulesAndPushedFlags)
{
    auto mem1Category = [](u32 id) {
        return id == MemoryId::mId_SafeArray || id == MemoryId::mId_Singleton || id == MemoryId::mId_Particle ||
               id == MemoryId::mId_VertexBuffer || id == MemoryId::mId_SafeArrayCache ||
               id == MemoryId::mId_VexoCodecVpx;
    };
    for (u32 id = 0; id <= MemoryId::mId_Max; ++id)
    {
        const auto category = static_cast<MemoryId::QAN_ALLOCATOR_IDS>(id);
        // With nothing pushed the category decides: the ones listed above prefer heap 0, the
        // others heap 1.
        EXPECT_EQ(manager->uComputeFlags(category), mem1Category(id) ? 1u : 2u) << id;
    }
    for (u32 pushed : {1u, 2u, 5u, 6u, 9u})
    {
        manager->PushFlag(pushed);
        for (u32 id = 0; id <= MemoryId::mId_Max; ++id)
        {
            const auto category = static_cast<MemoryId::QAN_ALLOCATOR_IDS>(id);
            // A pushed flag replaces the category's own, with one exception: mId_WiiNetwork stays
            // at 2 whatever is pushed.
            EXPECT_EQ(manager->uComputeFlags(category), id == MemoryId::mId_WiiNetwork ? 2u : pushed) << id;
        }
        manager->PopFlag();
    }
    // A category of MEM2 lands in heap 1 when nothing is pushed.
    void* scene = manager->p_AllocAlignExt(64, 0, manager->uComputeFlags(MemoryId::mId_Scene));
    EXPECT_EQ(heapOf(scene), 1);
    void* singleton = manager->p_AllocAlignExt(4000, 0, manager->uComputeFlags(MemoryId::mId_Singleton));
    EXPECT_EQ(heapOf(singleton), 0);
}

TEST_F(ManagerTest, NetworkAllocationsTakeMem2EvenUnderFlag1)
{
    manager->PushFlag(1);
    void* p = manager->p_AllocAlignExt(64, 0, manager->uComputeFlags(MemoryId::mId_WiiNetwork));
    EXPECT_EQ(heapOf(p), 1);
    void* q = manager->p_AllocAlignExt(64, 0, manager->uComputeFlags(MemoryId::mId_Scene));
    EXPECT_EQ(heapOf(q), 0);
    manager->PopFlag();
}

TEST_F(ManagerTest, Flag5FailsRatherThanFallBack)
{
    manager->PushFlag(5);
    // Bit 4 turns falling back off, so the loop ends when heap 0 is full although heap 1 has
    // plenty of room. The next request, with the same size and flag, must then fail as well.
    EXPECT_GT(fill(0, 64, manager->uComputeFlags(MemoryId::mId_Scene)), 0u);
    EXPECT_EQ(manager->p_AllocAlignExt(64, 0, manager->uComputeFlags(MemoryId::mId_Scene)), nullptr);
    manager->PopFlag();
    // Flag 1 prefers heap 0 but falls back.
    manager->PushFlag(1);
    // Heap 0 is still full from the loop above, so flag 1, which lacks bit 4, has to move on to
    // heap 1.
    void* p = manager->p_AllocAlignExt(64, 0, manager->uComputeFlags(MemoryId::mId_Scene));
    EXPECT_EQ(heapOf(p), 1);
    manager->PopFlag();
}

TEST_F(ManagerTest, EitherHeapFallsBackToTheOtherWhenExhausted)
{
    fill(0, 64, 5);
    void* small = manager->p_AllocAlignExt(128, 0, 0);
    EXPECT_EQ(heapOf(small), 1);

    MEM_Manager other;
    memtest::Arena a(MEM1_SIZE), b(MEM2_SIZE);
    ASSERT_TRUE(other.CreateOnMemory(a.data(), a.size(), b.data(), b.size()));
    u32 count = 0;
    // The large size uses up most of the heap, and 129 then takes what it left over. The loop ends
    // on the size that is requested next, so heap 1 is known to refuse it and the answer has to
    // come from heap 0.
    for (size_t size : {300u, 129u})
        while (void* p = other.p_AllocAlignExt(size, 0, 6))
        {
            ASSERT_EQ(other.uGetHeapFromAddress(p), 1);
            ++count;
        }
    EXPECT_GT(count, 0u);
    void* large = other.p_AllocAlignExt(129, 0, 0);
    EXPECT_EQ(other.uGetHeapFromAddress(large), 0);
}

TEST_F(ManagerTest, ReallocShrinksInPlaceOnlyWithFlagBit8)
{
    struct Row
    {
        u32 pushed;
        size_t newSize;
        bool same;
    };
    // Bit 8 permits shrinking in place and nothing more: growing to 800 moves with it too. In the
    // last row, 9 also asks for heap 0, yet the block stays in heap 1, so an in-place shrink goes
    // before the choice of heap.
    const Row rows[] = {
        {0, 390, false}, {2, 390, false}, {8, 390, true}, {10, 390, true}, {8, 300, true},
        {8, 400, true},  {8, 800, false}, {0, 800, false}, {9, 390, true},
    };
    for (const Row& r : rows)
    {
        u8* p = static_cast<u8*>(manager->p_AllocAlignExt(400, 0, 2));
        ASSERT_EQ(heapOf(p), 1);
        std::memset(p, 0x6B, 400);
        if (r.pushed)
            manager->PushFlag(r.pushed);
        u8* q = static_cast<u8*>(manager->p_Realloc(p, r.newSize));
        if (r.pushed)
            manager->PopFlag();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q == p, r.same) << "flag " << r.pushed << " size " << r.newSize;
        for (size_t i = 0; i < std::min<size_t>(400, r.newSize); ++i)
            ASSERT_EQ(q[i], 0x6B);
        manager->Free(q);
    }
}

TEST_F(ManagerTest, ReallocMovesToTheOtherHeapWhenItsOwnIsFull)
{
    u8* p = static_cast<u8*>(manager->p_AllocAlignExt(1000, 0, 6));
    ASSERT_EQ(heapOf(p), 1);
    for (u32 i = 0; i < 1000; ++i)
        p[i] = static_cast<u8>(i * 3);
    // After this heap 1 can't serve even 1000 bytes, so the 5000 below can't come from it. Heap 0
    // hasn't been used in this test and has the room.
    fill(1, 1000, 6);
    u8* q = static_cast<u8*>(manager->p_Realloc(p, 5000));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(heapOf(q), 0);
    for (u32 i = 0; i < 1000; ++i)
        ASSERT_EQ(q[i], static_cast<u8>(i * 3));
    EXPECT_FALSE(manager->GetHeap(1).bIsLiveUserPointer(p));

    // Neither heap can serve: the block stays where it is.
    EXPECT_EQ(manager->p_Realloc(q, MEM2_SIZE), nullptr);
    EXPECT_TRUE(manager->GetHeap(0).bIsLiveUserPointer(q));
}

TEST_F(ManagerTest, ReallocOfNullAllocatesWithTheThreadsFlagAndToZeroFrees)
{
    manager->PushFlag(5);
    // 300 bytes would go to heap 1 by size; landing in heap 0 shows that the pushed flag is used
    // when realloc acts as an allocation.
    void* p = manager->p_ReallocAlign(nullptr, 300, 0);
    manager->PopFlag();
    EXPECT_EQ(heapOf(p), 0);
    // Null is the success answer here, not a refusal: the block is gone afterwards and the caller
    // must not use p again.
    EXPECT_EQ(manager->p_ReallocAlign(p, 0, 0), nullptr);
    EXPECT_FALSE(manager->GetHeap(0).bIsLiveUserPointer(p));
}

TEST_F(ManagerTest, AlignedRequestsAreAlignedOnBothHeaps)
{
    for (u32 flags : {5u, 6u})
        for (size_t size : {1u, 24u, 128u, 129u, 3000u})
            for (size_t alignment : {16u, 32u, 64u, 4096u})
            {
                void* p = manager->p_AllocAlignExt(size, alignment, flags);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(reinterpret_cast<uPtr>(p) % alignment, 0u) << size << " " << alignment;
                // Doubling 128 takes the request from a pool element to a block, so the alignment
                // must hold across that change too. No flag is pushed, so realloc isn't told which
                // heap to use, unlike the allocation before it.
                void* q = manager->p_ReallocAlign(p, size * 2, alignment);
                ASSERT_NE(q, nullptr);
                EXPECT_EQ(reinterpret_cast<uPtr>(q) % alignment, 0u) << size << " " << alignment;
                manager->Free(q);
            }
}

TEST_F(ManagerTest, BadInputHasADefinedAnswer)
{
    EXPECT_EQ(manager->p_AllocAlignExt(0, 0, 0), nullptr);
    EXPECT_EQ(manager->p_AllocAlignExt(0x8000000, 0, 0), nullptr);
    EXPECT_EQ(manager->p_AllocAlignExt(static_cast<size_t>(-1), 0, 0), nullptr);
    EXPECT_EQ(manager->p_AllocAlignExt(MEM2_SIZE, 0, 0), nullptr); // more than either heap holds
    manager->Free(nullptr);

    u8 foreign[32];
    std::memset(foreign, 0x11, sizeof(foreign));
    {
        LogSilencer silence;
        // The address lies in neither heap, so no heap can be asked about it and the manager
        // itself has to refuse. The bytes compared at the end show that nothing was written there.
        manager->Free(foreign);
        EXPECT_EQ(silence.count(), 1u);
    }
    {
        LogSilencer silence;
        EXPECT_EQ(manager->p_Realloc(foreign, 64), nullptr);
        EXPECT_EQ(silence.count(), 1u);
    }
    for (u8 b : foreign)
        ASSERT_EQ(b, 0x11);

    {
        LogSilencer silence;
        EXPECT_EQ(manager->p_AllocAlignExt(64, 24, 0), nullptr); // refused once, not per heap
        void* p = manager->p_AllocAlignExt(64, 0, 0);
        // 48 is no power of two. The refusal must come before the old block is touched, so p is
        // still live and can be freed normally.
        EXPECT_EQ(manager->p_ReallocAlign(p, 128, 48), nullptr);
        EXPECT_TRUE(manager->GetHeap(0).bIsLiveUserPointer(p));
        manager->Free(p);
        EXPECT_EQ(silence.count(), 2u);
    }

    MEM_Manager uncreated;
    EXPECT_EQ(uncreated.p_AllocAlignExt(16, 0, 0), nullptr);
    LogSilencer silence;
    // The silencer is created after the allocation above, so its single error belongs to this
    // free.
    uncreated.Free(foreign);
    EXPECT_EQ(silence.count(), 1u);
}

TEST_F(ManagerTest, FlagStackRefusesAnEighthPushAndPopsToZero)
{
    MEM_FlagStack* stack = manager->pGetFlagStack();
    EXPECT_EQ(stack, &manager->m_aFlags[0]); // the test runs on the main thread
    // The stack has eight slots, of which slot 0 holds the base value 0. Seven pushes therefore
    // bring m_Index to 7, the last slot.
    for (u32 i = 1; i <= 7; ++i)
    {
        EXPECT_TRUE(manager->PushFlag(i));
        EXPECT_EQ(manager->uGetCurrentFlag(), i);
    }
    {
        LogSilencer silence;
        // The refused push must leave both value and index alone. A caller that ignores the false
        // result and still pops would take off the flag below, so push and pop no longer match.
        EXPECT_FALSE(manager->PushFlag(9));
        EXPECT_EQ(silence.count(), 1u);
    }
    EXPECT_EQ(manager->uGetCurrentFlag(), 7u);
    EXPECT_EQ(stack->m_Index, 7u);
    for (u32 i = 7; i >= 1; --i)
    {
        EXPECT_EQ(manager->uGetCurrentFlag(), i);
        manager->PopFlag();
    }
    EXPECT_EQ(manager->uGetCurrentFlag(), 0u);
    {
        LogSilencer silence;
        manager->PopFlag(); // at the base
    }
    EXPECT_EQ(manager->uGetCurrentFlag(), 0u);
    EXPECT_EQ(stack->m_Index, 0u);
}

TEST_F(ManagerTest, TwoThreadsSteerTheirOwnAllocations)
{
    struct Result
    {
        u32 entry = 0;
        s32 heap = -1;
        u32 flagAfter = 0;
    };
    Result results[2];
    // The barrier forces the overlap the test is about. At the first wait both flags are on their
    // stacks before either thread allocates, and at the second both have allocated before either
    // reads its flag back. With one shared stack, one thread would see the other's flag.
    std::barrier sync(2);
    auto body = [&](u32 flag, size_t size, Result& out) {
        manager->RegisterCurrentThread();
        out.entry = manager->m_LS.getValue();
        manager->PushFlag(flag);
        sync.arrive_and_wait(); // both flags pushed before either allocates
        void* p = manager->p_AllocAlignExt(size, 0, manager->uComputeFlags(MemoryId::mId_Scene));
        out.heap = heapOf(p);
        sync.arrive_and_wait();
        out.flagAfter = manager->uGetCurrentFlag();
        manager->PopFlag();
        manager->Free(p);
        // Unregistering comes last because it gives up the entry that holds the flag stack used by
        // the calls before it.
        manager->UnregisterCurrentThread();
    };
    std::thread a(body, 5u, 300, std::ref(results[0])); // would be heap 1 by size and category
    std::thread b(body, 6u, 64, std::ref(results[1]));  // would be heap 0 by size
    a.join();
    b.join();
    EXPECT_EQ(results[0].heap, 0);
    EXPECT_EQ(results[1].heap, 1);
    EXPECT_EQ(results[0].flagAfter, 5u);
    EXPECT_EQ(results[1].flagAfter, 6u);
    // Value 0 in m_LS means no entry of its own, so a registered thread must have a different one.
    EXPECT_NE(results[0].entry, 0u);
    EXPECT_NE(results[1].entry, 0u);
    EXPECT_NE(results[0].entry, results[1].entry);
    // Both threads have returned their entries. Entry 0 passes as well: the main thread's stack
    // isn't marked as used.
    for (const MEM_FlagStack& stack : manager->m_aFlags)
        EXPECT_EQ(stack.m_bIsUsed.load(), 0);
    EXPECT_EQ(manager->uGetCurrentFlag(), 0u); // the main thread's stack was not touched
}

TEST_F(ManagerTest, RegistrationTakesTheLowestFreeEntry)
{
    auto registerOnce = [&] {
        u32 entry = 0;
        std::thread t([&] {
            manager->RegisterCurrentThread();
            entry = manager->m_LS.getValue();
        });
        t.join();
        return entry; // the thread ended without unregistering: the entry stays taken
    };
    EXPECT_EQ(registerOnce(), 1u);
    EXPECT_EQ(registerOnce(), 2u);
    // Frees entry 1 by hand while 2 stays taken. The next thread must take the gap instead of
    // going on to 3, so the search starts at 1 each time.
    manager->m_aFlags[1].m_bIsUsed = 0;
    EXPECT_EQ(registerOnce(), 1u);
    for (u32 i = 1; i < MEM_Manager::FLAG_STACK_NB; ++i)
        manager->m_aFlags[i].m_bIsUsed = 1;
    EXPECT_EQ(registerOnce(), 0u); // none free: the thread keeps value 0
}

TEST_F(ManagerTest, ThreadsWithoutAnEntryUseAPrivateStackNotTheMainOne)
{
    u32 seen = 0;
    bool privateStack = false;
    std::thread t([&] {
        // This thread never registers, so its m_LS value doesn't lead to an entry. If it were sent
        // to entry 0 instead, its push would steer the main thread's allocations.
        manager->PushFlag(6);
        seen = manager->uGetCurrentFlag();
        privateStack = manager->pGetFlagStack() != &manager->m_aFlags[0];
        manager->PopFlag();
    });
    t.join();
    EXPECT_EQ(seen, 6u);
    EXPECT_TRUE(privateStack);
    EXPECT_EQ(manager->uGetCurrentFlag(), 0u);
}

// ---------------------------------------------------------------- random mix

TEST_F(ManagerTest, RandomMixAcrossBothHeapsStaysConsistent)
{
    struct Live
    {
        u8* pointer;
        size_t size;
        u8 seed;
    };
    auto fillBlock = [](const Live& l) {
        for (size_t i = 0; i < l.size; ++i)
            l.pointer[i] = static_cast<u8>(l.seed + i);
    };
    auto intact = [](const Live& l) {
        for (size_t i = 0; i < l.size; ++i)
            if (l.pointer[i] != static_cast<u8>(l.seed + i))
                return false;
        return true;
    };
    static const u32 flagChoices[] = {0, 0, 0, 1, 2, 5, 6, 8, 9, 10};
    std::mt19937 rng(0xC0FFEEu);
    std::vector<Live> live;
    for (u32 step = 0; step < 2000; ++step)
    {
        const u32 flag = flagChoices[rng() % 10];
        if (flag)
            manager->PushFlag(flag);
        const u32 op = rng() % 100;
        // Three quarters of the sizes are 1 to 128, which prefer heap 0 when no flag speaks
        // against it; the rest are 129 to 6128.
        const size_t size = rng() % 100 < 75 ? 1 + rng() % 128 : 129 + rng() % 6000;
        if (live.empty() || op < 50)
        {
            // The flag is passed in directly here, while the realloc below finds the same value on
            // the stack. Flags 5 and 6 may be refused when their heap is full, and such a step
            // just adds no block.
            Live l{static_cast<u8*>(manager->p_AllocAlignExt(size, rng() % 4 == 0 ? 16 : 0, flag)), size,
                   static_cast<u8>(rng())};
            if (l.pointer)
            {
                fillBlock(l);
                live.push_back(l);
            }
        }
        else if (op < 75)
        {
            const size_t i = rng() % live.size();
            manager->Free(live[i].pointer);
            live[i] = live.back();
            live.pop_back();
        }
        else
        {
            Live& l = live[rng() % live.size()];
            u8* moved = static_cast<u8*>(manager->p_Realloc(l.pointer, size));
            if (moved)
            {
                // If realloc answers null, the entry stays as it was, and the check of all live
                // blocks below then proves that the old contents are untouched.
                ASSERT_TRUE(intact(Live{moved, std::min(size, l.size), l.seed})) << "step " << step;
                l = Live{moved, size, static_cast<u8>(rng())};
                fillBlock(l);
            }
        }
        if (flag)
            manager->PopFlag();

        std::vector<const void*> pointers[2];
        std::vector<size_t> sizes[2];
        for (const Live& l : live)
        {
            ASSERT_TRUE(intact(l)) << "step " << step;
            const s32 h = heapOf(l.pointer);
            // The number is used as an array index next, so a pointer outside both heaps has to
            // stop the test here.
            ASSERT_GE(h, 0);
            pointers[h].push_back(l.pointer);
            sizes[h].push_back(l.size);
        }
        for (u32 h = 0; h < 2; ++h)
        {
            ASSERT_EQ(MEM_HeapChecker::Check(manager->GetHeap(h)), "") << "heap " << h << " step " << step;
            // A heap can account for its own blocks alone, so the list is split by heap first.
            // Handing over the full list would report the other heap's blocks as errors.
            ASSERT_EQ(MEM_HeapChecker::CheckLive(manager->GetHeap(h), pointers[h].data(), sizes[h].data(),
                                                 pointers[h].size()),
                      "")
                << "heap " << h << " step " << step;
        }
    }
}

} // namespace
