#pragma once

#include "core/ColorInteger.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/math/transform.h"
#include "core/object/ObjectRef.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

class CSerializerObject;
class Frise;
class PolyPointList;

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
    bool m_useBlend = false;
    vector<EdgeProcessData> m_collisionProcesses;
    EdgeProcessData m_visualProcess;
    AABB m_localAABB;
    AABB m_worldAABB;
};

// One drawn copy of a fluid quad.
struct EdgeFluidLevel
{
    void Serialize(CSerializerObject* serializer, u32 flags);

    // Not cooked: set from m_idEdgeFluid once the quads are in.
    EdgeFluid* m_edgeFluid = nullptr;
    u32 m_idEdgeFluid = 0;
    EdgeData m_data;
    Transform2d m_xf;
    f32 m_scale = 1.f;
    vector<FluidFriseLayer> m_layerInfos;
};

// The surface of a fluid or string frieze: its quads, their drawn copies and
// the layer settings; owned by the frieze's fluid mesh data.
class DataFluid
{
public:
    DataFluid() = default;
    DataFluid(const DataFluid&) = delete;
    DataFluid& operator=(const DataFluid&) = delete;
    ~DataFluid() { clear(); }

    void setFrieze(const Frise* frieze);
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
    // Each level's quad from its index; false (nothing changed) when an
    // index names no quad.
    bool linkLevels();
    void clear();
    // Cooked form; a reader refuses counts and indices that do not fit.
    void Serialize(CSerializerObject* serializer, u32 flags);

    ObjectRef m_frieze;
    const Frise* m_owner = nullptr;
    vector<EdgeFluid> m_edgeFluidList;
    vector<EdgeFluidLevel> m_edgeFluidListLevels;
    bool m_isCushion = false;
    f32 m_weightMultiplier = 1.f;
    vector<FluidFriseLayer> m_layerInfos;
    bool m_fxBindDone = true;
};

} // namespace QAN
