/*
 * Evaluates a time-keyed 3D curve. A query folds the time into the loop length, searches for the
 * two keys around it, and lets the earlier key pick the formula that blends them. The X and XY
 * queries take the same path and keep only their own components. The search relies on the points
 * being in order of rising time.
 */
#include "core/math/spline.h"

#include "core/math/Bezier4.h"
#include "core/math/Mathf32.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

const Spline::SplinePoint Spline::s_emptySplinePoint;

namespace
{
f32 bezierCoord(f32 p0, f32 p1, f32 p2, f32 p3, f32 s)
{
    return getBezierPosition(p0, p1, p2, p3, s);
}

f32 component(const Vec3d& v, u32 k)
{
    return k == 0 ? v.m_x : (k == 1 ? v.m_y : v.m_z);
}

// Whole loops in t / L are odd (kept in float: huge times must not overflow
// an integer).
bool oddLoopCount(f32 t, f32 loop)
{
    // A ratio of 3.2 truncates to 3, and 3 - 2 * 1 = 1 is odd; 4 leaves 0. From 2^24 up, floats
    // hold only even whole numbers, so the answer is false.
    const f32 k = __builtin_truncf(t / loop);
    return k - 2.0f * __builtin_truncf(k * 0.5f) == 1.0f;
}
} // namespace

f32 getBezierY(const Vec2d& p0, const Vec2d& p1, const Vec2d& p2, const Vec2d& p3, f32 x)
{
    // Compared with the squared error, so x may be off by about 0.0032.
    constexpr f32 Tolerance = 1e-5f;
    f32 s = x;
    f32 e = bezierCoord(p0.m_x, p1.m_x, p2.m_x, p3.m_x, s) - x;
    if (e * e > Tolerance)
    {
        // Bisection needs the curve's x to rise with s. With x controls 0, 1, 1, 1 and x = 0.5,
        // the first guess gives 0.875, so the bracket is [0, 0.5]; s = 0.25 gives 0.578 and lowers
        // hi, then s = 0.125 gives 0.33 and raises lo.
        f32 lo = e >= 0.0f ? 0.0f : x;
        f32 hi = e >= 0.0f ? x : 1.0f;
        for (u32 i = 0; i < 20; ++i)
        {
            s = 0.5f * (lo + hi);
            e = bezierCoord(p0.m_x, p1.m_x, p2.m_x, p3.m_x, s) - x;
            if (e >= 0.0f)
                hi = s;
            else
                lo = s;
            if (e * e <= Tolerance)
                break;
        }
    }
    return bezierCoord(p0.m_y, p1.m_y, p2.m_y, p3.m_y, s);
}

// Only the counter restarts here: the copied points hold their old ids until postLoadForId numbers
// them again.
Spline::Spline(const Spline& other)
    : m_pointIdCounter(0), m_points(other.m_points), delta_t(other.delta_t), m_TimeLoopMode(other.m_TimeLoopMode),
      m_TimeLoop(other.m_TimeLoop)
{
}

Spline& Spline::operator=(const Spline& other)
{
    if (this != &other)
    {
        m_pointIdCounter = 0;
        m_points = other.m_points;
        delta_t = other.delta_t;
        m_TimeLoopMode = other.m_TimeLoopMode;
        m_TimeLoop = other.m_TimeLoop;
    }
    return *this;
}

