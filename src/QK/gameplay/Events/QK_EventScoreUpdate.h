#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// A player's displayed score, sent at each HUD score update.
// Only the sender is cooked; the fields are filled at run time.
class QK_EventScoreUpdate : public Event
{
    QAN_DECLARE_EVENT(QK_EventScoreUpdate, Event)

public:
    QK_EventScoreUpdate() = default;

    void setScore(f32 score, int player)
    {
        m_score = score;
        m_player = player;
    }

    f32 m_score = 0.0f;
    // The player's QK_PlayerId.
    int m_player = 0;
};

} // namespace QAN
