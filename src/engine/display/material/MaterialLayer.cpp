/*
 * Stores and loads material parameters, UV modifiers and texture layers through a serializer, and
 * builds the UV matrix a layer is drawn with. Every SerializeImpl serves both reading and writing,
 * so the order of its calls is the stored layout. A layer passes its enumerations through a range
 * check and then hands its flags on to its modifier list. For drawing, the layer asks its
 * modifiers for their matrices and multiplies them together in list order.
 */
#include "engine/display/material/MaterialLayer.h"

#include "core/Log.h"
#include "core/math/Mathf32.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

// ------------------------------------------------------------ parameters

QAN_IMPLEMENT_SERIALIZE(GFX_MaterialParams)

void GFX_MaterialParams::SerializeImpl(CSerializerObject* serializer, u32)
{
    // Names are passed as null, so a value is known only by its position: moving or adding a call
    // makes existing data read wrongly.
    for (f32& f : m_fparams)
        serializer->Serialize(nullptr, f);
    serializer->Serialize(nullptr, m_iparams[0]);
    // Of the five vectors only the first is stored; reading leaves the other four as they were.
    serializer->Serialize(nullptr, m_vparams[0].x);
    serializer->Serialize(nullptr, m_vparams[0].y);
    serializer->Serialize(nullptr, m_vparams[0].z);
    serializer->Serialize(nullptr, m_vparams[0].w);
}

bool GFX_MaterialParams::operator==(const GFX_MaterialParams& other) const
{
    for (u32 i = 0; i < 4; ++i)
        if (m_fparams[i] != other.m_fparams[i])
            return false;
    if (m_iparams[0] != other.m_iparams[0])
        return false;
    // All five vectors count here, including the four that SerializeImpl leaves out. The
    // comparison is exact, so a NaN makes an object unequal even to itself.
    for (u32 i = 0; i < 5; ++i)
    {
        const GFX_Vector4& a = m_vparams[i];
        const GFX_Vector4& b = other.m_vparams[i];
        if (a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w)
            return false;
    }
    return true;
}

// ------------------------------------------------------------ modifiers

QAN_IMPLEMENT_SERIALIZE(UVModifier)

void UVModifier::SerializeImpl(CSerializerObject* serializer, u32)
{
    serializer->Serialize(nullptr, m_translationU);
    serializer->Serialize(nullptr, m_translationV);
    serializer->Serialize(nullptr, m_animTranslationU);
    serializer->Serialize(nullptr, m_animTranslationV);
    serializer->Serialize(nullptr, m_rotation);
    serializer->Serialize(nullptr, m_rotationOffsetU);
    serializer->Serialize(nullptr, m_rotationOffsetV);
    serializer->Serialize(nullptr, m_animRotation);
    serializer->Serialize(nullptr, m_scaleU);
    serializer->Serialize(nullptr, m_scaleV);
    serializer->Serialize(nullptr, m_scaleOffsetU);
    serializer->Serialize(nullptr, m_scaleOffsetV);
}

void UVModifier::computeUVTransform(SIMDSoftware::simd::Matrix44* out, f32 time) const
{
    using SIMDSoftware::simd::Matrix44;
    using SIMDSoftware::simd::loadXYZW;
    // Rotation about its centre; the angle is reduced by the cosine and sine.
    const f32 angle = m_animRotation ? m_rotation * time : m_rotation;
    f32 c = 1.0f;
    f32 s = 0.0f;
    CosSin_0_2pi_a(angle, &c, &s);
    const f32 ou = m_rotationOffsetU;
    const f32 ov = m_rotationOffsetV;
    // The last row keeps the centre in place. For a quarter turn about (0.5, 0.5), c = 0 and s = 1
    // give the offset (1, 0), and (0.5, 0.5) maps to (-0.5 + 1, 0.5), itself again.
    const Matrix44 rotation(loadXYZW(c, s, 0.0f, 0.0f), loadXYZW(-s, c, 0.0f, 0.0f), loadXYZW(0.0f, 0.0f, 1.0f, 0.0f),
                            loadXYZW(ou * (1.0f - c) + ov * s, ov * (1.0f - c) - ou * s, 0.0f, 1.0f));
    // Then the scale about its centre.
    const Matrix44 scale(loadXYZW(m_scaleU, 0.0f, 0.0f, 0.0f), loadXYZW(0.0f, m_scaleV, 0.0f, 0.0f),
                         loadXYZW(0.0f, 0.0f, 1.0f, 0.0f),
                         loadXYZW(m_scaleOffsetU * (1.0f - m_scaleU), m_scaleOffsetV * (1.0f - m_scaleV), 0.0f, 1.0f));
    out->mul44(rotation, scale);
    // Then the move.
    const f32 tu = m_animTranslationU ? m_translationU * time : m_translationU;
    const f32 tv = m_animTranslationV ? m_translationV * time : m_translationV;
    const auto& t = out->T();
    // Added to the finished matrix, so this modifier's own rotation and scale do not affect the
    // move.
    out->setT(loadXYZW(t.m_x + tu, t.m_y + tv, t.m_z, t.m_w));
}

// ------------------------------------------------------------ layers

namespace MaterialLayerRead
{

// Out-of-range values from a damaged or hostile file would index the
// adapter's tables: they become the default, logged.
template <typename E>
void readChecked(CSerializerObject* serializer, E& field, u32 count, E fallback, const char* what)
{
    u32 value = u32(field);
    serializer->Serialize(nullptr, value);
    if (!serializer->isReading())
        return;
    // Valid values run from 0 to count - 1: an addressing mode of 4 is replaced by wrap.
    if (value >= count)
    {
        QAN_LOG_WARNING("material layer: %s %u is out of range, %u used", what, value, u32(fallback));
        value = u32(fallback);
    }
    field = E(value);
}

} // namespace MaterialLayerRead

QAN_IMPLEMENT_SERIALIZE(MaterialLayer)

void MaterialLayer::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    using MaterialLayerRead::readChecked;
    serializer->Serialize(nullptr, m_enabled);
    readChecked(serializer, m_texAdressingModeU, GFX_TEXADRESSMODE_COUNT, GFX_TEXADRESSMODE_WRAP, "U addressing");
    readChecked(serializer, m_texAdressingModeV, GFX_TEXADRESSMODE_COUNT, GFX_TEXADRESSMODE_WRAP, "V addressing");
    serializer->Serialize(nullptr, m_filtering);
    serializer->Serialize(nullptr, m_color);
    // This enumeration has no count entry, so its last value plus one serves as the limit.
    readChecked(serializer, m_TextureUsage, u32(GFX_TEXTURE_USAGE_RGB_ONLY) + 1, GFX_TEXTURE_USAGE_ENTIRE_TEXTURE,
                "texture usage");
    serializer->Serialize(nullptr, m_UVModifiers, flags);
    // Only a read with the template flag records the starting state; other reads leave
    // m_initialEnabled untouched.
    if (serializer->isReading() && (flags & CSerializerObject::Flags_Template))
        m_initialEnabled = m_enabled;
}

void MaterialLayer::computeUVTransform(SIMDSoftware::simd::Matrix44* out, f32 time) const
{
    out->setIdentity();
    SIMDSoftware::simd::Matrix44 step;
    for (const UVModifier& modifier : m_UVModifiers)
    {
        modifier.computeUVTransform(&step, time);
        // The new step goes on the right, so it acts on coordinates the earlier modifiers have
        // already moved.
        out->mul44(*out, step);
    }
}

} // namespace QAN
