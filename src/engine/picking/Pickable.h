#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/boundingvolume/AABB3d.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/MathTools.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/BaseObject.h"
#include "core/object/ObjectPath.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceID.h"
#include "engine/resources/ResourceType.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/scene/WorldUpdateLayer.h"

#include <atomic>

namespace QAN
{

class Event;
class Scene;
class TemplatePickable;
class View;
class World;

enum HotReloadType : s32
{
    HotReloadType_None = 0,
    HotReloadType_Default = 1,
    HotReloadType_Checkpoint = 2,
    HotReloadType_DataChanged = 3,
};

// Base of every object placed in a scene. Keeps the current transform in
// world space (Z of the position is the depth) and the initial one, read
// from cooked data, in the parent's space: the parent is the sub-scene
// object holding the scene, else the scene's world. 2D objects keep their
// position and scale in the 1280x720 reference space and read and write them
// in the current resolution. Also owns the object's bounding boxes, unique
// name, template and resources, and drives its part of the placed-object
// life cycle (each step guarded by its flag).
class Pickable : public BaseObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Pickable, BaseObject)

public:
    // The reference screen space of 2D objects.
    static Vec2d s_screenSpaceReference;

    Pickable();
    Pickable(const Pickable&) = delete;
    Pickable& operator=(const Pickable&) = delete;
    ~Pickable() override;

    // ---- virtual operations
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    virtual void requestDestruction();
    virtual f32 getLocalInitialZ() const { return m_initialZ; }
    void setLocalInitialZ(f32 z) { m_initialZ = z; }
    virtual const Vec2d& getLocalInitialScale() const { return m_initialScale; }
    virtual void computeInitialWorldTransformFromSerializedData(Vec3d& pos, f32& angle, int& flipped, Vec2d& scale) const;
    virtual void getParentWorldTransform(Vec3d& parentPos, f32& parentAngle, int& flipped, Vec2d& scale) const;
    virtual void onLoaded(HotReloadType hotReload);
    virtual void onFinalizeLoad(int hotReload);
    virtual void onStartDestroy(int hotReload);
    virtual void finalizeReload(int wasActiveInScene, HotReloadType hotReload);
    virtual void onCreate();
    virtual void onDestroy(int hotReload);
    virtual int keepAlive() { return 0; }
    virtual void update(f32 /*dt*/) {}
    virtual void batchPrimitives(const vector<View*>& /*views*/) {}
    virtual void batchPrimitives2D(const vector<View*>& /*views*/) {}
    virtual void onPickableEvent(Event* /*event*/) {}
    virtual void onSceneActive();
    virtual void onSceneInactive();
    virtual void onBecomeActive();
    virtual void onBecomeInactive();
    virtual void onResourceLoaded() {}
    virtual void onResourceUnloaded() {}
    // Change hooks; each receives the value before the change.
    virtual void onPosChanged(const Vec3d& /*oldPos*/) {}
    virtual void onDepthChanged(f32 /*oldDepth*/) {}
    virtual void onAngleChanged(f32 /*oldAngle*/) {}
    virtual void onScaleChanged(const Vec2d& /*oldScale*/) {}
    virtual void onFlipChanged() {}
    // Sets m_templatePickable to the template of the derived class's type.
    virtual void requestTemplateType() {}

    // ---- accessors
    Vec3d getPos() const;
    Vec2d get2DPos() const;
    f32 getDepth() const { return m_pos.m_z; }
    f32 getAngle() const { return m_angle; }
    Vec2d getScale() const;
    int getIsFlipped() const { return m_isFlipped; }
    Vec3d getLocalInitialPos() const { return Vec3d(m_initialPos.m_x, m_initialPos.m_y, getLocalInitialZ()); }
    f32 getLocalInitialRot() const { return m_initialAngle.ToRadians(); }
    void setLocalInitialRot(f32 angle) { m_initialAngle.SetRadians(angle); }
    void setLocalInitialPos(const Vec3d& pos);
    void setLocalInitialPos2D(const Vec2d& pos) { m_initialPos = pos; }
    void setLocalInitialScale(const Vec2d& scale) { m_initialScale = scale; }
    int getLocalInitialFlip() const { return m_initialFlip; }
    void setLocalInitialFlip(int flip) { m_initialFlip = flip; }
    const String8& getUserFriendly() const { return m_userFriendly; }
    StringID getUserFriendlyID() const { return StringID(m_userFriendly); }
    Scene* getScene() const { return m_scene; }
    World* getWorld() const;
    WorldUpdateElement* getWorldUpdateElement() const { return m_worldUpdateElement; }
    void setWorldUpdateElement(WorldUpdateElement* element) { m_worldUpdateElement = element; }
    void setTemplatePath(const Path& path) { m_templatePath = path; }
    const Path& getTemplatePath() const { return m_templatePath; }
    void setInstanceDataFile(const Path& path) { m_instanceDataFile = path; }
    const Path& getInstanceDataFile() const { return m_instanceDataFile; }
    const TemplatePickable* getTemplate() const { return m_templatePickable; }
    const vector<ObjectPath>& getUpdateDependencyList() const { return m_updateDependencyList; }
    vector<ObjectPath>& getUpdateDependencyList() { return m_updateDependencyList; }
    ResourceContainer& getResourceContainer() { return m_resourceContainer; }
    void disable() { m_isEnabled = 0; }
    void enable() { m_isEnabled = 1; }
    int isEnabled() const { return m_isEnabled; }
    void setWantedWorldUpdateLayer(WorldUpdateLayer layer) { m_wantedWorldUpdateLayer = layer; }
    WorldUpdateLayer getWantedWorldUpdateLayer() const { return m_wantedWorldUpdateLayer; }

    // Flag readers.
    // Polled by the main thread while the loader thread fills the object (and
    // writes the flag word below), so it lives outside that word.
    bool isAsyncLoading() const { return m_asyncLoad.load(std::memory_order_acquire) != 0; }
    bool isPhysicalReady() const { return m_isResourceLoaded != 0; }
    bool isRequestedLoading() const { return m_isResourceLoadRequested != 0; }
    // Safe to poll from the main thread while the loader thread fills the
    // object: the flag lives outside the flag word the loader writes.
    bool isOnFinalizeLoadedDone() const { return m_isFinalizeLoadDone.load(std::memory_order_acquire) != 0; }
    bool isActive() const { return m_active != 0; }
    bool isDestructionRequested() const { return m_destructionRequested != 0; }
    bool getIs2D() const { return m_is2D != 0; }
    bool isLoadedDone() const { return m_isLoadedDone != 0; }
    bool isSceneActive() const { return m_sceneIsActive != 0; }
    bool isTemplateAcquired() const { return m_templateAcquired != 0; }
    bool isSerializable() const { return m_isSerializable != 0; }
    bool isPendingUnregister() const { return m_pendingUnregister != 0; }
    void setPendingUnregister(int pending) { m_pendingUnregister = pending ? 1 : 0; }
    void setAsyncLoad(int async) { m_asyncLoad.store(async ? 1 : 0, std::memory_order_release); }
    void setSerializable(int serializable) { m_isSerializable = serializable ? 1 : 0; }

    // ---- current transform (world space)
    void setPos(const Vec3d& pos);
    void set2DPos(const Vec2d& pos);
    void setDepth(f32 depth);
    void setAngle(f32 angle);
    void setScale(const Vec2d& scale);
    void setIsFlipped(int flipped);

    // ---- local transform (parent space)
    Vec3d getLocalPos() const;
    void setLocalPos(Vec3d pos);
    f32 getLocalAngle() const;
    void setLocalAngle(f32 angle);

    // ---- initial transform; a null scene argument means the object's own
    Vec3d getWorldInitialPos() const;
    f32 getWorldInitialZ() const;
    f32 getWorldInitialRot() const;
    Vec2d getWorldInitialScale() const;
    int getWorldInitialFlip() const;
    void setWorldInitialPos(const Vec3d& pos, int fromCurrentParent, Scene* scene, int keepDepth);
    void setWorldInitialZ(f32 z, int fromCurrentParent, Scene* scene);
    void setWorldInitialRot(f32 angle, int fromCurrentParent, Scene* scene);
    void setWorldInitialScale(const Vec2d& scale, int fromCurrentParent, Scene* scene);
    void setWorldInitialFlip(int flip, int fromCurrentParent, Scene* scene);
    // World pose in, local initial values out (no resolution conversion).
    void computeInitialLocalTransformFromSerializedData(const Vec3d& pos, f32 angle, int flipped, const Scene* scene,
                                                        Vec2d& initialPos, f32& initialZ, f32& initialAngle,
                                                        int& initialFlip) const;
    void quickSetTransformationToInitial();
    void resetTransformationToInitial();
    void storeCurrentTransformationToInitial();
    void setInitialTransformFromWorldAndScene(const Vec3d& pos, f32 angle, int flipped, int keepDepth, Scene* destScene);

    // ---- object space, in place
    void transformLocalVectorToWorld(Vec2d& v) const;
    void transformLocalPosToWorld(Vec2d& p) const;
    void transformLocalPosToWorld(Vec3d& p) const;
    void transformWorldVectorToLocal(Vec2d& v) const;
    void transformWorldPosToLocal(Vec2d& p) const;

    // ---- screen helpers
    static Vec2d getScreenSize();
    static f32 referenceToCurrentResolutionFactor();
    static f32 currentResolutionToReferenceFactor();
    static Vec2d referencePos2dToCurrentResolution(const Vec2d& pos);
    static Vec2d currentResolution2dPosToReference(const Vec2d& pos);

    // ---- bounding volumes
    const AABB& getAABB() const { return m_absoluteAABB; }
    const AABB3d& getAABB3d() const { return m_absoluteAABB3D; }
    void setAABB(const AABB& box);
    void setAABB3d(const AABB3d& box);
    void growAABB(const AABB& box);
    void growAABB3d(const AABB3d& box);
    void scaleBV(const Vec2d& scaleFactor);

    // ---- names
    void setUserFriendly(const String8& name);
    void generateUniqueName(const Scene* context, const String8& prefix, const vector<String8>* reservedList);
    // `prefix` itself when free, else its part before '@' followed by "@1",
    // "@2", ... up to the first name free in the scene and not reserved.
    static String8 getUniqueName(const Scene* context, const String8& prefix, const vector<String8>* reservedList);

    // ---- template and resources
    void acquireTemplate();
    void releaseTemplate();
    ResourceID addResource(ResourceType type, const Path& path);
    void removeResource(const ResourceID& id);
    void removeResourceContainer(ResourceContainer* container);
    void loadResources();
    void unloadResources();
    int updatePhysicalReady();

    // ---- world update
    void setScene(Scene* scene);
    void setUpdateGroup(WorldUpdate::UpdateGroup group);
    void setUpdateLayer(WorldUpdateLayer layer);
    void setIs2D(int is2D);

    // ---- hot reload
    void hotReloadReset(int releaseTemplateToo);

