#include "QK/gameplay/Managers/QK_UIInputManager.h"

#include "CursorTestSupport.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/components/UI/QK_UIArrowCursorHelper.h"
#include "QK/gameplay/components/UI/QK_UICursorHandler.h"
#include "QK/gameplay/components/UI/QK_UIHandCursorHelper.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

using CursorTestSupport::Screen;

using CursorTestSupport::Pointers;

// A page that writes down the input it is given.
class RecordingPage : public QK_UIPage
{
public:
    RecordingPage(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    bool dispatchInput(QK_PlayerId player, const StringID& action, PadType) override
    {
        m_log.push_back(m_name + ":" + std::to_string(player) + ":" + std::to_string(action.getId()));
        return true;
    }
    void dispatchCursorPosition(u32 player, const Vec3d& position) override
    {
        m_positions.push_back({player, position});
    }
    void onConnectPlayer(QK_PlayerId player, int connected) override
    {
        m_log.push_back(m_name + (connected ? ":connect:" : ":disconnect:") + std::to_string(player));
    }
    std::vector<std::string>& m_log;
    std::string m_name;
    std::vector<std::pair<u32, Vec3d>> m_positions;
};

// Counts the "CursorsReady" events on the module manager.
class ReadyCounter : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (const auto* ui = DynamicCast<QK_UIEventBase>(event); ui && ui->m_Tag == QK_UIEventBase::s_CursorsReady)
            ++m_count;
    }
    String8 getListenerName() const override { return String8("ReadyCounter"); }
    int m_count = 0;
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
        TearDownActors();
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

    // A loaded cursor-handler actor, registered with the module manager.
    QK_UICursorHandler* cursorActor(bool withHand)
    {
        m_cursors.push_back(CursorTestSupport::makeCursorActor(withHand));
        m_arrow = m_cursors.back().m_arrow;
        m_hand = m_cursors.back().m_hand;
        return m_cursors.back().m_handler;
    }
    // The arrow or hand actor of a slot of the first handler made.
    CursorTestSupport::CursorWidget& arrow(u32 slot) { return *m_cursors.front().m_arrows[slot]; }
    CursorTestSupport::CursorWidget& hand(u32 slot) { return *m_cursors.front().m_hands[slot]; }
    void TearDownActors()
    {
        QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        for (Actor* actor : m_actors)
        {
            modules->unregisterPage(actor);
            deleteCategory(actor);
        }
        m_actors.clear();
        for (CursorTestSupport::CursorActor& made : m_cursors)
            CursorTestSupport::destroyCursorActor(made);
        m_cursors.clear();
    }

    QK_UIArrowCursorHelper* m_arrow = nullptr;
    QK_UIHandCursorHelper* m_hand = nullptr;
    std::vector<CursorTestSupport::CursorActor> m_cursors;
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
    cursorActor(false)->Update(0.0f);
    modules->enableAllCursors(1);
    m_ui->changeInputPriority(EInputPriority_DPad);
    EXPECT_EQ(m_ui->getInputPriority(), EInputPriority_DPad);
    EXPECT_FALSE(modules->isCursorEnabled(PLAYER_0));
    EXPECT_TRUE(modules->isCursorEnabled(PLAYER_1));
    m_ui->changeInputPriority(EInputPriority_Cursor);
    EXPECT_TRUE(modules->isCursorEnabled(PLAYER_0));
}

