/*
 * Turns the points of a frieze into a compact list of drawable edges, in two calls that must come
 * in order. copyEdgeFromPolyline fills the list and the counts in m_pRecomputeData; buildEdgeList
 * then solves the corner between each edge and the last valid one before it. A corner that cannot
 * be built, or an edge that is too short, makes it drop, merge, insert or collapse edges, step
 * back and solve again. Dropped edges stay in place with m_build at 0 until finalizeEdgeFriezeList
 * trims the kept ones and closes the gaps. Indices therefore hold through the solving pass, except
 * where an insertion shifts the later ones.
 */
#include "engine/display/Frieze/Frieze.h"

#include "core/Log.h"
#include "core/math/MathTools.h"
#include "core/memory/Memory.h"
#include "engine/display/Frieze/FriezeMath.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <algorithm>
#include <cmath>

// The edge list of a frieze: the point list becomes drawn segments with their
// borders, corners and snapped short edges. Its comparisons are exact on
// single floats (offsets of exactly 0 or 1, aligned corners, equal heights),
// so this library is built without contraction and with exact square roots:
// the same points give the same geometry on every host.

namespace QAN
{

namespace FriezeEdgesImpl
{
// Corners that turn straight back store exactly this value or its negative, and
// snapEdgesPointsWithInter tests for it with ==, so both places must share the one constant.
constexpr f32 kPi = 3.14159265358979323846f;

using FriezeMath::normalized;

f32 exactLength(const Vec2d& v)
{
    return FriezeMath::length(v);
}

// Moves the start, both corner points and the four border points together, so corners already
// solved for this edge stay valid relative to it. The direction and length do not change.
void translateEdge(Frise::edgeFrieze& e, const Vec2d& delta)
{
    e.m_pos += delta;
    e.m_interUp += delta;
    e.m_interDown += delta;
    for (Vec2d& p : e.m_points)
        p += delta;
}

// Collapses an edge without moving anything. Making the stop coefficient equal to the start one is
// what later brings points 2 and 3 onto points 0 and 1 in finalizeEdgeFriezeList.
void snapInPlace(Frise::edgeFrieze& e)
{
    e.m_snap = true;
    e.m_norm = 0.f;
    e.m_stopCoeff = e.m_startCoeff;
}

// The rounded midpoint of two points.
Vec2d middle(const Vec2d& a, const Vec2d& b)
{
    return (a + b) * 0.5f;
}

// Points that are not finite numbers cannot be drawn: the edge list passes
// over them like repeated points.
bool usable(const PolyLineEdge& p)
{
    return std::isfinite(p.m_pos.m_x) && std::isfinite(p.m_pos.m_y) && std::isfinite(p.m_scale);
}

// The sign used to compare corner turns: 0 counts as positive.
bool positiveTurn(f32 angle)
{
    return angle >= 0.f;
}
} // namespace FriezeEdgesImpl

// ---- per-edge geometry

bool Frise::updateEdgeFriezeVector(edgeFrieze& edge, const Vec2d& vector)
{
    // Sets the direction, unit direction and normal together, as the three must agree. The result
    // is false when the unit direction is zero, which is how copyEdgeFromPolyline detects a
    // repeated point.
    edge.m_sight = vector;
    edge.m_sightNormalized = FriezeEdgesImpl::normalized(vector);
    edge.m_normal = edge.m_sightNormalized.getPerpendicular();
    return edge.m_sightNormalized != Vec2d(0.f, 0.f);
}

// Moves the start of an edge while its end stays fixed, so its length and direction may change.
// The end has to be taken before m_pos is overwritten.
void Frise::updateEdgeFriezePosition(edgeFrieze& edge, const Vec2d& pos)
{
    const Vec2d end = edge.m_pos + edge.m_sight;
    edge.m_pos = pos;
    updateEdgeFriezeVector(edge, end - pos);
}

// The length that is left after trimming at both corners: a sight of length 4 with coefficients
// 0.25 and 0.75 gives 2. A stop below the start gives 0, not a negative length.
void Frise::setNormEdge(edgeFrieze& edge)
{
    edge.m_norm = std::max(0.f, FriezeEdgesImpl::exactLength(edge.m_sight) * (edge.m_stopCoeff - edge.m_startCoeff));
}

// Points 0 and 2 are the start and stop of the down side, 1 and 3 those of the up side. The visual
// offset is the share of the height that lies below the point line: with height 2 and offset 0.25,
// down is 0.5 below and up is 1.5 above. At 0 the down side follows the line, at 1 the up side
// does.
void Frise::buildEdgePoints(const FriseConfig* config, edgeFrieze& edge)
{
    const Vec2d& n = edge.m_normal;
    const f32 vo = config->m_visualOffset;
    edge.m_points[0] = edge.m_pos - n * (edge.m_heightStart * vo);
    edge.m_points[1] = edge.m_points[0] + n * edge.m_heightStart;
    edge.m_points[2] = (edge.m_pos + edge.m_sight) - n * (edge.m_heightStop * vo);
    edge.m_points[3] = edge.m_points[2] + n * edge.m_heightStop;
}

// ---- copying from the points

void Frise::copyEdgeFromPolyline(vector<edgeFrieze>& edgeList)
{
    // With fewer than two points the list and its counts are left as they were.
    const u32 count = m_pointsList.getPosCount();
    if (count < 2 || !m_pRecomputeData)
        return;
    RecomputeData& r = *m_pRecomputeData;
    edgeList.clear();
    edgeList.reserve(count);
    // One edge is reused as a working copy: takePoint opens it at a point, and the next usable
    // point at another place closes it and opens the following one.
    edgeFrieze edge;
    auto takePoint = [&](u32 i) {
        const PolyLineEdge& p = m_pointsList.m_edgeData[i];
        edge.m_pos = p.m_pos;
        edge.m_holeMode = HoleModeEdge(p.m_holeMode);
        edge.m_scaleCur = edge.m_scaleInit = p.m_scale;
        edge.m_switchTexture = p.m_switchTexture != 0;
        edge.m_heightStart = p.m_scale * r.m_heightScale;
        edge.m_idPoint = i;
    };
    auto usable = [&](u32 i) { return FriezeEdgesImpl::usable(m_pointsList.m_edgeData[i]); };
    u32 first = 0;
    // Stops at the last point without testing it. If that one is unusable too, no edge is made and
    // the fallback below decides.
    while (first + 1 < count && !usable(first))
        ++first;
    takePoint(first);
    for (u32 i = first + 1; i < count; ++i)
    {
        const PolyLineEdge& p = m_pointsList.m_edgeData[i];
        // A point passed over does not reopen the edge, so the start stays at the earlier point.
        // Points A, A, B give one edge from A to B whose m_idPoint is 0.
        if (!usable(i) || !updateEdgeFriezeVector(edge, p.m_pos - edge.m_pos))
            continue;
        // An edge takes its hole mode, texture switch, scale and start height from its start
        // point; only the stop height comes from the point that closes it.
        edge.m_heightStop = p.m_scale * r.m_heightScale;
        edgeList.push_back(edge);
        takePoint(i);
    }
    if (edgeList.empty())
    {
        // Every point at one place: a short horizontal edge centred on it.
        u32 lastUsable = count - 1;
        while (lastUsable > 0 && !usable(lastUsable))
            --lastUsable;
        if (!usable(lastUsable))
        {
            // No point can be drawn at all: both counts become 0 and the list stays empty, which
            // buildEdgeList accepts and returns from.
            r.m_edgeListCount = r.m_edgeListCountMax = 0;
            return;
        }
        const PolyLineEdge& p = m_pointsList.m_edgeData[lastUsable];
        // The start goes 0.01 to the left and the sight is 0.02 long, so the point lies in the
        // middle and the edge has a direction from which a normal can be made.
        edge.m_pos = p.m_pos - Vec2d(0.01f, 0.f);
        updateEdgeFriezeVector(edge, Vec2d(0.02f, 0.f));
        edge.m_scaleCur = edge.m_scaleInit = p.m_scale;
        edge.m_heightStart = edge.m_heightStop = p.m_scale * r.m_heightScale;
        edge.m_idPoint = lastUsable;
        edgeList.push_back(edge);
    }
    r.m_edgeListCount = edgeList.size();
    // Room for inserted edges: insertNewEdge refuses once this count is reached, and buildEdgeList
    // sizes its predecessor table with it. Five edges may grow to fifteen.
    r.m_edgeListCountMax = 3u * r.m_edgeListCount;
}

// ---- corners

bool Frise::buildEdgeCorner(const FriseConfig* config, edgeFrieze& edgeCur, edgeFrieze& edgeLast, f32 cornerLongMax,
                            f32& dotSight) const
{
    using namespace FriezeEdgesImpl;
    // Solves the corner at the start of edgeCur, where edgeLast ends. Both directions must be unit
    // vectors, since the dot products below are read as cosines. False means that no corner fits,
    // and the caller then drops an edge.
    if (std::fabs(edgeCur.m_sightNormalized.sqrnorm() - 1.f) > 1e-5f ||
        std::fabs(edgeLast.m_sightNormalized.sqrnorm() - 1.f) > 1e-5f)
        return false;
    const f32 cornerLong = cornerLongMax * edgeCur.m_scaleCur;
    // Both edges take the same height at the shared point, and only then are their borders
    // rebuilt, because the intersections below read m_points.
    edgeCur.m_heightStart = edgeLast.m_heightStop = edgeCur.m_scaleCur * m_pRecomputeData->m_heightScale;
    buildEdgePoints(config, edgeCur);
    buildEdgePoints(config, edgeLast);
    dotSight = edgeLast.m_sightNormalized.dot(edgeCur.m_sightNormalized);
    if (dotSight + 1e-5f >= 1.f)
    {
        // Nearly straight is rounded to exactly 1, and the angle to exactly 0. Later steps test
        // these values with ==: skipWrongEdge skips its trimming, insertNewEdge refuses, and a
        // short edge is merged instead of collapsed.
        dotSight = 1.f;
        edgeCur.m_interDown = edgeCur.m_points[0];
        edgeCur.m_interUp = edgeCur.m_points[1];
        edgeCur.m_cornerAngle = 0.f;
        edgeCur.m_cornerNormal = edgeCur.m_normal;
        return true;
    }
    if (dotSight - 1e-5f <= -1.f)
    {
        // The strip turns straight back, so the borders are parallel and have no crossing. A
        // corner exists only when one side lies on the point line: that side stays at the point
        // and the other is pushed on along the last direction by cornerLong. The angle is -kPi for
        // offset 1 and kPi for offset 0; other offsets fail.
        dotSight = -1.f;
        const f32 vo = config->m_visualOffset;
        if (vo == 1.f)
        {
            edgeCur.m_interUp = edgeCur.m_pos;
            edgeCur.m_interDown = edgeCur.m_pos + edgeLast.m_sightNormalized * cornerLong;
            edgeCur.m_cornerAngle = -kPi;
            edgeCur.m_cornerNormal = -edgeLast.m_sightNormalized;
            return true;
        }
        if (vo == 0.f)
        {
            edgeCur.m_interDown = edgeCur.m_pos;
            edgeCur.m_interUp = edgeCur.m_pos + edgeLast.m_sightNormalized * cornerLong;
            edgeCur.m_cornerAngle = kPi;
            edgeCur.m_cornerNormal = edgeLast.m_sightNormalized;
            return true;
        }
        return false;
    }
    edgeCur.m_cornerNormal = normalized((edgeCur.m_normal + edgeLast.m_normal) * 0.5f);
    const f32 dotNormal = edgeCur.m_normal.dot(edgeLast.m_normal);
    // Rounding can take the dot product just past 1 or -1, where acos gives NaN, hence the
    // clamping. Perpendicular edges have a dot product of 0 and so an angle of half kPi.
    const f32 angle = dotNormal > 1.f ? 0.f : (dotNormal < -1.f ? kPi : std::acos(dotNormal));
    // The corner normal leans back against the last edge when the strip turns
    // towards its up side: the up side then holds the inner corner, the fan
    // goes on the down side and the angle is negative.
    edgeCur.m_cornerAngle = edgeLast.m_sight.dot(edgeCur.m_cornerNormal) < 0.f ? -angle : angle;

    const Vec2d& pos = edgeCur.m_pos;
    const Vec2d lineEnd = pos + edgeCur.m_cornerNormal;
    // Cuts the line along the corner normal with one border of each edge and takes the middle of
    // the two crossings. The result is false if a border does not cross, or if a crossing lies
    // behind the start of edgeCur. In that second case mid has already been written.
    auto pairOn = [&](int a, int b, Vec2d& mid) {
        Vec2d x1, x2;
        if (!intersectionLineLine(pos, lineEnd, edgeLast.m_points[a], edgeLast.m_points[b], x1) ||
            !intersectionLineLine(pos, lineEnd, edgeCur.m_points[a], edgeCur.m_points[b], x2))
            return false;
        mid = middle(x1, x2);
        return edgeCur.m_sight.dot(x1 - pos) >= -1e-5f && edgeCur.m_sight.dot(x2 - pos) >= -1e-5f;
    };
    const f32 vo = config->m_visualOffset;
    const f32 a = edgeCur.m_cornerAngle;
    Vec2d mid;
    if (vo == 1.f && a < 0.f)
    {
        // The up side is the inner one and lies on the point line, so it is set to the point
        // itself without an intersection. Only the down side has to be found. The next branch
        // mirrors this for offset 0.
        if (!pairOn(0, 2, mid))
            return false;
        edgeCur.m_interDown = mid;
        edgeCur.m_interUp = pos;
    }
    else if (vo == 0.f && a > 0.f)
    {
        if (!pairOn(1, 3, mid))
            return false;
        edgeCur.m_interDown = pos;
        edgeCur.m_interUp = mid;
    }
    else
    {
        // Both sides start at the point, which is what remains when a border has no crossing. Only
        // the inner side must be valid: down for a positive angle, up for a negative one. The
        // outer side may fail and the corner still stands.
        Vec2d down = pos;
        Vec2d up = pos;
        const bool downValid = pairOn(0, 2, down);
        const bool upValid = pairOn(1, 3, up);
        if ((a > 0.f && !downValid) || (a < 0.f && !upValid))
            return false;
        edgeCur.m_interDown = down;
        edgeCur.m_interUp = up;
    }
    // A sharp corner would throw its outer point far away. The inner point is kept and the outer
    // one is brought back along the corner normal: with cornerLong 1.5, a corner 2.1 long (4.41
    // against 2.25 when squared) is cut to 1.5.
    if ((edgeCur.m_interUp - edgeCur.m_interDown).sqrnorm() > cornerLong * cornerLong)
    {
        if (a >= 0.f)
            edgeCur.m_interUp = edgeCur.m_interDown + edgeCur.m_cornerNormal * cornerLong;
        else
            edgeCur.m_interDown = edgeCur.m_interUp - edgeCur.m_cornerNormal * cornerLong;
    }
    return true;
}

// ---- impossible edges

bool Frise::skipWrongEdge(edgeFrieze& edgeCur, edgeFrieze& edgeLast, f32& dotSight) const
{
    // Finds how much of each edge is left beside the inner corner point. Straight corners and full
    // turns back take nothing away. The exact test works because buildEdgeCorner assigns 1 and -1
    // itself.
    if (dotSight == 1.f || dotSight == -1.f)
    {
        edgeLast.m_stopCoeff = 1.f;
        edgeCur.m_startCoeff = 0.f;
        return false;
    }
    // The inner corner point is projected onto each edge along that edge's own normal, and the
    // coefficient is its place between the start (0) and the end (1). Outside that range, give or
    // take 0.001, the corner needs more length than the edge has. True tells the caller to drop an
    // edge.
    const Vec2d inter = edgeCur.m_cornerAngle < 0.f ? edgeCur.m_interUp : edgeCur.m_interDown;
    f32 coeff = 0.f;
    if (!intersectionLineLineCoeff(edgeLast.m_pos, edgeCur.m_pos, inter, inter + edgeLast.m_normal, coeff) ||
        coeff < -0.001f || coeff > 1.001f || edgeLast.m_startCoeff > coeff + m_pRecomputeData->m_flexibility)
        return true;
    // Written before the second test, so a true result can leave this edge already trimmed.
    // skipEdgeFrieze puts the coefficients of the edge it extends back to 0 and 1.
    edgeLast.m_stopCoeff = coeff;
    const Vec2d curEnd = edgeCur.m_pos + edgeCur.m_sight;
    if (!intersectionLineLineCoeff(edgeCur.m_pos, curEnd, inter, inter + edgeCur.m_normal, coeff) || coeff < -0.001f ||
        coeff > 1.001f)
        return true;
    edgeCur.m_startCoeff = coeff;
    // The flexibility lets the two trims of an edge overlap a little. With a start of 0.5, a stop
    // of 0.48 and a flexibility of 0.05 the edge is kept, and the stop is raised to 0.5, which
    // makes its length 0.
    edgeLast.m_stopCoeff = std::max(edgeLast.m_stopCoeff, edgeLast.m_startCoeff);
    return false;
}

// Drops one edge and stretches another to the dropped edge's end, so the strip stays connected.
// The stretched edge returns to its initial scale and full coefficients, because its corners must
// be solved again; callers step back for that.
void Frise::skipEdgeFrieze(vector<edgeFrieze>& edgeList, u32 idEdgeToSkip, u32 idEdgeToUpdate, u32 idEdgeLast)
{
    edgeFrieze& skipped = edgeList[idEdgeToSkip];
    edgeFrieze& updated = edgeList[idEdgeToUpdate];
    skipped.m_build = 0;
    updated.m_snap = false;
    updated.m_scaleCur = updated.m_scaleInit;
    updated.m_heightStop = skipped.m_heightStop;
    updated.m_startCoeff = 0.f;
    updated.m_stopCoeff = 1.f;
    // When the edge before was collapsed, snapEdge may have slid the stretched edge back over it.
    // That edge is opened again, so the stretched one must start at its end once more. This has to
    // come before the new direction is computed from m_pos.
    if (idEdgeLast != idEdgeToUpdate && idEdgeLast < edgeList.size() && edgeList[idEdgeLast].m_snap)
    {
        edgeFrieze& last = edgeList[idEdgeLast];
        last.m_snap = false;
        updated.m_pos = last.m_pos + last.m_sight;
    }
    updateEdgeFriezeVector(updated, (skipped.m_pos + skipped.m_sight) - updated.m_pos);
}

// Steps back one valid edge so that its start corner is solved again. If idLast is 3 and the table
// gives 1 for it, the next pair is 3 after 1. Edge 0 has no earlier pair to return to, so the pass
// resumes at edge 1.
void Frise::updateIdEdgeList(u32& idCur, u32& idLast, const u32* idLastEdgeValidList)
{
    idCur = idLast == 0 ? 1u : idLast;
    idLast = idLastEdgeValidList[idCur];
}

// ---- snapping short edges

f32 Frise::getEdgeNormMin(const FriseConfig* config) const
{
    // The length for a scale of 1, at or below which an edge is collapsed. With a snap coefficient
    // of 0.5, a width scale of 2 and a ratio of 1.5 it is 1.5.
    return config->m_snapCoeff * (m_pRecomputeData->m_widthScale * m_pRecomputeData->m_texRatio);
}

// The same measure with the coefficient used when isEdgeRun reports a run.
f32 Frise::getEdgeRunNormMin(const FriseConfig* config) const
{
    return config->m_snapCoeffUv * (m_pRecomputeData->m_widthScale * m_pRecomputeData->m_texRatio);
}

// Scales the chosen limit by the mean scale of the two edges: scales 1 and 3 double it.
f32 Frise::getNormMinToSnap(const vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge,
                            u32 idLastEdge, f32 normMin, f32 normMinUv) const
{
    const f32 scale = 0.5f * (edgeList[idCurEdge].m_scaleCur + edgeList[idLastEdge].m_scaleCur);
    return scale * (isEdgeRun(edgeList, config, idCurEdge, idLastEdge) ? normMinUv : normMin);
}

// Tests the length of edgeLast, not of edgeCur, so setNormEdge must have run on edgeLast. Visual
// holes on it, on the edge after it or on the given earlier edge protect it from being collapsed.
// A negative index means that there is no earlier edge to look at.
bool Frise::skipSmallEdge(const vector<edgeFrieze>& edgeList, const edgeFrieze& edgeLast, const edgeFrieze& edgeCur,
                          f32 normMin, int idEdgeLastLast) const
{
    if (isEdgeWithHoleVisual(edgeLast) || isEdgeWithHoleVisual(edgeCur))
        return false;
    if (idEdgeLastLast >= 0 && u32(idEdgeLastLast) < m_pRecomputeData->m_edgeListCount &&
        u32(idEdgeLastLast) < edgeList.size() && isEdgeWithHoleVisual(edgeList[u32(idEdgeLastLast)]))
        return false;
    return edgeLast.m_norm <= normMin;
}

bool Frise::isScaleEqual(const edgeFrieze& a, const edgeFrieze& b)
{
    return std::fabs(a.m_scaleCur - b.m_scaleCur) <= 1e-5f;
}

// Scales 1 and 2 both become 1.5. The result is true only if something changed, and the caller
// then goes back to solve the corners with the new heights. On the next visit the scales are
// equal, so the same pair does not send it back again. m_scaleInit is untouched, which lets
// skipEdgeFrieze undo the averaging.
bool Frise::setScaleAverage(edgeFrieze& edgeCur, edgeFrieze& edgeLast)
{
    if (isScaleEqual(edgeCur, edgeLast))
        return false;
    const f32 average = 0.5f * (edgeCur.m_scaleCur + edgeLast.m_scaleCur);
    edgeCur.m_scaleCur = edgeLast.m_scaleCur = average;
    return true;
}

// Collapses a short edge and slides the following one back by the lost length to close the gap. If
// an edge of 0.3 pointing right is collapsed, the following edge moves 0.3 to the left. The edge
// after that starts at the new place but keeps its own end, so it changes length and perhaps
// direction.
void Frise::snapEdge(vector<edgeFrieze>& edgeList, u32 idEdgeToSnap, u32 idEdgeToUpdate) const
{
    edgeFrieze& snapped = edgeList[idEdgeToSnap];
    const f32 formerNorm = snapped.m_norm;
    FriezeEdgesImpl::snapInPlace(snapped);
    // The length is read before the collapse sets it to 0. Below 0.01 the gap is left as it is.
    if (formerNorm < 0.01f)
        return;
    u32 idNext = idEdgeToUpdate + 1;
    const bool hasNext = findNextBuildEdge(edgeList, idNext);
    // In a loop the edge after the last built one is edge 0, whose end corner is already solved,
    // so nothing is moved there.
    if (m_pointsList.isLooping() && !hasNext)
        return;
    edgeFrieze& updated = edgeList[idEdgeToUpdate];
    FriezeEdgesImpl::translateEdge(updated, -(snapped.m_sightNormalized * formerNorm));
    if (hasNext)
        updateEdgeFriezePosition(edgeList[idNext], updated.m_pos + updated.m_sight);
}

// Replaces a loop that has shrunk to nothing with four collapsed edges at its centre. Their
// normals are a quarter turn apart, so the four corners together go once round the point.
void Frise::snapAllEdge(vector<edgeFrieze>& edgeList) const
{
    const u32 count = m_pointsList.getPosCount();
    RecomputeData& r = *m_pRecomputeData;
    // The centre of the points, the closing duplicate and unusable points
    // left out; the first two usable points give the orientation.
    Vec2d c(0.f, 0.f);
    u32 used = 0;
    Vec2d p0(0.f, 0.f), p1(0.f, 0.f);
    for (u32 i = 0; i + 1 < count || (count == 1 && i == 0); ++i)
    {
        const PolyLineEdge& p = m_pointsList.m_edgeData[i];
        if (!FriezeEdgesImpl::usable(p))
            continue;
        if (used == 0)
            p0 = p1 = p.m_pos;
        else if (used == 1)
            p1 = p.m_pos;
        c += p.m_pos;
        ++used;
    }
    if (used > 0)
        c = c * (1.f / f32(used));
    // Adding very large positions can overflow even if each one is finite; the first usable point
    // then serves as the centre.
    if (!std::isfinite(c.m_x) || !std::isfinite(c.m_y))
        c = p0;
    const Vec2d d = FriezeEdgesImpl::normalized(p1 - p0);
    // With one usable point, or two at the same place, there is no direction to follow, and a
    // fixed normal is used.
    const Vec2d nd = d == Vec2d(0.f, 0.f) ? Vec2d(0.f, 1.f) : d.getPerpendicular();
    f32 step = 2.f * FriezeEdgesImpl::kPi / 4.f;
    f32 halfStep = step * 0.5f;
    // Tells on which side of the first segment the centre lies. If the first point is on the
    // negative side of the normal, the turns are reversed, the angles become negative and the
    // corners open on the down side.
    const bool negated = nd.dot(p0 - c) < -0.001f;
    if (negated)
    {
        step = -step;
        halfStep = -halfStep;
    }
    const f32 cornerLength = r.m_heightScale * getConfig()->m_cornerFactor;
    edgeList.clear();
    for (u32 i = 0; i < 4; ++i)
    {
        edgeFrieze e;
        e.m_normal = nd.Rotate(-f32(i) * step);
        // The corner normal lies halfway between the normals of the previous edge and this one.
        // For a positive step, edge 1 has its normal at -90 degrees, edge 0 at 0, and the corner
        // between them at -45.
        e.m_cornerNormal = nd.Rotate(halfStep - f32(i) * step);
        e.m_cornerAngle = step;
        e.m_heightStart = e.m_heightStop = r.m_heightScale;
        e.m_scaleCur = e.m_scaleInit = 1.f;
        e.m_startCoeff = e.m_stopCoeff = e.m_norm = 0.f;
        e.m_snap = true;
        e.m_build = 1;
        e.m_pos = c;
        if (!negated)
        {
            e.m_sight = Vec2d(e.m_normal.m_y, -e.m_normal.m_x);
            e.m_interDown = c;
            e.m_interUp = c + e.m_cornerNormal * cornerLength;
            e.m_points[0] = c;
            e.m_points[1] = c + e.m_normal * r.m_heightScale;
        }
        else
        {
            // Here the up side sits at the centre and the down side lies one height out along
            // m_normal, the reverse of the branch above.
            e.m_sight = Vec2d(-e.m_normal.m_y, e.m_normal.m_x);
            e.m_interUp = c;
            e.m_interDown = c + e.m_cornerNormal * cornerLength;
            e.m_points[0] = c + e.m_normal * r.m_heightScale;
            e.m_points[1] = c;
        }
        e.m_sightNormalized = FriezeEdgesImpl::normalized(e.m_sight);
        e.m_points[2] = e.m_points[0];
        e.m_points[3] = e.m_points[1];
        edgeList.push_back(e);
    }
    r.m_edgeListCount = 4;
}

// Makes the border points of two neighbours meet at their shared corner, then brings the heights
// in line with the moved points. It expects trimmed points, so it runs after the coefficients have
// been applied.
void Frise::snapEdgesPointsWithInter(edgeFrieze& edgeCur, edgeFrieze& edgeLast, edgeFrieze* edgeLastLast,
                                     bool allEdgeSnaped)
{
    using namespace FriezeEdgesImpl;
    if (edgeLast.m_snap)
    {
        edgeLast.m_points[2] = edgeLast.m_points[0];
        edgeLast.m_points[3] = edgeLast.m_points[1];
    }
    const f32 a = edgeCur.m_cornerAngle;
    // On a full turn back the borders have no common inner point to be joined at.
    if (a == kPi || a == -kPi)
        return;
    if (edgeLast.m_snap && positiveTurn(a) == positiveTurn(edgeLast.m_cornerAngle))
    {
        // Both corners turn the same way around a collapsed edge: they share
        // one point on the turning side.
        const bool down = a > 0.f;
        Vec2d Frise::edgeFrieze::*inter = down ? &edgeFrieze::m_interDown : &edgeFrieze::m_interUp;
        const int start = down ? 0 : 1;
        const int stop = down ? 2 : 3;
        const int otherStop = down ? 3 : 2;
        // Without an edge before the collapsed one, or when that edge is itself collapsed with a
        // positive or zero angle and the loop has other edges left, the earlier corner point is
        // taken as it is. Otherwise the two corner points meet halfway.
        if (!edgeLastLast || (edgeLastLast->m_snap && edgeLastLast->m_cornerAngle >= 0.f && !allEdgeSnaped))
        {
            edgeCur.*inter = edgeLast.*inter;
            edgeCur.m_points[start] = edgeLast.*inter;
            edgeLast.m_points[stop] = edgeLast.*inter;
        }
        else
        {
            const Vec2d m = middle(edgeCur.*inter, edgeLast.*inter);
            const Vec2d shift = m - edgeLast.*inter;
            edgeCur.*inter = m;
            edgeLast.*inter = m;
            edgeCur.m_points[start] = m;
            edgeLast.m_points[stop] = m;
            // The edge before the collapsed one ends at the same corner, so it must follow the
            // move or a gap would open. If it is collapsed as well, its start moves with its end.
            edgeLastLast->m_points[stop] = m;
            if (edgeLastLast->m_snap)
                edgeLastLast->m_points[start] = m;
            // The opposite side receives the same shift, so that the border of the collapsed edge
            // is carried along instead of being stretched.
            edgeLast.m_points[otherStop] += shift;
        }
    }
    else if (a > 0.f)
    {
        edgeCur.m_points[0] = edgeLast.m_points[2] = edgeCur.m_interDown;
    }
    else
    {
        edgeCur.m_points[1] = edgeLast.m_points[3] = edgeCur.m_interUp;
    }
    if (edgeLast.m_snap)
    {
        // The stop points may just have moved; a collapsed edge must keep its start and stop
        // together.
        edgeLast.m_points[0] = edgeLast.m_points[2];
        edgeLast.m_points[1] = edgeLast.m_points[3];
    }
    const Vec2d right = getEdgeBorderRight(edgeLast);
    const Vec2d left = getEdgeBorderLeft(edgeCur);
    const f32 r2 = right.sqrnorm();
    const f32 l2 = left.sqrnorm();
    // The limit is on squared lengths. Heights that barely differ are left alone, unless edgeCur
    // is collapsed.
    if (!edgeCur.m_snap && std::fabs(l2 - r2) <= 0.01f)
        return;
    edgeLast.m_heightStop = exactLength(right);
    edgeCur.m_heightStart = exactLength(left);
    // Equal lengths are set apart on purpose: 2 and 2 become 2 and 1.99999, so an exact comparison
    // of the heights does not match at this corner.
    if (edgeLast.m_heightStop == edgeCur.m_heightStart)
        edgeCur.m_heightStart -= 1e-5f;
}

// Walks over the corners of the finished list, where neighbours are adjacent by index. An open
// line starts at edge 1. A loop starts at edge 0, whose predecessor wraps round: with four edges
// the first step uses 2, 3 and 0.
void Frise::snapEdgeListPointsWithInter(const FriseConfig*, vector<edgeFrieze>& edgeList) const
{
    const u32 count = m_pRecomputeData->m_edgeListCount;
    if (count <= 1)
        return;
    const bool loop = m_pointsList.isLooping();
    bool allEdgeSnaped = false;
    edgeFrieze* lastLast = nullptr;
    u32 start = 1;
    if (loop)
    {
        allEdgeSnaped = getCountSnapEgdes(edgeList) == count;
        start = 0;
        if (count >= 3)
            lastLast = &edgeList[count - 2];
    }
    for (u32 k = start; k < count; ++k)
    {
        edgeFrieze& last = edgeList[(k + count - 1) % count];
        snapEdgesPointsWithInter(edgeList[k], last, lastLast, allEdgeSnaped);
        lastLast = &last;
    }
    edgeFrieze& lastEdge = edgeList[count - 1];
    if (loop)
    {
        if (allEdgeSnaped)
        {
            // Everything is collapsed, so all edges share one point on the inner side of the last
            // corner, and the corners open around it.
            if (lastEdge.m_cornerAngle > 0.f)
            {
                const Vec2d p = lastEdge.m_interDown;
                for (u32 i = 0; i < count; ++i)
                    edgeList[i].m_interDown = edgeList[i].m_points[0] = edgeList[i].m_points[2] = p;
            }
            else
            {
                const Vec2d p = lastEdge.m_interUp;
                for (u32 i = 0; i < count; ++i)
                    edgeList[i].m_interUp = edgeList[i].m_points[1] = edgeList[i].m_points[3] = p;
            }
        }
        else if (count >= 4 && lastEdge.m_snap)
        {
            // The last step of the walk can move the start of the last edge, after its corner with
            // edge 0 was joined in the first step. The collapsed edge is closed again, and edge 0
            // is brought back to it.
            lastEdge.m_points[2] = lastEdge.m_points[0];
            lastEdge.m_points[3] = lastEdge.m_points[1];
            edgeFrieze& first = edgeList[0];
            if (first.m_cornerAngle > 0.f && !first.m_snap)
                first.m_interDown = first.m_points[0] = lastEdge.m_points[2];
            else if (first.m_cornerAngle <= 0.f)
                first.m_interUp = first.m_points[1] = lastEdge.m_points[3];
            if (first.m_snap)
            {
                if (first.m_cornerAngle > 0.f)
                    first.m_points[2] = first.m_points[0];
                else
                    first.m_points[3] = first.m_points[1];
            }
        }
    }
    else if (lastEdge.m_snap)
    {
        // In an open line the last edge has no follower, so the walk did not close it.
        lastEdge.m_points[2] = lastEdge.m_points[0];
        lastEdge.m_points[3] = lastEdge.m_points[1];
    }
}

// ---- finalisation

void Frise::finalizeEdgeFriezeList(const FriseConfig* config, vector<edgeFrieze>& edgeList) const
{
    // Applies the trims to the border points and removes dropped edges. The coefficients keep
    // their values, so a second call would trim again: a side from 0 to 4 with 0.25 and 0.75
    // becomes 1 to 3, and then 1.5 to 2.5.
    RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i)
    {
        edgeFrieze& e = edgeList[i];
        if (!e.m_build)
            continue;
        // The starts and the full spans are saved first, since both ends are computed from the
        // untrimmed side.
        const Vec2d p0 = e.m_points[0];
        const Vec2d p1 = e.m_points[1];
        const Vec2d d0 = e.m_points[2] - p0;
        const Vec2d d1 = e.m_points[3] - p1;
        e.m_points[2] = p0 + d0 * e.m_stopCoeff;
        e.m_points[3] = p1 + d1 * e.m_stopCoeff;
        e.m_points[0] = p0 + d0 * e.m_startCoeff;
        e.m_points[1] = p1 + d1 * e.m_startCoeff;
        // kept does not run ahead of i, so the copy overwrites only edges that have already been
        // handled.
        if (kept != i)
            edgeList[kept] = e;
        ++kept;
    }
    edgeList.resize(kept);
    r.m_edgeListCount = kept;
    // One edge or none cannot close a loop. This also catches the lists that buildEdgeList empties
    // when it gives up on a loop.
    if (m_pointsList.isLooping() && kept <= 1)
        snapAllEdge(edgeList);
    else
        snapEdgeListPointsWithInter(config, edgeList);
}

