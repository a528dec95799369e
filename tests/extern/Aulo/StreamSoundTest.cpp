#include "AuloTestSupport.h"

#include "AdpcmCodec.h"
#include "AdpcmMemoryProvider.h"
#include "MemoryStream.h"
#include "WavReader.h"

#include "AuloEngine/Data/AudioBuffer.h"
#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Sounds/AdpcmSoundStreamDataProvider.h"
#include "AuloEngine/Sounds/PCMStreamSource.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/Specific/_Wii/ADPCMStreamSoundNative_Wii.h"
#include "AuloEngine/Specific/_Wii/PCMStreamSoundNative_Wii.h"
#include "platform/ax/AudioOutput.h"
#include "platform/ax/ax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

const char* const kStreamNoSox = "sox is not installed (scripts/deps)";

using MemoryAdpcmProvider = aulocook::AdpcmMemoryProvider;

// An endless 16-bit stereo source: left counts up, right counts down.
class RampSource : public aulo::PCMStreamSource
{
public:
    RampSource() : PCMStreamSource(2) {}
    u64 pullSourceBuffer(aulo::AudioBuffer& buffer) override
    {
        s16* out = static_cast<s16*>(buffer.m_buffer);
        for (u64 i = 0; i < buffer.m_sampleSize; ++i, ++m_next)
        {
            out[2 * i] = s16(m_next % 20000);
            out[2 * i + 1] = s16(-s32(m_next % 20000));
        }
        return buffer.m_sampleSize * 4;
    }
    u64 m_next = 0;
};

// Positions the voice reports from the callback.
class PositionLog : public aulo::AudioCallbackStreamUpdateClient
{
public:
    void audioCallbackUpdateStreamPosition(void* clientData, u64 samplePosition) override
    {
        m_clientData = clientData;
        m_positions.push_back(samplePosition);
    }
    void* m_clientData = nullptr;
    std::vector<u64> m_positions;
};

template <typename Base>
class Counting : public Base
{
public:
    using Base::Base;
    void processCommand(u32 commandId, void* params[4]) override
    {
        ++m_commands[commandId];
        Base::processCommand(commandId, params);
    }
    std::map<u32, u32> m_commands;
};
using CountingAdpcmStream = Counting<aulo::ADPCMStreamSoundNative>;

class StreamSound : public ::testing::Test
{
protected:
    // Bytes of one channel buffer: 1024 ADPCM bytes are 1792 samples, so a
    // pull of half the capacity holds 896 samples a channel.
    static constexpr u64 kBufferSize = 1024;

    void SetUp() override
    {
        ASSERT_TRUE(ax::arenaInit(8u << 20));
        ax::init(ax::MAX_VOICES, nullptr);
        ax::setCapture(true);
        m_up = std::make_unique<aulotest::AuloUp>();
        m_up->allocator.m_mem2InArena = true;
        m_up->initializer->initAudio({}, 8);
        ax::setFrameCallback(&aulo::AudioCallbackManager::staticAudioCallback);
        ASSERT_TRUE(ax::openOutput({ax::Output_Null, "", ax::Pacing_Manual}));
    }

    void TearDown() override
    {
        ax::closeOutput();
        ax::setFrameCallback(nullptr);
        m_up.reset();
        ax::setCapture(false);
        ax::quit();
        ax::arenaShutdown();
    }

    // A sox sine cooked as a streamed container, and the cooker's decode of it.
    static bool cook(const char* synth, u32 channels, std::vector<uint8_t>& cooked, std::vector<s16>& decoded)
    {
        aulocook::PcmWave pcm;
        if (!aulotest::soxWave(synth, 32000, channels, pcm))
            return false;
        cooked = aulocook::cookAdpcm(pcm, true, {}, 1);
        aulocook::MemoryStream stream(cooked);
        aulo::BinWaveData wave(aulo::MemoryBlock::standard);
        EXPECT_TRUE(wave.read(stream));
        aulocook::PcmWave out;
        std::string error;
        EXPECT_TRUE(aulocook::decodeAdpcmContainer(wave, out, error)) << error;
        decoded = out.samples;
        // Stereo as both sides; mono centred by the pan law.
        if (channels == 1)
        {
            std::vector<s16> both;
            const s32 level = s32(32768.0f * 7071.0f / 10000.0f);
            for (s16 s : out.samples)
            {
                both.push_back(s16((s32(s) * level) >> 15));
                both.push_back(s16((s32(s) * level) >> 15));
            }
            decoded = both;
        }
        return true;
    }

