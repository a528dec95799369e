#pragma once

#include "core/Types.h"
#include "core/system/QAN_THREAD_EVENT.h"

#include <atomic>

namespace QAN
{

class Thread;

// A service's worker: an engine thread of one row of the thread table that
// sleeps until woken, runs the service's step, and ends on a stop request.
// Started and stopped through the thread manager, so the frame's thread check
// and teardown see it; stopping is cooperative (request, wake, bounded wait).
class ServiceThread
{
public:
    using Step = void (*)(void* owner);

    ServiceThread();
    ~ServiceThread();
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    // Starts the thread on the row; false (with an error logged) without a
    // thread manager or when the thread cannot start. Nothing while running.
    bool start(u32 threadRow, Step step, void* owner);
    // Runs the step soon on the worker.
    void wake();
    // Asks the thread to end and waits a bounded time (the thread manager's
    // destroy). `fast` is the power-off path; the worker ends as quickly.
    void stop(bool fast);
    bool isRunning() const { return m_thread.load() != nullptr; }
    // Steps run so far (read from any thread).
    u32 getStepCount() const { return m_steps.load(); }

private:
    static u32 run(void* argument);

    // Taken by exchange, so that the main thread and the reset thread may
    // both stop the worker and only one of them does.
    std::atomic<Thread*> m_thread{nullptr};
    QAN_THREAD_EVENT m_wake;
    Step m_step = nullptr;
    void* m_owner = nullptr;
    std::atomic<u32> m_steps{0};
};

} // namespace QAN
