#pragma once

#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"

namespace QAN
{

// The game's system-message adapter: the game's pause is the one messages
// wait for and may take.
class QK_TRCManagerAdapter : public TRCManagerAdapter_WII
{
public:
    QK_TRCManagerAdapter() = default;
    ~QK_TRCManagerAdapter() override = default;

    // The game manager's pause flag.
    int isGamePaused() const override;
    // The game may pause itself while a message shows.
    int canPauseGameForMessage() const override { return 1; }
    // Starts reading the game's save from device `index`: true when the
    // save adapter took the request, and at once when saving is switched
    // off (there is nothing to read then).
    int isStartedLoad(u32 index) override;
    // The item ids the game's message menus give their buttons: one id for
    // the only and the left button, one for the right, one for the middle.
    StringID getButtonIDFromButtonType(ButtonType type) const override;
    static constexpr u32 s_buttonLeftId = 0x01FDA2DAu;
    static constexpr u32 s_buttonRightId = 0x3DC537A1u;
    static constexpr u32 s_buttonMidId = 0xDDF0FE18u;
};

} // namespace QAN
