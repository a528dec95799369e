/*
 * Drives the console graphics adapter through its render-state calls and compares what reached the
 * graphics library, read through gx::getState(), with worked values for viewport, scissor,
 * blending, depth, culling, fog, cameras and matrices. The probe adapter exposes the adapter's own
 * copies of the depth state, so a test can check them beside the library's. Several tests first
 * push a contrary value straight into gx, so that an adapter call which sent nothing would show.
 * The two viewport tests choose the console aspect with apply() and then run init() before any
 * viewport is set; the other tests use an adapter on which init() was not called.
 */
#include "GFXAdapterWIITestSupport.h"

#include "core/math/vec3d.h"
#include "engine/display/Camera.h"

#include <cmath>

using namespace QAN;
using QANTest::ConsoleSettings;
using QANTest::ProbeGFXAdapter_WII;

namespace
{

using Matrix44 = GFXAdapter::Matrix44;

// Adds nothing to the shared fixture except a suite name. The fixture restarts gx and vi before
// each test and restores the console settings afterwards, so a test may change all three freely.
class GFXAdapterWIIRenderStateTest : public QANTest::GFXAdapterWIIFixture
{
};

// Vectors are rows multiplied from the left, so the offset sits in the fourth line, not in the
// fourth column.
Matrix44 translation(f32 x, f32 y, f32 z)
{
    Matrix44 m = Matrix44::identity();
    m.m_lines[3] = SIMDSoftware::simd::loadXYZW(x, y, z, 1.0f);
    return m;
}

// p x M in the library's column form: row r of a 3x4 matrix dotted with (p, 1).
void expectColumnForm(const f32 (&gxMatrix)[3][4], const Matrix44& engine)
{
    // The indices are swapped between the two sides, because the library stores the transpose. The
    // offset of translation(1, 2, 3) lies in m_lines[3] and has to turn up as gxMatrix[0][3],
    // [1][3] and [2][3]. The constant fourth component of each line has no place in a 3x4 matrix
    // and is not compared.
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(gxMatrix[r][c], engine.m_lines[c].m_F[r]) << "row " << r << " column " << c;
}

TEST_F(GFXAdapterWIIRenderStateTest, ViewportScalesRenderUnitsIntoFrameBufferPixels)
{
    // Expected height of a 456-line viewport for each console aspect. The 4:3 console squeezes the
    // picture to three quarters, 456 * 0.75 = 342, while the 16:9 console keeps all 456 lines.
    struct Case
    {
        sysconfig::AspectRatio console;
        f32 height;
    } cases[] = {{sysconfig::AspectRatio_4x3, 342.0f}, {sysconfig::AspectRatio_16x9, 456.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "console aspect " << u32(c.console));
        // The console settings have to be in place before the adapter starts, since the expected
        // height depends on the aspect chosen here.
        apply({sysconfig::TvFormat_NTSC, false, false, c.console});
        gx::init();
        ProbeGFXAdapter_WII adapter;
        adapter.setResolution(810, 456);
        ASSERT_TRUE(adapter.init());
        GFX_Viewport full;
        full.m_width = 810.0f;
        full.m_height = 456.0f;
        adapter.setViewport(full);
        const gx::State& st = gx::getState();
        EXPECT_FLOAT_EQ(st.viewport[0], 0.0f);
        EXPECT_FLOAT_EQ(st.viewport[1], 0.0f);
        EXPECT_FLOAT_EQ(st.viewport[2], 640.0f);
        EXPECT_FLOAT_EQ(st.viewport[3], c.height);
        EXPECT_EQ(st.viewport[4], -1.0f);
        EXPECT_EQ(st.viewport[5], 1.0f);
        // The scissor is the same rectangle in whole pixels: no pixel column
        // lost to rounding.
        EXPECT_EQ(st.scissor[0], 0u);
        EXPECT_EQ(st.scissor[2], 640u);
        EXPECT_EQ(st.scissor[3], u32(c.height));

        // A scissor rectangle in render units, and back to the viewport.
        GFX_RECT rect{81, 40, 405, 240};
        // The rectangle holds edges, not a size: left 81, top 40, right 405, bottom 240, so it is
        // 324 wide and 200 high. Horizontally 81 becomes 64 and 324 becomes 256 pixels. On the 4:3
        // console 40 becomes 30 and 200 becomes 150; on the 16:9 console both stay as they are.
        adapter.setScissorRect(&rect);
        const f32 sy = c.height / 456.0f;
        EXPECT_EQ(gx::getState().scissor[0], u32(81.0f * 640.0f / 810.0f));
        EXPECT_EQ(gx::getState().scissor[1], u32(40.0f * sy));
        EXPECT_EQ(gx::getState().scissor[2], u32(324.0f * 640.0f / 810.0f));
        EXPECT_EQ(gx::getState().scissor[3], u32(200.0f * sy));
        // A null rectangle drops the scissor set above and brings back the full height of the
        // viewport.
        adapter.setScissorRect(nullptr);
        EXPECT_EQ(gx::getState().scissor[3], u32(c.height));
    }
}

TEST_F(GFXAdapterWIIRenderStateTest, ViewportReadsBackAsSetWithAndWithoutFakeAntiAliasing)
{
    apply({sysconfig::TvFormat_NTSC, false, false, sysconfig::AspectRatio_4x3});
    ProbeGFXAdapter_WII adapter;
    adapter.setResolution(810, 456);
    ASSERT_TRUE(adapter.init());
    // The numbers below rest on this scale, for example the top edge 40 * 0.75 = 30, so the test
    // stops here if it is different.
    ASSERT_FLOAT_EQ(adapter.getEFBScaleHeight(), 0.75f);
    for (u32 fakeAA : {0u, 1u})
    {
        SCOPED_TRACE(testing::Message() << "fake anti-aliasing word " << fakeAA);
        // Set before the viewport, because the half-line shift is expected in the rectangle that
        // setViewport sends.
        adapter.setFakeAA(fakeAA);
        GFX_Viewport set;
        set.m_x = 81.0f;
        set.m_y = 40.0f;
        set.m_width = 729.0f;
        set.m_height = 400.0f;
        adapter.setViewport(set);
        // Half a line down only while the jitter is active.
        EXPECT_FLOAT_EQ(gx::getState().viewport[1], 30.0f + (fakeAA == 1 ? 0.5f : 0.0f));
        GFX_Viewport got;
        // Reading back has to undo both the scale and the half-line shift. With the shift left in,
        // 30.5 / 0.75 would give about 40.67 instead of 40, far outside the tolerance.
        adapter.getViewport(got);
        EXPECT_NEAR(got.m_x, set.m_x, 1e-3f);
        EXPECT_NEAR(got.m_y, set.m_y, 1e-3f);
        EXPECT_NEAR(got.m_width, set.m_width, 1e-3f);
        EXPECT_NEAR(got.m_height, set.m_height, 1e-3f);
    }
    // The camera's rectangle of the screen reaches the same viewport.
    Camera camera;
    // The corners are fractions of the screen, so 0 to 1 covers the whole 810 by 456 resolution
    // and arrives as 640 by 342 pixels.
    camera.m_topLeft = Vec2d(0.0f, 0.0f);
    camera.m_bottomRight = Vec2d(1.0f, 1.0f);
    adapter.setFakeAA(0);
    adapter.setCamera(&camera);
    EXPECT_FLOAT_EQ(gx::getState().viewport[2], 640.0f);
    EXPECT_FLOAT_EQ(gx::getState().viewport[3], 342.0f);
}

// One blend mode with the library state it has to produce. The factors of a subtracting mode are
// listed but not compared.
struct BlendCase
{
    GFX_BLENDMODE mode;
    gx::BlendMode blend;
    gx::BlendFactor src;
    gx::BlendFactor dst;
};

TEST_F(GFXAdapterWIIRenderStateTest, EveryBlendModeLeavesOneDefinedBlendInForce)
{
    using namespace gx;
    // GFX_BLEND_UNKNOWN and GFX_BLEND_SETTOCOLOR are expected to give the same blend as
    // GFX_BLEND_ALPHA, so even they leave a defined state behind.
    const BlendCase cases[] = {
        {GFX_BLEND_UNKNOWN, Blend_Blend, Factor_SrcAlpha, Factor_InvSrcAlpha},
        {GFX_BLEND_COPY, Blend_None, Factor_One, Factor_Zero},
        {GFX_BLEND_ALPHA, Blend_Blend, Factor_SrcAlpha, Factor_InvSrcAlpha},
        {GFX_BLEND_ALPHAPREMULT, Blend_Blend, Factor_One, Factor_InvSrcAlpha},
        {GFX_BLEND_ALPHADEST, Blend_Blend, Factor_DstAlpha, Factor_InvDstAlpha},
        {GFX_BLEND_ALPHADESTPREMULT, Blend_Blend, Factor_DstAlpha, Factor_One},
        {GFX_BLEND_ADD, Blend_Blend, Factor_One, Factor_One},
        {GFX_BLEND_ADDALPHA, Blend_Blend, Factor_SrcAlpha, Factor_One},
        {GFX_BLEND_SUBALPHA, Blend_Subtract, Factor_One, Factor_One},
        {GFX_BLEND_SUB, Blend_Blend, Factor_Zero, Factor_InvSrcColor},
        {GFX_BLEND_MUL, Blend_Blend, Factor_Zero, Factor_SrcColor},
        {GFX_BLEND_ALPHAMUL, Blend_Blend, Factor_Zero, Factor_SrcAlpha},
        {GFX_BLEND_IALPHAMUL, Blend_Blend, Factor_Zero, Factor_InvSrcAlpha},
        {GFX_BLEND_IALPHA, Blend_Blend, Factor_InvSrcAlpha, Factor_SrcAlpha},
        {GFX_BLEND_IALPHAPREMULT, Blend_Blend, Factor_One, Factor_SrcAlpha},
        {GFX_BLEND_IALPHADEST, Blend_Blend, Factor_InvDstAlpha, Factor_DstAlpha},
        {GFX_BLEND_IALPHADESTPREMULT, Blend_Blend, Factor_InvDstAlpha, Factor_One},
        {GFX_BLEND_MUL2X, Blend_Blend, Factor_DstColor, Factor_SrcColor},
        {GFX_BLEND_ALPHATOCOLOR, Blend_Blend, Factor_DstAlpha, Factor_Zero},
        {GFX_BLEND_IALPHATOCOLOR, Blend_Blend, Factor_InvDstAlpha, Factor_Zero},
        {GFX_BLEND_SETTOCOLOR, Blend_Blend, Factor_SrcAlpha, Factor_InvSrcAlpha},
        {GFX_BLEND_SCREEN, Blend_Blend, Factor_One, Factor_InvSrcColor},
    };
    // A mode added to the enumeration without a row here stops the build. Only the number of rows
    // is compared, so a duplicated row would not be noticed.
    static_assert(sizeof(cases) / sizeof(cases[0]) == GFX_BLEND_NUMBER);
    ProbeGFXAdapter_WII adapter;
    // Each mode follows one with a different blend, so one that left the
    // previous blend in force would show.
    const GFX_BLENDMODE before[] = {GFX_BLEND_ADD, GFX_BLEND_COPY};
    // The two starting modes cover for each other. Setting ADD after ADD changes nothing, but ADD
    // after COPY has to replace both the blend type and the factors, and the reverse holds for
    // COPY.
    for (GFX_BLENDMODE previous : before)
        for (const BlendCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " after " << int(previous));
            adapter.setAlphaBlend(previous);
            // Spoils the alpha test on purpose. The Compare_Always expected below can then only
            // come from the setAlphaBlend call that follows, not from an earlier round.
            gx::setAlphaCompare(Compare_Never, 9, AlphaOp_And, Compare_Never, 9);
            adapter.setAlphaBlend(c.mode);
            const State& st = getState();
            EXPECT_EQ(adapter.getCurrentBlendingMode(), c.mode);
            EXPECT_EQ(st.blendMode, c.blend);
            // Copy runs with blending off, yet its factors are still pinned to One and Zero. That
            // leaves the subtracting mode as the one whose factors go unchecked.
            if (c.blend == Blend_Blend || c.mode == GFX_BLEND_COPY)
            {
                EXPECT_EQ(st.blendSrc, c.src);
                EXPECT_EQ(st.blendDst, c.dst);
            }
            // Only the opaque copy tests depth before texturing.
            EXPECT_EQ(st.zBeforeTexture, c.mode == GFX_BLEND_COPY);
            EXPECT_EQ(st.alphaComp[0], Compare_Always);
            EXPECT_EQ(st.alphaComp[1], Compare_Always);
            EXPECT_EQ(st.pokeMode, Blend_None);
            EXPECT_EQ(st.pokeSrc, Factor_Zero);
            EXPECT_EQ(st.pokeDst, Factor_One);
            EXPECT_EQ(st.pokeLogic, Logic_Set);
        }
    EXPECT_EQ(getMisuseCount(), 0u);

