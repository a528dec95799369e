/*
 * Requests actors from the shared spawn pools and places each one in a scene once it has loaded.
 * registerInPool announces the path, spawnActor queues a pending spawn for the caller to fill in,
 * and update places those that are ready and drops them from the queue. Owners call clear before
 * destruction, because the destructor neither destroys pending actors nor unregisters the path.
 */
#include "gameplay/Tools/ActorSpawner.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/events/Event.h"
#include "engine/scene/Scene.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Managers/ActorSpawnPoolManager.h"

namespace QAN
{

namespace
{
ActorSpawnPoolManager* spawnerPools()
{
    ActorsManager* actors = Singletons::get()->m_ActorsManager;
    return actors ? &actors->m_spawnPoolManager : nullptr;
}
} // namespace

void ActorSpawner::Spawn::clear()
{
    for (Event* event : m_eventList)
        if (event)
            deleteCategory(event);
    m_eventList.clear();
}

ActorSpawner::Spawn& ActorSpawner::Spawn::operator=(Spawn&& other) noexcept
{
    // Without this test, moving a spawn onto itself would delete its events before they could be
    // taken over.
    if (this != &other)
    {
        clear();
        m_actor = other.m_actor;
        m_initialPos = other.m_initialPos;
        m_initialAngle = other.m_initialAngle;
        m_initialFlip = other.m_initialFlip;
        m_initialScale = other.m_initialScale;
        m_initialActivate = other.m_initialActivate;
        m_spawnSceneRef = other.m_spawnSceneRef;
        m_eventList = std::move(other.m_eventList);
    }
    return *this;
}

ActorSpawner::~ActorSpawner()
{
    m_spawns.clear();
}

void ActorSpawner::registerInPool(ObjectRef poolId, ResourceContainer* resourceContainer, const Path& path,
                                  u32 numPreAllocations, u32 maxPreAllocations)
{
    m_poolId = poolId;
    m_path = path;
    if (ActorSpawnPoolManager* pools = spawnerPools())
        pools->registerForRequest(poolId, resourceContainer, path, numPreAllocations, maxPreAllocations);
}

ActorSpawner::Spawn& ActorSpawner::spawnActor()
{
    Spawn& spawn = m_spawns.emplace_back();
    ActorSpawnPoolManager* pools = spawnerPools();
    spawn.m_actor = pools ? pools->requestSpawn(m_path) : nullptr;
    return spawn;
}

void ActorSpawner::update(Scene* spawnScene)
{
    // The index advances only past spawns that stay, since a removal brings the next one into the
    // same slot. With A still loading and B and C ready, i becomes 1, B is placed and removed, and
    // C, now at 1, is placed in the same call.
    u32 i = 0;
    while (i < m_spawns.size())
    {
        Spawn& spawn = m_spawns[i];
        Actor* actor = spawn.m_actor;
        if (!actor || actor->isAsyncLoading())
        {
            ++i;
            continue;
        }
        Scene* scene = spawnScene;
        if (!scene)
        {
            BaseObject* named = spawn.m_spawnSceneRef.getObject();
            scene = named && named->getObjectType() == BaseObject::eScene ? static_cast<Scene*>(named) : nullptr;
        }
        // Without a scene to join the spawn waits: its scene may still be
        // on its way, and the actor stays owned through the pending list.
        if (!scene)
        {
            ++i;
            continue;
        }
        scene->registerPickable(actor);
        actor->setWorldInitialPos(spawn.m_initialPos, 1, scene, 1);
        actor->setPos(spawn.m_initialPos);
        actor->setWorldInitialRot(spawn.m_initialAngle, 1, scene);
        actor->setAngle(spawn.m_initialAngle);
        actor->setWorldInitialFlip(spawn.m_initialFlip, 1, scene);
        actor->setIsFlipped(spawn.m_initialFlip);
        // One non-zero component is enough, so (0, 2) is applied as it stands, with a zero x.
        if (spawn.m_initialScale.m_x != 0.0f || spawn.m_initialScale.m_y != 0.0f)
            actor->setScale(spawn.m_initialScale);
        if (spawn.m_initialActivate)
            actor->enable();
        // Events go out after placement and activation, so their receivers find the actor already
        // in position.
        for (Event* event : spawn.m_eventList)
            if (event)
                actor->broadcastEvent(event);
        // The spawn is still at index i while the callback runs, so the callback must not remove
        // pending spawns. One that it appends is reached later in this same loop.
        if (m_spawnReadyCB)
            m_spawnReadyCB(m_spawnReadyCBOwner, actor);
        m_spawns.removeAt(i);
    }
}

void ActorSpawner::clear()
{
    destroyPendingActors();
    // The path doubles as the registered mark. It is reset below, so a second clear does not
    // unregister again.
    if (isRegistered())
        if (ActorSpawnPoolManager* pools = spawnerPools())
            pools->unregisterForRequest(m_poolId, m_path);
    m_poolId = ObjectRef();
    m_path = Path();
}

void ActorSpawner::destroyPendingActors()
{
    for (Spawn& spawn : m_spawns)
        ActorSpawnPoolManager::deleteActor(spawn.m_actor);
    m_spawns.clear();
}

} // namespace QAN
