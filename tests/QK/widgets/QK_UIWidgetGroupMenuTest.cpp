// Menu widgets: the state machine and its labels, the players over a widget,
// validation and its order against the page's hook, the change-page and
// home buttons. Widgets sit on bare actors bound under a page actor.

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventEnableWidgetGroupMenu.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverContainer.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/picking/Pickable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QK_UIWidgetGroupMenuTestImpl
{

using namespace QAN;

// What happened, in order: the page's hooks and the events heard on the
// module manager.
std::vector<std::string>& menuLog()
{
    // Built on first use and shared by the page's hooks and the event listener, so both kinds of
    // entry land in one list in the order they happened. It outlives each test, which is why SetUp
    // and widget() empty it.
    static std::vector<std::string> s_log;
    return s_log;
}

// A page that writes its widget hooks down.
class LoggingPage : public QK_UIPage
{
public:
    // The click entry carries the player index as well as the actor name, as in "click:next:0".
    // The over and out entries leave the player out.
    void OnButtonClick(const Actor* button, u32 player) override
    {
        menuLog().push_back("click:" + std::string(button->getUserFriendly().cStr()) + ":" + std::to_string(player));
    }
    void onButtonCursorIn(const Actor* button, u32 /*player*/) override
    {
        menuLog().push_back("over:" + std::string(button->getUserFriendly().cStr()));
    }
    void onButtonCursorOut(const Actor* button, u32 /*player*/) override
    {
        menuLog().push_back("out:" + std::string(button->getUserFriendly().cStr()));
    }
};

class MenuEventLog : public IEventListener
{
public:
    // An event is written under the first type it matches, and any other type is dropped. A
    // validated event gains ":back" when its back flag is set and ":page" when its page pointer is
    // not null, for example "validated:title:back:page".
    void onEvent(Event* event) override
    {
        if (const auto* tagged = DynamicCast<QK_UIEventBase>(event))
            menuLog().push_back("tag:" + std::string(tagged->m_UserData.cStr()));
        else if (const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event))
            menuLog().push_back("validated:" + std::string(validated->m_connectionToActivate.cStr()) +
                                (validated->m_isBack ? ":back" : "") + (validated->m_page ? ":page" : ""));
    }
    String8 getListenerName() const override { return String8("MenuEventLog"); }
};

class MenuWidgetTest : public QANTest::ActorFixture
{
protected:
    // The manager has to exist before the listener can be registered through getptr().
    // Registration is per event class, so a new branch in MenuEventLog::onEvent needs its class
    // registered here and unregistered in TearDown.
    void SetUp() override
    {
        ActorFixture::SetUp();
        menuLog().clear();
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventBase::GetClassCRCStatic(), &m_events);
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventWidgetValidated::GetClassCRCStatic(), &m_events);
    }
    // The listener is a member registered by address, so it is taken off while the manager still
    // exists and before the fixture goes away. The actors are released before the base fixture
    // shuts down.
    void TearDown() override
    {
        QK_GameModulesManager::getptr()->unregisterEvent(QK_UIEventBase::GetClassCRCStatic(), &m_events);
        QK_GameModulesManager::getptr()->unregisterEvent(QK_UIEventWidgetValidated::GetClassCRCStatic(), &m_events);
        QK_GameModulesManager::destroy();
        m_actors.clear();
        ActorFixture::TearDown();
    }
    // The fixture's list holds the ActorPtr and the caller gets a plain pointer, usable until
    // TearDown clears the list. A null component gives a bare actor and a null parent leaves it
    // unbound.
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
    Actor* page(ActorComponent* component = nullptr)
    {
        // Without an argument the page is a LoggingPage. A test that passes its own page component
        // gets no "click:", "over:" or "out:" entries in the log.
        return actor("page", component ? component : new (MemoryId::mId_Gameplay) LoggingPage(), nullptr);
    }
    // Binds the widget under its parent before the load and ready calls, so that its page can be
    // reached by then. The label history and the shared log are emptied last, so a test sees only
    // what it triggers itself. Creating a second widget in mid-test therefore also wipes the log
    // entries of the first one.
    template <typename W>
    W* widget(Actor* parent, const char* name = "button")
    {
        W* w = new (MemoryId::mId_Gameplay) W();
        actor(name, w, parent);
        w->onActorLoaded(HotReloadType_None);
        w->onElementsReady();
        w->clearLabelHistory();
        menuLog().clear();
        return w;
    }
    static std::vector<std::string> labels(const QK_UIWidgetGroup& w)
    {
        std::vector<std::string> out;
        for (const String8& label : w.getLabelHistory())
            out.emplace_back(label.cStr());
        return out;
    }

    // Its address is held by the manager between SetUp and TearDown, so it has to live as long as
    // the fixture.
    MenuEventLog m_events;
    std::vector<QANTest::ActorPtr> m_actors;
};

