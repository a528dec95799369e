// The account-reward popup on a bare actor with a menu widget (its two
// texts) and a tape case without tapes: what it writes, how long it shows
// and the reward waiting behind the one shown.

#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_VortaPopup.h"
#include "RecapTestSupport.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

class VortaPopupTest : public QKTest::RecapWidgetFixture
{
protected:
    // The popup on the menu widget's actor, with a tape case when asked.
    QK_VortaPopup& popup(bool withTapes)
    {
        m_group = addGroup<QK_UIWidgetGroupMenu>("popup");
        m_basic = &addTextElement(*m_group, "Basic_text");
        addTextElement(*m_group, "Points_text");
        auto* popup = new (MemoryId::mId_Gameplay) QK_VortaPopup();
        m_group->GetActor()->AddComponent(popup, 0);
        if (withTapes)
            m_group->GetActor()->AddComponent(new (MemoryId::mId_Gameplay) TapeCase_Component(), 0);
        return *popup;
    }
    static void reward(QK_VortaPopup& popup, s32 type)
    {
        QK_TriggerVortaReward event{QK_TriggerVortaReward::RewardType(type)};
        popup.onEvent(&event);
    }
    std::string points() const { return textOf(*m_group, "Points_text"); }

    QK_UIWidgetGroupMenu* m_group = nullptr;
    UITextBox* m_basic = nullptr;
};

TEST_F(VortaPopupTest, EachRewardNamesItsTextAndPoints)
{
    const struct
    {
        s32 type;
        u32 text;
        const char* points;
    } cases[] = {{0, 10081, "+10"}, {3, 10084, "+40"}, {7, 0, "error"}, {-1, 0, "error"}};
    QK_VortaPopup& p = popup(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        p.onSceneActive();
        m_basic->setLoc(LocalisationId());
        reward(p, c.type);
        EXPECT_TRUE(p.isDisplayed());
        EXPECT_EQ(points(), c.points);
        EXPECT_EQ(m_basic->getLoc(), c.text ? LocalisationId(c.text) : LocalisationId()) << "0: not localised";
        if (!c.text)
        {
            EXPECT_EQ(textOf(*m_group, "Basic_text"), "error");
        }
    }
}

TEST_F(VortaPopupTest, ShowsFiveSecondsAndTheWaitingRewardFollowsAtOnce)
{
    QK_VortaPopup& p = popup(true);
    p.onSceneActive();
    reward(p, 0);
    reward(p, 3);
    EXPECT_EQ(points(), "+10") << "the second waits";
    // Half-second frames: ten of them reach five seconds, the eleventh hides.
    for (int frame = 0; frame < 10; ++frame)
        p.Update(0.5f);
    EXPECT_TRUE(p.isDisplayed());
    EXPECT_EQ(points(), "+10");
    p.Update(0.5f);
    EXPECT_TRUE(p.isDisplayed()) << "the waiting reward shows in the update that hid the first";
    EXPECT_EQ(points(), "+40");
    EXPECT_EQ(p.m_secondRewardWaiting, 0);
    for (int frame = 0; frame < 11; ++frame)
        p.Update(0.5f);
    EXPECT_FALSE(p.isDisplayed());

    // A scene activation while showing hides it and drops the waiting one.
    reward(p, 1);
    reward(p, 2);
    p.onSceneActive();
    EXPECT_FALSE(p.isDisplayed());
    EXPECT_EQ(p.m_secondRewardWaiting, 0);
    EXPECT_EQ(p.m_isOnline, 0);
}

TEST_F(VortaPopupTest, WithoutATapeCaseItWritesButNeverShows)
{
    QK_VortaPopup& p = popup(false);
    reward(p, 2);
    EXPECT_EQ(points(), "+30");
    EXPECT_FALSE(p.isDisplayed());
    p.Update(10.0f);
    EXPECT_FALSE(p.isDisplayed());
}

} // namespace
