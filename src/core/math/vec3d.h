/*
 * Provides three-component float arithmetic as small inline functions over the public fields m_x,
 * m_y and m_z. The arithmetic operators return new vectors, while the compound ones and normalize
 * change the object and return it, so calls can be chained. Length is built in layers: sqrnorm is
 * the dot product with itself, norm takes its root and normalize scales by the inverse root.
 */
#pragma once

#include "core/math/Mathf32.h"

namespace QAN
{

// 3D float vector. The default constructor leaves the components unset.
class Vec3d
{
public:
    Vec3d() = default;
    constexpr Vec3d(f32 x, f32 y, f32 z) : m_x(x), m_y(y), m_z(z) {}
    Vec3d(const Vec3d&) = default;
    Vec3d& operator=(const Vec3d&) = default;

    f32 getX() const { return m_x; }
    f32 getY() const { return m_y; }
    f32 getZ() const { return m_z; }
    void setX(f32 x) { m_x = x; }
    void setY(f32 y) { m_y = y; }
    void setZ(f32 z) { m_z = z; }
    void set(f32 x, f32 y, f32 z)
    {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    void clear() { set(0.0f, 0.0f, 0.0f); }

    Vec3d operator+(const Vec3d& v) const { return Vec3d(m_x + v.m_x, m_y + v.m_y, m_z + v.m_z); }
    Vec3d operator-(const Vec3d& v) const { return Vec3d(m_x - v.m_x, m_y - v.m_y, m_z - v.m_z); }
    Vec3d operator-() const { return Vec3d(-m_x, -m_y, -m_z); }
    // Componentwise product.
    Vec3d operator*(const Vec3d& v) const { return Vec3d(m_x * v.m_x, m_y * v.m_y, m_z * v.m_z); }
    Vec3d operator*(f32 f) const { return Vec3d(m_x * f, m_y * f, m_z * f); }
    // Takes one reciprocal and multiplies three times, so a quotient can differ in its last bits
    // from dividing each component. A zero divisor is not tested here but handed to f32_Inv.
    Vec3d operator/(f32 f) const
    {
        const f32 inv = f32_Inv(f);
        return Vec3d(m_x * inv, m_y * inv, m_z * inv);
    }
    Vec3d& operator+=(const Vec3d& v)
    {
        m_x += v.m_x;
        m_y += v.m_y;
        m_z += v.m_z;
        return *this;
    }
    Vec3d& operator-=(const Vec3d& v)
    {
        m_x -= v.m_x;
        m_y -= v.m_y;
        m_z -= v.m_z;
        return *this;
    }
    Vec3d& operator*=(f32 f)
    {
        m_x *= f;
        m_y *= f;
        m_z *= f;
        return *this;
    }
    // Exact comparison: a vector with a NaN component differs even from itself.
    bool operator==(const Vec3d& v) const { return m_x == v.m_x && m_y == v.m_y && m_z == v.m_z; }
    bool operator!=(const Vec3d& v) const { return !(*this == v); }

    f32 dot(const Vec3d& v) const { return m_x * v.m_x + m_y * v.m_y + m_z * v.m_z; }
    f32 sqrnorm() const { return dot(*this); }
    f32 norm() const { return f32_Sqrt(sqrnorm()); }
    // Exactly zero stays zero; anything else is scaled by the refined estimate
    // of 1/length, so the length is 1 only to that precision.
    Vec3d& normalize()
    {
        const f32 sq = sqrnorm();
        if (sq != 0.0f)
            *this *= f32_InvSqrt(sq);
        return *this;
    }
    // Tests each axis on its own, bounds included, not the distance: with eps 0.5 an offset of 0.5
    // on all three axes passes although the points are about 0.87 apart.
    bool IsEqual(const Vec3d& v, f32 eps) const
    {
        return f32_Abs(m_x - v.m_x) <= eps && f32_Abs(m_y - v.m_y) <= eps && f32_Abs(m_z - v.m_z) <= eps;
    }
    // Infinite components are valid; only NaN is not.
    bool isValid() const { return m_x == m_x && m_y == m_y && m_z == m_z; }

    static const Vec3d XAxis;
    static const Vec3d Right;
    static const Vec3d YAxis;
    static const Vec3d Up;
    static const Vec3d ZAxis;
    static const Vec3d Front;
    static const Vec3d Zero;
    static const Vec3d One;
    static const Vec3d Infinity;
    static const Vec3d Invalid;

    f32 m_x;
    f32 m_y;
    f32 m_z;
};

inline Vec3d operator*(f32 f, const Vec3d& v)
{
    return v * f;
}

} // namespace QAN
