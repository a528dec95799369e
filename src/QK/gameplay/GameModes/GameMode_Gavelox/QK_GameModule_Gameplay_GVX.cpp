#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"

#include "QK/gameplay/Managers/QK_GameModulesManager.h"

namespace QAN
{

QK_GameModule_Gameplay_GVX* QK_GameModule_Gameplay_GVX::getRunning()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    QK_GameModule* module = modules ? modules->getGameModule(EGameModule_GP_Gavelox) : nullptr;
    return module ? DynamicCast<QK_GameModule_Gameplay_GVX>(module) : nullptr;
}

} // namespace QAN
