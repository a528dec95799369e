#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// The gameplay ended live control.
// Only the sender is cooked; the fields are filled at run time.
class QK_TerminateLiveControlRegulationEvent : public Event
{
    QAN_DECLARE_EVENT(QK_TerminateLiveControlRegulationEvent, Event)

public:
    QK_TerminateLiveControlRegulationEvent() = default;
};

} // namespace QAN
