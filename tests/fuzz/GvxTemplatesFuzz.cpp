// Fuzz entry point of the online dance floor's cooked world maps and player
// pictos: an actor template whose components may be world-map, picto-layer
// or picto-widget templates, read in both cooked
// forms (the first byte picks the form, the rest is the file). Whatever the
// bytes, the reader stays inside them and gives a template whose lists fit
// in what was read, or nothing; the theme of any date and a map update on
// it stay inside its lists, and so does a world ranking over a picto layer's
// slots.
//
// Seeds in corpus/gvx_templates are the data cooking tool's output with the
// form byte in front (0 binary, 1 load in place):
//   datacook template [--lip] tools/datacook/samples/gvx_worldmap.act.txt out
//   datacook template [--lip] tools/datacook/samples/gvx_playerpictos.act.txt out

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PlayerPicto.h"
#include "core/Log.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "FuzzActorTemplate.h"

#include <cstdint>
#include <cstdlib>

using namespace QAN;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QAN::ObjectFactory* s_templates = [] {
        auto* factory = new ObjectFactory("GvxTemplates");
        factory->RegisterObject<QK_GVX_WorldMapComponent_Template>();
        factory->RegisterObject<QK_GVX_PlayerPictoComponent_Template>();
        factory->RegisterObject<QK_UIWidgetGroupMenu_PlayerPicto_Template>();
        return factory;
    }();
    LogSilencer quiet;
    TemplateObj* t = QANFuzz::readActorTemplate(data, size, *s_templates);
    if (!t)
        return 0;
    const uint64_t fileSize = size - 1;
    for (ActorComponent_Template* component : static_cast<Actor_Template*>(t)->m_components)
    {
        if (auto* pictos = DynamicCast<QK_GVX_PlayerPictoComponent_Template>(component))
        {
            const uint64_t slots = pictos->m_recapWorldPointList.size();
            if (slots + pictos->m_recapSessionPointList.size() > fileSize ||
                slots > QK_GVX_PlayerPictoData::s_maxRecapPoints)
                abort();
            // A ranking of a dozen players, the local one in the middle.
            vector<QK_PlayerInfo> top;
            for (u32 rank = 1; rank <= 12; ++rank)
                top.emplace_back().m_rank = rank == 6 ? 100 : rank;
            QK_GVX_PlayerPicto* local = new QK_GVX_PlayerPicto();
            local->m_isLocal = 1;
            local->m_playerRank = 6;
            QK_GVX_PlayerPictoComponent layer;
            layer.setTemplate(pictos);
            layer.enterWorldRanking(local, &top, 0.0);
            for (const QK_GVX_PlayerPicto* picto : layer.getPlayerPictoList())
                if (slots != 0 && picto->m_recapMapPointId >= slots && layer.getPlayerPictoList().size() <= slots)
                    abort();
        }
        if (auto* map = DynamicCast<QK_GVX_WorldMapComponent_Template>(component))
        {
            uint64_t items = map->m_WorldMapThemeList.size();
            for (const QK_GVX_WorldMapTheme& theme : map->m_WorldMapThemeList)
                items += theme.m_WorldMapList.size() + theme.m_valideDates.size() + theme.m_activeColors.size() +
                         theme.m_inactiveColors.size() + theme.m_happyHourColors.size();
            // Every element took at least one byte of the file.
            if (items > fileSize)
                abort();
            const u32 theme = QK_GVX_WorldMapData::themeForDate(map->m_WorldMapThemeList, 24, 12, 2013);
            if (map->m_WorldMapThemeList.size() != 0 && theme >= map->m_WorldMapThemeList.size())
                abort();
            if (items > 4096)
                continue;
            AnimMeshVertexComponent amv;
            QK_GVX_WorldMapComponent worldMap;
            worldMap.setTemplate(map);
            worldMap.setAMVComponent(&amv);
            worldMap.setInPause(1);
            worldMap.Update(1.0f / 60.0f);
            worldMap.Update(1.0f / 60.0f);
        }
    }
    TemplateDatabase::destroyTemplate(t);
    return 0;
}
