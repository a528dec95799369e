// The tape player: its frame rules (inclusive ends, crumbs, endings before
// starts, pivots first), its states, stopping, seeking and the sort by end.

#include "TapePlayTestSupport.h"

#include "engine/tapes/ClipPlayer.h"

#include <gtest/gtest.h>

using namespace QAN;
using namespace TapePlayTest;

namespace
{

class CountingObserver : public TapePlayerObserver
{
public:
    void onStop(const TapePlayer*) override { ++stops; }
    int stops = 0;
};

// Names of the clip players in list order.
std::string order(const TapePlayer& player)
{
    // Names run together without a separator, so one-letter names read best. The cast below relies
    // on PlayedTape putting nothing but LogClip objects in a tape.
    std::string names;
    for (u32 i = 0; i < player.getClipPlayerCount(); ++i)
        names += static_cast<const LogClip*>(player.getClipPlayer(i)->getClip())->m_name;
    return names;
}

struct FrameCase
{
    const char* what;
    std::vector<ClipRow> clips;
    bool reversed;
    std::vector<f64> updates;
    const char* log;
};

} // namespace

// Started with playAt(0), the clock time is the tape time; "|" opens each
// update in the log.
TEST(TapePlayerTest, FrameRules)
{
    // Logged times count from the clip's own start. In the first case 24 is still inside a, so a
    // updates and b enters at 0; only the update at 24.5 finds a past its end, gives it a last
    // a@24, exits it and then runs b. A crumb falls wholly between two updates: c covers 10 to 12,
    // so the step from 5 to 20 enters it, applies its end (c@2) and exits it, while the reversed
    // step from 20 to 5 applies c@0.
    const FrameCase cases[] = {
        {"end included, final update then exit before the next clip runs",
         {{"a", 0, 24}, {"b", 24, 24}},
         false,
         {23.5, 24.0, 24.5},
         "| a:e a@23.5 | a@24 b:e b@0 | a@24 a:x b@0.5"},
        {"crumb between two updates plays once",
         {{"c", 10, 2}},
         false,
         {5.0, 20.0, 21.0},
         "| | c:e c@2 c:x |"},
        {"reversed crumb is applied at its start",
         {{"c", 10, 2}},
         true,
         {20.0, 5.0},
         "| | c:e c@0 c:x"},
        {"first update plays earlier clips through and enters one ending there",
         {{"early", 0, 10}, {"edge", 0, 24}, {"later", 30, 5}},
         false,
         {24.0},
         "| early:e early@10 early:x edge:e edge@24"},
        {"pivots update in the first pass, the others in list order after it",
         {{"t", 0, 24}, {"p", 0, 24, true}, {"u", 0, 24}},
         false,
         {5.0},
         "| p:e p@5 t:e t@5 u:e u@5"},
        {"an ending pivot gets its final update with the other endings",
         {{"t", 0, 48}, {"p", 0, 10, true}, {"q", 0, 24, true}},
         false,
         {5.0, 12.0},
         "| p:e p@5 q:e q@5 t:e t@5 | p@10 p:x q@12 t@12"},
        {"inactive clips are never played, not even as crumbs",
         {{"off", 2, 3, false, false}, {"on", 0, 40}},
         false,
         {1.0, 20.0},
         "| on:e on@1 | on@20"},
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Journal journal;
        PlayedTape played(journal, c.clips, TapeClock_ConductorGameplay);
        played.player->m_reversed = c.reversed ? 1 : 0;
        played.player->playAt(0);
        for (f64 t : c.updates)
        {
            journal.frame();
            played.player->update(t);
        }
        EXPECT_EQ(journal.log, c.log);
    }
}

