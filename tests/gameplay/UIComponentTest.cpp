// UI components on actors of one scene, bound into UI hierarchies: the
// display states and their spreading down the hierarchy, masks, lookups,
// screen-space adaptation, the show and hide transitions, the UI text box's
// text and formatting, the simple text, and cooked data read back or
// refused.

#include "gameplay/Components/UI/SimpleTextComponent.h"
#include "gameplay/Components/UI/SimpleTextComponent_Template.h"
#include "gameplay/Components/UI/RenderBoxComponent.h"
#include "gameplay/Components/UI/RenderBoxComponent_Template.h"
#include "gameplay/Components/UI/TextAnimScaleComponent.h"
#include "gameplay/Components/UI/TextAnimScaleComponent_Template.h"
#include "gameplay/Components/UI/UIComponent.h"
#include "gameplay/Components/UI/UIComponent_Template.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UITextBox_Template.h"

#include "DataCook.h"
#include "TextBoxCook.h"
#include "GameplayTestSupport.h"
#include "app/fonts/GridFont.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/animatedcomponent.h"
#include "engine/resources/TemplateDatabase.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/events/EngineEvents.h"
#include "engine/scene/WorldUpdate.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// One frame at 60 Hz, the default time step of step() and stepUntil(). It doubles as a tolerance
// in the shrink test, where a transition can end anywhere inside a frame.
constexpr f32 kUIFrame = 1.0f / 60.0f;

// The two fade durations pick the look once m_useTransition is set on the instance: with zero
// durations the tests below see the spring scale, with a positive one they see an opacity fade at
// constant scale.
UIComponent_Template* uiTemplateWithFades(f32 showFade = 0.0f, f32 hideFade = 0.0f)
{
    // Allocated under the serialization memory category, like the other component templates here,
    // so a test that takes one out of an actor template's list frees it with deleteCategory and
    // not with plain delete.
    auto* t = new (MemoryId::mId_Serialization) UIComponent_Template();
    t->m_showingFadeDuration = showFade;
    t->m_hidingFadeDuration = hideFade;
    return t;
}

// A text box template with a single style, index 0, at size 10. Several tests rely on that 10 as
// the size a box falls back to when it has none of its own, so changing it changes their expected
// values.
UITextBox_Template* uiTextTemplate()
{
    auto* t = new (MemoryId::mId_Serialization) UITextBox_Template();
    FontTextArea::Style& style = t->m_styles.emplace_back();
    style.m_fontTemplate = &QANTest::gridFont();
    style.m_fontSize = 10.0f;
    return t;
}

// Counts the recorded events whose class CRC equals the given one exactly. An event of a derived
// class carries its own CRC and is not counted.
u32 uiEventsOf(const QANTest::RecordingListener& recorder, u32 classCRC)
{
    u32 n = 0;
    for (u32 c : recorder.m_classes)
        n += c == classCRC ? 1 : 0;
    return n;
}

// Actors bound into UI hierarchies, and a world step that does what the
// world update does for them: enabled actors become active and are
// updated, disabled ones become inactive.
class UIComponentTest : public QANTest::GameplayActorFixture
{
protected:
    // Builds an actor from component templates and optional ready-made component instances, loads
    // it into the fixture's scene and returns it. An empty template list means one plain UI
    // component without fades. Fields that must be in place for the load are set on an instance
    // passed in `instances`, and the test keeps using that same pointer afterwards. The tests add
    // a parent before its children, since the bind names the parent by path.
    Actor* addUI(const char* name, const char* parent = nullptr, std::vector<ActorComponent_Template*> templates = {},
                 std::vector<ActorComponent*> instances = {}, Vec2d pos = Vec2d(0.0f, 0.0f))
    {
        if (templates.empty())
            templates.push_back(uiTemplateWithFades());
        // The actor gets this template as a raw pointer through setOverrideTemplate, so the
        // fixture keeps it in m_templates for the rest of the test.
        auto t = std::make_unique<Actor_Template>();
        for (ActorComponent_Template* c : templates)
            t->m_components.push_back(c);
        QANTest::ActorPtr actor = QANTest::newActor(name);
        actor->setLocalInitialPos(Vec3d(pos.m_x, pos.m_y, 0.0f));
        if (parent)
        {
            // Set before the actor has a scene: the load binds it.
            auto* bind = new (MemoryId::mId_Serialization) Bind();
            bind->m_parent = ObjectPath(String8(parent));
            // The same `pos` serves as the actor's own initial position and as the offset from its
            // parent. Both offsets are filled so that the current one starts out equal to the
            // initial one.
            bind->m_initialPositionOffset = Vec3d(pos.m_x, pos.m_y, 0.0f);
            bind->m_positionOffset = bind->m_initialPositionOffset;
            actor->setParentBind(bind, 1);
        }
        actor->setScene(&m_scene);
        // The scene's list holds a plain pointer. Ownership stays with `actor`, which moves into
        // m_actors at the end.
        m_scene.m_PickableList.push_back(actor.get());
        actor->setOverrideTemplate(t.get(), 0);
        // Instances go in before onLoaded, so the load finds them with their preset fields, for
        // example a text box with its raw text or a component with its screen space.
        for (ActorComponent* c : instances)
            actor->AddComponent(c, 0);
        actor->onLoaded(HotReloadType_None);
        actor->resetTransformationToInitial();
        actor->onFinalizeLoad(0);
        auto recorderPtr = std::make_unique<QANTest::RecordingListener>(name, &m_log);
        // Registered for the base Event class, after the load: what is sent while the actor loads
        // is not in the recorder's list, which matters to tests that count events.
        actor->registerEvent(Event::GetClassCRCStatic(), recorderPtr.get());
        m_recorders.push_back(std::move(recorderPtr));
        m_templates.push_back(std::move(t));
        // Moving the smart pointers leaves the objects where they are, so pointers taken earlier
        // stay valid. The order of m_actors and m_templates is the order of the addUI calls, and
        // tests index into both (m_actors[1], m_templates[0]).
        m_actors.push_back(std::move(actor));
        return m_actors.back().get();
    }

    // On an actor with several UI components this is the first one, which is the one that runs the
    // display.
    static UIComponent* ui(Actor* actor) { return actor->GetComponent<UIComponent>(); }

    // One frame in two passes: first every change of activity, then the updates. An actor enabled
    // before the call is therefore activated and updated in the same step, while one disabled
    // during its update becomes inactive only in the next step. That is why a hide without
    // transition takes two steps to reach Hidden.
    void step(f32 dt = kUIFrame)
    {
        for (QANTest::ActorPtr& actor : m_actors)
        {
            if (actor->isEnabled() && !actor->isActive())
                actor->onBecomeActive();
            else if (!actor->isEnabled() && actor->isActive())
                actor->onBecomeInactive();
        }
        // Both conditions are tested again here because the first pass can change them:
        // onBecomeInactive may enable the actor again, which leaves it enabled but inactive, and
        // such an actor must wait for the next step to be activated before it is updated.
        for (QANTest::ActorPtr& actor : m_actors)
            if (actor->isEnabled() && actor->isActive())
                actor->update(dt);
    }

    // Steps until the component is in `state` (at most `limit` steps); the
    // number of steps taken, or -1.
    int stepUntil(UIComponent* c, u32 state, int limit = 600, f32 dt = kUIFrame)
    {
        // The state is checked before each step, so a component already in `state` gives 0. Tests
        // that assert a result greater than 0 thereby also check that the state was not there from
        // the start.
        for (int n = 0; n <= limit; ++n)
        {
            if (c->getDisplayState() == state)
                return n;
            step(dt);
        }
        return -1;
    }
};

// ---------------------------------------------------------------- display

TEST_F(UIComponentTest, DisplayStatesWithoutTransitionTakeOneStepEach)
{
    // A full round trip with m_useTransition left off, so each phase ends at the first update that
    // sees it. Nothing has been stepped yet at the first checks: a loaded component starts Hidden
    // even though it wants to be displayed.
    Actor* panel = addUI("panel");
    UIComponent* c = ui(panel);
    EXPECT_EQ(c->getDisplayState(), u32(UI_STATE_Hidden));
    EXPECT_TRUE(c->m_isMasterComponent);
    EXPECT_TRUE(panel->getIs2D()) << "the template makes its actor 2D";
    step();
    EXPECT_EQ(c->getDisplayState(), u32(UI_STATE_Showed)) << "activated (showing), then shown at its first update";
    EXPECT_TRUE(c->getIsDisplay());

    c->setIsDisplay(0);
    EXPECT_EQ(c->getDisplayState(), u32(UI_STATE_Hiding));
    EXPECT_FALSE(c->getIsDisplay());
    // The update in this step ends the hide and disables the actor. The activity pass of the same
    // step has already run, so the component is still not Hidden here and needs the step after it.
    step();
    EXPECT_FALSE(panel->isEnabled()) << "the hide ends at its next display step";
    step();
    EXPECT_EQ(c->getDisplayState(), u32(UI_STATE_Hidden));
    EXPECT_FALSE(panel->isActive());
    EXPECT_EQ(c->m_wantDisplay, 0);

    // Enables the actor at once, without a step. The next step then activates it (Showing) and
    // updates it (Showed), so one step is enough for the whole show.
    c->setIsDisplay(1);
    EXPECT_TRUE(panel->isEnabled());
    step();
    EXPECT_EQ(c->getDisplayState(), u32(UI_STATE_Showed));
}

// Two UI components on one actor would compete for enabling and disabling it. The first becomes
// the master, and display or mask requests made on the other must leave the actor alone.
TEST_F(UIComponentTest, OnlyTheFirstUIComponentOfAnActorRunsTheDisplay)
{
    Actor* panel = addUI("panel", nullptr, {uiTemplateWithFades(), uiTextTemplate()});
    auto* first = panel->GetComponent<UIComponent>();
    auto* second = panel->GetComponent<UITextBox>();
    ASSERT_NE(first, static_cast<UIComponent*>(second));
    EXPECT_TRUE(first->m_isMasterComponent);
    EXPECT_FALSE(second->m_isMasterComponent);
    step();
    EXPECT_EQ(second->getDisplayState(), u32(UI_STATE_Hidden)) << "never moved through the display states";
    second->setIsDisplay(0);
    second->setIsMasked(1);
    // Two steps, because a hide that had wrongly started would need one to disable the actor and
    // one to make it inactive.
    step();
    step();
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(panel->isActive());
    EXPECT_EQ(first->getDisplayState(), u32(UI_STATE_Showed));
}

