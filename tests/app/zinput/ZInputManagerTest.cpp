/*
 * Runs ZInputManager through whole frames: fake pads supply the button states, update() reads
 * them, evaluates the actions of the loaded maps and calls the listeners of each map's category.
 * TraceListener appends what it receives to a vector, which the tests compare with an expected
 * list. The listeners share the fixture's frame counter, so an entry carries the number of the
 * update that produced it. The last test does without the fixture and checks how controls are
 * exchanged while a map is being added.
 */
#include "ZInputTestSupport.h"

#include "core/Log.h"
#include "engine/zinput/IInputDevice.h"
#include "engine/zinput/ZInputManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace QAN;
using namespace zinputtest;

constexpr u32 kGamePlay = ZInputManager::Cat_GamePlay;
constexpr u32 kMenu = ZInputManager::Cat_Menu;

// The manager over four fake pads (pad 0 a sideways remote), with one
// listener per category of interest.
class ZInputManagerTest : public testing::Test
{
protected:
    // Only pad 0 is connected here; tests that need another pad connect it themselves. The four
    // devices are added before init() runs.
    void SetUp() override
    {
        m_pads.setPadConnected(0, true);
        m_pads.setPadType(0, Pad_WiiSideWay);
        m_manager = std::make_unique<ZInputManager>();
        m_manager->addWiimote_device(4);
        m_manager->init();
    }

    // One frame with these buttons of pad 0 down.
    void frame(std::initializer_list<u32> buttons = {}, u32 pad = 0)
    {
        // Buttons not listed count as released, so frame({}) lifts whatever was down. Only the
        // given pad is cleared; another pad keeps its buttons from frame to frame.
        for (bool& b : m_pads.down[pad])
            b = false;
        for (u32 b : buttons)
            m_pads.down[pad][b] = true;
        // The counter rises before the update, so the first frame is 1 and listeners already see
        // the new number.
        m_manager->update(++m_frame);
    }

    // Members are destroyed in reverse order, so the pads and the clock outlive the manager
    // declared after them.
    FakePads m_pads;
    ManualClock m_clock;
    std::unique_ptr<ZInputManager> m_manager;
    std::vector<Received> m_trace;
    u32 m_frame = 0;
};

TEST_F(ZInputManagerTest, ActionsFireOnlyWhenEveryBindingMatchedForOnePad)
{
    m_pads.setPadConnected(1, true);
    m_pads.setPadType(1, Pad_WiiNunchuk);
    // NONE has no bindings and must stay silent: an empty list does not count as every binding
    // matched.
    m_manager->addActionMap(makeMap("M", kMenu,
                                    {makeAction("NONE", {}), makeAction("BOTH", {{"BUTTON_A", "AXIS"}, {"BUTTON_B", "AXIS"}}),
                                     makeAction("UNKNOWN", {{"BUTTON_Z", "PRESS"}})}));
    TraceListener listener(m_trace, m_frame);
    m_manager->AddListener(&listener, ZInputManager::Cat_Menu);
    frame({m_joyButton_A});                // A alone
    frame({m_joyButton_A, m_joyButton_B}); // both: fires
    frame({m_joyButton_B});                // B alone (A's release still matches AXIS: dirty)
    // A has now been up for a whole update and is no longer dirty, so B's release, though it
    // matches AXIS itself, is not enough for BOTH.
    frame({});
    // Pad 0 holds A while pad 1 holds B: never for one pad.
    m_pads.down[1][m_joyButton_B] = true;
    // Pad 1's B stays down across both calls, since frame() clears pad 0 only. The pair covers the
    // press update and the held one.
    frame({m_joyButton_A});
    frame({m_joyButton_A});
    const std::vector<Received> expected = {{2, 0, 1.0f, id("BOTH")}, {3, 0, 1.0f, id("BOTH")}};
    EXPECT_EQ(m_trace, expected);
}

