/*
 * Checks the adapter's own state on a test device that counts and records calls: what construction
 * sets up, what a frame start and a view start put back, and which calls reach the device.
 * beginDisplay restores the values of a whole frame, beginViewDisplay those of one view. The tests
 * spoil fields by hand first, so that a reset can be told from a value that was right all along.
 */
#include "engine/display/Camera.h"
#include "tests/engine/display/TestGFXAdapter.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using DisplayTest::TestGFXAdapter;

// The lowest finite f32. As a priority depth it gives way to a colour set at an ordinary depth.
constexpr f32 kLowest = -3.4028235e38f;

// Algorithms are members of the adapter and are compared by address. Both light passes share one,
// and the 2D pass uses the default.
TEST(GFXAdapter, PassTypesMapToTheirAlgorithms)
{
    TestGFXAdapter gfx;
    const struct
    {
        GFX_ZLIST_PASS_TYPE pass;
        const RenderPassAlgo* algo;
    } table[] = {
        {GFX_ZLIST_PASS_ZPREPASS, &gfx.m_zprepassRenderPassAlgo},
        {GFX_ZLIST_PASS_3D, &gfx.m_3DRenderPassAlgo},
        {GFX_ZLIST_PASS_REGULAR, &gfx.m_regularRenderPassAlgo},
        {GFX_ZLIST_PASS_FRONT_LIGHT, &gfx.m_lightRenderPassAlgo},
        {GFX_ZLIST_PASS_BACK_LIGHT, &gfx.m_lightRenderPassAlgo},
        {GFX_ZLIST_PASS_2D, &gfx.m_defaultRenderPassAlgo},
        {GFX_ZLIST_PASS_REFRACTION, &gfx.m_RefractionRenderPassAlgo},
        {GFX_ZLIST_PASS_REFLECTION_PREPASS, &gfx.m_reflectionPrepassRenderPassAlgo},
        {GFX_ZLIST_PASS_REFLECTION, &gfx.m_reflectionRenderPassAlgo},
        {GFX_ZLIST_PASS_FLUID, &gfx.m_FluidRenderPassAlgo},
    };
    // A pass type added without a row here stops the build.
    static_assert(sizeof(table) / sizeof(table[0]) == GFX_ZLIST_PASS_COUNT);
    for (const auto& row : table)
        EXPECT_EQ(gfx.getRenderPassAlgo(row.pass), row.algo) << "pass " << row.pass;
    // The count is not a pass and gives null, so a caller passing an out-of-range type has to
    // check.
    EXPECT_EQ(gfx.getRenderPassAlgo(GFX_ZLIST_PASS_COUNT), nullptr);
}