// A mask overrides the wish to be displayed without changing it: m_wantDisplay stays 1 throughout,
// so removing the mask is enough to bring the component back.
TEST_F(UIComponentTest, MaskingHidesAShownComponentAndUnmaskingShowsIt)
{
    Actor* panel = addUI("panel");
    UIComponent* c = ui(panel);
    step();
    c->setIsMasked(1);
    EXPECT_EQ(c->getDisplayState(), u32(UI_STATE_Hiding));
    EXPECT_EQ(c->m_wantDisplay, 1) << "the wish stays";
    // One step whose update disables the actor, then one whose activity pass makes it inactive and
    // Hidden.
    EXPECT_EQ(stepUntil(c, UI_STATE_Hidden), 2);
    // One more step with the wish still at 1, to see that the wish alone does not bring a masked
    // component back.
    step();
    EXPECT_FALSE(panel->isEnabled()) << "still masked";
    c->setIsMasked(0);
    EXPECT_TRUE(panel->isEnabled());
    // Unmasking has already enabled the actor, so a single step both activates it and shows it.
    EXPECT_EQ(stepUntil(c, UI_STATE_Showed), 1);
}

// A three-level chain, panel over line over word, so that a change reaching only the direct
// children would be noticed on the word.
TEST_F(UIComponentTest, ChildrenFollowTheirParentAndAForcedCheckReachesEveryDescendant)
{
    Actor* panel = addUI("panel");
    Actor* line = addUI("line", "panel");
    Actor* word = addUI("word", "line");
    ASSERT_EQ(ui(line)->getParentComponent(), ui(panel));
    step();
    for (Actor* a : {panel, line, word})
        EXPECT_EQ(ui(a)->getDisplayState(), u32(UI_STATE_Showed)) << a->getUserFriendly().cStr();

    // A display change spreads at once, down to the grandchild.
    ui(panel)->setIsDisplay(0);
    // Checked before any step: setIsDisplay itself carries the change down, it is not left to the
    // children's own updates.
    for (Actor* a : {panel, line, word})
        EXPECT_EQ(ui(a)->getDisplayState(), u32(UI_STATE_Hiding)) << a->getUserFriendly().cStr();
    step();
    step();
    for (Actor* a : {panel, line, word})
        EXPECT_EQ(ui(a)->getDisplayState(), u32(UI_STATE_Hidden)) << a->getUserFriendly().cStr();
    EXPECT_EQ(ui(line)->m_wantDisplay, 1) << "a child keeps its own wish";

    // The child of a hidden parent does not show by itself.
    ui(line)->setIsDisplay(1);
    // The line wants display and has been asked for explicitly, but its parent is still hidden.
    // The step gives a wrong activation the chance to happen.
    step();
    EXPECT_FALSE(line->isActive());

    // One forced check (dt 0) shows the whole hierarchy.
    ui(panel)->m_wantDisplay = 1;
    // Writing m_wantDisplay directly bypasses setIsDisplay, so up to here nothing has reacted to
    // it. The check alone must do the work: the line and the word still hold their own wish of 1,
    // so all three are enabled without a step in between.
    ui(panel)->checkDisplayState(0.0f);
    for (Actor* a : {panel, line, word})
        EXPECT_TRUE(a->isEnabled()) << a->getUserFriendly().cStr();
}

// Covers a show request that arrives in the middle of a hide. The hide is not reversed. It is cut
// short, the actor goes through a real deactivation, and m_needReactive carries the request across
// it.
TEST_F(UIComponentTest, WantedAgainWhileHidingComesBackAfterItsDeactivation)
{
    Actor* panel = addUI("panel", nullptr, {}, {});
    UIComponent* c = ui(panel);
    // Without a transition the hide would finish in the first update, and there would be no Hiding
    // state left to interrupt.
    c->m_useTransition = 1;
    ASSERT_GT(stepUntil(c, UI_STATE_Showed), 0);
    c->setIsDisplay(0);
    step();
    ASSERT_EQ(c->getDisplayState(), u32(UI_STATE_Hiding)) << "the shrink takes a while";
    c->setIsDisplay(1);
    EXPECT_FALSE(panel->isEnabled()) << "cut short: disabled at once";
    EXPECT_EQ(c->m_needReactive, 1);
    // The activity pass runs onBecomeInactive, which turns the component Hidden, enables the actor
    // again and clears m_needReactive. The actor is then enabled but inactive, so the second pass
    // skips it.
    step();
    EXPECT_EQ(c->getDisplayState(), u32(UI_STATE_Hidden));
    EXPECT_TRUE(panel->isEnabled()) << "asked for again on its deactivation";
    EXPECT_EQ(c->m_needReactive, 0);
    // Only now is the actor activated. With a transition on, the show does not finish in its first
    // update, so the state is Showing.
    step();
    EXPECT_EQ(c->getDisplayState(), u32(UI_STATE_Showing));
}

// A component holds two masks, one for while it is active and one as default, and writes the one
// in force to the view mask of its world update element.
TEST_F(UIComponentTest, DisplayMasksBecomeTheViewMaskAndAHidingComponentRefusesResizes)
{
    Actor* panel = addUI("panel");
    addUI("line", "panel");
    UIComponent* c = ui(panel);
    WorldUpdateElement element;
    // `element` is a local variable and the actor keeps a pointer to it. It is detached again at
    // the end of the test, and the checks in between are EXPECTs, which do not leave the test
    // early.
    panel->setWorldUpdateElement(&element);
    c->setUIDisplayMaskActive(UI_DisplayMask_Remote, 1);
    // The last argument of the setters says whether children follow. With 1 the child takes the
    // same active mask. With 0 in the next call the child keeps its default of both screens.
    EXPECT_EQ(ui(m_actors[1].get())->m_displayMaskActive, UI_DisplayMask_Remote) << "recursive";
    c->setUIDisplayMaskDefault(UI_DisplayMask_Main, 0);
    EXPECT_EQ(ui(m_actors[1].get())->m_displayMaskDefault, UI_DisplayMask_MainAndRemote) << "not recursive";
    step();
    EXPECT_EQ(c->getUIDisplayMask(), UI_DisplayMask_Remote) << "the active mask while active";
    EXPECT_EQ(element.m_viewMask, u32(UI_DisplayMask_Remote));

    // One query object is sent twice. The first answer must be 1, so that the 0 after the hide has
    // begun can only come from the second answer.
    EventQueryBackgroundBoxResizeAllowed query;
    panel->broadcastEvent(&query);
    EXPECT_EQ(query.m_isResizeAllowed, 1);
    c->m_useTransition = 1;
    c->setIsDisplay(0);
    panel->broadcastEvent(&query);
    EXPECT_EQ(query.m_isResizeAllowed, 0);
    // While the component hides, the view mask comes from the default mask again: the result is
    // Main although the active mask is still Remote. No step runs between the call and the check.
    c->setUIDisplayMaskDefault(UI_DisplayMask_Main, 0);
    EXPECT_EQ(element.m_viewMask, u32(UI_DisplayMask_Main)) << "written at once";
    panel->setWorldUpdateElement(nullptr);
}

// ---------------------------------------------------------------- lookups