// Every pairing of six states and five operations gets a fresh player, steered to its state
// through public calls before the one operation under test.
TEST(TapePlayerTest, TransitionTable)
{
    // The values double as column indices of `expected`, so their order has to match its columns.
    enum Op
    {
        Play,
        PlayAt,
        Seek,
        Stop,
        Update,
    };
    constexpr PlayerState S = PlayerState_Stopped, R = PlayerState_StartRequested, G = PlayerState_Started,
                          P = PlayerState_Paused, SP = PlayerState_SeekingThenPause, SG = PlayerState_SeekingThenPlay;
    // A seek from StartRequested or Started plays on afterwards; from the other four states,
    // SeekingThenPlay included, it ends in a pause. Calling play during SeekingThenPause turns the
    // pending pause into SeekingThenPlay.
    const PlayerState from[] = {S, R, G, P, SP, SG};
    // Rows in the order of `from`, columns play, playAt, seek, stop, update.
    const PlayerState expected[6][5] = {
        {R, G, SP, S, S}, {R, G, SG, S, G}, {G, G, SG, S, G},
        {G, G, SP, S, P}, {SG, G, SP, S, P}, {SG, G, SP, S, G},
    };
    for (u32 row = 0; row < 6; ++row)
    {
        for (u32 op = Play; op <= Update; ++op)
        {
            SCOPED_TRACE(testing::Message() << "from " << from[row] << " op " << op);
            Journal journal;
            // A length of 1000 ticks keeps the update at 1.0 well inside the tape, so no automatic
            // stop blurs the table.
            PlayedTape played(journal, {{"a", 0, 1000}}, TapeClock_ConductorGameplay);
            TapePlayer& player = *played.player;
            switch (from[row])
            {
            case PlayerState_StartRequested: player.play(); break;
            case PlayerState_Started: player.playAt(0); break;
            case PlayerState_Paused:
                player.seek(0.0);
                // The seek on a stopped player gives SeekingThenPause; this update carries it out
                // and settles in Paused.
                player.update(0.0);
                break;
            case PlayerState_SeekingThenPause: player.seek(0.0); break;
            case PlayerState_SeekingThenPlay:
                player.playAt(0);
                player.seek(0.0);
                break;
            default: break;
            }
            ASSERT_EQ(player.getState(), from[row]);
            switch (Op(op))
            {
            case Play: player.play(); break;
            case PlayAt: player.playAt(0); break;
            case Seek: player.seek(1.0); break;
            case Stop: player.stop(); break;
            case Update: player.update(1.0); break;
            }
            EXPECT_EQ(player.getState(), expected[row][op]);
            // A pending start, or a seek that will resume, counts as playing; Paused and
            // SeekingThenPause do not.
            EXPECT_EQ(player.isPlaying(), expected[row][op] == R || expected[row][op] == G || expected[row][op] == SG);
        }
    }
}

TEST(TapePlayerTest, StartWaitsUntilReadyThenPlaysEarlierClipsAsCrumbs)
{
    Journal journal;
    journal.ready = false;
    PlayedTape played(journal, {{"k", -20, 5}, {"m", 0, 40}}, TapeClock_ConductorGameplay);
    TapePlayer& player = *played.player;
    player.play();
    for (f64 t : {10.0, 20.0})
    {
        player.update(t);
        EXPECT_EQ(player.getState(), PlayerState_StartRequested);
    }
    EXPECT_EQ(journal.log, "");
    journal.ready = true;
    // The first ready update starts the tape at 0 whatever the clock says, so 100 becomes the
    // origin and the waiting time is not counted. k covers -20 to -15, wholly before 0, so it is
    // entered, updated at its end (k@5) and exited before m is entered.
    player.update(100.0);
    EXPECT_EQ(player.getState(), PlayerState_Started);
    EXPECT_EQ(player.getElapsedTime(), 0.0);
    EXPECT_EQ(journal.log, "k:e k@5 k:x m:e m@0");
}

TEST(TapePlayerTest, AutoStopOnEveryClockButTheCustomOne)
{
    for (TapeClock clock : {TapeClock_Custom, TapeClock_ConductorGameplay, TapeClock_PulseMenu})
    {
        SCOPED_TRACE(clock);
        Journal journal;
        PlayedTape played(journal, {{"a", 0, 24}}, clock);
        CountingObserver observer;
        played.player->addObserver(&observer);
        played.player->play();
        // Includes the exact end and two times beyond it. On the custom clock time runs on to 50.
        // On the other two the player finishes stopped at 24 with a single notification, so
        // updates that reach a stopped player do not notify again.
        for (f64 t : {0.0, 10.0, 24.0, 30.0, 50.0})
            played.player->update(t);
        if (clock == TapeClock_Custom)
        {
            EXPECT_EQ(played.player->getState(), PlayerState_Started);
            EXPECT_EQ(observer.stops, 0);
            EXPECT_EQ(played.player->getElapsedTime(), 50.0);
        }
        else
        {
            EXPECT_EQ(played.player->getState(), PlayerState_Stopped);
            EXPECT_EQ(observer.stops, 1);
            EXPECT_EQ(played.player->getElapsedTime(), 24.0);
        }
    }
}

