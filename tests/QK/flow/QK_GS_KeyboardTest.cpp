// The on-screen keyboard: its configuration, typing free text and parental
// codes, the parental-code check with its lockout, and what a confirmation
// sends.

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Keyboard.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_Keyboard.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/scene/Scene.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"
#include "QK/widgets/GameplayMessagesSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// The console: its clock, moved by hand, and its parental code, "4321".
class ParentalConsole : public SystemAdapter
{
public:
    // Takes over as the system adapter at once and remembers the one it replaces. The argument is
    // read before the switch, so it is still the former adapter.
    explicit ParentalConsole(SystemAdapter* previous) : m_previous(previous) { become_singleton(); }
    ~ParentalConsole() override
    {
        // Puts the former adapter back, so later tests do not reach a destroyed console. Without a
        // former one there is nothing to restore.
        if (m_previous)
            m_previous->become_singleton();
    }
    // Time stands still unless a test moves it, so a lockout can be crossed without waiting.
    f64 getTime() override { return m_now; }
    bool isParentalCodeValid(const char* code) override
    {
        // Counted before the code is looked at, null included. The count is what tells a code
        // refused by the console from one refused without asking it.
        ++m_checks;
        return code && std::strcmp(code, "4321") == 0;
    }
    // In seconds, like the lockout that is added to it.
    f64 m_now = 500.0;
    int m_checks = 0;

private:
    // Not owned, only handed its role back.
    SystemAdapter* m_previous;
};

using HeardEvents = QKTest::HeardUIEvents;

// A keyboard page with its text boxes in a small scene, plus the screen that configures it. The
// page is not yet registered with the screen: each test does that when it needs the two connected.
class Keyboard : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        QK_GameModulesManager::create();
        QK_UIInputManager::create();
        // Listens under the base event's class, so confirmations sent through the module manager
        // end up in m_events. The manager must exist by now.
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventBase::GetClassCRCStatic(), &m_events);
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_Keyboard();
        m_pageActor = add("UI_PAG_Keyboard", m_page);
        // The boxes are told apart by actor name alone, so these names must match the ones looked
        // up later.
        for (const char* name : {"ui_menu_keyboard_name", "textbox_code0", "textbox_code1", "textbox_code2",
                                 "textbox_code3", "ui_menu_keyboard_parentalcode", "ui_menu_keyboard_question",
                                 "textbox_explications"})
            add(name, new (MemoryId::mId_Gameplay) UITextBox());
    }
    void TearDown() override
    {
        // Done while the manager still exists, because it holds a pointer to this fixture's
        // listener.
        QK_GameModulesManager::getptr()->unregisterListener(&m_events);
        // The page gets its destroy notice while its actor and the text boxes are still alive; the
        // next line frees them.
        m_page->onStartDestroy();
        m_actors.clear();
        // The list still names the actors just released, so it is emptied before the scene can be
        // asked for one.
        m_scene.m_PickableList.clear();
        QK_UIInputManager::destroy();
        QK_GameModulesManager::destroy();
        ActorFixture::TearDown();
    }
    // Keeps the actor in m_actors and also lists it in the scene, without which a lookup by name
    // would not find it. The pointer returned is valid until TearDown.
    Actor* add(const char* name, ActorComponent* component)
    {
        m_actors.push_back(QANTest::newActor(name));
        Actor* actor = m_actors.back().get();
        actor->AddComponent(component, 0);
        actor->setScene(&m_scene);
        m_scene.m_PickableList.push_back(actor);
        return actor;
    }
    UITextBox* box(const char* name) const
    {
        Pickable* found = m_scene.getPickableFromUserFriendly(String8(name));
        // Null for an unknown name. The callers use the result unchecked, so they may only ask for
        // boxes added in SetUp.
        return found ? DynamicCast<Actor>(found)->GetComponent<UITextBox>() : nullptr;
    }
    // Joins the four code boxes in order, each in brackets so that an empty one still shows: three
    // typed digits give "[*][*][*][]".
    std::string codeBoxes() const
    {
        std::string shown;
        for (const char* name : {"textbox_code0", "textbox_code1", "textbox_code2", "textbox_code3"})
            shown += std::string("[") + box(name)->getText().cStr() + "]";
        return shown;
    }
    void registerPage() { m_screen.m_relatedPages.insert(StringID("UI_PAG_Keyboard"), m_pageActor); }
    // Sends one key per character, as a player would, so the page's length limit is applied at
    // each step.
    void type(const char* keys)
    {
        for (const char* k = keys; *k; ++k)
            m_page->processKey(String8(k, 1));
    }
    // A "confirm" validated on the page, as its continue button sends it.
    void validateConfirm(QK_GSS_Keyboard& state)
    {
        // Goes straight to the state and not through the module manager, so the event itself never
        // shows in m_events: what is heard there was sent by the code under test.
        QK_UIEventWidgetValidated confirm;
        confirm.setConnectionToActivate("confirm");
        confirm.m_page = m_pageActor;
        state.processEvent(&confirm);
    }
    // Gives the state by hand the screen and page it works on, in place of a running screen.
    QK_GSS_Keyboard& attach(QK_GSS_Keyboard& state)
    {
        state.m_gameScreen = &m_screen;
        state.m_pageGameScreen = &m_screen;
        state.m_pageComponent = m_page;
        return state;
    }

    // Declared first so that it is built before the other members here and destroyed after them:
    // they find this console for their whole life.
    ParentalConsole m_console{SystemAdapter::getptr()};
    HeardEvents m_events;
    Scene m_scene;
    std::vector<QANTest::ActorPtr> m_actors;
    QK_UIPage_Keyboard* m_page = nullptr;
    Actor* m_pageActor = nullptr;
    QK_GS_Keyboard m_screen;
};

} // namespace

