/*
 * Exercises the HUD manager on real game managers: where each player's panel goes, which player a
 * panel binds to, and how the crown passes between dancers. HudTable builds one scenario and tears
 * it down again, and since the managers are singletons, two tables must not be alive together. The
 * tests change coaches, scores or the game module, run a lookup or an update, then read back
 * positions, leader, challengers and played labels. Reading labels also empties them, so the order
 * of reads matters.
 */
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Player.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// A game manager (which makes the HUD manager) with four connected players,
// a song of `coaches` coaches and `widgets` HUD panels registered, none bound.
class HudTable
{
public:
    HudTable(int coaches, u32 widgets, u32 players = 4)
    {
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Classic;
        m_game = std::make_unique<QK_GameManager>();
        QK_HUDManager::create();
        // Players connect without a coach, with their id as device number too; a test that needs
        // coaches assigns them afterwards.
        for (u32 id = 0; id < players; ++id)
            m_game->connectPlayer(QK_Player(QK_PlayerId(id), COACH_NONE, id, false));
        m_game->setCurrentSongNbCoach(coaches);
        for (u32 i = 0; i < widgets; ++i)
        {
            // Each actor has its own allocation, so its address stays valid when the vector grows;
            // the widget and the HUD manager are both handed that raw address.
            m_actors.push_back(std::make_unique<Actor>());
            auto* widget = new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_Player();
            widget->setActor(m_actors.back().get());
            m_actors.back()->AddComponent(widget, 0);
            m_widgets.push_back(widget);
            // Registration receives only the actor, so the widget is attached to it first.
            hud().registerUIWidgetGroup(m_actors.back().get());
        }
    }
    // The HUD manager goes first, while the actors registered with it still exist. The modules
    // manager was created first and goes last.
    ~HudTable()
    {
        QK_HUDManager::destroy();
        m_game.reset();
        m_actors.clear();
        QK_GameModulesManager::destroy();
    }
    QK_GameManager& game() { return *m_game; }
    static QK_HUDManager& hud() { return *QK_HUDManager::getptr(); }
    // Each player's panel place, by player id (-1 without a panel).
    std::vector<f32> places()
    {
        std::vector<f32> out;
        for (s32 id = 0; id < 4; ++id)
        {
            // A player without a panel yields -2, so an expected -1 in a test means a panel was
            // found and its own position is -1.
            const QK_UIWidgetGroupHUD_Player* widget = hud().getPlayerHud(QK_PlayerId(id));
            out.push_back(widget ? widget->m_positionX : -2.0f);
        }
        return out;
    }
    void seat(std::initializer_list<std::pair<s32, s32>> players)
    {
        for (const auto& [id, coach] : players)
            m_game->getPlayerById(QK_PlayerId(id))->setCoachId(QK_CoachId(coach));
    }
    // Returns what the player's panel has played since the previous call, then empties the
    // history. Tests also call it just to discard earlier labels. A player without a panel gives
    // an empty list, the same as a silent panel.
    std::vector<std::string> labels(QK_PlayerId id)
    {
        std::vector<std::string> out;
        if (QK_UIWidgetGroupHUD_Player* widget = hud().getPlayerHud(id))
        {
            for (const String8& label : widget->getLabelHistory())
                out.emplace_back(label.cStr());
            widget->clearLabelHistory();
        }
        return out;
    }
    // Sets scores from the first player on and puts those players in the game. Players beyond the
    // list keep their score and state: after three scores, a call with two leaves the third player
    // dancing.
    void setScores(std::initializer_list<f32> scores)
    {
        u32 i = 0;
        for (f32 score : scores)
        {
            QK_Player& player = m_game->getPlayerByIndex(i++);
            player.m_songScore = score;
            player.m_state = QK_Player::PLAYER_INGAME;
        }
    }

    // Raw pointers in registration order, usable only while m_actors holds the actors they were
    // added to.
    std::vector<QK_UIWidgetGroupHUD_Player*> m_widgets;

private:
    std::unique_ptr<QK_GameManager> m_game;
    std::vector<std::unique_ptr<Actor>> m_actors;
};

