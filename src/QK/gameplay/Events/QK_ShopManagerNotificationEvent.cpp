/*
 * The notification type is not serialized, so a default-built event stays at Notif_NA after
 * loading.
 */
#include "QK/gameplay/Events/QK_ShopManagerNotificationEvent.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_ShopManagerNotificationEvent)

void QK_ShopManagerNotificationEvent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
