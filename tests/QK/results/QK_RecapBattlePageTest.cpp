// The battle's results page on bare actors, with the battle module current:
// the winning side from the rounds won, the panels by side with the computer
// opponent in an empty side, the entry animation for the sides' sizes, and
// the continue label set once its text box is there.

#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModule_Gameplay_Battle.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"
#include "QK/gameplay/components/UI/QK_UIPage_Recap_Battle.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "RecapTestSupport.h"
#include "core/memory/Memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Checks how the battle results page turns rounds won and seated players into a winning coach, an
// entry label and a set of panels. A test lists the seats, builds the page with its panels as
// child actors, stores the rounds in the current battle module and calls onEnterBegin, which
// settles these results; panels() then turns the widgets' state into strings to compare. Players
// and rounds must therefore be in place before entry. The page is reused between cases, so
// onExitBegin has to let go of the players it gathered.
struct Seat
{
    QK_PlayerId id;
    QK_CoachId coach;
};

class RecapBattlePageTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last; the module manager lives between the
        // two, and the battle module is registered before it is made current.
        RecapWidgetFixture::SetUp();
        QK_GameModulesManager::create();
        QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        m_battle = new (MemoryId::mId_Gameplay) QK_GameModule_Gameplay_Battle();
        modules->setGameModule(EGameModule_GP_Battle, m_battle);
        modules->m_currentGameModule = EGameModule_GP_Battle;
    }
    void TearDown() override
    {
        // The page and its panels go while the module manager still exists; the other order would
        // leave them alive without it.
        m_actors.clear();
        QK_GameModulesManager::destroy();
        RecapWidgetFixture::TearDown();
    }
    void seats(const std::vector<Seat>& list)
    {
        m_game.getPlayerVector().clear();
        for (const Seat& s : list)
        {
            m_game.connectPlayer(QK_Player(s.id, s.coach, u64(s.id), false));
            m_game.getPlayerById(s.id)->m_state = QK_Player::PLAYER_INGAME;
        }
    }
    QK_UIPage_Recap_Battle* page()
    {
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_Recap_Battle();
        Actor& pageActor = addActor("ui_bat_recappage", m_page);
        // Kept in the order of s_panelNames, so index i here is column i of the expected panels.
        for (const char* name : QK_UIPage_Recap_Battle::s_panelNames)
            m_panels.push_back(addGroup<QK_PlayerRecapComponent>(name, &pageActor));
        return m_page;
    }
    // Who each panel shows: a player's id, "AI" with the opponent's score,
    // or "-" for a panel left alone.
    std::vector<std::string> panels() const
    {
        std::vector<std::string> out;
        // The opponent flag is tested before the player id, so a panel in use by the computer
        // reads as AI whatever id it holds.
        for (const QK_PlayerRecapComponent* panel : m_panels)
            out.push_back(panel->m_useAI ? "AI " + std::to_string(panel->m_AIScore)
                          : panel->m_playerId == PLAYER_NONE ? "-"
                                                             : std::to_string(s32(panel->m_playerId)));
        return out;
    }

    QK_GameManager m_game;
    QK_GameModule_Gameplay_Battle* m_battle = nullptr;
    QK_UIPage_Recap_Battle* m_page = nullptr;
    std::vector<QK_PlayerRecapComponent*> m_panels;
};

TEST_F(RecapBattlePageTest, PanelsBySideWithTheOpponentInAnEmptySide)
{
    // Formatted by the same to_string as in panels(), giving "AI 0.250000", so the strings can be
    // compared whole.
    const std::string ai = "AI " + std::to_string(0.25f);
    const struct
    {
        const char* what;
        u32 rounds[2];
        std::vector<Seat> seats;
        QK_CoachId winner;
        const char* enter;
        // Panels "", "@1" (winners), "@2", "@3" (losers).
        std::vector<std::string> panels;
    } cases[] = {
            {"one human on coach 0 who won; the opponent loses", {3, 1}, {{PLAYER_0, COACH_0}}, COACH_0,
             "ENTER_FORWARD_2P", {"0", "-", ai, "-"}},
            {"equal results: coach 1 wins, here the opponent", {2, 2}, {{PLAYER_0, COACH_0}}, COACH_1,
             "ENTER_FORWARD_2P", {ai, "-", "0", "-"}},
            {"two winners against one loser", {1, 3}, {{PLAYER_0, COACH_1}, {PLAYER_1, COACH_0}, {PLAYER_2, COACH_1}},
             COACH_1, "ENTER_FORWARD_3P_2W", {"0", "2", "1", "-"}},
            {"one winner against two losers", {3, 0}, {{PLAYER_0, COACH_0}, {PLAYER_1, COACH_1}, {PLAYER_2, COACH_1}},
             COACH_0, "ENTER_FORWARD_3P_1W", {"0", "-", "1", "2"}},
            {"two against two, in player-id order",
             {0, 3},
             {{PLAYER_3, COACH_1}, {PLAYER_2, COACH_0}, {PLAYER_1, COACH_1}, {PLAYER_0, COACH_0}},
             COACH_1,
             "ENTER_FORWARD_4P",
             {"1", "3", "0", "2"}},
            {"a player on another coach gets no panel and counts for no side",
             {3, 2},
             {{PLAYER_0, COACH_0}, {PLAYER_1, COACH_2}},
             COACH_0,
             "ENTER_FORWARD_2P",
             {"0", "-", ai, "-"}},
    };
    m_battle->m_AIScore = 0.25f;
    QK_UIPage_Recap_Battle* p = page();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        seats(c.seats);
        // The page leaves unneeded panels alone, so ids from the case before would show through
        // without this. The opponent moves too: panel 2 is AI after the first case and must read
        // "0" in the second, which needs m_useAI to be false again by then.
        for (QK_PlayerRecapComponent* panel : m_panels)
            panel->setPlayerID(PLAYER_NONE);
        m_battle->setScoreResult(c.rounds);
        p->onEnterBegin();
        EXPECT_EQ(p->getWinningCoach(), c.winner);
        EXPECT_EQ(p->getEnterAnimLabel(), String8(c.enter));
        EXPECT_EQ(panels(), c.panels);
        // The mojo shakes the human panels only.
        u32 humans = 0;
        // Two winners against one loser give 3 here, while a lone human facing the opponent gives
        // 1.
        for (const std::string& shown : c.panels)
            humans += shown != "-" && shown != ai;
        EXPECT_EQ(p->m_players.size(), humans);
        p->onExitBegin();
        EXPECT_TRUE(p->m_players.empty());
    }
}

TEST_F(RecapBattlePageTest, ContinueLabelSetOnTheFirstFrameItsTextBoxExists)
{
    seats({{PLAYER_0, COACH_0}});
    QK_UIPage_Recap_Battle* p = page();
    auto* button = addGroup<QK_UIWidgetGroupMenu_ChangePage>(QK_UIPage_Recap_Battle::s_continueName, p->GetActor());
    p->onEnterBegin();
    // Entry is over and the box is still missing, so the flag has to stay 0 through these frames
    // for the page to try again later.
    for (int frame = 0; frame < 3; ++frame)
        p->Update(1.0f / 60.0f);
    EXPECT_EQ(p->m_buttonInited, 0) << "no text box yet";
    UITextBox& label = addTextElement(*button, QK_UIPage_Recap_Battle::s_continueLabel);
    p->Update(1.0f / 60.0f);
    EXPECT_EQ(p->m_buttonInited, 1);
    EXPECT_EQ(label.getLoc(), LocalisationId(QK_UIPage_Recap_Battle::s_continueTextId));
    p->onExitBegin();
}

} // namespace
