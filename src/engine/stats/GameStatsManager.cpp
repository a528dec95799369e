/*
 * Answers queries about the actions, timers and events of game sessions, and stamps when players
 * join and leave the current one. The per-player queries go through playerOf(), which yields null
 * for a null session or a missing entry, and each query turns that into its own empty answer:
 * -1.0, false or 0.0. Joining and leaving change only the current session's entry.
 */
#include "engine/stats/GameStatsManager.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"

namespace QAN
{

namespace
{

f32 gameStatsNow()
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? static_cast<f32>(system->getTime()) : 0.0f;
}

} // namespace

// A count of zero becomes one, and the three sessions get the same number of entries, so an index
// from playerIndex() fits each of them as built.
GameStatsManager::GameStatsManager(u32 maxPlayer) : m_maxPlayer(maxPlayer ? maxPlayer : 1)
{
    for (GameSession* session : {&m_currentSession, &m_previousSession, &m_totalSessions})
        session->m_playerStats.resize(m_maxPlayer);
}

GameStatsManager::~GameStatsManager() = default;

const GameStatsManager::PlayerStats* GameStatsManager::playerOf(const GameSession* session, u32 player) const
{
    if (!session)
        return nullptr;
    // The fallback is followed by a bound test because a session's vector is public and may have
    // another size. With m_maxPlayer at 4, player 6 reads entry 0, and an empty vector gives null.
    const u32 index = playerIndex(player);
    return index < session->m_playerStats.size() ? &session->m_playerStats[index] : nullptr;
}

f32 GameStatsManager::GetTotalOf(const StringID& action, u32 player, bool fromTotals) const
{
    const PlayerStats* stats = playerOf(fromTotals ? &m_totalSessions : &m_currentSession, player);
    if (!stats)
        return -1.0f;
    auto it = stats->m_actionsMap.find(action);
    return it == stats->m_actionsMap.end() ? -1.0f : it->second.m_value;
}

void GameStatsManager::AddPlayer(u32 player)
{
    const u32 index = playerIndex(player);
    if (index >= m_currentSession.m_playerStats.size())
        return;
    PlayerStats& stats = m_currentSession.m_playerStats[index];
    if (stats.m_actif)
        return;
    stats.m_actif = 1;
    stats.m_enterSession = gameStatsNow();
}

void GameStatsManager::RemovePlayer(u32 player)
{
    const u32 index = playerIndex(player);
    if (index >= m_currentSession.m_playerStats.size())
        return;
    PlayerStats& stats = m_currentSession.m_playerStats[index];
    if (!stats.m_actif)
        return;
    // The entry time is left alone, so both ends of the stay can be read until the player joins
    // again.
    stats.m_actif = 0;
    stats.m_leaveSession = gameStatsNow();
}

bool GameStatsManager::IsActionMapValueUpdated(const GameSession* session, const StringID& action, u32 player) const
{
    const PlayerStats* stats = playerOf(session, player);
    if (!stats)
        return false;
    auto it = stats->m_actionsMap.find(action);
    return it != stats->m_actionsMap.end() && it->second.m_updated != 0;
}

bool GameStatsManager::IsTimerUpdated(const GameSession* session, const StringID& timer, u32 player) const
{
    const PlayerStats* stats = playerOf(session, player);
    if (!stats)
        return false;
    auto it = stats->m_timersMap.find(timer);
    return it != stats->m_timersMap.end() && it->second.m_updated != 0;
}

f64 GameStatsManager::GetTimeElapsedTimer(const GameSession* session, const StringID& timer, u32 player) const
{
    const PlayerStats* stats = playerOf(session, player);
    if (!stats)
        return 0.0;
    auto it = stats->m_timersMap.find(timer);
    // Both flags must be clear: a timer that no longer runs but is still active also gives 0.0, so
    // that result does not tell an unfinished timer from an absent one.
    if (it == stats->m_timersMap.end() || it->second.m_actif || it->second.m_running)
        return 0.0;
    return it->second.m_total;
}

bool GameStatsManager::IsGlobalEventTriggered(const StringID& event) const
{
    for (const StringID& id : m_currentSession.m_events)
        if (id == event)
            return true;
    return false;
}

} // namespace QAN
