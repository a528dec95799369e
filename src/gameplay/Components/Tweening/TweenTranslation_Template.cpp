/*
 * Applies an eased movement, turn and scale change on top of the coordinates left by earlier
 * steps. Loading fixes the duration and the smoother, which execute then uses to ease progress;
 * executeEnd skips the easing and also sets up the frame for the next step.
 */
#include "gameplay/Components/Tweening/TweenTranslation_Template.h"

#include "core/boundingvolume/AABB.h"
#include "core/serializer/CSerializerObject.h"
#include "gameplay/Components/Tweening/TweenCoordinates.h"

namespace QAN
{

static_assert(TweenTranslation_Template::GetClassCRCStatic() == 0x889B12E1u);

void TweenTranslation_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TweenInstruction_Template);
    QAN_SERIALIZE_MEMBER(m_timeSmoother.ts);
    QAN_SERIALIZE_MEMBER(m_timeSmoother.te);
    QAN_SERIALIZE_MEMBER(m_timeSmoother.vs);
    QAN_SERIALIZE_MEMBER(m_timeSmoother.ve);
    QAN_SERIALIZE_MEMBER(m_rotateTrajectory);
    QAN_SERIALIZE_MEMBER(m_autoRotate);
    QAN_SERIALIZE_MEMBER(m_angle);
    QAN_SERIALIZE_MEMBER(m_angleOffset);
    QAN_SERIALIZE_MEMBER(m_scaleMultiplier);
    QAN_SERIALIZE_MEMBER(m_speed);
}

void TweenTranslation_Template::onTemplateLoaded()
{
    // A set speed overrides the cooked duration: a distance of 6 at speed 3 takes 2 seconds. The
    // default of -1 keeps the cooked value.
    if (m_speed > 0.0f)
        m_duration = m_dist / m_speed;
    m_timeSmoother.init(m_duration, m_dist);
}

bool TweenTranslation_Template::isPlayable() const
{
    return TweenInstruction_Template::isPlayable() && m_timeSmoother.getCruiseTime() > 0.0f;
}

void TweenTranslation_Template::execute(f32 t, TweenCoordinates& c) const
{
    // The frame is taken before c changes. The results below add to c, so it must hold the state
    // at the step's start, not that of an earlier execute of this step.
    const Transform3d frame = c.getTransform();
    const f32 s = m_timeSmoother.getSmoothedT(t);
    c.m_pos = frame.transformPos(getPosInternal(s));
    c.m_scaleMultiplier += m_scaleMultiplier * s;
    c.m_actorAngle += m_autoRotate ? getAngleInternal(s) : s * m_angle.m_value;
    // The offset is not eased: it applies in full from the step's first moment.
    c.m_actorAngle += m_angleOffset.m_value;
}

void TweenTranslation_Template::executeEnd(TweenCoordinates& c) const
{
    const Transform3d frame = c.getTransform();
    // Worked out before the trajectory angle changes below, so the tangent is expressed in this
    // step's own frame.
    const f32 endTangent = frame.transformAngle(m_endTangentAngle);
    c.m_pos = frame.transformPos(m_movement);
    c.m_scaleMultiplier += m_scaleMultiplier;
    c.m_actorAngle += m_autoRotate ? m_actorRotation : m_angle.m_value;
    c.m_actorAngle += m_angleOffset.m_value;
    c.m_tangentAngle = endTangent;
    // Without the rotation the next step moves in the unturned frame again.
    if (m_rotateTrajectory)
        c.m_trajectoryAngle += m_trajectoryRotation;
    else
        c.m_trajectoryAngle = 0.0f;
}

void TweenTranslation_Template::growAABB(const TweenCoordinates& c, AABB& box) const
{
    box.grow(c.getTransform().transformPos(m_movement));
}

} // namespace QAN
