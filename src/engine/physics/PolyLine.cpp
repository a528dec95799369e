/*
 * Keeps a chain of 2D points with what derives from it: edge vectors, lengths, loop closure, a box
 * and links to neighbouring polylines. The point setters change positions only, so
 * PolyLine::executeRecomputeData has to follow before the derived data is read. A connection
 * overwrites the first point of the later polyline and keeps the old position for disconnecting.
 * Links are raw pointers held on both sides, so clear, which the destructor also runs, removes
 * this polyline from its neighbours.
 */
#include "engine/physics/PolyLine.h"

#include "core/math/Mathf32.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/physics/PhysBody.h"
#include "engine/picking/Pickable.h"

#include <bit>
#include <new>

namespace QAN
{

namespace PolyLineImpl
{
// A closing point this near the first one (per axis, inclusive) already
// closes the chain.
const f32 kSamePointEpsilon = std::bit_cast<f32>(0x3727C5ACu);
} // namespace PolyLineImpl

// ---- PolyLineEdge

QAN_IMPLEMENT_SERIALIZE(PolyLineEdge)

void PolyLineEdge::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_pos);
    QAN_SERIALIZE_MEMBER(m_scale);
    QAN_SERIALIZE_MEMBER(m_switchTexture);
    QAN_SERIALIZE_MEMBER(m_holeMode);
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_BinaryData))
    {
        // The derived vectors and the material travel only under the binary-data condition.
        QAN_SERIALIZE_MEMBER(m_vector);
        QAN_SERIALIZE_MEMBER(m_normalizedVector);
        QAN_SERIALIZE_MEMBER(m_length);
        QAN_SERIALIZE_MEMBER(m_gameMaterial);
    }
}

void PolyLineEdge::setNextPos(const Vec2d& next)
{
    m_vector = next - m_pos;
    m_length = m_vector.norm();
    // Two points at the same place give a zero direction rather than a division by zero.
    if (m_length > 0.f)
        m_normalizedVector = Vec2d(m_vector.m_x / m_length, m_vector.m_y / m_length);
    else
        m_normalizedVector = Vec2d(0.f, 0.f);
}

// ---- PolyPointList

QAN_IMPLEMENT_SERIALIZE(PolyPointList)

void PolyPointList::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_edgeData);
    QAN_SERIALIZE_MEMBER(m_loop);
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_BinaryData))
        QAN_SERIALIZE_MEMBER(m_length);
}

void PolyPointList::addPoint(const Vec2d& pos, int index)
{
    PolyLineEdge edge;
    edge.m_pos = pos;
    // The sign is tested before the cast. With three points, index 1 moves the old point 1 to
    // place 2, while -1 or 3 appends.
    if (index < 0 || static_cast<u32>(index) >= m_edgeData.size())
        m_edgeData.push_back(edge);
    else
        m_edgeData.insertAt(static_cast<u32>(index), edge);
}

void PolyPointList::setPosAt(const Vec2d& pos, u32 index)
{
    // The index must be below the point count. The edges on both sides keep their old vectors
    // until executeRecomputeData runs.
    m_edgeData[index].m_pos = pos;
}

void PolyPointList::setGameMaterialAt(const StringID& material, int index)
{
    m_edgeData[static_cast<u32>(index)].m_gameMaterial = material;
}

void PolyPointList::setGameMaterial(const StringID& material)
{
    for (PolyLineEdge& edge : m_edgeData)
        edge.m_gameMaterial = material;
}

void PolyPointList::resetAllPointsScale()
{
    for (PolyLineEdge& edge : m_edgeData)
        edge.m_scale = 1.f;
}

void PolyPointList::setLoop(int loop)
{
    if (loop != m_loop)
        m_quierredLoop = 1;
}

void PolyPointList::forceLoop(int loop)
{
    // Unlike setLoop this takes effect at once and drops a pending request; no closing point is
    // added or removed.
    m_loop = loop;
    m_quierredLoop = 0;
}

void PolyPointList::checkLoop()
{
    const u32 n = m_edgeData.size();
    // With fewer than two points the request stays pending until the chain has grown.
    if (!m_quierredLoop || n < 2)
        return;
    m_quierredLoop = 0;
    // A request carries no target value, so applying it flips the current state.
    m_loop = m_loop ? 0 : 1;
    if (m_loop)
    {
        const Vec2d& first = m_edgeData[0].m_pos;
        const Vec2d& last = m_edgeData[n - 1].m_pos;
        // A last point this close already serves as the closing one; a second would add an edge of
        // almost no length.
        if (f32_Abs(last.m_x - first.m_x) <= PolyLineImpl::kSamePointEpsilon &&
            f32_Abs(last.m_y - first.m_y) <= PolyLineImpl::kSamePointEpsilon)
            return;
        PolyLineEdge closing;
        // The position is copied before push_back, which may move the storage that first refers
        // to.
        closing.m_pos = first;
        m_edgeData.push_back(closing);
    }
    else if (n >= 3)
    {
        // A closed chain repeats its first point at the end, so a square held as five points opens
        // to four. A chain of two keeps both, as dropping one would leave no segment.
        m_edgeData.pop_back();
    }
}

