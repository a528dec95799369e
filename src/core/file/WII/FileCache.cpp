#include "core/file/WII/FileCache.h"

#include "core/file/File.h"
#include "core/memory/Memory.h"

#include <cstring>

namespace QAN
{

namespace
{
// The drive's rules: transfers land on 32-byte boundaries, are multiples of
// 32 bytes long and start on 4-byte file positions.
constexpr u32 BufferAlignment = 32;
constexpr u32 LengthGranule = 32;
constexpr u32 OffsetGranule = 4;

u64 roundUp(u64 value, u32 granule) { return (value + granule - 1) / granule * granule; }
} // namespace

FileCache::FileCache(u32 blockSize, u32 fileLength, HwReader* reader)
    : m_cacheBlockSize(blockSize), m_cache(nullptr), m_fileLength(fileLength), m_hwReader(reader)
{
    if (blockSize != 0 && blockSize % LengthGranule == 0)
        m_cache = static_cast<u8*>(Memory::alignedMallocCategory(blockSize, BufferAlignment, MemoryId::mId_FileCache));
    if (m_cache)
        std::memset(m_cache, 0, blockSize);
}

FileCache::~FileCache()
{
    if (m_cache)
        Memory::alignedFree(m_cache);
}

u32 FileCache::read(u8* buffer, u32 size)
{
    const u32 n = size < m_cachecount ? size : m_cachecount;
    if (n == 0)
        return 0;
    const u32 offset = m_cacheBlockSize - m_cachesize + (m_readpos - m_cachepos);
    std::memcpy(buffer, m_cache + offset, n);
    m_cachecount -= n;
    m_readpos += n;
    return n;
}

u64 FileCache::seek(s64 offset, u16 mode)
{
    s64 target;
    switch (mode)
    {
    case SEEKMODE_BEGIN:
        target = offset;
        break;
    case SEEKMODE_CURRENT:
        target = static_cast<s64>(m_readpos) + offset;
        break;
    case SEEKMODE_END:
        target = static_cast<s64>(m_fileLength) - offset;
        break;
    default:
        return m_readpos;
    }
    const u32 position = (target < 0 || target > 0xFFFFFFFFll) ? 0xFFFFFFFFu : static_cast<u32>(target);
    if (position != m_readpos)
    {
        m_readpos = position;
        updateCacheCount();
    }
    return m_readpos;
}

void FileCache::updateCacheCount()
{
    // Padding behind the end of the file is never counted as held data.
    u64 end = static_cast<u64>(m_cachepos) + m_cachesize;
    if (end > m_fileLength)
        end = m_fileLength;
    m_cachecount = (m_cachepos <= m_readpos && m_readpos < end) ? static_cast<u32>(end - m_readpos) : 0;
}

u32 FileCache::fill(u32 position, u32 size)
{
    m_cachepos = position;
    if (!m_cache || !m_hwReader || size == 0 || size > m_cacheBlockSize)
    {
        m_cachesize = 0;
        m_cachecount = 0;
        return 0;
    }
    m_cachesize = size;
    updateCacheCount();
    const u32 got = m_hwReader->hwRead(m_cache + m_cacheBlockSize - size, position, size);

    // A transfer near the end is short by design; one that brings fewer
    // bytes of the file than it covers failed, and the block now holds
    // stale or partial bytes that must not be served as this range.
    const u32 needed = position < m_fileLength ? (m_fileLength - position < size ? m_fileLength - position : size) : 0;
    if (got < needed)
    {
        m_cachesize = 0;
        m_cachecount = 0;
    }
    return got;
}

bool FileCache::readThrough(void* buffer, u32 size, u32 readAhead, u32& count)
{
    u8* destination = static_cast<u8*>(buffer);
    u32 got = read(destination, size);
    count = got;
    destination += got;
    u32 wanted = size - got;
    if (wanted == 0)
        return true;

    const u32 length = m_fileLength;
    u64 chunk = roundUp(static_cast<u64>(wanted) + readAhead, LengthGranule);
    if (chunk > m_cacheBlockSize)
        chunk = m_cacheBlockSize;
    u32 lastStart = 0;
    if (length > chunk)
        lastStart = static_cast<u32>(roundUp(length - chunk, OffsetGranule));
    else
        chunk = roundUp(length, LengthGranule); // the whole file in one transfer

    while (wanted > 0 && m_readpos < length)
    {
        const u32 aligned = m_readpos & ~(OffsetGranule - 1);
        fill(lastStart < aligned ? lastStart : aligned, static_cast<u32>(chunk));
        got = read(destination, wanted);
        // The filled range always covers the read position, so nothing
        // copied means the transfer failed.
        if (got == 0)
            return false;
        count += got;
        destination += got;
        wanted -= got;
    }
    return true;
}

} // namespace QAN
