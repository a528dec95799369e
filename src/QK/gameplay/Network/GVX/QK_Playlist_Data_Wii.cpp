/*
 * Turns the key/value replies of the online client into the playlist's fields. A request sets its
 * bit in m_status; the matching onReceive handler clears that bit and sets it in m_success. Time,
 * playlist and world replies are kept as copies, which the update methods later parse and empty,
 * while score, rank and player-count replies are parsed in their handlers. Entry points that touch
 * this state take m_CS, and some call others while holding it, so the lock must be re-entrant.
 * update() has to be called regularly, since connecting, rank retries and unlock refreshes are
 * carried out there.
 */
#include "QK/gameplay/Network/GVX/QK_Playlist_Data_Wii.h"

#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "core/system/csAutoLock.h"
#include "online/WiiNetworkManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace QAN
{

namespace
{

GaveloxWiiManager& client() { return GaveloxWiiManager::GetInstance(); }

// Also false while no modules manager exists.
bool inOnlineModule()
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return modules && modules->getCurrentGameModule() == EGameModule_GP_Gavelox;
}

// The pointer leads into the map, so it must not be used after the map is cleared or replaced.
const String8* find(const map<String8, String8>& pairs, const char* key)
{
    auto it = pairs.find(String8(key));
    return it != pairs.end() ? &it->second : nullptr;
}

// Builds the name of a numbered field: "next%d" with 1 gives "next1". The format must take exactly
// one int.
String8 key(const char* format, u32 i)
{
    String8 k;
    k.setTextFormat(format, int(i));
    return k;
}

// Decimal values of a kept reply: a missing or malformed value reads as 0.
u64 readU64(const map<String8, String8>& pairs, const String8& name)
{
    const String8* text = find(pairs, name.cStr());
    if (!text || text->isEmpty())
        return 0;
    u64 v = 0;
    for (const char* c = text->cStr(); *c; ++c)
    {
        // The bound is tested before the multiplication, so v * 10 + 9 still fits in 64 bits. The
        // decimal text of NO_ID lies just above it and reads as 0.
        if (*c < '0' || *c > '9' || v > (~u64(0) - 9) / 10)
            return 0;
        v = v * 10 + u64(*c - '0');
    }
    return v;
}

// A value too large for 32 bits reads as 0 rather than being cut or clamped.
u32 readU32(const map<String8, String8>& pairs, const String8& name)
{
    const u64 v = readU64(pairs, name);
    return v > 0xFFFFFFFFull ? 0 : u32(v);
}

// Signed variant for scores and country ids. strtoll saturates on overflow, and the range test
// then turns that into 0; trailing characters also give 0.
s32 readS32(const map<String8, String8>& pairs, const String8& name)
{
    const String8* text = find(pairs, name.cStr());
    if (!text || text->isEmpty())
        return 0;
    char* end = nullptr;
    const long long v = std::strtoll(text->cStr(), &end, 10);
    if (*end != '\0' || v < -2147483648LL || v > 2147483647LL)
        return 0;
    return s32(v);
}

f64 readF64(const map<String8, String8>& pairs, const String8& name)
{
    const String8* text = find(pairs, name.cStr());
    if (!text || text->isEmpty())
        return 0.0;
    char* end = nullptr;
    const f64 v = std::strtod(text->cStr(), &end);
    // Text such as "nan" or "inf" parses, but is turned into 0 so that it cannot reach the time
    // sums.
    return (*end == '\0' && std::isfinite(v)) ? v : 0.0;
}

String8 readText(const map<String8, String8>& pairs, const char* name)
{
    const String8* text = find(pairs, name);
    return text ? *text : String8();
}

// Reads a field given in seconds as milliseconds; a missing one gives 0, which adds nothing to a
// sum.
u64 ms(const map<String8, String8>& pairs, const char* name)
{
    const String8* text = find(pairs, name);
    return text ? QK_Playlist_Data_Wii::convertServerTimeToPlaylistTime(*text) : 0;
}

f64 localTime() { return QK_Playlist::getLocalTime(); }

} // namespace

