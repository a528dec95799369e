#include "core/math/MathTools.h"
#include "core/math/Mathf32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace QAN;

namespace
{
const f32 NaN = std::numeric_limits<f32>::quiet_NaN();
} // namespace

TEST(Mathf32, SelectTreatsNaNAsNegativeAndMinusZeroAsPositive)
{
    EXPECT_EQ(f32_Sel(0.0f, 1.0f, 2.0f), 1.0f);
    EXPECT_EQ(f32_Sel(-0.0f, 1.0f, 2.0f), 1.0f);
    EXPECT_EQ(f32_Sel(-1e-30f, 1.0f, 2.0f), 2.0f);
    EXPECT_EQ(f32_Sel(NaN, 1.0f, 2.0f), 2.0f);
    EXPECT_EQ(f32_Sign(0.0f), 1.0f);
    EXPECT_EQ(f32_Sign(-3.0f), -1.0f);
    EXPECT_EQ(f32_Sign(NaN), -1.0f);
}

TEST(Mathf32, MinMaxClamp)
{
    struct Case
    {
        f32 x, lo, hi, clamped;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, 0.5f},
        {-2.0f, 0.0f, 1.0f, 0.0f},
        {7.0f, 0.0f, 1.0f, 1.0f},
        {0.5f, 2.0f, 1.0f, 1.0f}, // lo > hi: hi wins
        {NaN, -1.0f, 1.0f, -1.0f}, // NaN selects lo
    };
    for (const Case& c : cases)
        EXPECT_EQ(f32_Clamp(c.x, c.lo, c.hi), c.clamped) << c.x << " in [" << c.lo << ", " << c.hi << "]";
    EXPECT_EQ(f32_Min(3.0f, -4.0f), -4.0f);
    EXPECT_EQ(f32_Max(3.0f, -4.0f), 3.0f);
    EXPECT_EQ(f32_Min(-4.0f, 3.0f), -4.0f);
    EXPECT_EQ(f32_Max(-4.0f, 3.0f), 3.0f);
    EXPECT_EQ(f32_LerpClamp(10.0f, 20.0f, 1.5f), 20.0f);
    EXPECT_EQ(f32_LerpClamp(10.0f, 20.0f, -1.0f), 10.0f);
    EXPECT_EQ(f32_Lerp(10.0f, 20.0f, 0.25f), 12.5f);
}

