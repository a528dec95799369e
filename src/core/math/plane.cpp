/*
 * Derives a plane from three points with a cross product, normalising only a non-zero result, so
 * collinear points leave both normal and constant at zero.
 */
#include "core/math/plane.h"

namespace QAN
{

void Plane::computeFromPoints(const Vec3d& a, const Vec3d& b, const Vec3d& c)
{
    const Vec3d u = b - a;
    const Vec3d v = c - a;
    Vec3d n(u.m_y * v.m_z - u.m_z * v.m_y, u.m_z * v.m_x - u.m_x * v.m_z, u.m_x * v.m_y - u.m_y * v.m_x);
    const f32 sq = n.dot(n);
    if (sq == 0.0f)
        n.clear();
    else
        n *= f32_InvSqrt(sq);
    m_normal = n;
    m_constant = n.dot(a);
}

} // namespace QAN
