/*
 * Exercises the os layer with real host threads: time, mutexes, threads, thread queues, alarms,
 * message queues, the interrupt lock and panic. Threads made with createThread start suspended,
 * and their bodies are lambdas without captures that report through the argument pointer or a
 * static. Results are read after a join or through atomics. Where something must happen, a test
 * polls or blocks for it; where something must not happen, it sleeps briefly and then checks.
 */
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <climits>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// Polls until the predicate holds or ~10 s pass; tests wait for effects this
// way instead of assuming how fast another thread runs.
template <typename Pred>
bool eventually(Pred pred)
{
    // The deadline is on the os::getTime clock, so it ends a failed wait only while that clock
    // runs on real time; on the fixed step it would stand still. The predicate is tested first, so
    // a condition that already holds returns without sleeping.
    const os::Tick deadline = os::getTime() + os::secondsToTicks(10);
    while (!pred())
    {
        if (os::getTime() > deadline)
            return false;
        os::sleepMilliseconds(1);
    }
    return true;
}

TEST(OsTime, TickConversionsUseTheConsoleTimerClock)
{
    EXPECT_EQ(os::TIMER_CLOCK, 60750000u);
    EXPECT_EQ(os::millisecondsToTicks(1000), os::secondsToTicks(1));
    // A millisecond is exactly 60750 ticks, so the round trip may lose nothing.
    EXPECT_EQ(os::ticksToMilliseconds(os::millisecondsToTicks(1234)), 1234);
    // The remote speaker's period: 6666667 ns.
    EXPECT_EQ(os::nanosecondsToTicks(6666667), os::TIMER_CLOCK / 125000 * 6666667 / 8000);
    const os::Tick a = os::getTime();
    os::sleepMilliseconds(5);
    EXPECT_GE(os::getTime() - a, os::millisecondsToTicks(5));
}

// The main thread holds the mutex twice when it waits. If the wait released one level only, the
// helper would block in lockMutex, never signal, and the wait would time out. The signal cannot
// come too early, because the helper needs the mutex, which is held from before its resume until
// the wait lets go.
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
    // The wait must take back both levels, which the two unlocks below then release.
    EXPECT_EQ(mutex.count, 2u);
    os::unlockMutex(mutex);
    os::unlockMutex(mutex);
    // Starts non-null so that the null check shows that joinThread stored the thread's result.
    void* result = reinterpret_cast<void*>(1);
    EXPECT_TRUE(os::joinThread(t, &result));
    EXPECT_EQ(result, nullptr);
}

TEST(OsThread, NothingRunsBeforeResumeAndJoinGivesTheResult)
{
    std::atomic<int> ran{0};
    os::Thread t;
    ASSERT_TRUE(os::createThread(t, [](void* arg) -> void* {
        static_cast<std::atomic<int>*>(arg)->fetch_add(1);
        return arg;
    }, &ran, 0, 16, false));
    // Gives a thread that wrongly started on creation time to show itself in the count.
    os::sleepMilliseconds(20);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(os::isThreadSuspended(t));
    EXPECT_FALSE(os::isThreadTerminated(t));

    os::resumeThread(t);
    void* result = nullptr;
    ASSERT_TRUE(os::joinThread(t, &result));
    EXPECT_EQ(result, &ran);
    EXPECT_EQ(ran.load(), 1);
    // The handle still answers after the join; it stays usable until releaseThread.
    EXPECT_TRUE(os::isThreadTerminated(t));
    EXPECT_FALSE(os::joinThread(t)); // joined once only
    os::resumeThread(t);             // terminated: nothing happens
    os::releaseThread(t);
}

// The count follows the thread's affinity as `taskset` or a cpuset sets it,
// not the machine's cores: one core allowed counts 1, two count 2.
TEST(OsThread, HostCoreCountIsTheCoresTheThreadMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Pid 0 means the calling thread, whose mask is saved here to be put back at the end.
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    EXPECT_EQ(os::hostCoreCount(), u32(CPU_COUNT(&allowed)));
    // Takes at most two of the allowed cores. Where one core is allowed, the loop below checks the
    // count of 1 and stops.
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
        if (CPU_ISSET(c, &allowed))
            cores.push_back(c);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (size_t i = 0; i < cores.size(); ++i)
    {
        // The mask grows by one core each pass, so pass 0 expects 1 and pass 1 expects 2. It holds
        // allowed cores only, which the kernel accepts.
        CPU_SET(cores[i], &fewer);
        ASSERT_EQ(sched_setaffinity(0, sizeof(fewer), &fewer), 0);
        EXPECT_EQ(os::hostCoreCount(), u32(i + 1));
    }
    // Threads inherit the mask of the thread that creates them, so leaving it narrowed would
    // confine those of later tests as well.
    ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
    EXPECT_EQ(os::hostCoreCount(), u32(CPU_COUNT(&allowed)));
}