TEST_F(UIComponentTest, LookupsByIdPointAndDirection)
{
    // The layout in authored positions: right at (100, 0), alsoRight at (0, 100), far at (300,
    // 10), near at (200, 0), and icon exactly on top of right but as its child. The order of the
    // calls matters, since a tie goes to the first child in the list.
    Actor* menu = addUI("menu");
    Actor* right = addUI("right", "menu", {}, {}, Vec2d(100.0f, 0.0f));
    Actor* alsoRight = addUI("alsoRight", "menu", {}, {}, Vec2d(0.0f, 100.0f));
    Actor* far = addUI("far", "menu", {}, {}, Vec2d(300.0f, 10.0f));
    Actor* near = addUI("near", "menu", {}, {}, Vec2d(200.0f, 0.0f));
    Actor* icon = addUI("icon", "right", {}, {}, Vec2d(0.0f, 0.0f));
    UIComponent* root = ui(menu);
    EXPECT_EQ(root->getChildComponent(StringID("far")), ui(far));
    EXPECT_EQ(root->getChildComponent(StringID("icon")), nullptr) << "direct children only";
    EXPECT_EQ(ui(right)->getChildComponent<UIComponent>(StringID("icon")), ui(icon));

    struct Case
    {
        // Label used as the failure message.
        const char* what;
        // The component the search starts from. It is also the result when no child qualifies, so
        // a null start gives null.
        UIComponent* from;
        Vec2d dir;
        UIComponent* expected;
    };
    // Measured instead of assumed, because the actors' absolute positions may differ from the
    // authored numbers by the resolution factor. The tie case needs right and alsoRight at equal
    // distances from the menu.
    const Vec2d origin = root->getAbsolutePosition();
    const Vec2d r = ui(right)->getAbsolutePosition() - origin;
    const Vec2d d = ui(alsoRight)->getAbsolutePosition() - origin;
    ASSERT_NEAR(r.m_x, d.m_y, 0.001f) << "both at the same distance";
    // For the tie, the diagonal lies 45 degrees from both right and alsoRight, each 100 away, and
    // right comes first. Going right from `right`, near is 100 away and far about 200, so near
    // wins. Going along (0, -1) from `far`, near lies at (-100, -10), about 84 degrees off the
    // direction, so nothing qualifies and the start comes back.
    const Case cases[] = {
            {"nothing to the left: the start", nullptr, Vec2d(-1.0f, 0.0f), nullptr},
            {"equal distances within 60 degrees: the first in the list", nullptr,
             Vec2d(0.7071068f, 0.7071068f), ui(right)},
            {"the nearer wins", ui(right), Vec2d(1.0f, 0.0f), ui(near)},
            {"beyond 60 degrees is never chosen", ui(far), Vec2d(0.0f, -1.0f), ui(far)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->getChildComponentToDirection(c.from, c.dir, 0, 0), c.expected) << c.what;
    // A child at the origin itself is never a direction.
    EXPECT_EQ(ui(right)->getChildComponentToDirection(ui(right), Vec2d(1.0f, 0.0f), 0, 0), ui(right));
    // The last two arguments are the states a child must have and the states it must not have.
    // Without the required state the same call would have `right` as a candidate straight ahead.
    EXPECT_EQ(root->getChildComponentToDirection(nullptr, Vec2d(1.0f, 0.0f), UI_STATE_IsSelected, 0), nullptr)
            << "no child has the required state";

    // The deepest under the point wins over its parent.
    right->setAABB(AABB(right->get2DPos() - Vec2d(50.0f, 50.0f), right->get2DPos() + Vec2d(50.0f, 50.0f)));
    // A 10 x 10 box centred inside the 100 x 100 box of its parent. The shared centre lies in both
    // and must give the child, while a point 40 to the side lies only in the parent's.
    icon->setAABB(AABB(icon->get2DPos() - Vec2d(5.0f, 5.0f), icon->get2DPos() + Vec2d(5.0f, 5.0f)));
    EXPECT_EQ(root->getChildComponentFromPosition(icon->get2DPos(), 0, 0), ui(icon));
    EXPECT_EQ(root->getChildComponentFromPosition(right->get2DPos() + Vec2d(40.0f, 0.0f), 0, 0), ui(right));
    // No step has run in this test, so the components are all still Hidden and excluding that
    // state leaves no candidate.
    EXPECT_EQ(root->getChildComponentFromPosition(icon->get2DPos(), 0, UI_STATE_Hidden), nullptr)
            << "excluded: all are hidden";
}

// Positions and scales authored for another screen space are converted while the actor loads. A
// second actor with the same authored position and the default screen space serves as the
// yardstick.
TEST_F(UIComponentTest, AnActorAuthoredAtAnotherResolutionIsRescaledOnce)
{
    auto* authored = new (MemoryId::mId_Serialization) UIComponent();
    // Half the reference on each axis, which is where the factor 2 in the checks comes from. It is
    // set on an instance because the conversion happens during addUI.
    authored->m_screenSpace = Vec2d(640.0f, 360.0f);
    Actor* half = addUI("half", nullptr, {}, {authored}, Vec2d(100.0f, 50.0f));
    Actor* same = addUI("same", nullptr, {}, {}, Vec2d(100.0f, 50.0f));
    // The conversion overwrites the authored screen space with the reference. This is also what
    // keeps it from happening twice, since a repeated check then finds nothing left to convert.
    EXPECT_EQ(ui(half)->m_screenSpace, Pickable::s_screenSpaceReference);
    const Vec2d scaled = half->get2DPos();
    const Vec2d kept = same->get2DPos();
    EXPECT_NEAR(scaled.m_x, 2.0f * kept.m_x, 0.01f);
    EXPECT_NEAR(scaled.m_y, 2.0f * kept.m_y, 0.01f);
    EXPECT_NEAR(half->getScale().m_x, 2.0f * same->getScale().m_x, 0.0001f);
    // Runs the component's state check again, as a second load step would. A conversion repeated
    // here would double the position once more.
    ui(half)->checkComponentState(1);
    EXPECT_NEAR(half->get2DPos().m_x, scaled.m_x, 0.01f) << "once only";
    EXPECT_NEAR(ui(half)->getBaseScale().m_x, half->getLocalInitialScale().m_x * Pickable::referenceToCurrentResolutionFactor(),
                0.0001f);
}

TEST_F(UIComponentTest, PlacementThroughTheParentBind)
{
    Actor* panel = addUI("panel", nullptr, {}, {}, Vec2d(200.0f, 100.0f));
    Actor* line = addUI("line", "panel", {}, {}, Vec2d(10.0f, 0.0f));
    UIComponent* c = ui(line);
    // An absolute position on a bound actor has to be turned into an offset from its parent. The
    // line was placed at an offset of (10, 0) from the panel before.
    c->setAbsolutePosition(Vec2d(300.0f, 40.0f), 1);
    EXPECT_NEAR(line->get2DPos().m_x, 300.0f, 0.01f);
    EXPECT_NEAR(line->get2DPos().m_y, 40.0f, 0.01f);
    // Updating the parent places its bound children again. Had only the actor's position been
    // written and not the bind's offset, the line would jump back beside the panel here.
    panel->update(0.0f);
    EXPECT_NEAR(line->get2DPos().m_x, 300.0f, 0.01f) << "the bind keeps it there";
    EXPECT_NEAR(line->get2DPos().m_y, 40.0f, 0.01f);
    c->setAbsoluteDepth(7);
    EXPECT_EQ(c->getAbsoluteDepth(), 7);
    // The depth is stored relative to the parent as well: the bind's z offset is the wanted depth
    // 7 minus the panel's own depth.
    EXPECT_NEAR(line->getParentBind()->m_positionOffset.m_z, 7.0f - panel->getDepth(), 0.0001f);
    // The copy goes through the serializer, which writes components by class.
    ObjectFactory components("UITestComponents");
    // cloneChild recreates the copy's components by class through the global components factory,
    // so a factory that knows UIComponent has to be installed around the call.
    components.RegisterObject<UIComponent>();
    ObjectFactory* previous = ActorComponent::getComponentsFactory();
    ActorComponent::setComponentsFactory(&components);
    UIComponent* clone = ui(panel)->cloneChild(c);
    // Put back before the ASSERT below, which would leave the test on failure: `components` is a
    // local variable, and the global pointer must not outlive it.
    ActorComponent::setComponentsFactory(previous);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetActor(), line);
    EXPECT_NE(clone->GetActor()->getUserFriendly(), line->getUserFriendly()) << "a name of its own";
    EXPECT_EQ(ui(panel)->cloneChild(nullptr), nullptr);
    // The clone was made by the component and is not in the fixture's m_actors, so it is taken out
    // of the scene here. flushPending then carries out what the unregistering queued.
    m_scene.unregisterPickable(clone->GetActor(), 1);
    m_scene.flushPending(0, 0);
}

// ---------------------------------------------------------------- transitions

TEST_F(UIComponentTest, TheSpringGrowsFromItsStartAndSettlesExactlyOnFullSize)
{
    // The spring is the look of a show with a transition but no fade duration. It works on
    // m_SpringLength, a factor for each axis that has to finish at exactly 1, so that no visible
    // jump remains when the state changes to Showed.
    Actor* panel = addUI("panel");
    UIComponent* c = ui(panel);
    c->m_useTransition = 1;
    const Vec2d full = panel->getWorldInitialScale();
    step();
    ASSERT_EQ(c->getDisplayState(), u32(UI_STATE_Showing));
    // Counts the step just taken, which activated the panel and ran the first spring update.
    int frames = 1;
    const bool grewFromStart = panel->getScale().m_x < 0.5f * full.m_x;
    Vec2d lastLength = c->m_SpringLength;
    while (c->getDisplayState() == UI_STATE_Showing && frames < 3000)
    {
        // Taken before each step, so after the loop it holds the length with which the final step
        // began. It must be exactly (1, 1) and not just close to it.
        lastLength = c->m_SpringLength;
        step();
        ++frames;
    }
    EXPECT_TRUE(grewFromStart);
    ASSERT_EQ(c->getDisplayState(), u32(UI_STATE_Showed)) << "settled within " << frames << " frames";
    EXPECT_EQ(lastLength, Vec2d(1.0f, 1.0f)) << "the last step started exactly at full size";
    // Full length alone does not mean the spring has come to rest, since it can pass through 1
    // while still moving. The velocity has to be small as well.
    EXPECT_LT(std::fabs(c->m_SpringVelocity.m_x), 0.01f);
    EXPECT_LT(std::fabs(c->m_SpringVelocity.m_y), 0.01f);
    EXPECT_NEAR(panel->getScale().m_x, full.m_x, 1e-4f);
}

// The hide counterpart of the spring. The loop runs until the actor is disabled, with 600 frames
// (10 s) as a stop in case the shrink does not end.
TEST_F(UIComponentTest, TheShrinkEndsNearHalfASecondAndNeverScalesBelowTheFloor)
{
    Actor* panel = addUI("panel");
    UIComponent* c = ui(panel);
    c->m_useTransition = 1;
    ASSERT_GT(stepUntil(c, UI_STATE_Showed), 0);
    c->setIsDisplay(0);
    f32 smallest = 1e9f;
    int frames = 0;
    while (panel->isEnabled() && frames < 600)
    {
        step();
        ++frames;
        // Keeps the smallest scale seen on either axis over the whole shrink, so a dip below the
        // floor in a single frame is caught even if the scale recovers afterwards.
        smallest = std::min({smallest, panel->getScale().m_x, panel->getScale().m_y});
    }
    // The end falls on a frame boundary, hence the tolerance of one frame. Seen from the
    // transition's base time of 0.81 s, 0.526 s leaves 0.284 s, which is what the next check
    // states.
    EXPECT_NEAR(c->m_transitionTime, 0.526f, kUIFrame);
    EXPECT_NEAR(0.81f - c->m_transitionTime, 0.284f, kUIFrame);
    // The floor is 0.001 at the current resolution. The factor 0.999 leaves room for rounding.
    EXPECT_GE(smallest, 0.001f * Pickable::referenceToCurrentResolutionFactor() * 0.999f);
}

// The steps of 0.125 s divide both durations evenly and are exact in binary, so the number of
// steps and the opacity after each of them can be stated without rounding doubts.
TEST_F(UIComponentTest, AFadeInTakesItsDurationFromTheFirstStepAndSendsOnlyChanges)
{
    Actor* panel = addUI("panel", nullptr, {uiTemplateWithFades(0.5f, 0.25f), uiTextTemplate()});
    UIComponent* c = ui(panel);
    // The master component runs the fade and sends EventShow to its actor. The text box on the
    // same actor receives it, so its m_showAlpha shows what was last sent.
    auto* text = panel->GetComponent<UITextBox>();
    c->m_useTransition = 1;
    const u32 show = EventShow::GetClassCRCStatic();
    const Vec2d scale = panel->getScale();
    step(0.125f); // activation: a transparent start, then the first step
    // Two events in one step: alpha 0 on activation, then the first update at 0.125 / 0.5 = 0.25
    // of the fade. Opacity follows a quarter sine, so it stands at sin(90 degrees x 0.25), about
    // 0.38.
    EXPECT_EQ(uiEventsOf(recorder("panel"), show), 2u);
    EXPECT_FLOAT_EQ(text->m_showAlpha, std::sin(1.5707964f * 0.25f));
    EXPECT_EQ(stepUntil(c, UI_STATE_Showed, 10, 0.125f), 3) << "0.5 s in steps of 0.125 s";
    // The three further steps reach 0.5, 0.75 and 1.0 of the fade with one event each: 2 + 3 = 5.
    EXPECT_EQ(uiEventsOf(recorder("panel"), show), 5u);
    EXPECT_FLOAT_EQ(text->m_showAlpha, 1.0f);
    step(0.125f);
    EXPECT_EQ(uiEventsOf(recorder("panel"), show), 5u) << "shown: nothing changes, nothing is sent";
    EXPECT_EQ(panel->getScale(), scale) << "a fade never scales";

    text->setAlpha(0.8f);
    c->setIsDisplay(0);
    step(0.125f);
    // One step of 0.125 s is half of the 0.25 s fade-out, so the sent opacity is sin(45 degrees),
    // about 0.707. Multiplied by the alpha of 0.8 set from code, the text area gets about 0.566.
    EXPECT_NEAR(text->m_textArea.m_alpha, 0.8f * std::sin(1.5707964f * 0.5f), 1e-6f);
    step(0.125f);
    EXPECT_FALSE(panel->isEnabled()) << "0.25 s fade-out";
}