TEST_F(ZInputManagerTest, InvertedAndScaledValues)
{
    // The last two arguments are the inversion flag and the scale. P turns its value 1 into -0.5,
    // while R fires on release with value 0, which stays 0. A scale of 0 means no scaling, so
    // UNSCALED delivers 1.0 and not 0.
    m_manager->addActionMap(makeMap("M", kMenu,
                                    {makeAction("P", {{"BUTTON_A", "PRESS"}}, 1, 0.5f),
                                     makeAction("R", {{"BUTTON_A", "RELEASE"}}, 1, 0.5f),
                                     makeAction("UNSCALED", {{"BUTTON_A", "PRESS"}}, 0, 0.0f)}));
    TraceListener listener(m_trace, m_frame);
    m_manager->AddListener(&listener, ZInputManager::Cat_Menu);
    frame({m_joyButton_A});
    frame({});
    const std::vector<Received> expected = {{1, 0, -0.5f, id("P")}, {1, 0, 1.0f, id("UNSCALED")}, {2, 0, 0.0f, id("R")}};
    EXPECT_EQ(m_trace, expected);
}

// AddListener only queues a request, which the next update carries out before it delivers. The
// listeners write to two vectors: first and returning share m_trace, victim and transient share
// second, so an empty second proves that neither of the latter was called.
TEST_F(ZInputManagerTest, ListenerQueues)
{
    m_manager->addActionMap(makeMap("M", kMenu, {makeAction("A1", {{"BUTTON_A", "PRESS"}}), makeAction("A2", {{"BUTTON_A", "PRESS"}})}));
    std::vector<Received> second;
    TraceListener first(m_trace, m_frame), victim(second, m_frame), transient(second, m_frame), returning(m_trace, m_frame);
    // The first listener removes the second while a map is being delivered.
    first.onReceive = [&] { m_manager->RemoveListener(&victim); };
    m_manager->AddListener(&first, ZInputManager::Cat_Menu);
    m_manager->AddListener(&victim, ZInputManager::Cat_Menu);
    // Added and removed before the update: never registered (and may be
    // destroyed safely afterwards).
    m_manager->AddListener(&transient, ZInputManager::Cat_Menu);
    m_manager->RemoveListener(&transient);
    // A null listener is accepted and must leave the queues as they were.
    m_manager->RemoveListener(nullptr);
    // Removed and then added again: registered.
    m_manager->AddListener(&returning, ZInputManager::Cat_GamePlay);
    m_manager->RemoveListener(&returning);
    m_manager->AddListener(&returning, ZInputManager::Cat_Menu);
    frame({m_joyButton_A});
    EXPECT_TRUE(second.empty()) << "the removed listener received during the same map";
    const vector<IInputListener*>& menu = m_manager->getListeners(ZInputManager::Cat_Menu);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0], &first);
    EXPECT_EQ(menu[1], &returning);
    EXPECT_TRUE(m_manager->getListeners(ZInputManager::Cat_GamePlay).empty());
    // first and returning both get A1 and A2, in registration order.
    EXPECT_EQ(m_trace.size(), 4u);
}

