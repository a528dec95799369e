/*
 * Walks runs of consecutive edges and, at each corner between two of them, appends the points that
 * join the previous edge to the current one, either as a square corner or as a rounded one. The
 * hole test comes first: when either edge is a hole, the hole's end points replace the corner.
 * Joins inside a run share one offset, while the join between two runs may change offset and then
 * follows a cubic curve. Edge indices wrap around the edge list, and its count and the height
 * scale come from m_pRecomputeData, which must be filled in beforehand.
 */
#include "engine/display/Frieze/Frieze.h"

#include "engine/display/Frieze/FriezeMath.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <algorithm>
#include <cmath>

// Offset lines along a frieze's edges at a fraction of the strip's height:
// collision polylines, fill outlines and the control points of blended
// corner fans. Every operation appends; nothing is removed.

namespace QAN
{

namespace FriezeOutlineImpl
{
constexpr f32 kPi = 3.14159265358979323846f;

using FriezeMath::normalized;

// Cubic in Bernstein form: t = 0 gives a and t = 1 gives d, so a sampled curve starts and ends on
// its end points; b and c only pull it.
Vec2d bezier(const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& d, f32 t)
{
    const f32 u = 1.f - t;
    return a * (u * u * u) + b * (3.f * t * u * u) + c * (3.f * t * t * u) + d * (t * t * t);
}

// Same curve at t = 0.5, where the four weights become 1/8, 3/8, 3/8 and 1/8.
Vec2d bezierMiddle(const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& d)
{
    return (a + b * 3.f + c * 3.f + d) * 0.125f;
}
} // namespace FriezeOutlineImpl

// Chord of a circle of radius height across the given angle: a height of 2 and a quarter turn give
// 2 * 2 * sin(45 degrees), about 2.83. A negative angle gives a negative length.
f32 Frise::getCornerEdgeNorm(f32 angle, f32 height)
{
    return 2.f * height * std::sin(0.5f * angle);
}

// Appends three points in the direction of travel: the end of the last edge, the corner point
// stored with the current edge, then the start of the current edge.
void Frise::buildOutline_CornerSquare(vector<Vec2d>& points, const edgeFrieze& edgeCur, const edgeFrieze& edgeLast,
                                      f32 offset)
{
    points.push_back(getPosStopOnNormalEdge(edgeLast, offset));
    points.push_back(getPosOnCornerEdge(edgeCur, offset));
    points.push_back(getPosStartOnNormalEdge(edgeCur, offset));
}

// With equal heights the corner is a true arc, made by turning the last edge's stop point around
// the inner corner. Unequal heights have no common radius, so the blended curve takes over with
// the same offset at both ends.
void Frise::buildOutline_CornerRounder(vector<Vec2d>& points, const edgeFrieze& edgeCur, const edgeFrieze& edgeLast,
                                       f32 offset, f32 smoothFactor) const
{
    if (!isHeightEqual(edgeLast, edgeCur))
    {
        buildOutline_CornerRounderBlending(points, edgeLast, edgeCur, offset, offset, smoothFactor, 0, nullptr);
        return;
    }
    const f32 a = edgeCur.m_cornerAngle;
    // The pivot is the side on which the strip folds: m_interDown for a positive angle, m_interUp
    // otherwise. The radius is measured from that pivot, so an offset of 0.25 gives a factor of
    // 0.25 at a positive corner and 0.75 at a negative one.
    const Vec2d centre = a > 0.f ? edgeCur.m_interDown : edgeCur.m_interUp;
    const f32 radiusFactor = a > 0.f ? offset : 1.f - offset;
    const u32 n = getCornerStepNb(std::fabs(a), smoothFactor * radiusFactor, edgeCur.m_scaleCur);
    // The turn runs against the sign of the corner angle: 1.2 radians in 4 steps gives -0.3 per
    // step, and -1.2 gives +0.3. This division relies on a step count of at least 1.
    const f32 step = -(std::fabs(a) / f32(n)) * (a >= 0.f ? 1.f : -1.f);
    Vec2d cs;
    // One sine and cosine pair serves the whole arc, since each point is the previous one turned
    // by the same step. The result is n + 1 points, the first being the stop point itself.
    Vec2d::CosSin(&cs, step);
    Vec2d p = getPosStopOnNormalEdge(edgeLast, offset);
    points.push_back(p);
    for (u32 i = 0; i < n; ++i)
    {
        p = p.RotateAroundCS(centre, cs);
        points.push_back(p);
    }
}

// Moves the two inner control points of a corner curve. Both must come in holding the curve's end
// points, because the handles are added to them. For a negative corner the caller passes offsets
// already measured from the up side.
void Frise::buildOutline_initPosCornerRounderBlending(const edgeFrieze& edgeLast, const edgeFrieze& edgeCur,
                                                      Vec2d& controlLast, Vec2d& controlCur, f32 offsetCur,
                                                      f32 offsetLast)
{
    using FriezeOutlineImpl::normalized;
    // Share of a half turn, which scales the handles: a quarter turn gives 0.5, and a straight
    // join gives 0, leaving the control points on the end points.
    const f32 k = std::fabs(edgeCur.m_cornerAngle) / FriezeOutlineImpl::kPi;
    const bool up = edgeCur.m_cornerAngle > 0.f;
    // An edge with m_snap set uses its sight direction. Otherwise the handle follows the border of
    // the edge's quad on the outer side of the bend: points 1 to 3 for a positive angle, 0 to 2
    // for a negative one.
    Vec2d dirLast = edgeLast.m_sightNormalized;
    if (!edgeLast.m_snap)
        dirLast = up ? normalized(edgeLast.m_points[3] - edgeLast.m_points[1])
                     : normalized(edgeLast.m_points[2] - edgeLast.m_points[0]);
    // Negated, and the point differences below reversed, so that this handle reaches back from the
    // current edge's start towards the corner.
    Vec2d dirCur = -edgeCur.m_sightNormalized;
    if (!edgeCur.m_snap)
        dirCur = up ? normalized(edgeCur.m_points[1] - edgeCur.m_points[3])
                    : normalized(edgeCur.m_points[0] - edgeCur.m_points[2]);
    // Each handle takes its length from the height and offset of the opposite edge. With a quarter
    // turn, a start height of 2 and offsetCur of 0.5, the last edge's handle is 2 * 0.5 * 0.5 =
    // 0.5 long.
    controlLast += dirLast * (edgeCur.m_heightStart * k * offsetCur);
    controlCur += dirCur * (edgeLast.m_heightStop * k * offsetLast);
}

// Samples a cubic from the last edge's stop to the current edge's start, each at its own offset. A
// half of 0 appends the whole curve, a negative one the first half and a positive one the second.
// A non-null coord replaces both computed control points.
void Frise::buildOutline_CornerRounderBlending(vector<Vec2d>& points, const edgeFrieze& edgeLast,
                                               const edgeFrieze& edgeCur, f32 offsetLast, f32 offsetCur,
                                               f32 smoothFactor, int half, const Vec2d* coord) const
{
    const Vec2d a = getPosStopOnNormalEdge(edgeLast, offsetLast);
    const Vec2d d = getPosStartOnNormalEdge(edgeCur, offsetCur);
    f32 mid = 0.5f * (offsetLast + offsetCur);
    // The end points are taken before this flip and must be, as they need the offsets from the
    // down side. The flipped values, 0.25 becoming 0.75, only affect the step count and the handle
    // lengths.
    if (edgeCur.m_cornerAngle < 0.f)
    {
        offsetLast = 1.f - offsetLast;
        offsetCur = 1.f - offsetCur;
        mid = 1.f - mid;
    }
    // At least two steps, so the curve has a point between its ends and the division by n below is
    // valid.
    u32 n = std::max<u32>(2u, getCornerStepNb(std::fabs(edgeCur.m_cornerAngle), smoothFactor * mid,
                                              getCoeffScaleStepFanToBlend(&edgeCur, &edgeLast)));
    Vec2d b = a;
    Vec2d c = d;
    if (coord)
    {
        b = c = *coord;
        // Rounds an odd count up to even, so that a sample falls exactly at t = 0.5, where the
        // curve comes closest to the shared control point's pull.
        n += n & 1u;
    }
    else
        buildOutline_initPosCornerRounderBlending(edgeLast, edgeCur, b, c, offsetCur, offsetLast);
    // An even count lets both halves meet on the same sample. With n = 5 raised to 6, the first
    // half covers k = 0 to 3 and the second 3 to 6, so the middle point appears in both.
    if (half != 0)
        n += n & 1u;
    const u32 from = half > 0 ? n / 2 : 0;
    const u32 to = half < 0 ? n / 2 : n;
    for (u32 k = from; k <= to; ++k)
        points.push_back(FriezeOutlineImpl::bezier(a, b, c, d, f32(k) / f32(n)));
}

// Gives the three points of a square corner whose offset changes across it. The middle one is
// where the rounded blend would be at t = 0.5 with computed control points. Note that offsetCur
// comes before offsetLast here.
void Frise::setPos_CornerSquareBlending(Vec2d& posStop, Vec2d& posStart, Vec2d& posMid, const edgeFrieze& edgeCur,
                                        const edgeFrieze& edgeLast, f32 offsetCur, f32 offsetLast)
{
    posStop = getPosStopOnNormalEdge(edgeLast, offsetLast);
    posStart = getPosStartOnNormalEdge(edgeCur, offsetCur);
    Vec2d b = posStop;
    Vec2d c = posStart;
    // As in the rounded blend, the flip must follow the two end positions and serves the handle
    // lengths alone.
    if (edgeCur.m_cornerAngle < 0.f)
    {
        offsetCur = 1.f - offsetCur;
        offsetLast = 1.f - offsetLast;
    }
    buildOutline_initPosCornerRounderBlending(edgeLast, edgeCur, b, c, offsetCur, offsetLast);
    posMid = FriezeOutlineImpl::bezierMiddle(posStop, b, c, posStart);
}

namespace FriezeOutlineImpl
{
// Walks the run's inner corners from startOffset + 1 to the run's end less
// stopOffset, calling corner(e, previous) for each.
template <typename Corner>
void walkRun(const vector<Frise::edgeFrieze>& edgeList, u32 count, const Frise::edgeRun& run, u32 startOffset,
             u32 stopOffset, Corner corner)
{
    // The sum is made in 64 bits so that large offsets cannot wrap. Passing this test also
    // guarantees that the subtraction in the loop bound stays above zero.
    if (count == 0 || u64(startOffset) + u64(stopOffset) >= run.m_edgeCount)
        return;
    const Frise::edgeFrieze* previous = &edgeList[(run.m_idEdgeStart + startOffset) % count];
    // A run of 5 edges with offsets 1 and 1 starts with edge 1 as previous and visits the corners
    // at edges 2 and 3. The modulo lets a run cross the end of the list: start 6 plus 3 in a list
    // of 8 is edge 1.
    for (u32 i = startOffset + 1; i < run.m_edgeCount - stopOffset; ++i)
    {
        const Frise::edgeFrieze& e = edgeList[(run.m_idEdgeStart + i) % count];
        corner(e, *previous);
        previous = &e;
    }
}
} // namespace FriezeOutlineImpl

// Appends the joins only: the start of the first edge walked and the stop of the last one get no
// point here.
void Frise::buildOutline_EdgeRunWithCornerRounder(const FriseConfig* config, vector<Vec2d>& points,
                                                  const vector<edgeFrieze>& edgeList, const edgeRun& run, f32 offset,
                                                  f32 smoothFactor, u32 startOffset, u32 stopOffset,
                                                  bool collision) const
{
    // The smaller of the two counts, so that the wrapped indices stay inside the list.
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    FriezeOutlineImpl::walkRun(edgeList, count, run, startOffset, stopOffset,
                               [&](const edgeFrieze& e, const edgeFrieze& previous) {
                                   // Returning leaves only this corner's callback; the walk goes
                                   // on with the next edge.
                                   if (buildOutlineFromHole(config, points, e, previous, offset, offset, collision))
                                       return;
                                   // On a straight join the stop and the start share one place
                                   // along the line, so a single point is enough.
                                   if (e.m_cornerAngle == 0.f)
                                       points.push_back(getPosStartOnNormalEdge(e, offset));
                                   else
                                       buildOutline_CornerRounder(points, e, previous, offset, smoothFactor);
                               });
}

// Same walk as the rounded version, but a bent corner always costs three points, whatever its
// angle, and needs no smoothing factor.
void Frise::buildOutline_EdgeRunWithCornerSquare(const FriseConfig* config, vector<Vec2d>& points,
                                                 const vector<edgeFrieze>& edgeList, const edgeRun& run, f32 offset,
                                                 u32 startOffset, u32 stopOffset, bool collision) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    FriezeOutlineImpl::walkRun(edgeList, count, run, startOffset, stopOffset,
                               [&](const edgeFrieze& e, const edgeFrieze& previous) {
                                   if (buildOutlineFromHole(config, points, e, previous, offset, offset, collision))
                                       return;
                                   if (e.m_cornerAngle == 0.f)
                                       points.push_back(getPosStartOnNormalEdge(e, offset));
                                   else
                                       buildOutline_CornerSquare(points, e, previous, offset);
                               });
}

