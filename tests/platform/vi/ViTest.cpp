// Video interface stand-in: retraces, callbacks, frame latching, pacing by
// television standard and the file output of the shown picture.

#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/output.h"
#include "platform/vi/vi.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Callback trace: kind (1 pre, 2 post) and count, written without allocating.
std::atomic<u32> g_traceLength{0};
// Room for 64 entries of kind and count. Later calls still raise g_traceLength but store nothing,
// so a long run cannot write past the end.
u32 g_trace[64][2];
void tracePre(u32 count)
{
    // The atomic increment returns the old value, which gives each call a slot of its own even
    // when callbacks run on the video thread.
    const u32 i = g_traceLength++;
    if (i < 64)
        g_trace[i][0] = 1, g_trace[i][1] = count;
}
void tracePost(u32 count)
{
    const u32 i = g_traceLength++;
    if (i < 64)
        g_trace[i][0] = 2, g_trace[i][1] = count;
}

class Vi : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Stop the video back end first, so that no timer thread is still delivering retraces
        // while the output and the settings are reset.
        vi::shutdown();
        vi::stopFileOutput();
        sysconfig::resetToDefaults();
    }
};

std::string makeTempDir()
{
    // This must be a writable array: mkdtemp replaces the X characters in place and returns a
    // pointer to it. The returned std::string copies the name before the array goes out of scope.
    char pattern[] = "/tmp/qk_vi_test_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "/tmp";
}
} // namespace

TEST_F(Vi, CallbacksRunInOrderAndTheCountRisesByOnePerRetrace)
{
    vi::init(vi::Backend_Headless);
    g_traceLength = 0;
    EXPECT_EQ(vi::setPreRetraceCallback(&tracePre), nullptr);
    EXPECT_EQ(vi::setPostRetraceCallback(&tracePost), nullptr);
    for (u32 i = 1; i <= 5; ++i)
    {
        vi::waitForRetrace();
        // The headless back end has no clock of its own here: one wait is exactly one retrace, so
        // the count can be compared for equality.
        EXPECT_EQ(vi::getRetraceCount(), i);
    }
    ASSERT_EQ(g_traceLength.load(), 10u);
    for (u32 i = 0; i < 10; ++i)
    {
        EXPECT_EQ(g_trace[i][0], i % 2 == 0 ? 1u : 2u) << i;
        // Both callbacks of a retrace get the same, already raised count. Entries 0 and 1 carry 1,
        // and entries 8 and 9 carry 5.
        EXPECT_EQ(g_trace[i][1], i / 2 + 1) << i;
    }
    // Interlaced modes alternate fields; progressive ones stay on field 0.
    vi::RenderMode mode;
    vi::configure(mode);
    const u32 field = vi::getNextField();
    vi::deliverRetrace();
    EXPECT_NE(vi::getNextField(), field);
    mode.tvMode = vi::tvMode(vi::TvFormat_NTSC, vi::Scan_Progressive);
    vi::configure(mode);
    vi::deliverRetrace();
    vi::deliverRetrace();
    EXPECT_EQ(vi::getNextField(), 0u);
    EXPECT_TRUE(vi::enableDimming(false));
    EXPECT_FALSE(vi::isDimmingEnabled());
}

