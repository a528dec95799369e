// Writing a generator's live particles as quads: four 24-byte vertices each,
// in the corner and UV orders the shared sprite index buffer expects.
#include "engine/display/particle/ParticuleGenerator.h"

#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/VertexFormats.h"

#include <cmath>

namespace QAN
{

// A padded or larger VertexPCT stops the build here instead of shifting the vertices in the
// buffer.
static_assert(sizeof(VertexPCT) == 24, "particle quads are 96 bytes");

namespace
{

// Taking the pointer by reference lets consecutive calls fill consecutive vertices; the caller
// must have room for them.
void writeVertex(VertexPCT*& out, const Vec3d& pos, u32 colour, const Vec2d& uv, const Vec2d& uvScale)
{
    out->m_pos = pos;
    out->m_color = colour;
    out->m_uv = Vec2d(uv.m_x * uvScale.m_x, uv.m_y * uvScale.m_y);
    ++out;
}

// A quad about `centre` turned by `angle`, its local corners shifted by
// `offset` before the turn.
void writeQuad(VertexPCT*& out, f32 angle, u32 colour, const Vec3d& centre, const Vec2d& size, const Vec2d& offset,
               const Vec2d& uv0, const Vec2d& uv1, const Vec2d& uvScale, const Vec2d& cell)
{
    // The angle is in radians and turns the quad about the z axis, leaving z unchanged. The cell
    // shrinks the quad to its share of an atlas: size 100 with cell 0.25 gives hx 12.5. Because
    // the offset is added before the turn, an offset of (10, 0) at a quarter turn ends up at (0,
    // 10).
    const f32 c = std::cos(angle);
    const f32 s = std::sin(angle);
    const f32 hx = size.m_x * cell.m_x * 0.5f;
    const f32 hy = size.m_y * cell.m_y * 0.5f;
    auto corner = [&](f32 lx, f32 ly) {
        return Vec3d(centre.m_x + c * lx - s * ly, centre.m_y + s * lx + c * ly, centre.m_z);
    };
    writeVertex(out, corner(offset.m_x - hx, offset.m_y + hy), colour, Vec2d(uv0.m_x, uv0.m_y), uvScale);
    writeVertex(out, corner(offset.m_x - hx, offset.m_y - hy), colour, Vec2d(uv0.m_x, uv1.m_y), uvScale);
    writeVertex(out, corner(offset.m_x + hx, offset.m_y - hy), colour, Vec2d(uv1.m_x, uv1.m_y), uvScale);
    writeVertex(out, corner(offset.m_x + hx, offset.m_y + hy), colour, Vec2d(uv1.m_x, uv0.m_y), uvScale);
}

Vec3d cross(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.m_y * b.m_z - a.m_z * b.m_y, a.m_z * b.m_x - a.m_x * b.m_z, a.m_x * b.m_y - a.m_y * b.m_x);
}

} // namespace

void QAN_ParticleGenerator::Quad_ToVB(VertexPCT*& out, f32 angle, u32 colour, const Vec3d& centre, const Vec2d& size,
                                      const Vec2d& uv0, const Vec2d& uv1, const Vec2d& uvScale, const Vec2d& cell)
{
    writeQuad(out, angle, colour, centre, size, Vec2d(0.0f, 0.0f), uv0, uv1, uvScale, cell);
}

// pivotOffset is a distance, already multiplied by the particle's size in fillNormal, unlike the
// fraction that Quad_ToVBOrient takes.
void QAN_ParticleGenerator::Quad_ToVBPivot(VertexPCT*& out, const QAN_Particle& p, const Vec2d& pivotOffset,
                                           const Vec2d& uv0, const Vec2d& uv1, const Vec2d& uvScale, const Vec2d& cell)
{
    writeQuad(out, p.m_angle.m_value, p.m_curColor.getAsU32(), p.m_pos, p.m_curSize, pivotOffset, uv0, uv1, uvScale,
              cell);
}

