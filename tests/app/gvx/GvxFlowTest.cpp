#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Generic.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_HappyHours.h"
#include "core/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace QAN;
using GVX = QK_GameModule_Gameplay_GVX;

// The module manager with a HUD of its own, as the game gives every module.
class GvxFlow : public ::testing::Test
{
protected:
    GvxFlow()
    {
        QK_GameModulesManager::create();
        m_hud = new (MemoryId::mId_GameplayMisc) QK_GS_Generic();
        m_hud->m_persistent = 1;
        QK_GameModulesManager::getptr()->m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_HUD] = m_hud;
    }
    ~GvxFlow() override
    {
        QK_GameModulesManager::getptr()->m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_HUD] = nullptr;
        QK_GameModulesManager::destroy();
        deleteCategory(m_hud);
    }
    QK_GS_Generic* m_hud = nullptr;
};

const QK_GM_FlowNode* target(const GVX& module, u32 from, const char* name)
{
    const QK_GM_FlowConnection* connection = module.getFlowNode(from)->findConnection(StringID(name));
    return connection ? connection->m_node : nullptr;
}

} // namespace

// Every connection of the table joins its two nodes under its name (the
// song and the transition both ways), the HUD is the shared one, and the
// loading configuration starts loading, background and the watch.
TEST_F(GvxFlow, TwentyThreeNodesJoinedByTheirNames)
{
    GVX module;
    module.setupNodesFlow();
    ASSERT_EQ(module.getFlowNodeCount(), u32(GVX::ENode_Count));
    for (u32 i = 0; i < GVX::ENode_Count; ++i)
        ASSERT_NE(module.getFlowNode(i), nullptr) << i;
    EXPECT_EQ(static_cast<QK_GM_FlowNodeScreen*>(module.getFlowNode(GVX::ENode_HUD))->m_screen, m_hud);
    for (const GVX::Connection& c : GVX::s_connections)
    {
        SCOPED_TRACE(std::string(c.m_name) + " from " + module.getFlowNode(c.m_from)->getName().cStr());
        EXPECT_EQ(target(module, c.m_from, c.m_name), module.getFlowNode(c.m_to));
        if (c.m_type == QK_GameModule::EGMFlowConnection_TwoWays)
        {
            EXPECT_EQ(target(module, c.m_to, c.m_back), module.getFlowNode(c.m_from));
        }
    }
    EXPECT_EQ(target(module, GVX::ENode_Transition, "song"), module.getFlowNode(GVX::ENode_Song));
    EXPECT_EQ(target(module, GVX::ENode_Loading, "previous"), nullptr);
    u32 waitingToBeAsked = 0;
    for (u32 i = 0; i < GVX::ENode_Count; ++i)
    {
        const bool started = i == GVX::ENode_Loading || i == GVX::ENode_Background || i == GVX::ENode_Deconnection;
        EXPECT_EQ(module.getFlowNode(i)->m_activeAtStart, started ? 1 : 0) << i;
        waitingToBeAsked += module.getFlowNode(i)->m_autoPrepare ? 0 : 1;
    }
    // The HUD, the two results, the world recap, both selections and the vote.
    EXPECT_EQ(waitingToBeAsked, 7u);
    EXPECT_EQ(module.getFlowNode(GVX::ENode_Quit)->getName(), String8("GVX_Quit"));
    module.applyStartupConfig(2);
    EXPECT_EQ(module.getFlowNode(GVX::ENode_Transition)->m_activeAtStart, 1);
    EXPECT_EQ(module.getFlowNode(GVX::ENode_Loading)->m_activeAtStart, 0);
}

// The mode's events reach the module from its prepare to its unprepare.
TEST_F(GvxFlow, EventsAreHeardOnlyWhilePrepared)
{
    GVX module;
    module.setupNodesFlow();
    QK_GameModuleEvent_GVX_EndSong ended;
    QK_GameModulesManager::broadcastToModules(ended);
    EXPECT_EQ(module.getPartyStats().m_mapsCount, 0u);
    module.prepare(0);
    EXPECT_EQ(module.m_backToHomeTarget, String8("home"));
    QK_GameModulesManager::broadcastToModules(ended);
    QK_GameModuleEvent_GVX_JoinSessionStart joining;
    QK_GameModulesManager::broadcastToModules(joining);
    EXPECT_EQ(module.getPartyStats().m_mapsCount, 1u);
    EXPECT_TRUE(module.isJoiningParty());
    module.unprepare();
    QK_GameModulesManager::broadcastToModules(ended);
    EXPECT_EQ(module.getPartyStats().m_mapsCount, 1u);
}

// Hours, then minutes, then seconds of the truncated time to go plus one,
// each with its unit; and the labels a change of look plays.
TEST(GvxHappyHours, CountdownAndLooks)
{
    using HH = QK_UIWidgetGroup_HappyHours;
    struct Case
    {
        f64 toGo;
        s32 number;
        u32 unit;
        eHappyHoursState look;
    };
    const Case cases[] = {
        {2 * 3600 + 30 * 60, 2, HH::LOCID_HOURS, eHappyHoursState_Normal},
        {3600 + 10, 1, HH::LOCID_1_HOUR, eHappyHoursState_Normal},
        {59 * 60 + 30, 59, HH::LOCID_MINUTES, eHappyHoursState_1H},
        {60 + 20, 1, HH::LOCID_1_MINUTE, eHappyHoursState_1H},
        {44.5, 45, HH::LOCID_SECONDS, eHappyHoursState_1H},
        {0.4, 1, HH::LOCID_1_SECOND, eHappyHoursState_1H},
        // The last second of the hour before rounds up into the hour.
        {3599.5, 1, HH::LOCID_1_HOUR, eHappyHoursState_Normal},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.toGo);
        const HH::Countdown left = HH::countdown(c.toGo);
        EXPECT_EQ(left.m_number, c.number);
        EXPECT_EQ(left.m_unit, c.unit);
        EXPECT_EQ(left.m_look, c.look);
    }
    struct Change
    {
        eHappyHoursState from, to;
        const char* label;
    };
    const Change changes[] = {
        {eHappyHoursState_1H, eHappyHoursState_None, "EXIT_HAPPY_1H"},
        {eHappyHoursState_Normal, eHappyHoursState_1H, "NORMAL_TO_1H"},
        {eHappyHoursState_1H, eHappyHoursState_Now, "1H_TO_NOW"},
        {eHappyHoursState_Now, eHappyHoursState_Normal, "NOW_TO_NORMAL"},
        {eHappyHoursState_None, eHappyHoursState_Now, "ENTER_HAPPY_NOW"},
        {eHappyHoursState_Normal, eHappyHoursState_Now, nullptr},
        {eHappyHoursState_Now, eHappyHoursState_1H, nullptr},
    };
    for (const Change& c : changes)
    {
        const char* label = HH::transitionLabel(c.from, c.to);
        if (!c.label)
        {
            EXPECT_EQ(label, nullptr) << c.from << " to " << c.to;
        }
        else
        {
            EXPECT_STREQ(label, c.label) << c.from << " to " << c.to;
        }
    }
}
