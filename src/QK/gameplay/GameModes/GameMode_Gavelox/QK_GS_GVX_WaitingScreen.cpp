/*
 * Clears the marks left from before on entry, then does all its work in a single processing frame:
 * it broadcasts the move to the game, resets the playlist's current song mark and reports the
 * joined session. gss_process returns success straight away, so nothing here waits for the modules
 * to finish the move.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_WaitingScreen.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_WaitingScreen, mId_GameplayMisc)

EGSState_ReturnValue QK_GS_GVX_WaitingScreen::gss_beforeEnter(f32)
{
    m_isRetrievingDancerCards = 0;
    m_retrievingDancerCardsTime = 0.0;
    m_TrcMessage = nullptr;
    m_TrcDisplayed = 0;
    if (QK_Playlist* playlist = QK_Playlist::getptr())
        playlist->resetLocalPlayerRank();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_WaitingScreen::gss_process(f32)
{
    QK_UIEventBase gotoGame(QK_GameModule_Gameplay_GVX::s_MainLayerGotoGameplayId, String8(), ObjectRef());
    QK_GameModulesManager::broadcastToModules(gotoGame);
    QK_Playlist* playlist = QK_Playlist::getptr();
    if (playlist)
        playlist->resetCurrentSongPlaying();
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        {
        const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
        // The report says whether a song was playing on joining; without a running module it says
        // no.
        tracking->processGVXJoinSessionSuccess(module && module->isSongPlaying());
    }
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_WaitingScreen::gss_processTerminate()
{
    if (m_TrcMessage)
    {
        TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
        // The pointer takes whatever the adapter hands back, and becomes null when there is no
        // adapter.
        m_TrcMessage = trc ? trc->removeGameplayMessage(m_TrcMessage, 1) : nullptr;
    }
    return EGSState_ReturnSuccess;
}

} // namespace QAN
