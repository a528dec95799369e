/*
 * Checks how the playlist data turns the service's key and value replies into times, votes, ranks,
 * scores and world statistics, and what it keeps when a reply is short, late or out of range. No
 * server takes part: the data asks for something, a signed reply goes straight to the client's
 * parser, and the data's own state or update status is then compared. The order of ask, reply and
 * update matters, because a reply counts only while the data still waits for it. The client, the
 * playlist and the song database are singletons, so the fixture sets them up before a test and
 * takes them down after it.
 */
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data_Wii.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/progression/SongCatalogueSupport.h"
#include "app/gvx/GvxTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace QAN;
using QKGvxTest::Pairs;
using QKGvxTest::signedReply;

// The playlist's data with one song in the song database; replies are handed
// to the client as the queue would, after the data asked for them.
class GvxPlaylistData : public testing::Test
{
protected:
    void SetUp() override
    {
        ::os::setClockMode(::os::ClockMode_FixedStep);
        // The client is one object for the whole process, so whatever an earlier test left in it
        // is dropped before it starts again.
        client().Shutdown();
        client().Init();
        QK_Playlist::create();
        QK_SongDatabase::create();
        // The catalogue builds its song components through this factory, so the template class
        // must be registered before load() runs.
        m_factory.RegisterObject<QK_SongDescTemplate>();
        std::string error;
        ASSERT_TRUE(m_catalogue.load("class Actor_Template\n"
                                     "component QK_SongDescTemplate map=StepOne version=5 coaches=1 difficulty=1 "
                                     "energy=1\nsongTitle Step One\nsongMode Classic\n",
                                     m_factory, error))
            << error;
        const QK_SongDatabaseEntry* entry =
            QK_SongDatabase::getptr()->getSongEntry(String8("StepOne"), SongGameMode_Max, SongVersion_Any);
        ASSERT_NE(entry, nullptr);
        // The id is read back from the database instead of being written out, so the replies name
        // a song that the database can find.
        m_songId = entry->getDescriptor()->getUniqueSongID();
    }
    void TearDown() override
    {
        // The database was given the addresses of components that the catalogue owns. They are
        // unregistered while both still exist, then the database goes, and only then is the
        // catalogue cleared.
        for (QK_SongDescComponent& desc : m_catalogue.m_songs)
            QK_SongDatabase::getptr()->unregisterSongDesc(&desc);
        QK_SongDatabase::destroy();
        m_catalogue.clear();
        QK_Playlist::destroy();
        client().Shutdown();
        ::os::setClockMode(::os::ClockMode_RealTime);
    }
    static GaveloxWiiManager& client() { return GaveloxWiiManager::GetInstance(); }
    static QK_Playlist_Data_Wii& data() { return *QK_Playlist::getptr()->getPlaylistDataWii(); }
    // Takes the pairs by value because it puts the success header in front of them. The header has
    // to be there before signing, since the signature is made over the whole list.
    static void reply(u32 method, Pairs pairs)
    {
        pairs.insert(pairs.begin(), {{"method_id", std::to_string(method)}, {"stat", "1"}, {"err", "0"}});
        client().ParseServerResponse(signedReply(pairs).c_str(), method);
    }
    // A playlist reply for the database's song with `extra` pairs.
    EPlaylistAction_Status playlist(const Pairs& extra, u64 songId = 0)
    {
        // The request has to be open before the reply arrives. Emptying the queue afterwards drops
        // the call that was never sent, and the update then gives the outcome of the parsed reply.
        // A songId of 0 means the database's own song.
        data().askPlaylistData();
        Pairs pairs = {{"unique_song_id", std::to_string(songId ? songId : m_songId)}, {"pos", "0"}};
        pairs.insert(pairs.end(), extra.begin(), extra.end());
        reply(GaveloxWiiManager::METHOD_GETPLAYLISTPOS, pairs);
        client().GetQueue().CleanQueue();
        return data().updatePlaylistData();
    }
    EPlaylistAction_Status serverTime(const Pairs& extra)
    {
        // The same round as playlist(), with a fixed server time of 1000.5 s. Pairs left out of
        // `extra` show which defaults the data falls back on.
        data().askServerTime();
        Pairs pairs = {{"t", "1000.5"}};
        pairs.insert(pairs.end(), extra.begin(), extra.end());
        reply(GaveloxWiiManager::METHOD_GETSERVERTIME, pairs);
        client().GetQueue().CleanQueue();
        return data().updateServerTime();
    }
    void rank(const Pairs& pairs)
    {
        // With 1 as the fourth argument the score call leaves a rank request open, which the reply
        // below answers. The tests that pass 0 there answer a sent score instead.
        data().setCurrentSongScore(0, 0, 0, 1, 0);
        reply(GaveloxWiiManager::METHOD_GETMYRANK, pairs);
        client().GetQueue().CleanQueue();
    }

