/*
 * Records the memory type with each allocation so that freeBuffer, called directly or by the
 * destructor, can pick the matching release call. Freeing returns the block to its empty state,
 * ready for another allocateBuffer.
 */
#include "AuloEngine/Data/MemoryBlock.h"

namespace aulo
{

MemoryBlock::~MemoryBlock()
{
    if (m_freeBufferInDestructor)
        freeBuffer();
}

u64 MemoryBlock::getDataAlignment(MemoryType type)
{
    switch (type)
    {
    case xma2_aligned2048:
        return 2048;
    case ps3_aligned128:
        return 128;
    case wii_mem2_aligned32:
        return 32;
    case cafe_aligned64:
        return 64;
    default:
        return 1;
    }
}

bool MemoryBlock::allocateBuffer(u64 size, MemoryType type, Memory::Type allocationType)
{
    // freeBuffer picks its release call from this field, so it must match the case taken below.
    m_memoryType = type;
    switch (type)
    {
    case standard:
        m_buffer = Memory::malloc(size, allocationType);
        break;
    case wii_mem2_aligned32:
        m_buffer = Memory::mallocMem2Aligned32(size, allocationType);
        break;
    case xma2_aligned2048:
    case ps3_aligned128:
    case cafe_aligned64:
        m_buffer = Memory::mallocAligned(size, getDataAlignment(type), allocationType);
        break;
    default:
        m_buffer = nullptr;
        break;
    }
    if (m_buffer)
        m_size = size;
    // Set even when the allocation failed, since freeBuffer skips a null buffer.
    m_freeBufferInDestructor = true;
    return m_buffer != nullptr;
}

void MemoryBlock::freeBuffer()
{
    if (m_buffer)
    {
        switch (m_memoryType)
        {
        case wii_mem2_aligned32:
            Memory::freeMem2Aligned32(m_buffer);
            break;
        case xma2_aligned2048:
        case ps3_aligned128:
        case cafe_aligned64:
            Memory::freeAligned(m_buffer);
            break;
        default:
            Memory::free(m_buffer);
            break;
        }
    }
    m_size = 0;
    // Cleared so that a second call, such as the destructor's after an explicit free, releases
    // nothing.
    m_buffer = nullptr;
    m_memoryType = standard;
}

} // namespace aulo
