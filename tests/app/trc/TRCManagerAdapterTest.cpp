/*
 * Exercises the queue of system message boxes, and the menu pages that carry them, with frames
 * stepped by hand. The fixture swaps in its own menu manager, game manager and adapter, and fills
 * the table of box kinds the adapter builds from. Tests add boxes by context, let an update choose
 * and show one, then answer it through its page or kill it, and read back the hides, builds and
 * judged results the adapter recorded. File results reach the same adapter through a global hook
 * that its initialisation installs. The last test leaves the queue out and turns pad presses into
 * answers on the top page.
 */
#include "core/file/File.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/singleton/Singletons.h"
#include "engine/trc/TRCMessages.h"
#include "engine/trc/TRCTask.h"
#include "engine/ui/UIMenuItem.h"
#include "engine/ui/UIMessagePage.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "gameplay/Managers/GameManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Builds a one-button box for every context it knows, with the display
// priority and duplicate rule of its table; records every hide with its delay.
class QueueAdapter : public TRCManagerAdapter
{
public:
    struct Kind
    {
        DisplayPriority priority = Normal;
        bool duplicable = false;
        SystemPriority system = NormalPriority;
    };

    explicit QueueAdapter(TRCManagerAdapter* previous) : m_previous(previous) {}
    // Runs before the base destructor, so the earlier manager is current again by the time the
    // base part is torn down. A test can therefore nest an adapter in a block and fall back to the
    // fixture's one.
    ~QueueAdapter() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }

    // Counts first and looks up after, so a context without a kind still raises builds although it
    // yields null. An add that leaves builds unchanged was therefore turned down before any build.
    TRCMessage_Base* internal_buildAndAddMessage(ErrorContext context) override
    {
        ++builds;
        auto kind = kinds.find(context);
        if (kind == kinds.end())
            return nullptr;
        TRCMessage_OneButton* box = new (MemoryId::mId_TRC) TRCMessage_OneButton(context, 0);
        box->m_displayPriority = kind->second.priority;
        box->m_canBeDupplicated = kind->second.duplicable ? 1 : 0;
        box->m_systemPriority = kind->second.system;
        // The one-shot parameter doubles as the controller id, which is how the duplicates test
        // gives two boxes of one context different controllers.
        box->m_playerControllerId = m_u32_customParam;
        return box;
    }
    void internal_hideCurrentMessage(f32 delay) override
    {
        hides.push_back({getCurrentMessage() ? getCurrentMessage()->m_ErrorContext : GenericContexte, delay});
        TRCManagerAdapter::internal_hideCurrentMessage(delay);
    }
    int isGamePaused() const override { return GameManager::s_instance && GameManager::s_instance->m_isInPause; }
    int canPauseGameForMessage() const override { return 1; }
    int checkIOError(ErrorContext context, int& result) override
    {
        // Stored before result is overwritten, so judged keeps the incoming value: with rewriteTo
        // at -42, a 5 is logged as 5 and handed back as -42.
        judged.push_back({context, result});
        result = rewriteTo;
        return 0;
    }

    struct Hide
    {
        ErrorContext context;
        f32 delay;
    };
    std::map<ErrorContext, Kind> kinds;
    std::vector<Hide> hides;
    std::vector<std::pair<ErrorContext, int>> judged;
    int rewriteTo = -1;
    u32 builds = 0;

private:
    TRCManagerAdapter* m_previous;
};

class CountingTask : public TRCTask
{
public:
    explicit CountingTask(u32* deaths) : m_deaths(deaths) {}
    ~CountingTask() override { ++*m_deaths; }

private:
    u32* m_deaths;
};

// The game's manager lets system messages show; the generic one leaves that
// to a game screen, and there is none here.
class MessagesAllowedGame : public GameManager
{
public:
    int canDisplayTRCMessages() override { return 1; }
};

