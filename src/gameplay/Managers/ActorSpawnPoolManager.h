#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

class Actor;
class ArchiveMemory;
class ResourceContainer;

// Warm copies of actors by file: one pool per path holds a reference actor
// loaded once, its serialised state and a stock of pre-spawned copies to hand
// out, so that components creating actors at run time do not load files.
// A pool whose last user left lives on for a short while, so that a user
// coming straight back finds it warm. Main thread only.
class ActorSpawnPoolManager
{
public:
    // Seconds a pool without users is kept.
    static constexpr f32 UnusedPoolLifetime = 2.0f;

    struct Request
    {
        u32 m_preAllocations = 0;
        ObjectRef m_owner;
        ResourceContainer* m_resContainer = nullptr;
    };

    struct Pool
    {
        // Highest maximum any user asked for; never lowered.
        u32 m_preAllocationMax = 0;
        // Copies wanted: the sum of the users' shares.
        u32 m_preAllocationTotal = 0;
        // Oldest first.
        vector<Actor*> m_preAllocatedActors;
        vector<Request> m_requests;
        Actor* m_actor = nullptr;
        // Owned.
        ArchiveMemory* m_actorData = nullptr;
        Path m_path;
        u32 m_doneLoad : 1;
        u32 m_fromPreload : 1;
        f32 m_timeOut = 0.0f;

        Pool() : m_doneLoad(0), m_fromPreload(0) {}
    };

    ActorSpawnPoolManager() = default;
    // Flushes the pools.
    ~ActorSpawnPoolManager();
    ActorSpawnPoolManager(const ActorSpawnPoolManager&) = delete;
    ActorSpawnPoolManager& operator=(const ActorSpawnPoolManager&) = delete;

    // Nothing for an empty path. The share is clipped so the pool's stock
    // never exceeds its maximum.
    void registerForRequest(ObjectRef owner, ResourceContainer* resourceContainer, const Path& path,
                            u32 numPreAllocations, u32 maxPreAllocations);
    // Removes the owner's first request for the path; a pool left without
    // users starts its countdown.
    void unregisterForRequest(ObjectRef owner, const Path& path);
    // A stocked copy, or a new one from the pool's archive (from the path
    // while the reference actor is still loading); null for an empty path or
    // a path without a pool. The actor belongs to no scene yet.
    Actor* requestSpawn(const Path& path);
    // Per frame, before the world update: counts down unused pools and
    // finishes the pools whose reference actor has loaded.
    void update(f32 dt);
    // Deletes every pool, repeating while deleting reference actors makes
    // further users leave.
    void flushPools();

    // Deletes an actor a pool handed out or holds. One placed in a scene
    // leaves it through its destruction request; one that never joined a
    // scene goes straight to the world manager.
    static void deleteActor(Actor* actor);

    Pool* findPool(const Path& path);
    u32 getPoolCount() const { return m_pools.size(); }
    const Pool& getPoolAt(u32 index) const { return m_pools[index]; }

private:
    Pool& createPool(const Path& path);
    void registerRequest(Pool& pool, ObjectRef owner, ResourceContainer* container, u32 num, u32 max);
    void unregisterRequest(Pool& pool, ObjectRef owner);
    void adjustPreallocations(Pool& pool);
    void updatePool(Pool& pool);
    static Actor* internalSpawnActor(const Path& path, const ArchiveMemory* archive);
    static void releasePool(Pool& pool);
    u32 countRequests() const;

    vector<Pool> m_pools;
};

} // namespace QAN
