/*
 * Exercises the thread manager with real host threads: creation from a settings row, the list of
 * managed threads, reclaiming of finished ones and teardown with a time limit. The fixture makes a
 * manager for each test and restores the shared table of thread ids afterwards. The thread
 * functions end at once, on a stop request or on a flag, which lets a test decide which threads
 * are still running when it calls the manager. Sleepers and settings live on the test's stack, so
 * their threads must be stopped before the test returns.
 */
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/QAN_THREAD_EVENT.h"
#include "core/system/Synchronize.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace
{

using namespace QAN;

// Waits (bounded) until `done` answers true.
template <typename F>
bool eventually(F done, u32 milliseconds = 5000)
{
    // Polls once a millisecond, so the limit counts sleeps and the real time may be longer. The
    // final call after the loop takes in a change made during the last sleep.
    for (u32 i = 0; i < milliseconds; ++i)
    {
        if (done())
            return true;
        os::sleepMilliseconds(1);
    }
    return done();
}

u32 returnAtOnce(void*) { return 0; }

// Blocks on its wake event until a stop request, as well-behaved engine
// threads do.
struct Sleeper
{
    QAN_THREAD_EVENT wake;
    std::atomic<bool> sawStop{false};
    Sleeper() { wake.init("sleeper", 0); }
    static u32 run(void* argument)
    {
        Sleeper* self = static_cast<Sleeper*>(argument);
        // The wait has a limit because the wake event is handed to the thread only after it has
        // started. If a wake-up is missed, the stop request is still seen within about a second.
        while (!Thread::isCurrentThreadStopRequested())
            self->wake.waitTimeout(1000);
        // Set only after the loop has ended, so a true value shows that the thread obeyed the
        // request and was not merely abandoned.
        self->sawStop = true;
        return 0;
    }
};

// Ignores stop requests until the test releases it.
std::atomic<bool> s_releaseStubborn{false};
// Both flags are globals and not test locals, because the manager may let go of this thread while
// it is still running and it must not touch a stack frame that is gone.
std::atomic<bool> s_stubbornEnded{false};
u32 stubborn(void*)
{
    while (!s_releaseStubborn.load())
        os::sleepMilliseconds(1);
    s_stubbornEnded = true;
    return 0;
}

// The manager records the main thread in row 0 and threads write their rows'
// ids: the table is put back so other suites see it untouched.
class ThreadManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (s32 i = 0; i < eThreadId_count; ++i)
            m_ids[i] = ThreadSettings::m_settings[i].m_threadID.load();
        m_manager = new (MemoryId::mId_System) QAN_ThreadManager();
    }
    // The manager goes first: its threads may write ids until they have stopped, and restoring the
    // table earlier could be overwritten. Tests that delete the manager themselves set the pointer
    // to null.
    void TearDown() override
    {
        deleteCategory(m_manager);
        for (s32 i = 0; i < eThreadId_count; ++i)
            ThreadSettings::m_settings[i].m_threadID = m_ids[i];
    }

    // Makes settings that belong to no table row, hence eThreadId_invalid. A thread keeps the
    // address of its settings, so the returned object must stay in scope for as long as the thread
    // exists.
    static ThreadSettings settings(const char* name, bbool autoDestroy)
    {
        return ThreadSettings(name, Thread_HardwareThread1, Thread_Priority_Normal, 0, 0, 0, 65536, eThreadId_invalid, 0,
                              0, autoDestroy);
    }

    QAN_ThreadManager* m_manager = nullptr;
    u32 m_ids[eThreadId_count] = {};
};

TEST_F(ThreadManagerTest, RegistersAsSingletonAndRecordsMainThread)
{
    EXPECT_EQ(ThreadManager::getptr(), m_manager);
    // The constructor ran in SetUp on this same thread, so the id stored in the main-thread row
    // has to be the caller's.
    EXPECT_EQ(ThreadSettings::m_settings[eThreadId_mainThread].m_threadID.load(), Synchronize::getCurrentThreadId());
    deleteCategory(m_manager);
    m_manager = nullptr;
    EXPECT_EQ(ThreadManager::getptr(), nullptr);
}