namespace FriezeOutlineImpl
{
// The ends of a strip at holes: both edges holes, the polyline point alone;
// the current one, the stop on the last edge; the last one, the start on the
// current edge. False when neither edge is a hole.
template <typename IsHole, typename Stop, typename Start>
bool holeEnds(const Frise& f, vector<Vec2d>& points, const Frise::edgeFrieze& last, const Frise::edgeFrieze& cur,
              IsHole isHole, Stop stop, Start start)
{
    const bool holeLast = isHole(last);
    const bool holeCur = isHole(cur);
    // The index is clamped to the last polyline point, which requires a polyline with at least one
    // point.
    if (holeLast && holeCur)
        points.push_back(f.m_pointsList.getPosAt(std::min(cur.m_idPoint, f.m_pointsList.getPosCount() - 1)));
    else if (holeCur)
        stop();
    else if (holeLast)
        start();
    // True tells the caller that the join has been dealt with and that no corner may be added.
    return holeLast || holeCur;
}

// The hole case at the start of a run after another.
template <typename IsHole>
bool startRunHole(const Frise& f, const FriseConfig* config, vector<Vec2d>& points, const Frise::edgeFrieze& last,
                  const Frise::edgeFrieze& cur, f32 offsetLast, f32 offsetCur, IsHole isHole)
{
    // The last edge ends at the polyline point where the current one begins, hence cur.m_idPoint
    // for the stop.
    return holeEnds(
        f, points, last, cur, isHole,
        [&] { f.buildOutline_PosStopOnEdgeWithHole(config, points, last, offsetLast, cur.m_idPoint); },
        [&] { f.buildOutline_PosStartOnEdgeWithHole(config, points, cur, offsetCur); });
}
} // namespace FriezeOutlineImpl

