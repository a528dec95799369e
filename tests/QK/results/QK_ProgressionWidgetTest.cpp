// The results page's progression widget on a bare actor: the kinds it hears
// on the module manager shown one per animation, smallest first, between
// "ENABLE" and "DISABLE"; its eight count texts.

#include "QK/gameplay/Events/QK_UIEventNewProgression.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Progression.h"
#include "RecapTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// One widget with its eight count texts and a summary stored in the stats manager. Tests send
// kinds of progress through the module manager with announce(), and the widget queues them and
// plays them in its updates. It hears them only between onBecomeActive() and onBecomeInactive(),
// so each test activates it first.
class ProgressionWidgetTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        QK_GameModulesManager::create();
        QK_GameStatsManager::create();
        m_widget = addGroup<QK_UIWidgetGroup_Progression>();
        for (const char* flag : {"UI_TXT_TOTAL_AVATARS", "UI_TXT_CURRENT_AVATARS", "UI_TXT_TOTAL_STARS",
                                 "UI_TXT_CURRENT_STARS", "UI_TXT_TOTAL_UNLOCK", "UI_TXT_CURRENT_UNLOCK",
                                 "UI_TXT_TOTAL_NEW", "UI_TXT_CURRENT_NEW"})
            addTextElement(*m_widget, flag);
        // All the figures differ, so a text filled from the wrong field shows up as a wrong
        // number.
        ProgressionStats p;
        p.m_nbTotalMap = 40;
        p.m_nbStarsOwned = 12;
        p.m_nbSongPlayed = 7;
        p.m_nbTotalMapToUnlocked = 9;
        p.m_nbMapUnlocked = 3;
        p.m_nbTotalAvatarToUnlocked = 30;
        p.m_nbAvatarUnlocked = 4;
        stats().setProgressionStats(p);
    }
    void TearDown() override
    {
        // The widget has to stop listening while the module manager still exists, so this comes
        // before the destroy calls.
        m_widget->onBecomeInactive();
        QK_GameStatsManager::destroy();
        QK_GameModulesManager::destroy();
        RecapWidgetFixture::TearDown();
    }

    void announce(u32 kind)
    {
        // The number is cast without a check, which lets a test send a value that is no single
        // kind. The event lives on the stack, so the widget can keep its kind but not its address.
        QK_UIEventNewProgression event{ProgressionStats::EChangeInProgression(kind)};
        QK_GameModulesManager::getptr()->broadcastEvent(&event);
    }
    // Frames until the widget is hidden with nothing queued (at most 20):
    // each label played with the star text as it stood when it played.
    std::vector<std::string> run()
    {
        std::vector<std::string> out;
        for (int frame = 0; frame < 20; ++frame)
        {
            // Clearing before each update keeps a label from being collected twice.
            m_widget->clearLabelHistory();
            m_widget->Update(1.0f / 60.0f);
            for (const String8& label : m_widget->getLabelHistory())
                out.push_back(label.cStr());
            // Both conditions are needed: before the first update the widget is still hidden
            // although kinds are queued. With no kinds at all, the loop ends after one frame with
            // an empty list.
            if (!m_widget->isShown() && m_widget->noMoreProgression())
                break;
        }
        return out;
    }

    static QK_GameStatsManager& stats() { return *QK_GameStatsManager::getptr(); }
    QK_UIWidgetGroup_Progression* m_widget = nullptr;
};

