// Fuzz entry point of the sound configuration: the input is a whole template
// file, read in both cooked forms with every modifier kind known, then
// prepared as the template database prepares it. Whatever the bytes, the
// readers stay inside them and either give a configuration whose lists fit
// in what was read, or nothing.
//
// Seeds in corpus/sound_config are written by the data cooking tool from the
// default data's source in tools/defaultdata and from the fixture below it:
//   datacook template soundconfig.tpl.txt default.bin
//   datacook template --lip soundconfig.tpl.txt default.lip
//   datacook template tools/datacook/samples/soundconfig_modifiers.tpl.txt modifiers.bin

#include "engine/resources/TemplateDatabase.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundModifiers.h"

#include <cstdint>
#include <cstdlib>

namespace
{

QAN::ObjectFactory& soundConfigFuzzKinds()
{
    static QAN::ObjectFactory s_kinds("SoundModifier");
    static bool s_filled = false;
    if (!s_filled)
    {
        s_filled = true;
        QAN::registerSoundModifiers(s_kinds);
        s_kinds.setDropsUnknownClasses(true);
    }
    return s_kinds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::SoundModifier::setFactory(&soundConfigFuzzKinds());
    using QAN::TemplateDatabase;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<QAN::SoundConfig_Template>();
    for (bool inPlace : {false, true})
    {
        QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(data, uint32_t(size), info)
                                      : TemplateDatabase::readTemplateBinary(data, uint32_t(size), info);
        if (!t)
            continue;
        if (t->isLoadedInPlace() != inPlace)
            abort();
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
        }
        TemplateDatabase::destroyTemplate(t);
    }
    QAN::SoundModifier::setFactory(nullptr);
    return 0;
}
