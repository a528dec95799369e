#pragma once

#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class QK_UIWidgetGroupMenu_Checkbox;

// Makes the checkboxes that name it mutually exclusive: they join by event,
// report each change by event, and the group unchecks the option that was
// checked before and broadcasts which option replaced which. It owns none of
// them: an option whose actor went away is skipped.
class QK_UIRadioButton : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIRadioButton, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIRadioButton() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return false; }
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;

    bool isCheckedAtLeastOne() const;
    // The options still alive, in registration order.
    vector<QK_UIWidgetGroupMenu_Checkbox*> getOptions() const;

    String8 m_radioName = String8("No_Name");
    vector<QK_UIWidgetGroupMenu_Checkbox*> m_radioOptions;
    int m_forbidUnchecked = 1;

private:
    // The actors of the options, beside them, to tell a live option from one
    // whose actor was destroyed.
    vector<ObjectRef> m_optionActors;
    bool m_listening = false;
};

class QK_UIRadioButton_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIRadioButton_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIRadioButton::GetClassCRCStatic(); }
};

} // namespace QAN
