#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "core/Types.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"

namespace QAN
{

class QK_PIPComponent;

// One player's panel of the song HUD. It turns each rated move of its player
// into a rating animation, counts the player's stars from the song score and
// tells the rest of the HUD about them, shows the player's name and remote
// light, and plays the lead animations the HUD manager asks for. The HUD
// manager binds it to a player and places it; a panel left without a player
// can show the computer opponent of a battle.
//
// It scores nothing itself: every visual is a UI tape label of the group;
// this class only decides which label plays when.
class QK_UIWidgetGroupHUD_Player : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Player, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    // Rating codes handed to updateScore.
    enum Feedback : s32
    {
        FEEDBACK_BAD = 0,
        FEEDBACK_OK = 1,
        FEEDBACK_GOOD = 2,
        FEEDBACK_PERFECT = 3,
        FEEDBACK_GOLD = 4,
        FEEDBACK_BAD_GOLD = 5,
    };
    // The whole song's score is shown on this scale.
    static constexpr f32 SCORE_SCALE = 13333.0f;
    // Localised name of the computer opponent.
    static constexpr u32 AI_NAME_LOC_ID = 6423;

    ~QK_UIWidgetGroupHUD_Player() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onElementsReady() override;

    // 3 from 0.75, 2 from 0.5, 1 from 0.01, else 0 (NaN too).
    static s32 getFeedbackFromScore(f32 score);
    // The rating's label, the stars when their count changed and the score
    // for the rest of the HUD.
    virtual void updateScore(s32 feedbackCode);
    // Binds (1) or unbinds (0) the panel: light, name, stars taken silently.
    virtual void connectPlayer(s32 connect, QK_PlayerId player);
    virtual s32 playerConnected(QK_PlayerId player) const;
    // The first element with a text box gets the name.
    virtual void setName(const String8& name);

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

    // The label of a rating code; null outside 0 to 5.
    static const char* feedbackLabel(s32 code);
    // The label of a star count: "INIT" for 0, "HUD_Star_N" up to 5.
    static const char* starLabel(u32 stars);

    QK_PlayerId m_playerId = PLAYER_NONE;
    u32 m_debugNbStars = 0;
    s32 m_connected = 0;
    Vec3d m_initialPos = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_positionX = -1.0f;
    s32 m_useAI = 0;
    s32 m_isAvatarDisplayed = 0;
    f32 m_timeSinceLastLaunch = 0.0f;
    // The picture-in-picture under the panel, found on a connection.
    QK_PIPComponent* m_pipComponent = nullptr;

    // 1 << id for players 0 to 5, every player's bit for anyone else.
    static s32 colorSchemeOf(QK_PlayerId id);

private:
    // Tints the panel's picture-in-picture with the panel player's colour:
    // the cached one, else every one under the panel (breadth first), the
    // last found staying cached.
    void applyColorScheme();

    // Plays through the group (the virtual of the base).
    void play(const char* label) { playUITapeLabel(String8(label), false); }
    // Routes the sound of the label's tape to the player's remote speaker.
    void routeLabelSound(const String8& label);
    // The song score the panel shows for `player`: 0 without a record and
    // in battle.
    static f32 songScoreOf(QK_PlayerId player);
    void stopFeedbacks();
    void listen(bool on);
    // Placed at m_positionX across the screen, on its initial height.
    void place();
    void updateAvatar(f32 dt);

    bool m_listening = false;
    ObjectRef m_pipActor;
};

class QK_UIWidgetGroupHUD_Player_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Player_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_Player::GetClassCRCStatic(); }
};

} // namespace QAN
