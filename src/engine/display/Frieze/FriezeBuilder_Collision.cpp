/*
 * Turns a frieze's edges and edge runs into physics polylines, with buildCollision_InExtremity
 * driving the steps. buildCollisionRunList first cuts the edges into collision runs and replaces
 * m_pCollisionData with one empty point list per expected line. buildCollision_EdgeRunList then
 * traces each run and appends its points to the list chosen by the run's m_index, so two runs can
 * share a line. finalizeCollisionList comes last, because it drops short lists and so shifts those
 * indexes, then creates the world polylines and their shapes. Throughout, a neighbour offset of -1
 * means there is no neighbour to blend with. Linking cooked polylines to each other is a separate
 * pass over many friezes.
 */
#include "engine/display/Frieze/Frieze.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/physics/PhysShapes.h"

#include <algorithm>
#include <cmath>

// Collision lines of a frieze: the edges that collide are grouped into
// collision runs (cut at collision holes and at runs whose texture does not
// collide), each run becomes an outline at its collision height, and the
// outline points, cleaned of near-duplicates and parallel spans, become the
// polylines the physics sees.

namespace QAN
{

namespace FriezeCollisionImpl
{
// Squared distance under which a collision point repeats the last one: just
// above 0.01 so that points exactly 0.1 apart are dropped too.
constexpr f32 sqrDistMin = 0.010000001f;
// End points this close in x and in y close the line on itself.
constexpr f32 loopDistMax = 0.1f;

// Only x is compared, so a pair whose x holds the unset value counts as absent whatever its y is.
bool isSet(const Vec2d& v)
{
    return v.m_x != FriseConfigUnset;
}

bool isFinite(const Vec2d& v)
{
    return std::isfinite(v.m_x) && std::isfinite(v.m_y);
}

// Null for a missing config or an index outside the texture list; callers then fall back to the
// frieze-wide settings.
const FriseTextureConfig* textureOf(const FriseConfig* config, int idTex)
{
    if (!config || idTex < 0 || u32(idTex) >= config->m_textureConfigs.size())
        return nullptr;
    return &config->m_textureConfigs[u32(idTex)];
}

// The result stays within 0..1 (1.3 gives 1, -0.2 gives 0), which keeps -1 free as the mark for
// "no offset" in the collision runs.
f32 clampUnit(f32 v)
{
    // NaN goes to 0 with the out-of-range values below it.
    return v >= 0.f ? std::min(v, 1.f) : 0.f;
}
} // namespace FriezeCollisionImpl

// A texture entry decides alone when there is one, and the frieze-wide m_build counts only without
// it. config must not be null here: textureOf accepts null, but the fallback reads through the
// pointer.
bool Frise::edgeRunBuildsCollision(const FriseConfig* config, const vector<edgeFrieze>& edgeList,
                                   const edgeRun& run) const
{
    const FriseTextureConfig* tex = FriezeCollisionImpl::textureOf(config, run.m_idTex);
    if (!tex)
        return config->m_collisionFrieze.m_build != 0;
    if (tex->m_collisionTex.m_build == 0)
        return false;
    // With these two methods the run also depends on isEdgeWithHoleVisual, asked of its first edge
    // alone; the answer stands for the whole run.
    if (config->m_methode == 4 || config->m_methode == 7)
    {
        const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
        return count != 0 && isEdgeWithHoleVisual(edgeList[run.m_idEdgeStart % count]);
    }
    return true;
}

f32 Frise::getCollisionOffSet(const FriseConfig* config, const edgeRun& run, const collisionRun& collision)
{
    const FriseTextureConfig* tex = FriezeCollisionImpl::textureOf(config, run.m_idTex);
    const f32 offset =
        FriezeCollisionImpl::clampUnit(tex ? tex->m_collisionTex.m_offset : config->m_collisionFrieze.m_offset);
    return collision.m_collisionDouble != CollisionDouble_None ? 1.f - offset : offset;
}

// The texture's own material wins over the frieze-wide one, and null means neither is set. The
// pointer leads into the config, so it must not outlive the config or a change to its texture
// list.
const Path* Frise::getCollisionGameMaterial(const FriseConfig* config, int idTex)
{
    if (const FriseTextureConfig* tex = FriezeCollisionImpl::textureOf(config, idTex))
        if (!tex->m_gameMaterial.isEmpty())
            return &tex->m_gameMaterial;
    if (config && !config->m_gameMaterial.isEmpty())
        return &config->m_gameMaterial;
    return nullptr;
}

// Finds where collision resumes after the last hole of this run. The caller must set
// idEdgeRunStart to this run beforehand, since it is advanced from its current value or left as it
// is; with no hole both outputs stay untouched.
bool Frise::isEdgeRunWithCollisionHole(const vector<edgeFrieze>& edgeList, const edgeRun& run, u32& idEdgeRunStart,
                                       u32& edgeCountStart, u32 edgeRunListCount) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (count == 0 || edgeRunListCount == 0)
        return false;
    // Scanning backwards makes the first hit the last hole. In a run of 5 edges, a hole at k = 2
    // gives a start at edge 3 of the same run, while a hole at k = 4 gives edge 0 of the next run.
    for (u32 k = run.m_edgeCount; k-- > 0;)
    {
        if (!isEdgeWithHoleCollision(edgeList[(run.m_idEdgeStart + k) % count]))
            continue;
        if (k + 1 == run.m_edgeCount)
        {
            idEdgeRunStart = (idEdgeRunStart + 1) % edgeRunListCount;
            edgeCountStart = 0;
        }
        else
            edgeCountStart = k + 1;
        return true;
    }
    return false;
}

