/*
 * Keeps the list of running threads under one lock and starts, reclaims and stops them.
 * createThread lists a thread only after it has started; CheckActiveThreads and destroyThread take
 * it off the list before freeing it. Frees of listed threads and the waits for their end happen
 * with the lock released, so a slow ending does not block other users of the list. Teardown takes
 * the whole list at once and works on its private copy.
 */
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/Synchronize.h"
#include "core/system/csAutoLock.h"
#include "platform/os/os.h"

namespace QAN
{

QAN_ThreadManager::QAN_ThreadManager()
{
    // The calling thread's id goes into the main thread's row, so the manager has to be
    // constructed on the main thread. The release store lets a thread that loads the id with
    // acquire see it complete.
    ThreadSettings::m_settings[eThreadId_mainThread].m_threadID.store(Synchronize::getCurrentThreadId(),
                                                                      std::memory_order_release);
}

QAN_ThreadManager::~QAN_ThreadManager()
{
    const u32 stuck = stopAllThreads(TEARDOWN_TIMEOUT_MS);
    if (stuck)
        QAN_LOG_WARNING("QAN_ThreadManager: %u thread(s) did not stop within %u ms at teardown", stuck,
                        TEARDOWN_TIMEOUT_MS);
}

void QAN_ThreadManager::dumpThreadsActivity()
{
    csAutoLock lock(m_csThreadCreation);
    for (Thread* thread : m_vThreads)
    {
        const char* name = thread->m_settings && thread->m_settings->m_name ? thread->m_settings->m_name : "?";
        QAN_LOG_VERBOSE("thread \"%s\": %s, %s, %s", name, getPriorityName(thread->m_ePriority).cStr(),
                        getAffinityName(thread->m_eThreadAffinity).cStr(),
                        thread->m_Active.load(std::memory_order_acquire) ? "active" : "finished");
    }
}

void QAN_ThreadManager::registerThread(Thread* thread)
{
    if (!thread)
        return;
    csAutoLock lock(m_csThreadCreation);
    m_vThreads.push_back(thread);
}

void QAN_ThreadManager::unregisterThread(Thread* thread)
{
    csAutoLock lock(m_csThreadCreation);
    // A thread that is not listed gives a negative index and nothing happens, so a thread already
    // taken off by CheckActiveThreads or stopAllThreads can still be passed here.
    const s32 index = m_vThreads.find(thread);
    if (index >= 0)
        m_vThreads.removeAt(static_cast<u32>(index));
}

Thread* QAN_ThreadManager::createThread(ThreadFunction function, void* argument, ThreadSettings& settings)
{
    // Held from the start to the registration, so stopAllThreads cannot slip in between and miss a
    // thread that is already running. registerThread takes the same lock again, which works
    // because it is recursive.
    csAutoLock lock(m_csThreadCreation);
    Thread* thread = new (MemoryId::mId_System) Thread();
    if (!thread)
    {
        QAN_LOG_ERROR("QAN_ThreadManager: out of memory for thread \"%s\"", settings.m_name ? settings.m_name : "?");
        return nullptr;
    }
    // Thread::create has logged why it failed; nothing half-made is listed.
    if (!thread->create(function, argument, settings))
    {
        deleteCategory(thread);
        return nullptr;
    }
    registerThread(thread);
    return thread;
}

void QAN_ThreadManager::destroyThread(Thread* thread)
{
    if (!thread)
        return;
    unregisterThread(thread);
    // Thread's destructor stops cooperatively and waits a bounded time.
    deleteCategory(thread);
}

// Takes at most one finished thread per call, the earliest in the list: three that end together
// need three calls.
void QAN_ThreadManager::CheckActiveThreads()
{
    Thread* finished = nullptr;
    {
        csAutoLock lock(m_csThreadCreation);
        for (u32 i = 0; i < m_vThreads.size(); ++i)
        {
            if (m_vThreads[i]->m_Active.load(std::memory_order_acquire) == 0)
            {
                finished = m_vThreads[i];
                m_vThreads.removeAt(i);
                break;
            }
        }
    }
    // Freed outside the lock: the join of the ending host thread must not
    // hold up threads that create or list threads meanwhile.
    deleteCategory(finished);
}

vector<Thread*> QAN_ThreadManager::getThreads()
{
    csAutoLock lock(m_csThreadCreation);
    // The caller gets a copy of the list that it can walk without the lock, but each pointer in it
    // is good only until that thread is destroyed or reclaimed.
    return m_vThreads;
}

u32 QAN_ThreadManager::stopAllThreads(u32 timeoutMilliseconds)
{
    vector<Thread*> threads;
    {
        csAutoLock lock(m_csThreadCreation);
        // The swap empties the shared list in one step, so the lock is free during the waits and a
        // thread that unregisters itself meanwhile finds no entry and goes on.
        threads.swap(m_vThreads);
    }
    // Every thread hears the request before any wait starts, so they wind
    // down in parallel and the budget is shared rather than per thread.
    for (Thread* thread : threads)
        thread->requestStop();

    const os::Tick deadline = os::getRealTime() + os::millisecondsToTicks(timeoutMilliseconds);
    u32 stuck = 0;
    for (Thread* thread : threads)
    {
        // What remains of the shared budget: with 2000 ms, if the first join takes 1500 ms the
        // second gets about 500. Past the deadline the difference is negative and is cut to 0,
        // since a cast to u32 would turn it into a huge wait.
        const os::Tick left = deadline - os::getRealTime();
        const u32 leftMs = left > 0 ? static_cast<u32>(os::ticksToMilliseconds(left)) : 0;
        if (!thread->join(leftMs))
        {
            const char* name = thread->m_settings && thread->m_settings->m_name ? thread->m_settings->m_name : "?";
            QAN_LOG_WARNING("QAN_ThreadManager: thread \"%s\" ignored the stop request", name);
            ++stuck;
        }
    }
    // Freed only after the last join, so the wait inside a Thread destructor cannot use up time
    // meant for the threads still to be joined.
    for (Thread* thread : threads)
        deleteCategory(thread);
    return stuck;
}

String8 QAN_ThreadManager::getPriorityName(Thread_Priority priority)
{
    static const char* const names[] = {"Thread_Priority_Idle",        "Thread_Priority_Lowest",
                                        "Thread_Priority_BelowNormal", "Thread_Priority_Normal",
                                        "Thread_Priority_AboveNormal", "Thread_Priority_Highest",
                                        "Thread_Priority_TimeCritical"};
    // The signed index lets the range test turn away negative values as well as those past the
    // table's end.
    const s32 index = static_cast<s32>(priority);
    if (index < 0 || index >= static_cast<s32>(sizeof(names) / sizeof(names[0])))
        return String8();
    return String8(names[index]);
}

String8 QAN_ThreadManager::getAffinityName(Thread_HardwareThreadId hardwareThread)
{
    const s32 index = static_cast<s32>(hardwareThread);
    if (index < 0 || index > 7)
        return String8();
    String8 name;
    name.setTextFormat("Thread_HardwareThread%d", index);
    return name;
}

} // namespace QAN
