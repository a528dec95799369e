/*
 * Drives MicAdapter_WII against a simulated microphone and checks its connection states, muting,
 * volume buttons, captured samples and teardown. Tests that step it by hand call the thread's body
 * through pass(), which then moves a fixed-step clock, so packets and hold-off times fall due at
 * known points. Two tests create a thread manager before init and let the real thread run instead.
 * The fixture swaps the global event manager for its own, so the listener sees what the adapter
 * broadcasts. The final test covers the WAV reader and needs no adapter.
 */
#include "adapters/MicAdapter_WII/MicAdapter_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "platform/ax/ax.h"
#include "platform/mic/mic.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Keeps the enabled flag of each microphone event in order of arrival and ignores other events.
// Tests compare the whole list, so a repeated broadcast fails as surely as a missing one.
class MicEvents : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (auto* mic = DynamicCast<QK_UIEventKaraokeMicrophone>(event))
            received.push_back(mic->m_micEnabled);
    }
    String8 getListenerName() const override { return String8("MicEvents"); }
    std::vector<s32> received;
};

class MicAdapterWII : public ::testing::Test
{
protected:
    // The clock mode and the event manager are global, so their old values are kept for TearDown.
    // Everything the adapter relies on is in place before a test calls init: the clock, the null
    // microphone, the audio voices, then the listener.
    void SetUp() override
    {
        m_clock = os::getClockMode();
        os::setClockMode(os::ClockMode_FixedStep);
        nmic::hostUseNull();
        ax::init(ax::MAX_VOICES, nullptr);
        m_previousEvents = Singletons::get()->m_EventManager;
        Singletons::get()->m_EventManager = &m_events;
        m_events.registerEvent(QK_UIEventKaraokeMicrophone::GetClassCRCStatic(), &m_listener);
    }
    // The adapter goes first, while the audio system and the event manager it uses still exist.
    // Some tests have already destroyed it and one never calls init, so destroy has to accept
    // both.
    void TearDown() override
    {
        m_mic.destroy();
        ax::quit();
        m_events.unregisterEvent(QK_UIEventKaraokeMicrophone::GetClassCRCStatic(), &m_listener);
        Singletons::get()->m_EventManager = m_previousEvents;
        nmic::hostUseNull();
        os::setClockMode(m_clock);
    }
    // One pass of the microphone thread, then its 30 ms sleep.
    void pass(u32 count = 1)
    {
        for (u32 i = 0; i < count; ++i)
        {
            m_mic.Mic();
            os::advanceClock(os::millisecondsToTicks(30));
        }
    }
    // Plugs slot 0 in before init, then allows three passes, enough to take it through the
    // connect, open and start states.
    void startWith(std::vector<s16> samples)
    {
        nmic::hostSetSamples(0, std::move(samples));
        nmic::hostPlug(0, true);
        m_mic.init();
        pass(3);
        ASSERT_EQ(m_mic.getState(0), MicAdapter_WII::NMIC_STATE_START);
    }
    // Reading empties the karaoke buffer, so this also serves to discard what has gathered. The
    // count starts at -1 to show whether getKaraokeBuffer set it.
    s32 drain()
    {
        s32 count = -1;
        m_mic.getKaraokeBuffer(count);
        return count;
    }

    os::ClockMode m_clock = os::ClockMode_RealTime;
    EventManager m_events;
    EventManager* m_previousEvents = nullptr;
    MicEvents m_listener;
    MicAdapter_WII m_mic;
};

