/*
 * Supplies heap tests with pattern-filled memory and counts how many blocks a heap still gives.
 */
#include "MemoryTestArena.h"

#include "core/memory/WII/MEM_Heap.h"

#include <cstdlib>
#include <cstring>

namespace memtest
{

// aligned_alloc wants a multiple of the alignment, so 5000 becomes 8192. m_size must be
// initialised before m_memory uses it.
Arena::Arena(size_t size)
    : m_size((size + 4095) & ~static_cast<size_t>(4095))
    , m_memory(static_cast<u8*>(std::aligned_alloc(4096, m_size)))
{
    std::memset(m_memory, 0xCD, m_size);
}

Arena::~Arena() { std::free(m_memory); }

u32 exhaust(QAN::MEM_Heap& heap, size_t size)
{
    u32 count = 0;
    while (heap.p_Alloc(size))
        ++count;
    return count;
}

} // namespace memtest
