/*
 * The event has no fields of its own, so serializing the Event base covers all of it.
 */
#include "QK/gameplay/Events/QK_RemoteAutodanceButtonTimeOutEvent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_RemoteAutodanceButtonTimeOutEvent)

void QK_RemoteAutodanceButtonTimeOutEvent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
