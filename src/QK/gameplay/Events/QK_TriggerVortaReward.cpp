/*
 * The reward type is not serialized; a default-built event keeps eRewardPlayFirstSong after
 * loading.
 */
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_TriggerVortaReward)

void QK_TriggerVortaReward::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
