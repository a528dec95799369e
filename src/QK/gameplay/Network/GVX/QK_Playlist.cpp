/*
 * Runs the online playlist as a loop of ask and wait steps, one step per update, and turns the
 * answers into local times, names and vote lists that the screens read. A decision picks the next
 * ask by priority: server time, playlist, unlock data, then world statistics. Each ask goes to its
 * wait or to a timed error pause, and each finished wait comes back to the decision. All server
 * times pass through one offset, so the clock is put in step before the first playlist is asked.
 * The remaining calls mostly forward to the playlist data owned here, with a neutral answer when
 * there is none.
 */
#include "QK/gameplay/Network/GVX/QK_Playlist.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/GVXWII_ServerCall.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data_Wii.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/math/Rand15.h"
#include "core/memory/Memory.h"
#include "platform/os/os.h"

#include <cmath>
#include <ctime>

namespace QAN
{

QK_Playlist* QK_Playlist::s_instance = nullptr;

namespace
{

// Answers null both when the song database is not up and when it has no entry for the id, so
// callers must test the result.
const QK_SongDatabaseEntry* songEntry(u64 songId)
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    return songs ? songs->getSongEntry(songId, SongGameMode_Max, SongVersion_Any) : nullptr;
}

String8 mapName(u64 songId)
{
    const QK_SongDatabaseEntry* entry = songEntry(songId);
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    return desc ? desc->getMapName() : String8();
}

const char* actionName(u32 action)
{
    // Indexed by the EAction values, so the order here must follow that enum, and the bound of 10
    // below must grow with it.
    static const char* const names[] = {"decide",    "ask time",   "wait time",   "ask playlist", "wait playlist",
                                        "ask unlock", "wait unlock", "ask world",  "wait world",   "error wait"};
    return action < 10 ? names[action] : "?";
}

// Seconds since midnight of the console's clock (its time zone when the
// system adapter is up; the calendar's own day otherwise).
u32 secondsOfDay()
{
    if (SystemAdapter* system = SystemAdapter::getptr())
    {
        Time now;
        system->getTime(now);
        return now.m_hour * 3600 + now.m_minute * 60 + now.m_second;
    }
    const s64 calendar = os::getCalendarSeconds();
    // The remainder is taken twice because C++ gives a negative one for a negative count: -1 gives
    // -1, then 86399, which is the last second of a day. The result stays within 0 to 86399.
    return u32(((calendar % 86400) + 86400) % 86400);
}

} // namespace

QK_Playlist::QK_Playlist() : EventBroadcaster(String8("QK_Playlist"))
{
    // Owned by this object and freed in the destructor. The pointer is private and set nowhere
    // else in this class, yet the methods still test it for null.
    m_playlistData = new (MemoryId::mId_Gameplay) QK_Playlist_Data_Wii();
}

QK_Playlist::~QK_Playlist() { deleteCategory(m_playlistData); }

void QK_Playlist::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Gameplay) QK_Playlist();
}

// The shared pointer is cleared before the object is deleted, so getptr() already answers null
// while the destructor runs.
void QK_Playlist::destroy()
{
    QK_Playlist* instance = s_instance;
    s_instance = nullptr;
    deleteCategory(instance);
}

void QK_Playlist::init()
{
    // Due at once, so the first call to getNbConnectedPlayers() asks for a fresh count instead of
    // waiting 30 seconds.
    m_nextNbPlayerRefreshTime = getLocalTime();
    m_hasUnlockData = 0;
    m_initialised = 1;
}

void QK_Playlist::update(f32 /*dt*/)
{
    if (isEnabled())
        updateActions();
}

// The error pause counts as idle, since no request is in flight during it. Outside the two modules
// of isEnabled() the loop may therefore stop in that state and take it up again later.
bool QK_Playlist::isBusy() const
{
    return (m_currentActionType != Action_Decide && m_currentActionType != Action_ErrorWait) ||
           (m_playlistData && m_playlistData->isBusy());
}

bool QK_Playlist::isEnabled() const
{
    // An ask already begun is followed to its end even after the player has left the menu or the
    // mode. Otherwise its wait would be left half done.
    if (isBusy())
        return true;
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return false;
    const EGameModule module = modules->getCurrentGameModule();
    return module == EGameModule_MainMenu || module == EGameModule_GP_Gavelox;
}

