#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_FlagClient.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/UI/QK_NumStars.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/Types.h"
#include "core/math/vec2d.h"

namespace QAN
{

class QK_MenuAsset;

// One entry of the dance floor's ranking line: avatar, country flag and
// star gauge on the row of the player's rank. Its owner moves it through
// its states (connect, leave, climb or drop a row); the entry plays the
// matching tape labels and slides between rows in step with them, always
// ending exactly on its row.
class QK_UIWidgetGroupMenu_RacelinePlayer : public QK_UIWidgetGroupMenu, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_RacelinePlayer, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    enum EState : s32
    {
        State_Hidden = 1,
        State_Idle = 2,
        State_Loading = 3,
        State_Connecting = 4,
        State_Disconnecting = 5,
        State_SwitchUp = 6,
        State_SwitchDown = 7,
        State_GoDown = 8,
        State_GoUp = 9,
        State_WaitGoUp = 10,
        State_Hiding = 11,
    };
    static constexpr f64 STATE_DELAY = 0.7;
    static constexpr f32 SCORE_PER_RATIO = 13333.0f;
    // The reference screen the cooked row positions are given on.
    static constexpr f32 REFERENCE_WIDTH = 1280.0f;
    static constexpr f32 REFERENCE_HEIGHT = 720.0f;

    QK_UIWidgetGroupMenu_RacelinePlayer() = default;
    void Update(f32 dt) override;
    void onBecomeInactive() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    // Values outside 1 to 11 are ignored.
    void setPlayerState(int state);
    void setPlayerRank(int rank) { m_currentPlayerRank = rank; }
    void setPlayerScore(int score);
    // −1 removes the avatar.
    void setPlayerAvatar(int avatarId);
    // The no-country id releases the flag (and counts as ready).
    void setPlayerCountry(int countryIndex);

    // Where the row of a rank lies on the screen.
    Vec2d getRowPosition(int rank) const;
    void setPositionOnRaceline();
    void moveOnRaceline(bool up);

    // The widget group's tape of a label: its length, the time its player
    // has run (both 0 without one), and whether it runs now.
    virtual f64 getTapeDuration(const String8& label) const;
    virtual f64 getElapsedTapeTime(const String8& label) const;
    bool isTapePlaying(const String8& label) const;
    void startTapeLabel(const String8& label);

    s32 m_currentPlayerState = 0;
    s32 m_currentPlayerRank = -1;
    QK_AvatarContainer m_currentPlayerAvatar;
    s32 m_currentPlayerScore = 0;
    s32 m_tapeIsPlaying = 0;
    f64 m_tapeIsPlayingTimer = 0.0;
    Vec2d m_startPosition = Vec2d(0.0f, 0.0f);
    String8 m_tapeLabel;
    s32 m_nextStateAfterDelay = 0;
    f64 m_delayTime = 0.0;
    s32 m_localPlayer = 0;
    s32 m_isFriend = 0;
    // The flag asked for, on the "PlayerCountry" element once it arrives.
    QK_GVX_FlagClient m_flag{this, this, "PlayerCountry"};
    // The entry may connect: its flag is on the element, or it wants none.
    s32 m_assetLoaded = 0;
    s32 m_useSwitchingPositionSteps = 0;
    s32 m_switchingPositionCurrentStep = 0;
    s32 m_winPosition = 0;

protected:
    // The system adapter's clock.
    virtual f64 getSystemTime() const;
    // The graphics adapter's screen, or the reference screen without one.
    virtual Vec2d getScreenSize() const;

private:
    void loadFlagAsset(u32 countryIndex);
    void unloadFlagAsset();
    void startDelay(s32 next);
    void startSwitch(bool up);
    void hide();
    // True once the current label has been seen playing; false until then.
    bool seenPlaying();
    // A row moved: the rank changes by one and the entry sits on its row.
    void endMove(bool up);
    void updateSwitch();
    f32 rowOffsetOnScreen() const;
};

class QK_UIWidgetGroupMenu_RacelinePlayer_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_RacelinePlayer_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_RacelinePlayer::GetClassCRCStatic(); }

    f32 m_racelineFirstPosX = 100.0f;
    f32 m_racelineFirstPosY = 200.0f;
    f32 m_racelineOffsetY = 55.0f;
};

} // namespace QAN
