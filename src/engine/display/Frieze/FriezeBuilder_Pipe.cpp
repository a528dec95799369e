#include "engine/display/Frieze/Frieze.h"

#include "core/math/MathTools.h"
#include "engine/display/Frieze/FriezeMath.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <algorithm>
#include <cmath>

// Pipes, patched pipes and frames: strips drawn from a 4 x 4 texture sheet
// whose rows hold the four direction zones (0 top, 1 right, 2 left,
// 3 bottom) and whose other cells hold corner, cap and patch pieces. Every
// edge falls in a zone by its direction; consecutive edges of one zone form
// a run drawn with that zone's row. The tables here are fixed: nothing a
// build computes is kept outside the build.

namespace QAN
{

// One zone of the pipe sheet: the strip's rows, the U direction, and the
// corner and cap pieces (four UVs each in quad point order).
struct Frise::UvLinearPipe
{
    f32 m_uvYdown;
    f32 m_uvYup;
    f32 m_uvXsign;
    Vec2d m_uvCornerOut[4];
    Vec2d m_uvCornerIn[4];
    Vec2d m_uvStartExt[4];
    Vec2d m_uvStopExt[4];
    Vec2d m_uvStartExtSwitch[4];
    Vec2d m_uvStopExtSwitch[4];
};

// The patched pipe's pieces: the strip takes the sheet's upper half, the
// lower half holds the patch, the caps and the run ends.
struct Frise::UvLinearPipePatch
{
    f32 m_uvYdown;
    f32 m_uvYup;
    f32 m_uvXsign;
    Vec2d m_uvCorner[4];
    Vec2d m_uvStartExt[4];
    Vec2d m_uvStopExt[4];
    Vec2d m_uvStartExtCorner[4];
    Vec2d m_uvStopExtCorner[4];
};

struct Frise::UvLinearFrame
{
    f32 m_uvYdown;
    f32 m_uvYup;
    // The corner piece; its fifth point's zero U gives the pieces no U
    // variant.
    Vec2d m_uvSquare[5];
};

namespace FriezePipeImpl
{
using V = Vec2d;

// Zones by direction angle: both bounds inclusive, the first row holding
// the angle wins; an angle in no row is zone 0. The bounds are the float
// nearest the quarter turns, which is what atan2 answers for exact
// diagonals: 45 and -45 degrees are top, 135 left and -135 right.
constexpr f32 kQuarter = 0.78539816339744831f;
constexpr Frise::UvsByAngle kZoneByAngle[5] = {
    {-kQuarter, kQuarter, 0u},
    {-3.f * kQuarter, -kQuarter, 1u},
    {kQuarter, 3.f * kQuarter, 2u},
    {3.f * kQuarter, 4.f * kQuarter, 3u},
    {-4.f * kQuarter, -3.f * kQuarter, 3u},
};

// Corners at least this sharp always start a run; the band below them does
// when the edge is at least a run's minimum length.
constexpr f32 kHardCorner = 1.1780972f;
constexpr f32 kHardCornerLong = 1.0471976f;

const Frise::UvLinearPipe kUvPipe[4] = {
    {0.25f, 0.f, 1.f,
     {V(0, 0.75f), V(0, 0.5f), V(0.25f, 0.75f), V(0.25f, 0.5f)},
     {V(0, 1), V(0, 0.75f), V(0.25f, 1), V(0.25f, 0.75f)},
     {V(0.5f, 0.5f), V(0.75f, 0.5f), V(0.5f, 0.75f), V(0.75f, 0.75f)},
     {V(0.5f, 0.75f), V(0.75f, 0.75f), V(0.5f, 1), V(0.75f, 1)},
     {V(0, 0), V(0.5f, 0), V(0, 0.5f), V(0.5f, 0.5f)},
     {V(0, 0.5f), V(0.5f, 0.5f), V(0, 1), V(0.5f, 1)}},
    {0.5f, 0.25f, 1.f,
     {V(0.25f, 0.5f), V(0.5f, 0.5f), V(0.25f, 0.75f), V(0.5f, 0.75f)},
     {V(0, 0.5f), V(0.25f, 0.5f), V(0, 0.75f), V(0.25f, 0.75f)},
     {V(0.75f, 0.5f), V(1, 0.5f), V(0.75f, 0.75f), V(1, 0.75f)},
     {V(0.75f, 0.75f), V(1, 0.75f), V(0.75f, 1), V(1, 1)},
     {V(0.5f, 0), V(1, 0), V(0.5f, 0.5f), V(1, 0.5f)},
     {V(0.5f, 0.5f), V(1, 0.5f), V(0.5f, 1), V(1, 1)}},
    {0.25f, 0.5f, -1.f,
     {V(0.25f, 1), V(0, 1), V(0.25f, 0.75f), V(0, 0.75f)},
     {V(0.5f, 1), V(0.25f, 1), V(0.5f, 0.75f), V(0.25f, 0.75f)},
     {V(1, 1), V(0.75f, 1), V(1, 0.75f), V(0.75f, 0.75f)},
     {V(1, 0.75f), V(0.75f, 0.75f), V(1, 0.5f), V(0.75f, 0.5f)},
     {V(1, 1), V(0.5f, 1), V(1, 0.5f), V(0.5f, 0.5f)},
     {V(1, 0.5f), V(0.5f, 0.5f), V(1, 0), V(0.5f, 0)}},
    {0.f, 0.25f, -1.f,
     {V(0.5f, 0.75f), V(0.5f, 1), V(0.25f, 0.75f), V(0.25f, 1)},
     {V(0.5f, 0.5f), V(0.5f, 0.75f), V(0.25f, 0.5f), V(0.25f, 0.75f)},
     {V(0.75f, 1), V(0.5f, 1), V(0.75f, 0.75f), V(0.5f, 0.75f)},
     {V(0.75f, 0.75f), V(0.5f, 0.75f), V(0.75f, 0.5f), V(0.5f, 0.5f)},
     {V(0.5f, 1), V(0, 1), V(0.5f, 0.5f), V(0, 0.5f)},
     {V(0.5f, 0.5f), V(0, 0.5f), V(0.5f, 0), V(0, 0)}},
};

const Frise::UvLinearPipe kUvPipeFlipped[4] = {
    {0.25f, 0.f, 1.f,
     {V(0.5f, 0.75f), V(0.5f, 0.5f), V(0.25f, 0.75f), V(0.25f, 0.5f)},
     {V(0.5f, 1), V(0.5f, 0.75f), V(0.25f, 1), V(0.25f, 0.75f)},
     {V(0.5f, 1), V(0.75f, 1), V(0.5f, 0.75f), V(0.75f, 0.75f)},
     {V(0.5f, 0.75f), V(0.75f, 0.75f), V(0.5f, 0.5f), V(0.75f, 0.5f)},
     {V(0, 1), V(0.5f, 1), V(0, 0.5f), V(0.5f, 0.5f)},
     {V(0, 0.5f), V(0.5f, 0.5f), V(0, 0), V(0.5f, 0)}},
    {0.25f, 0.5f, -1.f,
     {V(0.25f, 0.5f), V(0, 0.5f), V(0.25f, 0.75f), V(0, 0.75f)},
     {V(0.5f, 0.5f), V(0.25f, 0.5f), V(0.5f, 0.75f), V(0.25f, 0.75f)},
     {V(1, 0.5f), V(0.75f, 0.5f), V(1, 0.75f), V(0.75f, 0.75f)},
     {V(1, 0.75f), V(0.75f, 0.75f), V(1, 1), V(0.75f, 1)},
     {V(1, 0), V(0.5f, 0), V(1, 0.5f), V(0.5f, 0.5f)},
     {V(1, 0.5f), V(0.5f, 0.5f), V(1, 1), V(0.5f, 1)}},
    {0.5f, 0.25f, 1.f,
     {V(0.25f, 1), V(0.5f, 1), V(0.25f, 0.75f), V(0.5f, 0.75f)},
     {V(0, 1), V(0.25f, 1), V(0, 0.75f), V(0.25f, 0.75f)},
     {V(0.75f, 1), V(1, 1), V(0.75f, 0.75f), V(1, 0.75f)},
     {V(0.75f, 0.75f), V(1, 0.75f), V(0.75f, 0.5f), V(1, 0.5f)},
     {V(0.5f, 1), V(1, 1), V(0.5f, 0.5f), V(1, 0.5f)},
     {V(0.5f, 0.5f), V(1, 0.5f), V(0.5f, 0), V(1, 0)}},
    {0.f, 0.25f, -1.f,
     {V(0, 0.75f), V(0, 1), V(0.25f, 0.75f), V(0.25f, 1)},
     {V(0, 0.5f), V(0, 0.75f), V(0.25f, 0.5f), V(0.25f, 0.75f)},
     {V(0.75f, 0.5f), V(0.5f, 0.5f), V(0.75f, 0.75f), V(0.5f, 0.75f)},
     {V(0.75f, 0.75f), V(0.5f, 0.75f), V(0.75f, 1), V(0.5f, 1)},
     {V(0.5f, 0), V(0, 0), V(0.5f, 0.5f), V(0, 0.5f)},
     {V(0.5f, 0.5f), V(0, 0.5f), V(0.5f, 1), V(0, 1)}},
};

constexpr Frise::UvLinearPipePatch kPatchZone = {
    0.5f, 0.f, 1.f,
    {V(0.25f, 1), V(0.25f, 0.5f), V(0.5f, 1), V(0.5f, 0.5f)},
    {V(0, 1), V(0, 0.5f), V(0.125f, 1), V(0.125f, 0.5f)},
    {V(0.125f, 1), V(0.125f, 0.5f), V(0.25f, 1), V(0.25f, 0.5f)},
    {V(0.5f, 1), V(0.5f, 0.5f), V(0.75f, 1), V(0.75f, 0.5f)},
    {V(0.75f, 1), V(0.75f, 0.5f), V(1, 1), V(1, 0.5f)},
};
const Frise::UvLinearPipePatch kUvPipePatch[4] = {kPatchZone, kPatchZone, kPatchZone, kPatchZone};

const Frise::UvLinearFrame kUvFrame[4] = {
    {0.125f, 0.f, {V(0, 0.625f), V(0, 0.5f), V(1, 0.625f), V(1, 0.5f), V(0, 0)}},
    {0.25f, 0.125f, {V(0, 0.625f), V(1, 0.625f), V(0, 0.75f), V(1, 0.75f), V(0, 0)}},
    {0.5f, 0.375f, {V(1, 1), V(0, 1), V(1, 0.875f), V(0, 0.875f), V(0, 0)}},
    {0.375f, 0.25f, {V(1, 0.75f), V(1, 0.875f), V(0, 0.75f), V(0, 0.875f), V(0, 0)}},
};

bool isTexture(const FriseConfig* config, const vector<Frise::IndexList>& lists, int idTex)
{
    return idTex >= 0 && u32(idTex) < config->m_textureConfigs.size() && u32(idTex) < lists.size();
}

Frise::edgeRun makeRun(u32 start, u32 count, int idTex, u32 zone)
{
    Frise::edgeRun run;
    run.m_idEdgeStart = start;
    run.m_edgeCount = count;
    run.m_idTex = idTex;
    run.m_idZone = zone;
    run.m_coeff = 1.f;
    return run;
}
} // namespace FriezePipeImpl

// ---- zones

u32 Frise::getZoneByAngle_InPipe(const Vec2d& direction)
{
    const f32 angle = std::atan2(direction.m_y, direction.m_x);
    for (const UvsByAngle& row : FriezePipeImpl::kZoneByAngle)
        if (angle >= row.m_start && angle <= row.m_stop)
            return row.m_index;
    return 0;
}

u32 Frise::getZoneId_InPipe(const Vec2d& direction) const
{
    if (m_lockTexture >= LockTexture_Top && m_lockTexture <= LockTexture_Bottom)
        return u32(m_lockTexture);
    return getZoneByAngle_InPipe(direction);
}

bool Frise::isHardCorner_InPipe(const FriseConfig* config, const edgeFrieze& edge) const
{
    const f32 a = std::fabs(edge.m_cornerAngle);
    if (a >= FriezePipeImpl::kHardCorner)
        return true;
    return a > FriezePipeImpl::kHardCornerLong && edge.m_norm >= getEdgeRunNormMin(config);
}

// ---- edge-list hooks

bool Frise::isEdgeRun_InPipe(const vector<edgeFrieze>& edgeList, const FriseConfig*, u32 idCurEdge, u32 idLastEdge,
                             u32 idLastLastEdge) const
{
    return isEdgeRunByZone(edgeList, idCurEdge, idLastEdge, idLastLastEdge, &Frise::getZoneId_InPipe);
}

bool Frise::insertNewEdge_InPipe(vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge,
                                 u32 idLastEdge)
{
    return insertBridgeEdge(edgeList, config, idCurEdge, idLastEdge, &Frise::getZoneId_InPipe);
}

// ---- pipe

void Frise::buildFrieze_InPipe(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    if (!getConfig() || !m_pRecomputeData)
        return;
    RecomputeData& r = *m_pRecomputeData;
    copyEdgeFromPolyline(edgeList);
    r.m_texRatio = 0.25f;
    if (!m_pointsList.isLooping())
        subtractOffsetExtremity(edgeList, r.m_heightScale, r.m_heightScale);
    buildEdgeList(edgeList, 1);
    if (r.m_edgeListCount == 0)
        return;
    if (!buildEdgeRunList_InPipe(edgeList, edgeRunList))
        return;
    setEdgeRunListCoeffUv(edgeList, edgeRunList);
    buildVB_InPipe_Static(edgeList, edgeRunList);
}

bool Frise::buildEdgeRunList_InPipe(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    edgeRunList.clear();
    edgeRunList.reserve(count);
    r.m_idTexConfigPipe = getFirstNoFillTextureIndex(config);
    if (r.m_idTexConfigPipe == -1)
    {
        edgeRunList.push_back(FriezePipeImpl::makeRun(0, count, -1, 0));
        return false;
    }
    const bool switchLock = m_lockTexture == LockTexture_Switch;
    auto zoneOf = [&](u32 i) { return getZoneId_InPipe(edgeList[i % count].m_sight); };
    u32 start = 0;
    if (m_pointsList.isLooping() && !switchLock)
        for (u32 i = 1; i < count; ++i)
            if (isHardCorner_InPipe(config, edgeList[i]) && zoneOf(i) != zoneOf(0))
            {
                start = i;
                break;
            }
    u32 zone = zoneOf(start);
    u32 done = 0;
    while (done < count)
    {
        const u32 id = (start + done) % count;
        edgeRun run = FriezePipeImpl::makeRun(id, 1, getZoneTexture(config, zone, r.m_idTexConfigPipe), zone);
        ++done;
        if (switchLock)
        {
            zone = FriezeMath::zoneNext(zone, edgeList[(id + 1) % count].m_cornerAngle);
        }
        else if (isEdgeWithHoleVisual(edgeList[id]))
            zone = zoneOf(id + 1);
        else
        {
            // One edge of another zone is tolerated inside a run when its
            // corners are soft and the run's zone resumes right after it.
            bool tolerated = false;
            while (done < count)
            {
                const u32 e = (start + done) % count;
                if (isEdgeWithHoleVisual(edgeList[e]))
                    break;
                zone = zoneOf(e);
                if (zone == run.m_idZone)
                {
                    ++run.m_edgeCount;
                    ++done;
                    tolerated = false;
                    continue;
                }
                if (tolerated || isHardCorner_InPipe(config, edgeList[e]) || done + 1 == count ||
                    zoneOf(e + 1) != run.m_idZone)
                    break;
                tolerated = true;
                ++run.m_edgeCount;
                ++done;
            }
        }
        edgeRunList.push_back(run);
    }
    return true;
}

void Frise::buildVB_InPipe_Cap(const FriseConfig* config, const edgeFrieze& edge, bool start, f32 height,
                               bool snapped, bool useSwitch, const UvLinearPipe& uv, const ColorInteger& up,
                               const ColorInteger& down, const ColorInteger& upExtremity,
                               const ColorInteger& downExtremity)
{
    Vec2d pos[4];
    f32 z[4];
    ColorInteger colors[4];
    if (start)
    {
        setQuadPos_StartExtremity(config, edge, pos, height, edge.m_heightStart, snapped, z);
        setQuadColor_StartExtremity(colors, up, down, upExtremity, downExtremity);
    }
    else
    {
        setQuadPos_StopExtremity(config, edge, pos, height, edge.m_heightStop, snapped, z);
        setQuadColor_StopExtremity(colors, up, down, upExtremity, downExtremity);
    }
    const int idTex = useSwitch ? config->m_idTexSwitch : m_pRecomputeData->m_idTexConfigPipe;
    const Vec2d* cell = useSwitch ? (start ? uv.m_uvStartExtSwitch : uv.m_uvStopExtSwitch)
                                  : (start ? uv.m_uvStartExt : uv.m_uvStopExt);
    buildVB_Static_Quad(m_meshBuildData.m_staticIndexList[u32(idTex)], pos, cell, colors, false, z);
}

void Frise::buildVB_InPipe_Static(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    const int idTex = r.m_idTexConfigPipe;
    if (count == 0 || edgeRunList.empty() ||
        !FriezePipeImpl::isTexture(config, m_meshBuildData.m_staticIndexList, idTex))
        return;
    const UvLinearPipe* uvTable = r.m_useFlippedUV ? FriezePipeImpl::kUvPipeFlipped : FriezePipeImpl::kUvPipe;
    IndexList& list = m_meshBuildData.m_staticIndexList[u32(idTex)];
    ColorInteger up, down, upExtremity, downExtremity;
    setVtxColorWithExtrem(config->m_textureConfigs[u32(idTex)], up, down, upExtremity, downExtremity, 0);
    const bool loop = m_pointsList.isLooping();
    const int idSwitch = config->m_idTexSwitch;
    const bool hasSwitch = !loop && FriezePipeImpl::isTexture(config, m_meshBuildData.m_staticIndexList, idSwitch) &&
                           config->m_textureConfigs[u32(idSwitch)].hasTexture();
    // A single edge: a snapped one takes its mean height at both caps, and
    // the switch value picks which caps use the switch texture.
    const edgeFrieze& first = edgeList[0];
    const bool single = count == 1;
    const bool snapped = single && first.m_snap;
    const f32 h = snapped ? 0.5f * (first.m_heightStart + first.m_heightStop) : first.m_heightStart;
    const bool switchStart = single && hasSwitch && (m_switchTexturePipeExtremity & 1u);
    const bool switchStop = single && hasSwitch && (m_switchTexturePipeExtremity & 2u);
    u16 idxUp = 0;
    u16 idxDown = 0;
    for (const edgeRun& run : edgeRunList)
    {
        const UvLinearPipe& uv = uvTable[run.m_idZone & 3u];
        const u32 id = run.m_idEdgeStart % count;
        const edgeFrieze& e = edgeList[id];
        const edgeFrieze& p = edgeList[(id + count - 1) % count];
        if (!isEdgeWithHoleVisual(e))
        {
            if (e.m_cornerAngle != 0.f && !isEdgeWithHoleVisual(p))
            {
                const bool out = e.m_cornerAngle > 0.f;
                buildVB_Static_CornerSquareExt(config, list, e, p, out ? uv.m_uvCornerOut : uv.m_uvCornerIn, false,
                                               nullptr, up, down, out, -1.f);
            }
            else if (e.m_cornerAngle == 0.f && ((id == 0 && !loop) || !isEdgeWithHoleVisual(p)))
            {
                const bool useSwitch = single ? switchStart : hasSwitch && e.m_switchTexture;
                buildVB_InPipe_Cap(config, e, true, h, snapped, useSwitch, uv, up, down, upExtremity, downExtremity);
            }
        }
        const f32 u0 = getUvX_Start();
        Vec2d uvUp(u0, uv.m_uvYup);
        Vec2d uvDown(u0, uv.m_uvYdown);
        buildVB_Static_EdgeRun(config, edgeList, run, list, up, down, up, down, idxUp, idxDown, uvUp, uvDown,
                               r.m_uvXsign * uv.m_uvXsign);
    }
    if (loop)
        return;
    const edgeRun& lastRun = edgeRunList.back();
    const edgeFrieze& l = edgeList[(lastRun.m_idEdgeStart + lastRun.m_edgeCount + count - 1) % count];
    if (isEdgeWithHoleVisual(l))
        return;
    const bool useSwitch = single ? switchStop : hasSwitch && l.m_switchTexture;
    buildVB_InPipe_Cap(config, l, false, snapped ? h : l.m_heightStop, snapped, useSwitch,
                       uvTable[lastRun.m_idZone & 3u], up, down, upExtremity, downExtremity);
}

void Frise::buildCollision_InPipe(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                  vector<collisionRun>& collisionRunList)
{
    if (!buildCollisionRunList(edgeList, edgeRunList, collisionRunList))
        return;
    buildCollision_InPipeWith(edgeList, edgeRunList, collisionRunList, false);
    finalizeCollisionList();
}

void Frise::buildCollision_InPipeWith(const vector<edgeFrieze>& edgeList, const vector<edgeRun>& edgeRunList,
                                      const vector<collisionRun>& collisionRunList, bool patch)
{
    const FriseConfig* config = getConfig();
    if (!config)
        return;
    if (patch)
        buildCollision_CornerSquareRuns(edgeList, edgeRunList, collisionRunList, CollisionJoint_Patch, true);
    else
        buildCollision_CornerSquareRuns(
            edgeList, edgeRunList, collisionRunList,
            config->m_collisionFrieze.m_isSmooth ? CollisionJoint_SquareRounded : CollisionJoint_Square, false);
}

// ---- pipe patch

void Frise::buildFrieze_InPipePatchSimple(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    if (!getConfig() || !m_pRecomputeData)
        return;
    RecomputeData& r = *m_pRecomputeData;
    copyEdgeFromPolyline(edgeList);
    if (!m_pointsList.isLooping())
        subtractOffsetExtremity(edgeList, r.m_heightScale * (m_switchExtremityStart ? 0.5f : 0.25f),
                                r.m_heightScale * (m_switchExtremityStop ? 0.5f : 0.25f));
    buildEdgeList(edgeList, 1);
    if (r.m_edgeListCount == 0)
        return;
    if (!buildEdgeRunList_InPipePatch(edgeList, edgeRunList))
        return;
    transformEdgeList_InPipePatch(edgeList, edgeRunList);
    setEdgeRunListNormUv(edgeList, edgeRunList);
    buildVB_InPipePatch_Static(edgeList, edgeRunList, FriezePipeImpl::kUvPipePatch);
}

bool Frise::buildEdgeRunList_InPipePatch(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    edgeRunList.clear();
    edgeRunList.reserve(count);
    r.m_idTexConfigPipe = getFirstNoFillTextureIndex(config);
    if (r.m_idTexConfigPipe == -1)
    {
        edgeRunList.push_back(FriezePipeImpl::makeRun(0, count, -1, 0));
        return false;
    }
    const bool switchLock = m_lockTexture == LockTexture_Switch;
    const f32 angleMin = config->m_patchAngleMin.m_value;
    auto zoneOf = [&](u32 i) { return getZoneId_InPipe(edgeList[i % count].m_sight); };
    u32 start = 0;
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
        edgeRun run = FriezePipeImpl::makeRun(id, 1, getZoneTexture(config, zone, r.m_idTexConfigPipe), zone);
        ++done;
        while (done < count)
        {
            const u32 e = (start + done) % count;
            const bool ends = angleMin > 0.f ? std::fabs(edgeList[e].m_cornerAngle) > angleMin
                                             : zoneOf(e) != run.m_idZone || switchLock;
            if (ends)
            {
                zone = zoneOf(e);
                break;
            }
            ++run.m_edgeCount;
            ++done;
        }
        edgeRunList.push_back(run);
    }
    return true;
}