void Spline::getPointsAtTime(f32 t, s32& i0, s32& i1) const
{
    const u32 n = m_points.size();
    if (n == 0)
    {
        i0 = i1 = -1;
        return;
    }
    if (n == 1)
    {
        i0 = i1 = 0;
        return;
    }
    if (n == 2)
    {
        // With two keys, a time equal to the last one still yields the pair (0, 1); with three or
        // more it yields the last index twice.
        if (t < getTimeAt(0))
            i0 = i1 = 0;
        else if (t <= getTimeAt(1))
        {
            i0 = 0;
            i1 = 1;
        }
        else
            i0 = i1 = 1;
        return;
    }
    const u32 last = n - 1;
    if (t >= getTimeAt(last))
    {
        i0 = i1 = static_cast<s32>(last);
        return;
    }
    if (t < getTimeAt(0))
    {
        i0 = i1 = 0;
        return;
    }
    u32 lo = 0;
    u32 hi = last;
    // With keys at 0, 1, 2, 3 and t = 2.5, mid = 1 fails on its upper key, so lo becomes 2 and the
    // next round returns (2, 3). An exact hit on a key may return the pair that ends there: t = 2
    // gives (1, 2). The cap of n rounds ends the search for a NaN time, which no pair can match.
    for (u32 round = 0; round < n; ++round)
    {
        const u32 mid = (lo + hi) / 2;
        const u32 j = mid + 1 < last ? mid + 1 : last;
        if (getTimeAt(mid) <= t)
        {
            if (t <= getTimeAt(j))
            {
                i0 = static_cast<s32>(mid);
                i1 = static_cast<s32>(j);
                return;
            }
            lo = j;
        }
        else
        {
            hi = mid;
        }
    }
    i0 = i1 = -1;
}

f32 Spline::loopTime(f32 t) const
{
    const f32 loop = m_TimeLoop;
    // Written as negations so that a NaN length or time also passes through unchanged. A time
    // equal to the length is not wrapped, so the end of the curve can be reached.
    if (!(loop > 0.0f) || !(t > loop))
        return t;
    if (m_TimeLoopMode == TimeLoop_Repeat)
        return f32_Modulo(t, loop);
    if (m_TimeLoopMode == TimeLoop_BackAndForth)
    {
        const f32 r = f32_Modulo(t, loop);
        // Odd passes run backwards: with length 2, time 2.5 has remainder 0.5 on pass 1 and maps
        // to 1.5.
        return oddLoopCount(t, loop) ? loop - r : r;
    }
    return t;
}

bool Spline::GetInterpolatedAtTime(f32 t, Vec3d& out) const
{
    t = loopTime(t);
    s32 i0, i1;
    getPointsAtTime(t, i0, i1);
    if (i0 < 0 || i1 < 0)
        return false;
    const SplinePoint& a = m_points[static_cast<u32>(i0)];
    const SplinePoint& b = m_points[static_cast<u32>(i1)];
    if (i0 == i1)
    {
        out = b.m_vp;
        return true;
    }
    const f32 t0 = a.m_time;
    const f32 t1 = b.m_time;
    f32 u = t - t0;
    if (u < 0.0f)
        u = 0.0f;
    const f32 dt = t1 - t0;
    // Two keys at the same time would divide by zero below; the later one wins.
    if (dt <= 0.0f)
    {
        out = b.m_vp;
        return true;
    }
    const f32 s = u / dt;
    const Vec3d& p0 = a.m_vp;
    const Vec3d& p1 = b.m_vp;
    switch (a.m_interp)
    {
    case interp_constant:
        // s is 1 when the time falls exactly on the later key, which must then show its own value
        // rather than the held one.
        out = s >= 1.0f ? p1 : p0;
        return true;
    case interp_linear:
        out = s >= 1.0f ? p1 : p0 + (p1 - p0) * s;
        return true;
    case interp_spline:
    {
        // The curve needs one more point on each side; at either end the end point stands in for
        // the absent neighbour. At s = 0.5 the four weights are -0.0625, 0.5625, 0.5625 and
        // -0.0625, which sum to 1.
        const s32 last = static_cast<s32>(m_points.size()) - 1;
        const s32 ip = i0 - 1 < 0 ? 0 : i0 - 1;
        const s32 in = i0 + 2 > last ? last : i0 + 2;
        const Vec3d& pp = m_points[static_cast<u32>(ip)].m_vp;
        const Vec3d& pn = m_points[static_cast<u32>(in)].m_vp;
        const f32 s2 = s * s;
        const f32 s3 = s2 * s;
        out = pp * (0.5f * (-s3 + 2.0f * s2 - s)) + p0 * (0.5f * (3.0f * s3 - 5.0f * s2 + 2.0f)) +
              p1 * (0.5f * (-3.0f * s3 + 4.0f * s2 + s)) + pn * (0.5f * (s3 - s2));
        return true;
    }
    case interp_bezier_standard:
        out = getBezierPosition(p0, p0 + a.m_normalOut, p1 - b.m_normalIn, p1, s);
        return true;
    case interp_bezier:
    {
        f32 c[3];
        for (u32 k = 0; k < 3; ++k)
        {
            // Each component has its own handle times, so each needs a separate solve.
            const f32 y0 = component(p0, k);
            const f32 y1 = component(p1, k);
            c[k] = getBezierY(Vec2d(t0, y0), Vec2d(t0 + component(a.m_normalOutTime, k), y0 + component(a.m_normalOut, k)),
                              Vec2d(t1 - component(b.m_normalInTime, k), y1 - component(b.m_normalIn, k)), Vec2d(t1, y1),
                              t);
        }
        out.set(c[0], c[1], c[2]);
        return true;
    }
    default:
        // An interpolation this code does not know (newer data): the output
        // keeps its value.
        return true;
    }
}

