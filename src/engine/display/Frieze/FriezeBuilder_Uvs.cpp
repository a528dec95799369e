/*
 * Works out how far U travels over each frieze edge and how each run of edges is scaled to its
 * texture. setEdgeRunNormUv first fills m_normUv with an edge's length relative to its height plus
 * its share of the corners; only then does a run get its m_coeff, fitted by setEdgeRunCoeffUv or
 * plain from setEdgeRunListNormUv. updateUvs later moves a pair of coordinates by the product of
 * the two, and updateEdgeCornerUvs does the bookkeeping at corners. Runs are a start index and a
 * count that wrap round the edge list. The run methods read their scales from m_pRecomputeData,
 * which must be set by then.
 */
#include "engine/display/Frieze/Frieze.h"

#include "core/math/FloatToUnsigned.h"
#include "engine/display/Frieze/FriezeMath.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <algorithm>
#include <cmath>

// U runs along the strips: each edge's length in texture widths, the corner
// arcs shared by the two edges of a corner, and a scale per run so that the
// texture repeats a whole number of units along it.

namespace QAN
{

namespace FriezeUvsImpl
{
// A corner fan never takes more steps than this, whatever the data asks.
constexpr u32 kCornerStepMax = 64;

using FriezeMath::length;
} // namespace FriezeUvsImpl

// Brings m_uvXoffSet into one period of 1 / ratio, floors it and writes it back, so the call
// changes the member. With a ratio of 0.25 the period is 4: 9.5 leaves 1.5, is stored as 1 and
// returns 0.25. A zero or non-finite input returns 0 and leaves the member as it was.
f32 Frise::getUvX_Start()
{
    const f32 ratio = m_pRecomputeData ? m_pRecomputeData->m_texRatio : 0.f;
    if (m_uvXoffSet == 0.f || ratio == 0.f || !std::isfinite(m_uvXoffSet) || !std::isfinite(ratio))
        return 0.f;
    const f32 step = 1.f / ratio;
    f32 n = std::trunc(m_uvXoffSet / step);
    // trunc goes towards zero, so a negative offset needs one more period to land above it: with a
    // period of 4, -1 gives n = -1 and r = 3.
    if (m_uvXoffSet < 0.f)
        n -= 1.f;
    f32 r = m_uvXoffSet - step * n;
    // An exact negative multiple comes out as a full period (-4 gives n = -2 and r = 4), which is
    // the same place as 0. The negated test also catches NaN.
    if (!(r > 0.f) || r >= step)
        r = 0.f;
    m_uvXoffSet = std::floor(r);
    return m_uvXoffSet * ratio;
}

void Frise::setEdgeNormUv(edgeFrieze* edge, f32 ratio, const edgeFrieze* edgeLast, const edgeFrieze* edgeNext) const
{
    const f32 heightTotal = edge->m_heightStart + edge->m_heightStop;
    // The heights are a divisor below; an edge with next to no height takes no U.
    if (heightTotal < 1e-5f)
    {
        edge->m_normUv = 0.f;
        return;
    }
    const bool holeLast = edgeLast && isEdgeWithHoleVisual(*edgeLast);
    const bool holeNext = edgeNext && isEdgeWithHoleVisual(*edgeNext);
    const u32 points = m_pointsList.getPosCount();
    f32 length = edge->m_norm;
    // Beside a hole the length reaches to the polyline's own points instead of the edge's trimmed
    // ends: with holes on both sides it is the whole polyline edge, with one it is m_norm plus the
    // gap on that side.
    if ((holeLast || holeNext) && edge->m_idPoint < points)
    {
        const PolyLineEdge& own = m_pointsList.m_edgeData[edge->m_idPoint];
        if (holeLast && holeNext)
            length = own.m_length;
        else if (holeLast)
            length += FriezeUvsImpl::length(own.m_pos - (edge->m_pos + edge->m_sight * edge->m_startCoeff));
        else if (edgeNext->m_idPoint < points)
            length += FriezeUvsImpl::length(m_pointsList.getPosAt(edgeNext->m_idPoint) -
                                            (edge->m_pos + edge->m_sight * edge->m_stopCoeff));
    }
    // With ratio = 0.5 / m_heightScale this is the length over the mean height, times the height
    // scale: length 6, heights 1 and 2 and scale 1 give 6 / (3 * 0.5) = 4.
    edge->m_normUv = length / (heightTotal * ratio);
}

// Half of each corner's arc goes to the edge before it, and the other half waits in pending for
// the edge after it. The halves are measured with the m_coeff the run brings in, so callers
// replace m_coeff only after this returns.
void Frise::setEdgeRunNormUv(const FriseConfig* config, vector<edgeFrieze>& edgeList, const edgeRun& run)
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (count == 0 || run.m_edgeCount == 0)
        return;
    const bool loop = m_pointsList.isLooping();
    const f32 ratio = 0.5f / m_pRecomputeData->m_heightScale;
    // Only a loop has neighbours across the ends of the list; on an open line they are null, which
    // setEdgeNormUv reads as no hole.
    auto previous = [&](u32 i) -> const edgeFrieze* {
        if (loop)
            return &edgeList[(i + count - 1) % count];
        return i == 0 ? nullptr : &edgeList[i - 1];
    };
    auto next = [&](u32 i) -> const edgeFrieze* {
        if (loop)
            return &edgeList[(i + 1) % count];
        return i + 1 < count ? &edgeList[i + 1] : nullptr;
    };
    auto at = [&](u32 k) { return (run.m_idEdgeStart + k) % count; };

