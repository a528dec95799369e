#pragma once

#include "core/Types.h"
#include "core/file/File.h"

namespace QAN
{

class Path;

// A read-write file with separate read and write positions, so one thread
// can append to a file while another reads what is already there.
class RWFile
{
public:
    RWFile() = default;
    virtual ~RWFile();
    RWFile(const RWFile&) = delete;
    RWFile& operator=(const RWFile&) = delete;

    virtual bool open(const Path& path, u32 mode) = 0;
    virtual void close() = 0;
    virtual bool read(void* buffer, u32 size, u32* readCount) = 0;
    // True when size bytes can be read at the read position.
    virtual bool peek_read(u32 size) const = 0;
    virtual bool write(const void* buffer, u32 size, u32* writtenCount) = 0;
    virtual s64 read_seek(s64 offset, SeekMode mode) = 0;
    virtual s64 write_seek(s64 offset, SeekMode mode) = 0;
    // End of the data: the highest position written or the length at open.
    virtual s64 getAvailableData() const = 0;

    // Position moves of both positions, given the file's current length.
    // BEGIN: offset; CURRENT: position - offset; END: length - offset (the
    // offsets of CURRENT and END count backwards, a positive one moving
    // towards the start); any other mode: 0. The result is clamped to
    // [0, length]; no overflow can wrap it.
    static s64 movePosition(s64 position, s64 offset, SeekMode mode, s64 length);
};

} // namespace QAN
