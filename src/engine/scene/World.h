#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/BaseObject.h"
#include "core/object/ObjectPath.h"
#include "core/strings/String8.h"
#include "engine/actors/Actor.h"

#include <atomic>

namespace QAN
{

class Frise;
class Pickable;
class Scene;

// One loaded map: its scenes (the root first, then the sub-scenes loaded
// under it), its activity, the steps that take the root scene through load,
// finalisation, activation and destruction, and the in-place reload of its
// contents. Its position, angle, flip and scale are the parent space of its
// top-level scenes' objects.
class World : public BaseObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(World, BaseObject)

public:
    // Told when a world becomes active or inactive (the game layer).
    using MapActivityObserver = void (*)(World* world, int active);

    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() override;

    IRTTIObject* CreateNewObject() const override;
    // A world has no cooked form of its own.
    void SerializeImpl(CSerializerObject* /*serializer*/, u32 /*flags*/) override {}

    static void setMapActivityObserver(MapActivityObserver observer);

    const Vec3d& getPos() const { return m_pos; }
    f32 getAngle() const { return m_angle; }
    int getIsFlipped() const { return m_isFlipped; }
    const Vec2d& getScale() const { return m_scale; }
    bool getAllowUpdate() const { return m_bAllowUpdate != 0; }
    bool isActive() const { return m_bActive != 0; }
    const String8& getUniqueName() const { return m_uniqueName; }
    const Path& getPath() const { return m_path; }
    void setPath(const Path& path) { m_path = path; }

    // ---- scenes
    void addScene(Scene* scene);
    void removeScene(Scene* scene);
    Scene* getRootScene() const { return m_sceneList.size() != 0 ? m_sceneList[0] : nullptr; }
    Scene* getSceneAt(u32 index) const { return m_sceneList[index]; }
    u32 getSceneCount() const { return m_sceneList.size(); }
    // Polled by the main thread while the loader fills the world: kept out
    // of the flag word the loader writes.
    bool isSceneAsyncLoadRunning() const { return m_bSceneAsyncLoadRunning.load(std::memory_order_acquire) != 0; }

    // ---- load and teardown
    void onLoaded();
    void finalizeLoad();
    void onStartDestroy();
    void onDestroy();
    void flushPending();

    void setActive(int active);
    void setAlwaysActiveContents(int status);
    void setAllowUpdate(int allow);
    bool isPhysicalReady() const;
    // Puts every object back in its initial state without reading files;
    // spawned actors are deleted.
    void reload(int checkPoint);
    void initFriezesConnections();
    void update(f32 /*dt*/) {}
    void postDraw() {}

    String8 m_uniqueName;
    Path m_path;
    u32 m_bActive : 1 = 0;
    u32 m_bAlwaysActiveContents : 1 = 0;
    u32 m_bAllowDraw : 1 = 1;
    u32 m_bAllowUpdate : 1 = 1;
    u32 m_beingDestroyed : 1 = 0;
    u32 m_isFlipped : 1 = 0;
    u32 m_onLoaded : 1 = 0;
    u32 m_finalizedLoad : 1 = 0;
    u32 m_refUnregistered : 1 = 0;
    // Set by the loader when the map could not be read: the world exists,
    // empty. Kept out of the flag word, which the main thread reads while
    // the loader works.
    u32 m_loadFailed = 0;
    std::atomic<u32> m_bSceneAsyncLoadRunning = 0;
    vector<Scene*> m_sceneList;
    Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_angle = 0.0f;
    Vec2d m_scale = Vec2d(1.0f, 1.0f);
    vector<ObjectPath> m_prefetchTargets;
    vector<Actor::ActorHotReload> m_reloadActorDataList;
    vector<Frise*> m_reloadFriseDataList;
    vector<Pickable*> m_reloadPickableList;
};

} // namespace QAN
