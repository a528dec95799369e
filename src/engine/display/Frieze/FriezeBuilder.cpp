/*
 * Rebuilds a frieze's meshes, collision and region outline from its point list and configuration,
 * with the builder picked by the configured method number. A rebuild clears the old results,
 * creates a temporary recompute record shared by the builders, fills edge and run lists, makes
 * meshes from the build lists and then deletes the record. Cooking takes the same path with
 * another configuration swapped in and keeps the build lists. Cooked data is completed by a
 * shorter path that lays down no new edges. Registrations are withdrawn before their data goes,
 * and builders need the record and the sized index lists in place.
 */
#include "engine/display/Frieze/Frieze.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <cmath>

namespace QAN
{

namespace FriezeBuilderImpl
{
void emptyIndexLists(vector<Frise::IndexList>& lists)
{
    for (Frise::IndexList& list : lists)
        list.m_list.clear();
    lists.clear();
}

// Index-list vector to exactly n entries, new ones empty.
void resizeIndexLists(vector<Frise::IndexList>& lists, u32 n)
{
    // A non-zero resize keeps the entries that already exist together with their indices, so a
    // caller that wants n empty lists has to clear them first, as initDatas does.
    if (n == 0)
        emptyIndexLists(lists);
    else
        lists.resize(n);
}
} // namespace FriezeBuilderImpl

// Empties the intermediate lists only; finished meshes and collision stay. It runs both before a
// rebuild, so that nothing is appended to old vertices, and after one, when the lists have served.
void Frise::clearBuildLists()
{
    FriezeBuilderImpl::emptyIndexLists(m_meshBuildData.m_animIndexList);
    FriezeBuilderImpl::emptyIndexLists(m_meshBuildData.m_staticIndexList);
    m_meshBuildData.m_staticVertexList.clear();
    m_meshBuildData.m_animVertexList.clear();
    m_meshBuildData.m_overlayIndexList.m_list.clear();
    m_meshBuildData.m_overlayVertexList.clear();
}

// The path for a frieze that has lost its configuration: build lists and finished results go
// together, so no stale mesh or collision outlives the settings that made it.
void Frise::clearComputedData()
{
    clearBuildLists();
    clearMeshAnimData();
    clearMeshStaticData();
    clearCollisionData();
    clearVisualData();
    clearMeshFluidData();
    clearMeshOverlayData();
}

void Frise::forceRecomputeData(int isPreComputingForCook)
{
    m_querriedRecomputeData = true;
    executeRecomputeData(isPreComputingForCook);
}

// The order is fixed: points first, then the record from initDatas, then sized lists, edges and
// runs, filling, meshes and placement. The edges, runs and collision runs are locals, so nothing
// may keep a reference to them after the return.
void Frise::executeRecomputeData(int isPreComputingForCook)
{
    m_querriedRecomputeData = false;
    m_pointsList.checkLoop();
    m_pointsList.executeRecomputeData();
    // Physics and region are withdrawn while the data behind them still exists. setVisualData
    // registers the region again at the end if the frieze is active.
    unregisterPhysic();
    unregisterRegion();
    const FriseConfig* config = getConfig();
    if (!config)
    {
        clearComputedData();
        updateTransformationFromLocalToWorld();
        return;
    }
    const u32 n = config->m_textureConfigs.size();
    // Creates m_pRecomputeData, which checkDataConsistency and the builders dereference, and
    // empties the build lists, so the resizes below give one empty index list per texture
    // configuration.
    initDatas(config, int(n), isPreComputingForCook);
    checkDataConsistency(config);
    FriezeBuilderImpl::resizeIndexLists(m_meshBuildData.m_staticIndexList, n);
    FriezeBuilderImpl::resizeIndexLists(m_meshBuildData.m_animIndexList, n);
    vector<edgeFrieze> edges;
    vector<edgeRun> runs;
    vector<collisionRun> collisions;
    m_lastDispatch = config->m_methode;
    switch (config->m_methode)
    {
    case 0:
        buildFrieze_InRoundness(edges, runs);
        orderEdgeRunListByTextureId(runs);
        buildCollision_InExtremity(edges, runs, collisions);
        break;
    case 1:
        buildFrieze_InGeneric(edges, runs);
        buildCollision_InExtremity(edges, runs, collisions);
        break;
    case 2:
        // Methods 2 and 13 share this builder and differ only in the last argument, 0.5 here and
        // 0.25 there.
        buildFrieze_InExtremity(edges, runs, 0.5f);
        buildCollision_InExtremity(edges, runs, collisions);
        break;
    case 3:
        buildFrieze_InArchi(edges, runs);
        // The strips were already laid down inside buildFrieze_InArchi, in frieze order.
        // Reordering the runs here therefore affects only collision and filling, not the drawing
        // or its choice of corner textures.
        orderEdgeRunListByTextureId(runs);
        buildCollision_InArchi(edges, runs, collisions);
        break;
    case 4:
        buildFrieze_InFluid(edges, runs);
        buildCollision_InFluid(edges, runs, collisions);
        // Unlike methods 0, 3, 5 and 11, the runs are reordered after the collision step, so that
        // step still receives them in the order the builder produced.
        orderEdgeRunListByTextureId(runs);
        m_pRecomputeData->m_isHoleVisual = false;
        break;
    case 5:
        buildFrieze_InPipe(edges, runs);
        orderEdgeRunListByTextureId(runs);
        buildCollision_InPipe(edges, runs, collisions);
        break;
    case 6:
        buildFrieze_InExtremitySimple(edges, runs);
        buildCollision_InExtremity(edges, runs, collisions);
        break;
    case 7:
        buildFrieze_InString(edges, runs);
        buildCollision_InString(edges, runs, collisions);
        orderEdgeRunListByTextureId(runs);
        break;
    case 8:
        buildFrieze_InAtlas(edges, runs, m_atlasIndex);
        clearCollisionData();
        break;
    case 9:
        FriezeBuilderImpl::resizeIndexLists(m_meshBuildData.m_staticIndexList, n);
        buildFrieze_InOverlay(edges);
        clearCollisionData();
        // The overlay record may be absent after the builder, so it is tested first. The sine and
        // cosine are taken once per rebuild and stored with the record.
        if (m_pMeshOverlayData)
        {
            m_pMeshOverlayData->m_cosAngle = std::cos(config->m_vtxAnim.m_angle.m_value);
            m_pMeshOverlayData->m_sinAngle = std::sin(config->m_vtxAnim.m_angle.m_value);
        }
        break;
    case 10:
        buildFrieze_InFrame(edges, runs);
        clearCollisionData();
        break;
    case 11:
        buildFrieze_InArchiSimple(edges, runs);
        orderEdgeRunListByTextureId(runs);
        buildCollision_InArchi(edges, runs, collisions);
        break;
    case 12:
        buildFrieze_InPipePatchSimple(edges, runs);
        buildCollision_InPipePatchSimple(edges, runs, collisions);
        break;
    case 13:
        buildFrieze_InExtremity(edges, runs, 0.25f);
        buildCollision_InExtremity(edges, runs, collisions);
        break;
    default:
        // No visual and no collision geometry; the steps below still run.
        m_lastDispatch = 0xFFFFFFFFu;
        break;
    }
    // Common to all methods, including those that leave the run list empty, so the filling step
    // has to cope with no runs. It precedes the mesh steps because they come last to read the
    // build lists.
    buildFilling(edges, runs);
    setExtrudeExtremityZ(config);
    buildMesh_Anim();
    buildMesh_Static();
    setVisualData(config);
    updateTransformationFromLocalToWorld();
    initializeMovingPolylinesAfterRecomputeData();
    // A cook build leaves the lists filled for its caller; a run-time build is done with them once
    // the meshes exist.
    if (!isPreComputingForCook)
        clearBuildLists();
    // The record lives only for the length of a rebuild. Resetting the pointer lets builders such
    // as buildFrieze_InGeneric detect a call made outside one and return.
    deleteCategory(m_pRecomputeData);
    m_pRecomputeData = nullptr;
}

void Frise::buildForCook(const FriseConfig* config)
{
    // Placed before the configuration is in: moving a configured frieze
    // would rebuild it at run time.
    resetTransformationToInitial();
    // The template pointer is replaced just for the rebuild and put back straight after, so the
    // object keeps its own template whatever configuration was cooked.
    const TemplatePickable* own = m_templatePickable;
    m_templatePickable = config;
    executeRecomputeData(1);
    m_templatePickable = own;
    m_preComputedForCook = 1;
    // Taken after the rebuild, so the stored transform and depth are those of the initial
    // placement the data was built with.
    m_xfForCook = buildTransform();
    m_depthForCook = getDepth();
}

// Starts a rebuild from nothing: old results are dropped, then a new record is filled from the
// instance settings combined with the configuration. Scales are stored raw here and are made
// usable by checkDataConsistency, which must follow.
void Frise::initDatas(const FriseConfig* config, int texConfigCount, int isPreComputingForCook)
{
    clearBuildLists();
    clearMeshFluidData();
    clearMeshOverlayData();
    clearMeshAnimData();
    clearMeshStaticData();
    clearVisualData();
    clearCollisionData();
    m_pointsList.setGameMaterial(config->m_gameMaterial.getStringID());
    // Frees a record left from an earlier call before its pointer is overwritten.
    deleteCategory(m_pRecomputeData);
    m_pRecomputeData = new (MemoryId::mId_Frieze) RecomputeData();
    RecomputeData& r = *m_pRecomputeData;
    r.m_isPreComputingForCook = u32(isPreComputingForCook);
    if (m_uvX_flip)
        r.m_uvXsign = -1.f;
    r.m_isUvFlipY = m_uvY_flip;
    // Flips toggle rather than set, so an instance flip and a configuration flip cancel out: -1
    // becomes 1 again. The vertical flag works the same way.
    if (config->m_isUvFlipX)
        r.m_uvXsign = -r.m_uvXsign;
    if (config->m_isUvFlipY)
        r.m_isUvFlipY = !r.m_isUvFlipY;
    r.m_flexibility = config->m_flexibility;
    r.m_heightScale = config->m_height * m_thickness;
    r.m_widthScale = config->m_width * m_thickness;
    r.m_zVtxDown = config->m_zVtxExtrudeDown;
    r.m_zVtxUp = config->m_zVtxExtrudeUp;
    // A negative count is raised to 0 before the unsigned conversion, which would otherwise turn
    // -1 into a huge number; the size limit keeps the indexing below in range.
    const u32 count = std::min<u32>(u32(std::max(texConfigCount, 0)), config->m_textureConfigs.size());
    for (u32 i = 0; i < count; ++i)
    {
        if (int(i) == config->m_fill.m_idTex)
            continue;
        const FriseTextureConfig& tex = config->m_textureConfigs[i];
        // One strip texture whose alpha differs from its border alpha is enough to want the
        // border, so the search stops there. The fill texture has no say.
        if (tex.m_color.getAlpha() != tex.m_alphaBorder)
        {
            r.m_alphaBorderWanted = true;
            break;
        }
    }
    // Besides turning the U direction once more, this selects the mirrored corner tables in
    // buildFrieze_InArchiWith. With m_uvX_flip alone the sign is -1 at this point and returns to
    // 1.
    if (config->m_isUvFlipY || (getIsFlipped() && !config->m_useFriezeFlipToFlipUV))
    {
        r.m_useFlippedUV = true;
        r.m_uvXsign = -r.m_uvXsign;
    }
    m_aabbMinZ = 0.f;
    m_aabbMaxZ = 0.f;
}

void Frise::checkDataConsistency(const FriseConfig* config)
{
    RecomputeData& r = *m_pRecomputeData;
    // The sign is dropped and a floor applied, so the inverse below never divides by zero: -2
    // becomes 2, and 0 becomes 0.01 with an inverse height of 100.
    r.m_heightScale = std::max(std::fabs(r.m_heightScale), 0.01f);
    r.m_widthScale = std::max(std::fabs(r.m_widthScale), 0.01f);
    r.m_heightScaleInv = 1.f / r.m_heightScale;
    const VertexAnim& a = config->m_vtxAnim;
    // Without speed, or with both amplitudes at zero, nothing would move, so the record's
    // animation flag is left as created.
    if (a.m_globalSpeed == 0.f || (a.m_amplitudeX == 0.f && a.m_amplitudeY == 0.f))
        return;
    r.m_anim = true;
    r.m_animSyncCur = r.m_animSyncXCur = r.m_animSyncYCur = 0.f;
    // The rotation angle is reset only when it no longer advances; with a rotation speed set, the
    // current angle carries over the rebuild instead of jumping back.
    if (a.m_globalRotSpeed.m_value == 0.f)
        m_animGlobalRotCur.m_value = 0.f;
}

void Frise::setVisualData(const FriseConfig* config)
{
    if (!config->m_regionId.isValid())
        return;
    // When no local outline has been provided, the frieze's own points stand in, with their open
    // or closed state.
    if (m_visualPolyPointLocal.getPosCount() == 0)
    {
        for (u32 i = 0; i < m_pointsList.getPosCount(); ++i)
            m_visualPolyPointLocal.addPoint(m_pointsList.getPosAt(i), -1);
        m_visualPolyPointLocal.forceLoop(m_pointsList.m_loop);
    }
    m_visualPolyline.clear();
    // The world outline is cleared just above and refilled from local points, so repeated calls do
    // not pile up points.
    for (u32 i = 0; i < m_visualPolyPointLocal.getPosCount(); ++i)
    {
        Vec2d p = m_visualPolyPointLocal.getPosAt(i);
        transformLocalPosToWorld(p);
        m_visualPolyline.m_edgeData.addPoint(p, -1);
    }
    m_visualPolyline.m_edgeData.forceLoop(m_visualPolyPointLocal.m_loop);
    m_visualPolyline.m_depth = getDepth();
    m_visualPolyline.m_edgeData.setGameMaterial(config->m_gameMaterial.getStringID());
    m_visualPolyline.m_querriedRecomputeData = 1;
    m_visualPolyline.executeRecomputeData();
    if (isActive())
        registerRegion(config);
}

// Returns the lowest index that has a texture and is neither the fill nor the switch texture, or
// -1. With fill 0, switch 1 and a texture in slot 2, the result is 2. Callers must test for -1
// before indexing.
int Frise::getFirstNoFillTextureIndex(const FriseConfig* config) const
{
    for (u32 i = 0; i < config->m_textureConfigs.size(); ++i)
        if (int(i) != config->m_idTexSwitch && int(i) != config->m_fill.m_idTex && config->m_textureConfigs[i].hasTexture())
            return int(i);
    return -1;
}

void Frise::clearVisualData()
{
    unregisterRegion();
    m_visualPolyline.clear();
}

void Frise::clearCollisionData()
{
    clearCollisionShown();
    if (!m_pCollisionData)
        return;
    // Physics lets go of the collision data before it is deleted; clearing the pointer makes a
    // second call harmless.
    unregisterPhysic();
    deleteCategory(m_pCollisionData);
    m_pCollisionData = nullptr;
}

void Frise::clearMeshFluidData()
{
    deleteCategory(m_pMeshFluidData);
    m_pMeshFluidData = nullptr;
}

void Frise::executeRecomputeDataCooked()
{
    m_querriedRecomputeData = false;
    SIMDSoftware::simd::Matrix44 m;
    setLocalToWorldMatrix(&m);
    finishCookedSwayingMeshes(m);
    initDataCooked_InFluid();
    updateFluidData(buildTransform());
    // No mesh elements means the mesh has yet to be made from the cooked lists. One that already
    // has elements is left alone, and one that cannot be completed is removed whole rather than
    // kept empty.
    if (m_pMeshStaticData && m_pMeshStaticData->m_mesh.getNbMeshElement() == 0)
    {
        if (buildMesh_StaticFinal())
            m_pMeshStaticData->m_mesh.m_Matrix = m;
        else
            clearMeshStaticData();
    }
    updateAABB(buildTransform());
    if (m_pCollisionData)
    {
        for (PolyLine* line : m_pCollisionData->m_worldCollisionList)
            initCollisionWorld(line);
        initializeMovingPolylinesAfterRecomputeData();
    }
    // Last, because the mesh steps above work from these lists.
    clearBuildLists();
}

void Frise::finishCookedSwayingMeshes(const SIMDSoftware::simd::Matrix44& m)
{
    // The cooked lists come with their records; without the record (or with
    // lists that do not hold together) the lists are dropped.
    if (m_pMeshAnimData && m_pMeshAnimData->m_mesh.getNbMeshElement() == 0)
    {
        if (buildMesh_AnimFinal())
            m_pMeshAnimData->m_mesh.m_Matrix = m;
        else
            clearMeshAnimData();
    }
    if (m_pMeshOverlayData && m_pMeshOverlayData->m_mesh.getNbMeshElement() == 0)
    {
        if (buildMesh_OverlayFinal())
            m_pMeshOverlayData->m_mesh.m_Matrix = m;
        else
            clearMeshOverlayData();
    }
}

// ---- method builders
// Each method's strips and collision are laid down by its own builder; this
// build dispatches to them and runs the common steps around them.

// One strip along the whole frieze with its first drawable texture.
void Frise::buildFrieze_InGeneric(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    if (!config || !m_pRecomputeData)
        return;
    copyEdgeFromPolyline(edgeList);
    buildEdgeList(edgeList, 1);
    if (m_pRecomputeData->m_edgeListCount == 0)
        return;
    // A false result still leaves one run in the list, with texture -1, so the collision and
    // filling steps that follow in executeRecomputeData have a run covering all edges.
    if (!buildEdgeRunList_InGeneric(edgeList, edgeRunList))
    {
        // Without a strip texture the frieze shows its fill's gradient.
        buildVB_FillGradient(edgeList);
        return;
    }
    if (m_pointsList.isLooping())
        setEdgeRunCoeffUv(config, edgeList, edgeRunList[0]);
    else
        setEdgeRunListNormUv(edgeList, edgeRunList);
    buildVB_InGeneric(edgeList, edgeRunList);
}

bool Frise::buildEdgeRunList_InGeneric(vector<edgeFrieze>&, vector<edgeRun>& edgeRunList)
{
    edgeRunList.clear();
    edgeRun run;
    run.m_idEdgeStart = 0;
    run.m_edgeCount = m_pRecomputeData->m_edgeListCount;
    run.m_idTex = getFirstNoFillTextureIndex(getConfig());
    run.m_idZone = 0;
    run.m_coeff = 1.f;
    edgeRunList.push_back(run);
    return run.m_idTex != -1;
}

void Frise::buildVB_InGeneric(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const FriseConfig* config = getConfig();
    RecomputeData& r = *m_pRecomputeData;
    if (edgeRunList.empty())
        return;
    const edgeRun& run = edgeRunList[0];
    // The index is checked against both the configuration and the index lists, since it is used on
    // each of them below.
    if (run.m_idTex < 0 || u32(run.m_idTex) >= config->m_textureConfigs.size() ||
        u32(run.m_idTex) >= m_meshBuildData.m_staticIndexList.size())
        return;
    ColorInteger up, down, upExtremity, downExtremity;
    setVtxColorWithExtrem(config->m_textureConfigs[u32(run.m_idTex)], up, down, upExtremity, downExtremity, 0);
    // V runs from the offset to the offset plus the tile size: offset 0 and tile 1 give 0 on the
    // up side and 1 on the down side, and a vertical flip exchanges the two.
    f32 vUp = m_uvYoffSet;
    f32 vDown = m_uvYoffSet + m_uvY_tile;
    if (r.m_isUvFlipY)
        std::swap(vUp, vDown);
    Vec2d uvUp(m_uvXoffSet, vUp);
    Vec2d uvDown(m_uvXoffSet, vDown);
    u16 idxUp = 0;
    u16 idxDown = 0;
    AnimSpan span = beginAnimSpan();
    buildVB_Static_EdgeRun(config, edgeList, run, m_meshBuildData.m_staticIndexList[u32(run.m_idTex)], up, down,
                           upExtremity, downExtremity, idxUp, idxDown, uvUp, uvDown, r.m_uvXsign);
    endAnimSpan(span);
}


} // namespace QAN