// Picks the run and the edge inside it where the walk of buildCollisionRunList begins, so that a
// stretch crossing the end of a looping frieze is not cut in two. An open frieze, or a loop whose
// run 0 does not collide, starts at run 0.
void Frise::getIdEdgeRunStartCollision(const FriseConfig* config, const vector<edgeFrieze>& edgeList,
                                       const vector<edgeRun>& edgeRunList, u32& idEdgeRunStart,
                                       u32& edgeCountStart) const
{
    idEdgeRunStart = 0;
    edgeCountStart = 0;
    const u32 runCount = edgeRunList.size();
    if (!m_pointsList.isLooping() || runCount == 0 || !edgeRunBuildsCollision(config, edgeList, edgeRunList[0]))
        return;
    // A hole inside run 0 already gives a clean cut, so the runs before it need no search.
    if (isEdgeRunWithCollisionHole(edgeList, edgeRunList[0], idEdgeRunStart, edgeCountStart, runCount))
        return;
    // The colliding stretch that ends at run 0 starts where it first
    // collides going backwards, or just after a hole.
    for (u32 r = runCount - 1; r >= 1; --r)
    {
        // The run after this one, stored on the previous pass, is where the stretch starts; on the
        // first pass that is still run 0.
        if (!edgeRunBuildsCollision(config, edgeList, edgeRunList[r]))
            return;
        idEdgeRunStart = r;
        edgeCountStart = 0;
        if (isEdgeRunWithCollisionHole(edgeList, edgeRunList[r], idEdgeRunStart, edgeCountStart, runCount))
            return;
    }
}

// Opens a collision run holding one edge. m_index is left for the moment the run closes, when its
// place in the list is known.
void Frise::initCollisionRun(const FriseConfig* config, const vector<edgeRun>& edgeRunList, collisionRun& run,
                             u32 idEdgeRun, u32 idEdge, u32 edgeCountStartOffset) const
{
    run.m_idEdgeRunStart = idEdgeRun;
    run.m_edgeRunCount = 1;
    run.m_idEdgeStart = idEdge;
    run.m_edgeCount = 1;
    run.m_edgeCountStartOffset = edgeCountStartOffset;
    run.m_edgeCountStopOffset = 0;
    run.m_collisionOffsetLast = -1.f;
    run.m_collisionOffsetNext = -1.f;
    const u32 runCount = edgeRunList.size();
    // The offset of the run before matters only if the line starts on the first edge of its edge
    // run. After a hole inside the run, or at the start of an open frieze, there is no joint to
    // blend and -1 stays.
    if (edgeCountStartOffset == 0 && (m_pointsList.isLooping() || idEdgeRun != 0))
        run.m_collisionOffsetLast =
            getCollisionOffSet(config, edgeRunList[(idEdgeRun + runCount - 1) % runCount], run);
}

