#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/pair.h"
#include "core/system/OSMutex.h"
#include "engine/resources/ServiceThread.h"
#include "engine/scene/WorldUpdate.h"
#include "platform/digest/StateDigest.h"

namespace QAN
{

class Pickable;
class Scene;
class World;

// Told about scenes and placed objects coming and going.
class IWorldEventInterface
{
public:
    virtual ~IWorldEventInterface() = default;
    virtual void onWorldLoaded(Scene* rootScene) = 0;
    virtual void onSceneDelete(Scene* scene) = 0;
    virtual void onPickableSceneEnabled(Scene* scene, Pickable* pickable) = 0;
    virtual void onPickableSceneDisabled(Scene* scene, Pickable* pickable) = 0;
};

// The worlds and their loading. Worlds are made by the scene layer; with no
// world the per-frame steps only keep the frame's bookkeeping.
class WorldManager : public TemplateSingleton<WorldManager>
{
public:
    WorldManager() = default;
    ~WorldManager() override;

    // Starts the world-logic loader thread.
    void init();
    // Frame steps, in the loop's order.
    void startFrame();
    void update(f32 dt);
    void draw();
    void endFrame();

    // Drains the loader: nothing is left queued when it returns.
    void flushAsyncThread();
    // Deactivates and deletes every world and flushes what is pending.
    void prepareShutDown();
    void fastStopAsyncLoad();

    // Update registration of placed objects, forwarded to the world update.
    void requestUpdateElement(Pickable* pickable) { m_worldUpdate.requestElement(pickable); }
    void releaseUpdateElement(Pickable* pickable) { m_worldUpdate.releaseElement(pickable); }
    int registerForUpdate(Pickable* pickable, int isSynchro) { return m_worldUpdate.registerElement(pickable, isSynchro); }
    void unregisterForUpdate(Pickable* pickable) { m_worldUpdate.unregisterElement(pickable); }
    // Update dependencies: the objects named by the pickable's dependency
    // paths must be in update range for it to be updated.
    void registerDependencies(Pickable* pickable);
    void unregisterDependencies(Pickable* pickable);
    WorldUpdate& getWorldUpdate() { return m_worldUpdate; }

    void addWorldEventListener(IWorldEventInterface* listener);
    void removeWorldEventListener(IWorldEventInterface* listener);
    void broadcastSceneDelete(Scene* scene);
    void broadcastPickableSceneEnabled(Scene* scene, Pickable* pickable);
    void broadcastPickableSceneDisabled(Scene* scene, Pickable* pickable);

    // Placed objects by the StringID of their friendly name. Entries of one
    // key keep their registration order.
    void registerPickableWithCache(Pickable* pickable);
    // Finds the entry under the object's current name, or anywhere when the
    // object was renamed since it was registered.
    void unregisterPickableFromCache(Pickable* pickable);
    // The first object registered under `nameId`, or null.
    Pickable* getPickableFromCache(u32 nameId) const;

    // The worlds, in the order they were added.
    void addWorld(World* world);
    void removeWorld(World* world);
    u32 getWorldCount() const { return m_worlds.size(); }
    World* getWorldAt(u32 index) const { return m_worlds[index]; }
    // Destroys a placed object that left its scene: its scene is cleared, it
    // runs its start-of-destruction (when its load was finalised) and destroy
    // steps and is freed.
    // (Deferred deletion comes with the loader's request lists; until then
    // it is immediate.)
    void deletePickable(Pickable* pickable) { destroyPickableNow(pickable); }
    static void destroyPickableNow(Pickable* pickable);
    bool isLoaderRunning() const { return m_loader.isRunning(); }
    bool isInFrame() const { return m_inFrame != 0; }
    u32 getFrameCount() const { return m_frames; }
    f64 getTotalUpdateTime() const { return m_totalUpdateTime; }
    bool isShutDown() const { return m_shutDown != 0; }

private:
    // First index whose key is not below `key` (or, with afterEqual, above
    // it) in the key-ordered index; the caller holds the lock.
    u32 friendlyNameBound(u32 key, bool afterEqual) const;
    static void foldDigest(digest::Hasher& out, void* context);

    ServiceThread m_loader;
    int m_inFrame = 0;
    int m_shutDown = 0;
    u32 m_frames = 0;
    f64 m_totalUpdateTime = 0.0;
    vector<IWorldEventInterface*> m_worldEventListeners;
    vector<World*> m_worlds;
    vector<pair<u32, Pickable*>> m_friendlyNameMap;
    mutable OSMutex m_friendlyNameMapCS;
    WorldUpdate m_worldUpdate;
    digest::StreamId m_digestStream = -1;
};

} // namespace QAN
