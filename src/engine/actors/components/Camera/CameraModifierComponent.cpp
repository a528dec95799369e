/*
 * Implements the zone that tells the camera how to frame what is inside it, along with its
 * serialized parameters and template. Loading merges instance and template values, gives the actor
 * a scale and a box, and cleans the constraint margins. Scene activation and pause or trigger
 * events then put the zone into the camera manager's list or take it out, with m_registered
 * recording which state holds. While it lives, the zone keeps its world box on the actor, and the
 * manager reads that box, with or without margins, when it places the camera.
 */
#include "engine/actors/components/Camera/CameraModifierComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/events/EngineEvents.h"

#include <cfloat>
#include <new>

namespace QAN
{

namespace CameraModifierImpl
{
// Sections of the instance data: the placed zone's parameters, and its local
// box (only in full scene data).
constexpr u32 kMaskParams = 0xC3;
constexpr u32 kMaskLocalBox = 0xC0;
// A reload of live data (not a first load) re-registers the zone.
constexpr u32 kFlagReload = 0x1;

void serializeFlip(CSerializerObject* serializer, CameraFlipView& flip)
{
    u32 value = flip;
    serializer->Serialize(nullptr, value);
    if (serializer->isReading())
        flip = CameraFlipView(value);
}

// Used with highest to order two scaled edges, which a negative scale swaps.
f32 lowest(f32 a, f32 b)
{
    return a < b ? a : b;
}

f32 highest(f32 a, f32 b)
{
    return a > b ? a : b;
}
} // namespace CameraModifierImpl

QAN_IMPLEMENT_SERIALIZE(ConstraintExtended)
void ConstraintExtended::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The condition is closed on both paths, whether or not the section was read, so opening and
    // closing stay paired.
    if (serializer->meetsConditionFlags(flags, CameraModifierImpl::kMaskParams))
    {
        QAN_SERIALIZE_MEMBER(m_offset);
        QAN_SERIALIZE_MEMBER(m_timeToIncrease);
        QAN_SERIALIZE_MEMBER(m_timeToWaitBeforeDecrease);
        QAN_SERIALIZE_MEMBER(m_timeToDecrease);
    }
    serializer->closeCondition();
}

QAN_IMPLEMENT_SERIALIZE(CamModifier)
void CamModifier::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, CameraModifierImpl::kMaskParams))
    {
        QAN_SERIALIZE_MEMBER(m_cameraModifierPriority);
        QAN_SERIALIZE_MEMBER(m_lookAt);
        QAN_SERIALIZE_MEMBER(m_lookAtMax);
        QAN_SERIALIZE_MEMBER(m_blendingZoneStart);
        QAN_SERIALIZE_MEMBER(m_blendingZoneStop);
        QAN_SERIALIZE_MEMBER(m_zoneNeutral);
        QAN_SERIALIZE_MEMBER(m_useDecentering);
        QAN_SERIALIZE_MEMBER(m_rotationAngle);
        QAN_SERIALIZE_MEMBER(m_rotationSpeed);
        // An enum cannot go through the member macro's path as the plain fields do here; the
        // helper passes it as a u32 and assigns it only on reading.
        CameraModifierImpl::serializeFlip(serializer, m_flipView);
        QAN_SERIALIZE_MEMBER(m_constraintLeftIsActive);
        QAN_SERIALIZE_MEMBER(m_constraintRightIsActive);
        QAN_SERIALIZE_MEMBER(m_constraintTopIsActive);
        QAN_SERIALIZE_MEMBER(m_constraintBottomIsActive);
        QAN_SERIALIZE_MEMBER(m_constraintMatchView);
        // Each margin object opens the same condition again for itself, nested inside this one.
        QAN_SERIALIZE_OBJECT(m_constraintExtendedLeft);
        QAN_SERIALIZE_OBJECT(m_constraintExtendedRight);
        QAN_SERIALIZE_OBJECT(m_constraintExtendedTop);
        QAN_SERIALIZE_OBJECT(m_constraintExtendedBottom);
    }
    serializer->closeCondition();
}

