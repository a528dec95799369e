/*
 * Wave data is cooked into containers in memory, read back through the engine's own container
 * reader, decoded and compared with the source by signal-to-noise ratio. The two tests that read
 * containers bring up the engine's memory with a counting allocator first. Their waves go out of
 * scope before the allocator is asked for its used size, so a count of zero proves that reading,
 * decoding and even a refused read gave everything back. The last test stays with the cooking
 * functions, which report a refusal as an empty result plus a reason string.
 */
#include "AuloTestSupport.h"

#include "AdpcmCodec.h"
#include "MemoryStream.h"
#include "WavReader.h"

#include "AuloEngine/Data/BinWaveData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace
{

// A stereo sine made by sox: 440 Hz left, 1000 Hz right, half scale.
bool soxStereoSine(aulocook::PcmWave& out) { return aulotest::soxWave("0.5 sine 440 sine 1000 vol 0.5", 32000, 2, out); }

// Signal-to-noise ratio in dB of channel `decodedChannel` of `decoded`
// against channel `sourceChannel` of `source`.
double snrDb(const aulocook::PcmWave& source, unsigned sourceChannel, const aulocook::PcmWave& decoded,
             unsigned decodedChannel)
{
    // The loop length comes from the source alone, so the decoded wave needs at least as many
    // frames. Both sums are energies: an error of a tenth of the amplitude gives a ratio of 100,
    // which is 20 dB, and the 30 dB asked for below allows a thousandth of the signal's energy as
    // noise. The tiny addend keeps the division finite when the two waves are identical.
    double signal = 0, noise = 0;
    const size_t frames = source.samples.size() / source.channels;
    for (size_t i = 0; i < frames; ++i)
    {
        const double s = source.samples[i * source.channels + sourceChannel];
        const double d = decoded.samples[i * decoded.channels + decodedChannel];
        signal += s * s;
        noise += (s - d) * (s - d);
    }
    return 10.0 * std::log10(signal / (noise + 1e-9));
}

} // namespace

TEST(AuloCook, AdpcmRoundTripKeepsEachChannelsSignal)
{
    aulocook::PcmWave source;
    // The skip comes before Memory::init, so there is nothing to undo on this path.
    if (!soxStereoSine(source))
        GTEST_SKIP() << "sox is not installed (scripts/deps)";
    ASSERT_EQ(source.channels, 2);

    aulotest::CountingAllocator allocator;
    aulo::Memory::init(&allocator);
    for (bool streamed : {true, false})
    {
        SCOPED_TRACE(streamed ? "streamed datS" : "memory datL/datR");
        aulocook::MemoryStream stream(aulocook::cookAdpcm(source, streamed, {}, streamed ? 3 : 0));
        aulo::BinWaveData wave;
        ASSERT_TRUE(wave.read(stream));
        // The two layouts differ in whether "datS" exists, while both carry one 96-byte header per
        // channel.
        EXPECT_EQ(wave.getChunkSize("datS") != 0, streamed);
        EXPECT_EQ(wave.getChunkSize("dspL"), 96u);
        EXPECT_EQ(wave.getChunkSize("dspR"), 96u);
        const uint32_t frames = uint32_t(source.samples.size() / 2);
        // Streamed data is padded to whole groups of 14 samples: 16000 frames give 16013 / 14 =
        // 1143 groups, so the sample size reads 16002.
        if (streamed)
        {
            // Whole 14-sample frames of both channels, 16 bytes per frame pair.
            EXPECT_EQ(wave.getSampleSize(), (frames + 13) / 14 * 14);
        }

        aulocook::PcmWave decoded;
        std::string error;
        ASSERT_TRUE(aulocook::decodeAdpcmContainer(wave, decoded, error)) << error;
        // Decoding must drop that padding again, and the equal sizes are also what keeps snrDb
        // inside the decoded samples.
        ASSERT_EQ(decoded.samples.size(), source.samples.size());
        for (unsigned c = 0; c < 2; ++c)
        {
            // Each channel decodes to its own source, not the other one.
            EXPECT_GE(snrDb(source, c, decoded, c), 30.0) << "channel " << c;
            // Against an unrelated sine of the same power the error holds both signals' energy,
            // twice the reference, which comes to about -3 dB. Swapped channels would therefore
            // fail both checks.
            EXPECT_LT(snrDb(source, 1 - c, decoded, c), 3.0) << "channel " << c;
        }
    }
    EXPECT_EQ(allocator.getUsedSize(), 0u);
    aulo::Memory::uninit();
}

