/*
 * Runs one tween step by forwarding each call to the template given to attach(). Until then the
 * duration is 0 and the other calls leave the coordinates and box untouched.
 */
#include "gameplay/Components/Tweening/TweenInstruction.h"

#include "core/serializer/CSerializerObject.h"
#include "gameplay/Components/Tweening/TweenInstruction_Template.h"

namespace QAN
{

static_assert(TweenInstruction::GetClassCRCStatic() == 0x2AA49880u);

void TweenInstruction::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void TweenInstruction::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_name);
}

TweenInstruction* TweenInstruction::attach(const TweenInstruction_Template& t)
{
    // Only the address is kept, so the template must outlive its use here.
    m_template = &t;
    m_name = t.m_name;
    return this;
}

f32 TweenInstruction::getDuration() const
{
    // Asked of the template on each call, not cached.
    return m_template ? m_template->getDuration() : 0.0f;
}

void TweenInstruction::execute(f32 t, TweenCoordinates& c) const
{
    if (m_template)
        m_template->execute(t, c);
}

void TweenInstruction::executeEnd(TweenCoordinates& c) const
{
    if (m_template)
        m_template->executeEnd(c);
}

void TweenInstruction::growAABB(const TweenCoordinates& c, AABB& box) const
{
    if (m_template)
        m_template->growAABB(c, box);
}

} // namespace QAN