void Frise::setNormOffsetRatioAndValidEdge(const FriseConfig* config, edgeFrieze& edge, bool isStart,
                                           bool singleEdgeRun, const edgeFrieze* nextEdge) const
{
    const f32 heightScale = m_pRecomputeData->m_heightScale;
    if (edge.m_snap)
    {
        edge.m_snap = false;
        if (singleEdgeRun)
        {
            edge.m_heightStart = edge.m_scaleCur * heightScale;
            if (nextEdge)
                edge.m_heightStop = nextEdge->m_scaleCur * heightScale;
        }
        buildEdgePoints(config, edge);
    }
    const f32 length = std::sqrt(edge.m_sight.sqrnorm());
    if (length > 0.f)
    {
        if (isStart)
            edge.m_startCoeff = edge.m_heightStart * config->m_patchCoeffOffset / length;
        else
            edge.m_stopCoeff = 1.f - edge.m_heightStop * config->m_patchCoeffOffset / length;
    }
    const f32 norm = length * (edge.m_stopCoeff - edge.m_startCoeff);
    edge.m_norm = norm > 0.f ? norm : 0.f;
}

void Frise::transformEdgeList_InPipePatch(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    const u32 n = edgeRunList.size();
    const bool loop = m_pointsList.isLooping();
    if (count == 0 || (!loop && n < 2))
        return;
    const f32 vo = config->m_visualOffset;
    const f32 k = config->m_patchCoeffOffset;
    // The edge after a one-edge run's edge gives its stop height, except
    // past the end of an open frieze.
    auto nextOf = [&](u32 id, bool single) -> const edgeFrieze* {
        if (!single || (!loop && id + 1 >= count))
            return nullptr;
        return &edgeList[(id + 1) % count];
    };
    for (u32 i = 0; i < n; ++i)
    {
        const edgeRun& run = edgeRunList[i];
        const bool single = run.m_edgeCount == 1;
        const u32 idFirst = run.m_idEdgeStart % count;
        if (loop || i > 0)
        {
            edgeFrieze& e = edgeList[idFirst];
            setNormOffsetRatioAndValidEdge(config, e, true, single, nextOf(idFirst, single));
            const Vec2d v = e.m_normal * e.m_heightStart;
            e.m_points[0] = e.m_pos - v * vo + e.m_sightNormalized * (e.m_heightStart * k);
            e.m_points[1] = e.m_points[0] + v;
        }
        if (loop || i + 1 < n)
        {
            edgeFrieze& e = edgeList[(run.m_idEdgeStart + run.m_edgeCount + count - 1) % count];
            setNormOffsetRatioAndValidEdge(config, e, false, single, nextOf(idFirst, single));
            const Vec2d v = e.m_normal * e.m_heightStop;
            e.m_points[2] = e.m_pos + e.m_sight - v * vo - e.m_sightNormalized * (e.m_heightStop * k);
            e.m_points[3] = e.m_points[2] + v;
        }
    }
}

