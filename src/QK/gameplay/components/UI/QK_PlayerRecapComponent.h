#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/strings/LocalisationId.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

class QK_AvatarContainer;

// One player's panel on a results page: name, score, star count, the light
// of his remote, horoscope (or calories in a workout) and the mojo bonus
// shake. It shows what the game manager holds at the song's end, once per
// player given to it; the computer opponent of a battle has a panel too.
class QK_PlayerRecapComponent : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_PlayerRecapComponent, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    // The score a panel shows without a record of its player.
    static constexpr f32 s_defaultScore = 0.45f;
    // The computer opponent's name.
    static constexpr u32 s_opponentNameId = 6423;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onElementsReady() override;

    void setPlayerID(QK_PlayerId id);
    void setFromGVX() { m_fromGVX = 1; }
    // The computer opponent with its score; the avatar container is the
    // battle's (the anchors come with the avatar widgets).
    void useAI(f32 score, QK_AvatarContainer* avatarContainer);
    void showWidget();
    void startMojoShake();
    void stopMojoShake();
    void resetPlayerRecapComponent();
    void setName(const String8& name);
    void setName(const LocalisationId& id);
    void setScore(const String8& score);
    void setHoroscope(const LocalisationId& id);
    void setEmptyHoroscope();
    void setEnergy();
    void computeHoroscope();
    bool isInitialised() const { return m_isInitialised != 0; }

    // "HUD_PlayerLed1" to "HUD_PlayerLed4" for device ids 0, 1, 2 and any other.
    static const char* ledLabel(u64 device);
    // "HUD_Star_1" to "HUD_Star_5"; null for no star.
    static const char* starLabel(u32 stars);
    // The text of a score ratio: "%d" of 13333 times it.
    static String8 scoreText(f32 ratio);

    QK_PlayerId m_playerId = PLAYER_NONE;
    int m_fromGVX = 0;
    int m_isInitialised = 0;
    int m_useAI = 0;
    f32 m_AIScore = 0.0f;

protected:
    // The label, its sound routed to the player's own remote.
    void playOnOwnerController(const String8& label);
};

// The winner's larger panel: as a player's panel without the opponent, and
// with the jingle on the winner's remote and its rumble on the tape's cue.
class QK_WinnerPlayerRecapComponent : public QK_UIWidgetGroupMenu, public TapePlayerObserver
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_WinnerPlayerRecapComponent, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    static const char* const s_strRumbleType;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onElementsReady() override;
    void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor) override;

    void setWinnerIndex(QK_PlayerId id) { m_playerId = id; }
    void setName(const String8& name);
    void setScore(const String8& score);
    void setHoroscope(const LocalisationId& id);
    void computeHoroscope();
    void startMojoShake();
    void stopMojoShake();
    void startWinnerSound();
    bool isInitialised() const { return m_isInitialised != 0; }

    int m_isElementsReady = 0;
    int m_isInitialised = 0;
    QK_PlayerId m_playerId = PLAYER_NONE;
    // The rumbles started, for the run digest and the checks: device ids.
    u32 m_rumblesStarted = 0;

private:
    bool m_observing = false;
};

// The karaoke score widget of the results: one of five mojo levels from
// the sung score.
class QK_RecapComponent_OSC : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_RecapComponent_OSC, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    enum eMojoOSC_Anim : s32
    {
        MojoOSC_Show = 0,
        MojoOSC_Hide = 1,
        MojoOSC_Bonus = 2,
        MojoOSC_BonusStop = 3,
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onFinalizeLoad() override;
    void onBecomeInactive() override;

    void playAnim(eMojoOSC_Anim anim);
    void displayScore();
    // "MOJO_01" to "MOJO_05" for a sung score (no star shows the first).
    static const char* levelLabel(f32 karaokeScore);
    bool isDisplayed() const { return m_widgetDisplayed != 0; }

    int m_widgetDisplayed = 0;
};

// A plain HUD list of the players' names and scores: its text actors, two
// per player (name, score), laid out in columns from the group's scale.
class QK_RecapComponent : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_RecapComponent, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onBecomeActive() override {}
    // Its text actors are asked to go and the list is emptied.
    void onBecomeInactive() override;

    vector<Actor*> m_recapTextboxs;
};

class QK_PlayerRecapComponent_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_PlayerRecapComponent_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_PlayerRecapComponent::GetClassCRCStatic(); }
};

class QK_WinnerPlayerRecapComponent_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_WinnerPlayerRecapComponent_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_WinnerPlayerRecapComponent::GetClassCRCStatic(); }
};

class QK_RecapComponent_OSC_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_RecapComponent_OSC_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_RecapComponent_OSC::GetClassCRCStatic(); }
};

class QK_RecapComponent_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_RecapComponent_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_RecapComponent::GetClassCRCStatic(); }
};

} // namespace QAN
