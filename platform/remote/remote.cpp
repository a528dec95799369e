/*
 * Keeps the state of the remote channels for the engine and moves it on one source frame at a
 * time. init() builds the source, advanceFrame() pulls a frame from it and applies it to each
 * channel, and the other calls read or change what the channels then hold. All of this sits in one
 * Layer behind one mutex. Callbacks due with a frame are collected as notices under the lock and
 * run after its release. init() begins with shutdown(), which wipes the channels, so callbacks and
 * faults have to be set after it.
 */
#include "platform/remote/remote.h"

#include "platform/remote/RemoteSource.h"
#include "platform/sysconf/sysconf.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>
#include <vector>

namespace remote
{

namespace
{

// The samples of one channel between two takes, oldest at `head`.
class SampleRing
{
public:
    // False when the ring was full and its oldest sample made room.
    bool push(const Sample& sample)
    {
        // When full, the slot at `head` holds the oldest sample and is also where the next one
        // belongs. With head 0, the write goes to slot 0 and head becomes 1, which leaves slot 0
        // as the newest, (1 + 64 - 1) % 64.
        if (m_count == SAMPLE_CAPACITY)
        {
            m_items[m_head] = sample;
            m_head = (m_head + 1) % SAMPLE_CAPACITY;
            return false;
        }
        m_items[(m_head + m_count) % SAMPLE_CAPACITY] = sample;
        ++m_count;
        return true;
    }

    u32 takeNewestFirst(Sample* out, u32 capacity, u64& dropped)
    {
        // Whatever does not fit is the oldest part and is lost, since the ring is emptied. With
        // head 0, three samples and capacity 2, slots 2 and 1 are copied and `dropped` grows by 1.
        const u32 n = std::min(m_count, capacity);
        for (u32 i = 0; i < n; ++i)
            out[i] = m_items[(m_head + m_count - 1 - i) % SAMPLE_CAPACITY];
        dropped += m_count - n;
        clear();
        return n;
    }

    void clear()
    {
        m_head = 0;
        m_count = 0;
    }

private:
    std::array<Sample, SAMPLE_CAPACITY> m_items;
    u32 m_head = 0;
    u32 m_count = 0;
};

struct Channel
{
    RemoteFrame state; // the source's latest state of this remote, without samples
    bool linked = false;     // connected as the engine sees it
    bool forcedOff = false;  // the console cut the link: off until the source disconnects
    bool downNotice = false; // a cut link still to be reported
    SampleRing ring;
    // Counts both overflow of the ring and samples a take had no room for; like motorStarts it
    // outlives the link and is reset by shutdown().
    u64 dropped = 0;
    bool pointerActive = false;
    bool pointed = false; // the pointer saw the screen since the link came up
    bool motorOn = false;
    u32 motorStarts = 0;
    SpeakerStats speaker;
    // Not emptied when the link goes down, so packets can still be collected afterwards.
    std::deque<SpeakerPacket> speakerPackets;
    std::array<bool, Fault_Count> faults = {};
    ConnectCallback connectCallback = nullptr;
    void* connectContext = nullptr;
    ExtensionCallback extensionCallback = nullptr;
    void* extensionContext = nullptr;
    bool statusPending = false;
    StatusCallback statusCallback = nullptr;
    void* statusContext = nullptr;
};

// A callback to run once the lock is released.
struct Notice
{
    // `kind` decides which callback pointer run() calls without a null check, so a notice must be
    // queued only with that pointer set.
    enum Kind
    {
        Connect,
        Extension,
        Status,
    };
    Kind kind = Connect;
    s32 chan = 0;
    s32 value = 0;
    DeviceType device = DeviceType_Remote;
    LinkStatus status;
    void* context = nullptr;
    ConnectCallback connect = nullptr;
    ExtensionCallback extension = nullptr;
    StatusCallback statusCallback = nullptr;

