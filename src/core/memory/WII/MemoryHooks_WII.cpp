/*
 * Offers one set of allocation hooks twice: the wii_ functions forward to the program's
 * MEM_Manager, the host_ functions to the host allocator. Each wii_ call loads the instance
 * pointer anew, so before s_Create and after s_Destroy allocations answer null and frees do
 * nothing. Blocks must be freed or resized through the family that allocated them.
 */
#include "core/memory/HostAllocator.h"
#include "core/memory/MemoryHooks.h"
#include "core/memory/WII/MEM_Manager.h"

#include <algorithm>

namespace QAN
{

// ---------------------------------------------------------------- console hooks

void* wii_Realloc(void* pointer, size_t size)
{
    MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire);
    return manager ? manager->p_ReallocAlign(pointer, size, MEM_HOST_ALIGNMENT) : nullptr;
}

void* wii_AlignedMalloc(size_t size, size_t alignment)
{
    // mId_Unknown has no MEM1 rule, so these blocks try MEM2 first unless the thread pushed a
    // flag.
    return wii_AlignedMallocCategory(size, alignment, MemoryId::mId_Unknown, 0);
}

void* wii_AlignedMallocCategory(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 /*extra*/)
{
    MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire);
    if (!manager)
        return nullptr;
    // Alignment is only ever raised: with a 16-byte minimum, a request for 4 gets 16 and one for
    // 64 keeps 64.
    return manager->p_AllocAlignExt(size, std::max(alignment, MEM_HOST_ALIGNMENT),
                                    ComputeMemFlagStrategie(size, category));
}

void* wii_AlignedRealloc(void* pointer, size_t size, size_t alignment)
{
    MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire);
    // No category is passed: a live block is first resized within its own heap and moves to the
    // other only if that fails.
    return manager ? manager->p_ReallocAlign(pointer, size, std::max(alignment, MEM_HOST_ALIGNMENT)) : nullptr;
}

void wii_AlignedFree(void* pointer)
{
    if (MEM_Manager* manager = MEM_Manager::ms_pInstance.load(std::memory_order_acquire))
        manager->Free(pointer);
}

// ---------------------------------------------------------------- host hooks

void* host_Realloc(void* pointer, size_t size) { return hostRealloc(pointer, size, MEM_HOST_ALIGNMENT); }

void* host_AlignedMalloc(size_t size, size_t alignment) { return hostAlloc(size, alignment); }

void* host_AlignedMallocCategory(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS /*category*/,
                                 u32 /*extra*/)
{
    return hostAlloc(size, alignment);
}

void* host_AlignedRealloc(void* pointer, size_t size, size_t alignment)
{
    return hostRealloc(pointer, size, alignment);
}

void host_AlignedFree(void* pointer) { hostFree(pointer); }

} // namespace QAN
