#pragma once

#include "core/Types.h"

namespace QAN
{

// The check value stored with the game's save: CRC-32 with polynomial
// 0x04C11DB7 taken most significant bit first, started at all ones and
// complemented at the end. Zero bytes give 0; "123456789" gives 0xFC891918.
class CRC
{
public:
    // Byte-at-a-time table, all zero until the first computation builds it.
    static u32 crc32_table[256];

    static void init();
    // A length of 0 or less reads nothing.
    static u32 compute32(const u8* data, int length);
};

} // namespace QAN
