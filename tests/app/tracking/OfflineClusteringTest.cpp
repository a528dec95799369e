/*
 * Checks how a clustering object sorts a player into a profile or the control group from dance
 * times, best score and session count. The fixture swaps the stopwatch clock for a variable that
 * the tests advance, so timed totals come out exact. The rule tests write a state with prepare(),
 * call process() once and read back the cluster and its history. The run test repeats load,
 * process, play and save, with the saved bytes as the only clustering state passed between runs.
 * The last test pins the byte layout and the refusal of bad records.
 */
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "core/misc/StopWatch.h"
#include "online/tracking/QK_OfflineClustering.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace QAN;
using Clustering = QK_OfflineClustering;
using C = QK_OfflineClustering::Cluster;
using Bytes = std::vector<u8>;

constexpr C NONE = Clustering::Cluster_None;
constexpr C CASU = Clustering::Cluster_CasualPlayer;
constexpr C DANC = Clustering::Cluster_DancePerformer;
constexpr C COMP = Clustering::Cluster_CompletePlayer;
constexpr C SWEA = Clustering::Cluster_Sweater;
constexpr C CTRL = Clustering::Cluster_ControlGroup;

// The stopwatches' clock, moved by hand.
f64 s_now = 0.0;
f64 testNow() { return s_now; }

class OfflineClustering : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // s_now outlives the fixture and the tests move it, so each test sets it back to the same
        // reading.
        s_now = 1000.0;
        StopWatch::setTimeFunction(testNow);
    }
    void TearDown() override { StopWatch::setTimeFunction(nullptr); }

    static Bytes save(Clustering& c)
    {
        ArchiveMemory out;
        EXPECT_EQ(c.onSaving(&out), 1);
        return Bytes(out.getData(), out.getData() + out.getSize());
    }
    static int load(Clustering& c, const Bytes& bytes)
    {
        ArchiveMemory in(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
        return c.onLoading(&in);
    }
};

// A drawn save outside the control group, at `session`, with these totals.
void prepare(Clustering& c, u32 session, C current, f64 sweat, f64 solo, f64 total, u32 best, u32 sweatSessions)
{
    // With the draw marked as made, process() does not pick a group at random and the rows stay
    // repeatable.
    c.m_isControlGroupInitialized = 1;
    c.m_isControlGroup = 0;
    c.debugSetSession(session);
    c.m_currentCluster = current;
    c.m_sweatDanceTime.setSeconds(sweat);
    c.m_soloDanceTime.setSeconds(solo);
    c.m_totalDanceTime.setSeconds(total);
    c.m_bestScore = best;
    c.m_sessionsWithSweat = sweatSessions;
}

} // namespace

