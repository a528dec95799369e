#pragma once

// A catalogue of generated songs of edition 5, each offering all six modes,
// registered in the song database for the benchmarks of its queries and of
// what is computed over it.

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/Types.h"

#include <deque>
#include <string>

namespace qkbench
{

struct BenchSongs
{
    // `count` songs "Song_0" ... registered in `db`.
    void registerAll(QAN::QK_SongDatabase& db, u32 count)
    {
        using namespace QAN;
        for (u32 i = 0; i < count; ++i)
        {
            QK_SongDescTemplate& t = templates.emplace_back();
            t.m_mapName = ("Song_" + std::to_string(i)).c_str();
            t.m_QKVersion = 5;
            for (int mode = 0; mode < SongGameMode_Max; ++mode)
            {
                QK_SongDescTemplate::GameModeDesc desc;
                desc.m_mode = SongGameMode(mode);
                t.m_gameModes.push_back(desc);
            }
            t.onTemplateLoaded(0);
            QK_SongDescComponent& c = components.emplace_back();
            c.setTemplate(&t);
            db.registerSongDesc(&c, 1);
        }
    }

    std::deque<QAN::QK_SongDescTemplate> templates;
    std::deque<QAN::QK_SongDescComponent> components;
};

} // namespace qkbench
