// The console family's common drawing layer: the pass filter, the 2D
// bracket, screen conversions and the fluid pass, on the console back end.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "core/math/vec3d.h"
#include "engine/display/Frieze/FluidToDraw.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "platform/gx/GxState.h"
#include "platform/gx/gx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace QAN;

namespace
{
// One material and the passes it should appear in. The string is indexed by pass number, so
// "0001000000" means pass 3 alone; the three flags are copied into the template as they stand.
struct PassCase
{
    const char* name;
    GFX_MATERIAL_TYPE type;
    GFX_BLENDMODE blend;
    s32 regular, front, back;
    int enabledLayer;  // -1: none of the four
    // Drawn or not in passes 0 (Z prepass) to 9 (fluid), reflections on.
    const char* drawn;
};
} // namespace

TEST(GFXAdapterCommon, PassFilterTable)
{
    gx::init();
    GFXAdapter_WII adapter;
    // Some rows change one thing against the copy row: additive blending drops pass 0, refraction
    // also adds pass 6, and a reflection material trades pass 8 for pass 7. The layers-off row
    // sets the three render flags and still expects nothing, since a multi-texture material needs
    // an enabled layer.
    const PassCase cases[] = {
        {"copy", GFX_MAT_DEFAULT, GFX_BLEND_COPY, 1, 0, 0, 0, "1110010010"},
        {"alpha", GFX_MAT_DEFAULT, GFX_BLEND_ALPHA, 1, 0, 0, 0, "1110010010"},
        {"additive", GFX_MAT_DEFAULT, GFX_BLEND_ADD, 1, 0, 0, 0, "0110010010"},
        {"refraction", GFX_MAT_REFRACTION, GFX_BLEND_COPY, 1, 0, 0, 0, "0110011010"},
        {"front light", GFX_MAT_DEFAULT, GFX_BLEND_COPY, 0, 1, 0, 0, "0001000000"},
        {"back light", GFX_MAT_DEFAULT, GFX_BLEND_COPY, 0, 0, 1, 0, "0000100000"},
        {"reflection", GFX_MAT_REFLECTION, GFX_BLEND_COPY, 1, 0, 0, 0, "1110010100"},
        {"fluid particle", GFX_MAT_FLUID_PARTICULE, GFX_BLEND_ALPHA, 0, 0, 0, 0, "0000000001"},
        {"layers off", GFX_MAT_MULTI_TEXTURE, GFX_BLEND_COPY, 1, 1, 1, -1, "0000000000"},
        {"last layer on", GFX_MAT_MULTI_TEXTURE, GFX_BLEND_COPY, 1, 0, 0, 3, "1110010010"},
    };
    GFXPrimitiveParam notReflected;
    notReflected.m_renderInReflection = 0;
    for (const PassCase& c : cases)
    {
        GFXMaterialShader_Template tpl;
        tpl.m_matType = c.type;
        tpl.m_blendMode = c.blend;
        tpl.m_renderRegular = c.regular;
        tpl.m_renderFrontLight = c.front;
        tpl.m_renderBackLight = c.back;
        // An enabledLayer of -1 matches no index, so the four layers are switched off explicitly;
        // 3 leaves just the last one on.
        for (int i = 0; i < 4; ++i)
            tpl.m_layer[i].m_enabled = i == c.enabledLayer;
        GFX_MATERIAL material;
        material.setShaderTemplate(&tpl);
        for (int reflections = 0; reflections < 2; ++reflections)
        {
            adapter.m_useReflection = reflections;
            std::string got;
            for (int pass = 0; pass < GFX_ZLIST_PASS_COUNT; ++pass)
            {
                adapter.m_curPassType = GFX_ZLIST_PASS_TYPE(pass);
                got += adapter.isCurrentPassMaterial(material) ? '1' : '0';
            }
            // Turning reflections off removes passes 7 and 8 whatever the material: 1110010010
            // becomes 1110010000.
            std::string want = c.drawn;
            if (!reflections)
                want[7] = want[8] = '0';
            EXPECT_EQ(got, want) << c.name << (reflections ? " with" : " without") << " reflections";
        }
        // A primitive kept out of reflections is not drawn in them.
        adapter.m_curPassType = GFX_ZLIST_PASS_REFLECTION;
        // m_useReflection is still 1 from the last round, so it is not the setting that keeps the
        // material out here.
        adapter.m_currentPrimitiveParam = &notReflected;
        EXPECT_FALSE(adapter.isCurrentPassMaterial(material)) << c.name;
        // Cleared first, so the refusal below comes from the pass value, which is one past the
        // last valid pass.
        adapter.m_currentPrimitiveParam = nullptr;
        adapter.m_curPassType = GFX_ZLIST_PASS_COUNT;
        EXPECT_FALSE(adapter.isCurrentPassMaterial(material)) << c.name;
    }
}