QK_Playlist_Data_Wii::QK_Playlist_Data_Wii() { m_scoreRequestFrequency = DEFAULT_SCORE_FREQUENCY; }

// Turns decimal seconds into whole milliseconds: "12.5" gives whole 12 and fraction 5, padded to
// 500, so 12500. Malformed text gives 0.
u64 QK_Playlist_Data_Wii::convertServerTimeToPlaylistTime(const String8& seconds)
{
    // Digit by digit, so the truncation is exact: "1.001" is 1001 ms.
    const char* c = seconds.cStr();
    u64 whole = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
    {
        if (whole > 18446744073709551ull / 10)
            return 0;
        whole = whole * 10 + u64(*c - '0');
    }
    // At least one digit must stand before the point, so an empty text or ".5" gives 0.
    if (c == seconds.cStr())
        return 0;
    u64 fraction = 0;
    u32 digits = 0;
    if (*c == '.')
    {
        // Digits after the third are dropped but still stepped over, so the end-of-text test below
        // sees only what follows the number: "1.0019" is 1001.
        for (++c; *c >= '0' && *c <= '9'; ++c)
            if (digits < 3)
            {
                fraction = fraction * 10 + u64(*c - '0');
                ++digits;
            }
    }
    if (*c != '\0')
        return 0;
    // Pads short fractions: ".5" is 500 ms, not 5.
    for (; digits < 3; ++digits)
        fraction *= 10;
    return whole * 1000 + fraction;
}

// Dropping the old success bit keeps the result of an earlier request from being taken for the
// answer to this one.
void QK_Playlist_Data_Wii::startRequest(u32 bit)
{
    m_status |= bit;
    m_success &= ~bit;
}

void QK_Playlist_Data_Wii::endRequest(u32 bit)
{
    m_status &= ~bit;
    m_success |= bit;
}

// Lets a handler ignore a reply nobody waits for, such as one that arrives after
// onReceiveServerError() has cleared the pending bits.
bool QK_Playlist_Data_Wii::endIfInProgress(u32 bit)
{
    if (!isInProgress(bit))
        return false;
    endRequest(bit);
    return true;
}

// Ready means that requests can be made: the network runs and the client holds a token. A session
// is a separate matter, see isConnected().
bool QK_Playlist_Data_Wii::isReady()
{
    csAutoLock lock(m_CS);
    const WiiNetworkManager* network = WiiNetworkManager::Instance();
    return network && network->IsRunning() && client().HasValidToken();
}

bool QK_Playlist_Data_Wii::isConnected()
{
    csAutoLock lock(m_CS);
    return !client().getSessionId().isEmpty();
}

// Besides the client's own error, a network that has stopped counts as an error only if it left a
// user error code.
bool QK_Playlist_Data_Wii::hasConnectionError()
{
    csAutoLock lock(m_CS);
    if (client().HasConnectionError())
        return true;
    const WiiNetworkManager* network = WiiNetworkManager::Instance();
    return network && !network->IsRunning() && network->GetLastUserErrorCode() != 0;
}

bool QK_Playlist_Data_Wii::isBusy()
{
    csAutoLock lock(m_CS);
    return m_status != 0;
}

// Returns 0 while the service is not ready, otherwise 1, also when there was nothing to do.
u32 QK_Playlist_Data_Wii::update()
{
    csAutoLock lock(m_CS);
    const bool online = inOnlineModule();
    // Outside the online module and without a session the name approval lapses, so
    // setLocalPlayerName() must be called again before the next connection.
    if (!isConnected() && !online)
        m_profanityValidated = 0;
    if (!isReady())
        return 0;
    if (online)
    {
        // The pending bit keeps a second connection from being sent on the next call. If a server
        // error clears it, the approval still stands and the connection is tried again.
        if (!isInProgress(REQUEST_CONNECT) && !isConnected() && m_profanityValidated)
        {
            client().connectToGVX(m_LocalPlayer.m_name, int(m_LocalPlayer.m_avatarID), m_LocalPlayer.m_countryID,
                                  m_LocalPlayer.m_onlineScore);
            startRequest(REQUEST_CONNECT);
        }
        QK_Playlist* playlist = QK_Playlist::getptr();
        if (playlist)
            playlist->getNbConnectedPlayers();
        // Set by onReceiveRank() when the rank reply carried star counts.
        if (m_NeedRefreshUnlockTime)
        {
            m_NeedRefreshUnlockTime = 0;
            if (playlist)
                playlist->refreshUnlockTime();
        }
        // Sends the repeat that onReceiveRank() asked for. REQUEST_RANK is still pending from the
        // first try, so startRequest() is not called.
        if (m_NeedRankRetry)
        {
            m_NeedRankRetry = 0;
            client().getMyRank(m_songId, m_LocalPlayer.m_onlineScore);
        }
    }
    return 1;
}

