/*
 * Delivers clock ticks to tape players and keeps track of which players belong to which scene. A
 * coordinator walks its list once per update, and requests to join or leave made during the walk
 * wait for the next one. The metronome drives the engine-clock coordinator itself; for the other
 * clocks it records players per scene and tells the scene's observers, such as TapeBrick, which
 * adds them to its own coordinator. Both classes hold plain pointers, so a player or observer must
 * be unregistered before it is deleted.
 */
#include "engine/tapes/TapeMetronome.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

namespace TapeMetronomeLists
{
template <typename T>
void removeFirst(vector<T*>& list, T* item)
{
    const s32 index = list.find(item);
    if (index >= 0)
        list.removeAt(u32(index));
}

template <typename T>
void removeAll(vector<T*>& list, T* item)
{
    // Walking from the back means a removal shifts only entries already checked; a forward walk
    // would skip the one after each hit.
    for (u32 i = list.size(); i-- > 0;)
        if (list[i] == item)
            list.removeAt(i);
}
} // namespace TapeMetronomeLists

// ---------------------------------------------------------------- coordinator

void TapePlayerCoordinator::registerPlayer(TapePlayer* player)
{
    m_updatingPlayers.push_back(player);
}

// Acts at once instead of queueing, so it must not be called from inside a player's update, where
// it would shift the list being walked.
void TapePlayerCoordinator::unregisterPlayer(TapePlayer* player)
{
    TapeMetronomeLists::removeAll(m_updatingPlayers, player);
    TapeMetronomeLists::removeAll(m_toBeAddedPlayers, player);
    TapeMetronomeLists::removeAll(m_toBeRemovedPlayers, player);
}

void TapePlayerCoordinator::enableUpdate(TapePlayer* player)
{
    // Cancelling the pending removal is what lets a player stop and start again between two
    // updates: it is still in the updated list, so it keeps its place and is not added twice.
    TapeMetronomeLists::removeAll(m_toBeRemovedPlayers, player);
    if (m_updatingPlayers.find(player) < 0 && m_toBeAddedPlayers.find(player) < 0)
        m_toBeAddedPlayers.push_back(player);
}

void TapePlayerCoordinator::disableUpdate(TapePlayer* player)
{
    TapeMetronomeLists::removeAll(m_toBeAddedPlayers, player);
    if (m_toBeRemovedPlayers.find(player) < 0)
        m_toBeRemovedPlayers.push_back(player);
}

void TapePlayerCoordinator::processAddRemovePlayers()
{
    // enableUpdate and disableUpdate each cancel the opposite request, so they leave no player in
    // both lists. A removal asked for a player that is not being updated finds nothing and is
    // dropped.
    for (TapePlayer* player : m_toBeRemovedPlayers)
        TapeMetronomeLists::removeFirst(m_updatingPlayers, player);
    m_toBeRemovedPlayers.clear();
    for (TapePlayer* player : m_toBeAddedPlayers)
        m_updatingPlayers.push_back(player);
    m_toBeAddedPlayers.clear();
}

void TapePlayerCoordinator::update(f64 ticks)
{
    processAddRemovePlayers();
    // Index walk: a player's update only queues requests, it never changes
    // this list.
    for (u32 i = 0; i < m_updatingPlayers.size(); ++i)
    {
        TapePlayer* player = m_updatingPlayers[i];
        // A player stopped by another one earlier in this walk is still listed until the next
        // update, hence the test.
        if (player->getState() != PlayerState_Stopped)
            player->update(ticks);
    }
}

void TapePlayerCoordinator::autoplay(int startTick)
{
    for (u32 i = 0; i < m_updatingPlayers.size(); ++i)
        if (m_updatingPlayers[i]->m_autoStart)
            m_updatingPlayers[i]->playAt(startTick);
}

void TapePlayerCoordinator::stop()
{
    for (u32 i = 0; i < m_updatingPlayers.size(); ++i)
        m_updatingPlayers[i]->stop();
}

void TapePlayerCoordinator::evaluateOutOfRangePreviousClips(int tick) const
{
    for (u32 i = 0; i < m_updatingPlayers.size(); ++i)
        m_updatingPlayers[i]->evaluateOutOfRangePreviousClips(f64(tick));
}

