#pragma once

// Reads 16-bit PCM WAV files (as sox or ffmpeg write them): RIFF chunks are
// walked within the bytes given, and anything else is refused with a reason.

#include <cstdint>
#include <string>
#include <vector>

namespace aulocook
{

struct PcmWave
{
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    std::vector<int16_t> samples; // interleaved
};

bool readWav(const std::vector<uint8_t>& bytes, PcmWave& out, std::string& error);
std::vector<uint8_t> writeWav(const PcmWave& wave);

} // namespace aulocook