// Lays the quad along the direction of travel and ignores m_angle. Height follows the combined
// velocity; width follows the cross product of that direction and the view axis, which turns the
// face towards the camera. U runs from the front edge to the back and V across the width, unlike
// writeQuad.
void QAN_ParticleGenerator::Quad_ToVBOrient(VertexPCT*& out, const QAN_Particle& p, const Vec2d& pivot,
                                            const Vec2d& uv0, const Vec2d& uv1, const Vec2d& uvScale,
                                            const Vec2d& cell)
{
    Vec3d d = p.m_vel * p.m_velMult + p.m_velAcc;
    d.normalize();
    Vec3d camera(0.0f, 0.0f, 1.0f);
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        if (const SIMDSoftware::simd::Matrix44* view = adapter->getViewMatrix())
            camera = Vec3d(view->I().m_z, view->J().m_z, view->K().m_z);
    // The argument order fixes the sign: d (0, 1, 0) with camera (0, 0, 1) gives side (1, 0, 0),
    // and swapping them would mirror the quad.
    Vec3d side = cross(d, camera);
    side.normalize();
    const f32 w = p.m_curSize.m_x * cell.m_x;
    const f32 h = p.m_curSize.m_y * cell.m_y;
    const f32 hw = w * 0.5f;
    const f32 hh = h * 0.5f;
    f32 ox = 0.0f;
    f32 oy = 0.0f;
    if (std::fabs(pivot.m_x) > 1e-5f || std::fabs(pivot.m_y) > 1e-5f)
    {
        // The pivot is a fraction of the drawn size and moves the quad backwards. With pivot y 0.5
        // and h 20, oy is 10, so the front edge sits on the particle's position and the back edge
        // 20 behind it.
        ox = pivot.m_x * w;
        oy = pivot.m_y * h;
    }
    const u32 colour = p.m_curColor.getAsU32();
    writeVertex(out, p.m_pos - side * (hw + ox) + d * (hh - oy), colour, Vec2d(uv0.m_x, uv0.m_y), uvScale);
    writeVertex(out, p.m_pos - side * (hw + ox) - d * (hh + oy), colour, Vec2d(uv1.m_x, uv0.m_y), uvScale);
    writeVertex(out, p.m_pos + side * (hw - ox) - d * (hh + oy), colour, Vec2d(uv1.m_x, uv1.m_y), uvScale);
    writeVertex(out, p.m_pos + side * (hw - ox) + d * (hh - oy), colour, Vec2d(uv0.m_x, uv1.m_y), uvScale);
}

void QAN_ParticleGenerator::fillNormal(const QAN_Particle& p, const Texture* texture, VertexPCT*& out,
                                       const Vec2d& uvScale)
{
    Vec2d uv0(0.0f, 0.0f);
    Vec2d uv1(1.0f, 1.0f);
    Vec2d cell(1.0f, 1.0f);
    const Vec2d po(p.m_curSize.m_x * m_params.m_pivot.m_x, p.m_curSize.m_y * m_params.m_pivot.m_y);
    const UVAtlas* atlas = texture ? texture->getUVAtlas() : nullptr;
    if (atlas && p.m_indexUV >= 0 && atlas->getNumberUV() != 0)
    {
        // A frame beyond the atlas shows its last entry.
        s32 index = p.m_indexUV;
        if (u32(index) >= atlas->getNumberUV())
            index = s32(atlas->getNumberUV()) - 1;
        const vector<Vec2d>& uv = atlas->getUVDatabyIndex(index).m_UV;
        if (uv.size() >= 2)
        {
            uv0 = uv[0];
            uv1 = uv[1];
            // The cell must be taken before the flips below, since swapped corners would give it a
            // negative size. UVs from (0.25, 0) to (0.5, 0.5) give a cell of (0.25, 0.5), so a 64
            // by 64 particle is drawn 16 by 32.
            if (m_params.m_getAtlasSize)
                cell = uv1 - uv0;
        }
    }
    const bool flipX = p.hasFlag(PAR_F_FLIPX);
    const bool flipY = p.hasFlag(PAR_F_FLIPY);
    if (flipX && flipY)
        std::swap(uv0, uv1);
    else if (flipX)
        std::swap(uv0.m_x, uv1.m_x);
    else if (flipY)
        std::swap(uv0.m_y, uv1.m_y);
    const bool noPivot = std::fabs(po.m_x) <= 1e-5f && std::fabs(po.m_y) <= 1e-5f;
    // Quad_ToVBOrient multiplies the pivot by the size itself, so it gets the raw fraction;
    // handing it a non-zero po would apply the size twice. A negligible po is passed as it is and
    // falls under the same 1e-5 threshold there.
    if (m_params.m_orientDir == 2)
        Quad_ToVBOrient(out, p, noPivot ? po : m_params.m_pivot, uv0, uv1, uvScale, cell);
    else if (noPivot)
        Quad_ToVB(out, p.m_angle.m_value, p.m_curColor.getAsU32(), p.m_pos, p.m_curSize, uv0, uv1, uvScale, cell);
    else
        Quad_ToVBPivot(out, p, po, uv0, uv1, uvScale, cell);
}