    ObjectFactory m_factory{"GvxPlaylistSongs"};
    QKTest::CookedSongCatalogue m_catalogue;
    u64 m_songId = 0;
};

} // namespace

TEST_F(GvxPlaylistData, PlaylistTimesAndTheme)
{
    ASSERT_EQ(playlist({{"start", "100.0019"},
                        {"end", "300.5"},
                        {"display_next_song_time", "10"},
                        {"theme_result_duration", "4.25"},
                        {"coach_result_duration", "1"},
                        {"sessionToWorldResultTime", "7"},
                        {"requestPlaylistTime", "320"},
                        {"mode", "1"},
                        {"community1name", "Cats"},
                        {"community2name", "Dogs"},
                        {"current_star_count", "40"},
                        {"star_count_for_unlock", "100"},
                        {"vote_end", "290"},
                        {"last_song_unlocked", "1740"}}),
              EPlaylistAction_Success);
    QK_Playlist_Data_Wii& d = data();
    EXPECT_EQ(d.m_songId, m_songId);
    EXPECT_EQ(d.m_SongStartTime, 100001u) << "milliseconds truncated";
    EXPECT_EQ(d.m_SongStopTime, 300500u);
    // The start less display_next_song_time: 100001 - 10000 = 90001 ms.
    EXPECT_EQ(d.m_PresentationStartTime, 90001u);
    EXPECT_EQ(d.m_RecapStartTime, 302500u) << "no rankwait: 2 s after the end";
    // The recap lasts for the theme result and the coach result together: 302500 + 4250 + 1000 =
    // 307750 ms.
    EXPECT_EQ(d.m_SessionResultStartTime, 307750u);
    EXPECT_EQ(d.m_SessionToWorldResultTime, 307750u);
    // sessionToWorldResultTime is a length, not a moment: 307750 + 7000 = 314750 ms.
    EXPECT_EQ(d.m_WorldResultStopTime, 314750u);
    EXPECT_EQ(d.m_requestPlaylistTime, 320000u);
    // The reply has no separate time for the score reset or the unlock request, and both equal the
    // playlist request time.
    EXPECT_EQ(d.m_resetScoreTime, 320000u);
    EXPECT_EQ(d.m_requestUnlockTime, 320000u);
    EXPECT_EQ(d.m_ThemeType, EPlaylistThemeType_CommunitySelection);
    EXPECT_STREQ(d.m_ThemeFirstName.cStr(), "Cats");
    EXPECT_STREQ(d.m_ThemeSecondName.cStr(), "Dogs");
    EXPECT_EQ(d.m_nbStarsCurrent, 40u);
    EXPECT_EQ(d.m_nbStarsToNextLevel, 100u);
    EXPECT_EQ(d.m_lastVoteTime, 290000u);
    EXPECT_EQ(d.m_unlockedSongId, 1740u);

    // A given rankwait replaces the 2 s default: 300000 + 3500 = 303500 ms. The reference `d`
    // still holds, as the new reply fills the same object.
    ASSERT_EQ(playlist({{"end", "300"}, {"rankwait", "3.5"}}), EPlaylistAction_Success);
    EXPECT_EQ(d.m_RecapStartTime, 303500u);
    EXPECT_EQ(playlist({}, m_songId + 1), EPlaylistAction_Failed) << "a song the database does not know";
}

