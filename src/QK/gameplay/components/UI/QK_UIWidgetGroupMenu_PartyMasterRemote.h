#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

class MaterialGraphicComponent;
class UITextBox;
class VexoTextureGraphicComponent;

// One choice panel of the party master's remote screen: the screen gives
// it an id (its position), its title and whether it switches song, plays
// its animations while the master chooses and switches its input on and
// off. Validated by the master while its input is on, it sends the pick
// (its id) to the remote screen.
class QK_UIWidgetGroupMenu_PartyMasterRemote : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_PartyMasterRemote, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    enum EAnimationState : int
    {
        ANIM_INVALID = -1,
        ANIM_INIT = 0,
        ANIM_SHOW = 1,
        ANIM_HIDE = 2,
        ANIM_SELECTED = 3,
        ANIM_SEND = 4,
    };
    static constexpr s32 TAPE_TICKS_PER_BEAT = 24;
    // Localised "Get ready" of the waiting panel.
    static constexpr u32 GET_READY_TEXT = 8750;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onElementsReady() override;
    void triggerValidate(unsigned int player) override;

    void setID(int id) { m_id = id; }
    int getID() const { return m_id; }
    void setInputActive(int on) { m_inputActiveRequest = on; }
    int isInputActive() const { return m_inputActive; }
    void setSongSwitch(int on) { m_songSwitch = on; }
    int getSendAnimDuration() const { return m_sendAnimDuration; }
    EAnimationState getAnimationState() const { return m_animationState; }
    void setText(const String8& text);
    void playAnim(EAnimationState state);
    // The tape label of that animation; empty for the one playing now.
    String8 getAnimTape(EAnimationState state) const;

    int m_id = -1;
    UITextBox* m_text = nullptr;
    VexoTextureGraphicComponent* m_video = nullptr;
    MaterialGraphicComponent* m_background = nullptr;
    EAnimationState m_animationState = ANIM_INVALID;
    int m_inputActive = 0;
    int m_inputActiveRequest = 0;
    int m_songSwitch = 0;
    int m_sendAnimDuration = -1;
};

class QK_UIWidgetGroupMenu_PartyMasterRemote_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_PartyMasterRemote_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_PartyMasterRemote::GetClassCRCStatic(); }
};

} // namespace QAN
