/*
 * Makes one menu music change, then finishes. The manager is looked up again on each call of
 * process, so the state can start before the manager exists or has loaded.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"

#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_ChangeMusic::process(f32 /*dt*/)
{
    QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr();
    if (!music || !music->isLoaded())
        return EGSState_ReturnRunning;
    // The cases cover the whole enum. There is no default, so another value would change nothing
    // and still finish.
    switch (m_music)
    {
    case MenuMusic_NoMusic: music->stopMusic(); break;
    case MenuMusic_KinectControl: music->enterKinectControlPage(); break;
    case MenuMusic_StartPage: music->enterStartPage(); break;
    case MenuMusic_Coverflow: music->enterCoverflow(); break;
    case MenuMusic_Pause: music->enterPause(); break;
    case MenuMusic_DancerCard: music->enterDancerCard(); break;
    case MenuMusic_QKTV: music->enterQKTV(); break;
    case MenuMusic_Shop: music->enterShop(); break;
    case MenuMusic_Sweat: music->enterSweat(); break;
    case MenuMusic_Extra: music->enterExtra(); break;
    case MenuMusic_Lobby: music->enterLobby(); break;
    }
    return EGSState_ReturnSuccess;
}

} // namespace QAN
