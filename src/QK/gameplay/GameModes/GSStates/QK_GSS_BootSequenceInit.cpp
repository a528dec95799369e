/*
 * Forwards one boot step to the game manager at init; without a manager the step is skipped.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_BootSequenceInit.h"

#include "QK/gameplay/Managers/QK_GameManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_BootSequenceInit::init()
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->bootSequenceInit(m_bootStep);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
