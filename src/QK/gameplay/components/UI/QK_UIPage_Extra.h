#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"

namespace QAN
{

// The extras page: four checkboxes, tagged, that switch the game's options
// (pictograms, lyrics and karaoke feedback, help screens, autodance). The
// options are read when the entry ends and, when one of them changed,
// written back all together with one save as the page is left.
class QK_UIPage_Extra : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Extra, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static const StringID s_pictosTag;
    static const StringID s_feedbacksTag;
    static const StringID s_helpScreensTag;
    static const StringID s_autodanceTag;

    ~QK_UIPage_Extra() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitBegin() override;
    void OnButtonClick(const Actor* button, u32 player) override;

    void InitOptions();
    // True when the options changed and were written (and a save asked).
    bool UpdateOptions();
    // The page's flag of a checkbox tag; null for any other tag.
    int* optionOfTag(const StringID& tag);

    int m_pictos = 1;
    int m_lyricsKaraokeFeedbacks = 1;
    int m_HelpsScreens = 1;
    int m_Autodance = 1;
};

class QK_UIPage_Extra_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Extra_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Extra::GetClassCRCStatic(); }
};

// The main menu's way to the extras: a home button that switches the menu
// music to the extras' while it is highlighted.
class QK_UIWidgetGroupMenu_Button_Extras : public QK_UIWidgetGroupMenu_Button_Home
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Button_Extras, QK_UIWidgetGroupMenu_Button_Home)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void triggerTransition(EWidgetStateID source, EWidgetStateID target) override;
};

class QK_UIWidgetGroupMenu_Button_Extras_Template : public QK_UIWidgetGroupMenu_Button_Home_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Button_Extras_Template, QK_UIWidgetGroupMenu_Button_Home_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Button_Extras::GetClassCRCStatic(); }
};

} // namespace QAN
