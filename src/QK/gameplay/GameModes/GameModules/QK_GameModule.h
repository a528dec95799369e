#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModuleStartupConfig.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/String8.h"
#include "engine/events/Event.h"
#include "engine/zinput/IInputListener.h"

namespace QAN
{

class EventBroadcaster;
class QK_GM_FlowNode;
class StringID;

enum EGMStatus : u32
{
    EGMStatus_NA = 0,
    EGMStatus_Init = 1,
    EGMStatus_InitReady = 2,
    EGMStatus_Prepare = 3,
    EGMStatus_PrepareReady = 4,
    EGMStatus_Active = 5,
    EGMStatus_Unprepare = 6,
    EGMStatus_Max = 7,
};

// One self-contained part of the game, as a graph of flow nodes (screens,
// jumps to other modules, choices) joined by named connections. A startup
// configuration says which nodes are live when the module starts; the module
// drives them through initialisation, preparation, activation and shutdown.
// A prepare that reaches a busy module is kept (the latest wins) and replayed
// as soon as it is idle again. Concrete modules only build their graph in
// setupNodesFlow.
class QK_GameModule : public IRTTIObject, public IEventListener, public IInputListener
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule, IRTTIObject)

public:
    enum EGMFlowConnectionType : u32
    {
        EGMFlowConnection_OneWay = 0,
        EGMFlowConnection_TwoWays = 1,
    };

    QK_GameModule() = default;
    ~QK_GameModule() override;
    QK_GameModule(const QK_GameModule&) = delete;
    QK_GameModule& operator=(const QK_GameModule&) = delete;

    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void prepare(int config);
    virtual void unprepare();
    virtual void terminate();
    virtual void init();
    virtual void activate(int on);
    // Called each frame while the module is neither NA, InitReady nor
    // PrepareReady; answers the status.
    virtual EGMStatus update(f32 dt);
    void onEvent(Event* event) override;
    String8 getListenerName() const override { return String8("QK_GameModule"); }
    // Input reaches the nodes only from a controller that has a player and a
    // known pad type.
    void Receive(u32 controller, f32 value, const StringID& action) override;
    virtual void setupNodesFlow() {}

    EGMStatus getStatus() const { return m_status; }

    // ---- graph building
    void initFlowNodes(u32 count);
    // A node already in the slot is deleted; false out of range.
    bool setFlowNode(u32 index, QK_GM_FlowNode* node);
    QK_GM_FlowNode* getFlowNode(u32 index) const;
    u32 getFlowNodeCount() const { return m_flowNodes.size(); }
    // Nothing when either slot is out of range or empty.
    void connectFlowNodes(u32 from, u32 to, EGMFlowConnectionType type, const char* name, const char* backName);
    // One connection of a graph's table; a null back name makes it one-way.
    struct ConnectionDesc
    {
        u32 m_from;
        u32 m_to;
        const char* m_name;
        const char* m_back;
    };
    // Every connection of a table, in its order.
    void connectFlowNodes(const ConnectionDesc* table, u32 count);
    // `listener` hears, or stops hearing, `crc` from `from`; nothing without
    // a broadcaster.
    static void bindEvent(EventBroadcaster* from, u32 crc, IEventListener* listener, bool on);
    // The module hears, or stops hearing, each of `count` event classes from
    // the module manager; `registered` keeps it from doing either twice.
    void listenToManagerEvents(const u32* classes, u32 count, bool on, int& registered);
    // Empty configurations are appended until the index exists.
    QK_GameModuleStartupConfig& getStartupConfig(s32 index);

    void applyStartupConfig(s32 config);
    void validateNodesFlow();
    void preparePending();
    void clearPendingPrepare() { m_pendingStartupConfig = -1; }
    void clearFlowNodes();
    void unpauseAll();
    bool canDisplayTRCMessages() const;
    void destroy();

    EGMStatus m_status = EGMStatus_NA;
    vector<QK_GM_FlowNode*> m_flowNodes;
    int m_startingModule = 0;
    vector<QK_GameModuleStartupConfig> m_startupConfigs;
    s32 m_currentStartupConfig = -1;
    s32 m_pendingStartupConfig = -1;
};

} // namespace QAN
