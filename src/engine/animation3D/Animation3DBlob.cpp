/*
 * Owns one aligned block of bytes, filled by copy or from an archive. Both ways free the old block
 * first and set m_size only after the allocation succeeded, so a null m_data goes with size 0.
 */
#include "engine/animation3D/Animation3DBlob.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"

#include <cstring>

namespace QAN
{

void Animation3DBlob::reset()
{
    if (m_data)
        Memory::alignedFree(m_data);
    m_data = nullptr;
    m_size = 0;
}

bool Animation3DBlob::assign(const u8* data, u32 size, u32 category)
{
    // The old block goes before the copy, so `data` must not point into this blob.
    reset();
    if (size == 0)
        return true;
    m_data = static_cast<u8*>(Memory::alignedMallocCategory(size, 16, MemoryId::QAN_ALLOCATOR_IDS(category)));
    if (!m_data)
        return false;
    m_size = size;
    std::memcpy(m_data, data, size);
    return true;
}

bool Animation3DBlob::serialize(ArchiveMemory& archive, u32 category)
{
    u32 size = m_size;
    if (!archive.isReading())
    {
        archive.serialize(size);
        if (size)
            archive.serializeBuffer(m_data, size);
        return !archive.hasError();
    }
    reset();
    if (!archive.serializeCount(size, 1))
        return false;
    if (size == 0)
        return true;
    m_data = static_cast<u8*>(Memory::alignedMallocCategory(size, 16, MemoryId::QAN_ALLOCATOR_IDS(category)));
    if (!m_data)
        return false;
    m_size = size;
    archive.serializeBuffer(m_data, size);
    if (!archive.hasError())
        return true;
    // A short read leaves the block partly filled; it is dropped so that the blob reads as empty.
    reset();
    return false;
}

u16 Animation3DBlob::readU16BE(u32 offset) const
{
    if (!m_data || offset + 2 > m_size)
        return 0;
    // Bytes 0x01, 0x02 give 0x0102 on any host.
    return u16(u16(m_data[offset]) << 8 | m_data[offset + 1]);
}

} // namespace QAN
