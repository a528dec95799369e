#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "engine/tapes/TapeClock.h"

namespace QAN
{

class Actor;
class ClipPlayer;
class GameplayEventClip;
class ITapeActorResolver;
class ResourceContainer;
class Scene;
class Tape;
class TapePlayer;
class TapeReferenceClipPlayer;

enum PlayerState : s32
{
    PlayerState_Stopped = 0,
    PlayerState_StartRequested = 1,
    PlayerState_Started = 2,
    PlayerState_Paused = 3,
    PlayerState_SeekingThenPause = 4,
    PlayerState_SeekingThenPlay = 5,
};

// Told by a tape player when it stops and when its gameplay event clips start
// or end. Does nothing by default.
class TapePlayerObserver
{
public:
    virtual ~TapePlayerObserver() = default;
    virtual void onStop(const TapePlayer*) {}
    virtual void onGameplayEventStart(const TapePlayer*, const GameplayEventClip*, Actor*) {}
    virtual void onGameplayEventStop(const TapePlayer*, const GameplayEventClip*, Actor*) {}
};

// One clip player to bring back to a tape time after a seek, with where its
// clip lies in the top-level tape's time.
struct ClipPlayerWithOffset
{
    // Enters the player when the time lies inside its clip, then updates it
    // at the time clamped into the clip: a clip that ended is applied at its
    // end without being entered.
    void update(f64 time) const;
    // Where the clip ends in top-level tape time (the sort key of a seek).
    s64 getEnd() const;

    ClipPlayer* m_clipPlayer = nullptr;
    s32 m_offsetTime = 0;
    s32 m_parentDuration = 0;
    s32 m_clampedStart = 0;
    s32 m_clampedEnd = 0;
    s32 m_reversed = 0;
};

// Plays one tape: turns a clock time in ticks into a tape time and decides
// every update which clip players start, run or end. Owns one clip player per
// clip; built and taken apart by the tape (Tape::createPlayer,
// Tape::releasePlayer).
class TapePlayer
{
public:
    // The largest finite float: a time past (or, negated, before) every clip.
    static constexpr f64 FarTime = 3.4028235e38;

    explicit TapePlayer(const Tape* tape);
    // The clip players are given back to their clips by Tape::releasePlayer
    // before the player is deleted. A player still updated by the engine
    // clock leaves it.
    ~TapePlayer();
    TapePlayer(const TapePlayer&) = delete;
    TapePlayer& operator=(const TapePlayer&) = delete;

    // ---- playing
    // Requests playing; stops by itself at the tape's end unless the tape
    // follows its owner's custom clock.
    void play();
    // Starts at once: tape time `startTime` of the clock plays the tape's
    // start, and the first update handles every clip before it.
    void playAt(int startTime);
    // Ends every running clip player without a final update; observers are
    // told only when the player was not stopped already.
    void stop();
    // Moves to that tape time; the clip players are rebuilt at the next update.
    void seek(f64 time);
    void update(f64 time);
    bool isPlaying() const;
    PlayerState getState() const { return m_playerState; }
    f64 getElapsedTime() const { return m_elapsedTime; }

    // ---- readiness and release, over every clip player
    bool isReady() const;
    bool isDiscarded() const;
    void discard();

    // ---- wiring
    // Appends the clip player and hands it this tape player.
    void registerClipPlayer(ClipPlayer* clipPlayer);
    void setScene(Scene* scene);
    void setResourceContainer(ResourceContainer* container);
    void setOwnerRef(const ObjectRef& owner);
    // Prefix under which the clip players look up the actors this tape spawns.
    void setActorNamespace(const String8& space);
    const String8& getActorNamespace() const { return m_actorNamespace; }
    // Hands the resolver to every clip player; not kept here.
    void setTapeActorResolver(ITapeActorResolver* resolver);
    void setParent(TapeReferenceClipPlayer* parent) { m_parent = parent; }
    TapeReferenceClipPlayer* getParent() const { return m_parent; }
    // The clock this player follows: the tape's own, unless its owner runs
    // the shared tape on another clock for this player only.
    TapeClock getClock() const;
    void setClockOverride(TapeClock clock) { m_clockOverride = clock; }
    // The clip players forget the actors they found.
    void forceResolve();
    void addObserver(TapePlayerObserver* observer) { m_observers.push_back(observer); }
    void removeObserver(TapePlayerObserver* observer);

    // ---- load and destruction of the owner, forwarded in list order
    void onActorLoaded();
    // Also sorts the clip players by end time, pivots first among equals.
    void onFinalizeLoad();
    void onStartDestroy();
    void onActorClearComponents();

    // ---- queries and support
    const Tape* getTape() const { return m_tape; }
    u32 getClipPlayerCount() const { return m_clipPlayers.size(); }
    // Null past the last clip player.
    ClipPlayer* getClipPlayer(u32 index) const { return index < m_clipPlayers.size() ? m_clipPlayers[index] : nullptr; }
    // Appends every clip player whose class is or derives from that class.
    void getClipPlayerByType(u32 classCrc, vector<ClipPlayer*>& out) const;
    void onGameplayEvent(int start, const GameplayEventClip& clip, Actor* actor);
    void reinitClipPlayers();
    // Rebuilds the clip players' state as if the tape had played up to
    // `time`, then stands at that time.
    void evaluateOutOfRangePreviousClips(f64 time);
    // Appends the clip players whose clips overlap [from, to] (inclusive),
    // those of nested tapes with their offsets.
    void getClipPlayersInRange(vector<ClipPlayerWithOffset>& out, int from, int to, int offset, int parentDuration,
                               int reversed) const;
    // Sorts seek entries by end, earliest first; a pivot before the others
    // at an equal end.
    static void sortByEnd(vector<ClipPlayerWithOffset>& entries);

    PlayerState m_playerState = PlayerState_Stopped;
    u32 m_autoStop : 1;
    u32 m_autoStart : 1;
    u32 m_actorIsPaused : 1;
    u32 m_reversed : 1;
    f64 m_tapeStartTime = 0.0;
    f64 m_elapsedTime = 0.0;
    const Tape* m_tape;
    vector<ClipPlayer*> m_clipPlayers;
    Scene* m_scene = nullptr;
    ResourceContainer* m_resContainer = nullptr;
    ObjectRef m_ownerRef;
    String8 m_actorNamespace;
    TapeReferenceClipPlayer* m_parent = nullptr;
    vector<TapePlayerObserver*> m_observers;
    // TapeClock_COUNT: no override.
    TapeClock m_clockOverride = TapeClock_COUNT;

private:
    bool usesEngineClock() const;
    // Joins the engine clock's updated players when leaving the stopped state.
    void leaveStopped();
    bool updateClipPlayer(ClipPlayer* player, f64 localTime);
    bool handleBecomeInactive(ClipPlayer* player, f64 localTime, bool finalUpdate);
    bool handleCrumbs(ClipPlayer* player, f64 previous, f64 current);

    vector<ClipPlayerWithOffset> m_seekEntries;
};

} // namespace QAN
