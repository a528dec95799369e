/*
 * Reads and writes a mix through one member list, whose order is the data's layout and must match
 * existing data.
 */
#include "engine/sound/BusMix.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(BusMix)

void BusMix::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_priority);
    QAN_SERIALIZE_MEMBER(m_duration);
    QAN_SERIALIZE_MEMBER(m_fadeIn);
    QAN_SERIALIZE_MEMBER(m_fadeOut);
    QAN_SERIALIZE_CONTAINER(m_busDefs);
}

} // namespace QAN