// A parent should not appear before the children that belong to it. While a child that wants
// display is not ready, the show stays in Showing, fully transparent, with the spring held at its
// start.
TEST_F(UIComponentTest, AShowWaitsTransparentForAWantedChildThatIsNotReady)
{
    Actor* panel = addUI("panel", nullptr, {uiTemplateWithFades(), uiTextTemplate()});
    Actor* line = addUI("line", "panel");
    UIComponent* c = ui(panel);
    c->m_useTransition = 1;
    ui(line)->m_useTransition = 1;
    ui(line)->setIsMasked(1); // wants display, but cannot show: never ready
    auto* text = panel->GetComponent<UITextBox>();
    // Half a second of frames, enough for a spring that did not wait to move visibly away from its
    // start.
    for (int i = 0; i < 30; ++i)
        step();
    EXPECT_EQ(c->getDisplayState(), u32(UI_STATE_Showing));
    EXPECT_FLOAT_EQ(text->m_showAlpha, 0.0f);
    // (0.2, 0.4) is the length the spring starts from. The exact comparison shows that no time has
    // been fed into it.
    EXPECT_EQ(c->m_SpringLength, Vec2d(0.2f, 0.4f)) << "the spring waits too";
    ui(line)->setIsMasked(0);
    // Two steps, because the panel was added first and is updated before the line. What the line's
    // first update changes is seen by the panel in the step after.
    step();
    step();
    EXPECT_FLOAT_EQ(text->m_showAlpha, 1.0f) << "the spring look is opaque once ready";
    EXPECT_NE(c->m_SpringLength, Vec2d(0.2f, 0.4f));
}

// ---------------------------------------------------------------- text

TEST_F(UIComponentTest, TextGoesToTheActorsTextBoxAndArgumentsFormatTheLiteral)
{
    // The calls go through the UIComponent pointer on purpose: callers that know just the base
    // class must still reach the text box.
    Actor* label = addUI("label", nullptr, {uiTextTemplate()});
    auto* box = label->GetComponent<UITextBox>();
    UIComponent* asUI = box;
    asUI->setText(String8("Score %d / %02d"));
    EXPECT_EQ(box->getText(), String8("Score %d / %02d"));
    // The first argument is the number of values that follow. The formatted result goes to the
    // text area alone, and the literal with its placeholders stays in the component, so it can be
    // formatted again with other values.
    asUI->setArgs(2, 7, 5);
    EXPECT_EQ(box->m_textArea.getText(), String8("Score 7 / 05"));
    EXPECT_EQ(box->getText(), String8("Score %d / %02d")) << "the literal stays";
    box->setLoc(LocalisationId(12));
    box->setText(String8("plain"), 0);
    EXPECT_EQ(box->getLoc(), LocalisationId(12)) << "flag 0 keeps the id";
    box->setText(String8("plain"), 1);
    EXPECT_FALSE(box->getLoc().isValid());
    EXPECT_EQ(box->m_textArea.getText(), String8("plain"));
    // An actor without a text box takes text and arguments without effect.
    Actor* bare = addUI("bare");
    // This actor has a plain UI component and no text box. The calls must simply return.
    ui(bare)->setText(String8("x"));
    ui(bare)->setArgs(1, 3);
}

