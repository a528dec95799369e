#include "engine/scene/WorldManager.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "core/system/ThreadSettings.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

WorldManager::~WorldManager()
{
    if (m_digestStream >= 0)
        digest::removeFold(m_digestStream);
    m_loader.stop(false);
}

void WorldManager::init()
{
    m_loader.start(eThreadId_WorldLogicLoader, nullptr, nullptr);
    if (m_digestStream < 0)
        m_digestStream = digest::addStream("worldupdate", &WorldManager::foldDigest, this);
}

void WorldManager::startFrame()
{
    if (m_inFrame)
        QAN_LOG_WARNING("WorldManager: a frame started before the last one ended");
    m_inFrame = 1;
    // What each camera sees this frame, before anything is updated or drawn.
    for (View* view : View::m_views)
    {
        if (view->m_isActive && view->getCamera())
            view->getCamera()->startFrame();
    }
}

void WorldManager::update(f32 dt)
{
    m_totalUpdateTime += dt;
    m_worldUpdate.update(dt);
    CameraControllerManager::onEndUpdateProcess(3, dt);
}

void WorldManager::draw()
{
    m_worldUpdate.draw();
}

void WorldManager::endFrame()
{
    m_worldUpdate.endFrame();
    if (m_inFrame)
        ++m_frames;
    m_inFrame = 0;
}

void WorldManager::flushAsyncThread()
{
    // The loader keeps no queue of its own yet: nothing to drain.
}

void WorldManager::prepareShutDown()
{
    flushAsyncThread();
    m_shutDown = 1;
}

void WorldManager::fastStopAsyncLoad()
{
    m_loader.stop(true);
}

void WorldManager::addWorld(World* world)
{
    if (world && m_worlds.find(world) < 0)
        m_worlds.push_back(world);
}

void WorldManager::removeWorld(World* world)
{
    const s32 index = m_worlds.find(world);
    if (index >= 0)
        m_worlds.removeAt(static_cast<u32>(index));
}

void WorldManager::destroyPickableNow(Pickable* pickable)
{
    if (!pickable)
        return;
    pickable->setScene(nullptr);
    if (pickable->isOnFinalizeLoadedDone())
        pickable->onStartDestroy(0);
    pickable->onDestroy(0);
    deleteCategory(pickable);
}

void WorldManager::registerDependencies(Pickable* pickable)
{
    m_worldUpdate.registerDependencyList(pickable);
}

void WorldManager::unregisterDependencies(Pickable* pickable)
{
    m_worldUpdate.unregisterDependencyList(pickable);
}

void WorldManager::foldDigest(digest::Hasher& out, void* context)
{
    // Per layer, the elements of the visible lists by range, then the frame's
    // draw lists.
    const WorldUpdate& update = static_cast<const WorldManager*>(context)->m_worldUpdate;
    for (u32 layer = 0; layer < WorldUpdateLayer_Count; ++layer)
    {
        u32 perRange[3];
        update.countVisible(layer, perRange);
        out.u32v(perRange[1]);
        out.u32v(perRange[2]);
    }
    out.u32v(update.getDrawElements().size());
    out.u32v(update.getDrawElements2d().size());
}

void WorldManager::addWorldEventListener(IWorldEventInterface* listener)
{
    if (listener && m_worldEventListeners.find(listener) < 0)
        m_worldEventListeners.push_back(listener);
}

void WorldManager::removeWorldEventListener(IWorldEventInterface* listener)
{
    const s32 index = m_worldEventListeners.find(listener);
    if (index >= 0)
        m_worldEventListeners.removeAt(static_cast<u32>(index));
}

void WorldManager::broadcastSceneDelete(Scene* scene)
{
    for (IWorldEventInterface* listener : m_worldEventListeners)
        listener->onSceneDelete(scene);
}

void WorldManager::broadcastPickableSceneEnabled(Scene* scene, Pickable* pickable)
{
    for (IWorldEventInterface* listener : m_worldEventListeners)
        listener->onPickableSceneEnabled(scene, pickable);
}

void WorldManager::broadcastPickableSceneDisabled(Scene* scene, Pickable* pickable)
{
    for (IWorldEventInterface* listener : m_worldEventListeners)
        listener->onPickableSceneDisabled(scene, pickable);
}

void WorldManager::registerPickableWithCache(Pickable* pickable)
{
    if (!pickable)
        return;
    const u32 key = pickable->getUserFriendlyID().getId();
    csAutoLock lock(m_friendlyNameMapCS);
    // After every entry of the same key: entries of one key keep their order.
    const u32 at = friendlyNameBound(key, true);
    m_friendlyNameMap.insertAt(at, pair<u32, Pickable*>(key, pickable));
}

void WorldManager::unregisterPickableFromCache(Pickable* pickable)
{
    if (!pickable)
        return;
    const u32 key = pickable->getUserFriendlyID().getId();
    csAutoLock lock(m_friendlyNameMapCS);
    s32 found = -1;
    for (u32 i = friendlyNameBound(key, false); i < m_friendlyNameMap.size() && m_friendlyNameMap[i].first == key; ++i)
    {
        if (m_friendlyNameMap[i].second == pickable)
        {
            found = static_cast<s32>(i);
            break;
        }
    }
    // Renamed since it was registered: its entry sits under the old key.
    for (u32 i = 0; i < m_friendlyNameMap.size() && found < 0; ++i)
        if (m_friendlyNameMap[i].second == pickable)
            found = static_cast<s32>(i);
    if (found >= 0)
        m_friendlyNameMap.removeAt(static_cast<u32>(found));
}

Pickable* WorldManager::getPickableFromCache(u32 nameId) const
{
    csAutoLock lock(m_friendlyNameMapCS);
    const u32 at = friendlyNameBound(nameId, false);
    return at < m_friendlyNameMap.size() && m_friendlyNameMap[at].first == nameId ? m_friendlyNameMap[at].second
                                                                                  : nullptr;
}

u32 WorldManager::friendlyNameBound(u32 key, bool afterEqual) const
{
    u32 low = 0;
    u32 high = m_friendlyNameMap.size();
    while (low < high)
    {
        const u32 mid = low + (high - low) / 2;
        const u32 at = m_friendlyNameMap[mid].first;
        if (at < key || (afterEqual && at == key))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

} // namespace QAN
