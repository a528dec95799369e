/*
 * Keeps the actors, friezes and meta friezes of one scene and drives them through loading,
 * activation, removal and serialization. Each object sits in a list for its type and, once
 * registered or loaded, in m_PickableList, which the life cycle steps walk. Registration takes
 * effect at once and catches the object up with the steps the scene has already made. Removal is
 * only queued, and takes effect when processUnregisterPending empties the queues, so callers may
 * unregister while walking the lists. Saving sets objects that must not be written aside and puts
 * them back afterwards. The normal order is load, onLoaded, onFinalizeLoad, onSceneActive,
 * onSceneInactive, onStartDestroy, destroy.
 */
#include "engine/scene/Scene.h"

#include "core/archive/Versioning.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8.h"
#include "engine/actors/Actor.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/MetaFrieze/MetaFrieze.h"
#include "engine/file/FileManager.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/AI/Utils/AIUtils.h"

#include <atomic>

namespace QAN
{

namespace SceneImpl
{
// Shared by all scenes and not owned: setting another factory replaces the pointer and deletes
// nothing.
std::atomic<ObjectFactory*> s_objectFactory{nullptr};

// Serialization masks of the cooked scene.
constexpr u32 kMaskLoadOrSave = 0xC0;
// The mask above is the union of these two bits (0x40 | 0x80 = 0xC0), so the three constants must
// change together.
constexpr u32 kFlagLoad = 0x40;
constexpr u32 kFlagSave = 0x80;

// False for null. The casts to SubSceneActor in this code rely on this test, so it has to come
// before them.
bool isSubSceneActor(const Pickable* pickable)
{
    return pickable && pickable->IsClassCRC(SubSceneActor::GetClassCRCStatic());
}

// The actors manager keeps what a reload or a checkpoint reads back of the
// scene's own actors (not its sub-scenes) and friezes.
void keepSerializeData(Pickable* pickable)
{
    ActorsManager* actors = Singletons::get()->m_ActorsManager;
    if (!actors || !pickable)
        return;
    // A sub-scene actor fails this test and the next one as well, so nothing is kept for it. Meta
    // friezes are ignored in the same way.
    if (pickable->getObjectType() == BaseObject::eActor && !isSubSceneActor(pickable))
        actors->registerSerializeDataActor(static_cast<Actor*>(pickable));
    else if (pickable->getObjectType() == BaseObject::eFrise)
        actors->registerSerializeDataFrise(static_cast<Frise*>(pickable));
}

// Undoes keepSerializeData. It asks whether the object is registered first, because sub-scene
// actors and objects that left before the scene was loaded were not handed over.
void dropSerializeData(Pickable* pickable)
{
    ActorsManager* actors = Singletons::get()->m_ActorsManager;
    if (!actors || !pickable)
        return;
    if (pickable->getObjectType() == BaseObject::eActor)
    {
        if (actors->isActorRegistered(static_cast<Actor*>(pickable)))
            actors->unregisterSerializeDataActor(static_cast<Actor*>(pickable));
    }
    else if (pickable->getObjectType() == BaseObject::eFrise)
    {
        if (actors->isFriseRegistered(static_cast<Frise*>(pickable)))
            actors->unregisterSerializeDataFrise(static_cast<Frise*>(pickable));
    }
}

// For lists whose order does not matter: the last element fills the gap, so removing B from A B C
// D leaves A D C. An absent item changes nothing.
template <typename T>
void removeUnordered(vector<T*>& list, T* item)
{
    const s32 index = list.find(item);
    if (index >= 0)
        list.removeAtUnordered(static_cast<u32>(index));
}

// Keeps the order of the rest, so removing B from A B C D leaves A C D. Used for m_PickableList,
// whose order is the order in which objects receive their life cycle calls.
template <typename T>
void removeOrdered(vector<T*>& list, T* item)
{
    const s32 index = list.find(item);
    if (index >= 0)
        list.removeAt(static_cast<u32>(index));
}

// Drops null entries, the last element taking the freed slot.
template <typename T>
void dropNulls(vector<T*>& list)
{
    for (u32 i = 0; i < list.size();)
    {
        // The index stays put after a removal because the element moved into the slot may be null
        // too. With null, X, null, slot 0 is emptied twice before X lands there and the index
        // moves on.
        if (!list[i])
            list.removeAtUnordered(i);
        else
            ++i;
    }
}
} // namespace SceneImpl

// ---------------------------------------------------------------- connections

void FriezeConnectionResult::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void FriezeConnectionResult::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_pos);
    QAN_SERIALIZE_MEMBER(m_prevOwner);
    QAN_SERIALIZE_MEMBER(m_prevColId);
    QAN_SERIALIZE_MEMBER(m_nextOwner);
    QAN_SERIALIZE_MEMBER(m_nextColId);
    (void)flags;
}

