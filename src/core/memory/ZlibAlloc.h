#pragma once

#include "core/Types.h"

// zlib's allocation glue. zqan_calloc and zqan_free have the shapes of zlib's
// zalloc and zfree and go in every z_stream the engine opens; they call the
// installed hooks, or the engine's C run-time functions without them.
extern "C"
{
using zqan_alloc_function = void* (*)(u32 count, u32 size);
using zqan_free_function = void (*)(void* pointer);

// Installs the hooks (null restores the defaults).
void zqan_set_alloc_functions(zqan_alloc_function allocate, zqan_free_function release);
// Null when count × size does not fit 32 bits (zlib's sizes are 32-bit).
void* zqan_calloc(void* opaque, unsigned int count, unsigned int size);
void zqan_free(void* opaque, void* pointer);

// The hooks the engine installs: count × size bytes in mId_Temporary (not
// zero-filled; null on overflow), released with Memory::free.
void* zqan_temporary_alloc(u32 count, u32 size);
void zqan_temporary_free(void* pointer);
}
