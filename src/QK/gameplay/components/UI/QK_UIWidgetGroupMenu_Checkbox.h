#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/strings/String8.h"

namespace QAN
{

// The menu widget with an on/off value. Its pressed states are Checked and
// Unchecked, entered by the value it has; releasing flips the value, tells
// the page and broadcasts the change, and the way out of the pressed state
// plays "CHECKED" or "UNCHECKED". A box naming a radio group asks that group
// to adopt it on its first activation.
class QK_UIWidgetGroupMenu_Checkbox : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Checkbox, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    static constexpr const char* s_noRadio = "No_RadioButton";

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onBecomeActive() override;
    void onElementsReady() override;
    // Selected, asked from a state that is not pressed, becomes the pressed
    // state of the current value.
    void changeState(EWidgetStateID id) override;
    void triggerValidate(unsigned int player) override;
    void initializeStates() override;

    // Shows the value without telling anyone; a box that is switched off
    // stays disabled.
    void setChecked(int checked);
    int isChecked() const { return m_checked; }

    int m_checked = 0;
    int m_init = 0;
    int m_register = 0;
    String8 m_radioTag = String8(s_noRadio);

private:
    // Through the pressed state of the other value, so the label of this
    // one plays, then back to rest.
    void showValue(int checked);
};

class QK_UIWidgetGroupMenu_Checkbox_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Checkbox_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Checkbox::GetClassCRCStatic(); }
};

} // namespace QAN