// Members are built in declaration order: the previous pointers are read before menus and adapter
// exist, so they really hold the earlier managers. Destruction runs the other way, so the adapter
// goes before the menus it shows boxes on.
class TRCManagerAdapterTest : public ::testing::Test
{
protected:
    TRCManagerAdapterTest()
        : previousMenus(UIMenuManager::getptr()), previousGame(GameManager::s_instance),
          adapter(TRCManagerAdapter::getptr()), savedFrame(Singletons::get()->m_currentFrame)
    {
        menus.become_singleton();
        for (const char* page : {"menuGeneric0Button", "menuGeneric1Buttons", "menuGeneric2Buttons"})
            menus.registerMessagePage(StringID(page))->addItem(StringID("button1"));
        game = new (MemoryId::mId_Gameplay) MessagesAllowedGame();
        // Four contexts share the default kind, which gives the tests ties to order. The two High
        // ones differ in whether duplicates are allowed, and Gen_CustomText1Button alone has a
        // raised system priority, for the loading-screen case.
        adapter.kinds = {{Pad_DisconnectingDuringGameplay, {}},
                         {Sav_ReadFiles, {}},
                         {MIC_FatalError, {}},
                         {Pad_ExtensionNunchukDetected, {High, true}},
                         {Pad_LowBattery, {High}},
                         {Net_ConnectionInProgress, {}},
                         {Gen_CustomText1Button, {Normal, false, HighPriority}}};
        // Needed before the first add: an adapter without init() answers null to addMessage() and
        // leaves its parameters untouched.
        adapter.init();
    }
    ~TRCManagerAdapterTest() override
    {
        // The game goes while menus and adapter still exist, since members are destroyed after
        // this body. s_instance is written after the delete, so it cannot keep pointing at the
        // deleted game.
        deleteCategory(game);
        GameManager::s_instance = previousGame;
        if (previousMenus)
            previousMenus->become_singleton();
        Singletons::get()->m_currentFrame = savedFrame;
    }

    // One frame: the menus read input, then the adapter updates.
    void frame()
    {
        ++Singletons::get()->m_currentFrame;
        adapter.update(1.0f / 60.0f);
    }
    bool shown(ErrorContext context) const
    {
        const TRCMessage_Base* box = adapter.getCurrentMessage();
        return box && box->m_ErrorContext == context && adapter.isDisplayingError() &&
               menus.isDisplayMessagePage(box->m_baseName);
    }
    // Answers the shown box's button the frame after it appeared.
    void answerShown()
    {
        // Needs a current box. The page is fetched now because the second frame below may delete
        // the box, and its name with it.
        UIMessagePage* menu = menus.getMessagePage(adapter.getCurrentMessage()->m_baseName);
        ASSERT_NE(menu, nullptr);
        // Gives the box a whole frame on screen before the press. The update after validate() is
        // the one that collects the answer and closes the box, so a call costs two frames.
        frame();
        menu->validate(StringID("button1"));
        frame();
    }

    UIMenuManager* previousMenus;
    GameManager* previousGame;
    UIMenuManager menus;
    GameManager* game = nullptr;
    QueueAdapter adapter;
    u32 savedFrame;
};

// Adding A, B, C shows A, C, B: the first takes the empty place, and after it the newest waiting
// box of equal priority is picked.
TEST_F(TRCManagerAdapterTest, EqualPrioritiesShowTheFirstThenTheLastAdded)
{
    const ErrorContext added[] = {Pad_DisconnectingDuringGameplay, Sav_ReadFiles, MIC_FatalError};
    for (ErrorContext context : added)
        ASSERT_NE(adapter.addMessage(context), nullptr);
    std::vector<ErrorContext> order;
    for (u32 i = 0; i < 3; ++i)
    {
        frame();
        ASSERT_TRUE(adapter.isDisplayingError());
        order.push_back(adapter.getCurrentMessage()->m_ErrorContext);
        answerShown();
    }
    const std::vector<ErrorContext> expected = {Pad_DisconnectingDuringGameplay, MIC_FatalError, Sav_ReadFiles};
    EXPECT_EQ(order, expected);
    frame();
    EXPECT_EQ(adapter.getCurrentMessage(), nullptr);
    EXPECT_EQ(adapter.m_lastErrorContext, Sav_ReadFiles);
}

