#pragma once

#include "core/math/Mathf32.h"
#include "core/math/vec3d.h"

namespace QAN
{

// 2D float vector, x to the right and y up; positive angles turn from x
// towards y. The default constructor leaves the components unset.
class Vec2d
{
public:
    Vec2d() = default;
    constexpr Vec2d(f32 x, f32 y) : m_x(x), m_y(y) {}
    Vec2d(const Vec2d&) = default;
    Vec2d& operator=(const Vec2d&) = default;

    void set(f32 x, f32 y)
    {
        m_x = x;
        m_y = y;
    }
    void clear() { set(0.0f, 0.0f); }

    Vec2d operator+(const Vec2d& v) const { return Vec2d(m_x + v.m_x, m_y + v.m_y); }
    Vec2d operator-(const Vec2d& v) const { return Vec2d(m_x - v.m_x, m_y - v.m_y); }
    Vec2d operator*(const Vec2d& v) const { return Vec2d(m_x * v.m_x, m_y * v.m_y); }
    Vec2d operator/(const Vec2d& v) const { return Vec2d(m_x / v.m_x, m_y / v.m_y); }
    Vec2d operator*(f32 f) const { return Vec2d(m_x * f, m_y * f); }
    // One reciprocal, two multiplies.
    Vec2d operator/(f32 f) const
    {
        const f32 inv = f32_Inv(f);
        return Vec2d(m_x * inv, m_y * inv);
    }
    Vec2d operator-() const { return Vec2d(-m_x, -m_y); }
    Vec2d& operator+=(const Vec2d& v)
    {
        m_x += v.m_x;
        m_y += v.m_y;
        return *this;
    }
    Vec2d& operator-=(const Vec2d& v)
    {
        m_x -= v.m_x;
        m_y -= v.m_y;
        return *this;
    }
    Vec2d& operator*=(const Vec2d& v)
    {
        m_x *= v.m_x;
        m_y *= v.m_y;
        return *this;
    }
    Vec2d& operator*=(f32 f)
    {
        m_x *= f;
        m_y *= f;
        return *this;
    }
    Vec2d& operator/=(f32 f)
    {
        const f32 inv = f32_Inv(f);
        m_x *= inv;
        m_y *= inv;
        return *this;
    }
    bool operator==(const Vec2d& v) const { return m_x == v.m_x && m_y == v.m_y; }
    bool operator!=(const Vec2d& v) const { return !(*this == v); }

    Vec2d abs() const { return Vec2d(f32_Abs(m_x), f32_Abs(m_y)); }

    // Out-of-place forms; out may alias an input.
    static void Add(Vec2d* out, const Vec2d* a, const Vec2d* b) { out->set(a->m_x + b->m_x, a->m_y + b->m_y); }
    static void Sub(Vec2d* out, const Vec2d* a, const Vec2d* b) { out->set(a->m_x - b->m_x, a->m_y - b->m_y); }
    static void Mul(Vec2d* out, const Vec2d* a, const Vec2d* b) { out->set(a->m_x * b->m_x, a->m_y * b->m_y); }
    static void Div(Vec2d* out, const Vec2d* a, const Vec2d* b) { out->set(a->m_x / b->m_x, a->m_y / b->m_y); }
    static void Scale(Vec2d* out, const Vec2d* v, f32 s) { out->set(v->m_x * s, v->m_y * s); }
    // a * b + c componentwise.
    static void MulAdd(Vec2d* out, const Vec2d* a, const Vec2d* b, const Vec2d* c)
    {
        out->set(a->m_x * b->m_x + c->m_x, a->m_y * b->m_y + c->m_y);
    }
    // a * b.x + c.
    static void MulXAdd(Vec2d* out, const Vec2d* a, const Vec2d* b, const Vec2d* c)
    {
        const f32 s = b->m_x;
        out->set(a->m_x * s + c->m_x, a->m_y * s + c->m_y);
    }
    static void SwapXY(Vec2d* out, const Vec2d* v) { out->set(v->m_y, v->m_x); }
    static void MergeYY(Vec2d* out, const Vec2d* a, const Vec2d* b) { out->set(a->m_y, b->m_y); }
    // Per component: a where s >= 0, else b.
    static void Sel(Vec2d* out, const Vec2d* s, const Vec2d* a, const Vec2d* b)
    {
        out->set(f32_Sel(s->m_x, a->m_x, b->m_x), f32_Sel(s->m_y, a->m_y, b->m_y));
    }
    static void Max(Vec2d* out, const Vec2d* a, const Vec2d* b)
    {
        out->set(f32_Max(a->m_x, b->m_x), f32_Max(a->m_y, b->m_y));
    }
    static void Min(Vec2d* out, const Vec2d* a, const Vec2d* b)
    {
        out->set(f32_Min(a->m_x, b->m_x), f32_Min(a->m_y, b->m_y));
    }

    f32 dot(const Vec2d& v) const { return m_x * v.m_x + m_y * v.m_y; }
    static f32 Dot(const Vec2d* a, const Vec2d* b) { return a->dot(*b); }
    f32 sqrnorm() const { return m_x * m_x + m_y * m_y; }
    f32 norm() const { return f32_Sqrt(sqrnorm()); }
    // Vectors shorter than 1e-5 become (0, 0) instead of blowing up.
    Vec2d& normalize()
    {
        const f32 sq = sqrnorm();
        if (sq > 9.9999994e-11f)
            *this *= f32_InvSqrt(sq);
        else
            clear();
        return *this;
    }
    bool IsEqual(const Vec2d& v, f32 eps) const { return f32_Abs(m_x - v.m_x) <= eps && f32_Abs(m_y - v.m_y) <= eps; }

    // A quarter turn counter-clockwise.
    Vec2d getPerpendicular() const { return Vec2d(-m_y, m_x); }
    // Signed angle from this vector to v, in [-pi, pi].
    f32 getOrientedAngle(const Vec2d& v) const;
    // Angle of this vector from the x axis.
    f32 getAngle() const;

    // Turned by the angle whose (cos, sin) is cs.
    Vec2d RotateCS(const Vec2d& cs) const
    {
        return Vec2d(m_x * cs.m_x - m_y * cs.m_y, m_x * cs.m_y + m_y * cs.m_x);
    }
    Vec2d Rotate(f32 angle) const
    {
        Vec2d cs;
        CosSin(&cs, angle);
        return RotateCS(cs);
    }
    Vec2d RotateAroundCS(const Vec2d& pivot, const Vec2d& cs) const { return pivot + (*this - pivot).RotateCS(cs); }

    Vec3d to3d(f32 z = 0.0f) const { return Vec3d(m_x, m_y, z); }

    // out = (cos, sin) of angle: accurate and fast polynomial forms.
    static void CosSin(Vec2d* out, f32 angle) { CosSin_0_2pi_a(angle, &out->m_x, &out->m_y); }
    static void CosSinOpt(Vec2d* out, f32 angle) { CosSin_0_2pi_f(angle, &out->m_x, &out->m_y); }

    static const Vec2d XAxis;
    static const Vec2d Right;
    static const Vec2d YAxis;
    static const Vec2d Up;
    static const Vec2d Zero;
    static const Vec2d One;
    static const Vec2d Infinity;

    f32 m_x;
    f32 m_y;
};

inline Vec2d operator*(f32 f, const Vec2d& v)
{
    return v * f;
}

} // namespace QAN
