/*
 * Owns one event for the brick's start and one for its stop, and broadcasts each at its moment
 * while keeping it for the next time.
 */
#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"

#include "engine/events/Event.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

QK_EventLauncherBrick::~QK_EventLauncherBrick()
{
    for (Event*& event : m_events)
    {
        if (event)
            deleteCategory(event);
        event = nullptr;
    }
}

void QK_EventLauncherBrick::setEvent(EventLauncherType type, Event* event)
{
    // Deleting first avoids a leak, but pointers got earlier from addEvent or getEvent for this
    // type become invalid.
    if (m_events[type])
        deleteCategory(m_events[type]);
    m_events[type] = event;
}

void QK_EventLauncherBrick::send(EventLauncherType type)
{
    if (m_broadcaster && m_events[type])
        m_broadcaster->broadcastEvent(m_events[type]);
}

void QK_EventLauncherBrick::startBrick()
{
    send(OnStart);
}

void QK_EventLauncherBrick::stopBrick()
{
    send(OnStop);
}

String8 QK_EventLauncherBrick::getBrickInfos() const
{
    String8 infos = m_eventsName[OnStart];
    infos += " | ";
    infos += m_eventsName[OnStop];
    return infos;
}

} // namespace QAN
