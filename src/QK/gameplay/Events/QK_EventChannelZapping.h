#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"

namespace QAN
{

// Shows a channel on the screens of a tag (all screens by default).
// Only the sender is cooked; the fields are filled at run time.
class QK_EventChannelZapping : public Event
{
    QAN_DECLARE_EVENT(QK_EventChannelZapping, Event)

public:
    QK_EventChannelZapping() = default;

    // An empty text leaves the channel as it is.
    void setChannel(const String8& channel)
    {
        if (!channel.isEmpty())
            m_channel = channel;
    }

    StringID m_screenTag{StringID::StrToCRC("All")};
    String8 m_channel;
};

} // namespace QAN
