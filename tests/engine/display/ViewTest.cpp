/*
 * Checks the life of views and the mapping between world, view and window. Views sit in a static
 * list beside static main and current pointers, so creating or deleting one can change what the
 * others see, and the fixture empties that state around each test. Applying a view scales its
 * modifier by the adapter's resolution to get the render area, then applies the camera to that
 * area. Projection and unprojection go through the view's camera and viewport, which therefore
 * have to be set first.
 */
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "tests/engine/display/TestGFXAdapter.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using DisplayTest::TestGFXAdapter;

// Every test starts and ends with no view.
class ViewTest : public ::testing::Test
{
protected:
    // A view left in the static list would change the sizes and the main view that the tests
    // expect.
    void SetUp() override { ASSERT_TRUE(View::m_views.empty()); }
    void TearDown() override
    {
        View::deleteAll();
        View::m_currentView = nullptr;
    }
};

TEST_F(ViewTest, CreationGivesANamedUntypedViewAndOneMainView)
{
    View* first = View::createView("main", 7, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), String8("main"));
    EXPECT_EQ(first->getMaskId(), 7u);
    // The enum's count value stands for a view that has no type yet.
    EXPECT_EQ(first->m_type, viewType_Count);
    EXPECT_EQ(first->getCamera(), nullptr);
    EXPECT_EQ(first->getZlistID(), View::NoZList);
    EXPECT_EQ(first->m_needColorClear, 0);
    EXPECT_EQ(first->m_isActive, 0);
    EXPECT_EQ(first->m_freezeDrawPassCurrentState, DPFreeze_NONE);
    EXPECT_EQ(first->m_viewportModifier.m_width, 1.0f);
    EXPECT_EQ(first->m_viewportModifier.m_maxZ, 1.0f);
    EXPECT_TRUE(first->isMainView());

    View* second = View::createView("other", 0, 1);
    EXPECT_EQ(View::m_mainView, first) << "a later main request does not replace the main view";
    EXPECT_EQ(View::m_views.size(), 2u);

    // A camera makes a camera view; a target frustum turns it into a frustum
    // view while the camera stays owned.
    second->createCamera();
    EXPECT_EQ(second->m_type, viewType_Camera);
    ASSERT_NE(second->getCamera(), nullptr);
    FrustumDesc frustum;
    // An arbitrary marker that shows the frustum's contents reach the view.
    frustum.m_frustumPlanes[2].m_constant = 4.0f;
    second->setTargetFrustum(frustum);
    EXPECT_EQ(second->m_type, viewType_Frustum);
    EXPECT_EQ(second->m_frustum.m_frustumPlanes[2].m_constant, 4.0f);
    EXPECT_NE(second->getCamera(), nullptr);
}

TEST_F(ViewTest, DeletionPromotesTheFirstRemainingView)
{
    View* a = View::createView("a", 0, 1);
    View* b = View::createView("b", 0, 0);
    View* c = View::createView("c", 0, 0);
    a->createCamera();
    // The current view is deliberately not the main one, so the two pointers can be checked apart
    // when a is deleted.
    c->setCurrentView();

    // Deleting a non-main view moves the last one into its place.
    View::deleteView(b);
    ASSERT_EQ(View::m_views.size(), 2u);
    EXPECT_EQ(View::m_views[0], a);
    EXPECT_EQ(View::m_views[1], c);
    EXPECT_EQ(View::m_mainView, a);

    // Deleting the main view promotes the first remaining one; the current
    // view stays while it exists.
    View::deleteView(a);
    ASSERT_EQ(View::m_views.size(), 1u);
    EXPECT_EQ(View::m_mainView, c);
    EXPECT_EQ(View::m_currentView, c);

    // Deleting null is accepted and leaves the list alone.
    View::deleteView(nullptr);
    EXPECT_EQ(View::m_views.size(), 1u);
    View::deleteView(c);
    EXPECT_TRUE(View::m_views.empty());
    EXPECT_EQ(View::m_mainView, nullptr);
    // A deleted current view is not left behind for later readers of it.
    EXPECT_EQ(View::m_currentView, nullptr);
}

