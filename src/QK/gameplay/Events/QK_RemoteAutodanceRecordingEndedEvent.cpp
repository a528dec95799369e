/*
 * Carries no data beyond the Event base; its class alone tells listeners that the recording ended.
 */
#include "QK/gameplay/Events/QK_RemoteAutodanceRecordingEndedEvent.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_RemoteAutodanceRecordingEndedEvent)

void QK_RemoteAutodanceRecordingEndedEvent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
