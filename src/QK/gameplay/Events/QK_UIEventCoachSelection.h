#pragma once

#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// A player took a coach or left one; the menus and the HUD follow the coach
// orders through it. Sent on the module manager. Only the sender is cooked.
class QK_UIEventCoachSelection : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventCoachSelection, Event)

public:
    enum ECoachSelection : s32
    {
        CoachSelection_Add = 0,
        CoachSelection_Remove = 1,
    };

    QK_UIEventCoachSelection() = default;

    ECoachSelection m_mode = CoachSelection_Add;
    QK_PlayerId m_playerID = PLAYER_NONE;
    QK_CoachId m_coachID = COACH_NONE;
    int m_coachOrderPos = -1;
};

} // namespace QAN