// ---------------------------------------------------------------- scene

Scene::Scene()
{
    registerInIdServer();
    m_ObjectType = eScene;
}

Scene::~Scene()
{
    // Objects read or registered here are in the friendly-name index: an
    // entry must not outlive its object.
    WorldManager* manager = WorldManager::getptr();
    // The typed lists, not m_PickableList, decide what is deleted: every object is in one typed
    // list, and a scene that was read but never went through onLoaded may have nothing in
    // m_PickableList.
    for (Actor*& actor : m_ActorsList)
    {
        if (manager && actor)
            manager->unregisterPickableFromCache(actor);
        deleteCategory(actor);
        actor = nullptr;
    }
    for (Frise*& frieze : m_FriseList)
    {
        if (manager && frieze)
            manager->unregisterPickableFromCache(frieze);
        deleteCategory(frieze);
        frieze = nullptr;
    }
    for (MetaFrieze*& meta : m_MetaFriezeList)
    {
        deleteCategory(meta);
        meta = nullptr;
    }
    // Given back in onStartDestroy already: the base must not give it back
    // again.
    if (m_refUnregistered)
        m_reference = ObjectRef();
}

IRTTIObject* Scene::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

IRTTIObject* Scene::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) Scene();
}

void Scene::setObjectFactory(ObjectFactory* factory)
{
    // The release store pairs with the acquire load in getObjectFactory: a thread that sees the
    // new pointer also sees the factory's contents as written before this call.
    SceneImpl::s_objectFactory.store(factory, std::memory_order_release);
}

ObjectFactory* Scene::getObjectFactory()
{
    return SceneImpl::s_objectFactory.load(std::memory_order_acquire);
}

SubSceneActor* Scene::getSubSceneActorHolder() const
{
    return static_cast<SubSceneActor*>(m_SubSceneActorHolder);
}

void Scene::setUniqueName(const String8& name)
{
    // The name is kept in lower case, "Cave_A" becoming "cave_a", so an exact comparison with it
    // needs a lower case name on the other side.
    m_sUniqueName = name;
    m_sUniqueName.toLower();
}

// ---------------------------------------------------------------- registration

