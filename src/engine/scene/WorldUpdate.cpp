/*
 * Decides, frame by frame, which placed objects load their resources, are updated and are drawn.
 * An object borrows a pooled element, and registering it files that element in the 3D tree, the 2D
 * list or the always-active list, or leaves it to the sub-scene actor that drives it. `update`
 * gathers what the active views reach into per-layer in-range lists, settles a range for each
 * entry (0 out, 1 resources only, 2 updated), files it in the visible lists and then walks those
 * lists to apply the change. `draw` uses the draw lists filled by that walk, and `endFrame`
 * carries out the unregistrations that were put off while `update` ran. Frame stamps on the
 * elements tie the steps together: they show whether a view already gathered an element and
 * whether it was processed in the current frame.
 */
#include "engine/scene/WorldUpdate.h"

#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObjectPathUtils.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/scheduler/Scheduler.h"

#include <new>

namespace QAN
{

namespace WorldUpdateImpl
{
// Exact comparison without a tolerance, so the smallest move counts as a change and the tree is
// told about it. A box holding a NaN is never equal, not even to itself, and would be relocated at
// each check.
inline bool sameBox(const AABB3d& a, const AABB3d& b)
{
    return a.m_Min.m_x == b.m_Min.m_x && a.m_Min.m_y == b.m_Min.m_y && a.m_Min.m_z == b.m_Min.m_z &&
           a.m_Max.m_x == b.m_Max.m_x && a.m_Max.m_y == b.m_Max.m_y && a.m_Max.m_z == b.m_Max.m_z;
}

// Removes `value` keeping the order of the others.
template <typename T>
inline void removeOrdered(vector<T>& list, const T& value)
{
    // Only the first match goes. The dependency lists rely on this: an entry pushed twice is taken
    // out by two calls.
    const s32 at = list.find(value);
    if (at >= 0)
        list.removeAt(static_cast<u32>(at));
}

// Removes the first match of `value`. The order of the remaining entries may change, so this suits
// only lists whose order carries no meaning.
template <typename T>
inline void removeUnordered(vector<T>& list, const T& value)
{
    const s32 at = list.find(value);
    if (at >= 0)
        list.removeAtUnordered(static_cast<u32>(at));
}

// Runs a frame job through the scheduler when there is one, else here.
inline void runJob(Job* job)
{
    if (Scheduler* scheduler = Scheduler::getptr())
        scheduler->pushJob(job);
    else
        job->execute(1);
}
} // namespace WorldUpdateImpl

s32 WorldUpdate::JobFetchWorldUpdateElt::ms_jobGroupTag = 0;
s32 WorldUpdate::JobProcessWorldUpdateElt::ms_jobGroupTag = 0;

// ------------------------------------------------------------------ visible lists

void WorldUpdate::UpdateLayerElementList::appendToVisible(WorldUpdateElement* element)
{
    const u32 group = element->m_updateGroup;
    // The tail is linked in three places: the element's own links, the old tail's next link (or
    // the head when the list was empty), and the tail pointer. Old links are overwritten without a
    // look, so the element must be out of the visible lists beforehand.
    element->m_nextVisible = nullptr;
    element->m_prevVisible = m_lastVisibleElement[group];
    if (m_lastVisibleElement[group])
        m_lastVisibleElement[group]->m_nextVisible = element;
    else
        m_firstVisibleElement[group] = element;
    m_lastVisibleElement[group] = element;
}

// Puts `element` directly behind `after`. Both must belong to the same group, because the tail
// pointer that may move is the one of the element's group.
void WorldUpdate::UpdateLayerElementList::insertInVisible(WorldUpdateElement* after, WorldUpdateElement* element)
{
    const u32 group = element->m_updateGroup;
    element->m_prevVisible = after;
    element->m_nextVisible = after->m_nextVisible;
    if (after->m_nextVisible)
        after->m_nextVisible->m_prevVisible = element;
    else
        m_lastVisibleElement[group] = element;
    after->m_nextVisible = element;
}

// Files an element so that a bind parent comes before its children and is therefore updated first.
// If the child C is filed first, the list reads C; filing its parent P appends it, giving C, P,
// and the loop over the children then moves C behind it, giving P, C. With two children the later
// insertion lands nearest the parent: P, C2, C1.
void WorldUpdate::UpdateLayerElementList::addToVisible(WorldUpdateElement* element)
{
    // `UpdateGroup_Max` marks an element lying free in its pool. It is also one past the last
    // valid index of the list heads, so it must not get through.
    const u32 group = element->m_updateGroup;
    if (group >= UpdateGroup_Max)
        return;
    const WorldUpdateElement* parent = element->m_bindParent;
    // The parent must be in this list: stamps alone match before any frame
    // ran (both 0).
    const bool parentListed = parent && (parent->m_prevVisible || m_firstVisibleElement[group] == parent);
    if (parentListed && parent->m_updateGroup == group && parent->m_updateLayer == element->m_updateLayer &&
        parent->m_lastFrameProcessed == element->m_lastFrameProcessed)
        insertInVisible(element->m_bindParent, element);
    else
        appendToVisible(element);
    // Children already filed with the same stamp may stand in front of this element, so they are
    // taken out and filed again, and the recursion brings their own children along. A child with
    // an older stamp stays where it is; it finds this parent listed when its own turn comes.
    for (WorldUpdateElement* child : element->m_bindChildren)
    {
        if (child->m_updateGroup == group && child->m_lastFrameProcessed == element->m_lastFrameProcessed &&
            child->m_updateLayer == element->m_updateLayer)
        {
            removeFromVisible(child);
            addToVisible(child);
        }
    }
}

// Unlinks an element from its group's list, and does nothing when it is not linked. Callers lean
// on that: they remove before each filing without asking whether the element was listed.
void WorldUpdate::UpdateLayerElementList::removeFromVisible(WorldUpdateElement* element)
{
    const u32 group = element->m_updateGroup;
    if (group >= UpdateGroup_Max)
        return;
    // Only an element of this list: a free one has no links and is not an end.
    if (!element->m_prevVisible && m_firstVisibleElement[group] != element)
        return;
    if (element->m_prevVisible)
        element->m_prevVisible->m_nextVisible = element->m_nextVisible;
    else
        m_firstVisibleElement[group] = element->m_nextVisible;
    if (element->m_nextVisible)
        element->m_nextVisible->m_prevVisible = element->m_prevVisible;
    else
        m_lastVisibleElement[group] = element->m_prevVisible;
    // Cleared links are what tells an unlisted element from a listed one in the test above and in
    // `addToVisible`.
    element->m_prevVisible = nullptr;
    element->m_nextVisible = nullptr;
}

void WorldUpdate::UpdateLayerElementList::addToInRange(const vector<WorldUpdateElement*>& list)
{
    for (WorldUpdateElement* element : list)
        m_inRangeElements.push_back(element);
}

// ------------------------------------------------------------------ construction

WorldUpdate::WorldUpdate()
{
    // The pool is filled in place after the push, so the vector's own entry holds the block and
    // the free list.
    m_pools.push_back(ElementPool());
    createPool(m_pools.back(), 0);
    const AABB3d content(Vec3d(-1000000.0f, -1000000.0f, -1000000.0f), Vec3d(1000000.0f, 1000000.0f, 1000000.0f));
    const AABB3d size(Vec3d(-3500.0f, -2000.0f, -1000.0f), Vec3d(2500.0f, 1650.0f, 890.0f));
    const u32 counts[3] = {1, 1, 1};
    m_visibilityTree.initialize(content, size, counts, nullptr, 0, 8);
    activateAllLayers(1);
}

WorldUpdate::~WorldUpdate()
{
    // The jobs go first, since they hold pointers to this object, to its lists and into its
    // element arrays.
    destroyJobs();
    csAutoLock lock(m_csWorldElementRequest);
    for (ElementPool& pool : m_pools)
    {
        // `createPool` constructs all the slots, so all of them are destroyed here, whether free
        // or handed out. A pickable must have released its element by now, as the memory goes with
        // the pool.
        for (u32 i = 0; i < ElementsPerPool; ++i)
            pool.m_elements[i].~WorldUpdateElement();
        Memory::free(pool.m_elements);
        pool.m_elements = nullptr;
    }
}

void WorldUpdate::destroyJobs()
{
    for (JobFetchWorldUpdateElt* job : m_fetchWUJobs)
        deleteCategory(job);
    m_fetchWUJobs.clear();
    for (JobProcessWorldUpdateElt* job : m_processWUJobs)
        deleteCategory(job);
    m_processWUJobs.clear();
}

// Allocates one block of elements and chains them in index order as the pool's free list. `id`
// must be the pool's index in `m_pools`, because `releaseElement` uses it to find the way back.
void WorldUpdate::createPool(ElementPool& pool, u32 id)
{
    pool.m_id = id;
    pool.m_elements = static_cast<WorldUpdateElement*>(
        Memory::mallocCategory(sizeof(WorldUpdateElement) * ElementsPerPool, MemoryId::mId_Scene));
    WorldUpdateElement* previous = nullptr;
    for (u32 i = 0; i < ElementsPerPool; ++i)
    {
        WorldUpdateElement* element = new (&pool.m_elements[i]) WorldUpdateElement();
        element->m_updateGroup = UpdateGroup_Max;
        element->m_viewMask = 0;
        element->m_allowUpdate = 1;
        element->m_isReleased = 1;
        element->m_poolId = id;
        // While an element is free, its previous and next links chain the free list. The same two
        // links chain the 2D list once a 2D object is registered, so an element can be in only one
        // of them at a time.
        element->m_prevElement = previous;
        if (previous)
            previous->m_nextElement = element;
        previous = element;
    }
    pool.m_firstFree = &pool.m_elements[0];
    pool.m_lastFree = previous;
}

// Takes the head of the first pool that has a free element, and adds a pool when there is none.
// The caller holds `m_csWorldElementRequest`, except where no other thread can reach the pools
// yet.
WorldUpdateElement* WorldUpdate::getFreeElement()
{
    ElementPool* pool = nullptr;
    for (ElementPool& candidate : m_pools)
    {
        if (candidate.m_firstFree)
        {
            pool = &candidate;
            break;
        }
    }
    if (!pool)
    {
        // The size before the push is the index of the new pool: with one full pool of id 0, the
        // size is 1 and the new pool gets id 1. The push may move the pool records, which is why
        // the pointer is taken afterwards. Elements already handed out stay put, as they live in
        // blocks of their own.
        const u32 id = m_pools.size();
        m_pools.push_back(ElementPool());
        pool = &m_pools.back();
        createPool(*pool, id);
    }
    WorldUpdateElement* element = pool->m_firstFree;
    pool->m_firstFree = element->m_nextElement;
    if (pool->m_firstFree)
        pool->m_firstFree->m_prevElement = nullptr;
    else
        pool->m_lastFree = nullptr;
    element->m_prevElement = nullptr;
    element->m_nextElement = nullptr;
    return element;
}

// ------------------------------------------------------------------ element life

void WorldUpdate::requestElement(Pickable* pickable)
{
    if (!pickable)
        return;
    WorldUpdateElement* element;
    {
        // The lock covers only the free list. Once taken out, the element belongs to this caller
        // and can be filled without it.
        csAutoLock lock(m_csWorldElementRequest);
        element = getFreeElement();
    }
    element->m_is2d = 0;
    element->m_obj = pickable;
    element->m_aabb = pickable->getAABB3d();
    element->m_updateGroup = UpdateGroup_Default;
    element->m_updateLayer = 0;
    // The tree hands back this value when a frustum is fetched, so it has to lead to the element
    // itself.
    element->m_treeElement.m_value = element;
    element->m_treeElement.m_owner = nullptr;
    // Kept as a flag because `processInRangeElements` casts the object to `SubSceneActor` on the
    // strength of it alone.
    element->m_isSubSceneActor = pickable->IsClassCRC(SubSceneActor::GetClassCRCStatic()) ? 1 : 0;
    // A stamp of 0 stands for never gathered and never processed; `processSynchronizedGroup`
    // recognises a new piece by it.
    element->m_lastFrameInRange = 0;
    element->m_lastFrameProcessed = 0;
    element->m_isSynchro = 0;
    element->m_isLowUpdate = 0;
    element->m_isReleased = 0;
    element->m_isAlwaysActive = 0;
    element->m_isRegistered = 0;
    element->m_visibilityRange = 0;
    element->m_newVisibilityRange = 0;
    element->m_prevVisible = nullptr;
    element->m_nextVisible = nullptr;
    element->m_bindParent = nullptr;
    element->m_bindChildren.clear();
    element->m_views.clear();
    element->m_updateDependencyParentList.clear();
    element->m_updateDependencyChildList.clear();
    element->m_viewMask = 0xFFFFFFFFu;
    const World* world = pickable->getWorld();
    // Without a world the flag starts at 0, and `mustBeUpdated` then holds the object at range 1
    // for as long as it stays so.
    element->m_allowUpdate = (world && world->getAllowUpdate()) ? 1 : 0;
    pickable->setWorldUpdateElement(element);
}

// Cuts every link to the element that is kept here, then returns it to its pool. The active and
// loading hooks are not called on this path, unlike `internalUnregisterElement`. The pickable's
// pointer is cleared last because the dependency functions find the element through it.
void WorldUpdate::releaseElement(Pickable* pickable)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (!element)
        return;
    // A pickable destroyed while its unregistration waits for the end of the
    // frame: the queue and the draw lists must not keep it.
    const s32 queued = m_queuedUnregister.find(pickable);
    if (queued >= 0)
    {
        m_queuedUnregister.removeAtUnordered(static_cast<u32>(queued));
        WorldUpdateImpl::removeUnordered(m_drawElements, pickable);
        WorldUpdateImpl::removeUnordered(m_drawElements2d, pickable);
    }
    // Still filed (its owner skipped unregistering): the tree and the lists
    // must not keep an element that goes back to its pool.
    if (element->m_isRegistered)
        unfileElement(element);
    unregisterChildrenDependencies(pickable);
    unregisterDependencyList(pickable);
    // Binds point at elements; a released one must not stay in a family.
    unbindElementFromParent(element);
    unbindElementFromChildren(element);
    element->m_obj = nullptr;
    element->m_updateGroup = UpdateGroup_Max;
    element->m_visibilityRange = 0;
    element->m_isAlwaysActive = 0;
    element->m_viewMask = 0xFFFFFFFFu;
    element->m_isReleased = 1;
    {
        // The element goes to the tail while requests take the head, so a slot rests as long as
        // its pool allows. With A and B free, releasing C gives A, B, C, and the next request
        // takes A.
        csAutoLock lock(m_csWorldElementRequest);
        ElementPool& pool = m_pools[element->m_poolId];
        element->m_nextElement = nullptr;
        element->m_prevElement = pool.m_lastFree;
        if (pool.m_lastFree)
            pool.m_lastFree->m_nextElement = element;
        else
            pool.m_firstFree = element;
        pool.m_lastFree = element;
    }
    pickable->setWorldUpdateElement(nullptr);
}

