/*
 * Drives MEM_Heap directly on an in-process arena and checks what it hands out, what it refuses
 * and how its memory is laid out. The first tests need no heap: they compare the size classes and
 * pool tables with their formulas. The HeapTest cases then share a fixture whose arena is made
 * into a new heap for every test, and read the heap's own fields and header words to see where a
 * pointer came from. Most checks end in MEM_HeapChecker, which walks the structure and answers an
 * empty string when it is consistent. The random mix at the end combines allocations, frees and
 * reallocs and compares the heap with a separate list of live blocks after every step.
 */
#include "MemoryTestArena.h"

#include "core/Log.h"
#include "core/memory/WII/MEM_Heap.h"
#include "core/memory/WII/MEM_HeapChecker.h"
#include "core/memory/WII/MEM_Pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using QAN::LogSilencer;
using QAN::MEM_Heap;
using QAN::MEM_HeapChecker;
using QAN::MEM_Pool;

// ---------------------------------------------------------------- static tables

TEST(MEM_HeapSizeClass, RoundTripOverEveryClass)
{
    for (u32 i = 0; i < MEM_Heap::CLASS_NB; ++i)
    {
        // The loop shows that the classes cover the sizes without gap or overlap: the smallest
        // size of a class maps back to it, and so does the last multiple of 4 before the next
        // class begins. Class 124 for instance starts at 512 and class 125 at 520, so 516 must
        // still give 124.
        const u32 smallest = MEM_Heap::uIndexToSize(i);
        ASSERT_EQ(smallest % 4, 0u) << "class " << i;
        ASSERT_EQ(MEM_Heap::uSizeToIndex(smallest), i) << "class " << i;
        // The last class has no successor, so the end of the size range stands in for it. Its
        // largest size is then 0x8000000 - 4 = 0x7FFFFFC, the final row of KnownSizes.
        const u32 next = i + 1 < MEM_Heap::CLASS_NB ? MEM_Heap::uIndexToSize(i + 1) : 0x8000000u;
        ASSERT_LT(smallest, next) << "class " << i;
        ASSERT_EQ(MEM_Heap::uSizeToIndex(next - 4), i) << "largest size of class " << i;
    }
}

TEST(MEM_HeapSizeClass, KnownSizes)
{
    struct Row
    {
        u32 size;
        u32 index;
    };
    // Below 512 a class is 4 bytes wide, so 508 gives (508 - 16) / 4 = 123. From 512 on, every
    // doubling is cut into 64 classes: 8 bytes wide up to 1024, 16 up to 2048, and 1024 wide at
    // 65536. That is why 516 shares class 124 with 512, and 66556 shares 572 with 65536 while
    // 66560 opens 573.
    const Row rows[] = {
        {16, 0},     {20, 1},     {508, 123},   {512, 124},  {516, 124},        {520, 125},
        {1016, 187}, {1024, 188}, {1040, 189},  {2048, 252}, {65536, 572},      {66556, 572},
        {66560, 573}, {0x4000000, 1212}, {0x7FFFFFC, 1275},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(MEM_Heap::uSizeToIndex(r.size), r.index) << r.size;
        // Rounding goes down: the class of a size starts at or below that size, so a block found
        // in a class need not be as large as the size that was looked up.
        EXPECT_LE(MEM_Heap::uIndexToSize(r.index), r.size) << r.size;
    }
}

TEST(MEM_PoolTables, FollowTheFormulaForEveryElementSize)
{
    for (u32 k = 0; k < MEM_Pool::SIZE_INDEX_NB; ++k)
    {
        const u32 element = 4 * (k + 1);
        u32 n = 0;
        // Finds the largest n whose elements, plus one flag bit for each element in whole 32-bit
        // words, fit in 4088 bytes. For 4-byte elements, 991 take 3964 bytes and their 31 flag
        // words 124, exactly 4088; one more would need 4092.
        while (element * (n + 1) + 4 * ((n + 1 + 31) / 32) <= 4088)
            ++n;
        EXPECT_EQ(MEM_Pool::MEM_BLOCK_NB[k], n) << "element size " << element;
        EXPECT_EQ(MEM_Pool::MEM_FLAG_FIELD_NB[k], (n + 31) / 32) << "element size " << element;
    }
    // The rows usually quoted.
    struct Row
    {
        u32 element, blocks, words;
    };
    const Row rows[] = {{4, 991, 31}, {8, 503, 16}, {12, 337, 11}, {16, 253, 8}, {32, 127, 4},
                        {64, 63, 2},  {100, 40, 2}, {124, 32, 1},  {128, 31, 1}};
    for (const Row& r : rows)
    {
        // A table row is found by element size / 4 - 1, so 4 bytes is row 0 and 128 bytes is row
        // 31. The same index selects a list in m_AvailablePools.
        EXPECT_EQ(MEM_Pool::MEM_BLOCK_NB[r.element / 4 - 1], r.blocks) << r.element;
        EXPECT_EQ(MEM_Pool::MEM_FLAG_FIELD_NB[r.element / 4 - 1], r.words) << r.element;
    }
}

// ---------------------------------------------------------------- a heap

class HeapTest : public ::testing::Test
{
protected:
    static constexpr size_t ARENA_SIZE = 1u << 20;

    // A failed assertion here makes gtest skip the test body, so no test runs on a heap that was
    // not created.
    void SetUp() override { ASSERT_TRUE(heap.Create(arena.size(), arena.data())); }