// Lit generators start from the ambient colour with alpha forced to 1, unlit ones from white; the
// colour factor, m_alpha and any active emitter curves then multiply in. drawParticles sets the
// result on the mesh, so it tints the generator as a whole, on top of the particles' own colours.
Color QAN_ParticleGenerator::computeDrawColor() const
{
    const ParticleGeneratorParameters& params = m_params;
    Color c = params.m_disableLight ? Color::white() : m_ambColor;
    if (!params.m_disableLight)
        c.m_a = 1.0f;
    c.m_r *= m_factorColor.m_r;
    c.m_g *= m_factorColor.m_g;
    c.m_b *= m_factorColor.m_b;
    c.m_a *= m_factorColor.m_a;
    c.m_a *= m_alpha;
    if (params.m_parEmitColorFactor.isActive())
    {
        const f32 f = params.m_parEmitColorFactor.getValue(m_currentTime);
        c.m_r *= f;
        c.m_g *= f;
        c.m_b *= f;
    }
    if (params.m_parEmitAlpha.isActive())
        c.m_a *= params.m_parEmitAlpha.getValue(m_currentTime);
    // 0xFFFFFFFF marks a generator that isn't dying. Otherwise the fade is measured in frames at
    // 60 a second: with m_dieFadeTime 0.5 the divisor is 30, so a count of 15 halves the alpha.
    if (m_FrameDieCount != 0xFFFFFFFFu)
    {
        // Without a fade time there is nothing left to show, never 0 / 0.
        const f32 fade = 60.0f * params.m_dieFadeTime;
        c.m_a *= fade > 0.0f ? f32(m_FrameDieCount) / fade : 0.0f;
    }
    return c;
}

// Packs the live particles without gaps from the start of the buffer and returns how many it
// wrote. The two loop limits are the same pair whose minimum drawParticles uses as its count, so
// no more quads than that are written.
u32 QAN_ParticleGenerator::fillParticuleArray(VertexPCT* out)
{
    if (m_particlesCountVtxToDisplay == 0 || !out)
        return 0;
    const Texture* texture = m_params.m_material.getTexture(TEXSET_ID_DIFFUSE);
    // The wrap mode on X alone decides the scale of both axes; when doubled, a full texture spans
    // 0 to 2.
    const Vec2d uvScale = (texture && texture->m_wrapModeX == 1) ? Vec2d(2.0f, 2.0f) : Vec2d(1.0f, 1.0f);
    u32 written = 0;
    for (u32 i = 0; i < m_maxParticlesNeed && written < m_particlesCountVtxToDisplay; ++i)
    {
        const QAN_Particle& p = m_pParticleArrayIndex[i];
        if (!p.isAlive())
            continue;
        fillNormal(p, texture, out, uvScale);
        ++written;
    }
    return written;
}

} // namespace QAN
