// The generic pieces of a menu scene: the viewport window onto a 3D stage,
// the placeholder that shows a text box's raw text, the save notice, and the
// small value types the renderer and the game manager share.

#include "gameplay/Components/Misc/SaveNotificationComponent.h"
#include "gameplay/Components/UI/TODOComponent.h"
#include "gameplay/Components/UI/TextBoxComponent.h"
#include "gameplay/Components/UI/ViewportUIComponent.h"

#include "GameplayTestSupport.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/boundingvolume/AABB3d.h"
#include "core/math/transform2dUtils.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "engine/display/Camera.h"
#include "engine/display/Primitives/Quad3DPrim.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/View.h"
#include "engine/events/EngineEvents.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Loads actors that own a viewport component and sends them triggers. The component turns its
// position, size, mask, focal and far values into a View with a camera, and the tests inspect that
// view directly.
class ViewportUIComponentTest : public QANTest::GameplayActorFixture
{
protected:
    // Pass an instance to have its data in place before the actor loads; without one the component
    // keeps its default values. The instance must be on the heap, since it becomes part of the
    // actor.
    ViewportUIComponent* addViewport(const char* name, ViewportUIComponent* instance = nullptr)
    {
        if (!instance)
            instance = new (MemoryId::mId_Serialization) ViewportUIComponent();
        Actor* actor = addActor(name, {new (MemoryId::mId_Serialization) ViewportUIComponent_Template()}, {instance});
        auto* viewport = actor->GetComponent<ViewportUIComponent>();
        // addActor stops at onLoaded, so this last loading step is run by hand.
        actor->onFinalizeLoad(0);
        return viewport;
    }
    // Hands the event straight to the actor, with no broadcast. The event lives only for this
    // call.
    static void trigger(Actor* actor, int on)
    {
        EventTrigger event;
        event.m_activated = on;
        actor->onEvent(&event);
    }
};

TEST_F(ViewportUIComponentTest, DefaultDataGivesAFullScreenWindowThatIsOff)
{
    ViewportUIComponent* viewport = addViewport("window");
    // A fatal check, because the lines below dereference the view.
    ASSERT_NE(viewport->m_view, nullptr);
    const View& view = *viewport->m_view;
    EXPECT_EQ(view.m_type, viewType_ViewportUI);
    EXPECT_EQ(view.getMaskId(), u32(View::MASKID_ALL));
    EXPECT_EQ(view.m_isActive, 0);
    EXPECT_FALSE(view.isMainView());
    EXPECT_STREQ(view.getName().cStr(), "window");
    // The window is given as fractions of the screen: origin 0, 0 and size 1, 1 cover it all.
    EXPECT_EQ(view.m_viewportModifier.m_x, 0.0f);
    EXPECT_EQ(view.m_viewportModifier.m_y, 0.0f);
    EXPECT_EQ(view.m_viewportModifier.m_width, 1.0f);
    EXPECT_EQ(view.m_viewportModifier.m_height, 1.0f);
    ASSERT_NE(view.getCamera(), nullptr);
    EXPECT_FLOAT_EQ(view.getCamera()->m_focale, 0.7853982f);
    EXPECT_EQ(view.getCamera()->m_far, 1000.0f);
    // Created once: a second registration keeps the view.
    View* first = viewport->m_view;
    // Activating the scene again must not replace the view, or pointers to the first one would be
    // left behind.
    viewport->onSceneActive();
    EXPECT_EQ(viewport->m_view, first);
}

