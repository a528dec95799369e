#pragma once

#include "core/Types.h"
#include "core/archive/ArchiveMemory.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/object/BaseObject.h"
#include "core/system/OSMutex.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class PreLoadManagerThread;
class TemplateObj;

// Data loaded ahead of its use and kept until released: the logic data of a
// map (the templates and archived actors its preload list names), the
// resources of placed objects, and resource containers. The slow part runs
// on the preload thread, which also reads ahead the files of the maps that
// may come next. One instance, made by create and gone after destroy.
//
// Locks: m_cs guards m_lockedLogicData; the thread's own lock guards its
// input lists. Pickable and container locks belong to the main thread.
class PreloadManager
{
public:
    // One file named by a preload list.
    struct LogicData
    {
        Path m_path;
        // What was obtained for it (and is given back on unload), or null.
        const TemplateObj* m_template = nullptr;
        // The archived actor of an "act" file, empty otherwise.
        ArchiveMemory m_archive{true};
    };

    // The logic data of one map.
    struct LockLogicData
    {
        // Its base name names the preload list and the boot bundle.
        Path m_path;
        // The preload thread has not finished it yet.
        u32 m_loading : 1;
        // Released while loading: deleted once the thread is done with it.
        u32 m_delete : 1;
        vector<LogicData> m_data;

        LockLogicData() : m_loading(0), m_delete(0) {}
    };

    struct LockPickableResource
    {
        // Released by cleanPersistentResources.
        bbool m_persistent = 0;
        BaseObject::ObjectType m_objectType = BaseObject::eInvalid;
        Path m_Path;
        // Each holds one logic and one physical client of the lock.
        vector<ResourceID> m_resources;
    };

    struct LockResourceFromFile
    {
        Path m_path;
        // Registered with the resource manager while the lock lives.
        ResourceContainer m_resourceContainer;
    };

    // Creates the instance and starts its thread (nothing when it exists).
    static void create();
    // Stops the thread of the instance, if any, and keeps the instance.
    static void stopThread();
    // Deletes the instance: stops the thread, releases persistent pickable
    // locks and container locks.
    static void destroy();
    static PreloadManager* getInstance() { return s_instance; }

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // ---- logic data of maps
    // Queues the map's preload list for the thread; the lock is loading
    // until the thread has read it. The caller gives it back with
    // releaseLogicData.
    LockLogicData* lockLogicData(const Path& map);
    // Unloads and deletes the lock, or, while the thread still loads it,
    // leaves that to the thread. An unknown lock is ignored.
    void releaseLogicData(LockLogicData* lock);
    // The archived actor of a finished lock's "act" entry for the path, or
    // null (nothing archived, empty, or no finished lock names it). It stays
    // valid until the owner releases that lock.
    const ArchiveMemory* getActorInstanceArchive(const Path& path);
    // Whether the thread has yet to finish the lock (false for one that is
    // not, or no longer, locked).
    bool isLogicDataLoading(const LockLogicData* lock);
    // Called by the preload thread after each lock.
    void finishedLoadingLogicData(LockLogicData* lock);
    // Gives back everything the lock's entries obtained and empties it.
    void unLoadLogicData(LockLogicData* lock);

    // ---- maps that may come next (read ahead on the thread)
    void setPotentialNextMaps(const vector<StringID>& maps);

    // ---- resources of placed objects (main thread)
    // Takes one logic and one physical client of each valid resource for the
    // object's path (a path already locked is released first).
    void lockPickableResources(const Path& path, BaseObject::ObjectType type, const vector<ResourceID>& resources,
                               bool persistent);
    // Unlocks and forgets the path's lock; false when there is none.
    bool unlockPickableResources(const Path& path);
    void unlockPickableResources(LockPickableResource* lock);
    void cleanPersistentResources();

    // ---- resource containers (main thread)
    // A new container registered with the resource manager for the caller to
    // fill and load; it is cleared, unloaded and unregistered by
    // cleanLockResourcesFromFile.
    ResourceContainer* lockResourceContainer(const Path& path);
    void cleanLockResourcesFromFile();

    // ---- inspection
    bool isThreadRunning() const;
    PreLoadManagerThread* getThread() { return m_thread; }
    u32 getLockedLogicDataCount();
    u32 getLockedPickableCount() const { return m_lockedPickables.size(); }
    u32 getResourceContainerLockCount() const { return m_vResourceContainerFromFile.size(); }

    static PreloadManager* s_instance;

private:
    // Under m_cs: the lock's index, the list's size when absent.
    u32 findLockedLogicData(const LockLogicData* lock) const;
    // Under m_cs: unloads, deletes and unlists the lock at the index.
    void deleteLockedLogicData(u32 index);

    OSMutex m_cs;
    PreLoadManagerThread* m_thread = nullptr;
    vector<LockLogicData*> m_lockedLogicData;
    vector<LockResourceFromFile*> m_vResourceContainerFromFile;
    map<Path, LockPickableResource*> m_lockedPickables;
};

} // namespace QAN
