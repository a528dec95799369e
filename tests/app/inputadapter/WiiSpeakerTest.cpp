#include "adapters/InputAdapter_WII/WiiSpeaker.h"
#include "platform/ax/AudioOutput.h"
#include "platform/ax/ax.h"
#include "platform/os/os.h"
#include "platform/remote/RemoteScript.h"
#include "platform/remote/RemoteSpeakerCodec.h"
#include "platform/remote/remote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using QAN::WiiSpeaker;

// Remotes 0 to 2 connected; a voice library on a fixed-step clock whose
// frames the test makes by hand, so every alarm period is one Update.
class WiiSpeakerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        os::setClockMode(os::ClockMode_FixedStep);
        ASSERT_TRUE(ax::arenaInit(1u << 20));
        ax::init(ax::MAX_VOICES, nullptr);
        ax::setCapture(true);
        ASSERT_TRUE(ax::openOutput({ax::Output_Null, "", ax::Pacing_Manual}));
        std::string error;
        ASSERT_TRUE(remote::parseRemoteScript("frame 0: remote 0 connect; remote 1 connect; remote 2 connect\nend 100",
                                              m_recording, error))
            << error;
        remote::Config config;
        config.source = remote::Source_File;
        config.replay = &m_recording;
        ASSERT_TRUE(remote::init(config, &error)) << error;
        remote::advanceFrame();
        m_speaker = std::make_unique<WiiSpeaker>();
    }

    void TearDown() override
    {
        m_speaker.reset();
        remote::shutdown();
        ax::closeOutput();
        ax::setCapture(false);
        ax::quit();
        ax::arenaShutdown();
        os::setClockMode(os::ClockMode_RealTime);
    }

    // A looping 16-bit voice heard only on `chan`'s speaker: a 500 Hz sine.
    static void voiceOnRemote(u32 chan)
    {
        std::vector<s16> pcm(64 * 32);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = s16(12000.0 * std::sin(2.0 * M_PI * 500.0 * f64(i) / 32000.0));
        void* block = ax::arenaAlloc(u32(pcm.size() * 2));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, pcm.data(), pcm.size() * 2);
        const u32 start = ax::arenaOffset(block) / 2;
        ax::Voice* v = ax::acquireVoice(15, nullptr, nullptr);
        ASSERT_NE(v, nullptr);
        ax::Addresses a;
        a.looping = true;
        a.format = ax::SampleFormat_Pcm16;
        a.loop = a.current = start;
        a.end = start + u32(pcm.size()) - 1;
        ax::setVoiceAddresses(v, a);
        ax::setVoiceEnvelope(v, {ax::UNITY, 0});
        ax::Mix mix;
        mix.remote[chan] = ax::UNITY;
        mix.remoteOn = true;
        ax::setVoiceMix(v, mix);
        ax::setVoiceState(v, ax::VoiceState_Running);
    }

    // Mixes frames until a period's 40 samples are waiting, then moves the
    // clock one period on (the alarm runs Update).
    void period()
    {
        s16 probe[WiiSpeaker::SAMPLES_PER_PERIOD];
        while (ax::remoteGetSamples(0, probe, WiiSpeaker::SAMPLES_PER_PERIOD) < WiiSpeaker::SAMPLES_PER_PERIOD)
            ASSERT_TRUE(ax::runFrames(1));
        os::advanceClock(os::nanosecondsToTicks(WiiSpeaker::PERIOD_NANOSECONDS));
    }

    remote::Recording m_recording;
    std::unique_ptr<WiiSpeaker> m_speaker;
};

// Packets of 20 bytes, one a period, the first with the first-block flag:
// exactly what the codec makes of the remote's mix, and close to it decoded.
TEST_F(WiiSpeakerTest, StreamsTheRemoteMixAsOnePacketAPeriod)
{
    voiceOnRemote(1);
    // Counted while the streamer runs and before the speaker is on: heard
    // from the first packet.
    m_speaker->ProcessStart();
    m_speaker->AddSoundOnWiimoteSpeaker(1);
    m_speaker->Connect(1);
    ASSERT_TRUE(m_speaker->isAlarmOn());
    EXPECT_EQ(m_speaker->getState(1), WiiSpeaker::State_PLAY_FIRST);
    constexpr u32 PERIODS = 30;
    for (u32 p = 0; p < PERIODS; ++p)
        period();
    EXPECT_EQ(m_speaker->getState(1), WiiSpeaker::State_PLAYING);

    const std::vector<remote::SpeakerPacket> packets = remote::takeSpeakerPackets(1);
    ASSERT_EQ(packets.size(), PERIODS);
    const std::vector<s16> mix = ax::takeRemoteCapture(1);
    ASSERT_GE(mix.size(), PERIODS * WiiSpeaker::SAMPLES_PER_PERIOD);
    remote::SpeakerCodecState encoder, decoder;
    f64 signal = 0, noise = 0;
    for (u32 p = 0; p < PERIODS; ++p)
    {
        ASSERT_EQ(packets[p].bytes.size(), 20u);
        const s16* pcm = mix.data() + p * WiiSpeaker::SAMPLES_PER_PERIOD;
        u8 expected[20];
        remote::encodeSpeakerAdpcm(pcm, WiiSpeaker::SAMPLES_PER_PERIOD, expected, encoder, p == 0);
        EXPECT_EQ(std::vector<u8>(expected, expected + 20), packets[p].bytes) << "period " << p;
        s16 heard[WiiSpeaker::SAMPLES_PER_PERIOD];
        remote::decodeSpeakerAdpcm(packets[p].bytes.data(), WiiSpeaker::SAMPLES_PER_PERIOD, heard, decoder, p == 0);
        for (u32 i = 0; i < WiiSpeaker::SAMPLES_PER_PERIOD; ++i)
        {
            signal += f64(pcm[i]) * pcm[i];
            noise += (f64(pcm[i]) - heard[i]) * (f64(pcm[i]) - heard[i]);
        }
    }
    EXPECT_GT(signal, 0.0);
    EXPECT_GT(10.0 * std::log10(signal / noise), 15.0);
    // A sound is counted: the speaker is never muted; the silent remote 0
    // was never switched on and got nothing.
    EXPECT_FALSE(remote::speakerStats(1).muted);
    EXPECT_TRUE(remote::takeSpeakerPackets(0).empty());
}