TEST_F(ViewportUIComponentTest, CookedDataPlacesTheWindowAndBadMasksAreRefused)
{
    // Each value differs from the default the previous test saw, so a field lost on the way
    // through the archive would show up in the view.
    ViewportUIComponent written;
    written.m_viewMaskIds = View::MASKID_MAIN;
    written.m_bInitActiveState = 1;
    written.m_focale = 0.5f;
    written.m_farPlane = 50.0f;
    written.m_position = Vec2d(0.5f, 0.0f);
    written.m_size = Vec2d(0.5f, 0.5f);
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    written.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    // The same serializer and archive serve for both directions; without the rewind the read would
    // not start at the first byte.
    writer.rewindForReading();
    // On the heap, unlike the written one, because this component goes on to belong to an actor.
    auto* read = new (MemoryId::mId_Serialization) ViewportUIComponent();
    read->Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    ASSERT_FALSE(writer.hasError());
    ViewportUIComponent* viewport = addViewport("window", read);
    ASSERT_NE(viewport->m_view, nullptr);
    const View& view = *viewport->m_view;
    EXPECT_EQ(view.getMaskId(), u32(View::MASKID_MAIN));
    EXPECT_EQ(view.m_isActive, 1);
    // m_position and m_size become the viewport modifier unchanged: the window starts at half the
    // screen's width and is half as wide and half as high as the screen.
    EXPECT_EQ(view.m_viewportModifier.m_x, 0.5f);
    EXPECT_EQ(view.m_viewportModifier.m_y, 0.0f);
    EXPECT_EQ(view.m_viewportModifier.m_width, 0.5f);
    EXPECT_EQ(view.m_viewportModifier.m_height, 0.5f);
    EXPECT_EQ(view.getCamera()->m_focale, 0.5f);
    EXPECT_EQ(view.getCamera()->m_far, 50.0f);

    // Masks no screen answers to, and good data cut short.
    struct Bad
    {
        const char* what;
        u32 mask;
        // Number of bytes dropped from the end of the good data.
        u32 cut;
    };
    // The size in bytes of the complete data. A cut of whole - 8 therefore keeps just the first 8
    // bytes, while a cut of 4 loses only the last 4.
    const u32 whole = archive.getSize();
    LogSilencer quiet;
    const Bad bad[] = {
        {"mask 3", 3, 0},
        {"mask 0x80000000", 0x80000000u, 0},
        {"cut in the size", View::MASKID_MAIN, 4},
        {"cut after the mask", View::MASKID_MAIN, whole - 8},
    };
    for (const Bad& b : bad)
    {
        // Set anew for each row, so the rows with a cut have a good mask again and only the
        // missing bytes can cause the error.
        written.m_viewMaskIds = b.mask;
        ArchiveMemory out;
        CSerializerObjectBinary badWriter;
        badWriter.Init(&out, 0);
        written.Serialize(&badWriter, CSerializerObject::Flags_ArchiveCopy);
        ArchiveMemory in(out.getData(), out.getSize() - b.cut);
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        ViewportUIComponent refused;
        refused.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        EXPECT_TRUE(reader.hasError()) << b.what;
        // A refused mask must not stay in the component: it falls back to MASKID_ALL. The cut rows
        // skip this check, since their mask is itself good.
        if (b.cut == 0)
        {
            EXPECT_EQ(refused.m_viewMaskIds, u32(View::MASKID_ALL)) << b.what;
        }
    }
}

