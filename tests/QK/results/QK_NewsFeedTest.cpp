// The menus' news ticker on a bare actor with its text element: when a news
// starts, which one is drawn, what a progression news is filled with, and
// that a feed with nothing to show stays idle.

#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/components/UI/QK_NewsFeedComponent.h"
#include "RecapTestSupport.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/LocalisationTemplate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Ids of the texts that SetUp puts in the English table. STATS is the one whose text holds
// variables to be filled in.
constexpr u32 COMMON_A = 9001;
constexpr u32 COMMON_B = 9002;
constexpr u32 STATS = 9100;

// A ticker on a bare actor, with its own localisation table and a template whose news lists each
// test fills through news(). Tests step time with untilANews() until a news starts, then call
// shownAndEnd() to read it and end its crossing. The two calls alternate, since a news still
// scrolling would make untilANews() return after its first update.
class NewsFeedTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        Localisation_Template texts;
        auto& en = texts.m_mapDataTextByLanguages[QAN_LANGUAGE_ENGLISH];
        en[LocalisationId{COMMON_A}].m_text = "Common A";
        en[LocalisationId{COMMON_B}].m_text = "Common B";
        // The variables stand in the order kcal, songs, minutes, stars, which is the order of the
        // figures in the expected text.
        en[LocalisationId{STATS}].m_text =
                "[var:PLAYER_KCAL_COUNT] kcal, [var:ACTIVEDANCER_PLAYEDSONG_COUNT] songs, "
                "[var:TIMEINSWEATMODE] min, [var:STARSOWNED] stars";
        en[LocalisationId{QK_NewsFeedComponent::FAVORITE_SONG_NEWS}].m_text = "Most played: "
                                                                               "[var:ACTIVEDANCER_MOSTPLAYEDSONGNAME]";
        // The table is written to memory and loaded back from there, so the manager goes through
        // its normal loading and the test needs no file on disk.
        ArchiveMemory out;
        texts.serialize(out);
        ASSERT_TRUE(m_localisation.loadFromMemory(out.getData(), out.getSize(), QAN_LANGUAGE_ENGLISH,
                                                  QAN_LANGUAGE_ENGLISH, 0));
        m_game.createDefaultDancercard();
        m_feed = addGroup<QK_NewsFeedComponent>("news");
        m_feed->setTemplate(&m_template);
        m_box = &addTextElement(*m_feed, "UI_TXT_FEED");
        m_box->m_textArea.setMaxWidth(300.0f);
        // This index is static and outlives a test. The value set here matches no index that can
        // be drawn, so the first draw of each test is not held back by the last one of the test
        // before.
        QK_NewsFeedComponent::s_lastNewsIdx = 0xFFFFFFFFu;
        // With a fixed seed, the draws taken from the shared seeder repeat from run to run.
        Seeder::getSharedSeeder() = Seeder(7);
    }
    void TearDown() override
    {
        // The ticker goes away with its actor before the base fixture is taken down.
        m_actors.clear();
        RecapWidgetFixture::TearDown();
    }
    QK_Dancercard* withPlayerCard()
    {
        // The player has to be connected before the card is linked to it.
        m_game.connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
        QK_Dancercard* card =
                m_game.addNewUserDancerCard(String8("Ana"), 1, String8("FR"), String8(), String8(), 8, false);
        if (card)
            card->linkWithPlayer(PLAYER_0);
        // The card is looked up again through the player's own card id, so a non-null result shows
        // that the link took hold. Callers assert on it, since a missing player gives null.
        const QK_Player* player = m_game.getPlayerById(PLAYER_0);
        return player ? m_game.getDancercard(player->m_dancercardID) : nullptr;
    }
    void news(std::vector<u32> common, std::vector<u32> progression)
    {
        // Both lists are replaced, not added to, so a test can call this again halfway through.
        m_template.m_commonNews.clear();
        m_template.m_progressionNews.clear();
        for (u32 id : common)
            m_template.m_commonNews.push_back(LocalisationId(id));
        for (u32 id : progression)
            m_template.m_progressionNews.push_back(LocalisationId(id));
    }
    // Updates of `dt` until a news starts; the seconds it took (-1 if none
    // within a minute), then the news' text.
    f32 untilANews(f32 dt = 0.5f)
    {
        // The time returned includes the update that started the news. At half-second steps the
        // sums are exact, so tests can compare them for equality.
        for (f32 t = dt; t <= 60.0f; t += dt)
        {
            m_feed->Update(dt);
            if (m_feed->isScrolling())
                return t;
        }
        return -1.0f;
    }
    std::string shownAndEnd()
    {
        // The text is copied before the update below, which ends the news.
        const std::string text = m_box->m_textArea.getText().cStr();
        // The text area has crossed once.
        m_box->m_textArea.setScrollType(TEXT_AUTOSCROLL_NONE);
        // An update of zero seconds lets the ticker notice that the crossing is over without
        // adding to the quiet time, so the next wait is measured from nought.
        m_feed->Update(0.0f);
        return text;
    }

    LocalisationManager m_localisation;
    QK_GameManager m_game;
    QK_NewsFeedComponent_Template m_template;
    QK_NewsFeedComponent* m_feed = nullptr;
    UITextBox* m_box = nullptr;
};

