// The console back end's materials, multi-texture chains and quads, read back
// from the graphics stand-in's state and frame buffer.

#include "WiiTextureSupport.h"

#include "engine/display/Primitives/Quad3DPrim.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceID.h"
#include "platform/gx/GxState.h"
#include "platform/gx/GxTestSupport.h"

#include <cstring>
#include <vector>

using namespace QAN;
using namespace WiiTextureTest;

namespace
{
class WiiMaterialTest : public WiiFixture
{
protected:
    Texture* runTime(TexturePixFormat format, u32 w = 8, u32 h = 8)
    {
        Texture* t = newTexture("");
        m_adapter->createTexture(t, w, h, 1, format, 0, 0);
        return t;
    }
    // A multi-texture material over a template with every layer off.
    void multiTexture(GFX_MATERIAL& material)
    {
        m_tpl.m_matType = GFX_MAT_MULTI_TEXTURE;
        m_tpl.m_blendMode = GFX_BLEND_COPY;
        material.setShaderTemplate(&m_tpl);
    }
    static void layer(GFX_MATERIAL& material, int i, Texture* texture, GFX_TEXTURE_USAGE usage, const Color& colour)
    {
        MaterialLayer& l = material.getLayer(i);
        l.m_enabled = 1;
        l.m_TextureUsage = usage;
        l.m_color = colour;
        const TextureSetSubID slots[4] = {TEXSET_ID_DIFFUSE, TEXSET_ID_DIFFUSE_2, TEXSET_ID_DIFFUSE_3,
                                          TEXSET_ID_DIFFUSE_4};
        material.m_texSet.m_textureResID[slots[i]] = ResourceID(texture);
    }
    static void clearSlots(GFX_MATERIAL& material)
    {
        for (ResourceID& id : material.m_texSet.m_textureResID)
            id = ResourceID();
    }

    GFXMaterialShader_Template m_tpl;
};

u32 konst(const Color& c) { return GFXAdapter_WII::colorToRGBA8(c); }
} // namespace

