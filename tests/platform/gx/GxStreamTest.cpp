// Command FIFO, break points, draw sync and display lists of the graphics stand-in.

#include "platform/gx/GxTestSupport.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace gxtest;

namespace
{
// Copies the colour buffer, four bytes per pixel, so a picture taken before later drawing can be
// compared with == against one taken after it.
std::vector<u8> efbSnapshot()
{
    const u8* p = gx::efbColorBytes();
    return std::vector<u8>(p, p + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
}

// Polls a condition for up to ten seconds of real time: the worker thread can
// lag far behind on a loaded machine.
bool eventually(const std::function<bool()>& condition)
{
    // The condition is tested before each sleep, so one that already holds costs no wait. The
    // extra test after the loop catches a change made during the last sleep.
    for (int i = 0; i < 10000; ++i)
    {
        if (condition())
            return true;
        os::sleepMilliseconds(1);
    }
    return condition();
}

// The ring must start on a 32-byte boundary and its length must be a multiple of 32;
// RefusesUnusableMemory covers the cases that break this.
struct AlignedFifo
{
    alignas(32) u8 memory[8192];
};

// Vertex arrays shared by the display-list cases.
alignas(4) const f32 kPositions[] = {40, 40, 0, 300, 60, 0, 120, 400, 0, 500, 300, 0, 600, 20, 0};
// Five colours for the five positions, so one index i serves both arrays.
alignas(4) const u32 kColors[] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF, 0x00FFFFFF};
// Pairs of x and y with four fractional bits: 20 * 16 is stored as 320 and read back as 20. The
// stride is 4 bytes, two s16.
alignas(2) const s16 kFixed[] = {20 * 16, 30 * 16, 620 * 16, 50 * 16, 300 * 16, 440 * 16};

struct ListCase
{
    const char* name;
    gx::InputType input;  // of position and colour
    bool matrixIndex;
    bool fixedPoint;
    gx::Primitive primitive;
    u32 count;
    u32 expectedBytes;  // 0: not checked
};

// Must run before emitListCase with the same case, because the attributes enabled here fix which
// vertex writes are expected. The arrays are set for direct input too, where the emission writes
// the values themselves.
void describeListCase(const ListCase& c)
{
    gx::clearVertexDescriptors();
    if (c.matrixIndex)
        gx::setVertexDescriptor(gx::Attribute_MatrixIndex, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Position, c.input);
    gx::setVertexDescriptor(gx::Attribute_Color0, c.input);
    if (c.fixedPoint)
    {
        gx::setVertexFormat(gx::Attribute_Position, 2, gx::Component_S16, 4);
        gx::setArray(gx::Attribute_Position, kFixed, 4, sizeof(kFixed));
    }
    else
    {
        gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
        gx::setArray(gx::Attribute_Position, kPositions, 12, sizeof(kPositions));
    }
    gx::setArray(gx::Attribute_Color0, kColors, 4, sizeof(kColors));
}

// Runs unchanged for direct drawing and for recording, so any difference in the pixels comes from
// the list and not from the vertices.
void emitListCase(const ListCase& c)
{
    gx::begin(c.primitive, c.count);
    for (u32 v = 0; v < c.count; ++v)
    {
        // Wraps to the length of the array in use: three fixed-point positions or five float ones.
        const u32 i = v % (c.fixedPoint ? 3 : 5);
        // Even vertices take matrix 0 and odd ones matrix 1, which the replay test loads with an
        // offset of (7, 5). Vertex 1 at (300, 60) therefore lands at (307, 65), and a lost matrix
        // index would show in the pixels.
        if (c.matrixIndex)
            gx::vertexMatrixIndex(u8(gx::positionMatrixId(v % 2)));
        if (c.input == gx::Input_Index8)
        {
            // The first index is for the position and the second for the colour, in the order of
            // the descriptors.
            gx::vertexIndex8(u8(i));
            gx::vertexIndex8(u8(i));
        }
        else if (c.input == gx::Input_Index16)
        {
            gx::vertexIndex16(u16(i));
            gx::vertexIndex16(u16(i));
        }
        else
        {
            if (c.fixedPoint)
                gx::vertexPosition(kFixed[i * 2], kFixed[i * 2 + 1]);
            else
                gx::vertexPosition(kPositions[i * 3], kPositions[i * 3 + 1], kPositions[i * 3 + 2]);
            gx::vertexColor(kColors[i]);
        }
    }
    gx::end();
}
} // namespace

