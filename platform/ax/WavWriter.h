#pragma once

// A 16-bit PCM WAV file written as it grows; the sizes in its header are
// filled in by finish(). Errors are sticky and name the file.

#include "core/Types.h"

#include <cstdio>
#include <string>

namespace ax
{

class WavWriter
{
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, u32 sampleRate, u16 channels);
    // Interleaved samples, `frames` sample frames.
    void write(const s16* samples, u32 frames);
    // Writes the final sizes and closes; false when anything failed.
    bool finish();
    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    u64 frames() const { return m_frames; }

private:
    void fail(const char* what);

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_error;
    u16 m_channels = 0;
    u64 m_frames = 0;
};

} // namespace ax
