#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/BaseObject.h"
#include "core/pair.h"

namespace QAN
{

class Pickable;
class String8;
class World;

// The container of the placed objects of one scene file. For now: its world,
// the placed object holding it (when it is a sub-scene), its pickables, its
// state bits and the deferred unregistration queues.
class Scene : public BaseObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Scene, BaseObject)

public:
    Scene();
    ~Scene() override;

    World* getWorld() const { return m_world; }
    bool isActive() const { return m_active != 0; }

    // The first pickable whose non-empty name equals `name`, ignoring case;
    // null when none does.
    Pickable* getPickableFromUserFriendly(const String8& name) const;
    // Queues an object to leave the scene (by its kind: frieze, meta-frieze
    // or actor; other kinds are ignored). An object already queued only gets
    // `deleteAfter` or-ed into its entry.
    void unregisterPickable(Pickable* pickable, int deleteAfter);

    vector<Pickable*> m_PickableList;
    vector<pair<Pickable*, int>> m_Pending_UnregisterFrise;
    vector<pair<Pickable*, int>> m_Pending_UnregisterActor;
    vector<pair<Pickable*, int>> m_Pending_UnregisterMetaFrieze;
    u32 m_loaded : 1 = 0;
    u32 m_active : 1 = 0;
    u32 m_finalizedLoad : 1 = 0;
    World* m_world = nullptr;
    // The sub-scene actor holding this scene, seen as the placed object it
    // is; null for a top-level scene.
    Pickable* m_SubSceneActorHolder = nullptr;
};

} // namespace QAN
