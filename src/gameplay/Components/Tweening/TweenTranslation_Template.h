#pragma once

#include "core/math/MathTools.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "gameplay/Components/Tweening/TimeSmoother.h"
#include "gameplay/Components/Tweening/TweenInstruction_Template.h"

namespace QAN
{

// A step that moves by m_movement in the frame the previous steps reached,
// eased by its smoother, turning the moved object on the way.
class TweenTranslation_Template : public TweenInstruction_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TweenTranslation_Template, TweenInstruction_Template)

public:
    TweenTranslation_Template() { m_duration = 1.0f; }

    // The base's fields, the smoother's ts, te, vs, ve, then the rotation
    // switches, angles, scale change and speed; m_movement is the concrete
    // kind's.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    // A duration from m_speed when it is set, then the smoother.
    void onTemplateLoaded() override;
    void execute(f32 t, TweenCoordinates& c) const override;
    void executeEnd(TweenCoordinates& c) const override;
    void growAABB(const TweenCoordinates& c, AABB& box) const override;
    // Also needs cruise time in its speed profile.
    bool isPlayable() const override;

    // Position along the step at eased progress t, in the step's frame.
    virtual Vec3d getPosInternal(f32 t) const = 0;
    // The moved object's facing at eased progress t.
    virtual f32 getAngleInternal(f32 t) const = 0;

    f32 m_dist = -1.0f;
    Vec3d m_movement{0.0f, 0.0f, 0.0f};
    f32 m_trajectoryRotation = 0.0f;
    f32 m_actorRotation = 0.0f;
    f32 m_endTangentAngle = 0.0f;
    TimeSmoother m_timeSmoother;
    bbool m_rotateTrajectory = 0;
    bbool m_autoRotate = 0;
    AngleAmount m_angle;
    AngleAmount m_angleOffset;
    Vec2d m_scaleMultiplier{0.0f, 0.0f};
    f32 m_speed = -1.0f;
};

} // namespace QAN