TEST(OsThread, ReleasedBeforeResumeNeverRuns)
{
    // Static because the thread function captures nothing and is given a null argument.
    static std::atomic<int> ran{0};
    os::Thread t;
    ASSERT_TRUE(os::createThread(t, [](void*) -> void* {
        ran.fetch_add(1);
        return nullptr;
    }, nullptr, 0, 16, false));
    os::releaseThread(t);
    EXPECT_FALSE(t.control);
    os::sleepMilliseconds(20);
    EXPECT_EQ(ran.load(), 0);
}

TEST(OsThread, DetachedThreadIsWaitedForNotJoined)
{
    os::Thread t;
    std::atomic<bool> go{false};
    // The last argument makes the thread detached. It spins until the flag is set, so the checks
    // below know that it is still running.
    ASSERT_TRUE(os::createThread(t, [](void* arg) -> void* {
        auto* flag = static_cast<std::atomic<bool>*>(arg);
        while (!flag->load())
            os::sleepMilliseconds(1);
        return nullptr;
    }, &go, 0, 16, true));
    os::resumeThread(t);
    // Must refuse at once: the thread cannot end before go is set, so a join that waited would
    // hang here.
    EXPECT_FALSE(os::joinThread(t));
    EXPECT_FALSE(os::waitThreadEnd(t, os::millisecondsToTicks(10)));
    // Has to come before the unlimited wait, which ends when the thread does. That wait also keeps
    // the local flag alive for as long as the thread reads it.
    go = true;
    // "Forever" as the largest tick count must neither overflow nor time out at once.
    EXPECT_TRUE(os::waitThreadEnd(t, LLONG_MAX));
    EXPECT_TRUE(os::isThreadTerminated(t));
    os::releaseThread(t);
}

// Smaller numbers mean higher priority, so 99 is clamped to PRIORITY_MIN and -5 to PRIORITY_MAX.
TEST(OsThread, PriorityIsClampedAndIdsAreSmallAndDistinct)
{
    os::Thread t;
    static u32 childId = 0;
    ASSERT_TRUE(os::createThread(t, [](void*) -> void* {
        childId = os::getCurrentThreadId();
        // Asked twice, as an id must stay the same for the life of its thread.
        EXPECT_EQ(os::getCurrentThreadId(), childId);
        return nullptr;
    }, nullptr, 0, 99, false));
    EXPECT_EQ(os::getThreadPriority(t), os::PRIORITY_MIN);
    os::setThreadPriority(t, -5);
    EXPECT_EQ(os::getThreadPriority(t), os::PRIORITY_MAX);
    os::resumeThread(t);
    ASSERT_TRUE(os::joinThread(t));
    const u32 self = os::getCurrentThreadId();
    EXPECT_NE(self, 0u);
    EXPECT_NE(childId, 0u);
    EXPECT_NE(childId, self);
    EXPECT_EQ(os::getCurrentThreadId(), self);
    os::releaseThread(t);
    // A released handle has no thread left, and the query answers -1.
    EXPECT_EQ(os::getThreadPriority(t), -1);
}

TEST(OsThread, SpecificPointersArePerThread)
{
    int mainValue = 0;
    os::setThreadSpecific(0, &mainValue);
    os::setThreadSpecific(os::THREAD_SPECIFIC_COUNT, &mainValue); // out of range: ignored

    // Filled in by the child and read after the join, so it needs no atomics. The two own fields
    // give the child addresses that differ from the main thread's value.
    struct Seen
    {
        void* before[2];
        void* after[2];
        int own[2];
    } seen{};
    os::Thread t;
    ASSERT_TRUE(os::createThread(t, [](void* arg) -> void* {
        auto* s = static_cast<Seen*>(arg);
        for (s32 i = 0; i < 2; ++i)
        {
            s->before[i] = os::getThreadSpecific(i);
            os::setThreadSpecific(i, &s->own[i]);
            s->after[i] = os::getThreadSpecific(i);
        }
        return nullptr;
    }, &seen, 0, 16, false));
    os::resumeThread(t);
    ASSERT_TRUE(os::joinThread(t));
    os::releaseThread(t);

    EXPECT_EQ(seen.before[0], nullptr);
    EXPECT_EQ(seen.before[1], nullptr);
    EXPECT_EQ(seen.after[0], &seen.own[0]);
    EXPECT_EQ(seen.after[1], &seen.own[1]);
    // The child stored its own pointer in slot 0 too, and that must not show here.
    EXPECT_EQ(os::getThreadSpecific(0), &mainValue);
    EXPECT_EQ(os::getThreadSpecific(-1), nullptr);
    EXPECT_EQ(os::getThreadSpecific(os::THREAD_SPECIFIC_COUNT), nullptr);
    // The slot outlives this test but mainValue does not, so the pointer is cleared.
    os::setThreadSpecific(0, nullptr);
}

