// Single quads written straight into the command stream: screen rectangles,
// 2D sprites in screen pixels and camera-independent world quads.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "core/math/vec2d.h"
#include "engine/display/Primitives/Quad3DPrim.h"

#include <cmath>

namespace QAN
{

namespace gfxwii_quads
{
// Vertices go into the stream as bare values with nothing to name them, so the writes must match
// the enabled descriptors in number and order: position, then colour, then texture coordinate.
void vertex(f32 x, f32 y, f32 z, u32 color)
{
    gx::vertexPosition(x, y, z);
    gx::vertexColor(color);
}

// Builds on the untextured overload so that the texture coordinate comes last. Use it only when
// Attribute_TexCoord0 is enabled, or the stream goes out of step.
void vertex(f32 x, f32 y, f32 z, u32 color, f32 u, f32 v)
{
    vertex(x, y, z, color);
    gx::vertexTexCoord(u, v);
}
} // namespace gfxwii_quads

// Loads identity into matrix slot 0, so the corners reach the projection exactly as passed. This
// replaces whatever object matrix was there; a later draw that needs one must load it again. The
// flag must agree with the vertex overload the caller then uses.
void GFXAdapter_WII::beginQuadVertices(bool textured)
{
    const f32 identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    gx::loadPositionMatrix(identity, gx::positionMatrixId(0));
    gx::setCurrentMatrix(gx::positionMatrixId(0));
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    if (textured)
    {
        gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
        gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_F32, 0);
    }
}

// Takes the coordinates as they come, without the flip that drawQuad2D makes. V is 1 at py and 0
// at py + height.
void GFXAdapter_WII::drawScreenQuad(f32 px, f32 py, f32 width, f32 height, f32 z, u32 color, int noTexture)
{
    using namespace gfxwii_quads;
    const f32 x0 = px, y0 = py, x1 = px + width, y1 = py + height;
    beginQuadVertices(noTexture == 0);
    if (noTexture)
    {
        setTev(TEV_C);
        finalizeTevSetting();
        gx::begin(gx::Primitive_Quads, 4);
        vertex(x0, y0, z, color);
        vertex(x0, y1, z, color);
        vertex(x1, y1, z, color);
        vertex(x1, y0, z, color);
        gx::end();
        return;
    }
    // The stages already programmed (a copy, an after-effect) stay in force.
    setTev(TEV_SKIP);
    // With TEV_SKIP this returns at once, so the stage count, coordinate generators and texture
    // matrices of the earlier set-up also survive.
    finalizeTevSetting();
    gx::begin(gx::Primitive_Quads, 4);
    vertex(x0, y0, z, color, 0.0f, 1.0f);
    vertex(x0, y1, z, color, 0.0f, 0.0f);
    vertex(x1, y1, z, color, 1.0f, 0.0f);
    vertex(x1, y0, z, color, 1.0f, 1.0f);
    gx::end();
}

void GFXAdapter_WII::drawQuad2D(f32 px, f32 py, f32 width, f32 height, f32 z, f32, const Vec2d&, u32 color,
                                const Texture* texture, const Vec2d* uvStart, const Vec2d* uvEnd)
{
    using namespace gfxwii_quads;
    const Vec2d start = uvStart ? *uvStart : Vec2d(0.0f, 0.0f);
    const Vec2d end = uvEnd ? *uvEnd : Vec2d(1.0f, 1.0f);
    // Has to come before finalizeTevSetting, which reads the blend mode to decide whether a second
    // stage fetches a separate alpha image.
    setAlphaBlend(GFX_BLEND_ALPHA);
    // Sprites come with y down from the top; the graphics library's 2D space
    // has y up.
    const f32 y0 = f32(m_screenHeight) - py - height;
    // y0 is the sprite's lower edge: on a 480-line screen, py 10 and height 20 give y0 = 450 and
    // y1 = 470.
    const f32 y1 = y0 + height;
    const f32 x0 = px, x1 = px + width;
    beginQuadVertices(texture != nullptr);
    if (texture)
    {
        SetTextureBind(0, texture, 1);
        setTev(TEV_TC);
        finalizeTevSetting();
        gx::begin(gx::Primitive_Quads, 4);
        // The lower edge takes the end V and the upper edge the start V, which undoes the flip and
        // keeps the image upright.
        vertex(x0, y0, z, color, start.m_x, end.m_y);
        vertex(x0, y1, z, color, start.m_x, start.m_y);
        vertex(x1, y1, z, color, end.m_x, start.m_y);
        vertex(x1, y0, z, color, end.m_x, end.m_y);
        gx::end();
        return;
    }
    setTev(TEV_C);
    finalizeTevSetting();
    gx::begin(gx::Primitive_Quads, 4);
    vertex(x0, y0, z, color);
    vertex(x0, y1, z, color);
    vertex(x1, y1, z, color);
    vertex(x1, y0, z, color);
    gx::end();
}

void GFXAdapter_WII::draw3DQuad(Quad3DPrim* quad)
{
    using namespace gfxwii_quads;
    if (!quad)
        return;
    // Half extents, so that the quad is centred on m_pos: a size of 4 by 2 spans -2 to 2 and -1 to
    // 1.
    const f32 sx = 0.5f * quad->m_size.m_x;
    const f32 sy = 0.5f * quad->m_size.m_y;
    Matrix44 object;
    object.setIdentity();
    object.setTranslation(quad->m_pos);
    const Vec3d& r = quad->m_rotation;
    constexpr f32 kNoRotation = 0.00001f;
    if (std::fabs(r.m_x) > kNoRotation || std::fabs(r.m_y) > kNoRotation || std::fabs(r.m_z) > kNoRotation)
    {
        // The left factor applies first, so the quad turns about X, then Y, then Z around its own
        // centre, and only then moves to m_pos.
        Matrix44 rx, ry, rz, zt, yzt;
        rx.setRotationX(r.m_x);
        ry.setRotationY(r.m_y);
        rz.setRotationZ(r.m_z);
        zt.mul44(rz, object);
        yzt.mul44(ry, zt);
        object.mul44(rx, yzt);
    }
    // Loads slot 0 with the object-view matrix. beginQuadVertices is not used below because it
    // would overwrite that matrix with identity.
    setObjectMatrix(object);
    setAlphaBlend(quad->m_blendMode);
    setTev(TEV_TC);
    finalizeTevSetting();
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_F32, 0);
    // The quad's own sub-image (a sprite's atlas entry), else the whole
    // texture; corners top-left, bottom-left, bottom-right, top-right.
    Vec2d uv[4] = {Vec2d(0.0f, 0.0f), Vec2d(0.0f, 1.0f), Vec2d(1.0f, 1.0f), Vec2d(1.0f, 0.0f)};
    quad->m_uvData.get4Corners(uv);
    gx::begin(gx::Primitive_Quads, 4);
    // Vertices run bottom-left, top-left, top-right, bottom-right, while uv starts at top-left,
    // hence the indices 1, 0, 3, 2.
    vertex(-sx, -sy, 0.0f, quad->m_color, uv[1].m_x, uv[1].m_y);
    vertex(-sx, sy, 0.0f, quad->m_color, uv[0].m_x, uv[0].m_y);
    vertex(sx, sy, 0.0f, quad->m_color, uv[3].m_x, uv[3].m_y);
    vertex(sx, -sy, 0.0f, quad->m_color, uv[2].m_x, uv[2].m_y);
    gx::end();
}

} // namespace QAN
