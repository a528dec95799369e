#pragma once

#include "QK/gameplay/QK_BattleRules.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "core/Types.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"

namespace QAN
{

class Actor;
class FXControllerComponent;
class QK_MenuAsset;

// One battle coach's life on the HUD: "SET_GAUGE_01" shows the life at once,
// "SET_GAUGE_02" trails it down over a second (slowly at first), the coach's
// face and the gauge's bar come from the battle's pictures, the rounds won
// light "ROUND_01" / "ROUND_02", and a hit plays "HIT" and an impact effect
// on the coach's side of the stage. It only shows what the battle sends.
class QK_UIWidgetGroupHUD_LifeGauge : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_LifeGauge, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    // Just under a full life, so a first trail never starts at exactly 1.
    static constexpr f32 FULL_LIFE = 0.999f;
    static constexpr f32 TRAIL_SECONDS = 1.0f;
    static constexpr f32 TRAIL_EXPONENT = 4.0f;

    ~QK_UIWidgetGroupHUD_LifeGauge() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    String8 getListenerName() const override { return String8("QK_UIWidgetGroupHUD_LifeGauge"); }
    void Update(f32 dt) override;
    // The battle's pictures may be ready before the gauge shows: heard from
    // load to destruction.
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;

    void reset();
    // The trail's life: from the life before the hit towards the life now,
    // by the timer (0 to 1) to the fourth power.
    static f32 trailLife(f32 from, f32 to, f32 timer);
    // A life as the gauge tapes' progression: 1 - life, within [0, 1].
    static f32 gaugeRatio(f32 life);
    f32 getLifeRatio() const { return gaugeRatio(m_coachLife); }
    f32 getTrailRatio() const { return gaugeRatio(trailLife(m_lerpValue, m_coachLife, m_lerpTimer)); }
    // The impact effect of a hit on this coach, and where it goes: on this
    // coach's marker (x and y) when both markers are known, "FX_Impact_L"
    // when that marker is the left one; else the fixed side of the coach
    // and `moveTo` false.
    StringID impactEffect(bool& moveTo, Vec3d& at) const;

    int m_inited = 0;
    QK_CoachId m_coachId = COACH_NONE;
    f32 m_coachLife = 1.0f;
    f32 m_lerpTimer = 1.0f;
    f32 m_lerpValue = 1.0f;
    u32 m_numRoundWon = 0;
    u32 m_numRoundWonOtherCoach = 0;
    FXControllerComponent* m_impactCoach = nullptr;
    Actor* m_coachAvatarActor = nullptr;
    const QK_MenuAsset* m_coachAsset = nullptr;
    Actor* m_impactCoachDummy[2] = {nullptr, nullptr};
    const QK_MenuAsset* m_gaugeAsset = nullptr;
    Actor* m_gaugeActor = nullptr;

private:
    const char* impactTag() const;
    void onHit(f32 life);
    void listen(bool on);
    void listenForAssets(bool on);

    bool m_listening = false;
    bool m_listeningForAssets = false;
};

class QK_UIWidgetGroupHUD_LifeGauge_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_LifeGauge_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_LifeGauge::GetClassCRCStatic(); }
};

} // namespace QAN
