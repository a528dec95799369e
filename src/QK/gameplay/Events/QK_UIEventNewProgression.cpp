/*
 * Registers the progression event and serializes only its Event part; the kind of change is left
 * out.
 */
#include "QK/gameplay/Events/QK_UIEventNewProgression.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_UIEventNewProgression)

void QK_UIEventNewProgression::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