bool Frise::buildCollisionRunList(const vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                  vector<collisionRun>& collisionRunList)
{
    collisionRunList.clear();
    const FriseConfig* config = getConfig();
    const u32 count = m_pRecomputeData ? std::min(m_pRecomputeData->m_edgeListCount, edgeList.size()) : 0;
    const u32 runCount = edgeRunList.size();
    // Leaving early also clears the earlier collision data, so a frieze whose collision was
    // switched off does not keep its old lines.
    if (!config || !config->m_collisionFrieze.m_build || runCount == 0 || count == 0)
    {
        clearCollisionData();
        return false;
    }
    const bool loop = m_pointsList.isLooping();
    u32 idEdgeRunStart = 0;
    u32 edgeCountStart = 0;
    getIdEdgeRunStartCollision(config, edgeList, edgeRunList, idEdgeRunStart, edgeCountStart);

    collisionRun cur;
    bool open = false;
    // The edge run that gave the open collision run its latest edge. It tells when a new edge run
    // is entered and, on closing, which run comes next.
    u32 idEdgeRunOld = 0;
    // Stores the open run, if there is one. stopOffset is the number of edges left out at the end
    // of its last edge run; only 0 means the line reaches the joint with the next run, whose
    // offset is then recorded for blending.
    auto close = [&](u32 stopOffset) {
        if (!open)
            return;
        cur.m_index = collisionRunList.size();
        cur.m_edgeCountStopOffset = stopOffset;
        if (stopOffset == 0 && (loop || idEdgeRunOld != runCount - 1))
            cur.m_collisionOffsetNext = getCollisionOffSet(config, edgeRunList[(idEdgeRunOld + 1) % runCount], cur);
        collisionRunList.push_back(cur);
        open = false;
    };
    // Feeds edges from..to of one edge run to the open collision run. A run that does not collide
    // closes it at the joint, while a hole closes it at that edge, and the next solid edge opens a
    // new one.
    auto visit = [&](u32 idEdgeRunCur, u32 from, u32 to) {
        const edgeRun& run = edgeRunList[idEdgeRunCur];
        if (!edgeRunBuildsCollision(config, edgeList, run))
        {
            close(0);
            return;
        }
        for (u32 k = from; k < to; ++k)
        {
            const u32 idEdge = (run.m_idEdgeStart + k) % count;
            // In a run of 6 edges, a hole at k = 4 leaves out edges 4 and 5, so the stop offset is
            // 2. A hole at k = 0 means the line ended with the previous edge run, which was used
            // up to its end: offset 0.
            if (isEdgeWithHoleCollision(edgeList[idEdge]))
                close(k == 0 ? 0 : run.m_edgeCount - k);
            else if (open)
            {
                ++cur.m_edgeCount;
                if (idEdgeRunCur != idEdgeRunOld)
                {
                    ++cur.m_edgeRunCount;
                    idEdgeRunOld = idEdgeRunCur;
                }
            }
            else
            {
                open = true;
                idEdgeRunOld = idEdgeRunCur;
                initCollisionRun(config, edgeRunList, cur, idEdgeRunCur, idEdge, k);
            }
        }
    };
    for (u32 i = 0; i < runCount; ++i)
    {
        const u32 idEdgeRunCur = (idEdgeRunStart + i) % runCount;
        // Only the first run visited can start partway; the edges skipped here are taken up after
        // the loop.
        visit(idEdgeRunCur, i == 0 ? std::min(edgeCountStart, edgeRunList[idEdgeRunCur].m_edgeCount) : 0,
              edgeRunList[idEdgeRunCur].m_edgeCount);
    }
    // The start run's edges before the start follow the end of the loop.
    if (edgeCountStart != 0)
        visit(idEdgeRunStart, 0, std::min(edgeCountStart, edgeRunList[idEdgeRunStart].m_edgeCount));
    // Closes a line that reaches the end of the frieze. After a start partway into a run nothing
    // is open any more, because the edge just before that start is a hole.
    close(0);

    if (collisionRunList.empty())
    {
        clearCollisionData();
        return false;
    }
    // The number of point lists can be smaller than the number of collision runs, since both sides
    // of a doubled line may share one list.
    const u32 listCount = config->m_collisionFrieze.m_methode != 0
                              ? buildCollisionRunListDouble(collisionRunList, config)
                              : collisionRunList.size();
    initCollisionData(listCount);
    verifyCollision(edgeRunList, collisionRunList);
    return true;
}

// Handles a looping frieze with a single edge run, where a line can start near the end of that run
// and finish near its beginning. The start and stop offsets would then overlap, so the edge run
// itself is rotated, which changes the caller's edgeRunList.
void Frise::verifyCollision(vector<edgeRun>& edgeRunList, vector<collisionRun>& collisionRunList) const
{
    if (!m_pointsList.isLooping() || edgeRunList.size() > 1 || edgeRunList.empty())
        return;
    const u32 count = m_pRecomputeData->m_edgeListCount;
    if (count == 0)
        return;
    for (const collisionRun& wrapping : collisionRunList)
    {
        // A line wraps when its two offsets add up to more than the edge count. With 10 edges and
        // a single hole at 3, the line starts at offset 4 and stops at offset 7, and 7 > 10 - 4.
        if (wrapping.m_edgeCountStopOffset <= count - std::min(wrapping.m_edgeCountStartOffset, count))
            continue;
        // The run wraps over the end of the single edge run: the edge run
        // is turned to start where the collision does.
        const u32 diff = count - std::min(wrapping.m_edgeCountStartOffset, count);
        for (collisionRun& run : collisionRunList)
        {
            // Every run moves by the same amount, as they all count from the edge run's start. In
            // the example diff is 6, so start 4 becomes 0, stop 7 becomes 1 (the hole alone) and
            // the edge run starts 4 edges later. Adding count before subtracting keeps the
            // unsigned value from going below zero.
            run.m_edgeCountStartOffset = (run.m_edgeCountStartOffset + diff) % count;
            run.m_edgeCountStopOffset = (count + run.m_edgeCountStopOffset % count - diff) % count;
        }
        edgeRunList[0].m_idEdgeStart = (count + edgeRunList[0].m_idEdgeStart % count - diff) % count;
        return;
    }
}

// The neighbour offsets were computed for the first side, so the copy needs them mirrored to
// compare equal with what getCollisionOffSet returns for it. The -1 mark is skipped, as mirroring
// would turn it into 2, which would pass for a real offset.
void Frise::setCollisionRunDoubleOffset(collisionRun& run)
{
    if (run.m_collisionOffsetLast != -1.f)
        run.m_collisionOffsetLast = 1.f - run.m_collisionOffsetLast;
    if (run.m_collisionOffsetNext != -1.f)
        run.m_collisionOffsetNext = 1.f - run.m_collisionOffsetNext;
}