// Files the element where the gathering will look for it: 2D list, always-active list or tree. A
// synchronised object is in neither the tree nor the 2D list, since the sub-scene actor holding it
// sets its range. Answers 0 only when there is no element; registering twice is harmless and
// answers 1.
int WorldUpdate::registerElement(Pickable* pickable, int isSynchro)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (!element)
        return 0;
    element->m_isSynchro = isSynchro ? 1 : 0;
    const s32 queued = m_queuedUnregister.find(pickable);
    if (queued >= 0)
    {
        // Unregistered earlier in this update and registered again: the
        // unregistration is cancelled and the object keeps its state.
        m_queuedUnregister.removeAtUnordered(static_cast<u32>(queued));
        // With both ranges equal, `updateGroup` sees no transition and would not call the entry
        // hooks. If the resources were dropped in the meantime, the load, and at range 2 the
        // activation, are made up for here.
        if (!pickable->isRequestedLoading() && element->m_newVisibilityRange != 0 &&
            element->m_newVisibilityRange == element->m_visibilityRange)
        {
            pickable->loadResources();
            if (!pickable->isActive() && element->m_newVisibilityRange == 2)
                pickable->onBecomeActive();
        }
    }
    if (element->m_isRegistered)
        return 1;
    element->m_is2d = pickable->getIs2D() ? 1 : 0;
    element->m_aabb = pickable->getAABB3d();
    if (!isSynchro)
    {
        // 2D is tested before always-active, so a 2D object goes in the 2D list whatever that flag
        // says. `unfileElement` tests in the same order and has to keep matching.
        if (element->m_is2d)
        {
            element->m_nextElement = nullptr;
            element->m_prevElement = m_lastElement2d;
            if (m_lastElement2d)
                m_lastElement2d->m_nextElement = element;
            else
                m_firstElement2d = element;
            m_lastElement2d = element;
        }
        else
        {
            element->m_prevElement = nullptr;
            element->m_nextElement = nullptr;
            if (element->m_isAlwaysActive)
                m_alwaysActiveObjects.push_back(element);
            else
                m_visibilityTree.addItem(&element->m_treeElement, element->m_aabb);
        }
    }
    else if (element->m_isAlwaysActive)
    {
        m_alwaysActiveObjects.push_back(element);
    }
    element->m_isRegistered = 1;
    // Back to never gathered, so the next view that reaches the element treats it as new in that
    // frame.
    element->m_lastFrameInRange = 0;
    element->m_lastFrameProcessed = 0;
    return 1;
}