TEST_F(ThreadManagerTest, CreatesFromTableRowListsAndDestroys)
{
    ThreadSettings& row = ThreadSettings::m_settings[eThreadId_MotionUpdateThread];
    // Wiped first, so that the wait below sees the new thread write its own id and not one left
    // from earlier.
    row.m_threadID = ThreadSettings::INVALID_THREAD_ID;
    Sleeper sleeper;
    Thread* thread = m_manager->createThread(&Sleeper::run, &sleeper, row);
    ASSERT_NE(thread, nullptr);
    thread->setWakeEvent(&sleeper.wake);
    EXPECT_EQ(thread->m_settings, &row);
    EXPECT_EQ(thread->m_ePriority, row.m_priority);
    EXPECT_EQ(thread->m_eThreadAffinity, row.m_hwId);
    EXPECT_TRUE(eventually([&] { return row.m_threadID.load() != ThreadSettings::INVALID_THREAD_ID; }));

    vector<Thread*> listed = m_manager->getThreads();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], thread);

    // A thread without auto-destroy stays listed while it runs.
    m_manager->CheckActiveThreads();
    EXPECT_EQ(m_manager->getThreads().size(), 1u);

    // No polling is needed afterwards: destroyThread returns only once the thread has ended, so
    // sawStop can be read straight away.
    m_manager->destroyThread(thread);
    EXPECT_TRUE(sleeper.sawStop.load());
    EXPECT_TRUE(m_manager->getThreads().empty());
}

TEST_F(ThreadManagerTest, ReclaimsOneFinishedAutoDestroyThreadPerCheckInOrder)
{
    ThreadSettings autoA = settings("autoA", 1);
    ThreadSettings autoB = settings("autoB", 1);
    // Created between the two auto-destroy threads, so the list order shows that reclaiming skips
    // it and leaves the remaining order alone.
    ThreadSettings kept = settings("kept", 0);
    Thread* a = m_manager->createThread(&returnAtOnce, nullptr, autoA);
    Thread* keptThread = m_manager->createThread(&returnAtOnce, nullptr, kept);
    Thread* b = m_manager->createThread(&returnAtOnce, nullptr, autoB);
    ASSERT_TRUE(a && b && keptThread);
    ASSERT_TRUE(eventually([&] { return a->m_Active.load() == 0 && b->m_Active.load() == 0; }));
    ASSERT_TRUE(eventually([&] { return keptThread->isTerminated(); }));

    // Both auto-destroy threads have finished, but one check removes only the first in the list,
    // which leaves kept and autoB. The pointer a must not be used from here on.
    m_manager->CheckActiveThreads();
    vector<Thread*> listed = m_manager->getThreads();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], keptThread);
    EXPECT_EQ(listed[1], b);

    m_manager->CheckActiveThreads();
    listed = m_manager->getThreads();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], keptThread);

    // A finished thread without auto-destroy waits for its owner.
    m_manager->CheckActiveThreads();
    EXPECT_EQ(m_manager->getThreads().size(), 1u);
    m_manager->destroyThread(keptThread);
    EXPECT_TRUE(m_manager->getThreads().empty());
}

TEST_F(ThreadManagerTest, FailedCreationAndUnknownThreadsLeaveTheListAlone)
{
    ThreadSettings good = settings("good", 0);
    Sleeper sleeper;
    Thread* listed = m_manager->createThread(&Sleeper::run, &sleeper, good);
    ASSERT_NE(listed, nullptr);
    listed->setWakeEvent(&sleeper.wake);
    {
        LogSilencer silencer;
        EXPECT_EQ(m_manager->createThread(nullptr, nullptr, good), nullptr);
        ThreadSettings badRow = settings("badRow", 0);
        // One past the last valid row, the smallest index that has to be refused.
        badRow.m_engineIndex = static_cast<eThreadId>(eThreadId_count);
        EXPECT_EQ(m_manager->createThread(&returnAtOnce, nullptr, badRow), nullptr);
        EXPECT_GE(silencer.count(), 2u);
    }
    // Started directly, never through the manager: never listed or reclaimed.
    ThreadSettings direct = settings("direct", 1);
    // A Thread on the stack, finished and marked auto-destroy. If the manager reclaimed it, it
    // would delete an object it never allocated, so only listed threads may be considered.
    Thread outside;
    ASSERT_TRUE(outside.create(&returnAtOnce, nullptr, direct));
    ASSERT_TRUE(eventually([&] { return outside.m_Active.load() == 0; }));
    // Removing a thread that was never listed, and passing null to any of these calls, must leave
    // the one real entry in place.
    m_manager->unregisterThread(&outside);
    m_manager->unregisterThread(nullptr);
    m_manager->registerThread(nullptr);
    m_manager->destroyThread(nullptr);
    m_manager->CheckActiveThreads();

    vector<Thread*> threads = m_manager->getThreads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0], listed);
    m_manager->destroyThread(listed);
}

