/*
 * Forwards its draw to the adapter's lighting pass, with itself as the settings.
 */
#include "engine/display/Primitives/MaskResolvePrimitive.h"

#include "engine/AdaptersInterfaces/GFXAdapter.h"

namespace QAN
{

void MaskResolvePrimitive::directDraw(const RenderPassContext& context, GFXAdapter* adapter)
{
    adapter->drawLightingPass(context, *this);
}

} // namespace QAN
