/*
 * Turns one fluid edge into the constants a patch-grid draw needs, then submits a list of such
 * records. The edge code packs colour and height samples, derives side slants, texture
 * coordinates, a world matrix and normalized colours, and branches on m_way for the orientation.
 * The draw code binds one material and one shared grid for the whole list, so anything that
 * differs between edges has to travel in the records.
 */
#include "engine/display/Frieze/FluidToDraw.h"

#include "core/math/RowMatrix3.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/material/GFX_MATERIAL.h"

#include <cmath>

namespace QAN
{

namespace FluidToDrawImpl
{
using Float4 = SIMDSoftware::simd::Float4;

// The zero w makes each scaled axis a direction; only the translation row of the matrix carries w
// = 1.
Float4 row(const RowMatrix3& r, u32 i, f32 scale)
{
    return SIMDSoftware::simd::loadXYZW(r.m[i][0] * scale, r.m[i][1] * scale, r.m[i][2] * scale, 0.f);
}

GFX_Vector4 vec(f32 x, f32 y, f32 z, f32 w)
{
    GFX_Vector4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}
} // namespace FluidToDrawImpl

// Both early exits come before the first write, so a false result leaves record untouched. Only
// the size of layers is read here; the heights come from the levels of the edge itself.
bool EdgeFluid::FillFluidToDraw(const EdgeData& edgeData, const vector<FluidFriseLayer>& layers, const Transform2d& xf,
                                f32 scale, FluidToDraw& record) const
{
    using namespace FluidToDrawImpl;
    // A quad of no length has no slant or placement to give: no record
    // rather than infinite constants.
    if (m_localNorm <= 0.f || m_worldNorm <= 0.f || m_lastIndex < 1 || m_lastIndex > SegmentMax)
        return false;
    const u32 layerCount = std::min<u32>(layers.size(), LayerMax);
    const vector<Vec2d>& first = getUsedLevel(0);
    // Level 0 must cover indices 0 to m_lastIndex; further levels may be shorter.
    if (first.size() <= m_lastIndex)
        return false;

    auto summed = [&](u32 k) {
        f32 h = 0.f;
        // Level 0 is read even when layers is empty, and a level too short for sample k adds
        // nothing.
        for (u32 l = 0; l < std::max(layerCount, 1u); ++l)
        {
            const vector<Vec2d>& s = getUsedLevel(l);
            if (k < s.size())
                h += s[k].m_y;
        }
        return h;
    };
    const u32 samples = m_lastIndex + 1;
    const f32 sign = edgeData.m_way == 1 ? -1.f : 1.f;
    // Two samples share a vector as colour, height, colour, height. With m_lastIndex = 4 there are
    // 5 samples, 3 vectors and 4 steps, and the second half of the last vector is zero.
    for (u32 v = 0; v < (samples + 1) / 2; ++v)
    {
        const u32 k = 2 * v;
        const f32 c0 = k < m_fluidColorMap.size() ? f32(m_fluidColorMap[k]) : 0.f;
        const f32 h0 = summed(k) * edgeData.m_level * sign;
        if (k + 1 < samples)
        {
            const f32 c1 = k + 1 < m_fluidColorMap.size() ? f32(m_fluidColorMap[k + 1]) : 0.f;
            record.m_bufferVect[v] = vec(c0, h0, c1, summed(k + 1) * edgeData.m_level * sign);
        }
        else
            record.m_bufferVect[v] = vec(c0, h0, 0.f, 0.f);
    }
    record.m_heightTabSize = samples;
    record.m_hdivCount = (samples + 1) / 2;
    record.m_stepCount = f32(m_lastIndex);

    const Vec2d d = m_pos[2] - m_pos[0];
    const f32 norm2 = m_localNorm * m_localNorm;
    // The dot product over the squared length gives the side's lean as a fraction of the edge,
    // here grown by the summed height at that end.
    record.m_delta1 = (m_pos[1] - m_pos[0]).dot(d) / norm2 * (1.f / 64.f) * (1.f + summed(0));
    record.m_delta2 = (m_pos[3] - m_pos[2]).dot(d) / norm2 * (1.f / 64.f) * (1.f + summed(m_lastIndex));

    f32 u[4], vv[4];
    for (u32 i = 0; i < 4; ++i)
    {
        u[i] = m_uv[i].m_x;
        vv[i] = m_uv[i].m_y;
    }
    if (edgeData.m_way == 0)
    {
        // The shift comes before the cut, so the cut blends coordinates that have already moved.
        for (u32 i = 0; i < 4; ++i)
        {
            u[i] += m_deltaUV.m_x * edgeData.m_pos;
            vv[i] += m_deltaUV.m_y * edgeData.m_pos;
        }
        if (edgeData.m_cutUV)
        {
            // Keeps the first quarter of the v range: 0 to 1 becomes 0 to 0.25.
            vv[1] = 0.25f * vv[1] + 0.75f * vv[0];
            vv[3] = 0.25f * vv[3] + 0.75f * vv[2];
        }
    }
    else if (edgeData.m_cutUV)
    {
        const f32 S = edgeData.m_heightScale, T = edgeData.m_heightScaleTotal;
        // Copies are needed because the swaps below overwrite entries that later lines still read.
        const f32 ou[4] = {u[0], u[1], u[2], u[3]}, ov[4] = {vv[0], vv[1], vv[2], vv[3]};
        // A zero total gives a share of 0 instead of a division by zero. For v from 0 to 1 and T =
        // 4, way 1 with S = 3 gives g = 0.8125 and runs from 0.25 to 0.8125; way -1 with S = 1
        // gives the same g and runs from 1 to 0.8125, so the two meet.
        const f32 share = T != 0.f ? (edgeData.m_way == -1 ? (T - S) / T : S / T) : 0.f;
        const f32 g = 0.25f + 0.75f * share;
        if (edgeData.m_way == -1)
        {
            u[0] = ou[1], vv[0] = ov[1];
            u[1] = ou[0], vv[1] = g * ov[1] + (1.f - g) * ov[0];
            u[2] = ou[3], vv[2] = ov[3];
            u[3] = ou[2], vv[3] = g * ov[3] + (1.f - g) * ov[2];
        }
        else
        {
            vv[0] = 0.25f * ov[1] + 0.75f * ov[0];
            vv[2] = 0.25f * ov[3] + 0.75f * ov[2];
            vv[1] = g * ov[1] + (1.f - g) * ov[0];
            vv[3] = g * ov[3] + (1.f - g) * ov[2];
        }
    }
    record.m_uv1 = vec(u[0], vv[0], u[1], vv[1]);
    record.m_uv2 = vec(u[2], vv[2], u[3], vv[3]);

    const Vec2d B0 = xf.transformPos(m_pos[0]);
    const Vec2d T0 = xf.transformPos(m_pos[1]);
    const Vec2d B1 = xf.transformPos(m_pos[2]);
    const f32 a = m_worldAngle;
    // A local step of 1/64 along this axis spans m_worldNorm / m_lastIndex, one sample interval.
    const f32 sy = 64.f * m_worldNorm / f32(m_lastIndex);
    if (edgeData.m_way == 0)
    {
        const f32 sx = m_worldHeight * edgeData.m_heightScale;
        const RowMatrix3 r = rotZ(a - 1.5707964f);
        // The origin sits one scaled height from the first corner along the edge normal; for a = 0
        // that offset is (0, sx).
        const Vec2d t = B0 + Vec2d(-std::sin(a), std::cos(a)) * sx + Vec2d(m_delta.m_x, m_delta.m_y) * edgeData.m_pos;
        record.m_matrix = FluidToDraw::Matrix44(
            row(r, 0, sx), row(r, 1, sy), row(r, 2, 1.f),
            SIMDSoftware::simd::loadXYZW(t.m_x, t.m_y, m_depth + m_delta.m_z * edgeData.m_pos, 1.f));
    }
    else
    {
        const RowMatrix3 r = mul(mul(rotZ(-1.5707964f), rotX(-1.5707964f * f32(edgeData.m_way))), rotZ(a));
        const Vec2d base = B1 - B0;
        const Vec2d Q = B0 + (T0 - B0) * edgeData.m_heightPos;
        // Removes the part of Q that lies along the base, so a slanted side does not shift the
        // origin along the edge. With B0 = (0, 0), base = (2, 0), a world norm of 2 and Q = (0.5,
        // 1), P is (0, 1).
        const Vec2d P = Q - base * ((Q - B0).dot(base) / (m_worldNorm * m_worldNorm));
        record.m_matrix =
            FluidToDraw::Matrix44(row(r, 0, edgeData.m_heightScale * scale), row(r, 1, sy), row(r, 2, m_worldHeight),
                                  SIMDSoftware::simd::loadXYZW(P.m_x, P.m_y, m_depth + edgeData.m_posZ, 1.f));
    }

    for (u32 i = 0; i < FluidToDraw::ColorVectorCount; ++i)
    {
        // Slots past m_colorCount are written as zero, so no old values stay in a reused record.
        // The top byte goes to x and the lowest to w, each mapped from 0..255 to 0..1.
        const u32 c = i < m_colorCount ? m_colors[i].getAsU32() : 0u;
        record.m_colorVect[i] = vec(f32((c >> 24) & 0xFF) / 255.f, f32((c >> 16) & 0xFF) / 255.f,
                                    f32((c >> 8) & 0xFF) / 255.f, f32(c & 0xFF) / 255.f);
    }
    return true;
}

void FullFluidToDraw::directDraw(const RenderPassContext& context, GFXAdapter* adapter)
{
    if (m_fluidList.empty() || !adapter)
        return;
    // The first record's material serves the whole list, so records with different materials need
    // separate lists. A null one selects the default, and a refused material ends the draw before
    // any buffer is bound.
    const GFX_MATERIAL* material = m_fluidList[0].m_pMaterial;
    const int accepted = material ? adapter->setGfxMaterial(*material) : adapter->setGfxMatDefault();
    if (!accepted)
        return;
    adapter->setGFXPrimitiveParameters(&m_gfxParam, context);
    // Both buffers are requested with the same grid size, since the indices must address vertices
    // of that same grid.
    u32 columns = 4, rows = 64;
    QAN_IndexBuffer* indices = adapter->getPatchGridIndexBuffer(columns, rows);
    QAN_VertexBuffer* vertices = adapter->getPatchGridVertexBuffer(columns, rows);
    adapter->setIndexBuffer(indices);
    adapter->setVertexBuffer(vertices);
    adapter->drawFluid(m_fluidList, u32(m_mode));
}

} // namespace QAN
