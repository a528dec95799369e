// UI items and menus on actors of one scene: the five item conditions and
// their looks, locks spreading down the item hierarchy, the selection pulse,
// menus moving, validating and backing, touches, check items and text
// fields over the virtual keyboard, the menu manager's stack and input, and
// cooked item and menu data read back or refused.

#include "gameplay/Components/UI/UIItemBasic.h"
#include "gameplay/Components/UI/UIItemBasic_Template.h"
#include "gameplay/Components/UI/UIItemCheck.h"
#include "gameplay/Components/UI/UIItemDropdown.h"
#include "gameplay/Components/UI/UIItemTextField.h"
#include "gameplay/Components/UI/UIMenuBasic.h"
#include "gameplay/Components/UI/UIMenuControllers.h"
#include "gameplay/Components/UI/UIMenuScroll.h"
#include "gameplay/Components/UI/UIScrollbar.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UITextBox_Template.h"

#include "GameplayTestSupport.h"
#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "app/fonts/GridFont.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/actors/managers/ContextIconsManager.h"
#include "engine/actors/managers/ContextIconsManager_Template.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Managers/ActorSpawnPoolManager.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/trc/TRCMessages.h"
#include "engine/zinput/ZInputManager.h"
#include "engine/zinput/ZInputManager_Template.h"
#include "platform/os/os.h"
#include "platform/remote/RemoteRecording.h"
#include "platform/remote/RemoteScript.h"
#include "platform/remote/remote.h"
#include "engine/events/EngineEvents.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using namespace QAN;

// One frame at 60 a second. The frame counts in the tests follow from it: 30 frames are 0.5 s and
// 18 are 0.3 s.
constexpr f32 kFrame = 1.0f / 60.0f;

// The default of 0.6 s equals the period a template has when nothing sets it. The pulse test
// passes other values, including 0.
UIItemBasic_Template* itemTemplate(f32 period = 0.6f)
{
    auto* t = new (MemoryId::mId_Serialization) UIItemBasic_Template();
    t->m_selectBlinkPeriod = period;
    return t;
}

// Two styles are needed because an item switches its text box to style index 1 while selected and
// back to 0 afterwards. Both use the same font and size here, so selecting does not change the
// layout; the style test builds its own pair of different sizes.
UITextBox_Template* textTemplate()
{
    auto* t = new (MemoryId::mId_Serialization) UITextBox_Template();
    for (int i = 0; i < 2; ++i)
    {
        FontTextArea::Style& style = t->m_styles.emplace_back();
        style.m_fontTemplate = &QANTest::gridFont();
        style.m_fontSize = 10.0f;
    }
    return t;
}

UIMenuBasic_Template* menuTemplate()
{
    return new (MemoryId::mId_Serialization) UIMenuBasic_Template();
}

// The actor must not be null. The result is null when the actor has no item component, which the
// tests use only on actors built from an item template.
UIItemBasic* itemOf(Actor* actor)
{
    return actor->GetComponent<UIItemBasic>();
}

// Four remotes, all connected.
class FourPadsAdapter : public InputAdapter
{
public:
    // The body of this constructor already sees the getMaxPadCount override below, so whatever
    // initialize asks for is answered with 4. Pads 0 to 3 are then all marked connected, since the
    // tests send input from several of them.
    FourPadsAdapter()
    {
        initialize();
        for (u32 pad = 0; pad < 4; ++pad)
            setPadConnected(pad, true);
    }
    u32 getMaxPadCount() override { return 4; }
};

// Menu and item actors bound under a root in an active world, a world step
// that activates and updates them, a menu manager and an input adapter of
// four connected remotes whose virtual keyboard the text fields use.
class UIItemMenuTest : public QANTest::GameplayActorFixture
{
protected:
    // The current singletons are noted before the new manager and adapter are built, so that
    // TearDown can put them back. The scene is tied to the active world last, before any actor is
    // added.
    void SetUp() override
    {
        GameplayActorFixture::SetUp();
        m_previousMenus = UIMenuManager::getptr();
        m_previousInput = InputAdapter::getptr();
        m_menus = std::make_unique<UIMenuManager>();
        m_input = std::make_unique<FourPadsAdapter>();
        m_world.m_bActive = 1;
        m_scene.m_world = &m_world;
    }
    // The order matters. The actors go first, while the menu manager and the input adapter their
    // components use still exist. The scene then lets go of m_world, which is a member of this
    // class and dies before the base class does. The former singletons are made current again only
    // after the ones of this test are gone.
    void TearDown() override
    {
        clearActors();
        m_scene.m_world = nullptr;
        GameplayActorFixture::TearDown();
        m_menus.reset();
        m_input.reset();
        if (m_previousMenus)
            m_previousMenus->become_singleton();
        if (m_previousInput)
            m_previousInput->become_singleton();
    }

    // An actor loaded into the scene, with a world-update element for its
    // screens; `finalize` false leaves its finalisation to finalizeAll (a
    // scene finalises once everything has loaded).
    Actor* add(const char* name, const char* parent, std::vector<ActorComponent_Template*> templates,
               std::vector<ActorComponent*> instances = {}, Vec2d pos = Vec2d(0.0f, 0.0f), bool finalize = true)
    {
        // Components come in two ways: from the templates alone, or as ready instances, which lets
        // a test set instance fields before loading. The instances are added after the template is
        // set and before onLoaded, so that loading sees both together.
        auto t = std::make_unique<Actor_Template>();
        for (ActorComponent_Template* c : templates)
            t->m_components.push_back(c);
        QANTest::ActorPtr actor = QANTest::newActor(name);
        actor->setLocalInitialPos(Vec3d(pos.m_x, pos.m_y, 0.0f));
        if (parent)
        {
            // The parent is given by name. The position is relative to it and is written to the
            // bind as initial and as current offset, equal to the local initial position set
            // above, so that resetting the transformation does not move the child.
            auto* bind = new (MemoryId::mId_Serialization) Bind();
            bind->m_parent = ObjectPath(String8(parent));
            bind->m_initialPositionOffset = Vec3d(pos.m_x, pos.m_y, 0.0f);
            bind->m_positionOffset = bind->m_initialPositionOffset;
            actor->setParentBind(bind, 1);
        }
        actor->setScene(&m_scene);
        m_scene.m_PickableList.push_back(actor.get());
        actor->setOverrideTemplate(t.get(), 0);
        for (ActorComponent* c : instances)
            actor->AddComponent(c, 0);
        // The actor only gets a raw pointer to its element. The fixture owns the element and has
        // to detach it from the actor before freeing it, as clearActors does.
        m_elements.push_back(std::make_unique<WorldUpdateElement>());
        actor->setWorldUpdateElement(m_elements.back().get());
        actor->onLoaded(HotReloadType_None);
        actor->resetTransformationToInitial();
        if (finalize)
            actor->onFinalizeLoad(0);
        // The template was handed over as a raw pointer too, so it is kept until the actor has
        // gone. Moving the unique_ptr into the vector leaves the template's address unchanged.
        m_templates.push_back(std::move(t));
        m_actors.push_back(std::move(actor));
        return m_actors.back().get();
    }

    // A menu "menu" of `names` items placed one under the other, 100 apart.
    UIMenuBasic* menuOf(std::vector<const char*> names, UIMenuBasic* menu = nullptr)
    {
        // A caller passes its own menu when it needs fields set before the load, such as the
        // default item or the menu type. Without one a plain menu is made.
        if (!menu)
            menu = new (MemoryId::mId_Serialization) UIMenuBasic();
        add("menu", nullptr, {menuTemplate()}, {menu}, Vec2d(0.0f, 0.0f), false);
        f32 y = 0.0f;
        for (const char* name : names)
        {
            // The items stand at y 0, 100, 200 and so on, and a larger y is lower on the screen:
            // pressing down goes from the first name to the second.
            add(name, "menu", {itemTemplate()}, {}, Vec2d(0.0f, y), false);
            y += 100.0f;
        }
        // Finalised together and after all loads, because items and menu look for each other at
        // that point and would miss relatives not yet added. This runs over all actors of the
        // fixture, so one added and finalised earlier would be finalised a second time.
        for (QANTest::ActorPtr& a : m_actors)
            a->onFinalizeLoad(0);
        return menu;
    }

    // Two passes. The first brings the activity of each actor in line with its enabled flag, the
    // second updates the active ones, so an actor activated here is updated in the same step. An
    // actor disabled by an update becomes inactive only in the next step, which is why hiding a
    // menu takes several steps in the tests.
    void step(f32 dt = kFrame)
    {
        for (QANTest::ActorPtr& actor : m_actors)
        {
            if (actor->isEnabled() && !actor->isActive())
                actor->onBecomeActive();
            else if (!actor->isEnabled() && actor->isActive())
                actor->onBecomeInactive();
        }
        for (QANTest::ActorPtr& actor : m_actors)
            if (actor->isEnabled() && actor->isActive())
                actor->update(dt);
    }

    // Every actor goes; the scene and the object ids stay.
    void clearActors()
    {
        // The raw pointers are dropped before their targets: first the elements held by the
        // actors, then the actors held by the scene. The actors are destroyed before the templates
        // and elements they were using.
        for (QANTest::ActorPtr& a : m_actors)
            a->setWorldUpdateElement(nullptr);
        m_scene.m_PickableList.clear();
        m_actors.clear();
        m_templates.clear();
        m_elements.clear();
    }

    // Returns the first actor of that name. An unknown name is recorded as a failure and gives
    // null, which the callers do not check, so a misspelt name also stops the test at the next
    // use.
    Actor* actor(const char* name)
    {
        for (QANTest::ActorPtr& a : m_actors)
            if (a->getUserFriendly() == String8(name))
                return a.get();
        ADD_FAILURE() << "no actor " << name;
        return nullptr;
    }

    UIMenuManager* m_previousMenus = nullptr;
    InputAdapter* m_previousInput = nullptr;
    std::unique_ptr<UIMenuManager> m_menus;
    std::unique_ptr<InputAdapter> m_input;
    // Held through unique_ptr so that an element keeps its address while the vector grows, as the
    // actors keep raw pointers to them.
    std::vector<std::unique_ptr<WorldUpdateElement>> m_elements;
    World m_world;
};

// ---------------------------------------------------------------- items

TEST_F(UIItemMenuTest, EachConditionChangesOnceAndPressingFollowsSelectionAndValidation)
{
    UIItemBasic* item = itemOf(add("item", nullptr, {itemTemplate()}));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->hasUIState(UI_STATE_Item));
    EXPECT_FALSE(item->hasUIState(UI_STATE_IsDown | UI_STATE_IsSelected | UI_STATE_IsLocked));

    // The operation returns whether it changed anything, and the three flags are the state
    // expected afterwards. Each row starts from the state the row before it left, so the rows
    // can't be reordered or dropped singly.
    struct Case
    {
        const char* what;
        bool (*op)(UIItem&, int);
        int value;
        bool changed;
        bool selected, validated, down;
    };
    const Case cases[] = {
            {"select", [](UIItem& i, int v) { return i.onSelected(v); }, 1, true, true, false, true},
            {"select again changes nothing", [](UIItem& i, int v) { return i.onSelected(v); }, 1, false, true, false,
             true},
            {"validate while selected", [](UIItem& i, int v) { return i.onValidate(v, 0); }, 1, true, true, true, true},
            {"un-validate a selected item keeps it pressed", [](UIItem& i, int v) { return i.onValidate(v, 0); }, 0,
             true, true, false, true},
            {"unselect releases it", [](UIItem& i, int v) { return i.onSelected(v); }, 0, true, false, false, false},
            {"validating an unselected item presses it", [](UIItem& i, int v) { return i.onValidate(v, 0); }, 1, true,
             false, true, true},
            {"un-validate releases it", [](UIItem& i, int v) { return i.onValidate(v, 0); }, 0, true, false, false,
             false},
            {"back", [](UIItem& i, int v) { return i.onBack(v, 0); }, 1, true, false, false, false},
            {"back again", [](UIItem& i, int v) { return i.onBack(v, 0); }, 1, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.op(*item, c.value), c.changed);
        EXPECT_EQ(item->hasUIState(UI_STATE_IsSelected), c.selected);
        EXPECT_EQ(item->hasUIState(UI_STATE_IsValidate), c.validated);
        // The pressed state is expected whenever the item is selected or validated. Releasing one
        // of the two while the other holds keeps it down; a back does not press.
        EXPECT_EQ(item->hasUIState(UI_STATE_IsDown), c.down);
    }
    // Without a render box a pressed item stays where it is.
    EXPECT_EQ(item->getAbsolutePosition(), Vec2d(0.0f, 0.0f));
}

TEST_F(UIItemMenuTest, ALockSpreadsDownAsAParentLockAndLiftsFromTheTop)
{
    add("top", nullptr, {itemTemplate()});
    add("mid", "top", {itemTemplate()});
    add("leaf", "mid", {itemTemplate()});
    add("own", "mid", {itemTemplate()});
    UIItem* top = itemOf(actor("top"));
    UIItem* leaf = itemOf(actor("leaf"));
    UIItem* own = itemOf(actor("own"));
    // This item gets a reason of its own before the parent's lock arrives, so that lifting the
    // parent's lock has something to leave behind.
    own->setIsLocked(1, UI_STATE_LockedByDefault);
    ASSERT_EQ(itemOf(actor("mid"))->getParentComponent(), top);

    top->setIsLocked(1, UI_STATE_LockedByOnline);
    for (const char* name : {"mid", "leaf", "own"})
    {
        EXPECT_TRUE(itemOf(actor(name))->getIsLocked()) << name;
        EXPECT_TRUE(itemOf(actor(name))->hasUIState(UI_STATE_LockedByParent)) << name;
    }
    // A second reason on the top changes nothing below.
    top->setIsLocked(1, UI_STATE_LockedByDefault);
    // A lock is a set of reasons. The top now has two, online and default; taking the online one
    // away leaves default, so the top stays locked and the children must not be released yet.
    top->setIsLocked(0, UI_STATE_LockedByOnline);
    EXPECT_TRUE(leaf->getIsLocked()) << "the top is still locked by data";
    top->setIsLocked(0, UI_STATE_LockedByDefault);
    EXPECT_FALSE(top->getIsLocked());
    EXPECT_FALSE(itemOf(actor("mid"))->getIsLocked());
    EXPECT_FALSE(leaf->getIsLocked());
    // When the last reason leaves the top, the parent reason is taken off all three below. "mid"
    // and "leaf" have no other and open; "own" keeps its default reason and stays locked.
    EXPECT_TRUE(own->getIsLocked()) << "its own reason stays";
    EXPECT_FALSE(own->hasUIState(UI_STATE_LockedByParent));
}

