#include "core/misc/MemoryPrimitives.h"

#include <cstring>

// The console versions copy 32-byte cache blocks that they zero first rather
// than read, with 8-byte moves where the source alignment allows. None of that
// helps on the host: its C library already picks vector copies by size and
// alignment, and there is no block-zero instruction to save a read. So both
// forward to it; only the results matter, and they are the same. The length
// test keeps memcpy/memset away from the null pointers that callers may pass
// with an empty range (the C functions declare their pointers non-null).
void WII_memcpy(void* dst, const void* src, u32 n)
{
    if (n != 0)
        std::memcpy(dst, src, n);
}

void WII_memset(void* dst, int value, u32 n)
{
    if (n != 0)
        std::memset(dst, static_cast<unsigned char>(value), n);
}