u64 QK_Playlist_Data_Wii::getServerTime()
{
    csAutoLock lock(m_CS);
    return m_serverTime;
}

// The call and its pending bit share one lock, so a handler on another thread cannot run between
// them and discard its own reply.
u32 QK_Playlist_Data_Wii::askServerTime()
{
    csAutoLock lock(m_CS);
    client().GetServerTime();
    startRequest(REQUEST_SERVERTIME);
    return 1;
}

// To be read once per reply: the success bit stays set but the kept reply is emptied, so a second
// call would put the defaults back.
EPlaylistAction_Status QK_Playlist_Data_Wii::updateServerTime()
{
    csAutoLock lock(m_CS);
    if (isInProgress(REQUEST_SERVERTIME))
        return EPlaylistAction_InProgress;
    if (!isSuccess(REQUEST_SERVERTIME))
        return EPlaylistAction_Failed;
    // A negative double must not be converted to an unsigned integer, hence the floor of 0.
    m_serverTime = u64(std::max(0.0, client().getServerTimeSeconds() * 1000.0));
    const map<String8, String8>& reply = m_ServerTimeServerData;
    m_scoreRequestFrequency = readU32(reply, "sendscore_interval");
    if (m_scoreRequestFrequency == 0)
        m_scoreRequestFrequency = DEFAULT_SCORE_FREQUENCY;
    m_HappyHourTime = readF64(reply, "happyhour");
    // Written as a negated test so that a missing, zero or negative value all select the default.
    if (!(m_HappyHourTime > 0.0))
        m_HappyHourTime = DEFAULT_HAPPY_HOUR;
    m_HappyHourDuration = readF64(reply, "happyhour_duration");
    if (!(m_HappyHourDuration > 0.0))
        m_HappyHourDuration = DEFAULT_HAPPY_HOUR_DURATION;
    m_ServerTimeServerData.clear();
    return EPlaylistAction_Success;
}

u32 QK_Playlist_Data_Wii::askPlaylistData()
{
    csAutoLock lock(m_CS);
    client().getPlayListPos(0.0f);
    startRequest(REQUEST_PLAYLIST);
    return 1;
}

