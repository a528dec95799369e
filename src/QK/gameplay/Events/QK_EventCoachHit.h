#pragma once

#include "QK/gameplay/QK_CoachId.h"
#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// A battle coach took a hit; carries the life it has left.
// Only the sender is cooked; the fields are filled at run time.
class QK_EventCoachHit : public Event
{
    QAN_DECLARE_EVENT(QK_EventCoachHit, Event)

public:
    QK_EventCoachHit() = default;
    QK_EventCoachHit(QK_CoachId coach, f32 life) : m_coachId(coach), m_coachLife(life) {}

    QK_CoachId m_coachId = COACH_NONE;
    f32 m_coachLife = 0.0f;
};

} // namespace QAN
