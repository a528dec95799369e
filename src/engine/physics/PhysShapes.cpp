/*
 * Computes the boxes that 2D collision shapes cover while moving, and serializes the shapes.
 * Circles and polygons are placed at both the previous and the current position, while polyline
 * shapes take the box their PolyLine keeps. A polygon's directions, normals and lengths derive
 * from m_points, so buildEdges has to run after the points change; loading runs it only when the
 * data brought no edges. The moving polyline holds its own copy of the earlier state, which sync
 * replaces.
 */
#include "engine/physics/PhysShapes.h"

#include "core/boundingvolume/AABB.h"
#include "core/math/Mathf32.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <new>

namespace QAN
{

namespace PhysShapesImpl
{
// Edges shorter than this (squared) get no direction, normal or length.
constexpr f32 kMinSquaredEdge = 1e-10f;

// The cosine is in x and the sine in y: with (0, 1), a quarter turn, the point (1, 0) goes to (0,
// 1).
Vec2d rotated(const Vec2d& v, const Vec2d& cosSin)
{
    return Vec2d(v.m_x * cosSin.m_x - v.m_y * cosSin.m_y, v.m_x * cosSin.m_y + v.m_y * cosSin.m_x);
}

bool isLoading(const CSerializerObject* serializer, u32 flags)
{
    // One of the flags asks for post-load work, but the serializer's properties can still turn it
    // off.
    return (flags & (CSerializerObject::Flags_Template | 0x01u)) != 0 &&
           !(serializer->m_properties & CSerializerObject::Property_NoPostLoad);
}
} // namespace PhysShapesImpl

PhysShape::~PhysShape() = default;

void PhysShape::calculateAABB(const Vec2d& pos, const Vec2d&, f32, AABB& box) const
{
    box = AABB(pos);
}

QAN_IMPLEMENT_SERIALIZE(PhysShapeCircle)

void PhysShapeCircle::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_radius);
}

IRTTIObject* PhysShapeCircle::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) PhysShapeCircle();
}

void PhysShapeCircle::calculateAABB(const Vec2d& pos, const Vec2d& prevPos, f32, AABB& box) const
{
    // The box of the two centres is widened by the radius on every side: radius 1 moving from (0,
    // 0) to (3, 0) gives (-1, -1) to (4, 1).
    box = AABB(pos);
    box.grow(prevPos);
    const Vec2d r(m_radius, m_radius);
    box.setMin(box.getMin() - r);
    box.setMax(box.getMax() + r);
}

QAN_IMPLEMENT_SERIALIZE(PhysShapePolygon)

void PhysShapePolygon::serializePolygon(CSerializerObject* serializer, u32 flags)
{
    const bool loading = PhysShapesImpl::isLoading(serializer, flags);
    // postLoad takes an empty m_edges to mean that the data carried no derived vectors. Edges left
    // from an earlier use of the object would stop it from rebuilding them for the new points.
    if (loading)
        m_edges.clear();
    QAN_SERIALIZE_CONTAINER(m_points);
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_BinaryData))
    {
        QAN_SERIALIZE_CONTAINER(m_normals);
        QAN_SERIALIZE_CONTAINER(m_edges);
        QAN_SERIALIZE_CONTAINER(m_distances);
    }
}

void PhysShapePolygon::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    serializePolygon(serializer, flags);
    if (PhysShapesImpl::isLoading(serializer, flags))
        postLoad();
}

IRTTIObject* PhysShapePolygon::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) PhysShapePolygon();
}

void PhysShapePolygon::postLoad()
{
    if (m_edges.empty())
        buildEdges();
}

void PhysShapePolygon::buildEdges()
{
    const u32 n = m_points.size();
    m_edges.resize(n);
    m_normals.resize(n);
    m_distances.resize(n);
    m_center = Vec2d(0.f, 0.f);
    for (u32 i = 0; i < n; ++i)
    {
        // The index wraps to 0 after the last point, so n points give n edges.
        const Vec2d d = m_points[i + 1 < n ? i + 1 : 0] - m_points[i];
        const f32 squared = d.sqrnorm();
        if (squared > PhysShapesImpl::kMinSquaredEdge)
        {
            const f32 length = f32_Sqrt(squared);
            m_distances[i] = length;
            m_edges[i] = Vec2d(d.m_x / length, d.m_y / length);
            // The normal is the direction turned a quarter turn counter-clockwise: an edge of (3,
            // 4) has length 5, direction (0.6, 0.8) and normal (-0.8, 0.6).
            m_normals[i] = Vec2d(-m_edges[i].m_y, m_edges[i].m_x);
        }
        else
        {
            // Dividing by a length at or near zero would give unusable directions, so coinciding
            // points get zero vectors instead.
            m_distances[i] = 0.f;
            m_edges[i] = Vec2d(0.f, 0.f);
            m_normals[i] = Vec2d(0.f, 0.f);
        }
        m_center = m_center + m_points[i];
    }
    // The centre is the mean of the points, not the centroid of the area.
    if (n > 0)
        m_center = Vec2d(m_center.m_x / f32(n), m_center.m_y / f32(n));
}

