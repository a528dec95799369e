#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"

namespace QAN
{

namespace SIMDSoftware
{
namespace simd
{
class Matrix44;
} // namespace simd
} // namespace SIMDSoftware

enum GFX_MATERIAL_TYPE : u32
{
    GFX_MAT_DEFAULT = 0,
    GFX_MAT_REFRACTION = 1,
    GFX_MAT_PATCH = 2,
    GFX_MAT_FRIEZEANIM = 3,
    GFX_MAT_GLOW = 4,
    GFX_MAT_ALPHAFADE = 5,
    GFX_MAT_FRIEZEOVERLAY = 6,
    GFX_MAT_REFLECTION = 7,
    GFX_MAT_FLUID_PARTICULE = 8,
    GFX_MAT_FLUID = 9,
    GFX_MAT_MULTI_TEXTURE = 10,
    GFX_MAT_MUMO = 11,
    GFX_MAT_MUMO_BARS = 12,
    GFX_MAT_CAM_FEED = 13,
    GFX_MAT_INVALID = 0xFFFFFFFFu,
};

enum GFX_MATERIAL_MODIFIER : u32
{
    GFX_MAT_MOD_DEFAULT = 0,
    GFX_MAT_MOD_FRIEZEANIM = 1,
    GFX_MAT_MOD_INVALID = 0xFFFFFFFFu,
};

enum GFX_TEXADRESSMODE : u32
{
    GFX_TEXADRESSMODE_WRAP = 0,
    GFX_TEXADRESSMODE_MIRROR = 1,
    GFX_TEXADRESSMODE_CLAMP = 2,
    GFX_TEXADRESSMODE_BORDER = 3,
    GFX_TEXADRESSMODE_COUNT = 4,
};

enum GFX_TEXTURE_USAGE : u32
{
    GFX_TEXTURE_USAGE_NO_TEXTURE = 0,
    GFX_TEXTURE_USAGE_ALPHA_IS_RED = 1,
    GFX_TEXTURE_USAGE_ALPHA_IS_GREEN = 2,
    GFX_TEXTURE_USAGE_ALPHA_IS_BLUE = 3,
    GFX_TEXTURE_USAGE_ALPHA_IS_ALPHA = 4,
    GFX_TEXTURE_USAGE_ENTIRE_TEXTURE = 5,
    GFX_TEXTURE_USAGE_RGB_ONLY = 6,
};

// Parameters whose meaning depends on the material type: float, integer and
// four-float vector values, all zero when new.
template <u32 FloatCount, u32 IntCount, u32 VectorCount>
struct GFX_MaterialParamsT
{
    f32 m_fparams[FloatCount] = {};
    s32 m_iparams[IntCount] = {};
    GFX_Vector4 m_vparams[VectorCount] = {};
};

// The parameters of a shader template, and a material's local copy. Cooked
// as the four floats, the integer and the first vector.
struct GFX_MaterialParams : GFX_MaterialParamsT<4, 1, 5>
{
    QAN_DECLARE_SERIALIZE()
    bool operator==(const GFX_MaterialParams& other) const;
};

// The per-material parameters stored with a serialisable material.
struct GFXMaterialSerializableParam : GFX_MaterialParamsT<1, 1, 1>
{
};

// One step of a texture layer's UV transform: a rotation about its centre,
// then a scale about its centre, then a translation; each animated over the
// material's elapsed time when its flag is set.
class UVModifier
{
public:
    UVModifier() = default;
    QAN_DECLARE_SERIALIZE()

    // The modifier's UV matrix at `time` seconds (rows, a coordinate
    // multiplied from the left).
    void computeUVTransform(SIMDSoftware::simd::Matrix44* out, f32 time) const;

    f32 m_translationU = 0.0f;
    f32 m_translationV = 0.0f;
    s32 m_animTranslationU = 0;
    s32 m_animTranslationV = 0;
    f32 m_rotation = 0.0f;
    f32 m_rotationOffsetU = 0.5f;
    f32 m_rotationOffsetV = 0.5f;
    s32 m_animRotation = 0;
    f32 m_scaleU = 1.0f;
    f32 m_scaleV = 1.0f;
    f32 m_scaleOffsetU = 0.5f;
    f32 m_scaleOffsetV = 0.5f;
};

// One texture layer of a material.
struct MaterialLayer
{
    QAN_DECLARE_SERIALIZE()

    // The modifiers composed in list order (the first one applies first);
    // the identity without any.
    void computeUVTransform(SIMDSoftware::simd::Matrix44* out, f32 time) const;

    s32 m_enabled = 0;
    GFX_TEXADRESSMODE m_texAdressingModeU = GFX_TEXADRESSMODE_WRAP;
    GFX_TEXADRESSMODE m_texAdressingModeV = GFX_TEXADRESSMODE_WRAP;
    s32 m_filtering = 1;
    vector<UVModifier> m_UVModifiers;
    Color m_color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    GFX_TEXTURE_USAGE m_TextureUsage = GFX_TEXTURE_USAGE_ENTIRE_TEXTURE;
    s32 m_initialEnabled = 0;
};

} // namespace QAN
