#pragma once

#include "core/ColorInteger.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/math/transform.h"
#include "core/object/ObjectRef.h"
#include "engine/display/Frieze/FluidToDraw.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

class CSerializerObject;
class Frise;
class Path;
class PolyPointList;

// The one random generator every fluid shares, so a run replays exactly:
// state = state x 1664525 + 1013904223, a draw is the float of exponent 0
// over the state's top 23 bits, minus 1 (uniform in [0, 1)).
namespace FluidRandom
{
constexpr u32 StartState = 548;
f32 next();
u32 getState();
void setState(u32 state);
} // namespace FluidRandom

// A box in cooked data: its minimum, then its maximum.
void serializeAABB(CSerializerObject* serializer, AABB& box);

// A straight run of polyline points along one fluid quad: count steps from
// a start to an end point, with the step's unit normal.
struct EdgeProcessData
{
    // Bytes one record takes in cooked data.
    static constexpr u32 s_cookedSize = 48;

    // Start, end and the step between them in count steps (at least 1); a
    // step of squared length at most 1e-10 has no normal.
    void set(const Vec2d& start, const Vec2d& end, int count);
    void Serialize(CSerializerObject* serializer, u32 flags);

    // The polyline this run feeds (-1 none), and its first and last points
    // there.
    int m_id = -1;
    int m_indexStart = 0;
    int m_indexEnd = 0;
    int m_count = 0;
    Vec2d m_posStart = Vec2d(0.f, 0.f);
    Vec2d m_posEnd = Vec2d(0.f, 0.f);
    Vec2d m_posOffset = Vec2d(0.f, 0.f);
    Vec2d m_normal = Vec2d(0.f, 0.f);
};

// How one drawn copy of a fluid quad is scaled and placed among the stacked
// copies (way 0 in the plane, otherwise perpendicular to it on that side).
struct EdgeData
{
    static constexpr u32 s_cookedSize = 32;
    void Serialize(CSerializerObject* serializer, u32 flags);

    f32 m_level = 1.f;
    f32 m_pos = 0.f;
    int m_way = 0;
    int m_cutUV = 0;
    f32 m_heightScale = 1.f;
    f32 m_heightScaleTotal = 1.f;
    f32 m_heightPos = 1.f;
    f32 m_posZ = 0.f;
};

// One quad of a fluid or string surface, in frieze space: corners 0 start
// of the base line, 1 start of the top line, 2 end of the base line, 3 end
// of the top line.
struct EdgeFluid
{
    static constexpr u32 CornerCount = 4;
    static constexpr u32 LayerMax = 3;
    static constexpr u32 ColorCount = 4 * LayerMax;
    static constexpr u32 SegmentMax = 128;
    // What updateData recomputes.
    static constexpr u32 Update_Sampling = 1;
    static constexpr u32 Update_Visual = 2;
    static constexpr u32 Update_Collision = 4;

    EdgeFluid();

    // Sampling, visual and collision processes from the corners (flags as
    // above).
    void updateData(const FriseConfig* config, u32 flags);
    // The samples of a layer: x vertical speed, y height (a fraction of the
    // quad's thickness); empty until the surface's first update.
    vector<Vec2d>& getHeightLevelSet(u32 layer) { return m_heightLevelSet[layer]; }
    // The samples drawn and followed: the smoothed ones when blending.
    const vector<Vec2d>& getUsedLevel(u32 layer) const
    {
        return m_useBlend ? m_heightLevelBlended[layer] : m_heightLevelSet[layer];
    }
    // Fills one drawing record for one copy of the quad; false (record left
    // as it was) before the first update or for a quad of no length.
    bool FillFluidToDraw(const EdgeData& edgeData, const vector<FluidFriseLayer>& layers,
                         const Transform2d& xf, f32 scale, FluidToDraw& record) const;
    // The points of the visual process (Update_Visual) or of collision
    // process index (Update_Collision): max(count - 1, 1) points from the
    // start, then for a collision process its end.
    void fillPolyline(PolyPointList& list, u32 flags, u32 index) const;
    void Serialize(CSerializerObject* serializer, u32 flags);

