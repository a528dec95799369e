#pragma once

#include "core/Types.h"

#include <string>

namespace QAN
{

class MEM_Heap;

// Consistency checker of a MEM_Heap, for tests and debugging. It walks the
// whole heap, so it is slow; it allocates from the host, never from the heap
// it inspects. Every check answers an empty string when all holds, else a
// description of the first fault found.
class MEM_HeapChecker
{
public:
    struct Stats
    {
        u32 allocatedBlocks = 0;
        u32 allocatedBytes = 0; // headers included
        u32 freeBlocks = 0;
        u32 freeBytes = 0;
        u32 sliverBlocks = 0; // free blocks smaller than two granules
        u32 pools = 0;
        u32 emptyPools = 0;
        u32 fullPools = 0;
        u32 availablePools = 0;
        u32 usedElements = 0;
    };

    // The block area tiles [begin, pool boundary) exactly on the granule
    // grid, the live-block bitmap marks exactly the allocated blocks, no free
    // list entry reaches into a used block, the pseudo block
    // closes it, before-free bits and free blocks' last words are right, no
    // two free blocks touch, every free block is in the list of its class and
    // nothing else is, the class bitmap matches the lists, every pool is in
    // exactly one list that fits its state, pool bitmaps carry no bits past
    // their last element, and all bytes add up to the heap size.
    static std::string Check(const MEM_Heap& heap, Stats* stats = nullptr);

    // Each pointer is a live block or element of the heap with at least its
    // size usable, and no two of them overlap.
    static std::string CheckLive(const MEM_Heap& heap, const void* const* pointers, const size_t* sizes, size_t count);
};

} // namespace QAN