TEST(GFXAdapterCommon, TwoDimensionalBracketRestoresTheMatrices)
{
    gx::init();
    GFXAdapter_WII adapter;
    adapter.setResolution(640, 456);
    GFXAdapter::Matrix44 proj, view, world;
    GFXAdapter::GFX_computeMatrixPerspectiveFovRH(&proj, 0.8f, 4.0f / 3.0f, 0.5f, 900.0f);
    // A moved, tilted view, a real perspective and a shifted world differ from one another and
    // from identity, so a matrix left over from the 2D set-up would show.
    const Vec3d eye(3.0f, -2.0f, 12.0f), at(1.0f, 1.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    GFXAdapter::GFX_computeMatrixLookAtRH(&view, &eye, &at, &up);
    world.setIdentity();
    world.setTranslation(Vec3d(7.0f, 8.0f, 9.0f));
    adapter.m_worldViewProj.setProj(proj);
    adapter.m_worldViewProj.setView(view);
    adapter.m_worldViewProj.setWorld(world);
    // The stack need not start at 0, so the depth is compared with its value before the bracket:
    // one level deeper inside, the same again after.
    const u32 depth = adapter.m_worldViewProj.getStackDepth();

    adapter.init2DRender();
    EXPECT_EQ(adapter.m_worldViewProj.getStackDepth(), depth + 1);
    adapter.end2DRender();
    EXPECT_EQ(adapter.m_worldViewProj.getStackDepth(), depth);
    EXPECT_TRUE(adapter.m_worldViewProj.getProj() == proj);
    EXPECT_TRUE(adapter.m_worldViewProj.getView() == view);
    EXPECT_TRUE(adapter.m_worldViewProj.getWorld() == world);
    EXPECT_TRUE(*adapter.getViewMatrix() == view);
}

TEST(GFXAdapterCommon, ScreenToWorldWithAndWithoutTheViewTranslation)
{
    gx::init();
    GFXAdapter_WII adapter;
    adapter.setResolution(640, 456);
    GFX_Viewport viewport;
    viewport.m_width = 640.0f;
    viewport.m_height = 456.0f;
    viewport.m_maxZ = 1.0f;
    adapter.setViewport(viewport);
    GFXAdapter::Matrix44 proj, view;
    GFXAdapter::GFX_computeMatrixPerspectiveFovRH(&proj, 0.9f, 640.0f / 456.0f, 1.0f, 500.0f);
    adapter.m_worldViewProj.setProj(proj);
    const Vec3d up(0.0f, 1.0f, 0.0f);
    struct Case
    {
        Vec3d eye, at;
        bool same;
    };
    // With the eye at the origin the view has no translation, so both modes must agree; from (4,
    // -3, 20) the results must be more than 1 unit apart.
    const Case cases[] = {
        {Vec3d(0.0f, 0.0f, 0.0f), Vec3d(0.2f, -0.1f, -1.0f), true},
        {Vec3d(4.0f, -3.0f, 20.0f), Vec3d(4.2f, -3.1f, 19.0f), false},
    };
    for (const Case& c : cases)
    {
        GFXAdapter::GFX_computeMatrixLookAtRH(&view, &c.eye, &c.at, &up);
        adapter.m_worldViewProj.setView(view);
        Vec2d moved, fixed;
        // The two calls differ in the last flag alone, which decides whether the view's
        // translation counts.
        adapter.coord2DTo3D(Vec2d(100.0f, 50.0f), 0.5f, moved, false);
        adapter.coord2DTo3D(Vec2d(100.0f, 50.0f), 0.5f, fixed, true);
        if (c.same)
        {
            EXPECT_NEAR(moved.m_x, fixed.m_x, 1e-3f);
            EXPECT_NEAR(moved.m_y, fixed.m_y, 1e-3f);
        }
        else
            EXPECT_GT(std::fabs(moved.m_x - fixed.m_x) + std::fabs(moved.m_y - fixed.m_y), 1.0f);
        // Back and forth through the screen lands where it started.
        Vec3d world, screen;
        // The same matrices and viewport serve both directions, so a hundredth of a pixel is
        // enough to allow for rounding.
        adapter.compute2DTo3D(Vec3d(100.0f, 50.0f, 0.5f), world);
        adapter.compute3DTo2D(world, screen);
        EXPECT_NEAR(screen.m_x, 100.0f, 1e-2f);
        EXPECT_NEAR(screen.m_y, 50.0f, 1e-2f);
    }
}

TEST(GFXAdapterCommon, FluidPassSetsStateAndEachFluidsPlacement)
{
    gx::init();
    GFXAdapter_WII adapter;
    // Distinct ids tell the two vertex entries apart: the mode 0 case expects 11 and the mode 3
    // case expects 12.
    adapter.mc_entry_main_VS_Fluid = 11;
    adapter.mc_entry_main_VS_Fluid2 = 12;
    adapter.mc_entry_main_PS_Default = 13;
    adapter.mc_define_Color = 1u << 0;
    adapter.mc_define_Texture = 1u << 1;

    FluidToDraw first, second;
    first.m_matrix.setTranslation(Vec3d(10.0f, 20.0f, 0.0f));
    second.m_matrix.setTranslation(Vec3d(-5.0f, 7.0f, 2.0f));
    vector<FluidToDraw> two;
    two.push_back(first);
    two.push_back(second);
    const vector<FluidToDraw> none;
    struct Case
    {
        const char* name;
        const vector<FluidToDraw>* fluids;
        u32 mode;
        u8 vsEntry;
    } cases[] = {{"no fluid, mode 0", &none, 0, 11}, {"two fluids, mode 3", &two, 3, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A placement unlike either fluid's, so the check after the draw can tell an untouched
        // world matrix from one the pass set.
        GFXAdapter::Matrix44 before = GFXAdapter::Matrix44::identity();
        before.setTranslation(Vec3d(1.0f, 2.0f, 3.0f));
        adapter.setObjectMatrix(before);
        GFXAdapter::Matrix44 uv = GFXAdapter::Matrix44::identity();
        uv.setTranslation(Vec3d(0.5f, 0.25f, 0.0f));
        adapter.setUVMatrix(0, uv);
        // The real depth state is off while the context flags are on, so the checks on zCompare
        // and zUpdate pass only if drawFluid switches it on.
        adapter.depthMask(0);
        adapter.depthTest(0);
        adapter.m_RContext_ZWRITE = adapter.m_RContext_ZTEST = 1;
        const Color tint(0.25f, 0.5f, 0.75f, 1.0f);
        adapter.setGlobalColor(tint);

        adapter.drawFluid(*c.fluids, c.mode);

        const DrawCallState& record = adapter.m_drawCallStates;
        EXPECT_EQ(record.vsEntryVariant, c.vsEntry);
        EXPECT_EQ(record.psEntryVariant, 13);
        EXPECT_EQ(record.vsDefineVariant, 0u);
        // Colour and texture, 1 + 2; the fluid vertex entries expect no defines.
        EXPECT_EQ(record.psDefineVariant, 3u);
        EXPECT_EQ(record.shaderGroup, adapter.m_defaultShaderGroup);
        // The shifted matrix set above must not carry over into the fluids' texture coordinates.
        EXPECT_TRUE(adapter.m_UVmat[0] == GFXAdapter::Matrix44::identity());
        EXPECT_TRUE(gx::getState().zCompare);
        EXPECT_TRUE(gx::getState().zUpdate);
        EXPECT_TRUE(adapter.getGFXGlobalColor() == tint);
        // The last fluid's placement stays after the draw: (-5, 7, 2) when there are two. With
        // none, the object matrix is unchanged, and back() must not be called on the empty list.
        const GFXAdapter::Matrix44& placed = c.fluids->size() == 0 ? before : c.fluids->back().m_matrix;
        EXPECT_TRUE(adapter.m_worldViewProj.getWorld() == placed);
        f32 expected[3][4];
        GFXAdapter_WII::MATRIXconvert4x4TOWii(adapter.m_worldViewProj.getWorldView(), expected);
        // Compared byte for byte, 3 x 4 floats or 48 bytes, so the pass has to load exactly what
        // this conversion gives for the world-view matrix, not the world matrix alone.
        EXPECT_EQ(std::memcmp(gx::getState().positionMatrices[0], expected, sizeof(expected)), 0);
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}
