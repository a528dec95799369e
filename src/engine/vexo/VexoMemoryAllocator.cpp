/*
 * Passes the video library's allocation calls to the engine's aligned heap functions, choosing the
 * memory category from the allocation id.
 */
#include "engine/vexo/VexoMemoryAllocator.h"

#include "core/memory/Memory.h"

namespace QAN
{

MemoryId::QAN_ALLOCATOR_IDS VexoMemoryAllocator::getCategory(vexo::MemoryAllocID::IdVal id)
{
    switch (id)
    {
    case vexo::MemoryAllocID::Decoder_VPX:
        return MemoryId::mId_VexoCodecVpx;
    case vexo::MemoryAllocID::Decoder_MKVP:
        return MemoryId::mId_VexoMkvParser;
    case vexo::MemoryAllocID::Decoder_ReadBuffers:
        return MemoryId::mId_VexoReadBuffer;
    // Ids without a category of their own are charged to the general video one.
    default:
        return MemoryId::mId_Vexo;
    }
}

void* VexoMemoryAllocator::Allocate(size_t size, size_t alignment, const char*, uint32_t,
                                    vexo::MemoryAllocID::IdVal id)
{
    return Memory::alignedMallocCategory(size, alignment, getCategory(id), 0);
}

// No id arrives here, so unlike Allocate this passes no category on.
void* VexoMemoryAllocator::Reallocate(void* block, size_t size, size_t alignment, const char*, uint32_t)
{
    return Memory::alignedRealloc(block, size, alignment);
}

void VexoMemoryAllocator::Free(void* block, const char*, uint32_t) { Memory::alignedFree(block); }

} // namespace QAN
