#include "online/shop/Wii/SHO_Pack.h"

#include <cstdio>
#include <cstdlib>

namespace QAN
{

namespace
{

constexpr size_t MAX_ID = 1024;
constexpr size_t MAX_DATE = 10;

// Civil date of a day count from 1970-01-01 (proleptic Gregorian).
void civilFromDays(s64 z, s64& year, s32& month, s32& day)
{
    z += 719468;
    const s64 era = (z >= 0 ? z : z - 146096) / 146097;
    const s64 doe = z - era * 146097;
    const s64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const s64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const s64 mp = (5 * doy + 2) / 153;
    day = static_cast<s32>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<s32>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

SHO_Content::SHO_Content(const char* id, const char* date)
{
    msz_id = id ? std::string(id).substr(0, MAX_ID) : std::string();
    if (date)
    {
        ms_ReleaseDate = std::string(date).substr(0, MAX_DATE);
        mb_hasDate = true;
    }
}

const SHO_Content* SHO_Pack::GetContent(u32 index) const
{
    if (mo_ContentVector.empty())
        return index == 0 ? this : nullptr;
    return index < mo_ContentVector.size() ? mo_ContentVector[index].get() : nullptr;
}

std::string SHO_PackDate(const std::string& releaseText)
{
    // Leading digits as a 64-bit number: a long text must not overflow.
    constexpr s64 LIMIT = s64(1) << 50; // far past any year shown
    const s64 read = std::strtoll(releaseText.c_str(), nullptr, 10);
    const s64 milliseconds = read < -LIMIT ? -LIMIT : read > LIMIT ? LIMIT : read;
    constexpr s64 DAY = 86400000;
    const s64 days = (milliseconds >= 0 ? milliseconds : milliseconds - (DAY - 1)) / DAY;
    // The console calendar's day 0 is 2000-01-01, 10,957 days after 1970-01-01.
    s64 year = 0;
    s32 month = 0, day = 0;
    civilFromDays(days + 10957, year, month, day);
    // Any number fits the ten characters: the year is kept to four digits.
    const int shown = static_cast<int>(year - 30 < 0 ? 0 : year - 30 > 9999 ? 9999 : year - 30);
    char text[32];
    std::snprintf(text, sizeof(text), "%04i-%02i-%02i", shown, month, day);
    return std::string(text).substr(0, MAX_DATE);
}

} // namespace QAN
