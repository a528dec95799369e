/*
 * Checks Vec2d, Vec3d and Plane against values worked out by hand. Exact equality is used mainly
 * where the arithmetic has representable results, and a tolerance where normalisation or
 * trigonometry rounds. The tests share no mutable state; near2 and near3 just add both vectors to
 * the failure message.
 */
#include "core/math/plane.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"

#include <gtest/gtest.h>

#include <limits>

using namespace QAN;

namespace
{
// Normalisation uses the refined reciprocal-square-root estimate.
constexpr f32 EstimateTol = 1e-6f;
const f32 NaN = std::numeric_limits<f32>::quiet_NaN();
const f32 Inf = std::numeric_limits<f32>::infinity();

::testing::AssertionResult near2(const Vec2d& a, const Vec2d& b, f32 eps)
{
    if (a.IsEqual(b, eps))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.m_x << ", " << a.m_y << ") vs (" << b.m_x << ", " << b.m_y << ")";
}

::testing::AssertionResult near3(const Vec3d& a, const Vec3d& b, f32 eps)
{
    if (a.IsEqual(b, eps))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.m_x << ", " << a.m_y << ", " << a.m_z << ") vs (" << b.m_x << ", "
                                         << b.m_y << ", " << b.m_z << ")";
}
} // namespace

TEST(Vec2d, NormalizeCollapsesTinyVectorsToZero)
{
    struct Case
    {
        Vec2d in, out;
    };
    // (1e-5, 1e-5) has squared length 2e-10, small but above the threshold, so it still becomes a
    // unit vector.
    const Case cases[] = {
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{-5.0f, 0.0f}, {-1.0f, 0.0f}},
        {{1e-6f, 0.0f}, {0.0f, 0.0f}}, // squared length 1e-12 under the threshold
        {{1e-5f, 1e-5f}, {0.70710678f, 0.70710678f}},
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Vec2d v = c.in;
        EXPECT_EQ(&v.normalize(), &v);
        EXPECT_TRUE(near2(v, c.out, EstimateTol));
    }
}

TEST(Vec3d, NormalizeKeepsOnlyExactZero)
{
    Vec3d tiny(1e-6f, 0.0f, 0.0f);
    // There is no such threshold here: the same length of 1e-6 that collapses in Vec2d gives a
    // unit vector.
    EXPECT_TRUE(near3(tiny.normalize(), Vec3d(1.0f, 0.0f, 0.0f), EstimateTol));
    Vec3d zero = Vec3d::Zero;
    EXPECT_EQ(zero.normalize(), Vec3d::Zero);
    Vec3d v(2.0f, -3.0f, 6.0f);
    EXPECT_TRUE(near3(v.normalize(), Vec3d(2.0f / 7.0f, -3.0f / 7.0f, 6.0f / 7.0f), EstimateTol));
    EXPECT_NEAR(v.norm(), 1.0f, EstimateTol);
}

TEST(Vec2d, AnglesAreCounterClockwiseWithYUp)
{
    EXPECT_NEAR(Vec2d(0.0f, 1.0f).getAngle(), MTH_PIBY2, 1e-7f);
    EXPECT_NEAR(Vec2d(-1.0f, 0.0f).getAngle(), MTH_PI, 1e-7f);
    // The angle runs from the object to the argument, clockwise being negative. Lengths do not
    // matter, as the next case with lengths 2 and 3 shows.
    EXPECT_NEAR(Vec2d(1.0f, 0.0f).getOrientedAngle(Vec2d(0.0f, -1.0f)), -MTH_PIBY2, 1e-7f);
    EXPECT_NEAR(Vec2d(0.0f, 2.0f).getOrientedAngle(Vec2d(-3.0f, 0.0f)), MTH_PIBY2, 1e-7f);
    EXPECT_EQ(Vec2d(1.0f, 0.0f).getPerpendicular(), Vec2d(0.0f, 1.0f));
    EXPECT_TRUE(near2(Vec2d(1.0f, 0.0f).Rotate(MTH_PIBY2), Vec2d(0.0f, 1.0f), 1e-6f));
    EXPECT_TRUE(near2(Vec2d(2.0f, 1.0f).Rotate(-MTH_PI), Vec2d(-2.0f, -1.0f), 1e-6f));
    // Quarter turn about (1, 1): (2, 1) goes to (1, 2).
    Vec2d cs;
    Vec2d::CosSin(&cs, MTH_PIBY2);
    // cs holds (cos, sin), here about (0, 1). The offset (1, 0) from the centre turns to (0, 1),
    // and adding the centre back gives (1, 2).
    EXPECT_TRUE(near2(Vec2d(2.0f, 1.0f).RotateAroundCS(Vec2d(1.0f, 1.0f), cs), Vec2d(1.0f, 2.0f), 1e-6f));
    Vec2d fast;
    Vec2d::CosSinOpt(&fast, 0.3f);
    // The fast form is an approximation, so it gets a much wider tolerance than CosSin.
    EXPECT_TRUE(near2(fast, Vec2d(0.9553365f, 0.2955202f), 1.2e-3f));
}

