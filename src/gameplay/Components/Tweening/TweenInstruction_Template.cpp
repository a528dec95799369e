/*
 * Supplies the shared fields and the do-nothing defaults that concrete steps inherit or replace.
 */
#include "gameplay/Components/Tweening/TweenInstruction_Template.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

static_assert(TweenInstruction_Template::GetClassCRCStatic() == 0xF14825EEu);

void TweenInstruction_Template::Serialize(CSerializerObject* /*serializer*/, u32 /*flags*/) {}

void TweenInstruction_Template::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    // The order is the cooked layout; derived kinds read these two before their own fields.
    QAN_SERIALIZE_MEMBER(m_duration);
    QAN_SERIALIZE_MEMBER(m_name);
}

// Leaving the coordinates untouched is what makes an inherited execute act as a pause.
void TweenInstruction_Template::execute(f32 /*t*/, TweenCoordinates& /*c*/) const {}

void TweenInstruction_Template::executeEnd(TweenCoordinates& /*c*/) const {}

void TweenInstruction_Template::growAABB(const TweenCoordinates& /*c*/, AABB& /*box*/) const {}

} // namespace QAN
