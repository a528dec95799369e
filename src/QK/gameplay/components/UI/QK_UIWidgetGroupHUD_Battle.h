#pragma once

#include "QK/gameplay/QK_BattleRules.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "core/Types.h"

namespace QAN
{

class UITextBox;

// The battle's round HUD: the round's name and the whole seconds left in
// the round, counted down on the gameplay music until the transition page
// is called.
class QK_UIWidgetGroupHUD_Battle : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Battle, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 ROUND_NAMES = 5;
    static constexpr u32 FIRST_ROUND_NAME = 8790;
    static constexpr u32 MAX_SHOWN_SECONDS = 99;

    ~QK_UIWidgetGroupHUD_Battle() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    String8 getListenerName() const override { return String8("QK_UIWidgetGroupHUD_Battle"); }
    void Update(f32 dt) override;
    // The round's end beat may come before the HUD shows: heard from load
    // to destruction.
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;

    void updateCurrentRound(u32 round);
    void updateCurrentTime(u32 seconds);
    // The whole seconds of a time left; a time already over (or never set)
    // counts as none rather than wrapping round as an unsigned number.
    static u32 wholeSecondsLeft(f32 secondsLeft);
    // What the counter shows for those seconds: one more, at most 99.
    static u32 shownSeconds(u32 seconds);

    UITextBox* m_roundTextBox = nullptr;
    UITextBox* m_timeTextBox = nullptr;
    u32 m_currentRound = 0;
    s32 m_currentRoundEndBeat = 0;
    int m_updateTime = 1;
    u32 m_numCoachWin[2] = {0, 0};

private:
    void listen(bool on);
    void listenForEndBeat(bool on);

    bool m_listening = false;
    bool m_listeningForEndBeat = false;
};

class QK_UIWidgetGroupHUD_Battle_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Battle_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_Battle::GetClassCRCStatic(); }
};

} // namespace QAN
