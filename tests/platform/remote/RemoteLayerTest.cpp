/*
 * Plays short scripted sessions through the remote layer and checks what a caller reads back frame
 * by frame: samples, pointer, connection changes, motor, status answers and speaker. A test turns
 * script text into a Recording, hands it to init, then calls advanceFrame once per frame before
 * reading. The layer's state outlives a single call, so the fixture shuts it down and resets the
 * system settings after each test. Watchers stamp events with frameCount, which is already one
 * past the script's frame number when they run: script frame 0 is logged as 1. The last test needs
 * no layer and exercises the speaker codec alone.
 */
#include "platform/remote/RemoteRecording.h"
#include "platform/remote/RemoteScript.h"
#include "platform/remote/RemoteSpeakerCodec.h"
#include "platform/remote/remote.h"
#include "platform/sysconf/sysconf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

using namespace remote;

namespace
{

// One logged callback. The defaulted comparison lets a test match a whole log, order included,
// with a single EXPECT_EQ.
struct Event
{
    u64 frame;
    s32 chan;
    // Holds a connection reason or a command's result, depending on which callback wrote the
    // entry.
    s32 value;
    bool operator==(const Event&) const = default;
};

void logConnection(s32 chan, s32 reason, void* context)
{
    // Callbacks run outside the layer's lock: asking it something here must work.
    static_cast<std::vector<Event>*>(context)->push_back({frameCount(), chan, reason});
}

class RemoteLayer : public testing::Test
{
protected:
    // Settings are reset before the test as well as after it, so a rumble setting left behind in
    // this process cannot change the motor results.
    void SetUp() override { sysconfig::resetToDefaults(); }
    void TearDown() override
    {
        // Runs even when a failed ASSERT ended the test body early, so the next test does not
        // start on a layer that is still replaying.
        shutdown();
        sysconfig::resetToDefaults();
    }

    static Recording script(const char* text)
    {
        Recording rec;
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The parser's error text is printed and the test goes on with whatever
        // was parsed.
        EXPECT_TRUE(parseRemoteScript(text, rec, error)) << error;
        return rec;
    }

    static void replay(const Recording& rec)
    {
        Config config;
        config.source = Source_File;
        config.replay = &rec;
        std::string error;
        // A failed ASSERT here leaves only this helper. The calling test is marked as failed but
        // keeps running.
        ASSERT_TRUE(init(config, &error)) << error;
    }

    static std::filesystem::path tempFile(const char* name)
    {
        // The process id keeps test processes that run at the same time from sharing a file.
        return std::filesystem::temp_directory_path() /
               (std::string("qk_remote_layer_") + std::to_string(::getpid()) + "_" + name);
    }

