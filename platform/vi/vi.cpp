/*
 * Keeps a pending and a shown picture and moves one to the other at retraces. The setters fill the
 * pending side, flush marks it ready, and the next deliverRetrace latches it for getShown and
 * shownRgba to read. Retraces come from the timer thread or, when headless, from the thread that
 * would wait. Both sides start black, so a picture needs setBlack(false) and a flush before it
 * appears.
 */
#include "platform/vi/vi.h"

#include "platform/gx/gx.h"
#include "platform/sysconf/sysconf.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace vi
{

namespace
{
struct VideoInterface
{
    // Guards the mode, the pending and latched frame state and the retrace
    // signal; never held while a callback runs.
    std::mutex lock;
    std::condition_variable retraced;
    Backend backend = Backend_Headless;
    RenderMode mode;
    bool configured = false;
    // Not owned: the buffer must stay readable until another one has been latched in its place.
    const u8* pendingXfb = nullptr;
    bool pendingBlack = true;
    bool flushed = false;
    const u8* shownXfb = nullptr;
    bool shownBlack = true;
    // Latched together with the buffer, so size and stride still fit the shown picture after
    // configure has taken a new mode.
    RenderMode shownMode;
    std::atomic<u32> count{0};
    std::atomic<u32> field{0};
    std::atomic<RetraceCallback> pre{nullptr};
    std::atomic<RetraceCallback> post{nullptr};
    std::atomic<bool> dimming{true};
    std::atomic<bool> stop{false};
    std::thread timer;

    // Destroying a std::thread that is still joinable ends the program, so the timer is joined
    // first.
    ~VideoInterface() { shutdown(); }
};

VideoInterface& video()
{
    static VideoInterface v;
    return v;
}

void viHeldAtBreakPoint() { deliverRetrace(); }

void viTimerThread()
{
    VideoInterface& v = video();
    os::Tick next = os::getRealTime() + getRetracePeriod();
    while (!v.stop.load())
    {
        const os::Tick now = os::getRealTime();
        if (now < next)
        {
            // Short slices so that shutdown never waits a whole period.
            const os::Tick slice = os::millisecondsToTicks(2);
            os::sleepTicks(next - now < slice ? next - now : slice);
            continue;
        }
        deliverRetrace();
        // Counting from the deadline, not from now, keeps late wake-ups from adding up. With a 17
        // ms period, a deadline of 100 and now at 150, next becomes 117, which is past, so it is
        // set to 167.
        next += getRetracePeriod();
        if (next < now)
            next = now + getRetracePeriod();  // a stalled host drops retraces rather than bursting
    }
}

// Undoes tvMode(): PAL interlaced is 4 and 4 / 4 = 1, PAL; EURGB60 progressive is 22 and 22 / 4 =
// 5, which counts as 60 Hz.
bool viIsFiftyHertz(const RenderMode& mode) { return mode.tvMode / 4 == TvFormat_PAL; }
} // namespace

void init(Backend backend)
{
    // Ends an earlier timer thread before the state it uses is reset.
    shutdown();
    VideoInterface& v = video();
    {
        std::lock_guard<std::mutex> guard(v.lock);
        v.backend = backend;
        v.mode = RenderMode{};
        v.configured = false;
        v.pendingXfb = v.shownXfb = nullptr;
        v.pendingBlack = v.shownBlack = true;
        v.flushed = false;
    }
    v.count = 0;
    v.field = 0;
    v.pre = nullptr;
    v.post = nullptr;
    v.dimming = true;
    v.stop = false;
    // Started last: the thread leaves its loop at once if it still finds stop set.
    if (backend == Backend_Timer)
        v.timer = std::thread(viTimerThread);
    else
        gx::setHeldHandler(&viHeldAtBreakPoint);
}

void shutdown()
{
    VideoInterface& v = video();
    // Must come before the join, since the timer loop ends on this flag alone. A callback on the
    // timer thread must not call shutdown, as a thread cannot join itself.
    v.stop = true;
    if (v.timer.joinable())
        v.timer.join();
    if (v.backend == Backend_Headless)
        gx::setHeldHandler(nullptr);
    v.pre = nullptr;
    v.post = nullptr;
}

Backend getBackend() { return video().backend; }

void configure(const RenderMode& mode)
{
    VideoInterface& v = video();
    std::lock_guard<std::mutex> guard(v.lock);
    // Retrace rate and field alternation follow this mode at once; the size of a latched picture
    // changes at the next flushed retrace.
    v.mode = mode;
    v.configured = true;
}

const RenderMode& getMode() { return video().mode; }

TvFormat getTvFormat() { return static_cast<TvFormat>(sysconfig::tvFormat()); }

u32 getDtvStatus() { return sysconfig::componentCable() ? 1 : 0; }

os::Tick getRetracePeriod()
{
    VideoInterface& v = video();
    bool fifty;
    {
        std::lock_guard<std::mutex> guard(v.lock);
        // Before configure, the television setting decides. The lock is not recursive, so callers
        // must not hold it.
        fifty = v.configured ? viIsFiftyHertz(v.mode) : getTvFormat() == TvFormat_PAL;
    }
    // Adding 30 rounds to the nearest tick: a clock of 1000000 would give 16667, not 16666.
    return fifty ? os::TIMER_CLOCK / 50 : (os::TIMER_CLOCK + 30) / 60;
}

void setNextFrameBuffer(const void* xfb)
{
    VideoInterface& v = video();
    std::lock_guard<std::mutex> guard(v.lock);
    v.pendingXfb = static_cast<const u8*>(xfb);
}

void setBlack(bool black)
{
    VideoInterface& v = video();
    std::lock_guard<std::mutex> guard(v.lock);
    v.pendingBlack = black;
}

void flush()
{
    VideoInterface& v = video();
    std::lock_guard<std::mutex> guard(v.lock);
    // Copies nothing: values set after flush but before the retrace are latched too.
    v.flushed = true;
}

void deliverRetrace()
{
    VideoInterface& v = video();
    os::InterruptsOff off;
    const u32 count = v.count.load() + 1;
    // Runs before the latch, so a buffer set and flushed here shows at this same retrace. The lock
    // is free during both callbacks because the setters take it.
    if (const RetraceCallback pre = v.pre.load())
        pre(count);
    {
        std::lock_guard<std::mutex> guard(v.lock);
        if (v.flushed)
        {
            v.shownXfb = v.pendingXfb;
            v.shownBlack = v.pendingBlack;
            v.shownMode = v.mode;
            v.flushed = false;
        }
        // tvMode % 4 is the scan. Interlaced modes go 0, 1, 0, 1; the others stay at 0.
        const bool interlaced = v.mode.tvMode % 4 == Scan_Interlaced;
        v.field = interlaced ? 1 - v.field.load() : 0;
        v.count = count;
    }
    if (const RetraceCallback post = v.post.load())
        post(count);
    v.retraced.notify_all();
}

void waitForRetrace()
{
    VideoInterface& v = video();
    // With no timer running, nobody else would deliver the retrace, so the waiting thread does it.
    if (v.backend == Backend_Headless || v.stop.load())
    {
        deliverRetrace();
        return;
    }
    std::unique_lock<std::mutex> guard(v.lock);
    // Read under the lock that guards the count's update, so no retrace slips between the test and
    // the wait. The loop absorbs spurious wake-ups and the late signal of a retrace already
    // counted in start.
    const u32 start = v.count.load();
    while (v.count.load() == start && !v.stop.load())
        v.retraced.wait(guard);
}

u32 getRetraceCount() { return video().count.load(); }

u32 getNextField() { return video().field.load(); }

RetraceCallback setPreRetraceCallback(RetraceCallback callback) { return video().pre.exchange(callback); }

RetraceCallback setPostRetraceCallback(RetraceCallback callback) { return video().post.exchange(callback); }

bool enableDimming(bool on) { return video().dimming.exchange(on); }

bool isDimmingEnabled() { return video().dimming.load(); }

// The caller holds v.lock.
static Shown viShownLocked(const VideoInterface& v)
{
    Shown s;
    s.xfb = v.shownXfb;
    // Rounds up to a multiple of 16: 640 stays 640, 650 becomes 656.
    s.stride = (v.shownMode.fbWidth + 15u) & ~15u;
    s.width = v.shownMode.fbWidth;
    s.lines = v.shownMode.xfbHeight;
    s.black = v.shownBlack;
    return s;
}

Shown getShown()
{
    VideoInterface& v = video();
    std::lock_guard<std::mutex> guard(v.lock);
    return viShownLocked(v);
}

bool shownRgba(u8* rgba, u32 capacity, u32& width, u32& lines)
{
    VideoInterface& v = video();
    // Held through the decode: another thread presenting (the disc-error
    // screen) cannot flip the shown buffer and start drawing into it
    // while it is read.
    std::lock_guard<std::mutex> guard(v.lock);
    if (!v.configured)
        return false;
    Shown s = viShownLocked(v);
    if (s.xfb == nullptr)
    {
        // Nothing latched yet: the configured size, blanked.
        s.width = v.mode.fbWidth;
        s.lines = v.mode.xfbHeight;
        s.black = true;
    }
    width = s.width;
    lines = s.lines;
    // 640 x 456 needs 1167360 bytes. The product is taken in 64 bits because two 16-bit sizes
    // times 4 can overflow 32. On this failure width and lines are already set, but no pixel is
    // written.
    if (u64(width) * lines * 4 > capacity || rgba == nullptr)
        return false;
    if (s.black || s.xfb == nullptr)
    {
        for (u32 i = 0; i < width * lines; ++i)
        {
            rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 0;
            rgba[i * 4 + 3] = 255;
        }
        return true;
    }
    gx::decodeXfb(s.xfb, s.stride, s.width, s.lines, rgba);
    return true;
}

} // namespace vi