// Joins the final edge of runLast to the first edge of runCur. Without a previous run, or with an
// empty one, nothing is appended.
void Frise::buildOutline_StartEdgeRunCornerRounder(const FriseConfig* config, vector<Vec2d>& points,
                                                   const vector<edgeFrieze>& edgeList, const edgeRun* runLast,
                                                   const edgeRun& runCur, f32 offsetLast, f32 offsetCur,
                                                   f32 smoothFactor, bool collision) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (!runLast || count == 0 || runLast->m_edgeCount == 0)
        return;
    // Start 6 with 3 edges in a list of 8 gives (6 + 3 - 1) % 8 = 0, the run's last edge after
    // wrapping.
    const edgeFrieze& last = edgeList[(runLast->m_idEdgeStart + runLast->m_edgeCount - 1) % count];
    const edgeFrieze& cur = edgeList[runCur.m_idEdgeStart % count];
    auto isHole = [&](const edgeFrieze& e) { return collision ? isEdgeWithHoleCollision(e) : isEdgeWithHoleVisual(e); };
    if (FriezeOutlineImpl::startRunHole(*this, config, points, last, cur, offsetLast, offsetCur, isHole))
        return;
    // The arc keeps a constant radius, so it only fits when both runs use exactly the same offset;
    // otherwise the whole blended curve is appended.
    if (offsetLast == offsetCur)
        buildOutline_CornerRounder(points, cur, last, offsetCur, smoothFactor);
    else
        buildOutline_CornerRounderBlending(points, last, cur, offsetLast, offsetCur, smoothFactor, 0, nullptr);
}