TEST(GxDisplayList, ReplaysToTheSamePixelsAsDirectEmission)
{
    // Expected sizes are a 3-byte header, command and 16-bit count, plus the vertices. A direct
    // f32 vertex takes 12 + 4 bytes, so five give 83; index16 with a matrix index takes 1 + 2 + 2,
    // so five give 28; direct s16 takes 4 + 4, so three give 27.
    const ListCase cases[] = {
        {"direct f32", gx::Input_Direct, false, false, gx::Primitive_TriangleFan, 5, 3 + 5 * 16},
        {"index8", gx::Input_Index8, false, false, gx::Primitive_Triangles, 3, 3 + 3 * 2},
        {"index16 + matrix index", gx::Input_Index16, true, false, gx::Primitive_TriangleStrip, 5, 3 + 5 * 5},
        {"direct s16 fixed point", gx::Input_Direct, false, true, gx::Primitive_Triangles, 3, 3 + 3 * 8},
        {"index8 lines", gx::Input_Index8, false, false, gx::Primitive_LineStrip, 5, 3 + 5 * 2},
    };
    const f32 shifted[3][4] = {{1, 0, 0, 7}, {0, 1, 0, 5}, {0, 0, 1, 0}};
    for (const ListCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        setup2D();
        gx::loadPositionMatrix(shifted, gx::positionMatrixId(1));
        describeListCase(c);
        emitListCase(c);
        const std::vector<u8> direct = efbSnapshot();
        ASSERT_NE(direct, std::vector<u8>(direct.size(), 0)) << "the case draws nothing";

        // Wipes the direct drawing, so what the snapshot finds after the replay was drawn by the
        // list.
        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
        alignas(32) u8 list[256];
        gx::beginDisplayList(list, sizeof(list));
        emitListCase(c);
        const u32 size = gx::endDisplayList();
        EXPECT_EQ(size, c.expectedBytes);
        // Recording draws nothing.
        EXPECT_EQ(gx::peekColor(300, 60), 0x000000FFu);
        // The list holds draw headers and vertex data but no descriptors or arrays, as its size
        // shows. It replays correctly because the state from describeListCase is still in force.
        gx::callDisplayList(list, size);
        gx::callDisplayList(list, size);  // a list replays as often as asked
        EXPECT_TRUE(efbSnapshot() == direct);
        EXPECT_EQ(gx::getMisuseCount(), 0u);
    }
}

TEST(GxDisplayList, IndexListsSizedByTheCacheRuleAlwaysFitAndOverflowReportsZero)
{
    setup2D();
    // The mesh cache sizes a list as attributes x count x index bytes + 127,
    // rounded down to 32: one 3-byte header must always fit.
    static u8 buffer[16384];
    for (u32 attrs = 2; attrs <= 5; ++attrs)
        for (u32 wide = 0; wide <= 1; ++wide)
            for (u32 count = 3; count <= 1200; count += 3)
            {
                // Rounding down loses at most 31 of the 127 spare bytes, so at least 96 remain for
                // the header. With 2 attributes, 3 vertices and 8-bit indices this is 133 rounded
                // to 128, for a list of 9 bytes. The largest case asks for 12096 bytes, within the
                // buffer.
                const u32 size = (attrs * count * (wide + 1) + 127) & ~31u;
                gx::beginDisplayList(buffer, size);
                gx::begin(gx::Primitive_Triangles, count);
                // The 8-bit indices wrap past 255, which does not matter here: the list is
                // measured and not replayed.
                for (u32 i = 0; i < attrs * count; ++i)
                    wide != 0 ? gx::vertexIndex16(u16(i)) : gx::vertexIndex8(u8(i));
                gx::end();
                ASSERT_EQ(gx::endDisplayList(), 3 + attrs * count * (wide + 1)) << attrs << " " << wide << " " << count;
            }

    // One byte short: size 0 and nothing written past the buffer.
    u8 guarded[64];
    std::memset(guarded, 0xA5, sizeof(guarded));
    // The list needs 3 + 6 = 9 bytes and gets 8, so the last index is the write that does not fit.
    gx::beginDisplayList(guarded, 3 + 3 * 2 - 1);
    gx::begin(gx::Primitive_Triangles, 3);
    for (u8 i = 0; i < 6; ++i)
        gx::vertexIndex8(i);
    gx::end();
    EXPECT_EQ(gx::endDisplayList(), 0u);
    // Bytes 0 to 7 belong to the list and may have changed; from byte 8 on the fill pattern must
    // survive.
    for (u32 i = 3 + 3 * 2 - 1; i < sizeof(guarded); ++i)
        ASSERT_EQ(guarded[i], 0xA5) << i;
}

