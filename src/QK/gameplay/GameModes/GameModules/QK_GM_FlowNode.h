#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/InputTypes.h"

namespace QAN
{

class Event;
class QK_GameModule;
class QK_GM_FlowNode;

enum EFlowNodeStatus : u32
{
    EFlowNodeStatus_NA = 0,
    EFlowNodeStatus_Init = 1,
    EFlowNodeStatus_InitReady = 2,
    EFlowNodeStatus_Prepare = 3,
    EFlowNodeStatus_PrepareReady = 4,
    EFlowNodeStatus_Active = 5,
    EFlowNodeStatus_Unprepare = 6,
    EFlowNodeStatus_Max = 7,
};

// A named, directed edge of a module's flow; the target stays null until the
// module wires it.
struct QK_GM_FlowConnection
{
    StringID m_name;
    QK_GM_FlowNode* m_node = nullptr;
};

// A node of a game module's flow: something that can be prepared ahead and
// then activated. Nodes are joined by named connections; a node remembers
// the connection that leads back to the node it was entered from.
//
// Every operation on a connection by name resolves alike: no connection of
// that name answers false (status NA) and does nothing; a connection without
// a target answers true (status NA) and does nothing; otherwise the target
// answers.
class QK_GM_FlowNode : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GM_FlowNode, IRTTIObject)

public:
    QK_GM_FlowNode(const char* name, QK_GameModule* owner);
    ~QK_GM_FlowNode() override;
    QK_GM_FlowNode(const QK_GM_FlowNode&) = delete;
    QK_GM_FlowNode& operator=(const QK_GM_FlowNode&) = delete;

    virtual bool validate() { return true; }
    virtual bool init() { return true; }
    virtual bool prepare() { return true; }
    // On: no longer active at start, the auto-prepared neighbours prepared,
    // and the connection back to `from` remembered.
    virtual bool activate(int on, QK_GM_FlowNode* from);
    // 1 when the node had work this frame.
    virtual int update(f32 /*dt*/) { return 0; }
    // With `propagate`, the auto-prepared neighbours that are not active are
    // unprepared (without going further).
    virtual bool unprepare(int propagate);
    virtual bool terminate() { return true; }
    virtual EFlowNodeStatus getStatus() const { return EFlowNodeStatus_NA; }
    virtual bool isReadyForPrepare() const { return true; }
    virtual bool isReady() const { return true; }
    virtual bool isActive() const { return true; }
    virtual void clear() { clearConnections(); }
    virtual int processEvent(Event* /*event*/) { return 0; }
    virtual int receiveInput(const QK_PlayerId& /*player*/, PadType /*padType*/, f32 /*value*/,
                             const StringID& /*action*/)
    {
        return 0;
    }
    virtual bool canDisplayTRCMessages() const { return true; }

    // ---- connections
    // False when one of that name exists.
    bool addConnection(const StringID& name);
    // False for this node itself, for a node another connection already
    // targets, or for an unknown name. A connection that had a target first
    // unlinks that target's own connection back to this node.
    bool connect(const StringID& name, QK_GM_FlowNode* node);
    // The first connection targeting `node` loses its target.
    void unlinkConnection(QK_GM_FlowNode* node);
    QK_GM_FlowConnection* findConnection(const StringID& name);
    const QK_GM_FlowConnection* findConnection(const StringID& name) const;
    s32 findConnectionIdx(const StringID& name) const;
    void clearConnections();
    u32 getConnectionCount() const { return m_connections.size(); }
    const QK_GM_FlowConnection& getConnectionAt(u32 index) const { return m_connections[index]; }

    bool prepareConnection(const StringID& name);
    bool unprepareConnection(const StringID& name);
    bool activateConnection(const StringID& name, int on, QK_GM_FlowNode* from);
    EFlowNodeStatus getConnectionStatus(const StringID& name) const;
    bool isConnectionReadyForPrepare(const StringID& name) const;
    bool isConnectionReady(const StringID& name) const;
    bool isConnectionActive(const StringID& name) const;

    // ---- the way back
    bool hasBackConnection() const { return m_backConnection != nullptr; }
    bool isBackConnectionReady() const;
    // False without a ready back target; else the target is activated and
    // the way back forgotten.
    bool activateBackConnection();
    void clearBackConnection() { m_backConnection = nullptr; }
    const QK_GM_FlowConnection* getBackConnection() const { return m_backConnection; }

    void setAutoPrepare(int autoPrepare) { m_autoPrepare = autoPrepare; }
    QK_GameModule* getOwner() const { return m_owner; }
    const String8& getName() const { return m_name; }

    String8 m_name;
    QK_GameModule* m_owner;
    int m_activeAtStart = 0;
    int m_autoPrepare = 1;
    vector<QK_GM_FlowConnection> m_connections;
    QK_GM_FlowConnection* m_backConnection = nullptr;
};

} // namespace QAN
