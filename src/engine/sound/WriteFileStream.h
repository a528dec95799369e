#pragma once

// A file of the engine's file system that the audio library writes through.

#include "AuloEngine/Data/SeekableStream.h"
#include "core/Types.h"

namespace QAN
{

class File;
class Path;

class WriteFileStream : public aulo::SeekableStream
{
public:
    WriteFileStream() = default;
    ~WriteFileStream() override;

    // Creates or opens `path` for writing; a file open before is closed first.
    bool open(const Path& path);
    bool isOpen() const { return m_file != nullptr; }

    // Bytes written.
    u64 stream(void* buffer, u64 size) override;
    void close() override;
    // Types 0 and 1 only; 0 for any other type or without a file.
    u64 seek(u64 position, int type) override;
    u64 getCurrentPos() const override;
    // Bytes written so far (0 without a file).
    u64 getSize() const override { return m_file ? m_size : 0; }

private:
    File* m_file = nullptr;
    u64 m_size = 0;
};

} // namespace QAN
