/*
 * Writes and reads the cooked fields of a drawn instance, and creates blank instances in the
 * serialization memory category.
 */
#include "engine/animation/SingleAnimData.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(SingleAnimData)

void SingleAnimData::SerializeImpl(CSerializerObject* serializer, u32)
{
    // These lines set the cooked order, which differs from the declaration order: m_animName comes
    // before m_frameOffset.
    QAN_SERIALIZE_MEMBER(m_flip);
    QAN_SERIALIZE_MEMBER(m_angle);
    QAN_SERIALIZE_MEMBER(m_animName);
    QAN_SERIALIZE_MEMBER(m_frameOffset);
    QAN_SERIALIZE_MEMBER(m_pos);
    QAN_SERIALIZE_MEMBER(m_scale);
    QAN_SERIALIZE_MEMBER(m_color);
    QAN_SERIALIZE_MEMBER(m_anim);
}

IRTTIObject* SingleAnimData::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

IRTTIObject* SingleAnimData::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) SingleAnimData();
}

} // namespace QAN
