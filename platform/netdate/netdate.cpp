/*
 * Answers date queries from one of three sources: a pinned date, no date at all, or the calendar
 * of platform/os broken down into UTC fields. The source and the pinned date share one lock, which
 * the setters and the query take, so a reader never sees a new source with an old date.
 */
#include "platform/netdate/netdate.h"

#include "platform/os/os.h"

#include <ctime>
#include <mutex>

namespace netdate
{
namespace
{

enum class Source
{
    Host,
    Fixed,
    Unavailable,
};

std::mutex s_lock;
Source s_source = Source::Host;
DateTime s_fixed;

bool readHostClock(DateTime* out)
{
    // The console clock's calendar: pinned in fixed-step runs like the rest of time.
    const std::time_t now = static_cast<std::time_t>(os::getCalendarSeconds());
    std::tm utc{};
    if (!gmtime_r(&now, &utc))
        return false;
    out->year = utc.tm_year + 1900;
    // Copied unchanged because tm_mon already counts from 0, while tm_year counts from 1900: 100
    // there becomes 2000.
    out->month = utc.tm_mon;
    out->day = utc.tm_mday;
    out->hour = utc.tm_hour;
    out->minute = utc.tm_min;
    out->second = utc.tm_sec;
    return true;
}

} // namespace

bool getDateTime(DateTime* out)
{
    if (!out)
        return false;
    std::lock_guard<std::mutex> guard(s_lock);
    switch (s_source)
    {
    case Source::Fixed:
        *out = s_fixed;
        return true;
    case Source::Unavailable:
        return false;
    case Source::Host:
        break;
    }
    return readHostClock(out);
}

void setFixed(const DateTime& dateTime)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_fixed = dateTime;
    s_source = Source::Fixed;
}

void setUnavailable()
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_source = Source::Unavailable;
}

void useHostClock()
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_source = Source::Host;
}

} // namespace netdate
