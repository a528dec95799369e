#pragma once

#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

class QK_Playlist_Data_Wii;

struct QK_Song
{
    u64 m_songId = 0;
    String8 m_songName; // map name, empty when the song database lacks it
};

// The online dance floor's shared, server-timed playlist, as the game sees
// it. It owns the playlist data (the console's, over the dance-floor client)
// and runs a small action loop that keeps it fresh: the console's clock is
// put in step with the service's at start and every two minutes, the
// playlist of the current song is asked when the old one has run out, the
// unlock counts and the world statistics when they are due; every failure
// waits two seconds before the next decision. Server times become local
// times (the system adapter's clock, seconds) for every screen of the mode.
class QK_Playlist : public EventBroadcaster
{
public:
    enum EAction : u32
    {
        Action_Decide = 0,
        Action_AskServerTime = 1,
        Action_WaitServerTime = 2,
        Action_AskPlaylist = 3,
        Action_WaitPlaylist = 4,
        Action_AskUnlock = 5,
        Action_WaitUnlock = 6,
        Action_AskVantor = 7,
        Action_WaitVantor = 8,
        Action_ErrorWait = 9,
    };
    static constexpr f64 PLAYER_REFRESH_INTERVAL = 30.0;
    static constexpr f64 SERVER_TIME_INTERVAL = 120.0;
    static constexpr f64 ERROR_WAIT = 2.0;
    static constexpr u32 NO_VOTE = ~u32(0);
    static constexpr u64 NO_SONG = ~u64(0);

    // Localised texts of the mode's screens.
    static constexpr u32 LOCID_ENDOFCHOICE = 8680;
    static constexpr u32 LOCID_NEXTSTEPIN = 8681;
    static constexpr u32 LOCID_WORLDPLAYERS = 8682;
    static constexpr u32 LOCID_WAITINGRESULTS = 8683;
    static constexpr u32 LOCID_BREAKTIME = 8684;

    QK_Playlist();
    ~QK_Playlist() override;

    static void create();
    static void destroy();
    static QK_Playlist* getptr() { return s_instance; }

    void init();
    void update(f32 dt);
    // On the main menu and in the floor's mode, or while anything is asked.
    bool isEnabled() const;
    bool isBusy() const;
    bool isInitialised() const { return m_initialised != 0; }
    bool isConnected() const;
    // Logged in: the network runs and the service took the token.
    bool isReady() const;
    // The name the floor knows the local player by; the session is asked
    // for once it is given.
    void setCurrentPlayerName(const String8& name);
    void resetLocalPlayerRank();
    bool hasConnectionError() const;
    EAction getCurrentAction() const { return EAction(m_currentActionType); }

    QK_Playlist_Data* getPlaylistData() const;
    QK_Playlist_Data_Wii* getPlaylistDataWii() const { return m_playlistData; }

    // ---- time
    static f64 getLocalTime();
    // The next decision asks the service's time first.
    void resetServerTimeSync() { m_serverTimeRequestCount = 1; }
    // Server milliseconds in local seconds, through the offset (local minus
    // server, -1 before any synchronisation).
    f64 convertServerTimeToLocalTime(u64 serverMs) const;
    s64 getServerTimeOffset() const { return m_serverTimeOffset; }
    // Keeps the smallest local-minus-server difference seen: the reply the
    // network delayed least.
    void syncToServerTime(u64 serverMs);

    // ---- current song and its phases (local seconds)
    u64 getCurrentSongID() const;
    const String8& getCurrentSongName() const { return m_currentSongName; }
    f64 getCurrentSongStartTime() const { return m_currentSongStartTime; }
    f64 getCurrentSongEndTime() const { return m_currentSongEndTime; }
    f64 getCurrentSongTime() const { return getLocalTime() - m_currentSongStartTime; }
    f64 getPresentationStartTime() const { return m_presentationStartTime; }
    f64 getRecapRequestTime() const { return m_recapRequestTime; }
    f64 getSessionRecapStartTime() const { return m_sessionRecapStartTime; }
    f64 getWorldRecapStartTime() const { return m_worldRecapStartTime; }
    f64 getWorldRecapEndTime() const { return m_worldRecapEndTime; }
    f64 getUnlockTime() const { return m_unlockTime; }
    f64 getNextRequestTime() const { return m_nextRequestTime; }
    f64 getScoreResetTime() const { return m_scoreResetTime; }
    bool hasSongDataExpired(f64 margin) const { return getLocalTime() > m_nextRequestTime + margin; }
    bool hasScoreExpired() const { return getLocalTime() > m_scoreResetTime; }
    bool hasPlaylist() const { return m_firstUpdateDone != 0; }
    bool hasAskPlaylistDataFailed() const { return m_askPlaylistDataHasFailed != 0; }
    bool hasUnlockData() const { return m_hasUnlockData != 0; }
    bool hasVantorInfo() const { return m_hasVantorInfo != 0; }
    void setCurrentSongPlaying();
    void resetCurrentSongPlaying() { m_lastSongPlayed = NO_SONG; }

    // ---- theme
    EPlaylistThemeType getCurrentThemeType() const { return m_currentThemeType; }
    bool hasCurrentThemeCommunityStats() const;
    String8 getCurrentThemeFirstChoice() const;
    String8 getCurrentThemeSecondChoice() const;

