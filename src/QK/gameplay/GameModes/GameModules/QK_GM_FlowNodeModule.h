#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/EGameModule.h"

namespace QAN
{

// A node that jumps into another game module through the module manager:
// preparing it prepares that module, activating it makes it current.
class QK_GM_FlowNodeModule : public QK_GM_FlowNode
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GM_FlowNodeModule, QK_GM_FlowNode)

public:
    QK_GM_FlowNodeModule(const char* name, QK_GameModule* owner, EGameModule module, int startupConfig,
                         int applyConfigOnActivation);

    bool validate() override;
    bool prepare() override;
    bool activate(int on, QK_GM_FlowNode* from) override;
    // The current module is never unprepared from here.
    bool unprepare(int propagate) override;
    bool terminate() override;
    void clear() override;
    EFlowNodeStatus getStatus() const override;
    bool isReadyForPrepare() const override { return getStatus() == EFlowNodeStatus_InitReady; }
    bool isReady() const override { return getStatus() == EFlowNodeStatus_PrepareReady; }
    bool isActive() const override { return getStatus() == EFlowNodeStatus_Active; }

    EGameModule m_module;
    int m_startupConfig;
    int m_prepared = 0;
    int m_applyConfigOnActivation;
};

} // namespace QAN