TEST_F(NewsFeedTest, ANewsStartsAfterMoreThanTenQuietSecondsAndCrossesTheAreaOnce)
{
    news({COMMON_A}, {});
    m_feed->onBecomeActive();
    EXPECT_EQ(labels(*m_feed), (std::vector<std::string>{"INIT"}));
    // The quiet time has to exceed ten seconds: the 20th update reaches 10.0 and starts nothing,
    // the 21st reaches 10.5 and does.
    EXPECT_EQ(untilANews(), 10.5f);
    EXPECT_EQ(labels(*m_feed), (std::vector<std::string>{"ENABLE"}));
    EXPECT_EQ(m_box->m_textArea.getScrollType(), TEXT_AUTOSCROLL_LOOPING_ALWAYS);
    // Still crossing: no other news, however long it takes.
    for (int i = 0; i < 40; ++i)
        m_feed->Update(0.5f);
    // Forty updates of half a second make 20 seconds, twice the quiet time, and the first news is
    // still the one on screen.
    EXPECT_TRUE(m_feed->isScrolling());
    EXPECT_EQ(shownAndEnd(), "Common A");
    EXPECT_FALSE(m_feed->isScrolling());
    EXPECT_EQ(labels(*m_feed), (std::vector<std::string>{"DISABLE"}));
    // The next one waits ten quiet seconds again; one text shows each time.
    EXPECT_EQ(untilANews(), 10.5f);
    EXPECT_EQ(shownAndEnd(), "Common A");
}

TEST_F(NewsFeedTest, NeverTheSameNewsTwiceInARowWhenThereIsAChoice)
{
    // With two news the draws have to alternate strictly; with three there is a real choice among
    // the other two.
    for (u32 count : {2u, 3u})
    {
        SCOPED_TRACE(count);
        std::set<u32> seen;
        // The check starts afresh for each count, so the first draw is compared with no earlier
        // one.
        u32 previous = 0xFFFFFFFFu;
        for (int i = 0; i < 200; ++i)
        {
            ASSERT_TRUE(m_feed->pickRandomNews(count, 0));
            const u32 drawn = QK_NewsFeedComponent::s_lastNewsIdx;
            ASSERT_LT(drawn, count);
            EXPECT_NE(drawn, previous);
            previous = drawn;
            seen.insert(drawn);
        }
        // Each index has to turn up in the 200 draws, which rules out a draw that avoids repeats
        // by leaving some news out.
        EXPECT_EQ(seen.size(), count);
    }
    // With a single news, refusing a repeat would leave nothing to show, so index 0 may come
    // twice.
    ASSERT_TRUE(m_feed->pickRandomNews(1, 0));
    EXPECT_EQ(QK_NewsFeedComponent::s_lastNewsIdx, 0u);
    ASSERT_TRUE(m_feed->pickRandomNews(1, 0));
    EXPECT_EQ(QK_NewsFeedComponent::s_lastNewsIdx, 0u);
    // With nothing to draw from, the call reports failure and leaves the last index as it was.
    EXPECT_FALSE(m_feed->pickRandomNews(0, 0));
    EXPECT_EQ(QK_NewsFeedComponent::s_lastNewsIdx, 0u);
}

