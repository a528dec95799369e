#pragma once

// Where the mixed frames go, and the thread that makes them.
//
//  - null: mixes and discards (the frame callback still runs);
//  - file: a WAV file, 32 kHz stereo 16-bit;
//  - host: the host's sound output through SDL2; the device asks for frames
//    and paces them. A device that cannot open falls back to null.
//
// null and file are paced by the console clock: one frame is owed every
// 96/32000 s of console time. With a fixed-step clock those frames are made
// while the clock advances and counted on the "audio" work lane, so the loop
// settles on them and a run with the same inputs writes the same bytes. At
// close they end with exactly the samples of the console time that passed.

#include "core/Types.h"

#include <string>

namespace ax
{

enum OutputKind : u32
{
    Output_Null = 0,
    Output_File = 1,
    Output_Host = 2,
};

enum Pacing : u32
{
    // Frames follow the console clock (null and file).
    Pacing_Clock = 0,
    // Frames are made only when runFrames asks (tests, benchmarks).
    Pacing_Manual = 1,
};

struct OutputConfig
{
    OutputKind kind = Output_Null;
    // The WAV file of the file back end.
    std::string path;
    Pacing pacing = Pacing_Clock;
};

// Starts the output and its audio thread (closing an open one first). False
// when the WAV file cannot be created; `message` says why. A host device that
// cannot open gives null, true and one line in `message`.
bool openOutput(const OutputConfig& config, std::string* message = nullptr);
// Stops the audio thread; the clock-paced back ends first render what the
// console time owes, and the file gets its final sizes. False when the file
// could not be written completely (`message` names it). Safe to call again.
bool closeOutput(std::string* message = nullptr);
bool isOutputOpen();
OutputKind outputKind();
// Manual pacing: the audio thread mixes `frames` frames; returns once they
// are handed to the back end. False when the output is not manual.
bool runFrames(u32 frames);
// Sample frames (stereo pairs) handed to the back end since it opened.
u64 samplesOut();

// Names of the back ends, for options and messages; false for an unknown name.
bool outputKindFromName(const char* name, OutputKind& kind);
const char* outputKindName(OutputKind kind);

} // namespace ax
