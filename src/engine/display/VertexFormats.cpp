#include "engine/display/VertexFormats.h"

#include "core/ColorInteger.h"
#include "core/math/SIMD/SIMD_Float4_Software.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

namespace VertexFormatsSerialize
{
// The packed colour travels as a ColorInteger: one u32 holding the value.
void serializeColor(CSerializerObject* serializer, u32& color)
{
    ColorInteger packed(color);
    serializer->Serialize(nullptr, packed);
    if (serializer->isReading())
        color = packed.getAsU32();
}

u32 packComponent(f32 value)
{
    // Truncation toward zero, as the integer conversion does; only the low
    // byte is kept, so out-of-range inputs wrap like the packing always did.
    const f32 scaled = value * 255.5f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0; // NaN or beyond any integer: nothing sensible to keep
    return u32(s32(scaled)) & 0xFFu;
}
} // namespace VertexFormatsSerialize

void VertexPCT::setData(const Vec3d& pos, const Vec2d& uv, const SIMDSoftware::simd::Float4& color)
{
    using VertexFormatsSerialize::packComponent;
    m_pos = pos;
    m_uv = uv;
    m_color = (packComponent(color.m_x) << 24) | (packComponent(color.m_y) << 16) | (packComponent(color.m_z) << 8) |
              packComponent(color.m_w);
}

QAN_IMPLEMENT_SERIALIZE(GFX_Vector4)
void GFX_Vector4::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(x);
    QAN_SERIALIZE_MEMBER(y);
    QAN_SERIALIZE_MEMBER(z);
    QAN_SERIALIZE_MEMBER(w);
}

QAN_IMPLEMENT_SERIALIZE(VertexPCT)
void VertexPCT::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_pos);
    VertexFormatsSerialize::serializeColor(serializer, m_color);
    QAN_SERIALIZE_MEMBER(m_uv);
}

QAN_IMPLEMENT_SERIALIZE(VertexPCBT)
void VertexPCBT::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_pos);
    VertexFormatsSerialize::serializeColor(serializer, m_color);
    QAN_SERIALIZE_MEMBER(m_blendindices);
    QAN_SERIALIZE_MEMBER(m_uv);
}

QAN_IMPLEMENT_SERIALIZE(VertexPNC3T)
void VertexPNC3T::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_pos);
    VertexFormatsSerialize::serializeColor(serializer, m_color);
    QAN_SERIALIZE_MEMBER(m_uv);
    QAN_SERIALIZE_OBJECT(m_uv2);
    QAN_SERIALIZE_OBJECT(m_uv3);
    QAN_SERIALIZE_MEMBER(m_uv4);
}

} // namespace QAN
