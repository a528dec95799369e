// Checkboxes and radio groups: the value and the labels that show it, the
// order of a validation's hooks and event, the radio registration and the
// exclusive checking of a group. Boxes sit on bare actors under a page.

#include "QK/gameplay/Events/QK_UIEventCheckbox.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIRadioButton.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/resources/TemplateDatabase.h"

#include "DataCook.h"
#include "app/CookedActorTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QK_UICheckboxTestImpl
{

using namespace QAN;

// One list takes both the page's hooks and the listener's events, so a test can compare the order
// between the two. It is static and outlives each test, hence the clearing in SetUp.
std::vector<std::string>& boxLog()
{
    static std::vector<std::string> s_log;
    return s_log;
}

// A null actor becomes the text "null". Radio events need this, as either side of a change may be
// empty, as in "radio:null:b".
std::string nameOf(const Actor* actor)
{
    return actor ? actor->getUserFriendly().cStr() : "null";
}

// Stands in for a real page and records what a box tells its parent: "click:name" for a button
// hook, "box:name:value" for the checkbox hook. The player index is not recorded.
class LoggingPage : public QK_UIPage
{
public:
    void OnButtonClick(const Actor* button, u32 /*player*/) override { boxLog().push_back("click:" + nameOf(button)); }
    void onCheckBoxClick(int checked, const Actor* box, u32 /*player*/) override
    {
        boxLog().push_back("box:" + nameOf(box) + ":" + std::to_string(checked));
    }
};

// Writes one line for each of the three event classes the fixture registers it for. A radio line
// names the selected option first and the unselected one second, so "radio:b:a" means b took over
// from a.
class BoxEvents : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (const auto* changed = DynamicCast<QK_UIEventCheckboxChanged>(event))
            boxLog().push_back("changed:" + std::to_string(changed->m_isChecked));
        else if (const auto* reg = DynamicCast<QK_UIEventRadioButtonRegister>(event))
            boxLog().push_back("register:" + std::to_string(reg->m_RadioManagerTag.getId()));
        else if (const auto* radio = DynamicCast<QK_UIEventRadioButtonChanged>(event))
            boxLog().push_back("radio:" + nameOf(radio->m_OptionSelected) + ":" + nameOf(radio->m_OptionUnselected));
    }
    String8 getListenerName() const override { return String8("BoxEvents"); }
};

