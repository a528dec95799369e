/*
 * Builds the quads, colours, collision lines and visual outline of a fluid surface from the
 * frieze's polyline. buildFrieze_InFluid drives the build: edges, then one run per edge, then
 * quads stored in m_pMeshFluidData, then world-space values, the outline and the fill gradient.
 * The collision builders come afterwards, since they read the quads and replace the process ids
 * set while the quads were made. Strings share this whole path and differ only in how many sides
 * collide. updateFluidData recomputes the cached world values for a given transform, and
 * initDataCooked_InFluid reattaches existing quads to the frieze and its config.
 */
#include "engine/display/Frieze/Frieze.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <algorithm>
#include <cmath>

// Water and strings: every usable edge (not snapped, not a hole) becomes one
// fluid quad; the surface's simulation and drawing work on those quads. The
// quads' colours come in layers, four corners each; their collision lines
// run along the quads, one side for water, one or two for a string.

namespace QAN
{

namespace FriezeFluidImpl
{
// The swimming region: its friezes get a visual outline along the surface.
constexpr u32 kSwimRegion = 0x4B05AAA2u;
// Ends closer than this on both axes join.
constexpr f32 kJoinDistance = 0.00001f;

// A layer colour packed red, green, blue, alpha from the most significant
// byte, each channel of 0..1 taken to 0..255.
ColorInteger packLayerColor(const Color& c)
{
    auto channel = [](f32 v) {
        const f32 x = v * 256.f;
        return u32(x >= 255.f ? 255.f : x > 0.f ? x : 0.f);
    };
    return ColorInteger((channel(c.m_r) << 24) | (channel(c.m_g) << 16) | (channel(c.m_b) << 8) | channel(c.m_a));
}

// The down point moved along the edge so the side stands square to it.
Vec2d squareDown(const Vec2d& down, const Vec2d& up, const Vec2d& sight)
{
    return down + sight * (up - down).dot(sight);
}
} // namespace FriezeFluidImpl

bool Frise::isEdgeUsable_InFluid(const edgeFrieze& edge) const
{
    return !edge.m_snap && !isEdgeWithHoleVisual(edge);
}

// Takes the smaller of the configured count and the layers actually present, then caps it so that
// colour indices stay inside a quad's array.
u32 Frise::getFluidLayerCount(const FriseConfig* config) const
{
    const FluidConfig& fluid = config->m_fluid;
    const u32 count = std::min<u32>(fluid.m_layerCount, fluid.m_layers.size());
    if (count <= EdgeFluid::LayerMax)
        return count;
    // The quads hold four colours for each of three layers.
    QAN_LOG_WARNING("Frieze '%s': %u fluid layers configured; the first %u are used", getUserFriendly().cStr(), count,
                    EdgeFluid::LayerMax);
    return EdgeFluid::LayerMax;
}

void Frise::buildFrieze_InFluid(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    if (!getConfig() || !m_pRecomputeData)
        return;
    m_pointsList.resetAllPointsScale();
    copyEdgeFromPolyline(edgeList);
    m_pRecomputeData->m_texRatio = 0.25f;
    buildEdgeList(edgeList, 1);
    if (m_pRecomputeData->m_edgeListCount == 0)
        return;
    // False means there is no texture besides the fill, so the build stops before any fluid data
    // is created.
    if (!buildEdgeRunList_InFluid(edgeList, edgeRunList))
        return;
    // Sets the coefficients that buildEdgeFluidList multiplies into each edge's U step, so it has
    // to come before it.
    if (!setEdgeRunListCoeffUv(edgeList, edgeRunList))
        return;
    initDataFluid();
    buildEdgeFluidList(edgeList, edgeRunList);
    // Needs the quads and the local box that buildEdgeFluidList has just computed.
    updateFluidData(buildTransform());
    buildVisualPolypointInFluid(edgeList);
    // Kept last because it overwrites the edges' corner points, two of which buildEdgeFluidList
    // reads to close an open surface.
    buildVB_FillGradient(edgeList);
}

void Frise::buildFrieze_InString(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    buildFrieze_InFluid(edgeList, edgeRunList);
}

// Gives every edge its own run, so run i always describes edge i; buildEdgeFluidList indexes both
// lists with the same number.
bool Frise::buildEdgeRunList_InFluid(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    if (!config)
        return false;
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    edgeRunList.clear();
    edgeRunList.reserve(count);
    const int idTex = getFirstNoFillTextureIndex(config);
    edgeRun run;
    run.m_idTex = idTex;
    run.m_idZone = 0;
    run.m_coeff = 1.f;
    if (idTex == -1)
    {
        // Without a usable texture the list still holds one run spanning all edges, while the
        // false result tells the caller to stop.
        run.m_idEdgeStart = 0;
        run.m_edgeCount = count;
        edgeRunList.push_back(run);
        return false;
    }
    run.m_edgeCount = 1;
    for (u32 i = 0; i < count; ++i)
    {
        run.m_idEdgeStart = i;
        edgeRunList.push_back(run);
    }
    return true;
}

// Replaces the previous fluid data with an empty set filled from the config. The config is used
// without a check, so the caller must have tested it.
void Frise::initDataFluid()
{
    const FriseConfig* config = getConfig();
    // Has to precede the allocation, since the member is about to be overwritten with a new
    // pointer.
    clearMeshFluidData();
    m_pMeshFluidData = new (MemoryId::mId_Frieze) MeshFluidData();
    DataFluid& data = m_pMeshFluidData->m_data;
    data.setFrieze(this);
    const FluidConfig& fluid = config->m_fluid;
    data.m_isCushion = config->m_collisionFrieze.m_build != 0;
    const u32 kept = std::min<u32>(fluid.m_layers.size(), EdgeFluid::LayerMax);
    data.m_layerInfos.clear();
    for (u32 i = 0; i < kept; ++i)
        data.m_layerInfos.push_back(fluid.m_layers[i]);
    data.m_weightMultiplier = fluid.m_weightMultiplier;
    // The perpendicular copies stand out of the plane.
    auto widen = [this](f32 z) {
        m_aabbMinZ = std::min(m_aabbMinZ, z);
        m_aabbMaxZ = std::max(m_aabbMaxZ, z);
    };
    if (fluid.m_perpendicularBack)
        widen(fluid.m_perpendicularBackPosZ - fluid.m_perpendicularBackScale);
    if (fluid.m_perpendicularFront)
        widen(fluid.m_perpendicularFrontPosZ + fluid.m_perpendicularFrontScale);
}

// Walks the edges with at most one quad open at a time. A quad opens at its edge's start and
// closes where the next edge starts, which gives one quad per usable edge, in edge order. Unusable
// edges leave gaps.
void Frise::buildEdgeFluidList(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    // The run list must be at least this long, because advance reads a run for each edge.
    const u32 count = std::min(r.m_edgeListCount, edgeList.size());
    if (!config || !m_pMeshFluidData || edgeRunList.empty() || edgeRunList.size() < count ||
        edgeRunList[0].m_idTex < 0 || u32(edgeRunList[0].m_idTex) >= config->m_textureConfigs.size())
        return;
    u32 first = 0;
    while (first < count && !isEdgeUsable_InFluid(edgeList[first]))
        ++first;
    if (first == count)
        return;
    const FriseTextureConfig& tex = config->m_textureConfigs[u32(edgeRunList[0].m_idTex)];
    const FluidConfig& fluid = config->m_fluid;
    DataFluid& data = m_pMeshFluidData->m_data;
    const bool loop = m_pointsList.isLooping();
    f32 vUp = m_uvYoffSet;
    f32 vDown = vUp + m_uvY_tile;
    if (r.m_isUvFlipY)
        std::swap(vUp, vDown);
    f32 u = getUvX_Start();
    // U moves on over unusable edges too, so the texture resumes after a gap as if the gap had
    // been drawn. With a step of 0.5 per edge, the third edge starts 1.0 past the beginning.
    auto advance = [&](u32 i) { u += r.m_uvXsign * edgeList[i].m_normUv * edgeRunList[i].m_coeff; };
    for (u32 i = 0; i < first; ++i)
        advance(i);

    // Holds the settings common to all quads. Each opening copies it afresh, so nothing from the
    // previous quad carries over.
    EdgeFluid model;
    model.m_material = tex.m_gfxMaterial;
    if (m_matShaderOverride)
        model.m_material.setShaderTemplate(m_matShaderOverride);
    model.m_uvAnimTrans = tex.m_scrollingSpeedTrans;
    model.m_depth = getDepth();
    model.m_delta = fluid.m_levelDelta;
    model.m_deltaUV = fluid.m_UVDelta;

    EdgeFluid open;
    bool isOpen = false;
    u32 flags = 0;
    u32 ownEdge = 0;
    auto openAt = [&](u32 i) {
        const edgeFrieze& e = edgeList[i];
        open = model;
        Vec2d down = e.m_interDown;
        const Vec2d up = e.m_interUp;
        // On a loop the edge before edge 0 is the last one; on an open frieze edge 0 has none. A
        // quad without a usable neighbour gets a square side instead of the slanted corner line.
        const bool hasPrevious = (i > 0 || loop) && isEdgeUsable_InFluid(edgeList[(i + count - 1) % count]);
        if (!hasPrevious)
            down = FriezeFluidImpl::squareDown(down, up, e.m_sightNormalized);
        open.m_pos[0] = down;
        open.m_pos[1] = up;
        open.m_uv[0] = Vec2d(u, vDown);
        open.m_uv[1] = Vec2d(u, vUp);
        // Remembers the source edge, which buildVisualPolypointInFluid later uses to find the gaps
        // between quads.
        open.m_visualProcess.m_id = int(i);
        flags = EdgeFluid::Update_Sampling | EdgeFluid::Update_Visual;
        const bool collides = config->m_collisionFrieze.m_build && !isEdgeWithHoleCollision(e);
        if (collides)
            flags |= EdgeFluid::Update_Collision;
        // Here 0 only means "collides" and -1 "does not". buildCollision_EdgeFluidList later
        // replaces the 0 with the index of the real line.
        for (EdgeProcessData& process : open.m_collisionProcesses)
            process.m_id = collides ? 0 : -1;
        ownEdge = i;
        isOpen = true;
    };
    auto closeAt = [&](const Vec2d& endDown, const Vec2d& up, bool square) {
        // Squares against the edge that opened the quad, not the one it has reached, because the
        // side belongs to the former.
        const Vec2d down = square ? FriezeFluidImpl::squareDown(endDown, up, edgeList[ownEdge].m_sightNormalized)
                                  : endDown;
        open.m_pos[2] = down;
        open.m_pos[3] = up;
        open.m_uv[2] = Vec2d(u, vDown);
        open.m_uv[3] = Vec2d(u, vUp);
        // Runs once all four corners and coordinates are set, with the flags chosen when this quad
        // was opened.
        open.updateData(config, flags);
        data.m_edgeFluidList.push_back(open);
        isOpen = false;
    };

    openAt(first);
    advance(first);
    for (u32 j = first + 1; j < count; ++j)
    {
        const edgeFrieze& e = edgeList[j];
        const bool usable = isEdgeUsable_InFluid(e);
        // Closing, opening and then advancing is the required order: both quads at a junction take
        // the same U and the same corner points, which the colour pass later recognises as joined.
        if (isOpen)
            closeAt(e.m_interDown, e.m_interUp, !usable);
        if (usable)
            openAt(j);
        advance(j);
    }
    if (isOpen)
    {
        // The last quad of a loop ends on edge 0's corner line but keeps the accumulated U, not
        // the starting one. An open surface ends on the last edge's own end corners.
        if (loop)
            closeAt(edgeList[0].m_interDown, edgeList[0].m_interUp, !isEdgeUsable_InFluid(edgeList[0]));
        else
            closeAt(edgeList[count - 1].m_points[2], edgeList[count - 1].m_points[3], false);
    }

    setEdgeFluidVertexColors(tex, data.m_edgeFluidList);
    const bool perpendicular = fluid.m_perpendicularBack || fluid.m_perpendicularFront;
    data.computeEdgeFluidLevels(fluid.m_levelsFront, fluid.m_levelsBack, perpendicular);
    // Both perpendicular copies receive the combined scale: with a back of 1 and a front of 3,
    // each call gets 4 as its total.
    const f32 total = (fluid.m_perpendicularBack ? fluid.m_perpendicularBackScale : 0.f) +
                      (fluid.m_perpendicularFront ? fluid.m_perpendicularFrontScale : 0.f);
    if (fluid.m_perpendicularBack)
        data.addEdgeFluidLevelPerpendicular(-1, fluid.m_perpendicularBackScale, total, fluid.m_perpendicularBackPos,
                                            fluid.m_perpendicularBackPosZ, fluid.m_perpendicularBackZ);
    if (fluid.m_perpendicularFront)
        data.addEdgeFluidLevelPerpendicular(1, fluid.m_perpendicularFrontScale, total, fluid.m_perpendicularFrontPos,
                                            fluid.m_perpendicularFrontPosZ, fluid.m_perpendicularFrontZ);
    data.computeAABB(m_pMeshFluidData->m_aabbLocal);
}

// Compares each quad's start with the end of the quad before it, wrapping from the first to the
// last. Touching quads get the plain colours at the junction, others the border colours.
void Frise::setEdgeFluidVertexColors(const FriseTextureConfig& tex, vector<EdgeFluid>& edgeFluidList)
{
    const FriseConfig* config = getConfig();
    const u32 n = edgeFluidList.size();
    if (!config || n == 0)
        return;
    ColorInteger up, plain, borderUp, border;
    setVtxColorWithExtrem(tex, up, plain, borderUp, border, 1);
    const u32 layers = getFluidLayerCount(config);
    for (u32 i = 0; i < n; ++i)
    {
        EdgeFluid& e = edgeFluidList[i];
        EdgeFluid& p = edgeFluidList[(i + n - 1) % n];
        const Vec2d d = e.m_pos[0] - p.m_pos[2];
        const bool joined = std::fabs(d.m_x) <= FriezeFluidImpl::kJoinDistance &&
                            std::fabs(d.m_y) <= FriezeFluidImpl::kJoinDistance;
        e.m_colors[0] = joined ? plain : border;
        e.m_colors[1] = joined ? up : borderUp;
        // Layer 0 keeps the texture colours set above, so this starts at 1. Each further layer
        // fills four consecutive slots: corner 3 of layer 2 is slot 4 * 2 + 3 = 11.
        for (u32 k = 1; k < layers; ++k)
        {
            const ColorInteger packed = FriezeFluidImpl::packLayerColor(config->m_fluid.m_layers[k].m_color);
            for (u32 c = 0; c < 4; ++c)
                e.m_colors[4 * k + c] = packed;
        }
        // The start colours are copied to the previous quad's end, so a junction has one colour on
        // both sides.
        p.m_colors[2] = e.m_colors[0];
        p.m_colors[3] = e.m_colors[1];
    }
    // An end that only a border start closed takes the plain colours.
    for (EdgeFluid& e : edgeFluidList)
        if (e.m_colors[0] == border && e.m_colors[2] == border)
        {
            e.m_colors[2] = plain;
            e.m_colors[3] = up;
        }
}

void Frise::buildCollision_InFluid(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                   vector<collisionRun>& collisionRunList)
{
    buildCollision_InFluidWith(edgeList, edgeRunList, collisionRunList, 1);
}

void Frise::buildCollision_InString(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                    vector<collisionRun>& collisionRunList)
{
    const FriseConfig* config = getConfig();
    buildCollision_InFluidWith(edgeList, edgeRunList, collisionRunList, config ? config->m_fluid.m_sideCount : 1);
}

void Frise::buildCollision_InFluidWith(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                       vector<collisionRun>& collisionRunList, u32 sides)
{
    const FriseConfig* config = getConfig();
    if (!config)
        return;
    // The ordinary collision runs are handled first, regardless of the build setting tested below;
    // the fluid lines are added after them.
    if (buildCollisionRunList(edgeList, edgeRunList, collisionRunList))
        buildCollision_EdgeRunList(edgeList, edgeRunList, collisionRunList);
    if (!config->m_collisionFrieze.m_build)
        return;
    // A string has at most two sides: its processes hold two.
    sides = std::min(sides, 2u);
    for (u32 side = 0; side < sides; ++side)
        buildCollision_EdgeFluidList(config, side);
    finalizeCollisionList();
}

// Side 0 visits the quads forwards and side 1 backwards, so three quads give 0, 1, 2 and then 2,
// 1, 0. The second side thus runs against the first.
void Frise::buildCollision_EdgeFluidList(const FriseConfig* config, u32 side)
{
    if (!m_pMeshFluidData)
        return;
    vector<EdgeFluid>& list = m_pMeshFluidData->m_data.m_edgeFluidList;
    const u32 n = list.size();
    for (u32 k = 0; k < n; ++k)
    {
        EdgeFluid& e = list[side == 0 ? k : n - 1 - k];
        if (side >= e.m_collisionProcesses.size() || e.m_collisionProcesses[side].m_id == -1)
            continue;
        if (!m_pCollisionData)
            createCollisionData();
        vector<PolyPointList>& lines = m_pCollisionData->m_localCollisionList;
        // Taken before the push, so the list size is exactly the index the new line will have.
        e.m_collisionProcesses[side].m_id = int(lines.size());
        PolyPointList points;
        e.fillPolyline(points, EdgeFluid::Update_Collision, side);
        points.setGameMaterial(config->m_gameMaterial.getStringID());
        lines.push_back(points);
    }
}

// Rebuilds the outline as a closed line: quads supply their own points, and edges without a quad
// supply their start point. It relies on the quads being stored in ascending edge order.
void Frise::buildVisualPolypointInFluid(vector<edgeFrieze>& edgeList)
{
    const FriseConfig* config = getConfig();
    const u32 count = m_pRecomputeData ? std::min(m_pRecomputeData->m_edgeListCount, edgeList.size()) : 0;
    if (!config || !m_pMeshFluidData || config->m_regionId != StringID(FriezeFluidImpl::kSwimRegion) ||
        m_pMeshFluidData->m_data.m_edgeFluidList.empty() || count == 0)
        return;
    PolyPointList& out = m_visualPolyPointLocal;
    out = PolyPointList();
    // The first edge not yet represented. With four edges and edge 1 unusable, the quad of edge 2
    // finds j at 1, adds that edge's point, and leaves j at 3.
    u32 j = 0;
    for (EdgeFluid& e : m_pMeshFluidData->m_data.m_edgeFluidList)
    {
        const u32 own = u32(std::max(e.m_visualProcess.m_id, 0));
        for (; j < own && j < count; ++j)
            out.addPoint(edgeList[j].m_pos, -1);
        // Start and end form an inclusive range of the points this quad added, hence the minus one
        // after filling.
        e.m_visualProcess.m_indexStart = int(out.getPosCount());
        e.fillPolyline(out, EdgeFluid::Update_Visual, 0);
        e.m_visualProcess.m_indexEnd = int(out.getPosCount()) - 1;
        j = own + 1;
    }
    for (; j < count; ++j)
        out.addPoint(edgeList[j].m_pos, -1);
    // Each edge contributes only its start, so an open frieze still lacks the far end of its last
    // edge.
    if (!m_pointsList.isLooping())
        out.addPoint(edgeList[count - 1].m_pos + edgeList[count - 1].m_sight, -1);
    out.addPoint(out.getPosAt(0), -1);
    out.forceLoop(1);
}

// Restores the back pointer, the materials and the level links on quads that already exist. If no
// texture resolves, the quads keep their materials and the levels are still linked.
void Frise::initDataCooked_InFluid()
{
    const FriseConfig* config = getConfig();
    if (!m_pMeshFluidData || !config)
        return;
    DataFluid& data = m_pMeshFluidData->m_data;
    data.setFrieze(this);
    const int idTex = getFirstNoFillTextureIndex(config);
    if (idTex >= 0 && u32(idTex) < config->m_textureConfigs.size())
        for (EdgeFluid& e : data.m_edgeFluidList)
        {
            e.m_material = config->m_textureConfigs[u32(idTex)].m_gfxMaterial;
            if (m_matShaderOverride)
                e.m_material.setShaderTemplate(m_matShaderOverride);
        }
    data.linkLevels();
}

// Caches each quad's length, angle and height in world space, so it must be called again whenever
// the transform changes.
void Frise::updateFluidData(const Transform2d& xf)
{
    if (!m_pMeshFluidData)
        return;
    transformLocalAabbToWorld(m_pMeshFluidData->m_aabbLocal, m_pMeshFluidData->m_aabbWorld, xf);
    DataFluid& data = m_pMeshFluidData->m_data;
    for (EdgeFluid& e : data.m_edgeFluidList)
    {
        const Vec2d b0 = xf.transformPos(e.m_pos[0]);
        const Vec2d d = xf.transformPos(e.m_pos[2]) - b0;
        e.m_worldNorm = std::sqrt(d.sqrnorm());
        e.m_worldAngle = std::atan2(d.m_y, d.m_x);
        // Projects the up corner onto the normal of the base line, giving a signed height. A base
        // from (0, 0) to (2, 0) with up at (0, 1) gives 2 / 2 = 1. A base of zero length gives 0
        // instead of dividing by zero.
        e.m_worldHeight =
            e.m_worldNorm > 0.f ? (xf.transformPos(e.m_pos[1]) - b0).dot(Vec2d(-d.m_y, d.m_x)) / e.m_worldNorm : 0.f;
        if (e.m_localAABB.isValid())
            transformLocalAabbToWorld(e.m_localAABB, e.m_worldAABB, xf);
    }
    const f32 scale = getScale().m_y;
    for (EdgeFluidLevel& level : data.m_edgeFluidListLevels)
    {
        level.m_xf = xf;
        level.m_scale = scale;
    }
}

} // namespace QAN
