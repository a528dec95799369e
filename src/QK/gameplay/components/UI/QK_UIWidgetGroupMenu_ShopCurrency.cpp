/*
 * Registers a menu widget and its template for creation and serialization; the template's
 * createComponent builds the widget, whose SerializeImpl passes straight on to
 * QK_UIWidgetGroupMenu and adds no fields, so a new saved field would need its own line there.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ShopCurrency.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_ShopCurrency)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_ShopCurrency_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_ShopCurrency, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_ShopCurrency_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_ShopCurrency_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_ShopCurrency();
}

QK_UIWidgetGroupMenu_ShopCurrency::~QK_UIWidgetGroupMenu_ShopCurrency() = default;

void QK_UIWidgetGroupMenu_ShopCurrency::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
}

} // namespace QAN
