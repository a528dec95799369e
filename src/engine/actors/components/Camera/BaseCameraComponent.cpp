/*
 * Lets an actor component act as a camera controller that can become the main one. The base
 * registers with a CameraControllerManager when loading ends, and asks to be made main or removed
 * as the scene turns active or inactive, or through setAsMainCamera. The fixed camera adds a view
 * placed at an offset from its actor and is switched by trigger events. The manager pointer ties
 * this together: while it is null, these requests do nothing.
 */
#include "engine/actors/components/Camera/BaseCameraComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/events/EngineEvents.h"

#include <new>

namespace QAN
{

namespace BaseCameraImpl
{
// The offset is only in data that carries the whole placed object.
constexpr u32 kMaskOffset = 0x01 | 0x02 | 0x40 | 0x80;
} // namespace BaseCameraImpl

BaseCameraComponent::~BaseCameraComponent() = default;
QAN_IMPLEMENT_SERIALIZE(BaseCameraComponent)
QAN_IMPLEMENT_CREATION(BaseCameraComponent, mId_GameplayTemplate)

void BaseCameraComponent::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    // onFinalizeLoad decides by this flag whether to register, so it has to be read before then.
    QAN_SERIALIZE_MEMBER(m_remote);
}

void BaseCameraComponent::onFinalizeLoad()
{
    // A remote camera does not register here, so its manager pointer is left unset and the scene
    // and trigger calls pass without effect.
    if (m_remote)
        return;
    m_cameraControllerManager = CameraControllerManager::getManagerFromId(1);
    if (m_cameraControllerManager)
        m_cameraControllerManager->registerCameraController(this);
}

void BaseCameraComponent::onStartDestroy()
{
    if (m_cameraControllerManager)
        m_cameraControllerManager->unregisterCameraController(this);
    // Cleared after unregistering, so a later onSceneInactive or a second destroy does not reach
    // the manager again.
    m_cameraControllerManager = nullptr;
}

void BaseCameraComponent::onSceneActive()
{
    const auto* t = DynamicCast<BaseCameraComponent_Template>(m_template);
    // Only a template marked to start as main takes over here, with a fixed 1.0 in place of the
    // template's ramp-up coefficient.
    if (m_cameraControllerManager && t && t->m_startAsMainCamera)
        m_cameraControllerManager->setMainCameraController(this, 1.0f);
}

void BaseCameraComponent::onSceneInactive()
{
    // Does not look at m_startAsMainCamera, since a camera may also have become main through
    // setAsMainCamera.
    if (m_cameraControllerManager)
        m_cameraControllerManager->removeMainCameraController(this, 1.0f);
}

void BaseCameraComponent::setAsMainCamera(int on)
{
    if (!m_cameraControllerManager)
        return;
    const auto* t = DynamicCast<BaseCameraComponent_Template>(m_template);
    // Without a template the value comes from a temporary default one, so the default is kept in a
    // single place.
    const f32 rampUp = t ? t->m_rampUpCoeff : BaseCameraComponent_Template().m_rampUpCoeff;
    if (on)
        m_cameraControllerManager->setMainCameraController(this, rampUp);
    else
        m_cameraControllerManager->removeMainCameraController(this, rampUp);
}

BaseCameraComponent_Template::~BaseCameraComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(BaseCameraComponent_Template)
QAN_IMPLEMENT_CREATION(BaseCameraComponent_Template, mId_Serialization)

void BaseCameraComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_startAsMainCamera);
    QAN_SERIALIZE_MEMBER(m_rampUpCoeff);
}

ActorComponent* BaseCameraComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) BaseCameraComponent();
}

// ---------------------------------------------------------------- fixed

FixedCameraComponent::~FixedCameraComponent() = default;
QAN_IMPLEMENT_SERIALIZE(FixedCameraComponent)
QAN_IMPLEMENT_CREATION(FixedCameraComponent, mId_GameplayTemplate)

void FixedCameraComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BaseCameraComponent);
    if (serializer->meetsConditionFlags(flags, BaseCameraImpl::kMaskOffset))
        QAN_SERIALIZE_MEMBER(m_offset);
    serializer->closeCondition();
}

void FixedCameraComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    // onEvent relies on this registration to receive the trigger events that switch the camera.
    if (m_actor)
        m_actor->registerEvent(EventTrigger::GetClassCRCStatic(), this);
}

void FixedCameraComponent::onEvent(Event* event)
{
    if (const auto* trigger = DynamicCast<EventTrigger>(event))
        setAsMainCamera(trigger->m_activated);
}

void FixedCameraComponent::getCameraData(CameraData& data) const
{
    const Vec3d p = m_actor ? m_actor->getPos() : Vec3d(0.0f, 0.0f, 0.0f);
    // The depth is the offset's z alone, while the position includes the actor's z. An actor at
    // (10, 5, 1) with offset (0, 2, 8) gives position (10, 7, 9) and depth 8.
    data.m_pos = p + m_offset;
    data.m_depth = m_offset.m_z;
}

void FixedCameraComponent::onCameraEvent(Event* event)
{
    // Camera events are handed on to the actor, so its other components can react to them.
    if (m_actor && event)
        m_actor->broadcastEvent(event);
}

FixedCameraComponent_Template::~FixedCameraComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(FixedCameraComponent_Template)
QAN_IMPLEMENT_CREATION(FixedCameraComponent_Template, mId_Serialization)

ActorComponent* FixedCameraComponent_Template::createComponent() const
{
    // Overrides the base template's version, which would create a plain BaseCameraComponent
    // without the offset and trigger handling.
    return new (MemoryId::mId_GameplayTemplate) FixedCameraComponent();
}

} // namespace QAN
