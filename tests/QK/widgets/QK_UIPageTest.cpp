// Menu pages: the D-pad grid and its moves, the dispatch of menu actions,
// input levels between pages, transitions without tapes, and the page's
// instance data. Widgets sit on bare actors bound under a page actor, on a
// 1280 x 720 screen (grid rows of 180 pixels).

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/Events/QK_RemoteAutodanceButtonTimeOutEvent.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"
#include "QK/gameplay/components/UI/QK_UIPage_LiveControl.h"
#include "QK/gameplay/components/UI/QK_UIPage_Popup.h"
#include "QK/gameplay/components/UI/QK_UIPage_Transition_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/components/UI/QK_UIPage_Start.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "engine/scene/Scene.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QK_UIPageTestImpl
{

using namespace QAN;

// Gives the grid a screen size to divide, with no rendering behind it. Four bands of 180 pixels
// fill the 720 pixels of height, so the y values in the tests read as rows: 170 is in row 0, 400
// in row 2 (400 / 180 = 2.2), 650 in row 3.
class Screen : public GFXAdapter
{
public:
    Screen()
    {
        m_screenWidth = 1280;
        m_screenHeight = 720;
    }
    const char* getRenderName() override { return "test"; }
};

// One log for pages and widgets together, so a test can check the order of entries across both.
// The vector is a function static and outlives each test, which is why SetUp empties it.
std::vector<std::string>& pageLog()
{
    static std::vector<std::string> s_log;
    return s_log;
}

// Writes down the cursor events instead of handling them: the base versions are not called. An
// entry reads event, actor, player, as in "in:b:0" for player 0 entering widget b.
class LoggingPage : public QK_UIPage
{
public:
    void onButtonCursorIn(const Actor* button, u32 player) override
    {
        pageLog().push_back("in:" + std::string(button->getUserFriendly().cStr()) + ":" + std::to_string(player));
    }
    void onButtonCursorOut(const Actor* button, u32 player) override
    {
        pageLog().push_back("out:" + std::string(button->getUserFriendly().cStr()) + ":" + std::to_string(player));
    }
};

// A menu widget that writes down every action it is handed.
class RecordingWidget : public QK_UIWidgetGroupMenu
{
public:
    // The entry is made before the base handles the action, so anything the handling logs in turn
    // comes after it.
    void receiveInput(unsigned int player, const StringID& action, PadType pad) override
    {
        pageLog().push_back("input:" + std::string(GetActor()->getUserFriendly().cStr()) + ":" +
                            std::to_string(player));
        QK_UIWidgetGroupMenu::receiveInput(player, action, pad);
    }
};

// A page screen that writes down what it is sent.
class RecordingScreen : public QK_GS_Page
{
public:
    // Nothing is passed on to QK_GS_Page, so an event leaves no trace but its entry. Each screen
    // keeps its own list, which lets a test tell which of two screens was told. Events that are
    // not UI events are dropped without an entry.
    void processEvent(Event* event) override
    {
        if (const auto* ui = DynamicCast<QK_UIEventBase>(event))
            m_heard.push_back(ui->m_Tag == QK_UIEventBase::s_AnimationPageStopped ? "stopped" : "other");
    }
    std::vector<std::string> m_heard;
};

// Counts what the modules manager sends to registered listeners. The transition test uses it to
// show that a stop reaches the page's screen without being broadcast as well.
class Broadcasts : public IEventListener
{
public:
    void onEvent(Event* /*event*/) override { ++m_count; }
    String8 getListenerName() const override { return String8("Broadcasts"); }
    int m_count = 0;
};

// Describes one widget by its actor name and its position in screen pixels. The defaults let a
// spec stop after the position: {"a", 100, 50} is an enabled widget, and a fourth value of false
// disables it.
struct WidgetSpec
{
    const char* name;
    f32 x;
    f32 y;
    bool enabled = true;
    // Actor name of the widget that a move down should jump to, handed to setCursorFlowDown.
    const char* flowDown = "";
};

// Built from the page's own constants, so the tests send the same ids the page declares rather
// than copies of their text.
const StringID kLeft(QK_UIPage::s_menuLeft);
const StringID kRight(QK_UIPage::s_menuRight);
const StringID kUp(QK_UIPage::s_menuUp);
const StringID kDown(QK_UIPage::s_menuDown);
const StringID kBack(QK_UIPage::s_menuBack);

// Owns the actors of a test and the two managers the pages work with. A test makes the page first,
// then the widgets under it, then enters the page, because the grid is built on entry from what is
// there by then. Pages and widgets live on actors held in m_actors, and the pointers the helpers
// return are borrowed. The actors have to go before the managers.
class UIPageTest : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        pageLog().clear();
        QK_GameModulesManager::create();
        QK_UIInputManager::create();
    }
    // Undoes SetUp in reverse. The actors go first because a page takes itself out of the modules
    // manager's shown pages while it is being destroyed, so that manager must still exist.
    void TearDown() override
    {
        clearActors();
        QK_UIInputManager::destroy();
        QK_GameModulesManager::destroy();
        ActorFixture::TearDown();
    }
    // The page leaves the shown pages as its actor's destruction starts.
    void clearActors()
    {
        // The pointer is null when a test has already cleared its actors or has handed them to a
        // scene, so a second call does nothing. Tests that loop over cases rely on this, since
        // TearDown calls it once more.
        if (QK_UIPage* page = m_pageActor ? m_pageActor->GetComponent<QK_UIPage>() : nullptr)
            page->onStartDestroy();
        // Forgotten before the owning vector is emptied, so it never points to a freed actor.
        m_pageActor = nullptr;
        m_actors.clear();
    }
    // Makes an actor, adds the component if there is one and binds it under the parent if there is
    // one. The result is owned by m_actors and stays valid until clearActors, even when the vector
    // grows, since growth moves the owning pointers and not the actors.
    Actor* actor(const char* name, ActorComponent* component, Actor* parent)
    {
        m_actors.push_back(QANTest::newActor(name));
        Actor* a = m_actors.back().get();
        if (component)
            a->AddComponent(component, 0);
        if (parent)
            a->createParentBind(0, parent, Bind::Root, StringID::InvalidId, 0, Bind::PropInherit_UseChild, 0, 1);
        return a;
    }
    // Makes the page without entering it, which leaves room to set fields or add widgets first. It
    // also sets m_pageActor, the parent that widget() binds to, so it has to run before widget().
    LoggingPage* makePage()
    {
        auto* page = new (MemoryId::mId_Gameplay) LoggingPage();
        m_pageActor = actor("page", page, nullptr);
        return page;
    }
    // Builds a widget under the current page and takes it through loading by hand. The actor is
    // bound to the page before onActorLoaded and onElementsReady run. After these calls the widget
    // is in the page's list, with no registerWidget call from the test.
    template <typename W = RecordingWidget>
    W* widget(const WidgetSpec& spec)
    {
        W* w = new (MemoryId::mId_Gameplay) W();
        Actor* a = actor(spec.name, w, m_pageActor);
        // The position has to be set before the page is entered, because the grid sorts widgets
        // into rows and columns at that point.
        a->setPos(Vec3d(spec.x, spec.y, 0.0f));
        w->onActorLoaded(HotReloadType_None);
        w->onElementsReady();
        if (!spec.enabled)
            w->setEnable(false);
        w->setCursorFlowDown(String8(spec.flowDown));
        return w;
    }
    // The page with those widgets, entered: its grid built, the focus on its
    // first cell.
    LoggingPage* enteredPage(const std::vector<WidgetSpec>& specs)
    {
        LoggingPage* page = makePage();
        for (const WidgetSpec& spec : specs)
            widget(spec);
        page->onEnterBegin();
        page->onEnterEnd();
        // Entering puts the focus on a cell and may log that. Emptying the log here means a test
        // compares just the entries its own steps cause.
        pageLog().clear();
        return page;
    }
    static std::string focused(const QK_UIPage& page)
    {
        const QK_UIWidgetGroupMenu* w = page.getCurrentFocusedWidget();
        return w ? w->GetActor()->getUserFriendly().cStr() : "none";
    }
    // Turns the grid into one line of actor names per row, such as "a b c". A row without widgets
    // still gives a line, so the index in the result is the row number on the screen.
    static std::vector<std::string> rows(const QK_UIPage& page)
    {
        std::vector<std::string> out;
        for (const vector<QK_UIWidgetGroupMenu*>& row : page.getNavigationGrid())
        {
            std::string line;
            for (const QK_UIWidgetGroupMenu* w : row)
                line += std::string(line.empty() ? "" : " ") + w->GetActor()->getUserFriendly().cStr();
            out.push_back(line);
        }
        return out;
    }

    // No test refers to it by name: it has to exist while pages are entered, for its size.
    Screen m_screen;
    // Borrowed from m_actors, or null. Tests that build a special page set it themselves, so that
    // widget() and clearActors() work on that page too.
    Actor* m_pageActor = nullptr;
    std::vector<QANTest::ActorPtr> m_actors;
};

