#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "core/container/vector.h"
#include "engine/actors/ActorRef.h"
#include "core/strings/StringID.h"

namespace QAN
{

class IMenuAssetsClient;
class QK_MenuAsset;
class QK_ScenesBatch;
class QK_UIWidgetGroup;

// Statistics of one stay in a session; the bests across stays go to the save.
struct GVX_PartyStats
{
    f64 m_startTime = -1.0;
    f64 m_endTime = -1.0;
    u32 m_stars = 0;
    u32 m_levelUp = 0;
    u32 m_mapsCount = 0;
    vector<u32> m_countriesMet; // no duplicates
    int m_ready = 0;
    u32 m_savedNbMaps = 0;
    u32 m_savedNbCountriesMet = 0;
    u32 m_savedLevelUp = 0;
    u32 m_savedStars = 0;
    f32 m_savedDuration = 0.0f;
};


// The online dance floor's module: its flow of 23 nodes (loading, home, the
// main layer, the songs and everything between them, the background and the
// watch over the connection), the session state its screens share, the
// party statistics, rewards and the small saved record of progress.
class QK_GameModule_Gameplay_GVX : public QK_GameModule, public ISavable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_GVX, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ESongState : u32
    {
        NotStarted = 0,
        Playing = 1,
        Finished = 2,
    };

    // Why the mode failed.
    enum ErrorSource : u32
    {
        NoError = 0,
        FirstParty = 1,
        WoxServer = 2,
        LogicBug = 3,
    };

    // The loading screen's steps.
    enum ELoadingStep : u32
    {
        QuitOnError = 0,
        Quit = 1,
        StartLogIn = 2,
        WaitLoggedIn = 3,
        WaitOnlineData = 4,
        CheckLocalDancerCard = 5,
        WaitNoDancerCardTrc = 6,
        LocalDancerCardOk = 7,
        StartProfanityCheck = 8,
        WaitProfanityCheck = 9,
        WaitProfanityCheckTrc = 10,
        ProfanityCheckContinue = 11,
        SendDancerCard = 12,
        WaitDancerCardSent = 13,
        AskFriendList = 14,
        WaitFriendList = 15,
        AskFriendsDancerCards = 16,
        WaitFriendsDancerCards = 17,
        ActivateConnection = 18,
        Max = 19,
    };

    enum ENode : u32
    {
        ENode_Loading = 0,
        ENode_Acceptation = 1,
        ENode_Song = 2,
        ENode_Transition = 3,
        ENode_Home = 4,
        ENode_WaitingScreen = 5,
        ENode_Informations = 6,
        ENode_MainLayer = 7,
        ENode_SongPrez = 8,
        ENode_Ingame = 9,
        ENode_HUD = 10,
        ENode_LiveGroup = 11,
        ENode_Interlude = 12,
        ENode_ThemeResult = 13,
        ENode_CoachResult = 14,
        ENode_WaitingRecap = 15,
        ENode_RecapWorld = 16,
        ENode_ThemeSelection = 17,
        ENode_CoachSelection = 18,
        ENode_SongVote = 19,
        ENode_Quit = 20,
        ENode_Background = 21,
        ENode_Deconnection = 22,
        ENode_Count = 23,
    };

    struct Connection
    {
        u32 m_from;
        u32 m_to;
        EGMFlowConnectionType m_type;
        const char* m_name;
        const char* m_back;
    };
    static constexpr u32 CONNECTION_COUNT = 29;
    static const Connection s_connections[CONNECTION_COUNT];
    // Loading, acceptation and transition, each with the background and
    // the connection watch.
    static constexpr u32 STARTUP_CONFIG_COUNT = 3;
    static const u32 s_startupNodes[STARTUP_CONFIG_COUNT];

    static const StringID s_SessionLeaveID;
    static const StringID s_SessionResumeID;
    static const StringID s_SessionJoinID;
    static const StringID s_SessionAddFriendID;
    static const StringID s_HomeFriendsId;
    static const StringID s_MainLayerGotoGameplayId;
    static const StringID s_MainLayerExitId;
    static const StringID s_MainLayerGotoGhostId;
    static const StringID s_NeedToDisplayJaugeId;
    static const StringID s_ClosePartyRecapId;
    static const StringID s_DisplayBackBtn;
    static const StringID s_DisplayQuitBtn;
    static const StringID s_HideBackBtn;
    // Told to the modules when a floor popup opens and closes.
    static const StringID s_PopupOpen;
    static const StringID s_PopupClose;
    // The input actions the screens test by id.
    static constexpr u32 LIVE_GROUP_ACTION_ID = 0x035CC0DBu;
    static constexpr u32 BACK_ACTION_ID = 0x93ACE78Cu;

    QK_GameModule_Gameplay_GVX();
    ~QK_GameModule_Gameplay_GVX() override;

    String8 getListenerName() const override { return String8("QK_GameModule_Gameplay_GVX"); }
    void init() override;
    void prepare(int config) override;
    void unprepare() override;
    void terminate() override;
    void activate(int on) override;
    void setupNodesFlow() override;

    // The mode's events: joining, leaving, a song ended, quitting; then the
    // framework's handling.
    void onEvent(Event* event) override;

    // ---- community: -1 picks coach 0 in a coach theme, else 0 or 1 from the
    // shared generator; a second choice for the same song keeps the first.
    void setOnlineCommunity(s32 id, const String8& songName);
    bool isOnlineCommunityValid() const { return m_communityId != EPlaylistCommunity_Unknown; }
    void resetOnlineCommunity();
    // Over the current theme's communities, the best score (ties to the
    // lowest index); Unknown when there is none or every score is below 0.
    EPlaylistCommunity getWinningCommunity() const;
    // The playlist's answers, false or 0 without one.
    bool canGetCommunityScore() const;
    s32 getCommunityScore(u32 community) const;
    bool canGetTopPlayer() const;
    // Nothing while joining a session; an amount with all bits set grants
    // the type's special bonus instead. The mojo widget shows the new amount.
    void AddMojo(u32 type, u32 amount);