// Adds a mirrored copy of each collision run and returns how many point lists are needed, which is
// not always the number of runs.
u32 Frise::buildCollisionRunListDouble(vector<collisionRun>& collisionRunList, const FriseConfig* config) const
{
    const u32 n = collisionRunList.size();
    // A single line going all round the loop has no ends to join to its second side. The copy
    // therefore gets list 1 for itself and becomes a second closed line.
    if (m_pointsList.isLooping() && n == 1 && collisionRunList[0].m_edgeCount == m_pRecomputeData->m_edgeListCount)
    {
        collisionRun copy = collisionRunList[0];
        copy.m_collisionDouble = CollisionDouble_DoubleAndLoop;
        copy.m_index = 1;
        setCollisionRunDoubleOffset(copy);
        collisionRunList.push_back(copy);
        return 2;
    }
    // With method 1 the copies get lists of their own: 3 runs use lists 0 to 2 and their copies 3
    // to 5. Otherwise a copy keeps the index of its original and its points continue the same
    // line. This m_methode belongs to m_collisionFrieze and is not the one edgeRunBuildsCollision
    // tests.
    const bool separate = config->m_collisionFrieze.m_methode == 1;
    collisionRunList.reserve(2 * n);
    for (u32 j = 0; j < n; ++j)
    {
        collisionRun copy = collisionRunList[j];
        copy.m_collisionDouble = separate ? CollisionDouble_Double : CollisionDouble_DoubleAndLoop;
        if (separate)
            copy.m_index = n + j;
        setCollisionRunDoubleOffset(copy);
        // Copies go behind all the originals, so the first side of a shared line is already in its
        // list when the second is appended.
        collisionRunList.push_back(copy);
    }
    return separate ? 2 * n : n;
}

// ---- outlines

void Frise::buildCollision_EdgeRunList(const vector<edgeFrieze>& edgeList, const vector<edgeRun>& edgeRunList,
                                       const vector<collisionRun>& collisionRunList)
{
    // Traces each run in three parts: a start cap, the edge runs with their joints, and a stop
    // cap. The outline and material buffers are reused, so they must be emptied for each run.
    const FriseConfig* config = getConfig();
    const u32 count = m_pRecomputeData ? std::min(m_pRecomputeData->m_edgeListCount, edgeList.size()) : 0;
    const u32 runCount = edgeRunList.size();
    if (!config || count == 0 || runCount == 0 || !m_pCollisionData)
        return;
    vector<Vec2d> outline;
    outline.reserve(3 * (count + 1));
    vector<CollisionByGameMat> materials;
    for (const collisionRun& collision : collisionRunList)
    {
        outline.clear();
        materials.clear();
        const u32 idEdgeStart = collision.m_idEdgeStart % count;
        const edgeRun& first = edgeRunList[collision.m_idEdgeRunStart % runCount];
        const f32 offset = getCollisionOffSet(config, first, collision);
        const Path* material = getCollisionGameMaterial(config, first.m_idTex);
        u32 segmentStart = 0;
        // A neighbour at another height needs a blended step; an equal or missing one gets the
        // plain cap. The exact comparison works because both values come from the same clamping
        // and mirroring.
        if (collision.m_collisionOffsetLast != -1.f && collision.m_collisionOffsetLast != offset)
            buildOutline_CornerSquareBlending_startEdgeRun(outline, edgeList, idEdgeStart, offset,
                                                           collision.m_collisionOffsetLast);
        else
            buildCollision_CornerSquare_StartEdgeRun(config, edgeList, outline, edgeList[idEdgeStart], idEdgeStart,
                                                     offset, collision);
        const f32 offsetCur =
            buildCollision_EdgeRuns(config, edgeList, edgeRunList, collision, outline, materials, material,
                                    segmentStart, CollisionJoint_Blend);
        // Last edge of the line, wrapped round the list: start 8 with 5 edges out of 10 gives edge
        // 2.
        const u32 idStopEdge = (collision.m_idEdgeStart + collision.m_edgeCount - 1) % count;
        if (collision.m_collisionOffsetNext != -1.f && collision.m_collisionOffsetNext != offsetCur)
            buildOutline_CornerSquareBlending_stopEdgeRun(outline, edgeList, idStopEdge, offsetCur,
                                                          collision.m_collisionOffsetNext);
        else
            buildCollision_CornerSquare_StopEdgeRun(config, outline, edgeList, idStopEdge, offsetCur, collision);
        // Closes the last material segment. Segments are half-open ranges that together cover the
        // outline without gaps, which addPointsCollision needs to visit each point once.
        materials.push_back({segmentStart, u32(outline.size()), material});
        addPointsCollision(config, outline, materials, collision);
    }
}

