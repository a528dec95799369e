/*
 * Registers the event's class implementation and serializes its Event base, adding no field of its
 * own to the data.
 */
#include "QK/gameplay/Events/QK_UIEventEnableWidgetGroupMenu.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_UIEventEnableWidgetGroupMenu)

void QK_UIEventEnableWidgetGroupMenu::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
