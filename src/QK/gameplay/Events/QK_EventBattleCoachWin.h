#pragma once

#include "QK/gameplay/QK_CoachId.h"
#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// The coach that won a battle round.
// Only the sender is cooked; the fields are filled at run time.
class QK_EventBattleCoachWin : public Event
{
    QAN_DECLARE_EVENT(QK_EventBattleCoachWin, Event)

public:
    QK_EventBattleCoachWin() = default;
    explicit QK_EventBattleCoachWin(QK_CoachId coach) : m_coachId(coach) {}

    QK_CoachId m_coachId = COACH_NONE;
};

} // namespace QAN