void Scene::registerPickable(Pickable* pickable)
{
    // Objects may arrive at any point of the scene's life. After listing the object, the code
    // below replays the steps the scene has already passed, in their usual order: loaded,
    // finalized, active.
    if (!pickable)
        return;
    switch (pickable->getObjectType())
    {
    case eActor:
        m_ActorsList.push_back(static_cast<Actor*>(pickable));
        // A sub-scene actor is in both lists. m_SubSceneActors only saves searching the actors for
        // holders, and processPendingActors must take the actor out of both.
        if (SceneImpl::isSubSceneActor(pickable))
            m_SubSceneActors.push_back(static_cast<SubSceneActor*>(pickable));
        break;
    case eFrise:
        m_FriseList.push_back(static_cast<Frise*>(pickable));
        break;
    case eMetaFrieze:
        m_MetaFriezeList.push_back(static_cast<MetaFrieze*>(pickable));
        break;
    default:
        break;
    }
    // Clears a flag left by an earlier queue, so the object starts here with no removal pending.
    pickable->setPendingUnregister(0);
    m_PickableList.push_back(pickable);
    if (WorldManager* manager = WorldManager::getptr())
        manager->registerPickableWithCache(pickable);
    // Set before the calls below, so that the object's callbacks already find their scene.
    pickable->setScene(this);
    // The done checks let an object that was loaded elsewhere join without running its load step
    // twice. If the scene is not loaded yet, onLoaded does this work later.
    if (m_loaded && !pickable->isLoadedDone())
        pickable->onLoaded(HotReloadType_Default);
    if (m_loaded)
        SceneImpl::keepSerializeData(pickable);
    if (m_finalizedLoad && !pickable->isOnFinalizeLoadedDone())
        pickable->onFinalizeLoad(0);
    // Activation here follows the world's m_bActive flag and not this scene's m_active. Without a
    // world the object waits for onSceneActive.
    if (m_world)
    {
        if (m_world->m_bAlwaysActiveContents)
            AIUtils::setAlwaysActive(pickable, 1);
        if (m_world->m_bActive)
            pickable->onSceneActive();
    }
}

void Scene::unregisterPickable(Pickable* pickable, int deleteAfter)
{
    // Only sorts the request into the queue for the object's type. The object stays in the lists,
    // with its scene pointer, until the queues are processed.
    if (!pickable)
        return;
    switch (pickable->getObjectType())
    {
    case eFrise:
        unregisterFrise(pickable, deleteAfter);
        break;
    case eMetaFrieze:
        unregisterMetaFrieze(pickable, deleteAfter);
        break;
    case eActor:
        unregisterActor(pickable, deleteAfter);
        break;
    default:
        break;
    }
}

void Scene::unregisterFrise(Pickable* pickable, int deleteAfter)
{
    queueUnregister(m_Pending_UnregisterFrise, pickable, deleteAfter);
}

void Scene::unregisterMetaFrieze(Pickable* pickable, int deleteAfter)
{
    queueUnregister(m_Pending_UnregisterMetaFrieze, pickable, deleteAfter);
}

void Scene::unregisterActor(Pickable* pickable, int deleteAfter)
{
    queueUnregister(m_Pending_UnregisterActor, pickable, deleteAfter);
}

void Scene::queueUnregister(PendingList& pending, Pickable* pickable, int deleteAfter)
{
    if (!pickable)
        return;
    // A repeated request joins the entry already queued instead of adding a second one. The delete
    // flags are combined with OR: 0 then 1 gives 1, and 1 then 0 stays 1, so a deletion once asked
    // for cannot be withdrawn by a later request.
    if (pickable->isPendingUnregister())
    {
        for (pair<Pickable*, int>& entry : pending)
        {
            if (entry.first == pickable)
            {
                entry.second |= deleteAfter;
                return;
            }
        }
        // Flagged by another scene's queue or left over: queue it here.
    }
    if (pending.capacity() == 0)
        pending.reserve(8);
    pickable->setPendingUnregister(1);
    pending.push_back(pair<Pickable*, int>(pickable, deleteAfter));
}

bool Scene::hasPending() const
{
    return m_Pending_UnregisterFrise.size() != 0 || m_Pending_UnregisterActor.size() != 0 ||
           m_Pending_UnregisterMetaFrieze.size() != 0;
}

void Scene::flushPending(int recursive, int deleteAsynchronous)
{
    // This scene's queues are emptied before the sub-scenes are visited, so a holder removed by
    // them is no longer in m_SubSceneActors when the recursion starts.
    while (hasPending())
        processUnregisterPending(deleteAsynchronous);
    if (!recursive)
        return;
    for (u32 i = 0; i < m_SubSceneActors.size(); ++i)
        if (Scene* sub = m_SubSceneActors[i]->getSubScene())
            sub->flushPending(1, deleteAsynchronous);
}

