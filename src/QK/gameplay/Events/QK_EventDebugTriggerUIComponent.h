#pragma once

#include "QK/gameplay/Events/QK_DebugTriggerInput.h"
#include "core/container/vector.h"
#include "engine/events/Event.h"

namespace QAN
{

// The triggers bound to one debug button, sent when it is pressed. Only the
// sender is cooked; the list is filled by the sender.
class QK_EventDebugTriggerUIComponent : public Event
{
    QAN_DECLARE_EVENT(QK_EventDebugTriggerUIComponent, Event)

public:
    QK_EventDebugTriggerUIComponent() = default;
    explicit QK_EventDebugTriggerUIComponent(vector<QK_DebugTriggerInput> triggers) : m_UITtriggers(std::move(triggers)) {}

    vector<QK_DebugTriggerInput> m_UITtriggers;
};

} // namespace QAN
