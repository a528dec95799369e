/*
 * Routes zlib's allocations to the installed hooks, or to QAN::MEM_Calloc and QAN::MEM_Free while
 * none are set. The release function is chosen when a block is freed, not remembered from its
 * allocation, so a pair of hooks must stay in place until the blocks it gave out are back.
 */
#include "core/memory/ZlibAlloc.h"

#include "core/memory/Memory.h"
#include "core/memory/WII/MEM_Manager.h"

#include <atomic>

namespace
{
// Installed once at start-up, read by whichever thread inflates.
std::atomic<zqan_alloc_function> s_allocate{nullptr};
std::atomic<zqan_free_function> s_release{nullptr};

// Multiplies in 64 bits, since a 32-bit product would wrap: 65536 × 65536 would become 0 and pass,
// whereas 65535 × 65537 is 0xFFFFFFFF and just fits.
bool productFits32(u32 count, u32 size) { return static_cast<u64>(count) * size <= 0xFFFFFFFFull; }
} // namespace

extern "C"
{

void zqan_set_alloc_functions(zqan_alloc_function allocate, zqan_free_function release)
{
    s_allocate.store(allocate, std::memory_order_release);
    s_release.store(release, std::memory_order_release);
}

void* zqan_calloc(void* /*opaque*/, unsigned int count, unsigned int size)
{
    if (!productFits32(count, size))
        return nullptr;
    if (zqan_alloc_function allocate = s_allocate.load(std::memory_order_acquire))
        return allocate(count, size);
    return QAN::MEM_Calloc(count, size);
}

void zqan_free(void* /*opaque*/, void* pointer)
{
    if (zqan_free_function release = s_release.load(std::memory_order_acquire))
        release(pointer);
    else
        QAN::MEM_Free(pointer);
}

void* zqan_temporary_alloc(u32 count, u32 size)
{
    if (!productFits32(count, size))
        return nullptr;
    return QAN::Memory::mallocCategory(static_cast<size_t>(count) * size, QAN::MemoryId::mId_Temporary);
}

void zqan_temporary_free(void* pointer) { QAN::Memory::free(pointer); }
}
