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

private:
    u32 m_avatarLaunchAnimCount = 0;
};

} // namespace QAN