    // Builds a new heap over the same arena without freeing anything first. Pointers from before
    // the call must not be used afterwards. Table-driven tests call it for every row, so that one
    // row's leftovers can't change where the next row's block lands.
    void recreate() { ASSERT_TRUE(heap.Create(arena.size(), arena.data())); }

    // Besides returning the counts, every call asserts that the heap is consistent. This is why
    // many tests end in a bare stats() whose result is dropped: removing such a call removes a
    // check.
    MEM_HeapChecker::Stats stats()
    {
        MEM_HeapChecker::Stats s;
        const std::string error = MEM_HeapChecker::Check(heap, &s);
        EXPECT_EQ(error, "");
        return s;
    }

    // Pools fill the top of the heap, from mpu8_PoolMemory to mpu8_EndMemory, and blocks lie
    // below. mpu8_PoolMemory moves as pools are carved or given back, so the answer is valid for
    // the current state of the heap.
    bool inPools(const void* p) const
    {
        return static_cast<const u8*>(p) >= heap.mpu8_PoolMemory && static_cast<const u8*>(p) < heap.mpu8_EndMemory;
    }
    // A block is identified by the offset of its 4-byte header, which lies directly in front of
    // the user address. The result has a meaning for block pointers; a pool element has no such
    // header.
    u32 headerOffset(const void* p) const
    {
        return static_cast<u32>(static_cast<const u8*>(p) - heap.mpu8_BegMemory) - 4;
    }
    // The size includes the header: a block of 144 bytes gives its user 140.
    u32 blockSize(const void* p) const { return heap.uBlockSize(headerOffset(p)); }

    memtest::Arena arena{ARENA_SIZE};
    MEM_Heap heap;
};

TEST_F(HeapTest, FreshHeapIsOneFreeBlockUnderThePseudoBlock)
{
    const MEM_HeapChecker::Stats s = stats();
    EXPECT_EQ(s.freeBlocks, 1u);
    // The 4 bytes missing are the header of the pseudo block that ends the block area. With no
    // pools yet, that area reaches to the end of the heap.
    EXPECT_EQ(s.freeBytes, heap.uGetSize() - 4);
    // All of the arena but the live-block map (a bit per 16 bytes) and the
    // alignment of the ends.
    EXPECT_GE(heap.uGetSize() + ARENA_SIZE / 128 + 32, ARENA_SIZE);
    // The heap starts 4 bytes before a granule boundary. Headers therefore lie at 12 modulo 16,
    // and the user address behind each header is 16-aligned without any padding, as long as block
    // sizes are multiples of 16.
    EXPECT_EQ((reinterpret_cast<uPtr>(heap.mpu8_BegMemory) + 4) % MEM_Heap::GRANULE, 0u);
    EXPECT_EQ(reinterpret_cast<uPtr>(heap.mpu8_EndMemory) % MEM_Heap::GRANULE, 0u);
    EXPECT_EQ(s.allocatedBlocks, 0u);
    EXPECT_EQ(s.pools, 0u);
    EXPECT_EQ(heap.mpu8_PoolMemory, heap.mpu8_EndMemory);
}

TEST_F(HeapTest, RequestsTakeTheirElementOrBlock)
{
    struct Row
    {
        size_t size;
        size_t alignment;
        bool inPool;
        u32 usable;      // usable bytes of the element or block
        u32 sizeIndex;   // pool size index, for pool rows
    };
    // Up to 128 bytes, the request is rounded up to a multiple of 4 or of its alignment and taken
    // from a pool: 100 bytes aligned to 64 becomes a 128-byte element, index 128 / 4 - 1 = 31.
    // From 129 on it is a block of size + 4 rounded up to 16: 141 + 4 = 145 gives 160, of which
    // 156 are usable.
    const Row rows[] = {
        {1, 0, true, 4, 0},      {3, 0, true, 4, 0},       {4, 0, true, 4, 0},     {5, 0, true, 8, 1},
        {100, 0, true, 100, 24}, {128, 0, true, 128, 31},  {13, 8, true, 16, 3},   {13, 4, true, 16, 3},
        {13, 32, true, 32, 7},   {100, 64, true, 128, 31}, {120, 16, true, 128, 31}, {129, 0, false, 140, 0},
        {130, 0, false, 140, 0}, {140, 0, false, 140, 0},  {141, 0, false, 156, 0},
        {129, 16, false, 140, 0}, {129, 64, false, 140, 0},
    };
    for (const Row& r : rows)
    {
        recreate();
        void* p = r.alignment ? heap.p_AllocAlign(r.size, r.alignment) : heap.p_Alloc(r.size);
        ASSERT_NE(p, nullptr) << r.size;
        EXPECT_EQ(inPools(p), r.inPool) << r.size;
        EXPECT_EQ(heap.uGetUserSizeFromUserAddress(p), r.usable) << r.size;
        if (r.alignment)
        {
            EXPECT_EQ(reinterpret_cast<uPtr>(p) % r.alignment, 0u) << r.size;
        }
        if (r.inPool)
        {
            // The heap was just recreated, so the element's pool is the first one carved and has
            // number 0.
            EXPECT_EQ(MEM_Pool(heap.pu8_PoolAddress(0)).u_GetSizeIndex(), r.sizeIndex) << r.size;
        }
        EXPECT_EQ(MEM_HeapChecker::Check(heap), "") << r.size;
    }
}

