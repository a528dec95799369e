#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"

namespace QAN
{

// A node that picks one or more of its connections from game state when it
// is prepared and stands for them: derived nodes empty the choice, add the
// connections the state names, then call this prepare.
class QK_GM_FlowNodeChoice : public QK_GM_FlowNode
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GM_FlowNodeChoice, QK_GM_FlowNode)

public:
    QK_GM_FlowNodeChoice(const char* name, QK_GameModule* owner);

    // Prepares the target of every chosen connection.
    bool prepare() override;
    bool activate(int on, QK_GM_FlowNode* from) override;
    // Whatever `propagate` says.
    bool unprepare(int propagate) override;
    bool terminate() override;
    void clear() override;
    // The lowest status of the chosen targets; with none chosen, of every
    // target; Max when there is nothing to read.
    EFlowNodeStatus getStatus() const override;
    bool isReadyForPrepare() const override { return getStatus() == EFlowNodeStatus_InitReady; }
    bool isReady() const override { return getStatus() == EFlowNodeStatus_PrepareReady; }
    bool isActive() const override { return getStatus() == EFlowNodeStatus_Active; }

    vector<QK_GM_FlowConnection*> m_chosenConnections;

protected:
    // Adds the connection of that name to the choice; false when none has it.
    bool choose(const StringID& name);
};

} // namespace QAN
