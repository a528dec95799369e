/*
 * Streams a packed colour alpha first by rotating it: 0x11223344 travels as 0x44112233.
 */
#include "core/ColorInteger.h"

#include "core/archive/ArchiveMemory.h"

namespace QAN
{

void ColorInteger::serialize(ArchiveMemory& archive)
{
    u32 word = (m_color >> 8) | (m_color << 24);
    archive.serialize(word);
    if (archive.isReading())
        m_color = (word << 8) | (word >> 24);
}

} // namespace QAN
