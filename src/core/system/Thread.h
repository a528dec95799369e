#pragma once

#include "core/Types.h"
#include "core/system/ThreadSettings.h"
#include "platform/os/os.h"

#include <atomic>

namespace QAN
{

class QAN_THREAD_EVENT;
class Thread;
struct ThreadShared;

// Engine thread function: takes its argument, its result is ignored.
using ThreadFunction = u32 (*)(void* argument);

// What the common entry function needs to start an engine thread.
struct sFuncParameter
{
    ThreadFunction m_pThreadFunc = nullptr;
    void* m_pThreadFuncParam = nullptr;
    // Null once the Thread object is gone while its host thread still runs.
    Thread* m_pThread = nullptr;
    u32 m_engineIndex = 0xFFFFFFFFu;
};

// One engine thread on a host thread. The common entry registers the thread
// with the memory manager, records its engine index, runs the function and
// cleans up.
//
// Host notes:
// - The host allocates the stack itself (at least os::MIN_HOST_STACK, whatever
//   the settings say), so no stack block is taken from the engine heaps.
// - Threads are never cancelled: stop() asks the function to return
//   (isStopRequested), sets the wake event so a waiting function sees the
//   request, and waits a bounded time. The destructor does the same and then
//   lets go of a thread that did not end.
// - What the running thread touches after its function returns (its slot
//   table, its parameter block) lives in a block it co-owns, so a Thread
//   destroyed before its host thread ended leaves nothing dangling.
class Thread
{
public:
    static constexpr u32 WAIT_FOREVER = 0xFFFFFFFFu;
    // How long stop() and the destructor wait for a thread to return.
    static constexpr u32 STOP_TIMEOUT_MS = 2000;

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread on `settings`, which must outlive it. False, with an
    // error logged, for a null function, an engine index that is neither -1
    // nor a row of the table, a Thread already created, or a host refusal.
    bool create(ThreadFunction function, void* argument, ThreadSettings& settings);
    // Opens the start gate unless the thread has ended.
    void resume();
    // Waits for the end of the thread; false when the time ran out (or when
    // called from the thread itself).
    bool join(u32 timeoutMilliseconds = WAIT_FOREVER);
    // Cooperative stop: request, wake, wait. True once the thread has ended;
    // at once for a thread that already ended or never started.
    bool stop(u32 timeoutMilliseconds = STOP_TIMEOUT_MS);

    // Sets the stop request and the wake event, without waiting.
    void requestStop();
    bool isStopRequested() const;
    // The request of the engine thread running the caller; false on threads
    // the engine did not start.
    static bool isCurrentThreadStopRequested();
    // The event the thread function waits on, set by a stop request (may be
    // given before or after create).
    void setWakeEvent(QAN_THREAD_EVENT* event);
    // The host thread has ended (true for a thread never created).
    bool isTerminated() const;

    // Console priority (0 most urgent, 31 least) of an engine priority.
    static s32 mapPriority(Thread_Priority priority);
    // Runs on every engine thread after its function returned, its flag
    // stack went back and (auto-destroying threads) it went inactive, so that
    // a higher layer can release what the thread held (the bundle manager
    // closes the bundles the thread opened). Null removes it.
    using ThreadEndHook = void (*)();
    static void setThreadEndHook(ThreadEndHook hook);

    os::Thread m_systhread;
    Thread_Priority m_ePriority = Thread_Priority_Normal;
    Thread_HardwareThreadId m_eThreadAffinity = Thread_HardwareThread0;
    // 1 from creation until an auto-destroying thread's function returns;
    // written by the thread, read by the thread manager.
    std::atomic<bbool> m_Active{0};
    ThreadSettings* m_settings = nullptr;

private:
    ThreadShared* m_shared = nullptr;
    std::atomic<QAN_THREAD_EVENT*> m_wakeEvent{nullptr};
};

} // namespace QAN