// Takes the object out at once, or at `endFrame` when called from inside `update`, where the
// visible lists are being walked and must keep their elements. Until then the object still counts
// as registered, and a second call does not queue it twice.
void WorldUpdate::unregisterElement(Pickable* pickable)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (!element || !element->m_isRegistered)
        return;
    if (!m_updating)
    {
        internalUnregisterElement(element, pickable);
        return;
    }
    if (m_queuedUnregister.find(pickable) < 0)
        m_queuedUnregister.push_back(pickable);
}

void WorldUpdate::unlink2d(WorldUpdateElement* element)
{
    // An element without a previous link that is not the head is not in the list; unlinking it
    // anyway would replace the head and lose the list. The element's own links are left for the
    // caller to clear.
    if (!element->m_prevElement && m_firstElement2d != element)
        return;
    if (element->m_prevElement)
        element->m_prevElement->m_nextElement = element->m_nextElement;
    else
        m_firstElement2d = element->m_nextElement;
    if (element->m_nextElement)
        element->m_nextElement->m_prevElement = element->m_prevElement;
    else
        m_lastElement2d = element->m_prevElement;
}

// The full way out of the update: leave the visible list, go inactive, drop the resources, then
// leave the gathering lists. Inactive comes before unloading, so the object gets that call with
// its resources still requested.
void WorldUpdate::internalUnregisterElement(WorldUpdateElement* element, Pickable* pickable)
{
    if (!element->m_isRegistered)
        return;
    removeFromVisible(element->m_updateLayer, element);
    if (pickable->isActive())
        pickable->onBecomeInactive();
    if (pickable->isRequestedLoading())
        pickable->unloadResources();
    unfileElement(element);
}

