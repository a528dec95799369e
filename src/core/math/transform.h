#pragma once

#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

// 2x2 matrix stored by columns: M.v = m_col1 * v.x + m_col2 * v.y.
class matrix2d
{
public:
    matrix2d() = default;
    matrix2d(const Vec2d& col1, const Vec2d& col2) : m_col1(col1), m_col2(col2) {}
    matrix2d(const matrix2d&) = default;
    matrix2d& operator=(const matrix2d&) = default;

    void setIdentity()
    {
        m_col1.set(1.0f, 0.0f);
        m_col2.set(0.0f, 1.0f);
    }
    // m_col1 = (a, b), m_col2 = (c, d).
    void set(f32 a, f32 b, f32 c, f32 d)
    {
        m_col1.set(a, b);
        m_col2.set(c, d);
    }
    bool operator==(const matrix2d& m) const { return m_col1 == m.m_col1 && m_col2 == m.m_col2; }
    bool operator!=(const matrix2d& m) const { return m_col1 != m.m_col1 || m_col2 != m.m_col2; }

    Vec2d m_col1;
    Vec2d m_col2;
};

// M.v
inline Vec2d mulMatrix2d(const matrix2d& m, const Vec2d& v)
{
    return Vec2d(m.m_col1.m_x * v.m_x + m.m_col2.m_x * v.m_y, m.m_col1.m_y * v.m_x + m.m_col2.m_y * v.m_y);
}

// A.B
inline matrix2d operator*(const matrix2d& a, const matrix2d& b)
{
    return matrix2d(mulMatrix2d(a, b.m_col1), mulMatrix2d(a, b.m_col2));
}

// The inverse of M when its columns are orthogonal. A zero column gives an
// infinite or NaN coordinate; callers keep their matrices non-degenerate.
inline Vec2d mulMatrix2dT(const matrix2d& m, const Vec2d& v)
{
    return Vec2d(v.dot(m.m_col1) / m.m_col1.sqrnorm(), v.dot(m.m_col2) / m.m_col2.sqrnorm());
}

// M with its columns normalised: rotation and flip without scale.
Vec2d mulMatrix2dNoScale(const matrix2d& m, const Vec2d& v);
// Inverse of mulMatrix2dNoScale for orthogonal columns.
Vec2d mulMatrix2dTNoScale(const matrix2d& m, const Vec2d& v);

// 2D placement p -> M.p + m_pos.
class Transform2d
{
public:
    Transform2d() = default;
    Transform2d(const matrix2d& rot, const Vec2d& pos) : m_rot(rot), m_pos(pos) {}
    Transform2d(const Transform2d&) = default;
    Transform2d& operator=(const Transform2d&) = default;

    Vec2d transformPos(const Vec2d& p) const { return mulMatrix2d(m_rot, p) + m_pos; }
    Vec2d transformVector(const Vec2d& v) const { return mulMatrix2d(m_rot, v); }
    // v turned back by the rotation, scale removed.
    Vec2d inverseRotateVector(const Vec2d& v) const { return mulMatrix2dTNoScale(m_rot, v); }

    // Object group of: a group holding the matrix as an object group of its
    // two columns, then m_pos.
    QAN_DECLARE_SERIALIZE()

    matrix2d m_rot;
    Vec2d m_pos;
};

// 2D placement with a depth: (x, y, z) -> (M.(x, y) + m_pos, z + m_z). Angle,
// scale and flip live only in the two columns, which setFrom keeps orthogonal.
class Transform3d
{
public:
    Transform3d() : m_z(0.0f) {}
    Transform3d(const Vec3d& pos, f32 angle) { setFrom(pos, angle); }
    Transform3d(const Vec3d& pos, f32 angle, bool flip) { setFrom(pos, angle, flip); }
    Transform3d(const Vec3d& pos, f32 angle, const Vec2d& scale, bool flip) { setFrom(pos, angle, scale, flip); }
    Transform3d(const Transform3d&) = default;
    Transform3d& operator=(const Transform3d&) = default;

    // Columns dir * scale.x and perp(dir) * scale.y; a flip mirrors the local
    // x axis (negates the first column) before the turn.
    void setFrom(const Vec3d& pos, const Vec2d& dir, const Vec2d& scale, bool flip);
    void setFrom(const Vec3d& pos, f32 angle, const Vec2d& scale, bool flip);
    // Without a scale the length of dir acts as a uniform scale.
    void setFrom(const Vec3d& pos, const Vec2d& dir, bool flip);
    void setFrom(const Vec3d& pos, f32 angle, bool flip);
    void setFrom(const Vec3d& pos, const Vec2d& dir);
    void setFrom(const Vec3d& pos, f32 angle);
    void setIdentity();
    static const Transform3d& Identity();

    Vec3d transformPos(const Vec3d& p) const;
    // Rotation, scale and flip, no translation.
    Vec2d transformVector(const Vec2d& v) const { return mulMatrix2d(m_rot, v); }
    // Exact inverse of transformPos for orthogonal columns.
    Vec3d inverseTransformPos(const Vec3d& p) const;
    // Rotation and flip, no scale.
    Vec2d rotateVector(const Vec2d& v) const { return mulMatrix2dNoScale(m_rot, v); }
    Vec2d inverseRotateVector(const Vec2d& v) const { return mulMatrix2dTNoScale(m_rot, v); }
    // An angle carried through the rotation and the flip.
    f32 transformAngle(f32 angle) const;
    // The turn of the frame; the flip does not change it, a negative y scale
    // adds a half turn.
    f32 getAngle() const;
    // Column lengths (|sx|, |sy|): neither flip nor scale sign shows.
    Vec2d getScale() const;
    Vec3d getPos() const { return Vec3d(m_pos.m_x, m_pos.m_y, m_z); }

    bool operator!=(const Transform3d& t) const { return m_rot != t.m_rot || m_pos != t.m_pos || m_z != t.m_z; }
    bool operator==(const Transform3d& t) const { return !(*this != t); }

    matrix2d m_rot;
    Vec2d m_pos;
    f32 m_z;
};

// Parent a, child b: (a * b).transformPos(p) == a.transformPos(b.transformPos(p)).
Transform3d operator*(const Transform3d& a, const Transform3d& b);

} // namespace QAN