void Frise::getEndQuad_InPipePatch(const edgeFrieze& edge, bool start, f32 lengthFactor, const Vec2d& scale,
                                   Vec2d pos[4])
{
    const f32 h = start ? edge.m_heightStart : edge.m_heightStop;
    const Vec2d& s = edge.m_sightNormalized;
    const Vec2d n(-s.m_y, s.m_x);
    const Vec2d c = start ? (edge.m_points[0] + edge.m_points[1]) * 0.5f : (edge.m_points[2] + edge.m_points[3]) * 0.5f;
    const Vec2d upPoint = start ? edge.m_points[1] : edge.m_points[3];
    const Vec2d u = upPoint + s * (h * lengthFactor * scale.m_x) + n * (h * 0.5f * (scale.m_y - 1.f));
    const Vec2d rr = u - c;
    const f32 d = rr.dot(n);
    pos[0] = c - rr;
    pos[1] = c - rr + n * (2.f * d);
    pos[2] = c + rr - n * (2.f * d);
    pos[3] = c + rr;
}

void Frise::getPatchQuad_InPipePatch(const FriseConfig* config, const edgeFrieze& edge, Vec2d pos[4])
{
    const f32 half = 0.5f * edge.m_heightStart * config->m_patchScale;
    Vec2d offsets[4] = {Vec2d(-half, -half), Vec2d(-half, half), Vec2d(half, -half), Vec2d(half, half)};
    if (config->m_patchOriented)
    {
        const f32 a = std::atan2(edge.m_cornerNormal.m_y, edge.m_cornerNormal.m_x) - 1.5707964f;
        const f32 ca = std::cos(a);
        const f32 sa = std::sin(a);
        for (Vec2d& o : offsets)
            o = Vec2d(o.m_x * ca - o.m_y * sa, o.m_x * sa + o.m_y * ca);
    }
    const Vec2d centre = getCenterPatch_InPipePatch(edge);
    for (u32 i = 0; i < 4; ++i)
        pos[i] = centre + offsets[i];
}

