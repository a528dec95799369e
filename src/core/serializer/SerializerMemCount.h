#pragma once

#include "core/Types.h"

namespace QAN
{

// Running size of the load-in-place block, counted by a writer while it
// writes: every string, array, tree-node pool and object that a reader will
// carve out of the block is added here, in the order the reader carves it,
// with the same sizes and alignments (this host's sizeof and alignof).
class SerializerMemCount
{
public:
    // Rounds the running size up to a multiple of `alignment` (a power of two).
    void align(u32 alignment);
    // Aligns, then adds `size`. A total beyond 32 bits saturates and marks the
    // count as overflowed: no block of that size can be described.
    void incrMemory(u64 size, u32 alignment);
    void reset()
    {
        m_memCount = 0;
        m_overflow = false;
    }
    bool hasOverflowed() const { return m_overflow; }

    u32 m_memCount = 0;
    bool m_overflow = false;
};

} // namespace QAN
