/*
 * Drives a module of two screens through init, prepare, activation, leaving and unprepare, one
 * update at a time, and reads the statuses of the module and its screens after each step. A
 * request made while the module is busy waits in a pending config and runs once the module is
 * free, so many checks compare what a call does at once with what the next update does. The
 * screens write their state-chain calls to a shared log, which shows the order of work inside a
 * single update. Further tests cover the node graph, the delivery of controller input and the
 * serialised form of the module event.
 */
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModuleEvent.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"

#include "FlowTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using QKFlowTest::FlowScreen;
using QKFlowTest::Log;
using QKFlowTest::tail;
using QKFlowTest::TwoScreenModule;

class QK_GameModuleTest : public testing::Test
{
public:
    void SetUp() override
    {
        m_module.init();
        ASSERT_EQ(m_module.getStatus(), EGMStatus_Init);
    }
    EGMStatus frame() { return m_module.update(0.1f); }
    // Up to PrepareReady on `config`.
    void prepared(int config)
    {
        // Finishes Init first, so the prepare below starts at once instead of being kept as
        // pending; the second frame then completes it.
        frame();
        m_module.prepare(config);
        frame();
        ASSERT_EQ(m_module.getStatus(), EGMStatus_PrepareReady);
    }

    // Must stay declared above m_module, whose initialiser takes it: members are built in this
    // order and destroyed in reverse, so the log exists for as long as the module does.
    Log m_log;
    TwoScreenModule m_module{m_log};
};

TEST_F(QK_GameModuleTest, APrepareDuringInitRunsWhenInitEnds)
{
    m_module.prepare(0);
    EXPECT_EQ(m_module.getStatus(), EGMStatus_Init);
    // The request is stored as the config's index. Since 0 is a valid index, -1 stands for no
    // request, as seen once the update has used it.
    EXPECT_EQ(m_module.m_pendingStartupConfig, 0);
    EXPECT_EQ(frame(), EGMStatus_Prepare);
    EXPECT_EQ(m_module.m_currentStartupConfig, 0);
    EXPECT_EQ(m_module.m_pendingStartupConfig, -1);
    EXPECT_EQ(m_module.m_a->getStatus(), EGSStatus_Prepare);
    EXPECT_EQ(m_module.m_b->getStatus(), EGSStatus_InitReady);
    // Only the start node needs to be prepared.
    EXPECT_EQ(frame(), EGMStatus_PrepareReady);
}

TEST_F(QK_GameModuleTest, OfTwoPreparesWhileBusyTheLastConfigRuns)
{
    // There is one pending slot, so the second call replaces the first: config 0 is dropped
    // without running, and its screen "a" stays in InitReady.
    m_module.prepare(0);
    m_module.prepare(1);
    EXPECT_EQ(frame(), EGMStatus_Prepare);
    EXPECT_EQ(m_module.m_currentStartupConfig, 1);
    EXPECT_EQ(m_module.m_a->getStatus(), EGSStatus_InitReady);
    EXPECT_EQ(m_module.m_b->getStatus(), EGSStatus_Prepare);
    // Applying a config rewrites the flag on both nodes, so node 0 is off and node 1 is on; the
    // nodes to start are not added to those of an earlier config.
    EXPECT_EQ(m_module.getFlowNode(0)->m_activeAtStart, 0);
    EXPECT_EQ(m_module.getFlowNode(1)->m_activeAtStart, 1);
    // The same config on a prepared module changes nothing.
    frame();
    m_module.prepare(1);
    EXPECT_EQ(m_module.getStatus(), EGMStatus_PrepareReady);
    EXPECT_EQ(m_module.m_pendingStartupConfig, -1);
}

TEST_F(QK_GameModuleTest, AnActiveModuleWhoseScreensGoIdleIsInitReadyNextUpdate)
{
    prepared(0);
    // The argument is a switch, not a config: 1 enters the start nodes of the config already
    // prepared, and 0 further down makes the active screens leave.
    m_module.activate(1);
    EXPECT_EQ(m_module.getStatus(), EGMStatus_Active);
    EXPECT_EQ(m_module.m_a->getStatus(), EGSStatus_Enter);
    // Entering "a" prepares its neighbour.
    EXPECT_EQ(m_module.m_b->getStatus(), EGSStatus_Prepare);
    EXPECT_EQ(frame(), EGMStatus_Active);
    EXPECT_EQ(m_module.m_a->getStatus(), EGSStatus_Active);

    m_module.activate(0);
    EXPECT_EQ(m_module.getStatus(), EGMStatus_Active) << "stays Active while its screens leave";
    EXPECT_EQ(m_module.m_a->getStatus(), EGSStatus_Leave);
    // Going idle takes two updates. In this one the screen finishes leaving while the module still
    // reports Active; the next one finds no active screen and falls back to InitReady.
    EXPECT_EQ(frame(), EGMStatus_Active);
    EXPECT_EQ(m_module.m_a->getStatus(), EGSStatus_PrepareReady);
    EXPECT_EQ(frame(), EGMStatus_InitReady);
}

