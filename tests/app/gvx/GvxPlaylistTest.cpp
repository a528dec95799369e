#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Vote.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Home.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Loading.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "engine/AdaptersInterfaces/ProfanityAdapter.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_MainLayer.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_WaitingScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Button_GVX.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data_Wii.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/progression/SongCatalogueSupport.h"
#include "app/gvx/GvxTestSupport.h"
#include "QK/flow/CountingFlowNode.h"
#include "core/math/Rand15.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

using namespace QAN;
using QKGvxTest::clientFrame;

constexpr f64 STEP = 0.05;

// The playlist on the main menu (or in the floor's mode) against the local
// server's dance-floor service and a scenario of its songs, with a
// one-song database whose song lasts 180 s.
class GvxPlaylist : public testing::Test
{
protected:
    void SetUp() override
    {
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_MainMenu;
        QK_ConnectionManager_Wii::create();
        QK_SongDatabase::create();
        m_factory.RegisterObject<QK_SongDescTemplate>();
        std::string error;
        ASSERT_TRUE(m_catalogue.load("class Actor_Template\n"
                                     "component QK_SongDescTemplate map=StepOne version=5 coaches=1 difficulty=1 "
                                     "energy=1\nsongTitle Step One\nsongMode Classic\n",
                                     m_factory, error))
            << error;
        QK_SongDatabaseEntry* entry =
            QK_SongDatabase::getptr()->getSongEntry(String8("StepOne"), SongGameMode_Max, SongVersion_Any);
        ASSERT_NE(entry, nullptr);
        entry->m_duration = 180.0f;
        QK_SongDatabase::getptr()->update(0.0f);
        ASSERT_EQ(QK_SongDatabase::getptr()->getStatus(), SongDBStatus_FullyReady);
        m_songId = entry->getDescriptor()->getUniqueSongID();
        QK_Playlist::create();
        QK_Playlist::getptr()->init();
    }
    void TearDown() override
    {
        m_floor.reset();
        QK_Playlist::destroy();
        for (QK_SongDescComponent& desc : m_catalogue.m_songs)
            QK_SongDatabase::getptr()->unregisterSongDesc(&desc);
        QK_SongDatabase::destroy();
        m_catalogue.clear();
        QK_ConnectionManager_Wii::destroy();
        QK_GameModulesManager::destroy();
    }
    // The service with `songs` (JSON; "ID" stands for the database's song,
    // "@N" for N seconds after now) and the extra server arguments.
    void serve(const std::string& songs, std::vector<std::string> arguments = {}, const std::string& more = "")
    {
        m_t0 = std::ceil(now());
        std::string text = "{\"songs\": " + songs + more + "}";
        for (size_t at; (at = text.find("ID")) != std::string::npos;)
            text.replace(at, 2, std::to_string(m_songId));
        for (size_t at; (at = text.find('@')) != std::string::npos;)
        {
            size_t used = 0;
            const double value = std::stod(text.substr(at + 1), &used);
            char shifted[32];
            std::snprintf(shifted, sizeof shifted, "%.3f", m_t0 + value);
            text.replace(at, used + 1, shifted);
        }
        char path[] = "/tmp/qk_gvx_playlist_XXXXXX";
        const int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        ::close(fd);
        std::ofstream(path) << text;
        arguments.insert(arguments.end(), {"--gvx-scenario", path});
        m_floor = std::make_unique<QKGvxTest::OnlineFloor>(arguments);
        std::remove(path);
        ASSERT_TRUE(m_floor->online());
    }
    void restart()
    {
        m_floor.reset();
        QK_Playlist::destroy();
        QK_Playlist::create();
        QK_Playlist::getptr()->init();
    }
    static QK_Playlist& playlist() { return *QK_Playlist::getptr(); }
    static QK_Playlist_Data_Wii& data() { return *playlist().getPlaylistDataWii(); }
    static f64 now() { return QK_Playlist::getLocalTime(); }
    // One game frame: the playlist decides, the client sends and reads.
    static void frame(f64 step = STEP, bool settle = true)
    {
        QKGvxTest::advance(step);
        playlist().update(f32(step));
        GaveloxWiiManager::GetInstance().Update(f32(step));
        if (settle)
            QKGvxTest::settleGvx();
    }
    static void runFor(f64 seconds, bool settle = true)
    {
        const f64 until = now() + seconds;
        while (now() < until)
            frame(STEP, settle);
    }
    template <class Done>
    static bool runUntil(Done done, f64 seconds = 60.0)
    {
        const f64 until = now() + seconds;
        while (!done() && now() < until)
            frame();
        return done();
    }
    // The dance-floor methods of the server's log, in order, with their
    // console times (ms).
    // (getCommunityStats is left out: the player count's own beat.)
    std::vector<std::pair<std::string, long>> calls() const
    {
        std::vector<std::pair<std::string, long>> out;
        for (const std::string& line : m_floor->server().log())
        {
            const size_t at = line.find("\"/gvx/?d=");
            if (at == std::string::npos)
                continue;
            const size_t end = line.find('"', at + 9);
            // Player counts are asked on their own 30 s beat, in between.
            if (line.compare(at + 9, 17, "getCommunityStats") == 0)
                continue;
            const size_t time = line.find("\"time\": ");
            out.emplace_back(line.substr(at + 9, end - at - 9),
                             time == std::string::npos ? -1 : std::stol(line.substr(time + 8)));
        }
        return out;
    }
    std::string methods() const
    {
        std::string out;
        for (const auto& [method, time] : calls())
            out += (out.empty() ? "" : " ") + method;
        return out;
    }
    size_t count(const std::string& method) const
    {
        size_t n = 0;
        for (const auto& call : calls())
            n += call.first == method;
        return n;
    }
    std::vector<long> times(const std::string& method) const
    {
        std::vector<long> out;
        for (const auto& [m, time] : calls())
            if (m == method)
                out.push_back(time);
        return out;
    }