// The swap happens within addMessage(), before any update, because High outranks Normal. The
// displaced box is not destroyed: it goes back to waiting, and the same object is shown again once
// the High one is answered.
TEST_F(TRCManagerAdapterTest, HigherDisplayPriorityPreemptsAtOnceAndTheHiddenBoxComesBack)
{
    adapter.addMessage(Sav_ReadFiles);
    frame();
    ASSERT_TRUE(shown(Sav_ReadFiles));
    TRCMessage_Base* low = adapter.getCurrentMessage();

    adapter.addMessage(Pad_LowBattery);
    // Hidden inside the add, without a delay, and back to waiting.
    ASSERT_EQ(adapter.hides.size(), 1u);
    EXPECT_EQ(adapter.hides[0].context, Sav_ReadFiles);
    EXPECT_EQ(adapter.hides[0].delay, 0.0f);
    EXPECT_TRUE(low->isWaiting());
    EXPECT_EQ(adapter.getCurrentMessage()->m_ErrorContext, Pad_LowBattery);
    frame();
    EXPECT_TRUE(shown(Pad_LowBattery));

    answerShown();
    frame();
    EXPECT_TRUE(shown(Sav_ReadFiles));
    EXPECT_EQ(adapter.getCurrentMessage(), low);

    // A lower or equal priority never pre-empts.
    adapter.addMessage(MIC_FatalError);
    EXPECT_EQ(adapter.getCurrentMessage(), low);
}

