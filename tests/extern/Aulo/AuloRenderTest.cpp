/*
 * Sine waves from sox are cooked into container files in the temporary directory, rendered to WAV
 * files by the tool's own entry point, and read back for comparison with the source. Each render
 * writes two files, the stereo mix and a separate 6 kHz remote output. The mix is compared sample
 * by sample, the remote only by length and loudness. The second test covers input that must be
 * refused.
 */
#include "AuloTestSupport.h"

#include "AdpcmCodec.h"
#include "AuloRender.h"
#include "WavReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// A file that cannot be opened yields no bytes, so the WAV reader is handed an empty buffer. The
// error text is dropped, and callers learn no more than success or failure.
bool renderTestReadWav(const std::string& path, aulocook::PcmWave& out)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    return aulocook::readWav(bytes, out, error);
}

// The tool renders containers cooked from sox sines, memory-resident and
// streamed, mono and stereo, into WAVs close to their source.
TEST(AuloRender, RendersCookedSinesCloseToTheirSource)
{
    struct Case
    {
        const char* name;
        u32 channels;
        bool streamed;
    };
    for (const Case& c : {Case{"memory mono", 1, false}, Case{"memory stereo", 2, false},
                          Case{"streamed stereo", 2, true}, Case{"streamed mono", 1, true}})
    {
        SCOPED_TRACE(c.name);
        aulocook::PcmWave source;
        if (!aulotest::soxWave(c.channels == 2 ? "1 sine 440 sine 1000 vol 0.5" : "1 sine 440 vol 0.5", 32000,
                               c.channels, source))
            GTEST_SKIP() << "sox is not installed (scripts/deps)";
        // Channel count and layout go into the name, as in "aulorender_2s", so the four cases do
        // not share files.
        const std::string base = ::testing::TempDir() + "aulorender_" + std::to_string(c.channels) + (c.streamed ? "s" : "m");
        {
            const std::vector<uint8_t> cooked = aulocook::cookAdpcm(source, c.streamed, {}, c.streamed ? 1 : 0);
            // The stream is a temporary that closes at the end of the statement, so the data is on
            // disk before the renderer opens it.
            std::ofstream(base + ".aulo", std::ios::binary)
                .write(reinterpret_cast<const char*>(cooked.data()), std::streamsize(cooked.size()));
        }
        aulorender::Options options;
        options.input = base + ".aulo";
        options.output = base + ".wav";
        options.remote = 2;
        options.remoteOutput = base + "_remote.wav";
        aulorender::Result result;
        std::string error;
        ASSERT_TRUE(aulorender::render(options, result, error)) << error;
        EXPECT_EQ(result.streamed, c.streamed);
        EXPECT_TRUE(result.endedByItself);

        aulocook::PcmWave mix, remote;
        ASSERT_TRUE(renderTestReadWav(options.output, mix));
        ASSERT_TRUE(renderTestReadWav(options.remoteOutput, remote));
        // The mix is stereo even for a mono source.
        EXPECT_EQ(mix.channels, 2u);
        EXPECT_EQ(mix.sampleRate, 32000u);
        EXPECT_EQ(remote.sampleRate, 6000u);
        const size_t frames = source.samples.size() / c.channels;
        // The mix may run longer than the source but not shorter, since the loop below indexes it
        // by the source's frames.
        ASSERT_GE(mix.samples.size() / 2, frames);
        // A mono sound sits in the middle: sqrt(1/2) on each side.
        const f64 level = c.channels == 2 ? 1.0 : 0.70710678;
        f64 signal = 0, noise = 0;
        for (size_t i = 0; i < frames; ++i)
            for (u32 side = 0; side < 2; ++side)
            {
                // A mono source is compared with both sides, each at the lowered level: a sample
                // of 10000 should appear as about 7071 left and right.
                const f64 s = source.samples[i * c.channels + (c.channels == 2 ? side : 0)] * level;
                const f64 d = mix.samples[2 * i + side];
                signal += s * s;
                noise += (s - d) * (s - d);
            }
        // 20 dB lets the noise hold at most a hundredth of the signal's energy.
        EXPECT_GT(10.0 * std::log10(signal / noise), 20.0);
        // The remote hears the sound at 6 kHz, the same second long.
        f64 heard = 0;
        for (s16 s : remote.samples)
            heard += f64(s) * s;
        // One second at 6000 Hz, with one percent of slack either way.
        EXPECT_NEAR(f64(remote.samples.size()), 6000.0, 60.0);
        // This is the root mean square level. A half-scale sine has about 11585, so the limit
        // catches silence or a badly weakened sound without asking for an exact level.
        EXPECT_GT(std::sqrt(heard / f64(remote.samples.size())), 4000.0);
        for (const std::string& path : {options.input, options.output, options.remoteOutput})
            std::remove(path.c_str());
    }
}

TEST(AuloRender, RefusesWhatItCannotPlay)
{
    const std::string path = ::testing::TempDir() + "aulorender_bad.aulo";
    std::ofstream(path) << "not a container";
    aulorender::Options options;
    options.input = path;
    options.output = ::testing::TempDir() + "aulorender_bad.wav";
    aulorender::Result result;
    std::string error;
    EXPECT_FALSE(aulorender::render(options, result, error));
    // The message has to name the offending file.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    options.input = ::testing::TempDir() + "aulorender_missing.aulo";
    EXPECT_FALSE(aulorender::render(options, result, error));
    // Just this one is removed, because the missing input was never created.
    std::remove(path.c_str());
}

} // namespace
