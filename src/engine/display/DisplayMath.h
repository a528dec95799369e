#pragma once

#include "core/math/vec3d.h"

// Vector helpers the camera, the frustums and the adapter's matrix builders
// share.

namespace QAN
{

inline Vec3d displayCross(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.m_y * b.m_z - a.m_z * b.m_y, a.m_z * b.m_x - a.m_x * b.m_z, a.m_x * b.m_y - a.m_y * b.m_x);
}

// Unit vector by the refined reciprocal square root; zero stays zero.
inline Vec3d displayNormalized(Vec3d v)
{
    return v.normalize();
}

} // namespace QAN
