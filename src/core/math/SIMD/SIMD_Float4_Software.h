#pragma once

#include "core/Types.h"

namespace QAN
{
namespace SIMDSoftware
{
namespace simd
{

// Software stand-in for a four-lane register. The integer and byte views
// overlay the same 16 bytes in host memory order, so their lane numbering
// depends on the host's byte order: use them for bit tricks on one machine,
// never to lay out data.
struct alignas(16) Float4
{
    union
    {
        struct
        {
            f32 m_x;
            f32 m_y;
            f32 m_z;
            f32 m_w;
        };
        f32 m_F[4];
        u32 m_U[4];
        s32 m_I[4];
        s16 m_S[8];
        u16 m_US[8];
        s8 m_C[16];
        u8 m_UC[16];
    };
};

inline Float4 loadXYZW(f32 x, f32 y, f32 z, f32 w)
{
    Float4 r;
    r.m_x = x;
    r.m_y = y;
    r.m_z = z;
    r.m_w = w;
    return r;
}

// Four floats from memory.
inline Float4 loadXYZW(const f32* p)
{
    return loadXYZW(p[0], p[1], p[2], p[3]);
}

inline Float4 splat(f32 f)
{
    return loadXYZW(f, f, f, f);
}

inline Float4 splatZero()
{
    return splat(0.0f);
}

inline Float4 splatOne()
{
    return splat(1.0f);
}

// Three floats to memory; lane w is dropped.
inline void storeXYZ(f32* dst, const Float4& f)
{
    dst[0] = f.m_x;
    dst[1] = f.m_y;
    dst[2] = f.m_z;
}

inline Float4 operator*(const Float4& a, const Float4& b)
{
    return loadXYZW(a.m_x * b.m_x, a.m_y * b.m_y, a.m_z * b.m_z, a.m_w * b.m_w);
}

inline Float4 neg(const Float4& a)
{
    return loadXYZW(-a.m_x, -a.m_y, -a.m_z, -a.m_w);
}

// (a.x, a.y, b.x, b.y)
inline Float4 packXY(const Float4& a, const Float4& b)
{
    return loadXYZW(a.m_x, a.m_y, b.m_x, b.m_y);
}

// Constant-initialisable form (the first union member is the x, y, z, w view).
inline constexpr Float4 makeFloat4(f32 x, f32 y, f32 z, f32 w)
{
    return Float4{{{x, y, z, w}}};
}

inline constexpr Float4 Float4_BaseX = makeFloat4(1.0f, 0.0f, 0.0f, 0.0f);
inline constexpr Float4 Float4_BaseY = makeFloat4(0.0f, 1.0f, 0.0f, 0.0f);
inline constexpr Float4 Float4_BaseZ = makeFloat4(0.0f, 0.0f, 1.0f, 0.0f);
inline constexpr Float4 Float4_BaseW = makeFloat4(0.0f, 0.0f, 0.0f, 1.0f);

} // namespace simd
} // namespace SIMDSoftware
} // namespace QAN
