/*
 * Checks the software 4x4 matrix and quaternion: products, inverses, transposition, archive bytes
 * and axis-angle setup. Vectors are rows multiplied from the left, so translation sits in the last
 * row, T, and a product a . b applies a first. The helpers apply, nearM and near4 compute and
 * compare lane by lane in plain loops, giving a reference separate from the matrix code. The tests
 * also fix which calls treat lane w as a full column and which assume an affine matrix.
 */
#include "core/archive/ArchiveMemory.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/SIMD/SIMD_Quaternion_Software.h"
#include "core/math/vec3d.h"

#include <gtest/gtest.h>

#include <bit>

using namespace QAN;
using namespace QAN::SIMDSoftware::simd;

namespace
{
// Reads sixteen values, four per row in the order I, J, K, T. A shorter list would be read past
// its end.
Matrix44 rows(std::initializer_list<f32> v)
{
    Matrix44 m;
    const f32* p = v.begin();
    for (u32 i = 0; i < 4; ++i)
        m.m_lines[i] = loadXYZW(p + 4 * i);
    return m;
}

// p . M for a row vector p.
Float4 apply(const Float4& p, const Matrix44& m)
{
    Float4 r = splatZero();
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < 4; ++j)
            r.m_F[j] += p.m_F[i] * m.m_lines[i].m_F[j];
    return r;
}

::testing::AssertionResult nearM(const Matrix44& a, const Matrix44& b, f32 eps)
{
    // The comparison is written as a negated <= so that a NaN in either matrix fails; a plain >
    // would let it through.
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < 4; ++j)
            if (!(f32_Abs(a.m_lines[i].m_F[j] - b.m_lines[i].m_F[j]) <= eps))
                return ::testing::AssertionFailure()
                       << "row " << i << " lane " << j << ": " << a.m_lines[i].m_F[j] << " vs " << b.m_lines[i].m_F[j];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult near4(const Float4& a, const Float4& b, f32 eps)
{
    for (u32 j = 0; j < 4; ++j)
        if (!(f32_Abs(a.m_F[j] - b.m_F[j]) <= eps))
            return ::testing::AssertionFailure() << "lane " << j << ": " << a.m_F[j] << " vs " << b.m_F[j];
    return ::testing::AssertionSuccess();
}

// Turns about x, then y, then z. The translation is set last, so row T holds t itself and is not
// rotated by the products.
Matrix44 rotationTranslation(f32 ax, f32 ay, f32 az, const Vec3d& t)
{
    Matrix44 x, y, z, m;
    x.setRotationX(ax);
    y.setRotationY(ay);
    z.setRotationZ(az);
    m.mul44(x, y);
    m.mul44(m, z);
    m.setTranslation(t);
    return m;
}
} // namespace

