/*
 * Bridges the gap between two songs with interlude music while the song screen is brought back.
 * The state's process goes through a fixed order: a delay, the activation of "song", then the wait
 * for the song to come near. The delay is measured on the local clock from init, the end on the
 * playlist's song time.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Transition.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_Screens.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Transition, mId_GameplayMisc)

void QK_GS_GVX_Transition::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Page::createFlowConnections(node);
    // The same name is used by the state below to test and activate the connection.
    if (node)
        node->addConnection(StringID("song"));
}

void QK_GS_GVX_Transition::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    setupGvxSceneChains(
        *this, "GVX_Transition", "gvx_transition", 1,
        {new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_Transition(),
         new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "song", 1)});
}

EGSState_ReturnValue QK_GSS_GVX_Transition::init()
{
    // Cleared on each start, so that a later run of this state activates the song again.
    m_songActivated = 0;
    m_transitionStart = QK_Playlist::getLocalTime();
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->startGVXInterlude();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GVX_Transition::process(f32)
{
    if (QK_Playlist::getLocalTime() - m_transitionStart <= SONG_ACTIVATION_DELAY)
        return EGSState_ReturnRunning;
    // Until the activation succeeds, it is tried again on each call and the song time is not
    // looked at. The call that activates still returns Running, so the music stops on a later call
    // at the earliest.
    if (!m_songActivated)
    {
        const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
        // After its song the module waits for the playlist to take the next
        // song's data (which puts it back before its song).
        if (module && !module->isAfterSong() && m_gameScreen && m_gameScreen->isConnectionReady("song", 1))
        {
            m_gameScreen->activateConnection("song", 1, nullptr);
            m_songActivated = 1;
        }
        return EGSState_ReturnRunning;
    }
    const QK_Playlist* playlist = QK_Playlist::getptr();
    // At song time -1.5 the state keeps running; at -1.0 it ends. A player who joins 40 seconds
    // into a song passes this test at once.
    if (playlist && playlist->getCurrentSongTime() >= MUSIC_STOP_SONG_TIME)
    {
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->stopMusic();
        return EGSState_ReturnSuccess;
    }
    return EGSState_ReturnRunning;
}

void QK_GSS_GVX_Transition::processEvent(Event* event)
{
    const auto* preview = DynamicCast<QK_GameModuleEvent_GVX_PlaySongPreview>(event);
    // A preview that stops hands the music back to the interlude; one that starts is left alone.
    if (preview && !preview->m_Started)
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->startGVXInterlude();
}

} // namespace QAN
