#pragma once

#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "engine/events/Event.h"

namespace QAN
{

// One kind of change in the player's progression (new stars, a song played,
// a song or an avatar unlocked), broadcast on the module manager for the
// progression widget to show. The sender sets the kind.
class QK_UIEventNewProgression : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventNewProgression, Event)

public:
    QK_UIEventNewProgression() = default;
    explicit QK_UIEventNewProgression(ProgressionStats::EChangeInProgression change) : m_progressionChange(change) {}

    ProgressionStats::EChangeInProgression m_progressionChange = ProgressionStats::ENoChange;
};

} // namespace QAN
