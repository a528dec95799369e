/*
 * Implements the timeline's event classes and makes them known to an object factory. One macro
 * gives each class its event definitions and a SerializeImpl that goes straight to Event, and
 * registerTimelineEvents then registers the same ten classes. A new event class of this kind needs
 * an entry in both lists.
 */
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"

#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

// Pointers and beats are meaningful only while the song plays: every timeline
// event cooks as a bare Event.
#define QK_TIMELINE_EVENT_AS_EVENT(ClassName)                              \
    QAN_IMPLEMENT_EVENT(ClassName)                                         \
    void ClassName::SerializeImpl(CSerializerObject* serializer, u32 flags) \
    {                                                                      \
        QAN_SERIALIZE_PARENT(Event);                                       \
    }

// Going straight to Event skips nothing that EventBeat would store, as its own SerializeImpl adds
// no fields. An event read into a new object therefore has its beats and item pointers at their
// defaults.
QK_TIMELINE_EVENT_AS_EVENT(EventBeat)
QK_TIMELINE_EVENT_AS_EVENT(QK_EventPictoClip)
QK_TIMELINE_EVENT_AS_EVENT(QK_EventKaraokeScoring_Region)
QK_TIMELINE_EVENT_AS_EVENT(QK_EventMoveClip_Begin)
QK_TIMELINE_EVENT_AS_EVENT(QK_EventMoveClip_End)
QK_TIMELINE_EVENT_AS_EVENT(QK_EventLyricClip_Begin)
QK_TIMELINE_EVENT_AS_EVENT(QK_EventLyricClip_End)
QK_TIMELINE_EVENT_AS_EVENT(QK_EventGoldClip_Begin)
QK_TIMELINE_EVENT_AS_EVENT(QK_EventPictoClip_Clear)
QK_TIMELINE_EVENT_AS_EVENT(QK_EventLyricClip_Clear)

#undef QK_TIMELINE_EVENT_AS_EVENT

void registerTimelineEvents(ObjectFactory& factory)
{
    factory.RegisterObject<EventBeat>();
    factory.RegisterObject<QK_EventPictoClip>();
    factory.RegisterObject<QK_EventKaraokeScoring_Region>();
    factory.RegisterObject<QK_EventMoveClip_Begin>();
    factory.RegisterObject<QK_EventMoveClip_End>();
    factory.RegisterObject<QK_EventLyricClip_Begin>();
    factory.RegisterObject<QK_EventLyricClip_End>();
    factory.RegisterObject<QK_EventGoldClip_Begin>();
    factory.RegisterObject<QK_EventPictoClip_Clear>();
    factory.RegisterObject<QK_EventLyricClip_Clear>();
}

} // namespace QAN
