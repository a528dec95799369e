/*
 * Changes the screen's status in terminate() alone; without a screen, or with EGSStatus_None,
 * nothing changes and it still succeeds.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoScreenStatus.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_GotoScreenStatus::terminate()
{
    if (m_gameScreen && m_nextStatus != EGSStatus_None)
        m_gameScreen->changeStatus(m_nextStatus);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
