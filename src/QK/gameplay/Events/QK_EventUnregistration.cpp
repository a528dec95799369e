/*
 * Serializes from Event, matching its declared parent, and so leaves out the inherited reply
 * fields.
 */
#include "QK/gameplay/Events/QK_EventUnregistration.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventUnregistration)

void QK_EventUnregistration::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
