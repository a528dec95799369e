#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

class UITextBox;

// The on-screen keyboard of the menus: free text (a dancer card's name) or
// a four-digit parental code. Key widgets carry their character in an
// element flagged "letter" (the erase key: "erase"); the page turns presses
// into text, shows it and, on confirmation, broadcasts it under the tag its
// caller chose. It never judges a code: the keyboard screen checks it and
// calls onWrongCodeValidated on a refusal.
class QK_UIPage_Keyboard : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Keyboard, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    enum Driver : s32
    {
        None = 0,
        ParentControl = 4,
    };
    enum KeyboardType : s32
    {
        NUMERIC = 0,
        ALPHA_NUMERIC = 1,
    };
    enum CtrlKey : s32
    {
        ERASE = 0,
    };
    // Digits of a parental code.
    static constexpr u32 PARENTAL_CODE_LENGTH = 4;

    QK_UIPage_Keyboard();

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEnterBegin() override;
    void onExitBegin() override;
    void onExitEnd() override;
    void OnButtonClick(const Actor* button, u32 player) override;
    u32 getNavigationGridRowCount() const override { return 7; }

    virtual void processKey(const String8& key);
    virtual void processCtrlKey(CtrlKey key);
    virtual void confirmKeyboard();
    virtual void eraseLastCharacter(UITextBox* field);

    // ---- configuration, before each showing
    void setEventTag(const StringID& tag) { m_eventTag = tag; }
    void setTitle(u32 textId);
    void setKeyboardMaxEntry(u32 count) { m_maxCharacter = count; }
    void setDefaultExplanation(u32 textId);
    void setExplanation(u32 textId);
    void setDefaultText(const String8& text);
    // A refused parental code: the code is forgotten and the explanation of
    // the refusal shown for the destination that asked for it.
    void onWrongCodeValidated();
    void enableContinue(bool enable);
    // The code boxes: one "*" per typed digit (the digit when not hidden).
    void setTextParental();
    // Forgets the typed text (a parental code is never kept after its check).
    void clearText() { m_text.clear(); }
    const String8& getText() const { return m_text; }

    s32 m_keyboardType = NUMERIC;
    Driver m_driver = ParentControl;
    String8 m_text;
    StringID m_eventTag = StringID::Invalid;
    u32 m_maxCharacter = 14;
    int m_bWrongCodeMessageDisplayed = 0;
    int m_bHideParentalCode = 1;
    u32 m_explanationLumexID = 0;

private:
    void appendText(const String8& key);
    UITextBox* textBox(const char* name) const;
    void showLoc(const char* name, u32 textId) const;
};

class QK_UIPage_Keyboard_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Keyboard_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Keyboard::GetClassCRCStatic(); }
};

} // namespace QAN
