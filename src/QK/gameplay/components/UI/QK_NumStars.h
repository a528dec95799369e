#pragma once

#include "core/Types.h"

namespace QAN
{

// Stars (0 to 5) earned by a song score ratio, thresholds just under 0.15,
// 0.3, 0.45, 0.6 and 0.75, compared in single precision. Shared by the
// dancer cards, the score screens and the online dance floor's ranking line.
u32 getNumStars(f32 ratio);

} // namespace QAN
