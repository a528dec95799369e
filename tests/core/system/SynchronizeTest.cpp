/*
 * Checks the scoped mutex lock, the events and the thread ids against real host threads. Events
 * are driven both through Synchronize and by calls on the object itself, and each gets its reset
 * mode from createEvent or init before its first use: 1 releases one wait per signal, 0 stays
 * signalled until reset. Waits of 20 ms show that no signal is there, while the 10000 ms ones only
 * bound how long a lost wake-up can hold a waiter.
 */
#include "core/Log.h"
#include "core/system/OSMutex.h"
#include "core/system/QAN_THREAD_EVENT.h"
#include "core/system/Synchronize.h"
#include "core/system/csAutoLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using namespace QAN;

// Another thread's attempt at the mutex: a recursive mutex always lets its
// owner in again, so only a second thread shows whether it is held.
bool lockableFromAnotherThread(OSMutex& mutex)
{
    bool taken = false;
    // The join below orders the helper's write before the read, so a plain bool is enough. The
    // helper has to unlock by itself, because a mutex belongs to the thread that took it.
    std::thread other([&] {
        taken = mutex.tryLock();
        if (taken)
            mutex.unlock();
    });
    other.join();
    return taken;
}

TEST(csAutoLock, HoldsTheMutexForItsScopeAndNothingForNull)
{
    OSMutex mutex;
    {
        csAutoLock lock(mutex);
        EXPECT_EQ(lock.held(), &mutex);
        {
            csAutoLock again(&mutex); // the owner may take it again
            EXPECT_FALSE(lockableFromAnotherThread(mutex));
        }
        EXPECT_FALSE(lockableFromAnotherThread(mutex)); // still held once
    }
    EXPECT_TRUE(lockableFromAnotherThread(mutex));

    {
        csAutoLock none(static_cast<OSMutex*>(nullptr));
        EXPECT_EQ(none.held(), nullptr);
        EXPECT_TRUE(lockableFromAnotherThread(mutex));
    }
    EXPECT_TRUE(lockableFromAnotherThread(mutex));
}

TEST(QAN_THREAD_EVENT, AutoResetSetTwiceReleasesOneWait)
{
    QAN_THREAD_EVENT event;
    Synchronize::createEvent(&event, "auto", 1);
    EXPECT_FALSE(event.isSignaled());
    Synchronize::setEvent(&event);
    // The signal is a flag, not a count: two sets leave one signal, the first wait uses it up and
    // the 20 ms wait then times out.
    Synchronize::setEvent(&event);
    Synchronize::waitEvent(&event); // returns at once and consumes the signal
    EXPECT_FALSE(event.isSignaled());
    EXPECT_FALSE(Synchronize::waitEventTimeout(&event, 20));
}

TEST(QAN_THREAD_EVENT, ManualResetStaysSignalledUntilReset)
{
    QAN_THREAD_EVENT event;
    Synchronize::createEvent(&event, "manual", 0);
    EXPECT_FALSE(event.waitTimeout(0));
    Synchronize::setEvent(&event);
    Synchronize::waitEvent(&event);
    Synchronize::waitEvent(&event);
    EXPECT_TRUE(event.waitTimeout(0));
    Synchronize::resetEvent(&event);
    EXPECT_FALSE(event.waitTimeout(20));

    // init clears a pending signal.
    event.set();
    event.init("again", 0);
    EXPECT_FALSE(event.isSignaled());
}

TEST(QAN_THREAD_EVENT, EachAutoResetSetLetsExactlyOneWaiterThrough)
{
    QAN_THREAD_EVENT event;
    event.init("handoff", 1);
    constexpr int WAITERS = 3;
    std::atomic<int> started{0};
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < WAITERS; ++i)
        waiters.emplace_back([&] {
            started.fetch_add(1);
            if (event.waitTimeout(10000))
                through.fetch_add(1);
        });
    // A waiter counts itself before it starts to wait, so the counter alone doesn't show that it
    // is blocked; the sleep covers that gap.
    while (started.load() != WAITERS)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // all are waiting now

    for (int n = 1; n <= WAITERS; ++n)
    {
        // Each set waits for the previous waiter to get through, since two sets in a row could
        // merge into one. In round 2 the loop spins until the count is 2, then 20 ms are left for
        // a wrongly released third waiter to show up.
        event.set();
        while (through.load() < n)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(through.load(), n); // the others went back to waiting
    }
    for (std::thread& t : waiters)
        t.join();
    EXPECT_FALSE(event.isSignaled());
}

TEST(QAN_THREAD_EVENT, TimedWaitIsWokenBySetFromAnotherThread)
{
    QAN_THREAD_EVENT event;
    event.init("wake", 0);
    // The delay lets the main thread normally block first. If the set comes earlier, the
    // manual-reset event keeps it and the wait still succeeds.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        event.set();
    });
    EXPECT_TRUE(event.waitTimeout(10000));
    setter.join();
}

TEST(Synchronize, NullEventIsRefusedAndThreadIdsAreDistinct)
{
    {
        // Logged once per call site, so only the answers are checked here.
        LogSilencer silence;
        Synchronize::createEvent(nullptr, "none", 1);
        Synchronize::setEvent(nullptr);
        Synchronize::resetEvent(nullptr);
        Synchronize::waitEvent(nullptr); // must not block
        EXPECT_FALSE(Synchronize::waitEventTimeout(nullptr, 10));
    }

    const u32 self = Synchronize::getCurrentThreadId();
    u32 other = 0;
    std::thread t([&] { other = Synchronize::getCurrentThreadId(); });
    t.join();
    EXPECT_EQ(Synchronize::getCurrentThreadId(), self);
    // 0xFFFFFFFF is what a ThreadSettings row holds before a thread has run it, so a real id must
    // differ from it.
    for (u32 id : {self, other})
    {
        EXPECT_NE(id, 0u);
        EXPECT_NE(id, 0xFFFFFFFFu);
    }
    EXPECT_NE(self, other);
}

} // namespace
