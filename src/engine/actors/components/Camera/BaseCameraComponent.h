#pragma once

#include "core/Types.h"
#include "core/math/vec3d.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/components/Camera/ICameraController.h"

namespace QAN
{

class CameraControllerManager;

// A placed camera: registers with the main camera manager, becomes main when
// its scene activates if its template says so, leaves the main order when
// the scene goes inactive, and can be switched on and off. A remote camera
// registers nowhere and stays inert.
class BaseCameraComponent : public ActorComponent, public ICameraController
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BaseCameraComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    ~BaseCameraComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return false; }
    void onSceneActive() override;
    void onSceneInactive() override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;

    // The base camera asks for nothing: the buffer passes through.
    void getCameraData(CameraData& /*data*/) const override {}
    Actor* getControllerActor() const override { return m_actor; }

    void setAsMainCamera(int on);
    CameraControllerManager* getCameraControllerManager() const { return m_cameraControllerManager; }

    CameraControllerManager* m_cameraControllerManager = nullptr;
    s32 m_remote = 0;
};

class BaseCameraComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BaseCameraComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~BaseCameraComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return BaseCameraComponent::GetClassCRCStatic(); }

    s32 m_startAsMainCamera = 0;
    f32 m_rampUpCoeff = 0.03f; // blend rate of setAsMainCamera
};

// A camera at its actor's position plus a fixed offset; a trigger switches it.
class FixedCameraComponent : public BaseCameraComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FixedCameraComponent, BaseCameraComponent)
    QAN_DECLARE_CREATION()

public:
    ~FixedCameraComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onEvent(Event* event) override;
    // Position and depth only; the rest passes through.
    void getCameraData(CameraData& data) const override;
    void onCameraEvent(Event* event) override;

    Vec3d m_offset = Vec3d(0.0f, 0.0f, 10.0f);
};

class FixedCameraComponent_Template : public BaseCameraComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FixedCameraComponent_Template, BaseCameraComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~FixedCameraComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return FixedCameraComponent::GetClassCRCStatic(); }
};

} // namespace QAN
