#pragma once

// DSP-ADPCM for the cooker: frames of 8 bytes (a predictor/scale byte, then
// 14 four-bit codes) predicted from two samples of history with one of eight
// coefficient pairs fitted to each channel. Encoding reconstructs with the
// voices' own decoder, so what the tool measures is what a voice plays.

#include "AuloWriter.h"
#include "WavReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aulo
{
class BinWaveData;
}

namespace aulocook
{

struct AdpcmChannel
{
    int16_t coefs[16] = {};
    std::vector<uint8_t> frames; // 8 bytes per 14 samples
    uint32_t numSamples = 0;
    uint32_t sampleRate = 0;
};

AdpcmChannel encodeAdpcm(const std::vector<int16_t>& samples, uint32_t sampleRate);
// The 96-byte big-endian channel header ("dspL"/"dspR").
std::vector<uint8_t> adpcmHeader(const AdpcmChannel& channel);

// A mono or stereo ADPCM container. Held in memory: "dspL"/"datL" (and
// "dspR"/"datR"); streamed stereo: both headers and "datS" with the channels'
// 8-byte frames interleaved; streamed mono: "dspL"/"datL".
// Empty, with the reason in `error` when one is given, on failure.
std::vector<uint8_t> cookAdpcm(const PcmWave& wave, bool streamed, const std::vector<Marker>& markers,
                               uint32_t binFlags, std::string* error = nullptr);

// Decodes an ADPCM container read with BinWaveData back to PCM.
bool decodeAdpcmContainer(const aulo::BinWaveData& wave, PcmWave& out, std::string& error);

} // namespace aulocook
