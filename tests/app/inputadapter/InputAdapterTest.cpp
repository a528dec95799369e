/*
 * Drives the base input adapter with hand-made events and checks what its listeners and state
 * queries report. Events go into a queue with queueEvent and are handed out by
 * dispatchEventsToListeners, so a test queues first, dispatches next and then reads the log its
 * listeners share. Because that single log is written in call order, it also shows the order
 * between listeners. The other tests use no events: they cover the pad tables that exist after
 * initialize, the default button classes and the virtual keyboard's open, set and close sequence.
 */
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/Interface_InputListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Writes its name into a shared log for each key it sees; stops the event
// when told to, and may queue a new event while handling one.
class LoggingListener : public Interface_InputListener
{
public:
    LoggingListener(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    bool onKey(s32 key, PressStatus status) override
    {
        // The status is logged as its number, which the expected strings rely on: key 42 with
        // Pressed gives "first:42:1", while Released prints as 0 and JustReleased as 4.
        m_log.push_back(m_name + ":" + std::to_string(key) + ":" + std::to_string(status));
        if (m_queueInto)
        {
            EditorEvent e{};
            e.m_eventType = IA_EventKey;
            // The offset of 100 tells the queued event from the one that caused it: handling key
            // 42 queues key 142.
            e.m_keyPress = {key + 100, Pressed};
            m_queueInto->queueEvent(e);
            // Cleared after one use. Otherwise each key event handled would queue another one, and
            // a later dispatch would leave a new event behind again.
            m_queueInto = nullptr;
        }
        return m_passOn;
    }
    bool onMousePos(s32 x, s32 y) override
    {
        m_log.push_back(m_name + ":pos:" + std::to_string(x) + "," + std::to_string(y));
        return m_passOn;
    }

    // Returned by both handlers: true lets the event go on to the next listener, false ends it
    // here.
    bool m_passOn = true;
    InputAdapter* m_queueInto = nullptr;

private:
    std::string m_name;
    // A reference, so the log must outlive the listener. The tests declare the log first for that
    // reason.
    std::vector<std::string>& m_log;
};

// Fixes the pad count at two, which makes index 1 the last valid pad and index 2 the first one
// past the tables.
class TwoPadAdapter : public InputAdapter
{
public:
    u32 getMaxPadCount() override { return 2; }
};

EditorEvent keyEvent(s32 key, PressStatus status)
{
    EditorEvent e{};
    e.m_eventType = IA_EventKey;
    e.m_keyPress = {key, status};
    return e;
}

// Keeps the part of each entry before the first colon, so "b:7:1" becomes "b" and a test can
// compare the call order without the key and status.
std::vector<std::string> listenerNames(const std::vector<std::string>& log)
{
    std::vector<std::string> names;
    for (const std::string& entry : log)
        names.push_back(entry.substr(0, entry.find(':')));
    return names;
}

TEST(InputAdapter, ListenersRunByPriorityThenOrderOfAddition)
{
    std::vector<std::string> log;
    LoggingListener a("a", log), b("b", log), c("c", log), d("d", log);
    InputAdapter adapter;
    // The order of addition differs on purpose from the expected order. Priorities 1, 5, 1, 0 for
    // a, d, c, b must give b, a, c, d: lower numbers run first, and a precedes c because it was
    // added earlier with the same priority.
    adapter.addListener(&a, 1);
    adapter.addListener(&d, 5);
    adapter.addListener(&c, 1);
    adapter.addListener(&b, 0);

    adapter.queueEvent(keyEvent(7, Pressed));
    adapter.dispatchEventsToListeners();
    EXPECT_EQ(listenerNames(log), (std::vector<std::string>{"b", "a", "c", "d"}));

    log.clear();
    // Listeners are held by pointer and removed by the same pointer; the remaining ones must keep
    // their relative order.
    adapter.removeListener(&a);
    adapter.removeListener(&a); // absent now: nothing happens
    adapter.queueEvent(keyEvent(7, Released));
    adapter.dispatchEventsToListeners();
    EXPECT_EQ(listenerNames(log), (std::vector<std::string>{"b", "c", "d"}));
}

TEST(InputAdapter, StoppedEventStillUpdatesKeyTableAndLaterEventsWait)
{
    std::vector<std::string> log;
    LoggingListener first("first", log), second("second", log);
    InputAdapter adapter;
    adapter.addListener(&first, 0);
    adapter.addListener(&second, 1);
    first.m_passOn = false;
    first.m_queueInto = &adapter;

    EditorEvent pos{};
    pos.m_eventType = IA_EventMousePos;
    pos.m_mouseChange = {12, -3};
    adapter.queueEvent(keyEvent(42, Pressed));
    adapter.queueEvent(pos);
    adapter.dispatchEventsToListeners();

    // Oldest first, stopped at the first listener, key table updated anyway.
    EXPECT_EQ(log, (std::vector<std::string>{"first:42:1", "first:pos:12,-3"}));
    // The key table follows the event itself, not its delivery: the second listener never saw this
    // key, yet it reads as pressed.
    EXPECT_EQ(adapter.isKeyPressed(42), 1);
    // The event queued during the dispatch waits for the next one.
    EXPECT_EQ(adapter.getQueuedEventCount(), 1u);

    log.clear();
    first.m_passOn = true;
    adapter.queueEvent(keyEvent(42, JustReleased)); // neither Pressed nor Released: table unchanged
    adapter.queueEvent(keyEvent(42, Released));
    adapter.dispatchEventsToListeners();
    // Key 142 comes first because it was queued during the previous dispatch, ahead of the two
    // events added since. Both listeners now see each event, as the first one passes it on.
    EXPECT_EQ(log, (std::vector<std::string>{"first:142:1", "second:142:1", "first:42:4", "second:42:4", "first:42:0",
                                             "second:42:0"}));
    EXPECT_EQ(adapter.isKeyPressed(42), 0);
    EXPECT_EQ(adapter.isKeyPressed(142), 1);
    // Keys outside the table read as released, and bad key events touch nothing.
    adapter.queueEvent(keyEvent(-1, Pressed));
    // KEY_COUNT is the first index past the table, so together with -1 it tests both ends of the
    // range check.
    adapter.queueEvent(keyEvent(InputAdapter::KEY_COUNT, Pressed));
    adapter.dispatchEventsToListeners();
    EXPECT_EQ(adapter.isKeyPressed(InputAdapter::KEY_COUNT), 0);
}

TEST(InputAdapter, PadTablesExistOnlyAfterInitialize)
{
    TwoPadAdapter adapter;
    EXPECT_EQ(adapter.getPadType(0), Pad_Other);
    EXPECT_FALSE(adapter.isPadConnected(0));
    adapter.setPadConnected(0, true); // ignored before initialize
    EXPECT_FALSE(adapter.isPadConnected(0));

    adapter.initialize();
    adapter.setPadConnected(1, true);
    adapter.setPadType(1, Pad_WiiSideWay);
    adapter.setPadConnected(2, true); // past the tables: ignored
    adapter.setPadType(2, Pad_WiiClassic);
    EXPECT_TRUE(adapter.isPadConnected(1));
    EXPECT_EQ(adapter.getPadType(1), Pad_WiiSideWay);
    EXPECT_FALSE(adapter.isPadConnected(0));
    EXPECT_FALSE(adapter.isPadConnected(2));
    EXPECT_EQ(adapter.getPadType(2), Pad_Other);

    // Filled with values other than the expected ones, so the checks below fail if the adapter
    // leaves the caller's arrays untouched instead of writing Released and 0.
    PressStatus buttons[4] = {Pressed, Pressed, Pressed, Pressed};
    f32 axes[6] = {1, 1, 1, 1, 1, 1};
    adapter.getGamePadButtons(3, 1, buttons, 4);
    adapter.getGamePadPos(3, 1, axes, 6);
    for (PressStatus s : buttons)
        EXPECT_EQ(s, Released);
    for (f32 a : axes)
        EXPECT_EQ(a, 0.0f);
}

TEST(InputAdapter, ButtonClasses)
{
    InputAdapter adapter;
    u8 classes[JOY_MAX_BUT] = {};
    adapter.getGamePadButtonClasses(0, classes, JOY_MAX_BUT);
    const u8 expected[JOY_MAX_BUT] = {0x01, 0x01, 0x01, 0x01, 0x08, 0x08, 0x01, 0x01, 0x04, 0x04, 0x04,
                                      0x04, 0x80, 0x80, 0x02, 0x02, 0x10, 0x10, 0x80, 0x80, 0x80, 0x80,
                                      0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    // The comparison covers the whole array. If JOY_MAX_BUT grew, the entries not listed above
    // would be zero and the message would name the first button that differs.
    for (u32 i = 0; i < JOY_MAX_BUT; ++i)
        EXPECT_EQ(classes[i], expected[i]) << "button " << i;
}

TEST(InputAdapter, VirtualKeyboardFlow)
{
    InputAdapter adapter;
    EXPECT_EQ(adapter.VKeyboardGetCurrentState(), VK_state_closed);
    // No keyboard opened yet: no limit.
    adapter.VKeyboardSetText(String8("a long enough text"));
    EXPECT_STREQ(adapter.VKeyboardGetText().cStr(), "a long enough text");

    VKeyboardOpenParams params;
    // The limit applies to the default text as well as to later calls: five characters of "a long
    // enough text" are "a lon", with the space counted.
    params.m_textMaxSize = 5;
    params.m_textDefault = String8("a long enough text");
    adapter.VKeyboardOpen(params);
    EXPECT_EQ(adapter.VKeyboardGetCurrentState(), VK_state_open);
    EXPECT_STREQ(adapter.VKeyboardGetText().cStr(), "a lon");
    adapter.VKeyboardSetText(String8("abcdefgh"));
    EXPECT_STREQ(adapter.VKeyboardGetText().cStr(), "abcde");

    // The argument says whether the user cancelled. With false the text survives the close, so it
    // can still be read afterwards; with true the state becomes canceled rather than closed and
    // the text is emptied.
    adapter.VKeyboardClose(false);
    EXPECT_EQ(adapter.VKeyboardGetCurrentState(), VK_state_closed);
    EXPECT_STREQ(adapter.VKeyboardGetText().cStr(), "abcde");

    adapter.VKeyboardOpen(params);
    adapter.VKeyboardClose(true);
    EXPECT_EQ(adapter.VKeyboardGetCurrentState(), VK_state_canceled);
    EXPECT_TRUE(adapter.VKeyboardGetText().isEmpty());
}

} // namespace
