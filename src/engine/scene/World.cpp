/*
 * Takes a map's root scene through load, activation, reload and teardown, and keeps the list of
 * scenes that belong to the world. The first entry of m_sceneList is the root: setActive and the
 * load and destroy steps call it alone, while flushing and the per-pickable settings walk the
 * whole list. One-bit flags guard the steps: onLoaded and finalizeLoad raise theirs on the way up,
 * onDestroy and onStartDestroy lower them on the way down. reload works on the live objects in
 * place, with the world switched inactive around it.
 */
#include "engine/scene/World.h"

#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "gameplay/AI/Utils/AIUtils.h"

#include <atomic>

namespace QAN
{

namespace WorldImpl
{
// Shared by all worlds; null means nobody is told.
std::atomic<World::MapActivityObserver> s_observer{nullptr};
} // namespace WorldImpl

World::World()
{
    registerInIdServer();
}

World::~World()
{
    // A root still listed here is freed by the world. It is unlisted and detached first, so its
    // destructor finds no link back to a world that is itself going away.
    if (Scene* root = getRootScene())
    {
        m_sceneList.removeAt(0);
        root->m_world = nullptr;
        deleteCategory(root);
    }
    // onStartDestroy has already given the reference back, so it is blanked before the base
    // destructor runs.
    if (m_refUnregistered)
        m_reference = ObjectRef();
}

IRTTIObject* World::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) World();
}

void World::setMapActivityObserver(MapActivityObserver observer)
{
    WorldImpl::s_observer.store(observer, std::memory_order_release);
}

// ---------------------------------------------------------------- scenes

void World::addScene(Scene* scene)
{
    if (!scene)
        return;
    scene->m_world = this;
    m_sceneList.push_back(scene);
    // The scene that enters an empty list becomes the root and lends the world its name.
    if (m_sceneList.size() == 1)
        m_uniqueName = scene->getUniqueName();
    // A sub-scene is only recorded: its holder drives its life cycle.
    if (scene->m_SubSceneActorHolder)
        return;
    // Catches up with steps the world has already passed. Before World::onLoaded nothing is called
    // here, and the root is loaded by that method instead.
    if (m_onLoaded && !scene->isLoaded())
    {
        scene->onLoaded();
        if (m_finalizedLoad)
            scene->onFinalizeLoad();
    }
    if ((m_bActive != 0) != scene->isActive())
    {
        if (m_bActive)
        {
            scene->onSceneActive();
        }
        else
        {
            scene->setContentInactive();
            scene->onSceneInactive();
        }
    }
}

// Detaches without deleting; a scene that is not listed is left untouched, its m_world included.
void World::removeScene(Scene* scene)
{
    const s32 index = m_sceneList.find(scene);
    if (index < 0)
        return;
    m_sceneList.removeAt(static_cast<u32>(index));
    scene->m_world = nullptr;
}

// ---------------------------------------------------------------- load and teardown

void World::onLoaded()
{
    // The flag covers the root's load only; the frieze connections are checked again on every
    // call.
    if (!m_onLoaded)
    {
        if (Scene* root = getRootScene())
            root->onLoaded();
        m_onLoaded = 1;
    }
    initFriezesConnections();
}

void World::finalizeLoad()
{
    if (m_finalizedLoad)
        return;
    if (Scene* root = getRootScene())
        root->onFinalizeLoad();
    m_finalizedLoad = 1;
}

void World::onStartDestroy()
{
    // The two halves have separate guards: a world that was never finalised skips the root's step
    // but still gives up its reference.
    if (m_finalizedLoad)
    {
        m_beingDestroyed = 1;
        if (Scene* root = getRootScene())
            root->onStartDestroy();
        m_finalizedLoad = 0;
    }
    if (!m_refUnregistered)
    {
        if (m_reference.isValid())
            if (IdServer* server = IdServer::getptr())
                server->unregisterObject(m_reference);
        m_refUnregistered = 1;
    }
}

void World::onDestroy()
{
    // A world that never reached onLoaded leaves its root to the destructor.
    if (!m_onLoaded)
        return;
    if (Scene* root = getRootScene())
    {
        root->destroy();
        // destroy took it out of the list; a scene that stayed is taken out
        // here so that it is never freed twice.
        removeScene(root);
        deleteCategory(root);
    }
    m_onLoaded = 0;
}

void World::flushPending()
{
    if (!getRootScene())
        return;
    for (u32 i = 0; i < m_sceneList.size(); ++i)
        m_sceneList[i]->flushPending(0, 1);
}

// ---------------------------------------------------------------- state

void World::setActive(int active)
{
    // Any non-zero value becomes 1 before it meets the one-bit flag: 2 stored directly would keep
    // only its low bit and read as 0.
    const u32 wanted = active ? 1 : 0;
    if (m_bActive == wanted)
        return;
    m_bActive = wanted;
    if (Scene* root = getRootScene())
    {
        if (wanted)
        {
            root->onSceneActive();
        }
        else
        {
            root->setContentInactive();
            root->onSceneInactive();
        }
    }
    // Told last, once the root has switched, and also when there is no root. The acquire load
    // pairs with the release store in setMapActivityObserver.
    if (MapActivityObserver observer = WorldImpl::s_observer.load(std::memory_order_acquire))
        observer(this, static_cast<int>(wanted));
}

