/*
 * Software 4x4 matrix operations for row vectors (v' = v M), with the axes in rows 0 to 2 and the
 * translation in row 3. The products, transpose and inverses first copy their operands into plain
 * arrays, so the destination may also be an operand. Several operations touch just part of the
 * matrix or assume that the last column is (0, 0, 0, 1). Choosing between the 33, plain and 44
 * forms therefore decides which lanes are read and which keep their old contents.
 */
#include "core/math/SIMD/SIMD_Matrix44_Software.h"

#include "core/archive/ArchiveMemory.h"
#include "core/math/Mathf32.h"
#include "core/math/vec3d.h"

#include <cmath>

namespace QAN
{
namespace SIMDSoftware
{
namespace simd
{

namespace
{
// Working form: a[row][lane].
struct Rows
{
    f32 a[4][4];
};

// Returns a copy, which is what lets callers overwrite their own source while still reading its
// old values.
Rows toRows(const Matrix44& m)
{
    Rows r;
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < 4; ++j)
            r.a[i][j] = m.m_lines[i].m_F[j];
    return r;
}

void setLane(Matrix44& m, u32 row, u32 lane, f32 v)
{
    m.m_lines[row].m_F[lane] = v;
}
} // namespace

void Matrix44::setIdentity()
{
    m_lines[0] = Float4_BaseX;
    m_lines[1] = Float4_BaseY;
    m_lines[2] = Float4_BaseZ;
    m_lines[3] = Float4_BaseW;
}

Matrix44 Matrix44::identity()
{
    return Matrix44(Float4_BaseX, Float4_BaseY, Float4_BaseZ, Float4_BaseW);
}

// Row 3 keeps its contents, so a translation already set survives.
void Matrix44::setIdentity34()
{
    m_lines[0] = Float4_BaseX;
    m_lines[1] = Float4_BaseY;
    m_lines[2] = Float4_BaseZ;
}

void Matrix44::setTranslation(const Vec3d& v)
{
    // Replaces the whole of row 3, including w, and leaves the axes alone.
    m_lines[3] = loadXYZW(v.m_x, v.m_y, v.m_z, 1.0f);
}

void Matrix44::setRotationX(f32 angle)
{
    f32 c, s;
    CosSin_0_2pi_a(angle, &c, &s);
    m_lines[0] = Float4_BaseX;
    // The y axis maps to (0, c, s), so a quarter turn carries +y to +z.
    m_lines[1] = loadXYZW(0.0f, c, s, 0.0f);
    m_lines[2] = loadXYZW(0.0f, -s, c, 0.0f);
    m_lines[3] = Float4_BaseW;
}

void Matrix44::setRotationY(f32 angle)
{
    f32 c, s;
    CosSin_0_2pi_a(angle, &c, &s);
    // The minus sign sits in row 0 here, unlike the other two axes: a quarter turn carries +z to
    // +x and +x to -z.
    m_lines[0] = loadXYZW(c, 0.0f, -s, 0.0f);
    m_lines[1] = Float4_BaseY;
    m_lines[2] = loadXYZW(s, 0.0f, c, 0.0f);
    m_lines[3] = Float4_BaseW;
}

void Matrix44::setRotationZ(f32 angle)
{
    f32 c, s;
    CosSin_0_2pi_a(angle, &c, &s);
    // A quarter turn carries +x to +y.
    m_lines[0] = loadXYZW(c, s, 0.0f, 0.0f);
    m_lines[1] = loadXYZW(-s, c, 0.0f, 0.0f);
    m_lines[2] = Float4_BaseZ;
    m_lines[3] = Float4_BaseW;
}

void Matrix44::transpose(const Matrix44& m)
{
    const Rows r = toRows(m);
    for (u32 i = 0; i < 4; ++i)
        m_lines[i] = loadXYZW(r.a[0][i], r.a[1][i], r.a[2][i], r.a[3][i]);
}

void Matrix44::mul44(const Matrix44& a, const Matrix44& b)
{
    // With row vectors the product applies a first and then b.
    const Rows x = toRows(a);
    const Rows y = toRows(b);
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < 4; ++j)
            setLane(*this, i, j, x.a[i][0] * y.a[0][j] + x.a[i][1] * y.a[1][j] + x.a[i][2] * y.a[2][j] + x.a[i][3] * y.a[3][j]);
}

void Matrix44::mul(const Matrix44& a, const Matrix44& b)
{
    // Affine product: lane w of both inputs is ignored and taken as (0, 0, 0, 1), so a projection
    // needs mul44.
    const Rows x = toRows(a);
    const Rows y = toRows(b);
    for (u32 i = 0; i < 4; ++i)
    {
        for (u32 j = 0; j < 3; ++j)
        {
            // Row 3 is a point, so b's translation is added after b's axes are applied. With a
            // moving by (1, 0, 0) and b scaling by 2 and moving by (5, 0, 0), x becomes 1 * 2 + 5
            // = 7.
            f32 v = x.a[i][0] * y.a[0][j] + x.a[i][1] * y.a[1][j] + x.a[i][2] * y.a[2][j];
            if (i == 3)
                v += y.a[3][j];
            setLane(*this, i, j, v);
        }
        setLane(*this, i, 3, i == 3 ? 1.0f : 0.0f);
    }
}

void Matrix44::mul33(const Matrix44& a, const Matrix44& b)
{
    // Only the nine axis lanes are written. Row 3 and lane w of the destination stay as they were,
    // so a fresh matrix needs them set separately.
    const Rows x = toRows(a);
    const Rows y = toRows(b);
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j)
            setLane(*this, i, j, x.a[i][0] * y.a[0][j] + x.a[i][1] * y.a[1][j] + x.a[i][2] * y.a[2][j]);
}

