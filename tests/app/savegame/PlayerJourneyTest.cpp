/*
 * Tests two pieces of player state: the journey, which keeps session dates, counts and popup flags
 * across saves, and the activity tracker, which sends its totals as an event. Journey tests save
 * through a memory archive and load into a fresh object, because a loaded session start becomes
 * the previous session's start. The tracker test swaps in its own event manager, listens with a
 * recorder and puts the old manager back at the end.
 */
#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "QK/gameplay/Managers/QK_QKTVActivityTracker.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/archive/ArchiveMemory.h"
#include "core/strings/StringID.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/tracking/PlayerTrackingEvent.h"
#include "engine/tracking/VarType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

Time journeyDate(u32 year, u32 month, u32 day)
{
    Time time;
    time.m_year = year;
    time.m_month = month;
    time.m_day = day;
    return time;
}

// A journey whose previous session started on `from` and this one on `to`,
// the way a boot after a saved session sees it.
u32 journeyDaysBetween(const Time& from, const Time& to)
{
    QK_PlayerJourney saved;
    saved.setSessionStartDate(from);
    ArchiveMemory record(false);
    // EXPECT rather than ASSERT, since a fatal gtest check cannot be used in a function that
    // returns a value.
    EXPECT_EQ(saved.onSaving(&record), 1);
    QK_PlayerJourney next;
    ArchiveMemory reading(record.getData(), record.getSize());
    EXPECT_EQ(next.onLoading(&reading), 1);
    next.setSessionStartDate(to);
    return next.getElaspedDaysCountSincePreviousSessionStart();
}

} // namespace

TEST(QK_PlayerJourney, ElapsedDaysFollowTheGamesApproximation)
{
    struct Case
    {
        Time from, to;
        u32 days;
    };
    // A month counts as 30.4375 days and the fraction of the sum is dropped. 1 January to 1 March
    // gives 60.875, so 60, where the calendar has 59; 10 June 2012 to 12 June 2013 gives 12 *
    // 30.4375 + 2 = 367.25, so 367. A negative sum gives 0.
    const Case cases[] = {
        {journeyDate(2013, 1, 31), journeyDate(2013, 2, 1), 0},  // 1 - 30 + 30.4375
        {journeyDate(2013, 1, 1), journeyDate(2013, 3, 1), 60},
        {journeyDate(2013, 5, 1), journeyDate(2012, 5, 1), 0},  // backwards
        {journeyDate(2012, 6, 10), journeyDate(2013, 6, 12), 367},
        // Saved before its boot's date was known: no previous session.
        {journeyDate(0, 0, 0), journeyDate(2013, 6, 12), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(journeyDaysBetween(c.from, c.to), c.days) << c.from.m_year << "-" << c.from.m_month;
    // No previous session: 0, also once forced.
    QK_PlayerJourney fresh;
    fresh.setSessionStartDate(journeyDate(2013, 3, 1));
    EXPECT_EQ(fresh.getElaspedDaysCountSincePreviousSessionStart(), 0u);
    fresh.m_previousSessionStartDate = {2013, 1, 1};
    EXPECT_EQ(fresh.getElaspedDaysCountSincePreviousSessionStart(), 60u);
    fresh.forceElapsedDaysComputationReturnZero();
    EXPECT_EQ(fresh.getElaspedDaysCountSincePreviousSessionStart(), 0u);
}

TEST(QK_PlayerJourney, RecordIsSeventyBytesOfVersionTwo)
{
    QK_PlayerJourney journey;
    journey.setSessionStartDate(journeyDate(2013, 2, 3));
    journey.increaseSessionsCount();
    journey.increaseReachedRecapsCount();
    journey.increaseReachedRecapsCount();
    journey.disablePopup_ShareContent();
    journey.m_vortaActionsComplete[3] = -1;
    ArchiveMemory record(false);
    ASSERT_EQ(journey.onSaving(&record), 1);
    const std::vector<u8> bytes(record.getData(), record.getData() + record.getSize());
    ASSERT_EQ(bytes.size(), 70u);
    // A two-byte version, then year 0x07DD = 2013, month, day, sessions and recaps of four bytes
    // each: 2 + 5 * 4 = 22, where the flags begin.
    const std::vector<u8> head = {0, 2, 0, 0, 0x07, 0xDD, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2};
    EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + head.size()), head);
    EXPECT_EQ(bytes[22 + 5 * 4 + 3], 0);  // the share-content popup, sixth flag
    // The fifth flag serves as a control: it is still 1, so its neighbour was cleared alone.
    EXPECT_EQ(bytes[22 + 4 * 4 + 3], 1);
    EXPECT_EQ(std::vector<u8>(bytes.end() - 4, bytes.end()), std::vector<u8>(4, 0xFF));

    // Version 1, or a record cut short: refused, the journey as constructed.
    for (u32 cut : {0u, 1u})
    {
        // The low byte of the version turns to 1, or 60 of 70 bytes are left. In the second case
        // date and counts can still be read in full, so the load must not keep them when the rest
        // fails.
        std::vector<u8> bad = bytes;
        if (cut == 0)
            bad[1] = 1;
        else
            bad.resize(60);
        QK_PlayerJourney kept;
        ArchiveMemory reading(bad.data(), u32(bad.size()));
        EXPECT_EQ(kept.onLoading(&reading), 0) << cut;
        EXPECT_EQ(kept.m_sessionsCount, 0u);
        EXPECT_EQ(kept.m_sessionStartDate.m_year, 0u);
        EXPECT_EQ(kept.m_popupEnabled_ShareContent, 1);
        EXPECT_EQ(kept.m_previousSessionStartDate.m_year, QK_PlayerJourney::NO_PREVIOUS_YEAR);
    }
}

