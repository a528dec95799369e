#pragma once

// Shared set-up of the voice-library tests: a small arena, 96 voices, a
// manually paced null output that keeps every frame.

#include "platform/ax/AudioOutput.h"
#include "platform/ax/ax.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace axtest
{

class AxFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ax::arenaInit(1u << 20));
        ax::init(ax::MAX_VOICES, nullptr);
        ax::setFaults({});
        ax::resetCounters();
        ax::setCapture(true);
        ASSERT_TRUE(ax::openOutput({ax::Output_Null, "", ax::Pacing_Manual}));
    }

    void TearDown() override
    {
        ax::closeOutput();
        ax::setCapture(false);
        ax::setFaults({});
        ax::quit();
        ax::arenaShutdown();
    }

    // Copies samples into the arena; answers their first sample address.
    static u32 putPcm(const std::vector<s16>& samples)
    {
        void* block = ax::arenaAlloc(u32(samples.size() * 2));
        EXPECT_NE(block, nullptr);
        std::memcpy(block, samples.data(), samples.size() * 2);
        return ax::arenaOffset(block) / 2;
    }

    // Copies ADPCM frames into the arena; answers the block's nibble address.
    static u32 putAdpcm(const std::vector<u8>& frames)
    {
        void* block = ax::arenaAlloc(u32(frames.size()));
        EXPECT_NE(block, nullptr);
        std::memcpy(block, frames.data(), frames.size());
        return ax::arenaOffset(block) * 2;
    }

    // A running PCM16 voice at unity on both sides of the main mix.
    static ax::Voice* pcmVoice(const std::vector<s16>& samples, bool looping = false, u32 loopIndex = 0,
                               f32 ratio = 1.0f, u32 priority = 15)
    {
        const u32 start = putPcm(samples);
        ax::Voice* v = ax::acquireVoice(priority, nullptr, nullptr);
        EXPECT_NE(v, nullptr);
        ax::Addresses a;
        a.looping = looping;
        a.format = ax::SampleFormat_Pcm16;
        a.loop = start + loopIndex;
        a.end = start + u32(samples.size()) - 1;
        a.current = start;
        ax::setVoiceAddresses(v, a);
        startAtUnity(v, ratio);
        return v;
    }

    // A running ADPCM voice over `frames`, addresses in nibbles from the
    // block's start, the decoder on the first frame's header.
    static ax::Voice* adpcmVoice(const std::vector<u8>& frames, const s16 coefficients[16], ax::VoiceType type,
                                 bool looping, u32 loop, u32 end, ax::AdpcmLoop loopContext = {})
    {
        const u32 start = putAdpcm(frames);
        ax::Voice* v = ax::acquireVoice(15, nullptr, nullptr);
        EXPECT_NE(v, nullptr);
        ax::setVoiceType(v, type);
        ax::Addresses a;
        a.looping = looping;
        a.format = ax::SampleFormat_Adpcm;
        a.current = start + 2;
        a.loop = start + loop;
        a.end = start + end;
        ax::setVoiceAddresses(v, a);
        ax::Adpcm adpcm;
        std::memcpy(adpcm.coefficients, coefficients, sizeof(adpcm.coefficients));
        adpcm.predictorScale = frames[0];
        ax::setVoiceAdpcm(v, adpcm);
        ax::setVoiceAdpcmLoop(v, loopContext);
        startAtUnity(v, 1.0f);
        return v;
    }

    static void startAtUnity(ax::Voice* v, f32 ratio)
    {
        ax::setVoiceResampling(v, ax::Resampling_Linear, ratio);
        ax::setVoiceEnvelope(v, {ax::UNITY, 0});
        ax::Mix mix;
        mix.left = ax::UNITY;
        mix.right = ax::UNITY;
        ax::setVoiceMix(v, mix);
        ax::setVoiceState(v, ax::VoiceState_Running);
    }

    static std::vector<s16> leftChannel(const std::vector<s16>& stereo)
    {
        std::vector<s16> left;
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        return left;
    }
};

} // namespace axtest
