#pragma once

#include "core/Types.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"

namespace QAN
{

// Asks the registration components of a tag to answer with their actor.
// Only the sender is cooked; the fields are filled at run time.
class QK_EventRegistrationRequest : public Event
{
    QAN_DECLARE_EVENT(QK_EventRegistrationRequest, Event)

public:
    QK_EventRegistrationRequest() = default;

    StringID m_tag{StringID::StrToCRC("")};
};

} // namespace QAN
