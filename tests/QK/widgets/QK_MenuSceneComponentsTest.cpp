// The components a menu scene is set up with: the rolled fixed camera, the
// music that starts a moment after the scene appears, and the debug buttons
// that broadcast UI triggers.
#include "QK/gameplay/Events/QK_EventDebugTriggerUIComponent.h"
#include "QK/gameplay/Managers/QK_DebugTriggerPlayer.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarComponent.h"
#include "QK/gameplay/components/UI/QK_RegistrationComponent.h"
#include "QK/gameplay/components/UI/QK_AutoStartMusicComponent.h"
#include "QK/gameplay/components/UI/QK_DebugTriggerUIComponent.h"
#include "QK/gameplay/components/UI/QK_FixedCameraComponent.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/camera/CameraTestSupport.h"
#include "engine/display/View.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/ViewportUIComponent.h"
#include "DataCook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The cosine of half this float value is about -4e-8 rather than 0, so the up vector checks below
// compare within 1e-6 instead of exactly.
constexpr f32 kPi = 3.14159265f;

// Puts fixed cameras on bare actors. The camera manager the tests query, m_manager, is inherited
// and not set up here.
class QK_FixedCameraComponentTest : public QANTest::CameraFixture
{
protected:
    // The focal goes in through the template, while the start flag is written on the finished
    // component. Both it and the actor's angle are set before onFinalizeLoad, so the load step
    // already sees the values of the case.
    QK_FixedCameraComponent* addCamera(const char* name, f32 templateFocale, int startAsMain, f32 angle = 0.0f)
    {
        auto* t = new (MemoryId::mId_Serialization) QK_FixedCameraComponent_Template();
        t->m_focale = templateFocale;
        Actor* actor = addActor(name, {t}, Vec3d(1.0f, 2.0f, 0.0f));
        actor->setAngle(angle);
        auto* camera = actor->GetComponent<QK_FixedCameraComponent>();
        camera->m_startAsMainCamera = startAsMain;
        actor->onFinalizeLoad(0);
        return camera;
    }
};

TEST_F(QK_FixedCameraComponentTest, FocalAndUpVectorFollowTemplateAndActorAngle)
{
    struct Case
    {
        f32 templateFocale;
        f32 angle;
        f32 focale;
        Vec3d up;
    };
    // A focal of 0 or below falls back to 0.7853982, which is pi / 4. The expected up vector is
    // (-sin a, cos a, 0) for an actor angle a: at a = pi / 2 it has turned from (0, 1, 0) to (-1,
    // 0, 0), and at 0.3 it is about (-0.296, 0.955, 0).
    const Case cases[] = {
        {0.0f, 0.0f, 0.7853982f, Vec3d(0.0f, 1.0f, 0.0f)},
        {-1.0f, 0.0f, 0.7853982f, Vec3d(0.0f, 1.0f, 0.0f)},
        {0.5f, kPi / 2.0f, 0.5f, Vec3d(-1.0f, 0.0f, 0.0f)},
        {0.5f, 0.3f, 0.5f, Vec3d(-std::sin(0.3f), std::cos(0.3f), 0.0f)},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // The counter gives the cameras distinct names, camera0 to camera3, as they all stay in
        // the same fixture. The temporary string ends with this statement, so its c_str can be
        // used during the call but not kept.
        QK_FixedCameraComponent* camera = addCamera(("camera" + std::to_string(n++)).c_str(), c.templateFocale, 0, c.angle);
        CameraData data;
        camera->getCameraData(data);
        EXPECT_FLOAT_EQ(data.m_focale, c.focale) << c.templateFocale;
        EXPECT_NEAR(data.m_upDir.m_x, c.up.m_x, 1e-6f) << c.angle;
        EXPECT_NEAR(data.m_upDir.m_y, c.up.m_y, 1e-6f) << c.angle;
        // Compared exactly, unlike x and y: the actor's angle turns the vector within the xy plane
        // and leaves no rounding in z.
        EXPECT_EQ(data.m_upDir.m_z, 0.0f);
        // The fixed camera's own place is kept.
        EXPECT_EQ(data.m_pos, Vec3d(1.0f, 2.0f, 10.0f));
    }
}

