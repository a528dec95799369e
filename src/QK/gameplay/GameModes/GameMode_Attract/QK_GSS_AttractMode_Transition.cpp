/*
 * Keeps its chain waiting until the attract connection is exactly PrepareReady; without a screen
 * it stays Running.
 */
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GSS_AttractMode_Transition.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_AttractMode_Transition::process(f32)
{
    return m_gameScreen && m_gameScreen->getConnectionStatus("attract") == EFlowNodeStatus_PrepareReady
                   ? EGSState_ReturnSuccess
                   : EGSState_ReturnRunning;
}

} // namespace QAN
