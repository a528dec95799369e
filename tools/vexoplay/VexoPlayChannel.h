#pragma once

// vexoplay's channel mode: plays a WebM file the way the game does, through
// the engine's video player on a named channel with the engine's clock,
// headless in fixed steps of 1/60 s, and reads the channel's colour texture
// at a given time (written as PNG when asked).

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
};

struct ChannelResult
{
    bool ok = false;
    std::string error;
    uint32_t width = 0;
    uint32_t height = 0;
    // Rows of r, g, b, a.
    std::vector<uint8_t> rgba;
};

// Sets up the console stand-ins and the engine parts the player needs, plays,
// and takes them all down again; nothing else of the engine may be running.
ChannelResult playOnChannel(const ChannelOptions& options);

} // namespace vexoplay