TEST_F(ThreadManagerTest, TeardownStopsEveryThreadWithinItsTimeOut)
{
    // Statics keep their values when the test is repeated in one process, so both flags are
    // cleared before the thread starts.
    s_releaseStubborn = false;
    s_stubbornEnded = false;
    ThreadSettings stubbornSettings = settings("stubborn", 0);
    ThreadSettings sleeperSettings = settings("sleeper", 0);
    Sleeper sleeper;
    // The stubborn thread is created first, so it can use up the shared budget; the sleeper behind
    // it must still receive its stop.
    ASSERT_NE(m_manager->createThread(&stubborn, nullptr, stubbornSettings), nullptr);
    Thread* polite = m_manager->createThread(&Sleeper::run, &sleeper, sleeperSettings);
    ASSERT_NE(polite, nullptr);
    polite->setWakeEvent(&sleeper.wake);

    constexpr u32 budget = 100;
    const auto start = std::chrono::steady_clock::now();
    u32 stuck = 0;
    {
        LogSilencer silencer;
        stuck = m_manager->stopAllThreads(budget);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Released only after the time has been taken, so the thread really was stuck for the whole
    // call.
    s_releaseStubborn = true;

    // The return value counts the threads that did not end in time. The list is emptied all the
    // same, the stuck one included.
    EXPECT_EQ(stuck, 1u);
    EXPECT_TRUE(sleeper.sawStop.load());
    EXPECT_TRUE(m_manager->getThreads().empty());
    // Bounded: the shared budget plus the one wait Thread itself makes before
    // letting go of a host thread that does not end (a hang would never get
    // here; the margin only absorbs a loaded machine).
    EXPECT_LT(elapsed, std::chrono::milliseconds(budget + Thread::STOP_TIMEOUT_MS + 5000));
    // Waits for the abandoned thread to end, so that it does not run on into later tests.
    EXPECT_TRUE(eventually([] { return s_stubbornEnded.load(); }));
}

TEST_F(ThreadManagerTest, DestructorStopsThreadsThatNeverFinishOnTheirOwn)
{
    ThreadSettings sleeperSettings = settings("sleeper", 0);
    ThreadSettings autoSettings = settings("auto", 1);
    Sleeper sleeper;
    Thread* thread = m_manager->createThread(&Sleeper::run, &sleeper, sleeperSettings);
    ASSERT_NE(thread, nullptr);
    thread->setWakeEvent(&sleeper.wake);
    // This thread finishes by itself, but no check ever reclaims it, so the destructor has to deal
    // with a finished thread as well as a waiting one.
    ASSERT_NE(m_manager->createThread(&returnAtOnce, nullptr, autoSettings), nullptr);

    deleteCategory(m_manager);
    m_manager = nullptr;
    EXPECT_TRUE(sleeper.sawStop.load());
}

TEST(ThreadManagerNames, PriorityAndAffinityNames)
{
    struct Case
    {
        s32 value;
        const char* priority;
        const char* affinity;
    };
    // There are seven priorities and eight hardware threads, so value 7 has an affinity name but
    // no priority name. -1 and 8 lie outside both ranges and give empty names.
    const Case cases[] = {
        {-1, "", ""},
        {0, "Thread_Priority_Idle", "Thread_HardwareThread0"},
        {1, "Thread_Priority_Lowest", "Thread_HardwareThread1"},
        {2, "Thread_Priority_BelowNormal", "Thread_HardwareThread2"},
        {3, "Thread_Priority_Normal", "Thread_HardwareThread3"},
        {4, "Thread_Priority_AboveNormal", "Thread_HardwareThread4"},
        {5, "Thread_Priority_Highest", "Thread_HardwareThread5"},
        {6, "Thread_Priority_TimeCritical", "Thread_HardwareThread6"},
        {7, "", "Thread_HardwareThread7"},
        {8, "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(QAN_ThreadManager::getPriorityName(static_cast<Thread_Priority>(c.value)).cStr(), c.priority)
            << c.value;
        EXPECT_STREQ(QAN_ThreadManager::getAffinityName(static_cast<Thread_HardwareThreadId>(c.value)).cStr(),
                     c.affinity)
            << c.value;
    }
}

} // namespace