TEST(Vec2d, SelectsFollowTheSignOfTheDifference)
{
    const Vec2d a(1.0f, -2.0f);
    const Vec2d b(0.0f, 5.0f);
    Vec2d out;
    Vec2d::Min(&out, &a, &b);
    EXPECT_EQ(out, Vec2d(0.0f, -2.0f));
    Vec2d::Max(&out, &a, &b);
    EXPECT_EQ(out, Vec2d(1.0f, 5.0f));
    // The second argument is the selector: its positive x takes x from the third argument, its
    // negative y takes y from the fourth.
    Vec2d::Sel(&out, &a, &a, &b);
    EXPECT_EQ(out, Vec2d(1.0f, 5.0f));

    // The output may alias an input.
    Vec2d c = a;
    // The y that wins, -2, comes from the vector being written, so it must be read before it is
    // overwritten.
    Vec2d::Min(&c, &b, &c);
    EXPECT_EQ(c, Vec2d(0.0f, -2.0f));
    Vec2d d(3.0f, 4.0f);
    Vec2d::SwapXY(&d, &d);
    EXPECT_EQ(d, Vec2d(4.0f, 3.0f));
    Vec2d::MergeYY(&d, &a, &b);
    EXPECT_EQ(d, Vec2d(-2.0f, 5.0f));
    Vec2d::MulXAdd(&d, &a, &Vec2d::One, &b); // a * 1 + b
    EXPECT_EQ(d, Vec2d(1.0f, 3.0f));
    Vec2d::MulAdd(&d, &a, &a, &b);
    EXPECT_EQ(d, Vec2d(1.0f, 9.0f));
}

TEST(Vec2d, ArithmeticAndComparison)
{
    const Vec2d a(1.0f, -2.0f);
    EXPECT_EQ(a + Vec2d(1.0f, 1.0f), Vec2d(2.0f, -1.0f));
    EXPECT_EQ(a * Vec2d(3.0f, 2.0f), Vec2d(3.0f, -4.0f));
    EXPECT_EQ(a / Vec2d(2.0f, 4.0f), Vec2d(0.5f, -0.5f));
    EXPECT_EQ(a / 4.0f, Vec2d(0.25f, -0.5f));
    EXPECT_EQ(-a, Vec2d(-1.0f, 2.0f));
    EXPECT_EQ(a.abs(), Vec2d(1.0f, 2.0f));
    EXPECT_EQ(a.dot(Vec2d(4.0f, 1.0f)), 2.0f);
    // The error of the estimate is relative, so the tolerance grows with the length.
    EXPECT_NEAR(Vec2d(3.0f, 4.0f).norm(), 5.0f, 5.0f * EstimateTol);
    // The operators compare exactly, while IsEqual takes a tolerance.
    EXPECT_NE(a, Vec2d(1.0f, -2.000001f));
    EXPECT_TRUE(a.IsEqual(Vec2d(1.0f, -2.000001f), 1e-5f));
    EXPECT_EQ(a.to3d(7.0f), Vec3d(1.0f, -2.0f, 7.0f));
    // Infinity is the largest finite f32, not the IEEE infinity.
    EXPECT_EQ(Vec2d::Infinity.m_x, std::numeric_limits<f32>::max());
}

TEST(Vec3d, ValidityAndConstants)
{
    // isValid rejects NaN but accepts infinities. It also accepts Vec3d::Invalid, so it cannot be
    // used to detect that constant.
    EXPECT_TRUE(Vec3d(Inf, -Inf, 0.0f).isValid());
    EXPECT_FALSE(Vec3d(0.0f, 0.0f, NaN).isValid());
    EXPECT_TRUE(Vec3d::Invalid.isValid());
    EXPECT_EQ(Vec3d::Front, Vec3d(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Vec3d(1.0f, 2.0f, 3.0f) * Vec3d(2.0f, 2.0f, 2.0f), Vec3d(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(Vec3d(1.0f, 2.0f, 4.0f) / 4.0f, Vec3d(0.25f, 0.5f, 1.0f));
}

TEST(Plane, ComputeFromPoints)
{
    Plane p;
    // The normal points along (p1 - p0) x (p2 - p0), so points listed counter-clockwise seen from
    // +z give +z.
    p.computeFromPoints(Vec3d(0.0f, 0.0f, 0.0f), Vec3d(1.0f, 0.0f, 0.0f), Vec3d(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(near3(p.m_normal, Vec3d(0.0f, 0.0f, 1.0f), EstimateTol));
    EXPECT_EQ(p.m_constant, 0.0f);

    // Raised to z = 2 and listed clockwise: the normal flips, constant -2.
    p.computeFromPoints(Vec3d(0.0f, 0.0f, 2.0f), Vec3d(0.0f, 3.0f, 2.0f), Vec3d(3.0f, 0.0f, 2.0f));
    EXPECT_TRUE(near3(p.m_normal, Vec3d(0.0f, 0.0f, -1.0f), EstimateTol));
    // The constant is the dot product of the normal with a point of the plane: (0, 0, -1) . (0, 0,
    // 2) = -2. Points on the plane therefore satisfy n . p = constant, not n . p + constant = 0.
    EXPECT_NEAR(p.m_constant, -2.0f, 2e-6f);

    // Points on one line have a zero cross product, which leaves no direction to normalise. The
    // plane comes out with a zero normal, and that is how a caller can recognise the case.
    p.computeFromPoints(Vec3d(0.0f, 0.0f, 0.0f), Vec3d(1.0f, 1.0f, 1.0f), Vec3d(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(p.m_normal, Vec3d::Zero);
    EXPECT_EQ(p.m_constant, 0.0f);
}
