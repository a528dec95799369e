/*
 * Reads and writes the effect records and the platform entries that list them. An enum member
 * passes through a local int, which is matched against named values, and goes back into the member
 * only when reading.
 */
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_ADEditFX.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_ADEditFX_EffectData)
QAN_IMPLEMENT_SERIALIZE(QK_ADEditFX_PlatformData)

void QK_ADEditFX_EffectData::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_effectName);
    QAN_SERIALIZE_MEMBER(m_effectMap);
    int type = m_effectType;
    serializer->SerializeEnumBegin(nullptr, type);
    // Four of the enum's five values get a name; EAD_FXT_EFFECT_ALL is not among the kinds offered
    // for a record.
    serializer->SerializeEnumVar(EAD_FXT_EFFECT_NONE, "EAD_FXT_EFFECT_NONE");
    serializer->SerializeEnumVar(EAD_FXT_EFFECT_BACKGROUND, "EAD_FXT_EFFECT_BACKGROUND");
    serializer->SerializeEnumVar(EAD_FXT_EFFECT_PLAYER, "EAD_FXT_EFFECT_PLAYER");
    serializer->SerializeEnumVar(EAD_FXT_EFFECT_PROPS, "EAD_FXT_EFFECT_PROPS");
    serializer->SerializeEnumEnd();
    if (serializer->isReading())
        m_effectType = static_cast<EditAutodanceFXTypes>(type);
}

void QK_ADEditFX_PlatformData::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The local starts from the member, so a write puts out the current platform and leaves the
    // member untouched.
    int platform = m_platform;
    serializer->SerializeEnumBegin(nullptr, platform);
    serializer->SerializeEnumVar(AFXP_DEFAULT, "AFXP_DEFAULT");
    serializer->SerializeEnumVar(AFXP_PLATFORM_1, "AFXP_PLATFORM_1");
    serializer->SerializeEnumVar(AFXP_PLATFORM_2, "AFXP_PLATFORM_2");
    serializer->SerializeEnumVar(AFXP_PLATFORM_3, "AFXP_PLATFORM_3");
    serializer->SerializeEnumVar(AFXP_PLATFORM_4, "AFXP_PLATFORM_4");
    serializer->SerializeEnumVar(AFXP_PLATFORM_5, "AFXP_PLATFORM_5");
    serializer->SerializeEnumEnd();
    if (serializer->isReading())
        m_platform = static_cast<AutodanceFXPlatforms>(platform);
    QAN_SERIALIZE_CONTAINER(m_frames);
    QAN_SERIALIZE_CONTAINER(m_effects);
}

} // namespace QAN
