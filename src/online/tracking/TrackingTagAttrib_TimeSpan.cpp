#include "online/tracking/TrackingTagAttrib_TimeSpan.h"

#include <cmath>

namespace QAN
{

void TrackingTagAttrib_TimeSpan::reset()
{
    if (m_isPersistent)
        return;
    m_isSet = 0;
    m_stopWatch.reset();
    m_value = 0.0;
}

s64 TrackingTagAttrib_TimeSpan_Min::getWholeUnits()
{
    const f64 minutes = std::floor(getValue() / 60.0);
    return minutes > 0.0 ? s64(minutes) : 0;
}

} // namespace QAN