    u32 idLast = at(0);
    setEdgeNormUv(&edgeList[idLast], ratio, previous(idLast), next(idLast));
    f32 pending = 0.f;
    f32 previousSign = 0.f;
    for (u32 k = 1; k < run.m_edgeCount; ++k)
    {
        const u32 idCur = at(k);
        edgeFrieze& cur = edgeList[idCur];
        edgeFrieze& last = edgeList[idLast];
        setEdgeNormUv(&cur, ratio, previous(idCur), next(idCur));
        const f32 c = getUvCornerBy2(config, run, &cur, &last);
        const f32 sign = cur.m_cornerAngle >= 0.f ? 1.f : -1.f;
        if (last.m_snap)
        {
            // A collapsed edge has no U of its own: its halves go on.
            pending += c;
            if (k == 1)
                pending += c;
        }
        else
        {
            // When the run ends on a collapsed edge, no later edge can hold the corner's second
            // half, so this one takes it too. updateEdgeCornerUvs makes the same exception.
            if (cur.m_snap && k == run.m_edgeCount - 1)
                last.m_normUv += c;
            // Corners turning the same way add up on the edge, while for opposite turns only the
            // larger half counts: 0.2 and 0.3 give 0.5 or 0.3. previousSign starts at 0, so the
            // first corner takes the second branch.
            if (sign == previousSign)
                last.m_normUv += c + pending;
            else
                last.m_normUv += std::max(pending, c);
            pending = 0.f;
        }
        pending += c;
        previousSign = sign;
        idLast = idCur;
    }
    if (!edgeList[idLast].m_snap)
        edgeList[idLast].m_normUv += pending;
}

f32 Frise::getCornerSquareArcBy2(f32, f32 uvCoeff, const Vec2d& v, f32 scale)
{
    return scale * FriezeUvsImpl::length(v) * uvCoeff;
}

// Rounds to the nearest step count and keeps it from 1 to kCornerStepMax, so callers can divide by
// it. An angle of 1.57 with factor 4 and scale 1 gives 6 steps.
u32 Frise::getCornerStepNb(f32 angle, f32 smoothFactor, f32 scale)
{
    const u32 n = f32ToU32Saturate(std::floor(scale * angle * smoothFactor + 0.5f));
    return std::clamp<u32>(n, 1u, FriezeUvsImpl::kCornerStepMax);
}