bool QK_Playlist::isConnected() const { return m_playlistData && m_playlistData->isConnected(); }

bool QK_Playlist::isReady() const { return m_playlistData && m_playlistData->isReady(); }

void QK_Playlist::resetLocalPlayerRank()
{
    if (m_playlistData)
        m_playlistData->resetLocalPlayerRank();
}

void QK_Playlist::setCurrentPlayerName(const String8& name)
{
    if (m_playlistData)
        m_playlistData->setLocalPlayerName(name);
}

bool QK_Playlist::hasConnectionError() const { return m_playlistData && m_playlistData->hasConnectionError(); }

QK_Playlist_Data* QK_Playlist::getPlaylistData() const { return m_playlistData; }

f64 QK_Playlist::getLocalTime() { return GVXWII_ServerCall::Now(); }

void QK_Playlist::setAction(u32 action)
{
    if (action != m_currentActionType)
        QAN_LOG_INFO("GVX: playlist %s -> %s", actionName(m_currentActionType), actionName(action));
    m_currentActionType = action;
}

void QK_Playlist::actionError()
{
    setAction(Action_ErrorWait);
    // Starts the pause that Action_ErrorWait measures against ERROR_WAIT. A further error starts
    // it afresh.
    m_waitingTimeAfterError = getLocalTime();
}

void QK_Playlist::updateActions()
{
    QK_Playlist_Data_Wii* data = m_playlistData;
    // When the data's own update answers false the whole step is skipped: no decision, no wait, no
    // pending vote. The current action is kept for the next update.
    if (!data || !data->update())
        return;
    switch (m_currentActionType)
    {
    case Action_Decide:
    {
        // Comes before the song database test, so the clock can be put in step while the songs are
        // still loading.
        if (shouldAskServerTime())
        {
            setAction(Action_AskServerTime);
            // Called for its side effect: it asks for a fresh player count if that is due. The
            // count it answers is not used here.
            getNbConnectedPlayers();
            break;
        }
        // Accepting a playlist looks up the song's duration and map name, so nothing below is
        // asked until the database is ready.
        const QK_SongDatabase* songs = QK_SongDatabase::getptr();
        if (!songs || songs->getStatus() != SongDBStatus_FullyReady)
            break;
        const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
        // The first playlist is asked without conditions. Later ones wait until the old one has
        // run out and no song is playing, because accepting one sets the module's song state back
        // to NotStarted and replaces the song's times. The order of the tests is the priority, one
        // ask per decision.
        if (!m_firstUpdateDone)
            setAction(Action_AskPlaylist);
        else if (hasSongDataExpired(0.0) && !(module && module->isSongPlaying()))
            setAction(Action_AskPlaylist);
        else if (!m_hasUnlockData && shouldGetUnlockData())
            setAction(Action_AskUnlock);
        else if (shouldAskVantorData())
            setAction(Action_AskVantor);
        break;
    }
    case Action_AskServerTime:
        askAndWait(data->askServerTime(), Action_WaitServerTime, true);
        break;
    case Action_WaitServerTime:
        switch (data->updateServerTime())
        {
        case EPlaylistAction_Success:
            syncToServerTime(data->getServerTime());
            setAction(Action_Decide);
            break;
        case EPlaylistAction_Failed:
            // Without a first answer every server time would be read with
            // no offset at all: ask again at the next decision rather than
            // two minutes later.
            if (!m_serverTimeSynced)
                resetServerTimeSync();
            actionError();
            break;
        default:
            break;
        }
        break;
    case Action_AskPlaylist:
    {
        const u32 sent = data->askPlaylistData();
        // A failed send is flagged here for hasAskPlaylistDataFailed(), as askAndWait() below
        // handles just the move to the error pause.
        if (!sent)
            askPlaylistDataFailure();
        askAndWait(sent, Action_WaitPlaylist, true);
        break;
    }
    case Action_WaitPlaylist:
        switch (data->updatePlaylistData())
        {
        case EPlaylistAction_Success:
            if (askPlaylistDataSuccess())
            {
                // The unlock data and the vote belong to the playlist just replaced. Clearing the
                // first lets it be asked again once the new unlock time comes. Clearing the vote
                // keeps an old index from being applied to the new list of songs.
                m_hasUnlockData = 0;
                m_songVoteId = NO_VOTE;
                m_songVotePending = 0;
                setAction(Action_Decide);
            }
            else
            {
                QAN_LOG_INFO("GVX: playlist refused, song %llu not moved on", (unsigned long long)data->m_songId);
                askPlaylistDataFailure();
                actionError();
            }
            break;
        case EPlaylistAction_Failed:
            askPlaylistDataFailure();
            actionError();
            break;
        default:
            break;
        }
        break;
    case Action_AskUnlock:
        askAndWait(data->askUnlockData(), Action_WaitUnlock, false);
        break;
    case Action_WaitUnlock:
        // Success sets m_hasUnlockData, which stops further unlock asks until the next accepted
        // playlist clears it.
        endWait(data->updateUnlockData(), m_hasUnlockData);
        break;
    case Action_AskVantor:
        askAndWait(data->askVantorData(), Action_WaitVantor, true);
        break;
    case Action_WaitVantor:
        // The flag set here does not hold back later asks. Those depend on the data's
        // m_requestVantorTime alone.
        endWait(data->updateVantorData(), m_hasVantorInfo);
        break;
    case Action_ErrorWait:
        if (getLocalTime() - m_waitingTimeAfterError > ERROR_WAIT)
            setAction(Action_Decide);
        break;
    default:
        setAction(Action_Decide);
        break;
    }
    // Runs after the switch, whatever the action, so a kept vote does not wait for a decision. It
    // must come after the playlist case, which drops a vote meant for the old list.
    if (m_songVotePending && data->canVoteNow())
        setNextSongVote(m_songVoteId);
}

