/*
 * Owns a graph of flow nodes and moves it through the module's states. Requests such as prepare,
 * activate and unprepare change the status and pass the request to the nodes; update then polls
 * the nodes each frame and completes the step once they have caught up. The status is shared with
 * the nodes, which read it to work out their own, so it is set before they are called. A prepare
 * that comes at a busy time is stored and replayed on the return to InitReady.
 */
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

QK_GameModule::~QK_GameModule()
{
    destroy();
}

// ---------------------------------------------------------------- graph

void QK_GameModule::initFlowNodes(u32 count)
{
    clearFlowNodes();
    m_flowNodes.resize(count);
    for (QK_GM_FlowNode*& node : m_flowNodes)
        node = nullptr;
}

bool QK_GameModule::setFlowNode(u32 index, QK_GM_FlowNode* node)
{
    if (index >= m_flowNodes.size())
        return false;
    // The module owns its nodes, so a replaced one is deleted. Setting the same node again must
    // not delete it, hence the second test.
    if (QK_GM_FlowNode* old = m_flowNodes[index]; old && old != node)
    {
        old->clear();
        deleteCategory(old);
    }
    m_flowNodes[index] = node;
    return true;
}

QK_GM_FlowNode* QK_GameModule::getFlowNode(u32 index) const
{
    return index < m_flowNodes.size() ? m_flowNodes[index] : nullptr;
}

void QK_GameModule::connectFlowNodes(u32 from, u32 to, EGMFlowConnectionType type, const char* name,
                                     const char* backName)
{
    QK_GM_FlowNode* source = getFlowNode(from);
    QK_GM_FlowNode* target = getFlowNode(to);
    if (!source || !target)
        return;
    // connect only fills a connection that already exists, so both nodes need their names added
    // before they are joined.
    source->connect(StringID(name), target);
    if (type == EGMFlowConnection_TwoWays)
        target->connect(StringID(backName), source);
}

void QK_GameModule::connectFlowNodes(const ConnectionDesc* table, u32 count)
{
    // A row with a null back name joins one way only; "previous" is then passed along but never
    // read. A null table does nothing.
    for (u32 i = 0; table && i < count; ++i)
        connectFlowNodes(table[i].m_from, table[i].m_to, table[i].m_back ? EGMFlowConnection_TwoWays : EGMFlowConnection_OneWay,
                         table[i].m_name, table[i].m_back ? table[i].m_back : "previous");
}

QK_GameModuleStartupConfig& QK_GameModule::getStartupConfig(s32 index)
{
    const u32 wanted = index < 0 ? 0u : u32(index);
    // Index 2 on an empty list appends three configurations and answers the last. A negative index
    // answers the first. The reference holds only until the list grows again.
    while (m_startupConfigs.size() <= wanted)
        m_startupConfigs.push_back(QK_GameModuleStartupConfig());
    return m_startupConfigs[wanted];
}

void QK_GameModule::clearFlowNodes()
{
    for (QK_GM_FlowNode* node : m_flowNodes)
    {
        if (!node)
            continue;
        node->clear();
        deleteCategory(node);
    }
    m_flowNodes.clear();
}

void QK_GameModule::validateNodesFlow()
{
    for (QK_GM_FlowNode* node : m_flowNodes)
        if (node)
            node->validate();
}

void QK_GameModule::applyStartupConfig(s32 config)
{
    // With -1 the nodes keep the start flags they have.
    if (config == -1)
        return;
    m_currentStartupConfig = config;
    const QK_GameModuleStartupConfig& startup = getStartupConfig(config);
    for (u32 i = 0; i < m_flowNodes.size(); ++i)
        if (QK_GM_FlowNode* node = m_flowNodes[i])
            node->m_activeAtStart = startup.hasNode(i) ? 1 : 0;
}

// ---------------------------------------------------------------- life cycle

void QK_GameModule::init()
{
    // The graph has to be built before it can be validated or initialised. The module stays in
    // Init until update finds each node ready.
    setupNodesFlow();
    validateNodesFlow();
    m_status = EGMStatus_Init;
    for (QK_GM_FlowNode* node : m_flowNodes)
        if (node)
            node->init();
}

void QK_GameModule::prepare(int config)
{
    // Already prepared with this configuration, so there is nothing to redo. Another configuration
    // is stored below instead.
    if (m_status == EGMStatus_PrepareReady && config == m_currentStartupConfig)
        return;
    if (m_status != EGMStatus_InitReady)
    {
        // The latest request wins; it runs once the module is idle.
        m_pendingStartupConfig = config;
        return;
    }
    m_status = EGMStatus_Prepare;
    applyStartupConfig(config);
    for (QK_GM_FlowNode* node : m_flowNodes)
        if (node && node->m_activeAtStart)
            node->prepare();
}

void QK_GameModule::preparePending()
{
    if (m_pendingStartupConfig == -1)
        return;
    // The stored value is cleared first, because prepare may store a new request and that one must
    // survive.
    const s32 pending = m_pendingStartupConfig;
    m_pendingStartupConfig = -1;
    prepare(pending);
}

void QK_GameModule::unprepare()
{
    // Only a module in Prepare, PrepareReady or Active has something to release, and a release
    // under way is not started twice.
    if (m_status < EGMStatus_Prepare || m_status == EGMStatus_Unprepare)
        return;
    m_status = EGMStatus_Unprepare;
    for (QK_GM_FlowNode* node : m_flowNodes)
        if (node)
            node->unprepare(1);
}

