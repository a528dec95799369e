/*
 * Lays a heap inside one region given by the caller: a live map, then the block area, then pools
 * of small equal elements added downwards from the end. Small requests try the pools first and
 * fall back to blocks, which come from size-class free lists and are split on allocation and
 * merged on release. A 4-byte pseudo block marks the boundary at mpu8_PoolMemory, which moves down
 * when a pool is added and up when the lowest ones empty. Headers and links are 32-bit words
 * holding offsets, not pointers. Nothing here takes a lock, so callers must serialise access.
 */
#include "core/memory/WII/MEM_Heap.h"

#include "core/Log.h"
#include "core/memory/WII/MEM_Pool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace QAN
{

namespace
{
// The narrowing loses nothing because the callers have already refused sizes of MAX_ALLOC_SIZE or
// more.
constexpr u32 roundUp4(size_t size) { return static_cast<u32>((size + 3) & ~static_cast<size_t>(3)); }

// Block size for a request (header included): whole granules, so that the
// next block's header stays 4 bytes before a granule boundary.
constexpr u32 blockSizeFor(size_t size)
{
    // With 16-byte granules a 20-byte request gives 20 + 4 + 15 = 39, masked to a 32-byte block
    // with 28 usable bytes.
    return static_cast<u32>((size + 4 + MEM_Heap::GRANULE - 1) & ~static_cast<size_t>(MEM_Heap::GRANULE - 1));
}

constexpr uPtr alignUp(uPtr value, uPtr alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// Packs the flag, the waste and the size in words into one header. The waste includes the header's
// own 4 bytes and is capped at its mask, so that it cannot spill into neighbouring bits.
constexpr u32 allocHeader(u32 blockSize, size_t requested, bool beforeFree)
{
    const size_t wasted = std::min<size_t>(blockSize - requested, MEM_Heap::HDR_WASTED_MASK);
    return (beforeFree ? MEM_Heap::HDR_BEFORE_FREE : 0) | (static_cast<u32>(wasted) << MEM_Heap::HDR_WASTED_SHIFT) |
           (blockSize / 4);
}
} // namespace

// ---------------------------------------------------------------- words

u32 MEM_Heap::uReadWord(u32 offset) const
{
    u32 v;
    std::memcpy(&v, mpu8_BegMemory + offset, sizeof(v));
    return v;
}

void MEM_Heap::WriteWord(u32 offset, u32 value) { std::memcpy(mpu8_BegMemory + offset, &value, sizeof(value)); }

u32 MEM_Heap::uBlockSize(u32 offset) const
{
    // Free and allocated headers keep the size under different masks, because an allocated one
    // also carries the waste.
    const u32 h = uReadWord(offset);
    return 4 * (h & ((h & HDR_FREE) ? HDR_FREE_SIZE_MASK : HDR_ALLOC_SIZE_MASK));
}

// ---------------------------------------------------------------- size classes

u32 MEM_Heap::uSizeToIndex(u32 size)
{
    // Below 512 a class spans 4 bytes, from 16 as class 0 to 508 as class 123. From 512 on, each
    // power of two is cut into 64 steps: 1004 has p = 9 and a step of 8, so (1004 - 512) / 8 = 61
    // gives class 185. A size under 16 would wrap.
    if (size < 512)
        return (size - 16) / 4;
    const u32 p = 31 - static_cast<u32>(__builtin_clz(size));
    return (p - 9) * 64 + (size - (1u << p)) / ((1u << p) / 64) + 124;
}

// Gives the smallest size of a class: 185 yields 512 + 61 * 8 = 1000, although the class reaches
// up to 1007.
u32 MEM_Heap::uIndexToSize(u32 index)
{
    if (index < 124)
        return 16 + 4 * index;
    const u32 q = (index - 124) / 64 + 9;
    return (1u << q) + ((index - 124) % 64) * ((1u << q) / 64);
}

// Class 0 is the top bit of word 0, so counting leading zeros finds the lowest class. Class 37 is
// bit 26 of word 1.
void MEM_Heap::SetClassBit(u32 c) { m_auFreeFlags[c / 32] |= 1u << (31 - c % 32); }

void MEM_Heap::ClearClassBit(u32 c) { m_auFreeFlags[c / 32] &= ~(1u << (31 - c % 32)); }

u32 MEM_Heap::uNextClassWithBlocks(u32 first) const
{
    if (first >= CLASS_NB)
        return BLOCK_NONE;
    u32 word = first / 32;
    // Drops the classes below first: for 37 the shift by 5 masks out classes 32 to 36.
    u32 bits = m_auFreeFlags[word] & (0xFFFFFFFFu >> (first % 32));
    while (!bits)
    {
        if (++word == FLAG_WORD_NB)
            return BLOCK_NONE;
        bits = m_auFreeFlags[word];
    }
    const u32 c = 32 * word + static_cast<u32>(__builtin_clz(bits));
    return c < CLASS_NB ? c : BLOCK_NONE;
}

// ---------------------------------------------------------------- life

size_t MEM_Heap::uLiveMapBytes(size_t size)
{
    // One bit per granule, whole words.
    return ((size / GRANULE + 31) / 32) * 4;
}

// The refusals come before any member is written, so a failed call leaves the object as it was.
bool MEM_Heap::Create(size_t size, void* memory, u32 /*flag*/)
{
    if (!memory || size < MIN_HEAP_SIZE || size > MAX_HEAP_SIZE)
    {
        QAN_LOG_ERROR("MEM_Heap: cannot lay a heap of %zu bytes at %p", size, memory);
        return false;
    }
    const uPtr base = reinterpret_cast<uPtr>(memory);
    const uPtr top = (base + size) & ~static_cast<uPtr>(GRANULE - 1);
    const uPtr map = alignUp(base, 4);
    // The area starts 4 bytes before a granule boundary, so that the first header sits there and
    // its user pointer falls on the boundary. With 16-byte granules, 64 KiB at 0x1000 needs a
    // 512-byte map, which puts begin at 0x120C and the first user pointer at 0x1210.
    const uPtr begin = alignUp(map + uLiveMapBytes(size), GRANULE) + GRANULE - 4;
    if (top < begin + MIN_HEAP_SIZE)
    {
        QAN_LOG_ERROR("MEM_Heap: %zu bytes at %p leave no room for a heap", size, memory);
        return false;
    }
    mpu8_LiveMap = reinterpret_cast<u8*>(map);
    std::memset(mpu8_LiveMap, 0, uLiveMapBytes(size));
    mpu8_BegMemory = reinterpret_cast<u8*>(begin);
    mpu8_EndMemory = reinterpret_cast<u8*>(top);
    mpu8_PoolMemory = mpu8_EndMemory;
    std::fill(std::begin(m_apFreeBlocks), std::end(m_apFreeBlocks), BLOCK_NONE);
    std::fill(std::begin(m_auFreeFlags), std::end(m_auFreeFlags), 0u);
    m_uPoolNb = 0;
    m_EmptyPools = POOL_NONE;
    m_FullPools = POOL_NONE;
    std::fill(std::begin(m_AvailablePools), std::end(m_AvailablePools), POOL_NONE);
    // The pseudo header must be written first, because AddFreeBlock reads and updates the header
    // that follows the block it adds.
    CreatePseudoAllocBlock(false);
    AddFreeBlock(0, uGetSize() - 4);
    return true;
}

// Only drops the pointers: the region stays the caller's, and lists and counts keep their values
// until the next Create.
void MEM_Heap::Destroy()
{
    mpu8_LiveMap = nullptr;
    mpu8_BegMemory = nullptr;
    mpu8_PoolMemory = nullptr;
    mpu8_EndMemory = nullptr;
}

// ---------------------------------------------------------------- free lists

void MEM_Heap::AddFreeBlock(u32 offset, u32 size)
{
    // A free block keeps four words in its own space: header, previous, next and, at the very end,
    // its own offset. Free neighbours must have been merged by the caller, as nothing is merged
    // here.
    const u32 c = uSizeToIndex(size);
    const u32 head = m_apFreeBlocks[c];
    WriteWord(offset, HDR_FREE | (size / 4));
    WriteWord(offset + 4, BLOCK_NONE);
    WriteWord(offset + 8, head);
    if (head != BLOCK_NONE)
        WriteWord(head + 4, offset);
    m_apFreeBlocks[c] = offset;
    SetClassBit(c);
    // The last word finds the block from the one after it.
    WriteWord(offset + size - 4, offset);
    const u32 next = offset + size;
    WriteWord(next, uReadWord(next) | HDR_BEFORE_FREE);
}

void MEM_Heap::RemoveFreeBlock(u32 offset)
{
    // The class is read from the header, so a block must be unlisted before its header is
    // rewritten. The following block's HDR_BEFORE_FREE stays set until the caller reuses the
    // space.
    const u32 c = uSizeToIndex(uBlockSize(offset));
    const u32 prev = uReadWord(offset + 4);
    const u32 next = uReadWord(offset + 8);
    if (prev != BLOCK_NONE)
        WriteWord(prev + 8, next);
    else
        m_apFreeBlocks[c] = next;
    if (next != BLOCK_NONE)
        WriteWord(next + 4, prev);
    if (m_apFreeBlocks[c] == BLOCK_NONE)
        ClearClassBit(c);
}

void MEM_Heap::MarkLive(u32 headerOffset, bool live)
{
    // With 16-byte granules a header at offset 0x230 is bit 35: byte 4, mask 0x10.
    const u32 bit = headerOffset / GRANULE;
    const u8 mask = static_cast<u8>(0x80u >> (bit % 8));
    if (live)
        mpu8_LiveMap[bit / 8] |= mask;
    else
        mpu8_LiveMap[bit / 8] &= static_cast<u8>(~mask);
}

bool MEM_Heap::bIsMarkedLive(u32 headerOffset) const
{
    const u32 bit = headerOffset / GRANULE;
    // Bits are set only at block headers, so a pointer into the middle of a block fails one of the
    // two tests.
    return headerOffset % GRANULE == 0 && (mpu8_LiveMap[bit / 8] & (0x80u >> (bit % 8))) != 0;
}

void* MEM_Heap::pAddAllocBlock(u32 offset, u32 blockSize, size_t requested, bool beforeFree)
{
    WriteWord(offset, allocHeader(blockSize, requested, beforeFree));
    MarkLive(offset, true);
    const u32 next = offset + blockSize;
    const u32 nextHeader = uReadWord(next);
    // The successor must forget its free neighbour, or releasing it later would merge it with this
    // live block.
    if (!(nextHeader & HDR_FREE))
        WriteWord(next, nextHeader & ~HDR_BEFORE_FREE);
    return mpu8_BegMemory + offset + 4;
}

void MEM_Heap::CreatePseudoAllocBlock(bool beforeFree)
{
    // Allocated, 4 bytes, all 4 wasted: it stops coalescing at the pool boundary.
    WriteWord(uGetPoolOffset() - 4, allocHeader(4, 0, beforeFree));
}

// Picks a block from one class without unlinking it. The class may hold blocks that are too small:
// 2064 bytes fall in class 252, which spans 2048 to 2079, so a 2048-byte block there is passed
// over.
u32 MEM_Heap::pGetBestBlockForSize(u32 classIndex, u32 size) const
{
    const u32 head = m_apFreeBlocks[classIndex];
    if (head == BLOCK_NONE)
        return BLOCK_NONE;
    if (uBlockSize(head) == size)
        return head;

    // The first pass takes an exact fit at once and otherwise considers only blocks with at least
    // SPLIT_SLACK to spare. The smallest wins, except that a lower address may cost up to
    // LOW_ADDRESS_SLACK more than the current choice.
    u32 choice = BLOCK_NONE;
    u32 choiceSize = 0;
    for (u32 b = head; b != BLOCK_NONE; b = uReadWord(b + 8))
    {
        const u32 s = uBlockSize(b);
        if (s == size)
            return b;
        if (s < size + SPLIT_SLACK)
            continue;
        if (choice == BLOCK_NONE || s < choiceSize || (b < choice && s <= choiceSize + LOW_ADDRESS_SLACK))
        {
            choice = b;
            choiceSize = s;
        }
    }
    if (choice != BLOCK_NONE)
        return choice;

    // Nothing had that much to spare, so the second pass takes the smallest block that is larger
    // at all.
    for (u32 b = head; b != BLOCK_NONE; b = uReadWord(b + 8))
    {
        const u32 s = uBlockSize(b);
        if (s == size)
            return b;
        if (s > size && (choice == BLOCK_NONE || s < choiceSize))
        {
            choice = b;
            choiceSize = s;
        }
    }
    return choice;
}

u32 MEM_Heap::pSearchFreeBlock(u32 size) const
{
    // No block of the heap can be this large (and its class would not exist).
    if (size >= MAX_HEAP_SIZE)
        return BLOCK_NONE;
    const u32 c = uSizeToIndex(size);
    const u32 found = pGetBestBlockForSize(c, size);
    if (found != BLOCK_NONE)
        return found;
    // Blocks of a higher class are all larger than the request, so the lowest class that has
    // blocks will do. Asking for that class's minimum size means none of them is too small.
    const u32 above = uNextClassWithBlocks(c + 1);
    if (above == BLOCK_NONE)
        return BLOCK_NONE;
    return pGetBestBlockForSize(above, uIndexToSize(above));
}

u32 MEM_Heap::pSearchAndRemoveFreeBlock(u32 size)
{
    u32 found = pSearchFreeBlock(size);
    if (found == BLOCK_NONE)
        return BLOCK_NONE;
    // The block next to the pools is used last: it is what pools grow from.
    const u32 foundSize = uBlockSize(found);
    // Asking for 4 bytes more than this block has keeps the second search from returning it again.
    // Only a larger block replaces it; if there is none, it is used after all.
    if (found + foundSize == uGetPoolOffset() - 4)
    {
        const u32 other = pSearchFreeBlock(foundSize + 4);
        if (other != BLOCK_NONE)
            found = other;
    }
    RemoveFreeBlock(found);
    return found;
}

// ---------------------------------------------------------------- block area

void MEM_Heap::CarveBlock(u32 offset, u32 need, size_t requested, bool beforeFree)
{
    // `offset` starts a block of the block area that is in no list.
    const u32 have = uBlockSize(offset);
    // The subtraction is unsigned, so the block must hold at least need bytes. A remainder too
    // small to be a block stays with the allocation.
    if (have - need >= MIN_BLOCK_SIZE)
    {
        // The word at offset + need is still old content when pAddAllocBlock looks at it;
        // AddFreeBlock then writes the real header over it.
        pAddAllocBlock(offset, need, requested, beforeFree);
        AddFreeBlock(offset + need, have - need);
    }
    else
        pAddAllocBlock(offset, have, requested, beforeFree);
}

void* MEM_Heap::p_Alloc(size_t size)
{
    if (size == 0 || size >= MAX_ALLOC_SIZE || !bIsCreated())
        return nullptr;
    const u32 size4 = roundUp4(size);
    // Finding no pool element is not a failure: the request goes on to the block area.
    if (size4 <= MAX_POOL_ELEMENT)
    {
        if (void* element = p_AllocInPools(size4))
            return element;
    }
    return p_AllocBlock(size);
}

void* MEM_Heap::p_AllocBlock(size_t size)
{
    const u32 need = blockSizeFor(size);
    const u32 found = pSearchAndRemoveFreeBlock(need);
    if (found == BLOCK_NONE)
        return nullptr;
    // The block found was free, so the one before it is not.
    CarveBlock(found, need, size, false);
    return mpu8_BegMemory + found + 4;
}

void* MEM_Heap::p_AllocAlign(size_t size, size_t alignment)
{
    if (size == 0)
        return nullptr;
    if (alignment <= 4)
        return p_Alloc(size);
    if (size >= MAX_ALLOC_SIZE || !bIsCreated())
        return nullptr;
    if (!std::has_single_bit(alignment) || alignment >= MAX_ALLOC_SIZE)
    {
        QAN_LOG_ERROR("MEM_Heap: alignment %zu is not a power of two below 128 MiB", alignment);
        return nullptr;
    }
    const u32 align = static_cast<u32>(alignment);
    const u32 size4 = roundUp4(size);
    if (size4 <= MAX_POOL_ELEMENT)
    {
        if (void* element = p_AllocAlignInPools(size4, align))
            return element;
    }

    if (align <= GRANULE)
        return p_AllocBlock(size); // every block is aligned this far

    // The lead in front of the aligned user pointer is whole granules, at
    // most alignment - GRANULE, and none when the block is aligned already.
    const u32 need = blockSizeFor(size);
    // The surplus covers the worst lead. With 16-byte granules and alignment 64, a user address 16
    // past a boundary needs a lead of 48 = 64 - 16, and need bytes still remain behind it.
    const u32 found = pSearchAndRemoveFreeBlock(need + align - GRANULE);
    if (found == BLOCK_NONE)
        return nullptr;
    const uPtr user = alignUp(reinterpret_cast<uPtr>(mpu8_BegMemory) + found + 4, align);
    const u32 header = static_cast<u32>(user - reinterpret_cast<uPtr>(mpu8_BegMemory)) - 4;
    const u32 lead = header - found;
    if (lead == 0)
    {
        CarveBlock(found, need, size, false);
        return mpu8_BegMemory + found + 4;
    }
    const u32 total = uBlockSize(found);
    WriteWord(header, HDR_FREE | ((total - lead) / 4)); // the rest, as CarveBlock expects
    CarveBlock(header, need, size, true);
    AddFreeBlock(found, lead);
    return mpu8_BegMemory + header + 4;
}

void MEM_Heap::FreeInBlocks(void* pointer)
{
    u32 start = static_cast<u32>(static_cast<u8*>(pointer) - mpu8_BegMemory) - 4;
    MarkLive(start, false);
    const u32 header = uReadWord(start);
    u32 total = uBlockSize(start);
    // Computed before start can move down to the previous block.
    const u32 next = start + total;
    if (header & HDR_BEFORE_FREE)
    {
        // The word in front of this header is the last word of the free block before it, which
        // holds that block's offset.
        const u32 prev = uReadWord(start - 4);
        RemoveFreeBlock(prev);
        total += start - prev;
        start = prev;
    }
    if (bIsFreeBlock(next))
    {
        total += uBlockSize(next);
        RemoveFreeBlock(next);
    }
    // For example, a 48-byte block at 96 between free blocks at 64 (32 bytes) and 144 (16 bytes)
    // becomes one block of 96 bytes at 64.
    AddFreeBlock(start, total);
}

// Keeps or shrinks a block but does not grow it, even when the next block is free; null tells the
// caller to allocate and copy.
void* MEM_Heap::p_ReallocInPlace(void* pointer, size_t size)
{
    if (size == 0 || size >= MAX_ALLOC_SIZE || !bIsBlockAreaPointer(pointer) || !bIsLiveUserPointer(pointer))
        return nullptr;
    const u32 offset = static_cast<u32>(static_cast<u8*>(pointer) - mpu8_BegMemory) - 4;
    const u32 have = uBlockSize(offset);
    const u32 need = blockSizeFor(size);
    if (have < need)
        return nullptr;
    if (have - need < MIN_BLOCK_SIZE)
        return pointer;
    const bool beforeFree = (uReadWord(offset) & HDR_BEFORE_FREE) != 0;
    u32 tail = have - need;
    const u32 next = offset + have;
    // The tail takes in a free block behind it, so that two free blocks do not end up side by
    // side.
    if (bIsFreeBlock(next))
    {
        tail += uBlockSize(next);
        RemoveFreeBlock(next);
    }
    WriteWord(offset, allocHeader(need, size, beforeFree));
    AddFreeBlock(offset + need, tail);
    return pointer;
}

void* MEM_Heap::p_ReallocAlign(void* pointer, size_t size, size_t alignment, bool inPlaceAllowed)
{
    if (pointer && !bIsLiveUserPointer(pointer))
    {
        QAN_LOG_ERROR("MEM_Heap: realloc of %p, which is no live block of this heap", pointer);
        return nullptr;
    }
    if (inPlaceAllowed && pointer && bIsBlockAreaPointer(pointer) && size != 0 &&
        (alignment <= 4 || (reinterpret_cast<uPtr>(pointer) & (alignment - 1)) == 0))
    {
        if (void* same = p_ReallocInPlace(pointer, size))
            return same;
    }
    // Size 0 gives null here like a failed allocation, and in both cases the old block is kept.
    void* block = alignment <= 4 ? p_Alloc(size) : p_AllocAlign(size, alignment);
    if (pointer && block)
    {
        // The copy comes before Free, which writes list words into a released block. Its length is
        // the smaller of the two capacities, not of the requested sizes.
        std::memcpy(block, pointer,
                    std::min(uGetUserSizeFromUserAddress(pointer), uGetUserSizeFromUserAddress(block)));
        Free(pointer);
    }
    return block;
}

// ---------------------------------------------------------------- pools

void MEM_Heap::PushPool(u32 pool, u32& to)
{
    MEM_Pool p(pu8_PoolAddress(pool));
    p.SetPrev(POOL_NONE);
    p.SetNext(to);
    if (to != POOL_NONE)
        MEM_Pool(pu8_PoolAddress(to)).SetPrev(pool);
    to = pool;
}

// The second argument must be the head of the list that holds the pool, because removing the first
// pool rewrites it.
void MEM_Heap::UnlinkPool(u32 pool, u32& from)
{
    MEM_Pool p(pu8_PoolAddress(pool));
    const u32 prev = p.u_GetPrev();
    const u32 next = p.u_GetNext();
    if (prev != POOL_NONE)
        MEM_Pool(pu8_PoolAddress(prev)).SetNext(next);
    else
        from = next;
    if (next != POOL_NONE)
        MEM_Pool(pu8_PoolAddress(next)).SetPrev(prev);
}

void MEM_Heap::MovePool(u32 pool, u32& to, u32& from)
{
    UnlinkPool(pool, from);
    PushPool(pool, to);
}

// Shifts the boundary between blocks and pools; a negative delta makes room for a pool. The free
// block touching the boundary changes by delta, and if there is none a positive delta becomes a
// free block of its own. At least MIN_BLOCK_SIZE must remain, so even an exact fit is refused,
// with nothing changed.
bool MEM_Heap::pMovePoolPointer(s32 delta)
{
    const u32 poolOffset = uGetPoolOffset();
    const u32 pseudo = poolOffset - 4;
    const bool haveFree = (uReadWord(pseudo) & HDR_BEFORE_FREE) != 0;
    const u32 below = haveFree ? uReadWord(pseudo - 4) : pseudo;
    const s64 newSize = (haveFree ? static_cast<s64>(pseudo - below) : 0) + delta;
    if (newSize < MIN_BLOCK_SIZE)
        return false;
    // The old block is unlisted while its header is intact, and the new pseudo header is in place
    // before AddFreeBlock flags it.
    if (haveFree)
        RemoveFreeBlock(below);
    mpu8_PoolMemory += delta;
    CreatePseudoAllocBlock(false);
    AddFreeBlock(below, static_cast<u32>(newSize));
    return true;
}

void* MEM_Heap::p_AllocInPools(u32 size)
{
    // A pool serves one element size at a time, numbered in words from 0: 12 bytes give k = 2.
    const u32 k = size / 4 - 1;
    u32 pool = m_AvailablePools[k];
    if (pool == POOL_NONE)
    {
        if (m_EmptyPools == POOL_NONE)
        {
            if (m_uPoolNb >= POOL_NB_MAX || !pMovePoolPointer(-static_cast<s32>(POOL_SIZE)))
                return nullptr;
            const u32 fresh = m_uPoolNb++;
            MEM_Pool(pu8_PoolAddress(fresh)).ClearFooter();
            PushPool(fresh, m_EmptyPools);
        }
        pool = m_EmptyPools;
        MovePool(pool, m_AvailablePools[k], m_EmptyPools);
        // The size is set as the pool leaves the empty list, so an emptied pool can serve another
        // size later.
        MEM_Pool(pu8_PoolAddress(pool)).SetSize(k);
    }
    MEM_Pool p(pu8_PoolAddress(pool));
    const u32 index = p.u_GetFirstFreeIndex();
    p.SetFree(index, false);
    // Moving full pools away means that the head of an available list has a free element.
    if (p.b_IsPoolFull())
        MovePool(pool, m_FullPools, m_AvailablePools[k]);
    return p.pu8_Base() + size * index;
}

void* MEM_Heap::p_AllocAlignInPools(u32 size, u32 alignment)
{
    // 20 bytes aligned to 8 become 24-byte elements, which start at multiples of 8 from the pool's
    // base.
    const u32 elementSize = alignment * ((size + alignment - 1) / alignment);
    // Elements are aligned to their size's alignment only when the pools are.
    if (elementSize > MAX_POOL_ELEMENT || (reinterpret_cast<uPtr>(mpu8_EndMemory) & (alignment - 1)) != 0)
        return nullptr;
    return p_AllocInPools(elementSize);
}

void MEM_Heap::FreeInPools(void* pointer)
{
    const u32 fromEnd = static_cast<u32>(mpu8_EndMemory - static_cast<u8*>(pointer));
    // Pools are numbered from the heap's end downwards. The base of pool 0 is exactly POOL_SIZE
    // from the end, and without the - 1 it would count as pool 1.
    const u32 pool = (fromEnd - 1) / POOL_SIZE;
    MEM_Pool p(pu8_PoolAddress(pool));
    const u32 k = p.u_GetSizeIndex();
    const u32 index = static_cast<u32>(static_cast<u8*>(pointer) - p.pu8_Base()) / p.u_GetElementSize();
    // Tested before SetFree, while the pool's state still tells which list holds it.
    if (p.b_IsPoolFull())
        MovePool(pool, m_AvailablePools[k], m_FullPools);
    p.SetFree(index, true);
    if (p.b_IsPoolEmpty())
        MovePool(pool, m_EmptyPools, m_AvailablePools[k]);
    // Give empty pools at the bottom back to the block area.
    while (m_uPoolNb > 0 && MEM_Pool(mpu8_PoolMemory).b_IsPoolEmpty())
    {
        // Unlinked while its memory is still a pool, since pMovePoolPointer gives that memory to
        // the block area. Only the lowest pool can go; an empty one higher up waits in
        // m_EmptyPools until those below it are gone.
        UnlinkPool(m_uPoolNb - 1, m_EmptyPools);
        --m_uPoolNb;
        pMovePoolPointer(POOL_SIZE);
    }
}

// ---------------------------------------------------------------- release

bool MEM_Heap::bIsBlockAreaPointer(const void* pointer) const
{
    return pointer >= mpu8_BegMemory && pointer < mpu8_PoolMemory;
}

bool MEM_Heap::bIsLiveUserPointer(const void* pointer) const
{
    if (!bContains(pointer))
        return false;
    const u8* p = static_cast<const u8*>(pointer);
    if (p >= mpu8_PoolMemory)
    {
        const u32 pool = static_cast<u32>(mpu8_EndMemory - p - 1) / POOL_SIZE;
        const MEM_Pool view(pu8_PoolAddress(pool));
        const u32 at = static_cast<u32>(p - view.pu8_Base());
        const u32 elementSize = view.u_GetElementSize();
        const u32 index = at / elementSize;
        // The count limit rejects addresses in the pool that lie past its last element.
        return at % elementSize == 0 && index < MEM_Pool::MEM_BLOCK_NB[view.u_GetSizeIndex()] && !view.b_IsFree(index);
    }
    const u32 offset = static_cast<u32>(p - mpu8_BegMemory);
    // An offset under 4 leaves no room for a header, and the subtraction would wrap.
    if (offset < 4 || !bIsMarkedLive(offset - 4))
        return false;
    // The map alone decides; the header must agree or the heap is damaged.
    const u32 header = uReadWord(offset - 4);
    const u32 size = 4 * (header & HDR_ALLOC_SIZE_MASK);
    if ((header & HDR_FREE) || size < MIN_BLOCK_SIZE || offset - 4 + size > uGetPoolOffset() - 4)
    {
        QAN_LOG_ERROR("MEM_Heap: block at %p is marked live but its header 0x%08X is not", pointer, header);
        return false;
    }
    return true;
}

void MEM_Heap::Free(void* pointer)
{
    if (!pointer)
        return;
    // Freeing a pointer twice ends here too, unless its space was handed out again: the first free
    // cleared the live bit or marked the element free.
    if (!bIsLiveUserPointer(pointer))
    {
        QAN_LOG_ERROR("MEM_Heap: free of %p, which is no live block of this heap", pointer);
        return;
    }
    if (static_cast<u8*>(pointer) >= mpu8_PoolMemory)
        FreeInPools(pointer);
    else
        FreeInBlocks(pointer);
}

// Returns the capacity, not the requested size: with 16-byte granules a 20-byte request held in a
// block reports 28. The pointer is not checked, so it must be live.
u32 MEM_Heap::uGetUserSizeFromUserAddress(const void* pointer) const
{
    const u8* p = static_cast<const u8*>(pointer);
    if (p >= mpu8_PoolMemory)
    {
        const u32 pool = static_cast<u32>(mpu8_EndMemory - p - 1) / POOL_SIZE;
        return MEM_Pool(pu8_PoolAddress(pool)).u_GetElementSize();
    }
    return uBlockSize(static_cast<u32>(p - mpu8_BegMemory) - 4) - 4;
}

} // namespace QAN