void QK_Playlist::askAndWait(u32 sent, u32 waitAction, bool stamp)
{
    if (!sent)
    {
        actionError();
        return;
    }
    if (stamp)
        m_lastRequestTime = getLocalTime();
    setAction(waitAction);
}

// Any status other than success or failure leaves the action as it is, so the wait is polled again
// on the next update.
void QK_Playlist::endWait(EPlaylistAction_Status status, int& done)
{
    if (status == EPlaylistAction_Success)
    {
        done = 1;
        setAction(Action_Decide);
    }
    else if (status == EPlaylistAction_Failed)
        actionError();
}

// Not a plain test: answering true also books the next request, so it must be called just when the
// ask will follow. A count of 1 means "ask now" and is what resetServerTimeSync() restores. For
// example, a first call at 50.0 answers true, sets the next time to 170.0 and the count to 2;
// calls up to and including 170.0 then answer false.
bool QK_Playlist::shouldAskServerTime()
{
    const f64 now = getLocalTime();
    if (m_serverTimeRequestCount != 1 && now <= m_serverTimeRequestTime)
        return false;
    m_serverTimeRequestTime = now + SERVER_TIME_INTERVAL;
    ++m_serverTimeRequestCount;
    return true;
}

void QK_Playlist::syncToServerTime(u64 serverMs)
{
    const s64 local = s64(getLocalTime() * 1000.0);
    // Network delay makes the local time later and so the offset larger, which is why the smallest
    // is kept. A server time of 1000000 ms read at local 5200 ms gives -994800; a later 1120000 ms
    // read at 125050 ms gives -994950, which replaces it.
    const s64 offset = local - s64(serverMs);
    // The first answer is taken whatever its size. The initial -1 is no measurement, and would
    // otherwise win over any positive offset.
    if (!m_serverTimeSynced || offset < m_serverTimeOffset)
        m_serverTimeOffset = offset;
    m_serverTimeSynced = 1;
}

bool QK_Playlist::shouldGetUnlockData() const
{
    // The unlock time is meaningful once a playlist has been accepted. Before that it is 0.0 and
    // would look due at once.
    return m_firstUpdateDone && getLocalTime() >= m_unlockTime && isConnected();
}

bool QK_Playlist::shouldAskVantorData() const
{
    return m_playlistData && getLocalTime() > m_playlistData->m_requestVantorTime;
}