TEST_F(Keyboard, ConfigurationReachesOnlyARegisteredKeyboardPage)
{
    EXPECT_EQ(m_page->getInputLevel(), PageInputLevel_Keyboard);
    EXPECT_EQ(m_page->getNavigationGridRowCount(), 7u);
    // Before the page registers (and with no keyboard screen in the module
    // manager) nothing changes.
    m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::None, QK_UIPage_Keyboard::ALPHA_NUMERIC, 6950,
                               StringID("DancercardCreate"), 7, 0);
    QK_GameModulesManager::getptr()->setupKeyboard(0, 1, 6950, StringID("DancercardCreate"), 7, 0);
    // These three are the page's untouched defaults. They differ from the values asked for, so
    // they show that neither call got through.
    EXPECT_EQ(m_page->m_driver, QK_UIPage_Keyboard::ParentControl);
    EXPECT_EQ(m_page->m_maxCharacter, 14u);
    EXPECT_FALSE(m_page->m_eventTag.isValid());

    registerPage();
    // The same arguments as before: only the registration has changed, so it alone explains the
    // different outcome.
    m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::None, QK_UIPage_Keyboard::ALPHA_NUMERIC, 6950,
                               StringID("DancercardCreate"), 7, 0);
    EXPECT_EQ(m_page->m_driver, QK_UIPage_Keyboard::None);
    EXPECT_EQ(m_page->m_keyboardType, QK_UIPage_Keyboard::ALPHA_NUMERIC);
    EXPECT_EQ(m_page->m_eventTag, StringID("DancercardCreate"));
    EXPECT_EQ(m_page->m_maxCharacter, 7u);
    EXPECT_EQ(box("ui_menu_keyboard_question")->getLoc(), LocalisationId(6950));
    // No explanation yet: the box is empty, never a text 0.
    box("textbox_explications")->setText(String8("stale"), 0);
    // The stale text is planted just above, so an empty box shows that entering clears it.
    m_page->onEnterBegin();
    EXPECT_FALSE(box("textbox_explications")->getLoc().isValid());
    EXPECT_TRUE(box("textbox_explications")->getText().isEmpty());

    m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::ParentControl, QK_UIPage_Keyboard::NUMERIC, 8760,
                               StringID("ParentalCode"), 4, 7229);
    // The driver chooses the box for the question: with ParentControl it goes to the parental code
    // box, while with None it went to the question box.
    EXPECT_EQ(box("ui_menu_keyboard_parentalcode")->getLoc(), LocalisationId(8760));
    EXPECT_EQ(box("textbox_explications")->getLoc(), LocalisationId(7229));
    // An explanation id of 0 keeps the last one.
    m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::ParentControl, QK_UIPage_Keyboard::NUMERIC, 8760,
                               StringID("ParentalCode"), 4, 0);
    EXPECT_EQ(box("textbox_explications")->getLoc(), LocalisationId(7229));
}