void Frise::buildVB_InPipePatch_Static(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                       const UvLinearPipePatch* uvTable)
{
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    const int idTex = r.m_idTexConfigPipe;
    const u32 n = edgeRunList.size();
    if (count == 0 || n == 0 || !FriezePipeImpl::isTexture(config, m_meshBuildData.m_staticIndexList, idTex))
        return;
    IndexList& list = m_meshBuildData.m_staticIndexList[u32(idTex)];
    ColorInteger up, down, upExtremity, downExtremity;
    setVtxColorWithExtrem(config->m_textureConfigs[u32(idTex)], up, down, upExtremity, downExtremity, 0);
    const bool loop = m_pointsList.isLooping();
    // Strips: U runs on from one run to the next.
    u16 idxUp = 0;
    u16 idxDown = 0;
    Vec2d uvUp(0.f, 0.f);
    Vec2d uvDown(0.f, 0.f);
    for (const edgeRun& run : edgeRunList)
    {
        const UvLinearPipePatch& uv = uvTable[run.m_idZone & 3u];
        uvUp.m_y = uv.m_uvYup;
        uvDown.m_y = uv.m_uvYdown;
        buildVB_Static_EdgeRun(config, edgeList, run, list, up, down, up, down, idxUp, idxDown, uvUp, uvDown,
                               r.m_uvXsign * uv.m_uvXsign);
    }
    Vec2d pos[4];
    ColorInteger colors[4];
    if (!loop)
    {
        const edgeFrieze& first = edgeList[edgeRunList[0].m_idEdgeStart % count];
        if (!isEdgeWithHoleVisual(edgeList[0]))
        {
            const UvLinearPipePatch& uv = uvTable[edgeRunList[0].m_idZone & 3u];
            getEndQuad_InPipePatch(first, true, m_switchExtremityStart ? 0.5f : 0.25f, config->m_extremityScale, pos);
            setQuadColor_StartExtremity(colors, up, down, upExtremity, downExtremity);
            buildVB_Static_Quad(list, pos, m_switchExtremityStart ? uv.m_uvStartExtCorner : uv.m_uvStartExt, colors,
                                true, nullptr);
        }
        const edgeRun& lastRun = edgeRunList[n - 1];
        const edgeFrieze& last = edgeList[(lastRun.m_idEdgeStart + lastRun.m_edgeCount + count - 1) % count];
        if (!isEdgeWithHoleVisual(edgeList[count - 1]))
        {
            const UvLinearPipePatch& uv = uvTable[lastRun.m_idZone & 3u];
            getEndQuad_InPipePatch(last, false, m_switchExtremityStop ? 0.5f : 0.25f, config->m_extremityScale, pos);
            setQuadColor_StopExtremity(colors, up, down, upExtremity, downExtremity);
            buildVB_Static_Quad(list, pos, m_switchExtremityStop ? uv.m_uvStopExtCorner : uv.m_uvStopExt, colors,
                                true, nullptr);
        }
    }
    // Junctions: both run ends, then the patch over the corner point; the
    // order of the two ends alternates from one junction to the next.
    const ColorInteger patchColors[4] = {down, up, down, up};
    u32 junction = 0;
    for (u32 k = loop ? 0u : 1u; k < n; ++k)
    {
        ++junction;
        const edgeRun& before = edgeRunList[(k + n - 1) % n];
        const edgeRun& run = edgeRunList[k];
        const edgeFrieze& stopEdge = edgeList[(before.m_idEdgeStart + before.m_edgeCount + count - 1) % count];
        const u32 idStart = run.m_idEdgeStart % count;
        const edgeFrieze& startEdge = edgeList[idStart];
        auto stopEnd = [&]() {
            if (isEdgeWithHoleVisual(stopEdge))
                return;
            getEndQuad_InPipePatch(stopEdge, false, 0.5f, Vec2d(1.f, 1.f), pos);
            buildVB_Static_Quad(list, pos, uvTable[before.m_idZone & 3u].m_uvStopExtCorner, patchColors, true,
                                nullptr);
        };
        auto startEnd = [&]() {
            if (isEdgeWithHoleVisual(startEdge))
                return;
            getEndQuad_InPipePatch(startEdge, true, 0.5f, Vec2d(1.f, 1.f), pos);
            buildVB_Static_Quad(list, pos, uvTable[run.m_idZone & 3u].m_uvStartExtCorner, patchColors, true,
                                nullptr);
        };
        if (junction % 2 == 1)
        {
            stopEnd();
            startEnd();
        }
        else
        {
            startEnd();
            stopEnd();
        }
        if (isEdgeWithHoleVisual(startEdge) && isEdgeWithHoleVisual(edgeList[(idStart + count - 1) % count]))
            continue;
        getPatchQuad_InPipePatch(config, startEdge, pos);
        buildVB_Static_Quad(list, pos, uvTable[run.m_idZone & 3u].m_uvCorner, patchColors, false, nullptr);
    }
}

