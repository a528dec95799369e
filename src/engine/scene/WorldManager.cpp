/*
 * Runs the main-thread side of loading, spawning and deleting, and drives the listed worlds
 * through each frame. Requests gather in one request set, which update, a synchronous spawn or a
 * drain hands to the loader thread, or runs on the spot when no thread runs. The loader's reports
 * land in lists guarded by a lock, and processFinishedOps takes them out and finalises them on the
 * calling thread. Until its report is finalised, a spawning actor or loading world still belongs
 * to the loader, so its deletion waits in a pending list that processPendingDelete retries. Call
 * init before the first frame and prepareShutDown before destruction.
 */
#include "engine/scene/WorldManager.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/object/BaseObject.h"
#include "core/system/csAutoLock.h"
#include "core/system/ThreadSettings.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/display/Camera.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/MetaFrieze/MetaFrieze.h"
#include "engine/display/View.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/picking/Pickable.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/scene/AliasManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderInterface.h"
#include "engine/scene/WorldLogicLoaderThread.h"
#include "engine/singleton/Singletons.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "gameplay/Managers/StimsManager.h"

namespace QAN
{

namespace WorldManagerImpl
{
// Rounds of a drain before it gives up on a loader that no longer answers.
constexpr u32 kDrainRounds = 64;

// Removes one entry at most and says whether it found it. The rest of the list may change order,
// so use it only on lists whose order carries no meaning.
template <typename T>
bool removeUnordered(vector<T*>& list, const T* item)
{
    // The cast only matches the list's element type; the item is compared by address and not
    // modified.
    const s32 index = list.find(const_cast<T*>(item));
    if (index < 0)
        return false;
    list.removeAtUnordered(static_cast<u32>(index));
    return true;
}

// Gives null when the object has gone or is not a scene, so a scene deleted while an actor was
// loading is handled like no scene at all.
Scene* resolveScene(ObjectRef ref)
{
    BaseObject* object = ref.getObject();
    return object && object->IsClassCRC(Scene::GetClassCRCStatic()) ? static_cast<Scene*>(object) : nullptr;
}

bool isSubSceneActor(const Pickable* pickable)
{
    return pickable && pickable->IsClassCRC(SubSceneActor::GetClassCRCStatic());
}

// Either source is enough: a file path or bytes already in memory.
bool hasSpawnData(const SpawnActorInfo& info)
{
    return !info.m_luaPath.isEmpty() || info.m_archive.getSize() > 0;
}
} // namespace WorldManagerImpl

WorldManager::WorldManager() = default;

WorldManager::~WorldManager()
{
    // The fold was registered with this manager as its context, so it must go before the object
    // does. A negative id means it was not registered.
    if (m_digestStream >= 0)
        digest::removeFold(m_digestStream);
    if (m_worldsDigestStream >= 0)
        digest::removeFold(m_worldsDigestStream);
    // prepareShutDown normally did this: never leave the thread running on
    // a manager that is gone.
    if (m_asyncWorldLogicLoaderThread && !m_loaderStuck)
    {
        // The thread object is deleted only once the thread has ended, because a thread that is
        // still running keeps using its members.
        if (m_asyncWorldLogicLoaderThread->stop(0))
            deleteCategory(m_asyncWorldLogicLoaderThread);
        m_asyncWorldLogicLoaderThread = nullptr;
    }
}

void WorldManager::init()
{
    // Each step tests its own field, so a second call adds neither a second thread nor a second
    // stream.
    if (!m_asyncWorldLogicLoaderThread)
    {
        m_asyncWorldLogicLoaderThread = new (MemoryId::mId_System) WorldLogicLoaderThread(this);
        // When the start fails the object stays but reports that it is not running, which sends
        // later requests down the main-thread path of processRequests.
        if (m_asyncWorldLogicLoaderThread && !m_asyncWorldLogicLoaderThread->start())
            QAN_LOG_ERROR("WorldManager: no world loader thread; loads run on the main thread");
    }
    if (m_digestStream < 0)
        m_digestStream = digest::addStream("worldupdate", &WorldManager::foldDigest, this);
    if (m_worldsDigestStream < 0)
        m_worldsDigestStream = digest::addStream("worlds", &WorldManager::foldWorldsDigest, this);
}

bool WorldManager::isLoaderRunning() const
{
    // Both tests are needed: after fastStopAsyncLoad the object still exists while its thread is
    // gone.
    return m_asyncWorldLogicLoaderThread && m_asyncWorldLogicLoaderThread->isRunning();
}

// ---------------------------------------------------------------- frame

void WorldManager::startFrame()
{
    if (m_inFrame)
        QAN_LOG_WARNING("WorldManager: a frame started before the last one ended");
    // endFrame counts a frame only when this is set, so two starts followed by one end count as
    // one frame.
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
    // These pointers are kept only to be compared in spawnActorImpl; the actors behind them were
    // already given to deletion. Clearing here keeps stale addresses from piling up.
    m_failedSpawns.clear();
    // The order matters. Reports come first, so an actor whose load just ended is no longer
    // spawning when the pending deletions are tested. Requests made while finalising still leave
    // in this update. Deletions started by processPendingDelete are queued after the hand-over, so
    // with a loader thread they normally leave in the next update.
    processFinishedOps();
    processRequests();
    processPendingDelete(false);
    if (ActorsManager* actors = Singletons::get()->m_ActorsManager)
        actors->m_spawnPoolManager.update(dt);
    // Menus take the frame's input before their actors update.
    if (UIMenuManager* menus = UIMenuManager::getptr())
        menus->update(dt);
    m_worldUpdate.update(dt);
    // Walked by index with the size read again each turn, because game code run by a world's
    // update may list another world, for instance through loadWorld with no data.
    for (u32 i = 0; i < m_worldList.size(); ++i)
    {
        World* world = m_worldList[i];
        if (world->m_bActive && world->m_bAllowUpdate)
            world->update(dt);
    }
    if (StimsManager* stims = Singletons::get()->m_StimsManager)
        stims->update(dt);
    CameraControllerManager::onEndUpdateProcess(3, dt);
    QAN_ParticleGenerator::FlushGenerators();
}

void WorldManager::draw()
{
    m_worldUpdate.draw();
    // The worlds the update updated, whatever their draw flag.
    for (u32 i = 0; i < m_worldList.size(); ++i)
    {
        World* world = m_worldList[i];
        if (world->m_bActive && world->m_bAllowUpdate)
            world->postDraw();
    }
}

void WorldManager::endFrame()
{
    m_worldUpdate.endFrame();
    // Inactive worlds are flushed too, unlike in update and draw, so what they have pending does
    // not wait for them to be active again.
    for (u32 i = 0; i < m_worldList.size(); ++i)
        m_worldList[i]->flushPending();
    if (m_inFrame)
        ++m_frames;
    m_inFrame = 0;
}

// ---------------------------------------------------------------- hand-over and reports

void WorldManager::processRequests()
{
    if (!m_worldLoaderRequests.hasRequests())
        return;
    if (isLoaderRunning())
    {
        // syncRequests empties the set after merging it, so a second hand-over in the same frame
        // carries only what was added since.
        m_asyncWorldLogicLoaderThread->syncRequests(m_worldLoaderRequests);
        return;
    }
    // No loader thread: the batch runs here, in the loader's order, and
    // reports as the thread would.
    WorldLogicLoaderRequests batch;
    // The entries are moved to a local batch first, so a request added while the batch runs goes
    // to the member set and does not disturb the lists being walked.
    batch = m_worldLoaderRequests;
    // The assignment leaves the source empty but with its flag still set, and drain looks at that
    // flag to decide whether it is done.
    m_worldLoaderRequests.clear();
    WorldLogicLoaderThread::executeBatch(batch, this, nullptr);
}

// The four report functions run on the loader thread, or on this one when no loader runs. They
// only append under the lock, since finalising touches lists that belong to the main thread.
void WorldManager::worldLogicAsyncLoadedDone_async(World* world)
{
    csAutoLock lock(m_csLoading);
    m_loadWorldCompleteList.push_back(world);
}

void WorldManager::worldLogicAsyncLoadedDone_async(const SpawnActorInfo& info)
{
    csAutoLock lock(m_csLoading);
    // The whole request is stored, not a pointer to it, because the loader clears its batch soon
    // after reporting.
    m_loadActorCompleteList.push_back(info);
}

void WorldManager::worldLogicAsyncLoadedDone_async(TemplateLoadRequestBase* request)
{
    csAutoLock lock(m_csLoading);
    m_loadTemplateCompleteList.push_back(request);
}

void WorldManager::worldLogicAsyncLoadFailed_async(const SpawnActorInfo& info)
{
    csAutoLock lock(m_csLoading);
    // Kept apart from the finished spawns so that the actor is deleted instead of being registered
    // in its scene.
    m_loadActorFailedList.push_back(info);
}

bool WorldManager::hasFinishedOps()
{
    // Lets drain notice a report that arrived after its own processFinishedOps call.
    csAutoLock lock(m_csLoading);
    return m_loadWorldCompleteList.size() != 0 || m_loadActorCompleteList.size() != 0 ||
           m_loadActorFailedList.size() != 0 || m_loadTemplateCompleteList.size() != 0;
}

void WorldManager::processFinishedOps()
{
    // Taken out under the lock and finalised without it: finalising runs
    // game code, which may spawn synchronously and so wait for the loader,
    // whose reports need the lock.
    vector<World*> worlds;
    vector<SpawnActorInfo> actors;
    vector<SpawnActorInfo> failed;
    vector<TemplateLoadRequestBase*> templates;
    {
        csAutoLock lock(m_csLoading);
        // Swapping with empty locals leaves the shared lists empty, so a nested call made from
        // game code sees only newer reports and no report is finalised twice.
        worlds.swap(m_loadWorldCompleteList);
        actors.swap(m_loadActorCompleteList);
        failed.swap(m_loadActorFailedList);
        templates.swap(m_loadTemplateCompleteList);
    }
    // Worlds go before actors, so a world reported in the same pass is already listed when actors
    // spawned into its scenes join them.
    for (World* world : worlds)
        finalizeLoadWorld(world);
    for (const SpawnActorInfo& info : actors)
        finalizeLoadActor(info);
    for (const SpawnActorInfo& info : failed)
        finalizeFailedSpawn(info);
    // From here on processPendingDelete may release and free the request.
    for (TemplateLoadRequestBase* request : templates)
        request->m_asyncLoading = 0;
}

void WorldManager::finalizeLoadWorld(World* world)
{
    if (!world)
        return;
    WorldManagerImpl::removeUnordered(m_loadingWorlds, world);
    // Only a world whose load step ran is listed. One that is waiting for deletion is skipped as
    // well, and processPendingDelete takes it now that its load has ended.
    if (world->m_onLoaded && m_pendingWorldDelete.find(world) < 0)
    {
        // Listed before finalizeLoad, so code run by that step already finds the world with
        // isWorldListed.
        m_worldList.push_back(world);
        world->finalizeLoad();
        // Listeners are told through the root scene; a world without one is listed silently.
        if (Scene* root = world->getRootScene())
            for (u32 i = 0; i < m_worldEventListeners.size(); ++i)
                m_worldEventListeners[i]->onWorldLoaded(root);
    }
    world->m_bSceneAsyncLoadRunning = 0;
}

void WorldManager::finalizeLoadActor(const SpawnActorInfo& info)
{
    Actor* actor = info.m_actor;
    if (!actor)
        return;
    // Deleted while it was loading: it never joins its scene and goes with
    // the next deferred deletions.
    if (m_pendingPickablesDelete.find(actor) < 0)
    {
        // An actor already asked to be destroyed is not attached to the container, but the rest of
        // the finalising still runs for it.
        if (!actor->isDestructionRequested() && info.m_resourceContainer)
            info.m_resourceContainer->addChild(&actor->getResourceContainer());
        if (Scene* scene = WorldManagerImpl::resolveScene(info.m_sceneRef))
        {
            if (WorldManagerImpl::isSubSceneActor(actor))
            {
                Scene* sub = static_cast<SubSceneActor*>(actor)->getSubScene();
                World* world = scene->getWorld();
                // Skipped when the sub-scene already has a world, so its tree is not added a
                // second time.
                if (sub && world && !sub->getWorld())
                {
                    // The whole sub-scene tree joins the target's world,
                    // breadth first.
                    vector<Scene*> queue;
                    queue.push_back(sub);
                    // The queue grows while it is walked. With a sub-scene that holds two
                    // sub-scene actors, each with a scene, it goes from 1 entry to 3 in the first
                    // turn and ends after the third.
                    for (u32 i = 0; i < queue.size(); ++i)
                    {
                        world->addScene(queue[i]);
                        for (SubSceneActor* holder : queue[i]->m_SubSceneActors)
                            if (Scene* inner = holder->getSubScene())
                                queue.push_back(inner);
                    }
                }
            }
            // Made here rather than on the loader thread: the parent is live
            // on this thread.
            if (Actor* parent = info.m_parentActor.getActor())
                actor->createParentBind(0, parent, Bind::Root, 0xFFFFFFFFu, 1, Bind::PropInherit_Combine, 1, 0);
            // Comes after the sub-scene tree has joined the world and the parent bind is made, so
            // registration finds both in place.
            scene->registerPickable(actor);
        }
        else if (actor->isLoadedDone())
        {
            // With no scene to register in, the finalise step is run directly, provided the actor
            // did load.
            actor->onFinalizeLoad(0);
        }
    }
    // Done last and on both paths. While registration runs game code the actor still counts as
    // spawning, so a deletePickable call on it is deferred rather than carried out underneath it.
    // Without this removal, processPendingDelete would skip the actor for ever.
    removeSpawning(actor);
    actor->setAsyncLoad(0);
}

void WorldManager::finalizeFailedSpawn(const SpawnActorInfo& info)
{
    Actor* actor = info.m_actor;
    if (!actor)
        return;
    QAN_LOG_ERROR("WorldManager: the spawn of '%s' failed; the actor is deleted", info.m_luaPath.toString8().cStr());
    removeSpawning(actor);
    actor->setAsyncLoad(0);
    // The deletion below replaces a pending one; leaving the entry would delete the actor twice.
    WorldManagerImpl::removeUnordered(m_pendingPickablesDelete, static_cast<Pickable*>(actor));
    // Lets a synchronous spawnActorImpl tell failure from success once the actor is no longer
    // spawning.
    m_failedSpawns.push_back(actor);
    internalDeletePickable(actor);
}

// ---------------------------------------------------------------- worlds

World* WorldManager::createAndLoadWorld(LoadWorldInfo& info)
{
    World* world = new (MemoryId::mId_Scene) World();
    if (!world)
        return nullptr;
    // Placed before loadWorld, because a world without data is finalised inside that call.
    world->m_pos = info.m_pos;
    world->m_angle = info.m_angle;
    world->m_scale = info.m_scale;
    world->m_isFlipped = info.m_isFlipped ? 1 : 0;
    // The caller's request is changed here: on return it names the new world, which may still be
    // loading.
    info.m_world = world;
    loadWorld(info);
    return world;
}

// Returns 1 on every path, a null world included, so the result does not tell whether a load was
// started. Completion shows only when the world is listed.
int WorldManager::loadWorld(LoadWorldInfo& info)
{
    World* world = info.m_world;
    if (!world)
        return 1;
    if (info.m_bNodata)
    {
        // No report will follow for this world, so it gets its scene, its place in the list and
        // both load steps here. The onWorldLoaded listeners are not called on this path.
        if (Scene* scene = WorldLogicLoaderInterface::createScene(Path(), world))
            world->addScene(scene);
        m_worldList.push_back(world);
        world->onLoaded();
        world->finalizeLoad();
        return 1;
    }
    world->m_path = info.m_mapPath;
    world->m_bSceneAsyncLoadRunning = 1;
    // Entered once at most: finalizeLoadWorld removes a single entry, and a leftover would keep
    // drain from finishing.
    if (m_loadingWorlds.find(world) < 0)
        m_loadingWorlds.push_back(world);
    m_worldLoaderRequests.addWorldToLoad(info);
    return 1;
}

void WorldManager::deleteWorld(World* world)
{
    if (!world)
        return;
    // Unlisted at once, even when the deletion itself must wait, so the world is not updated or
    // drawn any more.
    removeWorld(world);
    if (isWorldLoading(world))
    {
        // The loader is still filling the world; processPendingDelete retries once the load has
        // been reported.
        if (m_pendingWorldDelete.find(world) < 0)
            m_pendingWorldDelete.push_back(world);
        return;
    }
    internalDeleteWorld(world);
}

void WorldManager::internalDeleteWorld(World* world)
{
    // Taken first because, without a loader thread, the world is already gone when the loop at the
    // end compares spawns against it.
    const ObjectRef ref = world->getRef();
    if (world->m_finalizedLoad)
    {
        // Only a world that was finalised goes through deactivation and the start of destruction;
        // another one is just marked.
        world->setActive(0);
        world->onStartDestroy();
        world->flushPending();
    }
    else
    {
        world->m_beingDestroyed = 1;
    }
    // The world update's lists belong to this thread: every placed object of
    // the world gives its element back here, so the destroy steps on the
    // loader thread find none to release while this thread updates.
    for (u32 s = 0; s < world->getSceneCount(); ++s)
    {
        Scene* scene = world->getSceneAt(s);
        for (Pickable* pickable : scene->m_PickableList)
            m_worldUpdate.releaseElement(pickable);
        for (Actor* actor : scene->m_ActorsList)
            m_worldUpdate.releaseElement(actor);
        for (Frise* frieze : scene->m_FriseList)
            m_worldUpdate.releaseElement(frieze);
        for (MetaFrieze* frieze : scene->m_MetaFriezeList)
            m_worldUpdate.releaseElement(frieze);
    }
    // With a loader thread the world stays in memory until a later batch, and that batch deletes
    // placed objects before worlds.
    if (isLoaderRunning())
        m_worldLoaderRequests.addWorldToDelete(world);
    else
        WorldLogicLoaderInterface::deleteWorld(world);
    // Spawns still on their way to this world go with it.
    for (const PendingPickableSpawn& spawn : m_spawningPickable)
        if (ref.isValid() && spawn.m_worldRef == ref)
            addPickableForDelete(spawn.m_pickable);
}

bool WorldManager::isWorldListed(const World* world) const
{
    return m_worldList.find(const_cast<World*>(world)) >= 0;
}

void WorldManager::addWorld(World* world)
{
    // A world listed twice would be updated and drawn twice per frame.
    if (world && m_worldList.find(world) < 0)
        m_worldList.push_back(world);
}

void WorldManager::removeWorld(World* world)
{
    WorldManagerImpl::removeUnordered(m_worldList, world);
}

// ---------------------------------------------------------------- actors

Actor* WorldManager::spawnActor(SpawnActorInfo& info)
{
    // Tested before the allocation, so a request without data costs nothing.
    if (!WorldManagerImpl::hasSpawnData(info))
        return nullptr;
    Actor* actor = new (MemoryId::mId_Gameplay) Actor();
    return actor ? spawnActorImpl(actor, info) : nullptr;
}

SubSceneActor* WorldManager::spawnSubsceneActor(SpawnActorInfo& info)
{
    const AliasManager* aliases = AliasManager::getptr();
    const Path templatePath = aliases ? aliases->getPath(String8("subsceneactor")) : Path();
    if (templatePath.isEmpty())
    {
        QAN_LOG_ERROR("WorldManager: no \"subsceneactor\" alias; cannot spawn sub-scene '%s'",
                      info.m_scenePath.toString8().cStr());
        return nullptr;
    }
    SubSceneActor* actor = new (MemoryId::mId_Gameplay) SubSceneActor();
    if (!actor)
        return nullptr;
    // From here the actor belongs to spawnActorImpl, which deletes it when it refuses the request.
    actor->setZLock(1);
    // Overwrites the path in the caller's request: the actor is built from the common template,
    // while the scene file stays in m_scenePath.
    info.m_luaPath = templatePath;
    return static_cast<SubSceneActor*>(spawnActorImpl(actor, info));
}

// Takes over the actor: a refused request deletes it and returns null. An asynchronous spawn
// returns an actor that is still loading; a synchronous one returns it finalised, or null.
Actor* WorldManager::spawnActorImpl(Actor* actor, SpawnActorInfo& info)
{
    if (!actor)
        return nullptr;
    if (!WorldManagerImpl::hasSpawnData(info))
    {
        deleteCategory(actor);
        return nullptr;
    }
    if (info.m_archive.getSize() == 0)
    {
        // Refused here rather than by the loader: the caller learns it now.
        const String8 extension = info.m_luaPath.getExtension();
        // A path ending in ".tpl" or ".act" passes and one ending in ".lua" is refused. With an
        // archive the path is not tested, since the bytes are read instead.
        if (extension != String8("tpl") && extension != String8("act"))
        {
            QAN_LOG_ERROR("WorldManager: cannot spawn from '%s' (neither a template nor an instance file)",
                          info.m_luaPath.toString8().cStr());
            deleteCategory(actor);
            return nullptr;
        }
    }
    // Must be set before addActorToLoad, because the loader works on its own copy of the request.
    info.m_actor = actor;
    actor->setAsyncLoad(1);
    Scene* scene = WorldManagerImpl::resolveScene(info.m_sceneRef);
    World* world = scene ? scene->getWorld() : nullptr;
    actor->setInitialTransformFromWorldAndScene(info.m_pos, info.m_angle, info.m_flip, info.m_keepDepth ? 1 : 0, scene);
    PendingPickableSpawn spawn;
    spawn.m_pickable = actor;
    // Lets internalDeleteWorld find the spawns heading for a world. It is a reference and not a
    // pointer, since the world may go before the actor is built; it stays empty without a scene.
    spawn.m_worldRef = world ? world->getRef() : ObjectRef();
    // Recorded before any hand-over. Finalising removes the entry, so one added after the report
    // would stay for good.
    m_spawningPickable.push_back(spawn);
    m_worldLoaderRequests.addActorToLoad(info);
    if (info.m_async)
        return actor;

    // Synchronous: hand over now and wait for the report. One flush runs
    // everything handed over; a second round covers a loader that stopped
    // meanwhile (the request then runs here).
    processRequests();
    // With a loader, round 0 waits for the batch and finalises its report, which ends the loop.
    // Without one, the hand-over above already ran the batch, so round 0 finds the report ready.
    for (u32 round = 0; round < 2 && isSpawning(actor); ++round)
    {
        if (isLoaderRunning())
            m_asyncWorldLogicLoaderThread->flush();
        else
            processRequests();
        // This finalises whatever reports are waiting, not just this actor's, so other worlds and
        // actors can go live in the middle of the caller's code.
        processFinishedOps();
    }
    if (m_failedSpawns.find(actor) >= 0)
    {
        WorldManagerImpl::removeUnordered(m_failedSpawns, static_cast<Pickable*>(actor));
        return nullptr;
    }
    if (isSpawning(actor))
    {
        // The loader dropped the request (it was stopped): the actor may
        // still be referenced by the dropped batch, so it is let go.
        QAN_LOG_ERROR("WorldManager: the synchronous spawn of '%s' was dropped by the loader",
                      info.m_luaPath.toString8().cStr());
        // An entry left behind would make drain use up its rounds waiting for a report that will
        // not come.
        removeSpawning(actor);
        return nullptr;
    }
    return actor;
}

// True from the request until its report is finalised; meanwhile the object must not be deleted.
bool WorldManager::isSpawning(const Pickable* pickable) const
{
    for (const PendingPickableSpawn& spawn : m_spawningPickable)
        if (spawn.m_pickable == pickable)
            return true;
    return false;
}

void WorldManager::removeSpawning(const Pickable* pickable)
{
    for (u32 i = 0; i < m_spawningPickable.size(); ++i)
    {
        if (m_spawningPickable[i].m_pickable == pickable)
        {
            m_spawningPickable.removeAtUnordered(i);
            return;
        }
    }
}

// ---------------------------------------------------------------- deletion

void WorldManager::deletePickable(Pickable* pickable)
{
    // An object that asks to be kept alive is only listed here; processPendingDelete asks it again
    // on each pass until it agrees or the pass is forced.
    if (!pickable)
        return;
    // A spawning object is still the loader's: not even its keep-alive is
    // asked.
    if (isSpawning(pickable) || pickable->keepAlive())
        addPickableForDelete(pickable);
    else
        internalDeletePickable(pickable);
}

void WorldManager::addPickableForDelete(Pickable* pickable)
{
    // Listed once, since each entry leads to one deletion.
    if (pickable && m_pendingPickablesDelete.find(pickable) < 0)
        m_pendingPickablesDelete.push_back(pickable);
}

// Detaches the object from everything this thread owns, then gives it up. The hand-over comes last
// because the loader may free the object from then on.
void WorldManager::internalDeletePickable(Pickable* pickable)
{
    if (WorldManagerImpl::isSubSceneActor(pickable))
    {
        // Asked before setScene(nullptr) below, while the object is still attached to its scene.
        if (World* world = pickable->getWorld())
        {
            // Its sub-scene tree leaves the world with it, breadth first.
            m_tmpSubSceneActorList.push_back(static_cast<SubSceneActor*>(pickable));
            // The list grows as it is walked: a holder whose scene contains two more holders takes
            // it from 1 entry to 3.
            for (u32 i = 0; i < m_tmpSubSceneActorList.size(); ++i)
            {
                Scene* sub = m_tmpSubSceneActorList[i]->getSubScene();
                if (!sub)
                    continue;
                world->removeScene(sub);
                for (SubSceneActor* inner : sub->m_SubSceneActors)
                    m_tmpSubSceneActorList.push_back(inner);
            }
            // The list is a member reused by the next deletion, which relies on finding it empty.
            m_tmpSubSceneActorList.clear();
        }
    }
    // Taken out of the name map before the object dies, so that a lookup by name cannot return it.
    unregisterPickableFromCache(pickable);
    pickable->setScene(nullptr);
    // An object that never reached its finalise step, such as a failed spawn, skips the start of
    // destruction.
    if (pickable->isOnFinalizeLoadedDone())
        pickable->onStartDestroy(0);
    // The world update's lists belong to this thread: the element goes back
    // here, so the destroy step on the loader thread finds none to release.
    m_worldUpdate.releaseElement(pickable);
    if (isLoaderRunning())
        m_worldLoaderRequests.addPickableToDelete(pickable);
    else
        WorldLogicLoaderInterface::deletePickable(pickable);
}

// Nothing is queued: the destroy steps and the release of memory run inside the call, so the
// pointer is dead on return.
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

void WorldManager::processPendingDelete(bool force)
{
    // The index advances only past entries that are kept. After a removal another entry may fill
    // the same slot: with A, B, C and A ready, slot 0 is looked at again.
    for (u32 i = 0; i < m_pendingPickablesDelete.size();)
    {
        Pickable* pickable = m_pendingPickablesDelete[i];
        // Forcing overrides the object's wish to stay alive, but not a spawn in progress, which
        // the loader may still be writing to.
        if (isSpawning(pickable) || (!force && pickable->keepAlive()))
        {
            ++i;
            continue;
        }
        // Unlisted before the deletion, because the destroy steps may run code that adds to this
        // list.
        m_pendingPickablesDelete.removeAtUnordered(i);
        internalDeletePickable(pickable);
    }
    // Worlds wait for their load whether forced or not. Deleting one can put its spawning actors
    // on the list above, where a later pass takes them.
    for (u32 i = 0; i < m_pendingWorldDelete.size();)
    {
        World* world = m_pendingWorldDelete[i];
        if (isWorldLoading(world))
        {
            ++i;
            continue;
        }
        m_pendingWorldDelete.removeAtUnordered(i);
        internalDeleteWorld(world);
    }
    for (u32 i = 0; i < m_pendingTemplateRelease.size();)
    {
        TemplateLoadRequestBase* request = m_pendingTemplateRelease[i];
        // Still set while the loader may be inside load(), or while its report has not been taken.
        if (request->m_asyncLoading)
        {
            ++i;
            continue;
        }
        m_pendingTemplateRelease.removeAtUnordered(i);
        // Released before the request is freed, as the file name is reached through the request's
        // template. A load that gave no template has nothing to release.
        if (request->m_template)
            if (TemplateDatabase* database = TemplateDatabase::getptr())
                database->releaseTemplate(request->m_template->getFile(), ObjectRef());
        deleteCategory(request);
    }
}

// ---------------------------------------------------------------- templates

void WorldManager::loadTemplate(TemplateLoadRequestBase* request)
{
    if (!request)
        return;
    // Set before queuing, so a release asked for right away waits for the report.
    request->m_asyncLoading = 1;
    m_worldLoaderRequests.addTemplateToLoad(request);
}

// Takes over the request: a later processPendingDelete frees it, so the caller must not use it
// again.
void WorldManager::releaseTemplateLoad(TemplateLoadRequestBase* request)
{
    if (request && m_pendingTemplateRelease.find(request) < 0)
        m_pendingTemplateRelease.push_back(request);
}

// ---------------------------------------------------------------- draining

void WorldManager::drain(u32 limit)
{
    // One round hands over, waits, finalises, tests, then forces the pending deletions. Since
    // those come after the test, another round is needed to carry them out: with one idle object
    // pending, round 0 queues its deletion and round 1 runs it and returns.
    for (u32 round = 0; round < limit; ++round)
    {
        processRequests();
        if (isLoaderRunning())
            m_asyncWorldLogicLoaderThread->flush();
        processFinishedOps();
        // Finalising may have queued new requests or reports, so an empty pending list alone does
        // not mean the work is over.
        if (getPendingDeleteCount() == 0 && !m_worldLoaderRequests.hasRequests() && m_spawningPickable.size() == 0 &&
            m_loadingWorlds.size() == 0 && !hasFinishedOps())
            return;
        processPendingDelete(true);
    }
    // Reached only when the rounds ran out; the caller goes on with the work left where it is.
    QAN_LOG_ERROR("WorldManager: the loader did not drain (%u deletions, %u spawns, %u loads left)",
                  getPendingDeleteCount(), m_spawningPickable.size(), m_loadingWorlds.size());
}

void WorldManager::flushAsyncThread()
{
    // More than a wait: the drain forces deletions, so objects that ask to be kept alive are
    // deleted as well.
    drain(WorldManagerImpl::kDrainRounds);
}

void WorldManager::prepareShutDown()
{
    // The pools' actors go with the rest of the deletions drained below.
    if (ActorsManager* actors = Singletons::get()->m_ActorsManager)
        actors->m_spawnPoolManager.flushPools();
    // Every listed world is made inactive before the first one is deleted, so none is still active
    // while another is taken down.
    for (u32 i = 0; i < m_worldList.size(); ++i)
        m_worldList[i]->setActive(0);
    while (m_worldList.size() != 0)
    {
        World* world = m_worldList[0];
        // Unlisted first, so the loop moves on even when the world's deletion has to be deferred.
        m_worldList.removeAtUnordered(0);
        if (isWorldLoading(world))
        {
            if (m_pendingWorldDelete.find(world) < 0)
                m_pendingWorldDelete.push_back(world);
        }
        else
        {
            internalDeleteWorld(world);
        }
    }
    // Worlds still loading would be listed by their report, after the
    // list was emptied: they go as soon as their load has ended.
    for (World* world : m_loadingWorlds)
        if (m_pendingWorldDelete.find(world) < 0)
            m_pendingWorldDelete.push_back(world);
    drain(WorldManagerImpl::kDrainRounds);
    if (m_asyncWorldLogicLoaderThread)
    {
        // As in the destructor, a thread that did not end keeps its object, and the flag stops the
        // second drain below.
        if (m_asyncWorldLogicLoaderThread->stop(0))
            deleteCategory(m_asyncWorldLogicLoaderThread);
        else
            m_loaderStuck = true;
        // From here isLoaderRunning is false, so requests run on the calling thread.
        m_asyncWorldLogicLoaderThread = nullptr;
    }
    // Anything queued after the last hand-over runs here now that the
    // thread is gone.
    if (!m_loaderStuck)
        drain(WorldManagerImpl::kDrainRounds);
    m_shutDown = 1;
}

void WorldManager::fastStopAsyncLoad()
{
    // Stopping fast drops the requests the thread has not begun. The object is kept, and later
    // requests run on the main thread because the thread no longer counts as running.
    if (m_asyncWorldLogicLoaderThread)
        if (!m_asyncWorldLogicLoaderThread->stop(1))
            m_loaderStuck = true;
}

// ---------------------------------------------------------------- update registration

void WorldManager::registerDependencies(Pickable* pickable)
{
    m_worldUpdate.registerDependencyList(pickable);
}

void WorldManager::unregisterDependencies(Pickable* pickable)
{
    m_worldUpdate.unregisterDependencyList(pickable);
}

// ---------------------------------------------------------------- digest

void WorldManager::foldDigest(digest::Hasher& out, void* context)
{
    // Per layer, the elements of the visible lists by range, then the frame's
    // draw lists.
    const WorldUpdate& update = static_cast<const WorldManager*>(context)->m_worldUpdate;
    for (u32 layer = 0; layer < WorldUpdateLayer_Count; ++layer)
    {
        u32 perRange[3];
        // Fills three counts, of which only those at index 1 and 2 enter the digest.
        update.countVisible(layer, perRange);
        out.u32v(perRange[1]);
        out.u32v(perRange[2]);
    }
    out.u32v(update.getDrawElements().size());
    out.u32v(update.getDrawElements2d().size());
}

void WorldManager::foldWorldsDigest(digest::Hasher& out, void* context)
{
    // The listed worlds: activity, scenes, and each scene's placed objects
    // by friendly name and position.
    const WorldManager* self = static_cast<const WorldManager*>(context);
    // Counts are folded ahead of the items they cover, and worlds go in list order, so two runs
    // agree only if their lists are ordered alike.
    out.u32v(self->m_worldList.size());
    out.u32v(self->m_spawningPickable.size());
    for (const World* world : self->m_worldList)
    {
        out.u32v(world->m_bActive);
        out.u32v(world->getSceneCount());
        for (u32 s = 0; s < world->getSceneCount(); ++s)
        {
            const Scene* scene = world->getSceneAt(s);
            out.u32v(scene->m_PickableList.size());
            for (const Pickable* pickable : scene->m_PickableList)
            {
                // Each placed object adds four values, its name id and three coordinates, so a
                // scene with two objects adds 9 with its count.
                out.u32v(pickable->getUserFriendlyID().getId());
                const Vec3d pos = pickable->getPos();
                out.f32v(pos.m_x);
                out.f32v(pos.m_y);
                out.f32v(pos.m_z);
            }
        }
    }
}

// ---------------------------------------------------------------- listeners

void WorldManager::addWorldEventListener(IWorldEventInterface* listener)
{
    if (listener && m_worldEventListeners.find(listener) < 0)
        m_worldEventListeners.push_back(listener);
}

void WorldManager::removeWorldEventListener(IWorldEventInterface* listener)
{
    const s32 index = m_worldEventListeners.find(listener);
    // An ordered removal: the remaining listeners are still called in the order they were added.
    if (index >= 0)
        m_worldEventListeners.removeAt(static_cast<u32>(index));
}

void WorldManager::broadcastSceneDelete(Scene* scene)
{
    // The broadcasts walk the live list, so a listener must not add or remove listeners from
    // inside these calls.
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

// ---------------------------------------------------------------- friendly names

void WorldManager::registerPickableWithCache(Pickable* pickable)
{
    if (!pickable)
        return;
    const u32 key = pickable->getUserFriendlyID().getId();
    csAutoLock lock(m_friendlyNameMapCS);
    // After every entry of the same key: entries of one key keep their order.
    const u32 at = friendlyNameBound(key, true);
    // Inserting at the bound keeps the map sorted by key, which the binary search depends on.
    m_friendlyNameMap.insertAt(at, pair<u32, Pickable*>(key, pickable));
}

void WorldManager::unregisterPickableFromCache(Pickable* pickable)
{
    if (!pickable)
        return;
    const u32 key = pickable->getUserFriendlyID().getId();
    csAutoLock lock(m_friendlyNameMapCS);
    s32 found = -1;
    // Tries the run of entries under the current key first; the slower walk over the whole map
    // follows only when that finds nothing.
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
    // Uses the ordered removal, since filling the gap with another entry would break the sorting.
    if (found >= 0)
        m_friendlyNameMap.removeAt(static_cast<u32>(found));
}

// When several objects share a name, the one registered first is returned. The lock covers the
// lookup only and does not keep the object alive afterwards.
Pickable* WorldManager::getPickableFromCache(u32 nameId) const
{
    csAutoLock lock(m_friendlyNameMapCS);
    const u32 at = friendlyNameBound(nameId, false);
    return at < m_friendlyNameMap.size() && m_friendlyNameMap[at].first == nameId ? m_friendlyNameMap[at].second
                                                                                  : nullptr;
}

// Binary search in the sorted map; the caller must hold the map's lock. Gives the first entry not
// below the key or, with afterEqual, the first one above it. For keys 3, 5, 5, 9 and key 5 the
// results are 1 and 3.
u32 WorldManager::friendlyNameBound(u32 key, bool afterEqual) const
{
    u32 low = 0;
    u32 high = m_friendlyNameMap.size();
    while (low < high)
    {
        // Written this way so that the sum of two large indices cannot overflow.
        const u32 mid = low + (high - low) / 2;
        const u32 at = m_friendlyNameMap[mid].first;
        if (at < key || (afterEqual && at == key))
            low = mid + 1;
        else
            high = mid;
    }
    // Equals the map's size when no entry qualifies, so callers must test it before reading an
    // entry.
    return low;
}

} // namespace QAN
