/*
 * Keeps a list of listeners per event class CRC and hands an event to those registered under its
 * class or one of its bases. Registration, queries and delivery share m_registeredEvents under
 * m_cs, and delivery holds that lock while listeners run. A listener may unregister from inside
 * onEvent, so while m_deliveryDepth is above zero a removal only nulls its slot, and the outermost
 * delivery compacts the table when it ends. The class tree comes from a shared published factory,
 * picked up in registerEvent and unregisterEvent.
 */
#include "engine/events/EventBroadcaster.h"

#include "core/serializer/ObjectFactory.h"
#include "core/system/csAutoLock.h"

#include <atomic>

namespace QAN
{

namespace EventBroadcasterImpl
{
// The release store pairs with the acquire load: a thread that sees the pointer also sees the
// classes registered before it was published.
std::atomic<ObjectFactory*> s_publishedFactory{nullptr};

bool listHas(const vector<IEventListener*>& list, const IEventListener* listener)
{
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i] == listener)
            return true;
    return false;
}
} // namespace EventBroadcasterImpl

EventBroadcaster::EventBroadcaster(const String8& name) : EventBroadcaster(name, 0) {}

EventBroadcaster::EventBroadcaster(const String8& name, s32 isActor)
    : m_isActor(isActor), m_broadcasterName(name)
{
}

EventBroadcaster::~EventBroadcaster() = default;

void EventBroadcaster::setEventsFactory(ObjectFactory* factory)
{
    EventBroadcasterImpl::s_publishedFactory.store(factory, std::memory_order_release);
}

ObjectFactory* EventBroadcaster::getPublishedEventsFactory()
{
    return EventBroadcasterImpl::s_publishedFactory.load(std::memory_order_acquire);
}

void EventBroadcaster::onEvent(Event* event)
{
    broadcastEvent(event);
}

String8 EventBroadcaster::getListenerName() const
{
    String8 name = m_broadcasterName;
    name += "_Listener";
    return name;
}

// The broadcaster is itself a listener whose onEvent broadcasts again, so registering it with
// itself would make a delivery recurse without end.
bool EventBroadcaster::validateEventRegistration(u32 /*crc*/, IEventListener* listener)
{
    return listener != this;
}

bool EventBroadcaster::broadcastEventPreprocess(Event* /*event*/)
{
    return true;
}

bool EventBroadcaster::broadcastEventValidation(Event* /*event*/, IEventListener* /*listener*/)
{
    return true;
}

void EventBroadcaster::broadcastEventPostprocess(Event* /*event*/) {}

void EventBroadcaster::onNewRegistration(u32 /*crc*/, IEventListener* /*listener*/) {}

// Takes the published factory only when none is held, and drops the held one once nothing is
// published.
void EventBroadcaster::checkEventFactory()
{
    ObjectFactory* published = getPublishedEventsFactory();
    if (!m_eventsFactory && published)
        m_eventsFactory = published;
    else if (m_eventsFactory && !published)
        m_eventsFactory = nullptr;
}

// Without a factory, or for a CRC it does not know, the answer is false, so callers test for equal
// CRCs themselves.
bool EventBroadcaster::derivesFrom(u32 derived, u32 base) const
{
    if (!m_eventsFactory)
        return false;
    const ObjectFactory::ClassInfo* info = m_eventsFactory->GetClassInfo(derived);
    return info && info->IsClass && info->IsClass(base);
}

void EventBroadcaster::removeFromEntry(u32 index, IEventListener* listener)
{
    vector<IEventListener*>& list = m_registeredEvents[index].m_listeners;
    const s32 at = list.find(listener);
    if (at < 0)
        return;
    if (m_deliveryDepth > 0)
    {
        // A walk may be positioned anywhere in these lists: moving elements
        // now would make it skip or repeat listeners.
        list[u32(at)] = nullptr;
        m_needsCompaction = true;
        return;
    }
    // Outside a delivery no walk holds a position, so the order may change. Callers loop downwards
    // because a dropped entry's place can be taken by a later one, which they have already
    // checked.
    list.removeAtUnordered(u32(at));
    if (list.empty())
        m_registeredEvents.removeAtUnordered(index);
}

// Ordered removal keeps the delivery order of those left: [A, null, B] becomes [A, B].
void EventBroadcaster::compact()
{
    for (u32 e = m_registeredEvents.size(); e-- > 0;)
    {
        vector<IEventListener*>& list = m_registeredEvents[e].m_listeners;
        for (u32 i = list.size(); i-- > 0;)
            if (!list[i])
                list.removeAt(i);
        if (list.empty())
            m_registeredEvents.removeAt(e);
    }
    m_needsCompaction = false;
}