TEST_F(MicAdapterWII, KaraokeSamplesAreTruncatedMeansOfThreeOnlyOnceUnmuted)
{
    // A repeating pattern whose first triple is -1, -1, 0 (mean -2/3 -> 0).
    const s16 pattern[] = {-1, -1, 0, 300, 301, 301, -300, -301, -301};
    std::vector<s16> samples;
    for (u32 i = 0; i < 48000; ++i)
        samples.push_back(pattern[i % 9]);
    // The other triples sum to 902 and -902; a third of each is 300.67 and -300.67, which
    // truncates to 300 and -300. Rounding down would give -301 for the last.
    startWith(samples);

    // Started but not yet unmuted: nothing reaches the karaoke buffer.
    pass(3);
    EXPECT_GT(nmic::hostPacketsDelivered(0), 0u);
    EXPECT_EQ(m_mic.getKaraokeBufferSize(), 0u);
    EXPECT_EQ(drain(), 0);
    EXPECT_EQ(m_mic.getVoiceState(0), MicAdapter_WII::VOICE_STATE_INIT);

    m_mic.unmute(MicAdapter::ALL_MICS);
    // Unmuting comes between passes, so this pass and the drain clear what was already due. The
    // next pass then holds only its own 30 ms of packets, and the buffer size can be compared
    // exactly.
    pass(1); // packets due over the last 30 ms
    drain();
    const u32 before = nmic::hostPacketsDelivered(0);
    pass(1);
    const u32 packets = nmic::hostPacketsDelivered(0) - before;
    ASSERT_EQ(packets, 3u);
    const u32 gathered = m_mic.getKaraokeBufferSize();
    // The buffer size counts 16-bit samples while packets are measured in bytes, hence the
    // division by 2; three samples then make one output.
    EXPECT_EQ(gathered, packets * nmic::PACKET_BYTES / 2);
    s32 count = 0;
    const s16* out = m_mic.getKaraokeBuffer(count);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(count, s32(gathered / 3));
    // The karaoke buffer is read in whole triples, so the output follows the
    // pattern's three means from where the read began.
    const s16 means[] = {0, 300, -300};
    std::vector<s16> seen(out, out + 3);
    bool matched = false;
    for (u32 shift = 0; shift < 3; ++shift)
        matched |= seen[0] == means[shift % 3] && seen[1] == means[(shift + 1) % 3] && seen[2] == means[(shift + 2) % 3];
    EXPECT_TRUE(matched) << seen[0] << " " << seen[1] << " " << seen[2];
    // A second read without new data gives nothing.
    EXPECT_EQ(drain(), 0);
    // Past 1152 buffered bytes the playback voice runs.
    EXPECT_EQ(m_mic.getVoiceState(0), MicAdapter_WII::VOICE_STATE_PLAY);
}

