/*
 * Hands out pieces of one block by moving an offset forward; pieces are not given back singly, and
 * setBlock or reset starts afresh.
 */
#include "core/serializer/SerializerAlocator.h"

#include "core/strings/String8.h"

namespace QAN
{

void SerializerAlocator::reset()
{
    m_memIndex = 0;
    m_memBuffer = nullptr;
    m_memSize = 0;
    m_loadInPlace = false;
}

void SerializerAlocator::setBlock(char* block, u32 size)
{
    m_memIndex = 0;
    m_memBuffer = block;
    // Without a block the size counts as 0, whatever was passed.
    m_memSize = block ? size : 0;
    m_loadInPlace = true;
}

bool SerializerAlocator::owns(const void* p) const
{
    if (!m_memBuffer || !p)
        return false;
    const uPtr address = reinterpret_cast<uPtr>(p);
    const uPtr begin = reinterpret_cast<uPtr>(m_memBuffer);
    // Testing the start first keeps the subtraction from wrapping; the block's end is outside.
    return address >= begin && address - begin < m_memSize;
}

void* SerializerAlocator::carve(u64 size, u32 alignment)
{
    if (!m_loadInPlace || !m_memBuffer)
        return nullptr;
    // Aligned on the address itself: a block handed in by a caller may be
    // less aligned than the writer assumed, and an object must never be.
    const uPtr base = reinterpret_cast<uPtr>(m_memBuffer);
    const uPtr mask = alignment > 1 ? static_cast<uPtr>(alignment) - 1 : 0;
    // Base 0x1004, index 3 and alignment 8 give 0x1008, so the offset is 4.
    const uPtr at = (base + m_memIndex + mask) & ~mask;
    const u64 offset = at - base;
    // Comparing with the remaining space avoids a sum that could overflow.
    if (offset > m_memSize || size > m_memSize - offset)
        return nullptr;
    m_memIndex = static_cast<u32>(offset + size);
    return m_memBuffer + offset;
}

char* SerializerAlocator::allocString8(String8& s, u32 length)
{
    // Widened first, so the terminator's extra byte cannot wrap the length.
    char* text = static_cast<char*>(carve(static_cast<u64>(length) + 1, 1));
    if (!text)
        return nullptr;
    text[length] = 0;
    s.setLoadInPlace(text, length);
    return text;
}

} // namespace QAN
