/*
 * Runs one tape: converts a clock's ticks into elapsed tape time and enters, updates and exits the
 * tape's clip players as that time passes over them. play and seek mostly change the state, and
 * the next update acts on a pending start or seek. Elapsed time is the clock minus
 * m_tapeStartTime, so pausing and seeking work by moving that start. Seeking also rebuilds the
 * effect of earlier clips by replaying them in order of their ends, nested tapes included. Clip
 * players must be registered, then sorted by onFinalizeLoad, before updates begin, because the
 * walk relies on that order.
 */
#include "engine/tapes/TapePlayer.h"

#include "engine/tapes/Clip.h"
#include "engine/tapes/ClipPlayer.h"
#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapeMetronome.h"
#include "engine/tapes/clipplayers/PivotClipPlayer.h"
#include "engine/tapes/clipplayers/TapeReferenceClipPlayer.h"

#include <algorithm>
#include <climits>

namespace QAN
{

namespace TapePlayerClips
{
// Every clip a tape makes a player for is a Clip.
const Clip& clipOf(const ClipPlayer* player)
{
    return *static_cast<const Clip*>(player->getClip());
}

s64 startOf(const ClipPlayer* player)
{
    return clipOf(player).m_startTime;
}

s64 endOf(const ClipPlayer* player)
{
    const Clip& clip = clipOf(player);
    return s64(clip.m_startTime) + clip.getDuration();
}

bool isPivot(const ClipPlayer* player)
{
    return player->IsClassCRC(PivotClipPlayer::GetClassCRCStatic());
}

// Both ends of the clip are included.
bool isDue(const ClipPlayer* player, f64 localTime)
{
    const Clip& clip = clipOf(player);
    return localTime >= 0.0 && localTime <= f64(clip.getDuration()) && clip.isActive();
}

s32 clampToS32(s64 value)
{
    return value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : s32(value));
}

// Truncation toward zero, kept inside the s32 range.
s32 truncateToS32(f64 value)
{
    // The negated test also catches NaN, which would fail an ordinary comparison and reach the
    // cast; converting a value s32 cannot hold is undefined behaviour.
    if (!(value > f64(INT_MIN)))
        return INT_MIN;
    if (value >= f64(INT_MAX))
        return INT_MAX;
    return s32(value);
}
} // namespace TapePlayerClips

// ---------------------------------------------------------------- seek entry

s64 ClipPlayerWithOffset::getEnd() const
{
    // In a reversed tape a clip finishes where it would otherwise begin. With a parent of 96
    // ticks, a start of 24 and an offset of 100, the end is 96 - 24 + 100 = 172.
    const s64 start = TapePlayerClips::startOf(m_clipPlayer);
    const s64 end = m_reversed ? s64(m_parentDuration) - start : TapePlayerClips::endOf(m_clipPlayer);
    return end + m_offsetTime;
}

void ClipPlayerWithOffset::update(f64 time) const
{
    const Clip& clip = TapePlayerClips::clipOf(m_clipPlayer);
    if (!clip.isActive())
        return;
    // Goes from the outer tape's time to the nested one's: with offset 100 and a reversed parent
    // of 96 ticks, time 130 becomes 30 and then 66.
    f64 local = time - f64(m_offsetTime);
    if (m_reversed)
        local = f64(m_parentDuration) - local;
    // The end is exclusive here, so a clip whose cut range is already over is updated without
    // onEnter. A clip from 0 to 48 replayed for tick 24 has its range cut to 24 and is not entered
    // here.
    if (local >= f64(m_clampedStart) && local < f64(m_clampedEnd) && !m_clipPlayer->m_alive)
    {
        m_clipPlayer->onEnter();
        m_clipPlayer->m_alive = 1;
    }
    local = std::clamp(local, f64(m_clampedStart), f64(m_clampedEnd));
    m_clipPlayer->update(local - f64(clip.m_startTime));
}

// ---------------------------------------------------------------- player

TapePlayer::TapePlayer(const Tape* tape)
    : m_autoStop(0), m_autoStart(0), m_actorIsPaused(0), m_reversed(0), m_tape(tape)
{
}

TapePlayer::~TapePlayer()
{
    // The coordinator holds a plain pointer, so it must let go before this object disappears.
    // usesEngineClock may read the tape, which therefore has to outlive the player.
    if (usesEngineClock())
        TapeMetronome::get().getCoordinator(TapeClock_Engine).unregisterPlayer(this);
}

TapeClock TapePlayer::getClock() const
{
    if (m_clockOverride != TapeClock_COUNT)
        return m_clockOverride;
    return m_tape ? m_tape->getTapeClock() : TapeClock_Engine;
}

bool TapePlayer::usesEngineClock() const
{
    return m_parent == nullptr && m_tape && getClock() == TapeClock_Engine;
}

