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

// Zones by direction (0 top, 1 right, 2 left, 3 bottom): the zone the edge
// before (Before) or after (Next) an edge of a zone has across an outward
// corner (corner angle above 0) or an inward one.
inline u32 zoneBefore(u32 zone, f32 cornerAngle)
{
    constexpr u32 out[4] = {2, 0, 3, 1};
    constexpr u32 in[4] = {1, 3, 0, 2};
    return cornerAngle > 0.f ? out[zone & 3u] : in[zone & 3u];
}
inline u32 zoneNext(u32 zone, f32 cornerAngle)
{
    constexpr u32 out[4] = {1, 3, 0, 2};
    constexpr u32 in[4] = {2, 0, 3, 1};
    return cornerAngle > 0.f ? out[zone & 3u] : in[zone & 3u];
}

} // namespace QAN::FriezeMath
