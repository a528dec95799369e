#pragma once

// A readable byte stream with a position: files, and parts of files.

#include "core/Types.h"

namespace aulo
{

class SeekableStream
{
public:
    virtual ~SeekableStream() = default;
    // Reads up to `size` bytes; answers how many were read.
    virtual u64 stream(void* buffer, u64 size) = 0;
    virtual void close() = 0;
    // Origin 0: from the beginning. False when the position is out of reach.
    virtual bool seek(u64 position, int origin) = 0;
    virtual u64 getCurrentPos() const = 0;
    virtual u64 getSize() const = 0;
};

} // namespace aulo