// Takes the element out of whichever container `registerElement` or `setAlwaysActive` put it in,
// judging by its flags, so those must not change while it is filed. Calls no hook of the object,
// which lets `releaseElement` use it during destruction.
void WorldUpdate::unfileElement(WorldUpdateElement* element)
{
    removeFromVisible(element->m_updateLayer, element);
    if (element->m_is2d)
        unlink2d(element);
    else if (element->m_isAlwaysActive)
        WorldUpdateImpl::removeOrdered(m_alwaysActiveObjects, element);
    else if (!element->m_isSynchro)
        N3dTree::removeItem(&element->m_treeElement);
    element->m_prevElement = nullptr;
    element->m_nextElement = nullptr;
    element->m_isRegistered = 0;
    // Both ranges return to 0, so a later registration starts outside and goes through the entry
    // hooks again.
    element->m_visibilityRange = 0;
    element->m_newVisibilityRange = 0;
}

// ------------------------------------------------------------------ dependencies

void WorldUpdate::registerDependencyList(Pickable* pickable)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (!element)
        return;
    for (const ObjectPath& path : pickable->getUpdateDependencyList())
    {
        Pickable* target = SceneObjectPathUtils::getObjectFromRelativePath(pickable, path);
        WorldUpdateElement* parent = target ? target->getWorldUpdateElement() : nullptr;
        // An object that depends on itself could never be updated.
        if (!parent || parent == element)
            continue;
        element->m_updateDependencyParentList.push_back(parent);
        parent->m_updateDependencyChildList.push_back(element);
    }
}

// Drops what this object depends on. Each entry in the parent list removes one matching entry on
// the other side, so the two sides stay in step even with duplicates.
void WorldUpdate::unregisterDependencyList(Pickable* pickable)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (!element)
        return;
    for (WorldUpdateElement* parent : element->m_updateDependencyParentList)
        WorldUpdateImpl::removeOrdered(parent->m_updateDependencyChildList, element);
    element->m_updateDependencyParentList.clear();
}

// Drops what depends on this object. Those children lose the condition altogether: they are no
// longer held back by an object that is gone.
void WorldUpdate::unregisterChildrenDependencies(Pickable* pickable)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (!element)
        return;
    for (WorldUpdateElement* child : element->m_updateDependencyChildList)
        WorldUpdateImpl::removeOrdered(child->m_updateDependencyParentList, element);
    element->m_updateDependencyChildList.clear();
}

// ------------------------------------------------------------------ filing

void WorldUpdate::setAlwaysActive(Pickable* pickable, int status)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    const u32 wanted = status ? 1 : 0;
    if (!element || element->m_isAlwaysActive == wanted)
        return;
    // 2D elements keep their own list whatever the flag says.
    if (element->m_isRegistered && !element->m_is2d)
    {
        if (wanted)
        {
            m_alwaysActiveObjects.push_back(element);
            if (!element->m_isSynchro)
                N3dTree::removeItem(&element->m_treeElement);
        }
        else
        {
            WorldUpdateImpl::removeOrdered(m_alwaysActiveObjects, element);
            // The box is read afresh, so the element enters the tree where the object stands now.
            element->m_aabb = pickable->getAABB3d();
            if (!element->m_isSynchro)
                m_visibilityTree.addItem(&element->m_treeElement, element->m_aabb);
        }
    }
    // Written last, after the containers agree with it, because `unfileElement` picks the
    // container by this flag.
    element->m_isAlwaysActive = wanted;
}

// Brings the stored box up to date after the object moved, and the tree with it when the element
// is filed there. Called after each object's update; the frustum and screen tests use the stored
// box, not the object's own.
void WorldUpdate::checkRelocate(Pickable* pickable)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (!element)
        return;
    const AABB3d& box = pickable->getAABB3d();
    if (!element->m_isRegistered || element->m_isSynchro)
    {
        // Nothing is filed in the tree here, so storing the box is enough. The actor holding the
        // sub-scene grows its own box to cover the piece; growing never shrinks it, which is left
        // to `updateSynchroGroupAABB`.
        element->m_aabb = box;
        const Scene* scene = pickable->getScene();
        if (scene && scene->m_SubSceneActorHolder)
            scene->m_SubSceneActorHolder->growAABB(pickable->getAABB());
        return;
    }
    if (WorldUpdateImpl::sameBox(box, element->m_aabb))
        return;
    if (!element->m_is2d && !element->m_isAlwaysActive)
        N3dTree::relocateItem(&element->m_treeElement, box);
    element->m_aabb = box;
}

// ------------------------------------------------------------------ binds

void WorldUpdate::bindElement(WorldUpdateElement* parent, WorldUpdateElement* child)
{
    if (!parent || !child || parent == child || parent->m_updateLayer != child->m_updateLayer)
        return;
    if (child->m_bindParent == parent)
        return;
    if (child->m_bindParent)
        unbindElementFromParent(child);
    child->m_bindParent = parent;
    parent->m_bindChildren.push_back(child);
}

void WorldUpdate::unbindElement(WorldUpdateElement* parent, WorldUpdateElement* child)
{
    if (!parent || !child || child->m_bindParent != parent)
        return;
    child->m_bindParent = nullptr;
    WorldUpdateImpl::removeUnordered(parent->m_bindChildren, child);
}

void WorldUpdate::unbindElementFromParent(WorldUpdateElement* child)
{
    if (child)
        unbindElement(child->m_bindParent, child);
}

