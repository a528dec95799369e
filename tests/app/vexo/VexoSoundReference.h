#pragma once

// A clip's sound as the mix should hear it, made without the engine: ffmpeg's
// own decode, resampled to the mixer's 32 kHz by the linear rule (output frame
// k lies at input position k * rate / 32000), then trunc(32767 v) within
// +-32767.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexotest
{

// ffmpeg's decode of the clip's sound, interleaved stereo float.
std::vector<float> ffmpegSound(const std::string& clip);

// One channel of `interleaved` at 32 kHz; frames whose second input frame
// lies past the end are left out.
std::vector<int> linearAt32k(const std::vector<float>& interleaved, unsigned channel, unsigned rate);

// The largest difference between the first `frames` frames of interleaved
// stereo `pcm` and the reference channels.
int worstDifference(const std::vector<int16_t>& pcm, size_t frames, const std::vector<int>& left,
                    const std::vector<int>& right);

} // namespace vexotest
