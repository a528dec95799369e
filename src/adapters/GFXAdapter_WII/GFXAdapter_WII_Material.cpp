// Materials on the console back end: whether a material draws in the pass,
// its UV animations, blending and textures, and the texture-stage chain of
// multi-texture materials (up to four layers blended one over the other).

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "engine/display/Texture.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

namespace gfxwii_material
{
// Translates a GFX_MATERIAL into graphics state ahead of a draw: setGfxMaterial settles the pass,
// blending, masks and texture maps, and unsetGfxMaterial puts part of that state back after the
// draw. A multi-texture material branches off to setMaterial_MultiTexture, which packs the used
// layers and hands each to setMaterial_MultiTexture_Layer. A _sLayerTevData carries the next free
// stage, coordinate and map from one layer to the next. Each layer is computed in Reg_Prev and
// then blended into Reg_1, which a last stage multiplies by the rasterised colour.
const TextureSetSubID kLayerSlots[4] = {TEXSET_ID_DIFFUSE, TEXSET_ID_DIFFUSE_2, TEXSET_ID_DIFFUSE_3,
                                        TEXSET_ID_DIFFUSE_4};

// Stage settings outlive a draw, so a stage that wants no indirect offset and no channel swap must
// say so, or it would keep what an earlier material left there.
void directStage(u32 stage, u32 coord, u32 map, gx::RasterChannel channel)
{
    gx::setTevIndirect(stage, false);
    gx::setTevSwapMode(stage, 0, 0);
    gx::setTevOrder(stage, coord, map, channel);
}

// With add, zero bias and scale 1, a stage yields d + (1 - c) * a + c * b. The clamp keeps the
// result between 0 and 1, so a later stage can take it as any of its inputs.
void colourIn(u32 stage, gx::TevColorArg a, gx::TevColorArg b, gx::TevColorArg c, gx::TevColorArg d, gx::TevReg out)
{
    gx::setTevColorIn(stage, a, b, c, d);
    gx::setTevColorOp(stage, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, out);
}

// The alpha half of a stage, with the same formula as colourIn. The two halves are set
// independently, so a stage needs both calls.
void alphaIn(u32 stage, gx::TevAlphaArg a, gx::TevAlphaArg b, gx::TevAlphaArg c, gx::TevAlphaArg d, gx::TevReg out)
{
    gx::setTevAlphaIn(stage, a, b, c, d);
    gx::setTevAlphaOp(stage, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, out);
}
} // namespace gfxwii_material