    ObjectFactory m_factory{"GvxPlaylistSongs"};
    QKTest::CookedSongCatalogue m_catalogue;
    f64 m_t0 = 0.0;
    u64 m_songId = 0;
    std::unique_ptr<QKGvxTest::OnlineFloor> m_floor;
};

} // namespace

// Server phase sequences on the main menu: the time first, then the
// playlist; a playlist that runs out is asked again; a song the service
// skips is never seen; a forged reply waits two seconds and asks again.
TEST_F(GvxPlaylist, PhaseSequences)
{
    struct Case
    {
        const char* name;
        const char* songs;
        std::vector<std::string> switches;
        f64 seconds;
        const char* calls; // the server's log, in order
        f64 start;         // the accepted song's start, local seconds
    };
    const Case cases[] = {
        {"one song", R"([{"id": ID, "start": @30, "end": @230}])", {}, 10.0,
         "checkToken getServerTime getPlayListPos getVantors2", 30.0},
        {"the next song when the first runs out",
         R"([{"id": ID, "start": @10, "end": @40, "requestPlaylistTime": @45},
             {"id": ID, "start": @60, "end": @90, "requestPlaylistTime": @100}])",
         {}, 50.0, "checkToken getServerTime getPlayListPos getVantors2 getPlayListPos", 60.0},
        {"a song skipped by the service",
         R"([{"id": ID, "start": @10, "end": @40, "requestPlaylistTime": @45},
             {"id": ID, "start": @41, "end": @42.5, "rankwait": 2},
             {"id": ID, "start": @70, "end": @90, "requestPlaylistTime": @100}])",
         {}, 50.0, "checkToken getServerTime getPlayListPos getVantors2 getPlayListPos", 70.0},
        {"a forged playlist reply", R"([{"id": ID, "start": @30, "end": @230}])",
         {"--gvx-fail", "getPlayListPos:1:badcheck"}, 10.0,
         "checkToken getServerTime getPlayListPos getPlayListPos getVantors2", 30.0},
        {"a refused time reply", R"([{"id": ID, "start": @30, "end": @230}])",
         {"--gvx-fail", "getServerTime:1:err=13"}, 10.0,
         "checkToken getServerTime getServerTime getPlayListPos getVantors2", 30.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        restart();
        serve(c.songs, c.switches);
        runFor(c.seconds);
        EXPECT_EQ(methods(), c.calls);
        EXPECT_EQ(m_floor->calls("getCommunityStats").size(), 1u) << "one player count in 30 s";
        ASSERT_TRUE(playlist().hasPlaylist());
        EXPECT_FALSE(playlist().hasAskPlaylistDataFailed());
        EXPECT_EQ(playlist().getCurrentSongID(), m_songId);
        EXPECT_STREQ(playlist().getCurrentSongName().cStr(), "StepOne");
        // The reply is read a few frames after the service's clock said it.
        EXPECT_NEAR(playlist().getCurrentSongStartTime(), m_t0 + c.start, 0.5);
        EXPECT_DOUBLE_EQ(playlist().getCurrentSongEndTime() - playlist().getCurrentSongStartTime(), 180.0)
            << "the database's length, not the service's end";
        EXPECT_NEAR(playlist().getPresentationStartTime(), playlist().getCurrentSongStartTime() - 10.0, 1e-6);
        if (c.switches.empty())
            continue;
        // A failure waits more than two seconds before the same ask again.
        const std::string again = c.switches[1].substr(0, c.switches[1].find(':'));
        const std::vector<long> at = times(again);
        ASSERT_EQ(at.size(), 2u);
        EXPECT_GT(at[1] - at[0], 2000);
        EXPECT_LT(at[1] - at[0], 2500);
    }
}

// The service's time is asked before anything else, then every 120 s of
// console time; the offset keeps the smallest local-minus-server difference.
TEST_F(GvxPlaylist, ServerTimeEveryTwoMinutes)
{
    serve(R"([{"id": ID, "start": @30, "end": @230, "requestPlaylistTime": @400}])");
    runFor(250.0);
    const std::vector<long> at = times("getServerTime");
    ASSERT_EQ(at.size(), 3u) << methods();
    EXPECT_NEAR(at[1] - at[0], 120000, 100);
    EXPECT_NEAR(at[2] - at[1], 120000, 100);
    EXPECT_EQ(calls()[1].first, "getServerTime");

    const f64 local = now();
    const u64 localMs = u64(local * 1000.0);
    const struct
    {
        s64 difference;
        s64 kept;
    } syncs[] = {{-5000, -5000}, {-4800, -5000}, {-5100, -5100}, {0, -5100}};
    QK_Playlist fresh;
    for (const auto& s : syncs)
    {
        fresh.syncToServerTime(localMs - s.difference);
        EXPECT_EQ(fresh.getServerTimeOffset(), s.kept) << s.difference;
    }
    EXPECT_DOUBLE_EQ(fresh.convertServerTimeToLocalTime(localMs + 5100), f64(localMs) / 1000.0);
}

