/*
 * Turns a frieze's edges into wall, floor and ceiling strips with square corner pieces, and builds
 * the matching collision outlines. The normal and the simple method share one path and differ in
 * their texture tables and ratio: zone limits are set, edges are built, grouped into runs by zone,
 * given texture coefficients and then written as vertices. Bridge edges are tried through hooks
 * while the edge list is being built, which is why the zone limits come first. Collision is a
 * separate pass over the finished edges and runs. The shared recompute record must exist
 * throughout, as it carries the limits, the chosen texture and the corner counters.
 */
#include "engine/display/Frieze/Frieze.h"

#include "engine/display/Frieze/FriezeMath.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <algorithm>
#include <cmath>

// Architecture friezes: walls, floors and ceilings. Every edge falls in a
// zone by its direction (0 top, 1 right, 2 left, 3 bottom); consecutive edges
// of one zone make a run drawn with that zone's rows of the texture sheet,
// and a square corner piece is drawn where the zone changes. Where a corner
// jumps over a zone a short edge of the skipped zone is inserted.

namespace QAN
{

// One table row, picked by zone number. The strip values give the V band of a run, and m_uvXsign
// is multiplied with the frieze's own U direction.
struct Frise::UvLinearArchi
{
    f32 m_uvYdown;
    f32 m_uvYup;
    f32 m_uvXsign;
    // Four corner texture coordinates, then (alternate flag, unused).
    Vec2d m_uvSquareOut[5];
    // The out square serves corners with a positive corner angle, the in square those with a
    // negative one.
    Vec2d m_uvSquareIn[5];
};

namespace FriezeArchiImpl
{
using V = Vec2d;
constexpr f32 kPi = 3.14159265358979323846f;

// U variant (times 0.5) of the corner piece at the start and at the end of
// a switch-texture run, by zone.
constexpr f32 varianceInStart[4] = {0.f, 1.f, 1.f, 0.f};
// The mirror of varianceInStart: in each zone the two values add up to 1, so the pieces that open
// and close a switch run in the same zone come from different halves of the sheet. In zone 1 the
// opening piece is shifted by 0.5 and the closing one by 0.
constexpr f32 varianceInStop[4] = {1.f, 0.f, 0.f, 1.f};

// Strips take the V bands below 0.5, one eighth per zone, and corners lie from 0.5 to 1. Corner U
// values stay within 0 to 0.5, which leaves room for a second variant shifted by 0.5. Zone 3 has
// its up and down V the other way round and a negative U sign. Corner entries must keep the order
// in which buildVB_Static_CornerSquareExt fills its positions.
const Frise::UvLinearArchi uvArchi[4] = {
    {0.125f, 0.f, 1.f,
     {V(0, 0.625f), V(0, 0.5f), V(0.25f, 0.625f), V(0.25f, 0.5f), V(1, 0)},
     {V(0.25f, 0.75f), V(0.25f, 0.625f), V(0.5f, 0.75f), V(0.5f, 0.625f), V(1, 0)}},
    {0.25f, 0.125f, 1.f,
     {V(0.25f, 0.5f), V(0.5f, 0.5f), V(0.25f, 0.625f), V(0.5f, 0.625f), V(1, 0)},
     {V(0.25f, 0.75f), V(0.5f, 0.75f), V(0.25f, 0.875f), V(0.5f, 0.875f), V(0, 0)}},
    {0.375f, 0.25f, 1.f,
     {V(0.25f, 1), V(0, 1), V(0.25f, 0.875f), V(0, 0.875f), V(0, 0)},
     {V(0.25f, 0.75f), V(0, 0.75f), V(0.25f, 0.625f), V(0, 0.625f), V(1, 0)}},
    {0.375f, 0.5f, -1.f,
     {V(0.5f, 0.875f), V(0.5f, 1), V(0.25f, 0.875f), V(0.25f, 1), V(0, 0)},
     {V(0.25f, 0.75f), V(0.25f, 0.875f), V(0, 0.75f), V(0, 0.875f), V(0, 0)}},
};
// Mirrored sheet: corner U values are reflected about 0.25, so 0 becomes 0.5, and zones 1 and 2
// exchange their strip bands because left and right trade places. The alternate flags are the same
// as in uvArchi, so a change to one table needs its counterpart here.
const Frise::UvLinearArchi uvArchiFlipped[4] = {
    {0.125f, 0.f, 1.f,
     {V(0.5f, 0.625f), V(0.5f, 0.5f), V(0.25f, 0.625f), V(0.25f, 0.5f), V(1, 0)},
     {V(0.25f, 0.75f), V(0.25f, 0.625f), V(0, 0.75f), V(0, 0.625f), V(1, 0)}},
    {0.375f, 0.25f, 1.f,
     {V(0.25f, 0.5f), V(0, 0.5f), V(0.25f, 0.625f), V(0, 0.625f), V(1, 0)},
     {V(0.25f, 0.75f), V(0, 0.75f), V(0.25f, 0.875f), V(0, 0.875f), V(0, 0)}},
    {0.25f, 0.125f, 1.f,
     {V(0.25f, 1), V(0.5f, 1), V(0.25f, 0.875f), V(0.5f, 0.875f), V(0, 0)},
     {V(0.25f, 0.75f), V(0.5f, 0.75f), V(0.25f, 0.625f), V(0.5f, 0.625f), V(1, 0)}},
    {0.375f, 0.5f, -1.f,
     {V(0, 0.875f), V(0, 1), V(0.25f, 0.875f), V(0.25f, 1), V(0, 0)},
     {V(0.25f, 0.75f), V(0.25f, 0.875f), V(0.5f, 0.75f), V(0.5f, 0.875f), V(0, 0)}},
};
// Corner pieces here are 0.5 wide and use the whole U range, so there is no room for a shifted
// variant and all alternate flags are 0.
const Frise::UvLinearArchi uvArchiSimple[4] = {
    {0.125f, 0.f, 1.f,
     {V(0, 0.625f), V(0, 0.5f), V(0.5f, 0.625f), V(0.5f, 0.5f), V(0, 0)},
     {V(0.5f, 0.75f), V(0.5f, 0.625f), V(1, 0.75f), V(1, 0.625f), V(0, 0)}},
    {0.25f, 0.125f, 1.f,
     {V(0.5f, 0.5f), V(1, 0.5f), V(0.5f, 0.625f), V(1, 0.625f), V(0, 0)},
     {V(0.5f, 0.75f), V(1, 0.75f), V(0.5f, 0.875f), V(1, 0.875f), V(0, 0)}},
    {0.375f, 0.25f, 1.f,
     {V(0.5f, 1), V(0, 1), V(0.5f, 0.875f), V(0, 0.875f), V(0, 0)},
     {V(0.5f, 0.75f), V(0, 0.75f), V(0.5f, 0.625f), V(0, 0.625f), V(0, 0)}},
    {0.375f, 0.5f, -1.f,
     {V(1, 0.875f), V(1, 1), V(0.5f, 0.875f), V(0.5f, 1), V(0, 0)},
     {V(0.5f, 0.75f), V(0.5f, 0.875f), V(0, 0.75f), V(0, 0.875f), V(0, 0)}},
};
// The simple table reflected about U 0.5, with the strip bands of zones 1 and 2 exchanged as in
// uvArchiFlipped.
const Frise::UvLinearArchi uvArchiSimpleFlipped[4] = {
    {0.125f, 0.f, 1.f,
     {V(1, 0.625f), V(1, 0.5f), V(0.5f, 0.625f), V(0.5f, 0.5f), V(0, 0)},
     {V(0.5f, 0.75f), V(0.5f, 0.625f), V(0, 0.75f), V(0, 0.625f), V(0, 0)}},
    {0.375f, 0.25f, 1.f,
     {V(0.5f, 0.5f), V(0, 0.5f), V(0.5f, 0.625f), V(0, 0.625f), V(0, 0)},
     {V(0.5f, 0.75f), V(0, 0.75f), V(0.5f, 0.875f), V(0, 0.875f), V(0, 0)}},
    {0.25f, 0.125f, 1.f,
     {V(0.5f, 1), V(1, 1), V(0.5f, 0.875f), V(1, 0.875f), V(0, 0)},
     {V(0.5f, 0.75f), V(1, 0.75f), V(0.5f, 0.625f), V(1, 0.625f), V(0, 0)}},
    {0.375f, 0.5f, -1.f,
     {V(0, 0.875f), V(0, 1), V(0.5f, 0.875f), V(0.5f, 1), V(0, 0)},
     {V(0.5f, 0.75f), V(0.5f, 0.875f), V(1, 0.75f), V(1, 0.875f), V(0, 0)}},
};

// An exact test: a very short vector does not count, only one whose components are both 0.
bool isZero(const Vec2d& v)
{
    return v.m_x == 0.f && v.m_y == 0.f;
}
} // namespace FriezeArchiImpl

// Fills the five angle intervals that getZoneId_InArchi searches. They depend on the wall angle
// alone, so an unchanged angle returns early.
void Frise::setUvByAngleInArchi()
{
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    const f32 a = config ? config->m_wallAngle.m_value : FriezeArchiImpl::kPi * 0.25f;
    if (r.m_archiWallAngle == a)
        return;
    r.m_archiWallAngle = a;
    const f32 pi = FriezeArchiImpl::kPi;
    // Five intervals serve four zones because atan2 jumps from pi to -pi in the middle of zone 3,
    // which is therefore listed twice. With a wall angle of 45 degrees, zone 0 covers -45 to 45,
    // zone 1 covers -135 to -45, zone 2 covers 45 to 135, and zone 3 covers 135 to 180 and -180 to
    // -135.
    const f32 start[5] = {-a, a - pi, a, pi - a, -pi};
    const f32 stop[5] = {a, -a, pi - a, pi, a - pi};
    const u32 index[5] = {0, 1, 2, 3, 3};
    for (u32 i = 0; i < 5; ++i)
    {
        r.m_archiZoneStart[i] = start[i];
        r.m_archiZoneStop[i] = stop[i];
        r.m_archiZoneIndex[i] = index[i];
    }
}

// Needs setUvByAngleInArchi to have run, unless a lock value names the zone directly; then the
// direction is ignored.
u32 Frise::getZoneId_InArchi(const Vec2d& direction) const
{
    if (m_lockTexture >= LockTexture_Top && m_lockTexture <= LockTexture_Bottom)
        return u32(m_lockTexture);
    const RecomputeData& r = *m_pRecomputeData;
    const f32 angle = std::atan2(direction.m_y, direction.m_x);
    // Both ends of an interval are included and the first match wins, so a direction exactly on
    // the limit between zones 0 and 2 counts as zone 0. An angle that falls in no interval through
    // rounding also gives 0.
    for (u32 i = 0; i < 5; ++i)
        if (angle >= r.m_archiZoneStart[i] && angle <= r.m_archiZoneStop[i])
            return r.m_archiZoneIndex[i];
    return 0;
}

void Frise::buildFrieze_InArchi(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    buildFrieze_InArchiWith(edgeList, edgeRunList, 0.25f, FriezeArchiImpl::uvArchi, FriezeArchiImpl::uvArchiFlipped);
}

// The ratio passed by each method equals the U width of a corner piece in its tables, 0.5 here and
// 0.25 for uvArchi. Table and ratio have to be changed together.
void Frise::buildFrieze_InArchiSimple(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    buildFrieze_InArchiWith(edgeList, edgeRunList, 0.5f, FriezeArchiImpl::uvArchiSimple,
                            FriezeArchiImpl::uvArchiSimpleFlipped);
}

// Each step relies on the one before: buildEdgeRunList_InArchi also stores the strip texture index
// that buildVB_InArchi_Static reads, and the texture coefficients must be set before vertices are
// written.
void Frise::buildFrieze_InArchiWith(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList, f32 texRatio,
                                    const UvLinearArchi* uv, const UvLinearArchi* uvFlipped)
{
    if (!getConfig() || !m_pRecomputeData)
        return;
    copyEdgeFromPolyline(edgeList);
    m_pRecomputeData->m_texRatio = texRatio;
    // The zones are needed by the edge-list hooks already.
    setUvByAngleInArchi();
    buildEdgeList(edgeList, 1);
    if (m_pRecomputeData->m_edgeListCount == 0)
        return;
    // Without a strip texture nothing is drawn, but one run over all edges stays in the list for
    // the collision pass.
    if (!buildEdgeRunList_InArchi(edgeList, edgeRunList))
        return;
    setEdgeRunListCoeffUv(edgeList, edgeRunList);
    buildVB_InArchi_Static(edgeList, edgeRunList, m_pRecomputeData->m_useFlippedUV ? uvFlipped : uv);
}

bool Frise::buildEdgeRunList_InArchi(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    return buildEdgeRunListByZone(edgeList, edgeRunList, &Frise::getZoneId_InArchi,
                                  m_lockTexture == LockTexture_Switch, m_pRecomputeData->m_idTexConfigArchi);
}

// Groups consecutive edges of one zone into runs. The zone test is passed in as a member function,
// and the fallback texture index goes back through idTexConfig. At least one edge is required,
// because the wrapping below takes remainders by the edge count.
bool Frise::buildEdgeRunListByZone(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList, ZoneOf zoneOfDirection,
                                   bool switchLock, int& idTexConfig)
{
    const FriseConfig* config = getConfig();
    if (!config)
        return false;
    RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    edgeRunList.clear();
    edgeRunList.reserve(count);
    idTexConfig = getFirstNoFillTextureIndex(config);
    if (idTexConfig == -1)
    {
        edgeRun run;
        run.m_edgeCount = count;
        edgeRunList.push_back(run);
        return false;
    }
    // The index wraps, so asking for the edge after the last one gives the first.
    auto zoneOf = [&](u32 i) { return (this->*zoneOfDirection)(edgeList[i % count].m_sight); };
    u32 start = 0;
    // On a closed frieze the list may begin in the middle of a run. Starting at the first zone
    // change avoids splitting it: zones 0 0 1 1 0 start at edge 2 and give two runs, edges 2 to 3
    // and edges 4, 0, 1, where a start at 0 would give three. If all edges share a zone, the start
    // stays at 0.
    if (m_pointsList.isLooping() && !switchLock)
        for (u32 i = 1; i < count; ++i)
            if (zoneOf(i) != zoneOf(0))
            {
                start = i;
                break;
            }
    u32 zone = zoneOf(start);
    u32 done = 0;
    while (done < count)
    {
        const u32 id = (start + done) % count;
        edgeRun run;
        run.m_idEdgeStart = id;
        run.m_idZone = zone;
        run.m_idTex = getZoneTexture(config, zone, idTexConfig);
        run.m_edgeCount = 1;
        run.m_coeff = 1.f;
        ++done;
        // Under the switch lock each edge is its own run, and the next zone follows from the turn
        // at the next corner instead of from the edge's direction.
        if (switchLock)
            zone = FriezeMath::zoneNext(zone, edgeList[(id + 1) % count].m_cornerAngle);
        else if (isEdgeWithHoleVisual(edgeList[id]))
            zone = zoneOf(id + 1);
        else
        {
            // Extends the run until the zone changes, a hole edge comes up or all edges are used.
            // done counts the edges taken, which puts each edge in exactly one run even when the
            // ids wrap.
            while (done < count)
            {
                const u32 next = (start + done) % count;
                if (isEdgeWithHoleVisual(edgeList[next]))
                    break;
                const u32 z = zoneOf(next);
                if (z != run.m_idZone)
                {
                    zone = z;
                    break;
                }
                ++run.m_edgeCount;
                ++done;
            }
        }
        edgeRunList.push_back(run);
    }
    return true;
}

// A zone past the end of the table, a negative entry or an index beyond the texture list gives the
// fallback. With the table {2, -1} and four textures, zone 0 gets texture 2 and zones 1 to 3 get
// the fallback.
int Frise::getZoneTexture(const FriseConfig* config, u32 zone, int fallback)
{
    const int byZone =
        zone < config->m_FriseTextureConfigIndexByZone.size() ? config->m_FriseTextureConfigIndexByZone[zone] : -1;
    return byZone >= 0 && u32(byZone) < config->m_textureConfigs.size() ? byZone : fallback;
}

bool Frise::isEdgeRun_InArchi(const vector<edgeFrieze>& edgeList, const FriseConfig*, u32 idCurEdge, u32 idLastEdge,
                              u32 idLastLastEdge) const
{
    return isEdgeRunByZone(edgeList, idCurEdge, idLastEdge, idLastLastEdge, &Frise::getZoneId_InArchi);
}

// Tells whether the last edge forms a run by itself, that is, whether its zone differs from both
// neighbours. Zones 0, 1, 0 in frieze order give true; 0, 0, 1 give false. Under the switch lock
// the answer is true, in line with the one-edge runs of buildEdgeRunListByZone.
bool Frise::isEdgeRunByZone(const vector<edgeFrieze>& edgeList, u32 idCurEdge, u32 idLastEdge, u32 idLastLastEdge,
                            ZoneOf zoneOf) const
{
    if (m_lockTexture == LockTexture_Switch)
        return true;
    const u32 zLast = (this->*zoneOf)(edgeList[idLastEdge].m_sight);
    if (zLast == (this->*zoneOf)(edgeList[idLastLastEdge].m_sight))
        return false;
    return zLast != (this->*zoneOf)(edgeList[idCurEdge].m_sight);
}

bool Frise::insertNewEdge_InArchi(vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge,
                                  u32 idLastEdge)
{
    return insertBridgeEdge(edgeList, config, idCurEdge, idLastEdge, &Frise::getZoneId_InArchi);
}

bool Frise::insertBridgeEdge(vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge, u32 idLastEdge,
                             ZoneOf zoneOf)
{
    // A locked frieze does not take its zones freely from the edge directions, so there is no
    // skipped zone to bridge.
    if (m_lockTexture != LockTexture_None)
        return false;
    const u32 zCur = (this->*zoneOf)(edgeList[idCurEdge].m_sight);
    const u32 zLast = (this->*zoneOf)(edgeList[idLastEdge].m_sight);
    if (zCur == zLast)
        return false;
    // The zone that should come just before the current one for a turn of this direction. If the
    // last edge is already in it, the corner skips nothing and no edge is needed.
    const u32 continuity = FriezeMath::zoneBefore(zCur, edgeList[idCurEdge].m_cornerAngle);
    if (zLast == continuity)
        return false;
    // buildNewEdge_InArchi alters both neighbours in place, so copies are kept to undo the attempt
    // if the result is rejected.
    const edgeFrieze savedCur = edgeList[idCurEdge];
    const edgeFrieze savedLast = edgeList[idLastEdge];
    const edgeFrieze added = buildNewEdge_InArchi(edgeList, config, idCurEdge, idLastEdge);
    const edgeFrieze& cur = edgeList[idCurEdge];
    const edgeFrieze& last = edgeList[idLastEdge];
    // Kept only when the new edge falls in the skipped zone and the two
    // others keep theirs.
    if (!FriezeArchiImpl::isZero(cur.m_sightNormalized) && !FriezeArchiImpl::isZero(last.m_sightNormalized) &&
        !FriezeArchiImpl::isZero(added.m_sightNormalized) && (this->*zoneOf)(added.m_sight) == continuity &&
        (this->*zoneOf)(cur.m_sight) == zCur && (this->*zoneOf)(last.m_sight) == zLast)
    {
        // The insertion may move the list's elements, so cur and last must not be used after it.
        insertNewEdgeInEdgeList(edgeList, added, idCurEdge);
        return true;
    }
    // Putting both copies back leaves the list exactly as it was before the attempt.
    edgeList[idCurEdge] = savedCur;
    edgeList[idLastEdge] = savedLast;
    return false;
}

// Cuts the corner with a short edge: the last edge is made to end at b, the new edge runs from b
// to a, and the current edge starts at a, so the chain stays connected. Both neighbours are
// changed in the list although the method is const, and the new edge is returned without being
// inserted.
Frise::edgeFrieze Frise::buildNewEdge_InArchi(vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge,
                                              u32 idLastEdge) const
{
    edgeFrieze& cur = edgeList[idCurEdge];
    edgeFrieze& last = edgeList[idLastEdge];
    const Vec2d p = cur.m_pos;
    const f32 side = cur.m_cornerAngle < 0.f ? 1.f - config->m_visualOffset : config->m_visualOffset;
    // Half the length of the new edge, growing with the turn and the edge height. A turn of pi/2
    // with height 1 and a visual offset of 0.5 gives 0.25, so a and b lie 0.5 apart for a unit
    // corner normal. The 0.001 floor keeps the edge from shrinking to nothing when the offset
    // factor is 0.
    const f32 len = std::fabs(cur.m_cornerAngle) * cur.m_heightStart / FriezeArchiImpl::kPi * std::max(0.001f, side);
    const Vec2d& n = cur.m_cornerNormal;
    const Vec2d off = Vec2d(-n.m_y, n.m_x) * len;
    Vec2d a = p - off;
    Vec2d b = p + off;
    // The first edge keeps its start point. The new edge has the same length as elsewhere, but all
    // of it is taken from the side of the last edge.
    if (idCurEdge == 0)
    {
        a = p;
        b = p + off * 2.f;
    }
    edgeFrieze added;
    added.m_scaleInit = 1.f;
    added.m_heightStart = 1.f;
    added.m_heightStop = 1.f;
    added.m_stopCoeff = 1.f;
    added.m_build = 1;
    added.m_snap = true;
    added.m_switchTexture = false;
    added.m_pos = b;
    // The new edge has no point of its own, so it takes the hole mode and point id of the edge it
    // leads into.
    added.m_holeMode = cur.m_holeMode;
    added.m_idPoint = cur.m_idPoint;
    setScaleNewEdge(added, last, cur);
    updateEdgeFriezeVector(added, a - b);
    updateEdgeFriezePosition(cur, a);
    updateEdgeFriezeVector(last, b - last.m_pos);
    return added;
}

// Writes each run as a corner piece at its start followed by its strip. Runs have to arrive in
// frieze order, because the switch texture state is carried from one run to the next.
void Frise::buildVB_InArchi_Static(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                   const UvLinearArchi* uvTable)
{
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    const int idTex = r.m_idTexConfigArchi;
    if (count == 0 || idTex < 0 || u32(idTex) >= config->m_textureConfigs.size() ||
        u32(idTex) >= m_meshBuildData.m_staticIndexList.size())
        return;
    // Restarting the counters on each build makes the alternation of corner variants repeatable
    // for the same edges.
    for (auto& side : r.m_archiAlternate)
        std::fill(std::begin(side), std::end(side), 0u);
    ColorInteger up, down;
    setVtxColor(config->m_textureConfigs[u32(idTex)], up, down);
    const int idSwitch = config->m_idTexSwitch;
    const bool hasSwitch = idSwitch >= 0 && u32(idSwitch) < config->m_textureConfigs.size() &&
                           u32(idSwitch) < m_meshBuildData.m_staticIndexList.size() &&
                           config->m_textureConfigs[u32(idSwitch)].hasTexture();
    ColorInteger switchUp, switchDown;
    bool switchActive = false;
    if (hasSwitch)
    {
        setVtxColor(config->m_textureConfigs[u32(idSwitch)], switchUp, switchDown);
        // On a closed frieze the first run follows the last one, so the state starts from the last
        // run. A single run would be its own predecessor, hence the size test.
        switchActive = m_pointsList.isLooping() && edgeRunList.size() > 1 &&
                       isEdgeRunWithSwitchTexture(edgeRunList.back(), edgeList);
    }
    u16 idxUp = 0;
    u16 idxDown = 0;
    for (const edgeRun& run : edgeRunList)
    {
        // Keeps the index within the four table rows.
        const u32 z = run.m_idZone & 3u;
        int texRun = idTex, texCorner = idTex;
        ColorInteger runUp = up, runDown = down, cornerUp = up, cornerDown = down;
        // -1 means no fixed variant; the corner then uses the alternation counter if its table
        // entry allows it.
        f32 variance = -1.f;
        if (hasSwitch)
        {
            if (isEdgeRunWithSwitchTexture(run, edgeList))
            {
                // A run with the switch texture uses it for both its strip and the corner that
                // opens it.
                texRun = texCorner = idSwitch;
                runUp = cornerUp = switchUp;
                runDown = cornerDown = switchDown;
                variance = FriezeArchiImpl::varianceInStart[z];
                switchActive = true;
            }
            else if (switchActive)
            {
                // The first normal run after a switch run takes the switch texture for its corner
                // only, so the switch piece is closed on both sides. For normal, switch, normal,
                // the third run has a switch corner and a normal strip.
                texCorner = idSwitch;
                cornerUp = switchUp;
                cornerDown = switchDown;
                variance = FriezeArchiImpl::varianceInStop[z];
                switchActive = false;
            }
        }
        const edgeFrieze& e = edgeList[run.m_idEdgeStart % count];
        // The edge before the run, wrapping from edge 0 to the last one.
        const edgeFrieze& eL = edgeList[(run.m_idEdgeStart + count - 1) % count];
        // A corner piece needs a real turn and two visible edges to join; next to a visual hole it
        // would hang in the air.
        if (e.m_cornerAngle != 0.f && !isEdgeWithHoleVisual(e) && !isEdgeWithHoleVisual(eL))
        {
            const bool out = e.m_cornerAngle > 0.f;
            const Vec2d* square = out ? uvTable[z].m_uvSquareOut : uvTable[z].m_uvSquareIn;
            // The counters are separate for out and in corners and for each zone, so a corner of
            // one kind does not disturb the alternation of another.
            buildVB_Static_CornerSquareExt(config, m_meshBuildData.m_staticIndexList[u32(texCorner)], e, eL, square,
                                           square[4].m_x != 0.f, &r.m_archiAlternate[out ? 0 : 1][z], cornerUp,
                                           cornerDown, out, variance);
        }
        const f32 u0 = getUvX_Start();
        Vec2d uvUp(u0, uvTable[z].m_uvYup);
        Vec2d uvDown(u0, uvTable[z].m_uvYdown);
        // The signs multiply: zone 3 has -1 in its table, so in a frieze with direction -1 its
        // texture runs with a positive sign.
        buildVB_Static_EdgeRun(config, edgeList, run, m_meshBuildData.m_staticIndexList[u32(texRun)], runUp, runDown,
                               runUp, runDown, idxUp, idxDown, uvUp, uvDown, r.m_uvXsign * uvTable[z].m_uvXsign);
    }
}

void Frise::buildVB_Static_CornerSquareExt(const FriseConfig*, IndexList& indexList, const edgeFrieze& edgeCur,
                                           const edgeFrieze& edgeLast, const Vec2d* uvSquare, bool alternate,
                                           u32* alternateCounter, const ColorInteger& colorA,
                                           const ColorInteger& colorB, bool isOut, f32 variance)
{
    f32 offset = 0.f;
    // A fixed variant wins over alternation and leaves the counter untouched. Otherwise successive
    // corners of one kind get U offsets 0, 0.5, 0 and so on.
    if (variance != -1.f)
        offset = 0.5f * variance;
    else if (alternate && alternateCounter)
    {
        offset = 0.5f * f32(*alternateCounter);
        *alternateCounter = (*alternateCounter + 1) % 2;
    }
    // Tested for all four vertices at once, before the first is added, so a full buffer never
    // receives half a corner.
    if (!hasStaticRoom(4))
        return;
    const f32 zUp = m_pRecomputeData->m_zVtxUp;
    const f32 zDown = m_pRecomputeData->m_zVtxDown;
    Vec2d pos[4];
    f32 z[4];
    const ColorInteger* color[4];
    // On a positive turn the gap opens on the up side, so three of the vertices use the up depth
    // and colour and only the current edge's first point is down. On a negative turn this is
    // reversed and the lower intersection closes the square.
    if (edgeCur.m_cornerAngle > 0.f)
    {
        pos[0] = edgeLast.m_points[3];
        pos[1] = edgeCur.m_interUp;
        pos[2] = edgeCur.m_points[0];
        pos[3] = edgeCur.m_points[1];
        z[0] = z[1] = z[3] = zUp;
        z[2] = zDown;
        color[0] = color[1] = color[3] = &colorA;
        color[2] = &colorB;
    }
    else
    {
        pos[0] = edgeCur.m_interDown;
        pos[1] = edgeLast.m_points[2];
        pos[2] = edgeCur.m_points[0];
        pos[3] = edgeCur.m_points[1];
        z[0] = z[1] = z[2] = zDown;
        z[3] = zUp;
        color[0] = color[1] = color[2] = &colorB;
        color[3] = &colorA;
    }
    // The index is taken before the vertices are added and so points at the first of the new four.
    const u16 first = u16(m_meshBuildData.m_staticVertexList.size());
    for (u32 k = 0; k < 4; ++k)
        addStaticVertex(Vec3d(pos[k].m_x, pos[k].m_y, z[k]), *color[k], uvSquare[k] + Vec2d(offset, 0.f));
    u16 a = first;
    u16 b = u16(first + 1);
    addIndex_Static_Quad(indexList, a, b, isOut);
}

// ---- collision with square corner points

void Frise::buildCollision_InArchi(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                   vector<collisionRun>& collisionRunList)
{
    // If there are no collision runs to follow, finalizing is skipped as well; it is meant for
    // outlines added by the step in between.
    if (!buildCollisionRunList(edgeList, edgeRunList, collisionRunList))
        return;
    buildCollision_InArchi_CornerSquare(edgeList, edgeRunList, collisionRunList);
    finalizeCollisionList();
}

void Frise::buildCollision_InArchi_CornerSquare(const vector<edgeFrieze>& edgeList, const vector<edgeRun>& edgeRunList,
                                               const vector<collisionRun>& collisionRunList)
{
    buildCollision_CornerSquareRuns(edgeList, edgeRunList, collisionRunList, CollisionJoint_Square, true);
}

// Adds the outline points where two runs meet. side is 1 at the start of a collision run and 0 at
// its end; other values stand for a joint in between. The caller passes the run after the corner,
// with its offset first and the offset of the run before it second.
void Frise::buildCollision_CornerTurn(const FriseConfig* config, vector<Vec2d>& outline,
                                      const vector<edgeFrieze>& edgeList, const edgeRun& run,
                                      const collisionRun& collision, f32 offsetCur, f32 offsetLast, int side,
                                      CollisionJoint joint) const
{
    if (joint == CollisionJoint_Patch)
    {
        buildCollision_OnPatch(outline, edgeList, run, offsetCur, offsetLast, side);
        return;
    }
    if (joint != CollisionJoint_SquareRounded)
    {
        // The helper wants 1, 0 or 2 here, while the rounded joint below expects 1, -1 or 0 for
        // the same three cases.
        buildCollision_ExtremityWithCoord(config, outline, edgeList, run, collision, offsetCur, offsetLast,
                                          side == 1 ? 1u : side == 0 ? 0u : 2u);
        return;
    }
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    const edgeFrieze& cur = edgeList[run.m_idEdgeStart % count];
    const edgeFrieze& last = edgeList[(run.m_idEdgeStart + count - 1) % count];
    // A run without a valid texture gives a null pointer instead of an index out of range.
    const FriseTextureConfig* tex =
        run.m_idTex >= 0 && u32(run.m_idTex) < config->m_textureConfigs.size() ? &config->m_textureConfigs[u32(run.m_idTex)]
                                                                                : nullptr;
    // A collision run's start has no previous outline: its corner point
    // lies on the run's own offset.
    const Vec2d corner = buildCollision_getCornerExtremityWithCoord(tex, collision, cur, last, offsetCur,
                                                                    side == 1 ? -1.f : offsetLast);
    buildOutline_CornerRounderBlending(outline, last, cur, offsetLast, offsetCur,
                                       config->m_collisionFrieze.m_smoothFactor, side == 1 ? 1 : side == 0 ? -1 : 0,
                                       &corner);
}

// Makes one outline per collision run: a start piece, the edges with the joints inside the run,
// and an end piece. The start and end are either corner joints with the neighbouring run, stops on
// a hole edge, or plain ends.
void Frise::buildCollision_CornerSquareRuns(const vector<edgeFrieze>& edgeList, const vector<edgeRun>& edgeRunList,
                                            const vector<collisionRun>& collisionRunList, CollisionJoint joint,
                                            bool holeEnds)
{
    const FriseConfig* config = getConfig();
    const u32 count = m_pRecomputeData ? std::min(m_pRecomputeData->m_edgeListCount, edgeList.size()) : 0;
    const u32 runCount = edgeRunList.size();
    if (!config || count == 0 || runCount == 0 || !m_pCollisionData)
        return;
    const bool loop = m_pointsList.isLooping();
    vector<Vec2d> outline;
    outline.reserve(3 * (count + 1));
    vector<CollisionByGameMat> materials;
    for (const collisionRun& collision : collisionRunList)
    {
        // Both lists are reused between collision runs, so leftovers would join one outline to the
        // next.
        outline.clear();
        materials.clear();
        const u32 idFirstRun = collision.m_idEdgeRunStart % runCount;
        const edgeRun& first = edgeRunList[idFirstRun];
        const f32 offset = getCollisionOffSet(config, first, collision);
        const Path* material = getCollisionGameMaterial(config, first.m_idTex);
        u32 segmentStart = 0;
        const u32 idEdgeStart = collision.m_idEdgeStart % count;
        // An offset of -1 marks a side with no neighbouring collision. Both the texture and the
        // offset have to be valid for a joint; otherwise the outline simply begins at its first
        // edge.
        if (first.m_idTex != -1 && collision.m_collisionOffsetLast != -1.f)
        {
            const edgeRun& before = edgeRunList[(idFirstRun + runCount - 1) % runCount];
            // Last edge of the preceding run, with wrapping: in a list of 10 edges, a run of 4
            // that starts at edge 8 ends at edge 1.
            const edgeFrieze& beforeLast = edgeList[(before.m_idEdgeStart + before.m_edgeCount + count - 1) % count];
            // On an open frieze the run before run 0 is only the result of the wrap and not a
            // neighbour, so it is not examined for holes.
            if (holeEnds && (idFirstRun != 0 || loop) && isEdgeWithHoleCollision(beforeLast) &&
                isEdgeWithHoleVisual(beforeLast))
                buildOutline_PosStartOnEdgeWithHoleCollision(config, outline, edgeList[first.m_idEdgeStart % count],
                                                             offset);
            else
                buildCollision_CornerTurn(config, outline, edgeList, first, collision, offset,
                                          collision.m_collisionOffsetLast, 1, joint);
        }
        else
            buildCollision_CornerSquare_StartEdgeRun(config, edgeList, outline, edgeList[idEdgeStart], idEdgeStart,
                                                     offset, collision);
        // Returns the offset in force after the last run, which the end piece needs because it may
        // differ from the starting one.
        const f32 offsetCur = buildCollision_EdgeRuns(config, edgeList, edgeRunList, collision, outline, materials,
                                                      material, segmentStart, joint);
        // With 4 runs, a collision run that starts at run 3 and spans 2 has run 0 as its last and
        // run 1 as its next.
        const edgeRun& lastRun = edgeRunList[(idFirstRun + collision.m_edgeRunCount + runCount - 1) % runCount];
        const edgeRun& next = edgeRunList[(idFirstRun + collision.m_edgeRunCount) % runCount];
        if (next.m_idTex != -1 && collision.m_collisionOffsetNext != -1.f)
        {
            const edgeFrieze& nextFirst = edgeList[next.m_idEdgeStart % count];
            if (holeEnds && collision.m_edgeRunCount > 0 && isEdgeWithHoleCollision(nextFirst) &&
                isEdgeWithHoleVisual(nextFirst))
                buildOutline_PosStopOnEdgeWithHoleCollision(
                    config, outline, edgeList[(lastRun.m_idEdgeStart + lastRun.m_edgeCount + count - 1) % count],
                    offsetCur, nextFirst.m_idPoint);
            else
                buildCollision_CornerTurn(config, outline, edgeList, next, collision,
                                          collision.m_collisionOffsetNext, offsetCur, 0, joint);
        }
        else
            buildCollision_CornerSquare_StopEdgeRun(config, outline, edgeList,
                                                    (collision.m_idEdgeStart + collision.m_edgeCount - 1) % count,
                                                    offsetCur, collision);
        // Closes the material segment that is still open, so the segments reach to the end of the
        // outline, end piece included.
        materials.push_back({segmentStart, u32(outline.size()), material});
        addPointsCollision(config, outline, materials, collision);
    }
}

} // namespace QAN
