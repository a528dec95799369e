// The mojo counter on a bare actor (no tapes: the labels asked for are read
// from the group's history): it starts from the wallet's amount at the last
// song start, counts up one point per quarter second, shows the gain and
// closes by itself when asked to.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Mojo.h"
#include "RecapTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Each test drives one counter group that has two text elements, one for the amount and one for
// the gain. A test sets the amounts with wallet(), calls the counter directly or through the
// module manager, and then compares the two texts and the labels played. The counter reads its
// amounts from the shared mojo manager, so wallet() has to come before show(). The pointer
// m_counter stays valid until TearDown clears the actors.
class MojoCounterTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        QK_GameModulesManager::create();
        QK_GameStatsManager::create();
        QK_MojoManager::create();
        m_counter = addGroup<QK_UIWidgetGroupMenu_Mojo>("mojo");
        addTextElement(*m_counter, QK_UIWidgetGroupMenu_Mojo::MOJO_LABEL_TXT_FLAG);
        addTextElement(*m_counter, QK_UIWidgetGroupMenu_Mojo::MOJO_LABEL_BONUS_FLAG);
    }
    void TearDown() override
    {
        // The actors go first and the managers after them, in the reverse order of SetUp, so that
        // the counter never outlives the managers it reads.
        m_actors.clear();
        QK_MojoManager::destroy();
        QK_GameStatsManager::destroy();
        QK_GameModulesManager::destroy();
        RecapWidgetFixture::TearDown();
    }
    // The wallet held `before` when the song started and `after` now.
    static void wallet(u32 before, u32 after)
    {
        QK_MojoManager& mojo = *QK_MojoManager::getptr();
        // Emptying the wallet first makes `before` an absolute amount. One test calls this once
        // per case on the same manager, and without it the amounts would pile up.
        mojo.removeMojo(mojo.getCurrentMojoAmount());
        mojo.addMojo(before, eMojoGainType_SongPlayerScore, PLAYER_0);
        // This call has to stand between the two changes, because it fixes the amount the counter
        // starts from. For wallet(10, 13) the start is 10 and the gain 13 - 10 = 3.
        mojo.notifySongStart();
        // The amounts are unsigned, so the difference is taken the way round that cannot wrap.
        // Equal amounts take the other branch and remove 0.
        if (after > before)
            mojo.addMojo(after - before, eMojoGainType_SongPlayerScore, PLAYER_0);
        else
            mojo.removeMojo(before - after);
    }
    std::string shown() const { return textOf(*m_counter, QK_UIWidgetGroupMenu_Mojo::MOJO_LABEL_TXT_FLAG); }
    std::string gain() const { return textOf(*m_counter, QK_UIWidgetGroupMenu_Mojo::MOJO_LABEL_BONUS_FLAG); }
    static bool has(const std::vector<std::string>& labels, const char* label)
    {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }

    QK_GameManager m_game;
    QK_UIWidgetGroupMenu_Mojo* m_counter = nullptr;
};

TEST_F(MojoCounterTest, CountsUpAPointAtATimeThenClosesASecondLater)
{
    wallet(10, 13);
    m_counter->show(1, 1);
    EXPECT_EQ(labels(*m_counter), (std::vector<std::string>{"ENABLE"}));
    EXPECT_EQ(shown(), "10") << "from the amount at the song's start";
    EXPECT_EQ(gain(), "3");
    // Frames of an eighth of a second: the timer reaches a quarter second in
    // two frames and the third counts the point.
    const f32 dt = 0.125f;
    // An eighth is exact in binary floating point, so two frames add up to exactly 0.25 and
    // rounding cannot move a point to another frame.
    std::vector<std::string> texts;
    for (int frame = 0; frame < 9; ++frame)
    {
        m_counter->Update(dt);
        texts.push_back(shown());
    }
    // Three frames go to each point, so the text changes in frames 3, 6 and 9: 10, 11, 12 and then
    // 13.
    EXPECT_EQ(texts, (std::vector<std::string>{"10", "10", "11", "11", "11", "12", "12", "12", "13"}));
    // The count is over as soon as the last point is shown, while the widget itself stays
    // displayed for the wait that follows.
    EXPECT_TRUE(m_counter->isMojoOver());
    EXPECT_TRUE(has(labels(*m_counter), "RAISE_ON"));
    m_counter->Update(dt);
    // labels() returns what was played since it was last called, which is why RAISE_ON, read just
    // above, is not in this list.
    EXPECT_EQ(labels(*m_counter), (std::vector<std::string>{"RAISE_OFF"})) << "counting over";
    EXPECT_EQ(m_counter->m_startAnim, 0);
    // One second of waiting (eight frames), then it hides.
    for (int frame = 0; frame < 7; ++frame)
        m_counter->Update(dt);
    // Seven frames make 0.875 seconds, still short of the wait. The frame that played RAISE_OFF
    // does not count towards it; the eighth after that one reaches 1.0 and closes the counter.
    EXPECT_EQ(m_counter->m_displayed, 1);
    m_counter->Update(dt);
    EXPECT_EQ(labels(*m_counter), (std::vector<std::string>{"DISABLE"}));
    EXPECT_EQ(m_counter->m_displayed, 0);
    EXPECT_FALSE(m_counter->isEnabled());
    m_counter->Update(dt);
    EXPECT_TRUE(labels(*m_counter).empty()) << "a closed counter does nothing";
}

