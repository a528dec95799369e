/*
 * Checks the nodes of the flow graph: how named connections are wired, how prepare, activate and
 * unprepare pass along them, and how the different kinds of node work out their status. The base
 * node and the choice are tested with scripted neighbours that write each request to a shared log,
 * so a test can compare the exact calls and their order. Screen and module nodes are given real
 * screens and modules whose statuses are set by hand, mostly from tables of inputs and expected
 * answers. Module nodes work through the modules manager, which has to exist before they are used.
 * Many steps build on the state left by earlier ones, so their order matters.
 */
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeChoice.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeGPModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

#include "FlowTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using QKFlowTest::Log;

// A node that answers what the test sets and logs what the flow asks of it.
class ScriptedNode : public QK_GM_FlowNode
{
public:
    // The log is kept by reference and has to outlive the node, so the tests declare it first.
    ScriptedNode(const char* name, Log& log) : QK_GM_FlowNode(name, nullptr), m_log(log) {}

    // Logs and answers without calling the base, so a prepare request stops at this node. Its
    // status does not move either: a test that wants the node ready has to set m_status itself.
    bool prepare() override
    {
        m_log.push_back(m_name.cStr() + std::string(":prepare"));
        return m_answer;
    }
    bool activate(int on, QK_GM_FlowNode* from) override
    {
        // The line is written before the base runs, so this node's entry comes ahead of any the
        // base causes in its neighbours.
        m_log.push_back(m_name.cStr() + std::string(on ? ":activate" : ":deactivate"));
        QK_GM_FlowNode::activate(on, from);
        return m_answer;
    }
    bool unprepare(int propagate) override
    {
        m_log.push_back(m_name.cStr() + std::string(":unprepare"));
        // The base still runs and may pass the request on to neighbours, but its answer is
        // replaced by the scripted one.
        QK_GM_FlowNode::unprepare(propagate);
        return m_answer;
    }
    // This and the three questions below depend on m_status alone, which the calls above leave
    // unchanged.
    EFlowNodeStatus getStatus() const override { return m_status; }
    bool isReadyForPrepare() const override { return m_status == EFlowNodeStatus_InitReady; }
    bool isReady() const override { return m_status == EFlowNodeStatus_PrepareReady; }
    bool isActive() const override { return m_status == EFlowNodeStatus_Active; }

    Log& m_log;
    // One answer serves prepare, activate and unprepare alike.
    bool m_answer = true;
    EFlowNodeStatus m_status = EFlowNodeStatus_InitReady;
};

const StringID kNext("next");
const StringID kPrevious("previous");
const StringID kOther("other");

TEST(QK_GM_FlowNode, ConnectionsAreUniqueAndLinksAreKeptConsistent)
{
    Log log;
    ScriptedNode a("a", log), b("b", log), c("c", log);
    EXPECT_TRUE(a.addConnection(kNext));
    EXPECT_FALSE(a.addConnection(kNext)) << "names are unique";
    EXPECT_TRUE(a.addConnection(kOther));
    b.addConnection(kPrevious);
    c.addConnection(kPrevious);
    // Indexes follow the order of adding: "next" is 0 and "other" is 1. The refused second "next"
    // took no index.
    EXPECT_EQ(a.findConnectionIdx(kOther), 1);
    EXPECT_EQ(a.findConnectionIdx(kPrevious), -1);

    EXPECT_FALSE(a.connect(kNext, &a)) << "to itself";
    EXPECT_FALSE(a.connect(kPrevious, &b)) << "no connection of that name";
    EXPECT_TRUE(a.connect(kNext, &b));
    // The name differs but the target is the same, and that is enough for a refusal; b has to be
    // let go by "next" before "other" can have it.
    EXPECT_FALSE(a.connect(kOther, &b)) << "a second link to one target";
    EXPECT_TRUE(b.connect(kPrevious, &a));

    // Re-pointing a's "next" from b to c unlinks b's link back to a.
    EXPECT_TRUE(a.connect(kNext, &c));
    EXPECT_EQ(a.findConnection(kNext)->m_node, &c);
    // Only the link is dropped: b keeps its "previous" connection, now with no target.
    EXPECT_EQ(b.findConnection(kPrevious)->m_node, nullptr);
    EXPECT_TRUE(a.connect(kOther, &b)) << "b is free again";
}