// Like updateServerTime(), reads a reply once; a repeat would find an empty map and set the times
// to 0.
EPlaylistAction_Status QK_Playlist_Data_Wii::updatePlaylistData()
{
    csAutoLock lock(m_CS);
    if (isInProgress(REQUEST_PLAYLIST))
        return EPlaylistAction_InProgress;
    if (!isSuccess(REQUEST_PLAYLIST))
        return EPlaylistAction_Failed;
    const u64 songId = client().getCurrentSongId();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    // A song the local database lacks is refused before any field changes, so the previous
    // playlist stays whole.
    if (!songs || !songs->getSongEntry(songId, SongGameMode_Max, SongVersion_Any))
        return EPlaylistAction_Failed;
    const map<String8, String8>& reply = m_PlaylistServerData;
    m_songId = songId;
    m_SongStartTime = ms(reply, "start");
    m_SongStopTime = ms(reply, "end");
    // The reply gives how long before the start the song is announced, not a time of its own.
    m_PresentationStartTime = m_SongStartTime - ms(reply, "display_next_song_time");
    f64 rankWait = readF64(reply, "rankwait");
    if (!(rankWait > 0.0))
        rankWait = DEFAULT_RANK_WAIT;
    // The later phases are chained durations. With "end" 200, "rankwait" 5, theme and coach
    // results 4 and 3 and "sessionToWorldResultTime" 10, the recap starts at 205000, the session
    // result at 212000, and the world result stops at 222000.
    m_RecapStartTime = m_SongStopTime + u64(1000.0 * rankWait);
    m_SessionResultStartTime =
        m_RecapStartTime + ms(reply, "theme_result_duration") + ms(reply, "coach_result_duration");
    m_SessionToWorldResultTime = m_SessionResultStartTime;
    m_WorldResultStopTime = m_SessionToWorldResultTime + ms(reply, "sessionToWorldResultTime");
    m_requestPlaylistTime = ms(reply, "requestPlaylistTime");
    m_resetScoreTime = m_requestPlaylistTime;
    m_requestUnlockTime = m_requestPlaylistTime;
    const u32 theme = readU32(reply, "mode");
    // A mode outside the enum falls back to no theme, which makes readCommunityScores() leave the
    // scores alone.
    m_ThemeType = theme < EPlaylistThemeType_Max ? EPlaylistThemeType(theme) : EPlaylistThemeType_None;
    m_ThemeFirstName = readText(reply, "community1name");
    m_ThemeSecondName = readText(reply, "community2name");
    m_nbStarsCurrent = readU32(reply, "current_star_count");
    m_nbStarsToNextLevel = readU32(reply, "star_count_for_unlock");

    u32 choices = readU32(reply, "votenumchoices");
    // A vote needs both a first candidate and the matching next mode; otherwise the choice count
    // is ignored.
    if (readU64(reply, "next1") == 0 || readU32(reply, "nextmode") != 2)
        choices = 0;
    // More choices than the vote screen offers are not a vote it can show.
    choices = std::min(choices, MAX_VOTE_CHOICES);
    m_voteForSong = choices != 0 ? 1 : 0;
    m_voteSelection.clear();
    // Reply fields count from 1 and the selection from 0, so index 0 is "next1". Without a vote
    // the single entry is the next song, so the selection is not left empty.
    if (choices != 0)
        for (u32 i = 0; i < choices; ++i)
            m_voteSelection.push_back(QK_SongVoteInfo{readU64(reply, key("next%d", i + 1)), 0});
    else
        m_voteSelection.push_back(QK_SongVoteInfo{readU64(reply, "nextsong"), 0});
    const u32 results = std::min(readU32(reply, "votenumresult"), MAX_VOTE_RESULTS);
    m_voteResults.clear();
    for (u32 i = 0; i < results; ++i)
        m_voteResults.push_back(QK_SongVoteResult{readU64(reply, key("vote%d_song", i + 1)),
                                                  f32(readF64(reply, key("vote%d", i + 1)))});
    m_lastVoteTime = ms(reply, "vote_end");
    m_unlockedSongId = readU64(reply, "last_song_unlocked");
    m_PlaylistServerData.clear();
    return EPlaylistAction_Success;
}

// The next request time is set before the reply comes, so it has moved on even if this request
// fails.
u32 QK_Playlist_Data_Wii::askVantorData()
{
    csAutoLock lock(m_CS);
    m_requestVantorTime = localTime() + VANTOR_INTERVAL;
    client().getVantors2();
    startRequest(REQUEST_VANTOR);
    return 1;
}

