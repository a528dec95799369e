#pragma once

#include "core/Types.h"
#include "core/file/File.h"
#include "core/system/OSMutex.h"

namespace QAN
{

// A file held in memory and shared between threads: one thread fills it with
// writeStream while others read it. Reads, seeks and writeStream take the
// file's mutex. Positions stay within [0, length]; SEEKMODE_END counts the
// offset back from the end.
class FileMemoryShared : public File
{
public:
    // A zeroed buffer of `size` bytes (default category), position 0. Only
    // lengths below 4 GiB are supported; a larger size, or a failed
    // allocation, gives an empty file.
    explicit FileMemoryShared(u64 size);
    ~FileMemoryShared() override;

    // Cut to the bytes left; false with a count of 0 when none are left.
    bool read(void* buffer, u32 size, u32* readCount) override;
    // All or nothing: false, reading nothing, when fewer bytes are left.
    bool read(void* buffer, u32 size) override;
    // At the position, all or nothing: false, writing nothing, when the
    // bytes would pass the length. Advances the position by what it wrote.
    bool write(const void* buffer, u32 size, u32* writtenCount) override;
    using File::write;
    // BEGIN: offset; CURRENT: position + offset; END: length - offset; other
    // modes keep the position. The result is clamped to [0, length].
    u64 seek(s64 offset, u16 mode) override;
    u64 getLength() const override { return m_length; }
    u64 getLastTimeWriteAccess() override { return m_LastTimeWriteAccess; }

    // Copies size bytes to offset; false, writing nothing, when they do not
    // fit in the length. Position and write time are left alone.
    bool writeStream(u32 offset, const u8* data, u32 size);

    u64 getPosition() const;
    const u8* getData() const { return m_pData; }

private:
    mutable OSMutex m_cs;
    u8* m_pData = nullptr;
    u64 m_length = 0;
    u64 m_currentPosition = 0;
    u64 m_LastTimeWriteAccess = 0;
    int m_isOwnerData = 1;
};

} // namespace QAN
