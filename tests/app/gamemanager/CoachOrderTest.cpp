#include "QK/gameplay/Events/QK_UIEventCoachSelection.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace
{

using namespace QAN;

// The coach selections the module manager broadcasts, as (mode, player,
// coach, position).
class CoachSelectionLog : public IEventListener
{
public:
    CoachSelectionLog() { QK_GameModulesManager::getptr()->registerEvent(QK_UIEventCoachSelection::GetClassCRCStatic(), this); }
    ~CoachSelectionLog() override { QK_GameModulesManager::getptr()->unregisterEvent(QK_UIEventCoachSelection::GetClassCRCStatic(), this); }
    void onEvent(Event* event) override
    {
        const auto* selection = DynamicCast<QK_UIEventCoachSelection>(event);
        if (selection)
            events.emplace_back(selection->m_mode, selection->m_playerID, selection->m_coachID, selection->m_coachOrderPos);
    }
    String8 getListenerName() const override { return String8("CoachSelectionLog"); }
    std::vector<std::tuple<s32, s32, s32, s32>> events;
};

// A game manager with `players` connected players (ids 0 up) and a song of
// `coaches` coaches, no remote and no screen.
class CoachTable
{
public:
    CoachTable(u32 players, int coaches)
    {
        QK_GameModulesManager::create();
        m_game = std::make_unique<QK_GameManager>();
        for (u32 id = 0; id < players; ++id)
            m_game->connectPlayer(QK_Player(QK_PlayerId(id), COACH_NONE, id, false));
        m_game->setCurrentSongNbCoach(coaches);
    }
    ~CoachTable()
    {
        m_game.reset();
        QK_GameModulesManager::destroy();
    }
    QK_GameManager& game() { return *m_game; }
    // Every player joins the song, one after another; their coaches.
    std::vector<s32> joinAll()
    {
        std::vector<s32> coaches;
        for (u32 i = 0; i < m_game->getPlayerCount(); ++i)
        {
            m_game->inGameAddPlayer(m_game->getPlayerByIndex(i).m_playerId, 1, 0);
            coaches.push_back(m_game->getPlayerByIndex(i).m_coachId);
        }
        return coaches;
    }
    std::vector<s32> order(QK_CoachId coach) const
    {
        std::vector<s32> out;
        for (u32 i = 0; i < m_game->coachsOrderCount(coach); ++i)
            out.push_back(m_game->coachsOrderGetPlayer(coach, i));
        return out;
    }

private:
    std::unique_ptr<QK_GameManager> m_game;
};

TEST(QK_GameManagerCoachOrder, JoiningPlayersFillTheCoachesByCapacity)
{
    // Coaches of the song, the coaches four joining players get.
    const std::pair<int, std::vector<s32>> cases[] = {
            {1, {0, 0, 0, 0}},
            {2, {0, 1, 0, 1}},
            // The automatic choice keeps the full coach 0: the fourth gets none.
            {3, {0, 1, 2, -1}},
            {4, {0, 1, 2, 3}},
            // Every coach takes one player (the plain 4 / n would seat nobody).
            {5, {0, 1, 2, 3}},
            {6, {0, 1, 2, 3}},
            // No song: nobody joins at all.
            {0, {-1, -1, -1, -1}},
    };
    for (const auto& [coaches, expected] : cases)
    {
        CoachTable table(4, coaches);
        EXPECT_EQ(table.joinAll(), expected) << coaches << " coaches";
        EXPECT_EQ(table.game().getNbCoachs(), coaches);
        const QK_Player::playerState joined = coaches ? QK_Player::PLAYER_INGAME : QK_Player::PLAYER_CONNECTED;
        EXPECT_EQ(table.game().getPlayerByIndex(3).m_state, joined);
    }
}

TEST(QK_GameManagerCoachOrder, CapacityAndChoices)
{
    CoachTable table(4, 3);
    QK_GameManager& game = table.game();
    table.joinAll();
    EXPECT_FALSE(game.inGameAllPlayersReady()) << "player 3 has no coach";
    // The middle one of three coaches takes a second player by choice.
    EXPECT_TRUE(game.inGameCoachIsAvailable(COACH_1));
    EXPECT_FALSE(game.inGameCoachIsAvailable(COACH_0));
    EXPECT_FALSE(game.inGameCoachIsAvailable(COACH_3)) << "past the song's coaches";
    EXPECT_FALSE(game.inGameCoachIsAvailable(COACH_NONE));
    game.inGameUpdatePlayer(PLAYER_3, COACH_0);
    EXPECT_EQ(game.getCoachId(PLAYER_3), COACH_NONE) << "a full coach changes nothing";
    game.inGameUpdatePlayer(PLAYER_3, COACH_1);
    EXPECT_EQ(table.order(COACH_1), (std::vector<s32>{1, 3}));
    EXPECT_TRUE(game.inGameAllPlayersReady());
    EXPECT_FALSE(game.inGameCoachIsAvailable(COACH_1));
    // Choosing one's own coach again leaves it.
    game.inGameUpdatePlayer(PLAYER_1, COACH_1);
    EXPECT_EQ(game.getCoachId(PLAYER_1), COACH_NONE);
    EXPECT_FALSE(game.inGamePlayerHasCoach(PLAYER_1));
    EXPECT_EQ(table.order(COACH_1), (std::vector<s32>{3}));
    game.inGameUpdatePlayer(PLAYER_NONE, COACH_1);
    game.inGameUpdatePlayer(PLAYER_5, COACH_1);
    EXPECT_EQ(table.order(COACH_1), (std::vector<s32>{3}));

    // Counts and lookups outside the six coaches answer nothing.
    EXPECT_EQ(game.coachsOrderCount(QK_CoachId(-1)), 0u);
    EXPECT_EQ(game.coachsOrderCount(QK_CoachId(6)), 0u);
    EXPECT_EQ(game.coachsOrderGetPlayer(COACH_1, 1), PLAYER_NONE);
    EXPECT_EQ(game.coachOrderGetPlayerPosition(COACH_1, PLAYER_3), 0);
    EXPECT_EQ(game.coachOrderGetPlayerPosition(COACH_2, PLAYER_3), -1);

    // Leaving a song: inactive and out of every order.
    game.inGameDeletePlayer(PLAYER_3);
    EXPECT_EQ(game.getPlayerById(PLAYER_3)->m_state, QK_Player::PLAYER_INACTIVE);
    EXPECT_TRUE(table.order(COACH_1).empty());
}

TEST(QK_GameManagerCoachOrder, OrdersMoveTheLastIntoAHoleAndTellEveryChange)
{
    CoachTable table(4, 1);
    QK_GameManager& game = table.game();
    CoachSelectionLog log;
    table.joinAll();
    EXPECT_EQ(table.order(COACH_0), (std::vector<s32>{0, 1, 2, 3}));
    game.coachsOrderDelete(PLAYER_0);
    EXPECT_EQ(table.order(COACH_0), (std::vector<s32>{3, 1, 2})) << "the last takes the first place";
    using Event = std::tuple<s32, s32, s32, s32>;
    const s32 add = QK_UIEventCoachSelection::CoachSelection_Add;
    const s32 remove = QK_UIEventCoachSelection::CoachSelection_Remove;
    EXPECT_EQ(log.events, (std::vector<Event>{{add, 0, 0, -1}, {add, 1, 0, -1}, {add, 2, 0, -1}, {add, 3, 0, -1},
                                              {remove, 0, 0, -1}}));
    log.events.clear();
    // A move from one coach to another is a removal, then an addition.
    game.setCurrentSongNbCoach(2);
    game.getPlayerById(PLAYER_1)->setCoachId(COACH_1);
    EXPECT_EQ(log.events, (std::vector<Event>{{remove, 1, 0, -1}, {add, 1, 1, -1}}));
    EXPECT_EQ(table.order(COACH_0), (std::vector<s32>{3, 2}));
    log.events.clear();
    game.coachsOrderAdd(COACH_NONE, PLAYER_2);
    game.coachsOrderAdd(COACH_0, PLAYER_NONE);
    game.coachsOrderClear();
    EXPECT_TRUE(log.events.empty()) << "nothing to tell";
    EXPECT_TRUE(table.order(COACH_0).empty());
    EXPECT_TRUE(table.order(COACH_1).empty());
}

TEST(QK_GameManagerCoachOrder, OnStageStartsAtTheSecondCoachAndSingleCoachModes)
{
    CoachTable table(4, 2);
    QK_GameManager& game = table.game();
    game.setCurrentGameplayModule(EGameModule_GP_OSC);
    // Coach 1 first; coach 0 only when it has strictly fewer.
    EXPECT_EQ(table.joinAll(), (std::vector<s32>{1, 0, 1, 0}));
    for (EGameModule module : {EGameModule_GP_MashUp, EGameModule_GP_PartyMaster})
    {
        game.setCurrentGameplayModule(module);
        EXPECT_EQ(game.getNbCoachs(), 1) << module;
    }
    game.setCurrentSongNbCoach(0);
    EXPECT_EQ(game.getNbCoachs(), 0) << "no song, no coach";
}

TEST(QK_GameManagerCoachOrder, JoiningALobbyTakesNoCoach)
{
    CoachTable table(2, 2);
    QK_GameManager& game = table.game();
    game.getPlayerById(PLAYER_1)->setCoachId(COACH_1);
    game.inGameAddPlayer(PLAYER_0, 0, 1);
    EXPECT_EQ(game.getPlayerById(PLAYER_0)->m_state, QK_Player::PLAYER_INGAME);
    EXPECT_EQ(game.getCoachId(PLAYER_0), COACH_NONE);
    // Not dancing: no automatic coach; a player who had one gets it back.
    game.inGameDeletePlayer(PLAYER_0);
    game.inGameAddPlayer(PLAYER_0, 0, 0);
    EXPECT_EQ(game.getCoachId(PLAYER_0), COACH_NONE);
    game.coachsOrderDelete(PLAYER_1);
    game.inGameAddPlayer(PLAYER_1, 0, 0);
    EXPECT_EQ(table.order(COACH_1), (std::vector<s32>{1}));
    game.inGameAddPlayer(PLAYER_1, 1, 0);
    EXPECT_EQ(table.order(COACH_1), (std::vector<s32>{1})) << "already in game: nothing";
}

} // namespace
