/*
 * Implements the bounded reads and the heap calls that the audio library makes through its stream
 * and allocator interfaces. Reads and seeks share one position, and a read past the end is cut
 * short instead of failing.
 */
#include "MemoryStream.h"

#include <cstdlib>
#include <cstring>

namespace aulocook
{

u64 MemoryStream::stream(void* buffer, u64 size)
{
    const u64 left = m_pos < m_bytes.size() ? m_bytes.size() - m_pos : 0;
    const u64 n = size < left ? size : left;
    // At the end of the bytes n is 0, and the copy is skipped without touching either pointer.
    if (n)
        std::memcpy(buffer, m_bytes.data() + m_pos, size_t(n));
    m_pos += n;
    return n;
}

u64 MemoryStream::seek(u64 position, int type)
{
    u64 target = 0;
    if (clampedSeekTarget(position, type, m_pos, m_bytes.size(), target))
        m_pos = target;
    return m_pos;
}

void* HostAllocator::malloc(u64 size, aulo::Memory::Type) { return std::malloc(size_t(size ? size : 1)); }
void HostAllocator::free(void* p) { std::free(p); }
void* HostAllocator::mallocAligned(u64 size, u64 alignment, aulo::Memory::Type)
{
    // aligned_alloc expects a multiple of the alignment: 33 bytes at alignment 32 become 64, and a
    // size of 0 takes one whole unit.
    const u64 rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(size_t(alignment), size_t(rounded ? rounded : alignment));
}
void HostAllocator::freeAligned(void* p) { std::free(p); }
void HostAllocator::memcpy(void* dst, const void* src, u64 size) { std::memcpy(dst, src, size_t(size)); }
void HostAllocator::memZero(void* dst, u64 size) { std::memset(dst, 0, size_t(size)); }
int HostAllocator::memcmp(const void* a, const void* b, u64 size) { return std::memcmp(a, b, size_t(size)); }

} // namespace aulocook