TEST_F(WiiMaterialTest, MultiTextureChains)
{
    const gx::State& gs = gx::getState();
    Texture* a = runTime(TexturePixFormat::PF_RGBA);
    Texture* b = runTime(TexturePixFormat::PF_RGBA);
    Texture* split = runTime(TexturePixFormat::PF_CMPA);
    const Color red(1.0f, 1.0f, 0.0f, 0.0f), green(0.5f, 0.0f, 1.0f, 0.0f);

    // Layers 1 and 2 with layer 0 off take positions 0 and 1.
    {
        GFX_MATERIAL m;
        multiTexture(m);
        m.initLocalParamsIfNeeded();
        m.m_localParams->m_blendLayer[0] = GFX_BLEND_ALPHA;
        m.m_localParams->m_blendLayer[1] = GFX_BLEND_ADD;
        layer(m, 1, a, GFX_TEXTURE_USAGE_ENTIRE_TEXTURE, red);
        layer(m, 2, b, GFX_TEXTURE_USAGE_ENTIRE_TEXTURE, green);
        ASSERT_EQ(m_adapter->setGfxMaterial(m), 1);
        EXPECT_EQ(m_adapter->m_drawCallStates.renderingMaterialType, GFX_MAT_MULTI_TEXTURE);
        EXPECT_EQ(gs.konst[0], konst(red));
        EXPECT_EQ(gs.konst[1], konst(green));
        EXPECT_EQ(gs.maps[0].data, a->m_TexObj.data);
        EXPECT_EQ(gs.maps[1].data, b->m_TexObj.data);
        EXPECT_EQ(gs.texGens[0].matrix, 0u);
        EXPECT_EQ(gs.texGens[1].matrix, 1u);
        EXPECT_EQ(gs.stages[0].konstColor, gx::KSel_K0);
        EXPECT_EQ(gs.stages[2].konstColor, gx::KSel_K1);
        EXPECT_EQ(gs.stages[2].konstAlpha, gx::KSel_K1_A);
        // The first layer blends (alpha) against black with alpha 0.
        const gx::TevStageState& blend = gs.stages[1];
        EXPECT_EQ(blend.colorIn[0], gx::CC_Zero);
        EXPECT_EQ(blend.colorIn[1], gx::CC_CPrev);
        EXPECT_EQ(blend.colorIn[2], gx::CC_APrev);
        EXPECT_EQ(blend.alphaIn[0], gx::CA_Zero);
        EXPECT_EQ(blend.colorOut, gx::Reg_1);
        // The second adds onto register 1.
        EXPECT_EQ(gs.stages[3].colorIn[1], gx::CC_C1);
        EXPECT_EQ(gs.stages[3].colorIn[3], gx::CC_CPrev);
        EXPECT_EQ(gs.tevStageCount, 5u);
        EXPECT_EQ(gs.texGenCount, 2u);
        // The last stage multiplies by the rasterised colour.
        EXPECT_EQ(gs.stages[4].colorIn[1], gx::CC_RasC);
        EXPECT_EQ(gs.stages[4].colorIn[2], gx::CC_C1);
        EXPECT_EQ(gs.stages[4].colorOut, gx::Reg_Prev);
        clearSlots(m);
    }
    struct Case
    {
        const char* name;
        Texture* texture;
        u32 stages, texGens;
    };
    const Case cases[] = {{"RGBA", a, 3, 1}, {"CMPA", split, 4, 2}};
    for (const Case& c : cases)
    {
        GFX_MATERIAL m;
        multiTexture(m);
        layer(m, 0, c.texture, GFX_TEXTURE_USAGE_ENTIRE_TEXTURE, red);
        ASSERT_EQ(m_adapter->setGfxMaterial(m), 1) << c.name;
        EXPECT_EQ(gs.tevStageCount, c.stages) << c.name;
        EXPECT_EQ(gs.texGenCount, c.texGens) << c.name;
        EXPECT_EQ(gs.maps[0].data, c.texture->m_TexObj.data) << c.name;
        if (c.texture == split)
        {
            EXPECT_EQ(gs.maps[1].data, split->m_TexObjA.data);
            EXPECT_EQ(gs.stages[1].map, 1u);
            EXPECT_EQ(gs.stages[1].texSwap, 1u);
            EXPECT_EQ(gs.stages[1].colorIn[3], gx::CC_CPrev);
        }
        clearSlots(m);
    }
    // A layer without texture lookup still needs its texture, binds it, and
    // leaves its map to the next layer.
    {
        GFX_MATERIAL m;
        multiTexture(m);
        layer(m, 0, a, GFX_TEXTURE_USAGE_NO_TEXTURE, red);
        layer(m, 1, b, GFX_TEXTURE_USAGE_RGB_ONLY, green);
        ASSERT_EQ(m_adapter->setGfxMaterial(m), 1);
        EXPECT_EQ(gs.stages[0].map, gx::TEX_MAP_NONE);
        EXPECT_EQ(gs.stages[2].map, 0u);
        EXPECT_EQ(gs.maps[0].data, b->m_TexObj.data);
        EXPECT_EQ(gs.texGenCount, 1u);
        EXPECT_EQ(gs.tevStageCount, 5u);
        clearSlots(m);
        layer(m, 0, a, GFX_TEXTURE_USAGE_NO_TEXTURE, red);
        m.getLayer(1).m_enabled = 1;  // no texture in its slot: not used
        ASSERT_EQ(m_adapter->setGfxMaterial(m), 1);
        EXPECT_EQ(gs.tevStageCount, 3u);
        clearSlots(m);
    }
    // Outside its pass the material is not set and the draw is skipped.
    {
        GFX_MATERIAL m;
        multiTexture(m);
        layer(m, 0, a, GFX_TEXTURE_USAGE_ENTIRE_TEXTURE, red);
        m_adapter->m_curPassType = GFX_ZLIST_PASS_FRONT_LIGHT;
        EXPECT_EQ(m_adapter->setGfxMaterial(m), 0);
        EXPECT_EQ(m_adapter->m_drawCallStates.shouldSkipDrawCall, 1);
        m_adapter->m_curPassType = GFX_ZLIST_PASS_REGULAR;
        EXPECT_EQ(m_adapter->setGfxMaterial(m), 1);
        EXPECT_EQ(m_adapter->m_drawCallStates.shouldSkipDrawCall, 0);
        m_adapter->unsetGfxMaterial(m);
        EXPECT_EQ(m_adapter->m_drawCallStates.renderingMaterialType, GFX_MAT_DEFAULT);
        clearSlots(m);
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(WiiMaterialTest, SeparateAlphaStagesFollowTheBlend)
{
    const gx::State& gs = gx::getState();
    Texture* split = runTime(TexturePixFormat::PF_CMPA);
    struct Case
    {
        GFX_BLENDMODE blend;
        u32 stages;
    };
    const Case cases[] = {{GFX_BLEND_ALPHA, 2}, {GFX_BLEND_COPY, 1}};
    for (const Case& c : cases)
    {
        GFXMaterialShader_Template tpl;
        tpl.m_blendMode = c.blend;
        GFX_MATERIAL m;
        m.setShaderTemplate(&tpl);
        m.m_texSet.m_textureResID[TEXSET_ID_DIFFUSE] = ResourceID(split);
        ASSERT_EQ(m_adapter->setGfxMaterial(m), 1);
        EXPECT_EQ(m_adapter->m_drawCallStates.renderingMaterialType, GFX_MAT_DEFAULT);
        EXPECT_EQ(m_adapter->getStageTexture(0), split);
        EXPECT_EQ(m_adapter->getStageTexture(1), split);
        m_adapter->setTev(GFXAdapter_WII::TEV_TC);
        m_adapter->finalizeTevSetting();
        EXPECT_EQ(gs.tevStageCount, c.stages) << c.blend;
        if (c.stages == 2)
        {
            // The alpha image's green is the alpha.
            EXPECT_EQ(gs.stages[1].map, 1u);
            EXPECT_EQ(gs.stages[1].texSwap, 1u);
        }
        m.m_texSet.m_textureResID[TEXSET_ID_DIFFUSE] = ResourceID();
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(WiiMaterialTest, QuadsPlacementAndStages)
{
    const gx::State& gs = gx::getState();
    // A 1 x 2 texture: red on its first row, blue on its second.
    Texture* t = newTexture("");
    const u8 pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    m_adapter->loadFromMemory(pixels, Size{1, 2}, t, TexturePixFormat::PF_RGBA, 0, 0, 0);
    m_adapter->setResolution(640, 100);
    m_adapter->setGlobalColor(Color::white());

    // Sprites are y down on a 100-line screen: py 0 and height 20 cover
    // y 80 to 100, where v = 1 lies on the y0 (80) side.
    gxtest::setup2D();
    // Nearest sampling, kept by the texture for the sprite's own bind.
    m_adapter->SetTexture(0, t, 0);
    m_adapter->drawQuad2D(10, 0, 30, 20, 0.5f, 0.0f, Vec2d(0, 0), 0xFFFFFFFF, t, nullptr, nullptr);
    EXPECT_EQ(gx::peekColor(20, 79), 0x000000FFu);
    EXPECT_EQ(gx::peekColor(20, 81) & 0xFFFFFF00u, 0x0000FF00u);
    EXPECT_EQ(gx::peekColor(20, 98) & 0xFFFFFF00u, 0xFF000000u);
    EXPECT_EQ(gx::peekColor(41, 90), 0x000000FFu);
    EXPECT_EQ(m_adapter->getCurrentBlendingMode(), GFX_BLEND_ALPHA);

    // A textured screen quad keeps the stages programmed before it.
    m_adapter->setTev(GFXAdapter_WII::TEV_AFX_2X);
    const gx::TevStageState before = gs.stages[1];
    const u32 stagesBefore = gs.tevStageCount;
    m_adapter->drawScreenQuad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF, 0);
    EXPECT_EQ(gs.tevStageCount, stagesBefore);
    EXPECT_EQ(std::memcmp(&gs.stages[1], &before, sizeof(before)), 0);
    m_adapter->drawScreenQuad(0, 0, 4, 4, 0.5f, 0x00FF00FF, 1);
    EXPECT_EQ(m_adapter->getCurrentTevType(), GFXAdapter_WII::TEV_C);
    EXPECT_EQ(gx::peekColor(2, 2), 0x00FF00FFu);

    // Rotations within 0.00001 of none leave the quad unrotated.
    auto objectMatrix = [&](const Vec3d& rotation) {
        Quad3DPrim quad;
        quad.m_pos = Vec3d(5.0f, 6.0f, 7.0f);
        quad.m_rotation = rotation;
        m_adapter->draw3DQuad(&quad);
        std::vector<f32> m(&gs.positionMatrices[0][0][0], &gs.positionMatrices[0][0][0] + 12);
        return m;
    };
    const std::vector<f32> plain = objectMatrix(Vec3d(0, 0, 0));
    EXPECT_EQ(objectMatrix(Vec3d(0, 0, 0.000001f)), plain);
    EXPECT_NE(objectMatrix(Vec3d(0, 0, 0.5f)), plain);
    EXPECT_EQ(plain[3], 5.0f);
    EXPECT_EQ(m_adapter->getCurrentTevType(), GFXAdapter_WII::TEV_TC);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// A world quad shows its own sub-image (a sprite's atlas entry) when it has
// one, the whole texture otherwise: a 2 x 2 picture of four colours, sampled
// nearest, read back at the quad's four quarters.
TEST_F(WiiMaterialTest, WorldQuadsShowTheirSubImage)
{
    Texture* t = newTexture("");
    // Rows from the top: red, green / blue, white.
    const u8 pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    m_adapter->loadFromMemory(pixels, Size{2, 2}, t, TexturePixFormat::PF_RGBA, 0, 0, 0);
    m_adapter->setResolution(640, 456);
    m_adapter->setGlobalColor(Color::white());
    m_adapter->init2DRender();
    gx::setZMode(false, gx::Compare_Always, false);
    constexpr u32 R = 0xFF000000u, G = 0x00FF0000u, B = 0x0000FF00u, W = 0xFFFFFF00u;

    struct Case
    {
        const char* name;
        std::vector<Vec2d> uv;
        // Colours at the quad's top-left, top-right, bottom-left and
        // bottom-right quarters on screen.
        u32 tl, tr, bl, br;
    } cases[] = {
        {"no sub-image: the whole texture", {}, R, G, B, W},
        {"one point is no sub-image", {Vec2d(0.75f, 0.75f)}, R, G, B, W},
        {"rectangle on the right column", {Vec2d(0.5f, 0.0f), Vec2d(1.0f, 1.0f)}, G, G, W, W},
        {"rectangle on the bottom-left texel", {Vec2d(0.0f, 0.5f), Vec2d(0.5f, 1.0f)}, B, B, B, B},
        {"rectangle mirrored in x", {Vec2d(1.0f, 0.0f), Vec2d(0.0f, 1.0f)}, G, R, W, B},
        // First, fourth, third, second: top-left, top-right, bottom-right,
        // bottom-left; here upside down.
        {"quad of four points",
         {Vec2d(0.0f, 1.0f), Vec2d(1.0f, 1.0f), Vec2d(1.0f, 0.0f), Vec2d(0.0f, 0.0f)}, B, W, R, G},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
        Quad3DPrim quad;
        quad.m_pos = Vec3d(320.0f, 228.0f, 0.0f);
        quad.m_size = Vec2d(200.0f, 200.0f);
        quad.m_blendMode = GFX_BLEND_COPY;
        // A quad starts black; its owner colours it, white shows the texture as it is.
        quad.m_color = 0xFFFFFFFFu;
        quad.m_uvData.m_UV.clear();
        for (const Vec2d& uv : c.uv)
            quad.m_uvData.m_UV.push_back(uv);
        m_adapter->SetTexture(0, t, 0);
        m_adapter->draw3DQuad(&quad);
        const u32 efbX = u32(320.0f * m_adapter->getEFBScaleWidth());
        const u32 efbY = u32(228.0f * m_adapter->getEFBScaleHeight());
        const u32 dx = u32(50.0f * m_adapter->getEFBScaleWidth());
        const u32 dy = u32(50.0f * m_adapter->getEFBScaleHeight());
        EXPECT_EQ(gx::peekColor(efbX - dx, efbY - dy) & 0xFFFFFF00u, c.tl);
        EXPECT_EQ(gx::peekColor(efbX + dx, efbY - dy) & 0xFFFFFF00u, c.tr);
        EXPECT_EQ(gx::peekColor(efbX - dx, efbY + dy) & 0xFFFFFF00u, c.bl);
        EXPECT_EQ(gx::peekColor(efbX + dx, efbY + dy) & 0xFFFFFF00u, c.br);
    }
    m_adapter->setObjectMatrix(GFXAdapter::Matrix44::identity());
    m_adapter->end2DRender();
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(WiiMaterialTest, MaterialSetUpSteps)
{
    const gx::State& gs = gx::getState();
    Texture* diffuse = runTime(TexturePixFormat::PF_RGBA);
    Texture* alpha = runTime(TexturePixFormat::PF_CMPA);
    GFXMaterialShader_Template tpl;
    tpl.m_blendMode = GFX_BLEND_ADD;
    tpl.m_useSeparateAlpha = 1;
    GFX_MATERIAL m;
    m.setShaderTemplate(&tpl);
    m.m_texSet.m_textureResID[TEXSET_ID_DIFFUSE] = ResourceID(diffuse);
    m.m_texSet.m_textureResID[TEXSET_ID_SEPARATE_ALPHA] = ResourceID(alpha);
    diffuse->m_wrapModeX = GFX_TEXADRESSMODE_MIRROR;
    diffuse->m_wrapModeY = GFX_TEXADRESSMODE_CLAMP;
    // The first UV animation moves texture matrix 0; matrix 1 goes back to identity.
    m.getUVAnim(0).m_uvFlagAnim = GFX_UVANIM::UVANIM_F_TRANS;
    m.getUVAnim(0).m_speedTrans = Vec2d(0.5f, 0.25f);
    m_adapter->m_UVmat[1].setTranslation(Vec3d(3.0f, 3.0f, 0.0f));
    m_adapter->setFrameInfo(10, 1.0f);

    ASSERT_EQ(m_adapter->setGfxMaterial(m), 1);
    EXPECT_EQ(m_adapter->m_drawCallStates.renderingMaterialType, GFX_MAT_DEFAULT);
    EXPECT_EQ(m_adapter->getCurrentBlendingMode(), GFX_BLEND_ADD);
    EXPECT_FALSE(m_adapter->m_UVmat[0] == GFXAdapter::Matrix44::identity());
    EXPECT_TRUE(m_adapter->m_UVmat[1] == GFXAdapter::Matrix44::identity());
    // Diffuse in map 0 with its own address modes, the alpha image in map 1.
    EXPECT_EQ(gs.maps[0].data, diffuse->m_TexObj.data);
    EXPECT_EQ(gs.maps[0].wrapS, gx::Wrap_Mirror);
    EXPECT_EQ(gs.maps[0].wrapT, gx::Wrap_Clamp);
    EXPECT_EQ(gs.maps[1].data, alpha->m_TexObjA.data);
    EXPECT_EQ(m_adapter->m_drawCallStates.useUV2, 1);

    m_adapter->unsetGfxMaterial(m);
    EXPECT_TRUE(m_adapter->m_UVmat[0] == GFXAdapter::Matrix44::identity());
    EXPECT_EQ(gs.indStageCount, 0u);
    EXPECT_EQ(gs.stages[0].texSwap, 0u);

    // The default material goes through the same set-up.
    EXPECT_EQ(m_adapter->setGfxMatDefault(), 1);
    EXPECT_EQ(m_adapter->m_drawCallStates.shouldSkipDrawCall, 0);
    for (ResourceID& id : m.m_texSet.m_textureResID)
        id = ResourceID();
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}
