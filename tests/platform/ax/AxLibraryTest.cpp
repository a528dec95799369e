/*
 * Checks the rules of the ax library around the mixing itself: when the callbacks run, which voice
 * is given up when the table is full, what the remote outputs receive, and how the sample arena
 * hands out memory. Tests set voices, faults or callbacks, render with runFrames, which returns
 * once the frames are done, and then read counters or captured samples. Callbacks run on the audio
 * thread, so what they share with the tests is atomic, and tests reset the counters they use.
 */
#include "AxTestSupport.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace
{
using axtest::AxFixture;

std::atomic<u32> s_callbacks{0};
// Set by a test while it holds the interrupt lock. If countingCallback runs during that time,
// s_ranWhileHeld becomes true and stays so until a test resets it.
std::atomic<bool> s_callerHoldsLock{false};
std::atomic<bool> s_ranWhileHeld{false};
std::atomic<std::thread::id> s_callbackThread{};

void countingCallback()
{
    ++s_callbacks;
    if (s_callerHoldsLock.load())
        s_ranWhileHeld = true;
    s_callbackThread = std::this_thread::get_id();
}

// A second address, so that the tests can tell which callback a registration replaced.
void otherCallback() {}

// The frame handed out after the frame callback of the same frame.
std::atomic<u32> s_dmaCalls{0};
std::atomic<bool> s_dmaBeforeCallback{false};
void countingDma()
{
    // The n-th call must find at least n frame callbacks done. If it came first in its frame, call
    // 1 would see 0 callbacks and set the flag. Both counts therefore have to start from zero
    // together.
    if (++s_dmaCalls > s_callbacks.load())
        s_dmaBeforeCallback = true;
}

TEST_F(AxFixture, FrameCallbackRunsOncePerFrameOnTheAudioThread)
{
    s_callbacks = 0;
    EXPECT_EQ(ax::setFrameCallback(&countingCallback), nullptr);
    ASSERT_TRUE(ax::runFrames(10));
    EXPECT_EQ(s_callbacks.load(), 10u);
    EXPECT_EQ(ax::getCounters().callbacks, 10u);
    EXPECT_EQ(ax::getCounters().frames, 10u);
    // runFrames only waits for the frames; the callback must not run on the thread that asked for
    // them.
    EXPECT_NE(s_callbackThread.load(), std::this_thread::get_id());
    s_dmaCalls = 0;
    s_callbacks = 0;
    EXPECT_EQ(ax::setDmaCallback(&countingDma), nullptr);
    ASSERT_TRUE(ax::runFrames(4));
    EXPECT_EQ(s_dmaCalls.load(), 4u);
    EXPECT_EQ(s_callbacks.load(), 4u);
    EXPECT_FALSE(s_dmaBeforeCallback.load());
    EXPECT_EQ(ax::setDmaCallback(nullptr), &countingDma);
    // Any value would do: the last check shows that it stays the same once the callback is
    // removed.
    s_callbacks = 10;
    // Registration answers the one it replaces.
    EXPECT_EQ(ax::setFrameCallback(&otherCallback), &countingCallback);
    EXPECT_EQ(ax::setFrameCallback(nullptr), &otherCallback);
    ASSERT_TRUE(ax::runFrames(3));
    EXPECT_EQ(s_callbacks.load(), 10u);
}

TEST_F(AxFixture, FrameCallbackWaitsWhileACallerHoldsTheInterruptLock)
{
    s_callbacks = 0;
    s_ranWhileHeld = false;
    ax::setFrameCallback(&countingCallback);
    // Answers the lock depth before the call, 0 for the outermost, and restoreInterrupts needs
    // that value back.
    const u32 level = ax::lockInterrupts();
    EXPECT_EQ(level, 0u);
    // Nesting on one thread: the inner pair leaves the lock held.
    ax::restoreInterrupts(ax::lockInterrupts());
    s_callerHoldsLock = true;
    // Runs on another thread because runFrames waits for callbacks that can't start while this
    // thread holds the lock.
    auto frames = std::async(std::launch::async, [] { return ax::runFrames(3); });
    // The timeout is the expected result: the frames must still be stuck after 100 ms.
    EXPECT_EQ(frames.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(s_callbacks.load(), 0u);
    // Cleared before the lock is given up. The other way round, a callback that starts right after
    // the release would count as having run under the lock.
    s_callerHoldsLock = false;
    ax::restoreInterrupts(level);
    EXPECT_TRUE(frames.get());
    EXPECT_EQ(s_callbacks.load(), 3u);
    EXPECT_FALSE(s_ranWhileHeld.load());
}

// The held callbacks are dropped and not made up for later: of 5 frames, 3 go without, which
// leaves 2 calls, while all 5 are mixed.
TEST_F(AxFixture, HeldOffCallbackSkipsFramesButMixingGoesOn)
{
    s_callbacks = 0;
    ax::setFrameCallback(&countingCallback);
    ax::Faults faults;
    faults.holdCallbackFrames = 3;
    ax::setFaults(faults);
    ASSERT_TRUE(ax::runFrames(5));
    EXPECT_EQ(s_callbacks.load(), 2u);
    EXPECT_EQ(ax::getCounters().frames, 5u);
}

struct Dropped
{
    // Voice indices in the order in which the voices were taken away.
    std::vector<u32> indices;
};

void recordDrop(ax::Voice* voice, void* context)
{
    static_cast<Dropped*>(context)->indices.push_back(ax::voiceIndex(voice));
}

TEST_F(AxFixture, FullVoiceTableTakesBackALowerPriorityVoiceOrFails)
{
    Dropped dropped;
    std::vector<ax::Voice*> voices;
    for (u32 i = 0; i < ax::MAX_VOICES; ++i)
    {
        // Voice 40 is the only one at priority 3, so it must be the first to go.
        ax::Voice* v = ax::acquireVoice(i == 40 ? 3 : 15, &recordDrop, &dropped);
        ASSERT_NE(v, nullptr) << i;
        voices.push_back(v);
    }
    struct Request
    {
        u32 priority;
        bool granted;
    };
    // Only the priority-3 voice can be taken, and only by something above 3;
    // after that every voice is 15 and only 16 and above win.
    const Request requests[] = {{3, false}, {2, false}, {15, true}, {15, false}, {16, true}, {32, false}};
    // An equal priority doesn't win, so the first 3 is refused, and 15 then replaces voice 40. A
    // second 15 meets only equals, and 16 takes one of them. The last request, 32, gets nothing
    // although lower voices are there.
    for (const Request& r : requests)
    {
        ax::Voice* v = ax::acquireVoice(r.priority, &recordDrop, &dropped);
        EXPECT_EQ(v != nullptr, r.granted) << "priority " << r.priority;
    }
    ASSERT_EQ(dropped.indices.size(), 2u);
    EXPECT_EQ(dropped.indices[0], 40u);
    EXPECT_EQ(ax::getCounters().voicesTakenBack, 2u);
    // A freed voice is free again.
    ax::freeVoice(voices[7]);
    // Priority 1 is below all the voices held, so it could not take one back. Only the slot just
    // freed can serve it.
    EXPECT_NE(ax::acquireVoice(1, nullptr, nullptr), nullptr);
}

TEST_F(AxFixture, FaultSwitchesRefuseVoicesAndTakeOneBackAtAFrame)
{
    ax::Faults faults;
    faults.noVoice = true;
    ax::setFaults(faults);
    EXPECT_EQ(ax::acquireVoice(31, nullptr, nullptr), nullptr);

    faults = {};
    // Frames count from 0 here: the first two, 0 and 1, leave both voices alone, and the third
    // takes one back.
    faults.takeBackAtFrame = 2;
    ax::setFaults(faults);
    Dropped dropped;
    // The sound is as long as a single frame, so it has to loop to be still running after three.
    ax::Voice* keep = pcmVoice(std::vector<s16>(96, 100), true, 0, 1.0f, 20);
    ax::Voice* lose = ax::acquireVoice(10, &recordDrop, &dropped);
    ASSERT_TRUE(ax::runFrames(2));
    EXPECT_TRUE(dropped.indices.empty());
    ASSERT_TRUE(ax::runFrames(1));
    ASSERT_EQ(dropped.indices.size(), 1u);
    EXPECT_EQ(dropped.indices[0], ax::voiceIndex(lose));
    EXPECT_EQ(ax::getVoiceState(keep), ax::VoiceState_Running);
}

TEST_F(AxFixture, RemoteOutputGetsItsVoicesAtSixKilohertz)
{
    // A slow ramp (value = sample index) sent to remote 2 only.
    std::vector<s16> ramp(96 * 20);
    // The value of a sample is its own position, so the output shows directly which source sample
    // was read.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = s16(i);
    ax::Voice* v = pcmVoice(ramp);
    ax::Mix mix;
    mix.remote[2] = ax::UNITY;
    mix.remoteOn = true;
    ax::setVoiceMix(v, mix);
    // 20 frames are 60 ms: nine periods of 40 samples at 6 kHz (6.67 ms each).
    ASSERT_TRUE(ax::runFrames(20));
    for (s16 s : ax::takeMainCapture())
        ASSERT_EQ(s, 0);
    const std::vector<s16> remote2 = ax::takeRemoteCapture(2);
    ASSERT_EQ(remote2.size(), 20u * ax::REMOTE_FRAME_SAMPLES);
    // 32000 Hz against 6000 Hz is 16/3 source samples per output sample: output 3 reads position
    // 16, and output 1 reads 5.33, cut to 5.
    for (u32 j = 0; j < remote2.size(); ++j)
        ASSERT_EQ(remote2[j], s16(j * 16 / 3)) << j;

    s16 buffer[40];
    u32 read = 0;
    for (u32 period = 0; period < 9; ++period)
    {
        ASSERT_EQ(ax::remoteGetSamples(2, buffer, 40), 40u) << period;
        EXPECT_EQ(buffer[0], remote2[read]);
        // A remote that no voice was sent to still delivers full periods, of silence.
        EXPECT_EQ(ax::remoteGetSamples(0, buffer, 40), 40u);
        EXPECT_EQ(buffer[39], 0);
        // Reading doesn't use samples up, so both remotes were read first. This one call then
        // moves all of them on by 40; nine times 40 uses up the 360 samples that 20 frames made.
        ax::remoteAdvance(40);
        read += 40;
    }
    EXPECT_EQ(ax::remoteGetSamples(2, buffer, 40), 0u);
    EXPECT_EQ(ax::remoteGetSamples(4, buffer, 40), 0u);

    // With the remote switch off the sends count for nothing.
    mix.remoteOn = false;
    ax::setVoiceMix(v, mix);
    ASSERT_TRUE(ax::runFrames(1));
    // The earlier take emptied the capture, so this holds only the frame rendered with the switch
    // off.
    for (s16 s : ax::takeRemoteCapture(2))
        ASSERT_EQ(s, 0);
}

TEST(AxArena, BlocksAreAlignedAddressedByOffsetAndReused)
{
    ASSERT_TRUE(ax::arenaInit(4096));
    EXPECT_EQ(ax::arenaSize(), 4096u);
    void* a = ax::arenaAlloc(100);
    void* b = ax::arenaAlloc(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
    EXPECT_NE(ax::arenaOffset(a), 0u);
    // Blocks take up multiples of 32 bytes, so the 100 bytes of the first one use 128.
    EXPECT_EQ(ax::arenaOffset(b) - ax::arenaOffset(a), 128u);
    EXPECT_EQ(ax::arenaPointer(ax::arenaOffset(b)), b);
    EXPECT_EQ(ax::arenaPointer(4096), nullptr);
    int outside = 0;
    // Offset 0 stands for an address outside the arena, which is why no block may start there.
    EXPECT_EQ(ax::arenaOffset(&outside), 0u);
    // Freeing a foreign address must change nothing; the count of bytes in use further down would
    // show it.
    ax::arenaFree(&outside);
    EXPECT_EQ(ax::arenaAlloc(4096), nullptr);
    ax::arenaFree(a);
    ax::arenaFree(b);
    // Also shows that 4096 - 32 is the largest block to be had, since the start of the arena is
    // not handed out.
    EXPECT_EQ(ax::arenaBytesInUse(), 0u);
    // Freed neighbours merge back into one block.
    EXPECT_NE(ax::arenaAlloc(4096 - 32), nullptr);
    ax::arenaShutdown();
}

TEST_F(AxFixture, VoiceAddressedOutsideTheArenaStopsWithoutReading)
{
    ax::Voice* v = ax::acquireVoice(15, nullptr, nullptr);
    for (const ax::SampleFormat format : {ax::SampleFormat_Pcm16, ax::SampleFormat_Adpcm})
    {
        ax::Addresses a;
        a.format = format;
        // Close to the top of the 32-bit range, where turning samples into bytes no longer fits in
        // 32 bits: twice 0xFFFFFF00 is 0x1FFFFFE00. The range check has to hold for such values
        // too.
        a.current = 0xFFFFFF00u;
        a.end = 0xFFFFFFF0u;
        ax::setVoiceAddresses(v, a);
        ax::setVoiceEnvelope(v, {ax::UNITY, 0});
        ax::setVoiceState(v, ax::VoiceState_Running);
        ASSERT_TRUE(ax::runFrames(1));
        // A single frame must be enough to stop the voice, and the same voice is then set up again
        // for the next format.
        EXPECT_EQ(ax::getVoiceState(v), ax::VoiceState_Stopped) << format;
    }
}

} // namespace
