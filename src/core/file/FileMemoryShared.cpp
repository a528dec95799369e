/*
 * Serves a zeroed memory block of fixed size through the File interface. Both reads, write and
 * seek share one position, while writeStream takes its own offset, so a filling thread does not
 * disturb the readers' place. Each of them holds the file's mutex for its whole check and copy.
 * The position stays within the length, which keeps every "length minus position" below from
 * wrapping.
 */
#include "core/file/FileMemoryShared.h"

#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"

#include <cstring>

namespace QAN
{

FileMemoryShared::FileMemoryShared(u64 size)
{
    if (size == 0 || size > 0xFFFFFFFFull)
        return;
    m_pData = static_cast<u8*>(Memory::callocCategory(1, static_cast<size_t>(size), MemoryId::mId_Unknown));
    // The length is set only once the block exists. After a failed allocation it stays 0, so the
    // bounds checks turn down any transfer before the null pointer is used.
    if (m_pData)
        m_length = size;
}

FileMemoryShared::~FileMemoryShared()
{
    if (m_isOwnerData && m_pData)
        Memory::free(m_pData);
}

bool FileMemoryShared::read(void* buffer, u32 size, u32* readCount)
{
    csAutoLock lock(m_cs);
    // The position never passes the length (seeks clamp), so this cannot wrap.
    const u64 left = m_length - m_currentPosition;
    // The cast happens only when left is no larger than size, so it fits in 32 bits. With length
    // 100 and position 90, a request for 32 gives 10.
    const u32 n = size < left ? size : static_cast<u32>(left);
    // A request for 0 bytes is false here, while the uncounted read answers true to it.
    if (n == 0 || !buffer)
    {
        if (readCount)
            *readCount = 0;
        return false;
    }
    std::memcpy(buffer, m_pData + m_currentPosition, n);
    m_currentPosition += n;
    if (readCount)
        *readCount = n;
    return true;
}

bool FileMemoryShared::read(void* buffer, u32 size)
{
    csAutoLock lock(m_cs);
    if (size > m_length - m_currentPosition || (size && !buffer))
        return false;
    // A null buffer is accepted with size 0, and memcpy must not be given null even for zero
    // bytes.
    if (size)
        std::memcpy(buffer, m_pData + m_currentPosition, size);
    m_currentPosition += size;
    return true;
}

bool FileMemoryShared::write(const void* buffer, u32 size, u32* writtenCount)
{
    csAutoLock lock(m_cs);
    if (writtenCount)
        *writtenCount = 0;
    if (size > m_length - m_currentPosition || (size && !buffer))
        return false;
    if (size)
        std::memcpy(m_pData + m_currentPosition, buffer, size);
    m_currentPosition += size;
    if (writtenCount)
        *writtenCount = size;
    return true;
}

u64 FileMemoryShared::seek(s64 offset, u16 mode)
{
    csAutoLock lock(m_cs);
    // Lengths are below 4 GiB, so every operand fits in s64 without overflow
    // once the offset is clamped to the same range.
    const s64 length = static_cast<s64>(m_length);
    const s64 limit = static_cast<s64>(0xFFFFFFFFll);
    const s64 step = offset < -limit ? -limit : (offset > limit ? limit : offset);
    s64 target;
    switch (mode)
    {
    case SEEKMODE_BEGIN:
        target = step;
        break;
    case SEEKMODE_CURRENT:
        target = static_cast<s64>(m_currentPosition) + step;
        break;
    case SEEKMODE_END:
        // With length 100, offset 10 gives 90; offset -5 gives 105, which the clamp below cuts to
        // 100.
        target = length - step;
        break;
    default:
        return m_currentPosition;
    }
    target = target < 0 ? 0 : (target > length ? length : target);
    m_currentPosition = static_cast<u64>(target);
    return m_currentPosition;
}

bool FileMemoryShared::writeStream(u32 offset, const u8* data, u32 size)
{
    csAutoLock lock(m_cs);
    // The offset is tested first so that the subtraction cannot wrap. With length 100 and offset
    // 96, 4 bytes fit and 8 are refused.
    if (offset > m_length || size > m_length - offset || (size && !data))
        return false;
    if (size)
        std::memcpy(m_pData + offset, data, size);
    return true;
}

u64 FileMemoryShared::getPosition() const
{
    csAutoLock lock(m_cs);
    return m_currentPosition;
}

} // namespace QAN
