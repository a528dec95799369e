/*
 * Lists, for each after-effect parameter block, the fields that pass through the serializer. The
 * blocks follow one pattern: the switch m_use goes first, then the settings of that effect. m_fade
 * is passed by none of them, so serializing a block leaves its fade as it was. A field added to a
 * block needs its own line here, or it keeps its default.
 */
#include "engine/display/AFX_Params.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(AFX_BlurParam)
void AFX_BlurParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
    QAN_SERIALIZE_MEMBER(m_pixelSize);
    QAN_SERIALIZE_MEMBER(m_quality);
}

// m_useTonemap is a switch of its own inside the block, separate from m_use.
QAN_IMPLEMENT_SERIALIZE(AFX_GlowParam)
void AFX_GlowParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
    QAN_SERIALIZE_MEMBER(m_factor);
    QAN_SERIALIZE_MEMBER(m_pixelSize);
    QAN_SERIALIZE_MEMBER(m_quality);
    QAN_SERIALIZE_MEMBER(m_useTonemap);
    QAN_SERIALIZE_MEMBER(m_threshold);
    QAN_SERIALIZE_MEMBER(m_thresholdScale);
}

// The block's constructor starts m_colorCorrection at white.
QAN_IMPLEMENT_SERIALIZE(AFX_ColorSettingParam)
void AFX_ColorSettingParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
    QAN_SERIALIZE_MEMBER(m_saturation);
    QAN_SERIALIZE_MEMBER(m_contrast);
    QAN_SERIALIZE_MEMBER(m_contrastScale);
    QAN_SERIALIZE_MEMBER(m_bright);
    QAN_SERIALIZE_MEMBER(m_colorCorrection);
}

// The switch is the whole cooked content, as this effect has no settings.
QAN_IMPLEMENT_SERIALIZE(AFX_RefractionParam)
void AFX_RefractionParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
}

QAN_IMPLEMENT_SERIALIZE(AFX_TileParam)
void AFX_TileParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
    QAN_SERIALIZE_MEMBER(m_repetition);
}

// m_pixelSize is an f32 here, while the blur and glow blocks hold theirs as a u32.
QAN_IMPLEMENT_SERIALIZE(AFX_MosaicParam)
void AFX_MosaicParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
    QAN_SERIALIZE_MEMBER(m_pixelSize);
}

QAN_IMPLEMENT_SERIALIZE(AFX_NegatifParam)
void AFX_NegatifParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
}

// The three pairs start at (0,1), (1,1) and (1,0), which are three corners of the unit square; the
// corner (0,0) is not a field.
QAN_IMPLEMENT_SERIALIZE(AFX_KaleiParam)
void AFX_KaleiParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
    QAN_SERIALIZE_MEMBER(m_size);
    QAN_SERIALIZE_MEMBER(m_uv1);
    QAN_SERIALIZE_MEMBER(m_uv2);
    QAN_SERIALIZE_MEMBER(m_uv3);
}

QAN_IMPLEMENT_SERIALIZE(AFX_EyeFishParam)
void AFX_EyeFishParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
    QAN_SERIALIZE_MEMBER(m_height);
    QAN_SERIALIZE_MEMBER(m_scale);
}

QAN_IMPLEMENT_SERIALIZE(AFX_MirrorParam)
void AFX_MirrorParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
    QAN_SERIALIZE_MEMBER(m_offsetX);
    QAN_SERIALIZE_MEMBER(m_offsetY);
}

// m_customTexture is left out on purpose, since the owning component supplies it after loading.
QAN_IMPLEMENT_SERIALIZE(AFX_OldTVParam)
void AFX_OldTVParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
    QAN_SERIALIZE_MEMBER(m_lineFade);
    QAN_SERIALIZE_MEMBER(m_useScanLine);
    QAN_SERIALIZE_MEMBER(m_scanLineFade);
    QAN_SERIALIZE_MEMBER(m_scanLineSpeed);
    QAN_SERIALIZE_MEMBER(m_scanLineSize);
}

QAN_IMPLEMENT_SERIALIZE(AFX_NoiseParam)
void AFX_NoiseParam::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_use);
    QAN_SERIALIZE_MEMBER(m_blend);
}

} // namespace QAN