EPlaylistAction_Status QK_Playlist_Data_Wii::updateVantorData()
{
    csAutoLock lock(m_CS);
    if (isInProgress(REQUEST_VANTOR))
        return EPlaylistAction_InProgress;
    if (!isSuccess(REQUEST_VANTOR))
        return EPlaylistAction_Failed;
    const map<String8, String8>& reply = m_VantorServerData;
    QK_VantorData& data = m_vantorDataResult;
    data.m_countryPlayers.clear();
    const u32 countries = std::min(readU32(reply, "country_count"), MAX_COUNTRIES);
    // Countries with a missing or zero count are left out, so the list can be shorter than the
    // announced count.
    for (u32 i = 0; i < countries; ++i)
        if (const u32 count = readU32(reply, key("country_num_%d", i)))
            data.m_countryPlayers.push_back(QK_CountryPlayers{u16(readU32(reply, key("country_%d", i))), count});
    data.m_countryStars.clear();
    const u32 starCountries = std::min(readU32(reply, "stars_week_count"), MAX_COUNTRIES);
    for (u32 i = 0; i < starCountries; ++i)
        if (const u32 count = readU32(reply, key("stars_week_num_%d", i)))
            data.m_countryStars.push_back(QK_CountryStars{u16(readU32(reply, key("stars_week_country_%d", i))), count});
    data.m_weeklyStarCount = readU32(reply, "weekly_stars");
    data.m_totalStarCount = readU32(reply, "current_star_count");
    QK_Playlist* playlist = QK_Playlist::getptr();
    // The server may name the time of the next statistics; it is converted to the local clock.
    // Without it, or without a playlist, the fixed interval counts from now.
    const u64 next = ms(reply, "next_bb");
    if (next > 0 && playlist)
        m_requestVantorTime = playlist->convertServerTimeToLocalTime(next);
    else
        m_requestVantorTime = localTime() + VANTOR_INTERVAL;
    if (playlist)
        playlist->updateCountriesMet();
    m_VantorServerData.clear();
    return EPlaylistAction_Success;
}

u32 QK_Playlist_Data_Wii::askUnlockData()
{
    // The unlock counts come with the rank reply.
    return 1;
}

// Reports on the rank request, because askUnlockData() sends nothing itself. The counts were
// already stored by onReceiveRank().
EPlaylistAction_Status QK_Playlist_Data_Wii::updateUnlockData()
{
    csAutoLock lock(m_CS);
    if (isInProgress(REQUEST_RANK))
        return EPlaylistAction_InProgress;
    return isSuccess(REQUEST_RANK) ? EPlaylistAction_Success : EPlaylistAction_Failed;
}

// Only stores the count; setCurrentSongScore() sends it with the last move of the song.
void QK_Playlist_Data_Wii::sendStars(u32 stars)
{
    csAutoLock lock(m_CS);
    m_LocalPlayer.m_stars = stars;
}

bool QK_Playlist_Data_Wii::canVoteNow()
{
    csAutoLock lock(m_CS);
    return !isInProgress(REQUEST_VOTE);
}

// The index refers to m_voteSelection; one past its end is ignored and leaves the state of the
// previous vote.
void QK_Playlist_Data_Wii::voteForSong(u32 index)
{
    csAutoLock lock(m_CS);
    if (index >= m_voteSelection.size())
        return;
    client().sendVote(m_voteSelection[index].m_songId);
    startRequest(REQUEST_VOTE);
}

// True once a vote has been answered, until the next vote starts.
bool QK_Playlist_Data_Wii::isVoteSuccess()
{
    csAutoLock lock(m_CS);
    return isSuccess(REQUEST_VOTE);
}

// Does one of two things: a non-zero rankRequest asks for the final ranking and ignores the score,
// otherwise the score is added to the total and sent.
u32 QK_Playlist_Data_Wii::setCurrentSongScore(u32 score, u32 /*secondValue*/, u32 communityIndex, u32 rankRequest,
                                              u32 lastMove)
{
    csAutoLock lock(m_CS);
    // The first call for a new song clears the totals of the one before, so points do not carry
    // over.
    if (m_songId != m_LastSongIDReseted)
        resetScoresAndStats();
    QK_Playlist* playlist = QK_Playlist::getptr();
    if (rankRequest != 0)
    {
        // The old list goes at once, so getTopPlayers() is empty until the ranking arrives.
        m_TopPlayers.clear();
        m_NeedRankRetry = 0;
        // Allows one repeat if the server answers with error 9.
        m_NbRankRetry = 1;
        client().getMyRank(m_songId, m_LocalPlayer.m_onlineScore);
        startRequest(REQUEST_RANK);
    }
    else
    {
        m_LocalPlayer.m_score += score;
        const f64 end = playlist ? playlist->getCurrentSongEndTime() : 0.0;
        // Time left until the song ends; a song already over gives 0 rather than a negative delay.
        const f64 delay = std::max(0.0, end - localTime());
        // Both the points of this step and the running total are sent. Stars go as 0 until the
        // last move.
        client().sendScore(m_songId, score, lastMove != 0 ? m_LocalPlayer.m_stars : 0, f32(delay),
                           int(communityIndex), int(communityIndex), lastMove, m_LocalPlayer.m_score);
        startRequest(REQUEST_SCORE);
    }
    if (playlist)
        playlist->resetNbPlayerRefreshTime();
    return 1;
}