bool QK_Playlist::askPlaylistDataSuccess()
{
    // Cleared even if the playlist is refused below; the caller then sets it again through
    // askPlaylistDataFailure().
    m_askPlaylistDataHasFailed = 0;
    const QK_Playlist_Data& data = *m_playlistData;
    QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    // The service has not moved on from the song just danced.
    if (m_firstUpdateDone && data.m_songId == m_lastSongPlayed &&
        convertServerTimeToLocalTime(data.m_requestPlaylistTime) < getLocalTime() && module && module->isAfterSong())
        return false;
    m_firstUpdateDone = 1;
    if (module)
        module->setSongState(QK_GameModule_Gameplay_GVX::NotStarted);

    // These times are fixed with the offset known now. A later, smaller offset does not move them
    // until the next playlist, except the unlock time, which refreshUnlockTime() can recompute.
    m_presentationStartTime = convertServerTimeToLocalTime(data.m_PresentationStartTime);
    m_currentSongStartTime = convertServerTimeToLocalTime(data.m_SongStartTime);
    // The song ends when its music does on this console, whatever end the
    // service announces.
    m_currentSongEndTime = m_currentSongStartTime;
    // For a song missing from the database the end stays equal to the start.
    if (const QK_SongDatabaseEntry* entry = songEntry(data.m_songId))
        m_currentSongEndTime += f64(entry->getDuration(0));
    m_recapRequestTime = convertServerTimeToLocalTime(data.m_RecapStartTime);
    m_sessionRecapStartTime = convertServerTimeToLocalTime(data.m_SessionResultStartTime);
    m_worldRecapStartTime = convertServerTimeToLocalTime(data.m_SessionToWorldResultTime);
    m_worldRecapEndTime = convertServerTimeToLocalTime(data.m_WorldResultStopTime);
    m_unlockTime = convertServerTimeToLocalTime(data.m_requestUnlockTime);
    m_nextRequestTime = convertServerTimeToLocalTime(data.m_requestPlaylistTime);
    m_scoreResetTime = convertServerTimeToLocalTime(data.m_resetScoreTime);
    m_currentSongName = mapName(data.m_songId);

    m_currentThemeType = data.m_ThemeType;
    // The theme's two names are kept for a community selection and emptied for other themes, so
    // none remain from an earlier playlist.
    const bool community = m_currentThemeType == EPlaylistThemeType_CommunitySelection;
    m_currentThemeFirstChoice = community ? data.m_ThemeFirstName : String8();
    m_currentThemeSecondChoice = community ? data.m_ThemeSecondName : String8();

    m_mojo = data.m_mojo;
    m_nbStarsCurrent = data.m_nbStarsCurrent;
    m_nbStarsToNextLevel = data.m_nbStarsToNextLevel;
    m_voteForSong = data.m_voteForSong;

    // Keeps the order of the data's vote selection, so one index names the same song in both
    // lists. A song unknown to the database keeps its place with an empty name.
    m_nextSongs.clear();
    for (const QK_SongVoteInfo& vote : data.m_voteSelection)
        m_nextSongs.push_back(QK_Song{vote.m_songId, mapName(vote.m_songId)});
    m_lastSongsVoteResults.clear();
    for (const QK_SongVoteResult& result : data.m_voteResults)
        m_lastSongsVoteResults.push_back(result);
    m_lastVoteTime = m_voteForSong ? convertServerTimeToLocalTime(data.m_lastVoteTime) : 0.0;
    QAN_LOG_INFO("GVX: playlist song %llu \"%s\" start %.3f end %.3f next %.3f", (unsigned long long)data.m_songId,
                 m_currentSongName.cStr(), m_currentSongStartTime, m_currentSongEndTime, m_nextRequestTime);
    return true;
}

f64 QK_Playlist::convertServerTimeToLocalTime(u64 serverMs) const
{
    // The sum is signed because the offset may be negative: 1130000 ms with an offset of -994950
    // gives 135050 ms, or 135.05 local seconds.
    return f64(s64(serverMs) + m_serverTimeOffset) / 1000.0;
}

