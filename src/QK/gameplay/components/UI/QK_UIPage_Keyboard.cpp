/*
 * Collects text key by key for a player's name or a parental code. m_text is the shared buffer:
 * clicks append to it or shorten it, and the result is shown in the name field or, for a code, in
 * four boxes of one character each. m_driver chooses between these paths, and with the keyboard
 * type it is read as soon as the entry begins, so both must be set before that. confirmKeyboard
 * ends the input by broadcasting an event to the game modules.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Keyboard.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIProfilePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Keyboard, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Keyboard_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Keyboard)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Keyboard_Template)

namespace QK_UIPage_KeyboardImpl
{

// The position is that of the character in the code: box 0 shows the first one typed.
constexpr const char* CODE_BOXES[QK_UIPage_Keyboard::PARENTAL_CODE_LENGTH] = {"textbox_code0", "textbox_code1",
                                                                               "textbox_code2", "textbox_code3"};

} // namespace QK_UIPage_KeyboardImpl

QK_UIPage_Keyboard::QK_UIPage_Keyboard() { m_inputLevel = PageInputLevel_Keyboard; }

// Looked up by name at each use. A missing actor or component gives null, which callers take as a
// box this page doesn't have.
UITextBox* QK_UIPage_Keyboard::textBox(const char* name) const
{
    Actor* actor = getActorFromFriendly(String8(name));
    return actor ? actor->GetComponent<UITextBox>() : nullptr;
}

void QK_UIPage_Keyboard::showLoc(const char* name, u32 textId) const
{
    if (UITextBox* box = textBox(name))
        box->setLoc(LocalisationId(textId));
}

void QK_UIPage_Keyboard::onEnterBegin()
{
    m_waitBackButton = true;
    QK_UIPage::onEnterBegin();
    // The enter tape of a numeric keyboard differs; a page without it
    // enters at once.
    playPageAnim(String8(m_keyboardType == NUMERIC ? "ENTER_FORWARD_NUM" : "ENTER_FORWARD"), Transition_Enter, true);
    // Passing 0 shows the remembered explanation again, which replaces a wrong-code message left
    // from an earlier visit.
    setDefaultExplanation(0);
    if (m_driver == None && isEditingDancercard())
    {
        // Editing a card: its name first, then the name as the player left
        // it when he comes back within the same edit.
        const QK_Dancercard* card = editedDancercard();
        if (m_text.isEmpty() && card)
            setDefaultText(card->m_name);
        enableContinue(true);
        setDefaultText(m_text);
        return;
    }
    // A new card's name, like a parental code, starts empty at every entry.
    m_text.clear();
    if (m_driver == ParentControl)
        setTextParental();
    setDefaultText(m_text);
    enableContinue(false);
}

void QK_UIPage_Keyboard::onExitBegin()
{
    onExitBeginCommon();
    playPageAnim(String8(m_keyboardType == NUMERIC ? "EXIT_FORWARD_NUM" : "EXIT_FORWARD"), Transition_Exit, true);
}

void QK_UIPage_Keyboard::onExitEnd()
{
    // A code must not outlive the visit, whereas a name stays in m_text so that onEnterBegin can
    // show it again within the same edit.
    if (m_driver == ParentControl)
        m_text.clear();
    setTextParental();
    QK_UIPage::onExitEnd();
}

void QK_UIPage_Keyboard::OnButtonClick(const Actor* button, u32 /*player*/)
{
    const QK_UIWidgetGroupMenu* widget = button ? button->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
    if (!widget)
        return;
    // A key types what its own label shows, so new keys need no table here. A widget with neither
    // a letter box nor an erase element is ignored.
    const Actor* letter = widget->getElementByFlag(String8("letter"));
    if (const UITextBox* box = letter ? letter->GetComponent<UITextBox>() : nullptr)
        processKey(box->getText());
    else if (widget->getElementByFlag(String8("erase")))
        processCtrlKey(ERASE);
}

void QK_UIPage_Keyboard::processKey(const String8& key) { appendText(key); }

void QK_UIPage_Keyboard::appendText(const String8& key)
{
    if (key.isEmpty())
        return;
    // One character is taken per click: a key labelled "AB" would type "A".
    const char typed = key.cStr()[0];
    if (m_driver == ParentControl)
    {
        // Once four characters are in, further keys change nothing.
        if (m_text.getLen() < PARENTAL_CODE_LENGTH)
        {
            m_text += typed;
            setTextParental();
        }
    }
    else if (UITextBox* field = textBox("ui_menu_keyboard_name"))
    {
        // The limit is measured on the text in the field, not on m_text.
        if (field->getText().getLen() < m_maxCharacter)
        {
            m_text += typed;
            field->setText(m_text, 0);
        }
    }
    enableContinue(!m_text.isEmpty());
}