// A playlist for the song just danced, past its request time, while the
// module is after that song: the service has not moved on, so it is refused
// and asked again 2 s later; once the song is another, it is taken.
TEST_F(GvxPlaylist, SameSongAfterDancingIsRefused)
{
    QK_GameModule_Gameplay_GVX* module = new (MemoryId::mId_GameplayMisc) QK_GameModule_Gameplay_GVX();
    QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, module);
    serve(R"([{"id": ID, "start": @5, "end": @40, "requestPlaylistTime": @20},
              {"id": ID, "start": @70, "end": @200, "requestPlaylistTime": @220}])");
    ASSERT_TRUE(runUntil([] { return playlist().hasPlaylist(); }));
    playlist().setCurrentSongPlaying();
    module->setSongState(QK_GameModule_Gameplay_GVX::Playing);
    runFor(20.0);
    EXPECT_EQ(count("getPlayListPos"), 1u) << "nothing asked while the song plays";
    module->setSongState(QK_GameModule_Gameplay_GVX::Finished);
    ASSERT_TRUE(runUntil([] { return playlist().hasAskPlaylistDataFailed(); }));
    EXPECT_EQ(playlist().getCurrentAction(), QK_Playlist::Action_ErrorWait);
    EXPECT_TRUE(module->isAfterSong()) << "a refused playlist leaves the module's song alone";
    runFor(2.2);
    std::vector<long> at = times("getPlayListPos");
    ASSERT_EQ(at.size(), 3u);
    EXPECT_GT(at[2] - at[1], 2000);
    EXPECT_LT(at[2] - at[1], 2500);

    // Past the first song's recap the service names the second one.
    runFor(25.0);
    EXPECT_FALSE(playlist().hasAskPlaylistDataFailed());
    EXPECT_NEAR(playlist().getCurrentSongStartTime(), m_t0 + 70.0, 0.5);
    EXPECT_TRUE(module->isBeforeSong()) << "an accepted playlist starts the song over";
}

// In the mode with a session: a vote chosen while another vote request is
// on its way is kept and sent when that one has ended.
TEST_F(GvxPlaylist, PendingVoteGoesWhenTheOtherEnds)
{
    serve(R"([{"id": ID, "start": @30, "end": @230, "next": [1740, 1750, 1760], "nextmode": 2, "vote_end": @200}])");
    QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Gavelox;
    data().setLocalPlayerName(String8("Ann"));
    ASSERT_TRUE(runUntil([] { return playlist().isConnected() && playlist().hasPlaylist(); }));
    ASSERT_TRUE(playlist().isVoteOpen());
    EXPECT_EQ(playlist().getNextSongChoiceId(2), 1760u);
    EXPECT_EQ(playlist().getNextSongChoiceId(3), 0u);
    EXPECT_NEAR(playlist().getLastVoteTime(), m_t0 + 200.0, 0.5);

    EXPECT_TRUE(playlist().setNextSongVote(0));
    EXPECT_FALSE(playlist().setNextSongVote(0)) << "the same choice again sends nothing";
    EXPECT_FALSE(playlist().setNextSongVote(2)) << "the first vote is on its way";
    EXPECT_TRUE(playlist().isSongVotePending());
    ASSERT_TRUE(runUntil([] { return !playlist().isSongVotePending(); }));
    ASSERT_TRUE(runUntil([] { return data().isVoteSuccess() && !data().isInProgress(QK_Playlist_Data_Wii::REQUEST_VOTE); }));
    std::vector<std::string> votes = m_floor->calls("sendVote");
    ASSERT_EQ(votes.size(), 2u);
    EXPECT_NE(votes[0].find("[\"song_id\", \"1740\"]"), std::string::npos) << votes[0];
    EXPECT_NE(votes[1].find("[\"song_id\", \"1760\"]"), std::string::npos) << votes[1];
    EXPECT_EQ(playlist().getSongVoteId(), 2u);
}

// The vote screen asks one cover picture per candidate before it enters;
// a request the picture manager cannot take (none runs here) counts as
// arrived, so the screen never waits for it. While the vote shows, the
// playlist knows it.
TEST_F(GvxPlaylist, VoteScreenAsksOneCoverPerCandidate)
{
    serve(R"([{"id": ID, "start": @30, "end": @230, "next": [1740, 1750, 1760], "nextmode": 2, "vote_end": @200}])");
    QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Gavelox;
    data().setLocalPlayerName(String8("Ann"));
    ASSERT_TRUE(runUntil([] { return playlist().isConnected() && playlist().hasPlaylist(); }));
    QK_GS_GVX_Vote vote;
    EXPECT_EQ(vote.gss_prepare(), EGSState_ReturnRunning);
    EXPECT_EQ(vote.m_pictures.m_menuAssetsRequested, 3u);
    EXPECT_EQ(vote.gss_prepare(), EGSState_ReturnSuccess);
    EXPECT_EQ(vote.m_pictures.m_menuAssetsReady, 3u);
    vote.gss_beforeEnter(0.0f);
    EXPECT_EQ(playlist().m_voteTime, 1);
    vote.gss_afterLeave(0.0f);
    EXPECT_EQ(playlist().m_voteTime, 0);
    vote.gss_unprepare();
    EXPECT_EQ(vote.m_pictures.m_requestsMade, 0);
    EXPECT_EQ(vote.m_pictures.m_menuAssetsRequested, 0u);
}

