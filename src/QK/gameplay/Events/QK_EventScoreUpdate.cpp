/*
 * Serializes the Event base; the score and player come from setScore at run time.
 */
#include "QK/gameplay/Events/QK_EventScoreUpdate.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventScoreUpdate)

void QK_EventScoreUpdate::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
