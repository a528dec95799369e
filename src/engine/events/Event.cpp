/*
 * Serializes and creates the base event: only the sender is cooked, while the broadcaster and the
 * network flag stay run-time state.
 */
#include "engine/events/Event.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <new>

namespace QAN
{

Event::~Event() = default;

QAN_IMPLEMENT_SERIALIZE(Event)

void Event::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    // Writing leaves the local unchanged, so rebuilding the reference matters only when reading.
    u32 sender = m_sender.getValue();
    QAN_SERIALIZE_MEMBER(sender);
    m_sender = ObjectRef(sender);
}

IRTTIObject* Event::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

IRTTIObject* Event::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) Event();
}

IRTTIObject* Event::CreatePlacementNewObjectStatic(char* where)
{
    return where ? ::new (where) Event() : nullptr;
}

} // namespace QAN
