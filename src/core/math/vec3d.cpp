/*
 * Defines the shared constant vectors that the class declares: the three axes under two names
 * each, zero, one and two huge values.
 */
#include "core/math/vec3d.h"

namespace QAN
{

// Constant-initialised, so other static initialisers may use them.
constinit const Vec3d Vec3d::XAxis(1.0f, 0.0f, 0.0f);
constinit const Vec3d Vec3d::Right(1.0f, 0.0f, 0.0f);
constinit const Vec3d Vec3d::YAxis(0.0f, 1.0f, 0.0f);
constinit const Vec3d Vec3d::Up(0.0f, 1.0f, 0.0f);
constinit const Vec3d Vec3d::ZAxis(0.0f, 0.0f, 1.0f);
constinit const Vec3d Vec3d::Front(0.0f, 0.0f, 1.0f);
constinit const Vec3d Vec3d::Zero(0.0f, 0.0f, 0.0f);
constinit const Vec3d Vec3d::One(1.0f, 1.0f, 1.0f);
constinit const Vec3d Vec3d::Infinity(MTH_HUGE, MTH_HUGE, MTH_HUGE);
// Holds the same components as Infinity, so operator== cannot tell the two apart.
constinit const Vec3d Vec3d::Invalid(MTH_HUGE, MTH_HUGE, MTH_HUGE);

} // namespace QAN
