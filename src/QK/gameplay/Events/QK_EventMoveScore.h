#pragma once

#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "core/Types.h"

namespace QAN
{

// A scored move: the feedback with the points the gameplay state gave it.
// A listener of move feedback receives these too; the game manager adds the
// points to the player's song score.
// Only the sender is cooked; the fields are filled at run time.
class QK_EventMoveScore : public QK_EventMoveFeedback
{
    QAN_DECLARE_EVENT(QK_EventMoveScore, QK_EventMoveFeedback)

public:
    QK_EventMoveScore() = default;

    f32 m_moveScore = 0.0f;
    f32 m_moveValue = 0.0f;
};

} // namespace QAN
