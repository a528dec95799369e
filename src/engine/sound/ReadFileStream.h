#pragma once

// A file of the engine's file system as a stream of the audio library: the
// streamed sounds read their data through it on the streaming thread.

#include "AuloEngine/Data/SeekableStream.h"
#include "core/Types.h"

namespace QAN
{

class File;
class Path;

class ReadFileStream : public aulo::SeekableStream
{
public:
    ReadFileStream() = default;
    ~ReadFileStream() override;

    // Through the file manager; false when there is none or the file does
    // not open. A file open before is closed first.
    bool open(const Path& path);
    bool isOpen() const { return m_file != nullptr; }

    // Short at the end of the file or on a failed read.
    u64 stream(void* buffer, u64 size) override;
    void close() override;
    // Clamped to the file's length.
    u64 seek(u64 position, int type) override;
    u64 getCurrentPos() const override { return m_position; }
    // Fixed at open, so any thread may ask.
    u64 getSize() const override { return m_size; }

private:
    File* m_file = nullptr;
    u64 m_position = 0;
    u64 m_size = 0;
};

} // namespace QAN