TEST_F(OfflineClustering, SessionRules)
{
    // The session must lie in 3 to 10, because the history check below uses session - 3 as an
    // index into eight entries.
    struct Case
    {
        const char* what;
        u32 session;
        C current;
        f64 sweat, solo, total;
        u32 best, sweatSessions;
        C expected;
    };
    // Several rows sit on or next to a bound. In session 3 a best score of 8870 gives DANC and
    // 8869 gives CASU, so reaching the bound is not enough. With half the time sweated, a solo
    // share of 99/100 gives COMP and 100/100 gives SWEA.
    const Case cases[] = {
        {"no play time, best above the bound", 3, NONE, 0, 0, 0, 8870, 0, DANC},
        {"no play time, best at the bound", 3, NONE, 0, 0, 0, 8869, 0, CASU},
        {"sweat share at its bound", 3, NONE, 1, 0, 100, 9000, 0, DANC},
        {"sweat, solo share at its bound", 3, NONE, 50, 99, 100, 0, 0, COMP},
        {"sweat, all alone", 3, NONE, 50, 100, 100, 0, 0, SWEA},
        {"casual, never sweated", 4, CASU, 50, 100, 100, 0, 0, CASU},
        {"casual, sweated, mostly alone", 4, CASU, 50, 50, 100, 0, 1, SWEA},
        {"sweater stays whatever the ratios", 4, SWEA, 0, 0, 100, 13000, 0, SWEA},
        {"performer sweated", 4, DANC, 2, 0, 100, 0, 1, SWEA},
        {"complete, little sweat", 4, COMP, 24.4, 100, 100, 0, 1, COMP},
        {"performer above 9079", 5, DANC, 0, 0, 100, 9080, 0, DANC},
        {"performer at 9079", 5, DANC, 0, 0, 100, 9079, 0, CASU},
        {"sweater, mostly together", 6, SWEA, 0, 30.4, 100, 0, 0, COMP},
        {"performer never sweated", 7, DANC, 0, 0, 100, 0, 0, DANC},
        {"complete, alone", 8, COMP, 0, 43.9, 100, 0, 0, SWEA},
        {"complete stays", 9, COMP, 0, 100, 100, 0, 5, COMP},
        {"casual above 9755", 10, CASU, 0, 0, 100, 9756, 0, DANC},
        {"sweater, together", 10, SWEA, 0, 44.8, 100, 0, 0, COMP},
    };
    for (const Case& c : cases)
    {
        Clustering clustering;
        prepare(clustering, c.session, c.current, c.sweat, c.solo, c.total, c.best, c.sweatSessions);
        clustering.process();
        EXPECT_EQ(clustering.m_currentCluster, c.expected) << c.what;
        // Session 3 fills entry 0 and session 10 entry 7, also in the rows where the cluster stays
        // as it was.
        EXPECT_EQ(clustering.m_clusterHistory[c.session - 3], c.expected) << c.what;
        EXPECT_EQ(clustering.m_isActive, 1) << c.what;
    }
}

TEST_F(OfflineClustering, OutsideTheRulesAndBrokenChains)
{
    // Sessions 1, 2 and 11 on: only the draw (already made) and the flag.
    for (u32 session : {1u, 2u, 11u, 40u})
    {
        Clustering c;
        prepare(c, session, COMP, 0, 0, 100, 0, 0);
        // Differs from the current COMP, so a stray write to the history would show.
        c.m_clusterHistory[0] = SWEA;
        c.process();
        EXPECT_EQ(c.m_currentCluster, COMP) << session;
        EXPECT_EQ(c.m_clusterHistory[0], SWEA) << session;
        EXPECT_EQ(c.m_isActive, session <= 10 ? 1 : 0) << session;
    }
    // A current cluster that is none of the four profiles: all starts over.
    for (C broken : {NONE, CTRL, C(9)})
    {
        Clustering c;
        // prepare() sets the control group flag to 0, so a CTRL cluster contradicts it. The
        // session, score and total time start away from their defaults to make the reset visible.
        prepare(c, 6, broken, 10, 10, 100, 9000, 2);
        c.m_clusterHistory[0] = CASU;
        c.m_hasIncrementedSession = 1;
        c.process();
        EXPECT_EQ(c.m_sessionNumber, 1u) << broken;
        EXPECT_EQ(c.m_currentCluster, NONE) << broken;
        EXPECT_EQ(c.m_clusterHistory, std::vector<C>(8, NONE)) << broken;
        EXPECT_EQ(c.m_isControlGroupInitialized, 0) << broken;
        EXPECT_EQ(c.m_bestScore, 0u) << broken;
        EXPECT_EQ(c.m_totalDanceTime.getSeconds(), 0.0) << broken;
        EXPECT_EQ(c.m_hasIncrementedSession, 1) << "the run's flags stay";
    }
}

