/*
 * Moves, scales and turns a 2D box in place by rewriting its two corners. The Rotate overloads and
 * transformGlobalToLocal all end in RotateAround, while ScaleFromCenter combines moveCenter and
 * Scale. Each turn refits an axis-aligned box, so turning back need not restore the old one.
 */
#include "core/boundingvolume/AABB.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

void AABB::moveCenter(const Vec2d& c)
{
    const Vec2d half = (m_Max - m_Min) * 0.5f;
    m_Min = c - half;
    m_Max = c + half;
}

void AABB::Scale(const Vec2d& v)
{
    m_Min *= v;
    m_Max *= v;
    // Example: x from 1 to 2 scaled by -1 gives -1 to -2, swapped to -2 to -1.
    if (m_Max.m_x < m_Min.m_x)
    {
        const f32 t = m_Min.m_x;
        m_Min.m_x = m_Max.m_x;
        m_Max.m_x = t;
    }
    if (m_Max.m_y < m_Min.m_y)
    {
        const f32 t = m_Min.m_y;
        m_Min.m_y = m_Max.m_y;
        m_Max.m_y = t;
    }
}

void AABB::ScaleFromCenter(const Vec2d& v)
{
    const Vec2d c = getCenter();
    // Scale works about the origin, so the box is centred there first and put back after.
    moveCenter(Vec2d::Zero);
    Scale(v);
    moveCenter(c);
}

void AABB::RotateAround(f32 angle, const Vec2d& pivot)
{
    Vec2d cs;
    Vec2d::CosSin(&cs, angle);
    const Vec2d corners[4] = {
        Vec2d(m_Min.m_x, m_Min.m_y),
        Vec2d(m_Min.m_x, m_Max.m_y),
        Vec2d(m_Max.m_x, m_Min.m_y),
        Vec2d(m_Max.m_x, m_Max.m_y),
    };
    // Starting from a turned corner, not zero, keeps the origin from stretching the bounds.
    Vec2d lo = corners[0].RotateAroundCS(pivot, cs);
    Vec2d hi = lo;
    for (u32 i = 1; i < 4; ++i)
    {
        const Vec2d p = corners[i].RotateAroundCS(pivot, cs);
        Vec2d::Min(&lo, &p, &lo);
        Vec2d::Max(&hi, &p, &hi);
    }
    m_Min = lo;
    m_Max = hi;
}

void AABB::Rotate(f32 angle)
{
    RotateAround(angle, Vec2d::Zero);
}

void AABB::Rotate(f32 angle, bool aroundCenter)
{
    if (aroundCenter)
        RotateAround(angle, getCenter());
    else
        Rotate(angle);
}

void AABB::transformGlobalToLocal(const Vec2d& pos, const Vec2d& scale, f32 angle)
{
    // Undoes scale, turn, translate in reverse order: shift, turn back, then divide.
    m_Min -= pos;
    m_Max -= pos;
    Rotate(-angle);
    if (scale.m_x != 0.0f)
    {
        m_Min.m_x /= scale.m_x;
        m_Max.m_x /= scale.m_x;
    }
    else
    {
        m_Min.m_x = 0.0f;
        m_Max.m_x = 0.0f;
    }
    if (scale.m_y != 0.0f)
    {
        m_Min.m_y /= scale.m_y;
        m_Max.m_y /= scale.m_y;
    }
    else
    {
        m_Min.m_y = 0.0f;
        m_Max.m_y = 0.0f;
    }
}


QAN_IMPLEMENT_SERIALIZE(AABB)

void AABB::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_Min);
    QAN_SERIALIZE_MEMBER(m_Max);
}

} // namespace QAN