// Square counterpart of the rounded run start. Its offsets come in the opposite order, offsetCur
// first, and since both are f32 the compiler will not notice a swap.
void Frise::buildOutline_StartEdgeRunCornerSquare(const FriseConfig* config, vector<Vec2d>& points,
                                                  const vector<edgeFrieze>& edgeList, const edgeRun* runLast,
                                                  const edgeRun& runCur, f32 offsetCur, f32 offsetLast,
                                                  bool collision) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (!runLast || count == 0 || runLast->m_edgeCount == 0)
        return;
    const edgeFrieze& last = edgeList[(runLast->m_idEdgeStart + runLast->m_edgeCount - 1) % count];
    const edgeFrieze& cur = edgeList[runCur.m_idEdgeStart % count];
    auto isHole = [&](const edgeFrieze& e) { return collision ? isEdgeWithHoleCollision(e) : isEdgeWithHoleVisual(e); };
    if (FriezeOutlineImpl::startRunHole(*this, config, points, last, cur, offsetLast, offsetCur, isHole))
        return;
    if (offsetLast == offsetCur)
    {
        points.push_back(getPosStopOnNormalEdge(last, offsetCur));
        points.push_back(getPosOnCornerEdge(cur, offsetCur));
        points.push_back(getPosStartOnNormalEdge(cur, offsetCur));
        return;
    }
    Vec2d stop, start, mid;
    // With differing offsets no single corner point fits both lines, so the middle of the blend
    // curve stands in for it.
    setPos_CornerSquareBlending(stop, start, mid, cur, last, offsetCur, offsetLast);
    points.push_back(stop);
    points.push_back(mid);
    points.push_back(start);
}

