/*
 * Numbers the module slots, with the GP modules in one unbroken run so that they can be tested as
 * a range.
 */
#pragma once

#include "core/Types.h"

namespace QAN
{

// The module manager's slots, one module class each (some stay empty).
enum EGameModule : u32
{
    EGameModule_Editor = 0,
    EGameModule_Start = 1,
    EGameModule_MainMenu = 2,
    EGameModule_Shop = 3,
    EGameModule_QKTV = 4,
    EGameModule_Recap = 5,
    EGameModule_Dancercard = 6,
    EGameModule_VortaSignIn = 7,
    EGameModule_GP_Classic = 8,
    // Same value as the first GP module, 8.
    EGameModule_GP_Begin = EGameModule_GP_Classic,
    EGameModule_GP_Sweat = 9,
    EGameModule_GP_Battle = 10,
    EGameModule_GP_NonStopShuffle = 11,
    EGameModule_GP_PartyMaster = 12,
    EGameModule_GP_MashUp = 13,
    EGameModule_GP_Gavelox = 14,
    EGameModule_GP_OSC = 15,
    EGameModule_GP_Ghost = 16,
    EGameModule_GP_AttractMode = 17,
    // One past the last GP module: the half-open range from 8 to 18 holds ten modules, and 17 is
    // the last.
    EGameModule_GP_End = 18,
    EGameModule_Max = 19,
};

} // namespace QAN