// The actions a test can script as data. Each one maps to a single call on the widget in run().
enum Op
{
    In,
    Out,
    FocusIn,
    FocusOut,
    Press,
    Release,
    Reset,
    Disable,
    Enable,
    RelabelOver,
};

struct Step
{
    Op op;
    // Defaults to the first player, so {In} means player 0 and {Press, 1} a press from the second
    // one.
    u32 player = 0;
};

// Plays the steps in order on one widget. Press and Release go through receiveInput with the
// widget's own action ids, so they meet the same checks as real input, while the cursor and focus
// steps call their handlers directly. Disable, Enable and RelabelOver ignore the player.
void run(QK_UIWidgetGroupMenu& w, const std::vector<Step>& steps)
{
    for (const Step& s : steps)
        switch (s.op)
        {
        case In: w.manageCursorIn(s.player); break;
        case Out: w.manageCursorOut(s.player); break;
        case FocusIn: w.gainFocus(s.player); break;
        case FocusOut: w.loseFocus(s.player); break;
        case Press: w.receiveInput(s.player, StringID(QK_UIWidgetGroupMenu::s_pressActionId), Pad_Invalid); break;
        case Release: w.receiveInput(s.player, StringID(QK_UIWidgetGroupMenu::s_releaseActionId), Pad_Invalid); break;
        case Reset: w.returnToEnabled(s.player); break;
        case Disable: w.setEnable(false); break;
        case Enable: w.setEnable(true); break;
        // Enabled to Highlighted already has a transition, so this changes its label: the next In
        // plays "HOVER" instead of "MOUSE_OVER".
        case RelabelOver: w.addOrChangeStateTransition(ST_Enabled, ST_Highlighted, String8("HOVER")); break;
        }
}

TEST_F(MenuWidgetTest, TriggersPlayTheLabelsOfTheStandardTransitions)
{
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> labels;
        // How many times the page's click hook must run, which is how a case tells a validated
        // press from an abandoned one.
        u32 clicks;
        EWidgetStateID state;
    };
    // Leaving while pressed takes two transitions, so one Out plays both "MOUSE_UP" and
    // "MOUSE_OUT" and ends in Enabled without a click. A Release after that finds nothing pressed
    // and adds no label, which is why the second and third cases expect the same list.
    const std::vector<Case> cases = {
        {"press then release", {{In}, {Press}, {Release}}, {"MOUSE_OVER", "MOUSE_DOWN", "MOUSE_UP"}, 1, ST_Highlighted},
        {"press then out", {{In}, {Press}, {Out}}, {"MOUSE_OVER", "MOUSE_DOWN", "MOUSE_UP", "MOUSE_OUT"}, 0, ST_Enabled},
        {"press, out, release", {{In}, {Press}, {Out}, {Release}}, {"MOUSE_OVER", "MOUSE_DOWN", "MOUSE_UP", "MOUSE_OUT"},
         0, ST_Enabled},
        {"reset while highlighted", {{In}, {Reset}}, {"MOUSE_OVER", "MOUSE_OUT"}, 0, ST_Enabled},
        {"reset while enabled", {{Reset}}, {}, 0, ST_Enabled},
        {"focus in and out", {{FocusIn}, {FocusOut}}, {"MOUSE_OVER", "MOUSE_OUT"}, 0, ST_Enabled},
        {"relabelled", {{RelabelOver}, {In}}, {"HOVER"}, 0, ST_Highlighted},
        {"press from a player not over it", {{In}, {Press, 1}, {Release, 1}}, {"MOUSE_OVER"}, 0, ST_Highlighted},
        {"disabled ignores input", {{Disable}, {In}, {Press}, {Release}, {Enable}}, {"DISABLE", "ENABLE"}, 0, ST_Enabled},
        // Only Enabled to Disabled carries a label.
        {"disabled while highlighted", {{In}, {Disable}}, {"MOUSE_OVER"}, 0, ST_Disabled},
        // The second player is recorded only; the last one out leaves.
        {"two players", {{In, 0}, {In, 1}, {Out, 0}, {Out, 1}}, {"MOUSE_OVER", "MOUSE_OUT"}, 0, ST_Enabled},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new page and widget for each case, so no state, label or relabelled transition carries
        // over to the next. The helper also empties the log, so the clicks counted below belong to
        // this case alone.
        Actor* p = page();
        auto* w = widget<QK_UIWidgetGroupMenu>(p);
        run(*w, c.steps);
        EXPECT_EQ(labels(*w), c.labels);
        u32 clicks = 0;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test: "click:button:0" counts and "over:button" does not.
        for (const std::string& line : menuLog())
            clicks += line.rfind("click:", 0) == 0 ? 1 : 0;
        EXPECT_EQ(clicks, c.clicks);
        // An ASSERT because the next line dereferences the state. A failure here ends the whole
        // test, including the cases still to run.
        ASSERT_NE(w->getCurrentState(), nullptr);
        EXPECT_EQ(w->getCurrentState()->m_ID, c.state);
    }
}

