/*
 * Keeps a time attribute's stopwatch and its inherited value in step, and sends the total in whole
 * units. The stopwatch is the source of truth; m_value is a copy that getValue refreshes.
 */
#include "online/tracking/TrackingTagAttrib_TimeSpan.h"

#include "core/strings/StringID.h"

#include <cmath>

namespace QAN
{

u32 TrackingTagAttrib_TimeSpan::getAttribTypeId() const
{
    static const u32 id = StringID("TimeSpan").getId();
    return id;
}

void TrackingTagAttrib_TimeSpan::setValue(const f64& seconds)
{
    m_stopWatch.setSeconds(seconds);
    m_value = seconds;
    m_isSet = 1;
}

// The stopwatch is saved rather than m_value, which may be out of date while it runs.
void TrackingTagAttrib_TimeSpan::serialize(ArchiveMemory& archive) { m_stopWatch.serialize(archive); }

void TrackingTagAttrib_TimeSpan::innerReset()
{
    m_stopWatch.reset();
    m_value = 0.0;
}

// 90.5 seconds give 90500 in milliseconds, 90 in seconds and 1 in minutes. A negative total gives
// 0.
s64 TrackingTagAttrib_TimeSpan::getWholeUnits()
{
    const f64 units = std::floor(toUnits(getValue()));
    return units > 0.0 ? s64(units) : 0;
}

void TrackingTagAttrib_TimeSpan::innerSerializeValue(String8& out) { out.setTextFormat("%lld", (long long)getWholeUnits()); }

} // namespace QAN
