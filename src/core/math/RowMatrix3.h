#pragma once

#include "core/Types.h"
#include "core/math/vec3d.h"

#include <cmath>

namespace QAN
{

// A 3 x 3 matrix for row vectors multiplied on the left (v' = v M), as the
// renderer's 4 x 4 matrices are laid out: rotations build placements row by
// row.
struct RowMatrix3
{
    f32 m[3][3];
};

inline RowMatrix3 mul(const RowMatrix3& a, const RowMatrix3& b)
{
    RowMatrix3 r{};
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

inline Vec3d apply(const Vec3d& v, const RowMatrix3& a)
{
    return Vec3d(v.m_x * a.m[0][0] + v.m_y * a.m[1][0] + v.m_z * a.m[2][0],
                 v.m_x * a.m[0][1] + v.m_y * a.m[1][1] + v.m_z * a.m[2][1],
                 v.m_x * a.m[0][2] + v.m_y * a.m[1][2] + v.m_z * a.m[2][2]);
}

inline RowMatrix3 scaleMat(f32 sx, f32 sy)
{
    return RowMatrix3{{{sx, 0.0f, 0.0f}, {0.0f, sy, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

inline RowMatrix3 rotX(f32 a)
{
    const f32 c = std::cos(a), s = std::sin(a);
    return RowMatrix3{{{1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c}}};
}

inline RowMatrix3 rotY(f32 a)
{
    const f32 c = std::cos(a), s = std::sin(a);
    return RowMatrix3{{{c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c}}};
}

inline RowMatrix3 rotZ(f32 a)
{
    const f32 c = std::cos(a), s = std::sin(a);
    return RowMatrix3{{{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

} // namespace QAN
