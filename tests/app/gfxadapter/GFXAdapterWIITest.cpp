/*
 * Starts the console graphics adapter under chosen console settings and checks the result from
 * outside: the video mode read back from vi, the frame buffers, the scale factors and the
 * rendering lock. Console settings are applied before the adapter starts, because mode and scale
 * are derived from them. Two tests make the frame buffer allocation fail through a replaced memory
 * hook, once on the adapter alone and once through the framework's whole start-up, and expect a
 * reported failure with the display still black. The hook and its two variables are shared, so
 * each test puts the previous hook back.
 */
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "GFXAdapterWIITestSupport.h"
#include "app/framework/FrameworkTestSupport.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "core/file/Path.h"
#include "engine/singleton/Singletons.h"
#include "platform/dvd/dvd.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "platform/gx/gx.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QAN;
using QANTest::ConsoleSettings;

namespace
{

class GFXAdapterWIITest : public QANTest::GFXAdapterWIIFixture
{
};

// Console settings and the mode they must lead to. The horizontal origin centres the picture in
// 720 columns, (720 - 670) / 2 = 25. A frame buffer takes two bytes a pixel, so 640 * 456 * 2 =
// 583680 and 640 * 542 * 2 = 693760. The seven filter taps add up to 64 in both sets used.
struct ModeCase
{
    ConsoleSettings console;
    u16 viWidth, viXOrigin, viYOrigin, xfbHeight;
    u32 tvMode;
    f32 refresh;
    u32 xfbBytes;
    u32 fakeAA;
    u8 vfilterEnable;
    u8 taps[7];
};

TEST_F(GFXAdapterWIITest, RenderModeTableReadBackFromVideoInterface)
{
    const ModeCase cases[] = {
        {{sysconfig::TvFormat_NTSC, false, false, sysconfig::AspectRatio_4x3}, 670, 25, 12, 456,
         vi::tvMode(vi::TvFormat_NTSC, vi::Scan_Interlaced), 60.0f, 583680, 0xFFFF, 1, {6, 6, 12, 16, 12, 6, 6}},
        {{sysconfig::TvFormat_PAL, false, false, sysconfig::AspectRatio_4x3}, 666, 27, 16, 542,
         vi::tvMode(vi::TvFormat_PAL, vi::Scan_Interlaced), 50.0f, 693760, 0xFFFF, 1, {6, 6, 12, 16, 12, 6, 6}},
        {{sysconfig::TvFormat_PAL, false, false, sysconfig::AspectRatio_16x9}, 682, 19, 16, 542,
         vi::tvMode(vi::TvFormat_PAL, vi::Scan_Interlaced), 50.0f, 693760, 0xFFFF, 1, {6, 6, 12, 16, 12, 6, 6}},
        {{sysconfig::TvFormat_PAL, false, true, sysconfig::AspectRatio_4x3}, 670, 25, 12, 456,
         vi::tvMode(vi::TvFormat_EURGB60, vi::Scan_Interlaced), 60.0f, 583680, 0xFFFF, 1, {6, 6, 12, 16, 12, 6, 6}},
        {{sysconfig::TvFormat_NTSC, true, false, sysconfig::AspectRatio_4x3}, 670, 25, 12, 456,
         vi::tvMode(vi::TvFormat_NTSC, vi::Scan_Progressive), 60.0f, 583680, 0, 0, {4, 4, 14, 20, 14, 4, 4}},
        {{sysconfig::TvFormat_EURGB60, true, false, sysconfig::AspectRatio_4x3}, 670, 25, 12, 456,
         vi::tvMode(vi::TvFormat_EURGB60, vi::Scan_Progressive), 60.0f, 583680, 0, 0, {4, 4, 14, 20, 14, 4, 4}},
        {{sysconfig::TvFormat_MPAL, false, false, sysconfig::AspectRatio_16x9}, 686, 17, 12, 456,
         vi::tvMode(vi::TvFormat_MPAL, vi::Scan_Interlaced), 60.0f, 583680, 0xFFFF, 1, {6, 6, 12, 16, 12, 6, 6}},
    };
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << u32(c.console.format) << " progressive " << c.console.progressive
                                        << " aspect " << u32(c.console.aspect));
        // Settings first, then fresh graphics and video state, then the adapter. This way no mode
        // or misuse count from the previous case is left over.
        apply(c.console);
        gx::init();
        vi::init(vi::Backend_Headless);
        GFXAdapter_WII adapter;
        adapter.setResolution(640, 456);
        ASSERT_TRUE(adapter.init());
        const vi::RenderMode& mode = vi::getMode();
        EXPECT_EQ(mode.tvMode, c.tvMode);
        EXPECT_EQ(mode.viWidth, c.viWidth);
        EXPECT_EQ(mode.viXOrigin, c.viXOrigin);
        EXPECT_EQ(mode.viYOrigin, c.viYOrigin);
        EXPECT_EQ(mode.xfbHeight, c.xfbHeight);
        // Picture height and frame buffer height agree, while the embedded buffer keeps 456 lines
        // in each case. For the 542-line PAL modes the extra lines therefore have to come from the
        // display copy.
        EXPECT_EQ(mode.viHeight, c.xfbHeight);
        EXPECT_EQ(mode.fbWidth, 640);
        EXPECT_EQ(mode.efbHeight, 456);
        for (u32 i = 0; i < 7; ++i)
            EXPECT_EQ(mode.vfilter[i], c.taps[i]) << "tap " << i;
        if (c.console.progressive)
        {
            EXPECT_EQ(mode.aa, 0);
        }
        EXPECT_EQ(adapter.getMonitorRefreshRate(), c.refresh);
        EXPECT_EQ(adapter.getFrameBufferSize(), c.xfbBytes);
        EXPECT_EQ(adapter.getFakeAAFlag(), c.fakeAA);
        EXPECT_EQ(adapter.getVFilterEnable(), c.vfilterEnable);
        // The display copy fills exactly one whole frame buffer.
        EXPECT_EQ(gx::getDispCopySize(), c.xfbBytes);
        EXPECT_EQ(gx::getMisuseCount(), 0u);
    }
}

