/*
 * Sets the game manager's choreography mode and succeeds at once, even when there is no manager.
 */
#include "QK/gameplay/GameModes/GameMode_OSC/QK_GSS_OSCMode.h"

#include "QK/gameplay/Managers/QK_GameManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_OSCMode::process(f32 /*dt*/)
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setChoreoMode(m_mode);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