// Each output is the mean of three inputs, with the fraction dropped: -2, -2, -1 sum to -5 and
// give -1, where rounding down would give -2. Three times 32767 is 98301, so the sum needs more
// than 16 bits. Samples left over after the last whole triple, such as the 5 or the pair 7, 8,
// give no output.
TEST_F(MicAdapterWII, DecimationTruncatesTowardZero)
{
    struct Case
    {
        std::vector<s16> in;
        std::vector<s16> out;
    };
    const Case cases[] = {
        {{-1, -1, 0}, {0}},
        {{1, 1, 0}, {0}},
        {{-2, -2, -1}, {-1}},
        {{32767, 32767, 32767, -32768, -32768, -32768, 5}, {32767, -32768}},
        {{7, 8}, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<u8> bytes;
        for (s16 s : c.in)
        {
            // The input is raw bytes, low byte first.
            bytes.push_back(u8(u16(s)));
            bytes.push_back(u8(u16(s) >> 8));
        }
        // One element more than the input, so that data() points to real storage and there is room
        // to spare beyond a third of the input.
        std::vector<s16> out(c.in.size() + 1);
        s32 count = -1;
        MicAdapter_WII::decimate(bytes.data(), u32(bytes.size()), out.data(), count);
        ASSERT_EQ(count, s32(c.out.size()));
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(out[i], c.out[i]) << "case of " << c.in.size() << " samples, output " << i;
    }
}

TEST_F(MicAdapterWII, UnplugBroadcastsLossAndReplugComesBack)
{
    startWith({});
    EXPECT_EQ(m_listener.received, (std::vector<s32>{1}));
    EXPECT_EQ(m_mic.getKaraokeSlot(), 0);
    EXPECT_EQ(m_mic.getActiveMicCount(), 1u);

    nmic::hostPlug(0, false);
    // Two passes are enough to notice the loss and broadcast it; the playback voice is checked
    // only after three more, as it may be released later than the slot.
    pass(2);
    EXPECT_EQ(m_listener.received, (std::vector<s32>{1, 0}));
    EXPECT_EQ(m_mic.getKaraokeSlot(), -1);
    EXPECT_EQ(m_mic.getActiveMicCount(), 0u);
    pass(3);
    EXPECT_EQ(m_mic.getVoiceState(0), MicAdapter_WII::VOICE_STATE_NONE);

    nmic::hostPlug(0, true);
    pass(6);
    EXPECT_EQ(m_listener.received, (std::vector<s32>{1, 0, 1}));
    EXPECT_EQ(m_mic.getState(0), MicAdapter_WII::NMIC_STATE_START);
    EXPECT_EQ(m_mic.getKaraokeSlot(), 0);
}

// The second microphone stays plugged in but unstarted while the first holds the karaoke slot.
// Losing the first lets it take over, with a loss event and then a new enabled event.
TEST_F(MicAdapterWII, OnlyOneMicrophoneAtATime)
{
    nmic::hostPlug(0, true);
    nmic::hostPlug(1, true);
    m_mic.init();
    pass(6);
    EXPECT_EQ(m_mic.getState(0), MicAdapter_WII::NMIC_STATE_START);
    EXPECT_EQ(m_mic.getState(1), MicAdapter_WII::NMIC_STATE_NONE);
    EXPECT_FALSE(nmic::hostIsStarted(1));

    nmic::hostPlug(0, false);
    pass(8);
    EXPECT_EQ(m_mic.getState(1), MicAdapter_WII::NMIC_STATE_START);
    EXPECT_EQ(m_mic.getKaraokeSlot(), 1);
    EXPECT_EQ(m_listener.received, (std::vector<s32>{1, 0, 1}));
}

TEST_F(MicAdapterWII, VolumeButtonsMuteAtTheMinimumAndStepBackUnlessThePlayerMuted)
{
    startWith({});
    m_mic.unmute(MicAdapter::ALL_MICS);
    m_mic.setVolume(1.0f, -1);
    EXPECT_FLOAT_EQ(m_mic.getVolume(0), 1.0f);
    ASSERT_FALSE(m_mic.isMuted(0));

    // A held button steps once, then again only after the 400 ms hold-off.
    nmic::hostSetButton(0, nmic::Button_2);
    pass(1);
    EXPECT_FLOAT_EQ(m_mic.getVolume(0), 0.95f);
    pass(5); // 150 ms held
    EXPECT_FLOAT_EQ(m_mic.getVolume(0), 0.95f);
    // Held to the bottom.
    pass(400);
    // Going from 0.95 to 0 takes 19 steps of 0.05. Even at one step per 400 ms, which is 14 passes
    // of 30 ms, that is 266 passes, well within the 400.
    EXPECT_FLOAT_EQ(m_mic.getVolume(0), 0.0f);
    EXPECT_TRUE(m_mic.isMuted(0));
    const auto mutes = nmic::hostMuteCalls();
    ASSERT_FALSE(mutes.empty());
    EXPECT_TRUE(mutes.back().mute);

    // The release matters: after it a new press steps at once, without waiting out the hold-off.
    // Below, a press takes effect only 60 ms after the previous step.
    nmic::hostSetButton(0, nmic::Button_None);
    pass(1);
    nmic::hostSetButton(0, nmic::Button_1);
    pass(1);
    nmic::hostSetButton(0, nmic::Button_None);
    pass(1);
    EXPECT_FLOAT_EQ(m_mic.getVolume(0), 0.05f);
    EXPECT_FALSE(m_mic.isMuted(0));
    EXPECT_FALSE(nmic::hostMuteCalls().back().mute);

    // Once the player muted, leaving the minimum keeps the microphone muted.
    nmic::hostSetButton(0, nmic::Button_2);
    pass(1);
    nmic::hostSetButton(0, nmic::Button_None);
    pass(1);
    ASSERT_TRUE(m_mic.isMuted(0));
    // The microphone is already muted by its volume, but this call records the player's own wish.
    // The step up to 0.05 lifts only the mute that came from the volume.
    m_mic.mute(0);
    nmic::hostSetButton(0, nmic::Button_1);
    pass(1);
    EXPECT_FLOAT_EQ(m_mic.getVolume(0), 0.05f);
    EXPECT_TRUE(m_mic.isMuted(0));
}

TEST_F(MicAdapterWII, ErrorsReconnect)
{
    struct Case
    {
        nmic::Call call;
        nmic::Err error;
    };
    const Case cases[] = {
        {nmic::Call_Open, nmic::Err_Timeout},
        {nmic::Call_Open, nmic::Err_UsbAborted},
        {nmic::Call_Open, nmic::Err_Busy},
        {nmic::Call_Start, nmic::Err_InvalidDevice},
        {nmic::Call_Probe, nmic::Err_Busy},
    };
    nmic::hostPlug(0, true);
    m_mic.init();
    // The cases share one adapter. Each has to reach the start state despite its injected failure,
    // and the transfer error then knocks it out of that state so that the next case's call is made
    // again.
    for (const Case& c : cases)
    {
        nmic::hostFailNext(c.call, c.error, 2);
        pass(30);
        EXPECT_EQ(m_mic.getState(0), MicAdapter_WII::NMIC_STATE_START) << "call " << c.call << " error " << c.error;
        // Back to the start for the next case.
        nmic::hostRaiseTransferError(0, nmic::Err_UsbAborted);
        pass(2);
        EXPECT_NE(m_mic.getState(0), MicAdapter_WII::NMIC_STATE_START);
    }
}

TEST_F(MicAdapterWII, UnsupportedFirmwareLeavesNoMicrophone)
{
    nmic::hostPlug(0, true);
    nmic::hostSetFirmwareUnsupported(true);
    m_mic.init();
    pass(5);
    EXPECT_TRUE(m_mic.isFirmwareRefused());
    EXPECT_EQ(m_mic.getActiveMicCount(), 0u);
    // The count starts at -1, so the 0 expected below has to be written by the call even though it
    // returns null.
    s32 count = -1;
    EXPECT_EQ(m_mic.getKaraokeBuffer(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(m_listener.received.empty());
}

// Here the thread runs by itself, so the clock has to be real. The thread manager is local to the
// test and is gone before TearDown, which is why destroy is called in the body.
TEST_F(MicAdapterWII, DestroyWithTheThreadRunningStopsEverythingFirst)
{
    os::setClockMode(os::ClockMode_RealTime);
    QAN_ThreadManager threads;
    std::vector<s16> tone(48000 * 2, 1000);
    nmic::hostSetSamples(0, tone);
    nmic::hostPlug(0, true);
    m_mic.init();
    ASSERT_TRUE(m_mic.isThreadRunning());
    m_mic.unmute(MicAdapter::ALL_MICS);
    // Waits at most 200 times 5 ms, about a second, so a microphone that never starts fails the
    // assertion instead of hanging.
    for (int i = 0; i < 200 && m_mic.getState(0) != MicAdapter_WII::NMIC_STATE_START; ++i)
        os::sleepMilliseconds(5);
    ASSERT_EQ(m_mic.getState(0), MicAdapter_WII::NMIC_STATE_START);
    m_mic.unmute(MicAdapter::ALL_MICS);
    os::sleepMilliseconds(100);
    m_mic.destroy();
    EXPECT_FALSE(m_mic.isThreadRunning());
    EXPECT_FALSE(nmic::isInitialised());
    // Data arriving after the teardown has nowhere to go and is ignored.
    MicAdapter_WII::NMICCallback(tone.data(), 960, 0);
    MicAdapter_WII::AXcallbackAudioFrame();
}

TEST_F(MicAdapterWII, ThreadPassesFollowTheConsoleClock)
{
    // Switches settling off again even if an assertion leaves the test early. Being declared
    // before the thread manager, it is destroyed after it.
    struct Settling
    {
        Settling() { os::setWorkSettling(true); }
        ~Settling() { os::setWorkSettling(false); }
    } settling;
    QAN_ThreadManager threads;
    nmic::hostSetSamples(0, std::vector<s16>(48000, 1000));
    nmic::hostPlug(0, true);
    m_mic.init();
    ASSERT_TRUE(m_mic.isThreadRunning());
    // However long the host takes, no pass runs while the console clock stands.
    os::sleepMilliseconds(100);
    EXPECT_EQ(m_mic.getState(0), MicAdapter_WII::NMIC_STATE_CONNECT);
    // A frame of 30 ms: its pass is over before the frame goes on.
    auto frame = [] {
        os::advanceClock(os::millisecondsToTicks(30));
        EXPECT_TRUE(os::settleWork(os::secondsToTicks(10)));
    };
    std::vector<s32> states;
    for (u32 i = 0; i < 2; ++i)
    {
        frame();
        states.push_back(m_mic.getState(0));
    }
    // One pass a frame: open, then start.
    EXPECT_EQ(states, (std::vector<s32>{MicAdapter_WII::NMIC_STATE_OPEN, MicAdapter_WII::NMIC_STATE_START}));
    const u32 before = nmic::hostPacketsDelivered(0);
    for (u32 i = 0; i < 10; ++i)
        frame();
    // Ten frames of 30 ms at three packets each.
    EXPECT_EQ(nmic::hostPacketsDelivered(0) - before, 30u);
    // Stopping leaves no pass for the frame loop to wait for.
    m_mic.destroy();
    EXPECT_FALSE(m_mic.isThreadRunning());
    os::advanceClock(os::millisecondsToTicks(30));
    EXPECT_TRUE(os::settleWork(os::secondsToTicks(1)));
}

TEST(MicWav, ReadsOurOwnAndRefusesOtherFormats)
{
    const std::vector<s16> samples = {0, 1, -1, 32767, -32768};
    const std::vector<u8> good = nmic::makeWav(samples);
    std::vector<s16> read;
    std::string error;
    ASSERT_TRUE(nmic::parseWav(good.data(), good.size(), &read, &error)) << error;
    EXPECT_EQ(read, samples);

    // Overwrites bytes in a copy, so each bad file differs from the good one in a single field.
    auto patched = [&](size_t at, std::vector<u8> bytes) {
        std::vector<u8> out = good;
        for (size_t i = 0; i < bytes.size(); ++i)
            out[at + i] = bytes[i];
        return out;
    };
    // Offsets follow the standard WAV header, whose numbers are stored low byte first: 0x44, 0xAC
    // is 0xAC44, or 44100. The format length of 0xFFFFFFF0 would wrap if added in 32 bits to the
    // chunk's start at 20, giving 4, which looks like a position inside the file.
    const std::vector<u8> bad[] = {
        patched(22, {2, 0}),                                 // stereo
        patched(24, {0x44, 0xAC, 0, 0}),                     // 44100 Hz
        patched(34, {8, 0}),                                 // 8-bit
        patched(40, {0xFF, 0xFF, 0xFF, 0x7F}),               // data chunk longer than the file
        patched(16, {0xF0, 0xFF, 0xFF, 0xFF}),               // format chunk longer than the file
        std::vector<u8>(good.begin(), good.begin() + 30),    // cut in the format
        std::vector<u8>(good.begin(), good.begin() + 8),     // no WAVE tag
    };
    for (const auto& bytes : bad)
    {
        // Cleared each time, so a message left from the previous file cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(nmic::parseWav(bytes.data(), bytes.size(), &read, &error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
