#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"

namespace QAN
{

class QK_GameScreen;

// A node that shows a game screen: it forwards the flow's requests to the
// screen and reads its status against the owner module's. It owns the
// screen unless the screen is persistent (shared by every module).
class QK_GM_FlowNodeScreen : public QK_GM_FlowNode
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GM_FlowNodeScreen, QK_GM_FlowNode)

public:
    // The screen names the node's connections.
    QK_GM_FlowNodeScreen(const char* name, QK_GameModule* owner, QK_GameScreen* screen);
    ~QK_GM_FlowNodeScreen() override;

    bool validate() override;
    // Persistent screens are the module manager's to initialise.
    bool init() override;
    bool prepare() override;
    bool activate(int on, QK_GM_FlowNode* from) override;
    int update(f32 dt) override;
    bool unprepare(int propagate) override;
    bool terminate() override;
    EFlowNodeStatus getStatus() const override;
    bool isReadyForPrepare() const override;
    bool isReady() const override;
    // Active or transiting.
    bool isActive() const override;
    // A screen that is not persistent is terminated, destroyed and deleted.
    void clear() override;
    // Passed on when the screen is attached to no node or to this one.
    int processEvent(Event* event) override;
    // Passed on while this node is ready.
    int receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;
    bool canDisplayTRCMessages() const override;

    QK_GameScreen* m_screen;
};

} // namespace QAN