TEST_F(Vi, FrameBufferAndBlankingTakeEffectAtTheRetraceAfterFlush)
{
    vi::init(vi::Backend_Headless);
    vi::configure(vi::RenderMode{});
    // Two bytes a pixel make 583680 bytes per buffer, so they are static to keep them off the
    // stack.
    static u8 a[640 * 456 * 2], b[640 * 456 * 2];
    vi::setNextFrameBuffer(a);
    vi::setBlack(false);
    vi::deliverRetrace();
    // A retrace has passed, but the new buffer and the blanking are still pending. It takes both
    // steps in this order, flush and then a retrace, to show them.
    EXPECT_EQ(vi::getShown().xfb, nullptr) << "nothing is latched without a flush";
    vi::flush();
    EXPECT_EQ(vi::getShown().xfb, nullptr) << "nothing is latched before the retrace";
    vi::deliverRetrace();
    EXPECT_EQ(vi::getShown().xfb, a);
    EXPECT_FALSE(vi::getShown().black);
    // A flip made by the pre-retrace callback shows at that same retrace.
    static u8* s_next = b;
    // The lambda has to convert to a plain function pointer, so it captures nothing and reaches
    // the buffer through the static s_next. The callback runs before the pending state is latched,
    // so its flush counts for the same retrace.
    vi::setPreRetraceCallback([](u32) {
        vi::setNextFrameBuffer(s_next);
        vi::flush();
    });
    vi::deliverRetrace();
    EXPECT_EQ(vi::getShown().xfb, b);
    EXPECT_EQ(vi::getShown().stride, 640u);
    EXPECT_EQ(vi::getShown().lines, 456u);
}

TEST_F(Vi, RetracePeriodFollowsTheTelevisionStandard)
{
    // Adding 30, half the divisor, rounds the 60 Hz period to the nearest tick: with a clock of
    // 100 the result is 2, where plain division gives 1.
    const os::Tick sixty = (os::TIMER_CLOCK + 30) / 60, fifty = os::TIMER_CLOCK / 50;
    struct Case
    {
        const char* setting;
        // An int, because -1 is not a TvFormat. Without a mode the setting decides the period; a
        // configured mode overrides it, as in the case with the pal setting and a EURGB60 mode,
        // which runs at 60 Hz.
        int modeFormat;  // -1: no mode configured
        os::Tick period;
    };
    const Case cases[] = {
        {"ntsc", -1, sixty},
        {"pal", -1, fifty},
        {"eurgb60", -1, sixty},
        {"pal", vi::TvFormat_PAL, fifty},
        {"pal", vi::TvFormat_EURGB60, sixty},
        {"ntsc", vi::TvFormat_MPAL, sixty},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.modeFormat));
        ASSERT_TRUE(sysconfig::set("tv_format", c.setting));
        vi::init(vi::Backend_Headless);
        if (c.modeFormat >= 0)
        {
            vi::RenderMode mode;
            mode.tvMode = vi::tvMode(static_cast<vi::TvFormat>(c.modeFormat), vi::Scan_Interlaced);
            vi::configure(mode);
        }
        EXPECT_EQ(vi::getRetracePeriod(), c.period);
    }
    ASSERT_TRUE(sysconfig::set("tv_format", "pal"));
    // The last mode configured was MPAL and init has not run again, so this reads the setting
    // itself at the time of the call. The cable status below follows its setting in the same way.
    EXPECT_EQ(vi::getTvFormat(), vi::TvFormat_PAL);
    EXPECT_EQ(vi::getDtvStatus(), 0u);
    ASSERT_TRUE(sysconfig::set("component_cable", "on"));
    EXPECT_EQ(vi::getDtvStatus(), 1u);
}

TEST_F(Vi, TimerBackEndDeliversRetracesOnItsOwnThread)
{
    vi::init(vi::Backend_Timer);
    g_traceLength = 0;
    vi::setPostRetraceCallback(&tracePost);
    const u32 start = vi::getRetraceCount();
    vi::waitForRetrace();
    vi::waitForRetrace();
    // At least two, not exactly: the timer thread runs on its own and may deliver another retrace
    // before the count is read.
    EXPECT_GE(vi::getRetraceCount(), start + 2);
    EXPECT_GE(g_traceLength.load(), 2u);
    vi::shutdown();
    const u32 stopped = vi::getRetraceCount();
    // 40 ms is at least two periods at either rate, 16.7 or 20 ms, so a thread still running would
    // have raised the count.
    os::sleepMilliseconds(40);
    EXPECT_EQ(vi::getRetraceCount(), stopped) << "no retrace after shutdown";
}