TEST(QK_GM_FlowNode, ConnectionOperationsResolveByName)
{
    // The call count covers the three operations made on the connection, so a wired row expects 3
    // and the others 0.
    struct Row
    {
        const char* name;
        bool hasConnection;
        bool hasTarget;
        bool targetAnswer;
        bool expectedAnswer;
        EFlowNodeStatus expectedStatus;
        size_t expectedCalls;
    };
    const Row rows[] = {
        {"no connection of that name", false, false, true, false, EFlowNodeStatus_NA, 0},
        {"a connection never wired", true, false, true, true, EFlowNodeStatus_NA, 0},
        {"a wired connection answers as its target", true, true, false, false, EFlowNodeStatus_Prepare, 3},
        {"a wired connection answers as its target (true)", true, true, true, true, EFlowNodeStatus_PrepareReady, 3},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Log log;
        ScriptedNode node("node", log), target("target", log);
        target.m_answer = row.targetAnswer;
        // The status is set beforehand and stays put through the calls, so it can be compared
        // after them.
        target.m_status = row.expectedStatus;
        if (row.hasConnection)
            node.addConnection(kNext);
        if (row.hasTarget)
            node.connect(kNext, &target);
        // The expected answers are read from the target itself, as a wired connection should
        // repeat them. With PrepareReady that is ready, but neither active nor ready for prepare.
        const bool ready = target.isReady(), active = target.isActive(), forPrepare = target.isReadyForPrepare();

        EXPECT_EQ(node.prepareConnection(kNext), row.expectedAnswer);
        EXPECT_EQ(node.unprepareConnection(kNext), row.expectedAnswer);
        EXPECT_EQ(node.activateConnection(kNext, 1, &node), row.expectedAnswer);
        // The target has no connections of its own, so its base calls reach nobody and add nothing
        // to the three entries.
        EXPECT_EQ(log.size(), row.expectedCalls);
        EXPECT_EQ(node.getConnectionStatus(kNext), row.hasTarget ? row.expectedStatus : EFlowNodeStatus_NA);
        // Without a target the answer depends on whether the name exists: a connection never wired
        // says yes to all three questions, a missing one says no. Their status is NA in both
        // cases, so it can't tell them apart.
        const bool query = row.hasTarget ? true : row.hasConnection;
        EXPECT_EQ(node.isConnectionReady(kNext), row.hasTarget ? ready : query);
        EXPECT_EQ(node.isConnectionActive(kNext), row.hasTarget ? active : query);
        EXPECT_EQ(node.isConnectionReadyForPrepare(kNext), row.hasTarget ? forPrepare : query);
    }
}

TEST(QK_GM_FlowNode, ActivationPreparesAutoNeighboursAndRemembersTheWayBack)
{
    Log log;
    ScriptedNode node("node", log), from("from", log), manual("manual", log);
    node.addConnection(kPrevious);
    node.addConnection(kNext);
    node.connect(kPrevious, &from);
    node.connect(kNext, &manual);
    // Two neighbours in the same state differ in this flag alone, so the log shows what it does.
    manual.setAutoPrepare(0);
    node.m_activeAtStart = 1;

    // The qualified call runs the base version directly and keeps the node's own logging out of
    // the comparison. Switching off answers true but prepares nothing, and m_activeAtStart stays
    // set.
    EXPECT_TRUE(node.QK_GM_FlowNode::activate(0, &from));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(node.m_activeAtStart, 1);
    node.QK_GM_FlowNode::activate(1, &from);
    EXPECT_EQ(log, (Log{"from:prepare"})) << "only the auto-prepared neighbour";
    EXPECT_EQ(node.m_activeAtStart, 0);
    ASSERT_TRUE(node.hasBackConnection());
    // The way back is found from the node passed to activate(): `from` is the target of
    // "previous", so that connection is remembered.
    EXPECT_EQ(node.getBackConnection()->m_node, &from);

    // The way back is taken only once its target is ready.
    log.clear();
    // `from` was asked to prepare but its scripted status is still InitReady, so the way back is
    // refused, yet it stays remembered for the second try.
    EXPECT_FALSE(node.activateBackConnection());
    from.m_status = EFlowNodeStatus_PrepareReady;
    EXPECT_TRUE(node.isBackConnectionReady());
    EXPECT_TRUE(node.activateBackConnection());
    EXPECT_EQ(log, (Log{"from:activate"}));
    // Taking the way back uses it up, so a further call has nothing to activate and answers false.
    EXPECT_FALSE(node.hasBackConnection());
    EXPECT_FALSE(node.activateBackConnection());

    // Unpreparing with propagation reaches auto-prepared neighbours that are
    // not active; without it, nothing.
    log.clear();
    node.QK_GM_FlowNode::unprepare(0);
    EXPECT_TRUE(log.empty());
    node.QK_GM_FlowNode::unprepare(1);
    // `from` is PrepareReady at this point and gets the request; `manual` does not, as it isn't
    // auto-prepared.
    EXPECT_EQ(log, (Log{"from:unprepare"}));
    // Now `from` counts as in use, and the same call must leave it alone.
    from.m_status = EFlowNodeStatus_Active;
    log.clear();
    node.QK_GM_FlowNode::unprepare(1);
    EXPECT_TRUE(log.empty());

    // A node with no auto-prepared neighbour prepares nothing.
    ScriptedNode lone("lone", log);
    lone.addConnection(kNext);
    lone.connect(kNext, &manual);
    log.clear();
    lone.QK_GM_FlowNode::activate(1, nullptr);
    EXPECT_TRUE(log.empty());
}