TEST(TapePlayerTest, StopExitsWithoutFinalUpdateAndTellsOnlyOnce)
{
    Journal journal;
    PlayedTape played(journal, {{"a", 0, 24}, {"b", 30, 5}}, TapeClock_ConductorGameplay);
    CountingObserver observer;
    played.player->addObserver(&observer);
    played.player->stop();
    EXPECT_EQ(observer.stops, 0);
    played.player->playAt(0);
    played.player->update(5.0);
    journal.log.clear();
    played.player->stop();
    // There is no closing a@24, and no exit for b, which starts at 30 and was never entered.
    EXPECT_EQ(journal.log, "a:x");
    EXPECT_EQ(observer.stops, 1);
    played.player->stop();
    EXPECT_EQ(observer.stops, 1);
    EXPECT_EQ(journal.log, "a:x");

    // Running backwards, stop looks the other way: still an exit only.
    played.player->m_reversed = 1;
    played.player->playAt(0);
    played.player->update(10.0);
    journal.log.clear();
    played.player->stop();
    EXPECT_EQ(journal.log, "a:x");
    EXPECT_EQ(observer.stops, 2);
}

TEST(TapePlayerTest, SeekOnStoppedPlayerRebuildsInEndOrderThenPauses)
{
    Journal journal;
    // The rows are listed out of end order to make the rebuild's sorting visible. At 96, a and b
    // are over, d (90 to 100) is running, and c, which starts at 100, stays untouched.
    PlayedTape played(journal, {{"b", 60, 30}, {"a", 0, 24}, {"d", 90, 10}, {"c", 100, 10}},
                      TapeClock_ConductorGameplay);
    TapePlayer& player = *played.player;
    player.playAt(0);
    player.update(10.0);
    player.seek(96.0);
    EXPECT_EQ(player.getState(), PlayerState_SeekingThenPlay);
    // The stop discards the pending seek along with its intent to play on, so the next seek starts
    // from Stopped and ends in a pause.
    player.stop();
    journal.log.clear();
    player.seek(96.0);
    EXPECT_EQ(player.getState(), PlayerState_SeekingThenPause);
    player.update(500.0);
    EXPECT_EQ(player.getState(), PlayerState_Paused);
    EXPECT_EQ(player.getElapsedTime(), 96.0);
    // Rebuilt in end order (a 24, b 90, d 100); d, due at 96, is entered by
    // the paused pass of the same update.
    EXPECT_EQ(journal.log, "a@24 b@30 d@6 d:e d@6");

    journal.log.clear();
    player.update(600.0);
    EXPECT_EQ(player.getElapsedTime(), 96.0);
    EXPECT_EQ(journal.log, "d@6");
    journal.log.clear();
    player.play();
    // The clock was followed during the pause: from 600 to 601 is one tick, so 96 becomes 97.
    // Measured from 500, the tape would have leapt to 197.
    player.update(601.0);
    EXPECT_EQ(player.getElapsedTime(), 97.0);
    EXPECT_EQ(journal.log, "d@7");
}

TEST(TapePlayerTest, SeekReinitialisesAliveClipPlayers)
{
    Journal journal;
    PlayedTape played(journal, {{"a", 0, 24}, {"b", 0, 100}}, TapeClock_ConductorGameplay);
    TapePlayer& player = *played.player;
    player.playAt(0);
    player.update(10.0);
    journal.log.clear();
    // Called directly instead of through seek and update. It moves the elapsed time itself, from
    // 10 to 30, and first exits the two clip players that the update at 10 had entered.
    player.evaluateOutOfRangePreviousClips(30.0);
    // Both exit on reinit; a ended before 30, b is still running, but the
    // range stops at 30 so neither is entered here.
    EXPECT_EQ(journal.log, "a:x b:x a@24 b@30");
    EXPECT_EQ(player.getElapsedTime(), 30.0);
}

TEST(TapePlayerTest, PausedOwnerKeepsTheTimeWhilePlayersStillUpdate)
{
    Journal journal;
    PlayedTape played(journal, {{"a", 0, 100}}, TapeClock_ConductorGameplay);
    TapePlayer& player = *played.player;
    player.playAt(0);
    player.update(5.0);
    player.m_actorIsPaused = 1;
    journal.log.clear();
    // The tape time stays at 5 while the clock reference still moves on to 20, so the update at 21
    // after the pause adds 1 and gives 6 rather than catching up the lost 15.
    player.update(10.0);
    player.update(20.0);
    EXPECT_EQ(player.getElapsedTime(), 5.0);
    EXPECT_EQ(journal.log, "a@5 a@5");
    player.m_actorIsPaused = 0;
    journal.log.clear();
    player.update(21.0);
    EXPECT_EQ(player.getElapsedTime(), 6.0);
    EXPECT_EQ(journal.log, "a@6");
}

