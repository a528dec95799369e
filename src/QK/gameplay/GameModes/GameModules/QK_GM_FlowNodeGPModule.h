#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"

namespace QAN
{

// A module node whose target is the gameplay module the player chose: the
// game manager's current gameplay module, read when the node is prepared.
class QK_GM_FlowNodeGPModule : public QK_GM_FlowNodeModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GM_FlowNodeGPModule, QK_GM_FlowNodeModule)

public:
    QK_GM_FlowNodeGPModule(const char* name, QK_GameModule* owner, int startupConfig);

    bool validate() override { return m_startupConfig >= 0; }
    bool prepare() override;
};

} // namespace QAN
