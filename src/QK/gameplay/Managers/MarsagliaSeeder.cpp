#include "QK/gameplay/Managers/MarsagliaSeeder.h"

namespace QAN
{

void MarsagliaSeeder::reset(u32 a, u32 b)
{
    m_x = 123456789u + a;
    m_y = 362436069u;
    m_z = 521288629u + b;
}

u32 MarsagliaSeeder::GetU32()
{
    u32 t = m_x ^ (m_x << 16);
    t ^= t >> 5;
    m_x = m_y;
    m_y = m_z;
    m_z = t ^ (t << 1) ^ m_x ^ m_y;
    return (m_z >> 1) | ((m_z & 0x80u) << 24);
}

u32 MarsagliaSeeder::GetU32(u32 max)
{
    // The whole range has no modulus that fits 32 bits.
    const u32 value = GetU32();
    return max == 0xFFFFFFFFu ? value : value % (max + 1);
}

} // namespace QAN
