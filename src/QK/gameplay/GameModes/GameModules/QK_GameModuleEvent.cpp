/*
 * Keeps a module event's stream down to its Event base, so a deserialised one has no module or
 * screen set by this code.
 */
#include "QK/gameplay/GameModes/GameModules/QK_GameModuleEvent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_GameModuleEvent)

void QK_GameModuleEvent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
