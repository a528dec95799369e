#include "GFXAdapterWIITestSupport.h"

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII_RenderQueue.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/os/work.h"
#include "platform/vi/vi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace QAN;
using QANTest::ConsoleSettings;

namespace
{

// ---------------------------------------------------------------- the ring

QItem_ presentItem(uintptr_t n) { return QItem_{reinterpret_cast<void*>(n), nullptr, reinterpret_cast<u8*>(n + 1)}; }

TEST(GFXAdapterWIIRenderQueue, RingKeepsOrderAcrossTheWrapAndCountsBothWays)
{
    // Each step: enqueue `in` records then dequeue `out`; the ring's length,
    // slots and oldest record after it.
    struct Step
    {
        u32 in, out;
        u32 length;
        u16 top, bot;
    };
    const Step steps[] = {
        {3, 0, 3, 2, 0},  // top >= bot
        {0, 2, 1, 2, 2},
        {3, 0, 4, 0, 2},  // wrapped: top < bot
        {1, 0, 5, 1, 2},  // full
        {0, 4, 1, 1, 1},
        {0, 1, 0, Queue_::EMPTY, 1},
        {1, 0, 1, 0, 0},  // an empty ring starts again at slot 0
    };
    Queue_ q;
    init_queue(q);
    EXPECT_TRUE(queue_empty(q));
    EXPECT_EQ(queue_length(q), 0u);
    uintptr_t nextIn = 100, nextOut = 100;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "in " << s.in << " out " << s.out);
        for (u32 i = 0; i < s.in; ++i)
        {
            const u16 slot = enqueue(q, presentItem(nextIn++));
            EXPECT_EQ(slot, q.top);
        }
        for (u32 i = 0; i < s.out; ++i)
        {
            EXPECT_EQ(queue_front(q).writePtr, presentItem(nextOut).writePtr);
            const QItem_ item = dequeue(q);
            EXPECT_EQ(item.writePtr, presentItem(nextOut).writePtr);
            EXPECT_EQ(item.copyXFB, presentItem(nextOut).copyXFB);
            EXPECT_EQ(item.copyEndPtr, nullptr);
            EXPECT_FALSE(item.copying);
            ++nextOut;
        }
        EXPECT_EQ(queue_length(q), s.length);
        EXPECT_EQ(queue_empty(q), s.length == 0);
        EXPECT_EQ(q.top, s.top);
        EXPECT_EQ(q.bot, s.bot);
    }
}

TEST(GFXAdapterWIIRenderQueueDeathTest, BrokenProtocolStopsTheProgramNamingTheBackEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* name;
        u32 enqueues;
        void (*then)(Queue_&);
        const char* message;
    };
    const Case cases[] = {
        {"sixth enqueue", 5, [](Queue_& q) { enqueue(q, presentItem(6)); }, "panic in GFXAdapter_WII: queue overflow"},
        {"dequeue of an empty ring", 0, [](Queue_& q) { dequeue(q); }, "panic in GFXAdapter_WII: queue underflow"},
        {"front of an empty ring", 0, [](Queue_& q) { queue_front(q); },
         "panic in GFXAdapter_WII: queue_top: queue empty"},
        {"dequeue past the last", 2,
         [](Queue_& q) {
             dequeue(q);
             dequeue(q);
             dequeue(q);
         },
         "panic in GFXAdapter_WII: queue underflow"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Queue_ q;
        init_queue(q);
        for (u32 i = 0; i < c.enqueues; ++i)
            enqueue(q, presentItem(i));
        EXPECT_DEATH(c.then(q), c.message);
    }
}

// ---------------------------------------------------------------- the frame protocol

// Grey level of frame `i`: distinct for 200 frames, far from black.
u8 frameGrey(u32 i) { return u8(20 + (i * 7) % 200); }
u32 greyColour(u8 g) { return (u32(g) << 24) | (u32(g) << 16) | (u32(g) << 8) | 0xFF; }

// Red of the middle pixel of line `line` of a frame buffer.
u8 xfbRed(const u8* xfb, u32 line)
{
    u8 rgba[640 * 4];
    gx::decodeXfb(xfb + line * 640u * 2u, 640, 640, 1, rgba);
    return rgba[320 * 4];
}