TEST_F(GvxPlaylistData, VoteOpensOnlyWithNextModeTwo)
{
    // `entries` is the expected size of the selection, `vote` tells whether the vote is open, and
    // `first` is the song id in the first entry.
    struct Case
    {
        const char* what;
        Pairs pairs;
        u32 entries;
        int vote;
        u64 first;
    };
    // Without an open vote the selection still has one entry, the song from "nextsong", or id 0
    // when that pair is missing too, as in the last case. An open vote takes its entries from
    // next1 onwards, and a count of 1000000000 is cut to 4. A count that does not fit 32 bits
    // opens no vote, even with nextmode 2 and a next1.
    const Case cases[] = {
        {"nextmode 1", {{"votenumchoices", "3"}, {"nextmode", "1"}, {"next1", "11"}, {"nextsong", "77"}}, 1, 0, 77},
        {"no next1", {{"votenumchoices", "3"}, {"nextmode", "2"}, {"next1", "0"}, {"nextsong", "77"}}, 1, 0, 77},
        {"vote",
         {{"votenumchoices", "3"}, {"nextmode", "2"}, {"next1", "11"}, {"next2", "12"}, {"next3", "13"}},
         3,
         1,
         11},
        {"hostile count", {{"votenumchoices", "1000000000"}, {"nextmode", "2"}, {"next1", "11"}}, 4, 1, 11},
        {"count past 32 bits", {{"votenumchoices", "99999999999"}, {"nextmode", "2"}, {"next1", "11"}}, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(playlist(c.pairs), EPlaylistAction_Success) << c.what;
        EXPECT_EQ(data().m_voteSelection.size(), c.entries) << c.what;
        EXPECT_EQ(data().m_voteForSong, c.vote) << c.what;
        EXPECT_EQ(data().m_voteSelection[0].m_songId, c.first) << c.what;
    }
    // The result keys count from 1 and the stored results from 0, so vote1_song lands in entry 0.
    // The announced number is cut to MAX_VOTE_RESULTS.
    ASSERT_EQ(playlist({{"votenumresult", "4000000000"}, {"vote1_song", "11"}, {"vote1", "62.5"}}),
              EPlaylistAction_Success);
    ASSERT_EQ(data().m_voteResults.size(), QK_Playlist_Data_Wii::MAX_VOTE_RESULTS);
    EXPECT_EQ(data().m_voteResults[0].m_songId, 11u);
    EXPECT_FLOAT_EQ(data().m_voteResults[0].m_percentage, 62.5f);

    // A vote for an entry past the choices sends nothing.
    ASSERT_EQ(playlist({{"votenumchoices", "2"}, {"nextmode", "2"}, {"next1", "11"}, {"next2", "12"}}),
              EPlaylistAction_Success);
    // With two choices the valid indexes are 0 and 1. The refused index 2 must also leave the
    // player's right to vote untouched, while the accepted vote below uses it up.
    data().voteForSong(2);
    EXPECT_EQ(client().GetQueue().FindCall(GaveloxWiiManager::METHOD_SENDVOTE), nullptr);
    EXPECT_TRUE(data().canVoteNow());
    data().voteForSong(1);
    EXPECT_NE(client().GetQueue().FindCall(GaveloxWiiManager::METHOD_SENDVOTE), nullptr);
    EXPECT_FALSE(data().canVoteNow());
}

TEST_F(GvxPlaylistData, ServerTimeDefaults)
{
    ASSERT_EQ(serverTime({}), EPlaylistAction_Success);
    EXPECT_EQ(data().getServerTime(), 1000500u);
    EXPECT_EQ(data().m_scoreRequestFrequency, 15u);
    // Happy hour is kept in milliseconds since midnight: 17 * 3600 * 1000 = 61200000, which is
    // 17:00, and it lasts one hour.
    EXPECT_EQ(data().getHappyHourTime(), 61200000.0);
    EXPECT_EQ(data().getHappyHourDuration(), 3600000.0);
    ASSERT_EQ(serverTime({{"sendscore_interval", "5"}, {"happyhour", "72000000"}, {"happyhour_duration", "-1"}}),
              EPlaylistAction_Success);
    EXPECT_EQ(data().m_scoreRequestFrequency, 5u);
    EXPECT_EQ(data().getHappyHourTime(), 72000000.0);
    EXPECT_EQ(data().getHappyHourDuration(), 3600000.0) << "not positive: the default";
    EXPECT_TRUE(data().canCheckHappyHour());
}

// The online score grows by 10 / total per place above the last, truncated,
// never past 1000; ranks never past the total; the list no longer than the
// world map's pool.
TEST_F(GvxPlaylistData, RankRaisesTheOnlineScore)
{
    struct Case
    {
        u32 before;
        const char* total;
        const char* myrank;
        u32 after;
        u32 rank;
    };
    // Rank 1 of 100 has 99 places below it, so 99 * 10 / 100 = 9.9 adds 9. From 995 the same gain
    // stops at 1000. Rank 150 is cut to 100, the last place, and adds nothing. Rank 1 of 3 gives 2
    // * 10 / 3 = 6.67, so 6. A total of 0 leaves the score alone and the rank at all ones, so
    // nothing is divided by it.
    const Case cases[] = {
        {100, "100", "1", 109, 1}, {100, "100", "100", 100, 100}, {995, "100", "1", 1000, 1},
        {100, "100", "150", 100, 100}, {100, "0", "1", 100, 0xFFFFFFFFu}, {100, "3", "1", 106, 1},
    };
    for (const Case& c : cases)
    {
        // The player lives on from case to case, so the rank is reset and the score set by hand.
        // Otherwise the gain of one case would be the start of the next.
        data().resetLocalPlayerRank();
        const_cast<QK_PlayerInfo*>(data().getLocalPlayer())->m_onlineScore = c.before;
        rank({{"total", c.total}, {"myrank", c.myrank}, {"count", "7"}});
        EXPECT_EQ(data().getLocalPlayer()->m_onlineScore, c.after) << c.total << " " << c.myrank;
        EXPECT_EQ(data().getLocalPlayer()->m_prevOnlineScore, c.before);
        EXPECT_EQ(data().getLocalPlayer()->m_rank, c.rank) << c.total << " " << c.myrank;
        EXPECT_EQ(data().getNbConnectedPlayers(), 7u);
        EXPECT_TRUE(data().canGetTopPlayers());
    }

    rank({{"total", "10"},
          {"myrank", "2"},
          {"numscores", "1000000000"},
          {"name0", "Ann"},
          {"avatar0", "3"},
          {"pays0", "-2"},
          {"score0", "9000"},
          {"rank0", "99"},
          {"onlinescore0", "999"}});
    const vector<QK_PlayerInfo>& top = *data().getTopPlayers();
    // The list takes its size from the capped "numscores", not from the entries present, so
    // entries without any pairs exist too and read as defaults.
    ASSERT_EQ(top.size(), QK_Playlist_Data_Wii::MAX_TOP_PLAYERS);
    EXPECT_STREQ(top[0].m_name.cStr(), "Ann");
    EXPECT_EQ(top[0].m_countryID, -2);
    EXPECT_EQ(top[0].m_rank, 10u) << "cut to the total";
    // Rank 99 was cut to 10 of 10, the last place, so the gain is 0 and the sent 999 stays as it
    // is.
    EXPECT_EQ(top[0].m_onlineScore, 999u);
    EXPECT_EQ(top[1].m_rank, 0u);
    // The score starts from 0 and rank 0 counts ten places above the last: 0 + 10 * 10 / 10 = 10.
    EXPECT_EQ(top[1].m_onlineScore, 10u) << "a missing rank reads 0: all places above";
}

// "err" 9 asks the rank once more; a second one leaves the request failed.
TEST_F(GvxPlaylistData, RankIsAskedOnceMoreOnErrorNine)
{
    data().setCurrentSongScore(0, 0, 0, 1, 0);
    // This empties only the queue and leaves the data waiting, so the replies below are still
    // accepted. The client's own CleanQueue() also ends the wait, as the late reply test shows.
    client().GetQueue().CleanQueue();
    const Pairs busy = {{"method_id", "914"}, {"stat", "0"}, {"err", "9"}};
    client().ParseServerResponse(signedReply(busy).c_str(), 914);
    EXPECT_TRUE(data().needsRankRetry());
    EXPECT_TRUE(data().isInProgress(QK_Playlist_Data_Wii::REQUEST_RANK));
    // The unlock update follows the state of the rank request, so it reports progress during the
    // retry and failure once the retry is refused.
    EXPECT_EQ(data().updateUnlockData(), EPlaylistAction_InProgress);
    client().ParseServerResponse(signedReply(busy).c_str(), 914);
    EXPECT_FALSE(data().isInProgress(QK_Playlist_Data_Wii::REQUEST_RANK));
    EXPECT_EQ(data().updateUnlockData(), EPlaylistAction_Failed);
}

// After the client gave up on its requests, a late reply is ignored.
TEST_F(GvxPlaylistData, LateRepliesAndCommunityScores)
{
    ASSERT_EQ(playlist({{"mode", "3"}}), EPlaylistAction_Success);
    data().setCurrentSongScore(120, 0, 2, 0, 0);
    // Called on the client rather than on its queue, this makes the data give up its open request,
    // so the reply that follows finds nobody waiting.
    client().CleanQueue();
    reply(GaveloxWiiManager::METHOD_SENDSCORE, {{"count", "9"}, {"rank", "4"}});
    EXPECT_EQ(data().getNbConnectedPlayers(), 1u) << "ignored";
    EXPECT_EQ(data().getLocalPlayer()->m_score, 120u);

    // The score passed in is added to the player's total, whether or not an earlier send was
    // answered: 120 + 30 = 150.
    data().setCurrentSongScore(30, 0, 2, 0, 0);
    reply(GaveloxWiiManager::METHOD_SENDSCORE, {{"count", "9"},
                                                {"rank", "4"},
                                                {"score_coach0", "5"},
                                                {"score_coach3", "-7"},
                                                {"score_theme_0", "1"}});
    client().GetQueue().CleanQueue();
    EXPECT_EQ(data().getNbConnectedPlayers(), 9u);
    EXPECT_EQ(data().getLocalPlayer()->m_rank, 4u);
    EXPECT_EQ(data().getLocalPlayer()->m_score, 150u);
    // In mode 3 the communities are the coaches, so score_coach0 counts and score_theme_0 with its
    // 1 is passed over. Scores are signed, and the unknown community reads 0.
    EXPECT_EQ(data().getCommunityScore(EPlaylistCommunity_A), 5);
    EXPECT_EQ(data().getCommunityScore(EPlaylistCommunity_D), -7);
    EXPECT_EQ(data().getCommunityScore(EPlaylistCommunity_Unknown), 0);
}

TEST_F(GvxPlaylistData, WorldStatisticsAreBounded)
{
    data().askVantorData();
    // The count is far larger than the pairs sent, and entries are kept only when they carry a
    // number: country_1 has no country_num_1, and the weekly stars have nothing at index 0.
    reply(GaveloxWiiManager::METHOD_GETVANTORS2, {{"country_count", "4294967295"},
                                                  {"country_0", "65569"},
                                                  {"country_num_0", "12"},
                                                  {"country_1", "44"},
                                                  {"stars_week_count", "2"},
                                                  {"stars_week_country_1", "7"},
                                                  {"stars_week_num_1", "400"},
                                                  {"weekly_stars", "400"},
                                                  {"current_star_count", "12000"}});
    client().GetQueue().CleanQueue();
    ASSERT_EQ(data().updateVantorData(), EPlaylistAction_Success);
    const QK_VantorData& world = data().m_vantorDataResult;
    ASSERT_EQ(world.m_countryPlayers.size(), 1u) << "countries without players are left out";
    // 65569 is 65536 + 33, so 33 remains.
    EXPECT_EQ(world.m_countryPlayers[0].m_countryID, 33u) << "low 16 bits";
    EXPECT_EQ(world.m_countryPlayers[0].m_playerCount, 12u);
    ASSERT_EQ(world.m_countryStars.size(), 1u);
    EXPECT_EQ(world.m_countryStars[0].m_countryID, 7u);
    EXPECT_EQ(world.m_weeklyStarCount, 400u);
    EXPECT_EQ(world.m_totalStarCount, 12000u);
    // Without that pair the next request is due 600 s from now. The tight tolerance works because
    // the fixed-step clock does not run on between the reply and this check.
    EXPECT_NEAR(data().m_requestVantorTime - QK_Playlist::getLocalTime(), 600.0, 1e-9) << "no next_bb";
}

// The playlist asks the data for the player count at once, then every 30 s
// of local time, and a score pushes the next ask 30 s away.
TEST_F(GvxPlaylistData, PlayerCountIsRefreshedEveryThirtySeconds)
{
    QK_Playlist& list = *QK_Playlist::getptr();
    list.init();
    GVXWII_ServerCallQueueManager& queue = client().GetQueue();
    // Tells whether a count was queued since the last look. No reply ever comes here, so the queue
    // is emptied and the data is told of a server error, which ends the request before the next
    // step.
    auto asked = [&] {
        const bool found = queue.FindCall(GaveloxWiiManager::METHOD_GETCOMMUNITYSTATS) != nullptr;
        queue.CleanQueue();
        data().onReceiveServerError();
        return found;
    };
    list.getNbConnectedPlayers();
    EXPECT_TRUE(asked());
    QKGvxTest::advance(29.9);
    list.getNbConnectedPlayers();
    EXPECT_FALSE(asked());
    QKGvxTest::advance(0.2);
    list.getNbConnectedPlayers();
    EXPECT_TRUE(asked());
    // The last ask was at 30.1 s and the score comes at 50.1 s, so the next ask moves from 60.1 s
    // to 80.1 s. The look at 70.1 s finds nothing and the one at 80.2 s finds the call.
    QKGvxTest::advance(20.0);
    data().setCurrentSongScore(10, 0, 0, 0, 0);
    queue.CleanQueue();
    QKGvxTest::advance(20.0);
    list.getNbConnectedPlayers();
    EXPECT_FALSE(asked()) << "the score moved the next ask";
    QKGvxTest::advance(10.1);
    list.getNbConnectedPlayers();
    EXPECT_TRUE(asked());
}