// ---- the whole list

void Frise::buildEdgeList(vector<edgeFrieze>& edgeList, int snapEdgeLast)
{
    const FriseConfig* config = getConfig();
    if (!config || !m_pRecomputeData || edgeList.empty())
        return;
    RecomputeData& r = *m_pRecomputeData;
    // The count may not exceed the list, as it is used below as the limit for direct indexing.
    r.m_edgeListCount = std::min(r.m_edgeListCount, edgeList.size());
    if (r.m_edgeListCount == 0)
        return;

    // A fixed skew gives all edges one common normal. There are no corners to solve, so nothing is
    // trimmed, collapsed or inserted, and the list is finished here.
    if (config->m_skewAngle != FriseConfigUnset)
    {
        const Vec2d skew(std::cos(config->m_skewAngle), std::sin(config->m_skewAngle));
        for (u32 i = 0; i < r.m_edgeListCount; ++i)
        {
            edgeFrieze& e = edgeList[i];
            e.m_normal = e.m_cornerNormal = skew;
            e.m_norm = FriezeEdgesImpl::exactLength(e.m_sight);
            buildEdgePoints(config, e);
            e.m_interDown = e.m_points[0];
            e.m_interUp = e.m_points[1];
        }
        return;
    }

    const f32 normMin = getEdgeNormMin(config);
    const f32 runNormMin = getEdgeRunNormMin(config);
    const bool loop = m_pointsList.isLooping();

    // A single edge has no corner to solve. Its borders are its own ends, and it is collapsed if
    // it is too short. If the points form a loop, the finalisation replaces it with the four
    // collapsed edges.
    if (r.m_edgeListCount == 1)
    {
        edgeFrieze& e = edgeList[0];
        buildEdgePoints(config, e);
        e.m_norm = FriezeEdgesImpl::exactLength(e.m_sight);
        const f32 threshold = isEdgeRun(edgeList, config, 0, 0) ? runNormMin : normMin;
        if (e.m_norm <= threshold)
        {
            e.m_snap = true;
            e.m_norm = e.m_startCoeff = e.m_stopCoeff = 0.f;
            e.m_points[2] = e.m_points[0];
            e.m_points[3] = e.m_points[1];
        }
        e.m_interDown = e.m_points[0];
        e.m_interUp = e.m_points[1];
        e.m_cornerNormal = e.m_normal;
        e.m_cornerAngle = 0.f;
        finalizeEdgeFriezeList(config, edgeList);
        return;
    }

    const f32 cornerLongMax = config->m_cornerFactor * r.m_heightScale;
    const u32 validCount = std::max(r.m_edgeListCountMax, r.m_edgeListCount);
    // For each edge solved so far, valid holds the index of the built edge before it; stepping
    // back relies on it. The entry for edge 0 stays 0 from the zeroed allocation, so edge 0 counts
    // as its own predecessor. The main loop is left only through break, so the block reaches its
    // free.
    u32* valid = static_cast<u32*>(Memory::callocCategory(validCount, sizeof(u32), MemoryId::mId_Frieze));
    if (!valid)
    {
        QAN_LOG_ERROR("Frieze '%s': no memory for its edge list (%u edges)", getUserFriendly().cStr(), validCount);
        edgeList.clear();
        r.m_edgeListCount = 0;
        return;
    }
    const u64 edges = r.m_edgeListCount;
    // Skips and restarts go backwards, so the work needs a limit: 8 edges allow 100 visits, 20
    // edges allow 400. When it runs out, an open line goes on with what is solved, while a loop is
    // emptied because its closing corner cannot be trusted.
    const u64 iterationMax = std::max<u64>(100u, edges * edges);
    u64 iterations = 0;
    u32 idCur = 1;
    u32 idLast = 0;
    bool insertedAtClosure = false;
    auto emptyList = [&]() {
        edgeList.clear();
        r.m_edgeListCount = 0;
    };

    for (;;)
    {
        // One pass over the edges; skips, insertions and scale changes go back
        // to the last valid edge and go on from there.
        while (idCur < r.m_edgeListCount && idCur < edgeList.size())
        {
            if (++iterations > iterationMax)
                break;
            edgeFrieze& cur = edgeList[idCur];
            if (!cur.m_build)
            {
                ++idCur;
                continue;
            }
            edgeFrieze& last = edgeList[idLast];
            f32 dotSight = 0.f;
            if (!buildEdgeCorner(config, cur, last, cornerLongMax, dotSight))
            {
                // The last edge takes over the stretch of the dropped one and gets a new
                // direction, so its own start corner must be solved again before going on.
                skipEdgeFrieze(edgeList, idCur, idLast, valid[idLast]);
                updateIdEdgeList(idCur, idLast, valid);
                continue;
            }
            if (insertNewEdge(edgeList, config, idCur, idLast))
            {
                // Going back one edge means that the new edge is met as an ordinary one on the way
                // forward.
                updateIdEdgeList(idCur, idLast, valid);
                continue;
            }
            // The insertion may have moved the list.
            edgeFrieze& cur2 = edgeList[idCur];
            edgeFrieze& last2 = edgeList[idLast];
            if (skipWrongEdge(cur2, last2, dotSight))
            {
                skipEdgeFrieze(edgeList, idCur, idLast, valid[idLast]);
                updateIdEdgeList(idCur, idLast, valid);
                continue;
            }
            setNormEdge(last2);
            // In a loop the start of edge 0 is not trimmed until the closing corner is solved, so
            // its length is not known yet. It is judged at the very end instead.
            if (!(loop && idLast == 0))
            {
                const f32 threshold = getNormMinToSnap(edgeList, config, idCur, idLast, normMin, runNormMin);
                // m_snap may already be set from an earlier visit that averaged the scales. The
                // edge is then collapsed even if its new length is above the limit.
                if (skipSmallEdge(edgeList, last2, cur2, threshold, int(idLast) - 1) || last2.m_snap)
                {
                    // Two edges in a straight line become one longer edge; there is no corner that
                    // a collapsed edge could belong to.
                    if (cur2.m_cornerAngle == 0.f)
                    {
                        skipEdgeFrieze(edgeList, idCur, idLast, valid[idLast]);
                        updateIdEdgeList(idCur, idLast, valid);
                        continue;
                    }
                    if (setScaleAverage(cur2, last2))
                    {
                        last2.m_snap = true;
                        updateIdEdgeList(idCur, idLast, valid);
                        continue;
                    }
                    snapEdge(edgeList, idLast, idCur);
                }
            }
            // Recorded only once the pair is settled, so the table describes solved corners and
            // can be followed backwards.
            valid[idCur] = idLast;
            idLast = idCur;
            ++idCur;
        }

        // An open line has no closing corner, and a single built edge has no partner to close
        // with.
        if (!loop || getCountBuildEgdes(edgeList) <= 1)
            break;
        if (iterations > iterationMax)
        {
            emptyList();
            break;
        }
        // Closing the loop: the corner between the last valid edge and edge 0.
        enum class Closure
        {
            Done,
            Restart,
            Skip
        } closure = Closure::Done;
        {
            edgeFrieze& cur = edgeList[0];
            edgeFrieze& last = edgeList[idLast];
            f32 dotSight = 0.f;
            if (!buildEdgeCorner(config, cur, last, cornerLongMax, dotSight))
                closure = Closure::Skip;
            else if (!insertedAtClosure && insertNewEdge(edgeList, config, 0, idLast))
            {
                insertedAtClosure = true;
                closure = Closure::Restart;
            }
            else if (skipWrongEdge(edgeList[0], edgeList[idLast], dotSight))
                closure = Closure::Skip;
            else
            {
                edgeFrieze& c = edgeList[0];
                edgeFrieze& l = edgeList[idLast];
                setNormEdge(l);
                const f32 threshold = getNormMinToSnap(edgeList, config, 0, idLast, normMin, runNormMin);
                if (skipSmallEdge(edgeList, l, c, threshold, int(idLast) - 1) || l.m_snap)
                {
                    if (c.m_cornerAngle == 0.f)
                        closure = Closure::Skip;
                    else if (!isScaleEqual(l, c))
                    {
                        // Unlike in the main pass, no average is taken: edge 0 keeps its scale,
                        // since its other corner was solved with it, and the last edge adapts. The
                        // restart then solves the last edge with that scale.
                        l.m_scaleCur = c.m_scaleCur;
                        l.m_snap = true;
                        closure = Closure::Restart;
                    }
                    else
                        FriezeEdgesImpl::snapInPlace(l);
                }
            }
        }
        if (closure == Closure::Skip)
        {
            // The last edge is dropped and the valid edge before it is stretched to the closing
            // point. With the chain 0, 2, 5, edge 5 goes, edge 2 grows and the pair 2 after 0 is
            // solved again. If only edge 0 is left before it, no loop can remain.
            const u32 p = valid[idLast];
            if (p == 0)
            {
                emptyList();
                break;
            }
            skipEdgeFrieze(edgeList, idLast, p, valid[p]);
            idCur = p;
            idLast = valid[p];
            continue;
        }
        if (closure == Closure::Restart)
        {
            // Resumes at the last edge, passes on to an appended edge if there is one, and reaches
            // the closing corner again.
            idCur = idLast;
            idLast = valid[idLast];
            continue;
        }
        // Nothing restarted: edge 0 may itself be too short to keep.
        edgeFrieze& first = edgeList[0];
        // Both trims of edge 0 are now known, so its length can be measured.
        setNormEdge(first);
        if (!isEdgeWithHoleVisual(edgeList[idLast]) && getCountBuildEgdes(edgeList) != 1)
        {
            const f32 threshold = isEdgeRun(edgeList, config, 0, idLast) ? runNormMin : normMin;
            u32 idNext = 1;
            const bool hasNext = findNextBuildEdge(edgeList, idNext);
            const bool small = hasNext && skipSmallEdge(edgeList, first, edgeList[idNext], threshold, int(idLast) - 1);
            // Edge 0 is also collapsed when all the other built edges are, as one open edge cannot
            // form a loop alone.
            if (small || getCountSnapEgdes(edgeList) + 1 >= getCountBuildEgdes(edgeList))
                FriezeEdgesImpl::snapInPlace(first);
        }
        break;
    }
    Memory::free(valid);

    if (!loop && r.m_edgeListCount > 0)
    {
        u32 idFirst = 0;
        if (findNextBuildEdge(edgeList, idFirst))
        {
            // The first edge of an open line has no corner before it, so it begins with its own
            // border and an angle of 0.
            edgeFrieze& first = edgeList[idFirst];
            first.m_cornerNormal = first.m_normal;
            first.m_interDown = first.m_points[0];
            first.m_interUp = first.m_points[1];
            first.m_cornerAngle = 0.f;
        }
        int idEnd = int(r.m_edgeListCount) - 1;
        if (findPreviousBuildEdge(edgeList, idEnd))
        {
            edgeFrieze& end = edgeList[u32(idEnd)];
            // Only one edge is left. It may have been stretched by a skip since its borders were
            // last built, so they are built again from the present direction.
            if (u32(idEnd) == idFirst)
            {
                buildEdgePoints(config, end);
                end.m_interDown = end.m_points[0];
                end.m_interUp = end.m_points[1];
            }
            // The main pass measures an edge when the next one is handled. The end edge has no
            // next one and is measured here.
            setNormEdge(end);
            const f32 threshold = isEdgeRun(edgeList, config, 0, 0) ? runNormMin : normMin;
            if (snapEdgeLast && end.m_norm <= threshold)
            {
                // A short end that runs straight on is dropped, and the strip stops at the edge
                // before it. After a real corner it is collapsed, which keeps that corner.
                if (end.m_cornerAngle == 0.f)
                    end.m_build = 0;
                else
                    FriezeEdgesImpl::snapInPlace(end);
            }
        }
    }
    finalizeEdgeFriezeList(config, edgeList);
}

