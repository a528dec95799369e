/*
 * A signal without fields of its own: the Event base is all there is to serialize.
 */
#include "QK/gameplay/Events/QK_TerminateLiveControlRegulationEvent.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_TerminateLiveControlRegulationEvent)

void QK_TerminateLiveControlRegulationEvent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