TEST_F(QK_UIInputManagerTest, CursorHandlerGetsReadyOnceAndShowsOnlyPlayersWithARemote)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    ReadyCounter ready;
    modules->registerEvent(QK_UIEventBase::GetClassCRCStatic(), &ready);
    Actor* pageActor = page("menu", PageInputLevel_Default);
    auto* menu = pageActor->GetComponent<RecordingPage>();
    modules->registerPage(pageActor);
    QK_UICursorHandler* handler = cursorActor(false);
    EXPECT_EQ(modules->getCursorHandler(), handler->GetActor());
    // A second handler is not taken while one is registered.
    cursorActor(true);
    EXPECT_EQ(modules->getCursorHandler(), handler->GetActor());
    m_arrow = handler->GetActor()->GetComponent<QK_UIArrowCursorHelper>();

    // Before readiness nothing shows, and every slot is far away for the pages.
    modules->enableCursor(PLAYER_0, 1);
    EXPECT_FALSE(modules->isCursorEnabled(PLAYER_0));
    modules->update(0.0f);
    ASSERT_EQ(menu->m_positions.size(), size_t(PLAYER_ID_COUNT));
    for (u32 slot = 0; slot < PLAYER_ID_COUNT; ++slot)
    {
        EXPECT_EQ(menu->m_positions[slot].first, slot);
        EXPECT_EQ(menu->m_positions[slot].second.m_x, 5000.0f);
        EXPECT_EQ(menu->m_positions[slot].second.m_z, 100.0f);
    }

    // Ready once, with the arrow in every slot, all hidden; no hand helper
    // on this actor, so the hand falls back to the arrow.
    handler->Update(0.016f);
    handler->Update(0.016f);
    EXPECT_EQ(ready.m_count, 1);
    for (s32 slot = 0; slot < PLAYER_ID_COUNT; ++slot)
    {
        EXPECT_EQ(handler->getCursorInfo(QK_PlayerId(slot))->m_activeCursor, eCursorType_Arrow);
        EXPECT_EQ(handler->cursorIsEnabled(QK_PlayerId(slot)), 0);
    }
    handler->setCursorType(PLAYER_1, eCursorType_Hand);
    EXPECT_EQ(handler->getCursorInfo(PLAYER_1)->m_activeCursor, eCursorType_Arrow);

    // Players 0 and 1 hold remotes; slot 4 has no player; player 1's remote
    // goes.
    m_pads.setPadConnected(1, false);
    modules->enableAllCursors(1);
    EXPECT_TRUE(modules->isCursorEnabled(PLAYER_0));
    EXPECT_FALSE(modules->isCursorEnabled(PLAYER_1)) << "his remote is not connected";
    EXPECT_FALSE(modules->isCursorEnabled(PLAYER_4));
    EXPECT_EQ(arrow(0).m_element->m_viewMask, u32(View::MASKID_MAIN));
    EXPECT_EQ(arrow(0).m_nameElement->m_viewMask, u32(View::MASKID_MAIN));
    EXPECT_EQ(arrow(0).m_pictureComponent->m_isDrawEnabled, 1);
    EXPECT_EQ(arrow(1).m_element->m_viewMask, 0xFFFFFFFFu) << "never shown, never masked";
    auto lastLabel = [&](u32 slot) {
        const auto& labels = arrow(slot).m_group->getLabelHistory();
        return labels.empty() ? std::string() : std::string(labels.back().cStr());
    };
    EXPECT_EQ(lastLabel(0), "HUD_PlayerLed0");
    modules->setCustomizeCursor(1);
    modules->enableCursor(PLAYER_0, 1);
    EXPECT_EQ(lastLabel(0), "HUD_PlayerLed1");
    EXPECT_TRUE(arrow(0).m_nameBox->getText().isEmpty()) << "no dancer card, no name";
    // A player's own name is shown as typed: its markup is never read.
    const int card = m_game.createNewDancercard("Mira [actor:world/x.tpl]", 1, "", "", "", 45, false);
    m_game.getDancercard(card)->linkWithPlayer(PLAYER_0);
    modules->enableCursor(PLAYER_0, 1);
    EXPECT_STREQ(arrow(0).m_nameBox->getText().cStr(), "Mira [actor:world/x.tpl]") << "the card's name";
    EXPECT_TRUE(arrow(0).m_nameBox->isPlainText());
    modules->setCustomizeCursor(0);
    modules->enableCursor(PLAYER_0, 1);
    EXPECT_TRUE(arrow(0).m_nameBox->getText().isEmpty()) << "a neutral cursor carries no name";
    modules->setCustomizeCursor(1);

    // The shown cursor follows its pointer (the screen's centre here); the
    // others stay far away, slots 4 to 6 included.
    menu->m_positions.clear();
    modules->update(0.0f);
    ASSERT_EQ(menu->m_positions.size(), size_t(PLAYER_ID_COUNT));
    EXPECT_EQ(menu->m_positions[0].second.m_x, 320.0f);
    EXPECT_EQ(menu->m_positions[0].second.m_y, 240.0f);
    EXPECT_EQ(menu->m_positions[0].second.m_z, 100.0f);
    EXPECT_EQ(arrow(0).m_actor->getPos().m_x, 320.0f);
    EXPECT_EQ(arrow(1).m_actor->getPos().m_x, 0.0f) << "a hidden arrow is not moved";
    for (u32 slot = 1; slot < PLAYER_ID_COUNT; ++slot)
        EXPECT_EQ(menu->m_positions[slot].second.m_x, 5000.0f) << "slot " << slot;

    modules->disableAllCursorsExcept(PLAYER_1);
    EXPECT_FALSE(modules->isCursorEnabled(PLAYER_0));
    EXPECT_EQ(arrow(0).m_pictureComponent->m_isDrawEnabled, 0);
    EXPECT_EQ(arrow(0).m_nameElement->m_viewMask, u32(View::MASKID_NONE));

    // Destroying the handler's actor forgets it.
    handler->onStartDestroy();
    EXPECT_EQ(modules->getCursorHandler(), nullptr);
    modules->unregisterEvent(QK_UIEventBase::GetClassCRCStatic(), &ready);
}