// A choice that takes the connections the test names.
class NamedChoice : public QK_GM_FlowNodeChoice
{
public:
    NamedChoice() : QK_GM_FlowNodeChoice("choice", nullptr) {}
    bool prepare() override
    {
        // The choice is made anew each time and has to be complete before the base prepare, which
        // passes the request on to the chosen connections. Without the clear, names from an
        // earlier call would stay chosen.
        m_chosenConnections.clear();
        for (const StringID& name : m_names)
            choose(name);
        return QK_GM_FlowNodeChoice::prepare();
    }
    // While this is empty nothing is chosen, and the status is taken from all the targets.
    std::vector<StringID> m_names;
};

TEST(QK_GM_FlowNodeChoice, StatusIsTheLowestOfTheChosenElseOfAllTargets)
{
    Log log;
    NamedChoice choice;
    // Max is the result when there is no target to compare, both with no connection at all and
    // with one that leads nowhere.
    EXPECT_EQ(choice.getStatus(), EFlowNodeStatus_Max) << "nothing to look at";
    choice.addConnection(kNext);
    EXPECT_EQ(choice.getStatus(), EFlowNodeStatus_Max) << "no target yet";
    ScriptedNode ready("ready", log), preparing("preparing", log);
    ready.m_status = EFlowNodeStatus_PrepareReady;
    preparing.m_status = EFlowNodeStatus_Prepare;
    choice.addConnection(kOther);
    choice.connect(kNext, &ready);
    choice.connect(kOther, &preparing);

    EXPECT_EQ(choice.getStatus(), EFlowNodeStatus_Prepare) << "every target counts while nothing is chosen";
    EXPECT_FALSE(choice.isReady());
    // Choosing "next" alone takes the slower target out of the reckoning: the status goes from
    // Prepare, the lower of the two, up to PrepareReady, though neither target has changed.
    choice.m_names = {kNext};
    choice.prepare();
    EXPECT_EQ(log, (Log{"ready:prepare"}));
    EXPECT_EQ(choice.getStatus(), EFlowNodeStatus_PrepareReady);
    EXPECT_TRUE(choice.isReady());

    log.clear();
    // Set by hand so that the check below can see activation clear it.
    choice.m_activeAtStart = 1;
    choice.activate(1, nullptr);
    EXPECT_EQ(log, (Log{"ready:activate"}));
    EXPECT_EQ(choice.m_activeAtStart, 0);
    log.clear();
    choice.unprepare(0);
    EXPECT_EQ(log, (Log{"ready:unprepare"})) << "whatever propagate says";
    // Ending the choice forgets what was chosen, so both targets count again and the status falls
    // back to Prepare.
    choice.terminate();
    EXPECT_EQ(choice.m_chosenConnections.size(), 0u);
    EXPECT_EQ(choice.getStatus(), EFlowNodeStatus_Prepare);
}

