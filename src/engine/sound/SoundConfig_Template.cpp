/*
 * Reads the sound configuration and builds the lookup from bus names to bus definitions.
 * Serialization fills the vectors first, then onTemplateLoaded derives the map from them, and
 * findBusDef answers from that map. It finds nothing before that step has run.
 */
#include "engine/sound/SoundConfig_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

const StringID SoundConfig_Template::c_HeadphoneMixName("SoundConfig_Template_HeadphoneMixName");

QAN_IMPLEMENT_SERIALIZE(LimiterDef)
void LimiterDef::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_maxInstances);
    QAN_SERIALIZE_MEMBER(m_mode);
}

QAN_IMPLEMENT_SERIALIZE(MusicTrackDef)
void MusicTrackDef::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_trackName);
    QAN_SERIALIZE_MEMBER(m_busName);
}

QAN_IMPLEMENT_SERIALIZE(PCMSourceDef)
void PCMSourceDef::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_nbChannels);
    QAN_SERIALIZE_MEMBER(m_busName);
}

QAN_IMPLEMENT_SERIALIZE(SoundConfig_Template)

void SoundConfig_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_CONTAINER(m_busDefs);
    QAN_SERIALIZE_CONTAINER(m_limiterDefs);
    QAN_SERIALIZE_MEMBER(m_pauseFadeIn);
    QAN_SERIALIZE_MEMBER(m_pauseFadeOut);
    QAN_SERIALIZE_OBJECT(m_headphoneMix);
    QAN_SERIALIZE_CONTAINER(m_musicTrackDefs);
    QAN_SERIALIZE_CONTAINER(m_pcmSourceDefs);
    QAN_SERIALIZE_MEMBER(m_metronomeDebugSoundBar);
    QAN_SERIALIZE_MEMBER(m_metronomeDebugSoundBeat);
    QAN_SERIALIZE_MEMBER(m_testSoundArray);
    // The mixes are visited last although declared first. m_busDefsMap is not visited at all,
    // because it is rebuilt after loading.
    QAN_SERIALIZE_CONTAINER(m_busMixList);
}

IRTTIObject* SoundConfig_Template::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) SoundConfig_Template();
}

bool SoundConfig_Template::onTemplateLoaded(int keep)
{
    if (!TemplateObj::onTemplateLoaded(keep))
        return false;
    // Replaces whatever name the data gave the mix, so code can refer to it by the constant.
    m_headphoneMix.m_name = c_HeadphoneMixName;
    m_busDefsMap.clear();
    // The map keeps addresses of the vector's elements, hence the loop by reference; adding or
    // removing definitions later would leave them dangling. With names A, B, A the third insert
    // fails and the load is refused, with A and B already in the map.
    for (const BusDef& def : m_busDefs)
        if (!m_busDefsMap.insert(def.m_name, &def).second)
            return false;
    return true;
}

const BusDef* SoundConfig_Template::findBusDef(StringID name) const
{
    auto it = m_busDefsMap.find(name);
    return it == m_busDefsMap.end() ? nullptr : it->second;
}

} // namespace QAN