void Scene::leaveScene(Pickable* pickable, int deleteAfter, vector<Pickable*>& toDestroy)
{
    if (WorldManager* manager = WorldManager::getptr())
        manager->unregisterPickableFromCache(pickable);
    // Destruction is put off until the caller has finished walking its queue. An object to be
    // destroyed keeps its scene pointer until then; one that merely leaves loses it here.
    if (deleteAfter)
        toDestroy.push_back(pickable);
    else
        pickable->setScene(nullptr);
    SceneImpl::removeOrdered(m_PickableList, pickable);
    // Cleared once the object is out of the lists, so that a later request is queued afresh.
    pickable->setPendingUnregister(0);
}

void Scene::processPendingFriezeKind(PendingList& pending, vector<Pickable*>& toDestroy, bool metaFriezes)
{
    // Entries queued while this walk runs wait for the next round.
    PendingList queue;
    queue.swap(pending);
    for (const pair<Pickable*, int>& entry : queue)
    {
        Pickable* pickable = entry.first;
        // Sent while the object is still listed and still has its scene, so its callback runs in
        // the state it was active in. Objects that belong to another scene are left alone.
        if (pickable->getScene() == this && m_active)
            pickable->onSceneInactive();
        s32 index = metaFriezes ? m_MetaFriezeList.find(static_cast<MetaFrieze*>(pickable))
                                : m_FriseList.find(static_cast<Frise*>(pickable));
        // An object missing from the list is skipped even when its entry asks for deletion: this
        // scene destroys only what it finds in its own lists.
        if (index < 0)
        {
            pickable->setPendingUnregister(0);
            continue;
        }
        if (metaFriezes)
            m_MetaFriezeList.removeAtUnordered(static_cast<u32>(index));
        else
            m_FriseList.removeAtUnordered(static_cast<u32>(index));
        SceneImpl::dropSerializeData(pickable);
        leaveScene(pickable, entry.second, toDestroy);
    }
}

void Scene::processPendingActors(vector<Pickable*>& toDestroy)
{
    PendingList queue;
    queue.swap(m_Pending_UnregisterActor);
    for (const pair<Pickable*, int>& entry : queue)
    {
        Pickable* pickable = entry.first;
        if (pickable->getScene() == this && m_active)
            pickable->onSceneInactive();
        Actor* actor = static_cast<Actor*>(pickable);
        const s32 index = m_ActorsList.find(actor);
        if (index < 0)
        {
            // Not ours: its flag must not keep later requests (deletion among
            // them) merging into an entry that no longer exists.
            pickable->setPendingUnregister(0);
            continue;
        }
        // Must come before the object can be destroyed, or m_SubSceneActors would keep a dangling
        // pointer for the recursive walks.
        if (SceneImpl::isSubSceneActor(pickable))
            SceneImpl::removeUnordered(m_SubSceneActors, static_cast<SubSceneActor*>(pickable));
        // Unlike the friezes, the actors keep their relative order after a removal.
        m_ActorsList.removeAt(static_cast<u32>(index));
        SceneImpl::dropSerializeData(pickable);
        leaveScene(pickable, entry.second, toDestroy);
    }
}

void Scene::processUnregisterPending(int deleteAsynchronous)
{
    vector<Pickable*> toDestroy;
    toDestroy.reserve(256);
    // Callbacks and destructions can queue further removals, so rounds repeat until all three
    // queues are empty. Each round finishes its walks before it destroys anything.
    while (hasPending())
    {
        processPendingFriezeKind(m_Pending_UnregisterFrise, toDestroy, false);
        processPendingFriezeKind(m_Pending_UnregisterMetaFrieze, toDestroy, true);
        processPendingActors(toDestroy);
        for (Pickable* pickable : toDestroy)
        {
            WorldManager* manager = WorldManager::getptr();
            // Deferred deletion needs the manager. Without one the object is destroyed on the
            // spot, even when asynchronous deletion was asked for.
            if (deleteAsynchronous && manager)
                manager->deletePickable(pickable);
            else
                WorldManager::destroyPickableNow(pickable);
        }
        // Empties the batch before the next round, which would otherwise destroy the same objects
        // again.
        toDestroy.clear();
    }
}

