#pragma once

#include "core/Types.h"

namespace QAN
{

// Point of the cubic Bezier curve with control points p0..p3 at parameter t.
template <typename T>
inline T getBezierPosition(const T& p0, const T& p1, const T& p2, const T& p3, f32 t)
{
    const f32 u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t);
}

// Derivative of getBezierPosition with respect to t, not normalised: its
// length is the speed at which the curve is run through at t.
template <typename T>
inline T getBezierTangent(const T& p0, const T& p1, const T& p2, const T& p3, f32 t)
{
    const f32 u = 1.0f - t;
    return ((p1 - p0) * (u * u) + (p2 - p1) * (2.0f * u * t) + (p3 - p2) * (t * t)) * 3.0f;
}

// One cubic segment.
template <typename T>
class Bezier4
{
public:
    Bezier4() = default;
    Bezier4(const T& p0, const T& p1, const T& p2, const T& p3) : m_p0(p0), m_p1(p1), m_p2(p2), m_p3(p3) {}

    T getPos(f32 t) const { return getBezierPosition(m_p0, m_p1, m_p2, m_p3, t); }
    T getTangent(f32 t) const { return getBezierTangent(m_p0, m_p1, m_p2, m_p3, t); }

    T m_p0{};
    T m_p1{};
    T m_p2{};
    T m_p3{};
};

} // namespace QAN
