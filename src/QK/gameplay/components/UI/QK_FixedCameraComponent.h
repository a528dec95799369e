#pragma once

#include "core/Types.h"
#include "engine/actors/components/Camera/BaseCameraComponent.h"

namespace QAN
{

// The game's fixed camera: the engine's fixed camera with a focal angle of
// its own, a roll that follows its actor's angle, and the choice to take the
// main camera each time it becomes active (menu scenes frame themselves).
class QK_FixedCameraComponent : public FixedCameraComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_FixedCameraComponent, FixedCameraComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr f32 DefaultFocale = 0.7853982f;

    ~QK_FixedCameraComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // A template focal above 0 replaces the default.
    void onFinalizeLoad() override;
    void onBecomeActive() override;
    // Gives the main camera back only when it holds it.
    void onBecomeInactive() override;
    // The fixed camera's place, then the focal and the rolled up vector.
    void getCameraData(CameraData& data) const override;

    f32 m_focale = DefaultFocale;
    int m_startAsMainCamera = 0;
};

class QK_FixedCameraComponent_Template : public FixedCameraComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_FixedCameraComponent_Template, FixedCameraComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~QK_FixedCameraComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_FixedCameraComponent::GetClassCRCStatic(); }

    f32 m_focale = QK_FixedCameraComponent::DefaultFocale; // radians
};

} // namespace QAN
