#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Base.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/GameModes/GameScreens/QK_TransitionToken.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"

#include <memory>

namespace QAN
{

class QK_AvatarContainer;
class QK_UIWidgetGroup;
class QK_UIWidgetGroupMenu;
class QK_UIWidgetGroupMenu_GVX_Notification;

// The HUD of a floor song: it scores the dance over the song screen,
// reports the local player's score and stars to the playlist, estimates a
// world rank for the race line and rotates the notifications. When the song
// is over it hands over to the interlude.
class QK_GS_GVX_Ingame : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Ingame, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    enum eNotificationStates : u32
    {
        eNotificationState_None = 0,
        eNotificationState_Waiting = 1,
        eNotificationState_Exit = 2,
        eNotificationState_NbDancers = 3,
        eNotificationState_NextSong = 4,
        eNotificationState_VoteSong = 5,
        eNotificationState_InTheTop = 6,
        eNotificationState_Theme = 7,
        eNotificationState_Coach = 8,
        eNotificationState_NbDancersByCountry = 9,
        eNotificationState_NbStars = 10,
    };

    static constexpr u32 NO_TOP = 0xFFFFFFFFu;
    static constexpr u32 NOT_CACHED = 0xFFFFFFFFu;
    static constexpr f64 NOTIFICATION_CYCLE = 10.0;
    static constexpr f64 LAST_NOTICE_SECONDS = 25.0;
    static constexpr f64 STARS_NOTICE_SECONDS = 40.0;
    static constexpr f64 RANK_ESTIMATE_PERIOD = 3.0;
    static constexpr f64 COMMUNITY_STATS_PERIOD = 30.0;
    // A song score worth five stars.
    static constexpr f32 SCORE_PER_RATIO = 13333.0f;

    // What the rotation looks at when no notification shows.
    struct NotificationContext
    {
        f64 m_remaining = 0.0;
        u32 m_playerSlots = 1;
        bool m_voteForSong = false;
        u32 m_rank = 0;
        u32 m_dancers = 0;
        bool m_themeStats = false;
        EPlaylistThemeType m_themeType = EPlaylistThemeType_None;
        bool m_worldInfo = false;
    };

    QK_GS_GVX_Ingame();
    ~QK_GS_GVX_Ingame() override;

    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_IngameHUD"); }
    void createFlowConnections(QK_GM_FlowNode* node) override;
    void setupStateChains() override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    EGSState_ReturnValue gss_beforeEnter();
    EGSState_ReturnValue gss_processInit();
    EGSState_ReturnValue gss_process(f32 dt);
    EGSState_ReturnValue gss_processTerminate();

    // The next notification once the last has gone (None), or None while
    // the 10 s cycle runs: the last-minute notices first, then a top rank
    // (never first, only downwards, with twice as many dancers as the
    // threshold), theme or coach statistics, dancers by country, dancers.
    eNotificationStates chooseNotification(f64 now, const NotificationContext& context);
    // The estimate from the server's rank when a report has been answered,
    // else extrapolated every 3 s on a logistic of the score's gain against
    // the expected one; within 1 and the dancers.
    void estimateRank(f64 now, u32 dancers, bool serverAnswered, s32 serverRank, f64 songTime);
    // Score and stars gained since the last report, to the module.
    void updatePlayerScore(f64 now);
    // The stars of the players dancing now.
    static u32 countPlayersStars();

    f64 getSongRemainingTime() const;
    u32 getNbConnectedPlayers();

    int m_leavingSession = 0;
    int m_sessionIsLeft = 0;
    s32 m_currentPlayerScore = 0;
    s32 m_currentPlayerStars = 0;
    s32 m_lastOnlinePlayerScore = 0;
    s32 m_lastOnlinePlayerStars = 0;
    f64 m_lastOnlinePlayerScoreUpdateTime = 0.0;
    f64 m_lastOnlineCrewScoreUpdateTime = 0.0;
    int m_displayCommunityStats = 0;
    u32 m_lastMoveStatus = 0;
    f32 m_lastMovePosition;
    QK_UIWidgetGroupMenu_GVX_Notification* m_wdg_notifications = nullptr;
    QK_UIWidgetGroupMenu* m_wdg_RankRaceline = nullptr;
    int m_racelineInitialized = 0;
    Vec2d m_rankRacelinePosition;
    int m_displayRaceline = 0;
    f64 m_updateRankTime = 0.0;
    // The player's avatar on the race line (its "PlayerAvatar" element).
    std::unique_ptr<QK_AvatarContainer> m_playerAvatar;
    f64 m_avatarUpdateTime = 0.0;
    EPlaylistCommunity m_winningCommunityId = EPlaylistCommunity_Unknown;
    f64 m_lastRankUpdateTime = 0.0;
    s32 m_RankDisplayed = 0;
    s32 m_LastNotifScore = 0;
    f32 m_ScoreLevel = 0.0f;
    f32 m_RankLevel = 0.0f;
    int m_ScoreSended = 0;
    eNotificationStates m_lastNotificationState = eNotificationState_None;
    eNotificationStates m_currentNotificationState = eNotificationState_None;
    f64 m_notificationDisplayTime = 0.0;
    u32 m_notificationLastTop = NO_TOP;
    vector<u32> m_notificationTopList;
    int m_notificationAlreadyDisplayedLast = 0;
    int m_notificationAlreadyDisplayedBeforeLast = 0;
    u32 m_NbConnectedPlayers = NOT_CACHED;
    int m_songFinished = 0;
    int m_startTransition = 0;
    int m_transitionIsOver = 0;
    QK_TransitionToken m_transitionToken;

private:
    void updateWiiNotifications(f64 now);
    // Stands the playlist's avatar for the player on the race line's
    // "PlayerAvatar" anchor, when the race line has one.
    void showPlayerAvatar();
    void updateIngameNotifications(f64 now);
    // Fills the widget for a notification just chosen.
    void showNotification(eNotificationStates state);
    void findWidgets();
};

// Scores the dance while the floor's song plays and runs the screen's work.
class QK_GSS_GVX_Ingame_process : public QK_GSS_Gameplay_Base
{
public:
    String8 getName() const override { return String8("QK_GSS_GVX_Ingame_process"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    Scene* getMoveValueSongScene() const override;

private:
    QK_GS_GVX_Ingame* screen() const;
};

class QK_GSS_GVX_Ingame_beforeEnter : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_GVX_Ingame_beforeEnter"); }
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