// One retrace as the stepped video interface gives it while the processor
// waits at a break point, and what it did.
struct RetraceRecord
{
    bool heldBefore;      // the processor stood at the break point
    bool waitBefore;      // held because its target buffer was on display
    bool flipped;
    u32 renderQueuedAfter;
    bool waitAfter;
    u8 shownRed;          // the picture on display after it
};
std::vector<RetraceRecord> g_retraces;

void recordingRetrace()
{
    RetraceRecord r{};
    const GFXAdapter_WII::PresentStatus before = GFXAdapter_WII::getPresentStatus();
    r.heldBefore = gx::isHeldAtBreakPoint();
    r.waitBefore = before.breakPointWait;
    vi::deliverRetrace();
    const GFXAdapter_WII::PresentStatus after = GFXAdapter_WII::getPresentStatus();
    r.flipped = after.flips != before.flips;
    r.renderQueuedAfter = after.renderQueued;
    r.waitAfter = after.breakPointWait;
    const vi::Shown shown = vi::getShown();
    r.shownRed = shown.xfb != nullptr ? xfbRed(shown.xfb, 228) : 0;
    g_retraces.push_back(r);
}

class GFXAdapterWIIPresentTest : public QANTest::GFXAdapterWIIFixture
{
protected:
    void SetUp() override
    {
        GFXAdapterWIIFixture::SetUp();
        g_retraces.clear();
    }
    void TearDown() override
    {
        m_adapter.reset();
        GFXAdapterWIIFixture::TearDown();
    }
    QANTest::ProbeGFXAdapter_WII& start(const ConsoleSettings& console, u32 width = 640)
    {
        m_adapter.reset();
        apply(console);
        gx::init();
        vi::init(vi::Backend_Headless);
        m_adapter = std::make_unique<QANTest::ProbeGFXAdapter_WII>();
        m_adapter->setResolution(width, 456);
        EXPECT_TRUE(m_adapter->init());
        return *m_adapter;
    }
    // One frame of a fast game: opened, drawn all in its grey, handed over.
    void frame(u32 i)
    {
        m_adapter->beginDisplay();
        gx::clearEfb(greyColour(frameGrey(i)), gx::DEPTH_MAX);
        m_adapter->endDisplay();
        m_adapter->present();
    }
    // Everything handed over has been drawn, released and cleaned.
    void settle()
    {
        m_adapter->WaitRenderQueueLen(0);
        gx::drawDone();
        for (int i = 0; i < 10000 && GFXAdapter_WII::getPresentStatus().doneQueued != 0; ++i)
            os::sleepMilliseconds(1);
    }
    std::unique_ptr<QANTest::ProbeGFXAdapter_WII> m_adapter;
};

