#pragma once

#include "core/Types.h"

#include <atomic>

namespace QAN
{

// Heap-choice flag bits of an allocation.
enum MEM_Flag : u32
{
    MEM_FLAG_MEM1 = 1,          // heap 0 first
    MEM_FLAG_MEM2 = 2,          // heap 1 first (ignored with MEM_FLAG_MEM1)
    MEM_FLAG_NO_FALLBACK = 4,   // never the other heap
    MEM_FLAG_SHRINK_IN_PLACE = 8, // a reallocation may shrink the block in place
};

// A thread's stack of heap-choice flags. Entry 0 is the base and holds 0;
// the stack and the current flag are touched only by their own thread.
// m_bIsUsed is claimed by the registering thread and read by others, hence
// atomic.
class MEM_FlagStack
{
public:
    static constexpr u32 DEPTH = 8;

    // Makes `flag` current and pushes it. Refused (logged, stack unchanged)
    // when DEPTH - 1 pushes are already outstanding.
    bool Push(u32 flag);
    // Makes the entry below current again; at the base the flag stays 0.
    void Pop();
    // Back to the base with flag 0.
    void Reset();

    u32 m_Stack[DEPTH] = {};
    u32 m_Index = 0;
    u32 m_Flag = 0;
    std::atomic<bbool> m_bIsUsed{0};
};

} // namespace QAN
