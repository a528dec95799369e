#pragma once

// Where the remote layer's frames come from. The layer asks its source for
// one frame per advanceFrame(); the sources are the `null` one (nothing
// connected), the replay of a recording, and the recorder, which passes on
// the frames of another source and writes each of them to a recording.

#include "platform/remote/RemoteRecording.h"

#include <memory>
#include <string>

namespace remote
{

class RemoteSource
{
public:
    virtual ~RemoteSource() = default;
    // Fills the next frame. False when the source has no more frames (the
    // frame then holds the last state without samples).
    virtual bool nextFrame(RecordedFrame& frame) = 0;
    // Ends the source; false with `error` when it could not end cleanly.
    virtual bool finish(std::string& /*error*/) { return true; }
    virtual u32 sampleRateHz() const { return DEFAULT_SAMPLE_RATE_HZ; }
    virtual u32 frameRateMilliHz() const { return DEFAULT_FRAME_RATE_MILLIHZ; }
};

std::unique_ptr<RemoteSource> makeNullSource();
std::unique_ptr<RemoteSource> makeReplaySource(Recording recording);
// Streams a recording file; null when it cannot be read or is damaged
// anywhere (`error` then names the offset).
std::unique_ptr<RemoteSource> makeFileReplaySource(const std::string& path, std::string& error);
// Null when the recording file cannot be created (`error` says why).
std::unique_ptr<RemoteSource> makeRecorderSource(std::unique_ptr<RemoteSource> inner, const std::string& path,
                                                 std::string& error);

} // namespace remote
