/*
 * Checks which candidates the adapter offers today, with the online clock pinned to a chosen day.
 * Candidates go in with a YYYYMMDD date, a fetch compares their month and day with today's, and
 * the offered names come out as a list beside a done flag. The cases cover the edges of the
 * window, the order and replacement of the list, fetches made while no date can be had, and the
 * answers that never depend on a date. The pinned clock is shared by the whole process, so a test
 * that sets it must put the host clock back before it ends.
 */
#include "adapters/Adapter_Online/UnlockAdapter_Wii.h"
#include "app/online/OnlineFakes.h"
#include "platform/netdate/netdate.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Pins the online clock to a day (month 1..12) for the test's duration.
void setToday(s32 year, s32 month, s32 day)
{
    netdate::DateTime now;
    now.year = year;
    // DateTime counts months from 0, so December goes in as 11 and getServerDate has to give 12
    // back.
    now.month = month - 1;
    now.day = day;
    netdate::setFixed(now);
}

std::vector<std::string> names(const vector<String8>& list)
{
    std::vector<std::string> out;
    for (const String8& name : list)
        out.push_back(name.cStr());
    return out;
}

// The destructor restores the host clock even when an ASSERT leaves a test early. The network is
// declared before the adapter, so it exists first and is destroyed last.
class UnlockAdapterWii : public testing::Test
{
protected:
    ~UnlockAdapterWii() override { netdate::useHostClock(); }

    test::GameNetwork network;
    UnlockAdapter_Wii unlock;
};

struct WindowCase
{
    s32 date;   // YYYYMMDD of the candidate
    s32 month;  // today
    s32 day;
    bool offered;
};

// Readable case names: date, today and the expected answer.
std::string windowCaseName(const testing::TestParamInfo<WindowCase>& info)
{
    const WindowCase& c = info.param;
    // Month and day are joined into one number: 14 March becomes 314 and the name reads
    // "from20120315_on314_not". gtest wants unique names made of letters, digits and underscores.
    return "from" + std::to_string(c.date) + "_on" + std::to_string(c.month * 100 + c.day) + (c.offered ? "_offered" : "_not");
}

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// WindowCase.
void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << "date " << c.date << ", today " << c.month << "/" << c.day << (c.offered ? ", offered" : ", not offered");
}

class UnlockAdapterWiiWindow : public UnlockAdapterWii, public testing::WithParamInterface<WindowCase>
{
};

