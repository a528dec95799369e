#include "engine/resources/ResourceManager.h"

#include "adapters/FileManager_QAN/FileManager_QAN.h"
#include "core/Log.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "core/system/csAutoLock.h"
#include "platform/os/work.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileManager.h"
#include "engine/file/Filepack.h"
#include "engine/file/FilesPosition.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/WorkerThread.h"
#include "engine/resources/unCompressManager.h"

namespace QAN
{

const ResourceID ResourceID::Invalid;

namespace
{
thread_local ResourceManager::LocalThreadId t_resourceLocalThreadId = -1;
constexpr f32 ResourceUnloadGrace = 1.0f;
// How often a paused loader looks for a stop request.
constexpr u32 PauseCheckMs = 50;

// Fixed-step runs wait on this lane at the frame's hand-over points: every
// resource sent to the loader is one item, done once its batch has handed
// its result back to the finished list.
os::WorkLane* loaderLane()
{
    static os::WorkLane* s_lane = os::workLane("resource loader");
    return s_lane;
}

bool isValidResourceType(ResourceType type)
{
    return u32(type) < ResourceType_Count;
}
} // namespace

ResourceManager::ResourceManager()
{
    m_exitEvent.init("ResourceManagerExit", 0);
    m_loadEvent.init("ResourceManagerActiveLoad", 0);
    m_pauseEvent.init("ResourceManagerActiveLoad", 0);
    m_idleEvent.init("ResourceManagerIdle", 0);
    m_pauseEvent.set();
    m_idleEvent.set();
}

ResourceManager::~ResourceManager()
{
    stopAsyncLoad(0);
    if (m_loaderStuck)
        return;
    csAutoLock lock(m_cs);
    while (Resource* resource = m_firstPending)
    {
        if (resource->isPhysicallyLoaded())
            resource->flushData();
        removeResourceFromPending(resource);
        deleteResource(resource);
    }
    // The manager owns every resource: those still held by owners that were
    // never released go with it too.
    for (u32 type = 0; type < ResourceType_Count; ++type)
    {
        for (map<u32, Resource*>* owner : {&m_maps[type], &m_resourceEmpty[type]})
        {
            while (!owner->empty())
            {
                Resource* resource = owner->begin()->second;
                if (resource->isPhysicallyLoaded())
                    resource->flushData();
                owner->erase(owner->begin());
                deleteCategory(resource);
            }
        }
    }
}

// ------------------------------------------------------------ loader thread

void ResourceManager::launchAsyncLoad()
{
    if (m_pAsyncThread.load())
        return;
    // Cleared before the thread exists, so a stop asked for right after the
    // launch is never lost.
    m_stopAsync = 0;
    m_exitedAsync = 0;
    m_exitEvent.reset();
    {
        // Requests left by a stopped loader are work again for the new one.
        csAutoLock lock(m_csSendToLoad);
        os::workQueued(loaderLane(), m_pendingLoading.size());
    }
    m_pAsyncThread = WorkerThread::start(eThreadId_ResourceManager, &ResourceManager::ResourceManager_AsyncLoad, this,
                                         &m_loadEvent);
}

void ResourceManager::stopAsyncLoad(int)
{
    Thread* thread = m_pAsyncThread.exchange(nullptr);
    if (!thread)
        return;
    m_exitEvent.reset();
    m_stopAsync = 1;
    pauseResourceLoading(0);
    m_loadEvent.set();
    if (!WorkerThread::stop(thread))
    {
        m_loaderStuck = true;
        return;
    }
    // Requests the stopped loader will not run are no longer work in progress.
    csAutoLock lock(m_csSendToLoad);
    os::workDone(loaderLane(), m_pendingLoading.size());
}

void ResourceManager::pauseResourceLoading(int pause)
{
    const bbool value = pause ? 1 : 0;
    if (m_pauseResourceLoad.exchange(value) == value)
        return;
    if (value)
        m_pauseEvent.reset();
    else
        m_pauseEvent.set();
}

void ResourceManager::registerLocalThreadId(LocalThreadId id)
{
    t_resourceLocalThreadId = id;
}

ResourceManager::LocalThreadId ResourceManager::getLocalThreadId()
{
    return t_resourceLocalThreadId;
}

u32 ResourceManager::ResourceManager_AsyncLoad(void* manager)
{
    static_cast<ResourceManager*>(manager)->asyncLoad();
    return 0;
}

void ResourceManager::asyncLoad()
{
    registerLocalThreadId(LocalThreadId_Loader);
    // The thread manager's own teardown asks through the thread's stop
    // request, not through m_stopAsync.
    while (!m_stopAsync.load() && !Thread::isCurrentThreadStopRequested())
    {
        ThreadSettings::threadStartFrame();
        processPendingLoading();
    }
    m_exitEvent.set();
    m_exitedAsync = 1;
}

void ResourceManager::processPendingLoading()
{
    m_loadEvent.wait();
    m_loadEvent.reset();
    // A pause holds the loader here; a stop request of any kind ends it.
    while (!m_pauseEvent.waitTimeout(PauseCheckMs))
        if (m_stopAsync.load() || Thread::isCurrentThreadStopRequested())
            return;
    if (m_stopAsync.load() || Thread::isCurrentThreadStopRequested())
        return;
    {
        csAutoLock lock(m_csSendToLoad);
        m_processingLoading = m_pendingLoading;
        m_pendingLoading.clear();
        m_batchRunning = true;
    }
    m_ressourcedPendingUncompression.clear();
    BundleManager* bundles = BundleManager::getptr();
    m_useLinearMode = bundles && bundles->getRegisteredCount() > 0;

    FileManager* files = FileManager::getptr();
    if (files)
        files->takeExclusiveAccess();
    SafeArray<ResourceLoadInfo> batch;
    if (m_useLinearMode)
    {
        sortResourcesLoad(batch, m_processingLoading);
    }
    else
    {
        for (Resource* resource : m_processingLoading)
            batch.push_back(ResourceLoadInfo{resource, 0});
    }
    unCompressManager* inflater = unCompressManager::getptr();
    if (inflater)
        inflater->start();
    SafeArray<ResourceLoadInfo> unlocked;
    for (const ResourceLoadInfo& entry : batch)
    {
        if (m_stopAsync.load())
            break;
        if (entry.pResource->getState() == Resource::State_Loading &&
            entry.pResource->loadsWithoutExclusiveFileAccess())
        {
            unlocked.push_back(entry);
            continue;
        }
        loadBatchEntry(entry);
        checkCompressedResource();
    }
    if (files)
        files->releaseExclusiveAccess();
    for (const ResourceLoadInfo& entry : unlocked)
    {
        if (m_stopAsync.load())
            break;
        loadBatchEntry(entry);
    }
    if (inflater)
        inflater->waitToComplete();
    checkCompressedResource();
    // Nothing may stay behind in Loading: without a worker to finish it,
    // a pushed resource would never be handed back.
    for (auto& pending : m_ressourcedPendingUncompression)
        for (Resource* resource : pending.second)
            finishCompressedResource(resource, false);
    m_ressourcedPendingUncompression.clear();
    if (bundles)
        bundles->flushSecureBundles();

    csAutoLock lock(m_csSendToLoad);
    os::workDone(loaderLane(), m_processingLoading.size());
    m_processingLoading.clear();
    m_batchRunning = false;
    if (m_pendingLoading.empty())
        m_idleEvent.set();
}

void ResourceManager::loadBatchEntry(const ResourceLoadInfo& entry)
{
    Resource* resource = entry.pResource;
    switch (resource->getState())
    {
    case Resource::State_Loading:
        if (resource->isCookable() && !resource->fileCookAvailable() && cookNeeded(resource->m_uri.m_value))
        {
            resource->m_state = Resource::State_Cooking;
            int result = 0;
            if (!requestCooking(resource->m_uri.m_value, result, 0))
                addFinishedOperation(resource, Resource::State_Error);
            else if (result == 0)
                addFinishedOperation(resource, Resource::State_Cooking);
            return;
        }
        if (entry.bCompressed && unCompressManager::getptr())
        {
            const Path& path = resource->getCookedPath();
            auto found = m_ressourcedPendingUncompression.find(path);
            if (found == m_ressourcedPendingUncompression.end())
            {
                // Registered before the push: a worker-less push finishes
                // inside pushFile.
                m_ressourcedPendingUncompression[path].push_back(resource);
                unCompressManager::getptr()->pushFile(path);
            }
            else
            {
                // The same file for another type: one inflate serves both.
                found->second.push_back(resource);
            }
            return;
        }
        if (resource->getPhysicClients() == 0)
            addFinishedOperation(resource, Resource::State_Idle);
        else
            addFinishedOperation(resource, resource->tryLoadFile() ? Resource::State_Loading : Resource::State_Error);
        return;
    case Resource::State_Unloading:
        resource->flushData();
        addFinishedOperation(resource, Resource::State_Unloading);
        return;
    default:
        return;
    }
}

void ResourceManager::checkCompressedResource()
{
    unCompressManager* inflater = unCompressManager::getptr();
    if (!inflater || m_ressourcedPendingUncompression.empty())
        return;
    vector<unCompressManager::FileUnCompressRequest> done;
    inflater->checkRequestDone(done);
    for (const unCompressManager::FileUnCompressRequest& request : done)
    {
        auto found = m_ressourcedPendingUncompression.find(request.filename);
        if (found == m_ressourcedPendingUncompression.end())
            continue;
        for (Resource* resource : found->second)
            finishCompressedResource(resource, !request.failed);
        // A copy nobody took (nobody wants the data any more, or the load
        // failed before opening it) would stay locked in the cache.
        if (FileManager_QAN* files = dynamic_cast<FileManager_QAN*>(FileManager::getptr()))
            if (Filepack* leftover = files->openCachedFile(FileManager_QAN::CacheID_Uncompress, request.filename))
                files->closeFile(leftover);
        m_ressourcedPendingUncompression.erase(found);
    }
}

void ResourceManager::finishCompressedResource(Resource* resource, bool inflated)
{
    if (resource->getPhysicClients() == 0)
        addFinishedOperation(resource, Resource::State_Idle);
    else
        addFinishedOperation(resource, inflated && resource->tryLoadFile() ? Resource::State_Loading
                                                                           : Resource::State_Error);
}

void ResourceManager::addFinishedOperation(Resource* resource, u32 state)
{
    // The final state is set under the same lock as the hand-back: the main
    // thread must never see an idle resource that is not yet in the finished
    // list, or it could delete it while the list still names it.
    csAutoLock lock(m_csFinishedOp);
    resource->m_state = Resource::State(state);
    m_finishedOperations.push_back(resource);
    m_finishedCount = m_finishedOperations.size();
}

void sortResourcesLoad(SafeArray<ResourceLoadInfo>& out, const SafeArray<Resource*>& in)
{
    out.clear();
    vector<FilesPosition> positions;
    positions.resize(in.size());
    vector<FilesPosition*> toSort;
    vector<Resource*> owners;
    SafeArray<ResourceLoadInfo> remote;
    for (u32 i = 0; i < in.size(); ++i)
    {
        Resource* resource = in[i];
        if (resource->getURI().m_isLocal)
        {
            positions[i].m_filePath = resource->getCookedPath();
            toSort.push_back(&positions[i]);
        }
        else
        {
            remote.push_back(ResourceLoadInfo{resource, 0});
        }
    }
    if (BundleManager* bundles = BundleManager::getptr())
        bundles->orderLoad(toSort);
    for (FilesPosition* position : toSort)
    {
        const u32 index = u32(position - positions.data());
        out.push_back(ResourceLoadInfo{in[index], position->m_isCompressed ? 1 : 0});
    }
    for (const ResourceLoadInfo& info : remote)
        out.push_back(info);
}

// ------------------------------------------------------------ main thread

u32 ResourceManager::synchronize(f32 loopDT)
{
    if (m_pendingCount.load() == 0 && m_finishedCount.load() == 0)
        return 0;
    csAutoLock lock(m_cs);
    // The finished list stays locked over both steps (see
    // addFinishedOperation), then the hand-over lock inside it.
    csAutoLock finishedLock(m_csFinishedOp);
    const u32 finished = m_finishedOperations.size();
    processFinishedOperations();
    csAutoLock sendLock(m_csSendToLoad);
    processPendingOperations(loopDT);
    return finished;
}

void ResourceManager::processFinishedOperations()
{
    for (Resource* resource : m_finishedOperations)
    {
        switch (resource->getState())
        {
        case Resource::State_Loading:
            resource->m_isLoaded = 1;
            resource->m_state = Resource::State_Idle;
            break;
        case Resource::State_Unloading:
            resource->m_state = Resource::State_Idle;
            break;
        case Resource::State_Cooking:
        {
            resource->m_state = Resource::State_Loading;
            csAutoLock sendLock(m_csSendToLoad);
            sendToLoader(resource);
            break;
        }
        default:
            break;
        }
    }
    m_finishedOperations.clear();
    m_finishedCount = 0;
}

void ResourceManager::sendToLoader(Resource* resource)
{
    m_pendingLoading.push_back(resource);
    os::workQueued(loaderLane());
    m_idleEvent.reset();
    m_loadEvent.set();
}

void ResourceManager::processPendingOperations(f32 loopDT)
{
    Resource* next = nullptr;
    for (Resource* resource = m_firstPending; resource; resource = next)
    {
        next = resource->m_pendingNext;
        if (resource->getState() != Resource::State_Idle)
            continue;
        const bool wanted = resource->getPhysicClients() > 0;
        const bool loaded = resource->isPhysicallyLoaded();
        if (wanted && !loaded)
        {
            resource->m_state = Resource::State_Loading;
            resource->m_loadedTimeout = ResourceUnloadGrace;
            sendToLoader(resource);
        }
        else if (!wanted && loaded)
        {
            resource->m_loadedTimeout -= loopDT;
            if (resource->m_loadedTimeout <= 0.0f)
            {
                resource->m_state = Resource::State_Unloading;
                resource->m_isLoaded = 0;
                sendToLoader(resource);
            }
        }
        else
        {
            removeResourceFromPending(resource);
            if (resource->getLogicClients() == 0)
                deleteResource(resource);
        }
    }
}

// ------------------------------------------------------------ waiting

u32 ResourceManager::getPendingWorkCount()
{
    csAutoLock lock(m_csSendToLoad);
    return m_pendingLoading.size() + m_processingLoading.size();
}

bool ResourceManager::waitUntilIdle(u32 timeoutMilliseconds)
{
    if (!m_pAsyncThread.load())
    {
        csAutoLock lock(m_csSendToLoad);
        return m_pendingLoading.empty() && !m_batchRunning;
    }
    return m_idleEvent.waitTimeout(timeoutMilliseconds);
}

// ------------------------------------------------------------ resources

Resource* ResourceManager::createResource(const URI& uri, ResourceType type)
{
    Resource* resource = m_resourceLoader.create(type, uri);
    if (resource)
        resource->postCreate();
    return resource;
}

void ResourceManager::deleteResource(Resource* resource)
{
    const URI& uri = resource->getURI();
    const u32 key = uri.m_value.getStringID().getId();
    const u32 type = u32(resource->getType());
    // Only the entry that holds this very resource goes: an empty path is a
    // key too, and a placeholder may share its path with a resource.
    if (type < ResourceType_Count)
    {
        for (map<u32, Resource*>* owner : {&m_resourceEmpty[type], &m_maps[type]})
        {
            auto found = owner->find(key);
            if (found != owner->end() && found->second == resource)
            {
                owner->erase(found);
                break;
            }
        }
    }
    deleteCategory(resource);
}

void ResourceManager::addResourceToPending(Resource* resource)
{
    if (resource->m_pendingPrev || resource->m_pendingNext || m_lastPending == resource)
        return;
    resource->m_pendingPrev = m_lastPending;
    if (m_lastPending)
        m_lastPending->m_pendingNext = resource;
    else
        m_firstPending = resource;
    m_lastPending = resource;
    ++m_pendingCount;
}

void ResourceManager::removeResourceFromPending(Resource* resource)
{
    if (!resource->m_pendingPrev && !resource->m_pendingNext && m_firstPending != resource)
        return;
    if (resource->m_pendingPrev)
        resource->m_pendingPrev->m_pendingNext = resource->m_pendingNext;
    else
        m_firstPending = resource->m_pendingNext;
    if (resource->m_pendingNext)
        resource->m_pendingNext->m_pendingPrev = resource->m_pendingPrev;
    else
        m_lastPending = resource->m_pendingPrev;
    resource->m_pendingPrev = nullptr;
    resource->m_pendingNext = nullptr;
    --m_pendingCount;
}

bool ResourceManager::isInPendingList(const Resource* resource)
{
    csAutoLock lock(m_cs);
    return resource && (resource->m_pendingPrev || resource->m_pendingNext || m_firstPending == resource);
}

u32 ResourceManager::getResourceCount(ResourceType type)
{
    csAutoLock lock(m_cs);
    return isValidResourceType(type) ? m_maps[type].size() : 0;
}

ResourceID ResourceManager::newResourceFromURI(ResourceType type, const URI& uri)
{
    if (!isValidResourceType(type))
        return ResourceID::Invalid;
    csAutoLock lock(m_cs);
    const u32 key = uri.m_value.getStringID().getId();
    Resource* resource = nullptr;
    auto found = m_maps[type].find(key);
    if (found != m_maps[type].end())
    {
        resource = found->second;
        // A remote address and a data path never share a resource: data
        // named from outside must not reach what a local path holds.
        if ((resource->getURI().m_isLocal != 0) != (uri.m_isLocal != 0))
        {
            QAN_LOG_ERROR("ResourceManager: '%s' is asked for both as data and as a remote address",
                          uri.m_value.toString8().cStr());
            return ResourceID::Invalid;
        }
    }
    else
    {
        // Downloaded data can name resources without end: past the cap a
        // new one is refused instead of memory running out.
        u32 count = 0;
        for (const map<u32, Resource*>& known : m_maps)
            count += known.size();
        if (count >= MaxResourceCount)
        {
            QAN_LOG_ERROR("ResourceManager: '%s' refused: the table holds its %u resources",
                          uri.m_value.toString8().cStr(), MaxResourceCount);
            return ResourceID::Invalid;
        }
        resource = createResource(uri, type);
        if (resource)
            m_maps[type].insert(key, resource);
    }
    if (!resource)
        return ResourceID::Invalid;
    resource->newClient();
    addResourceToPending(resource);
    return ResourceID(resource);
}

ResourceID ResourceManager::newResourceFromFile(ResourceType type, const Path& path)
{
    return newResourceFromURI(type, URI(path));
}

void ResourceManager::newResourceRequest(ResourceID id)
{
    if (!id.isValid())
        return;
    csAutoLock lock(m_cs);
    id.m_resource->newClient();
}

void ResourceManager::releaseResource(ResourceID id)
{
    if (!id.isValid())
        return;
    csAutoLock lock(m_cs);
    Resource* resource = id.m_resource;
    resource->removeClient();
    if (resource->getLogicClients() == 0 && !resource->m_pendingNext)
        addResourceToPending(resource);
}

void ResourceManager::loadResource(ResourceID id)
{
    if (!id.isValid())
        return;
    csAutoLock lock(m_cs);
    Resource* resource = id.m_resource;
    resource->loadResource();
    if (resource->getPhysicClients() < 2 && !resource->m_pendingNext)
        addResourceToPending(resource);
}

void ResourceManager::unloadResource(ResourceID id)
{
    if (!id.isValid())
        return;
    csAutoLock lock(m_cs);
    Resource* resource = id.m_resource;
    resource->unloadResource();
    if (resource->getPhysicClients() == 0 && !resource->m_pendingNext)
        addResourceToPending(resource);
}

ResourceID ResourceManager::findIn(map<u32, Resource*>* maps, const URI& uri, ResourceType type)
{
    if (!isValidResourceType(type))
        return ResourceID::Invalid;
    csAutoLock lock(m_cs);
    auto found = maps[type].find(uri.m_value.getStringID().getId());
    return found != maps[type].end() ? ResourceID(found->second) : ResourceID::Invalid;
}

ResourceID ResourceManager::findResource(const URI& uri, ResourceType type)
{
    return findIn(m_maps, uri, type);
}

ResourceID ResourceManager::findEmptyResource(const URI& uri, ResourceType type)
{
    return findIn(m_resourceEmpty, uri, type);
}

ResourceID ResourceManager::findResourceSlow(const URI& uri)
{
    for (u32 type = 0; type < ResourceType_Count; ++type)
    {
        const ResourceID found = findResource(uri, ResourceType(type));
        if (found.isValid())
            return found;
    }
    return ResourceID::Invalid;
}

bool ResourceManager::hasPhysicalClient(const URI& uri)
{
    csAutoLock lock(m_cs);
    const ResourceID found = findResourceSlow(uri);
    return found.isValid() && found.getResource()->getPhysicClients() != 0;
}

Resource* ResourceManager::newEmptyResource(ResourceType type, const URI& uri)
{
    if (!isValidResourceType(type))
        return nullptr;
    csAutoLock lock(m_cs);
    const bool shared = !uri.m_value.isEmpty();
    const u32 key = uri.m_value.getStringID().getId();
    Resource* resource = nullptr;
    if (shared)
    {
        auto found = m_resourceEmpty[type].find(key);
        if (found != m_resourceEmpty[type].end())
            resource = found->second;
    }
    if (!resource)
    {
        resource = m_resourceLoader.createEmptyImage(uri);
        if (!resource)
            return nullptr;
        resource->m_state = Resource::State_Idle;
        resource->m_isLoaded = 1;
        if (shared)
            m_resourceEmpty[type].insert(key, resource);
    }
    resource->newClient();
    resource->loadResource();
    return resource;
}

void ResourceManager::releaseEmptyResource(Resource* resource)
{
    if (!resource)
        return;
    csAutoLock lock(m_cs);
    resource->unloadResource();
    resource->removeClient();
    if (resource->getPhysicClients() == 0 && resource->getLogicClients() == 0)
        deleteResource(resource);
}

// ------------------------------------------------------------ containers

void ResourceManager::registerResourceContainer(ResourceContainer* container, const char*)
{
    if (!container)
        return;
    csAutoLock lock(m_csResourceContainer);
    container->m_id = m_resourceContainerID++;
    m_resourceContainersMap[container->m_id] = container;
}

void ResourceManager::unregisterResourceContainer(ResourceContainer* container)
{
    if (!container)
        return;
    csAutoLock lock(m_csResourceContainer);
    auto found = m_resourceContainersMap.find(container->m_id);
    if (found != m_resourceContainersMap.end() && found->second == container)
        m_resourceContainersMap.erase(found);
    container->m_id = ResourceContainer::InvalidId;
}

ResourceContainer* ResourceManager::getResourceContainer(u32 id)
{
    csAutoLock lock(m_csResourceContainer);
    auto found = m_resourceContainersMap.find(id);
    return found != m_resourceContainersMap.end() ? found->second : nullptr;
}

// ------------------------------------------------------------ cooking hooks

void ResourceManager::setCookHooks(CookFunction cook, CookNeededFunction needed)
{
    csAutoLock lock(m_cs);
    m_cookFunc = cook;
    m_cookNeededFunc = needed;
}

bool ResourceManager::cookNeeded(const Path& path)
{
    return m_cookNeededFunc ? m_cookNeededFunc(path, 0) != 0 : false;
}

bool ResourceManager::requestCooking(const Path& path, int& result, int flag)
{
    return m_cookFunc ? m_cookFunc(path, result, flag) != 0 : false;
}

} // namespace QAN
