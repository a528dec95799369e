/*
 * Chooses which dated entries are on offer today. Entries are added first; FetchMashups then reads
 * the online date, tests each entry's window and fills the list that GetMashupList copies out.
 * Later changes to the entries show up at the next successful fetch.
 */
#include "adapters/Adapter_Online/UnlockAdapter_Wii.h"

#include "adapters/Adapter_Online/OnlineNetworkStatus.h"
#include "platform/netdate/netdate.h"

#include <limits>

namespace QAN
{

bool UnlockAdapter_Wii::IsConnected() const
{
    const OnlineNetworkStatus* network = OnlineNetworkStatus::getptr();
    return network && network->IsRunning();
}

bool UnlockAdapter_Wii::getServerDate(s32* year, s32* month, s32* day) const
{
    if (!year || !month || !day || !IsConnected())
        return false;
    netdate::DateTime now;
    if (!netdate::getDateTime(&now))
        return false;
    *year = now.year;
    *month = now.month + 1; // the online clock counts months from 0
    *day = now.day;
    return true;
}

s32 UnlockAdapter_Wii::convertDateToYYYYMMDD(s32 year, s32 month, s32 day)
{
    return year * 10000 + month * 100 + day;
}

// For a date of 20100315 start is 315 and end 415, so 401 is inside. For 20101215 start is 1215
// and end 115: 1220 passes the first half of the last test, 110 the second, and 600 neither.
bool UnlockAdapter_Wii::isInWindow(s32 date, s32 today)
{
    const s32 start = date % 10000;
    const s32 month = start / 100;
    const s32 day = start % 100;
    const s32 end = month >= 12 ? 100 + day : (month + 1) * 100 + day;
    if (start < end)
        return start <= today && today <= end;
    // The window crosses the end of the year.
    return today >= start || today <= end;
}

void UnlockAdapter_Wii::FetchMashups()
{
    m_mashupRequestDone = false;
    s32 year = 0;
    s32 month = 0;
    s32 day = 0;
    if (!getServerDate(&year, &month, &day))
        return;
    // Year 0 leaves a plain MMDD number, as isInWindow expects: 7 March becomes 307.
    const s32 today = convertDateToYYYYMMDD(0, month, day);

    // Cleared only once a date is known, so a failed fetch keeps the earlier offers.
    m_availableMashups.clear();
    for (const MashupEntry& entry : m_mashupList)
    {
        if (isInWindow(entry.date, today))
            m_availableMashups.push_back(entry.name);
    }
    m_mashupRequestDone = true;
}

vector<String8> UnlockAdapter_Wii::GetMashupList() const
{
    return m_availableMashups;
}

vector<String8> UnlockAdapter_Wii::GetAvatarList() const
{
    return vector<String8>();
}

s32 UnlockAdapter_Wii::GetSKUItemHighlightPosition(const String8*) const
{
    return std::numeric_limits<s32>::max();
}

void UnlockAdapter_Wii::ClearMashupEntries()
{
    m_mashupList.clear();
}

void UnlockAdapter_Wii::AddMashupEntry(const String8& name, s32 date)
{
    MashupEntry entry;
    entry.name = name;
    entry.date = date;
    m_mashupList.push_back(entry);
}

} // namespace QAN
