// The song HUD's player panel on the real managers: ratings arriving from the
// move interface become rating labels, the song score becomes stars and the
// score events the HUD broadcasts, connecting lights the remote's colour,
// and the computer opponent of a battle takes a free panel.

#include "QK/gameplay/Events/QK_EventBattleAIConnect.h"
#include "QK/gameplay/Events/QK_EventScoreUpdate.h"
#include "QK/gameplay/Events/QK_EventStarUpdate.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Player.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// What the HUD manager broadcast: star counts and scores, in order.
class HudEvents : public IEventListener
{
public:
    String8 getListenerName() const override { return String8("HudEvents"); }
    void onEvent(Event* event) override
    {
        if (const auto* stars = DynamicCast<QK_EventStarUpdate>(event))
            m_stars.push_back(stars->m_stars);
        if (const auto* score = DynamicCast<QK_EventScoreUpdate>(event))
        {
            m_scores.push_back(score->m_score);
            m_scorePlayers.push_back(score->m_player);
        }
    }
    void clear()
    {
        m_stars.clear();
        m_scores.clear();
        m_scorePlayers.clear();
    }
    std::vector<u32> m_stars;
    std::vector<f32> m_scores;
    std::vector<int> m_scorePlayers;
};

// The game manager with players 0 to 3 connected on remotes 0 to 3, the HUD
// manager and the move interface, in the classic mode, and two panels
// activated: one bound to player 0, one free.
class HUDPlayerPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QK_GameModulesManager::create();
        modules().m_currentGameModule = EGameModule_GP_Classic;
        m_game = std::make_unique<QK_GameManager>();
        QK_HUDManager::create();
        QK_MoveInterface::create();
        for (u32 id = 0; id < 4; ++id)
            m_game->connectPlayer(QK_Player(QK_PlayerId(id), COACH_NONE, id, false));
        QK_HUDManager::getptr()->registerEvent(QK_EventStarUpdate::GetClassCRCStatic(), &m_events);
        QK_HUDManager::getptr()->registerEvent(QK_EventScoreUpdate::GetClassCRCStatic(), &m_events);
        m_panel = addPanel(PLAYER_0);
        m_free = addPanel(PLAYER_NONE);
    }
    void TearDown() override
    {
        if (QK_HUDManager* hud = QK_HUDManager::getptr())
            hud->unregisterListener(&m_events);
        for (auto& actor : m_actors)
            actor->ClearComponents(1, 0);
        m_actors.clear();
        QK_MoveInterface::destroy();
        QK_HUDManager::destroy();
        m_game.reset();
        QK_GameModulesManager::destroy();
    }

    static QK_GameModulesManager& modules() { return *QK_GameModulesManager::getptr(); }
    QK_Player& player(u32 id) { return *m_game->getPlayerById(QK_PlayerId(id)); }

    QK_UIWidgetGroupHUD_Player* addPanel(QK_PlayerId id)
    {
        m_actors.push_back(std::make_unique<Actor>());
        auto* panel = new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_Player();
        panel->setActor(m_actors.back().get());
        m_actors.back()->AddComponent(panel, 0);
        panel->m_playerId = id;
        panel->onBecomeActive();
        panel->clearLabelHistory();
        return panel;
    }

    // One rating of `who`, as the move interface broadcasts it.
    void rate(QK_PlayerId who, f32 score, bool gold = false)
    {
        MoveClip clip;
        clip.m_goldMove = gold ? 1 : 0;
        QK_MoveFeedback feedback;
        feedback.m_moveClip = &clip;
        feedback.m_playerId = who;
        feedback.m_feedback = score;
        QK_EventMoveFeedback event(&feedback);
        QK_MoveInterface::get()->broadcastEvent(&event);
    }

    static std::vector<std::string> labels(QK_UIWidgetGroupHUD_Player* panel)
    {
        std::vector<std::string> out;
        for (const String8& label : panel->getLabelHistory())
            out.emplace_back(label.cStr());
        panel->clearLabelHistory();
        return out;
    }
    static bool has(const std::vector<std::string>& list, const std::string& label)
    {
        for (const std::string& l : list)
            if (l == label)
                return true;
        return false;
    }

    std::unique_ptr<QK_GameManager> m_game;
    std::vector<std::unique_ptr<Actor>> m_actors;
    QK_UIWidgetGroupHUD_Player* m_panel = nullptr;
    QK_UIWidgetGroupHUD_Player* m_free = nullptr;
    HudEvents m_events;
};