TEST(GxDisplayList, MalformedListsAreRefusedWithoutReadingPastThem)
{
    // Two index bytes per vertex, which decides where the draws below are cut.
    const ListCase indexed{"", gx::Input_Index8, false, false, gx::Primitive_Triangles, 3, 0};
    struct Bad
    {
        const char* name;
        std::vector<u8> bytes;
    };
    // Each entry has one defect. The 0x87 list carries the full two bytes for its single vertex,
    // so just the command is wrong; the last one declares 3 vertices, 9 bytes with the header, but
    // ends after 8, inside the third vertex.
    const Bad bad[] = {
        {"unknown command", {0x10, 0, 3, 0, 0}},
        {"unknown primitive", {0x87, 0, 1, 0, 0}},
        {"truncated header", {0x83, 0}},
        {"draw cut inside a vertex", {0x83, 0, 3, 0, 0, 1, 1, 2}},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.name);
        setup2D();
        describeListCase(indexed);
        // Exactly the declared bytes, so a read past them is caught by ASan.
        std::vector<u8> list(b.bytes);
        gx::callDisplayList(list.data(), u32(list.size()));
        EXPECT_GE(gx::getMisuseCount(), 1u);
    }
    // Misuse while recording.
    setup2D();
    u8 a[16], b2[16];
    // Beginning a second recording, replaying during a recording and ending when none is open are
    // the three misuses counted below. The first end returns 0 because no draw was recorded.
    gx::beginDisplayList(a, sizeof(a));
    gx::beginDisplayList(b2, sizeof(b2));
    gx::callDisplayList(a, 3);
    EXPECT_EQ(gx::endDisplayList(), 0u);
    EXPECT_EQ(gx::endDisplayList(), 0u);
    EXPECT_EQ(gx::getMisuseCount(), 3u);
}

TEST(GxWriteGatherPipe, RedirectsIntoCallerMemoryAndRestores)
{
    gx::init();
    alignas(4) u8 memory[12];
    std::memset(memory, 0xEE, sizeof(memory));
    // The limit is 10 of the 12 bytes, which leaves two filled bytes to reveal a write past it.
    // The first three writes use it up exactly: 4 + 4 + 2.
    gx::redirectWriteGatherPipe(memory, 10);
    gx::pipeWriteF32(1.5f);
    gx::pipeWriteU32(0x11223344);
    gx::pipeWriteU16(0x5566);
    gx::pipeWriteU8(0x77);  // past the 10 bytes: dropped
    EXPECT_EQ(gx::restoreWriteGatherPipe(), 10u);
    f32 f;
    u32 u;
    u16 h;
    // Copying straight into host types works because the redirected pipe stores values in host
    // byte order.
    std::memcpy(&f, memory, 4);
    std::memcpy(&u, memory + 4, 4);
    std::memcpy(&h, memory + 8, 2);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(u, 0x11223344u);
    EXPECT_EQ(h, 0x5566u);
    EXPECT_EQ(memory[10], 0xEE);
    EXPECT_EQ(gx::getMisuseCount(), 1u);
    gx::pipeWriteU8(1);  // not redirected
    EXPECT_EQ(gx::getMisuseCount(), 2u);
}

namespace
{
// Atomic because the callback can run on another thread than the test that reads the count.
std::atomic<u32> g_breakHits{0};
void countBreak() { ++g_breakHits; }

// Gives each test a fresh 2D state and a FIFO attached to its own memory, which is a member so
// that it outlives the FIFO: TearDown detaches it before the fixture is destroyed.
class GxFifo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setup2D();
        ASSERT_TRUE(gx::initFifo(m_fifo.memory, sizeof(m_fifo.memory)));
        g_breakHits = 0;
    }
    // The hang and the break point are lifted before shutdownFifo, so the worker is not left stuck
    // on either while the FIFO is closed down.
    void TearDown() override
    {
        gx::setBreakPointCallback(nullptr);
        gx::setGpuHung(false);
        gx::disableBreakPoint();
        gx::shutdownFifo();
        vi::shutdown();
    }
    AlignedFifo m_fifo;
};
} // namespace

TEST_F(GxFifo, AWorkerHeldAtABreakPointRunsTheFollowingCopyOnlyWhenReleased)
{
    describeColored();
    quadColored(0, 0, 640, 456, 0, 0xFF0000FF);
    // Two bytes per pixel, filled with a value that shows whether the copy has touched the buffer.
    std::vector<u8> xfb(640 * 456 * 2, 0x80);
    gx::setDispCopySrc(0, 0, 640, 456);
    gx::setDispCopyDst(640, 456);
    gx::setCopyClear(0x000000FF, gx::DEPTH_MAX);
    gx::setBreakPointCallback(&countBreak);
    void* writePtr = nullptr;
    // The write pointer is taken after the quad and the copy settings were queued and before
    // copyDisp, so the break falls exactly between them.
    gx::getFifoPtrs(nullptr, &writePtr);
    gx::enableBreakPoint(writePtr);
    gx::copyDisp(xfb.data(), u32(xfb.size()), true);
    gx::flush();
    ASSERT_TRUE(eventually([] { return gx::isHeldAtBreakPoint(); }));
    // Gives the worker time to raise the callback again or run the copy too early, if it were
    // going to.
    os::sleepMilliseconds(20);
    EXPECT_EQ(g_breakHits.load(), 1u) << "the callback is raised once per break";
    EXPECT_TRUE(std::all_of(xfb.begin(), xfb.end(), [](u8 b) { return b == 0x80; })) << "the copy ran before release";

    // Releases the worker; drawDone then waits until the copy has finished, so the buffer can be
    // read.
    gx::disableBreakPoint();
    gx::drawDone();
    // Red in limited-range BT.601: Y 82, U 90, V 240.
    EXPECT_NEAR(xfb[0], 82, 1);
    EXPECT_NEAR(xfb[1], 90, 1);
    EXPECT_NEAR(xfb[3], 240, 1);
    // The copy cleared the EFB; peeking waits for the worker.
    EXPECT_EQ(gx::peekColor(320, 200), 0x000000FFu);
}

