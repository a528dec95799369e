// The pre-lobby's ways out: on to the lobby ("next") it leaves through the
// chain that asks the game for the how-to popup of the chosen mode; any
// other way leaves through its plain chain and asks for nothing.

#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_PreLobby.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSStateChain.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowHowto.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_PreLobby.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QAN;

namespace
{

// A pre-lobby screen on its node, "next" leading to a lobby node, the
// game manager keeping the how-to bits of the run.
struct PreLobbyRig
{
    PreLobbyRig()
    {
        m_screen.m_persistent = 1;
        m_module.initFlowNodes(2);
        m_node = new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("Main_PreLobby", &m_module, &m_screen);
        m_lobby = new (MemoryId::mId_GameplayMisc) QK_GM_FlowNode("Main_Lobby", &m_module);
        m_module.setFlowNode(0, m_node);
        m_module.setFlowNode(1, m_lobby);
        m_module.connectFlowNodes(0, 1, QK_GameModule::EGMFlowConnection_OneWay, "next", "previous");
        m_screen.createSceneBatches();
        m_screen.setupStateChains();
        m_screen.m_currentGMAttach.m_gameModule = &m_module;
        m_screen.m_currentGMAttach.m_flowNode = m_node;
        m_screen.m_status = EGSStatus_Active;
        m_state.m_gameScreen = &m_screen;
    }
    ~PreLobbyRig()
    {
        // The running leave chain is stopped while its nodes still exist.
        m_screen.destroy();
        m_module.clearFlowNodes();
    }
    QK_GSStateChain* chain(const char* name) const { return m_screen.getStatesChain(String8(name)); }
    EGSStatus startOf(const char* name) const { return chain(name)->m_startingGSStatus; }

    QK_GameManager m_game;
    QK_GameModule m_module;
    QK_GS_PreLobby m_screen;
    QK_GM_FlowNodeScreen* m_node = nullptr;
    QK_GM_FlowNode* m_lobby = nullptr;
    QK_GSS_PreLobby m_state;
};

class PreLobby : public testing::Test
{
protected:
    PreLobby() { QK_GameModulesManager::create(); }
    ~PreLobby() override { QK_GameModulesManager::destroy(); }
};

} // namespace

TEST_F(PreLobby, OnToTheLobbyTheScreenLeavesThroughTheHowToOfTheChosenMode)
{
    struct Step
    {
        const char* connection;
        bool back;
    };
    struct Row
    {
        const char* what;
        EGameModule module;
        std::vector<Step> steps;
        bool throughHowTo;
        u32 howToBits;
    };
    const Row rows[] = {
        {"classic song on to the lobby", EGameModule_GP_Classic, {{"next", false}}, true, 0x01},
        {"battle on to the lobby", EGameModule_GP_Battle, {{"next", false}}, true, 0x08},
        {"fitness on to the lobby", EGameModule_GP_Sweat, {{"next", false}}, true, 0x20},
        {"to the leaderboard", EGameModule_GP_Classic, {{"leaderboard", false}}, false, 0},
        {"back to the song selection", EGameModule_GP_Classic, {{"previous", true}}, false, 0},
        // The first way chosen holds: a late "next" does not turn it.
        {"back, then next", EGameModule_GP_Classic, {{"previous", true}, {"next", false}}, false, 0},
    };
    for (const Row& row : rows)
    {
        PreLobbyRig rig;
        rig.m_game.setCurrentGameplayModule(row.module);
        ASSERT_EQ(rig.m_state.init(), EGSState_ReturnSuccess) << row.what;
        EXPECT_EQ(rig.startOf("Leave"), EGSStatus_Leave) << row.what;
        EXPECT_EQ(rig.startOf("LeaveLobby"), EGSStatus_None) << row.what;
        for (const Step& step : row.steps)
            rig.m_state.processConnection(String8(step.connection), step.back);
        EXPECT_EQ(rig.m_state.process(1.0f / 60), EGSState_ReturnSuccess) << row.what;
        EXPECT_EQ(rig.m_screen.getConnectionToProcess(), String8(row.steps[0].connection)) << row.what;

        rig.m_screen.changeStatus(EGSStatus_Leave);
        EXPECT_EQ(rig.chain("LeaveLobby")->isRunning(), row.throughHowTo) << row.what;
        EXPECT_EQ(rig.chain("Leave")->isRunning(), !row.throughHowTo) << row.what;
        EXPECT_EQ(rig.m_game.getHowToFlags(), row.howToBits) << row.what;
        if (row.throughHowTo)
        {
            // The popup was due: the how-to state holds the screen ten frames.
            const auto* howTo = dynamic_cast<const QK_GSS_ShowHowto*>(rig.chain("LeaveLobby")->getCurrentState());
            ASSERT_NE(howTo, nullptr) << row.what;
            EXPECT_EQ(howTo->m_howToWaitFrameCount, 10) << row.what;
        }
    }
}