// The host's time zone for a test's length.
class HostZone
{
public:
    explicit HostZone(const char* zone)
    {
        const char* kept = std::getenv("TZ");
        m_had = kept != nullptr;
        m_kept = kept ? kept : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~HostZone()
    {
        if (m_had)
            setenv("TZ", m_kept.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_kept;
};

// Happy hour from the console's time of day; world statistics drawn with the
// shared 15-bit generator, nothing drawn from an empty list.
TEST_F(GvxPlaylist, HappyHourAndWorldStatistics)
{
    serve(R"([{"id": ID, "start": @30, "end": @230}])", {}, R"(, "happyhour": 61200, "happyhour_duration": 3600)");
    EXPECT_FALSE(playlist().isInHappyHour()) << "no server time yet";
    ASSERT_TRUE(runUntil([] { return data().canCheckHappyHour(); }));
    EXPECT_DOUBLE_EQ(data().getHappyHourTime(), 61200000.0);
    // The console's calendar says 17:30 (2000-01-01) now, on a host nine
    // hours east of the calendar's zero: the console's clock has no zone,
    // so the host's must not move its time of day.
    const s64 whole = ::os::getTime() / ::os::TIMER_CLOCK;
    ::os::setFixedStepCalendarBase(946684800 + 17 * 3600 + 30 * 60 - whole);
    HostZone east("JST-9");

    const f64 start = playlist().getHappyHourTime();
    EXPECT_TRUE(playlist().isInHappyHour());
    // 17:30 and the part of the calendar's second that has run.
    const f64 part = f64(::os::getTime() % ::os::TIMER_CLOCK) / f64(::os::TIMER_CLOCK);
    EXPECT_NEAR(now() - start, 30 * 60.0 + part, 1e-6);
    QKGvxTest::advance(3600.0); // 18:30
    EXPECT_FALSE(playlist().isInHappyHour());
    EXPECT_NEAR(playlist().getHappyHourTime() - start, 86400.0, 1e-6) << "tomorrow's 17:00";
    ::os::setFixedStepCalendarBase(946684800);

    u32 country = 7, amount = 9;
    EXPECT_FALSE(playlist().vantor_GetRandCountryNbPlayers(country, amount));
    EXPECT_FALSE(playlist().vantor_GetRandCountryNbWeekStars(country, amount));
    EXPECT_EQ(country, 7u);
    EXPECT_EQ(amount, 9u);
    QK_VantorData& world = data().m_vantorDataResult;
    for (const QK_CountryPlayers& entry : {QK_CountryPlayers{33, 12}, QK_CountryPlayers{44, 5}, QK_CountryPlayers{49, 1}})
        world.m_countryPlayers.push_back(entry);
    world.m_countryStars.push_back(QK_CountryStars{33, 400});
    rand15Reset();
    const u32 expected = rand15Index(3);
    rand15Reset();
    ASSERT_TRUE(playlist().vantor_GetRandCountryNbPlayers(country, amount));
    EXPECT_EQ(country, world.m_countryPlayers[expected].m_countryID);
    EXPECT_EQ(amount, world.m_countryPlayers[expected].m_playerCount);
    ASSERT_TRUE(playlist().vantor_GetRandCountryNbWeekStars(country, amount));
    EXPECT_EQ(country, 33u);
    EXPECT_EQ(amount, 400u);
}

// The module's session state: the community (a coach theme picks coach 0,
// the first choice for a song stays), the winning community with ties to
// the lowest index, and the party statistics through the mode's events and
// the world statistics' countries.
TEST_F(GvxPlaylist, ModuleCommunityAndPartyStatistics)
{
    QK_GameModule_Gameplay_GVX* module = new (MemoryId::mId_GameplayMisc) QK_GameModule_Gameplay_GVX();
    QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, module);
    serve(R"([{"id": ID, "start": @30, "end": @230, "mode": 3}])");
    ASSERT_TRUE(runUntil([] { return playlist().hasPlaylist(); }));
    ASSERT_EQ(playlist().getCurrentThemeType(), EPlaylistThemeType_CoachSelection);
    EXPECT_EQ(playlist().getCurrentThemeFirstChoice(), String8("Coach 1"));
    for (int i = 0; i < 4; ++i)
    {
        module->resetOnlineCommunity();
        module->setOnlineCommunity(-1, String8("StepOne"));
        EXPECT_EQ(module->m_communityId, EPlaylistCommunity_A) << i;
    }
    module->setOnlineCommunity(1, String8("StepOne"));
    EXPECT_EQ(module->m_communityId, EPlaylistCommunity_A) << "the first choice for the song stays";
    module->setOnlineCommunity(7, String8("Other"));
    EXPECT_FALSE(module->isOnlineCommunityValid()) << "past the four communities";

    EXPECT_EQ(module->getWinningCommunity(), EPlaylistCommunity_A) << "the one coach, tied at 0, is the lowest index";

    module->initPartyStats();
    QK_GameModuleEvent_GVX_JoinSessionStart join;
    module->onEvent(&join);
    EXPECT_TRUE(module->isJoiningParty());
    QK_GameModuleEvent_GVX_EndSong end;
    module->onEvent(&end);
    module->onEvent(&end);
    QK_VantorData& world = data().m_vantorDataResult;
    world.m_countryPlayers.push_back(QK_CountryPlayers{33, 12});
    world.m_countryPlayers.push_back(QK_CountryPlayers{44, 5});
    world.m_countryStars.push_back(QK_CountryStars{33, 400});
    playlist().updateCountriesMet();
    EXPECT_TRUE(module->getPartyStats().m_countriesMet.empty()) << "the module does not run";
    QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Gavelox;
    playlist().updateCountriesMet();
    EXPECT_EQ(module->getPartyStats().m_countriesMet.size(), 2u) << "33 once";
    EXPECT_EQ(module->getPartyStats().m_mapsCount, 2u);

    // Quitting from the loading screen or from nowhere changes nothing;
    // from the disconnection it closes the stay, from home it clears it.
    for (eQuitGVX_From from : {eQuitGVX_From_Load, eQuitGVX_From_None})
    {
        QK_GameModuleEvent_GVX_QuitGVX quit(from);
        module->onEvent(&quit);
        EXPECT_EQ(module->getPartyStats().m_endTime, -1.0) << from;
        EXPECT_EQ(module->getPartyStats().m_mapsCount, 2u) << from;
    }
    frame();
    QK_GameModuleEvent_GVX_QuitGVX deco(eQuitGVX_From_Deco);
    module->onEvent(&deco);
    EXPECT_DOUBLE_EQ(module->getPartyStats().m_endTime, now());
    EXPECT_EQ(module->getPartyStats().m_mapsCount, 2u);
    QK_GameModuleEvent_GVX_QuitGVX home(eQuitGVX_From_Home);
    module->onEvent(&home);
    EXPECT_EQ(module->getPartyStats().m_endTime, -1.0);
    EXPECT_EQ(module->getPartyStats().m_mapsCount, 0u);
    EXPECT_FALSE(module->getPartyStats().m_ready);

    QK_GameModuleEvent_GVX_LeaveSessionStart leave;
    module->setOnlineCommunity(1, String8("Other"));
    module->onEvent(&leave);
    EXPECT_FALSE(module->isOnlineCommunityValid());
    QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_MainMenu;
}

namespace
{
using QANTest::CountingNode;

// A floor screen set active, its named connections leading to counting nodes.
template <class Screen>
class WiredScreen : public Screen
{
public:
    explicit WiredScreen(std::initializer_list<const char*> connections) : m_node("screen", nullptr)
    {
        for (const char* name : connections)
        {
            m_targets.push_back(std::make_unique<CountingNode>(name));
            m_node.addConnection(StringID(name));
            m_node.connect(StringID(name), m_targets.back().get());
        }
        this->m_currentGMAttach.m_flowNode = &m_node;
        this->m_status = EGSStatus_Active;
    }
    int activations(const char* name) const
    {
        for (const auto& target : m_targets)
            if (target->getName() == String8(name))
                return target->activations;
        return -1;
    }
    void event(const StringID& tag)
    {
        QK_UIEventBase ui(tag, String8(), ObjectRef());
        this->processEvent(&ui);
    }

private:
    QK_GM_FlowNode m_node;
    std::vector<std::unique_ptr<CountingNode>> m_targets;
};
} // namespace

// The floor's hub acts on requests only while the playlist is connected:
// leaving wins over dancing and goes to the main layer, a release over the
// back button starts no dance, "SessionLeave" cancels a dance; the main
// layer does nothing more once asked to leave; the waiting screen asks for
// the game once and is done.
TEST_F(GvxPlaylist, HomeMainLayerAndWaitingActOnlyWhileConnected)
{
    using GVX = QK_GameModule_Gameplay_GVX;
    GVX* module = new (MemoryId::mId_GameplayMisc) GVX();
    QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, module);
    const StringID back(GVX::BACK_ACTION_ID);

    // Disconnected: requests are dropped, nothing happens.
    {
        WiredScreen<QK_GS_GVX_Home> home({"waiting"});
        home.gss_beforeEnter(0.0f);
        home.event(GVX::s_SessionJoinID);
        home.receiveInput(PLAYER_0, PadType(0), 1.0f, QK_GS_GVX_Home::buttonDrop);
        EXPECT_EQ(home.gss_process(STEP), EGSState_ReturnRunning);
        EXPECT_EQ(home.m_askToDance, 0);
        EXPECT_EQ(home.activations("waiting"), 0);
    }

    serve(R"([{"id": ID, "start": @30, "end": @230}])");
    QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Gavelox;
    data().setLocalPlayerName(String8("Ann"));
    ASSERT_TRUE(runUntil([] { return playlist().isConnected(); }));

    enum Request
    {
        JoinEvent,
        LeaveEvent,
        Release,
        ReleaseOverBack,
        BackButton,
        OtherPlayersRelease,
    };
    struct Case
    {
        const char* name;
        std::vector<Request> requests;
        bool dances, leaves;
    };
    const Case cases[] = {
        {"join", {JoinEvent}, true, false},
        {"release", {Release}, true, false},
        {"release over the back button", {ReleaseOverBack}, false, false},
        {"another player's release", {OtherPlayersRelease}, false, false},
        {"join then leave", {JoinEvent, LeaveEvent}, false, true},
        {"dance and back in one frame", {Release, BackButton}, false, true},
        {"back then join", {BackButton, JoinEvent}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WiredScreen<QK_GS_GVX_Home> home({"waiting"});
        home.gss_beforeEnter(0.0f);
        for (Request r : c.requests)
        {
            module->setCursorIsOverBackButton(r == ReleaseOverBack ? 1 : 0);
            switch (r)
            {
            case JoinEvent: home.event(GVX::s_SessionJoinID); break;
            case LeaveEvent: home.event(GVX::s_SessionLeaveID); break;
            case Release:
            case ReleaseOverBack: home.receiveInput(PLAYER_0, PadType(0), 1.0f, QK_GS_GVX_Home::buttonDrop); break;
            case OtherPlayersRelease:
                home.receiveInput(PLAYER_1, PadType(0), 1.0f, QK_GS_GVX_Home::buttonDrop);
                break;
            case BackButton: home.receiveInput(PLAYER_0, PadType(0), 1.0f, back); break;
            }
        }
        module->setCursorIsOverBackButton(0);
        // Three frames: asked, leaving, handed to the main layer.
        bool done = false;
        for (int frame = 0; frame < 3 && !done; ++frame)
            done = home.gss_process(STEP) == EGSState_ReturnSuccess;
        EXPECT_EQ(done, c.dances);
        EXPECT_EQ(home.activations("waiting"), c.dances ? 1 : 0);
        EXPECT_EQ(home.m_waitForMainLayer, c.leaves ? 1 : 0);
        // Handed over, the hub takes no further request.
        if (c.leaves)
        {
            home.event(GVX::s_SessionJoinID);
            home.gss_process(STEP);
            EXPECT_EQ(home.activations("waiting"), 0);
        }
    }

    // The main layer: once asked to leave it asks the module to quit and
    // then neither joins the game nor goes to the ghost.
    WiredScreen<QK_GS_GVX_MainLayer> layer({"interlude", "ghost", "informations"});
    layer.gss_beforeEnter(0.0f);
    layer.event(GVX::s_MainLayerExitId);
    EXPECT_EQ(layer.gss_process(STEP), EGSState_ReturnRunning);
    EXPECT_TRUE(module->m_wantQuit);
    layer.event(GVX::s_MainLayerGotoGameplayId);
    layer.event(GVX::s_MainLayerGotoGhostId);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(layer.gss_process(STEP), EGSState_ReturnRunning);
    EXPECT_EQ(layer.activations("interlude"), 0);
    EXPECT_EQ(layer.activations("ghost"), 0);
    // A fresh entry joins the game on its event.
    module->setWantQuit(false, nullptr);
    layer.gss_beforeEnter(0.0f);
    layer.event(GVX::s_MainLayerGotoGameplayId);
    EXPECT_EQ(layer.gss_process(STEP), EGSState_ReturnSuccess);
    EXPECT_EQ(layer.activations("interlude"), 1);

    // The waiting screen is one frame.
    QK_GS_GVX_WaitingScreen waiting;
    waiting.gss_beforeEnter(0.0f);
    EXPECT_EQ(waiting.gss_process(STEP), EGSState_ReturnSuccess);
}

namespace
{
// The main menu's floor button on a bare actor with its two dancer labels.
class GvxButton : public GvxPlaylist
{
protected:
    void SetUp() override
    {
        GvxPlaylist::SetUp();
        if (!IdServer::getptr())
        {
            m_savedThreadIndex = ThreadInfo::getThreadEngineIndex();
            ThreadInfo::registerThreadEngineIndex(0);
            u32 table[IdServer::ThreadsWithTable] = {};
            table[0] = 256;
            m_ids = std::make_unique<IdServer>(table);
        }
        m_button = new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Button_GVX();
        addActor(m_button);
        for (const char* flag : {"UI_ONLINE_DANCERS_TITLE", "UI_ONLINE_DANCERS"})
        {
            auto* box = new (MemoryId::mId_Serialization) UITextBox();
            Actor* actor = addActor(box);
            QK_UIElementRegistered entry;
            entry.m_element = actor;
            entry.m_ref = actor->getRef();
            entry.m_elementFlag = String8(flag);
            m_button->m_registeredElements.push_back(entry);
        }
        m_button->onElementsReady();
        m_button->m_allElementsReady = true;
        m_module = new (MemoryId::mId_GameplayMisc) QK_GameModule_Gameplay_GVX();
        QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, m_module);
    }
    void TearDown() override
    {
        for (auto& actor : m_actors)
            actor->ClearComponents(1, 0);
        m_actors.clear();
        if (m_ids)
        {
            m_ids.reset();
            ThreadInfo::registerThreadEngineIndex(m_savedThreadIndex);
        }
        GvxPlaylist::TearDown();
    }
    Actor* addActor(ActorComponent* component)
    {
        m_actors.push_back(std::make_unique<Actor>());
        Actor* actor = m_actors.back().get();
        actor->registerInIdServer();
        component->setActor(actor);
        actor->AddComponent(component, 0);
        return actor;
    }
    const UITextBox& box(const char* flag) const { return *m_button->GetUITextBox(String8(flag)); }
    std::string dancers() const
    {
        return std::string(box("UI_ONLINE_DANCERS").getText().cStr()) + "/" +
               std::to_string(box("UI_ONLINE_DANCERS_TITLE").getLoc().isValid()
                                  ? s64(box("UI_ONLINE_DANCERS_TITLE").getLoc().value)
                                  : -1);
    }
    std::vector<std::string> flags()
    {
        std::vector<std::string> out;
        for (const String8& label : m_button->getLabelHistory())
            if (label == String8("MAP_NEW_ON") || label == String8("MAP_NEW_OFF"))
                out.push_back(label.cStr());
        m_button->clearLabelHistory();
        return out;
    }
    void buttonFrames(u32 n)
    {
        for (u32 i = 0; i < n; ++i)
        {
            frame();
            m_button->Update(f32(STEP));
        }
    }

    QK_UIWidgetGroupMenu_Button_GVX* m_button = nullptr;
    QK_GameModule_Gameplay_GVX* m_module = nullptr;
    std::vector<std::unique_ptr<Actor>> m_actors;

private:
    std::unique_ptr<IdServer> m_ids;
    s32 m_savedThreadIndex = 0;
};
} // namespace

// The dancer count shows from two players (text 9481 and the count), the
// new-map flag follows the service's last unlocked song against the
// module's, never for "none" (0 or all ones), and a validated button stops
// changing.
TEST_F(GvxButton, DancersFromTwoNewMapFlagAndNothingAfterValidation)
{
    serve(R"([{"id": ID, "start": @30, "end": @230}])", {},
          R"(, "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500}])");
    ASSERT_TRUE(runUntil([] { return playlist().isReady() && playlist().hasPlaylist(); }));
    buttonFrames(2);
    EXPECT_EQ(dancers(), "/-1") << "one dancer: both labels empty";

    // Joining the floor makes two.
    QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Gavelox;
    data().setLocalPlayerName(String8("Bo"));
    ASSERT_TRUE(runUntil([] { return playlist().isConnected(); }));
    runFor(31.0);
    buttonFrames(1);
    EXPECT_EQ(dancers(), "2/" + std::to_string(QK_UIWidgetGroupMenu_Button_GVX::LOCID_DANCERS_TITLE));

    struct Case
    {
        u64 unlocked, moduleLast;
        const char* flag;
    };
    const Case cases[] = {
        {0, 0, "MAP_NEW_OFF"},      {~u64(0), 0, "MAP_NEW_OFF"}, {77, 0, "MAP_NEW_ON"},
        {77, 77, "MAP_NEW_OFF"}, {78, 77, "MAP_NEW_ON"},
    };
    m_button->m_displayedSongUnlock = ~u32(0);
    flags();
    std::string wanted, seen;
    for (const Case& c : cases)
    {
        data().m_unlockedSongId = c.unlocked;
        m_module->m_lastSongIdUnlocked = c.moduleLast;
        buttonFrames(1);
        const std::vector<std::string> played = flags();
        // A label plays only when the flag changes.
        const std::string shown = played.empty() ? seen : played.back();
        EXPECT_LE(played.size(), 1u);
        EXPECT_EQ(shown, c.flag) << c.unlocked << " against " << c.moduleLast;
        seen = shown;
    }

    // Validated: the flag stays on though the floor has no new song now.
    m_button->m_bPressed = 1;
    data().m_unlockedSongId = 0;
    buttonFrames(2);
    EXPECT_TRUE(flags().empty());
    EXPECT_EQ(dancers(), "2/" + std::to_string(QK_UIWidgetGroupMenu_Button_GVX::LOCID_DANCERS_TITLE));
}