// Giving the main camera back takes two conditions at once: the component holds it now, and its
// start flag is set. The steps below break one condition at a time before meeting both. They build
// on each other, so their order matters.
TEST_F(QK_FixedCameraComponentTest, TakesTheMainCameraOnActivationAndGivesItBackOnlyWhenHeld)
{
    QK_FixedCameraComponent* first = addCamera("first", 0.0f, 1);
    QK_FixedCameraComponent* second = addCamera("second", 0.0f, 1);
    // With the start flag at 0, this one can become main only when the test hands it the role
    // through the manager.
    QK_FixedCameraComponent* passive = addCamera("passive", 0.0f, 0);

    passive->onBecomeActive();
    EXPECT_FALSE(m_manager->isMainCameraController(passive));
    first->onBecomeActive();
    EXPECT_TRUE(m_manager->isMainCameraController(first));
    second->onBecomeActive();
    // An ASSERT, because the next step means nothing unless second really took the role over from
    // first.
    ASSERT_TRUE(m_manager->isMainCameraController(second));
    // Not the main one: the main camera stays.
    first->onBecomeInactive();
    EXPECT_TRUE(m_manager->isMainCameraController(second));

    // Main, but never asked for it: it keeps it.
    m_manager->setMainCameraController(passive, 1.0f);
    passive->onBecomeInactive();
    EXPECT_TRUE(m_manager->isMainCameraController(passive));

    // passive still holds the role from the step above, so second has to be made main again before
    // its release can be seen.
    m_manager->setMainCameraController(second, 1.0f);
    second->onBecomeInactive();
    EXPECT_FALSE(m_manager->isMainCameraController(second));
}

// Writes and reads both classes once per flag value. The fields must come back for placed data and
// stay at their defaults for other flags, without a read error in either case.
TEST_F(QK_FixedCameraComponentTest, CooksItsFieldsOnlyInPlacedData)
{
    QK_FixedCameraComponent written;
    written.m_offset = Vec3d(0.0f, 0.0f, 12.0f);
    written.m_startAsMainCamera = 1;
    QK_FixedCameraComponent_Template writtenTemplate;
    writtenTemplate.m_focale = 0.6f;
    // The last value, 0x04, stands for a pass in which neither field is written or read.
    for (u32 flags : {CSerializerObject::Flags_Template, CSerializerObject::Flags_ArchiveCopy, 0x04u})
    {
        ArchiveMemory archive;
        CSerializerObjectBinary serializer;
        serializer.Init(&archive, 0);
        written.Serialize(&serializer, flags);
        writtenTemplate.Serialize(&serializer, flags);
        // The same serializer then reads its own bytes from the start, so the component and the
        // template must be read in the order they were written.
        serializer.rewindForReading();
        QK_FixedCameraComponent read;
        QK_FixedCameraComponent_Template readTemplate;
        read.Serialize(&serializer, flags);
        readTemplate.Serialize(&serializer, flags);
        ASSERT_FALSE(serializer.hasError()) << flags;
        // 0xC3 is bits 0, 1, 6 and 7, while 0x04 is bit 2. 0x04 & 0xC3 is therefore 0, and the
        // third pass expects the defaults.
        const bool placed = (flags & 0xC3u) != 0;
        EXPECT_EQ(read.m_startAsMainCamera, placed ? 1 : 0) << flags;
        // An unread template keeps 0.7853982, the same focal that a zero or negative one resolves
        // to in getCameraData.
        EXPECT_FLOAT_EQ(readTemplate.m_focale, placed ? 0.6f : 0.7853982f) << flags;
    }
}

// Records the events that reach it.
class Heard : public IEventListener
{
public:
    // Tells events apart by dynamic cast, so one listener type serves both the music and the debug
    // button tests. An event of another class is dropped without a trace.
    void onEvent(Event* event) override
    {
        if (const auto* music = DynamicCast<EventPlayMusic>(event))
        {
            // Stored by value, so a recorded send keeps its content whatever the sender later does
            // with its event object.
            m_music.push_back(*music);
            m_senders.push_back(event->getSender());
        }
        if (const auto* debug = DynamicCast<QK_EventDebugTriggerUIComponent>(event))
            m_triggers.push_back(debug->m_UITtriggers);
    }
    String8 getListenerName() const override { return String8("heard"); }

    std::vector<EventPlayMusic> m_music;
    // Runs parallel to m_music: index i in both belongs to the same event.
    std::vector<ObjectRef> m_senders;
    // Holds one list per event, so an event that carries an empty list still counts as an entry.
    std::vector<vector<QK_DebugTriggerInput>> m_triggers;
};

