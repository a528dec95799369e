#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// The game's tracking manager: the one place the game's actions become
// tracking tags. The game interface makes it at start-up, before the game
// manager starts, and destroys it at shutdown; the actions it records arrive
// with the tracking client.
class QK_TrackingManager : public TemplateSingleton<QK_TrackingManager>
{
public:
    QK_TrackingManager() = default;
    ~QK_TrackingManager() override = default;

    // One avatar emote played, counted for the next tracking report.
    void processAvatarLaunchAnim() { ++m_avatarLaunchAnimCount; }
    u32 getAvatarLaunchAnimCount() const { return m_avatarLaunchAnimCount; }

    // The song's pause menu: opened (the pause time starts), left back to the
    // song (it stops), left by quitting or restarting the song, and the end
    // of a fitness session; the spans and counts go into the next report.
    void processLevelPause()
    {
        m_levelPaused = true;
        ++m_levelPauseCount;
    }
    void processLevelStart() { m_levelPaused = false; }
    void processLevelPauseQuitOrRestart()
    {
        m_levelPaused = false;
        ++m_levelQuitOrRestartCount;
    }
    void sendSweatStop() { ++m_sweatStopCount; }
    bool isLevelPaused() const { return m_levelPaused; }
    u32 getLevelPauseCount() const { return m_levelPauseCount; }
    u32 getLevelQuitOrRestartCount() const { return m_levelQuitOrRestartCount; }
    u32 getSweatStopCount() const { return m_sweatStopCount; }

private:
    u32 m_avatarLaunchAnimCount = 0;
    bool m_levelPaused = false;
    u32 m_levelPauseCount = 0;
    u32 m_levelQuitOrRestartCount = 0;
    u32 m_sweatStopCount = 0;
};

} // namespace QAN
