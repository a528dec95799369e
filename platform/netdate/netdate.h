#pragma once

// Host stand-in for the network service's online clock: the date and time
// that the online service reports once the console is connected. On the host
// it answers the console clock's calendar (platform/os) in UTC; tests pin a date or make the clock
// unavailable. Every call is safe from any thread.

#include "core/Types.h"

namespace netdate
{

// Calendar fields in the network service's own convention: `month` counts
// from 0 (January) to 11, `day` from 1, `year` is the full year.
struct DateTime
{
    s32 year = 0;
    s32 month = 0;
    s32 day = 0;
    s32 hour = 0;
    s32 minute = 0;
    s32 second = 0;
};

// Fills `out` and answers true when the online clock has a date; false (and
// `out` untouched) when it has none or `out` is null.
bool getDateTime(DateTime* out);

// Pins the clock to `dateTime` (month 0..11) until the next source change.
void setFixed(const DateTime& dateTime);
// The clock answers no date, as before the service has synchronised.
void setUnavailable();
// Back to the host clock (UTC), the start-up source.
void useHostClock();

} // namespace netdate
