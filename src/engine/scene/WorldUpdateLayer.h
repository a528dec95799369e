#pragma once

#include "core/Types.h"

namespace QAN
{

// The layer of the world update a placed object is updated in; kept as a
// 32-bit value in cooked data. Layers are processed in numeric order; None
// (-1) means "no layer imposed".
enum WorldUpdateLayer : s32
{
    WorldUpdateLayer_None = -1,
    WorldUpdateLayer_Gameplay = 0,
    WorldUpdateLayer_First = 0,
    WorldUpdateLayer_Default = 0,
    WorldUpdateLayer_CutScene = 1,
    WorldUpdateLayer_Menu = 2,
    WorldUpdateLayer_TRC = 3,
    WorldUpdateLayer_BINK = 4,
    WorldUpdateLayer_Count = 5,
};

} // namespace QAN