// Highlighted while the playlist is not ready yet, the button plays the
// interlude music, and swaps it for the running song's preview on the very
// frame the playlist becomes ready; with no sound component on a loaded
// actor it starts nothing.
TEST_F(GvxButton, InterludeUntilThePlaylistIsReadyThenTheSongPreview)
{
    const auto preview = [this] { return std::string(m_button->m_previewName.cStr()); };
    m_button->changeState(ST_Highlighted);
    m_button->Update(f32(STEP));
    EXPECT_EQ(preview(), "") << "no crowd sound to play";

    // The crowd sound's component, on an actor whose resources (none) are loaded.
    static SoundComponent_Template crowdTemplate;
    Actor* actor = m_button->GetActor();
    auto* crowd = new (MemoryId::mId_GameplayTemplate) SoundComponent();
    crowd->setTemplate(&crowdTemplate);
    crowd->setActor(actor);
    actor->AddComponent(crowd, 0);
    crowd->onActorLoaded(HotReloadType(0));
    actor->loadResources();
    ASSERT_TRUE(actor->isPhysicalReady());

    m_button->Update(f32(STEP));
    EXPECT_EQ(preview(), "gvx_interlude");

    serve(R"([{"id": ID, "start": @-20, "end": @160}])");
    u32 waited = 0;
    for (; waited < 2000 && !(playlist().isReady() && playlist().hasPlaylist()); ++waited)
    {
        EXPECT_EQ(preview(), "gvx_interlude") << "frame " << waited;
        buttonFrames(1);
    }
    ASSERT_TRUE(playlist().isReady() && playlist().hasPlaylist());
    EXPECT_GT(waited, 1u) << "the playlist took frames to come";
    EXPECT_EQ(preview(), "StepOne");
    EXPECT_EQ(std::string(playlist().getCurrentSongName().cStr()), "StepOne");
}

