#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// One player's panel of the song HUD: which player it shows, where it sits
// across the screen and how many stars it shows. The HUD manager binds it
// to a player, places it and asks it for the lead animations. This form
// carries the HUD manager's side only: ratings, stars, names and the
// computer opponent come with the song HUD.
//
// Animations are UI tape labels, played on the actor's tape case when it has
// one. Every label started is also kept, newest last, in a short history the
// HUD's checks and the run digest read.
class QK_UIWidgetGroupHUD_Player : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Player, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LABEL_HISTORY = 16;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* /*event*/) override {}

    void playUITapeLabel(const String8& label, int flag);
    void stopUITapeLabel(const String8& label);
    // Only a tape case plays anything: false without one.
    bool isPlayingUITapeLabel(const String8& label) const;

    void setPosition(f32 x) { m_positionX = x; }
    // "HUD_LEADER_STOP", then "HUD_LEADER_GET" with its sound on the
    // player's remote.
    void winTheLead();
    // "HUD_LEADER_GETTING" when `on`, else "HUD_LEADER_STOP".
    void winningTheLead(int on);
    // "HUD_LEADER_LOSE".
    void loseTheLead();
    int isPlayingAnim(const String8& label) const { return isPlayingUITapeLabel(label) ? 1 : 0; }
    // "HUD_JOIN_PLAYER_01" to "_04" for players 0 to 3, with its sound on
    // the player's remote; only on an actor with a tape case.
    void playIngameJoinSound();

    // Labels started, oldest first, at most LABEL_HISTORY of them.
    const vector<String8>& getLabelHistory() const { return m_labelHistory; }
    void clearLabelHistory() { m_labelHistory.clear(); }

    QK_PlayerId m_playerId = PLAYER_NONE;
    u32 m_debugNbStars = 0;
    s32 m_connected = 0;
    f32 m_positionX = -1.0f;

private:
    // Routes the sound of the label's tape to the player's remote speaker.
    void routeLabelSound(const String8& label);

    vector<String8> m_labelHistory;
};

class QK_UIWidgetGroupHUD_Player_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Player_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_Player::GetClassCRCStatic(); }
};

} // namespace QAN