TEST(Mathf32, RoundingModuloAndArcCosine)
{
    EXPECT_EQ(f32_Round(2.5f), 3.0f);
    EXPECT_EQ(f32_Round(-2.5f), -2.0f);
    EXPECT_EQ(f32_Floor(-0.5f), -1.0f);

    struct Case
    {
        f32 x, m, expected;
    };
    const Case cases[] = {
        {-MTH_2PI, MTH_2PI, 0.0f},
        {MTH_2PI, MTH_2PI, 0.0f},
        {-1.0f, MTH_2PI, MTH_2PI - 1.0f},
        {7.5f, 2.0f, 1.5f},
        {-7.5f, 2.0f, 0.5f},
        {0.0f, 3.0f, 0.0f},
        {5.5f, 2.0f, 1.5f},
        {-0.5f, 2.0f, 1.5f},
        {4.0f, 2.0f, 0.0f},
        {-2.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(f32_Modulo(c.x, c.m), c.expected, 1e-6f) << c.x << " mod " << c.m;

    EXPECT_EQ(f32_ACos(1.5f), 0.0f);
    EXPECT_EQ(f32_ACos(-2.0f), MTH_PI);
    EXPECT_NEAR(f32_ACos(0.0f), MTH_PIBY2, 1e-7f);
}

// The reciprocal square root is the host's estimate plus one Newton step, so
// only its precision is fixed, not its bits.
TEST(Mathf32, SquareRootsToEstimatePrecision)
{
    for (f32 x : {1e-30f, 1e-6f, 0.25f, 1.0f, 2.0f, 3.0f, 10.0f, 12345.678f, 1e20f})
    {
        const f64 exact = 1.0 / std::sqrt(static_cast<f64>(x));
        EXPECT_NEAR(f32_InvSqrt(x) / exact, 1.0, 1e-6) << x;
        EXPECT_NEAR(f32_Sqrt(x) / std::sqrt(static_cast<f64>(x)), 1.0, 1e-6) << x;
    }
    EXPECT_EQ(f32_Sqrt(0.0f), 0.0f);
    EXPECT_FALSE(std::isfinite(f32_InvSqrt(0.0f)));
    EXPECT_EQ(f32_Inv(4.0f), 0.25f);
}

TEST(Mathf32, AccurateSineCosineMatchLibraryOnAnyAngle)
{
    // The polynomials are good to a few float ulps. Negative angles are
    // folded through w = x + 2pi, which costs about one ulp of 2pi, and large
    // angles add the error of the float 2pi once per turn.
    for (f32 x = -40.0f; x <= 40.0f; x += 0.00731f)
    {
        const f32 tol = 6e-7f + 2e-7f * f32_Abs(x) / MTH_2PI;
        EXPECT_NEAR(f32_Sin(x), std::sin(static_cast<f64>(x)), tol) << x;
        EXPECT_NEAR(f32_Cos(x), std::cos(static_cast<f64>(x)), tol) << x;
        f32 c, s;
        CosSin_0_2pi_a(x, &c, &s);
        EXPECT_NEAR(s, std::sin(static_cast<f64>(x)), tol) << x;
        EXPECT_NEAR(c, std::cos(static_cast<f64>(x)), tol) << x;
    }
    EXPECT_NEAR(f32_Sin(-MTH_PIBY2), -1.0f, 1e-6f);
    EXPECT_NEAR(f32_Cos(7.0f * MTH_PI), -1.0f, 1e-6f);
    EXPECT_EQ(f32_Sin(0.0f), 0.0f);
    EXPECT_EQ(f32_Cos(0.0f), 1.0f);
}

TEST(Mathf32, FastSineCosineStayWithinTheirPolynomialError)
{
    f32 worstSin = 0.0f;
    f32 worstCos = 0.0f;
    for (f32 x = -20.0f; x <= 20.0f; x += 0.00377f)
    {
        f32 c, s;
        CosSin_0_2pi_f(x, &c, &s);
        worstSin = f32_Max(worstSin, f32_Abs(s - static_cast<f32>(std::sin(static_cast<f64>(x)))));
        worstCos = f32_Max(worstCos, f32_Abs(c - static_cast<f32>(std::cos(static_cast<f64>(x)))));
    }
    // Worst errors of the short polynomials on [0, pi/2] are 1.64e-4 (sine)
    // and 1.19e-3 (cosine, near 1.37). Reaching that order also tells them
    // apart from the accurate pair.
    EXPECT_LT(worstSin, 1.7e-4f);
    EXPECT_LT(worstCos, 1.2e-3f);
    EXPECT_GT(worstSin, 1.5e-4f);
    EXPECT_GT(worstCos, 1.1e-3f);
}

TEST(Mathf32, ShortestAngleDelta)
{
    struct Case
    {
        f32 from, to, delta;
    };
    const Case cases[] = {
        {3.0f, -3.0f, 2.0f * MTH_PI - 6.0f}, // across the half turn
        {0.0f, MTH_PI, MTH_PI},              // a half turn is +pi
        {-7.0f, -3.0f, -2.2831853f},
        {0.5f, 0.25f, -0.25f},
        {0.0f, 3.0f * MTH_2PI + 0.5f, 0.5f},
        {-MTH_PI, 0.0f, MTH_PI},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(getShortestAngleDelta(c.from, c.to), c.delta, 2e-6f) << c.from << " -> " << c.to;
}

TEST(Mathf32, AngleConstants)
{
    EXPECT_EQ(Angle().m_value, 0.0f);
    EXPECT_EQ(AngleAmount().m_value, 0.0f);
    EXPECT_EQ(Angle::Zero.m_value, 0.0f);
    EXPECT_EQ(Angle::Angle360.m_value, MTH_2PI);
    EXPECT_EQ(Angle::Angle180.m_value, MTH_PI);
}
