/*
 * Edits a text item through the platform keyboard. Validating the field saves the text box's
 * current text, opens the keyboard and raises m_waitingForKeyboard; Update then polls the
 * keyboard, copying what is typed into the box until the state is no longer open. That flag marks
 * the keyboard session as this field's own, so devalidation, scene deactivation and destruction
 * close the keyboard only while it is set.
 */
#include "gameplay/Components/UI/UIItemTextField.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/display/FontTextArea.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIItemTextField)
QAN_IMPLEMENT_CREATION(UIItemTextField, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(UIItemTextField_Template)
QAN_IMPLEMENT_CREATION(UIItemTextField_Template, mId_Serialization)

ActorComponent* UIItemTextField_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIItemTextField();
}

UIItemTextField::UIItemTextField() = default;

UIItemTextField::~UIItemTextField()
{
    // A field that goes while the keyboard is still its own leaves nothing open.
    if (m_waitingForKeyboard)
        if (InputAdapter* input = InputAdapter::getptr())
            input->VKeyboardClose(true);
}

void UIItemTextField::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIItemBasic);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_isPassword);
        QAN_SERIALIZE_MEMBER(m_dialogMaxChar);
        QAN_SERIALIZE_MEMBER(m_dialogNameRaw);
        QAN_SERIALIZE_MEMBER(m_dialogLoc);
        FontTextArea::serializeEnumInRange(serializer, m_inputStyle, VK_style_full, VK_style_email, "keyboard style");
    }
    // Runs whether or not the flag test passed, to pair with meetsConditionFlags.
    serializer->closeCondition();
}

bool UIItemTextField::onValidate(int validate, int)
{
    InputAdapter* input = InputAdapter::getptr();
    if (!validate)
    {
        // A zero validate withdraws the validation. The flag drops before the close, so Update
        // stops polling and the box keeps the text last mirrored.
        if (m_waitingForKeyboard)
        {
            m_waitingForKeyboard = 0;
            if (input)
                input->VKeyboardClose(false);
        }
        return true;
    }
    if (!input || !input->VKeyboardIsAvailable())
        return false;
    VKeyboardOpenParams params;
    params.m_style = m_inputStyle;
    params.m_textDialog = m_dialogNameRaw;
    params.m_password = m_isPassword;
    params.m_textMaxSize = m_dialogMaxChar;
    if (UITextBox* box = getTextBox())
    {
        // A password field opens with an empty default instead of its current text, but that text
        // is still saved below so that cancelling can bring it back.
        params.m_textDefault = m_isPassword ? String8() : box->getText();
        m_originalText = box->getText();
        m_originalIsPlain = box->isPlainText();
        box->m_textArea.setIsPassword(m_isPassword != 0);
    }
    else
    {
        m_originalText.clear();
    }
    m_waitingForKeyboard = 1;
    input->VKeyboardOpen(params);
    return true;
}

void UIItemTextField::Update(f32 dt)
{
    UIItemBasic::Update(dt);
    if (!m_waitingForKeyboard)
        return;
    InputAdapter* input = InputAdapter::getptr();
    if (!input)
    {
        m_waitingForKeyboard = 0;
        return;
    }
    const VKeyboardState state = input->VKeyboardGetCurrentState();
    // Only the flag drops here; the method goes on, so the update that first sees the keyboard
    // closed still takes the final text or restores the old one.
    if (state != VK_state_open)
        m_waitingForKeyboard = 0;
    UITextBox* box = getTextBox();
    if (!box)
        return;
    if (state == VK_state_canceled)
    {
        if (m_originalIsPlain)
            box->setPlainText(m_originalText);
        else
            box->setText(m_originalText, 0);
        return;
    }
    const String8& typed = input->VKeyboardGetText();
    // Equal text is still rewritten when the box is not plain, because typed characters must not
    // be read as markup.
    if (!(typed == box->getText()) || !box->isPlainText())
        box->setPlainText(typed);
}

void UIItemTextField::onSceneInactive()
{
    UIItemBasic::onSceneInactive();
    if (!m_waitingForKeyboard)
        return;
    if (InputAdapter* input = InputAdapter::getptr())
        input->VKeyboardClose(true);
    m_waitingForKeyboard = 0;
}

} // namespace QAN
