#include "core/misc/CRC.h"

namespace QAN
{

u32 CRC::crc32_table[256] = {};

void CRC::init()
{
    for (u32 i = 0; i < 256; ++i)
    {
        u32 value = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
        crc32_table[i] = value;
    }
}

u32 CRC::compute32(const u8* data, int length)
{
    // Built once, on first use, whichever thread gets there first.
    static const bool s_built = (init(), true);
    (void)s_built;
    u32 h = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i)
        h = (h << 8) ^ crc32_table[u8(data[i]) ^ (h >> 24)];
    return ~h;
}

} // namespace QAN