TEST_F(HUDPlayerPanelTest, EachRatingPlaysItsLabelAndAGoldMoveItsOwn)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const struct
    {
        f32 score;
        bool gold;
        const char* label;
    } cases[] = {
            {0.75f, false, "HUD_Feedback_Perfect"}, {0.7499f, false, "HUD_Feedback_Good"},
            {0.5f, false, "HUD_Feedback_Good"},     {0.01f, false, "HUD_Feedback_OK"},
            {0.0099f, false, "HUD_Feedback_Bad"},   {nan, false, "HUD_Feedback_Bad"},
            {0.8f, true, "HUD_Feedback_Gold"},      {0.6f, true, "HUD_Feedback_Good"},
            {0.3f, true, "HUD_Feedback_OK"},        {0.0f, true, "HUD_Feedback_Bad_Gold"},
    };
    player(0).m_state = QK_Player::PLAYER_INGAME;
    for (const auto& c : cases)
    {
        rate(PLAYER_0, c.score, c.gold);
        const std::vector<std::string> played = labels(m_panel);
        ASSERT_FALSE(played.empty()) << c.score;
        EXPECT_EQ(played.back(), c.label) << c.score << (c.gold ? " on a gold move" : "");
        // The rating is the panel's own: the free panel shows nothing.
        EXPECT_TRUE(labels(m_free).empty()) << c.score;
    }
}

TEST_F(HUDPlayerPanelTest, StarsFollowTheSongScoreAndAreAnnouncedOnlyWhenTheyChange)
{
    const struct
    {
        f32 songScore;
        u32 stars;
    } cases[] = {{0.75f, 5}, {0.74999f, 5}, {0.6f, 4}, {0.15f, 1}, {0.1f, 0}};
    player(0).m_state = QK_Player::PLAYER_INGAME;
    for (const auto& c : cases)
    {
        // From a count the case does not reach, so each case announces.
        m_panel->m_debugNbStars = c.stars == 5 ? 0 : 5;
        player(0).m_songScore = c.songScore;
        m_events.clear();
        rate(PLAYER_0, 1.0f);
        const std::vector<std::string> played = labels(m_panel);
        EXPECT_EQ(m_panel->m_debugNbStars, c.stars) << c.songScore;
        EXPECT_EQ(m_events.m_stars, std::vector<u32>{c.stars}) << c.songScore;
        EXPECT_TRUE(has(played, QK_UIWidgetGroupHUD_Player::starLabel(c.stars))) << c.songScore;
        ASSERT_EQ(m_events.m_scores.size(), 1u);
        EXPECT_FLOAT_EQ(m_events.m_scores[0], c.songScore * 13333.0f);
        EXPECT_EQ(m_events.m_scorePlayers[0], PLAYER_0);

        // The same count again: the rating and the score, no star.
        m_events.clear();
        rate(PLAYER_0, 0.6f);
        const std::vector<std::string> again = labels(m_panel);
        EXPECT_EQ(again.back(), "HUD_Feedback_Good");
        EXPECT_FALSE(has(again, QK_UIWidgetGroupHUD_Player::starLabel(c.stars))) << c.songScore;
        EXPECT_TRUE(m_events.m_stars.empty()) << c.songScore;
        EXPECT_EQ(m_events.m_scores.size(), 1u);
    }
}

TEST_F(HUDPlayerPanelTest, InBattleEveryScoreIsZeroAndNoStarComes)
{
    modules().m_currentGameModule = EGameModule_GP_Battle;
    player(0).m_state = QK_Player::PLAYER_INGAME;
    player(0).m_songScore = 0.9f;
    for (f32 score : {1.0f, 0.2f})
        rate(PLAYER_0, score);
    EXPECT_EQ(m_events.m_scores, (std::vector<f32>{0.0f, 0.0f}));
    EXPECT_TRUE(m_events.m_stars.empty());
    EXPECT_EQ(m_panel->m_debugNbStars, 0u);
}

TEST_F(HUDPlayerPanelTest, OnlyThePanelsPlayerIsRatedThoughPlayerZeroAlsoWhenOut)
{
    // Player 0 is connected but not dancing: his panel still rates him.
    rate(PLAYER_0, 1.0f);
    EXPECT_EQ(labels(m_panel).back(), "HUD_Feedback_Perfect");

    // Player 1 is rated only once in the game.
    QK_UIWidgetGroupHUD_Player* second = addPanel(PLAYER_1);
    rate(PLAYER_1, 1.0f);
    EXPECT_TRUE(labels(second).empty());
    player(1).m_state = QK_Player::PLAYER_INGAME;
    rate(PLAYER_1, 1.0f);
    EXPECT_EQ(labels(second).back(), "HUD_Feedback_Perfect");
    EXPECT_TRUE(labels(m_panel).empty());

    // Ratings of nobody go to the computer's panel only.
    rate(PLAYER_NONE, 1.0f);
    EXPECT_TRUE(labels(m_free).empty());
    m_free->m_useAI = 1;
    rate(PLAYER_NONE, 1.0f);
    EXPECT_EQ(labels(m_free).back(), "HUD_Feedback_Perfect");
    EXPECT_TRUE(labels(m_panel).empty());
}

