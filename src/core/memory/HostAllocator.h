#pragma once

#include "core/Types.h"

namespace QAN
{

// Alignment of every block the engine hands to C++ objects on the host
// (alignof(max_align_t) on x86-64); the console's heaps gave 4.
inline constexpr size_t MEM_HOST_ALIGNMENT = 16;

// The host's allocator behind the engine's hooks in sanitizer builds
// (QAN_HOST_ALLOCATOR), so that the sanitizers see every block. The answers
// match the heaps': null for 0 bytes, for 0x8000000 bytes or more and for an
// alignment that is not a power of two; blocks are at least 16-byte aligned
// and any of them may be given to hostFree.
void* hostAlloc(size_t size, size_t alignment);
// Null pointer: hostAlloc. Size 0: frees, null. Failure keeps the old block.
void* hostRealloc(void* pointer, size_t size, size_t alignment);
void hostFree(void* pointer);

} // namespace QAN