TEST_F(ViewTest, ApplySetsTheRenderAreaFromTheModifier)
{
    TestGFXAdapter gfx;
    gfx.setResolution(810, 456);
    View* view = View::createView("half", 0, 0);
    view->createCamera();
    // The arguments are x, y, width and height as fractions of the resolution: 0.5 x 810 gives
    // both a position and a width of 405.
    view->setViewportModifier(0.5f, 0.0f, 0.5f, 1.0f);
    view->apply();
    EXPECT_EQ(gfx.m_screenWidth, 405u);
    EXPECT_EQ(gfx.m_screenHeight, 456u);
    EXPECT_EQ(gfx.m_screenPosX, 405u);
    EXPECT_EQ(gfx.m_screenPosY, 0u);
    // The camera was applied after the render area was set, at the area's
    // place in the window: the right half, not the left.
    ASSERT_EQ(gfx.m_viewportSets, 1u);
    // The viewport is given as edges, so right is position plus width: 405 + 405 = 810.
    EXPECT_EQ(gfx.m_lastViewport.left, 405);
    EXPECT_EQ(gfx.m_lastViewport.right, 810);
    EXPECT_EQ(gfx.m_lastViewport.bottom, 456);

    // Pixel values are truncated.
    view->setViewportModifier(0.0f, 0.1f, 0.333f, 0.999f);
    view->apply();
    // 810 x 0.333 = 269.73, 456 x 0.999 = 455.54 and 456 x 0.1 = 45.6 all lose their fractions.
    EXPECT_EQ(gfx.m_screenWidth, 269u);
    EXPECT_EQ(gfx.m_screenHeight, 455u);
    EXPECT_EQ(gfx.m_screenPosY, 45u);

    // The first four arguments are edges, not sizes: the width is 810 - 10 and the height 456 -
    // 20.
    view->setViewport(10, 20, 810, 456, 0.0f, 1.0f);
    EXPECT_EQ(view->getViewport().m_x, 10.0f);
    EXPECT_EQ(view->getViewport().m_width, 800.0f);
    EXPECT_EQ(view->getViewport().m_height, 436.0f);
    // A resize replaces the size but keeps the origin.
    view->onWindowResize(640, 480);
    EXPECT_EQ(view->getViewport().m_width, 640.0f);
    EXPECT_EQ(view->getViewport().m_x, 10.0f);
}

TEST_F(ViewTest, OnlyUnprojectionHonoursTheMirrorBits)
{
    View* view = View::createView("v", 0, 0);
    view->createCamera();
    Camera& camera = *view->getCamera();
    // Matches the ratio to the 810 by 456 viewport set next, whose centre is (405, 228).
    camera.m_screen_ratio = 810.0f / 456.0f;
    view->setViewport(0, 0, 810, 456, 0.0f, 1.0f);

    const Vec3d world(2.0f, 1.0f, 0.0f);
    Vec3d screen;
    view->compute3DTo2D(world, screen);
    EXPECT_GT(screen.m_x, 405.0f);
    EXPECT_LT(screen.m_y, 228.0f) << "screen y grows downward";

    // Bit 1 negates x and bit 2 negates y in the unprojected point; 3 does both.
    const struct
    {
        u32 flag;
        Vec3d expected;
    } cases[] = {
        {0, Vec3d(2.0f, 1.0f, 0.0f)},
        {1, Vec3d(-2.0f, 1.0f, 0.0f)},
        {2, Vec3d(2.0f, -1.0f, 0.0f)},
        {3, Vec3d(-2.0f, -1.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        camera.m_flag = c.flag;
        Vec3d projected;
        // Projecting under each flag must give the same screen point as with the camera's initial
        // flag.
        view->compute3DTo2D(world, projected);
        EXPECT_TRUE(projected.IsEqual(screen, 1e-4f)) << "flag " << c.flag;
        Vec3d back;
        // The depth in screen.m_z is needed to get back to one world point. The tolerance is wider
        // than for projection because the value has gone through both directions.
        view->compute2DTo3D(screen, back);
        EXPECT_TRUE(back.IsEqual(c.expected, 2e-3f)) << "flag " << c.flag << ": " << back.m_x << "," << back.m_y << "," << back.m_z;
        Vec3d back2;
        // The overload taking a 2D point and a separate depth must agree with the 3D one.
        view->compute2DTo3D(Vec2d(screen.m_x, screen.m_y), screen.m_z, back2);
        EXPECT_EQ(back2, back);
    }
}

} // namespace
