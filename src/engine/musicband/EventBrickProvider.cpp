/*
 * Serializes the parent event alone, so provider, scene, track type and kind exist only in memory.
 */
#include "engine/musicband/EventBrickProvider.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(EventBrickProvider)

void EventBrickProvider::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