// These fields start at FLT_MAX or Vec3d::Invalid and not at zero, so a loaded zero can be told
// from a value that was never given.
CamModifier_Template::CamModifier_Template()
    : m_cameraModifierBlendTpl(FLT_MAX), m_cameraModifierInertie(FLT_MAX), m_constraintActivationDelay(Vec3d::Invalid),
      m_constraintDeactivationDelay(Vec3d::Invalid), m_constraintOverrideActivationDelay(Vec3d::Invalid),
      m_cameraLookAtOffset(Vec3d::Invalid), m_cameraLookAtOffsetMaxInMulti(Vec3d::Invalid), m_zoomBlendInMultiplayer(FLT_MAX),
      m_zoomInertieInMultiplayer(FLT_MAX), m_zoomDelayInMultiplayer(FLT_MAX)
{
}

// Unlike the instance data, the template ignores the flags and passes its whole set of fields each
// time.
QAN_IMPLEMENT_SERIALIZE(CamModifier_Template)
void CamModifier_Template::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_cameraModifierBlendTpl);
    QAN_SERIALIZE_MEMBER(m_cameraModifierInertie);
    QAN_SERIALIZE_MEMBER(m_constraintActivationDelay);
    QAN_SERIALIZE_MEMBER(m_constraintDeactivationDelay);
    QAN_SERIALIZE_MEMBER(m_constraintOverrideActivationDelay);
    QAN_SERIALIZE_MEMBER(m_cameraLookAtOffsetYUp);
    QAN_SERIALIZE_MEMBER(m_cameraLookAtOffsetYDown);
    QAN_SERIALIZE_MEMBER(m_cameraLookAtOffset);
    QAN_SERIALIZE_MEMBER(m_cameraLookAtOffsetMaxInMulti);
    QAN_SERIALIZE_MEMBER(m_focale);
    QAN_SERIALIZE_MEMBER(m_ignoreZ);
    QAN_SERIALIZE_MEMBER(m_zoneScaleDepthMin);
    QAN_SERIALIZE_MEMBER(m_zoneScaleDepthMax);
    QAN_SERIALIZE_MEMBER(m_zoneScaleAtDepthMin);
    QAN_SERIALIZE_MEMBER(m_zoneScaleAtDepthMax);
    QAN_SERIALIZE_MEMBER(m_zoneScaleSpeed);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringOffsetAtSpeedMin);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringOffsetAtSpeedMax);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringSpeedMin);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringSpeedMax);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringBlendAtSpeedMin);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringBlendAtSpeedMax);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringDelay);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringInertieAtSpeedMin);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringInertieAtSpeedMax);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringSmooth);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringSubjectLookDirWeight);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringDepthMin);
    QAN_SERIALIZE_MEMBER(m_cameraDecenteringDepthMax);
    QAN_SERIALIZE_MEMBER(m_cameraMovingSpeedMin);
    QAN_SERIALIZE_MEMBER(m_cameraMovingSpeedMax);
    QAN_SERIALIZE_MEMBER(m_cameraMovingBlendAtSpeedMin);
    QAN_SERIALIZE_MEMBER(m_cameraMovingBlendAtSpeedMax);
    QAN_SERIALIZE_MEMBER(m_cameraMovingSmooth);
    QAN_SERIALIZE_MEMBER(m_cameraMovingBlendAccelerationJustSticked);
    QAN_SERIALIZE_MEMBER(m_rayCastScaleMax);
    QAN_SERIALIZE_MEMBER(m_lockPositionBlendOnEnter);
    QAN_SERIALIZE_MEMBER(m_lockPositionBlendOnExit);
    QAN_SERIALIZE_MEMBER(m_screenLimitUpSpeedMax);
    QAN_SERIALIZE_MEMBER(m_screenLimitUpScale);
    QAN_SERIALIZE_MEMBER(m_subjectWeightUnregisterDelay);
    QAN_SERIALIZE_MEMBER(m_subjectWeightRegisterDelay);
    QAN_SERIALIZE_MEMBER(m_subjectMainVisibilityHorizontal);
    QAN_SERIALIZE_MEMBER(m_subjectMainVisibilityVertical);
    QAN_SERIALIZE_MEMBER(m_cameraMovingSmoothCoeffForLeader);
    QAN_SERIALIZE_MEMBER(m_subjectMainVisibilitySwitchAxeSpeed);
    QAN_SERIALIZE_MEMBER(m_zoomBlendInMultiplayer);
    QAN_SERIALIZE_MEMBER(m_zoomInertieInMultiplayer);
    QAN_SERIALIZE_MEMBER(m_zoomDelayInMultiplayer);
    QAN_SERIALIZE_MEMBER(m_dezoomBlendInMultiplayer);
    QAN_SERIALIZE_MEMBER(m_dezoomInertieInMultiplayer);
    QAN_SERIALIZE_MEMBER(m_cameraDriftDelay);
    QAN_SERIALIZE_MEMBER(m_controllerDriftDelay);
    QAN_SERIALIZE_MEMBER(m_isMainSubject);
    QAN_SERIALIZE_MEMBER(m_isMainDRCPlayer);
    QAN_SERIALIZE_MEMBER(m_isLockedAxe);
    QAN_SERIALIZE_MEMBER(m_isFixed);
}

