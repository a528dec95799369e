/*
 * Lays frieze strips by one of two paths that share their first steps: copy the edges from the
 * polyline, build the edge list, group edges into runs, set the texture scale, then write
 * vertices. The extremity path shortens the end edges first to make room for its caps, and wraps
 * what it writes in a span so it can sway. The roundness path picks a texture by edge direction
 * and fills the corners between runs. Both keep their scales and counts in the shared recompute
 * data, so the order of the steps matters.
 */
#include "engine/display/Frieze/Frieze.h"

#include "core/Log.h"
#include "core/math/Mathf32.h"
#include "engine/display/Frieze/FriezeMath.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <algorithm>
#include <cmath>

// The extremity methods (one strip closed by a cap quad at each end) and the
// roundness method (strips whose texture follows each edge's slope, cut at
// sharp corners, with two fans at every corner between runs).

namespace QAN
{

namespace FriezeMethodsImpl
{
using FriezeMath::length;

// Width of one slope sector, and the corner that ends a roundness run.
constexpr f32 kSlopeStep = MTH_PI / 8.f;
constexpr f32 kAngleBreak = MTH_PI / 6.f;
// Corners flatter than this still pick their fan row as this angle.
constexpr f32 kFanAngleMin = MTH_PI / 6.f;
// The UV arc a fan sweeps, by fan row.
constexpr f32 kAngleRoundness[9] = {2.3561945f, 2.3561945f, 1.5707964f, 0.7853982f, 0.f,
                                     0.7853982f, 1.5707964f, 2.3561945f, 2.3561945f};
constexpr f32 o = 0.1767767f; // 0.25 cos(pi/4)

// The texture's quarter cells the fans of a corner take: uvLeft for the fan in
// the run's own texture, uvRight for the previous run's.
const Frise::UvsByAngle_InRoundness kUvLeft[9] = {
    {Vec2d(0.75f, 0.75f), Vec2d(0.75f - o, 0.75f + o), Vec2d(0.75f, 0.5f)},
    {Vec2d(0.75f, 0.75f), Vec2d(0.75f - o, 0.75f + o), Vec2d(0.75f, 0.5f)},
    {Vec2d(0.25f, 0.5f), Vec2d(0.f, 0.5f), Vec2d(0.25f, 0.25f)},
    {Vec2d(0.25f, 0.75f), Vec2d(0.25f - o, 0.75f - o), Vec2d(0.25f, 0.5f)},
    {Vec2d(0.f, 0.f), Vec2d(0.f, 0.f), Vec2d(0.f, 0.f)},
    {Vec2d(0.75f, 0.75f), Vec2d(0.75f, 1.f), Vec2d(0.75f - o, 0.75f + o)},
    {Vec2d(0.5f, 0.25f), Vec2d(0.5f, 0.5f), Vec2d(0.25f, 0.25f)},
    {Vec2d(0.25f, 0.75f), Vec2d(0.25f, 1.f), Vec2d(0.25f - o, 0.75f - o)},
    {Vec2d(0.25f, 0.75f), Vec2d(0.25f, 1.f), Vec2d(0.25f - o, 0.75f - o)},
};
// Entries are centre, start and stop. In row 2 the start lies (0, -0.25) from the centre; turned
// by kAngleRoundness[2], a quarter turn, it lands on the stop at (0.25, 0), so a cell and its
// angle belong together. Row 4 is filler, since getFanIndex_InRoundness does not return it.
const Frise::UvsByAngle_InRoundness kUvRight[9] = {
    {Vec2d(0.25f, 0.75f), Vec2d(0.25f, 0.5f), Vec2d(0.25f + o, 0.75f + o)},
    {Vec2d(0.25f, 0.75f), Vec2d(0.25f, 0.5f), Vec2d(0.25f + o, 0.75f + o)},
    {Vec2d(0.75f, 0.5f), Vec2d(0.75f, 0.25f), Vec2d(1.f, 0.5f)},
    {Vec2d(0.75f, 0.75f), Vec2d(0.75f, 0.5f), Vec2d(0.75f + o, 0.75f - o)},
    {Vec2d(0.f, 0.f), Vec2d(0.f, 0.f), Vec2d(0.f, 0.f)},
    {Vec2d(0.25f, 0.75f), Vec2d(0.25f + o, 0.75f + o), Vec2d(0.25f, 1.f)},
    {Vec2d(0.5f, 0.25f), Vec2d(0.75f, 0.25f), Vec2d(0.5f, 0.5f)},
    {Vec2d(0.75f, 0.75f), Vec2d(0.75f, 1.f), Vec2d(0.75f + o, 0.75f - o)},
    {Vec2d(0.75f, 0.75f), Vec2d(0.75f, 1.f), Vec2d(0.75f + o, 0.75f - o)},
};

Vec2d rotated(const Vec2d& v, f32 c, f32 s)
{
    return Vec2d(v.m_x * c - v.m_y * s, v.m_x * s + v.m_y * c);
}

// The sign is tested before the cast, as -1 stands for no texture. The number has to fit both the
// textures and the index lists, because callers use it for both.
bool isTexture(const FriseConfig* config, const vector<Frise::IndexList>& lists, int idTex)
{
    return idTex >= 0 && u32(idTex) < config->m_textureConfigs.size() && u32(idTex) < lists.size();
}
} // namespace FriezeMethodsImpl

void Frise::noteStillStrips() const
{
    if (m_pRecomputeData && m_pRecomputeData->m_anim)
        QAN_LOG_WARNING("Frieze '%s': roundness strips do not sway; drawn still",
                        getUserFriendly().cStr());
}

// ---- extremity

f32 Frise::getExtremityLong(f32 ratio) const
{
    return m_pRecomputeData->m_widthScale * ratio;
}

// The length cut from the ends and the cap ratio both come to a quarter of the width scale, so a
// cap fills the room made for it. The ratio passed in sets the texture ratio, and is remembered
// even when nothing is built.
void Frise::buildFrieze_InExtremity(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList, f32 extremityRatio)
{
    m_lastExtremityRatio = extremityRatio;
    if (!m_pRecomputeData)
        return;
    buildFrieze_InExtremityWith(edgeList, edgeRunList, extremityRatio, m_pRecomputeData->m_widthScale * 0.25f, 0.25f,
                                false);
}

void Frise::buildFrieze_InExtremitySimple(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    if (!m_pRecomputeData)
        return;
    buildFrieze_InExtremityWith(edgeList, edgeRunList, 1.f, getExtremityLong(0.5f), 0.5f, true);
}

void Frise::buildFrieze_InExtremityWith(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList, f32 texRatio,
                                        f32 extremityLength, f32 capRatio, bool simple)
{
    const FriseConfig* config = getConfig();
    if (!config)
        return;
    copyEdgeFromPolyline(edgeList);
    m_pRecomputeData->m_texRatio = texRatio;
    // The ends are cut before buildEdgeList, so the edges it works on already leave room for the
    // caps.
    subtractOffsetExtremity(edgeList, extremityLength, extremityLength);
    buildEdgeList(edgeList, 1);
    if (m_pRecomputeData->m_edgeListCount == 0)
        return;
    if (!buildEdgeRunList_InExtremity(edgeList, edgeRunList))
        return;
    setEdgeRunCoeffUv(config, edgeList, edgeRunList[0]);
    Vec2d uvStart, uvStop;
    if (simple)
        setUvXExtremity_InExtremitySimple(uvStart, uvStop);
    else
        setUvXExtremity_InExtremity(uvStart, uvStop);
    buildVB_InExtremity(edgeList, edgeRunList, uvStart, uvStop, capRatio);
}

bool Frise::buildEdgeRunList_InExtremity(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    return buildEdgeRunList_InGeneric(edgeList, edgeRunList);
}

void Frise::subtractOffsetExtremity(vector<edgeFrieze>& edgeList, f32 offsetStart, f32 offsetStop) const
{
    if (edgeList.empty())
        return;
    {
        edgeFrieze& first = edgeList[0];
        const f32 len = FriezeMethodsImpl::length(first.m_sight);
        const f32 os = offsetStart * first.m_scaleCur;
        f32 at;
        // A lone edge is cut from both ends, so the start may take just under half: length 1 with
        // an offset of 0.8 is cut at 0.499. With more edges the cut stops 0.001 before the edge's
        // end, so length 0.2 with an offset of 0.3 gives 0.199.
        if (edgeList.size() == 1 && os > 0.5f * len + 0.001f)
            at = 0.5f * len - 0.001f;
        else if (len > os + 0.001f)
            at = os;
        else
            at = len - 0.001f;
        updateEdgeFriezePosition(first, first.m_pos + first.m_sightNormalized * at);
    }
    // The length is measured again because a lone edge is both first and last and has just been
    // cut.
    edgeFrieze& last = edgeList[edgeList.size() - 1];
    const f32 len = FriezeMethodsImpl::length(last.m_sight);
    const f32 heightScale = m_pRecomputeData->m_heightScale;
    // The stop offset follows the strip's height at its end; a height scale of zero means no cut,
    // which avoids the division.
    const f32 oe = heightScale > 0.f ? offsetStop * last.m_heightStop / heightScale : 0.f;
    const Vec2d dir = last.m_sightNormalized;
    if (len > oe + 0.001f)
        updateEdgeFriezeVector(last, dir * (len - oe));
    else
        updateEdgeFriezeVector(last, dir * 0.001f);
}

// The two components are not a point but the U at the cap's first and second vertex pair. Unless
// m_uvXsign is negative, the start cap takes 0.25 to 0.5 and the stop cap 0 to 0.25; the start
// switch moves the former to 0.75 to 1.
void Frise::setUvXExtremity_InExtremity(Vec2d& uvStart, Vec2d& uvStop) const
{
    if (m_pRecomputeData->m_uvXsign < 0.f)
    {
        uvStart = Vec2d(0.25f, 0.f);
        uvStop = Vec2d(0.5f, 0.25f);
    }
    else
    {
        uvStart = Vec2d(0.25f, 0.5f);
        uvStop = Vec2d(0.f, 0.25f);
    }
    // The switches pick the alternative caps, half a texture further.
    if (m_switchExtremityStart)
        uvStart += Vec2d(0.5f, 0.5f);
    if (m_switchExtremityStop)
        uvStop += Vec2d(0.5f, 0.5f);
}

// The caps are twice as wide here, half the texture each, and the switches do not apply.
void Frise::setUvXExtremity_InExtremitySimple(Vec2d& uvStart, Vec2d& uvStop) const
{
    if (m_pRecomputeData->m_uvXsign < 0.f)
    {
        uvStart = Vec2d(0.5f, 0.f);
        uvStop = Vec2d(1.f, 0.5f);
    }
    else
    {
        uvStart = Vec2d(0.5f, 1.f);
        uvStop = Vec2d(0.f, 0.5f);
    }
}

void Frise::buildVB_InExtremity(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList, const Vec2d& uvStart,
                                const Vec2d& uvStop, f32 ratio)
{
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    if (edgeRunList.empty() || count == 0)
        return;
    const edgeRun& run = edgeRunList[0];
    if (!FriezeMethodsImpl::isTexture(config, m_meshBuildData.m_staticIndexList, run.m_idTex))
        return;
    IndexList& list = m_meshBuildData.m_staticIndexList[u32(run.m_idTex)];
    ColorInteger up, down, upExtremity, downExtremity;
    setVtxColorWithExtrem(config->m_textureConfigs[u32(run.m_idTex)], up, down, upExtremity, downExtremity, 0);

    // The strip takes the texture's upper half, the caps its lower half.
    const f32 vUp = r.m_isUvFlipY ? 0.5f : 0.f;
    const f32 vDown = r.m_isUvFlipY ? 0.f : 0.5f;
    const f32 vCapA = r.m_isUvFlipY ? 0.5f : 1.f;
    const f32 vCapB = r.m_isUvFlipY ? 1.f : 0.5f;
    const f32 u0 = getUvX_Start();
    Vec2d uvUp(u0, vUp);
    Vec2d uvDown(u0, vDown);
    const f32 w = ratio * r.m_uvXsign;
    const f32 capLength = r.m_widthScale * ratio;
    const f32 heightScaleInv = r.m_heightScale > 0.f ? 1.f / r.m_heightScale : 0.f;

    const edgeFrieze& first = edgeList[0];
    const edgeFrieze& last = edgeList[count - 1];
    // A lone snapped edge gives both caps one height, the mean of its ends: 1 and 2 give 1.5.
    const bool singleSnapped = count == 1 && first.m_snap;
    const f32 h = singleSnapped ? 0.5f * (first.m_heightStart + first.m_heightStop) : first.m_heightStart;
    u16 idxUp = 0;
    u16 idxDown = 0;

    Vec2d pos[4], uv[4];
    ColorInteger colors[4];
    f32 z[4];
    // The span covers the caps and the strip, and has to be closed on both ways out below. Until
    // then the animated list does not grow, so animStart is where this span's vertices will begin.
    AnimSpan span = beginAnimSpan();
    const u32 animStart = m_meshBuildData.m_animVertexList.size();
    if (!isEdgeWithHoleVisual(first))
    {
        setQuadPos_StartExtremity(config, first, pos, h, capLength * first.m_heightStart * heightScaleInv,
                                  singleSnapped, z);
        setQuadColor_StartExtremity(colors, up, down, upExtremity, downExtremity);
        // An automatic cap leads into the strip's texture: u0 0.5 and w 0.25 give 0.25 to 0.5.
        // Otherwise the cap takes the cells worked out by the caller.
        const f32 ua = config->m_switchExtremityAuto ? u0 - w : uvStart.m_x;
        const f32 ub = config->m_switchExtremityAuto ? u0 : uvStart.m_y;
        uv[0] = Vec2d(ua, vCapA);
        uv[1] = Vec2d(ua, vCapB);
        uv[2] = Vec2d(ub, vCapA);
        uv[3] = Vec2d(ub, vCapB);
        buildVB_Static_Quad(list, pos, uv, colors, false, z);
    }
    buildVB_Static_EdgeRun(config, edgeList, run, list, up, down, upExtremity, downExtremity, idxUp, idxDown, uvUp,
                           uvDown, r.m_uvXsign);
    if (isEdgeWithHoleVisual(last))
    {
        endAnimSpan(span);
        joinSwayingCaps(animStart, first, last, singleSnapped, false);
        return;
    }
    const f32 height = singleSnapped ? h : last.m_heightStop;
    setQuadPos_StopExtremity(config, last, pos, height, capLength * last.m_heightStop * heightScaleInv, singleSnapped,
                             z);
    setQuadColor_StopExtremity(colors, up, down, upExtremity, downExtremity);
    // Read after the strip is laid, since uvUp goes through buildVB_Static_EdgeRun; the automatic
    // stop cap runs on from there to u1 + w.
    const f32 u1 = uvUp.m_x;
    const f32 ua = config->m_switchExtremityAuto ? u1 : uvStop.m_x;
    const f32 ub = config->m_switchExtremityAuto ? u1 + w : uvStop.m_y;
    uv[0] = Vec2d(ua, vCapA);
    uv[1] = Vec2d(ua, vCapB);
    uv[2] = Vec2d(ub, vCapA);
    uv[3] = Vec2d(ub, vCapB);
    buildVB_Static_Quad(list, pos, uv, colors, false, z);
    endAnimSpan(span);
    joinSwayingCaps(animStart, first, last, singleSnapped, true);
}

// Works on the animated list, so the span must be closed first; with no sway or no room that list
// has not grown and nothing happens. With both caps present, the start cap is vertices 0 to 3 of
// the span, the strip begins at 4 and the stop cap is the last four.
void Frise::joinSwayingCaps(u32 animStart, const edgeFrieze& first, const edgeFrieze& last, bool singleSnapped,
                            bool stopCap)
{
    // The caps' inner up vertices sway as the strip's ends they touch.
    vector<VertexPNC3T>& v = m_meshBuildData.m_animVertexList;
    const int count = int(v.size()) - int(animStart);
    if (count <= 0)
        return;
    // Vertex 3 is the start cap's inner up corner and 5 the up vertex of the strip's first pair.
    if (!isEdgeWithHoleVisual(first) && !singleSnapped && count > 5)
        copyVtxAnim(v[animStart + 3], v[animStart + 5]);
    if (!stopCap || count <= 6)
        return;
    // With 12 vertices and animStart 0, the strip's last vertex is 7 and the stop cap's inner up
    // corner is 9. At a snapped corner with a negative angle the search goes back to a vertex that
    // sways; one from before this span is refused below.
    int k = int(animStart) + count - 5;
    if (last.m_snap && last.m_cornerAngle < 0.f)
        k = getIndexPreviousAnimVertex(k);
    if (k >= int(animStart))
        copyVtxAnim(v[animStart + u32(count) - 3], v[u32(k)]);
}

// ---- roundness

u32 Frise::getSlopeSector_InRoundness(const edgeFrieze& edge)
{
    const Vec2d& d = edge.m_sightNormalized;
    // Adding pi makes the angle run from 0 to 2 pi, and the 0.5 rounds to the nearest sector: an
    // edge along +X gives 8 and one along +Y 12. An edge along -X sits on the seam, so the sign of
    // its Y decides between sector 0 and the upper end, which is clamped. A NaN falls to 0.
    const f32 s = std::floor((std::atan2(d.m_y, d.m_x) + MTH_PI) / FriezeMethodsImpl::kSlopeStep + 0.5f);
    if (!(s > 0.f))
        return 0;
    return std::min<u32>(u32(s), FriseConfig::SlopeCount - 1);
}

// Gives -1 when the table has no entry for the sector or the entry names no texture, so another
// result can be used to index m_textureConfigs.
int Frise::getSlopeTexture_InRoundness(const FriseConfig* config, const edgeFrieze& edge)
{
    const u32 s = getSlopeSector_InRoundness(edge);
    if (s >= config->m_FriseTextureConfigIndexBySlope.size())
        return -1;
    const int id = config->m_FriseTextureConfigIndexBySlope[s];
    return id >= 0 && u32(id) < config->m_textureConfigs.size() ? id : -1;
}

// Positive corners give rows 0 to 3 and the others rows 5 to 8: 90 degrees makes k 6 and row 2,
// -90 degrees makes k 2 and row 6. Pushing flat corners out to 30 degrees keeps row 4 out of
// reach.
u32 Frise::getFanIndex_InRoundness(f32 angle)
{
    const f32 a = angle > 0.f ? std::max(angle, FriezeMethodsImpl::kFanAngleMin)
                              : std::min(angle, -FriezeMethodsImpl::kFanAngleMin);
    const f32 k = std::floor(8.f * (MTH_PI + a) / MTH_2PI + 0.5f);
    if (!(k > 0.f))
        return 8;
    return 8u - std::min<u32>(u32(k), 8u);
}

// On a loop, edge 0 may lie inside a run, so the start moves to the first later edge that begins
// one. With textures A A B B A and gentle corners this gives 2, and edges 4, 0 and 1 then form one
// run. If no edge breaks the loop, it starts at 0.
u32 Frise::getIdStartEdge_InRoundness(const vector<edgeFrieze>& edgeList, const FriseConfig* config) const
{
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    if (count == 0 || !m_pointsList.isLooping() ||
        std::fabs(edgeList[0].m_cornerAngle) >= FriezeMethodsImpl::kAngleBreak)
        return 0;
    const int tex0 = getSlopeTexture_InRoundness(config, edgeList[0]);
    for (u32 i = 1; i < count; ++i)
        if (std::fabs(edgeList[i].m_cornerAngle) >= FriezeMethodsImpl::kAngleBreak ||
            getSlopeTexture_InRoundness(config, edgeList[i]) != tex0)
            return i;
    return 0;
}

bool Frise::buildEdgeRunList_InRoundness(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    edgeRunList.clear();
    edgeRunList.reserve(count);
    if (getFirstNoFillTextureIndex(config) == -1)
    {
        edgeRun run;
        run.m_edgeCount = count;
        edgeRunList.push_back(run);
        return false;
    }
    u32 id = getIdStartEdge_InRoundness(edgeList, config);
    u32 covered = 0;
    // covered ends the walk after one lap, whatever edge it began at. The inner loop tests it too,
    // since a loop with one texture and gentle corners has no other stop. The caller has already
    // ruled out a count of zero.
    while (covered < count)
    {
        edgeRun run;
        run.m_idEdgeStart = id;
        run.m_edgeCount = 1;
        run.m_idTex = getSlopeTexture_InRoundness(config, edgeList[id]);
        ++covered;
        id = (id + 1) % count;
        while (covered < count && getSlopeTexture_InRoundness(config, edgeList[id]) == run.m_idTex &&
               std::fabs(edgeList[id].m_cornerAngle) < FriezeMethodsImpl::kAngleBreak)
        {
            ++run.m_edgeCount;
            ++covered;
            id = (id + 1) % count;
        }
        edgeRunList.push_back(run);
    }
    return true;
}

// True when idLastEdge is a run of its own, with one run starting at it and another at idCurEdge.
// An index out of range gives false.
bool Frise::isEdgeRun_InRoundness(const vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge,
                                  u32 idLastEdge, u32 idLastLastEdge) const
{
    const u32 n = edgeList.size();
    if (idCurEdge >= n || idLastEdge >= n || idLastLastEdge >= n)
        return false;
    const int texLast = getSlopeTexture_InRoundness(config, edgeList[idLastEdge]);
    if (texLast == getSlopeTexture_InRoundness(config, edgeList[idLastLastEdge]) &&
        std::fabs(edgeList[idLastEdge].m_cornerAngle) < FriezeMethodsImpl::kAngleBreak)
        return false;
    if (getSlopeTexture_InRoundness(config, edgeList[idCurEdge]) == texLast &&
        std::fabs(edgeList[idCurEdge].m_cornerAngle) < FriezeMethodsImpl::kAngleBreak)
        return false;
    return true;
}

void Frise::buildFrieze_InRoundness(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    if (!getConfig() || !m_pRecomputeData)
        return;
    copyEdgeFromPolyline(edgeList);
    m_pRecomputeData->m_texRatio = 0.25f;
    m_pRecomputeData->m_flexibility = 0.f;
    buildEdgeList(edgeList, 1);
    if (m_pRecomputeData->m_edgeListCount == 0)
        return;
    // Roundness strips are static only, whatever the configuration's sway.
    const bool runs = buildEdgeRunList_InRoundness(edgeList, edgeRunList);
    // The coefficients are set even when no texture was found, as that call stands first in the
    // test; vertices are laid only when the runs are usable.
    if (setEdgeRunListCoeffUv(edgeList, edgeRunList) && runs)
        buildVB_InRoundness_Static(edgeList, edgeRunList);
}

void Frise::buildVB_InRoundness_Static(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    using namespace FriezeMethodsImpl;
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    noteStillStrips();
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    const u32 runCount = edgeRunList.size();
    vector<IndexList>& lists = m_meshBuildData.m_staticIndexList;
    u16 idxUp = 0;
    u16 idxDown = 0;
    for (u32 k = 0; k < runCount; ++k)
    {
        const edgeRun& run = edgeRunList[k];
        if (!isTexture(config, lists, run.m_idTex) || run.m_edgeCount == 0)
            continue;
        const FriseTextureConfig& tex = config->m_textureConfigs[u32(run.m_idTex)];
        ColorInteger up, down;
        setVtxColor(tex, up, down);
        IndexList& list = lists[u32(run.m_idTex)];
        const edgeFrieze& e = edgeList[run.m_idEdgeStart % count];
        const f32 angle = e.m_cornerAngle;
        if (angle != 0.f)
        {
            const edgeRun& p = edgeRunList[(k + runCount - 1) % runCount];
            // The last edge of the run before, wrapping round the list: a run of 3 edges from edge
            // 4 in a list of 5 ends at (4 + 3 + 5 - 1) % 5, edge 1. A single run is its own
            // predecessor.
            const edgeFrieze& eL = edgeList[(p.m_idEdgeStart + p.m_edgeCount + count - 1) % count];
            const bool pTextured = isTexture(config, lists, p.m_idTex);
            ColorInteger pColor, pColorUp;
            if (pTextured)
            {
                const FriseTextureConfig& pTex = config->m_textureConfigs[u32(p.m_idTex)];
                pColor = pTex.m_color;
                pColorUp = pTex.m_color;
                pColorUp.setAlpha(pTex.m_alphaUp);
            }
            if (angle > 0.f)
            {
                // Turning towards the down side: the fans open on the up side.
                const Vec2d& centre = e.m_interDown;
                // Both fans cover the same wedge, first in the previous run's texture and then in
                // this run's.
                if (pTextured)
                    buildRoundness_Static(config, lists[u32(p.m_idTex)], kUvRight, centre, eL.m_points[3],
                                          e.m_points[1], angle, pColor, pColorUp);
                buildRoundness_Static(config, list, kUvLeft, centre, eL.m_points[3], e.m_points[1], angle, down, up);
            }
            else
            {
                // buildRoundness_Static turns by minus the angle's size whichever way the corner
                // bends, so this side swaps start and stop, and the colours of centre and rim with
                // them.
                const Vec2d& centre = e.m_interUp;
                if (pTextured)
                    buildRoundness_Static(config, lists[u32(p.m_idTex)], kUvRight, centre, e.m_points[0],
                                          eL.m_points[2], angle, pColorUp, pColor);
                buildRoundness_Static(config, list, kUvLeft, centre, e.m_points[0], eL.m_points[2], angle, up, down);
            }
        }
        // U starts afresh for each run. The normal colours also serve as end colours below, so
        // runs do not fade where they meet.
        const f32 u0 = getUvX_Start();
        Vec2d uvUp(u0, 0.f);
        Vec2d uvDown(u0, 0.25f);
        buildVB_Static_EdgeRun(config, edgeList, run, list, up, down, up, down, idxUp, idxDown, uvUp, uvDown,
                               r.m_uvXsign);
    }
}

// Lays the centre, the start, steps - 1 points between and the stop: steps + 2 vertices and steps
// triangles. For 3 steps with inner points a and b the indices run centre, start, a, centre, a, b,
// centre, b, stop. Room is checked for the whole fan before the first index is written.
void Frise::buildRoundness_Static(const FriseConfig* config, IndexList& indexList, const UvsByAngle_InRoundness* uvTab,
                                  const Vec2d& vCenter, const Vec2d& vStart, const Vec2d& vStop, f32 angle,
                                  const ColorInteger& colorCenter, const ColorInteger& colorCorner)
{
    const RecomputeData& r = *m_pRecomputeData;
    const u32 row = getFanIndex_InRoundness(angle);
    const UvsByAngle_InRoundness& uvs = uvTab[row];
    const bool positive = angle > 0.f;
    const f32 zCenter = positive ? r.m_zVtxDown : r.m_zVtxUp;
    const f32 zCorner = positive ? r.m_zVtxUp : r.m_zVtxDown;
    const f32 magnitude = std::fabs(angle);
    const u32 steps = std::max(1u, getCornerStepNb(magnitude, config->m_smoothFactorVisual, 1.f));
    if (!hasStaticRoom(steps + 2))
        return;
    vector<VertexPCT>& v = m_meshBuildData.m_staticVertexList;
    const u16 centre = u16(v.size());
    addStaticVertex(vCenter.to3d(zCenter), colorCenter, uvs.m_center);
    addStaticVertex(vStart.to3d(zCorner), colorCorner, uvs.m_start);
    indexList.m_list.push_back(centre);
    indexList.m_list.push_back(u16(centre + 1));
    if (steps > 1)
    {
        f32 c, s, uc, us;
        CosSin_0_2pi_a(-magnitude / f32(steps), &c, &s);
        CosSin_0_2pi_a(FriezeMethodsImpl::kAngleRoundness[row] / f32(steps), &uc, &us);
        Vec2d pos = vStart;
        Vec2d uv = uvs.m_start;
        for (u32 i = 1; i < steps; ++i)
        {
            // One sine and cosine turn the point step by step, while the texture point turns by
            // the row's own arc: a 60 degree corner falls in row 3 and sweeps 45 degrees of
            // texture.
            pos = vCenter + FriezeMethodsImpl::rotated(pos - vCenter, c, s);
            uv = uvs.m_center + FriezeMethodsImpl::rotated(uv - uvs.m_center, uc, us);
            const u16 id = u16(v.size());
            addStaticVertex(pos.to3d(zCorner), colorCorner, uv);
            indexList.m_list.push_back(id);
            indexList.m_list.push_back(centre);
            indexList.m_list.push_back(id);
        }
    }
    const u16 stop = u16(v.size());
    // The stop is taken as given and not from the turning, so rounding in the steps does not move
    // the fan's last corner.
    addStaticVertex(vStop.to3d(zCorner), colorCorner, uvs.m_stop);
    indexList.m_list.push_back(stop);
}

} // namespace QAN