TEST_F(HeapTest, Request129IsA144ByteBlockWithItsWaste)
{
    void* p = heap.p_Alloc(129);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(inPools(p));
    EXPECT_EQ(blockSize(p), 144u);
    EXPECT_EQ(reinterpret_cast<uPtr>(p) % 16, 0u);
    const u32 header = heap.uReadWord(headerOffset(p));
    EXPECT_EQ(header & MEM_Heap::HDR_FREE, 0u);
    // The waste is counted from the whole block, header included: 144 - 129 = 15, not the 11 bytes
    // left over behind the user's data.
    EXPECT_EQ((header >> MEM_Heap::HDR_WASTED_SHIFT) & MEM_Heap::HDR_WASTED_MASK, 15u);
    stats();
}

TEST_F(HeapTest, PoolElementsAreHandedOutLowestFirst)
{
    u8* a = static_cast<u8*>(heap.p_Alloc(1));
    u8* b = static_cast<u8*>(heap.p_Alloc(2));
    u8* c = static_cast<u8*>(heap.p_Alloc(4));
    // The elements begin right at the pool's address, so the first one has the same address as the
    // pool itself. The three requests of 1, 2 and 4 bytes all round to 4 and therefore share this
    // pool.
    EXPECT_EQ(a, heap.pu8_PoolAddress(0));
    EXPECT_EQ(b, a + 4);
    EXPECT_EQ(c, a + 8);
    // Frees the middle element while its neighbours stay in use. The next request must take this
    // hole again instead of the untouched elements behind c.
    heap.Free(b);
    EXPECT_EQ(heap.p_Alloc(3), b);
    stats();
}

TEST_F(HeapTest, FullPoolsMoveToTheFullListAndBack)
{
    std::vector<void*> elements;
    // Takes all 31 elements of 128 bytes that a pool holds, so pool 0 is exactly full and has left
    // the available list. The list heads hold pool numbers, with POOL_NONE for an empty list.
    for (u32 i = 0; i < MEM_Pool::MEM_BLOCK_NB[31]; ++i)
        elements.push_back(heap.p_Alloc(128));
    EXPECT_EQ(heap.m_uPoolNb, 1u);
    EXPECT_EQ(heap.m_FullPools, 0u);
    EXPECT_EQ(heap.m_AvailablePools[31], MEM_Heap::POOL_NONE);
    void* next = heap.p_Alloc(128);
    EXPECT_EQ(heap.m_uPoolNb, 2u);
    EXPECT_EQ(stats().fullPools, 1u);
    // One free element is enough to bring the full pool back. Both pools are then available for
    // size index 31: pool 0 with one free element, pool 1 with all but one.
    heap.Free(elements[5]);
    EXPECT_EQ(heap.m_FullPools, MEM_Heap::POOL_NONE);
    EXPECT_EQ(stats().availablePools, 2u);
    heap.Free(next);
    stats();
}

TEST_F(HeapTest, LowestPoolGoesBackToTheBlockAreaAHigherOneToTheEmptyList)
{
    const u32 freeAtStart = stats().freeBytes;
    void* four = heap.p_Alloc(4);   // pool 0
    void* eight[3];
    // Pools are carved downwards from the end of the heap, so this second pool lies below pool 0,
    // and mpu8_PoolMemory moves down to it.
    for (void*& e : eight)
        e = heap.p_Alloc(8);        // pool 1, the lowest
    ASSERT_EQ(heap.m_uPoolNb, 2u);
    EXPECT_EQ(heap.mpu8_PoolMemory, heap.pu8_PoolAddress(1));
    EXPECT_EQ(stats().freeBytes, freeAtStart - 2 * MEM_Heap::POOL_SIZE);

    // A higher pool that empties only joins the empty list.
    heap.Free(four);
    // Pool 0 is empty but pool 1 still lies between it and the block area. Its 4096 bytes can't
    // join the free block below, so they stay counted as pool memory.
    EXPECT_EQ(heap.m_uPoolNb, 2u);
    EXPECT_EQ(heap.m_EmptyPools, 0u);
    EXPECT_EQ(stats().freeBytes, freeAtStart - 2 * MEM_Heap::POOL_SIZE);

    // An empty pool is reused before a new one is carved.
    void* twelve = heap.p_Alloc(12);
    // The pool served 4-byte elements before and now takes 12-byte ones, so an empty pool isn't
    // tied to its former element size.
    EXPECT_EQ(twelve, heap.pu8_PoolAddress(0));
    EXPECT_EQ(heap.m_uPoolNb, 2u);
    heap.Free(twelve);

    // The lowest pool keeps its memory while one element is in use...
    heap.Free(eight[0]);
    heap.Free(eight[1]);
    EXPECT_EQ(heap.m_uPoolNb, 2u);
    // ...and gives its 4096 bytes back with the last one; pool 0, then the
    // lowest and empty, follows.
    heap.Free(eight[2]);
    EXPECT_EQ(heap.m_uPoolNb, 0u);
    const MEM_HeapChecker::Stats s = stats();
    EXPECT_EQ(s.freeBytes, freeAtStart);
    EXPECT_EQ(s.freeBlocks, 1u);
}

