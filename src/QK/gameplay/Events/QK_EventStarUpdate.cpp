/*
 * The star count is not serialized; a default-built event carries 0 stars.
 */
#include "QK/gameplay/Events/QK_EventStarUpdate.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventStarUpdate)

void QK_EventStarUpdate::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