// Builds each box by hand under one shared page. The page is the first entry of m_actors, so a
// test drops its boxes by shrinking that list to one entry, not by clearing it.
class CheckboxTest : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        boxLog().clear();
        // The manager has to exist before the listener can be registered with it, and both have to
        // be there before a box is activated, since activation may already send a registration
        // event.
        QK_GameModulesManager::create();
        for (u32 crc : {QK_UIEventCheckboxChanged::GetClassCRCStatic(), QK_UIEventRadioButtonRegister::GetClassCRCStatic(),
                        QK_UIEventRadioButtonChanged::GetClassCRCStatic()})
            QK_GameModulesManager::getptr()->registerEvent(crc, &m_events);
        m_actors.push_back(QANTest::newActor("page"));
        // Borrowed from m_actors, which keeps the page alive. It stays valid as long as the first
        // entry does, even when the list grows.
        m_page = m_actors.back().get();
        m_page->AddComponent(new (MemoryId::mId_Gameplay) LoggingPage(), 0);
    }
    void TearDown() override
    {
        // Undoes SetUp backwards: the listener is taken out and the actors are released while the
        // manager still exists, and the base fixture goes last.
        for (u32 crc : {QK_UIEventCheckboxChanged::GetClassCRCStatic(), QK_UIEventRadioButtonRegister::GetClassCRCStatic(),
                        QK_UIEventRadioButtonChanged::GetClassCRCStatic()})
            QK_GameModulesManager::getptr()->unregisterEvent(crc, &m_events);
        m_actors.clear();
        QK_GameModulesManager::destroy();
        ActorFixture::TearDown();
    }
    // A box built and made ready with that default state; labels and log
    // emptied unless asked to keep them.
    QK_UIWidgetGroupMenu_Checkbox* box(const char* name, EWidgetStateID defaultState = ST_Enabled,
                                       const char* radio = QK_UIWidgetGroupMenu_Checkbox::s_noRadio, bool keep = false)
    {
        // The component is handed to the actor, and the actor to m_actors. The returned pointer is
        // only borrowed and must not be used once that actor is dropped.
        auto* b = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupMenu_Checkbox();
        // Both fields are set before the callbacks below, which turn them into the starting value
        // and the radio registration.
        b->m_defaultStateID = defaultState;
        b->m_radioTag = String8(radio);
        m_actors.push_back(QANTest::newActor(name));
        Actor* a = m_actors.back().get();
        a->AddComponent(b, 0);
        // Makes the page the parent of the box, which is how the click hooks find their way to
        // LoggingPage.
        a->createParentBind(0, m_page, Bind::Root, StringID::InvalidId, 0, Bind::PropInherit_UseChild, 0, 1);
        // The three steps of an actor's start are called by hand, in this order: loaded, active,
        // elements ready.
        b->onActorLoaded(HotReloadType_None);
        b->onBecomeActive();
        b->onElementsReady();
        // Tests about clicks want to start from empty logs. Those about the starting labels or the
        // registration pass keep, because these are produced by the calls just above.
        if (!keep)
        {
            b->clearLabelHistory();
            boxLog().clear();
        }
        return b;
    }
    // Create a group before its boxes: a box announces itself by an event when it becomes active,
    // and does so once only. The group's actor is not bound to the page.
    QK_UIRadioButton* radio(const char* name, bool forbidUnchecked = true)
    {
        auto* r = new (MemoryId::mId_Gameplay) QK_UIRadioButton();
        r->m_radioName = String8(name);
        r->m_forbidUnchecked = forbidUnchecked ? 1 : 0;
        m_actors.push_back(QANTest::newActor(name));
        m_actors.back()->AddComponent(r, 0);
        r->onBecomeActive();
        return r;
    }
    static std::vector<std::string> labels(const QK_UIWidgetGroup& w)
    {
        std::vector<std::string> out;
        for (const String8& label : w.getLabelHistory())
            out.emplace_back(label.cStr());
        return out;
    }
    // A whole click by player 0: cursor in, press, release, cursor out. Ending with the cursor out
    // lets the next click begin with MOUSE_OVER again.
    static void click(QK_UIWidgetGroupMenu_Checkbox& b)
    {
        b.manageCursorIn(0);
        b.receiveInput(0, StringID(QK_UIWidgetGroupMenu::s_pressActionId), Pad_Invalid);
        b.receiveInput(0, StringID(QK_UIWidgetGroupMenu::s_releaseActionId), Pad_Invalid);
        b.manageCursorOut(0);
    }
    // A widget without a current state gives 99, so the comparison fails instead of reading
    // through a null pointer.
    static EWidgetStateID state(const QK_UIWidgetGroupMenu& w)
    {
        return w.getCurrentState() ? w.getCurrentState()->m_ID : EWidgetStateID(99);
    }

    BoxEvents m_events;
    Actor* m_page = nullptr;
    // Owns every actor of the test, in order of creation with the page first. Tests rely on that
    // order when they shrink the list or erase from it.
    std::vector<QANTest::ActorPtr> m_actors;
};

// ST_Checked and ST_Unchecked only give the starting value: the box itself then rests in
// ST_Enabled. The other two defaults start at 0 and show neither value label.
TEST_F(CheckboxTest, DefaultStateGivesTheStartingValue)
{
    struct Case
    {
        EWidgetStateID state;
        int checked;
        std::vector<std::string> labels;
        EWidgetStateID current;
    };
    const Case cases[] = {
        {ST_Checked, 1, {"CHECKED"}, ST_Enabled},
        {ST_Unchecked, 0, {"UNCHECKED"}, ST_Enabled},
        {ST_Enabled, 0, {}, ST_Enabled},
        {ST_Disabled, 0, {}, ST_Disabled},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.state));
        QK_UIWidgetGroupMenu_Checkbox* b = box("box", c.state, QK_UIWidgetGroupMenu_Checkbox::s_noRadio, true);
        EXPECT_EQ(b->isChecked(), c.checked);
        // Entering a state may add labels of its own, so only the two that show the value are
        // compared.
        std::vector<std::string> shown;
        for (const std::string& label : labels(*b))
            if (label == "CHECKED" || label == "UNCHECKED")
                shown.push_back(label);
        EXPECT_EQ(shown, c.labels);
        EXPECT_EQ(state(*b), c.current);
        // Drops this case's box and keeps the page. The pointer b is dead from here on.
        m_actors.resize(1);
    }
}