// Runs the music component against a private event manager. The component is a member that is
// wired to the actor but not added to it, so it is activated and updated just when a test says so.
class QK_AutoStartMusicComponentTest : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        // The engine-wide pointer is kept aside before the fixture's own manager replaces it, so
        // that TearDown can put it back.
        m_saved = Singletons::get()->m_EventManager;
        Singletons::get()->m_EventManager = &m_events;
        m_events.registerEvent(EventPlayMusic::GetClassCRCStatic(), &m_heard);
        m_actor = QANTest::newActor("menu");
        m_component.setActor(m_actor.get());
        m_component.setTemplate(&m_template);
    }
    // Undoes SetUp in reverse. The engine-wide pointer has to leave m_events before the fixture,
    // and m_events with it, is destroyed.
    void TearDown() override
    {
        m_events.unregisterEvent(EventPlayMusic::GetClassCRCStatic(), &m_heard);
        Singletons::get()->m_EventManager = m_saved;
        ActorFixture::TearDown();
    }
    // Gives the template a music event and a start delay. Tests call it before activating the
    // component and at most once, since the event pointer is simply overwritten.
    void withEvent(f32 delay)
    {
        auto* play = new (MemoryId::mId_Serialization) EventPlayMusic();
        play->m_name = StringID("menu_loop");
        play->m_metronomeType = 0;
        play->m_nodeName = StringID("Loop");
        play->m_fadeInTime = 0.25f;
        m_template.m_autoStartEvent = play;
        m_template.m_startDelay = delay;
    }

    EventManager m_events;
    EventManager* m_saved = nullptr;
    Heard m_heard;
    QANTest::ActorPtr m_actor;
    QK_AutoStartMusicComponent_Template m_template;
    QK_AutoStartMusicComponent m_component;
};

// Follows two activations of the same component: one with no delay and one that waits a second.
// The counts add up over the whole test, so the second send shows as 2.
TEST_F(QK_AutoStartMusicComponentTest, SendsOneCopyPerActivationAfterTheDelay)
{
    withEvent(0.0f);
    m_component.onBecomeActive();
    m_component.Update(0.0f);
    EXPECT_EQ(m_heard.m_music.size(), 1u) << "delay 0 sends at the first update";

    // The component follows its template's current delay, so changing it here affects the next
    // activation. Two updates of 0.5 add up to exactly 1.0, and reaching the delay is enough to
    // send: it need not be exceeded.
    m_template.m_startDelay = 1.0f;
    m_component.onBecomeActive();
    m_component.Update(0.5f);
    EXPECT_EQ(m_heard.m_music.size(), 1u) << "still waiting";
    EXPECT_FLOAT_EQ(m_component.m_currentTime, 0.5f);
    m_component.Update(0.5f);
    EXPECT_EQ(m_heard.m_music.size(), 2u) << "a second activation sends again";
    m_component.Update(5.0f);
    EXPECT_EQ(m_heard.m_music.size(), 2u) << "once per activation";
    // The update of 5.0 seconds came after the send, so the counter stays at 1.0 instead of going
    // to 6.0.
    EXPECT_FLOAT_EQ(m_component.m_currentTime, 1.0f) << "no time counted once sent";

    for (size_t i = 0; i < m_heard.m_music.size(); ++i)
    {
        const EventPlayMusic& sent = m_heard.m_music[i];
        EXPECT_EQ(sent.m_name, StringID("menu_loop"));
        EXPECT_EQ(sent.m_nodeName, StringID("Loop"));
        EXPECT_EQ(sent.m_metronomeType, 0u);
        EXPECT_FLOAT_EQ(sent.m_fadeInTime, 0.25f);
        // The sender is the component's actor. It is set on the event that goes out, while the
        // template's event must remain without one, as checked at the end.
        EXPECT_EQ(m_heard.m_senders[i], m_actor->getRef());
    }
    // A copy, not the template's event, went out.
    ASSERT_NE(m_component.m_autoStartEvent, nullptr);
    EXPECT_NE(m_component.m_autoStartEvent, m_template.m_autoStartEvent);
    EXPECT_EQ(m_template.m_autoStartEvent->getSender(), ObjectRef());
}

// withEvent is not called, so the template has no event. Two seconds of updates must then leave
// the timer at exactly 0 and create no copy.
TEST_F(QK_AutoStartMusicComponentTest, WithoutAnEventNothingIsSentNorCounted)
{
    m_component.onBecomeActive();
    m_component.Update(2.0f);
    EXPECT_TRUE(m_heard.m_music.empty());
    EXPECT_EQ(m_component.m_currentTime, 0.0f);
    EXPECT_EQ(m_component.m_autoStartEvent, nullptr);
}

TEST_F(QK_AutoStartMusicComponentTest, TemplateCooksItsEventThroughTheEventsFactory)
{
    // The template holds its event through a base class pointer, so the reader has to create an
    // object of the right class. This factory supplies it and knows EventPlayMusic alone.
    ObjectFactory events("autoStartEvents");
    events.RegisterObject<EventPlayMusic>();
    EventBroadcaster::setEventsFactory(&events);
    withEvent(1.0f);
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    m_template.Serialize(&writer, CSerializerObject::Flags_Template);
    ASSERT_FALSE(writer.hasError());
    writer.rewindForReading();
    QK_AutoStartMusicComponent_Template read;
    read.Serialize(&writer, CSerializerObject::Flags_Template);
    // The broadcaster holds a pointer to a local factory, so it is cleared as soon as reading is
    // done and before the ASSERTs below, which leave the test when they fail.
    EventBroadcaster::setEventsFactory(nullptr);
    ASSERT_FALSE(writer.hasError());
    const auto* play = DynamicCast<EventPlayMusic>(read.m_autoStartEvent);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->m_name, StringID("menu_loop"));
    EXPECT_FLOAT_EQ(read.getStartDelay(), 1.0f);
}