// ---------------------------------------------------------------- life cycle

void Scene::onLoaded()
{
    if (m_loaded)
        return;
    // Objects registered before the load are listed already: listing them
    // twice would run their steps twice.
    const bool someListed = m_PickableList.size() != 0;
    // When nothing was listed beforehand the search is skipped, so a plain load does not scan the
    // growing list once per object. The flag is taken before the loops below start to fill the
    // list.
    auto listed = [this, someListed](Pickable* pickable) { return someListed && m_PickableList.find(pickable) >= 0; };
    SceneImpl::dropNulls(m_FriseList);
    for (Frise* frieze : m_FriseList)
        if (!listed(frieze))
            m_PickableList.push_back(frieze);
    SceneImpl::dropNulls(m_ActorsList);
    for (Actor* actor : m_ActorsList)
    {
        if (listed(actor))
            continue;
        m_PickableList.push_back(actor);
        if (SceneImpl::isSubSceneActor(actor))
            m_SubSceneActors.push_back(static_cast<SubSceneActor*>(actor));
    }
    // The count is fixed before the walk, so objects appended by a callback are not visited by
    // this loop. The second bound ends the walk early if a callback makes the list shorter.
    const u32 count = m_PickableList.size();
    for (u32 i = 0; i < count && i < m_PickableList.size(); ++i)
    {
        Pickable* pickable = m_PickableList[i];
        pickable->onCreate();
        pickable->setScene(this);
        pickable->onLoaded(HotReloadType_Default);
    }
    // Handed over only after every listed object has been through onLoaded. Objects that join once
    // m_loaded is set are handed over by registerPickable.
    for (Actor* actor : m_ActorsList)
        SceneImpl::keepSerializeData(actor);
    for (Frise* frieze : m_FriseList)
        SceneImpl::keepSerializeData(frieze);
    // Carries out removals requested during the load, with immediate deletion and without entering
    // sub-scenes, before the scene counts as loaded.
    flushPending(0, 0);
    m_loaded = 1;
}

void Scene::onFinalizeLoad()
{
    // Runs once per load: clear resets the flag, after which a new load can finalize again.
    if (m_finalizedLoad)
        return;
    const u32 count = m_PickableList.size();
    for (u32 i = 0; i < count && i < m_PickableList.size(); ++i)
        m_PickableList[i]->onFinalizeLoad(0);
    m_finalizedLoad = 1;
}

void Scene::onSceneActive()
{
    // Set before the walk, so that an object removed by one of these callbacks is still sent
    // onSceneInactive when its removal is processed.
    m_active = 1;
    const u32 count = m_PickableList.size();
    for (u32 i = 0; i < count && i < m_PickableList.size(); ++i)
        m_PickableList[i]->onSceneActive();
}

void Scene::setContentInactive()
{
    // Quiets the contents, sub-scenes first, but leaves m_active set: the scene still counts as
    // active and onSceneInactive can follow later.
    if (!m_active)
        return;
    for (u32 i = 0; i < m_SubSceneActors.size(); ++i)
        if (Scene* sub = m_SubSceneActors[i]->getSubScene())
            sub->setContentInactive();
    for (u32 i = 0; i < m_PickableList.size(); ++i)
        if (m_PickableList[i]->isActive())
            m_PickableList[i]->onBecomeInactive();
}

