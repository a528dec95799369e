/*
 * The mode, player, coach and order position are not serialized; senders set them at run time.
 */
#include "QK/gameplay/Events/QK_UIEventCoachSelection.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_UIEventCoachSelection)

void QK_UIEventCoachSelection::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
