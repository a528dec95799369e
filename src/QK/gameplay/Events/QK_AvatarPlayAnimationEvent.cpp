/*
 * Serializes the Event base alone, so the animation and the player are neither written nor read.
 */
#include "QK/gameplay/Events/QK_AvatarPlayAnimationEvent.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_AvatarPlayAnimationEvent)

void QK_AvatarPlayAnimationEvent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
