/*
 * Defines how gameplay events pass through the serializer: the parent's part goes first, then the
 * event's own members in a fixed order. Events whose fields are filled at run time share one macro
 * that handles the Event part alone. A separate function makes the tablet events known to an
 * object factory.
 */
#include "gameplay/Events/GameplayEvents.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

#include <new>

namespace QAN
{

// The cooked order puts the pause flag before the destroy flag, unlike the
// declaration.
QAN_IMPLEMENT_EVENT(EventShow)
void EventShow::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_alpha);
    QAN_SERIALIZE_MEMBER(m_transitionTime);
    // The colour is serialized whether or not the override flag is set, so the layout does not
    // depend on the flag's value.
    QAN_SERIALIZE_MEMBER(m_overrideColor);
    QAN_SERIALIZE_MEMBER(m_newColor);
    QAN_SERIALIZE_MEMBER(m_pauseOnEnd);
    QAN_SERIALIZE_MEMBER(m_destroyOnEnd);
}

// Has no fields of its own; its arrival is the whole message.
QAN_IMPLEMENT_EVENT(EventReset)
void EventReset::SerializeImpl(CSerializerObject* serializer, u32 flags) { QAN_SERIALIZE_PARENT(Event); }

QAN_IMPLEMENT_EVENT(EventInstructionDialog)
void EventInstructionDialog::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    // m_isPrepare, m_widthTextAreaMax and m_isProcessed are left out, so a newly built event that
    // is read from data keeps their defaults of 0, 2 and 0 until code sets them.
    QAN_SERIALIZE_MEMBER(m_text);
    QAN_SERIALIZE_MEMBER(m_mood);
    QAN_SERIALIZE_MEMBER(m_sizeText);
    QAN_SERIALIZE_MEMBER(m_offset);
    QAN_SERIALIZE_MEMBER(m_durationMin);
}

EventPlayerModeChanged::~EventPlayerModeChanged() = default;

// The trigger part writes the activated flag and the activator itself.
QAN_IMPLEMENT_EVENT(EventPlayerModeChanged)
void EventPlayerModeChanged::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(EventTrigger);
    // m_previousMode is not serialized: a newly built event read from data holds 0xFFFFFFFF there
    // until setPreviousMode is called.
    QAN_SERIALIZE_MEMBER(m_mode);
}

// The run-time-only events write nothing beyond the base's sender.
#define QAN_GAMEPLAY_EVENT_BASE_ONLY(ClassName)                                 \
    QAN_IMPLEMENT_EVENT(ClassName)                                              \
    void ClassName::SerializeImpl(CSerializerObject* serializer, u32 flags)     \
    {                                                                           \
        QAN_SERIALIZE_PARENT(Event);                                            \
    }

// Fields declared by these classes are not carried through the serializer. A new EventPlayFX read
// from data, for example, has its default m_play of 1 and no position in use. Some hold raw
// pointers, such as m_broadcastEvent and m_shape, which mean something only while the sender's
// objects live. A class that needs a cooked field has to leave this list and get its own
// SerializeImpl.
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventInstructionDialogIsFinish)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventAccelDialog)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventBreakDialog)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventQueryReadyForDialog)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventPlayFX)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventQueryIsPlayingFX)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventVirtualLinkBroadcast)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventQueryWaterInfluence)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventFluidCollisionPolylineChanged)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventStickOnPolyline)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventSwiming)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventSwimingPlouf)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventStringWaveGenerator)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventAnimUpdated)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventQueryPosition)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventStimNotify)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventStim)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventDRCTapped)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventDRCSwiped)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventDRCSwipeEnd)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventDRCHold)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventQueryAnchorTransform)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventDRCInteract)
QAN_GAMEPLAY_EVENT_BASE_ONLY(EventRequestDRCInteract)

#undef QAN_GAMEPLAY_EVENT_BASE_ONLY

void registerTabletEvents(ObjectFactory& factory)
{
    // Covers the seven tablet events only; the other events in this file are not registered here.
    // A new tablet event needs its own line for this function to make it known to the factory.
    factory.RegisterObject<EventDRCTapped>();
    factory.RegisterObject<EventDRCSwiped>();
    factory.RegisterObject<EventDRCSwipeEnd>();
    factory.RegisterObject<EventDRCHold>();
    factory.RegisterObject<EventQueryAnchorTransform>();
    factory.RegisterObject<EventDRCInteract>();
    factory.RegisterObject<EventRequestDRCInteract>();
}

} // namespace QAN
