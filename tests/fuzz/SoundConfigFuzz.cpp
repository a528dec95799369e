// Fuzz entry point of the sound configuration: the input is a whole template
// file, read in both cooked forms with every modifier kind known and once
// more with one kind (which has a field) unknown, then prepared as the
// template database prepares it and turned into the sound manager's buses.
// Whatever the bytes, the readers stay inside them and either give a
// configuration whose lists fit in what was read, or nothing; an unknown kind
// refuses the read rather than taking its fields for the next entries; and
// every routing query on the buses ends, whatever loop the outputs describe.
//
// Seeds in corpus/sound_config are written by the data cooking tool from the
// default data's source in tools/defaultdata and from the fixtures below it:
//   datacook template soundconfig.tpl.txt default.bin
//   datacook template --lip soundconfig.tpl.txt default.lip
//   datacook template tools/datacook/samples/soundconfig_modifiers.tpl.txt modifiers.bin
//   datacook template tools/datacook/samples/soundconfig_loops.tpl.txt loops.bin

#include "core/Log.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/sound/SoftwareBus.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundModifiers.h"

#include <cstdint>
#include <cstdlib>

namespace
{

QAN::SoundManager& soundManager()
{
    static QAN::SoundManager s_sound;
    return s_sound;
}

// Every kind but Doppler, whose factor makes it a kind with a field.
QAN::ObjectFactory& kindsWithoutDoppler()
{
    static QAN::ObjectFactory s_kinds("SoundModifierPartial");
    static bool s_filled = false;
    if (!s_filled)
    {
        s_filled = true;
        s_kinds.RegisterObject<QAN::ScreenRollOff>();
        s_kinds.RegisterObject<QAN::ScreenRollOffXY>();
        s_kinds.RegisterObject<QAN::ZRollOff>();
        s_kinds.RegisterObject<QAN::SpatializedPanning>();
        s_kinds.RegisterObject<QAN::ControlFilter>();
        s_kinds.RegisterObject<QAN::ControlLinearVolume>();
        s_kinds.RegisterObject<QAN::ControlDecibelVolume>();
        s_kinds.RegisterObject<QAN::ControlPitch>();
        s_kinds.RegisterObject<QAN::ControlLowPassFilter>();
        s_kinds.RegisterObject<QAN::ControlHighPassFilter>();
    }
    return s_kinds;
}

bool hasDoppler(const QAN::SoundConfig_Template& config)
{
    for (const QAN::BusDef& def : config.m_busDefs)
        for (const QAN::SoundModifier* modifier : def.m_modifiers)
            if (modifier && modifier->IsClassCRC(QAN::Doppler::GetClassCRCStatic()))
                return true;
    return false;
}

QAN::TemplateObj* read(const uint8_t* data, size_t size, bool inPlace, QAN::ObjectFactory& kinds)
{
    using QAN::TemplateDatabase;
    QAN::SoundModifier::setFactory(&kinds);
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<QAN::SoundConfig_Template>();
    QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(data, uint32_t(size), info)
                                  : TemplateDatabase::readTemplateBinary(data, uint32_t(size), info);
    if (t && t->isLoadedInPlace() != inPlace)
        abort();
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::LogSilencer quiet;
    QAN::SoundManager& sound = soundManager();
    using QAN::TemplateDatabase;
    for (bool inPlace : {false, true})
    {
        QAN::TemplateObj* partial = read(data, size, inPlace, kindsWithoutDoppler());
        QAN::TemplateObj* t = read(data, size, inPlace, sound.getSoundModifierFactory());
        // The partial read meets the same bytes up to the first Doppler: it
        // succeeds only where the full read does and finds none.
        if (partial && (!t || hasDoppler(*static_cast<QAN::SoundConfig_Template*>(t))))
            abort();
        if (partial)
            TemplateDatabase::destroyTemplate(partial);
        if (!t)
            continue;
        auto* config = static_cast<QAN::SoundConfig_Template*>(t);
        // Every element took at least four bytes of the input.
        const uint64_t elements = uint64_t(config->m_busDefs.size()) + config->m_limiterDefs.size() +
                                  config->m_musicTrackDefs.size() + config->m_pcmSourceDefs.size() +
                                  config->m_busMixList.size() + config->m_testSoundArray.size();
        if (elements * 4 > size)
            abort();
        if (config->onTemplateLoaded(0))
        {
            if (config->m_busDefsMap.size() != config->m_busDefs.size())
                abort();
            for (const QAN::BusDef& def : config->m_busDefs)
                if (config->findBusDef(def.m_name) != &def)
                    abort();
            // The buses it makes route into no loop: every chain ends.
            sound.init(1, config);
            for (const auto& entry : sound.getBuses())
            {
                u32 depth = 0;
                for (const aulo::RoutingGroup* up = entry.second->getParentGroup(); up; up = up->getParentGroup())
                    if (++depth > sound.getBuses().size())
                        abort();
                (void)entry.second->getDecibelVolume();
            }
            sound.destroy();
        }
        TemplateDatabase::destroyTemplate(t);
    }
    QAN::SoundModifier::setFactory(&sound.getSoundModifierFactory());
    return 0;
}
