// The popups screen: its queue and ids, showing, answering and closing a
// popup, and the layout each kind of popup uses.

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "gameplay/Managers/GameManager.h"

#include <gtest/gtest.h>

#include <set>

using namespace QAN;

namespace
{

// A console clock the test moves by hand.
class PopupClock : public SystemAdapter
{
public:
    // The initialiser list stores the adapter that was current before the body makes this clock
    // the singleton. The caller therefore reads SystemAdapter::getptr() while building the
    // argument, when it still names the old one.
    explicit PopupClock(SystemAdapter* previous) : m_previous(previous) { become_singleton(); }
    ~PopupClock() override
    {
        // Hands the singleton back so that tests run later see the adapter they started with. With
        // no earlier adapter there is nothing to restore and this step is skipped.
        if (m_previous)
            m_previous->become_singleton();
    }
    f64 getTime() override { return m_now; }
    // The quarter second leaves room inside the current second: a step of 0.5 gives 100.75, still
    // within second 100, while a further step of 1.0 gives 101.75, in the next one.
    f64 m_now = 100.25;

private:
    SystemAdapter* m_previous;
};

// Builds a request from plain literals. The button texts are filled in for every kind, even
// Popup_NoButton, so two requests made with the defaults differ just in what the test names.
QK_PopupParams request(PopupType type, const char* title, const char* message, const char* left = "OK",
                       const char* right = "Cancel")
{
    QK_PopupParams params;
    params.m_type = type;
    params.m_title = String8(title);
    params.m_message = String8(message);
    params.m_buttons[0] = String8(left);
    params.m_buttons[1] = String8(right);
    return params;
}

// Requests run one after another against a single screen and a single clock. A repeat within the
// second must return the id it already has and leave the queue alone; a change in type, texts,
// button order, song or pictures must give a larger id and one more queue entry.
TEST(PopupsScreen, EqualRequestsInOneSecondShareAnIdAndDifferentOnesAreNeverMerged)
{
    // Declared before the screen, so it is destroyed after it and the screen has this clock for
    // its whole life.
    PopupClock clock(SystemAdapter::getptr());
    QK_GS_Popups screen;
    const QK_PopupParams base = request(Popup_TwoButtons, "Remote", "Reconnect the remote.");
    const s64 first = screen.openPopup(base);
    EXPECT_GT(first, 0);

    QK_PopupParams songed = base;
    songed.m_params.m_songID = 7;
    QK_PopupParams pictured = base;
    pictured.m_params.addAssetPath(Path("howto/hold.png"));
    struct Row
    {
        const char* what;
        QK_PopupParams params;
        f64 later;
        bool sameId;
    };
    // The order matters, since the steps in "later" add up: the first row moves the clock from
    // 100.25 to 100.75, the next five stay there, and the last moves it to 101.75. Swapped texts
    // are tried because the same strings in other fields are still another request.
    const Row rows[] = {
        {"the same request, same second", base, 0.5, true},
        {"title and message swapped", request(Popup_TwoButtons, "Reconnect the remote.", "Remote"), 0.0, false},
        {"buttons swapped", request(Popup_TwoButtons, "Remote", "Reconnect the remote.", "Cancel", "OK"), 0.0, false},
        {"another kind", request(Popup_OneButton, "Remote", "Reconnect the remote."), 0.0, false},
        {"another song", songed, 0.0, false},
        {"a picture more", pictured, 0.0, false},
        {"the same request a second later", base, 1.0, false},
    };
    // Starts with the first id, so a later row that got it back by mistake would fail the insert
    // below.
    std::set<s64> ids{first};
    s64 last = first;
    for (const Row& row : rows)
    {
        clock.m_now += row.later;
        // Read before the request, because the length depends on how many earlier rows were
        // queued; the checks below compare against it instead of a fixed number.
        const u32 queued = screen.getQueuedCount();
        const s64 id = screen.openPopup(row.params);
        if (row.sameId)
        {
            EXPECT_EQ(id, first) << row.what;
            EXPECT_EQ(screen.getQueuedCount(), queued) << row.what;
            // A merged request brings no new id, so "last" must keep its value for the next row's
            // comparison.
            continue;
        }
        EXPECT_GT(id, last) << row.what; // ids only increase
        EXPECT_TRUE(ids.insert(id).second) << row.what;
        EXPECT_EQ(screen.getQueuedCount(), queued + 1) << row.what;
        last = id;
    }
    // The copy queued in this second answers for the request; once both
    // copies are gone, the request is queued again under a new id.
    EXPECT_EQ(screen.openPopup(base), last);
    // The older copy, from second 100, can be closed by its own id although an equal one was
    // queued later. The second call returns false because that id is no longer queued.
    EXPECT_TRUE(screen.closePopup(first));
    EXPECT_FALSE(screen.closePopup(first));
    EXPECT_TRUE(screen.closePopup(last));
    // The clock still reads 101.75, the second in which the closed copy was made, yet the id is
    // larger: a closed request does not lend its id to a new one.
    EXPECT_GT(screen.openPopup(base), last);
}

TEST(PopupsScreen, APopupEntersIsAnsweredAndItsAnswerStaysUntilTheNextEnters)
{
    PopupClock clock(SystemAdapter::getptr());
    QK_GS_Popups screen;
    // The test sets the statuses that the screen's own page would bring about. In Specific the
    // screen waits, and an update there starts the next queued popup.
    screen.m_status = EGSStatus_Specific;
    screen.update(1.0f / 60); // nothing queued: it waits
    EXPECT_EQ(screen.getStatus(), EGSStatus_Specific);
    EXPECT_FALSE(screen.isDisplayingPopup());

    const s64 lost = screen.openPopup(request(Popup_OneButton, "Remote lost", "Reconnect remote 1."));
    const s64 next = screen.openPopup(request(Popup_TwoButtons, "Save", "Overwrite?"));
    // Two requests are waiting and the one queued first is taken, so "lost" enters and "next"
    // stays behind it.
    screen.update(1.0f / 60);
    EXPECT_EQ(screen.getStatus(), EGSStatus_Enter);
    EXPECT_EQ(screen.getCurrentPopupParams().m_title, String8("Remote lost"));
    EXPECT_TRUE(screen.isDisplayingPopup(lost));
    EXPECT_FALSE(screen.isDisplayingPopup(next));

    screen.m_status = EGSStatus_Active; // the page has entered
    screen.update(1.0f / 60);
    EXPECT_EQ(screen.getStatus(), EGSStatus_Active); // no answer yet
    // The click arrives as a widget name and is read back as a button id. The update that finds a
    // valid answer is the one that moves the screen from Active to Leave.
    screen.setLastButtonClicked(String8("ui_menu_popup_button_1"));
    screen.update(1.0f / 60);
    EXPECT_EQ(screen.getStatus(), EGSStatus_Leave);
    EXPECT_EQ(screen.getQueuedCount(), 1u);
    EXPECT_EQ(screen.getQueuedEntry(0)->m_id, next);
    // While the answered popup leaves, the next one is queued, not shown.
    EXPECT_FALSE(screen.isDisplayingPopup(lost));
    EXPECT_FALSE(screen.isDisplayingPopup(next));
    EXPECT_EQ(screen.getLastButtonClicked(), StringID(QK_GS_Popups::s_button1Id));
    // The answer is tied to the popup that received it, so a caller holding the id of another
    // request can't take this click for its own.
    EXPECT_EQ(screen.getAnswerOf(lost), StringID(QK_GS_Popups::s_button1Id));
    EXPECT_EQ(screen.getAnswerOf(next), StringID::Invalid); // not that popup's answer
    // Closing the queued one now neither touches the leaving screen nor the answer.
    EXPECT_TRUE(screen.closePopup(next));
    EXPECT_EQ(screen.getStatus(), EGSStatus_Leave);
    EXPECT_EQ(screen.getLastButtonClicked(), StringID(QK_GS_Popups::s_button1Id));

    screen.m_status = EGSStatus_Specific; // it has left
    EXPECT_EQ(screen.getLastButtonClicked(), StringID(QK_GS_Popups::s_button1Id));
    // "next" was closed above, so this request is alone in the queue and is the one the coming
    // update shows.
    const s64 third = screen.openPopup(request(Popup_Journey_TwoButtons, "Gift", "Open it?"));
    screen.update(1.0f / 60);
    EXPECT_TRUE(screen.isDisplayingPopup(third));
    EXPECT_EQ(screen.getLastButtonClicked(), StringID::Invalid); // forgotten as it enters
    screen.m_status = EGSStatus_Active;
    // This name starts with "ui_wdg_" where the first click's started with "ui_menu_"; both forms
    // have to resolve to the button ids.
    screen.setLastButtonClicked(String8("ui_wdg_popup_button_2"));
    screen.update(1.0f / 60);
    EXPECT_EQ(screen.getLastButtonClicked(), StringID(QK_GS_Popups::s_button2Id));
    EXPECT_EQ(screen.getQueuedCount(), 0u);

    // Any other name answers the invalid id.
    screen.setLastButtonClicked(String8("ui_menu_popup_button_3"));
    EXPECT_EQ(screen.getLastButtonClicked(), StringID::Invalid);
}

TEST(PopupsScreen, ClosingWhileEnteringLeavesOnceEnteredAndClosingAQueuedOneOnlyDropsIt)
{
    PopupClock clock(SystemAdapter::getptr());
    QK_GS_Popups screen;
    screen.m_status = EGSStatus_Specific;
    const s64 shown = screen.openPopup(request(Popup_NoButton, "Connecting", "Please wait."));
    const s64 queued = screen.openPopup(request(Popup_OneButton, "Error", "No connection."));
    const s64 last = screen.openPopup(request(Popup_OneButton, "Done", "Connected."));
    // Ids increase, so one above the newest has not been given out. Closing an unknown id returns
    // false and leaves the queue as it was.
    EXPECT_FALSE(screen.closePopup(last + 1));

    screen.update(1.0f / 60);
    ASSERT_EQ(screen.getStatus(), EGSStatus_Enter);
    EXPECT_TRUE(screen.closePopup(queued)); // not on screen: dropped, nothing else
    EXPECT_EQ(screen.getStatus(), EGSStatus_Enter);
    EXPECT_TRUE(screen.isDisplayingPopup(shown));

    EXPECT_TRUE(screen.closePopup(shown));
    EXPECT_EQ(screen.getStatus(), EGSStatus_Enter); // the enter finishes first
    // The screen is still in Enter, but a popup whose close was asked for no longer counts as
    // displayed.
    EXPECT_FALSE(screen.isDisplayingPopup(shown));
    EXPECT_EQ(screen.getQueuedCount(), 1u);
    screen.m_status = EGSStatus_Active;
    screen.update(1.0f / 60);
    EXPECT_EQ(screen.getStatus(), EGSStatus_Leave); // then it leaves at once
    // Holds a close that arrived during Enter until the screen is Active. Zero means none is
    // waiting, which can't clash with an id, as the first is already above zero.
    EXPECT_EQ(screen.m_pendingClose, 0);
    EXPECT_EQ(screen.getQueuedCount(), 1u); // the last request stays
    EXPECT_EQ(screen.getLastButtonClicked(), StringID::Invalid);

    // Closed while on screen (entered): it leaves at once.
    screen.m_status = EGSStatus_Specific;
    screen.update(1.0f / 60);
    EXPECT_TRUE(screen.isDisplayingPopup(last));
    screen.m_status = EGSStatus_Active;
    // No update is needed here: with the enter over, closePopup itself moves the status to Leave,
    // where a close during Enter had to wait for the next update.
    EXPECT_TRUE(screen.closePopup(last));
    EXPECT_EQ(screen.getStatus(), EGSStatus_Leave);
    EXPECT_EQ(screen.getQueuedCount(), 0u);
}

TEST(PopupsScreen, EachKindHasItsLayoutAndPage)
{
    struct Row
    {
        PopupType type;
        QK_GS_Popups::Layout layout;
        const char* page;
    };
    // Tries both ends of the kinds' ranges with kinds that lie inside them. The start and end
    // markers and Popup_Max are not popups themselves, so they fall back to the generic layout and
    // an empty page name; a real kind of the generic range shares that layout but names a page.
    const Row rows[] = {
        {Popup_Generic_Start, QK_GS_Popups::Layout_Generic, ""},
        {Popup_NoButton, QK_GS_Popups::Layout_Generic, "UI_PAG_Popups"},
        {Popup_TwoButtons, QK_GS_Popups::Layout_Generic, "UI_PAG_Popups"},
        {Popup_Generic_End, QK_GS_Popups::Layout_Generic, ""},
        {Popup_Journey_Start, QK_GS_Popups::Layout_Generic, ""},
        {Popup_Journey_PressA, QK_GS_Popups::Layout_Journey, "UI_PAG_Popups_Journey"},
        {Popup_Journey_Event, QK_GS_Popups::Layout_Journey, "UI_PAG_Popups_Journey"},
        {Popup_Journey_End, QK_GS_Popups::Layout_Generic, ""},
        {Popup_Howto_Start, QK_GS_Popups::Layout_Generic, ""},
        {Popup_Howto_Simple, QK_GS_Popups::Layout_Howto, "UI_Page_Howto"},
        {Popup_Howto_Triptic, QK_GS_Popups::Layout_Howto, "UI_Page_Howto"},
        {Popup_Howto_End, QK_GS_Popups::Layout_Generic, ""},
        {Popup_Max, QK_GS_Popups::Layout_Generic, ""},
    };
    QK_GS_Popups screen;
    for (const Row& row : rows)
    {
        EXPECT_EQ(QK_GS_Popups::getLayout(row.type), row.layout) << row.type;
        EXPECT_STREQ(QK_GS_Popups::getPageName(row.type), row.page) << row.type;
        EXPECT_FALSE(screen.hasPageFor(row.type)) << row.type; // no page registered
    }
    // It runs whatever the pause; without pictures its assets are ready.
    EXPECT_EQ(screen.m_updateGamePauseLevel, GamePauseLevel_MAX);
    EXPECT_TRUE(screen.areAssetsReady());
}

} // namespace
