// Fuzz entry point of the game configuration template ("gameconfig"): the
// input is a whole template file of the game's configuration, read in both
// cooked forms. Whatever the bytes, the readers stay inside them and either
// give a template whose lists fit in what was read, or nothing.
//
// Seeds in corpus/game_config are written by the data cooking tool from the
// default data's source in tools/defaultdata:
//   datacook template gameconfig.tpl.txt gameconfig.bin
//   datacook template --lip gameconfig.tpl.txt gameconfig.lip

#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "engine/resources/TemplateDatabase.h"
#include "gameplay/PlayerIDInfo.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    using QAN::TemplateDatabase;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<QAN::QK_GameManagerConfig_Template>();
    for (bool inPlace : {false, true})
    {
        QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(data, uint32_t(size), info)
                                      : TemplateDatabase::readTemplateBinary(data, uint32_t(size), info);
        if (!t)
            continue;
        if (t->isLoadedInPlace() != inPlace)
            abort();
        const auto* config = static_cast<const QAN::QK_GameManagerConfig_Template*>(t);
        if (uint64_t(config->m_playersIDInfo.size()) * 4 > size)
            abort();
        // Every map entry and vector element takes bytes of the file.
        const uint64_t entries = uint64_t(config->m_qkPathes.size()) + config->m_dbPathes.size() +
                                 config->m_cameras.size() + config->m_menuAssetsParams.size() +
                                 config->m_coverInstanceParams.size() + config->m_sweatPrograms.size() +
                                 config->m_mojoPrices.size() + config->m_b2bMaps.size();
        if (entries * 4 > size)
            abort();
        for (uint32_t i = 4; i < QAN::ScoringParams::DIRECTION_TENDENCY_COUNT; ++i)
            if (config->m_scoringParams.m_penaltyByNegativePartsDirectionTendency[i] !=
                config->m_scoringParams.m_penaltyByNegativePartsDirectionTendency[3])
                abort();
        for (const QAN::PlayerIDInfo* identity : config->m_playersIDInfo)
            if (identity && uint64_t(identity->m_gameScreens.size()) * 8 > size)
                abort();
        TemplateDatabase::destroyTemplate(t);
    }
    return 0;
}
