/*
 * Holds resources and map data ahead of their use, in three separate sets: logic data per map,
 * pickable resources per path, and resource containers. A logic data lock is listed under m_cs,
 * filled by the preload thread, then handed back through finishedLoadingLogicData, which either
 * makes it readable or deletes it if it was released meanwhile. The other two sets are used
 * without that mutex. The thread is stopped before the data it works on is freed.
 */
#include "engine/resources/PreloadManager.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "engine/resources/PreLoadManagerThread.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"

namespace QAN
{

PreloadManager* PreloadManager::s_instance = nullptr;

PreloadManager::PreloadManager() = default;

PreloadManager::~PreloadManager()
{
    // The thread comes first because it fills locks without holding m_cs and calls back into this
    // object when each is done.
    if (m_thread)
    {
        if (!m_thread->stop())
        {
            // The thread may still touch the locks and itself: leave both.
            QAN_LOG_ERROR("PreloadManager: the preload thread did not end; its data is left in place");
            m_thread = nullptr;
            return;
        }
        deleteCategory(m_thread);
        m_thread = nullptr;
    }
    cleanPersistentResources();
    cleanLockResourcesFromFile();
    // Non-persistent pickable locks belong to their owners, which are gone
    // by now: dropped without unlocking.
    for (auto& entry : m_lockedPickables)
        deleteCategory(entry.second);
    m_lockedPickables.clear();
    csAutoLock lock(m_cs);
    for (LockLogicData* data : m_lockedLogicData)
    {
        unLoadLogicData(data);
        deleteCategory(data);
    }
    m_lockedLogicData.clear();
}

// Does nothing while an instance exists. A thread that fails to start does not fail creation:
// lockLogicData then completes its locks at once, without data.
void PreloadManager::create()
{
    if (s_instance)
        return;
    PreloadManager* instance = new (MemoryId::mId_Resource) PreloadManager();
    if (!instance)
        return;
    instance->m_thread = new (MemoryId::mId_Resource) PreLoadManagerThread(*instance);
    if (instance->m_thread)
        instance->m_thread->start();
    s_instance = instance;
}

void PreloadManager::stopThread()
{
    // The thread object stays allocated, so the destructor calls stop() a second time and gets the
    // remembered outcome: true unless the first stop timed out.
    if (s_instance && s_instance->m_thread)
        s_instance->m_thread->stop();
}

void PreloadManager::destroy()
{
    PreloadManager* instance = s_instance;
    s_instance = nullptr;
    deleteCategory(instance);
}

bool PreloadManager::isThreadRunning() const { return m_thread && m_thread->isRunning(); }

// ------------------------------------------------------------ logic data

PreloadManager::LockLogicData* PreloadManager::lockLogicData(const Path& map)
{
    LockLogicData* lock = new (MemoryId::mId_Resource) LockLogicData();
    if (!lock)
        return nullptr;
    lock->m_path = map;
    // Set before the lock is listed, so that a search from another thread passes over it until
    // loading has finished.
    lock->m_loading = 1;
    {
        csAutoLock guard(m_cs);
        m_lockedLogicData.push_back(lock);
    }
    // Without a running thread nobody would clear the loading flag, so the lock is finished here
    // and stays empty. The guard above has ended by now, as finishedLoadingLogicData takes m_cs
    // itself.
    if (m_thread && m_thread->isRunning())
        m_thread->pushLockLogic(lock);
    else
        finishedLoadingLogicData(lock);
    return lock;
}

void PreloadManager::releaseLogicData(LockLogicData* lock)
{
    csAutoLock guard(m_cs);
    // Looked up by address before any field is read, so a null or unlisted pointer is ignored.
    const u32 index = findLockedLogicData(lock);
    if (index == m_lockedLogicData.size())
        return;
    // While loading, the thread writes into the lock without m_cs. Deletion is therefore left to
    // finishedLoadingLogicData, which sees m_delete.
    if (lock->m_loading)
        lock->m_delete = 1;
    else
        deleteLockedLogicData(index);
}

bool PreloadManager::isLogicDataLoading(const LockLogicData* lock)
{
    csAutoLock guard(m_cs);
    const u32 index = findLockedLogicData(lock);
    return index != m_lockedLogicData.size() && lock->m_loading;
}

// The caller holds m_cs. Returns the list's size when the lock is not there, so test for that
// before using the index.
u32 PreloadManager::findLockedLogicData(const LockLogicData* lock) const
{
    u32 index = 0;
    while (index < m_lockedLogicData.size() && m_lockedLogicData[index] != lock)
        ++index;
    return index;
}

// The caller holds m_cs. The last entry takes the freed slot, so order and indices change:
// deleting index 0 of {A, B, C} leaves {C, B}.
void PreloadManager::deleteLockedLogicData(u32 index)
{
    LockLogicData* lock = m_lockedLogicData[index];
    unLoadLogicData(lock);
    deleteCategory(lock);
    m_lockedLogicData[index] = m_lockedLogicData.back();
    m_lockedLogicData.pop_back();
}

const ArchiveMemory* PreloadManager::getActorInstanceArchive(const Path& path)
{
    // Under the lock: the preload thread deletes locks released while they
    // loaded, and the list itself changes on other threads.
    csAutoLock guard(m_cs);
    for (const LockLogicData* lock : m_lockedLogicData)
    {
        // The preload thread may still be appending to m_data, which can move its entries.
        if (lock->m_loading)
            continue;
        for (const LogicData& data : lock->m_data)
        {
            if (data.m_path != path)
                continue;
            // The first entry with this path settles the answer, even when its archive is empty.
            // The pointer leads into the lock's own data and outlives the guard, so it must not be
            // used once that lock is released.
            return data.m_archive.getSize() > 0 ? &data.m_archive : nullptr;
        }
    }
    return nullptr;
}

void PreloadManager::finishedLoadingLogicData(LockLogicData* lock)
{
    csAutoLock guard(m_cs);
    const u32 index = findLockedLogicData(lock);
    if (index == m_lockedLogicData.size())
        return;
    lock->m_loading = 0;
    // The owner gave the lock up during loading; after this call the pointer is invalid.
    if (lock->m_delete)
        deleteLockedLogicData(index);
}

// Callers hold m_cs. Each entry that got a template gives back one reference, so a path listed
// twice is released twice.
void PreloadManager::unLoadLogicData(LockLogicData* lock)
{
    TemplateDatabase* templates = TemplateDatabase::getptr();
    for (LogicData& data : lock->m_data)
    {
        // Only what was obtained is given back: a failed request took no
        // reference, and releasing it anyway would take another user's.
        if (data.m_template && templates)
            templates->releaseTemplate(data.m_path);
        data.m_template = nullptr;
    }
    lock->m_data.clear();
}

u32 PreloadManager::getLockedLogicDataCount()
{
    csAutoLock guard(m_cs);
    return m_lockedLogicData.size();
}

void PreloadManager::setPotentialNextMaps(const vector<StringID>& maps)
{
    if (m_thread)
        m_thread->setPotentialNextMaps(maps);
}

// ------------------------------------------------------------ pickables

void PreloadManager::lockPickableResources(const Path& path, BaseObject::ObjectType type,
                                           const vector<ResourceID>& resources, bool persistent)
{
    // An earlier lock on this path is given back first; the assignment at the end would otherwise
    // overwrite its pointer and lose the references it holds.
    unlockPickableResources(path);
    LockPickableResource* lock = new (MemoryId::mId_Resource) LockPickableResource();
    if (!lock)
        return;
    lock->m_persistent = persistent ? 1 : 0;
    lock->m_objectType = type;
    lock->m_Path = path;
    ResourceManager* manager = ResourceManager::getptr();
    for (const ResourceID& id : resources)
    {
        if (!id.isValid() || !manager)
            continue;
        manager->newResourceRequest(id);
        manager->loadResource(id);
        // Only ids that were requested and loaded are recorded, so unlocking undoes exactly what
        // was taken here.
        lock->m_resources.push_back(id);
    }
    m_lockedPickables[path] = lock;
}

bool PreloadManager::unlockPickableResources(const Path& path)
{
    auto found = m_lockedPickables.find(path);
    if (found == m_lockedPickables.end())
        return false;
    LockPickableResource* lock = found->second;
    m_lockedPickables.erase(found);
    unlockPickableResources(lock);
    return true;
}

void PreloadManager::unlockPickableResources(LockPickableResource* lock)
{
    if (!lock)
        return;
    // Without a resource manager there is nothing to give back to, but the record itself is still
    // freed.
    if (ResourceManager* manager = ResourceManager::getptr())
    {
        for (const ResourceID& id : lock->m_resources)
        {
            if (!id.isValid())
                continue;
            // Undoes the load before the request, the reverse of the order used when locking.
            manager->unloadResource(id);
            manager->releaseResource(id);
        }
    }
    deleteCategory(lock);
}

void PreloadManager::cleanPersistentResources()
{
    for (auto it = m_lockedPickables.begin(); it != m_lockedPickables.end();)
    {
        if (it->second && it->second->m_persistent)
        {
            unlockPickableResources(it->second);
            // erase returns the following entry, so the iterator is advanced by hand only for
            // entries that stay.
            it = m_lockedPickables.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// ------------------------------------------------------------ containers

ResourceContainer* PreloadManager::lockResourceContainer(const Path& path)
{
    // Each call makes a new lock, even for a path already locked. The container remains owned by
    // this manager, and the returned pointer is valid until cleanLockResourcesFromFile runs.
    LockResourceFromFile* lock = new (MemoryId::mId_Resource) LockResourceFromFile();
    if (!lock)
        return nullptr;
    lock->m_path = path;
    if (ResourceManager* manager = ResourceManager::getptr())
        manager->registerResourceContainer(&lock->m_resourceContainer, "PreloadManager");
    m_vResourceContainerFromFile.push_back(lock);
    return &lock->m_resourceContainer;
}

void PreloadManager::cleanLockResourcesFromFile()
{
    ResourceManager* manager = ResourceManager::getptr();
    for (LockResourceFromFile* lock : m_vResourceContainerFromFile)
    {
        // Cleared first: unloading the emptied container then only drops
        // its load count, the resources went with clear's release.
        lock->m_resourceContainer.clear();
        lock->m_resourceContainer.unloadResources();
        // The manager was given the container's address, so it is unregistered before the lock
        // that contains it is freed.
        if (manager)
            manager->unregisterResourceContainer(&lock->m_resourceContainer);
        deleteCategory(lock);
    }
    m_vResourceContainerFromFile.clear();
}

} // namespace QAN