    // Runs frames as the input adapter would (switching every pointer on) and
    // writes down everything it read, floats exactly.
    static std::string readSession(u32 frames)
    {
        std::string log;
        Sample samples[SAMPLE_CAPACITY];
        char line[160];
        for (u32 f = 0; f < frames; ++f)
        {
            advanceFrame();
            for (s32 chan = 0; chan < CHANNEL_COUNT; ++chan)
            {
                Result result = Result_Ok;
                const u32 n = takeSamples(chan, samples, SAMPLE_CAPACITY, &result);
                // Result and count are logged even when no samples came, so a lost connection or
                // an empty frame shows up as a difference between two logs.
                std::snprintf(line, sizeof(line), "f%u c%d r%d n%u\n", f, chan, result, n);
                log += line;
                for (u32 i = 0; i < n; ++i)
                {
                    const Sample& s = samples[i];
                    // %a prints the float in hexadecimal without rounding, so two equal logs mean
                    // equal values for the printed fields. Decimal output could hide a difference
                    // in the last bits.
                    std::snprintf(line, sizeof(line), " %llu %a %a %a b%x c%x d%u p%u %a %a\n",
                                  static_cast<unsigned long long>(s.timeMicroseconds), s.accX, s.accY, s.accZ,
                                  s.buttons, s.classicButtons, s.device, s.pointer.valid, s.pointer.x,
                                  s.classicSticks[0]);
                    log += line;
                }
                // Switched on after the read, so the frame that connects is logged with the
                // pointer still off and the next one is the first to carry it. The check on
                // pointerActive switches it on again after a reconnect.
                if (isConnected(chan) && !pointerActive(chan))
                    setPointerActive(chan, true);
            }
        }
        return log;
    }
};

TEST_F(RemoteLayer, ARemoteThatNeverPointedReportsNotPointingUntilItDoes)
{
    const Recording rec = script(R"(
frame 0: remote 0 connect
frame 3: remote 0 pointer 0.25 -0.5 2
frame 4: remote 0 nopointer
frame 5: remote 0 disconnect
frame 6: remote 0 connect
end 8
)");
    replay(rec);
    const PointerState off;
    const PointerState seen = {0.25f, -0.5f, 2.0f, 2};
    // Once it has pointed, a lost sight is the source's own.
    const PointerState lost = rec.frames[4].remotes[0].pointer;
    // What frame f's sample carries; the pointer is switched on after every
    // connecting frame's read.
    const PointerState expected[] = {off, NOT_POINTING, NOT_POINTING, seen, lost, off, off, NOT_POINTING};
    Sample samples[SAMPLE_CAPACITY];
    for (u32 f = 0; f < rec.frames.size(); ++f)
    {
        SCOPED_TRACE(f);
        advanceFrame();
        const u32 n = takeSamples(0, samples, SAMPLE_CAPACITY, nullptr);
        if (!isConnected(0))
        {
            EXPECT_EQ(n, 0u);
            continue;
        }
        ASSERT_GT(n, 0u);
        EXPECT_EQ(samples[0].pointer, expected[f]);
        if (!pointerActive(0))
            setPointerActive(0, true);
    }
}

TEST_F(RemoteLayer, ReplayDeliversButtonsPointerConnectionsAndEverySampleOldestFirst)
{
    const Recording rec = script(R"(
frame 0: remote 0 connect; remote 0 accel 0 0 1; remote 0 pointer 0.25 -0.5 2
frame 2: remote 0 press A; remote 0 accel 0.5 0 1
frame 3: remote 1 connect; remote 0 release A; remote 0 press B
frame 4: remote 0 samples 70
frame 6: remote 1 disconnect
end 8
)");
    replay(rec);
    std::vector<Event> events;
    // Both channels write into one log, so the final comparison also checks the order of events
    // across remotes.
    watchConnection(0, logConnection, &events);
    watchConnection(1, logConnection, &events);

    std::vector<AccelSample> received;
    Sample samples[SAMPLE_CAPACITY];
    for (u32 f = 0; f < rec.frames.size(); ++f)
    {
        SCOPED_TRACE(f);
        EXPECT_TRUE(advanceFrame());
        const RemoteFrame& recorded = rec.frames[f].remotes[0];
        // Starts as a failure, so Result_Ok below must have been written by the call.
        Result result = Result_NoController;
        const u32 n = takeSamples(0, samples, SAMPLE_CAPACITY, &result);
        EXPECT_EQ(result, Result_Ok);
        ASSERT_EQ(n, std::min<size_t>(recorded.samples.size(), SAMPLE_CAPACITY));
        for (u32 i = 0; i < n; ++i)
        {
            const Sample& s = samples[n - 1 - i]; // newest first: walk back for oldest first
            // When a frame has more samples than the buffer holds, the newest are kept. In frame
            // 4, 70 are recorded and 64 delivered, so the first one compared is recorded sample 70
            // - 64 + 0 = 6.
            const AccelSample& want = recorded.samples[recorded.samples.size() - n + i];
            EXPECT_EQ(s.timeMicroseconds, want.timeMicroseconds);
            EXPECT_EQ(s.buttons, recorded.buttons);
            // The pointer was switched on after frame 1's read.
            EXPECT_EQ(s.pointer.valid, f >= 2 ? 2 : 0);
            EXPECT_EQ(s.pointer.y, f >= 2 ? -0.5f : 0.0f);
            received.push_back({s.timeMicroseconds, s.accX, s.accY, s.accZ});
        }
        // The count adds up over the session and is not cleared by reading: the six samples lost
        // in frame 4 are still reported in frames 5 to 7.
        EXPECT_EQ(droppedSamples(0), f >= 4 ? 70u - SAMPLE_CAPACITY : 0u);
        if (f == 1)
        {
            // Done in the middle of the session to show that the pointer does not appear in
            // samples already read. Frame 2 is the first to carry it.
            EXPECT_EQ(setPointerActive(0, true), Result_Ok);
        }
        // Remote 1 is connected for frames 3, 4 and 5. The frame that says disconnect already
        // counts as disconnected.
        EXPECT_EQ(isConnected(1), f >= 3 && f < 6);
        takeSamples(1, samples, SAMPLE_CAPACITY, &result);
        EXPECT_EQ(result, isConnected(1) ? Result_Ok : Result_NoController);
    }

    // Nothing lost but the overflow frame's oldest six, and nothing reordered.
    std::vector<AccelSample> expected;
    for (u32 f = 0; f < rec.frames.size(); ++f)
    {
        const std::vector<AccelSample>& all = rec.frames[f].remotes[0].samples;
        expected.insert(expected.end(), all.begin() + (f == 4 ? 6 : 0), all.end());
    }
    EXPECT_EQ(received, expected);
    // Each stamp is the script's frame plus one: connects in frames 0 and 3 give 1 and 4, and the
    // disconnect in frame 6 gives 7.
    EXPECT_EQ(events, (std::vector<Event>{{1, 0, Result_Ok}, {4, 1, Result_Ok}, {7, 1, Result_NoController}}));

    // Past the end the remotes hold still.
    EXPECT_FALSE(advanceFrame());
    // After the last frame the remote stays connected and a read still succeeds, but it brings no
    // new samples. Zero samples with Result_Ok therefore differs from having no controller.
    Result result = Result_NoController;
    EXPECT_EQ(takeSamples(0, samples, SAMPLE_CAPACITY, &result), 0u);
    EXPECT_EQ(result, Result_Ok);
    EXPECT_TRUE(isConnected(0));
}

TEST_F(RemoteLayer, NullSourceAnswersAsIfNoRemoteWereThere)
{
    std::string error;
    // A default Config names no source, and init accepts that as a valid setup.
    ASSERT_TRUE(init(Config(), &error)) << error;
    int calls = 0;
    watchConnection(0, [](s32, s32, void* c) { ++*static_cast<int*>(c); }, &calls);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(advanceFrame());
    Sample sample;
    Result result = Result_Ok;
    // Seeded with a real device so the check below proves that a failed query overwrites it with
    // DeviceType_NoDevice.
    DeviceType device = DeviceType_Remote;
    LinkStatus status;
    for (s32 chan = 0; chan < CHANNEL_COUNT; ++chan)
    {
        EXPECT_FALSE(isConnected(chan));
        EXPECT_EQ(takeSamples(chan, &sample, 1, &result), 0u);
        EXPECT_EQ(result, Result_NoController);
        EXPECT_EQ(queryDevice(chan, &device), Result_NoController);
        EXPECT_EQ(device, DeviceType_NoDevice);
        EXPECT_EQ(setMotor(chan, true), Result_NoController);
        EXPECT_EQ(linkStatus(chan, &status), Result_NoController);
        EXPECT_EQ(speakerCommand(chan, SpeakerCommand_On, nullptr, nullptr), Result_NoController);
    }
    // Three frames passed and no connection changed, so the watcher must not have been called, not
    // even to report the initial absence.
    EXPECT_EQ(calls, 0);
    // CHANNEL_COUNT is the first index out of range. It gets Result_BadArgument, which keeps a
    // caller's mistake apart from a channel that is merely empty.
    EXPECT_EQ(takeSamples(CHANNEL_COUNT, &sample, 1, &result), 0u);
    EXPECT_EQ(result, Result_BadArgument);

    Config missing;
    missing.source = Source_File;
    missing.replayPath = tempFile("missing.qkrr").string();
    // A failed init reports its error but leaves a layer that can still be advanced, so a caller
    // may carry on without remotes.
    EXPECT_FALSE(init(missing, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    EXPECT_TRUE(advanceFrame()); // it runs as `null`
}

TEST_F(RemoteLayer, RecorderCapturesASessionThatReplaysIdentically)
{
    const Recording rec = script(R"(
frame 0: remote 0 connect; remote 0 accel 0.1 0.2 0.3; remote 0 pointer 0.5 0.5 1
frame 1: remote 2 connect; remote 2 extension classic; remote 2 classic press A; remote 2 stick -1 0.5 0 0
frame 2: remote 0 tap A B; remote 0 samples 80
frame 3: remote 0 sample 1 2 3; remote 2 disconnect
end 6
)");
    const std::filesystem::path path = tempFile("captured.qkrr");
    Config config;
    config.source = Source_File;
    config.replay = &rec;
    // Replaying and recording are set up together, so the recorder is fed a session whose exact
    // content is known.
    config.recordPath = path.string();
    std::string error;
    ASSERT_TRUE(init(config, &error)) << error;
    // Advancing past the end still records, which is why the captured file has two frames more
    // than the script.
    const u32 frames = static_cast<u32>(rec.frames.size()) + 2; // two past the end
    const std::string live = readSession(frames);
    // The recorder has to finish its file before the file is read back, and shutdown is where a
    // failure to do so is reported.
    ASSERT_TRUE(shutdown(&error)) << error;

    Recording captured;
    RecordingError readError;
    ASSERT_TRUE(loadRecordingFile(path.c_str(), captured, readError)) << readError.describe();
    ASSERT_EQ(captured.frames.size(), frames);
    EXPECT_EQ(captured.sampleRateHz, rec.sampleRateHz);
    // Frame 2 holds 80 samples, more than one read can return, yet the captured frame must match
    // in full. The recorder stores what the source delivered, not what the reader took.
    for (size_t f = 0; f < rec.frames.size(); ++f)
        EXPECT_EQ(captured.frames[f], rec.frames[f]) << "frame " << f;
    // The frames past the end repeat the last recorded state without its samples, since repeating
    // those would put old timestamps into the file a second time.
    RecordedFrame held = rec.frames.back();
    for (RemoteFrame& r : held.remotes)
        r.samples.clear();
    EXPECT_EQ(captured.frames.back(), held);

    Config again;
    again.source = Source_File;
    again.replayPath = path.string();
    ASSERT_TRUE(init(again, &error)) << error;
    // The second run ends exactly with the file, while the first ran two frames past its script.
    // Equal logs show that the held frames replay just as they were first read.
    EXPECT_EQ(readSession(frames), live);
    shutdown();

    // Recording from `null` gives idle frames.
    Config idle;
    idle.recordPath = path.string();
    ASSERT_TRUE(init(idle, &error)) << error;
    advanceFrame();
    advanceFrame();
    ASSERT_TRUE(shutdown(&error)) << error;
    ASSERT_TRUE(loadRecordingFile(path.c_str(), captured, readError)) << readError.describe();
    // The earlier capture under this path is replaced: two advances leave two default frames and
    // nothing of the old session.
    EXPECT_EQ(captured.frames, std::vector<RecordedFrame>(2));

    // path is an ordinary file, so using it as a directory fails whatever rights the test runs
    // with.
    idle.recordPath = (path / "not_a_dir" / "x.qkrr").string();
    EXPECT_FALSE(init(idle, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    std::filesystem::remove(path);
}

TEST_F(RemoteLayer, ConsoleCutLinkStaysDownUntilTheRemoteReconnects)
{
    replay(script(R"(
frame 0: remote 0 connect
frame 5: remote 0 disconnect
frame 6: remote 0 connect
end 8
)"));
    std::vector<Event> events;
    watchConnection(0, logConnection, &events);
    advanceFrame();
    advanceFrame();
    ASSERT_TRUE(isConnected(0));
    // Started only so that the dropped link has a running motor to stop.
    ASSERT_EQ(setMotor(0, true), Result_Ok);

    // The state changes at once, while the watcher hears of it on the next advance. Between the
    // two, isConnected is already false and the log still has one entry.
    EXPECT_EQ(dropLink(0), Result_Ok);
    EXPECT_FALSE(isConnected(0));
    EXPECT_FALSE(motorRunning(0));
    Result result = Result_Ok;
    Sample sample;
    EXPECT_EQ(takeSamples(0, &sample, 1, &result), 0u);
    EXPECT_EQ(result, Result_NoController);
    EXPECT_EQ(dropLink(0), Result_NoController);
    EXPECT_EQ(events.size(), 1u); // reported with the next frame, not from inside the call

    // f is the script frame being played, since frames 0 and 1 are already consumed. The source
    // still shows the remote in frames 2 to 4, but that does not restore the link. Only the fresh
    // connect in frame 6 does.
    for (int f = 2; f < 8; ++f)
    {
        advanceFrame();
        EXPECT_EQ(isConnected(0), f >= 6) << f;
    }
    // The script's own disconnect in frame 5 adds no entry, because the link was already down. The
    // drop itself is logged at 3, the first advance after the call.
    EXPECT_EQ(events, (std::vector<Event>{{1, 0, Result_Ok}, {3, 0, Result_NoController}, {7, 0, Result_Ok}}));
}

TEST_F(RemoteLayer, FaultSwitchesAndStatusRequests)
{
    replay(script(R"(
frame 0: remote 0 connect; remote 0 battery 1
frame 3: remote 0 extension classic
end 10
)"));
    struct Seen
    {
        std::vector<Event> events;
        LinkStatus status;
        DeviceType device = DeviceType_NoDevice;
    } seen;
    auto onStatus = [](s32 chan, s32 result, const LinkStatus& status, void* c) {
        auto* s = static_cast<Seen*>(c);
        s->events.push_back({frameCount(), chan, result});
        s->status = status;
    };
    watchExtension(0, [](s32, DeviceType d, void* c) { static_cast<Seen*>(c)->device = d; }, &seen);
    advanceFrame();

    DeviceType device = DeviceType_NoDevice;
    EXPECT_EQ(queryDevice(0, &device), Result_Ok);
    EXPECT_EQ(device, DeviceType_Remote);
    setFault(0, Fault_QueryBusy, true);
    // While the fault is on, the query must also replace the device read just before, so a caller
    // that ignores the result does not keep a stale type.
    EXPECT_EQ(queryDevice(0, &device), Result_Busy);
    EXPECT_EQ(device, DeviceType_NoDevice);
    setFault(0, Fault_QueryBusy, false);

    EXPECT_EQ(requestStatus(0, onStatus, &seen), Result_Ok);
    // One request may be pending per channel. The refused second one leaves no trace: the next
    // frame brings a single answer.
    EXPECT_EQ(requestStatus(0, onStatus, &seen), Result_Busy);
    EXPECT_TRUE(seen.events.empty());
    advanceFrame(); // frame 1 answers
    ASSERT_EQ(seen.events.size(), 1u);
    EXPECT_EQ(seen.events[0], (Event{2, 0, Result_Ok}));
    EXPECT_EQ(seen.status.batteryLevel, 1);
    EXPECT_TRUE(seen.status.batteryLow);
    EXPECT_FALSE(seen.status.extensionAttached);

    setFault(0, Fault_StatusFails, true);
    // The request is still accepted under this fault. The failure arrives through the callback one
    // frame later, so a caller has to check both results.
    EXPECT_EQ(requestStatus(0, onStatus, &seen), Result_Ok);
    advanceFrame(); // frame 2
    EXPECT_EQ(seen.events.back(), (Event{3, 0, Result_NoController}));
    setFault(0, Fault_StatusFails, false);

    advanceFrame(); // frame 3: the classic controller goes in
    EXPECT_EQ(seen.device, DeviceType_Classic);
    EXPECT_EQ(queryDevice(0, &device), Result_Ok);
    EXPECT_EQ(device, DeviceType_Classic);

    std::vector<Event> events;
    // Registered while the remote is connected. The watcher is not told about that, so the log
    // begins with the drop.
    watchConnection(0, logConnection, &events);
    setFault(0, Fault_DropConnection, true);
    advanceFrame(); // frame 4
    EXPECT_FALSE(isConnected(0));
    // Clearing the fault brings the remote back on the next advance without a new connect in the
    // script, unlike a link cut with dropLink.
    setFault(0, Fault_DropConnection, false);
    advanceFrame(); // frame 5
    EXPECT_TRUE(isConnected(0));
    EXPECT_EQ(events, (std::vector<Event>{{5, 0, Result_NoController}, {6, 0, Result_Ok}}));

    // Samples that do not fit the reader's buffer are the oldest, and counted.
    clearSamples();
    EXPECT_EQ(droppedSamples(0), 0u);
    advanceFrame();
    Sample newest[2];
    EXPECT_EQ(takeSamples(0, newest, 2, nullptr), 2u);
    EXPECT_EQ(droppedSamples(0), 1u); // 200 Hz at 60 fps gives 3 in this frame
    EXPECT_GT(newest[0].timeMicroseconds, newest[1].timeMicroseconds);
    // A null buffer yields zero samples even when the stated capacity is not zero.
    EXPECT_EQ(takeSamples(0, nullptr, 4, nullptr), 0u);
    EXPECT_EQ(requestStatus(0, nullptr, nullptr), Result_BadArgument);
}

TEST_F(RemoteLayer, MotorFollowsTheOwnersRumbleSetting)
{
    replay(script("frame 0: remote 0 connect\nend 3"));
    advanceFrame();
    EXPECT_TRUE(motorAllowed());
    EXPECT_EQ(setMotor(0, true), Result_Ok);
    EXPECT_EQ(setMotor(0, true), Result_Ok); // still the same run
    EXPECT_TRUE(motorRunning(0));
    EXPECT_EQ(setMotor(0, false), Result_Ok);
    EXPECT_EQ(setMotor(0, true), Result_Ok);
    // Counts changes from off to on. The repeated start adds nothing, while off and then on again
    // makes the second.
    EXPECT_EQ(motorStarts(0), 2u);
    LinkStatus status;
    ASSERT_EQ(linkStatus(0, &status), Result_Ok);
    EXPECT_TRUE(status.motorRunning);

    // Changed while the layer runs, and the next motor call follows it without a new init.
    ASSERT_TRUE(sysconfig::set("rumble", "off"));
    EXPECT_FALSE(motorAllowed());
    EXPECT_EQ(setMotor(0, false), Result_Ok);
    // Only starting is refused. Stopping must keep working with rumble off, or a motor already
    // running could not be stopped by its caller. A refused start is not counted either.
    EXPECT_EQ(setMotor(0, true), Result_Refused);
    EXPECT_FALSE(motorRunning(0));
    EXPECT_EQ(motorStarts(0), 2u);
}

TEST_F(RemoteLayer, SpeakerCommandsAndStream)
{
    replay(script("frame 0: remote 0 connect\nend 3"));
    advanceFrame();
    std::vector<Event> outcomes;
    auto note = [](s32 chan, s32 result, void* c) {
        static_cast<std::vector<Event>*>(c)->push_back({0, chan, result});
    };
    // One byte more than the largest packet, so the oversized push of 21 still has real bytes
    // behind it.
    const u8 packet[SPEAKER_PACKET_MAX_BYTES + 1] = {};

    // Each command's outcome arrives before the call returns, so a speaker
    // driver waiting for "off" never waits on a frame.
    EXPECT_EQ(speakerCommand(0, SpeakerCommand_Play, note, &outcomes), Result_Ok);
    EXPECT_EQ(outcomes.back().value, Result_Refused);
    EXPECT_EQ(speakerCommand(0, SpeakerCommand_On, note, &outcomes), Result_Ok);
    EXPECT_FALSE(streamReady(0));
    // Switched on is not enough. Data is turned away as busy until Play has succeeded.
    EXPECT_EQ(pushSpeakerData(0, packet, 20), Result_Busy);
    EXPECT_EQ(speakerCommand(0, SpeakerCommand_Play, note, &outcomes), Result_Ok);
    EXPECT_EQ(speakerCommand(0, SpeakerCommand_Mute, note, &outcomes), Result_Ok);
    EXPECT_EQ(outcomes, (std::vector<Event>{{0, 0, Result_Refused}, {0, 0, Result_Ok}, {0, 0, Result_Ok},
                                             {0, 0, Result_Ok}}));
    EXPECT_TRUE(speakerStats(0).muted);
    // Muting does not stop the stream, so a sender keeps pushing packets at its usual pace.
    EXPECT_TRUE(streamReady(0));
    EXPECT_EQ(pushSpeakerData(0, packet, 20), Result_Ok);
    EXPECT_EQ(pushSpeakerData(0, packet, 3), Result_Ok);
    EXPECT_EQ(pushSpeakerData(0, packet, 21), Result_BadArgument);
    EXPECT_EQ(pushSpeakerData(0, packet, 0), Result_BadArgument);
    setFault(0, Fault_StreamBusy, true);
    EXPECT_FALSE(streamReady(0));
    EXPECT_EQ(pushSpeakerData(0, packet, 20), Result_Busy);
    setFault(0, Fault_StreamBusy, false);
    EXPECT_EQ(speakerStats(0).packets, 2u);
    // Only accepted packets count: 20 + 3 = 23 bytes. The busy and badly sized pushes leave both
    // totals alone.
    EXPECT_EQ(speakerStats(0).bytes, 23u);

    setFault(0, Fault_SpeakerFails, true);
    EXPECT_EQ(speakerCommand(0, SpeakerCommand_Unmute, note, &outcomes), Result_Ok);
    EXPECT_EQ(outcomes.back().value, Result_Refused);
    // A refused command leaves the speaker as it was, so the earlier mute still holds.
    EXPECT_TRUE(speakerStats(0).muted);
    setFault(0, Fault_SpeakerFails, false);

    EXPECT_EQ(speakerCommand(0, SpeakerCommand_Off, note, &outcomes), Result_Ok);
    // Off clears playing and mute too, so the next On starts from a clean state.
    EXPECT_FALSE(speakerStats(0).on || speakerStats(0).playing || speakerStats(0).muted);
    EXPECT_EQ(speakerCommand(0, static_cast<SpeakerCommand>(9), note, &outcomes), Result_BadArgument);

    const size_t before = outcomes.size();
    EXPECT_EQ(speakerCommand(1, SpeakerCommand_Off, note, &outcomes), Result_NoController);
    EXPECT_EQ(outcomes.size(), before); // no remote, no callback
}

TEST(RemoteSpeakerCodec, SineSurvivesTheRoundTripInSpeakerPackets)
{
    // 6000 samples a second in packets of 40, as the speaker streamer sends them.
    std::vector<s16> pcm(400);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<s16>(12000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 6000.0));
    SpeakerCodecState encoder;
    SpeakerCodecState decoder;
    encoder.predictor = 1234; // a first block ignores whatever was there
    std::vector<s16> back(pcm.size());
    for (size_t at = 0; at < pcm.size(); at += 40)
    {
        u8 packet[SPEAKER_PACKET_MAX_BYTES];
        // Four bits per sample turn 40 samples into 20 bytes. Encoder and decoder states carry
        // over between packets, and the last argument is true only for the first, so a mismatch
        // between the two would build up over the ten packets.
        ASSERT_EQ(encodeSpeakerAdpcm(&pcm[at], 40, packet, encoder, at == 0), 20u);
        ASSERT_EQ(decodeSpeakerAdpcm(packet, 40, &back[at], decoder, at == 0), 40u);
    }
    double error = 0.0;
    double signal = 0.0;
    for (size_t i = 40; i < pcm.size(); ++i) // after the first packet's attack
    {
        error += std::pow(pcm[i] - back[i], 2.0);
        signal += std::pow(pcm[i], 2.0);
    }
    // Compares RMS error with RMS signal. A sine of amplitude 12000 has an RMS near 8485, so the
    // error must stay under about 424.
    EXPECT_LT(std::sqrt(error / signal), 0.05);

    // An odd count fills the last byte's high nibble only.
    u8 odd[3] = {0xFF, 0xFF, 0xFF};
    SpeakerCodecState state;
    // Five samples need two full bytes and half of a third. The buffer starts as 0xFF, so a zero
    // low nibble proves the encoder cleared it.
    EXPECT_EQ(encodeSpeakerAdpcm(pcm.data(), 5, odd, state, true), 3u);
    EXPECT_EQ(odd[2] & 0x0F, 0);
}

} // namespace