TEST_F(HUDPlayerPanelTest, ConnectingLightsTheRemoteAndTakesTheStarsSilently)
{
    // A player joining mid-song with 3 stars: no star label, then a rating
    // that keeps 3 stars announces none either.
    player(0).m_songScore = 0.5f;
    player(0).m_state = QK_Player::PLAYER_INGAME;
    m_panel->connectPlayer(1, PLAYER_0);
    std::vector<std::string> played = labels(m_panel);
    EXPECT_EQ(played, std::vector<std::string>{"HUD_PlayerLed1"});
    EXPECT_EQ(m_panel->m_debugNbStars, 3u);
    EXPECT_EQ(m_panel->playerConnected(PLAYER_0), 1);
    rate(PLAYER_0, 0.2f);
    played = labels(m_panel);
    EXPECT_FALSE(has(played, "HUD_Star_3"));
    EXPECT_TRUE(m_events.m_stars.empty());

    // Connecting again does nothing; leaving puts the light out.
    m_panel->connectPlayer(1, PLAYER_0);
    EXPECT_TRUE(labels(m_panel).empty());
    m_panel->connectPlayer(0, PLAYER_0);
    EXPECT_EQ(labels(m_panel), (std::vector<std::string>{"HUD_LedInit", "INIT"}));
    EXPECT_EQ(m_panel->playerConnected(PLAYER_0), 0);

    // The light follows the remote's channel; an unknown device lights the first.
    const struct
    {
        u64 device;
        const char* label;
    } lights[] = {{0, "HUD_PlayerLed1"}, {1, "HUD_PlayerLed2"}, {2, "HUD_PlayerLed3"}, {3, "HUD_PlayerLed4"},
                  {7, "HUD_PlayerLed1"}};
    for (const auto& l : lights)
    {
        player(0).setDeviceId(QK_Player::DEVICE_MAIN, l.device);
        m_panel->connectPlayer(1, PLAYER_0);
        EXPECT_EQ(labels(m_panel).front(), l.label) << l.device;
        m_panel->connectPlayer(0, PLAYER_0);
        labels(m_panel);
    }

    // The computer opponent's light.
    m_free->m_useAI = 1;
    m_free->connectPlayer(1, PLAYER_NONE);
    EXPECT_EQ(labels(m_free).front(), "HUD_PlayerLed0");
}

TEST_F(HUDPlayerPanelTest, TheBattleComputerTakesAFreePanelOnItsTeamsSide)
{
    const struct
    {
        int connected;
        QK_CoachId team;
        f32 x;
    } cases[] = {{1, COACH_0, 0.25f}, {1, COACH_1, 0.75f}, {0, COACH_0, 0.25f}};
    for (const auto& c : cases)
    {
        m_panel->m_positionX = -1.0f;
        QK_EventBattleAIConnect event(c.connected, c.team);
        modules().broadcastEvent(&event);
        EXPECT_EQ(m_free->m_useAI, c.connected);
        EXPECT_FLOAT_EQ(m_free->m_positionX, c.x);
        // A panel bound to a player is not the computer's.
        EXPECT_EQ(m_panel->m_useAI, 0);
        EXPECT_FLOAT_EQ(m_panel->m_positionX, -1.0f);
    }
    // Shown from the next frame on, connected as the computer.
    m_free->m_useAI = 1;
    m_free->Update(1.0f / 60.0f);
    EXPECT_EQ(m_free->m_connected, 1);
    EXPECT_TRUE(has(labels(m_free), "HUD_PlayerLed0"));
}

TEST_F(HUDPlayerPanelTest, LeavingUnbindsAndListensNoMore)
{
    player(0).m_state = QK_Player::PLAYER_INGAME;
    m_panel->Update(1.0f / 60.0f);
    EXPECT_EQ(m_panel->m_connected, 1);
    m_panel->m_positionX = 0.4f;
    m_panel->onBecomeInactive();
    EXPECT_EQ(m_panel->m_connected, 0);
    EXPECT_FLOAT_EQ(m_panel->m_positionX, -1.0f);
    labels(m_panel);
    rate(PLAYER_0, 1.0f);
    EXPECT_TRUE(labels(m_panel).empty());
    EXPECT_TRUE(m_events.m_scores.empty());
}

} // namespace
