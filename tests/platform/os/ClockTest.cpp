#include "core/system/QAN_THREAD_EVENT.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{

constexpr os::Tick FRAME = os::TIMER_CLOCK / 60;

// Puts the console clock on its fixed-step back end for one test and back on
// real time after it, whatever the test's outcome.
struct FixedStepClock
{
    FixedStepClock() { os::setClockMode(os::ClockMode_FixedStep); }
    ~FixedStepClock() { os::setClockMode(os::ClockMode_RealTime); }
};

TEST(OsClock, FixedStepMovesOnlyWhenAdvancedAndSwitchesBackWithoutAJump)
{
    os::Tick last = 0;
    {
        FixedStepClock fixed;
        const os::Tick start = os::getTime();
        const os::Tick realStart = os::getRealTime();
        os::sleepMilliseconds(20);
        EXPECT_EQ(os::getTime(), start);
        EXPECT_GE(os::getRealTime() - realStart, os::millisecondsToTicks(20));
        os::advanceClock(FRAME);
        os::advanceClock(FRAME);
        EXPECT_EQ(os::getTime(), start + 2 * FRAME);

        os::setFixedStepCalendarBase(946684800 + 3600);
        EXPECT_EQ(os::getCalendarSeconds(), 946684800 + 3600 + os::getTime() / os::TIMER_CLOCK);
        last = os::getTime();
    }
    // Real time goes on from where the virtual clock stood, and ignores advances.
    const os::Tick now = os::getTime();
    EXPECT_GE(now, last);
    EXPECT_LT(now - last, os::secondsToTicks(1));
    os::advanceClock(os::secondsToTicks(100));
    EXPECT_LT(os::getTime() - last, os::secondsToTicks(1));
}

TEST(OsClock, FixedStepFromAPinnedOriginStartsThereButNeverGoesBack)
{
    // Start-up time differs between runs; the pinned origin hides it.
    const os::Tick origin = os::getTime() + os::secondsToTicks(5);
    EXPECT_TRUE(os::startFixedStepAt(origin));
    EXPECT_EQ(os::getClockMode(), os::ClockMode_FixedStep);
    EXPECT_EQ(os::getTime(), origin);
    os::advanceClock(FRAME);
    EXPECT_EQ(os::getTime(), origin + FRAME);
    os::setClockMode(os::ClockMode_RealTime);

    // An origin the clock has passed: it starts where the clock stands.
    const os::Tick before = os::getTime();
    EXPECT_FALSE(os::startFixedStepAt(before - FRAME));
    EXPECT_GE(os::getTime(), before);
    os::setClockMode(os::ClockMode_RealTime);
}

void countFire(os::Alarm*, void* context) { static_cast<std::atomic<int>*>(context)->fetch_add(1); }

TEST(OsClock, AlarmsRunOnTheAdvanceThatReachesThem)
{
    FixedStepClock fixed;
    std::atomic<int> once{0};
    std::atomic<int> periodic{0};
    os::Alarm single;
    os::Alarm every;
    os::setAlarm(single, FRAME * 5 / 2, &countFire, &once);
    os::setPeriodicAlarm(every, os::getTime() + FRAME, FRAME, &countFire, &periodic);
    // No waiting: each count is final when advanceClock returns.
    const int onceSeen[] = {0, 0, 1, 1};
    const int periodicSeen[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
    {
        os::advanceClock(FRAME);
        EXPECT_EQ(once.load(), onceSeen[i]) << "frame " << i + 1;
        EXPECT_EQ(periodic.load(), periodicSeen[i]) << "frame " << i + 1;
    }
    // Time that never passed a frame boundary fires nothing more; a jump of
    // several periods fires the periodic alarm once, not in a burst.
    os::sleepMilliseconds(50);
    EXPECT_EQ(periodic.load(), 4);
    os::advanceClock(3 * FRAME);
    EXPECT_EQ(periodic.load(), 5);
    os::cancelAlarm(every);
}

TEST(OsClock, WaitTimeOutsRunOnRealTimeWhileTheClockStandsStill)
{
    FixedStepClock fixed;
    // The game clock does not move during these waits; they must end anyway.
    QAN::QAN_THREAD_EVENT event;
    event.init("ClockTest", 1);
    const os::Tick realStart = os::getRealTime();
    EXPECT_FALSE(event.waitTimeout(30));
    os::Mutex mutex;
    os::Cond cond;
    os::initMutex(mutex);
    os::initCond(cond);
    os::lockMutex(mutex);
    EXPECT_FALSE(os::waitCondTimeout(cond, mutex, os::millisecondsToTicks(30)));
    os::unlockMutex(mutex);
    os::destroyCond(cond);
    os::destroyMutex(mutex);
    EXPECT_GE(os::getRealTime() - realStart, os::millisecondsToTicks(60));
}

// Lanes live for the process: every test leaves its own with nothing outstanding.
struct SettlingOn
{
    SettlingOn() { os::setWorkSettling(true); }
    ~SettlingOn() { os::setWorkSettling(false); }
};

TEST(OsWork, SettleWaitsForQueuedWorkAndTheWorkItQueues)
{
    SettlingOn settling;
    os::WorkLane* loader = os::workLane("test loader");
    os::WorkLane* inflate = os::workLane("test inflate");
    ASSERT_EQ(os::workLane("test loader"), loader);
    std::atomic<bool> loaded{false};
    std::atomic<bool> inflated{false};
    os::workQueued(loader);
    std::thread worker([&] {
        os::sleepMilliseconds(30);
        loaded = true;
        // The loaded file needs inflating: queued before the load counts as done.
        os::workQueued(inflate);
        std::thread([&] {
            os::sleepMilliseconds(30);
            inflated = true;
            os::workDone(inflate);
        }).detach();
        os::workDone(loader);
    });
    EXPECT_TRUE(os::settleWork(os::secondsToTicks(10)));
    EXPECT_TRUE(loaded.load());
    EXPECT_TRUE(inflated.load());
    EXPECT_EQ(os::workOutstanding(loader), 0u);
    EXPECT_EQ(os::workOutstanding(inflate), 0u);
    worker.join();
}

TEST(OsWork, NormalRunsNeverWaitAndAStuckLaneIsNamed)
{
    os::WorkLane* lane = os::workLane("test stuck");
    os::workQueued(lane, 2);
    const os::Tick realStart = os::getRealTime();
    EXPECT_TRUE(os::settleWork(os::secondsToTicks(10))); // settling off
    EXPECT_LT(os::getRealTime() - realStart, os::secondsToTicks(5));
    {
        SettlingOn settling;
        std::string busy;
        EXPECT_FALSE(os::settleWork(os::millisecondsToTicks(20), &busy));
        EXPECT_EQ(busy, "test stuck (2)");
        os::workDone(lane, 2);
        EXPECT_TRUE(os::settleWork(os::millisecondsToTicks(20), &busy));
        // More done than was queued cannot hide later work.
        os::workDone(lane);
        os::workQueued(lane);
        EXPECT_EQ(os::workOutstanding(lane), 1u);
        os::workDone(lane);
    }
    EXPECT_EQ(os::workOutstanding(lane), 0u);
}

} // namespace
