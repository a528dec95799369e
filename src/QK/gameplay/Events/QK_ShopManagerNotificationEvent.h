#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

enum NotificationType : s32
{
    Notif_NA = 0,
    Notif_DlcReady = 1,
    Notif_UlcReady = 2,
    Notif_Max = 3,
};

// Something of the shop became ready.
// Only the sender is cooked; the fields are filled at run time.
class QK_ShopManagerNotificationEvent : public Event
{
    QAN_DECLARE_EVENT(QK_ShopManagerNotificationEvent, Event)

public:
    QK_ShopManagerNotificationEvent() = default;
    explicit QK_ShopManagerNotificationEvent(NotificationType type) : m_notifType(type) {}

    NotificationType m_notifType = Notif_NA;
};

} // namespace QAN
