// The results' player panels, winner panel and karaoke widget on bare
// actors with a tape case (no tapes: the labels asked for are read from the
// group's history) over the game manager's players.

#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"
#include "RecapTestSupport.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Drives the results widgets one at a time: a player or the computer opponent is set on a panel,
// one Update fills in texts, asks for labels and places the avatar, and the test reads the
// outcome. dancer() puts a scored player into the game, and panel() builds an active widget with
// its text boxes and, on request, a tape case. Reading labels() also empties the history, so a
// second read shows just what came since. The karaoke widget and the plain list are built directly
// and called without panel().
class RecapPanelsTest : public QKTest::RecapWidgetFixture
{
protected:
    // A dancing player with his score on the remote of that device id.
    void dancer(QK_PlayerId id, f32 score, u64 device)
    {
        // The coach follows the player id and the device id is given apart, so a light that
        // matches the device cannot have come from the player id.
        m_game.connectPlayer(QK_Player(id, QK_CoachId(id), device, false));
        QK_Player* player = m_game.getPlayerById(id);
        player->m_state = QK_Player::PLAYER_INGAME;
        player->m_songScore = score;
    }
    template <class Panel>
    Panel* panel(bool withTapes)
    {
        auto* group = addGroup<Panel>("panel");
        for (const char* flag : {"Player_Name", "Player_Score", "Player_Horoscope", "Sweat_Counter"})
            addTextElement(*group, flag);
        if (withTapes)
        {
            auto* tapes = new (MemoryId::mId_Gameplay) TapeCase_Component();
            group->GetActor()->AddComponent(tapes, 0);
            // The group is handed its tape case directly, before it becomes active; panels built
            // without one show texts but ask for no labels.
            group->m_tapeCase = tapes;
        }
        group->GetActor()->onBecomeActive();
        // The result is dropped on purpose: the call clears what activation asked for, so tests
        // see just the labels that come later.
        labels(*group);
        return group;
    }

    QK_GameManager m_game;
};

