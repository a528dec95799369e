#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "engine/display/Primitives/GFXPrimitive.h"

namespace QAN
{

// Met in the regular pass, it resolves the light buffers: the front light
// from the primitives after it, the back light from those before it.
class MaskResolvePrimitive : public GFXPrimitive
{
public:
    MaskResolvePrimitive() : GFXPrimitive(TYPE_MASKRESOLVER) {}

    void directDraw(const RenderPassContext& context, GFXAdapter* adapter) override;

    int m_resolveFrontLightBufferInverted = 0;
    int m_resolveFrontLightBuffer = 0;
    int m_resolveBackLightBuffer = 0;
    int m_clearFrontLight = 0;
    Color m_clearFrontLightColor;
    int m_clearBackLight = 0;
    Color m_clearBackLightColor;
    int m_blurFrontLightBuffer = 0;
    int m_blurBackLightBuffer = 0;
    u32 m_blurQuality = 0;
    u32 m_blurSize = 0;
};

} // namespace QAN
