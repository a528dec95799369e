#pragma once

#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

// 2D axis-aligned box, valid when min <= max on both axes.
class AABB
{
public:
    AABB() : m_Min(Vec2d::Zero), m_Max(Vec2d::Zero) {}
    explicit AABB(const Vec2d& p) : m_Min(p), m_Max(p) {}
    explicit AABB(const Vec3d& p) : m_Min(p.m_x, p.m_y), m_Max(p.m_x, p.m_y) {}
    // Corners taken as given, not reordered.
    AABB(const Vec2d& min, const Vec2d& max) : m_Min(min), m_Max(max) {}
    AABB(const AABB&) = default;
    AABB& operator=(const AABB&) = default;

    const Vec2d& getMin() const { return m_Min; }
    const Vec2d& getMax() const { return m_Max; }
    void setMin(const Vec2d& p) { m_Min = p; }
    void setMax(const Vec2d& p) { m_Max = p; }
    void setMin(const Vec3d& p) { m_Min.set(p.m_x, p.m_y); }
    void setMax(const Vec3d& p) { m_Max.set(p.m_x, p.m_y); }

    // An empty box that the first grow() replaces by what it grows by.
    void invalidate()
    {
        m_Min.set(MTH_HUGE, MTH_HUGE);
        m_Max.set(-MTH_HUGE, -MTH_HUGE);
    }
    bool isValid() const { return m_Min.m_x <= m_Max.m_x && m_Min.m_y <= m_Max.m_y; }

    void grow(const Vec2d& p)
    {
        Vec2d::Min(&m_Min, &p, &m_Min);
        Vec2d::Max(&m_Max, &p, &m_Max);
    }
    void grow(const Vec3d& p) { grow(Vec2d(p.m_x, p.m_y)); }
    // Neither box's validity is tested.
    void grow(const AABB& box)
    {
        Vec2d::Min(&m_Min, &box.m_Min, &m_Min);
        Vec2d::Max(&m_Max, &box.m_Max, &m_Max);
    }

    // Edges included.
    bool contains(const Vec2d& p) const
    {
        return m_Min.m_x <= p.m_x && m_Min.m_y <= p.m_y && m_Max.m_x >= p.m_x && m_Max.m_y >= p.m_y;
    }
    bool contains(const Vec3d& p) const { return contains(Vec2d(p.m_x, p.m_y)); }

    Vec2d getCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vec2d getSize() const { return m_Max - m_Min; }
    f32 getWidth() const { return m_Max.m_x - m_Min.m_x; }
    f32 getHeight() const { return m_Max.m_y - m_Min.m_y; }

    void Translate(const Vec2d& v)
    {
        m_Min += v;
        m_Max += v;
    }
    // Keeps the size.
    void moveCenter(const Vec2d& c);
    // Componentwise scale about the origin; a negative factor swaps that
    // axis' bounds so the box stays valid.
    void Scale(const Vec2d& v);
    void ScaleFromCenter(const Vec2d& v);
    // The box becomes the bounding box of its four corners turned about the
    // origin (or the pivot).
    void Rotate(f32 angle);
    void RotateAround(f32 angle, const Vec2d& pivot);
    void Rotate(f32 angle, bool aroundCenter);
    // World box into the local frame at pos, turned by angle and scaled by
    // scale. A zero scale component flattens that axis to 0; a negative one
    // leaves that axis reversed (min > max).
    void transformGlobalToLocal(const Vec2d& pos, const Vec2d& scale, f32 angle);

    bool operator==(const AABB& b) const { return m_Min == b.m_Min && m_Max == b.m_Max; }
    bool operator!=(const AABB& b) const { return m_Min != b.m_Min || m_Max != b.m_Max; }

    // Object group of m_Min, then m_Max.
    QAN_DECLARE_SERIALIZE()

    Vec2d m_Min;
    Vec2d m_Max;
};

} // namespace QAN