void Matrix44::normalize33(const Matrix44& m)
{
    const Matrix44 src = m;
    for (u32 i = 0; i < 3; ++i)
    {
        const Float4& row = src.m_lines[i];
        const f32 sq = row.m_x * row.m_x + row.m_y * row.m_y + row.m_z * row.m_z;
        // The length comes from x, y and z, but lane w is scaled too. Row (3, 0, 4) has sq = 25
        // and inv = 0.2, giving (0.6, 0, 0.8). A zero row gives NaN, and rows are not made
        // perpendicular to one another.
        const f32 inv = 1.0f / static_cast<f32>(std::sqrt(static_cast<f64>(sq)));
        m_lines[i] = row * splat(inv);
    }
    m_lines[3] = src.m_lines[3];
}

void Matrix44::inverse33(const Matrix44& m)
{
    const Rows r = toRows(m);
    const f32(&a)[4][4] = r.a;
    // Cofactors of the first row; they give the determinant and then become the first column of
    // the result.
    const f32 c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const f32 c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const f32 c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const f32 det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // There is no test for zero, so the 3x3 part must be invertible; inverse inherits this
    // condition.
    const f32 inv = 1.0f / det;
    // Each row is written with w = 0, while row 3 is not touched.
    m_lines[0] = loadXYZW(c00 * inv, (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv,
                          (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv, 0.0f);
    m_lines[1] = loadXYZW(c01 * inv, (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv,
                          (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv, 0.0f);
    m_lines[2] = loadXYZW(c02 * inv, (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv,
                          (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv, 0.0f);
}

void Matrix44::inverse(const Matrix44& m)
{
    const Float4 t = m.m_lines[3];
    inverse33(m);
    const Rows r = toRows(*this);
    f32 out[3];
    // Undoing v' = v R + t gives v = v' R^-1 - t R^-1, so the negated translation goes through the
    // inverted axes. For a scale of 2 and a translation of (4, 0, 0), the new translation is (-2,
    // 0, 0).
    for (u32 j = 0; j < 3; ++j)
        out[j] = -t.m_x * r.a[0][j] + -t.m_y * r.a[1][j] + -t.m_z * r.a[2][j];
    m_lines[3] = loadXYZW(out[0], out[1], out[2], 1.0f);
}

void Matrix44::inverse44(const Matrix44& m)
{
    const Rows r = toRows(m);
    const f32(&a)[4][4] = r.a;
    // 2x2 minors of the top two and the bottom two rows.
    const f32 s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const f32 s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const f32 s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const f32 s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const f32 s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const f32 s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const f32 c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const f32 c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const f32 c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const f32 c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const f32 c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const f32 c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Expansion by pairs of rows: each top minor multiplies the bottom minor of the two
    // complementary columns, s0 (columns 0 and 1) with c5 (columns 2 and 3).
    const f32 det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // A singular matrix yields the identity, with no other signal to the caller. Only an exact
    // zero is caught.
    if (det == 0.0f)
    {
        setIdentity();
        return;
    }
    const f32 inv = 1.0f / det;
    // Adjugate over determinant: the first two lanes of each row use the bottom minors, the last
    // two the top ones.
    m_lines[0] = loadXYZW((a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv,
                          (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv,
                          (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv,
                          (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv);
    m_lines[1] = loadXYZW((-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv,
                          (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv,
                          (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv,
                          (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv);
    m_lines[2] = loadXYZW((a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv,
                          (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv,
                          (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv,
                          (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv);
    m_lines[3] = loadXYZW((-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv,
                          (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv,
                          (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv,
                          (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv);
}

void Matrix44::mulScale(const Vec3d& v)
{
    // Scaling rows puts the scale before the existing transform, so the translation in row 3 is
    // unaffected.
    m_lines[0] = m_lines[0] * splat(v.m_x);
    m_lines[1] = m_lines[1] * splat(v.m_y);
    m_lines[2] = m_lines[2] * splat(v.m_z);
}

bool Matrix44::operator==(const Matrix44& m) const
{
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < 4; ++j)
            if (m_lines[i].m_F[j] != m.m_lines[i].m_F[j])
                return false;
    return true;
}

void Matrix44::serialize(ArchiveMemory& archive)
{
    // Floats pass one by one, row by row from x to w; data going through the archive relies on
    // this order.
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < 4; ++j)
            archive.serialize(m_lines[i].m_F[j]);
}

} // namespace simd
} // namespace SIMDSoftware
} // namespace QAN
