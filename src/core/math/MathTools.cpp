/*
 * Arc cosine with clamped input, the shortest signed turn between two angles, and crossings of 2D
 * lines and segments. The crossing routines solve a0 + t * d1 = b0 + u * d2, dividing by the cross
 * product of the two directions. When they return false, their outputs are left unwritten.
 */
#include "core/math/MathTools.h"

#include "core/math/Mathf32.h"
#include "core/math/vec2d.h"

#include <cmath>

namespace QAN
{

// constinit forces compile-time initialisation, so static initialisers elsewhere can read these
// constants.
constinit const Angle Angle::Zero(0.0f);
constinit const Angle Angle::Angle360(MTH_2PI);
constinit const Angle Angle::Angle180(MTH_PI);

f32 f32_ACos(f32 x)
{
    if (x > 1.0f)
        return 0.0f;
    if (x < -1.0f)
        return MTH_PI;
    return std::acos(x);
}

namespace
{
// Brings an angle into (-pi, pi].
f32 canonicalAngle(f32 a)
{
    if (a > -MTH_PI && a < MTH_PI)
        return a;
    // Modulo gives [0, 2pi), then anything above pi drops a full turn: 3pi/2 becomes -pi/2.
    // Exactly -pi comes out as +pi.
    a = f32_Modulo(a, MTH_2PI);
    if (a > MTH_PI)
        a = -(MTH_2PI - a);
    return a;
}

// Shared by the three intersection routines: false for parallel lines,
// otherwise the reciprocal of the denominator.
bool lineDenominatorInverse(const Vec2d& d1, const Vec2d& d2, f32& inv)
{
    const f32 denominator = d1.m_x * d2.m_y - d1.m_y * d2.m_x;
    if (denominator == 0.0f)
        return false;
    inv = 1.0f / denominator;
    return true;
}
} // namespace

f32 getShortestAngleDelta(f32 from, f32 to)
{
    // The difference of two folded angles can approach a full turn, hence the outer fold: from 3
    // to -3 gives -6, then about +0.283.
    return canonicalAngle(canonicalAngle(to) - canonicalAngle(from));
}

bool Segment_Segment(const Vec2d& a0, const Vec2d& a1, const Vec2d& b0, const Vec2d& b1, Vec2d& hit, f32* t)
{
    const Vec2d d1 = a1 - a0;
    const Vec2d d2 = b1 - b0;
    f32 inv;
    if (!lineDenominatorInverse(d1, d2, inv))
        return false;
    // For (0,0)-(2,0) against (1,-1)-(1,1) the denominator is 4, ta and tb are both 0.5, and hit
    // is (1,0).
    const f32 ta = inv * ((a0.m_y - b0.m_y) * d2.m_x - (a0.m_x - b0.m_x) * d2.m_y);
    if (ta < 0.0f || ta > 1.0f)
        return false;
    const f32 tb = inv * ((a0.m_y - b0.m_y) * d1.m_x - (a0.m_x - b0.m_x) * d1.m_y);
    if (tb < 0.0f || tb > 1.0f)
        return false;
    hit.set(a0.m_x + ta * d1.m_x, a0.m_y + ta * d1.m_y);
    if (t)
        *t = ta;
    return true;
}

bool intersectionLineLineCoeff(const Vec2d& a0, const Vec2d& a1, const Vec2d& b0, const Vec2d& b1, f32& t)
{
    const Vec2d d1 = a1 - a0;
    const Vec2d d2 = b1 - b0;
    f32 inv;
    if (!lineDenominatorInverse(d1, d2, inv))
        return false;
    t = inv * ((a0.m_y - b0.m_y) * d2.m_x - (a0.m_x - b0.m_x) * d2.m_y);
    return true;
}

bool intersectionLineLine(const Vec2d& a0, const Vec2d& a1, const Vec2d& b0, const Vec2d& b1, Vec2d& hit)
{
    f32 t;
    if (!intersectionLineLineCoeff(a0, a1, b0, b1, t))
        return false;
    const Vec2d d1 = a1 - a0;
    hit.set(a0.m_x + t * d1.m_x, a0.m_y + t * d1.m_y);
    return true;
}

} // namespace QAN
