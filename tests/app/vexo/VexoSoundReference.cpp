/*
 * Builds the expected 32 kHz samples for a clip and measures how far another PCM buffer strays
 * from them. ffmpegSound decodes the clip, linearAt32k runs on that result once per channel, and
 * worstDifference takes both channels along with the PCM to judge. Stereo data is interleaved
 * throughout, with frame i at indices 2i and 2i + 1.
 */
#include "VexoSoundReference.h"

#include "extern/Vexo/VexoWebmKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace vexotest
{

std::vector<float> ffmpegSound(const std::string& clip)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qk_vexo_sound_reference_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "ref.f32").string();
    const std::string command = "ffmpeg -v error -y -i " + clip + " -vn -ac 2 -f f32le " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<unsigned char> raw = readWholeFile(out);
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

std::vector<int> linearAt32k(const std::vector<float>& interleaved, unsigned channel, unsigned rate)
{
    const size_t frames = interleaved.size() / 2;
    std::vector<int> out;
    for (size_t k = 0;; ++k)
    {
        // At a rate of 48000, k = 1 gives position 1.5, so i = 1 and t = 0.5: the mean of input
        // frames 1 and 2.
        const double position = double(k) * rate / 32000.0;
        const size_t i = size_t(position);
        if (i + 1 >= frames)
            break;
        const double t = position - double(i);
        const double v = interleaved[2 * i + channel] * (1.0 - t) + interleaved[2 * (i + 1) + channel] * t;
        out.push_back(int(std::max(-32767.0, std::min(32767.0, std::trunc(32767.0 * v)))));
    }
    return out;
}

int worstDifference(const std::vector<int16_t>& pcm, size_t frames, const std::vector<int>& left,
                    const std::vector<int>& right)
{
    int worst = 0;
    // The shortest input ends the comparison, so an empty one yields 0 and a length mismatch goes
    // unnoticed here.
    for (size_t k = 0; k < frames && k < left.size() && k < right.size() && 2 * k + 1 < pcm.size(); ++k)
    {
        worst = std::max(worst, std::abs(pcm[2 * k] - left[k]));
        worst = std::max(worst, std::abs(pcm[2 * k + 1] - right[k]));
    }
    return worst;
}

} // namespace vexotest
