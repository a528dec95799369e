#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"

namespace QAN
{

// Per-player game statistics of the session being played, the one before
// and the totals over all sessions: named action values, named timers and
// the session's global events. Queries never create entries. Players are
// addressed by controller index; an index at or past the player count reads
// player 0.
class GameStatsManager : public TemplateSingleton<GameStatsManager>
{
public:
    struct Action
    {
        f32 m_value = 0.0f;
        s32 m_updated = 0;
    };

    struct Timer
    {
        f32 m_start = 0.0f;
        f32 m_total = 0.0f;
        s32 m_running = 0;
        s32 m_actif = 0;
        s32 m_updated = 0;
    };

    struct PlayerStats
    {
        map<StringID, Action> m_actionsMap;
        map<StringID, Timer> m_timersMap;
        s32 m_actif = 0;
        f32 m_enterSession = 0.0f;
        f32 m_leaveSession = 0.0f;
    };

    struct GameSession
    {
        f64 m_Start = 0.0;
        f64 m_Total = 0.0;
        u32 m_LengthInSec = 0;
        s32 m_isRunning = 0;
        s32 m_isPaused = 0;
        vector<PlayerStats> m_playerStats;
        vector<StringID> m_events;
    };

    // Sessions sized for `maxPlayer` players (at least one, so that the
    // fallback to player 0 always has an entry).
    explicit GameStatsManager(u32 maxPlayer);
    ~GameStatsManager() override;

    // The player's action value in the totals or the current session; -1.0
    // when the player has no such action.
    f32 GetTotalOf(const StringID& action, u32 player, bool fromTotals) const;
    // Joins the current session at the system time; an active player keeps
    // the first time.
    void AddPlayer(u32 player);
    void RemovePlayer(u32 player);
    bool IsActionMapValueUpdated(const GameSession* session, const StringID& action, u32 player) const;
    bool IsTimerUpdated(const GameSession* session, const StringID& timer, u32 player) const;
    // The timer's total once it is stopped and inactive; 0.0 otherwise.
    f64 GetTimeElapsedTimer(const GameSession* session, const StringID& timer, u32 player) const;
    // In the current session only.
    bool IsGlobalEventTriggered(const StringID& event) const;

    GameSession* getCurrentSession() { return &m_currentSession; }
    GameSession* getTotalSessions() { return &m_totalSessions; }
    u32 getMaxPlayer() const { return m_maxPlayer; }

    s32 m_computed = 0;
    u32 m_maxPlayer = 0;
    GameSession m_currentSession;
    GameSession m_previousSession;
    GameSession m_totalSessions;
    s32 m_enable = 1;
    s32 m_updated = 0;

private:
    u32 playerIndex(u32 player) const { return player < m_maxPlayer ? player : 0; }
    const PlayerStats* playerOf(const GameSession* session, u32 player) const;
};

} // namespace QAN
