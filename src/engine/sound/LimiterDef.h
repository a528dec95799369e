#pragma once

#include "core/Types.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"

namespace QAN
{

// What a full limiter does with a new instance.
enum LimiterMode : u32
{
    LimiterMode_RejectNew = 0,
    LimiterMode_StopOldest = 1,
    LimiterMode_StopLowestVolume = 2,
    // A second play shares the playing instance; the last stop stops it.
    LimiterMode_OnlyOnePlaying = 3,
};

// One category limiter of the sound configuration: at most m_maxInstances
// instances of the category play at once.
class LimiterDef
{
public:
    QAN_DECLARE_SERIALIZE()

    StringID m_name;
    // The category limiter reserves room for this many, so the data must
    // give it; the two stopping modes need at least 1.
    u32 m_maxInstances = 0xFFFFFFFFu;
    LimiterMode m_mode = LimiterMode_RejectNew;
};

} // namespace QAN
