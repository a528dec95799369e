#pragma once

// The byte streams the library reads sound data through: files of the
// client, windows over them and the read-ahead streamer.

#include "core/Types.h"

namespace aulo
{

class Stream
{
public:
    explicit Stream(bool streamIsWriting = false)
        : m_streamIsWriting(streamIsWriting)
    {
    }
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Moves up to `size` bytes; answers how many were moved.
    virtual u64 stream(void* buffer, u64 size) = 0;
    virtual void close() {}

    bool m_streamIsWriting;
};

class SeekableStream : public Stream
{
public:
    enum SeekType : int
    {
        SeekType_Begin = 0,
        SeekType_Current = 1,
    };

    SeekableStream()
        : Stream(true)
    {
    }

    // Answers the position after the seek; a type other than the two above
    // changes nothing.
    virtual u64 seek(u64 position, int type) = 0;
    virtual u64 getCurrentPos() const = 0;
    virtual u64 getSize() const = 0;

    // Where a seek of `type` from `current` lands in a stream of `size`
    // bytes, clamped to the end; false for an unknown type.
    static bool clampedSeekTarget(u64 position, int type, u64 current, u64 size, u64& target);
};

// A window of `size` bytes from `begin` of another stream, which it does not
// own. Seeks are clamped to the window's end.
class SeekableStreamPart : public SeekableStream
{
public:
    SeekableStreamPart() = default;

    void set(SeekableStream* stream, u64 begin, u64 size);

    u64 stream(void* buffer, u64 size) override;
    void close() override;
    u64 seek(u64 position, int type) override;
    u64 getCurrentPos() const override;
    u64 getSize() const override { return m_size; }

    SeekableStream* getStream() const { return m_stream; }
    u64 getBegin() const { return m_begin; }

private:
    SeekableStream* m_stream = nullptr;
    u64 m_begin = 0;
    u64 m_size = 0;
};

} // namespace aulo
