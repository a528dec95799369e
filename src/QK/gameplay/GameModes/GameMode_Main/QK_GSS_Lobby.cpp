/*
 * Runs the lobby page while the song behind it loads, and starts the dance once the song is ready
 * and the page has asked for it. Events move m_startSong forward, and process() polls the prepared
 * "next" connection and turns the last step into a validated connection. From EStartSongStep_Set
 * on, events and connections are no longer passed to the base class, so a late back request
 * arriving that way cannot undo the start.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Lobby.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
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
    if (const auto* base = DynamicCast<QK_UIEventBase>(event); base && base->m_Tag == QK_UIEventBase::s_LaunchMap)
    {
        // LaunchMap may come while the song is still loading: the step goes to Go at once and
        // process() waits for the connection to be ready.
        const bool before = m_startSong < EStartSongStep_Set;
        m_startSong = EStartSongStep_Go;
        if (!before)
            return;
    }
    // The page's "next" is kept until the dance behind it is ready; the base
    // would drop it while the song still loads.
    if (event && event->IsClassCRC(QK_UIEventWidgetValidated::GetClassCRCStatic()))
    {
        const auto* validated = static_cast<const QK_UIEventWidgetValidated*>(event);
        if (!validated->m_isBack && validated->m_connectionToActivate == String8("next"))
        {
            // The step may rise to Set but must not fall back to it: a repeated "next" after
            // LaunchMap would otherwise replace Go and the dance would not start.
            if (m_startSong < EStartSongStep_Set && !m_connectionValidated)
                m_startSong = EStartSongStep_Set;
            return;
        }
    }
    if (m_startSong < EStartSongStep_Set)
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

void QK_GSS_Lobby::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    QK_GSS_UpdatePage::receiveInput(player, padType, value, action);
    if (player == PLAYER_0 && action.getId() == QK_UIWidgetGroupMenu::s_pressActionId)
    {
        QK_UIEventBase validated(QK_UIEventBase::s_ButtonValidated, String8(), ObjectRef());
        QK_GameModulesManager::broadcastToModules(validated);
    }
}

EGSState_ReturnValue QK_GSS_Lobby::process(f32 dt)
{
    checkForBackButtonActivation();
    const bool ready = m_gameScreen && m_gameScreen->isConnectionReady("next", 0);
    // The step leaves None here, so the page is told once and not on every frame. It changes
    // before the broadcast, so an event handled during that call already finds Ready.
    if (ready && m_startSong == EStartSongStep_None)
    {
        m_startSong = EStartSongStep_Ready;
        QK_UIEventBase mapReady(QK_UIEventBase::s_MapIsReady, String8(), ObjectRef());
        QK_GameModulesManager::broadcastToModules(mapReady);
    }
    if (ready && m_startSong == EStartSongStep_Go && !m_connectionValidated)
    {
        QAN_LOG_INFO("lobby: the dance starts");
        // The connection is set directly because processConnection() refuses calls at Go, and
        // would release the prepared song after validating.
        if (m_pageGameScreen)
            m_pageGameScreen->setConnectionToProcess(String8("next"));
        m_connectionValidated = true;
    }
    // While the start is pending the base loop is skipped and the lobby stays running. Once
    // m_connectionValidated is true, the base runs again and can finish the state.
    if (m_startSong >= EStartSongStep_Set && !m_connectionValidated)
        return EGSState_ReturnRunning;
    return QK_GSS_UpdatePage::process(dt);
}

} // namespace QAN
