#include "engine/display/Primitives/GFXPrimitive.h"

#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"

namespace QAN
{

GFXPrimitive::GFXPrimitive(Type type) : m_primType(type), m_filterFlag(DefaultPassFilter), m_gfxParam(GFXPrimitiveParam::ms_default) {}

void GFXPrimitive::setCommonParam(const GFXPrimitiveParam& param)
{
    m_gfxParam = param;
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

} // namespace QAN
