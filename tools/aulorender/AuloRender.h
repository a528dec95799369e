#pragma once

// aulorender: plays a cooked wave container through the engine's voices on
// the voice library's stand-in and writes what the console would output: the
// main mix as a 32 kHz stereo WAV, optionally one remote's speaker output as
// a 6 kHz mono WAV. Memory-resident containers play on a memory voice,
// streamed ones on a streamed voice. The inspector of sound data.

#include "AuloEngine/Routing/FilterParams.h"
#include "core/Types.h"

#include <string>

namespace aulorender
{

struct Options
{
    std::string input;
    std::string output;
    // Remote 0..3 whose speaker output goes to remoteOutput; -1: none.
    s32 remote = -1;
    std::string remoteOutput;
    f32 volumeDb = 0.0f;
    f32 pitch = 1.0f;
    f32 pan = 0.0f;
    aulo::FilterParams::Type filter = aulo::FilterParams::off;
    f32 filterHz = 1000.0f;
    bool monoConsole = false;
    bool looping = false;
    // Rendering stops here at the latest (a looping sound never ends).
    f32 maxSeconds = 600.0f;
};

struct Result
{
    u64 sampleFrames = 0;
    bool streamed = false;
    bool endedByItself = false;
};

// False with `error` when the input is no playable container or an output
// cannot be written.
bool render(const Options& options, Result& result, std::string& error);

} // namespace aulorender