void Frise::buildCollision_InPipePatchSimple(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                             vector<collisionRun>& collisionRunList)
{
    if (!buildCollisionRunList(edgeList, edgeRunList, collisionRunList))
        return;
    buildCollision_InPipeWith(edgeList, edgeRunList, collisionRunList, true);
    finalizeCollisionList();
}

void Frise::buildCollision_OnPatch(vector<Vec2d>& points, const vector<edgeFrieze>& edgeList, const edgeRun& run,
                                   f32 offset, f32 offsetOther, int mode) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (count == 0)
        return;
    const u32 id = run.m_idEdgeStart % count;
    const edgeFrieze& e = edgeList[id];
    const edgeFrieze& p = edgeList[(id + count - 1) % count];
    // Over the patch when the outline runs on the corner's outer half;
    // otherwise the two offset lines meet.
    const bool onPatch = (e.m_cornerAngle >= 0.f && offset >= 0.5f) || (e.m_cornerAngle < 0.f && offset < 0.5f);
    if (onPatch)
    {
        const f32 h = e.m_heightStart;
        const Vec2d& at = e.m_pos;
        const Vec2d a = at + p.m_normal * (h * (offsetOther - 0.5f));
        const Vec2d b = at + e.m_cornerNormal * (h * (0.5f * (offset + offsetOther) - 0.5f));
        const Vec2d d = at + e.m_normal * (h * (offset - 0.5f));
        if (mode != 1)
            points.push_back(a);
        points.push_back(b);
        if (mode != 0)
            points.push_back(d);
        return;
    }
    Vec2d hit;
    if (intersectionLineLine(getPosStartOnNormalEdge(p, offsetOther), getPosStopOnNormalEdge(p, offsetOther),
                             getPosStartOnNormalEdge(e, offset), getPosStopOnNormalEdge(e, offset), hit))
        points.push_back(hit);
}