TEST_F(TRCManagerAdapterTest, DuplicatesAreRefusedExceptPerControllerWhenAllowed)
{
    struct Case
    {
        const char* what;
        ErrorContext context;
        bool showFirst;
        u32 firstController;
        u32 secondController;
        bool secondAccepted;
    };
    // A context without duplicates is refused whether the first box waits or shows. A duplicable
    // one is refused only against a waiting box with the same controller: 1 and 2 may both wait,
    // and 1 may wait while 1 is shown.
    const Case cases[] = {
        {"waiting, no duplicates", Sav_ReadFiles, false, 0, 0, false},
        {"shown, no duplicates", Sav_ReadFiles, true, 0, 0, false},
        {"waiting duplicable, same controller", Pad_ExtensionNunchukDetected, false, 1, 1, false},
        {"waiting duplicable, other controller", Pad_ExtensionNunchukDetected, false, 1, 2, true},
        {"shown duplicable, same controller", Pad_ExtensionNunchukDetected, true, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        QueueAdapter fresh(TRCManagerAdapter::getptr());
        fresh.kinds = adapter.kinds;
        fresh.init();
        // Something shown keeps the first box waiting when asked.
        if (!c.showFirst)
            fresh.addMessage(Pad_LowBattery);
        fresh.m_u32_customParam = c.firstController;
        ASSERT_NE(fresh.addMessage(c.context), nullptr) << c.what;
        if (c.showFirst)
            fresh.update(0.0f);
        fresh.m_u32_customParam = c.secondController;
        // A difference is needed since earlier adds count too: in the first row the filler and the
        // first box make 2, and a refusal must leave it at 2.
        const u32 buildsBefore = fresh.builds;
        EXPECT_EQ(fresh.addMessage(c.context) != nullptr, c.secondAccepted) << c.what;
        // A refused duplicate is never even built.
        EXPECT_EQ(fresh.builds - buildsBefore, c.secondAccepted ? 1u : 0u) << c.what;
        EXPECT_EQ(fresh.m_u32_customParam, 0xFFFFFFFFu) << c.what;
    }
}

TEST_F(TRCManagerAdapterTest, OneShotParametersAreResetByEveryAddPastTheEnableTest)
{
    // Static: the task handed to the box dies with the fixture.
    static u32 taskDeaths;
    taskDeaths = 0;
    struct Case
    {
        const char* what;
        ErrorContext context;
        bool enabled;
        bool reset;
        bool built;
    };
    // The order matters: the second row is a duplicate only because the first left Sav_ReadFiles
    // queued. IO_ReadingFile has no entry in kinds, so nothing is built, yet the parameters are
    // still cleared. The disabled row stops before they are touched.
    const Case cases[] = {
        {"built", Sav_ReadFiles, true, true, true},
        {"refused duplicate", Sav_ReadFiles, true, true, false},
        {"no builder for the context", IO_ReadingFile, true, true, false},
        {"disabled", MIC_FatalError, false, false, false},
    };
    for (const Case& c : cases)
    {
        c.enabled ? adapter.enableMessagesListener() : adapter.disableMessagesListener();
        adapter.m_u32_customParam = 7;
        adapter.m_pTaskCaller = new (MemoryId::mId_TRC) CountingTask(&taskDeaths);
        TRCTask* task = adapter.m_pTaskCaller;
        TRCMessage_Base* box = adapter.addMessage(c.context);
        EXPECT_EQ(box != nullptr, c.built) << c.what;
        EXPECT_EQ(adapter.m_u32_customParam, c.reset ? 0xFFFFFFFFu : 7u) << c.what;
        EXPECT_EQ(adapter.m_pTaskCaller == nullptr, c.reset) << c.what;
        if (box)
        {
            // The box took the parameters; it needs no pause until its raiser says so.
            EXPECT_EQ(box->m_customParameter, 7u);
            EXPECT_EQ(box->m_pTaskCaller, task);
            EXPECT_EQ(box->m_needPause, 0);
        }
        if (!c.reset)
        {
            // A disabled add leaves the task with the caller, so it is freed here. Of the four
            // tasks the first lives on in its box; the duplicate's, the one without a builder and
            // this one make the 3 deaths counted below.
            deleteCategory(adapter.m_pTaskCaller);
            adapter.m_pTaskCaller = nullptr;
        }
    }
    // Every task was either handed to a box or released, never lost.
    EXPECT_EQ(taskDeaths, 3u);
    adapter.enableMessagesListener();
}

// The delay depends on what comes after the closing box: 0 when the queue is empty,
// HIDE_DELAY_WHEN_FOLLOWED when another waits. Net_ConnectionInProgress gets the delay even when
// alone.
TEST_F(TRCManagerAdapterTest, ClosingHidesWithADelayOnlyWhenAnotherBoxFollows)
{
    struct Case
    {
        const char* what;
        std::vector<ErrorContext> queue;
        f32 firstCloseDelay;
    };
    const Case cases[] = {
        {"last box", {Sav_ReadFiles}, 0.0f},
        {"another waits", {Sav_ReadFiles, MIC_FatalError}, TRCManagerAdapter::HIDE_DELAY_WHEN_FOLLOWED},
        {"connection in progress, alone", {Net_ConnectionInProgress}, TRCManagerAdapter::HIDE_DELAY_WHEN_FOLLOWED},
    };
    for (const Case& c : cases)
    {
        QueueAdapter fresh(TRCManagerAdapter::getptr());
        fresh.kinds = adapter.kinds;
        fresh.init();
        // The menus outlive the row. The second and third rows expect the same delay, so a value
        // left from the second would hide a missing write in the third.
        menus.m_delayRefreshMaskTime = 0.0;
        for (ErrorContext context : c.queue)
            fresh.addMessage(context);
        fresh.update(0.0f);
        fresh.killCurrentMessage();
        ASSERT_EQ(fresh.hides.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(fresh.hides[0].delay, c.firstCloseDelay) << c.what;
        EXPECT_DOUBLE_EQ(menus.m_delayRefreshMaskTime, f64(c.firstCloseDelay)) << c.what;
        EXPECT_EQ(fresh.m_lastErrorContext, c.queue[0]) << c.what;
    }
}

TEST_F(TRCManagerAdapterTest, PausesTheGameForABoxThatNeedsItAndResumesAfter)
{
    TRCMessage_Base* box = adapter.addMessage(MIC_FatalError);
    ASSERT_NE(box, nullptr);
    // Set between the add and the first update, because the pause is taken when the box is shown.
    box->m_needPause = 1;
    frame();
    ASSERT_TRUE(shown(MIC_FatalError));
    EXPECT_EQ(game->getCurrentPauseLevel(), GamePauseLevel_MENU);
    EXPECT_EQ(adapter.m_hasPausedTheGame, 1);

    answerShown();
    EXPECT_EQ(adapter.getCurrentMessage(), nullptr);
    // Closing the box does not resume the game. It only notes that a resume is due, and the next
    // update, finding no box to show, carries it out and clears both flags.
    EXPECT_EQ(adapter.m_unpauseGameIfCantShow, 1);
    frame();
    EXPECT_EQ(game->getCurrentPauseLevel(), GamePauseLevel_NONE);
    EXPECT_EQ(adapter.m_hasPausedTheGame, 0);
    EXPECT_EQ(adapter.m_unpauseGameIfCantShow, 0);
}

TEST_F(TRCManagerAdapterTest, DisplayGateWaitsForLoadingAndPause)
{
    struct Case
    {
        const char* what;
        ErrorContext context;
        bool loading;
        bool paused;
        bool needPause;
        bool overPause;
        bool shows;
    };
    // Loading holds back a box of normal system priority but not Gen_CustomText1Button. A paused
    // game holds back only a box that needs a pause itself and may not lie over the pause menu;
    // changing either flag lets it show.
    const Case cases[] = {
        {"free", Sav_ReadFiles, false, false, true, false, true},
        {"loading screen", Sav_ReadFiles, true, false, false, false, false},
        {"loading screen, urgent", Gen_CustomText1Button, true, false, false, false, true},
        {"paused, needs a pause", Sav_ReadFiles, false, true, true, false, false},
        {"paused, needs a pause, over the pause menu", Sav_ReadFiles, false, true, true, true, true},
        {"paused, needs none", Sav_ReadFiles, false, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        QueueAdapter fresh(TRCManagerAdapter::getptr());
        fresh.kinds = adapter.kinds;
        fresh.init();
        game->m_loadingScreenActive = c.loading;
        if (c.paused)
            game->pause(GamePauseLevel_MENU, 0, 0xFFFFFFFFu);
        TRCMessage_Base* box = fresh.addMessage(c.context);
        ASSERT_NE(box, nullptr) << c.what;
        box->m_needPause = c.needPause;
        box->m_forceOverPauseMenu = c.overPause;
        fresh.update(0.0f);
        EXPECT_EQ(fresh.isDisplayingError(), c.shows) << c.what;
        fresh.killCurrentMessage();
        fresh.update(0.0f);
        menus.hideMessagePage(box->m_baseName);
        if (c.paused)
            game->resume(GamePauseLevel_MENU, 0, 0xFFFFFFFFu);
        game->m_loadingScreenActive = 0;
    }
}

TEST_F(TRCManagerAdapterTest, AnswerReachesCallbackAndListenersThenTheBoxIsDeleted)
{
    static std::vector<std::string> heard;
    heard.clear();
    auto record = [](const StringID&, TRCMessage_Base* box, void* who) {
        heard.push_back(std::string(static_cast<const char*>(who)) + ":" + std::to_string(box->getAnswer()));
    };
    adapter.addListener(record, const_cast<char*>("listener"));
    adapter.addListener(record, const_cast<char*>("removed"));
    EXPECT_EQ(adapter.removeListener(record, const_cast<char*>("removed")), 1);
    EXPECT_EQ(adapter.removeListener(record, const_cast<char*>("never added")), 0);
    ASSERT_NE(adapter.addMessage(Sav_ReadFiles, 0, nullptr, nullptr, record, const_cast<char*>("box")), nullptr);
    frame();
    answerShown();
    // The box's own callback comes before the listeners, and both run while the box still exists,
    // since they read its answer. 2 is what getAnswer() gives after button1.
    const std::vector<std::string> expected = {"box:2", "listener:2"};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(adapter.getCurrentMessage(), nullptr);
    EXPECT_FALSE(menus.isDisplayMessagePage(StringID("menuGeneric1Buttons")));
}

TEST_F(TRCManagerAdapterTest, KeptBoxStaysUntilItsRaiserRemovesIt)
{
    TRCMessage_Base* box = adapter.addMessage(Sav_ReadFiles, 1);
    ASSERT_NE(box, nullptr);
    frame();
    answerShown();
    // Answered but kept: still current, so nothing else shows.
    EXPECT_EQ(adapter.getCurrentMessage(), box);
    EXPECT_FALSE(box->isAlive());
    // Hands the kept box back to the adapter, which lets go of it in the next update, so the
    // pointer must not be used after that frame.
    adapter.removeGameplayMessage(box, 1);
    frame();
    EXPECT_EQ(adapter.getCurrentMessage(), nullptr);
}

TEST_F(TRCManagerAdapterTest, BeforeInitNothingIsAddedAndParametersStay)
{
    // Left without init() on purpose. The add must stop as early as it does with the listener
    // disabled: no build, and the parameter still 3.
    QueueAdapter fresh(TRCManagerAdapter::getptr());
    fresh.kinds = adapter.kinds;
    fresh.m_u32_customParam = 3;
    EXPECT_EQ(fresh.addMessage(Sav_ReadFiles), nullptr);
    EXPECT_EQ(fresh.m_u32_customParam, 3u);
    EXPECT_EQ(fresh.builds, 0u);
    // The text table is missing: every context answers the empty default entry.
    const TRCLocalisation_Detail* entry = fresh.getTRCLocalisationDetail(Sav_ReadFiles);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_TRCError, GenericContexte);
    EXPECT_EQ(entry->m_defaultButton, OneButton);
    EXPECT_TRUE(entry->getMessage().isEmpty());
}

TEST_F(TRCManagerAdapterTest, FileResultsAreJudgedUnderTheirOperationsContext)
{
    struct Case
    {
        FileOperation operation;
        ErrorContext context;
    };
    const Case cases[] = {
        {FileOp_Write, IO_WritingFile},   {FileOp_Read, IO_ReadingFile},    {FileOp_GetInfo, IO_DescriptingFile},
        {FileOp_Open, IO_OpeningFile},    {FileOp_Rename, IO_RenamingFile}, {FileOp_Delete, IO_DeletingFile},
    };
    adapter.rewriteTo = -42;
    for (const Case& c : cases)
    {
        adapter.judged.clear();
        EXPECT_EQ(File::callOnResultCallback(5, c.operation), -42) << c.operation;
        ASSERT_EQ(adapter.judged.size(), 1u);
        EXPECT_EQ(adapter.judged[0].first, c.context);
        EXPECT_EQ(adapter.judged[0].second, 5);
    }
    // An operation the table does not know passes untouched and unjudged.
    adapter.judged.clear();
    EXPECT_EQ(TRCManagerAdapter::OnFileOperationResultCallback(FileOperation(6), 5), 5);
    EXPECT_TRUE(adapter.judged.empty());
}

TEST_F(TRCManagerAdapterTest, DestructionRemovesOnlyItsOwnFileHook)
{
    {
        QueueAdapter other(TRCManagerAdapter::getptr());
        other.init();
    }
    // Returns the previous hook while setting the new one, so passing null both reads and clears
    // it. Null here means the nested adapter took its hook away.
    EXPECT_EQ(File::setOnFileOperationResultCallback(nullptr), nullptr);
    adapter.init();
    auto foreign = [](FileOperation, int result) { return result; };
    {
        QueueAdapter other(TRCManagerAdapter::getptr());
        other.init();
        // Replaces the hook while the nested adapter is alive; its destructor must see that the
        // slot is no longer its own and leave it.
        File::setOnFileOperationResultCallback(foreign);
    }
    // The plus turns the captureless lambda into a function pointer that can be compared. The call
    // also empties the slot, so the test's hook does not outlive it.
    EXPECT_EQ(File::setOnFileOperationResultCallback(nullptr), +foreign);
}

} // namespace

namespace
{

// Pads whose buttons the test sets for one frame.
class MenuPads : public InputAdapter
{
public:
    u32 getMaxPadCount() override { return 4; }
    void getGamePadButtons(u32, u32 pad, PressStatus* out, u32 count) override
    {
        for (u32 i = 0; i < count; ++i)
            out[i] = pad < 4 && i < JOY_MAX_BUT ? buttons[pad][i] : Released;
    }
    void press(u32 pad, u32 button)
    {
        // Clears all pads first, so exactly one button is pressed. It stays JustPressed until the
        // next press(), however many updates run between.
        for (auto& padButtons : buttons)
            for (PressStatus& b : padButtons)
                b = Released;
        buttons[pad][button] = JustPressed;
    }
    PressStatus buttons[4][JOY_MAX_BUT] = {};
};

// Showing a page last puts it on top, and only the pad named in m_listenControllerId can answer
// it. Right moves the choice from left, the item added first, to right, and A then validates it;
// the page below gets nothing.
TEST(UIMenuManager, TheListenedControllerAnswersTheTopPage)
{
    InputAdapter* previousInput = InputAdapter::getptr();
    UIMenuManager* previousMenus = UIMenuManager::getptr();
    {
        MenuPads pads;
        UIMenuManager menus;
        UIMessagePage* below = menus.registerMessagePage(StringID("below"));
        UIMessagePage* top = menus.registerMessagePage(StringID("top"));
        below->addItem(StringID("ok"));
        top->addItem(StringID("left"));
        top->addItem(StringID("right"));
        EXPECT_EQ(menus.showMessagePage(StringID("unknown")), nullptr);
        menus.showMessagePage(StringID("below"));
        menus.showMessagePage(StringID("top"))->m_listenControllerId = 1;

        pads.press(0, m_joyButton_A); // not the listened controller
        menus.update();
        EXPECT_EQ(top->getValidateItem(), nullptr);
        pads.press(1, m_joyButton_DPadR);
        menus.update();
        pads.press(1, m_joyButton_A);
        menus.update();
        ASSERT_NE(top->getValidateItem(), nullptr);
        EXPECT_EQ(top->getValidateItem()->getFriendlyID(), StringID("right"));
        EXPECT_EQ(below->getValidateItem(), nullptr);
        // An answer lasts one frame.
        pads.press(1, m_joyButton_B);
        menus.update();
        EXPECT_EQ(top->getValidateItem(), nullptr);
        ASSERT_NE(top->getBackItem(), nullptr);
        EXPECT_EQ(top->getBackItem()->getFriendlyID(), UIMessagePage::backItemId());
        menus.hideMessagePage(StringID("top"));
        EXPECT_FALSE(menus.isDisplayMessagePage(StringID("top")));
        EXPECT_TRUE(menus.isDisplayMessagePage(StringID("below")));
        EXPECT_EQ(top->getBackItem(), nullptr);
    }
    if (previousInput)
        previousInput->become_singleton();
    if (previousMenus)
        previousMenus->become_singleton();
}

} // namespace
