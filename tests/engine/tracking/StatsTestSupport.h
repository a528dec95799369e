/*
 * Gives the tracking tests a clock they set by hand and two helpers that write action and timer
 * entries straight into a session, bypassing the engine's own updates.
 */
#pragma once

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/strings/StringID.h"
#include "engine/stats/GameStatsManager.h"

namespace trackingtest
{

// A system clock the test sets; the adapter it replaces comes back after.
class ManualClock : public QAN::SystemAdapter
{
public:
    // Without a previous adapter the destructor restores nothing.
    ManualClock() : m_previous(nullptr) {}
    explicit ManualClock(QAN::SystemAdapter* previous) : m_previous(previous) {}
    ~ManualClock() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    f64 getTime() override { return now; }

    f64 now = 0.0;

private:
    // Not owned: it is reinstated but not deleted, so it must outlive this clock.
    QAN::SystemAdapter* m_previous;
};

// Creates the entry if the name is new and overwrites it otherwise; the player index must exist in
// the session.
inline void recordAction(QAN::GameStatsManager::GameSession& session, u32 player, const char* name, f32 value,
                         bool updated = true)
{
    QAN::GameStatsManager::Action& action = session.m_playerStats[player].m_actionsMap[QAN::StringID(name)];
    action.m_value = value;
    action.m_updated = updated ? 1 : 0;
}

inline void recordTimer(QAN::GameStatsManager::GameSession& session, u32 player, const char* name, f32 total,
                        bool running, bool updated = true)
{
    QAN::GameStatsManager::Timer& timer = session.m_playerStats[player].m_timersMap[QAN::StringID(name)];
    timer.m_total = total;
    timer.m_running = running ? 1 : 0;
    timer.m_updated = updated ? 1 : 0;
}

} // namespace trackingtest