// At most one request is outstanding; calls made meanwhile are dropped.
void QK_Playlist_Data_Wii::refreshNbConnectedPlayers()
{
    csAutoLock lock(m_CS);
    if (isInProgress(REQUEST_COMMUNITYSTATS))
        return;
    client().getCommunityStats();
    startRequest(REQUEST_COMMUNITYSTATS);
}

u32 QK_Playlist_Data_Wii::getNbConnectedPlayers()
{
    csAutoLock lock(m_CS);
    return m_numberOfPlayers;
}

void QK_Playlist_Data_Wii::resetScoresAndStats()
{
    csAutoLock lock(m_CS);
    m_LocalPlayer.m_score = 0;
    m_LocalPlayer.m_stars = 0;
    // Starts the player in last place until a reply brings a real rank.
    m_LocalPlayer.m_rank = m_numberOfPlayers;
    m_TopPlayers.clear();
    for (s32& s : m_CommunityScore)
        s = 0;
    // Marks this song as reset, so later scores for it add up instead of clearing again.
    m_LastSongIDReseted = m_songId;
}

bool QK_Playlist_Data_Wii::canGetLocalPlayer()
{
    csAutoLock lock(m_CS);
    return !isInProgress(REQUEST_SCORE);
}

// Points to the live record, which later replies change; canGetLocalPlayer() tells whether a score
// reply is still due.
const QK_PlayerInfo* QK_Playlist_Data_Wii::getLocalPlayer()
{
    csAutoLock lock(m_CS);
    return &m_LocalPlayer;
}

// Fills the local player from the first player's card and clears the way for update() to connect.
// Without a card the avatar and score are 0 and the country is none.
void QK_Playlist_Data_Wii::setLocalPlayerName(const String8& name)
{
    csAutoLock lock(m_CS);
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(PLAYER_0) : nullptr;
    const QK_Dancercard* card = player && game ? game->getDancercard(player->m_dancercardID) : nullptr;
    m_LocalPlayer.m_avatarID = card ? u32(card->getAvatarUniqueID()) : 0;
    m_LocalPlayer.m_countryID = s32(card ? card->m_countryId : QK_Dancercard::COUNTRY_ID_NONE);
    m_LocalPlayer.m_onlineScore = card ? card->m_OnlineScore : 0;
    m_LocalPlayer.m_name = name;
    m_LocalPlayer.m_prevOnlineScore = m_LocalPlayer.m_onlineScore;
    // Set last, once the fields that connectToGVX() receives are in place.
    m_profanityValidated = 1;
}

// The largest value is cut to the player total in onReceiveRank(), so if no rank follows it earns
// no online score.
void QK_Playlist_Data_Wii::resetLocalPlayerRank()
{
    csAutoLock lock(m_CS);
    m_LocalPlayer.m_rank = 0xFFFFFFFFu;
}

// True also after a failed or absent request, in which case the list may be empty.
bool QK_Playlist_Data_Wii::canGetTopPlayers()
{
    csAutoLock lock(m_CS);
    return !isInProgress(REQUEST_RANK);
}

const vector<QK_PlayerInfo>* QK_Playlist_Data_Wii::getTopPlayers()
{
    csAutoLock lock(m_CS);
    return &m_TopPlayers;
}

// The final community scores come with the rank reply, so they settle together with the top
// players.
bool QK_Playlist_Data_Wii::canGetCommunityScore() { return canGetTopPlayers(); }