// Checks which row and column each position falls into, and which cell has the focus after entry.
// The focus goes to the leftmost widget of the first row that has any.
TEST_F(UIPageTest, GridBandsSortAndLeaveOutWidgetsOffTheBands)
{
    struct Case
    {
        const char* name;
        std::vector<WidgetSpec> widgets;
        std::vector<std::string> rows;
        std::string first;
    };
    // In the first case a at y 170 is still in row 0 (170 / 180 is below 1), with b at 20 and c at
    // 100. Sorting by x gives a (100), b (500), c (900), whatever the order of creation. d at y
    // 400 is in row 2, and rows 1 and 3 stay in the grid without widgets.
    const std::vector<Case> cases = {
        {"bands of 180 pixels, left to right",
         {{"c", 900, 100}, {"a", 100, 170}, {"b", 500, 20}, {"d", 640, 400}},
         {"a b c", "", "d", ""},
         "a"},
        // Equal x: the upper one first.
        {"equal x sorts by y", {{"low", 300, 150}, {"high", 300, 10}}, {"high low", "", "", ""}, "high"},
        // Row 4 of 4 does not exist; a widget above the screen has no band.
        {"below and above the screen", {{"below", 100, 730}, {"above", 100, -20}, {"in", 100, 600}},
         {"", "", "", "in"}, "in"},
        {"no widget in the first rows", {{"only", 100, 500}}, {"", "", "only", ""}, "only"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QK_UIPage* page = enteredPage(c.widgets);
        EXPECT_EQ(rows(*page), c.rows);
        EXPECT_EQ(focused(*page), c.first);
        // The next case makes a new page and overwrites m_pageActor. Without clearing here the old
        // page would stay among the shown pages, and clearActors could no longer find it to take
        // it out.
        clearActors();
    }
}

// Sends D-pad actions from a chosen start cell and checks where the focus ends. Moves along a row
// skip disabled widgets and stop at its ends; moves between rows skip rows with nothing enabled
// and take the nearest enabled widget. A named jump goes before the nearest one.
TEST_F(UIPageTest, DPadMovesOverTheGrid)
{
    struct Case
    {
        const char* name;
        std::vector<WidgetSpec> widgets;
        // Start cell (row, column); then the actions of player 0.
        u32 row;
        // Counts the widgets of the row from the left, not pixels: r at x 550 is column 0 because
        // it is alone in its row.
        u32 column;
        std::vector<StringID> actions;
        std::string focused;
    };
    // In the first upward case r is at x 550, so q at 600 is 50 pixels away and p at 100 is 450
    // away: q wins. In "down to the nearest enabled" x is just 20 pixels to the side but disabled,
    // so y at 700 is taken. A named jump that fails leaves the focus in place: "ghost" at y 900 is
    // below the four rows, and the move does not fall back to y, the near widget.
    const std::vector<Case> cases = {
        {"right to the end, no wrap", {{"a", 100, 50}, {"b", 300, 50}, {"c", 500, 50}}, 0, 0,
         {kRight, kRight, kRight, kRight}, "c"},
        {"left from the first stays", {{"a", 100, 50}, {"b", 300, 50}}, 0, 0, {kLeft}, "a"},
        {"right over two disabled", {{"a", 100, 50}, {"b", 200, 50, false}, {"c", 300, 50, false}, {"d", 400, 50}},
         0, 0, {kRight}, "d"},
        {"right with only disabled after", {{"a", 100, 50}, {"b", 200, 50, false}}, 0, 0, {kRight}, "a"},
        {"up over an empty row to the nearest", {{"p", 100, 50}, {"q", 600, 50}, {"r", 550, 400}}, 2, 0, {kUp}, "q"},
        {"up over an empty row to a disabled row",
         {{"p", 100, 50, false}, {"q", 600, 50, false}, {"r", 550, 400}}, 2, 0, {kUp}, "r"},
        {"up over a disabled row", {{"p", 100, 50}, {"m", 600, 250, false}, {"r", 550, 400}}, 2, 0, {kUp}, "p"},
        {"down to the nearest enabled", {{"a", 100, 50}, {"x", 120, 400, false}, {"y", 700, 400}}, 0, 0, {kDown},
         "y"},
        {"down from the last row", {{"a", 100, 650}}, 3, 0, {kDown}, "a"},
        {"named jump down", {{"a", 100, 50, true, "z"}, {"y", 150, 400}, {"z", 900, 650}}, 0, 0, {kDown}, "z"},
        {"named jump to a widget out of the grid", {{"a", 100, 50, true, "ghost"}, {"y", 150, 400}, {"ghost", 150, 900}},
         0, 0, {kDown}, "a"},
        {"named jump to a disabled widget", {{"a", 100, 50, true, "z"}, {"y", 150, 400}, {"z", 900, 650, false}}, 0, 0,
         {kDown}, "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QK_UIPage* page = enteredPage(c.widgets);
        // Entry puts the focus on the first cell, so cases that start lower down, such as the
        // upward moves from row 2, have to place it first.
        page->changeCurrentFocusedWidget(c.row, c.column);
        // The page has to report each action as taken even when the focus cannot move, as with
        // left from the first cell.
        for (const StringID& action : c.actions)
            EXPECT_TRUE(page->dispatchInput(PLAYER_0, action, Pad_Invalid));
        EXPECT_EQ(focused(*page), c.focused);
        // The focused widget holds player 0's focus, and only it does.
        vector<QK_UIWidgetGroupMenu*> withFocus;
        // Asks the widgets themselves rather than the page's current cell. A move that gave the
        // focus to the new widget without taking it from the old one would return two here.
        page->findWidgetsWithFocus(PLAYER_0, withFocus);
        // Has to stop the test on failure, because the next check reads element 0. TearDown then
        // clears the actors this case leaves behind.
        ASSERT_EQ(withFocus.size(), 1u);
        EXPECT_EQ(withFocus[0], page->getCurrentFocusedWidget());
        clearActors();
    }
}

// Follows one page through a series of actions and checks the input mode, the focus and the order
// of the log after each. The steps build on each other: the D-pad mode set by the first move is
// still on when the pointer is tried at the end.
TEST_F(UIPageTest, DispatchSwitchesToTheDPadAndReachesEveryWidget)
{
    QK_UIPage* page = enteredPage({{"a", 100, 50}, {"b", 300, 50}});
    QK_UIInputManager* input = QK_UIInputManager::getptr();
    // The test starts from the pointer mode; if another mode were already on, the later switch to
    // the D-pad would prove nothing.
    ASSERT_EQ(input->getInputPriority(), EInputPriority_Cursor);

    // Another player's D-pad moves nothing and keeps the pointer mode.
    page->dispatchInput(PLAYER_1, kRight, Pad_Invalid);
    EXPECT_EQ(input->getInputPriority(), EInputPriority_Cursor);
    EXPECT_EQ(focused(*page), "a");
    // Both widgets get the action, in the order they were made, although this player may not move
    // the focus.
    EXPECT_EQ(pageLog(), (std::vector<std::string>{"input:a:1", "input:b:1"}));

    pageLog().clear();
    page->dispatchInput(PLAYER_0, kRight, Pad_Invalid);
    EXPECT_EQ(input->getInputPriority(), EInputPriority_DPad);
    EXPECT_EQ(focused(*page), "b");
    // The move comes first and the widgets hear of the action after it, so a widget handling the
    // action already sees the new focus. Widget a gets the action too, although the focus has left
    // it.
    EXPECT_EQ(pageLog(), (std::vector<std::string>{"in:b:0", "input:a:0", "input:b:0"}));

    // Back: the first cell again, without focus events; the widgets still
    // get the action.
    pageLog().clear();
    page->dispatchInput(PLAYER_0, kBack, Pad_Invalid);
    EXPECT_EQ(focused(*page), "a");
    EXPECT_EQ(pageLog(), (std::vector<std::string>{"input:a:0", "input:b:0"}));

    // Blocked and paused pages take nothing.
    pageLog().clear();
    // The two ways of refusing are tried one at a time. The block is lifted again before the
    // pause, so that the second refusal can only come from the pause.
    page->m_blockInputs = 1;
    EXPECT_FALSE(page->dispatchInput(PLAYER_0, kRight, Pad_Invalid));
    page->m_blockInputs = 0;
    page->onPauseSwitch(1);
    EXPECT_FALSE(page->dispatchInput(PLAYER_0, kRight, Pad_Invalid));
    EXPECT_TRUE(pageLog().empty());

    // The pointer is ignored in D-pad mode.
    page->onPauseSwitch(0);
    // Aims at the place of b while the focus is on a, so a page that still followed the pointer
    // would have a reason to log a cursor event.
    page->dispatchCursorPosition(0, Vec3d(300.0f, 50.0f, 0.0f));
    EXPECT_TRUE(pageLog().empty());
}

// With the D-pad forbidden the page builds no grid and focuses nothing, and a direction from
// player 0 does not switch the input mode. The widgets still get the action.
TEST_F(UIPageTest, AForbiddenDPadOnlyPassesActionsOn)
{
    LoggingPage* page = makePage();
    // Has to be set before the page is entered, since that is when the grid is built. This is why
    // the page is put together by hand and not with enteredPage.
    page->m_DPadNavigationAllow = 0;
    widget({"a", 100, 50});
    widget({"b", 300, 50});
    page->onEnterBegin();
    page->onEnterEnd();
    pageLog().clear();
    EXPECT_TRUE(page->getNavigationGrid().empty());
    page->dispatchInput(PLAYER_0, kRight, Pad_Invalid);
    EXPECT_EQ(QK_UIInputManager::getptr()->getInputPriority(), EInputPriority_Cursor);
    EXPECT_EQ(page->getCurrentFocusedWidget(), nullptr);
    EXPECT_EQ(pageLog(), (std::vector<std::string>{"input:a:0", "input:b:0"}));
}

// The main page gives up the cursor while a page of a higher input level is registered, and takes
// it back once that page is gone. Both changes show after an update of the main page.
TEST_F(UIPageTest, APopupTakesTheInputLevelAndGivesItBack)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    QK_UIPage* main = enteredPage({});
    EXPECT_TRUE(main->isRegistered());
    EXPECT_EQ(main->getCursorActivationType(), CursorFirstPlayer);

    // This second page is not the one m_pageActor points to, so clearActors will not start its
    // destruction. The test does that itself in its last line.
    auto* popup = new (MemoryId::mId_Gameplay) QK_UIPage();
    popup->setInputLevel(PageInputLevel_Popup);
    Actor* popupActor = actor("popup", popup, nullptr);
    popup->onEnterBegin();
    popup->onEnterEnd();
    // An update of zero seconds is enough for the main page to notice the popup: the check does
    // not depend on time passing.
    main->Update(0.0f);
    EXPECT_EQ(main->getCursorActivationType(), CursorIgnore);
    EXPECT_EQ(popup->getCursorActivationType(), CursorFirstPlayer);

    // The popup is taken off the list without going through its exit. The main page gets the
    // cursor back because the popup is no longer registered, not because it has played an exit.
    modules->unregisterPage(popupActor);
    main->Update(0.0f);
    EXPECT_EQ(main->getCursorActivationType(), CursorFirstPlayer);

    // Leaving stops the checks and unregisters.
    main->onExitBegin();
    EXPECT_FALSE(main->isRegistered());
    EXPECT_TRUE(main->getNavigationGrid().empty());
    popup->onStartDestroy();
}

// Enters and leaves a page that has no tapes to play. It covers the fallback from backward to
// forward, the length of a timed transition, and who is told when one stops.
TEST_F(UIPageTest, TransitionsWithoutTapes)
{
    Scene scene;
    LoggingPage* page = makePage();
    auto* w = widget({"a", 100, 50});
    // The scene owns its actors.
    for (QANTest::ActorPtr& owned : m_actors)
    {
        // Ownership moves from the fixture to the scene. release() gives up the pointer without
        // freeing the actor, so clearing m_actors afterwards frees nothing and no actor is deleted
        // twice.
        owned->setScene(&scene);
        scene.m_ActorsList.push_back(owned.release());
    }
    m_actors.clear();
    // clearActors skips the page from here on, so the test calls onStartDestroy itself at its end,
    // while the modules manager still exists.
    m_pageActor = nullptr;

    // Without tapes the queries have plain answers: no transition, a duration of zero, and a null
    // player for Transition_Max.
    EXPECT_FALSE(page->hasTransition(QK_UIPage::Transition_Enter));
    EXPECT_EQ(page->getTransitionDuration(QK_UIPage::Transition_Enter), 0.0);
    EXPECT_EQ(page->getTransitionPlayer(QK_UIPage::Transition_Max), nullptr);

    // No backward enter: the forward one plays, on the widgets too.
    w->clearLabelHistory();
    // Chosen before the entry, which reads it. The widget is asked for ENTER_BACKWARD first and
    // for ENTER_FORWARD after that, and both requests are in its label history.
    page->m_flowConfig = QK_UIPage::FlowConfig_Backward;
    page->onEnterBegin();
    std::vector<std::string> labels;
    for (const String8& label : w->getLabelHistory())
        labels.emplace_back(label.cStr());
    EXPECT_EQ(labels, (std::vector<std::string>{"ENTER_BACKWARD", "ENTER_FORWARD"}));
    page->onEnterEnd();
    // A backward entry counts once: when it ends the page is set to forward again, so the next
    // entry plays forward unless it is told otherwise.
    EXPECT_EQ(page->m_flowConfig, QK_UIPage::FlowConfig_Forward);

    // The stop of a real transition goes to the page screen only; a missing
    // tape reports nothing.
    RecordingScreen first, second;
    Broadcasts broadcasts;
    QK_GameModulesManager::getptr()->registerEvent(QK_UIEventBase::GetClassCRCStatic(), &broadcasts);
    // Called before any screen is set and again after it, so a stop without a tape has to be
    // harmless in both situations and leave the screen's list empty.
    page->onStop(nullptr);
    page->setGSPage(&first);
    page->setGSPage(&second);
    EXPECT_EQ(page->getGSPage(), &first) << "the first screen keeps the page";
    page->onStop(nullptr);
    // The exit lasts 0.5 seconds and is updated twice by 0.3. After the first update 0.3 have
    // passed and nobody is told; the second reaches 0.6, past the end, and the screen hears of the
    // stop exactly once.
    page->setTransition(QK_UIPage::Transition_Exit, 0.5f);
    page->onExitBegin();
    page->Update(0.3f);
    EXPECT_TRUE(first.m_heard.empty());
    page->Update(0.3f);
    EXPECT_EQ(first.m_heard, (std::vector<std::string>{"stopped"}));
    EXPECT_TRUE(second.m_heard.empty());
    EXPECT_EQ(broadcasts.m_count, 0);
    // The listener is a local variable, while the manager lives until TearDown, so it has to be
    // taken off the list before it goes out of scope.
    QK_GameModulesManager::getptr()->unregisterEvent(QK_UIEventBase::GetClassCRCStatic(), &broadcasts);
    page->onStartDestroy();
}

// widget() has already put both widgets in the page's list. Adding a again or adding null leaves
// the count at two, and so does removing a widget the page never had. Removing a real one leaves
// the other in place.
TEST_F(UIPageTest, WidgetListKeepsEachOnce)
{
    QK_UIPage* page = makePage();
    auto* a = widget({"a", 100, 50});
    auto* b = widget({"b", 300, 50});
    page->registerWidget(a);
    page->registerWidget(nullptr);
    ASSERT_EQ(page->getWidgets().size(), 2u);
    // Has no actor and was never loaded, so removing it has to work by comparing pointers alone.
    RecordingWidget stranger;
    page->unregisterWidget(&stranger);
    EXPECT_EQ(page->getWidgets().size(), 2u);
    page->unregisterWidget(a);
    ASSERT_EQ(page->getWidgets().size(), 1u);
    EXPECT_EQ(page->getWidgets()[0], b);
}

// The page finds its back button on entry and, if told to wait, keeps it disabled until
// activateBackButton is called. The widget found differs from the other one both in its type and
// in its actor name.
TEST_F(UIPageTest, BackButtonIsTheTopLeftChangePageChild)
{
    QK_UIPage* page = makePage();
    widget({"other", 100, 50});
    auto* back = widget<QK_UIWidgetGroupMenu_ChangePage>({"ui_wdg_topleft", 60, 40});
    page->m_waitBackButton = true;
    // Drops the labels left by loading the widget, so the list at the end holds just those of the
    // entry and of the activation.
    back->clearLabelHistory();
    page->onEnterBegin();
    ASSERT_EQ(page->getBackButton(), back);
    EXPECT_FALSE(back->isEnabled()) << "hidden while the page waits";
    page->activateBackButton(1);
    EXPECT_TRUE(back->isEnabled());
    ASSERT_NE(back->getCurrentState(), nullptr);
    EXPECT_EQ(back->getCurrentState()->m_ID, ST_Enabled);
    std::vector<std::string> labels;
    for (const String8& label : back->getLabelHistory())
        labels.emplace_back(label.cStr());
    // The order and the repeated ENABLE are both part of what is expected, so a change that plays
    // the label once, or hides before disabling, fails here.
    EXPECT_EQ(labels, (std::vector<std::string>{"DISABLE", "HIDE", "ENABLE", "ENABLE"}));
}

// Writes a page's data and reads it back into another page. Values of the cursor activation from 0
// to 5 survive; anything above makes the reader report an error.
TEST_F(UIPageTest, InstanceDataRefusesUnknownCursorActivations)
{
    struct Case
    {
        u32 activation;
        bool read;
    };
    // 5 and 6 are the two sides of the limit. The largest u32 would be -1 if read as a signed
    // number and would pass a check for "below 6", so it shows that the comparison is unsigned or
    // has a lower bound too.
    const Case cases[] = {{0, true}, {2, true}, {5, true}, {6, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.activation);
        ArchiveMemory archive(false);
        {
            CSerializerObjectBinary writer;
            writer.Init(&archive, 0);
            QK_UIPage source;
            source.m_cursorActivationType = ECursorActivation(c.activation);
            // Differs from what a new page has, since pages build a grid without setting it.
            // Reading 0 back therefore shows that the field came from the archive.
            source.m_DPadNavigationAllow = 0;
            source.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        }
        ArchiveMemory input(archive.getData(), archive.getSize());
        CSerializerObjectBinary reader;
        reader.Init(&input, 0);
        QK_UIPage read;
        // Keeps the messages of an expected refusal out of the test output. It lasts until the end
        // of this case.
        LogSilencer quiet;
        read.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        EXPECT_EQ(!reader.hasError(), c.read);
        if (c.read)
        {
            EXPECT_EQ(u32(read.m_cursorActivationType), c.activation);
            EXPECT_EQ(read.m_DPadNavigationAllow, 0);
        }
    }
}

// A menu widget that writes down every state it is asked to take.
class StateLogWidget : public QK_UIWidgetGroupMenu
{
public:
    // The request is recorded before the base acts on it, so the list holds what was asked for, in
    // order, even where the widget ends up in the same state.
    void changeState(EWidgetStateID id) override
    {
        m_asked.push_back(id);
        QK_UIWidgetGroupMenu::changeState(id);
    }
    std::vector<EWidgetStateID> m_asked;
};

// Checks two duties of the page: it turns the pause off during its entry and its exit, and it
// enables or disables the tagged clip button according to the game manager and the time-out event.
// The second, untagged widget shows that other buttons are left alone.
TEST_F(UIPageTest, LiveControlKeepsThePauseOffWhileItAnimatesAndFollowsTheClipButton)
{
    QK_GameManager game;
    auto* page = new (MemoryId::mId_Gameplay) QK_UIPage_LiveControl();
    m_pageActor = actor("live", page, nullptr);
    auto* clip = widget<StateLogWidget>({"clip", 100, 100});
    clip->setTag(StringID("goAutodance"));
    auto* other = widget<StateLogWidget>({"other", 500, 100});

    // Entry and exit each hold the pause off until they end; a request made
    // by someone else stays counted.
    game.setAutodanceAllowed(0);
    page->onEnterBegin();
    EXPECT_FALSE(game.isPauseEnable());
    EXPECT_FALSE(clip->isEnabled()) << "no clip may be recorded";
    EXPECT_TRUE(other->isEnabled());
    page->onEnterEnd();
    EXPECT_TRUE(game.isPauseEnable());
    // Stands for a request from elsewhere. Counting those that hold the pause off: this call makes
    // one, onExitBegin makes two, onExitEnd goes back to one, so the pause stays off. It comes
    // back when the test withdraws its own request and the count is zero.
    game.setPauseEnable(0);
    page->onExitBegin();
    page->onExitEnd();
    EXPECT_FALSE(game.isPauseEnable()) << "the page balanced only its own requests";
    game.setPauseEnable(1);
    EXPECT_TRUE(game.isPauseEnable());

    game.setAutodanceAllowed(1);
    page->onEnterBegin();
    page->onEnterEnd();
    EXPECT_TRUE(clip->isEnabled());
    EXPECT_EQ(page->getAutodanceButtonEnable(), 1);

    // A lit button goes back to its enabled look before it is disabled.
    clip->changeState(ST_Highlighted);
    ASSERT_EQ(clip->getCurrentState()->m_ID, ST_Highlighted);
    // Forgets the requests made by the entry and by the highlight, so that the list checked below
    // holds those of the time-out alone.
    clip->m_asked.clear();
    QK_UIEventBase unrelated(QK_UIEventBase::s_ButtonValidated, ObjectRef());
    page->onEvent(&unrelated);
    EXPECT_TRUE(clip->isEnabled()) << "only the time-out disables the button";
    QK_RemoteAutodanceButtonTimeOutEvent timeout;
    page->onEvent(&timeout);
    EXPECT_EQ(clip->m_asked, (std::vector<EWidgetStateID>{ST_Enabled, ST_Disabled}));
    EXPECT_FALSE(clip->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_EQ(page->getAutodanceButtonEnable(), 0);
    page->onExitBegin();
    page->onExitEnd();
    EXPECT_TRUE(game.isPauseEnable());
}

// A plain test without the fixture, so no game manager exists for the first call, which has to
// return the ordinary animation. Creating the manager is not enough to change the answer: its
// title flag has to be set as well.
TEST(StartPage, EntersWithTheOnlineAccountLookOnlyWhenThatTitleIsOn)
{
    EXPECT_EQ(QK_UIPage_Start::getEnterAnimation(), String8("ENTER_FORWARD")) << "no game manager";
    QK_GameManager game;
    EXPECT_EQ(QK_UIPage_Start::getEnterAnimation(), String8("ENTER_FORWARD"));
    game.setVortaTitleScreenActivated(1);
    EXPECT_EQ(QK_UIPage_Start::getEnterAnimation(), String8("ENTER_FORWARD_VORTA"));
}

TEST_F(UIPageTest, PopupAnimationsByKind)
{
    struct Row
    {
        PopupType type;
        const char* enter;
        const char* exit;
    };
    // Some kinds share a pair of animations, and the two how-to kinds with pictures differ on
    // entry but leave with the plain exit. The names come from the kind alone, so no page is
    // needed to ask for them.
    const Row rows[] = {
        {Popup_Generic_Start, "ENTER_FORWARD", "EXIT_FORWARD"},
        {Popup_NoButton, "ENTER_FORWARD_WAIT", "EXIT_FORWARD_WAIT"},
        {Popup_OneButton, "ENTER_FORWARD_ONE_BUTTON", "EXIT_FORWARD_ONE_BUTTON"},
        {Popup_TwoButtons, "ENTER_FORWARD", "EXIT_FORWARD"},
        {Popup_Journey_PressA, "ENTER_FORWARD_TEXT_ONLY", "EXIT_FORWARD_TEXT_ONLY"},
        {Popup_Journey_OneButton, "ENTER_FORWARD_WELCOME", "EXIT_FORWARD_WELCOME"},
        {Popup_Journey_TwoButtons, "ENTER_FORWARD_2_BUTTONS", "EXIT_FORWARD_2_BUTTONS"},
        {Popup_Journey_TwoButtonsWithHighlightedOne, "ENTER_FORWARD_DANCERCARD", "EXIT_FORWARD_DANCERCARD"},
        {Popup_Journey_PressA_Congrats, "ENTER_FORWARD_UNLOCK", "EXIT_FORWARD_UNLOCK"},
        {Popup_Journey_PressA_Gift, "ENTER_FORWARD_REWARD", "EXIT_FORWARD_REWARD"},
        {Popup_Journey_Event, "ENTER_FORWARD_EVENT", "EXIT_FORWARD_EVENT"},
        {Popup_Howto_Simple, "ENTER_FORWARD_X1", "EXIT_FORWARD"},
        {Popup_Howto_Triptic, "ENTER_FORWARD_X3", "EXIT_FORWARD"},
        {Popup_Howto_End, "ENTER_FORWARD", "EXIT_FORWARD"},
    };
    for (const Row& row : rows)
    {
        EXPECT_STREQ(QK_UIPage_Popup::getEnterAnimation(row.type), row.enter) << row.type;
        EXPECT_STREQ(QK_UIPage_Popup::getExitAnimation(row.type), row.exit) << row.type;
    }
}

TEST_F(UIPageTest, APopupShowsTheScreensPopupAndReportsItsButton)
{
    Scene scene;
    // Puts the actor in the scene's list without giving it away: m_actors still owns it. The texts
    // and pictures below are not bound under the page, so the scene is where the page can find
    // them, by their actor names.
    auto inScene = [&](Actor* a) {
        a->setScene(&scene);
        scene.m_PickableList.push_back(a);
        return a;
    };
    auto* popup = new (MemoryId::mId_Gameplay) QK_UIPage_Popup();
    EXPECT_EQ(popup->getInputLevel(), PageInputLevel_Popup);
    EXPECT_TRUE(popup->m_restoreCursors);
    m_pageActor = inScene(actor("UI_PAG_Popups", popup, nullptr));
    auto text = [&](const char* name) {
        auto* box = new (MemoryId::mId_Gameplay) UITextBox();
        inScene(actor(name, box, nullptr));
        return box;
    };
    UITextBox* content = text("UI_Popup_txt_Content");
    UITextBox* title = text("UI_Page_Title");
    UITextBox* images[3] = {text("UI_TEXT_Image_1"), text("UI_TEXT_Image_2"), text("UI_TEXT_Image_3")};
    UITextBox* oneImage = text("UI_TXT_one_image");
    // The how-to layout's pictures: one large, three small.
    auto picture = [&](const char* name) {
        auto* quad = new (MemoryId::mId_Gameplay) MaterialGraphicComponent();
        inScene(actor(name, quad, nullptr));
        quad->onActorLoaded(HotReloadType_None);
        return quad;
    };
    MaterialGraphicComponent* large = picture("ui_popups_howto_image");
    MaterialGraphicComponent* small[3] = {picture("ui_popups_howto_image_small_1"),
                                          picture("ui_popups_howto_image_small_2"),
                                          picture("ui_popups_howto_image_small_3")};
    // An actor without any component is enough, because the page tells the buttons apart by their
    // actor.
    Actor* button2 = inScene(actor("ui_menu_popup_button_2", nullptr, nullptr));

    QK_GS_Popups screen;
    popup->setGSPage(&screen);
    // Untouched, a request is a one-button popup with placeholder texts.
    popup->onEnterBegin();
    EXPECT_EQ(popup->m_params.m_type, Popup_OneButton);
    EXPECT_EQ(content->getText(), String8("Set a Popup Message"));
    EXPECT_EQ(popup->m_params.m_buttons[0], String8("Left_But"));
    EXPECT_EQ(popup->m_params.m_buttons[1], String8("Right_But"));
    EXPECT_TRUE(popup->isRegistered());
    EXPECT_EQ(popup->m_blockInputs, 1) << "no input until the entry has played";
    popup->onEnterEnd();
    EXPECT_EQ(popup->m_blockInputs, 0);

    // The chosen button goes to the screen, which answers with its id.
    popup->OnButtonClick(nullptr, 0);
    // A click without a button is ignored: the screen still has no valid answer.
    EXPECT_FALSE(screen.getLastButtonClicked().isValid());
    popup->OnButtonClick(button2, 0);
    EXPECT_EQ(screen.getLastButtonClicked(), StringID(QK_GS_Popups::s_button2Id));
    // The page keeps the choice just long enough to hand it over, so an old answer cannot be taken
    // for a new one.
    EXPECT_TRUE(popup->m_lastButtonClicked.isEmpty());

    // Leaving keeps the page registered, inputs blocked, until its exit ends.
    popup->onExitBegin();
    EXPECT_TRUE(popup->isRegistered());
    EXPECT_EQ(popup->m_blockInputs, 1);
    popup->onExitEnd();
    EXPECT_FALSE(popup->isRegistered());

    // A two-button popup shows its message, not its title.
    QK_PopupParams quit;
    quit.m_type = Popup_TwoButtons;
    quit.m_title = "Leave";
    quit.m_message = "Quit the song?";
    // The request has to be on the screen before the page is entered, since the entry takes its
    // kind and texts from there.
    screen.setCurrentPopupParams(quit);
    popup->onEnterBegin();
    EXPECT_EQ(content->getText(), String8("Quit the song?"));
    EXPECT_TRUE(title->getText().isEmpty());
    popup->onExitBegin();
    popup->onExitEnd();

    // A how-to triptych splits its message over the three picture texts.
    struct Split
    {
        const char* message;
        const char* parts[3];
    };
    // The bar separates the parts, and there are three texts to fill. "one|two|three|four" fills
    // them with the first three and drops "four". A bar at the start counts as well, so the x of
    // "|x" goes to the second text and not the first.
    const Split splits[] = {
        {"a|b", {"a", "b", ""}},
        {"one|two|three|four", {"one", "two", "three"}},
        {"solo", {"solo", "", ""}},
        {"|x", {"", "x", ""}},
        {"", {"", "", ""}},
    };
    for (const Split& split : splits)
    {
        SCOPED_TRACE(split.message);
        QK_PopupParams howto;
        howto.m_type = Popup_Howto_Triptic;
        howto.m_title = "How to";
        howto.m_message = split.message;
        // Filled before each entry, so a text that the page forgets to write shows up as "stale"
        // instead of passing by chance.
        for (UITextBox* image : images)
            image->setText(String8("stale"), 0);
        screen.setCurrentPopupParams(howto);
        popup->onEnterBegin();
        EXPECT_EQ(title->getText(), String8("How to"));
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(images[n]->getText(), String8(split.parts[n])) << n;
        popup->onExitBegin();
        popup->onExitEnd();
    }

    // Both how-to kinds share the layout: each shows its own pictures and
    // leaves no text of the other kind behind.
    struct Kind
    {
        PopupType type;
        f32 large, small;
        const char* one;
        const char* parts;
    };
    // Goes from the triptych to the single picture and back, so each layout is entered after the
    // other and has to undo what the other left. The images that belong to the kind get an alpha
    // of 1 and the others 0.
    const Kind kinds[] = {
        {Popup_Howto_Triptic, 0.0f, 1.0f, "", "a|b|c"},
        {Popup_Howto_Simple, 1.0f, 0.0f, "Hold the remote", ""},
        {Popup_Howto_Triptic, 0.0f, 1.0f, "", "a|b|c"},
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.type);
        QK_PopupParams howto;
        howto.m_type = kind.type;
        howto.m_message = kind.type == Popup_Howto_Simple ? kind.one : kind.parts;
        screen.setCurrentPopupParams(howto);
        popup->onEnterBegin();
        EXPECT_EQ(large->m_alpha, kind.large);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(small[n]->m_alpha, kind.small) << n;
        EXPECT_EQ(oneImage->getText(), String8(kind.one));
        EXPECT_EQ(images[0]->getText(), String8(kind.type == Popup_Howto_Simple ? "" : "a"));
        popup->onExitBegin();
        popup->onExitEnd();
    }

    // Driven by another screen the page is an ordinary one: no texts.
    QK_GS_Page other;
    content->setText(String8("kept"), 0);
    popup->setGSPage(&other);
    popup->onEnterBegin();
    EXPECT_EQ(content->getText(), String8("kept"));
    popup->onExitBegin();
    popup->onExitEnd();
    // The screens are local variables, so the page lets go of its screen before they end. The
    // actors are freed next, and the scene's list is emptied last because it would otherwise keep
    // pointers to them.
    popup->setGSPage(nullptr);
    clearActors();
    scene.m_PickableList.clear();
}

// First checks which buttons each kind enables, then who may answer. Entering the page again for
// each kind has to switch a button off as well as on, since the same two widgets are used
// throughout.
TEST_F(UIPageTest, APopupShowsTheButtonsOfItsKindAndTakesOnlyTheMainPlayersAnswer)
{
    Scene scene;
    auto* popup = new (MemoryId::mId_Gameplay) QK_UIPage_Popup();
    m_pageActor = actor("UI_PAG_Popups", popup, nullptr);
    QK_UIWidgetGroupMenu* buttons[2] = {widget<QK_UIWidgetGroupMenu>({"ui_menu_popup_button_1", 400, 470}),
                                        widget<QK_UIWidgetGroupMenu>({"ui_menu_popup_button_2", 870, 470})};
    // The buttons are bound under the page and also listed in the scene, before the page is
    // entered for the first time.
    for (Actor* a : {m_pageActor, buttons[0]->GetActor(), buttons[1]->GetActor()})
    {
        a->setScene(&scene);
        scene.m_PickableList.push_back(a);
    }
    QK_GS_Popups screen;
    popup->setGSPage(&screen);
    // A kind shows its own buttons only, whatever captions the request holds.
    struct Row
    {
        PopupType type;
        bool first;
        bool second;
    };
    const Row rows[] = {
        {Popup_NoButton, false, false},
        {Popup_OneButton, true, false},
        {Popup_TwoButtons, true, true},
    };
    for (const Row& row : rows)
    {
        QK_PopupParams params;
        params.m_type = row.type;
        params.m_buttons[0] = "OK";
        params.m_buttons[1] = "Cancel";
        screen.setCurrentPopupParams(params);
        popup->onEnterBegin();
        EXPECT_EQ(buttons[0]->isEnabled(), row.first) << row.type;
        EXPECT_EQ(buttons[1]->isEnabled(), row.second) << row.type;
        popup->onExitBegin();
        popup->onExitEnd();
    }

    // A one-button message: only the main player answers, by a click or by
    // A, which chooses the only button.
    QK_PopupParams lost;
    lost.m_type = Popup_OneButton;
    lost.m_buttons[0] = "Continue";
    screen.setCurrentPopupParams(lost);
    popup->onEnterBegin();
    popup->onEnterEnd();
    const StringID confirm(QK_UIPage_Popup::s_confirmActionId);
    // The other player tries both ways first. After player 0's answer the screen would already
    // hold a valid button, and a wrongly accepted answer could no longer be seen.
    popup->OnButtonClick(buttons[0]->GetActor(), u32(PLAYER_1));
    popup->dispatchInput(PLAYER_1, confirm, PadType(0));
    EXPECT_FALSE(screen.getLastButtonClicked().isValid()) << "another player answered";
    EXPECT_TRUE(popup->dispatchInput(PLAYER_0, confirm, PadType(0)));
    EXPECT_EQ(screen.getLastButtonClicked(), StringID(QK_GS_Popups::s_button1Id));
    popup->onExitBegin();
    popup->onExitEnd();
    popup->setGSPage(nullptr);
    clearActors();
    scene.m_PickableList.clear();
}

// A picture of the Popup cache as a test holds it: settled at once, its
// actor showing the given texture.
class HeldPicture : public QK_MenuAsset
{
public:
    // Holds an actor made by the test where a loaded picture would have its own. Nothing is
    // loaded, so the test sets the status itself to say when the picture is ready.
    explicit HeldPicture(Actor* actor) : QK_MenuAsset(MenuAssetType_Popup, nullptr, StringID(), MenuAssetMode_AsyncLoad)
    {
        m_actor = actor;
    }
    ~HeldPicture() override { m_actor = nullptr; } // the fixture frees the actor
    bool init(const MenuAssetDesc&) override { return true; }
};

// Pictures are copied to the page once all those requested have settled: the first to the first
// small image, the second to the second. A slot without a picture leaves its image alone.
TEST_F(UIPageTest, ATriptychPatchesTheSmallPicturesItHasAndLeavesTheOthers)
{
    Scene scene;
    auto inScene = [&](Actor* a) {
        a->setScene(&scene);
        scene.m_PickableList.push_back(a);
        return a;
    };
    auto* popup = new (MemoryId::mId_Gameplay) QK_UIPage_Popup();
    m_pageActor = inScene(actor("UI_Page_Howto", popup, nullptr));
    // Textures only compared by handle: no resource is ever touched.
    alignas(8) unsigned char handles[4][8] = {};
    // Makes a handle from an address in the array above. The four addresses differ, which is
    // enough to compare textures, but there is no resource behind them, so they must be taken off
    // the components before these are destroyed.
    auto texture = [&](int n) { return ResourceID(reinterpret_cast<Resource*>(handles[n])); };
    MaterialGraphicComponent* small[3];
    for (int n = 0; n < 3; ++n)
    {
        small[n] = new (MemoryId::mId_Gameplay) MaterialGraphicComponent();
        small[n]->setTexture(texture(3)); // what the page shows before
        const std::string name = "ui_popups_howto_image_small_" + std::to_string(n + 1);
        inScene(actor(name.c_str(), small[n], nullptr));
    }
    // Two pictures came; the third could not be given (an empty slot).
    Actor* sources[2];
    MaterialGraphicComponent* pictures[2];
    for (int n = 0; n < 2; ++n)
    {
        pictures[n] = new (MemoryId::mId_Gameplay) MaterialGraphicComponent();
        pictures[n]->setTexture(texture(n));
        sources[n] = actor(n ? "picture_2" : "picture_1", pictures[n], nullptr);
    }
    // Declared before the screen, so the screen is destroyed first. Its list of pictures has to be
    // emptied by then, because these objects belong to the test.
    HeldPicture first(sources[0]), second(sources[1]);

    QK_GS_Popups screen;
    // Tells the screen which page actor to patch, under the page's name.
    screen.m_relatedPages.insert(StringID("UI_Page_Howto"), m_pageActor);
    QK_PopupParams howto;
    howto.m_type = Popup_Howto_Triptic;
    screen.setCurrentPopupParams(howto);
    screen.m_assets.push_back(&first);
    screen.m_assets.push_back(&second);
    // The null keeps the third place: a picture's position in this list is the number of the small
    // image it goes to.
    screen.m_assets.push_back(nullptr);
    auto diffuse = [&](int n) { return small[n]->getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE); };

    // Nothing moves before every picture has settled.
    first.addClient(&screen);
    first.m_status = MenuAssetStatus_Ready;
    // If both notices about the first picture were counted they would add up to two, the number of
    // real pictures here, and the screen would take itself for ready with the second still on its
    // way.
    screen.assetNotify(&first);
    screen.assetNotify(&first); // a second notice counts once
    EXPECT_FALSE(screen.areAssetsReady());
    // Called too early on purpose: the small image has to keep the texture it had.
    screen.patchAssets();
    EXPECT_EQ(diffuse(0), texture(3));

    second.addClient(&screen);
    second.m_status = MenuAssetStatus_Ready;
    screen.assetNotify(&second);
    ASSERT_TRUE(screen.areAssetsReady());
    screen.patchAssets();
    EXPECT_EQ(diffuse(0), texture(0));
    EXPECT_EQ(diffuse(1), texture(1));
    EXPECT_EQ(diffuse(2), texture(3)) << "the third small picture is left as it was";

    // A single how-to picture goes to the large image only.
    small[0]->setTexture(texture(3));
    // The pictures stay as they are and the kind changes. This scene has no large image, so the
    // patch also has to cope with not finding one.
    howto.m_type = Popup_Howto_Simple;
    screen.setCurrentPopupParams(howto);
    screen.patchAssets();
    EXPECT_EQ(diffuse(0), texture(3));

    screen.m_assets.clear();
    screen.m_relatedPages.clear();
    // Empties the handles made from plain addresses before the components go, so that their
    // destruction has no resource to release.
    for (MaterialGraphicComponent* c : small)
        c->setTexture(ResourceID());
    for (MaterialGraphicComponent* c : pictures)
        c->setTexture(ResourceID());
    clearActors();
    scene.m_PickableList.clear();
}

