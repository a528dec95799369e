#pragma once

#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "core/Types.h"

namespace QAN
{

// A registration component's actor is going. Its class identity skips the
// reply it derives from, so reply listeners never take it for an answer.
// Only the sender is cooked; the fields are filled at run time.
class QK_EventUnregistration : public QK_EventRegistrationReply
{
    QAN_DECLARE_EVENT(QK_EventUnregistration, Event)

public:
    QK_EventUnregistration() = default;
};

} // namespace QAN