// The page hears of a click before the listeners do: the button hook, then the checkbox hook, then
// the event. The value has already flipped when the checkbox hook runs, which is why the first
// click logs "box:box:1".
TEST_F(CheckboxTest, ClicksFlipTheValueAndTellThePageFirst)
{
    QK_UIWidgetGroupMenu_Checkbox* b = box("box");
    click(*b);
    EXPECT_EQ(b->isChecked(), 1);
    EXPECT_EQ(labels(*b), (std::vector<std::string>{"MOUSE_OVER", "MOUSE_DOWN", "CHECKED", "MOUSE_OUT"}));
    EXPECT_EQ(boxLog(), (std::vector<std::string>{"click:box", "box:box:1", "changed:1"}));

    // The same box is clicked again, so the value goes from 1 back to 0 by the same path.
    b->clearLabelHistory();
    boxLog().clear();
    click(*b);
    EXPECT_EQ(b->isChecked(), 0);
    EXPECT_EQ(labels(*b), (std::vector<std::string>{"MOUSE_OVER", "MOUSE_DOWN", "UNCHECKED", "MOUSE_OUT"}));
    EXPECT_EQ(boxLog(), (std::vector<std::string>{"click:box", "box:box:0", "changed:0"}));

    // Pressed, then the cursor leaves: nothing changes.
    b->clearLabelHistory();
    boxLog().clear();
    b->manageCursorIn(0);
    // No release follows, so the press shows MOUSE_DOWN but is never validated.
    b->receiveInput(0, StringID(QK_UIWidgetGroupMenu::s_pressActionId), Pad_Invalid);
    b->manageCursorOut(0);
    EXPECT_EQ(labels(*b), (std::vector<std::string>{"MOUSE_OVER", "MOUSE_DOWN", "MOUSE_OUT"}));
    EXPECT_EQ(b->isChecked(), 0);
    EXPECT_TRUE(boxLog().empty());
    EXPECT_EQ(state(*b), ST_Enabled);
}

// Setting the value from code differs from a click in two ways: neither the page nor the listeners
// are told, and an unchanged value is skipped once the box has changed state.
TEST_F(CheckboxTest, SetCheckedShowsTheValueSilently)
{
    struct Case
    {
        const char* name;
        bool changeFirst;
        bool disabled;
        int value;
        std::vector<std::string> labels;
        EWidgetStateID state;
    };
    const std::vector<Case> cases = {
        // Before any change of state the value always applies.
        {"same value before any change", false, false, 0, {"UNCHECKED"}, ST_Enabled},
        {"same value after a change", true, false, 0, {}, ST_Enabled},
        {"new value", true, false, 1, {"CHECKED"}, ST_Enabled},
        // A box switched off stays so.
        {"disabled box", true, true, 1, {"CHECKED", "DISABLE"}, ST_Disabled},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QK_UIWidgetGroupMenu_Checkbox* b = box("box");
        if (c.changeFirst)
        {
            // One trip of the cursor changes the state and brings it back to ST_Enabled. After it,
            // setting 0 on a box already at 0 shows nothing, while a fresh box would show
            // UNCHECKED.
            b->manageCursorIn(0);
            b->manageCursorOut(0);
        }
        // A disabled box still takes the value: setting 1 shows CHECKED, then DISABLE once more,
        // and the state remains ST_Disabled.
        if (c.disabled)
            b->setEnable(false);
        // The cursor trip and the disabling leave labels too, so they are removed just before the
        // call under test.
        b->clearLabelHistory();
        b->setChecked(c.value);
        EXPECT_EQ(b->isChecked(), c.value);
        EXPECT_EQ(labels(*b), c.labels);
        EXPECT_EQ(state(*b), c.state);
        EXPECT_TRUE(boxLog().empty()) << "no hook, no event";
        m_actors.resize(1);
    }
}

