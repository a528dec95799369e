// The tape clocks: the coordinator's deferred lists, the engine clock from
// console time, the per-scene players and their observers.

#include "TapePlayTestSupport.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "engine/tapes/TapeMetronome.h"
#include "engine/tapes/clipplayers/TapeReferenceClipPlayer.h"
#include "gameplay/Managers/GameManager.h"

#include <gtest/gtest.h>

using namespace QAN;
using namespace TapePlayTest;

namespace
{

// Console time that moves only when a test writes m_now. The tests never pass it to the metronome;
// having the object alive is enough for the engine clock to read it.
class SteppedSystem : public SystemAdapter
{
public:
    f64 getEllaspedFromStart() override { return m_now; }
    f64 m_now = 0.0;
};

class RecordingObserver : public TapeMetronomePlayersObserver
{
public:
    void onPlayerAdded(TapePlayer* player) override { added.push_back(player); }
    void onPlayerRemove(TapePlayer* player) override { removed.push_back(player); }
    std::vector<TapePlayer*> added;
    std::vector<TapePlayer*> removed;
};

// Compares addresses only and never dereferences `player`, so it can also be asked about a player
// that has already been released.
u32 occurrences(const vector<TapePlayer*>& list, const TapePlayer* player)
{
    u32 n = 0;
    for (const TapePlayer* p : list)
        n += p == player ? 1 : 0;
    return n;
}

} // namespace

TEST(TapeMetronomeTest, EngineClockFollowsConsoleTimeFromItsFirstUpdate)
{
    SteppedSystem system;
    // Starting away from zero shows that the first update takes the current console time as its
    // origin: the elapsed time stays 0 instead of jumping by 5.25 seconds.
    system.m_now = 5.25;
    TapeMetronome metronome;
    Journal journal;
    // The tape names a conductor clock, so playAt does not enrol it on the shared engine
    // coordinator. It is registered by hand below, and the coordinator it sits in decides which
    // time it gets.
    PlayedTape played(journal, {{"a", 0, 1000}}, TapeClock_ConductorGameplay);
    played.player->playAt(0);
    metronome.getCoordinator(TapeClock_Engine).registerPlayer(played.player);
    // The engine clock ignores this argument: it is 99 here and 0 below, yet the results follow
    // m_now alone. One second gives 48 ticks, so 6.25 - 5.25 gives 48 and 7.25 - 5.25 gives 96.
    metronome.update(99.0f);
    EXPECT_EQ(played.player->getElapsedTime(), 0.0);
    system.m_now = 6.25;
    metronome.update(0.0f);
    EXPECT_EQ(played.player->getElapsedTime(), 48.0);
    // Other clocks are not advanced by the metronome.
    Journal other;
    PlayedTape idle(other, {{"b", 0, 1000}}, TapeClock_ConductorGameplay);
    idle.player->playAt(0);
    metronome.getCoordinator(TapeClock_ConductorGameplay).registerPlayer(idle.player);
    system.m_now = 7.25;
    metronome.update(0.0f);
    EXPECT_EQ(played.player->getElapsedTime(), 96.0);
    EXPECT_EQ(other.log, "");
}

TEST(TapeMetronomeTest, GameManagerAdvancesTheEngineClockEveryFrame)
{
    SteppedSystem system;
    system.m_now = 100.0;
    Journal journal;
    // The huge duration keeps the tape from reaching its end and stopping by itself, whatever the
    // engine clock reads when the first frame arrives.
    PlayedTape played(journal, {{"a", 0, 1 << 30}}, TapeClock_Engine);
    played.player->playAt(0);
    GameManager manager;
    manager.update(0.016f);
    // Only the difference is checked, because the reading after the first frame depends on where
    // the engine clock stood before. Half a second is 0.5 * 48 = 24 ticks.
    const f64 first = played.player->getElapsedTime();
    system.m_now = 100.5;
    manager.update(0.016f);
    EXPECT_EQ(played.player->getElapsedTime() - first, 24.0);
    played.player->stop();
}

