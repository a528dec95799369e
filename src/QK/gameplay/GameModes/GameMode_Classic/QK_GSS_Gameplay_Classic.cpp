#include "QK/gameplay/GameModes/GameMode_Classic/QK_GSS_Gameplay_Classic.h"

#include "core/Log.h"
#include "engine/musicband/Conductor.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Gameplay_Classic::process(f32)
{
    if (m_inputReturnValue != EGSState_ReturnNA)
        return m_inputReturnValue;
    Conductor* conductor = Conductor::getptr();
    if (!m_musicIsStarted && conductor && conductor->isReady(MusicScoreType_Gameplay))
    {
        conductor->resume(MusicScoreType_Gameplay);
        m_musicIsStarted = 1;
        QAN_LOG_VERBOSE("gameplay: the song's score starts");
    }
    else if (m_musicIsStarted && (!conductor || !conductor->isPlaying(MusicScoreType_Gameplay)))
    {
        // The score stops by itself once its music has played out.
        QAN_LOG_VERBOSE("gameplay: the song's score has played out");
        return EGSState_ReturnSuccess;
    }
    checkSystemPause();
    computeGameplayProgressRatio();
    return EGSState_ReturnRunning;
}

} // namespace QAN
