/*
 * The tag, user data and actor pointer stay out of the serialized data.
 */
#include "QK/gameplay/Events/QK_EventRegistrationReply.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventRegistrationReply)

void QK_EventRegistrationReply::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