// Each case gives a text box a width and checks the size it settles on, between the minimum of 2
// and the size it started with. Fitting shrinks a text but does not enlarge it.
TEST_F(UIComponentTest, AutoFitShrinksToTheAreaWithinItsSizes)
{
    struct Case
    {
        const char* what;
        const char* text;
        f32 areaX;
        f32 fontSize;
        // The size must end at m_fontSizeMin, and the text area must report that the minimum was
        // reached.
        bool expectMinimum;
        // The size must end at the box's own m_fontSize. With neither flag set the expected size
        // is the 10 of the style in uiTextTemplate, as in the case whose own size is -1.
        bool expectInitial;
    };
    const Case cases[] = {
            {"a text that fits keeps its size, never more", "ab", 1000.0f, 10.0f, false, true},
            {"an empty text keeps its size", "", 100.0f, 10.0f, false, true},
            {"an area without width gets the minimum", "abc", -1.0f, 10.0f, true, false},
            {"a text far too wide gets the minimum", "abcdefghijklmnop", 1.0f, 10.0f, true, false},
            {"a text on two lines gets the minimum", "ab\ncd", 1000.0f, 10.0f, true, false},
            {"without a size of its own the style's caps it", "ab", 1000.0f, -1.0f, false, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A fresh box for each case, configured before addUI because the fit reads these fields
        // from the load onwards. The y of the area is left at -1, so width is the limit under
        // test.
        auto* box = new (MemoryId::mId_Serialization) UITextBox();
        box->m_adapteSize = 1;
        box->m_area = Vec2d(c.areaX, -1.0f);
        box->m_fontSize = c.fontSize;
        box->m_fontSizeMin = 2.0f;
        box->m_rawText = String8(c.text);
        Actor* actor = addUI(("fit" + std::to_string(n++)).c_str(), nullptr, {uiTextTemplate()}, {box});
        // A few steps, so that activation, layout and the fitting that depends on the layout have
        // all taken place before the size is read.
        for (int i = 0; i < 3; ++i)
            step();
        const f32 size = box->m_textArea.getSize();
        EXPECT_GT(size, 0.0f) << c.what;
        const f32 expected = c.expectMinimum ? 2.0f : c.expectInitial ? c.fontSize : 10.0f;
        EXPECT_FLOAT_EQ(size, expected) << c.what;
        EXPECT_EQ(box->m_textArea.m_sizeMinReached, c.expectMinimum) << c.what;
        // step() walks over every actor added so far, so a finished case is disabled to keep it
        // from being updated along with the later ones.
        actor->disable();
    }
}

// Points the localisation service at a default table while it lives.
struct UILanguage
{
    // The pointer is global. The manager is a member of this object and is fully constructed
    // before the constructor's body publishes it.
    UILanguage() { Singletons::get()->m_LocalisationManager = &m_manager; }
    // The body runs before m_manager is destroyed, so the global pointer is cleared while the
    // object still exists. It is set to null and not to an earlier value, so two of these must not
    // overlap.
    ~UILanguage() { Singletons::get()->m_LocalisationManager = nullptr; }
    LocalisationManager m_manager;
};

// Follows what the box displays as its text, id, arguments, style, colour and opacity change. The
// text area holds what is shown, while the component holds the sources it is worked out from.
TEST_F(UIComponentTest, TheShownTextAndTheLooksFollowTheirSources)
{
    UILanguage language;
    const LocalisationId id(7u);
    // Read from the table at run time, so the test does not depend on the wording. It must not be
    // empty, or showing nothing would pass for showing the line.
    const std::string line = language.m_manager.getText(id, nullptr).cStr();
    ASSERT_FALSE(line.empty());
    UITextBox_Template* t = uiTextTemplate();
    // Becomes style 1 with size 20, next to style 0 with size 10. The sizes differ so that the
    // size in the text area tells which style was applied.
    FontTextArea::Style& big = t->m_styles.emplace_back();
    big.m_fontTemplate = &QANTest::gridFont();
    big.m_fontSize = 20.0f;
    const Color cooked(1.0f, 1.0f, 0.5f, 0.0f);
    auto* box = new (MemoryId::mId_Serialization) UITextBox();
    box->m_locId = id;
    box->m_rawText = String8("Score %d");
    box->m_color = cooked;
    // Together with the two styles this makes index 1 the default, so falling back to the default
    // can be told from falling back to the first style.
    box->m_defaultStyle = 1;
    addUI("shown", nullptr, {t}, {box});
    const auto shown = [box] { return std::string(box->m_textArea.getText().cStr()); };

    struct Step
    {
        const char* what;
        // A plain function pointer: the lambdas in the table capture nothing and get the box as
        // their argument.
        void (*act)(UITextBox*);
        bool localised; // else `literal`
        const char* literal;
    };
    // The steps run in order on one box, and each starts from what the one before left. setArgs
    // replaces the shown text with the formatted literal but leaves the id in place, so the next
    // setText with flag 0, setLoc or property change brings the localised line back.
    const Step steps[] = {
            {"loaded with an id", [](UITextBox*) {}, true, nullptr},
            {"setText(t, 0) keeps the id", [](UITextBox* b) { b->setText(String8("Score %d"), 0); }, true, nullptr},
            {"setArgs formats the literal even with an id", [](UITextBox* b) { b->setArgs(1, 5); }, false, "Score 5"},
            {"then setText shows the line again", [](UITextBox* b) { b->setText(String8("Score %d"), 0); }, true, nullptr},
            {"setArgs again", [](UITextBox* b) { b->setArgs(1, 6); }, false, "Score 6"},
            {"then setLoc shows the line again", [](UITextBox* b) { b->setLoc(LocalisationId(7u)); }, true, nullptr},
            {"setArgs once more", [](UITextBox* b) { b->setArgs(1, 7); }, false, "Score 7"},
            {"then a property change shows the line again", [](UITextBox* b) { b->onPropertyChanged(); }, true, nullptr},
            {"setLoc(Invalid) shows the literal", [](UITextBox* b) { b->setLoc(LocalisationId::Invalid); }, false, "Score %d"},
            {"setText(t, 1) drops the id", [](UITextBox* b) { b->setLoc(LocalisationId(7u)); b->setText(String8("Hi"), 1); },
             false, "Hi"},
    };
    for (const Step& step : steps)
    {
        step.act(box);
        // Only the chosen branch of the conditional is evaluated, which is what allows `literal`
        // to be null in the localised steps.
        EXPECT_EQ(shown(), step.localised ? line : std::string(step.literal)) << step.what;
    }
    EXPECT_FALSE(box->getLoc().isValid());
    box->setText(String8("Plain"), 0);
    EXPECT_EQ(box->getText(), String8("Plain")) << "getText is always the literal";

    // Styles: the default, one by index, none past the list; the cooked
    // colour laid over each of them.
    EXPECT_EQ(box->m_currentStyleIndex, 1u);
    EXPECT_FLOAT_EQ(box->m_textArea.getSize(), 20.0f);
    box->setStyle(0);
    EXPECT_FLOAT_EQ(box->m_textArea.getSize(), 10.0f);
    // The box has two styles, 0 and 1, so 2 is the first index past the list. The box keeps style
    // 0 and its size of 10.
    box->setStyle(2);
    EXPECT_EQ(box->m_currentStyleIndex, 0u) << "an index equal to the count applies none";
    EXPECT_FLOAT_EQ(box->m_textArea.getSize(), 10.0f);
    box->setStyle(0xFFFFFFFFu);
    EXPECT_EQ(box->m_currentStyleIndex, 1u) << "0xFFFFFFFF is the default style";
    EXPECT_FLOAT_EQ(box->m_textArea.getSize(), 20.0f);
    EXPECT_EQ(box->m_textArea.m_color, cooked);
    box->setSize(0.0f);
    EXPECT_FLOAT_EQ(box->m_textArea.getSize(), 20.0f) << "setSize(0) changes nothing";
    box->setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(box->m_textArea.m_color, cooked) << "a cooked colour wins over code";
    // The size of 0 passed here also means no change, as with setSize(0), so the size remains 20
    // and the cooked colour remains in place.
    box->setFont(Color(1.0f, 0.0f, 0.0f, 1.0f), 0.0f, FONT_ALIGN_RIGHT, FONT_ALIGN_NONE);
    EXPECT_EQ(box->m_textArea.m_color, cooked);
    EXPECT_FLOAT_EQ(box->m_textArea.getSize(), 20.0f);

    // Opacity: code alpha times the last shown alpha, at once.
    box->setAlpha(0.8f);
    // The event carries the fade's opacity of 0.5. The area gets the product 0.8 x 0.5 = 0.4.
    // Raising the code alpha to 1 then gives 0.5 without another event, because the last shown
    // alpha is remembered.
    EventShow show(0.5f);
    box->onEvent(&show);
    EXPECT_FLOAT_EQ(box->m_textArea.m_alpha, 0.4f);
    box->setAlpha(1.0f);
    EXPECT_FLOAT_EQ(box->m_textArea.m_alpha, 0.5f);
}

// ---------------------------------------------------------------- text fit

TextAnimScaleComponent_Template* fitTemplate(f32 horizontal, f32 vertical, Vec2d baseSize = Vec2d(1.0f, 1.0f),
                                             Vec2d baseAnchor = Vec2d(0.5f, 0.5f))
{
    // The base size and anchor describe the background art the fit starts from. By default it is a
    // 1 x 1 piece anchored at its centre, so that the art's centre is the actor's origin.
    auto* t = new (MemoryId::mId_Serialization) TextAnimScaleComponent_Template();
    t->m_margingHorizontal = horizontal;
    t->m_margingVertical = vertical;
    t->m_baseSize = baseSize;
    t->m_baseAnchor = baseAnchor;
    return t;
}

RenderBoxComponent_Template* fitBoxTemplate(bbool is2D)
{
    auto* t = new (MemoryId::mId_Serialization) RenderBoxComponent_Template();
    t->m_is2D = is2D;
    return t;
}

// Feeds text bounds directly into applyWantedAABB and checks the box that comes out. The text is
// always 3 x 1 with its centre at (1.5, 0.5), under margins of 0.2 and 0.1 on each side.
TEST_F(UIComponentTest, TextFitGrowsItsBoxByMarginsAndMinimum)
{
    const f32 f = Pickable::referenceToCurrentResolutionFactor();
    // How the expected values arise: 3 + 2 x 0.2 = 3.4 wide and 1 + 2 x 0.1 = 1.2 high. A top
    // margin of 0.5 adds its full value to the height, 1.7, and moves the centre by half of it, to
    // 0.75. A minimum width of 4 replaces the text's 3 before the margins are added, giving 4.4.
    // With the width alone fitted, the height and the y offset stay those of the base.
    struct Case
    {
        const char* what;
        bool is2D;
        f32 top;
        Vec2d minimum;
        TextAnimScaleComponent::ScaleType scale;
        Vec2d wantSize, wantOffset;
    } cases[] = {
            {"margins around a 3 x 1 text", false, 0.0f, Vec2d(0, 0), TextAnimScaleComponent::ScaleType_All,
             Vec2d(3.4f, 1.2f), Vec2d(1.5f, 0.5f)},
            {"a top margin raises a 3D centre", false, 0.5f, Vec2d(0, 0), TextAnimScaleComponent::ScaleType_All,
             Vec2d(3.4f, 1.7f), Vec2d(1.5f, 0.75f)},
            {"minimum (4, 0)", false, 0.0f, Vec2d(4, 0), TextAnimScaleComponent::ScaleType_All, Vec2d(4.4f, 1.2f),
             Vec2d(1.5f, 0.5f)},
            {"width only", false, 0.0f, Vec2d(0, 0), TextAnimScaleComponent::ScaleType_Horizontale,
             Vec2d(3.4f, 1.0f), Vec2d(1.5f, 0.0f)},
            // 2D: the template's margins are world units (x 64 x f), the
            // instance's reference pixels (x f); screen y points down.
            {"a top margin raises a 2D centre on screen", true, 0.5f, Vec2d(0, 0),
             TextAnimScaleComponent::ScaleType_All, Vec2d(3.0f + 0.4f * 64 * f, 1.0f + 0.2f * 64 * f + 0.5f * f),
             Vec2d(1.5f, 0.5f - 0.25f * f)},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* fit = new (MemoryId::mId_Serialization) TextAnimScaleComponent();
        fit->m_margingTop = c.top;
        fit->m_minimumSize = c.minimum;
        fit->m_scaleType = c.scale;
        // Base size (1, 1) anchored at its centre; 64 x 64 on a 2D actor.
        Actor* actor = addUI(("fitbox" + std::to_string(n++)).c_str(), nullptr,
                             {uiTemplateWithFades(), fitTemplate(0.2f, 0.1f), fitBoxTemplate(c.is2D)}, {fit});
        // The plain UI template makes its actor 2D, so the 3D cases have to switch that off after
        // the load.
        if (!c.is2D)
            actor->setIs2D(0);
        // A scale of 1 keeps the actor's scale out of the calculation, which otherwise relates the
        // text's bounds to it.
        actor->setScale(Vec2d(1.0f, 1.0f));
        const Vec2d base = c.is2D ? Vec2d(64.0f, 64.0f) : Vec2d(1.0f, 1.0f);
        // Starts from the unfitted size, so an axis the scale type leaves out can be checked for
        // still having its base value.
        fit->m_wantedSize = base;
        fit->applyWantedAABB(AABB(Vec2d(0.0f, 0.0f), Vec2d(3.0f, 1.0f)));
        // The scale type is used as a set of bits, 1 for the width and 2 for the height, and an
        // axis whose bit is missing keeps the base size.
        EXPECT_NEAR(fit->m_wantedSize.m_x, c.scale & 1 ? c.wantSize.m_x : base.m_x, 1e-4f);
        EXPECT_NEAR(fit->m_wantedSize.m_y, c.scale & 2 ? c.wantSize.m_y : base.m_y, 1e-4f);
        EXPECT_NEAR(fit->m_wantedOffset.m_x, c.wantOffset.m_x, 1e-4f);
        EXPECT_NEAR(fit->m_wantedOffset.m_y, c.wantOffset.m_y, 1e-4f);
        RenderBoxComponent* box = actor->GetComponent<RenderBoxComponent>();
        ASSERT_NE(box, nullptr);
        if (!c.is2D)
        {
            // The box takes the size and sits on the texts' centre (the
            // base art's centre is the actor's origin here).
            EXPECT_NEAR(box->getSize().m_x, fit->m_wantedSize.m_x, 1e-4f);
            EXPECT_NEAR(box->getSize().m_y, fit->m_wantedSize.m_y, 1e-4f);
            EXPECT_NEAR(box->m_offset.m_x, c.wantOffset.m_x, 1e-4f);
            EXPECT_NEAR(box->m_offset.m_y, c.wantOffset.m_y, 1e-4f);
        }
        else
        {
            // Current pixels become world units on the box.
            EXPECT_NEAR(box->getSize().m_x,
                        fit->m_wantedSize.m_x * Pickable::currentResolutionToReferenceFactor() / 64.0f, 1e-4f);
        }
        actor->disable();
    }
}

// The background is a light animation here, which has no size of its own to set. The fit stretches
// it by a multiplier, the wanted size over the base size: 3.4 / 2 = 1.7 and 1.2 / 1 = 1.2. An axis
// with a base of 0 keeps a multiplier of 1, since there is nothing to divide by.
TEST_F(UIComponentTest, TextFitScalesALightAnimationUnlessItsBaseIsEmpty)
{
    struct Case
    {
        Vec2d baseSize;
        Vec2d wantMultiplier;
    } cases[] = {{Vec2d(2.0f, 1.0f), Vec2d(1.7f, 1.2f)}, {Vec2d(0.0f, 1.0f), Vec2d(1.0f, 1.2f)},
                 {Vec2d(0.0f, 0.0f), Vec2d(1.0f, 1.0f)}};
    int n = 0;
    for (const Case& c : cases)
    {
        auto* fit = new (MemoryId::mId_Serialization) TextAnimScaleComponent();
        Actor* actor = addUI(("light" + std::to_string(n++)).c_str(), nullptr,
                             {uiTemplateWithFades(), fitTemplate(0.2f, 0.1f, c.baseSize, Vec2d(0.0f, 0.0f))}, {fit});
        actor->setIs2D(0);
        actor->setScale(Vec2d(1.0f, 1.0f));
        // A local component put in by hand, not owned by the actor. The fit's pointer to it is
        // cleared at the end of each pass, before `light` goes out of scope.
        AnimLightComponent light;
        fit->m_animLightComponent = &light;
        // The fit must have no render box here, so that the result goes to the light.
        fit->m_renderBoxComponent = nullptr;
        fit->applyWantedAABB(AABB(Vec2d(0.0f, 0.0f), Vec2d(3.0f, 1.0f)));
        EXPECT_TRUE(std::isfinite(light.m_scaleMultiplier.m_x)) << c.baseSize.m_x;
        EXPECT_NEAR(light.m_scaleMultiplier.m_x, c.wantMultiplier.m_x, 1e-5f) << c.baseSize.m_x;
        EXPECT_NEAR(light.m_scaleMultiplier.m_y, c.wantMultiplier.m_y, 1e-5f) << c.baseSize.m_y;
        // Offset = base / 2 - anchor + text centre.
        EXPECT_NEAR(light.m_instancePositionOffset.m_x, c.baseSize.m_x * 0.5f + 1.5f, 1e-5f);
        // While the fit is not ready its background is not drawn, so it is not seen at a size that
        // does not match the text yet.
        fit->setIsReady(false);
        EXPECT_EQ(light.m_drawEnabled, 0u);
        fit->setIsReady(true);
        EXPECT_EQ(light.m_drawEnabled, 1u);
        fit->m_animLightComponent = nullptr;
        actor->disable();
    }
}

// A tree template that declares two float inputs, "width" and "height". The names have to match
// the ids the fit template puts in m_inputX and m_inputY.
AnimatedComponent_Template* treeBackgroundTemplate()
{
    auto* t = new (MemoryId::mId_Serialization) AnimatedComponent_Template();
    for (const char* name : {"width", "height"})
    {
        InputDesc input;
        input.m_id = StringID(name);
        input.m_type = InputType_F32;
        t->m_inputList.push_back(input);
    }
    return t;
}

// An animated background without a render box takes the fit as tree
// inputs: the growth over the base size, read on the tree's timed update.
// The callback never outlives the fit, whichever goes first.
TEST_F(UIComponentTest, TextFitDrivesAnAnimatedBackgroundsInputsAndNeverOutlivesIt)
{
    auto fitWithInputs = [] {
        TextAnimScaleComponent_Template* t = fitTemplate(0.2f, 0.1f, Vec2d(2.0f, 1.0f), Vec2d(0.0f, 0.0f));
        t->m_inputX = StringID("width");
        t->m_inputY = StringID("height");
        return t;
    };
    // Fit listed before and after the tree: both orders are torn down by the
    // fixture, under the address checker.
    Actor* first = addUI("tree_bg", nullptr, {uiTemplateWithFades(), fitWithInputs(), treeBackgroundTemplate()});
    // No check looks at this actor. It is there for its teardown, in which the tree and the fit
    // stand in the opposite order.
    addUI("tree_bg_reversed", nullptr, {uiTemplateWithFades(), treeBackgroundTemplate(), fitWithInputs()});
    Actor* boxed = addUI("tree_bg_boxed", nullptr,
                         {uiTemplateWithFades(), fitWithInputs(), fitBoxTemplate(0), treeBackgroundTemplate()});
    for (Actor* actor : {first, boxed})
    {
        auto* fit = actor->GetComponent<TextAnimScaleComponent>();
        auto* tree = actor->GetComponent<AnimatedComponent>();
        ASSERT_TRUE(fit && tree);
        const bool hasBox = actor == boxed;
        // The fit registers itself as the tree's input callback only when there is no render box.
        // With a box the size goes there, and the tree's inputs are left to others.
        EXPECT_EQ(tree->m_animInputUpdate, hasBox ? nullptr : static_cast<IUpdateAnimInputCriteria*>(fit))
                << "a render box keeps the tree's inputs free";
    }

    auto* fit = first->GetComponent<TextAnimScaleComponent>();
    auto* tree = first->GetComponent<AnimatedComponent>();
    first->setIs2D(0);
    first->setScale(Vec2d(1.0f, 1.0f));
    // Margins (0.2, 0.1) around a 3 x 1 text over a (2, 1) base: the box is
    // 3.4 x 1.2, 0.7 and 0.2 of the base beyond it; no scale multiplier.
    fit->applyWantedAABB(AABB(Vec2d(0.0f, 0.0f), Vec2d(3.0f, 1.0f)));
    // The cursor is the growth relative to the base: 3.4 / 2 - 1 = 0.7 and 1.2 / 1 - 1 = 0.2. An
    // unchanged box would give 0 on both axes.
    EXPECT_NEAR(fit->m_wantedCursor.m_x, 0.7f, 1e-5f);
    EXPECT_NEAR(fit->m_wantedCursor.m_y, 0.2f, 1e-5f);
    EXPECT_EQ(tree->m_scaleMultiplier.m_x, 1.0f);
    // applyWantedAABB only stores the cursor. The tree asks for it through the callback when it is
    // updated, so its input is still at 0.
    EXPECT_EQ(tree->getInput(StringID("width"))->f32Value, 0.0f) << "not before the tree's update";
    step();
    tree->updateData();
    EXPECT_NEAR(tree->getInput(StringID("width"))->f32Value, 0.7f, 1e-5f);
    EXPECT_NEAR(tree->getInput(StringID("height"))->f32Value, 0.2f, 1e-5f);

    // A reload whose template drops the fit deletes it; the tree stays and
    // must forget its callback.
    Actor_Template* t = m_templates[0].get();
    // The list is in the order given to addUI: UI component, fit, tree. Index 1 below is therefore
    // the fit.
    ASSERT_EQ(t->m_components.size(), 3u);
    ActorComponent_Template* dropped = t->m_components[1];
    t->m_components.removeAt(1);
    first->onLoaded(HotReloadType_Default);
    // Taken out of the list first, so that the reload no longer finds it, and freed only after the
    // reload has deleted the fit that was made from it.
    deleteCategory(dropped);
    EXPECT_EQ(first->GetComponent<TextAnimScaleComponent>(), nullptr);
    // The same tree object must have survived the reload. Otherwise a null callback would show
    // nothing more than a newly made component.
    ASSERT_EQ(first->GetComponent<AnimatedComponent>(), tree);
    EXPECT_EQ(tree->m_animInputUpdate, nullptr);
    step();
    tree->updateData();
    EXPECT_EQ(tree->getInput(StringID("width"))->f32Value, 0.0f) << "reloaded, and nothing drives it any more";
}

// Follows the fit from the load on: it collects the text boxes among its siblings, waits for their
// layout, then resizes and lets the show of its own actor go ahead.
TEST_F(UIComponentTest, TextFitWaitsForItsTextsAndKeepsTheShowWaiting)
{
    addUI("panel");
    auto* label = new (MemoryId::mId_Serialization) UITextBox();
    label->m_rawText = String8("Hello");
    addUI("label", "panel", {uiTemplateWithFades(), uiTextTemplate()}, {label});
    // A sibling with a plain UI component and no text box, which the automatic filling has to pass
    // over.
    addUI("plain", "panel");
    auto* fit = new (MemoryId::mId_Serialization) TextAnimScaleComponent();
    fit->m_autoFillContained = 1;
    auto* shows = uiTemplateWithFades(0.25f);
    Actor* boxActor = addUI("box", "panel", {shows, fitTemplate(0.5f, 0.25f), fitBoxTemplate(1)}, {fit});
    ui(boxActor)->m_useTransition = 1;
    // The cooked read fills the lists once; finalising resolves them.
    fit->onPropertyChanged();
    // Turns the collected paths into actors. m_autoFillContained is back to 0 by then, so a later
    // property change does not add the same paths again.
    fit->onFinalizeLoad();
    ASSERT_EQ(fit->m_containedObjectPaths.size(), 1u) << "only the UI text box sibling";
    EXPECT_EQ(fit->m_autoFillContained, 0);
    ASSERT_EQ(fit->m_containedActors.size(), 1u);
    EXPECT_FALSE(fit->isReady());
    RenderBoxComponent* box = boxActor->GetComponent<RenderBoxComponent>();
    EXPECT_EQ(box->m_drawEnabled, 0);

    // While the fit is not ready the show holds its fade at 0.
    step();
    EXPECT_FALSE(ui(boxActor)->isTransitionReady() && !fit->isReady());
    int steps = 0;
    while (!fit->isReady() && steps < 30)
    {
        // While the fit waits, the fade may stand at one of its ends but not in between, which
        // would mean the fade had started without its background.
        EXPECT_EQ(ui(boxActor)->m_fadeCursor == 1.0f || ui(boxActor)->m_fadeCursor == 0.0f, true);
        step();
        ++steps;
    }
    ASSERT_TRUE(fit->isReady()) << "ready once the text laid out";
    EXPECT_EQ(box->m_drawEnabled, 1);
    const f32 f = Pickable::referenceToCurrentResolutionFactor();
    const AABB text = label->m_textArea.getAABB();
    ASSERT_TRUE(text.isValid());
    // The text's width is divided by the actor's scale and taken to current pixels by f. The
    // margin of 0.5 world units on both sides adds 2 x 0.5 x 64 x f.
    const f32 wantWidth = text.getSize().m_x / boxActor->getScale().m_x * f + 2 * 0.5f * 64 * f;
    EXPECT_NEAR(fit->m_wantedSize.m_x, wantWidth, 0.01f);
    EXPECT_EQ(ui(boxActor)->getDisplayState(), u32(UI_STATE_Showing)) << "the fade starts after readiness";

    // A longer text lays out again: one new resize, wider.
    const f32 before = fit->m_wantedSize.m_x;
    // The fit is not told about the change. It has to notice by itself that the text box has laid
    // out again.
    label->setText(String8("Hello again, wider"), 1);
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_GT(fit->m_wantedSize.m_x, before + 1.0f);

    // Hiding, or a (0, 0) scale, postpones the resize until it ends.
    const f32 wide = fit->m_wantedSize.m_x;
    // With a zero scale the text's size cannot be related to the actor, since that means dividing
    // by the scale. The request is kept in m_needUpdate and not dropped.
    boxActor->setScale(Vec2d(0.0f, 0.0f));
    label->setText(String8("Hi"), 1);
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_EQ(fit->m_wantedSize.m_x, wide);
    EXPECT_EQ(fit->m_needUpdate, 1);
    boxActor->setScale(Vec2d(1.0f, 1.0f));
    // The state is set by hand as soon as the scale is usable again, so the resize that is still
    // pending is now held back by the Hiding state alone.
    ui(boxActor)->addUIState(UI_STATE_Hiding);
    // Called directly and not through step(), so that the UI component does not run its display
    // with the state set by hand.
    fit->Update(kUIFrame);
    EXPECT_EQ(fit->m_wantedSize.m_x, wide) << "a hiding UI component locks the fit";
    ui(boxActor)->removeUIState(UI_STATE_Hiding);
    fit->Update(kUIFrame);
    EXPECT_LT(fit->m_wantedSize.m_x, wide);

    // Inactive: never resizes, so it stays hidden.
    fit->m_isActive = 0;
    fit->setIsReady(false);
    label->setText(String8("Hello"), 1);
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_FALSE(fit->isReady());
}

// Packs its arguments into the va_list that formatString takes. `count` is the number of values
// the format may use, and the caller has to pass at least that many.
std::string uiFormatted(const char* fmt, u32 count, ...)
{
    va_list args;
    va_start(args, count);
    String8 out;
    UITextBox::formatString(out, fmt, count, args);
    va_end(args);
    return out.cStr();
}

// The formatter handles a fixed set of conversions itself. Whatever it does not know is copied to
// the output as written, and no argument is read for it.
TEST(UITextBoxFormat, OnlyTheKnownConversionsReadArguments)
{
    EXPECT_EQ(uiFormatted("%d", 1, -42), "-42");
    EXPECT_EQ(uiFormatted("%02d : %02d", 2, 3, 7), "03 : 07");
    EXPECT_EQ(uiFormatted("%.2f kcal", 1, 12.345), "12.35 kcal");
    EXPECT_EQ(uiFormatted("%s!", 1, "hey"), "hey!");
    EXPECT_EQ(uiFormatted("%u%%", 1, 99u), "99%");
    EXPECT_EQ(uiFormatted("%s%n", 1, "a"), "a%n") << "never writes";
    EXPECT_EQ(uiFormatted("%x %99999d", 1, 5), "%x %99999d");
    EXPECT_EQ(uiFormatted("lone %", 0), "lone %");
    // One value for three conversions: the first is formatted, and the other two are copied
    // because the count is used up.
    EXPECT_EQ(uiFormatted("%d %d %d", 1, 4), "4 %d %d") << "never reads past the arguments given";
    const std::string longer(3000, 'a');
    // A longer result is cut to 1023 characters. The format has no conversions, so its own 3000
    // characters are what hits the limit.
    EXPECT_EQ(uiFormatted(longer.c_str(), 0).size(), 1023u);
}

// The simple text sets up the text box on the same actor at its first update after an activation,
// then leaves it alone until the next one.
TEST_F(UIComponentTest, SimpleTextConfiguresItsTextBoxOncePerActivation)
{
    auto* box = new (MemoryId::mId_Serialization) UITextBox();
    box->m_anchor = AREA_ANCHOR_BOTTOM_RIGHT; // an anchor of its own: the simple text may change it
    auto* simple = new (MemoryId::mId_Serialization) SimpleTextComponent();
    simple->m_text = String8("Hello");
    simple->m_center = 0;
    Actor* actor = addUI("simple", nullptr, {uiTextTemplate(), new (MemoryId::mId_Serialization) SimpleTextComponent_Template()},
                         {box, simple});
    // The simple text's box is multiplied by the actor's scale. The width is 200 at scale 1, as
    // the check after the reactivation shows, so scale 2 gives 400.
    actor->setScale(Vec2d(2.0f, 0.5f));
    step();
    EXPECT_NEAR(box->m_textArea.getArea().m_x, 400.0f, 0.01f);
    EXPECT_NEAR(box->m_textArea.getArea().m_y, 50.0f, 0.01f);
    EXPECT_EQ(box->m_textArea.m_anchor, AREA_ANCHOR_TOP_LEFT);
    EXPECT_EQ(box->getText(), String8("Hello"));
    EXPECT_FLOAT_EQ(box->m_textArea.getSize(), 25.0f);

    // A changed scale must not reach the text box within the same activation, so the width is
    // still 400 after this step.
    actor->setScale(Vec2d(1.0f, 1.0f));
    step();
    EXPECT_NEAR(box->m_textArea.getArea().m_x, 400.0f, 0.01f) << "configured once per activation";
    // Called by hand to start a new activation without going through disabling and two steps. The
    // line id set next is then picked up together with the scale of 1.
    actor->onBecomeInactive();
    actor->onBecomeActive();
    simple->m_lineId = LocalisationId(9);
    step();
    EXPECT_NEAR(box->m_textArea.getArea().m_x, 200.0f, 0.01f);
    EXPECT_EQ(box->getLoc(), LocalisationId(9)) << "a valid line wins over the text";

    // Without a text box it stays idle.
    auto* lonely = new (MemoryId::mId_Serialization) SimpleTextComponent();
    Actor* bare = addUI("bare", nullptr, {uiTemplateWithFades(), new (MemoryId::mId_Serialization) SimpleTextComponent_Template()},
                        {lonely});
    step();
    // The request stays open, since without a text box there was nothing to configure.
    EXPECT_EQ(bare->GetComponent<SimpleTextComponent>()->m_needUpdate, 1);
}

// ---------------------------------------------------------------- cooked data

TEST(UIComponentData, InstancesAndTemplatesReadBack)
{
    // The fields are given values other than those a new object has, so a field that is not
    // written or read back shows up as a difference.
    UIComponent ui;
    ui.m_useTransition = 1;
    ui.m_wantDisplay = 0;
    ui.m_displayMaskDefault = UI_DisplayMask_Remote;
    ui.m_screenSpace = Vec2d(640.0f, 480.0f);
    const std::vector<u8> bytes = QANTest::writeCooked(ui);
    SimpleTextComponent_Template empty; // writes no field: what the archive itself adds
    // The bytes an archive adds around a record. It is measured on a template without fields, so
    // the size checks below count fields only.
    const size_t archiveWord = QANTest::writeCooked(empty).size();
    // 3 x 4 bytes for the transition flag, the wanted display and the default mask, then 2 x 4 for
    // the screen space: 20. The offsets used in the test of refused data rest on this layout.
    EXPECT_EQ(bytes.size(), archiveWord + 20u) << "three words, then two floats";
    UIComponent back;
    ASSERT_TRUE(QANTest::readCooked(back, bytes));
    EXPECT_EQ(back.m_useTransition, 1);
    EXPECT_EQ(back.m_wantDisplay, 0);
    EXPECT_EQ(back.m_displayMaskDefault, UI_DisplayMask_Remote);
    EXPECT_EQ(back.m_screenSpace, Vec2d(640.0f, 480.0f));

    UITextBox box;
    box.m_rawText = String8("Hi");
    box.m_offset = Vec2d(1.0f, 2.0f);
    box.m_scale = Vec2d(3.0f, 4.0f);
    box.m_anchor = AREA_ANCHOR_BOTTOM_LEFT;
    box.m_adapteSize = 1;
    UITextBox boxBack;
    ASSERT_TRUE(QANTest::readCooked(boxBack, QANTest::writeCooked(box)));
    EXPECT_EQ(boxBack.m_rawText, String8("Hi"));
    EXPECT_EQ(boxBack.m_offset, Vec2d(1.0f, 2.0f));
    EXPECT_EQ(boxBack.m_scale, Vec2d(3.0f, 4.0f));
    EXPECT_EQ(boxBack.m_anchor, AREA_ANCHOR_BOTTOM_LEFT);
    EXPECT_EQ(boxBack.m_adapteSize, 1);

    UIComponent_Template t;
    t.m_is2D = 0;
    t.m_showingFadeDuration = 0.5f;
    UIComponent_Template tBack;
    ASSERT_TRUE(QANTest::readCooked(tBack, QANTest::writeCooked(t)));
    EXPECT_EQ(tBack.m_is2D, 0);
    EXPECT_FLOAT_EQ(tBack.m_showingFadeDuration, 0.5f);
    EXPECT_FLOAT_EQ(UIComponent_Template::g_transitionTimeBase, 0.81f);

    SimpleTextComponent simple;
    simple.m_text = String8("S");
    simple.m_center = 0;
    SimpleTextComponent simpleBack;
    ASSERT_TRUE(QANTest::readCooked(simpleBack, QANTest::writeCooked(simple)));
    EXPECT_EQ(simpleBack.m_text, String8("S"));
    EXPECT_EQ(simpleBack.m_center, 0);
    // The text "S" takes a length word and one byte. Six more words hold the line id, two flags
    // and three floats, and two colours take 16 bytes each: 4 + 1 + 24 + 32 = 61.
    EXPECT_EQ(QANTest::writeCooked(simple).size(), archiveWord + 4u + 1u + 4u * 6u + 16u * 2u)
            << "text, line id, flag, three floats, two colours, flag";
}

TEST(TextAnimScaleData, CookedDataReadsBackAndHostileDataIsRefused)
{
    TextAnimScaleComponent fit;
    fit.m_margingTop = 0.5f;
    fit.m_scaleType = TextAnimScaleComponent::ScaleType_Verticale;
    fit.m_containedObjectPaths.push_back(ObjectPath(String8("..|label")));
    fit.m_minimumSize = Vec2d(4.0f, 0.0f);
    fit.m_aabb = AABB(Vec2d(-1.0f, -2.0f), Vec2d(3.0f, 4.0f));
    TextAnimScaleComponent back;
    ASSERT_TRUE(QANTest::readCooked(back, QANTest::writeCooked(fit)));
    EXPECT_FLOAT_EQ(back.m_margingTop, 0.5f);
    EXPECT_EQ(back.m_scaleType, TextAnimScaleComponent::ScaleType_Verticale);
    ASSERT_EQ(back.m_containedObjectPaths.size(), 1u);
    EXPECT_EQ(back.m_minimumSize, Vec2d(4.0f, 0.0f));
    EXPECT_EQ(back.m_aabb, fit.m_aabb);

    TextAnimScaleComponent_Template t;
    t.m_baseSize = Vec2d(2.0f, 1.0f);
    t.m_margingVertical = 0.25f;
    t.m_inputX = StringID("grow");
    TextAnimScaleComponent_Template tBack;
    ASSERT_TRUE(QANTest::readCooked(tBack, QANTest::writeCooked(t)));
    EXPECT_EQ(tBack.m_baseSize, Vec2d(2.0f, 1.0f));
    EXPECT_FLOAT_EQ(tBack.m_margingVertical, 0.25f);
    EXPECT_EQ(tBack.m_inputX, StringID("grow"));
    EXPECT_FALSE(tBack.m_inputY.isValid());

    // The reads from here on are meant to fail, and their messages would clutter the test's
    // output.
    LogSilencer quiet;
    TextAnimScaleComponent badType;
    // Writing does not check the value, which makes a plain round trip enough to produce a record
    // with a scale type that does not exist.
    badType.m_scaleType = TextAnimScaleComponent::ScaleType(7);
    TextAnimScaleComponent badBack;
    EXPECT_FALSE(QANTest::readCooked(badBack, QANTest::writeCooked(badType))) << "scale type 7";
    TextAnimScaleComponent_Template nanTemplate;
    nanTemplate.m_baseSize = Vec2d(std::nanf(""), 1.0f);
    TextAnimScaleComponent_Template nanBack;
    EXPECT_FALSE(QANTest::readCooked(nanBack, QANTest::writeCooked(nanTemplate))) << "base size not a number";
    // A path count beyond the record is refused before anything is made.
    std::vector<u8> bytes = QANTest::writeCooked(fit);
    TextAnimScaleComponent cutBack;
    EXPECT_FALSE(QANTest::readCooked(cutBack, std::vector<u8>(bytes.begin(), bytes.end() - 8)));
}

// Takes valid records and spoils one word at a time, so that each refusal can be put down to that
// word.
TEST(UIComponentData, BadInputIsRefusedCleanly)
{
    LogSilencer quiet;
    // The word at `at` of each record replaced by `value`.
    const auto patched = [](std::vector<u8> bytes, size_t at, u32 value) {
        // The record is a copy, so the valid bytes can be used again. The value goes in with the
        // highest byte first: 4 becomes 00 00 00 04.
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = u8(value >> (24 - 8 * i));
        return bytes;
    };
    UIComponent ui;
    const std::vector<u8> uiBytes = QANTest::writeCooked(ui);
    UITextBox box;
    const std::vector<u8> boxBytes = QANTest::writeCooked(box);
    // The text box record ends with horizontal alignment, vertical alignment and anchor, one word
    // each. The alignments are therefore found 8 and 4 bytes before this offset.
    const size_t anchorAt = boxBytes.size() - 4;
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
        bool textBox;
    };
    // The display mask is the last of the three words and is followed by 8 bytes of screen space,
    // so it starts 12 bytes before the end. 0xFFFFFFFB is -5 as a signed word, and -1 is outside
    // the range for the mask while the anchor and the alignments do accept it.
    const Case cases[] = {
            {"display mask 4", patched(uiBytes, uiBytes.size() - 12, 4), false},
            {"display mask -1", patched(uiBytes, uiBytes.size() - 12, 0xFFFFFFFFu), false},
            {"anchor 9", patched(boxBytes, anchorAt, 9), true},
            {"anchor -5", patched(boxBytes, anchorAt, 0xFFFFFFFBu), true},
            {"horizontal alignment 3 (justify is not offered)", patched(boxBytes, anchorAt - 8, 3), true},
            {"horizontal alignment 9", patched(boxBytes, anchorAt - 8, 9), true},
            {"horizontal alignment -5", patched(boxBytes, anchorAt - 8, 0xFFFFFFFBu), true},
            {"vertical alignment 9", patched(boxBytes, anchorAt - 4, 9), true},
            {"vertical alignment -5", patched(boxBytes, anchorAt - 4, 0xFFFFFFFBu), true},
    };
    for (const Case& c : cases)
    {
        UIComponent readUI;
        UITextBox readBox;
        const bool ok = c.textBox ? QANTest::readCooked(readBox, c.bytes) : QANTest::readCooked(readUI, c.bytes);
        EXPECT_FALSE(ok) << c.what;
        // The fields are checked as well as the result: even after a refused read the object must
        // hold a value inside the enumeration's range, since the caller may still use the object.
        EXPECT_GE(s32(readBox.m_anchor), -1) << c.what;
        EXPECT_LE(s32(readBox.m_anchor), 8) << c.what;
        for (FONT_ALIGNMENT a : {readBox.m_hAlignment, readBox.m_vAlignment})
        {
            EXPECT_GE(s32(a), -1) << c.what;
            EXPECT_LE(s32(a), 2) << c.what;
        }
    }
    // Every truncation of each record fails.
    for (size_t n = 0; n < uiBytes.size(); ++n)
    {
        // A new object for each length, so nothing read from a shorter piece can help the next.
        // The lengths run from 0, an empty stream, to one byte short of the full record.
        UIComponent into;
        EXPECT_FALSE(QANTest::readCooked(into, std::vector<u8>(uiBytes.begin(), uiBytes.begin() + long(n)))) << n;
    }
    for (size_t n = 0; n < boxBytes.size(); ++n)
    {
        UITextBox into;
        EXPECT_FALSE(QANTest::readCooked(into, std::vector<u8>(boxBytes.begin(), boxBytes.begin() + long(n)))) << n;
    }
    SimpleTextComponent simple;
    const std::vector<u8> simpleBytes = QANTest::writeCooked(simple);
    for (size_t n = 0; n < simpleBytes.size(); ++n)
    {
        SimpleTextComponent into;
        EXPECT_FALSE(QANTest::readCooked(into, std::vector<u8>(simpleBytes.begin(), simpleBytes.begin() + long(n))))
                << n;
    }
    UITextBox_Template t;
    std::vector<u8> tBytes = QANTest::writeCooked(t);
    // The style list comes last in the template, and with no styles its count is the last word
    // written.
    tBytes = patched(tBytes, tBytes.size() - 4, 0xFFFFFFFFu); // the style count
    UITextBox_Template tBack;
    EXPECT_FALSE(QANTest::readCooked(tBack, tBytes)) << "a style count of 2^32-1";
    // The count has to be held against the bytes that are left before the list is resized, so the
    // list stays empty.
    EXPECT_EQ(tBack.m_styles.size(), 0u);
}

