/*
 * Checks the platform-independent part of drawing: the walk over a sorted primitive list, the fog
 * choice per primitive, alpha fading, light selection and constants, projection, and UV animation.
 * The pass walk is judged by comparing the whole log of a recording adapter, the rest by reading
 * returned values or fields after a call. Tables of inputs and expected results drive several
 * tests, with the failing row named in the message. No objects are shared between tests, but
 * inside one test later steps often build on state left by earlier ones.
 */
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec3d.h"
#include "engine/display/FogManager.h"
#include "engine/display/Light3DManager.h"
#include "engine/display/material/GFX_UVANIM.h"
#include "tests/engine/display/RecordingGFXAdapter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace QAN;
using DisplayTest::RecordingGFXAdapter;
using DisplayTest::RecordingPrimitive;

TEST(RenderPass, WalkInEitherOrderSkipsFilteredEntries)
{
    RecordingGFXAdapter gfx;
    RecordingPrimitive a("a", 4), skipped("skipped", 1), c("c", 4);
    GFX_Zlist<GFXPrimitive> list;
    list.add(&a, 1.0f, 4);
    list.add(&skipped, 2.0f, 1);
    list.add(&c, 3.0f, 4);
    // Each direction gets a fresh context, because the walk writes m_currentPassIdx into it.
    for (int reverse : {0, 1})
    {
        gfx.m_log.clear();
        RenderPassContext ctx;
        ctx.m_zlist = &list;
        ctx.m_pass = GFX_ZLIST_PASS_2D;
        ctx.m_passFilterFlag = 4;
        // The end index is exclusive: the three entries are 0, 1 and 2.
        ctx.m_endPassIdx = 3;
        ctx.m_reverseOrder = reverse;
        ctx.m_resolveTarget = 1;
        gfx.drawRenderPass(ctx);
        const std::vector<std::string> expected =
            reverse ? std::vector<std::string>{"pass+ 5", "draw c 5", "draw a 5", "pass- 5"}
                    : std::vector<std::string>{"pass+ 5", "draw a 5", "draw c 5", "pass- 5"};
        EXPECT_EQ(gfx.m_log, expected);
        // The index left behind is that of the last entry visited, 2 going forward and 0 in
        // reverse.
        EXPECT_EQ(ctx.m_currentPassIdx, reverse ? 0u : 2u);
    }
    // An empty range still begins and ends.
    gfx.m_log.clear();
    // Begin and end are both 1, so nothing is drawn. m_pass keeps its default, logged as 2. The
    // walks above set m_resolveTarget to 1 and expect a "pass-" line; here it is left alone and
    // none is expected.
    RenderPassContext empty;
    empty.m_zlist = &list;
    empty.m_beginPassIdx = 1;
    empty.m_endPassIdx = 1;
    gfx.drawRenderPass(empty);
    EXPECT_EQ(gfx.m_log, (std::vector<std::string>{"pass+ 2", "depth 10 f4 b0", "depth 00"}));
}

TEST(RenderPass, PrimitiveParametersChooseStaticOrBoxFog)
{
    RecordingGFXAdapter gfx;
    FogParam fogBox;
    fogBox.position = AABB(Vec2d(0.0f, 0.0f), Vec2d(10.0f, 10.0f));
    // The fog box spans 0 to 10 and the primitive's box 1 to 2, so the primitive lies inside it
    // and box fog applies wherever the pass permits it.
    gfx.m_fogManager.addFogBox(fogBox);
    GFXPrimitiveParam param;
    param.m_BV = AABB(Vec2d(1.0f, 1.0f), Vec2d(2.0f, 2.0f));
    // The primitive does not ask for static fog, so the 1 expected for the first two passes must
    // come from the pass itself.
    param.m_useStaticFog = 0;
    const struct
    {
        GFX_ZLIST_PASS_TYPE pass;
        int staticFog;
        bool boxes;
    } table[] = {
        {GFX_ZLIST_PASS_ZPREPASS, 1, false},
        {GFX_ZLIST_PASS_2D, 1, false},
        {GFX_ZLIST_PASS_REGULAR, 0, true},
        {GFX_ZLIST_PASS_3D, 0, true},
    };
    for (const auto& row : table)
    {
        // Looks up fog around 50, outside the box, to wipe the previous row's result. A true in
        // the table can then come from setGFXPrimitiveParameters alone.
        gfx.m_fogManager.computeBVVisibility(AABB(Vec2d(50.0f, 50.0f), Vec2d(51.0f, 51.0f)));
        RenderPassContext ctx;
        ctx.m_pass = row.pass;
        gfx.setGFXPrimitiveParameters(&param, ctx);
        EXPECT_EQ(gfx.m_currentPrimitiveParam, &param);
        EXPECT_EQ(gfx.m_useStaticFog, row.staticFog) << "pass " << row.pass;
        EXPECT_EQ(gfx.m_fogManager.isUseFogBox(), row.boxes) << "pass " << row.pass;
    }
}