void EventBroadcaster::registerEvent(u32 crc, IEventListener* listener)
{
    csAutoLock lock(m_cs);
    checkEventFactory();
    if (!listener || !validateEventRegistration(crc, listener))
        return;

    // A listener never sits under a class and one of its bases at once, so a
    // registration under a base ends the search before any subclass entry
    // could hold the same listener.
    for (u32 i = 0; i < m_registeredEvents.size(); ++i)
    {
        const RegisteredEvent& entry = m_registeredEvents[i];
        if (entry.m_eventCrc != crc && derivesFrom(crc, entry.m_eventCrc) &&
            EventBroadcasterImpl::listHas(entry.m_listeners, listener))
            return;
    }
    // If the factory relates the two, a listener under EventTrigger that now registers under Event
    // loses its EventTrigger place, so a trigger reaches it once and not twice. This must precede
    // the search for target, since removing entries moves others and would leave that pointer
    // stale.
    for (u32 i = m_registeredEvents.size(); i-- > 0;)
    {
        if (m_registeredEvents[i].m_eventCrc != crc && derivesFrom(m_registeredEvents[i].m_eventCrc, crc))
            removeFromEntry(i, listener);
    }

    RegisteredEvent* target = nullptr;
    for (u32 i = 0; i < m_registeredEvents.size(); ++i)
        if (m_registeredEvents[i].m_eventCrc == crc)
        {
            target = &m_registeredEvents[i];
            break;
        }
    if (target)
    {
        if (!EventBroadcasterImpl::listHas(target->m_listeners, listener))
            target->m_listeners.push_back(listener);
    }
    else
    {
        RegisteredEvent& added = m_registeredEvents.emplace_back();
        added.m_eventCrc = crc;
        added.m_listeners.push_back(listener);
    }
    onNewRegistration(crc, listener);
}

void EventBroadcaster::unregisterEvent(u32 crc, IEventListener* listener)
{
    csAutoLock lock(m_cs);
    checkEventFactory();
    // Unregistering a base class also ends registrations under its subclasses, but a registration
    // under a base of crc stays.
    for (u32 i = m_registeredEvents.size(); i-- > 0;)
    {
        const u32 entryCrc = m_registeredEvents[i].m_eventCrc;
        if (entryCrc == crc || derivesFrom(entryCrc, crc))
            removeFromEntry(i, listener);
    }
}

void EventBroadcaster::unregisterListener(IEventListener* listener)
{
    csAutoLock lock(m_cs);
    for (u32 i = m_registeredEvents.size(); i-- > 0;)
        removeFromEntry(i, listener);
}

void EventBroadcaster::clearListeners()
{
    csAutoLock lock(m_cs);
    if (m_deliveryDepth == 0)
    {
        m_registeredEvents.clear();
        return;
    }
    // Emptied in place: a delivery under way walks these lists.
    for (RegisteredEvent& entry : m_registeredEvents)
        for (IEventListener*& listener : entry.m_listeners)
            listener = nullptr;
    m_needsCompaction = true;
}

bool EventBroadcaster::isEventRegistered(u32 crc, const IEventListener* listener) const
{
    // Registrations may come from other threads: read under the lock.
    csAutoLock lock(m_cs);
    for (u32 i = 0; i < m_registeredEvents.size(); ++i)
    {
        const RegisteredEvent& entry = m_registeredEvents[i];
        // Exact match only: a listener registered under a base is not found when asked for with
        // the subclass.
        if (entry.m_eventCrc != crc)
            continue;
        // Null asks whether anyone is registered. It needs its own loop, as listHas would match
        // slots emptied during a delivery.
        if (!listener)
        {
            for (u32 j = 0; j < entry.m_listeners.size(); ++j)
                if (entry.m_listeners[j])
                    return true;
            return false;
        }
        return EventBroadcasterImpl::listHas(entry.m_listeners, listener);
    }
    return false;
}

// Returns a copy the caller can walk without the lock, leaving out emptied slots and entries with
// no listener left.
vector<EventBroadcaster::RegisteredEvent> EventBroadcaster::getRegisteredEvents() const
{
    csAutoLock lock(m_cs);
    vector<RegisteredEvent> copy;
    for (u32 i = 0; i < m_registeredEvents.size(); ++i)
    {
        RegisteredEvent live;
        live.m_eventCrc = m_registeredEvents[i].m_eventCrc;
        for (u32 j = 0; j < m_registeredEvents[i].m_listeners.size(); ++j)
            if (m_registeredEvents[i].m_listeners[j])
                live.m_listeners.push_back(m_registeredEvents[i].m_listeners[j]);
        if (!live.m_listeners.empty())
            copy.push_back(live);
    }
    return copy;
}

void EventBroadcaster::deliver(Event* event, IEventListener* only)
{
    csAutoLock lock(m_cs);
    if (!broadcastEventPreprocess(event))
        return;
    ++m_deliveryDepth;
    // Positions and lengths are read afresh at every step: a listener may
    // append entries or listeners (which this walk then reaches) and the
    // vectors may reallocate under it.
    for (u32 e = 0; e < m_registeredEvents.size(); ++e)
    {
        if (!event->IsClassCRC(m_registeredEvents[e].m_eventCrc))
            continue;
        // Set again for each matching entry, because a listener may have passed the same event
        // through another broadcaster, which puts its own address here.
        event->m_broadcaster = this;
        for (u32 i = 0; i < m_registeredEvents[e].m_listeners.size(); ++i)
        {
            IEventListener* listener = m_registeredEvents[e].m_listeners[i];
            if (!listener || (only && listener != only))
                continue;
            if (broadcastEventValidation(event, listener))
                listener->onEvent(event);
        }
    }
    // Deliveries can nest: an inner one brings the depth from 2 to 1 and must not compact, since
    // the outer walk still holds positions in these lists.
    if (--m_deliveryDepth == 0 && m_needsCompaction)
        compact();
    broadcastEventPostprocess(event);
}

void EventBroadcaster::broadcastEvent(Event* event)
{
    deliver(event, nullptr);
}

// The listener must be registered under a matching class; otherwise nobody receives the event.
void EventBroadcaster::castEvent(Event* event, IEventListener* listener)
{
    deliver(event, listener);
}

} // namespace QAN
