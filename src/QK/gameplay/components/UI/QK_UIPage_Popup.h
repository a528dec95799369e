#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_PopupParams.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

// The page of every popup layout. Shown by the popups screen, it copies the
// popup being shown, enters and leaves with the animations of its kind,
// fills its texts and captions and reports the chosen button back to the
// screen. Driven by any other screen it is an ordinary page.
class QK_UIPage_Popup : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Popup, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    QK_UIPage_Popup();

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitBegin() override;
    void onExitEnd() override;
    void OnButtonClick(const Actor* button, u32 player) override;
    // The main player's A (the confirm of the engine's message boxes the
    // popups stand in for) chooses the focused button, or the first one.
    bool dispatchInput(QK_PlayerId player, const StringID& action, PadType padType) override;
    static constexpr u32 s_confirmActionId = 0x40A15156u;

    // The buttons a popup kind shows (0, 1 or 2).
    static u32 getButtonCount(PopupType type);
    // The enter and exit animations of a popup kind.
    static const char* getEnterAnimation(PopupType type);
    static const char* getExitAnimation(PopupType type);

    // The text box of the named actor, or the "ui_label" of the named
    // widget; a missing one is skipped.
    void setActorText(const char* actorName, const String8& text);
    void setWidgetText(const char* actorName, const String8& text);
    // Shows (alpha 1) or hides (alpha 0) the named actor at once.
    void showActor(const char* actorName, bool shown);

    QK_PopupParams m_params;
    String8 m_lastButtonClicked;

private:
    void fillTexts();
    // Shows the how-to pictures of one kind (one picture or three).
    void showHowtoPictures(bool triptych);
};

class QK_UIPage_Popup_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Popup_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Popup::GetClassCRCStatic(); }
};

} // namespace QAN