void WorldUpdate::unbindElementFromChildren(WorldUpdateElement* element)
{
    if (!element)
        return;
    // Works on a copy, because `unbindElement` removes entries from the very list being walked.
    const vector<WorldUpdateElement*> children = element->m_bindChildren;
    for (WorldUpdateElement* child : children)
        unbindElement(element, child);
}

// ------------------------------------------------------------------ layers

void WorldUpdate::activateAllLayers(int active)
{
    for (UpdateLayerElementList& layer : m_updateLayers)
        layer.m_active = active;
}

// Includes `layer` itself: with layer 2, layers 0, 1 and 2 change and the others keep their state.
// A negative layer changes nothing, and one past the end stops at the last.
void WorldUpdate::activateLayersUpTo(WorldUpdateLayer layer, int active)
{
    for (s32 i = 0; i <= layer && i < WorldUpdateLayer_Count; ++i)
        m_updateLayers[i].m_active = active;
}

void WorldUpdate::addToInRange(WorldUpdateElement* element)
{
    m_updateLayers[element->m_updateLayer].addToInRange(element);
}

void WorldUpdate::addToVisible(u32 layer, WorldUpdateElement* element)
{
    m_updateLayers[layer].addToVisible(element);
}

void WorldUpdate::removeFromVisible(u32 layer, WorldUpdateElement* element)
{
    m_updateLayers[layer].removeFromVisible(element);
}

const vector<View*>& WorldUpdate::getViews()
{
    return View::m_views;
}

// Counts by the range applied in the last walk, not the one just gathered. A value of 3 or more
// would fall outside the array and is counted under 0.
void WorldUpdate::countVisible(u32 layer, u32 (&perRange)[3]) const
{
    perRange[0] = perRange[1] = perRange[2] = 0;
    for (u32 group = 0; group < UpdateGroup_Max; ++group)
        for (const WorldUpdateElement* e = m_updateLayers[layer].getFirstVisible(group); e; e = e->m_nextVisible)
            ++perRange[e->m_visibilityRange < 3 ? e->m_visibilityRange : 0];
}

// ------------------------------------------------------------------ frame

void WorldUpdate::update(f32 dt)
{
    // From here to the end of the walk, unregistrations are queued instead of carried out.
    m_updating = 1;
    m_drawElements.clear();
    m_drawElements2d.clear();
    m_synchronizedGroups.clear();
    m_synchronizedGroupsToRefresh.clear();
    for (UpdateLayerElementList& layer : m_updateLayers)
        layer.m_inRangeElements.clear();

    gatherInRangeAlwaysActiveElements();
    gatherInRangeElements3d_Multithread();
    gatherInRangeElements2d();
    processInRangeElements();

    for (u32 layer = 0; layer < WorldUpdateLayer_Count; ++layer)
    {
        // An inactive layer is walked like the others, so range changes, loading and unloading go
        // on; only the time stands still.
        const f32 step = m_updateLayers[layer].m_active ? dt : 0.0f;
        for (u32 group = UpdateGroup_Environment; group < UpdateGroup_Max; ++group)
            if (WorldUpdateElement* first = m_updateLayers[layer].getFirstVisible(group))
                updateGroup(layer, step, first);
    }
    // Done after the walk, so the group boxes take in where the pieces moved in this frame.
    updateSynchroGroupAABB();

    m_updating = 0;
    for (UpdateLayerElementList& layer : m_updateLayers)
        layer.m_inRangeElements.clear();
}

// Walks one visible list and turns the gathered range into calls on the objects. An object first
// seen at frame 10 with its resources still loading goes 0 to 1 and waits; once they are ready it
// is gathered as 2, becomes active and is updated. If frame 21 no longer gathers it, both ranges
// are still 2 but its stamp says 20, so it goes inactive, unloads and returns to 0.
void WorldUpdate::updateGroup(u32 layer, f32 dt, WorldUpdateElement* first)
{
    const u32 frame = m_currentFrame;
    WorldUpdateElement* next = first;
    while (next)
    {
        WorldUpdateElement* element = next;
        // Read before anything else, because removing the element clears its links.
        next = element->m_nextVisible;
        Pickable* pickable = element->m_obj;
        if (!pickable)
            continue;
        const u32 newRange = element->m_newVisibilityRange;
        f32 step = dt;
        // The ranges are compared before the stamp. They are made equal at the end of each pass,
        // so an element that was not gathered again has equal ranges and reaches the stamp test.
        if (newRange != element->m_visibilityRange)
        {
            if (newRange == 1)
            {
                processElementEnterResourceRange(pickable);
            }
            else if (newRange == 2)
            {
                processElementEnterUpdateRange(pickable);
                // Entering the update range in a switched-off layer still
                // gives one real step.
                if (dt == 0.0f)
                    step = m_logicDT;
            }
        }
        else if (element->m_lastFrameProcessed != frame)
        {
            // No view has it in range any more.
            removeFromVisible(layer, element);
            element->m_visibilityRange = 0;
            if (pickable->isActive())
                pickable->onBecomeInactive();
            if (pickable->isRequestedLoading())
                pickable->unloadResources();
            continue;
        }
        // Applied only now, after the hooks ran. Until this point `mustBeUpdated` and
        // `processSynchronizedGroup` see the range of the previous frame.
        element->m_visibilityRange = newRange;
        if (newRange == 1)
            processElementUpdateResource(pickable);
        else if (newRange == 2)
            processElementUpdate(step, pickable, element);
    }
}

// Reached from outside and from the update range alike. Coming from 2 the object goes inactive but
// keeps the resources it has requested; coming from 0 it requests them.
void WorldUpdate::processElementEnterResourceRange(Pickable* pickable)
{
    if (pickable->isActive())
        pickable->onBecomeInactive();
    if (!pickable->isRequestedLoading())
        pickable->loadResources();
}

// Requests no resources: an element gets range 2 from `mustBeUpdated`, or from a synchronised
// group, only when its object is physically ready.
void WorldUpdate::processElementEnterUpdateRange(Pickable* pickable)
{
    pickable->onBecomeActive();
}

void WorldUpdate::processElementUpdateResource(Pickable* pickable)
{
    pickable->updatePhysicalReady();
}