TEST(OsThreadQueue, OneWakeupReleasesEverySleeperAndSleepTimesOut)
{
    os::ThreadQueue queue;
    os::initThreadQueue(queue);
    // Nobody wakes the queue, so false here means timed out. The sleepers below rely on that to
    // count real wake-ups only.
    EXPECT_FALSE(os::sleepThreadTimeout(queue, os::millisecondsToTicks(10)));

    struct Shared
    {
        os::ThreadQueue* queue;
        std::atomic<int> sleeping{0};
        std::atomic<int> woken{0};
    } shared{&queue};
    constexpr int SLEEPERS = 3;
    std::vector<os::Thread> threads(SLEEPERS);
    for (os::Thread& t : threads)
    {
        ASSERT_TRUE(os::createThread(t, [](void* arg) -> void* {
            auto* s = static_cast<Shared*>(arg);
            // Counted before the wait begins, so a count of three shows that the threads are about
            // to sleep, not that they are asleep.
            s->sleeping.fetch_add(1);
            if (os::sleepThreadTimeout(*s->queue, os::secondsToTicks(10)))
                s->woken.fetch_add(1);
            return nullptr;
        }, &shared, 0, 16, false));
        os::resumeThread(t);
    }
    ASSERT_TRUE(eventually([&] { return shared.sleeping.load() == SLEEPERS; }));
    os::sleepMilliseconds(50); // let the last one reach its wait
    os::wakeupThread(queue);
    for (os::Thread& t : threads)
    {
        EXPECT_TRUE(os::joinThread(t));
        os::releaseThread(t);
    }
    EXPECT_EQ(shared.woken.load(), SLEEPERS);
}

// Passed as the context of an alarm and written by its handler while the test thread reads it,
// hence the atomics. handlerMilliseconds is plain and must be set before the alarm is armed.
struct AlarmProbe
{
    std::atomic<int> fired{0};
    std::atomic<bool> inHandler{false};
    std::atomic<os::Alarm*> owner{nullptr};
    u32 handlerMilliseconds = 0;

    static void handler(os::Alarm* alarm, void* context)
    {
        auto* probe = static_cast<AlarmProbe*>(context);
        probe->inHandler = true;
        // Stored before the count goes up, so a test that has seen fired change can read the
        // owner.
        probe->owner = alarm;
        if (probe->handlerMilliseconds)
            os::sleepMilliseconds(probe->handlerMilliseconds);
        probe->fired.fetch_add(1);
        // Cleared last: once inHandler reads false after a cancel, the count already includes that
        // run.
        probe->inHandler = false;
    }
};

TEST(OsAlarm, OneShotFiresOnceWithItsOwnerAndContext)
{
    AlarmProbe probe;
    os::Alarm alarm;
    os::createAlarm(alarm);
    EXPECT_FALSE(os::isAlarmArmed(alarm));
    os::setAlarm(alarm, os::millisecondsToTicks(5), AlarmProbe::handler, &probe);
    ASSERT_TRUE(eventually([&] { return probe.fired.load() == 1; }));
    EXPECT_EQ(probe.owner.load(), &alarm);
    // The count rises inside the handler, so this expects a one-shot alarm to be disarmed before
    // its handler runs.
    EXPECT_FALSE(os::isAlarmArmed(alarm));
    os::sleepMilliseconds(20);
    EXPECT_EQ(probe.fired.load(), 1);
}

TEST(OsAlarm, CancelledBeforeItsTimeNeverFires)
{
    AlarmProbe probe;
    os::Alarm alarm;
    // Far enough ahead that a loaded machine cannot reach it before the cancel.
    os::setAlarm(alarm, os::millisecondsToTicks(400), AlarmProbe::handler, &probe);
    EXPECT_TRUE(os::isAlarmArmed(alarm));
    os::cancelAlarm(alarm);
    EXPECT_FALSE(os::isAlarmArmed(alarm));
    // Sleeps past the 400 ms mark, so an alarm that survived the cancel would have fired by now.
    os::sleepMilliseconds(450);
    EXPECT_EQ(probe.fired.load(), 0);

    // "Never" as the largest delay must not overflow the fire time.
    os::setAlarm(alarm, LLONG_MAX, AlarmProbe::handler, &probe);
    // Current time plus LLONG_MAX would wrap to a time long past and fire at once; the short sleep
    // below leaves room for that to show.
    EXPECT_TRUE(os::isAlarmArmed(alarm));
    os::sleepMilliseconds(5);
    os::cancelAlarm(alarm);
    EXPECT_EQ(probe.fired.load(), 0);
}