// setInputMode counts requests: enabling adds one and disabling takes one away. The map turns off
// when the counter falls to 0 and on when it rises to 1; other changes leave it alone.
TEST_F(ZInputManagerTest, RequestCountersSwitchMapsOnlyAtTheirEdges)
{
    m_manager->addActionMap(makeMap("G", kGamePlay, {makeAction("G", {{"BUTTON_A", "HOLD"}})}));
    m_manager->addActionMap(makeMap("C", ZInputManager::Cat_Cutscene, {makeAction("C", {{"BUTTON_A", "HOLD"}})}));
    const auto actif = [&](u32 map) { return m_manager->getActionMaps()[map]._actif; };
    EXPECT_EQ(actif(0), 1);
    EXPECT_EQ(actif(1), 0) << "cutscene maps start off";
    struct Step { s32 enable; s32 counter; s32 actif; };
    // The counter starts at 1, so the first disable gives 0. After a second one (-1), a single
    // enable only gets back to 0 and the map stays off; it takes another to reach 1. The last row
    // drops from 2 to 1 and the map stays on.
    const Step steps[] = {{0, 0, 0}, {0, -1, 0}, {1, 0, 0}, {1, 1, 1}, {1, 2, 1}, {0, 1, 1}};
    for (const Step& s : steps)
    {
        m_manager->setInputMode(ZInputManager::Cat_GamePlay, s.enable);
        EXPECT_EQ(m_manager->getInputModeCounter(ZInputManager::Cat_GamePlay), s.counter);
        EXPECT_EQ(actif(0), s.actif) << "counter " << s.counter;
    }
    // Forced off whatever the counter says (a splash screen).
    m_manager->setActionMapsActive(ZInputManager::Cat_GamePlay, 0);
    EXPECT_EQ(actif(0), 0);
    // The cutscene map is still off, because every call above named the gameplay category alone.
    EXPECT_EQ(actif(1), 0);
}

TEST_F(ZInputManagerTest, MapLoading)
{
    m_manager->addActionMap(makeMap("CHEATS", ZInputManager::Cat_Cheat, {makeAction("X", {{"BUTTON_A", "PRESS"}})}));
    {
        // The silencer lives for this block only, so logging from the later, valid maps is not
        // muted.
        LogSilencer quiet;
        m_manager->addActionMap(makeMap("BAD", 9, {makeAction("X", {{"BUTTON_A", "PRESS"}})}));
    }
    EXPECT_TRUE(m_manager->getActionMaps().empty()) << "cheat maps and unknown categories are not loaded";
    m_manager->addActionMap(makeMap("ONE", kMenu, {makeAction("X", {{"BUTTON_A", "PRESS"}})}));
    m_manager->addActionMap(makeMap("TWO", kMenu, {makeAction("Y", {{"BUTTON_A", "PRESS"}})}));
    // The replacement brings its own category and actions but keeps index 0, so TWO stays at index
    // 1.
    m_manager->addActionMap(makeMap("ONE", kGamePlay, {makeAction("Z", {{"BUTTON_B", "PRESS"}}), makeAction("W", {})}));
    const vector<ZInputManager::ActionMapInternal>& maps = m_manager->getActionMaps();
    ASSERT_EQ(maps.size(), 2u) << "a map of the same name replaces the first in place";
    EXPECT_EQ(maps[0]._category, ZInputManager::Cat_GamePlay);
    ASSERT_EQ(maps[0]._actionMap.size(), 2u);
    EXPECT_EQ(maps[0]._actionMap[0].m_action.getId(), id("Z"));
    // The action and each of its inputs hold one state per pad, four after addWiimote_device(4) in
    // SetUp. UpdateActionInput is given a pad index into the input's states, so they must be sized
    // by the time a map is loaded.
    EXPECT_EQ(maps[0]._actionMap[0].m_player.size(), 4u);
    EXPECT_EQ(maps[0]._actionMap[0].m_inputs[0].m_player.size(), 4u);
    EXPECT_EQ(maps[1]._actionMap[0].m_action.getId(), id("Y"));
}

TEST_F(ZInputManagerTest, WithoutMapsNothingIsReadAndListenersWait)
{
    TraceListener listener(m_trace, m_frame);
    m_manager->AddListener(&listener, ZInputManager::Cat_Menu);
    frame({m_joyButton_A});
    // With no map loaded, update() neither reads the pad nor initialises its device, and the
    // listener stays queued.
    EXPECT_EQ(m_pads.reads[0], 0u);
    EXPECT_FALSE(m_manager->getDevices()[0]->isInitialized());
    EXPECT_TRUE(m_manager->getListeners(ZInputManager::Cat_Menu).empty());
    m_manager->addActionMap(makeMap("M", kMenu, {makeAction("X", {{"BUTTON_A", "HOLD"}})}));
    // The listener needs no second AddListener: the first update that has a map registers it and
    // reads the pad once.
    frame({m_joyButton_A});
    EXPECT_EQ(m_pads.reads[0], 1u);
    EXPECT_EQ(m_manager->getListeners(ZInputManager::Cat_Menu).size(), 1u);
}

