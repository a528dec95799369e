#pragma once

#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "core/strings/LocalisationId.h"
#include "gameplay/Components/UI/UIItemBasic.h"
#include "gameplay/Components/UI/UIItemBasic_Template.h"

namespace QAN
{

// An item whose text is typed on the virtual keyboard. Validating it opens
// the keyboard with the field's settings; while the keyboard is open the
// text box mirrors what is typed (as plain text, never markup); closing
// keeps the text, cancelling restores the text the field had.
class UIItemTextField : public UIItemBasic
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIItemTextField, UIItemBasic)
    QAN_DECLARE_CREATION()

public:
    UIItemTextField();
    ~UIItemTextField() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void Update(f32 dt) override;
    void onSceneInactive() override;
    bool onValidate(int validate, int controllerId) override;

    int m_isPassword = 0;
    int m_waitingForKeyboard = 0;
    String8 m_dialogName;
    String8 m_dialogNameRaw;
    String8 m_originalText;
    LocalisationId m_dialogLoc;
    VKeyboardStyle m_inputStyle = VK_style_full;
    u32 m_dialogMaxChar = 0xFFFFFFFFu;

private:
    // A restored text keeps the kind it had: cooked text may carry markup.
    bool m_originalIsPlain = false;
};

class UIItemTextField_Template : public UIItemBasic_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIItemTextField_Template, UIItemBasic_Template)
    QAN_DECLARE_CREATION()

public:
    UIItemTextField_Template() = default;
    ~UIItemTextField_Template() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIItemTextField::GetClassCRCStatic(); }
};

} // namespace QAN
