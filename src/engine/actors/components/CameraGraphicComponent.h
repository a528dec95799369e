#pragma once

#include "engine/AdaptersInterfaces/CamUser.h"
#include "engine/actors/components/MaterialGraphicComponent.h"

namespace QAN
{

class CamAdapter;

// A material quad showing the live camera image: while active it keeps the
// camera adapter's camera running and puts the adapter's current camera
// texture into its diffuse slot every frame. Without a camera adapter (this
// console has none) it is a plain material quad.
class CameraGraphicComponent : public MaterialGraphicComponent, public CamUser
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CameraGraphicComponent, MaterialGraphicComponent)
    QAN_DECLARE_CREATION()

public:
    CameraGraphicComponent() = default;
    ~CameraGraphicComponent() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onUnloadResources() override;

    const char* getName() const override { return "CameraGraphicComponent"; }
    bool isCameraUser() const { return m_cameraUser != nullptr; }

private:
    // The adapter this component registered with, so that it leaves the
    // same one even if the service changed meanwhile.
    CamAdapter* m_cameraUser = nullptr;
};

class CameraGraphicComponent_Template : public MaterialGraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CameraGraphicComponent_Template, MaterialGraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return CameraGraphicComponent::GetClassCRCStatic(); }
};

} // namespace QAN