TEST_F(Keyboard, KeysTypeAtMostTheirLimitAndErase)
{
    registerPage();
    m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::None, QK_UIPage_Keyboard::ALPHA_NUMERIC, 6950,
                               StringID("DancercardCreate"), 7, 0);
    // Eight keys against a limit of seven: "H" is dropped and nothing already typed is pushed out.
    type("ABCDEFGH");
    m_page->processKey(String8("XYZ")); // one more key, ignored as the eighth
    EXPECT_EQ(m_page->getText(), String8("ABCDEFG"));
    EXPECT_EQ(box("ui_menu_keyboard_name")->getText(), String8("ABCDEFG"));
    // Six erases take "ABCDEFG" back to "A", which makes room again for the key that follows.
    for (int i = 0; i < 6; ++i)
        m_page->processCtrlKey(QK_UIPage_Keyboard::ERASE);
    m_page->processKey(String8("XYZ")); // only its first character
    EXPECT_EQ(m_page->getText(), String8("AX"));

    m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::ParentControl, QK_UIPage_Keyboard::NUMERIC, 8760,
                               StringID("ParentalCode"), 4, 7229);
    // Starts from an empty text, so the limit of four is measured on the digits alone.
    m_page->clearText();
    type("12345");
    // The page keeps the real digits while its boxes show only stars, so text and display are
    // checked separately.
    EXPECT_EQ(m_page->getText(), String8("1234"));
    EXPECT_EQ(codeBoxes(), "[*][*][*][*]");
    m_page->processCtrlKey(QK_UIPage_Keyboard::ERASE);
    EXPECT_EQ(codeBoxes(), "[*][*][*][]");
}

TEST_F(Keyboard, AWrongParentalCodeNeverConfirmsAndTriesAreRefusedForAWhileAfterThree)
{
    registerPage();
    m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::ParentControl, QK_UIPage_Keyboard::NUMERIC, 8760,
                               StringID("ParentalCode"), 4, 9422);
    // With this destination the console's answer is enough; the shop would ask its own connection
    // as well.
    QK_GameModulesManager::getptr()->setCurrParentalCtrlDest(ParentalCtrlDest_Gvx);
    QK_GSS_Keyboard state;
    attach(state);
    const LogLevel level = getLogLevel();
    // The most talkative level, so that a code written to the log at a detailed level is caught
    // too. The former level is put back further down.
    setLogLevel(LogLevel_Verbose);
    testing::internal::CaptureStdout();

    // Three wrong codes: each is refused, forgotten and explained.
    for (const char* wrong : {"1111", "2222", "3333"})
    {
        type(wrong);
        validateConfirm(state);
        EXPECT_TRUE(m_page->getText().isEmpty()) << wrong;
        EXPECT_EQ(codeBoxes(), "[][][][]") << wrong;
        // The refusal replaces the configured explanation 9422 with 9111, so the change is visible
        // at the first wrong code.
        EXPECT_EQ(box("textbox_explications")->getLoc(), LocalisationId(9111)) << wrong;
        EXPECT_FALSE(state.m_connectionValidated) << wrong;
    }
    // Each try reached the console, the third included: the lockout begins after it, not with it.
    // The clock has not moved, so all three happened at 500.
    EXPECT_EQ(m_console.m_checks, 3);
    // The right code inside the delay is refused without being checked.
    m_console.m_now += QK_GS_Keyboard::LOCKOUT_SECONDS - 1.0;
    type("4321");
    validateConfirm(state);
    // Still three: the right code was turned away without asking the console, so a refusal here
    // says nothing about the code.
    EXPECT_EQ(m_console.m_checks, 3);
    EXPECT_TRUE(m_page->getText().isEmpty());
    EXPECT_TRUE(m_events.m_heard.empty()) << "nothing confirmed";
    // After the delay it is checked and accepted; the confirmation tells the
    // listeners under the caller's tag, without the code.
    m_console.m_now += 2.0;
    // Asks the screen directly. The fourth check shows that the console is consulted again.
    EXPECT_TRUE(m_screen.checkParentalCode("4321", ParentalCtrlDest_Gvx));
    EXPECT_EQ(m_console.m_checks, 4);
    type("4321");
    // Skips the validation step and runs the confirmation alone, to look at what it sends and what
    // it leaves on the page.
    state.processConnection(String8("confirm"), false);
    ASSERT_EQ(m_events.m_heard.size(), 1u);
    EXPECT_EQ(m_events.m_heard[0].first, StringID("ParentalCode"));
    EXPECT_EQ(m_events.m_heard[0].second, "");
    EXPECT_TRUE(m_page->getText().isEmpty()) << "the code is not kept after its check";

    // Capturing ends before the assertions on the log, so that their own messages reach the real
    // output.
    const std::string log = testing::internal::GetCapturedStdout();
    setLogLevel(level);
    // Also proves that the capture worked: an empty log would pass the search for codes below
    // without showing anything.
    EXPECT_NE(log.find("parental code refused"), std::string::npos) << log;
    for (const char* code : {"1111", "2222", "3333", "4321"})
        EXPECT_EQ(log.find(code), std::string::npos) << "the log shows a code: " << code;
}

