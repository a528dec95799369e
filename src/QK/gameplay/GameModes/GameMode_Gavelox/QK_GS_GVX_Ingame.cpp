/*
 * Drives the screen on which one song is danced in the online mode: it reports score and stars,
 * shows a live rank and rotates short notices until the song is over. The state chains call
 * gss_beforeEnter once to reset the run, then a gameplay state forwards its init, process and
 * terminate to the matching gss_ methods. Events only record facts such as a new score, community
 * results or a session being left, and gss_process acts on them. Sending a score raises
 * m_ScoreSended, which makes the next rank update start again from the playlist's rank. Timers use
 * QK_Playlist::getLocalTime, while the last move and the end are measured in song beats.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Ingame.h"

#include "QK/gameplay/Events/QK_EventScoreUpdate.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_AvatarManagerMode.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ForceElementsReady.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Notification.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/strings/LocalisationId.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorRef.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "online/tracking/QK_TrackingManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Ingame, mId_GameplayMisc)

namespace
{
using GVX = QK_GameModule_Gameplay_GVX;

// Localisation ids of the notification texts.
constexpr u32 kIngameLocDancers = 8783;
constexpr u32 kIngameLocNextSong = 7036;
constexpr u32 kIngameLocVoteNumber = 8818;
constexpr u32 kIngameLocTop = 8678;
constexpr u32 kIngameLocByCountry = 8679;
constexpr u32 kIngameLocByCountryNumber = 10071;
constexpr u32 kIngameLocStars = 8677;
constexpr u32 kIngameLocSideNumber = 8781;
constexpr u32 kIngameLocTheme = 8782;
constexpr u32 kIngameLocCoach = 8787;

// The three labels a notice can fill. showNotification clears them all first, because each kind of
// notice writes only some of them.
const char* const kIngameText = "TexteNotification";
const char* const kIngameNumber = "TexteNotification_Number";
const char* const kIngameTop = "TexteNotification_Top";

// Gives nullptr as soon as the running module, its scene batch or the world is absent, so callers
// have to cope with having no scene.
Scene* gvxIngameSongScene()
{
    const GVX* module = GVX::getRunning();
    World* world = module && module->m_sceneBatch ? module->m_sceneBatch->m_world : nullptr;
    return world ? world->getRootScene() : nullptr;
}

// The song's own beat. A player who joined under way plays a block that
// starts on the score's beat 0 at the song's joining beat, so the score's
// absolute beat is not the song's: the move clips and the end are in song
// beats.
f32 gvxIngameSongBeat()
{
    const Conductor* conductor = Conductor::getptr();
    // A gameplay score that is not playing counts as beat 0, so the last move is not taken as
    // passed and the whole song still counts as remaining.
    return conductor && conductor->isPlaying(MusicScoreType_Gameplay)
               ? conductor->getCurrentBeat(MusicScoreType_Gameplay).m_referenceLocalBeat
               : 0.0f;
}

// Despite its name the value is used as a period: gss_process compares it with the time since the
// last report, so a larger value means fewer reports. Without playlist data the period is 5.0.
f64 gvxIngameScoreFrequency(const QK_Playlist* playlist)
{
    const QK_Playlist_Data* data = playlist ? playlist->getPlaylistData() : nullptr;
    return data ? f64(data->m_scoreRequestFrequency) : 5.0;
}

} // namespace

// FLT_MAX as the last move's position means "not known yet": no beat is greater, so the
// end-of-dance step cannot start before gss_processInit has read the timeline.
QK_GS_GVX_Ingame::QK_GS_GVX_Ingame() : m_lastMovePosition(FLT_MAX)
{
    // Keep this list ascending. chooseNotification takes the first entry that fits, so a rank of 8
    // among 1000 dancers gives top 10 and not top 50.
    for (u32 top : {3u, 10u, 50u, 100u, 200u, 300u, 500u, 1000u, 2000u, 5000u})
        m_notificationTopList.push_back(top);
}

QK_GS_GVX_Ingame::~QK_GS_GVX_Ingame() = default;

void QK_GS_GVX_Ingame::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Page::createFlowConnections(node);
    if (!node)
        return;
    // These names are the ones used elsewhere on this screen: "hud" by the main loop chain,
    // "livegroup" by receiveInput and "background" by gss_process when the song is over.
    for (const char* name : {"hud", "livegroup", "background"})
        node->addConnection(StringID(name));
}

// Builds the screen's life cycle. The order within a chain matters: elements are made ready and
// the run is reset before the page enters, and the gameplay state stands between the activation
// and the deactivation of "hud".
void QK_GS_GVX_Ingame::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    // A chain takes over the state only when addStateToChain succeeds. On refusal nobody else
    // holds it, so it is deleted here.
    auto add = [this](const char* chain, QK_GSState* state) {
        if (!addStateToChain(chain, state))
            deleteCategory(state);
    };
    QK_ScenesBatch* batch = createSceneBatch<QK_ScenesBatch>("GVX_IngameHUD", View::MASKID_ALL, 1);
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(batch);
    const QK_GameManager* game = QK_GameManager::getptr();
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
    {
        load->addScenePath(config->getUiScene("gvx_ingamehud"));
        load->addScenePath(config->getUiScene("gvx_notifications"));
    }
    // The Init chain has no QK_GSS_GotoNextScreenStatus, unlike Prepare and Enter, so the loading
    // state is given the status to move to.
    load->m_statusOnLoad = EGSStatus_InitReady;
    add("Init", load);
    add("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ForceElementsReady());
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_Ingame_beforeEnter());
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "hud", 1));
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_Ingame_process());
    add("ActiveMainLoop",
        new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Deactivate, "hud", 1));
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_AvatarManagerMode(Avatar_GameMode_None));
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    add("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

// Looks the widgets up again on each entry, after dropping the old pointers. The first page that
// has the component wins; an actor without it leaves the pointer null and the search goes on to
// the next page. Either widget may stay null, so users must check.
void QK_GS_GVX_Ingame::findWidgets()
{
    m_wdg_notifications = nullptr;
    m_wdg_RankRaceline = nullptr;
    for (const auto& page : m_relatedPages)
    {
        if (!m_wdg_notifications)
            if (Actor* actor = QK_GS_GVX_SingleGSS::findPageChild(page.second, "WDG_Notification"))
                m_wdg_notifications = actor->GetComponent<QK_UIWidgetGroupMenu_GVX_Notification>();
        if (!m_wdg_RankRaceline)
            if (Actor* actor = QK_GS_GVX_SingleGSS::findPageChild(page.second, "RankRaceline"))
                m_wdg_RankRaceline = actor->GetComponent<QK_UIWidgetGroupMenu>();
    }
}

// Resets everything that belongs to one song, as the same screen object can be entered again.
// Whatever must not carry over from the previous song has to be cleared here, including the
// one-time notice flags and the cached dancer count.
EGSState_ReturnValue QK_GS_GVX_Ingame::gss_beforeEnter()
{
    const f64 now = QK_Playlist::getLocalTime();
    m_leavingSession = m_sessionIsLeft = 0;
    m_currentPlayerScore = m_currentPlayerStars = 0;
    m_lastOnlinePlayerScore = m_lastOnlinePlayerStars = 0;
    m_displayCommunityStats = 0;
    m_lastMoveStatus = 0;
    m_lastNotificationState = m_currentNotificationState = eNotificationState_None;
    m_notificationLastTop = NO_TOP;
    m_notificationAlreadyDisplayedLast = m_notificationAlreadyDisplayedBeforeLast = 0;
    m_NbConnectedPlayers = NOT_CACHED;
    m_songFinished = m_startTransition = m_transitionIsOver = 0;
    m_lastMovePosition = FLT_MAX;
    // Starting all three timers at the entry time delays the first score report, the first
    // community request and the first notice by one full period each.
    m_lastOnlinePlayerScoreUpdateTime = m_lastOnlineCrewScoreUpdateTime = m_notificationDisplayTime = now;
    m_winningCommunityId = EPlaylistCommunity_Unknown;
    if (isConnectionReadyForPrepare("hud"))
        prepareConnection("hud");

    QK_Playlist* playlist = QK_Playlist::getptr();
    GVX* module = GVX::getRunning();
    // Only a module without a valid community gets this call, and a coach-selection theme is left
    // out of it.
    if (module && playlist && !module->isOnlineCommunityValid() &&
        playlist->getCurrentThemeType() != EPlaylistThemeType_CoachSelection)
        module->setOnlineCommunity(-1, playlist->getCurrentSongName());
    if (QK_GameManager* game = QK_GameManager::getptr())
    {
        game->coachsOrderClear();
        bool first = true;
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            QK_Player& player = game->getPlayerByIndex(i);
            player.setState(QK_Player::PLAYER_CONNECTED);
            game->inGameAddPlayer(player.m_playerId, first ? 1 : 0, 0);
            first = false;
        }
    }
    findWidgets();
    if (m_wdg_RankRaceline)
    {
        // The resting position is read only once. Later the widget is parked far away, by the
        // lines below and by gss_processTerminate, so a second reading would store the parked
        // position and the raceline would not come back into view.
        if (!m_racelineInitialized)
        {
            m_rankRacelinePosition = m_wdg_RankRaceline->getAbsolutePosition();
            m_racelineInitialized = 1;
        }
        m_wdg_RankRaceline->setAbsolutePosition(
            Vec2d(QK_UIWidgetGroup::QK_UI_farAway.getX(), QK_UIWidgetGroup::QK_UI_farAway.getY()), false);
        m_wdg_RankRaceline->playUITapeLabel(String8("INIT"), false);
        m_wdg_RankRaceline->clearLabel(String8("Rank_Player"));
        m_wdg_RankRaceline->clearLabel(String8("Nb_Players"));
    }
    // Must be cleared before the updateWiiNotifications call at the end, which sees it at 0, plays
    // "APPEAR" and moves the raceline back to its saved position.
    m_displayRaceline = 0;
    m_updateRankTime = now;
    if (m_playerAvatar)
        m_playerAvatar->unspawnAvatar();
    if (playlist)
        playlist->resetLocalPlayerRank();
    // Raised although no score was sent, so that the update below takes the playlist's rank as its
    // starting point instead of estimating from the previous song's values.
    m_ScoreSended = 1;
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processGVXInGameStart();
    updateWiiNotifications(now);
    return EGSState_ReturnSuccess;
}

// Runs when the gameplay state starts, after gss_beforeEnter, and so replaces the FLT_MAX set
// there with the real position of the last move.
EGSState_ReturnValue QK_GS_GVX_Ingame::gss_processInit()
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setAutodanceAllowed(0);
    const GVX* module = GVX::getRunning();
    // While a live group is open the avatar mode is left alone; processEvent switches it to the
    // game mode when the group closes.
    if (!module || !module->m_isInLiveGroup)
        if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
            avatars->setMode(Avatar_GameMode_Game);
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const QK_TimelineManager* timelines = QK_TimelineManager::get();
    const QK_Timeline_Component* timeline =
        playlist && timelines ? timelines->getTimelineBySongName(playlist->getCurrentSongName()) : nullptr;
    // One beat is added to the start of the last clip: a clip starting at beat 310 gives 311, and
    // the dance counts as finished once the song beat is greater. With no timeline or no clip the
    // value stays FLT_MAX.
    if (timeline && timeline->getNbMoveClip() > 0)
        if (const MoveClip* last = timeline->getMoveClip(timeline->getNbMoveClip() - 1))
            m_lastMovePosition = last->getStartPosition() + 1.0f;
    return EGSState_ReturnSuccess;
}

// Adds up the stars of the local players whose state is PLAYER_INGAME; others are skipped, and
// without a game manager the sum is 0.
u32 QK_GS_GVX_Ingame::countPlayersStars()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    u32 stars = 0;
    for (u32 i = 0; game && i < game->getPlayerCount(); ++i)
    {
        const QK_Player& player = game->getPlayerByIndex(i);
        if (player.m_state == QK_Player::PLAYER_INGAME)
            stars += getNumStars(player.m_songScore);
    }
    return stars;
}

// Sends what was gained since the previous report, not the totals: after reports at 1000 and then
// 1600 points, the second one carries 600. The differences are cast to u32, so the stored totals
// must not fall between two reports.
void QK_GS_GVX_Ingame::updatePlayerScore(f64 now)
{
    if (GVX* module = GVX::getRunning())
        module->updateOnlinePlayerScore(u32(m_currentPlayerScore - m_lastOnlinePlayerScore),
                                        u32(m_currentPlayerStars - m_lastOnlinePlayerStars), 0,
                                        m_lastMoveStatus == 1 ? 1 : 0);
    QAN_LOG_INFO("GVX: score report +%d, %d stars%s", m_currentPlayerScore - m_lastOnlinePlayerScore,
                 m_currentPlayerStars, m_lastMoveStatus == 1 ? " (last move)" : "");
    // The sent totals become the base of the next difference, and m_ScoreSended tells estimateRank
    // to take the playlist's rank at its next call.
    m_lastOnlinePlayerScore = m_currentPlayerScore;
    m_lastOnlinePlayerStars = m_currentPlayerStars;
    m_ScoreSended = 1;
    m_lastOnlinePlayerScoreUpdateTime = now;
}

// Runs one frame. Success ends the gameplay state and Running keeps it. The steps are ordered by
// priority: leaving the session, then the last move, then the end of the song, and only then the
// periodic reports and the notices.
EGSState_ReturnValue QK_GS_GVX_Ingame::gss_process(f32)
{
    if (m_sessionIsLeft)
        return EGSState_ReturnSuccess;
    // Between the start and the end of leaving, the screen only waits: no score is sent and no
    // notice changes.
    if (m_leavingSession)
        return EGSState_ReturnRunning;
    const f64 now = QK_Playlist::getLocalTime();
    QK_Playlist* playlist = QK_Playlist::getptr();
    GVX* module = GVX::getRunning();
    if (m_lastMoveStatus == 0 && gvxIngameSongBeat() > m_lastMovePosition)
        m_lastMoveStatus = 1;
    if (m_lastMoveStatus == 1)
    {
        const u32 stars = countPlayersStars();
        if (stars != 0)
        {
            // The same sum goes to the playlist and to the module's party statistics. A sum of
            // zero is sent to neither, while the score report below is made in both cases.
            if (playlist)
                playlist->sendStars(stars);
            if (module)
                module->updatePartyStatsStars(stars);
        }
        updatePlayerScore(now);
        // Set after the report, because updatePlayerScore reads the value 1 to mark it as the one
        // of the last move.
        m_lastMoveStatus = 2;
    }

    // The flag is only ever raised here, so once the end has been seen the exit steps go on even
    // if isAfterSong turns false again.
    m_songFinished |= module && module->isAfterSong() ? 1 : 0;
    if (m_songFinished)
    {
        const bool liveGroup = module && module->m_isInLiveGroup;
        QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        // The transition is started once, guarded by m_startTransition. Inside a live group none
        // is started, and the exit does not wait for one.
        if (!liveGroup && !m_startTransition)
        {
            m_startTransition = 1;
            if (modules)
                modules->startTransition(&m_transitionToken, 0);
        }
        // Having no modules manager or no transition playing also counts as over; otherwise the
        // screen would wait on a token that nothing completes.
        m_transitionIsOver = liveGroup || m_transitionToken.isOver() || !modules || !modules->isPlayingTransition();
        // Both connections have to be ready before either is activated. Until then the state stays
        // in Running and this test is made again on the next frame.
        if (m_transitionIsOver && isConnectionReady("background", 0) && isConnectionReady("next", 0))
        {
            activateConnection("background", 1, nullptr);
            activateConnection("next", 1, nullptr);
            return EGSState_ReturnSuccess;
        }
        return EGSState_ReturnRunning;
    }

    // Periodic reports stop once the last move has passed, since that step makes its own report
    // with the flag set.
    if (m_lastMoveStatus == 0 && playlist &&
        now - m_lastOnlinePlayerScoreUpdateTime > gvxIngameScoreFrequency(playlist))
        updatePlayerScore(now);
    if (playlist && playlist->hasCurrentThemeCommunityStats() &&
        now - m_lastOnlineCrewScoreUpdateTime > COMMUNITY_STATS_PERIOD)
    {
        // processEvent handles this same event type: it stores the winning community and sets
        // m_displayCommunityStats, which chooseNotification later uses up.
        QK_GameModuleEvent_GVX_NotifyCommunityStats stats;
        QK_GameModulesManager::broadcastToModules(stats);
        m_lastOnlineCrewScoreUpdateTime = now;
    }
    updateIngameNotifications(now);
    updateWiiNotifications(now);
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GS_GVX_Ingame::gss_processTerminate()
{
    if (m_playerAvatar)
        m_playerAvatar->unspawnAvatar();
    if (m_wdg_RankRaceline)
        m_wdg_RankRaceline->setAbsolutePosition(
            Vec2d(QK_UIWidgetGroup::QK_UI_farAway.getX(), QK_UIWidgetGroup::QK_UI_farAway.getY()), false);
    // An "Exit" already under way, started by updateIngameNotifications, is not started again from
    // its beginning.
    if (m_wdg_notifications && !m_wdg_notifications->isPlayingUITapeLabel(String8("Exit")))
        m_wdg_notifications->playUITapeLabel(String8("Exit"), false);
    if (QK_GameManager* game = QK_GameManager::getptr())
    {
        game->coachsOrderClear();
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
            game->getPlayerByIndex(i).setCoachId(COACH_NONE);
    }
    return EGSState_ReturnSuccess;
}

// Counts from the track's end beat, or from its full duration when that beat is below 1. With the
// end at beat 300 and the song at beat 290, 10 beats are converted to time. Without a music track
// or a conductor the result is 0.0, which reads as no time left.
f64 QK_GS_GVX_Ingame::getSongRemainingTime() const
{
    const MusicTrackData* music = QK_GameplayMusicScore::getMusicTrack(gvxIngameSongScene());
    const Conductor* conductor = Conductor::getptr();
    if (!music || !conductor)
        return 0.0;
    const MusicTrackStructure& structure = music->m_structure;
    const s32 end = structure.m_endBeat >= 1 ? structure.m_endBeat : structure.getDuration();
    return f64(structure.convertBeatToTime(f32(end) - gvxIngameSongBeat()));
}

// Asks the playlist for a fresh count, except while a dancer notice is up. The cache keeps the
// raceline's total equal to the number in that notice; gss_beforeEnter empties it.
u32 QK_GS_GVX_Ingame::getNbConnectedPlayers()
{
    // The count a dancer notification shows holds while it is on screen.
    if (m_NbConnectedPlayers != NOT_CACHED && m_currentNotificationState != eNotificationState_None &&
        m_lastNotificationState == eNotificationState_NbDancers)
        return m_NbConnectedPlayers;
    QK_Playlist* playlist = QK_Playlist::getptr();
    m_NbConnectedPlayers = playlist ? playlist->getNbConnectedPlayers() : 0;
    return m_NbConnectedPlayers;
}

// Keeps the shown rank moving between two answers. An answer sets the rank and two reference
// levels; afterwards, once per RANK_ESTIMATE_PERIOD, the points just gained are compared with the
// reference gain and the rank is shifted to match.
void QK_GS_GVX_Ingame::estimateRank(f64 now, u32 dancers, bool serverAnswered, s32 serverRank, f64 songTime)
{
    if (serverAnswered)
    {
        m_RankDisplayed = serverRank;
        // Example: score 6000, song time 180, rank 400 of 1000. k is 3 / 180, so the reference
        // gain is 100 points and the rank step is 600 / 60 = 10. A song time of 0 gives k = 0 and
        // avoids the division.
        const f32 k = songTime != 0.0 ? f32(3.0 / songTime) : 0.0f;
        m_ScoreLevel = f32(m_currentPlayerScore) * k;
        m_RankLevel = k * f32(s32(dancers) - serverRank);
        m_LastNotifScore = m_currentPlayerScore;
        m_lastRankUpdateTime = now;
        m_ScoreSended = 0;
    }
    else if (now - m_lastRankUpdateTime > RANK_ESTIMATE_PERIOD)
    {
        // x is the relative gap to the reference gain. With a reference of 100, a gain of 200
        // gives 1, a gain of 100 gives 0 and no gain gives -1. If the reference is 0, x is 0 and
        // the rank holds.
        const f32 x = m_ScoreLevel != 0.0f
                          ? (f32(m_currentPlayerScore - m_LastNotifScore) - m_ScoreLevel) / m_ScoreLevel
                          : 0.0f;
        // Squeezes x into the range -1 to 1, so one step cannot exceed m_RankLevel. For x = 1 it
        // gives about 0.46; with a rank step of 10 that is 4.6, cut to 4, and rank 400 becomes
        // 396. For x = -1 it becomes 404.
        const f32 f = 2.0f / (1.0f + std::exp(-x)) - 1.0f;
        m_RankDisplayed = std::max(m_RankDisplayed - s32(f * m_RankLevel), 1);
        m_LastNotifScore = m_currentPlayerScore;
        m_lastRankUpdateTime = now;
    }
    // The rank cannot exceed the number of dancers. This limit comes after the lower limit of 1,
    // so with 0 dancers the result is 0.
    m_RankDisplayed = std::min(m_RankDisplayed, s32(dancers));
}

// Updates the raceline on each frame. The estimate runs before the widget check, so
// m_RankDisplayed stays current even without a raceline.
void QK_GS_GVX_Ingame::updateWiiNotifications(f64 now)
{
    const u32 dancers = getNbConnectedPlayers();
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const QK_PlayerInfo* info = playlist ? playlist->getCurrentPlayerInfo() : nullptr;
    // The playlist's rank is used only if a score was sent and the player info is there. Without
    // the info m_ScoreSended stays set, and the rank is taken on a later call.
    estimateRank(now, dancers, m_ScoreSended && info, info ? s32(info->m_rank) : 0,
                 playlist ? playlist->getCurrentSongTime() : 0.0);
    if (!m_wdg_RankRaceline)
        return;
    if (!m_displayRaceline)
    {
        m_displayRaceline = 1;
        m_updateRankTime = now;
        m_wdg_RankRaceline->playUITapeLabel(String8("APPEAR"), false);
        m_wdg_RankRaceline->setAbsolutePosition(m_rankRacelinePosition, false);
        showPlayerAvatar();
        m_avatarUpdateTime = now;
    }
    // m_updateRankTime is set when the raceline appears and not moved on here, so this is a
    // starting delay: the rank label stays empty for one period and is then refreshed on every
    // call.
    if (now - m_updateRankTime > RANK_ESTIMATE_PERIOD)
        m_wdg_RankRaceline->updateLabel(String8("Rank_Player"), m_RankDisplayed);
    m_wdg_RankRaceline->updateLabel(String8("Nb_Players"), s32(dancers));
    if (m_playerAvatar)
        m_playerAvatar->Update(f32(now - m_avatarUpdateTime));
    m_avatarUpdateTime = now;
}

// Needs a raceline, which its caller has checked. It is called only when the raceline appears, so
// if the anchor, the database or the player info is not there at that moment, no avatar is set up
// for this song.
void QK_GS_GVX_Ingame::showPlayerAvatar()
{
    Actor* element = m_wdg_RankRaceline->getElementByFlag(String8("PlayerAvatar"));
    const QK_AvatarAnchor* anchor = element ? element->GetComponent<QK_AvatarAnchor>() : nullptr;
    const QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance;
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const QK_PlayerInfo* info = playlist ? playlist->getCurrentPlayerInfo() : nullptr;
    if (!anchor || !database || !info)
        return;
    if (!m_playerAvatar)
        m_playerAvatar = std::make_unique<QK_AvatarContainer>();
    const Actor* actor = m_wdg_RankRaceline->GetActor();
    const ObjectRef scene = actor && actor->getScene() ? actor->getScene()->getRef() : ObjectRef();
    // The container is kept and used again for later songs, so it is taken off its old anchor
    // before being set up with the current avatar and scene.
    m_playerAvatar->unregisterAnchor();
    m_playerAvatar->init(database->makeCurrentQKAvatarUniqueID(info->m_avatarID), scene, PLAYER_NONE);
    m_playerAvatar->registerAnchor(anchor);
}

// Picks the next notice by priority, or None. It is not a pure query: it uses up one-time flags
// and lowers m_notificationLastTop, so call it only when the result will be shown.
QK_GS_GVX_Ingame::eNotificationStates QK_GS_GVX_Ingame::chooseNotification(f64 now,
                                                                           const NotificationContext& c)
{
    if (now - m_notificationDisplayTime < NOTIFICATION_CYCLE)
        return eNotificationState_None;
    // Near the end this branch always returns, so the other notices are shut out. The flag is set
    // before anything is drawn, so a next-song notice lacking its data still uses up its single
    // turn.
    if (c.m_remaining < LAST_NOTICE_SECONDS)
    {
        if (m_notificationAlreadyDisplayedLast)
            return eNotificationState_None;
        m_notificationAlreadyDisplayedLast = 1;
        return c.m_voteForSong ? eNotificationState_VoteSong : eNotificationState_NextSong;
    }
    // Applies only with more than one player. A lone player goes on with the normal rotation below
    // until the last window starts.
    if (c.m_remaining < STARS_NOTICE_SECONDS && c.m_playerSlots > 1)
    {
        if (m_notificationAlreadyDisplayedBeforeLast)
            return eNotificationState_None;
        m_notificationAlreadyDisplayedBeforeLast = 1;
        return eNotificationState_NbStars;
    }
    // A top notice neither follows another one nor opens the song. Each new one must beat the last
    // announced, so after top 10 only top 3 can follow.
    if (m_lastNotificationState != eNotificationState_InTheTop && m_lastNotificationState != eNotificationState_None)
        for (u32 top : m_notificationTopList)
            if (top < m_notificationLastTop && c.m_rank <= top && u64(c.m_dancers) >= 2ull * top)
            {
                m_notificationLastTop = top;
                return eNotificationState_InTheTop;
            }
    if (m_lastNotificationState != eNotificationState_Theme && m_lastNotificationState != eNotificationState_Coach &&
        m_displayCommunityStats && c.m_themeStats)
    {
        // The results are used up here, so another community notice needs a new event. A theme of
        // neither kind falls through to the dancer notices.
        m_displayCommunityStats = 0;
        if (c.m_themeType == EPlaylistThemeType_CommunitySelection)
            return eNotificationState_Theme;
        if (c.m_themeType == EPlaylistThemeType_CoachSelection)
            return eNotificationState_Coach;
    }
    // The country notice and the total alternate, because neither may follow itself. Without world
    // info the total is not repeated until some other kind has been shown.
    if (c.m_worldInfo && m_lastNotificationState != eNotificationState_NbDancersByCountry)
        return eNotificationState_NbDancersByCountry;
    if (c.m_dancers > 1 && m_lastNotificationState != eNotificationState_NbDancers)
        return eNotificationState_NbDancers;
    return eNotificationState_None;
}

// A small state machine: None picks a notice and shows it, Waiting keeps it up for one
// NOTIFICATION_CYCLE, Exit waits for the closing animation.
void QK_GS_GVX_Ingame::updateIngameNotifications(f64 now)
{
    if (!m_wdg_notifications)
        return;
    switch (m_currentNotificationState)
    {
    case eNotificationState_None:
    {
        QK_Playlist* playlist = QK_Playlist::getptr();
        const QK_GameManager* game = QK_GameManager::getptr();
        const QK_PlayerInfo* info = playlist ? playlist->getCurrentPlayerInfo() : nullptr;
        NotificationContext context;
        context.m_remaining = getSongRemainingTime();
        context.m_playerSlots = game ? game->getPlayerCount() : 1;
        context.m_voteForSong = playlist && playlist->isVoteOpen();
        context.m_rank = info ? info->m_rank : 0;
        context.m_dancers = getNbConnectedPlayers();
        context.m_themeStats = playlist && playlist->hasCurrentThemeCommunityStats();
        context.m_themeType = playlist ? playlist->getCurrentThemeType() : EPlaylistThemeType_None;
        context.m_worldInfo = playlist && playlist->hasVantorInfo();
        const eNotificationStates next = chooseNotification(now, context);
        if (next != eNotificationState_None)
            showNotification(next);
        break;
    }
    case eNotificationState_Waiting:
        if (now - m_notificationDisplayTime > NOTIFICATION_CYCLE)
        {
            // Done for every kind of notice, as the state alone no longer says whether a flag was
            // asked for.
            m_wdg_notifications->cancelLoadingFlagAsset();
            m_wdg_notifications->playUITapeLabel(String8("Exit"), false);
            // Restarts the timer as the notice leaves, so chooseNotification keeps the screen free
            // for a full cycle before the next one.
            m_notificationDisplayTime = now;
            m_currentNotificationState = eNotificationState_Exit;
        }
        break;
    case eNotificationState_Exit:
        if (!m_wdg_notifications->isPlayingUITapeLabel(String8("Exit")))
        {
            // The flag is released only when "Exit" has finished playing, since the widget may
            // still be visible until then.
            m_wdg_notifications->unloadFlagAsset();
            m_currentNotificationState = eNotificationState_None;
        }
        break;
    default:
        break;
    }
}

// Fills the labels and plays the animation for one kind of notice. Where data is lacking a case
// draws nothing, yet the states at the end are still set.
void QK_GS_GVX_Ingame::showNotification(eNotificationStates state)
{
    QK_UIWidgetGroupMenu_GVX_Notification* widget = m_wdg_notifications;
    const u32 dancers = getNbConnectedPlayers();
    QK_Playlist* playlist = QK_Playlist::getptr();
    const String8 text(kIngameText), number(kIngameNumber), top(kIngameTop);
    for (const String8* label : {&text, &number, &top})
        widget->clearLabel(*label);
    switch (state)
    {
    case eNotificationState_NbDancers:
        widget->updateLocalisedLabel(text, LocalisationId(kIngameLocDancers));
        widget->updateLabel(number, s32(dancers));
        widget->playUITapeLabel(String8("PeopleDancing"), false);
        break;
    case eNotificationState_VoteSong:
        widget->updateLocalisedLabel(text, LocalisationId(kIngameLocNextSong));
        widget->updateLocalisedLabel(number, LocalisationId(kIngameLocVoteNumber));
        widget->playUITapeLabel(String8("NextVoteForaSong"), false);
        break;
    case eNotificationState_NextSong:
    {
        QK_SongDatabase* songs = QK_SongDatabase::getptr();
        const QK_SongDatabaseEntry* entry =
            songs && playlist ? songs->getSongEntry(playlist->getNextSongChoiceId(0), SongGameMode_Max, SongVersion_Any)
                              : nullptr;
        const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
        if (desc)
        {
            String8 title;
            title.setTextFormat("%s - %s", desc->m_title.cStr(), desc->m_artist.cStr());
            widget->updateLocalisedLabel(text, LocalisationId(kIngameLocNextSong));
            widget->updateLabel(number, title);
            widget->playUITapeLabel(String8("NextSong"), false);
        }
        break;
    }
    case eNotificationState_InTheTop:
        widget->updateLocalisedLabel(text, LocalisationId(kIngameLocTop));
        widget->updateLabel(top, s32(m_notificationLastTop));
        widget->playUITapeLabel(String8("InTheTop"), false);
        break;
    case eNotificationState_Theme:
    {
        const GVX* module = GVX::getRunning();
        const bool sideA = m_winningCommunityId == EPlaylistCommunity_A;
        const String8 side = playlist ? (sideA ? playlist->getCurrentThemeFirstChoice()
                                               : playlist->getCurrentThemeSecondChoice())
                                      : String8();
        widget->updateLocalisedLabel(text, LocalisationId(kIngameLocTheme), String8("GVX_SIDENAME"), side);
        widget->updateLocalisedLabel(number, LocalisationId(kIngameLocSideNumber));
        widget->playUITapeLabel(String8(sideA ? "ThemeA" : "ThemeB"), false);
        if (module && module->m_communityId == m_winningCommunityId)
            widget->playUITapeLabel(String8("Pastille"), false);
        break;
    }
    case eNotificationState_Coach:
    {
        const QK_GameManager* game = QK_GameManager::getptr();
        const GVX* module = GVX::getRunning();
        // The cast turns a negative id into a very large number, so the single test winner < 6
        // rejects both ends. The song entry is checked before the number of coaches is asked for.
        const u32 winner = u32(m_winningCommunityId);
        if (game && game->getCurrentSongEntry() && winner < 6 && s32(winner) < game->getNbCoachs())
        {
            widget->updateLocalisedLabel(text, LocalisationId(kIngameLocCoach));
            widget->updateLocalisedLabel(number, LocalisationId(kIngameLocSideNumber));
            if (module && module->m_communityId == m_winningCommunityId)
                widget->playUITapeLabel(String8("Pastille"), false);
            widget->playUITapeLabel(String8("Coach"), false);
        }
        break;
    }
    case eNotificationState_NbDancersByCountry:
    {
        u32 country = 0, count = 0;
        if (playlist && playlist->vantor_GetRandCountryNbPlayers(country, count))
        {
            // The country's count may not exceed the total shown on the raceline: 12 reported with
            // 9 dancers present becomes 9. A count of 1 or less shows nothing.
            count = std::min(count, dancers);
            if (count > 1)
            {
                widget->updateLocalisedLabel(text, LocalisationId(kIngameLocByCountry), String8("GVX_COUNTRY"),
                                             QK_UIPage_Country_Choice::getLocalizedCountry(country));
                widget->updateLocalisedLabel(number, LocalisationId(kIngameLocByCountryNumber),
                                             String8("GVX_KORVELRS"), s32(count));
                widget->loadFlagAsset(s32(country));
            }
        }
        break;
    }
    case eNotificationState_NbStars:
    {
        const u32 stars = countPlayersStars();
        if (stars > 0)
        {
            widget->updateLocalisedLabel(text, LocalisationId(kIngameLocStars));
            widget->updateLabel(number, s32(stars));
            widget->playUITapeLabel(String8("StarsCollected"), false);
        }
        break;
    }
    default:
        break;
    }
    QAN_LOG_INFO("GVX: notification %u shown (%u dancers, rank %d)", u32(state), dancers, m_RankDisplayed);
    // A notification without its data still takes its turn, so the
    // rotation goes on.
    m_notificationDisplayTime = QK_Playlist::getLocalTime();
    m_lastNotificationState = state;
    m_currentNotificationState = eNotificationState_Waiting;
}

// Stores what events bring for gss_process to use later; no report is sent from here.
void QK_GS_GVX_Ingame::processEvent(Event* event)
{
    QK_GS_Page::processEvent(event);
    if (DynamicCast<QK_GameModuleEvent_GVX_LeaveSessionStart>(event))
        m_leavingSession = 1;
    else if (DynamicCast<QK_GameModuleEvent_GVX_LeaveSessionEnd>(event))
    {
        // An end of leaving counts only after a start was seen by this screen, so a stray one does
        // not finish the state.
        if (m_leavingSession)
            m_sessionIsLeft = 1;
    }
    else if (const auto* score = DynamicCast<QK_EventScoreUpdate>(event))
    {
        // Only player 0 feeds the periodic report. The other players' results count through
        // countPlayersStars.
        if (score->m_player != 0)
            return;
        m_currentPlayerScore = s32(score->m_score);
        m_currentPlayerStars = s32(getNumStars(score->m_score / SCORE_PER_RATIO));
        // Checked after the new score is stored, so the report that this flag triggers in
        // gss_process already contains it.
        if (gvxIngameSongBeat() > m_lastMovePosition)
            m_lastMoveStatus = 1;
    }
    else if (DynamicCast<QK_GameModuleEvent_GVX_NotifyCommunityStats>(event))
    {
        m_displayCommunityStats = 1;
        if (const GVX* module = GVX::getRunning())
            m_winningCommunityId = module->getWinningCommunity();
    }
    else if (DynamicCast<QK_GameModuleEvent_GVX_CloseLiveGroup>(event))
    {
        if (isActive())
            if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
                avatars->setMode(Avatar_GameMode_Game);
    }
}

// Opens the live group on a matching input. It is ignored while input is blocked, the group is
// already open or a transition plays; the null test on the module must stay before the call on it.
void QK_GS_GVX_Ingame::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    QK_GS_Page::receiveInput(player, padType, value, action);
    const GVX* module = GVX::getRunning();
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!canReceiveInput() || isConnectionActive("livegroup") || (modules && modules->isPlayingTransition()) ||
        !module || !module->checkInputsForLiveGroup(u32(player), action.getId()))
        return;
    if (isConnectionReady("livegroup", 1))
        activateConnection("livegroup", 1, nullptr);
}

QK_GS_GVX_Ingame* QK_GSS_GVX_Ingame_process::screen() const
{
    return m_gameScreen ? DynamicCast<QK_GS_GVX_Ingame>(m_gameScreen) : nullptr;
}

Scene* QK_GSS_GVX_Ingame_process::getMoveValueSongScene() const { return gvxIngameSongScene(); }

// The base state goes first. Until it reports success its result is passed on and gss_processInit
// is not run; terminate follows the same rule.
EGSState_ReturnValue QK_GSS_GVX_Ingame_process::init()
{
    const EGSState_ReturnValue base = QK_GSS_Gameplay_Base::init();
    QK_GS_GVX_Ingame* s = screen();
    return base == EGSState_ReturnSuccess && s ? s->gss_processInit() : base;
}

// Without a matching screen the state reports success at once, so that it does not hold up the
// chain.
EGSState_ReturnValue QK_GSS_GVX_Ingame_process::process(f32 dt)
{
    QK_GS_GVX_Ingame* s = screen();
    return s ? s->gss_process(dt) : EGSState_ReturnSuccess;
}

void QK_GSS_GVX_Ingame_process::processEvent(Event* event)
{
    // The floor's song is played by the song screen; the dance is scored
    // only while it plays, not over the interlude's audio.
    const GVX* module = GVX::getRunning();
    if (module && module->isSongPlaying())
        QK_GSS_Gameplay_Base::processEvent(event);
}

EGSState_ReturnValue QK_GSS_GVX_Ingame_process::terminate()
{
    const EGSState_ReturnValue base = QK_GSS_Gameplay_Base::terminate();
    QK_GS_GVX_Ingame* s = screen();
    return base == EGSState_ReturnSuccess && s ? s->gss_processTerminate() : base;
}

// One step of the Enter chain, placed before QK_GSS_EnterPage so that labels and positions are
// reset before the page comes in.
EGSState_ReturnValue QK_GSS_GVX_Ingame_beforeEnter::process(f32)
{
    QK_GS_GVX_Ingame* s = m_gameScreen ? DynamicCast<QK_GS_GVX_Ingame>(m_gameScreen) : nullptr;
    return s ? s->gss_beforeEnter() : EGSState_ReturnSuccess;
}

} // namespace QAN