TEST_F(NewsFeedTest, ProgressionNewsNeedTheFirstPlayersCardAndCarryItsFigures)
{
    news({COMMON_A, COMMON_B}, {STATS});
    // No player: the progression news is never drawn.
    m_feed->onBecomeActive();
    for (int i = 0; i < 12; ++i)
    {
        // A wait without any news returns -1 and fails here too.
        ASSERT_GT(untilANews(), 10.0f);
        // rfind() with position 0 looks only at the start of the text, so a result of 0 means that
        // it begins with "Common".
        EXPECT_EQ(shownAndEnd().rfind("Common", 0), 0u);
    }
    QK_Dancercard* card = withPlayerCard();
    ASSERT_NE(card, nullptr);
    // The figures are cut, not rounded: 123.9 gives 123 kcal, and 150 seconds are 2.5 minutes and
    // give 2. The songs are summed over the entries, 2 + 3 = 5.
    card->m_calorieBurned = 123.9f;
    card->m_songNbplayed[11] = 2;
    card->m_songNbplayed[12] = 3;
    card->m_totalTimePlayedInSweat.setSeconds(150.0);
    card->m_totalStarsEarnedNoSweat = 17;
    // The progression news comes first among the drawn ones.
    String8 text;
    // The first argument is the index drawn and the second the number of progression news. Index 0
    // is therefore STATS, and index 2 is common news 2 - 1 = 1, the text "Common B".
    ASSERT_TRUE(m_feed->newsText(0, 1, card, text));
    EXPECT_STREQ(text.cStr(), "123 kcal, 5 songs, 2 min, 17 stars");
    ASSERT_TRUE(m_feed->newsText(2, 1, card, text));
    EXPECT_STREQ(text.cStr(), "Common B");
    bool statsShown = false;
    // The draw decides when the progression news comes up, so up to twelve news are let through
    // and the loop stops at the first match.
    for (int i = 0; i < 12 && !statsShown; ++i)
    {
        ASSERT_GT(untilANews(), 10.0f);
        statsShown = shownAndEnd() == "123 kcal, 5 songs, 2 min, 17 stars";
    }
    EXPECT_TRUE(statsShown);
}

TEST_F(NewsFeedTest, TheFavouriteSongNewsWaitsForAFavouriteAndAnEmptyFeedStaysIdle)
{
    news({}, {QK_NewsFeedComponent::FAVORITE_SONG_NEWS});
    ASSERT_NE(withPlayerCard(), nullptr);
    m_feed->onBecomeActive();
    EXPECT_EQ(labels(*m_feed), (std::vector<std::string>{"INIT"}));
    // No song played: nothing shows, and each try resets the quiet time, so
    // the next comes ten seconds on.
    EXPECT_EQ(untilANews(), -1.0f);
    // After a minute of updates the timer would stand near 60 had the failed tries not reset it.
    EXPECT_LE(m_feed->getTimer(), 10.5f);
    EXPECT_TRUE(labels(*m_feed).empty());

    news({}, {});
    m_feed->onBecomeActive();
    // The index is kept from before the wait, because the first half of the test may already have
    // changed it.
    const u32 before = QK_NewsFeedComponent::s_lastNewsIdx;
    EXPECT_EQ(untilANews(), -1.0f);
    EXPECT_EQ(QK_NewsFeedComponent::s_lastNewsIdx, before) << "nothing was drawn";
    EXPECT_EQ(m_box->m_textArea.getText().getLen(), 0u);
    // INIT comes from the activation just above. Nothing was played in the whole minute after it.
    EXPECT_TRUE(labels(*m_feed) == std::vector<std::string>{"INIT"});
}

} // namespace
