#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB3d.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/actors/Actor.h"

namespace QAN
{

class Event;
class Scene;

// An actor that holds a nested scene and carries it along: the content
// follows the actor's moves, turns, scaling and flips, receives the events
// sent to the actor, and goes through the actor's life-cycle steps. Its 3D
// box encloses the content.
class SubSceneActor : public Actor
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SubSceneActor, Actor)

public:
    enum ViewType : u32
    {
        viewType_Camera = 0,
        viewType_Frustum = 1,
        viewType_ViewportUI = 2,
        viewType_Remote = 3,
    };

    SubSceneActor();
    ~SubSceneActor() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    static IRTTIObject* CreateNewObjectStatic();
    static IRTTIObject* CreatePlacementNewObjectStatic(char* where);

    void onLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad(int hotReload) override;
    void onStartDestroy(int hotReload) override;
    void onDestroy(int hotReload) override;
    void update(f32 dt) override;
    void onSceneActive() override;
    void onSceneInactive() override;
    void onPosChanged(const Vec3d& oldPos) override;
    void onDepthChanged(f32 oldZ) override;
    void onAngleChanged(f32 oldAngle) override;
    void onScaleChanged(const Vec2d& oldScale) override;
    void onFlipChanged() override;
    // Never hot-reloaded: its content is reloaded object by object.
    void hotReload(ActorHotReload& /*data*/, HotReloadType /*type*/) override {}

    // Delivers to this actor, then to every object of the content; a
    // teleport is recomputed for each object's own place.
    virtual void broadcastEvent(Event* event);
    virtual int isZForced() const { return m_zLock; }

    Scene* getSubScene() const { return m_scene; }
    void setZLock(s32 lock) { m_zLock = lock; }
    // Takes the scene (owned from now on), makes this actor its holder, adds
    // it to this actor's world and brings its life cycle to this actor's.
    void setLoadedSubScene(Scene* scene);
    // The name of this actor in object paths.
    String8 getNameForPath() const;

    void offsetSubScene(const Vec3d& delta, int initial);
    void rotateSubScene(f32 delta, int initial, Vec3d* pivot);
    void scaleSubScene(const Vec2d& delta, int initial);
    void flipSubScene();
    void rebuildAABB();
    // True when a sub-scene actor above this one is single-piece.
    bool isSinglePieceByHierarchy() const;
    void setViewMaskForPickable(Pickable* pickable) const;
    void deleteSpawnedActors();

    const Path& getScenePath() const { return m_scenePath; }
    void setScenePath(const Path& path) { m_scenePath = path; }
    ViewType getViewType() const { return m_viewType; }
    void setViewType(ViewType type) { m_viewType = type; }
    const AABB3d& getInitialAABB3d() const { return m_initialAABB3d; }

    s32 m_isInternal = 0;
    s32 m_isSinglePiece = 0;

private:
    Path m_scenePath;
    Scene* m_scene = nullptr;
    ViewType m_viewType = viewType_ViewportUI;
    s32 m_zLock = 0;
    s32 m_directPicking = 1;
    AABB3d m_initialAABB3d = AABB3d(Vec3d(0.f, 0.f, 0.f), Vec3d(0.f, 0.f, 0.f));
};

} // namespace QAN
