/*
 * Draws a screen quad by applying the primitive parameters first and then passing the stored
 * placement, colour, texture and UV corners to the adapter.
 */
#include "engine/display/Primitives/Quad2DPrim.h"

#include "engine/AdaptersInterfaces/GFXAdapter.h"

namespace QAN
{

void Quad2DPrim::directDraw(const RenderPassContext& context, GFXAdapter* adapter)
{
    adapter->setGFXPrimitiveParameters(&m_gfxParam, context);
    const Quad2DInfo& q = m_quadInfo;
    adapter->drawQuad2D(q.m_pos2D.m_x, q.m_pos2D.m_y, q.m_width, q.m_height, q.m_pos2D.m_z, q.m_angle, q.m_pivot,
                        q.m_color, q.m_texture, &q.m_uvStart, &q.m_uvEnd);
}

} // namespace QAN