// The helper has already activated each box once, so the explicit second activation would show up
// as a second "register" line if the registration were repeated.
TEST_F(CheckboxTest, RadioRegistrationOnceAndOnlyWithAName)
{
    QK_UIWidgetGroupMenu_Checkbox* lone = box("lone", ST_Enabled, QK_UIWidgetGroupMenu_Checkbox::s_noRadio, true);
    lone->onBecomeActive();
    EXPECT_TRUE(boxLog().empty());

    // The event carries the id of the group's name, not its text, so the expected line is built
    // from the same StringID.
    QK_UIWidgetGroupMenu_Checkbox* member = box("member", ST_Enabled, "speed", true);
    member->onBecomeActive();
    EXPECT_EQ(boxLog(), (std::vector<std::string>{"register:" + std::to_string(StringID("speed").getId())}));
}

TEST_F(CheckboxTest, RadioGroupKeepsOneChecked)
{
    QK_UIRadioButton* group = radio("speed");
    // Hears the same registration events as the first group, but under another name.
    QK_UIRadioButton* other = radio("colour");
    QK_UIWidgetGroupMenu_Checkbox* a = box("a", ST_Checked, "speed");
    QK_UIWidgetGroupMenu_Checkbox* b = box("b", ST_Unchecked, "speed");
    EXPECT_EQ(group->getOptions().size(), 2u);
    EXPECT_TRUE(other->getOptions().empty()) << "another group's boxes are not adopted";

    // The click only touches b. That a drops to 0 is the work of the group, which reports the pair
    // in a single event.
    click(*b);
    EXPECT_EQ(a->isChecked(), 0);
    EXPECT_EQ(b->isChecked(), 1);
    // The log also holds the click, hook and change lines of the boxes, so the radio lines are
    // picked out by their prefix.
    std::vector<std::string> radioEvents;
    for (const std::string& line : boxLog())
        if (line.rfind("radio:", 0) == 0)
            radioEvents.push_back(line);
    EXPECT_EQ(radioEvents, (std::vector<std::string>{"radio:b:a"}));

    // Unchecking the only checked option: checked again, no event.
    boxLog().clear();
    // The box first flips to 0 and says so to the page and the listeners, then the group sets it
    // back to 1 without a word. A listener of the box's own event therefore last heard 0 although
    // the box is checked.
    click(*b);
    EXPECT_EQ(b->isChecked(), 1);
    EXPECT_EQ(boxLog(), (std::vector<std::string>{"click:b", "box:b:0", "changed:0"}));
    EXPECT_TRUE(group->isCheckedAtLeastOne());

    // Without the rule the group may empty.
    group->m_forbidUnchecked = 0;
    boxLog().clear();
    click(*b);
    EXPECT_EQ(b->isChecked(), 0);
    // The group reports after the box's own event, so its line is the last. With no option left
    // checked, the selected side is null.
    EXPECT_EQ(boxLog().back(), "radio:null:b");
    EXPECT_FALSE(group->isCheckedAtLeastOne());

    // An option whose actor went away is skipped.
    m_actors.erase(m_actors.end() - 2);
    // The list held the page, both groups, a and b, so the erased entry was a, and b is the one
    // option left.
    EXPECT_EQ(group->getOptions().size(), 1u);
    boxLog().clear();
    // The box was at 0, so this click checks it. Nothing else was checked, hence null on the
    // unselected side.
    click(*b);
    EXPECT_EQ(boxLog().back(), "radio:b:null");
}

