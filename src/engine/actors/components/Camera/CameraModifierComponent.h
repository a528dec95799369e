#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

enum CameraFlipView : u32
{
    CameraFlip_None = 0,
    CameraFlip_X = 1,
    CameraFlip_Y = 2,
    CameraFlip_Both = 3,
};

// How far one side of a zone reaches out for choosing the zone, and how that
// reach grows and shrinks.
class ConstraintExtended
{
    QAN_DECLARE_SERIALIZE()

public:
    // Size word of the cooked object (the 32-bit layout's).
    static constexpr u32 s_cookedSize = 16;

    f32 m_offset = 0.0f;
    f32 m_timeToIncrease = 1.0f;
    f32 m_timeToWaitBeforeDecrease = 5.0f;
    f32 m_timeToDecrease = 2.0f;
};

// The camera parameters of one placed zone.
class CamModifier
{
    QAN_DECLARE_SERIALIZE()

public:
    static constexpr u32 s_cookedSize = 132;

    s32 m_cameraModifierPriority = 0; // higher wins
    Vec3d m_lookAt = Vec3d(0.0f, 0.0f, 13.0f); // z: the camera depth
    Vec3d m_lookAtMax = Vec3d(0.0f, 0.0f, 22.0f);
    f32 m_blendingZoneStart = 0.0f;
    f32 m_blendingZoneStop = 0.0f;
    Vec2d m_zoneNeutral = Vec2d(0.0f, 0.0f);
    bool m_useDecentering = true;
    f32 m_rotationAngle = 0.0f; // radians
    f32 m_rotationSpeed = 0.1f;
    CameraFlipView m_flipView = CameraFlip_None;
    bool m_constraintLeftIsActive = true;
    bool m_constraintRightIsActive = true;
    bool m_constraintTopIsActive = true;
    bool m_constraintBottomIsActive = true;
    bool m_constraintMatchView = false;
    ConstraintExtended m_constraintExtendedLeft;
    ConstraintExtended m_constraintExtendedRight;
    ConstraintExtended m_constraintExtendedTop;
    ConstraintExtended m_constraintExtendedBottom;
};

// The shared camera tuning of a kind of zone. FLT_MAX (and Vec3d::Invalid)
// leave a value unset. Only the field of view and the look-at offset are
// used here; the rest is carried through unchanged.
class CamModifier_Template
{
    QAN_DECLARE_SERIALIZE()

public:
    static constexpr u32 s_cookedSize = 348;

    CamModifier_Template();

