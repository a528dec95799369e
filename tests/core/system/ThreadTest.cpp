#include "core/Log.h"
#include "core/memory/WII/MEM_Manager.h"
#include "core/system/QAN_THREAD_EVENT.h"
#include "core/system/Synchronize.h"
#include "core/system/Thread.h"
#include "core/system/ThreadInfo.h"
#include "core/system/ThreadSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{

using namespace QAN;

// Tests start threads on real rows of the table; the rows' thread ids are put
// back afterwards so that other suites still see an untouched table.
class ThreadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (s32 i = 0; i < eThreadId_count; ++i)
            m_ids[i] = ThreadSettings::m_settings[i].m_threadID.load();
    }
    void TearDown() override
    {
        for (s32 i = 0; i < eThreadId_count; ++i)
            ThreadSettings::m_settings[i].m_threadID = m_ids[i];
    }

    u32 m_ids[eThreadId_count] = {};
};

// What a thread saw of itself, while running and after its function returned.
struct Probe
{
    std::atomic<s32> index{-2};
    std::atomic<u32> id{0};
    std::atomic<s32> indexAtExit{-2};
};

// Destroyed when the host thread exits, that is after the engine's entry
// function has cleaned up: it reads what the thread reports then.
struct ExitReader
{
    Probe* probe = nullptr;
    ~ExitReader()
    {
        if (probe)
            probe->indexAtExit = ThreadInfo::getThreadEngineIndex();
    }
};
thread_local ExitReader t_exitReader;

u32 recordSelf(void* arg)
{
    auto* probe = static_cast<Probe*>(arg);
    probe->index = ThreadInfo::getThreadEngineIndex();
    probe->id = Synchronize::getCurrentThreadId();
    return 7;
}

// Only for joinable threads: join then waits for the host thread's exit, so
// the probe outlives the reader.
u32 recordSelfAndExit(void* arg)
{
    t_exitReader.probe = static_cast<Probe*>(arg);
    return recordSelf(arg);
}

TEST_F(ThreadTest, EngineThreadsKnowTheirIndexAndRecordTheirId)
{
    struct Case
    {
        eThreadId row;
        s32 expectedIndex;
    };
    const Case cases[] = {
        {eThreadId_FileWatcher, eThreadId_FileWatcher},                               // detached
        {eThreadId_MotionUpdateThread, eThreadId_MotionUpdateThread},                 // joinable
        {eThreadId_BundleFileGarbageCollector, eThreadId_BundleFileGarbageCollector}, // last row
        {eThreadId_WiiNetwork, -1},                                                   // row without TLS
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        Probe probe;
        Thread thread;
        ASSERT_TRUE(thread.create(recordSelf, &probe, ThreadSettings::m_settings[c.row]));
        ASSERT_TRUE(thread.join());
        EXPECT_EQ(probe.index.load(), c.expectedIndex);
        EXPECT_NE(probe.id.load(), Synchronize::getCurrentThreadId());
        // Every row records its thread, with or without TLS.
        EXPECT_EQ(ThreadSettings::m_settings[c.row].m_threadID.load(), probe.id.load());
        EXPECT_EQ(thread.m_settings, &ThreadSettings::m_settings[c.row]);
        EXPECT_EQ(os::getThreadPriority(thread.m_systhread),
                  Thread::mapPriority(ThreadSettings::m_settings[c.row].m_priority));
    }
}

TEST_F(ThreadTest, ThreadOutsideTheTableReportsMinusOneAndTouchesNoRow)
{
    ThreadSettings sd("SDCard", Thread_HardwareThread0, Thread_Priority_Normal, 0, 0, 0, 0, eThreadId_invalid, 1, 0, 1);
    Probe probe;
    Thread thread;
    ASSERT_TRUE(thread.create(recordSelf, &probe, sd));
    ASSERT_TRUE(thread.join());
    EXPECT_EQ(probe.index.load(), -1);
    for (s32 i = 0; i < eThreadId_count; ++i)
        EXPECT_EQ(ThreadSettings::m_settings[i].m_threadID.load(), m_ids[i]) << "row " << i;
    EXPECT_EQ(sd.m_threadID.load(), 0xFFFFFFFFu);
}