    u32 m_posCount = CornerCount;
    Vec2d m_pos[CornerCount];
    u32 m_uvCount = CornerCount;
    Vec2d m_uv[CornerCount];
    u32 m_colorCount = ColorCount;
    // Four per layer in corner order, red in the most significant byte.
    ColorInteger m_colors[ColorCount];
    GFX_MATERIAL m_material;
    Vec2d m_uvAnimTrans = Vec2d(0.f, 0.f);
    u32 m_meshLevel = 8;
    f32 m_depth = 0.f;
    u32 m_lastIndex = SegmentMax;
    f32 m_localNorm = 0.f;
    f32 m_worldNorm = 0.f;
    f32 m_worldHeight = 0.f;
    f32 m_worldAngle = 0.f;
    Vec3d m_delta = Vec3d(0.f, 0.f, 0.f);
    Vec2d m_deltaUV = Vec2d(0.f, 0.f);
    vector<Vec2d> m_heightLevelSet[LayerMax];
    vector<Vec2d> m_heightLevelBlended[LayerMax];
    // Per sample, the layer colouring it and the layer whose material holds.
    vector<u8> m_fluidColorMap;
    vector<u8> m_fluidGameMaterialMap;
    bool m_useBlend = false;
    vector<EdgeProcessData> m_collisionProcesses;
    EdgeProcessData m_visualProcess;
    AABB m_localAABB;
    AABB m_worldAABB;
};

// One drawn copy of a fluid quad. It names its quad by index: the quad list
// may grow or move, an address would not follow.
struct EdgeFluidLevel
{
    void Serialize(CSerializerObject* serializer, u32 flags);

    u32 m_idEdgeFluid = 0;
    EdgeData m_data;
    Transform2d m_xf;
    f32 m_scale = 1.f;
    vector<FluidFriseLayer> m_layerInfos;
};

// An actor touching the surface.
struct FluidActorInfo
{
    ObjectRef m_ref;
    Vec2d m_prevPos = Vec2d(0.f, 0.f);
    f32 m_prevInfluence = 0.f;
    f32 m_mass = 0.f;
    f32 m_radius = 0.f;
    f32 m_waterMultiplier = 1.f;
    // Ask the actor where it touches instead of taking its position.
    bool m_queryPosition = false;
};

// A source that sets a string's surface from outside. Nothing in the game
// derives from it; the lists stay empty unless a shaper is registered.
class FluidShaper
{
public:
    virtual ~FluidShaper() = default;
    // The height at a sample whose place projected on m_projectionDir is
    // pos; reports whether it touched the sample, how strongly, and whether
    // it colours it and sets its game material.
    virtual f32 getHeight(f32 pos, bool& touched, f32& weight, bool& colored, bool& hasGameMaterial) = 0;

    f32 m_linearRadius = 0.f;
    f32 m_yScale = 1.f;
    f32 m_linearOffset = 0.f;
    f32 m_linearSpeed = 0.f;
    int m_refCount = 0;
    bool m_isColored = false;
    Vec2d m_projectionDir = Vec2d(1.f, 0.f);
    bool m_hasGameMaterial = false;
    f32 m_minAnnouncer = 0.f;
    f32 m_maxAnnouncer = 0.f;
    f32 m_transitionLen = 0.f;
};

// The surface of a fluid or string frieze: its quads, their drawn copies and
// the layer settings; owned by the frieze's fluid mesh data.
class DataFluid
{
public:
    // The effects played where actors touch the surface, by kind.
    enum FxKind : u32
    {
        Fx_Enter = 0,
        Fx_Leave = 1,
        Fx_Swim = 2,
        Fx_Plouf = 3,
    };

    DataFluid() = default;
    DataFluid(const DataFluid&) = delete;
    DataFluid& operator=(const DataFluid&) = delete;
    ~DataFluid();