// Copies the ids out as plain integers, so the result compares directly with a std::vector and
// does not change with later updates.
std::vector<s32> challengers()
{
    const vector<QK_PlayerId>& list = QK_HUDManager::getptr()->getChallengers();
    return std::vector<s32>(list.begin(), list.end());
}

TEST(QK_HUDManager, PanelsArePlacedByCoachesAndFollowers)
{
    struct Case
    {
        const char* what;
        int coaches;
        EGameModule module;
        std::vector<std::pair<s32, s32>> seats;
        std::vector<f32> places;
    };
    // Solo places follow the player id, (id + 1) * 0.2, whatever the seating order. In a duo a
    // lone dancer sits at 0.25, while three share the other side around 0.75 in steps of 0.15:
    // 0.6, 0.75, 0.9. Five coaches use the six-coach places, so coach 4 is at 0.75. Players
    // without a coach, and four dancers on one duo coach, get -1.
    const Case cases[] = {
            {"solo, by player id", 1, EGameModule_GP_Classic, {{2, 0}, {0, 0}, {3, 0}, {1, 0}}, {0.2f, 0.4f, 0.6f, 0.8f}},
            {"duo, two a side", 2, EGameModule_GP_Classic, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}, {0.2f, 0.4f, 0.6f, 0.8f}},
            {"duo in battle", 2, EGameModule_GP_Battle, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}, {0.15f, 0.30f, 0.70f, 0.85f}},
            {"duo, one and three", 2, EGameModule_GP_Classic, {{0, 0}, {1, 1}, {2, 1}, {3, 1}}, {0.25f, 0.6f, 0.75f, 0.9f}},
            {"duo, four on one coach", 2, EGameModule_GP_Classic, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {-1.0f, -1.0f, -1.0f, -1.0f}},
            {"trio, two in the middle", 3, EGameModule_GP_Classic, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}, {0.2f, 0.4f, 0.6f, 0.8f}},
            {"trio, one in the middle", 3, EGameModule_GP_Classic, {{0, 1}, {1, 2}}, {0.5f, 0.8f, -1.0f, -1.0f}},
            {"quatuor", 4, EGameModule_GP_Classic, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}, {0.8f, 0.6f, 0.4f, 0.2f}},
            {"quintet as sextet", 5, EGameModule_GP_Classic, {{0, 4}, {1, 0}, {2, 2}, {3, 1}}, {0.75f, 0.1f, 0.4f, 0.25f}},
            {"sextet", 6, EGameModule_GP_Classic, {{0, 5}, {1, 3}}, {0.9f, 0.6f, -1.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        // A new table for each case keeps bindings and coaches from carrying over. The module is
        // set after it, because the constructor selects classic.
        HudTable table(c.coaches, 4);
        QK_GameModulesManager::getptr()->m_currentGameModule = c.module;
        for (const auto& [id, coach] : c.seats)
            table.game().getPlayerById(QK_PlayerId(id))->setCoachId(QK_CoachId(coach));
        // computeHudPosition is not called here, so the places must already be right through the
        // coach changes and the lookup alone.
        const std::vector<f32> places = table.places();
        for (u32 i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(places[i], c.places[i]) << c.what << ", player " << i;
    }
}

TEST(QK_HUDManager, PanelsBindInRegistrationOrderWithinTheHudWorld)
{
    HudTable table(1, 3);
    QK_HUDManager& hud = HudTable::hud();
    // Registering twice keeps one entry; an unknown actor is ignored.
    Actor stranger;
    hud.registerUIWidgetGroup(hud.getRegisteredWidgets()[0]);
    hud.unregisterUIWidgetGroup(&stranger);
    EXPECT_EQ(hud.getRegisteredWidgets().size(), 3u);
    EXPECT_EQ(hud.getBestStarsFromPlayers(), 0u);
    // No panel is bound yet: the best star count is the highest among registered panels, 4 against
    // 2, with or without a player.
    table.m_widgets[2]->m_debugNbStars = 4;
    table.m_widgets[1]->m_debugNbStars = 2;
    EXPECT_EQ(hud.getBestStarsFromPlayers(), 4u);
    // The first free panels go to players 0, 1 and 2; nobody is left for 3.
    hud.computeHudPosition();
    EXPECT_EQ(table.m_widgets[0]->m_playerId, PLAYER_0);
    EXPECT_EQ(table.m_widgets[2]->m_playerId, PLAYER_2);
    EXPECT_EQ(hud.getPlayerHud(PLAYER_3), nullptr);
    EXPECT_EQ(hud.getPlayerHud(PLAYER_NONE), nullptr);
    // The second panel was bound to player 1, so removing it from the list leaves that player
    // without one, though the widget itself still exists.
    hud.unregisterUIWidgetGroup(hud.getRegisteredWidgets()[1]);
    EXPECT_EQ(hud.getPlayerHud(PLAYER_1), nullptr);
    EXPECT_EQ(hud.getRegisteredWidgets().size(), 2u);
    hud.setPlayerHud(PLAYER_4);
    EXPECT_EQ(hud.getPlayerHud(PLAYER_4), nullptr) << "no free panel left";
}

TEST(QK_HUDManager, TheFirstLeadNeedsTwoDancersAndMoreThanTheFloor)
{
    HudTable table(1, 4);
    QK_HUDManager& hud = HudTable::hud();
    // Binds the panels to players first; without that, labels could not be read back by player.
    hud.computeHudPosition();
    // One dancer alone never takes the crown.
    table.setScores({0.5f});
    hud.update(1.0f / 60.0f);
    EXPECT_EQ(hud.getLeaderPlayer(), PLAYER_NONE);
    // Exactly the floor is not enough.
    table.setScores({0.03f, 0.02f});
    hud.update(1.0f / 60.0f);
    EXPECT_EQ(hud.getLeaderPlayer(), PLAYER_NONE);
    // Of equal best scores the first in the list wins.
    table.setScores({0.1f, 0.2f, 0.2f});
    hud.update(1.0f / 60.0f);
    EXPECT_EQ(hud.getLeaderPlayer(), PLAYER_1);
    EXPECT_EQ(hud.leaderHasCrown(), 1);
    EXPECT_EQ(table.labels(PLAYER_1), (std::vector<std::string>{"HUD_LEADER_STOP", "HUD_LEADER_GET"}));
    // Outside the dancing modules (and in battle) nothing moves.
    table.setScores({0.9f, 0.2f, 0.2f});
    for (EGameModule module : {EGameModule_MainMenu, EGameModule_GP_Battle, EGameModule_GP_Ghost})
    {
        // Player 0 is now 0.7 ahead, enough to take the lead at once in a dancing module, so only
        // the module holds the crown in place.
        QK_GameModulesManager::getptr()->m_currentGameModule = module;
        hud.update(1.0f / 60.0f);
        EXPECT_EQ(hud.getLeaderPlayer(), PLAYER_1) << module;
    }
    // The leader loses the crown as soon as he dances alone.
    QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_OSC;
    // setScores cannot take anyone out of the game, so the states are changed directly. Player 0
    // still has 0.9 and must leave before the update.
    table.game().getPlayerById(PLAYER_0)->m_state = QK_Player::PLAYER_INACTIVE;
    table.game().getPlayerById(PLAYER_2)->m_state = QK_Player::PLAYER_INACTIVE;
    table.labels(PLAYER_1);
    hud.update(1.0f / 60.0f);
    EXPECT_EQ(hud.getLeaderPlayer(), PLAYER_NONE);
    EXPECT_EQ(hud.leaderHasCrown(), 0);
    EXPECT_EQ(table.labels(PLAYER_1), (std::vector<std::string>{"HUD_LEADER_LOSE"}));
}

TEST(QK_HUDManager, AChallengerTakesTheLeadAtOnceOrAfterFiveSeconds)
{
    HudTable table(1, 4);
    QK_HUDManager& hud = HudTable::hud();
    hud.computeHudPosition();
    table.setScores({0.5f, 0.4f});
    hud.update(1.0f / 60.0f);
    ASSERT_EQ(hud.getLeaderPlayer(), PLAYER_0);
    table.labels(PLAYER_0);
    // 0.01 ahead: a challenger at once, the leader only after 5 s of frames.
    table.setScores({0.5f, 0.51f});
    u32 frames = 0;
    // The cap ends the loop if the lead never changes; the frame count checks below then fail
    // instead of the test hanging.
    while (hud.getLeaderPlayer() == PLAYER_0 && frames < 1000)
    {
        hud.update(1.0f / 60.0f);
        ++frames;
        if (frames == 1)
        {
            EXPECT_EQ(challengers(), (std::vector<s32>{PLAYER_1}));
            EXPECT_EQ(table.labels(PLAYER_1), (std::vector<std::string>{"HUD_LEADER_GETTING"}));
        }
    }
    // The timer counts to its first value of 5.0 s or more; the frame that
    // reaches it hands the lead over.
    f32 timer = 0.0f;
    u32 expected = 0;
    // Repeats the same f32 additions instead of assuming 5 * 60 = 300 frames, since rounding of
    // 1/60 can shift the crossing by a frame.
    while (timer < QK_HUDManager::TAKEOVER_DELAY)
    {
        timer += 1.0f / 60.0f;
        ++expected;
    }
    EXPECT_EQ(frames, expected);
    EXPECT_GE(frames, 299u);
    EXPECT_LE(frames, 301u);
    EXPECT_EQ(hud.getLeaderPlayer(), PLAYER_1);
    EXPECT_EQ(hud.getTimerChallenger(), 0.0f);
    EXPECT_EQ(table.labels(PLAYER_0), (std::vector<std::string>{"HUD_LEADER_LOSE"}));
    // HUD_LEADER_GETTING is missing here because the read on the first frame already removed it.
    EXPECT_EQ(table.labels(PLAYER_1), (std::vector<std::string>{"HUD_LEADER_STOP", "HUD_LEADER_GET"}));
    // One frame later the new leader leaves the challengers without a stop
    // animation, and the old one becomes a challenger.
    hud.update(1.0f / 60.0f);
    EXPECT_EQ(challengers(), (std::vector<s32>{PLAYER_0}));
    EXPECT_TRUE(table.labels(PLAYER_1).empty());

    // More than 0.015 ahead takes the lead on the next frame.
    table.setScores({0.53f, 0.51f});
    hud.update(1.0f / 60.0f);
    EXPECT_EQ(hud.getLeaderPlayer(), PLAYER_0);
    // Now 0.01 behind, player 1 is within 0.015 of the leader and counts as a challenger, but only
    // a challenger in front builds up time.
    table.setScores({0.53f, 0.52f});
    hud.update(1.0f / 60.0f);
    EXPECT_EQ(challengers(), (std::vector<s32>{PLAYER_1}));
    EXPECT_EQ(hud.getTimerChallenger(), 0.0f) << "a challenger behind runs no timer";
    // Dropping more than 0.015 behind ends a challenge with a stop.
    table.labels(PLAYER_1);
    table.setScores({0.6f, 0.52f});
    hud.update(1.0f / 60.0f);
    EXPECT_TRUE(hud.getChallengers().empty());
    EXPECT_EQ(table.labels(PLAYER_1), (std::vector<std::string>{"HUD_LEADER_STOP"}));
    table.labels(PLAYER_0);
    // The reset takes the crown away itself, label included, with no update needed.
    hud.resetLeadSystem();
    EXPECT_EQ(hud.getLeaderPlayer(), PLAYER_NONE);
    EXPECT_EQ(table.labels(PLAYER_0), (std::vector<std::string>{"HUD_LEADER_LOSE"}));
}

} // namespace
