#pragma once

#include "core/Types.h"

namespace QAN
{

// The read-ahead block of the disc and downloaded-content files. Every read
// of such a file is turned into block transfers from the file's source that
// start on a 4-byte boundary, are a multiple of 32 bytes long and land on a
// 32-byte boundary (the drive's rules), so that small sequential reads are
// served from memory and the drive is touched as seldom as possible.
//
// The held bytes always end at the end of the block: file position
// m_cachepos + k lives at m_cache[m_cacheBlockSize - m_cachesize + k]. Bytes
// of a transfer that lie past the end of the file are padding, never data.
// One object is used by one thread at a time.
class FileCache
{
public:
    // A source of block transfers.
    class HwReader
    {
    public:
        virtual ~HwReader() = default;
        // Reads `size` bytes at file position `position` into `buffer`
        // (32-byte aligned); answers the bytes read, 0 on failure.
        virtual u32 hwRead(void* buffer, u32 position, u32 size) = 0;
    };

    // blockSize must be a multiple of 32. The block is zero-filled; without
    // memory the cache holds nothing and every fill fails (isValid() false).
    FileCache(u32 blockSize, u32 fileLength, HwReader* reader);
    ~FileCache();
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    bool isValid() const { return m_cache != nullptr; }

    // Copies what the block holds at the read position, at most `size`
    // bytes, and moves the read position on; 0 when the position lies
    // outside the held range.
    u32 read(u8* buffer, u32 size);
    // SEEKMODE_BEGIN: offset; SEEKMODE_CURRENT: position + offset;
    // SEEKMODE_END: length - offset; other modes leave the position. Nothing
    // is clamped to the file: a position past the end just yields no data. A
    // position that does not fit in 32 bits (below 0 included) is taken as
    // the last one, so it too yields nothing rather than other bytes.
    // Answers the read position.
    u64 seek(s64 offset, u16 mode);
    // Transfers `size` bytes at `position` into the end of the block and
    // answers the source's count. A failed transfer, or one that brings fewer
    // bytes of the file than asked, empties the block: bytes of an earlier
    // transfer are never served as this range's.
    u32 fill(u32 position, u32 size);
    void updateCacheCount();

    // The read of the disc and downloaded-content files: what the block holds
    // first, then transfers of (still wanted + readAhead) rounded up to 32,
    // at most a block, the last one of the file placed so that it ends at or
    // just past the end of the file. `count` gets the bytes copied. False
    // when a transfer failed (the count then says how many good bytes came
    // before it).
    bool readThrough(void* buffer, u32 size, u32 readAhead, u32& count);

    u32 getReadPosition() const { return m_readpos; }
    u32 getFileLength() const { return m_fileLength; }
    u32 getBlockSize() const { return m_cacheBlockSize; }

private:
    u32 m_cacheBlockSize;
    u8* m_cache;
    u32 m_cachepos = 0;
    u32 m_cachesize = 0;
    u32 m_cachecount = 0;
    u32 m_readpos = 0;
    u32 m_fileLength;
    HwReader* m_hwReader;
};

} // namespace QAN
