/*
 * Serializes straight from Event, so neither the feedback's own fields nor the points are
 * included.
 */
#include "QK/gameplay/Events/QK_EventMoveScore.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventMoveScore)

void QK_EventMoveScore::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
