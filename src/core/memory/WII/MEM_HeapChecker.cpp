/*
 * Checks a heap by walking its raw arena and comparing what it finds with the heap's own
 * bookkeeping, without writing to it. The result is an empty string when everything agrees,
 * otherwise a text for the first contradiction met. Check works in a fixed order: a walk over the
 * blocks by address records where free blocks start and which spans are used, the free lists are
 * held against those records, then the pool lists are walked and the bytes added up. CheckLive
 * stands apart and tests a caller's list of pointers for liveness, room and overlap.
 */
#include "core/memory/WII/MEM_HeapChecker.h"

#include "core/memory/WII/MEM_Heap.h"
#include "core/memory/WII/MEM_Pool.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <vector>

namespace QAN
{

namespace
{
// Declared apart from its definition because GCC takes this attribute on a declaration only. It
// makes the compiler check the arguments against the format.
std::string fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string fault(const char* format, ...)
{
    // Longer messages are cut at 255 characters; vsnprintf still terminates them.
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

using H = MEM_Heap;

struct UsedSpan
{
    // Offset of the header word from the heap's first byte; size counts that word too.
    u32 start;
    u32 size;
};

// Steps from header to header by the sizes stored in them, so one bad size would derail everything
// after it and ends the walk. The stats must come in zeroed: the mark count at the end is compared
// with allocatedBlocks.
std::string checkBlocks(const MEM_Heap& heap, std::vector<bool>& freeStart, std::vector<UsedSpan>& used,
                        MEM_HeapChecker::Stats& stats)
{
    // The last word below the pools is a header that closes the block area. In an 8196-byte heap
    // with one pool, the pools begin at 4100 and this word is at 4096.
    const u32 pseudo = heap.uGetPoolOffset() - 4;
    u32 offset = 0;
    bool previousFree = false;
    while (offset < pseudo)
    {
        const u32 header = heap.uReadWord(offset);
        if (offset % H::GRANULE != 0)
            return fault("block at %u is off the granule grid", offset);
        if (header & H::HDR_FREE)
        {
            // Headers count 4-byte words. Comparing with pseudo - offset, which is above zero
            // inside the loop, avoids an overflow in offset + size, and the minimum size
            // guarantees that the walk advances.
            const u32 size = 4 * (header & H::HDR_FREE_SIZE_MASK);
            if (size < H::MIN_BLOCK_SIZE || size > pseudo - offset)
                return fault("free block at %u has a bad size %u", offset, size);
            if (heap.bIsMarkedLive(offset))
                return fault("free block at %u is marked live", offset);
            if (size < 2 * H::GRANULE)
                ++stats.sliverBlocks;
            // Free neighbours are merged at once, so two in a row mean a missed merge.
            if (previousFree)
                return fault("free block at %u follows another free block", offset);
            // The last word of a free block repeats its offset, which lets the block above find
            // where its free neighbour starts. A free block at 64 of 48 bytes holds 64 in the word
            // at 108.
            if (heap.uReadWord(offset + size - 4) != offset)
                return fault("free block at %u: last word %u is not its offset", offset,
                             heap.uReadWord(offset + size - 4));
            const u32 c = H::uSizeToIndex(size);
            // Class bits run from the top of each word down: class 33 is bit 30 of word 1.
            if (!(heap.m_auFreeFlags[c / 32] & (1u << (31 - c % 32))))
                return fault("free block at %u: class %u has no bit", offset, c);
            freeStart[offset / 4] = true;
            ++stats.freeBlocks;
            stats.freeBytes += size;
            previousFree = true;
            offset += size;
        }
        else
        {
            // The mask drops the two flag bits and the 5-bit wasted count above the size.
            const u32 size = 4 * (header & H::HDR_ALLOC_SIZE_MASK);
            if (size < H::MIN_BLOCK_SIZE || size > pseudo - offset)
                return fault("allocated block at %u has a bad size %u", offset, size);
            if (((header & H::HDR_BEFORE_FREE) != 0) != previousFree)
                return fault("allocated block at %u: before-free bit %d, block before is %s", offset,
                             (header & H::HDR_BEFORE_FREE) != 0, previousFree ? "free" : "allocated");
            if (!heap.bIsMarkedLive(offset))
                return fault("allocated block at %u is not marked live", offset);
            used.push_back({offset, size});
            ++stats.allocatedBlocks;
            stats.allocatedBytes += size;
            previousFree = false;
            offset += size;
        }
    }
    if (offset != pseudo)
        return fault("blocks end at %u, past the pseudo block at %u", offset, pseudo);
    const u32 header = heap.uReadWord(pseudo);
    // An allocated block of one word with a wasted count of 4: 0x08000001, or 0x48000001 when the
    // block before it is free.
    const u32 expected = (previousFree ? H::HDR_BEFORE_FREE : 0) | (4u << H::HDR_WASTED_SHIFT) | 1u;
    if (header != expected)
        return fault("pseudo block at %u reads 0x%08X, expected 0x%08X", pseudo, header, expected);
    // Every mark belongs to an allocated block: none in free blocks (checked
    // above), none under the pools.
    const u32 granules = heap.uGetSize() / H::GRANULE;
    u32 marks = 0;
    for (u32 byte = 0; byte < granules / 8; ++byte)
        marks += static_cast<u32>(__builtin_popcount(heap.mpu8_LiveMap[byte]));
    // Granules that do not fill a whole bitmap byte are read one by one, leaving out bits past the
    // heap. With 20 granules, two bytes are counted whole, then granules 16 to 19.
    for (u32 granule = granules / 8 * 8; granule < granules; ++granule)
        marks += heap.bIsMarkedLive(granule * H::GRANULE) ? 1 : 0;
    if (marks != stats.allocatedBlocks)
        return fault("%u live marks for %u allocated blocks", marks, stats.allocatedBlocks);
    return {};
}

// A used block that shares a byte with [begin, end), if any (spans are in
// address order and do not overlap each other).
const UsedSpan* usedSpanOverlapping(const std::vector<UsedSpan>& used, u32 begin, u32 end)
{
    // Finds the first span starting after begin; only the span before it can cover begin. With
    // used spans 0-32 and 64-96, the range 16-48 hits the first, while 32-64 touches neither.
    auto it = std::upper_bound(used.begin(), used.end(), begin,
                               [](u32 value, const UsedSpan& span) { return value < span.start; });
    if (it != used.begin() && begin < std::prev(it)->start + std::prev(it)->size)
        return &*std::prev(it);
    return it != used.end() && it->start < end ? &*it : nullptr;
}

// Needs the finished block walk. A free block keeps its back link at +4 and its forward link at
// +8, which with the header and the last word fills the 16-byte minimum.
std::string checkFreeLists(const MEM_Heap& heap, const std::vector<bool>& freeStart,
                           const std::vector<UsedSpan>& used, u32 freeBlocks)
{
    std::vector<bool> listed(freeStart.size(), false);
    const u32 pseudo = heap.uGetPoolOffset() - 4;
    u32 total = 0;
    for (u32 c = 0; c < H::CLASS_NB; ++c)
    {
        const bool bit = (heap.m_auFreeFlags[c / 32] >> (31 - c % 32)) & 1;
        const u32 head = heap.m_apFreeBlocks[c];
        if (bit != (head != H::BLOCK_NONE))
            return fault("class %u: bit %d but list %s", c, bit, head == H::BLOCK_NONE ? "empty" : "not empty");
        u32 previous = H::BLOCK_NONE;
        for (u32 b = head; b != H::BLOCK_NONE; b = heap.uReadWord(b + 8))
        {
            // The total runs across all classes, so a list that loops cannot keep this going
            // forever.
            if (++total > freeBlocks)
                return fault("free lists hold more entries than the %u free blocks", freeBlocks);
            if (b < pseudo)
            {
                // A listed block that reaches into a used one would hand
                // that memory out twice.
                const u32 size = b % 4 == 0 ? std::max<u32>(heap.uBlockSize(b), 4) : 4;
                const u32 end = size > pseudo - b ? pseudo : b + size;
                if (const UsedSpan* span = usedSpanOverlapping(used, b, end))
                    return fault("class %u lists %u, which overlaps the used block at %u", c, b, span->start);
            }
            // The first two tests must precede the lookup, which is indexed by word and covers the
            // block area only. Past this point b is a known free block, so its links can be read.
            if (b % 4 != 0 || b >= pseudo || !freeStart[b / 4])
                return fault("class %u lists %u, which is no free block", c, b);
            if (listed[b / 4])
                return fault("free block %u is listed twice", b);
            listed[b / 4] = true;
            if (H::uSizeToIndex(heap.uBlockSize(b)) != c)
                return fault("free block %u of %u bytes is in class %u", b, heap.uBlockSize(b), c);
            if (heap.uReadWord(b + 4) != previous)
                return fault("free block %u: back link %u, expected %u", b, heap.uReadWord(b + 4), previous);
            previous = b;
        }
    }
    // 40 words hold 1280 bits for 1276 classes; the low four bits of the last word must stay
    // clear.
    for (u32 c = H::CLASS_NB; c < 32 * H::FLAG_WORD_NB; ++c)
        if ((heap.m_auFreeFlags[c / 32] >> (31 - c % 32)) & 1)
            return fault("bit of the non-existent class %u is set", c);
    // Entries are distinct and each is a real free block, so equal totals prove that none is
    // missing from the lists.
    if (total != freeBlocks)
        return fault("free lists hold %u entries for %u free blocks", total, freeBlocks);
    return {};
}

enum class PoolState
{
    Empty,
    Full,
    Available
};

// The caller passes the same seen vector for every list, so a pool that sits in two different
// lists is caught as well as a loop in one. sizeIndex matters for the Available state only.
std::string checkPoolList(const MEM_Heap& heap, u32 head, PoolState state, u32 sizeIndex, std::vector<bool>& seen,
                          MEM_HeapChecker::Stats& stats)
{
    u32 previous = H::POOL_NONE;
    for (u32 pool = head; pool != H::POOL_NONE;)
    {
        // Must come before the pool's address is computed and seen is indexed.
        if (pool >= heap.m_uPoolNb)
            return fault("pool list names pool %u of %u", pool, heap.m_uPoolNb);
        if (seen[pool])
            return fault("pool %u is in a list twice", pool);
        seen[pool] = true;
        const MEM_Pool p(heap.pu8_PoolAddress(pool));
        if (p.u_GetPrev() != previous)
            return fault("pool %u: back link %u, expected %u", pool, p.u_GetPrev(), previous);
        if ((p.u_GetFooterWord(0) & 0x1F) != 0)
            return fault("pool %u: footer filler bits set", pool);
        const u32 k = p.u_GetSizeIndex();
        const u32 words = MEM_Pool::MEM_FLAG_FIELD_NB[k];
        // A set bit is a free element. Stray bits past the last one would inflate the free count
        // and spoil the subtraction for usedElements below.
        if (p.u_GetFlagWord(words - 1) & ~MEM_Pool::u_LastFlagWordMask(k))
            return fault("pool %u: free bits past its last element", pool);
        u32 freeElements = 0;
        for (u32 j = 0; j < words; ++j)
            freeElements += static_cast<u32>(__builtin_popcount(p.u_GetFlagWord(j)));
        stats.usedElements += MEM_Pool::MEM_BLOCK_NB[k] - freeElements;
        switch (state)
        {
        case PoolState::Empty:
            if (!p.b_IsPoolEmpty())
                return fault("pool %u is in the empty list with elements in use", pool);
            ++stats.emptyPools;
            break;
        case PoolState::Full:
            if (!p.b_IsPoolFull())
                return fault("pool %u is in the full list with free elements", pool);
            ++stats.fullPools;
            break;
        case PoolState::Available:
            if (k != sizeIndex)
                return fault("pool %u of size index %u is in list %u", pool, k, sizeIndex);
            if (p.b_IsPoolEmpty() || p.b_IsPoolFull())
                return fault("pool %u in list %u is %s", pool, sizeIndex, p.b_IsPoolEmpty() ? "empty" : "full");
            ++stats.availablePools;
            break;
        }
        previous = pool;
        pool = p.u_GetNext();
    }
    return {};
}

std::string checkPools(const MEM_Heap& heap, MEM_HeapChecker::Stats& stats)
{
    // Done in 64 bits because a corrupt count could wrap: 1048576 pools of 4096 bytes come to 0 in
    // 32 bits. Passing this also bounds the count before it sizes a vector and drives address
    // arithmetic.
    if (static_cast<u64>(heap.mpu8_EndMemory - heap.mpu8_PoolMemory) != static_cast<u64>(H::POOL_SIZE) * heap.m_uPoolNb)
        return fault("pool boundary does not match %u pools", heap.m_uPoolNb);
    std::vector<bool> seen(heap.m_uPoolNb, false);
    std::string error = checkPoolList(heap, heap.m_EmptyPools, PoolState::Empty, 0, seen, stats);
    if (error.empty())
        error = checkPoolList(heap, heap.m_FullPools, PoolState::Full, 0, seen, stats);
    for (u32 k = 0; error.empty() && k < H::POOL_LIST_NB; ++k)
        error = checkPoolList(heap, heap.m_AvailablePools[k], PoolState::Available, k, seen, stats);
    if (!error.empty())
        return error;
    // Together with the duplicate test in checkPoolList, this proves that each pool is in exactly
    // one list.
    for (u32 pool = 0; pool < heap.m_uPoolNb; ++pool)
        if (!seen[pool])
            return fault("pool %u is in no list", pool);
    stats.pools = heap.m_uPoolNb;
    return {};
}
} // namespace

// On a fault, statsOut receives what was counted up to that point; the two early returns leave it
// untouched.
std::string MEM_HeapChecker::Check(const MEM_Heap& heap, Stats* statsOut)
{
    if (!heap.bIsCreated())
        return "heap not created";
    // At least 4 bytes must lie below the pools, or the pseudo block's offset would wrap below
    // zero.
    if (heap.mpu8_PoolMemory < heap.mpu8_BegMemory + 4 || heap.mpu8_PoolMemory > heap.mpu8_EndMemory ||
        heap.uGetSize() % 4 != 0)
        return "heap bounds are inconsistent";
    Stats stats;
    std::vector<bool> freeStart(heap.uGetPoolOffset() / 4 + 1, false);
    std::vector<UsedSpan> used;
    std::string error = checkBlocks(heap, freeStart, used, stats);
    if (error.empty())
        error = checkFreeLists(heap, freeStart, used, stats.freeBlocks);
    if (error.empty())
        error = checkPools(heap, stats);
    if (error.empty())
    {
        // The 4 is the pseudo block's word. For 8196 bytes with one pool: 4096 in blocks + 4 +
        // 4096.
        const u64 accounted = static_cast<u64>(stats.freeBytes) + stats.allocatedBytes + 4 +
                              static_cast<u64>(H::POOL_SIZE) * stats.pools;
        if (accounted != heap.uGetSize())
            error = fault("blocks, pseudo block and pools add up to %llu of %u bytes",
                          static_cast<unsigned long long>(accounted), heap.uGetSize());
    }
    if (statsOut)
        *statsOut = stats;
    return error;
}

// Accepts block and pool pointers alike, in any order. A pointer given twice is reported as
// overlapping itself, and a count of 0 passes.
std::string MEM_HeapChecker::CheckLive(const MEM_Heap& heap, const void* const* pointers, const size_t* sizes,
                                       size_t count)
{
    std::vector<std::pair<const u8*, u32>> spans;
    spans.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (!heap.bIsLiveUserPointer(pointers[i]))
            return fault("%p (entry %zu) is no live block", pointers[i], i);
        const u32 usable = heap.uGetUserSizeFromUserAddress(pointers[i]);
        if (usable < sizes[i])
            return fault("%p (entry %zu) has %u usable bytes for %zu asked", pointers[i], i, usable, sizes[i]);
        spans.emplace_back(static_cast<const u8*>(pointers[i]), usable);
    }
    // Once sorted by address, any overlap shows up between some pair of neighbours, so comparing
    // adjacent spans is enough. Spans that merely touch are accepted.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i - 1].first + spans[i - 1].second > spans[i].first)
            return fault("%p overlaps %p", static_cast<const void*>(spans[i - 1].first),
                         static_cast<const void*>(spans[i].first));
    return {};
}

} // namespace QAN