void PhysShapePolygon::calculateAABB(const Vec2d& pos, const Vec2d& prevPos, f32 angle, AABB& box) const
{
    const bool moved = !(pos == prevPos);
    if (m_points.empty())
    {
        box = AABB(pos);
        if (moved)
            box.grow(prevPos);
        return;
    }
    // The box of the placed points only: the origin is not part of the
    // shape unless one of its points is.
    Vec2d cosSin;
    Vec2d::CosSin(&cosSin, angle);
    for (u32 i = 0; i < m_points.size(); ++i)
    {
        const Vec2d p = PhysShapesImpl::rotated(m_points[i], cosSin);
        if (i == 0)
            box = AABB(p + pos);
        else
            box.grow(p + pos);
        // Without movement the second placement would only repeat the same points.
        if (moved)
            box.grow(p + prevPos);
    }
}

QAN_IMPLEMENT_SERIALIZE(PhysShapeBox)

void PhysShapeBox::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    serializePolygon(serializer, flags);
    const bool loading = PhysShapesImpl::isLoading(serializer, flags);
    if (loading)
        PhysShapePolygon::postLoad();
    QAN_SERIALIZE_MEMBER(m_extent);
    if (loading)
        postLoad();
}

IRTTIObject* PhysShapeBox::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) PhysShapeBox();
}

void PhysShapeBox::setExtent(const Vec2d& extent)
{
    if (extent == m_extent)
        return;
    m_extent = extent;
    m_points.clear();
    // This order makes the normals point outwards: for extent (2, 1) the first edge runs up the
    // left side from (-2, -1) to (-2, 1), and its normal is (-1, 0).
    m_points.push_back(Vec2d(-extent.m_x, -extent.m_y));
    m_points.push_back(Vec2d(-extent.m_x, extent.m_y));
    m_points.push_back(Vec2d(extent.m_x, extent.m_y));
    m_points.push_back(Vec2d(extent.m_x, -extent.m_y));
    buildEdges();
}

QAN_IMPLEMENT_SERIALIZE(PhysShapePolyline)

// The polyline is not part of the cooked shape: its owner links it.
void PhysShapePolyline::SerializeImpl(CSerializerObject*, u32) {}

IRTTIObject* PhysShapePolyline::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) PhysShapePolyline();
}

void PhysShapePolyline::calculateAABB(const Vec2d& pos, const Vec2d&, f32, AABB& box) const
{
    // The polyline's box is used as it stands, without adding the position or angle; the position
    // counts only when no polyline is linked.
    box = m_poly ? m_poly->m_aabb : AABB(pos);
}

QAN_IMPLEMENT_SERIALIZE(PhysShapeMovingPolyline)

void PhysShapeMovingPolyline::SerializeImpl(CSerializerObject*, u32) {}

PhysShapeMovingPolyline::PhysShapeMovingPolyline(const PolyLine* poly)
{
    setPolyline(poly);
}

IRTTIObject* PhysShapeMovingPolyline::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) PhysShapeMovingPolyline();
}

void PhysShapeMovingPolyline::calculateAABB(const Vec2d& pos, const Vec2d& prevPos, f32 angle, AABB& box) const
{
    PhysShapePolyline::calculateAABB(pos, prevPos, angle, box);
    if (m_poly)
        box.grow(m_prevPoly.m_aabb);
}

void PhysShapeMovingPolyline::setPolyline(const PolyLine* poly)
{
    m_poly = poly;
    // copyFrom ignores null, so unlinking leaves the old copy in place; calculateAABB reads it
    // only while a polyline is linked.
    m_prevPoly.copyFrom(poly);
    m_moved = 0;
}

void PhysShapeMovingPolyline::sync()
{
    if (!m_moved)
        return;
    // From here on the box no longer covers the earlier state, so sync belongs after the last use
    // of the swept box.
    m_prevPoly.copyFrom(m_poly);
    m_moved = 0;
}

} // namespace QAN
