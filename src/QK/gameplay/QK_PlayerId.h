#pragma once

#include "core/Types.h"

namespace QAN
{

// A player's slot in the per-player tables; up to four play, the other slots
// are kept for guests of the menus.
enum QK_PlayerId : s32
{
    PLAYER_NONE = -1,
    PLAYER_0 = 0,
    PLAYER_1,
    PLAYER_2,
    PLAYER_3,
    PLAYER_4,
    PLAYER_5,
    PLAYER_6,
    PLAYER_ID_COUNT,
    // Players who can dance at once.
    PLAYER_MAX = PLAYER_4,
};

} // namespace QAN
