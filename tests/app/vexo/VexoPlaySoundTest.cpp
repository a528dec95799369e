// The clip's sound as the engine's "video" PCM source gives it to the mix,
// checked against ffmpeg's own decode of the clip resampled here by the
// linear rule: the output frame k lies at input position k * rate / 32000.

#include "VexoPlaySound.h"

#include "extern/Vexo/VexoWebmKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

std::string soundTempPath(const std::string& name)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qk_vexoplay_sound_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// ffmpeg's decode of the clip's sound, interleaved float.
std::vector<float> ffmpegSound(const std::string& clip)
{
    const std::string out = soundTempPath("ref.f32");
    const std::string command = "ffmpeg -v error -y -i " + clip + " -vn -f f32le " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<unsigned char> raw = vexotest::readWholeFile(out);
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

// One channel at 32 kHz by the linear rule, then trunc(32767 v) within
// +-32767; frames whose second input frame lies past the end are left out.
std::vector<int> linearAt32k(const std::vector<float>& interleaved, unsigned channel, unsigned rate)
{
    const size_t frames = interleaved.size() / 2;
    std::vector<int> out;
    for (size_t k = 0;; ++k)
    {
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

TEST(VexoPlaySound, TheVideoSourceGivesTheClipsSoundResampledLinearly)
{
    struct Case
    {
        const char* clip;
        unsigned rate;
        uint32_t request;
    };
    // The only stereo clip of the kit; two pulling cadences of the voice.
    for (const Case& c : {Case{"stereo", 44100, 512}, Case{"stereo", 44100, 533}})
    {
        SCOPED_TRACE(c.request);
        const std::string clip = vexotest::webmClip(c.clip);
        vexoplay::Options options;
        options.input = clip;
        const vexoplay::Result played = vexoplay::play(options);
        ASSERT_TRUE(played.ok);
        ASSERT_EQ(played.received.audioDesc.m_samplingRate, c.rate);
        vexoplay::SourceSound sound;
        std::string error;
        ASSERT_TRUE(vexoplay::pullThroughVideoSource(played.received, c.request, sound, error)) << error;
        EXPECT_EQ(sound.dropped, 0u);

        const std::vector<float> reference = ffmpegSound(clip);
        const std::vector<int> left = linearAt32k(reference, 0, c.rate);
        const std::vector<int> right = linearAt32k(reference, 1, c.rate);
        const size_t got = sound.pcm.size() / 2;
        // The library's decode stops at the last picture (up to one block
        // early) and the last request's worth stays unheard.
        ASSERT_GT(got, left.size() * 9 / 10);
        ASSERT_LE(got, left.size() + 1);
        int worst = 0;
        for (size_t k = 0; k < std::min(got, left.size()); ++k)
        {
            worst = std::max(worst, std::abs(sound.pcm[2 * k] - left[k]));
            worst = std::max(worst, std::abs(sound.pcm[2 * k + 1] - right[k]));
        }
        // Two Vorbis decoders agree within 1e-4, about 3 steps of 16 bits.
        EXPECT_LE(worst, 4);
    }
}

TEST(VexoPlaySound, MonoSoundHasNoVideoSourceAndTheWavIsReadBackByFfprobe)
{
    vexoplay::Options options;
    options.input = vexotest::webmClip("mono");
    const vexoplay::Result mono = vexoplay::play(options);
    ASSERT_TRUE(mono.ok);
    vexoplay::SourceSound sound;
    std::string error;
    EXPECT_FALSE(vexoplay::pullThroughVideoSource(mono.received, 512, sound, error));
    EXPECT_NE(error.find("stereo"), std::string::npos) << error;

    // A WAV of a known length, as ffprobe reads it.
    std::vector<int16_t> pcm(32000 * 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(int(i % 2000) - 1000);
    const std::string wav = soundTempPath("one_second.wav");
    ASSERT_TRUE(vexoplay::writeWav16(wav, pcm, 2, 32000));
    const std::string probe = "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts -of "
                              "default=noprint_wrappers=1 " + wav;
    FILE* pipe = popen(probe.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(text, "codec_name=pcm_s16le\nsample_rate=32000\nchannels=2\nduration_ts=32000\n");
}

} // namespace
