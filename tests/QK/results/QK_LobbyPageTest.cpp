// The lobby page on a bare page actor with its four player slots and a start
// button: which slot seats a player for each coach count, the D-pad's card
// changes at a late clock, the start through the validate press, and the
// launch that seats the in-game players one after the other.

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_Lobby.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyPlayer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyStart.h"
#include "RecapTestSupport.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

class LobbyClock : public SystemAdapter
{
public:
    f64 getTime() override { return m_now; }
    f64 m_now = 0.0;
};

class HeardLobbyPage : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (const auto* refresh = DynamicCast<QK_UIEventRefreshDancercard>(event))
            m_heard.push_back("card " + std::to_string(int(refresh->m_playerId)));
        else if (const auto* base = DynamicCast<QK_UIEventBase>(event); base && base->m_Tag == QK_UIEventBase::s_LaunchMap)
            m_heard.push_back("launch");
    }
    String8 getListenerName() const override { return String8("HeardLobbyPage"); }
    std::vector<std::string> m_heard;
};

class LobbyPageTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        QK_GameModulesManager::create();
        for (u32 c : {QK_UIEventRefreshDancercard::GetClassCRCStatic(), QK_UIEventBase::GetClassCRCStatic()})
            QK_GameModulesManager::getptr()->registerEvent(c, &m_heard);
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_Lobby();
        Actor& page = addActor("UI_PageLobby", m_page);
        for (s32 s = 0; s < s32(QK_UIPage_Lobby::SLOTS); ++s)
        {
            auto* slot = addGroup<QK_UIWidgetGroupMenu_LobbyPlayer>("slot", &page);
            slot->m_lobbyPlayer = QK_UIWidgetGroupMenu_LobbyPlayer::eLobbyPlayer(s);
        }
        m_start = addGroup<QK_UIWidgetGroupMenu_LobbyStart>("start", &page);
        m_start->createStates();
        m_start->m_currentState = m_start->getState(ST_Enabled);
        m_page->initPlayers();
        m_page->initStartButton();
    }
    void TearDown() override
    {
        RecapWidgetFixture::TearDown();
        QK_GameModulesManager::getptr()->unregisterListener(&m_heard);
        QK_GameModulesManager::destroy();
    }
    // Who sits in each bottom slot (-1: nobody).
    std::vector<int> seated() const
    {
        std::vector<int> out;
        for (const QK_UIPage_Lobby::lobbyStruct& slot : m_page->m_lobbyPlayersHUD)
            out.push_back(int(slot.m_playerID));
        return out;
    }
    void connect(QK_PlayerId player, u64 remote, QK_Player::playerState state = QK_Player::PLAYER_CONNECTED)
    {
        m_game.connectPlayer(QK_Player(player, COACH_NONE, remote, false));
        m_game.getPlayerById(player)->m_state = state;
    }

    QK_GameManager m_game;
    HeardLobbyPage m_heard;
    QK_UIPage_Lobby* m_page = nullptr;
    QK_UIWidgetGroupMenu_LobbyStart* m_start = nullptr;
};

// Players seated in turn by (player, coach); the slots they end in.
TEST_F(LobbyPageTest, SeatingByCoachCount)
{
    struct Choice
    {
        QK_PlayerId player;
        QK_CoachId coach;
    };
    struct Case
    {
        const char* name;
        int coaches;
        std::vector<Choice> choices;
        std::vector<int> slots;
    };
    // Players 0..3 hold remotes 2, 0, 1, 3 (player 3's remote is 4 in the
    // solo case, which no slot shows).
    const Case cases[] = {
            {"one coach: the slot of the remote", 1, {{PLAYER_0, COACH_0}, {PLAYER_1, COACH_NONE}}, {1, -1, 0, -1}},
            {"one coach: remote 4 seats nobody", 1, {{PLAYER_3, COACH_0}}, {-1, -1, -1, -1}},
            {"two coaches: two a side", 2,
             {{PLAYER_0, COACH_1}, {PLAYER_1, COACH_0}, {PLAYER_2, COACH_1}, {PLAYER_3, COACH_0}}, {1, 3, 0, 2}},
            {"three coaches: the middle coach's two in the middle", 3,
             {{PLAYER_0, COACH_1}, {PLAYER_1, COACH_2}, {PLAYER_2, COACH_1}, {PLAYER_3, COACH_0}}, {3, 0, 2, 1}},
            {"three coaches: a side coach has one slot", 3, {{PLAYER_0, COACH_0}, {PLAYER_1, COACH_0}},
             {0, -1, -1, -1}},
            {"four coaches: the coach's slot", 4, {{PLAYER_0, COACH_3}, {PLAYER_1, COACH_0}}, {1, -1, -1, 0}},
            {"no coach with two coaches", 2, {{PLAYER_0, COACH_NONE}}, {-1, -1, -1, -1}},
            {"five coaches: no slot", 5, {{PLAYER_0, COACH_0}, {PLAYER_1, COACH_4}}, {-1, -1, -1, -1}},
    };
    const u64 remotes[] = {2, 0, 1, 3};
    for (u32 p = 0; p < 4; ++p)
        connect(QK_PlayerId(p), remotes[p]);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_game.getPlayerById(PLAYER_3)->setDeviceId(QK_Player::DEVICE_MAIN, c.coaches == 1 ? 4u : 3u);
        m_page->initPlayers();
        m_page->m_nbCoachs = c.coaches;
        for (const Choice& choice : c.choices)
            m_page->activateLobbyPlayer(choice.player, choice.coach);
        EXPECT_EQ(seated(), c.slots);
        // Leaving frees the player's slot whatever the coach named.
        for (const Choice& choice : c.choices)
            m_page->deactivateLobbyPlayer(choice.player, COACH_NONE);
        EXPECT_EQ(seated(), (std::vector<int>{-1, -1, -1, -1}));
    }
}