// Appends the second part of a blended square corner, from its middle to the start of idEdge. The
// stop point is left out, as it belongs to the edge before. An idEdge out of range appends
// nothing.
void Frise::buildOutline_CornerSquareBlending_startEdgeRun(vector<Vec2d>& points, const vector<edgeFrieze>& edgeList,
                                                           u32 idEdge, f32 offsetCur, f32 offsetLast) const
{
    if (idEdge >= edgeList.size() || m_pRecomputeData->m_edgeListCount == 0)
        return;
    Vec2d stop, start, mid;
    setPos_CornerSquareBlending(stop, start, mid, edgeList[idEdge], edgeList[getIdEdgeLast(idEdge) % edgeList.size()],
                                offsetCur, offsetLast);
    points.push_back(mid);
    points.push_back(start);
}

void Frise::buildOutline_CornerSquareBlending_stopEdgeRun(vector<Vec2d>& points, const vector<edgeFrieze>& edgeList,
                                                          u32 idEdge, f32 offsetCur, f32 offsetNext) const
{
    if (idEdge >= edgeList.size() || m_pRecomputeData->m_edgeListCount == 0)
        return;
    Vec2d stop, start, mid;
    // Here idEdge is the edge before the corner, so it fills the last edge's place and its offset
    // goes in last. For the same corner and offsets this yields the same middle point as the run
    // start does, so the two parts meet.
    setPos_CornerSquareBlending(stop, start, mid, edgeList[getIdEdgeNext(idEdge) % edgeList.size()], edgeList[idEdge],
                                offsetNext, offsetCur);
    points.push_back(stop);
    points.push_back(mid);
}

// Returns true when either edge is a hole under the chosen test; the points are then already
// appended.
bool Frise::buildOutlineFromHole(const FriseConfig* config, vector<Vec2d>& points, const edgeFrieze& edgeCur,
                                 const edgeFrieze& edgeLast, f32 offsetCur, f32 offsetLast, bool collision) const
{
    return collision ? buildOutlineFromHoleCollision(config, points, edgeCur, edgeLast, offsetCur, offsetLast)
                     : buildOutlineFromHoleVisual(config, points, edgeCur, edgeLast, offsetCur, offsetLast);
}

bool Frise::buildOutlineFromHoleVisual(const FriseConfig* config, vector<Vec2d>& points, const edgeFrieze& edgeCur,
                                       const edgeFrieze& edgeLast, f32 offsetCur, f32 offsetLast) const
{
    return FriezeOutlineImpl::holeEnds(
        *this, points, edgeLast, edgeCur, [&](const edgeFrieze& e) { return isEdgeWithHoleVisual(e); },
        [&] { buildOutline_PosStopOnEdgeWithHole(config, points, edgeLast, offsetCur, edgeCur.m_idPoint); },
        [&] { buildOutline_PosStartOnEdgeWithHole(config, points, edgeCur, offsetLast); });
}