TEST_F(GFXAdapterWIIPresentTest, LimiterHalvesTheFlipsAndMeasuresTheRate)
{
    start({});
    gx::setHeldHandler(&recordingRetrace);
    constexpr u32 kFrames = 120;
    for (u32 i = 0; i < kFrames; ++i)
        frame(i);
    settle();

    // The first frame goes into the buffer not on display and waits for no
    // one; every later frame targets the buffer on display and is held. The
    // first hold flips at once; later ones wait for the retrace the limiter
    // leaves without a flip.
    u32 flips = 0;
    for (size_t k = 0; k < g_retraces.size(); ++k)
    {
        const RetraceRecord& r = g_retraces[k];
        SCOPED_TRACE(testing::Message() << "retrace " << k);
        EXPECT_TRUE(r.heldBefore);
        EXPECT_TRUE(r.waitBefore);
        if (r.flipped)
        {
            // A picture one frame behind, released by the same retrace: the
            // held frame runs its copy now and leaves the queue once past it.
            EXPECT_NEAR(r.shownRed, frameGrey(flips), 3);
            EXPECT_EQ(r.renderQueuedAfter, 1u);
            EXPECT_FALSE(r.waitAfter);
            ++flips;
            // With the limiter, a flip is never followed by another one.
            if (k + 1 < g_retraces.size())
            {
                EXPECT_FALSE(g_retraces[k + 1].flipped);
            }
        }
        else
        {
            // Still held: no flip, no release.
            EXPECT_EQ(r.renderQueuedAfter, 1u);
            EXPECT_TRUE(r.waitAfter);
        }
    }
    EXPECT_EQ(flips, kFrames - 1);
    EXPECT_EQ(g_retraces.size(), 2u * flips - 1);
    EXPECT_EQ(GFXAdapter_WII::getMeasuredFps(), 30.0f);

    EXPECT_EQ(m_adapter->m_fPs, 30.0f);

    // Limiter off: after the retrace the limiter still owed, a flip at
    // every retrace; the rate as it was.
    g_retraces.clear();
    m_adapter->enableFpsLimiter(0);
    for (u32 i = kFrames; i < 2 * kFrames; ++i)
        frame(i);
    settle();
    ASSERT_EQ(g_retraces.size(), kFrames + 1);
    EXPECT_FALSE(g_retraces[0].flipped);
    for (size_t k = 1; k < g_retraces.size(); ++k)
    {
        SCOPED_TRACE(testing::Message() << "unlimited retrace " << k);
        EXPECT_TRUE(g_retraces[k].flipped);
        EXPECT_NEAR(g_retraces[k].shownRed, frameGrey(u32(kFrames - 2 + k)), 3);
    }
    EXPECT_EQ(GFXAdapter_WII::getMeasuredFps(), 30.0f);
    EXPECT_EQ(m_adapter->m_fPs, 30.0f);

    // Every finished frame was cleaned: the ring's guard is the last frame's.
    const GFXAdapter_WII::PresentStatus status = GFXAdapter_WII::getPresentStatus();
    EXPECT_EQ(status.doneQueued, 0u);
}

TEST_F(GFXAdapterWIIPresentTest, ClearPaintsOnlyAChangedColourWithoutTheValue8)
{
    struct Case
    {
        const char* name;
        u32 firstFlags, secondFlags;
        u32 second;          // colour of the second view
        bool secondPaints;   // the marker pixel is overwritten
        u32 copyClearAfter;  // what the display copy leaves in the EFB
    };
    const u32 a = 0x4080C0FF, b = 0x20E040FF;
    const Case cases[] = {
        {"same colour twice", 1, 1, a, false, a},
        {"changed colour with 8", 1, 9, b, false, b},
        {"changed colour without 8", 1, 1, b, true, b},
        {"changed colour, other bits only", 1, 7, b, true, b},
    };
    start({});
    u32 k = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_adapter->beginDisplay();
        // From a colour no case uses, so the first clear always paints.
        m_adapter->clear(9, 0x010203FFu + (k++ << 8));
        m_adapter->clear(c.firstFlags, a);
        gx::drawDone();
        EXPECT_EQ(gx::efbColorBytes()[(228 * 640 + 320) * 4 + 0], 0x40);
        gx::pokeColor(10, 10, 0xFF00FFFF);
        m_adapter->clear(c.secondFlags, c.second);
        EXPECT_EQ(m_adapter->getCurrentClearColor(), c.second);
        const u8* efb = gx::efbColorBytes();
        const u32 marker = (10 * 640 + 10) * 4;
        EXPECT_EQ(efb[marker + 0], c.secondPaints ? u8(c.second >> 24) : u8(0xFF));
        m_adapter->endDisplay();
        m_adapter->present();
        settle();
        EXPECT_EQ(gx::efbColorBytes()[marker + 0], u8(c.copyClearAfter >> 24));
        EXPECT_EQ(gx::efbColorBytes()[marker + 1], u8(c.copyClearAfter >> 16));
    }
}

