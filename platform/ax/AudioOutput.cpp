/*
 * Sends mixed audio nowhere, to a WAV file or to an SDL device. For the first two, a dedicated
 * thread mixes one frame for each frame owed: requested counts frames owed, completed counts
 * frames done, and the thread sleeps while the two are equal. Frames become owed through a
 * periodic console-clock alarm or through runFrames, depending on the pacing. With a device there
 * is neither thread nor alarm; SDL's callback pulls mixes as it needs them. Everything shares one
 * Output object, and where both its mutexes are needed, control is taken before lock.
 */
#include "platform/ax/AudioOutput.h"

#include "platform/ax/AxMixer.h"
#include "platform/ax/WavWriter.h"
#include "platform/digest/StateDigest.h"
#include "platform/os/os.h"
#include "platform/os/work.h"
#include "platform/sdl/SdlHost.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace ax
{

namespace
{
// One audio frame of console time: 96 samples at 32 kHz, exactly 3 ms.
constexpr os::Tick FRAME_TICKS = os::Tick(os::TIMER_CLOCK) * FRAME_SAMPLES / SAMPLE_RATE;
// A rounded tick count would let the frames counted by frameAlarm drift from the samples
// closeOutput derives from the same elapsed time.
static_assert(FRAME_TICKS * SAMPLE_RATE == os::Tick(os::TIMER_CLOCK) * FRAME_SAMPLES, "a frame is a whole number of ticks");
constexpr u64 NO_LIMIT = std::numeric_limits<u64>::max();

struct Output
{
    // Serialises open and close.
    std::mutex control;

    // Guards the counters, the limit and stop. The WAV writer is used without it: it is opened
    // before the thread starts and finished after the join.
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    bool open = false;
    bool stop = false;
    OutputKind kind = Output_Null;
    Pacing pacing = Pacing_Clock;
    // Both counts run from the last open and only grow until the next one; waiters compare them
    // instead of tracking single frames.
    u64 requested = 0;
    u64 completed = 0;
    // Sample frames the back end may take in all; the last frame is cut.
    u64 sampleLimit = NO_LIMIT;
    u64 samplesOut = 0;
    std::thread thread;
    os::Alarm alarm;
    bool alarmSet = false;
    os::Tick startTime = 0;
    WavWriter wav;

    // host: the device's callback takes from the frame it has left over.
    SDL_AudioDeviceID device = 0;
    s16 carry[FRAME_SAMPLES * 2] = {};
    // FRAME_SAMPLES means nothing is left over, so the next callback mixes a new frame first.
    u32 carryUsed = FRAME_SAMPLES;
};

Output& output()
{
    static Output s_output;
    return s_output;
}

os::WorkLane* audioLane()
{
    static os::WorkLane* s_lane = os::workLane("audio");
    return s_lane;
}

// Hands one mixed frame to the back end, cut at the sample limit.
void deliver(Output& o, const s16* frame)
{
    u64 take = FRAME_SAMPLES;
    {
        std::lock_guard<std::mutex> guard(o.lock);
        // With a limit of 320 and 288 samples out, 32 are taken. The inner min keeps the unsigned
        // subtraction from wrapping once the limit is reached, giving 0.
        take = std::min<u64>(FRAME_SAMPLES, o.sampleLimit - std::min(o.sampleLimit, o.samplesOut));
        o.samplesOut += take;
    }
    if (o.kind == Output_File && take)
        o.wav.write(frame, u32(take));
}

// The stand-in's audio thread: the host's interrupt context for audio.
void audioThread(Output* o)
{
    s16 frame[FRAME_SAMPLES * 2];
    std::unique_lock<std::mutex> lock(o->lock);
    for (;;)
    {
        // A stop request alone does not end the loop: frames still owed are mixed first, and the
        // thread leaves only when none remain.
        o->wake.wait(lock, [&] { return o->stop || o->completed < o->requested; });
        if (o->completed >= o->requested)
            break;
        // Mixing runs unlocked so that requests are not held up, and deliver takes this same
        // non-recursive mutex itself.
        lock.unlock();
        detail::mixFrame(frame);
        deliver(*o, frame);
        os::workDone(audioLane());
        lock.lock();
        // Counted only after delivery, so whoever waitCompleted releases finds the frame's samples
        // already written and included in samplesOut.
        ++o->completed;
        o->done.notify_all();
    }
}

void request(Output& o, u64 frames)
{
    {
        std::lock_guard<std::mutex> guard(o.lock);
        o.requested += frames;
    }
    // One unit per frame, matched by the single workDone the audio thread issues for each frame.
    os::workQueued(audioLane(), u32(frames));
    o.wake.notify_all();
}

void waitCompleted(Output& o)
{
    std::unique_lock<std::mutex> lock(o.lock);
    o.done.wait(lock, [&] { return o.completed >= o.requested; });
}

// The audio interface's frame interrupt: one frame owed per 3 ms of console
// time. A late alarm fires once for the periods it missed (a fixed-step clock
// moves several frames at a time), so it owes every frame due by now.
void frameAlarm(os::Alarm*, void*)
{
    Output& o = output();
    // At 10 ms, three whole frames are due; if one was requested before, two are owed. Counting
    // from the start time keeps late alarms from accumulating error.
    const u64 due = u64(os::getTime() - o.startTime) / FRAME_TICKS;
    u64 owed = 0;
    {
        std::lock_guard<std::mutex> guard(o.lock);
        owed = due > o.requested ? due - o.requested : 0;
    }
    if (owed)
        request(o, owed);
}

// Runs on SDL's audio thread. A request for 512 sample frames uses five whole mixes (480) and 32
// samples of a sixth; the other 64 stay in carry for the next call.
void hostCallback(void* userData, Uint8* stream, int length)
{
    Output& o = *static_cast<Output*>(userData);
    s16* out = reinterpret_cast<s16*>(stream);
    u32 frames = u32(length) / (2 * sizeof(s16));
    while (frames > 0)
    {
        if (o.carryUsed == FRAME_SAMPLES)
        {
            detail::mixFrame(o.carry);
            o.carryUsed = 0;
            std::lock_guard<std::mutex> guard(o.lock);
            ++o.completed;
            // Counts the whole mix at once, so the total can be ahead of what the device has been
            // given by the part still in carry.
            o.samplesOut += FRAME_SAMPLES;
        }
        const u32 n = std::min(frames, FRAME_SAMPLES - o.carryUsed);
        std::memcpy(out, o.carry + 2 * o.carryUsed, n * 2 * sizeof(s16));
        o.carryUsed += n;
        out += 2 * n;
        frames -= n;
    }
}

// False with the reason when no device can be had.
bool openHost(Output& o, std::string& reason)
{
    if (getFaults().noDevice)
    {
        reason = "no sound device (fault switch)";
        return false;
    }
    if (!sdlhost::acquire(sdlhost::Part_Audio, &reason))
        return false;
    SDL_AudioSpec want{};
    want.freq = int(SAMPLE_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &hostCallback;
    want.userdata = &o;
    SDL_AudioSpec have{};
    o.carryUsed = FRAME_SAMPLES;
    // Allowing no changes makes SDL convert to the hardware's format, so the callback can rely on
    // 16-bit stereo at SAMPLE_RATE.
    o.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (o.device == 0)
    {
        reason = SDL_GetError();
        sdlhost::release(sdlhost::Part_Audio);
        return false;
    }
    // SDL opens devices paused; callbacks start here.
    SDL_PauseAudioDevice(o.device, 0);
    return true;
}
} // namespace

bool openOutput(const OutputConfig& config, std::string* message)
{
    // Must come before control is locked, because closeOutput locks that mutex itself.
    closeOutput();
    Output& o = output();
    std::lock_guard<std::mutex> control(o.control);
    {
        std::lock_guard<std::mutex> guard(o.lock);
        o.stop = false;
        o.requested = 0;
        o.completed = 0;
        o.samplesOut = 0;
        o.sampleLimit = NO_LIMIT;
        o.kind = config.kind;
        o.pacing = config.pacing;
    }
    detail::setDigestStream(digest::isEnabled() ? digest::addStream("audio") : -1);

    if (config.kind == Output_Host)
    {
        std::string reason;
        if (openHost(o, reason))
        {
            // The device paces this mix, not the console clock: it would
            // make the digest of a fixed-step run differ from run to run.
            detail::setDigestStream(-1);
            o.open = true;
            return true;
        }
        if (message)
            *message = "no sound output (" + reason + "); audio goes to the null output";
        // Falls through to the thread set-up below and still returns true, so a caller learns of
        // the fallback from the message or from outputKind.
        o.kind = Output_Null;
    }
    else if (config.kind == Output_File && !o.wav.open(config.path, SAMPLE_RATE, 2))
    {
        if (message)
            *message = o.wav.error();
        o.wav.finish();
        detail::setDigestStream(-1);
        return false;
    }

    o.thread = std::thread(&audioThread, &o);
    // Set before the alarm exists, since both frameAlarm and closeOutput measure elapsed time from
    // it.
    o.startTime = os::getTime();
    if (o.pacing == Pacing_Clock)
    {
        os::createAlarm(o.alarm);
        os::setPeriodicAlarm(o.alarm, o.startTime + FRAME_TICKS, FRAME_TICKS, &frameAlarm);
        o.alarmSet = true;
    }
    o.open = true;
    return true;
}

// Closing a closed output succeeds. False means the WAV file could not be finished; the output is
// closed even then.
bool closeOutput(std::string* message)
{
    Output& o = output();
    std::lock_guard<std::mutex> control(o.control);
    if (!o.open)
        return true;
    o.open = false;
    // No mixing thread was started for a device, so there is nothing to drain or join.
    if (o.device != 0)
    {
        SDL_CloseAudioDevice(o.device);
        o.device = 0;
        sdlhost::release(sdlhost::Part_Audio);
        detail::setDigestStream(-1);
        return true;
    }
    if (o.alarmSet)
    {
        // Cancelled before the remainder is worked out, so that the alarm does not go on adding
        // frames to it.
        os::cancelAlarm(o.alarm);
        o.alarmSet = false;
        // Exactly the samples of the console time that passed: whole frames
        // still owed, then one more cut to the remainder.
        const u64 due = u64(os::getTime() - o.startTime) * SAMPLE_RATE / os::TIMER_CLOCK;
        u64 owed = 0;
        {
            std::lock_guard<std::mutex> guard(o.lock);
            o.sampleLimit = due;
            // Rounds up: 10 ms is 320 samples, hence four frames. With three already requested one
            // more is owed, and deliver cuts it to 32 samples. Manual pacing skips this and ends
            // on whole frames.
            const u64 frames = (due + FRAME_SAMPLES - 1) / FRAME_SAMPLES;
            owed = frames > o.requested ? frames - o.requested : 0;
        }
        if (owed)
            request(o, owed);
    }
    waitCompleted(o);
    {
        std::lock_guard<std::mutex> guard(o.lock);
        o.stop = true;
    }
    o.wake.notify_all();
    if (o.thread.joinable())
        o.thread.join();
    // Detached only after the join, as the thread may be mixing until then.
    detail::setDigestStream(-1);
    if (o.kind == Output_File && !o.wav.finish())
    {
        if (message)
            *message = o.wav.error();
        return false;
    }
    return true;
}

bool isOutputOpen()
{
    std::lock_guard<std::mutex> control(output().control);
    return output().open;
}

OutputKind outputKind()
{
    std::lock_guard<std::mutex> guard(output().lock);
    return output().kind;
}

// Returns once the frames are mixed and delivered. Refused with false unless the output is open,
// manually paced and not on a device, where no thread would serve the request.
bool runFrames(u32 frames)
{
    Output& o = output();
    {
        std::lock_guard<std::mutex> control(o.control);
        if (!o.open || o.pacing != Pacing_Manual || o.device != 0)
            return false;
        request(o, frames);
    }
    // Waits with control released, so other callers such as isOutputOpen are not blocked
    // meanwhile.
    waitCompleted(o);
    return true;
}

// The total survives closeOutput and is reset by the next openOutput.
u64 samplesOut()
{
    std::lock_guard<std::mutex> guard(output().lock);
    return output().samplesOut;
}

// Compares against outputKindName, so the spellings live in one place. An unknown name leaves kind
// untouched.
bool outputKindFromName(const char* name, OutputKind& kind)
{
    for (OutputKind k : {Output_Null, Output_File, Output_Host})
    {
        if (std::strcmp(name, outputKindName(k)) == 0)
        {
            kind = k;
            return true;
        }
    }
    return false;
}

const char* outputKindName(OutputKind kind)
{
    switch (kind)
    {
    case Output_Null: return "null";
    case Output_File: return "file";
    case Output_Host: return "host";
    }
    return "?";
}

} // namespace ax
