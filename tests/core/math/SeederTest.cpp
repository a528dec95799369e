#include "core/math/Seeder.h"

#include <gtest/gtest.h>

using namespace QAN;

TEST(Seeder, StepsAndBoundedDraws)
{
    Seeder first(1);
    EXPECT_EQ(first.GetU32(), 1015568748u);

    // Equal bounds give the bound without a draw: the next value is the
    // same as on an untouched generator.
    Seeder a(7), b(7);
    EXPECT_EQ(a.GetU32(42, 42), 42u);
    EXPECT_EQ(a.GetU32(), b.GetU32());

    // A draw is min + next mod (max - min + 1), both ends reachable.
    struct Case
    {
        u32 min, max;
    };
    const Case cases[] = {{0, 0}, {0, 1}, {5, 25}, {100, 102}, {0, 0xFFFFFFFEu}};
    for (const Case& c : cases)
    {
        Seeder draws(12345), reference(12345);
        bool sawMin = false, sawMax = false;
        for (int i = 0; i < 2000; ++i)
        {
            const u32 value = draws.GetU32(c.min, c.max);
            if (c.min != c.max)
            {
                EXPECT_EQ(value, c.min + reference.GetU32() % (c.max - c.min + 1u)) << c.min << ".." << c.max;
            }
            ASSERT_GE(value, c.min);
            ASSERT_LE(value, c.max);
            sawMin |= value == c.min;
            sawMax |= value == c.max;
        }
        if (u64(c.max) - c.min < 100)
        {
            EXPECT_TRUE(sawMin && sawMax) << c.min << ".." << c.max;
        }
    }

    // The whole 32-bit range cannot be taken modulo 2^32: it gives the state.
    Seeder full(99), state(99);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(full.GetU32(0, 0xFFFFFFFFu), state.GetU32());
}

TEST(Seeder, FloatsResetAndUnseededDraws)
{
    // The top 23 bits of the state as a mantissa: 1013904223 >> 9.
    Seeder zero(0);
    EXPECT_EQ(zero.GetFloat(), 1980281.0f / 8388608.0f);
    zero.GetU32();
    zero.Reset();
    EXPECT_EQ(zero.m_value, 0u);
    EXPECT_EQ(zero.GetFloat(), 1980281.0f / 8388608.0f) << "Reset replays the draws";

    // A state whose top 23 bits are all set is the largest float below 1;
    // a 24-bit division would round it up to 1.
    Seeder top(0);
    top.m_value = (0xFFFFFFFFu - 1013904223u) * 4276115653u; // 1664525^-1 mod 2^32
    ASSERT_EQ(Seeder(top.m_value).GetU32(), 0xFFFFFFFFu);
    EXPECT_EQ(top.GetFloat(), 1.0f - 1.0f / 8388608.0f);
    Seeder many(3);
    for (int i = 0; i < 20000; ++i)
    {
        const f32 f = many.GetFloat(-2.0f, 6.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LT(f, 6.0f);
    }

    struct Case
    {
        u32 min, max, lowest, highest;
    };
    // max itself is never drawn; equal bounds give min.
    const Case cases[] = {{0, 1, 0, 0}, {0, 9, 0, 8}, {5, 5, 5, 5}, {100, 4100, 100, 4099}};
    for (const Case& c : cases)
    {
        u32 low = 0xFFFFFFFFu, high = 0;
        for (int i = 0; i < 40000; ++i)
        {
            const u32 v = Seeder::GetUnseededU32(c.min, c.max);
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
        EXPECT_EQ(low, c.lowest) << c.min << ".." << c.max;
        EXPECT_EQ(high, c.highest) << c.min << ".." << c.max;
    }
}