TEST(AuloCook, DecoderRefusesDataShorterThanItsHeader)
{
    aulocook::PcmWave mono;
    mono.channels = 1;
    mono.sampleRate = 32000;
    // 280 samples fill exactly 20 groups of 14, so a header that claims a single sample more
    // already needs a 21st group that the data does not have.
    for (int i = 0; i < 280; ++i)
        mono.samples.push_back(int16_t(8000 * std::sin(i * 0.1)));
    std::vector<uint8_t> bytes = aulocook::cookAdpcm(mono, false, {}, 0);

    aulotest::CountingAllocator allocator;
    aulo::Memory::init(&allocator);
    {
        aulocook::MemoryStream good(bytes);
        aulo::BinWaveData wave;
        ASSERT_TRUE(wave.read(good));
        aulocook::PcmWave decoded;
        std::string error;
        ASSERT_TRUE(aulocook::decodeAdpcmContainer(wave, decoded, error)) << error;
        EXPECT_EQ(decoded.samples.size(), 280u);
        EXPECT_GE(snrDb(mono, 0, decoded, 0), 30.0);

        // The "dspL" header claims one sample more than "datL" holds frames
        // for: the reader refuses it before any decoder sees it.
        const uint32_t dspAt = wave.getChunkData("dspL") - wave.getBlock().getBuffer();
        // The sample count is stored big-endian, so offset 3 is its lowest byte. 280 is 0x118 and
        // 281 is 0x119: only 0x18 turns into 0x19, and the 0x01 before it stays.
        bytes[dspAt + 3] = uint8_t(281);
        aulocook::MemoryStream bad(bytes);
        // The same wave object is read into again, so the refusal is also tried on an object that
        // already holds a container.
        EXPECT_FALSE(wave.read(bad));
        EXPECT_NE(std::string(wave.getError()).find("'dspL' num_samples"), std::string::npos) << wave.getError();
    }
    EXPECT_EQ(allocator.getUsedSize(), 0u);
    aulo::Memory::uninit();
}

TEST(AuloCook, WhatCannotBeCookedIsRefusedWithAReason)
{
    aulocook::PcmWave three;
    three.channels = 3;
    three.sampleRate = 32000;
    three.samples.assign(42, 0);
    // 65536 is one more than a 16-bit count can hold.
    const std::vector<aulocook::Marker> tooMany(0x10000, aulocook::Marker{0, "m"});
    // Three names of 32768 characters make 98304 bytes, past 64 KB with far too few markers to
    // trip the count limit instead.
    const std::vector<aulocook::Marker> longNames(3, aulocook::Marker{0, std::string(0x8000, 'n')});
    const std::vector<int16_t> pcm(64, 0);
    const struct
    {
        const char* what;
        std::function<std::vector<uint8_t>(std::string*)> cook;
        const char* reason;
    } cases[] = {
        {"no channels", [&](std::string* e) { return aulocook::cookPcm16(pcm, 0, 32000, {}, 0, e); }, "no channels"},
        {"65536 markers", [&](std::string* e) { return aulocook::cookPcm16(pcm, 1, 32000, tooMany, 0, e); },
         "too many markers"},
        {"names past 64 KB", [&](std::string* e) { return aulocook::cookPcm16(pcm, 1, 32000, longNames, 0, e); },
         "marker names too long"},
        {"three ADPCM channels", [&](std::string* e) { return aulocook::cookAdpcm(three, false, {}, 0, e); },
         "ADPCM containers hold one or two channels"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_TRUE(c.cook(&error).empty()) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
    // The string starts out filled, so the success below has to clear it; a function that merely
    // left it alone would fail.
    std::string error = "stale";
    EXPECT_FALSE(aulocook::cookPcm16(pcm, 1, 32000, {{0, "fits"}}, 0, &error).empty());
    EXPECT_TRUE(error.empty()) << "a success leaves no reason";
}
