/*
 * Detects the host's byte order and moves 32-bit words to and from buffers in a fixed order. The
 * shifts work on values, so a buffer needs four bytes but no alignment.
 */
#include "core/Endian.h"

#include <cstring>

namespace QAN
{

namespace
{
u32 firstByteOfOne()
{
    const u32 one = 1;
    u8 first = 0;
    // Copies the byte at the lowest address, which is 1 only if the low byte comes first.
    std::memcpy(&first, &one, 1);
    return first;
}
} // namespace

const u32 Endian::m_isLittleEndian = firstByteOfOne();

u32 Endian::loadLittle32(const void* bytes)
{
    const u8* b = static_cast<const u8*>(bytes);
    return static_cast<u32>(b[0]) | (static_cast<u32>(b[1]) << 8) | (static_cast<u32>(b[2]) << 16) |
           (static_cast<u32>(b[3]) << 24);
}

void Endian::storeLittle32(void* bytes, u32 value)
{
    u8* b = static_cast<u8*>(bytes);
    // Low byte first: 0x11223344 is stored as 44 33 22 11.
    b[0] = static_cast<u8>(value);
    b[1] = static_cast<u8>(value >> 8);
    b[2] = static_cast<u8>(value >> 16);
    b[3] = static_cast<u8>(value >> 24);
}

u32 Endian::loadBig32(const void* bytes)
{
    const u8* in = static_cast<const u8*>(bytes);
    return (u32(in[0]) << 24) | (u32(in[1]) << 16) | (u32(in[2]) << 8) | u32(in[3]);
}

void Endian::storeBig32(void* bytes, u32 value)
{
    u8* out = static_cast<u8*>(bytes);
    out[0] = u8(value >> 24);
    out[1] = u8(value >> 16);
    out[2] = u8(value >> 8);
    out[3] = u8(value);
}

} // namespace QAN
