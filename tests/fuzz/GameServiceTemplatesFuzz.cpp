// Fuzz entry point of the game-service templates: the pad rumbles
// ("padrumbleconfig"), the faction table ("factionconfig"), a game
// material and the context-help bar ("contexticons"). The first byte picks the class, the rest is a whole template
// file read in both cooked forms. Whatever the bytes, the readers stay
// inside them and either give a template whose lists fit in what was read,
// or nothing.
//
// Seeds in corpus/game_service_templates are the data cooking tool's output
// with the class byte in front (0 rumbles, 1 factions, 2 material, 3 context
// icons), from the
// default data's sources in tools/defaultdata and a material source:
//   datacook template [--lip] padrumbleconfig.tpl.txt out
//   datacook template [--lip] factionconfig.tpl.txt out
//   datacook template [--lip] contexticons.tpl.txt out
//   datacook template [--lip] material.tpl.txt out   (class GameMaterial_Template,
//                                                     friction 0.5, nostim 1,
//                                                     feedback ice, feedback step)

#include "engine/actors/managers/ContextIconsManager_Template.h"
#include "engine/resources/TemplateDatabase.h"
#include "gameplay/Managers/FactionManager.h"
#include "gameplay/Managers/GameMaterialManager.h"
#include "gameplay/Managers/PadRumbleManager.h"

#include <cstdint>
#include <cstdlib>

namespace
{

// Every count read must be paid for by bytes of the input.
void checkTemplate(const QAN::TemplateObj* t, uint8_t kind, size_t size)
{
    uint64_t items = 0;
    if (kind == 0)
    {
        items = static_cast<const QAN::PadRumbleManager_Template*>(t)->m_rumbles.size() * 4ull;
    }
    else if (kind == 1)
    {
        const auto* factions = static_cast<const QAN::FactionManager_Template*>(t);
        items = factions->m_factions.size() * 4ull;
        for (const QAN::FactionRelationContainer& relations : factions->m_factions)
            items += relations.m_factions.size() * 4ull;
    }
    else if (kind == 2)
    {
        items = static_cast<const QAN::GameMaterial_Template*>(t)->m_feedbackTags.size() * 4ull;
    }
    else
    {
        const auto* icons = static_cast<const QAN::ContextIconsManager_Template*>(t);
        items = icons->m_lineIds.size() * 4ull + icons->m_buttonNames.size() * 4ull;
        for (const QAN::ContextIconsManager_Template::ButtonName& names : icons->m_buttonNames)
            for (const QAN::String8& name : names.m_names)
                items += 4ull + name.getLen();
    }
    if (items > size)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    using QAN::TemplateDatabase;
    const uint8_t kind = data[0] % 4;
    const TemplateDatabase::ClassInfo& info =
            kind == 0   ? TemplateDatabase::classInfoOf<QAN::PadRumbleManager_Template>()
            : kind == 1 ? TemplateDatabase::classInfoOf<QAN::FactionManager_Template>()
            : kind == 2 ? TemplateDatabase::classInfoOf<QAN::GameMaterial_Template>()
                        : TemplateDatabase::classInfoOf<QAN::ContextIconsManager_Template>();
    const uint8_t* file = data + 1;
    const uint32_t fileSize = uint32_t(size - 1);
    for (bool inPlace : {false, true})
    {
        QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(file, fileSize, info)
                                      : TemplateDatabase::readTemplateBinary(file, fileSize, info);
        if (!t)
            continue;
        if (t->isLoadedInPlace() != inPlace)
            abort();
        checkTemplate(t, kind, fileSize);
        TemplateDatabase::destroyTemplate(t);
    }
    return 0;
}