TEST(TapePlayerTest, PivotOrderedFirstAtEqualEndsInBothLists)
{
    Journal journal;
    // z ends first, at 10; t, p and u all end at 24. The pivot p goes ahead of t although listed
    // after it, while t and u keep their listed order.
    PlayedTape played(journal, {{"t", 0, 24}, {"z", 0, 10}, {"p", 0, 24, true}, {"u", 0, 24}},
                      TapeClock_ConductorGameplay);
    TapePlayer& player = *played.player;
    player.evaluateOutOfRangePreviousClips(30.0);
    EXPECT_EQ(journal.log, "z@10 p@24 t@24 u@24");
    // Applies the same rule to the player's own list, which is what `order` reads.
    player.onFinalizeLoad();
    EXPECT_EQ(order(player), "zptu");
}

TEST(TapePlayerTest, ReversedSeekEntriesSortByTheirMirroredEnd)
{
    Journal journal;
    PlayedTape played(journal, {{"a", 0, 10}, {"b", 20, 10}}, TapeClock_ConductorGameplay);
    vector<ClipPlayerWithOffset> entries;
    // Range 0 to 40, offset 100, loop length 40, reversed. Played backwards, a clip finishes at
    // its start, so a (start 0) ends at 140 and b (start 20) at 120, and sorting puts b ahead of
    // a.
    played.player->getClipPlayersInRange(entries, 0, 40, 100, 40, 1);
    ASSERT_EQ(entries.size(), 2u);
    // Mirrored in a 40-tick loop: a ends at 40 - 0, b at 40 - 20, plus 100.
    EXPECT_EQ(entries[0].getEnd(), 140);
    EXPECT_EQ(entries[1].getEnd(), 120);
    TapePlayer::sortByEnd(entries);
    EXPECT_EQ(entries[0].m_clipPlayer, played.player->getClipPlayer(1));
}

TEST(TapePlayerTest, RangeQueryClampsAndSkipsInactiveClips)
{
    Journal journal;
    PlayedTape played(journal, {{"a", 0, 10}, {"b", 5, 20, false, false}, {"c", 20, 10}, {"d", 40, 1}},
                      TapeClock_ConductorGameplay);
    vector<ClipPlayerWithOffset> entries;
    // The lower limit is inclusive: a (0 to 10) only touches the range at 10 and is kept with
    // start and end both 10. c (20 to 30) is cut to 20 to 25, and d at 40 lies outside. The offset
    // 7 is stored beside the clamped times, not added to them.
    played.player->getClipPlayersInRange(entries, 10, 25, 7, 0, 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].m_clipPlayer, played.player->getClipPlayer(0));
    EXPECT_EQ(entries[0].m_clampedStart, 10);
    EXPECT_EQ(entries[0].m_clampedEnd, 10);
    EXPECT_EQ(entries[0].m_offsetTime, 7);
    EXPECT_EQ(entries[1].m_clipPlayer, played.player->getClipPlayer(2));
    EXPECT_EQ(entries[1].m_clampedStart, 20);
    EXPECT_EQ(entries[1].m_clampedEnd, 25);
}

TEST(TapePlayerTest, ReadinessDiscardAndTypeQueriesReachEveryClipPlayer)
{
    Journal journal;
    PlayedTape played(journal, {{"a", 0, 10}, {"p", 0, 10, true}}, TapeClock_ConductorGameplay);
    TapePlayer& player = *played.player;
    EXPECT_TRUE(player.isReady());
    journal.ready = false;
    EXPECT_FALSE(player.isReady());
    EXPECT_FALSE(player.isDiscarded());
    player.discard();
    EXPECT_EQ(journal.discards, 2);
    EXPECT_TRUE(player.isDiscarded());
    vector<ClipPlayer*> pivots;
    player.getClipPlayerByType(PivotClipPlayer::GetClassCRCStatic(), pivots);
    ASSERT_EQ(pivots.size(), 1u);
    EXPECT_EQ(pivots[0], player.getClipPlayer(1));
    // The tape has two clip players, so index 2 is one past the end and yields null.
    EXPECT_EQ(player.getClipPlayer(2), nullptr);
}
