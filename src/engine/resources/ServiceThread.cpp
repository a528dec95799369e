#include "engine/resources/ServiceThread.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"

namespace QAN
{

namespace
{
// A missed wake costs at most this much latency; it also bounds how long a
// stop request waits for the worker to notice it.
constexpr u32 IDLE_WAIT_MS = 50;
} // namespace

ServiceThread::ServiceThread()
{
    m_wake.init("ServiceThread", 1);
}

ServiceThread::~ServiceThread()
{
    stop(false);
}

bool ServiceThread::start(u32 threadRow, Step step, void* owner)
{
    if (m_thread)
        return true;
    ThreadManager* manager = ThreadManager::getptr();
    QAN_CHECK_RETURN(manager, false, "ServiceThread: no thread manager to start row %u", threadRow);
    QAN_CHECK_RETURN(threadRow < eThreadId_count, false, "ServiceThread: row %u is not in the thread table", threadRow);
    m_step = step;
    m_owner = owner;
    Thread* thread = manager->createThread(&ServiceThread::run, this, ThreadSettings::m_settings[threadRow]);
    QAN_CHECK_RETURN(thread, false, "ServiceThread: thread '%s' did not start", ThreadSettings::m_settings[threadRow].m_name);
    thread->setWakeEvent(&m_wake);
    m_thread = thread;
    return true;
}

void ServiceThread::wake()
{
    m_wake.set();
}

void ServiceThread::stop(bool fast)
{
    Thread* thread = m_thread.exchange(nullptr);
    if (!thread)
        return;
    // Unlisted before it is asked to end: the frame's thread check reclaims
    // finished threads, and must not free this one under our feet.
    ThreadManager* manager = ThreadManager::getptr();
    if (manager)
        manager->unregisterThread(thread);
    thread->requestStop();
    // The worker notices a request within one idle wait, so the fast and
    // the orderly stop both end it; the thread's destructor bounds the wait.
    (void)fast;
    if (manager)
        manager->destroyThread(thread);
    else
        deleteCategory(thread);
}

u32 ServiceThread::run(void* argument)
{
    ServiceThread* self = static_cast<ServiceThread*>(argument);
    while (!Thread::isCurrentThreadStopRequested())
    {
        self->m_wake.waitTimeout(IDLE_WAIT_MS);
        if (Thread::isCurrentThreadStopRequested())
            break;
        if (self->m_step)
            self->m_step(self->m_owner);
        self->m_steps.fetch_add(1);
    }
    return 0;
}

} // namespace QAN
