#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Interlude.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using GVX = QK_GameModule_Gameplay_GVX;
using Interlude = QK_GS_GVX_Interlude;

// A scripted playlist on the console clock: the song that ends at +100 s,
// its theme result at +110, the world recap until +130, the vote until +150,
// the next song presented at +170 and started at +180 (offsets from the
// start of the test).
class GvxInterlude : public testing::Test
{
protected:
    void SetUp() override
    {
        ::os::setClockMode(::os::ClockMode_FixedStep);
        m_t0 = QK_GVX_InterludeTimes::read(nullptr, nullptr).m_now;
    }
    void TearDown() override { ::os::setClockMode(::os::ClockMode_RealTime); }

    // The times as the screen reads them, `at` seconds after the start.
    QK_GVX_InterludeTimes at(f64 offset, u32 songState = GVX::Finished,
                              EPlaylistThemeType theme = EPlaylistThemeType_CommunitySelection, int vote = 1)
    {
        const f64 target = m_t0 + offset;
        const f64 now = QK_GVX_InterludeTimes::read(nullptr, nullptr).m_now;
        if (target > now)
            ::os::advanceClock(static_cast<::os::Tick>((target - now) * ::os::TIMER_CLOCK));
        QK_GVX_InterludeTimes t = QK_GVX_InterludeTimes::read(nullptr, nullptr);
        EXPECT_NEAR(t.m_now, target, 1e-3) << "the console clock moves forward only";
        t.m_songState = songState;
        t.m_currentSongStart = m_t0 + 180.0;
        t.m_currentSongEnd = m_t0 + 100.0;
        t.m_sessionRecapStart = m_t0 + 110.0;
        t.m_worldRecapEnd = m_t0 + 130.0;
        t.m_lastVoteTime = m_t0 + 150.0;
        t.m_presentationStart = m_t0 + 170.0;
        t.m_themeType = theme;
        t.m_hasThemeCommunityStats =
            theme == EPlaylistThemeType_CommunitySelection || theme == EPlaylistThemeType_CoachSelection;
        t.m_voteForSong = vote;
        return t;
    }
    // "name@end" for each planned screen, the end as an offset ("-" for none).
    std::string plan(const Interlude& screen) const
    {
        std::string out;
        for (const Interlude::RecapScreen& s : screen.getRecapScreens())
        {
            out += out.empty() ? "" : " ";
            out += s.m_connection.cStr();
            out += s.m_endTime == Interlude::NO_END ? "@-" : "@" + std::to_string(int(s.m_endTime - m_t0 + 0.5));
        }
        return out;
    }

    f64 m_t0 = 0.0;
};

} // namespace

// What a player sees depends on when he comes: a late joiner keeps only the
// screens still at least 3 s away (5 s for the vote); with more than 12 s of
// the song left he goes straight to the next song's screens. After his own
// song everything is planned.
TEST_F(GvxInterlude, PlanFollowsTheServerTimes)
{
    struct Case
    {
        const char* name;
        f64 now;
        bool joining;
        u32 songState;
        EPlaylistThemeType theme;
        const char* plan;
    };
    const EPlaylistThemeType community = EPlaylistThemeType_CommunitySelection;
    const Case cases[] = {
        {"after his own song", 101.0, false, GVX::Finished, community,
         "waitingrecap@- themeresult@110 recapworld@130 vote@-"},
        {"a coach theme", 101.0, false, GVX::Finished, EPlaylistThemeType_CoachSelection,
         "waitingrecap@- coachresult@110 recapworld@130 vote@-"},
        {"no theme statistics", 101.0, false, GVX::Finished, EPlaylistThemeType_None,
         "waitingrecap@- recapworld@130 vote@-"},
        {"before the first song", 101.0, false, GVX::NotStarted, community, ""},
        {"joins with 20 s of song left", 80.0, true, GVX::Playing, community, "themeselection@170 songprez@180"},
        {"joins with 10 s left", 90.0, true, GVX::Finished, community,
         "waitingrecap@- themeresult@110 recapworld@130 vote@-"},
        {"joins 2 s before the theme result", 108.0, true, GVX::Finished, community,
         "waitingrecap@- recapworld@130 vote@-"},
        {"joins exactly 3 s before the theme result", 107.0, true, GVX::Finished, community,
         "waitingrecap@- themeresult@110 recapworld@130 vote@-"},
        {"joins 2 s before the world recap ends", 128.0, true, GVX::Finished, community, "vote@-"},
        {"joins 4 s before the vote closes", 146.0, true, GVX::Finished, community, "waitingrecap@-"},
        {"joins exactly 5 s before the vote closes", 145.0, true, GVX::Finished, community, "vote@-"},
    };
    f64 last = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The clock only moves forward: the table runs in time order per
        // start, so later rows move the start instead.
        if (c.now < last)
            m_t0 = QK_GVX_InterludeTimes::read(nullptr, nullptr).m_now - c.now;
        last = c.now;
        Interlude screen;
        const QK_GVX_InterludeTimes t = at(c.now, c.songState, c.theme);
        screen.computePreviousSongRecapScreens(t, c.joining);
        if (c.joining && screen.getRecapScreens().empty())
            screen.computeNextSongRecapScreens(t, true);
        EXPECT_EQ(plan(screen), c.plan);
        EXPECT_EQ(screen.m_hasNextSongData, std::string(c.plan).find("songprez") != std::string::npos);
    }
}

