#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/pair.h"
#include "core/system/OSMutex.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldUpdate.h"
#include "platform/digest/StateDigest.h"

namespace QAN
{

class Actor;
class Pickable;
class Scene;
class SubSceneActor;
class World;
class WorldLogicLoaderThread;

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

// Main-thread owner of everything placed in the game: the live worlds, the
// requests that feed the world loader thread and the results it sends back,
// deferred deletions, actors being spawned, the index of placed objects by
// friendly name, and the per-frame world update.
//
// Loads and deletions are asynchronous: a call answers at once with the
// object, the loader thread does the work, and the main thread finalises it
// at the start of a later update. Without a running loader thread (before
// init, or when it could not start) the same work runs on the caller's
// thread at the point it would have been handed over.
class WorldManager : public TemplateSingleton<WorldManager>
{
public:
    WorldManager();
    ~WorldManager() override;

    // Starts the world loader thread.
    void init();
    // Frame steps, in the loop's order.
    void startFrame();
    void update(f32 dt);
    void draw();
    void endFrame();

    // Drains the loader: every request made so far has run and been
    // finalised, and every deferred deletion is done, when it returns.
    void flushAsyncThread();
    // Deactivates and deletes every world, drains everything, stops the
    // loader thread.
    void prepareShutDown();
    // Power and reset path: ends the loader thread at its next request.
    void fastStopAsyncLoad();

    // ---- worlds
    // A new world placed as the request says, with its load queued; it is
    // listed once the loader reports it (only when the request has m_init),
    // in the update after the report. info.m_world receives it.
    World* createAndLoadWorld(LoadWorldInfo& info);
    // Queues the load of info.m_world (a world without data is loaded,
    // finalised and listed at once). Always 1.
    int loadWorld(LoadWorldInfo& info);
    // Unlists the world and destroys it on the loader thread; a world still
    // loading goes when its load has ended. Its pending spawns go with it.
    void deleteWorld(World* world);

    // ---- actors and placed objects
    // Null, doing nothing, without data (no path and no archive) or when the
    // data path is neither a template ("tpl") nor an instance file ("act").
    // An asynchronous spawn answers at once with the actor, which joins its
    // scene in a later update; hold it by reference (getRef), since a spawn
    // the loader refuses is deleted. A synchronous one answers with the
    // actor finalised and in its scene, or null when it could not be built.
    Actor* spawnActor(SpawnActorInfo& info);
    // An actor of the sub-scene actor template ("subsceneactor" alias)
    // holding info.m_scenePath.
    SubSceneActor* spawnSubsceneActor(SpawnActorInfo& info);
    // Spawns an actor the caller allocated (any actor class); the manager
    // owns it from now on. Answers as spawnActor.
    Actor* spawnActorImpl(Actor* actor, SpawnActorInfo& info);
    // Destroys a placed object on the loader thread; deferred while it is
    // being spawned or keeps itself alive. For objects no scene lists (a
    // placed object leaves its scene through requestDestruction, whose
    // queue ends here).
    void deletePickable(Pickable* pickable);
    // Destroys a placed object on the calling thread at once (objects that
    // never reached the loader: teardown without a manager).
    static void destroyPickableNow(Pickable* pickable);
    // True while the object is spawned and not yet finalised.
    bool isSpawning(const Pickable* pickable) const;

    // ---- template loads on the loader thread
    // Queues the request (m_asyncLoading set until its report is taken).
    void loadTemplate(TemplateLoadRequestBase* request);
    // Releases the request's template and deletes the request once its load
    // has ended.
    void releaseTemplateLoad(TemplateLoadRequestBase* request);

    // ---- the loader thread's reports (any thread)
    void worldLogicAsyncLoadedDone_async(World* world);
    void worldLogicAsyncLoadedDone_async(const SpawnActorInfo& info);
    void worldLogicAsyncLoadedDone_async(TemplateLoadRequestBase* request);
    // A spawn the loader could not build.
    void worldLogicAsyncLoadFailed_async(const SpawnActorInfo& info);
    // The frame's requests not yet handed to the loader (read by the loader
    // thread).
    bool hasRequestsToHandOver() const { return m_worldLoaderRequests.hasRequests(); }

    // ---- the steps of update, callable on their own
    // Finalises what the loader has finished.
    void processFinishedOps();
    // Hands the frame's requests to the loader thread.
    void processRequests();
    // Runs the deferred deletions that may run now; `force` ignores
    // keep-alive.
    void processPendingDelete(bool force);

