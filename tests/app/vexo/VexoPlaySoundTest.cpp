// The clip's sound as the engine's "video" PCM source gives it to the mix,
// checked against ffmpeg's own decode of the clip resampled here by the
// linear rule: the output frame k lies at input position k * rate / 32000.

#include "VexoPlaySound.h"
#include "VexoSoundReference.h"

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

        const std::vector<float> reference = vexotest::ffmpegSound(clip);
        const std::vector<int> left = vexotest::linearAt32k(reference, 0, c.rate);
        const std::vector<int> right = vexotest::linearAt32k(reference, 1, c.rate);
        const size_t got = sound.pcm.size() / 2;
        // The library's decode stops at the last picture (up to one block
        // early) and the last request's worth stays unheard.
        ASSERT_GT(got, left.size() * 9 / 10);
        ASSERT_LE(got, left.size() + 1);
        // Two Vorbis decoders agree within 1e-4, about 3 steps of 16 bits.
        EXPECT_LE(vexotest::worstDifference(sound.pcm, got, left, right), 4);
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
