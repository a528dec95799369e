#pragma once

#include "core/Types.h"

namespace QAN
{

// Float to u32, truncating toward zero like the console's conversion but
// defined for every input: negative values and NaN give 0, values beyond the
// u32 range give 0xFFFFFFFF. Counts computed from data (play rates, smooth
// factors, procedural outputs) go through here.
inline u32 f32ToU32Saturate(f32 value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return u32(value);
}

} // namespace QAN