void Scene::onSceneInactive()
{
    // Two passes: the active objects are told to become inactive before the first one hears that
    // the scene is inactive. m_active is cleared last, so removals processed meanwhile still
    // notify their object.
    for (u32 i = 0; i < m_PickableList.size(); ++i)
        if (m_PickableList[i]->isActive())
            m_PickableList[i]->onBecomeInactive();
    for (u32 i = 0; i < m_PickableList.size(); ++i)
        m_PickableList[i]->onSceneInactive();
    m_active = 0;
}

void Scene::onStartDestroy()
{
    // Flushed before the walk so that objects already leaving are not notified, and again after it
    // for removals the notifications queued.
    flushPending(0, 1);
    for (u32 i = 0; i < m_PickableList.size(); ++i)
        m_PickableList[i]->onStartDestroy(0);
    flushPending(0, 1);
    // The flag makes giving back the reference a one-time step, and the destructor reads it to
    // keep the base from doing it again.
    if (!m_refUnregistered)
    {
        if (m_reference.isValid())
            if (IdServer* server = IdServer::getptr())
                server->unregisterObject(m_reference);
        m_refUnregistered = 1;
    }
}

void Scene::destroy()
{
    // The contents go first, then the deletion is announced while the scene is still in its world,
    // and only then does the world let go of it.
    clear();
    if (m_world)
    {
        if (WorldManager* manager = WorldManager::getptr())
            manager->broadcastSceneDelete(this);
        m_world->removeScene(this);
    }
    if (!m_path.isEmpty() && m_mustUnregisterBundle)
        if (FileManager* files = FileManager::getptr())
            files->unregisterBundle(files->getMapBundle(m_path));
}

void Scene::clear()
{
    // Settles earlier requests first, so the walks below meet only objects that are still staying.
    flushPending(0, 0);
    for (u32 i = 0; i < m_ActorsList.size(); ++i)
    {
        // The request is only queued, so the list keeps its length during the walk and the object
        // is still alive for unloadResources on the next line. The deletions happen in the flush
        // after the loops.
        unregisterPickable(m_ActorsList[i], 1);
        m_ActorsList[i]->unloadResources();
    }
    for (u32 i = 0; i < m_FriseList.size(); ++i)
    {
        unregisterPickable(m_FriseList[i], 1);
        m_FriseList[i]->unloadResources();
    }
    for (u32 i = 0; i < m_MetaFriezeList.size(); ++i)
    {
        unregisterPickable(m_MetaFriezeList[i], 1);
        m_MetaFriezeList[i]->unloadResources();
    }
    flushPending(0, 0);
    m_filterByPlatform.clear();
    // Lets onLoaded and onFinalizeLoad run again for new contents; both return at once while their
    // flag is set.
    m_loaded = 0;
    m_finalizedLoad = 0;
}

void Scene::deleteSpawnedActors()
{
    for (u32 i = 0; i < m_SubSceneActors.size(); ++i)
        m_SubSceneActors[i]->deleteSpawnedActors();
    // Here an actor that is not serializable counts as spawned. The queues are processed once
    // after the loop, with deferred deletion where a manager exists.
    for (u32 i = 0; i < m_ActorsList.size(); ++i)
        if (!m_ActorsList[i]->isSerializable())
            m_ActorsList[i]->requestDestruction();
    processUnregisterPending(1);
}

void Scene::replaceReinitDataByCurrent()
{
    // Holders are skipped as actors; the loop below goes into their scenes instead, so nested
    // actors are reached at every depth.
    for (Actor* actor : m_ActorsList)
        if (!SceneImpl::isSubSceneActor(actor))
            actor->replaceReinitDataByCurrent();
    for (SubSceneActor* holder : m_SubSceneActors)
        if (Scene* sub = holder->getSubScene())
            sub->replaceReinitDataByCurrent();
}

// ---------------------------------------------------------------- queries