// Takes text sources through the cooker and reads the result with the engine's own loader, so the
// two must agree on the layout.
TEST(UIComponentData, TheCookerWritesUITemplatesAndScenes)
{
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookTemplate("class Actor_Template\ncomponent UITextBox_Template is2D=1 showFade=1.5 "
                                       "hideFade=0.5\nstyle size=28 halign=1 anchor=4\n",
                                       QANTools::TemplateForm::LoadInPlace, bytes, error))
            << error;
    ObjectFactory templates("ActorComponent_Template");
    // Just the one component class used in the source is registered. The loader creates the
    // components of a template through this factory.
    templates.RegisterObject<UITextBox_Template>();
    ObjectFactory* previous = ActorComponent_Template::getTemplatesFactory();
    ActorComponent_Template::setTemplatesFactory(&templates);
    TemplateObj* read = TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()),
                                                                  TemplateDatabase::classInfoOf<Actor_Template>());
    // Restored before the ASSERT below can leave the test, because `templates` is a local variable
    // that the global pointer must not outlive.
    ActorComponent_Template::setTemplatesFactory(previous);
    ASSERT_NE(read, nullptr);
    const auto* actor = static_cast<Actor_Template*>(read);
    ASSERT_EQ(actor->m_components.size(), 1u);
    const auto* text = DynamicCast<UITextBox_Template>(actor->m_components[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_FLOAT_EQ(text->m_showingFadeDuration, 1.5f);
    EXPECT_FLOAT_EQ(text->m_hidingFadeDuration, 0.5f);
    ASSERT_EQ(text->m_styles.size(), 1u);
    EXPECT_EQ(text->m_styles[0].m_anchor, AREA_ANCHOR_TOP_CENTER);
    // The template came out of the database's loader, so it is given back to the database and not
    // deleted directly. `actor` and `text` point into it and are not used after this.
    TemplateDatabase::destroyTemplate(read);

    // A scene that uses each of the UI statements with valid values, so that the refusals below
    // are not caused by the statements themselves.
    ASSERT_TRUE(QANTools::cookScene("actor panel p.tpl pos=10,20\nuitext transition=1 text=Hi anchor=4 fit=1\n"
                                    "actor line l.tpl\nbind panel offset=0,40 scale=child\nui mask=2 screen=640,360\n"
                                    "actor simple s.tpl\nsimpletext text=Yo box=300,60 center=0\n",
                                    bytes, error))
            << error;
    // Apart from the first, each source opens with a valid actor line, which leaves the statement
    // named beside it as the reason for the refusal.
    const char* const bad[] = {
            "uitext text=x\n",                                      // before any actor
            "actor a a.tpl\nui mask=4\n",                          // a display mask outside 0..3
            "actor a a.tpl\nuitext anchor=9\n",                    // an anchor outside -1..8
            "actor a a.tpl\nbind\n",                               // no parent named
            "actor a a.tpl\nbind b scale=sometimes\n",             // an unknown scale inheritance
            "actor a a.tpl\nbind b\nbind c\n",                    // bound twice
            "actor a a.tpl\nsimpletext box=1\n",                   // a box of one number
    };
    for (const char* source : bad)
        EXPECT_FALSE(QANTools::cookScene(source, bytes, error)) << source;
    EXPECT_FALSE(QANTools::cookTemplate("class Actor_Template\ncomponent UIComponent_Template showFade=-1\n",
                                        QANTools::TemplateForm::Binary, bytes, error))
            << "a negative fade duration";
}

// Texts in sources write '_' for a space, but the names inside markup tags
// keep theirs: "[icon:button_a]" must still name the icon "button_a".
TEST(UITextCooking, UnderscoresBecomeSpacesOutsideMarkupTags)
{
    // The pairs cover text without tags, tags in the middle and at the start, an empty "[color:]"
    // tag, and a bracket that is never closed. The last is no tag, so its underscore becomes a
    // space like the rest of the text.
    const struct
    {
        const char* source;
        const char* text;
    } cases[] = {
            {"Press_A_to_dance", "Press A to dance"},
            {"Press_[icon:button_a]_to_dance", "Press [icon:button_a] to dance"},
            {"[fx:slow_bounce]Letters_bouncing", "[fx:slow_bounce]Letters bouncing"},
            {"[color:FF00FF00]green_text[color:]_again", "[color:FF00FF00]green text[color:] again"},
            {"an_[unclosed_tag", "an [unclosed_tag"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QANTools::TextBoxCook::withSpaces(c.source), c.text) << c.source;
}

} // namespace

