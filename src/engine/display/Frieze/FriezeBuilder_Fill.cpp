/*
 * Turns the edges and runs of a built strip into static triangles drawn with the fill texture. On
 * one path buildFilling gathers an outline run by run, drops its useless points, triangulates the
 * rest and appends the result to the mesh's shared vertex list and to the index list of the fill
 * texture. On the other path buildVB_FillGradient appends one quad per edge to the same index
 * list. Both map texture coordinates from position through getFillUv, so corners at the same place
 * get the same coordinates. The gradient path also leaves marks behind: a flag that changes later
 * fill offsets, and edges with moved corners.
 */
#include "engine/display/Frieze/Frieze.h"

#include "core/math/FloatToUnsigned.h"
#include "core/math/Ngon2d.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <algorithm>
#include <cmath>

// The fill: the flat polygon enclosed by a frieze's strip, triangulated into
// the static mesh with a planar texture mapping; and the fill gradient, one
// fading quad per edge.

namespace QAN
{

namespace FriezeFillImpl
{
// Outline points nearer than this (squared) to the last kept one repeat it.
constexpr f32 edgeFill_sqrNormMin = 0.0001f;
// A kept point this near the line through its neighbours is merged away.
constexpr f32 edgeFill_distMaxToSkipParallelEdge = 0.01f;
// Outline points reserved per edge for a rounded fill at most: the corner
// fans never take more steps than this.
constexpr u32 kSmoothReserveMax = 64;

// Returns null when the fill has no texture or its index lies past the config's list, which
// callers take as "no fill". The pointer aims into that list, so it holds only while the list is
// not resized.
const FriseTextureConfig* fillTexture(const FriseConfig* config)
{
    const int id = config->m_fill.m_idTex;
    if (id < 0 || u32(id) >= config->m_textureConfigs.size())
        return nullptr;
    return &config->m_textureConfigs[u32(id)];
}
} // namespace FriezeFillImpl

// A run's own texture overrides the fill-wide offset, and the result is held to 0..1: 1.5 gives 1,
// while -0.2 or a NaN fails the comparison and gives 0. Once the gradient flag is set, the answer
// is 0 whatever the config says.
f32 Frise::getFillOffSet(const FriseConfig* config, const edgeRun& run) const
{
    if (m_pRecomputeData && m_pRecomputeData->m_useFillGradient)
        return 0.f;
    f32 offset = config->m_fill.m_offSet;
    if (run.m_idTex >= 0 && u32(run.m_idTex) < config->m_textureConfigs.size())
        offset = config->m_textureConfigs[u32(run.m_idTex)].m_fillOffset;
    return offset >= 0.f ? std::min(offset, 1.f) : 0.f;
}

// Shifts the position by the fill origin, rotates it by the fill angle, adds the configured offset
// and divides by the scale, with V negated. With angle 0, scale 2 on both axes and no origin or
// offset, (4, 6) maps to (2, -3).
Vec2d Frise::getFillUv(const FriseConfig* config, const Vec2d& pos) const
{
    const FillConfig& fill = config->m_fill;
    f32 c = 1.f;
    f32 s = 0.f;
    CosSin_0_2pi_a(fill.m_fillAngle.m_value, &c, &s);
    // A zero scale gives a factor of 0 instead of a division by zero; that coordinate is then
    // constant over the whole fill.
    const f32 su = fill.m_scale.m_x != 0.f ? 1.f / fill.m_scale.m_x : 0.f;
    const f32 sv = fill.m_scale.m_y != 0.f ? 1.f / fill.m_scale.m_y : 0.f;
    const Vec2d t = pos + m_fillUVOrigin;
    return Vec2d((c * t.m_x - s * t.m_y + m_fillOffSetUv.m_x) * su,
                 (-(s * t.m_x + c * t.m_y) - m_fillOffSetUv.m_y) * sv);
}

void Frise::buildFilling(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    // A fill texture that resolves also proves its index is not negative, so the unsigned casts
    // here and below are sound. The index list needs its own check because it is a separate array.
    if (!config || !m_pRecomputeData || edgeRunList.empty() || !FriezeFillImpl::fillTexture(config) ||
        u32(config->m_fill.m_idTex) >= m_meshBuildData.m_staticIndexList.size())
        return;
    vector<Vec2d> outline;
    buildFilling_Points(config, outline, edgeList, edgeRunList);
    buildFilling_VB(config, outline, m_meshBuildData.m_staticIndexList[u32(config->m_fill.m_idTex)]);
}

void Frise::buildFilling_Points(const FriseConfig* config, vector<Vec2d>& outline, const vector<edgeFrieze>& edgeList,
                                const vector<edgeRun>& edgeRunList) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (count == 0 || edgeRunList.empty())
        return;
    const FillConfig& fill = config->m_fill;
    if (fill.m_isSmooth)
    {
        // This only sizes the reservation; the builders below receive the unclamped factor. A
        // factor of 10 over 8 edges reserves 8 * (10 + 2) = 96 points.
        const u32 k = std::min(f32ToU32Saturate(fill.m_smoothFactor), FriezeFillImpl::kSmoothReserveMax);
        outline.reserve(count * (k + 2));
    }
    else
        outline.reserve(3 * (count + 1));
    const edgeRun* previous = nullptr;
    f32 offsetPrevious = -1.f;
    if (m_pointsList.isLooping())
    {
        // On a loop the first run is preceded by the last one, so its start corner is built
        // against that run. An open frieze keeps the null pointer and the offset of -1, which
        // stand for no previous run.
        previous = &edgeRunList.back();
        offsetPrevious = getFillOffSet(config, *previous);
    }
    else
    {
        // An open frieze closes its fill with a straight side from its end
        // back to its start.
        const u32 lastPoint = m_pointsList.getPosCount() ? m_pointsList.getPosCount() - 1 : 0;
        const edgeRun& lastRun = edgeRunList.back();
        // The modulo handles a run that wraps past the end of the list: with 8 edges, a run of 2
        // starting at edge 7 ends on edge (7 + 2 - 1) % 8 = 0.
        const edgeFrieze& end = edgeList[(lastRun.m_idEdgeStart + lastRun.m_edgeCount - 1) % count];
        // An edge with a visual hole contributes its raw polyline point instead of an offset
        // position. The clamp keeps the index on the last existing point. The end goes in before
        // the start, so the runs that follow carry on from the start.
        if (isEdgeWithHoleVisual(end))
            outline.push_back(m_pointsList.getPosAt(std::min(end.m_idPoint + 1, lastPoint)));
        else
            outline.push_back(getPosStopOnNormalEdge(end, getFillOffSet(config, lastRun)));
        const edgeRun& firstRun = edgeRunList[0];
        const edgeFrieze& start = edgeList[firstRun.m_idEdgeStart % count];
        if (isEdgeWithHoleVisual(start))
            outline.push_back(m_pointsList.getPosAt(std::min(start.m_idPoint, lastPoint)));
        else
            outline.push_back(getPosStartOnNormalEdge(start, getFillOffSet(config, firstRun)));
    }
    for (const edgeRun& run : edgeRunList)
    {
        const f32 offset = getFillOffSet(config, run);
        if (fill.m_isSmooth)
        {
            buildOutline_StartEdgeRunCornerRounder(config, outline, edgeList, previous, run, offsetPrevious, offset,
                                                   fill.m_smoothFactor, false);
            buildOutline_EdgeRunWithCornerRounder(config, outline, edgeList, run, offset, fill.m_smoothFactor, 0, 0,
                                                  false);
        }
        else
        {
            buildOutline_StartEdgeRunCornerSquare(config, outline, edgeList, previous, run, offset, offsetPrevious,
                                                  false);
            buildOutline_EdgeRunWithCornerSquare(config, outline, edgeList, run, offset, 0, 0, false);
        }
        // The pointer stays valid across iterations because the run list is const here and does
        // not grow.
        previous = &run;
        offsetPrevious = offset;
    }
}

