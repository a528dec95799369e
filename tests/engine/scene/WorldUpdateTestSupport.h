#pragma once

// Frusta made of axis-aligned planes, shared by the spatial tree and world
// update tests.

#include "core/math/plane.h"
#include "engine/display/FrustumDesc.h"

namespace QANWorldUpdateTest
{

// Inside: x in [x0, x1], y in [y0, y1], z >= z0 (the fifth plane; no far one).
inline QAN::FrustumDesc boxFrustum(f32 x0, f32 x1, f32 y0, f32 y1, f32 z0)
{
    QAN::FrustumDesc desc;
    desc.m_frustumPlanes[0] = QAN::Plane(QAN::Vec3d(-1.0f, 0.0f, 0.0f), -x0);
    desc.m_frustumPlanes[1] = QAN::Plane(QAN::Vec3d(1.0f, 0.0f, 0.0f), x1);
    desc.m_frustumPlanes[2] = QAN::Plane(QAN::Vec3d(0.0f, 1.0f, 0.0f), y1);
    desc.m_frustumPlanes[3] = QAN::Plane(QAN::Vec3d(0.0f, -1.0f, 0.0f), -y0);
    desc.m_frustumPlanes[4] = QAN::Plane(QAN::Vec3d(0.0f, 0.0f, -1.0f), -z0);
    return desc;
}

inline QAN::AABB3d box(f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1)
{
    return QAN::AABB3d(QAN::Vec3d(x0, y0, z0), QAN::Vec3d(x1, y1, z1));
}

} // namespace QANWorldUpdateTest