TEST_F(QK_UIInputManagerTest, CursorTypeSwitchHidesTheOldHelperOnlyWhenShown)
{
    QK_UICursorHandler* handler = cursorActor(true);
    handler->Update(0.0f);
    // Hidden: the type changes, nothing shows.
    handler->setCursorType(PLAYER_1, eCursorType_Hand);
    EXPECT_EQ(handler->getCursorInfo(PLAYER_1)->m_activeCursor, eCursorType_Hand);
    EXPECT_EQ(hand(1).m_element->m_viewMask, 0xFFFFFFFFu) << "not shown, not masked";
    EXPECT_EQ(arrow(1).m_pictureComponent->m_isDrawEnabled, 1);
    // Shown: the arrow is hidden before the hand shows.
    handler->enableCursor(PLAYER_0, 1);
    EXPECT_EQ(arrow(0).m_element->m_viewMask, u32(View::MASKID_MAIN));
    handler->setCursorType(PLAYER_0, eCursorType_Hand);
    EXPECT_EQ(arrow(0).m_pictureComponent->m_isDrawEnabled, 0);
    EXPECT_EQ(arrow(0).m_nameElement->m_viewMask, u32(View::MASKID_NONE));
    EXPECT_EQ(hand(0).m_element->m_viewMask, u32(View::MASKID_MAIN));
    EXPECT_EQ(m_cursors.front().m_indicators[0]->m_element->m_viewMask, u32(View::MASKID_MAIN));
    // The hand carries no name; the arrow it replaced is not given one.
    String8 name("Ana");
    handler->setCursorText(PLAYER_0, name);
    EXPECT_TRUE(arrow(0).m_nameBox->getText().isEmpty());
    EXPECT_TRUE(hand(0).m_nameBox->getText().isEmpty());
    // A disconnected player cannot be shown.
    m_game.getPlayerById(PLAYER_1)->setState(QK_Player::PLAYER_DISCONNECTED);
    handler->enableCursor(PLAYER_1, 1);
    EXPECT_EQ(handler->cursorIsEnabled(PLAYER_1), 0);
}

TEST_F(QK_UIInputManagerTest, CursorViewMovesAShownCursorAndIsKeptForTheNextShow)
{
    QK_UICursorHandler* handler = cursorActor(true);
    handler->Update(0.0f);
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // Hidden: the view is remembered, nothing shows.
    modules->setCursorView(PLAYER_0, u32(View::MASKID_REMOTE));
    EXPECT_EQ(arrow(0).m_element->m_viewMask, 0xFFFFFFFFu) << "not shown, not masked";
    modules->enableCursor(PLAYER_0, 1);
    EXPECT_EQ(arrow(0).m_element->m_viewMask, u32(View::MASKID_REMOTE));
    // Shown: it moves at once, and a type switch keeps it there.
    modules->setCursorView(PLAYER_0, u32(View::MASKID_MAIN));
    EXPECT_EQ(arrow(0).m_element->m_viewMask, u32(View::MASKID_MAIN));
    modules->setCursorView(PLAYER_0, u32(View::MASKID_REMOTE));
    handler->setCursorType(PLAYER_0, eCursorType_Hand);
    EXPECT_EQ(hand(0).m_element->m_viewMask, u32(View::MASKID_REMOTE));
    EXPECT_EQ(arrow(0).m_nameElement->m_viewMask, u32(View::MASKID_NONE));
    // Other slots keep the television's; a slot past the last is ignored.
    modules->setCursorView(QK_PlayerId(PLAYER_ID_COUNT), u32(View::MASKID_NONE));
    modules->enableCursor(PLAYER_1, 1);
    EXPECT_EQ(arrow(1).m_element->m_viewMask, u32(View::MASKID_MAIN));
}

TEST_F(QK_UIInputManagerTest, GameManagerKeepsTheMenusInputInStep)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    modules->registerPage(page("menu", PageInputLevel_Default));
    cursorActor(false)->Update(0.0f);
    // The first player's remote is there but his cursor is hidden: the pages
    // are told he connects again, but only while the menus follow pointers.
    m_game.checkNewDevices();
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "menu:connect:0"), 1);
    m_ui->changeInputPriority(EInputPriority_DPad);
    m_log.clear();
    m_game.checkNewDevices();
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "menu:connect:0"), 0);
    m_ui->changeInputPriority(EInputPriority_Cursor);
    m_log.clear();
    m_game.checkNewDevices();
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "menu:connect:0"), 0) << "his cursor shows again";

    // A lost remote clears its player's pointer history.
    m_ui->m_UIPlayers[PLAYER_1].m_nbPos = 3;
    m_pads.setPadConnected(1, false);
    m_log.clear();
    m_game.checkDevicesStillConnected();
    EXPECT_EQ(m_ui->getDeviceStatus(PLAYER_1)->m_nbPos, 0u);
    EXPECT_EQ(m_log, (std::vector<std::string>{"menu:disconnect:1"}));

    // A new song's scores forget that anybody sang.
    playerSung = 1;
    m_game.resetPlayerScores();
    EXPECT_EQ(playerSung, 0);
}

} // namespace
