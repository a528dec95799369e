#pragma once

#include "core/Types.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"

namespace QAN
{

// Switches on or off every menu widget whose tag is the event's.
class QK_UIEventEnableWidgetGroupMenu : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventEnableWidgetGroupMenu, Event)

public:
    QK_UIEventEnableWidgetGroupMenu() = default;

    StringID m_tag;
    s32 m_toEnable = 0;
};

} // namespace QAN
