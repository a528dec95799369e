/*
 * Works out which render passes a primitive takes part in, as one bit per pass in m_filterFlag.
 * The bits come from three sources: the constructor's default, the occlusion hint and the
 * material. Most changes add to what is already there, so a caller that wants the material's
 * passes alone must call cleanPassFilterFlag before addPassFilterFlag.
 */
#include "engine/display/Primitives/GFXPrimitive.h"

#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"
#include "engine/display/Texture.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

GFXPrimitive::GFXPrimitive(Type type) : m_primType(type), m_filterFlag(DefaultPassFilter), m_gfxParam(GFXPrimitiveParam::ms_default) {}

void GFXPrimitive::setCommonParam(const GFXPrimitiveParam& param)
{
    m_gfxParam = param;
    // Going from the small-or-transparent hint back to the default one does not restore the
    // prepass bit, since the default leaves it as it was.
    adjustZPassFilterFlag(m_gfxParam.m_gfxOccludeInfo);
}

void GFXPrimitive::adjustZPassFilterFlag(GFXOccludeInfo occludeInfo)
{
    constexpr u32 zPrepassBit = 1u << GFX_ZLIST_PASS_ZPREPASS;
    if (occludeInfo == GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT)
        m_filterFlag &= ~zPrepassBit;
    else if (occludeInfo == GFX_OCCLUDE_INFO_BIG_OPAQUE)
        m_filterFlag |= zPrepassBit;
}

void GFXPrimitive::addPassFilterFlag(const GFX_MATERIAL& material, GFXOccludeInfo occludeInfo)
{
    constexpr u32 zPrepassBit = 1u << GFX_ZLIST_PASS_ZPREPASS;
    const GFXMaterialShader_Template* tpl = material.getShaderTemplate();
    // Without a template, or with regular rendering off, the occlusion hint is ignored.
    if (tpl && tpl->m_renderRegular)
    {
        // 3D, regular and reflection passes.
        m_filterFlag |= 0x106;
        if (occludeInfo == GFX_OCCLUDE_INFO_DEFAULT)
        {
            // Only a mostly opaque texture hides enough to pay for the prepass.
            const Texture* texture = material.getTexture(TEXSET_ID_DIFFUSE);
            // A ratio of exactly 0.2 is not enough. Failing the test, or having no texture, leaves
            // the bit alone and does not clear it.
            if (texture && texture->m_opaqueRatio > 0.2f)
                m_filterFlag |= zPrepassBit;
        }
        else if (occludeInfo == GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT)
            m_filterFlag &= ~zPrepassBit;
        else if (occludeInfo == GFX_OCCLUDE_INFO_BIG_OPAQUE)
            m_filterFlag |= zPrepassBit;
    }
    // The light passes do not depend on m_renderRegular.
    if (tpl && tpl->m_renderFrontLight)
        m_filterFlag |= 1u << GFX_ZLIST_PASS_FRONT_LIGHT;
    if (tpl && tpl->m_renderBackLight)
        m_filterFlag |= 1u << GFX_ZLIST_PASS_BACK_LIGHT;
    // Runs after the template's bits are in, so a case can extend or replace them.
    switch (material.m_materialType)
    {
    case GFX_MAT_REFRACTION:
        m_filterFlag |= 1u << GFX_ZLIST_PASS_REFRACTION;
        break;
    case GFX_MAT_REFLECTION:
        // Bits 1, 2 and 7, where the regular branch above sets 1, 2 and 8.
        m_filterFlag |= 0x086;
        break;
    case GFX_MAT_FLUID:
        m_filterFlag |= 1u << GFX_ZLIST_PASS_REGULAR;
        break;
    case GFX_MAT_FLUID_PARTICULE:
        // An assignment, not an OR: it discards the bits gathered above as well as earlier ones.
        m_filterFlag = 1u << GFX_ZLIST_PASS_FLUID;
        break;
    default:
        break;
    }
}

} // namespace QAN