protected:
    // After a change: refile the element when the object is in an active
    // scene but not being updated itself.
    void checkRelocate();
    // The parent's current (fromCurrentParent) or world-initial transform.
    void getParentTransformForInitial(int fromCurrentParent, const Scene* scene, Vec3d& pos, f32& angle, int& flipped,
                                      Vec2d& scale) const;

    u32 m_isSerializable : 1 = 1;
    u32 m_isLoadedDone : 1 = 0;
    u32 m_templateAcquired : 1 = 0;
    u32 m_sceneIsActive : 1 = 0;
    u32 m_isResourceLoadRequested : 1 = 0;
    u32 m_isResourceLoaded : 1 = 0;
    u32 m_active : 1 = 0;
    u32 m_isSelected : 1 = 0;
    u32 m_activeInSceneWhen2D : 1 = 1;
    u32 m_is2D : 1 = 0;
    u32 m_destructionRequested : 1 = 0;
    u32 m_refUnregistered : 1 = 0;
    u32 m_pendingUnregister : 1 = 0;
    u32 m_instanceDataError : 1 = 0;
    u32 m_bHasDataError : 1 = 0;
    int m_isEnabled = 1;
    std::atomic<u32> m_isFinalizeLoadDone = 0;
    std::atomic<u32> m_asyncLoad = 0;
    String8 m_userFriendly;
    AABB m_absoluteAABB;
    AABB3d m_absoluteAABB3D = AABB3d(Vec3d(0.0f, 0.0f, 0.0f), Vec3d(0.0f, 0.0f, 0.0f));
    Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    Vec2d m_initialPos = Vec2d(0.0f, 0.0f);
    f32 m_initialZ = 0.0f;
    Angle m_initialAngle;
    f32 m_angle = 0.0f;
    Vec2d m_initialScale = Vec2d(1.0f, 1.0f);
    int m_initialFlip = 0;
    int m_isFlipped = 0;
    Vec2d m_scale = Vec2d(1.0f, 1.0f);
    const TemplatePickable* m_templatePickable = nullptr;
    Path m_templatePath;
    Path m_instanceDataFile;
    Scene* m_scene = nullptr;
    WorldUpdateElement* m_worldUpdateElement = nullptr;
    WorldUpdateLayer m_wantedWorldUpdateLayer = WorldUpdateLayer_None;
    ResourceContainer m_resourceContainer;
    vector<ObjectPath> m_updateDependencyList;
};

} // namespace QAN
