/*
 * Runs the demonstration's song and chooses between two ways out by binding one of two leave
 * chains to the Leave status. process watches for a press or a camera and for the end of the song.
 * A press raises m_stopAttractMode, and from the next call processStop takes over: it waits for
 * the quit connection, then for the transition, and then leaves.
 */
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GSS_AttractMode_Map.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/KinectAdapter.h"

namespace QAN
{

bool QK_GSS_AttractMode_Map::somebodyIsThere()
{
    if (anyPadJustPressed(0xFFFFFFFFu))
        return true;
    const KinectAdapter* camera = KinectAdapter::getptr();
    // The test is on the device count alone, so a connected camera has the same effect as a press.
    return camera && camera->getDeviceCount() > 0;
}

void QK_GSS_AttractMode_Map::setLeaveChains(bool quit)
{
    if (!m_gameScreen)
        return;
    // Both chains are set together so that exactly one is bound to Leave and the other to None.
    m_gameScreen->setChainStartingStatus("Leave", quit ? EGSStatus_None : EGSStatus_Leave, 1);
    m_gameScreen->setChainStartingStatus("LeaveQuit", quit ? EGSStatus_Leave : EGSStatus_None, 1);
}

EGSState_ReturnValue QK_GSS_AttractMode_Map::init()
{
    m_stopAttractMode = 0;
    m_transitionSend = 0;
    setLeaveChains(false);
    return QK_GSS_Gameplay_Base::init();
}

void QK_GSS_AttractMode_Map::receiveInput(const QK_PlayerId&, PadType, f32, const StringID&)
{
    m_inputReturnValue = EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_AttractMode_Map::processStop()
{
    if (!m_gameScreen || !m_gameScreen->isConnectionReady("quit", 1))
        return EGSState_ReturnRunning;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!m_transitionSend)
    {
        // Without a transition screen nothing covers the change: leave now.
        if (modules && modules->getPermanentScreen(QK_GameModulesManager::EPermanentGameScreen_Transition))
        {
            // Marks the transition as started, so later calls only test whether it is over and do
            // not start it again.
            m_transitionSend = 1;
            modules->startTransition(&m_transitionOver, 0);
            return EGSState_ReturnRunning;
        }
    }
    else if (!m_transitionOver.isOver())
        return EGSState_ReturnRunning;
    m_transitionSend = 0;
    // Done before the connection is activated, so that LeaveQuit is already the chain bound to
    // Leave when the screen is told to go.
    setLeaveChains(true);
    QAN_LOG_INFO("attract: a button was pressed; back to the title");
    m_gameScreen->activateConnection("quit", 1, nullptr);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_AttractMode_Map::process(f32)
{
    if (m_stopAttractMode)
        return processStop();
    // The flag takes effect on the next call. If the song ends in this same call, its end wins and
    // the screen goes out through the plain Leave chain.
    if (somebodyIsThere())
        m_stopAttractMode = 1;
    if (updateSongMusic())
    {
        QAN_LOG_INFO("attract: the demonstration's song has played out");
        setLeaveChains(false);
        return EGSState_ReturnSuccess;
    }
    return EGSState_ReturnRunning;
}

} // namespace QAN