TEST_F(UIItemMenuTest, TheSelectionPulseSwingsTheScaleAndRestartsOnEverySelection)
{
    struct Case
    {
        f32 period;
        f32 seconds;
        f32 expected; // scale factor over the base
    };
    // The factor is 1 + 0.2 * sin of a quarter turn for each period elapsed. With a period of 0.6
    // s it is about 1.141 after 0.3 s, at its top of 1.2 after 0.6 s and back at 1 after 1.2 s. A
    // period of 0 must not divide by zero.
    const Case cases[] = {
            {0.6f, 0.3f, 1.0f + 0.2f * std::sin(1.5707964f * 0.5f)},
            {0.6f, 0.6f, 1.2f},
            {0.6f, 1.2f, 1.0f},
            {0.0f, 0.5f, 1.2f}, // a period of 0 holds the top
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.period);
        const std::string name = "pulse" + std::to_string(n++);
        UIItemBasic* item = itemOf(add(name.c_str(), nullptr, {itemTemplate(c.period)}));
        // The item is activated first, so that the activation does not fall into the measured
        // time.
        step();
        item->onSelected(1);
        // Rounded, not cut: 0.3 s over one frame is 18 in exact numbers but may come out just
        // below it in floats, and cutting would then lose a frame of the pulse.
        const int frames = int(std::lround(c.seconds / kFrame));
        for (int i = 0; i < frames; ++i)
            item->Update(kFrame);
        const f32 base = item->getBaseScale().m_x;
        // The base scale is taken from the item, so the check holds whatever base the item has.
        // The tolerance grows with it and covers the sum of many small float steps.
        EXPECT_NEAR(item->GetActor()->getScale().m_x, base * c.expected, 2e-3f * base);
        item->onSelected(0);
        EXPECT_FLOAT_EQ(item->GetActor()->getScale().m_x, base) << "back to the base on a change";
        item->Update(kFrame);
        EXPECT_FLOAT_EQ(item->GetActor()->getScale().m_x, base) << "no pulse while unselected";
    }
}

TEST_F(UIItemMenuTest, LocksFadeTheTextAndSelectionTakesTheSelectionStyle)
{
    auto* text = new (MemoryId::mId_Serialization) UITextBox_Template();
    FontTextArea::Style& normal = text->m_styles.emplace_back();
    normal.m_fontTemplate = &QANTest::gridFont();
    normal.m_fontSize = 10.0f;
    FontTextArea::Style& selected = text->m_styles.emplace_back();
    selected.m_fontTemplate = &QANTest::gridFont();
    selected.m_fontSize = 20.0f;
    UIItemBasic* item = itemOf(add("item", nullptr, {itemTemplate(), text}));
    UITextBox* box = item->GetActor()->GetComponent<UITextBox>();
    ASSERT_NE(box, nullptr);
    item->onSelected(1);
    // The selection changes the style index at once, without an update in between. The lock below
    // does the same with the alpha, 0.3 while locked and 1 after, so neither is a fade over time.
    EXPECT_EQ(box->m_currentStyleIndex, 1u);
    item->onSelected(0);
    EXPECT_EQ(box->m_currentStyleIndex, 0u);
    item->setIsLocked(1, UI_STATE_LockedByDefault);
    EXPECT_FLOAT_EQ(box->getAlpha(), 0.3f);
    item->setIsLocked(0, UI_STATE_LockedByDefault);
    EXPECT_FLOAT_EQ(box->getAlpha(), 1.0f);
}

// ---------------------------------------------------------------- menus

TEST_F(UIItemMenuTest, DirectionsMoveToTheNearestItemWithinSixtyDegreesAndSoundOnlyOnAMove)
{
    auto* menu = new (MemoryId::mId_Serialization) UIMenuBasic();
    menu->m_defaultItemFriendly = StringID("a");
    menuOf({"a", "b", "c"}, menu);
    // The default item is selected once the menu has become active, so this step has to come
    // before the check of "a".
    step();
    ASSERT_EQ(menu->getSelectedItem(), itemOf(actor("a")));
    EXPECT_TRUE(itemOf(actor("a"))->hasUIState(UI_STATE_IsSelected));

    struct Case
    {
        u32 action;
        const char* selected;
        u32 sounds;
    };
    // The sound counts are running totals. From "a" two downs reach "c" with two sounds; the third
    // down and the right find no item in reach and leave the count at 2; the up is the third move
    // and brings it to 3.
    const Case cases[] = {
            {MenuAction::DownHeld, "b", 1},
            {MenuAction::DownHeld, "c", 2},
            {MenuAction::DownHeld, "c", 2}, // nothing below: kept, silently
            {MenuAction::RightHeld, "c", 2},
            {MenuAction::UpHeld, "b", 3},
    };
    for (const Case& c : cases)
    {
        menu->onInput(0, 1.0f, StringID(c.action));
        EXPECT_EQ(menu->getSelectedItem(), itemOf(actor(c.selected))) << c.selected;
        EXPECT_EQ(m_menus->getPlayedSoundCount(), c.sounds) << c.selected;
    }
    EXPECT_EQ(m_menus->getLastPlayedSound(), StringID(MenuSound::Move));
    // A move also clears the selected state of the item it leaves. Without that, two items would
    // pulse at the same time.
    EXPECT_FALSE(itemOf(actor("a"))->hasUIState(UI_STATE_IsSelected));
}

