#include "engine/resources/WorkerThread.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/ThreadSettings.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"

namespace QAN
{

Thread* WorkerThread::start(u32 threadRow, ThreadFunction function, void* argument, QAN_THREAD_EVENT* wake)
{
    ThreadManager* manager = ThreadManager::getptr();
    QAN_CHECK_RETURN(manager, nullptr, "WorkerThread: no thread manager to start row %u", threadRow);
    QAN_CHECK_RETURN(threadRow < u32(eThreadId_count), nullptr, "WorkerThread: row %u is not in the thread table",
                     threadRow);
    return start(ThreadSettings::m_settings[threadRow], function, argument, wake);
}

Thread* WorkerThread::start(ThreadSettings& settings, ThreadFunction function, void* argument, QAN_THREAD_EVENT* wake)
{
    ThreadManager* manager = ThreadManager::getptr();
    QAN_CHECK_RETURN(manager, nullptr, "WorkerThread: no thread manager to start '%s'", settings.m_name);
    Thread* thread = manager->createThread(function, argument, settings);
    QAN_CHECK_RETURN(thread, nullptr, "WorkerThread: thread '%s' did not start", settings.m_name);
    thread->setWakeEvent(wake);
    // The owner stops and frees its worker: unlisted at once, so the frame's
    // thread check, which frees whatever it finds finished, never frees a
    // worker that ended on its owner's stop flag while the owner still holds
    // it (the owner sets that flag before it can unlist the thread).
    manager->unregisterThread(thread);
    return thread;
}

bool WorkerThread::stop(Thread* thread)
{
    if (!thread)
        return true;
    ThreadManager* manager = ThreadManager::getptr();
    const bool ended = thread->stop(Thread::STOP_TIMEOUT_MS);
    if (!ended)
        QAN_LOG_ERROR("WorkerThread: thread '%s' did not end in time",
                      thread->m_settings ? thread->m_settings->m_name : "?");
    if (manager)
        manager->destroyThread(thread);
    else
        deleteCategory(thread);
    return ended;
}

} // namespace QAN