namespace
{

// Copies type names and value pairs out during the call, so a test can compare them after the
// events are gone. Events of other classes fail the cast and are skipped.
class TrackingRecorder : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (PlayerTrackingEvent* tracked = DynamicCast<PlayerTrackingEvent>(event))
        {
            types.push_back(tracked->m_typeName.cStr());
            for (const VarType& value : tracked->m_varTypes)
                values.push_back({value.getStatType(), value.m_int32});
        }
    }
    String8 getListenerName() const override { return String8("TrackingRecorder"); }
    std::vector<std::string> types;
    std::vector<std::pair<u32, s32>> values;
};

} // namespace

TEST(QK_QKTVActivityTracker, AResetReportsTheTotalsThenClearsThem)
{
    EventManager events;
    EventManager* const savedEvents = Singletons::get()->m_EventManager;
    // Set before the tracking manager is created and anything is sent, so that the report reaches
    // this recorder and not the listeners of the shared manager.
    Singletons::get()->m_EventManager = &events;
    TrackingRecorder recorder;
    events.registerEvent(PlayerTrackingEvent::GetClassCRCStatic(), &recorder);
    QK_PlayerTrackingManager::create();

    QK_QKTVActivityTracker tracker;
    tracker.m_numSpotlightChannelViews = 3;
    tracker.m_numFriendChannelViews = 2;
    tracker.m_numHighlightsFeedViews = 7;  // not a channel
    tracker.addQKTVViews();
    tracker.m_numVideosLiked = 4;
    tracker.m_numVideosFavored = 6;
    tracker.m_accessedThroughGvx = 1;
    tracker.setUgcID(42);
    tracker.resetQktvActivity();

    ASSERT_EQ(recorder.types, std::vector<std::string>({"QKTV"}));
    // Order counts in this comparison. Channels are 3 + 2 = 5 without the 7 feed views, and the
    // single addQKTVViews() call is the one video watched.
    const std::vector<std::pair<u32, s32>> expected = {{StringID("NumChannelsViewed").getId(), 5},
                                                       {StringID("NumVideosWatched").getId(), 1},
                                                       {StringID("NumVideosLiked").getId(), 4},
                                                       {StringID("FavoriteVideosAdded").getId(), 6}};
    EXPECT_EQ(recorder.values, expected);
    EXPECT_EQ(tracker.m_numSpotlightChannelViews + tracker.m_numFriendChannelViews + tracker.m_numHighlightsFeedViews +
                  tracker.m_numQKTVViews + tracker.m_numVideosLiked + tracker.m_numVideosFavored,
              0u);
    EXPECT_EQ(tracker.m_accessedThroughGvx, 0);
    EXPECT_EQ(tracker.m_ugcID, 42u);  // the shared content stays

    QK_PlayerTrackingManager::destroy();
    events.unregisterListener(&recorder);
    Singletons::get()->m_EventManager = savedEvents;
}
