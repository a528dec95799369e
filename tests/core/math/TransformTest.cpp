/*
 * Checks Transform3d, a planar placement that carries z along, and then matrix2d and Transform2d.
 * Hand-worked cases fix the order of operations: mirror and scale, then rotate, then translate.
 * The shared Placements and Points tables drive the property tests, in which an inverse undoes its
 * transform and a product equals applying its parts in turn.
 */
#include "core/math/MathTools.h"
#include "core/math/transform.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{
::testing::AssertionResult near3(const Vec3d& a, const Vec3d& b, f32 eps)
{
    if (a.IsEqual(b, eps))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.m_x << ", " << a.m_y << ", " << a.m_z << ") vs (" << b.m_x << ", "
                                         << b.m_y << ", " << b.m_z << ")";
}

struct Placement
{
    Vec3d pos;
    f32 angle;
    Vec2d scale;
    bool flip;
};

// Includes mirrored frames, negative scales on either axis and an angle beyond a full turn (7.0 >
// 2 pi), where recovering angle and scale is least direct.
const Placement Placements[] = {
    {{0.0f, 0.0f, 0.0f}, 0.0f, {1.0f, 1.0f}, false},
    {{1.0f, 2.0f, 3.0f}, MTH_PIBY2, {2.0f, 1.0f}, false},
    {{0.0f, 0.0f, 0.0f}, 0.0f, {1.0f, 1.0f}, true},
    {{-4.0f, 7.5f, -1.0f}, 2.5f, {0.5f, 3.0f}, true},
    {{100.0f, -50.0f, 0.25f}, -1.2f, {-2.0f, 0.75f}, false},
    {{3.0f, 3.0f, 3.0f}, 7.0f, {1.5f, -1.5f}, true},
};

const Vec3d Points[] = {{1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {-3.0f, 2.5f, 9.0f}, {0.125f, -7.0f, -2.0f}};
} // namespace

