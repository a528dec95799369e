#include "engine/resources/ResourceManager.h"

#include "core/system/ThreadSettings.h"
#include "core/system/csAutoLock.h"
#include "platform/os/work.h"

namespace QAN
{

namespace
{
thread_local ResourceManager::LocalThreadId t_localThreadId = -1;

// Fixed-step runs wait on this for the loader's requests at the frame's hand-over points.
os::WorkLane* loaderLane()
{
    static os::WorkLane* s_lane = os::workLane("resource loader");
    return s_lane;
}
}

ResourceManager::ResourceManager() = default;

ResourceManager::~ResourceManager()
{
    stopAsyncLoad(0);
}

void ResourceManager::launchAsyncLoad()
{
    m_loader.start(eThreadId_ResourceManager, &ResourceManager::loaderStep, this);
}

void ResourceManager::stopAsyncLoad(int fast)
{
    if (!m_loader.isRunning())
        return;
    m_loader.stop(fast != 0);
    // Requests the stopped loader will not run are no longer work in progress.
    os::workDone(loaderLane(), getPendingCount());
}

void ResourceManager::requestLoad(LoadFunction load, DoneFunction done, void* context)
{
    {
        csAutoLock lock(m_lock);
        m_pending.push_back(Request{load, done, context});
    }
    os::workQueued(loaderLane());
    m_loader.wake();
}

u32 ResourceManager::synchronize()
{
    vector<Request> finished;
    bool pending = false;
    {
        csAutoLock lock(m_lock);
        finished.swap(m_finished);
        pending = !m_pending.empty();
    }
    for (const Request& request : finished)
        if (request.done)
            request.done(request.context);
    if (pending)
        m_loader.wake();
    return finished.size();
}

u32 ResourceManager::getPendingCount()
{
    csAutoLock lock(m_lock);
    return m_pending.size();
}

void ResourceManager::loaderStep(void* self)
{
    ResourceManager* manager = static_cast<ResourceManager*>(self);
    for (;;)
    {
        Request request;
        {
            csAutoLock lock(manager->m_lock);
            if (manager->m_pending.empty())
                return;
            request = manager->m_pending[0];
            manager->m_pending.removeAt(0);
        }
        if (request.load)
            request.load(request.context);
        {
            csAutoLock lock(manager->m_lock);
            manager->m_finished.push_back(request);
        }
        os::workDone(loaderLane());
    }
}

void ResourceManager::registerLocalThreadId(LocalThreadId id)
{
    t_localThreadId = id;
}

ResourceManager::LocalThreadId ResourceManager::getLocalThreadId()
{
    return t_localThreadId;
}

} // namespace QAN
