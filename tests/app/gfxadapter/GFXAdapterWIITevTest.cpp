/*
 * Checks the texture environment stages that the Wii back end programs for a draw. The first three
 * tests follow one path: textures, blend mode, fog and pass are set on a ProbeGFXAdapter_WII,
 * setTev picks a type, finalizeTevSetting turns all of that into stages, and the result is read
 * from the library's state. The last test draws as well, and reads the alpha back from the frame
 * buffer. That state is shared by the whole library and getState gives a live reference, so a
 * comparison with an earlier moment needs a copy.
 */
#include "GFXAdapterWIITestSupport.h"

#include "core/file/Path.h"
#include "engine/display/Texture.h"

#include <cstring>

using namespace QAN;
using QANTest::ProbeGFXAdapter_WII;
using Tev = GFXAdapter_WII::Tev_Type;

namespace
{

class GFXAdapterWIITevTest : public QANTest::GFXAdapterWIIFixture
{
};

// What a case binds before the draw. RgbaWithAlphaTexture puts a plain colour texture on map 0 and
// a second texture on map 1, while Cmpa is one texture whose format alone implies the alpha image.
enum Bound
{
    NoTexture,
    Rgba,
    Cmpa,
    RgbaWithAlphaTexture,
};

struct StageCase
{
    Tev type;
    Bound bound;
    GFX_BLENDMODE blend;
    bool fog;
    bool impostorAlpha;
    u32 stages, generators;
};

TEST_F(GFXAdapterWIITevTest, StageAndGeneratorCountsFollowTheStateAtTheDraw)
{
    using G = GFXAdapter_WII;
    // Fog and the alpha image can share a stage: TEV_TC with an RGBA texture goes from 1 stage to
    // 2 when fog is on, but with a PF_CMPA texture and alpha blending it stays at 2. The impostor
    // alpha pass does add one, as TEV_T goes from 1 to 2 and, with an alpha image, to 3.
    const StageCase cases[] = {
        {G::TEV_TC, Rgba, GFX_BLEND_COPY, false, false, 1, 1},
        {G::TEV_TC, Rgba, GFX_BLEND_COPY, true, false, 2, 1},
        {G::TEV_TC, NoTexture, GFX_BLEND_ALPHA, false, false, 1, 0},
        {G::TEV_TC, Cmpa, GFX_BLEND_ALPHA, false, false, 2, 2},
        {G::TEV_TC, Cmpa, GFX_BLEND_ALPHA, true, false, 2, 2},
        // Blending that reads no source alpha needs no alpha image.
        {G::TEV_TC, Cmpa, GFX_BLEND_COPY, false, false, 1, 1},
        {G::TEV_TC, Cmpa, GFX_BLEND_ADD, false, false, 1, 1},
        {G::TEV_TA, RgbaWithAlphaTexture, GFX_BLEND_ALPHAPREMULT, false, false, 2, 2},
        {G::TEV_TA, Rgba, GFX_BLEND_ALPHA, false, false, 1, 1},
        {G::TEV_T, Rgba, GFX_BLEND_COPY, false, false, 1, 1},
        {G::TEV_T, Rgba, GFX_BLEND_COPY, true, false, 1, 1},
        {G::TEV_T, Rgba, GFX_BLEND_COPY, false, true, 2, 1},
        {G::TEV_T, Cmpa, GFX_BLEND_IALPHA, false, true, 3, 2},
        {G::TEV_C, NoTexture, GFX_BLEND_ALPHA, true, false, 1, 0},
        {G::TEV_AFX_2X, Rgba, GFX_BLEND_COPY, false, false, 2, 2},
        {G::TEV_AFX_BIGBLUR, Rgba, GFX_BLEND_COPY, false, false, 4, 4},
        {G::TEV_AFX_GLOW_COPY, Rgba, GFX_BLEND_COPY, false, false, 2, 2},
        {G::TEV_AFX_GLOW_2X, Rgba, GFX_BLEND_COPY, false, false, 3, 2},
        {G::TEV_AFX_GLOW_2X, Rgba, GFX_BLEND_COPY, false, true, 4, 2},
        {G::TEV_REFRACTION, Cmpa, GFX_BLEND_ALPHA, false, false, 4, 4},
        {G::TEV_MULTI_TEXTURE, Rgba, GFX_BLEND_ALPHA, false, false, 1, 0},
    };
    // No load is issued for these textures. Just the pixel format and the binding matter to the
    // stage set-up, so the format is written by hand.
    Texture rgba(URI(Path("colour.tga")));
    Texture cmpa(URI(Path("colour_and_alpha.tga")));
    cmpa.m_pixFormat = TexturePixFormat::PF_CMPA;
    Texture alpha(URI(Path("alpha.tga")));
    const gx::State& st = gx::getState();
    for (const StageCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << u32(c.type) << " texture " << int(c.bound) << " blend "
                                        << int(c.blend) << " fog " << c.fog << " impostor alpha " << c.impostorAlpha);
        // A new adapter for each case keeps bindings, blend mode and pass of the previous row out
        // of this one.
        ProbeGFXAdapter_WII adapter;
        adapter.bindTexture(0, c.bound == NoTexture ? nullptr : c.bound == Cmpa ? &cmpa : &rgba);
        adapter.bindTexture(1, c.bound == RgbaWithAlphaTexture ? &alpha : nullptr);
        adapter.setSeparateAlphaTex(c.bound == RgbaWithAlphaTexture);
        adapter.setRTPass(c.impostorAlpha ? GFXAdapter_WII::RT_PASS_ALPHA : GFXAdapter_WII::RT_PASS_COLOR);
        adapter.setAlphaBlend(c.blend);
        // The first channel is alpha, and it alone differs between the fog and no-fog rows: alpha
        // 0 has to switch fog off even though the colour is not black.
        adapter.setFogColor(Color(c.fog ? 0.5f : 0.0f, 0.2f, 0.4f, 0.6f));
        adapter.m_drawCallStates.renderingMaterialType = GFX_MAT_DEFAULT;
        adapter.setTev(c.type);
        adapter.finalizeTevSetting();
        EXPECT_EQ(st.tevStageCount, c.stages);
        EXPECT_EQ(st.texGenCount, c.generators);

        // Coordinate 0 always goes through the first texture matrix.
        EXPECT_EQ(st.texGens[0].matrix, 0u);
        EXPECT_EQ(st.texGens[0].source, gx::TexGenSrc_Tex0);
        // The after-effect types also reach two generators, for purposes other than an alpha
        // image, so the checks on the second coordinate are limited to these three types.
        const bool textureType = c.type == G::TEV_TC || c.type == G::TEV_TA || c.type == G::TEV_T;
        if (textureType && c.generators == 2)
        {
            // The alpha image is read through the second coordinate, with
            // alpha taken from its green channel.
            EXPECT_EQ(st.texGens[1].matrix, 1u);
            EXPECT_EQ(st.stages[1].coord, 1u);
            EXPECT_EQ(st.stages[1].map, 1u);
            EXPECT_EQ(st.stages[1].texSwap, 1u);
        }
        if ((c.type == G::TEV_TC || c.type == G::TEV_TA) && c.generators == 1 && c.fog)
        {
            // The fog stage reads the same texture as the first.
            EXPECT_EQ(st.stages[1].coord, 0u);
            EXPECT_EQ(st.stages[1].map, 0u);
            EXPECT_EQ(st.stages[1].texSwap, 0u);
            // The combiner mixes its inputs a and b by c. With the fog register's colour as b and
            // its alpha as c, fog alpha 0.5 gives half texture colour and half fog colour.
            EXPECT_EQ(st.stages[1].colorIn[1], gx::CC_C0);
            EXPECT_EQ(st.stages[1].colorIn[2], gx::CC_A0);
        }
        if (c.impostorAlpha)
        {
            // The extra stage comes last and moves the alpha made so far into the colour, without
            // reading a texture. For TEV_T with an RGBA texture that is stage 1 of 2.
            const gx::TevStageState& last = st.stages[c.stages - 1];
            EXPECT_EQ(last.colorIn[0], gx::CC_APrev);
            EXPECT_EQ(last.colorIn[3], gx::CC_Zero);
            EXPECT_EQ(last.alphaIn[0], gx::CA_APrev);
            EXPECT_EQ(last.map, gx::TEX_MAP_NONE);
        }
        if (c.type == G::TEV_REFRACTION)
        {
            EXPECT_EQ(st.indStageCount, 1u);
            EXPECT_TRUE(st.stages[2].indirect);
            EXPECT_EQ(st.stages[1].map, 1u);
            EXPECT_EQ(st.stages[3].texSwap, 2u);
        }
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(GFXAdapterWIITevTest, ColoursLoadAsBytesOfTwoHundredFiftySixSteps)
{
    // A channel is scaled by 256 and clamped, not scaled by 255: 0.25 gives 64 and 0.5 gives 128,
    // where 255 steps would give 63.75 and 127.5. 1.0 would reach 256 and is held at 255; values
    // below 0 end at 0.
    const struct
    {
        f32 channel;
        u8 byte;
    } bytes[] = {{1.0f, 255}, {0.5f, 128}, {0.0f, 0}, {0.25f, 64}, {0.999f, 255}, {-0.5f, 0}, {3.0f, 255}};
    for (const auto& b : bytes)
        EXPECT_EQ(GFXAdapter_WII::colorChannelToByte(b.channel), b.byte) << b.channel;

    ProbeGFXAdapter_WII adapter;
    adapter.setGlobalColor(Color(0.25f, 1.0f, 0.5f, 0.0f));
    adapter.setFogColor(Color(0.5f, 0.75f, 1.0f, 0.125f));
    adapter.setTev(GFXAdapter_WII::TEV_TC);
    adapter.finalizeTevSetting();
    const gx::State& st = gx::getState();
    // Color takes alpha first, the library's word has it last: alpha 0.25, red 1.0, green 0.5,
    // blue 0 become FF 80 00 40.
    EXPECT_EQ(st.ambient, 0xFF800040u);
    EXPECT_EQ(st.material, 0xFFFFFFFFu);
    // The register order is red, green, blue, alpha, so the fog's leading 0.5 arrives last as 128.
    const s16 fog[4] = {192, 255, 32, 128};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(st.tevRegs[gx::Reg_0][i], fog[i]) << i;
}

TEST_F(GFXAdapterWIITevTest, SkipAndMultiTextureMaterialsLeaveTheProgrammedStagesAlone)
{
    ProbeGFXAdapter_WII adapter;
    Texture rgba(URI(Path("colour.tga")));
    adapter.bindTexture(0, &rgba);
    adapter.setGlobalColor(Color::white());
    adapter.setFogColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    adapter.setTev(GFXAdapter_WII::TEV_TC);
    adapter.finalizeTevSetting();
    // A copy, not a reference: the state read later is the same object and would always equal
    // itself.
    const gx::State before = gx::getState();
    // Two stages prove that fog was programmed. With fog off below, a set-up that did run would
    // drop to one stage and be noticed.
    ASSERT_EQ(before.tevStageCount, 2u);

    adapter.setGlobalColor(Color(0.5f, 0.5f, 0.5f, 0.5f));
    adapter.disableFog();
    adapter.setTev(GFXAdapter_WII::TEV_SKIP);
    EXPECT_EQ(adapter.getCurrentTevType(), GFXAdapter_WII::TEV_SKIP);
    adapter.finalizeTevSetting();
    const gx::State& after = gx::getState();
    EXPECT_EQ(after.tevStageCount, before.tevStageCount);
    EXPECT_EQ(after.texGenCount, before.texGenCount);
    EXPECT_EQ(after.ambient, before.ambient);
    EXPECT_EQ(std::memcmp(after.tevRegs, before.tevRegs, sizeof(before.tevRegs)), 0);
    EXPECT_EQ(std::memcmp(after.stages, before.stages, sizeof(before.stages)), 0);

    adapter.setTev(GFXAdapter_WII::TEV_TC);
    // Read after setTev, so the comparison covers finalizeTevSetting alone. This time the material
    // type, not the stage type, has to hold it back; the ambient colour must still be the earlier
    // white although the global colour is now half grey.
    const u32 stages = gx::getState().tevStageCount;
    adapter.m_drawCallStates.renderingMaterialType = GFX_MAT_MULTI_TEXTURE;
    adapter.finalizeTevSetting();
    EXPECT_EQ(gx::getState().ambient, before.ambient);
    EXPECT_EQ(gx::getState().tevStageCount, stages);
}

// A uniform 4 x 4 texel image in the library's RGBA8 tiles.
struct UniformTexture
{
    explicit UniformTexture(u8 r, u8 g, u8 b, u8 a)
    {
        // An RGBA8 tile is 64 bytes: sixteen alpha and red pairs, then sixteen green and blue
        // pairs. Texel 3 has alpha and red at 6 and 7, green and blue at 38 and 39.
        for (u32 i = 0; i < 16; ++i)
        {
            texels[2 * i] = a;
            texels[2 * i + 1] = r;
            texels[32 + 2 * i] = g;
            texels[32 + 2 * i + 1] = b;
        }
        gx::initTexObject(object, texels, sizeof(texels), 4, 4, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat,
                          false);
    }
    // Texture data must start on a 32-byte boundary. The object refers to this array, so the
    // structure has to stay in place and alive while it is drawn.
    alignas(32) u8 texels[64];
    gx::TexObject object;
};

// White texture, white vertices blended by source alpha over black: what
// lands in the frame buffer is the alpha the stages produced.
u32 drawBlendedByAlpha(ProbeGFXAdapter_WII& adapter)
{
    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    adapter.setVertexFormat(7);
    adapter.setAlphaBlend(GFX_BLEND_ALPHA);
    // Run for each draw, because the bound texture's format and the blend mode decide whether the
    // alpha image is read.
    adapter.finalizeTevSetting();
    gx::begin(gx::Primitive_Triangles, 3);
    const f32 corners[3][2] = {{-10.0f, -10.0f}, {650.0f, -10.0f}, {320.0f, 470.0f}};
    for (const auto& p : corners)
    {
        gx::vertexPosition(p[0], p[1]);
        gx::vertexColor(0xFFFFFFFFu);
        gx::vertexTexCoord(0.5f, 0.5f);
    }
    gx::end();
    // The top byte is red. White weighted by alpha 64 over black leaves 64 there.
    return gx::peekColor(320, 228) >> 24;
}

TEST_F(GFXAdapterWIITevTest, SeparateAlphaImageGivesTheDrawsAlphaFromItsGreenChannel)
{
    ProbeGFXAdapter_WII adapter;
    adapter.setResolution(640, 456);
    ASSERT_TRUE(adapter.init());
    adapter.LockRendering();
    adapter.setUpPixelSpace();

    UniformTexture colour(255, 255, 255, 255);
    // Just the green channel holds 64. Taking red or blue would give 0, and taking alpha would
    // give 255.
    UniformTexture alphaImage(0, 64, 0, 255);
    gx::loadTexObject(colour.object, 0);
    gx::loadTexObject(alphaImage.object, 1);
    Texture rgba(URI(Path("colour.tga")));
    Texture cmpa(URI(Path("colour_and_alpha.tga")));
    cmpa.m_pixFormat = TexturePixFormat::PF_CMPA;

    adapter.bindTexture(0, &rgba);
    // The alpha image is already in map 1 here, yet a plain RGBA texture must ignore it and stay
    // at 255.
    EXPECT_EQ(drawBlendedByAlpha(adapter), 255u);
    adapter.bindTexture(0, &cmpa);
    EXPECT_NEAR(f32(drawBlendedByAlpha(adapter)), 64.0f, 1.0f);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    adapter.UnlockRendering();
}

} // namespace
