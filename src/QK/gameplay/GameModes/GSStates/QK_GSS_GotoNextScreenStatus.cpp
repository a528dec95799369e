/*
 * Moves a screen on from its present status. process works out the next status and terminate
 * applies it, so the screen does not change while the state is still running. m_nextStatus links
 * the two, with EGSStatus_None meaning that nothing was decided.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_GotoNextScreenStatus::init()
{
    m_nextStatus = EGSStatus_None;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GotoNextScreenStatus::process(f32 /*dt*/)
{
    if (!m_gameScreen)
        return EGSState_ReturnSuccess;
    EGSStatus status = m_gameScreen->getStatus();
    // Folds custom statuses into their base phase, so a custom enter status counts as Enter and
    // leads to Active.
    if (status >= EGSStatus_CustomEnter_Start && status <= EGSStatus_CustomEnter_End)
        status = EGSStatus_Enter;
    else if (status >= EGSStatus_CustomActive_Start && status <= EGSStatus_CustomActive_End)
        status = EGSStatus_Active;
    else if (status >= EGSStatus_CustomLeave_Start && status <= EGSStatus_CustomLeave_End)
        status = EGSStatus_Leave;
    switch (status)
    {
    case EGSStatus_Init:
    case EGSStatus_Unprepare: m_nextStatus = EGSStatus_InitReady; break;
    case EGSStatus_Prepare:
        if (!m_gameScreen->areResourcesReady())
            return EGSState_ReturnRunning;
        m_nextStatus = EGSStatus_PrepareReady;
        break;
    case EGSStatus_Leave: m_nextStatus = EGSStatus_PrepareReady; break;
    case EGSStatus_Enter: m_nextStatus = EGSStatus_Active; break;
    // Other statuses lead to themselves, but after the folding: a custom active status ends as
    // plain Active.
    default: m_nextStatus = status; break;
    }
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GotoNextScreenStatus::terminate()
{
    // If the state ends while process is still waiting for resources, the status is left alone.
    if (m_gameScreen && m_nextStatus != EGSStatus_None)
        m_gameScreen->changeStatus(m_nextStatus);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