// Pad 0's buttons as a test sets them; other pads read released.
class ScriptedPad : public InputAdapter
{
public:
    void getGamePadButtons(u32 environment, u32 pad, PressStatus* out, u32 count) override
    {
        // Noted once per call, so the length of the list tells how many times the buttons were
        // asked for.
        m_environments.push_back(environment);
        // Fills as many entries as the caller wants. The bound of 32 keeps the read inside
        // m_buttons, and entries beyond it come out as released.
        for (u32 i = 0; i < count; ++i)
            out[i] = pad == 0 && i < 32 ? m_buttons[i] : Released;
    }
    PressStatus m_buttons[32] = {};
    std::vector<u32> m_environments;
};

class QK_DebugTriggerUIComponentTest : public testing::Test
{
protected:
    // The module manager must exist before the listener can register with it. Buttons 2 and 5 get
    // one trigger each, alike except for the label.
    void SetUp() override
    {
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->registerEvent(QK_EventDebugTriggerUIComponent::GetClassCRCStatic(), &m_heard);
        QK_DebugTriggerInput show;
        show.m_tapeLabel = String8("show");
        show.m_uiTrigger = StringID("open");
        show.m_actorUserFriendly = String8("panel");
        m_component.m_inputs[2].push_back(show);
        m_component.m_inputs[5].push_back(show);
        // push_back stored a copy, so renaming this one to "hide" leaves the entry of button 2 as
        // "show".
        m_component.m_inputs[5].back().m_tapeLabel = String8("hide");
    }
    // The listener is taken off while the manager still exists, as getptr is needed to reach it.
    void TearDown() override
    {
        QK_GameModulesManager::getptr()->unregisterEvent(QK_EventDebugTriggerUIComponent::GetClassCRCStatic(), &m_heard);
        QK_GameModulesManager::destroy();
    }

    Heard m_heard;
    QK_DebugTriggerUIComponent m_component;
};

// Plays six frames in sequence on one component. The pad is not passed to it: constructing the
// adapter is all the test does for the component to read it.
TEST_F(QK_DebugTriggerUIComponentTest, EachJustPressedButtonSendsItsListInButtonOrder)
{
    ScriptedPad pad;
    struct Frame
    {
        const char* what;
        std::vector<std::pair<u32, PressStatus>> buttons;
        // One inner list per expected event, holding the labels it carries.
        std::vector<std::vector<const char*>> sentLabels;
    };
    // In the last column {} means no event, while {{}} means one event with an empty list, which
    // is what button 20 gives. In the fourth frame button 5 is named before button 2, yet "show"
    // of button 2 is expected first: the order of sending follows the button index.
    const Frame frames[] = {
        {"nothing pressed", {}, {}},
        {"press 2", {{2, JustPressed}}, {{"show"}}},
        {"hold 2", {{2, Pressed}}, {}},
        {"release 2, press 5 and 2 again", {{5, JustPressed}, {2, JustPressed}}, {{"show"}, {"hide"}}},
        {"button 20 has no list in the data", {{20, JustPressed}}, {{}}},
        {"double press and release are not presses", {{3, Double_Press}, {4, JustReleased}}, {}},
    };
    for (const Frame& f : frames)
    {
        // The status array outlives a frame, so it is reset first. Otherwise button 2 would still
        // read as just pressed in later frames.
        for (PressStatus& b : pad.m_buttons)
            b = Released;
        for (const auto& [button, status] : f.buttons)
            pad.m_buttons[button] = status;
        // Drops the events of the frame before, so the sizes below count this frame alone.
        m_heard.m_triggers.clear();
        m_component.Update(1.0f / 60.0f);
        // An ASSERT, since the loops below index the received lists by the expected sizes.
        ASSERT_EQ(m_heard.m_triggers.size(), f.sentLabels.size()) << f.what;
        for (size_t e = 0; e < f.sentLabels.size(); ++e)
        {
            ASSERT_EQ(m_heard.m_triggers[e].size(), f.sentLabels[e].size()) << f.what;
            for (size_t i = 0; i < f.sentLabels[e].size(); ++i)
            {
                EXPECT_STREQ(m_heard.m_triggers[e][i].m_tapeLabel.cStr(), f.sentLabels[e][i]) << f.what;
                EXPECT_EQ(m_heard.m_triggers[e][i].m_uiTrigger, StringID("open"));
                EXPECT_STREQ(m_heard.m_triggers[e][i].m_actorUserFriendly.cStr(), "panel");
            }
        }
    }
    // Six frames must have made six calls, each with environment 3. The buttons are thus fetched
    // once per update, also when nothing is pressed.
    EXPECT_EQ(pad.m_environments, std::vector<u32>(std::size(frames), 3u));
}