// Updates the object and lists it for drawing. A disabled object gets neither. One that is not
// ready skips its update but is still listed when a view sees it.
void WorldUpdate::processElementUpdate(f32 dt, Pickable* pickable, WorldUpdateElement* element)
{
    if (!pickable->isEnabled())
        return;
    const bool ready = pickable->isPhysicalReady() || pickable->updatePhysicalReady() != 0;
    if (ready)
    {
        pickable->update(dt);
        // The update may have moved the object, and the next gathering reads the stored box.
        checkRelocate(pickable);
    }
    if (!element->m_views.empty())
    {
        if (pickable->getIs2D())
            m_drawElements2d.push_back(pickable);
        else
            m_drawElements.push_back(pickable);
    }
}

// Tells whether a gathered element may have range 2; on false the caller lowers it to 1. Needs the
// views of this frame to be complete, since a low-update element is updated only while some view
// sees it. It also has an effect: an object that has requested nothing yet starts loading here,
// and passes at once if that makes it ready.
bool WorldUpdate::mustBeUpdated(WorldUpdateElement* element)
{
    if (element->m_newVisibilityRange == 1 || !element->m_allowUpdate)
        return false;
    if (element->m_isLowUpdate && element->m_views.empty())
        return false;
    Pickable* pickable = element->m_obj;
    if (!pickable || !pickable->isEnabled())
        return false;
    // The parents' ranges are those of the previous frame.
    for (const WorldUpdateElement* parent : element->m_updateDependencyParentList)
        if (parent->m_visibilityRange != 2)
            return false;
    if (pickable->isPhysicalReady())
        return true;
    // The load is under way, so the element waits at range 1, where `updateGroup` polls its
    // readiness.
    if (pickable->isRequestedLoading())
        return false;
    pickable->loadResources();
    pickable->updatePhysicalReady();
    return pickable->isPhysicalReady();
}

void WorldUpdate::draw()
{
    if (!m_drawing)
        return;
    for (Pickable* pickable : m_drawElements)
    {
        // An object may have lost its element since `update` listed it, so it is looked up again.
        const WorldUpdateElement* element = pickable->getWorldUpdateElement();
        if (element && !element->m_views.empty())
            pickable->batchPrimitives(element->m_views);
    }
    for (Pickable* pickable : m_drawElements2d)
    {
        const WorldUpdateElement* element = pickable->getWorldUpdateElement();
        if (element && !element->m_views.empty())
            pickable->batchPrimitives2D(element->m_views);
    }
}

// Carries out the unregistrations queued during `update`. As they wait until here, an object
// unregistered in the middle of a frame keeps its place in the lists for the rest of it.
void WorldUpdate::endFrame()
{
    const u32 frame = m_currentFrame;
    for (Pickable* pickable : m_queuedUnregister)
    {
        WorldUpdateElement* element = pickable->getWorldUpdateElement();
        if (!element)
            continue;
        internalUnregisterElement(element, pickable);
        // Only an element processed in this frame can be in a draw list, so the search is skipped
        // for the others. Unregistering leaves the stamp and the 2D flag alone, so both can still
        // be read.
        if (element->m_lastFrameProcessed == frame)
            WorldUpdateImpl::removeUnordered(element->m_is2d ? m_drawElements2d : m_drawElements, pickable);
    }
    m_queuedUnregister.clear();
}

// ------------------------------------------------------------------ gathering

void WorldUpdate::gatherInRangeAlwaysActiveElements()
{
    const u32 frame = m_currentFrame;
    const u32 count = m_alwaysActiveObjects.size();
    for (u32 i = 0; i < count; ++i)
    {
        WorldUpdateElement* element = m_alwaysActiveObjects[i];
        element->m_newVisibilityRange = 2;
        element->m_views.clear();
        element->m_lastFrameInRange = frame;
        for (View* view : getViews())
        {
            if (view->m_isActive && view->m_camera && (view->m_maskId & element->m_viewMask) &&
                N3dTree::isBoxInFrustum(view->m_camera->m_viewFrustum, element->m_aabb))
                element->m_views.push_back(view);
        }
        addToInRange(element);
    }
}

void WorldUpdate::JobFetchWorldUpdateElt::execute(int)
{
    m_this->fetchFromView(m_view, *m_tmpLoadingList);
}

// Collects what lies in the view's loading frustum, or in the view's own frustum when it has no
// camera. It only reads the tree and writes to the list it was given, so each view needs a list of
// its own.
void WorldUpdate::fetchFromView(View* view, vector<WorldUpdateElement*>& result) const
{
    result.clear();
    m_visibilityTree.fetchObjectsFromFrustum(view->m_camera ? view->m_camera->m_loadingFrustum : view->m_frustum,
                                             result);
}

void WorldUpdate::JobProcessWorldUpdateElt::execute(int)
{
    m_this->gatherInRangeElements3d_processWorldUpdateEltList(m_view, m_begin, m_end, m_updateLayerArrays);
}

void WorldUpdate::gatherInRangeElements3d_Multithread()
{
    const vector<View*>& views = getViews();
    // Resized before the jobs take addresses of the entries, as growing the vector may move them.
    // It is never shrunk, so the lists can keep their storage from frame to frame.
    if (m_tmpLoadingLists.size() < views.size())
        m_tmpLoadingLists.resize(views.size());
    for (JobFetchWorldUpdateElt* job : m_fetchWUJobs)
        deleteCategory(job);
    m_fetchWUJobs.clear();
    for (u32 i = 0; i < views.size(); ++i)
    {
        if (!views[i]->m_isActive)
            continue;
        JobFetchWorldUpdateElt* job = new (MemoryId::mId_Scene) JobFetchWorldUpdateElt();
        job->m_bmanaged = 1;
        job->m_this = this;
        job->m_view = views[i];
        job->m_tmpLoadingList = &m_tmpLoadingLists[i];
        m_fetchWUJobs.push_back(job);
    }
    if (m_fetchWUJobs.empty())
        return;
    for (u32 i = 1; i < m_fetchWUJobs.size(); ++i)
        WorldUpdateImpl::runJob(m_fetchWUJobs[i]);
    m_fetchWUJobs[0]->execute(1);
    // The views are processed one after another, because each of them reads and writes the range,
    // stamp and views that the previous one left on a shared element.
    for (JobFetchWorldUpdateElt* job : m_fetchWUJobs)
        gatherInRangeElements3d_processWorldUpdateEltList_Multithread(job->m_view, *job->m_tmpLoadingList);
}

