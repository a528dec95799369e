#pragma once

#include "core/Types.h"

namespace QAN
{

// One heap over a contiguous arena: 4 KB pools of small elements (up to 128
// bytes, no header) carved down from the top, and below them a block area
// with one 32-bit header word per block, segregated free lists (1276 size
// classes) with best-fit search and immediate coalescing.
//
// Block-area blocks are multiples of GRANULE bytes and their headers sit
// 4 bytes before a GRANULE boundary, so every user pointer is 16-byte
// aligned by construction: 16-byte requests need no lead in front of the
// block. A bitmap at the bottom of the arena (below the heap proper) marks
// the start of every allocated block, one bit per granule; free and realloc
// accept exactly those starts (and used pool elements), so a stale, interior,
// double or foreign pointer is refused without touching the heap.
//
// Block words keep 32-bit offsets from the heap's first byte (free-list
// links, the last word of a free block, list heads), never host pointers, so
// the layout and its sizes are the same on a 64-bit host as on the console.
// An arena is therefore at most MAX_HEAP_SIZE bytes. The heap takes no lock:
// its owner serialises every call.
class MEM_Heap
{
public:
    static constexpr u32 CLASS_NB = 1276;
    static constexpr u32 FLAG_WORD_NB = 40;
    static constexpr u32 POOL_LIST_NB = 32;
    static constexpr u32 POOL_SIZE = 4096;
    static constexpr u32 POOL_NONE = 0x7FFFFFF;
    static constexpr u32 POOL_NB_MAX = 0x7FFFFFE;
    static constexpr u32 BLOCK_NONE = 0xFFFFFFFF;
    // Requests of this size or more are refused.
    static constexpr size_t MAX_ALLOC_SIZE = 0x8000000;
    static constexpr size_t MAX_HEAP_SIZE = 0x8000000;
    static constexpr u32 MIN_HEAP_SIZE = 64;
    static constexpr u32 MIN_BLOCK_SIZE = 16;
    // Block sizes and user pointers are multiples of this.
    static constexpr u32 GRANULE = 16;
    static constexpr u32 MAX_POOL_ELEMENT = 128;
    // Best fit: a block is a candidate when it fits exactly or leaves at least
    // this much after a split...
    static constexpr u32 SPLIT_SLACK = 144;
    // ...and a lower block wins over a smaller one up to this many bytes more.
    static constexpr u32 LOW_ADDRESS_SLACK = 100;

    // Header word bits.
    static constexpr u32 HDR_FREE = 0x80000000u;
    static constexpr u32 HDR_BEFORE_FREE = 0x40000000u;
    static constexpr u32 HDR_WASTED_SHIFT = 25;
    static constexpr u32 HDR_WASTED_MASK = 0x1Fu;
    static constexpr u32 HDR_ALLOC_SIZE_MASK = 0x1FFFFFFu;
    static constexpr u32 HDR_FREE_SIZE_MASK = 0x7FFFFFFFu;

    constexpr MEM_Heap() = default;
    MEM_Heap(const MEM_Heap&) = delete;
    MEM_Heap& operator=(const MEM_Heap&) = delete;

    // Lays the heap over `size` bytes at `memory`: the live-block bitmap
    // first, then the heap from the first address 4 below a granule boundary
    // to the last granule boundary. False, with nothing done, for a null
    // memory or a size outside [MIN_HEAP_SIZE, MAX_HEAP_SIZE]. The flag is
    // ignored.
    bool Create(size_t size, void* memory, u32 flag = 0);
    // Forgets the arena; every address is then outside the heap.
    void Destroy();
    bool bIsCreated() const { return mpu8_BegMemory != nullptr; }

    // Null for 0 bytes, MAX_ALLOC_SIZE or more, or when nothing fits.
    void* p_Alloc(size_t size);
    // Alignment 4 or less is p_Alloc; other alignments must be powers of two
    // below MAX_ALLOC_SIZE (null otherwise). Up to GRANULE, only pool
    // elements need care: blocks have it already.
    void* p_AllocAlign(size_t size, size_t alignment);
    // In place only when allowed, for a block-area pointer with the
    // alignment; otherwise a new block, a copy and a free. Failure leaves the
    // old block as it was and answers null.
    void* p_ReallocAlign(void* pointer, size_t size, size_t alignment, bool inPlaceAllowed);
    // Keeps or shrinks a block-area block; null when it would have to grow.
    void* p_ReallocInPlace(void* pointer, size_t size);
    // Releases a block or pool element. A pointer that is not a live block
    // of this heap is refused with a logged error, memory untouched.
    void Free(void* pointer);

