/*
 * Builds the vertices and triangle indices of a strip along one run of edges, and fills the corner
 * data of the quads at its two extremities. buildVB_Static_EdgeRun opens the strip, hands the
 * joints between edges to buildVB_Static_EdgeRunCorner, then closes the last edge itself. idxUp
 * and idxDown travel through all of these by reference and name the pair the next quad or fan
 * starts from, while uvUp and uvDown carry the texture position along. m_edgeRunStartBuildVB tells
 * whether the current stretch already has its opening pair; a hole clears it, so the strip
 * restarts behind the hole.
 */
#include "engine/display/Frieze/Frieze.h"

#include "engine/display/Frieze/FriezeMath.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <algorithm>
#include <cmath>

// Static strips along edge runs: a down-up vertex pair at every edge end,
// quads between the pairs and fans closing the corners (square, rounded, or
// blended between two heights).

namespace QAN
{

namespace FriezeStaticRunsImpl
{
using FriezeMath::length;

// The run's edges, with neighbours that wrap only in a loop.
struct RunWalk
{
    // Held by reference, so a walk must not outlive the edge list it was made from.
    const vector<Frise::edgeFrieze>& edges;
    u32 count;
    u32 start;
    bool loop;

    // Turns a position in the run into an edge index. With 5 edges and start 3, k = 2 gives (3 +
    // 2) % 5 = 0. The division requires count to be non-zero, which both users check before they
    // create a walk.
    u32 at(u32 k) const { return (start + k) % count; }
    const Frise::edgeFrieze* previous(u32 id) const
    {
        // Adding count before taking 1 away keeps the unsigned sum from going below zero: with 5
        // edges, id 0 gives (0 + 5 - 1) % 5 = 4.
        if (loop)
            return &edges[(id + count - 1) % count];
        return id == 0 ? nullptr : &edges[id - 1];
    }
    // Null means the open line ends at this edge, so callers must test the result before they look
    // for a hole there.
    const Frise::edgeFrieze* next(u32 id) const
    {
        if (loop)
            return &edges[(id + 1) % count];
        return id + 1 < count ? &edges[id + 1] : nullptr;
    }
};
} // namespace FriezeStaticRunsImpl

// Returns false with nothing added when there is no room, so callers must not write indices for
// the pair in that case. The up vertex takes its sway from m_animPairAngle, which has to be set
// through setAnimPairAngle before the call.
bool Frise::addStaticPair(const Vec2d& down, const Vec2d& up, const ColorInteger& colorDown,
                          const ColorInteger& colorUp, const Vec2d& uvDown, const Vec2d& uvUp)
{
    // Both or neither: a lone down vertex would shift every later pair.
    if (!hasStaticRoom(2))
        return false;
    addStaticVertex(down.to3d(m_pRecomputeData->m_zVtxDown), colorDown, uvDown);
    // Each vertex gets its mark straight after it is added, which keeps marks and vertices in the
    // same order.
    markAnimVertex(AnimMark_Still, 0.f);
    addStaticVertex(up.to3d(m_pRecomputeData->m_zVtxUp), colorUp, uvUp);
    markAnimVertex(AnimMark_Sway, m_pRecomputeData->m_animPairAngle);
    return true;
}

// For pairs that open a stretch: the new pair becomes the current one at once. Code that closes a
// quad calls addStaticPair instead, because idxDown and idxUp must still name the near pair when
// they reach addIndex_Static_Quad. On failure both indices keep their old values.
bool Frise::addStaticPairAndTake(const Vec2d& down, const Vec2d& up, const ColorInteger& colorDown,
                                 const ColorInteger& colorUp, const Vec2d& uvDown, const Vec2d& uvUp, u16& idxDown,
                                 u16& idxUp)
{
    if (!addStaticPair(down, up, colorDown, colorUp, uvDown, uvUp))
        return false;
    const u32 n = m_meshBuildData.m_staticVertexList.size();
    // The pair is the last two vertices, down first. If the list now holds 10 vertices, idxDown is
    // 8 and idxUp is 9.
    idxDown = u16(n - 2);
    idxUp = u16(n - 1);
    return true;
}

// Opens a stretch at the start of the edge, from points 0 (down) and 1 (up). Pass a null
// previousEdge to keep these points as they are; otherwise a hole before the edge lets
// setPosStartOnEdgeWithHoleVisual adjust the local copies, and the edge itself stays unchanged.
void Frise::buildVB_Static_addVtxOnStartPosEdge(const FriseConfig* config, const edgeFrieze& edge,
                                                const ColorInteger& colorUp, const ColorInteger& colorDown, u16& idxUp,
                                                u16& idxDown, const Vec2d& uvUp, const Vec2d& uvDown,
                                                const edgeFrieze* previousEdge)
{
    m_pRecomputeData->m_edgeRunStartBuildVB = true;
    Vec2d down = edge.m_points[0];
    Vec2d up = edge.m_points[1];
    setAnimPairAngle(edge.m_sightNormalized);
    // Swaying strips keep their borders at holes.
    if (previousEdge && isEdgeWithHoleVisual(*previousEdge) && !m_pRecomputeData->m_animRecording)
        setPosStartOnEdgeWithHoleVisual(config, edge, down, up);
    addStaticPairAndTake(down, up, colorDown, colorUp, uvDown, uvUp, idxDown, idxUp);
}

// Opens a stretch at the far end of the edge, from points 2 (down) and 3 (up), so that a corner
// can follow an edge that got no quad of its own.
void Frise::buildVB_Static_addVtxOnStopPosEdge(const edgeFrieze& edge, const ColorInteger& colorUp,
                                               const ColorInteger& colorDown, u16& idxUp, u16& idxDown,
                                               const Vec2d& uvUp, const Vec2d& uvDown)
{
    m_pRecomputeData->m_edgeRunStartBuildVB = true;
    setAnimPairAngle(edge.m_sightNormalized);
    addStaticPairAndTake(edge.m_points[2], edge.m_points[3], colorDown, colorUp, uvDown, uvUp, idxDown, idxUp);
}

void Frise::buildVB_Static_EdgeRun(const FriseConfig* config, vector<edgeFrieze>& edgeList, const edgeRun& run,
                                   IndexList& indexList, const ColorInteger& colorUp, const ColorInteger& colorDown,
                                   const ColorInteger& colorUpExtremity, const ColorInteger& colorDownExtremity,
                                   u16& idxUp, u16& idxDown, Vec2d& uvUp, Vec2d& uvDown, f32 uvXsign)
{
    RecomputeData& r = *m_pRecomputeData;
    // Only the first m_edgeListCount entries count, capped by what the list really holds. Zero
    // must leave here, since RunWalk divides by count.
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    if (count == 0 || run.m_edgeCount == 0)
        return;
    const FriezeStaticRunsImpl::RunWalk walk{edgeList, count, run.m_idEdgeStart, m_pointsList.isLooping()};
    r.m_edgeRunStartBuildVB = false;
    f32 uvUpXOffSet = 0.f;
    f32 uvDownXOffSet = 0.f;

    const u32 idFirst = walk.at(0);
    const edgeFrieze& first = edgeList[idFirst];
    // A hole or a snapped edge gets no opening pair here; the flag stays false and the corner pass
    // opens the strip later, if at all.
    if (!isEdgeWithHoleVisual(first) && !first.m_snap)
    {
        const edgeFrieze* previous = walk.previous(idFirst);
        // Next to a hole the strip begins in its normal colours. The extremity colours are for a
        // run that begins without a hole before it.
        if (previous && isEdgeWithHoleVisual(*previous))
        {
            r.m_edgeRunStartBuildVB = true;
            Vec2d down = first.m_points[0], up = first.m_points[1];
            setAnimPairAngle(first.m_sightNormalized);
            if (!r.m_animRecording)
                setPosStartOnEdgeWithHoleVisual(config, first, down, up);
            addStaticPairAndTake(down, up, colorDown, colorUp, uvDown, uvUp, idxDown, idxUp);
        }
        else
            buildVB_Static_addVtxOnStartPosEdge(config, first, colorUpExtremity, colorDownExtremity, idxUp, idxDown,
                                                uvUp, uvDown, nullptr);
    }

    buildVB_Static_EdgeRunCorner(config, edgeList, run, indexList, colorUp, colorDown, idxUp, idxDown, uvUp, uvDown,
                                 uvUpXOffSet, uvDownXOffSet, uvXsign);

    const u32 idEnd = walk.at(run.m_edgeCount - 1);
    const edgeFrieze& end = edgeList[idEnd];
    if (end.m_snap || isEdgeWithHoleVisual(end))
        return;
    // The flag is still false here only if the edge before this one in the run is a hole, as the
    // corner pass cleared it there. The end edge then needs its own opening pair before its quad
    // can be closed.
    if (!r.m_edgeRunStartBuildVB)
        buildVB_Static_addVtxOnStartPosEdge(config, end, colorUp, colorDown, idxUp, idxDown, uvUp, uvDown,
                                            walk.previous(idEnd));
    Vec2d down = end.m_points[2];
    Vec2d up = down + getEdgeBorderRight(end);
    const edgeFrieze* next = walk.next(idEnd);
    setAnimPairAngle(end.m_sightNormalized);
    if (next && isEdgeWithHoleVisual(*next) && !r.m_animRecording)
        setPosStopOnEdgeWithHoleVisual(config, end, down, up, next->m_idPoint);
    // Moves the texture position to the far end of the edge, so it must come after any opening
    // pair, which uses the near values, and before the closing pair.
    updateUvs(run, &end, uvUp, uvDown, uvXsign, uvUpXOffSet, uvDownXOffSet);
    if (addStaticPair(down, up, colorDownExtremity, colorUpExtremity, uvDown, uvUp))
        addIndex_Static_Quad(indexList, idxDown, idxUp, flipEdge(uvUpXOffSet - uvDownXOffSet));
}

// Handles each joint between two neighbouring edges of the run: first the quad of the edge before
// the joint, then the corner fan. The quad of the run's last edge is left to
// buildVB_Static_EdgeRun, so a run of one edge adds no geometry here.
void Frise::buildVB_Static_EdgeRunCorner(const FriseConfig* config, vector<edgeFrieze>& edgeList, const edgeRun& run,
                                         IndexList& indexList, const ColorInteger& colorUp,
                                         const ColorInteger& colorDown, u16& idxUp, u16& idxDown, Vec2d& uvUp,
                                         Vec2d& uvDown, f32& uvUpXOffSet, f32& uvDownXOffSet, f32 uvXsign)
{
    RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    if (count == 0 || run.m_edgeCount == 0)
        return;
    const FriezeStaticRunsImpl::RunWalk walk{edgeList, count, run.m_idEdgeStart, m_pointsList.isLooping()};
    f32 sign = uvXsign;
    u32 edgeCount = 1;
    u16 indexCenter = 0;
    u16 indexCorner = 0;
    // Mostly pointers to the caller's indices and texture positions and to locals here, so a fan
    // built through it moves the strip's state directly. It is filled once and reused; only the
    // two edges change per joint, and buildVB_Static_Corner picks the sides anew each time.
    CornerRounder cr;
    cr.m_edgeRun = &run;
    cr.m_config = config;
    cr.m_indexVtxUp = &idxUp;
    cr.m_indexVtxDown = &idxDown;
    cr.m_uvXsign = &sign;
    cr.m_uvDown = &uvDown;
    cr.m_uvUp = &uvUp;
    cr.m_uvUpXOffSet = &uvUpXOffSet;
    cr.m_uvDownXOffSet = &uvDownXOffSet;
    cr.m_indexVtxCenter = &indexCenter;
    cr.m_indexVtxCorner = &indexCorner;
    cr.m_edgeCountCur = &edgeCount;

    const edgeFrieze* last = &edgeList[walk.at(0)];
    // edgeCount rises in the loop header, so it equals i even after a continue. For a run of 3
    // edges starting at index 3 in a loop of 5, the joints are 3 to 4 and 4 to 0.
    for (u32 i = 1; i < run.m_edgeCount; ++i, ++edgeCount)
    {
        const edgeFrieze* cur = &edgeList[walk.at(i)];
        if (isEdgeWithHoleVisual(*last))
        {
            r.m_edgeRunStartBuildVB = false;
            // A hole draws nothing but still goes through updateUvs, with zero offsets.
            updateUvs(run, last, uvUp, uvDown, uvXsign, 0.f, 0.f);
            last = cur;
            continue;
        }
        if (!last->m_snap)
        {
            if (!r.m_edgeRunStartBuildVB)
                buildVB_Static_addVtxOnStartPosEdge(config, *last, colorUp, colorDown, idxUp, idxDown, uvUp, uvDown,
                                                    nullptr);
            updateUvs(run, last, uvUp, uvDown, uvXsign, uvUpXOffSet, uvDownXOffSet);
            Vec2d down = last->m_points[2];
            Vec2d up = last->m_points[3];
            if (isEdgeWithHoleVisual(*cur) && !r.m_animRecording)
                setPosStopOnEdgeWithHoleVisual(config, *last, down, up, cur->m_idPoint);
            // Along the tangent of the corner ahead.
            setAnimPairAngle(Vec2d(cur->m_cornerNormal.m_y, -cur->m_cornerNormal.m_x));
            if (addStaticPair(down, up, colorDown, colorUp, uvDown, uvUp))
                addIndex_Static_Quad(indexList, idxDown, idxUp, cur->m_cornerAngle < 0.f);
            // The offsets have been used for this edge. They are cleared before the corner, which
            // can reach them through cr and leave new ones for the next edge.
            uvUpXOffSet = uvDownXOffSet = 0.f;
        }
        // No fan is built against a hole: the stretch ends with the quad above, and clearing the
        // flag makes the next visible edge open a new one.
        if (isEdgeWithHoleVisual(*cur))
        {
            r.m_edgeRunStartBuildVB = false;
            last = cur;
            continue;
        }
        // Reached with the flag false only when the last edge is snapped and so skipped the block
        // above. The fan still needs a valid pair to start from.
        if (!r.m_edgeRunStartBuildVB)
            buildVB_Static_addVtxOnStopPosEdge(*last, colorUp, colorDown, idxUp, idxDown, uvUp, uvDown);
        cr.m_edgeLast = last;
        cr.m_edgeCur = cur;
        buildVB_Static_Corner(indexList, cr);
        last = cur;
    }
    if (isEdgeWithHoleVisual(*last))
        updateUvs(run, last, uvUp, uvDown, uvXsign, 0.f, 0.f);
}

// Fills the gap between the stop of the last edge and the start of the current one on the outer
// side. The inner index stays as it is and the outer one ends on the last fan vertex, so the next
// quad starts from those two.
void Frise::buildVB_Static_Corner(IndexList& list, CornerRounder& cr)
{
    const edgeFrieze& last = *cr.m_edgeLast;
    const edgeFrieze& cur = *cr.m_edgeCur;
    const f32 a = cur.m_cornerAngle;
    if (a == 0.f)
        return;
    const vector<VertexPCT>& v = m_meshBuildData.m_staticVertexList;
    // The fan goes round the outer side; its centre is the inner corner.
    if (a > 0.f)
    {
        // These are pointers, not copies: moving the corner index below moves the caller's idxUp,
        // or idxDown in the other branch, and the same holds for the texture position.
        cr.m_indexVtxCenter = cr.m_indexVtxDown;
        cr.m_indexVtxCorner = cr.m_indexVtxUp;
        cr.m_uvCorner = cr.m_uvUp;
        cr.m_uvXoffsetCorner = cr.m_uvUpXOffSet;
        cr.m_zVtxCorner = m_pRecomputeData->m_zVtxUp;
        cr.m_startPos = last.m_points[3];
        cr.m_stopPos = cur.m_points[1];
        cr.m_centerPos = cur.m_interDown;
        cr.m_cornerPos = cur.m_interUp;
    }
    else
    {
        cr.m_indexVtxCenter = cr.m_indexVtxUp;
        cr.m_indexVtxCorner = cr.m_indexVtxDown;
        cr.m_uvCorner = cr.m_uvDown;
        cr.m_uvXoffsetCorner = cr.m_uvDownXOffSet;
        cr.m_zVtxCorner = m_pRecomputeData->m_zVtxDown;
        cr.m_startPos = last.m_points[2];
        cr.m_stopPos = cur.m_points[0];
        cr.m_centerPos = cur.m_interUp;
        cr.m_cornerPos = cur.m_interDown;
    }
    // Covers indices that name no vertex, for instance when no pair has been added yet.
    if (*cr.m_indexVtxCorner >= v.size() || *cr.m_indexVtxCenter >= v.size())
        return;
    // The whole fan takes the colour of the vertex it starts from.
    cr.m_colorCorner = ColorInteger(v[*cr.m_indexVtxCorner].m_color);
    // The fan sways as the vertex on its side.
    m_pRecomputeData->m_animCopySource = *cr.m_indexVtxCorner;
    const u32 listSize = list.m_list.size();
    const u32 vertexSize = v.size();
    // Opens the first triangle with two of its three indices; the next fan vertex completes it.
    // For a square corner with centre 4, start 5 and new vertices 10 and 11, the list receives 4,
    // 5, 10 and then 4, 10, 11.
    list.m_list.push_back(*cr.m_indexVtxCenter);
    list.m_list.push_back(*cr.m_indexVtxCorner);
    if (cr.m_config->m_isSmoothVisual)
    {
        // Rotation keeps the distance to the centre, so it can only join start and stop points
        // that lie equally far from it. Different heights need the blending curve.
        if (isHeightEqual(last, cur))
            buildVB_Static_CornerRounder(list, cr);
        else
            buildVB_Static_CornerRounderBlending(list, cr);
    }
    else
        buildVB_Static_CornerSquare(list, cr);
    if (m_meshBuildData.m_staticVertexList.size() == vertexSize)
    {
        // No room for the fan: its open triangle goes again.
        list.m_list.resize(listSize);
        return;
    }
    // Looked up only now, because adding the fan vertices can move the list's storage. This last
    // vertex is placed exactly on m_stopPos, and its index completes the triangle that is still
    // open.
    VertexPCT& corner = m_meshBuildData.m_staticVertexList[*cr.m_indexVtxCorner];
    corner.m_pos = cr.m_stopPos.to3d(cr.m_zVtxCorner);
    corner.m_uv = *cr.m_uvCorner;
    corner.m_color = cr.m_colorCorner.getAsU32();
    list.m_list.push_back(*cr.m_indexVtxCorner);
}

namespace FriezeStaticRunsImpl
{
// Sets the vertex at the corner index and closes the fan's triangle before
// it; the corner index moves to the next vertex.
void fanVertex(vector<VertexPCT>& vertices, Frise::IndexList& list, Frise::CornerRounder& cr, const Vec2d& pos)
{
    VertexPCT& vertex = vertices[*cr.m_indexVtxCorner];
    vertex.m_pos = pos.to3d(cr.m_zVtxCorner);
    vertex.m_uv = *cr.m_uvCorner;
    vertex.m_color = cr.m_colorCorner.getAsU32();
    // The first push completes the open triangle, the next two open another with the same centre
    // and this vertex. Each call therefore leaves two indices waiting, which the next call or the
    // end of buildVB_Static_Corner must complete.
    list.m_list.push_back(*cr.m_indexVtxCorner);
    list.m_list.push_back(*cr.m_indexVtxCenter);
    list.m_list.push_back(*cr.m_indexVtxCorner);
    ++*cr.m_indexVtxCorner;
}

// Adds all n vertices or none. Their contents are filled in later, but their marks are set here,
// so m_animCopySource must already hold the vertex to copy.
bool appendFanVertices(Frise& f, u32 n)
{
    if (!f.hasStaticRoom(n))
        return false;
    f.m_meshBuildData.m_staticVertexList.resize(f.m_meshBuildData.m_staticVertexList.size() + n);
    for (u32 i = 0; i < n; ++i)
        f.markAnimVertex(Frise::AnimMark_Copy, f32(f.m_pRecomputeData->m_animCopySource));
    return true;
}
} // namespace FriezeStaticRunsImpl

void Frise::buildVB_Static_CornerSquare(IndexList& list, CornerRounder& cr)
{
    vector<VertexPCT>& v = m_meshBuildData.m_staticVertexList;
    const u32 n = v.size();
    if (!FriezeStaticRunsImpl::appendFanVertices(*this, 2))
        return;
    const f32 a = cr.m_edgeCur->m_cornerAngle;
    const f32 coeff = cr.m_edgeRun->m_coeff;
    const f32 h1 = getCornerSquareArcBy2(a, coeff, cr.m_startPos - cr.m_cornerPos, *cr.m_uvXsign);
    const f32 h2 = isHeightEqual(*cr.m_edgeLast, *cr.m_edgeCur)
                       ? h1
                       : getCornerSquareArcBy2(a, coeff, cr.m_stopPos - cr.m_cornerPos, *cr.m_uvXsign);
    // Reads the texture position of the fan's start vertex, so it has to run before the corner
    // index moves on to the new, still unfilled vertices.
    updateEdgeCornerUvs(cr, v[*cr.m_indexVtxCorner].m_uv.m_x, h1, h2);
    *cr.m_indexVtxCorner = u16(n);
    cr.m_uvCorner->m_x += h1;
    FriezeStaticRunsImpl::fanVertex(v, list, cr, cr.m_cornerPos);
    // Prepares the texture position for the closing vertex, which buildVB_Static_Corner writes.
    // Only one of the two new vertices is set here.
    cr.m_uvCorner->m_x += h2;
}

void Frise::buildVB_Static_CornerRounder(IndexList& list, CornerRounder& cr)
{
    u32 steps = 1;
    f32 stepAngle = 0.f, uvStep = 0.f, arcBy2 = 0.f;
    setCornerRounderDatas(cr.m_config, cr.m_edgeCur, cr.m_edgeRun->m_coeff, steps, stepAngle, uvStep, arcBy2,
                          *cr.m_uvXsign);
    vector<VertexPCT>& v = m_meshBuildData.m_staticVertexList;
    const u32 n = v.size();
    if (!FriezeStaticRunsImpl::appendFanVertices(*this, steps))
        return;
    updateEdgeCornerUvs(cr, v[*cr.m_indexVtxCorner].m_uv.m_x, arcBy2, arcBy2);
    *cr.m_indexVtxCorner = u16(n);
    Vec2d cs;
    // One rotation step, computed once and applied repeatedly. A positive corner angle turns by
    // the negative step.
    Vec2d::CosSin(&cs, cr.m_edgeCur->m_cornerAngle >= 0.f ? -stepAngle : stepAngle);
    Vec2d p = cr.m_startPos;
    // Sets steps - 1 vertices; the last one is left to buildVB_Static_Corner. With 4 steps, 3
    // points come from rotation and the fourth is m_stopPos itself, so rounding errors from the
    // rotations don't open a seam there.
    for (u32 j = 1; j < steps; ++j)
    {
        cr.m_uvCorner->m_x += uvStep;
        p = p.RotateAroundCS(cr.m_centerPos, cs);
        FriezeStaticRunsImpl::fanVertex(v, list, cr, p);
    }
    cr.m_uvCorner->m_x += uvStep;
}

// Rounds a corner between different heights along a cubic Bezier curve from m_startPos to
// m_stopPos. It walks the curve twice: once to measure it, once to place the vertices.
void Frise::buildVB_Static_CornerRounderBlending(IndexList& list, CornerRounder& cr)
{
    const edgeFrieze& cur = *cr.m_edgeCur;
    const edgeFrieze& last = *cr.m_edgeLast;
    // At least one step, since the curve parameter is divided by steps and the closing vertex
    // needs a place in the list.
    const u32 steps = std::max<u32>(1u, getCornerStepNb(std::fabs(cur.m_cornerAngle), cr.m_config->m_smoothFactorVisual,
                                                        getCoeffScaleStepFanToBlend(&cur, &last)));
    Vec2d b = cr.m_startPos;
    Vec2d c = cr.m_stopPos;
    buildOutline_initPosCornerRounderBlending(last, cur, b, c, 1.f, 1.f);
    // Bezier point for t from 0 to 1, with b and c as inner control points. At t = 0.5 the weights
    // are 1/8, 3/8, 3/8 and 1/8; t = 0 gives the start and t = 1 the stop.
    auto at = [&](f32 t) {
        const f32 u = 1.f - t;
        return cr.m_startPos * (u * u * u) + b * (3.f * u * u * t) + c * (3.f * u * t * t) + cr.m_stopPos * (t * t * t);
    };
    const f32 uvScale = *cr.m_uvXsign * cr.m_edgeRun->m_coeff;
    f32 arc = 0.f;
    Vec2d previous = cr.m_startPos;
    for (u32 j = 1; j <= steps; ++j)
    {
        const Vec2d p = at(f32(j) / f32(steps));
        // Sums the straight pieces between steps rather than the true curve length, so the total
        // matches the edges the fan really has.
        arc += FriezeStaticRunsImpl::length(p - previous);
        previous = p;
    }
    vector<VertexPCT>& v = m_meshBuildData.m_staticVertexList;
    const u32 n = v.size();
    if (!FriezeStaticRunsImpl::appendFanVertices(*this, steps))
        return;
    // The total is needed before the first vertex is placed, because updateEdgeCornerUvs takes the
    // length in two halves.
    const f32 half = 0.5f * uvScale * arc;
    updateEdgeCornerUvs(cr, v[*cr.m_indexVtxCorner].m_uv.m_x, half, half);
    *cr.m_indexVtxCorner = u16(n);
    previous = cr.m_startPos;
    for (u32 j = 1; j < steps; ++j)
    {
        const Vec2d p = at(f32(j) / f32(steps));
        cr.m_uvCorner->m_x += uvScale * FriezeStaticRunsImpl::length(p - previous);
        FriezeStaticRunsImpl::fanVertex(v, list, cr, p);
        previous = p;
    }
    // The last piece gets no vertex here, only its texture length, which the closing vertex then
    // uses.
    cr.m_uvCorner->m_x += uvScale * FriezeStaticRunsImpl::length(cr.m_stopPos - previous);
}

// Entries 0 and 1 are the outer end, pushed back by length against the edge direction; 2 and 3 are
// the end that meets the strip. height matters only with useHeight, and then only for the inner
// end.
void Frise::setQuadPos_StartExtremity(const FriseConfig* config, const edgeFrieze& edge, Vec2d pos[4], f32 height,
                                      f32 length, bool useHeight, f32 z[4]) const
{
    pos[0] = edge.m_points[0] - edge.m_sightNormalized * length;
    pos[1] = edge.m_points[1] - edge.m_sightNormalized * length;
    if (useHeight)
    {
        // m_visualOffset is the share of the height that lies below the edge line. With 0.25 and a
        // height of 2, the lower point is 0.5 below m_pos and the upper one 1.5 above it.
        pos[2] = edge.m_pos - edge.m_normal * (config->m_visualOffset * height);
        pos[3] = pos[2] + edge.m_normal * height;
    }
    else
    {
        pos[2] = edge.m_points[0];
        pos[3] = edge.m_points[1];
    }
    z[0] = z[1] = config->m_zVtxExtrudeExtremityStart;
    z[2] = z[3] = 0.f;
}

// Mirrors the start version: entries 0 and 1 meet the strip, 2 and 3 lie length further along the
// edge direction. With useHeight the inner end takes height and the outer end m_heightStop, so the
// quad can change height along its length.
void Frise::setQuadPos_StopExtremity(const FriseConfig* config, const edgeFrieze& edge, Vec2d pos[4], f32 height,
                                     f32 length, bool useHeight, f32 z[4]) const
{
    if (useHeight)
    {
        pos[0] = edge.m_pos - edge.m_normal * (config->m_visualOffset * height);
        pos[1] = pos[0] + edge.m_normal * height;
        const Vec2d e = edge.m_pos + edge.m_sightNormalized * length;
        pos[2] = e - edge.m_normal * (config->m_visualOffset * edge.m_heightStop);
        pos[3] = pos[2] + edge.m_normal * edge.m_heightStop;
    }
    else
    {
        pos[0] = edge.m_points[2];
        pos[1] = edge.m_points[3];
        pos[2] = edge.m_points[2] + edge.m_sightNormalized * length;
        pos[3] = edge.m_points[3] + edge.m_sightNormalized * length;
    }
    // The depth shift applies to the outer end only; the inner end stays at 0.
    z[0] = z[1] = 0.f;
    z[2] = z[3] = config->m_zVtxExtrudeExtremityStop;
}

// The extremity colours go to entries 0 and 1, the pair that setQuadPos_StartExtremity places at
// the outer end.
void Frise::setQuadColor_StartExtremity(ColorInteger colors[4], const ColorInteger& colorUp,
                                        const ColorInteger& colorDown, const ColorInteger& colorUpExtremity,
                                        const ColorInteger& colorDownExtremity)
{
    colors[0] = colorUpExtremity;
    colors[1] = colorDownExtremity;
    colors[2] = colorUp;
    colors[3] = colorDown;
}

// Here the outer end is entries 2 and 3, matching setQuadPos_StopExtremity, so the start and stop
// versions can't be exchanged.
void Frise::setQuadColor_StopExtremity(ColorInteger colors[4], const ColorInteger& colorUp,
                                       const ColorInteger& colorDown, const ColorInteger& colorUpExtremity,
                                       const ColorInteger& colorDownExtremity)
{
    colors[0] = colorUp;
    colors[1] = colorDown;
    colors[2] = colorUpExtremity;
    colors[3] = colorDownExtremity;
}

} // namespace QAN
