/*
 * Asks the game manager on each process call and ends once it reports ready; a missing manager
 * also means waiting on.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_WaitGameReadyToStart.h"

#include "QK/gameplay/Managers/QK_GameManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_WaitGameReadyToStart::process(f32 /*dt*/)
{
    QK_GameManager* game = QK_GameManager::getptr();
    return game && game->isReadyToStart() ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

} // namespace QAN
