#pragma once

// vexoplay's channel mode: plays a WebM file the way the game does, through
// the engine's video player on a named channel with the engine's clock,
// headless in fixed steps of 1/60 s, and reads the channel's colour texture
// at a given time (written as PNG when asked), and the sound the player's
// consumer fed into the video audio source as the voice pulls it for the mix
// (written as WAV when asked).

#include <cstdint>
#include <string>
#include <vector>

namespace vexoplay
{

struct ChannelOptions
{
    std::string input;
    std::string channel = "MainChannel";
    // Clock time of the picture read, whole frames of 1/60 s.
    double atSeconds = 1.0;
    // Written when not empty.
    std::string pngOutput;
    // 16-bit stereo 32 kHz WAV of the mix's share of the clip, written when
    // not empty; the voice pulls `requestFrames` frames at a time.
    std::string mixWavOutput;
    uint32_t requestFrames = 512;
};

struct ChannelResult
{
    bool ok = false;
    std::string error;
    uint32_t width = 0;
    uint32_t height = 0;
    // Rows of r, g, b, a.
    std::vector<uint8_t> rgba;
    // Interleaved stereo at 32 kHz from the start to the picture's time, in
    // whole requests; a request the source could not serve is silence, as
    // the mix hears it. Empty when the clip gives the channel no sound.
    std::vector<int16_t> mix;
    // Requests the source could not serve after the start.
    uint32_t underruns = 0;
};

// Sets up the console stand-ins and the engine parts the player needs, plays,
// and takes them all down again; nothing else of the engine may be running.
ChannelResult playOnChannel(const ChannelOptions& options);

} // namespace vexoplay