TEST(RenderPass, AlphaFadeFactor)
{
    // With z 15 between 10 and 20 the linear mode gives (15 - 10) / 10 = 0.5. The expected values
    // of modes 1 and 2 fit exp(-density / t) and exp(-(density / t)^2) at t = 0.5, hence -2 and
    // -4; at near, t is 0 and the result falls to 0. A range with near at or beyond far gives 1.
    const struct
    {
        f32 z, nearDist, farDist, density;
        int mode;
        f32 factor;
    } table[] = {
        {15.0f, 10.0f, 20.0f, 1.5f, 3, 1.0f},          // constant density, clamped
        {15.0f, 10.0f, 20.0f, 0.25f, 3, 0.25f},        //
        {15.0f, 10.0f, 20.0f, 0.0f, 0, 0.5f},          // linear
        {5.0f, 10.0f, 20.0f, 0.0f, 0, 0.0f},           // before near: no negative alpha
        {15.0f, 10.0f, 10.0f, 1.0f, 1, 1.0f},          // far = near: no fade
        {15.0f, 20.0f, 10.0f, 1.0f, 0, 1.0f},          // inverted range
        {15.0f, 10.0f, 20.0f, 1.0f, 1, std::exp(-2.0f)},
        {15.0f, 10.0f, 20.0f, 1.0f, 2, std::exp(-4.0f)},
        {10.0f, 10.0f, 20.0f, 1.0f, 1, 0.0f},          // at near: fully faded
    };
    for (const auto& row : table)
        EXPECT_FLOAT_EQ(GFXAdapter::computeAlphaFadeFactor(row.z, row.nearDist, row.farDist, row.density, row.mode),
                        row.factor)
            << "mode " << row.mode << " z " << row.z;
}

TEST(Light3DManager, VisibilityAndShaderConstants)
{
    Light3DParam lights[5];
    // The visibility box reaches from -1 to 1 and lights reach 10, so the light at 50 is 49 away
    // and drops out, leaving four.
    const f32 xs[5] = {0.0f, 1.0f, 2.0f, 3.0f, 50.0f};
    Light3DManager manager;
    for (u32 i = 0; i < 5; ++i)
    {
        lights[i].id = i;
        lights[i].position = Vec3d(xs[i], 0.0f, 0.0f);
        lights[i].nearDist = 1.0f;
        lights[i].farDist = 10.0f;
        // The second Color argument ends up in color.m_x, so it marks which light filled a slot:
        // 0.2 in slot 2 means light 2.
        lights[i].color = Color(1.0f, 0.1f * f32(i), 0.0f, 0.0f);
        // The manager keeps pointers, so the change to lights[1] below is seen without adding it
        // again, and the array must outlive the manager's use of it.
        manager.m_worldLight3D.push_back(&lights[i]);
    }
    lights[1].nearDist = 12.0f;
    manager.computeBVVisibility(Vec3d(-1.0f, -1.0f, -1.0f), Vec3d(1.0f, 1.0f, 1.0f));
    ASSERT_EQ(manager.m_objectLight3D.size(), 4u);

    SafeArray<ShaderLight3DParamPS> out;
    manager.computeShaderLight3DConstant(out);
    // Four lights are visible but three constants come out, taken in list order.
    ASSERT_EQ(out.size(), 3u);
    // The pair is -1 / (far² - near²) and far² / (far² - near²), here with 100 - 1 = 99. So x * d²
    // + y is 1 at distance 1 and 0 at distance 10.
    EXPECT_FLOAT_EQ(out[0].radius.m_x, -1.0f / 99.0f);
    EXPECT_FLOAT_EQ(out[0].radius.m_y, 100.0f / 99.0f);
    EXPECT_EQ(out[0].position.m_w, 0.0f);
    EXPECT_FLOAT_EQ(out[2].color.m_x, 0.2f);
    // Near not below far: near becomes far - 0.001, the constants stay finite.
    const f32 n = 10.0f - 0.001f;
    // With near at 9.999 the divisor is about 0.02, so the result is near -50 instead of a
    // division by zero or a flipped sign.
    EXPECT_FLOAT_EQ(out[1].radius.m_x, -1.0f / (100.0f - n * n));
    EXPECT_TRUE(std::isfinite(out[1].radius.m_y));

    // A light without a positive reach gives no constant.
    lights[0].farDist = -10.0f;
    lights[0].nearDist = 10.0f;
    // The constants are built from m_objectLight3D, so filling it by hand skips the visibility
    // step.
    manager.m_objectLight3D.clear();
    manager.m_objectLight3D.push_back(&lights[0]);
    manager.computeShaderLight3DConstant(out);
    EXPECT_EQ(out.size(), 0u);

    // The point of the box nearest to the centre is (1, 0.5, 0.5), exactly 1 away. A radius of
    // 1.01 reaches it; a radius of 1 just touches, which does not count.
    EXPECT_TRUE(manager.b_Intersect(Vec3d(0.0f, 0.0f, 0.0f), Vec3d(1.0f, 1.0f, 1.0f), Vec3d(2.0f, 0.5f, 0.5f), 1.01f));
    EXPECT_FALSE(manager.b_Intersect(Vec3d(0.0f, 0.0f, 0.0f), Vec3d(1.0f, 1.0f, 1.0f), Vec3d(2.0f, 0.5f, 0.5f), 1.0f));
}