TEST(OsAlarm, PeriodicKeepsFiringAndNoHandlerRunsAfterCancelReturns)
{
    AlarmProbe probe;
    probe.handlerMilliseconds = 2; // long enough that cancel often lands inside it
    os::Alarm alarm;
    // The first firing is due immediately. With a 1 ms period and a 2 ms handler, the handler is
    // running nearly all the time.
    os::setPeriodicAlarm(alarm, os::getTime(), os::millisecondsToTicks(1), AlarmProbe::handler, &probe);
    ASSERT_TRUE(eventually([&] { return probe.fired.load() >= 3; }));
    EXPECT_TRUE(os::isAlarmArmed(alarm));
    // Waits for a handler in progress so that the cancel is likely to meet one and has to wait for
    // it to finish.
    ASSERT_TRUE(eventually([&] { return probe.inHandler.load(); }));
    os::cancelAlarm(alarm);
    EXPECT_FALSE(probe.inHandler.load());
    // Read after the cancel, when the count must be final; any later handler would raise it.
    const int firedAtCancel = probe.fired.load();
    os::sleepMilliseconds(20);
    EXPECT_EQ(probe.fired.load(), firedAtCancel);
    EXPECT_FALSE(os::isAlarmArmed(alarm));
}

TEST(OsAlarm, LatePeriodicAlarmSkipsMissedPeriodsInsteadOfBursting)
{
    AlarmProbe probe;
    os::Alarm alarm;
    const os::Tick period = os::millisecondsToTicks(1);
    const os::Tick armed = os::getTime();
    // Started a second ago: a thousand periods are already missed.
    os::setPeriodicAlarm(alarm, armed - os::secondsToTicks(1), period, AlarmProbe::handler, &probe);
    ASSERT_TRUE(eventually([&] { return probe.fired.load() >= 1; }));
    os::sleepMilliseconds(10);
    os::cancelAlarm(alarm);
    const os::Tick elapsed = os::getTime() - armed;
    // Allows one firing per period since arming, plus two for the overdue one and for rounding.
    // After about 10 ms the limit is near 12, while catching up on missed periods would give about
    // a thousand.
    EXPECT_LE(probe.fired.load(), elapsed / period + 2);
}

TEST(OsMessageQueue, OrderJamAndNonBlockingAnswers)
{
    os::MessageQueue queue;
    os::initMessageQueue(queue, 3);
    // Messages are pointer-sized values that the queue passes on, so small integers serve as
    // recognisable ones and are not dereferenced.
    auto msg = [](uPtr v) { return reinterpret_cast<os::Message>(v); };
    os::Message m = nullptr;

    EXPECT_FALSE(os::receiveMessage(queue, &m, false)); // empty
    EXPECT_TRUE(os::sendMessage(queue, msg(1), false));
    EXPECT_TRUE(os::sendMessage(queue, msg(2), false));
    EXPECT_TRUE(os::jamMessage(queue, msg(9), false)); // goes in front
    EXPECT_FALSE(os::sendMessage(queue, msg(3), false)); // full
    // Jamming changes the position, not the capacity: a full queue refuses it as well.
    EXPECT_FALSE(os::jamMessage(queue, msg(3), false));

    // The jammed 9 comes out first, then 1 and 2 in the order they were sent.
    const uPtr expected[] = {9, 1, 2};
    for (uPtr e : expected)
    {
        ASSERT_TRUE(os::receiveMessage(queue, &m, false));
        EXPECT_EQ(m, msg(e));
    }
    EXPECT_FALSE(os::receiveMessage(queue, &m, false));

    os::MessageQueue never; // not initialised: refused, not a crash
    EXPECT_FALSE(os::sendMessage(never, msg(1), false));
    EXPECT_FALSE(os::receiveMessage(never, &m, false));
}