// The shop library as the connection hands it the code: what it was given
// and what it answers.
struct ShopLibrary
{
    s32 answer = 0;
    // Copies, since the pointers are only known to be good during the call.
    std::string name, value;
    // A plain function as the connection wants it; the context is the ShopLibrary registered with
    // it, which is how each case gets its own answer.
    static s32 set(const char* name, const char* value, void* context)
    {
        auto* library = static_cast<ShopLibrary*>(context);
        library->name = name;
        library->value = value;
        return library->answer;
    }
};

TEST_F(Keyboard, TheShopConnectionJudgesTheCodeBeforeAPurchase)
{
    registerPage();
    QK_GSS_Keyboard state;
    attach(state);
    struct Case
    {
        const char* what;
        bool connection;
        bool library;
        s32 libraryAnswer;
        // What the connection should return: 3 for an accepted code, a negative number for a
        // refusal. A library answer of 2 becomes -2, -5 stays -5, and a missing library gives -1.
        // Without a connection this only marks the case as refused.
        s32 connectionAnswer;
    } const cases[] = {
        {"no shop connection", false, false, 0, -1},
        {"a connection without a shop library", true, false, 0, -1},
        {"the library refuses with a reason", true, true, -5, -5},
        {"the library answers a positive refusal", true, true, 2, -2},
        {"the library takes the code", true, true, 0, 3},
    };
    for (const Case& c : cases)
    {
        ShopLibrary library;
        library.answer = c.libraryAnswer;
        // The connection has to exist before a library can be set on it, so the order of these two
        // steps is fixed.
        if (c.connection)
            QK_ConnectionManager_Wii::create();
        if (c.library)
            QK_ConnectionManager_Wii::getptr()->setShopLibrary(&ShopLibrary::set, &library);
        if (c.connection)
        {
            EXPECT_EQ(QK_ConnectionManager_Wii::getptr()->SetParentalCode("4321"), c.connectionAnswer) << c.what;
        }
        // Four of the five cases are refused. Without this reset the third would start the
        // lockout, and the last case would be refused before the shop was asked.
        m_screen.m_wrongCodes = 0;
        m_page->m_bWrongCodeMessageDisplayed = 0;
        m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::ParentControl, QK_UIPage_Keyboard::NUMERIC, 8760,
                                   StringID("ParentalCode"), 4, 7229);
        QK_GameModulesManager::getptr()->setCurrParentalCtrlDest(ParentalCtrlDest_Shop);
        // This is the console's right code in each case, so a refusal can only come from the
        // shop's side.
        type("4321");
        validateConfirm(state);
        const bool accepted = c.connectionAnswer == 3;
        EXPECT_EQ(m_page->m_bWrongCodeMessageDisplayed, accepted ? 0 : 1) << c.what;
        // A refusal by the shop counts as a wrong code, just like one by the console.
        EXPECT_EQ(m_screen.m_wrongCodes, accepted ? 0u : 1u) << c.what;
        if (c.library)
        {
            EXPECT_EQ(library.name, "PCPW") << c.what;
            EXPECT_EQ(library.value, "4321") << c.what;
        }
        // Also runs when no connection was made, so the next case starts without one. It must come
        // before the end of the loop body, where the library the connection points to is
        // destroyed.
        QK_ConnectionManager_Wii::destroy();
    }
}