// Appends the edge runs and the joints between them, and returns the offset of the last run for
// the stop cap. material and segmentStart are updated in place, so on return they describe the
// segment still open.
f32 Frise::buildCollision_EdgeRuns(const FriseConfig* config, const vector<edgeFrieze>& edgeList,
                                   const vector<edgeRun>& edgeRunList, const collisionRun& collision,
                                   vector<Vec2d>& outline, vector<CollisionByGameMat>& materials,
                                   const Path*& material, u32& segmentStart, CollisionJoint joint) const
{
    const CollisionFrieze& cf = config->m_collisionFrieze;
    const u32 runCount = edgeRunList.size();
    const edgeRun* previous = nullptr;
    f32 offsetCur = 0.f;
    f32 offsetPrevious = 0.f;
    for (u32 j = 0; j < collision.m_edgeRunCount; ++j)
    {
        const edgeRun& run = edgeRunList[(collision.m_idEdgeRunStart + j) % runCount];
        offsetCur = getCollisionOffSet(config, run, collision);
        if (j > 0)
        {
            // The joint between two runs; a run with a material of its own
            // starts a new segment there.
            const u32 before = outline.size();
            if (joint != CollisionJoint_Blend)
                buildCollision_CornerTurn(config, outline, edgeList, run, collision, offsetCur, offsetPrevious, -1,
                                          joint);
            else
                buildOutline_StartEdgeRunCornerSquare(config, outline, edgeList, previous, run, offsetCur,
                                                      offsetPrevious, true);
            const u32 added = outline.size() - before;
            if (const Path* runMaterial = getCollisionGameMaterial(config, run.m_idTex))
            {
                // The last two points of a joint go to the new run's material and the earlier ones
                // to the old. With 10 points before and 3 added, the old segment stops at 11 and
                // the new one starts there.
                const u32 stop = before + (added > 2 ? added - 2 : 0);
                materials.push_back({segmentStart, stop, material});
                segmentStart = stop;
                material = runMaterial;
            }
        }
        // Left-out edges exist only at the two ends of the line, so inner runs are traced whole; a
        // line of one run gets both offsets.
        const u32 stopOffset = j + 1 == collision.m_edgeRunCount ? collision.m_edgeCountStopOffset : 0;
        const u32 startOffset = j == 0 ? collision.m_edgeCountStartOffset : 0;
        if (cf.m_isSmooth)
            buildOutline_EdgeRunWithCornerRounder(config, outline, edgeList, run, offsetCur, cf.m_smoothFactor,
                                                  startOffset, stopOffset, true);
        else
            buildOutline_EdgeRunWithCornerSquare(config, outline, edgeList, run, offsetCur, startOffset, stopOffset,
                                                 true);
        previous = &run;
        offsetPrevious = offsetCur;
    }
    return offsetCur;
}

void Frise::buildCollision_CornerSquare_StartEdgeRun(const FriseConfig* config, const vector<edgeFrieze>& edgeList,
                                                     vector<Vec2d>& outline, const edgeFrieze& edgeCur,
                                                     u32 idEdgeCur, f32 offset, const collisionRun& run) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (count == 0)
        return;
    // Edge 0 of an open frieze has no edge before it; without this guard the wrapped index would
    // test the last edge for a hole.
    if ((idEdgeCur != 0 || m_pointsList.isLooping()) &&
        isEdgeWithHoleCollision(edgeList[(idEdgeCur + count - 1) % count]))
    {
        buildOutline_PosStartOnEdgeWithHoleCollision(config, outline, edgeCur, offset);
        return;
    }
    // The corner angle of an edge describes the joint with the edge before it. The corner point
    // comes first, then the edge's own start, following the direction of travel.
    if (edgeCur.m_cornerAngle != 0.f)
    {
        outline.push_back(getPosOnCornerEdge(edgeCur, offset));
        outline.push_back(getPosStartOnNormalEdge(edgeCur, offset));
        return;
    }
    // The extremity points are fractions of the edge height: x goes back from the edge start and y
    // along the normal. For height 2, (0.5, 0.25) lies 1 before the start and 0.5 along the
    // normal, or 1.5 on the second side, where y is mirrored.
    const f32 h = edgeCur.m_heightStart;
    for (const Vec2d* v : {&config->m_collisionFrieze.m_extremity, &config->m_collisionFrieze.m_extremity2})
    {
        if (!FriezeCollisionImpl::isSet(*v))
            continue;
        const f32 ey = run.m_collisionDouble != CollisionDouble_None ? 1.f - v->m_y : v->m_y;
        outline.push_back(edgeCur.m_points[0] - edgeCur.m_sightNormalized * (v->m_x * h) +
                          edgeCur.m_normal * (ey * h));
    }
    outline.push_back(getPosStartOnNormalEdge(edgeCur, offset));
}

void Frise::buildCollision_CornerSquare_StopEdgeRun(const FriseConfig* config, vector<Vec2d>& outline,
                                                    const vector<edgeFrieze>& edgeList, u32 idStopEdge, f32 offset,
                                                    const collisionRun& run) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (count == 0)
        return;
    const edgeFrieze& edgeCur = edgeList[idStopEdge % count];
    // The end of an open frieze mirrors the start cap: the edge's stop comes first, then the
    // extremity points in reverse order, now placed ahead of the edge.
    if (!m_pointsList.isLooping() && idStopEdge % count == count - 1)
    {
        outline.push_back(getPosStopOnNormalEdge(edgeCur, offset));
        const f32 h = edgeCur.m_heightStop;
        for (const Vec2d* v : {&config->m_collisionFrieze.m_extremity2, &config->m_collisionFrieze.m_extremity})
        {
            if (!FriezeCollisionImpl::isSet(*v))
                continue;
            const f32 ey = run.m_collisionDouble != CollisionDouble_None ? 1.f - v->m_y : v->m_y;
            outline.push_back(edgeCur.m_points[2] + edgeCur.m_sightNormalized * (v->m_x * h) +
                              edgeCur.m_normal * (ey * h));
        }
        return;
    }
    // The joint is described by the next edge, so its hole flag and corner angle choose the cap.
    // Without an angle, the start of the next edge serves as the end point.
    const edgeFrieze& next = edgeList[(idStopEdge + 1) % count];
    if (isEdgeWithHoleCollision(next))
        buildOutline_PosStopOnEdgeWithHoleCollision(config, outline, edgeCur, offset, next.m_idPoint);
    else if (next.m_cornerAngle == 0.f)
        outline.push_back(getPosStartOnNormalEdge(next, offset));
    else
    {
        outline.push_back(getPosStopOnNormalEdge(edgeCur, offset));
        outline.push_back(getPosOnCornerEdge(next, offset));
    }
}

