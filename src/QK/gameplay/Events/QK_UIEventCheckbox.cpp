/*
 * Implements the three events between checkboxes and radio groups: a box registers with a group, a
 * box's value changes, a group's choice changes. All three serialize their Event base alone.
 */
#include "QK/gameplay/Events/QK_UIEventCheckbox.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_UIEventCheckboxChanged)
QAN_IMPLEMENT_EVENT(QK_UIEventRadioButtonRegister)
QAN_IMPLEMENT_EVENT(QK_UIEventRadioButtonChanged)

void QK_UIEventCheckboxChanged::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

void QK_UIEventRadioButtonRegister::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

void QK_UIEventRadioButtonChanged::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
