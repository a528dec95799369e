/*
 * Forwards C-style memory calls to MemoryInterface, with separate categories for the vpx and mkvp
 * blocks. A block obtained here must also be resized and freed here, as it belongs to that
 * allocator and not to the C heap.
 */
#include "private/decoder/webm/DecoderWebM_Memory.h"

#include "private/system/Memory.h"

#include <cstring>

namespace vexo
{
namespace DecoderWebM_Memory
{

void InitializeMemoryInterface() {}

void ShutdownMemoryInterface() {}

void* vexo_vpx_malloc(size_t size)
{
    return MemoryInterface::Allocate(size, MemoryInterface::GetDefaultAlignment(), __FILE__, __LINE__,
                                     MemoryAllocID::Decoder_VPX);
}

// The limit is found by division because the product itself would already have wrapped: with a
// 64-bit size_t, 2^61 items of 16 bytes would come out as 0. A size of zero skips the division.
void* vexo_vpx_calloc(size_t count, size_t size)
{
    // A product that does not fit is refused rather than wrapped.
    if (size != 0 && count > static_cast<size_t>(-1) / size)
        return nullptr;
    void* block = vexo_vpx_malloc(count * size);
    if (block)
        std::memset(block, 0, count * size);
    return block;
}

void* vexo_vpx_realloc(void* pointer, size_t size)
{
    // Null acts as a plain allocation, as with C's realloc, and goes through vexo_vpx_malloc
    // because Reallocate is given no category.
    if (!pointer)
        return vexo_vpx_malloc(size);
    return MemoryInterface::Reallocate(pointer, size, MemoryInterface::GetDefaultAlignment(), __FILE__, __LINE__);
}

void vexo_vpx_free(void* pointer) { MemoryInterface::Free(pointer, __FILE__, __LINE__); }

void* vexo_vpx_memcpy(void* destination, const void* source, size_t size)
{
    return std::memcpy(destination, source, size);
}

void* vexo_vpx_memset(void* destination, int value, size_t size) { return std::memset(destination, value, size); }

void* vexo_vpx_memmove(void* destination, const void* source, size_t size)
{
    return std::memmove(destination, source, size);
}

void* vexo_mkvp_malloc(size_t size)
{
    return MemoryInterface::Allocate(size, MemoryInterface::GetDefaultAlignment(), __FILE__, __LINE__,
                                     MemoryAllocID::Decoder_MKVP);
}

void vexo_mkvp_free(void* pointer) { MemoryInterface::Free(pointer, __FILE__, __LINE__); }

} // namespace DecoderWebM_Memory
} // namespace vexo
