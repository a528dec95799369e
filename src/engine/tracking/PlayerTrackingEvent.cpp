#include "engine/tracking/PlayerTrackingEvent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/StringID.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(PlayerTrackingEvent)

PlayerTrackingEvent::PlayerTrackingEvent(const String8& typeName)
{
    setEventType(typeName);
}

PlayerTrackingEvent::~PlayerTrackingEvent() = default;

// Only the base event's part is stored: the values live for one broadcast.
void PlayerTrackingEvent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

void PlayerTrackingEvent::setEventType(const String8& typeName)
{
    m_typeName = typeName;
    m_type = StringID(typeName).getId();
}

void PlayerTrackingEvent::addValue(const String8& name, const VarType& value)
{
    // The copy keeps the hash only, so listeners match values by id.
    VarType named(value);
    named.m_statType = StringID(name).getId();
    m_varTypes.push_back(named);
}

void PlayerTrackingEvent::add(const String8& name, s32 value)
{
    addValue(name, VarType(value));
}

void PlayerTrackingEvent::add(const String8& name, f32 value)
{
    addValue(name, VarType(value));
}

} // namespace QAN