    void setFrieze(Frise* frieze);
    // The owning frieze. The surface lives inside it, so the owner is held
    // directly: a build in a tool without an id server still finds it.
    const Frise* getFrieze() const { return m_owner; }
    // The drawn copies: back copies, the main one, front copies for every
    // quad in order (cutUV marks the copies' textures as cut).
    void computeEdgeFluidLevels(u32 levelsFront, u32 levelsBack, bool cutUV);
    // One perpendicular copy of every quad on the back (way -1) or front
    // (way 1).
    void addEdgeFluidLevelPerpendicular(int way, f32 heightScale, f32 heightScaleTotal, f32 heightPos, f32 posZ,
                                        f32 pos);
    // The quads' own boxes (with the surface's height limits) and box, the
    // union of their corners; nothing without a configured frieze or quads.
    void computeAABB(AABB& box);
    // True when every level names a quad of the list.
    bool linkLevels() const;
    // The quad a level draws; null when its index names none.
    EdgeFluid* getLevelEdge(const EdgeFluidLevel& level);
    void clear();
    void resetAllLayerSettings();

    // ---- per-frame simulation (water, then string)
    void ProcessEdgeFluidList_InFluid(f32 dt);
    void ProcessEdgeFluidList_InString(f32 dt);
    // Contacts: an actor listed once; adding and removing splash unless the
    // surface is a cushion.
    void addActor(const ObjectRef& ref, const Vec2d& speed, f32 radius, f32 waterMultiplier, f32 mass,
                  bool queryPosition, bool noFx);
    void removeActor(const ObjectRef& ref, const Vec2d& speed, bool noFx);
    void sendPerturbation(const Vec2d& pos, f32 speed, f32 radius, bool isRandom, f32 mass);
    // Plays an effect on the effect actor at a sample of a quad.
    void processFx(int edgeIndex, int sampleIndex, u32 kind);
    u8 getGameMaterialIndexAt_InString(u32 edgeIndex, int sampleIndex) const;
    // The effect actor of the configuration, spawned beside the frieze in
    // its scene, then bound under it on a later update.
    void spawnFxActor(const Path& path);
    void bindFxActor();
    void addStringWaveGenerator(const ObjectRef& ref);
    void removeStringWaveGenerator(const ObjectRef& ref);
    // Takes one reference on the shaper for the layer's list.
    void addFluidShaper(u32 layer, FluidShaper* shaper);
    void deleteFluidShapers();

    // The pushes of actors and splashes: from a point with a speed factor
    // and a radius, lifts or presses layer 0 of the nearest quad around the
    // touched sample. prevInfluence is updated; the touched quad and sample
    // come back (-1 when nothing was touched).
    void applyInfluence(const Vec2d& point, f32 speedFactor, f32 radius, f32& prevInfluence, f32 sign,
                        bool isRandom, f32 mass, int& edgeOut, int& sampleOut);

    // The steps of a frame, in the order the entry points run them.
    void updateUV(f32 dt);
    void processVirtualPerturbers();
    void checkElevationMapInitialization();
    void checkActorInfluence();
    void handleAbsorptionAtEdgeStartEnd_String();
    void handlePropagation();
    void copyFromSetToBlend();
    void updateCollisionPolyLine_InFluid();
    void updateCollisionPolyLine_InString();
    void updateVisualPolyLine();
    // Cooked form; a reader refuses counts and indices that do not fit.
    void Serialize(CSerializerObject* serializer, u32 flags);

    ObjectRef m_frieze;
    Frise* m_owner = nullptr;
    vector<EdgeFluid> m_edgeFluidList;
    vector<EdgeFluidLevel> m_edgeFluidListLevels;
    bool m_isCushion = false;
    f32 m_weightMultiplier = 1.f;
    vector<FluidFriseLayer> m_layerInfos;
    vector<FluidActorInfo> m_contactActorsInfo;
    vector<ObjectRef> m_stringWaveGenerators;
    vector<FluidShaper*> m_virtualPerturbers[EdgeFluid::LayerMax];
    ObjectRef m_fxActor;
    bool m_fxBindDone = true;
    // The fluid primitives of the last draw.
    vector<FullFluidToDraw> m_drawDataList;

private:
    const FriseConfig* getConfigChecked() const;
    // The quad after (before) quad i, wrapping only on a looped frieze; -1
    // for none.
    int nextEdge(u32 i) const;
    int previousEdge(u32 i) const;
    bool isJoined(u32 first, u32 second) const;
    // The sample of the quad list reached from (edge, sample) walking into
    // the neighbours; null past the ends.
    Vec2d* walkSample(u32 layer, int edge, int sample);
    void processFrame(f32 dt, bool isString);
};

} // namespace QAN