    // Block size - 4 in the block area, the element size in a pool.
    u32 uGetUserSizeFromUserAddress(const void* pointer) const;
    // [begin, end) holds the address.
    bool bContains(const void* pointer) const
    {
        return pointer >= mpu8_BegMemory && pointer < mpu8_EndMemory;
    }
    // A live block or element of this heap starts at the address (constant
    // time, exact).
    bool bIsLiveUserPointer(const void* pointer) const;
    // The live-block bitmap has the bit of the block whose header is at the offset.
    bool bIsMarkedLive(u32 headerOffset) const;
    // Sets or clears the bit of the block whose header is at the offset.
    void MarkLive(u32 headerOffset, bool live);
    // Bytes of bitmap kept in front of a heap over `size` bytes.
    static size_t uLiveMapBytes(size_t size);

    static u32 uSizeToIndex(u32 size);
    static u32 uIndexToSize(u32 index);

    // ------------------------------------------------ internal operations
    // (public so that the consistency checker and tests can inspect them)
    u32 uGetSize() const { return static_cast<u32>(mpu8_EndMemory - mpu8_BegMemory); }
    u32 uGetPoolOffset() const { return static_cast<u32>(mpu8_PoolMemory - mpu8_BegMemory); }
    u32 uReadWord(u32 offset) const;
    void WriteWord(u32 offset, u32 value);
    // Size of the block whose header is at the offset (free or allocated).
    u32 uBlockSize(u32 offset) const;
    bool bIsFreeBlock(u32 offset) const { return (uReadWord(offset) & HDR_FREE) != 0; }
    u8* pu8_PoolAddress(u32 pool) const { return mpu8_EndMemory - POOL_SIZE * (pool + 1); }

    void AddFreeBlock(u32 offset, u32 size);
    void RemoveFreeBlock(u32 offset);
    // Writes an allocated header and clears the next block's before-free bit
    // unless that block is free. Returns the user pointer.
    void* pAddAllocBlock(u32 offset, u32 blockSize, size_t requested, bool beforeFree);
    u32 pSearchFreeBlock(u32 size) const;
    u32 pSearchAndRemoveFreeBlock(u32 size);
    u32 pGetBestBlockForSize(u32 classIndex, u32 size) const;
    void CreatePseudoAllocBlock(bool beforeFree);
    bool pMovePoolPointer(s32 delta);
    void* p_AllocInPools(u32 size);
    void* p_AllocAlignInPools(u32 size, u32 alignment);
    void FreeInPools(void* pointer);
    void FreeInBlocks(void* pointer);
    // Unlinks the pool from the list `from` and pushes it at the head of `to`.
    void MovePool(u32 pool, u32& to, u32& from);
    void UnlinkPool(u32 pool, u32& from);
    void PushPool(u32 pool, u32& to);

    u8* mpu8_LiveMap = nullptr;
    u8* mpu8_BegMemory = nullptr;
    u8* mpu8_PoolMemory = nullptr;
    u8* mpu8_EndMemory = nullptr;
    u32 m_apFreeBlocks[CLASS_NB] = {};
    u32 m_auFreeFlags[FLAG_WORD_NB] = {};
    u32 m_uPoolNb = 0;
    u32 m_EmptyPools = POOL_NONE;
    u32 m_FullPools = POOL_NONE;
    u32 m_AvailablePools[POOL_LIST_NB] = {};

private:
    void CarveBlock(u32 offset, u32 need, size_t requested, bool beforeFree);
    void* p_AllocBlock(size_t size);
    void SetClassBit(u32 classIndex);
    void ClearClassBit(u32 classIndex);
    u32 uNextClassWithBlocks(u32 firstClass) const;
    bool bIsBlockAreaPointer(const void* pointer) const;
};

} // namespace QAN
