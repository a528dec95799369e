#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

// The shop's currency panel: a menu widget of its own name, so that scenes
// can place it; it behaves as any menu widget.
class QK_UIWidgetGroupMenu_ShopCurrency : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_ShopCurrency, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIWidgetGroupMenu_ShopCurrency() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
};

class QK_UIWidgetGroupMenu_ShopCurrency_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_ShopCurrency_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_ShopCurrency::GetClassCRCStatic(); }
};

} // namespace QAN