// Returns 1 when the caller should draw. drawMeshWith pairs only a nonzero result with
// unsetGfxMaterial, so the early exit for a material of another pass changes nothing but the skip
// flag.
int GFXAdapter_WII::setGfxMaterial(const GFX_MATERIAL& material)
{
    if (!isCurrentPassMaterial(material))
    {
        m_drawCallStates.shouldSkipDrawCall = 1;
        return 0;
    }
    m_drawCallStates.shouldSkipDrawCall = 0;
    m_drawCallStates.useSelfIllum = 0;
    switch (material.m_materialType)
    {
    case GFX_MAT_REFRACTION:
    case GFX_MAT_FRIEZEOVERLAY:
    case GFX_MAT_REFLECTION:
    case GFX_MAT_FLUID: m_drawCallStates.renderingMaterialType = material.m_materialType; break;
    case GFX_MAT_ALPHAFADE:
    {
        const GFX_MaterialParams& params = material.getMatParams();
        applyAlphaFade(params.m_fparams[0], params.m_fparams[1], params.m_fparams[2], params.m_iparams[0]);
        m_drawCallStates.renderingMaterialType = GFX_MAT_ALPHAFADE;
        break;
    }
    // Leaves before the UV, blend, pass and texture code below: setMaterial_MultiTexture sets its
    // own versions of these.
    case GFX_MAT_MULTI_TEXTURE:
    {
        const bool set = setMaterial_MultiTexture(material);
        m_drawCallStates.renderingMaterialType = GFX_MAT_MULTI_TEXTURE;
        return set ? 1 : 0;
    }
    default: m_drawCallStates.renderingMaterialType = GFX_MAT_DEFAULT; break;
    }

    // Both matrices are written on every call, animated or reset, so an animation of the previous
    // material cannot carry over.
    for (u32 i = 0; i < 2; ++i)
    {
        const GFX_UVANIM& anim = material.m_uvAnim[i];
        if (anim.m_uvFlagAnim != 0)
        {
            Matrix44 uv;
            computeUVAnim(&anim, uv);
            setUVMatrix(i, uv);
        }
        else
            resetUVAnim(i);
    }

    setAlphaBlend(material.m_blendMode);

    // In the depth pre-pass the colour mask, alpha test and offscreen mode stay as they were; the
    // blend mode and the textures are still set.
    if (m_curPassType != GFX_ZLIST_PASS_ZPREPASS)
    {
        // The starting mask for the branches below. The reflection branch and the one for mode 2
        // keep it, while an ordinary material ends with colorMask(1, 0).
        colorMask(1, 1);
        setAlphaTest(material.getAlphaTest());
        setAlphaRef(material.getAlphaRef());
        if (m_curPassType == GFX_ZLIST_PASS_REFLECTION && m_useReflection)
            setOffscreenPassMode(1);
        else if (m_curPassType == GFX_ZLIST_PASS_FLUID)
        {
            setOffscreenPassMode(1);
            colorMask(1, 1);
            const GFX_MaterialParams& params = material.getMatParams();
            m_fluidSimuInfo.m_useGlow = params.m_iparams[0];
            m_fluidSimuInfo.m_glowSize = params.m_fparams[0];
        }
        else if (material.m_materialType == GFX_MAT_REFRACTION)
        {
            // Sticky: from here on, materials that reach the later branch use offscreen mode 2, so
            // the order in which materials are set matters.
            m_frameHaveRefractionPass = 1;
            setOffscreenPassMode(1);
            // Outside the refraction pass a refraction material writes with mask (0, 1); inside
            // it, the (1, 1) set above stands.
            if (m_curPassType != GFX_ZLIST_PASS_REFRACTION)
                colorMask(0, 1);
        }
        else if (m_frameHaveRefractionPass)
            setOffscreenPassMode(2);
        else if (m_strSceenshotResquest)
        {
            setOffscreenPassMode(1);
            colorMask(1, 1);
        }
        else
        {
            setOffscreenPassMode(0);
            colorMask(1, 0);
        }
    }

    // The resource ID is checked before the texture is fetched. Without a diffuse texture the maps
    // are left alone and the method still returns 1, so untextured geometry is drawn.
    Texture* diffuse = material.getTextureResID(TEXSET_ID_DIFFUSE).isValid() ? material.getTexture(TEXSET_ID_DIFFUSE)
                                                                             : nullptr;
    if (diffuse)
    {
        setTextureAdressingMode(0, GFX_TEXADRESSMODE(diffuse->m_wrapModeX), GFX_TEXADRESSMODE(diffuse->m_wrapModeY));
        SetTexture(0, diffuse, 1);
        if (material.useSeparateAlpha())
        {
            // The separate alpha image takes map 1, next to the diffuse on map 0; both flags tell
            // the later stage setup about it.
            setSeparateAlphaTexture(1, material.getTexture(TEXSET_ID_SEPARATE_ALPHA), 1);
            m_useSeparateAlphaTex = 1;
            m_drawCallStates.useUV2 = 1;
        }
    }
    return 1;
}

void GFXAdapter_WII::unsetGfxMaterial(const GFX_MATERIAL&)
{
    // Four resets rather than two, because multi-texture layers use UV matrices 0 to 3.
    for (u32 stage = 0; stage < 4; ++stage)
        resetUVAnim(stage);
    m_drawCallStates.renderingMaterialType = GFX_MAT_DEFAULT;
    m_useSeparateAlphaTex = 0;
    gx::setIndStageCount(0);
    // A first layer that reads its alpha from red leaves swap table 3 on stage 0; this puts table
    // 0 back.
    gx::setTevSwapMode(0, 0, 0);
}

// Looks at the diffuse slot alone. drawMeshWith asks this before setGfxMaterial and skips the
// element on false when the vertex format has texture coordinates.
bool GFXAdapter_WII::matHasValidTexture(const GFX_MATERIAL& material) const
{
    return material.getTextureResID(TEXSET_ID_DIFFUSE).isValid();
}