TEST(OsMessageQueue, BlockingReceiveAndSendWaitForTheOtherSide)
{
    os::MessageQueue queue;
    // With room for one message, the sender has to block whenever it gets ahead of the receiver,
    // and the receiver blocks whenever the queue is empty.
    os::initMessageQueue(queue, 1);
    os::Thread t;
    ASSERT_TRUE(os::createThread(t, [](void* arg) -> void* {
        auto* q = static_cast<os::MessageQueue*>(arg);
        for (uPtr i = 1; i <= 3; ++i)
            os::sendMessage(*q, reinterpret_cast<os::Message>(i), true); // blocks while full
        return nullptr;
    }, &queue, 0, 16, false));
    os::resumeThread(t);
    for (uPtr i = 1; i <= 3; ++i)
    {
        os::Message m = nullptr;
        ASSERT_TRUE(os::receiveMessage(queue, &m, true));
        EXPECT_EQ(m, reinterpret_cast<os::Message>(i));
    }
    EXPECT_TRUE(os::joinThread(t));
    os::releaseThread(t);
}

} // namespace

TEST(OsInterrupts, OneRecursiveLockThatExcludesOtherThreads)
{
    // The return value tells whether interrupts were enabled before, and is what the matching
    // restoreInterrupts takes. The depth here goes 1, 2, back to 1 at restore(false) and to 0 at
    // restore(true), which is when the callback may enter.
    EXPECT_TRUE(os::disableInterrupts());
    EXPECT_FALSE(os::disableInterrupts()) << "nested: already disabled";
    std::atomic<bool> entered{false};
    std::thread callback([&entered] {
        os::InterruptsOff off;
        entered = true;
    });
    os::sleepMilliseconds(20);
    EXPECT_FALSE(entered.load()) << "a callback ran while interrupts were disabled";
    os::restoreInterrupts(false);
    os::sleepMilliseconds(20);
    EXPECT_FALSE(entered.load()) << "released before the outer restore";
    os::restoreInterrupts(true);
    // Comes after the outer restore, as the callback cannot finish while this thread holds the
    // lock.
    callback.join();
    EXPECT_TRUE(entered.load());
    os::restoreInterrupts(true);  // unmatched: ignored, nothing released twice
}

TEST(OsInterrupts, SleepingOnAQueueEnablesThemUntilTheWakeUp)
{
    // The sleeper checks its condition with interrupts disabled, then sleeps;
    // the waker (an interrupt callback) can only run while it sleeps, and the
    // sleeper has them disabled again, as deep as before, when it wakes.
    os::ThreadQueue queue;
    os::initThreadQueue(queue);
    std::atomic<bool> ready{false};
    std::atomic<bool> woke{false};
    std::atomic<bool> nestedAfterWake{false};
    std::atomic<bool> excludedAfterWake{false};
    std::atomic<bool> taken{false};
    std::thread sleeper([&] {
        // Declared outside the locked block so that it can be joined after the block ends. Joining
        // inside would deadlock, because that thread waits for the lock held there.
        std::thread other;
        {
            os::InterruptsOff outer;
            os::InterruptsOff inner;
            // Set with the lock already held, so the waker cannot slip in between the check of
            // woke and the sleep.
            ready = true;
            while (!woke.load())
                os::sleepThread(queue);
            // Probes the state: false means that interrupts were already disabled on waking.
            // Restoring with the same value undoes the probe without changing the depth.
            const bool first = os::disableInterrupts();
            os::restoreInterrupts(first);
            nestedAfterWake = !first;
            other = std::thread([&taken] {
                os::InterruptsOff off;
                taken = true;
            });
            os::sleepMilliseconds(20);
            // The other thread had 20 ms to take the lock; if it is still waiting, the wake-up
            // really brought the exclusion back.
            excludedAfterWake = !taken.load();
        }
        other.join();
    });
    while (!ready.load())
        os::sleepMilliseconds(1);
    {
        os::InterruptsOff callback;  // waits forever if the sleeper kept them
        woke = true;
        // Wakes the queue with the lock held, so the sleeper can go on only after this block ends.
        os::wakeupThread(queue);
    }
    sleeper.join();
    EXPECT_TRUE(nestedAfterWake.load());
    EXPECT_TRUE(excludedAfterWake.load());
    // Shows that leaving both scopes released every level, including those taken back on waking.
    EXPECT_TRUE(taken.load());
}

// GoogleTest runs the statement in a child process and matches the pattern against its stderr. It
// also runs suites named with the DeathTest suffix ahead of the others, before those have started
// threads.
TEST(OsPanicDeathTest, StopsWithTheMessageAndTheSource)
{
    EXPECT_DEATH(os::panic("GFXAdapter_WII", "queue overflow"), "panic in GFXAdapter_WII: queue overflow");
}
