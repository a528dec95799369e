/*
 * Tests thresholds from high to low: 0.62 misses 0.74999, passes 0.59999, gives 4; NaN gives 0.
 */
#include "QK/gameplay/components/UI/QK_NumStars.h"

namespace QAN
{

u32 getNumStars(f32 ratio)
{
    if (ratio >= 0.74999f)
        return 5;
    if (ratio >= 0.59999f)
        return 4;
    if (ratio >= 0.44999f)
        return 3;
    if (ratio >= 0.29999f)
        return 2;
    if (ratio >= 0.14999f)
        return 1;
    return 0;
}

} // namespace QAN
