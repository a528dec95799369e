#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Lobby.h"

#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "core/Log.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Lobby::init()
{
    const EGSState_ReturnValue result = QK_GSS_UpdatePage::init();
    m_startSong = EStartSongStep_None;
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processLobbyEnter();
    // Each connected player without a card dances with the default card of
    // his slot, which the recap books; the module joins the players to the
    // song's coaches as it loads, so before it does.
    if (QK_GameManager* game = QK_GameManager::getptr())
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            const QK_Player& connected = game->getPlayerByIndex(i);
            if (connected.m_playerId != PLAYER_NONE && !game->getDancercard(connected.m_dancercardID))
                game->linkPlayerToDefaultDancercard(connected.m_playerId);
        }
    if (m_gameScreen)
        m_gameScreen->prepareConnection("next");
    return result;
}

void QK_GSS_Lobby::processEvent(Event* event)
{
    // The page's "next" is kept until the dance behind it is ready; the base
    // would drop it while the song still loads.
    if (event && event->IsClassCRC(QK_UIEventWidgetValidated::GetClassCRCStatic()))
    {
        const auto* validated = static_cast<const QK_UIEventWidgetValidated*>(event);
        if (!validated->m_isBack && validated->m_connectionToActivate == String8("next"))
        {
            if (m_startSong < EStartSongStep_Set && !m_connectionValidated)
                m_startSong = EStartSongStep_Set;
            return;
        }
    }
    QK_GSS_UpdatePage::processEvent(event);
}

void QK_GSS_Lobby::processConnection(const String8& name, bool isBack)
{
    if (m_startSong >= EStartSongStep_Set)
        return;
    QK_GSS_UpdatePage::processConnection(name, isBack);
    // Leaving back to the song selection releases the song loaded for it.
    if (m_connectionValidated && m_gameScreen)
        m_gameScreen->unprepareConnection("next");
}

EGSState_ReturnValue QK_GSS_Lobby::process(f32 dt)
{
    const bool ready = m_gameScreen && m_gameScreen->isConnectionReady("next", 0);
    if (ready && m_startSong == EStartSongStep_None)
        m_startSong = EStartSongStep_Ready;
    if (ready && m_startSong == EStartSongStep_Set)
    {
        m_startSong = EStartSongStep_Go;
        // The song joined the players while the lobby showed, leaving their
        // coaches to the lobby's choice; a player who chose none dances the
        // coach the game gives him.
        if (QK_GameManager* game = QK_GameManager::getptr())
            for (u32 i = 0; i < game->getPlayerCount(); ++i)
            {
                QK_Player* player = game->getPlayerById(game->getPlayerByIndex(i).m_playerId);
                if (player && player->m_state == QK_Player::PLAYER_INGAME && player->m_coachId == COACH_NONE)
                    game->inGameAutoAssignCoach(player);
            }
        // The menu music fades out under the song.
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->stopMusic();
        QAN_LOG_INFO("lobby: the dance starts");
        if (m_pageGameScreen)
            m_pageGameScreen->setConnectionToProcess(String8("next"));
        m_connectionValidated = true;
    }
    if (m_startSong >= EStartSongStep_Set && m_startSong != EStartSongStep_Go)
        return EGSState_ReturnRunning;
    return QK_GSS_UpdatePage::process(dt);
}

} // namespace QAN
