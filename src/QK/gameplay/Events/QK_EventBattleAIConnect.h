#pragma once

#include "QK/gameplay/QK_CoachId.h"
#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// The computer team of a battle connected or left.
// Only the sender is cooked; the fields are filled at run time.
class QK_EventBattleAIConnect : public Event
{
    QAN_DECLARE_EVENT(QK_EventBattleAIConnect, Event)

public:
    QK_EventBattleAIConnect() = default;
    QK_EventBattleAIConnect(int connected, QK_CoachId team) : m_isConnected(connected), m_coachTeam(team) {}

    int m_isConnected = 0;
    QK_CoachId m_coachTeam = COACH_NONE;
};

} // namespace QAN