// Combines both sources into the values the manager reads. The focale comes from the template, and
// only if positive; a 0 there leaves the member as it was. The look-at offset comes from the
// instance whenever there is one, even if it is zero, and the template's offset serves only
// without an instance.
void CamModifierUpdate::init(const CamModifier* instance, const CamModifier_Template* shared)
{
    if (shared && shared->m_focale > 0.0f)
        m_focale = shared->m_focale;
    if (instance)
        m_cameraLookAtOffset = instance->m_lookAt;
    else if (shared)
        m_cameraLookAtOffset = shared->m_cameraLookAtOffset;
}

// ---------------------------------------------------------------- component

CameraModifierComponent::~CameraModifierComponent() = default;
// On a reload the zone is taken out of the manager, read, and put back. A first load or a write
// leaves the registration alone.
QAN_IMPLEMENT_SERIALIZE(CameraModifierComponent)
QAN_IMPLEMENT_CREATION(CameraModifierComponent, mId_GameplayTemplate)

void CameraModifierComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    const bool reload = serializer->isReading() && (flags & CameraModifierImpl::kFlagReload) &&
                        !(serializer->m_properties & CSerializerObject::Property_NoPostLoad);
    // Has to be read before the unregistering below, which clears m_registered.
    const bool wasRegistered = m_registered != 0;
    // Must happen while the old m_cameraView is still in place. If the new data dropped bit 0
    // first, unregistering would skip the manager and leave this pointer in its lists.
    if (reload)
        unregisterCameraModifier();
    if (serializer->meetsConditionFlags(flags, CameraModifierImpl::kMaskParams))
    {
        QAN_SERIALIZE_MEMBER(m_cameraView);
        QAN_SERIALIZE_MEMBER(m_ignoreAABB);
        QAN_SERIALIZE_OBJECT(m_CM);
    }
    serializer->closeCondition();
    if (serializer->meetsConditionFlags(flags, CameraModifierImpl::kMaskLocalBox))
        QAN_SERIALIZE_OBJECT(m_localAABB);
    serializer->closeCondition();
    // Uses the newly read view mask. A zone that was out before the reload, for example a paused
    // one, stays out.
    if (reload && wasRegistered)
        registerCameraModifier();
}

// Enters the manager's list if the zone is enabled and not yet registered. Only a view mask with
// bit 0 set reaches manager 1: a mask of 3 does, a mask of 2 marks the zone as registered without
// telling the manager.
void CameraModifierComponent::registerCameraModifier()
{
    if (m_registered || !m_isEnabled)
        return;
    m_registered = 1;
    if (m_cameraView & 1)
        if (CameraControllerManager* manager = CameraControllerManager::getManagerFromId(1))
            manager->registerCamModifierComponent(this);
}

