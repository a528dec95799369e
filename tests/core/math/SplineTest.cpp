#include "core/math/spline.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{
Spline::SplinePoint point(f32 time, const Vec3d& value, Spline::Interpolation interp = Spline::interp_linear)
{
    Spline::SplinePoint p;
    p.m_time = time;
    p.m_vp = value;
    p.m_interp = interp;
    return p;
}

Vec3d at(const Spline& s, f32 t)
{
    Vec3d out(-99.0f, -99.0f, -99.0f);
    EXPECT_TRUE(s.GetInterpolatedAtTime(t, out)) << t;
    return out;
}

// Values equal to their time on x, so evaluations show the time used.
Spline ramp(u32 mode, f32 loop)
{
    Spline s;
    s.m_points.push_back(point(0.0f, Vec3d(0.0f, 0.0f, 0.0f)));
    s.m_points.push_back(point(4.0f, Vec3d(4.0f, 8.0f, -4.0f)));
    s.m_TimeLoopMode = mode;
    s.m_TimeLoop = loop;
    return s;
}
} // namespace

TEST(Spline, EmptySplineFailsAndLeavesTheOutputAlone)
{
    const Spline s;
    Vec3d out(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(s.GetInterpolatedAtTime(0.5f, out));
    EXPECT_EQ(out, Vec3d(1.0f, 2.0f, 3.0f));
    f32 x = 7.0f;
    EXPECT_FALSE(s.GetInterpolatedAtTimeX(0.5f, x));
    EXPECT_EQ(x, 7.0f);
    s32 i0 = 0, i1 = 0;
    s.getPointsAtTime(1.0f, i0, i1);
    EXPECT_EQ(i0, -1);
    EXPECT_EQ(i1, -1);
}

TEST(Spline, PointsAroundATime)
{
    Spline s;
    for (f32 t : {0.0f, 1.0f, 2.0f, 5.0f, 5.0f, 9.0f})
        s.m_points.push_back(point(t, Vec3d(t, 0.0f, 0.0f)));
    struct Case
    {
        f32 t;
        s32 i0, i1;
    };
    const Case cases[] = {
        {-1.0f, 0, 0}, {0.0f, 0, 1}, {0.5f, 0, 1}, {1.0f, 1, 2}, {1.5f, 1, 2},
        {3.0f, 2, 3},  {7.0f, 4, 5}, {9.0f, 5, 5}, {12.0f, 5, 5},
    };
    for (const Case& c : cases)
    {
        s32 i0 = -7, i1 = -7;
        s.getPointsAtTime(c.t, i0, i1);
        EXPECT_EQ(i0, c.i0) << c.t;
        EXPECT_EQ(i1, c.i1) << c.t;
    }
    // At the doubled time 5 the segment has no length: the later point wins.
    EXPECT_EQ(at(s, 5.0f).m_x, 5.0f);
}

TEST(Spline, OneAndTwoPointSplinesHoldTheirEnds)
{
    Spline one;
    one.m_points.push_back(point(3.0f, Vec3d(1.0f, 2.0f, 3.0f)));
    for (f32 t : {-10.0f, 3.0f, 100.0f})
        EXPECT_EQ(at(one, t), Vec3d(1.0f, 2.0f, 3.0f));

    Spline two;
    two.m_points.push_back(point(0.0f, Vec3d(0.0f, 0.0f, 0.0f)));
    two.m_points.push_back(point(1.0f, Vec3d(5.0f, 5.0f, 5.0f)));
    EXPECT_EQ(at(two, 2.0f), Vec3d(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(at(two, -1.0f), Vec3d(0.0f, 0.0f, 0.0f));
}

TEST(Spline, LinearAndConstantSegments)
{
    Spline s;
    s.m_points.push_back(point(0.0f, Vec3d(0.0f, 0.0f, 0.0f)));
    s.m_points.push_back(point(2.0f, Vec3d(10.0f, -10.0f, 4.0f), Spline::interp_constant));
    s.m_points.push_back(point(3.0f, Vec3d(20.0f, 0.0f, 0.0f)));
    EXPECT_EQ(at(s, 0.5f), Vec3d(2.5f, -2.5f, 1.0f));
    EXPECT_EQ(at(s, 2.0f), Vec3d(10.0f, -10.0f, 4.0f));
    EXPECT_EQ(at(s, 2.99f), Vec3d(10.0f, -10.0f, 4.0f));
    EXPECT_EQ(at(s, 3.0f), Vec3d(20.0f, 0.0f, 0.0f));

    f32 x = 0.0f;
    Vec2d xy;
    EXPECT_TRUE(s.GetInterpolatedAtTimeX(1.0f, x));
    EXPECT_EQ(x, 5.0f);
    EXPECT_TRUE(s.GetInterpolatedAtTimeXY(1.0f, xy));
    EXPECT_EQ(xy, Vec2d(5.0f, -5.0f));

    // An interpolation this code does not know leaves the output as it was.
    s.m_points[0].m_interp = static_cast<Spline::Interpolation>(7);
    Vec3d out(1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(s.GetInterpolatedAtTime(1.0f, out));
    EXPECT_EQ(out, Vec3d(1.0f, 1.0f, 1.0f));
}

TEST(Spline, TimeLooping)
{
    struct Case
    {
        u32 mode;
        f32 t;
        f32 evaluatedAt;
    };
    const Case cases[] = {
        {Spline::TimeLoop_Repeat, 5.0f, 1.0f},       {Spline::TimeLoop_Repeat, 8.0f, 0.0f},
        {Spline::TimeLoop_Repeat, 3.0f, 3.0f},       {Spline::TimeLoop_Repeat, 4.0f, 4.0f}, // not past the loop
        {Spline::TimeLoop_BackAndForth, 5.0f, 3.0f}, {Spline::TimeLoop_BackAndForth, 9.0f, 1.0f},
        {Spline::TimeLoop_BackAndForth, 8.0f, 0.0f}, {Spline::TimeLoop_BackAndForth, 12.0f, 4.0f},
        {Spline::TimeLoop_None, 5.0f, 4.0f},         {7, 5.0f, 4.0f}, // unknown modes do not loop
    };
    for (const Case& c : cases)
    {
        const Spline s = ramp(c.mode, 4.0f);
        EXPECT_EQ(at(s, c.t).m_x, c.evaluatedAt) << "mode " << c.mode << " t " << c.t;
    }
    // Looping needs a positive length.
    EXPECT_EQ(at(ramp(Spline::TimeLoop_Repeat, 0.0f), 5.0f).m_x, 4.0f);
}

TEST(Spline, CatmullRomPassesThroughItsPoints)
{
    Spline s;
    const f32 ys[] = {0.0f, 3.0f, -1.0f, 4.0f, 2.0f};
    for (u32 i = 0; i < 5; ++i)
        s.m_points.push_back(point(static_cast<f32>(i), Vec3d(static_cast<f32>(i), ys[i], 0.0f), Spline::interp_spline));
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(at(s, static_cast<f32>(i)), s.m_points[i].m_vp) << i;
    // Middle of an inner segment: the classic weights -1/16, 9/16, 9/16, -1/16.
    EXPECT_NEAR(at(s, 1.5f).m_y, (-0.0f + 9.0f * 3.0f + 9.0f * -1.0f - 4.0f) / 16.0f, 1e-6f);
    // First segment: the missing neighbour before it is the first point.
    EXPECT_NEAR(at(s, 0.5f).m_y, (-0.0f + 9.0f * 0.0f + 9.0f * 3.0f - 1.0f * -1.0f) / 16.0f, 1e-6f);
    // Last segment: the missing neighbour after it is the last point.
    EXPECT_NEAR(at(s, 3.5f).m_y, (1.0f + 9.0f * 4.0f + 9.0f * 2.0f - 2.0f) / 16.0f, 1e-6f);
}

TEST(Spline, BezierSegments)
{
    // Standard form: control values P0 + out and P1 - in, in the parameter.
    Spline s;
    Spline::SplinePoint p0 = point(0.0f, Vec3d(0.0f, 0.0f, 0.0f), Spline::interp_bezier_standard);
    p0.m_normalOut = Vec3d(0.0f, 3.0f, 0.0f);
    Spline::SplinePoint p1 = point(2.0f, Vec3d(3.0f, 0.0f, 0.0f));
    p1.m_normalIn = Vec3d(0.0f, -3.0f, 0.0f);
    s.m_points.push_back(p0);
    s.m_points.push_back(p1);
    // Time 1 is s = 0.5, where the Bernstein weights are 1/8, 3/8, 3/8, 1/8.
    EXPECT_TRUE(at(s, 1.0f).IsEqual(Vec3d(1.5f, 2.25f, 0.0f), 1e-6f));

    // Time-value form on a unit segment with linear timing: each component
    // follows its own (time, value) curve, solved for the time.
    Spline b;
    Spline::SplinePoint q0 = point(0.0f, Vec3d(0.0f, 1.0f, 0.0f), Spline::interp_bezier);
    q0.m_normalOut = Vec3d(1.0f / 3.0f, 0.0f, 0.0f);
    q0.m_normalOutTime = Vec3d(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);
    Spline::SplinePoint q1 = point(1.0f, Vec3d(1.0f, 1.0f, 2.0f));
    q1.m_normalIn = Vec3d(1.0f / 3.0f, 0.0f, 0.0f);
    q1.m_normalInTime = Vec3d(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);
    b.m_points.push_back(q0);
    b.m_points.push_back(q1);
    const Vec3d mid = at(b, 0.5f);
    EXPECT_NEAR(mid.m_x, 0.5f, 1e-5f); // a straight line
    EXPECT_NEAR(mid.m_y, 1.0f, 1e-5f); // flat
    EXPECT_NEAR(mid.m_z, 1.0f, 1e-5f); // flat ends: an S through the middle
    EXPECT_LT(at(b, 0.25f).m_z, 0.5f);
}

TEST(Spline, BezierYSolvesForX)
{
    // x(s) = s^3 with y = s: y at x is the cube root of x, to the bisection's
    // tolerance on x (e^2 <= 1e-5).
    const Vec2d p0(0.0f, 0.0f), p1(0.0f, 1.0f / 3.0f), p2(0.0f, 2.0f / 3.0f), p3(1.0f, 1.0f);
    for (f32 x : {0.0f, 0.1f, 0.3f, 0.7f, 1.0f})
    {
        const f32 y = getBezierY(p0, p1, p2, p3, x);
        EXPECT_NEAR(y * y * y, x, 3.2e-3f) << x;
    }
}

TEST(Spline, CopiesRestartIdsAndIdsFollowPointOrder)
{
    Spline s = ramp(Spline::TimeLoop_Repeat, 4.0f);
    s.postLoadForId();
    EXPECT_EQ(s.m_points[0].m_pointId, 0u);
    EXPECT_EQ(s.m_points[1].m_pointId, 1u);
    EXPECT_EQ(s.m_pointIdCounter, 2u);

    Spline copy(s);
    EXPECT_EQ(copy.m_pointIdCounter, 0u);
    EXPECT_EQ(copy.m_points.size(), 2u);
    EXPECT_EQ(copy.m_TimeLoopMode, static_cast<u32>(Spline::TimeLoop_Repeat));
    copy.postLoadForId();
    EXPECT_EQ(copy.m_points[1].m_pointId, 1u);

    EXPECT_EQ(Spline::s_emptySplinePoint.m_pointId, 0xFFFFFFFFu);
    EXPECT_EQ(Spline::s_emptySplinePoint.m_normalInTime, Vec3d::One);
    EXPECT_EQ(Spline::s_emptySplinePoint.m_interp, Spline::interp_linear);
}