// enableUpdate and disableUpdate only queue or cancel a request; processAddRemovePlayers applies
// it to m_updatingPlayers. The lists are inspected directly, since a duplicate entry would update
// a player twice per frame.
TEST(TapeMetronomeTest, EnableAndDisableRequests)
{
    Journal journal;
    PlayedTape a(journal, {{"a", 0, 10}}, TapeClock_ConductorGameplay);
    PlayedTape b(journal, {{"b", 0, 10}}, TapeClock_ConductorGameplay);
    TapePlayerCoordinator coordinator;

    // Enabled twice: queued and updated once.
    coordinator.enableUpdate(a.player);
    coordinator.enableUpdate(a.player);
    coordinator.processAddRemovePlayers();
    EXPECT_EQ(occurrences(coordinator.m_updatingPlayers, a.player), 1u);
    coordinator.enableUpdate(a.player);
    EXPECT_TRUE(coordinator.m_toBeAddedPlayers.empty());

    // Disable then enable before the update keeps it; enable then disable
    // leaves it out.
    coordinator.disableUpdate(a.player);
    coordinator.enableUpdate(a.player);
    coordinator.enableUpdate(b.player);
    coordinator.disableUpdate(b.player);
    coordinator.processAddRemovePlayers();
    EXPECT_EQ(occurrences(coordinator.m_updatingPlayers, a.player), 1u);
    EXPECT_EQ(occurrences(coordinator.m_updatingPlayers, b.player), 0u);

    // Unregistering leaves nothing behind in any list, however it got there.
    coordinator.registerPlayer(a.player);
    coordinator.enableUpdate(b.player);
    coordinator.disableUpdate(a.player);
    // Here a is updating with a removal requested, while b is only waiting to be added.
    // Unregistering has to clear both at once, with no processAddRemovePlayers call in between.
    coordinator.unregisterPlayer(a.player);
    coordinator.unregisterPlayer(b.player);
    EXPECT_EQ(occurrences(coordinator.m_updatingPlayers, a.player), 0u);
    EXPECT_TRUE(coordinator.m_toBeAddedPlayers.empty());
    EXPECT_TRUE(coordinator.m_toBeRemovedPlayers.empty());
}

TEST(TapeMetronomeTest, EngineClockPlayerJoinsAndLeavesByItselfAndNeverDangles)
{
    // This coordinator is shared by the whole test process, so the checks count this test's own
    // players instead of expecting empty lists.
    TapePlayerCoordinator& engine = TapeMetronome::get().getCoordinator(TapeClock_Engine);
    Journal journal;
    TapePlayer* gone = nullptr;
    {
        PlayedTape played(journal, {{"a", 0, 10}}, TapeClock_Engine);
        gone = played.player;
        played.player->play();
        played.player->seek(3.0);
        EXPECT_EQ(occurrences(engine.m_toBeAddedPlayers, gone), 1u);
        engine.processAddRemovePlayers();
        played.player->stop();
        // The stop asks for removal and the restart has to cancel it before the lists are
        // processed, otherwise a playing tape would drop out of the clock.
        played.player->playAt(0);
        engine.processAddRemovePlayers();
        EXPECT_EQ(occurrences(engine.m_updatingPlayers, gone), 1u);
        engine.enableUpdate(gone);
        // Redundant requests on purpose: releasing the player at the end of this block has to
        // clear every list, whichever call put it there.
        engine.registerPlayer(gone);
    }
    EXPECT_EQ(occurrences(engine.m_updatingPlayers, gone), 0u);
    EXPECT_EQ(occurrences(engine.m_toBeAddedPlayers, gone), 0u);
    EXPECT_EQ(occurrences(engine.m_toBeRemovedPlayers, gone), 0u);

    // Clocks other than the engine's, and nested players, are left to their
    // owners.
    PlayedTape conducted(journal, {{"b", 0, 10}}, TapeClock_ConductorMenu);
    conducted.player->play();
    EXPECT_EQ(occurrences(engine.m_toBeAddedPlayers, conducted.player), 0u);
    PlayedTape nested(journal, {{"c", 0, 10}}, TapeClock_Engine);
    TapeReferenceClipPlayer parent;
    // With a parent set, play leaves the engine queue alone, even though the tape names the engine
    // clock.
    nested.player->setParent(&parent);
    nested.player->play();
    EXPECT_EQ(occurrences(engine.m_toBeAddedPlayers, nested.player), 0u);
    // `parent` is destroyed before `nested`, so the link is cut first; the player would otherwise
    // hold a pointer to a dead object during its release.
    nested.player->setParent(nullptr);
    nested.player->stop();
    engine.unregisterPlayer(nested.player);
}