TEST(GFXAdapter, ConstructionState)
{
    TestGFXAdapter gfx;
    // Constructing an adapter registers it as the one getptr returns.
    EXPECT_EQ(GFXAdapter::getptr(), &gfx);

    // Clear colours: black, mid-grey and black, all opaque, at the lowest
    // priority depth so the first colour set in a frame wins.
    EXPECT_EQ(gfx.m_clearColor, Color(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(gfx.m_frontLightClearColor, Color(1.0f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(gfx.m_backLightClearColor, Color(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(gfx.m_defaultClearColor, gfx.m_clearColor);
    EXPECT_EQ(gfx.m_defaultFrontLightClearColor, gfx.m_frontLightClearColor);
    EXPECT_EQ(gfx.m_defaultBackLightClearColor, gfx.m_backLightClearColor);
    EXPECT_EQ(gfx.m_clearRefDepth, kLowest);
    EXPECT_EQ(gfx.m_frontLightClearRefDepth, kLowest);
    EXPECT_EQ(gfx.m_backLightClearRefDepth, kLowest);

    // The light contexts: regular pass over nothing, blue with zero alpha.
    for (const RenderPassContext* ctx : {&gfx.m_frontLightRenderPass, &gfx.m_backLightRenderPass})
    {
        EXPECT_EQ(ctx->m_clearColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(ctx->m_pass, GFX_ZLIST_PASS_REGULAR);
        // Bit 2, the regular pass: 1 << 2.
        EXPECT_EQ(ctx->m_passFilterFlag, 4u);
        EXPECT_EQ(ctx->m_zlist, nullptr);
        EXPECT_EQ(ctx->m_passRenderTargetSize.m_x, 0.0f);
        EXPECT_EQ(ctx->m_passRenderTargetSize.m_y, 0.0f);
        // The indices are unsigned, so the sum stays 0 when all three are 0.
        EXPECT_EQ(ctx->m_beginPassIdx + ctx->m_currentPassIdx + ctx->m_endPassIdx, 0u);
        EXPECT_EQ(ctx->m_clear + ctx->m_reverseOrder + ctx->m_resolveTarget, 0);
    }

    EXPECT_EQ(gfx.m_debugZListPass, u32(GFX_ZLIST_PASS_REGULAR));
    EXPECT_EQ(gfx.m_curPassType, GFX_ZLIST_PASS_REGULAR);
    EXPECT_EQ(gfx.getMonitorRefreshRate(), 60.0f);
    EXPECT_EQ(gfx.m_fluidSimuInfo.m_glowSize, 16.0f);
    EXPECT_EQ(gfx.m_fluidSimuInfo.m_useGlow, 0);
    EXPECT_EQ(gfx.m_waitVBL, 0);
    EXPECT_EQ(gfx.m_debugDisplay.m_mode, e_DebugDisplay_None);
    EXPECT_EQ(gfx.m_freezeDrawPassCurrentState, DPFreeze_NONE);
    EXPECT_EQ(gfx.m_stencilCurrentRef, 1);
    EXPECT_EQ(gfx.m_LightingEnable, 1);
    EXPECT_EQ(gfx.m_displaydebugstats, 1);
    EXPECT_EQ(gfx.m_frontLightUseClearConstant, 1);
    EXPECT_EQ(gfx.m_backLightUseClearConstant, 1);
    // Null until beginDisplay points it at the default parameters, so it must not be read before
    // the first frame starts.
    EXPECT_EQ(gfx.m_currentPrimitiveParam, nullptr);
    EXPECT_EQ(gfx.m_defaultPrimitiveParam, GFXPrimitiveParam::ms_defaultNoFog);
    ASSERT_NE(gfx.m_internalIdxBufferTab, nullptr);
    ASSERT_NE(gfx.m_internalVtxBufferTab, nullptr);
    // The tables exist from the start, but their buffers do not yet.
    for (u32 i = 0; i < GFXAdapter::PatchGridBufferCount; ++i)
    {
        EXPECT_EQ(gfx.m_internalIdxBufferTab[i], nullptr);
        EXPECT_EQ(gfx.m_internalVtxBufferTab[i], nullptr);
    }
    for (const ObjectRef& ref : gfx.m_zlistPassObjRef)
        EXPECT_FALSE(ref.isValid());

    // destroy frees the patch-grid tables once; the destructor's call after
    // it finds nothing left.
    gfx.destroy();
    EXPECT_EQ(gfx.m_internalIdxBufferTab, nullptr);
    // A repeated call has to be harmless, because the destructor makes one as well.
    gfx.destroy();
}

// The device is told when either dimension differs from the current one. A repeated size is
// skipped, and the stored sizes and the screen box still have to match.
TEST(GFXAdapter, SetResolutionTellsTheDeviceOnlyOfChanges)
{
    TestGFXAdapter gfx;
    const struct
    {
        u32 width, height;
        // Running total of device calls: a repeated size leaves it as it was, and a change of
        // width or height alone adds one.
        u32 changesAfter;
    } steps[] = {{810, 456, 1}, {810, 456, 1}, {640, 456, 2}, {640, 480, 3}, {640, 480, 3}};
    for (const auto& step : steps)
    {
        gfx.setResolution(step.width, step.height);
        EXPECT_EQ(gfx.m_resolutionChanges, step.changesAfter) << step.width << "x" << step.height;
        EXPECT_EQ(gfx.getWindowWidth(), step.width);
        EXPECT_EQ(gfx.getWindowHeight(), step.height);
        EXPECT_EQ(gfx.m_screenWidth, step.width);
        EXPECT_EQ(gfx.m_screenHeight, step.height);
        EXPECT_EQ(gfx.m_screenAABB.m_Max, Vec2d(f32(step.width), f32(step.height)));
        EXPECT_EQ(gfx.m_screenAABB.m_Min, Vec2d(0.0f, 0.0f));
    }
}

TEST(GFXAdapter, FrameAndViewStartRestoreTheirState)
{
    TestGFXAdapter gfx;
    // The default lasts across frames, whereas m_clearColor is the value for the current frame and
    // is copied from it by beginDisplay.
    gfx.setDefaultClearColor(Color(1.0f, 0.2f, 0.3f, 0.4f));
    gfx.m_clearColor = Color::white();
    gfx.m_clearRefDepth = 5.0f;
    gfx.m_frontLightClearRefDepth = 2.0f;
    gfx.m_backLightClearColor = Color::white();
    gfx.m_frontLightUseClearConstant = 0;
    gfx.beginDisplay();
    EXPECT_EQ(gfx.m_clearColor, Color(1.0f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(gfx.m_backLightClearColor, gfx.m_defaultBackLightClearColor);
    // The priority depth has to go back along with the colour; a leftover 5 would make the next
    // frame ignore colours set at a lower depth.
    EXPECT_EQ(gfx.m_clearRefDepth, kLowest);
    EXPECT_EQ(gfx.m_frontLightClearRefDepth, kLowest);
    EXPECT_EQ(gfx.m_frontLightUseClearConstant, 1);
    // Points at the adapter's own member, so a later change to the defaults is seen through it.
    EXPECT_EQ(gfx.m_currentPrimitiveParam, &gfx.m_defaultPrimitiveParam);

    // Spoiled after beginDisplay, so the values checked below can come from beginViewDisplay
    // alone.
    gfx.m_backLightUseClearConstant = 0;
    gfx.m_currentFrontLightBufferType = LIGHT_BFR_QRT_MOD_1;
    gfx.m_currentBackLightBufferType = LIGHT_BFR_QRT_MOD_0;
    gfx.m_frameHaveRefractionPass = 1;
    gfx.beginViewDisplay();
    EXPECT_EQ(gfx.m_backLightUseClearConstant, 1);
    EXPECT_EQ(gfx.m_currentFrontLightBufferType, LIGHT_BFR_FULL);
    EXPECT_EQ(gfx.m_currentBackLightBufferType, LIGHT_BFR_FULL);
    EXPECT_EQ(gfx.m_frameHaveRefractionPass, 0);
}

// Covers how camera corners become device pixels, and which depth states each of the three depth
// calls passes on and in what order.
TEST(GFXAdapter, CameraViewportAndDepthChains)
{
    TestGFXAdapter gfx;
    gfx.setResolution(810, 456);
    Camera camera;
    camera.m_topLeft = Vec2d(0.25f, 0.1f);
    camera.m_bottomRight = Vec2d(0.999f, 0.5f);
    gfx.setCamera(&camera);
    ASSERT_EQ(gfx.m_viewportSets, 1u);
    // Fractions of the render size, truncated toward zero.
    EXPECT_EQ(gfx.m_lastViewport.left, 202);
    EXPECT_EQ(gfx.m_lastViewport.top, 45);
    EXPECT_EQ(gfx.m_lastViewport.right, 809);
    EXPECT_EQ(gfx.m_lastViewport.bottom, 228);

    gfx.m_RContext_ZTEST = 1;
    gfx.m_RContext_ZWRITE = 0;
    gfx.m_RContext_ZBIAS = 0.0001f;
    gfx.renderContext_Set();
    gfx.renderContext_SetDefault();
    gfx.depthSet(1, 1, 2, 0.0f, 0.0f);
    // renderContext_Set gives t1 m0 b1 from the three fields above, renderContext_SetDefault gives
    // t0 m0, and depthSet gives t1 m1 b0 with the compare function 2 last.
    EXPECT_EQ(gfx.m_depthCalls, (std::vector<std::string>{"t1", "m0", "b1", "t0", "m0", "t1", "m1", "b0", "f2"}));
}

} // namespace