void WorldUpdate::gatherInRangeElements3d_processWorldUpdateEltList_Multithread(View* view,
                                                                               vector<WorldUpdateElement*>& list)
{
    if (list.empty())
        return;
    // The job-side lists are reused for each view. Without clearing them, the elements of the
    // previous view would be merged a second time.
    for (auto& set : m_updateLayersJobbed)
        for (UpdateLayerElementList& layer : set)
            layer.m_inRangeElements.clear();
    for (JobProcessWorldUpdateElt* job : m_processWUJobs)
        deleteCategory(job);
    m_processWUJobs.clear();
    const u32 length = list.size();
    // The last slice takes the remainder. With three jobs, 10 elements split into 3, 3 and 4; with
    // 2 elements the slice is 0, so the first two jobs get empty ranges and the last takes both.
    const u32 slice = length / ProcessJobCount;
    WorldUpdateElement* const* data = list.data();
    for (u32 k = 0; k < ProcessJobCount; ++k)
    {
        JobProcessWorldUpdateElt* job = new (MemoryId::mId_Scene) JobProcessWorldUpdateElt();
        job->m_bmanaged = 1;
        job->m_this = this;
        job->m_view = view;
        job->m_begin = data + k * slice;
        job->m_end = k + 1 == ProcessJobCount ? data + length : data + (k + 1) * slice;
        // Each job adds to its own set of layer lists, so they need no lock. The elements are
        // written without one too, which holds because the slices do not overlap.
        job->m_updateLayerArrays = m_updateLayersJobbed[k];
        m_processWUJobs.push_back(job);
    }
    // The jobs are named one by one here, so changing `ProcessJobCount` means changing these calls
    // as well.
    WorldUpdateImpl::runJob(m_processWUJobs[0]);
    WorldUpdateImpl::runJob(m_processWUJobs[1]);
    m_processWUJobs[2]->execute(1);
    // Merged in slice order, so each layer receives its elements in the order in which the tree
    // returned them.
    for (auto& set : m_updateLayersJobbed)
        for (u32 layer = 0; layer < WorldUpdateLayer_Count; ++layer)
            m_updateLayers[layer].addToInRange(set[layer].m_inRangeElements);
}

// Merges one view into the elements of a slice. The first view to reach an element in a frame
// resets its views and adds it to a layer list; later ones can only raise its range and add views.
// If view A has it in the loading frustum only, it gets 1; if view B then has it in the update
// frustum, it becomes 2 without being listed again.
void WorldUpdate::gatherInRangeElements3d_processWorldUpdateEltList(View* view, WorldUpdateElement* const* begin,
                                                                    WorldUpdateElement* const* end,
                                                                    UpdateLayerElementList* layerArrays)
{
    const u32 frame = m_currentFrame;
    const Camera* camera = view->m_camera;
    for (WorldUpdateElement* const* it = begin; it != end; ++it)
    {
        WorldUpdateElement* element = *it;
        if (!camera)
        {
            // A view without a camera only brings resources in, for any mask.
            if (element->m_lastFrameInRange == frame)
                continue;
            element->m_newVisibilityRange = 1;
            element->m_views.clear();
            element->m_lastFrameInRange = frame;
            layerArrays[element->m_updateLayer].addToInRange(element);
            continue;
        }
        // A view whose mask does not match leaves the element untouched, stamp included, so it
        // neither loads nor keeps it.
        if (!(element->m_viewMask & view->m_maskId))
            continue;
        if (element->m_lastFrameInRange == frame)
        {
            // At range 2 the update frustum has been passed already and only visibility in this
            // view is open. The view frustum is tested only for elements in update range, so one
            // at range 1 has no views.
            if (element->m_newVisibilityRange == 2)
            {
                if (N3dTree::isBoxInFrustum(camera->m_viewFrustum, element->m_aabb))
                    element->m_views.push_back(view);
            }
            else if (N3dTree::isBoxInFrustum(camera->m_updateFrustum, element->m_aabb))
            {
                element->m_newVisibilityRange = 2;
                if (N3dTree::isBoxInFrustum(camera->m_viewFrustum, element->m_aabb))
                    element->m_views.push_back(view);
            }
            continue;
        }
        element->m_views.clear();
        element->m_lastFrameInRange = frame;
        layerArrays[element->m_updateLayer].addToInRange(element);
        if (N3dTree::isBoxInFrustum(camera->m_updateFrustum, element->m_aabb))
        {
            element->m_newVisibilityRange = 2;
            if (N3dTree::isBoxInFrustum(camera->m_viewFrustum, element->m_aabb))
                element->m_views.push_back(view);
        }
        else
        {
            element->m_newVisibilityRange = 1;
        }
    }
}

// Every 2D element that matches the mask of a usable view gets range 2, on screen or not; the
// screen test decides only whether the view draws it. When no such view is left, the elements are
// not gathered and `updateGroup` retires them.
void WorldUpdate::gatherInRangeElements2d()
{
    const u32 frame = m_currentFrame;
    const GFXAdapter* gfx = GFXAdapter::getptr();
    for (View* view : getViews())
    {
        if (view->m_type == viewType_ViewportUI || !view->m_isActive || !view->m_camera)
            continue;
        for (WorldUpdateElement* element = m_firstElement2d; element; element = element->m_nextElement)
        {
            if (!(element->m_viewMask & view->m_maskId))
                continue;
            if (element->m_lastFrameInRange != frame)
            {
                element->m_newVisibilityRange = 2;
                element->m_views.clear();
                element->m_lastFrameInRange = frame;
                addToInRange(element);
            }
            // No graphics adapter, no screen: nothing 2D is on it.
            if (!gfx)
                continue;
            const AABB& screen = gfx->m_screenAABB;
            const AABB3d& box = element->m_aabb;
            // Edges count as inside: with a screen ending at x = 1280, a box starting at exactly
            // 1280 still passes. Depth plays no part.
            if (box.m_Min.m_x <= screen.getMax().m_x && box.m_Min.m_y <= screen.getMax().m_y &&
                box.m_Max.m_x >= screen.getMin().m_x && box.m_Max.m_y >= screen.getMin().m_y)
                element->m_views.push_back(view);
        }
    }
}

