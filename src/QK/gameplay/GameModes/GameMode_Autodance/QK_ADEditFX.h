#pragma once

#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"

namespace QAN
{

enum EditAutodanceFXTypes : s32
{
    EAD_FXT_EFFECT_NONE = 0,
    EAD_FXT_EFFECT_BACKGROUND = 1,
    EAD_FXT_EFFECT_PLAYER = 2,
    EAD_FXT_EFFECT_PROPS = 3,
    EAD_FXT_EFFECT_ALL = 4,
};

// The platforms a clip's effect lists are cooked for; this console reads
// the default entry, the others stay as cooked.
enum AutodanceFXPlatforms : s32
{
    AFXP_DEFAULT = 0,
    AFXP_PLATFORM_1 = 1,
    AFXP_PLATFORM_2 = 2,
    AFXP_PLATFORM_3 = 3,
    AFXP_PLATFORM_4 = 4,
    AFXP_PLATFORM_5 = 5,
};

// One effect an autodance clip can be given: its shown name, the map that
// holds it and what it applies to. Two records name the same effect when map
// and type agree; the shown name is not part of what the effect is.
class QK_ADEditFX_EffectData
{
public:
    QAN_DECLARE_SERIALIZE()

    QK_ADEditFX_EffectData() = default;
    QK_ADEditFX_EffectData(const QK_ADEditFX_EffectData&) = default;
    QK_ADEditFX_EffectData& operator=(const QK_ADEditFX_EffectData&) = default;
    virtual ~QK_ADEditFX_EffectData() = default;

    bool operator!=(const QK_ADEditFX_EffectData& other) const
    {
        return m_effectMap != other.m_effectMap || m_effectType != other.m_effectType;
    }
    bool operator==(const QK_ADEditFX_EffectData& other) const { return !(*this != other); }

    String8 m_effectName;
    String8 m_effectMap;
    EditAutodanceFXTypes m_effectType = EAD_FXT_EFFECT_NONE;
};

// The frames and effects offered on one platform.
class QK_ADEditFX_PlatformData
{
public:
    QAN_DECLARE_SERIALIZE()

    QK_ADEditFX_PlatformData() = default;
    QK_ADEditFX_PlatformData(const QK_ADEditFX_PlatformData&) = default;
    QK_ADEditFX_PlatformData& operator=(const QK_ADEditFX_PlatformData&) = default;
    virtual ~QK_ADEditFX_PlatformData() = default;

    AutodanceFXPlatforms m_platform = AFXP_DEFAULT;
    vector<String8> m_frames;
    vector<QK_ADEditFX_EffectData> m_effects;
};

} // namespace QAN
