/*
 * Gives the engine's event classes their cooked form and makes them known to an object factory. A
 * SerializeImpl first hands the Event part to the parent and then passes any fields of its own in
 * a fixed order. The same code serves reading and writing, so changing that order changes the
 * cooked layout. EventSoundCommand is not plain data like the rest: it holds pointers and tracks
 * whether it must free them.
 */
#include "engine/events/EngineEvents.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

#include <new>

namespace QAN
{

namespace EngineEventsImpl
{
// Ids travel as their u32 hash, flags as 32-bit integers.
void serializeId(CSerializerObject* serializer, StringID& id)
{
    // The local lets one path serve both directions: writing leaves it as it was and the id is
    // rebuilt unchanged, while reading replaces it and the id takes the new hash.
    u32 value = id.getId();
    serializer->Serialize(nullptr, value);
    id = StringID(value);
}

void serializeRef(CSerializerObject* serializer, ObjectRef& ref)
{
    u32 value = ref.getValue();
    serializer->Serialize(nullptr, value);
    ref = ObjectRef(value);
}
} // namespace EngineEventsImpl

// Classes whose fields are all filled at run time cook only the Event part.
#define QAN_IMPLEMENT_EVENT_BASE_ONLY(ClassName)                              \
    QAN_IMPLEMENT_EVENT(ClassName)                                            \
    void ClassName::SerializeImpl(CSerializerObject* serializer, u32 flags)   \
    {                                                                         \
        QAN_SERIALIZE_PARENT(Event);                                          \
    }

// Eight bytes follow the Event part: m_activated, then m_activator. m_toggle and
// m_fromRetriggerOnCheckpoint are not cooked, so a load leaves them at whatever the object held.
QAN_IMPLEMENT_EVENT(EventTrigger)
void EventTrigger::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_activated);
    EngineEventsImpl::serializeRef(serializer, m_activator);
}

QAN_IMPLEMENT_EVENT(EventTeleport)
void EventTeleport::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_applyPosAndAngle);
}

QAN_IMPLEMENT_EVENT(QK_UIEventKaraokeMicrophone)
void QK_UIEventKaraokeMicrophone::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_micEnabled);
}

QAN_IMPLEMENT_EVENT(EventPause)
void EventPause::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_pause);
}

QAN_IMPLEMENT_EVENT(EventDisableCollision)
void EventDisableCollision::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_disable);
}

QAN_IMPLEMENT_EVENT_BASE_ONLY(EventTeleportToCheckpoint)

QAN_IMPLEMENT_EVENT_BASE_ONLY(EventAnimChanged)

QAN_IMPLEMENT_EVENT(EventSetFloatInput)
void EventSetFloatInput::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    EngineEventsImpl::serializeId(serializer, m_inputName);
    QAN_SERIALIZE_MEMBER(m_inputValue);
}

// Eleven four-byte fields, 44 bytes after the Event part. A load replaces the defaults the
// constructor set through invalidate(), the "music" bus included.
QAN_IMPLEMENT_EVENT(EventPlayMusic)
void EventPlayMusic::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    EngineEventsImpl::serializeId(serializer, m_name);
    QAN_SERIALIZE_MEMBER(m_metronomeType);
    EngineEventsImpl::serializeId(serializer, m_nodeName);
    QAN_SERIALIZE_MEMBER(m_fadeInTime);
    QAN_SERIALIZE_MEMBER(m_fadeOutTime);
    QAN_SERIALIZE_MEMBER(m_volume);
    QAN_SERIALIZE_MEMBER(m_playOnNext);
    QAN_SERIALIZE_MEMBER(m_stopAndPlay);
    QAN_SERIALIZE_MEMBER(m_offsetTime);
    EngineEventsImpl::serializeId(serializer, m_busName);
    QAN_SERIALIZE_MEMBER(m_delay);
}

QAN_IMPLEMENT_EVENT(EventStopMusic)
void EventStopMusic::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    EngineEventsImpl::serializeId(serializer, m_name);
}

QAN_IMPLEMENT_EVENT(EventSetUintInput)
void EventSetUintInput::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    EngineEventsImpl::serializeId(serializer, m_inputName);
    QAN_SERIALIZE_MEMBER(m_inputValue);
}

QAN_IMPLEMENT_EVENT(EventDie)
void EventDie::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_disableOnly);
}

// Also runs from the constructor, so a new event already targets "music" although m_busName has no
// initialiser in the class. m_volume is left alone: a request reused after asking for -6 dB still
// asks for -6 dB until the sender sets it again.
void EventPlayMusic::invalidate()
{
    m_name = StringID();
    m_metronomeType = StringID::InvalidId;
    m_nodeName = StringID();
    m_fadeInTime = 0.f;
    m_fadeOutTime = 0.f;
    m_playOnNext = 0xFFFFFFFFu;
    m_stopAndPlay = 1;
    m_offsetTime = 0.f;
    m_busName = StringID("music");
    m_delay = 0.f;
}

