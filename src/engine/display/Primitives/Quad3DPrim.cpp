/*
 * Draws a world quad in three ordered steps: primitive parameters, then its own or the default
 * material, then the quad if that material was accepted.
 */
#include "engine/display/Primitives/Quad3DPrim.h"

#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

void Quad3DPrim::directDraw(const RenderPassContext& context, GFXAdapter* adapter)
{
    adapter->setGFXPrimitiveParameters(&m_gfxParam, context);
    const int accepted = m_gfxMaterial ? adapter->setGfxMaterial(*m_gfxMaterial) : adapter->setGfxMatDefault();
    if (accepted)
        adapter->draw3DQuad(this);
}

} // namespace QAN
