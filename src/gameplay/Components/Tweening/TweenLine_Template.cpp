/*
 * Reads a straight movement and derives from it the length and heading that the shared translation
 * code uses for easing, facing and the next step's frame.
 */
#include "gameplay/Components/Tweening/TweenLine_Template.h"

#include "core/memory/Memory.h"

#include <new>
#include "core/serializer/CSerializerObject.h"
#include "gameplay/Components/Tweening/TweenLine.h"

#include <cmath>

namespace QAN
{

static_assert(TweenLine_Template::GetClassCRCStatic() == 0x6A97A07Eu);

QAN_IMPLEMENT_SERIALIZE(TweenLine_Template)
QAN_IMPLEMENT_CREATION(TweenLine_Template, mId_Serialization)

void TweenLine_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TweenTranslation_Template);
    QAN_SERIALIZE_MEMBER(m_movement);
}

TweenInstruction* TweenLine_Template::createTweenInstruction() const
{
    return TweenInstruction::createFor<TweenLine>(*this);
}

u32 TweenLine_Template::getInstructionClassCRC() const
{
    return TweenLine::GetClassCRCStatic();
}

void TweenLine_Template::onTemplateLoaded()
{
    m_dist = m_movement.norm();
    // The heading lies in the XY plane, so a movement along Z alone gets 0. A movement of (0, 2,
    // 0) gives a quarter turn, pi / 2.
    if ((m_movement.m_x == 0.0f && m_movement.m_y == 0.0f) || m_dist == 0.0f)
        m_trajectoryRotation = 0.0f;
    else
        m_trajectoryRotation = std::atan2(m_movement.m_y, m_movement.m_x);
    m_actorRotation = m_trajectoryRotation;
    m_endTangentAngle = m_trajectoryRotation;
    // A turn on the spot: the easing runs over the turned angle.
    if (m_dist < 0.00001f)
        m_dist = std::fabs(m_angle.m_value);
    // Must come last: the base divides m_dist by the speed and sets up the smoother with it.
    TweenTranslation_Template::onTemplateLoaded();
}

} // namespace QAN