TEST_F(HeapTest, PoolsGrowOnlyFromAFreeBlockOfAtLeast4112BytesBelowThem)
{
    void* p = heap.p_Alloc(4);
    ASSERT_NE(p, nullptr);
    memtest::exhaust(heap, 300);
    const u32 pools = heap.m_uPoolNb;
    // No pool of 8-byte elements exists and none can be carved; the block
    // area may still have a small free block for it.
    void* q = heap.p_Alloc(8);
    // The 8-byte request needs a pool of its own, since the existing one holds 4-byte elements.
    // The pool count must stay as it was; if the request is served at all, the memory comes from
    // the block area even though its size is a pool size.
    EXPECT_EQ(heap.m_uPoolNb, pools);
    if (q)
    {
        EXPECT_FALSE(inPools(q));
    }
    stats();
}

TEST_F(HeapTest, BestFitSkipsBlocksThatWouldLeaveAUselessTail)
{
    // Two free blocks of the class of 65536 bytes: 65600 (too close to split
    // usefully) and 66000; a request for a 65536-byte block takes the latter.
    void* small = heap.p_Alloc(65600 - 4);
    void* sep1 = heap.p_Alloc(200);
    void* large = heap.p_Alloc(66000 - 4);
    void* sep2 = heap.p_Alloc(200);
    ASSERT_TRUE(small && sep1 && large && sep2);
    ASSERT_EQ(blockSize(small), 65600u);
    ASSERT_EQ(blockSize(large), 66000u);
    heap.Free(small);
    heap.Free(large);
    // Both free blocks belong to class 572, which spans 65536 to 66559. Splitting the first would
    // leave 65600 - 65536 = 64 bytes, the second 66000 - 65536 = 464, so the larger one is
    // expected although it is the looser fit.
    void* p = heap.p_Alloc(65536 - 4);
    EXPECT_EQ(p, large);
    EXPECT_EQ(blockSize(p), 65536u);
    // An exact fit wins at once.
    void* exact = heap.p_Alloc(65600 - 4);
    EXPECT_EQ(exact, small);
    stats();
}

TEST_F(HeapTest, TheBlockNextToThePoolsIsUsedLast)
{
    // A large free block low in the heap and a smaller top block (the one
    // pools grow from): the search finds the top block first, as it is in
    // the lower class, but a request takes the other one when that fits.
    void* low = heap.p_Alloc(100000);
    void* sep = heap.p_Alloc(200);
    ASSERT_TRUE(low && sep);
    const u32 top = stats().freeBytes;
    // Sized so that the filler's block is exactly top - 10000 bytes, which leaves a free block of
    // 10000 next to the pools. sep stays between the filler and low, so freeing low later yields a
    // separate free block.
    void* filler = heap.p_Alloc(top - 10000 - 4);
    ASSERT_NE(filler, nullptr);
    ASSERT_EQ(stats().freeBytes, 10000u);
    heap.Free(low);
    void* p = heap.p_Alloc(1000);
    EXPECT_EQ(p, low);
    // The rest of the low block still goes before the top block.
    void* r = heap.p_Alloc(9000);
    EXPECT_LT(static_cast<u8*>(r), static_cast<u8*>(sep));
    // The low block was 100000 + 4 rounded up to 100016. The two requests took 1000 + 4 rounded to
    // 1008 and 9000 + 4 rounded to 9008, both out of it, and the top block still has its 10000
    // bytes.
    EXPECT_EQ(stats().freeBytes, 10000u + 100016u - 1008u - 9008u);
}

TEST_F(HeapTest, FreeCoalescesWithBothNeighbours)
{
    void* a = heap.p_Alloc(300);
    void* b = heap.p_Alloc(300);
    void* c = heap.p_Alloc(300);
    void* d = heap.p_Alloc(300);
    heap.Free(a);
    heap.Free(c);
    EXPECT_EQ(stats().freeBlocks, 3u); // a, c and the rest
    // Both neighbours are free at this point, so three blocks of 304 bytes become one of 912.
    // Freeing d then joins that block with the rest of the heap, again on both sides.
    heap.Free(b);                       // merges a, b and c
    EXPECT_EQ(stats().freeBlocks, 2u);
    heap.Free(d);                       // and the rest
    const MEM_HeapChecker::Stats s = stats();
    EXPECT_EQ(s.freeBlocks, 1u);
    EXPECT_EQ(s.freeBytes, heap.uGetSize() - 4);
}

TEST_F(HeapTest, AlignedBlocksLeaveTheirLeadFree)
{
    for (size_t alignment : {8u, 16u, 32u, 64u, 256u, 4096u})
    {
        recreate();
        void* before = heap.p_Alloc(200); // the heap start is page-aligned: shift it
        void* p = heap.p_AllocAlign(1000, alignment);
        ASSERT_NE(p, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<uPtr>(p) % alignment, 0u) << alignment;
        // Blocks are 16-aligned by construction; beyond that the lead is
        // whole granules, free again, and none when the block fell aligned.
        const u32 lead = headerOffset(p) - headerOffset(before) - blockSize(before);
        EXPECT_EQ(lead % MEM_Heap::GRANULE, 0u) << alignment;
        // A lead as large as the alignment would mean that an earlier aligned address was passed
        // over. With 16-byte granules the largest useful lead is alignment - 16, for example 48
        // for 64.
        EXPECT_LE(lead + MEM_Heap::GRANULE, std::max<size_t>(alignment, MEM_Heap::GRANULE)) << alignment;
        // The header bit tells a later free whether the block in front is free and can be merged.
        // It has to agree with the lead; the single free block expected at the end of the loop
        // depends on it.
        EXPECT_EQ((heap.uReadWord(headerOffset(p)) & MEM_Heap::HDR_BEFORE_FREE) != 0, lead != 0) << alignment;
        EXPECT_EQ(stats().sliverBlocks, 0u) << alignment;
        EXPECT_GE(heap.uGetUserSizeFromUserAddress(p), 1000u);
        EXPECT_EQ(MEM_HeapChecker::Check(heap), "") << alignment;
        heap.Free(p);
        heap.Free(before);
        EXPECT_EQ(stats().freeBlocks, 1u) << alignment;
    }
}