// A collision line keeps one point per hole end, at its own offset: it does
// not drop to the strip's down side as the drawn outline does.
bool Frise::buildOutlineFromHoleCollision(const FriseConfig* config, vector<Vec2d>& points,
                                          const edgeFrieze& edgeCur, const edgeFrieze& edgeLast, f32 offsetCur,
                                          f32 offsetLast) const
{
    return FriezeOutlineImpl::holeEnds(
        *this, points, edgeLast, edgeCur, [](const edgeFrieze& e) { return isEdgeWithHoleCollision(e); },
        [&] { buildOutline_PosStopOnEdgeWithHoleCollision(config, points, edgeLast, offsetCur, edgeCur.m_idPoint); },
        [&] { buildOutline_PosStartOnEdgeWithHoleCollision(config, points, edgeCur, offsetLast); });
}

namespace FriezeOutlineImpl
{
// The strip's down side at a polyline point, and the normal times the
// height there; the direction is that of the edge's own segment.
template <typename Frieze>
void holeBase(const Frieze& f, const FriseConfig* config, const Frise::edgeFrieze& edge, u32 idPoint, Vec2d& base,
              Vec2d& up)
{
    // Needs a non-empty polyline, as a count of zero would wrap around in this subtraction.
    const u32 last = f.m_pointsList.getPosCount() - 1;
    // The normal comes from the edge's own segment even when idPoint belongs to the next one, so
    // the strip's end stays square to its own edge. Position and scale come from idPoint.
    const PolyLineEdge& own = f.m_pointsList.m_edgeData[std::min(edge.m_idPoint, last)];
    const PolyLineEdge& p = f.m_pointsList.m_edgeData[std::min(idPoint, last)];
    up = own.m_normalizedVector.getPerpendicular() * (f.m_pRecomputeData->m_heightScale * p.m_scale);
    // The polyline lies m_visualOffset of the way up the strip. With a height of 2 and a visual
    // offset of 0.25, the base is 0.5 below the point, and an offset of 0.25 lands back on it.
    // config must not be null here.
    base = p.m_pos - up * config->m_visualOffset;
}
} // namespace FriezeOutlineImpl

// Base first, then the offset point: the outline rises into the strip as it leaves the hole.
void Frise::buildOutline_PosStartOnEdgeWithHole(const FriseConfig* config, vector<Vec2d>& points,
                                                const edgeFrieze& edge, f32 offset) const
{
    Vec2d base, up;
    FriezeOutlineImpl::holeBase(*this, config, edge, edge.m_idPoint, base, up);
    points.push_back(base);
    points.push_back(base + up * offset);
}

// Reverse order of the start: the outline reaches the end at its offset, then drops to the base.
// Swapping the two would make the line cross itself.
void Frise::buildOutline_PosStopOnEdgeWithHole(const FriseConfig* config, vector<Vec2d>& points,
                                               const edgeFrieze& edge, f32 offset, u32 idPoint) const
{
    Vec2d base, up;
    FriezeOutlineImpl::holeBase(*this, config, edge, idPoint, base, up);
    points.push_back(base + up * offset);
    points.push_back(base);
}

void Frise::buildOutline_PosStartOnEdgeWithHoleCollision(const FriseConfig* config, vector<Vec2d>& points,
                                                         const edgeFrieze& edge, f32 offset) const
{
    Vec2d base, up;
    FriezeOutlineImpl::holeBase(*this, config, edge, edge.m_idPoint, base, up);
    points.push_back(base + up * offset);
}

// idPoint is where the edge ends, normally the next edge's point, because edge.m_idPoint marks its
// start.
void Frise::buildOutline_PosStopOnEdgeWithHoleCollision(const FriseConfig* config, vector<Vec2d>& points,
                                                        const edgeFrieze& edge, f32 offset, u32 idPoint) const
{
    Vec2d base, up;
    FriezeOutlineImpl::holeBase(*this, config, edge, idPoint, base, up);
    points.push_back(base + up * offset);
}

} // namespace QAN
