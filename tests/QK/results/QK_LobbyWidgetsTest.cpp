// The lobby's coach widgets, player slots and start button on bare actors:
// the join slots a coach opens for the song's coach count, who fills them
// (labelled by the remote), what the page hears, the slot seating a player
// of a valid remote only, and the start button validating on the press.

#include "QK/gameplay/Events/QK_UIEventCoachSelection.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Coach.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyPlayer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyStart.h"
#include "RecapTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Writes each heard event as a short string, with the player before the "@" and the coach after
// it: player 0 leaving coach 0 becomes "remove 0@0". One list for the three event types lets a
// test check their order against each other.
class HeardLobby : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (const auto* lobby = DynamicCast<QK_UIEventLobbyPlayer>(event))
            m_heard.push_back(std::string(lobby->m_mode == QK_UIEventLobbyPlayer::LobbyPlayer_Add ? "add " : "remove ") +
                              std::to_string(int(lobby->m_playerID)) + "@" + std::to_string(int(lobby->m_coachID)));
        else if (const auto* coach = DynamicCast<QK_UICoachSelected>(event))
            m_heard.push_back("coach " + std::to_string(int(coach->m_player)) + "@" + std::to_string(int(coach->m_coach)));
        else if (DynamicCast<QK_UIEventWidgetValidated>(event))
            m_heard.push_back("validated");
    }
    String8 getListenerName() const override { return String8("HeardLobby"); }
    std::vector<std::string> m_heard;
};

class LobbyWidgetsTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        QK_GameModulesManager::create();
        for (u32 c : {QK_UIEventLobbyPlayer::GetClassCRCStatic(), QK_UICoachSelected::GetClassCRCStatic(),
                      QK_UIEventWidgetValidated::GetClassCRCStatic()})
            QK_GameModulesManager::getptr()->registerEvent(c, &m_heard);
    }
    void TearDown() override
    {
        RecapWidgetFixture::TearDown();
        QK_GameModulesManager::getptr()->unregisterListener(&m_heard);
        QK_GameModulesManager::destroy();
    }
    QK_UIWidgetGroupMenu_Coach* coach(QK_CoachId id)
    {
        auto* c = addGroup<QK_UIWidgetGroupMenu_Coach>("coach");
        c->m_coachID = id;
        return c;
    }
    // Sends a selection straight to the widget under the widget's own coach ID, so that it counts
    // as addressed to it. An event for another coach has to be built by hand.
    void selection(QK_UIWidgetGroupMenu_Coach& c, QK_UIEventCoachSelection::ECoachSelection mode, QK_PlayerId player)
    {
        QK_UIEventCoachSelection event;
        event.m_mode = mode;
        event.m_playerID = player;
        event.m_coachID = c.m_coachID;
        c.onEvent(&event);
    }

    QK_GameManager m_game;
    HeardLobby m_heard;
};

TEST_F(LobbyWidgetsTest, JoinSlotsByCoachCount)
{
    struct Case
    {
        int coaches;
        std::vector<u32> slots;
    };
    // Each list holds the join slots by coach ID. For one to four coaches they add up to four, as
    // in 1 + 2 + 1 for three; with five or six coaches no coach opens a slot.
    for (const Case& c : {Case{0, {4}}, Case{1, {4}}, Case{2, {2, 2}}, Case{3, {1, 2, 1}}, Case{4, {1, 1, 1, 1}},
                          Case{5, {0, 0, 0, 0, 0}}, Case{6, {0, 0, 0, 0, 0, 0}}})
    {
        std::vector<u32> slots;
        // With no coaches the loop would not run at all, so max() makes it ask once, for coach 0,
        // which gives the expected {4}.
        for (int id = 0; id < std::max(c.coaches, 1); ++id)
            slots.push_back(QK_UIWidgetGroupMenu_Coach::joinSlotsFor(c.coaches, QK_CoachId(id)));
        EXPECT_EQ(slots, c.slots) << c.coaches << " coaches";
    }
    QK_UIWidgetGroupMenu_Coach* c = coach(COACH_1);
    c->activateSlots(2);
    EXPECT_EQ(labels(*c), (std::vector<std::string>{"SLOT_1_JOIN", "SLOT_2_JOIN", "SLOT_3_OFF", "SLOT_4_OFF"}));
}

