/*
 * Resolves the module to jump to only when prepared, then leaves the rest to the plain module
 * node; without a game manager the previous target stays.
 */
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeGPModule.h"

#include "QK/gameplay/Managers/QK_GameManager.h"

namespace QAN
{

QK_GM_FlowNodeGPModule::QK_GM_FlowNodeGPModule(const char* name, QK_GameModule* owner, int startupConfig)
    : QK_GM_FlowNodeModule(name, owner, EGameModule_Max, startupConfig, startupConfig)
{
}

bool QK_GM_FlowNodeGPModule::prepare()
{
    if (const QK_GameManager* manager = QK_GameManager::getptr())
        m_module = manager->getCurrentGameplayModule();
    return QK_GM_FlowNodeModule::prepare();
}

} // namespace QAN
