#pragma once

// A file of the engine's file system as a stream of the audio library: the
// streamed sounds read their data through it on the streaming thread. The
// open can be deferred to the first read, so that it happens on that thread
// and not on the caller's.

#include "AuloEngine/Data/SeekableStream.h"
#include "core/Types.h"
#include "core/file/Path.h"
#include <atomic>

namespace QAN
{

class File;

class ReadFileStream : public aulo::SeekableStream
{
public:
    ReadFileStream() = default;
    ~ReadFileStream() override;

    // Records `path` for the first stream call to open; nothing opens yet.
    void openInStream(const Path& path);
    // Through the file manager; false (size 0) when there is none or the
    // file does not open. A file open before is closed first.
    bool open(const Path& path);
    // A platform path text.
    bool open(const char* path);
    bool isOpen() const { return m_file != nullptr; }
    bool hasDeferredOpen() const { return !m_pathForOpenFileAtFirstStream.isEmpty(); }

    // Opens a deferred path first (and seeks where a seek asked before);
    // short at the end of the file or on a failed read; 0 when the deferred
    // open failed.
    u64 stream(void* buffer, u64 size) override;
    void close() override;
    // With a deferred path, records the position and answers it. Otherwise
    // types 0 (from the start) and 1 (from here), clamped to the length;
    // any other type, or no file, answers 0 and moves nothing.
    u64 seek(u64 position, int type) override;
    u64 getCurrentPos() const override;
    // Fixed at open, so any thread may ask (the streaming thread may be
    // closing the file meanwhile); 0 without an open file.
    u64 getSize() const override { return m_sharedSize.load(std::memory_order_acquire); }

private:
    Path m_pathForOpenFileAtFirstStream;
    u64 m_seekForopenFileAtFirstStream = 0;
    File* m_file = nullptr;
    u64 m_size = 0;
    std::atomic<u64> m_sharedSize{0};
    u64 m_position = 0;
};

} // namespace QAN