    // ---- vote
    bool isVoteOpen() const { return m_voteForSong != 0; }
    u64 getNextSongChoiceId(u32 i) const { return i < m_nextSongs.size() ? m_nextSongs[i].m_songId : 0; }
    const vector<QK_Song>& getNextSongs() const { return m_nextSongs; }
    const vector<QK_SongVoteResult>& getLastSongsVoteResults() const { return m_lastSongsVoteResults; }
    const vector<QK_SongVoteInfo>* getVoteMojoRewards() const;
    f64 getLastVoteTime() const { return m_lastVoteTime; }
    // Sent at once when the data can vote; else kept and sent by the loop as
    // soon as it can. False when nothing was sent now.
    bool setNextSongVote(u32 i);
    u32 getSongVoteId() const { return m_songVoteId; }
    bool isSongVotePending() const { return m_songVotePending != 0; }
    // Set while the vote screen is shown (from its entry until it has left).
    int m_voteTime = 0;

    // ---- stars, unlocks, scores
    u32 getNbStarsToNextLevel() const { return m_nbStarsToNextLevel; }
    u32 getNbStarsCurrent() const { return m_nbStarsCurrent; }
    u32 getNbStarsNew() const;
    u32 getMojo() const { return m_mojo; }
    bool hasUnlockedASong() const { return getNbStarsNew() >= m_nbStarsToNextLevel; }
    u64 getUnlockedSongId() const;
    void sendStars(u32 n);
    void refreshUnlockTime();
    u32 setCurrentSongScore(u32 score, u32 second, u32 community, u32 rankRequest, u32 lastMove);

    // ---- players and statistics
    // Asks the data for a fresh count when it is due (every 30 s); answers
    // the data's count.
    u32 getNbConnectedPlayers();
    void resetNbPlayerRefreshTime() { m_nextNbPlayerRefreshTime = getLocalTime() + PLAYER_REFRESH_INTERVAL; }
    const QK_PlayerInfo* getCurrentPlayerInfo() const;
    bool canGetCommunityScore() const;
    s32 getCommunityScore(u32 c) const;
    bool canGetTopPlayers() const;
    const vector<QK_PlayerInfo>* getTopPlayers() const;
    u64 vantor_GetNbTotalStars() const;
    // A country of the world statistics drawn with the shared generator;
    // false, outputs untouched, when the list is empty.
    bool vantor_GetRandCountryNbWeekStars(u32& countryId, u32& stars) const;
    bool vantor_GetRandCountryNbPlayers(u32& countryId, u32& players) const;
    // While the floor's module runs, the countries of both world lists are
    // met in its party statistics.
    void updateCountriesMet();
    // The current song's coaches (1 without a database entry).
    u32 getCurrentSongCoachCount() const;

    // ---- happy hour (local seconds)
    f64 getHappyHourTime() const;
    bool isInHappyHour() const;

private:
    void updateActions();
    void actionError();
    // An ask sent goes to its wait (stamped when asked), else to the error.
    void askAndWait(u32 sent, u32 waitAction, bool stamp);
    // A wait that ended: success sets `done` and decides again.
    void endWait(EPlaylistAction_Status status, int& done);
    bool shouldAskServerTime();
    bool shouldGetUnlockData() const;
    bool shouldAskVantorData() const;
    void askPlaylistDataFailure() { m_askPlaylistDataHasFailed = 1; }
    bool askPlaylistDataSuccess();
    void setAction(u32 action);

    QK_Playlist_Data_Wii* m_playlistData = nullptr;
    u32 m_currentActionType = Action_Decide;
    f64 m_lastRequestTime = 0.0;
    f64 m_waitingTimeAfterError = 0.0;
    int m_firstUpdateDone = 0;
    int m_hasUnlockData = 0;
    int m_hasVantorInfo = 0;
    f64 m_presentationStartTime = 0.0;
    String8 m_currentSongName;
    f64 m_currentSongStartTime = 0.0;
    f64 m_currentSongEndTime = 0.0;
    f64 m_recapRequestTime = 0.0;
    f64 m_sessionRecapStartTime = 0.0;
    f64 m_worldRecapStartTime = 0.0;
    f64 m_worldRecapEndTime = 0.0;
    f64 m_unlockTime = 0.0;
    f64 m_nextRequestTime = 0.0;
    f64 m_scoreResetTime = 0.0;
    EPlaylistThemeType m_currentThemeType = EPlaylistThemeType_None;
    String8 m_currentThemeFirstChoice;
    String8 m_currentThemeSecondChoice;
    f64 m_nextNbPlayerRefreshTime = 0.0;
    int m_voteForSong = 0;
    vector<QK_Song> m_nextSongs;
    vector<QK_SongVoteResult> m_lastSongsVoteResults;
    f64 m_lastVoteTime = 0.0;
    s64 m_serverTimeOffset = -1;
    int m_serverTimeSynced = 0;
    f64 m_serverTimeRequestTime = 0.0;
    u32 m_serverTimeRequestCount = 1;
    u32 m_songVoteId = NO_VOTE;
    int m_songVotePending = 0;
    u32 m_nbStarsCurrent = 0;
    u32 m_nbStarsToNextLevel = 0;
    u32 m_mojo = 0;
    u64 m_lastSongPlayed = NO_SONG;
    int m_askPlaylistDataHasFailed = 0;
    int m_initialised = 0;
    static QK_Playlist* s_instance;
};

} // namespace QAN