// ---- method hooks

bool Frise::isEdgeRun(const vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge,
                      u32 idLastEdge) const
{
    // Methods 0, 3, 5 and 11 judge three built edges in a row and need one before idLastEdge;
    // without it there is no run. Methods 2, 6 and 13 have a run only while a single built edge is
    // left.
    const u32 m = config->m_methode;
    if (m == 0 || m == 3 || m == 11 || m == 5)
    {
        u32 idLastLast = 0;
        if (m_pointsList.isLooping())
            idLastLast = findLastBuildEdgeInLoop(edgeList, idLastEdge);
        else
        {
            int id = int(idLastEdge) - 1;
            if (!findPreviousBuildEdge(edgeList, id))
                return false;
            idLastLast = u32(id);
        }
        // The backward search in a loop returns to where it began when no other edge is built.
        if (idLastLast == idLastEdge)
            return false;
        if (m == 0)
            return isEdgeRun_InRoundness(edgeList, config, idCurEdge, idLastEdge, idLastLast);
        if (m == 5)
            return isEdgeRun_InPipe(edgeList, config, idCurEdge, idLastEdge, idLastLast);
        return isEdgeRun_InArchi(edgeList, config, idCurEdge, idLastEdge, idLastLast);
    }
    if (m == 2 || m == 6 || m == 13)
        return getCountBuildEgdes(edgeList) == 1;
    return false;
}