    // Update registration of placed objects, forwarded to the world update.
    void requestUpdateElement(Pickable* pickable) { m_worldUpdate.requestElement(pickable); }
    void releaseUpdateElement(Pickable* pickable) { m_worldUpdate.releaseElement(pickable); }
    int registerForUpdate(Pickable* pickable, int isSynchro) { return m_worldUpdate.registerElement(pickable, isSynchro); }
    void unregisterForUpdate(Pickable* pickable) { m_worldUpdate.unregisterElement(pickable); }
    // Update dependencies: the objects named by the pickable's dependency
    // paths must be in update range for it to be updated.
    void registerDependencies(Pickable* pickable);
    void unregisterDependencies(Pickable* pickable);
    void unregisterChildDependencies(Pickable* pickable) { m_worldUpdate.unregisterChildrenDependencies(pickable); }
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

    // ---- the world list, in insertion order except where a removal moved
    // the last world into the hole
    // Lists a world made elsewhere (tests, tools); listed once.
    void addWorld(World* world);
    void removeWorld(World* world);
    u32 getWorldCount() const { return m_worldList.size(); }
    World* getWorldAt(u32 index) const { return m_worldList[index]; }
    bool isWorldListed(const World* world) const;

    // Diagnostics and tests.
    bool isLoaderRunning() const;
    WorldLogicLoaderThread* getLoaderThread() const { return m_asyncWorldLogicLoaderThread; }
    u32 getPendingDeleteCount() const
    {
        return m_pendingPickablesDelete.size() + m_pendingWorldDelete.size() + m_pendingTemplateRelease.size();
    }
    u32 getSpawningCount() const { return m_spawningPickable.size(); }
    bool isInFrame() const { return m_inFrame != 0; }
    u32 getFrameCount() const { return m_frames; }
    f64 getTotalUpdateTime() const { return m_totalUpdateTime; }
    bool isShutDown() const { return m_shutDown != 0; }

private:
    struct PendingPickableSpawn
    {
        Pickable* m_pickable = nullptr;
        // The world of the target scene; invalid when it did not resolve.
        ObjectRef m_worldRef;
    };

    void finalizeLoadWorld(World* world);
    void finalizeLoadActor(const SpawnActorInfo& info);
    void finalizeFailedSpawn(const SpawnActorInfo& info);
    void internalDeletePickable(Pickable* pickable);
    void internalDeleteWorld(World* world);
    void addPickableForDelete(Pickable* pickable);
    void removeSpawning(const Pickable* pickable);
    bool isWorldLoading(const World* world) const { return m_loadingWorlds.find(const_cast<World*>(world)) >= 0; }
    bool hasFinishedOps();
    // Drains requests, reports and deferred deletions; `limit` bounds the
    // rounds so a loader that stopped can never hang the caller.
    void drain(u32 limit);
    // First index whose key is not below `key` (or, with afterEqual, above
    // it) in the key-ordered index; the caller holds the lock.
    u32 friendlyNameBound(u32 key, bool afterEqual) const;
    static void foldDigest(digest::Hasher& out, void* context);
    static void foldWorldsDigest(digest::Hasher& out, void* context);

    vector<World*> m_worldList;
    vector<IWorldEventInterface*> m_worldEventListeners;
    OSMutex m_csLoading;
    WorldLogicLoaderRequests m_worldLoaderRequests;
    vector<World*> m_loadWorldCompleteList;
    vector<SpawnActorInfo> m_loadActorCompleteList;
    vector<SpawnActorInfo> m_loadActorFailedList;
    vector<TemplateLoadRequestBase*> m_loadTemplateCompleteList;
    vector<Pickable*> m_pendingPickablesDelete;
    vector<World*> m_pendingWorldDelete;
    vector<TemplateLoadRequestBase*> m_pendingTemplateRelease;
    vector<PendingPickableSpawn> m_spawningPickable;
    // Worlds whose load was queued and not yet reported; main thread only,
    // so the world's own flag word, which the loader writes, is not read
    // while it works.
    vector<World*> m_loadingWorlds;
    // Spawns refused by the loader since the frame began (a synchronous
    // spawn looks its actor up here).
    vector<Pickable*> m_failedSpawns;
    vector<SubSceneActor*> m_tmpSubSceneActorList;
    vector<pair<u32, Pickable*>> m_friendlyNameMap;
    mutable OSMutex m_friendlyNameMapCS;
    WorldLogicLoaderThread* m_asyncWorldLogicLoaderThread = nullptr;
    // A loader thread that did not end in time is let go, never freed.
    bool m_loaderStuck = false;
    WorldUpdate m_worldUpdate;
    int m_inFrame = 0;
    int m_shutDown = 0;
    u32 m_frames = 0;
    f64 m_totalUpdateTime = 0.0;
    digest::StreamId m_digestStream = -1;
    digest::StreamId m_worldsDigestStream = -1;
};

} // namespace QAN
