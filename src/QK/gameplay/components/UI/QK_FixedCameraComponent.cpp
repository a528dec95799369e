/*
 * Adds a focal angle, a roll and an optional claim on the main camera to the engine's fixed
 * camera. The focal is settled at load from the template, the claim is made and released as the
 * component becomes active and inactive, and getCameraData hands focal and roll out on request.
 */
#include "QK/gameplay/components/UI/QK_FixedCameraComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"

#include <cmath>
#include <new>

namespace QAN
{

namespace
{
// Placed-object data only, as the offset of the base class.
constexpr u32 kMaskPlaced = 0xC3;
} // namespace

QK_FixedCameraComponent::~QK_FixedCameraComponent() = default;
QAN_IMPLEMENT_SERIALIZE(QK_FixedCameraComponent)
QAN_IMPLEMENT_CREATION(QK_FixedCameraComponent, mId_Serialization)

void QK_FixedCameraComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(FixedCameraComponent);
    if (serializer->meetsConditionFlags(flags, kMaskPlaced))
        QAN_SERIALIZE_MEMBER(m_startAsMainCamera);
    // Called whether or not the condition was met, so it stays outside the if.
    serializer->closeCondition();
}

void QK_FixedCameraComponent::onFinalizeLoad()
{
    BaseCameraComponent::onFinalizeLoad();
    const auto* t = DynamicCast<QK_FixedCameraComponent_Template>(m_template);
    // A template value of 0 or less, or no template, leaves the component's focal at
    // DefaultFocale.
    if (t && t->m_focale > 0.0f)
        m_focale = t->m_focale;
}

void QK_FixedCameraComponent::onBecomeActive()
{
    if (m_startAsMainCamera)
        setAsMainCamera(1);
}

void QK_FixedCameraComponent::onBecomeInactive()
{
    // Another camera that took over meanwhile keeps its place.
    if (m_startAsMainCamera && m_cameraControllerManager &&
        m_cameraControllerManager->isMainCameraController(this))
        setAsMainCamera(0);
}

// The base call comes first, so that the focal and up vector written here are the ones that
// remain. Up is the y axis turned by the actor's angle in radians: 0 gives (0, 1, 0), and a
// quarter turn gives (-1, 0, 0). Without an actor the camera stays upright.
void QK_FixedCameraComponent::getCameraData(CameraData& data) const
{
    FixedCameraComponent::getCameraData(data);
    data.m_focale = m_focale;
    const f32 angle = m_actor ? m_actor->getAngle() : 0.0f;
    data.m_upDir = Vec3d(-std::sin(angle), std::cos(angle), 0.0f);
}

QK_FixedCameraComponent_Template::~QK_FixedCameraComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(QK_FixedCameraComponent_Template)
QAN_IMPLEMENT_CREATION(QK_FixedCameraComponent_Template, mId_Serialization)

void QK_FixedCameraComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(FixedCameraComponent_Template);
    if (serializer->meetsConditionFlags(flags, kMaskPlaced))
        QAN_SERIALIZE_MEMBER(m_focale);
    serializer->closeCondition();
}

ActorComponent* QK_FixedCameraComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_FixedCameraComponent();
}

} // namespace QAN