// Chooses the corner point between two edges. A texture's own corner coordinate comes first,
// m_cornerOut for a positive angle and m_cornerIn otherwise; failing that, it is the plain corner
// point or, for two different offsets, the blended one.
Vec2d Frise::buildCollision_getCornerExtremityWithCoord(const FriseTextureConfig* texConfig, const collisionRun& run,
                                                        const edgeFrieze& edgeCur, const edgeFrieze& edgeLast,
                                                        f32 offsetCur, f32 offsetLast) const
{
    const bool twice = run.m_collisionDouble != CollisionDouble_None;
    if (texConfig)
    {
        const CollisionTexture& c = texConfig->m_collisionTex;
        if (edgeCur.m_cornerAngle > 0.f && FriezeCollisionImpl::isSet(c.m_cornerOut))
        {
            const f32 cy = twice ? 1.f - c.m_cornerOut.m_y : c.m_cornerOut.m_y;
            // The flag chooses whether the shift uses the normal and height of the edge after the
            // corner or of the edge before it.
            const Vec2d& n = c.m_cornerOutCur ? edgeCur.m_normal : edgeLast.m_normal;
            const f32 h = c.m_cornerOutCur ? edgeCur.m_heightStart : edgeLast.m_heightStop;
            return getPosOnCornerEdge(edgeCur, cy) + n * (c.m_cornerOut.m_x * h);
        }
        if (edgeCur.m_cornerAngle <= 0.f && FriezeCollisionImpl::isSet(c.m_cornerIn))
        {
            const f32 cy = twice ? 1.f - c.m_cornerIn.m_y : c.m_cornerIn.m_y;
            const Vec2d& n = c.m_cornerInCur ? edgeCur.m_normal : edgeLast.m_normal;
            const f32 h = c.m_cornerInCur ? edgeCur.m_heightStart : edgeLast.m_heightStop;
            // An inner corner measures the other way from an outer one: the height fraction is
            // turned over and the shift goes against the normal.
            return getPosOnCornerEdge(edgeCur, 1.f - cy) - n * (c.m_cornerIn.m_x * h);
        }
    }
    // An offsetLast of -1 means there is no height to blend from, so it must not reach the
    // blending call.
    if (offsetCur == offsetLast || offsetLast == -1.f)
        return getPosOnCornerEdge(edgeCur, offsetCur);
    Vec2d stop, start, square;
    setPos_CornerSquareBlending(stop, start, square, edgeCur, edgeLast, offsetCur, offsetLast);
    return square;
}

void Frise::buildCollision_ExtremityWithCoord(const FriseConfig* config, vector<Vec2d>& outline,
                                              const vector<edgeFrieze>& edgeList, const edgeRun& run,
                                              const collisionRun& collision, f32 offsetCur, f32 offsetLast,
                                              u32 startEdgeRun) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (count == 0)
        return;
    const u32 idCur = run.m_idEdgeStart % count;
    const edgeFrieze& edgeCur = edgeList[idCur];
    const edgeFrieze& edgeLast = edgeList[(idCur + count - 1) % count];
    const Vec2d posStop = getPosStopOnNormalEdge(edgeLast, offsetLast);
    const Vec2d posStart = getPosStartOnNormalEdge(edgeCur, offsetCur);
    const Vec2d posSquare = buildCollision_getCornerExtremityWithCoord(
        FriezeCollisionImpl::textureOf(config, run.m_idTex), collision, edgeCur, edgeLast, offsetCur, offsetLast);
    // startEdgeRun selects the points around the corner: 1 leaves out the stop of the edge before,
    // 0 leaves out the start of the current edge, and other values keep all three.
    if (startEdgeRun != 1)
        outline.push_back(posStop);
    outline.push_back(posSquare);
    if (startEdgeRun != 0)
        outline.push_back(posStart);
}

// ---- points

bool Frise::isParallelEdges(const Vec2d& p1, const Vec2d& p2, const Vec2d& p3, f32 dist)
{
    // Measures how far p2 lies from the straight line through p3 and p1. With p3 (0,0), p1 (10,0)
    // and p2 (5,0.02) the distance is 0.02. If p1 and p3 coincide the normal stays zero, so the
    // distance is 0 and division by zero is avoided.
    const Vec2d v = p1 - p3;
    const f32 sq = v.sqrnorm();
    Vec2d n(0.f, 0.f);
    if (sq > 1e-10f)
        n = v.getPerpendicular() * (1.f / std::sqrt(sq));
    return std::fabs(n.dot(p2 - p3)) <= dist;
}

