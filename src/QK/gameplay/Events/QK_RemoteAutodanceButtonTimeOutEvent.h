#pragma once

#include "engine/events/Event.h"

namespace QAN
{

// The remote's dance-clip button was not taken in time.
class QK_RemoteAutodanceButtonTimeOutEvent : public Event
{
    QAN_DECLARE_EVENT(QK_RemoteAutodanceButtonTimeOutEvent, Event)

public:
    QK_RemoteAutodanceButtonTimeOutEvent() = default;
};

} // namespace QAN