void World::setAlwaysActiveContents(int status)
{
    const u32 wanted = status ? 1 : 0;
    if (m_bAlwaysActiveContents == wanted)
        return;
    m_bAlwaysActiveContents = wanted;
    for (Scene* scene : m_sceneList)
        for (Pickable* pickable : scene->m_PickableList)
            AIUtils::setAlwaysActive(pickable, static_cast<int>(wanted));
}

void World::setAllowUpdate(int allow)
{
    // No early return as in setAlwaysActiveContents: repeating the same value writes it again to
    // all pickables now listed.
    m_bAllowUpdate = allow ? 1 : 0;
    for (Scene* scene : m_sceneList)
        for (Pickable* pickable : scene->m_PickableList)
            if (WorldUpdateElement* element = pickable->getWorldUpdateElement())
                element->m_allowUpdate = m_bAllowUpdate;
}

bool World::isPhysicalReady() const
{
    if (m_bSceneAsyncLoadRunning)
        return false;
    // Nothing loading and nothing loaded: nothing to wait for.
    const Scene* root = getRootScene();
    return !root || root->isPhysicalReady();
}

void World::initFriezesConnections()
{
    Scene* root = getRootScene();
    if (!root)
        return;
    vector<Frise*> friezes;
    root->getFriezesRecursiveForFriezeConnection(friezes);
    Frise::checkConnectionsDataCooked(friezes);
}

// ---------------------------------------------------------------- reload

void World::reload(int checkPoint)
{
    Scene* root = getRootScene();
    if (!root)
        return;
    // Read before the switch-off, which clears the flag; the last setActive restores it, and does
    // nothing if the world was inactive.
    const int wasActive = m_bActive;
    setActive(0);
    root->flushPending(1, 1);
    root->deleteSpawnedActors();

    m_reloadActorDataList.clear();
    m_reloadFriseDataList.clear();
    m_reloadPickableList.clear();
    const HotReloadType type = checkPoint ? HotReloadType_Checkpoint : HotReloadType_Default;

    const u32 sceneCount = m_sceneList.size();
    // Bounded by both counts: scenes added during the pass are not visited, and a list that
    // shrinks is not overrun.
    for (u32 s = 0; s < sceneCount && s < m_sceneList.size(); ++s)
    {
        Scene* scene = m_sceneList[s];
        for (u32 i = 0; i < scene->m_PickableList.size(); ++i)
        {
            Pickable* pickable = scene->m_PickableList[i];
            // Tested before eActor in both passes: a sub-scene actor gets no reload record, so
            // taking one for it later would shift the records of the actors after it.
            if (pickable->GetObjectClassCRC() == SubSceneActor::GetClassCRCStatic())
            {
                SubSceneActor* holder = static_cast<SubSceneActor*>(pickable);
                holder->updateWorldCoordinatesFromBoundParent();
                holder->updateWorldCoordinatesForBoundChildren();
            }
            else if (pickable->getObjectType() == eFrise)
            {
                m_reloadFriseDataList.push_back(static_cast<Frise*>(pickable));
            }
            else if (pickable->getObjectType() == eActor)
            {
                Actor* actor = static_cast<Actor*>(pickable);
                Actor::ActorHotReload record;
                actor->fillHotReloadData(record, 1, 1);
                actor->hotReload(record, type);
                actor->onLoaded(type);
                m_reloadActorDataList.push_back(record);
            }
            m_reloadPickableList.push_back(pickable);
        }
    }

    // The second pass pairs objects with their data by order alone. With actor A, frieze F and
    // actor B, the actor list holds A, B and the frieze list F; the walk then takes actor 0,
    // frieze 0, actor 1. Both passes must therefore sort objects by the same tests.
    u32 nextActor = 0;
    u32 nextFrieze = 0;
    for (Pickable* pickable : m_reloadPickableList)
    {
        if (pickable->GetObjectClassCRC() == SubSceneActor::GetClassCRCStatic())
        {
            pickable->quickSetTransformationToInitial();
        }
        else if (pickable->getObjectType() == eActor)
        {
            Actor::ActorHotReload& record = m_reloadActorDataList[nextActor++];
            record.m_actorPtr->finalizeReload(record.m_enabled, type);
        }
        else if (pickable->getObjectType() == eFrise)
        {
            m_reloadFriseDataList[nextFrieze++]->preLoadChekpointData();
        }
        else
        {
            pickable->resetTransformationToInitial();
        }
    }

    // Runs only after the whole second pass, when every listed object has been put back.
    if (checkPoint)
    {
        for (Actor::ActorHotReload& record : m_reloadActorDataList)
            record.m_actorPtr->postLoadCheckpointData();
        for (Frise* frieze : m_reloadFriseDataList)
            frieze->postLoadCheckpointData();
    }

    for (u32 s = 0; s < m_sceneList.size(); ++s)
        if (SubSceneActor* holder = m_sceneList[s]->getSubSceneActorHolder())
            holder->rebuildAABB();

    setActive(wasActive);
    m_reloadActorDataList.clear();
    m_reloadPickableList.clear();
}

} // namespace QAN