// ---- frame

void Frise::buildFrieze_InFrame(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    if (!getConfig() || !m_pRecomputeData)
        return;
    copyEdgeFromPolyline(edgeList);
    m_pRecomputeData->m_texRatio = 1.f;
    buildEdgeList(edgeList, 1);
    if (m_pRecomputeData->m_edgeListCount == 0)
        return;
    if (!buildEdgeRunList_InFrame(edgeList, edgeRunList))
        return;
    setEdgeRunListCoeffUv(edgeList, edgeRunList);
    buildVB_InFrame_Static(edgeList, edgeRunList);
}

bool Frise::buildEdgeRunList_InFrame(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    // A frame's zones follow the directions alone, without locks.
    return buildEdgeRunListByZone(edgeList, edgeRunList, &Frise::getZoneByDirection_InFrame, false,
                                  m_pRecomputeData->m_idTexConfigPipe);
}

void Frise::buildVB_InFrame_Static(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    const int idTex = r.m_idTexConfigPipe;
    if (count == 0 || !FriezePipeImpl::isTexture(config, m_meshBuildData.m_staticIndexList, idTex))
        return;
    IndexList& list = m_meshBuildData.m_staticIndexList[u32(idTex)];
    ColorInteger up, down;
    setVtxColor(config->m_textureConfigs[u32(idTex)], up, down);
    u16 idxUp = 0;
    u16 idxDown = 0;
    for (const edgeRun& run : edgeRunList)
    {
        const UvLinearFrame& uv = FriezePipeImpl::kUvFrame[run.m_idZone & 3u];
        const u32 id = run.m_idEdgeStart % count;
        const edgeFrieze& e = edgeList[id];
        const edgeFrieze& p = edgeList[(id + count - 1) % count];
        // Frame corners are one piece whichever way they turn.
        if (e.m_cornerAngle != 0.f && !isEdgeWithHoleVisual(e) && !isEdgeWithHoleVisual(p))
            buildVB_Static_CornerSquareExt(config, list, e, p, uv.m_uvSquare, uv.m_uvSquare[4].m_x != 0.f, nullptr,
                                           up, down, true, -1.f);
        const f32 u0 = getUvX_Start();
        Vec2d uvUp(u0, uv.m_uvYup);
        Vec2d uvDown(u0, uv.m_uvYdown);
        buildVB_Static_EdgeRun(config, edgeList, run, list, up, down, up, down, idxUp, idxDown, uvUp, uvDown,
                               r.m_uvXsign);
    }
}

} // namespace QAN