f32 Frise::getCornerRounderUv(const FriseConfig* config, f32 angle, f32 uvCoeff, f32 height, f32 scale) const
{
    const f32 s = f32(getCornerStepNb(angle, config->m_smoothFactorVisual, scale));
    return 0.5f * getCornerEdgeNorm(angle / s, height) * uvCoeff * s;
}

// Returns half the corner's U length. Smooth corners measure the fan, square ones the distance
// from the edge's end to the intersection point, up or down by the sign of the angle. If the two
// edges differ in height, the results for both are averaged.
f32 Frise::getUvCornerBy2(const FriseConfig* config, const edgeRun& run, const edgeFrieze* edgeCur,
                          const edgeFrieze* edgeLast) const
{
    const f32 angle = edgeCur->m_cornerAngle;
    const bool equal = isHeightEqual(*edgeLast, *edgeCur);
    if (config->m_isSmoothVisual)
    {
        const f32 a =
            getCornerRounderUv(config, std::fabs(angle), run.m_coeff, edgeCur->m_heightStart, edgeCur->m_scaleCur);
        if (equal)
            return a;
        const f32 b =
            getCornerRounderUv(config, std::fabs(angle), run.m_coeff, edgeLast->m_heightStop, edgeCur->m_scaleCur);
        return 0.5f * (a + b);
    }
    f32 a, b;
    if (angle > 0.f)
    {
        a = getCornerSquareArcBy2(angle, run.m_coeff, edgeCur->m_points[1] - edgeCur->m_interUp, 1.f);
        b = getCornerSquareArcBy2(angle, run.m_coeff, edgeLast->m_points[3] - edgeCur->m_interUp, 1.f);
    }
    else
    {
        a = getCornerSquareArcBy2(angle, run.m_coeff, edgeCur->m_points[0] - edgeCur->m_interDown, 1.f);
        b = getCornerSquareArcBy2(angle, run.m_coeff, edgeLast->m_points[2] - edgeCur->m_interDown, 1.f);
    }
    return equal ? a : (a + b) * 0.5f;
}

// Uses the same step count as getCornerRounderUv, so the fan spans the U that was reserved for it
// when the heights match. uvXStep and arcBy2 carry uvXsign.
void Frise::setCornerRounderDatas(const FriseConfig* config, const edgeFrieze* edge, f32 uvCoeff, u32& stepNb,
                                  f32& stepCornerAngle, f32& uvXStep, f32& arcBy2, f32 uvXsign) const
{
    const f32 angle = std::fabs(edge->m_cornerAngle);
    stepNb = getCornerStepNb(angle, config->m_smoothFactorVisual, edge->m_scaleCur);
    stepCornerAngle = angle / f32(stepNb);
    uvXStep = uvXsign * getCornerEdgeNorm(stepCornerAngle, edge->m_heightStart) * uvCoeff;
    arcBy2 = 0.5f * uvXStep * f32(stepNb);
}

void Frise::setEdgeRunCoeffUv(const FriseConfig* config, vector<edgeFrieze>& edgeList, edgeRun& run)
{
    setEdgeRunNormUv(config, edgeList, run);
    const RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    if (r.m_texRatio == 0.f || count == 0)
    {
        run.m_coeff = 0.f;
        return;
    }
    f32 longEdgeRun = 0.f;
    for (u32 k = 0; k < run.m_edgeCount; ++k)
        longEdgeRun += edgeList[(run.m_idEdgeStart + k) % count].m_normUv;
    if (longEdgeRun == 0.f || !std::isfinite(longEdgeRun))
    {
        run.m_coeff = 0.f;
        return;
    }
    // Rounds the wanted U length to a multiple of m_texRatio past its whole part, with one
    // m_texRatio as the least. A length of 5.3, width scale 2 and ratio 0.25 want 2.65; that
    // becomes 2 + 3 * 0.25 = 2.75, and m_coeff = 2.75 / 5.3 makes the run end there.
    const f32 texScaleX = 1.f / r.m_widthScale;
    const f32 longWanted = longEdgeRun * texScaleX;
    const f32 longInt = std::floor(longWanted);
    const f32 units = std::floor(0.5f + (longWanted - longInt) / r.m_texRatio);
    const f32 m = std::max(r.m_texRatio, longInt + units * r.m_texRatio);
    run.m_coeff = texScaleX * m / longWanted;
}

