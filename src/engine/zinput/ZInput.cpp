#include "engine/zinput/ZInput.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(ZInput)

void ZInput::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_control);
    QAN_SERIALIZE_MEMBER(m_query);
    QAN_SERIALIZE_MEMBER(m_axisRange);
    QAN_SERIALIZE_MEMBER(m_threshold);
    QAN_SERIALIZE_MEMBER(m_delay);
}

} // namespace QAN
