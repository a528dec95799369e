#pragma once

#include "engine/events/Event.h"

namespace QAN
{

class QK_MoveFeedback;

// One player's rating of one move, broadcast by the move interface the frame
// after the move ended. The feedback belongs to the move interface and is
// valid only during delivery; only the Event part is cooked.
class QK_EventMoveFeedback : public Event
{
    QAN_DECLARE_EVENT(QK_EventMoveFeedback, Event)

public:
    QK_EventMoveFeedback() = default;
    explicit QK_EventMoveFeedback(QK_MoveFeedback* feedback) : m_feedback(feedback) {}

    QK_MoveFeedback* m_feedback = nullptr;
};

} // namespace QAN
