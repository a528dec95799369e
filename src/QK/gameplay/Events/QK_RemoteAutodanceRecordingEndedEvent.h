#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// The dance-clip recording ended.
// Only the sender is cooked; the fields are filled at run time.
class QK_RemoteAutodanceRecordingEndedEvent : public Event
{
    QAN_DECLARE_EVENT(QK_RemoteAutodanceRecordingEndedEvent, Event)

public:
    QK_RemoteAutodanceRecordingEndedEvent() = default;
};

} // namespace QAN
