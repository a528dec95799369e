#pragma once

#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/events/EngineEvents.h"
#include "engine/sound/BusDef.h"
#include "engine/sound/BusMix.h"
#include "engine/sound/LimiterDef.h"

namespace QAN
{

// One streamed music track; its index in the configuration is its id.
class MusicTrackDef
{
public:
    QAN_DECLARE_SERIALIZE()

    StringID m_trackName;
    StringID m_busName;
};

// One source of PCM sound made at run time (the video's sound).
class PCMSourceDef
{
public:
    QAN_DECLARE_SERIALIZE()

    StringID m_name;
    u32 m_nbChannels = 0;
    StringID m_busName;
};

// The sound layer's setup: buses and their routing, named mixes, the
// headphone mix, limiters, music tracks, PCM sources and the pause fades.
class SoundConfig_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SoundConfig_Template, TemplateObj)

public:
    // The name the headphone mix takes when the configuration loads.
    static const StringID c_HeadphoneMixName;

    SoundConfig_Template() = default;
    SoundConfig_Template(const SoundConfig_Template&) = delete;
    ~SoundConfig_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    // Names the headphone mix and maps bus names to their definitions;
    // false when two definitions share a name.
    bool onTemplateLoaded(int keep) override;

    // Null when the configuration defines no such bus.
    const BusDef* findBusDef(StringID name) const;

    vector<EventBusMix> m_busMixList;
    vector<BusDef> m_busDefs;
    vector<MusicTrackDef> m_musicTrackDefs;
    vector<PCMSourceDef> m_pcmSourceDefs;
    vector<LimiterDef> m_limiterDefs;
    map<StringID, const BusDef*> m_busDefsMap;
    vector<Path> m_testSoundArray;
    BusMix m_headphoneMix;
    f32 m_pauseFadeIn = 0.0f;
    f32 m_pauseFadeOut = 0.0f;
    Path m_metronomeDebugSoundBar;
    Path m_metronomeDebugSoundBeat;
};

} // namespace QAN