TEST_F(Vi, FileOutputWritesTheShownPictureEveryNthPass)
{
    std::string error;
    const std::string dir = makeTempDir();
    // Refused set-ups, each with a reason.
    EXPECT_FALSE(vi::startFileOutput(0, dir.c_str(), error));
    EXPECT_NE(error.find("at least 1"), std::string::npos) << error;
    EXPECT_FALSE(vi::startFileOutput(5, (dir + "/missing").c_str(), error));
    EXPECT_NE(error.find("no such directory"), std::string::npos) << error;
    // Root may write despite the permission bits, so this refusal can be tested only as another
    // user. Mode 0500 lets the owner list and enter the directory but not create files in it.
    if (::geteuid() != 0)
    {
        const std::string readOnly = dir + "/ro";
        ::mkdir(readOnly.c_str(), 0500);
        EXPECT_FALSE(vi::startFileOutput(5, readOnly.c_str(), error));
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    }

    // A red picture copied out of the EFB and shown.
    gx::init();
    gx::clearEfb(0xFF0000FF, gx::DEPTH_MAX);
    static u8 xfb[640 * 456 * 2];
    gx::setDispCopySrc(0, 0, 640, 456);
    gx::setDispCopyDst(640, 456);
    // The copy has to come before the flush and retrace below, which make xfb the shown picture.
    // The file output writes what is shown, not what is in the EFB.
    gx::copyDisp(xfb, sizeof(xfb), false);
    vi::init(vi::Backend_Headless);
    vi::configure(vi::RenderMode{});
    vi::setNextFrameBuffer(xfb);
    vi::setBlack(false);
    vi::flush();
    vi::deliverRetrace();

    ASSERT_TRUE(vi::startFileOutput(3, dir.c_str(), error)) << error;
    for (u64 pass = 1; pass <= 7; ++pass)
        ASSERT_TRUE(vi::outputLoopPass(pass, error)) << error;
    for (u64 pass = 1; pass <= 7; ++pass)
    {
        struct stat info;
        // A stat result of 0 means the file exists. With an interval of 3, passes 3 and 6 leave a
        // file and the other five must not.
        EXPECT_EQ(::stat(vi::frameFilePath(dir.c_str(), pass).c_str(), &info) == 0, pass % 3 == 0) << pass;
    }
    EXPECT_EQ(vi::frameFilePath(dir.c_str(), 10), dir + "/frame_000010.png");
    std::ifstream a(vi::frameFilePath(dir.c_str(), 3), std::ios::binary), b(vi::frameFilePath(dir.c_str(), 6), std::ios::binary);
    const std::vector<char> first((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::vector<char> second((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    // Needed before the comparison: two files that could not be opened would both read as empty
    // and count as equal.
    EXPECT_FALSE(first.empty());
    // The same picture must give the same bytes, so nothing that changes from pass to pass may get
    // into the file.
    EXPECT_EQ(first, second);
    // ImageMagick reads it back as a 640 x 456 red picture.
    const std::string probe = "convert-im6.q16 " + vi::frameFilePath(dir.c_str(), 3) +
                              " -format '%w %h %[fx:int(255*p{320,200}.r)] %[fx:int(255*p{320,200}.g)]' info: > " + dir +
                              "/probe.txt";
    // This runs an external program, so the test needs ImageMagick 6 installed under the name
    // convert-im6.q16; a non-zero exit status stops it here.
    ASSERT_EQ(std::system(probe.c_str()), 0);
    std::ifstream p(dir + "/probe.txt");
    std::string text((std::istreambuf_iterator<char>(p)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(0, 8), "640 456 ");
    // The size text '640 456 ' is 8 characters long, so the red value starts at index 8, and atoi
    // stops at the space after it.
    const int red = std::atoi(text.substr(8).c_str());
    EXPECT_NEAR(red, 255, 2) << text;
    std::system(("chmod -R u+w " + dir + " && rm -rf " + dir).c_str());
}
