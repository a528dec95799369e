#pragma once

#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

// y of the 2D cubic Bezier curve p0..p3 where its x equals x, found by
// bisection on the curve parameter starting from x itself (callers pass x in
// the curve's own parameter range).
f32 getBezierY(const Vec2d& p0, const Vec2d& p1, const Vec2d& p2, const Vec2d& p3, f32 x);

// Time-keyed 3D curve. Each point chooses how the segment after it is
// interpolated; time may repeat or run back and forth over a loop length.
class Spline
{
public:
    enum Interpolation : u32
    {
        interp_linear = 0,
        interp_spline = 1, // Catmull-Rom
        interp_bezier = 2, // per-component Bezier in (time, value)
        interp_constant = 3,
        interp_bezier_standard = 4, // Bezier in the segment's parameter
        align_0 = 0x0FFFFFFF,
    };

    enum TimeLoopMode : u32
    {
        TimeLoop_None = 0,
        TimeLoop_Repeat = 1,
        TimeLoop_BackAndForth = 2,
    };

    struct SplinePoint
    {
        Vec3d m_vp{0.0f, 0.0f, 0.0f};
        // Control value before the point is m_vp - m_normalIn.
        Vec3d m_normalIn{0.0f, 0.0f, 0.0f};
        // Per component, the time offset of that incoming control point.
        Vec3d m_normalInTime{1.0f, 1.0f, 1.0f};
        // Control value after the point is m_vp + m_normalOut.
        Vec3d m_normalOut{0.0f, 0.0f, 0.0f};
        Vec3d m_normalOutTime{1.0f, 1.0f, 1.0f};
        f32 m_time = 0.0f;
        Interpolation m_interp = interp_linear;
        u32 m_pointId = 0xFFFFFFFFu;

        // Value, time, the four control values, the interpolation (s32);
        // the id is given after loading, never stored.
        QAN_DECLARE_SERIALIZE()
    };

    static const SplinePoint s_emptySplinePoint;

    Spline() = default;
    // Copies points and timing; ids restart at 0 in the copy.
    Spline(const Spline& other);
    Spline& operator=(const Spline& other);

    u32 GetNumPoints() const { return m_points.size(); }
    // The caller keeps i below the point count.
    const SplinePoint& GetNthPoint(u32 i) const { return m_points[i]; }
    f32 getTimeAt(u32 i) const { return m_points[i].m_time; }
    Interpolation getInterpAt(u32 i) const { return m_points[i].m_interp; }

    // Indices of the points around time t (both the same before the first
    // and after the last point); (-1, -1) when there is no such pair, as for
    // an empty spline.
    void getPointsAtTime(f32 t, s32& i0, s32& i1) const;

    // Value at time t; false, with out untouched, when no point pair exists.
    bool GetInterpolatedAtTime(f32 t, Vec3d& out) const;
    bool GetInterpolatedAtTimeX(f32 t, f32& x) const;
    bool GetInterpolatedAtTimeXY(f32 t, Vec2d& xy) const;

    // Hands every point, in order, the next id of the counter.
    void postLoadForId();

    // The points, then the loop mode (u32) and length; a template read gives
    // the points their ids.
    QAN_DECLARE_SERIALIZE()

    u32 m_pointIdCounter = 0;
    vector<SplinePoint> m_points;
    f32 delta_t = 0.0f;
    u32 m_TimeLoopMode = TimeLoop_None;
    f32 m_TimeLoop = 0.0f;

private:
    f32 loopTime(f32 t) const;
};

} // namespace QAN
