#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Unprepare_Base.h"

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
    // The camera managers that would go back to their defaults here are not
    // part of the game yet.
    resetGameplayScore();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
