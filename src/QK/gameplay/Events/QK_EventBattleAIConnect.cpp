/*
 * Passes just the Event base through the serializer; connection state and team stay out of it.
 */
#include "QK/gameplay/Events/QK_EventBattleAIConnect.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventBattleAIConnect)

void QK_EventBattleAIConnect::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
