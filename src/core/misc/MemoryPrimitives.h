#pragma once

#include "core/Types.h"

// Copy and fill through which every engine copy and fill goes. Same contract
// as the C library's memcpy and memset: forward only, overlapping ranges are
// not supported by the copy, n may be 0 (the pointers are then not touched).
void WII_memcpy(void* dst, const void* src, u32 n);
// Fills n bytes with the low byte of `value`.
void WII_memset(void* dst, int value, u32 n);

inline void QAN_Memcpy(void* dst, const void* src, u32 n)
{
    WII_memcpy(dst, src, n);
}

inline void QAN_MemSet(void* dst, int value, u32 n)
{
    WII_memset(dst, value, n);
}
