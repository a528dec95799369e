#pragma once

// A song catalogue as the data cooker writes it, read back through the
// game's template reader, with its songs registered with the song database
// as the database's scene would register them.

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "app/CookedActorTemplate.h"
#include "engine/resources/TemplateDatabase.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace QKTest
{

class CookedSongCatalogue
{
public:
    // The song database must exist. `factory` reads the catalogue's
    // components: the song descriptors and whatever else the caller lists.
    // Each song is registered and the database updated until it is ready.
    bool load(const char* source, QAN::ObjectFactory& factory, std::string& error)
    {
        QAN::QK_SongDatabase& db = *QAN::QK_SongDatabase::getptr();
        m_holder.setTemplate(&m_patterns);
        m_sceneConfig.m_songDatabaseComp = &m_holder;
        db.setSceneConfig(&m_sceneConfig);
        m_catalogue = QANTest::cookAndReadActor(source, QANTools::TemplateForm::Binary, factory, error);
        if (!m_catalogue)
            return false;
        for (QAN::ActorComponent_Template* component : m_catalogue->m_components)
            if (auto* song = QAN::DynamicCast<QAN::QK_SongDescTemplate>(component))
            {
                song->onTemplateLoaded(0);
                QAN::QK_SongDescComponent& desc = m_songs.emplace_back();
                desc.setTemplate(song);
                EXPECT_TRUE(db.registerSongDesc(&desc, 1)) << song->m_mapName.cStr();
            }
        for (int frame = 0; frame < 3; ++frame)
            db.update(1.0f / 60);
        return true;
    }
    // Once the song database is gone.
    void clear()
    {
        m_songs.clear();
        if (m_catalogue)
            QAN::TemplateDatabase::destroyTemplate(m_catalogue);
        m_catalogue = nullptr;
    }

    QAN::QK_SongDatabaseTemplate m_patterns;
    QAN::QK_SongDatabaseComponent m_holder;
    QAN::QK_SongDatabaseSceneConfig m_sceneConfig;
    QAN::Actor_Template* m_catalogue = nullptr;
    std::deque<QAN::QK_SongDescComponent> m_songs;
};

} // namespace QKTest
