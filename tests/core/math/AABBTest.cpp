/*
 * Checks a 2D box as it grows, answers point queries, moves, scales, rotates and converts into a
 * local frame. Boxes are changed in place and compared with bounds worked out by hand, so later
 * expectations in a test start from what earlier calls left behind. Plain arithmetic is compared
 * exactly, while results that pass through a rotation go to nearBox with a small tolerance.
 */
#include "core/boundingvolume/AABB.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{
::testing::AssertionResult nearBox(const AABB& a, const AABB& b, f32 eps)
{
    if (a.m_Min.IsEqual(b.m_Min, eps) && a.m_Max.IsEqual(b.m_Max, eps))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.m_Min.m_x << ", " << a.m_Min.m_y << ")-(" << a.m_Max.m_x << ", "
                                         << a.m_Max.m_y << ") vs (" << b.m_Min.m_x << ", " << b.m_Min.m_y << ")-("
                                         << b.m_Max.m_x << ", " << b.m_Max.m_y << ")";
}
} // namespace

TEST(AABB, InvalidatedBoxBecomesWhatItGrowsBy)
{
    AABB box;
    EXPECT_TRUE(box.isValid()); // one point at the origin
    EXPECT_EQ(box.getSize(), Vec2d::Zero);

    // The invalid state is min at +MTH_HUGE and max at -MTH_HUGE, so the first real point replaces
    // both corners without a special case. Growing by another invalid box must leave these values
    // untouched.
    box.invalidate();
    EXPECT_FALSE(box.isValid());
    AABB other;
    other.invalidate();
    box.grow(other);
    EXPECT_FALSE(box.isValid());
    EXPECT_EQ(box.m_Min, Vec2d(MTH_HUGE, MTH_HUGE));
    EXPECT_EQ(box.m_Max, Vec2d(-MTH_HUGE, -MTH_HUGE));

    box.grow(Vec2d(2.0f, -1.0f));
    EXPECT_EQ(box, AABB(Vec2d(2.0f, -1.0f)));
    // Only x and y of a Vec3d count; the 99 must not show up anywhere.
    box.grow(Vec3d(-1.0f, 3.0f, 99.0f));
    EXPECT_EQ(box, AABB(Vec2d(-1.0f, -1.0f), Vec2d(2.0f, 3.0f)));
    box.grow(AABB(Vec2d(0.0f, -5.0f), Vec2d(1.0f, 0.0f)));
    EXPECT_EQ(box, AABB(Vec2d(-1.0f, -5.0f), Vec2d(2.0f, 3.0f)));
    EXPECT_EQ(box.getWidth(), 3.0f);
    EXPECT_EQ(box.getHeight(), 8.0f);
    EXPECT_EQ(box.getCenter(), Vec2d(0.5f, -1.0f));
}