namespace
{
// Answers every check at once with one verdict for all the words.
class InstantProfanity : public ProfanityAdapter
{
public:
    explicit InstantProfanity(int verdict) : m_verdict(verdict), m_previous(ProfanityAdapter::getptr())
    {
        become_singleton();
    }
    ~InstantProfanity() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    e_WordsCheckResult requestWordsCheck(const std::vector<String8>& words, std::vector<int>& results) override
    {
        results.assign(words.empty() ? 1 : words.size(), m_verdict);
        m_wordsCheckResult = e_WORDSCHECK_RESULT_SUCCESS;
        return e_WORDSCHECK_RESULT_INPROGRESS;
    }

private:
    int m_verdict;
    ProfanityAdapter* m_previous;
};
} // namespace

// Loading from the name check on: an accepted name runs every later step
// in the same frame, restarting the 30 s budget after the check, and enters
// by the running song when more than 5 s of it are left, else by the
// transition with the song counted finished; a refused name shows its
// message; a step past the last fails.
TEST_F(GvxPlaylist, LoadingChecksTheNameThenEntersBySongOrTransition)
{
    using GVX = QK_GameModule_Gameplay_GVX;
    GVX* module = new (MemoryId::mId_GameplayMisc) GVX();
    QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, module);
    // A song of 20 s: the playlist ends it by the song's own length.
    QK_SongDatabase::getptr()->getSongEntry(String8("StepOne"), SongGameMode_Max, SongVersion_Any)->m_duration = 20.0f;
    serve(R"([{"id": ID, "start": @1, "end": @30}])");
    QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Gavelox;
    data().setLocalPlayerName(String8("Ann"));
    ASSERT_TRUE(runUntil([] { return playlist().isConnected() && playlist().hasPlaylist(); }));
    const f64 end = playlist().getCurrentSongEndTime();
    ASSERT_GT(end - now(), 12.0);

    struct Case
    {
        f64 secondsLeft;
        const char* entry;
        GVX::ESongState state;
    };
    const Case cases[] = {{10.0, "song", GVX::NotStarted}, {5.0, "transition", GVX::Finished}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        // Quarter-second frames: the service has nothing to say meanwhile.
        while (now() < end - c.secondsLeft)
            frame(std::clamp(end - c.secondsLeft - now(), STEP, 0.25));
        InstantProfanity accepting(1);
        WiredScreen<QK_GS_GVX_Loading> loading({"next", "interlude", "song", "transition"});
        loading.gss_beforeEnter(0.0f);
        loading.m_LoadingStep = GVX::StartProfanityCheck;
        loading.m_connectionTime = now() - 29.0;
        module->setSongState(GVX::Playing);
        EXPECT_EQ(loading.gss_process(STEP), EGSState_ReturnSuccess);
        EXPECT_EQ(loading.m_connectionTime, now()) << "the budget starts again after the check";
        EXPECT_EQ(loading.activations(c.entry), 1);
        EXPECT_EQ(loading.activations(std::string(c.entry) == "song" ? "transition" : "song"), 0);
        EXPECT_EQ(loading.activations("next"), 1);
        EXPECT_EQ(module->m_songState, c.state);
    }

    // A refused name: its message, and the machine waits on it.
    {
        QKGvxTest::RaisedMessages messages;
        InstantProfanity refusing(0);
        WiredScreen<QK_GS_GVX_Loading> loading({"next", "interlude", "song", "transition"});
        loading.gss_beforeEnter(0.0f);
        loading.m_LoadingStep = GVX::StartProfanityCheck;
        EXPECT_EQ(loading.gss_process(STEP), EGSState_ReturnRunning);
        EXPECT_EQ(loading.m_LoadingStep, GVX::WaitProfanityCheckTrc);
        EXPECT_EQ(messages.m_raised, std::vector<s32>{s32(Gam_GVX_ProfanityCheckFailure)});
        EXPECT_EQ(loading.activations("song") + loading.activations("transition"), 0);
        loading.gss_afterLeave(0.0f);
    }

    QK_GS_GVX_Loading broken;
    broken.m_LoadingStep = GVX::Max;
    EXPECT_EQ(broken.gss_process(STEP), EGSState_ReturnFailure);
}