// Muted in the first playing period without a counted sound, unmuted once one
// is counted; a removal at 0 stays at 0.
TEST_F(WiiSpeakerTest, MuteFollowsTheSoundCount)
{
    m_speaker->Connect(0);
    m_speaker->RemoveSoundFromWiimoteSpeaker(0);
    EXPECT_EQ(m_speaker->getUserAlive(0), 0u);
    period();
    EXPECT_EQ(m_speaker->getState(0), WiiSpeaker::State_PLAYING);
    EXPECT_EQ(m_speaker->getMuteState(0), u32(WiiSpeaker::Mute_Muted));
    EXPECT_TRUE(remote::speakerStats(0).muted);

    m_speaker->AddSoundOnWiimoteSpeaker(0);
    m_speaker->AddSoundOnWiimoteSpeaker(0);
    period();
    EXPECT_EQ(m_speaker->getMuteState(0), u32(WiiSpeaker::Mute_Unmuted));
    EXPECT_FALSE(remote::speakerStats(0).muted);
    m_speaker->RemoveSoundFromWiimoteSpeaker(0);
    period();
    EXPECT_FALSE(remote::speakerStats(0).muted) << "one sound still counted";
    m_speaker->RemoveSoundFromWiimoteSpeaker(0);
    period();
    EXPECT_TRUE(remote::speakerStats(0).muted);
}

TEST_F(WiiSpeakerTest, PeriodWithoutSamplesDoesNotAdvance)
{
    m_speaker->Connect(0);
    s16 probe[64];
    for (int i = 0; i < 3; ++i)
        m_speaker->Update();
    EXPECT_TRUE(remote::takeSpeakerPackets(0).empty());
    ASSERT_TRUE(ax::runFrames(3)); // 54 samples at 6 kHz
    m_speaker->Update();
    EXPECT_EQ(ax::remoteGetSamples(0, probe, 64), 54u - WiiSpeaker::SAMPLES_PER_PERIOD);
    EXPECT_EQ(remote::takeSpeakerPackets(0).size(), 1u);
}

// The HOME-button menu parks the active speakers and stops the alarm; the
// end of the menu turns only those back on.
TEST_F(WiiSpeakerTest, HomeMenuParksAndRestoresOnlyActiveSpeakers)
{
    m_speaker->Connect(0);
    m_speaker->Connect(1);
    ASSERT_EQ(m_speaker->getState(2), WiiSpeaker::State_OFF);
    m_speaker->HomeButtonStart();
    EXPECT_EQ(m_speaker->getState(0), WiiSpeaker::State_HOME_MENU);
    EXPECT_EQ(m_speaker->getState(1), WiiSpeaker::State_HOME_MENU);
    EXPECT_EQ(m_speaker->getState(2), WiiSpeaker::State_OFF);
    EXPECT_FALSE(remote::speakerStats(0).on);
    EXPECT_FALSE(m_speaker->isAlarmOn());
    m_speaker->ProcessStart();
    EXPECT_FALSE(m_speaker->isAlarmOn()) << "nothing starts while a speaker is parked";
    m_speaker->Connect(0);
    EXPECT_EQ(m_speaker->getState(0), WiiSpeaker::State_HOME_MENU) << "a parked speaker ignores connections";

    m_speaker->HomeButtonFinish();
    EXPECT_TRUE(m_speaker->isAlarmOn());
    for (s32 chan : {0, 1})
    {
        EXPECT_EQ(m_speaker->getState(chan), WiiSpeaker::State_PLAY_FIRST);
        EXPECT_TRUE(remote::speakerStats(chan).playing);
    }
    EXPECT_EQ(m_speaker->getState(2), WiiSpeaker::State_OFF);
    EXPECT_FALSE(remote::speakerStats(2).on);
}

// Failing commands keep the speaker where it failed, silent; a lost off
// callback makes the shutdown wait give up.
TEST_F(WiiSpeakerTest, CommandFaultsLeaveTheSpeakerSilentAndShutdownBounded)
{
    voiceOnRemote(0);
    m_speaker->AddSoundOnWiimoteSpeaker(0);
    remote::setFault(0, remote::Fault_SpeakerFails, true);
    m_speaker->Connect(0);
    EXPECT_EQ(m_speaker->getState(0), WiiSpeaker::State_TURNING_ON);
    for (int i = 0; i < 5; ++i)
        period();
    EXPECT_TRUE(remote::takeSpeakerPackets(0).empty());
    remote::setFault(0, remote::Fault_SpeakerFails, false);

    m_speaker->Connect(0);
    period();
    EXPECT_EQ(remote::takeSpeakerPackets(0).size(), 1u);
    remote::setFault(0, remote::Fault_SpeakerCallbackLost, true);
    m_speaker->TurnOff(0);
    EXPECT_EQ(m_speaker->getState(0), WiiSpeaker::State_TURNING_OFF);
    EXPECT_FALSE(m_speaker->WaitForShutdown(0, 20));
    EXPECT_EQ(m_speaker->getState(0), WiiSpeaker::State_OFF);
    m_speaker->ProcessStop();
    EXPECT_FALSE(m_speaker->isAlarmOn());
}

} // namespace