TEST_F(ThreadTest, AfterItsFunctionTheThreadReportsMinusOneAndOnlyAutoDestroyGoesInactive)
{
    struct Case
    {
        eThreadId row; // joinable rows, so that join waits for the host thread's exit
        bbool activeAfter;
    };
    const Case cases[] = {
        {eThreadId_NetworkPollStatus, 0}, // autoDestroy
        {eThreadId_MotionUpdateThread, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        Probe probe;
        Thread thread;
        ASSERT_TRUE(thread.create(recordSelfAndExit, &probe, ThreadSettings::m_settings[c.row]));
        ASSERT_TRUE(thread.join());
        EXPECT_EQ(probe.index.load(), static_cast<s32>(c.row));
        EXPECT_EQ(probe.indexAtExit.load(), -1);
        EXPECT_EQ(thread.m_Active.load(), c.activeAfter);
        EXPECT_TRUE(thread.isTerminated());
    }
}

// What the end hook saw; the hook is a plain function, so it reports here.
struct EndSeen
{
    std::atomic<Thread*> thread{nullptr};
    std::atomic<u32> entry{0};          // the flag stack entry the function ran on
    std::atomic<s32> entryUsedAtHook{-1};
    std::atomic<s32> activeAtHook{-1};
    std::atomic<s32> indexAtHook{-2};
};
EndSeen s_endSeen;

u32 noteFlagEntry(void*)
{
    s_endSeen.entry = MEM_Manager::ms_pInstance.load()->m_LS.getValue();
    return 0;
}

void recordEnd()
{
    const u32 entry = s_endSeen.entry.load();
    s_endSeen.entryUsedAtHook = MEM_Manager::ms_pInstance.load()->m_aFlags[entry].m_bIsUsed.load();
    s_endSeen.activeAtHook = s_endSeen.thread.load()->m_Active.load();
    s_endSeen.indexAtHook = ThreadInfo::getThreadEngineIndex();
}

// At the end hook (where bundles are handed over) the flag stack entry is
// free again and an auto-destroying thread is already inactive; the engine
// index is cleared only after it.
TEST_F(ThreadTest, EndHookRunsAfterUnregisteringAndGoingInactive)
{
    struct Restore
    {
        ~Restore() { Thread::setThreadEndHook(nullptr); }
    } restore;
    ASSERT_NE(MEM_Manager::ms_pInstance.load(), nullptr);
    Thread::setThreadEndHook(&recordEnd);
    for (eThreadId row : {eThreadId_NetworkPollStatus, eThreadId_MotionUpdateThread})
    {
        SCOPED_TRACE(row);
        Thread thread;
        s_endSeen.thread = &thread;
        s_endSeen.entry = 0;
        ASSERT_TRUE(thread.create(noteFlagEntry, nullptr, ThreadSettings::m_settings[row]));
        ASSERT_TRUE(thread.join());
        EXPECT_GT(s_endSeen.entry.load(), 0u) << "the thread had an entry of its own";
        EXPECT_EQ(s_endSeen.entryUsedAtHook.load(), 0);
        EXPECT_EQ(s_endSeen.activeAtHook.load(), ThreadSettings::m_settings[row].m_autoDestroy ? 0 : 1);
        EXPECT_EQ(s_endSeen.indexAtHook.load(), static_cast<s32>(row));
    }
}

TEST(ThreadInfo, MainThreadIsZeroOnceRegisteredAndOtherHostThreadsAreMinusOne)
{
    const s32 before = ThreadInfo::getThreadEngineIndex();
    ThreadInfo::registerThreadEngineIndex(0);
    EXPECT_EQ(ThreadInfo::getThreadEngineIndex(), 0);

    s32 other = -2;
    std::thread host([&] { other = ThreadInfo::getThreadEngineIndex(); });
    host.join();
    EXPECT_EQ(other, -1);

    ThreadInfo::unregisterThreadEngineIndex();
    EXPECT_EQ(ThreadInfo::getThreadEngineIndex(), -1);
    if (before != -1)
        ThreadInfo::registerThreadEngineIndex(before);
}

// Waits on its wake event until asked to stop, as engine worker loops do.
u32 cooperativeWorker(void* arg)
{
    auto* event = static_cast<QAN_THREAD_EVENT*>(arg);
    while (!Thread::isCurrentThreadStopRequested())
        event->wait();
    return 0;
}

TEST_F(ThreadTest, StopWakesACooperativeThreadAndReturnsAtOnceWhenFinished)
{
    QAN_THREAD_EVENT work;
    work.init("work", 1);
    Thread worker;
    worker.setWakeEvent(&work);
    ASSERT_TRUE(worker.create(cooperativeWorker, &work, ThreadSettings::m_settings[eThreadId_Mic]));
    EXPECT_FALSE(worker.isStopRequested());
    EXPECT_FALSE(Thread::isCurrentThreadStopRequested()); // the test's own thread is no engine thread
    EXPECT_TRUE(worker.stop(10000));
    EXPECT_TRUE(worker.isStopRequested());
    EXPECT_TRUE(worker.isTerminated());

    Thread quick;
    Probe probe;
    ASSERT_TRUE(quick.create(recordSelf, &probe, ThreadSettings::m_settings[eThreadId_TaskManager]));
    ASSERT_TRUE(quick.join());
    EXPECT_TRUE(quick.stop(0)); // nothing left to wait for
    EXPECT_TRUE(quick.stop(0));

    Thread never;
    EXPECT_TRUE(never.stop(0));
    EXPECT_TRUE(never.join(0));
}

struct Stubborn
{
    std::atomic<bool> release{false};
    std::atomic<bool> sawStop{false};
};

// Ignores stop requests until told otherwise, then reports whether it saw one.
u32 stubbornWorker(void* arg)
{
    auto* s = static_cast<Stubborn*>(arg);
    while (!s->release.load())
        os::sleepMilliseconds(1);
    s->sawStop = Thread::isCurrentThreadStopRequested();
    return 0;
}

TEST_F(ThreadTest, StopGivesUpOnAThreadThatDoesNotReturn)
{
    Stubborn s;
    Thread thread;
    ASSERT_TRUE(thread.create(stubbornWorker, &s, ThreadSettings::m_settings[eThreadId_ClientPollBridge]));
    {
        LogSilencer silence;
        EXPECT_FALSE(thread.stop(20));
        EXPECT_GT(silence.count(), 0u);
    }
    EXPECT_FALSE(thread.isTerminated());
    EXPECT_EQ(thread.m_Active.load(), 1);
    s.release = true;
    EXPECT_TRUE(thread.join());
    EXPECT_TRUE(s.sawStop.load());
}

TEST_F(ThreadTest, DestroyingARunningThreadLetsItFinishSafely)
{
    // Auto-destroying, so the thread writes m_Active when it returns: after the
    // Thread object is gone that write must not happen (the sanitizer watches).
    ThreadSettings settings("Lingering", Thread_HardwareThread0, Thread_Priority_Normal, 0, 0, 0, 0,
                            eThreadId_invalid, 1, 0, 1);
    static Stubborn s;
    s.release = false;
    {
        auto thread = std::make_unique<Thread>();
        ASSERT_TRUE(thread->create(stubbornWorker, &s, settings));
        LogSilencer silence;
        thread.reset(); // waits Thread::STOP_TIMEOUT_MS, then lets the thread go
        EXPECT_GT(silence.count(), 0u);
    }
    s.release = true;
    // The released host thread ends on its own; give it the time to do so.
    for (int i = 0; i < 10000 && !s.sawStop.load(); ++i)
        os::sleepMilliseconds(1);
    EXPECT_TRUE(s.sawStop.load());
    os::sleepMilliseconds(20);
}

TEST_F(ThreadTest, BadSettingsAreRefusedWithAnError)
{
    ThreadSettings row40("Thread41", Thread_HardwareThread0, Thread_Priority_Normal, 0, 0, 0, 65536,
                         eThreadId_count, 1, 0, 1);
    ThreadSettings negative("Negative", Thread_HardwareThread0, Thread_Priority_Normal, 0, 0, 0, 65536,
                            static_cast<eThreadId>(-2), 1, 0, 1);
    Probe probe;
    struct Case
    {
        const char* what;
        ThreadFunction function;
        ThreadSettings* settings;
    };
    const Case cases[] = {
        {"a 41st row", recordSelf, &row40},
        {"an index below -1", recordSelf, &negative},
        {"no function", nullptr, &ThreadSettings::m_settings[eThreadId_Boot]},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Thread thread;
        LogSilencer silence;
        EXPECT_FALSE(thread.create(c.function, &probe, *c.settings));
        EXPECT_GT(silence.count(), 0u);
        EXPECT_EQ(thread.m_Active.load(), 0);
        EXPECT_TRUE(thread.isTerminated());
        EXPECT_TRUE(thread.join());
    }
    EXPECT_EQ(probe.index.load(), -2); // nothing ran

    Thread twice;
    ASSERT_TRUE(twice.create(recordSelf, &probe, ThreadSettings::m_settings[eThreadId_Boot]));
    {
        LogSilencer silence;
        EXPECT_FALSE(twice.create(recordSelf, &probe, ThreadSettings::m_settings[eThreadId_Boot]));
        EXPECT_GT(silence.count(), 0u);
    }
    EXPECT_TRUE(twice.join());
    EXPECT_EQ(probe.index.load(), eThreadId_Boot);
}

TEST(Thread, PriorityMapFollowsTheConsoleScale)
{
    const std::pair<s32, s32> cases[] = {
        {Thread_Priority_Idle, 31},    {Thread_Priority_Lowest, 30},      {Thread_Priority_BelowNormal, 17},
        {Thread_Priority_Normal, 16},  {Thread_Priority_AboveNormal, 15}, {Thread_Priority_Highest, 1},
        {Thread_Priority_TimeCritical, 0}, {7, 16},                       {-1, 16},
    };
    for (const auto& [engine, console] : cases)
        EXPECT_EQ(Thread::mapPriority(static_cast<Thread_Priority>(engine)), console) << engine;
}

} // namespace