s32 QK_Playlist_Data_Wii::getCommunityScore(u32 community)
{
    csAutoLock lock(m_CS);
    return community < 4 ? m_CommunityScore[community] : 0;
}

// The server time is set by updateServerTime(), which also fills in the happy hour.
bool QK_Playlist_Data_Wii::canCheckHappyHour() { return getServerTime() != 0; }

// ---- replies

u32 QK_Playlist_Data_Wii::onReceiveConnectToGVX()
{
    csAutoLock lock(m_CS);
    return endIfInProgress(REQUEST_CONNECT);
}

u32 QK_Playlist_Data_Wii::onReceiveServerTime()
{
    csAutoLock lock(m_CS);
    if (!endIfInProgress(REQUEST_SERVERTIME))
        return 0;
    m_ServerTimeServerData = client().getCurrentMapResponse();
    return 1;
}

u32 QK_Playlist_Data_Wii::onReceivePlayListPos()
{
    csAutoLock lock(m_CS);
    if (!endIfInProgress(REQUEST_PLAYLIST))
        return 0;
    m_PlaylistServerData = client().getCurrentMapResponse();
    return 1;
}

u32 QK_Playlist_Data_Wii::onReceiveVote()
{
    csAutoLock lock(m_CS);
    return endIfInProgress(REQUEST_VOTE);
}

// A missing or zero count keeps the last known one, which resetScoresAndStats() uses as the
// starting rank.
void QK_Playlist_Data_Wii::setPlayerCount(const map<String8, String8>& reply)
{
    const u32 count = readU32(reply, "count");
    if (count && count != m_numberOfPlayers)
        QAN_LOG_INFO("GVX: %u dancers on the floor", count);
    if (count)
        m_numberOfPlayers = count;
}

u32 QK_Playlist_Data_Wii::onReceiveCommunityStats()
{
    csAutoLock lock(m_CS);
    if (!endIfInProgress(REQUEST_COMMUNITYSTATS))
        return 0;
    setPlayerCount(client().getCurrentMapResponse());
    return 1;
}

// The number of scores depends on the theme: two communities or four coaches. Other themes leave
// the scores as they are. The formats are passed in because score and rank replies spell the theme
// fields differently.
void QK_Playlist_Data_Wii::readCommunityScores(const map<String8, String8>& reply, const char* themeFormat,
                                               const char* coachFormat)
{
    if (m_ThemeType == EPlaylistThemeType_CommunitySelection)
        for (u32 i = 0; i < 2; ++i)
            m_CommunityScore[i] = readS32(reply, key(themeFormat, i));
    else if (m_ThemeType == EPlaylistThemeType_CoachSelection)
        for (u32 i = 0; i < 4; ++i)
            m_CommunityScore[i] = readS32(reply, key(coachFormat, i));
}

u32 QK_Playlist_Data_Wii::onReceiveScore()
{
    csAutoLock lock(m_CS);
    if (!endIfInProgress(REQUEST_SCORE))
        return 0;
    const map<String8, String8>& reply = client().getCurrentMapResponse();
    setPlayerCount(reply);
    // A reply without a rank keeps the previous one.
    if (const u32 rank = readU32(reply, "rank"))
        m_LocalPlayer.m_rank = rank;
    readCommunityScores(reply, "score_theme_%d", "score_coach%d");
    return 1;
}