bool Spline::GetInterpolatedAtTimeX(f32 t, f32& x) const
{
    // Seeded with x so that an unknown interpolation leaves it untouched.
    Vec3d v(x, 0.0f, 0.0f);
    if (!GetInterpolatedAtTime(t, v))
        return false;
    x = v.m_x;
    return true;
}

bool Spline::GetInterpolatedAtTimeXY(f32 t, Vec2d& xy) const
{
    Vec3d v(xy.m_x, xy.m_y, 0.0f);
    if (!GetInterpolatedAtTime(t, v))
        return false;
    xy.set(v.m_x, v.m_y);
    return true;
}

void Spline::postLoadForId()
{
    // The counter is not reset, so a second call on three points hands out 3, 4, 5 after 0, 1, 2.
    for (u32 i = 0; i < m_points.size(); ++i)
        m_points[i].m_pointId = m_pointIdCounter++;
}


QAN_IMPLEMENT_SERIALIZE(Spline::SplinePoint)

void Spline::SplinePoint::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_vp);
    QAN_SERIALIZE_MEMBER(m_time);
    QAN_SERIALIZE_MEMBER(m_normalIn);
    QAN_SERIALIZE_MEMBER(m_normalInTime);
    QAN_SERIALIZE_MEMBER(m_normalOut);
    QAN_SERIALIZE_MEMBER(m_normalOutTime);
    int interp = static_cast<int>(m_interp);
    serializer->SerializeEnumBegin(nullptr, interp);
    if (serializer->m_properties & CSerializerObject::Property_DescribeEnums)
    {
        serializer->SerializeEnumVar(interp_linear, "interp_linear");
        serializer->SerializeEnumVar(interp_spline, "interp_spline");
        serializer->SerializeEnumVar(interp_bezier, "interp_bezier");
        serializer->SerializeEnumVar(interp_constant, "interp_constant");
        serializer->SerializeEnumVar(interp_bezier_standard, "interp_bezier_standard");
    }
    serializer->SerializeEnumEnd();
    // Writing leaves the member alone; only a read takes the value back from the int.
    if (serializer->isReading())
        m_interp = static_cast<Interpolation>(static_cast<u32>(interp));
}

QAN_IMPLEMENT_SERIALIZE(Spline)

void Spline::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_points);
    // Numbering has to follow the container, since the points must exist before they get ids.
    if ((flags & CSerializerObject::Flags_Template) &&
        !(serializer->m_properties & CSerializerObject::Property_NoPostLoad))
        postLoadForId();
    QAN_SERIALIZE_MEMBER(m_TimeLoopMode);
    QAN_SERIALIZE_MEMBER(m_TimeLoop);
}

} // namespace QAN
