/*
 * Serves the engine's allocation requests from the C library, after applying the size and
 * alignment limits. Blocks come from posix_memalign or realloc, so std::free can release them all.
 */
#include "core/memory/HostAllocator.h"

#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace QAN
{

namespace
{
// The heaps' limit, kept so that both builds answer alike.
constexpr size_t MAX_REQUEST = 0x8000000;
} // namespace

void* hostAlloc(size_t size, size_t alignment)
{
    if (size == 0 || size >= MAX_REQUEST)
        return nullptr;
    // Raising to 16 first also meets posix_memalign's demand for a multiple of the pointer size.
    alignment = std::max(alignment, MEM_HOST_ALIGNMENT);
    if (!std::has_single_bit(alignment))
        return nullptr;
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size) != 0)
        return nullptr;
    return block;
}

void* hostRealloc(void* pointer, size_t size, size_t alignment)
{
    if (!pointer)
        return hostAlloc(size, alignment);
    if (size == 0)
    {
        std::free(pointer);
        return nullptr;
    }
    if (size >= MAX_REQUEST)
        return nullptr;
    // The C realloc keeps the host's natural alignment only.
    if (alignment <= MEM_HOST_ALIGNMENT)
        return std::realloc(pointer, size);
    void* block = hostAlloc(size, alignment);
    if (block)
    {
        // The old request size is not recorded, so the usable size bounds the copy and keeps the
        // read inside the old block when growing.
        std::memcpy(block, pointer, std::min(malloc_usable_size(pointer), size));
        std::free(pointer);
    }
    return block;
}

void hostFree(void* pointer) { std::free(pointer); }

} // namespace QAN