u64 QK_Playlist::getCurrentSongID() const { return m_playlistData ? m_playlistData->m_songId : NO_SONG; }

void QK_Playlist::setCurrentSongPlaying()
{
    // Remembered so that askPlaylistDataSuccess() can recognise a playlist that still names this
    // song.
    if (m_playlistData)
        m_lastSongPlayed = m_playlistData->m_songId;
}

bool QK_Playlist::hasCurrentThemeCommunityStats() const
{
    return m_currentThemeType == EPlaylistThemeType_CommunitySelection ||
           m_currentThemeType == EPlaylistThemeType_CoachSelection;
}

String8 QK_Playlist::getCurrentThemeFirstChoice() const
{
    if (m_currentThemeType == EPlaylistThemeType_CommunitySelection)
        return m_currentThemeFirstChoice;
    // Coach themes use fixed labels here rather than the names the service sent. Any other theme
    // gives an empty text.
    return m_currentThemeType == EPlaylistThemeType_CoachSelection ? String8("Coach 1") : String8();
}

String8 QK_Playlist::getCurrentThemeSecondChoice() const
{
    if (m_currentThemeType == EPlaylistThemeType_CommunitySelection)
        return m_currentThemeSecondChoice;
    return m_currentThemeType == EPlaylistThemeType_CoachSelection ? String8("Coach 2") : String8();
}

const vector<QK_SongVoteInfo>* QK_Playlist::getVoteMojoRewards() const
{
    // Points into the playlist data rather than to a copy, so it must not be kept beyond the life
    // of this object.
    return m_playlistData ? &m_playlistData->m_voteSelection : nullptr;
}

bool QK_Playlist::setNextSongVote(u32 i)
{
    // A choice already sent is not sent twice, but the same choice passes while it is pending,
    // which is how the loop sends it later. isConnected() also covers a missing m_playlistData, so
    // the uses below need no test.
    if (!isConnected() || i == NO_VOTE || (i == m_songVoteId && !m_songVotePending))
        return false;
    m_songVoteId = i;
    if (m_playlistData->canVoteNow())
    {
        m_playlistData->voteForSong(i);
        m_songVotePending = 0;
        return true;
    }
    // A newer choice made before the vote can be sent replaces the pending one.
    m_songVotePending = 1;
    return false;
}

u32 QK_Playlist::getNbStarsNew() const { return m_playlistData ? m_playlistData->m_nbStarsNew : 0; }

u64 QK_Playlist::getUnlockedSongId() const { return m_playlistData ? m_playlistData->m_unlockedSongId : NO_SONG; }

void QK_Playlist::sendStars(u32 n)
{
    if (m_playlistData)
        m_playlistData->sendStars(n);
}

void QK_Playlist::refreshUnlockTime()
{
    // Reads the data's unlock request time again, in case it has changed since the playlist was
    // accepted. shouldGetUnlockData() then uses the new time.
    if (m_playlistData)
        m_unlockTime = convertServerTimeToLocalTime(m_playlistData->m_requestUnlockTime);
}

u32 QK_Playlist::setCurrentSongScore(u32 score, u32 second, u32 community, u32 rankRequest, u32 lastMove)
{
    return m_playlistData ? m_playlistData->setCurrentSongScore(score, second, community, rankRequest, lastMove) : 0;
}

u32 QK_Playlist::getNbConnectedPlayers()
{
    if (!m_playlistData)
        return 0;
    if (getLocalTime() >= m_nextNbPlayerRefreshTime)
    {
        m_playlistData->refreshNbConnectedPlayers();
        // The next refresh is counted from now, not from the time that was due, so a long gap
        // between calls leads to one request and not several.
        resetNbPlayerRefreshTime();
    }
    return m_playlistData->getNbConnectedPlayers();
}

const QK_PlayerInfo* QK_Playlist::getCurrentPlayerInfo() const
{
    return m_playlistData ? m_playlistData->getLocalPlayer() : nullptr;
}

bool QK_Playlist::canGetCommunityScore() const { return m_playlistData && m_playlistData->canGetCommunityScore(); }

s32 QK_Playlist::getCommunityScore(u32 c) const { return m_playlistData ? m_playlistData->getCommunityScore(c) : 0; }

