#pragma once

#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"

namespace QAN
{

// The game's system-message adapter. Game messages (contexts from 1000) and
// the menu-driven boxes join it with the game's flow.
class QK_TRCManagerAdapter : public TRCManagerAdapter_WII
{
public:
    QK_TRCManagerAdapter() = default;
    ~QK_TRCManagerAdapter() override = default;

    // The game may pause itself while a message shows.
    int canPauseGameForMessage() const { return 1; }
};

} // namespace QAN
