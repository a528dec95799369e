/*
 * Defines the shared constant vectors and measures signed angles; getAngle is the oriented angle
 * taken from XAxis.
 */
#include "core/math/vec2d.h"

#include <cmath>

namespace QAN
{

// Constant-initialised, so other static initialisers may use them.
constinit const Vec2d Vec2d::XAxis(1.0f, 0.0f);
constinit const Vec2d Vec2d::Right(1.0f, 0.0f);
constinit const Vec2d Vec2d::YAxis(0.0f, 1.0f);
constinit const Vec2d Vec2d::Up(0.0f, 1.0f);
constinit const Vec2d Vec2d::Zero(0.0f, 0.0f);
constinit const Vec2d Vec2d::One(1.0f, 1.0f);
constinit const Vec2d Vec2d::Infinity(MTH_HUGE, MTH_HUGE);

f32 Vec2d::getOrientedAngle(const Vec2d& v) const
{
    // These are the cross and dot products; both scale with the lengths, so neither vector must be
    // unit: (1, 0) to (0, 2) gives atan2(2, 0), a quarter turn.
    const f32 y = getPerpendicular().dot(v);
    const f32 x = dot(v);
    return static_cast<f32>(std::atan2(static_cast<f64>(y), static_cast<f64>(x)));
}

f32 Vec2d::getAngle() const
{
    return XAxis.getOrientedAngle(*this);
}

} // namespace QAN