// Settles the final range of each gathered element and files it anew in the visible list of its
// layer. Elements that were not gathered stay in that list with their old stamp, which is how
// `updateGroup` finds those to retire.
void WorldUpdate::processInRangeElements()
{
    const u32 frame = m_currentFrame;
    for (u32 layer = 0; layer < WorldUpdateLayer_Count; ++layer)
    {
        vector<WorldUpdateElement*>& list = m_updateLayers[layer].m_inRangeElements;
        for (u32 i = 0; i < list.size(); ++i)
        {
            WorldUpdateElement* element = list[i];
            if (element->m_newVisibilityRange != 1)
                element->m_newVisibilityRange = mustBeUpdated(element) ? 2 : 1;
            // Stamped before filing, because `addToVisible` places an element next to its parent
            // or children only when their stamps match.
            element->m_lastFrameProcessed = frame;
            removeFromVisible(layer, element);
            addToVisible(layer, element);
            if (element->m_isSubSceneActor)
            {
                SubSceneActor* actor = static_cast<SubSceneActor*>(element->m_obj);
                if (actor && actor->m_isSinglePiece)
                    processSynchronizedGroup(layer, element, actor);
            }
        }
    }
}

// Brings the pieces of a single-piece sub-scene actor, nested sub-scenes included, to the same
// range together. One piece that is not ready holds the whole group at range 1, so it never starts
// half loaded. The pieces are not gathered by themselves; they take their range, stamp and place
// in the visible list from here.
void WorldUpdate::processSynchronizedGroup(u32 layer, WorldUpdateElement* element, SubSceneActor* actor)
{
    const u32 frame = m_currentFrame;
    // True only when the actor was already at range 2 in the previous frame and stays there, that
    // is, when the group is running.
    const bool updating = element->m_visibilityRange == 2 && element->m_newVisibilityRange == 2;
    const bool enabled = actor->isEnabled() != 0;
    bool ready = true;
    m_synchronizedGroups.clear();
    m_synchronizedGroupsPickables.clear();
    m_synchronizedGroups.push_back(actor);
    // The list doubles as a work queue: nested actors are pushed while it is walked, so it is read
    // by index and its size is checked on each round.
    for (u32 g = 0; g < m_synchronizedGroups.size(); ++g)
    {
        SubSceneActor* member = m_synchronizedGroups[g];
        Scene* scene = member->getSubScene();
        if (!scene)
            continue;
        const WorldUpdateElement* memberElement = member->getWorldUpdateElement();
        for (Pickable* pickable : scene->m_PickableList)
        {
            WorldUpdateElement* piece = pickable->getWorldUpdateElement();
            if (pickable->isDestructionRequested() || !piece)
                continue;
            // A piece can be seen only by views that see the actor holding it, so just those are
            // tested, each against the piece's own mask and box.
            piece->m_views.clear();
            if (memberElement)
            {
                for (View* view : memberElement->m_views)
                {
                    if (view->m_camera && (view->m_maskId & piece->m_viewMask) &&
                        N3dTree::isBoxInFrustum(view->m_camera->m_viewFrustum, piece->m_aabb))
                        piece->m_views.push_back(view);
                }
            }
            if (ready && !pickable->isPhysicalReady())
            {
                // All three at zero mean a piece that joined and has not been handled yet. In a
                // running group its load is tried on the spot; if it is ready at once, the others
                // need not drop back to range 1.
                const bool neverInRange =
                    piece->m_visibilityRange == 0 && piece->m_lastFrameInRange == 0 && piece->m_lastFrameProcessed == 0;
                if (neverInRange && enabled && updating)
                {
                    // Marked as already in resource range, so `updateGroup` does not enter that
                    // range a second time. If the group is ready it sees the change from 1 to 2
                    // and activates the piece.
                    piece->m_visibilityRange = 1;
                    piece->m_newVisibilityRange = 1;
                    processElementEnterResourceRange(pickable);
                    pickable->updatePhysicalReady();
                    ready = pickable->isPhysicalReady();
                }
                else
                {
                    // Once this is false no further piece is loaded in this loop. The group falls
                    // to range 1 instead, and the pieces new to that range load through
                    // `updateGroup`.
                    ready = false;
                }
            }
            // An always-active piece counts for the group's readiness but keeps the range and
            // place it got from its own gathering.
            if (!piece->m_isAlwaysActive)
                m_synchronizedGroupsPickables.push_back(pickable);
        }
        for (SubSceneActor* nested : scene->m_SubSceneActors)
            m_synchronizedGroups.push_back(nested);
    }
    for (Pickable* pickable : m_synchronizedGroupsPickables)
    {
        WorldUpdateElement* piece = pickable->getWorldUpdateElement();
        // A disabled piece stays at range 1 by itself without holding the others back.
        piece->m_newVisibilityRange = (enabled && ready && pickable->isEnabled()) ? element->m_newVisibilityRange : 1;
        piece->m_lastFrameProcessed = frame;
        removeFromVisible(layer, piece);
        addToVisible(layer, piece);
    }
    // Kept for `updateSynchroGroupAABB`, with each actor ahead of the ones nested in it.
    for (SubSceneActor* member : m_synchronizedGroups)
        m_synchronizedGroupsToRefresh.push_back(member);
    m_synchronizedGroups.clear();
    m_synchronizedGroupsPickables.clear();
}

// Rebuilds the box of each synchronised actor from its pieces, so it can shrink as well as grow.
// The list holds outer actors before nested ones, and walking it backwards sizes the nested ones
// first.
void WorldUpdate::updateSynchroGroupAABB()
{
    for (u32 i = m_synchronizedGroupsToRefresh.size(); i-- > 0;)
    {
        SubSceneActor* actor = m_synchronizedGroupsToRefresh[i];
        const Vec2d origin = actor->get2DPos();
        // Starts as a single point at the actor's position. An actor without a sub-scene, or with
        // an empty one, keeps just that point as its box.
        AABB box(origin, origin);
        if (const Scene* scene = actor->getSubScene())
            for (const Pickable* pickable : scene->m_PickableList)
                box.grow(pickable->getAABB());
        actor->setAABB(box);
    }
    m_synchronizedGroupsToRefresh.clear();
}

} // namespace QAN
