#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/physics/PolyLine.h"

namespace QAN
{

class AABB;

// 2D collision geometry: small data objects that can be cooked, report their
// validity and compute the box they cover while moving.
class PhysShape : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysShape, IRTTIObject)

public:
    PhysShape() = default;
    ~PhysShape() override;

    void Serialize(CSerializerObject*, u32) override {}
    virtual void SerializeImpl(CSerializerObject*, u32) {}
    // The box holding the shape at `pos` and at `prevPos`, both turned by
    // `angle` (radians) about the shape's origin.
    virtual void calculateAABB(const Vec2d& pos, const Vec2d& prevPos, f32 angle, AABB& box) const;
    virtual bool isValid() const { return false; }
};

class PhysShapeCircle : public PhysShape
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysShapeCircle, PhysShape)
    QAN_DECLARE_SERIALIZE_VIRTUAL()

public:
    IRTTIObject* CreateNewObject() const override;
    void calculateAABB(const Vec2d& pos, const Vec2d& prevPos, f32 angle, AABB& box) const override;
    bool isValid() const override { return m_radius > 0.f; }

    f32 m_radius = 0.f;
};

// A convex outline; edge i runs from point i to the next, the last back to
// the first. Normals, directions and lengths are derived from the points.
class PhysShapePolygon : public PhysShape
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysShapePolygon, PhysShape)
    QAN_DECLARE_SERIALIZE_VIRTUAL()

public:
    IRTTIObject* CreateNewObject() const override;
    void calculateAABB(const Vec2d& pos, const Vec2d& prevPos, f32 angle, AABB& box) const override;
    bool isValid() const override { return m_points.size() >= 2; }

    void buildEdges();
    // Builds the derived vectors when the data did not carry them.
    void postLoad();

    vector<Vec2d> m_points;
    vector<Vec2d> m_normals;
    vector<Vec2d> m_edges;
    vector<f32> m_distances;
    Vec2d m_center = Vec2d(0.f, 0.f);
    s32 m_flipped = 0;

protected:
    // The polygon part of the cooked form, shared with the box.
    void serializePolygon(CSerializerObject* serializer, u32 flags);
};

// A rectangle centred on the origin, made from its half-size.
class PhysShapeBox : public PhysShapePolygon
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysShapeBox, PhysShapePolygon)
    QAN_DECLARE_SERIALIZE_VIRTUAL()

public:
    IRTTIObject* CreateNewObject() const override;
    // Rebuilds the four points and the edges; the current extent changes nothing.
    void setExtent(const Vec2d& extent);
    void postLoad() { setExtent(m_extent); }

    Vec2d m_extent = Vec2d(0.f, 0.f);
};

// Collision along a polyline owned elsewhere; its box is the polyline's.
class PhysShapePolyline : public PhysShape
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysShapePolyline, PhysShape)
    QAN_DECLARE_SERIALIZE_VIRTUAL()

public:
    PhysShapePolyline() = default;
    IRTTIObject* CreateNewObject() const override;
    void calculateAABB(const Vec2d& pos, const Vec2d& prevPos, f32 angle, AABB& box) const override;
    bool isValid() const override { return m_poly != nullptr; }
    virtual void setPolyline(const PolyLine* poly) { m_poly = poly; }
    const PolyLine* getPolyline() const { return m_poly; }

    const PolyLine* m_poly = nullptr;
};

// A polyline shape that also keeps the polyline's previous state, so the
// box covers where the polyline was and is. The owner sets m_moved when the
// polyline changed; sync takes the new state as the previous one.
class PhysShapeMovingPolyline : public PhysShapePolyline
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysShapeMovingPolyline, PhysShapePolyline)
    QAN_DECLARE_SERIALIZE_VIRTUAL()

public:
    PhysShapeMovingPolyline() = default;
    explicit PhysShapeMovingPolyline(const PolyLine* poly);
    IRTTIObject* CreateNewObject() const override;
    void calculateAABB(const Vec2d& pos, const Vec2d& prevPos, f32 angle, AABB& box) const override;
    void setPolyline(const PolyLine* poly) override;
    void sync();

    PolyLine m_prevPoly;
    int m_moved = 0;
};

} // namespace QAN