TEST(QK_GM_FlowNodeScreen, StatusFromTheScreensAndTheModulesStatus)
{
    constexpr EFlowNodeStatus NA = EFlowNodeStatus_NA;
    // The node's status depends on three things: the screen's status, the module's status, and
    // whether the screen is attached to the node's own module.
    struct Row
    {
        EGSStatus screen;
        EGMStatus module;
        bool attached;
        EFlowNodeStatus expected;
    };
    // NA marks pairs that don't fit together, such as a screen in Enter while its module is still
    // in Prepare. Attachment can decide by itself: with the screen in Prepare and the module in
    // Init, an attached screen gives NA and one attached elsewhere gives InitReady.
    const Row rows[] = {
        {EGSStatus_Init, EGMStatus_NA, true, EFlowNodeStatus_Init},
        {EGSStatus_InitReady, EGMStatus_Active, false, EFlowNodeStatus_InitReady},
        {EGSStatus_Prepare, EGMStatus_Init, true, NA},
        {EGSStatus_Prepare, EGMStatus_InitReady, true, EFlowNodeStatus_Prepare},
        {EGSStatus_Prepare, EGMStatus_Init, false, EFlowNodeStatus_InitReady},
        {EGSStatus_Prepare, EGMStatus_Unprepare, false, EFlowNodeStatus_InitReady},
        {EGSStatus_Prepare, EGMStatus_Prepare, false, EFlowNodeStatus_PrepareReady},
        {EGSStatus_Prepare, EGMStatus_Active, false, NA},
        {EGSStatus_PrepareReady, EGMStatus_InitReady, true, NA},
        {EGSStatus_PrepareReady, EGMStatus_Prepare, true, EFlowNodeStatus_PrepareReady},
        {EGSStatus_PrepareReady, EGMStatus_Prepare, false, EFlowNodeStatus_PrepareReady},
        {EGSStatus_PrepareReady, EGMStatus_PrepareReady, false, NA},
        {EGSStatus_Enter, EGMStatus_Prepare, true, NA},
        {EGSStatus_Enter, EGMStatus_PrepareReady, false, EFlowNodeStatus_Active},
        {EGSStatus_Active, EGMStatus_Active, true, EFlowNodeStatus_Active},
        {EGSStatus_Leave, EGMStatus_Active, true, EFlowNodeStatus_Active},
        {EGSStatus_Leave, EGMStatus_InitReady, true, NA},
        {EGSStatus_Unprepare, EGMStatus_NA, true, EFlowNodeStatus_Unprepare},
        {EGSStatus_CustomEnter_Start, EGMStatus_PrepareReady, true, EFlowNodeStatus_Active},
        {EGSStatus(7), EGMStatus_Active, true, EFlowNodeStatus_Active},
        {EGSStatus_CustomActive_End, EGMStatus_Prepare, true, NA},
        {EGSStatus_CustomLeave_End, EGMStatus_Active, false, EFlowNodeStatus_Active},
        {EGSStatus_None, EGMStatus_Active, true, NA},
        {EGSStatus_Specific, EGMStatus_Active, true, NA},
    };
    // The second module is there so that an unattached row has a real module to point at, not a
    // null one.
    QK_GameModule module, other;
    auto* screen = new (MemoryId::mId_GameplayMisc) QK_GameScreen();
    QK_GM_FlowNodeScreen node("node", &module, screen);
    EXPECT_NE(node.findConnection(kNext), nullptr) << "the screen names the node's connections";
    EXPECT_NE(node.findConnection(kPrevious), nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "screen " << u32(row.screen) << ", module " << u32(row.module)
                                        << (row.attached ? ", attached" : ""));
        // The statuses are written directly, which allows pairs that a running game might not pass
        // through.
        screen->m_status = row.screen;
        module.m_status = row.module;
        screen->m_currentGMAttach.m_gameModule = row.attached ? &module : &other;
        EXPECT_EQ(node.getStatus(), row.expected);
    }
    // With neither module nor screen the node must still answer: NA for its status, not ready, and
    // no objection to messages.
    QK_GM_FlowNodeScreen orphan("orphan", nullptr, nullptr);
    EXPECT_EQ(orphan.getStatus(), EFlowNodeStatus_NA);
    EXPECT_FALSE(orphan.isReady());
    EXPECT_TRUE(orphan.canDisplayTRCMessages());
    // The last row leaves the screen attached to a local module and in an odd status. Both are put
    // back before the node and the modules go out of scope.
    screen->m_currentGMAttach.clear();
    screen->m_status = EGSStatus_InitReady;
}

// Gives each test a new manager with four modules in their slots. The owner is a separate module
// that sits in no slot, so a test can change its status without touching a possible target.
class ModuleNodeTest : public testing::Test
{
public:
    void SetUp() override
    {
        QK_GameModulesManager::create();
        m_manager = QK_GameModulesManager::getptr();
        for (EGameModule slot : {EGameModule_MainMenu, EGameModule_Recap, EGameModule_GP_Classic, EGameModule_GP_Sweat})
        {
            auto* module = new (MemoryId::mId_GameplayMisc) QK_GameModule();
            module->getStartupConfig(2);
            // InitReady is the state from which a module can be asked to prepare, as the tests
            // below do.
            module->m_status = EGMStatus_InitReady;
            m_manager->setGameModule(slot, module);
        }
        // An active owner is the normal case here: with any other status in the table below, the
        // target's own status has no say.
        m_owner.m_status = EGMStatus_Active;
    }
    void TearDown() override { QK_GameModulesManager::destroy(); }
    QK_GameModule* module(EGameModule slot) const { return m_manager->getGameModule(slot); }

