// Frame presentation: the CPU builds the next frame while the graphics
// processor still draws the previous one. A break point in the command FIFO
// holds the processor before a frame's copy to an external frame buffer while
// that buffer is on display; the retrace callbacks flip the buffers and
// release it; the clean-up thread hands each finished frame's vertex range
// back to the ring.
//
// On the host, "interrupts disabled" is the OS stand-in's process-wide
// interrupt lock, the one the break-point and retrace callbacks run under:
// it guards both queues. Flags the callbacks write are atomics.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII_RenderQueue.h"

#include "core/Log.h"
#include "engine/display/View.h"
#include "platform/os/work.h"

#include <atomic>

namespace QAN
{

namespace gfxwii_present
{
// Frames queued by present whose break point the processor has not passed,
// and frames it has drawn that the clean-up thread has not handed back yet.
Queue_ RenderQ;
Queue_ DoneQ;
std::atomic<u8> BPSet{0};
std::atomic<u8> BPWait{0};
std::atomic<u8> BPGo{0};
std::atomic<u32> DoneCount{0};
os::ThreadQueue waitingDoneRender;
std::atomic<int> s_fpsLimiterOn{1};
std::atomic<u8> allowFlip{1};
u32 lastFlipRetraceCount = 0;
std::atomic<f32> s_measuredFps{0.0f};
// A measurement the main thread has not taken into m_fPs yet.
std::atomic<bool> s_measuredFresh{false};
std::atomic<u32> s_flips{0};
// The adapter the callbacks serve (one per program).
std::atomic<GFXAdapter_WII*> s_adapter{nullptr};
os::Thread CUThread;
std::atomic<bool> s_cleanupStop{false};
bool s_cleanupRunning = false;
// A headless run settles every frame up to its clean-up, so what a pass sees
// of flips and the vertex ring never depends on host speed.
os::WorkLane* s_frameLane = nullptr;

// Each sync writes a token of its own: the processor may still hold an
// earlier sync's token when the next one starts (that sync's closing marker
// not reached, or the sync timed out), and a stale token must not read as
// this sync's. The closing marker lies outside the tokens' range.
constexpr u16 kDrawSyncTokenBase = 0x8000;
constexpr u16 kDrawSyncDone = 0x0001;
u32 s_drawSyncCount = 0;
constexpr s64 kSyncTimeoutMs = 500;
// A stopped clean-up thread answers at once; this only bounds a broken one.
constexpr s64 kCleanupJoinMs = 2000;
constexpr f32 kFakeAAMinRefresh = 55.0f;
constexpr f32 kFakeAAMaxLag = 2.0f;

u8* otherXFB(const u8* xfb) { return xfb == GFXAdapter_WII::myXFB1 ? GFXAdapter_WII::myXFB2 : GFXAdapter_WII::myXFB1; }

u8 channelByte(f32 c)
{
    const f32 v = c * 256.0f;
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : u8(v);
}

u32 packColor(f32 r, f32 g, f32 b, f32 a)
{
    return (u32(channelByte(r)) << 24) | (u32(channelByte(g)) << 16) | (u32(channelByte(b)) << 8) | channelByte(a);
}
} // namespace gfxwii_present

// ---------------------------------------------------------------- start and stop

bool GFXAdapter_WII::startPresentation()
{
    using namespace gfxwii_present;
    // One protocol per program: an adapter started before gives it up.
    if (GFXAdapter_WII* previous = s_adapter.load(); previous != nullptr && previous != this)
        previous->stopPresentation();
    gx::disableBreakPoint();
    {
        os::InterruptsOff off;
        init_queue(RenderQ);
        init_queue(DoneQ);
        BPSet = 0;
        BPWait = 0;
        BPGo = 0;
        DoneCount = 0;
        allowFlip = 1;
        s_fpsLimiterOn = 1;
        lastFlipRetraceCount = 0;
        s_measuredFps = 0.0f;
        s_measuredFresh = false;
        s_flips = 0;
    }
    os::initThreadQueue(waitingDoneRender);
    if (s_frameLane == nullptr)
        s_frameLane = os::workLane("gfx frames");
    s_adapter = this;
    s_cleanupStop = false;
    // The host thread brings its own stack: no console stack is allocated.
    if (!os::createThread(CUThread, &GFXAdapter_WII::CleanupThread, nullptr, 8192, os::PRIORITY_MAX, false))
    {
        QAN_LOG_ERROR("GFXAdapter_WII: the graphics clean-up thread cannot start");
        s_adapter = nullptr;
        return false;
    }
    s_cleanupRunning = true;
    os::resumeThread(CUThread);
    vi::setPreRetraceCallback(&GFXAdapter_WII::VIPreCallback);
    vi::setPostRetraceCallback(&GFXAdapter_WII::VIPostCallback);
    gx::setBreakPointCallback(&GFXAdapter_WII::BPCallback);
    return true;
}

void GFXAdapter_WII::stopPresentation()
{
    using namespace gfxwii_present;
    if (s_adapter.load() != this)
        return;
    // Only our own callbacks are taken away; another installed since stays.
    if (const vi::RetraceCallback pre = vi::setPreRetraceCallback(nullptr); pre != &GFXAdapter_WII::VIPreCallback)
        vi::setPreRetraceCallback(pre);
    if (const vi::RetraceCallback post = vi::setPostRetraceCallback(nullptr); post != &GFXAdapter_WII::VIPostCallback)
        vi::setPostRetraceCallback(post);
    if (const gx::BreakPointCallback bp = gx::setBreakPointCallback(nullptr); bp != &GFXAdapter_WII::BPCallback)
        gx::setBreakPointCallback(bp);
    if (s_cleanupRunning)
    {
        {
            os::InterruptsOff off;
            s_cleanupStop = true;
        }
        wakeFrameWaiters();
        if (os::waitThreadEnd(CUThread, os::millisecondsToTicks(kCleanupJoinMs)))
            os::joinThread(CUThread);
        else
        {
            QAN_LOG_ERROR("GFXAdapter_WII: the graphics clean-up thread did not stop; left running");
            os::releaseThread(CUThread);
        }
        s_cleanupRunning = false;
    }
    {
        // Frames still queued will never be drawn: their work is over.
        os::InterruptsOff off;
        const u32 pending = queue_length(RenderQ) + queue_length(DoneQ);
        init_queue(RenderQ);
        init_queue(DoneQ);
        os::workDone(s_frameLane, pending);
    }
    s_adapter = nullptr;
}

// ---------------------------------------------------------------- interrupt context

void GFXAdapter_WII::SetNextBreakPt()
{
    using namespace gfxwii_present;
    enqueue(DoneQ, dequeue(RenderQ));
    os::wakeupThread(waitingDoneRender);
    if (queue_empty(RenderQ))
    {
        gx::disableBreakPoint();
        BPSet = 0;
    }
    else
        gx::enableBreakPoint(queue_front(RenderQ).writePtr);
}

void GFXAdapter_WII::ReleaseCopyGate()
{
    using namespace gfxwii_present;
    // present records where the copy ends just after writing it; a callback
    // that gets here first waits for it, interrupts on so that present can.
    while (!queue_empty(RenderQ) && queue_front(RenderQ).copyEndPtr == nullptr)
    {
        const u32 depth = os::suspendInterruptsOff();
        os::yieldThread();
        os::resumeInterruptsOff(depth);
    }
    if (queue_empty(RenderQ))
        return;
    QItem_& front = queue_front_ref(RenderQ);
    front.copying = true;
    gx::enableBreakPoint(front.copyEndPtr);
}

void GFXAdapter_WII::BPCallback()
{
    using namespace gfxwii_present;
    os::InterruptsOff off;
    // A break point the queue does not know of (armed by someone else) is
    // not ours to release.
    if (queue_empty(RenderQ))
        return;
    const QItem_& front = queue_front(RenderQ);
    if (front.copying)
    {
        // Past the copy: only now is the frame whole and may be shown.
        DoneCount = 1;
        SetNextBreakPt();
    }
    else if (front.copyXFB == dispXFB)
        BPWait = 1;  // held before the copy until the display has flipped away from it
    else
        ReleaseCopyGate();
}

void GFXAdapter_WII::VIPreCallback(u32)
{
    using namespace gfxwii_present;
    os::InterruptsOff off;
    if (DoneCount.load() != 0 && allowFlip.load() != 0)
    {
        allowFlip = s_fpsLimiterOn.load() == 0 ? 1 : 0;
        DoneCount = DoneCount.load() - 1;
        dispXFB = otherXFB(dispXFB);
        vi::setNextFrameBuffer(dispXFB);
        vi::flush();
        BPGo = 1;
        ++s_flips;
    }
    else
        allowFlip = 1;
}

void GFXAdapter_WII::VIPostCallback(u32 retraceCount)
{
    using namespace gfxwii_present;
    os::InterruptsOff off;
    if (allowFlip.load() == 0)
    {
        const GFXAdapter_WII* adapter = s_adapter.load();
        const u32 span = retraceCount - lastFlipRetraceCount;
        if (adapter != nullptr && span != 0)
        {
            s_measuredFps = adapter->m_monitorRefreshRate / f32(span);
            s_measuredFresh = true;
        }
        lastFlipRetraceCount = retraceCount;
    }
    if (BPWait.load() != 0 && BPGo.load() != 0)
    {
        BPWait = 0;
        BPGo = 0;
        ReleaseCopyGate();
    }
}

void* GFXAdapter_WII::CleanupThread(void*)
{
    using namespace gfxwii_present;
    os::InterruptsOff off;
    for (;;)
    {
        // Woken once per released frame, but wake-ups may merge or come
        // without a frame: the queue itself says what is left to do.
        while (!s_cleanupStop.load() && queue_empty(DoneQ))
            os::sleepThread(waitingDoneRender);
        if (s_cleanupStop.load())
            break;
        while (!queue_empty(DoneQ))
        {
            dequeue(DoneQ);
            if (GFXAdapter_WII* adapter = s_adapter.load())
                adapter->OnGPUFrameEnd();
            os::workDone(s_frameLane);
        }
        // The main thread may be waiting for a free slot in the queues.
        os::wakeupThread(waitingDoneRender);
    }
    return nullptr;
}

void GFXAdapter_WII::OnGPUFrameEnd() { m_VertexBufferManager.DynamicRingVBendDraw(); }

// ---------------------------------------------------------------- main thread

int GFXAdapter_WII::WaitRenderQueueLen(u32 n)
{
    using namespace gfxwii_present;
    os::InterruptsOff off;
    int slept = 0;
    // Every frame in flight holds a slot in one of the two queues until the
    // clean-up thread hands it back. The host does not honour the clean-up
    // thread's priority, so it can fall behind; the next frame then waits
    // for a slot instead of overflowing the queue.
    while (queue_length(RenderQ) > n || queue_length(RenderQ) + queue_length(DoneQ) >= Queue_::CAPACITY)
    {
        slept = 1;
        os::sleepThread(waitingDoneRender);
    }
    return slept;
}

void GFXAdapter_WII::wakeFrameWaiters() { os::wakeupThread(gfxwii_present::waitingDoneRender); }

void GFXAdapter_WII::enableFpsLimiter(int on) { gfxwii_present::s_fpsLimiterOn = on; }

f32 GFXAdapter_WII::getMeasuredFps() { return gfxwii_present::s_measuredFps.load(); }

GFXAdapter_WII::PresentStatus GFXAdapter_WII::getPresentStatus()
{
    using namespace gfxwii_present;
    os::InterruptsOff off;
    PresentStatus status;
    status.renderQueued = queue_length(RenderQ);
    status.doneQueued = queue_length(DoneQ);
    status.doneCount = DoneCount.load();
    status.breakPointSet = BPSet.load() != 0;
    status.breakPointWait = BPWait.load() != 0;
    status.flips = s_flips.load();
    return status;
}

bool GFXAdapter_WII::syncGPU()
{
    using namespace gfxwii_present;
    LockRendering();
    const os::Tick start = os::getRealTime();
    const os::Tick limit = os::millisecondsToTicks(kSyncTimeoutMs);
    const u16 token = u16(kDrawSyncTokenBase | (s_drawSyncCount++ & 0x7FFFu));
    gx::setDrawSync(token);
    gx::flush();
    bool reached = false;
    for (;;)
    {
        if (gx::readDrawSync() == token)
        {
            reached = true;
            break;
        }
        if (os::getRealTime() - start > limit)
            break;
        os::yieldThread();
    }
    gx::setDrawSync(kDrawSyncDone);
    UnlockRendering();
    if (!reached)
        QAN_LOG_ERROR("GFXAdapter_WII: the graphics processor did not finish within %lld ms",
                      static_cast<long long>(kSyncTimeoutMs));
    return reached;
}

void GFXAdapter_WII::beginDisplay()
{
    GFXAdapter_Common<GFXAdapter_WII>::beginDisplay();
    WaitRenderQueueLen(0);
    LockRendering();
    cleanBufferEndOfFrame();
    CheckDeprecatedDL();
    gx::invalidateVertexCache();
    gx::invalidateTexAll();
    gx::setChannelCount(1);
    gx::setTexGenCount(0);
    gx::setTevStageCount(1);
    gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
    gx::setTevOp(0, gx::Tev_PassColor);
    renderContext_SetDefault();
}

void GFXAdapter_WII::endDisplay()
{
    GFXAdapter_Common<GFXAdapter_WII>::endDisplay();
    m_SceneAlreadyResolve = 0;
}

void GFXAdapter_WII::beginViewDisplay()
{
    GFXAdapter::beginViewDisplay();
    const View* view = View::m_currentView;
    if (!view || view->m_type != viewType_Remote)
        return;
    gx::selectTarget(gx::Target_Remote0);
    // The remote's screen shows nothing of the previous frame: the display
    // copy that clears the main target never reads this one.
    if (m_remoteClearedFrame != m_frameCount + 1)
    {
        m_remoteClearedFrame = m_frameCount + 1;
        gx::clearEfb(0x000000FFu, gx::DEPTH_MAX);
    }
}

void GFXAdapter_WII::endViewDisplay()
{
    GFXAdapter::endViewDisplay();
    if (gx::currentTarget() != gx::Target_Main)
        gx::selectTarget(gx::Target_Main);
}

void GFXAdapter_WII::beginViewportRendering(View&)
{
    clear(9, gfxwii_present::packColor(m_clearColor.m_r, m_clearColor.m_g, m_clearColor.m_b, m_clearColor.m_a));
}

void GFXAdapter_WII::clear(u32 buffers, f32 r, f32 g, f32 b, f32 a)
{
    clear(buffers, gfxwii_present::packColor(r, g, b, a));
}

void GFXAdapter_WII::clear(u32 flags, u32 colour)
{
    // The frame buffer is cleared by the display copy that ends each frame;
    // painting is only needed when the colour changes within a frame.
    gx::setCopyClear(colour, gx::DEPTH_MAX);
    if (colour == mu32_CurClearColor)
        return;
    mu32_CurClearColor = colour;
    if (flags & 8u)
        return;
    init2DRender();
    setAlphaBlend(GFX_BLEND_COPY);
    drawScreenQuad(0.0f, 0.0f, f32(m_screenWidth), f32(m_screenHeight), 0.0f, colour, 1);
    end2DRender();
}

void GFXAdapter_WII::present()
{
    using namespace gfxwii_present;
    if (!Rmode || !copyXFB)
    {
        // Nothing to show without frame buffers; the frame's lock still ends here.
        UnlockRendering();
        return;
    }
    const vi::RenderMode& mode = *Rmode;
    // The rate measured since the last frame; without a new measurement (no
    // limited flip) it keeps its value.
    if (s_measuredFresh.exchange(false))
        m_fPs = s_measuredFps.load();

    // Half-pixel jitter on alternate frames, only while the game keeps the
    // full refresh rate and owns the display.
    const bool foreign = m_foreignScreenQuery != nullptr && m_foreignScreenQuery(m_foreignScreenContext);
    if (!foreign && m_monitorRefreshRate > kFakeAAMinRefresh && m_monitorRefreshRate - m_fPs < kFakeAAMaxLag)
        FakeAAFlag ^= 1u;

    // The copy clears colour and depth.
    gx::setZMode(true, gx::Compare_Always, true);
    gx::setColorUpdate(true);
    gx::setAlphaUpdate(true);

    gx::setDispCopySrc(0, 0, mode.fbWidth, u32(f32(mode.efbHeight) * mf32_EFBScale[1]));
    const u32 lines = gx::setDispCopyYScale(gx::getYScaleFactor(mode.efbHeight, mode.xfbHeight));
    gx::setDispCopyDst(mode.fbWidth, lines);
    gx::setCopyFilter(mode.aa != 0, mode.samplePattern, m_VFilterEnable != 0, mode.vfilter);
    gx::flush();

    void* writePtr = nullptr;
    gx::getFifoPtrs(nullptr, &writePtr);
    u8* target = copyXFB;
    u16 slot = 0;
    {
        // The frame's first break point is armed before its copy is written,
        // so the processor never copies into a buffer on display.
        os::InterruptsOff off;
        slot = enqueue(RenderQ, QItem_{writePtr, nullptr, target});
        os::workQueued(s_frameLane);
        if (BPSet.load() == 0)
        {
            BPSet = 1;
            gx::enableBreakPoint(writePtr);
        }
    }

    // Centred vertically: a picture shorter than the buffer leaves equal
    // bands above and below.
    const u32 top = mode.xfbHeight > lines ? (mode.xfbHeight - lines) / 2 : 0;
    const u32 offset = u32(mode.fbWidth) * 2u * top;
    gx::copyDisp(target + offset, allocatedFrameBufferSize - offset, true);
    gx::flush();
    {
        // Where the copy ends: the frame counts as done (and the next
        // retrace may show it) only once the processor is past it.
        void* copyEnd = nullptr;
        gx::getFifoPtrs(nullptr, &copyEnd);
        os::InterruptsOff off;
        RenderQ.entry[slot].copyEndPtr = copyEnd;
    }
    copyXFB = otherXFB(target);

    UnlockRendering();
    os::yieldThread();
    WaitRenderQueueLen(1);
}

void GFXAdapter_WII::presentDirectFrame()
{
    using namespace gfxwii_present;
    gx::setCopyClear(0x000000FFu, gx::DEPTH_MAX);
    if (!copyXFB || !dispXFB)
        return;
    // No frame of the game may still land in the buffers, nor wait to be
    // shown: the direct frame goes into the one not on display.
    WaitRenderQueueLen(0);
    for (u32 i = 0; i < 4 && DoneCount.load() != 0; ++i)
        vi::waitForRetrace();
    u8* target = otherXFB(dispXFB);
    gx::copyDisp(target, allocatedFrameBufferSize, true);
    gx::drawDone();
    if (s_adapter.load() == this)
    {
        {
            // Shown at the next retrace through the usual flip.
            os::InterruptsOff off;
            DoneCount = 1;
            allowFlip = 1;
        }
        for (u32 i = 0; i < 4 && DoneCount.load() != 0; ++i)
            vi::waitForRetrace();
    }
    else
    {
        vi::setNextFrameBuffer(target);
        vi::flush();
        vi::waitForRetrace();
        os::InterruptsOff off;
        dispXFB = target;
    }
    copyXFB = otherXFB(dispXFB);
}

} // namespace QAN