// The battle's transition page takes its side from the call and shows the
// winner's coach only if that picture was ready when the battle called it.
TEST_F(UIPageTest, TheBattleTransitionShowsTheWinnersCoachOnlyIfReadyAtTheCall)
{
    // Three distinct handles: 0 and 1 for the two coaches, 2 for what the page shows before the
    // battle calls it. They are only ever compared.
    alignas(8) unsigned char handles[3][8] = {};
    auto texture = [&](int n) { return ResourceID(reinterpret_cast<Resource*>(handles[n])); };
    auto* page = new (MemoryId::mId_Gameplay) QK_UIPage_Transition_Battle();
    m_pageActor = actor("ui_menu_page_battle_transition", page, nullptr);
    auto* shown = new (MemoryId::mId_Gameplay) MaterialGraphicComponent();
    shown->setTexture(texture(2));
    // The page's own picture, bound under it with the name the page declares for it. The coaches'
    // pictures are on separate actors, so a change seen here has to come from the page copying a
    // texture.
    actor(QK_UIPage_Transition_Battle::COACH_PICTURE, shown, m_pageActor);
    MaterialGraphicComponent* faces[2];
    for (int n = 0; n < 2; ++n)
    {
        faces[n] = new (MemoryId::mId_Gameplay) MaterialGraphicComponent();
        faces[n]->setTexture(texture(n));
    }
    HeldPicture coach1(actor("coach_1", faces[0], nullptr)), coach2(actor("coach_2", faces[1], nullptr));
    // The slot is the side: winner 0 shows the picture in slot 0, and any other winner the one in
    // slot 1.
    page->m_assetCoach[0] = &coach1;
    page->m_assetCoach[1] = &coach2;
    auto diffuse = [&] { return shown->getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE); };
    auto call = [&](u32 winner) {
        QK_GameModuleEvent_Battle_Call_TransitionPage event;
        event.m_winingCoach = winner;
        page->onEvent(&event);
    };

    // Coach 2's picture is not in yet: its side wins, and nothing is shown,
    // not even once the picture comes.
    coach1.addClient(page);
    coach1.m_status = MenuAssetStatus_Ready;
    page->assetNotify(&coach1);
    // The first coach's picture is ready, but the winner is the second, whose picture is not. The
    // page must not show the wrong coach just because that one is at hand.
    call(7);
    EXPECT_EQ(page->m_winningCoach, COACH_1) << "any winner but 0 is the second coach";
    EXPECT_EQ(diffuse(), texture(2));
    coach2.addClient(page);
    coach2.m_status = MenuAssetStatus_Ready;
    page->assetNotify(&coach2);
    // The choice is made at the call and not looked at again, so a picture that comes late changes
    // nothing until the battle calls the page once more.
    EXPECT_EQ(diffuse(), texture(2));
    // The next calls find both ready.
    call(0);
    EXPECT_EQ(page->m_winningCoach, COACH_0);
    EXPECT_EQ(diffuse(), texture(0));
    call(1);
    EXPECT_EQ(diffuse(), texture(1));
    page->m_assetCoach[0] = page->m_assetCoach[1] = nullptr; // held by the test, not the manager
    clearActors();
}

} // namespace QK_UIPageTestImpl