TEST_F(MojoCounterTest, ShowingSpendingAndRequestsWhileShown)
{
    // Each case runs `act` on a counter just shown with show(1, 0). The expected labels leave out
    // the ENABLE of that show, which the loop reads beforehand.
    const struct
    {
        const char* what;
        u32 before, after;
        void (*act)(QK_UIWidgetGroupMenu_Mojo&);
        const char* shown;
        const char* gain;
        std::vector<std::string> labels;
    } cases[] = {
            {"shown at once with the gain: the pages that only show the wallet", 10, 14,
             [](QK_UIWidgetGroupMenu_Mojo& c) { c.setCurrentMojoAmount(); }, "14", "4", {}},
            {"spending shows the lower amount and leaves the gain", 10, 14,
             [](QK_UIWidgetGroupMenu_Mojo& c) {
                 // The wallet goes from 14 to 14 - 6 = 8, while the gain text keeps the 4 written
                 // here.
                 c.setCurrentMojoAmount();
                 QK_MojoManager::getptr()->removeMojo(6);
                 c.decreaseMojoValue();
             },
             "8", "4", {"SPENDING"}},
            {"a second show changes nothing", 10, 14,
             [](QK_UIWidgetGroupMenu_Mojo& c) {
                 // The wallet moves to 15 before the second show, so a show that took effect again
                 // would change the texts: the amount has to stay at 10 and the gain blank.
                 QK_MojoManager::getptr()->addMojo(1, eMojoGainType_SongPlayerScore, PLAYER_0);
                 c.show(1, 1);
             },
             "10", "", {}},
            {"hiding waits for no animation here: closed in the next update", 10, 10,
             [](QK_UIWidgetGroupMenu_Mojo& c) {
                 c.show(0, 0);
                 c.Update(0.1f);
             },
             "10", "", {"DISABLE"}},
            {"the bonus animation, and a value beyond the list plays nothing", 10, 10,
             [](QK_UIWidgetGroupMenu_Mojo& c) {
                 // MojoAnim_Count is one past the last animation. It must add no label, so the
                 // list holds the bonus alone.
                 c.playMojoAnim(QK_UIWidgetGroupMenu_Mojo::MojoAnim_Bonus);
                 c.playMojoAnim(QK_UIWidgetGroupMenu_Mojo::MojoAnim_Count);
             },
             "10", "", {"MOJO_BONUS"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        wallet(c.before, c.after);
        // All the cases share one counter, and a show is ignored while it is displayed. Clearing
        // these fields by hand lets the next show(1, 0) start afresh.
        m_counter->m_displayed = 0;
        m_counter->m_stopDisplay = 0;
        // show(1, 0) does not write the gain, so the text is blanked here. Otherwise the third
        // case would still read the 4 left by the second.
        m_counter->updateLabel(String8(QK_UIWidgetGroupMenu_Mojo::MOJO_LABEL_BONUS_FLAG), String8(""));
        m_counter->show(1, 0);
        EXPECT_EQ(labels(*m_counter), (std::vector<std::string>{"ENABLE"}));
        c.act(*m_counter);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(gain(), c.gain);
        EXPECT_EQ(labels(*m_counter), c.labels);
    }
}

TEST_F(MojoCounterTest, TheLoadedCounterServesTheModuleManagerUntilDestroyed)
{
    QK_GameModulesManager& modules = *QK_GameModulesManager::getptr();
    wallet(2, 4);
    EXPECT_FALSE(modules.isMojoOver()) << "no counter registered";
    // Loading is what registers the counter with the module manager; until then getMojoWidget()
    // has nothing to give.
    m_counter->onFinalizeLoad();
    ASSERT_EQ(modules.getMojoWidget(), m_counter);
    modules.showMojoWidget(1, 0);
    modules.increaseMojoValue();
    // Two points at a quarter second each take a little over half a second. The limit of 60
    // frames, one second, ends the loop even if the count never finishes, and the text check below
    // then fails.
    for (int frame = 0; frame < 60 && !modules.isMojoOver(); ++frame)
        m_counter->Update(1.0f / 60.0f);
    EXPECT_EQ(shown(), "4");
    // The manager has to drop its pointer at this step, because it would otherwise keep one to a
    // counter about to go away.
    m_counter->onStartDestroy();
    EXPECT_EQ(modules.getMojoWidget(), nullptr);
}

} // namespace
