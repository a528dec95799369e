/*
 * The winning coach is left out of the serialized data, which holds the Event base alone.
 */
#include "QK/gameplay/Events/QK_EventBattleCoachWin.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventBattleCoachWin)

void QK_EventBattleCoachWin::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
