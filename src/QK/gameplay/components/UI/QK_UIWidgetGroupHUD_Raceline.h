#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "core/Types.h"
#include "core/math/vec3d.h"
#include "core/strings/String8.h"

namespace QAN
{

// One beacon of the race gauge.
struct RacelinePlayer
{
    Actor* m_actor = nullptr;
    Actor* m_actorTop = nullptr;
    // Where the beacon stood when it was linked.
    Vec3d m_currentPos = Vec3d(0.0f, 0.0f, 0.0f);
    // Its custom-clock tape: the progression is the score shown.
    String8 m_tapeName;
    // The smoothed score ratio shown.
    f32 m_currentScore = 0.0f;
};

// The race gauge over the dance video: one beacon per player climbs with
// that player's song score, the background fills with the best score, and
// the gauge lights one star per star level the best player reached. The
// heights are custom-clock tapes whose progression is the score ratio; this
// widget picks the ratios, the beacons' spacing and the labels.
class QK_UIWidgetGroupHUD_Raceline : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Raceline, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    // Beacons of absent players wait here when the game loads its scenes.
    static constexpr f32 ABSENT_X = -500.0f;
    // The background never shows emptier than this.
    static constexpr f32 MIN_BACKGROUND = 0.01f;

    ~QK_UIWidgetGroupHUD_Raceline() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    String8 getListenerName() const override { return String8("QK_UIWidgetGroupHUD_Raceline"); }
    void onEvent(Event* event) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void linkElement(const QK_UIWidgetElementSpawnInfo& info) override;

    // The beacon's x for `players` in game and its `rank` among them (from
    // 1); 0 for any other pair.
    static f32 beaconOffset(s32 players, s32 rank);

    void showNewStar();
    void checkPlayersStars();
    void updateBackground(f32 ratio);
    void updatePlayersBeacon(f32 dt);

    u32 m_nbStarsCurrent = 0;
    RacelinePlayer m_playersAdvance[PLAYER_MAX];
    s32 m_beaconInitalized = 0;
    s32 m_nbPlayerLocal = 0;
    // The background fill last set (the run digest reads it).
    f32 m_backgroundShown = 0.0f;

private:
    void listen(bool on);
    void play(const char* label) { playUITapeLabel(String8(label), false); }

    bool m_listening = false;
};

class QK_UIWidgetGroupHUD_Raceline_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Raceline_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_Raceline::GetClassCRCStatic(); }
};

} // namespace QAN