    // Collects the answers as a bit mask, with bit n standing for the mode whose enumeration value
    // is n. The table's 22 modes fit in 32 bits, but renumbering the enumeration changes the
    // expected mask.
    u32 sourceAlphaModes = 0;
    for (int mode = 0; mode < GFX_BLEND_NUMBER; ++mode)
        if (GFXAdapter_WII::useSrcAlphaForBlend(GFX_BLENDMODE(mode)))
            sourceAlphaModes |= 1u << mode;
    EXPECT_EQ(sourceAlphaModes, (1u << 2) | (1u << 3) | (1u << 7) | (1u << 11) | (1u << 12) | (1u << 13) | (1u << 14));
}

TEST_F(GFXAdapterWIIRenderStateTest, DepthCompareTableAndKeptCompareResent)
{
    ProbeGFXAdapter_WII adapter;
    // Test and write are switched on first, because the depth function goes out in one call
    // together with both flags, and the loop expects them to stay on.
    adapter.depthTest(1);
    adapter.depthMask(1);
    for (u32 func = 1; func <= 8; ++func)
    {
        adapter.depthFunc(func);
        // The adapter counts comparisons from 1 and the library from 0, so 3 becomes Compare 2,
        // which is Equal.
        EXPECT_EQ(gx::getState().zFunc, gx::Compare(func - 1)) << func;
        EXPECT_TRUE(gx::getState().zCompare);
        EXPECT_TRUE(gx::getState().zUpdate);
    }
    // Sets the comparison to be kept. The values 0 and 9 lie just outside the range 1 to 8, so
    // they must leave Equal in force and still send it again.
    adapter.depthFunc(3);
    for (u32 keep : {0u, 9u})
    {
        // Someone drove the library directly; the kept compare goes back out.
        gx::setZMode(false, gx::Compare_Never, false);
        adapter.depthFunc(keep);
        EXPECT_EQ(gx::getState().zFunc, gx::Compare_Equal) << keep;
        EXPECT_TRUE(gx::getState().zCompare) << keep;
        EXPECT_TRUE(gx::getState().zUpdate) << keep;
    }
    // Test off, write on, function 5. The comparison is still programmed while the test is off: 5
    // - 1 = 4, which is Greater.
    adapter.depthSet(0, 1, 5, 0.0f, 0.0f);
    EXPECT_FALSE(gx::getState().zCompare);
    EXPECT_TRUE(gx::getState().zUpdate);
    EXPECT_EQ(gx::getState().zFunc, gx::Compare_Greater);

    // The mode is a plain int, cast at the call, so that 7 can be passed too; it is expected to
    // cull front faces just as 2 does.
    struct CullCase
    {
        int mode;
        gx::CullMode cull;
    } culls[] = {{1, gx::Cull_Back}, {2, gx::Cull_Front}, {7, gx::Cull_Front}, {0, gx::Cull_None}};
    for (const CullCase& c : culls)
    {
        adapter.setCullMode(GFX_CULLMODE(c.mode));
        EXPECT_EQ(gx::getState().cull, c.cull) << c.mode;
    }
}