// Adds a point unless it repeats the last one or merely extends the last span. It returns true
// only when the list grew. From two points on, posLast and posLastOld must match the last two
// points of the list.
bool Frise::AddPointCollision(const FriseConfig* config, PolyPointList& pointList, const Vec2d& posCur,
                              Vec2d& posLast, Vec2d& posLastOld, u32& indexPoint, const Path* gameMat)
{
    // A point the edge stage let through as non-finite would poison the
    // whole line (lengths, boxes): it is passed over.
    if (!FriezeCollisionImpl::isFinite(posCur) || (posCur - posLast).sqrnorm() < FriezeCollisionImpl::sqrDistMin)
        return false;
    const StringID material = gameMat ? gameMat->getStringID() : StringID();
    const u32 n = pointList.getPosCount();
    // With fewer than two points posLastOld is still a placeholder, so there is no span to test.
    if (n >= 2 && isParallelEdges(posCur, posLast, posLastOld, config->m_collisionFrieze.m_distMaxToSkipParallelEdge))
    {
        // The last point moves to the new position instead of a third being added: (0,0), (1,0)
        // followed by (2,0) leaves (0,0), (2,0). posLastOld stays, as the span still starts there.
        pointList.setPosAt(posCur, n - 1);
        pointList.setGameMaterialAt(material, int(n - 1));
        posLast = posCur;
        return false;
    }
    pointList.addPoint(posCur, -1);
    ++indexPoint;
    posLastOld = posLast;
    posLast = posCur;
    return true;
}

bool Frise::AddPointCollisionWithGMat(const FriseConfig* config, PolyPointList& pointList, const Vec2d& posCur,
                                      Vec2d& posLast, Vec2d& posLastOld, u32& indexPoint, const Path* gameMat)
{
    // False also covers a merged point, whose material has already been set; a dropped point must
    // not change the material of the one before it.
    if (!AddPointCollision(config, pointList, posCur, posLast, posLastOld, indexPoint, gameMat))
        return false;
    if (gameMat)
        pointList.setGameMaterialAt(gameMat->getStringID(), int(pointList.getPosCount() - 1));
    return true;
}

// Appends one outline to its point list. Earlier points are kept, so on a shared line the second
// side continues from where the first ended.
void Frise::addPointsCollision(const FriseConfig* config, const vector<Vec2d>& outline,
                               const vector<CollisionByGameMat>& collisionList, const collisionRun& run)
{
    if (outline.size() < 2 || !m_pCollisionData || run.m_index >= m_pCollisionData->m_localCollisionList.size())
        return;
    PolyPointList& list = m_pCollisionData->m_localCollisionList[run.m_index];
    const u32 existing = list.getPosCount();
    u32 indexPoint = existing;
    // An infinite last position is far from every finite point, so the first point of an empty
    // list is not taken for a repeat.
    Vec2d posLast = existing ? list.getPosAt(existing - 1) : Vec2d::Infinity;
    Vec2d posLastOld = existing >= 2 ? list.getPosAt(existing - 2) : -Vec2d::Infinity;
    const bool closing = run.m_collisionDouble == CollisionDouble_DoubleAndLoop;
    if (closing && existing && !config->m_gameMaterialStopExtremity.isEmpty())
        list.setGameMaterialAt(config->m_gameMaterialStopExtremity.getStringID(), int(existing - 1));
    // The second side runs opposite to the first, so a shared line goes out along one side and
    // comes back along the other.
    bool flip = config->m_collisionFrieze.m_isFlip != 0;
    if (run.m_collisionDouble != CollisionDouble_None)
        flip = !flip;
    auto add = [&](const Vec2d& p, const Path* material) {
        if (material)
            AddPointCollisionWithGMat(config, list, p, posLast, posLastOld, indexPoint, material);
        else
            AddPointCollision(config, list, p, posLast, posLastOld, indexPoint, nullptr);
    };
    const u32 size = outline.size();
    const u32 segments = collisionList.size();
    for (u32 s = 0; s < segments; ++s)
    {
        // Reversal covers both the order of the segments and the points inside each, so points
        // keep their material. A segment from 4 to 7 is then read as 6, 5, 4.
        const CollisionByGameMat& segment = collisionList[flip ? segments - 1 - s : s];
        const u32 start = std::min(segment.m_startId, size);
        const u32 stop = std::min(segment.m_stopId, size);
        for (u32 i = start; i < stop; ++i)
            add(outline[flip ? stop - 1 - (i - start) : i], segment.m_gameMat);
    }
    // Both sides in one line: it closes on its first point, once.
    if (closing && list.getPosCount() != 0)
    {
        if (!config->m_gameMaterialStartExtremity.isEmpty())
            list.setGameMaterialAt(config->m_gameMaterialStartExtremity.getStringID(),
                                   int(list.getPosCount() - 1));
        // The closing point takes the material of the segment visited last, which is segment 0
        // when reversed.
        const Path* material = segments ? collisionList[flip ? 0 : segments - 1].m_gameMat : nullptr;
        const Vec2d first = list.getPosAt(0); // the list may grow under a reference
        add(first, material);
    }
}

// ---- local lists to world polylines

void Frise::initCollisionData(u32 count)
{
    // Old data goes first, so this can be called again on a frieze that already has collision. The
    // lists are sized up front because addPointsCollision ignores a run whose index lies past the
    // end.
    clearCollisionData();
    m_pCollisionData = new (MemoryId::mId_Frieze) CollisionData();
    if (m_pCollisionData)
        m_pCollisionData->m_localCollisionList.resize(count);
}

void Frise::createCollisionData()
{
    initCollisionData(0);
}

