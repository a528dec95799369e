/*
 * Runs each pool through a load that can span several frames. The first registration for a path
 * creates the pool and spawns its reference actor; update later sees that this actor has finished
 * loading, and only then are the owners' resource links and the stock made. m_doneLoad marks that
 * change, and the code that links resources or fills the stock checks it first. Spawn requests are
 * served in both stages. The stock follows m_preAllocationTotal, so whoever changes the total
 * calls adjustPreallocations afterwards.
 */
#include "gameplay/Managers/ActorSpawnPoolManager.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/resources/PreloadManager.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"

namespace QAN
{

ActorSpawnPoolManager::~ActorSpawnPoolManager()
{
    flushPools();
}

ActorSpawnPoolManager::Pool* ActorSpawnPoolManager::findPool(const Path& path)
{
    for (Pool& pool : m_pools)
        if (pool.m_path == path)
            return &pool;
    return nullptr;
}

void ActorSpawnPoolManager::registerForRequest(ObjectRef owner, ResourceContainer* resourceContainer, const Path& path,
                                               u32 numPreAllocations, u32 maxPreAllocations)
{
    if (path.isEmpty())
        return;
    Pool* pool = findPool(path);
    if (!pool)
        pool = &createPool(path);
    registerRequest(*pool, owner, resourceContainer, numPreAllocations, maxPreAllocations);
}

// An unknown path is ignored and creates no pool. When the last request goes, the pool keeps its
// reference actor and archive, and update counts the time down; a new registration in that time
// reuses them.
void ActorSpawnPoolManager::unregisterForRequest(ObjectRef owner, const Path& path)
{
    if (path.isEmpty())
        return;
    Pool* pool = findPool(path);
    if (!pool)
        return;
    unregisterRequest(*pool, owner);
    if (pool->m_requests.size() == 0)
        pool->m_timeOut = UnusedPoolLifetime;
}

Actor* ActorSpawnPoolManager::requestSpawn(const Path& path)
{
    if (path.isEmpty())
        return nullptr;
    Pool* pool = findPool(path);
    if (!pool)
        return nullptr;
    Actor* actor = nullptr;
    if (pool->m_preAllocatedActors.size() > 0)
    {
        // The front of the list is the copy that has waited longest; new copies are added at the
        // back.
        actor = pool->m_preAllocatedActors[0];
        pool->m_preAllocatedActors.erase(pool->m_preAllocatedActors.begin());
    }
    else
    {
        // With the stock empty the actor is spawned on demand. While the reference actor is still
        // loading the archive may be null, and internalSpawnActor then goes by the path.
        actor = internalSpawnActor(pool->m_path, pool->m_actorData);
    }
    // Handing out a copy does not lower the wanted total, so a replacement is spawned at once:
    // with a total of 3, taking one leaves 2 and this call brings the stock back to 3.
    adjustPreallocations(*pool);
    return actor;
}

void ActorSpawnPoolManager::update(f32 dt)
{
    u32 i = 0;
    while (i < m_pools.size())
    {
        Pool& pool = m_pools[i];
        if (pool.m_requests.size() == 0)
        {
            // With steps of 0.5 s the 2 s lifetime goes 1.5, 1.0, 0.5, 0.0, and the pool is
            // released on the fourth update.
            pool.m_timeOut -= dt;
            if (pool.m_timeOut <= 0.0f)
            {
                releasePool(pool);
                // Unordered removal: the last pool moves here and is looked
                // at next, at the same index.
                m_pools.removeAtUnordered(i);
                continue;
            }
        }
        else
        {
            updatePool(pool);
        }
        ++i;
    }
}

void ActorSpawnPoolManager::flushPools()
{
    // Deleting a reference actor can make other owners (components of that
    // actor) leave their pools: repeat until nobody is left, or until a
    // pass changes nothing.
    u32 count = countRequests();
    u32 unchangedPasses = 0;
    // Two passes in a row with the same count end the loop, so users that never leave cannot keep
    // it running. Pools that still have users keep their reference actor during these passes.
    while (count != 0 && unchangedPasses < 2)
    {
        for (Pool& pool : m_pools)
        {
            if (pool.m_requests.size() == 0 && pool.m_actor)
            {
                deleteActor(pool.m_actor);
                // Cleared so that a later pass, or releasePool at the end, does not delete the
                // same actor twice.
                pool.m_actor = nullptr;
            }
        }
        const u32 after = countRequests();
        unchangedPasses = (after == count) ? unchangedPasses + 1 : 0;
        count = after;
    }
    // What remains is released whether or not it still has users.
    for (Pool& pool : m_pools)
        releasePool(pool);
    m_pools.clear();
}

ActorSpawnPoolManager::Pool& ActorSpawnPoolManager::createPool(const Path& path)
{
    m_pools.push_back(Pool());
    Pool& pool = m_pools[m_pools.size() - 1];
    pool.m_path = path;
    if (PreloadManager* preload = PreloadManager::getInstance())
    {
        if (const ArchiveMemory* preloaded = preload->getActorInstanceArchive(path))
        {
            // The pool takes its own copy of the preloaded archive, because releasePool deletes
            // m_actorData. Having it this early lets copies be spawned from memory before the
            // reference actor has loaded.
            pool.m_actorData = new (MemoryId::mId_Gameplay) ArchiveMemory(*preloaded);
            if (pool.m_actorData)
            {
                pool.m_actorData->rewindForReading();
                pool.m_fromPreload = 1;
            }
        }
    }
    pool.m_actor = internalSpawnActor(path, pool.m_actorData);
    return pool;
}

void ActorSpawnPoolManager::registerRequest(Pool& pool, ObjectRef owner, ResourceContainer* container, u32 num, u32 max)
{
    if (max > pool.m_preAllocationMax)
        pool.m_preAllocationMax = max;
    // Clips the share to the room left. With a maximum of 5 and a total of 3, a request for 4 gets
    // 2 and the total becomes 5; with no room left it gets 0 but is still recorded as a user.
    if (pool.m_preAllocationTotal + num > pool.m_preAllocationMax)
        num = pool.m_preAllocationMax > pool.m_preAllocationTotal ? pool.m_preAllocationMax - pool.m_preAllocationTotal : 0;
    Request request;
    request.m_owner = owner;
    // The clipped share is stored, not the number asked for, so that unregisterRequest takes off
    // exactly what was added.
    request.m_preAllocations = num;
    request.m_resContainer = container;
    pool.m_requests.push_back(request);
    pool.m_timeOut = 0.0f;
    pool.m_preAllocationTotal += num;
    // The owner keeps the pool's resources loaded.
    if (container && pool.m_doneLoad && pool.m_actor)
        container->addChild(&pool.m_actor->getResourceContainer());
    adjustPreallocations(pool);
}

void ActorSpawnPoolManager::unregisterRequest(Pool& pool, ObjectRef owner)
{
    // Only the first match is removed: an owner that registered twice for a path has to unregister
    // twice.
    for (u32 i = 0; i < pool.m_requests.size(); ++i)
    {
        Request& request = pool.m_requests[i];
        if (request.m_owner != owner)
            continue;
        // The subtraction stops at 0, since the total is unsigned and would otherwise wrap to a
        // huge stock. The pool's maximum stays as it is.
        pool.m_preAllocationTotal =
            pool.m_preAllocationTotal > request.m_preAllocations ? pool.m_preAllocationTotal - request.m_preAllocations : 0;
        if (pool.m_doneLoad && request.m_resContainer && pool.m_actor)
            request.m_resContainer->removeChild(&pool.m_actor->getResourceContainer());
        adjustPreallocations(pool);
        pool.m_requests.removeAtUnordered(i);
        return;
    }
}

void ActorSpawnPoolManager::adjustPreallocations(Pool& pool)
{
    // Until the reference actor has loaded, requests only add to the total; updatePool calls this
    // again to build the stock in one go.
    if (!pool.m_doneLoad)
        return;
    while (pool.m_preAllocatedActors.size() < pool.m_preAllocationTotal)
    {
        Actor* actor = internalSpawnActor(pool.m_path, pool.m_actorData);
        // A failed spawn ends the filling, as the size would never reach the total. The next call
        // tries again.
        if (!actor)
            break;
        pool.m_preAllocatedActors.push_back(actor);
    }
    // Surplus copies are taken from the back, so the oldest ones stay and are handed out first.
    while (pool.m_preAllocatedActors.size() > pool.m_preAllocationTotal)
    {
        deleteActor(pool.m_preAllocatedActors[pool.m_preAllocatedActors.size() - 1]);
        pool.m_preAllocatedActors.pop_back();
    }
}

void ActorSpawnPoolManager::updatePool(Pool& pool)
{
    // The rest runs once per pool. If the reference actor could not be spawned the pool never gets
    // past this line and holds no stock, but requestSpawn still tries to spawn on demand.
    if (pool.m_doneLoad || !pool.m_actor || pool.m_actor->isAsyncLoading())
        return;
    pool.m_doneLoad = 1;
    // A pool that began with a preloaded archive keeps it; otherwise the loaded reference actor is
    // written to memory, and later copies are read from that.
    if (!pool.m_actorData)
    {
        ArchiveMemory* archive = new (MemoryId::mId_Gameplay) ArchiveMemory();
        if (archive)
        {
            CSerializerObjectBinary writer;
            writer.Init(archive, 0);
            pool.m_actor->Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
            archive->rewindForReading();
            pool.m_actorData = archive;
        }
    }
    for (Request& request : pool.m_requests)
        if (request.m_resContainer)
            request.m_resContainer->addChild(&pool.m_actor->getResourceContainer());
    adjustPreallocations(pool);
}

Actor* ActorSpawnPoolManager::internalSpawnActor(const Path& path, const ArchiveMemory* archive)
{
    WorldManager* worlds = WorldManager::getptr();
    if (!worlds)
        return nullptr;
    SpawnActorInfo info;
    info.m_init = true;
    // An empty archive counts as none, and the actor is then loaded by its path.
    if (archive && archive->getSize() > 0)
    {
        info.m_archive = *archive;
        info.m_archive.rewindForReading();
        // Kept for the loader's messages.
        info.m_luaPath = path;
    }
    else
    {
        info.m_luaPath = path;
    }
    return worlds->spawnActor(info);
}

void ActorSpawnPoolManager::deleteActor(Actor* actor)
{
    if (!actor)
        return;
    if (actor->getScene())
    {
        actor->requestDestruction();
        return;
    }
    if (WorldManager* worlds = WorldManager::getptr())
        worlds->deletePickable(actor);
    else
        WorldManager::destroyPickableNow(actor);
}

void ActorSpawnPoolManager::releasePool(Pool& pool)
{
    for (Actor* actor : pool.m_preAllocatedActors)
        deleteActor(actor);
    pool.m_preAllocatedActors.clear();
    deleteActor(pool.m_actor);
    pool.m_actor = nullptr;
    if (pool.m_actorData)
        deleteCategory(pool.m_actorData);
    pool.m_actorData = nullptr;
}

u32 ActorSpawnPoolManager::countRequests() const
{
    u32 count = 0;
    for (const Pool& pool : m_pools)
        count += pool.m_requests.size();
    return count;
}

} // namespace QAN
