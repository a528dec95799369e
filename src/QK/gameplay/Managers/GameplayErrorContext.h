#pragma once

#include "engine/trc/TRCTypes.h"

namespace QAN
{

// The game's own system-message contexts, numbered on from the engine's
// (they travel in the same ErrorContext field).
enum GameplayErrorContext : s32
{
    GameplayErrorContext_enum = Gam_enum,
    Gam_Howto_Start = 1400,
    Gam_Howto_Hold = 1401,
    Gam_Howto_Follow = 1402,
    Gam_Howto_Onstage = 1403,
    Gam_Howto_Partymaster = 1404,
    Gam_Howto_Sweat = 1405,
    Gam_Howto_Battle = 1406,
    Gam_Howto_Karaoke = 1407,
    Gam_Howto_End = 1408,
};

} // namespace QAN