// The next song's screens come once: the vote keeps no end until they
// arrive and then ends at the presentation; a late start is pushed to give
// the player time; nothing comes while the module is after its song or in
// the last 12 s of a song.
TEST_F(GvxInterlude, NextSongScreens)
{
    struct Case
    {
        const char* name;
        f64 now;
        bool late;
        u32 songState;
        bool afterVote; // the previous song's screens planned first
        const char* plan;
    };
    const Case cases[] = {
        {"the vote ends at the presentation", 140.0, false, GVX::NotStarted, true,
         "waitingrecap@- themeresult@110 recapworld@130 vote@170 themeselection@170 songprez@180"},
        {"still after the song", 140.0, false, GVX::Finished, true,
         "waitingrecap@- themeresult@110 recapworld@130 vote@-"},
        {"late, just over 5 s before the presentation", 164.9, true, GVX::NotStarted, false, "themeselection@170 songprez@180"},
        {"late, 4 s before the presentation", 166.0, true, GVX::NotStarted, false, "songprez@180"},
        {"late, past the presentation", 176.0, true, GVX::NotStarted, false, "songprez@183"},
        {"on time, past the song's start", 179.0, false, GVX::NotStarted, false, "themeselection@170 songprez@182"},
        {"in the last 12 s of a song", 89.0, false, GVX::Playing, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_t0 = QK_GVX_InterludeTimes::read(nullptr, nullptr).m_now - c.now;
        Interlude screen;
        const QK_GVX_InterludeTimes t = at(c.now, c.songState);
        if (c.afterVote)
            screen.computePreviousSongRecapScreens(at(c.now, GVX::Finished), false);
        screen.computeNextSongRecapScreens(t, c.late);
        EXPECT_EQ(plan(screen), c.plan);
        const std::string once = plan(screen);
        screen.computeNextSongRecapScreens(t, c.late);
        EXPECT_EQ(plan(screen), once) << "planned once";
    }
}

// By time: screens already over are skipped in one step, never past the
// last one; a screen without an end waits until its own connection is gone,
// and not while the next one is still being activated.
TEST_F(GvxInterlude, ChoosingTheScreenByTime)
{
    struct Case
    {
        const char* name;
        f64 now;
        int current;
        bool pending;
        bool currentGone;
        int expected;
    };
    const Case cases[] = {
        {"the first screen", 101.0, -1, false, false, 0},
        {"waiting stays while shown", 105.0, 0, false, false, 0},
        {"waiting ends when its connection goes", 105.0, 0, false, true, 1},
        {"not while an activation is pending", 105.0, 0, true, true, 0},
        {"the world recap's end passed", 131.0, 2, false, false, 3},
        {"waiting has no end to pass", 135.0, -1, false, false, 0},
        {"the theme result and the world recap passed at once", 135.0, 1, false, false, 3},
        {"the vote waits without an end", 160.0, 3, false, false, 3},
        {"the last one always shows", 400.0, 3, false, true, 4},
    };
    m_t0 = QK_GVX_InterludeTimes::read(nullptr, nullptr).m_now - 101.0;
    Interlude screen;
    screen.computePreviousSongRecapScreens(at(101.0), false);
    screen.m_recapScreens.erase(screen.m_recapScreens.begin() + 3);
    Interlude::RecapScreen vote;
    vote.m_connection = String8("vote");
    vote.m_endTime = Interlude::NO_END;
    screen.m_recapScreens.push_back(vote);
    Interlude::RecapScreen prez;
    prez.m_connection = String8("songprez");
    prez.m_endTime = m_t0 + 180.0;
    screen.m_recapScreens.push_back(prez);
    ASSERT_EQ(plan(screen), "waitingrecap@- themeresult@110 recapworld@130 vote@- songprez@180");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen.m_currentScreenIndex = c.current;
        screen.m_waitingCurrentScreenActivation = c.pending;
        EXPECT_EQ(screen.pickScreenByTime(m_t0 + c.now, c.currentGone), c.expected);
    }
}

