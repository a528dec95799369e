/*
 * Checks the title screen's button cheats, the warning that turns the hidden one on, the text that
 * names earlier editions, and the main menu's listened events and node graph. The cases are mostly
 * tables run through one loop. For the cheats, typed() and play() turn button lists into remote
 * frames and the sequence's answers into one string, so a whole run is compared at once. The
 * warning and graph tests need live managers, which have to exist before the code that looks them
 * up is called.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_UpdateStart.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GameModule_Main.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_TitleCheats.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/strings/StringID.h"
#include "engine/singleton/Singletons.h"
#include "engine/trc/TRCMessage_Base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// One frame of the remote: the buttons just pressed, and those held.
struct Frame
{
    // Both lists may be left out, so {} is a frame with no button touched, {{U}} one with U newly
    // pressed, and {{}, {A}} one where A is only held.
    Frame(std::vector<u32> p = {}, std::vector<u32> h = {}) : pressed(std::move(p)), held(std::move(h)) {}
    std::vector<u32> pressed;
    std::vector<u32> held;
};

// Runs the frames; the progress after each and the frames that fired.
std::string play(QK_TitleCheatSequence& sequence, const std::vector<Frame>& frames)
{
    std::string out;
    for (const Frame& frame : frames)
    {
        PressStatus buttons[JOY_MAX_BUT] = {};
        // Held buttons are written first and new presses after them, so a button named in both
        // lists counts as newly pressed.
        for (u32 b : frame.held)
            buttons[b] = Pressed;
        for (u32 b : frame.pressed)
            buttons[b] = JustPressed;
        const bool fired = sequence.step(buttons, JOY_MAX_BUT);
        // The progress is read after the step, so a frame that completes the sequence shows as
        // "0!": it fires and starts again from nothing. Each entry ends with a space, and so do
        // the expected strings.
        out += std::to_string(sequence.getProgress()) + (fired ? "!" : "") + " ";
    }
    return out;
}

std::vector<Frame> typed(const QK_TitleCheatSequence& sequence, std::vector<u32> held = {})
{
    std::vector<Frame> frames;
    // One frame for each button, since two new presses in the same frame make no progress. The
    // held buttons are repeated in every frame, because letting one go resets the hidden sequence.
    for (JoyButton_Common b : sequence.getSequence())
        frames.push_back({{u32(b)}, held});
    return frames;
}

constexpr u32 U = m_joyButton_DPadU, D = m_joyButton_DPadD, L = m_joyButton_DPadL, R = m_joyButton_DPadR,
              A = m_joyButton_A, B = m_joyButton_B, ONE = m_joyButton_One, TWO = m_joyButton_Two;

TEST(TitleCheats, SequencesCountOneNewPressPerFrameAndAWrongPressStartsNoAttempt)
{
    const std::vector<u32> hold = {B, ONE, TWO};
    struct Row
    {
        const char* name;
        bool hidden;
        std::vector<Frame> frames;
        const char* expected;
    };
    // In the third row the fourth press, U, is wrong because another button is due. The progress
    // drops to 0 and not to 1, although U also begins the sequence: a wrong press is used up, and
    // only the next U counts as a first one. In the fifth row D and L arrive together while D is
    // due, so the progress stays at 2 until D comes alone. In the last row 2 is newly pressed
    // where it should be held, which takes 1 back to 0.
    const Row rows[] = {
        {"public typed", false, typed(QK_TitleCheatSequence::makePublic()), "1 2 3 4 5 6 7 0! "},
        {"frames without a press keep the progress", false, {{{U}}, {}, {{}, {A}}, {{U}}}, "1 1 1 2 "},
        {"a wrong press resets and is not a first press", false, {{{U}}, {{U}}, {{D}}, {{U}}, {{U}}, {{A}}, {{U}}},
         "1 2 3 0 1 0 1 "},
        {"the sequence's own first button after a wrong one starts over", false, {{{U}}, {{D}}, {{U}}}, "1 0 1 "},
        {"two presses in one frame: no progress, no reset", false, {{{U}}, {{U}}, {{D, L}}, {{D}}}, "1 2 2 3 "},
        {"hidden typed with B, 1 and 2 held", true, typed(QK_TitleCheatSequence::makeHidden(), hold),
         "1 2 3 4 5 6 7 0! "},
        {"hidden without the held buttons", true, typed(QK_TitleCheatSequence::makeHidden()), "0 0 0 0 0 0 0 0 "},
        {"hidden: letting 2 go resets", true, {{{L}, hold}, {{R}, hold}, {{L}, {B, ONE}}}, "1 2 0 "},
        {"hidden: pressing a held button is a wrong press", true, {{{L}, hold}, {{TWO}, {B, ONE}}}, "1 0 "},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so no progress carries over from the row before.
        QK_TitleCheatSequence sequence =
                row.hidden ? QK_TitleCheatSequence::makeHidden() : QK_TitleCheatSequence::makePublic();
        EXPECT_EQ(play(sequence, row.frames), row.expected);
    }
}

TEST(TitleCheats, BothSequencesHoldEightButtonsAndTheHiddenOneThreeHeldOthers)
{
    const QK_TitleCheatSequence pub = QK_TitleCheatSequence::makePublic();
    const QK_TitleCheatSequence hidden = QK_TitleCheatSequence::makeHidden();
    EXPECT_EQ(pub.getSequence().size(), 8u);
    EXPECT_EQ(hidden.getSequence().size(), 8u);
    EXPECT_TRUE(pub.getHeld().empty());
    ASSERT_EQ(hidden.getHeld().size(), 3u);
    // Each held button is compared with each typed one. A button kept down is not newly pressed,
    // so a sequence that shared one with the held set could not be completed.
    for (u32 held : hidden.getHeld())
        for (JoyButton_Common b : hidden.getSequence())
            EXPECT_NE(held, u32(b)) << "a held button cannot be typed";
}

TEST(TitleCheats, TheHiddenWarningTurnsTheCheatOnOnlyForItsContextsAndTheRightButton)
{
    // Turning the cheat on stops the saves: none for this test.
    Adapter_Savegame* const saves = Singletons::get()->m_Adapter_Savegame;
    Singletons::get()->m_Adapter_Savegame = nullptr;
    const s32 first = s32(Gam_Cheat_NothingWillBeSavedIfCheatcodeActivated_WII);
    // The cheat belongs to three contexts in a row, from first to first + 2. The rows with first -
    // 1 and first + 3 test both edges, and those with another answer show that the context alone
    // is not enough.
    const struct
    {
        s32 context;
        Trc_Answer answer;
        int on;
    } rows[] = {
        {first, Answer_RightButton, 1},     {first + 1, Answer_RightButton, 1}, {first + 2, Answer_RightButton, 1},
        {first, Answer_LeftButton, 0},      {first, Answer_Back, 0},            {first - 1, Answer_RightButton, 0},
        {first + 3, Answer_RightButton, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.context);
        // A new manager for each row, so that a cheat turned on by one row is not still on in the
        // next. The callback is not given this object and has to find it by itself.
        QK_GameManager fresh;
        TRCMessage_Base warning(StringID("cheat"), ErrorContext(row.context), 0);
        // The answer is set directly and the callback called by hand, so no message is shown and
        // no player is needed.
        warning.m_answer = row.answer;
        QK_GSS_UpdateStart::hiddenCheatWarningClosed(StringID(), &warning, nullptr);
        EXPECT_EQ(fresh.isHiddenCheatCodeEnabled(), row.on);
    }
    // The singletons outlive this test, so the adapter has to be put back. The loop uses only
    // EXPECT checks, which do not return early, so this line is reached even when a row fails.
    Singletons::get()->m_Adapter_Savegame = saves;
}

TEST(TitleEditionsText, TheFoundEditionsAreNamedInOrder)
{
    const struct
    {
        bool found[3];
        const char* text;
    } rows[] = {
        {{true, false, true}, "2 - 4"}, {{false, false, false}, ""}, {{true, true, true}, "2 - 3 - 4"},
        {{false, true, false}, "3"},    {{false, true, true}, "3 - 4"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(earlierEditionsText(row.found).cStr(), row.text);
}

TEST(MainMenuModule, ListensToTheThirteenMenuEventsInOrder)
{
    const char* const names[] = {"QK_ShopManagerNotificationEvent", "QK_UIEventBase",
                                 "QK_UIEventWidgetValidated",        "QK_UIEventCoverSelected",
                                 "QK_UIArrowSelected",               "QK_UICoachSelected",
                                 "QK_UIEventThumbnailSelected",      "QK_UIEventAlbumSelected",
                                 "QK_UIEventLobbyPlayer",            "QK_UIEventShopProductSelected",
                                 "QK_UIEventBattleCoach1stRound",    "QK_TriggerCVFBuildCover",
                                 "QK_TriggerVortaReward"};
    // An ASSERT, because the loop below goes up to EVENT_COUNT and would read past the end of
    // names if the module had more events than the table.
    ASSERT_EQ(QK_GameModule_Main::EVENT_COUNT, std::size(names));
    for (u32 i = 0; i < QK_GameModule_Main::EVENT_COUNT; ++i)
        EXPECT_EQ(QK_GameModule_Main::getListenedEventClass(i), StringID(names[i]).getId()) << names[i];
    // One past the last event gives 0 and not some class id, so a caller can run off the end
    // without harm.
    EXPECT_EQ(QK_GameModule_Main::getListenedEventClass(QK_GameModule_Main::EVENT_COUNT), 0u);
}

// The graph as the menus use it, by node names: each connection links its
// source to its target, a two-way one links the target back by its back
// name, and an undeclared name links nothing.
TEST(MainMenuModule, TheGraphLinksItsConnectionsAndItsConfigurationsStartTheirNodes)
{
    // Created before the menu, because the common screens are asked for below, and the parental
    // keyboard node depends on one of them.
    QK_GameModulesManager::create();
    {
        QK_GameManager game;
        QK_GameModule_Main menu;
        menu.setupNodesFlow();
        // Listed in the order of the module's node indexes, since the loop below compares slot i
        // with node i. Moving a node in the module means moving its name here.
        const char* const slots[] = {"Main_Start", "Main_Coverflow", "Main_PreLobby", "Main_Leaderboard", "Main_Lobby",
                                     "Main_ToGamePlay", "Main_ToGvx", "Main_ToShop", "Main_ToSweat",
                                     "Main_ToDancercard", "Main_Extra", "Extra_Archives", "Extra_Archives_Action",
                                     "Extra_Archives_Status", "Main_ParentalKeyboard", "Main_ParentalQuitChoice",
                                     "Main_Credit"};
        ASSERT_EQ(menu.getFlowNodeCount(), std::size(slots));
        // The keyboard screen may be missing. The parental keyboard node is then allowed to be
        // absent, and the checks below adapt to that instead of failing.
        const bool keyboard =
            QK_GameModulesManager::getptr()->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_Keyboard);
        auto node = [&](const char* name) -> QK_GM_FlowNode* {
            // Empty slots are skipped, and a name without a node gives null. The link checks rely
            // on both when the keyboard node is absent.
            for (u32 i = 0; i < menu.getFlowNodeCount(); ++i)
                if (QK_GM_FlowNode* found = menu.getFlowNode(i); found && std::string(found->getName().cStr()) == name)
                    return found;
            return nullptr;
        };
        for (u32 i = 0; i < std::size(slots); ++i)
        {
            if (i == QK_GameModule_Main::ENode_ParentalKeyboard && !keyboard)
                continue;
            ASSERT_NE(menu.getFlowNode(i), nullptr) << slots[i];
            EXPECT_STREQ(menu.getFlowNode(i)->getName().cStr(), slots[i]);
        }
        // A null "to" means that the connection is declared but leads nowhere, and a null "back"
        // that the link is one-way. The back name differs by link because one node can be entered
        // from several: Main_Lobby returns to the coverflow by "lobby2cvf" and to the pre-lobby by
        // "previous".
        const struct
        {
            const char* from;
            const char* connection;
            const char* to;
            const char* back;
        } links[] = {
            {"Main_Start", "next", "Main_Coverflow", nullptr},
            {"Main_Coverflow", "prelobby", "Main_PreLobby", "previous"},
            {"Main_Coverflow", "lobby", "Main_Lobby", "lobby2cvf"},
            {"Main_Coverflow", "dancercard", "Main_ToDancercard", nullptr},
            {"Main_Coverflow", "gvx", "Main_ToGvx", nullptr},
            {"Main_Coverflow", "parentalControl", "Main_ParentalKeyboard", "previous"},
            {"Main_ParentalKeyboard", "confirm", "Main_ParentalQuitChoice", nullptr},
            {"Main_ParentalQuitChoice", "parentalToGvx", "Main_ToGvx", nullptr},
            {"Main_ParentalQuitChoice", "confirmation_yes", "Main_ToShop", nullptr},
            {"Main_ParentalQuitChoice", "parentalToQktv", "Main_Coverflow", nullptr},
            {"Main_PreLobby", "next", "Main_Lobby", "previous"},
            {"Main_PreLobby", "shopcut", "Main_ToShop", nullptr},
            {"Main_Lobby", "next", "Main_ToGamePlay", nullptr},
            {"Main_Coverflow", "shop", "Main_ToShop", nullptr},
            {"Main_Coverflow", "sweat", "Main_ToSweat", nullptr},
            {"Main_PreLobby", "leaderboard", "Main_Leaderboard", "previous"},
            {"Main_Coverflow", "CoverFlowToExtra", "Main_Extra", "previous"},
            {"Main_Extra", "next", "Main_Credit", "previous"},
            {"Main_Extra", "ExtraToDLCArchive", "Extra_Archives", "previous"},
            {"Extra_Archives", "choose_action", "Extra_Archives_Action", "previous"},
            {"Extra_Archives_Action", "present_status", "Extra_Archives_Status", nullptr},
            {"Extra_Archives_Status", "previous", "Extra_Archives", nullptr},
            // Declared by their screens, linked by nothing of this graph.
            {"Main_Coverflow", "qktvhome", nullptr, nullptr},
            {"Main_Coverflow", "next", nullptr, nullptr},
            {"Main_Extra", "ExtraToCredits", nullptr, nullptr},
            {"Main_PreLobby", "onlineupsell", nullptr, nullptr},
        };
        for (const auto& link : links)
        {
            SCOPED_TRACE(std::string(link.from) + " " + link.connection);
            QK_GM_FlowNode* from = node(link.from);
            if (!from)
            {
                // A source node may be missing only when there is no keyboard screen; with one,
                // its absence is a failure.
                EXPECT_FALSE(keyboard);
                continue;
            }
            const QK_GM_FlowConnection* connection = from->findConnection(StringID(link.connection));
            ASSERT_NE(connection, nullptr) << "the screen declares it";
            // This also covers a target that was not created: node() gives null for it, and the
            // connection must then be unlinked too.
            EXPECT_EQ(connection->m_node, link.to ? node(link.to) : nullptr);
            if (!link.back || !connection->m_node)
                continue;
            const QK_GM_FlowConnection* back = connection->m_node->findConnection(StringID(link.back));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->m_node, from);
        }
        // A name the source does not declare links nothing.
        QK_GM_FlowNode* start = node("Main_Start");
        // The count is taken first, so the check shows that the refused link added no connection,
        // not just that "lobby" cannot be found.
        const u32 before = start->getConnectionCount();
        menu.connectFlowNodes(QK_GameModule_Main::ENode_Start, QK_GameModule_Main::ENode_Lobby,
                              QK_GameModule::EGMFlowConnection_OneWay, "lobby", "previous");
        EXPECT_EQ(start->getConnectionCount(), before);
        EXPECT_EQ(start->findConnection(StringID("lobby")), nullptr);

        // The position in the list is the configuration's number. The empty entries, 5 and 7,
        // start no node and must stay in place, or the later ones would be compared with the wrong
        // configuration.
        const std::vector<std::vector<const char*>> configs = {
            {"Main_Start"},
            {"Main_Coverflow"},
            {"Main_Lobby"},
            {"Main_Start", "Main_Coverflow", "Main_Lobby"},
            {"Main_Coverflow", "Main_Lobby"},
            {},
            {"Main_PreLobby"},
            {},
            {"Main_Coverflow", "Main_PreLobby"},
            {"Main_Start"},
        };
        for (u32 config = 0; config < configs.size(); ++config)
        {
            std::vector<std::string> active;
            // The configuration holds node indexes, which are turned into names here so that a
            // failure is readable. The order counts as well, since whole lists are compared.
            for (u32 index : menu.getStartupConfig(s32(config)).m_nodesAtStart)
                active.push_back(menu.getFlowNode(index)->getName().cStr());
            EXPECT_EQ(active, std::vector<std::string>(configs[config].begin(), configs[config].end()))
                << "configuration " << config;
        }
    }
    // Comes after the inner block, so the menu and the game manager are already destroyed when the
    // modules manager goes.
    QK_GameModulesManager::destroy();
}

} // namespace
