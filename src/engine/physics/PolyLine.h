#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/object/BaseObject.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"

namespace QAN
{

class Frise;
class Pickable;
class PhysBody;
class PhysShape;
class PolyLine;

// One point of a polyline and the edge that leaves it.
class PolyLineEdge
{
public:
    enum HoleMode : s32
    {
        Hole_None = 0,
        Hole_Collision = 1,
        Hole_Visual = 2,
        Hole_Both = 3,
    };

    QAN_DECLARE_SERIALIZE()

    // Recomputes vector, direction and length towards `next`.
    void setNextPos(const Vec2d& next);

    Vec2d m_vector = Vec2d(0.f, 0.f);
    Vec2d m_normalizedVector = Vec2d(0.f, 0.f);
    f32 m_length = 0.f;
    HoleMode m_holeMode = Hole_None;
    int m_switchTexture = 0;
    Vec2d m_pos = Vec2d(0.f, 0.f);
    StringID m_gameMaterial;
    f32 m_scale = 1.f;
};

// The ordered points of a polyline, its loop state and its total length.
// A loop change is only asked for by setLoop and applied by checkLoop.
class PolyPointList
{
public:
    QAN_DECLARE_SERIALIZE()

    // Inserts a default point at `pos` before `index`; a negative index or
    // one not below the count appends. Nothing is recomputed.
    void addPoint(const Vec2d& pos, int index);
    void setPosAt(const Vec2d& pos, u32 index);
    void setGameMaterialAt(const StringID& material, int index);
    void setGameMaterial(const StringID& material);
    void resetAllPointsScale();
    u32 getPosCount() const { return m_edgeData.size(); }
    const Vec2d& getPosAt(u32 index) const { return m_edgeData[index].m_pos; }
    // Segments: points - 1, 0 when empty.
    u32 getVectorsCount() const { return m_edgeData.empty() ? 0 : m_edgeData.size() - 1; }
    bool isLooping() const { return m_loop != 0; }
    f32 getLength() const { return m_length; }

    void setLoop(int loop);
    void forceLoop(int loop);
    // Applies a pending loop change once there are at least two points:
    // closing adds the first point at the end unless it is already there,
    // opening drops the closing point of a chain of three or more.
    void checkLoop();
    // Per segment vector, direction and length, and the total length; a
    // looped chain of more than two points first ends on its first point.
    void executeRecomputeData();

    vector<PolyLineEdge> m_edgeData;
    int m_loop = 0;
    int m_quierredLoop = 0;
    f32 m_length = 0.f;
};

// An identified chain of 2D points with its box, its owners and its links to
// the polylines before and after it.
class PolyLine : public BaseObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PolyLine, BaseObject)

public:
    // Links to the neighbours. While connected, the own first point sits on
    // a point of the previous polyline; m_posInit keeps where it was.
    class Connection
    {
    public:
        QAN_DECLARE_SERIALIZE()

        void reset();
        // Puts the next polyline's first point back where it was before it
        // was connected.
        void disconnectPoints(PolyLine* next);
        void setPrevious(PolyLine* previous, const Vec2d& pos);
        void setPrevious_DontConnectPoints(PolyLine* previous);

        PolyLine* m_previous = nullptr;
        PolyLine* m_next = nullptr;
        PolyLine* m_current = nullptr;
        Vec2d m_posInit = Vec2d(0.f, 0.f);
        u32 m_previousIdFromDataCooked = 0xFFFFFFFFu;
    };

    PolyLine();
    PolyLine(const PolyLine&) = delete;
    PolyLine& operator=(const PolyLine&) = delete;
    ~PolyLine() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    static IRTTIObject* CreateNewObjectStatic();
    // Constructs a polyline at `where`; null gives null.
    static IRTTIObject* CreatePlacementNewObjectStatic(char* where);

    PolyLineEdge& getEdgeAt(u32 index) { return m_edgeData.m_edgeData[index]; }
    const PolyLineEdge& getEdgeAt(u32 index) const { return m_edgeData.m_edgeData[index]; }
    u32 getVectorsCount() const { return m_edgeData.getVectorsCount(); }
    u32 getPosCount() const { return m_edgeData.getPosCount(); }

    // Applies a pending loop change, recomputes the edges, takes the owner's
    // depth, asks the body for a new box and rebuilds the own box.
    void executeRecomputeData();
    bool isCollisionActive() const;
    // Empties the points, opens the chain and drops the links.
    void clear();
    // Depth, points, box and recompute flag; owners, body, shape and links
    // stay.
    void copyFrom(const PolyLine* other);
    // Gives the object reference back, once.
    void onStartDestroy();

    Frise* m_ownerFrise = nullptr;
    PhysBody* m_physBody = nullptr;
    PhysShape* m_physShape = nullptr;
    f32 m_speedLoss = 0.f;
    Connection m_connection;
    // The actor owning the polyline, seen as the placed object it is.
    Pickable* m_ownerActor = nullptr;
    PolyPointList m_edgeData;
    AABB m_aabb;
    f32 m_depth = 0.f;
    u32 m_querriedRecomputeData : 1 = 1;
    u32 m_refUnregistered : 1 = 0;
};

} // namespace QAN