bool Frise::setEdgeRunListCoeffUv(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    bool any = false;
    for (edgeRun& run : edgeRunList)
    {
        if (run.m_idTex == -1)
            continue;
        setEdgeRunCoeffUv(config, edgeList, run);
        any = true;
    }
    return any;
}

// The unfitted variant: the coefficient depends on the texture alone, so a run may end partway
// through a repeat.
void Frise::setEdgeRunListNormUv(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    for (edgeRun& run : edgeRunList)
    {
        if (run.m_idTex < 0)
            continue;
        setEdgeRunNormUv(config, edgeList, run);
        run.m_coeff = m_pRecomputeData->m_texRatio / m_pRecomputeData->m_widthScale;
    }
}

void Frise::updateUvs(const edgeRun& run, const edgeFrieze* edge, Vec2d& uvUp, Vec2d& uvDown, f32 uvXsign,
                      f32 uvUpXOffSet, f32 uvDownXOffSet)
{
    const f32 q = uvXsign * edge->m_normUv * run.m_coeff;
    uvUp.m_x += q + uvUpXOffSet;
    uvDown.m_x += q + uvDownXOffSet;
}

// a belongs to the edge before the corner and b to the one after, which gets it through the
// offset. If the edge before is collapsed, out stays untouched and both parts go to the offset.
void Frise::updateEdgeCornerUvs(CornerRounder& cr, f32& out, f32 a, f32 b)
{
    if (!cr.m_edgeLast->m_snap)
    {
        const bool lastOfRun = cr.m_edgeCur->m_snap && cr.m_edgeCountCur && cr.m_edgeRun &&
                               *cr.m_edgeCountCur + 1 == cr.m_edgeRun->m_edgeCount;
        cr.m_uvCorner->m_x -= lastOfRun ? a + b : a;
        out = cr.m_uvCorner->m_x;
        *cr.m_uvXoffsetCorner -= b;
    }
    else
        *cr.m_uvXoffsetCorner -= a + b;
}

f32 Frise::getCoeffScaleStepFanToBlend(const edgeFrieze* edgeCur, const edgeFrieze* edgeLast) const
{
    return std::max(edgeCur->m_scaleCur,
                    m_pRecomputeData->m_heightScaleInv * std::fabs(edgeCur->m_heightStart - edgeLast->m_heightStop));
}

// Does not sort: it joins neighbouring runs of one texture by adding their edge counts. This
// relies on the runs being consecutive in the edge list, and the joined run keeps the other fields
// of its first member.
void Frise::orderEdgeRunListByTextureId(vector<edgeRun>& runs)
{
    const u32 count = runs.size();
    if (count < 2)
        return;
    u32 s = 0;
    if (m_pointsList.isLooping())
    {
        // A group of one texture over the loop's seam is taken whole.
        for (u32 n = 0; n + 1 < count && runs[(s + count - 1) % count].m_idTex == runs[0].m_idTex; ++n)
            s = (s + count - 1) % count;
    }
    // On a loop with textures 5, 7, 5 the start s is 2, so the last and first runs join and two
    // runs remain.
    vector<edgeRun> merged;
    merged.reserve(count);
    merged.push_back(runs[s]);
    for (u32 k = 1; k < count; ++k)
    {
        const edgeRun& run = runs[(s + k) % count];
        if (run.m_idTex == merged.back().m_idTex)
            merged.back().m_edgeCount += run.m_edgeCount;
        else
            merged.push_back(run);
    }
    runs.swap(merged);
}

} // namespace QAN
