#pragma once

#include "adapters/Adapter_Online/MashupEntry.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/UnlockAdapter.h"

namespace QAN
{

// The console's unlock adapter: offers each candidate whose yearly
// one-month window (its month and day to the same day of the next month,
// both ends included, December wrapping to January) contains today's date on
// the online clock. Day numbers are compared as MMDD numbers, not checked
// against month lengths: a window from 31 January runs to "31 February".
class UnlockAdapter_Wii : public UnlockAdapter
{
public:
    UnlockAdapter_Wii() = default;
    ~UnlockAdapter_Wii() override = default;

    bool IsAvailable() const override { return true; }
    bool IsConnected() const override;
    void SetOfflineCluster(s32) override {}
    bool IsReady() const override { return true; }
    // Without a connection or an online date the request stays not done and
    // the previous list stays.
    void FetchMashups() override;
    bool IsMashupRequestDone() const override { return m_mashupRequestDone; }
    vector<String8> GetMashupList() const override;
    vector<String8> GetAvatarList() const override;
    bool IsRewardUnlocked(s32) const override { return false; }
    s32 GetSKUItemHighlightPosition(const String8* item) const override;
    void ClearMashupEntries() override;
    void AddMashupEntry(const String8& name, s32 date) override;

    // Today's date on the online clock: full year, month 1..12, day. False
    // (outputs untouched) when not connected or the clock has no date.
    bool getServerDate(s32* year, s32* month, s32* day) const;
    static s32 convertDateToYYYYMMDD(s32 year, s32 month, s32 day);
    // Whether a candidate dated `date` (YYYYMMDD) is offered on `today` (MMDD).
    static bool isInWindow(s32 date, s32 today);

private:
    bool m_mashupRequestDone = false;
    vector<MashupEntry> m_mashupList;
    vector<String8> m_availableMashups;
};

} // namespace QAN
