#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// The covers of the song selection must be built again.
// Only the sender is cooked; the fields are filled at run time.
class QK_TriggerCVFBuildCover : public Event
{
    QAN_DECLARE_EVENT(QK_TriggerCVFBuildCover, Event)

public:
    QK_TriggerCVFBuildCover() = default;
};

} // namespace QAN
