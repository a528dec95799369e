#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"

#include "engine/display/Texture.h"

namespace QAN
{

namespace gfxwii_tev
{
using namespace gx;

// Swap tables loaded at start-up: 0 as read, 1 alpha from green, 2 green and
// red exchanged with alpha from blue, 3 alpha from red.
constexpr u32 Swap0 = 0;
constexpr u32 Swap1 = 1;
constexpr u32 Swap2 = 2;

// A stage that adds without bias at scale 1, clamped, into the previous
// result: the arithmetic of every stage below unless it says otherwise.
void stage(u32 s, u32 coord, u32 map, RasterChannel channel, TevColorArg ca, TevColorArg cb, TevColorArg cc,
           TevColorArg cd, TevAlphaArg aa, TevAlphaArg ab, TevAlphaArg ac, TevAlphaArg ad,
           TevScale colorScale = Scale_1)
{
    setTevOrder(s, coord, map, channel);
    setTevColorIn(s, ca, cb, cc, cd);
    setTevAlphaIn(s, aa, ab, ac, ad);
    setTevColorOp(s, TevOp_Add, Bias_Zero, colorScale, true, Reg_Prev);
    setTevAlphaOp(s, TevOp_Add, Bias_Zero, Scale_1, true, Reg_Prev);
    setTevSwapMode(s, Swap0, Swap0);
    setTevIndirect(s, false);
}

// Texture x rasterised colour, then a stage that blends toward the fog
// colour (register 0) by its strength and may bring a separate alpha image.
void textureTimesColor()
{
    stage(0, 0, 0, Channel_Color0, CC_Zero, CC_RasC, CC_TexC, CC_Zero, CA_Zero, CA_RasA, CA_TexA, CA_Zero);
    stage(1, 1, 1, Channel_Color0, CC_CPrev, CC_C0, CC_A0, CC_Zero, CA_Zero, CA_RasA, CA_TexA, CA_Zero);
    setTevSwapMode(1, Swap0, Swap1);
}

void glowCopy()
{
    setTexCoordGen(0, TexGen_Mtx2x4, TexGenSrc_Tex0, TEX_MATRIX_IDENTITY);
    setTexCoordGen(1, TexGen_Mtx2x4, TexGenSource(TexGenSrc_Tex0 + 1), TEX_MATRIX_IDENTITY);
    stage(0, 0, 0, Channel_Color0, CC_Zero, CC_Zero, CC_Zero, CC_TexC, CA_Zero, CA_Zero, CA_Zero, CA_RasA);
    stage(1, 1, 2, Channel_None, CC_Zero, CC_TexC, CC_APrev, CC_CPrev, CA_Zero, CA_Zero, CA_Zero, CA_Zero);
}

void loadTexMatrix(const GFXAdapter::Matrix44& matrix, u32 slot)
{
    f32 m[3][4];
    GFXAdapter_WII::MATRIXconvert4x4TOWii(matrix, m);
    loadTextureMatrix(m, slot);
}
} // namespace gfxwii_tev

u8 GFXAdapter_WII::colorChannelToByte(f32 channel)
{
    // 256, not 255: 0.5 gives 128 and 1.0 still saturates to 255.
    const f32 scaled = channel * 256.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : u8(scaled);
}

u32 GFXAdapter_WII::colorToRGBA8(const Color& color)
{
    return (u32(colorChannelToByte(color.getRed())) << 24) | (u32(colorChannelToByte(color.getGreen())) << 16) |
           (u32(colorChannelToByte(color.getBlue())) << 8) | u32(colorChannelToByte(color.getAlpha()));
}

GFXAdapter_WII::Tev_Type GFXAdapter_WII::MeshType_TO_TevType(u32 vertexFormat)
{
    switch (vertexFormat)
    {
    case 3: return TEV_C;
    case 5: return TEV_T;
    case 0x4005: return TEV_TA;
    default: return TEV_TC;
    }
}

void GFXAdapter_WII::setTevChannel(u32 channels, bool lighting, gx::ColorSource material)
{
    gx::setChannelCount(channels);
    gx::setChannelControl(lighting, gx::Source_Register, material);
}

void GFXAdapter_WII::setTev(Tev_Type type)
{
    using namespace gx;
    using gfxwii_tev::stage;
    m_CurrentTevType = type;
    switch (type)
    {
    case TEV_TC:
        setTevChannel(1, true, Source_Vertex);
        gfxwii_tev::textureTimesColor();
        break;
    case TEV_TA:
        setTevChannel(1, true, Source_Register);
        gfxwii_tev::textureTimesColor();
        break;
    case TEV_T:
        setTevChannel(0, false, Source_Register);
        stage(0, 0, 0, Channel_None, CC_TexC, CC_C0, CC_A0, CC_Zero, CA_TexA, CA_Zero, CA_Zero, CA_Zero);
        stage(1, 1, 1, Channel_None, CC_CPrev, CC_Zero, CC_Zero, CC_Zero, CA_TexA, CA_Zero, CA_Zero, CA_Zero);
        setTevSwapMode(1, gfxwii_tev::Swap0, gfxwii_tev::Swap1);
        break;
    case TEV_C:
        setTevChannel(1, true, Source_Vertex);
        stage(0, TEX_COORD_NONE, TEX_MAP_NONE, Channel_Color0, CC_RasC, CC_C0, CC_A0, CC_Zero, CA_RasA, CA_Zero,
              CA_Zero, CA_Zero);
        break;
    case TEV_AFX_2X:
        setTevChannel(0, false, Source_Register);
        setTexCoordGen(1, TexGen_Mtx2x4, TexGenSource(TexGenSrc_Tex0 + 1), TEX_MATRIX_IDENTITY);
        stage(0, 0, 0, Channel_None, CC_Zero, CC_Zero, CC_Zero, CC_TexC, CA_Zero, CA_Zero, CA_Zero, CA_Zero);
        stage(1, 1, 2, Channel_None, CC_Zero, CC_CPrev, CC_TexC, CC_Zero, CA_Zero, CA_Zero, CA_Zero, CA_Zero, Scale_2);
        break;
    case TEV_AFX_BIGBLUR:
    {
        setTevChannel(0, false, Source_Register);
        // Four taps of one texture, each through its own offset matrix; the
        // running blends by 1/2, 3/8 and 1/4 weight them equally.
        const KonstSel colorWeight[4] = {KSel_1, KSel_1_2, KSel_3_8, KSel_1_4};
        const KonstSel alphaWeight[4] = {KSel_1, KSel_1, KSel_3_8, KSel_1};
        for (u32 n = 0; n < 4; ++n)
        {
            setTexCoordGen(n, TexGen_Mtx2x4, TexGenSrc_Tex0, n);
            if (n == 0)
                stage(0, 0, 0, Channel_None, CC_Zero, CC_TexC, CC_One, CC_Zero, CA_Zero, CA_Zero, CA_Zero, CA_Konst);
            else
                stage(n, n, 0, Channel_None, CC_CPrev, CC_TexC, CC_Konst, CC_Zero, CA_Zero, CA_Zero, CA_Zero,
                      CA_Konst);
            setTevKonstColorSel(n, colorWeight[n]);
            setTevKonstAlphaSel(n, alphaWeight[n]);
        }
        break;
    }
    case TEV_AFX_GLOW_COPY:
        setTevChannel(1, true, Source_Vertex);
        gfxwii_tev::glowCopy();
        break;
    case TEV_AFX_GLOW_2X:
        setTevChannel(1, true, Source_Vertex);
        gfxwii_tev::glowCopy();
        stage(2, 0, 0, Channel_Color0, CC_Zero, CC_TexC, CC_CPrev, CC_CPrev, CA_Zero, CA_Zero, CA_Zero, CA_Zero,
              Scale_2);
        break;
    case TEV_REFRACTION:
        setTevChannel(0, false, Source_Register);
        setIndTexOrder(3, 4);
        setTexCoordGen(2, TexGen_Mtx3x4, TexGenSrc_Position, 1);
        setTexCoordGen(3, TexGen_Mtx3x4, TexGenSource(TexGenSrc_Tex0 + 1), 0);
        stage(0, 0, 0, Channel_None, CC_Zero, CC_Zero, CC_Zero, CC_TexC, CA_Zero, CA_Zero, CA_Zero, CA_TexA);
        stage(1, 1, 1, Channel_None, CC_Zero, CC_Zero, CC_Zero, CC_CPrev, CA_Zero, CA_Zero, CA_Zero, CA_TexA);
        // The background seen through the indirect offsets, blended toward
        // the refracting texture by its alpha.
        stage(2, 2, 2, Channel_None, CC_TexC, CC_CPrev, CC_APrev, CC_Zero, CA_Zero, CA_Zero, CA_Zero, CA_APrev);
        setTevIndirect(2, true);
        stage(3, 3, 3, Channel_None, CC_Zero, CC_Zero, CC_Zero, CC_CPrev, CA_Zero, CA_Zero, CA_Zero, CA_TexA);
        break;
    default: break;
    }
}

void GFXAdapter_WII::finalizeTevSetting()
{
    using namespace gx;
    const Tev_Type type = m_CurrentTevType;
    if (m_drawCallStates.renderingMaterialType == GFX_MAT_MULTI_TEXTURE || type == TEV_SKIP)
        return;

    setChannelAmbient(colorToRGBA8(getGFXGlobalColor()));
    setChannelMaterial(0xFFFFFFFFu);
    // Stages that blend by A0 mix the fog colour in by its strength.
    setTevColor(Reg_0, colorToRGBA8(m_colorFog));

    const Texture* colorMap = m_Texture[0];
    const bool separateAlpha =
        colorMap && useSrcAlphaForBlend(mu_CurrentBlendingMode) &&
        (colorMap->m_pixFormat == TexturePixFormat::PF_CMPA || (m_useSeparateAlphaTex && m_Texture[1]));
    u32 stages = 1;
    u32 generators = 0;
    switch (type)
    {
    case TEV_TC:
    case TEV_TA:
        if (colorMap)
            generators = 1;
        if (separateAlpha)
        {
            stages = 2;
            generators = 2;
            setTevOrder(1, 1, 1, Channel_Color0);
            setTevSwapMode(1, gfxwii_tev::Swap0, gfxwii_tev::Swap1);
        }
        if (stages == 1 && m_useFog)
        {
            // The second stage only blends toward the fog colour; its alpha
            // reads the same texture as the first.
            setTevOrder(1, 0, 0, Channel_Color0);
            setTevSwapMode(1, gfxwii_tev::Swap0, gfxwii_tev::Swap0);
            stages = 2;
        }
        break;
    case TEV_T:
        if (colorMap)
            generators = 1;
        if (separateAlpha)
        {
            stages = 2;
            generators = 2;
        }
        break;
    case TEV_AFX_2X:
        stages = 2;
        generators = 2;
        break;
    case TEV_AFX_BIGBLUR:
        stages = 4;
        generators = 4;
        break;
    case TEV_AFX_GLOW_COPY:
        stages = 2;
        generators = 2;
        break;
    case TEV_AFX_GLOW_2X:
        stages = 3;
        generators = 2;
        break;
    case TEV_REFRACTION:
        setIndStageCount(1);
        stages = 4;
        generators = 4;
        if (colorMap)
        {
            if (colorMap->m_pixFormat == TexturePixFormat::PF_CMPA)
            {
                setTevOrder(1, 1, 1, Channel_None);
                setTevSwapMode(1, gfxwii_tev::Swap0, gfxwii_tev::Swap1);
            }
            else
            {
                setTevOrder(1, 0, 0, Channel_None);
                setTevSwapMode(1, gfxwii_tev::Swap0, gfxwii_tev::Swap0);
            }
        }
        setTevSwapMode(3, gfxwii_tev::Swap0, gfxwii_tev::Swap2);
        break;
    default: break;
    }

    if (m_CurrentRTPass == RT_PASS_ALPHA)
    {
        // Impostor alpha pass: the result's alpha written out as grey.
        gfxwii_tev::stage(stages, TEX_COORD_NONE, TEX_MAP_NONE, Channel_None, CC_APrev, CC_Zero, CC_Zero, CC_Zero,
                          CA_APrev, CA_Zero, CA_Zero, CA_Zero);
        ++stages;
    }

    gfxwii_tev::loadTexMatrix(m_UVmat[0], 0);
    setTexCoordGen(0, TexGen_Mtx3x4, TexGenSrc_Tex0, 0);
    const bool textureTypes = type == TEV_TC || type == TEV_TA || type == TEV_T;
    if (textureTypes && m_meshHasSecondUV)
    {
        // Two coordinate sets: the second addresses the frame's sub-images
        // and is never animated. With an alpha image, that image draws the
        // frame and the colour image fills the whole shape through the
        // first set and its animation; without one, the colour image is the
        // frame.
        const TexGenSource second = TexGenSource(TexGenSrc_Tex0 + 1);
        if (separateAlpha)
            setTexCoordGen(1, TexGen_Mtx3x4, second, TEX_MATRIX_IDENTITY);
        else
            setTexCoordGen(0, TexGen_Mtx3x4, second, TEX_MATRIX_IDENTITY);
    }
    else if (textureTypes && separateAlpha)
    {
        // The alpha image follows the colour image's animation.
        gfxwii_tev::loadTexMatrix(m_UVmat[0], 1);
        setTexCoordGen(1, TexGen_Mtx3x4, TexGenSrc_Tex0, 1);
    }
    else if (type > TEV_T)
    {
        gfxwii_tev::loadTexMatrix(m_UVmat[1], 1);
        setTexCoordGen(1, TexGen_Mtx3x4, TexGenSrc_Tex0, 1);
    }

    setTevStageCount(stages);
    setTexGenCount(generators);
}

} // namespace QAN
