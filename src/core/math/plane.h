#pragma once

#include "core/math/vec3d.h"

namespace QAN
{

// Points p on the plane satisfy m_normal . p = m_constant.
class Plane
{
public:
    // The normal is left unset.
    Plane() : m_constant(0.0f) {}
    Plane(const Vec3d& normal, f32 constant) : m_normal(normal), m_constant(constant) {}

    // Plane through three points, normal (b - a) x (c - a) made unit length
    // (counter-clockwise points face the viewer). Collinear points give a zero
    // normal rather than NaNs.
    void computeFromPoints(const Vec3d& a, const Vec3d& b, const Vec3d& c);

    Vec3d m_normal;
    f32 m_constant;
};

} // namespace QAN