bool GFXAdapter_WII::setMaterial_MultiTexture(const GFX_MATERIAL& material)
{
    using namespace gfxwii_material;
    // Used layers packed to the front, each with its blend against those before.
    struct UsedLayer
    {
        const MaterialLayer* layer;
        Texture* texture;
        GFX_BLENDMODE blend;
    };
    UsedLayer used[4];
    u32 count = 0;
    for (int i = 0; i < 4; ++i)
    {
        const MaterialLayer& layer = material.getLayer(i);
        Texture* texture = material.getTexture(kLayerSlots[i]);
        if (!layer.m_enabled || !texture)
            continue;
        // Blend i - 1 joins slot i to what lies before it, so it follows the slot and not the
        // packed position. With slots 0, 2 and 3 in use, the blends are GFX_BLEND_UNKNOWN,
        // getBlendLayer(1) and getBlendLayer(2).
        const GFX_BLENDMODE blend = i == 0 ? GFX_BLEND_UNKNOWN : material.getBlendLayer(i - 1);
        used[count++] = {&layer, texture, blend};
    }

    _sLayerTevData data;
    // Nothing has been accumulated yet, so the first layer blends against zero; after it the
    // inputs switch to register 1, where regOut puts each result.
    data.colorRegIn = gx::CC_Zero;
    data.alphaRegIn = gx::CA_Zero;
    data.regOut = gx::Reg_1;
    data.crtSampler = 0;
    data.crtTevStage = 0;
    data.crtTexGen = 0;
    for (u32 n = 0; n < count; ++n)
    {
        data.crtLayer = n;
        data.blendMode = used[n].blend;
        if (!setMaterial_MultiTexture_Layer(used[n].layer, used[n].texture, data, material.m_elapsedTime))
            return false;
        data.colorRegIn = gx::CC_C1;
        data.alphaRegIn = gx::CA_A1;
    }

    // Colour channel 0: lit with no lights, it is the global colour times the
    // vertex colour (or white).
    gx::setChannelCount(1);
    // m_CurrentTevType is read here, so the vertex type must be chosen before the material, as
    // drawMeshWith does by calling setTev first.
    gx::setChannelAmbient(colorToRGBA8(m_globalColor));
    gx::setChannelMaterial(0xFFFFFFFFu);
    gx::setChannelControl(true, gx::Source_Register,
                          m_CurrentTevType == TEV_TC ? gx::Source_Vertex : gx::Source_Register);

    // The blended layers times the rasterised colour.
    const u32 last = data.crtTevStage;
    // crtTevStage is the first free stage. Two ENTIRE_TEXTURE layers without a separate alpha
    // image use stages 0 to 3, so this is stage 4 and the stage count becomes 5.
    directStage(last, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
    colourIn(last, gx::CC_Zero, gx::CC_RasC, gx::CC_C1, gx::CC_Zero, gx::Reg_Prev);
    alphaIn(last, gx::CA_Zero, gx::CA_RasA, gx::CA_A1, gx::CA_Zero, gx::Reg_Prev);
    gx::setTevStageCount(last + 1);
    gx::setTexGenCount(data.crtTexGen);
    gx::setIndStageCount(0);

    setAlphaBlend(material.m_blendMode);
    setAlphaTest(material.getAlphaTest());
    setAlphaRef(material.getAlphaRef());
    setOffscreenPassMode(0);
    colorMask(1, 0);
    return true;
}

bool GFXAdapter_WII::setMaterial_MultiTexture_Layer(const MaterialLayer* layer, Texture* texture,
                                                    _sLayerTevData& data, f32 time)
{
    using namespace gfxwii_material;
    if (!layer || !layer->m_enabled || !texture)
        return false;
    // Sixteen stages and eight maps: four layers of two stages and two maps
    // plus the blends and the final stage always fit.
    const u32 map = data.crtSampler;
    // The worst case is four PF_CMPA layers drawn entire: three stages each plus the final one
    // make 13 stages, with 8 maps and 8 coordinates.
    u32 stage = data.crtTevStage;
    u32 coord = data.crtTexGen;
    const u32 position = data.crtLayer;

    setTextureAdressingMode(map, layer->m_texAdressingModeU, layer->m_texAdressingModeV);
    SetTexture(map, texture, layer->m_filtering);

    layer->computeUVTransform(&m_UVmat[position], time);
    f32 uv[3][4];
    MATRIXconvert4x4TOWii(m_UVmat[position], uv);

    // Constant colour register, texture matrix and m_UVmat entry all go by packed position, 0 to
    // 3, so layers never share one. The selectors belong to a stage, not a layer, and here cover
    // only the layer's first stage.
    gx::setTevKonstColor(position, colorToRGBA8(layer->m_color));
    gx::setTevKonstColorSel(stage, gx::KonstSel(gx::KSel_K0 + position));
    gx::setTevKonstAlphaSel(stage, gx::KonstSel(gx::KSel_K0_A + position));

    // A textured stage: coordinate `coord` through the layer's matrix, map `m`.
    auto textured = [&](u32 s, u32 c, u32 m) {
        gx::loadTextureMatrix(uv, position);
        gx::setTexCoordGen(c, gx::TexGen_Mtx3x4, gx::TexGenSrc_Tex0, position);
        gx::setTevIndirect(s, false);
        gx::setTevOrder(s, c, m, gx::Channel_None);
    };
    const bool cmpa = texture->m_pixFormat == TexturePixFormat::PF_CMPA;
    u32 swap = 0;
    switch (layer->m_TextureUsage)
    {
    // Map and coordinate do not advance, so the next layer binds its texture over the one bound
    // above.
    case GFX_TEXTURE_USAGE_NO_TEXTURE:
        gx::setTevIndirect(stage, false);
        gx::setTevOrder(stage, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
        gx::setTevSwapMode(stage, 0, 0);
        colourIn(stage, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_Konst, gx::Reg_Prev);
        alphaIn(stage, gx::CA_Zero, gx::CA_Konst, gx::CA_Zero, gx::CA_Konst, gx::Reg_Prev);
        ++stage;
        break;
    case GFX_TEXTURE_USAGE_ALPHA_IS_RED:
    case GFX_TEXTURE_USAGE_ALPHA_IS_GREEN:
    case GFX_TEXTURE_USAGE_ALPHA_IS_BLUE:
    case GFX_TEXTURE_USAGE_ALPHA_IS_ALPHA:
    {
        if (layer->m_TextureUsage == GFX_TEXTURE_USAGE_ALPHA_IS_RED)
            swap = 3;
        else if (layer->m_TextureUsage == GFX_TEXTURE_USAGE_ALPHA_IS_GREEN)
            swap = 1;
        else if (layer->m_TextureUsage == GFX_TEXTURE_USAGE_ALPHA_IS_BLUE)
            swap = 2;
        else
        {
            const TexturePixFormat f = texture->m_pixFormat;
            // PF_LA8 and PF_RGBA are read through table 0, with their own alpha; other formats,
            // PF_CMPA included, go through table 1, which supplies green as alpha.
            swap = f == TexturePixFormat::PF_LA8 || f == TexturePixFormat::PF_RGBA ? 0 : 1;
            // The alpha of a PF_CMPA texture is its alpha image's green.
            if (cmpa)
                setSeparateAlphaTexture(map, texture, 1);
        }
        textured(stage, coord, map);
        gx::setTevSwapMode(stage, 0, swap);
        // The colour is the layer's constant alone; the texture only scales the constant alpha.
        colourIn(stage, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_Konst, gx::Reg_Prev);
        alphaIn(stage, gx::CA_Zero, gx::CA_Konst, gx::CA_TexA, gx::CA_Zero, gx::Reg_Prev);
        ++data.crtSampler;
        ++stage;
        ++coord;
        break;
    }
    case GFX_TEXTURE_USAGE_ENTIRE_TEXTURE:
        textured(stage, coord, map);
        gx::setTevSwapMode(stage, 0, 0);
        colourIn(stage, gx::CC_Zero, gx::CC_Konst, gx::CC_TexC, gx::CC_Zero, gx::Reg_Prev);
        alphaIn(stage, gx::CA_Zero, gx::CA_Konst, gx::CA_TexA, gx::CA_Zero, gx::Reg_Prev);
        ++data.crtSampler;
        ++stage;
        ++coord;
        if (cmpa)
        {
            // The alpha image, bound to the next map by SetTexture.
            textured(stage, coord, map + 1);
            gx::setTevSwapMode(stage, 0, 1);
            gx::setTevKonstAlphaSel(stage, gx::KonstSel(gx::KSel_K0_A + position));
            // Passes the first stage's colour through unchanged and replaces its alpha, which is
            // why only the alpha selector is set for this stage.
            colourIn(stage, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_CPrev, gx::Reg_Prev);
            alphaIn(stage, gx::CA_Zero, gx::CA_Konst, gx::CA_TexA, gx::CA_Zero, gx::Reg_Prev);
            ++data.crtSampler;
            ++stage;
            ++coord;
        }
        break;
    default:  // GFX_TEXTURE_USAGE_RGB_ONLY
        textured(stage, coord, map);
        gx::setTevSwapMode(stage, 0, 0);
        colourIn(stage, gx::CC_Zero, gx::CC_Konst, gx::CC_TexC, gx::CC_Zero, gx::Reg_Prev);
        alphaIn(stage, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_Konst, gx::Reg_Prev);
        ++data.crtSampler;
        ++stage;
        ++coord;
        break;
    }

    // This layer over the ones before, into the running register.
    const gx::TevColorArg cin = data.colorRegIn;
    const gx::TevAlphaArg ain = data.alphaRegIn;
    const gx::TevReg out = data.regOut;
    directStage(stage, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
    switch (data.blendMode)
    {
    case GFX_BLEND_ALPHA:
        // Mixes by the layer's alpha: at 0.25 the result is 0.75 of the running colour plus 0.25
        // of the layer's. Alpha accumulates likewise, so 0.5 over 0.5 gives 0.75.
        colourIn(stage, cin, gx::CC_CPrev, gx::CC_APrev, gx::CC_Zero, out);
        alphaIn(stage, ain, gx::CA_Zero, gx::CA_APrev, gx::CA_APrev, out);
        break;
    case GFX_BLEND_ADD:
        // A plain sum cut off by the clamp: 0.7 and 0.6 give 1.
        colourIn(stage, gx::CC_Zero, cin, gx::CC_One, gx::CC_CPrev, out);
        alphaIn(stage, ain, gx::CA_Zero, gx::CA_Zero, gx::CA_APrev, out);
        break;
    case GFX_BLEND_ADDALPHA:
        // The layer's colour is scaled by its own alpha before the sum, whereas GFX_BLEND_ADD
        // takes it whole.
        colourIn(stage, gx::CC_Zero, gx::CC_CPrev, gx::CC_APrev, cin, out);
        alphaIn(stage, gx::CA_APrev, gx::CA_Zero, gx::CA_Zero, ain, out);
        break;
    case GFX_BLEND_MUL:
        colourIn(stage, gx::CC_Zero, gx::CC_CPrev, cin, gx::CC_Zero, out);
        alphaIn(stage, gx::CA_Zero, gx::CA_APrev, ain, gx::CA_Zero, out);
        break;
    case GFX_BLEND_ALPHAMUL:
        // Only the layer's alpha counts here: it scales the running colour and alpha, and the
        // layer's colour is dropped.
        colourIn(stage, gx::CC_Zero, cin, gx::CC_APrev, gx::CC_Zero, out);
        alphaIn(stage, gx::CA_Zero, ain, gx::CA_APrev, gx::CA_Zero, out);
        break;
    // Copies the layer over the running result. Slot 0 arrives here with GFX_BLEND_UNKNOWN, having
    // nothing beneath it.
    default:
        colourIn(stage, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_CPrev, out);
        alphaIn(stage, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_APrev, out);
        break;
    }
    ++stage;

    // Stage and coordinate are handed back here, while crtSampler was advanced in the cases above.
    // An entire PF_CMPA texture as first layer leaves stage 3, coordinate 2 and map 2 for the
    // next.
    data.crtTevStage = stage;
    data.crtTexGen = coord;
    return true;
}

} // namespace QAN
