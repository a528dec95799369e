#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"

namespace QAN
{

class Actor;

// A registration component's answer: its tag, its user data and its actor.
// Only the sender is cooked; the fields are filled at run time.
class QK_EventRegistrationReply : public Event
{
    QAN_DECLARE_EVENT(QK_EventRegistrationReply, Event)

public:
    QK_EventRegistrationReply() = default;

    // An invalid id leaves the tag as it is.
    void setTag(const StringID& tag)
    {
        if (tag.isValid())
            m_tag = tag;
    }

    // A null actor leaves the actor as it is.
    void setActor(Actor* actor)
    {
        if (actor)
            m_actor = actor;
    }

    void setUserData(const String8& data) { m_userData = data; }

    StringID m_tag{StringID::StrToCRC("")};
    String8 m_userData;
    Actor* m_actor = nullptr;
};

} // namespace QAN
