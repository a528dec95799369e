/*
 * Adds up block sizes in 64 bits and stores them in 32, saturating when they do not fit.
 */
#include "core/serializer/SerializerMemCount.h"

namespace QAN
{

void SerializerMemCount::align(u32 alignment)
{
    if (alignment <= 1)
        return;
    const u64 mask = static_cast<u64>(alignment) - 1;
    // With a count of 13 and alignment 8, 20 is masked down to 16.
    const u64 aligned = (static_cast<u64>(m_memCount) + mask) & ~mask;
    if (aligned > 0xFFFFFFFFu)
    {
        m_memCount = 0xFFFFFFFFu;
        m_overflow = true;
        return;
    }
    m_memCount = static_cast<u32>(aligned);
}

void SerializerMemCount::incrMemory(u64 size, u32 alignment)
{
    align(alignment);
    const u64 total = static_cast<u64>(m_memCount) + size;
    if (total > 0xFFFFFFFFu)
    {
        m_memCount = 0xFFFFFFFFu;
        // The flag stays set until reset.
        m_overflow = true;
        return;
    }
    m_memCount = static_cast<u32>(total);
}

} // namespace QAN
