/*
 * Passes the library's memory requests to the single client allocator held in ms_allocator. A
 * block has to be freed while its allocator is still installed, because after uninit the free
 * calls return without doing anything. The byte operations differ from the allocations: with no
 * allocator they fall back to the C library and still work.
 */
#include "AuloEngine/System/AuloMemory.h"

#include <cstring>

namespace aulo
{

// A plain pointer without synchronisation, so init must finish before other threads allocate.
Allocator* Memory::ms_allocator = nullptr;

void Memory::init(Allocator* allocator) { ms_allocator = allocator; }
void Memory::uninit() { ms_allocator = nullptr; }

void* Memory::malloc(u64 size, Type type) { return ms_allocator ? ms_allocator->malloc(size, type) : nullptr; }

void Memory::free(void* p)
{
    if (ms_allocator && p)
        ms_allocator->free(p);
}

void* Memory::mallocAligned(u64 size, u64 alignment, Type type)
{
    return ms_allocator ? ms_allocator->mallocAligned(size, alignment, type) : nullptr;
}

void Memory::freeAligned(void* p)
{
    if (ms_allocator && p)
        ms_allocator->freeAligned(p);
}

void* Memory::mallocMem2Aligned32(u64 size, Type type)
{
    return ms_allocator ? ms_allocator->mallocMem2Aligned32(size, type) : nullptr;
}

void Memory::freeMem2Aligned32(void* p)
{
    if (ms_allocator && p)
        ms_allocator->freeMem2Aligned32(p);
}

u64 Memory::getUsedSize() { return ms_allocator ? ms_allocator->getUsedSize() : 0; }

void Memory::memcpy(void* dst, const void* src, u64 size)
{
    // A size of 0 skips std::memcpy, which requires valid pointers even when it copies nothing.
    if (ms_allocator)
        ms_allocator->memcpy(dst, src, size);
    else if (size)
        std::memcpy(dst, src, size);
}

void Memory::memZero(void* dst, u64 size)
{
    if (ms_allocator)
        ms_allocator->memZero(dst, size);
    else if (size)
        std::memset(dst, 0, size);
}

int Memory::memcmp(const void* a, const void* b, u64 size)
{
    if (ms_allocator)
        return ms_allocator->memcmp(a, b, size);
    return size ? std::memcmp(a, b, size) : 0;
}

} // namespace aulo