// The banner counts down to the end of the screen, or of the vote after the
// song (its last 5 s play "COMPUTE"); it never shows a negative number, and
// screens without an end or past it leave it as it is.
TEST_F(GvxInterlude, BannerCountdown)
{
    struct Case
    {
        const char* name;
        int current;
        f64 now;
        u32 songState;
        bool change;
        u32 text;
        bool seconds;
        int value;
        bool compute;
    };
    const Case cases[] = {
        {"no current screen", -1, 101.0, GVX::Finished, false, 0, false, 0, false},
        {"waiting has no end", 0, 101.0, GVX::Finished, false, 0, false, 0, false},
        {"theme result", 1, 104.5, GVX::Finished, true, 8681, true, 5, false},
        {"a tenth of a second left", 1, 109.9, GVX::Finished, true, 8681, true, 0, false},
        {"past its end", 2, 131.0, GVX::Finished, false, 0, false, 0, false},
        {"the vote is open", 3, 137.3, GVX::Finished, true, 8680, true, 12, false},
        {"its last five seconds", 3, 145.8, GVX::Finished, true, 8680, true, 4, true},
        {"the vote just closed", 3, 150.0, GVX::Finished, true, 8680, true, 0, true},
        {"waiting for the results", 3, 150.5, GVX::Finished, true, 8683, false, 0, false},
        {"the vote after the next song's data", 4, 160.2, GVX::NotStarted, true, 8681, true, 9, false},
    };
    m_t0 = QK_GVX_InterludeTimes::read(nullptr, nullptr).m_now - 101.0;
    Interlude screen;
    screen.computePreviousSongRecapScreens(at(101.0), false);
    Interlude::RecapScreen closed = screen.m_recapScreens.back();
    closed.m_endTime = m_t0 + 170.0;
    screen.m_recapScreens.push_back(closed);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen.m_currentScreenIndex = c.current;
        const Interlude::BannerCountdown shown = screen.computeBannerCountdown(at(c.now, c.songState));
        EXPECT_EQ(shown.m_change, c.change);
        if (!c.change)
            continue;
        EXPECT_EQ(shown.m_text, c.text);
        EXPECT_EQ(shown.m_showSeconds, c.seconds);
        EXPECT_EQ(shown.m_seconds, c.value);
        EXPECT_GE(shown.m_seconds, 0);
        EXPECT_EQ(shown.m_compute, c.compute);
    }
}

// The local recap is for two or more local players with stars, at the world
// recap, and never for a joiner.
TEST(GvxInterludeRecap, LocalRecapPopup)
{
    struct Case
    {
        bool joining;
        const char* connection;
        u32 stars;
        u32 players;
        bool shown;
    };
    const Case cases[] = {
        {false, "recapworld", 3, 2, true},  {false, "recapworld", 5, 1, false}, {false, "recapworld", 0, 2, false},
        {true, "recapworld", 3, 2, false},  {false, "vote", 3, 2, false},       {false, "recapworld", 1, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.connection) + " stars " + std::to_string(c.stars) + " players " +
                     std::to_string(c.players) + (c.joining ? " joining" : ""));
        EXPECT_EQ(Interlude::wantsLocalRecap(c.joining, c.connection, c.stars, c.players), c.shown);
    }
}

// The banner plays its exit once per change of screen: changes that come
// while an activation is pending move the target without a second exit.
TEST_F(GvxInterlude, BannerExitOncePerChange)
{
    m_t0 = QK_GVX_InterludeTimes::read(nullptr, nullptr).m_now - 101.0;
    Interlude screen;
    screen.computePreviousSongRecapScreens(at(101.0), false);
    // The banner is reached by reference.
    std::unique_ptr<IdServer> ids;
    const s32 savedThread = ThreadInfo::getThreadEngineIndex();
    if (!IdServer::getptr())
    {
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {};
        table[0] = 64;
        ids = std::make_unique<IdServer>(table);
    }
    auto actor = std::make_unique<Actor>();
    actor->registerInIdServer();
    auto* banner = new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroup();
    banner->setActor(actor.get());
    actor->AddComponent(banner, 0);
    screen.m_wdg_bannerCountdown = ActorRef(actor->getRef());
    screen.m_isBannerCountdownWaiting = 0;
    banner->clearLabelHistory();

    EXPECT_TRUE(screen.activateNextScreen(false));
    EXPECT_EQ(screen.m_currentScreenIndex, 0);
    EXPECT_TRUE(screen.activateNextScreen(false));
    EXPECT_EQ(screen.m_currentScreenIndex, 1);
    EXPECT_EQ(screen.m_previousScreenIndex, -1) << "the pending change keeps where it came from";
    std::vector<std::string> played;
    for (const String8& label : banner->getLabelHistory())
        played.emplace_back(label.cStr());
    EXPECT_EQ(played, std::vector<std::string>{"EXIT_FORWARD"});
    EXPECT_EQ(screen.m_isBannerCountdownWaiting, 1);

    // The end: no further screen, nothing happens.
    screen.m_currentScreenIndex = int(screen.getRecapScreens().size()) - 1;
    EXPECT_FALSE(screen.activateNextScreen(false));
    actor->ClearComponents(1, 0);
    actor.reset();
    if (ids)
    {
        ids.reset();
        ThreadInfo::registerThreadEngineIndex(savedThread);
    }
}