    QK_GameModulesManager* m_manager = nullptr;
    QK_GameModule m_owner;
};

TEST_F(ModuleNodeTest, StatusFromTheOwnerAndTheTargetModule)
{
    struct Row
    {
        EGMStatus owner;
        EGameModule target;
        EGMStatus targetStatus;
        bool secondActive;
        EFlowNodeStatus expected;
    };
    // The owner comes first: in NA, Init, InitReady or Unprepare it gives InitReady, and in
    // Prepare or PrepareReady it gives PrepareReady, even for a target in NA. Once the owner is
    // active the target's status is passed on, except when a second module is still active.
    const Row rows[] = {
        {EGMStatus_NA, EGameModule_Recap, EGMStatus_Active, false, EFlowNodeStatus_InitReady},
        {EGMStatus_Init, EGameModule_Recap, EGMStatus_Active, false, EFlowNodeStatus_InitReady},
        {EGMStatus_InitReady, EGameModule_Recap, EGMStatus_Active, false, EFlowNodeStatus_InitReady},
        {EGMStatus_Unprepare, EGameModule_Recap, EGMStatus_Active, false, EFlowNodeStatus_InitReady},
        {EGMStatus_Prepare, EGameModule_Recap, EGMStatus_NA, false, EFlowNodeStatus_PrepareReady},
        {EGMStatus_PrepareReady, EGameModule_Recap, EGMStatus_NA, false, EFlowNodeStatus_PrepareReady},
        {EGMStatus_Active, EGameModule_Max, EGMStatus_Active, false, EFlowNodeStatus_NA},
        {EGMStatus_Active, EGameModule_Recap, EGMStatus_Init, false, EFlowNodeStatus_Init},
        {EGMStatus_Active, EGameModule_Recap, EGMStatus_InitReady, false, EFlowNodeStatus_InitReady},
        {EGMStatus_Active, EGameModule_Recap, EGMStatus_Prepare, false, EFlowNodeStatus_Prepare},
        {EGMStatus_Active, EGameModule_Recap, EGMStatus_PrepareReady, false, EFlowNodeStatus_PrepareReady},
        {EGMStatus_Active, EGameModule_Recap, EGMStatus_PrepareReady, true, EFlowNodeStatus_Prepare},
        {EGMStatus_Active, EGameModule_Recap, EGMStatus_Active, false, EFlowNodeStatus_Active},
        {EGMStatus_Active, EGameModule_Recap, EGMStatus_Unprepare, false, EFlowNodeStatus_Unprepare},
        {EGMStatus_Active, EGameModule_Recap, EGMStatus_NA, false, EFlowNodeStatus_NA},
        {EGMStatus_Active, EGameModule_QKTV, EGMStatus_NA, false, EFlowNodeStatus_NA},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "owner " << u32(row.owner) << ", target " << u32(row.target) << " in "
                                        << u32(row.targetStatus));
        m_owner.m_status = row.owner;
        // Not all targets in the table have a module: Max is no real slot, and the fixture puts
        // nothing in QKTV.
        if (QK_GameModule* target = module(row.target))
            target->m_status = row.targetStatus;
        // Two modules active besides: the one being left and another.
        module(EGameModule_MainMenu)->m_status = EGMStatus_Active;
        // With this one active besides the main menu, a target in PrepareReady is reported as
        // Prepare, so the node isn't ready until one of the two has gone. With the main menu alone
        // it is PrepareReady.
        module(EGameModule_GP_Sweat)->m_status = row.secondActive ? EGMStatus_Active : EGMStatus_InitReady;
        // A new node for each row, so nothing remembered from the row before can affect the
        // answer.
        QK_GM_FlowNodeModule node("node", &m_owner, row.target, 0, 0);
        EXPECT_EQ(node.getStatus(), row.expected);
        EXPECT_EQ(node.isReady(), row.expected == EFlowNodeStatus_PrepareReady);
    }
    QK_GM_FlowNodeModule orphan("orphan", nullptr, EGameModule_Recap, 0, 0);
    EXPECT_EQ(orphan.getStatus(), EFlowNodeStatus_NA);
}

