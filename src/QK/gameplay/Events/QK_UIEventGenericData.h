#pragma once

#include "engine/events/Event.h"

namespace QAN
{

// A page hands a payload of its own to whoever listens (the clip effect
// chooser's choice, say). The payload stays its sender's.
class QK_UIEventGenericData : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventGenericData, Event)

public:
    QK_UIEventGenericData() = default;
    explicit QK_UIEventGenericData(void* data) : m_data(data) {}

    void* m_data = nullptr;
};

} // namespace QAN
