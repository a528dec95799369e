/*
 * Pauses or resumes the game from process(), as m_pause says, and succeeds at once even without a
 * game manager.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_PauseLevel.h"


namespace QAN
{

EGSState_ReturnValue QK_GSS_PauseLevel::process(f32 /*dt*/)
{
    if (GameManager* game = GameManager::s_instance)
    {
        if (m_pause)
            game->pause(m_pauseLevel, 0, 0xFFFFFFFFu);
        else
            game->resume(m_pauseLevel, 0, 0xFFFFFFFFu);
    }
    return EGSState_ReturnSuccess;
}

} // namespace QAN
