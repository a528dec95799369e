#pragma once

#include "core/Types.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/components/Camera/ICameraController.h"

namespace QAN
{

class CameraControllerManager;
class Mesh3DComponent;

// Which camera managers a 3D camera serves.
enum ViewMode : u32
{
    ViewMode_Main = 1,
    ViewMode_Remote = 2,
    ViewMode_Both = 3,
};

// A camera carried by a bone of the actor's 3D mesh (an animated camera
// path); each trigger toggles it as the main camera. A jump of the bone is
// a cut: the camera is placed at once instead of travelling there.
class Camera3dComponent : public ActorComponent, public ICameraController
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Camera3dComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    // Squared bone travel in one update beyond which the camera cuts.
    static constexpr f32 CutDistanceSqr = 100.0f;

    ~Camera3dComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onEvent(Event* event) override;
    void onResourceReady() override;

    // Position, look-at, up and fog delta; the rest passes through.
    void getCameraData(CameraData& data) const override;
    Actor* getControllerActor() const override { return m_actor; }

    void setAsMainCamera(int on);

    ViewMode m_viewMode = ViewMode_Both;
    f32 m_fadeInSmooth = 0.05f;
    f32 m_fadeOutSmooth = 0.05f;
    f32 m_deltaFogZ = 13.0f;
    CameraControllerManager* m_mainCameraManager = nullptr;
    CameraControllerManager* m_remoteCameraManager = nullptr;
    Mesh3DComponent* m_meshComponent = nullptr;
    u32 m_boneIndex = 0xFFFFFFFFu;
    s32 m_isActive = 0;
    Vec3d m_camPos = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_camLookAtDir = Vec3d(0.0f, 0.0f, -1.0f);
    Vec3d m_camUpDir = Vec3d(0.0f, 1.0f, 0.0f);
    Vec3d m_prevCamPos = Vec3d(0.0f, 0.0f, 0.0f);
};

class Camera3dComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Camera3dComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~Camera3dComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return Camera3dComponent::GetClassCRCStatic(); }

    StringID m_camBone; // the bone that carries the camera
};

} // namespace QAN
