#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

namespace QAN
{

// A date-gated candidate: offered for one month a year from its date.
struct MashupEntry
{
    String8 name;
    // YYYYMMDD; the year is ignored.
    s32 date = 0;
};

} // namespace QAN
