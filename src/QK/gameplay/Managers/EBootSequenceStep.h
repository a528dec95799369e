#pragma once

#include "core/Types.h"

namespace QAN
{

// The boot steps the game manager runs once each, in order; the module
// manager initialises its shared screens and modules at each.
enum EBootSequenceStep : s32
{
    EBootSequence_NA = 0,
    EBootSequence_Main = 1,
    EBootSequence_Secondary = 2,
    EBootSequence_Max = 3,
};

} // namespace QAN
