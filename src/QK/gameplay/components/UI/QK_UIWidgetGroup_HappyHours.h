#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"

namespace QAN
{

enum eHappyHoursState : u32
{
    eHappyHoursState_None = 0,
    eHappyHoursState_Normal = 1,
    eHappyHoursState_Now = 2,
    eHappyHoursState_1H = 3,
};

// The banner of the floor's daily happy hour: how many hours to go, then
// minutes and seconds within the last hour, then its "now" look. It stays
// hidden until its owner lets it show (setPlayExitAnim(0)); each change of
// look plays one label.
class QK_UIWidgetGroup_HappyHours : public QK_UIWidgetGroup
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroup_HappyHours, QK_UIWidgetGroup)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LOCID_HAPPYHOURNEXTIN = 8685;
    static constexpr u32 LOCID_1_HOUR = 10099;
    static constexpr u32 LOCID_HOURS = 8686;
    static constexpr u32 LOCID_1_MINUTE = 10100;
    static constexpr u32 LOCID_MINUTES = 8687;
    static constexpr u32 LOCID_1_SECOND = 10101;
    static constexpr u32 LOCID_SECONDS = 8688;

    // What the banner reads `remaining` seconds (truncated, plus one) before
    // the hour: the number, the unit's text and the look.
    struct Countdown
    {
        s32 m_number;
        u32 m_unit;
        eHappyHoursState m_look;
    };
    static Countdown countdown(f64 secondsToGo);
    // The label a change of look plays; null when it plays none.
    static const char* transitionLabel(eHappyHoursState from, eHappyHoursState to);

    void Update(f32 dt) override;
    void onBecomeInactive() override;
    void setPlayExitAnim(int play) { m_playExitAnim = play; }
    void displayHappyHour();

    eHappyHoursState m_currentHappyHoursState = eHappyHoursState_None;
    int m_playExitAnim = 1;
};

class QK_UIWidgetGroup_HappyHours_Template : public QK_UIWidgetGroup_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroup_HappyHours_Template, QK_UIWidgetGroup_Template)
    QAN_DECLARE_CREATION()

public:
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroup_HappyHours::GetClassCRCStatic(); }
};

} // namespace QAN
