#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

TEST(OsTime, TickConversionsUseTheConsoleTimerClock)
{
    EXPECT_EQ(os::TIMER_CLOCK, 60750000u);
    EXPECT_EQ(os::millisecondsToTicks(1000), os::secondsToTicks(1));
    EXPECT_EQ(os::ticksToMilliseconds(os::millisecondsToTicks(1234)), 1234);
    // The remote speaker's period: 6666667 ns.
    EXPECT_EQ(os::nanosecondsToTicks(6666667), os::TIMER_CLOCK / 125000 * 6666667 / 8000);
    const os::Tick a = os::getTime();
    os::sleepMilliseconds(5);
    EXPECT_GE(os::getTime() - a, os::millisecondsToTicks(5));
}

TEST(OsMutex, RecursiveAndCondWaitReleasesEveryLevel)
{
    os::Mutex mutex;
    os::Cond cond;
    os::initMutex(mutex);
    os::initCond(cond);
    std::pair<os::Mutex*, os::Cond*> shared(&mutex, &cond);

    os::lockMutex(mutex);
    os::lockMutex(mutex); // nested: the waiter below must still get in
    os::Thread t;
    ASSERT_TRUE(os::createThread(t, [](void* arg) -> void* {
        auto* pair = static_cast<std::pair<os::Mutex*, os::Cond*>*>(arg);
        os::lockMutex(*pair->first);
        os::signalCond(*pair->second);
        os::unlockMutex(*pair->first);
        return nullptr;
    }, &shared, 0, 16, false));
    EXPECT_TRUE(os::isThreadSuspended(t));
    os::resumeThread(t);
    EXPECT_TRUE(os::waitCondTimeout(cond, mutex, os::secondsToTicks(10)));
    EXPECT_EQ(mutex.count, 2u);
    os::unlockMutex(mutex);
    os::unlockMutex(mutex);
    void* result = reinterpret_cast<void*>(1);
    EXPECT_TRUE(os::joinThread(t, &result));
    EXPECT_EQ(result, nullptr);
}

} // namespace
