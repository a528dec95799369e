/*
 * The requested tag is not serialized, so a sender has to set it after loading the event.
 */
#include "QK/gameplay/Events/QK_EventRegistrationRequest.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventRegistrationRequest)

void QK_EventRegistrationRequest::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
