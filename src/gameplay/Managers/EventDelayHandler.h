#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

class Event;

// Delivers an event to a list of objects, each after its own delay. Events
// queued since the last update wait in a pending list, so that queuing from
// inside a delivery never disturbs the list being walked.
class EventDelayHandler
{
public:
    struct DelayedChild
    {
        ObjectRef m_ref;
        f32 m_delay = 0.f;
    };

    // The handler owns m_event (the value does not): it deletes it once
    // every receiver was served or on reset.
    struct DelayedEvent
    {
        // True once no receiver is left.
        bool update(f32 dt);

        Event* m_event = nullptr;
        vector<DelayedChild> m_children;
        f32 m_timer = 0.f;
    };

    EventDelayHandler();
    ~EventDelayHandler();
    EventDelayHandler(const EventDelayHandler&) = delete;
    EventDelayHandler& operator=(const EventDelayHandler&) = delete;

    static void create();
    static void destroy();

    // Takes ownership of the event (allocated with the engine's categories)
    // and copies the receivers; it becomes active at the next update.
    void queueEvent(Event* event, const vector<DelayedChild>& children);
    void update(f32 dt);
    // Deletes every pending and active event and empties both lists.
    void reset();

    const vector<DelayedEvent>& getActive() const { return m_delayedEvents; }
    const vector<DelayedEvent>& getPending() const { return m_delayedEvents_pending; }

    static EventDelayHandler* s_instance;

private:
    vector<DelayedEvent> m_delayedEvents;
    vector<DelayedEvent> m_delayedEvents_pending;
};

} // namespace QAN