bool Scene::isPhysicalReady() const
{
    // Objects already asked to be destroyed are passed over, as waiting for them could hold the
    // scene back. An empty scene is ready.
    for (const Pickable* pickable : m_PickableList)
        if (!pickable->isDestructionRequested() && !pickable->isPhysicalReady())
            return false;
    for (const SubSceneActor* holder : m_SubSceneActors)
    {
        if (holder->isDestructionRequested())
            continue;
        if (const Scene* sub = holder->getSubScene(); sub && !sub->isPhysicalReady())
            return false;
    }
    return true;
}

Pickable* Scene::getPickableFromUserFriendly(const String8& name) const
{
    auto matches = [&name](const Pickable* pickable) {
        const String8& own = pickable->getUserFriendly();
        // An unnamed object never matches, so searching for an empty name finds nothing.
        return !own.isEmpty() && own.equals(name, true);
    };
    for (Pickable* pickable : m_PickableList)
        if (matches(pickable))
            return pickable;
    // Once m_PickableList has entries its answer is final. Before that, after a read but ahead of
    // onLoaded, the typed lists are searched; they may still hold null entries, hence the checks.
    if (m_PickableList.size() != 0)
        return nullptr;
    for (Actor* actor : m_ActorsList)
        if (actor && matches(actor))
            return actor;
    for (Frise* frieze : m_FriseList)
        if (frieze && matches(frieze))
            return frieze;
    return nullptr;
}

void Scene::getContainedPickables(vector<Actor*>& list, vector<Frise*>& friezeList, int onlySerializable) const
{
    // Appends without clearing the output, so results from nested scenes add up. Holders are
    // listed as actors too, and onlySerializable filters actors but neither friezes nor the
    // descent into sub-scenes.
    for (Actor* actor : m_ActorsList)
    {
        if (actor->isDestructionRequested() || (onlySerializable && !actor->isSerializable()))
            continue;
        list.push_back(actor);
    }
    for (Frise* frieze : m_FriseList)
        if (!frieze->isDestructionRequested())
            friezeList.push_back(frieze);
    for (const SubSceneActor* holder : m_SubSceneActors)
        if (!holder->isDestructionRequested())
            if (const Scene* sub = holder->getSubScene())
                sub->getContainedPickables(list, friezeList, onlySerializable);
}

void Scene::getFriezes(vector<Frise*>& list) const
{
    for (Frise* frieze : m_FriseList)
        list.push_back(frieze);
}

void Scene::getFriezesRecursiveForFriezeConnection(vector<Frise*>& list) const
{
    getFriezes(list);
    // Finds holders through m_ActorsList because m_SubSceneActors is filled only by onLoaded and
    // registerPickable; this way the walk also works on a scene that has just been read.
    for (const Actor* actor : m_ActorsList)
        if (SceneImpl::isSubSceneActor(actor))
            if (const Scene* sub = static_cast<const SubSceneActor*>(actor)->getSubScene())
                sub->getFriezesRecursiveForFriezeConnection(list);
}

// ---------------------------------------------------------------- cooked form

void Scene::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void Scene::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The same calls serve reading and writing, so both go through the members in one order.
    // Objects that must not be written have to leave the lists before the containers below are
    // reached.
    if (flags & SceneImpl::kFlagSave)
        preSerializeSave();
    if (serializer->meetsConditionFlags(flags, SceneImpl::kMaskLoadOrSave))
    {
        // A save writes the running engine's version. A read starts from 0 and keeps the result in
        // m_fileEngineVersion, so the file's version stays apart from the engine's.
        u32 version = serializer->isReading() ? 0u : Versioning::getEngineVersion();
        QAN_SERIALIZE_MEMBER(version);
        if (serializer->isReading())
            m_fileEngineVersion = version;
    }
    serializer->closeCondition();
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_BinaryData))
        QAN_SERIALIZE_MEMBER(m_dependencies);
    serializer->closeCondition();
    QAN_SERIALIZE_CONTAINER(m_FriseList);
    QAN_SERIALIZE_CONTAINER(m_MetaFriezeList);
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_ActorsList, getObjectFactory());
    QAN_SERIALIZE_CONTAINER(m_friezeConnections);
    serializer->SerializeObject(nullptr, m_sceneConfigs, flags);
    if (flags & SceneImpl::kFlagSave)
        postSerializeSave();
    // After a failed read the lists may be incomplete, so their objects are not entered in the
    // name index.
    if ((flags & SceneImpl::kFlagLoad) && !serializer->hasError())
        postSerializeLoad();
}

