#pragma once

#include "core/memory/Memory.h"

// The hook functions that Memory's pointers take. Blocks of one family must
// never reach the hooks of another: start-up switches the hooks before the
// first allocation.
namespace QAN
{

// Platform-independent defaults, the hooks' initial values. The malloc,
// category and free hooks (which have no setters) end in the engine's
// C run-time functions (MEM_Malloc...). The aligned ones keep, on top of a
// mallocCategory block, the raw pointer in the 8 bytes before the result and
// the requested size in the 8 bytes before those.
void* defaultRealloc(void* pointer, size_t size);
void* defaultMalloc(size_t size);
void* defaultMallocCategory(size_t size, MemoryId::QAN_ALLOCATOR_IDS category);
void defaultFree(void* pointer);
// Null for an alignment that is not a power of two.
void* defaultAlignedMalloc(size_t size, size_t alignment);
void* defaultAlignedMallocCategory(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 extra);
void* defaultAlignedRealloc(void* pointer, size_t size, size_t alignment);
void defaultAlignedFree(void* pointer);

// Console hooks: the program's two-heap manager. Host blocks are at least
// 16-byte aligned; the extra word is ignored.
void* wii_Realloc(void* pointer, size_t size);
void* wii_AlignedMalloc(size_t size, size_t alignment);
void* wii_AlignedMallocCategory(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 extra);
void* wii_AlignedRealloc(void* pointer, size_t size, size_t alignment);
void wii_AlignedFree(void* pointer);

// Sanitizer builds (QAN_HOST_ALLOCATOR): the host allocator.
void* host_Realloc(void* pointer, size_t size);
void* host_AlignedMalloc(size_t size, size_t alignment);
void* host_AlignedMallocCategory(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 extra);
void* host_AlignedRealloc(void* pointer, size_t size, size_t alignment);
void host_AlignedFree(void* pointer);

} // namespace QAN