    void run() const
    {
        switch (kind)
        {
        case Connect: connect(chan, value, context); break;
        case Extension: extension(chan, device, context); break;
        case Status: statusCallback(chan, value, status, context); break;
        }
    }
};

struct Layer
{
    std::mutex lock;
    std::array<Channel, CHANNEL_COUNT> channels;
    // Must not be null: advanceFrame() uses it unchecked, so shutdown() puts a null source in
    // place of the one it takes out.
    std::unique_ptr<RemoteSource> source = makeNullSource();
    u64 frames = 0;
    // The virtual keyboard's line of the last frame, until taken.
    KeyboardLine keyboard;
};

Layer& layer()
{
    static Layer s;
    return s;
}

bool validChannel(s32 chan) { return chan >= 0 && chan < CHANNEL_COUNT; }

// Runs `use` on the channel under the layer's lock and answers what it
// answers; `outOfRange` for a channel number that names none.
template <typename T, typename Use>
T onChannel(s32 chan, T outOfRange, Use use)
{
    if (!validChannel(chan))
        return outOfRange;
    // The mutex is not recursive: `use` must not call a function that locks the layer again, or it
    // would deadlock.
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    return use(l.channels[chan]);
}

// The calls that need a remote: Result_BadArgument for no such channel,
// Result_NoController while its link is down, else what `use` answers.
template <typename Use>
Result onLinkedChannel(s32 chan, Use use)
{
    // The link is tested under the same lock hold that runs `use`, so it cannot go down between
    // the two.
    return onChannel(chan, Result_BadArgument,
                     [&](Channel& ch) { return ch.linked ? use(ch) : Result_NoController; });
}

DeviceType deviceOf(Extension extension)
{
    switch (extension)
    {
    case Extension_Classic: return DeviceType_Classic;
    case Extension_MotionPlus: return DeviceType_MotionPlus;
    default: return DeviceType_Remote;
    }
}

LinkStatus statusOf(const Channel& ch)
{
    LinkStatus status;
    status.batteryLevel = ch.state.battery;
    // Level 1 already counts as low, level 2 does not.
    status.batteryLow = ch.state.battery <= BATTERY_LEVEL_LOW;
    status.pointerActive = ch.pointerActive;
    status.speakerOn = ch.speaker.on;
    status.motorRunning = ch.motorOn;
    status.extensionAttached = ch.state.extension != Extension_None;
    return status;
}

// Everything that lives only while the link is up goes with it.
void linkDown(Channel& ch)
{
    // A pending status request is deliberately not touched here: it still completes with the next
    // frame, then with Result_NoController if the link is still down.
    ch.linked = false;
    ch.ring.clear();
    ch.pointerActive = false;
    ch.pointed = false;
    ch.motorOn = false;
    ch.speaker = SpeakerStats();
}

void noticeConnect(std::vector<Notice>& notices, const Channel& ch, s32 chan, s32 reason)
{
    if (!ch.connectCallback)
        return;
    Notice n;
    n.kind = Notice::Connect;
    n.chan = chan;
    n.value = reason;
    n.connect = ch.connectCallback;
    n.context = ch.connectContext;
    notices.push_back(n);
}

// Applies one frame of the source to one channel.
void applyFrame(Channel& ch, s32 chan, RemoteFrame& source, std::vector<Notice>& notices)
{
    // dropLink() has already cleared `linked`, so the comparison further down sees no change; this
    // flag is what gets the cut reported, once.
    if (ch.downNotice)
    {
        ch.downNotice = false;
        noticeConnect(notices, ch, chan, Result_NoController);
    }
    if (!source.connected)
        ch.forcedOff = false;
    // The two ways of holding a remote off end differently: clearing the fault relinks a remote
    // that is still connected on the next frame, while forcedOff lasts until the source shows a
    // disconnected frame.
    const bool wanted = source.connected && !ch.forcedOff && !ch.faults[Fault_DropConnection];
    const bool wasLinked = ch.linked;
    // Both old values have to be read before ch.state is overwritten, or no change could be seen.
    const Extension previousExtension = ch.state.extension;

    std::vector<AccelSample> samples;
    // Taking the samples out first keeps them from being copied into ch.state, which holds none.
    // The caller's frame is left without them.
    samples.swap(source.samples);
    ch.state = source;

    if (wasLinked && !wanted)
    {
        linkDown(ch);
        noticeConnect(notices, ch, chan, Result_NoController);
    }
    else if (!wasLinked && wanted)
    {
        ch.linked = true;
        ch.ring.clear();
        noticeConnect(notices, ch, chan, Result_Ok);
    }
    else if (wasLinked && previousExtension != ch.state.extension && ch.extensionCallback)
    {
        // Only a link that stays up reports an extension change. A remote that connects with an
        // extension already attached gives just the connect notice, and queryDevice() tells the
        // rest.
        Notice n;
        n.kind = Notice::Extension;
        n.chan = chan;
        n.device = deviceOf(ch.state.extension);
        n.extension = ch.extensionCallback;
        n.context = ch.extensionContext;
        notices.push_back(n);
    }

    if (ch.linked)
    {
        // Filled once and reused, so the samples of a frame differ only in time and acceleration.
        // A frame without samples puts nothing in the ring, not even its buttons.
        Sample sample;
        sample.buttons = ch.state.buttons;
        sample.classicButtons = ch.state.classicButtons;
        sample.classicSticks = ch.state.classicSticks;
        // Set on the first valid sight and kept until the link goes down, even if the pointer is
        // switched off and on in between.
        if (ch.pointerActive && ch.state.pointer.valid > 0)
            ch.pointed = true;
        if (!ch.pointerActive)
            sample.pointer = PointerState();
        else
            sample.pointer = ch.pointed ? ch.state.pointer : NOT_POINTING;
        sample.device = deviceOf(ch.state.extension);
        for (const AccelSample& a : samples)
        {
            sample.timeMicroseconds = a.timeMicroseconds;
            sample.accX = a.x;
            sample.accY = a.y;
            sample.accZ = a.z;
            if (!ch.ring.push(sample))
                ++ch.dropped;
        }
    }

    if (ch.statusPending)
    {
        // Cleared before the callback runs, so the callback may ask for the next status itself.
        ch.statusPending = false;
        Notice n;
        n.kind = Notice::Status;
        n.chan = chan;
        // The status is taken after this frame was applied, and it is filled in even when the
        // result reports failure.
        n.value = ch.linked && !ch.faults[Fault_StatusFails] ? Result_Ok : Result_NoController;
        n.status = statusOf(ch);
        n.statusCallback = ch.statusCallback;
        n.context = ch.statusContext;
        notices.push_back(n);
    }
}

} // namespace

// ---------------------------------------------------------------- session

bool init(const Config& config, std::string* error)
{
    // Ends the old session before anything is opened, so its recording is finished first; its
    // result is discarded here.
    shutdown(nullptr);

    std::string why;
    std::unique_ptr<RemoteSource> source;
    if (config.source == Source_File)
    {
        Recording recording;
        if (config.replay)
        {
            // The same rules as a file, so whatever is replayed can be recorded again.
            std::vector<u8> bytes;
            // The encoded bytes are not used; encoding serves as the check. The recording is then
            // copied, so the caller's object is needed only during this call.
            if (encodeRecording(*config.replay, bytes, why))
                recording = *config.replay;
            else
                why = "remote replay: " + why;
        }
        else
        {
            source = makeFileReplaySource(config.replayPath, why);
            if (!source)
                why = "remote replay " + config.replayPath + ": " + why;
        }
        if (why.empty() && !source)
            source = makeReplaySource(std::move(recording));
    }
    else if (config.source != Source_Null)
    {
        why = "unknown remote source " + std::to_string(config.source);
    }
    if (why.empty() && !source)
        source = makeNullSource();
    if (why.empty() && !config.recordPath.empty())
        source = makeRecorderSource(std::move(source), config.recordPath, why);
    // `why` doubles as the failure flag: the failing branches above put a non-empty text in it. A
    // replay that loaded is also given up if its recorder could not be made.
    if (!why.empty())
        source = makeNullSource();

    Layer& l = layer();
    {
        // Loading and file opening are done by now, so the lock is held just for the swap.
        std::lock_guard<std::mutex> guard(l.lock);
        l.source = std::move(source);
    }
    if (error)
        *error = why;
    return why.empty();
}

bool shutdown(std::string* error)
{
    Layer& l = layer();
    std::unique_ptr<RemoteSource> old;
    {
        std::lock_guard<std::mutex> guard(l.lock);
        // Taken out under the lock but finished after it, so other threads do not wait while a
        // recording is completed.
        old = std::move(l.source);
        l.source = makeNullSource();
        l.frames = 0;
        l.keyboard = KeyboardLine();
        // This also forgets status requests still pending; their callbacks do not run.
        for (Channel& ch : l.channels)
            ch = Channel();
    }
    std::string why;
    const bool ok = old->finish(why);
    if (error)
        *error = why;
    return ok;
}

Config configFromEnvironment()
{
    Config config;
    // A variable that is set but empty counts as unset. With both variables set, the replay is
    // itself recorded.
    if (const char* replay = std::getenv("QK_REMOTE_REPLAY"); replay && *replay)
    {
        config.source = Source_File;
        config.replayPath = replay;
    }
    if (const char* record = std::getenv("QK_REMOTE_RECORD"); record && *record)
        config.recordPath = record;
    return config;
}

bool advanceFrame()
{
    Layer& l = layer();
    std::vector<Notice> notices;
    bool more = false;
    {
        std::lock_guard<std::mutex> guard(l.lock);
        RecordedFrame frame;
        more = l.source->nextFrame(frame);
        // Counted whether or not the source had a frame left, so the count goes on past the end of
        // a replay.
        ++l.frames;
        for (s32 chan = 0; chan < CHANNEL_COUNT; ++chan)
            applyFrame(l.channels[chan], chan, frame.remotes[chan], notices);
        // Replaces the previous line even if nobody took it.
        l.keyboard = std::move(frame.keyboard);
    }
    // By now every channel has its new state, so a callback sees the whole frame. Notices hold
    // copies of the callback pointers: removing a watcher from inside a callback does not stop one
    // already queued in this frame.
    for (const Notice& n : notices)
        n.run();
    return more;
}

KeyboardLine takeKeyboardLine()
{
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    KeyboardLine line = std::move(l.keyboard);
    // A moved-from line has no dependable content, so it is reset explicitly to make the next take
    // find nothing.
    l.keyboard = KeyboardLine();
    return line;
}

u64 frameCount()
{
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    return l.frames;
}

// ---------------------------------------------------------------- connection

void watchConnection(s32 chan, ConnectCallback callback, void* context)
{
    // Registering reports nothing about the present link; the callback hears of changes from the
    // next frame on. A channel out of range is ignored.
    onChannel(chan, false, [&](Channel& ch) {
        ch.connectCallback = callback;
        ch.connectContext = callback ? context : nullptr;
        return true;
    });
}

void watchExtension(s32 chan, ExtensionCallback callback, void* context)
{
    onChannel(chan, false, [&](Channel& ch) {
        ch.extensionCallback = callback;
        ch.extensionContext = callback ? context : nullptr;
        return true;
    });
}

bool isConnected(s32 chan)
{
    return onChannel(chan, false, [](const Channel& ch) { return ch.linked; });
}

Result dropLink(s32 chan)
{
    return onLinkedChannel(chan, [](Channel& ch) {
        // Clears the link at once but leaves the callback to the next applyFrame(), so it runs
        // from advanceFrame() and not inside this call.
        linkDown(ch);
        ch.forcedOff = true;
        ch.downNotice = true;
        return Result_Ok;
    });
}

Result queryDevice(s32 chan, DeviceType* device)
{
    if (!validChannel(chan))
        return Result_BadArgument;
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    const Channel& ch = l.channels[chan];
    // `device` receives DeviceType_NoDevice in the failing cases too, which is why this does not
    // go through onLinkedChannel(). Only a bad channel number leaves it unwritten.
    DeviceType found = DeviceType_NoDevice;
    Result result = Result_Ok;
    if (!ch.linked)
        result = Result_NoController;
    else if (ch.faults[Fault_QueryBusy])
        result = Result_Busy;
    else
        found = deviceOf(ch.state.extension);
    if (device)
        *device = found;
    return result;
}

// ---------------------------------------------------------------- samples

u32 takeSamples(s32 chan, Sample* out, u32 capacity, Result* result)
{
    Result r = Result_Ok;
    u32 count = 0;
    // A null `out` is accepted with capacity 0; on a linked channel that call empties the ring and
    // counts its samples as dropped.
    if (!validChannel(chan) || (capacity > 0 && out == nullptr))
    {
        r = Result_BadArgument;
    }
    else
    {
        Layer& l = layer();
        std::lock_guard<std::mutex> guard(l.lock);
        Channel& ch = l.channels[chan];
        if (!ch.linked)
            r = Result_NoController;
        else
            count = ch.ring.takeNewestFirst(out, capacity, ch.dropped);
    }
    if (result)
        *result = r;
    return count;
}

void clearSamples()
{
    Layer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    for (Channel& ch : l.channels)
        ch.ring.clear();
}

u64 droppedSamples(s32 chan)
{
    return onChannel(chan, u64(0), [](const Channel& ch) { return ch.dropped; });
}

// ---------------------------------------------------------------- pointer

Result setPointerActive(s32 chan, bool active)
{
    return onLinkedChannel(chan, [&](Channel& ch) {
        // Samples already buffered keep the pointer they were stored with; the switch shows from
        // the next frame.
        ch.pointerActive = active;
        return Result_Ok;
    });
}

bool pointerActive(s32 chan)
{
    return onChannel(chan, false, [](const Channel& ch) { return ch.pointerActive; });
}

// ---------------------------------------------------------------- rumble

bool motorAllowed() { return sysconfig::rumbleEnabled(); }

Result setMotor(s32 chan, bool on)
{
    if (!validChannel(chan))
        return Result_BadArgument;
    const bool allowed = motorAllowed(); // read before our lock: never hold both
    return onLinkedChannel(chan, [&](Channel& ch) {
        // Only starting is refused, so a motor can still be stopped after rumble was disabled.
        if (on && !allowed)
            return Result_Refused;
        // Repeated calls with `on` count as one start until the motor is stopped or the link goes
        // down.
        if (on && !ch.motorOn)
            ++ch.motorStarts;
        ch.motorOn = on;
        return Result_Ok;
    });
}

bool motorRunning(s32 chan)
{
    return onChannel(chan, false, [](const Channel& ch) { return ch.motorOn; });
}

u32 motorStarts(s32 chan)
{
    return onChannel(chan, u32(0), [](const Channel& ch) { return ch.motorStarts; });
}

// ---------------------------------------------------------------- status

Result requestStatus(s32 chan, StatusCallback callback, void* context)
{
    if (!callback)
        return Result_BadArgument;
    return onLinkedChannel(chan, [&](Channel& ch) {
        // A second request must not replace the stored callback, or the first caller would never
        // get an answer.
        if (ch.statusPending)
            return Result_Busy;
        ch.statusPending = true;
        ch.statusCallback = callback;
        ch.statusContext = context;
        return Result_Ok;
    });
}

Result linkStatus(s32 chan, LinkStatus* out)
{
    if (!out)
        return Result_BadArgument;
    return onLinkedChannel(chan, [&](const Channel& ch) {
        *out = statusOf(ch);
        return Result_Ok;
    });
}

// ---------------------------------------------------------------- speaker

Result speakerCommand(s32 chan, SpeakerCommand command, CommandCallback callback, void* context)
{
    if (!validChannel(chan) || command > SpeakerCommand_Play)
        return Result_BadArgument;
    Result outcome = Result_Ok;
    bool lost = false;
    {
        Layer& l = layer();
        std::lock_guard<std::mutex> guard(l.lock);
        Channel& ch = l.channels[chan];
        if (!ch.linked)
            return Result_NoController;
        SpeakerStats& sp = ch.speaker;
        lost = ch.faults[Fault_SpeakerCallbackLost];
        // Off is accepted in any speaker state and clears all three flags. On leaves playing and
        // muted as they are, and the last branch covers both mute and unmute.
        if (ch.faults[Fault_SpeakerFails])
            outcome = Result_Refused;
        else if (command == SpeakerCommand_Off)
            sp.on = sp.playing = sp.muted = false;
        else if (command == SpeakerCommand_On)
            sp.on = true;
        else if (!sp.on)
            outcome = Result_Refused; // mute, unmute and play need the speaker on
        else if (command == SpeakerCommand_Play)
            sp.playing = true;
        else
            sp.muted = command == SpeakerCommand_Mute;
    }
    // A refusal reaches the caller only through this callback; the call itself answers Result_Ok
    // once the command was handled. The lock is already released, so the callback may send the
    // next command.
    if (callback && !lost)
        callback(chan, outcome, context);
    return Result_Ok;
}

bool streamReady(s32 chan)
{
    return onChannel(chan, false, [](const Channel& ch) {
        return ch.linked && ch.speaker.on && ch.speaker.playing && !ch.faults[Fault_StreamBusy];
    });
}

Result pushSpeakerData(s32 chan, const u8* data, u32 size)
{
    if (!data || size == 0 || size > SPEAKER_PACKET_MAX_BYTES)
        return Result_BadArgument;
    return onLinkedChannel(chan, [&](Channel& ch) {
        if (!ch.speaker.on || !ch.speaker.playing || ch.faults[Fault_StreamBusy])
            return Result_Busy;
        // The totals count each accepted packet, including ones later pushed out of the queue.
        // Muting does not stop packets from being taken.
        ++ch.speaker.packets;
        ch.speaker.bytes += size;
        if (ch.speakerPackets.size() >= SPEAKER_PACKETS_KEPT)
            ch.speakerPackets.pop_front();
        // Reads the frame counter directly because the lock is already held here; frameCount()
        // would try to lock it again. The bytes are copied, so the caller may reuse its buffer.
        ch.speakerPackets.push_back({layer().frames, std::vector<u8>(data, data + size)});
        return Result_Ok;
    });
}

std::vector<SpeakerPacket> takeSpeakerPackets(s32 chan)
{
    return onChannel(chan, std::vector<SpeakerPacket>(), [](Channel& ch) {
        // Moves the byte buffers instead of copying them; the emptied entries left in the queue
        // are then cleared. No link is needed.
        std::vector<SpeakerPacket> out(std::make_move_iterator(ch.speakerPackets.begin()),
                                       std::make_move_iterator(ch.speakerPackets.end()));
        ch.speakerPackets.clear();
        return out;
    });
}

SpeakerStats speakerStats(s32 chan)
{
    return onChannel(chan, SpeakerStats(), [](const Channel& ch) { return ch.speaker; });
}

// ---------------------------------------------------------------- faults

void setFault(s32 chan, Fault fault, bool on)
{
    // Guards the index into the fault array.
    if (fault >= Fault_Count)
        return;
    onChannel(chan, false, [&](Channel& ch) {
        // Dropping the connection waits for the next frame, and a failing status shows when its
        // request completes; the other faults act on the next call that checks them.
        ch.faults[fault] = on;
        return true;
    });
}

} // namespace remote
