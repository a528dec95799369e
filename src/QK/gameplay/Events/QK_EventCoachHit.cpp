/*
 * Serialization stops at the Event base, leaving out the coach and its life.
 */
#include "QK/gameplay/Events/QK_EventCoachHit.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventCoachHit)

void QK_EventCoachHit::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
