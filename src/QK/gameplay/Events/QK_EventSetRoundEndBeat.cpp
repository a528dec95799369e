/*
 * The end beat is not serialized and stays 0 until a sender sets it.
 */
#include "QK/gameplay/Events/QK_EventSetRoundEndBeat.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventSetRoundEndBeat)

void QK_EventSetRoundEndBeat::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
