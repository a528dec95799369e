/*
 * Compares the screen's connection with the wanted status once per process call, so a status held
 * only between two calls is missed.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_WaitConnectionStatus.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_WaitConnectionStatus::process(f32 /*dt*/)
{
    if (m_gameScreen && m_gameScreen->getConnectionStatus(m_connection.cStr()) == m_neededStatus)
        return EGSState_ReturnSuccess;
    return EGSState_ReturnRunning;
}

} // namespace QAN