TEST_F(ModuleNodeTest, ModuleNodesAskTheManagerToMoveBetweenModules)
{
    QK_GameModule* recap = module(EGameModule_Recap);
    QK_GM_FlowNodeModule node("toRecap", &m_owner, EGameModule_Recap, 2, 1);
    EXPECT_TRUE(node.validate());
    // The node passes its startup config along: the 2 given to its constructor turns up as the
    // module's current config.
    node.prepare();
    EXPECT_EQ(recap->getStatus(), EGMStatus_Prepare);
    EXPECT_EQ(recap->m_currentStartupConfig, 2);
    EXPECT_EQ(node.m_prepared, 1);

    // Nothing in this test runs the module's loading, so the step from Prepare to PrepareReady is
    // made by hand.
    recap->m_status = EGMStatus_PrepareReady;
    // The manager needs a current, active module to move away from before the node can switch to
    // Recap.
    m_manager->m_currentGameModule = EGameModule_MainMenu;
    module(EGameModule_MainMenu)->m_status = EGMStatus_Active;
    node.activate(1, nullptr);
    EXPECT_EQ(m_manager->getCurrentGameModule(), EGameModule_Recap);
    EXPECT_EQ(recap->getStatus(), EGMStatus_Active);

    // The current module is never unprepared by the node.
    node.unprepare(0);
    // Recap became current in the step before, so the request is ignored as a whole: the module
    // stays active and the node still counts it as prepared.
    EXPECT_EQ(node.m_prepared, 1);
    EXPECT_EQ(recap->getStatus(), EGMStatus_Active);
    // Another one is, once PrepareReady (or when forced, above InitReady).
    QK_GM_FlowNodeModule sweat("toSweat", &m_owner, EGameModule_GP_Sweat, 0, 0);
    // This node never prepared anything itself, so the flag is set by hand to get unprepare() to
    // look at the module.
    sweat.m_prepared = 1;
    module(EGameModule_GP_Sweat)->m_status = EGMStatus_Prepare;
    sweat.unprepare(0);
    EXPECT_EQ(module(EGameModule_GP_Sweat)->getStatus(), EGMStatus_Prepare) << "auto-prepared: not forced";
    // The flag is cleared even though the module was left in Prepare, so it has to be set again
    // before the next attempt.
    EXPECT_EQ(sweat.m_prepared, 0);
    sweat.m_prepared = 1;
    // Turning auto-prepare off is what forces the call: the module is still in Prepare, above
    // InitReady but short of PrepareReady, and is now unprepared.
    sweat.setAutoPrepare(0);
    sweat.unprepare(0);
    EXPECT_EQ(module(EGameModule_GP_Sweat)->getStatus(), EGMStatus_Unprepare) << "forced";

    sweat.clear();
    // Max means no target, and for a plain module node that is enough to fail validation.
    EXPECT_EQ(sweat.m_module, EGameModule_Max);
    EXPECT_FALSE(sweat.validate());
    // The target is fine here; the negative startup config alone makes the node invalid.
    EXPECT_FALSE(QK_GM_FlowNodeModule("bad", &m_owner, EGameModule_Recap, -1, 0).validate());
}

TEST_F(ModuleNodeTest, TheGameplayNodeTargetsTheChosenGameplayModule)
{
    // The game manager is not passed to the node, but it holds the chosen gameplay module and has
    // to be there when the node prepares.
    QK_GameManager game;
    game.setCurrentGameplayModule(EGameModule_GP_Sweat);
    QK_GM_FlowNodeGPModule node("gameplay", &m_owner, 2);
    EXPECT_EQ(node.m_module, EGameModule_Max);
    EXPECT_EQ(node.m_applyConfigOnActivation, 2);
    // Unlike a plain module node, this one is valid with Max as its target, since the real one is
    // filled in later.
    EXPECT_TRUE(node.validate());
    node.prepare();
    // The target is looked up during prepare(), so a choice made after the node was built still
    // counts.
    EXPECT_EQ(node.m_module, EGameModule_GP_Sweat);
    EXPECT_EQ(module(EGameModule_GP_Sweat)->getStatus(), EGMStatus_Prepare);
    // The other gameplay module stays as it was: the request went to the chosen one alone.
    EXPECT_EQ(module(EGameModule_GP_Classic)->getStatus(), EGMStatus_InitReady);
}

} // namespace
