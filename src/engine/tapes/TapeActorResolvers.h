#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/object/ObjectPath.h"
#include "engine/actors/ActorRef.h"
#include "engine/tapes/ITapeActorResolver.h"

namespace QAN
{

class Actor;
class Pickable;
class Scene;
class String8;

// The object a tape path names relative to a scene: the path's cached object
// while it lives, else the levels walked through the sub-scene actors (".."
// to the holder's scene, names matched exactly first, then without case) and
// the name looked up in the scene reached. Null for an absolute path or a
// walk that fails.
Pickable* getPickableFromTapePath(Scene* scene, const ObjectPath& path);

// The default: paths from the owning actor's scene, then bare names in the
// scenes of the camera world.
class FriendlyNameTapeActorResolver : public ITapeActorResolver
{
public:
    ActorRef resolve(const ObjectPath& path) override;
    void setOwner(ActorRef owner) { m_actorRef = owner; }

    ActorRef m_actorRef;
};

// For tapes nested in other tapes: paths are first remapped.
class DictionaryFriendlyNameTapeActorResolver : public FriendlyNameTapeActorResolver
{
public:
    using Dictionary = map<ObjectPath, ObjectPath>;

    ActorRef resolve(const ObjectPath& path) override;
    void setDictionary(const Dictionary& dictionary) { m_resolverDictionary = dictionary; }
    bool isEmpty() const { return m_resolverDictionary.empty(); }

    Dictionary m_resolverDictionary;
};

// Searches the actor hierarchy under a widget, parent before children.
class UIActorResolver : public ITapeActorResolver
{
public:
    ActorRef resolve(const ObjectPath& path) override;
    void setParentWidget(ActorRef widget) { m_parentWidget = widget; }
    // The actor's name matches when it equals `name` up to its first "@".
    static bool checkName(const String8& actorName, const String8& name);
    // The first actor under (and including) `root` whose name matches.
    static Actor* parseElementsHierarchy(const String8& name, Actor* root);

    ActorRef m_parentWidget;
};

// Searches from a page, its scene, then the camera world, and follows the
// page's anchors to the actors put on them.
class UI_PageActorResolver : public ITapeActorResolver
{
public:
    ActorRef resolve(const ObjectPath& path) override;
    void setParentPage(ActorRef page) { m_parentPage = page; }

    ActorRef m_parentPage;
};

} // namespace QAN
