/*
 * init() asks for the how-to and sets the frame count that process() then runs down.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowHowto.h"

#include "QK/gameplay/Managers/QK_GameManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_ShowHowto::init()
{
    QK_GameManager* game = QK_GameManager::getptr();
    SongGameMode mode = m_songGameMode;
    // Without a game manager the mode stays SongGameMode_Max and fails the range test below.
    if (mode == SongGameMode_Max && game)
        mode = QK_GameManager::gameplayModuleToSongGameMode(game->getCurrentGameplayModule());
    const bool valid = mode >= SongGameMode_Classic && mode < SongGameMode_Max;
    m_howToWaitFrameCount = (game && valid && game->displayHowTo(mode)) ? 10 : -1;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_ShowHowto::process(f32 /*dt*/)
{
    // From 10, ten calls return running and the eleventh succeeds; from -1 the first one does.
    if (m_howToWaitFrameCount <= 0)
        return EGSState_ReturnSuccess;
    --m_howToWaitFrameCount;
    return EGSState_ReturnRunning;
}

} // namespace QAN