// Does not look at m_isEnabled, because onEvent clears that flag before calling here. A repeated
// call stops at the m_registered test.
void CameraModifierComponent::unregisterCameraModifier()
{
    if (!m_registered)
        return;
    m_registered = 0;
    if (m_cameraView & 1)
        if (CameraControllerManager* manager = CameraControllerManager::getManagerFromId(1))
            manager->unregisterCamModifierComponent(this);
}

// The order matters: the scale and the local box must be settled before updateAABB combines them
// into the world box.
void CameraModifierComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    if (!m_actor)
        return;
    m_actor->registerEvent(EventPause::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventTrigger::GetClassCRCStatic(), this);
    const auto* t = DynamicCast<CameraModifierComponent_Template>(m_template);
    // A missing template, or one of another type, is passed as null, and init then works from the
    // instance alone.
    m_Update.init(&m_CM, t ? &t->m_CM : nullptr);
    // A scale of exactly 1 by 1 is taken as not set by the placed actor and gives way to the
    // template's initial scale; any other scale is kept.
    if (t && m_actor->getScale() == Vec2d(1.0f, 1.0f))
    {
        m_actor->setWorldInitialScale(t->m_scaleInit, 1, nullptr);
        m_actor->setScale(t->m_scaleInit);
    }
    // A box with both corners at zero would stay a point at every scale. The unit box around the
    // origin replaces it, so the actor's scale becomes the zone's size: a scale of 4 by 2 gives a
    // zone 4 wide and 2 high.
    if (m_localAABB.getMin() == Vec2d(0.0f, 0.0f) && m_localAABB.getMax() == Vec2d(0.0f, 0.0f))
        m_localAABB = AABB(Vec2d(-0.5f, -0.5f), Vec2d(0.5f, 0.5f));
    updateAABB();
    updateConstraintExtended();
}

// Recording the loaded position keeps the first Update from taking it for a move.
void CameraModifierComponent::onFinalizeLoad()
{
    if (m_actor)
        m_prevPos = m_actor->getPos();
}

void CameraModifierComponent::onSceneActive()
{
    const Actor_Template* actorTemplate = m_actor ? m_actor->getTemplate() : nullptr;
    // A zone that starts paused waits for an event to switch it on.
    if (actorTemplate && actorTemplate->isStartPaused())
        return;
    // This still does nothing if an earlier event disabled the zone, so a pause outlasts the scene
    // going inactive and active again.
    registerCameraModifier();
}

void CameraModifierComponent::onSceneInactive()
{
    unregisterCameraModifier();
}

// The manager keeps raw pointers, so the zone has to leave before it is destroyed. If the scene
// already went inactive, m_registered is clear and this returns at once.
void CameraModifierComponent::onStartDestroy()
{
    unregisterCameraModifier();
}

// The world box is refreshed on each update, moved or not, while the margins are checked again
// only after a change of position.
void CameraModifierComponent::Update(f32 /*dt*/)
{
    if (!m_actor)
        return;
    const Vec3d pos = m_actor->getPos();
    if (pos != m_prevPos)
    {
        updateConstraintExtended();
        m_prevPos = pos;
    }
    updateAABB();
}

// A pause value of 0 and a nonzero trigger both switch the zone on, their opposites switch it off,
// and other events are ignored.
void CameraModifierComponent::onEvent(Event* event)
{
    bool enable = false;
    if (const auto* pause = DynamicCast<EventPause>(event))
        enable = pause->m_pause == 0;
    else if (const auto* trigger = DynamicCast<EventTrigger>(event))
        enable = trigger->m_activated != 0;
    else
        return;
    if (enable)
    {
        // The flag has to be set before the call, since registerCameraModifier refuses a disabled
        // zone.
        m_isEnabled = 1;
        registerCameraModifier();
    }
    else
    {
        m_isEnabled = 0;
        unregisterCameraModifier();
    }
}

void CameraModifierComponent::onFlipChanged()
{
    updateAABB();
    updateConstraintExtended();
}