TEST_F(QK_GameModuleTest, AStartNodeNotReadyAtActivationIsActivatedByALaterUpdate)
{
    // Ends Init so that the prepare runs directly. No frame follows it, which leaves "a" in
    // Prepare and not yet able to enter when activate is called.
    frame();
    m_module.prepare(0);
    ASSERT_EQ(m_module.m_a->getStatus(), EGSStatus_Prepare);
    m_module.activate(1);
    EXPECT_EQ(m_module.getStatus(), EGMStatus_Active);
    EXPECT_EQ(m_module.m_a->getStatus(), EGSStatus_Prepare);
    frame();
    EXPECT_EQ(m_module.m_a->getStatus(), EGSStatus_PrepareReady);
    // Remembers the log's length, so the comparison below covers the entries of the next update
    // and not those of the init and prepare before it.
    const size_t mark = m_log.size();
    frame();
    // Entered at the start of the update (which prepares its neighbour),
    // then its chains ran: "Enter" moved it to Active, which stopped that
    // exclusive chain and started the active loop after it.
    EXPECT_EQ(tail(m_log, mark),
              (Log{"a.Enter:init", "b.Prepare:init", "a.Enter:process", "a.Enter:cancel", "a.Enter:terminate",
                   "a.ActiveMainLoop:init", "a.ActiveMainLoop:process", "b.Prepare:process", "b.Prepare:terminate"}));
    EXPECT_EQ(m_module.m_a->getStatus(), EGSStatus_Active);
    EXPECT_EQ(m_module.getFlowNode(0)->m_activeAtStart, 0) << "cleared by its activation";
}

TEST_F(QK_GameModuleTest, UnprepareGoesBackToInitReadyAndReplaysAPendingPrepare)
{
    prepared(0);
    m_module.unprepare();
    EXPECT_EQ(m_module.getStatus(), EGMStatus_Unprepare);
    EXPECT_EQ(m_module.m_a->getStatus(), EGSStatus_Unprepare);
    // Unprepare is still running, so config 1 waits. The next update reaches InitReady and starts
    // it in the same call, which is why that status isn't seen in between.
    m_module.prepare(1);
    EXPECT_EQ(m_module.m_pendingStartupConfig, 1);
    EXPECT_EQ(frame(), EGMStatus_Prepare) << "InitReady, then the pending prepare";
    EXPECT_EQ(m_module.m_currentStartupConfig, 1);
    // Unprepare below Prepare does nothing.
    m_module.terminate();
    EXPECT_EQ(m_module.getStatus(), EGMStatus_InitReady);
    m_module.unprepare();
    EXPECT_EQ(m_module.getStatus(), EGMStatus_InitReady);
}

