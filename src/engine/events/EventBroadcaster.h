#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"
#include "engine/events/Event.h"

namespace QAN
{

class ObjectFactory;

// Keeps, per event class CRC, the listeners that asked for it and delivers an
// event synchronously, on the calling thread, to every listener registered
// for the event's class or one of its bases. A broadcaster is a listener
// itself, so one can be registered in another and relays what it receives.
//
// A listener may register, unregister, broadcast or cast on the same
// broadcaster from within onEvent (the mutex is recursive). Listeners added
// during a delivery are reached by it; listeners removed during a delivery
// are not called again by it and never leave a dangling slot behind: their
// slots are emptied in place and the lists are compacted when the outermost
// delivery ends, so no other listener is skipped.
class EventBroadcaster : public IEventListener
{
public:
    struct RegisteredEvent
    {
        u32 m_eventCrc = 0;
        // Empty slots (null) only exist while a delivery is under way.
        vector<IEventListener*> m_listeners;
    };

    explicit EventBroadcaster(const String8& name);
    EventBroadcaster(const String8& name, s32 isActor);
    ~EventBroadcaster() override;
    EventBroadcaster(const EventBroadcaster&) = delete;
    EventBroadcaster& operator=(const EventBroadcaster&) = delete;

    void onEvent(Event* event) override;
    String8 getListenerName() const override;

    // Registers `listener` for events of class `crc` or derived from it. With
    // the events factory attached, a listener already registered for a base
    // class is left as it is and its registrations for subclasses are
    // replaced by this one.
    void registerEvent(u32 crc, IEventListener* listener);
    // Removes `listener` from `crc` and, with the factory attached, from the
    // classes derived from it.
    void unregisterEvent(u32 crc, IEventListener* listener);
    void unregisterListener(IEventListener* listener);
    // Drops every listener of every class.
    void clearListeners();
    // Exact class only; a null listener asks whether anyone listens to `crc`.
    bool isEventRegistered(u32 crc, const IEventListener* listener) const;

    void broadcastEvent(Event* event);
    // Delivers to `listener` alone (a null listener broadcasts); the hooks run
    // as for a broadcast.
    void castEvent(Event* event, IEventListener* listener);

    // Attaches the published events factory, or lets go of it once the game
    // interface that held it is gone.
    void checkEventFactory();

    // The events factory of the game interface, null while there is none. The
    // game interface publishes it when it is made and clears it when it goes;
    // broadcasters pick the change up on their next (un)registration.
    static void setEventsFactory(ObjectFactory* factory);
    static ObjectFactory* getPublishedEventsFactory();

    ObjectFactory* getEventsFactory() const { return m_eventsFactory; }
    bool isActor() const { return m_isActor != 0; }
    const String8& getName() const { return m_broadcasterName; }
    void setName(const String8& name) { m_broadcasterName = name; }
    // A copy of the entries with their live listeners, for diagnostics and tests.
    vector<RegisteredEvent> getRegisteredEvents() const;

protected:
    // A broadcaster never listens to its own events.
    virtual bool validateEventRegistration(u32 crc, IEventListener* listener);
    // False cancels the whole delivery.
    virtual bool broadcastEventPreprocess(Event* event);
    // False skips one listener.
    virtual bool broadcastEventValidation(Event* event, IEventListener* listener);
    virtual void broadcastEventPostprocess(Event* event);
    // After every accepted registration, also of a listener already there.
    virtual void onNewRegistration(u32 crc, IEventListener* listener);

private:
    // True when class `derived` is `base` or derives from it, by the events factory.
    bool derivesFrom(u32 derived, u32 base) const;
    void deliver(Event* event, IEventListener* only);
    // Takes `listener` out of entry `index`, dropping the entry once empty.
    void removeFromEntry(u32 index, IEventListener* listener);
    void compact();

    vector<RegisteredEvent> m_registeredEvents;
    s32 m_isActor = 0;
    ObjectFactory* m_eventsFactory = nullptr;
    String8 m_broadcasterName;
    mutable OSMutex m_cs;
    // Deliveries under way on the owning thread (nested ones included).
    u32 m_deliveryDepth = 0;
    bool m_needsCompaction = false;
};

// The engine-wide broadcaster held by the service locator.
class EventManager : public EventBroadcaster
{
public:
    EventManager() : EventBroadcaster(String8("EventManager")) {}
};

} // namespace QAN
