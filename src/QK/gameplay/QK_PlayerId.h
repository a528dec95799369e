#pragma once

#include "core/Types.h"

namespace QAN
{

// A player's slot in the per-player tables; up to four play, the other slots
// are kept for guests of the menus.
enum QK_PlayerId : s32
{
    PLAYER_NONE = -1,
    PLAYER_ID_COUNT = 7,
};

} // namespace QAN
