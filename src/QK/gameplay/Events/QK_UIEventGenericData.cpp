#include "QK/gameplay/Events/QK_UIEventGenericData.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_UIEventGenericData)

// The payload is a pointer of its sender's: nothing of it travels.
void QK_UIEventGenericData::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