// Takes the final ranking: raises online scores, fills the top players and stores the star counts.
// Unlike the other handlers it does not end the request at once, since a retry has to keep it
// pending.
u32 QK_Playlist_Data_Wii::onReceiveRank()
{
    csAutoLock lock(m_CS);
    if (!isInProgress(REQUEST_RANK))
        return 0;
    const map<String8, String8>& reply = client().getCurrentMapResponse();
    if (readU32(reply, "err") == 9)
    {
        // The pending bit stays set, so callers keep waiting while update() sends the request
        // again.
        if (m_NbRankRetry > 0)
        {
            --m_NbRankRetry;
            m_NeedRankRetry = 1;
            return 1;
        }
        // Clears the pending bit without setting success, so updateUnlockData() answers Failed.
        m_status &= ~u32(REQUEST_RANK);
        return 0;
    }
    endRequest(REQUEST_RANK);
    setPlayerCount(reply);
    const u32 total = readU32(reply, "total");
    const f64 factor = total != 0 ? 10.0 / f64(total) : 0.0;
    // Adds up to 10 points by the share of players beaten: with 4 players, rank 1 gives 2.5 * 3 =
    // 7.5, cut to 7, and rank 4 gives 0. A rank beyond the total counts as last, and the sum is
    // capped.
    auto raised = [&](u64 score, u32 rank) {
        const u64 gain = u64(factor * f64(total - std::min(total, rank)));
        return u32(std::min<u64>(MAX_ONLINE_SCORE, score + gain));
    };
    if (const u32 rank = std::min(total, readU32(reply, "myrank")))
        m_LocalPlayer.m_rank = rank;
    // The old score is kept before the raise, so both values are available afterwards.
    m_LocalPlayer.m_prevOnlineScore = m_LocalPlayer.m_onlineScore;
    m_LocalPlayer.m_onlineScore = raised(m_LocalPlayer.m_onlineScore, m_LocalPlayer.m_rank);
    // Written back to the card, because setLocalPlayerName() takes the online score from there.
    if (QK_GameManager* game = QK_GameManager::getptr())
        if (const QK_Player* player = game->getPlayerById(PLAYER_0))
            if (QK_Dancercard* card = game->getDancercard(player->m_dancercardID))
                card->m_OnlineScore = m_LocalPlayer.m_onlineScore;
    // The world map shows no more players than its picto pool holds.
    const u32 players = std::min(readU32(reply, "numscores"), MAX_TOP_PLAYERS);
    m_TopPlayers.clear();
    for (u32 i = 0; i < players; ++i)
    {
        QK_PlayerInfo info;
        info.m_avatarID = readU32(reply, key("avatar%d", i));
        info.m_name = readText(reply, key("name%d", i).cStr());
        info.m_countryID = readS32(reply, key("pays%d", i));
        info.m_score = readU32(reply, key("score%d", i));
        info.m_rank = std::min(total, readU32(reply, key("rank%d", i)));
        // The score in the reply is raised by the same rule as the local player's. The previous
        // score is set equal, so these entries show no change.
        info.m_onlineScore = raised(readU32(reply, key("onlinescore%d", i)), info.m_rank);
        info.m_prevOnlineScore = info.m_onlineScore;
        m_TopPlayers.push_back(info);
    }
    readCommunityScores(reply, "score_theme%d", "score_coach%d");
    // Star counts are optional; without them the earlier counts and unlock time stand.
    if (find(reply, "star_count_for_unlock"))
    {
        m_nbStarsNew = readU32(reply, "current_star_count");
        m_nbStarsToNextLevel = readU32(reply, "star_count_for_unlock");
        // The unlocked song changes only when the target is reached, for example 500 new stars
        // against a target of 500.
        if (m_nbStarsNew >= m_nbStarsToNextLevel)
            m_unlockedSongId = readU64(reply, "next_unlocked_song_id");
        // With no song id, from this reply or the last playlist reply, the target is set to 0.
        if (m_unlockedSongId == 0)
            m_nbStarsToNextLevel = 0;
        // Stamps the unlock with the current server time; update() then tells the playlist.
        m_requestUnlockTime = u64(std::max(0.0, client().getServerTimeSeconds() * 1000.0));
        m_NeedRefreshUnlockTime = 1;
    }
    return 1;
}

u32 QK_Playlist_Data_Wii::onReceiveVantor()
{
    csAutoLock lock(m_CS);
    if (!endIfInProgress(REQUEST_VANTOR))
        return 0;
    m_VantorServerData = client().getCurrentMapResponse();
    return 1;
}

// Ends all pending requests at once. Their success bits were cleared when they started, so their
// update methods answer Failed, while finished requests keep their success.
void QK_Playlist_Data_Wii::onReceiveServerError()
{
    csAutoLock lock(m_CS);
    m_status = 0;
}

} // namespace QAN