// Two records are kept apart here: hasCursorOver says whether a player's cursor is in the box,
// while getPlayerOver lists the players that count for the state machine. The activation mode
// decides whether the first leads to the second.
TEST_F(MenuWidgetTest, PlayersOverFollowTheCursorActivationAndThePage)
{
    Actor* p = page();
    auto* w = widget<QK_UIWidgetGroupMenu>(p);
    ASSERT_EQ(p->GetComponent<QK_UIPage>()->getWidgets().size(), 1u) << "registered with its page once ready";
    // The box is in the reference resolution, the cursor on the screen.
    const f32 toReference = Pickable::currentResolutionToReferenceFactor();
    w->m_collisionBox.setSize(Vec2d(100.0f * toReference, 100.0f * toReference), 50.0f, 50.0f);

    // The first player's widget: players 1 to 6 only mark the box.
    for (u32 player = 1; player < QK_UIWidgetGroupMenu::s_maxPlayers; ++player)
    {
        w->checkCursorPosition(player, Vec3d(100.0f, 100.0f, 0.0f));
        EXPECT_TRUE(w->hasCursorOver(player)) << player;
    }
    EXPECT_TRUE(w->getPlayerOver().empty());
    EXPECT_EQ(w->getCurrentState()->m_ID, ST_Enabled);
    // A player past the table writes nothing and counts for nothing.
    w->setCursorActivation(CursorAllPlayers);
    // With all players allowed, the activation mode no longer filters anyone, so it is the index
    // check alone that has to turn player 9 away.
    w->checkCursorPosition(9, Vec3d(100.0f, 100.0f, 0.0f));
    EXPECT_TRUE(w->getPlayerOver().empty());
    EXPECT_EQ(w->getCurrentState()->m_ID, ST_Enabled);
    EXPECT_TRUE(labels(*w).empty());
    w->setCursorActivation(CursorFirstPlayer);
    // Player 0 is the one this mode accepts, so entering the box both highlights the widget and
    // reaches the page's hook.
    w->checkCursorPosition(0, Vec3d(110.0f, 90.0f, 0.0f));
    EXPECT_EQ(w->getCurrentState()->m_ID, ST_Highlighted);
    EXPECT_EQ(menuLog(), (std::vector<std::string>{"over:button"}));
    w->checkCursorPosition(0, Vec3d(130.0f, 90.0f, 0.0f));
    EXPECT_EQ(w->getCurrentState()->m_ID, ST_Enabled);
    // The table holds players 0 to 6, so 7 is the first index past its end and has to read as not
    // over.
    EXPECT_FALSE(w->hasCursorOver(7));

    for (ECursorActivation ignoring : {CursorNone, CursorDRC})
    {
        // In both modes the box is still marked for player 0, but the player is never listed.
        w->setCursorActivation(ignoring);
        w->checkCursorPosition(0, Vec3d(100.0f, 100.0f, 0.0f));
        EXPECT_TRUE(w->hasCursorOver(0));
        EXPECT_TRUE(w->getPlayerOver().empty());
    }

    // On screen within a margin of 125 pixels (no display here: a 0 x 0 screen).
    for (const f32 x : {-125.0f, -125.5f, 125.0f, 125.5f})
    {
        // The limits are inclusive: -125.0 and 125.0 count as on screen, -125.5 and 125.5 do not.
        // Y stays exactly on its own limit throughout, so only x decides the result.
        w->GetActor()->setPos(Vec3d(x, -125.0f, 0.0f));
        EXPECT_EQ(w->isInScreen(), x >= -125.0f && x <= 125.0f) << x;
    }

    // Without a page a widget records its players but sends no trigger.
    auto* loose = widget<QK_UIWidgetGroupMenu>(nullptr, "loose");
    // The player is listed but the state stays Enabled, so a filled list does not by itself mean a
    // highlighted widget.
    loose->manageCursorIn(0);
    EXPECT_EQ(loose->getPlayerOver().size(), 1u);
    EXPECT_EQ(loose->getCurrentState()->m_ID, ST_Enabled);

    // A default state without a state object leaves the widget deaf.
    auto* deaf = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupMenu();
    // Set before onActorLoaded so that loading sees it. The widget() helper creates and loads in
    // one go, which leaves no room for this, so the steps are written out here.
    deaf->m_defaultStateID = ST_Checked;
    actor("deaf", deaf, p);
    deaf->onActorLoaded(HotReloadType_None);
    EXPECT_EQ(deaf->getCurrentState(), nullptr);
    EXPECT_FALSE(deaf->validateStateMachine());
    // Every trigger has to cope with a null current state: nothing is played and nothing is
    // dereferenced.
    run(*deaf, {{In}, {Press}, {Release}});
    EXPECT_TRUE(labels(*deaf).empty());
    EXPECT_TRUE(w->validateStateMachine());
}