void Scene::preSerializeSave()
{
    removeUnserializableFromLists();
    // Makes each component of the initial scale positive, -2 becoming 2. This changes the live
    // objects, including those set aside from the save.
    for (Pickable* pickable : m_PickableList)
        pickable->setLocalInitialScale(pickable->getLocalInitialScale().abs());
}

void Scene::postSerializeSave()
{
    restoreUnserializableFromLists();
}

void Scene::postSerializeLoad()
{
    WorldManager* manager = WorldManager::getptr();
    if (!manager)
        return;
    // Makes the objects just read findable by name before onLoaded runs. The destructor takes them
    // out again, even if the scene never gets that far.
    for (Actor* actor : m_ActorsList)
        manager->registerPickableWithCache(actor);
    for (Frise* frieze : m_FriseList)
        manager->registerPickableWithCache(frieze);
}

void Scene::removeUnserializableFromLists()
{
    for (u32 i = 0; i < m_ActorsList.size();)
    {
        Actor* actor = m_ActorsList[i];
        // An actor is set aside when it has no template path, is not serializable or is due for
        // destruction. Entries that fail the class test stay in the list and are written.
        if (actor && actor->IsClassCRC(Actor::GetClassCRCStatic()) &&
            (actor->getTemplatePath().isEmpty() || !actor->isSerializable() || actor->isDestructionRequested()))
        {
            m_ActorsNotSerialized.push_back(actor);
            // The last actor takes the freed slot, so the index is not advanced. With A B C D and
            // only B set aside, the list becomes A D C, and A D C B after the restore: a save can
            // change the order.
            m_ActorsList.removeAtUnordered(i);
            continue;
        }
        ++i;
    }
    for (u32 i = 0; i < m_FriseList.size();)
    {
        Frise* frieze = m_FriseList[i];
        if (frieze && frieze->IsClassCRC(Frise::GetClassCRCStatic()) &&
            (!frieze->isSerializable() || frieze->isDestructionRequested()))
        {
            m_FrisesNotSerialized.push_back(frieze);
            m_FriseList.removeAtUnordered(i);
            continue;
        }
        ++i;
    }
    for (u32 f = 0; f < m_filterByPlatform.size();)
    {
        vector<String8>& names = m_filterByPlatform[f].m_objList;
        for (u32 n = 0; n < names.size();)
        {
            // Drops filter names that match no object, then filters left without names. An object
            // merely set aside above still counts as found when m_PickableList holds it. Names
            // dropped here are not put back by restoreUnserializableFromLists.
            if (!getPickableFromUserFriendly(names[n]))
                names.removeAt(n);
            else
                ++n;
        }
        if (names.size() == 0)
            m_filterByPlatform.removeAt(f);
        else
            ++f;
    }
}

void Scene::restoreUnserializableFromLists()
{
    // Has to follow every removeUnserializableFromLists: an object left in the side lists would be
    // missed by the typed walks and by the destructor, which deletes only what the typed lists
    // hold.
    for (Frise* frieze : m_FrisesNotSerialized)
        m_FriseList.push_back(frieze);
    for (Actor* actor : m_ActorsNotSerialized)
        m_ActorsList.push_back(actor);
    // Emptied so that the next save does not put the same objects back a second time.
    m_FrisesNotSerialized.clear();
    m_ActorsNotSerialized.clear();
}

} // namespace QAN
