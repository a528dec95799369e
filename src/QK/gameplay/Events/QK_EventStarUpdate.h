#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// The number of stars a player's score reaches changed (sent on the HUD's
// broadcaster).
// Only the sender is cooked; the fields are filled at run time.
class QK_EventStarUpdate : public Event
{
    QAN_DECLARE_EVENT(QK_EventStarUpdate, Event)

public:
    QK_EventStarUpdate() = default;

    u32 m_stars = 0;
};

} // namespace QAN
