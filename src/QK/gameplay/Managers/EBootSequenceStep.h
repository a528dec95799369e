#pragma once

#include "core/Types.h"

namespace QAN
{

// The boot steps the game manager runs once each, in order: Main brings up
// the menus' permanent screens and the first modules, Secondary the
// databases and the remaining modules. Max asks for every step not run yet.
enum EBootSequenceStep : u32
{
    EBootSequence_NA = 0,
    EBootSequence_Main = 1,
    EBootSequence_Secondary = 2,
    EBootSequence_Max = 3,
};

} // namespace QAN
