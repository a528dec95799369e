// One frame of the console back end's quads compared with a reference
// picture: an untextured screen quad, a textured sprite, a rotated world quad
// and a sprite with a two-layer material (an alpha-blended layer over a CMPR
// one), textures cooked by the texture cooker. The reference was made by this
// back end and checked by eye; set QK_WII_UPDATE_GOLDEN=1 to write it again
// after an intended change.

#include "WiiTextureSupport.h"

#include "engine/display/Primitives/Quad3DPrim.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceID.h"
#include "platform/gx/GxTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace QAN;
using namespace WiiTextureTest;

namespace
{
// A ring: opaque colour inside, transparent outside and in the middle.
QANTools::TexCookPicture ringPicture(u32 side)
{
    QANTools::TexCookPicture p;
    p.width = p.height = side;
    p.rgba.resize(size_t(side) * side * 4);
    const f32 c = f32(side) / 2.0f - 0.5f;
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; ++x)
        {
            const f32 dx = f32(x) - c, dy = f32(y) - c;
            const f32 r = std::sqrt(dx * dx + dy * dy) / (f32(side) / 2.0f);
            u8* px = &p.rgba[(size_t(y) * side + x) * 4];
            px[0] = 255;
            px[1] = u8(x * 4);
            px[2] = 40;
            px[3] = r > 0.45f && r < 0.9f ? 255 : 0;
        }
    return p;
}
} // namespace

TEST_F(WiiFixture, GoldenQuadsFrame)
{
    QANTools::TexCookOptions rgba;
    QANTools::TexCookOptions cmpr;
    cmpr.format = QANTools::TexCookFormat::CMPR;
    Texture* ramp = load("ramp.tga", cooked(rampPicture(64, 64), rgba));
    Texture* rampCmpr = load("rampc.tga", cooked(rampPicture(64, 64), cmpr));
    Texture* ring = load("ring.tga", cooked(ringPicture(64), rgba));

    m_adapter->setResolution(640, 456);
    m_adapter->setGlobalColor(Color::white());
    m_adapter->init2DRender();
    gx::setZMode(false, gx::Compare_Always, false);
    gx::clearEfb(0x202020FF, gx::DEPTH_MAX);

    m_adapter->drawScreenQuad(20, 20, 200, 100, 0.5f, 0x3366CCFF, 1);
    m_adapter->drawQuad2D(260, 40, 128, 128, 0.5f, 0.0f, Vec2d(0, 0), 0xFFFFFFFF, ramp, nullptr, nullptr);

    Quad3DPrim quad;
    quad.m_pos = Vec3d(520.0f, 300.0f, 0.0f);
    quad.m_size = Vec2d(140.0f, 80.0f);
    quad.m_rotation = Vec3d(0.0f, 0.0f, 0.5f);
    quad.m_blendMode = GFX_BLEND_COPY;
    quad.m_color = 0xFFC0C0FF;
    m_adapter->SetTexture(0, ramp, 1);
    m_adapter->draw3DQuad(&quad);
    m_adapter->setObjectMatrix(GFXAdapter::Matrix44::identity());

    GFXMaterialShader_Template tpl;
    tpl.m_matType = GFX_MAT_MULTI_TEXTURE;
    tpl.m_blendMode = GFX_BLEND_COPY;
    GFX_MATERIAL material;
    material.setShaderTemplate(&tpl);
    material.initLocalParamsIfNeeded();
    material.m_localParams->m_blendLayer[0] = GFX_BLEND_ALPHA;
    for (int i = 0; i < 2; ++i)
    {
        MaterialLayer& layer = material.getLayer(i);
        layer.m_enabled = 1;
        layer.m_TextureUsage = GFX_TEXTURE_USAGE_ENTIRE_TEXTURE;
        layer.m_color = Color::white();
    }
    material.m_texSet.m_textureResID[TEXSET_ID_DIFFUSE] = ResourceID(rampCmpr);
    material.m_texSet.m_textureResID[TEXSET_ID_DIFFUSE_2] = ResourceID(ring);
    m_adapter->m_curPassType = GFX_ZLIST_PASS_2D;
    ASSERT_EQ(m_adapter->setGfxMaterial(material), 1);
    m_adapter->drawScreenQuad(60, 200, 160, 160, 0.5f, 0xFFFFFFFF, 0);
    m_adapter->unsetGfxMaterial(material);
    for (ResourceID& id : material.m_texSet.m_textureResID)
        id = ResourceID();
    m_adapter->end2DRender();
    EXPECT_EQ(gx::getMisuseCount(), 0u);

    expectEfbMatchesGolden(QK_WII_GOLDEN_DIR, m_data.path(), "quads.png");
}
