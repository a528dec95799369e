#pragma once

#include "core/math/vec2d.h"

#include <cmath>

namespace QAN::FriezeMath
{

// Exact lengths and directions for the frieze builders: corner tests compare
// single floats exactly, so no estimate is used.
inline f32 length(const Vec2d& v)
{
    const f32 sq = v.sqrnorm();
    return sq > 0.f ? std::sqrt(sq) : 0.f;
}

// (0, 0) for vectors of squared length 1e-10 or less, and for those too
// long to measure.
inline Vec2d normalized(const Vec2d& v)
{
    const f32 sq = v.sqrnorm();
    if (!(sq > 1e-10f) || !std::isfinite(sq))
        return Vec2d(0.f, 0.f);
    const f32 inv = 1.f / std::sqrt(sq);
    return Vec2d(v.m_x * inv, v.m_y * inv);
}

} // namespace QAN::FriezeMath