void TapePlayer::leaveStopped()
{
    // Must run before the caller changes the state, since Stopped is what tells it that the player
    // has to be queued for updates.
    if (m_playerState == PlayerState_Stopped && usesEngineClock())
        TapeMetronome::get().getCoordinator(TapeClock_Engine).enableUpdate(this);
}

void TapePlayer::play()
{
    m_autoStop = getClock() != TapeClock_Custom;
    switch (m_playerState)
    {
    case PlayerState_Stopped:
        leaveStopped();
        m_playerState = PlayerState_StartRequested;
        break;
    case PlayerState_Paused:
        m_playerState = PlayerState_Started;
        break;
    case PlayerState_SeekingThenPause:
        m_playerState = PlayerState_SeekingThenPlay;
        break;
    default:
        break;
    }
}

void TapePlayer::playAt(int startTime)
{
    leaveStopped();
    m_tapeStartTime = f64(startTime);
    // One tick before the tape's start, so that a clip lying on the first tick counts as not yet
    // reached. With a tape start of 0, a clip from 0 to 2 and a first update at 3, previous is -1
    // and handleCrumbs plays the clip; with previous at 0 it would be missed.
    m_elapsedTime = f64(m_tape->getStart()) - 1.0;
    m_playerState = PlayerState_Started;
}

void TapePlayer::seek(f64 time)
{
    m_elapsedTime = time;
    switch (m_playerState)
    {
    case PlayerState_Stopped:
        leaveStopped();
        m_playerState = PlayerState_SeekingThenPause;
        break;
    case PlayerState_StartRequested:
    case PlayerState_Started:
        m_playerState = PlayerState_SeekingThenPlay;
        break;
    case PlayerState_Paused:
    case PlayerState_SeekingThenPlay:
        m_playerState = PlayerState_SeekingThenPause;
        break;
    case PlayerState_SeekingThenPause:
        break;
    }
}

void TapePlayer::stop()
{
    // FarTime has to lie outside each clip's span: isDue then fails and a live clip is exited,
    // without a final update. This comes before the Stopped test, so clips left alive on a stopped
    // player are closed too.
    const f64 far = m_reversed ? -FarTime : FarTime;
    for (ClipPlayer* player : m_clipPlayers)
        handleBecomeInactive(player, far, false);
    if (m_playerState == PlayerState_Stopped)
        return;
    if (usesEngineClock())
        TapeMetronome::get().getCoordinator(TapeClock_Engine).disableUpdate(this);
    // The state is set before the observers are told, so one that calls play from onStop starts
    // again from Stopped, and on the engine clock its enableUpdate cancels the removal queued
    // above.
    m_playerState = PlayerState_Stopped;
    // Copy: an observer may stop observing when told.
    const vector<TapePlayerObserver*> observers = m_observers;
    for (TapePlayerObserver* observer : observers)
        observer->onStop(this);
}

bool TapePlayer::isPlaying() const
{
    return m_playerState == PlayerState_StartRequested || m_playerState == PlayerState_Started ||
           m_playerState == PlayerState_SeekingThenPlay;
}

bool TapePlayer::updateClipPlayer(ClipPlayer* player, f64 localTime)
{
    if (!TapePlayerClips::isDue(player, localTime))
        return false;
    if (!player->m_alive)
    {
        player->onEnter();
        player->m_alive = 1;
    }
    player->update(localTime);
    return true;
}

bool TapePlayer::handleBecomeInactive(ClipPlayer* player, f64 localTime, bool finalUpdate)
{
    if (!player->m_alive || TapePlayerClips::isDue(player, localTime))
        return false;
    // Puts the clip on its exact end: a clip of 24 ticks seen at 23 and then at 26.5 is updated at
    // 24 before onExit. Running backward past the start gives 0.
    if (finalUpdate)
        player->update(std::clamp(localTime, 0.0, f64(TapePlayerClips::clipOf(player).getDuration())));
    player->onExit();
    player->m_alive = 0;
    return true;
}

bool TapePlayer::handleCrumbs(ClipPlayer* player, f64 previous, f64 current)
{
    const Clip& clip = TapePlayerClips::clipOf(player);
    if (!clip.isActive())
        return false;
    const f64 duration = f64(clip.getDuration());
    f64 at = 0.0;
    // The clip was jumped over between two updates. With start 10, duration 1 and tape time going
    // from 9 to 12, previous is -1 and current is 2, so it is entered, updated at 1 and exited.
    // Landing exactly on the end is not a crumb, as isDue includes it.
    if (!m_reversed && previous < 0.0 && current > duration)
        at = duration;
    else if (m_reversed && previous > duration && current < 0.0)
        at = 0.0;
    else
        return false;
    player->onEnter();
    player->m_alive = 1;
    player->update(at);
    player->onExit();
    player->m_alive = 0;
    return true;
}

