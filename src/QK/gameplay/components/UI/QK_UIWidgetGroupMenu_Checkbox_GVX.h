#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

// The dance floor's checkbox: its check state sticks (a checked box keeps
// its look under cursors, focus and presses until it is unchecked) and it
// can be locked, when it refuses every change of look but still stores the
// value it is given. The theme selection sets it.
class QK_UIWidgetGroupMenu_Checkbox_GVX : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Checkbox_GVX, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onElementsReady() override;
    void changeState(EWidgetStateID id) override;
    void initializeStates() override;

    void setChecked(int checked);
    void setLocked(int locked) { m_locked = locked; }
    EWidgetStateID getCurrentStateID() const;

    int m_checked = 0;
    int m_locked = 0;
};

class QK_UIWidgetGroupMenu_Checkbox_GVX_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Checkbox_GVX_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Checkbox_GVX::GetClassCRCStatic(); }
};

} // namespace QAN