bool QK_Playlist::canGetTopPlayers() const { return m_playlistData && m_playlistData->canGetTopPlayers(); }

const vector<QK_PlayerInfo>* QK_Playlist::getTopPlayers() const
{
    return m_playlistData ? m_playlistData->getTopPlayers() : nullptr;
}

u64 QK_Playlist::vantor_GetNbTotalStars() const
{
    return m_playlistData ? m_playlistData->m_vantorDataResult.m_totalStarCount : 0;
}

namespace
{

// An entry of a world list drawn with the shared 15-bit generator; nothing
// drawn and the outputs left alone for an empty list.
template <class Entry, class Amount>
bool drawCountry(const vector<Entry>& list, Amount Entry::*amount, u32& countryId, u32& value)
{
    if (list.empty())
        return false;
    // The list is known not to be empty here, so the index has a valid range to fall in. The
    // member pointer lets the same draw serve both stars and players.
    const Entry& entry = list[rand15Index(list.size())];
    countryId = entry.m_countryID;
    value = entry.*amount;
    return true;
}

} // namespace

bool QK_Playlist::vantor_GetRandCountryNbWeekStars(u32& countryId, u32& stars) const
{
    return m_playlistData &&
           drawCountry(m_playlistData->m_vantorDataResult.m_countryStars, &QK_CountryStars::m_starCount, countryId, stars);
}

bool QK_Playlist::vantor_GetRandCountryNbPlayers(u32& countryId, u32& players) const
{
    return m_playlistData && drawCountry(m_playlistData->m_vantorDataResult.m_countryPlayers,
                                         &QK_CountryPlayers::m_playerCount, countryId, players);
}

void QK_Playlist::updateCountriesMet()
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    if (!m_playlistData || !module || modules->getCurrentGameModule() != EGameModule_GP_Gavelox)
        return;
    // A country present in both lists is passed to the module twice, once by each loop.
    for (const QK_CountryPlayers& entry : m_playlistData->m_vantorDataResult.m_countryPlayers)
        module->updatePartyStatsCountriesMet(entry.m_countryID);
    for (const QK_CountryStars& entry : m_playlistData->m_vantorDataResult.m_countryStars)
        module->updatePartyStatsCountriesMet(entry.m_countryID);
}

u32 QK_Playlist::getCurrentSongCoachCount() const
{
    const QK_SongDatabaseEntry* entry = songEntry(getCurrentSongID());
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    return desc ? u32(desc->m_nbCoach) : 1;
}

// Places the daily start on the local clock by first finding where midnight falls on it. With a
// local time of 5000.25 at 20:00:00.25, midnight is -67000. A start of 68400000 ms (19:00) then
// gives 1400, and a duration of 3600000 ms ends it at 5000. That is past, so the answer is
// tomorrow's start, 87800.
f64 QK_Playlist::getHappyHourTime() const
{
    if (!m_playlistData)
        return 0.0;
    const f64 now = getLocalTime();
    // The part of the current second comes from the calendar's own ticks:
    // the game clock starts from a base of its own, so its fraction is not
    // the calendar's.
    const ::os::Tick ticks = ::os::getTime();
    const f64 fraction = f64(ticks % ::os::TIMER_CLOCK) / f64(::os::TIMER_CLOCK);
    const f64 midnight = now - (f64(secondsOfDay()) + fraction);
    f64 start = midnight + m_playlistData->getHappyHourTime() / 1000.0;
    // Moves on a day once the window has ended, not once it has begun. While it is running the
    // start stays in the past, which isInHappyHour() relies on.
    if (now > start + m_playlistData->getHappyHourDuration() / 1000.0)
        start += 86400.0;
    return start;
}

bool QK_Playlist::isInHappyHour() const
{
    if (!m_playlistData || !m_playlistData->canCheckHappyHour())
        return false;
    const f64 start = getHappyHourTime();
    const f64 now = getLocalTime();
    // Both ends count as inside. After the end, getHappyHourTime() already answers the next day's
    // start, so the first comparison fails.
    return start <= now && now <= start + m_playlistData->getHappyHourDuration() / 1000.0;
}

} // namespace QAN