TEST(TapeMetronomeTest, StoppedPlayersAreSkippedButStillAddressed)
{
    Journal journal;
    PlayedTape running(journal, {{"r", 0, 100}}, TapeClock_ConductorGameplay);
    PlayedTape stopped(journal, {{"s", 0, 100}}, TapeClock_ConductorGameplay);
    TapePlayerCoordinator coordinator;
    EXPECT_TRUE(coordinator.isReady());
    EXPECT_TRUE(coordinator.isDiscarded());

    coordinator.registerPlayer(running.player);
    coordinator.registerPlayer(stopped.player);
    running.player->playAt(0);
    coordinator.update(5.0);
    EXPECT_EQ(journal.log, "r:e r@5");
    EXPECT_EQ(stopped.player->getElapsedTime(), 0.0);

    journal.ready = false;
    EXPECT_FALSE(coordinator.isReady());
    coordinator.discard();
    EXPECT_EQ(journal.discards, 2);
    EXPECT_TRUE(coordinator.isDiscarded());

    stopped.player->m_autoStart = 1;
    // autoplay takes a player with m_autoStart set directly to Started, as playAt does, not to the
    // StartRequested that play gives. It does so although the journal still reports not ready.
    coordinator.autoplay(7);
    EXPECT_EQ(stopped.player->getState(), PlayerState_Started);
    coordinator.stop();
    EXPECT_EQ(running.player->getState(), PlayerState_Stopped);
    EXPECT_EQ(stopped.player->getState(), PlayerState_Stopped);
}

TEST(TapeMetronomeTest, ScenePlayersReachTheirObservers)
{
    TapeMetronome metronome;
    const ObjectRef scene(0x1230), otherScene(0x4560);
    RecordingObserver first, second, elsewhere;
    metronome.registerObserver(scene, &first);
    metronome.registerObserver(scene, &second);
    metronome.registerObserver(otherScene, &elsewhere);
    Journal journal;
    PlayedTape conducted(journal, {{"a", 0, 10}}, TapeClock_ConductorGameplay);
    PlayedTape engineTape(journal, {{"b", 0, 10}}, TapeClock_Engine);

    // A player of a scene without observers makes the scene's list, empty.
    const ObjectRef unwatched(0x7890);
    metronome.registerPlayer(TapeClock_ConductorGameplay, unwatched, engineTape.player);
    ASSERT_TRUE(metronome.m_observersPerScene.count(unwatched.getValue()));
    EXPECT_TRUE(metronome.m_observersPerScene.at(unwatched.getValue()).empty());
    metronome.unregisterPlayer(TapeClock_ConductorGameplay, unwatched, engineTape.player);

    metronome.registerPlayer(TapeClock_ConductorGameplay, scene, conducted.player);
    // An engine-clock registration reaches no observer and is missing from getTapePlayers, so only
    // `conducted` shows up in the checks below.
    metronome.registerPlayer(TapeClock_Engine, scene, engineTape.player);
    EXPECT_EQ(first.added, std::vector<TapePlayer*>{conducted.player});
    EXPECT_EQ(second.added, std::vector<TapePlayer*>{conducted.player});
    EXPECT_TRUE(elsewhere.added.empty());
    vector<TapePlayer*> players;
    // Filled beforehand to show that getTapePlayers replaces the contents instead of appending.
    players.push_back(engineTape.player);
    metronome.getTapePlayers(scene, players);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0], conducted.player);

    metronome.unregisterPlayer(TapeClock_ConductorGameplay, scene, conducted.player);
    EXPECT_EQ(first.removed, std::vector<TapePlayer*>{conducted.player});
    metronome.getTapePlayers(scene, players);
    EXPECT_TRUE(players.empty());
    metronome.unregisterObserver(scene, &first);
    metronome.unregisterObserver(scene, &second);
    // The engine-clock registration of engineTape is still in place and does not count as a scene
    // entry; otherScene keeps its entry through its remaining observer.
    EXPECT_FALSE(metronome.hasSceneEntries(scene));
    EXPECT_TRUE(metronome.hasSceneEntries(otherScene));
}