TEST(Transform3d, KnownPlacements)
{
    const Transform3d t(Vec3d(1.0f, 2.0f, 3.0f), MTH_PIBY2, Vec2d(2.0f, 1.0f), false);
    // (1, 0) scales to (2, 0), turns to (0, 2) and moves to (1, 4). z is only shifted: 1 + 3 = 4.
    EXPECT_TRUE(near3(t.transformPos(Vec3d(1.0f, 0.0f, 1.0f)), Vec3d(1.0f, 4.0f, 4.0f), 2e-6f));
    EXPECT_TRUE(near3(t.inverseTransformPos(Vec3d(1.0f, 4.0f, 4.0f)), Vec3d(1.0f, 0.0f, 1.0f), 2e-6f));

    // The flip mirrors the local x axis but shows in neither angle nor scale.
    const Transform3d flipped(Vec3d::Zero, 0.0f, Vec2d::One, true);
    EXPECT_EQ(flipped.transformPos(Vec3d(1.0f, 0.0f, 0.0f)), Vec3d(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(flipped.getAngle(), 0.0f);
    EXPECT_TRUE(flipped.getScale().IsEqual(Vec2d::One, 1e-6f));

    const Vec3d p(3.0f, -4.0f, 5.0f);
    EXPECT_EQ(Transform3d::Identity().transformPos(p), p);
    // Starts from other values so that setIdentity has something to overwrite.
    Transform3d id(Vec3d(9.0f, 9.0f, 9.0f), 1.0f);
    id.setIdentity();
    EXPECT_EQ(id, Transform3d::Identity());
    EXPECT_EQ(Transform3d().m_z, 0.0f);
}

TEST(Transform3d, InverseUndoesTransformAndAngleScaleAreRecovered)
{
    for (const Placement& pl : Placements)
    {
        const Transform3d t(pl.pos, pl.angle, pl.scale, pl.flip);
        for (const Vec3d& p : Points)
        {
            EXPECT_TRUE(near3(t.inverseTransformPos(t.transformPos(p)), p, 2e-5f)) << pl.angle;
            EXPECT_TRUE(near3(t.transformPos(t.inverseTransformPos(p)), p, 1e-4f)) << pl.angle;
        }
        // The recovered scale is a length, so signs are lost: (-2, 0.75) comes back as (2, 0.75).
        EXPECT_TRUE(t.getScale().IsEqual(pl.scale.abs(), 2e-6f)) << pl.angle;
        // A negative y scale turns the frame by a further half turn.
        const f32 expectedAngle = pl.scale.m_y < 0.0f ? pl.angle + MTH_PI : pl.angle;
        // Compared as a wrapped difference, because equal directions can differ by whole turns, as
        // with 7 + pi for the last placement.
        EXPECT_NEAR(getShortestAngleDelta(expectedAngle, t.getAngle()), 0.0f, 2e-6f) << pl.angle;
        EXPECT_EQ(t.getPos(), pl.pos);

        // Rotation without scale round-trips and keeps lengths.
        const Vec2d v(0.6f, -0.8f);
        const Vec2d r = t.rotateVector(v);
        // v has length 1, so a scale leaking into the rotation would show here.
        EXPECT_NEAR(r.norm(), 1.0f, 2e-6f);
        EXPECT_TRUE(t.inverseRotateVector(r).IsEqual(v, 2e-6f));
    }
}

TEST(Transform3d, ProductAppliesTheChildFirst)
{
    // Covers ordered pairs, since swapping parent and child generally changes the result.
    for (const Placement& parent : Placements)
        for (const Placement& child : Placements)
        {
            const Transform3d a(parent.pos, parent.angle, parent.scale, parent.flip);
            const Transform3d b(child.pos, child.angle, child.scale, child.flip);
            const Transform3d ab = a * b;
            for (const Vec3d& p : Points)
                EXPECT_TRUE(near3(ab.transformPos(p), a.transformPos(b.transformPos(p)), 1e-4f));
        }
}

TEST(Transform3d, AngleFollowsRotationAndFlip)
{
    const Transform3d turned(Vec3d::Zero, 0.5f, Vec2d(3.0f, 3.0f), false);
    EXPECT_NEAR(turned.transformAngle(0.25f), 0.75f, 2e-6f);
    // Mirroring x sends an angle a to pi - a.
    const Transform3d flipped(Vec3d::Zero, 0.0f, Vec2d::One, true);
    EXPECT_NEAR(flipped.transformAngle(0.25f), MTH_PI - 0.25f, 2e-6f);

    // Without a scale argument the length of the direction is the scale.
    Transform3d t;
    t.setFrom(Vec3d(1.0f, 1.0f, 0.0f), Vec2d(0.0f, 2.0f));
    EXPECT_NEAR(t.getAngle(), MTH_PIBY2, 1e-6f);
    EXPECT_TRUE(t.getScale().IsEqual(Vec2d(2.0f, 2.0f), 1e-5f));
    // (1, 0) becomes (2, 0), turns to (0, 2), then moves by (1, 1) to (1, 3).
    EXPECT_EQ(t.transformPos(Vec3d(1.0f, 0.0f, 0.0f)), Vec3d(1.0f, 3.0f, 0.0f));
}

TEST(matrix2d, ProductsAndTransposedForms)
{
    matrix2d a;
    a.set(1.0f, 2.0f, 3.0f, 4.0f); // columns (1, 2) and (3, 4)
    matrix2d b;
    b.set(0.0f, 1.0f, -1.0f, 0.0f); // quarter turn
    const Vec2d v(5.0f, -1.0f);
    // 5 * (1, 2) - 1 * (3, 4) = (2, 6).
    EXPECT_EQ(mulMatrix2d(a, v), Vec2d(2.0f, 6.0f));
    EXPECT_EQ(mulMatrix2d(a * b, v), mulMatrix2d(a, mulMatrix2d(b, v)));

    // Orthogonal columns of lengths 2 and 3.
    matrix2d m;
    m.set(0.0f, 2.0f, -3.0f, 0.0f);
    // mulMatrix2dT undoes the scale as well as the rotation. m * v is (3, 10); its dot products
    // with the columns are 20 and -9, and dividing by the squared lengths 4 and 9 restores (5,
    // -1). A bare transpose would leave (20, -9).
    EXPECT_TRUE(mulMatrix2dT(m, mulMatrix2d(m, v)).IsEqual(v, 1e-6f));
    EXPECT_TRUE(mulMatrix2dNoScale(m, Vec2d(1.0f, 1.0f)).IsEqual(Vec2d(-1.0f, 1.0f), 1e-6f));
    EXPECT_TRUE(mulMatrix2dTNoScale(m, Vec2d(-1.0f, 1.0f)).IsEqual(Vec2d(1.0f, 1.0f), 1e-6f));

    const Transform2d t(m, Vec2d(10.0f, 0.0f));
    EXPECT_EQ(t.transformPos(v), Vec2d(13.0f, 10.0f));
    // A vector takes the matrix but not the translation of 10 in x.
    EXPECT_EQ(t.transformVector(v), Vec2d(3.0f, 10.0f));
    EXPECT_TRUE(t.inverseRotateVector(mulMatrix2dNoScale(m, v)).IsEqual(v, 1e-5f));
}
