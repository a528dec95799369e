// Fuzz entry point of the game configuration template ("gameconfig"): the
// input is a whole template file, read in both cooked forms. Whatever the
// bytes, the readers stay inside them and either give a template whose
// identity lists fit in what was read, or nothing.
//
// Seeds in corpus/game_config are written by the data cooking tool from the
// default data's source in tools/defaultdata:
//   datacook template gameconfig.tpl.txt gameconfig.bin
//   datacook template --lip gameconfig.tpl.txt gameconfig.lip

#include "engine/resources/TemplateDatabase.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"
#include "gameplay/PlayerIDInfo.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    using QAN::TemplateDatabase;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<QAN::GameManagerConfig_Template>();
    for (bool inPlace : {false, true})
    {
        QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(data, uint32_t(size), info)
                                      : TemplateDatabase::readTemplateBinary(data, uint32_t(size), info);
        if (!t)
            continue;
        if (t->isLoadedInPlace() != inPlace)
            abort();
        const auto* config = static_cast<const QAN::GameManagerConfig_Template*>(t);
        if (uint64_t(config->m_playersIDInfo.size()) * 4 > size)
            abort();
        for (const QAN::PlayerIDInfo* identity : config->m_playersIDInfo)
            if (identity && uint64_t(identity->m_gameScreens.size()) * 8 > size)
                abort();
        TemplateDatabase::destroyTemplate(t);
    }
    return 0;
}