TEST_F(ProgressionWidgetTest, KindsShowOncePerAnimationSmallestFirstThenTheWidgetHides)
{
    // The kinds are single bits: 1 for stars, 2 for new, 4 for unlock and 8 for avatars. Sent as
    // 8, 4, 2, 1 they play from 1 up to 8, and a kind sent twice plays once. The value 9 is 8 + 1
    // and matches no kind, so the widget opens and closes with nothing in between.
    const struct
    {
        const char* what;
        std::vector<u32> kinds;
        std::vector<std::string> labels;
    } cases[] = {
            {"avatars then stars in one frame", {8, 1}, {"ENABLE", "GET_STARS", "GET_AVATAR", "DISABLE"}},
            {"one kind twice", {2, 2}, {"ENABLE", "GET_NEW", "DISABLE"}},
            {"all four, largest first", {8, 4, 2, 1}, {"ENABLE", "GET_STARS", "GET_NEW", "GET_UNLOCK", "GET_AVATAR", "DISABLE"}},
            {"a combination of bits is dropped", {9}, {"ENABLE", "DISABLE"}},
            {"no event: hidden and done at once", {}, {}},
    };
    // The widget is activated once for all the cases, so each of them has to leave it hidden and
    // with an empty queue for the next.
    m_widget->onBecomeActive();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (u32 kind : c.kinds)
            announce(kind);
        // A kind is pending as soon as it is announced, before any update. This holds even for the
        // combination that is dropped later.
        EXPECT_EQ(m_widget->noMoreProgression(), c.kinds.empty());
        EXPECT_EQ(run(), c.labels);
        EXPECT_TRUE(m_widget->noMoreProgression());
        EXPECT_FALSE(m_widget->isShown());
    }
}

TEST_F(ProgressionWidgetTest, CountTextsAreTheSummarysAndEachKindRefreshesItsOwn)
{
    m_widget->onBecomeActive();
    const std::pair<const char*, const char*> texts[] = {
            {"UI_TXT_TOTAL_AVATARS", "/30"}, {"UI_TXT_CURRENT_AVATARS", "4"}, {"UI_TXT_TOTAL_STARS", "/200"},
            {"UI_TXT_CURRENT_STARS", "12"},  {"UI_TXT_TOTAL_UNLOCK", "/9"},  {"UI_TXT_CURRENT_UNLOCK", "3"},
            {"UI_TXT_TOTAL_NEW", "/40"},     {"UI_TXT_CURRENT_NEW", "7"}};
    // The total of stars is derived: 40 maps at five stars each give 200. The other texts show
    // their figure as it stands, with a slash before the totals.
    for (const auto& [flag, text] : texts)
        EXPECT_EQ(textOf(*m_widget, flag), text) << flag;

    // The song brought two stars: the star count is written as its label plays.
    ProgressionStats p = stats().getProgressionStats();
    p.m_nbStarsOwned = 14;
    stats().setProgressionStats(p);
    announce(ProgressionStats::ENbStars);
    // The first update only opens the widget, so the old count of 12 is still there. The second
    // plays the star label and writes 14.
    m_widget->Update(0.0f);
    EXPECT_EQ(textOf(*m_widget, "UI_TXT_CURRENT_STARS"), "12");
    m_widget->Update(0.0f);
    EXPECT_EQ(textOf(*m_widget, "UI_TXT_CURRENT_STARS"), "14");
    EXPECT_EQ(textOf(*m_widget, "UI_TXT_CURRENT_NEW"), "7");

    // Inactive: deaf and its queue dropped; a summary never computed is
    // computed on activation (nothing to count here: zeros).
    announce(ProgressionStats::ENbAvatarUnlocked);
    // This kind is still waiting when the widget goes inactive, and the queue has to be empty
    // straight after.
    m_widget->onBecomeInactive();
    EXPECT_TRUE(m_widget->noMoreProgression());
    // Sent while inactive, this one must not be queued at all.
    announce(ProgressionStats::ENbAvatarUnlocked);
    EXPECT_TRUE(m_widget->noMoreProgression());
    // A summary with default values stands for one never computed, so the activation below has to
    // work it out before it writes the texts.
    stats().setProgressionStats(ProgressionStats());
    m_widget->onBecomeActive();
    EXPECT_EQ(textOf(*m_widget, "UI_TXT_TOTAL_STARS"), "/0");
    EXPECT_EQ(textOf(*m_widget, "UI_TXT_CURRENT_AVATARS"), "0");
}

} // namespace
