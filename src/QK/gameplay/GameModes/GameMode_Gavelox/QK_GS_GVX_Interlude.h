#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_UIWidgetGroupMenu_GVX_Popup;

class QK_Playlist;
class QK_GameModule_Gameplay_GVX;
class QK_UIWidgetGroup;

// What the interlude plans from, read on one frame: the playlist's server
// times (local seconds) and the module's song state.
struct QK_GVX_InterludeTimes
{
    f64 m_now = 0.0;
    u32 m_songState = 0; // the module's ESongState
    f64 m_currentSongStart = 0.0;
    f64 m_currentSongEnd = 0.0;
    f64 m_presentationStart = 0.0;
    f64 m_sessionRecapStart = 0.0;
    f64 m_worldRecapEnd = 0.0;
    f64 m_lastVoteTime = 0.0;
    int m_hasThemeCommunityStats = 0;
    EPlaylistThemeType m_themeType = EPlaylistThemeType_None;
    int m_voteForSong = 0;

    // Now from the console clock; the rest from the playlist and the module
    // when they exist.
    static QK_GVX_InterludeTimes read(const QK_Playlist* playlist, const QK_GameModule_Gameplay_GVX* module);
};

// The floor's screen between two songs: from the server's times it plans the
// recap screens of the song that ended and the screens of the next one,
// shows them one after the other through its connections with a countdown
// banner, and at the end starts the next song's video and goes back to the
// game. Late joiners get only what still fits in the time left.
class QK_GS_GVX_Interlude : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Interlude, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    enum ePopupDisplayedState : u32
    {
        ePopupDisplayedState_NeverDisplayed = 0,
        ePopupDisplayedState_isDisplayed = 1,
        ePopupDisplayedState_wasDisplayed = 2,
    };

    struct RecapScreen
    {
        String8 m_connection;
        f64 m_endTime = 0.0;
    };

    // The largest single-precision float: a screen without a fixed end.
    static constexpr f64 NO_END = 3.4028234663852886e+38;
    // The previous song's screens are planned from this long before its end.
    static constexpr f64 RECAP_LEAD = 12.0;
    static constexpr f64 WINDOW_MARGIN = 3.0;
    static constexpr f64 VOTE_MARGIN = 5.0;
    static constexpr f64 LATE_START_MARGIN = 7.0;
    static constexpr f64 EXPIRED_DATA_DELAY = 30.0;
    static constexpr f32 LOCAL_RECAP_DURATION = 4.0f;

    static constexpr u32 LOCID_WORLDPLAYERS = 8682;
    static constexpr u32 LOCID_ENDOFCHOICE = 8680;
    static constexpr u32 LOCID_WAITINGRESULTS = 8683;
    static constexpr u32 LOCID_BREAKTIME = 8684;
    static constexpr u32 LOCID_NEXTSTEPIN = 8681;
    static constexpr u32 LOCID_GVX_TIMELEFT_SECONDS = 8754;
    static constexpr u32 LOCID_LOCALRECAP_TITLE = 9981;
    static constexpr u32 LOCID_JOINERS_TITLE = 8795;
    static constexpr u32 LOCID_JOINERS_TEXT = 8796;
    static const char* const TAPELABEL_COUNTDOWN_COMPUTE;
    static const char* const TAPELABEL_COUNTDOWN_ENTER;
    static const char* const TAPELABEL_COUNTDOWN_EXIT;

    QK_GS_GVX_Interlude();

    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_Interlude"); }
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_processInit() override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_processTerminate() override;
    EGSState_ReturnValue gss_afterLeave(f32 dt) override;
    EGSState_ReturnValue gss_cancel() override;

    // ---- planning (the rules on the server's times)
    void computePreviousSongRecapScreens(const QK_GVX_InterludeTimes& times, bool checkTimes);
    void computeNextSongRecapScreens(const QK_GVX_InterludeTimes& times, bool late);
    // The screen to show at `now`: skips the screens whose end has passed in
    // one step, never past the last one. `currentGone` tells that the current
    // screen's connection is no longer active.
    int pickScreenByTime(f64 now, bool currentGone) const;
    // Moves to the screen picked by time (or the next one); false when the
    // current one stays.
    bool activateNextScreen(bool byTime);

    // What the banner shows at a time; `m_change` is false when the banner is
    // left as it is.
    struct BannerCountdown
    {
        bool m_change = false;
        u32 m_text = 0;
        bool m_showSeconds = false; // else the countdown label is cleared
        int m_seconds = 0;
        bool m_compute = false; // the last seconds of the vote
    };
    BannerCountdown computeBannerCountdown(const QK_GVX_InterludeTimes& times) const;
    // The local recap popup is for a world recap after the song, seen by at
    // least two local players who earned stars.
    static bool wantsLocalRecap(bool joining, const char* connection, u32 starSum, u32 playerCount);

    // ---- services for the recap screens
    void PlayOnBannerCountdown(const char* label);
    bool WaitingRecap_findWorldRecapEndTime(f64& out) const;
    bool WaitingRecap_hasNextScreen() const { return m_recapScreens.size() >= 2; }
    bool WaitingRecap_nextScreenIsReady();
    // The interlude of the running module's flow, or null.
    static QK_GS_GVX_Interlude* getRunning();

    const vector<RecapScreen>& getRecapScreens() const { return m_recapScreens; }
    const RecapScreen* getCurrentScreen() const;

    int m_canDisplayTimer = 0;
    int m_hasNextSongData = 0;
    int m_nextSongWillStart = 0;
    int m_videoStarted = 0;
    int m_askToLeaveSession = 0;
    int m_leavingSession = 0;
    int m_sessionIsLeft = 0;
    int m_isJoining = 0;
    ePopupDisplayedState m_popupDisplayed = ePopupDisplayedState_NeverDisplayed;
    vector<RecapScreen> m_recapScreens;
    int m_currentScreenIndex = -1;
    f64 m_currentScreenStartTime = 0.0;
    int m_waitingCurrentScreenActivation = 0;
    int m_previousScreenIndex = -1;
    ActorRef m_wdg_bannerCountdown;
    ActorRef m_wdg_waitingpopup;
    int m_startTransition = 0;
    int m_transitionIsOver = 0;
    int m_isBannerCountdownWaiting = 0;
    int m_prepareNextSelectionScreen = 0;

private:
    void prepareRecapScreens();
    bool tryToDisplayLocalRecap(const RecapScreen& screen);
    void displayBannerCountdown();
    void launchVideo();
    void exitInterlude();
    void showMojo(bool on);
    QK_UIWidgetGroup* banner() const;
    QK_UIWidgetGroupMenu_GVX_Popup* popup() const;
    void append(const char* connection, f64 endTime);
};

} // namespace QAN