void PolyPointList::executeRecomputeData()
{
    const u32 n = m_edgeData.size();
    if (n == 0)
        return;
    // Moving the first point of a loop would otherwise leave a gap, so the closing copy follows it
    // before the edges are measured.
    if (m_loop && n > 2)
        m_edgeData[n - 1].m_pos = m_edgeData[0].m_pos;
    m_length = 0.f;
    // No segment leaves the last point, so its own vector and length are not touched. The closed
    // chain (0, 0), (3, 0), (3, 4), (0, 0) adds up to 3 + 4 + 5 = 12.
    for (u32 i = 0; i + 1 < n; ++i)
    {
        m_edgeData[i].setNextPos(m_edgeData[i + 1].m_pos);
        m_length += m_edgeData[i].m_length;
    }
}

// ---- PolyLine::Connection

void PolyLine::Connection::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void PolyLine::Connection::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_previousIdFromDataCooked);
    QAN_SERIALIZE_MEMBER(m_posInit);
}

void PolyLine::Connection::reset()
{
    if (m_previous)
    {
        m_previous->m_connection.m_next = nullptr;
        m_previous = nullptr;
        m_previousIdFromDataCooked = 0xFFFFFFFFu;
    }
    if (m_next)
    {
        // The next polyline's first point is put back while the link still exists, then both sides
        // forget each other.
        disconnectPoints(m_next);
        m_next->m_connection.m_previous = nullptr;
        m_next = nullptr;
    }
}

void PolyLine::Connection::disconnectPoints(PolyLine* next)
{
    if (!next || next->m_edgeData.m_edgeData.empty())
        return;
    vector<PolyLineEdge>& points = next->m_edgeData.m_edgeData;
    points[0].m_pos = next->m_connection.m_posInit;
    // Only the first edge is refreshed here; the total length and the box wait for the next
    // polyline's executeRecomputeData.
    if (points.size() > 1)
        points[0].setNextPos(points[1].m_pos);
}

void PolyLine::Connection::setPrevious(PolyLine* previous, const Vec2d& pos)
{
    setPrevious_DontConnectPoints(previous);
    if (!m_current || m_current->m_edgeData.m_edgeData.empty())
        return;
    vector<PolyLineEdge>& points = m_current->m_edgeData.m_edgeData;
    // The old position has to be saved before the overwrite below, because disconnectPoints
    // restores the point from it.
    m_posInit = points[0].m_pos;
    points[0].m_pos = pos;
    if (points.size() > 1)
        points[0].setNextPos(points[1].m_pos);
}

void PolyLine::Connection::setPrevious_DontConnectPoints(PolyLine* previous)
{
    m_previous = previous;
    if (previous)
        previous->m_connection.m_next = m_current;
}

// ---- PolyLine

PolyLine::PolyLine()
{
    registerInIdServer();
    m_ObjectType = ePolyLine;
    // setPrevious reaches its own points, and the neighbour's m_next, through m_current, so it
    // must name this polyline before any linking.
    m_connection.m_current = this;
}

PolyLine::~PolyLine()
{
    clear();
    // Given back in onStartDestroy already: the base must not give it back
    // again.
    if (m_refUnregistered)
        m_reference = ObjectRef();
}

void PolyLine::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

IRTTIObject* PolyLine::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

IRTTIObject* PolyLine::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) PolyLine();
}

IRTTIObject* PolyLine::CreatePlacementNewObjectStatic(char* where)
{
    return where ? new (where) PolyLine() : nullptr;
}

void PolyLine::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_OBJECT(m_edgeData);
    QAN_SERIALIZE_OBJECT(m_aabb);
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_BinaryData))
        QAN_SERIALIZE_OBJECT(m_connection);
}

void PolyLine::executeRecomputeData()
{
    if (m_edgeData.m_edgeData.empty())
        return;
    // Cleared only after the empty test, so a polyline without points keeps its request.
    m_querriedRecomputeData = 0;
    // The loop change may add or remove a point, so it comes before the edges and the box are
    // computed.
    m_edgeData.checkLoop();
    m_edgeData.executeRecomputeData();
    if (m_ownerActor)
        m_depth = m_ownerActor->getDepth();
    // The body's box is not computed here; PhysCollidable::updateAABB does it when it next runs
    // and finds this flag.
    if (m_physBody)
        m_physBody->m_recomputeAABB = 1;
    const vector<PolyLineEdge>& points = m_edgeData.m_edgeData;
    // The first point seeds the box, which keeps the origin out unless the points reach it.
    m_aabb = AABB(points[0].m_pos);
    for (u32 i = 1; i < points.size(); ++i)
        m_aabb.grow(points[i].m_pos);
}

bool PolyLine::isCollisionActive() const
{
    return m_physBody && m_physBody->m_inserted;
}

void PolyLine::clear()
{
    m_edgeData.m_edgeData.clear();
    m_edgeData.forceLoop(0);
    m_connection.reset();
}

void PolyLine::copyFrom(const PolyLine* other)
{
    if (!other || other == this)
        return;
    m_depth = other->m_depth;
    // This also copies the loop state, a pending loop request and the total length.
    m_edgeData = other->m_edgeData;
    m_aabb = other->m_aabb;
    m_querriedRecomputeData = other->m_querriedRecomputeData;
    if (m_physBody)
        m_physBody->m_recomputeAABB = 1;
}

void PolyLine::onStartDestroy()
{
    if (m_refUnregistered)
        return;
    if (m_reference.isValid())
        if (IdServer* server = IdServer::getptr())
            server->unregisterObject(m_reference);
    // Set even when there was nothing to unregister; the destructor then clears the reference
    // before the base class runs.
    m_refUnregistered = 1;
}

} // namespace QAN