TEST_F(MenuWidgetTest, ValidationSendsTheTagThenTellsThePage)
{
    Actor* p = page();
    auto* tagged = widget<QK_UIWidgetGroupMenu>(p, "tagged");
    tagged->setTag(StringID("Play"));
    tagged->m_userData = String8("song");
    run(*tagged, {{In, 0}, {Press, 0}, {Release, 0}});
    // The logged text is the user data "song", not the tag "Play": the tag decides that an event
    // is sent, the user data is what it carries. The event goes out before the page's click hook
    // runs.
    EXPECT_EQ(menuLog(), (std::vector<std::string>{"over:tagged", "tag:song", "click:tagged:0"}));

    // The empty tag broadcasts nothing, the page still hears the click.
    menuLog().clear();
    auto* plain = widget<QK_UIWidgetGroupMenu>(p, "plain");
    // Validates directly, without cursor or press, and the player index reaches the page's hook
    // unchanged.
    plain->triggerValidate(2);
    EXPECT_EQ(menuLog(), (std::vector<std::string>{"click:plain:2"}));

    // The enable event switches the widgets of its tag only.
    QK_UIEventEnableWidgetGroupMenu off;
    // The event is matched on its tag and m_toEnable set to 0 means disable. The plain widget
    // still has the empty tag, so it does not match and stays enabled.
    off.m_tag = StringID("Play");
    off.m_toEnable = 0;
    tagged->onEvent(&off);
    plain->onEvent(&off);
    EXPECT_FALSE(tagged->isEnabled());
    EXPECT_TRUE(plain->isEnabled());
}

