#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// The beat at which the current battle round ends.
// Only the sender is cooked; the fields are filled at run time.
class QK_EventSetRoundEndBeat : public Event
{
    QAN_DECLARE_EVENT(QK_EventSetRoundEndBeat, Event)

public:
    QK_EventSetRoundEndBeat() = default;
    explicit QK_EventSetRoundEndBeat(int beat) : m_endRoundBeat(beat) {}

    int m_endRoundBeat = 0;
};

} // namespace QAN