TEST_F(GFXAdapterWIIRenderStateTest, RenderContextNeverSwitchesDepthOffAndDefaultClearsFog)
{
    ProbeGFXAdapter_WII adapter;
    adapter.depthTest(1);
    adapter.depthMask(1);
    // Zeros in the context are not a request to switch off: the test and write enabled above have
    // to survive renderContext_Set.
    adapter.m_RContext_ZWRITE = 0;
    adapter.m_RContext_ZTEST = 0;
    adapter.renderContext_Set();
    EXPECT_EQ(adapter.depthTestCopy(), 1);
    EXPECT_EQ(adapter.depthWriteCopy(), 1);
    EXPECT_TRUE(gx::getState().zCompare);

    adapter.setFogColor(Color(0.5f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(adapter.m_useFog, 1);
    // Switching depth off is the job of the default call, which also puts the comparison back to
    // Always and drops the fog.
    adapter.renderContext_SetDefault();
    EXPECT_EQ(adapter.depthTestCopy(), 0);
    EXPECT_EQ(adapter.depthWriteCopy(), 0);
    EXPECT_EQ(adapter.depthCompareCopy(), gx::Compare_Always);
    EXPECT_FALSE(gx::getState().zCompare);
    EXPECT_FALSE(gx::getState().zUpdate);
    EXPECT_EQ(adapter.m_useFog, 0);

    // The two flags act separately: the write flag turns on updates while the test stays off,
    // until its own flag is set as well.
    adapter.m_RContext_ZWRITE = 1;
    adapter.renderContext_Set();
    EXPECT_TRUE(gx::getState().zUpdate);
    EXPECT_FALSE(gx::getState().zCompare);
    adapter.m_RContext_ZTEST = 1;
    adapter.renderContext_Set();
    EXPECT_TRUE(gx::getState().zCompare);

    // Fog follows the fog colour's alpha alone.
    adapter.setFogColor(Color(0.0f, 1.0f, 1.0f, 1.0f));
    // Alpha is the first argument of Color. Full colour with alpha 0 gives no fog, and black with
    // alpha 0.01 does.
    EXPECT_EQ(adapter.m_useFog, 0);
    adapter.setFogColor(Color(0.01f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(adapter.m_useFog, 1);
    adapter.m_defaultPrimitiveParam.m_colorFactor = Color(1.0f, 0.25f, 0.5f, 0.75f);
    // The default parameters replace the global colour with m_colorFactor, whose third argument,
    // 0.5, is green. They also switch off the fog enabled just above and raise the static fog
    // flag.
    adapter.setDefaultGFXPrimitiveParam();
    EXPECT_EQ(adapter.m_useFog, 0);
    EXPECT_EQ(adapter.getGFXGlobalColor().getGreen(), 0.5f);
    EXPECT_EQ(adapter.m_useStaticFog, 1);
}

TEST_F(GFXAdapterWIIRenderStateTest, CameraMirrorBitsAndTheLibrarysDepthRange)
{
    ProbeGFXAdapter_WII adapter;
    adapter.setResolution(810, 456);
    Camera camera;
    camera.m_x = 3.0f;
    camera.m_y = -2.0f;
    camera.m_z = 12.0f;
    camera.m_lookAtDir = Vec3d(0.1f, 0.2f, -1.0f);
    camera.m_upDir = Vec3d(0.0f, 1.0f, 0.0f);
    camera.m_near = 1.0f;
    camera.m_far = 100.0f;
    camera.m_screen_ratio = 810.0f / 456.0f;

    camera.m_flag = 0;
    adapter.setCamera(&camera);
    // Kept by value as the baseline, since the setCamera calls in the loop recompute the adapter's
    // view.
    const Matrix44 plain = adapter.m_worldViewProj.getView();
    for (u32 flag : {1u, 2u, 3u})
    {
        SCOPED_TRACE(testing::Message() << "flag " << flag);
        camera.m_flag = flag;
        adapter.setCamera(&camera);
        const Matrix44& mirrored = adapter.m_worldViewProj.getView();
        for (u32 row = 0; row < 3; ++row)
        {
            const bool negated = (row == 0 && (flag & 1)) || (row == 1 && (flag & 2));
            for (u32 c = 0; c < 4; ++c)
                EXPECT_EQ(mirrored.m_lines[row].m_F[c], negated ? -plain.m_lines[row].m_F[c] : plain.m_lines[row].m_F[c]);
        }
        // The offset line is mirrored component by component: x goes with flag 1, y with flag 2,
        // and z stays.
        EXPECT_EQ(mirrored.m_lines[3].m_x, (flag & 1) ? -plain.m_lines[3].m_x : plain.m_lines[3].m_x);
        EXPECT_EQ(mirrored.m_lines[3].m_y, (flag & 2) ? -plain.m_lines[3].m_y : plain.m_lines[3].m_y);
        EXPECT_EQ(mirrored.m_lines[3].m_z, plain.m_lines[3].m_z);
    }

    // The library's perspective: eye-space depth -near lands on z / w = -1,
    // -far on 0.
    const gx::State& st = gx::getState();
    EXPECT_EQ(st.projectionType, gx::Projection_Perspective);
    for (const auto& [depth, expected] : {std::pair{-1.0f, -1.0f}, {-100.0f, 0.0f}, {-50.0f, -1.0f / 99.0f}})
    {
        // With near 1 and far 100, z is -depth / 99 - 100 / 99 and w is -depth. At depth -50 that
        // gives -50 / 99 divided by 50, or -1 / 99.
        const f32 z = st.projection[2][2] * depth + st.projection[2][3];
        const f32 w = st.projection[3][2] * depth + st.projection[3][3];
        EXPECT_NEAR(z / w, expected, 1e-5f) << depth;
    }
    // The camera's frustum comes from the same view and projection.
    EXPECT_EQ(adapter.m_worldViewProj.getWorld(), Matrix44::identity());

    // The st reference shows the new projection without being fetched again. Here depth -1 lands
    // on -1 and depth 1 on 0, so the scale is 0.5 and the offset -0.5. The camera's view must be
    // gone, replaced by identity.
    adapter.setOrthoView(0.0f, 810.0f, 0.0f, 456.0f);
    EXPECT_EQ(st.projectionType, gx::Projection_Orthographic);
    EXPECT_FLOAT_EQ(st.projection[0][0] * 810.0f + st.projection[0][3], 1.0f);
    EXPECT_FLOAT_EQ(st.projection[2][2] * -1.0f + st.projection[2][3], -1.0f);
    EXPECT_FLOAT_EQ(st.projection[2][2] * 1.0f + st.projection[2][3], 0.0f);
    EXPECT_EQ(adapter.m_worldViewProj.getView(), Matrix44::identity());
}

TEST_F(GFXAdapterWIIRenderStateTest, ObjectMatricesGoOutInColumnFormWithTheView)
{
    ProbeGFXAdapter_WII adapter;
    adapter.m_worldViewProj.setView(translation(0.0f, 0.0f, -10.0f));
    Matrix44 world = translation(1.0f, 2.0f, 3.0f);
    // A scale on one axis makes the world matrix more than a pure offset, so a mix-up of rows and
    // columns shows in the diagonal as well.
    world.m_lines[0].m_x = 2.0f;
    adapter.setObjectMatrix(world);
    const gx::State& st = gx::getState();
    Matrix44 worldView;
    // World comes first and view second, as row vectors require. The z offset becomes 3 - 10 = -7.
    worldView.mul44(world, adapter.m_worldViewProj.getView());
    expectColumnForm(st.positionMatrices[0], worldView);
    EXPECT_EQ(st.currentMatrix, gx::positionMatrixId(0));

    // An extra matrix slot: the current one stays.
    const Matrix44 overlay = translation(5.0f, 0.0f, 0.0f);
    adapter.setObjectMatrix(overlay, gx::positionMatrixId(2));
    Matrix44 overlayView;
    overlayView.mul44(overlay, adapter.m_worldViewProj.getView());
    expectColumnForm(st.positionMatrices[2], overlayView);
    EXPECT_EQ(st.currentMatrix, gx::positionMatrixId(0));

    // View, projection, texture and shader matrices are not object matrices.
    const Matrix44 other = translation(-4.0f, 0.0f, 0.0f);
    for (int mode = 0; mode < 8; ++mode)
    {
        // Puts the world matrix back each round. An ignored mode then shows as an unchanged world,
        // whatever the round before it did.
        adapter.setObjectMatrix(world);
        adapter.setMatrixTransform(MATRIXMODE(mode), &other);
        const bool ignored = mode == 0 || mode == 1 || mode == 2 || mode == 6;
        EXPECT_EQ(adapter.m_worldViewProj.getWorld(), ignored ? world : other) << mode;
    }

    // Texture matrices: set, then back to identity with the coordinate taken
    // straight from the vertex.
    adapter.setUVMatrix(1, other);
    EXPECT_EQ(adapter.m_UVmat[1], other);
    // Points the generator at a different type, source and matrix first, so the three checks below
    // pass only if resetUVAnim rewrites it.
    gx::setTexCoordGen(1, gx::TexGen_Mtx2x4, gx::TexGenSrc_Position, 4);
    adapter.resetUVAnim(1);
    EXPECT_EQ(adapter.m_UVmat[1], Matrix44::identity());
    EXPECT_EQ(st.texGens[1].type, gx::TexGen_Mtx3x4);
    // Slot 1 goes back to the first texture coordinate, not to the one that shares its number.
    EXPECT_EQ(st.texGens[1].source, gx::TexGenSrc_Tex0);
    EXPECT_EQ(st.texGens[1].matrix, gx::TEX_MATRIX_IDENTITY);
}

} // namespace