// The default state stands twice in the data, and the later copy decides what the box gets. That
// copy accepts 0, 4, 5 and 6 here, while 1, 7 and -1 put the reader in error.
TEST_F(CheckboxTest, CookedDataKeepsTheSecondDefaultState)
{
    struct Case
    {
        s32 second;
        bool read;
    };
    const Case cases[] = {{5, true}, {6, true}, {0, true}, {4, true}, {1, false}, {7, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.second);
        ArchiveMemory archive(false);
        {
            CSerializerObjectBinary writer;
            writer.Init(&archive, 0);
            QK_UIWidgetGroupMenu_Checkbox source;
            // Differs from the values patched in, except where a case repeats it, and gives the
            // check below a known byte to look for.
            source.m_defaultStateID = ST_Disabled;
            source.m_radioTag = String8("speed");
            source.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        }
        // The box's own copy of the default state is the last word but the
        // tag's: overwrite it in place.
        std::vector<u8> bytes(archive.getData(), archive.getData() + archive.getSize());
        // The tag takes a length of 4 bytes and the 5 letters of "speed", 9 in all. With 100 bytes
        // of data, the state would start at 100 - 9 - 4 = 87 and the tag at 91.
        const u32 tagBytes = 4 + 5;
        // Keeps the unsigned subtraction below from wrapping round on data that is too short.
        ASSERT_GE(bytes.size(), tagBytes + 4);
        const u32 at = u32(bytes.size()) - tagBytes - 4;
        const u32 value = u32(c.second);
        // Numbers are stored high byte first, so a small value sits in the fourth byte. This stops
        // the test if the layout changes and the offset no longer points at the state.
        ASSERT_EQ(bytes[at + 3], u8(ST_Disabled)) << "the box's copy of the default state";
        // Writes the value high byte first: 5 becomes 0, 0, 0, 5, and -1 becomes four bytes of
        // 255.
        for (u32 i = 0; i < 4; ++i)
            bytes[at + i] = u8(value >> (24 - 8 * i));
        ArchiveMemory input(bytes.data(), u32(bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&input, 0);
        QK_UIWidgetGroupMenu_Checkbox read;
        LogSilencer quiet;
        read.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        EXPECT_EQ(!reader.hasError(), c.read);
        // After a refused value the fields mean nothing to the test, so only the error is checked.
        if (c.read)
        {
            EXPECT_EQ(s32(read.m_defaultStateID), c.second);
            EXPECT_EQ(read.m_radioTag, String8("speed"));
        }
    }
}

// What the data cooker writes for a checkbox, a radio group and a page is
// what the game reads; the values they refuse are refused by the cooker too.
TEST_F(CheckboxTest, TheCookersBoxRadioGroupAndPageAreReadByTheGame)
{
    // All these lines describe one actor: the box, the radio group and the page become three
    // components on it, and the element line belongs to the widget before it.
    const std::string source = "actor box ui/plain.tpl\n"
                               "widget QK_UIWidgetGroupMenu_Checkbox text=Hard state=5 box=280,70 radio=level\n"
                               "element path=ui/label.tpl name=label flag=label\n"
                               "radiogroup name=level forbid=0\n"
                               "page cursor=2 dpad=0\n";
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookActorInstance(source, bytes, error)) << error;
    // Holds just the classes the cooked actors use, so that the reader can create each component
    // from the data.
    ObjectFactory components("CookedMenuComponents");
    components.RegisterObject<QK_UIWidgetGroupMenu_Checkbox>();
    components.RegisterObject<QK_UIRadioButton>();
    components.RegisterObject<QK_UIPage>();
    // The cooked actor read by the game with these component classes.
    auto read = [&components](const std::vector<u8>& cooked, const char* name) {
        // The factory is shared by all actors, and this one is local to the test. The previous one
        // is put back before returning, so that no pointer to a dead factory is left behind.
        ObjectFactory* previous = ActorComponent::getComponentsFactory();
        ActorComponent::setComponentsFactory(&components);
        QANTest::ActorPtr out = QANTest::newActor(name);
        ArchiveMemory archive(cooked.data(), u32(cooked.size()));
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        out->Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        // An expectation, not an assertion: a fatal check cannot be used in a function that
        // returns a value, and leaving here would skip putting the factory back.
        EXPECT_FALSE(reader.hasError());
        ActorComponent::setComponentsFactory(previous);
        return out;
    };
    QANTest::ActorPtr actor = read(bytes, "box");
    const auto* box = actor->GetComponent<QK_UIWidgetGroupMenu_Checkbox>();
    const auto* group = actor->GetComponent<QK_UIRadioButton>();
    const auto* page = actor->GetComponent<QK_UIPage>();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(box->m_text, String8("Hard"));
    EXPECT_EQ(box->m_defaultStateID, ST_Checked);
    EXPECT_EQ(box->m_radioTag, String8("level"));
    EXPECT_EQ(box->m_collisionBox.m_width, 280.0f);
    // Asserted, since the next line reads the first element.
    ASSERT_EQ(box->m_elementsList.size(), 1u);
    EXPECT_EQ(box->m_elementsList[0].m_elementName, String8("label"));
    EXPECT_EQ(group->m_radioName, String8("level"));
    EXPECT_EQ(group->m_forbidUnchecked, 0);
    EXPECT_EQ(page->m_cursorActivationType, CursorAllPlayers);
    EXPECT_EQ(page->m_DPadNavigationAllow, 0);

    // Defaults: a box of no group, a group that forbids unchecking, a page
    // of the first player with the D-pad.
    ASSERT_TRUE(QANTools::cookActorInstance("actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_Checkbox\n"
                                            "radiogroup\npage\n",
                                            bytes, error))
            << error;
    QANTest::ActorPtr plain = read(bytes, "b");
    ASSERT_NE(plain->GetComponent<QK_UIWidgetGroupMenu_Checkbox>(), nullptr);
    // A box cooked without a radio key carries the tag for no group, so it will not register with
    // one.
    EXPECT_EQ(plain->GetComponent<QK_UIWidgetGroupMenu_Checkbox>()->m_radioTag, String8(QK_UIWidgetGroupMenu_Checkbox::s_noRadio));
    ASSERT_NE(plain->GetComponent<QK_UIRadioButton>(), nullptr);
    EXPECT_EQ(plain->GetComponent<QK_UIRadioButton>()->m_radioName, String8("No_Name"));
    EXPECT_EQ(plain->GetComponent<QK_UIRadioButton>()->m_forbidUnchecked, 1);
    ASSERT_NE(plain->GetComponent<QK_UIPage>(), nullptr);
    EXPECT_EQ(plain->GetComponent<QK_UIPage>()->m_cursorActivationType, CursorFirstPlayer);
    EXPECT_EQ(plain->GetComponent<QK_UIPage>()->m_DPadNavigationAllow, 1);

    // The templates: the box's HUD context, the page and the group.
    ObjectFactory templates("CookedMenuTemplates");
    // Templates are read through a factory of their own, apart from the one for the components
    // above.
    templates.RegisterObject<QK_UIWidgetGroupMenu_Checkbox_Template>();
    templates.RegisterObject<QK_UIPage_Template>();
    templates.RegisterObject<QK_UIRadioButton_Template>();
    Actor_Template* t = QANTest::cookAndReadActor("class Actor_Template\n"
                                                  "component QK_UIWidgetGroupMenu_Checkbox_Template mode=2\n"
                                                  "component QK_UIPage_Template\ncomponent QK_UIRadioButton_Template\n",
                                                  QANTools::TemplateForm::LoadInPlace, templates, error);
    ASSERT_NE(t, nullptr) << error;
    // The components come back in the order of the source lines, which is what the fixed indexes
    // below depend on.
    ASSERT_EQ(t->m_components.size(), 3u);
    const auto* boxTemplate = DynamicCast<QK_UIWidgetGroupMenu_Checkbox_Template>(t->m_components[0]);
    ASSERT_NE(boxTemplate, nullptr);
    EXPECT_EQ(s32(boxTemplate->m_modeType), 2);
    EXPECT_NE(DynamicCast<QK_UIPage_Template>(t->m_components[1]), nullptr);
    EXPECT_NE(DynamicCast<QK_UIRadioButton_Template>(t->m_components[2]), nullptr);
    // The test has to give the template back itself. The component pointers taken from it end with
    // it.
    TemplateDatabase::destroyTemplate(t);

    // Each text has one fault: a value out of range, an empty name, a key that the line or the
    // widget class does not take, or a page or group with no actor line before it. The state 1
    // refused here is also refused by the game's reader in the test above.
    for (const char* bad : {"actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_Checkbox state=1\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_Checkbox radio=\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu radio=level\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_Checkbox connection=next\n",
                            "actor b ui/plain.tpl\npage cursor=6\n", "actor b ui/plain.tpl\npage dpad=2\n",
                            "actor b ui/plain.tpl\npage name=x\n", "actor b ui/plain.tpl\nradiogroup forbid=2\n",
                            "actor b ui/plain.tpl\nradiogroup name=\n", "actor b ui/plain.tpl\nradiogroup cursor=1\n",
                            "page\n", "radiogroup name=level\n"})
        EXPECT_FALSE(QANTools::cookActorInstance(bad, bytes, error)) << bad;
}

} // namespace QK_UICheckboxTestImpl