TEST_F(GFXAdapterWIIPresentTest, WidePictureOnANarrowConsoleIsCentredInTheFrameBuffer)
{
    struct Case
    {
        sysconfig::AspectRatio console;
        u32 firstLine, lines;
    };
    const Case cases[] = {
        {sysconfig::AspectRatio_4x3, 57, 342},  // the engine draws 16:9
        {sysconfig::AspectRatio_16x9, 0, 456},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.console);
        start({sysconfig::TvFormat_NTSC, false, false, c.console});
        u8* target = GFXAdapter_WII::copyXFB;
        m_adapter->beginDisplay();
        m_adapter->clear(1, greyColour(200));
        m_adapter->endDisplay();
        m_adapter->present();
        settle();
        const u32 last = c.firstLine + c.lines - 1;
        EXPECT_NEAR(xfbRed(target, c.firstLine), 200, 3);
        EXPECT_NEAR(xfbRed(target, last), 200, 3);
        EXPECT_NEAR(xfbRed(target, (c.firstLine + last) / 2), 200, 3);
        if (c.firstLine > 0)
        {
            EXPECT_LE(xfbRed(target, c.firstLine - 1), 1);
            EXPECT_LE(xfbRed(target, last + 1), 1);
            EXPECT_LE(xfbRed(target, 0), 1);
            EXPECT_LE(xfbRed(target, 455), 1);
        }
        m_adapter.reset();
    }
}

