#pragma once

// Writes a remote recording to a file frame by frame, as a session runs. The
// header first says "frames to the end of the file", so a run that never
// closes the writer still leaves a readable file up to its last whole frame;
// finish() then writes the real frame count.

#include "platform/remote/RemoteRecording.h"

#include <cstdio>
#include <memory>
#include <string>

namespace remote
{

class RemoteRecordingWriter
{
public:
    RemoteRecordingWriter() = default;
    // Finishes the file if it is still open.
    ~RemoteRecordingWriter();
    RemoteRecordingWriter(const RemoteRecordingWriter&) = delete;
    RemoteRecordingWriter& operator=(const RemoteRecordingWriter&) = delete;

    // Creates (or replaces) the file and writes the header. False with error().
    bool open(const char* path, u32 sampleRateHz, u32 frameRateMilliHz);
    // Appends the next frame; a frame that breaks the format's rules, or a
    // failed write, fails it and every later call (sticky error).
    bool append(const RecordedFrame& frame);
    // Writes the frame count and closes the file. False when anything failed.
    bool finish();

    // Async-signal-safe, for a fatal error handler: cuts the recording being
    // written (the last one opened) after its last whole frame. Its header
    // still says "frames to the end of the file", so it reads back. Answers
    // the file's name, or null when no recording is being written.
    static const char* cutAfterLastWholeFrame();

    bool isOpen() const { return m_file != nullptr; }
    bool hasError() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    u32 frameCount() const { return m_frames; }

private:
    bool fail(std::string message);

    std::unique_ptr<FILE, int (*)(FILE*)> m_file{nullptr, &std::fclose};
    std::string m_path;
    std::string m_error;
    std::vector<u8> m_buffer;
    std::array<u64, RECORDING_REMOTES> m_lastTimes = {};
    u32 m_frames = 0;
    u64 m_goodBytes = 0; // file size up to the last whole frame
};

} // namespace remote
