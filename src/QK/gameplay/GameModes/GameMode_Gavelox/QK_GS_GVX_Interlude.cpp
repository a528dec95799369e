/*
 * Runs the screens between two songs as a timed plan. Entry turns the playlist's times into an
 * ordered list of named flow connections with end times, and joiners get a shortened list. Each
 * frame prepares upcoming scenes, appends the next song's screens once its data is there, swaps
 * the active connection in two steps (close the old, then open the new) and refreshes the
 * countdown banner. When the last screen's end time has passed, control goes to the "game"
 * connection. The planning methods work on a QK_GVX_InterludeTimes snapshot, so decisions taken
 * from one snapshot share one clock reading.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Interlude.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Popup.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Mojo.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "core/Log.h"
#include "engine/actors/Actor.h"

#include <algorithm>
#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Interlude, mId_GameplayMisc)

const char* const QK_GS_GVX_Interlude::TAPELABEL_COUNTDOWN_COMPUTE = "COMPUTE";
// ENTER is played when a screen that wants the banner becomes active, and EXIT when a switch
// begins. m_isBannerCountdownWaiting follows them, and the banner's texts are left alone while it
// is set.
const char* const QK_GS_GVX_Interlude::TAPELABEL_COUNTDOWN_ENTER = "ENTER_FORWARD";
const char* const QK_GS_GVX_Interlude::TAPELABEL_COUNTDOWN_EXIT = "EXIT_FORWARD";

namespace
{
using GVX = QK_GameModule_Gameplay_GVX;

bool isConnection(const QK_GS_GVX_Interlude::RecapScreen& screen, const char* name)
{
    return std::strcmp(screen.m_connection.cStr(), name) == 0;
}

// Returns null when there is no song database or the song is not in it, so callers need a
// fallback.
const QK_SongDescTemplate* interludeSongDesc(u64 songId)
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_SongDatabaseEntry* entry = songs ? songs->getSongEntry(songId, SongGameMode_Max, SongVersion_Any) : nullptr;
    return entry ? entry->getDescriptor() : nullptr;
}
} // namespace

// Copies the clock, the song state and the playlist's times in one go. Without a module the song
// state keeps its default, and without a playlist only the clock and song state are filled in.
QK_GVX_InterludeTimes QK_GVX_InterludeTimes::read(const QK_Playlist* playlist, const GVX* module)
{
    QK_GVX_InterludeTimes t;
    t.m_now = QK_Playlist::getLocalTime();
    if (module)
        t.m_songState = module->m_songState;
    if (!playlist)
        return t;
    t.m_currentSongStart = playlist->getCurrentSongStartTime();
    t.m_currentSongEnd = playlist->getCurrentSongEndTime();
    t.m_presentationStart = playlist->getPresentationStartTime();
    t.m_sessionRecapStart = playlist->getSessionRecapStartTime();
    t.m_worldRecapEnd = playlist->getWorldRecapEndTime();
    t.m_lastVoteTime = playlist->getLastVoteTime();
    t.m_hasThemeCommunityStats = playlist->hasCurrentThemeCommunityStats() ? 1 : 0;
    t.m_themeType = playlist->getCurrentThemeType();
    t.m_voteForSong = playlist->isVoteOpen() ? 1 : 0;
    return t;
}

QK_GS_GVX_Interlude::QK_GS_GVX_Interlude() : QK_GS_GVX_SingleGSS("GVX_Interlude", 0) {}

// Adds a screen at the end of the plan. Order matters: screens are picked by index, and the last
// one's end time decides when the next song may start.
void QK_GS_GVX_Interlude::append(const char* connection, f64 endTime)
{
    RecapScreen screen;
    screen.m_connection = String8(connection);
    screen.m_endTime = endTime;
    m_recapScreens.push_back(screen);
}

// ---------------------------------------------------------------- planning

void QK_GS_GVX_Interlude::computePreviousSongRecapScreens(const QK_GVX_InterludeTimes& t, bool checkTimes)
{
    if (t.m_songState == GVX::NotStarted)
        return;
    // A joiner who arrives while the song still has more than RECAP_LEAD to run gets no recap. The
    // plan stays empty, which makes gss_beforeEnter plan the next song's screens instead.
    if (checkTimes && t.m_now < t.m_currentSongEnd - RECAP_LEAD)
        return;
    const bool worldOpen = t.m_now + WINDOW_MARGIN <= t.m_worldRecapEnd;
    const u32 before = m_recapScreens.size();
    if (!checkTimes || worldOpen)
        append("waitingrecap", NO_END);
    if (!(checkTimes && t.m_now + WINDOW_MARGIN > t.m_sessionRecapStart) && t.m_hasThemeCommunityStats)
    {
        if (t.m_themeType == EPlaylistThemeType_CommunitySelection)
            append("themeresult", t.m_sessionRecapStart);
        else if (t.m_themeType == EPlaylistThemeType_CoachSelection)
            append("coachresult", t.m_sessionRecapStart);
    }
    if (!checkTimes || worldOpen)
        append("recapworld", t.m_worldRecapEnd);
    if (!(checkTimes && t.m_now + VOTE_MARGIN > t.m_lastVoteTime) && t.m_voteForSong)
        append("vote", NO_END);
    // Reached only with checkTimes, when each window was already too close to its end. The plan
    // then still holds one screen to show until the next song's data arrives.
    if (m_recapScreens.size() == before)
        append("waitingrecap", NO_END);
}

// Appends the screens that introduce the next song, once per interlude. Until its data is there it
// returns without effect, so gss_process can call it each frame. With late set, for joiners, the
// selection screen is dropped when the presentation is too near or past.
void QK_GS_GVX_Interlude::computeNextSongRecapScreens(const QK_GVX_InterludeTimes& t, bool late)
{
    if (m_hasNextSongData)
        return;
    // While the state is Finished, or Playing but within RECAP_LEAD of the end, the playlist's
    // times still belong to the old song. Planning from them would give "songprez" a wrong end
    // time.
    if (t.m_songState == GVX::Finished)
        return;
    if (t.m_songState == GVX::Playing && t.m_now >= t.m_currentSongEnd - RECAP_LEAD)
        return;
    // The song start is pushed back to at least a margin after now, because gss_process starts the
    // game as soon as the last end time has passed. Without the margin "songprez" could expire as
    // soon as it was planned. A joiner who arrives after the presentation began gets
    // LATE_START_MARGIN instead of WINDOW_MARGIN.
    const f64 presentation = t.m_presentationStart;
    f64 songStart = t.m_currentSongStart;
    if (late && t.m_now > presentation)
        songStart = std::max(songStart, t.m_now + LATE_START_MARGIN);
    else
        songStart = std::max(songStart, t.m_now + WINDOW_MARGIN);
    // The vote was planned without an end because the next presentation time was not known yet.
    // Now that screens follow it, it needs one, both for moving on and for the banner's countdown.
    if (!m_recapScreens.empty() && isConnection(m_recapScreens.back(), "vote"))
        m_recapScreens.back().m_endTime = presentation;
    if (!(late && t.m_now + VOTE_MARGIN > presentation))
    {
        if (t.m_themeType == EPlaylistThemeType_CommunitySelection)
            append("themeselection", presentation);
        else if (t.m_themeType == EPlaylistThemeType_CoachSelection)
            append("coachselection", presentation);
    }
    // "songprez" has to stay last: its end time is the moment gss_process reads as the start of
    // the next song.
    append("songprez", songStart);
    m_hasNextSongData = 1;
}

// Finds the screen that should show at this time, moving only forwards. It steps once if the
// current screen has closed by itself, then skips screens whose end has passed. With ends 10, 20
// and 30, index 0 and now at 25, the result is 2. The last screen is kept even after its end, and
// an empty plan gives 0, which activateNextScreen rejects.
int QK_GS_GVX_Interlude::pickScreenByTime(f64 now, bool currentGone) const
{
    const int count = int(m_recapScreens.size());
    int index = m_currentScreenIndex < 0 ? 0 : m_currentScreenIndex;
    if (m_currentScreenIndex >= 0 && m_currentScreenIndex < count - 1 && !m_waitingCurrentScreenActivation &&
        currentGone)
        ++index;
    while (index < count - 1 && now > m_recapScreens[u32(index)].m_endTime)
        ++index;
    return index;
}

// Null before the first screen is chosen. A non-null result may still be waiting for activation,
// so check the connection before treating it as shown.
const QK_GS_GVX_Interlude::RecapScreen* QK_GS_GVX_Interlude::getCurrentScreen() const
{
    if (m_currentScreenIndex < 0 || m_currentScreenIndex >= int(m_recapScreens.size()))
        return nullptr;
    return &m_recapScreens[u32(m_currentScreenIndex)];
}

// Starts the switch to another screen, by time or simply to the next index, and returns false if
// nothing changes. It closes the shown screen but does not open the new one: gss_process does that
// once the old connection is inactive and the new one is ready.
bool QK_GS_GVX_Interlude::activateNextScreen(bool byTime)
{
    int index;
    if (byTime)
    {
        const RecapScreen* current = getCurrentScreen();
        const bool gone = current && !isConnectionActive(current->m_connection.cStr());
        index = pickScreenByTime(QK_Playlist::getLocalTime(), gone);
    }
    else
        index = m_currentScreenIndex + 1;
    if (index == m_currentScreenIndex || index >= int(m_recapScreens.size()))
        return false;
    // If a switch is already under way, only the target index moves. The previous index must keep
    // naming the screen that was really shown, since gss_process waits for that one to close, and
    // the save and the banner's exit must not be repeated.
    if (!m_waitingCurrentScreenActivation)
    {
        m_previousScreenIndex = m_currentScreenIndex;
        if (const RecapScreen* current = getCurrentScreen())
            if (isConnectionActive(current->m_connection.cStr()))
                activateConnection(current->m_connection.cStr(), 0, nullptr);
        m_currentScreenIndex = -1;
        m_waitingCurrentScreenActivation = 1;
        if (GVX* module = GVX::getRunning())
            module->requestSave();
        if (banner() && !m_isBannerCountdownWaiting)
        {
            PlayOnBannerCountdown(TAPELABEL_COUNTDOWN_EXIT);
            m_isBannerCountdownWaiting = 1;
        }
    }
    m_currentScreenIndex = index;
    return true;
}

// Works out what the banner should say without touching the widget. m_change stays unset when the
// current screen has no end time or is past it, and the banner then keeps its last text.
QK_GS_GVX_Interlude::BannerCountdown QK_GS_GVX_Interlude::computeBannerCountdown(const QK_GVX_InterludeTimes& t) const
{
    BannerCountdown out;
    const RecapScreen* current = getCurrentScreen();
    if (!current)
        return out;
    // While the song state is Finished the vote counts down to the last vote time, not to the
    // screen's end. Seconds are truncated: 7.6 left shows 7 and 0.4 shows 0, while anything below
    // zero switches to the waiting-for-results text. Once the state changes, the vote is counted
    // like other screens.
    if (isConnection(*current, "vote") && t.m_songState == GVX::Finished)
    {
        const f64 left = t.m_lastVoteTime - t.m_now;
        out.m_change = true;
        if (left >= 0.0)
        {
            out.m_compute = left <= VOTE_MARGIN;
            out.m_text = LOCID_ENDOFCHOICE;
            out.m_showSeconds = true;
            out.m_seconds = std::max(int(left), 0);
        }
        else
            out.m_text = LOCID_WAITINGRESULTS;
        return out;
    }
    // Counts down to the end of the screen, truncated to whole seconds: an end at 30.0 with now at
    // 17.2 shows 12.
    if (current->m_endTime != NO_END && current->m_endTime > t.m_now)
    {
        out.m_change = true;
        out.m_text = LOCID_NEXTSTEPIN;
        out.m_showSeconds = true;
        out.m_seconds = std::max(int(current->m_endTime - t.m_now), 0);
    }
    return out;
}

// The local recap is a popup shown ahead of the world recap. It needs at least two local players
// and at least one star between them, and joiners do not get it.
bool QK_GS_GVX_Interlude::wantsLocalRecap(bool joining, const char* connection, u32 starSum, u32 playerCount)
{
    return !joining && connection && std::strcmp(connection, "recapworld") == 0 && starSum != 0 && playerCount >= 2;
}

// ---------------------------------------------------------------- widgets

QK_UIWidgetGroup* QK_GS_GVX_Interlude::banner() const { return widgetOf(m_wdg_bannerCountdown); }

// Looks the component up again on each call through the stored actor reference. The result can be
// null, so callers test it.
QK_UIWidgetGroupMenu_GVX_Popup* QK_GS_GVX_Interlude::popup() const
{
    Actor* actor = m_wdg_waitingpopup.getActor();
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu_GVX_Popup>() : nullptr;
}

void QK_GS_GVX_Interlude::PlayOnBannerCountdown(const char* label)
{
    if (QK_UIWidgetGroup* widget = banner())
        widget->playUITapeLabel(String8(label), false);
}

void QK_GS_GVX_Interlude::displayBannerCountdown()
{
    QK_UIWidgetGroup* widget = banner();
    if (!widget || m_isBannerCountdownWaiting || !widget->areElementsReady())
        return;
    const BannerCountdown shown = computeBannerCountdown(QK_GVX_InterludeTimes::read(QK_Playlist::getptr(), GVX::getRunning()));
    if (!shown.m_change)
        return;
    // The label is started only when it is not already playing. This runs each frame, and the tape
    // would otherwise restart for as long as the vote is inside VOTE_MARGIN.
    const String8 compute(TAPELABEL_COUNTDOWN_COMPUTE);
    if (shown.m_compute && !widget->isPlayingUITapeLabel(compute))
        widget->playUITapeLabel(compute, false);
    widget->updateLocalisedLabel(String8("BannerCountdown_Text"), LocalisationId(shown.m_text));
    if (shown.m_showSeconds)
        widget->updateLocalisedLabel(String8("BannerCountdown_Countdown"), LocalisationId(LOCID_GVX_TIMELEFT_SECONDS),
                                     String8("GVX_NEXTSCREENTIMELEFT"), shown.m_seconds);
    else
        widget->clearLabel(String8("BannerCountdown_Countdown"));
}

void QK_GS_GVX_Interlude::showMojo(bool on)
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (QK_UIWidgetGroupMenu_Mojo* mojo = modules ? modules->getMojoWidget() : nullptr)
        mojo->show(on ? 1 : 0, 0);
}

// Adds up the stars and the number of players in game, and opens the popup if wantsLocalRecap
// agrees. Returns true only when the popup was opened, which makes gss_process hold the next
// screen until it closes.
bool QK_GS_GVX_Interlude::tryToDisplayLocalRecap(const RecapScreen& screen)
{
    QK_UIWidgetGroupMenu_GVX_Popup* widget = popup();
    if (!widget)
        return false;
    u32 stars = 0;
    u32 players = 0;
    if (const QK_GameManager* game = QK_GameManager::getptr())
        for (s32 id = PLAYER_0; id < PLAYER_MAX; ++id)
        {
            const QK_Player* player = game->getPlayerById(QK_PlayerId(id));
            if (!player || player->m_state != QK_Player::PLAYER_INGAME)
                continue;
            stars += getNumStars(player->m_songScore);
            ++players;
        }
    if (!wantsLocalRecap(m_isJoining != 0, screen.m_connection.cStr(), stars, players))
        return false;
    widget->clearLabel(String8("Text"));
    widget->clearLabel(String8("Title"));
    widget->updateLocalisedLabel(String8("Title"), LocalisationId(LOCID_LOCALRECAP_TITLE), String8("GVX_NUMBERSTAR"),
                                 int(stars));
    widget->m_skippable = 1;
    widget->DisplayPopup(LOCAL_RECAP_DURATION);
    widget->initAllPlayerRecapElements();
    return true;
}

// ---------------------------------------------------------------- services

bool QK_GS_GVX_Interlude::WaitingRecap_findWorldRecapEndTime(f64& out) const
{
    for (const RecapScreen& screen : m_recapScreens)
        if (isConnection(screen, "recapworld"))
        {
            out = screen.m_endTime;
            return true;
        }
    return false;
}

// Looks at index 1 because the waiting screen, when planned, is at index 0. With a single planned
// screen the answer is whether the next song's data has been planned.
bool QK_GS_GVX_Interlude::WaitingRecap_nextScreenIsReady()
{
    if (m_recapScreens.size() >= 2)
        return isConnectionReady(m_recapScreens[1].m_connection.cStr(), 0);
    return m_hasNextSongData != 0;
}

QK_GS_GVX_Interlude* QK_GS_GVX_Interlude::getRunning()
{
    const GVX* module = GVX::getRunning();
    const QK_GM_FlowNode* node = module ? module->getFlowNode(GVX::ENode_Interlude) : nullptr;
    const QK_GM_FlowNodeScreen* screenNode = node ? DynamicCast<QK_GM_FlowNodeScreen>(node) : nullptr;
    return screenNode && screenNode->m_screen ? DynamicCast<QK_GS_GVX_Interlude>(screenNode->m_screen) : nullptr;
}

// ---------------------------------------------------------------- the screen

void QK_GS_GVX_Interlude::prepareRecapScreens()
{
    const u32 from = m_currentScreenIndex < 0 ? 0 : u32(m_currentScreenIndex);
    for (u32 i = from; i < m_recapScreens.size(); ++i)
    {
        const char* name = m_recapScreens[i].m_connection.cStr();
        if (isConnectionReady(name, 0) || isConnectionActive(name))
            continue;
        // One preparation a frame: the next screen's scenes load while this one shows.
        if (isConnectionReadyForPrepare(name))
            prepareConnection(name);
        return;
    }
    // With the whole plan ready and the next song not planned yet, a selection screen is prepared
    // ahead of time. The guess needs a closed vote and exactly one next song: more than one coach
    // gives "coachselection", otherwise "themeselection". If the song cannot be determined, the
    // flag is set and no guess is tried again in this interlude.
    if (m_prepareNextSelectionScreen || m_hasNextSongData)
        return;
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const QK_SongDescTemplate* desc = nullptr;
    if (playlist && !playlist->isVoteOpen() && playlist->getNextSongs().size() == 1)
        desc = interludeSongDesc(playlist->getNextSongs()[0].m_songId);
    if (!desc)
    {
        m_prepareNextSelectionScreen = 1;
        return;
    }
    const char* next = desc->m_nbCoach > 1 ? "coachselection" : "themeselection";
    if (isConnectionReady(next, 0) || isConnectionActive(next))
        m_prepareNextSelectionScreen = 1;
    else if (isConnectionReadyForPrepare(next))
        prepareConnection(next);
}

// Resets the state of the previous interlude, builds the first plan and finds the widgets. The
// banner starts as waiting, so its texts stay cleared until a screen plays ENTER.
EGSState_ReturnValue QK_GS_GVX_Interlude::gss_beforeEnter(f32)
{
    m_canDisplayTimer = m_hasNextSongData = m_nextSongWillStart = m_videoStarted = 0;
    m_askToLeaveSession = m_leavingSession = m_sessionIsLeft = 0;
    m_popupDisplayed = ePopupDisplayedState_NeverDisplayed;
    m_startTransition = m_transitionIsOver = m_prepareNextSelectionScreen = 0;
    m_isBannerCountdownWaiting = 1;
    m_recapScreens.clear();
    GVX* module = GVX::getRunning();
    m_isJoining = module ? module->m_joiningParty : 0;
    const QK_GVX_InterludeTimes times = QK_GVX_InterludeTimes::read(QK_Playlist::getptr(), module);
    // Joiners have the windows checked against the clock. If that leaves nothing, the song is not
    // over yet, and the plan goes straight to the next song's presentation.
    computePreviousSongRecapScreens(times, m_isJoining != 0);
    if (m_isJoining && m_recapScreens.empty())
        computeNextSongRecapScreens(times, true);
    if (module)
        module->m_isInInterlude = 1;
    prepareRecapScreens();
    m_currentScreenIndex = -1;
    m_currentScreenStartTime = times.m_now;
    m_waitingCurrentScreenActivation = 0;
    m_previousScreenIndex = -1;
    m_wdg_bannerCountdown = ActorRef();
    m_wdg_waitingpopup = ActorRef();
    if (Actor* child = findPageChild("BannerCountdown"))
        if (QK_UIWidgetGroup* widget = child->GetComponent<QK_UIWidgetGroup>())
        {
            m_wdg_bannerCountdown = ActorRef(child->getRef());
            widget->clearLabel(String8("BannerCountdown_Text"));
            widget->clearLabel(String8("BannerCountdown_Countdown"));
            widget->playUITapeLabel(String8("INIT"), false);
        }
    if (Actor* child = findPageChild("WaitingPopup"))
        if (child->GetComponent<QK_UIWidgetGroupMenu_GVX_Popup>())
            m_wdg_waitingpopup = ActorRef(child->getRef());
    if (QK_UIWidgetGroupMenu_GVX_Popup* widget = popup())
    {
        widget->clearLabel(String8("Text"));
        widget->clearLabel(String8("Title"));
        if (m_isJoining && !m_recapScreens.empty() && !isConnection(m_recapScreens[0], "songprez"))
        {
            QK_Playlist* playlist = QK_Playlist::getptr();
            const int dancers = playlist ? int(playlist->getNbConnectedPlayers()) : 0;
            widget->updateLocalisedLabel(String8("Text"), LocalisationId(LOCID_JOINERS_TEXT),
                                         String8("GVX_NUMBERPLAYERINGVX"), dancers);
            widget->updateLocalisedLabel(String8("Title"), LocalisationId(LOCID_JOINERS_TITLE));
            widget->m_skippable = 1;
            // The no-end marker is also the popup's "default duration" value:
            // the joiners' popup stays for its cooked duration or until skipped.
            widget->DisplayPopup(f32(NO_END));
        }
        else
            widget->HidePopup();
    }
    QAN_LOG_INFO("GVX: interlude planned %u screens%s", m_recapScreens.size(), m_isJoining ? " (joining)" : "");
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Interlude::gss_processInit()
{
    // A joiner whose whole plan is "songprez" goes almost directly into the song, so the
    // background is not told to enter the interlude.
    if (!(m_isJoining && m_recapScreens.size() == 1 && isConnection(m_recapScreens[0], "songprez")))
    {
        QK_GameModuleEvent_GVX_Background event(backgroundState_EnterInterlude);
        QK_GameModulesManager::broadcastToModules(event);
    }
    return EGSState_ReturnSuccess;
}

// Broadcasts the song start at most once per interlude, and only when the module reports the song
// as playing. Callers test m_videoStarted afterwards to know whether it went out.
void QK_GS_GVX_Interlude::launchVideo()
{
    const GVX* module = GVX::getRunning();
    if (m_videoStarted || !module || !module->isSongPlaying())
        return;
    QK_GameModuleEvent_GVX_StartSong event(module->m_isInLiveGroup ? 0 : 1);
    QK_GameModulesManager::broadcastToModules(event);
    m_videoStarted = 1;
}

// One frame of the interlude. It keeps running until the session has been left or the next song
// has been started; both end it with success. Screens do not advance until a playlist has been
// received.
EGSState_ReturnValue QK_GS_GVX_Interlude::gss_process(f32)
{
    GVX* module = GVX::getRunning();
    QK_Playlist* playlist = QK_Playlist::getptr();
    prepareRecapScreens();
    if (!m_canDisplayTimer)
    {
        if (playlist && playlist->hasPlaylist())
            m_canDisplayTimer = 1;
    }
    else
    {
        // The next song's screens must be added before the pointers into m_recapScreens are taken
        // below, because a growing vector may move its elements.
        const QK_GVX_InterludeTimes times = QK_GVX_InterludeTimes::read(playlist, module);
        if (!m_hasNextSongData)
            computeNextSongRecapScreens(times, false);
        if (m_hasNextSongData)
            m_nextSongWillStart = m_recapScreens.empty() || times.m_now > m_recapScreens.back().m_endTime;
        else if (playlist && playlist->hasSongDataExpired(EXPIRED_DATA_DELAY) && module &&
                 module->m_currentError == GVX::NoError)
        {
            QAN_LOG_WARNING("GVX: the song data expired, the session is lost");
            module->m_currentError = GVX::WoxServer;
        }
        // The local recap closes by itself (time out or skip) and says so with
        // "PopupClose"; its own state is read too, so that a close nobody
        // heard can never hold the screens.
        if (m_popupDisplayed == ePopupDisplayedState_isDisplayed)
            if (const QK_UIWidgetGroupMenu_GVX_Popup* widget = popup(); !widget || !widget->IsDisplayed())
                m_popupDisplayed = ePopupDisplayedState_wasDisplayed;
        const RecapScreen* previous = m_previousScreenIndex >= 0 && m_previousScreenIndex < int(m_recapScreens.size())
                                          ? &m_recapScreens[u32(m_previousScreenIndex)]
                                          : nullptr;
        const RecapScreen* current = getCurrentScreen();
        // The second half of a switch. The new screen waits until the previous connection is
        // inactive, until the local recap popup has closed and until its own scene is ready. As
        // long as one of these is missing, the test is simply repeated next frame.
        if (m_waitingCurrentScreenActivation && current &&
            (!previous || !isConnectionActive(previous->m_connection.cStr())))
        {
            if (m_popupDisplayed == ePopupDisplayedState_NeverDisplayed && tryToDisplayLocalRecap(*current))
                m_popupDisplayed = ePopupDisplayedState_isDisplayed;
            if (m_popupDisplayed != ePopupDisplayedState_isDisplayed && isConnectionReady(current->m_connection.cStr(), 0))
            {
                activateConnection(current->m_connection.cStr(), 1, nullptr);
                m_currentScreenStartTime = times.m_now;
                m_waitingCurrentScreenActivation = 0;
                // The banner enters on "songprez", on "vote", or on a screen after the first one
                // with an end time. In the plan "waitingrecap", "themeresult", "recapworld" the
                // first timed index is 1, so it enters at "recapworld".
                int firstTimed = -1;
                for (u32 i = 0; i < m_recapScreens.size() && firstTimed < 0; ++i)
                    if (m_recapScreens[i].m_endTime != NO_END)
                        firstTimed = int(i);
                if (banner() && ((firstTimed >= 0 && m_currentScreenIndex > firstTimed) ||
                                 isConnection(*current, "songprez") || isConnection(*current, "vote")))
                {
                    PlayOnBannerCountdown(TAPELABEL_COUNTDOWN_ENTER);
                    m_isBannerCountdownWaiting = 0;
                }
                if (m_currentScreenIndex > 0)
                {
                    // This is the neighbour in the plan, not necessarily the screen last shown,
                    // since expired screens can be skipped. The mojo widget appears at index 1 and
                    // goes after the vote, or after the world recap when no vote follows.
                    const RecapScreen& before = m_recapScreens[u32(m_currentScreenIndex - 1)];
                    if (isConnection(before, "vote") ||
                        (isConnection(before, "recapworld") && !isConnection(*current, "vote")))
                        showMojo(false);
                    else if (m_currentScreenIndex == 1 &&
                             (isConnection(*current, "themeresult") || isConnection(*current, "coachresult") ||
                              isConnection(*current, "recapscores") || isConnection(*current, "recapworld") ||
                              isConnection(*current, "vote")) &&
                             m_popupDisplayed != ePopupDisplayedState_isDisplayed)
                        showMojo(true);
                }
            }
        }
        displayBannerCountdown();
        activateNextScreen(true);
    }
    if (m_sessionIsLeft)
    {
        if (const RecapScreen* current = getCurrentScreen())
            if (isConnectionActive(current->m_connection.cStr()))
                activateConnection(current->m_connection.cStr(), 0, nullptr);
        return EGSState_ReturnSuccess;
    }
    if (!m_leavingSession && m_nextSongWillStart)
    {
        const bool liveGroup = module && module->m_isInLiveGroup;
        // The module manager's screen transition towards the game is owned by
        // the song player; without it the interlude goes on at once.
        if (!liveGroup && !m_startTransition)
        {
            m_startTransition = 1;
            m_transitionIsOver = 1;
        }
        // Nothing is closed until "game" is ready and the song start has really been broadcast.
        // Otherwise the current screen stays up and the handover is tried again next frame.
        if ((m_transitionIsOver || liveGroup) && isConnectionReady("game", 1) && isConnectionActive("background"))
        {
            launchVideo();
            if (m_videoStarted)
            {
                activateConnection("background", 0, nullptr);
                if (const RecapScreen* current = getCurrentScreen())
                    if (isConnectionActive(current->m_connection.cStr()))
                        activateConnection(current->m_connection.cStr(), 0, nullptr);
                activateConnection("game", 1, nullptr);
                if (playlist)
                    playlist->setCurrentSongPlaying();
                if (module)
                    module->m_isInInterlude = 0;
                return EGSState_ReturnSuccess;
            }
        }
    }
    m_askToLeaveSession = 0;
    return EGSState_ReturnRunning;
}

// Shared by normal termination and cancelling, so either way the background is told, an open popup
// is hidden and the mojo widget is removed.
void QK_GS_GVX_Interlude::exitInterlude()
{
    QK_GameModuleEvent_GVX_Background event(backgroundState_ExitInterlude);
    QK_GameModulesManager::broadcastToModules(event);
    if (QK_UIWidgetGroupMenu_GVX_Popup* widget = popup(); widget && widget->IsDisplayed())
        widget->HidePopup();
    showMojo(false);
}

EGSState_ReturnValue QK_GS_GVX_Interlude::gss_processTerminate()
{
    if (!m_isJoining)
        if (GVX* module = GVX::getRunning())
            module->requestSave();
    exitInterlude();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Interlude::gss_cancel()
{
    exitInterlude();
    return EGSState_ReturnSuccess;
}

// Releases screens that were prepared but not shown, such as a selection screen guessed in
// advance. The joining work must come before m_joiningParty is cleared: a joiner's party
// statistics start here, at the end of the first interlude.
EGSState_ReturnValue QK_GS_GVX_Interlude::gss_afterLeave(f32)
{
    for (const char* name : {"themeresult", "coachresult", "recapworld", "themeselection", "coachselection", "vote"})
    {
        const EFlowNodeStatus status = getConnectionStatus(name);
        if (status == EFlowNodeStatus_Prepare || status == EFlowNodeStatus_PrepareReady)
            unprepareConnection(name);
    }
    GVX* module = GVX::getRunning();
    if (module && m_isJoining)
    {
        module->initPartyStats();
        if (QK_Playlist* playlist = QK_Playlist::getptr())
            playlist->updateCountriesMet();
    }
    if (module)
    {
        module->m_joiningParty = 0;
        module->m_isInInterlude = 0;
    }
    return EGSState_ReturnSuccess;
}

void QK_GS_GVX_Interlude::processEvent(Event* event)
{
    QK_GS_GVX_SingleGSS::processEvent(event);
    if (DynamicCast<QK_GameModuleEvent_GVX_LeaveSessionStart>(event))
    {
        m_leavingSession = 1;
        showMojo(false);
        return;
    }
    if (DynamicCast<QK_GameModuleEvent_GVX_LeaveSessionEnd>(event))
    {
        // The end of leaving counts only after its start was seen. gss_process then closes the
        // current screen and finishes without starting the game.
        if (m_leavingSession)
            m_sessionIsLeft = 1;
        return;
    }
    const QK_UIEventBase* ui = DynamicCast<QK_UIEventBase>(event);
    if (!ui)
        return;
    QK_UIPage* page = getPageComponent();
    if (ui->m_Tag == StringID("PopupOpen"))
    {
        if (page)
            page->setInputLevel(PageInputLevel_Pause);
    }
    else if (ui->m_Tag == StringID("PopupClose"))
    {
        if (page)
            page->setInputLevel(PageInputLevel_Default);
        // The joiners' popup can set this too, which does no harm: wantsLocalRecap already refuses
        // the local recap to joiners.
        m_popupDisplayed = ePopupDisplayedState_wasDisplayed;
    }
}

// Opens the live group screen on the module's input combination, unless the module is already in a
// live group, input is blocked or the connection is not ready.
void QK_GS_GVX_Interlude::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    QK_GS_GVX_SingleGSS::receiveInput(player, padType, value, action);
    const GVX* module = GVX::getRunning();
    if (!canReceiveInput() || !module || module->m_isInLiveGroup)
        return;
    if (module->checkInputsForLiveGroup(u32(player), action.getId()) && isConnectionReady("livegroup", 1))
        activateConnection("livegroup", 1, nullptr);
}

} // namespace QAN
