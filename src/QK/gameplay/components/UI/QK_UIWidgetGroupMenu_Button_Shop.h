#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"

namespace QAN
{

// The main menu's shop button: the shop's music starts while it is lit, and
// choosing it tells tracking the shop was opened from the song selection.
class QK_UIWidgetGroupMenu_Button_Shop : public QK_UIWidgetGroupMenu_Button_Home
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Button_Shop, QK_UIWidgetGroupMenu_Button_Home)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIWidgetGroupMenu_Button_Shop() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void triggerTransition(EWidgetStateID source, EWidgetStateID target) override;
    void triggerValidate(unsigned int player) override;
};

class QK_UIWidgetGroupMenu_Button_Shop_Template : public QK_UIWidgetGroupMenu_Button_Home_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Button_Shop_Template, QK_UIWidgetGroupMenu_Button_Home_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Button_Shop::GetClassCRCStatic(); }
};

} // namespace QAN