TEST_F(GFXAdapterWIITest, StartUpLeavesBothFrameBuffersBlackAndTheDisplayOn)
{
    apply({sysconfig::TvFormat_NTSC, false, false, sysconfig::AspectRatio_4x3});
    // Something else drew into the embedded frame buffer before the reset.
    gx::clearEfb(0xFF8040FF, gx::DEPTH_MAX);
    GFXAdapter_WII adapter;
    adapter.setResolution(640, 456);
    ASSERT_TRUE(adapter.init());
    ASSERT_NE(GFXAdapter_WII::myXFB1, nullptr);
    ASSERT_NE(GFXAdapter_WII::myXFB2, nullptr);
    // The buffer on display and the one that receives the next copy must differ, or drawing would
    // be seen half finished.
    EXPECT_EQ(GFXAdapter_WII::dispXFB, GFXAdapter_WII::myXFB1);
    EXPECT_EQ(GFXAdapter_WII::copyXFB, GFXAdapter_WII::myXFB2);
    std::vector<u8> rgba(640 * 456 * 4);
    for (const u8* xfb : {GFXAdapter_WII::myXFB1, GFXAdapter_WII::myXFB2})
    {
        gx::decodeXfb(xfb, 640, 640, 456, rgba.data());
        for (u32 p : {0u, 320u * 228u, 640u * 456u - 1u})
        {
            // One step of tolerance allows for rounding when the frame buffer's format is decoded
            // to RGB.
            EXPECT_LE(rgba[p * 4 + 0], 1) << p;
            EXPECT_LE(rgba[p * 4 + 1], 1) << p;
            EXPECT_LE(rgba[p * 4 + 2], 1) << p;
        }
    }
    // The video state is looked at only after a retrace, when pending settings take effect.
    vi::deliverRetrace();
    EXPECT_FALSE(vi::getShown().black);
    EXPECT_EQ(vi::getShown().xfb, GFXAdapter_WII::myXFB1);
}

