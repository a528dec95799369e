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
