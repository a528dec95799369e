#pragma once

// A song catalogue for menu tests: songs of one coach (or the count a test
// gives) and difficulty 2 by
// "Band" (or the difficulty and classic variant flags a test gives), with
// the modes and statuses a test gives, registered in the song database
// (which the test creates) and taken out again with the catalogue.
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include <memory>
#include <utility>
#include <vector>

namespace QKTest
{

class SongCatalogue
{
public:
    using Modes = std::vector<std::pair<QAN::SongGameMode, QAN::SongGameModeStatus>>;

    ~SongCatalogue() { clear(); }
    // The song's entry, null when the database refused it.
    QAN::QK_SongDatabaseEntry* add(const char* name, const Modes& modes, int difficulty = 2, u32 classicSubFlags = 0,
                                   int coaches = 1)
    {
        auto& t = m_templates.emplace_back(std::make_unique<QAN::QK_SongDescTemplate>());
        t->m_mapName = name;
        t->m_title = name;
        t->m_artist = "Band";
        t->m_QKVersion = 5;
        t->m_nbCoach = coaches;
        t->m_difficulty = difficulty;
        for (const auto& [mode, status] : modes)
        {
            QAN::QK_SongDescTemplate::GameModeDesc d;
            d.m_mode = mode;
            d.m_status = status;
            d.m_subFlags = mode == QAN::SongGameMode_Classic ? classicSubFlags : 0u;
            t->m_gameModes.push_back(d);
        }
        t->onTemplateLoaded(0);
        auto& c = m_components.emplace_back(std::make_unique<QAN::QK_SongDescComponent>());
        c->setTemplate(t.get());
        QAN::QK_SongDatabase* database = QAN::QK_SongDatabase::getptr();
        if (!database || !database->registerSongDesc(c.get(), 1))
            return nullptr;
        return database->getSongEntry(QAN::String8(name), QAN::SongGameMode_Max, QAN::SongVersion_Any);
    }
    // Takes the songs out of the database; call before destroying it.
    void clear()
    {
        if (QAN::QK_SongDatabase* database = QAN::QK_SongDatabase::getptr())
            for (auto& c : m_components)
                database->unregisterSongDesc(c.get());
        m_components.clear();
        m_templates.clear();
    }

private:
    std::vector<std::unique_ptr<QAN::QK_SongDescTemplate>> m_templates;
    std::vector<std::unique_ptr<QAN::QK_SongDescComponent>> m_components;
};

} // namespace QKTest
