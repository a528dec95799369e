#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/resources/ResourceID.h"

// The parameter blocks of the full-screen after-effects. Each is a plain
// value with its defaults; each begins with m_use (the effect is on) and
// m_fade (set when records are merged, never cooked). The twelve are small
// and always travel together, hence one header.

namespace QAN
{

class AFX_BlurParam
{
public:
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
    u32 m_pixelSize = 8;
    u32 m_quality = 1;
};

class AFX_GlowParam
{
public:
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
    f32 m_factor = 1.0f;
    u32 m_pixelSize = 8;
    u32 m_quality = 1;
    int m_useTonemap = 0;
    f32 m_threshold = 0.0f;
    f32 m_thresholdScale = 1.0f;
};

class AFX_ColorSettingParam
{
public:
    AFX_ColorSettingParam() : m_colorCorrection(Color::white()) {}
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
    f32 m_saturation = 1.0f;
    f32 m_contrast = 0.0f;
    f32 m_contrastScale = 1.0f;
    f32 m_bright = 0.0f;
    Color m_colorCorrection;
};

class AFX_RefractionParam
{
public:
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
};

class AFX_TileParam
{
public:
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
    f32 m_repetition = 2.0f;
};

class AFX_MosaicParam
{
public:
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
    f32 m_pixelSize = 2.0f;
};

class AFX_NegatifParam
{
public:
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
};

class AFX_KaleiParam
{
public:
    AFX_KaleiParam() : m_uv1(0.0f, 1.0f), m_uv2(1.0f, 1.0f), m_uv3(1.0f, 0.0f) {}
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
    f32 m_size = 1.0f;
    Vec2d m_uv1;
    Vec2d m_uv2;
    Vec2d m_uv3;
};

class AFX_EyeFishParam
{
public:
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
    f32 m_height = 2.0f;
    f32 m_scale = 1.0f;
};

class AFX_MirrorParam
{
public:
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
    f32 m_offsetX = 0.0f;
    f32 m_offsetY = 0.0f;
};

class AFX_OldTVParam
{
public:
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
    f32 m_lineFade = 0.5f;
    int m_useScanLine = 0;
    f32 m_scanLineFade = 0.5f;
    f32 m_scanLineSpeed = 2.0f;
    f32 m_scanLineSize = 0.2f;
    // Given by the owning component once loaded; not part of the block's data.
    ResourceID m_customTexture;
};

class AFX_NoiseParam
{
public:
    QAN_DECLARE_SERIALIZE()
    int m_use = 0;
    f32 m_fade = 0.0f;
    f32 m_blend = 0.5f;
};

} // namespace QAN
