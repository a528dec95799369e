/*
 * Polls the game manager and restarts the current game module once a map load is requested. The
 * request is left pending here, so the restarted editor's start state can still find and consume
 * it.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_CheckResetModule.h"

#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/Log.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Editor_CheckResetModule::process(f32)
{
    const GameManager* game = GameManager::s_instance;
    if (!game || !game->getLoadMapRequested())
        return EGSState_ReturnRunning;
    QAN_LOG_INFO("editor: new map requested; restarting the editor");
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->restartCurrentGameModule(0);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
