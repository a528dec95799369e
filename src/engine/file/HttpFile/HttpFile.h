#pragma once

#include "core/Types.h"
#include "core/file/File.h"

namespace QAN
{

class HTTPFileRequest;
class HTTPFileServiceProvider;

// A file read from an HTTP server while it downloads. To its reader it is an
// ordinary file: its length is known from the start, reads wait (up to a
// time-out) for bytes that have not arrived yet, and seeks move the read
// position.
class HttpFile : public File
{
public:
    // Pictures and clips are small; a larger file is refused, not allocated.
    static constexpr u64 DefaultMaxLength = 8u * 1024u * 1024u;

    HttpFile();
    ~HttpFile() override;

    using File::open;
    // Starts the download; false when there is no service or it refuses.
    bool open(const URL& url, u32 mode, u32 attributes) override;
    void close() override;
    // Waits until `size` bytes can be read or the time-out passed, then
    // reads what is there; *readCount tells how much.
    bool read(void* buffer, u32 size, u32* readCount) override;
    // The counted read; false when fewer than `size` bytes came.
    bool read(void* buffer, u32 size) override;
    u64 getLength() const override;
    u64 getAvailableLength() const override;
    // Moves the read position: BEGIN offset, CURRENT position + offset, END
    // length - offset; clamped to the file. Answers the position.
    u64 seek(s64 offset, u16 mode) override;
    u64 getLastTimeWriteAccess() override { return 0; }

    // Average download rate in bits per second; 0 without a download.
    u32 getBitRateAvg() const;
    // A download exists and has not ended.
    bool downloading() const;
    // The download failed, or there is none.
    bool failed() const;

    void setTimeoutInMs(f64 milliseconds) { m_timeoutInMs = milliseconds; }
    f64 getTimeoutInMs() const { return m_timeoutInMs; }
    // Before open: the largest file accepted.
    void setMaxLength(u64 bytes) { m_maxLength = bytes; }

private:
    HTTPFileRequest* m_request = nullptr;
    HTTPFileServiceProvider* m_provider = nullptr;
    u64 m_tell = 0;
    f64 m_timeoutInMs = 2000.0;
    u64 m_maxLength = DefaultMaxLength;
};

} // namespace QAN