void Frise::finalizeCollisionList()
{
    if (!m_pCollisionData)
        return;
    // Moves the lists with at least two points to the front, in their order. kept is never ahead
    // of i, so no list is overwritten before it has been looked at.
    vector<PolyPointList>& lists = m_pCollisionData->m_localCollisionList;
    u32 kept = 0;
    for (u32 i = 0; i < lists.size(); ++i)
    {
        if (lists[i].getPosCount() < 2)
            continue;
        if (kept != i)
            lists[kept] = lists[i];
        ++kept;
    }
    lists.resize(kept);
    for (PolyPointList& list : lists)
    {
        // Compares the ends on each axis separately: a gap of (0.08, 0.08) closes the line, one of
        // (0.12, 0) does not.
        const Vec2d d = list.getPosAt(list.getPosCount() - 1) - list.getPosAt(0);
        if (std::fabs(d.m_x) <= FriezeCollisionImpl::loopDistMax && std::fabs(d.m_y) <= FriezeCollisionImpl::loopDistMax)
            list.forceLoop(1);
    }
    if (lists.empty())
    {
        clearCollisionData();
        return;
    }
    buildWorldCollision(lists.size());
}

void Frise::buildWorldCollision(u32 count)
{
    // m_pCollisionData must exist; finalizeCollisionList checks it before calling.
    CollisionData& c = *m_pCollisionData;
    count = std::min(count, c.m_localCollisionList.size());
    c.m_worldCollisionList.reserve(count);
    // While precomputing for a cook, the polylines get their points but no owner or physics shape.
    const bool cooking = m_pRecomputeData && m_pRecomputeData->m_isPreComputingForCook;
    for (u32 i = 0; i < count; ++i)
    {
        PolyLine* line = new (MemoryId::mId_Frieze) PolyLine();
        if (!line)
            break;
        const PolyPointList& local = c.m_localCollisionList[i];
        line->m_depth = getDepth();
        line->m_edgeData.m_edgeData = local.m_edgeData;
        line->m_edgeData.m_loop = local.m_loop;
        line->m_edgeData.m_quierredLoop = local.m_quierredLoop;
        line->m_edgeData.m_length = local.m_length;
        if (!cooking)
            initCollisionWorld(line);
        c.m_worldCollisionList.push_back(line);
    }
    u32 points = 0;
    for (const PolyLine* line : c.m_worldCollisionList)
        points += line->getPosCount();
    QAN_LOG_VERBOSE("Frieze '%s': %u collision lines, %u points", getUserFriendly().cStr(),
                    c.m_worldCollisionList.size(), points);
    // Registration waits until all the polylines are in the list.
    if (isActive() && !m_disablePhysic)
        registerPhysic();
}

void Frise::initCollisionWorld(PolyLine* polyline)
{
    if (!polyline)
        return;
    polyline->m_ownerFrise = this;
    setWorldCollisionPhysBody(polyline);
}

void Frise::setWorldCollisionPhysBody(PolyLine* polyline)
{
    // A cooked polyline finished twice keeps one shape.
    deleteCategory(polyline->m_physShape);
    // Cleared before the new allocation, so a failed one leaves null and not a pointer to the
    // deleted shape.
    polyline->m_physShape = nullptr;
    if (m_useMovingCollision)
        polyline->m_physShape = new (MemoryId::mId_Phys) PhysShapeMovingPolyline(polyline);
    else if (auto* shape = new (MemoryId::mId_Phys) PhysShapePolyline())
    {
        shape->setPolyline(polyline);
        polyline->m_physShape = shape;
    }
    polyline->m_physBody = nullptr;
}

// Collects open lines that lack at least one neighbour. Position in this list is what cooked
// indexes refer to, so changing the filter or the order would make them point to other lines.
void fillCheckConnectionList(const vector<Frise*>& friezes, vector<PolyLine*>& polylines)
{
    for (const Frise* frieze : friezes)
    {
        if (!frieze || !frieze->m_pCollisionData)
            continue;
        for (PolyLine* line : frieze->m_pCollisionData->m_worldCollisionList)
            if (line && !line->m_edgeData.isLooping() &&
                (!line->m_connection.m_previous || !line->m_connection.m_next))
                polylines.push_back(line);
    }
}

void Frise::checkConnectionsDataCooked(const vector<Frise*>& friezes)
{
    vector<PolyLine*> lines;
    // The list is complete before the first link is made; linking while collecting could filter
    // out lines and shift the indexes.
    fillCheckConnectionList(friezes, lines);
    for (u32 i = 0; i < lines.size(); ++i)
    {
        const u32 id = lines[i]->m_connection.m_previousIdFromDataCooked;
        // A cooked index is data: one past the list, or the line itself,
        // links nothing.
        if (id == 0xFFFFFFFFu || id >= lines.size() || id == i)
            continue;
        lines[i]->m_connection.setPrevious_DontConnectPoints(lines[id]);
    }
}

void Frise::buildCollision_InExtremity(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                       vector<collisionRun>& collisionRunList)
{
    // On false the old collision data has already been cleared, so nothing is left to finish.
    if (!buildCollisionRunList(edgeList, edgeRunList, collisionRunList))
        return;
    buildCollision_EdgeRunList(edgeList, edgeRunList, collisionRunList);
    finalizeCollisionList();
}

} // namespace QAN
