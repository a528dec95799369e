/*
 * Has no fields to serialize beyond the Event base; the class itself is the message.
 */
#include "QK/gameplay/Events/QK_TriggerCVFBuildCover.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_TriggerCVFBuildCover)

void QK_TriggerCVFBuildCover::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
