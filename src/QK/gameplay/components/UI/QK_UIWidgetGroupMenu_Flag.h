#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

// A flag of the country page: a plain menu widget under a class of its own,
// by which the page finds its flags.
class QK_UIWidgetGroupMenu_Flag : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Flag, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
};

class QK_UIWidgetGroupMenu_Flag_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Flag_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Flag::GetClassCRCStatic(); }
};

} // namespace QAN
