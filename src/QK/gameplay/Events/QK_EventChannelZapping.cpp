/*
 * Neither the screen tag nor the channel is serialized; loading leaves both as they were.
 */
#include "QK/gameplay/Events/QK_EventChannelZapping.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventChannelZapping)

void QK_EventChannelZapping::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
