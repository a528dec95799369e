#pragma once

#include "core/Types.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"

namespace QAN
{

class ObjectFactory;

// Starts the catalogue's shake of that name on the camera managers.
class EventCameraShake : public Event
{
    QAN_DECLARE_EVENT(EventCameraShake, Event)

public:
    StringID m_shakeName;
};

// While the value is set the camera managers drop shake requests.
class EventCameraIgnoreShake : public Event
{
    QAN_DECLARE_EVENT(EventCameraIgnoreShake, Event)

public:
    s32 m_ignoreShakeValue = 0;
};

// Adds or removes followed subjects: the activator, and the sender's linked
// children.
class EventRegisterCameraSubject : public Event
{
    QAN_DECLARE_EVENT(EventRegisterCameraSubject, Event)

public:
    enum Action : u32
    {
        ACTION_NONE = 0,
        ACTION_REGISTER = 1,
        ACTION_UNREGISTER = 2,
    };

    ObjectRef getActivator() const override { return m_activator; }
    void setActivator(ObjectRef activator) override { m_activator = activator; }

    Action m_actionActivator = ACTION_NONE;
    Action m_actionChildren = ACTION_NONE;
    ObjectRef m_activator;
    f32 m_delay = 0.0f;
};

// Adds the camera events to an events factory.
void registerCameraEvents(ObjectFactory& factory);

} // namespace QAN
