#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_TransitionToken.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

class QK_SongDatabaseEntry;
class QK_UIWidgetGroupMenu_ChangePage;
class QK_UIWidgetGroupMenu_Coach;
class QK_UIWidgetGroupMenu_LobbyPlayer;

// The lobby: the players of the chosen song take a coach each (the game
// manager owns the choice; the coach widgets and the four player slots
// along the bottom follow it), change their dancer card and avatar with the
// D-pad, and start together once the song's map is ready. The start runs a
// short launch (the remaining players seated one after the other, the
// battle's toss, the transition) before the lobby screen is told to launch.
class QK_UIPage_Lobby : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Lobby, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 COACHS = 6;
    static constexpr u32 SLOTS = 4;
    // Seconds between two slots seated by the launch, then before the transition.
    static constexpr f32 s_slotDelay = 0.4f;
    static constexpr f32 s_launchDelay = 0.5f;
    // Seconds a player's D-pad card or avatar change blocks the next one.
    static constexpr f64 s_dpadDelay = 0.25;
    static constexpr u32 s_startPointerOn = 9335;
    static constexpr u32 s_startPointerOff = 6972;
    static constexpr u32 s_helpAvatar = 9721;
    static constexpr u32 s_helpDancercard = 9722;

    struct lobbyStruct
    {
        QK_UIWidgetGroupMenu_LobbyPlayer* m_widgetPlayer = nullptr;
        QK_PlayerId m_playerID = PLAYER_NONE;
    };

    ~QK_UIPage_Lobby() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onEvent(Event* event) override;
    bool dispatchInput(QK_PlayerId player, const StringID& action, PadType padType) override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitEnd() override;
    void enterHelpWidget() override;

    void initPlayers();
    void initCoachs();
    void initStartButton();
    void setCoaches();
    void setTitle(const String8& title, const String8& artist);
    void setBattleSongTitle();
    void selectEnterAnim();
    void activateStartButton();
    void deactivateStartButton(int playTape);
    void updateStartButtonText();
    void activateCoachesButton(int active);
    void activateLobbyPlayer(QK_PlayerId player, QK_CoachId coach);
    void deactivateLobbyPlayer(QK_PlayerId player, QK_CoachId coach);
    void prepareLaunch();
    void playAutoTossAnim();
    bool isPlayingAutoTossAnim() const;
    void resetParameters();
    void updateHelpWidget();
    // One step of the launch's seating; true once every in-game player is seated.
    bool startSong(f32 dt);

    // The bottom slot a player of that remote who chose that coach sits in,
    // for a song of that many coaches (-1: none); `second` asks for the
    // slot a coach keeps for its second player.
    static int lobbySlotFor(int coaches, QK_CoachId coach, u64 remote, bool second);
    // Whether a D-pad change at `now` comes far enough after the last one
    // accepted at `last` (both in seconds of system time).
    static bool dpadChangeAllowed(f64 now, f64 last) { return now - last > s_dpadDelay; }
    // The enter animation for that many coaches.
    static const char* enterAnimFor(int coaches, bool battle);

    int m_nbCoachs = 0;
    QK_UIWidgetGroupMenu_Coach* m_coachs[COACHS] = {};
    lobbyStruct m_lobbyPlayersHUD[SLOTS];
    QK_UIWidgetGroupMenu_ChangePage* m_startButton = nullptr;
    f32 m_timer = 0.0f;
    int m_playerInit = 0;
    int m_startMap = 0;
    QK_TransitionToken m_transitionOver;
    int m_transitionStarted = 0;
    int m_animationsCompleted[SLOTS] = {};
    int m_cursorOnScreen = 0;
    QK_CoachId m_coach1stRound = COACH_NONE;
    int m_autoTossLaunched = 0;
    // System time is a double of seconds: a float would lose the quarter
    // second once the clock has run for a while.
    f64 m_antiSpamDPAD[SLOTS] = {};

private:
    bool slotFree(int slot) const;
    void seat(int slot, QK_PlayerId player);
    static f64 systemTime();
};

class QK_UIPage_Lobby_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Lobby_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Lobby::GetClassCRCStatic(); }
};

} // namespace QAN