// Offers the corner to the method's own insertion. Straight corners, edges with a visual hole and
// a full list are refused first. True means that the list has changed, so references into it must
// be taken again.
bool Frise::insertNewEdge(vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge, u32 idLastEdge)
{
    const edgeFrieze& cur = edgeList[idCurEdge];
    if (cur.m_cornerAngle == 0.f || isEdgeWithHoleVisual(cur) || isEdgeWithHoleVisual(edgeList[idLastEdge]) ||
        m_pRecomputeData->m_edgeListCount >= m_pRecomputeData->m_edgeListCountMax)
        return false;
    if (config->m_methode == 3 || config->m_methode == 11)
        return insertNewEdge_InArchi(edgeList, config, idCurEdge, idLastEdge);
    if (config->m_methode == 5)
        return insertNewEdge_InPipe(edgeList, config, idCurEdge, idLastEdge);
    return false;
}

void Frise::insertNewEdgeInEdgeList(vector<edgeFrieze>& edgeList, const edgeFrieze& newEdge, u32 index) const
{
    RecomputeData& r = *m_pRecomputeData;
    // Entries beyond the count are cut off first, so that appending puts the new edge exactly at
    // index m_edgeListCount. Index 0 stands for the closing corner of a loop, where the new edge
    // belongs after the last one.
    if (edgeList.size() > r.m_edgeListCount)
        edgeList.resize(r.m_edgeListCount);
    if (index == 0 || index >= edgeList.size())
        edgeList.push_back(newEdge);
    else
        edgeList.insertAt(index, newEdge);
    ++r.m_edgeListCount;
}