TEST_F(GxFifo, DrawSyncTokenReadsOnceTheCommandsBeforeItRanAndNeverWhileHung)
{
    gx::setDrawSync(1);
    gx::drawDone();
    EXPECT_EQ(gx::readDrawSync(), 1u);

    gx::setGpuHung(true);
    // The token is queued but cannot be executed while the GPU is hung, so the read below must
    // still give the old value.
    gx::setDrawSync(0xCAFE);
    os::sleepMilliseconds(30);
    EXPECT_EQ(gx::readDrawSync(), 1u);
    gx::setGpuHung(false);
    EXPECT_TRUE(eventually([] { return gx::readDrawSync() == 0xCAFE; }));

    // Many commands wrap the ring several times; they still run in order.
    for (u32 i = 0; i < 5000; ++i)
        gx::setDrawSync(u16(i));
    gx::drawDone();
    EXPECT_EQ(gx::readDrawSync(), 4999u);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(GxFifo, RefusesUnusableMemory)
{
    // A second aligned buffer, so each call below has one reason to fail: null, too small, start
    // off by 4, and 4100 not a multiple of 32. With the break point outside the ring this makes
    // five misuses.
    static AlignedFifo other;
    EXPECT_FALSE(gx::initFifo(nullptr, 8192));
    EXPECT_FALSE(gx::initFifo(other.memory, 1024));
    EXPECT_FALSE(gx::initFifo(other.memory + 4, 4096));
    EXPECT_FALSE(gx::initFifo(other.memory, 4100));
    u8 outside[4];
    gx::enableBreakPoint(outside);
    EXPECT_EQ(gx::getMisuseCount(), 5u);
    // The FIFO attached in SetUp still works.
    gx::setDrawSync(7);
    gx::drawDone();
    EXPECT_EQ(gx::readDrawSync(), 7u);
}

namespace
{
// A frame hand-over as the back end does it: the break point holds the worker
// until a retrace has happened, the post-retrace callback releases it.
std::atomic<bool> g_waitRelease{false};
// Runs when the worker stops at the break; it just leaves a note, and the release waits for a
// later retrace.
void holdUntilRetrace() { g_waitRelease = true; }
// The exchange takes the note atomically, so one hold is released once. A retrace with no note
// leaves the break point alone, even if it was just set and the worker has not reached it.
void releaseAfterRetrace(u32)
{
    if (g_waitRelease.exchange(false))
        gx::disableBreakPoint();
}
} // namespace

// Each frame queues a token behind a break point. The token is reached only if break callback,
// retrace and release follow in turn, so a lost wake-up would leave drawDone waiting.
TEST_F(GxFifo, HandOverStressLosesNoWakeUp)
{
    vi::init(vi::Backend_Headless);
    gx::setBreakPointCallback(&holdUntilRetrace);
    vi::setPostRetraceCallback(&releaseAfterRetrace);
    std::atomic<bool> done{false};
    // Another thread waits for retraces all along (each delivers one headless).
    std::thread waiter([&done] {
        while (!done.load())
            vi::waitForRetrace();
    });
    constexpr u32 kFrames = 3000;
    for (u32 frame = 1; frame <= kFrames; ++frame)
    {
        void* writePtr = nullptr;
        {
            // Makes reading the pointer and setting the break there one step. The scope must close
            // before drawDone, which depends on the retrace callback to release the worker.
            os::InterruptsOff off;
            gx::getFifoPtrs(nullptr, &writePtr);
            gx::enableBreakPoint(writePtr);
        }
        gx::setDrawSync(u16(frame));
        gx::drawDone();
        ASSERT_EQ(gx::readDrawSync(), u16(frame));
    }
    // The waiter sees the flag after its current retrace wait returns, so the join can take one
    // more retrace.
    done = true;
    waiter.join();
    // A frame cannot finish without a retrace of its own to release it, so there are at least as
    // many retraces as frames.
    EXPECT_GE(vi::getRetraceCount(), kFrames);
}