void QK_GameModule::terminate()
{
    m_status = EGMStatus_InitReady;
    for (QK_GM_FlowNode* node : m_flowNodes)
        if (node)
            node->terminate();
    // Last, because a replayed prepare needs the InitReady status, and nodes terminated after it
    // would lose their preparation.
    preparePending();
}

void QK_GameModule::activate(int on)
{
    if (on)
    {
        // Set before the loop because nodes read it: a module node claims PrepareReady while its
        // owner is preparing and looks at its real target only once the owner is Active.
        m_status = EGMStatus_Active;
        for (QK_GM_FlowNode* node : m_flowNodes)
        {
            if (!node)
                continue;
            if (node->m_activeAtStart)
            {
                if (node->isReady())
                {
                    node->clearBackConnection();
                    node->activate(1, nullptr);
                }
                else
                {
                    // Activated by a later update once ready.
                    node->prepare();
                }
            }
            else if (node->isReady())
            {
                // Prepared but not part of the start, so it is released, without touching its
                // neighbours.
                node->unprepare(0);
            }
        }
        return;
    }
    if (m_status != EGMStatus_Active)
        return;
    // The module stays Active until nothing runs any more (see update).
    for (QK_GM_FlowNode* node : m_flowNodes)
        if (node && node->isActive())
            node->activate(0, nullptr);
}

EGMStatus QK_GameModule::update(f32 dt)
{
    if (m_status == EGMStatus_NA)
        return m_status;
    // Stays true only while each node checked so far has reached its goal. One that has not turns
    // it off for this frame, but the nodes after it are still updated. An empty graph passes at
    // once.
    bool waiting = m_status == EGMStatus_Init || m_status == EGMStatus_Prepare || m_status == EGMStatus_Unprepare;
    bool hadWork = false;
    for (QK_GM_FlowNode* node : m_flowNodes)
    {
        if (!node)
            continue;
        // Catches start nodes that were not ready in activate. The flag keeps other ready nodes
        // from starting by themselves.
        if (m_status == EGMStatus_Active && node->m_activeAtStart && !node->isActive() && node->isReady())
            node->activate(1, nullptr);
        if (node->update(dt))
            hadWork = true;
        if (!waiting)
            continue;
        const EFlowNodeStatus status = node->getStatus();
        // In Prepare, only start nodes count: one at Prepare (3) holds the module back, while a
        // node outside the start passes at any status. Unprepare wants exactly InitReady, since
        // higher values mean the node has not let go yet.
        if (m_status == EGMStatus_Init)
            waiting = status >= EFlowNodeStatus_InitReady;
        else if (m_status == EGMStatus_Prepare)
            waiting = !node->m_activeAtStart || status >= EFlowNodeStatus_PrepareReady;
        else
            waiting = status == EFlowNodeStatus_InitReady;
    }
    // An Active module ends when no node had work this frame, which is also how switching off
    // completes after the screens have left.
    if (!hadWork && m_status == EGMStatus_Active)
    {
        m_status = EGMStatus_InitReady;
        preparePending();
    }
    if (waiting)
    {
        if (m_status == EGMStatus_Init || m_status == EGMStatus_Unprepare)
        {
            m_status = EGMStatus_InitReady;
            preparePending();
        }
        else if (m_status == EGMStatus_Prepare)
        {
            m_status = EGMStatus_PrepareReady;
        }
    }
    return m_status;
}

void QK_GameModule::bindEvent(EventBroadcaster* from, u32 crc, IEventListener* listener, bool on)
{
    if (!from)
        return;
    if (on)
        from->registerEvent(crc, listener);
    else
        from->unregisterEvent(crc, listener);
}

void QK_GameModule::listenToManagerEvents(const u32* classes, u32 count, bool on, int& registered)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // Returning before the flag changes lets a call made without a manager be repeated later.
    if (!modules || registered == (on ? 1 : 0))
        return;
    for (u32 i = 0; i < count; ++i)
        bindEvent(modules, classes[i], this, on);
    registered = on ? 1 : 0;
}

void QK_GameModule::onEvent(Event* event)
{
    for (QK_GM_FlowNode* node : m_flowNodes)
        if (node)
            node->processEvent(event);
}

void QK_GameModule::Receive(u32 controller, f32 value, const StringID& action)
{
    const QK_GameManager* manager = QK_GameManager::getptr();
    const InputAdapter* input = InputAdapter::getptr();
    if (!manager || !input)
        return;
    const QK_PlayerId player = manager->getPlayerId(u64(controller));
    const PadType padType = input->getPadType(controller);
    // Input is then offered to every node; a screen node takes it only while it is ready.
    if (player == PLAYER_NONE || padType == Pad_Invalid)
        return;
    for (QK_GM_FlowNode* node : m_flowNodes)
        if (node)
            node->receiveInput(player, padType, value, action);
}

bool QK_GameModule::canDisplayTRCMessages() const
{
    // Only active nodes have a say, and one refusal is enough.
    for (const QK_GM_FlowNode* node : m_flowNodes)
        if (node && node->isActive() && !node->canDisplayTRCMessages())
            return false;
    return true;
}

void QK_GameModule::unpauseAll()
{
    for (QK_GM_FlowNode* node : m_flowNodes)
        if (QK_GM_FlowNodeScreen* screenNode = DynamicCast<QK_GM_FlowNodeScreen>(node))
            if (QK_GameScreen* screen = screenNode->m_screen)
                screen->forcePause(0);
}

void QK_GameModule::destroy()
{
    // The stored request goes first, otherwise terminate would replay it on nodes about to be
    // deleted. The destructor may call this again, and then finds an empty graph.
    m_pendingStartupConfig = -1;
    terminate();
    clearFlowNodes();
}

} // namespace QAN