    // The owner's sequence up to the start.
    template <typename Voice, typename Provider>
    static void begin(Voice& voice, Provider& provider, const aulo::WaveData& format)
    {
        ASSERT_TRUE(voice.allocateBuffers(kBufferSize));
        ASSERT_TRUE(voice.createVoice(format, aulo::SoundParams(true, false)));
        voice.updateRouting(true);
        ASSERT_TRUE(voice.prepare(&provider));
        voice.start();
    }

    // Frames with an owner update before each, as the engine's sound update.
    template <typename Voice>
    static std::vector<s16> play(Voice& voice, u32 frames)
    {
        for (u32 f = 0; f < frames; ++f)
        {
            voice.update();
            EXPECT_TRUE(ax::runFrames(1));
        }
        return ax::takeMainCapture();
    }

    template <typename Voice>
    static void end(Voice& voice)
    {
        voice.stop();
        voice.destroyVoice();
        for (int i = 0; i < 3 && !voice.isVoiceDestroyed(); ++i)
            ax::runFrames(1);
        EXPECT_TRUE(voice.isVoiceDestroyed());
        voice.freeBuffers();
        ax::takeMainCapture();
    }

    static size_t extent(const std::vector<s16>& stereo)
    {
        size_t end = 0;
        for (size_t i = 0; i < stereo.size(); ++i)
            if (stereo[i] != 0)
                end = i / 2 + 1;
        return end;
    }

    // The first stereo frame where `out` and `expected` differ; SIZE_MAX when none.
    static size_t firstDifference(const std::vector<s16>& out, const std::vector<s16>& expected)
    {
        for (size_t i = 0; i < expected.size(); ++i)
            if (i >= out.size() || out[i] != expected[i])
                return i / 2;
        return SIZE_MAX;
    }

    // The container's "fmt " for createVoice.
    class Format : public aulo::WaveData
    {
    public:
        explicit Format(const std::vector<uint8_t>& cooked) : m_stream(cooked) { m_ok = m_wave.read(m_stream); }
        const u8* getChunkData(const char* name) const override { return m_wave.getChunkData(name); }
        u32 getChunkSize(const char* name) const override { return m_wave.getChunkSize(name); }
        bool m_ok = false;

    private:
        aulocook::MemoryStream m_stream;
        aulo::BinWaveData m_wave{aulo::MemoryBlock::standard};
    };

    std::unique_ptr<aulotest::AuloUp> m_up;
};

// Long and short streams, stereo and mono, play exactly the cooker's decode
// without a gap and stop by themselves.
TEST_F(StreamSound, PlaysTheDecodeWithoutAGapAndStopsByItself)
{
    struct Case
    {
        const char* name;
        const char* synth;
        u32 channels;
    };
    for (const Case& c : {Case{"10 s stereo", "10 sine 440 sine 1000 vol 0.5", 2},
                          Case{"shorter than half a buffer", "0.02 sine 700 vol 0.5", 1},
                          Case{"a few buffers of mono", "0.3 sine 300 vol 0.5", 1}})
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> cooked;
        std::vector<s16> decoded;
        if (!cook(c.synth, c.channels, cooked, decoded))
            GTEST_SKIP() << kStreamNoSox;
        MemoryAdpcmProvider provider(c.channels);
        ASSERT_TRUE(provider.add(cooked));
        const Format format(cooked);
        aulo::ADPCMStreamSoundNative voice(c.channels);
        begin(voice, provider, format);
        const size_t frames = decoded.size() / 2;
        const std::vector<s16> out = play(voice, u32(frames / ax::FRAME_SAMPLES + 20));
        EXPECT_EQ(firstDifference(out, decoded), SIZE_MAX);
        // Whole 14-sample frames play: the last one's padding too.
        EXPECT_GE(extent(out), decoded.size() / 2);
        EXPECT_LE(extent(out), (decoded.size() / 2 + 13) / 14 * 14);
        EXPECT_FALSE(voice.isPlaying());
        end(voice);
    }
}