void CameraModifierComponent::onScaleChanged(const Vec2d& /*oldScale*/, const Vec2d& /*newScale*/)
{
    updateAABB();
    updateConstraintExtended();
}

// Scales the local box, moves it to the actor and stores the result there, where
// getModifierAABBCur reads it back.
void CameraModifierComponent::updateAABB()
{
    if (!m_actor)
        return;
    const Vec2d scale = m_actor->getScale();
    const Vec2d pos = m_actor->get2DPos();
    // A negative scale swaps the edges, so they are sorted below. A local x range of -1 to 3 with
    // scale -2 gives 2 and -6; at position 10 the zone runs from 4 to 12.
    const f32 x0 = m_localAABB.getMin().m_x * scale.m_x;
    const f32 x1 = m_localAABB.getMax().m_x * scale.m_x;
    const f32 y0 = m_localAABB.getMin().m_y * scale.m_y;
    const f32 y1 = m_localAABB.getMax().m_y * scale.m_y;
    // The actor's angle does not turn the zone.
    m_actor->setAABB(AABB(Vec2d(CameraModifierImpl::lowest(x0, x1) + pos.m_x, CameraModifierImpl::lowest(y0, y1) + pos.m_y),
                          Vec2d(CameraModifierImpl::highest(x0, x1) + pos.m_x, CameraModifierImpl::highest(y0, y1) + pos.m_y)));
}

// Corrects the margins in place, so m_CM itself changes; running it again on the same values
// alters nothing more.
void CameraModifierComponent::updateConstraintExtended()
{
    const auto fix = [](bool active, ConstraintExtended& side) {
        if (!active)
        {
            // getModifierAABBMax adds the offsets without asking which sides are active, so an
            // inactive side needs an offset of 0. Its times are left alone.
            side.m_offset = 0.0f;
            return;
        }
        // Raising negative values to 0 also means a margin can only widen the zone, never shrink
        // it.
        for (f32* v : {&side.m_offset, &side.m_timeToIncrease, &side.m_timeToWaitBeforeDecrease, &side.m_timeToDecrease})
            if (*v < 0.0f)
                *v = 0.0f;
    };
    fix(m_CM.m_constraintLeftIsActive, m_CM.m_constraintExtendedLeft);
    fix(m_CM.m_constraintRightIsActive, m_CM.m_constraintExtendedRight);
    fix(m_CM.m_constraintTopIsActive, m_CM.m_constraintExtendedTop);
    fix(m_CM.m_constraintBottomIsActive, m_CM.m_constraintExtendedBottom);
}

// The box is as fresh as the last updateAABB; without an actor a default box is returned.
AABB CameraModifierComponent::getModifierAABBCur() const
{
    return m_actor ? m_actor->getAABB() : AABB();
}

// The box used to decide whether a point is in the zone, wider than the one that holds the view.
// Left and bottom lower the minimum, right and top raise the maximum: x from 0 to 10 with margins
// 2 and 3 becomes -2 to 13.
AABB CameraModifierComponent::getModifierAABBMax() const
{
    const AABB box = getModifierAABBCur();
    return AABB(Vec2d(box.getMin().m_x - m_CM.m_constraintExtendedLeft.m_offset,
                      box.getMin().m_y - m_CM.m_constraintExtendedBottom.m_offset),
                Vec2d(box.getMax().m_x + m_CM.m_constraintExtendedRight.m_offset,
                      box.getMax().m_y + m_CM.m_constraintExtendedTop.m_offset));
}

// ---------------------------------------------------------------- template

CameraModifierComponent_Template::~CameraModifierComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(CameraModifierComponent_Template)
QAN_IMPLEMENT_CREATION(CameraModifierComponent_Template, mId_Serialization)

void CameraModifierComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_OBJECT(m_CM);
    // Applied in onActorLoaded, and only to an actor whose scale is still 1 by 1.
    QAN_SERIALIZE_MEMBER(m_scaleInit);
}

// No template values are handed over here; the component reads them through m_template when its
// actor has loaded.
ActorComponent* CameraModifierComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) CameraModifierComponent();
}

} // namespace QAN
