#pragma once

#include "core/Types.h"

namespace QAN
{

// One-shot inflate of a zlib stream whose uncompressed size is known from
// the bundle's table, and the bound on that size.
class Compress
{
public:
    // No deflate stream inflates to more than about 1032 times its size.
    static constexpr u64 MaxInflateRatio = 1032;

    // Whether `size` bytes can come out of `storedSize` stored bytes. A
    // larger announced size is damage, refused before it sizes a buffer.
    static bool isPlausibleSize(u64 storedSize, u64 size) { return size <= storedSize * MaxInflateRatio; }

    // Inflates `source` into `destination` (room for `capacity` bytes).
    // Answers the bytes written, 0 on any failure (destination too small,
    // damaged stream, out of memory); the destination is then undefined.
    static u32 uncompressBuffer(u8* destination, u32 capacity, const u8* source, u32 sourceLength);
};

} // namespace QAN