TEST_F(QK_DebugTriggerUIComponentTest, APadWithNoDeviceSendsNothing)
{
    // The adapter's own answer for a pad it does not have: every button released.
    InputAdapter none;
    for (int frame = 0; frame < 3; ++frame)
        m_component.Update(1.0f / 60.0f);
    EXPECT_TRUE(m_heard.m_triggers.empty());
}

// Lists 0 to 17 survive a round trip and the later ones come back empty. Each button's label is
// its own number, so a list that landed on the wrong button would fail on its text even though the
// sizes matched.
TEST_F(QK_DebugTriggerUIComponentTest, OnlyTheFirstEighteenListsAreCooked)
{
    QK_DebugTriggerUIComponent written;
    for (u32 button = 0; button < QK_DebugTriggerUIComponent::ButtonCount; ++button)
    {
        QK_DebugTriggerInput input;
        input.m_tapeLabel = String8(std::to_string(button).c_str());
        written.m_inputs[button].push_back(input);
    }
    ArchiveMemory archive;
    CSerializerObjectBinary serializer;
    serializer.Init(&archive, 0);
    written.Serialize(&serializer, CSerializerObject::Flags_Template);
    serializer.rewindForReading();
    QK_DebugTriggerUIComponent read;
    read.Serialize(&serializer, CSerializerObject::Flags_Template);
    ASSERT_FALSE(serializer.hasError());
    for (u32 button = 0; button < QK_DebugTriggerUIComponent::ButtonCount; ++button)
    {
        const bool cooked = button < QK_DebugTriggerUIComponent::CookedButtonCount;
        ASSERT_EQ(read.m_inputs[button].size(), cooked ? 1u : 0u) << button;
        if (cooked)
        {
            EXPECT_STREQ(read.m_inputs[button][0].m_tapeLabel.cStr(), std::to_string(button).c_str());
        }
    }
}

// The listener that makes the debug buttons visible: the actors of the
// triggers, found by name in the active worlds, play their tape labels.
class QK_DebugTriggerPlayerTest : public QANTest::ActorFixture
{
protected:
    // The order matters: m_cases holds raw pointers to components on the loaded actors, so the
    // tape maps are emptied before m_loaded lets go of the actors.
    void TearDown() override
    {
        // The players are the test's, not the cases'.
        for (TapeCase_Component* tapes : m_cases)
            tapes->m_loadedTapes.clear();
        m_loaded.clear();
        for (World* world : m_made)
        {
            // The scene still lists the actors released above, so the list is emptied before the
            // world is removed and deleted.
            world->getRootScene()->m_PickableList.clear();
            m_worlds->removeWorld(world);
            deleteCategory(world);
        }
        ActorFixture::TearDown();
    }
    // Makes a world with a single scene and returns that scene as its root. The world is noted in
    // m_made, which is how TearDown finds it again.
    Scene& newScene(bool active)
    {
        World* world = new (MemoryId::mId_Scene) World();
        m_worlds->addWorld(world);
        world->addScene(new (MemoryId::mId_Scene) Scene());
        world->setActive(active ? 1 : 0);
        m_made.push_back(world);
        return *world->getRootScene();
    }
    // An actor of that name whose tape case holds one tape under `label`.
    TapePlayer& addActorWithTape(Scene& scene, const char* name, const char* label)
    {
        Actor* actor = QANTest::addLoadedActor(m_loaded, scene, name, {}, Vec3d(0.0f, 0.0f, 0.0f), Vec2d(1.0f, 1.0f));
        auto* tapes = new (MemoryId::mId_Gameplay) TapeCase_Component();
        actor->AddComponent(tapes, 0);
        // Held by unique_ptr so that the player's address stays put when m_players grows. Both the
        // returned reference and the pointer stored in the tape case depend on that.
        TapePlayer& player = *m_players.emplace_back(std::make_unique<TapePlayer>(&m_tape));
        // All tape cases share the one m_tape. What a test tells apart is the player behind each
        // label.
        tapes->m_loadedTapes[String8(label)] = TapeCase_Component::Walkman{&m_tape, &player};
        m_cases.push_back(tapes);
        return player;
    }
    // Leaves m_uiTrigger unset: the label and the actor's name are what these tests select a tape
    // by.
    static QK_DebugTriggerInput trigger(const char* label, const char* actor)
    {
        QK_DebugTriggerInput t;
        t.m_tapeLabel = String8(label);
        t.m_actorUserFriendly = String8(actor);
        return t;
    }

