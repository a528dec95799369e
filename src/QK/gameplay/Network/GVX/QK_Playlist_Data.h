/*
 * Defines the records an online playlist works with and a base data source whose calls do nothing.
 * Work goes in ask/update pairs: an ask call starts a request, and the matching update call is
 * polled until it stops answering EPlaylistAction_InProgress. After a success the public fields
 * hold the new values, except the server time, which is read through getServerTime(). The canGet
 * calls tell whether the matching getters have settled data, so ask them first.
 */
#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

// The values are those of the server's mode field, so they must not be renumbered. Max is the
// bound that field is checked against.
enum EPlaylistThemeType : u32
{
    EPlaylistThemeType_None = 0,
    EPlaylistThemeType_CommunitySelection = 1,
    EPlaylistThemeType_VoteForSong = 2,
    EPlaylistThemeType_CoachSelection = 3,
    EPlaylistThemeType_Max = 4,
};

// A to D span 0 to 3, the indices getCommunityScore() has scores for; Unknown falls outside that
// range.
enum EPlaylistCommunity : u32
{
    EPlaylistCommunity_A = 0,
    EPlaylistCommunity_B = 1,
    EPlaylistCommunity_C = 2,
    EPlaylistCommunity_D = 3,
    EPlaylistCommunity_Unknown = 0x7FFFFFFF,
};

// Failed also covers a request that was never made, so a caller polling this base class does not
// wait forever.
enum EPlaylistAction_Status : u32
{
    EPlaylistAction_InProgress = 0,
    EPlaylistAction_Success = 1,
    EPlaylistAction_Failed = 2,
};

struct QK_PlayerInfo
{
    String8 m_name;
    u32 m_avatarID = 0;
    s32 m_countryID = 0;
    u32 m_onlineScore = 0; // 0 to 1000
    // The online score before the last ranking was applied; equal to m_onlineScore when nothing
    // has changed.
    u32 m_prevOnlineScore = 0;
    u32 m_score = 0;
    u32 m_stars = 0;
    // A lower number is better, and 0xFFFFFFFF marks a rank that has been reset.
    u32 m_rank = 0;
};

struct QK_SongVoteInfo
{
    u64 m_songId = 0;
    u32 m_mojoReward = 0;
};

struct QK_SongVoteResult
{
    u64 m_songId = 0;
    f32 m_percentage = 0.0f;
};

struct QK_CountryPlayers
{
    u16 m_countryID = 0;
    u32 m_playerCount = 0;
};

struct QK_CountryStars
{
    u16 m_countryID = 0;
    u32 m_starCount = 0;
};

struct QK_VantorData
{
    u64 m_totalStarCount = 0;
    u32 m_weeklyStarCount = 0;
    vector<QK_CountryPlayers> m_countryPlayers;
    vector<QK_CountryStars> m_countryStars;
};

// The record of what the online dance-floor service says about the shared
// playlist (the song and the times of its phases in server milliseconds,
// the theme, the next-song vote, stars towards the next unlock, the local
// player and the best ones, the happy hour, the world statistics) and the
// interface the playlist drives to keep it fresh. This base answers as a
// service that is never ready.
class QK_Playlist_Data
{
public:
    // All bits set, so it differs from the 0 that a missing id in a reply reads as.
    // m_unlockedSongId can hold either.
    static constexpr u64 NO_ID = ~u64(0);

    QK_Playlist_Data() = default;
    virtual ~QK_Playlist_Data() = default;
    QK_Playlist_Data(const QK_Playlist_Data&) = delete;
    QK_Playlist_Data& operator=(const QK_Playlist_Data&) = delete;

    virtual bool isReady() { return false; }
    virtual bool isConnected() { return isReady(); }
    virtual bool hasConnectionError() { return false; }
    virtual bool isBusy() { return false; }
    virtual u32 update() { return 0; }
    virtual u64 getServerTime() { return 0; }
    virtual u32 askServerTime() { return 0; }
    virtual EPlaylistAction_Status updateServerTime() { return EPlaylistAction_Failed; }
    virtual u32 askPlaylistData() { return 0; }
    virtual EPlaylistAction_Status updatePlaylistData() { return EPlaylistAction_Failed; }
    virtual u32 askVantorData() { return 0; }
    virtual EPlaylistAction_Status updateVantorData() { return EPlaylistAction_Failed; }
    virtual u32 askUnlockData() { return 0; }
    virtual EPlaylistAction_Status updateUnlockData() { return EPlaylistAction_Failed; }
    virtual void sendStars(u32) {}
    virtual bool canVoteNow() { return false; }
    virtual void voteForSong(u32) {}
    virtual bool isVoteSuccess() { return false; }
    // A non-zero fourth argument asks for the ranking instead of sending the score given first.
    virtual u32 setCurrentSongScore(u32, u32, u32, u32, u32) { return 0; }
    virtual void refreshNbConnectedPlayers() {}
    virtual u32 getNbConnectedPlayers() { return 0; }
    virtual void resetScoresAndStats() {}
    virtual bool canGetLocalPlayer() { return false; }
    // The record stays owned by this object; null means there is no player to show.
    virtual const QK_PlayerInfo* getLocalPlayer() { return nullptr; }
    virtual void setLocalPlayerName(const String8&) {}
    virtual void resetLocalPlayerRank() {}
    virtual bool canGetTopPlayers() { return false; }
    virtual const vector<QK_PlayerInfo>* getTopPlayers() { return nullptr; }
    virtual bool canGetCommunityScore() { return false; }
    virtual s32 getCommunityScore(u32) { return 0; }
    virtual bool canCheckHappyHour() { return false; }
    virtual f64 getHappyHourTime() { return 0.0; }
    virtual f64 getHappyHourDuration() { return 0.0; }

    u64 m_songId = NO_ID;
    // The times down to m_WorldResultStopTime follow the order of the phases and stay 0 until a
    // playlist reply is read.
    u64 m_PresentationStartTime = 0;
    u64 m_SongStartTime = 0;
    u64 m_SongStopTime = 0;
    u64 m_RecapStartTime = 0;
    u64 m_SessionResultStartTime = 0;
    u64 m_SessionToWorldResultTime = 0;
    u64 m_WorldResultStopTime = 0;
    u64 m_requestUnlockTime = 0;
    u64 m_resetScoreTime = 0;
    u64 m_requestPlaylistTime = 0;
    EPlaylistThemeType m_ThemeType = EPlaylistThemeType_None;
    String8 m_ThemeFirstName;
    String8 m_ThemeSecondName;
    u32 m_scoreRequestFrequency = 5;
    u32 m_mojo = 0;
    u32 m_nbStarsCurrent = 0;
    u32 m_nbStarsToNextLevel = 0;
    u32 m_nbStarsNew = 0;
    u64 m_unlockedSongId = NO_ID;
    // 1 when a vote is offered. When 0, m_voteSelection holds just the coming song after a
    // playlist update.
    int m_voteForSong = 0;
    vector<QK_SongVoteInfo> m_voteSelection;
    vector<QK_SongVoteResult> m_voteResults;
    u64 m_lastVoteTime = 0;
    QK_VantorData m_vantorDataResult;
    // Counted on the local clock, unlike the server times above.
    f64 m_requestVantorTime = 0.0;
};

} // namespace QAN
