#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

class QK_UIWidgetGroupMenu_Checkbox;

// The questions of a dancer card's creation or edit: a gender (two boxes)
// and an age bracket (six boxes), kept as the strings the card stores. A
// box's user data carries its answer; one box a group is ticked at a time
// (the boxes' radio groups see to that).
class QK_UIPage_Who : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Who, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static const char* const FLAG_GENDER;
    static const char* const FLAG_AGE_BRACKET;
    static const char* const FRIENDLY_MAN;
    static const char* const FRIENDLY_GIRL;
    static const char* const FRIENDLY_0_9;
    static const char* const FRIENDLY_10_14;
    static const char* const FRIENDLY_15_19;
    static const char* const FRIENDLY_20_29;
    static const char* const FRIENDLY_30_39;
    static const char* const FRIENDLY_40_PLUS;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onBecomeActive() override;
    void OnButtonClick(const Actor* button, u32 player) override;

    // No answer, no box ticked.
    void resetData();
    QK_UIWidgetGroupMenu_Checkbox* getCheckBox(const char* friendly) const;
    void selectCheckbox(const char* friendly) const;
    void unselectCheckbox(const char* friendly) const;
    void unselectAllCheckbox() const;
    void selectSex(const String8& gender) const;
    void selectAge(const String8& bracket) const;
    void enableContinue(bool enable);

    String8 m_gender;
    String8 m_ageBracket;
};

class QK_UIPage_Who_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Who_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Who::GetClassCRCStatic(); }
};

} // namespace QAN
