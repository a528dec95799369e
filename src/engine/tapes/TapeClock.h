#pragma once

#include "core/Types.h"

namespace QAN
{

// The time source that advances the players of a tape (stored in the tape).
enum TapeClock : s32
{
    TapeClock_ConductorGameplay = 0,
    TapeClock_ConductorMenu = 1,
    TapeClock_Engine = 2,
    TapeClock_Custom = 3,
    TapeClock_PulseGameplay = 4,
    TapeClock_PulseMenu = 5,
    TapeClock_COUNT = 6,
};

} // namespace QAN