TEST(AABB, ContainsIncludesEdgesAndCorners)
{
    const AABB box(Vec2d(0.0f, 0.0f), Vec2d(2.0f, 1.0f));
    struct Case
    {
        Vec2d p;
        bool inside;
    };
    const Case cases[] = {
        {{1.0f, 0.5f}, true},  {{0.0f, 0.5f}, true},   {{2.0f, 1.0f}, true},   {{0.0f, 0.0f}, true},
        {{2.001f, 0.5f}, false}, {{1.0f, -0.001f}, false}, {{-1.0f, 2.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.contains(c.p), c.inside) << c.p.m_x << ", " << c.p.m_y;
    EXPECT_TRUE(box.contains(Vec3d(1.0f, 1.0f, -50.0f)));
}

TEST(AABB, MoveScaleAndTranslate)
{
    AABB box(Vec2d(1.0f, 1.0f), Vec2d(3.0f, 2.0f));
    // The negative factor turns x from 1..3 into -1..-3, and the corners must be put back in order
    // to give -3..-1.
    box.Scale(Vec2d(-1.0f, 2.0f));
    EXPECT_EQ(box, AABB(Vec2d(-3.0f, 2.0f), Vec2d(-1.0f, 4.0f)));

    box.moveCenter(Vec2d(10.0f, 10.0f));
    EXPECT_EQ(box, AABB(Vec2d(9.0f, 9.0f), Vec2d(11.0f, 11.0f)));

    // The centre (10, 10) stays put while the half size (1, 1) becomes (2, 0.5).
    box.ScaleFromCenter(Vec2d(2.0f, 0.5f));
    EXPECT_EQ(box, AABB(Vec2d(8.0f, 9.5f), Vec2d(12.0f, 10.5f)));

    box.Translate(Vec2d(-8.0f, 1.0f));
    EXPECT_EQ(box, AABB(Vec2d(0.0f, 10.5f), Vec2d(4.0f, 11.5f)));
    EXPECT_TRUE(box != AABB(Vec2d(0.0f, 10.5f), Vec2d(4.0f, 11.0f)));
}

TEST(AABB, RotationGivesTheBoundsOfTheTurnedCorners)
{
    struct Case
    {
        AABB box;
        f32 angle;
        bool aroundCenter;
        AABB expected;
    };
    // A quarter turn maps (x, y) to (-y, x), so the 2 by 1 box spans x -1..0 and y 0..2. About its
    // own centre (1, 0.5) only the half sizes swap, from (1, 0.5) to (0.5, 1).
    const Case cases[] = {
        {AABB(Vec2d(0.0f, 0.0f), Vec2d(2.0f, 1.0f)), MTH_PIBY2, false, AABB(Vec2d(-1.0f, 0.0f), Vec2d(0.0f, 2.0f))},
        {AABB(Vec2d(0.0f, 0.0f), Vec2d(2.0f, 1.0f)), MTH_PIBY2, true, AABB(Vec2d(0.5f, -0.5f), Vec2d(1.5f, 1.5f))},
        {AABB(Vec2d(-1.0f, -1.0f), Vec2d(1.0f, 1.0f)), MTH_PI / 4.0f, false,
         AABB(Vec2d(-1.41421356f, -1.41421356f), Vec2d(1.41421356f, 1.41421356f))},
        {AABB(Vec2d(1.0f, 0.0f), Vec2d(2.0f, 0.0f)), MTH_PI, false, AABB(Vec2d(-2.0f, 0.0f), Vec2d(-1.0f, 0.0f))},
    };
    for (const Case& c : cases)
    {
        AABB box = c.box;
        box.Rotate(c.angle, c.aroundCenter);
        EXPECT_TRUE(nearBox(box, c.expected, 2e-6f)) << c.angle << (c.aroundCenter ? " around centre" : "");
    }
    AABB pivoted(Vec2d(2.0f, 1.0f), Vec2d(3.0f, 2.0f));
    pivoted.RotateAround(MTH_PIBY2, Vec2d(2.0f, 1.0f));
    EXPECT_TRUE(nearBox(pivoted, AABB(Vec2d(1.0f, 1.0f), Vec2d(2.0f, 2.0f)), 2e-6f));
}

TEST(AABB, GlobalToLocal)
{
    // A box around (10, 5) seen from a frame at (10, 5) turned a quarter turn
    // and scaled by (2, 0.5).
    AABB box(Vec2d(9.0f, 3.0f), Vec2d(13.0f, 6.0f));
    // Relative to the frame the box is (-1, -2)-(3, 1). Undoing the turn maps (x, y) to (y, -x),
    // giving (-2, -3)-(1, 1), and dividing by the scale gives (-1, -6)-(0.5, 2).
    box.transformGlobalToLocal(Vec2d(10.0f, 5.0f), Vec2d(2.0f, 0.5f), MTH_PIBY2);
    EXPECT_TRUE(nearBox(box, AABB(Vec2d(-1.0f, -6.0f), Vec2d(0.5f, 2.0f)), 4e-6f));

    // A zero scale flattens its axis; a negative one leaves it reversed.
    AABB flat(Vec2d(1.0f, 1.0f), Vec2d(3.0f, 2.0f));
    flat.transformGlobalToLocal(Vec2d::Zero, Vec2d(0.0f, -1.0f), 0.0f);
    EXPECT_TRUE(nearBox(flat, AABB(Vec2d(0.0f, -1.0f), Vec2d(0.0f, -2.0f)), 1e-6f));
    // Unlike Scale, this call does not reorder the corners: y runs from -1 down to -2, which
    // isValid rejects.
    EXPECT_FALSE(flat.isValid());
}
