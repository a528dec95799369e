#pragma once

#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "core/container/map.h"
#include "core/system/OSMutex.h"

namespace QAN
{

// The playlist record over the online dance-floor client: each ask sends a
// request and marks its bit in progress, each reply handler ends the bit
// and keeps the reply's pairs, and each update turns the kept pairs into
// record fields. Counts the service sends are bounded before anything is
// sized from them. One mutex keeps record updates and reads whole.
class QK_Playlist_Data_Wii : public QK_Playlist_Data
{
public:
    // Request bits.
    enum ERequest : u32
    {
        REQUEST_CONNECT = 1,
        REQUEST_SERVERTIME = 2,
        REQUEST_PLAYLIST = 4,
        REQUEST_VOTE = 8,
        REQUEST_COMMUNITYSTATS = 16,
        REQUEST_RANK = 32,
        REQUEST_SCORE = 64,
        REQUEST_VANTOR = 128,
    };
    // Bounds of the service's counts: the vote screen offers four songs,
    // the world map's picto pool holds 64 players, and there are fewer
    // countries than this.
    static constexpr u32 MAX_VOTE_CHOICES = 4;
    static constexpr u32 MAX_VOTE_RESULTS = 4;
    static constexpr u32 MAX_TOP_PLAYERS = 64;
    static constexpr u32 MAX_COUNTRIES = 300;
    static constexpr u32 MAX_ONLINE_SCORE = 1000;
    static constexpr u32 DEFAULT_SCORE_FREQUENCY = 15;
    static constexpr f64 DEFAULT_HAPPY_HOUR = 61200000.0;
    static constexpr f64 DEFAULT_HAPPY_HOUR_DURATION = 3600000.0;
    static constexpr f64 DEFAULT_RANK_WAIT = 2.0;
    static constexpr f64 VANTOR_INTERVAL = 600.0;

    QK_Playlist_Data_Wii();
    ~QK_Playlist_Data_Wii() override = default;

    bool isReady() override;
    bool isConnected() override;
    bool hasConnectionError() override;
    bool isBusy() override;
    u32 update() override;
    u64 getServerTime() override;
    u32 askServerTime() override;
    EPlaylistAction_Status updateServerTime() override;
    u32 askPlaylistData() override;
    EPlaylistAction_Status updatePlaylistData() override;
    u32 askVantorData() override;
    EPlaylistAction_Status updateVantorData() override;
    u32 askUnlockData() override;
    EPlaylistAction_Status updateUnlockData() override;
    void sendStars(u32 stars) override;
    bool canVoteNow() override;
    // Refused for an entry past the vote's choices.
    void voteForSong(u32 index) override;
    bool isVoteSuccess() override;
    u32 setCurrentSongScore(u32 score, u32 secondValue, u32 communityIndex, u32 rankRequest, u32 lastMove) override;
    void refreshNbConnectedPlayers() override;
    u32 getNbConnectedPlayers() override;
    void resetScoresAndStats() override;
    bool canGetLocalPlayer() override;
    const QK_PlayerInfo* getLocalPlayer() override;
    void setLocalPlayerName(const String8& name) override;
    void resetLocalPlayerRank() override;
    bool canGetTopPlayers() override;
    const vector<QK_PlayerInfo>* getTopPlayers() override;
    bool canGetCommunityScore() override;
    s32 getCommunityScore(u32 community) override;
    bool canCheckHappyHour() override;
    f64 getHappyHourTime() override { return m_HappyHourTime; }
    f64 getHappyHourDuration() override { return m_HappyHourDuration; }

    // ---- reply handlers, run by the client after its own; each answers
    // whether its request was waiting for it
    u32 onReceiveConnectToGVX();
    u32 onReceiveServerTime();
    u32 onReceivePlayListPos();
    u32 onReceiveVote();
    u32 onReceiveCommunityStats();
    u32 onReceiveRank();
    u32 onReceiveScore();
    u32 onReceiveVantor();
    // Every request in progress ends without success.
    void onReceiveServerError();

    bool isInProgress(u32 bit) const { return (m_status & bit) != 0; }
    bool isSuccess(u32 bit) const { return (m_success & bit) != 0; }
    bool isProfanityValidated() const { return m_profanityValidated != 0; }
    bool needsRankRetry() const { return m_NeedRankRetry != 0; }
    u32 getRankRetriesLeft() const { return m_NbRankRetry; }

    // Decimal seconds of a reply as server milliseconds, truncated.
    static u64 convertServerTimeToPlaylistTime(const String8& seconds);

private:
    void startRequest(u32 bit);
    void endRequest(u32 bit);
    bool endIfInProgress(u32 bit);
    void readCommunityScores(const map<String8, String8>& reply, const char* themeFormat, const char* coachFormat);
    void setPlayerCount(const map<String8, String8>& reply);

    OSMutex m_CS;
    u32 m_numberOfPlayers = 1;
    u64 m_LastSongIDReseted = NO_ID;
    u32 m_status = 0;
    u32 m_success = 0;
    u64 m_serverTime = 0;
    int m_NeedRefreshUnlockTime = 0;
    int m_NeedRankRetry = 0;
    u32 m_NbRankRetry = 1;
    QK_PlayerInfo m_LocalPlayer;
    vector<QK_PlayerInfo> m_TopPlayers;
    s32 m_CommunityScore[4] = {};
    f64 m_HappyHourTime = 0.0;
    f64 m_HappyHourDuration = 0.0;
    map<String8, String8> m_ServerTimeServerData;
    map<String8, String8> m_PlaylistServerData;
    map<String8, String8> m_VantorServerData;
    int m_profanityValidated = 0;
};

} // namespace QAN
