#pragma once

#include "core/Types.h"

namespace QAN
{

// The layer of the world update a placed object is updated in; kept as a
// 32-bit value in cooked data.
enum WorldUpdateLayer : u32
{
    WorldUpdateLayer_Gameplay = 0,
    WorldUpdateLayer_CutScene = 1,
    WorldUpdateLayer_Menu = 2,
    WorldUpdateLayer_TRC = 3,
    WorldUpdateLayer_BINK = 4,
};

} // namespace QAN