TEST_F(GFXAdapterWIIPresentTest, FakeAntiAliasingOnlyInProgressiveOutputAtFullRate)
{
    struct Case
    {
        const char* name;
        ConsoleSettings console;
        f32 rate;
        bool foreign;
        u32 words[3];  // after each of three frames
    };
    const Case cases[] = {
        {"progressive at 60", {sysconfig::TvFormat_NTSC, true}, 59.0f, false, {1, 0, 1}},
        {"interlaced at 60", {sysconfig::TvFormat_NTSC, false}, 60.0f, false, {0xFFFE, 0xFFFF, 0xFFFE}},
        {"progressive, slow game", {sysconfig::TvFormat_NTSC, true}, 57.5f, false, {0, 0, 0}},
        {"interlaced 50 Hz", {sysconfig::TvFormat_PAL, false}, 50.0f, false, {0xFFFF, 0xFFFF, 0xFFFF}},
        {"progressive under the HOME menu", {sysconfig::TvFormat_NTSC, true}, 60.0f, true, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QANTest::ProbeGFXAdapter_WII& adapter = start(c.console);
        static bool s_foreign;
        s_foreign = c.foreign;
        adapter.setForeignScreenQuery([](void*) { return s_foreign; }, nullptr);
        // Without the limiter nothing measures: the rate stays as set.
        adapter.enableFpsLimiter(0);
        adapter.setfPs(c.rate);
        for (u32 i = 0; i < 3; ++i)
        {
            frame(i);
            EXPECT_EQ(adapter.getFakeAAFlag(), c.words[i]) << "frame " << i;
            // Active exactly when the word is 1: the viewport moves half a pixel.
            GFX_Viewport viewport;
            viewport.m_width = 640.0f;
            viewport.m_height = 456.0f;
            adapter.setViewport(viewport);
            EXPECT_EQ(gx::getState().viewport[1], c.words[i] == 1 ? 0.5f : 0.0f);
        }
        settle();
        m_adapter.reset();
    }
}

TEST_F(GFXAdapterWIIPresentTest, HungProcessorSyncGivesUpAfterHalfASecondAndKeepsTheRingGuard)
{
    start({});
    GFXAdapter_VertexBufferManager& buffers = m_adapter->m_VertexBufferManager;
    // A frame's worth of ring handed to the processor: the guard is set.
    QAN_VertexBuffer range;
    void* data = nullptr;
    ASSERT_EQ(buffers.LockDynamicRingVB(4096, &range, &data), 1);
    buffers.UnlockDynamicRingVB(&range);
    range.mp_VertexBuffer = nullptr;  // the ring's memory, not the range's own
    buffers.DynamicRingVBendFrame();
    buffers.DynamicRingVBendDraw();
    const u32 guard = buffers.getGpuOffset();
    ASSERT_EQ(guard, 4095u);

    gx::setGpuHung(true);
    const os::Tick before = os::getRealTime();
    u32 logged = 0;
    {
        LogSilencer silencer;
        buffers.DynamicRingVBsyncGPU();
        logged = silencer.count();
    }
    const s64 waited = os::ticksToMilliseconds(os::getRealTime() - before);
    EXPECT_GE(waited, 500);
    EXPECT_LT(waited, 5000);
    EXPECT_GE(logged, 1u);
    EXPECT_EQ(buffers.getGpuOffset(), guard);

    gx::setGpuHung(false);
    EXPECT_TRUE(m_adapter->syncGPU());
    buffers.DynamicRingVBsyncGPU();
    EXPECT_NE(buffers.getGpuOffset(), guard);
}

TEST_F(GFXAdapterWIIPresentTest, CleanupThreadDrainsEveryFrameWhateverTheWakeUps)
{
    start({});
    // Wake-ups with nothing to clean and wake-ups that merge, all the while.
    std::atomic<bool> stop{false};
    std::thread waker([&stop] {
        while (!stop.load())
        {
            GFXAdapter_WII::wakeFrameWaiters();
            std::this_thread::yield();
        }
    });
    os::WorkLane* lane = os::workLane("gfx frames");
    const u64 before = os::workOutstanding(lane);
    m_adapter->enableFpsLimiter(0);
    GFXAdapter_VertexBufferManager& buffers = m_adapter->m_VertexBufferManager;
    for (u32 i = 0; i < 300; ++i)
    {
        // Every frame takes its own share of the vertex ring, so each frame's
        // end moves the guard somewhere else.
        m_adapter->beginDisplay();
        QAN_VertexBuffer range;
        void* data = nullptr;
        ASSERT_EQ(buffers.LockDynamicRingVB(32 * (i % 7 + 1), &range, &data), 1);
        buffers.UnlockDynamicRingVB(&range);
        range.mp_VertexBuffer = nullptr;
        m_adapter->endDisplay();
        m_adapter->present();
    }
    settle();
    stop = true;
    waker.join();
    const GFXAdapter_WII::PresentStatus status = GFXAdapter_WII::getPresentStatus();
    EXPECT_EQ(status.renderQueued, 0u);
    EXPECT_EQ(status.doneQueued, 0u);
    EXPECT_EQ(os::workOutstanding(lane), before);
    // The last frame's end reached the ring: its guard is in place.
    EXPECT_EQ(buffers.getGpuOffset(), buffers.getCpuOffset() - 1);
}

TEST_F(GFXAdapterWIIPresentTest, StartUpRunsTheProtocolAndTearDownStopsIt)
{
    // Start-up installs the callbacks; tear-down takes them away and stops
    // the clean-up thread at once.
    start({});
    frame(0);
    settle();
    EXPECT_EQ(GFXAdapter_WII::getPresentStatus().flips, 0u);
    EXPECT_EQ(GFXAdapter_WII::getPresentStatus().doneCount, 1u);
    u8* first = GFXAdapter_WII::myXFB2;
    vi::deliverRetrace();
    EXPECT_EQ(GFXAdapter_WII::getPresentStatus().flips, 1u);
    EXPECT_EQ(vi::getShown().xfb, first);
    EXPECT_NEAR(xfbRed(first, 228), frameGrey(0), 3);
    const os::Tick before = os::getRealTime();
    m_adapter.reset();
    EXPECT_LT(os::ticksToMilliseconds(os::getRealTime() - before), 1000);
    EXPECT_EQ(vi::setPreRetraceCallback(nullptr), nullptr);
    EXPECT_EQ(vi::setPostRetraceCallback(nullptr), nullptr);
    EXPECT_EQ(gx::setBreakPointCallback(nullptr), nullptr);

    // A clean-up thread that cannot start ends start-up with one error.
    apply({});
    gx::init();
    vi::init(vi::Backend_Headless);
    os::failNextThreadCreations(1);
    bool started = true;
    u32 errors = 0;
    {
        LogSilencer silencer;
        GFXAdapter_WII adapter;
        adapter.setResolution(640, 456);
        started = adapter.init();
        errors = silencer.count();
    }
    os::failNextThreadCreations(0);
    EXPECT_FALSE(started);
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(vi::setPreRetraceCallback(nullptr), nullptr);
    vi::deliverRetrace();
    EXPECT_TRUE(vi::getShown().black);
}

} // namespace