TEST_F(HeapTest, ReallocGrowingAlwaysMoves)
{
    u8* p = static_cast<u8*>(heap.p_Alloc(300));
    for (u32 i = 0; i < 300; ++i)
        p[i] = static_cast<u8>(i);
    // The block after it is free (the rest of the heap), and still it moves.
    for (bool inPlace : {false, true})
    {
        u8* q = static_cast<u8*>(heap.p_ReallocAlign(p, 600, 0, inPlace));
        ASSERT_NE(q, nullptr);
        EXPECT_NE(q, p);
        for (u32 i = 0; i < 300; ++i)
            ASSERT_EQ(q[i], static_cast<u8>(i));
        EXPECT_FALSE(heap.bIsLiveUserPointer(p));
        // Shrinks back with in-place turned off, so this moves too. The first 300 bytes must
        // survive both copies, and the next pass starts from whatever address came out.
        u8* back = static_cast<u8*>(heap.p_ReallocAlign(q, 300, 0, false));
        ASSERT_NE(back, nullptr);
        p = back;
    }
    stats();
}

TEST_F(HeapTest, ReallocShrinksInPlaceOnlyWhenAllowed)
{
    struct Row
    {
        size_t newSize;
        bool inPlace;
        bool same;
        u32 blockAfter; // block size when kept
    };
    // The 400-byte request holds a block of 404 rounded up to 416. A new size of 405 needs 409,
    // again 416, so it stays even though it is larger than the old request. 390 needs 394, rounded
    // to 400, and the 16 bytes left are just enough to become a free block.
    const Row rows[] = {
        {405, true, true, 416},  // nothing to spare: unchanged
        {300, true, true, 304},  // the tail is split off
        {390, true, true, 400},  // one granule is enough for a free block
        {390, false, false, 0},
        {300, false, false, 0},
    };
    for (const Row& r : rows)
    {
        recreate();
        u8* p = static_cast<u8*>(heap.p_Alloc(400));
        // The guard directly behind p keeps a split-off tail from merging into the rest of the
        // heap, so the shrunk case is tested with a tail that stands alone.
        void* guard = heap.p_Alloc(400);
        ASSERT_TRUE(p && guard);
        ASSERT_EQ(blockSize(p), 416u);
        std::memset(p, 0x5A, 400);
        u8* q = static_cast<u8*>(heap.p_ReallocAlign(p, r.newSize, 0, r.inPlace));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q == p, r.same) << r.newSize << " " << r.inPlace;
        if (r.same)
        {
            EXPECT_EQ(blockSize(q), r.blockAfter);
        }
        for (size_t i = 0; i < std::min<size_t>(r.newSize, 400); ++i)
            ASSERT_EQ(q[i], 0x5A);
        EXPECT_EQ(MEM_HeapChecker::Check(heap), "");
    }
}

TEST_F(HeapTest, ReallocThatCannotBeServedKeepsTheOldBlock)
{
    u8* p = static_cast<u8*>(heap.p_Alloc(1000));
    std::memset(p, 0x33, 1000);
    EXPECT_EQ(heap.p_ReallocAlign(p, ARENA_SIZE, 0, true), nullptr);
    // As with the standard realloc, a null answer leaves the caller owning the old block, with its
    // contents. The block must not be freed before a new one is secured.
    EXPECT_TRUE(heap.bIsLiveUserPointer(p));
    EXPECT_EQ(p[999], 0x33);
    EXPECT_EQ(heap.p_ReallocInPlace(p, 2000), nullptr);
    stats();
}

TEST_F(HeapTest, BadInputHasADefinedAnswer)
{
    EXPECT_EQ(heap.p_Alloc(0), nullptr);
    // 0x8000000 is the first size beyond the largest class, 0x7FFFFFC. The next request, the
    // largest size_t, would wrap to a small number if header or rounding bytes were added before
    // the range check.
    EXPECT_EQ(heap.p_Alloc(0x8000000), nullptr);
    EXPECT_EQ(heap.p_Alloc(static_cast<size_t>(-1)), nullptr);
    EXPECT_EQ(heap.p_Alloc(ARENA_SIZE), nullptr); // more than the heap holds
    EXPECT_EQ(heap.p_AllocAlign(0, 16), nullptr);
    EXPECT_EQ(heap.p_AllocAlign(0x8000000, 16), nullptr);
    EXPECT_EQ(heap.p_AllocAlign(ARENA_SIZE / 2, 1u << 20), nullptr);
    {
        LogSilencer silence;
        EXPECT_EQ(heap.p_AllocAlign(16, 24), nullptr);
        EXPECT_EQ(heap.p_AllocAlign(16, size_t(1) << 40), nullptr);
        // 24 is no power of two, and 1 << 40 is one but far too large. Both are refused with a
        // logged error.
        EXPECT_EQ(silence.count(), 2u);
    }
    EXPECT_EQ(heap.p_ReallocAlign(nullptr, 0, 0, true), nullptr);
    heap.Free(nullptr);
    stats();
}

