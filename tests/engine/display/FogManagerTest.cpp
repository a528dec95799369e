/*
 * Checks the numbers behind fog boxes, from the fields derived for one box to the constants handed
 * to the shaders. Boxes are added to a FogManager, computeBVVisibility finds those that meet an
 * object's bounds and how fully, and computeShaderFogConstant turns that stored result into shader
 * values, so the visibility call has to come first. The last test also sets the static current
 * view and clears it again at its end.
 */
#include "engine/display/Camera.h"
#include "engine/display/FogManager.h"
#include "engine/display/View.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace QAN;

// Takes two opposite corners and the band width on each axis. Distances and colours keep the
// FogParam defaults, so a test that needs others sets them afterwards.
FogParam box(f32 x0, f32 y0, f32 x1, f32 y1, f32 ax, f32 ay)
{
    FogParam p;
    p.position = AABB(Vec2d(x0, y0), Vec2d(x1, y1));
    p.attenuation = Vec2d(ax, ay);
    return p;
}

// updateInternalValue shrinks the box to a core by a ratio per axis, |size - 2 * band| / size,
// limited to 1. For 10 x 4 with a band of 1 the ratios are 0.8 and 0.5, so the half extents (5, 2)
// become (4, 1) around the centre (5, 2).
TEST(FogParam, DerivedFields)
{
    FogParam p = box(0.0f, 0.0f, 10.0f, 4.0f, 1.0f, 1.0f);
    p.updateInternalValue();
    // Half the size less the band: (5 - 1, 2 - 1).
    EXPECT_EQ(p.vecAttenuation, Vec2d(4.0f, 1.0f));
    EXPECT_EQ(p.invSizeAtt, Vec2d(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(p.invFarNearDist, 1.0f / 99.0f);
    EXPECT_EQ(p.attenuationAABB.m_Min, Vec2d(1.0f, 1.0f));
    EXPECT_EQ(p.attenuationAABB.m_Max, Vec2d(9.0f, 3.0f));

    // No band: the core is the whole box.
    p = box(0.0f, 0.0f, 10.0f, 4.0f, 0.0f, 0.0f);
    p.updateInternalValue();
    // A zero band has no inverse; it gives 0 instead of a division by zero.
    EXPECT_EQ(p.invSizeAtt, Vec2d(0.0f, 0.0f));
    EXPECT_EQ(p.attenuationAABB.m_Min, p.position.m_Min);
    EXPECT_EQ(p.attenuationAABB.m_Max, p.position.m_Max);

    // A band on one axis only, and near = far: finite values throughout.
    p = box(0.0f, 0.0f, 10.0f, 4.0f, 0.0f, 2.0f);
    p.farDist = p.nearDist;
    p.updateInternalValue();
    EXPECT_EQ(p.invSizeAtt, Vec2d(0.0f, 0.5f));
    EXPECT_EQ(p.invFarNearDist, 0.0f);

    // A band wider than half the box mirrors, clamped to the whole side.
    p = box(0.0f, 0.0f, 10.0f, 10.0f, 8.0f, 15.0f);
    p.updateInternalValue();
    // |10 - 16| / 10 = 0.6 gives a core 6 wide, while |10 - 30| / 10 = 2 is limited to 1 and gives
    // the full height of 10.
    EXPECT_FLOAT_EQ(p.attenuationAABB.getSize().m_x, 6.0f);
    EXPECT_FLOAT_EQ(p.attenuationAABB.getSize().m_y, 10.0f);
}

TEST(FogParam, CoreRatioAndInversesStayFinite)
{
    const struct
    {
        AABB box;
        Vec2d attenuation;
        f32 nearDist, farDist;
        // vecAttenuation is not limited as the core is and may go negative, as in 0.5 - 2 = -1.5.
        // A zero width sets the ratio to 1 on both axes, so that row keeps its half height of 2
        // although its height alone would give 0.
        Vec2d coreHalf, invSizeAtt, vecAttenuation;
        // 1 / (far - near), or 0 when far does not lie beyond near.
        f32 invFarNearDist;
    } table[] = {
        // Ratio (0.6, 0): the core keeps the centre with half extents (3, 0).
        {AABB(Vec2d(0, 0), Vec2d(10, 4)), Vec2d(2, 2), 0, 10, Vec2d(3, 0), Vec2d(0.5f, 0.5f), Vec2d(3, 0), 0.1f},
        // No width: ratio (1, 1), the core is the box.
        {AABB(Vec2d(2, 0), Vec2d(2, 4)), Vec2d(2, 2), 0, 10, Vec2d(0, 2), Vec2d(0.5f, 0.5f), Vec2d(-2, 0), 0.1f},
        // No band: no inverse, the core is the box.
        {AABB(Vec2d(0, 0), Vec2d(10, 4)), Vec2d(0, 0), 0, 10, Vec2d(5, 2), Vec2d(0, 0), Vec2d(5, 2), 0.1f},
        // The fog box component's defaults (near 1, far 1), and far before near.
        {AABB(Vec2d(-0.5f, -0.5f), Vec2d(0.5f, 0.5f)), Vec2d(2, 2), 1, 1, Vec2d(0.5f, 0.5f), Vec2d(0.5f, 0.5f),
         Vec2d(-1.5f, -1.5f), 0.0f},
        {AABB(Vec2d(0, 0), Vec2d(10, 4)), Vec2d(2, 2), 5, 4, Vec2d(3, 0), Vec2d(0.5f, 0.5f), Vec2d(3, 0), 0.0f},
    };
    for (const auto& row : table)
    {
        FogParam p;
        p.position = row.box;
        p.attenuation = row.attenuation;
        p.nearDist = row.nearDist;
        p.farDist = row.farDist;
        p.updateInternalValue();
        SCOPED_TRACE(row.box.getWidth());
        EXPECT_EQ(p.attenuationAABB.getCenter(), row.box.getCenter());
        EXPECT_NEAR(p.attenuationAABB.getWidth() * 0.5f, row.coreHalf.m_x, 1e-6f);
        EXPECT_NEAR(p.attenuationAABB.getHeight() * 0.5f, row.coreHalf.m_y, 1e-6f);
        EXPECT_EQ(p.invSizeAtt, row.invSizeAtt);
        EXPECT_EQ(p.vecAttenuation, row.vecAttenuation);
        EXPECT_FLOAT_EQ(p.invFarNearDist, row.invFarNearDist);
        EXPECT_TRUE(std::isfinite(p.invFarNearDist) && std::isfinite(p.invSizeAtt.m_x) && std::isfinite(p.invSizeAtt.m_y));
    }
}

TEST(FogManager, OverlapAndFullOverlap)
{
    FogManager fog;
    // The query has to work before a box is added and then finds nothing.
    fog.computeBVVisibility(AABB(Vec2d(0.0f, 0.0f), Vec2d(1.0f, 1.0f)));
    EXPECT_FALSE(fog.isUseFogBox());

    fog.addFogBox(box(0.0f, 0.0f, 10.0f, 10.0f, 1.0f, 1.0f));
    fog.addFogBox(box(20.0f, 0.0f, 30.0f, 10.0f, 0.0f, 0.0f));
    const struct
    {
        AABB bv;
        std::vector<u32> boxes;
        // One entry per found box, in the order of boxes: 1 when the bounds lie wholly in the
        // core, 0 when they reach into the band or past it.
        std::vector<int> full;
    } table[] = {
        {AABB(Vec2d(1.0f, 1.0f), Vec2d(9.0f, 9.0f)), {0}, {1}},          // core edges are inside
        {AABB(Vec2d(0.5f, 1.0f), Vec2d(9.0f, 9.0f)), {0}, {0}},          // in the band
        {AABB(Vec2d(10.0f, 2.0f), Vec2d(20.0f, 3.0f)), {0, 1}, {0, 0}}, // touches both edges
        {AABB(Vec2d(10.5f, 2.0f), Vec2d(19.5f, 3.0f)), {}, {}},
        {AABB(Vec2d(20.0f, 0.0f), Vec2d(30.0f, 10.0f)), {1}, {1}},
    };
    for (const auto& row : table)
    {
        // Each call replaces the earlier result, so the fourth row comes out empty although the
        // third found two boxes.
        fog.computeBVVisibility(row.bv);
        std::vector<u32> boxes(fog.m_objectFogBox.begin(), fog.m_objectFogBox.end());
        std::vector<int> full(fog.m_objectFogBoxOverlap.begin(), fog.m_objectFogBoxOverlap.end());
        EXPECT_EQ(boxes, row.boxes) << row.bv.m_Min.m_x;
        EXPECT_EQ(full, row.full) << row.bv.m_Min.m_x;
    }
    // Starting a frame drops the boxes, so they have to be added again for each frame.
    fog.startFrame();
    EXPECT_EQ(fog.getFogBoxCount(), 0u);
}

TEST(FogManager, ShaderConstantsOfTheFirstTwoBoxes)
{
    View* view = View::createView("fog", 0, 1);
    view->createCamera();
    view->getCamera()->m_z = 12.0f;
    view->getCamera()->setDeltaFogZ(2.0f);
    view->setCurrentView();

    FogManager fog;
    for (int i = 0; i < 3; ++i)
    {
        // The widths 10, 11 and 12 tell the boxes apart by their centre: x = 5.5 belongs to the
        // second.
        FogParam p = box(0.0f, 0.0f, 10.0f + f32(i), 10.0f, 0.0f, 2.0f);
        p.nearDist = 10.0f;
        p.farDist = 20.0f;
        p.nearColor = Color(0.5f, 1.0f, 0.0f, 0.0f);
        p.farColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
        fog.addFogBox(p);
    }
    fog.computeBVVisibility(AABB(Vec2d(1.0f, 1.0f), Vec2d(2.0f, 2.0f)));
    ASSERT_EQ(fog.m_objectFogBox.size(), 3u);
    vector<ShaderFogParamVS> vs;
    vector<ShaderFogParamPS> ps;
    vector<u32> used;
    // Three quarters of the way from near to far, twice the fog strength.
    fog.computeShaderFogConstant(vs, ps, used, 2.0f, 0.0f, 17.5f);
    // Three boxes were found, yet just the first two are passed on.
    ASSERT_EQ(vs.size(), 2u);
    ASSERT_EQ(ps.size(), 2u);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[1], 1u);
    EXPECT_FLOAT_EQ(vs[1].f4_BoxCenter.x, 5.5f);
    EXPECT_FLOAT_EQ(vs[0].f4_CamFarNearDist.x, 10.0f);
    EXPECT_FLOAT_EQ(vs[0].f4_CamFarNearDist.z, 0.1f);
    EXPECT_FLOAT_EQ(vs[0].f4_AlphaAtt.x, 1.0f);
    EXPECT_FLOAT_EQ(vs[0].f4_AlphaAtt.y, 1.0f);
    EXPECT_FLOAT_EQ(ps[0].f4_BoxSizeAtt.x, 0.0f);
    EXPECT_FLOAT_EQ(ps[0].f4_BoxSizeAtt.y, 0.5f);
    // (17.5 - 10) * 0.1 = 0.75 takes red from 1 to 0.25, blue from 0 to 0.75 and alpha from 0.5 to
    // 0.875. The strength of 2 does not scale this alpha.
    EXPECT_FLOAT_EQ(ps[0].f4_Color.x, 0.25f);
    EXPECT_FLOAT_EQ(ps[0].f4_Color.z, 0.75f);
    EXPECT_FLOAT_EQ(ps[0].f4_Color.w, 0.875f);
    for (const auto& p : ps)
        for (f32 v : {p.f4_BoxSizeAtt.x, p.f4_BoxSizeAtt.y, p.f4_Color.x})
            EXPECT_TRUE(std::isfinite(v));

    // Beyond far the ramp stops at the far colour.
    fog.computeShaderFogConstant(vs, ps, used, 1.0f, 0.0f, 50.0f);
    EXPECT_FLOAT_EQ(ps[0].f4_Color.z, 1.0f);

    // A near offset skips the box for objects nearer than it.
    fog.m_worldFogBox[0].useNearOffset = 1;
    fog.m_worldFogBox[0].nearOffset = -5.0f;
    fog.computeShaderFogConstant(vs, ps, used, 1.0f, 4.0f, 15.0f);
    // The third box does not move up into the free place: the limit of two counts the skipped box
    // as well.
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0], 1u);

    // Views and the current view pointer are static and outlive the test, so both are cleared for
    // the tests that follow.
    View::deleteAll();
    View::m_currentView = nullptr;
}

} // namespace
