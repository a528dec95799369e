#pragma once

// Allocation hooks that charge the codec libraries' memory to the client's
// allocator under the Decoder_VPX and Decoder_MKVP categories.
//
// The installed libvpx and libwebm offer no way to set allocation functions,
// so installing and removing the hooks does nothing and both libraries use
// the C run-time's heap; the hooks stay ready for a library that takes them
// and are called in the factory's order of set-up and tear-down.

#include <cstddef>

namespace vexo
{
namespace DecoderWebM_Memory
{

void InitializeMemoryInterface();
void ShutdownMemoryInterface();

void* vexo_vpx_malloc(size_t size);
// Zero-filled; the fill applies only to a block that was obtained.
void* vexo_vpx_calloc(size_t count, size_t size);
void* vexo_vpx_realloc(void* pointer, size_t size);
void vexo_vpx_free(void* pointer);
void* vexo_vpx_memcpy(void* destination, const void* source, size_t size);
void* vexo_vpx_memset(void* destination, int value, size_t size);
void* vexo_vpx_memmove(void* destination, const void* source, size_t size);
void* vexo_mkvp_malloc(size_t size);
void vexo_mkvp_free(void* pointer);

} // namespace DecoderWebM_Memory
} // namespace vexo