TEST_F(ZInputManagerTest, OnlyConnectedRemotesFeedTheMaps)
{
    m_manager->addActionMap(makeMap("M", kMenu, {makeAction("X", {{"BUTTON_A", "PRESS"}})}));
    TraceListener listener(m_trace, m_frame);
    m_manager->AddListener(&listener, ZInputManager::Cat_Menu);
    struct Case { u32 pad; bool connected; PadType type; bool fires; };
    // A pad must be connected and also be of a remote type; the classic and X360 rows are
    // connected and still ignored.
    const Case cases[] = {
        {1, true, Pad_WiiClassic, false}, {2, false, Pad_WiiSideWay, false},
        {3, true, Pad_WiiNunchuk, true},  {1, true, Pad_X360, false},
    };
    for (const Case& c : cases)
    {
        m_pads.setPadConnected(c.pad, c.connected);
        m_pads.setPadType(c.pad, c.type);
        // The read count keeps growing and pad 1 appears twice, so each case compares with the
        // count at its own start.
        const u32 reads = m_pads.reads[c.pad];
        m_trace.clear();
        frame({m_joyButton_A}, c.pad);
        // Lifts A again, so that a later case on the same pad starts with the button up.
        frame({}, c.pad);
        EXPECT_EQ(!m_trace.empty(), c.fires) << "pad " << c.pad << " type " << c.type;
        EXPECT_EQ(m_pads.reads[c.pad] != reads, c.fires) << "pad " << c.pad << " read";
        // Disconnected again so that this pad cannot feed the cases that follow.
        m_pads.setPadConnected(c.pad, false);
    }
}

} // namespace

namespace
{

// Reports confirm and back as exchanged. Nothing hands the object to the manager, so constructing
// it is what puts it in effect, and it has to exist before a map is added.
class SwappedConsole : public zinputtest::ManualClock
{
public:
    bool isSelectBackSwapped() const override { return true; }
};

TEST(ZInputManagerSwap, ConfirmAndBackExchangeOnlyInTheirActions)
{
    using namespace zinputtest;
    FakePads pads;
    SwappedConsole console;
    ZInputManager manager;
    constexpr u32 confirm = 0x799B1B9Cu, back = 0x48CDFD62u;
    ZAction swapped, other;
    // The exchange depends on this action id. Both actions get the same three controls in the same
    // map, so the id is the only thing that can make their results differ.
    swapped.m_action = StringID(0x872499C2u);
    other.m_action = StringID("OTHER");
    for (ZAction* action : {&swapped, &other})
        for (u32 control : {confirm, back, id("BUTTON_1")})
        {
            ZInput input;
            input.m_control = StringID(control);
            action->m_inputs.push_back(input);
        }
    ZInputManager_Template t = makeMap("M", ZInputManager::Cat_Menu, {swapped, other});
    manager.addActionMap(t);
    // No init() or update() has run, so the controls must already be exchanged when addActionMap
    // returns.
    const vector<ZAction>& actions = manager.getActionMaps()[0]._actionMap;
    // Row 0 is the exchanged action, row 1 the untouched one. Each control must change exactly
    // once: replacing confirm by back and then back by confirm over the whole list would leave
    // confirm in both places. BUTTON_1 stays as it is in both rows.
    const u32 expected[2][3] = {{back, confirm, id("BUTTON_1")}, {confirm, back, id("BUTTON_1")}};
    for (u32 a = 0; a < 2; ++a)
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(actions[a].m_inputs[i].m_control.getId(), expected[a][i]) << "action " << a << " input " << i;
}

} // namespace
