/*
 * Hands the chosen module to the game manager in init(); without a manager nothing is set.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_SetCurrentGPModule.h"

#include "QK/gameplay/Managers/QK_GameManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_SetCurrentGPModule::init()
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setCurrentGameplayModule(m_gpModule);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
