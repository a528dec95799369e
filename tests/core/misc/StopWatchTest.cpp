/*
 * Drives StopWatch with a hand-moved clock, so elapsed times are exact and no test has to wait.
 * The fixture installs the clock before each test and puts the default back afterwards. The tests
 * cover the two parts of a watch's time, the seconds accumulated by finished runs and the run
 * still going, and which of them survives copying, writing and reading.
 */
#include "core/misc/StopWatch.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

f64 s_fakeNow = 0.0;
f64 fakeClock()
{
    return s_fakeNow;
}

// Every watch in these tests reads a clock the test moves by hand.
class StopWatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A start other than zero exposes a watch that forgets to subtract its start time.
        s_fakeNow = 100.0;
        StopWatch::setTimeFunction(&fakeClock);
    }
    // The clock is shared by all watches, so leaving the fake one in would affect later tests.
    void TearDown() override { StopWatch::setTimeFunction(nullptr); }
};

} // namespace

TEST_F(StopWatchTest, AccumulatesOverRuns)
{
    StopWatch w;
    EXPECT_EQ(w.getSeconds(), 0.0);
    w.start();
    s_fakeNow += 2.0;
    w.stop();
    s_fakeNow += 10.0; // stopped: not counted
    w.stop();          // second stop changes nothing
    EXPECT_EQ(w.getSeconds(), 2.0);
    w.start();
    s_fakeNow += 1.0;
    w.start(); // second start keeps the first start time
    s_fakeNow += 2.0;
    // 2 from the first run plus 1 + 2 from the current one; had the second start begun anew, this
    // would be 4. Reading needs no stop.
    EXPECT_EQ(w.getSeconds(), 5.0);
    EXPECT_DOUBLE_EQ(w.getMinutes(), 5.0 / 60.0);
    EXPECT_EQ(w.getMilliseconds(), 5000.0);
    EXPECT_TRUE(w.isStarted());

    w.reset();
    EXPECT_FALSE(w.isStarted());
    EXPECT_EQ(w.getSeconds(), 0.0);
}

TEST_F(StopWatchTest, CopyOfRunningWatchIsStoppedWithAccumulatedOnly)
{
    StopWatch w;
    w.start();
    s_fakeNow += 4.0;
    w.stop();
    w.start();
    s_fakeNow += 3.0;

    // Only the finished run's 4 seconds are copied. The original goes on to 4 + 3 + 1 = 8.
    StopWatch copy(w);
    EXPECT_FALSE(copy.isStarted());
    s_fakeNow += 1.0;
    EXPECT_EQ(copy.getSeconds(), 4.0);
    EXPECT_EQ(w.getSeconds(), 8.0);

    StopWatch assigned;
    // Started first, to show that assignment also stops a running target.
    assigned.start();
    assigned = w;
    EXPECT_FALSE(assigned.isStarted());
    EXPECT_EQ(assigned.getSeconds(), 4.0);
}

TEST_F(StopWatchTest, SerialisingRunningWatchKeepsItRunning)
{
    StopWatch w;
    w.start();
    s_fakeNow += 1.5;
    ArchiveMemory a(false);
    w.serialize(a);
    EXPECT_TRUE(w.isStarted());
    s_fakeNow += 1.0;
    // 1.5 before the write plus 1.0 after it: writing neither loses nor doubles the time so far.
    EXPECT_EQ(w.getSeconds(), 2.5);

    // One big-endian double holding the time up to the write.
    ASSERT_EQ(a.getSize(), 8u);
    const u8 expected[8] = {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}; // 1.5
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(a.getData()[i], expected[i]) << i;

    // Reading replaces only the accumulated seconds: a running watch runs on.
    a.rewindForReading();
    StopWatch r;
    r.start();
    s_fakeNow += 1.0;
    r.serialize(a);
    EXPECT_TRUE(r.isStarted());
    s_fakeNow += 1.0;
    // 1.5 from the archive plus 2.0 since r.start(); the second that passed before the read still
    // counts.
    EXPECT_EQ(r.getSeconds(), 1.5 + 2.0);
}

TEST_F(StopWatchTest, FailedReadKeepsTheWatch)
{
    // Three bytes of the eight that a double needs.
    const u8 shortData[] = {0x3F, 0xF8, 0};
    ArchiveMemory a(shortData, sizeof shortData);
    StopWatch w;
    w.start();
    s_fakeNow += 3.0;
    w.stop();
    LogSilencer quiet;
    w.serialize(a);
    EXPECT_TRUE(a.hasError());
    EXPECT_EQ(w.getSeconds(), 3.0);
}

TEST_F(StopWatchTest, NullTimeFunctionRestoresTheOsClock)
{
    StopWatch::setTimeFunction(nullptr);
    // Real time can't be predicted, so the reading is bracketed by two direct ones.
    const f64 before = os::ticksToSeconds(os::getTime());
    const f64 now = StopWatch::now();
    const f64 after = os::ticksToSeconds(os::getTime());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}
