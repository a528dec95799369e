#include "engine/animation/Easing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace QAN;

namespace
{

// Every curve at five times against the Python model kept beside this test.
TEST(Easing, AllCurvesMatchTheModel)
{
    const std::string command = std::string("python3 ") + QK_SOURCE_DIR + "/tests/engine/animation/easing_reference.py";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int type = 0;
    double t = 0, expected = 0;
    u32 rows = 0;
    while (std::fscanf(pipe, "%d %lf %lf", &type, &t, &expected) == 3)
    {
        ASSERT_LT(type, int(Easing::Count));
        const f32 got = Easing::Functor(Easing::Type(type))(f32(t), 0.5f, 2.f, 1.f);
        EXPECT_NEAR(got, expected, 1e-6) << "curve " << type << " at t = " << t;
        ++rows;
    }
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(rows, 29u * 5u);
}

TEST(Easing, KnownValuesAndTableOrder)
{
    struct Row
    {
        Easing::Type type;
        f32 t;
        f32 expected;
    };
    const Row rows[] = {
            {Easing::QuadOut, 0.5f, 0.75f},       {Easing::QuadIn, 0.5f, 0.25f},
            {Easing::CubicInOut, 0.5f, 0.5f},     {Easing::BounceOut, 0.5f, 0.765625f},
            {Easing::BackIn, 0.5f, -0.0876975f},  {Easing::Step, 0.9f, 0.f},
            {Easing::Linear, 0.25f, 0.25f},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(Easing::Functor(row.type)(row.t, 0.f, 1.f, 1.f), row.expected, 1e-5) << row.type;

    // Bounce comes before Elastic in the numbering.
    EXPECT_EQ(Easing::Functor(Easing::Type(14))(0.3f, 0.f, 1.f, 1.f), EasingFunctions::BounceIn(0.3f, 0.f, 1.f, 1.f));
    EXPECT_EQ(Easing::Functor(Easing::Type(17))(0.3f, 0.f, 1.f, 1.f), EasingFunctions::ElasticIn(0.3f, 0.f, 1.f, 1.f));
    EXPECT_NE(EasingFunctions::BounceIn(0.3f, 0.f, 1.f, 1.f), EasingFunctions::ElasticIn(0.3f, 0.f, 1.f, 1.f));
    // Numbers past the table are Linear, not a call through nothing.
    EXPECT_EQ(Easing::sanitize(29), Easing::Linear);
    EXPECT_EQ(Easing::Functor(Easing::Type(1000))(0.25f, 0.f, 1.f, 1.f), 0.25f);
}

TEST(Easing, ElasticEndsAreExact)
{
    // With a begin and change whose sum is not representable by the curve's
    // sine, only an exact end test lands on b and b + c.
    for (auto curve : {EasingFunctions::ElasticIn, EasingFunctions::ElasticOut, EasingFunctions::ElasticInOut})
    {
        EXPECT_EQ(curve(0.f, 0.3f, 0.7f, 2.f), 0.3f);
        EXPECT_EQ(curve(2.f, 0.3f, 0.7f, 2.f), 0.3f + 0.7f);
    }
}

} // namespace