TEST_F(RecapPanelsTest, APlayersPanelShowsScoreLightAndStarsOnce)
{
    // The texts agree with 13333 times the score, cut to a whole number: 0.6 gives 7999.8 and
    // shows 7999, and 0.5 gives 6666.5 and shows 6666. The light is the device id plus one, with 0
    // for the opponent, and a score too low for a star asks for no star label.
    const struct
    {
        const char* what;
        f32 score;
        u64 device;
        bool opponent;
        const char* scoreText;
        std::vector<std::string> labels;
    } cases[] = {
            {"0.76 on remote 0: five stars", 0.76f, 0, false, "10133", {"HUD_PlayerLed1", "HUD_Star_5"}},
            {"0.1 on remote 1: no star", 0.1f, 1, false, "1333", {"HUD_PlayerLed2"}},
            {"0.6 on remote 2: four stars", 0.6f, 2, false, "7999", {"HUD_PlayerLed3", "HUD_Star_4"}},
            {"remote 3 lights the fourth light", 0.5f, 3, false, "6666", {"HUD_PlayerLed4", "HUD_Star_3"}},
            {"the computer opponent at 0.5", 0.5f, 0, true, "6666", {"HUD_PlayerLed0", "HUD_Star_3"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_game.getPlayerVector().clear();
        // In the opponent's case the player in the game has 0.9, which would show as 11999, so
        // 6666 can only come from the score given to useAI.
        dancer(PLAYER_1, c.opponent ? 0.9f : c.score, c.device);
        auto* p = panel<QK_PlayerRecapComponent>(true);
        if (c.opponent)
            p->useAI(c.score, nullptr);
        else
            p->setPlayerID(PLAYER_1);
        p->Update(0.0f);
        EXPECT_EQ(textOf(*p, "Player_Score"), c.scoreText);
        EXPECT_EQ(labels(*p), c.labels);
        const UITextBox* name = p->GetUITextBox(String8("Player_Name"));
        // Compares two truths: the opponent's name must be there for the opponent and must not be
        // there for a player.
        EXPECT_EQ(name->getLoc() == LocalisationId(QK_PlayerRecapComponent::s_opponentNameId), c.opponent);
        EXPECT_TRUE(p->isInitialised());
        // Shown once per player given.
        p->Update(0.0f);
        EXPECT_TRUE(labels(*p).empty());
    }
}

TEST_F(RecapPanelsTest, PanelsStandTheirPlayersAvatarOnTheirAvatarElement)
{
    QK_AvatarManager::create();
    QK_AvatarManager& avatars = *QK_AvatarManager::getptr();
    dancer(PLAYER_2, 0.5f, 1);
    // The anchor sits on an element named "Avatar", and it is added before the panel's first
    // Update, which is when the avatar is placed.
    const auto withAnchor = [this](QK_UIWidgetGroup& group) {
        auto* anchor = new (MemoryId::mId_Gameplay) QK_AvatarAnchor();
        addElement(group, "Avatar").AddComponent(anchor, 0);
        return anchor;
    };
    // A player's panel and the winner's: the manager shows the player there
    // until the panel goes.
    auto* player = panel<QK_PlayerRecapComponent>(false);
    auto* winner = panel<QK_WinnerPlayerRecapComponent>(false);
    const QK_AvatarAnchor* anchors[] = {withAnchor(*player), withAnchor(*winner)};
    player->setPlayerID(PLAYER_2);
    winner->m_playerId = PLAYER_2;
    player->Update(0.0f);
    winner->Update(0.0f);
    EXPECT_EQ(avatars.getAnchorCount(PLAYER_2), 2u);
    // Going inactive releases that panel's anchor alone, so the count drops by one and the
    // winner's stays.
    player->GetActor()->onBecomeInactive();
    EXPECT_EQ(avatars.getAnchorCount(PLAYER_2), 1u);
    winner->GetActor()->onBecomeInactive();
    EXPECT_EQ(avatars.getAnchorCount(PLAYER_2), 0u);
    // The two panels must have had an anchor each for the count of 2 above to mean two places.
    EXPECT_NE(anchors[0], anchors[1]);

    // The computer opponent's panel: the given container shows its avatar,
    // the manager is not told.
    auto* opponent = panel<QK_PlayerRecapComponent>(false);
    const QK_AvatarAnchor* theirs = withAnchor(*opponent);
    QK_AvatarContainer container;
    opponent->useAI(0.5f, &container);
    opponent->Update(0.0f);
    EXPECT_EQ(container.getAnchor(), theirs);
    EXPECT_EQ(avatars.getAnchorCount(PLAYER_NONE), 0u);
    // The container is a local object, so it lets go of the anchor before both it and the avatar
    // manager end.
    container.unregisterAnchor();
    QK_AvatarManager::destroy();
}

TEST_F(RecapPanelsTest, PanelsWithoutAPlayerOrATapeCaseShowNothingNew)
{
    dancer(PLAYER_0, 0.8f, 0);
    // A player who left: marked done, its texts as they were.
    auto* gone = panel<QK_PlayerRecapComponent>(true);
    gone->setScore(String8("4242"));
    // Player 2 was never added to this game, so the lookup finds nobody and the score set before
    // must survive.
    gone->setPlayerID(PLAYER_2);
    gone->Update(0.0f);
    EXPECT_TRUE(gone->isInitialised());
    EXPECT_EQ(textOf(*gone, "Player_Score"), "4242");
    EXPECT_TRUE(labels(*gone).empty());
    // No player set: waits.
    auto* idle = panel<QK_PlayerRecapComponent>(true);
    idle->Update(0.0f);
    EXPECT_FALSE(idle->isInitialised());
    // A panel inactive does nothing.
    auto* hidden = panel<QK_PlayerRecapComponent>(true);
    hidden->GetActor()->onBecomeInactive();
    EXPECT_EQ(labels(*hidden), std::vector<std::string>{"HIDE"});
    // A valid player is given on purpose, so that being inactive is the one reason left for not
    // filling in.
    hidden->setPlayerID(PLAYER_0);
    hidden->Update(0.0f);
    EXPECT_FALSE(hidden->isInitialised());

    // The winner's panel without a tape case: texts, no label.
    auto* winner = panel<QK_WinnerPlayerRecapComponent>(false);
    winner->setWinnerIndex(PLAYER_0);
    winner->Update(0.0f);
    EXPECT_TRUE(winner->isInitialised());
    // 0.8 times 13333 is 10666.4, cut to 10666 as on the players' panels.
    EXPECT_EQ(textOf(*winner, "Player_Score"), "10666");
    EXPECT_TRUE(labels(*winner).empty());
    // With one: light and stars, parked off screen until its tape shows it.
    auto* shown = panel<QK_WinnerPlayerRecapComponent>(true);
    EXPECT_EQ(shown->GetActor()->getPos().m_x, -1000.0f);
    shown->setWinnerIndex(PLAYER_0);
    shown->Update(0.0f);
    EXPECT_EQ(labels(*shown), (std::vector<std::string>{"HUD_PlayerLed1", "HUD_Star_5"}));
}

TEST_F(RecapPanelsTest, TheWinnersRumbleComesOnlyOnItsCueForAPlayerThere)
{
    dancer(PLAYER_0, 0.8f, 0);
    auto* winner = panel<QK_WinnerPlayerRecapComponent>(true);
    GameplayEventClip rumble;
    rumble.m_eventType = GameplayEventType::StartRumble;
    GameplayEventClip other;
    other.m_eventType = GameplayEventType::LaunchSound;
    // The right cue comes before a winner is set and the wrong cue after, so the count can reach 1
    // only when both conditions hold.
    winner->onGameplayEventStart(nullptr, &rumble, nullptr);
    EXPECT_EQ(winner->m_rumblesStarted, 0u) << "no winner set";
    winner->setWinnerIndex(PLAYER_0);
    winner->onGameplayEventStart(nullptr, &other, nullptr);
    EXPECT_EQ(winner->m_rumblesStarted, 0u);
    winner->onGameplayEventStart(nullptr, &rumble, nullptr);
    EXPECT_EQ(winner->m_rumblesStarted, 1u);
}

TEST_F(RecapPanelsTest, KaraokeLevelsFollowTheStarThresholds)
{
    // The steps begin at 0.15, 0.3, 0.45, 0.6 and 0.8, but the label has no level below the first,
    // so 0 and 0.15 share MOJO_01.
    const std::pair<f32, const char*> levels[] = {{0.0f, "MOJO_01"}, {0.15f, "MOJO_01"}, {0.3f, "MOJO_02"},
                                                  {0.45f, "MOJO_03"}, {0.6f, "MOJO_04"}, {0.8f, "MOJO_05"}};
    for (const auto& [score, label] : levels)
        EXPECT_STREQ(QK_RecapComponent_OSC::levelLabel(score), label) << score;

    auto* karaoke = addGroup<QK_RecapComponent_OSC>("karaoke");
    karaoke->playAnim(QK_RecapComponent_OSC::MojoOSC_Hide);
    EXPECT_TRUE(labels(*karaoke).empty()) << "hidden already";
    // Three calls give four labels, since the level label joins them after SHOW.
    karaoke->playAnim(QK_RecapComponent_OSC::MojoOSC_Show);
    karaoke->playAnim(QK_RecapComponent_OSC::MojoOSC_Bonus);
    karaoke->playAnim(QK_RecapComponent_OSC::MojoOSC_Hide);
    // No karaoke manager: a score of 0.
    EXPECT_EQ(labels(*karaoke), (std::vector<std::string>{"SHOW", "MOJO_01", "BONUS_MOJO", "HIDE"}));
}

TEST_F(RecapPanelsTest, ThePlainListLaysOutNameAndScoreColumnsByTheGroupsScale)
{
    dancer(PLAYER_0, 0.76f, 0);
    dancer(PLAYER_2, 0.1f, 2);
    auto* list = addGroup<QK_RecapComponent>("list");
    list->GetActor()->setScale(Vec2d(2.0f, 0.5f));
    // Six boxes make three pairs of name and score, one pair more than there are players.
    for (int i = 0; i < 6; ++i)
        list->m_recapTextboxs.push_back(&addActor("text", new (MemoryId::mId_Serialization) UITextBox()));
    list->Update(0.0f);
    // Columns are 400 apart at a scale of 2 and rows 25 apart at a scale of 0.5, so both axes
    // follow their own scale: 200 and 50 before scaling.
    const struct
    {
        const char* text;
        f32 x;
        f32 y;
    } expected[] = {{"Player_0", 300, 40}, {"10133", 300, 65}, {"Player_2", 700, 40}, {"1333", 700, 65}};
    for (u32 i = 0; i < 4; ++i)
    {
        const Actor* text = list->m_recapTextboxs[i];
        EXPECT_EQ(std::string(text->GetComponent<UITextBox>()->getText().cStr()), expected[i].text) << i;
        EXPECT_EQ(text->getPos().m_x, expected[i].x) << i;
        EXPECT_EQ(text->getPos().m_y, expected[i].y) << i;
        EXPECT_EQ(text->getPos().m_z, 4.0f) << i;
    }
    // Two players: the third pair is left alone.
    EXPECT_TRUE(list->m_recapTextboxs[4]->GetComponent<UITextBox>()->getText().isEmpty());
    // Taken before the list empties itself. Going inactive just requests the destruction, so the
    // actor can still be asked about it.
    Actor* first = list->m_recapTextboxs[0];
    list->onBecomeInactive();
    EXPECT_TRUE(list->m_recapTextboxs.empty());
    EXPECT_TRUE(first->isDestructionRequested());
}

} // namespace
