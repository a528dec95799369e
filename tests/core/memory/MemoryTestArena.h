#pragma once

#include "core/Types.h"

namespace QAN
{
class MEM_Heap;
}

namespace memtest
{

// Test-owned memory for heaps: page-aligned, released at the end of the test.
class Arena
{
public:
    explicit Arena(size_t size);
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    u8* data() const { return m_memory; }
    size_t size() const { return m_size; }

private:
    size_t m_size;
    u8* m_memory;
};

// Allocates blocks of `size` bytes from the heap until it refuses; answers how
// many it gave (they stay allocated: the arena goes with the test).
u32 exhaust(QAN::MEM_Heap& heap, size_t size);

} // namespace memtest
