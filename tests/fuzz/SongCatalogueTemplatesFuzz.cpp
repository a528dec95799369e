// Fuzz entry point of the song catalogue's cooked data: an actor template
// whose components may be song descriptors and catalogue path patterns, read
// in both cooked forms (the first byte picks the form, the rest is the file).
// Whatever the bytes, the reader stays inside them and either gives a
// template whose lists fit in what was read, or nothing; a descriptor it
// gives computes its modes without reading past its six mode slots.
//
// Seeds in corpus/song_catalogue_templates are the data cooking tool's
// output with the form byte in front (0 binary, 1 load in place), from the
// default data's sources in tools/defaultdata/songs:
//   datacook template [--lip] DemoSongB_desc.tpl.txt out
//   datacook template [--lip] DemoSongA_desc.tpl.txt out
//   datacook template [--lip] catalogue.tpl.txt out

#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseTemplate.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "FuzzActorTemplate.h"

#include <cstdint>
#include <cstdlib>

using namespace QAN;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QAN::ObjectFactory* s_templates = [] {
        auto* factory = new ObjectFactory("SongCatalogueTemplates");
        factory->RegisterObject<QK_SongDescTemplate>();
        factory->RegisterObject<QK_SongDatabaseTemplate>();
        return factory;
    }();
    TemplateObj* t = QANFuzz::readActorTemplate(data, size, *s_templates);
    if (!t)
        return 0;
    const uint64_t fileSize = size - 1;
    uint64_t items = 0;
    for (ActorComponent_Template* component : static_cast<Actor_Template*>(t)->m_components)
    {
        if (auto* song = DynamicCast<QK_SongDescTemplate>(component))
        {
            song->onTemplateLoaded(0);
            items += song->m_gameModes.size() + song->m_relatedAlbums.size() + song->m_audioPreviews.size() +
                     song->m_colors.size() + song->m_avatars.size();
            for (u32 mode = 0; mode <= SongGameMode_Max; ++mode)
                if (const QK_SongDescTemplate::GameModeDesc* desc = song->getGameModeDesc(SongGameMode(mode)))
                    if (mode == SongGameMode_Max || desc->m_mode != SongGameMode(mode))
                        abort();
        }
        else if (auto* catalogue = DynamicCast<QK_SongDatabaseTemplate>(component))
            items += catalogue->m_pathCreationFormats.size();
    }
    // Each element costs at least four bytes of the file.
    if (items * 4 > fileSize)
        abort();
    TemplateDatabase::destroyTemplate(t);
    return 0;
}