// Makes the new edge a bridge between its neighbours: it starts with the height at which the last
// edge stops and stops with the height at which the current one starts.
void Frise::setScaleNewEdge(edgeFrieze& newEdge, const edgeFrieze& edgeLast, const edgeFrieze& edgeCur)
{
    newEdge.m_scaleCur = edgeCur.m_scaleCur;
    newEdge.m_heightStart = edgeLast.m_heightStop;
    newEdge.m_heightStop = edgeCur.m_heightStart;
}

// ---- queries

u32 Frise::getIdEdgeNext(u32 id) const
{
    // Goes round the list by index and does not look at m_build: with four edges, 3 is followed by
    // 0. An empty list gives 0, which also avoids a division by zero.
    const u32 count = m_pRecomputeData->m_edgeListCount;
    return count ? (id + 1) % count : 0;
}

// Adding the count first keeps the unsigned value from wrapping below zero: with four edges, 0
// gives 3.
u32 Frise::getIdEdgeLast(u32 id) const
{
    const u32 count = m_pRecomputeData->m_edgeListCount;
    return count ? (id + count - 1) % count : 0;
}

// The search includes id itself, so callers looking for a later edge pass the index after their
// own. id is meaningful only if the result is true.
bool Frise::findNextBuildEdge(const vector<edgeFrieze>& edgeList, u32& id) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    for (; id < count; ++id)
        if (edgeList[id].m_build)
            return true;
    return false;
}