    // Declared before m_players, so it is destroyed after the players that point to it.
    Tape m_tape;
    QANTest::LoadedActors m_loaded;
    std::vector<std::unique_ptr<TapePlayer>> m_players;
    std::vector<TapeCase_Component*> m_cases;
    std::vector<World*> m_made;
};

TEST_F(QK_DebugTriggerPlayerTest, TheNamedActorOfAnActiveWorldPlaysTheLabel)
{
    Scene& shown = newScene(true);
    Scene& hidden = newScene(false);
    TapePlayer& flash = addActorWithTape(shown, "stage", "FLASH");
    TapePlayer& spin = addActorWithTape(shown, "wheel", "SPIN");
    // Has the same label as the tape on "stage", so the inactive world is what keeps it silent,
    // not a missing tape.
    TapePlayer& asleep = addActorWithTape(hidden, "sleeper", "FLASH");
    struct Case
    {
        const char* what;
        std::vector<QK_DebugTriggerInput> triggers;
        // The number of triggers in the list that started a tape. The list of two gives 2, and a
        // trigger whose actor or label is not found adds nothing.
        u32 played;
        bool flash, spin;
    } cases[] = {
        {"one binding", {trigger("FLASH", "stage")}, 1, true, false},
        {"two actors in one list", {trigger("FLASH", "stage"), trigger("SPIN", "wheel")}, 2, true, true},
        {"an actor of an inactive world", {trigger("FLASH", "sleeper")}, 0, false, false},
        {"no actor of that name", {trigger("FLASH", "nobody")}, 0, false, false},
        {"a label the actor has no tape for", {trigger("SPIN", "stage")}, 0, false, false},
        {"no label", {trigger("", "stage")}, 0, false, false},
        {"an empty list", {}, 0, false, false},
    };
    QK_DebugTriggerPlayer player;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A tape started by one case would still be playing in the next, so all three are stopped
        // first.
        for (TapePlayer* p : {&flash, &spin, &asleep})
            p->stop();
        // The engine's own vector, which play takes, differs from the std::vector of the case
        // table, so the entries are copied over one by one.
        vector<QK_DebugTriggerInput> list;
        for (const QK_DebugTriggerInput& t : c.triggers)
            list.push_back(t);
        EXPECT_EQ(player.play(list), c.played);
        EXPECT_EQ(flash.isPlaying(), c.flash);
        EXPECT_EQ(spin.isPlaying(), c.spin);
        EXPECT_FALSE(asleep.isPlaying());
    }
}

TEST_F(QK_DebugTriggerPlayerTest, HearsTheModuleManagerOnlyWhileAttached)
{
    TapePlayer& flash = addActorWithTape(newScene(true), "stage", "FLASH");
    vector<QK_DebugTriggerInput> list;
    list.push_back(trigger("FLASH", "stage"));
    // The manager must be there before attach, which is what connects the player to its events.
    QK_GameModulesManager::create();
    QK_DebugTriggerPlayer player;
    player.attach();
    QK_EventDebugTriggerUIComponent pressed(list);
    QK_GameModulesManager::getptr()->broadcastEvent(&pressed);
    EXPECT_TRUE(flash.isPlaying());
    // Stopped by hand, so that the check after the second broadcast cannot see the playback
    // started by the first.
    flash.stop();
    player.detach();
    QK_GameModulesManager::getptr()->broadcastEvent(&pressed);
    EXPECT_FALSE(flash.isPlaying());
    QK_GameModulesManager::destroy();
    // A second detach, now with the manager gone, must do nothing rather than reach for it.
    player.detach();
}

// The cooker writes these classes through its own copies: the game reads
// what it writes, and it refuses what the game would not take.
class MenuSceneCookTest : public QANTest::ActorFixture
{
protected:
    // Registers the classes the test sources name, as templates and as instances separately. The
    // music component appears in the template factory alone and ViewportUIComponent in the
    // component factory alone, matching how the sources use them.
    void SetUp() override
    {
        ActorFixture::SetUp();
        m_templates.RegisterObject<QK_FixedCameraComponent_Template>();
        m_templates.RegisterObject<QK_AutoStartMusicComponent_Template>();
        m_templates.RegisterObject<QK_DebugTriggerUIComponent_Template>();
        m_templates.RegisterObject<QK_AvatarComponent_Template>();
        m_templates.RegisterObject<QK_RegistrationComponent_Template>();
        m_components.RegisterObject<QK_FixedCameraComponent>();
        m_components.RegisterObject<QK_RegistrationComponent>();
        m_components.RegisterObject<QK_AvatarComponent>();
        m_components.RegisterObject<QK_DebugTriggerUIComponent>();
        m_components.RegisterObject<ViewportUIComponent>();
        registerEngineEvents(m_events);
        ActorComponent_Template::setTemplatesFactory(&m_templates);
        ActorComponent::setComponentsFactory(&m_components);
        EventBroadcaster::setEventsFactory(&m_events);
    }
    // The three factories are members of this fixture, so the engine's pointers to them are
    // cleared before they are destroyed.
    void TearDown() override
    {
        ActorComponent_Template::setTemplatesFactory(nullptr);
        ActorComponent::setComponentsFactory(nullptr);
        EventBroadcaster::setEventsFactory(nullptr);
        ActorFixture::TearDown();
    }

