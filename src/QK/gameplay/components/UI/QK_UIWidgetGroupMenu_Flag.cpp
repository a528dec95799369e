/*
 * Registers the flag widget and its template for creation and serialization, and lets the template
 * build the widget, which gets no behaviour of its own here.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Flag.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Flag, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Flag_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Flag)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Flag_Template)

ActorComponent* QK_UIWidgetGroupMenu_Flag_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Flag();
}

} // namespace QAN