// Runs of one save: the draw, sessions counted by songs, the timers, the
// control group.
TEST_F(OfflineClustering, RunsDrawCountAndTime)
{
    QK_GameManager game;
    game.connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
    game.connectPlayer(QK_Player(PLAYER_1, COACH_1, 0, false));
    // The first value the shared generator gives from these states: 0.00024
    // (in the control group) and 0.9375 (not).
    const u32 controlSeed = 2988838885u;
    const u32 playerSeed = 3587575781u;

    struct Run
    {
        bool song;
        u32 session;
    };
    for (const bool control : {false, true})
    {
        SCOPED_TRACE(control ? "control group" : "classified");
        // Seeded again before the first process() of each pass: the draw depends on the
        // generator's first value, so a random number taken in between could change the group.
        Seeder::getSharedSeeder() = Seeder(control ? controlSeed : playerSeed);
        // Empty only in run 0, which therefore starts from a new object; later runs load what the
        // run before saved.
        Bytes record;
        // Twelve runs: the second plays nothing, every other plays.
        for (u32 run = 0; run < 12; ++run)
        {
            Clustering c;
            if (!record.empty())
            {
                ASSERT_EQ(load(c, record), 1);
            }
            // Read before the song, which raises it. The values go 1, 2, 2, 3 and so on to 11 in
            // the last run, since run 1 plays nothing.
            const u32 before = c.m_sessionNumber;
            c.process();
            EXPECT_EQ(c.m_isControlGroup, control ? 1 : 0);
            EXPECT_EQ(c.m_isActive, before <= 10 ? 1 : 0);
            if (before >= 3 && before <= 10)
            {
                // Runs 3 to 10 get here. The classified save stays CASU because nobody sweats and
                // a best score of 6666 is below the score bounds.
                EXPECT_EQ(c.m_clusterHistory[before - 3], control ? CTRL : CASU) << run;
            }
            if (run != 1)
            {
                // One player dances 60 s, then a second joins for 30 s.
                game.getPlayerByIndex(0).m_state = QK_Player::PLAYER_INGAME;
                game.getPlayerByIndex(0).m_songScore = 0.5f;
                c.update();
                c.startTimers();
                s_now += 60.0;
                game.getPlayerByIndex(1).m_state = QK_Player::PLAYER_INGAME;
                // Has to come before the clock moves on, so that solo time ends at 60 s while the
                // total runs to 90 s.
                c.update();
                s_now += 30.0;
                c.stopTimers();
                // No time passes here, so the totals stay the same; the check below allows one
                // session step per run, not per song.
                c.startTimers(); // a second song of the same run
                c.stopTimers();
                // The game outlives the run. Left in game, the second player would turn the next
                // run's first 60 s into shared time.
                game.getPlayerByIndex(1).m_state = QK_Player::PLAYER_CONNECTED;
                c.update();
            }
            EXPECT_EQ(c.m_sessionNumber, before + (run != 1 && before <= 10 ? 1 : 0)) << run;
            record = save(c);
            Clustering after;
            ASSERT_EQ(load(after, record), 1);
            EXPECT_EQ(after.m_initialSessionNumber, after.m_sessionNumber);
            if (!control && run != 1)
            {
                EXPECT_EQ(c.m_bestScore, 6666u) << run; // 0.5 of 13333, cut
            }
            if (control)
            {
                EXPECT_EQ(c.m_totalDanceTime.getSeconds(), 0.0) << run;
                EXPECT_EQ(c.m_bestScore, 0u) << run;
            }
        }
        Clustering last;
        ASSERT_EQ(load(last, record), 1);
        // Ten runs with a song while active: sessions 2 to 11; the last run
        // found the clustering over and timed nothing.
        EXPECT_EQ(last.m_sessionNumber, 11u);
        EXPECT_EQ(last.m_currentCluster, control ? CTRL : CASU);
        if (!control)
        {
            // Ten timed runs of 90 s each, 60 s of each alone.
            EXPECT_DOUBLE_EQ(last.m_totalDanceTime.getSeconds(), 10 * 90.0);
            EXPECT_DOUBLE_EQ(last.m_soloDanceTime.getSeconds(), 10 * 60.0);
            EXPECT_EQ(last.m_sweatDanceTime.getSeconds(), 0.0);
        }
    }
}

