/*
 * Tests the game statistics manager for its action values, timers, joining players and global
 * events. Each test fills the current or total session directly or through small recording
 * helpers, then asks the manager and compares. Time comes from a clock that the test sets by hand,
 * so enter and leave times are exact numbers.
 */
#include "engine/stats/GameStatsManager.h"

#include "engine/tracking/StatsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QAN;
using trackingtest::recordAction;
using trackingtest::recordTimer;

namespace
{

class GameStatsTest : public ::testing::Test
{
protected:
    // The manager is made for 4 players, so valid indexes are 0 to 3. The clock is declared first
    // and is therefore in place before the manager is built.
    GameStatsTest() : clock(SystemAdapter::getptr()), stats(4) {}

    trackingtest::ManualClock clock;
    GameStatsManager stats;
};

} // namespace

TEST_F(GameStatsTest, ActionValuesByPlayerAndSession)
{
    recordAction(stats.m_currentSession, 0, "Moves", 12.0f);
    recordAction(stats.m_currentSession, 2, "Moves", 3.0f);
    // The same action and player get a different value in the total session, so the flag in the
    // queries below shows which session was read.
    recordAction(stats.m_totalSessions, 2, "Moves", 40.0f);

    EXPECT_FLOAT_EQ(stats.GetTotalOf(StringID("Moves"), 2, false), 3.0f);
    EXPECT_FLOAT_EQ(stats.GetTotalOf(StringID("Moves"), 2, true), 40.0f);
    // An index at or past the player count reads player 0.
    EXPECT_FLOAT_EQ(stats.GetTotalOf(StringID("Moves"), 4, false), 12.0f);
    // The largest index is also answered with player 0's value of 12, so the fallback covers more
    // than the first index past the end.
    EXPECT_FLOAT_EQ(stats.GetTotalOf(StringID("Moves"), 0xFFFFFFFFu, false), 12.0f);
    // Never recorded is -1, not 0.
    EXPECT_FLOAT_EQ(stats.GetTotalOf(StringID("Jumps"), 2, false), -1.0f);
    // Player 1 has no entry even though players 0 and 2 do; -1 tells this apart from a recorded 0.
    EXPECT_FLOAT_EQ(stats.GetTotalOf(StringID("Moves"), 1, false), -1.0f);

    EXPECT_TRUE(stats.IsActionMapValueUpdated(&stats.m_currentSession, StringID("Moves"), 2));
    EXPECT_FALSE(stats.IsActionMapValueUpdated(&stats.m_currentSession, StringID("Jumps"), 2));
    EXPECT_FALSE(stats.IsActionMapValueUpdated(nullptr, StringID("Moves"), 2));
    // Queries create nothing.
    EXPECT_EQ(stats.m_currentSession.m_playerStats[2].m_actionsMap.size(), 1u);
}

TEST_F(GameStatsTest, TimersReportTheirTotalOnlyOnceStopped)
{
    // The last argument leaves the timer running, so Dance reports 0 below despite its 7.5, while
    // the stopped Pause reports its 2.5.
    recordTimer(stats.m_currentSession, 1, "Dance", 7.5f, true);
    recordTimer(stats.m_currentSession, 1, "Pause", 2.5f, false);
    // Written field by field to get a state with a total of 4 that must still be reported as 0.
    stats.m_currentSession.m_playerStats[1].m_timersMap[StringID("Active")] = {0.0f, 4.0f, 0, 1, 1};

    EXPECT_DOUBLE_EQ(stats.GetTimeElapsedTimer(&stats.m_currentSession, StringID("Dance"), 1), 0.0);
    EXPECT_DOUBLE_EQ(stats.GetTimeElapsedTimer(&stats.m_currentSession, StringID("Pause"), 1), 2.5);
    EXPECT_DOUBLE_EQ(stats.GetTimeElapsedTimer(&stats.m_currentSession, StringID("Active"), 1), 0.0);
    EXPECT_DOUBLE_EQ(stats.GetTimeElapsedTimer(nullptr, StringID("Pause"), 1), 0.0);
    // A running timer counts as updated although its elapsed time is reported as 0; only an
    // unknown name does not.
    EXPECT_TRUE(stats.IsTimerUpdated(&stats.m_currentSession, StringID("Dance"), 1));
    EXPECT_FALSE(stats.IsTimerUpdated(&stats.m_currentSession, StringID("Missing"), 1));
}

TEST_F(GameStatsTest, PlayersJoinAndLeaveOnce)
{
    clock.now = 10.0;
    stats.AddPlayer(1);
    clock.now = 20.0;
    // The player is already in, so this second call must change nothing: the enter time stays 10
    // and does not become 20.
    stats.AddPlayer(1);
    const GameStatsManager::PlayerStats& p1 = stats.m_currentSession.m_playerStats[1];
    EXPECT_EQ(p1.m_actif, 1);
    EXPECT_FLOAT_EQ(p1.m_enterSession, 10.0f);

    // Player 3 never joined. The clock stands at 20, so a leave time of 0 proves that the call was
    // ignored.
    stats.RemovePlayer(3);
    EXPECT_EQ(stats.m_currentSession.m_playerStats[3].m_actif, 0);
    EXPECT_FLOAT_EQ(stats.m_currentSession.m_playerStats[3].m_leaveSession, 0.0f);

    clock.now = 30.0;
    stats.RemovePlayer(1);
    EXPECT_EQ(p1.m_actif, 0);
    EXPECT_FLOAT_EQ(p1.m_leaveSession, 30.0f);
}

TEST_F(GameStatsTest, GlobalEventsOfTheCurrentSessionOnly)
{
    // Each event is put in one session only, so a lookup that also searched the totals would
    // wrongly find the old one.
    stats.m_totalSessions.m_events.push_back(StringID("Old"));
    stats.m_currentSession.m_events.push_back(StringID("New"));
    EXPECT_TRUE(stats.IsGlobalEventTriggered(StringID("New")));
    EXPECT_FALSE(stats.IsGlobalEventTriggered(StringID("Old")));
}
