/*
 * Keeps a node's named connections to other nodes and passes prepare, activate and status calls
 * along them. A name is added with addConnection before connect can give it a target, and each
 * entry is one direction, so a two-way link needs an entry on both nodes. A node activated from a
 * neighbour remembers its entry for that neighbour in m_backConnection, a pointer into
 * m_connections that must follow every change of the list.
 */
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"

namespace QAN
{

QK_GM_FlowNode::QK_GM_FlowNode(const char* name, QK_GameModule* owner) : m_name(name), m_owner(owner) {}

QK_GM_FlowNode::~QK_GM_FlowNode() = default;

bool QK_GM_FlowNode::activate(int on, QK_GM_FlowNode* from)
{
    if (!on)
        return true;
    m_activeAtStart = 0;
    for (QK_GM_FlowConnection& connection : m_connections)
        if (connection.m_node && connection.m_node->m_autoPrepare)
            connection.m_node->prepare();
    // The way back is this node's own entry leading to the caller. With no caller, or no entry for
    // it, the earlier way back stays.
    if (from)
        for (QK_GM_FlowConnection& connection : m_connections)
            if (connection.m_node == from)
            {
                m_backConnection = &connection;
                break;
            }
    return true;
}

bool QK_GM_FlowNode::unprepare(int propagate)
{
    if (!propagate)
        return true;
    // Releases the automatically prepared neighbours but spares an active one. Passing 0 ends the
    // walk after one step, so a two-way link doesn't send it back here.
    for (QK_GM_FlowConnection& connection : m_connections)
        if (connection.m_node && connection.m_node->m_autoPrepare && !connection.m_node->isActive())
            connection.m_node->unprepare(0);
    return true;
}

bool QK_GM_FlowNode::addConnection(const StringID& name)
{
    if (findConnection(name))
        return false;
    // The way back points into the list: keep it on its entry as the list grows.
    const s32 back = m_backConnection ? s32(m_backConnection - m_connections.data()) : -1;
    QK_GM_FlowConnection connection;
    connection.m_name = name;
    m_connections.push_back(connection);
    // push_back may move the entries, so a way back at index 1 is pointed at index 1 of the new
    // storage.
    if (back >= 0)
        m_backConnection = &m_connections[u32(back)];
    return true;
}

bool QK_GM_FlowNode::connect(const StringID& name, QK_GM_FlowNode* node)
{
    if (node == this)
        return false;
    // A node may sit under one name only, which lets activate and unlinkConnection stop at the
    // first match. A null node passes and clears the entry.
    for (const QK_GM_FlowConnection& connection : m_connections)
        if (node && connection.m_node == node)
            return false;
    QK_GM_FlowConnection* connection = findConnection(name);
    if (!connection)
        return false;
    // The old target drops its entry for this node, so no half of the replaced link remains.
    if (connection->m_node)
        connection->m_node->unlinkConnection(this);
    connection->m_node = node;
    return true;
}

void QK_GM_FlowNode::unlinkConnection(QK_GM_FlowNode* node)
{
    for (QK_GM_FlowConnection& connection : m_connections)
        if (connection.m_node == node)
        {
            connection.m_node = nullptr;
            return;
        }
}

QK_GM_FlowConnection* QK_GM_FlowNode::findConnection(const StringID& name)
{
    const s32 index = findConnectionIdx(name);
    return index < 0 ? nullptr : &m_connections[u32(index)];
}

const QK_GM_FlowConnection* QK_GM_FlowNode::findConnection(const StringID& name) const
{
    const s32 index = findConnectionIdx(name);
    return index < 0 ? nullptr : &m_connections[u32(index)];
}

s32 QK_GM_FlowNode::findConnectionIdx(const StringID& name) const
{
    for (u32 i = 0; i < m_connections.size(); ++i)
        if (m_connections[i].m_name == name)
            return s32(i);
    return -1;
}

void QK_GM_FlowNode::clearConnections()
{
    m_connections.clear();
    m_backConnection = nullptr;
}

bool QK_GM_FlowNode::prepareConnection(const StringID& name)
{
    const QK_GM_FlowConnection* connection = findConnection(name);
    if (!connection)
        return false;
    // An entry without a node counts as success, an unknown name as failure. The calls by name
    // below do the same, except getConnectionStatus, which gives EFlowNodeStatus_NA for both.
    return connection->m_node ? connection->m_node->prepare() : true;
}

bool QK_GM_FlowNode::unprepareConnection(const StringID& name)
{
    const QK_GM_FlowConnection* connection = findConnection(name);
    if (!connection)
        return false;
    return connection->m_node ? connection->m_node->unprepare(0) : true;
}

bool QK_GM_FlowNode::activateConnection(const StringID& name, int on, QK_GM_FlowNode* from)
{
    const QK_GM_FlowConnection* connection = findConnection(name);
    if (!connection)
        return false;
    return connection->m_node ? connection->m_node->activate(on, from) : true;
}

EFlowNodeStatus QK_GM_FlowNode::getConnectionStatus(const StringID& name) const
{
    const QK_GM_FlowConnection* connection = findConnection(name);
    return connection && connection->m_node ? connection->m_node->getStatus() : EFlowNodeStatus_NA;
}

bool QK_GM_FlowNode::isConnectionReadyForPrepare(const StringID& name) const
{
    const QK_GM_FlowConnection* connection = findConnection(name);
    if (!connection)
        return false;
    return connection->m_node ? connection->m_node->isReadyForPrepare() : true;
}

bool QK_GM_FlowNode::isConnectionReady(const StringID& name) const
{
    const QK_GM_FlowConnection* connection = findConnection(name);
    if (!connection)
        return false;
    return connection->m_node ? connection->m_node->isReady() : true;
}

bool QK_GM_FlowNode::isConnectionActive(const StringID& name) const
{
    const QK_GM_FlowConnection* connection = findConnection(name);
    if (!connection)
        return false;
    return connection->m_node ? connection->m_node->isActive() : true;
}

bool QK_GM_FlowNode::isBackConnectionReady() const
{
    // Unlike isConnectionReady, an entry without a node is not ready here, so
    // activateBackConnection can use the node unchecked.
    return m_backConnection && m_backConnection->m_node && m_backConnection->m_node->isReady();
}

bool QK_GM_FlowNode::activateBackConnection()
{
    if (!isBackConnectionReady())
        return false;
    // The null caller leaves the target's own way back unchanged, so it doesn't point forward to
    // this node. The way back is then used up: another call returns false until a neighbour
    // activates this node again.
    m_backConnection->m_node->activate(1, nullptr);
    m_backConnection = nullptr;
    return true;
}

} // namespace QAN