TEST_F(OfflineClustering, RecordBytesAndRefusedRecords)
{
    Clustering c;
    prepare(c, 4, COMP, 1.5, 2.0, 90.0, 9000, 2);
    c.m_clusterHistory[1] = SWEA;
    c.m_totalDanceTime.start();
    s_now += 0.5; // a running watch is saved with its running part and runs on
    const Bytes bytes = save(c);
    // Seven 4-byte values, eight history entries of 4 bytes and three doubles: 28 + 32 + 24 = 84.
    ASSERT_EQ(bytes.size(), 84u);
    EXPECT_EQ(c.getRequiredSpace(), 84u);
    EXPECT_TRUE(c.m_totalDanceTime.isStarted());
    // Big-endian words: version 5, session 4, draw made, not in the control group, cluster 3
    // (COMP), best score 0x2328 = 9000, two sessions with sweat.
    const Bytes head = {0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x23, 0x28, 0, 0, 0, 2};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 28), head);
    // The history starts at byte 28, so entry 1 is at 28 + 4 = 32; SWEA is stored as 4.
    EXPECT_EQ(Bytes(bytes.begin() + 32, bytes.begin() + 36), (Bytes{0, 0, 0, 4})) << "history entry 1";
    // 1.5, 2.0 and 90.5 as big-endian doubles.
    EXPECT_EQ(Bytes(bytes.begin() + 60, bytes.begin() + 62), (Bytes{0x3F, 0xF8}));
    // The doubles start at 28 + 32 = 60, in the order sweat, solo, total.
    EXPECT_EQ(Bytes(bytes.begin() + 68, bytes.begin() + 70), (Bytes{0x40, 0x00}));
    EXPECT_EQ(Bytes(bytes.begin() + 76, bytes.begin() + 79), (Bytes{0x40, 0x56, 0xA0}));

    Clustering back;
    ASSERT_EQ(load(back, bytes), 1);
    EXPECT_EQ(back.m_isLoaded, 1);
    EXPECT_EQ(back.m_sessionNumber, 4u);
    EXPECT_EQ(back.m_initialSessionNumber, 4u);
    EXPECT_EQ(back.isClusterSet(), 1);
    EXPECT_EQ(back.m_currentCluster, COMP);
    EXPECT_EQ(back.m_clusterHistory[1], SWEA);
    EXPECT_EQ(back.m_bestScore, 9000u);
    EXPECT_DOUBLE_EQ(back.m_totalDanceTime.getSeconds(), 90.5);

    // Changes the version word only: v3 is its low byte and fill the three above it, so (4, 0)
    // gives version 4 and (0xFF, 0xFF) gives -1 when read as signed.
    auto withVersion = [&](u8 v3, u8 fill) {
        Bytes b = bytes;
        b[0] = b[1] = b[2] = fill;
        b[3] = v3;
        return b;
    };
    // The 83-byte record has a good header and lacks just the last byte of the total time, so a
    // check of the version alone would let it through.
    const Bytes refused[] = {withVersion(4, 0), withVersion(0xFF, 0xFF), Bytes(bytes.begin(), bytes.begin() + 83),
                             Bytes(bytes.begin(), bytes.begin() + 4), Bytes()};
    LogSilencer quiet;
    for (const Bytes& b : refused)
    {
        Clustering fresh;
        EXPECT_EQ(load(fresh, b), 0) << b.size();
        EXPECT_EQ(fresh.m_sessionNumber, 1u);
        EXPECT_EQ(fresh.m_isLoaded, 0);
        EXPECT_EQ(fresh.isClusterSet(), 0);
        EXPECT_EQ(fresh.m_currentCluster, NONE);
        EXPECT_EQ(fresh.m_totalDanceTime.getSeconds(), 0.0);
    }
}
