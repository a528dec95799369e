#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_EventMoveFeedback)

void QK_EventMoveFeedback::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The feedback lives only while it is delivered: nothing of it is cooked.
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
