/*
 * Reads and writes the three camera events and registers their classes with an object factory.
 * Each event serializes its Event base first and then its own fields, with the same code for both
 * directions.
 */
#include "engine/actors/components/Camera/CameraEvents.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

#include <new>

namespace QAN
{

namespace CameraEventsImpl
{
// The enum travels as a u32 and is written back only on reading. A stored value above
// ACTION_UNREGISTER, such as 7, becomes ACTION_NONE, so the manager skips it.
void serializeAction(CSerializerObject* serializer, EventRegisterCameraSubject::Action& action)
{
    u32 value = action;
    serializer->Serialize(nullptr, value);
    if (serializer->isReading())
        action = value <= EventRegisterCameraSubject::ACTION_UNREGISTER ? EventRegisterCameraSubject::Action(value)
                                                                       : EventRegisterCameraSubject::ACTION_NONE;
}
} // namespace CameraEventsImpl

QAN_IMPLEMENT_EVENT(EventCameraShake)
void EventCameraShake::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_shakeName);
}

QAN_IMPLEMENT_EVENT(EventCameraIgnoreShake)
void EventCameraIgnoreShake::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_ignoreShakeValue);
}

QAN_IMPLEMENT_EVENT(EventRegisterCameraSubject)
void EventRegisterCameraSubject::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    CameraEventsImpl::serializeAction(serializer, m_actionActivator);
    CameraEventsImpl::serializeAction(serializer, m_actionChildren);
    // The reference is stored as its plain number; rebuilding it from the local matters on reading
    // and changes nothing on writing.
    u32 activator = m_activator.getValue();
    QAN_SERIALIZE_MEMBER(activator);
    m_activator = ObjectRef(activator);
    QAN_SERIALIZE_MEMBER(m_delay);
}

void registerCameraEvents(ObjectFactory& factory)
{
    factory.RegisterObject<EventCameraShake>();
    factory.RegisterObject<EventCameraIgnoreShake>();
    factory.RegisterObject<EventRegisterCameraSubject>();
}

} // namespace QAN
