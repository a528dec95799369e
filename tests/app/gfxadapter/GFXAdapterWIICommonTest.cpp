// The console family's common drawing layer: the pass filter and the 2D
// bracket, on the console back end.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "core/math/vec3d.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "platform/gx/gx.h"

#include <gtest/gtest.h>

#include <string>

using namespace QAN;

namespace
{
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
            std::string want = c.drawn;
            if (!reflections)
                want[7] = want[8] = '0';
            EXPECT_EQ(got, want) << c.name << (reflections ? " with" : " without") << " reflections";
        }
        // A primitive kept out of reflections is not drawn in them.
        adapter.m_curPassType = GFX_ZLIST_PASS_REFLECTION;
        adapter.m_currentPrimitiveParam = &notReflected;
        EXPECT_FALSE(adapter.isCurrentPassMaterial(material)) << c.name;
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
    const Vec3d eye(3.0f, -2.0f, 12.0f), at(1.0f, 1.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    GFXAdapter::GFX_computeMatrixLookAtRH(&view, &eye, &at, &up);
    world.setIdentity();
    world.setTranslation(Vec3d(7.0f, 8.0f, 9.0f));
    adapter.m_worldViewProj.setProj(proj);
    adapter.m_worldViewProj.setView(view);
    adapter.m_worldViewProj.setWorld(world);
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