TEST_F(ViewportUIComponentTest, TriggersSwitchTheViewAndAlwaysActiveOnlyWithTheState)
{
    // The flag on the actor's update element is set by hand before the triggers, to play the part
    // of another owner. The component changes it only when its own state changes.
    struct Case
    {
        const char* what;
        bool alwaysActiveBefore;
        std::vector<int> triggers;
        int viewOn;
        bool alwaysActiveAfter;
    };
    // Repeated triggers are not counted: 1, 1, 0 ends off after a single off. In the last row the
    // flag was already set before the component switched on, and its switching off still clears
    // it.
    const Case cases[] = {
        {"on", false, {1}, 1, true},
        {"on twice, then off", false, {1, 1, 0}, 0, false},
        // Off while off changes nothing: another owner keeps the actor active.
        {"off while off", true, {0}, 0, true},
        {"on while another keeps it active, then off", true, {1, 0}, 0, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // Actors from earlier rows stay in the scene until TearDown, so each gets its own name,
        // window0 to window3.
        ViewportUIComponent* viewport = addViewport(("window" + std::to_string(n++)).c_str());
        Actor* actor = viewport->GetActor();
        // The element that carries the always-active flag.
        actor->onCreate();
        WorldUpdateElement* element = actor->getWorldUpdateElement();
        ASSERT_NE(element, nullptr);
        // Set after loading and before the first trigger, so nothing but the triggers can change
        // it afterwards.
        element->m_isAlwaysActive = c.alwaysActiveBefore ? 1 : 0;
        for (int on : c.triggers)
            trigger(actor, on);
        // The view's flag and the component's own state must agree after each sequence.
        EXPECT_EQ(viewport->m_view->m_isActive, c.viewOn) << c.what;
        EXPECT_EQ(viewport->m_activeState, c.viewOn) << c.what;
        EXPECT_EQ(element->m_isAlwaysActive != 0, c.alwaysActiveAfter) << c.what;
    }
}

TEST_F(ViewportUIComponentTest, TheCameraFollowsTheActorOnlyWhenItBecomesActive)
{
    ViewportUIComponent* viewport = addViewport("window");
    Actor* actor = viewport->GetActor();
    // A reference to the live camera, so the later checks see its moves without fetching it again.
    const Camera& camera = *viewport->m_view->getCamera();
    const Vec3d start = actor->getPos();
    EXPECT_EQ(camera.getPos(), start);
    // Moving the actor alone leaves the camera at its old place; onBecomeActive is what copies the
    // position.
    actor->setPos(Vec3d(4.0f, -2.0f, 3.0f));
    EXPECT_EQ(camera.getPos(), start);
    viewport->onBecomeActive();
    EXPECT_EQ(camera.getPos(), Vec3d(4.0f, -2.0f, 3.0f));
    // The frustum looks down -z from there: a point ahead is inside, one
    // behind is not.
    EXPECT_TRUE(viewport->m_view->m_frustum.isPointInside(Vec3d(4.0f, -2.0f, -5.0f)));
    // The camera is at z = 3. The first point, z = -5, is 8 units ahead and well within the far
    // plane of 1000; this one, z = 8, is 5 units behind.
    EXPECT_FALSE(viewport->m_view->m_frustum.isPointInside(Vec3d(4.0f, -2.0f, 8.0f)));
}

TEST_F(ViewportUIComponentTest, DestroyingTheComponentDeletesItsView)
{
    // View::m_views is static and may hold views from elsewhere, so the test compares with the
    // count at its start and not with zero.
    const u32 before = View::m_views.size();
    ViewportUIComponent* viewport = addViewport("window");
    EXPECT_EQ(View::m_views.size(), before + 1);
    View* view = viewport->m_view;
    // Destroying the actor destroys its component, and the component takes its view out of the
    // list.
    m_actors.clear();
    EXPECT_EQ(View::m_views.size(), before);
    // The pointer is only compared here, since the view it named is gone.
    EXPECT_EQ(std::find(View::m_views.begin(), View::m_views.end(), view), View::m_views.end());
}

class TODOComponentTest : public QANTest::GameplayActorFixture
{
};

TEST_F(TODOComponentTest, TheTextBoxShowsItsRawText)
{
    auto* box = new (MemoryId::mId_Serialization) TextBoxComponent();
    box->m_rawText = String8("Coming soon");
    box->m_locId = LocalisationId(42);
    Actor* actor = addActor("placeholder",
                            {new (MemoryId::mId_Serialization) TextBoxComponent_Template(),
                             new (MemoryId::mId_Serialization) TODOComponent_Template()},
                            {box, new (MemoryId::mId_Serialization) TODOComponent()});
    auto* todo = actor->GetComponent<TODOComponent>();
    ASSERT_NE(todo, nullptr);
    EXPECT_EQ(todo->m_textBoxComponent, actor->GetComponent<TextBoxComponent>());
    EXPECT_FALSE(box->m_locId.isValid());
    EXPECT_STREQ(box->m_textArea.getText().cStr(), "Coming soon");

    // Without a text box there is nothing to do.
    Actor* bare = addActor("bare", {new (MemoryId::mId_Serialization) TODOComponent_Template()});
    EXPECT_EQ(bare->GetComponent<TODOComponent>()->m_textBoxComponent, nullptr);
}

class SaveNotificationComponentTest : public QANTest::GameplayActorFixture
{
};

TEST_F(SaveNotificationComponentTest, OneFadePerShowAndHideTheMenuAndTimeOnEveryShow)
{
    auto* t = new (MemoryId::mId_Serialization) SaveNotificationComponent_Template();
    t->m_isRegistered = 1;
    Actor* actor = addActor("notice", {t});
    auto* notice = actor->GetComponent<SaveNotificationComponent>();
    ASSERT_NE(notice, nullptr);
    UIMenuManager menus;
    // The singleton is shared by the whole process, so the old pointer is kept and put back at the
    // end. The checks in between are EXPECT, which do not return early; an ASSERT there could
    // leave the singleton pointing at a dead local.
    UIMenuManager* savedMenus = Singletons::get()->m_UIMenuManager;
    Singletons::get()->m_UIMenuManager = &menus;
    QANTest::SetClock clock;
    // Counts by recorded class id and not through the event pointers, which may no longer be
    // valid. Fading in and fading out both send EventShow, so the total covers both.
    const auto fades = [&] {
        const std::vector<u32>& classes = recorder("notice").m_classes;
        return size_t(std::count(classes.begin(), classes.end(), EventShow::GetClassCRCStatic()));
    };

    struct Step
    {
        const char* what;
        bool show;
        f64 now;
        size_t fadesAfter;
        f64 startedAfter;
    };
    // The steps run in order on one component and the fade count is cumulative. Showing at 2 sends
    // the first fade; showing again at 5 only moves the start time from 2 to 5; hiding at 6 sends
    // the second fade and sets the time back to 0.
    const Step steps[] = {
        {"hide while hidden sends nothing", false, 1.0, 0, 0.0},
        {"show fades in", true, 2.0, 1, 2.0},
        {"show again: no second fade, the time restarts", true, 5.0, 1, 5.0},
        {"hide fades out", false, 6.0, 2, 0.0},
        {"hide again sends nothing", false, 7.0, 2, 0.0},
    };
    for (const Step& s : steps)
    {
        clock.m_now = s.now;
        if (s.show)
            notice->show();
        else
            notice->hide();
        EXPECT_EQ(fades(), s.fadesAfter) << s.what;
        EXPECT_EQ(notice->m_timeStarted, s.startedAfter) << s.what;
        // A start time of 0 means that no notice is up, so a new one can be shown.
        EXPECT_EQ(notice->canShowNotification(), s.startedAfter == 0.0) << s.what;
    }
    Singletons::get()->m_UIMenuManager = savedMenus;
}

TEST(SharedValueTypes, DefaultsAndExactComparisons)
{
    UVdata uv;
    ASSERT_EQ(uv.m_UV.size(), 2u);
    EXPECT_EQ(uv.m_UV[0], Vec2d(0.0f, 0.0f));
    EXPECT_EQ(uv.m_UV[1], Vec2d(1.0f, 1.0f));
    // Grows the list to four points, so that init must replace the contents and not merely
    // overwrite the first two.
    uv.m_UV.push_back(Vec2d(2.0f, 2.0f));
    uv.m_UV.push_back(Vec2d(3.0f, 3.0f));
    uv.init(Vec2d(0.25f, 0.5f), Vec2d(0.75f, 1.0f));
    ASSERT_EQ(uv.m_UV.size(), 2u);
    EXPECT_EQ(uv.m_UV[0], Vec2d(0.25f, 0.5f));
    EXPECT_EQ(uv.m_UV[1], Vec2d(0.75f, 1.0f));

    const GFX_3DQUAD quad;
    EXPECT_EQ(quad.m_color, 0u);
    EXPECT_EQ(quad.m_uvData.m_UV.size(), 2u);
    EXPECT_EQ(quad.m_blendMode, GFX_BLEND_ALPHA);
    EXPECT_EQ(quad.m_rotation, Vec3d::Zero);
    // The default bounds are a single point at the origin.
    EXPECT_EQ(quad.m_BV.getMin(), Vec2d(0.0f, 0.0f));
    EXPECT_EQ(quad.m_BV.getMax(), Vec2d(0.0f, 0.0f));

    struct Equality
    {
        Vec3d a;
        Vec3d b;
        bool equal;
    };
    // Comparison is by float value with no tolerance: 0 equals -0 although their bits differ,
    // while 3 and 3 + 1e-6 are distinct floats and so unequal.
    for (const Equality& e : {Equality{Vec3d(0.0f, 0.0f, 0.0f), Vec3d(0.0f, 0.0f, -0.0f), true},
                              Equality{Vec3d(1.0f, 2.0f, 3.0f), Vec3d(1.0f, 2.0f, 3.0f + 1e-6f), false},
                              Equality{Vec3d(1.0f, 2.0f, 3.0f), Vec3d(1.0f, 2.0f, 3.0f), true}})
        EXPECT_EQ(e.a == e.b, e.equal);

    // A quarter turn: x goes to y.
    const matrix2d quarterTurn(Vec2d(0.0f, 1.0f), Vec2d(-1.0f, 0.0f));
    const Transform2d t(quarterTurn, Vec2d(10.0f, 0.0f));
    const Vec2d p = mulTransform2d(t, Vec2d(1.0f, 0.0f));
    // The free function and the method must agree exactly; only the comparison with the worked
    // numbers allows rounding.
    EXPECT_EQ(p, t.transformPos(Vec2d(1.0f, 0.0f)));
    EXPECT_NEAR(p.m_x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.m_y, 1.0f, 1e-5f);

    AABB3d box = AABB3d::createRaw();
    // Each axis has its own extent, so a copy that mixed up axes or corners would be noticed.
    box.setMin(Vec3d(-1.0f, -2.0f, -3.0f));
    box.setMax(Vec3d(1.0f, 2.0f, 3.0f));
    const AABB3d copy(box);
    EXPECT_EQ(copy.getMin(), box.getMin());
    EXPECT_EQ(copy.getMax(), box.getMax());
}

} // namespace