// A quarter of a second between a player's card changes, measured on a clock
// that has run for years (where a float keeps whole minutes only): presses
// 0.2 s apart change one card, 0.3 s two.
TEST_F(LobbyPageTest, DPadCardChangesKeepAQuarterSecondAtALateClock)
{
    LobbyClock clock;
    m_game.createDefaultDancercard();
    for (const char* name : {"Ann", "Bob"})
        m_game.addNewUserDancerCard(String8(name), 0, String8("FR"), String8(""), String8(""), 0, false);
    connect(PLAYER_0, 0);
    m_game.linkPlayerToDefaultDancercard(PLAYER_0);
    for (f64 gap : {0.2, 0.3})
    {
        SCOPED_TRACE(gap);
        m_heard.m_heard.clear();
        clock.m_now = 1.0e9 + 0.1;
        for (f64& last : m_page->m_antiSpamDPAD)
            last = 0.0;
        m_page->dispatchInput(PLAYER_0, StringID(QK_UIPage::s_menuUp), PadType(0));
        clock.m_now += gap;
        m_page->dispatchInput(PLAYER_0, StringID(QK_UIPage::s_menuUp), PadType(0));
        EXPECT_EQ(m_heard.m_heard.size(), gap < 0.25 ? 1u : 2u);
        EXPECT_EQ(m_heard.m_heard.front(), "card 0");
    }
    // Left and right change nothing for a player without a coach.
    m_heard.m_heard.clear();
    clock.m_now += 1.0;
    m_page->dispatchInput(PLAYER_0, StringID(QK_UIPage::s_menuRight), PadType(0));
    EXPECT_TRUE(m_heard.m_heard.empty());
}

// The validate press starts the launch only with the first player's pointer
// away and the start enabled; the launch blocks the page's inputs.
TEST_F(LobbyPageTest, ValidatePressStartsOnlyWithThePointerAwayAndStartEnabled)
{
    QK_UIEventBase press(QK_UIEventBase::s_ButtonValidated, String8(), ObjectRef());
    connect(PLAYER_0, 0);
    QK_UIInputManager::create();
    QK_UIInputManager::getptr()->init();
    m_page->onEvent(&press);
    EXPECT_EQ(m_page->m_startMap, 0) << "the pointer is in the middle of the screen";
    QK_UIInputManager::destroy();
    m_page->deactivateStartButton(1);
    m_page->onEvent(&press);
    EXPECT_EQ(m_page->m_startMap, 0) << "the start is disabled";
    QK_UIEventBase ready(QK_UIEventBase::s_MapIsReady, String8(), ObjectRef());
    m_page->onEvent(&ready);
    EXPECT_EQ(m_start->getCurrentState()->m_ID, ST_Enabled);
    m_page->onEvent(&press);
    EXPECT_EQ(m_page->m_startMap, 1);
    EXPECT_EQ(m_page->m_blockInputs, 1);
}

// The launch seats the in-game players 0.4 s apart (a player without coach
// gets one), waits 0.5 s more and only then asks for the transition; the
// map is not launched before the transition covers the screen.
TEST_F(LobbyPageTest, LaunchSeatsPlayersApartThenWaitsForTheTransition)
{
    connect(PLAYER_0, 0, QK_Player::PLAYER_INGAME);
    connect(PLAYER_1, 1, QK_Player::PLAYER_INGAME);
    connect(PLAYER_2, 2, QK_Player::PLAYER_CONNECTED);
    m_game.setCurrentSongNbCoach(2);
    m_page->m_nbCoachs = 2;
    m_game.getPlayerById(PLAYER_0)->setCoachId(COACH_1);
    m_page->activateLobbyPlayer(PLAYER_0, COACH_1);
    QK_UIEventWidgetValidated next;
    next.m_connectionToActivate = String8("next");
    m_page->onEvent(&next);
    ASSERT_EQ(m_page->m_startMap, 1);
    std::vector<int> doneAt;
    int transitionAt = -1;
    for (int frame = 1; frame <= 30 && transitionAt < 0; ++frame)
    {
        const int before = m_page->m_animationsCompleted[0] + m_page->m_animationsCompleted[1];
        m_page->Update(0.05f);
        if (m_page->m_animationsCompleted[0] + m_page->m_animationsCompleted[1] != before)
            doneAt.push_back(frame);
        if (m_page->m_transitionStarted)
            transitionAt = frame;
    }
    EXPECT_EQ(doneAt, (std::vector<int>{8, 16}));
    EXPECT_EQ(transitionAt, 26);
    EXPECT_EQ(m_page->m_animationsCompleted[2], 0) << "only in-game players are seated";
    EXPECT_NE(m_game.getPlayerById(PLAYER_1)->m_coachId, COACH_NONE) << "a player without coach gets one";
    EXPECT_EQ(m_page->m_startMap, 0);
    m_page->Update(0.05f);
    EXPECT_TRUE(m_heard.m_heard.empty()) << "no transition screen, no launch";
}

} // namespace