    ObjectFactory m_templates{"menuSceneTemplates"};
    ObjectFactory m_components{"menuSceneComponents"};
    ObjectFactory m_events{"menuSceneEvents"};
};

TEST_F(MenuSceneCookTest, TheGameReadsTheCookedTemplatesAndInstances)
{
    // The musicevent line belongs to the music component above it and adds no component of its
    // own. Seven lines minus this one and the class line leave the five components expected below,
    // in source order.
    const std::string source = "class Actor_Template\n"
                               "component QK_FixedCameraComponent_Template focale=0.5 main=1\n"
                               "component QK_AutoStartMusicComponent_Template delay=1.5\n"
                               "musicevent menu_loop metronome=0 node=Loop\n"
                               "component QK_DebugTriggerUIComponent_Template\n"
                               "component QK_AvatarComponent_Template\n"
                               "component QK_RegistrationComponent_Template\n";
    // The same source is cooked in both template forms, and each form is loaded by its matching
    // reader. The checks are shared, so the two must yield equal content.
    for (const bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "load in place" : "member by member");
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(QANTools::cookTemplate(
                source, inPlace ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary, bytes, error))
                << error;
        const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Actor_Template>();
        auto* t = static_cast<Actor_Template*>(
                inPlace ? TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()), info)
                        : TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info));
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->getComponents().size(), 5u);
        EXPECT_NE(DynamicCast<QK_AvatarComponent_Template>(t->getComponents()[3]), nullptr);
        EXPECT_NE(DynamicCast<QK_RegistrationComponent_Template>(t->getComponents()[4]), nullptr);
        const auto* camera = DynamicCast<QK_FixedCameraComponent_Template>(t->getComponents()[0]);
        const auto* music = DynamicCast<QK_AutoStartMusicComponent_Template>(t->getComponents()[1]);
        // Both casts are confirmed before the fields are read below.
        ASSERT_TRUE(camera && music);
        EXPECT_NE(DynamicCast<QK_DebugTriggerUIComponent_Template>(t->getComponents()[2]), nullptr);
        EXPECT_FLOAT_EQ(camera->m_focale, 0.5f);
        EXPECT_EQ(camera->m_startAsMainCamera, 1);
        EXPECT_FLOAT_EQ(music->getStartDelay(), 1.5f);
        const auto* play = DynamicCast<EventPlayMusic>(music->m_autoStartEvent);
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->m_name, StringID("menu_loop"));
        EXPECT_EQ(play->m_nodeName, StringID("Loop"));
        EXPECT_EQ(play->m_metronomeType, 0u);
        // Comes last in the pass, as camera, music and play all point into the template.
        TemplateDatabase::destroyTemplate(t);
    }

    std::vector<u8> bytes;
    std::string error;
    // Naming button3 twice appends two triggers to the same list instead of replacing the first. A
    // trigger has three parts split by colons, and parts may be empty: "hide::panel" has no UI
    // trigger, and "::" is still a trigger.
    ASSERT_TRUE(QANTools::cookActorInstance("actor window w.tpl\n"
                                            "with QK_FixedCameraComponent offset=0,1,12 main=1\n"
                                            "with ViewportUIComponent mask=2 on=1 focale=0.6 far=80 pos=0.5,0 size=0.5,0.5\n"
                                            "with QK_DebugTriggerUIComponent button3=show:open:panel button3=hide::panel "
                                            "button17=::\n"
                                            "with QK_AvatarComponent player=2 mask=1 permanent=0\n"
                                            "with QK_RegistrationComponent tag=backgroundBattle userData=left\n",
                                            bytes, error))
            << error;
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    QANTest::ActorPtr actor = QANTest::newActor("window");
    // The new actor starts from the cooked bytes alone: its components are made through the
    // factory installed in SetUp, and the lookups below then find them by class.
    actor->Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
    ASSERT_FALSE(reader.hasError());
    const auto* camera = actor->GetComponent<QK_FixedCameraComponent>();
    const auto* viewport = actor->GetComponent<ViewportUIComponent>();
    const auto* triggers = actor->GetComponent<QK_DebugTriggerUIComponent>();
    const auto* avatar = actor->GetComponent<QK_AvatarComponent>();
    const auto* registration = actor->GetComponent<QK_RegistrationComponent>();
    ASSERT_TRUE(camera && viewport && triggers && avatar && registration);
    EXPECT_EQ(registration->m_tag, StringID("backgroundBattle"));
    EXPECT_STREQ(registration->m_userData.cStr(), "left");
    EXPECT_EQ(avatar->m_playerId, PLAYER_2);
    // Mask 1 in the source is the main view, and mask 2, given to the viewport component, is the
    // remote one.
    EXPECT_EQ(avatar->m_maskId, u32(View::MASKID_MAIN));
    EXPECT_EQ(avatar->m_isPermanent, 0);
    EXPECT_EQ(camera->m_offset, Vec3d(0.0f, 1.0f, 12.0f));
    EXPECT_EQ(camera->m_startAsMainCamera, 1);
    EXPECT_EQ(viewport->m_viewMaskIds, u32(View::MASKID_REMOTE));
    EXPECT_EQ(viewport->m_bInitActiveState, 1);
    EXPECT_FLOAT_EQ(viewport->m_focale, 0.6f);
    EXPECT_FLOAT_EQ(viewport->m_farPlane, 80.0f);
    EXPECT_EQ(viewport->m_position, Vec2d(0.5f, 0.0f));
    EXPECT_EQ(viewport->m_size, Vec2d(0.5f, 0.5f));
    // Checked with an ASSERT before entries 0 and 1 are read. Their order is that of the source
    // text.
    ASSERT_EQ(triggers->m_inputs[3].size(), 2u);
    EXPECT_STREQ(triggers->m_inputs[3][0].m_tapeLabel.cStr(), "show");
    EXPECT_EQ(triggers->m_inputs[3][0].m_uiTrigger, StringID("open"));
    EXPECT_STREQ(triggers->m_inputs[3][1].m_tapeLabel.cStr(), "hide");
    EXPECT_EQ(triggers->m_inputs[3][1].m_uiTrigger, StringID(""));
    EXPECT_STREQ(triggers->m_inputs[3][1].m_actorUserFriendly.cStr(), "panel");
    // The trigger with three empty parts counts as an entry, on the last button whose list is
    // cooked.
    EXPECT_EQ(triggers->m_inputs[17].size(), 1u);
}