TEST_F(GFXAdapterWIITest, ScaleFactorsFollowTheConsoleAspect)
{
    // The vertical scale is 1 when console and requested aspect match: 1 goes with 16:9 and 0 with
    // 4:3. Otherwise it is the ratio of the two shapes, (4 / 3) / (16 / 9) = 0.75 or the inverse,
    // 4 / 3.
    struct Case
    {
        sysconfig::AspectRatio console;
        u8 aspect;
        f32 sy;
    } cases[] = {
        {sysconfig::AspectRatio_4x3, 1, 0.75f},
        {sysconfig::AspectRatio_16x9, 1, 1.0f},
        {sysconfig::AspectRatio_16x9, 0, 4.0f / 3.0f},
        {sysconfig::AspectRatio_4x3, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        apply({sysconfig::TvFormat_NTSC, false, false, c.console});
        GFXAdapter_WII adapter;
        adapter.setResolution(810, 456);
        adapter.setRenderMode(nullptr);
        adapter.setResolution_WII(810, 456, c.aspect);
        // Width does not depend on either aspect; the whole correction is made vertically.
        EXPECT_FLOAT_EQ(adapter.getEFBScaleWidth(), 640.0f / 810.0f);
        EXPECT_FLOAT_EQ(adapter.getEFBScaleHeight(), c.sy);
        EXPECT_EQ(adapter.getRealScreenWidth(), 810.0f);
        EXPECT_EQ(adapter.getRealScreenHeight(), 456.0f);
    }
}

// Fails only the frame-buffer allocations; everything else goes to the host.
u32 s_failSize = 0;
// Has to be filled before failFrameBufferHook is installed, because the hook calls it without a
// check for each size it lets through.
Memory::AlignedMallocCategoryFunction s_previousHook = nullptr;
void* failFrameBufferHook(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 extra)
{
    // Frame buffers are recognised by their exact byte count alone. If the buffer size of the mode
    // under test changes, s_failSize has to change with it, or no allocation fails.
    if (size == s_failSize)
        return nullptr;
    return s_previousHook(size, alignment, category, extra);
}

TEST_F(GFXAdapterWIITest, FailedFrameBufferAllocationEndsStartUpWithOneError)
{
    apply({sysconfig::TvFormat_NTSC, false, false, sysconfig::AspectRatio_4x3});
    s_failSize = 583680;
    s_previousHook = Memory::m_alignedMallocCategoryFunction;
    Memory::setAlignedMallocCategoryFunction(failFrameBufferHook);
    bool started = true;
    u32 errors = 0;
    {
        // The adapter lives only in this block, so it is destroyed while the failing hook is still
        // installed. The results are carried out in started and errors.
        LogSilencer silencer;
        GFXAdapter_WII adapter;
        adapter.setResolution(640, 456);
        started = adapter.init();
        errors = silencer.count();
        EXPECT_EQ(GFXAdapter_WII::myXFB1, nullptr);
        EXPECT_EQ(GFXAdapter_WII::FontData, nullptr);
        EXPECT_FALSE(gx::hasFifo());
    }
    // Reached even when a check above fails, because EXPECT does not leave the function. An ASSERT
    // in the block could return early and leave the hook in place for later tests.
    Memory::setAlignedMallocCategoryFunction(s_previousHook);
    EXPECT_FALSE(started);
    EXPECT_EQ(errors, 1u);
    // The display stays blanked: nothing half-made is shown.
    vi::deliverRetrace();
    EXPECT_TRUE(vi::getShown().black);
}

// The program's own start-up with the console's system and graphics
// adapters: a graphics adapter that cannot start ends start-up with a failure
// (the program then exits non-zero) and says why.
TEST_F(GFXAdapterWIITest, GraphicsThatCannotStartFailTheProgramsStartUp)
{
    apply({sysconfig::TvFormat_NTSC, false, false, sysconfig::AspectRatio_4x3});
    char pattern[] = "/tmp/qk_gfx_startup_XXXXXX";
    // mkdtemp fills in the pattern in place and returns a pointer to it, so disc stays valid only
    // as long as the array does.
    const char* disc = ::mkdtemp(pattern);
    ASSERT_NE(disc, nullptr);
    dvd::init(disc);
    // The exit state outlives a single framework, so it is cleared here and again at the end.
    TRCManagerAdapter_WII::resetExit();
    s_failSize = 583680;
    s_previousHook = Memory::m_alignedMallocCategoryFunction;
    Memory::setAlignedMallocCategoryFunction(failFrameBufferHook);
    bool started = true;
    std::string errors;
    {
        QANTest::TestFramework framework;
        testing::internal::CaptureStderr();
        started = framework.init(String8("WII"), String8(""), Path());
        errors = testing::internal::GetCapturedStderr();
        // The last recorded step shows where start-up stopped: at opening the graphics, with
        // nothing run after it.
        EXPECT_EQ(framework.m_steps.back(), "SystemAdapter::openGraphics");
        GFXAdapter* graphics = Singletons::get()->m_GFXAdapter;
        EXPECT_NE(dynamic_cast<GFXAdapter_WII*>(graphics), nullptr);
        EXPECT_EQ(GFXAdapter_WII::myXFB1, nullptr);
        // The framework is torn down before the singletons are destroyed, and the disc folder is
        // removed once dvd has shut down.
        framework.destroy();
    }
    Memory::setAlignedMallocCategoryFunction(s_previousHook);
    Singletons::destroy();
    TRCManagerAdapter_WII::resetExit();
    dvd::shutdown();
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up cannot end the test.
    std::filesystem::remove_all(disc, ignored);

    EXPECT_FALSE(started);
    EXPECT_NE(errors.find("no memory for the frame buffers"), std::string::npos) << errors;
    EXPECT_NE(errors.find("graphics could not be opened"), std::string::npos) << errors;
    vi::deliverRetrace();
    EXPECT_TRUE(vi::getShown().black);
}

TEST_F(GFXAdapterWIITest, RenderingLockIsRecursiveAndMakesTheHolderCurrent)
{
    GFXAdapter_WII adapter;
    // Sets its own vertex layout on each call, so the two draws differ only in whether the calling
    // thread is the current one.
    auto drawPoint = [] {
        gx::clearVertexDescriptors();
        gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
        gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
        gx::begin(gx::Primitive_Points, 1);
        gx::vertexPosition(0.0f, 0.0f, 0.0f);
        gx::end();
    };
    // Two locks on one thread would hang if the lock were not recursive. Both must be released
    // before the other thread can enter, or join() below would never return.
    adapter.LockRendering();
    adapter.LockRendering();
    adapter.UnlockRendering();
    adapter.UnlockRendering();
    std::thread other([&] {
        adapter.LockRendering();
        adapter.UnlockRendering();
    });
    other.join();
    // The other thread held the lock last: it is the one allowed to draw.
    const u32 before = gx::getMisuseCount();
    drawPoint();
    EXPECT_GT(gx::getMisuseCount(), before);
    adapter.LockRendering();
    // A new baseline is needed because the refused draw above has already raised the count.
    const u32 locked = gx::getMisuseCount();
    drawPoint();
    EXPECT_EQ(gx::getMisuseCount(), locked);
    adapter.UnlockRendering();

    // The call returns the previous setting, so a first call brings it to a known 0; the next two
    // must then return 0 and 1.
    adapter.setScreenProtection(0);
    EXPECT_EQ(adapter.setScreenProtection(1), 0);
    EXPECT_TRUE(vi::isDimmingEnabled());
    EXPECT_EQ(adapter.setScreenProtection(0), 1);
}

} // namespace
