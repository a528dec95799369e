/*
 * Each frame an input result comes first, then the end of the music, and only a song still playing
 * updates pause and progress.
 */
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GSS_Gameplay_Classic.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Gameplay_Classic::process(f32)
{
    if (m_inputReturnValue != EGSState_ReturnNA)
        return m_inputReturnValue;
    if (updateSongMusic())
        return EGSState_ReturnSuccess;
    checkSystemPause();
    computeGameplayProgressRatio();
    return EGSState_ReturnRunning;
}

} // namespace QAN
