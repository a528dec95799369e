#include "QK/gameplay/Managers/QK_UIInputManager.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// A 640 x 480 screen.
class Screen : public GFXAdapter
{
public:
    Screen()
    {
        m_screenWidth = 640;
        m_screenHeight = 480;
    }
    const char* getRenderName() override { return "test"; }
};

// Four remotes whose pointers the test sets.
class Pointers : public InputAdapter
{
public:
    Pointers()
    {
        initialize();
        for (u32 pad = 0; pad < 4; ++pad)
            setPadConnected(pad, true);
    }
    u32 getMaxPadCount() override { return 4; }
    void getPointer(u32 pad, Vec3d& out) override
    {
        if (pad < 4)
            out = m_pointer[pad];
    }
    Vec3d m_pointer[4] = {};
};

// A page that writes down the input it is given.
class RecordingPage : public QK_UIPage
{
public:
    RecordingPage(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    void dispatchInput(QK_PlayerId player, const StringID& action, PadType) override
    {
        m_log.push_back(m_name + ":" + std::to_string(player) + ":" + std::to_string(action.getId()));
    }
    std::vector<std::string>& m_log;
    std::string m_name;
};

class QK_UIInputManagerTest : public testing::Test
{
public:
    void SetUp() override
    {
        QK_GameModulesManager::create();
        QK_UIInputManager::create();
        m_ui = QK_UIInputManager::getptr();
        m_ui->init();
        m_game.connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
        m_game.connectPlayer(QK_Player(PLAYER_1, COACH_1, 1, false));
    }
    void TearDown() override
    {
        QK_UIInputManager::destroy();
        QK_GameModulesManager::destroy();
    }
    // An actor carrying a recording page of that input level.
    Actor* page(const char* name, EPageInputLevel level)
    {
        Actor* actor = new (MemoryId::mId_Gameplay) Actor();
        auto* component = new (MemoryId::mId_Gameplay) RecordingPage(m_log, name);
        component->setInputLevel(level);
        actor->AddComponent(component, 0);
        m_actors.push_back(actor);
        return actor;
    }

    Screen m_screen;
    Pointers m_pads;
    QK_GameManager m_game;
    QK_UIInputManager* m_ui = nullptr;
    std::vector<std::string> m_log;
    std::vector<Actor*> m_actors;
};

TEST_F(QK_UIInputManagerTest, ActionsReachOnlyTheExclusivePageAndOnlyFromAPlayersRemote)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    modules->registerPage(page("menu", PageInputLevel_Default));
    modules->registerPage(page("menu2", PageInputLevel_Default));
    const u32 start = StringID("MENU_START").getId();
    EXPECT_EQ(start, 0x035CC0DBu);
    EXPECT_EQ(StringID("MENU_BACK").getId(), 0x93ACE78Cu);

    m_ui->Receive(1, 1.0f, StringID("MENU_START"));
    m_ui->Receive(3, 1.0f, StringID("MENU_START")) /* no player holds remote 3 */;
    EXPECT_EQ(m_log, (std::vector<std::string>{"menu:1:" + std::to_string(start), "menu2:1:" + std::to_string(start)}));

    // A popup raises its level: it alone hears the menus, the first of equals.
    m_log.clear();
    modules->registerPage(page("popup", PageInputLevel_Popup));
    modules->registerPage(page("popup2", PageInputLevel_Popup));
    m_ui->Receive(0, 1.0f, StringID("MENU_START"));
    EXPECT_EQ(m_log, (std::vector<std::string>{"popup:0:" + std::to_string(start)}));
    EXPECT_EQ(modules->getMaxPageInputLevel(), u32(PageInputLevel_Popup));
    EXPECT_FALSE(modules->canReceiveInputs(m_actors[0]));
    EXPECT_TRUE(modules->canReceiveInputs(m_actors[2]));

    modules->setInputsBlocked(1);
    m_ui->Receive(0, 1.0f, StringID("MENU_START"));
    EXPECT_EQ(m_log.size(), 1u) << "dispatch switched off";
    modules->setInputsBlocked(0);
    for (Actor* actor : m_actors)
        modules->unregisterPage(actor);
    for (Actor* actor : m_actors)
        deleteCategory(actor);
}

TEST_F(QK_UIInputManagerTest, PointersConvergeByAQuarterAndADisconnectedPlayerKeepsHisPlace)
{
    const Vec2d centre(320.0f, 240.0f);
    EXPECT_EQ(m_ui->getCursorPosition(PLAYER_0).m_x, centre.m_x) << "starts in the middle";
    // A pointer at (0, 0) is the middle of the screen: the cursor stays there.
    for (int call = 0; call < 3; ++call)
    {
        const Vec2d at = m_ui->getCursorPosition(PLAYER_0);
        EXPECT_FLOAT_EQ(at.m_x, centre.m_x);
        EXPECT_FLOAT_EQ(at.m_y, centre.m_y);
    }
    // A jump to the right edge is followed a quarter of the rest per call.
    m_pads.m_pointer[0] = Vec3d(1.0f, -1.0f, 0.0f);
    const f32 expectedX[] = {400.0f, 460.0f, 505.0f};
    const f32 expectedY[] = {180.0f, 135.0f, 101.25f};
    for (int call = 0; call < 3; ++call)
    {
        const Vec2d at = m_ui->getCursorPosition(PLAYER_0);
        EXPECT_FLOAT_EQ(at.m_x, expectedX[call]);
        EXPECT_FLOAT_EQ(at.m_y, expectedY[call]);
    }
    // Disconnected, the player's cursor stays where it was.
    m_game.getPlayerById(PLAYER_0)->setState(QK_Player::PLAYER_DISCONNECTED);
    m_pads.m_pointer[0] = Vec3d(-1.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(m_ui->getCursorPosition(PLAYER_0).m_x, 505.0f);
    // Connection follows the remotes.
    m_ui->update(0.1f);
    EXPECT_EQ(m_ui->getDeviceStatus(PLAYER_1)->m_connected, 1);
    m_pads.setPadConnected(1, false);
    m_ui->update(0.1f);
    EXPECT_EQ(m_ui->getDeviceStatus(PLAYER_1)->m_connected, 0);
}

TEST_F(QK_UIInputManagerTest, DPadPriorityHidesTheFirstPlayersCursor)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    modules->enableAllCursors(1);
    m_ui->changeInputPriority(EInputPriority_DPad);
    EXPECT_EQ(m_ui->getInputPriority(), EInputPriority_DPad);
    EXPECT_FALSE(modules->isCursorEnabled(PLAYER_0));
    EXPECT_TRUE(modules->isCursorEnabled(PLAYER_1));
    m_ui->changeInputPriority(EInputPriority_Cursor);
    EXPECT_TRUE(modules->isCursorEnabled(PLAYER_0));
}

} // namespace