    f32 m_cameraModifierBlendTpl;
    f32 m_cameraModifierInertie;
    Vec3d m_constraintActivationDelay;
    Vec3d m_constraintDeactivationDelay;
    Vec3d m_constraintOverrideActivationDelay;
    f32 m_cameraLookAtOffsetYUp = 0.0f;
    f32 m_cameraLookAtOffsetYDown = 0.0f;
    Vec3d m_cameraLookAtOffset;
    Vec3d m_cameraLookAtOffsetMaxInMulti;
    f32 m_focale = 0.0f; // radians; 0 or below leaves the default
    s32 m_ignoreZ = 0;
    f32 m_zoneScaleDepthMin = 8.0f;
    f32 m_zoneScaleDepthMax = 22.0f;
    Vec2d m_zoneScaleAtDepthMin = Vec2d(0.1f, 0.1f);
    Vec2d m_zoneScaleAtDepthMax = Vec2d(2.0f, 2.0f);
    f32 m_zoneScaleSpeed = 0.01f;
    Vec2d m_cameraDecenteringOffsetAtSpeedMin = Vec2d(0.1f, 0.1f);
    Vec2d m_cameraDecenteringOffsetAtSpeedMax = Vec2d(0.1f, 0.1f);
    Vec2d m_cameraDecenteringSpeedMin = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraDecenteringSpeedMax = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraDecenteringBlendAtSpeedMin = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraDecenteringBlendAtSpeedMax = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraDecenteringDelay = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraDecenteringInertieAtSpeedMin = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraDecenteringInertieAtSpeedMax = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraDecenteringSmooth = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraDecenteringSubjectLookDirWeight = Vec2d(0.0f, 0.0f);
    f32 m_cameraDecenteringDepthMin = 0.0f;
    f32 m_cameraDecenteringDepthMax = 0.0f;
    Vec2d m_cameraMovingSpeedMin = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraMovingSpeedMax = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraMovingBlendAtSpeedMin = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraMovingBlendAtSpeedMax = Vec2d(0.0f, 0.0f);
    Vec2d m_cameraMovingSmooth = Vec2d(0.0f, 0.0f);
    f32 m_cameraMovingBlendAccelerationJustSticked = 0.0f;
    f32 m_rayCastScaleMax = 0.0f;
    f32 m_lockPositionBlendOnEnter = 0.01f;
    f32 m_lockPositionBlendOnExit = 0.1f;
    f32 m_screenLimitUpSpeedMax = 0.0f;
    f32 m_screenLimitUpScale = 0.0f;
    f32 m_subjectWeightUnregisterDelay = 0.0f;
    f32 m_subjectWeightRegisterDelay = 0.0f;
    Vec2d m_subjectMainVisibilityHorizontal = Vec2d(1.0f, 1.0f);
    Vec2d m_subjectMainVisibilityVertical = Vec2d(1.0f, 1.0f);
    f32 m_cameraMovingSmoothCoeffForLeader = 0.5f;
    f32 m_subjectMainVisibilitySwitchAxeSpeed = 0.0f;
    f32 m_zoomBlendInMultiplayer;
    f32 m_zoomInertieInMultiplayer;
    f32 m_zoomDelayInMultiplayer;
    f32 m_dezoomBlendInMultiplayer = 0.0f;
    f32 m_dezoomInertieInMultiplayer = 0.0f;
    f32 m_cameraDriftDelay = 0.0f;
    f32 m_controllerDriftDelay = 0.0f;
    s32 m_isMainSubject = 1;
    s32 m_isMainDRCPlayer = 0;
    s32 m_isLockedAxe = 0;
    s32 m_isFixed = 0;
};

// The values of one zone resolved from its instance and template records.
struct CamModifierUpdate
{
    void init(const CamModifier* instance, const CamModifier_Template* shared);

    f32 m_focale = 0.785398f; // 45 degrees
    Vec3d m_cameraLookAtOffset = Vec3d(0.0f, 0.0f, 0.0f);
};

// A placed zone (its actor's box) where a set of camera parameters applies:
// registered with the main camera manager, which picks the covering zone of
// highest priority when it places the camera.
class CameraModifierComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CameraModifierComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = 608;

    CameraModifierComponent() = default;
    ~CameraModifierComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onSceneActive() override;
    void onSceneInactive() override;
    void onStartDestroy() override;
    void Update(f32 dt) override;
    void onEvent(Event* event) override;
    void onFlipChanged() override;
    void onScaleChanged(const Vec2d& oldScale, const Vec2d& newScale) override;

    void registerCameraModifier();
    void unregisterCameraModifier();
    // The actor's box.
    AABB getModifierAABBCur() const;
    // The actor's box grown by the sides' extensions.
    AABB getModifierAABBMax() const;
    bool isRegistered() const { return m_registered != 0; }

    s32 m_isEnabled = 1;
    AABB m_localAABB;
    CamModifierUpdate m_Update;
    CamModifier m_CM;
    u32 m_cameraView = 3; // camera-id mask; bit 1 is the main manager
    s32 m_ignoreAABB = 0;
    s32 m_registered = 0;
    Vec3d m_prevPos = Vec3d(0.0f, 0.0f, 0.0f);

private:
    void updateAABB();
    void updateConstraintExtended();
};

class CameraModifierComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CameraModifierComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = 372;

    ~CameraModifierComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return CameraModifierComponent::GetClassCRCStatic(); }

    CamModifier_Template m_CM;
    // The size a zone placed at scale (1, 1) takes: a 16:9 zone.
    Vec2d m_scaleInit = Vec2d(32.4f, 18.225f);
};

} // namespace QAN
