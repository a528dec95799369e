#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/misc/Platform.h"
#include "core/object/BaseObject.h"
#include "core/object/ObjectPath.h"
#include "core/pair.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"

namespace QAN
{

class Actor;
class Frise;
class MetaFrieze;
class ObjectFactory;
class Pickable;
class PolyLine;
class SubSceneActor;
class World;

// Per-platform list of object names.
struct TargetFilterList
{
    Platform m_platform;
    vector<String8> m_objList;
};

// A cooked link between the collision polylines of two friezes: the owners
// by path, the polylines by collision id inside their owner. The polyline
// pointers are found at run time.
class FriezeConnectionResult
{
    QAN_DECLARE_SERIALIZE()

    PolyLine* m_prev = nullptr;
    PolyLine* m_next = nullptr;
    Vec2d m_pos = Vec2d(0.f, 0.f);
    ObjectPath m_prevOwner;
    u32 m_prevColId = 0xFFFFFFFFu;
    ObjectPath m_nextOwner;
    u32 m_nextColId = 0xFFFFFFFFu;
};

// The container of the placed objects of one scene file: its friezes,
// meta-friezes and actors (owned, one list per kind), every pickable that
// took part in its life cycle, and the deferred unregistration queues. An
// object leaves only when the queues are processed, so lists can be walked
// while objects ask to leave them.
class Scene : public BaseObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Scene, BaseObject)

public:
    using PendingList = vector<pair<Pickable*, int>>;

    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() override;

    QAN_DECLARE_SERIALIZE_VIRTUAL()
    IRTTIObject* CreateNewObject() const override;
    static IRTTIObject* CreateNewObjectStatic();

    // The factory the actor list is read through (the engine's base object
    // factory once it exists); null leaves it to the serializer's own.
    static void setObjectFactory(ObjectFactory* factory);
    static ObjectFactory* getObjectFactory();

    World* getWorld() const { return m_world; }
    bool isActive() const { return m_active != 0; }
    bool isLoaded() const { return m_loaded != 0; }
    bool isFinalizedLoad() const { return m_finalizedLoad != 0; }
    SubSceneActor* getSubSceneActorHolder() const;
    ObjectRef getUID() const { return m_reference; }
    const String8& getUniqueName() const { return m_sUniqueName; }
    // Stored lower-cased.
    void setUniqueName(const String8& name);
    const Path& getPath() const { return m_path; }
    void setPath(const Path& path) { m_path = path; }

    // ---- registration and removal
    void registerPickable(Pickable* pickable);
    // Queues an object to leave the scene (by its kind: frieze, meta-frieze
    // or actor; other kinds are ignored). An object already queued only gets
    // `deleteAfter` or-ed into its entry.
    void unregisterPickable(Pickable* pickable, int deleteAfter);
    void unregisterFrise(Pickable* pickable, int deleteAfter);
    void unregisterMetaFrieze(Pickable* pickable, int deleteAfter);
    void unregisterActor(Pickable* pickable, int deleteAfter);
    void flushPending(int recursive, int deleteAsynchronous);
    void processUnregisterPending(int deleteAsynchronous);
    bool hasPending() const;

    // ---- life cycle
    void onLoaded();
    void onFinalizeLoad();
    void onSceneActive();
    void setContentInactive();
    void onSceneInactive();
    void onStartDestroy();
    void destroy();
    void clear();
    void deleteSpawnedActors();
    void replaceReinitDataByCurrent();

    // ---- queries
    bool isPhysicalReady() const;
    // The first pickable whose non-empty name equals `name`, ignoring case;
    // the kind lists are searched only while no pickable took part yet.
    Pickable* getPickableFromUserFriendly(const String8& name) const;
    void getContainedPickables(vector<Actor*>& list, vector<Frise*>& friezeList, int onlySerializable) const;
    void getFriezes(vector<Frise*>& list) const;
    void getFriezesRecursiveForFriezeConnection(vector<Frise*>& list) const;

    // ---- save hooks
    void preSerializeSave();
    void postSerializeSave();
    void postSerializeLoad();
    void removeUnserializableFromLists();
    void restoreUnserializableFromLists();

    vector<Frise*> m_FriseList;
    vector<Actor*> m_ActorsList;
    vector<MetaFrieze*> m_MetaFriezeList;
    vector<Pickable*> m_PickableList;
    String8 m_sUniqueName;
    Path m_path;
    PendingList m_Pending_UnregisterFrise;
    PendingList m_Pending_UnregisterActor;
    PendingList m_Pending_UnregisterMetaFrieze;
    vector<SubSceneActor*> m_SubSceneActors;
    u32 m_loaded : 1 = 0;
    u32 m_active : 1 = 0;
    u32 m_finalizedLoad : 1 = 0;
    u32 m_refUnregistered : 1 = 0;
    u32 m_mustUnregisterBundle : 1 = 0;
    World* m_world = nullptr;
    SceneConfigs m_sceneConfigs;
    // The sub-scene actor holding this scene, seen as the placed object it
    // is (getSubSceneActorHolder gives it typed); null for a top-level scene.
    Pickable* m_SubSceneActorHolder = nullptr;
    vector<Frise*> m_FrisesNotSerialized;
    vector<Actor*> m_ActorsNotSerialized;
    u32 m_fileEngineVersion = 0;
    vector<TargetFilterList> m_filterByPlatform;
    vector<Path> m_dependencies;
    vector<FriezeConnectionResult> m_friezeConnections;

private:
    void queueUnregister(PendingList& pending, Pickable* pickable, int deleteAfter);
    // Removes the queued objects of one kind list; fills `toDestroy`.
    void processPendingFriezeKind(PendingList& pending, vector<Pickable*>& toDestroy, bool metaFriezes);
    void processPendingActors(vector<Pickable*>& toDestroy);
    void leaveScene(Pickable* pickable, int deleteAfter, vector<Pickable*>& toDestroy);
};

} // namespace QAN