TEST_F(UIItemMenuTest, ValidationBackAndLocksFollowTheMenuType)
{
    struct Case
    {
        const char* what;
        u32 type;
        bool backItem;
        bool lockMenu;
        const char* select;
        u32 action;
        const char* validated; // null: nothing recorded
        const char* backed;
        u32 lastSound;
    };
    // The type decides whether a back is possible at all, and the named back item turns a confirm
    // into a back. Without the back flag a confirm on that item gives neither a validation nor a
    // back, and no sound.
    const Case cases[] = {
            {"confirm validates the selection", MenuType_InputListener, false, false, "a", MenuAction::Confirm, "a",
             nullptr, MenuSound::Confirm},
            {"confirm on the back item is a back", MenuType_InputListenerWithBack, true, false, "back",
             MenuAction::Confirm, nullptr, "back", MenuSound::Back},
            {"back backs out of the selection", MenuType_InputListenerWithBack, false, false, "a", MenuAction::Back,
             nullptr, "a", MenuSound::Back},
            {"no back without the flag", MenuType_InputListener, false, false, "a", MenuAction::Back, nullptr, nullptr,
             0},
            {"the back item hides without the flag and backs nothing", MenuType_InputListener, true, false, "back",
             MenuAction::Confirm, nullptr, nullptr, 0},
            {"a locked menu does not validate", MenuType_InputListenerWithBack, false, true, "a", MenuAction::Confirm,
             nullptr, nullptr, 0},
            {"a locked menu does not back", MenuType_InputListenerWithBack, false, true, "a", MenuAction::Back,
             nullptr, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The old menu and its items go before the manager is replaced, as a menu registers itself
        // with the manager. The fresh manager has played no sound yet, so a case that expects
        // silence is not misled by the one before it.
        clearActors();
        m_menus = std::make_unique<UIMenuManager>();
        auto* menu = new (MemoryId::mId_Serialization) UIMenuBasic();
        menu->m_menuType = c.type;
        if (c.backItem)
            menu->m_backItemFriendly = StringID("back");
        menuOf({"a", "back"}, menu);
        step();
        if (c.backItem)
        {
            EXPECT_EQ(itemOf(actor("back"))->m_wantDisplay != 0, (c.type & MenuType_WithBack) != 0)
                    << "the back item shows only where back is allowed";
        }
        // Naming a back item sets the hide-back flag on the menu, whether or not its type allows
        // back at all.
        EXPECT_EQ((menu->getMenuType() & MenuType_HideBack) != 0, c.backItem);
        if (c.lockMenu)
            menu->setIsLocked(1, UI_STATE_LockedByDefault);
        menu->select(itemOf(actor(c.select)));
        // Pad 2 is used because it differs from both 0 and the -1 that stands for nobody. The ids
        // below show that the pad is passed on with the item it validated or backed.
        menu->onInput(2, 1.0f, StringID(c.action));
        UIItem* validated = menu->getValidateItem();
        UIItem* backed = menu->getBackItem();
        EXPECT_EQ(validated, c.validated ? itemOf(actor(c.validated)) : nullptr);
        EXPECT_EQ(backed, c.backed ? itemOf(actor(c.backed)) : nullptr);
        EXPECT_EQ(menu->getValidateItemControllerID(), c.validated ? 2 : -1);
        EXPECT_EQ(menu->getBackItemControllerID(), c.backed ? 2 : -1);
        EXPECT_EQ(m_menus->getLastPlayedSound().getId(), c.lastSound ? c.lastSound : StringID::Invalid.getId());
        if (c.lockMenu)
        {
            // A lock stops validating and backing, not moving: "back" stands 100 below "a" and is
            // reached with one down.
            menu->onInput(2, 1.0f, StringID(MenuAction::DownHeld));
            EXPECT_EQ(menu->getSelectedItem(), itemOf(actor("back"))) << "a locked menu still moves";
        }
        menu->resetValidateState();
        // Reset clears both recorded items and the matching states on the item itself, so the same
        // item can be validated again.
        EXPECT_EQ(menu->getValidateItem(), nullptr);
        EXPECT_EQ(menu->getBackItem(), nullptr);
        EXPECT_FALSE(itemOf(actor("a"))->hasUIState(UI_STATE_IsValidate | UI_STATE_IsBack));
    }
}

TEST_F(UIItemMenuTest, ARemoteScreenMenuIgnoresPadsAndALiftedFingerOutsideClearsItsSelection)
{
    auto* menu = new (MemoryId::mId_Serialization) UIMenuBasic();
    menu->m_displayMaskDefault = UI_DisplayMask_Remote;
    menuOf({"a", "b"}, menu);
    step();
    EXPECT_TRUE(menu->isMenuType(MenuType_DoNotListenPad));
    EXPECT_FALSE(menu->isMenuType(MenuType_DoNotListenTouch));
    // Nothing is drawn in this fixture, so the hit boxes are set by hand: 20 by 20 around (0, 0)
    // for "a" and around (0, 100) for "b".
    actor("a")->setAABB(AABB(Vec2d(-10.0f, -10.0f), Vec2d(10.0f, 10.0f)));
    actor("b")->setAABB(AABB(Vec2d(-10.0f, 90.0f), Vec2d(10.0f, 110.0f)));

    vector<TouchData> touches;
    // The reference stays valid because nothing is added to the vector afterwards. The test
    // changes this one touch and sends the same list again.
    TouchData& t = touches.emplace_back();
    t.controllerId = 1;
    t.coordinates = Vec2d(0.0f, 100.0f);
    t.state = TouchData::Begin;
    menu->onTouchInput(touches);
    EXPECT_EQ(menu->getSelectedItem(), itemOf(actor("b")));
    t.coordinates = Vec2d(500.0f, 500.0f);
    t.state = TouchData::Moving;
    menu->onTouchInput(touches);
    EXPECT_EQ(menu->getSelectedItem(), nullptr) << "off every item, such a menu drops its selection";
    t.state = TouchData::End;
    // A finger lifted at (500, 500) is off both items, so the release validates nothing.
    menu->onTouchInput(touches);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    EXPECT_EQ(menu->getValidateItem(), nullptr);
    // A tap on an item validates it, and the selection goes with the finger.
    t.coordinates = Vec2d(0.0f, 0.0f);
    t.state = TouchData::End;
    menu->onTouchInput(touches);
    // The release alone is enough: no begin was sent on "a", yet the end of the touch inside its
    // box validates it for controller 1. The selection is empty again afterwards, as no finger is
    // left on the screen.
    EXPECT_EQ(menu->getValidateItem(), itemOf(actor("a")));
    EXPECT_EQ(menu->getValidateItemControllerID(), 1);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
}

// ---------------------------------------------------------------- check items and text fields

TEST(UIItemCheckTag, TheRightTagStandsInFront)
{
    struct Case
    {
        const char* text;
        bool checked;
        const char* shown;
    };
    // A tag found in the text is swapped together with what stands before it: "Go [_] on" becomes
    // "[X] on", the "Go " is dropped. Without a tag one is put in front, even of an empty text,
    // which gives "[X] " with its space.
    const Case cases[] = {
            {"[_] Sound", true, "[X] Sound"}, {"Sound", false, "[_] Sound"}, {"[X] Sound", true, "[X] Sound"},
            {"[X] Sound", false, "[_] Sound"}, {"", true, "[X] "},           {"Go [_] on", true, "[X] on"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(UIItemCheck::withCheckTag(String8(c.text), c.checked).cStr(), c.shown) << c.text;
}

TEST_F(UIItemMenuTest, ACheckItemFlipsOnEveryValidationWithItsSoundAndTagsItsText)
{
    auto* check = new (MemoryId::mId_Serialization) UIItemCheck();
    auto* text = new (MemoryId::mId_Serialization) UITextBox();
    auto* t = new (MemoryId::mId_Serialization) UIItemCheck_Template();
    add("check", nullptr, {t, textTemplate()}, {check, text});
    // The text is set on the box after loading, and the item adds its tag at the next update. The
    // tag goes only to the drawn text area, so it does not pile up in the box's own text.
    text->setText(String8("Sound"), 0);
    step();
    EXPECT_TRUE(check->hasUIState(UI_State_SmartItem));
    EXPECT_STREQ(text->m_textArea.getText().cStr(), "[_] Sound");
    EXPECT_STREQ(text->getText().cStr(), "Sound") << "the text box's own text stays";

    EXPECT_TRUE(check->onValidate(1, 0));
    // The return value says whether the validated state changed, and the second time it did not.
    // The check mark flips all the same and the sound plays again, so the count is 2 and the mark
    // is back at 0.
    EXPECT_FALSE(check->onValidate(1, 0)) << "already validated";
    EXPECT_EQ(check->m_isChecked, 0) << "flipped twice";
    EXPECT_EQ(m_menus->getPlayedSoundCount(), 2u);
    EXPECT_EQ(m_menus->getLastPlayedSound(), StringID(MenuSound::CheckBox));
    // Un-validating does not flip the mark: it stays at 0 here, and the validation after it brings
    // it to 1. If both flipped, the text would end at "[_]".
    check->onValidate(0, 0);
    check->onValidate(1, 0);
    step();
    EXPECT_STREQ(text->m_textArea.getText().cStr(), "[X] Sound");
    EXPECT_FALSE(check->matchUIState(0, UI_STATE_CanNotBeValidate)) << "a smart item is never recorded as validated";
}

TEST_F(UIItemMenuTest, ATextFieldMirrorsTheKeyboardAsPlainTextAndACancelRestores)
{
    struct Case
    {
        const char* what;
        bool password;
        const char* typed;
        bool cancel;
        const char* expectedDefault;
        const char* shown;
    };
    // The default text is what the keyboard opens with: the field's text, or nothing for a
    // password, so that the old one is not shown. A cancel puts back the text the field had
    // before, also when the keyboard opened empty.
    const Case cases[] = {
            {"typed and closed", false, "Alice [actor:x]", false, "Player", "Alice [actor:x]"},
            {"password opens empty, cancel restores", true, "secret", true, "", "Player"},
            {"cancel restores", false, "Bob", true, "Player", "Player"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        clearActors();
        auto* field = new (MemoryId::mId_Serialization) UIItemTextField();
        field->m_isPassword = c.password ? 1 : 0;
        field->m_dialogMaxChar = 16;
        auto* text = new (MemoryId::mId_Serialization) UITextBox();
        // The password flag and the length are set on the instance before it is added, and the
        // text after loading. The step that follows activates the field, so that it is running
        // when it is validated.
        add("field", nullptr, {new (MemoryId::mId_Serialization) UIItemTextField_Template(), textTemplate()},
            {field, text});
        text->setText(String8("Player"), 0);
        step();
        // The validation reports a change because it opened the keyboard, yet the field does not
        // keep the validated state. Kept, it would count as already validated and the next press
        // could not open the keyboard.
        ASSERT_TRUE(field->onValidate(1, 0));
        EXPECT_EQ(m_input->VKeyboardGetCurrentState(), VK_state_open);
        EXPECT_STREQ(m_input->VKeyboardGetText().cStr(), c.expectedDefault);
        
        EXPECT_FALSE(field->hasUIState(UI_STATE_IsValidate)) << "a field is never validated";
        m_input->VKeyboardSetText(String8(c.typed));
        step();
        EXPECT_STREQ(text->getText().cStr(), c.typed) << "mirrored while open";
        EXPECT_TRUE(text->isPlainText());
        m_input->VKeyboardClose(c.cancel);
        // Closing alone changes nothing in the field. It notices the end at its next update, stops
        // waiting and then either keeps the typed text or restores the old one.
        step();
        EXPECT_EQ(field->m_waitingForKeyboard, 0);
        EXPECT_STREQ(text->getText().cStr(), c.shown);
        EXPECT_EQ(text->m_textArea.getIsPlainText(), !c.cancel) << "typed text is never read as markup";
    }
    // Un-validating closes the keyboard keeping its text; leaving the scene cancels it.
    UIItemTextField* field = actor("field")->GetComponent<UIItemTextField>();
    // The field is the one of the last case, as each case clears the actors of the one before it.
    // Closed and cancelled are told apart by the keyboard state: a close keeps what was typed, a
    // cancel drops it.
    field->onValidate(1, 0);
    EXPECT_TRUE(field->onValidate(0, 0));
    EXPECT_EQ(m_input->VKeyboardGetCurrentState(), VK_state_closed);
    field->onValidate(1, 0);
    field->onSceneInactive();
    EXPECT_EQ(m_input->VKeyboardGetCurrentState(), VK_state_canceled);
    EXPECT_EQ(field->m_waitingForKeyboard, 0);
}

// ---------------------------------------------------------------- dropdowns

TEST_F(UIItemMenuTest, ADropdownOpensAboveItsMenuRaisesItsEntriesAndClosesOnAChoice)
{
    auto* menu = new (MemoryId::mId_Serialization) UIMenuBasic();
    add("menu", nullptr, {menuTemplate()}, {menu}, Vec2d(0.0f, 0.0f), false);
    auto* dropdown = new (MemoryId::mId_Serialization) UIItemDropdown();
    dropdown->m_itemVisiblesCount = 5;
    dropdown->m_itemOffset = Vec2d(0.0f, 40.0f);
    dropdown->m_menuType = MenuType_InputListenerWithBack;
    add("list", "menu", {new (MemoryId::mId_Serialization) UIItemDropdown_Template()}, {dropdown}, Vec2d(0.0f, 0.0f),
        false);
    for (const char* name : {"red", "green", "blue"})
        add(name, "list", {itemTemplate()}, {}, Vec2d(0.0f, 0.0f), false);
    for (QANTest::ActorPtr& a : m_actors)
        a->onFinalizeLoad(0);
    EXPECT_TRUE(dropdown->hasUIState(UI_State_SmartItem));
    EXPECT_EQ(dropdown->m_defaultItemVisiblesCount, 5) << "the authored count";
    EXPECT_EQ(dropdown->m_itemVisiblesCount, 1) << "one entry shown closed";
    step();
    // The menu manager's update is what puts the active menu on the stack. The dropdown wants no
    // place there while it is closed, so its menu is on top.
    m_menus->update(kFrame);
    ASSERT_EQ(m_menus->getTopUIMenu(), menu);
    // The entries laid out at this moment: the list's three items.
    for (const char* name : {"red", "green", "blue"})
        dropdown->m_currentItems.push_back(itemOf(actor(name)));
    // The choice is made before opening, so the list has a current entry to glide to, and the
    // depth is noted while the entries are not yet raised.
    dropdown->select(itemOf(actor("green")));
    const int depth = dropdown->m_currentItems[0]->getAbsoluteDepth();

    // Opening does three things at once: it goes back to the authored count of five, marks the
    // list as expanded and stacks it above the menu it belongs to, so that input goes to the list
    // and not to the menu behind it.
    EXPECT_TRUE(dropdown->onValidate(1, 0));
    EXPECT_EQ(dropdown->m_itemVisiblesCount, 5);
    EXPECT_EQ(m_menus->getTopUIMenu(), dropdown) << "stacked right above its menu";
    EXPECT_EQ(m_menus->getStackCount(), 2u);
    // It glides towards the current choice; three entries fit its window of
    // five, so the top is as far as it may rest and it springs back there.
    step();
    EXPECT_LT(dropdown->m_currentOffset.m_y, 0.0f) << "on its way to the current choice";
    // 60 steps are one second, enough for the glide and the spring back to end. "green" is one
    // step of 40 down, but three entries do not fill a window of five, so there is nothing to
    // scroll and the offset has to return to 0.
    for (int i = 0; i < 60; ++i)
        step();
    EXPECT_EQ(dropdown->m_currentOffset, Vec2d(0.0f, 0.0f));
    // The open list draws over the items behind it, so its entries stand 10 above the depth noted
    // before it opened.
    for (UIComponent* entry : dropdown->m_currentItems)
        EXPECT_EQ(entry->getAbsoluteDepth(), depth + 10);

    // A refused validation keeps it open and stacked.
    dropdown->setIsLocked(1, UI_STATE_LockedByDefault);
    // The result is 0 because the list is locked. It must not close on a validation that did not
    // happen, or the player would lose the open list without a choice.
    EXPECT_EQ(dropdown->valide(0), 0);
    EXPECT_EQ(m_menus->getTopUIMenu(), dropdown);
    EXPECT_EQ(dropdown->m_isExpanded, 1);
    dropdown->setIsLocked(0, UI_STATE_LockedByDefault);

    EXPECT_EQ(dropdown->valide(0), 1);
    EXPECT_EQ(dropdown->getValidateItem(), itemOf(actor("green")));
    EXPECT_EQ(dropdown->m_itemVisiblesCount, 1);
    EXPECT_EQ(m_menus->getTopUIMenu(), menu) << "off the stack once closed";
    // The count and the stack change at once on a choice, while the depth of the entries is put
    // back by the next update.
    step();
    for (UIComponent* entry : dropdown->m_currentItems)
        EXPECT_EQ(entry->getAbsoluteDepth(), depth);
    EXPECT_TRUE(dropdown->onValidate(1, 0)) << "a closed list opens again";
    EXPECT_EQ(m_menus->getTopUIMenu(), dropdown);
    // A back closes the list as a choice does and takes it off the stack too.
    EXPECT_EQ(dropdown->back(0), 1);
    EXPECT_EQ(m_menus->getTopUIMenu(), menu);
    // The entries were put in by hand and belong to the fixture's actors. The list must not keep
    // pointers to them when the actors are destroyed.
    dropdown->m_currentItems.clear();
}

TEST(UIMenuScrollData, AZeroStepNeverScrollsAndBadCountsAreRefused)
{
    UIMenuScroll list;
    // The first index comes from dividing the offset by the step, so a step of zero on both axes
    // is the edge case: the list keeps index 0.
    list.m_itemOffset = Vec2d(0.0f, 0.0f);
    list.setCurrentOffset(Vec2d(0.0f, 150.0f));
    EXPECT_EQ(list.m_firstItemIndex, 0) << "no division by a zero step";
    list.m_itemOffset = Vec2d(0.0f, -60.0f);
    // Put back to zero directly, so that the next call starts from a known offset and not from the
    // 150 of the zero-step case.
    list.m_currentOffset = Vec2d(0.0f, 0.0f);
    list.setCurrentOffset(Vec2d(0.0f, 150.0f));
    EXPECT_EQ(list.m_firstItemIndex, 2) << "150 / 60, truncated";
    // Going to an index and computing the index from the resulting offset must agree. A quotient
    // that came out slightly under 3 and was then cut would give 2, which these odd counts are
    // there to catch.
    for (int index : {1, 3, 7})
    {
        list.m_itemOffset = Vec2d(0.0f, 110.0f);
        list.gotoFirstItemIndex(index, 1);
        EXPECT_EQ(list.m_firstItemIndex, index) << "whole steps of 110 count whole";
    }

    list.m_itemModels.push_back(StringID("model"));
    list.m_itemVisiblesCount = 6;
    UIMenuScroll back;
    ASSERT_TRUE(QANTest::readCooked(back, QANTest::writeCooked(list)));
    EXPECT_EQ(back.m_itemVisiblesCount, 6);
    ASSERT_EQ(back.m_itemModels.size(), 1u);
    LogSilencer quiet;
    // The writer takes a negative count as it is; the reader refuses the record and leaves the
    // target with a count that is not negative.
    list.m_itemVisiblesCount = -1;
    UIMenuScroll refused;
    EXPECT_FALSE(QANTest::readCooked(refused, QANTest::writeCooked(list)));
    EXPECT_GE(refused.m_itemVisiblesCount, 0);
}

// ---------------------------------------------------------------- scrolling list

// The list's protected insertion, to lay fixture actors out as entries.
class OpenList : public UIMenuScroll
{
public:
    using UIMenuScroll::insertUiComponent;
};

// The position in this array is also the position in the list, which shown() relies on.
const char* const kEntryNames[] = {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9"};

// Ten entries, four shown, one step of 60 apart downwards, with the
// template's defaults; the entries' hit boxes follow them as a drawn box
// would.
class UIScrollListTest : public UIItemMenuTest
{
protected:
    OpenList* tenEntries()
    {
        // Set up before loading: four entries in the window, 60 apart going down. The entries are
        // added at (0, 0) because the list places them itself once they are inserted.
        m_list = new (MemoryId::mId_Serialization) OpenList();
        m_list->m_itemOffset = Vec2d(0.0f, 60.0f);
        m_list->m_itemVisiblesCount = 4;
        m_list->m_menuType = MenuType_InputListenerWithBack;
        add("list", nullptr, {new (MemoryId::mId_Serialization) UIMenuScroll_Template()}, {m_list}, Vec2d(0.0f, 0.0f),
            false);
        for (const char* name : kEntryNames)
            add(name, "list", {itemTemplate()}, {}, Vec2d(0.0f, 0.0f), false);
        // All are finalised together, so that the entries find the list as their parent. The
        // list's own load does not create entries here; they are inserted below from the fixture's
        // actors.
        for (QANTest::ActorPtr& a : m_actors)
            a->onFinalizeLoad(0);
        for (const char* name : kEntryNames)
        {
            // Inserting at -1 keeps the order of the names: e3 is later found three steps below
            // e0. One null separator is added for each entry, so that the two lists stay the same
            // length.
            m_list->insertUiComponent(itemOf(actor(name)), m_list->m_currentItems, -1, Vec2d(0.0f, 0.0f));
            m_list->m_currentSeparators.push_back(nullptr);
        }
        stepList();
        return m_list;
    }
    // Runs whole steps and then moves the hit boxes to where the entries are now, 100 wide and 20
    // high. Without this a touch after scrolling would be tested against the old places. The boxes
    // are refreshed once after the last step, not between the steps.
    void stepList(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            step();
        for (const char* name : kEntryNames)
        {
            const Vec2d p = itemOf(actor(name))->getAbsolutePosition();
            actor(name)->setAABB(AABB(p - Vec2d(50.0f, 10.0f), p + Vec2d(50.0f, 10.0f)));
        }
    }
    // One digit for each entry in order, 1 when it is displayed. "0011110000" is a window that
    // starts at e2.
    std::string shown()
    {
        std::string out;
        for (const char* name : kEntryNames)
            out += itemOf(actor(name))->getIsDisplay() ? '1' : '0';
        return out;
    }
    void TearDown() override
    {
        // The list must give up the entries before the base class destroys the actors they belong
        // to. m_list is null when a test did not build a list.
        if (m_list)
        {
            m_list->m_currentItems.clear();
            m_list->m_currentSeparators.clear();
        }
        UIItemMenuTest::TearDown();
    }
    OpenList* m_list = nullptr;
};

TEST_F(UIScrollListTest, KeepsItsRangeFollowsThePadAndShowsItsWindow)
{
    OpenList* list = tenEntries();
    m_menus->update(kFrame);
    ASSERT_EQ(m_menus->getTopUIMenu(), list);
    EXPECT_EQ(list->m_dragScrolling.m_dragBounceTime, 0.5f) << "the template's settings";
    EXPECT_EQ(list->m_dragScrolling.m_dragBounceNorm, 80.0f);
    EXPECT_EQ(list->m_dragScrolling.m_dragStartNorm, 10.0f);
    EXPECT_EQ(shown(), "1111000000");
    const Vec2d scale = actor("list")->getScale();
    const Vec2d e0 = itemOf(actor("e0"))->getAbsolutePosition();
    // Three steps of 60 are 180, multiplied by the scale of the list's actor, as the entries are
    // placed in the space of the list.
    EXPECT_EQ(itemOf(actor("e3"))->getAbsolutePosition(), e0 + Vec2d(0.0f, 180.0f) * scale);

    // A jump to an offset of -150: the first index truncates to 2.
    list->setCurrentOffset(Vec2d(0.0f, -150.0f));
    // An entry coming into the window takes a few frames to show.
    stepList(10);
    // 150 / 60 is 2.5, cut to 2, so the window covers e2 to e5.
    EXPECT_EQ(list->m_firstItemIndex, 2);
    EXPECT_EQ(shown(), "0011110000");
    list->gotoFirstItemIndex(0, 1);
    stepList(10);
    EXPECT_EQ(shown(), "1111000000");

    // The pad walks down past the window: the next entry is selected with
    // the move sound, and the window glides along to keep it in sight.
    list->select(itemOf(actor("e3")));
    // Taken as a starting count, because selecting and jumping above may already have played
    // something; only the one move is measured.
    const u32 sounds = m_menus->getPlayedSoundCount();
    list->onInput(0, 1.0f, StringID(UIMenuManager::s_MenuDownHeld));
    EXPECT_EQ(list->getSelectedItem(), itemOf(actor("e4"))) << "outside the window";
    EXPECT_EQ(m_menus->getPlayedSoundCount(), sounds + 1);
    EXPECT_EQ(m_menus->getLastPlayedSound(), StringID(MenuSound::Move));
    stepList(30);
    // e4 is one past the window of e0 to e3, so the list moves by a single step of 60 and no
    // further. That gives the first index 1 and a window of e1 to e4.
    EXPECT_EQ(list->m_currentOffset, Vec2d(0.0f, -60.0f));
    EXPECT_EQ(list->m_firstItemIndex, 1);
    EXPECT_EQ(shown(), "0111100000");
    // Four ups go from e4 to e0. Each one selects at once, without waiting for the glide of the
    // one before.
    list->onInput(0, 1.0f, StringID(UIMenuManager::s_MenuUpHeld));
    list->onInput(0, 1.0f, StringID(UIMenuManager::s_MenuUpHeld));
    list->onInput(0, 1.0f, StringID(UIMenuManager::s_MenuUpHeld));
    list->onInput(0, 1.0f, StringID(UIMenuManager::s_MenuUpHeld));
    EXPECT_EQ(list->getSelectedItem(), itemOf(actor("e0")));
    stepList(30);
    EXPECT_EQ(list->m_currentOffset, Vec2d(0.0f, 0.0f)) << "back up to the top";

    // Rest range -360 to 0: a window past the last one settles back.
    list->gotoFirstItemIndex(8, 1);
    stepList(60);
    // Ten entries less the four shown leave six steps, 6 * 60 = 360. Index 8 would need -480 and
    // leave empty places at the end, so the list settles at index 6 with e6 to e9 in view.
    EXPECT_EQ(list->m_currentOffset, Vec2d(0.0f, -360.0f));
    EXPECT_EQ(list->m_firstItemIndex, 6);
    EXPECT_EQ(shown(), "0000001111");

    // Validating the back entry goes back; validating another confirms it.
    list->m_backItemFriendly = StringID("e9");
    list->select(itemOf(actor("e9")));
    // The result is 0 because nothing was validated; the entry is recorded as backed instead,
    // together with pad 2. An ordinary entry gives 1 and plays the confirm sound.
    EXPECT_EQ(list->valide(2), 0);
    EXPECT_EQ(list->getBackItem(), itemOf(actor("e9")));
    EXPECT_EQ(list->getBackItemControllerID(), 2);
    EXPECT_EQ(list->getValidateItem(), nullptr);
    list->select(itemOf(actor("e7")));
    EXPECT_EQ(list->valide(1), 1);
    EXPECT_EQ(list->getValidateItem(), itemOf(actor("e7")));
    EXPECT_EQ(m_menus->getLastPlayedSound(), StringID(MenuSound::Confirm));
}

TEST_F(UIScrollListTest, AFingerDragsTheListTapsValidateAndAHoldSelects)
{
    OpenList* list = tenEntries();
    const Vec2d scale = actor("list")->getScale();
    const f32 top = itemOf(actor("e0"))->getAbsolutePosition().m_y;
    // Turns a place counted in entries into a screen height: 1.25 is a quarter of a step below e1.
    // The scale of the list is included, so the drags keep their length in list units.
    auto at = [&](f32 entry) { return top + 60.0f * entry * scale.m_y; };
    vector<TouchData> touches;
    TouchData& t = touches.emplace_back();
    t.controllerId = 1;
    auto touch = [&](TouchData::State state, f32 y) {
        t.state = state;
        t.coordinates = Vec2d(0.0f, y);
        list->onTouchInput(touches);
    };

    // A drag down past the top moves the list a third of the way, and it
    // springs back to the top within the bounce time once let go.
    touch(TouchData::Begin, at(1.0f));
    EXPECT_TRUE(list->m_isDragScrolling) << "begun on an entry";
    // A quarter of a step is 15, more than the 10 a drag needs to start. From here on the finger
    // drags and does not tap.
    touch(TouchData::Moving, at(1.25f));
    stepList();
    touch(TouchData::Moving, at(1.75f));
    EXPECT_EQ(list->getSelectedItem(), nullptr) << "a drag selects nothing";
    stepList();
    // The drag is measured from the move that started it: 1.75 - 1.25 is half a step, 30 units.
    // The list is already at its top, so only a third of that is followed, which gives 10.
    EXPECT_NEAR(list->scrollPosition(), 10.0f, 1e-3f) << "30 past the top moves 10";
    touch(TouchData::End, at(1.75f));
    EXPECT_EQ(list->getValidateItem(), nullptr) << "the end of a drag is no tap";
    int frames = 0;
    // Capped at 120 frames, so that a list that does not settle fails the test and does not hang
    // it.
    while (list->scrollPosition() != 0.0f && frames < 120)
    {
        stepList();
        ++frames;
    }
    EXPECT_EQ(list->scrollPosition(), 0.0f);
    // Half a second is 30 frames; three more are allowed for rounding and for the frame in which
    // the spring starts.
    EXPECT_LE(frames, 33) << "the bounce time is half a second";

    // A tap selects and validates the entry under the finger.
    touch(TouchData::Begin, at(2.0f));
    // The release comes at the same height as the begin, so no drag has started and it counts as a
    // tap.
    touch(TouchData::End, at(2.0f));
    EXPECT_EQ(list->getSelectedItem(), itemOf(actor("e2")));
    EXPECT_EQ(list->getValidateItem(), itemOf(actor("e2")));
    EXPECT_EQ(list->getValidateItemControllerID(), 1);

    // A finger held still on an entry selects it after the delay, before
    // any release.
    touch(TouchData::Begin, at(3.0f));
    // 11 frames are about 0.18 s and must not select yet; 7 more make 18 frames, 0.3 s, which is
    // past the delay of 0.2 s. The touch is sent again after each step, as a finger that rests
    // goes on being reported.
    for (int i = 0; i < 11; ++i)
    {
        stepList();
        touch(TouchData::Moving, at(3.0f));
    }
    EXPECT_EQ(list->getSelectedItem(), itemOf(actor("e2"))) << "0.2 s not yet over";
    for (int i = 0; i < 7; ++i)
    {
        stepList();
        touch(TouchData::Moving, at(3.0f));
    }
    EXPECT_EQ(list->getSelectedItem(), itemOf(actor("e3"))) << "0.3 s held";
    touch(TouchData::End, at(3.0f));
}

TEST_F(UIItemMenuTest, AScrollbarScrollsItsSiblingTextWhileADirectionIsHeld)
{
    auto* menu = new (MemoryId::mId_Serialization) UIMenuBasic();
    add("menu", nullptr, {menuTemplate()}, {menu}, Vec2d(0.0f, 0.0f), false);
    auto* text = new (MemoryId::mId_Serialization) UITextBox();
    // Eight lines in an area only 20 high leave more text than fits, so there is something to
    // scroll for the whole half second.
    text->m_linesMaxCount = 8;
    text->m_area = Vec2d(200.0f, 20.0f);
    text->m_rawText = "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight";
    add("story", "menu", {textTemplate()}, {text}, Vec2d(0.0f, 0.0f), false);
    auto* bar = new (MemoryId::mId_Serialization) UIScrollbar();
    bar->m_textBoxName = StringID("story");
    add("bar", "menu", {new (MemoryId::mId_Serialization) UIScrollbar_Template()}, {bar}, Vec2d(0.0f, 0.0f), false);
    // This bar names a text box that does not exist. It has to keep running without one.
    auto* lone = new (MemoryId::mId_Serialization) UIScrollbar();
    lone->m_textBoxName = StringID("nothing");
    add("lone", "menu", {new (MemoryId::mId_Serialization) UIScrollbar_Template()}, {lone}, Vec2d(0.0f, 0.0f), false);
    for (QANTest::ActorPtr& a : m_actors)
        a->onFinalizeLoad(0);
    EXPECT_EQ(bar->m_speed, 100.0f);
    step();
    const f32 before = text->m_textArea.m_scrollDrawOffset;
    // Down held for half a second: the menu's analog direction is (0, -1).
    for (int i = 0; i < 30; ++i)
    {
        // Written again before each step, in the way the manager sets the direction while a pad
        // holds it, so the bar reads a held direction in each of its updates.
        menu->m_analogDir = Vec2d(0.0f, -1.0f);
        step();
    }
    // The value adds up the direction, 1 for each of the 30 frames, while the text moves by the
    // speed: 100 a second for 0.5 s makes 50. The two numbers are therefore not the same.
    EXPECT_NEAR(bar->m_scrollValue, 30.0f, 1e-4f);
    EXPECT_NEAR(before - text->m_textArea.m_scrollDrawOffset, 50.0f, 0.5f) << "100 pixels a second for 0.5 s";
    EXPECT_NEAR(lone->m_scrollValue, 30.0f, 1e-4f) << "without its text the value still adds up";
}

// ---------------------------------------------------------------- controllers menu

// Loading sizes one slot per local player the game allows and joins one
// actor pool per model path, as this menu's actor, for that many copies;
// the menu's destruction leaves the pools again.
TEST_F(UIItemMenuTest, TheControllersMenuSizesItsSlotsAndJoinsAPoolPerModelPath)
{
    // A manager of its own gives the test empty pools. The former one is put back at the end,
    // after the game manager of the inner block has gone.
    ActorsManager actors;
    ActorsManager* previousActors = Singletons::get()->m_ActorsManager;
    Singletons::get()->m_ActorsManager = &actors;
    GameManagerConfig_Template config;
    config.m_maxLocalPlayers = 3;
    {
        GameManager game;
        // The configuration is declared outside the block, so it outlives the game manager that
        // points to it.
        game.m_configTemplate = &config;
        auto* t = new (MemoryId::mId_Serialization) UIMenuControllers_Template();
        const char* const paths[] = {"world/ui/pad_a.act", "world/ui/pad_b.act", "world/ui/pad_c.act",
                                     "world/ui/pad_d.act"};
        for (const char* path : paths)
            t->m_ControllerActorPaths.push_back(Path(path));
        auto* menu = new (MemoryId::mId_Serialization) UIMenuControllers();
        // A slot left over from an earlier load is cleared, not kept.
        menu->m_controllers.resize(1);
        menu->m_controllers[0].m_Connected = 1;
        menu->m_controllers[0].m_isLoading = 1;
        // Adding the actor also finalises it, and that is when the slots are sized to three and
        // the pools are joined.
        Actor* owner = add("controllers", nullptr, {t}, {menu});

        ASSERT_EQ(menu->m_controllers.size(), 3u);
        for (const UIMenuControllers::Controller& c : menu->m_controllers)
        {
            EXPECT_EQ(c.m_Connected, 0);
            EXPECT_EQ(c.m_isLoading, 0);
            EXPECT_EQ(c.m_Type, Pad_Invalid);
            EXPECT_FALSE(c.m_ActorRef.isValid());
        }
        // Index 3 is the last of the four paths. The next one gives an empty path and does not
        // read past the list.
        EXPECT_EQ(t->getControllerPath(3), Path(paths[3]));
        EXPECT_TRUE(t->getControllerPath(4).isEmpty()) << "past the list";
        ASSERT_EQ(menu->m_actorSpawner.size(), 4u);
        ActorSpawnPoolManager& pools = actors.m_spawnPoolManager;
        for (u32 i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(paths[i]);
            EXPECT_EQ(menu->m_actorSpawner[i].getPath(), Path(paths[i]));
            const ActorSpawnPoolManager::Pool* pool = pools.findPool(Path(paths[i]));
            ASSERT_NE(pool, nullptr);
            ASSERT_EQ(pool->m_requests.size(), 1u);
            // The request carries the actor and its resource container, so that the pool knows for
            // whom it loads. With this menu as the only user, the pool's largest wish equals its
            // own three copies.
            EXPECT_EQ(pool->m_requests[0].m_owner, owner->getRef());
            EXPECT_EQ(pool->m_requests[0].m_resContainer, &owner->getResourceContainer());
            EXPECT_EQ(pool->m_requests[0].m_preAllocations, 3u);
            EXPECT_EQ(pool->m_preAllocationMax, 3u);
        }

        // A second finalisation does not stack a second share.
        owner->onFinalizeLoad(0);
        // Still one request: joining again replaces or keeps the share, where a second one would
        // ask for six copies.
        ASSERT_NE(pools.findPool(Path(paths[0])), nullptr);
        EXPECT_EQ(pools.findPool(Path(paths[0]))->m_requests.size(), 1u);

        // Starting the destruction withdraws the requests at once, before the actor is deleted.
        // The pools themselves remain, each with an empty list.
        owner->onStartDestroy(0);
        for (const char* path : paths)
        {
            ASSERT_NE(pools.findPool(Path(path)), nullptr);
            EXPECT_EQ(pools.findPool(Path(path))->m_requests.size(), 0u) << path;
        }
        for (const ActorSpawner& spawner : menu->m_actorSpawner)
            EXPECT_FALSE(spawner.isRegistered());
        clearActors();
        // The pools' reference actors are still the loader's: the shutdown
        // takes them down.
        m_worlds->prepareShutDown();
        EXPECT_EQ(pools.getPoolCount(), 0u);
    }
    Singletons::get()->m_ActorsManager = previousActors;
}

// The models are rebuilt whenever the number of active players changes or
// a connected pad changes type at the same count; a template short of the
// fourth path or of layouts spawns or places nothing and crashes nothing.
TEST_F(UIItemMenuTest, TheControllersMenuRebuildsOnACountOrPadTypeChange)
{
    ActorsManager actors;
    ActorsManager* previousActors = Singletons::get()->m_ActorsManager;
    Singletons::get()->m_ActorsManager = &actors;
    {
        GameManager game;
        // init creates the players the cases below switch on and off.
        game.init();
        auto* t = new (MemoryId::mId_Serialization) UIMenuControllers_Template();
        // Two paths and one layout only.
        t->m_ControllerActorPaths.push_back(Path("world/ui/pad_a.act"));
        t->m_ControllerActorPaths.push_back(Path("world/ui/pad_b.act"));
        UIMenuControllers_Template::ControllerLayout& one = t->m_ControllerLayouts.emplace_back();
        // The layout is for one controller only, so each count used below lacks a layout of its
        // own.
        one.m_numControllers = 1;
        auto* menu = new (MemoryId::mId_Serialization) UIMenuControllers();
        LogSilencer quiet;
        add("controllers", nullptr, {t}, {menu});
        EXPECT_TRUE(menu->isMenuType(MenuType_CanNotBeMasked));
        step();
        ASSERT_EQ(menu->m_isActive, 1);

        struct Case
        {
            const char* what;
            std::vector<u32> active;
            PadType pad0;
            u32 count;
            bool rebuilt;
        };
        // Each row is compared with the row before it. The second row repeats the first and must
        // not rebuild; the fourth keeps three players and changes only the type of pad 0, which a
        // test of the count alone would miss.
        const Case cases[] = {
                {"two players", {0, 1}, Pad_WiiSideWay, 2, true},
                {"nothing changes", {0, 1}, Pad_WiiSideWay, 2, false},
                {"a third joins", {0, 1, 2}, Pad_WiiSideWay, 3, true},
                {"player 0 takes a nunchuk", {0, 1, 2}, Pad_WiiNunchuk, 3, true},
                {"one leaves", {0, 2}, Pad_WiiNunchuk, 2, true},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            for (u32 i = 0; i < game.getMaxLocalPlayers(); ++i)
            {
                Player* player = game.getPlayer(i);
                ASSERT_NE(player, nullptr);
                player->m_active = 0;
                // Player i uses pad i. Without this the pad type set for pad 0 would not be
                // certain to reach player 0.
                player->m_controllerId = i;
            }
            for (u32 i : c.active)
                game.getPlayer(i)->m_active = 1;
            m_input->setPadType(0, c.pad0);
            // A rebuild clears every slot's pad before it looks again.
            menu->m_controllers[3].m_padId = 77;
            step();
            EXPECT_EQ(menu->m_connectedControllers, c.count);
            EXPECT_EQ(menu->m_lastNumControllers, c.count);
            EXPECT_EQ(menu->m_typeChanged, 0);
            // 77 was put into the slot of a fourth player, which no case connects. If it is still
            // there after the step, no rebuild has run; if it is gone, the slots were cleared.
            EXPECT_EQ(menu->m_controllers[3].m_padId != 77, c.rebuilt);
            EXPECT_EQ(menu->m_controllers[0].m_Type, c.pad0);
            for (const UIMenuControllers::Controller& controller : menu->m_controllers)
                EXPECT_FALSE(controller.m_ActorRef.isValid()) << "no fourth path, nothing spawned";
        }
        // The marker is taken out again before the menu is destroyed, so that the made-up pad
        // number is not used as a real one.
        menu->m_controllers[3].m_padId = 0xFFFFFFFFu;
        clearActors();
        // The actors have gone by now. The game's own objects are destroyed next and the worlds
        // are shut down last, all while the local actor manager is still the current one.
        game.destroyInternal();
        m_worlds->prepareShutDown();
    }
    Singletons::get()->m_ActorsManager = previousActors;
}

TEST(UIItemMenuData, ControllerLayoutsAndModelPathsReadBackAndCutsAreRefused)
{
    UIMenuControllers_Template t;
    t.m_ControllerLayouts.resize(2);
    // The two layouts differ on purpose: the first stays empty, and the second has two positions
    // but a single scale, so the lists must each carry their own length.
    t.m_ControllerLayouts[1].m_numControllers = 2;
    t.m_ControllerLayouts[1].m_position.push_back(Vec2d(-100.0f, 0.0f));
    t.m_ControllerLayouts[1].m_position.push_back(Vec2d(100.0f, 0.0f));
    t.m_ControllerLayouts[1].m_scale.push_back(Vec2d(0.5f, 0.5f));
    t.m_ControllerActorPaths.push_back(Path("world/ui/pad_sideway.act"));
    t.m_ControllerActorPaths.push_back(Path("world/ui/pad_nunchuk.act"));
    const std::vector<u8> bytes = QANTest::writeCooked(t);
    UIMenuControllers_Template back;
    ASSERT_TRUE(QANTest::readCooked(back, bytes));
    ASSERT_EQ(back.m_ControllerLayouts.size(), 2u);
    EXPECT_EQ(back.m_ControllerLayouts[1].m_numControllers, 2u);
    ASSERT_EQ(back.m_ControllerLayouts[1].m_position.size(), 2u);
    EXPECT_EQ(back.m_ControllerLayouts[1].m_position[1], Vec2d(100.0f, 0.0f));
    ASSERT_EQ(back.m_ControllerLayouts[1].m_scale.size(), 1u);
    EXPECT_EQ(back.getControllerPath(1), Path("world/ui/pad_nunchuk.act"));

    // The instance data is exactly the basic menu's.
    UIMenuControllers menu;
    menu.m_defaultItemFriendly = StringID("ok");
    UIMenuBasic basic;
    basic.m_defaultItemFriendly = StringID("ok");
    // Equal bytes for equal settings show that the class adds no field of its own to the cooked
    // instance.
    EXPECT_EQ(QANTest::writeCooked(menu), QANTest::writeCooked(basic));

    LogSilencer quiet;
    // All lengths from 0 to one byte short are tried, so a cut inside a count, a position or a
    // path is covered without naming the places.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        UIMenuControllers_Template cut;
        EXPECT_FALSE(QANTest::readCooked(cut, std::vector<u8>(bytes.begin(), bytes.begin() + long(n)))) << n;
    }
}

// ---------------------------------------------------------------- the menu manager

TEST_F(UIItemMenuTest, TheManagerStacksByDepthAndGivesTheTopMenuItsInput)
{
    auto* menu = new (MemoryId::mId_Serialization) UIMenuBasic();
    menu->m_defaultItemFriendly = StringID("a");
    menuOf({"a", "b"}, menu);
    EXPECT_EQ(m_menus->getUIMenu(StringID("menu")), menu) << "a root menu registers";
    step();
    // Finalising made the menu known by its name; this update puts it on the stack, as it wants to
    // be displayed and listens to input.
    m_menus->update(kFrame);
    ASSERT_EQ(m_menus->getTopUIMenu(), menu) << "a wanted input listener is adopted";
    EXPECT_TRUE(m_menus->isDisplayUIMenu(StringID("menu")));
    EXPECT_EQ(m_menus->getPauseCount(), 1) << "an active input listener holds gameplay input";

    // A held direction reaches the menu through the next update's repeat
    // step; never while the keyboard is open, nor from a pad it does not
    // listen to. A confirm needs the menu open for 0.4 s.
    menu->m_openDuration = 0.3f;
    m_menus->Receive(0, 1.0f, StringID(MenuAction::Confirm));
    EXPECT_EQ(menu->getValidateItem(), nullptr) << "too early";
    // Set by hand because no step runs here. A confirm is handed to the menu directly by Receive,
    // so the time has to be past 0.4 s when Receive is called.
    menu->m_openDuration = 0.5f;
    VKeyboardOpenParams params;
    m_input->VKeyboardOpen(params);
    m_menus->Receive(0, 1.0f, StringID(MenuAction::DownHeld));
    m_menus->update(kFrame);
    // The down was received while the keyboard was open and is dropped, not kept for later: "a" is
    // still selected after the keyboard closes.
    EXPECT_EQ(menu->getSelectedItem(), itemOf(actor("a")));
    m_input->VKeyboardClose(false);
    menu->m_listenControllerId = 1;
    m_menus->Receive(0, 1.0f, StringID(MenuAction::DownHeld));
    // The direction is stored although pad 0 is not the pad the menu listens to. Only the move is
    // held back, as the update that follows shows.
    EXPECT_EQ(menu->m_analogDir, Vec2d(0.0f, -1.0f)) << "down is negative";
    m_menus->update(kFrame);
    EXPECT_EQ(menu->getSelectedItem(), itemOf(actor("a"))) << "another controller";
    m_menus->Receive(1, 1.0f, StringID(MenuAction::DownHeld));
    EXPECT_EQ(menu->getSelectedItem(), itemOf(actor("a"))) << "not before the repeat step";
    m_menus->update(kFrame);
    // The direction travels in two parts: Receive notes that it is held, and the update that
    // follows decides whether it fires and passes it to the menu.
    EXPECT_EQ(menu->getSelectedItem(), itemOf(actor("b")));
    m_menus->Receive(1, 1.0f, StringID(MenuAction::Confirm));
    EXPECT_EQ(menu->getValidateItem(), itemOf(actor("b")));
    EXPECT_EQ(menu->m_analogDir, Vec2d(0.0f, 0.0f)) << "other actions clear the direction";

    // Depth order: a newcomer goes above every menu of its depth; insertion
    // right above a stacked menu; removal.
    UIMenuBasic other;
    UIMenuBasic third;
    // The null first argument means that the place follows from the depth. A menu given there
    // means directly above that one: "third" goes above the menu but stays under "other".
    m_menus->insertUIMenu(0, &other);
    EXPECT_EQ(m_menus->getTopUIMenu(), &other);
    m_menus->insertUIMenu(menu, &third);
    EXPECT_EQ(m_menus->getStackCount(), 3u);
    EXPECT_EQ(m_menus->getTopUIMenu(), &other);
    m_menus->removeUIMenu(&other);
    EXPECT_EQ(m_menus->getTopUIMenu(), &third);
    m_menus->insertUIMenu(&other, &other); // not on the stack: nothing
    EXPECT_EQ(m_menus->getStackCount(), 2u);
    // Both extra menus are locals of this test and were never loaded, so they have to leave the
    // stack before they go out of scope.
    m_menus->removeUIMenu(&third);

    // Hidden, it leaves the lists once its actor is inactive.
    m_menus->hideUIMenu(StringID("menu"));
    // The first step lets the menu turn its actor off, the second one makes the actor inactive.
    // The manager's update then drops the menu and releases its hold on the gameplay input.
    step();
    step();
    m_menus->update(kFrame);
    EXPECT_FALSE(m_menus->isDisplayUIMenu(menu));
    EXPECT_EQ(m_menus->getTopUIMenu(), nullptr);
    EXPECT_EQ(m_menus->getPauseCount(), 0);
}

TEST_F(UIItemMenuTest, PausesBalanceAndAnUnmatchedReleaseIsIgnored)
{
    ZInputManager* previous = ZInputManager::getptr();
    {
        ZInputManager input;
        // A release before any pause must not bring the count below 0, or the next pause would
        // have no effect.
        m_menus->pausePlayers(false);
        EXPECT_EQ(m_menus->getPauseCount(), 0);
        m_menus->pausePlayers(true);
        m_menus->pausePlayers(true);
        // The category counter goes down for the first pause only; the second is counted by the
        // manager. It returns to 1 with the last release, and the extra release after that must
        // not raise it to 2.
        EXPECT_EQ(input.getInputModeCounter(ZInputManager::Cat_GamePlay), 0);
        m_menus->pausePlayers(false);
        EXPECT_EQ(input.getInputModeCounter(ZInputManager::Cat_GamePlay), 0) << "one pause still held";
        m_menus->pausePlayers(false);
        m_menus->pausePlayers(false);
        EXPECT_EQ(m_menus->getPauseCount(), 0);
        EXPECT_EQ(input.getInputModeCounter(ZInputManager::Cat_GamePlay), 1);
    }
    if (previous)
        previous->become_singleton();
}

// A basic menu that records the actions and touches the manager gives it.
class RecordingMenu : public UIMenuBasic
{
public:
    struct Input
    {
        int controller;
        f32 value;
        u32 action;
    };
    void onInput(int controllerId, f32 value, StringID action) override
    {
        m_inputs.push_back(Input{controllerId, value, action.getId()});
        // Passed on to the base class after recording, so the menu still moves, validates and
        // backs as an ordinary one.
        UIMenuBasic::onInput(controllerId, value, action);
    }
    void onTouchInput(vector<TouchData>& touches) override
    {
        // Counts touches and not calls, so a call with two fingers would add 2.
        m_touches += touches.size();
        UIMenuBasic::onTouchInput(touches);
    }
    std::vector<Input> m_inputs;
    u32 m_touches = 0;
};

// The game manager's menu worlds and pause stack, set by the tests.
class MenuWorldsGame : public GameManager
{
public:
    using GameManager::m_pauseStack;
    using GameManager::m_worldMenu;
    void setMenusLoaded(bool loaded) { m_areMenuLoaded = loaded ? 1 : 0; }
};

// The float inputs an actor receives.
class FloatInputListener : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        // The cast filters: events of another class are ignored. The name is kept as its number so
        // that it can be compared with the manager's constant.
        if (const auto* input = DynamicCast<EventSetFloatInput>(event))
            m_values.push_back({input->m_inputName.getId(), input->m_inputValue});
    }
    String8 getListenerName() const override { return String8("FloatInputListener"); }
    std::vector<std::pair<u32, f32>> m_values;
};

class UIMenuManagerTest : public UIItemMenuTest
{
protected:
    RecordingMenu* recording(const char* name, u32 type, int depth, bool wantDisplay = true)
    {
        auto* menu = new (MemoryId::mId_Serialization) RecordingMenu();
        menu->m_menuType = type;
        add(name, nullptr, {menuTemplate()}, {menu});
        // Type and component are set before the load, the display wish and the depth on the loaded
        // menu. The manager has not run an update yet, so a menu turned off here has not been on
        // the stack.
        if (!wantDisplay)
            menu->setIsDisplay(0);
        menu->setAbsoluteDepth(depth);
        return menu;
    }
    // One frame of the remotes as the menu action map gives them: each held
    // action of each pad, then the manager's update.
    void frame(std::vector<std::pair<u32, u32>> held, f32 dt = kFrame)
    {
        // No step runs in here, so the actors are not updated and the open time of a menu does not
        // grow; the tests that need it set it themselves.
        for (const auto& [pad, action] : held)
            m_menus->Receive(pad, 1.0f, StringID(action));
        m_menus->update(dt);
    }
    static bool masked(const UIComponent* c) { return c->hasUIState(UI_STATE_IsMasked); }
};

// The stack: equal depths, adoption below everything, the popup depth, a
// hidden top that keeps the input until the display step drops it, and the
// mask refresh held back by a delay (one that lands exactly on 0 refreshes).
TEST_F(UIMenuManagerTest, TheStackOrdersByDepthAndMasksUnderTheTop)
{
    RecordingMenu* a = recording("a", MenuType_InputListener, 5, false);
    RecordingMenu* b = recording("b", MenuType_InputListener, 5, false);
    step();
    m_menus->update(kFrame);
    EXPECT_EQ(m_menus->getTopUIMenu(), nullptr) << "menus that do not want display are not adopted";
    m_menus->showUIMenu(a);
    m_menus->showUIMenu(b);
    EXPECT_EQ(m_menus->getTopUIMenu(), b) << "equal depths: the later one is on top";
    EXPECT_TRUE(masked(a));
    EXPECT_FALSE(masked(b));

    RecordingMenu* low = recording("low", MenuType_InputListener, -3);
    m_menus->update(kFrame);
    ASSERT_EQ(m_menus->getStackCount(), 3u);
    // Index 0 is the bottom of the stack and the last index the top, so a depth of -3 puts the
    // menu at 0, under the two of depth 5.
    EXPECT_EQ(m_menus->getStackedMenu(0), low) << "adopted below every stacked menu: the front";
    EXPECT_EQ(m_menus->getTopUIMenu(), b);

    RecordingMenu* popup = recording("menuGeneric2Buttons", MenuType_InputListener, 0, false);
    m_menus->showUIMenu(StringID("menuGeneric2Buttons"));
    // The menu was given depth 0 and is raised to 24 when shown, which lifts it above the menus of
    // depth 5.
    EXPECT_EQ(popup->getAbsoluteDepth(), 24);
    EXPECT_EQ(m_menus->getTopUIMenu(), popup);
    EXPECT_TRUE(masked(b));

    // Hidden, the popup keeps the input until its actor has gone.
    m_menus->m_delayRefreshMaskTime = 0.5;
    m_menus->hideUIMenu(popup);
    // Past the 0.4 s a confirm needs; otherwise the early-input rule would stop it and say nothing
    // about the hidden menu.
    popup->m_openDuration = 1.0f;
    m_menus->Receive(0, 1.0f, StringID(MenuAction::Confirm));
    EXPECT_EQ(popup->m_inputs.size(), 1u) << "a hidden top still takes input";
    // At most three rounds of 0.1 s, which is less than the 0.5 s delay. So the popup is gone
    // while the delay still runs, and the masks must still be the old ones.
    for (int i = 0; i < 3 && m_menus->getTopUIMenu() == popup; ++i)
    {
        step();
        m_menus->update(0.1f);
    }
    EXPECT_EQ(m_menus->getTopUIMenu(), b);
    EXPECT_TRUE(masked(b)) << "the refresh waits for the delay";
    for (int i = 0; i < 6 && m_menus->m_delayRefreshMaskTime > 0.0; ++i)
        m_menus->update(0.1f);
    // The remaining time stops at exactly 0 and does not go negative, although steps of 0.1 do not
    // add up to 0.5 exactly.
    EXPECT_EQ(m_menus->m_delayRefreshMaskTime, 0.0);
    EXPECT_FALSE(masked(b)) << "one refresh once the delay is over";
    EXPECT_TRUE(masked(a));

    // A delay that lands exactly on 0 refreshes too.
    m_menus->m_delayRefreshMaskTime = 0.25;
    m_menus->showUIMenu(popup);
    EXPECT_FALSE(masked(b)) << "no refresh while the delay runs";
    // 0.25 is exact in binary, so the subtraction gives exactly 0. A test for "below 0" alone
    // would miss the refresh here.
    m_menus->update(0.25f);
    EXPECT_EQ(m_menus->m_delayRefreshMaskTime, 0.0);
    EXPECT_TRUE(masked(b));
}

// Menus of a menu world keep it active while one of them is shown; input
// listeners hold gameplay input off until the last one leaves.
TEST_F(UIMenuManagerTest, AMenuWorldLivesWhileOneOfItsMenusIsShownAndPausesBalance)
{
    ZInputManager* previous = ZInputManager::getptr();
    {
        ZInputManager input;
        MenuWorldsGame game;
        // The world is made a menu world by listing it with the game; only such a world is
        // switched off when its last menu goes.
        game.m_worldMenu.push_back(&m_world);
        RecordingMenu* a = recording("a", MenuType_InputListener, 0);
        RecordingMenu* b = recording("b", MenuType_InputListener, 0);
        step();
        m_menus->update(kFrame);
        EXPECT_EQ(m_menus->getStackCount(), 2u);
        EXPECT_EQ(m_menus->getPauseCount(), 2);
        // Two listeners hold the gameplay input, but the category is turned off once. Hiding one
        // of them must leave it off.
        EXPECT_EQ(input.getInputModeCounter(ZInputManager::Cat_GamePlay), 0);

        m_menus->hideUIMenu(a);
        // Hiding takes more than one frame: the menu turns its actor off, the actor goes inactive,
        // and only then does the manager drop it. Three rounds cover that.
        for (int i = 0; i < 3; ++i)
        {
            step();
            m_menus->update(kFrame);
        }
        EXPECT_FALSE(m_menus->isDisplayUIMenu(a));
        EXPECT_TRUE(m_world.isActive()) << "b still shows in the world";
        EXPECT_EQ(m_menus->getPauseCount(), 1);
        EXPECT_EQ(input.getInputModeCounter(ZInputManager::Cat_GamePlay), 0) << "gameplay input stays off";

        m_menus->hideUIMenu(b);
        for (int i = 0; i < 3; ++i)
        {
            step();
            m_menus->update(kFrame);
        }
        EXPECT_FALSE(m_menus->isDisplayUIMenu(b));
        EXPECT_FALSE(m_world.isActive()) << "the last menu of a menu world deactivates it";
        EXPECT_EQ(m_menus->getPauseCount(), 0);
        EXPECT_EQ(input.getInputModeCounter(ZInputManager::Cat_GamePlay), 1);
        // The manager switched the world off, so the fixture's setting is restored for the
        // clean-up that follows.
        m_world.m_bActive = 1;
    }
    if (previous)
        previous->become_singleton();
}

// The common menu follows the top menu: the background effect fades in over
// 0.3 s (sin of the quarter turn, about 0.707 half-way), the back or exit
// button shows as the top menu asks, and a touch ending on it is a back.
TEST_F(UIMenuManagerTest, TheCommonMenuFramesTheTopMenu)
{
    MenuWorldsGame game;
    game.m_worldMenu.push_back(&m_world);
    auto* common = new (MemoryId::mId_Serialization) UIMenuBasic();
    // A menu that is only displayed does not listen to input, so it frames the others without
    // becoming the top menu.
    common->m_menuType = MenuType_JustDisplay;
    add("commonMenu__P9VL4FA", nullptr, {menuTemplate()}, {common}, Vec2d(0.0f, 0.0f), false);
    add("commonEffectH6LQ8Y", "commonMenu__P9VL4FA", {itemTemplate()}, {}, Vec2d(0.0f, 0.0f), false);
    add("commonBack__YWYTP4C", "commonMenu__P9VL4FA", {itemTemplate()}, {}, Vec2d(-200.0f, 0.0f), false);
    add("commonExit__FI_QGT", "commonMenu__P9VL4FA", {itemTemplate()}, {}, Vec2d(200.0f, 0.0f), false);
    for (QANTest::ActorPtr& a : m_actors)
        a->onFinalizeLoad(0);
    EXPECT_EQ(m_menus->getCommonMenu(), common) << "the common menu's id in a menu world";
    FloatInputListener effectInputs;
    // The listener is a local object, so it has to be unregistered at the end of the test, before
    // it goes out of scope.
    actor("commonEffectH6LQ8Y")->registerEvent(EventSetFloatInput::GetClassCRCStatic(), &effectInputs);
    UIComponent* back = itemOf(actor("commonBack__YWYTP4C"));
    UIComponent* exit = itemOf(actor("commonExit__FI_QGT"));

    RecordingMenu* top = recording("list", MenuType_InputListenerWithBackAndAfx, 1);
    step();
    // 0.15 s is half of the 0.3 s fade: the cursor is 0.5 and the effect gets the sine of an
    // eighth of a turn, 0.7071. The same update also adopts the menu, so the fade starts in the
    // frame it appears.
    m_menus->update(0.15f);
    ASSERT_EQ(m_menus->getTopUIMenu(), top);
    EXPECT_TRUE(m_menus->isDisplayUIMenu(common));
    EXPECT_FLOAT_EQ(m_menus->getCommonAfxCursor(), 0.5f);
    ASSERT_FALSE(effectInputs.m_values.empty());
    EXPECT_EQ(effectInputs.m_values.back().first, UIMenuManager::s_effectFactor);
    EXPECT_NEAR(effectInputs.m_values.back().second, 0.7071f, 1e-3f);
    m_menus->update(0.15f);
    EXPECT_FLOAT_EQ(effectInputs.m_values.back().second, 1.0f) << "full strength after 0.3 s";
    EXPECT_EQ(back->m_wantDisplay, 1);
    EXPECT_EQ(exit->m_wantDisplay, 0);
    EXPECT_EQ(back->m_transitionMode, UI_TRANSITION_LeftToRight);

    struct Case
    {
        const char* what;
        u32 type;
        int exitBefore;
        int back;
        int exit;
    };
    // The exit button is set before each row because a hidden back leaves it as it is: the second
    // and third rows have the same type and differ only in what was shown before. The back button
    // is on before each row, so hiding it is seen to happen.
    const Case cases[] = {
            {"back is exit", MenuType_InputListenerWithExit, 0, 0, 1},
            {"hidden back leaves the exit shown", MenuType_InputListenerWithHiddenBack, 1, 0, 1},
            {"hidden back leaves the exit hidden", MenuType_InputListenerWithHiddenBack, 0, 0, 0},
            {"no back flag", MenuType_InputListener, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        top->m_menuType = c.type;
        exit->setIsDisplay(c.exitBefore);
        back->setIsDisplay(1);
        m_menus->update(kFrame);
        EXPECT_EQ(back->m_wantDisplay, c.back);
        EXPECT_EQ(exit->m_wantDisplay, c.exit);
    }
    top->m_menuType = MenuType_InputListenerWithBack;
    // 20 frames are a third of a second, just over the fade time, and the cursor must stop at 0
    // and not run below it.
    for (int i = 0; i < 20; ++i)
        m_menus->update(kFrame);
    EXPECT_EQ(m_menus->getCommonAfxCursor(), 0.0f) << "faded out without the effect flag";

    // A touch ending on the back button is a back (value 0) before the
    // touches; one ending elsewhere, or still moving, is only touches.
    struct Touch
    {
        const char* what;
        Vec2d at;
        TouchData::State state;
        bool back;
    };
    const Touch touchCases[] = {
            {"ends on back", Vec2d(-200.0f, 0.0f), TouchData::End, true},
            {"moves on back", Vec2d(-200.0f, 0.0f), TouchData::Moving, false},
            {"ends elsewhere", Vec2d(0.0f, 300.0f), TouchData::End, false},
    };
    // A box of 100 by 60 around the place of the back button, given by hand as nothing is drawn.
    back->GetActor()->setAABB(AABB(Vec2d(-250.0f, -30.0f), Vec2d(-150.0f, 30.0f)));
    top->m_openDuration = 2.0f;
    for (const Touch& t : touchCases)
    {
        SCOPED_TRACE(t.what);
        top->m_inputs.clear();
        top->m_touches = 0;
        vector<TouchData> touches;
        TouchData& touch = touches.emplace_back();
        touch.coordinates = t.at;
        touch.state = t.state;
        touch.controllerId = 0;
        m_menus->Receive(touches);
        // The touches reach the top menu in all three cases; a back comes in addition to them and
        // does not replace them.
        EXPECT_EQ(top->m_touches, 1u);
        ASSERT_EQ(top->m_inputs.size(), t.back ? 1u : 0u);
        if (t.back)
        {
            EXPECT_EQ(top->m_inputs[0].action, MenuAction::Back);
            // The value 0 tells this back from one sent by a pad, where a press has the value 1.
            EXPECT_EQ(top->m_inputs[0].value, 0.0f);
        }
    }

    // Unregistering the common menu must also clear the manager's separate pointer to it.
    m_menus->unregisterUIMenu(common);
    EXPECT_EQ(m_menus->getCommonMenu(), nullptr);
    actor("commonEffectH6LQ8Y")->unregisterEvent(EventSetFloatInput::GetClassCRCStatic(), &effectInputs);
}

// Held directions repeat at once, then after 0.5, 0.4, 0.3, 0.2 s and every
// 0.1 s; a one-frame release restarts the cycle; a hold older than the menu
// never fires; left and right together keep one of them; confirms wait for
// 0.4 s; other pads and a system pause keep out.
TEST_F(UIMenuManagerTest, HeldDirectionsRepeatAndTheInputRulesHold)
{
    RecordingMenu* menu = recording("menu", MenuType_InputListener, 0);
    step();
    m_menus->update(kFrame);
    ASSERT_EQ(m_menus->getTopUIMenu(), menu);
    // Holds the actions for a number of frames and returns the frame numbers, counted from 0 at
    // each call, in which the menu received something. Two inputs in one frame give the number
    // twice. The open time is moved on by hand, and ageMenu turns that off to keep the menu new.
    const auto hold = [&](u32 pad, std::vector<u32> actions, int frames, bool ageMenu = true) {
        std::vector<int> fired;
        for (int f = 0; f < frames; ++f)
        {
            const size_t before = menu->m_inputs.size();
            std::vector<std::pair<u32, u32>> held;
            for (u32 action : actions)
                held.push_back({pad, action});
            frame(held);
            if (ageMenu)
                menu->m_openDuration += kFrame;
            for (size_t i = before; i < menu->m_inputs.size(); ++i)
                fired.push_back(f);
        }
        return fired;
    };
    // A release is the action with the value 0, followed by one update in which the direction is
    // not held.
    const auto release = [&](u32 pad, u32 action) {
        m_menus->Receive(pad, 0.0f, StringID(action));
        m_menus->update(kFrame);
        menu->m_openDuration += kFrame;
    };

    menu->m_openDuration = 2.0f;
    std::vector<int> fired = hold(0, {MenuAction::DownHeld}, 120);
    // In frames these are 30, 24, 18, 12 and then 6 each, so the first repeats fall on 0, 30, 54,
    // 72, 84, 90, 96 and 102. 120 frames are enough for the eight needed. One frame of tolerance
    // covers the float sums.
    const f32 waits[] = {0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.1f, 0.1f};
    ASSERT_GE(fired.size(), 8u);
    EXPECT_EQ(fired[0], 0) << "at once";
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(f32(fired[i + 1] - fired[i]), waits[i] * 60.0f, 1.0f) << "wait " << i;
    EXPECT_EQ(menu->m_inputs.back().action, MenuAction::DownHeld);
    EXPECT_EQ(menu->m_inputs.back().value, 1.0f);
    EXPECT_EQ(menu->m_analogDir, Vec2d(0.0f, -1.0f));

    release(0, MenuAction::DownHeld);
    fired = hold(0, {MenuAction::DownHeld}, 40);
    // Within 40 frames only 0 and 30 fall; the next would be 54. Had the release not reset the
    // cycle, the repeats would come every 6 frames.
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], 0) << "a release restarts at once";
    EXPECT_NEAR(f32(fired[1]), 30.0f, 1.0f) << "and waits 0.5 s again";
    release(0, MenuAction::DownHeld);

    // Held since before the menu opened: never, until let go.
    menu->m_openDuration = 0.0f;
    // The direction is held for 3 s while the menu stays at age 0. Set to 1 s afterwards, the menu
    // is still younger than the hold, and it stays so for the next 60 frames as both grow alike.
    EXPECT_TRUE(hold(0, {MenuAction::UpHeld}, 180, false).empty());
    menu->m_openDuration = 1.0f;
    EXPECT_TRUE(hold(0, {MenuAction::UpHeld}, 60).empty()) << "the hold is older than the menu";
    release(0, MenuAction::UpHeld);
    EXPECT_EQ(hold(0, {MenuAction::UpHeld}, 1), std::vector<int>{0});
    release(0, MenuAction::UpHeld);

    // Left and right held together: left fires once, then both are held back.
    menu->m_inputs.clear();
    // Left is taken although right is received first. A normal repeat would be due at frame 30,
    // and none comes while both are held.
    EXPECT_EQ(hold(0, {MenuAction::RightHeld, MenuAction::LeftHeld}, 60), std::vector<int>{0});
    EXPECT_EQ(menu->m_inputs[0].action, MenuAction::LeftHeld);
    release(0, MenuAction::LeftHeld);

    // Confirm after 0.4 s only; pads other than the listened one never.
    struct Case
    {
        const char* what;
        f32 open;
        u32 listen;
        u32 pad;
        bool delivered;
    };
    // The limit itself is still too early: 0.4 is refused and 0.41 accepted. The listened value
    // with all bits set means any pad.
    const Case cases[] = {
            {"at 0.4 s", 0.4f, 0xFFFFFFFFu, 0, false},
            {"at 0.41 s", 0.41f, 0xFFFFFFFFu, 0, true},
            {"pad 2, menu of pad 1", 1.0f, 1, 2, false},
            {"pad 1, menu of pad 1", 1.0f, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        menu->m_inputs.clear();
        menu->m_openDuration = c.open;
        menu->m_listenControllerId = c.listen;
        m_menus->Receive(c.pad, 1.0f, StringID(MenuAction::Confirm));
        EXPECT_EQ(menu->m_inputs.size(), c.delivered ? 1u : 0u);
        const bool listened = c.listen == 0xFFFFFFFFu || c.listen == c.pad;
        // The 0.4 s rule is for confirms only: in the first row the direction fires although the
        // confirm did not. For directions it is the pad alone that decides.
        EXPECT_EQ(hold(c.pad, {MenuAction::DownHeld}, 2).size(), listened ? 1u : 0u) << "repeats";
        release(c.pad, MenuAction::DownHeld);
    }
    menu->m_listenControllerId = 0xFFFFFFFFu;

    // A system pause (level 3) lets neither pads nor touches through.
    MenuWorldsGame game;
    game.m_pauseStack.push_back(GamePauseLevel_TRC);
    menu->m_inputs.clear();
    menu->m_openDuration = 2.0f;
    m_menus->Receive(0, 1.0f, StringID(MenuAction::Confirm));
    EXPECT_TRUE(hold(0, {MenuAction::DownHeld}, 3).empty());
    vector<TouchData> touches;
    touches.push_back(TouchData{});
    m_menus->Receive(touches);
    EXPECT_TRUE(menu->m_inputs.empty());
    EXPECT_EQ(menu->m_touches, 0u);
    // With the pause gone the same touch list is delivered, which shows that the pause was what
    // held it back. Touches refused earlier are not sent later, as the count is 1.
    game.m_pauseStack.clear();
    m_menus->Receive(touches);
    EXPECT_EQ(menu->m_touches, 1u);
}

// A remote script replayed through the console's input adapter and the
// input manager's menu action map into the menu manager: a held d-pad down
// repeats at once, then after 0.5, 0.4, 0.3 and 0.2 s and every 0.1 s; a
// one-frame release restarts the cycle at once; A on another remote than the
// listened one never reaches the menu, A on the listened one does.
TEST_F(UIMenuManagerTest, AScriptedRemoteRepeatsThroughTheInputManagerAndTheListenedPadConfirms)
{
    const char* script = "frame 0: remote 0 connect; remote 1 connect\n"
                         "frame 40: remote 0 press DOWN\n"
                         "frame 140: remote 0 release DOWN\n"
                         "frame 141: remote 0 press DOWN\n"
                         "frame 150: remote 0 release DOWN\n"
                         "frame 150: remote 1 press A\n"
                         "frame 152: remote 1 release A\n"
                         "frame 160: remote 0 press A\n"
                         "frame 162: remote 0 release A\n"
                         "end 170\n";
    // The script is turned into a recording, saved to a temporary file and played back from there,
    // so the input takes the path of a real replay from the file on.
    remote::Recording taped;
    std::string error;
    ASSERT_TRUE(remote::parseRemoteScript(script, taped, error)) << error;
    const std::string path = testing::TempDir() + "menu_remote.qkrr";
    ASSERT_TRUE(remote::saveRecordingFile(path.c_str(), taped, error)) << error;
    remote::Config config;
    config.source = remote::Source_File;
    config.replayPath = path;
    ASSERT_TRUE(remote::init(config, &error)) << error;

    // The clock starts at 1000 s and not at 0, so that a time of 0 does not appear as a real
    // moment.
    static constexpr s64 base = s64(os::TIMER_CLOCK) * 1000;
    s64 ticks = base;
    std::vector<std::pair<int, RecordingMenu::Input>> got;
    {
        // The adapter reads the time through a callback on "ticks", which the loop sets. The run
        // is therefore the same on a slow and on a fast machine.
        SystemAdapter_WII system([](void* c) { return *static_cast<s64*>(c); }, &ticks);
        InputAdapter_WII input;
        input.initialize();
        ZInputManager zinput;
        zinput.addWiimote_device(input.getMaxPadCount());
        zinput.init();
        ZInputManager_Template map;
        map.m_name = StringID("MENU");
        map.m_config = StringID("SIDEWAY");
        map.m_category = ZInputManager::Cat_Menu;
        // The confirm is taken on the press, so it comes once. The directions ask for the axis,
        // which is reported for as long as the button is down, and the repeat timing is left to
        // the menu manager.
        for (const auto& [action, control, query] :
             {std::tuple{"MENU_VALID", "BUTTON_A", "PRESS"}, std::tuple{"MENU_DOWN_HOLD", "DPAD_DOWN", "AXIS"},
              std::tuple{"MENU_UP_HOLD", "DPAD_UP", "AXIS"}})
        {
            ZAction& a = map.m_actionMap.emplace_back();
            a.m_action = StringID(action);
            ZInput in;
            in.m_control = StringID(control);
            in.m_query = StringID(query);
            a.m_inputs.push_back(in);
        }
        zinput.addActionMap(map);

        RecordingMenu* menu = recording("menu", MenuType_InputListener, 0);
        menu->m_listenControllerId = 0;
        for (int frame = 0; frame < 170; ++frame)
        {
            const size_t before = menu->m_inputs.size();
            // The time is worked out from the frame number each time and not summed up, so that
            // rounding does not gather over the 170 frames.
            ticks = base + s64(f64(frame) / 60.0 * f64(os::TIMER_CLOCK));
            // The order carries a button through in one frame: the adapter reads the remotes, the
            // input manager turns buttons into actions and passes them on, and the menu manager's
            // update fires the repeats.
            input.updateAllInputState();
            zinput.update(u32(frame + 1));
            input.dispatchEventsToListeners();
            step();
            m_menus->update(kFrame);
            for (size_t i = before; i < menu->m_inputs.size(); ++i)
                got.push_back({frame, menu->m_inputs[i]});
        }
        EXPECT_EQ(m_menus->getTopUIMenu(), menu);
        // The menu manager outlives this block and the input manager does not, so the link between
        // them is cut here.
        zinput.RemoveListener(m_menus.get());
    }
    // Shut down before the file is removed, as the replay is reading from it.
    remote::shutdown();
    std::remove(path.c_str());

    std::vector<int> downs;
    std::vector<std::pair<int, int>> confirms;
    for (const auto& [frame, in] : got)
    {
        if (in.action == MenuAction::DownHeld)
            downs.push_back(frame);
        else if (in.action == MenuAction::Confirm)
            confirms.push_back({frame, in.controller});
        else
            ADD_FAILURE() << "unexpected action " << in.action << " at frame " << frame;
    }
    // Held from frame 40 to 139: at once, then 30, 24, 18, 12 and 6 frames apart.
    const int first[] = {40, 70, 94, 112, 124};
    std::string seen;
    for (int d : downs)
        seen += std::to_string(d) + " ";
    SCOPED_TRACE("held down fired at " + seen);
    // Seven from the first hold, the last two being 130 and 136; the next, 142, is cut off by the
    // release at 140. The eighth is the new hold from 141, which ends long before its own first
    // repeat.
    ASSERT_EQ(downs.size(), 8u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(downs[i], first[i], 1) << "repeat " << i;
    EXPECT_NEAR(downs[5] - downs[4], 6, 1);
    EXPECT_NEAR(downs[6] - downs[5], 6, 1);
    // The one-frame release: the new hold fires at once, and not again in 9 frames.
    EXPECT_NEAR(downs[7], 141, 1);
    ASSERT_EQ(confirms.size(), 1u) << "remote 1's A is not the listened pad's";
    EXPECT_NEAR(confirms[0].first, 160, 1);
    EXPECT_EQ(confirms[0].second, 0);
}

// A system-message adapter whose two-button boxes answer with the items
// "left" and "right" of their menu.
class ButtonItemsAdapter : public TRCManagerAdapter
{
public:
    StringID getButtonIDFromButtonType(ButtonType type) const override
    {
        // The names returned here must match the friendly names of the items in the test's menu,
        // as the answer is found by comparing them. Any other button type has no item.
        return type == TwoButtons_Left ? StringID("left") : type == TwoButtons_Right ? StringID("right") : StringID::Invalid;
    }
};

// A two-button system message shown through the component menu of its page:
// the box's texts land in the menu's "title", "message" and button items,
// the menu is a popup on top that listens to the box's player only, its
// validated button answers the box, and shown again it has forgotten that
// answer. A page of no registered menu and no UI world stays unopened.
TEST_F(UIMenuManagerTest, ASystemMessageBoxIsShownAndAnsweredByTheMenuOfItsPage)
{
    // Both are put back at the end, since the test replaces the system-message adapter and writes
    // the global frame number.
    TRCManagerAdapter* previousTrc = TRCManagerAdapter::getptr();
    const u32 previousFrame = Singletons::get()->m_currentFrame;
    {
        ButtonItemsAdapter adapter;
        RecordingMenu* below = recording("below", MenuType_InputListener, 3);
        auto* menu = new (MemoryId::mId_Serialization) RecordingMenu();
        menu->m_menuType = MenuType_InputListener;
        // The right button is the default item, so a confirm without moving answers with the right
        // one.
        menu->m_defaultItemFriendly = StringID("right");
        add("menuGeneric2Buttons", nullptr, {menuTemplate()}, {menu}, Vec2d(0.0f, 0.0f), false);
        add("title", "menuGeneric2Buttons", {textTemplate()}, {}, Vec2d(0.0f, -100.0f), false);
        add("message", "menuGeneric2Buttons", {textTemplate()}, {}, Vec2d(0.0f, -50.0f), false);
        add("left", "menuGeneric2Buttons", {itemTemplate(), textTemplate()}, {}, Vec2d(-100.0f, 50.0f), false);
        add("right", "menuGeneric2Buttons", {itemTemplate(), textTemplate()}, {}, Vec2d(100.0f, 50.0f), false);
        for (QANTest::ActorPtr& a : m_actors)
            a->onFinalizeLoad(0);
        // Turned off before the first update, or the manager would adopt it as an ordinary menu
        // and it would be on the stack before a message is opened.
        menu->setIsDisplay(0);
        step();
        m_menus->update(kFrame);
        ASSERT_EQ(m_menus->getTopUIMenu(), below);

        const auto textOf = [&](const char* name) {
            return std::string(actor(name)->GetComponent<UITextBox>()->m_textArea.getText().cStr());
        };
        // The texts, the buttons and the player are set before start, and the box is opened after
        // it, so that the menu is filled from a complete message. The player is 1, so that pad 0
        // can serve as the wrong one.
        const auto open = [&](TRCMessage_TwoButton& box) {
            box.forceTexts(String8("Save data"), String8("The save data cannot be read."));
            box.setLeftButton(String8("Create"));
            box.setRightButton(String8("Continue"));
            box.setAllowedPlayer(1);
            EXPECT_TRUE(box.start());
            return adapter.internal_openUIManagerMessage(&box);
        };
        Singletons::get()->m_currentFrame = 100;
        TRCMessage_TwoButton box(Sav_ReadFiles, 0);
        ASSERT_EQ(open(box), 1);
        EXPECT_TRUE(adapter.isDisplayingMessage(&box));
        EXPECT_EQ(m_menus->getTopUIMenu(), menu);
        EXPECT_EQ(menu->getAbsoluteDepth(), UIMenuManager::s_popupDepth);
        EXPECT_EQ(menu->m_listenControllerId, 1u);
        EXPECT_EQ(textOf("title"), "Save data");
        EXPECT_EQ(textOf("message"), "The save data cannot be read.");
        EXPECT_EQ(textOf("left"), "Create");
        EXPECT_EQ(textOf("right"), "Continue");

        // Pad 0 is not the box's player; pad 1's confirm takes the default item.
        for (int f = 0; f < 40; ++f)
        {
            step();
            m_menus->update(kFrame);
        }
        // The steps above do not advance the global frame number, so it is moved on by the same
        // 40.
        Singletons::get()->m_currentFrame += 40;
        EXPECT_FALSE(adapter.getValidateItemId(&box).isValid());
        m_menus->Receive(0, 1.0f, StringID(MenuAction::Confirm));
        EXPECT_FALSE(adapter.getValidateItemId(&box).isValid()) << "another player's confirm";
        m_menus->Receive(1, 1.0f, StringID(MenuAction::Confirm));
        EXPECT_EQ(adapter.getValidateItemId(&box), StringID("right"));
        // The box learns of the button only in its own update, where the item's name is turned
        // into an answer.
        box.update(0.0);
        EXPECT_EQ(box.getAnswer(), Answer_RightButton);

        m_menus->hideUIMenu(menu);
        for (int f = 0; f < 3; ++f)
        {
            step();
            m_menus->update(kFrame);
        }
        EXPECT_FALSE(adapter.isDisplayingMessage(&box));
        EXPECT_EQ(m_menus->getTopUIMenu(), below);

        // The menu is the same object as before, so the item validated for the first box has to be
        // reset on opening. Otherwise the second box would be answered at once.
        TRCMessage_TwoButton again(Sav_ReadFiles, 0);
        ASSERT_EQ(open(again), 1);
        EXPECT_EQ(m_menus->getTopUIMenu(), menu);
        EXPECT_FALSE(adapter.getValidateItemId(&again).isValid()) << "the last answer is forgotten";

        TRCMessage_OneButton unknown(Sav_ErrorDuringLoad, 0);
        EXPECT_EQ(adapter.internal_openUIManagerMessage(&unknown), 0) << "no menu, no UI world";
        // Hidden again while the adapter and the box still exist, so that the menu has let go of
        // them before the block ends.
        m_menus->hideUIMenu(menu);
        step();
        m_menus->update(kFrame);
    }
    Singletons::get()->m_currentFrame = previousFrame;
    if (previousTrc)
        previousTrc->become_singleton();
}

// ---------------------------------------------------------------- context icons

// The button-icon table: pad types from 9 and icon types outside 0..3 count
// as 0; a short table or a missing string answers empty.
TEST(ContextIconsManagerTest, IconStringsFollowThePadAndIconType)
{
    ContextIconsManager_Template t;
    for (u32 pad = 0; pad < 9; ++pad)
    {
        ContextIconsManager_Template::ButtonName& names = t.m_buttonNames.emplace_back();
        // Each string names its own place as "pad:type", so a wrong result shows which entry was
        // read.
        for (u32 type = 0; type < 4; ++type)
            names.m_names.push_back(String8((std::to_string(pad) + ":" + std::to_string(type)).c_str()));
    }
    ContextIconsManager icons;
    EXPECT_EQ(icons.getIconStr(5, ContextIconType_Select), String8()) << "no configuration";
    icons.useTemplate(&t);
    struct Case
    {
        u32 pad;
        s32 type;
        const char* expected;
    };
    // Pad 12 and pad 9 are past the table and fall back to row 0, keeping their icon type. The
    // count value and the invalid type fall back to column 0, keeping the pad: 4 gives "4:0" and 3
    // gives "3:0".
    const Case cases[] = {
            {u32(Pad_WiiNunchuk), ContextIconType_Select, "5:0"}, {12, ContextIconType_Back, "0:1"},
            {4, ContextIconType_Count, "4:0"},                    {8, ContextIconType_RayHome, "8:3"},
            {9, ContextIconType_Delete, "0:2"},                   {3, ContextIconType_Invalid, "3:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(icons.getIconStr(c.pad, EContextIconType(c.type)), String8(c.expected)) << c.pad << "," << c.type;

    // The range rules above only bring the numbers into the expected range; the table can still be
    // shorter. Pad 5 then has no row, and row 1 has just "1:0" and "1:1", so type 2 is empty and
    // type 1 still answers.
    t.m_buttonNames.resize(3);
    t.m_buttonNames[1].m_names.resize(2);
    EXPECT_EQ(icons.getIconStr(5, ContextIconType_Select), String8()) << "three lists";
    EXPECT_EQ(icons.getIconStr(1, ContextIconType_Delete), String8()) << "two strings";
    EXPECT_EQ(icons.getIconStr(1, ContextIconType_Back), String8("1:1"));
    // The manager keeps a pointer to the template, which is a local here, so it is taken back
    // before the test ends.
    icons.useTemplate(nullptr);
}

// Cooked configurations read back; cut or hostile ones are refused whole.
TEST(ContextIconsManagerTest, TheCookedConfigurationReadsBackAndBadOnesAreRefused)
{
    ContextIconsManager_Template t;
    t.m_menuId = StringID("contextIconsBar");
    t.m_lineIds.push_back(LocalisationId(4092));
    t.m_buttonNames.emplace_back().m_names.push_back(String8("[icon:button_a]"));
    vector<u8> bytes;
    ASSERT_TRUE(TemplateDatabase::writeTemplate(t, false, bytes));
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<ContextIconsManager_Template>();
    TemplateObj* back = TemplateDatabase::readTemplateBinary(bytes.data(), bytes.size(), info);
    // The caller owns the template it gets back and has to free it through the database; null
    // means that the data was refused.
    ASSERT_NE(back, nullptr);
    const auto* icons = static_cast<const ContextIconsManager_Template*>(back);
    EXPECT_EQ(icons->GetObjectClassCRC(), 0x206358DAu);
    EXPECT_EQ(icons->m_menuId, StringID("contextIconsBar"));
    ASSERT_EQ(icons->m_lineIds.size(), 1u);
    ASSERT_EQ(icons->m_buttonNames.size(), 1u);
    EXPECT_EQ(icons->m_buttonNames[0].m_names[0], String8("[icon:button_a]"));
    TemplateDatabase::destroyTemplate(back);

    LogSilencer quiet;
    for (u32 n = 0; n < bytes.size(); ++n)
    {
        TemplateObj* cut = TemplateDatabase::readTemplateBinary(bytes.data(), n, info);
        EXPECT_EQ(cut, nullptr) << n;
        // A cut record that was accepted by mistake is still freed, so that the failure does not
        // bring a leak with it.
        if (cut)
            TemplateDatabase::destroyTemplate(cut);
    }
    // Each count (lines, lists, strings of the list, the string's length)
    // made huge in turn: refused before anything is allocated.
    u32 menuAt = 0;
    const u32 menuId = t.m_menuId.getId();
    // Looks for the menu id as four bytes, high byte first, because the length of what stands
    // before it is not fixed in the test.
    while (menuAt + 4 <= bytes.size() &&
           ((u32(bytes[menuAt]) << 24) | (u32(bytes[menuAt + 1]) << 16) | (u32(bytes[menuAt + 2]) << 8) |
            bytes[menuAt + 3]) != menuId)
        ++menuAt;
    ASSERT_LT(menuAt + 24, bytes.size());
    // Counted from the menu id: the number of lines at 4, the one line id at 8, the number of
    // lists at 12, the number of strings at 16 and the length of the string at 20.
    for (u32 at : {menuAt + 4, menuAt + 12, menuAt + 16, menuAt + 20})
    {
        vector<u8> hostile = bytes;
        // The first byte of a count is its highest, so 0x7F makes it more than two thousand
        // million while it stays positive as a signed number.
        hostile[at] = 0x7F;
        TemplateObj* read = TemplateDatabase::readTemplateBinary(hostile.data(), hostile.size(), info);
        EXPECT_EQ(read, nullptr) << at;
        if (read)
            TemplateDatabase::destroyTemplate(read);
    }
}

// The bar's slots are set up only while the menus are loaded and the bar is
// shown; all four pairs stay disabled as nothing assigns them icons.
TEST_F(UIMenuManagerTest, TheContextBarIsSetUpOnlyWhileShownWithTheMenusLoaded)
{
    ContextIconsManager_Template t;
    t.m_menuId = StringID("contextIconsBar");
    ContextIconsManager icons;
    icons.useTemplate(&t);
    auto* bar = new (MemoryId::mId_Serialization) UIMenuBasic();
    bar->m_menuType = MenuType_JustDisplay;
    add("contextIconsBar", nullptr, {menuTemplate()}, {bar}, Vec2d(0.0f, 0.0f), false);
    // Four pairs of icon and text. The manager finds the items by these names, so they must be
    // spelt as they are.
    const char* const names[] = {"icon_left",     "text_left",     "icon_right",     "text_right",
                                 "icon_top_left", "text_top_left", "icon_top_right", "text_top_right"};
    for (const char* name : names)
        add(name, "contextIconsBar", {itemTemplate()}, {}, Vec2d(0.0f, 0.0f), false);
    for (QANTest::ActorPtr& a : m_actors)
        a->onFinalizeLoad(0);
    m_menus->showUIMenu(bar);
    MenuWorldsGame game;
    // The bar is shown, but the menus do not count as loaded yet, so the update must leave the
    // items alone: the left icon keeps the enabled state it was loaded with.
    icons.update();
    EXPECT_EQ(icons.getSetupCount(), 0u) << "menus not loaded";
    EXPECT_TRUE(actor("icon_left")->isEnabled());
    game.setMenusLoaded(true);
    icons.update();
    EXPECT_EQ(icons.getSetupCount(), 1u);
    for (const char* name : names)
        EXPECT_FALSE(actor(name)->isEnabled()) << name;
    // The first argument is the left pair and the last the top right one; the two in between are
    // invalid and stay off. Icon and text of a pair are switched together.
    icons.setIcons(ContextIcon_Select, ContextIcon_Invalid, ContextIcon_Invalid, ContextIcon_Back);
    icons.setRuntimeDepthRank(true, 7);
    icons.update();
    EXPECT_TRUE(actor("icon_left")->isEnabled());
    EXPECT_TRUE(actor("text_top_right")->isEnabled());
    EXPECT_FALSE(actor("icon_right")->isEnabled());
    EXPECT_EQ(itemOf(actor("text_left"))->getAbsoluteDepth(), 7);
    m_menus->hideUIMenu(bar);
    for (int i = 0; i < 3; ++i)
    {
        step();
        m_menus->update(kFrame);
    }
    // The count is the number of setups done: one when the menus were loaded, one after the icons
    // were set, and none for this update.
    icons.update();
    EXPECT_EQ(icons.getSetupCount(), 2u) << "not while the bar is hidden";
    icons.useTemplate(nullptr);
}

// ---------------------------------------------------------------- cooked data

// The scrollbar's record: its text box then its speed; a cut record or a
// speed that is not a number is refused; the scrolling list's template
// reads back with its touch settings.
TEST(UIItemMenuData, ScrollbarAndListTemplateReadBackAndBadOnesAreRefused)
{
    UIScrollbar bar;
    bar.m_textBoxName = StringID("story");
    bar.m_speed = 60.0f;
    UIScrollbar back;
    const std::vector<u8> bytes = QANTest::writeCooked(bar);
    ASSERT_TRUE(QANTest::readCooked(back, bytes));
    EXPECT_EQ(back.m_textBoxName, StringID("story"));
    EXPECT_EQ(back.m_speed, 60.0f);
    EXPECT_EQ(back.m_scrollValue, 0.0f) << "not cooked";
    LogSilencer quiet;
    // The record ends with the text box id and the speed, four bytes each. Leaving off 7 to 5
    // bytes cuts into the id, 4 takes the whole speed, and 3 to 1 leave part of it.
    for (size_t cut = bytes.size() - 7; cut < bytes.size(); ++cut)
    {
        UIScrollbar into;
        EXPECT_FALSE(QANTest::readCooked(into, std::vector<u8>(bytes.begin(), bytes.begin() + long(cut)))) << cut;
    }
    // Writes the bit pattern of a float that is not a number over the last four bytes, high byte
    // first. The refused value must not stay in the object either, as it would spoil each scroll
    // sum it enters.
    std::vector<u8> nan = bytes;
    for (int i = 0; i < 4; ++i)
        nan[nan.size() - 4 + size_t(i)] = u8(0x7FC00000u >> (24 - 8 * i));
    UIScrollbar refused;
    EXPECT_FALSE(QANTest::readCooked(refused, nan));
    EXPECT_TRUE(std::isfinite(refused.m_speed));

    UIMenuScroll_Template t;
    t.m_movingBounceTime = 0.25f;
    t.m_movingSnapOnItem = 1;
    UIMenuScroll_Template tBack;
    ASSERT_TRUE(QANTest::readCooked(tBack, QANTest::writeCooked(t)));
    EXPECT_EQ(tBack.m_movingBounceTime, 0.25f);
    EXPECT_EQ(tBack.m_movingSnapOnItem, 1);
    // Fields that were not changed must come back with their defaults, here the selection delay of
    // 0.2 s and the bounce distance of 80.
    EXPECT_EQ(tBack.m_movingSelectionDelay, 0.2f);
    EXPECT_EQ(tBack.m_movingBounceNorm, 80.0f);
}

TEST(UIItemMenuData, RecordsReadBackAndBadValuesAreRefused)
{
    UIMenuBasic menu;
    menu.m_menuType = MenuType_InputListenerWithExitAndAfx;
    menu.m_defaultItemFriendly = StringID("first");
    menu.m_backItemFriendly = StringID("back");
    UIMenuBasic menuBack;
    ASSERT_TRUE(QANTest::readCooked(menuBack, QANTest::writeCooked(menu)));
    EXPECT_EQ(menuBack.m_menuType, u32(MenuType_InputListenerWithExitAndAfx));
    EXPECT_EQ(menuBack.m_defaultItemFriendly, StringID("first"));
    EXPECT_EQ(menuBack.m_backItemFriendly, StringID("back"));

    UIItemTextField field;
    field.m_isPassword = 1;
    field.m_dialogMaxChar = 12;
    field.m_dialogNameRaw = String8("Name");
    field.m_inputStyle = VK_style_email;
    field.m_selectTextStyle = 3;
    UIItemTextField fieldBack;
    ASSERT_TRUE(QANTest::readCooked(fieldBack, QANTest::writeCooked(field)));
    EXPECT_EQ(fieldBack.m_isPassword, 1);
    EXPECT_EQ(fieldBack.m_dialogMaxChar, 12u);
    EXPECT_EQ(fieldBack.m_dialogNameRaw, String8("Name"));
    EXPECT_EQ(fieldBack.m_inputStyle, VK_style_email);
    EXPECT_EQ(fieldBack.m_selectTextStyle, 3u);

    UIItemCheck check;
    check.m_isChecked = 1;
    check.m_hasCheckBox = 0;
    UIItemCheck checkBack;
    ASSERT_TRUE(QANTest::readCooked(checkBack, QANTest::writeCooked(check)));
    EXPECT_EQ(checkBack.m_isChecked, 1);
    EXPECT_EQ(checkBack.m_hasCheckBox, 0);

    UIItemCheck_Template t;
    t.m_selectBlinkScale = 1.5f;
    t.m_ignoreBlink = 1;
    t.m_colorFactorSelectedChecked = Color(1.0f, 0.5f, 0.25f, 0.125f);
    UIItemCheck_Template tBack;
    ASSERT_TRUE(QANTest::readCooked(tBack, QANTest::writeCooked(t)));
    EXPECT_FLOAT_EQ(tBack.m_selectBlinkScale, 1.5f);
    EXPECT_EQ(tBack.m_ignoreBlink, 1);
    // The fourth component is blue, so a reader with another order of components would be noticed
    // by these four different values.
    EXPECT_FLOAT_EQ(tBack.m_colorFactorSelectedChecked.m_b, 0.125f);
    EXPECT_FLOAT_EQ(tBack.m_selectBlinkPeriod, 0.6f);

    LogSilencer quiet;
    // Takes the bytes by value, so the cooked record stays intact for the next case, and writes
    // one word over it with the high byte first.
    const auto patched = [](std::vector<u8> bytes, size_t at, u32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = u8(value >> (24 - 8 * i));
        return bytes;
    };
    const std::vector<u8> menuBytes = QANTest::writeCooked(menu);
    const std::vector<u8> fieldBytes = QANTest::writeCooked(field);
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
        bool isField;
    };
    // The menu type stands before the two ids; the keyboard style is last.
    const Case cases[] = {
            {"menu type 0x3", patched(menuBytes, menuBytes.size() - 12, 0x3), false},
            {"menu type 0x40", patched(menuBytes, menuBytes.size() - 12, 0x40), false},
            {"keyboard style 3", patched(fieldBytes, fieldBytes.size() - 4, 3), true},
            {"keyboard style -1", patched(fieldBytes, fieldBytes.size() - 4, 0xFFFFFFFFu), true},
    };
    for (const Case& c : cases)
    {
        // Both objects are made for each case and one is read. The other keeps its default style,
        // so the range check below holds for it as well.
        UIMenuBasic intoMenu;
        UIItemTextField intoField;
        EXPECT_FALSE(c.isField ? QANTest::readCooked(intoField, c.bytes) : QANTest::readCooked(intoMenu, c.bytes))
                << c.what;
        // A refused style must not be left in the field: the values in use are 0 to 2, and both 3
        // and -1 lie just outside them.
        EXPECT_GE(s32(intoField.m_inputStyle), 0) << c.what;
        EXPECT_LE(s32(intoField.m_inputStyle), 2) << c.what;
    }
    for (size_t n = 0; n < fieldBytes.size(); ++n)
    {
        UIItemTextField into;
        EXPECT_FALSE(QANTest::readCooked(into, std::vector<u8>(fieldBytes.begin(), fieldBytes.begin() + long(n))))
                << n;
    }
}

} // namespace
