/*
 * Passes prepare, activate and unprepare on to the targets of a chosen subset of the node's
 * connections, so the flow runs straight through it. The subset holds pointers into the node's own
 * connection list: choose fills it, the forwarding methods walk it, and terminate or clear empties
 * it.
 */
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeChoice.h"

namespace QAN
{

QK_GM_FlowNodeChoice::QK_GM_FlowNodeChoice(const char* name, QK_GameModule* owner) : QK_GM_FlowNode(name, owner) {}

bool QK_GM_FlowNodeChoice::choose(const StringID& name)
{
    QK_GM_FlowConnection* connection = findConnection(name);
    if (!connection)
        return false;
    // Choosing a connection twice still answers true but stores it once, so its target is not
    // activated twice.
    if (m_chosenConnections.find(connection) < 0)
        m_chosenConnections.push_back(connection);
    return true;
}

bool QK_GM_FlowNodeChoice::prepare()
{
    for (QK_GM_FlowConnection* connection : m_chosenConnections)
        if (connection->m_node)
            connection->m_node->prepare();
    return true;
}

bool QK_GM_FlowNodeChoice::activate(int on, QK_GM_FlowNode* from)
{
    if (!on)
        return true;
    m_activeAtStart = 0;
    // `from` is handed on unchanged, so the targets see the node the flow came from and not this
    // one.
    for (QK_GM_FlowConnection* connection : m_chosenConnections)
        if (connection->m_node)
            connection->m_node->activate(on, from);
    return true;
}

bool QK_GM_FlowNodeChoice::unprepare(int /*propagate*/)
{
    for (QK_GM_FlowConnection* connection : m_chosenConnections)
    {
        QK_GM_FlowNode* target = connection->m_node;
        if (target && target->m_autoPrepare && !target->isActive())
            target->unprepare(0);
    }
    return true;
}

bool QK_GM_FlowNodeChoice::terminate()
{
    m_chosenConnections.clear();
    return true;
}

void QK_GM_FlowNodeChoice::clear()
{
    // The choice points into the connection list that goes now.
    m_chosenConnections.clear();
    QK_GM_FlowNode::clear();
}

EFlowNodeStatus QK_GM_FlowNodeChoice::getStatus() const
{
    // Max lies above every real status, so the first target read replaces it. Targets at Active
    // (5) and Prepare (3) answer 3: the slowest one decides.
    EFlowNodeStatus lowest = EFlowNodeStatus_Max;
    if (m_chosenConnections.size() != 0)
    {
        for (const QK_GM_FlowConnection* connection : m_chosenConnections)
            if (connection->m_node && connection->m_node->getStatus() < lowest)
                lowest = connection->m_node->getStatus();
        return lowest;
    }
    for (const QK_GM_FlowConnection& connection : m_connections)
        if (connection.m_node && connection.m_node->getStatus() < lowest)
            lowest = connection.m_node->getStatus();
    return lowest;
}

} // namespace QAN
