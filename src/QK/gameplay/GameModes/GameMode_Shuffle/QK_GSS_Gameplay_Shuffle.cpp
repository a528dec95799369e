/*
 * Chooses which exit chain follows a shuffle song: init() arms "LeaveQuit", and process() swaps it
 * for "Leave" just before returning success.
 */
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GSS_Gameplay_Shuffle.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Gameplay_Shuffle::init()
{
    if (m_gameScreen)
    {
        m_gameScreen->setChainStartingStatus("LeaveQuit", EGSStatus_Leave, 1);
        m_gameScreen->setChainStartingStatus("Leave", EGSStatus_None, 1);
    }
    return QK_GSS_Gameplay_Base::init();
}

EGSState_ReturnValue QK_GSS_Gameplay_Shuffle::process(f32)
{
    // A result already set ends the state before the swap, so "LeaveQuit" stays armed.
    if (m_inputReturnValue != EGSState_ReturnNA)
        return m_inputReturnValue;
    // isTransitionOver() is not asked until updateSongMusic() returns true.
    if (updateSongMusic() && isTransitionOver())
    {
        if (m_gameScreen)
        {
            m_gameScreen->setChainStartingStatus("LeaveQuit", EGSStatus_None, 1);
            m_gameScreen->setChainStartingStatus("Leave", EGSStatus_Leave, 1);
        }
        return EGSState_ReturnSuccess;
    }
    checkSystemPause();
    computeGameplayProgressRatio();
    return EGSState_ReturnRunning;
}

} // namespace QAN