TEST_F(StreamSound, TwoSourcesBackToBackPlayWithoutAGap)
{
    std::vector<uint8_t> first, second;
    std::vector<s16> decodedFirst, decodedSecond;
    // Pure tones: their predictors never forget a wrong history, so only an
    // exact decoder state at the switch plays the second one right.
    if (!cook("1.5 sine 440 sine 660 vol 0.5", 2, first, decodedFirst) ||
        !cook("1 sine 1000 sine 300 vol 0.3", 2, second, decodedSecond))
        GTEST_SKIP() << kStreamNoSox;
    MemoryAdpcmProvider provider(2);
    ASSERT_TRUE(provider.add(first));
    ASSERT_TRUE(provider.add(second));
    const Format format(first);
    CountingAdpcmStream voice(2);
    begin(voice, provider, format);
    const size_t firstLength = decodedFirst.size() / 2;
    const size_t secondLength = decodedSecond.size() / 2;
    // Sources play whole 14-sample frames: the second starts after the
    // first one's last frame.
    const size_t switchAt = (firstLength + 13) / 14 * 14;
    const std::vector<s16> out = play(voice, u32((switchAt + secondLength) / ax::FRAME_SAMPLES + 20));
    ASSERT_GE(out.size(), (switchAt + secondLength) * 2);
    EXPECT_EQ(firstDifference(std::vector<s16>(out.begin(), out.begin() + std::ptrdiff_t(firstLength * 2)), decodedFirst),
              SIZE_MAX);
    // The new source plays on the old one's decoder state until the
    // callback that sees its first buffer loads its own, with the history
    // of the samples it already passed: from there on it is exact.
    const size_t settled = 2 * ax::FRAME_SAMPLES;
    EXPECT_EQ(firstDifference(std::vector<s16>(out.begin() + std::ptrdiff_t((switchAt + settled) * 2),
                                               out.begin() + std::ptrdiff_t((switchAt + secondLength) * 2)),
                              std::vector<s16>(decodedSecond.begin() + std::ptrdiff_t(settled * 2), decodedSecond.end())),
              SIZE_MAX);
    f64 heard = 0, expectedEnergy = 0;
    for (size_t i = 0; i < settled * 2; ++i)
    {
        heard += f64(out[switchAt * 2 + i]) * out[switchAt * 2 + i];
        expectedEnergy += f64(decodedSecond[i]) * decodedSecond[i];
    }
    EXPECT_NEAR(heard / expectedEnergy, 1.0, 0.5) << "no gap at the switch";
    EXPECT_GE(extent(out), switchAt + secondLength);
    EXPECT_LE(extent(out), switchAt + (secondLength + 13) / 14 * 14);
    // The end of the second source counts as one more change, with no data.
    EXPECT_EQ(voice.getSourceIndex(), 2u);
    EXPECT_EQ(voice.m_commands[aulo::ADPCMStreamSoundNative::cmdEndOfData], 1u);
    EXPECT_GE(provider.m_prefetches, 1u);
    EXPECT_EQ(voice.m_commands[aulo::ADPCMStreamSoundNative::cmdLoadDecoderState], 1u) << "the first source's, posted";
    EXPECT_FALSE(voice.isPlaying());
    end(voice);
}

// A pause before the first data and a resume after it start the sound once,
// from its first sample.
TEST_F(StreamSound, PauseBeforeTheFirstDataStartsOnceOnResume)
{
    std::vector<uint8_t> cooked;
    std::vector<s16> decoded;
    if (!cook("0.5 sine 440 sine 1000 vol 0.5", 2, cooked, decoded))
        GTEST_SKIP() << kStreamNoSox;
    MemoryAdpcmProvider provider(2);
    ASSERT_TRUE(provider.add(cooked));
    provider.m_stalled = true;
    const Format format(cooked);
    CountingAdpcmStream voice(2);
    begin(voice, provider, format);
    EXPECT_EQ(voice.getWaitingForFirstDataState(), aulo::StreamSoundNative::startWaitingForFirstData);
    EXPECT_TRUE(voice.isPlaying()) << "waiting counts as playing";
    voice.pause();
    EXPECT_EQ(voice.getWaitingForFirstDataState(), aulo::StreamSoundNative::pausedWhileWaitingForFirstData);
    EXPECT_EQ(extent(play(voice, 5)), 0u);
    provider.m_stalled = false;
    EXPECT_EQ(extent(play(voice, 10)), 0u) << "data came while paused";
    EXPECT_EQ(voice.getWaitingForFirstDataState(), aulo::StreamSoundNative::notUsed);
    voice.resume();
    const std::vector<s16> out = play(voice, u32(decoded.size() / 2 / ax::FRAME_SAMPLES + 10));
    EXPECT_EQ(firstDifference(out, decoded), SIZE_MAX);
    EXPECT_EQ(voice.m_commands[aulo::SoundNative::cmdStart], 1u);
    end(voice);
}