TEST_F(HeapTest, FreeOfAnythingButALiveBlockIsRefusedUntouched)
{
    u8 foreign[64];
    std::memset(foreign, 0x77, sizeof(foreign));
    void* keep = heap.p_Alloc(8); // keeps the pool in place
    void* element = heap.p_Alloc(8);
    void* block = heap.p_Alloc(300);
    void* guard = heap.p_Alloc(300);
    heap.Free(block);
    heap.Free(element);
    const MEM_HeapChecker::Stats before = stats();
    {
        LogSilencer silence;
        heap.Free(foreign + 16);                  // not in the heap
        heap.Free(block);                         // freed already
        heap.Free(element);                       // freed already (pool)
        heap.Free(static_cast<u8*>(keep) + 4);    // inside an element
        heap.Free(heap.mpu8_BegMemory + 2);       // not a block start
        EXPECT_EQ(heap.p_ReallocAlign(block, 50, 0, true), nullptr);
        // One logged error for each of the five frees and the one realloc. The guard allocated
        // above keeps the freed block from merging with the rest of the heap, so the second free
        // meets a header that is still in place.
        EXPECT_EQ(silence.count(), 6u);
    }
    for (u8 b : foreign)
        ASSERT_EQ(b, 0x77);
    const MEM_HeapChecker::Stats after = stats();
    EXPECT_EQ(after.freeBytes, before.freeBytes);
    EXPECT_EQ(after.usedElements, before.usedElements);
    EXPECT_TRUE(heap.bIsLiveUserPointer(keep));
    EXPECT_TRUE(heap.bIsLiveUserPointer(guard));
}

// Every way of naming memory that is not the start of a live block: each
// free or realloc is refused with one logged error and changes nothing.
TEST_F(HeapTest, FreeAndReallocOfAnythingButALiveBlockStartAreRefusedUntouched)
{
    enum Op
    {
        FreeIt,
        ReallocIt,
        ReallocInPlace
    };
    struct Case
    {
        const char* name;
        void* (*pointer)(MEM_Heap& heap, u8* foreign);
    };
    // Each set-up leaves live blocks whose contents the refused call must not
    // touch, and answers the pointer to refuse.
    static const Case cases[] = {
        {"stale after a merge into a free block",
         [](MEM_Heap& h, u8*) -> void* {
             void* a = h.p_Alloc(300);
             void* b = h.p_Alloc(300);
             h.p_Alloc(300); // guard
             h.Free(a);
             h.Free(b); // b merges into a's free block
             return b;
         }},
        {"stale after a merge, memory handed out again",
         [](MEM_Heap& h, u8*) -> void* {
             void* a = h.p_Alloc(300);
             void* b = h.p_Alloc(300);
             h.p_Alloc(300);
             h.Free(a);
             h.Free(b);
             // 600 + 4 rounds to 608, exactly the two merged blocks of 304. b's old header lies
             // 300 bytes into the user data, so clearing the first 300 bytes stops just before it.
             // The stale word still looks like a valid header, and the refusal has to rest on
             // something other than reading it.
             void* whole = h.p_Alloc(600); // takes a and b: b's old header is inside it
             std::memset(whole, 0, 300);   // the first half only; b's header word survives
             return b;
         }},
        {"interior on the granule grid",
         [](MEM_Heap& h, u8*) -> void* { return static_cast<u8*>(h.p_Alloc(300)) + 64; }},
        {"interior off the grid", [](MEM_Heap& h, u8*) -> void* { return static_cast<u8*>(h.p_Alloc(300)) + 4; }},
        {"interior of a pool element",
         [](MEM_Heap& h, u8*) -> void* { return static_cast<u8*>(h.p_Alloc(64)) + 16; }},
        {"foreign", [](MEM_Heap&, u8* foreign) -> void* { return foreign + 16; }},
        {"the live-block map in front of the heap", [](MEM_Heap& h, u8*) -> void* { return h.mpu8_LiveMap + 16; }},
        {"double free of a block",
         [](MEM_Heap& h, u8*) -> void* {
             void* p = h.p_Alloc(300);
             h.p_Alloc(300);
             h.Free(p);
             return p;
         }},
        {"double free of a pool element",
         [](MEM_Heap& h, u8*) -> void* {
             h.p_Alloc(8); // keeps the pool
             void* p = h.p_Alloc(8);
             h.Free(p);
             return p;
         }},
        {"the pseudo block", [](MEM_Heap& h, u8*) -> void* { return h.mpu8_PoolMemory; }},
    };
    for (const Case& c : cases)
    {
        for (Op op : {FreeIt, ReallocIt, ReallocInPlace})
        {
            recreate();
            u8 foreign[64];
            std::memset(foreign, 0x77, sizeof(foreign));
            void* target = c.pointer(heap, foreign);
            // Live blocks, filled, to see that nothing is handed out twice.
            std::vector<std::pair<u8*, u32>> live;
            // Walks the block area from header to header, adding the block size each time, and
            // stops at the pseudo block, 4 bytes before the pools. Pool elements are therefore not
            // part of the list.
            for (u32 offset = 0; offset < heap.uGetPoolOffset() - 4; offset += heap.uBlockSize(offset))
                if (!heap.bIsFreeBlock(offset))
                    live.emplace_back(heap.mpu8_BegMemory + offset + 4, heap.uBlockSize(offset) - 4);
            const MEM_HeapChecker::Stats before = stats();
            {
                LogSilencer silence;
                if (op == FreeIt)
                    heap.Free(target);
                else
                    EXPECT_EQ(heap.p_ReallocAlign(target, 40, 0, op == ReallocInPlace), nullptr) << c.name;
                EXPECT_EQ(silence.count(), 1u) << c.name << " op " << op;
            }
            const MEM_HeapChecker::Stats after = stats();
            EXPECT_EQ(after.freeBytes, before.freeBytes) << c.name << " op " << op;
            EXPECT_EQ(after.freeBlocks, before.freeBlocks) << c.name << " op " << op;
            EXPECT_EQ(after.usedElements, before.usedElements) << c.name << " op " << op;
            for (u8 b : foreign)
                ASSERT_EQ(b, 0x77) << c.name;
            // The heap still hands out only free memory: fill everything it
            // gives and check no live block is among it.
            std::vector<void*> fresh;
            // Allocates until the heap refuses and frees nothing; the next case starts with
            // recreate(). If a refused call had linked used memory into a free list, one of these
            // blocks would overlap a live one.
            while (void* p = heap.p_Alloc(200))
                fresh.push_back(p);
            for (void* p : fresh)
                for (const auto& [start, size] : live)
                    ASSERT_FALSE(static_cast<u8*>(p) < start + size && start < static_cast<u8*>(p) + 200)
                        << c.name << " op " << op;
            EXPECT_EQ(MEM_HeapChecker::Check(heap), "") << c.name;
        }
    }
}

