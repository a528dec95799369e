/*
 * Resets the conductor's gameplay score and then the karaoke scoring, and puts the default cameras
 * back. The reset is static so that the prepare state can share it when it is cancelled; each
 * manager is skipped when it does not exist.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Unprepare_Base.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "engine/musicband/Conductor.h"

namespace QAN
{

void QK_GSS_Gameplay_Unprepare_Base::resetGameplayScore()
{
    if (Conductor* conductor = Conductor::getptr())
        conductor->reset(MusicScoreType_Gameplay);
    if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
        karaoke->reset();
}

EGSState_ReturnValue QK_GSS_Gameplay_Unprepare_Base::init()
{
    resetGameplayScore();
    // A song may have switched to the online dance floor's cameras.
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->switchToDefaultCameras();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
