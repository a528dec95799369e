/*
 * Polls the condition that belongs to m_mode on each process() call, and once it holds makes the
 * one matching call and succeeds. An unmet condition means running; a missing screen or a mode
 * outside the enum means failure.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_ProcessConnection::process(f32 /*dt*/)
{
    if (!m_gameScreen)
        return EGSState_ReturnFailure;
    const char* name = m_connectionToProcess.cStr();
    switch (m_mode)
    {
    case EGSS_PC_Mode_Prepare:
        if (!m_gameScreen->isConnectionReadyForPrepare(name))
            return EGSState_ReturnRunning;
        m_gameScreen->prepareConnection(name);
        return EGSState_ReturnSuccess;
    case EGSS_PC_Mode_Activate:
        if (!m_gameScreen->isConnectionReady(name, 0))
            return EGSState_ReturnRunning;
        // Only with m_setBack is the screen's own flow node passed along; otherwise the argument
        // is null.
        m_gameScreen->activateConnection(name, 1,
                                         m_setBack ? m_gameScreen->getCurrentGMAttach().m_flowNode : nullptr);
        return EGSState_ReturnSuccess;
    case EGSS_PC_Mode_Deactivate:
        if (!m_gameScreen->isConnectionActive(name))
            return EGSState_ReturnRunning;
        m_gameScreen->activateConnection(name, 0, nullptr);
        return EGSState_ReturnSuccess;
    }
    return EGSState_ReturnFailure;
}

} // namespace QAN
