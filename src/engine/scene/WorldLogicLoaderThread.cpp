#include "engine/scene/WorldLogicLoaderThread.h"

#include "core/Log.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "core/system/csAutoLock.h"
#include "engine/file/FileManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/WorkerThread.h"
#include "engine/scene/WorldLogicLoaderInterface.h"
#include "engine/scene/WorldManager.h"
#include "platform/os/work.h"

namespace QAN
{

namespace WorldLogicLoaderThreadImpl
{
// How long the thread keeps the file access between batches when more work
// was announced; past it the access goes back so other loaders can read.
constexpr u32 kHoldAccessMs = 50;
// How often a wait for the thread checks that it is still there.
constexpr u32 kAliveCheckMs = 100;

// Fixed-step runs wait on this lane: every request handed to the thread is
// one item, done once its batch ended (its report is then in the world
// manager's lists).
os::WorkLane* lane()
{
    static os::WorkLane* s_lane = os::workLane("world loader");
    return s_lane;
}
} // namespace WorldLogicLoaderThreadImpl

WorldLogicLoaderThread::WorldLogicLoaderThread(WorldManager* manager) : m_manager(manager)
{
    m_event.init("AsyncScnLoaderTh_Event", 1);
    m_endLoopEvent.init("AsyncScnLoaderTh_EndLoopEvent", 0);
    m_exitEvent.init("AsyncScnLoaderTh_ExitEvent", 0);
    m_endLoopEvent.reset();
}

WorldLogicLoaderThread::~WorldLogicLoaderThread()
{
    stop(0);
}

bool WorldLogicLoaderThread::start()
{
    if (isRunning())
        return true;
    // Cleared before the thread exists, so a stop asked for right after the
    // start is never lost.
    m_quit = false;
    m_exitEvent.reset();
    m_endLoopEvent.reset();
    Thread* thread = WorkerThread::start(eThreadId_WorldLogicLoader, &WorldLogicLoaderThread::run, this, &m_event);
    m_worldLoaderThread = thread;
    return thread != nullptr;
}

void WorldLogicLoaderThread::syncRequests(WorldLogicLoaderRequests& requests)
{
    const u32 count = requests.getRequestCount();
    csAutoLock lock(m_eventDataLocker);
    m_requests += requests;
    if (!m_requests.hasRequests())
        return;
    os::workQueued(WorldLogicLoaderThreadImpl::lane(), count);
    // Busy from now on, before the thread even wakes: a flush right after
    // this never mistakes the previous idle state for the end of these.
    m_endLoopEvent.reset();
    requests.clear();
    m_event.set();
}

void WorldLogicLoaderThread::waitIdle()
{
    while (!m_endLoopEvent.waitTimeout(WorldLogicLoaderThreadImpl::kAliveCheckMs))
    {
        Thread* thread = m_worldLoaderThread.load();
        if (!thread || thread->isTerminated())
            return;
    }
}

void WorldLogicLoaderThread::flush()
{
    if (!isRunning())
        return;
    // Lets a running batch end, then forces one more pass that takes
    // whatever was handed over meanwhile.
    waitIdle();
    m_endLoopEvent.reset();
    m_event.set();
    waitIdle();
}

bool WorldLogicLoaderThread::stop(int fast)
{
    if (!isRunning())
        return true;
    if (!fast)
        flush();
    Thread* thread = m_worldLoaderThread.exchange(nullptr);
    if (!thread)
        return true;
    m_quit = true;
    m_event.set();
    const bool ended = WorkerThread::stop(thread);
    if (ended)
    {
        // What the thread will never run is no longer work in progress.
        csAutoLock lock(m_eventDataLocker);
        os::workDone(WorldLogicLoaderThreadImpl::lane(), m_requests.getRequestCount());
        m_requests.clear();
    }
    return ended;
}

u32 WorldLogicLoaderThread::run(void* argument)
{
    static_cast<WorldLogicLoaderThread*>(argument)->run();
    return 0;
}

bool WorldLogicLoaderThread::quitRequested() const
{
    return m_quit.load() || Thread::isCurrentThreadStopRequested();
}

void WorldLogicLoaderThread::releaseFileAccess()
{
    if (!m_hasExclusiveAccess)
        return;
    if (FileManager* files = FileManager::getptr())
        files->releaseExclusiveAccess();
    m_hasExclusiveAccess = 0;
}

void WorldLogicLoaderThread::run()
{
    ResourceManager::registerLocalThreadId(ResourceManager::LocalThreadId_WorldLoader);
    m_endLoopEvent.set();
    while (!quitRequested())
    {
        // Holding the file access for announced work is bounded: if that
        // work does not come soon, others may read again.
        if (m_hasExclusiveAccess && !m_event.waitTimeout(WorldLogicLoaderThreadImpl::kHoldAccessMs))
        {
            releaseFileAccess();
            continue;
        }
        if (!m_hasExclusiveAccess)
            m_event.wait();
        m_endLoopEvent.reset();
        if (quitRequested())
        {
            // Requests added once the quit flag is set are dropped.
            csAutoLock lock(m_eventDataLocker);
            os::workDone(WorldLogicLoaderThreadImpl::lane(), m_requests.getRequestCount());
            m_requests.clear();
            m_endLoopEvent.set();
            break;
        }
        processBatch();
        m_endLoopEvent.set();
    }
    releaseFileAccess();
    m_exitEvent.set();
}

void WorldLogicLoaderThread::processBatch()
{
    {
        csAutoLock lock(m_eventDataLocker);
        m_processing = m_requests;
        m_requests.clear();
    }
    ThreadSettings::threadStartFrame();
    ResourceManager::registerLocalThreadId(ResourceManager::LocalThreadId_WorldLoader);
    if (!m_hasExclusiveAccess)
    {
        if (FileManager* files = FileManager::getptr())
        {
            files->takeExclusiveAccess();
            m_hasExclusiveAccess = 1;
        }
    }
    WorldManager* manager = m_manager ? m_manager : WorldManager::getptr();
    executeBatch(m_processing, manager, &m_quit);

    bool moreWork = manager && manager->hasRequestsToHandOver();
    {
        csAutoLock lock(m_eventDataLocker);
        moreWork = moreWork || m_requests.hasRequests();
    }
    if (!moreWork || quitRequested())
        releaseFileAccess();
    const u32 count = m_processing.getRequestCount();
    m_processing.clear();
    m_batches.fetch_add(1);
    os::workDone(WorldLogicLoaderThreadImpl::lane(), count);
}

void WorldLogicLoaderThread::executeBatch(const WorldLogicLoaderRequests& batch, WorldManager* manager,
                                          const std::atomic<bool>* quit)
{
    auto stopping = [quit]() { return (quit && quit->load()) || Thread::isCurrentThreadStopRequested(); };
    for (const LoadWorldInfo& info : batch.m_loadWorldRequestList)
    {
        if (stopping())
            return;
        WorldLogicLoaderInterface::loadWorld(info);
        if (manager)
            manager->worldLogicAsyncLoadedDone_async(info.m_world);
    }
    for (const SpawnActorInfo& info : batch.m_loadActorRequestList)
    {
        if (stopping())
            return;
        const bool built = WorldLogicLoaderInterface::spawnActor(info);
        if (!manager)
            continue;
        // A refused spawn is reported too: a synchronous spawn waits for
        // its actor, and the actor must be freed.
        if (built)
            manager->worldLogicAsyncLoadedDone_async(info);
        else
            manager->worldLogicAsyncLoadFailed_async(info);
    }
    for (TemplateLoadRequestBase* request : batch.m_loadTemplateRequestList)
    {
        if (stopping())
            return;
        request->load();
        if (manager)
            manager->worldLogicAsyncLoadedDone_async(request);
    }
    for (Pickable* pickable : batch.m_deletePickableRequestList)
    {
        if (stopping())
            return;
        WorldLogicLoaderInterface::deletePickable(pickable);
    }
    for (World* world : batch.m_deleteWorldRequestList)
    {
        if (stopping())
            return;
        WorldLogicLoaderInterface::deleteWorld(world);
    }
}

} // namespace QAN
