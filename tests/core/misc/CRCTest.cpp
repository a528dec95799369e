#include "core/misc/CRC.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace QAN;

TEST(CRC, CheckValuesOfTheSaveChecksum)
{
    struct Case
    {
        const char* text;
        int length;  // -1: the text's own length
        u32 crc;
    };
    // The published check value of this CRC for "123456789"; the empty and
    // the negative length read nothing.
    const Case cases[] = {
        {"123456789", -1, 0xFC891918u},
        {"", 0, 0x00000000u},
        {"123456789", -5, 0x00000000u},
    };
    for (const Case& c : cases)
    {
        const int length = c.length < 0 && c.crc != 0 ? int(std::strlen(c.text)) : c.length;
        EXPECT_EQ(CRC::compute32(reinterpret_cast<const u8*>(c.text), length), c.crc) << c.text << " " << c.length;
    }
    // The table is built: entry 1 is the polynomial itself.
    EXPECT_EQ(CRC::crc32_table[1], 0x04C11DB7u);
    EXPECT_EQ(CRC::crc32_table[0], 0u);
}

TEST(CRC, HighBytesCountAsUnsigned)
{
    // A bit-at-a-time reference straight from the definition, over every
    // byte value: the table form must agree, bytes 0x80..0xFF included.
    u8 bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = u8(255 - i);
    u32 reference = 0xFFFFFFFFu;
    for (u8 b : bytes)
    {
        reference ^= u32(b) << 24;
        for (int bit = 0; bit < 8; ++bit)
            reference = (reference & 0x80000000u) ? (reference << 1) ^ 0x04C11DB7u : reference << 1;
    }
    EXPECT_EQ(CRC::compute32(bytes, 256), ~reference);
}