TEST(Matrix44, RowVectorsAndProductOrder)
{
    // Positive quarter turns follow the cycle x to y (about z), y to z (about x) and z to x (about
    // y).
    Matrix44 rz;
    rz.setRotationZ(MTH_PIBY2);
    EXPECT_TRUE(near4(apply(loadXYZW(1.0f, 0.0f, 0.0f, 1.0f), rz), loadXYZW(0.0f, 1.0f, 0.0f, 1.0f), 1e-6f));
    Matrix44 rx;
    rx.setRotationX(MTH_PIBY2);
    EXPECT_TRUE(near4(apply(loadXYZW(0.0f, 1.0f, 0.0f, 1.0f), rx), loadXYZW(0.0f, 0.0f, 1.0f, 1.0f), 1e-6f));
    Matrix44 ry;
    ry.setRotationY(MTH_PIBY2);
    EXPECT_TRUE(near4(apply(loadXYZW(0.0f, 0.0f, 1.0f, 1.0f), ry), loadXYZW(1.0f, 0.0f, 0.0f, 1.0f), 1e-6f));

    // a . b applies a first: rotate (1, 0, 0) to (0, 1, 0), then translate.
    Matrix44 tr = Matrix44::identity();
    tr.setTranslation(Vec3d(10.0f, 20.0f, 30.0f));
    Matrix44 ab, ba;
    ab.mul44(rz, tr);
    // In the other order the point is first moved to (11, 20, 30) and then turned to (-20, 11,
    // 30).
    ba.mul44(tr, rz);
    const Float4 p = loadXYZW(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(near4(apply(p, ab), loadXYZW(10.0f, 21.0f, 30.0f, 1.0f), 1e-5f));
    EXPECT_TRUE(near4(apply(p, ba), loadXYZW(-20.0f, 11.0f, 30.0f, 1.0f), 1e-5f));
    EXPECT_TRUE(near4(apply(p, ab), apply(apply(p, rz), tr), 1e-5f));

    // The affine product agrees on affine inputs and forces lane w.
    Matrix44 affine;
    affine.mul(rz, tr);
    EXPECT_TRUE(nearM(affine, ab, 1e-6f));
    // The last column here is 4, 8, 12, 16, far from affine, so the product can only end in 0, 0,
    // 0, 1 if mul ignores those inputs and sets lane w itself.
    Matrix44 junk = rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    affine.mul(junk, junk);
    EXPECT_EQ(affine.I().m_w, 0.0f);
    EXPECT_EQ(affine.J().m_w, 0.0f);
    EXPECT_EQ(affine.K().m_w, 0.0f);
    EXPECT_EQ(affine.T().m_w, 1.0f);
    // Row T = a.T . b33 + b.T: (13, 14, 15) . b33 + (13, 14, 15).
    EXPECT_EQ(affine.T().m_x, 13 * 1 + 14 * 5 + 15 * 9 + 13.0f);
    Matrix44 full;
    full.mul44(junk, junk);
    // The full product does use lane w: 4 + 16 + 36 + 64 = 120.
    EXPECT_EQ(full.I().m_w, 1 * 4 + 2 * 8 + 3 * 12 + 4 * 16.0f);
}

TEST(Matrix44, InverseTimesMatrixIsIdentity)
{
    const Matrix44 cases[] = {
        Matrix44::identity(),
        rotationTranslation(0.3f, -1.1f, 2.0f, Vec3d(5.0f, -2.0f, 0.5f)),
        rows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1}),
        rows({1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 1, 1, 1, 1, 2}), // a projective last column
        rows({4, 7, 2, 3, 0, 5, 1, 8, 6, 2, 9, 1, 3, 3, 4, 7}),
    };
    for (const Matrix44& m : cases)
    {
        Matrix44 inv, product;
        inv.inverse44(m);
        product.mul44(m, inv);
        EXPECT_TRUE(nearM(product, Matrix44::identity(), 1e-5f));
        product.mul44(inv, m);
        EXPECT_TRUE(nearM(product, Matrix44::identity(), 1e-5f));
    }

    // Singular matrices (a zero row, two equal rows) give the identity.
    for (const Matrix44& singular : {rows({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3}),
                                     rows({1, 2, 3, 4, 2, 4, 6, 8, 5, 6, 7, 8, 9, 1, 2, 3})})
    {
        // Starts full of nines, so the identity found afterwards must have been written by
        // inverse44.
        Matrix44 inv = rows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
        inv.inverse44(singular);
        EXPECT_EQ(inv, Matrix44::identity());
    }

    Matrix44 t = Matrix44::identity();
    t.setTranslation(Vec3d(1.0f, 2.0f, 3.0f));
    // Source and destination are the same object, so inverse44 must not overwrite elements it
    // still has to read. The zero tolerance demands an exact result for a pure translation.
    t.inverse44(t); // in place
    EXPECT_TRUE(near4(t.T(), loadXYZW(-1.0f, -2.0f, -3.0f, 1.0f), 0.0f));
}