TEST(QK_GameModuleGraph, ConnectFlowNodesOneWayLeavesTheBackNameAlone)
{
    Log log;
    QK_GameModule module;
    module.initFlowNodes(3);
    for (u32 i = 0; i < 3; ++i)
        module.setFlowNode(i, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(
                                  "n", &module, new (MemoryId::mId_GameplayMisc) FlowScreen("s", log)));
    // The back name is passed here too, but one way ignores it: node 1 has a "previous" connection
    // that leads nowhere. The two-way call below does fill "previous" on node 2.
    module.connectFlowNodes(0, 1, QK_GameModule::EGMFlowConnection_OneWay, "next", "previous");
    module.connectFlowNodes(1, 2, QK_GameModule::EGMFlowConnection_TwoWays, "next", "previous");
    EXPECT_EQ(module.getFlowNode(0)->findConnection(StringID("next"))->m_node, module.getFlowNode(1));
    EXPECT_EQ(module.getFlowNode(1)->findConnection(StringID("previous"))->m_node, nullptr) << "one way";
    EXPECT_EQ(module.getFlowNode(1)->findConnection(StringID("next"))->m_node, module.getFlowNode(2));
    EXPECT_EQ(module.getFlowNode(2)->findConnection(StringID("previous"))->m_node, module.getFlowNode(1));

    // Out of range or empty slots: nothing; setFlowNode refuses past the end.
    module.connectFlowNodes(0, 7, QK_GameModule::EGMFlowConnection_TwoWays, "previous", "next");
    EXPECT_EQ(module.getFlowNode(0)->findConnection(StringID("previous"))->m_node, nullptr);
    // Three nodes were set up, so the valid slots are 0 to 2 and 3 is the first one past the end.
    EXPECT_FALSE(module.setFlowNode(3, nullptr));
    EXPECT_EQ(module.getFlowNode(3), nullptr);
    // Startup configs are made on demand, each index once.
    module.getStartupConfig(2).addActiveNodeAtstart(1);
    module.getStartupConfig(2).addActiveNodeAtstart(1);
    // Asking for index 2 first also creates 0 and 1, hence three configs. Node 1 was added twice
    // but is held once.
    EXPECT_EQ(module.m_startupConfigs.size(), 3u);
    EXPECT_EQ(module.getStartupConfig(2).m_nodesAtStart.size(), 1u);
    module.applyStartupConfig(2);
    EXPECT_EQ(module.getFlowNode(1)->m_activeAtStart, 1);
    EXPECT_EQ(module.getFlowNode(0)->m_activeAtStart, 0);
    // A negative index is ignored and the config applied before it, 2, stays current.
    module.applyStartupConfig(-1);
    EXPECT_EQ(module.m_currentStartupConfig, 2);
}

// Pads 0 to 3, pad 2 of unknown type.
class FourPads : public InputAdapter
{
public:
    u32 getMaxPadCount() override { return 4; }
};

TEST_F(QK_GameModuleTest, InputReachesTheReadyScreensOfControllersWithAPlayerAndAPadType)
{
    QK_GameManager game;
    game.connectPlayer(QK_Player(PLAYER_1, COACH_0, 1, false));
    game.connectPlayer(QK_Player(PLAYER_2, COACH_1, 2, false));
    FourPads pads;
    pads.initialize();
    pads.setPadType(2, Pad_Invalid);

    prepared(0);
    m_module.activate(1);
    frame();
    ASSERT_EQ(m_module.m_a->getStatus(), EGSStatus_Active);
    // Pads 1 and 2 have players and pad 3 has none; pad 2 also lacks a known type. Pad 1 alone
    // meets both conditions, so one input entry is expected after this mark.
    const size_t mark = m_log.size();
    m_module.Receive(1, 1.0f, StringID("MENU_VALID"));
    m_module.Receive(2, 1.0f, StringID("MENU_VALID")) /* no pad type */;
    m_module.Receive(3, 1.0f, StringID("MENU_VALID")) /* no player */;
    EXPECT_EQ(tail(m_log, mark), (Log{"a.ActiveMainLoop:input1"}));
}

TEST(QK_GameModuleEvent, SerialisesAsItsEventAlone)
{
    QK_GameModuleEvent event;
    event.setSender(ObjectRef(0x01000010u));
    QK_GameModule module;
    event.m_gameModule = &module;
    // Two events with the same sender are written, one of them also holding a module pointer.
    // Equal bytes show that the pointer is left out of the stream. The inner blocks end each
    // writer before its archive is read.
    ArchiveMemory withPointers;
    {
        CSerializerObjectBinary writer;
        writer.Init(&withPointers, 0);
        event.Serialize(&writer, 0);
    }
    Event plain(ObjectRef(0x01000010u));
    ArchiveMemory base;
    {
        CSerializerObjectBinary writer;
        writer.Init(&base, 0);
        plain.Serialize(&writer, 0);
    }
    // Asserted first because the comparison below reads this many bytes from both archives.
    ASSERT_EQ(withPointers.getSize(), base.getSize());
    EXPECT_EQ(std::memcmp(withPointers.getData(), base.getData(), base.getSize()), 0);
    // The event still answers to its base class, so a check for Event accepts it, while its own
    // class id is the derived one.
    EXPECT_TRUE(event.IsClassCRC(Event::GetClassCRCStatic()));
    EXPECT_EQ(event.GetObjectClassCRC(), StringID("QK_GameModuleEvent").getId());
}

} // namespace
