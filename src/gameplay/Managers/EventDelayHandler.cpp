/*
 * Holds events back and hands each to its receivers once their own delays have run out. queueEvent
 * fills the pending list; update moves that list into the active one, ages each entry and deletes
 * an event when its last receiver is gone.
 */
#include "gameplay/Managers/EventDelayHandler.h"

#include "core/memory/Memory.h"
#include "core/object/BaseObject.h"
#include "engine/events/Event.h"
#include "engine/picking/Pickable.h"

#include <new>

namespace QAN
{

EventDelayHandler* EventDelayHandler::s_instance = nullptr;

EventDelayHandler::EventDelayHandler()
{
    m_delayedEvents.reserve(10);
    m_delayedEvents_pending.reserve(10);
}

EventDelayHandler::~EventDelayHandler()
{
    reset();
}

void EventDelayHandler::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) EventDelayHandler();
}

void EventDelayHandler::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

void EventDelayHandler::queueEvent(Event* event, const vector<DelayedChild>& children)
{
    DelayedEvent entry;
    entry.m_event = event;
    entry.m_children = children;
    m_delayedEvents_pending.push_back(entry);
}

bool EventDelayHandler::DelayedEvent::update(f32 dt)
{
    m_timer += dt;
    for (u32 i = 0; i < m_children.size();)
    {
        // The comparison is strict: with a delay of 0.5 and steps of 0.25, the timer reaches 0.5
        // on the second update and delivery comes on the third.
        if (!(m_timer > m_children[i].m_delay))
        {
            ++i;
            continue;
        }
        BaseObject* object = m_children[i].m_ref.getObject();
        // The receiver leaves the list before it is called, and i stays put because the next one
        // has moved into its place. One that is not a Pickable is dropped without delivery.
        m_children.erase(m_children.begin() + i);
        if (auto* pickable = DynamicCast<Pickable>(static_cast<IRTTIObject*>(object)))
            pickable->onPickableEvent(m_event);
    }
    return m_children.empty();
}

void EventDelayHandler::update(f32 dt)
{
    for (const DelayedEvent& entry : m_delayedEvents_pending)
        m_delayedEvents.push_back(entry);
    m_delayedEvents_pending.clear();

    // Deliveries may queue more events, which only touch the pending list.
    for (u32 i = 0; i < m_delayedEvents.size();)
    {
        if (m_delayedEvents[i].update(dt))
        {
            deleteCategory(m_delayedEvents[i].m_event);
            m_delayedEvents.erase(m_delayedEvents.begin() + i);
        }
        else
        {
            ++i;
        }
    }
}

void EventDelayHandler::reset()
{
    for (DelayedEvent& entry : m_delayedEvents_pending)
        deleteCategory(entry.m_event);
    for (DelayedEvent& entry : m_delayedEvents)
        deleteCategory(entry.m_event);
    m_delayedEvents_pending.clear();
    m_delayedEvents.clear();
}

} // namespace QAN