TEST_F(HeapTest, CheckerFindsAFreeListEntryThatOverlapsAUsedBlock)
{
    void* a = heap.p_Alloc(300);
    void* used = heap.p_Alloc(300);
    heap.p_Alloc(300);
    heap.Free(a);
    ASSERT_EQ(MEM_HeapChecker::Check(heap), "");
    // What a free that trusted a stale header would do: link a block that
    // lies inside `used` into the list that holds `a`.
    const u32 freeA = headerOffset(a);
    const u32 inside = headerOffset(used) + 32;
    // Copying the header of a gives the false block the same size, so it belongs in the same list.
    // Words +4 and +8 of a free block are its links to the previous and next entry. The last write
    // makes a point to the false block, so a walk of the list reaches it. The offset of 32 keeps
    // it on the granule grid, leaving the overlap as the thing to find.
    heap.WriteWord(inside, heap.uReadWord(freeA));
    heap.WriteWord(inside + 4, freeA);
    heap.WriteWord(inside + 8, MEM_Heap::BLOCK_NONE);
    heap.WriteWord(freeA + 8, inside);
    EXPECT_NE(MEM_HeapChecker::Check(heap).find("overlaps the used block"), std::string::npos)
        << MEM_HeapChecker::Check(heap);
}

TEST_F(HeapTest, CheckerFindsALiveMarkWithoutABlockAndABlockWithoutOne)
{
    void* a = heap.p_Alloc(300);
    // 48 is a multiple of 16, so the mark falls on a granule that could hold a header but lies
    // inside a's block. Clearing it again before the second half makes sure that the missing mark
    // of a is what the checker reports. The heap is left inconsistent, which the fixture allows as
    // it has no check on teardown.
    heap.MarkLive(headerOffset(a) + 48, true);
    EXPECT_NE(MEM_HeapChecker::Check(heap), "");
    heap.MarkLive(headerOffset(a) + 48, false);
    heap.MarkLive(headerOffset(a), false);
    EXPECT_NE(MEM_HeapChecker::Check(heap), "");
}

TEST_F(HeapTest, CreateRefusesUnusableArenas)
{
    MEM_Heap other;
    LogSilencer silence;
    EXPECT_FALSE(other.Create(4096, nullptr));
    EXPECT_FALSE(other.Create(16, arena.data()));
    // The stated size is far larger than the arena behind it, so Create has to refuse from the
    // size alone, before it writes to the end of the range.
    EXPECT_FALSE(other.Create(MEM_Heap::MAX_HEAP_SIZE + 4, arena.data()));
    EXPECT_FALSE(other.bIsCreated());
    EXPECT_EQ(other.p_Alloc(16), nullptr);
    // One error for each refused Create. The allocation on the heap that was never created answers
    // null and adds none.
    EXPECT_EQ(silence.count(), 3u);
}

// ---------------------------------------------------------------- random mix

struct Live
{
    u8* pointer;
    size_t size;
    size_t alignment;
    u32 seed;
};

class Pattern
{
public:
    Pattern()
    {
        // The first term repeats every 256 bytes; the added i >> 8 shifts each repetition. Byte 0
        // is 0 and byte 256 is 1, so data copied from 256 bytes too far does not compare equal.
        for (size_t i = 0; i < m_bytes.size(); ++i)
            m_bytes[i] = static_cast<u8>((i * 131 + (i >> 8)) & 0xFF);
    }
    void fill(const Live& l) const { std::memcpy(l.pointer, &m_bytes[l.seed], l.size); }
    bool intact(const Live& l) const { return std::memcmp(l.pointer, &m_bytes[l.seed], l.size) == 0; }
    static constexpr size_t MAX_SIZE = 20000;

private:
    // The extra 256 bytes make room for the seed. With seeds up to 255 and sizes up to MAX_SIZE,
    // the last byte read is at 20254, inside the 20256 available. Larger seeds or sizes would read
    // past the end.
    std::vector<u8> m_bytes = std::vector<u8>(MAX_SIZE + 256);
};

