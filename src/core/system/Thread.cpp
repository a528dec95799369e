#include "core/system/Thread.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/memory/WII/MEM_Manager.h"
#include "core/system/OSMutex.h"
#include "core/system/QAN_THREAD_EVENT.h"
#include "core/system/Synchronize.h"
#include "core/system/ThreadInfo.h"
#include "core/system/ThreadLocalStorage.h"
#include "core/system/csAutoLock.h"

#include <climits>

namespace QAN
{

// Co-owned by the Thread object and its host thread; the last one to let go
// frees it.
struct ThreadShared
{
    // The thread's slot table: its OS thread-specific pointer 0 points here.
    u32 mau32_LocalStorages[Thread_LocalStorageManager::SLOT_COUNT] = {};
    sFuncParameter m_Parameter;
    bbool m_autoDestroy = 0;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<u32> m_refs{1};
    // Guards m_Parameter.m_pThread against the owner going away while the
    // thread marks itself inactive.
    OSMutex m_ownerLock;
};

namespace
{
constexpr u32 NO_ENGINE_INDEX = 0xFFFFFFFFu;

thread_local ThreadShared* t_current = nullptr;

std::atomic<Thread::ThreadEndHook> s_threadEndHook{nullptr};

void releaseShared(ThreadShared* shared)
{
    if (shared && shared->m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        deleteCategory(shared);
}

os::Tick waitTicks(u32 milliseconds)
{
    return milliseconds == Thread::WAIT_FOREVER ? LLONG_MAX : os::millisecondsToTicks(milliseconds);
}

// The common entry of every engine thread.
u32 funcCaller(ThreadShared* shared)
{
    os::setThreadSpecific(Thread_LocalStorageManager::TABLE_SPECIFIC_INDEX, shared->mau32_LocalStorages);
    t_current = shared;
    MEM_Manager::RegisterThread();

    const sFuncParameter& parameter = shared->m_Parameter;
    if (parameter.m_engineIndex != NO_ENGINE_INDEX)
    {
        ThreadSettings& row = ThreadSettings::m_settings[parameter.m_engineIndex];
        // Rows without TLS leave the marker clear: such threads report -1 and
        // use no per-thread reserves.
        if (row.m_useTLS)
            ThreadInfo::registerThreadEngineIndex(static_cast<s32>(parameter.m_engineIndex));
        row.m_threadID.store(Synchronize::getCurrentThreadId(), std::memory_order_release);
    }
    else
    {
        ThreadInfo::registerThreadEngineIndex(-1);
    }

    parameter.m_pThreadFunc(parameter.m_pThreadFuncParam);

    // The flag stack goes back first, then the thread shows itself inactive,
    // and only then are its bundles handed over: the thread manager may
    // reclaim the Thread meanwhile, as its destructor waits for this host
    // thread and the parameter block is co-owned. The engine index stays
    // valid until the end, for whatever the end hook records.
    MEM_Manager::UnregisterThread();
    if (shared->m_autoDestroy)
    {
        csAutoLock lock(shared->m_ownerLock);
        if (parameter.m_pThread)
            parameter.m_pThread->m_Active.store(0, std::memory_order_release);
    }
    if (Thread::ThreadEndHook hook = s_threadEndHook.load(std::memory_order_acquire))
        hook();
    ThreadInfo::unregisterThreadEngineIndex();

    // The table goes with the block: later slot reads of this host thread
    // fall back to a table of its own.
    t_current = nullptr;
    os::setThreadSpecific(Thread_LocalStorageManager::TABLE_SPECIFIC_INDEX, nullptr);
    releaseShared(shared);
    return 0;
}

void* hostEntry(void* shared)
{
    funcCaller(static_cast<ThreadShared*>(shared));
    return nullptr;
}
} // namespace

void Thread::setThreadEndHook(ThreadEndHook hook) { s_threadEndHook.store(hook, std::memory_order_release); }

Thread::Thread() = default;

Thread::~Thread()
{
    if (m_systhread.control)
    {
        if (!isTerminated() && t_current != m_shared)
        {
            requestStop();
            if (!join(STOP_TIMEOUT_MS))
                QAN_LOG_WARNING("thread \"%s\" did not stop within %u ms; it is left to end on its own",
                                m_settings && m_settings->m_name ? m_settings->m_name : "?", STOP_TIMEOUT_MS);
        }
        {
            csAutoLock lock(m_shared->m_ownerLock);
            m_shared->m_Parameter.m_pThread = nullptr;
        }
        os::releaseThread(m_systhread);
    }
    releaseShared(m_shared);
}

bool Thread::create(ThreadFunction function, void* argument, ThreadSettings& settings)
{
    const s32 index = settings.m_engineIndex;
    const char* name = settings.m_name ? settings.m_name : "?";
    if (!function)
    {
        QAN_LOG_ERROR("Thread::create \"%s\": no thread function", name);
        return false;
    }
    if (index != eThreadId_invalid && (index < 0 || index >= eThreadId_count))
    {
        QAN_LOG_ERROR("Thread::create \"%s\": engine index %d is not a row of the %d-row thread table", name, index,
                      static_cast<s32>(eThreadId_count));
        return false;
    }
    if (m_shared)
    {
        QAN_LOG_ERROR("Thread::create \"%s\": this thread object was already created", name);
        return false;
    }
    ThreadShared* shared = new (MemoryId::mId_System) ThreadShared();
    if (!shared)
    {
        QAN_LOG_ERROR("Thread::create \"%s\": out of memory", name);
        return false;
    }
    shared->m_Parameter.m_pThreadFunc = function;
    shared->m_Parameter.m_pThreadFuncParam = argument;
    shared->m_Parameter.m_pThread = this;
    shared->m_Parameter.m_engineIndex = static_cast<u32>(index);
    shared->m_autoDestroy = settings.m_autoDestroy;

    m_settings = &settings;
    m_ePriority = settings.m_priority;
    m_eThreadAffinity = settings.m_hwId;
    m_Active.store(1, std::memory_order_release);

    shared->m_refs.store(2, std::memory_order_relaxed); // this object and the host thread
    if (!os::createThread(m_systhread, hostEntry, shared, settings.m_stackSize, mapPriority(settings.m_priority),
                          settings.m_isDetached != 0))
    {
        QAN_LOG_ERROR("Thread::create \"%s\": the host refused the thread", name);
        m_Active.store(0, std::memory_order_release);
        deleteCategory(shared);
        return false;
    }
    m_shared = shared;
    os::resumeThread(m_systhread);
    return true;
}

void Thread::resume() { os::resumeThread(m_systhread); }

bool Thread::join(u32 timeoutMilliseconds)
{
    if (!m_systhread.control)
        return true;
    if (t_current == m_shared)
    {
        QAN_LOG_ERROR("Thread::join: a thread cannot wait for its own end");
        return false;
    }
    if (!os::waitThreadEnd(m_systhread, waitTicks(timeoutMilliseconds)))
        return false;
    os::joinThread(m_systhread); // reaps a joinable thread; nothing for a detached one
    return true;
}

bool Thread::stop(u32 timeoutMilliseconds)
{
    if (isTerminated())
        return true;
    requestStop();
    if (t_current == m_shared)
        return false; // the thread itself: it returns when it sees the request
    if (join(timeoutMilliseconds))
        return true;
    QAN_LOG_WARNING("thread \"%s\" did not stop within %u ms",
                    m_settings && m_settings->m_name ? m_settings->m_name : "?", timeoutMilliseconds);
    return false;
}

void Thread::requestStop()
{
    if (!m_shared)
        return;
    m_shared->m_stopRequested.store(true, std::memory_order_release);
    if (QAN_THREAD_EVENT* wake = m_wakeEvent.load(std::memory_order_acquire))
        wake->set();
}

bool Thread::isStopRequested() const
{
    return m_shared && m_shared->m_stopRequested.load(std::memory_order_acquire);
}

bool Thread::isCurrentThreadStopRequested()
{
    return t_current && t_current->m_stopRequested.load(std::memory_order_acquire);
}

void Thread::setWakeEvent(QAN_THREAD_EVENT* event) { m_wakeEvent.store(event, std::memory_order_release); }

bool Thread::isTerminated() const { return os::isThreadTerminated(m_systhread); }

s32 Thread::mapPriority(Thread_Priority priority)
{
    switch (priority)
    {
    case Thread_Priority_Idle: return 31;
    case Thread_Priority_Lowest: return 30;
    case Thread_Priority_BelowNormal: return 17;
    case Thread_Priority_Normal: return 16;
    case Thread_Priority_AboveNormal: return 15;
    case Thread_Priority_Highest: return 1;
    case Thread_Priority_TimeCritical: return 0;
    }
    return 16;
}

} // namespace QAN
