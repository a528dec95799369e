#pragma once

#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"
#include "core/system/ThreadSettings.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"

namespace QAN
{

// The console's thread manager: keeps the threads it started in registration
// order and, once per frame, reclaims one that has finished (auto-destroying
// threads mark themselves inactive when their function returns; the others
// stay listed until their owner calls destroyThread).
//
// Teardown never waits without bound: it asks every listed thread to stop,
// wakes it, waits for all of them within one time-out, then frees them, so a
// thread blocked on an event or one whose owner forgot it cannot hang exit.
class QAN_ThreadManager : public ThreadManager
{
public:
    // Budget of the destructor's wait for all listed threads together.
    static constexpr u32 TEARDOWN_TIMEOUT_MS = 2000;

    // Records the constructing (main) thread as row 0 of the thread table.
    QAN_ThreadManager();
    ~QAN_ThreadManager() override;

    void dumpThreadsActivity() override;
    void registerThread(Thread* thread) override;
    void unregisterThread(Thread* thread) override;
    Thread* createThread(ThreadFunction function, void* argument, ThreadSettings& settings) override;
    void destroyThread(Thread* thread) override;
    void CheckActiveThreads() override;
    vector<Thread*> getThreads() override;

    // Stops and frees every listed thread: all are asked at once, then each
    // is waited for with what is left of `timeoutMilliseconds`. Answers the
    // number of threads that had not ended when the time ran out (they are
    // freed all the same; Thread lets go of a host thread that never ends).
    u32 stopAllThreads(u32 timeoutMilliseconds);

    // "Thread_Priority_Idle" ... "Thread_Priority_TimeCritical" for 0..6,
    // else empty.
    static String8 getPriorityName(Thread_Priority priority);
    // "Thread_HardwareThread0" ... "Thread_HardwareThread7" for 0..7, else empty.
    static String8 getAffinityName(Thread_HardwareThreadId hardwareThread);

private:
    vector<Thread*> m_vThreads;
    // Recursive: createThread holds it across the start and the nested
    // registerThread, so a thread is listed before anyone else looks.
    OSMutex m_csThreadCreation;
};

} // namespace QAN