TEST_P(UnlockAdapterWiiWindow, OfferedExactlyInsideYearlyMonth)
{
    const WindowCase& c = GetParam();
    // Today's year is fixed at 2026 while the candidates carry 1999, 2012 or 2013, so an offer
    // shows that the year in the date does not count.
    setToday(2026, c.month, c.day);
    unlock.AddMashupEntry("candidate", c.date);
    unlock.FetchMashups();
    ASSERT_TRUE(unlock.IsMashupRequestDone());
    EXPECT_EQ(unlock.GetMashupList().size(), c.offered ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, UnlockAdapterWiiWindow,
    testing::Values(
        // 15 March, any year: 15 March to 15 April, both ends included.
        WindowCase{20120315, 3, 14, false}, WindowCase{20120315, 3, 15, true}, WindowCase{20120315, 4, 1, true},
        WindowCase{20120315, 4, 15, true}, WindowCase{20120315, 4, 16, false}, WindowCase{19990315, 3, 20, true},
        // 20 December crosses the year: 20 December to 20 January.
        WindowCase{20121220, 12, 19, false}, WindowCase{20121220, 12, 20, true}, WindowCase{20121220, 12, 31, true},
        WindowCase{20121220, 1, 1, true}, WindowCase{20121220, 1, 20, true}, WindowCase{20121220, 1, 21, false},
        WindowCase{20121220, 6, 1, false},
        // 1 December ends on 1 January.
        WindowCase{20121201, 1, 1, true}, WindowCase{20121201, 1, 2, false},
        // Days are not checked against month lengths: 31 January runs to "231".
        WindowCase{20130131, 2, 28, true}, WindowCase{20130131, 3, 1, false}, WindowCase{20130131, 1, 30, false}),
    windowCaseName);

TEST_F(UnlockAdapterWii, KeepsCandidateOrderAndReplacesEarlierList)
{
    // On 10 April the windows from 20 March and from 1 April are open, while the one from 20
    // December closed on 20 January.
    setToday(2026, 4, 10);
    unlock.AddMashupEntry("spring", 20120320);
    unlock.AddMashupEntry("winter", 20121220);
    unlock.AddMashupEntry("april", 20120401);
    unlock.FetchMashups();
    EXPECT_TRUE(unlock.IsMashupRequestDone());
    EXPECT_EQ(names(unlock.GetMashupList()), (std::vector<std::string>{"spring", "april"}));

    // The three candidates are still held; just the clock moves, and the new answer replaces the
    // old list instead of adding to it.
    setToday(2026, 1, 5);
    unlock.FetchMashups();
    EXPECT_EQ(names(unlock.GetMashupList()), (std::vector<std::string>{"winter"}));

    // Having no candidates is a finished request with an empty list, unlike a fetch without a
    // date.
    unlock.ClearMashupEntries();
    unlock.FetchMashups();
    EXPECT_TRUE(unlock.IsMashupRequestDone());
    EXPECT_TRUE(unlock.GetMashupList().empty());
}

// Without a date the request stays not done and the last answer stays, so
// the game keeps waiting instead of reading an empty list as "nothing today".
TEST_F(UnlockAdapterWii, NoDateLeavesRequestPendingAndListKept)
{
    setToday(2026, 3, 20);
    unlock.AddMashupEntry("spring", 20120315);
    unlock.FetchMashups();
    ASSERT_EQ(names(unlock.GetMashupList()), (std::vector<std::string>{"spring"}));

    netdate::setUnavailable();
    unlock.FetchMashups();
    EXPECT_FALSE(unlock.IsMashupRequestDone());
    EXPECT_EQ(names(unlock.GetMashupList()), (std::vector<std::string>{"spring"}));

    // The clock works again here, so the missing date now comes from the stopped network alone.
    setToday(2026, 3, 20);
    network.setRunning(false);
    EXPECT_FALSE(unlock.IsConnected());
    unlock.FetchMashups();
    EXPECT_FALSE(unlock.IsMashupRequestDone());
    EXPECT_EQ(unlock.GetMashupList().size(), 1u);

    network.setRunning(true);
    unlock.FetchMashups();
    EXPECT_TRUE(unlock.IsMashupRequestDone());
}

// Uses no fixture, because the fixture would create the network. The clock is pinned so that the
// missing date can't be blamed on it, and it is restored by hand at the end.
TEST(UnlockAdapterWiiNoNetwork, NotConnectedWithoutNetworkManager)
{
    UnlockAdapter_Wii unlock;
    setToday(2026, 3, 20);
    EXPECT_FALSE(unlock.IsConnected());
    s32 year = -1, month = -1, day = -1;
    EXPECT_FALSE(unlock.getServerDate(&year, &month, &day));
    // A failed call leaves the year as the caller set it.
    EXPECT_EQ(year, -1);
    unlock.AddMashupEntry("spring", 20120315);
    unlock.FetchMashups();
    EXPECT_FALSE(unlock.IsMashupRequestDone());
    netdate::useHostClock();
}

TEST_F(UnlockAdapterWii, ServerDateCountsMonthsFromOne)
{
    setToday(2026, 12, 31);
    s32 year = 0, month = 0, day = 0;
    ASSERT_TRUE(unlock.getServerDate(&year, &month, &day));
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 31);
    // 2026 * 10000 + 12 * 100 + 31 gives 20261231; with year 0 just 1231 is left.
    EXPECT_EQ(UnlockAdapter_Wii::convertDateToYYYYMMDD(year, month, day), 20261231);
    EXPECT_EQ(UnlockAdapter_Wii::convertDateToYYYYMMDD(0, month, day), 1231);
    EXPECT_FALSE(unlock.getServerDate(nullptr, &month, &day));

    // The host clock answers a real date in the same convention.
    netdate::useHostClock();
    ASSERT_TRUE(unlock.getServerDate(&year, &month, &day));
    EXPECT_GE(year, 2024);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_GE(day, 1);
    EXPECT_LE(day, 31);
}

TEST_F(UnlockAdapterWii, FixedAnswers)
{
    EXPECT_TRUE(unlock.IsAvailable());
    EXPECT_TRUE(unlock.IsReady());
    EXPECT_FALSE(unlock.IsRewardUnlocked(0));
    EXPECT_FALSE(unlock.IsMashupRequestDone());
    EXPECT_TRUE(unlock.GetAvatarList().empty());
    const String8 item("item");
    EXPECT_EQ(unlock.GetSKUItemHighlightPosition(&item), std::numeric_limits<s32>::max());
    EXPECT_EQ(unlock.GetSKUItemHighlightPosition(nullptr), std::numeric_limits<s32>::max());
    EXPECT_EQ(UnlockAdapter::getptr(), &unlock);
}

} // namespace
