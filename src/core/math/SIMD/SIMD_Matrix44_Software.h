#pragma once

#include "core/math/SIMD/SIMD_Float4_Software.h"

namespace QAN
{

class ArchiveMemory;
class Vec3d;

namespace SIMDSoftware
{
namespace simd
{

// 4x4 matrix of row vectors: a point p maps to p . M, so rows I, J, K are the
// images of the axes and row T the translation; a . b applies a, then b.
class Matrix44
{
public:
    Matrix44() = default;
    Matrix44(const Float4& i, const Float4& j, const Float4& k, const Float4& t) : m_lines{i, j, k, t} {}
    Matrix44(const Matrix44&) = default;
    Matrix44& operator=(const Matrix44&) = default;

    const Float4& I() const { return m_lines[0]; }
    const Float4& J() const { return m_lines[1]; }
    const Float4& K() const { return m_lines[2]; }
    const Float4& T() const { return m_lines[3]; }
    void setI(const Float4& f) { m_lines[0] = f; }
    void setJ(const Float4& f) { m_lines[1] = f; }
    void setK(const Float4& f) { m_lines[2] = f; }
    void setT(const Float4& f) { m_lines[3] = f; }

    void setIdentity();
    static Matrix44 identity();
    // Rows I, J, K to identity; row T kept.
    void setIdentity34();
    // Row T = (v, 1).
    void setTranslation(const Vec3d& v);
    void setRotationX(f32 angle);
    void setRotationY(f32 angle);
    void setRotationZ(f32 angle);

    // All of m is read first, so m may be this matrix (likewise for the
    // products and inverses below).
    void transpose(const Matrix44& m);
    // Full 4x4 product a . b.
    void mul44(const Matrix44& a, const Matrix44& b);
    // Affine product: 3x3 parts multiplied, T = a.T . b33 + b.T, and lane w
    // forced to 0, 0, 0, 1 whatever the inputs hold there.
    void mul(const Matrix44& a, const Matrix44& b);
    // Only the upper 3x3 becomes a33 . b33; the rest of this is kept.
    void mul33(const Matrix44& a, const Matrix44& b);
    // Rows I, J, K of m divided (all lanes) by the length of their x, y, z;
    // row T copied.
    void normalize33(const Matrix44& m);
    // Upper 3x3 = inverse of m's upper 3x3, lane w of I, J, K = 0, row T kept.
    // A singular 3x3 yields infinities or NaNs.
    void inverse33(const Matrix44& m);
    // Inverse of an affine matrix (3x3 part and translation).
    void inverse(const Matrix44& m);
    // General inverse; a singular matrix (determinant exactly 0) gives the
    // identity.
    void inverse44(const Matrix44& m);
    // Rows I, J, K scaled by v.x, v.y, v.z (all four lanes).
    void mulScale(const Vec3d& v);

    bool operator==(const Matrix44& m) const;
    bool operator!=(const Matrix44& m) const { return !(*this == m); }

    // Sixteen floats, row I to row T, lanes x, y, z, w.
    void serialize(ArchiveMemory& archive);
    static constexpr u32 ArchiveMinBytes = 64;

    Float4 m_lines[4];
};

} // namespace simd
} // namespace SIMDSoftware
} // namespace QAN
