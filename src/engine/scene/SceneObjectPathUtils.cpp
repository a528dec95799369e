/*
 * Turns a placed object into a path through nested scenes and finds the object again from such a
 * path. An absolute path starts with the root scene's file path and then names one sub-scene actor
 * per nested scene; a relative path combines steps up to the parent scene with steps down into
 * named sub-scenes. Lookups try the object reference stored in the path first, walk the levels if
 * it no longer resolves, and store what they find back into the path. Relative paths come from
 * comparing two absolute ones and checking the route against the live scenes.
 */
#include "engine/scene/SceneObjectPathUtils.h"

#include "core/object/ObjectPath.h"
#include "core/strings/String8.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"

namespace QAN
{

namespace ScenePathImpl
{
// Levels and sub-scene actor names compare byte for byte.
bool sameName(const String8& a, const String8& b)
{
    return a.equals(b, false);
}

// The root level holds a file path, so it is matched ignoring case, unlike the actor names below
// it. Lower-casing works in place, hence the two copies.
bool sameRootText(const Scene* root, const String8& level)
{
    String8 own = root->getPath().toString8();
    String8 wanted = level;
    own.toLower();
    wanted.toLower();
    return sameName(own, wanted);
}

// The scene reached from `scene` through the sub-scene actor of that name.
Scene* subSceneNamed(const Scene* scene, const String8& name, bool& found)
{
    // The first match wins when two holders share a name. `found` separates an unknown name from a
    // holder whose scene is null, as both return null.
    for (SubSceneActor* holder : scene->m_SubSceneActors)
    {
        if (sameName(holder->getUserFriendly(), name))
        {
            found = true;
            return holder->getSubScene();
        }
    }
    found = false;
    return nullptr;
}

// Null for a top-level scene and also for one whose holder is in no scene: either way there is
// nothing above to climb to.
Scene* parentScene(const Scene* scene)
{
    const SubSceneActor* holder = scene->getSubSceneActorHolder();
    return holder ? holder->getScene() : nullptr;
}

// The object cached in the path while it lives.
Pickable* cached(const ObjectPath& path)
{
    BaseObject* object = path.m_objRef.getObject();
    return object ? DynamicCast<Pickable>(static_cast<IRTTIObject*>(object)) : nullptr;
}

// Accepts only placed objects and caches what is accepted.
Pickable* accept(const ObjectPath& path, Pickable* found)
{
    if (!found || !found->IsClassCRC(Pickable::GetClassCRCStatic()))
        return nullptr;
    // The path is const for callers, but its reference is refreshed here so that the next lookup
    // can skip the walk.
    path.m_objRef = found->getRef();
    return found;
}

// The cached reference must go too: lookups prefer it to the levels, so a stale one would keep
// resolving to the old object.
void empty(ObjectPath& path)
{
    path.m_levels.clear();
    path.m_strId = String8();
    path.m_objRef = ObjectRef();
    path.m_absolute = 0;
}
} // namespace ScenePathImpl

// With a null object `ret` stays empty and not absolute, so the absolute lookups reject it.
void SceneObjectPathUtils::getAbsolutePathFromObject(const Pickable* obj, ObjectPath& ret)
{
    ScenePathImpl::empty(ret);
    if (!obj)
        return;
    // Innermost scene first; the chain ends at a scene without holder.
    const Scene* chain[MaxSceneDepth];
    u32 count = 0;
    bool tooDeep = false;
    for (const Scene* scene = obj->getScene(); scene; scene = ScenePathImpl::parentScene(scene))
    {
        // Checked before the write, so a chain of exactly 50 scenes fits and the 51st stops the
        // walk, as would a loop of holders.
        if (count == MaxSceneDepth)
        {
            tooDeep = true;
            break;
        }
        chain[count++] = scene;
    }
    // A chain that is too deep leaves no levels rather than a truncated route. The path still
    // counts as absolute and can resolve through its reference, but not by walking.
    if (!tooDeep)
    {
        // Walks the chain backwards so that the root comes first: with three scenes `i` takes 2,
        // 1, 0. Testing before decrementing keeps the unsigned index from wrapping.
        for (u32 i = count; i-- > 0;)
        {
            ObjectPath::Level level;
            if (const SubSceneActor* holder = chain[i]->getSubSceneActorHolder())
                level.m_name = holder->getUserFriendly();
            else
                level.m_name = chain[i]->getPath().toString8();
            ret.m_levels.push_back(level);
        }
    }
    ret.m_strId = obj->getUserFriendly();
    ret.m_objRef = obj->getRef();
    ret.m_absolute = 1;
}

// Level 0 selects the root scene among all worlds, the first match winning; the later levels
// descend by actor name. A name that is not found, or a holder without a scene, makes `current`
// null and ends the descent.
Scene* SceneObjectPathUtils::getSceneFromAbsolutePath(const ObjectPath& path)
{
    if (!path.m_absolute || path.m_levels.size() == 0)
        return nullptr;
    WorldManager* manager = WorldManager::getptr();
    if (!manager)
        return nullptr;
    Scene* current = nullptr;
    for (u32 w = 0; w < manager->getWorldCount() && !current; ++w)
    {
        Scene* root = manager->getWorldAt(w)->getRootScene();
        if (root && ScenePathImpl::sameRootText(root, path.m_levels[0].m_name))
            current = root;
    }
    for (u32 i = 1; i < path.m_levels.size() && current; ++i)
    {
        bool found = false;
        current = ScenePathImpl::subSceneNamed(current, path.m_levels[i].m_name, found);
    }
    return current;
}

// While the cached object lives, neither the levels nor the name are compared, so renaming or
// moving it does not break the path.
Pickable* SceneObjectPathUtils::getObjectFromAbsolutePath(const ObjectPath& path)
{
    if (!path.m_absolute)
        return nullptr;
    Pickable* found = ScenePathImpl::cached(path);
    if (!found)
        if (Scene* scene = getSceneFromAbsolutePath(path))
            found = scene->getPickableFromUserFriendly(path.m_strId);
    return ScenePathImpl::accept(path, found);
}

Pickable* SceneObjectPathUtils::getObjectFromRelativePath(Scene* scene, const ObjectPath& path)
{
    if (path.m_absolute)
        return nullptr;
    // Tried before `scene` is looked at, so a null scene still works while the reference is alive.
    if (Pickable* found = ScenePathImpl::cached(path))
        return ScenePathImpl::accept(path, found);
    Scene* current = scene;
    for (u32 i = 0; i < path.m_levels.size() && current; ++i)
    {
        const ObjectPath::Level& level = path.m_levels[i];
        if (level.m_parent)
        {
            current = ScenePathImpl::parentScene(current);
        }
        else
        {
            bool found = false;
            current = ScenePathImpl::subSceneNamed(current, level.m_name, found);
        }
    }
    if (!current)
        return nullptr;
    return ScenePathImpl::accept(path, current->getPickableFromUserFriendly(path.m_strId));
}

// A null `from` becomes a null scene, which leaves the cached reference as the one way to succeed.
Pickable* SceneObjectPathUtils::getObjectFromRelativePath(const Pickable* from, const ObjectPath& path)
{
    return getObjectFromRelativePath(from ? from->getScene() : nullptr, path);
}

// These early refusals leave `ret` untouched, whereas a failure inside resolveRelativePath has
// already emptied it.
bool SceneObjectPathUtils::getRelativePathFromObject(const Pickable* from, const Pickable* to, ObjectPath& ret)
{
    if (!from || !to || !from->getScene() || !to->getScene() || from->getWorld() != to->getWorld())
        return false;
    ObjectPath absoluteFrom;
    ObjectPath absoluteTo;
    getAbsolutePathFromObject(from, absoluteFrom);
    getAbsolutePathFromObject(to, absoluteTo);
    return resolveRelativePath(absoluteFrom, absoluteTo, ret);
}

// Drops the shared leading levels, climbs once for each level left in `from`, then descends
// through those left in `to`. From root/A/B to root/A/C, two levels are shared, so the result is
// one parent step followed by C. Two objects in the same scene give no levels at all. `ret` is
// emptied first, so it must not be one of the inputs, and its content counts only when true is
// returned.
bool SceneObjectPathUtils::resolveRelativePath(const ObjectPath& absoluteFrom, const ObjectPath& absoluteTo,
                                               ObjectPath& ret)
{
    ScenePathImpl::empty(ret);
    if (!absoluteFrom.m_absolute || !absoluteTo.m_absolute)
        return false;
    const u32 fromCount = absoluteFrom.m_levels.size();
    const u32 toCount = absoluteTo.m_levels.size();
    u32 common = 0;
    while (common < fromCount && common < toCount &&
           ScenePathImpl::sameName(absoluteFrom.m_levels[common].m_name, absoluteTo.m_levels[common].m_name) &&
           absoluteFrom.m_levels[common].m_parent == absoluteTo.m_levels[common].m_parent)
        ++common;
    // Without even a shared root no number of parent steps can connect the two.
    if (common == 0)
        return false;
    // The climb needs a live scene to start from, so the `from` path has to resolve to an object.
    const Pickable* fromObject = getObjectFromAbsolutePath(absoluteFrom);
    Scene* current = fromObject ? fromObject->getScene() : nullptr;
    if (!current)
        return false;
    for (u32 i = common; i < fromCount; ++i)
    {
        const SubSceneActor* holder = current->getSubSceneActorHolder();
        if (!holder || !holder->getScene())
            return false;
        current = holder->getScene();
        ObjectPath::Level up;
        up.m_parent = 1;
        ret.m_levels.push_back(up);
    }
    for (u32 i = common; i < toCount; ++i)
    {
        // Each descent is checked on the loaded scenes, so a path is not produced through a
        // sub-scene that is absent.
        bool found = false;
        current = ScenePathImpl::subSceneNamed(current, absoluteTo.m_levels[i].m_name, found);
        if (!found || !current)
            return false;
        ObjectPath::Level down;
        down.m_name = absoluteTo.m_levels[i].m_name;
        ret.m_levels.push_back(down);
    }
    ret.m_strId = absoluteTo.m_strId;
    ret.m_objRef = absoluteTo.m_objRef;
    ret.m_absolute = 0;
    return true;
}

} // namespace QAN
