#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "engine/tapes/TapeClock.h"

#include <map>

namespace QAN
{

class TapePlayer;

// Advances a set of tape players (not owned) by a clock value in ticks.
// Players may enable or disable themselves from inside their own update: such
// requests wait in the add and remove lists until the next update, so the
// list being walked never changes under the walk.
class TapePlayerCoordinator
{
public:
    // Appends the player to the updated players (no duplicate check: the
    // components that register do so once per load).
    void registerPlayer(TapePlayer* player);
    // Removes every occurrence of the player from all three lists, so that a
    // deleted player is never reached again.
    void unregisterPlayer(TapePlayer* player);
    // Asks for the player to be updated from the next update on; a player
    // already updated or already waiting is not queued again.
    void enableUpdate(TapePlayer* player);
    // Asks for the player to leave the updated players at the next update.
    void disableUpdate(TapePlayer* player);
    // Applies the pending requests, then updates every player that is not
    // stopped, in list order.
    void update(f64 ticks);
    void processAddRemovePlayers();

    // Starts every player flagged to start by itself at that tick.
    void autoplay(int startTick);
    void stop();
    void evaluateOutOfRangePreviousClips(int tick) const;
    // True when every updated player is ready (true for none).
    bool isReady() const;
    bool isDiscarded() const;
    void discard();

    const vector<TapePlayer*>& getUpdatingPlayers() const { return m_updatingPlayers; }

    vector<TapePlayer*> m_updatingPlayers;
    vector<TapePlayer*> m_toBeAddedPlayers;
    vector<TapePlayer*> m_toBeRemovedPlayers;
};

// Told when a player of an observed scene is registered or unregistered on a
// clock other than the engine clock.
class TapeMetronomePlayersObserver
{
public:
    virtual ~TapeMetronomePlayersObserver() = default;
    virtual void onPlayerAdded(TapePlayer* player) = 0;
    virtual void onPlayerRemove(TapePlayer* player) = 0;
};

// One coordinator per tape clock; advances the engine clock every frame and
// keeps per scene the players on the other clocks, for the bricks that take
// them over.
class TapeMetronome
{
public:
    // Engine-clock speed: two beats per second of 24 ticks.
    static constexpr f64 EngineTicksPerSecond = 48.0;

    // The one instance, built on first use and kept to program exit.
    static TapeMetronome& get();

    // Engine time from the system adapter; deltaTime is not used, so the
    // engine clock follows console time rather than summed frame steps.
    void update(f32 deltaTime);

    void registerPlayer(TapeClock clock, ObjectRef scene, TapePlayer* player);
    void unregisterPlayer(TapeClock clock, ObjectRef scene, TapePlayer* player);
    void registerObserver(ObjectRef scene, TapeMetronomePlayersObserver* observer);
    void unregisterObserver(ObjectRef scene, TapeMetronomePlayersObserver* observer);
    // Replaces the content of `out` with the scene's players.
    void getTapePlayers(ObjectRef scene, vector<TapePlayer*>& out) const;

    TapePlayerCoordinator& getCoordinator(TapeClock clock) { return m_coordinators[clock]; }
    bool hasSceneEntries(ObjectRef scene) const;

    TapePlayerCoordinator m_coordinators[TapeClock_COUNT];
    std::map<u32, vector<TapePlayer*>> m_tapePlayersPerScene;
    std::map<u32, vector<TapeMetronomePlayersObserver*>> m_observersPerScene;

private:
    f64 m_origin = 0.0;
    bool m_hasOrigin = false;
};

} // namespace QAN
