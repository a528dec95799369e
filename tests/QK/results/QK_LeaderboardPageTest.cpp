// The leaderboard page on a bare page actor: the versions of the current
// song it steps through (the song first, its children after, each in its
// available modes), the five score lines and cover texts of the shown
// version, the wrap-around, the data change at the scroll tape's cue, the
// arrows, and a page without a current song.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_HighScoreManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "QK/gameplay/components/UI/QK_UIPage_Leaderboard.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CVFArrow.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverLeaderboard.h"
#include "RecapTestSupport.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "../widgets/SongCatalogueSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace QAN;

class LeaderboardPageTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        QK_SongDatabase::create();
        QK_HighScoreManager::create();
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_Leaderboard();
        Actor& page = addActor("ui_pag_leaderboard", m_page);
        for (u32 n = 0; n < QK_UIPage_Leaderboard::LINES; ++n)
        {
            auto* line = addGroup<QK_UIWidgetGroupMenu>("line", &page);
            line->setTag(StringID(("line" + std::to_string(n)).c_str()));
            for (const char* flag : {"place", "name", "score", "stars"})
                addTextElement(*line, flag);
            m_lines.push_back(line);
        }
        m_title = addGroup<QK_UIWidgetGroupMenu>("title", &page);
        m_title->setTag(StringID("title"));
        addTextElement(*m_title, "titlename");
        addTextElement(*m_title, "artistname");
        m_cover = addGroup<QK_UIWidgetGroupMenu_CoverLeaderboard>("cover", &page);
        addTextElement(*m_cover, "TXT_MAP_MODE");
        addTextElement(*m_cover, "TXT_MAP_DIFFICULTY");
        for (auto type : {QK_UIArrowSelected::CVF_ARROW_LEFT, QK_UIArrowSelected::CVF_ARROW_RIGHT})
        {
            auto* arrow = addGroup<QK_UIWidgetGroupMenu_CVFArrow>("arrow", &page);
            arrow->m_arrowType = type;
            m_arrows.push_back(arrow);
        }
    }
    void TearDown() override
    {
        RecapWidgetFixture::TearDown();
        m_songs.clear();
        QK_HighScoreManager::destroy();
        QK_SongDatabase::destroy();
    }
    // The shown version as "map/mode/subflags".
    std::string shown() const
    {
        const auto& e = m_page->m_songs[m_page->m_songIdx];
        return std::string(e.m_songEntry->getDescriptor()->getMapName().cStr()) + "/" + std::to_string(int(e.m_mode)) +
               "/" + std::to_string(e.m_subFlags);
    }
    std::vector<std::string> line(u32 n) const
    {
        return {textOf(*m_lines[n], "place"), textOf(*m_lines[n], "name"), textOf(*m_lines[n], "score"),
                textOf(*m_lines[n], "stars")};
    }
    u32 coverLoc(const char* flag) const { return m_cover->GetUITextBox(String8(flag))->getLoc().value; }
    void arrowPress(QK_UIArrowSelected::EArrowType type)
    {
        QK_UIArrowSelected event;
        event.m_arrowType = type;
        m_page->onEvent(&event);
    }

    QK_GameManager m_game;
    QKTest::SongCatalogue m_songs;
    QK_UIPage_Leaderboard* m_page = nullptr;
    std::vector<QK_UIWidgetGroupMenu*> m_lines;
    QK_UIWidgetGroupMenu* m_title = nullptr;
    QK_UIWidgetGroupMenu_CoverLeaderboard* m_cover = nullptr;
    std::vector<QK_UIWidgetGroupMenu_CVFArrow*> m_arrows;
};

// The song comes first in each available mode (never party-master, never a
// locked mode), its children after it with the first child last; the list
// wraps both ways, by arrow, by L and R and by the D-pad.
TEST_F(LeaderboardPageTest, VersionsComeSongFirstAndWrapAround)
{
    QK_SongDatabaseEntry* song = m_songs.add(
            "Song", {{SongGameMode_Classic, SGM_Status_Available}, {SongGameMode_PartyMaster, SGM_Status_Available},
                     {SongGameMode_Battle, SGM_Status_Available}, {SongGameMode_Mashup, SGM_Status_Locked}},
            3, 1);
    QK_SongDatabaseEntry* first = m_songs.add("ChildA", {{SongGameMode_Classic, SGM_Status_Available}});
    QK_SongDatabaseEntry* second = m_songs.add("ChildB", {{SongGameMode_Sweat, SGM_Status_Available}});
    ASSERT_TRUE(song && first && second);
    ASSERT_TRUE(song->addChild(first));
    ASSERT_TRUE(song->addChild(second));
    m_game.setCurrentSongEntry(song, 0);
    m_page->onEnterBegin();

    std::vector<std::string> order;
    for (u32 i = 0; i < m_page->m_songs.size(); ++i, m_page->scrollRight())
        order.push_back(shown());
    EXPECT_EQ(order, (std::vector<std::string>{"Song/0/1", "Song/4/0", "ChildB/3/0", "ChildA/0/0"}));
    EXPECT_EQ(shown(), "Song/0/1") << "right from the last returns to the first";
    arrowPress(QK_UIArrowSelected::CVF_ARROW_LEFT);
    EXPECT_EQ(shown(), "ChildA/0/0") << "left from the first goes to the last";
    m_page->dispatchInput(PLAYER_0, StringID(QK_UIPage_CVF_Base::s_buttonR), PadType(0));
    EXPECT_EQ(shown(), "Song/0/1");
    m_page->dispatchInput(PLAYER_1, StringID(QK_UIPage_CVF_Base::s_buttonR), PadType(0));
    EXPECT_EQ(shown(), "Song/0/1") << "L and R are the first player's";
    m_page->DPadGoRight();
    EXPECT_EQ(shown(), "Song/4/0");
    EXPECT_EQ(textOf(*m_title, "titlename"), "Song");
    EXPECT_EQ(textOf(*m_title, "artistname"), "Band");
    EXPECT_EQ(coverLoc("TXT_MAP_MODE"), 8611u);
    EXPECT_EQ(coverLoc("TXT_MAP_DIFFICULTY"), 8664u);
}