size_t randomSize(std::mt19937& rng)
{
    const u32 r = rng() % 100;
    // The three ranges follow the paths in the heap: 1 to 128 comes from pools, 129 to 1024 from
    // small blocks, and 1025 to MAX_SIZE from large ones.
    if (r < 70)
        return 1 + rng() % 128;         // many small
    if (r < 97)
        return 129 + rng() % (1024 - 128); // some medium
    return 1025 + rng() % (Pattern::MAX_SIZE - 1024); // few large
}

size_t randomAlignment(std::mt19937& rng)
{
    // The repeated zeros are weights: 8 of 13 draws ask for no alignment and go through p_Alloc.
    static const size_t choices[] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 16, 32, 64, 128};
    return choices[rng() % (sizeof(choices) / sizeof(choices[0]))];
}

// Answers an empty string when all is well, otherwise the first error found. The structure is
// checked first, then the contents, and last the checker compares the heap with the list of blocks
// the test believes to be live.
std::string checkAll(const MEM_Heap& heap, const std::vector<Live>& live, const Pattern& pattern)
{
    std::string error = MEM_HeapChecker::Check(heap);
    if (!error.empty())
        return error;
    std::vector<const void*> pointers;
    std::vector<size_t> sizes;
    for (const Live& l : live)
    {
        if (!pattern.intact(l))
            return "contents of a live block changed";
        pointers.push_back(l.pointer);
        sizes.push_back(l.size);
    }
    return MEM_HeapChecker::CheckLive(heap, pointers.data(), sizes.data(), pointers.size());
}

TEST(MEM_HeapRandomMix, EveryStepLeavesTheHeapConsistent)
{
    memtest::Arena arena(2u << 20);
    MEM_Heap heap;
    ASSERT_TRUE(heap.Create(arena.size(), arena.data()));
    const Pattern pattern;
    // A fixed seed gives the same sequence on every run, so the step number in a failure message
    // is enough to reproduce it. Adding or removing a draw changes everything after it.
    std::mt19937 rng(0x51A7E5u);
    std::vector<Live> live;
    u32 refused = 0;
    for (u32 step = 0; step < 4000; ++step)
    {
        const u32 op = rng() % 100;
        if (live.empty() || op < 45)
        {
            Live l{nullptr, randomSize(rng), randomAlignment(rng), static_cast<u32>(rng() % 256)};
            l.pointer = static_cast<u8*>(l.alignment ? heap.p_AllocAlign(l.size, l.alignment) : heap.p_Alloc(l.size));
            if (!l.pointer)
                ++refused;
            else
            {
                if (l.alignment)
                {
                    ASSERT_EQ(reinterpret_cast<uPtr>(l.pointer) % l.alignment, 0u) << "step " << step;
                }
                pattern.fill(l);
                live.push_back(l);
            }
        }
        else if (op < 75)
        {
            const size_t i = rng() % live.size();
            heap.Free(live[i].pointer);
            // Fills the gap with the last entry, so removal needs no shifting. The order of the
            // list has no meaning here.
            live[i] = live.back();
            live.pop_back();
        }
        else
        {
            const size_t i = rng() % live.size();
            Live& l = live[i];
            const size_t newSize = randomSize(rng);
            const bool inPlace = rng() % 2;
            u8* moved = static_cast<u8*>(heap.p_ReallocAlign(l.pointer, newSize, l.alignment, inPlace));
            if (!moved)
                ++refused; // the old block stays, contents intact
            else
            {
                if (l.alignment)
                {
                    ASSERT_EQ(reinterpret_cast<uPtr>(moved) % l.alignment, 0u) << "step " << step;
                }
                // Only the part common to both sizes must survive, so the old seed is compared
                // over the smaller size. After that the block is filled anew with a fresh seed for
                // its whole new length.
                Live kept{moved, std::min(l.size, newSize), l.alignment, l.seed};
                ASSERT_TRUE(pattern.intact(kept)) << "realloc lost contents at step " << step;
                l = Live{moved, newSize, l.alignment, static_cast<u32>(rng() % 256)};
                pattern.fill(l);
            }
        }
        const std::string error = checkAll(heap, live, pattern);
        ASSERT_EQ(error, "") << "step " << step;
    }
    // Without this limit the test could pass while the heap refused nearly everything and little
    // was exercised.
    EXPECT_LT(refused, 50u); // the arena is large enough for the mix
    for (const Live& l : live)
        heap.Free(l.pointer);
    MEM_HeapChecker::Stats s;
    ASSERT_EQ(MEM_HeapChecker::Check(heap, &s), "");
    // With all blocks returned, merging and the release of empty pools must lead back to the state
    // of a fresh heap, whatever order the steps took.
    EXPECT_EQ(s.freeBlocks, 1u);
    EXPECT_EQ(s.pools, 0u);
    EXPECT_EQ(s.freeBytes, heap.uGetSize() - 4);
}

} // namespace