// Appends to fillingSafe, which the caller passes in empty. Points under 0.01 from the last kept
// one are dropped: a gap of 0.005 squares to 0.000025, below 0.0001. Throughout, last and lastLast
// mirror the final two kept points.
void Frise::setFillingSafe(const FriseConfig* config, const vector<Vec2d>& filling, vector<Vec2d>& fillingSafe) const
{
    fillingSafe.reserve(filling.size());
    const bool merge = config->m_fill.m_offSet != 0.f;
    // Starting from infinity makes the first finite point infinitely far from its predecessor, so
    // it is always kept.
    Vec2d last = Vec2d::Infinity;
    Vec2d lastLast = -Vec2d::Infinity;
    for (const Vec2d& p : filling)
    {
        // Non-finite points would make the triangulation meaningless.
        if (!std::isfinite(p.m_x) || !std::isfinite(p.m_y) ||
            (p - last).sqrnorm() < FriezeFillImpl::edgeFill_sqrNormMin)
            continue;
        // Two kept points are required so that neither infinite start value reaches the parallel
        // test. Merging happens only with a non-zero fill offset in the config.
        if (fillingSafe.size() >= 2 && merge &&
            isParallelEdges(p, last, lastLast, FriezeFillImpl::edgeFill_distMaxToSkipParallelEdge))
        {
            // The middle point is replaced, not followed: (0,0), (1,0), (2,0) becomes (0,0),
            // (2,0). lastLast stays as it is because the point before the replaced one has not
            // changed.
            fillingSafe.back() = p;
            last = p;
            continue;
        }
        fillingSafe.push_back(p);
        lastLast = last;
        last = p;
    }
}

