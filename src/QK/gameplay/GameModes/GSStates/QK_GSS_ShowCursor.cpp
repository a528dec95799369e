/*
 * Passes m_show to the cursors and succeeds at once, even without a manager. PLAYER_NONE, the
 * default of m_playerId, stands for every player.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowCursor.h"

#include "QK/gameplay/Managers/QK_GameModulesManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_ShowCursor::process(f32 /*dt*/)
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        if (m_playerId == PLAYER_NONE)
            modules->enableAllCursors(m_show);
        else
            modules->enableCursor(m_playerId, m_show);
    }
    return EGSState_ReturnSuccess;
}

} // namespace QAN