TEST(GFXAdapterFrame, ProjectAtClipWZeroGivesTheViewportCentre)
{
    SIMDSoftware::simd::Matrix44 m;
    m.setIdentity();
    m.m_lines[3].m_w = 0.0f; // w = z
    GFX_Viewport vp;
    vp.m_x = 10.0f;
    vp.m_y = 20.0f;
    vp.m_width = 800.0f;
    vp.m_height = 400.0f;
    vp.m_minZ = 0.25f;
    vp.m_maxZ = 1.0f;
    const Vec3d in(3.0f, 4.0f, 0.0f);
    Vec3d out;
    // No division by zero takes place: x is 10 + 800 / 2 = 410, y is 20 + 400 / 2 = 220, and z
    // stays at the viewport's minimum.
    GFXAdapter::vec3dProject(&out, &in, &vp, &m);
    EXPECT_EQ(out, Vec3d(410.0f, 220.0f, 0.25f));
}

TEST(GFXAdapterFrame, UVAnimationAdvancesOncePerFrame)
{
    RecordingGFXAdapter gfx;
    GFX_UVANIM anim;
    anim.m_uvFlagAnim = GFX_UVANIM::UVANIM_F_TRANS | GFX_UVANIM::UVANIM_F_ROTATE;
    anim.m_speedTrans = Vec2d(0.6f, 0.0f);
    anim.m_speedRotate = 0.0f;
    SIMDSoftware::simd::Matrix44 out;
    gfx.setFrameInfo(10, 0.5f);
    gfx.computeUVAnim(&anim, out);
    EXPECT_FLOAT_EQ(anim.m_pos.m_x, 3.0f);
    // A second call in frame 10 must not move the position again, yet it still fills the matrix:
    // the offset goes to row 3, and row 0 starts with 1 because the rotation speed is 0.
    gfx.computeUVAnim(&anim, out);
    EXPECT_FLOAT_EQ(anim.m_pos.m_x, 3.0f);
    EXPECT_FLOAT_EQ(out.m_lines[3].m_x, 3.0f);
    EXPECT_FLOAT_EQ(out.m_lines[0].m_x, 1.0f);
    gfx.setFrameInfo(11, 0.5f);
    // While paused the position stands still, but the frame is still recorded as handled, so
    // m_lastAnimatedFrame becomes 11.
    gfx.m_paused = 1;
    gfx.computeUVAnim(&anim, out);
    EXPECT_FLOAT_EQ(anim.m_pos.m_x, 3.0f);
    EXPECT_EQ(anim.m_lastAnimatedFrame, 11u);

    // Fixed angle with a pivot: T(pos + pivot) x rotation x T(-pivot), so
    // the row vector (1, 0.5) goes to (1.5, 1), turns to (1, -1.5), then
    // moves back by the pivot.
    GFX_UVANIM fixed;
    fixed.m_uvFlagAnim = GFX_UVANIM::UVANIM_F_FIXED_ANGLE;
    fixed.m_currentangle = 1.5707964f;
    fixed.m_pivot = Vec2d(0.5f, 0.5f);
    gfx.computeUVAnim(&fixed, out);
    // Multiplies the row vector by hand: row 0 is weighted by 1, row 1 by 0.5, and row 3 is the
    // translation. Taking the pivot off (1, -1.5) leaves (0.5, -2).
    const f32 u = 1.0f * out.m_lines[0].m_x + 0.5f * out.m_lines[1].m_x + out.m_lines[3].m_x;
    const f32 v = 1.0f * out.m_lines[0].m_y + 0.5f * out.m_lines[1].m_y + out.m_lines[3].m_y;
    EXPECT_NEAR(u, 0.5f, 1e-4f);
    EXPECT_NEAR(v, -2.0f, 1e-4f);

    // No animation leaves the matrix alone.
    GFX_UVANIM none;
    // 42 is a marker that a written matrix would replace.
    out.m_lines[3].m_x = 42.0f;
    gfx.computeUVAnim(&none, out);
    EXPECT_EQ(out.m_lines[3].m_x, 42.0f);
}

} // namespace