// The reported position follows the samples heard: it grows inside a buffer,
// and at each switch its base moves on by exactly one buffer.
TEST_F(StreamSound, ReportsThePlayingPosition)
{
    std::vector<uint8_t> cooked;
    std::vector<s16> decoded;
    if (!cook("1 sine 440 vol 0.5", 1, cooked, decoded))
        GTEST_SKIP() << kStreamNoSox;
    MemoryAdpcmProvider provider(1);
    ASSERT_TRUE(provider.add(cooked));
    const Format format(cooked);
    aulo::ADPCMStreamSoundNative voice(1);
    PositionLog log;
    voice.getStreamBufferInfo().setAudioCallbackStreamUpdateClient(&log);
    begin(voice, provider, format);
    for (u32 f = 1; f <= 200; ++f)
    {
        play(voice, 1);
        // Samples mixed so far, against the position after this callback.
        const u64 heard = u64(f) * ax::FRAME_SAMPLES;
        ASSERT_LE(voice.getSamplePosition(), heard) << "frame " << f;
        ASSERT_GE(voice.getSamplePosition() + 2 * ax::FRAME_SAMPLES, heard) << "frame " << f;
    }
    ASSERT_GT(log.m_positions.size(), 100u);
    EXPECT_TRUE(std::is_sorted(log.m_positions.begin(), log.m_positions.end()));
    EXPECT_EQ(log.m_clientData, reinterpret_cast<void*>(uintptr_t(0x51)));
    // Each buffer holds half the capacity: 512 bytes, 896 samples.
    constexpr u64 perBuffer = kBufferSize / 2 / 8 * 14;
    u64 switches = 0;
    for (size_t i = 1; i < log.m_positions.size(); ++i)
        if (log.m_positions[i] / perBuffer != log.m_positions[i - 1] / perBuffer)
            ++switches;
    EXPECT_EQ(switches, log.m_positions.back() / perBuffer);
    end(voice);
}

// A late disc read pauses the voice like a client pause, and nests with one.
TEST_F(StreamSound, SlowStreamPauseNestsWithClientPauses)
{
    std::vector<uint8_t> cooked;
    std::vector<s16> decoded;
    if (!cook("2 sine 440 sine 440 vol 0.5", 2, cooked, decoded))
        GTEST_SKIP() << kStreamNoSox;
    MemoryAdpcmProvider provider(2);
    ASSERT_TRUE(provider.add(cooked));
    const Format format(cooked);
    aulo::ADPCMStreamSoundNative voice(2);
    begin(voice, provider, format);
    play(voice, 10);
    voice.pauseBecauseStreamIsSlow();
    voice.pause();
    voice.resume();
    const u64 held = voice.getSamplePosition();
    EXPECT_EQ(extent(play(voice, 10)), 0u);
    EXPECT_TRUE(voice.isPlaying());
    EXPECT_EQ(voice.getSamplePosition(), held);
    voice.resumeAfterStreamIsSlow();
    EXPECT_GT(extent(play(voice, 10)), 0u);
    EXPECT_GT(voice.getSamplePosition(), held);
    end(voice);
}

// A streamed sound deleted while its commands and its post-callback
// registration wait for the callback leaves nothing behind that could reach it.
TEST_F(StreamSound, DeletedStreamLeavesTheCallbackAlone)
{
    for (u32 callbacksBefore : {0u, 3u})
    {
        SCOPED_TRACE(callbacksBefore);
        RampSource source;
        auto voice = std::make_unique<aulo::PCMStreamSoundNative>(2);
        begin(*voice, source, source);
        play(*voice, callbacksBefore);
        voice->update();
        voice.reset();
        EXPECT_TRUE(ax::runFrames(3));
        EXPECT_EQ(ax::getCounters().voicesLastFrame, 0u);
        ax::takeMainCapture();
    }
}

// 16-bit PCM from a source without end: the voice plays its samples exactly,
// split from the interleaved pulls, until stopped.
TEST_F(StreamSound, PcmSourcePlaysItsSamplesExactly)
{
    RampSource source;
    aulo::PCMStreamSoundNative voice(2);
    begin(voice, source, source);
    const std::vector<s16> out = play(voice, 200);
    std::vector<s16> expected;
    for (u32 i = 0; i < 200 * ax::FRAME_SAMPLES; ++i)
    {
        expected.push_back(s16(i % 20000));
        expected.push_back(s16(-s32(i % 20000)));
    }
    EXPECT_EQ(firstDifference(out, expected), SIZE_MAX);
    EXPECT_TRUE(voice.isPlaying());
    end(voice);
    EXPECT_EQ(extent(play(voice, 3)), 0u);
}

} // namespace