// Also includes the starting index. The signed index lets callers pass one less than edge 0: -1
// simply finds nothing, and after a failed search id is negative.
bool Frise::findPreviousBuildEdge(const vector<edgeFrieze>& edgeList, int& id) const
{
    const int count = int(std::min(m_pRecomputeData->m_edgeListCount, edgeList.size()));
    id = std::min(id, count - 1);
    for (; id >= 0; --id)
        if (edgeList[u32(id)].m_build)
            return true;
    return false;
}

// Unlike the two searches above, it starts before id. After a full turn it arrives back at id, so
// a result equal to the argument means that no other edge is built.
u32 Frise::findLastBuildEdgeInLoop(const vector<edgeFrieze>& edgeList, u32 id) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (count == 0)
        return id;
    for (u32 n = 0; n < count; ++n)
    {
        id = (id + count - 1) % count;
        if (edgeList[id].m_build)
            break;
    }
    return id;
}

u32 Frise::getCountBuildEgdes(const vector<edgeFrieze>& edgeList) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    u32 n = 0;
    for (u32 i = 0; i < count; ++i)
        n += edgeList[i].m_build ? 1u : 0u;
    return n;
}

// Dropped edges may still carry m_snap, so only built ones are counted; the result can then be
// compared with getCountBuildEgdes.
u32 Frise::getCountSnapEgdes(const vector<edgeFrieze>& edgeList) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    u32 n = 0;
    for (u32 i = 0; i < count; ++i)
        n += (edgeList[i].m_build && edgeList[i].m_snap) ? 1u : 0u;
    return n;
}