TEST(Matrix44, AffineInverseAndThreeByThreeParts)
{
    const Matrix44 m = rotationTranslation(1.0f, 0.2f, -0.7f, Vec3d(3.0f, 4.0f, -5.0f));
    Matrix44 scaled = m;
    // Scales rows I, J and K by 2, 0.5 and 4 and leaves row T as it was. The normalize33 check
    // below relies on this, since it copies T and still expects to get m back.
    scaled.mulScale(Vec3d(2.0f, 0.5f, 4.0f));
    for (const Matrix44& a : {m, scaled})
    {
        Matrix44 inv, product;
        inv.inverse(a);
        product.mul(a, inv);
        EXPECT_TRUE(nearM(product, Matrix44::identity(), 1e-5f));
        // For an affine input the short inverse and the general one must agree, so either can
        // stand in for the other here.
        Matrix44 general;
        general.inverse44(a);
        EXPECT_TRUE(nearM(inv, general, 1e-5f));
    }

    // normalize33 removes the scale again; row T is copied.
    Matrix44 n;
    n.normalize33(scaled);
    EXPECT_TRUE(nearM(n, m, 1e-6f));

    // inverse33 and mul33 leave row T alone.
    Matrix44 partial = rows({0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0, 7, 1, 2, 3, 4});
    partial.inverse33(scaled);
    EXPECT_EQ(partial.T().m_x, 1.0f);
    EXPECT_EQ(partial.T().m_w, 4.0f);
    EXPECT_EQ(partial.I().m_w, 0.0f);
    // Starts as a copy of partial, so the 2 expected in row T afterwards is the marker that mul33
    // left alone.
    Matrix44 p33 = partial;
    p33.mul33(scaled, partial);
    EXPECT_TRUE(near4(p33.I(), Float4_BaseX, 1e-5f));
    EXPECT_TRUE(near4(p33.K(), Float4_BaseZ, 1e-5f));
    EXPECT_EQ(p33.T().m_y, 2.0f);

    Matrix44 tr;
    tr.transpose(m);
    // Transposes in place. Values are only moved, never recomputed, so two transpositions must
    // give back m exactly.
    tr.transpose(tr);
    EXPECT_EQ(tr, m);
}

TEST(Matrix44, ArchiveFormIsSixteenFloatsRowByRow)
{
    Matrix44 m = rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    ArchiveMemory out;
    m.serialize(out);
    ASSERT_EQ(out.getSize(), 64u);
    EXPECT_EQ(out.getData()[3], 0x00);
    EXPECT_EQ(out.getData()[0], 0x3F); // 1.0f big-endian: 3F 80 00 00
    EXPECT_EQ(out.getData()[1], 0x80);
    // Byte 60 is 15 * 4, the start of the sixteenth float, which is lane w of row T.
    EXPECT_EQ(out.getData()[60], 0x41); // 16.0f: 41 80 00 00
    EXPECT_EQ(out.getData()[61], 0x80);

    ArchiveMemory in(out.getData(), out.getSize());
    Matrix44 back = Matrix44::identity();
    back.serialize(in);
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(back, m);
}

TEST(Quaternion, FromAxisAngle)
{
    Quaternion q;
    // The result is the axis times sin(angle / 2), with cos(angle / 2) in lane w. For a half turn
    // these are 1 and 0, leaving the axis itself.
    q.setFromAxisAngle(loadXYZW(0.0f, 0.0f, 1.0f, 0.0f), splat(MTH_PI));
    EXPECT_TRUE(near4(q.m_value, loadXYZW(0.0f, 0.0f, 1.0f, 0.0f), 1e-7f));
    // The axis is not normalised.
    q.setFromAxisAngle(loadXYZW(2.0f, 0.0f, 0.0f, 0.0f), splat(MTH_PIBY2));
    // An axis of length 2 gives 2 * sin(pi / 4) = 1.414 in x, while w stays at 0.707. A unit
    // quaternion therefore needs a unit axis from the caller.
    EXPECT_TRUE(near4(q.m_value, loadXYZW(1.41421356f, 0.0f, 0.0f, 0.70710678f), 1e-6f));
}