void Frise::buildFilling_VB(const FriseConfig* config, const vector<Vec2d>& filling, IndexList& indexList)
{
    vector<Vec2d> cleaned;
    setFillingSafe(config, filling, cleaned);
    const u32 n = cleaned.size();
    if (n < 3)
        return;
    vector<u16> scratch;
    scratch.resize(4 * n);
    // FillNgon reports triangles, hence the factor 3. A simple polygon of n corners splits into n
    // - 2 triangles, so a pentagon writes 9 indices into 20 slots.
    const u32 k = 3 * FillNgon(cleaned.data(), n, scratch.data());
    if (k <= 2)
        return;
    // Indices are 16-bit: a fill that would pass them is not built.
    if (!hasStaticRoom(n))
        return;
    const FriseTextureConfig* tex = FriezeFillImpl::fillTexture(config);
    const ColorInteger color = tex ? tex->m_color : ColorInteger(0xFFFFFFFFu);
    // Must be read before the vertices go in. The triangulation numbers its corners from 0, so
    // with a base of 10 its corner 2 becomes index 12.
    const u32 base = m_meshBuildData.m_staticVertexList.size();
    for (const Vec2d& p : cleaned)
        addStaticVertex(Vec3d(p.m_x, p.m_y, config->m_fill.m_zExtrude), color, getFillUv(config, p));
    indexList.m_list.reserve(indexList.m_list.size() + k);
    for (u32 i = 0; i < k; ++i)
        indexList.m_list.push_back(u16(base + scratch[i]));
}

void Frise::buildVB_FillGradient(vector<edgeFrieze>& edgeList)
{
    const FriseConfig* config = getConfig();
    if (!config || !m_pRecomputeData)
        return;
    const FriseTextureConfig* tex = FriezeFillImpl::fillTexture(config);
    if (!tex)
        return;
    // Set before the index list is checked, so the flag stays on even when that check stops the
    // quads from being added.
    m_pRecomputeData->m_useFillGradient = true;
    if (u32(config->m_fill.m_idTex) >= m_meshBuildData.m_staticIndexList.size())
        return;
    ColorInteger up, down;
    setVtxColor(*tex, up, down);
    // Only the up corners become transparent, so each quad fades from its down side to its up
    // side. The colour order matches the corner order passed to quad.
    up.setAlpha(0);
    const ColorInteger colors[4] = {down, up, down, up};
    IndexList& target = m_meshBuildData.m_staticIndexList[u32(config->m_fill.m_idTex)];
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    auto quad = [&](const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& d) {
        const Vec2d pos[4] = {a, b, c, d};
        const Vec2d uv[4] = {getFillUv(config, a), getFillUv(config, b), getFillUv(config, c), getFillUv(config, d)};
        buildVB_Static_Quad(target, pos, uv, colors, true, nullptr);
    };
    // Writing the bound as i + 1 < count keeps an unsigned count of 0 from wrapping around.
    for (u32 i = 0; i + 1 < count; ++i)
        quad(edgeList[i].m_interDown, edgeList[i].m_interUp, edgeList[i + 1].m_interDown, edgeList[i + 1].m_interUp);
    if (count == 0)
        return;
    const edgeFrieze& last = edgeList[count - 1];
    if (m_pointsList.isLooping())
        quad(last.m_interDown, last.m_interUp, edgeList[0].m_interDown, edgeList[0].m_interUp);
    else
        quad(last.m_interDown, last.m_interUp, last.m_points[2], last.m_points[3]);
    // Later builders see edges that run from corner line to corner line.
    for (u32 i = 0; i < count; ++i)
    {
        // Corners 0 and 1 are an edge's start, 2 and 3 its end. Each start is also written as the
        // previous edge's end, so neighbours share corners exactly. On an open frieze the last
        // edge keeps its own end.
        edgeFrieze& e = edgeList[i];
        e.m_points[0] = e.m_interDown;
        e.m_points[1] = e.m_interUp;
        if (i > 0 || m_pointsList.isLooping())
        {
            edgeFrieze& previous = edgeList[(i + count - 1) % count];
            previous.m_points[2] = e.m_interDown;
            previous.m_points[3] = e.m_interUp;
        }
    }
}

} // namespace QAN