    // ---- party statistics ("now" is the system adapter's clock)
    void initPartyStats();
    void clearPartyStats();
    void closePartyStats();
    void updatePartyStatsCountriesMet(u32 country);
    void updatePartyStatsLevelUp(u32 n) { m_currentPartyStats.m_levelUp += n; }
    void updatePartyStatsStars(u32 n) { m_currentPartyStats.m_stars += n; }
    const GVX_PartyStats& getPartyStats() const { return m_currentPartyStats; }
    bool isJoiningParty() const { return m_joiningParty != 0; }

    // Every avatar whose star threshold is reached and that the avatar
    // database holds still locked is unlocked; the unique id of the last one
    // unlocked by this call, all bits set when none.
    u64 checkAvatarUnlocked(u32 stars);
    struct AvatarUnlock
    {
        u32 m_stars;
        u32 m_avatar;
    };
    static const AvatarUnlock s_avatarUnlockList[22];

    // ---- saved progress: a 60-byte big-endian record, version 4. The bests
    // take the stay's values only once the stay has ended. Older versions
    // read what they had; a record of an unknown version or cut short is
    // refused and the module keeps what it held.
    static constexpr u32 SAVE_VERSION = 4;
    static constexpr u32 SAVE_SIZE = 60;
    int onSaving(ArchiveMemory* archive) override;
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override { return SAVE_SIZE; }

    bool isBeforeSong() const { return m_songState == NotStarted; }
    bool isSongPlaying() const { return m_songState == Playing; }
    bool isAfterSong() const { return m_songState == Finished; }
    void setSongState(ESongState state) { m_songState = state; }
    // The local player's score gain and stars since the last report, to
    // the playlist; in a coach theme a player without a side dances for
    // the first player's coach.
    void updateOnlinePlayerScore(u32 score, u32 second, u32 rankRequest, u32 lastMove);

    // The module in the manager's slot, when it is this one.
    static QK_GameModule_Gameplay_GVX* getRunning();

    // ---- country flags of the floor's widgets (menu assets)
    // Releases the previous asset, then asks for the country's flag for the
    // client; null without the menu-asset manager.
    static QK_MenuAsset* loadFlagAsset(u32 countryId, QK_MenuAsset* previous, IMenuAssetsClient* client);
    static void unloadFlagAsset(QK_MenuAsset* asset, IMenuAssetsClient* client);
    // True once the asset is ready and its picture is on the widget's
    // element of that flag.
    static bool notifyFlagAssetLoaded(const QK_MenuAsset* asset, QK_UIWidgetGroup* widget, const String8& elementFlag);

    // ---- what the screens ask and tell
    // Without checkScreen, the node's status is Active; with it, the node
    // is a screen node whose screen reports active.
    bool isFlowNodeActive(u32 node, bool checkScreen) const;
    // The live-group action from the first player while the first player's
    // remote is still; the back action from the first player.
    bool checkInputsForLiveGroup(u32 player, u32 action) const;
    bool checkInputsForBack(u32 player, u32 action) const;
    bool needToDisplayWorldMapTip() const { return m_playerKnowsWorldMap == 0; }
    void setBackToHomeTarget(u32 node);
    void setLoadingInProgress(bool on) { m_loadingInProgress = on; }
    void setLoadingAborted(bool on) { m_loadingAborted = on; }
    // The connection is kept only when quitting with a name.
    void setWantQuit(bool on, const char* connection);
    void setWantBailOut(bool on) { m_wantBailOut = on; }
    void setDataToSave() { m_hasDataToSave = 1; }
    void requestSave();
    void SetPlayerKnowsGVX() { m_playerKnowsGVX = 1; }
    void setCursorIsOverBackButton(int over) { m_cursorIsOverBackButton = over; }
    // The song and theme on a banner's labels, once a playlist is in.
    void displayBannerSong(const ActorRef& banner);

    String8 m_backToHomeTarget;
    ErrorSource m_currentError = NoError;
    bool m_loadingInProgress = false;
    bool m_loadingAborted = false;
    bool m_wantQuit = false;
    String8 m_quitConnection;
    bool m_wantBailOut = false;
    int m_isInLiveGroup = 0;
    int m_isInInterlude = 0;
    int m_cursorIsOverBackButton = 0;
    int m_hasDataToSave = 0;

    ESongState m_songState = NotStarted;
    // The batch holding the playing song's scenes; the song screen owns it.
    QK_ScenesBatch* m_sceneBatch = nullptr;
    int m_joiningParty = 0;
    EPlaylistCommunity m_communityId = EPlaylistCommunity_Unknown;
    String8 m_communitySongName;
    GVX_PartyStats m_currentPartyStats;
    int m_playerKnowsNavigation = 0;
    int m_playerKnowsWorldMap = 0;
    int m_playerKnowsGVX = 0;
    u64 m_lastNbCurrentStars = 0;
    u64 m_lastNbTotalStars = 0;
    u64 m_lastSongIdUnlocked = 0;
    ActorRef m_backgroundWorldMap;

    // The coach choice's events (a coach chosen, a player seated or let
    // go, a dancer card to refresh) reach the screens through the module
    // while the coach selection shows.
    void registerCoachEvents(bool on);

private:
    void registerEvents(bool on);
    void registerUIEvents(bool on);
    int m_eventsRegistered = 0;
    int m_uiEventsRegistered = 0;
    int m_coachEventsRegistered = 0;
};

} // namespace QAN