void QK_UIPage_Keyboard::processCtrlKey(CtrlKey key)
{
    UITextBox* field = textBox("ui_menu_keyboard_name");
    if (key != ERASE || !field)
        return;
    if (m_driver == ParentControl)
    {
        // The empty test keeps the length from going below zero. From "123" the first two
        // characters are copied.
        if (!m_text.isEmpty())
            m_text = String8(m_text.cStr(), m_text.getLen() - 1);
        setTextParental();
        // The first erase after a refused code brings the page's own explanation back.
        if (m_bWrongCodeMessageDisplayed)
        {
            setDefaultExplanation(0);
            m_bWrongCodeMessageDisplayed = 0;
        }
        return;
    }
    if (!field->getText().isEmpty())
        eraseLastCharacter(field);
}

void QK_UIPage_Keyboard::eraseLastCharacter(UITextBox* field)
{
    if (!field)
        return;
    // The copy keeps the characters available while setText replaces the field's text. Field and
    // buffer are then shortened separately, each behind its own empty test.
    const String8 shown = field->getText();
    if (!shown.isEmpty())
        field->setText(String8(shown.cStr(), shown.getLen() - 1), 0);
    if (!m_text.isEmpty())
        m_text = String8(m_text.cStr(), m_text.getLen() - 1);
    if (m_text.isEmpty())
        enableContinue(false);
}

void QK_UIPage_Keyboard::confirmKeyboard()
{
    QK_UIEventBase event;
    if (m_eventTag.isValid())
    {
        event.m_Tag = m_eventTag;
        // A parental code has been checked by now: its listeners only need
        // to hear it was accepted, so the code itself goes nowhere.
        if (m_driver != ParentControl)
            event.m_UserData = m_text;
    }
    if (m_driver == ParentControl)
        m_text.clear();
    // The event goes out even without a valid tag, then with neither tag nor text filled in here.
    // It is a local, so the pointer holds only for the duration of this call.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->broadcastEvent(&event);
}

void QK_UIPage_Keyboard::setTitle(u32 textId)
{
    showLoc(m_driver == ParentControl ? "ui_menu_keyboard_parentalcode" : "ui_menu_keyboard_question", textId);
}

void QK_UIPage_Keyboard::setDefaultExplanation(u32 textId)
{
    // A nonzero id is remembered as the page's own explanation; 0 reuses the last one.
    if (textId)
        m_explanationLumexID = textId;
    setExplanation(m_explanationLumexID);
}

void QK_UIPage_Keyboard::setExplanation(u32 textId)
{
    // 0 is no explanation (a name keyboard before any keyboard that had
    // one): the box is emptied rather than asked for a text 0 that no table
    // holds.
    if (textId)
    {
        showLoc("textbox_explications", textId);
        return;
    }
    if (UITextBox* box = textBox("textbox_explications"))
    {
        box->setLoc(LocalisationId::Invalid);
        box->setText(String8(), 1);
    }
}

void QK_UIPage_Keyboard::setDefaultText(const String8& text)
{
    // Buffer and field change together: without the name field neither is touched. Callers may
    // pass m_text itself just to have it shown again.
    UITextBox* field = textBox("ui_menu_keyboard_name");
    if (!field)
        return;
    m_text = text;
    field->setText(text, 0);
}

void QK_UIPage_Keyboard::onWrongCodeValidated()
{
    m_text.clear();
    setTextParental();
    if (m_driver != ParentControl)
        return;
    // The message goes through setExplanation, so the remembered explanation survives for the
    // erase key to restore. Other destinations have no message and return before the flag is set.
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const ParentalCtrlDest destination = modules ? modules->getCurrParentalCtrlDest() : ParentalCtrlDest_None;
    if (destination == ParentalCtrlDest_Gvx)
        setExplanation(9111);
    else if (destination == ParentalCtrlDest_Shop)
        setExplanation(7243);
    else
        return;
    m_bWrongCodeMessageDisplayed = 1;
}

void QK_UIPage_Keyboard::enableContinue(bool enable) { enableProfileContinue(*this, enable); }

void QK_UIPage_Keyboard::setTextParental()
{
    // Text longer than a code can't be shown in the boxes, so they are left as they are.
    if (m_text.getLen() > PARENTAL_CODE_LENGTH)
        return;
    for (u32 i = 0; i < PARENTAL_CODE_LENGTH; ++i)
    {
        UITextBox* box = textBox(QK_UIPage_KeyboardImpl::CODE_BOXES[i]);
        if (!box)
            continue;
        // Boxes past the end of the text are written as empty, which also wipes erased characters:
        // "12" gives "*", "*", "", "" when the code is hidden.
        String8 shown;
        if (i < m_text.getLen())
            shown += m_bHideParentalCode ? '*' : m_text.cStr()[i];
        box->setText(shown, 0);
    }
}

ActorComponent* QK_UIPage_Keyboard_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Keyboard();
}

} // namespace QAN