TEST_F(MenuWidgetTest, ChangePageButtonsValidateToTheirConnection)
{
    Actor* p = page();
    auto* next = widget<QK_UIWidgetGroupMenu_ChangePage>(p, "next");
    // With no destination given, the connection takes the name of the widget's actor.
    EXPECT_EQ(next->m_connectionID, String8("next"));
    EXPECT_EQ(next->m_isBack, 0);
    run(*next, {{In}, {Press}, {Release}});
    // Selected goes back to Enabled after validating.
    EXPECT_EQ(labels(*next), (std::vector<std::string>{"MOUSE_OVER", "MOUSE_DOWN", "MOUSE_UP", "MOUSE_OUT"}));
    EXPECT_EQ(next->getCurrentState()->m_ID, ST_Enabled);
    // The page's click hook comes first and the validated event follows. The tag is empty, so no
    // "tag:" entry appears.
    EXPECT_EQ(menuLog(), (std::vector<std::string>{"over:next", "click:next:0", "validated:next:page"}));
    // A player left over an Enabled button is forgotten by its update.
    EXPECT_FALSE(next->getPlayerOver().empty());
    // No cursor-out was sent after the click, so player 0 is still listed although the button went
    // back to Enabled by itself. Update clears such leftovers.
    next->Update(0.0f);
    EXPECT_TRUE(next->getPlayerOver().empty());

    menuLog().clear();
    auto* back = widget<QK_UIWidgetGroupMenu_ChangePage>(p, "back");
    back->m_isBack = 1;
    // Replaces the connection taken from the actor's name, so the event below says "title" and not
    // "back".
    back->setDestination(String8("title"));
    run(*back, {{In}, {Press}, {Release}});
    EXPECT_EQ(menuLog(), (std::vector<std::string>{"over:back", "click:back:0", "validated:title:back:page"}));

    // Pressed while its page starts to leave: it stays Selected.
    auto* held = widget<QK_UIWidgetGroupMenu_ChangePage>(p, "held");
    // The reset comes between press and release. The button does not return to Enabled, so neither
    // "MOUSE_UP" nor "MOUSE_OUT" is played.
    run(*held, {{In}, {Press}, {Reset}});
    EXPECT_EQ(held->getCurrentState()->m_ID, ST_Selected);
    EXPECT_EQ(labels(*held), (std::vector<std::string>{"MOUSE_OVER", "MOUSE_DOWN"}));
    // The reset dropped its player; the pointer leaving later lets it go.
    held->addPlayerOver(0);
    // The player is put back by hand first, so that this cursor-out has a listed player to remove.
    // As the last one leaves, the button drops from Selected to Enabled.
    run(*held, {{Out}});
    EXPECT_EQ(held->getCurrentState()->m_ID, ST_Enabled);
}

TEST_F(MenuWidgetTest, HomeButtonsTakeInputOnlyAsTheContainersChildOver)
{
    // Kept as a typed pointer because the test reads m_buttonsOver, which stands in for the log on
    // this page.
    auto* carousel = new (MemoryId::mId_Gameplay) QK_UIPage_CVF_Base();
    Actor* p = page(carousel);
    auto* container = widget<QK_UIWidgetGroupMenu_CoverContainer>(p, "container");
    // Bound under the container's actor and not the page's, since the container tracks which of
    // its children is over.
    auto* home = widget<QK_UIWidgetGroupMenu_Button_Home>(container->GetActor(), "home");
    auto* other = widget<QK_UIWidgetGroupMenu_Button_Home>(container->GetActor(), "other");
    EXPECT_EQ(home->m_autoAddToNavigationGrid, 0);

    home->manageCursorIn(0);
    // One cursor-in updates three places: the container's current child, the page's list of
    // buttons and the button's own state.
    EXPECT_EQ(container->m_childOver, home->GetActor());
    EXPECT_EQ(carousel->m_buttonsOver.size(), 1u);
    EXPECT_EQ(home->getCurrentState()->m_ID, ST_Highlighted);

    // Not the child over: input is ignored.
    other->addPlayerOver(0);
    // This button does have a player listed, so the only thing that holds the input back is that
    // the container's current child is still the other button.
    run(*other, {{Press}, {Release}});
    EXPECT_TRUE(labels(*other).empty());

    // A release from a player not over it: no validation, the page's
    // cursor-out hook runs and that player is dropped.
    run(*home, {{Release, 1}});
    // Player 0 is still over the button, so it stays Highlighted and keeps one player, yet the
    // page's list is already empty. The two records can differ after such a release.
    EXPECT_EQ(home->getCurrentState()->m_ID, ST_Highlighted);
    EXPECT_TRUE(carousel->m_buttonsOver.empty());
    EXPECT_EQ(home->getPlayerOver().size(), 1u);

    // The player over it: a full click validates.
    run(*home, {{Press, 0}, {Release, 0}});
    // The release returns the button to Highlighted and then drops the player without a
    // cursor-out, so "MOUSE_UP" is the last label and no "MOUSE_OUT" follows.
    EXPECT_EQ(home->getCurrentState()->m_ID, ST_Highlighted);
    EXPECT_EQ(labels(*home).back(), "MOUSE_UP");
    EXPECT_TRUE(home->getPlayerOver().empty()) << "a release drops the player";

    // The container changing child returns the previous one to Enabled.
    other->manageCursorIn(0);
    // The first button has no player left at this point and gets no cursor-out of its own, so its
    // return to Enabled comes from the container's change of child.
    EXPECT_EQ(container->m_childOver, other->GetActor());
    EXPECT_EQ(home->getCurrentState()->m_ID, ST_Enabled);
}

} // namespace QK_UIWidgetGroupMenuTestImpl