QAN_IMPLEMENT_EVENT_BASE_ONLY(EventMovieEnd)

QAN_IMPLEMENT_EVENT_BASE_ONLY(EventUiMask)

QAN_IMPLEMENT_EVENT_BASE_ONLY(EventQueryBackgroundBoxResizeAllowed)

QAN_IMPLEMENT_EVENT_BASE_ONLY(EventGroupAction)

QAN_IMPLEMENT_EVENT(EventBusMix)
void EventBusMix::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    EngineEventsImpl::serializeId(serializer, m_name);
    QAN_SERIALIZE_MEMBER(m_activate);
    // The mix goes last, as a nested object with fields of its own.
    QAN_SERIALIZE_OBJECT(m_busMix);
}

QAN_IMPLEMENT_EVENT(EventSetBusVolume)
void EventSetBusVolume::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    EngineEventsImpl::serializeId(serializer, m_bus);
    QAN_SERIALIZE_MEMBER(m_volume);
    QAN_SERIALIZE_MEMBER(m_time);
}

QAN_IMPLEMENT_EVENT(EventSetBusFilter)
void EventSetBusFilter::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    EngineEventsImpl::serializeId(serializer, m_bus);
    QAN_SERIALIZE_MEMBER(m_frequency);
    QAN_SERIALIZE_MEMBER(m_filterType);
}

QAN_IMPLEMENT_EVENT(EventSetBusPitch)
void EventSetBusPitch::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    EngineEventsImpl::serializeId(serializer, m_bus);
    QAN_SERIALIZE_MEMBER(m_pitch);
}

QAN_IMPLEMENT_EVENT(EventSetReverbOnAux)
void EventSetReverbOnAux::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_aux);
    QAN_SERIALIZE_MEMBER(m_time);
    QAN_SERIALIZE_OBJECT(m_params);
}

QAN_IMPLEMENT_EVENT(EventSetBusAuxFactor)
void EventSetBusAuxFactor::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    EngineEventsImpl::serializeId(serializer, m_bus);
    QAN_SERIALIZE_MEMBER(m_aux);
    QAN_SERIALIZE_MEMBER(m_factor);
}

// Frees only commands this event read for itself. Pointers that other code pushed into an event
// that was never loaded are left alone, as m_ownsCommands starts false.
QAN_IMPLEMENT_EVENT(EventSoundCommand)
EventSoundCommand::~EventSoundCommand()
{
    releaseCommands();
}

// The flag covers the whole list: when it is set, a pointer appended after the load is deleted
// too. Resetting both list and flag makes a second call do nothing, which matters because the
// destructor calls this again after a failed read.
void EventSoundCommand::releaseCommands()
{
    if (m_ownsCommands)
        for (SoundCommand* command : m_commands)
            deleteCategory(command);
    m_commands.clear();
    m_ownsCommands = false;
}

void EventSoundCommand::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    // Commands from an earlier load must go before the container is refilled, while m_ownsCommands
    // still describes them.
    if (serializer->isReading())
        releaseCommands();
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_commands, &SoundCommand::getFactory());
    if (serializer->isReading())
    {
        // Load-in-place commands live inside the loaded block, so they must not be deleted one by
        // one. The flag is set before the error check so that a failed read still frees the
        // commands it did create.
        m_ownsCommands = !serializer->m_allocator.isLoadInPlace();
        if (serializer->hasError())
            releaseCommands();
    }
}

// A new event class needs a line here as well as its serialization above, or this factory does not
// know it. When this factory is the one published to broadcasters, derivesFrom also needs these
// entries to relate a class to its bases.
void registerEngineEvents(ObjectFactory& factory)
{
    factory.RegisterObject<Event>();
    factory.RegisterObject<EventTrigger>();
    factory.RegisterObject<EventTeleport>();
    factory.RegisterObject<EventPause>();
    factory.RegisterObject<EventDisableCollision>();
    factory.RegisterObject<QK_UIEventKaraokeMicrophone>();
    factory.RegisterObject<EventTeleportToCheckpoint>();
    factory.RegisterObject<EventAnimChanged>();
    factory.RegisterObject<EventSetFloatInput>();
    factory.RegisterObject<EventPlayMusic>();
    factory.RegisterObject<EventStopMusic>();
    factory.RegisterObject<EventSetUintInput>();
    factory.RegisterObject<EventDie>();
    factory.RegisterObject<EventMovieEnd>();
    factory.RegisterObject<EventUiMask>();
    factory.RegisterObject<EventQueryBackgroundBoxResizeAllowed>();
    factory.RegisterObject<EventGroupAction>();
    factory.RegisterObject<EventBusMix>();
    factory.RegisterObject<EventSetBusVolume>();
    factory.RegisterObject<EventSetBusFilter>();
    factory.RegisterObject<EventSetBusPitch>();
    factory.RegisterObject<EventSetReverbOnAux>();
    factory.RegisterObject<EventSetBusAuxFactor>();
    factory.RegisterObject<EventSoundCommand>();
}

} // namespace QAN