// Each line: its place, the record's name or "---", its score or "---",
// and a star per step of the score against the song's maximum.
TEST_F(LeaderboardPageTest, LinesShowTheShownVersionsScores)
{
    QK_SongDatabaseEntry* song = m_songs.add("Song", {{SongGameMode_Classic, SGM_Status_Available}}, 4, 1);
    ASSERT_TRUE(song);
    QK_HighScoreManager* scores = QK_HighScoreManager::getptr();
    const u32 id = StringID("Song").getId();
    scores->addScore(id, SongGameMode_Classic, 1, "ANNA", 10000);
    scores->addScore(id, SongGameMode_Classic, 1, "", 5000);
    scores->addScore(id, SongGameMode_Classic, 1, "LONGNAME", 1000);
    scores->addScore(id, SongGameMode_Classic, 0, "OTHER", 9000);
    m_game.setCurrentSongEntry(song, 0);
    m_page->onEnterBegin();

    const std::string five = "[icon:STAR][icon:STAR][icon:STAR][icon:STAR][icon:STAR]";
    EXPECT_EQ(line(0), (std::vector<std::string>{"1", "ANNA", "10000", five}));
    EXPECT_EQ(line(1), (std::vector<std::string>{"2", "---", "5000", "[icon:STAR][icon:STAR]"}));
    EXPECT_EQ(line(2), (std::vector<std::string>{"3", "LONGNAM", "1000", ""}));
    EXPECT_EQ(line(3), (std::vector<std::string>{"4", "---", "---", ""}));
    EXPECT_EQ(line(4), (std::vector<std::string>{"5", "---", "---", ""}));
    EXPECT_EQ(coverLoc("TXT_MAP_MODE"), 8612u) << "alternate classic at difficulty 4";
    EXPECT_EQ(coverLoc("TXT_MAP_DIFFICULTY"), 8665u);
}

// The scroll moves the index at once; the shown data changes at the tape's
// data-change cue (type 2) and no other. Without the tape the page shows
// the new version at once and takes input again.
TEST_F(LeaderboardPageTest, DataChangesAtTheScrollCue)
{
    QK_SongDatabaseEntry* song = m_songs.add(
            "Song", {{SongGameMode_Classic, SGM_Status_Available}, {SongGameMode_OnStage, SGM_Status_Available}});
    ASSERT_TRUE(song);
    m_game.setCurrentSongEntry(song, 0);
    m_page->onEnterBegin();
    ASSERT_EQ(coverLoc("TXT_MAP_MODE"), 8606u);
    m_page->m_songIdx = 1;
    GameplayEventClip cue;
    cue.m_eventType = GameplayEventType::DisableUserInput;
    m_page->onGameplayEventStart(nullptr, &cue, nullptr);
    EXPECT_EQ(coverLoc("TXT_MAP_MODE"), 8606u);
    cue.m_eventType = GameplayEventType::ChangeTextureNow;
    m_page->onGameplayEventStart(nullptr, &cue, nullptr);
    EXPECT_EQ(coverLoc("TXT_MAP_MODE"), 8607u);

    m_page->scrollRight();
    EXPECT_EQ(m_page->m_songIdx, 0u);
    EXPECT_EQ(coverLoc("TXT_MAP_MODE"), 8606u);
    EXPECT_EQ(m_page->m_blockInputs, 0);
}

// The arrows show from two versions on; one version, or none at all (no
// current song), hides them, ignores scrolling and shows "---" lines.
TEST_F(LeaderboardPageTest, ArrowsOnlyWithTwoVersionsAndEmptyLinesWithout)
{
    QK_SongDatabaseEntry* one = m_songs.add("One", {{SongGameMode_Classic, SGM_Status_Available}});
    QK_SongDatabaseEntry* two = m_songs.add(
            "Two", {{SongGameMode_Classic, SGM_Status_Available}, {SongGameMode_Mashup, SGM_Status_Available}});
    ASSERT_TRUE(one && two);
    struct Case
    {
        QK_SongDatabaseEntry* song;
        size_t versions;
        bool arrows;
    };
    for (const Case& c : {Case{two, 2, true}, Case{one, 1, false}, Case{nullptr, 0, false}})
    {
        SCOPED_TRACE(c.versions);
        m_game.setCurrentSongEntry(c.song, 0);
        m_page->onEnterBegin();
        m_page->Update(0.0f);
        EXPECT_EQ(m_page->m_songs.size(), c.versions);
        for (const QK_UIWidgetGroupMenu_CVFArrow* arrow : m_arrows)
            EXPECT_EQ(arrow->isEnabled(), c.arrows);
        m_page->scrollLeft();
        EXPECT_EQ(m_page->m_songIdx, c.versions == 2 ? 1u : 0u);
    }
    EXPECT_EQ(line(0), (std::vector<std::string>{"1", "---", "---", ""}));
    EXPECT_EQ(textOf(*m_title, "titlename"), "");
    EXPECT_EQ(textOf(*m_cover, "TXT_MAP_MODE"), "---");
}

} // namespace
