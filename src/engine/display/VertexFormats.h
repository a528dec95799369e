#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"

namespace QAN
{

namespace SIMDSoftware
{
namespace simd
{
struct Float4;
} // namespace simd
} // namespace SIMDSoftware

// Vertex format codes the vertex buffers and the drawing code agree on.
enum VertexFormatCode : int
{
    VertexFormat_PT_Grid = 5,      // position and UV of the prebuilt patch grids
    VertexFormat_PCT = 7,          // VertexPCT
    VertexFormat_PC2T = 0x8007,    // VertexPC2T
    VertexFormat_PT = 0x4005,      // VertexPT
};

// The vertex records the drawing code fills. Their layouts are the vertex
// buffers' layouts: no padding, 4-byte alignment. The packed colour is the
// value 0xRRGGBBAA (red in the most significant byte), and everything that
// reads it reads it as a u32 value, never as bytes in memory.
struct VertexPT
{
    Vec3d m_pos;
    Vec2d m_uv;
};

struct VertexPCT
{
    static constexpr u32 s_cookedSize = 24;

    // Each colour component x 255.5, truncated toward zero: x the red byte
    // (most significant), y green, z blue, w alpha.
    void setData(const Vec3d& pos, const Vec2d& uv, const SIMDSoftware::simd::Float4& color);

    QAN_DECLARE_SERIALIZE()

    Vec3d m_pos;
    u32 m_color = 0;
    Vec2d m_uv;
};

// Two coordinate sets: the first spans a whole shape (0 to 1), the second
// addresses a sub-image of an atlas.
struct VertexPC2T
{
    static constexpr u32 s_cookedSize = 32;

    // The colour is taken as the packed value 0xRRGGBBAA.
    void setData(const Vec3d& pos, const Vec2d& uv, const Vec2d& uv2, u32 color)
    {
        m_pos = pos;
        m_color = color;
        m_uv = uv;
        m_uv2 = uv2;
    }

    Vec3d m_pos;
    u32 m_color = 0;
    Vec2d m_uv;
    Vec2d m_uv2;
};

struct VertexPCBT
{
    static constexpr u32 s_cookedSize = 28;

    QAN_DECLARE_SERIALIZE()

    Vec3d m_pos;
    u32 m_color = 0;
    u32 m_blendindices = 0;
    Vec2d m_uv;
};

struct VertexPNC3T
{
    static constexpr u32 s_cookedSize = 64;

    QAN_DECLARE_SERIALIZE()

    Vec3d m_pos;
    u32 m_color = 0;
    Vec2d m_uv;
    GFX_Vector4 m_uv2;
    GFX_Vector4 m_uv3;
    Vec2d m_uv4;
};

static_assert(sizeof(VertexPT) == 20 && alignof(VertexPT) == 4);
static_assert(sizeof(VertexPCT) == 24 && alignof(VertexPCT) == 4);
static_assert(sizeof(VertexPC2T) == 32 && alignof(VertexPC2T) == 4);
static_assert(sizeof(VertexPCBT) == 28 && alignof(VertexPCBT) == 4);
static_assert(sizeof(VertexPNC3T) == 64 && alignof(VertexPNC3T) == 4);
static_assert(sizeof(GFX_Vector4) == 16 && alignof(GFX_Vector4) == 4);

} // namespace QAN
