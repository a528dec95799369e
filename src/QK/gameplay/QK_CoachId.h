#pragma once

#include "core/Types.h"

namespace QAN
{

// The coaches of a song's choreography, one per dancer on screen.
enum QK_CoachId : s32
{
    COACH_NONE = -1,
    COACH_0 = 0,
    COACH_1,
    COACH_2,
    COACH_3,
    COACH_4,
    COACH_5,
    COACH_COUNT,
};

} // namespace QAN
