#pragma once

#include "core/Color.h"
#include "core/ColorInteger.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/MathTools.h"
#include "core/math/transform.h"
#include "core/object/ObjectRef.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/display/VertexFormats.h"
#include "engine/physics/PolyLine.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

namespace SIMDSoftware
{
namespace simd
{
class Matrix44;
} // namespace simd
} // namespace SIMDSoftware
class FriseConfig;
class FriseTextureConfig;
struct VertexAnim;
class UVAtlas;
struct UVdata;
struct UVparameters;
class GFXMaterialShader_Template;
class QAN_Mesh;
struct QAN_MeshElement;
class View;
class DataFluid;
struct EdgeFluid;

// A placed frieze: a 2D shape along a point list, drawn with a frieze
// configuration. Its strips, collision polylines and region are built from
// the points and the configuration, or loaded already built from the cooked
// scene and only finished here.
class Frise : public Pickable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Frise, Pickable)

public:
    enum LockTexture : s32
    {
        LockTexture_Top = 0,
        LockTexture_Right = 1,
        LockTexture_Left = 2,
        LockTexture_Bottom = 3,
        LockTexture_None = 4,
        LockTexture_Switch = 5,
    };

    // ---- build records
    // The triangle indices of one texture, three per triangle.
    struct IndexList
    {
        QAN_DECLARE_SERIALIZE()
        vector<u16> m_list;
        u32 m_idTexConfig = 0;
    };

    // The geometry the builders produce and cooked scenes store.
    struct MeshBuildData
    {
        vector<IndexList> m_staticIndexList;
        vector<VertexPCT> m_staticVertexList;
        vector<IndexList> m_animIndexList;
        vector<VertexPNC3T> m_animVertexList;
        IndexList m_overlayIndexList;
        vector<VertexPCBT> m_overlayVertexList;
    };

    // The build context of one full build.
    struct RecomputeData
    {
        u32 m_edgeListCount = 0;
        u32 m_edgeListCountMax = 0;
        f32 m_texRatio = 1.f;
        f32 m_uvXsign = 1.f;
        f32 m_animSyncCur = 0.f;
        f32 m_animSyncXCur = 0.f;
        f32 m_animSyncYCur = 0.f;
        f32 m_heightScale = 2.f;
        f32 m_widthScale = 2.f;
        f32 m_zVtxUp = 0.f;
        f32 m_zVtxDown = 0.f;
        f32 m_flexibility = 0.75f;
        f32 m_heightScaleInv = 1.f;
        bool m_edgeRunStartBuildVB = false;
        bool m_isUvFlipY = false;
        bool m_isHoleVisual = true;
        bool m_useFlippedUV = false;
        bool m_alphaBorderWanted = false;
        bool m_anim = false;
        bool m_useAtlasPolygone = false;
        bool m_useFillGradient = false;
        u32 m_isPreComputingForCook = 0;
        // Architecture methods: zone rows by direction angle, the texture of
        // zones without one, and the alternate counters of the corner pieces
        // (out, in) by zone. Kept per build so friezes never share them.
        f32 m_archiZoneStart[5] = {0.f, 0.f, 0.f, 0.f, 0.f};
        f32 m_archiZoneStop[5] = {0.f, 0.f, 0.f, 0.f, 0.f};
        u32 m_archiZoneIndex[5] = {0, 1, 2, 3, 3};
        f32 m_archiWallAngle = -1.f;
        int m_idTexConfigArchi = -1;
        u32 m_archiAlternate[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
        // Pipe, pipe patch and frame methods: the texture whose index list
        // and colours every strip, corner and cap of the build uses.
        int m_idTexConfigPipe = -1;
        // A swaying build lays its strips through the static writers; each
        // vertex written meanwhile notes how it sways (AnimMark), and the
        // span then moves to the animated lists.
        bool m_animRecording = false;
        f32 m_animPairAngle = 0.f;
        u32 m_animCopySource = 0;
        vector<u32> m_animMarkKind;
        vector<f32> m_animMarkValue;
    };

    // How a vertex of a swaying span moves: not at all, with the strip's
    // sway at an angle, or as another vertex does.
    enum AnimMark : u32
    {
        AnimMark_Still = 0,
        AnimMark_Sway = 1,
        AnimMark_Copy = 2,
    };

    enum HoleModeEdge : s32
    {
        Hole_None = 0,
        Hole_Collision = 1,
        Hole_Visual = 2,
        Hole_Both = 3,
    };

    // One drawn segment of the frieze.
    struct edgeFrieze
    {
        Vec2d m_pos = Vec2d(0.f, 0.f);
        Vec2d m_sight = Vec2d(0.f, 0.f);
        Vec2d m_sightNormalized = Vec2d(0.f, 0.f);
        Vec2d m_normal = Vec2d(0.f, 0.f);
        Vec2d m_interUp = Vec2d(0.f, 0.f);
        Vec2d m_interDown = Vec2d(0.f, 0.f);
        Vec2d m_cornerNormal = Vec2d(0.f, 0.f);
        f32 m_cornerAngle = 0.f;
        f32 m_norm = 0.f;
        f32 m_startCoeff = 0.f;
        f32 m_normUv = 0.f;
        HoleModeEdge m_holeMode = Hole_None;
        f32 m_scaleCur = 1.f;
        f32 m_scaleInit = 1.f;
        f32 m_heightStart = 0.f;
        f32 m_heightStop = 0.f;
        Vec2d m_points[4] = {Vec2d(0.f, 0.f), Vec2d(0.f, 0.f), Vec2d(0.f, 0.f), Vec2d(0.f, 0.f)};
        f32 m_stopCoeff = 1.f;
        u32 m_idPoint = 0;
        bool m_switchTexture = false;
        bool m_snap = false;
        u32 m_build = 1;
    };

    // Consecutive edges drawn with one texture.
    struct edgeRun
    {
        u32 m_idEdgeStart = 0;
        u32 m_edgeCount = 0;
        int m_idTex = -1;
        u32 m_idZone = 0;
        f32 m_coeff = 1.f;
    };

    enum CollisionDouble : s32
    {
        CollisionDouble_None = 0,
        CollisionDouble_Double = 1,
        CollisionDouble_DoubleAndLoop = 2,
        CollisionDouble_Count = 3,
    };

    // Edge runs that make one collision polyline.
    struct collisionRun
    {
        u32 m_idEdgeRunStart = 0;
        u32 m_edgeRunCount = 0;
        u32 m_idEdgeStart = 0;
        u32 m_edgeCount = 0;
        u32 m_edgeCountStartOffset = 0;
        u32 m_edgeCountStopOffset = 0;
        f32 m_collisionOffsetLast = 0.f;
        f32 m_collisionOffsetNext = 0.f;
        u32 m_index = 0;
        CollisionDouble m_collisionDouble = CollisionDouble_None;
    };

    // One game material's stretch of a collision outline: points
    // [m_startId, m_stopId); no material when m_gameMat is null.
    struct CollisionByGameMat
    {
        u32 m_startId = 0;
        u32 m_stopId = 0;
        const Path* m_gameMat = nullptr;
    };

    // What the corner fans of the strip builders share; borrows everything.
    struct CornerRounder
    {
        const edgeFrieze* m_edgeCur = nullptr;
        const edgeFrieze* m_edgeLast = nullptr;
        const edgeRun* m_edgeRun = nullptr;
        const FriseConfig* m_config = nullptr;
        u16* m_indexVtxUp = nullptr;
        u16* m_indexVtxDown = nullptr;
        f32* m_uvXsign = nullptr;
        Vec2d* m_uvDown = nullptr;
        Vec2d* m_uvUp = nullptr;
        f32* m_uvUpXOffSet = nullptr;
        f32* m_uvDownXOffSet = nullptr;
        u16* m_indexVtxCenter = nullptr;
        u16* m_indexVtxCorner = nullptr;
        Vec2d* m_uvCorner = nullptr;
        f32* m_uvXoffsetCorner = nullptr;
        f32 m_zVtxCorner = 0.f;
        ColorInteger m_colorCorner;
        Vec2d m_startPos = Vec2d(0.f, 0.f);
        Vec2d m_stopPos = Vec2d(0.f, 0.f);
        Vec2d m_centerPos = Vec2d(0.f, 0.f);
        Vec2d m_cornerPos = Vec2d(0.f, 0.f);
        u32* m_edgeCountCur = nullptr;
    };

    struct UvsByAngle
    {
        f32 m_start;
        f32 m_stop;
        u32 m_index;
    };

    // Owned results (FriezeRecords.h).
    struct MeshStaticData;
    struct MeshAnimData;
    struct MeshOverlayData;
    struct MeshFluidData;
    struct CollisionData;
    struct CollisionShownData;

    Frise();
    ~Frise() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    static IRTTIObject* CreateNewObjectStatic();
    static IRTTIObject* CreatePlacementNewObjectStatic(char* where);

    // ---- pickable life
    void requestDestruction() override;
    void onLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad(int hotReload) override;
    void onStartDestroy(int hotReload) override;
    void onDestroy(int hotReload) override;
    void update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void onPickableEvent(Event* event) override;
    // Contacts and splashes for a water or string surface.
    void onFluidEvent(Event* event);
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onPosChanged(const Vec3d& oldPos) override;
    void onDepthChanged(f32 oldDepth) override;
    void onAngleChanged(f32 oldAngle) override;
    void onScaleChanged(const Vec2d& oldScale) override;
    void onFlipChanged() override;
    void requestTemplateType() override;
    void disable();
    void enable();

    const FriseConfig* getConfig() const;

    // ---- build pipeline
    void forceRecomputeData(int isPreComputingForCook);
    void executeRecomputeData(int isPreComputingForCook);
    void executeRecomputeDataCooked();
    // The cooker's build: built with config where the scene places it, in
    // cook mode, and marked as cooked for that place, so loading only
    // finishes the kept lists. The configuration is not kept.
    void buildForCook(const FriseConfig* config);
    void initDatas(const FriseConfig* config, int texConfigCount, int isPreComputingForCook);
    void checkDataConsistency(const FriseConfig* config);
    void setVisualData(const FriseConfig* config);
    int getFirstNoFillTextureIndex(const FriseConfig* config) const;
    void updateAABB(const Transform2d& xf);
    // The surface's visible copies into fluid primitives, one per way and
    // depth, queued in the views.
    void queueFluid(const vector<View*>& views);
    void clearComputedData();
    // The six build lists to 0 entries.
    void clearBuildLists();

    // ---- transforms and drawing
    void setLocalToWorldMatrix(SIMDSoftware::simd::Matrix44* out) const;
    Transform2d buildTransform() const;
    // The transform of a frieze placed so: axes turned by angle and scaled,
    // the X axis negated when flipped.
    static Transform2d buildTransform(const Vec2d& pos, f32 angle, const Vec2d& scale, int flipped);
    void updateTransformationFromLocalToWorld();
    void processUpdateTransform();
    void checkUpdateTransformForDataCooked();
    void updatePolylineCollision(const Transform2d& xf);
    void updateVisualPolyline(const Transform2d& xf);
    void updateFluidData(const Transform2d& xf);
    static void transformLocalAabbToWorld(const AABB& local, AABB& world, const Transform2d& xf);
    void initializeMovingPolylinesAfterRecomputeData();
    // With moving collision: the shapes take the lines' current state as
    // their previous one / are told the lines moved (their bodies' boxes
    // then cover both places).
    void syncMovingPolylines();
    void markMovingPolylinesMoved();
    void renderFrieze(const vector<View*>& views);
    void updateMeshMatrixAndAabb(const Transform2d& xf);
    // This frame's boxes and collision points, into the run digest.
    void noteDigest() const;

    // ---- colours, events, registration
    void processUpdateColor(f32 dt);
    void setColorFactorRunTime(const Color& color) { m_primitiveParamRunTime.m_colorFactor = color; }
    void setAlpha(f32 alpha) { m_primitiveParamRunTime.m_colorFactor.m_a = alpha; }
    f32 getAlpha() const { return m_primitiveParamRunTime.m_colorFactor.m_a; }
    void resetGFXPrimitiveParamRunTime();
    void initEventShowColors();
    void acquireMaterialOverride();
    void releaseMaterialOverride();
    void registerPhysic();
    void unregisterPhysic();
    void registerRegion(const FriseConfig* config);
    void unregisterRegion();
    void preLoadChekpointData();
    void postLoadCheckpointData();

    // Links the cooked friezes' collision polylines to their previous ones.
    static void checkConnectionsDataCooked(const vector<Frise*>& friezes);
    void updateConnections() {}

    // ---- collision: runs of colliding edges, their outlines and polylines
    bool buildCollisionRunList(const vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                               vector<collisionRun>& collisionRunList);
    bool edgeRunBuildsCollision(const FriseConfig* config, const vector<edgeFrieze>& edgeList,
                                const edgeRun& run) const;
    void getIdEdgeRunStartCollision(const FriseConfig* config, const vector<edgeFrieze>& edgeList,
                                    const vector<edgeRun>& edgeRunList, u32& idEdgeRunStart,
                                    u32& edgeCountStart) const;
    bool isEdgeRunWithCollisionHole(const vector<edgeFrieze>& edgeList, const edgeRun& run, u32& idEdgeRunStart,
                                    u32& edgeCountStart, u32 edgeRunListCount) const;
    void initCollisionRun(const FriseConfig* config, const vector<edgeRun>& edgeRunList, collisionRun& run,
                          u32 idEdgeRun, u32 idEdge, u32 edgeCountStartOffset) const;
    void verifyCollision(vector<edgeRun>& edgeRunList, vector<collisionRun>& collisionRunList) const;
    u32 buildCollisionRunListDouble(vector<collisionRun>& collisionRunList, const FriseConfig* config) const;
    static void setCollisionRunDoubleOffset(collisionRun& run);
    static f32 getCollisionOffSet(const FriseConfig* config, const edgeRun& run, const collisionRun& collision);
    void buildCollision_EdgeRunList(const vector<edgeFrieze>& edgeList, const vector<edgeRun>& edgeRunList,
                                    const vector<collisionRun>& collisionRunList);
    // How the collision outline turns from one edge run to the next: the
    // generic blended start, a square corner point, a square corner point
    // rounded (pipes with smoothing), or over the corner patch.
    enum CollisionJoint : u32
    {
        CollisionJoint_Blend = 0,
        CollisionJoint_Square = 1,
        CollisionJoint_SquareRounded = 2,
        CollisionJoint_Patch = 3,
    };
    // The outlines of a collision run's edge runs and the joints between
    // them; the last run's offset.
    f32 buildCollision_EdgeRuns(const FriseConfig* config, const vector<edgeFrieze>& edgeList,
                                const vector<edgeRun>& edgeRunList, const collisionRun& collision,
                                vector<Vec2d>& outline, vector<CollisionByGameMat>& materials, const Path*& material,
                                u32& segmentStart, CollisionJoint joint) const;
    void buildCollision_CornerSquare_StartEdgeRun(const FriseConfig* config, const vector<edgeFrieze>& edgeList,
                                                  vector<Vec2d>& outline, const edgeFrieze& edgeCur, u32 idEdgeCur,
                                                  f32 offset, const collisionRun& run) const;
    void buildCollision_CornerSquare_StopEdgeRun(const FriseConfig* config, vector<Vec2d>& outline,
                                                 const vector<edgeFrieze>& edgeList, u32 idStopEdge, f32 offset,
                                                 const collisionRun& run) const;
    void buildCollision_ExtremityWithCoord(const FriseConfig* config, vector<Vec2d>& outline,
                                           const vector<edgeFrieze>& edgeList, const edgeRun& run,
                                           const collisionRun& collision, f32 offsetCur, f32 offsetLast,
                                           u32 startEdgeRun) const;
    Vec2d buildCollision_getCornerExtremityWithCoord(const FriseTextureConfig* texConfig, const collisionRun& run,
                                                     const edgeFrieze& edgeCur, const edgeFrieze& edgeLast,
                                                     f32 offsetCur, f32 offsetLast) const;
    static const Path* getCollisionGameMaterial(const FriseConfig* config, int idTex);
    void addPointsCollision(const FriseConfig* config, const vector<Vec2d>& outline,
                            const vector<CollisionByGameMat>& collisionList, const collisionRun& run);
    static bool AddPointCollision(const FriseConfig* config, PolyPointList& pointList, const Vec2d& posCur,
                                  Vec2d& posLast, Vec2d& posLastOld, u32& indexPoint, const Path* gameMat);
    static bool AddPointCollisionWithGMat(const FriseConfig* config, PolyPointList& pointList, const Vec2d& posCur,
                                          Vec2d& posLast, Vec2d& posLastOld, u32& indexPoint, const Path* gameMat);
    static bool isParallelEdges(const Vec2d& p1, const Vec2d& p2, const Vec2d& p3, f32 dist);
    void initCollisionData(u32 count);
    void createCollisionData();
    void finalizeCollisionList();
    void buildWorldCollision(u32 count);
    void initCollisionWorld(PolyLine* polyline);
    void setWorldCollisionPhysBody(PolyLine* polyline);

    // ---- architecture: walls, floors and ceilings by direction zone
    struct UvLinearArchi;
    void buildFrieze_InArchiWith(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList, f32 texRatio,
                                 const UvLinearArchi* uv, const UvLinearArchi* uvFlipped);
    void setUvByAngleInArchi();
    u32 getZoneId_InArchi(const Vec2d& direction) const;
    bool buildEdgeRunList_InArchi(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    edgeFrieze buildNewEdge_InArchi(vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge,
                                    u32 idLastEdge) const;
    void buildVB_InArchi_Static(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                const UvLinearArchi* uvTable);
    void buildVB_Static_CornerSquareExt(const FriseConfig* config, IndexList& indexList, const edgeFrieze& edgeCur,
                                        const edgeFrieze& edgeLast, const Vec2d* uvSquare, bool alternate,
                                        u32* alternateCounter, const ColorInteger& colorA,
                                        const ColorInteger& colorB, bool isOut, f32 variance);
    void buildCollision_InArchi_CornerSquare(const vector<edgeFrieze>& edgeList, const vector<edgeRun>& edgeRunList,
                                             const vector<collisionRun>& collisionRunList);
    // A zone of a direction (0 top, 1 right, 2 left, 3 bottom).
    using ZoneOf = u32 (Frise::*)(const Vec2d& direction) const;
    // Runs of consecutive edges of one zone (one edge each under a switch
    // lock), from the first zone change of a loop; false (one run of every
    // edge, no texture) without a strip texture, whose index goes to
    // idTexConfig.
    bool buildEdgeRunListByZone(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList, ZoneOf zoneOf,
                                bool switchLock, int& idTexConfig);
    // The texture of a zone's runs: the configuration's zone texture, else
    // fallback.
    static int getZoneTexture(const FriseConfig* config, u32 zone, int fallback);
    // The edge-list hooks of the zoned methods: whether a run ends at the
    // last edge, and a bridging edge where a corner skips a zone.
    bool isEdgeRunByZone(const vector<edgeFrieze>& edgeList, u32 idCurEdge, u32 idLastEdge, u32 idLastLastEdge,
                         ZoneOf zoneOf) const;
    bool insertBridgeEdge(vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge, u32 idLastEdge,
                          ZoneOf zoneOf);
    // The square-cornered collision outline of the architecture, pipe and
    // pipe patch methods: joint says how the outline turns between runs and
    // at the collision run's ends; holeEnds lets ends next to a hole stop on
    // the hole's side.
    void buildCollision_CornerSquareRuns(const vector<edgeFrieze>& edgeList, const vector<edgeRun>& edgeRunList,
                                         const vector<collisionRun>& collisionRunList, CollisionJoint joint,
                                         bool holeEnds);
    // The outline's turn at the corner before run: side 1 a collision run's
    // start (the corner, then the run's start), 0 its end (the previous run's
    // end, then the corner), -1 a joint between two runs (all three).
    void buildCollision_CornerTurn(const FriseConfig* config, vector<Vec2d>& outline,
                                   const vector<edgeFrieze>& edgeList, const edgeRun& run,
                                   const collisionRun& collision, f32 offsetCur, f32 offsetLast, int side,
                                   CollisionJoint joint) const;

    // ---- pipes and frames: 4 x 4 texture sheets with corner and cap cells
    struct UvLinearPipe;
    struct UvLinearPipePatch;
    struct UvLinearFrame;
    // The zone of a normalised direction in the pipes' fixed table.
    static u32 getZoneByAngle_InPipe(const Vec2d& direction);
    // The zone of a direction, or the locked zone when the frieze has one.
    u32 getZoneId_InPipe(const Vec2d& direction) const;
    u32 getZoneByDirection_InFrame(const Vec2d& direction) const { return getZoneByAngle_InPipe(direction); }
    bool isHardCorner_InPipe(const FriseConfig* config, const edgeFrieze& edge) const;
    bool buildEdgeRunList_InPipe(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void buildVB_InPipe_Static(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    // The start or stop cap of a pipe on edge, in the pipe's texture or the
    // switch texture.
    void buildVB_InPipe_Cap(const FriseConfig* config, const edgeFrieze& edge, bool start, f32 height, bool snapped,
                            bool useSwitch, const UvLinearPipe& uv, const ColorInteger& up,
                            const ColorInteger& down, const ColorInteger& upExtremity,
                            const ColorInteger& downExtremity);
    bool buildEdgeRunList_InPipePatch(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void transformEdgeList_InPipePatch(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void setNormOffsetRatioAndValidEdge(const FriseConfig* config, edgeFrieze& edge, bool isStart,
                                        bool singleEdgeRun, const edgeFrieze* nextEdge) const;
    void buildVB_InPipePatch_Static(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                    const UvLinearPipePatch* uvTable);
    // The four corners of an end quad (cap or run end) on one side of edge:
    // back down, back up, front down, front up.
    static void getEndQuad_InPipePatch(const edgeFrieze& edge, bool start, f32 lengthFactor, const Vec2d& scale,
                                       Vec2d pos[4]);
    static Vec2d getCenterPatch_InPipePatch(const edgeFrieze& edge) { return edge.m_pos; }
    // The patch square over a corner: half size and orientation from the
    // configuration.
    static void getPatchQuad_InPipePatch(const FriseConfig* config, const edgeFrieze& edge, Vec2d pos[4]);
    void buildCollision_InPipeWith(const vector<edgeFrieze>& edgeList, const vector<edgeRun>& edgeRunList,
                                   const vector<collisionRun>& collisionRunList, bool patch);
    void buildCollision_OnPatch(vector<Vec2d>& points, const vector<edgeFrieze>& edgeList, const edgeRun& run,
                                f32 offset, f32 offsetOther, int mode) const;
    bool buildEdgeRunList_InFrame(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void buildVB_InFrame_Static(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);

    // ---- fill: the flat body under the strip
    f32 getFillOffSet(const FriseConfig* config, const edgeRun& run) const;
    void buildFilling_Points(const FriseConfig* config, vector<Vec2d>& filling, const vector<edgeFrieze>& edgeList,
                             const vector<edgeRun>& edgeRunList) const;
    void setFillingSafe(const FriseConfig* config, const vector<Vec2d>& filling, vector<Vec2d>& fillingSafe) const;
    void buildFilling_VB(const FriseConfig* config, const vector<Vec2d>& filling, IndexList& indexList);
    void buildVB_FillGradient(vector<edgeFrieze>& edgeList);
    Vec2d getFillUv(const FriseConfig* config, const Vec2d& pos) const;

    // ---- edge list: the point list turned into drawn segments with corners
    void copyEdgeFromPolyline(vector<edgeFrieze>& edgeList);
    void buildEdgeList(vector<edgeFrieze>& edgeList, int snapEdgeLast);
    bool buildEdgeCorner(const FriseConfig* config, edgeFrieze& edgeCur, edgeFrieze& edgeLast, f32 cornerLongMax,
                         f32& dotSight) const;
    bool skipWrongEdge(edgeFrieze& edgeCur, edgeFrieze& edgeLast, f32& dotSight) const;
    static void skipEdgeFrieze(vector<edgeFrieze>& edgeList, u32 idEdgeToSkip, u32 idEdgeToUpdate, u32 idEdgeLast);
    static void updateIdEdgeList(u32& idCur, u32& idLast, const u32* idLastEdgeValidList);
    f32 getEdgeNormMin(const FriseConfig* config) const;
    f32 getEdgeRunNormMin(const FriseConfig* config) const;
    f32 getNormMinToSnap(const vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge, u32 idLastEdge,
                         f32 normMin, f32 normMinUv) const;
    bool skipSmallEdge(const vector<edgeFrieze>& edgeList, const edgeFrieze& edgeLast, const edgeFrieze& edgeCur,
                       f32 normMin, int idEdgeLastLast) const;
    void snapEdge(vector<edgeFrieze>& edgeList, u32 idEdgeToSnap, u32 idEdgeToUpdate) const;
    static bool setScaleAverage(edgeFrieze& edgeCur, edgeFrieze& edgeLast);
    static bool isScaleEqual(const edgeFrieze& a, const edgeFrieze& b);
    void snapAllEdge(vector<edgeFrieze>& edgeList) const;
    void snapEdgeListPointsWithInter(const FriseConfig* config, vector<edgeFrieze>& edgeList) const;
    static void snapEdgesPointsWithInter(edgeFrieze& edgeCur, edgeFrieze& edgeLast, edgeFrieze* edgeLastLast,
                                         bool allEdgeSnaped);
    static bool updateEdgeFriezeVector(edgeFrieze& edge, const Vec2d& vector);
    static void updateEdgeFriezePosition(edgeFrieze& edge, const Vec2d& pos);
    static void setNormEdge(edgeFrieze& edge);
    static void buildEdgePoints(const FriseConfig* config, edgeFrieze& edge);
    void finalizeEdgeFriezeList(const FriseConfig* config, vector<edgeFrieze>& edgeList) const;
    // Method hooks: whether a corner starts a new edge run, and the edges some
    // methods insert at sharp corners.
    bool isEdgeRun(const vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge, u32 idLastEdge) const;
    bool insertNewEdge(vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge, u32 idLastEdge);
    void insertNewEdgeInEdgeList(vector<edgeFrieze>& edgeList, const edgeFrieze& newEdge, u32 index) const;
    static void setScaleNewEdge(edgeFrieze& newEdge, const edgeFrieze& edgeLast, const edgeFrieze& edgeCur);
    bool isEdgeRun_InRoundness(const vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge,
                               u32 idLastEdge, u32 idLastLastEdge) const;
    bool isEdgeRun_InArchi(const vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge,
                           u32 idLastEdge, u32 idLastLastEdge) const;
    bool isEdgeRun_InPipe(const vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge, u32 idLastEdge,
                          u32 idLastLastEdge) const;
    bool insertNewEdge_InArchi(vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge, u32 idLastEdge);
    bool insertNewEdge_InPipe(vector<edgeFrieze>& edgeList, const FriseConfig* config, u32 idCurEdge, u32 idLastEdge);

    // ---- queries over the edge list
    u32 getIdEdgeNext(u32 id) const;
    u32 getIdEdgeLast(u32 id) const;
    bool findNextBuildEdge(const vector<edgeFrieze>& edgeList, u32& id) const;
    bool findPreviousBuildEdge(const vector<edgeFrieze>& edgeList, int& id) const;
    u32 findLastBuildEdgeInLoop(const vector<edgeFrieze>& edgeList, u32 id) const;
    u32 getCountBuildEgdes(const vector<edgeFrieze>& edgeList) const;
    u32 getCountSnapEgdes(const vector<edgeFrieze>& edgeList) const;
    static bool isEdgeWithHoleCollision(const edgeFrieze& edge);
    bool isEdgeWithHoleVisual(const edgeFrieze& edge) const;
    bool isEdgeRunWithSwitchTexture(const edgeRun& run, const vector<edgeFrieze>& edgeList) const;
    static bool isHeightEqual(const edgeFrieze& a, const edgeFrieze& b) { return a.m_heightStop == b.m_heightStart; }
    static Vec2d getEdgeBorderLeft(const edgeFrieze& e) { return e.m_points[1] - e.m_points[0]; }
    static Vec2d getEdgeBorderRight(const edgeFrieze& e) { return e.m_points[3] - e.m_points[2]; }
    static Vec2d getPosStartOnNormalEdge(const edgeFrieze& e, f32 t) { return e.m_points[0] + getEdgeBorderLeft(e) * t; }
    static Vec2d getPosStopOnNormalEdge(const edgeFrieze& e, f32 t) { return e.m_points[2] + getEdgeBorderRight(e) * t; }
    static Vec2d getPosOnCornerEdge(const edgeFrieze& e, f32 t) { return e.m_interDown + (e.m_interUp - e.m_interDown) * t; }
    void setPosStartOnEdgeWithHoleVisual(const FriseConfig* config, const edgeFrieze& edge, Vec2d& down,
                                         Vec2d& up) const;
    void setPosStopOnEdgeWithHoleVisual(const FriseConfig* config, const edgeFrieze& edge, Vec2d& down, Vec2d& up,
                                        u32 index) const;

    // ---- U along the strips: lengths, corner arcs and whole texture units
    f32 getUvX_Start();
    void setEdgeRunCoeffUv(const FriseConfig* config, vector<edgeFrieze>& edgeList, edgeRun& run);
    bool setEdgeRunListCoeffUv(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void setEdgeRunListNormUv(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void setEdgeRunNormUv(const FriseConfig* config, vector<edgeFrieze>& edgeList, const edgeRun& run);
    void setEdgeNormUv(edgeFrieze* edge, f32 ratio, const edgeFrieze* edgeLast, const edgeFrieze* edgeNext) const;
    f32 getUvCornerBy2(const FriseConfig* config, const edgeRun& run, const edgeFrieze* edgeCur,
                       const edgeFrieze* edgeLast) const;
    static f32 getCornerSquareArcBy2(f32 angle, f32 uvCoeff, const Vec2d& v, f32 scale);
    // Fan steps of a rounded corner, from data: at least 1, at most 64.
    static u32 getCornerStepNb(f32 angle, f32 smoothFactor, f32 scale);
    f32 getCornerRounderUv(const FriseConfig* config, f32 angle, f32 uvCoeff, f32 height, f32 scale) const;
    void setCornerRounderDatas(const FriseConfig* config, const edgeFrieze* edge, f32 uvCoeff, u32& stepNb,
                               f32& stepCornerAngle, f32& uvXStep, f32& arcBy2, f32 uvXsign) const;
    static void updateUvs(const edgeRun& run, const edgeFrieze* edge, Vec2d& uvUp, Vec2d& uvDown, f32 uvXsign,
                          f32 uvUpXOffSet, f32 uvDownXOffSet);
    static void updateEdgeCornerUvs(CornerRounder& cornerRounder, f32& out, f32 a, f32 b);
    f32 getCoeffScaleStepFanToBlend(const edgeFrieze* edgeCur, const edgeFrieze* edgeLast) const;
    static bool flipEdge(f32 value) { return value < 0.f; }

    // ---- outlines: offset lines along the edges (collision, fill, fans)
    static f32 getCornerEdgeNorm(f32 angle, f32 height);
    void buildOutline_EdgeRunWithCornerRounder(const FriseConfig* config, vector<Vec2d>& points,
                                               const vector<edgeFrieze>& edgeList, const edgeRun& run, f32 offset,
                                               f32 smoothFactor, u32 startOffset, u32 stopOffset, bool collision) const;
    void buildOutline_EdgeRunWithCornerSquare(const FriseConfig* config, vector<Vec2d>& points,
                                              const vector<edgeFrieze>& edgeList, const edgeRun& run, f32 offset,
                                              u32 startOffset, u32 stopOffset, bool collision) const;
    void buildOutline_CornerRounder(vector<Vec2d>& points, const edgeFrieze& edgeCur, const edgeFrieze& edgeLast,
                                    f32 offset, f32 smoothFactor) const;
    static void buildOutline_CornerSquare(vector<Vec2d>& points, const edgeFrieze& edgeCur, const edgeFrieze& edgeLast,
                                          f32 offset);
    void buildOutline_CornerRounderBlending(vector<Vec2d>& points, const edgeFrieze& edgeLast,
                                            const edgeFrieze& edgeCur, f32 offsetLast, f32 offsetCur,
                                            f32 smoothFactor, int half, const Vec2d* coord) const;
    static void buildOutline_initPosCornerRounderBlending(const edgeFrieze& edgeLast, const edgeFrieze& edgeCur,
                                                          Vec2d& controlLast, Vec2d& controlCur, f32 offsetCur,
                                                          f32 offsetLast);
    static void setPos_CornerSquareBlending(Vec2d& posStop, Vec2d& posStart, Vec2d& posMid, const edgeFrieze& edgeCur,
                                            const edgeFrieze& edgeLast, f32 offsetCur, f32 offsetLast);
    void buildOutline_StartEdgeRunCornerRounder(const FriseConfig* config, vector<Vec2d>& points,
                                                const vector<edgeFrieze>& edgeList, const edgeRun* runLast,
                                                const edgeRun& runCur, f32 offsetLast, f32 offsetCur, f32 smoothFactor,
                                                bool collision) const;
    void buildOutline_StartEdgeRunCornerSquare(const FriseConfig* config, vector<Vec2d>& points,
                                               const vector<edgeFrieze>& edgeList, const edgeRun* runLast,
                                               const edgeRun& runCur, f32 offsetCur, f32 offsetLast,
                                               bool collision) const;
    void buildOutline_CornerSquareBlending_startEdgeRun(vector<Vec2d>& points, const vector<edgeFrieze>& edgeList,
                                                        u32 idEdge, f32 offsetCur, f32 offsetLast) const;
    void buildOutline_CornerSquareBlending_stopEdgeRun(vector<Vec2d>& points, const vector<edgeFrieze>& edgeList,
                                                       u32 idEdge, f32 offsetCur, f32 offsetNext) const;
    bool buildOutlineFromHole(const FriseConfig* config, vector<Vec2d>& points, const edgeFrieze& edgeCur,
                              const edgeFrieze& edgeLast, f32 offsetCur, f32 offsetLast, bool collision) const;
    bool buildOutlineFromHoleVisual(const FriseConfig* config, vector<Vec2d>& points, const edgeFrieze& edgeCur,
                                    const edgeFrieze& edgeLast, f32 offsetCur, f32 offsetLast) const;
    bool buildOutlineFromHoleCollision(const FriseConfig* config, vector<Vec2d>& points, const edgeFrieze& edgeCur,
                                       const edgeFrieze& edgeLast, f32 offsetCur, f32 offsetLast) const;
    void buildOutline_PosStartOnEdgeWithHole(const FriseConfig* config, vector<Vec2d>& points, const edgeFrieze& edge,
                                             f32 offset) const;
    void buildOutline_PosStopOnEdgeWithHole(const FriseConfig* config, vector<Vec2d>& points, const edgeFrieze& edge,
                                            f32 offset, u32 idPoint) const;
    void buildOutline_PosStartOnEdgeWithHoleCollision(const FriseConfig* config, vector<Vec2d>& points,
                                                      const edgeFrieze& edge, f32 offset) const;
    void buildOutline_PosStopOnEdgeWithHoleCollision(const FriseConfig* config, vector<Vec2d>& points,
                                                     const edgeFrieze& edge, f32 offset, u32 idPoint) const;


    // ---- static mesh building
    void setVtxColor(const FriseTextureConfig& tex, ColorInteger& colorUp, ColorInteger& colorDown) const;
    void setVtxColorWithExtrem(const FriseTextureConfig& tex, ColorInteger& colorUp, ColorInteger& colorDown,
                               ColorInteger& colorUpExtremity, ColorInteger& colorDownExtremity, int force) const;
    static void setFlipQuadWithAlphaBorder(bool& flip, const ColorInteger& colorA, const ColorInteger& colorB);
    // Appends the pair's quad; false when the list would pass 16-bit indices.
    bool addIndex_Static_Quad(IndexList& list, u16& idxDown, u16& idxUp, bool flip);
    bool buildVB_Static_Quad(IndexList& list, const Vec2d pos[4], const Vec2d uv[4], const ColorInteger colors[4],
                             bool flip, const f32* z);
    // Whether count more vertices fit 16-bit indices (a data error is logged
    // when not).
    bool hasStaticRoom(u32 count) const;
    // Appends one vertex; false (and a logged data error) at the 16-bit limit.
    bool addStaticVertex(const Vec3d& pos, const ColorInteger& color, const Vec2d& uv);
    static void cleanIndexListArray(vector<IndexList>& lists);
    // ---- static strips along edge runs
    void buildVB_Static_EdgeRun(const FriseConfig* config, vector<edgeFrieze>& edgeList, const edgeRun& run,
                                IndexList& indexList, const ColorInteger& colorUp, const ColorInteger& colorDown,
                                const ColorInteger& colorUpExtremity, const ColorInteger& colorDownExtremity,
                                u16& idxUp, u16& idxDown, Vec2d& uvUp, Vec2d& uvDown, f32 uvXsign);
    void buildVB_Static_EdgeRunCorner(const FriseConfig* config, vector<edgeFrieze>& edgeList, const edgeRun& run,
                                      IndexList& indexList, const ColorInteger& colorUp, const ColorInteger& colorDown,
                                      u16& idxUp, u16& idxDown, Vec2d& uvUp, Vec2d& uvDown, f32& uvUpXOffSet,
                                      f32& uvDownXOffSet, f32 uvXsign);
    void buildVB_Static_addVtxOnStartPosEdge(const FriseConfig* config, const edgeFrieze& edge,
                                             const ColorInteger& colorUp, const ColorInteger& colorDown, u16& idxUp,
                                             u16& idxDown, const Vec2d& uvUp, const Vec2d& uvDown,
                                             const edgeFrieze* previousEdge);
    void buildVB_Static_addVtxOnStopPosEdge(const edgeFrieze& edge, const ColorInteger& colorUp,
                                            const ColorInteger& colorDown, u16& idxUp, u16& idxDown,
                                            const Vec2d& uvUp, const Vec2d& uvDown);
    void buildVB_Static_Corner(IndexList& indexList, CornerRounder& cornerRounder);
    void buildVB_Static_CornerSquare(IndexList& indexList, CornerRounder& cornerRounder);
    void buildVB_Static_CornerRounder(IndexList& indexList, CornerRounder& cornerRounder);
    void buildVB_Static_CornerRounderBlending(IndexList& indexList, CornerRounder& cornerRounder);
    // A down-up vertex pair; false (nothing added) when it would pass 16-bit
    // indices. The second form makes the pair the running one.
    bool addStaticPair(const Vec2d& down, const Vec2d& up, const ColorInteger& colorDown, const ColorInteger& colorUp,
                       const Vec2d& uvDown, const Vec2d& uvUp);
    bool addStaticPairAndTake(const Vec2d& down, const Vec2d& up, const ColorInteger& colorDown,
                              const ColorInteger& colorUp, const Vec2d& uvDown, const Vec2d& uvUp, u16& idxDown,
                              u16& idxUp);
    void setQuadPos_StartExtremity(const FriseConfig* config, const edgeFrieze& edge, Vec2d pos[4], f32 height,
                                   f32 length, bool useHeight, f32 z[4]) const;
    void setQuadPos_StopExtremity(const FriseConfig* config, const edgeFrieze& edge, Vec2d pos[4], f32 height,
                                  f32 length, bool useHeight, f32 z[4]) const;
    static void setQuadColor_StartExtremity(ColorInteger colors[4], const ColorInteger& colorUp,
                                            const ColorInteger& colorDown, const ColorInteger& colorUpExtremity,
                                            const ColorInteger& colorDownExtremity);
    static void setQuadColor_StopExtremity(ColorInteger colors[4], const ColorInteger& colorUp,
                                           const ColorInteger& colorDown, const ColorInteger& colorUpExtremity,
                                           const ColorInteger& colorDownExtremity);
    // The generic method: one strip along the whole frieze with one texture.
    bool buildEdgeRunList_InGeneric(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void buildVB_InGeneric(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void setExtrudeExtremityZ(const FriseConfig* config);
    void buildMesh_Static();
    // Vertex buffer and elements from the static lists; false when an index
    // points past the vertex list (nothing is made then).
    bool buildMesh_StaticFinal();
    void addMeshElement(QAN_Mesh& mesh, const FriseTextureConfig& tex, u32 indexCount);
    // Lists read from outside (cooked) are checked before the device sees
    // them: every index names one of vertexCount vertices and every list a
    // texture; false (a data error logged, naming what) otherwise.
    bool indexListsFit(const char* what, const IndexList* lists, u32 listCount, u32 vertexCount) const;
    // An element for the list's texture with the list's indices; the
    // element made.
    QAN_MeshElement& addMeshElementWithIndices(QAN_Mesh& mesh, const IndexList& list);
    void clearMeshStaticData();
    void clearMeshAnimData();
    void clearMeshOverlayData();
    void clearMeshFluidData();
    void clearVisualData();
    void clearCollisionData();
    // ---- swaying strips (animated mesh)
    // The animated parameters of a swaying vertex from the running phases,
    // which then advance; the angle is left as it is.
    void setVtxAnim(const VertexAnim& vtxAnim, VertexPNC3T& vertex);
    static void copyVtxAnim(VertexPNC3T& dst, const VertexPNC3T& src);
    // The last swaying vertex at or before n; -1 when none.
    int getIndexPreviousAnimVertex(int n) const;
    // Notes the vertex just written into the static list as one of the
    // swaying span (nothing outside a span).
    void markAnimVertex(AnimMark kind, f32 value);
    void setAnimPairAngle(const Vec2d& direction);
    // Opens a swaying span: the static writers' output from here on moves to
    // the animated lists when the span closes. Answers the mark to close.
    struct AnimSpan
    {
        u32 m_vertexStart = 0;
        vector<u32> m_indexStart;
        bool m_open = false;
    };
    AnimSpan beginAnimSpan();
    // The extremity caps' inner up vertices take the strip ends' sway.
    void joinSwayingCaps(u32 animStart, const edgeFrieze& first, const edgeFrieze& last, bool singleSnapped,
                         bool stopCap);
    void endAnimSpan(AnimSpan& span);
    void buildMesh_Anim();
    bool buildMesh_AnimFinal();
    void growAabbLocalFromVertexAnim(AABB& box) const;
    // The offset a swaying vertex has at the frame described by params
    // (time, global phase, global speed, global rotation).
    static Vec2d getAnimSwayOffset(const VertexPNC3T& vertex, const GFX_Vector4& params);
    // This frame's sway written into the animated mesh's vertex buffer.
    void applyAnimSway(const GFX_Vector4& params);

    // ---- overlay decorations
    bool buildVB_Overlay_Quad(const Vec2d pos[4], const Vec2d uv[4], const ColorInteger colors[4], u32 quadNumber);
    void buildMesh_Overlay(u32 idTexConfig);
    bool buildMesh_OverlayFinal();
    void setMeshOverlayDataMatrix(const VertexAnim& vtxAnim);
    // The overlay method's generator: the next state, and a number in [0, 1)
    // from a state's top 23 bits.
    static u32 nextOverlayState(u32 state) { return state * 1664525u + 1013904223u; }
    static f32 overlayUnitFloat(u32 state);
    void buildVB_InOverlay(const FriseConfig* config, const FriseTextureConfig& tex, vector<edgeFrieze>& edgeList);
    void buildVB_InOverlayWith(const FriseConfig* config, const FriseTextureConfig& tex, const UVAtlas& atlas,
                               vector<edgeFrieze>& edgeList);
    // The texture's atlas when the texture is in and carries one entry at
    // least; null otherwise.
    static const UVAtlas* getTextureAtlas(const FriseTextureConfig& tex);

    // ---- atlas shapes
    bool getUvData(const FriseTextureConfig& tex, const UVdata*& uvData, const UVparameters*& uvParameters);
    // The atlas method on the entry given (its two-point, mesh or polygon
    // form).
    void buildFrieze_InAtlasWith(const FriseConfig* config, u32 idTex, const UVdata& uvData,
                                 const UVparameters* uvParameters, vector<edgeFrieze>& edgeList,
                                 vector<edgeRun>& edgeRunList);
    void buildFrieze_InAtlasFromRectangle(const FriseConfig* config, const UVdata& uvData,
                                          vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void buildFrieze_InAtlasPolygon(const FriseConfig* config, const UVdata& uvData, const UVparameters* uvParameters,
                                    u32 idTex, bool mesh);
    f32 setRatioFixed_InAtlas(const FriseConfig* config, const vector<edgeFrieze>& edgeList, const Vec2d& uvUp,
                              const Vec2d& uvDown);
    void MatchEdgesWithRatioFixed(vector<edgeFrieze>& edgeList, f32 targetLength) const;
    void setEdgeRunCoeffUv_InAtlas(const vector<edgeFrieze>& edgeList, edgeRun& run) const;
    void buildVB_InAtlas(vector<edgeFrieze>& edgeList, const edgeRun& run, Vec2d uvUp, Vec2d uvDown);
    f32 getAnimAngle_InAtlas(const FriseConfig* config) const;

    // ---- collision shown on screen (a developer's view: --show-collision)
    static void setShowCollision(bool show);
    static bool isCollisionShown();
    // Thin bands along the world collision lines, drawn untextured over the
    // strips; made again after the lines move.
    void buildCollisionShown();
    void clearCollisionShown();

    // ---- roundness: strips textured by slope, fans at the corners between runs
    // A fan's texture coordinates: its centre, first and last corner.
    struct UvsByAngle_InRoundness
    {
        Vec2d m_center;
        Vec2d m_start;
        Vec2d m_stop;
    };
    // The slope texture of an edge: its direction's sector (0..16) looked up
    // in the configuration's table; -1 for none.
    static u32 getSlopeSector_InRoundness(const edgeFrieze& edge);
    static int getSlopeTexture_InRoundness(const FriseConfig* config, const edgeFrieze& edge);
    // The fan row of a corner angle (angles under 30 degrees count as 30).
    static u32 getFanIndex_InRoundness(f32 angle);
    u32 getIdStartEdge_InRoundness(const vector<edgeFrieze>& edgeList, const FriseConfig* config) const;
    bool buildEdgeRunList_InRoundness(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void buildVB_InRoundness_Static(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void buildRoundness_Static(const FriseConfig* config, IndexList& indexList, const UvsByAngle_InRoundness* uvTab,
                               const Vec2d& vCenter, const Vec2d& vStart, const Vec2d& vStop, f32 angle,
                               const ColorInteger& colorCenter, const ColorInteger& colorCorner);

    // ---- extremity: one strip with an end cap at each end
    bool buildEdgeRunList_InExtremity(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    // Shortens the first and last edges so the caps fit inside the points.
    void subtractOffsetExtremity(vector<edgeFrieze>& edgeList, f32 offsetStart, f32 offsetStop) const;
    f32 getExtremityLong(f32 ratio) const;
    void setUvXExtremity_InExtremity(Vec2d& uvStart, Vec2d& uvStop) const;
    void setUvXExtremity_InExtremitySimple(Vec2d& uvStart, Vec2d& uvStop) const;
    void buildVB_InExtremity(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList, const Vec2d& uvStart,
                             const Vec2d& uvStop, f32 ratio);
    // The cap builds of both extremity methods after the ratio is known.
    void buildFrieze_InExtremityWith(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList, f32 texRatio,
                                     f32 extremityLength, f32 capRatio, bool simple);
    // Logged once per build when the configuration sways: these strips are
    // drawn still.
    void noteStillStrips() const;

    // ---- method builders (their strips and collisions are built elsewhere)
    void buildFrieze_InRoundness(vector<edgeFrieze>&, vector<edgeRun>&);
    void buildFrieze_InGeneric(vector<edgeFrieze>&, vector<edgeRun>&);
    void buildFrieze_InExtremity(vector<edgeFrieze>&, vector<edgeRun>&, f32 extremityRatio);
    void buildFrieze_InExtremitySimple(vector<edgeFrieze>&, vector<edgeRun>&);
    void buildFrieze_InArchi(vector<edgeFrieze>&, vector<edgeRun>&);
    void buildFrieze_InArchiSimple(vector<edgeFrieze>&, vector<edgeRun>&);
    void buildFrieze_InFluid(vector<edgeFrieze>&, vector<edgeRun>&);
    void buildFrieze_InString(vector<edgeFrieze>&, vector<edgeRun>&);
    void buildFrieze_InPipe(vector<edgeFrieze>&, vector<edgeRun>&);
    void buildFrieze_InPipePatchSimple(vector<edgeFrieze>&, vector<edgeRun>&);
    void buildFrieze_InAtlas(vector<edgeFrieze>&, vector<edgeRun>&, u32 atlasIndex);
    void buildFrieze_InFrame(vector<edgeFrieze>&, vector<edgeRun>&);
    void buildFrieze_InOverlay(vector<edgeFrieze>&);
    void buildCollision_InExtremity(vector<edgeFrieze>&, vector<edgeRun>&, vector<collisionRun>&);
    void buildCollision_InArchi(vector<edgeFrieze>&, vector<edgeRun>&, vector<collisionRun>&);
    void buildCollision_InFluid(vector<edgeFrieze>&, vector<edgeRun>&, vector<collisionRun>&);
    void buildCollision_InString(vector<edgeFrieze>&, vector<edgeRun>&, vector<collisionRun>&);
    void buildCollision_InPipe(vector<edgeFrieze>&, vector<edgeRun>&, vector<collisionRun>&);
    void buildCollision_InPipePatchSimple(vector<edgeFrieze>&, vector<edgeRun>&, vector<collisionRun>&);

    // ---- water and strings: one fluid quad per usable edge
    // Not snapped and no visual hole.
    bool isEdgeUsable_InFluid(const edgeFrieze& edge) const;
    // The fluid layers the quads' colours take (at most three; more are
    // logged and left out).
    u32 getFluidLayerCount(const FriseConfig* config) const;
    bool buildEdgeRunList_InFluid(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void initDataFluid();
    void buildEdgeFluidList(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList);
    void setEdgeFluidVertexColors(const FriseTextureConfig& tex, vector<EdgeFluid>& edgeFluidList);
    // The edges' collision, then the quads' lines for sides sides.
    void buildCollision_InFluidWith(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList,
                                    vector<collisionRun>& collisionRunList, u32 sides);
    void buildCollision_EdgeFluidList(const FriseConfig* config, u32 side);
    void buildVisualPolypointInFluid(vector<edgeFrieze>& edgeList);
    // A cooked surface's materials and links once the data is in.
    void initDataCooked_InFluid();
    void orderEdgeRunListByTextureId(vector<edgeRun>&);
    void buildFilling(vector<edgeFrieze>&, vector<edgeRun>&);

    // Which method builder the last dispatch reached (tests read it).
    u32 m_lastDispatch = 0xFFFFFFFFu;
    f32 m_lastExtremityRatio = 0.f;

    // ---- fields
    f32 m_time = 0.f;
    PolyPointList m_pointsList;
    u32 m_switchTexturePipeExtremity = 0;
    int m_usePrimParamFcg = 1;
    GFXPrimitiveParam m_primitiveParamSerialized;
    GFXPrimitiveParam m_primitiveParamRunTime;
    f32 m_uvXoffSet = 0.f;
    f32 m_uvYoffSet = 0.f;
    bool m_uvX_flip = false;
    bool m_uvY_flip = false;
    f32 m_uvY_tile = 1.f;
    Vec2d m_fillOffSetUv = Vec2d(0.f, 0.f);
    Vec2d m_fillUVOrigin = Vec2d(0.f, 0.f);
    f32 m_animGlobalSync = 0.f;
    u32 m_atlasIndex = 0;
    u32 m_atlasTessellationIndex = 0;
    f32 m_thickness = 1.f;
    int m_useMovingCollision = 0;
    LockTexture m_lockTexture = LockTexture_None;
    int m_switchExtremityStart = 0;
    int m_switchExtremityStop = 0;
    Path m_materialShaderOverridePath;
    const GFXMaterialShader_Template* m_matShaderOverride = nullptr;
    int m_preComputedForCook = 0;
    Transform2d m_xfForCook;
    f32 m_depthForCook = 0.f;
    f32 m_aabbMinZ = 0.f;
    f32 m_aabbMaxZ = 0.f;
    RecomputeData* m_pRecomputeData = nullptr;
    int m_updateOnlyOnChange = 0;
    int m_hasChangedForUpdate = 0;
    bool m_querriedRecomputeData = true;
    bool m_disablePhysic = false;
    bool m_physicRegistered = false;
    u32 m_regionRegistered = 0;
    Angle m_animGlobalRotCur;
    MeshBuildData m_meshBuildData;
    MeshFluidData* m_pMeshFluidData = nullptr;
    MeshOverlayData* m_pMeshOverlayData = nullptr;
    MeshAnimData* m_pMeshAnimData = nullptr;
    MeshStaticData* m_pMeshStaticData = nullptr;
    CollisionData* m_pCollisionData = nullptr;
    CollisionShownData* m_pCollisionShown = nullptr;
    PolyPointList m_visualPolyPointLocal;
    PolyLine m_visualPolyline;
    Color m_eventShowColorScr;
    Color m_eventShowColorDst;
    f32 m_eventShowTime = 1.f;
    f32 m_eventShowTimeSpeed = 1.f;
    int m_eventShowPauseOnEnd = 0;
    int m_eventShowDestroyOnEnd = 0;
    vector<ObjectRef> m_eventListeners;

private:
    // The owned records read and written with their presence words.
    void serializeCookedGeometry(CSerializerObject* serializer, u32 flags);
    // The animated and overlay meshes of a cooked frieze from its lists.
    void finishCookedSwayingMeshes(const SIMDSoftware::simd::Matrix44& m);
};

// Draws m_animGlobalSync's phase from the shared seeder.
f32 randomizeAnimGlobalSync();

// Every open collision polyline of the friezes, in frieze order, that lacks
// a previous or a next link: the list cooked link indices count in.
void fillCheckConnectionList(const vector<Frise*>& friezes, vector<PolyLine*>& polylines);

} // namespace QAN
