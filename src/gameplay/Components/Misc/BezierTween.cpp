/*
 * Serializes a tween's set name and then its phase offset, leaving the transform and interpreter
 * out.
 */
#include "gameplay/Components/Misc/BezierTween.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(BezierTween)

void BezierTween::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_set);
    QAN_SERIALIZE_MEMBER(m_offset);
}

} // namespace QAN