TEST_F(Keyboard, TheShopNeedsItsOwnYesAndFreeTextConfirmsUnchecked)
{
    registerPage();
    QK_GSS_Keyboard state;
    attach(state);
    // Before a purchase the console's right code is not enough: the shop
    // connection must accept it too, and there is none here.
    m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::ParentControl, QK_UIPage_Keyboard::NUMERIC, 8760,
                               StringID("ParentalCode"), 4, 7229);
    QK_GameModulesManager::getptr()->setCurrParentalCtrlDest(ParentalCtrlDest_Shop);
    type("4321");
    validateConfirm(state);
    // The console was asked once and said yes, so the refusal that follows is the shop's.
    EXPECT_EQ(m_console.m_checks, 1);
    EXPECT_TRUE(m_page->getText().isEmpty());
    // A shop refusal has its own explanation, 7243, not the 9111 shown when the console rejects a
    // code.
    EXPECT_EQ(box("textbox_explications")->getLoc(), LocalisationId(7243));
    EXPECT_EQ(m_page->m_bWrongCodeMessageDisplayed, 1);
    // The next erase brings the default explanation back.
    m_page->processCtrlKey(QK_UIPage_Keyboard::ERASE);
    EXPECT_EQ(box("textbox_explications")->getLoc(), LocalisationId(7229));
    EXPECT_EQ(m_page->m_bWrongCodeMessageDisplayed, 0);

    // A dancer card's name is never checked, and its text is what the
    // confirmation carries.
    m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::None, QK_UIPage_Keyboard::ALPHA_NUMERIC, 6950,
                               StringID("DancercardCreate"), 7, 0);
    type("Ada");
    validateConfirm(state);
    // Still the one check from the shop part above: the name did not go to the console.
    EXPECT_EQ(m_console.m_checks, 1);
    // Unlike a parental code, free text survives the validation, because the confirmation below
    // still has to send it.
    EXPECT_EQ(m_page->getText(), String8("Ada"));
    state.processConnection(String8("confirm"), false);
    ASSERT_EQ(m_events.m_heard.size(), 1u);
    EXPECT_EQ(m_events.m_heard[0].first, StringID("DancercardCreate"));
    EXPECT_EQ(m_events.m_heard[0].second, "Ada");
}

TEST_F(Keyboard, EditingACardStartsFromItsNameAndKeepsWhatWasTypedWithinTheEdit)
{
    registerPage();
    auto* next = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupMenu();
    // The page switches its continue button by this actor name, so it must be in the scene before
    // the page is entered.
    add("ui_wdg_bottom_right_big", next);
    m_screen.SetKeyboardConfig(QK_UIPage_Keyboard::None, QK_UIPage_Keyboard::ALPHA_NUMERIC, 6950,
                               StringID("DancercardCreate"), 7, 0);
    // Created before the game manager and destroyed after it, so the avatars are there for as long
    // as the cards are.
    QK_AvatarManager::create();
    auto game = std::make_unique<QK_GameManager>();
    game->createDefaultDancercard();
    const QK_Dancercard* zoe = game->addNewUserDancerCard(String8("Zoe"), 8399, String8("FR"), String8(), String8(), 8, false);
    ASSERT_NE(zoe, nullptr);

    // A valid card id means an edit. The value is static and outlives the page, which is how
    // entering can tell a return to the same card from a new one.
    QK_GameModule_Dancercard::s_dancercardSelected = zoe->m_uniqueID;
    m_page->onEnterBegin();
    EXPECT_EQ(box("ui_menu_keyboard_name")->getText(), String8("Zoe"));
    EXPECT_TRUE(next->isEnabled());
    type("X");
    // Entering again with the same card selected must not reload "Zoe" over the "X" just typed.
    m_page->onEnterBegin();
    EXPECT_EQ(m_page->getText(), String8("ZoeX")) << "back within the same edit";
    EXPECT_EQ(box("ui_menu_keyboard_name")->getText(), String8("ZoeX"));

    // A creation starts empty, continue off until a key.
    QK_GameModule_Dancercard::s_dancercardSelected = -1;
    m_page->onEnterBegin();
    EXPECT_EQ(box("ui_menu_keyboard_name")->getText(), String8());
    EXPECT_FALSE(next->isEnabled());

    // Released by hand, because at the end of the scope it would go only after the avatar manager.
    game.reset();
    QK_AvatarManager::destroy();
}
