/*
 * Turns the object paths that tape clips carry into actor references. A path is first tried from a
 * known starting point, such as the owning actor's scene, a widget or a page; the friendly-name
 * and page resolvers then fall back to a bare name search through the camera world's scenes.
 * getPickableFromTapePath does the scene-to-scene walk and stores what it finds in the path, so
 * later calls can skip the walk. A failed lookup ends as an empty ActorRef.
 */
#include "engine/tapes/TapeActorResolvers.h"

#include "core/strings/String8.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObjectPathUtils.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "gameplay/Managers/GameManager.h"
#include "QK/gameplay/components/UI/QK_UIAnchor.h"

namespace QAN
{

namespace TapeResolving
{
// Deepest widget hierarchy searched; deeper links are not followed.
constexpr u32 MaxHierarchyDepth = 256;

Actor* asActor(Pickable* pickable)
{
    return pickable && pickable->getObjectType() == BaseObject::eActor ? static_cast<Actor*>(pickable) : nullptr;
}

ActorRef refOf(const Pickable* pickable)
{
    return pickable ? ActorRef(pickable->getRef()) : ActorRef();
}

World* cameraWorld()
{
    return GameManager::s_instance ? GameManager::s_instance->getCameraWorld() : nullptr;
}

// The first pickable of the camera world's scenes, in order, with that name.
Pickable* findInCameraWorld(const String8& name)
{
    World* world = cameraWorld();
    if (!world)
        return nullptr;
    for (u32 i = 0; i < world->getSceneCount(); ++i)
        if (Scene* scene = world->getSceneAt(i))
            if (Pickable* found = scene->getPickableFromUserFriendly(name))
                return found;
    return nullptr;
}

// An unset anchor stands for nothing while the game loads its menus for
// real; tools and tests without the game's pages see the anchor itself.
bool loadsGame()
{
    const XMLConfig* config = Singletons::get()->m_Config;
    return config ? config->m_loadGame != 0 : true;
}

SubSceneActor* findSubScene(const Scene* scene, const String8& name)
{
    for (SubSceneActor* holder : scene->m_SubSceneActors)
        if (holder && holder->getNameForPath() == name)
            return holder;
    // The second pass runs only after the whole list failed to match exactly. With holders Menu
    // and menu, a search for menu returns the second one, although the first would match without
    // case.
    String8 lowered(name);
    lowered.toLower();
    for (SubSceneActor* holder : scene->m_SubSceneActors)
    {
        if (!holder)
            continue;
        String8 candidate = holder->getNameForPath();
        candidate.toLower();
        if (candidate == lowered)
            return holder;
    }
    return nullptr;
}

Actor* parseHierarchy(const String8& name, Actor* actor, u32 depth)
{
    // The name is tested before the depth limit, so an actor at depth 256 can still match while
    // its children are not visited. The limit also bounds the recursion.
    if (UIActorResolver::checkName(actor->getUserFriendly(), name))
        return actor;
    if (depth >= MaxHierarchyDepth)
        return nullptr;
    for (const ObjectRef& child : actor->getChildrenBindHandler().getChildren())
        if (Actor* childActor = ActorRef(child).getActor())
            if (Actor* found = parseHierarchy(name, childActor, depth + 1))
                return found;
    return nullptr;
}
} // namespace TapeResolving

Pickable* getPickableFromTapePath(Scene* scene, const ObjectPath& path)
{
    if (path.m_absolute)
        return nullptr;
    // The cached object wins before the scene is looked at, even when the scene is null. The cast
    // relies on the reference naming a pickable, which is what the end of this function stores.
    if (BaseObject* cached = path.m_objRef.getObject())
        return static_cast<Pickable*>(cached);
    for (const ObjectPath::Level& level : path.m_levels)
    {
        if (!scene)
            return nullptr;
        if (level.m_parent)
        {
            SubSceneActor* holder = scene->getSubSceneActorHolder();
            scene = holder ? holder->getScene() : nullptr;
        }
        else
        {
            SubSceneActor* holder = TapeResolving::findSubScene(scene, level.m_name);
            scene = holder ? holder->getSubScene() : nullptr;
        }
    }
    if (!scene)
        return nullptr;
    Pickable* found = scene->getPickableFromUserFriendly(path.m_strId);
    // Only a success is cached; a failed walk is tried again on the next call.
    if (found)
        path.m_objRef = found->getRef();
    return found;
}

ActorRef FriendlyNameTapeActorResolver::resolve(const ObjectPath& path)
{
    if (Actor* owner = m_actorRef.getActor())
        if (Actor* found = TapeResolving::asActor(getPickableFromTapePath(owner->getScene(), path)))
            return TapeResolving::refOf(found);
    // Whatever its kind: the clip players only act on what is an actor.
    return TapeResolving::refOf(TapeResolving::findInCameraWorld(path.m_strId));
}

ActorRef DictionaryFriendlyNameTapeActorResolver::resolve(const ObjectPath& path)
{
    // The remap is done once: the replacement is not looked up again, and it is the dictionary's
    // own copy of the path that then receives the cached reference.
    auto found = m_resolverDictionary.find(path);
    if (found != m_resolverDictionary.end())
        return FriendlyNameTapeActorResolver::resolve(found->second);
    return FriendlyNameTapeActorResolver::resolve(path);
}

bool UIActorResolver::checkName(const String8& actorName, const String8& name)
{
    const char* a = actorName.cStr();
    const char* b = name.cStr();
    a = a ? a : "";
    b = b ? b : "";
    for (;; ++a, ++b)
    {
        // Only the actor's name is cut at the @: button@12 matches button, while butt does not,
        // because one name ends before the other. A searched name that itself holds an @ matches
        // nothing.
        const bool actorEnds = *a == 0 || *a == '@';
        const bool nameEnds = *b == 0;
        if (actorEnds || nameEnds)
            return actorEnds && nameEnds;
        if (*a != *b)
            return false;
    }
}

Actor* UIActorResolver::parseElementsHierarchy(const String8& name, Actor* root)
{
    return root ? TapeResolving::parseHierarchy(name, root, 0) : nullptr;
}

ActorRef UIActorResolver::resolve(const ObjectPath& path)
{
    Actor* widget = m_parentWidget.getActor();
    if (!widget)
        return ActorRef();
    // The whole path as text is the name searched for, not m_strId alone as in the other
    // resolvers.
    String8 text;
    path.toString(text);
    return TapeResolving::refOf(parseElementsHierarchy(text, widget));
}

ActorRef UI_PageActorResolver::resolve(const ObjectPath& path)
{
    Actor* page = m_parentPage.getActor();
    Actor* candidate = nullptr;
    // asActor turns a hit of another kind into null, so the search moves on to the page's scene
    // and then the camera world.
    if (page)
        candidate = TapeResolving::asActor(SceneObjectPathUtils::getObjectFromRelativePath(page, path));
    if (!candidate)
    {
        if (page && page->getScene())
            candidate = TapeResolving::asActor(page->getScene()->getPickableFromUserFriendly(path.m_strId));
        if (!candidate)
            candidate = TapeResolving::asActor(TapeResolving::findInCameraWorld(path.m_strId));
    }
    if (!candidate)
        return ActorRef();
    // The actor put on the anchor replaces it. With none set, the result depends on loadsGame:
    // empty when it is true, otherwise the anchor's own actor.
    if (const QK_UIAnchor* anchor = candidate->GetComponent<QK_UIAnchor>())
    {
        if (anchor->m_associatedActor)
            return TapeResolving::refOf(anchor->m_associatedActor);
        return TapeResolving::loadsGame() ? ActorRef() : TapeResolving::refOf(candidate);
    }
    return TapeResolving::refOf(candidate);
}

} // namespace QAN
