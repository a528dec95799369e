/*
 * Runs the pause menu as a small state machine. UI events and the first player's start action only
 * record a choice in m_pauseStatus; process() acts on it in its next call. Resuming ends at once
 * through the "ToGame" chain, while restarting and quitting leave through "Leave", behind a
 * transition that must cover the screen before scores, workout or modules are touched. The
 * tracking manager is told of the pause and of each way out.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Pause.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/Log.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

const StringID QK_GSS_Pause::s_menuStartAction(0x035CC0DBu);

namespace QK_GSS_PauseImpl
{

QK_TrackingManager* tracking()
{
    return QK_TrackingManager::getptr();
}

} // namespace QK_GSS_PauseImpl

EGSState_ReturnValue QK_GSS_Pause::init()
{
    const QK_GS_Page* page = DynamicCast<QK_GS_Page>(m_gameScreen);
    m_pageComponent = page ? page->getPageComponent() : nullptr;
    m_transitionSend = 0;
    m_nextWaitTime = 0.0f;
    m_nextWaitReported = 0;
    m_pauseStatus = PauseStatus_Wait;
    // Leaving is the default; only a resume switches the chains over, just before it ends the
    // state.
    setLeaveChains(false);
    if (QK_TrackingManager* tracker = QK_GSS_PauseImpl::tracking())
        tracker->processLevelPause();
    QAN_LOG_INFO("pause: the pause menu waits for a choice");
    return EGSState_ReturnSuccess;
}

// Exactly one of the two chains starts on the leave status; the other is set to none, so both
// never run together.
void QK_GSS_Pause::setLeaveChains(bool toGame)
{
    if (!m_gameScreen)
        return;
    m_gameScreen->setChainStartingStatus("ToGame", toGame ? EGSStatus_Leave : EGSStatus_None, 0);
    m_gameScreen->setChainStartingStatus("Leave", toGame ? EGSStatus_None : EGSStatus_Leave, 0);
}

void QK_GSS_Pause::setPageFlow(u32 flowConfig)
{
    if (m_pageComponent)
        m_pageComponent->m_flowConfig = QK_UIPage::EFlowConfig(flowConfig);
}

// Adds up the waiting time over the calls of process(); only init() sets it back to zero, so the
// report comes at most once per pause.
bool QK_GSS_Pause::waitForNext(f32 dt)
{
    if (m_gameScreen && m_gameScreen->isConnectionReady("next", 0))
        return true;
    // A "next" that never gets ready would keep the menu up with no word:
    // say so once, and keep waiting.
    m_nextWaitTime += dt;
    if (!m_nextWaitReported && m_nextWaitTime >= NEXT_WAIT_REPORT_SECONDS)
    {
        m_nextWaitReported = 1;
        QAN_LOG_ERROR("pause: \"next\" is still not ready after %.0f s; the song cannot be left yet",
                      double(NEXT_WAIT_REPORT_SECONDS));
    }
    return false;
}

// The first call starts the transition and answers false, and later calls ask whether it is over.
// A restart or quit therefore takes at least two calls of process(), and m_transitionSend keeps
// the transition from being started again on each of them.
bool QK_GSS_Pause::transitionCovers()
{
    if (!m_transitionSend)
    {
        m_transitionSend = 1;
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->startTransition(&m_transitionOver, 0);
        return false;
    }
    return m_transitionOver.isOver();
}

// Clears free mode as well, so callers that depend on isFreeMode() must read it before calling
// this.
void QK_GSS_Pause::stopSweatSession()
{
    if (QK_SweatManager* sweat = QK_SweatManager::s_instance)
    {
        sweat->setFreeMode(false);
        sweat->setTimerActive(false);
        sweat->setActive(false);
    }
}

// Tells the main menu module how to start the next time: 2 restarts the song, 1 is used after
// quitting it. Nothing happens when the module cannot be found.
void QK_GSS_Pause::setMainMenuStartupConfig(s32 config)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (QK_GameModule* mainMenu = modules ? modules->getGameModule(EGameModule_MainMenu) : nullptr)
        mainMenu->applyStartupConfig(config);
}

EGSState_ReturnValue QK_GSS_Pause::process(f32 dt)
{
    QK_TrackingManager* tracker = QK_GSS_PauseImpl::tracking();
    switch (m_pauseStatus)
    {
    case PauseStatus_Wait: return EGSState_ReturnRunning;
    case PauseStatus_Resume:
        QAN_LOG_INFO("pause: back to the song");
        if (tracker)
            tracker->processLevelStart();
        setLeaveChains(true);
        setPageFlow(QK_UIPage::FlowConfig_Backward);
        return EGSState_ReturnSuccess;
    case PauseStatus_Restart:
        // "next" is checked only until the transition starts; after that, only the transition
        // decides when to go on.
        if (!m_transitionSend && !waitForNext(dt))
            return EGSState_ReturnRunning;
        if (!transitionCovers())
            return EGSState_ReturnRunning;
        // Reached once per restart, after the cover is complete, so the player does not see the
        // scores and the lead being reset.
        m_transitionSend = 0;
        if (tracker)
            tracker->processLevelPauseQuitOrRestart();
        if (QK_GameManager* game = QK_GameManager::getptr())
            game->resetPlayerScores();
        if (QK_HUDManager* hud = QK_HUDManager::getptr())
            hud->resetLeadSystem();
        setMainMenuStartupConfig(2);
        QAN_LOG_INFO("pause: the song restarts from the main menu (configuration 2)");
        setPageFlow(QK_UIPage::FlowConfig_Forward);
        return EGSState_ReturnSuccess;
    case PauseStatus_Quit:
    {
        QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        // When this is true the modules manager exists, which is why the fitness branch uses it
        // without a further check.
        const bool fitness = modules && modules->getCurrentGameModule() == EGameModule_GP_Sweat;
        // The fitness module restarts itself instead of leaving for the main menu, so it does not
        // wait for "next".
        if (!fitness && !m_transitionSend && !waitForNext(dt))
            return EGSState_ReturnRunning;
        if (!transitionCovers())
            return EGSState_ReturnRunning;
        m_transitionSend = 0;
        const QK_SweatManager* sweat = QK_SweatManager::s_instance;
        if (fitness)
        {
            if (tracker)
            {
                tracker->sendSweatStop();
                tracker->processLevelPauseQuitOrRestart();
            }
            stopSweatSession();
            modules->restartCurrentGameModule(0);
            QAN_LOG_INFO("pause: the workout is quit; its module starts again");
        }
        else
        {
            if (tracker)
                tracker->processLevelPauseQuitOrRestart();
            // A workout can also be running while another module is current. Its stop is tracked
            // and its session closed here, but a session in free mode is left active.
            if (sweat && sweat->isActive() && !sweat->isFreeMode())
            {
                if (tracker)
                    tracker->sendSweatStop();
                stopSweatSession();
            }
            setMainMenuStartupConfig(1);
            QAN_LOG_INFO("pause: the song is quit for the main menu (configuration 1)");
        }
        setPageFlow(QK_UIPage::FlowConfig_Forward);
        return EGSState_ReturnSuccess;
    }
    default: return EGSState_ReturnSuccess;
    }
}

EGSState_ReturnValue QK_GSS_Pause::terminate()
{
    m_transitionSend = 0;
    // The page was looked up by init() and is looked up again on the next pause, so the pointer is
    // not kept in between; setPageFlow() accepts null.
    m_pageComponent = nullptr;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Pause::cancel()
{
    // Cancelling skips the normal way out through process(), so the menu's pause level is lifted
    // here before the base class cancels.
    if (GameManager* game = GameManager::s_instance)
        game->resume(GamePauseLevel_MENU, 0, 0xFFFFFFFFu);
    return QK_GSState::cancel();
}

void QK_GSS_Pause::processEvent(Event* event)
{
    // Events count only while the menu waits, so a second button event cannot replace a choice
    // already made. The class check must come before the cast below.
    if (m_pauseStatus != PauseStatus_Wait || !event || !event->IsClassCRC(QK_UIEventBase::GetClassCRCStatic()))
        return;
    const StringID& tag = static_cast<const QK_UIEventBase*>(event)->m_Tag;
    if (tag == QK_UIEventBase::s_StartSongID)
        m_pauseStatus = PauseStatus_Resume;
    else if (tag == QK_UIEventBase::s_RetrySongID)
        m_pauseStatus = PauseStatus_Restart;
    else if (tag == QK_UIEventBase::s_NextPageID)
        m_pauseStatus = PauseStatus_Quit;
}

void QK_GSS_Pause::receiveInput(const QK_PlayerId& player, PadType /*padType*/, f32 /*value*/, const StringID& action)
{
    // Only the first player can resume with the start action; the pad type and value play no part.
    if (player == PLAYER_0 && action == s_menuStartAction)
        m_pauseStatus = PauseStatus_Resume;
}

} // namespace QAN
