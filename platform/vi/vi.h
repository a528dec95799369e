#pragma once

// Host stand-in for the console's video interface: the render-mode record,
// the frame buffer on display, retraces with their pre- and post-retrace
// callbacks, and the television settings.
//
// Two back ends, chosen at init:
// - timer: a VI thread delivers a retrace every 1/60 s (1/50 s for a 50 Hz
//   mode), paced by the host's real time;
// - headless: no timer. A retrace is delivered whenever a thread would wait
//   for one (waitForRetrace, and the GPU worker held at a break point that
//   only a retrace can release), so a run never sleeps and the same presents
//   give the same flips.
// Callbacks run with interrupts disabled (os::disableInterrupts) on the VI
// thread (timer) or on the waiting thread (headless); they must not allocate.

#include "core/Types.h"
#include "platform/os/os.h"

namespace vi
{

// The television standard (as the settings hold it) and the mode value of a
// render-mode record: standard x 4 + scan (0 interlaced, 1 double-strike,
// 2 progressive).
enum TvFormat : u32 { TvFormat_NTSC = 0, TvFormat_PAL = 1, TvFormat_MPAL = 2, TvFormat_EURGB60 = 5 };
enum Scan : u32 { Scan_Interlaced = 0, Scan_DoubleStrike = 1, Scan_Progressive = 2 };
inline constexpr u32 tvMode(TvFormat format, Scan scan) { return u32(format) * 4 + u32(scan); }
enum XfbMode : u32 { XfbMode_SingleField = 0, XfbMode_DoubleField = 1 };

struct RenderMode
{
    u32 tvMode = 0;
    u16 fbWidth = 640;
    u16 efbHeight = 456;
    u16 xfbHeight = 456;
    u16 viXOrigin = 25;
    u16 viYOrigin = 12;
    u16 viWidth = 670;
    u16 viHeight = 456;
    u32 xfbMode = XfbMode_DoubleField;
    u8 fieldRendering = 0;
    u8 aa = 0;
    u8 samplePattern[12][2] = {};
    u8 vfilter[7] = {};
};

enum Backend : u32 { Backend_Headless, Backend_Timer };

using RetraceCallback = void (*)(u32 retraceCount);

// Starts the video interface: count 0, no callbacks, display black, nothing
// shown; the timer back end starts its thread. A second init restarts it.
void init(Backend backend);
// Stops the VI thread and the headless hook; callbacks are removed.
void shutdown();
Backend getBackend();

// Takes the mode for the next flush (geometry, 50/60 Hz).
void configure(const RenderMode& mode);
const RenderMode& getMode();
// Television settings: the standard and whether the cable carries progressive output.
TvFormat getTvFormat();
u32 getDtvStatus();
// Retrace period of the configured mode (1/50 s for a PAL mode, else 1/60 s).
os::Tick getRetracePeriod();

// The frame buffer to show (YUV 4:2:2, fbWidth rounded up to 16 pixels a
// line, xfbHeight lines) and blanking; both take effect at the first retrace
// after flush.
void setNextFrameBuffer(const void* xfb);
void setBlack(bool black);
void flush();

// Returns after the next retrace (headless: delivers it at once).
void waitForRetrace();
u32 getRetraceCount();
// 0 or 1: the field the next retrace shows (interlaced modes alternate).
u32 getNextField();
RetraceCallback setPreRetraceCallback(RetraceCallback callback);
RetraceCallback setPostRetraceCallback(RetraceCallback callback);
// Screen-dimming protection; answers whether it was on.
bool enableDimming(bool on);
bool isDimmingEnabled();

// Delivers one retrace now (the headless back end's, and tests').
void deliverRetrace();

// What the display shows: the buffer latched at the last retrace (null
// before the first flip) and whether it is blanked.
struct Shown
{
    const u8* xfb = nullptr;
    u32 stride = 0;  // pixels a line
    u32 width = 0;
    u32 lines = 0;
    bool black = true;
};
Shown getShown();
// The shown picture as RGBA bytes (width x lines, black when blanked or when
// nothing is shown yet); false before a mode is configured.
bool shownRgba(u8* rgba, u32 capacity, u32& width, u32& lines);

} // namespace vi