void TapePlayer::update(f64 time)
{
    switch (m_playerState)
    {
    case PlayerState_SeekingThenPause:
    case PlayerState_SeekingThenPlay:
        m_playerState = m_playerState == PlayerState_SeekingThenPause ? PlayerState_Paused : PlayerState_Started;
        // Places the start so that the clock gives the sought time: at clock 100, a seek to 30
        // puts the start at 70.
        m_tapeStartTime = time - m_elapsedTime;
        evaluateOutOfRangePreviousClips(m_elapsedTime);
        break;
    case PlayerState_StartRequested:
        if (isReady())
        {
            m_playerState = PlayerState_Started;
            m_tapeStartTime = time;
            m_elapsedTime = f64(m_tape->getStart()) - 1.0;
        }
        break;
    case PlayerState_Stopped:
        return;
    case PlayerState_Started:
    case PlayerState_Paused:
        break;
    }

    const bool paused = m_playerState == PlayerState_Paused || m_actorIsPaused;
    // Moving the start along with the clock freezes the elapsed time: at 30 elapsed, clock 110
    // sets the start to 80. Clips that are due are still updated while paused.
    if (paused)
        m_tapeStartTime = time - m_elapsedTime;
    if (m_playerState != PlayerState_Started && !paused)
        return;

    const f64 previous = m_elapsedTime;
    m_elapsedTime = time - m_tapeStartTime;
    // Endings, crumbs and pivots first, so that a clip taking over from one
    // that just ended never sees the old one's last update after its own.
    for (u32 i = 0; i < m_clipPlayers.size(); ++i)
    {
        ClipPlayer* player = m_clipPlayers[i];
        const f64 start = f64(TapePlayerClips::startOf(player));
        handleCrumbs(player, previous - start, m_elapsedTime - start);
        handleBecomeInactive(player, m_elapsedTime - start, true);
        if (TapePlayerClips::isPivot(player))
            updateClipPlayer(player, m_elapsedTime - start);
    }
    for (u32 i = 0; i < m_clipPlayers.size(); ++i)
    {
        ClipPlayer* player = m_clipPlayers[i];
        if (!TapePlayerClips::isPivot(player))
            updateClipPlayer(player, m_elapsedTime - f64(TapePlayerClips::startOf(player)));
    }
    if (m_autoStop && m_elapsedTime >= f64(m_tape->getDuration()))
        stop();
}

bool TapePlayer::isReady() const
{
    for (const ClipPlayer* player : m_clipPlayers)
        if (!player->isReady())
            return false;
    return true;
}

bool TapePlayer::isDiscarded() const
{
    for (const ClipPlayer* player : m_clipPlayers)
        if (!player->isDiscarded())
            return false;
    return true;
}

void TapePlayer::discard()
{
    for (ClipPlayer* player : m_clipPlayers)
        player->discard();
}

void TapePlayer::registerClipPlayer(ClipPlayer* clipPlayer)
{
    m_clipPlayers.push_back(clipPlayer);
    // The clip player keeps the address of this player's namespace, so this object must stay where
    // it is while its clip players are in use.
    clipPlayer->m_actorNamespace = &m_actorNamespace;
    clipPlayer->setOwnerTapePlayer(this);
}

void TapePlayer::setScene(Scene* scene)
{
    m_scene = scene;
    for (ClipPlayer* player : m_clipPlayers)
        player->setScene(scene);
}

void TapePlayer::setResourceContainer(ResourceContainer* container)
{
    m_resContainer = container;
    for (ClipPlayer* player : m_clipPlayers)
        player->setResourceContainer(container);
}

void TapePlayer::setOwnerRef(const ObjectRef& owner)
{
    m_ownerRef = owner;
    for (ClipPlayer* player : m_clipPlayers)
        player->setOwnerRef(owner);
}

void TapePlayer::setActorNamespace(const String8& space)
{
    m_actorNamespace = space;
    for (ClipPlayer* player : m_clipPlayers)
        player->m_actorNamespace = &m_actorNamespace;
}

void TapePlayer::setTapeActorResolver(ITapeActorResolver* resolver)
{
    for (ClipPlayer* player : m_clipPlayers)
        player->setResolver(resolver);
}

void TapePlayer::forceResolve()
{
    for (ClipPlayer* player : m_clipPlayers)
        if (ClipPlayerWithActor* withActor = DynamicCast<ClipPlayerWithActor>(player))
            withActor->forgetActors();
}

void TapePlayer::removeObserver(TapePlayerObserver* observer)
{
    const s32 index = m_observers.find(observer);
    if (index >= 0)
        m_observers.removeAt(u32(index));
}

void TapePlayer::onActorLoaded()
{
    for (ClipPlayer* player : m_clipPlayers)
        player->onActorLoaded();
}