// The hole mode is a set of bits: 1 is the collision hole and 2 the visual one, so a value of 3
// has both.
bool Frise::isEdgeWithHoleCollision(const edgeFrieze& edge)
{
    return (u32(edge.m_holeMode) & 1u) != 0;
}

// The visual bit counts only while m_isHoleVisual is set; otherwise the edge is treated as solid
// everywhere in the build.
bool Frise::isEdgeWithHoleVisual(const edgeFrieze& edge) const
{
    return m_pRecomputeData && m_pRecomputeData->m_isHoleVisual && (u32(edge.m_holeMode) & 2u) != 0;
}

// A run may pass the end of the list: three edges from index 4 in a list of six are 4, 5 and 0.
bool Frise::isEdgeRunWithSwitchTexture(const edgeRun& run, const vector<edgeFrieze>& edgeList) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (count == 0)
        return false;
    for (u32 i = 0; i < run.m_edgeCount; ++i)
        if (edgeList[(run.m_idEdgeStart + i) % count].m_switchTexture)
            return true;
    return false;
}

// Computes the border from the source point and its own scale, not from the solved edge, so
// trimming and averaged scales have no effect on it. The position is moved back by 0.001 along the
// direction; up is derived from down and gets the same shift.
void Frise::setPosStartOnEdgeWithHoleVisual(const FriseConfig* config, const edgeFrieze& edge, Vec2d& down,
                                            Vec2d& up) const
{
    const PolyLineEdge& p = m_pointsList.m_edgeData[edge.m_idPoint];
    const Vec2d& v = p.m_normalizedVector;
    const Vec2d nrm = v.getPerpendicular() * (m_pRecomputeData->m_heightScale * p.m_scale);
    down = p.m_pos - nrm * config->m_visualOffset - v * 0.001f;
    up = down + nrm;
}

// The direction comes from the edge's own point, while position and scale come from the point at
// index, limited to the last one. The shift of 0.001 goes forward here, so the border ends just
// past that point.
void Frise::setPosStopOnEdgeWithHoleVisual(const FriseConfig* config, const edgeFrieze& edge, Vec2d& down, Vec2d& up,
                                           u32 index) const
{
    const Vec2d& v = m_pointsList.m_edgeData[edge.m_idPoint].m_normalizedVector;
    const PolyLineEdge& p = m_pointsList.m_edgeData[std::min(index, m_pointsList.getPosCount() - 1)];
    const Vec2d nrm = v.getPerpendicular() * (m_pRecomputeData->m_heightScale * p.m_scale);
    down = p.m_pos - nrm * config->m_visualOffset + v * 0.001f;
    up = down + nrm;
}

} // namespace QAN