bool TapePlayerCoordinator::isReady() const
{
    for (const TapePlayer* player : m_updatingPlayers)
        if (!player->isReady())
            return false;
    return true;
}

bool TapePlayerCoordinator::isDiscarded() const
{
    for (const TapePlayer* player : m_updatingPlayers)
        if (!player->isDiscarded())
            return false;
    return true;
}

void TapePlayerCoordinator::discard()
{
    for (u32 i = 0; i < m_updatingPlayers.size(); ++i)
        m_updatingPlayers[i]->discard();
}

// ---------------------------------------------------------------- metronome

TapeMetronome& TapeMetronome::get()
{
    static TapeMetronome instance;
    return instance;
}

void TapeMetronome::update(f32 /*deltaTime*/)
{
    SystemAdapter* system = SystemAdapter::getptr();
    const f64 now = system ? system->getEllaspedFromStart() : 0.0;
    // The first call fixes the origin, so the clock starts at tick 0 whatever the system time is.
    // Half a second later it stands at 24.0 * (2.0 * 0.5) = 24 ticks.
    if (!m_hasOrigin)
    {
        m_origin = now;
        m_hasOrigin = true;
    }
    m_coordinators[TapeClock_Engine].update(24.0 * (2.0 * (now - m_origin)));
}

void TapeMetronome::registerPlayer(TapeClock clock, ObjectRef scene, TapePlayer* player)
{
    // Engine-clock players join their coordinator through enableUpdate when they start, so they
    // are not listed by scene.
    if (clock == TapeClock_Engine)
        return;
    m_tapePlayersPerScene[scene.getValue()].push_back(player);
    // The scene's observer list is made, empty, when it has none yet: a brick
    // of the scene registering later finds its entry. Copied: an observer may
    // register or unregister observers when told.
    const vector<TapeMetronomePlayersObserver*> observers = m_observersPerScene[scene.getValue()];
    for (TapeMetronomePlayersObserver* observer : observers)
        observer->onPlayerAdded(player);
}

void TapeMetronome::unregisterPlayer(TapeClock clock, ObjectRef scene, TapePlayer* player)
{
    if (clock == TapeClock_Engine)
        return;
    auto found = m_tapePlayersPerScene.find(scene.getValue());
    if (found != m_tapePlayersPerScene.end())
    {
        // The list is changed before the observers are told, so one that asks for the scene's
        // players no longer sees this one.
        TapeMetronomeLists::removeFirst(found->second, player);
        if (found->second.empty())
            m_tapePlayersPerScene.erase(found);
    }
    auto watchers = m_observersPerScene.find(scene.getValue());
    if (watchers == m_observersPerScene.end())
        return;
    const vector<TapeMetronomePlayersObserver*> observers = watchers->second;
    for (TapeMetronomePlayersObserver* observer : observers)
        observer->onPlayerRemove(player);
}

void TapeMetronome::registerObserver(ObjectRef scene, TapeMetronomePlayersObserver* observer)
{
    m_observersPerScene[scene.getValue()].push_back(observer);
}

void TapeMetronome::unregisterObserver(ObjectRef scene, TapeMetronomePlayersObserver* observer)
{
    auto found = m_observersPerScene.find(scene.getValue());
    if (found == m_observersPerScene.end())
        return;
    TapeMetronomeLists::removeFirst(found->second, observer);
    if (found->second.empty())
        m_observersPerScene.erase(found);
}

void TapeMetronome::getTapePlayers(ObjectRef scene, vector<TapePlayer*>& out) const
{
    out.clear();
    auto found = m_tapePlayersPerScene.find(scene.getValue());
    if (found != m_tapePlayersPerScene.end())
        out = found->second;
}

bool TapeMetronome::hasSceneEntries(ObjectRef scene) const
{
    // An observer list that registerPlayer created empty counts as an entry too.
    return m_tapePlayersPerScene.count(scene.getValue()) != 0 || m_observersPerScene.count(scene.getValue()) != 0;
}

} // namespace QAN