void TapePlayer::onFinalizeLoad()
{
    for (ClipPlayer* player : m_clipPlayers)
        player->onFinalizeLoad();
    // Sorted by end so that update closes clips in the order they finish, with a pivot ahead of an
    // ordinary clip ending on the same tick. The stable sort keeps registration order for other
    // ties.
    std::stable_sort(m_clipPlayers.begin(), m_clipPlayers.end(), [](const ClipPlayer* a, const ClipPlayer* b) {
        const s64 endA = TapePlayerClips::endOf(a);
        const s64 endB = TapePlayerClips::endOf(b);
        if (endA != endB)
            return endA < endB;
        return TapePlayerClips::isPivot(a) && !TapePlayerClips::isPivot(b);
    });
}

void TapePlayer::onStartDestroy()
{
    for (ClipPlayer* player : m_clipPlayers)
        player->onStartDestroy();
}

void TapePlayer::onActorClearComponents()
{
    for (ClipPlayer* player : m_clipPlayers)
        player->onActorClearComponents();
}

void TapePlayer::getClipPlayerByType(u32 classCrc, vector<ClipPlayer*>& out) const
{
    for (ClipPlayer* player : m_clipPlayers)
        if (player->IsClassCRC(classCrc))
            out.push_back(player);
}

void TapePlayer::onGameplayEvent(int start, const GameplayEventClip& clip, Actor* actor)
{
    for (TapePlayerObserver* observer : m_observers)
    {
        if (start)
            observer->onGameplayEventStart(this, &clip, actor);
        else
            observer->onGameplayEventStop(this, &clip, actor);
    }
}

void TapePlayer::reinitClipPlayers()
{
    for (ClipPlayer* player : m_clipPlayers)
        player->reinit();
}

void TapePlayer::sortByEnd(vector<ClipPlayerWithOffset>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const ClipPlayerWithOffset& a, const ClipPlayerWithOffset& b) {
        const s64 endA = a.getEnd();
        const s64 endB = b.getEnd();
        if (endA != endB)
            return endA < endB;
        return TapePlayerClips::isPivot(a.m_clipPlayer) && !TapePlayerClips::isPivot(b.m_clipPlayer);
    });
}

void TapePlayer::evaluateOutOfRangePreviousClips(f64 time)
{
    reinitClipPlayers();
    // The entries live in a member so that repeated seeks reuse their room.
    m_seekEntries.clear();
    // Truncated to whole ticks: a seek to 30.7 collects clips that start at 30 or earlier. A clip
    // from 0 to 24 is then applied before one from 10 to 60, which decides a value both set.
    getClipPlayersInRange(m_seekEntries, INT_MIN, TapePlayerClips::truncateToS32(time), 0, 0, 0);
    sortByEnd(m_seekEntries);
    // The clip that ended last is applied last, so it decides each value.
    for (const ClipPlayerWithOffset& entry : m_seekEntries)
        entry.update(time);
    // update uses this as its previous time, so clips wholly before the seek point are not
    // replayed as crumbs.
    m_elapsedTime = time;
}

void TapePlayer::getClipPlayersInRange(vector<ClipPlayerWithOffset>& out, int from, int to, int offset,
                                       int parentDuration, int reversed) const
{
    for (ClipPlayer* player : m_clipPlayers)
    {
        if (!TapePlayerClips::clipOf(player).isActive())
            continue;
        const s64 start = TapePlayerClips::startOf(player);
        const s64 end = TapePlayerClips::endOf(player);
        if (end < from || start > to)
            continue;
        if (TapeReferenceClipPlayer* reference = DynamicCast<TapeReferenceClipPlayer>(player))
        {
            // Cuts the range to the reference clip and moves it into the nested tape's time. For a
            // reference from 100 to 196 and a range up to 130, the nested range is 0 to 30, and
            // the offset grows by 100 so entries can map back.
            const s64 nestedFrom = std::min(std::max(s64(from), start), s64(to)) - start;
            const s64 nestedTo = std::min(std::max(end, s64(from)), s64(to)) - start;
            reference->getClipPlayersInRange(out, TapePlayerClips::clampToS32(nestedFrom),
                                             TapePlayerClips::clampToS32(nestedTo),
                                             TapePlayerClips::clampToS32(s64(offset) + start), reversed);
            continue;
        }
        ClipPlayerWithOffset entry;
        entry.m_clipPlayer = player;
        entry.m_offsetTime = offset;
        entry.m_parentDuration = parentDuration;
        // A clip from 10 to 60 in a range up to 30 gets 10 and 30, so its replay cannot run past
        // the seek point.
        entry.m_clampedStart = TapePlayerClips::clampToS32(std::max(start, s64(from)));
        entry.m_clampedEnd = TapePlayerClips::clampToS32(std::min(end, s64(to)));
        entry.m_reversed = reversed;
        out.push_back(entry);
    }
}

} // namespace QAN
