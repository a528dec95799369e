#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"

namespace QAN
{

// A screen node holding a new screen of that class.
template <typename Screen>
QK_GM_FlowNode* makeScreenFlowNode(const char* name, QK_GameModule* owner)
{
    return new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(name, owner, makeGameScreen<Screen>());
}

// A jump into another module with a startup configuration, applied when
// the node activates if asked.
inline QK_GM_FlowNode* makeModuleFlowNode(const char* name, QK_GameModule* owner, EGameModule module, int config,
                                          int apply, int autoPrepare)
{
    auto* node = new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeModule(name, owner, module, config, apply);
    node->setAutoPrepare(autoPrepare);
    return node;
}

} // namespace QAN