TEST_F(MenuSceneCookTest, TheCookerRefusesWhatTheGameWouldNotTake)
{
    struct Bad
    {
        const char* what;
        const char* source;
        // Chooses the cooker: true for actor lines, which go through cookScene, and false for a
        // template source.
        bool scene;
    };
    // Each row has a single option, so a refusal can be traced to it. Several sit right beside a
    // value the test above accepts: button18 against button17, an offset of two numbers against
    // three, a size of one against two.
    const Bad bad[] = {
        {"a mask outside 0, 1, 2, -1", "actor a a.tpl\nwith ViewportUIComponent mask=3\n", true},
        {"an initial state of 2", "actor a a.tpl\nwith ViewportUIComponent on=2\n", true},
        {"a size of one number", "actor a a.tpl\nwith ViewportUIComponent size=0.5\n", true},
        {"a button past the cooked lists", "actor a a.tpl\nwith QK_DebugTriggerUIComponent button18=a:b:c\n", true},
        {"a trigger of two parts", "actor a a.tpl\nwith QK_DebugTriggerUIComponent button1=a:b\n", true},
        {"an offset of two numbers", "actor a a.tpl\nwith QK_FixedCameraComponent offset=0,1\n", true},
        {"an avatar of player 7", "actor a a.tpl\nwith QK_AvatarComponent player=7\n", true},
        {"an avatar mask of 3", "actor a a.tpl\nwith QK_AvatarComponent mask=3\n", true},
        {"an avatar permanence of 2", "actor a a.tpl\nwith QK_AvatarComponent permanent=2\n", true},
        {"a registration without a tag", "actor a a.tpl\nwith QK_RegistrationComponent tag=\n", true},
        {"a registration option it lacks", "actor a a.tpl\nwith QK_RegistrationComponent active=0\n", true},
        {"a negative delay", "class Actor_Template\ncomponent QK_AutoStartMusicComponent_Template delay=-1\n", false},
        {"a focal that is no number", "class Actor_Template\ncomponent QK_FixedCameraComponent_Template focale=x\n", false},
    };
    for (const Bad& b : bad)
    {
        std::vector<u8> bytes;
        std::string error;
        const bool cooked = b.scene ? QANTools::cookScene(b.source, bytes, error)
                                    : QANTools::cookTemplate(b.source, QANTools::TemplateForm::Binary, bytes, error);
        // The result alone is checked. The error text may change without breaking this test.
        EXPECT_FALSE(cooked) << b.what;
    }
}

} // namespace
