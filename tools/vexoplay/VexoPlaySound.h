#pragma once

// vexoplay's sound half on the engine's side: a clip's decoded sound put
// through the engine's video audio source ("video" PCM source) exactly as the
// decoder's packets reach it, and pulled at the mixer's rate as its voice
// pulls it, so the WAV holds what the mix is given.

#include "VexoPlay.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QAN
{
class WebMAudioSource;
}

namespace vexoplay
{

struct SourceSound
{
    // Interleaved stereo at 32 kHz.
    std::vector<int16_t> pcm;
    // Resampled frames the ring had no room for (never expected: the
    // writer waits for room here, as the decoder does).
    uint32_t dropped = 0;
};

// One request of the voice: `requestFrames` stereo frames pulled from the
// video audio source and appended to `pcm`; false (nothing appended) when the
// source gives nothing (pre-roll not yet waiting, or an underrun).
bool pullVoiceRequest(QAN::WebMAudioSource& source, uint32_t requestFrames, std::vector<int16_t>& pcm);

// Writes every packet of `received` (in its own sizes) into a video audio
// source on a "video" PCM source and pulls `requestFrames` frames at a time,
// as the voice does, whenever a packet would not fit and once all is written.
// The tail shorter than two requests stays unheard, as with the voice, which
// needs two requests waiting. False, with `error`, for anything but stereo.
bool pullThroughVideoSource(const Received& received, uint32_t requestFrames, SourceSound& out, std::string& error);

// 16-bit PCM WAV.
bool writeWav16(const std::string& path, const std::vector<int16_t>& pcm, unsigned channels, unsigned rate);

} // namespace vexoplay
