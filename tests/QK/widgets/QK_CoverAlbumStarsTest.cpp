// The song cover's stars: a played song shows its best stars over the
// stars it can give ("3", "/5") and plays IS_PLAYED_STARS, adding
// IS_PLAYED_ALL_STARS once all are won; a new song shows none and plays
// IS_MAP_NEW. The song comes from a catalogue the data cooker wrote, read
// back and registered with the song database; its scores are the
// statistics manager's.

#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverAlbum.h"

#include "../progression/SongCatalogueSupport.h"
#include "../results/RecapTestSupport.h"

#include <string>
#include <vector>

namespace QK_CoverAlbumStarsTestImpl
{

using namespace QAN;

// One song of the edition with the classic mode open (five stars to win)
// and a second mode locked (five more).
const char* const s_catalogue = "class Actor_Template\n"
                                "component QK_SongDescTemplate map=Solo version=5\n"
                                "songMode Classic\n"
                                "component QK_SongDescTemplate map=Pair version=5\n"
                                "songMode Classic\n"
                                "songMode Sweat status=Locked\n";

class CoverAlbumStars : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        QK_SongDatabase::create();
        QK_GameStatsManager::create();
        m_factory.RegisterObject<QK_SongDescTemplate>();
        std::string error;
        ASSERT_TRUE(m_catalogue.load(s_catalogue, m_factory, error)) << error;
        ASSERT_EQ(m_catalogue.m_songs.size(), 2u);
    }
    void TearDown() override
    {
        QK_GameStatsManager::destroy();
        QK_SongDatabase::destroy();
        m_catalogue.clear();
        RecapWidgetFixture::TearDown();
    }
    QK_SongDatabaseEntry* entry(const char* name)
    {
        return QK_SongDatabase::getptr()->getSongEntry(String8(name), SongGameMode_Max, SongVersion_Any);
    }

    ObjectFactory m_factory{"CoverStarsTemplates"};
    QKTest::CookedSongCatalogue m_catalogue;
};

TEST_F(CoverAlbumStars, BestStarsOverTheStarsTheSongCanGive)
{
    struct Case
    {
        const char* song;
        f32 classicScore; // negative: never played
        const char* counter;
        const char* total;
        std::vector<std::string> labels;
    };
    for (const Case& c : {Case{"Solo", 0.5f, "3", "/5", {"IS_PLAYED_STARS"}},
                          Case{"Solo", 0.8f, "5", "/5", {"IS_PLAYED_STARS", "IS_PLAYED_ALL_STARS"}},
                          Case{"Pair", 0.8f, "5", "/10", {"IS_PLAYED_STARS"}},
                          Case{"Solo", -1.0f, "", "", {"IS_MAP_NEW"}}})
    {
        QK_GameStatsManager::destroy();
        QK_GameStatsManager::create();
        QK_SongDatabaseEntry* song = entry(c.song);
        ASSERT_NE(song, nullptr) << c.song;
        if (c.classicScore >= 0.0f)
            QK_GameStatsManager::getptr()->setMapStats(song->getDescriptor()->getUniqueSongID(),
                                                       SongGameMode_Classic, 1, c.classicScore, 0.f, 0,
                                                       c.classicScore);
        auto* cover = addGroup<QK_UIWidgetGroupMenu_CoverAlbum>("cover");
        addTextElement(*cover, "starCounter").setText(String8("?"), 0);
        addTextElement(*cover, "starTotal").setText(String8("?"), 0);
        cover->setAssociatedAlbum(song, 0);
        cover->clearLabelHistory();
        cover->updateStarState();
        EXPECT_EQ(textOf(*cover, "starCounter"), c.counter) << c.song << " " << c.classicScore;
        EXPECT_EQ(textOf(*cover, "starTotal"), c.total) << c.song << " " << c.classicScore;
        EXPECT_EQ(labels(*cover), c.labels) << c.song << " " << c.classicScore;
        cover->setAssociatedAlbum(nullptr, 0);
        m_actors.clear();
    }
}

} // namespace QK_CoverAlbumStarsTestImpl
