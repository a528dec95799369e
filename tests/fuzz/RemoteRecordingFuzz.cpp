// Fuzz entry point of the remote recording reader. Whatever the bytes, reading
// stays inside them and ends in a recording or an error naming an offset
// within them. A recording that reads writes back to bytes that read to the
// same recording (the same bytes when the header gave a frame count), and
// replays through the remote layer with at most SAMPLE_CAPACITY samples a read.
//
// Seeds in corpus/remote_recording are written by the project's own writer
// from small remote scripts; corpus/remote_recording/README lists them.

#include "platform/remote/RemoteRecording.h"
#include "platform/remote/remote.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    remote::Recording recording;
    remote::RecordingError error;
    if (!remote::decodeRecording(data, size, recording, error))
    {
        if (!recording.frames.empty() || error.message.empty() || error.offset > size)
            abort();
        return 0;
    }

    std::vector<u8> bytes;
    std::string why;
    if (!remote::encodeRecording(recording, bytes, why))
        abort(); // what the reader accepts, the writer must accept
    remote::Recording again;
    if (!remote::decodeRecording(bytes.data(), bytes.size(), again, error) || !(again == recording))
        abort();
    const bool counted = std::memcmp(data + 16, "\xFF\xFF\xFF\xFF", 4) != 0;
    if (counted && (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0))
        abort();

    remote::Config config;
    config.source = remote::Source_File;
    config.replay = &recording;
    if (!remote::init(config))
        abort();
    remote::Sample samples[remote::SAMPLE_CAPACITY];
    const size_t frames = recording.frames.size() < 16 ? recording.frames.size() + 1 : 16;
    for (size_t f = 0; f < frames; ++f)
    {
        remote::advanceFrame();
        for (s32 chan = 0; chan < remote::CHANNEL_COUNT; ++chan)
        {
            remote::setPointerActive(chan, true);
            if (remote::takeSamples(chan, samples, remote::SAMPLE_CAPACITY, nullptr) > remote::SAMPLE_CAPACITY)
                abort();
        }
    }
    remote::shutdown();
    return 0;
}