// Players fill the join slots in order, each labelled by its remote; the
// page hears every add (even with no slot left) and only real removals.
TEST_F(LobbyWidgetsTest, PlayersFillJoinSlotsLabelledByTheirRemote)
{
    // Remotes count from 0 and labels from 1: remote 2 shows as P3 and remote 0 as P1, whatever
    // the player IDs.
    m_game.connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 2, false));
    m_game.connectPlayer(QK_Player(PLAYER_1, COACH_NONE, 0, false));
    QK_UIWidgetGroupMenu_Coach* c = coach(COACH_0);
    selection(*c, QK_UIEventCoachSelection::CoachSelection_Add, PLAYER_0);
    selection(*c, QK_UIEventCoachSelection::CoachSelection_Add, PLAYER_1);
    EXPECT_EQ(labels(*c), (std::vector<std::string>{"SLOT_1_IS_P3", "SLOT_2_IS_P1"}));
    selection(*c, QK_UIEventCoachSelection::CoachSelection_Remove, PLAYER_2);
    // labels() gives what was played since the last read, so an empty list means that this removal
    // played nothing, not that the slots were emptied.
    EXPECT_TRUE(labels(*c).empty()) << "a player in no slot plays nothing";
    selection(*c, QK_UIEventCoachSelection::CoachSelection_Remove, PLAYER_0);
    // Slot 1 goes back to its join label. Player 1 stays in slot 2, so no label is played for that
    // one.
    EXPECT_EQ(labels(*c), (std::vector<std::string>{"SLOT_1_JOIN"}));
    // PLAYER_3 in each entry leaves no free slot, so the following add finds no place but must
    // still reach the page.
    for (QK_PlayerId& p : c->m_players)
        p = PLAYER_3;
    selection(*c, QK_UIEventCoachSelection::CoachSelection_Add, PLAYER_1);
    // This event names coach 1 while the widget is coach 0, so it has to leave no trace in the
    // list below.
    QK_UIEventCoachSelection other;
    other.m_coachID = COACH_1;
    other.m_playerID = PLAYER_0;
    c->onEvent(&other);
    c->triggerValidate(1);
    // The second "add 1@0" is the add to full slots, and "coach 1@0" comes from
    // triggerValidate(1). Absent are the removal of player 2, who had no slot, and the event for
    // coach 1.
    EXPECT_EQ(m_heard.m_heard, (std::vector<std::string>{"add 0@0", "add 1@0", "remove 0@0", "add 1@0", "coach 1@0"}));
}

// A slot records a player only for a remote 0 to 3; it is enabled either
// way. The seated player's card name replaces the free slot's text.
TEST_F(LobbyWidgetsTest, PlayerSlotSeatsOnlyValidRemotes)
{
    QK_Player seated(PLAYER_0, COACH_NONE, 1, false);
    seated.m_dancercardID =
            m_game.addNewUserDancerCard(String8("Ann"), 0, String8("FR"), String8(""), String8(""), 0, false)->m_uniqueID;
    m_game.connectPlayer(seated);
    m_game.connectPlayer(QK_Player(PLAYER_1, COACH_NONE, 4, false));
    auto* slot = addGroup<QK_UIWidgetGroupMenu_LobbyPlayer>("slot");
    addTextElement(*slot, "UI_PLAYER_NAME");
    slot->setName();
    slot->activateSlot(PLAYER_1);
    // Player 1 holds remote 4, so the slot plays ENABLE but still reports nobody.
    EXPECT_EQ(slot->getPlayerID(), PLAYER_NONE);
    EXPECT_EQ(labels(*slot), (std::vector<std::string>{"ENABLE"}));
    slot->activateSlot(PLAYER_0);
    EXPECT_EQ(slot->getPlayerID(), PLAYER_0);
    EXPECT_EQ(labels(*slot), (std::vector<std::string>{"ENABLE", "IS_PLAYER_2"}));
    EXPECT_EQ(textOf(*slot, "UI_PLAYER_NAME"), "Ann");
    QK_UIEventChangeAvatar avatar;
    avatar.m_player = PLAYER_1;
    slot->onEvent(&avatar);
    avatar.m_player = PLAYER_0;
    slot->onEvent(&avatar);
    // Two avatar events went in and one swap was played: the one for player 1 is ignored because
    // player 0 sits here.
    EXPECT_EQ(labels(*slot), (std::vector<std::string>{"AVATAR_SWAP"}));
    slot->deactivateSlot();
    EXPECT_EQ(slot->getPlayerID(), PLAYER_NONE);
}

// The start button validates on the press; the release validates nothing.
TEST_F(LobbyWidgetsTest, StartValidatesOnPress)
{
    auto* start = addGroup<QK_UIWidgetGroupMenu_LobbyStart>("start");
    start->createStates();
    // The state is set by hand, after createStates() has made it, because the press is tested from
    // the highlighted state.
    start->m_currentState = start->getState(ST_Highlighted);
    start->getCurrentState()->receive(ExtTrigger_Press, 0);
    EXPECT_EQ(m_heard.m_heard, (std::vector<std::string>{"validated"}));
    EXPECT_EQ(start->getCurrentState()->m_ID, ST_Selected);
    start->getCurrentState()->receive(ExtTrigger_Release, 0);
    EXPECT_EQ(m_heard.m_heard.size(), 1u);
    EXPECT_EQ(start->getCurrentState()->m_ID, ST_Enabled);
}

} // namespace
