// The menus' help bar and the module manager that routes the pages' and
// popups' help requests to it.

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

class HelpBar : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        QK_GameModulesManager::create();
        m_modules = QK_GameModulesManager::getptr();
    }
    void TearDown() override
    {
        m_actors.clear();
        QK_GameModulesManager::destroy();
        ActorFixture::TearDown();
    }
    // A bar of that type on its own actor.
    QK_UIWidgetGroup_Help* bar(EHelpWidgetType type)
    {
        auto* help = new (MemoryId::mId_Gameplay) QK_UIWidgetGroup_Help();
        help->m_type = type;
        m_actors.push_back(QANTest::newActor("help"));
        m_actors.back()->AddComponent(help, 0);
        return help;
    }
    // The labels played since the last call, space-separated.
    static std::string played(QK_UIWidgetGroup_Help& help)
    {
        std::string out;
        for (const String8& label : help.getLabelHistory())
            out += (out.empty() ? "" : " ") + std::string(label.cStr());
        help.clearLabelHistory();
        return out;
    }

    QK_GameModulesManager* m_modules = nullptr;
    std::vector<QANTest::ActorPtr> m_actors;
};

// Show, hide, popups over the page and the alternate line, as steps:
// s show, h hide, t temporary hide, p1/p0 a popup / another screen ends
// its hide, a1/a0 alternate line on/off.
TEST_F(HelpBar, TheBarFollowsThePageAndThePopupsOverIt)
{
    struct Row
    {
        const char* name;
        const char* steps;
        const char* labels;
        int shownAfter;
    };
    const Row rows[] = {
        {"show twice shows once", "s s", "SHOW", 1},
        {"hide when hidden plays nothing", "h", "", 0},
        {"shown while a popup is up: shows when it goes", "t s p1", "SHOW", 1},
        {"two popups need two ends", "s t t p1", "SHOW HIDE HIDE", 1},
        {"... and the second end shows it", "s t t p1 p1", "SHOW HIDE HIDE SHOW", 1},
        {"an end with no popup changes nothing", "s p1 p0", "SHOW", 1},
        {"hidden under a popup: comes back when it goes", "s t h p1", "SHOW HIDE SHOW", 1},
        // Ended by another screen than a popup, the hide is over too: the
        // page's next hide is not swallowed.
        {"a non-popup end then a hide hides", "s t p0 h", "SHOW HIDE SHOW HIDE", 0},
        {"alternate line on twice, then off", "a1 a1 a0 a0", "ENABLE DISABLE", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        QK_UIWidgetGroup_Help* help = bar(HELP_WIDGET_MAIN);
        std::istringstream steps(row.steps);
        for (std::string step; steps >> step;)
        {
            if (step == "s")
                help->show();
            else if (step == "h")
                help->hide();
            else if (step == "t")
                help->temporaryHide();
            else if (step[0] == 'p')
                help->stopTemporaryHide(step[1] - '0');
            else if (step[0] == 'a')
                help->switchAlternate(step[1] - '0');
        }
        EXPECT_EQ(played(*help), row.labels);
        EXPECT_EQ(help->m_shown, row.shownAfter);
    }
}

// Lines are found by their flags; the invalid id blanks a line.
TEST_F(HelpBar, LinesTakeTheirTextsAndTheInvalidIdBlanksOne)
{
    QK_UIWidgetGroup_Help* help = bar(HELP_WIDGET_MAIN);
    UITextBox* boxes[2] = {};
    const char* flags[2] = {"UI_TXT_HELP_LINE_2", "UI_TXT_HELP_LINE_DISABLED"};
    for (u32 i = 0; i < 2; ++i)
    {
        boxes[i] = new (MemoryId::mId_Serialization) UITextBox();
        boxes[i]->setText(String8("old"), 0);
        m_actors.push_back(QANTest::newActor(flags[i]));
        m_actors.back()->AddComponent(boxes[i], 0);
        QK_UIElementRegistered& element = help->m_registeredElements.emplace_back();
        element.m_element = m_actors.back().get();
        element.m_ref = element.m_element->getRef();
        element.m_elementFlag = String8(flags[i]);
    }
    help->onElementsReady();
    EXPECT_EQ(help->m_textActors[QK_UIWidgetGroup_Help::LINE_1], nullptr) << "no element: the line stays empty";
    EXPECT_NE(help->m_textActors[QK_UIWidgetGroup_Help::LINE_DISABLED], nullptr);

    help->updateMainLines(LocalisationId(9717), LocalisationId(9718), LocalisationId::Invalid, LocalisationId::Invalid);
    EXPECT_EQ(boxes[0]->getLoc(), LocalisationId(9718));
    EXPECT_STREQ(boxes[0]->getText().cStr(), "old");
    help->updateMainLines(LocalisationId(9717), LocalisationId::Invalid, LocalisationId(1), LocalisationId(2));
    EXPECT_FALSE(boxes[0]->getLoc().isValid());
    EXPECT_STREQ(boxes[0]->getText().cStr(), "") << "blanked";
    help->updateAlternateLine(LocalisationId(9720));
    EXPECT_EQ(boxes[1]->getLoc(), LocalisationId(9720));
    help->updateLine(7, LocalisationId(9720));
}

// The manager keeps the first main bar with an actor and serves only the
// main type; the bar is hidden once per popup the popups screen holds and
// shown again when that popup goes, closed here or answered on screen.
TEST_F(HelpBar, TheManagerServesTheFirstMainBarAndHidesItPerPopup)
{
    QK_UIWidgetGroup_Help* remote = bar(HELP_WIDGET_REMOTE);
    QK_UIWidgetGroup_Help loose;
    loose.m_type = HELP_WIDGET_MAIN;
    QK_UIWidgetGroup_Help* main = bar(HELP_WIDGET_MAIN);
    QK_UIWidgetGroup_Help* second = bar(HELP_WIDGET_MAIN);
    m_modules->registerHelpWidget(remote, HELP_WIDGET_REMOTE);
    m_modules->registerHelpWidget(&loose, HELP_WIDGET_MAIN);
    EXPECT_EQ(m_modules->getHelpWidget(), nullptr) << "a remote bar, a bar without actor";
    m_modules->registerHelpWidget(main, HELP_WIDGET_MAIN);
    m_modules->registerHelpWidget(second, HELP_WIDGET_MAIN);
    m_modules->unregisterHelpWidget(second, HELP_WIDGET_MAIN);
    EXPECT_EQ(m_modules->getHelpWidget(), main) << "the first kept; another's leaving forgets nothing";

    m_modules->showHelpWidget(HELP_WIDGET_REMOTE);
    m_modules->switchAlternateHelp(HELP_WIDGET_REMOTE, 1);
    EXPECT_EQ(played(*main), "");
    EXPECT_EQ(played(*remote), "") << "the remote bar is never served";
    m_modules->showHelpWidget(HELP_WIDGET_MAIN);
    EXPECT_EQ(played(*main), "SHOW");

    QK_PopupParams params;
    params.m_type = Popup_OneButton;
    params.m_message = String8("Reconnect the remote.");
    EXPECT_EQ(m_modules->openPopup(params), -1);
    EXPECT_EQ(played(*main), "") << "no popups screen: nothing opened, nothing hidden";

    auto* popups = new (MemoryId::mId_GameplayMisc) QK_GS_Popups();
    m_modules->m_permanentGameScreens[QK_GameModulesManager::EPermanentGameScreen_Popups] = popups;
    const s64 first = m_modules->openPopup(params);
    ASSERT_NE(first, -1);
    EXPECT_EQ(m_modules->openPopup(params), first) << "the same request merged";
    params.m_message = String8("Insert the disc.");
    const s64 other = m_modules->openPopup(params);
    EXPECT_EQ(main->m_popupCount, 2u);
    EXPECT_EQ(played(*main), "HIDE HIDE");

    EXPECT_FALSE(m_modules->closePopup(first + 100));
    EXPECT_EQ(main->m_popupCount, 2u) << "an unknown id ends no hide";
    EXPECT_TRUE(m_modules->closePopup(first));
    EXPECT_EQ(main->m_popupCount, 1u);
    // The other popup goes without the manager: as when its page answers.
    EXPECT_TRUE(popups->closePopup(other));
    m_modules->update(0.f);
    EXPECT_EQ(main->m_popupCount, 0u);
    EXPECT_EQ(played(*main), "SHOW");
    m_modules->hideHelpWidget(HELP_WIDGET_MAIN);
    EXPECT_EQ(played(*main), "HIDE");
    m_modules->unregisterHelpWidget(main, HELP_WIDGET_MAIN);
    EXPECT_EQ(m_modules->getHelpWidget(), nullptr);
}

} // namespace
