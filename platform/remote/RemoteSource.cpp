#include "platform/remote/RemoteSource.h"

#include "platform/remote/RemoteRecordingWriter.h"

namespace remote
{

namespace
{

class NullSource final : public RemoteSource
{
public:
    bool nextFrame(RecordedFrame& frame) override
    {
        frame = RecordedFrame();
        return true;
    }
};

// One frame of a replay: a frame read is kept as the last state; past the
// end the remotes hold that state and measure nothing.
bool replayedFrame(bool read, RecordedFrame& frame, RecordedFrame& last)
{
    if (read)
    {
        last = frame;
        return true;
    }
    frame = last;
    for (RemoteFrame& r : frame.remotes)
        r.samples.clear();
    return false;
}

class ReplaySource final : public RemoteSource
{
public:
    explicit ReplaySource(Recording recording)
        : m_recording(std::move(recording))
    {
    }

    bool nextFrame(RecordedFrame& frame) override
    {
        const bool read = m_next < m_recording.frames.size();
        if (read)
            frame = m_recording.frames[m_next++];
        return replayedFrame(read, frame, m_last);
    }

    u32 sampleRateHz() const override { return m_recording.sampleRateHz; }
    u32 frameRateMilliHz() const override { return m_recording.frameRateMilliHz; }

private:
    Recording m_recording;
    size_t m_next = 0;
    RecordedFrame m_last;
};

// Replays a recording file frame by frame. The whole file is checked once
// when the source is made, so a damaged recording is refused before the
// session starts, then read again from its start as frames are asked for.
class FileReplaySource final : public RemoteSource
{
public:
    bool open(const std::string& path, std::string& error)
    {
        RecordedFrame frame;
        if (m_reader.open(path.c_str()))
            while (m_reader.next(frame))
            {
            }
        if (m_reader.failed() || !m_reader.rewind())
        {
            error = m_reader.error().describe();
            return false;
        }
        return true;
    }

    bool nextFrame(RecordedFrame& frame) override
    {
        const bool read = m_reader.next(frame);
        return replayedFrame(read, frame, m_last);
    }

    bool finish(std::string& error) override
    {
        // The file changed under the session: say so rather than end quietly.
        if (!m_reader.failed())
            return true;
        error = "remote replay: " + m_reader.error().describe();
        return false;
    }

    u32 sampleRateHz() const override { return m_reader.sampleRateHz(); }
    u32 frameRateMilliHz() const override { return m_reader.frameRateMilliHz(); }

private:
    RecordingReader m_reader;
    RecordedFrame m_last;
};

class RecorderSource final : public RemoteSource
{
public:
    explicit RecorderSource(std::unique_ptr<RemoteSource> inner)
        : m_inner(std::move(inner))
    {
    }

    bool open(const std::string& path) { return m_writer.open(path.c_str(), sampleRateHz(), frameRateMilliHz()); }
    const std::string& error() const { return m_writer.error(); }

    bool nextFrame(RecordedFrame& frame) override
    {
        const bool more = m_inner->nextFrame(frame);
        // A failed write stops the recording (sticky) but never the session.
        if (!m_writer.hasError())
            m_writer.append(frame);
        return more;
    }

    bool finish(std::string& error) override
    {
        std::string innerError;
        const bool innerOk = m_inner->finish(innerError);
        const bool written = m_writer.isOpen() ? m_writer.finish() : !m_writer.hasError();
        if (!written)
            error = "remote recording: " + m_writer.error();
        else if (!innerOk)
            error = innerError;
        return written && innerOk;
    }

    u32 sampleRateHz() const override { return m_inner->sampleRateHz(); }
    u32 frameRateMilliHz() const override { return m_inner->frameRateMilliHz(); }

private:
    std::unique_ptr<RemoteSource> m_inner;
    RemoteRecordingWriter m_writer;
};

} // namespace

std::unique_ptr<RemoteSource> makeNullSource() { return std::make_unique<NullSource>(); }

std::unique_ptr<RemoteSource> makeReplaySource(Recording recording)
{
    return std::make_unique<ReplaySource>(std::move(recording));
}

std::unique_ptr<RemoteSource> makeFileReplaySource(const std::string& path, std::string& error)
{
    auto source = std::make_unique<FileReplaySource>();
    if (!source->open(path, error))
        return nullptr;
    return source;
}

std::unique_ptr<RemoteSource> makeRecorderSource(std::unique_ptr<RemoteSource> inner, const std::string& path,
                                                 std::string& error)
{
    auto recorder = std::make_unique<RecorderSource>(std::move(inner));
    if (!recorder->open(path))
    {
        error = "remote recording: " + recorder->error();
        return nullptr;
    }
    return recorder;
}

} // namespace remote
